// The automation driver's view of a level: the commands `play` and `set`, the state fields
// `board`, `play` and `audio`, and the short `board` and `play` of `state player` (see README,
// "Levels and the board").

#include <cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/DataManager.h"
#include "Classes/data/EffectLog.h"
#include "Classes/play/PlayScene.h"
#include "engine/audio/Audio.h"
#include "engine/base/Value.h"
#include "engine/runtime/Driver.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ProgressTimer.h"

namespace {

using Args = std::vector<std::string>;

// Accepts digits with an optional leading minus and nothing else, so a plus sign or a blank fails.
// The length cap comes before the conversion: with at most six characters std::stoi cannot
// overflow and throw. "-99999" and "999999" are the extremes that can reach the range test. On
// failure *out keeps its old value, so a caller's default survives.
bool parseInt(const std::string& s, int lo, int hi, int* out) {
    if (s.empty() || s.size() > 6) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    // The first test catches a lone "-", which has no digit after the sign and would make
    // std::stoi throw.
    if (i == s.size() || s.find_first_not_of("0123456789", i) != std::string::npos) return false;
    int v = std::stoi(s);
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Without a running play scene, or with one that has no board, the `board` key is not added at
// all. Otherwise the cells go out row by row, with the piece's values nested in each cell's
// object, followed by the tiles the board holds as ready to remove.
void addBoard(cJSON* state) {
    PlayScene* play = PlayScene::running();
    Box* box = play ? play->getBox() : nullptr;
    if (!box) return;
    cJSON* o = cJSON_AddObjectToObject(state, "board");
    cJSON_AddNumberToObject(o, "width", box->getBoxWidth());
    cJSON_AddNumberToObject(o, "height", box->getBoxHeight());
    cJSON_AddNumberToObject(o, "gameState", box->getGameState());
    cJSON_AddBoolToObject(o, "isLocked", box->getIsLocked());
    cJSON* cells = cJSON_AddArrayToObject(o, "cells");
    for (int y = 0; y < box->getBoxHeight(); ++y) {
        for (int x = 0; x < box->getBoxWidth(); ++x) {
            MyTile* t = box->getTile(x, y);
            // Places without a tile are left out, so a cell has to be found by its x and y and not
            // by its index in the array.
            if (!t) continue;
            cJSON* c = cJSON_CreateObject();
            cJSON_AddNumberToObject(c, "x", t->getX());
            cJSON_AddNumberToObject(c, "y", t->getY());
            cJSON_AddNumberToObject(c, "tileType", t->getTileType());
            cJSON_AddNumberToObject(c, "itemType", t->getItemType());
            // The item type decides whether there is a piece: a piece pointer is not even asked
            // for when the type is ItemNone. Code that puts a piece on a tile must therefore set
            // the type as well, as setCommand does.
            Candy* candy = t->getItemType() != ItemNone ? t->getCandy() : nullptr;
            if (candy) {
                cJSON_AddNumberToObject(c, "candyType", candy->getCandyType());
                cJSON_AddNumberToObject(c, "bombType", candy->getBombType());
                cJSON_AddBoolToObject(c, "isDirty", candy->getIsDirty());
                cJSON_AddNumberToObject(c, "candyAdd", candy->getCandyAdd());
            } else {
                // Nulls keep the set of keys the same for cells with and without a piece.
                for (const char* key : {"candyType", "bombType", "isDirty", "candyAdd"})
                    cJSON_AddNullToObject(c, key);
            }
            cJSON_AddNumberToObject(c, "coverType", t->getCoverType());
            cJSON_AddNumberToObject(c, "obstructType", t->getObstructType());
            cJSON_AddItemToArray(cells, c);
        }
    }
    cJSON* ready = cJSON_AddArrayToObject(o, "readyToRemove");
    // The set may be null; the array added above then stays empty instead of missing.
    if (ze::Set* set = box->getReadyToRemoveTiles()) {
        for (const auto& item : *set) {
            // Entries that are not tiles are skipped, so the array can be shorter than the set.
            auto* t = dynamic_cast<MyTile*>(item.get());
            if (!t) continue;
            cJSON* xy = cJSON_CreateArray();
            cJSON_AddItemToArray(xy, cJSON_CreateNumber(t->getX()));
            cJSON_AddItemToArray(xy, cJSON_CreateNumber(t->getY()));
            cJSON_AddItemToArray(ready, xy);
        }
    }
}

// Booster mode, the selected and active boosters, the aimed cells and the buttons.
void addBoosters(PlayScene* play, cJSON* o) {
    cJSON_AddBoolToObject(o, "boosterMode", play->getItemUsedMode());
    cJSON_AddNumberToObject(o, "selectedBooster", play->getSelectedTool());
    cJSON_AddNumberToObject(o, "activeBooster", play->getActiveTool());
    cJSON* marked = cJSON_AddArrayToObject(o, "markedCells");
    // The static_cast has no check behind it: it relies on the marked array holding nothing but
    // MyTile objects.
    if (ze::Array* tiles = play->getMarkedTiles())
        for (const auto& obj : *tiles) {
            auto* t = static_cast<MyTile*>(obj.get());
            cJSON* xy = cJSON_CreateArray();
            cJSON_AddItemToArray(xy, cJSON_CreateNumber(t->getX()));
            cJSON_AddItemToArray(xy, cJSON_CreateNumber(t->getY()));
            cJSON_AddItemToArray(marked, xy);
        }
    // The key is written either way, as an [x, y] pair or as null, so a reader can tell "no aim"
    // from "no level".
    if (MyTile* t = play->getTargetTile()) {
        cJSON* xy = cJSON_AddArrayToObject(o, "targetCell");
        cJSON_AddItemToArray(xy, cJSON_CreateNumber(t->getX()));
        cJSON_AddItemToArray(xy, cJSON_CreateNumber(t->getY()));
    } else {
        cJSON_AddNullToObject(o, "targetCell");
    }
    cJSON* buttons = cJSON_AddArrayToObject(o, "boosters");
    ze::Menu* menu = play->getItemMenu();
    // Leaving here is fine for the reader, because `boosters` has already been added and stays an
    // empty array.
    if (!menu) return;
    for (ze::Node* n : menu->getChildren()) {
        auto* item = dynamic_cast<ze::MenuItem*>(n);
        if (!item) continue;
        // An item's position is relative to its menu. The conversion gives world coordinates,
        // which stay right if the menu or a node above it is moved.
        const ze::Vec2 p = menu->convertToWorldSpace(item->getPosition());
        cJSON* b = cJSON_CreateObject();
        cJSON_AddNumberToObject(b, "kind", item->getTag());
        // The item's tag doubles as the booster's kind and is the key to its price, so a changed
        // tag changes both values here.
        cJSON_AddNumberToObject(b, "price", PlayScene::boosterPrice(item->getTag()));
        cJSON_AddNumberToObject(b, "x", p.x);
        cJSON_AddNumberToObject(b, "y", p.y);
        cJSON_AddBoolToObject(b, "enabled", item->isEnabled());
        cJSON_AddItemToArray(buttons, b);
    }
}

// The `play` object both views of the state open with: the level, what is left and the score
// (the level session's).
cJSON* addPlayHeader(cJSON* state, PlayScene* play, DataManager* data) {
    // Moves, seconds and score are read from the session and not from the labels, so a label that
    // lags behind does not show up here.
    const LevelSession& level = data->getLevelSession();
    cJSON* o = cJSON_AddObjectToObject(state, "play");
    cJSON_AddNumberToObject(o, "level", data->getCurLevel());
    cJSON_AddNumberToObject(o, "mode", play->getGameMode());
    cJSON_AddNumberToObject(o, "moveLimit", level.getMovesLeft());
    cJSON_AddNumberToObject(o, "timeLimit", level.getSecondsLeft());
    cJSON_AddNumberToObject(o, "score", level.getScore());
    cJSON_AddBoolToObject(o, "testPlay", level.isTestPlay());
    return o;
}

// What a goal icon's type asks for: the ice goal, or the target's count.
int requiredFor(const LevelSession& level, int type) {
    // The ice goal is kept apart from the candy targets in the session, as primeLevelGoals sets
    // it, so its type must not go through the target lookup.
    return type == PlayScene::kIceGoalType ? static_cast<int>(level.getIceGoal())
                                           : level.required(type);
}

void addPlay(cJSON* state) {
    PlayScene* play = PlayScene::running();
    if (!play) return;
    DataManager* data = DataManager::getInstance();
    cJSON* o = addPlayHeader(state, play, data);
    cJSON* scores = cJSON_AddArrayToObject(o, "starScores");
    cJSON* lit = cJSON_AddArrayToObject(o, "starsLit");
    // The two arrays run in parallel: index i is the score star i needs and whether it is lit. A
    // star counts as lit when its sprite carries tag 1; a missing sprite counts as unlit.
    for (int i = 0; i < 3; ++i) {
        cJSON_AddItemToArray(scores, cJSON_CreateNumber(play->getStarScore(i)));
        ze::Sprite* star = play->getStar(i);
        cJSON_AddItemToArray(lit, cJSON_CreateBool(star && star->getTag() == 1));
    }
    cJSON_AddNumberToObject(o, "gauge",
                            play->getProgress() ? play->getProgress()->getPercentage() : 0);
    addBoosters(play, o);
    cJSON* goals = cJSON_AddArrayToObject(o, "goals");
    ze::Sprite* panel = play->getGoalBg();
    // Without a goal panel the `goals` array is already in place and stays empty.
    if (!panel) return;
    for (ze::Node* icon : panel->getChildren()) {
        // The panel's children are taken as the goal icons, each with its goal type as tag. A
        // child added to the panel for another purpose would be reported as a goal.
        int type = icon->getTag();
        cJSON* g = cJSON_CreateObject();
        cJSON_AddNumberToObject(g, "type", type);
        const LevelSession& level = data->getLevelSession();
        cJSON_AddNumberToObject(g, "required", requiredFor(level, type));
        cJSON_AddNumberToObject(g, "collected", level.collected(type));
        // The child with tag 10 is the icon's counter. `shown` is parsed back from its text, so it
        // is the number on the screen, while `collected` is the session's. Text that does not
        // start with a number gives 0, as does a missing label.
        auto* counter = dynamic_cast<ze::LabelTTF*>(icon->getChildByTag(10));
        cJSON_AddNumberToObject(g, "shown", counter ? std::atoi(counter->getString().c_str()) : 0);
        ze::Node* check = icon->getChildByTag(11);
        // The mark's existence is not enough: the child with tag 11 may be there but hidden, which
        // counts as unchecked.
        cJSON_AddBoolToObject(g, "checked", check && check->isVisible());
        cJSON_AddItemToArray(goals, g);
    }
}

// Needs no play scene, so this field is there on other screens too. `music` is null unless a track
// is both playing and has a name.
void addAudio(cJSON* state) {
    ze::Audio* audio = ze::Audio::getInstance();
    cJSON* o = cJSON_AddObjectToObject(state, "audio");
    if (audio->isBackgroundMusicPlaying() && !audio->getCurrentMusic().empty())
        cJSON_AddStringToObject(o, "music", audio->getCurrentMusic().c_str());
    else
        cJSON_AddNullToObject(o, "music");
    const EffectLog& log = EffectLog::get();
    // This is the log's own count, not the length of the array that follows.
    cJSON_AddNumberToObject(o, "effectCount", log.getCount());
    cJSON* effects = cJSON_AddArrayToObject(o, "effects");
    for (const auto& e : log.getEntries()) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "seq", e.seq);
        cJSON_AddStringToObject(item, "name", e.name.c_str());
        cJSON_AddNumberToObject(item, "time", e.time);
        cJSON_AddItemToArray(effects, item);
    }
}

