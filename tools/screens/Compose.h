#pragma once
// Preview screens composed from the generated art with the engine's own node tree: a play
// screen with its framed board and HUD, the level complete dialog over it, a stretch of the
// level map and particle effects over the board. The board picture is the game's own (BoxBg);
// the rest is engine nodes, so the screens tool and the tests share this header as it is.
//
// Geometry is the board's (Classes/board/BoardTypes.h): design size 852 × 1136, cells of 69
// points, a 6-point band around the grid, column 0 at the left and row 0 at the bottom.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Classes/board/BoardTypes.h"
#include "Classes/board/BoxBg.h"
#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/Obstruct.h"
#include "Classes/map/MapScene.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/media/LabelAtlas.h"
#include "engine/media/LabelBMFont.h"
#include "engine/media/LabelTTF.h"
#include "engine/media/Menu.h"
#include "engine/media/MenuItem.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/ProgressTimer.h"
#include "engine/media/RenderTexture.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace screens {

constexpr float kDesignWidth = 852.f;
constexpr float kDesignHeight = 1136.f;
constexpr float kCell = board::kCellSize;
constexpr const char* kFont = "DR_Agu.ttf";

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const {
        if (s) SDL_FreeSurface(s);
    }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Things that went wrong while composing (missing frames, unreadable files), for the caller to
// print. Composition goes on with an empty node in place of what is missing.
inline std::vector<std::string>& problems() {
    static std::vector<std::string> list;
    return list;
}

inline void noteProblem(const std::string& text) {
    auto& list = problems();
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// ----------------------------------------------------------------------------------------
// Engine set-up

// Every sprite sheet the screens use: the ten of the loading scene and the map's two.
inline const std::vector<std::string>& sheetNames() {
    static const std::vector<std::string> names{"UI",     "UI2",    "UI3",  "UI4",
                                                "UI5",    "shop",   "help", "fruit",
                                                "fruit2", "fruit3", "map",  "stageUI"};
    return names;
}

// Points the engine at a resources folder the way the game's launch does for the 852 × 1136
// profile (xhdpi pictures, content scale 1) and gives the director an off-screen renderer of
// the design size. Drawing in the frame step stays off: screens are drawn by capture().
inline bool startEngine(const std::string& resources, uint64_t seed, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::path(resources) / "xhdpi", ec)) {
        if (error) *error = "no xhdpi folder in " + resources;
        return false;
    }
    ze::FileUtils* files = ze::FileUtils::getInstance();
    files->setResourceRoot(resources);
    files->setSearchPaths({"xhdpi", "font", "sound", "level", "effect", "numbers"});
    ze::Director* director = ze::Director::getInstance();
    director->setFrameSize(kDesignWidth, kDesignHeight);
    director->setDesignResolutionSize(kDesignWidth, kDesignHeight, ze::ResolutionPolicy::NoBorder);
    director->setContentScaleFactor(1.f);
    director->setDrawingEnabled(false);
    ze::Renderer* renderer = ze::Renderer::createOffscreen(static_cast<int>(kDesignWidth),
                                                           static_cast<int>(kDesignHeight));
    if (!renderer) {
        if (error) *error = "no off-screen renderer";
        return false;
    }
    director->setRenderer(renderer);
    ze::Random::getInstance()->seed(seed);
    // The game's pieces read settings (the sound switch): a store of this run only, so that
    // previews and tests never touch a player's save.
    ze::UserDefault::getInstance()->open(":memory:");
    return true;
}

// Loads the sprite sheets as the loading scene does (texture first, then its frame list).
inline bool loadSheets(std::string* error) {
    ze::TextureCache* textures = ze::TextureCache::getInstance();
    ze::SpriteFrameCache* frames = ze::SpriteFrameCache::getInstance();
    bool ok = true;
    for (const std::string& sheet : sheetNames()) {
        ze::Texture2D* texture = textures->addImage(sheet + ".png");
        if (!texture || !frames->addSpriteFramesWithFile(sheet + ".plist", texture)) {
            if (error) *error += "sheet " + sheet + " could not be loaded; ";
            ok = false;
        }
    }
    return ok;
}

// Makes `scene` the director's running scene (the previous one exits).
inline void show(ze::Scene* scene) {
    ze::Director* director = ze::Director::getInstance();
    if (!director->getRunningScene()) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
        director->mainLoop(0.f);
    }
}

// Runs frame steps of 1/60 s for `seconds` (timers, actions and particles move on).
inline void advance(float seconds) {
    ze::Director* director = ze::Director::getInstance();
    const float dt = 1.f / 60.f;
    for (float t = 0; t < seconds - 1e-4f; t += dt) director->mainLoop(dt);
}

// Draws the running scene and answers its pixels (RGBA, design size, top row first).
inline Surface capture() {
    ze::Director* director = ze::Director::getInstance();
    ze::Renderer* renderer = director->getRenderer();
    director->drawScene(renderer);
    return Surface(renderer->readPixels());
}

// Averages 2 × 2 blocks: the half-size picture written for previews.
inline Surface halfSize(SDL_Surface* src) {
    if (!src) return nullptr;
    int w = src->w / 2, h = src->h / 2;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    Surface converted(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0));
    if (!converted) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        const auto* r0 =
            static_cast<const uint8_t*>(converted->pixels) + (2 * y) * converted->pitch;
        const auto* r1 = r0 + converted->pitch;
        auto* to = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = r0[8 * x + c] + r0[8 * x + 4 + c] + r1[8 * x + c] + r1[8 * x + 4 + c];
                to[4 * x + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    }
    return Surface(out);
}

