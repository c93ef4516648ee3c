// Random legal swaps through the real touch path on several board shapes with 3 to 7 kinds,
// with specials put on the board before every other move and swaps of specials preferred, so
// that blasts, chains, colour bombs and combinations go off among the plain moves; on a board
// with a row of cages, two colour bombs swapped together break the cages after the fall.
// After every move at rest: every piece is drawn at its cell's centre, no run of three is left,
// no piece is lost or shared, nothing more can fall or enter, and the move came to rest in
// bounded virtual time. The first step of a plain move clears exactly what `moves` said; a
// move that sets a special off clears at least that.

#include <algorithm>
#include <random>
#include <set>

#include "engine/base/Value.h"
#include "engine/platform/Random.h"
#include "tests/play/MovesTestSupport.h"

using namespace mt;

namespace {

struct Shape {
    const char* name;
    pt::Grid bg;    // top row first
    pt::Grid lock;  // empty: none
    // The specials put on the board are two colour bombs side by side, swapped together
    // first: their strikes break the cages after the fall has begun.
    bool colourPairs = false;
};

constexpr int W = 7, H = 8;

pt::Grid withEntrances(pt::Grid g) {
    // The top-most cell of every column that has one becomes an entrance.
    for (int c = 0; c < W; ++c)
        for (int r = 0; r < H; ++r)
            if (g[r][c] != 0) {
                g[r][c] = 2;
                break;
            }
    return g;
}

std::vector<Shape> shapes() {
    pt::Grid rect(H, std::vector<int>(W, 1));
    pt::Grid holes = rect;
    holes[3][2] = holes[3][3] = holes[4][3] = holes[6][5] = 0;
    pt::Grid cages(H, std::vector<int>(W, 0));
    cages[5][1] = cages[2][4] = 1;
    pt::Grid diamond = rect;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            int dr = r < H / 2 ? H / 2 - 1 - r : r - H / 2;
            if (std::abs(c - W / 2) + dr > 4) diamond[r][c] = 0;
        }
    pt::Grid split = rect;
    for (int r = 0; r < H; ++r) split[r][3] = 0;
    pt::Grid cageRow(H, std::vector<int>(W, 0));
    cageRow[3] = std::vector<int>(W, 1);
    pt::Grid missing = withEntrances(rect);
    for (int c : {1, 3, 5}) missing[0][c] = 1;
    return {{"rectangle", withEntrances(rect), {}},
            {"holes and cages", withEntrances(holes), cages},
            {"diamond", withEntrances(diamond), {}},
            {"split board", withEntrances(split), {}},
            {"entrances missing from some columns", missing, {}},
            {"a row of cages under two colour bombs", withEntrances(rect), cageRow, true}};
}

bool holdsPiece(MyTile* t) {
    return t->getTileType() != TileNone && t->getItemType() != ItemNone;
}

void checkAtRest(const std::string& where, bool everyColumnEnters) {
    SCOPED_TRACE(where);
    Box* b = box();
    std::set<Candy*> inCells;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            MyTile* t = b->getTile(x, y);
            if (!holdsPiece(t)) continue;
            Candy* c = t->getCandy();
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(inCells.insert(c).second)
                << "two cells hold one piece at " << x << "," << y;
            EXPECT_LT(c->getPosition().distance(b->convertToPosition(x, y)), 0.01f)
                << "piece drawn off its cell " << x << "," << y;
            EXPECT_TRUE(c->isVisible());
            EXPECT_EQ(c->getParent(), b->getBoxBgImage());
            // Nothing more falls.
            if (t->getObstructType() == ObstructNone) {
                ze::RefPtr<ze::Array> path = b->dropPathForTile(t);
                EXPECT_EQ(path->count(), 0u) << "piece could still fall at " << x << "," << y;
            }
        }
    // Where every column has an entrance, every cell that exists and has no obstruction holds
    // a piece.
    if (everyColumnEnters) {
        EXPECT_TRUE(snapshot().empty.empty()) << "an empty cell left at rest";
    }
    std::set<Candy*> drawn;
    for (ze::Node* n : b->getBoxBgImage()->getChildren())
        if (auto* c = dynamic_cast<Candy*>(n)) drawn.insert(c);
    EXPECT_EQ(drawn, inCells) << "a piece is drawn that no cell holds, or lost";
    // Every entrance is filled (or blocked).
    for (int x = 0; x < W; ++x) {
        if (MyTile* e = b->entranceForNewCandy(x)) {
            EXPECT_TRUE(holdsPiece(e) || e->getObstructType() != ObstructNone) << "entrance " << x;
        }
    }
    // No run of three is left.
    auto kindAt = [&](int x, int y) {
        MyTile* t = b->getTile(x, y);
        return t && t->getTileType() != TileNone && t->getItemType() == ItemFruit
                   ? static_cast<int>(t->getCandy()->getCandyType())
                   : -1;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int k = kindAt(x, y);
            if (k < 0 || k == ColorBombCandy) continue;
            EXPECT_FALSE(kindAt(x + 1, y) == k && kindAt(x + 2, y) == k) << x << "," << y;
            EXPECT_FALSE(kindAt(x, y + 1) == k && kindAt(x, y + 2) == k) << x << "," << y;
        }
}

}  // namespace

