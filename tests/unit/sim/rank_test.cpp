// The greedy player's order of the driver's moves: while animals are to be brought down, a swap
// that brings one onto an exit, then one that brings one closer to an exit; then specials
// (colour bomb, area, line), then goal pieces, then cells; the random player keeps every move.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "tools/sim/Run.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json parse(const std::string& text) {
    Json j(cJSON_Parse(text.c_str()), cJSON_Delete);
    EXPECT_TRUE(j) << text;
    return j;
}

// A 4 x 1 board (as `state player` gives it): kinds 0 1 2 3, ice under cell 3; goals: kind 2
// (unfinished), kind 1 (finished), ice.
const char* const kState = R"({"board":{"width":4,"cells":"1100000111000011200001130010"},
  "play":{"goals":[{"type":2,"required":5,"collected":1},{"type":1,"required":3,"collected":3},
  {"type":20,"required":2,"collected":0}]}})";

std::string move(int id, const std::string& clears, const std::string& specials = "") {
    return R"({"from":[)" + std::to_string(id) + R"(,9],"to":[0,0],"clears":[)" + clears +
           R"(],"specials":[)" + specials + "]}";
}

TEST(GreedyPlayer, RanksSpecialsThenGoalPiecesThenCells) {
    Json state = parse(kState);
    // 1: three plain cells; 2: one goal fruit (kind 2); 3: the finished kind only; 4: ice;
    // 5: a line bomb; 6: an area bomb; 7: a colour bomb; 8: four plain cells.
    std::string list = "[" + move(1, "[0,0],[0,0],[0,0]") + "," + move(2, "[2,0]") + "," +
                       move(3, "[1,0]") + "," + move(4, "[3,0],[2,0]") + "," +
                       move(5, "[0,0]", R"({"cell":[0,0],"bombType":2})") + "," +
                       move(6, "[0,0]", R"({"cell":[0,0],"bombType":3})") + "," +
                       move(7, "[0,0]", R"({"cell":[0,0],"bombType":4})") + "," +
                       move(8, "[0,0],[0,0],[0,0],[0,0]") + "]";
    Json moves = parse(list);
    std::mt19937_64 rng(3);
    std::vector<sim::Swap> order = sim::rankMoves(moves.get(), state.get(), "greedy", rng);
    std::vector<int> ids;
    for (const sim::Swap& s : order) ids.push_back(s.fx);
    // Goal pieces: move 4 clears ice and a kind-2 fruit (2), move 2 one kind-2 fruit (1); the
    // finished kind counts for nothing, so move 3 falls behind the four- and three-cell moves.
    EXPECT_EQ(ids, (std::vector<int>{7, 6, 5, 4, 2, 8, 1, 3}));
}

TEST(GreedyPlayer, TiesFallAtRandomAndTheRandomPlayerKeepsEveryMove) {
    Json state = parse(kState);
    Json moves =
        parse("[" + move(1, "[0,0]") + "," + move(2, "[0,0]") + "," + move(3, "[0,0]") + "]");
    std::set<int> firsts;
    for (int seed = 0; seed < 40; ++seed) {
        std::mt19937_64 rng(static_cast<uint64_t>(seed));
        firsts.insert(sim::rankMoves(moves.get(), state.get(), "greedy", rng).front().fx);
        std::mt19937_64 rng2(static_cast<uint64_t>(seed));
        EXPECT_EQ(sim::rankMoves(moves.get(), state.get(), "random", rng2).size(), 3u);
    }
    EXPECT_EQ(firsts.size(), 3u);
    Json none = parse("[]");
    std::mt19937_64 rng(1);
    EXPECT_TRUE(sim::rankMoves(none.get(), state.get(), "greedy", rng).empty());
}