inline bool savePng(SDL_Surface* picture, const std::string& path, std::string* error) {
    if (!picture || IMG_SavePNG(picture, path.c_str()) != 0) {
        if (error) *error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------------
// Small node helpers

// A sprite of a sheet frame; an empty sprite (and a noted problem) when the frame is unknown.
inline ze::Sprite* frameSprite(const std::string& name) {
    if (!ze::SpriteFrameCache::getInstance()->findSpriteFrame(name)) {
        noteProblem("missing sprite frame " + name);
        return ze::Sprite::create();
    }
    return ze::Sprite::createWithSpriteFrameName(name);
}

// A sprite of a picture file found through the search paths; empty when missing.
inline ze::Sprite* fileSprite(const std::string& name) {
    if (ze::Sprite* s = ze::Sprite::create(name)) return s;
    noteProblem("missing picture file " + name);
    return ze::Sprite::create();
}

// A button with the pressed look of the game: the same frame at scale 1.05, tinted grey.
inline ze::MenuItemSprite* pressButton(const std::string& frame, bool tint = true) {
    ze::Sprite* normal = frameSprite(frame);
    ze::Sprite* pressed = frameSprite(frame);
    pressed->setScale(1.05f);
    if (tint) pressed->setColor(ze::Color3B(166, 166, 166));
    return ze::MenuItemSprite::create(normal, pressed, static_cast<ze::Node*>(nullptr));
}

// A number in a character-map picture, drawn at half size on the 1:1 profile as the game's
// number labels are.
inline ze::LabelAtlas* numberLabel(const std::string& text, const std::string& map,
                                   unsigned itemWidth, unsigned itemHeight) {
    float cs = ze::Director::getInstance()->getContentScaleFactor();
    auto w = static_cast<unsigned>(static_cast<float>(itemWidth) / cs);
    auto h = static_cast<unsigned>(static_cast<float>(itemHeight) / cs);
    ze::LabelAtlas* label = ze::LabelAtlas::create(text, map, w, h, '0');
    if (!label) {
        noteProblem("number label from " + map + " could not be made");
        return nullptr;
    }
    if (cs == 1.f) label->setScale(0.5f);
    return label;
}

inline ze::LabelTTF* textLabel(const std::string& text, float size, ze::Color3B color) {
    ze::LabelTTF* label = ze::LabelTTF::create(text, kFont, size);
    if (label) label->setColor(color);
    return label;
}

inline ze::ParticleSystem* effect(const std::string& plist, float scale) {
    ze::ParticleSystem* p = ze::ParticleSystemQuad::create(plist);
    if (!p) {
        noteProblem("particle effect " + plist + " could not be made");
        return nullptr;
    }
    p->setScale(scale);
    p->setAutoRemoveOnFinish(true);
    return p;
}

// ----------------------------------------------------------------------------------------
// Board shape and its framed background picture

struct BoardShape {
    int width = 0, height = 0;
    std::vector<uint8_t> cells;  // x + y × width, row 0 at the bottom; 1 for a cell, 0 a hole

    // Rows as text, the top row first (as a level file lists them); '.' is a hole, anything
    // else a cell.
    static BoardShape fromRows(const std::vector<std::string>& topRowFirst) {
        BoardShape s;
        s.height = static_cast<int>(topRowFirst.size());
        s.width = s.height ? static_cast<int>(topRowFirst[0].size()) : 0;
        s.cells.assign(static_cast<size_t>(s.width * s.height), 0);
        for (int y = 0; y < s.height; ++y) {
            const std::string& row = topRowFirst[static_cast<size_t>(s.height - 1 - y)];
            for (int x = 0; x < s.width && x < static_cast<int>(row.size()); ++x)
                s.cells[static_cast<size_t>(x + y * s.width)] = row[static_cast<size_t>(x)] != '.';
        }
        return s;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool isCell(int x, int y) const {
        return inside(x, y) && cells[static_cast<size_t>(x + y * width)] != 0;
    }
    // As a level's "tile_bg": rows of 1 (cell) and 0 (hole), the top row first.
    std::vector<std::vector<int>> tileRows() const {
        std::vector<std::vector<int>> rows;
        for (int y = height - 1; y >= 0; --y) {
            rows.emplace_back();
            for (int x = 0; x < width; ++x) rows.back().push_back(isCell(x, y) ? 1 : 0);
        }
        return rows;
    }
};

// Centre of cell (x, y) in the board picture (the board's own geometry).
inline ze::Vec2 cellCentre(int x, int y) {
    return board::cellCentre(x, y);
}

inline ze::Size boardPictureSize(const BoardShape& shape) {
    return board::boardImageSize(static_cast<unsigned>(shape.width),
                                 static_cast<unsigned>(shape.height));
}

// The board's background picture as the game composes it (BoxBg): colour squares framed along
// the outline of the shape, corner pieces in the holes, nearest-pixel sampling, upright.
inline ze::Sprite* composeBoardImage(const BoardShape& shape) {
    BoxBg* frame = BoxBg::createWithShape(shape.tileRows());
    return frame ? frame->getBoardImage() : nullptr;
}

// ----------------------------------------------------------------------------------------
// Board frames of several shapes with the game's own pieces on them

// What one cell shows: a candy (kind < 0: none) with its special, dirt and extra goal count,
// a cover and an obstruction.
struct CellLook {
    int kind;
    BombType bomb;
    bool dirty;
    int candyAdd;
    CoverType cover;
    ObstructType obstruct;
};

// Every piece kind, the densest combinations first so that small boards still show most.
inline const std::vector<CellLook>& cellLooks() {
    static const std::vector<CellLook> looks = {
        {0, BombNone, false, 0, CoverIce, ObstructCage},
        {1, BombHorn, false, 0, CoverTwiceIce, ObstructNone},
        {2, BombNone, false, 1, CoverGrass, ObstructNone},
        {3, BombNone, true, 0, CoverDust, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructMonster},
        {5, BombVert, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructFlower},
        {6, BombRect, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructIceMachine},
        {4, BombColor, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructStone},
        {AnimalCandy, BombNone, false, 0, CoverNone, ObstructNone},
        {-1, BombNone, false, 0, CoverNone, ObstructDoubleStone},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine7},
        {-1, BombNone, false, 0, CoverIce, ObstructIce},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine4},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine5},
        {-1, BombNone, false, 0, CoverNone, ObstructMachine6},
    };
    return looks;
}

