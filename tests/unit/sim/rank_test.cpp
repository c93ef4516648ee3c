// The greedy player's order of the driver's moves: specials first (colour bomb, area, line),
// then goal pieces, then cells; the random player keeps every move.

#include <gtest/gtest.h>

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

}  // namespace
