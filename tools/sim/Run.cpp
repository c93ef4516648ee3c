#include "tools/sim/Run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "tools/sim/GameProcess.h"

namespace sim {

namespace {

constexpr double kMoveStall = 60;     // virtual seconds a move may take to reach idle or a result
constexpr double kEndStall = 300;     // virtual seconds from the limit (or goals) to the result
constexpr double kRealTimeout = 120;  // real seconds one driver command may take
// Frames are run in chunks: short ones until the level end begins, so that the moment the goals
// are met is known to a quarter of a second, longer ones through the end.
constexpr double kWaitChunk = 0.25, kEndWaitChunk = 2;

// Passing null through lets lookups be chained: if "play" is missing, get(get(state, "play"),
// "goals") is null and a cJSON_ArrayForEach over it runs zero times.
const cJSON* get(const cJSON* o, const char* key) {
    return o ? cJSON_GetObjectItemCaseSensitive(o, key) : nullptr;
}
// A missing key or a value of another type gives the fallback, so a reply without the field reads
// as 0 unless the caller says otherwise.
double num(const cJSON* o, const char* key, double fallback = 0) {
    const cJSON* v = get(o, key);
    return cJSON_IsNumber(v) ? v->valuedouble : fallback;
}
std::string str(const cJSON* o, const char* key) {
    const cJSON* v = get(o, key);
    return cJSON_IsString(v) ? v->valuestring : "";
}

// The result dialog open on the play scene: 109 complete, 108 play-on, 107 failed; 0 none.
int resultTag(const cJSON* state) {
    return static_cast<int>(num(get(state, "play"), "result"));
}

struct Cell {
    int candyType = -1, bombType = 0, coverType = 0, tileType = 0;
};

constexpr int kAnimal = 8, kTileNone = 0, kTileExit = 3;

// Steps from every cell to the nearest exit through the cells of the board (holes are in the
// way, so an animal above a board's waist is far from an exit straight below it); -1 where no
// exit can be reached.
std::vector<int> exitDistances(const std::vector<Cell>& cells, int width) {
    std::vector<int> dist(cells.size(), -1);
    std::vector<size_t> queue;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].tileType == kTileExit) {
            dist[i] = 0;
            queue.push_back(i);
        }
    for (size_t q = 0; q < queue.size(); ++q) {
        const size_t i = queue[q];
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || nx >= width || ny < 0) continue;
            const size_t n = static_cast<size_t>(nx + ny * width);
            if (n >= cells.size() || cells[n].tileType == kTileNone || dist[n] >= 0) continue;
            dist[n] = dist[i] + 1;
            queue.push_back(n);
        }
    }
    return dist;
}

// The cells of `state player`'s board: seven characters a cell (tile, item, candyType,
// bombType, dirty, coverType, obstructType), '-' for no piece.
std::vector<Cell> readCells(const cJSON* board) {
    std::vector<Cell> cells;
    const cJSON* codes = get(board, "cells");
    if (!cJSON_IsString(codes)) return cells;
    auto value = [](char ch, int none) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
        return none;
    };
    const std::string s = codes->valuestring;
    for (size_t i = 0; i + 7 <= s.size(); i += 7) {
        Cell c;
        c.tileType = value(s[i], 0);
        c.candyType = value(s[i + 2], -1);
        c.bombType = value(s[i + 3], 0);
        c.coverType = value(s[i + 5], 0);
        cells.push_back(c);
    }
    return cells;
}

// Moves the replay the game wrote into `recordDir` (the one named, else any there) to
// `replayDir` under the run's name; every other file there is removed. "" when none was written.
std::string keepReplay(const std::string& recordDir, const std::string& written,
                       const std::string& replayDir, const RunResult& r, bool keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path from = written;
    if (from.empty() || !fs::is_regular_file(from, ec)) {
        from.clear();
        for (const auto& e : fs::directory_iterator(recordDir, ec))
            if (e.path().extension() == ".json") from = e.path();
    }
    std::string kept;
    if (keep && !from.empty()) {
        fs::create_directories(replayDir, ec);
        const fs::path to =
            fs::path(replayDir) / ("level-" + std::to_string(r.level) + "-run-" +
                                   std::to_string(r.run) + "-" + r.outcome + ".json");
        fs::rename(from, to, ec);
        if (ec) {
            // Another file system: copied, then removed below.
            ec.clear();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        }
        if (!ec) kept = to.string();
    }
    fs::remove_all(recordDir, ec);
    return kept;
}

}  // namespace