// Puts the pieces of `look` on the board image at cell (x, y), as the board places them.
inline void addCellLook(ze::Sprite* image, const CellLook& look, int x, int y) {
    const ze::Vec2 c = cellCentre(x, y);
    if (look.kind >= 0) {
        Candy* candy = Candy::create(static_cast<CandyType>(look.kind), BombNone, look.dirty);
        if (!candy) {
            noteProblem("no candy of kind " + std::to_string(look.kind));
        } else {
            candy->setPosition(c);
            image->addChild(candy, board::kZCandy);
            if (look.bomb != BombNone) candy->changeToBomb(look.bomb, false);
            if (look.candyAdd) candy->setCandyAdd(look.candyAdd);
        }
    }
    if (look.cover != CoverNone) {
        if (CoverItem* cover = CoverItem::create(look.cover)) {
            cover->setPosition(c);
            image->addChild(cover, board::kZCover);
        } else {
            noteProblem("no cover of type " + std::to_string(look.cover));
        }
    }
    if (look.obstruct != ObstructNone) {
        if (Obstruct* o = Obstruct::create(look.obstruct)) {
            o->setPosition(c);
            image->addChild(o, board::kZObstruct);
        } else {
            noteProblem("no obstruction of type " + std::to_string(look.obstruct));
        }
    }
}

struct FrameShape {
    const char* name;
    std::vector<std::string> rows;  // '.' hole, anything else a cell; top row first
};

// Boards of five shapes: holes in the middle and on the edges, a diamond, a board split in two,
// one column and one row of the largest size.
inline const std::vector<FrameShape>& frameShapes() {
    static const std::vector<FrameShape> shapes = {
        {"holes",
         {"#.#######", "##.####.#", "#########", ".###.####", "###...###", "####.###.", "#########",
          "#.#####.#", "##.###.##"}},
        {"diamond",
         {"....#....", "...###...", "..#####..", ".#######.", "#########", ".#######.", "..#####..",
          "...###...", "....#...."}},
        {"split",
         {"####.####", "####.####", "###...###", "####.####", "####.####", "###...###",
          "####.####"}},
        {"column", std::vector<std::string>(16, "#")},
        {"row", {std::string(16, '#')}},
    };
    return shapes;
}

// Draws the framed board of `shape` with pieces on every cell (each piece kind once, then plain
// fruits) over the play background, 24 points around it, at one point per pixel, and writes it
// upright as a PNG.
inline bool writeFramePicture(const FrameShape& shape, const std::string& path,
                              std::string* error) {
    BoardShape s = BoardShape::fromRows(shape.rows);
    ze::Sprite* image = composeBoardImage(s);
    if (!image) {
        *error = "the board picture could not be composed";
        return false;
    }
    const std::vector<CellLook>& looks = cellLooks();
    size_t k = 0;
    for (int y = s.height - 1; y >= 0; --y)
        for (int x = 0; x < s.width; ++x) {
            if (!s.isCell(x, y)) continue;
            CellLook plain{
                static_cast<int>((x * 3 + y * 5) % 7), BombNone, false, 0, CoverNone, ObstructNone};
            addCellLook(image, k < looks.size() ? looks[k] : plain, x, y);
            ++k;
        }
    const float pad = 24;
    const ze::Size size = image->getContentSize();
    const int w = static_cast<int>(size.width + 2 * pad),
              h = static_cast<int>(size.height + 2 * pad);
    ze::RefPtr<ze::RenderTexture> target = ze::RenderTexture::create(w, h);
    if (!target) {
        *error = "no render target";
        return false;
    }
    ze::Sprite* backdrop = fileSprite("game_bg_1.jpg");
    const ze::Size b = backdrop->getContentSize();
    if (b.width > 0 && b.height > 0) backdrop->setScale(std::max(w / b.width, h / b.height));
    backdrop->setPosition(w * 0.5f, h * 0.5f);
    image->setPosition(pad + size.width * 0.5f, pad + size.height * 0.5f);
    target->beginWithClear(0, 0, 0, 1);
    target->visitNode(backdrop);
    target->visitNode(image);
    target->end();
    if (!target->saveToFile(std::filesystem::absolute(path).string())) {
        *error = "could not write " + path;
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------------
// The preview level

struct Goal {
    int kind;  // fruit kind, or 20 for the ice covers
    int need;
    int have;
};

struct PreviewLevel {
    int number = 7;
    int moves = 18;
    // Grids with the top row first, one character per cell. board: '.' hole, '0'–'6' a fruit
    // of that kind, 'b' a colour bomb, 'p' an animal, '#' a cell without a fruit.
    std::vector<std::string> board;
    std::vector<std::string> specials;      // 'h' row bomb, 'v' column bomb, 'a' area bomb
    std::vector<std::string> covers;        // 'i' ice, 'I' double ice, 'g' grass, 'd' dust
    std::vector<std::string> obstructions;  // 'c' cage, 's' stone, 'S' double stone
    std::vector<Goal> goals;
    float gauge = 39;  // star gauge percentage (39 at score 0, 84 full)
};

// A 9 × 9 board with cut corners, a notch at the bottom and two holes touching at a corner in
// the middle; all seven fruit kinds, specials, covers and obstructions.
inline PreviewLevel previewLevel() {
    PreviewLevel level;
    level.board = {"..0123p..", ".5603152.", "241560314", "6052.1403", "314.2b051",
                   "0#26314#2", "460125036", ".3154620.", "..02.13.."};
    level.specials = {".........", ".........", "..h......", "......a..", ".........",
                      ".........", "......v..", ".........", "........."};
    level.covers = {".........", ".........", "......ggg", ".......gg", ".........",
                    ".........", "dd.......", ".i.III.i.", "..ii.ii.."};
    level.obstructions = {".........", ".........", ".........", ".c.......", ".........",
                          ".s.....S.", ".........", ".........", "........."};
    level.goals = {{0, 20, 8}, {4, 15, 15}, {6, 10, 3}, {20, 12, 5}};
    level.gauge = 60;
    return level;
}

inline char gridAt(const std::vector<std::string>& rows, int x, int y) {
    int h = static_cast<int>(rows.size());
    if (y < 0 || y >= h) return '.';
    const std::string& row = rows[static_cast<size_t>(h - 1 - y)];
    return x >= 0 && x < static_cast<int>(row.size()) ? row[static_cast<size_t>(x)] : '.';
}

// ----------------------------------------------------------------------------------------
// Play screen

struct BoardPiece {
    ze::Node* node = nullptr;
    int x = 0, y = 0;
    bool glows = false;  // a special fruit with its glow reaching past the cell
};

struct PlayScreen {
    ze::Scene* scene = nullptr;  // autoreleased until shown
    ze::Layer* layer = nullptr;  // the play layer (tag 110)
    ze::Sprite* background = nullptr;
    ze::Sprite* boardImage = nullptr;
    ze::Sprite* limitPanel = nullptr;
    ze::LabelAtlas* limitLabel = nullptr;
    ze::Rect boardRect;  // the grid's rectangle on the screen
    BoardShape shape;
    std::vector<BoardPiece> fruits, covers, obstructions;
};

inline const char* fruitFrame(int kind, char special, bool dirty, std::string* buffer) {
    char text[32];
    if (special == 'h')
        std::snprintf(text, sizeof text, "fruit_%d_b_1.png", kind);
    else if (special == 'v')
        std::snprintf(text, sizeof text, "fruit_%d_b_2.png", kind);
    else if (special == 'a')
        std::snprintf(text, sizeof text, "fruit_%d_b_0.png", kind);
    else
        std::snprintf(text, sizeof text, "fruit_%d_%d.png", kind, dirty ? 8 : 0);
    *buffer = text;
    return buffer->c_str();
}

// The glow behind a special fruit, caught at its brightest.
inline void addGlow(ze::Sprite* fruit) {
    ze::Sprite* glow = frameSprite("light.png");
    ze::Size s = fruit->getContentSize();
    glow->setPosition(s.width * 0.5f, s.height * 0.5f);
    glow->setScale(0.9f);
    glow->setRotation(-40);
    fruit->addChild(glow, -1);
}

// The "+n" board on a goal fruit lying on grass.
inline void addValueBoard(ze::Sprite* fruit, int value) {
    ze::Sprite* board = frameSprite("valueboard.png");
    ze::Size s = fruit->getContentSize();
    board->setPosition(s.width * 0.85f, s.height * 0.15f);
    ze::Size b = board->getContentSize();
    if (ze::LabelTTF* label = ze::LabelTTF::create(std::to_string(value), "cooprblk.ttf", 20)) {
        label->setPosition(b.width * 0.65f, b.height * 0.5f);
        board->addChild(label, 0, 10);
    }
    fruit->addChild(board);
}

inline bool isGoalKind(const PreviewLevel& level, int kind) {
    for (const Goal& g : level.goals)
        if (g.kind == kind) return true;
    return false;
}

inline void addBoardPieces(const PreviewLevel& level, PlayScreen* screen) {
    ze::Sprite* image = screen->boardImage;
    const BoardShape& shape = screen->shape;
    std::string name;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            if (!shape.isCell(x, y)) continue;
            const ze::Vec2 c = cellCentre(x, y);
            const char item = gridAt(level.board, x, y);
            const char cover = gridAt(level.covers, x, y);
            const char lock = gridAt(level.obstructions, x, y);
            if ((item >= '0' && item <= '6') || item == 'b' || item == 'p') {
                const char special = gridAt(level.specials, x, y);
                ze::Sprite* fruit = nullptr;
                if (item == 'b') {
                    fruit = frameSprite("fruit_7_0.png");
                    fruit->setRotation(-75);  // it turns while it waits
                } else if (item == 'p') {
                    fruit = frameSprite("fruit_8_0.png");
                } else {
                    int kind = item - '0';
                    bool dirty = cover == 'd' && special == '.' && kind != 6;
                    fruit = frameSprite(fruitFrame(kind, special, dirty, &name));
                    if (special != '.') addGlow(fruit);
                    if (cover == 'g' && special == '.' && isGoalKind(level, kind))
                        addValueBoard(fruit, 1);
                }
                fruit->setPosition(c);
                image->addChild(fruit, 3);
                screen->fruits.push_back({fruit, x, y, special != '.'});
            }
            const char* coverFrame = cover == 'i'   ? "cover_ice.png"
                                     : cover == 'I' ? "cover_twice_ice.png"
                                     : cover == 'g' ? "cover_grass.png"
                                     : cover == 'd' ? "cover_dust.png"
                                                    : nullptr;
            if (coverFrame) {
                ze::Sprite* s = frameSprite(coverFrame);
                s->setPosition(c);
                image->addChild(s, 1);
                screen->covers.push_back({s, x, y, false});
            }
            const char* lockFrame = lock == 'c'   ? "obstruct_cage_0.png"
                                    : lock == 's' ? "obstruct_stone_0.png"
                                    : lock == 'S' ? "obstruct_stone_1.png"
                                                  : nullptr;
            if (lockFrame) {
                ze::Sprite* s = frameSprite(lockFrame);
                s->setPosition(c);
                image->addChild(s, 4);
                screen->obstructions.push_back({s, x, y, false});
            }
        }
    }
}