// One character of a cell's code: 0-9, then a-z; '?' past that.
char codeChar(int v) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Exactly one character comes back for each value, which keeps the cell width fixed: 9 gives
    // '9', 10 gives 'a', 35 gives 'z', and 36 or -1 gives '?'.
    return v >= 0 && v < 36 ? kDigits[v] : '?';
}

// `state player`'s board: the cells as one string of seven characters a cell, in content
// order (column + row × width): tileType, itemType, candyType, bombType, isDirty, coverType,
// obstructType; the piece's three are '-' when the cell holds no piece, and a place without
// a tile is all '-'.
void addPlayerBoard(cJSON* state) {
    PlayScene* play = PlayScene::running();
    Box* box = play ? play->getBox() : nullptr;
    if (!box) return;
    cJSON* o = cJSON_AddObjectToObject(state, "board");
    const int width = box->getBoxWidth(), height = box->getBoxHeight();
    cJSON_AddNumberToObject(o, "width", width);
    cJSON_AddNumberToObject(o, "height", height);
    cJSON_AddNumberToObject(o, "gameState", box->getGameState());
    cJSON_AddBoolToObject(o, "isLocked", box->getIsLocked());
    std::string cells;
    // The product is held at 0 or more before the cast, since a negative one would become a huge
    // size. A 9 by 9 board reserves 81 × 7 = 567 characters.
    cells.reserve(static_cast<size_t>(std::max(0, width * height)) * 7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            MyTile* t = box->getTile(x, y);
            if (!t) {
                // The dashes hold the place, unlike in addBoard, which drops such cells. A reader
                // finds cell (x, y) at (x + y × width) × 7: on a board 9 wide, cell (2, 1) starts
                // at 11 × 7 = 77.
                cells.append("-------");
                continue;
            }
            cells.push_back(codeChar(t->getTileType()));
            cells.push_back(codeChar(t->getItemType()));
            Candy* candy = t->getItemType() != ItemNone ? t->getCandy() : nullptr;
            if (candy) {
                cells.push_back(codeChar(candy->getCandyType()));
                cells.push_back(codeChar(candy->getBombType()));
                cells.push_back(candy->getIsDirty() ? '1' : '0');
            } else {
                // One dash each for candyType, bombType and isDirty, so the cover and obstruction
                // codes that follow stay at offsets 5 and 6.
                cells.append("---");
            }
            cells.push_back(codeChar(t->getCoverType()));
            cells.push_back(codeChar(t->getObstructType()));
        }
    }
    cJSON_AddStringToObject(o, "cells", cells.c_str());
}