std::vector<Swap> rankMoves(const cJSON* moves, const cJSON* state, const std::string& player,
                            std::mt19937_64& rng) {
    struct Scored {
        std::tuple<int, int, int, int, uint64_t> key;
        Swap c;
    };
    const cJSON* board = get(state, "board");
    const int width = static_cast<int>(num(board, "width"));
    const std::vector<Cell> cells = readCells(board);
    std::set<int> goalKinds;
    bool iceGoal = false, animalGoal = false;
    const cJSON* goal = nullptr;
    cJSON_ArrayForEach(goal, get(get(state, "play"), "goals")) {
        int type = static_cast<int>(num(goal, "type"));
        if (num(goal, "collected") >= num(goal, "required")) continue;
        if (type >= 0 && type <= 6) goalKinds.insert(type);
        if (type == 20) iceGoal = true;
        if (type == kAnimal) animalGoal = true;
    }
    const std::vector<int> toExit =
        animalGoal ? exitDistances(cells, width) : std::vector<int>(cells.size(), -1);
    // 2 when the swap brings an animal onto an exit, 1 when it brings one closer to an exit.
    auto animalStep = [&](size_t from, size_t to) {
        if (!animalGoal || from >= cells.size() || to >= cells.size() ||
            cells[from].candyType != kAnimal || cells[to].candyType == kAnimal)
            return 0;
        if (cells[to].tileType == kTileExit) return 2;
        return toExit[to] >= 0 && (toExit[from] < 0 || toExit[to] < toExit[from]) ? 1 : 0;
    };
    std::vector<Scored> list;
    const cJSON* m = nullptr;
    cJSON_ArrayForEach(m, moves) {
        const cJSON* from = get(m, "from");
        const cJSON* to = get(m, "to");
        Swap c{cJSON_GetArrayItem(from, 0)->valueint, cJSON_GetArrayItem(from, 1)->valueint,
               cJSON_GetArrayItem(to, 0)->valueint, cJSON_GetArrayItem(to, 1)->valueint};
        int special = 0;
        const cJSON* s = nullptr;
        cJSON_ArrayForEach(s, get(m, "specials")) {
            int b = static_cast<int>(num(s, "bombType"));
            special = std::max(special, b == 4 ? 3 : b == 3 ? 2 : b > 0 ? 1 : 0);
        }
        int goals = 0, cleared = 0;
        const cJSON* p = nullptr;
        cJSON_ArrayForEach(p, get(m, "clears")) {
            ++cleared;
            size_t i = static_cast<size_t>(cJSON_GetArrayItem(p, 0)->valueint +
                                           cJSON_GetArrayItem(p, 1)->valueint * width);
            if (i >= cells.size()) continue;
            if (goalKinds.count(cells[i].candyType)) ++goals;
            if (iceGoal && (cells[i].coverType == 1 || cells[i].coverType == 2)) ++goals;
        }
        const size_t a = static_cast<size_t>(c.fx + c.fy * width);
        const size_t b = static_cast<size_t>(c.tx + c.ty * width);
        const int animal = std::max(animalStep(a, b), animalStep(b, a));
        uint64_t tie = rng();
        if (player == "random")
            list.push_back({{0, 0, 0, 0, tie}, c});
        else
            list.push_back({{animal, special, goals, cleared, tie}, c});
    }
    std::sort(list.begin(), list.end(),
              [](const Scored& a, const Scored& b) { return a.key > b.key; });
    std::vector<Swap> out;
    for (const Scored& s : list) out.push_back(s.c);
    return out;
}