// The goal icons with their counters on the goal panel.
inline void addGoals(const PreviewLevel& level, ze::Sprite* goalPanel) {
    ze::Director* director = ze::Director::getInstance();
    ze::Size vs = director->getVisibleSize();
    ze::Vec2 o = director->getVisibleOrigin();
    const float spacing = (vs.width - 180 - 100) / static_cast<float>(level.goals.size());
    for (size_t i = 0; i < level.goals.size(); ++i) {
        const Goal& g = level.goals[i];
        std::string frame = g.kind == 20   ? "cover_ice.png"
                            : g.kind == 11 ? "flw12.png"
                                           : "fruit_" + std::to_string(g.kind) + "_0.png";
        ze::Sprite* icon = frameSprite(frame);
        ze::Size is = icon->getContentSize();
        icon->setScale(0.9f);
        ze::Vec2 world(o.x + 180 + spacing * (static_cast<float>(i) + 0.5f),
                       o.y + vs.height - is.height * 0.6f);
        icon->setPosition(goalPanel->convertToNodeSpace(world));
        goalPanel->addChild(icon, 0, g.kind);
        std::string text = std::to_string(std::min(g.have, g.need)) + "/" + std::to_string(g.need);
        if (ze::LabelTTF* counter = textLabel(text, 32, ze::Color3B(0, 0, 0))) {
            counter->setPosition(icon->getBoundingBox().size.width * 7 / 10,
                                 g.kind == 20 ? -8.f : -6.f);
            icon->addChild(counter, 0, 10);
            counter->setVisible(g.have < g.need);
        }
        ze::Sprite* mark = frameSprite("button_right.png");
        mark->setPosition(is.width * 0.5f, -is.height * 0.15f);
        mark->setColor(ze::Color3B(0, 200, 50));
        mark->setVisible(g.have >= g.need);
        icon->addChild(mark, 0, 11);
    }
}

