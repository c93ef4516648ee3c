// The soak: the real game, headless, plays random legal swaps and boosters through the touch
// path on generated boards with every obstruction and cover kind, animals and exits, in every
// game mode, the random source reseeded for every level. After every action the board must
// come back to rest (or show the level's result) within a bounded virtual time, and at rest
// the model must be sound; every level must reach a result.
//
// ZESTORIA_SOAK_MOVES sets how many actions to play (default 1500, the short form of
// `make test`); ZESTORIA_SOAK_SEED varies the whole run (default 1); ZESTORIA_SOAK_DUMP=I
// prints the board after every action of level I. `make soak` and `make soak-sanitize` run
// the long form.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "Classes/board/Box.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "Classes/play/PlayScene.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/Random.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/play/MovesTestSupport.h"
#include "tests/play/PlayTestSupport.h"

namespace {

using mt::box;
using mt::cellCentre;
using Rng = std::mt19937;

// Longest a single action may take to come back to rest (or to the level's result), in
// virtual seconds: the last move of a level may go on into the bonus phase, which turns up to
// twenty leftover moves into specials one after another.
constexpr double kRestBound = 600;
// Actions after which a level that has not ended counts as a stall.
constexpr int kActionsPerLevel = 400;

unsigned envNumber(const char* name, unsigned fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    return end && !*end ? static_cast<unsigned>(n) : fallback;
}

unsigned pickFrom(Rng& rng, unsigned n) {
    return n ? static_cast<unsigned>(rng() % n) : 0;
}

const int kObstructKinds[] = {ObstructCage,     ObstructIce,         ObstructMachine7,
                              ObstructStone,    ObstructDoubleStone, ObstructMachine4,
                              ObstructMachine5, ObstructMachine6,    ObstructIceMachine,
                              ObstructMonster,  ObstructFlower};

// A level of mode 1-5 with holes, entrances, covers, obstructions (at least the one kind the
// index names), and on every third level animals with exits.
pt::Level makeLevel(Rng& rng, unsigned index) {
    pt::Level l;
    l.mode = 1 + static_cast<int>(index % 5);
    l.width = 6 + static_cast<int>(pickFrom(rng, 4));
    l.height = 6 + static_cast<int>(pickFrom(rng, 4));
    l.colours = 4 + static_cast<int>(pickFrom(rng, 3));
    const bool timed = l.mode == 2 || l.mode == 4;
    l.limit =
        timed ? 25 + static_cast<int>(pickFrom(rng, 20)) : 12 + static_cast<int>(pickFrom(rng, 10));
    const int w = l.width, h = l.height;
    l.bg.assign(h, std::vector<int>(w, 1));
    l.jelly.assign(h, std::vector<int>(w, 0));
    l.candy.assign(h, std::vector<int>(w, 1));
    l.lock.assign(h, std::vector<int>(w, 0));
    // Grids are top row first: row index 0 is the board's top.
    for (int c = 0; c < w; ++c) l.bg[0][c] = TileEntrance;
    for (unsigned i = pickFrom(rng, 4); i > 0; --i)
        l.bg[1 + pickFrom(rng, h - 2)][pickFrom(rng, w)] = TileNone;
    const bool animals = index % 3 == 0;
    if (animals)
        for (unsigned i = 0; i < 2; ++i) l.bg[h - 1][pickFrom(rng, w)] = TileExit;

    for (int r = 1; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (l.bg[r][c] == TileNone) continue;
            const unsigned roll = pickFrom(rng, 100);
            if (l.mode == 3 || l.mode == 4) {
                if (roll < 35) l.jelly[r][c] = roll < 15 ? CoverTwiceIce : CoverIce;
            } else if (l.mode == 5) {
                if (roll < 25) l.jelly[r][c] = roll < 12 ? CoverGrass : CoverDust;
            } else if (roll < 10) {
                l.jelly[r][c] = CoverIce + static_cast<int>(roll % 4);
            }
        }

    int flowers = 0;
    auto place = [&](int kind) {
        for (int tries = 0; tries < 20; ++tries) {
            const int r = 1 + static_cast<int>(pickFrom(rng, h - 2));
            const int c = static_cast<int>(pickFrom(rng, w));
            if (l.bg[r][c] != TileNormal || l.lock[r][c] != 0) continue;
            l.lock[r][c] = kind;
            l.candy[r][c] = kind == ObstructCage || kind == ObstructIce ? 1 : 0;
            flowers += kind == ObstructFlower;
            return;
        }
    };
    place(kObstructKinds[index % 11]);
    for (unsigned i = 1 + pickFrom(rng, 4); i > 0; --i) place(kObstructKinds[pickFrom(rng, 11)]);

    std::string targets = "[{\"candyType\":" + std::to_string(pickFrom(rng, l.colours)) +
                          ",\"candyNum\":" + std::to_string(10 + pickFrom(rng, 20)) + "}";
    if (flowers > 0) targets += ",{\"candyType\":11,\"candyNum\":" + std::to_string(flowers) + "}";
    if (animals) {
        l.candy[1][pickFrom(rng, w)] = ItemAnimal;
        targets += ",{\"candyType\":8,\"candyNum\":2}";
    }
    l.targets = targets + "]";
    return l;
}

std::string cellText(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

// The model at rest: every piece held by one cell, drawn at its centre on the board image;
// nothing drawn that no cell holds; holes empty; every obstruction with its piece; nothing
// left to fall; every entrance filled or blocked; no run of three among free fruits.
// The board as text, top row first: per cell the tile, item and obstruction types.
std::string boardText(Box* b) {
    std::string s;
    for (int y = b->getBoxHeight() - 1; y >= 0; --y) {
        for (int x = 0; x < b->getBoxWidth(); ++x) {
            MyTile* t = b->getTile(x, y);
            char cell[16];
            std::snprintf(cell, sizeof cell, " %d%d%02d", t->getTileType(), t->getItemType(),
                          t->getObstructType());
            s += cell;
        }
        s += "\n";
    }
    return s;
}

void checkAtRest(const std::string& where) {
    Box* b = box();
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(where + "\n" + boardText(b));
    const int w = b->getBoxWidth(), h = b->getBoxHeight();
    std::set<Candy*> held;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            MyTile* t = b->getTile(x, y);
            ASSERT_NE(t, nullptr);
            if (t->getObstructType() != ObstructNone) {
                Obstruct* o = t->getObstruct();
                ASSERT_NE(o, nullptr) << "obstruction without a piece at " << cellText(x, y);
                EXPECT_EQ(o->getBlockType(), t->getObstructType()) << cellText(x, y);
                EXPECT_EQ(o->getParent(), b->getBoxBgImage()) << cellText(x, y);
                EXPECT_LT(o->getPosition().distance(b->convertToPosition(x, y)), 0.01f)
                    << cellText(x, y);
            }
            if (t->getTileType() == TileNone || t->getItemType() == ItemNone) continue;
            Candy* c = t->getCandy();
            ASSERT_NE(c, nullptr) << "piece type without a piece at " << cellText(x, y);
            EXPECT_TRUE(held.insert(c).second) << "two cells hold one piece at " << cellText(x, y);
            EXPECT_EQ(c->getParent(), b->getBoxBgImage()) << cellText(x, y);
            EXPECT_LT(c->getPosition().distance(b->convertToPosition(x, y)), 0.01f)
                << "piece drawn off its cell " << cellText(x, y);
            EXPECT_EQ(t->getItemType() == ItemAnimal, c->getCandyType() == AnimalCandy)
                << cellText(x, y);
            if (t->getObstructType() == ObstructNone) {
                ze::RefPtr<ze::Array> path = b->dropPathForTile(t);
                EXPECT_EQ(path->count(), 0u) << "piece could still fall at " << cellText(x, y);
            }
        }
    std::set<Candy*> drawn;
    for (ze::Node* n : b->getBoxBgImage()->getChildren())
        if (auto* c = dynamic_cast<Candy*>(n)) drawn.insert(c);
    EXPECT_EQ(drawn, held) << "a piece is drawn that no cell holds, or one was lost";
    for (int x = 0; x < w; ++x) {
        if (MyTile* e = b->entranceForNewCandy(x)) {
            EXPECT_TRUE(e->getItemType() != ItemNone || e->getObstructType() != ObstructNone)
                << "entrance " << x << " left empty";
        }
    }
    auto kindAt = [&](int x, int y) {
        MyTile* t = b->getTile(x, y);
        return t && t->getTileType() != TileNone && t->getItemType() == ItemFruit &&
                       t->getObstructType() == ObstructNone
                   ? static_cast<int>(t->getCandy()->getCandyType())
                   : -1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = kindAt(x, y);
            if (k < 0 || k == ColorBombCandy) continue;
            EXPECT_FALSE(kindAt(x + 1, y) == k && kindAt(x + 2, y) == k)
                << "run left at " << cellText(x, y);
            EXPECT_FALSE(kindAt(x, y + 1) == k && kindAt(x, y + 2) == k)
                << "run left at " << cellText(x, y);
        }
}

std::string until(const pt::Json& j) {
    const char* s = cJSON_GetStringValue(cJSON_GetObjectItem(j.get(), "until"));
    return s ? s : "";
}

std::string fingerLine(const char* what, const ze::Vec2& p) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d", what, static_cast<int>(p.x),
                  static_cast<int>(p.y));
    return line;
}

