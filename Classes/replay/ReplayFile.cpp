/*
 * Turns a replay into JSON text and back, and looks after the files that hold it. parse is strict:
 * it checks the type and range of what it reads and the order of the inputs, so a replay it
 * returns can be played without further checks of its form. checkMatch then tells whether that
 * replay fits the build and level at hand. fileName and prune share one name pattern, and a change
 * to it must be made in both.
 */
#include "Classes/replay/ReplayFile.h"

#include <cJSON.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace replay {

namespace {

// Written by toJson; parse takes this number and no other.
constexpr int kFormat = 1;
// A level lasts minutes; a replay longer than a day of steps is not one the game wrote.
constexpr double kMaxStep = 60.0 * 60 * 60 * 24;

// Frees the parsed tree on each of parse's many early returns. Copying is barred because two
// owners would delete the same tree twice.
struct JsonDoc {
    cJSON* json;
    explicit JsonDoc(cJSON* j) : json(j) {}
    ~JsonDoc() { cJSON_Delete(json); }
    JsonDoc(const JsonDoc&) = delete;
    JsonDoc& operator=(const JsonDoc&) = delete;
};

// Pads to 16 digits, since parseHex64 takes no other length: 1 becomes "0000000000000001".
std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

// Takes exactly 16 lower-case digits, as hex64 writes them; upper case is refused. `out` is left
// untouched on failure.
bool parseHex64(const char* s, uint64_t* out) {
    if (!s || std::char_traits<char>::length(s) != 16) return false;
    uint64_t v = 0;
    for (int i = 0; i < 16; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        // Each digit moves the earlier ones up by four bits: "1f" at the end gives 1, then 16 + 15
        // = 31.
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    *out = v;
    return true;
}

// Searches the list above by name. A new kind must be added to it as well as to inputKindName, or
// files that hold it are refused.
bool kindFromName(const char* name, InputKind* out) {
    static const InputKind kinds[] = {
        InputKind::Down, InputKind::Move,       InputKind::Up,         InputKind::Cancel,
        InputKind::Back, InputKind::Background, InputKind::Foreground, InputKind::Command};
    if (!name) return false;
    for (InputKind k : kinds) {
        if (std::string(inputKindName(k)) == name) {
            *out = k;
            return true;
        }
    }
    return false;
}

bool isTouch(InputKind k) {
    return k == InputKind::Down || k == InputKind::Move || k == InputKind::Up ||
           k == InputKind::Cancel;
}

// A whole number in [lo, hi] from a JSON number.
bool wholeNumber(const cJSON* item, double lo, double hi, double* out) {
    // Also turns away a missing field, as cJSON_IsNumber is false for null.
    if (!cJSON_IsNumber(item)) return false;
    double v = item->valuedouble;
    // Both bounds are allowed, 2.5 is not. The bounds also let callers cast the value to their
    // integer type without overflow.
    if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Returns false so that a caller can report and leave in one statement. A null `error` just drops
// the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

// These names are stored in replay files, so renaming one makes the files already written
// unreadable.
const char* inputKindName(InputKind kind) {
    switch (kind) {
        case InputKind::Down:
            return "down";
        case InputKind::Move:
            return "move";
        case InputKind::Up:
            return "up";
        case InputKind::Cancel:
            return "cancel";
        case InputKind::Back:
            return "back";
        case InputKind::Background:
            return "background";
        case InputKind::Foreground:
            return "foreground";
        case InputKind::Command:
            return "command";
    }
    return "?";
}

// Returns the reason a line is refused, or "" when it may be kept. The recorder and parse both ask
// here, so what one writes the other accepts.
std::string checkCommand(const std::string& line) {
    if (line.empty() || line.size() > kMaxCommandLength)
        return "a command must hold 1 to " + std::to_string(kMaxCommandLength) + " characters";
    // Unsigned, so that the bytes of non-ASCII text count as 0x80 and up and are not taken for
    // control characters.
    for (unsigned char c : line)
        if (c < 0x20 || c == 0x7f) return "a command holds a control character";
    // With no space in the line, find gives npos and substr takes all of it.
    std::string name = line.substr(0, line.find(' '));
    if (!isRecordedCommand(name))
        return "\"" + name.substr(0, 40) + "\" is not a command a replay gives";
    return "";
}

bool isRecordedCommand(const std::string& name) {
    // What changes the level's course or the saved data while it plays. Left out: "config"
    // (its answer comes from a server, not from the replay), "play" and "level" (they start
    // another level), and the commands that only read, wait or write files.
    static const char* const kNames[] = {
        "clock", "coins",     "lives",    "lifelimit", "curlevel",     "unlock", "levelstate",
        "movie", "freecoins", "curdate",  "lasttime",  "lastplaytime", "music",  "sound",
        "rater", "host",      "callback", "dialog",    "set",          "skip"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

// FNV-1a in 64 bits: each byte is mixed in before the multiplication, which wraps round. The
// prefix names the method within the stored text; an empty input gives "fnv1a64:cbf29ce484222325".
std::string hashBytes(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return "fnv1a64:" + hex64(h);
}

// Writes the replay as a single line of JSON. Items added to a parent belong to it, so deleting
// the root frees the whole tree.
std::string toJson(const Replay& r) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "zestoriaReplay", kFormat);
    cJSON_AddStringToObject(root, "build", r.build.c_str());
    cJSON_AddNumberToObject(root, "level", r.level);
    cJSON_AddStringToObject(root, "levelHash", r.levelHash.c_str());
    cJSON* random = cJSON_AddArrayToObject(root, "random");
    // Stored as hex text because a JSON number is read as a double, which holds whole numbers
    // exactly only up to 2^53.
    cJSON_AddItemToArray(random, cJSON_CreateString(hex64(r.random[0]).c_str()));
    cJSON_AddItemToArray(random, cJSON_CreateString(hex64(r.random[1]).c_str()));
    cJSON* start = cJSON_AddObjectToObject(root, "start");
    cJSON_AddNumberToObject(start, "coins", static_cast<double>(r.coins));
    cJSON* boosters = cJSON_AddObjectToObject(start, "boosters");
    for (const auto& [item, count] : r.boosters)
        cJSON_AddNumberToObject(boosters, item.c_str(), static_cast<double>(count));
    cJSON* inputs = cJSON_AddArrayToObject(root, "inputs");
    for (const Input& in : r.inputs) {
        // An input is a short array whose length depends on its kind: [120,"down",35.5,80],
        // [130,"back"] or [140,"command","coins 5"].
        cJSON* item = cJSON_CreateArray();
        cJSON_AddItemToArray(item, cJSON_CreateNumber(static_cast<double>(in.step)));
        cJSON_AddItemToArray(item, cJSON_CreateString(inputKindName(in.kind)));
        if (isTouch(in.kind)) {
            cJSON_AddItemToArray(item, cJSON_CreateNumber(in.x));
            cJSON_AddItemToArray(item, cJSON_CreateNumber(in.y));
        } else if (in.kind == InputKind::Command) {
            cJSON_AddItemToArray(item, cJSON_CreateString(in.command.c_str()));
        }
        cJSON_AddItemToArray(inputs, item);
    }
    cJSON* end = cJSON_AddObjectToObject(root, "end");
    cJSON_AddNumberToObject(end, "step", static_cast<double>(r.end.step));
    cJSON_AddStringToObject(end, "result", r.end.result.c_str());
    cJSON_AddNumberToObject(end, "score", static_cast<double>(r.end.score));
    cJSON_AddNumberToObject(end, "stars", r.end.stars);
    cJSON_AddNumberToObject(end, "coins", static_cast<double>(r.end.coins));
    cJSON_AddStringToObject(end, "board", r.end.board.c_str());
    char* text = cJSON_PrintUnformatted(root);
    // Printing gives null when memory runs out. The text is then a bare newline, which parse
    // refuses.
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(root);
    return out + "\n";
}

// Fills a local replay and moves it to `out` at the very end, so a refused text leaves the
// caller's replay as it was.
bool parse(const std::string& text, Replay* out, std::string* error) {
    JsonDoc doc(cJSON_ParseWithLength(text.data(), text.size()));
    cJSON* root = doc.json;
    if (!root || !cJSON_IsObject(root))
        return fail(error, "not a replay: the file is not whole JSON (cut short?)");
    double v = 0;
    if (!wholeNumber(cJSON_GetObjectItemCaseSensitive(root, "zestoriaReplay"), 1, 1e9, &v))
        return fail(error, "not a replay: no \"zestoriaReplay\" format number");
    // Settled before the other fields are looked at, so a file of another format is reported as
    // such and not as a damaged one.
    if (v != kFormat)
        return fail(error, "replay format " + std::to_string(static_cast<long long>(v)) +
                               " is not known to this build (it reads " + std::to_string(kFormat) +
                               ")");
    Replay r;
    const cJSON* build = cJSON_GetObjectItemCaseSensitive(root, "build");
    const cJSON* levelHash = cJSON_GetObjectItemCaseSensitive(root, "levelHash");
    if (!cJSON_IsString(build) || !cJSON_IsString(levelHash))
        return fail(error, "replay: \"build\" or \"levelHash\" missing");
    r.build = build->valuestring;
    r.levelHash = levelHash->valuestring;
    if (!wholeNumber(cJSON_GetObjectItemCaseSensitive(root, "level"), 1, 1e6, &v))
        return fail(error, "replay: \"level\" missing or not a level number");
    r.level = static_cast<int>(v);
    const cJSON* random = cJSON_GetObjectItemCaseSensitive(root, "random");
    // Wants two hex words that are not both zero; a single zero word passes.
    if (!cJSON_IsArray(random) || cJSON_GetArraySize(random) != 2 ||
        !parseHex64(cJSON_GetStringValue(cJSON_GetArrayItem(random, 0)), &r.random[0]) ||
        !parseHex64(cJSON_GetStringValue(cJSON_GetArrayItem(random, 1)), &r.random[1]) ||
        (r.random[0] == 0 && r.random[1] == 0))
        return fail(error, "replay: \"random\" is not a random source's state");
    const cJSON* start = cJSON_GetObjectItemCaseSensitive(root, "start");
    if (!cJSON_IsObject(start) ||
        !wholeNumber(cJSON_GetObjectItemCaseSensitive(start, "coins"), 0, 2147483647.0, &v))
        return fail(error, "replay: \"start\" has no coins");
    r.coins = static_cast<long long>(v);
    const cJSON* boosters = cJSON_GetObjectItemCaseSensitive(start, "boosters");
    if (!cJSON_IsObject(boosters)) return fail(error, "replay: \"start\" has no boosters");
    // Walks the children directly because the names are not known beforehand. If a name appears
    // twice, the later count wins.
    for (const cJSON* b = boosters->child; b; b = b->next) {
        std::string item = b->string ? b->string : "";
        if (item.empty() || item.size() > 64 || !wholeNumber(b, 0, 2147483647.0, &v))
            return fail(error, "replay: booster \"" + item + "\" is not a count");
        r.boosters[item] = static_cast<long long>(v);
    }

    // Read before the inputs, though it is written after them, because each input's step is held
    // against the end's.
    const cJSON* end = cJSON_GetObjectItemCaseSensitive(root, "end");
    if (!cJSON_IsObject(end))
        return fail(error, "replay cut short: it has no end (the level's end was not written)");
    const cJSON* result = cJSON_GetObjectItemCaseSensitive(end, "result");
    const cJSON* board = cJSON_GetObjectItemCaseSensitive(end, "board");
    double step = 0, score = 0, stars = 0, coins = 0;
    if (!wholeNumber(cJSON_GetObjectItemCaseSensitive(end, "step"), 0, kMaxStep, &step) ||
        !cJSON_IsString(result) ||
        !wholeNumber(cJSON_GetObjectItemCaseSensitive(end, "score"), 0, 1e15, &score) ||
        !wholeNumber(cJSON_GetObjectItemCaseSensitive(end, "stars"), 0, 3, &stars) ||
        !wholeNumber(cJSON_GetObjectItemCaseSensitive(end, "coins"), 0, 2147483647.0, &coins) ||
        !cJSON_IsString(board))
        return fail(error, "replay: its end is incomplete");
    r.end.step = static_cast<uint64_t>(step);
    r.end.result = result->valuestring;
    r.end.score = static_cast<long long>(score);
    r.end.stars = static_cast<int>(stars);
    r.end.coins = static_cast<long long>(coins);
    r.end.board = board->valuestring;

    const cJSON* inputs = cJSON_GetObjectItemCaseSensitive(root, "inputs");
    if (!cJSON_IsArray(inputs)) return fail(error, "replay: no \"inputs\"");
    // State carried from one input to the next: whether a finger is down, and the step of the
    // input before.
    bool fingerDown = false;
    uint64_t last = 0;
    int index = 0;
    for (const cJSON* item = inputs->child; item; item = item->next, ++index) {
        std::string where = "replay: input " + std::to_string(index) + ": ";
        Input in;
        // An array that is too short gives null for the item asked, which both checks refuse.
        if (!cJSON_IsArray(item) || !wholeNumber(cJSON_GetArrayItem(item, 0), 0, kMaxStep, &v) ||
            !kindFromName(cJSON_GetStringValue(cJSON_GetArrayItem(item, 1)), &in.kind))
            return fail(error, where + "not [step, kind, ...]");
        in.step = static_cast<uint64_t>(v);
        // Equal steps are fine, since several inputs can come before the same step.
        if (in.step < last)
            return fail(error, where + "out of order (step " + std::to_string(in.step) +
                                   " after step " + std::to_string(last) + ")");
        if (in.step > r.end.step)
            return fail(error, where + "after the level's end (step " + std::to_string(in.step) +
                                   " of " + std::to_string(r.end.step) + ")");
        last = in.step;
        int size = cJSON_GetArraySize(item);
        if (isTouch(in.kind)) {
            const cJSON* x = cJSON_GetArrayItem(item, 2);
            const cJSON* y = cJSON_GetArrayItem(item, 3);
            if (size != 4 || !cJSON_IsNumber(x) || !cJSON_IsNumber(y) ||
                !std::isfinite(x->valuedouble) || !std::isfinite(y->valuedouble) ||
                std::fabs(x->valuedouble) > 1e6 || std::fabs(y->valuedouble) > 1e6)
                return fail(error, where + "a touch needs its point");
            in.x = static_cast<float>(x->valuedouble);
            in.y = static_cast<float>(y->valuedouble);
            bool down = in.kind == InputKind::Down;
            // A Down needs no finger down and the other touches need one, so equal values are
            // wrong either way: an Up at the very start compares false with false and is refused.
            if (down == fingerDown)
                return fail(error,
                            where + "out of order (" + inputKindName(in.kind) +
                                (down ? " while a finger is down)" : " with no finger down)"));
            // A Move leaves the finger where it was in the order. Since `down` is false for it,
            // storing that would make the next Move or Up look like one with no finger.
            if (in.kind != InputKind::Move) fingerDown = down;
        } else if (in.kind == InputKind::Command) {
            const char* line = cJSON_GetStringValue(cJSON_GetArrayItem(item, 2));
            if (size != 3 || !line) return fail(error, where + "a command needs its words");
            std::string why = checkCommand(line);
            if (!why.empty()) return fail(error, where + why);
            in.command = line;
        } else if (size != 2) {
            return fail(error, where + inputKindName(in.kind) + " takes no point");
        }
        // Reached only by an input that passed each check for its kind.
        r.inputs.push_back(in);
    }
    *out = std::move(r);
    // A finger still down after the last input is accepted, as a level can end in the middle of a
    // touch.
    return true;
}

// Opened as binary so that the text reaches parse byte for byte.
bool readFile(const std::string& path, Replay* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "cannot read the replay " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(error, "cannot read the replay " + path);
    return parse(text, out, error);
}

// Returns "" when the replay may be played, otherwise the reason it may not. `forced` may be null;
// it is set to true only when the builds differ and `force` let the replay through.
std::string checkMatch(const Replay& r, const std::string& build, const std::string& levelHash,
                       bool force, bool* forced) {
    if (forced) *forced = false;
    // Checked first and not open to `force`: on another level file the recorded touches would meet
    // a different board.
    if (r.levelHash != levelHash)
        return "the level " + std::to_string(r.level) + " file differs from the one recorded (" +
               r.levelHash + " recorded, " + levelHash + " here)";
    if (r.build != build) {
        if (force) {
            if (forced) *forced = true;
            return "";
        }
        return "the build differs from the one recorded (" + r.build + " recorded, " + build +
               " here; --force plays it anyway)";
    }
    return "";
}

// Builds "level-<level>-<date>-<time>-<result>.json", with the time in UTC so that names keep
// their order when the device changes its time zone.
std::string fileName(int level, int64_t epochSeconds, const std::string& result) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char date[32];
    // Gives 15 characters, eight for the date, a dash and six for the time. prune cuts out exactly
    // that many.
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &tm);
    std::string safe;
    // Anything but letters and digits becomes "_", so a result cannot add a path separator or a
    // dash: "a/b" turns into "a_b".
    for (char c : result) safe += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return "level-" + std::to_string(level) + "-" + date + "-" + (safe.empty() ? "none" : safe) +
           ".json";
}

// Removes the oldest replays in `dir` until `keep` are left, and returns how many went. Age comes
// from the name, not the file's own time, so copying files about does not change which are old.
int prune(const std::string& dir, size_t keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // (date, name): "level-<N>-<date>-<time>-<result>.json"
    std::vector<std::pair<std::string, fs::path>> files;
    // A directory that cannot be opened yields no entries, and the result is 0.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        // Only regular files named "level-....json" are counted or removed; other files in the
        // directory stay.
        if (!entry.is_regular_file(ec) || name.rfind("level-", 0) != 0 || name.size() < 5 ||
            name.substr(name.size() - 5) != ".json")
            continue;
        // Position 6 is just past "level-", so this finds the dash after the level number. In
        // "level-12-..." it is at 8, and the date starts at 9.
        size_t a = name.find('-', 6);
        std::string date = a == std::string::npos ? "" : name.substr(a + 1, 15);
        // The date leads the key, so level 9 and level 10 sort by time and not by number. The name
        // after it settles equal dates. A name without that dash has an empty date and counts as
        // the oldest.
        files.emplace_back(date + "/" + name, entry.path());
    }
    if (files.size() <= keep) return 0;
    std::sort(files.begin(), files.end());
    int removed = 0;
    // With 53 files and 50 to keep, i runs over 0, 1 and 2, the three oldest.
    for (size_t i = 0; i + keep < files.size(); ++i)
        if (fs::remove(files[i].second, ec)) ++removed;
    // A file that could not be removed is passed over and not counted.
    return removed;
}

}  // namespace replay