// The round star gauge around the limit panel, with its three star marks.
inline void addStarGauge(const PreviewLevel& level, ze::Layer* layer) {
    ze::Director* director = ze::Director::getInstance();
    ze::Size vs = director->getVisibleSize();
    ze::Vec2 o = director->getVisibleOrigin();
    ze::Sprite* ring = fileSprite("progressbar_green.png");
    ze::ProgressTimer* gauge = ze::ProgressTimer::create(ring);
    if (!gauge) return;
    gauge->setType(ze::ProgressTimer::Type::RADIAL);
    gauge->setReverseDirection(true);
    ze::Size s = ring->getContentSize();
    gauge->setPosition(o.x + s.width * 0.235f, o.y + vs.height - s.height * 0.185f);
    gauge->setPercentage(level.gauge);
    layer->addChild(gauge, 1);
    const float marks[3] = {57, 66, 75};
    for (float p : marks) {
        ze::Sprite* star = frameSprite("progress_star_unreached.png");
        double theta = 2 * std::numbers::pi * (100 - p) / 100;
        float r = 0.43f * s.width;
        star->setPosition(s.width * 0.5f + r * static_cast<float>(std::sin(theta)),
                          s.height * 0.5f + r * static_cast<float>(std::cos(theta)));
        if (level.gauge >= p) {
            ze::Sprite* lit = frameSprite("progress_star_reached.png");
            ze::Size ss = star->getContentSize();
            lit->setPosition(ss.width * 0.5f, ss.height * 0.5f);
            star->addChild(lit);
        }
        gauge->addChild(star);
    }
}

// The play screen of a level at rest: background, HUD, the booster bar and the framed board.
inline PlayScreen buildPlayScreen(const PreviewLevel& level, float bannerHeight) {
    PlayScreen screen;
    ze::Director* director = ze::Director::getInstance();
    const ze::Size win = director->getWinSize();
    const ze::Size vs = director->getVisibleSize();
    const ze::Vec2 o = director->getVisibleOrigin();
    const float B = bannerHeight;

    screen.scene = ze::Scene::create();
    screen.layer = ze::Layer::create();
    screen.scene->addChild(screen.layer, 0, 110);
    ze::Layer* layer = screen.layer;

    screen.background = fileSprite("game_bg_1.jpg");
    ze::Size bs = screen.background->getContentSize();
    screen.background->setPosition(win.width * 0.5f, win.height * 0.5f);
    if (bs.width > 0 && bs.height > 0)
        screen.background->setScale(std::max(vs.width / bs.width, vs.height / bs.height));
    layer->addChild(screen.background, 0);
    layer->addChild(ze::LayerColor::create(ze::Color4B(0, 0, 0, 50)), 0);

    ze::Sprite* goalPanel = frameSprite("topBtnBgOrange.png");
    goalPanel->setPosition(win.width * 0.5f,
                           o.y + vs.height - goalPanel->getContentSize().height * 0.5f);
    layer->addChild(goalPanel, 1);

    screen.limitPanel = frameSprite("moveLeft.png");
    ze::Size ls = screen.limitPanel->getContentSize();
    screen.limitLabel = numberLabel(std::to_string(level.moves), "number_moves.png", 90, 102);
    if (screen.limitLabel) {
        screen.limitLabel->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        screen.limitLabel->setPosition(0.35f * ls.width, ls.height * 6 / 10);
        screen.limitLabel->setScale(0.7f * screen.limitLabel->getScale());
        screen.limitPanel->addChild(screen.limitLabel);
    }
    screen.limitPanel->setPosition(o.x + ls.width * 0.5f, o.y + vs.height - ls.height * 0.5f);
    layer->addChild(screen.limitPanel, 1);

    ze::Sprite* ad = fileSprite("ad_banner.jpg");
    ze::Size as = ad->getContentSize();
    if (as.width > 0 && as.height > 0) ad->setScale(std::max(vs.width / as.width, B / as.height));
    ad->setPosition(o.x + vs.width * 0.5f, B * 0.5f);
    layer->addChild(ad, 0);

    ze::Sprite* bar = frameSprite("btnBgOrange.png");
    const float barHeight = bar->getContentSize().height;
    bar->setPosition(win.width * 0.5f, o.y + barHeight * 0.5f + B);
    layer->addChild(bar, 0);

    ze::Menu* boosters = ze::Menu::create();
    boosters->setPosition(0, 0);
    layer->addChild(boosters, 2);
    const char* boosterFrames[] = {"item_removeOne.png", "item_hornBomb.png", "item_vertBomb.png",
                                   "item_colorBomb.png"};
    const float spacing = (vs.width - 2 * 0.1f * vs.width) / 4;
    for (int i = 0; i < 4; ++i) {
        ze::Sprite* normal = frameSprite(boosterFrames[i]);
        ze::Sprite* pressed = frameSprite(boosterFrames[i]);
        ze::Sprite* disabled = frameSprite(boosterFrames[i]);
        pressed->setColor(ze::Color3B(100, 100, 100));
        disabled->setColor(ze::Color3B(100, 100, 100));
        ze::MenuItemSprite* item = ze::MenuItemSprite::create(normal, pressed, disabled);
        float h = item->getContentSize().height;
        item->setPosition(o.x + 0.1f * vs.width + spacing * (static_cast<float>(i) + 0.5f),
                          o.y + B + h * 0.5f);
        item->setTag(i + 1);
        boosters->addChild(item);
    }

    screen.shape = BoardShape::fromRows(level.board);
    const float bw = static_cast<float>(screen.shape.width) * kCell;
    const float bh = static_cast<float>(screen.shape.height) * kCell;
    const float boxX = (win.width - bw) * 0.5f;
    const float boxY = B + (win.height - B - bh) * 0.5f + 5;
    screen.boardRect = ze::Rect(boxX, boxY, bw, bh);
    screen.boardImage = composeBoardImage(screen.shape);
    if (!screen.boardImage) screen.boardImage = ze::Sprite::create();
    // Where the board rests once it has slid in: centred on the board rectangle.
    screen.boardImage->setPosition(boxX + bw * 0.5f, boxY + bh * 0.5f);
    layer->addChild(screen.boardImage, 0);
    addBoardPieces(level, &screen);

    addGoals(level, goalPanel);
    addStarGauge(level, layer);

    ze::Menu* buttons = ze::Menu::create();
    buttons->setPosition(0, 0);
    layer->addChild(buttons, 2);
    ze::Sprite* pauseNormal = frameSprite("button_pause.png");
    pauseNormal->setScale(0.95f);
    ze::MenuItemSprite* pause = ze::MenuItemSprite::create(
        pauseNormal, frameSprite("button_pause.png"), static_cast<ze::Node*>(nullptr));
    ze::Size ps = pause->getContentSize();
    pause->setPosition(o.x + vs.width - ps.width * 0.6f,
                       goalPanel->getPositionY() + ps.height * 0.1f);
    buttons->addChild(pause);
    ze::MenuItemSprite* help = pressButton("help.png", false);
    ze::Size hs = help->getContentSize();
    help->setPosition(o.x + vs.width - hs.width * 0.55f, o.y + barHeight * 1.1f + B);
    buttons->addChild(help);
    return screen;
}