TEST(MovesProperty, RandomLegalSwapsComeToRestSoundly) {
    pt::Game& g = pt::Game::get();
    int movesPlayed = 0;
    int totalBlasts = 0;
    double longest = 0;
    int levelNo = 40;
    for (const Shape& shape : shapes()) {
        for (int kinds = 3; kinds <= 7; ++kinds) {
            // With six kinds or more two colour bombs strike their last kind so late that it
            // clears after the fall has begun, past the first step this test compares.
            if (shape.colourPairs && kinds > 5) continue;
            for (unsigned seed : {1u, 2u, 3u, 4u}) {
                const std::string where = std::string(shape.name) + ", " + std::to_string(kinds) +
                                          " kinds, seed " + std::to_string(seed);
                SCOPED_TRACE(where);
                pt::Level l;
                l.width = W;
                l.height = H;
                l.colours = kinds;
                l.limit = 99;
                l.targets = R"([{"candyType":0,"candyNum":999}])";
                l.bg = shape.bg;
                l.lock = shape.lock;
                ze::Random::getInstance()->seed(seed * 1000 + kinds);
                start(levelNo, l);
                levelNo = levelNo == 40 ? 41 : 40;  // a fresh file each time
                std::mt19937 pick(seed * 7 + kinds);
                int blasts = 0;
                for (int move = 0; move < 6; ++move) {
                    // (On the board with the row of cages the first move is a pair of colour
                    // bombs: nothing refills the rows below the cages while they stand.)
                    if ((move % 2 == 1) != shape.colourPairs) {
                        // Two specials (row, column, area or colour bomb) on fruit cells.
                        std::vector<Cell> fruits;
                        for (int y = 0; y < H; ++y)
                            for (int x = 0; x < W; ++x) {
                                MyTile* t = box()->getTile(x, y);
                                if (t->getTileType() != TileNone && t->getItemType() == ItemFruit &&
                                    t->getObstructType() == ObstructNone)
                                    fruits.push_back({x, y});
                            }
                        if (shape.colourPairs) {
                            // Two colour bombs side by side, below the row of cages.
                            const int x = static_cast<int>(pick() % (W - 1));
                            const int y = static_cast<int>(pick() % 3);
                            for (int dx : {0, 1})
                                g.ask("set " + std::to_string(x + dx) + " " + std::to_string(y) +
                                      " 0 4");
                            fruits.clear();
                        }
                        for (int i = 0; i < 2 && !fruits.empty(); ++i) {
                            Cell c = fruits[pick() % fruits.size()];
                            g.ask("set " + std::to_string(c.first) + " " +
                                  std::to_string(c.second) + " " + std::to_string(pick() % kinds) +
                                  " " + std::to_string(1 + pick() % 4));
                        }
                    }
                    std::vector<Box::MoveInfo> moves = box()->listMoves();
                    if (moves.empty()) break;
                    auto bombAt = [&](int x, int y) {
                        MyTile* t = box()->getTile(x, y);
                        return t->getItemType() == ItemFruit ? t->getCandy()->getBombType()
                                                             : BombNone;
                    };
                    auto firesSpecial = [&](const Box::MoveInfo& mi) {
                        if (bombAt(mi.fromX, mi.fromY) || bombAt(mi.toX, mi.toY)) return true;
                        for (Cell c : mi.clears)
                            if (bombAt(c.first, c.second)) return true;
                        return false;
                    };
                    std::vector<Box::MoveInfo> special, colourPair;
                    for (const auto& mi : moves) {
                        if (firesSpecial(mi)) special.push_back(mi);
                        if (bombAt(mi.fromX, mi.fromY) == BombColor &&
                            bombAt(mi.toX, mi.toY) == BombColor)
                            colourPair.push_back(mi);
                    }
                    if (shape.colourPairs && !colourPair.empty()) special = colourPair;
                    const std::vector<Box::MoveInfo>& from = special.empty() ? moves : special;
                    const Box::MoveInfo m = from[pick() % from.size()];
                    const bool blast = firesSpecial(m);
                    const std::string moveText =
                        "swap " + std::to_string(m.fromX) + "," + std::to_string(m.fromY) + " (" +
                        std::to_string(bombAt(m.fromX, m.fromY)) + ") with " +
                        std::to_string(m.toX) + "," + std::to_string(m.toY) + " (" +
                        std::to_string(bombAt(m.toX, m.toY)) + ")";
                    blasts += blast;
                    std::set<Cell> caged;
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                            if (box()->getTile(x, y)->getObstructType() != ObstructNone)
                                caged.insert({x, y});
                    Snapshot before = snapshot();  // cells no entrance can reach stay empty
                    ASSERT_TRUE(started(swap(m.fromX, m.fromY, m.toX, m.toY)));
                    // A colour bomb turning a kind into area bombs sets them off 0.5 s apart.
                    Snapshot first = untilFall(blast ? 30 : 5);
                    std::set<Cell> expectEmpty(before.empty.begin(), before.empty.end());
                    for (Cell c : m.clears)
                        if (!caged.count(c)) expectEmpty.insert(c);
                    for (const auto& s : m.specials) expectEmpty.erase({s.x, s.y});
                    const std::set<Cell> emptied(first.empty.begin(), first.empty.end());
                    if (!blast) {
                        EXPECT_EQ(emptied, expectEmpty) << "move " << move;
                        for (const auto& s : m.specials)
                            EXPECT_EQ(first.bombs[Cell(s.x, s.y)], s.bombType);
                    } else {
                        for (Cell c : m.clears) {
                            if (caged.count(c) || c == Cell(m.fromX, m.fromY) ||
                                c == Cell(m.toX, m.toY))
                                continue;
                            EXPECT_TRUE(emptied.count(c))
                                << "move " << move << ", " << moveText << ", left " << c.first
                                << "," << c.second;
                        }
                    }
                    // With three kinds a blast can start cascades that run for a minute and more.
                    pt::Json w = g.ask("wait idle 600");
                    ASSERT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(w.get(), "until")),
                                 "idle")
                        << "move " << move << ", " << moveText << ": locked "
                        << box()->getIsLocked() << ", state " << box()->getGameState() << ", step "
                        << box()->hasPendingStep() << ", moving " << box()->hasMovingPiece();
                    longest = std::max(longest, pt::num(w.get(), "waited"));
                    checkAtRest(where + ", move " + std::to_string(move),
                                std::string(shape.name) != "entrances missing from some columns");
                    if (HasFatalFailure()) return;
                    ++movesPlayed;
                }
                totalBlasts += blasts;
            }
        }
    }
    EXPECT_GT(movesPlayed, 450);
    EXPECT_GT(totalBlasts, 80);
    RecordProperty("movesWithSpecials", totalBlasts);
    RecordProperty("movesPlayed", movesPlayed);
    RecordProperty("longestRestSeconds", std::to_string(longest));
}