// `state player`'s level: what is left, the score, the stars lit, the goals and the result
// dialog.
void addPlayerPlay(cJSON* state) {
    PlayScene* play = PlayScene::running();
    if (!play) return;
    DataManager* data = DataManager::getInstance();
    cJSON* o = addPlayHeader(state, play, data);
    int stars = 0;
    for (int i = 0; i < 3; ++i) {
        ze::Sprite* star = play->getStar(i);
        // Same test for a lit star as in addPlay, but only the total is reported.
        if (star && star->getTag() == 1) ++stars;
    }
    cJSON_AddNumberToObject(o, "stars", stars);
    cJSON* goals = cJSON_AddArrayToObject(o, "goals");
    // Unlike addPlay this does not return when the panel is missing, because the result still has
    // to be written after the goals.
    if (ze::Sprite* panel = play->getGoalBg()) {
        for (ze::Node* icon : panel->getChildren()) {
            const int type = icon->getTag();
            cJSON* g = cJSON_CreateObject();
            cJSON_AddNumberToObject(g, "type", type);
            const LevelSession& level = data->getLevelSession();
            cJSON_AddNumberToObject(g, "required", requiredFor(level, type));
            cJSON_AddNumberToObject(g, "collected", level.collected(type));
            ze::Node* check = icon->getChildByTag(11);
            cJSON_AddBoolToObject(g, "checked", check && check->isVisible());
            cJSON_AddItemToArray(goals, g);
        }
    }
    // The first result dialog among the play scene's children, in their order.
    int result = 0;
    for (ze::Node* child : play->getChildren()) {
        // Children are tested in the order they hang in the scene, not in a fixed order of tags as
        // addLevelEnd does.
        if (PlayScene::isResultTag(child->getTag())) {
            result = child->getTag();
            break;
        }
    }
    if (result)
        cJSON_AddNumberToObject(o, "result", result);
    else
        cJSON_AddNullToObject(o, "result");
}