// ----------------------------------------------------------------------------------------
// Level complete dialog

struct CompleteDialog {
    ze::LayerColor* layer = nullptr;
    ze::Sprite* panel = nullptr;
    std::vector<ze::Sprite*> litStars;
};

// The level complete dialog as it stands once it has slid in and counted its stars: the
// dimmed scene, the panel with title and level number, the stars, the coin reward and the
// next, retry and close buttons. The panel is a child of the dimming colour layer, as in the
// game (the layer's colour and opacity stay off the panel).
inline CompleteDialog addLevelComplete(PlayScreen* play, int levelNumber, int stars, int reward) {
    CompleteDialog d;
    ze::Size win = ze::Director::getInstance()->getWinSize();
    d.layer = ze::LayerColor::create(ze::Color4B(0, 0, 0, 0));
    d.layer->setOpacity(125);
    play->layer->addChild(d.layer, 50, 109);

    d.panel = frameSprite("common_bg.png");
    const ze::Size ps = d.panel->getContentSize();
    d.panel->setPosition(win.width * 0.5f, win.height * 0.5f);
    d.layer->addChild(d.panel);

    ze::Sprite* title = frameSprite("level_goal_title.png");
    const ze::Size ts = title->getContentSize();
    const float a = levelNumber > 100 ? ts.width * 0.12f : 0.f;
    title->setPosition(ps.width * 0.4f - a, ps.height * 0.915f);
    d.panel->addChild(title);
    if (ze::LabelAtlas* number =
            numberLabel(std::to_string(levelNumber), "number_level.png", 74, 86)) {
        number->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        number->setPosition(a * 1.2f + ts.width * 1.4f, ts.height * 0.5f);
        title->addChild(number);
    }

    ze::Sprite* inner = frameSprite("common_inner_bg.png");
    const ze::Size is = inner->getContentSize();
    inner->setPosition(ps.width * 0.5f, ps.height * 0.38f);
    d.panel->addChild(inner);
    ze::Sprite* words = frameSprite("complete_reward.png");
    words->setPosition(is.width * 0.5f, is.height * 0.5f);
    inner->addChild(words);

    ze::Menu* menu = ze::Menu::create();
    menu->setPosition(0, 0);
    d.panel->addChild(menu);
    ze::MenuItemSprite* next = pressButton("button_next.png");
    next->setPosition(ps.width * 0.7f, ps.height * 0.15f);
    menu->addChild(next);
    ze::MenuItemSprite* retry = pressButton("button_retry.png");
    retry->setPosition(ps.width * 0.3f, ps.height * 0.15f);
    menu->addChild(retry);
    ze::MenuItemSprite* close = pressButton("button_close.png", false);
    ze::Size cs = close->getContentSize();
    close->setPosition(ps.width - cs.width * 0.4f, ps.height - cs.height * 1.7f);
    menu->addChild(close);

    if (ze::LabelAtlas* coins = numberLabel(std::to_string(reward), "number_bonus.png", 96, 100)) {
        coins->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        coins->setPosition(is.width * 0.55f, is.height * 0.315f);
        inner->addChild(coins);
    }

    const float u = ps.height * 0.75f;
    struct Slot {
        float dx, lift, rotation;
    };
    for (int i = 0; i < 3; ++i) {
        ze::Sprite* gray = frameSprite("complete_star_gray.png");
        ze::Size gs = gray->getContentSize();
        const Slot slot = i == 0   ? Slot{-gs.width, 0.5f, -15}
                          : i == 1 ? Slot{0, 0.4f, 0}
                                   : Slot{gs.width, 0.5f, 15};
        gray->setRotation(slot.rotation);
        gray->setPosition(ps.width * 0.5f + slot.dx, u - gs.height * slot.lift);
        d.panel->addChild(gray);
        if (i < stars) {
            ze::Sprite* lit = frameSprite("complete_star_center.png");
            lit->setPosition(gs.width * 0.5f, gs.height * 0.5f);
            gray->addChild(lit);
            d.litStars.push_back(lit);
        }
    }
    return d;
}

// The sparkles of the stars that have just landed (run the scheduler to see them).
inline void addStarSparkles(const CompleteDialog& d) {
    for (ze::Sprite* star : d.litStars) {
        ze::Size s = star->getContentSize();
        if (ze::ParticleSystem* p = effect("randomStar.plist", 1)) {
            p->setPosition(s.width * 0.5f, s.height * 0.5f);
            star->addChild(p);
        }
        if (ze::ParticleSystem* p = effect("starAppear.plist", 2)) {
            p->setPosition(s.width * 0.5f, s.height * 0.5f);
            star->addChild(p);
        }
    }
}

// ----------------------------------------------------------------------------------------
// Map

struct LevelPosition {
    float x = 0, y = 0;
};

// "levelConfig.plist": an array of dictionaries with "xPos" and "yPos".
inline std::vector<LevelPosition> readLevelPositions(std::string* error) {
    std::vector<LevelPosition> out;
    ze::RefPtr<ze::Array> list =
        ze::FileUtils::getInstance()->createArrayWithContentsOfFile("levelConfig.plist");
    if (!list) {
        if (error) *error = "levelConfig.plist cannot be read";
        return out;
    }
    for (size_t i = 0; i < list->count(); ++i) {
        LevelPosition p;
        if (auto* d = list->at<ze::Dictionary>(i)) {
            p.x = static_cast<float>(d->numberForKey("xPos"));
            p.y = static_cast<float>(d->numberForKey("yPos"));
        }
        out.push_back(p);
    }
    return out;
}