// A booster through the touch path: its button, then a press on a random fruit, sometimes a
// slide to another cell, and the lift. Answers whether it was applied.
bool playBooster(Rng& rng) {
    pt::Game& g = pt::Game::get();
    PlayScene* scene = g.scene();
    DataManager* data = DataManager::getInstance();
    if (data->getCurCoins() < 300) data->giveCurCoins(1000);
    const int kind = 1 + static_cast<int>(pickFrom(rng, 4));
    ze::Node* button = scene->getItemMenu()->getChildByTag(kind);
    if (!button) return false;
    g.ask(fingerLine("tap", scene->getItemMenu()->convertToWorldSpace(button->getPosition())));
    if (!scene->getItemUsedMode()) return false;
    std::vector<std::pair<int, int>> fruits;
    Box* b = box();
    for (int y = 0; y < b->getBoxHeight(); ++y)
        for (int x = 0; x < b->getBoxWidth(); ++x)
            if (MyTile* t = b->getTile(x, y); t->getTileType() != TileNone &&
                                              t->getItemType() == ItemFruit &&
                                              t->getObstructType() == ObstructNone)
                fruits.push_back({x, y});
    bool applied = false;
    if (!fruits.empty()) {
        auto [x, y] = fruits[pickFrom(rng, fruits.size())];
        const unsigned before = data->getCurCoins();
        g.ask(fingerLine("down", cellCentre(x, y)));
        if (pickFrom(rng, 3) == 0) {
            auto [x2, y2] = fruits[pickFrom(rng, fruits.size())];
            g.ask(fingerLine("move", cellCentre(x2, y2)));
            g.ask(fingerLine("up", cellCentre(x2, y2)));
        } else {
            g.ask(fingerLine("up", cellCentre(x, y)));
        }
        applied = !scene->getItemUsedMode();
        EXPECT_EQ(before - data->getCurCoins(), applied ? PlayScene::boosterPrice(kind) : 0u)
            << "booster " << kind;
    }
    if (scene->getItemUsedMode()) scene->onBoosterTips(nullptr);
    return applied;
}