// The accepted range is far wider than the levels that exist, so that a wrong number reaches
// startLevel and gets its more exact message. "-5" is answered with "level -5 is outside 1 to
// 250", while "abc" is answered with "play needs a level number".
bool playCommand(const Args& args, cJSON* reply, std::string* error) {
    int level = 0;
    if (args.size() != 1 || !parseInt(args[0], -99999, 99999, &level)) {
        *error = "play needs a level number";
        return false;
    }
    if (!PlayScene::startLevel(level, error)) return false;
    cJSON_AddNumberToObject(reply, "level", level);
    return true;
}

// Replaces the piece of one cell, or fills an empty one. The arguments, the lock and the cell are
// all checked before the old piece is taken off, so a refusal for one of these leaves the board as
// it was.
bool setCommand(const Args& args, cJSON* reply, std::string* error) {
    if (args.size() < 3 || args.size() > 5) {
        *error = "set needs C R KIND [BOMB [DIRTY]]";
        return false;
    }
    PlayScene* play = PlayScene::running();
    Box* box = play ? play->getBox() : nullptr;
    if (!box) {
        *error = "set: no board";
        return false;
    }
    int c = 0, r = 0, kind = 0, bomb = 0, dirty = 0;
    // The limit of 999 only checks the form of the number. Whether the cell exists on this board
    // is left to getTile further down.
    if (!parseInt(args[0], 0, 999, &c) || !parseInt(args[1], 0, 999, &r)) {
        *error = "set: C and R must be cell coordinates";
        return false;
    }
    // 7 lies inside the range but is not a kind that can be set, so it is ruled out separately.
    if (!parseInt(args[2], 0, 8, &kind) || kind == 7) {
        *error = "set: KIND must be 0 to 6 (a fruit) or 8 (an animal)";
        return false;
    }
    // BOMB and DIRTY are read only when given; left out, they keep the 0 they were set to above.
    if (args.size() > 3 && !parseInt(args[3], 0, 4, &bomb)) {
        *error = "set: BOMB must be 0 to 4";
        return false;
    }
    if (args.size() > 4 && !parseInt(args[4], 0, 1, &dirty)) {
        *error = "set: DIRTY must be 0 or 1";
        return false;
    }
    if (kind == AnimalCandy && bomb != 0) {
        *error = "set: an animal takes BOMB 0";
        return false;
    }
    // Fruit5 is the last kind that can be dirty, which rules out kind 6 and the animal, and a bomb
    // of any type.
    if (dirty && (kind > Fruit5 || bomb != 0)) {
        *error = "set: only a plain fruit of kind 0 to 5 can be dirty";
        return false;
    }
    // The opening goal tip locks the board (see initTargetTips), so a `set` sent directly after
    // `play` is refused here.
    if (box->getIsLocked()) {
        *error = "set: the board is locked";
        return false;
    }
    MyTile* tile = box->getTile(c, r);
    // A place can have a tile object and still be a hole in the board, with type TileNone. Both
    // cases get the same answer.
    if (!tile || tile->getTileType() == TileNone) {
        *error = "set: there is no cell at " + args[0] + "," + args[1];
        return false;
    }
    if (tile->getObstructType() != ObstructNone) {
        *error = "set: the cell has an obstruction";
        return false;
    }
    // The old piece leaves the board image before the tile is given the new one; otherwise it
    // would stay on the screen with no tile pointing to it. A piece that has no parent needs no
    // removal.
    if (Candy* old = tile->getCandy())
        if (old->getParent()) old->removeFromParentAndCleanup(true);
    // Made without a bomb even when one was asked for. changeToBomb runs last, when the piece is
    // already in its tile, in position and under the board image.
    Candy* candy = Candy::create(static_cast<CandyType>(kind), BombNone, dirty != 0);
    if (!candy) {
        *error = "set: the piece could not be made";
        return false;
    }
    tile->setCandy(candy);
    // Must change together with the piece: the state fields look for a piece only when the item
    // type is not ItemNone.
    tile->setItemType(kind == AnimalCandy ? ItemAnimal : ItemFruit);
    candy->setPosition(box->convertToPosition(c, r));
    box->getBoxBgImage()->addChild(candy, board::kZCandy);
    if (bomb != 0) candy->changeToBomb(static_cast<BombType>(bomb), false);
    // The hint found before no longer holds.
    box->setReadyToRemoveTiles(ze::Set::create());
    // Stopping and adding again restarts the wait for a hint, so time that passed before the
    // change does not count.
    box->stopTipsTimer();
    box->addTipsTimer();
    cJSON_AddNumberToObject(reply, "x", c);
    cJSON_AddNumberToObject(reply, "y", r);
    return true;
}

}  // namespace

// The providers and commands are plain functions that ask PlayScene::running() at each call. They
// hold no pointer to a scene, so one registration serves level after level. `board` and `play` are
// each registered twice, once for the full state and once for the shorter player's view; `play` is
// a command as well.
void PlayScene::installDriver() {
    ze::Driver* driver = ze::Driver::getInstance();
    driver->addStateProvider("board", addBoard);
    driver->addStateProvider("play", addPlay);
    driver->addStateProvider("audio", addAudio);
    driver->addPlayerStateProvider("board", addPlayerBoard);
    driver->addPlayerStateProvider("play", addPlayerPlay);
    driver->addCommand("play", playCommand);
    driver->addCommand("set", setCommand);
    installMoveDriver();
    installLevelEndDriver();
}