struct MapPreview {
    int farthest = 12;       // the level the indicator stands on (open, no stars yet)
    std::vector<int> stars;  // stars of levels 1, 2, ... below it (1 to 3)
    int lives = 5;
    int coins = 860;
};

inline MapPreview mapPreview() {
    MapPreview p;
    p.stars = {3, 2, 3, 1, 2, 3, 3, 2, 1, 3, 2};
    p.farthest = static_cast<int>(p.stars.size()) + 1;
    return p;
}

struct MapScreen {
    ze::Scene* scene = nullptr;
    ze::Layer* content = nullptr;
    std::vector<ze::MenuItemSprite*> buttons;  // level n at index n − 1
    float mapHeight = 0;
};

inline ze::Sprite* mapStar() {
    ze::Sprite* bg = frameSprite("map_star_bg.png");
    ze::Sprite* star = frameSprite("map_star.png");
    ze::Size s = bg->getContentSize();
    star->setPosition(s.width * 0.5f, s.height * 0.5f);
    bg->addChild(star);
    return bg;
}

// A panel of the map's HUD: the "button_buy_bg.png" bar with an icon half out at its left.
inline ze::Sprite* hudPanel(const std::string& iconFrame, float iconScale) {
    ze::Sprite* panel = frameSprite("button_buy_bg.png");
    ze::Size s = panel->getContentSize();
    ze::Sprite* icon = frameSprite(iconFrame);
    icon->setScale(iconScale);
    icon->setPosition(icon->getBoundingBox().size.width / 10, s.height * 0.5f);
    panel->addChild(icon, 1, 1);
    return panel;
}

// The map scrolled to its farthest level: the stacked map pictures, the level buttons from
// "levelConfig.plist" (passed ones with stars, the open one under the indicator, locked ones),
// and the fixed HUD on top.
inline MapScreen buildMapScreen(const MapPreview& preview, float bannerHeight, std::string* error) {
    MapScreen map;
    ze::Director* director = ze::Director::getInstance();
    const ze::Size win = director->getWinSize();
    const ze::Size vs = director->getVisibleSize();
    const ze::Vec2 o = director->getVisibleOrigin();
    const float B = bannerHeight;
    map.scene = ze::Scene::create();
    ze::Layer* root = ze::Layer::create();
    map.scene->addChild(root);
    map.content = ze::Layer::create();
    map.content->setPosition(0, 0);
    root->addChild(map.content);

    float scale = 1;
    std::vector<ze::Sprite*> pictures;
    for (int i = 0; i < 23; ++i) {
        ze::Sprite* pic = fileSprite(MapScene::mapPictureName(i).c_str());
        pic->setAnchorPoint(ze::Vec2(0.5f, 0));
        if (MapScene::isMapPictureFlipped(i)) pic->setFlipX(true);
        if (i == 0) {
            float w = pic->getContentSize().width;
            if (w > 0) scale = vs.width / w;
            pic->setPosition(win.width * 0.5f, 0);
        } else {
            ze::Sprite* prev = pictures.back();
            float step = MapScene::mapPictureStep(i) * prev->getContentSize().height * scale;
            pic->setPosition(win.width * 0.5f, prev->getPositionY() + step);
            map.mapHeight += step;
        }
        pic->setScale(scale);
        pictures.push_back(pic);
    }
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) map.content->addChild(*it);

    std::vector<LevelPosition> positions = readLevelPositions(error);
    ze::Menu* levels = ze::Menu::create();
    levels->setPosition(0, 0);
    map.content->addChild(levels, 12);
    float cs = director->getContentScaleFactor();
    for (int n = 1; n <= static_cast<int>(positions.size()) && n <= 250; ++n) {
        int state = n < preview.farthest
                        ? 1 + std::clamp(preview.stars[static_cast<size_t>(n - 1)], 1, 3)
                        : (n == preview.farthest ? 1 : 0);
        ze::MenuItemSprite* button = ze::MenuItemSprite::create(frameSprite("levelenabled.png"),
                                                                frameSprite("levelenabled.png"),
                                                                frameSprite("levelDisabled.png"));
        button->setScale(scale);
        const LevelPosition& p = positions[static_cast<size_t>(n - 1)];
        button->setPosition(o.x + p.x * 1.0667f * scale, o.y + p.y * 1.0667f * scale);
        ze::Size bs = button->getContentSize();
        if (state == 0) {
            button->setEnabled(false);
        } else {
            if (state >= 2) {
                ze::Sprite* left = mapStar();
                ze::Size ss = left->getContentSize();
                left->setRotation(-30);
                left->setPosition(bs.width * 0.5f - ss.width, bs.height + ss.height * 0.25f);
                button->addChild(left, 1, 12);
            }
            if (state >= 3) {
                ze::Sprite* mid = mapStar();
                ze::Size ss = mid->getContentSize();
                mid->setPosition(bs.width * 0.5f, bs.height + ss.height * 0.5f);
                button->addChild(mid, 1, 11);
            }
            if (state >= 4) {
                ze::Sprite* right = mapStar();
                ze::Size ss = right->getContentSize();
                right->setRotation(30);
                right->setPosition(bs.width * 0.5f + ss.width, bs.height + ss.height * 0.25f);
                button->addChild(right, 1, 13);
            }
            if (ze::LabelBMFont* label = ze::LabelBMFont::create(std::to_string(n), "font_5.fnt")) {
                label->setScale(cs * 0.5f);
                label->setPosition(bs.width * 0.5f, bs.height * 0.65f);
                button->addChild(label, 2);
            }
        }
        if (state == 0 && n > preview.farthest + 10) {
            ze::Random* random = ze::Random::getInstance();
            const float xs[3] = {0.1f, 0.9f, 0.5f};
            for (float fx : xs) {
                ze::Sprite* cloud = frameSprite("cloud.png");
                cloud->setScale(0.6f + random->nextFloat01() * 0.9f,
                                0.6f + random->nextFloat01() * 0.2f);
                cloud->setPosition(win.width * fx + random->nextFloat01() * 20 - 10,
                                   button->getPositionY() + random->nextFloat01() * 20 - 10);
                map.content->addChild(cloud, 15);
            }
        }
        button->setTag(n);
        levels->addChild(button);
        map.buttons.push_back(button);
    }

    ze::Sprite* indicator = frameSprite("indicate.png");
    float contentY = 0;
    if (preview.farthest >= 1 && preview.farthest <= static_cast<int>(map.buttons.size())) {
        ze::MenuItemSprite* current = map.buttons[static_cast<size_t>(preview.farthest - 1)];
        indicator->setPosition(current->getPositionX(),
                               current->getPositionY() + indicator->getContentSize().height);
        float y = win.height * 0.5f - current->getPositionY();
        contentY = y > 0 ? 0 : std::max(y, win.height - map.mapHeight);
    }
    map.content->addChild(indicator, 13);
    map.content->setPosition(map.content->getPositionX(), contentY + B);

    ze::Sprite* top = frameSprite("topBtnBgOrange.png");
    top->setPosition(win.width * 0.5f, o.y + vs.height - top->getContentSize().height * 0.5f);
    root->addChild(top);
    ze::Sprite* ad = fileSprite("ad_banner.jpg");
    ze::Size as = ad->getContentSize();
    if (as.width > 0 && as.height > 0) ad->setScale(std::max(vs.width / as.width, B / as.height));
    ad->setPosition(o.x + vs.width * 0.5f, B * 0.5f);
    root->addChild(ad);
    ze::Sprite* bottom = frameSprite("btnBgOrange.png");
    bottom->setPosition(win.width * 0.5f, o.y + bottom->getContentSize().height * 0.5f + B);
    root->addChild(bottom);

    ze::MenuItemSprite* settings = pressButton("button_setting.png");
    ze::Size ss = settings->getContentSize();
    settings->setPosition(std::min(win.width * 0.8f, o.x + vs.width - ss.width * 0.6f),
                          o.y + ss.height * 0.5f + B);
    ze::MenuItemSprite* gift = pressButton("button_gift.png");
    gift->setPosition(win.width * 0.5f, o.y + gift->getContentSize().height * 0.5f + B);

    ze::Sprite* livesBg = hudPanel("heart.png", 1);
    ze::Size lb = livesBg->getContentSize();
    if (ze::Node* heart = livesBg->getChildByTag(1)) {
        if (ze::LabelBMFont* count =
                ze::LabelBMFont::create(std::to_string(preview.lives), "font_5.fnt")) {
            count->setScale(cs * 0.5f * 1.2f);
            ze::Size hs = heart->getContentSize();
            count->setPosition(hs.width * 0.5f, hs.height * 0.5f);
            heart->addChild(count);
        }
    }
    if (ze::LabelTTF* timer = textLabel("Full", 30, ze::Color3B::WHITE)) {
        timer->setPosition(lb.width * 0.5f, lb.height * 0.5f);
        livesBg->addChild(timer, 1);
    }
    ze::Sprite* plus = frameSprite("button_buy.png");
    plus->setPosition(lb.width - plus->getContentSize().width / 10, lb.height * 0.5f);
    livesBg->addChild(plus, 1);
    ze::MenuItemSprite* lives =
        ze::MenuItemSprite::create(livesBg, nullptr, static_cast<ze::Node*>(nullptr));
    lives->setPosition(std::max(win.width * 0.3f, o.x + lb.width * 0.75f),
                       o.y + vs.height - lb.height * 0.7f);

    ze::Sprite* coinPanel = hudPanel("map_coin.png", 0.95f);
    ze::Size cb = coinPanel->getContentSize();
    if (ze::LabelTTF* coins = textLabel(std::to_string(preview.coins), 28, ze::Color3B::WHITE)) {
        coins->setPosition(cb.width * 0.5f, cb.height * 0.5f);
        coinPanel->addChild(coins, 1);
    }
    coinPanel->setPosition(std::min(win.width * 0.7f, o.x + vs.width - cb.width * 0.75f),
                           o.y + vs.height - cb.height * 0.7f);
    root->addChild(coinPanel);

    ze::Menu* hud = ze::Menu::create();
    hud->setPosition(0, 0);
    hud->addChild(lives);
    hud->addChild(gift);
    hud->addChild(settings);
    root->addChild(hud);
    return map;
}