// A 3 x 3 board with a hole in the bottom row (content order, row 0 at the bottom):
//   row 2:  F F F
//   row 1:  A F F      the animal at (0, 1), three steps from the exit round the hole
//   row 0:  F . X      the exit at (2, 0)
// Goals: animals (some of 2 collected) and kind 0.
struct AnimalCell {
    int candyType, tileType;  // candyType -1: no piece
};
const std::vector<AnimalCell> kAnimalCells = {{0, 1}, {-1, 0}, {1, 3}, {8, 1}, {2, 1},
                                              {3, 1}, {4, 1},  {0, 1}, {1, 1}};

// The state player reply of that board, its cells seven characters each.
std::string animalState(const std::vector<AnimalCell>& cells, int collected) {
    std::string codes;
    for (const AnimalCell& c : cells) {
        codes += static_cast<char>('0' + c.tileType);
        codes += c.candyType < 0 ? "0---" : "1" + std::to_string(c.candyType) + "00";
        codes += "00";
    }
    return R"({"board":{"width":3,"cells":")" + codes +
           R"("},"play":{"goals":[{"type":8,"required":2,"collected":)" +
           std::to_string(collected) + R"(},{"type":0,"required":9,"collected":0}]}})";
}

std::string swapMove(int fx, int fy, int tx, int ty, const std::string& clears,
                     const std::string& specials = "") {
    return "{\"from\":[" + std::to_string(fx) + "," + std::to_string(fy) + "],\"to\":[" +
           std::to_string(tx) + "," + std::to_string(ty) + "],\"clears\":[" + clears +
           "],\"specials\":[" + specials + "]}";
}

// The cells the swaps go to, column * 10 + row, in the greedy player's order.
std::vector<int> targets(const std::string& state, const std::string& list) {
    Json s = parse(state);
    Json m = parse(list);
    std::mt19937_64 rng(5);
    std::vector<int> out;
    for (const sim::Swap& w : sim::rankMoves(m.get(), s.get(), "greedy", rng))
        out.push_back(w.tx * 10 + w.ty);
    return out;
}

TEST(GreedyPlayer, PrefersSwapsThatBringAnAnimalOntoOrCloserToAnExit) {
    // To (0, 2): the animal up, away from the exit, with four goal fruits; to (1, 1): the
    // animal round the hole towards the exit; to (1, 2): a line bomb; to (0, 1): the animal
    // down onto (0, 0), no closer (the hole is in the way), with two goal fruits.
    const std::string list = "[" + swapMove(0, 1, 0, 2, "[0,0],[0,0],[0,0],[0,0]") + "," +
                             swapMove(0, 1, 1, 1, "[2,2]") + "," +
                             swapMove(2, 2, 1, 2, "[0,2]", R"({"cell":[1,2],"bombType":1})") + "," +
                             swapMove(0, 0, 0, 1, "[0,0],[0,0]") + "]";
    struct Case {
        int collected;
        std::vector<int> order;
    };
    const Case cases[] = {
        {0, {11, 12, 2, 1}},  // animals to bring down: closer first, then as before
        {2, {12, 2, 1, 11}},  // the animal goal met: special, goal pieces, cells
    };
    for (const Case& c : cases)
        EXPECT_EQ(targets(animalState(kAnimalCells, c.collected), list), c.order)
            << "collected " << c.collected;
    // The animal at (2, 1), next to the exit: the swap that brings it onto the exit comes
    // before a colour bomb; the one that takes it away from the exit after it.
    std::vector<AnimalCell> cells = kAnimalCells;
    cells[3].candyType = 2;
    cells[5].candyType = 8;
    const std::string moved = animalState(cells, 0);
    EXPECT_EQ(
        targets(moved, "[" + swapMove(2, 1, 1, 1, "[1,1],[1,1]") + "," +
                           swapMove(2, 1, 2, 0, "[2,0]") + "," +
                           swapMove(0, 2, 1, 2, "[0,2]", R"({"cell":[1,2],"bombType":4})") + "]"),
        (std::vector<int>{20, 12, 11}));
}

}  // namespace