namespace {
RunResult playLevel(const RunSpec& spec, GameProcess& game, const std::string& dataDir,
                    const std::string& recordDir);
}

RunResult playRun(const RunSpec& spec, GameProcess& game, const std::string& dataDir) {
    if (spec.replayDir.empty()) return playLevel(spec, game, dataDir, "");
    const std::string recordDir = dataDir + "/sim-replay";
    std::error_code ec;
    std::filesystem::remove_all(recordDir, ec);
    RunResult r = playLevel(spec, game, dataDir, recordDir);
    std::string written;
    if (game.running()) {
        // A won or lost level is still on its scene: its recording ends here.
        std::string why;
        Json off = game.ask("record off", kRealTimeout, &why);
        if (off) written = str(off.get(), "file");
    }
    r.replay = keepReplay(recordDir, written, spec.replayDir, r, r.outcome != "win");
    return r;
}

namespace {
RunResult playLevel(const RunSpec& spec, GameProcess& game, const std::string& dataDir,
                    const std::string& recordDir) {
    RunResult r;
    r.level = spec.level;
    r.run = spec.run;
    r.seed = spec.seed;
    r.player = spec.player;
    const auto realStart = std::chrono::steady_clock::now();
    auto done = [&](const std::string& outcome, const std::string& cause) {
        r.outcome = outcome;
        r.cause = cause;
        r.realSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        return r;
    };

    std::vector<std::string> args{
        "--seed", std::to_string(spec.seed), "--data-dir", dataDir, "--log", "none"};
    if (!spec.levelDir.empty()) {
        args.push_back("--levels");
        args.push_back(spec.levelDir);
    }
    std::string why;
    if (!game.running() && !game.start(spec.binary, args, &why)) return done("crash", why);
    auto crashed = [&](const std::string& what) {
        std::string exit = game.finish();
        return done("crash", what + (exit.empty() ? "" : " (" + exit + ")"));
    };

    // A stalled game is ended; the level's recording is written first.
    auto stop = [&] {
        if (!recordDir.empty()) game.ask("record off", kRealTimeout, &why);
        game.finish();
    };

    std::mt19937_64 rng(spec.seed * 0x9E3779B97F4A7C15ull + 17);
    if (!game.ask("seed " + std::to_string(spec.seed), kRealTimeout, &why)) return crashed(why);
    if (!game.ask("lives 5", kRealTimeout, &why)) return crashed(why);
    if (!recordDir.empty() && !game.ask("record on " + recordDir, kRealTimeout, &why))
        return crashed(why);
    Json started = game.ask("play " + std::to_string(spec.level), kRealTimeout, &why);
    if (!started) return crashed(why);
    if (!get(started.get(), "ok")) return crashed("play refused: " + str(started.get(), "error"));
    // The new play scene runs from the next frame.
    if (!game.ask("advance 0.02", kRealTimeout, &why)) return crashed(why);

    double startTime = -1, endStart = -1;
    int scoreAtGoals = -1;
    bool goalsMetSeen = false;
    Json state(nullptr, cJSON_Delete);

    // Runs frames until the board waits for the player or a result shows; answers "idle",
    // "result", or a stall/crash cause.
    auto settle = [&](double moveLimit) -> std::string {
        double waited = 0;
        while (true) {
            const double chunk = endStart < 0 ? kWaitChunk : kEndWaitChunk;
            Json w = game.ask("wait idle " + std::to_string(chunk), kRealTimeout, &why);
            if (!w) return "crash:" + why;
            std::string until = str(w.get(), "until");
            double now = num(w.get(), "time");
            if (startTime < 0) startTime = now - num(w.get(), "waited");
            if (until == "idle" || until == "result") return until;
            waited += num(w.get(), "waited");
            state = game.ask("state player", kRealTimeout, &why);
            if (!state) return "crash:" + why;
            const cJSON* board = get(state.get(), "board");
            int gs = static_cast<int>(num(board, "gameState"));
            if (gs != 0 && endStart < 0) {
                endStart = now;
                const cJSON* play = get(state.get(), "play");
                scoreAtGoals = static_cast<int>(num(play, "score"));
                bool met = true;
                const cJSON* g = nullptr;
                cJSON_ArrayForEach(g, get(play, "goals")) met =
                    met && cJSON_IsTrue(get(g, "checked"));
                goalsMetSeen = met;
                bool timed = r.mode == 2 || r.mode == 4;
                r.left = static_cast<int>(num(play, timed ? "timeLimit" : "moveLimit"));
            }
            if (endStart < 0 && waited >= moveLimit) return "stall:move";
            if (endStart >= 0 && now - endStart > kEndStall) return "stall:end";
        }
    };

    std::string s = settle(kMoveStall);
    double lastTime = 0;
    int idleWithout = 0;
    while (true) {
        if (s.rfind("crash:", 0) == 0) return crashed(s.substr(6));
        if (s.rfind("stall:", 0) == 0) {
            stop();
            return done("stall", s.substr(6));
        }
        state = game.ask("state player", kRealTimeout, &why);
        if (!state) return crashed(why);
        const cJSON* play = get(state.get(), "play");
        r.mode = static_cast<int>(num(play, "mode"));
        if (r.limit == 0)
            r.limit =
                static_cast<int>(num(play, r.mode == 2 || r.mode == 4 ? "timeLimit" : "moveLimit"));
        lastTime = num(state.get(), "time");
        if (s == "result") break;
        const cJSON* board = get(state.get(), "board");
        if (num(board, "gameState") != 0) {
            s = settle(kEndStall);
            continue;
        }
        Json moves = game.ask("moves", kRealTimeout, &why);
        if (!moves) return crashed(why);
        std::vector<Swap> order =
            rankMoves(get(moves.get(), "moves"), state.get(), spec.player, rng);
        if (order.empty()) {
            // The board's own move search shuffles a board without moves; give it time.
            Json a = game.ask("advance 1", kRealTimeout, &why);
            if (!a) return crashed(why);
            if (++idleWithout > kMoveStall) {
                stop();
                return done("stall", "no move");
            }
            s = settle(kMoveStall);
            continue;
        }
        const Swap& c = order.front();
        Json sw = game.ask("swap " + std::to_string(c.fx) + " " + std::to_string(c.fy) + " " +
                               std::to_string(c.tx) + " " + std::to_string(c.ty),
                           kRealTimeout, &why);
        if (!sw) return crashed(why);
        if (cJSON_IsTrue(get(sw.get(), "started"))) ++r.movesUsed;
        s = settle(kMoveStall);
        if (s == "idle" && spec.think > 0 && (r.mode == 2 || r.mode == 4)) {
            Json a = game.ask("advance " + std::to_string(spec.think), kRealTimeout, &why);
            if (!a) return crashed(why);
            s = settle(kMoveStall);
        }
    }

    const cJSON* play = get(state.get(), "play");
    int tag = resultTag(state.get());
    r.score = static_cast<int>(num(play, "score"));
    const int stars = static_cast<int>(num(play, "stars"));
    // Kept as runs.csv keeps it, so that merged shards give the same figures.
    r.duration = std::round((lastTime - std::max(0.0, startTime)) * 1000) / 1000;
    if (tag == 109) {
        r.stars = stars;
        if (scoreAtGoals >= 0 && goalsMetSeen) r.bonus = std::max(0, r.score - scoreAtGoals);
        if (endStart >= 0) r.endSeconds = std::round((lastTime - endStart) * 1000) / 1000;
        return done("win", "");
    }
    r.left = 0;
    bool timed = r.mode == 2 || r.mode == 4;
    const double limitLeft = num(play, timed ? "timeLimit" : "moveLimit");
    // The limit ran out, or the board could not be shuffled into a move with some left.
    if (tag == 108 || limitLeft <= 0) return done("fail", "limit");
    return done("fail", "shuffle");
}
}  // namespace

}  // namespace sim