// ----------------------------------------------------------------------------------------
// Effects over the board

// Particle effects as the board starts them when specials go off and obstructions break,
// each at the centre of its cell on the board picture (z-order 10), plus the bonus burst at
// the moves counter. Run the scheduler a few frames to see them in flight.
inline void addBoardEffects(PlayScreen* play) {
    struct At {
        const char* plist;
        float scale;
        int x, y;
    };
    const At effects[] = {
        {"hornExplode.plist", 2, 2, 6}, {"vertExplode.plist", 2, 6, 2},
        {"explode.plist", 2, 6, 5},     {"colorExplode.plist", 2, 5, 4},
        {"stoneCrush.plist", 1, 1, 3},  {"iceCrush.plist", 1, 7, 3},
        {"mudDrop.plist", 2, 3, 0},     {"iceDrop.plist", 1, 1, 5},
        {"disappear.plist", 2, 4, 7},
    };
    for (const At& e : effects) {
        if (ze::ParticleSystem* p = effect(e.plist, e.scale)) {
            p->setPosition(cellCentre(e.x, e.y));
            play->boardImage->addChild(p, 10);
        }
    }
    // Fruits of the blasted row caught bursting ("candy_explode%d.png", part-way through its
    // frames); the fruits themselves are gone.
    const int bursts[][3] = {{3, 6, 4}, {4, 6, 7}, {5, 6, 10}};
    for (const auto& b : bursts) {
        for (BoardPiece& f : play->fruits)
            if (f.x == b[0] && f.y == b[1]) f.node->setVisible(false);
        ze::Sprite* burst = frameSprite("candy_explode" + std::to_string(b[2]) + ".png");
        burst->setScale(1.65f);
        burst->setPosition(cellCentre(b[0], b[1]));
        play->boardImage->addChild(burst, 4);
    }
    if (play->limitLabel) {
        ze::Vec2 crazy = play->limitPanel->convertToWorldSpace(play->limitLabel->getPosition());
        if (ze::ParticleSystem* p = effect("BonusExplosion.plist", 1)) {
            p->setPosition(crazy);
            play->layer->addChild(p, 50);
        }
    }
}

}  // namespace screens