bool playSwap(Rng& rng) {
    std::vector<Box::MoveInfo> moves = box()->listMoves();
    if (moves.empty()) return false;
    const Box::MoveInfo& m = moves[pickFrom(rng, moves.size())];
    char line[64];
    std::snprintf(line, sizeof line, "swap %d %d %d %d", m.fromX, m.fromY, m.toX, m.toY);
    pt::Json j = pt::Game::get().ask(line);
    return cJSON_IsTrue(cJSON_GetObjectItem(j.get(), "started"));
}

}  // namespace

TEST(Soak, RandomSwapsAndBoostersOnEveryObstructionCoverAndMode) {
    const unsigned target = envNumber("ZESTORIA_SOAK_MOVES", 1500);
    const unsigned runSeed = envNumber("ZESTORIA_SOAK_SEED", 1);
    pt::Game& g = pt::Game::get();
    // Thousands of levels: only warnings and errors are logged, and the log kept for the
    // tests is dropped level by level.
    const ze::LogLevel logLevel = ze::getLogLevel();
    ze::setLogLevel(ze::LogLevel::Warning);
    ze::Runtime* runtime = ze::Runtime::getInstance();
    Rng rng(runSeed);
    const auto realStart = std::chrono::steady_clock::now();
    const double virtualStart = runtime->getElapsedSeconds();
    unsigned actions = 0, swaps = 0, boosters = 0, levels = 0, won = 0;
    std::set<int> modes, obstructs, covers;
    double longestRest = 0;

    for (unsigned index = 0; actions < target; ++index) {
        pt::Level level = makeLevel(rng, index);
        for (const auto& row : level.lock)
            for (int v : row)
                if (v) obstructs.insert(v);
        for (const auto& row : level.jelly)
            for (int v : row)
                if (v) covers.insert(v);
        modes.insert(level.mode);
        const int number = 90 + static_cast<int>(index % 2);  // a fresh file each time
        const std::string where =
            "level " + std::to_string(index) + " (mode " + std::to_string(level.mode) + ")";
        SCOPED_TRACE(where + ": " + level.json());
        g.takeLog();
        if (index == envNumber("ZESTORIA_SOAK_DUMP", ~0u)) ze::setLogLevel(ze::LogLevel::Debug);
        g.writeLevel(number, level);
        ze::Random::getInstance()->seed(runSeed * 100003u + index);
        ASSERT_NE(g.play(number), nullptr);
        pt::Json w = g.ask("wait idle 30");
        ASSERT_EQ(until(w), "idle");

        bool ended = false;
        for (int a = 0; a < kActionsPerLevel && !ended; ++a) {
            const bool booster = pickFrom(rng, 8) == 0;
            const bool acted = booster ? playBooster(rng) : playSwap(rng);
            if (acted) {
                ++actions;
                booster ? ++boosters : ++swaps;
            }
            w = g.ask("wait idle " + std::to_string(kRestBound));
            const std::string u = until(w);
            ASSERT_NE(u, "timeout")
                << "no rest within " << kRestBound << " s after action " << a << " ("
                << (booster ? "booster" : "swap") << "): locked " << box()->getIsLocked()
                << ", pending step " << box()->hasPendingStep() << ", moving piece "
                << box()->hasMovingPiece() << ", swapping " << g.scene()->getIsSwapping()
                << ", game state " << box()->getGameState() << ", booster mode "
                << g.scene()->getItemUsedMode() << ", time " << g.scene()->getTimeLimit()
                << ", moves " << g.scene()->getMoveLimit() << ", clock "
                << g.scene()->isClockRunning() << "\n"
                << boardText(box());
            longestRest = std::max(longestRest, pt::num(w.get(), "waited"));
            if (u == "result") {
                ended = true;
                ++levels;
                won += g.scene()->getChildByTag(PlayScene::kCompleteTag) != nullptr;
                break;
            }
            if (index == envNumber("ZESTORIA_SOAK_DUMP", ~0u))
                std::printf("after action %d (%s):\n%s", a, booster ? "booster" : "swap",
                            boardText(box()).c_str());
            checkAtRest(where + ", action " + std::to_string(a));
            if (HasFatalFailure() || HasFailure()) return;
            if (!acted) {
                // No move and no booster: let the board's own search (shuffle) or the clock act.
                w = g.ask("advance 1");
            }
        }
        ASSERT_TRUE(ended) << "the level reached no result";
    }
    ze::setLogLevel(logLevel);
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const double virtualSeconds = runtime->getElapsedSeconds() - virtualStart;
    std::printf(
        "soak: %u actions (%u swaps, %u boosters), %u levels (%u won), modes %zu, "
        "obstruction kinds %zu, cover kinds %zu, virtual %.0f s, real %.1f s, longest "
        "rest %.2f s\n",
        actions, swaps, boosters, levels, won, modes.size(), obstructs.size(), covers.size(),
        virtualSeconds, realSeconds, longestRest);
    RecordProperty("actions", static_cast<int>(actions));
    RecordProperty("levels", static_cast<int>(levels));
    EXPECT_GE(actions, target);
    if (target >= 300) {
        EXPECT_EQ(modes.size(), 5u);
        EXPECT_EQ(obstructs.size(), 11u);
        EXPECT_EQ(covers.size(), 4u);
    }
}
