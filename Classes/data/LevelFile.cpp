/*
 * Turns the bytes of a level file into a Level, or into messages saying why it cannot be played.
 * readFile fetches the bytes; checkFileText takes the text through JSON syntax, schema, conversion
 * and ranges, and a stage that finds problems ends the run, because the next one relies on what it
 * established. levelFromConfig builds the Level from the converted tree, and checkRanges then
 * judges its values. Broken structure stops levelFromConfig at the first error, while surplus rows
 * or values are kept in the Level's shapeProblems until checkRanges reports them. Schema and range
 * problems are gathered, so that one run can list several.
 */
#include "Classes/data/LevelFile.h"

#include <cJSON.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "Classes/JSON/JsonConverter.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

namespace levels {

namespace {

// The order matters: levelFromConfig pairs these keys by index with its list of the Level's bg,
// jelly, candy and lock grids.
const char* const kGridKeys[] = {"tile_bg", "tile_jelly", "tile_candy", "tile_lock"};

// Takes indexes from 0 and prints them from 1, as the other messages do: at(0, 4) gives "row 1,
// column 5: ".
std::string at(int row, int col) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ": ";
}

// Copies the top left width x height part of one grid. Too little data is an error, since cells
// would be left without a value; too much is only noted in *extra and the surplus ignored. With
// "boxHeight" 9, a grid of 8 rows fails, while one of 10 is read and noted as "has 10 rows, not
// 9". On failure *grid may be partly filled, so the caller must drop it.
bool readGrid(ze::Dictionary* config, const char* key, int width, int height,
              std::vector<std::vector<int>>* grid, std::vector<std::string>* extra,
              std::string* error) {
    ze::Array* rows = config->get<ze::Array>(key);
    if (!rows || rows->count() < static_cast<size_t>(height)) {
        *error = std::string("grid \"") + key + "\" has fewer rows than \"boxHeight\"";
        return false;
    }
    if (rows->count() > static_cast<size_t>(height))
        extra->push_back(std::string("grid \"") + key + "\" has " + std::to_string(rows->count()) +
                         " rows, not " + std::to_string(height));
    grid->assign(height, std::vector<int>(width, 0));
    for (int r = 0; r < height; ++r) {
        ze::Array* row = rows->at<ze::Array>(static_cast<size_t>(r));
        if (!row || row->count() < static_cast<size_t>(width)) {
            *error = std::string("grid \"") + key + "\" row " + std::to_string(r + 1) +
                     " has fewer values than \"boxWidth\"";
            return false;
        }
        if (row->count() > static_cast<size_t>(width))
            extra->push_back(std::string("grid \"") + key + "\" row " + std::to_string(r + 1) +
                             " has " + std::to_string(row->count()) + " values, not " +
                             std::to_string(width));
        for (int c = 0; c < width; ++c) {
            ze::Number* n = row->at<ze::Number>(static_cast<size_t>(c));
            if (!n) {
                *error = std::string("grid \"") + key + "\" " + at(r, c) + "not a number";
                return false;
            }
            (*grid)[r][c] = n->intValue();
        }
    }
    return true;
}

// Line and column (from 1) of byte `offset` of `text`.
std::string lineColumn(const std::string& text, size_t offset) {
    int line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// A JSON number without a fraction (the range is checked later, on the read level; a cast to an
// integer type would be undefined for 1e300).
bool isWhole(const cJSON* v) {
    // cJSON_IsNumber answers false for null, so a missing item may be passed in. 3.0 counts as
    // whole and 3.5 does not; the finite test is needed because trunc leaves infinity equal to
    // itself.
    if (!cJSON_IsNumber(v)) return false;
    double d = v->valuedouble;
    return std::isfinite(d) && std::trunc(d) == d;
}

// The keys a level file must have, with their JSON types, and the objects of "candyTarget".
void checkSchema(cJSON* root, std::vector<std::string>* out) {
    // Appends a message for each fault instead of stopping at the first. Sizes and value ranges
    // are not looked at here; only presence and type are settled, so that the conversion that
    // follows meets the kinds of values it expects.
    const char* numbers[] = {"gameModeName",    "boxWidth", "boxHeight",
                             "numberOfColours", "Limit",    "randomSeed"};
    for (const char* key : numbers) {
        cJSON* v = cJSON_GetObjectItemCaseSensitive(root, key);
        if (!v)
            out->push_back(std::string("the key \"") + key + "\" is missing");
        else if (!cJSON_IsNumber(v))
            out->push_back(std::string("\"") + key + "\" must be a number");
        else if (!isWhole(v))
            out->push_back(std::string("\"") + key + "\" must be a whole number");
    }
    for (const char* key : kGridKeys) {
        cJSON* g = cJSON_GetObjectItemCaseSensitive(root, key);
        if (!g) {
            out->push_back(std::string("the grid \"") + key + "\" is missing");
            continue;
        }
        if (!cJSON_IsArray(g)) {
            out->push_back(std::string("\"") + key + "\" must be an array of rows");
            continue;
        }
        int r = 0;
        // The row number advances in the loop header, so it stays right when a row that is not an
        // array is skipped by continue.
        for (cJSON* row = g->child; row; row = row->next, ++r) {
            if (!cJSON_IsArray(row)) {
                out->push_back(std::string("grid \"") + key + "\" row " + std::to_string(r + 1) +
                               " is not an array");
                continue;
            }
            int c = 0;
            for (cJSON* v = row->child; v; v = v->next, ++c)
                if (!isWhole(v))
                    out->push_back("row " + std::to_string(r + 1) + ", column " +
                                   std::to_string(c + 1) + ": grid \"" + key +
                                   "\" holds something other than a whole number");
        }
    }
    cJSON* targets = cJSON_GetObjectItemCaseSensitive(root, "candyTarget");
    if (!targets) {
        out->push_back("the list \"candyTarget\" is missing");
    } else if (!cJSON_IsArray(targets)) {
        out->push_back("\"candyTarget\" must be an array");
    } else {
        int i = 0;
        for (cJSON* t = targets->child; t; t = t->next, ++i) {
            std::string name = "entry " + std::to_string(i + 1) + " of \"candyTarget\"";
            if (!cJSON_IsObject(t)) {
                out->push_back(name + " must be an object");
                continue;
            }
            for (const char* key : {"candyType", "candyNum"}) {
                cJSON* v = cJSON_GetObjectItemCaseSensitive(t, key);
                // A missing key and a value of another type share this message, as cJSON_IsNumber
                // is false for both.
                if (!cJSON_IsNumber(v))
                    out->push_back(name + " needs the number \"" + key + "\"");
                else if (!isWhole(v))
                    out->push_back(name + ": \"" + key + "\" must be a whole number");
            }
        }
    }
}

// Has no subject, like the other errors of readFile; checkFileText puts "the file " in front of
// it.
std::string largerThanLimit() {
    return "is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
}

}  // namespace

// Counts the cells that are not holes, the basis of quotaBound. The loops stop at the real grid
// sizes as well as at width and height, so a Level whose grids are not filled yet gives 0 instead
// of a read out of bounds.
int Level::cells() const {
    int n = 0;
    for (int r = 0; r < height && r < static_cast<int>(bg.size()); ++r)
        for (int c = 0; c < width && c < static_cast<int>(bg[r].size()); ++c)
            if (bg[r][c] != TileHole) ++n;
    return n;
}

// On failure *bytes is left empty, because the data is collected in a local string and handed over
// only after the end of the file was reached. A file of exactly kMaxFileBytes is accepted.
bool readFile(const std::string& path, std::string* bytes, std::string* error) {
    bytes->clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // Applied twice: to the path, so that something unsuitable is normally not even opened, and to
    // the open descriptor, whose type and size are those of the file really read. A folder is
    // tested first only to get its own message.
    auto refuse = [&](const struct stat& s) {
        if (S_ISDIR(s.st_mode)) {
            *error = "is a folder, not a regular file";
            return true;
        }
        if (!S_ISREG(s.st_mode)) {
            *error = "is not a regular file";
            return true;
        }
        if (static_cast<unsigned long long>(s.st_size) > kMaxFileBytes) {
            *error = largerThanLimit();
            return true;
        }
        return false;
    };
    if (refuse(st)) return false;
    // Non-blocking: what was a regular file a moment ago may be a FIFO by now, and opening a
    // FIFO would wait for a writer. The open file is checked again.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || refuse(st)) {
        if (error->empty()) *error = std::string("cannot be read: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::string("cannot be read: ") + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
        // The size from fstat is no promise about what read delivers, so the limit is held here
        // too. Checking after every append keeps the excess in memory to one buffer, 64 KiB, at
        // most.
        if (data.size() > kMaxFileBytes) {  // it grew while read
            *error = largerThanLimit();
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    *bytes = std::move(data);
    return true;
}

// Builds the result in a local Level and moves it out at the end, so *level is unchanged when
// false is returned. A true answer means the structure is complete, not that the values are
// playable; that takes checkRanges.
bool levelFromConfig(ze::Dictionary* config, Level* level, std::string* error) {
    if (!config) {
        *error = "no level";
        return false;
    }
    // Each number is looked up before intForKey reads it, so that a missing key is named in the
    // error rather than read as some value.
    for (const char* key :
         {"gameModeName", "boxWidth", "boxHeight", "numberOfColours", "Limit", "randomSeed"})
        if (!config->get<ze::Number>(key)) {
            *error = std::string("it lacks the number \"") + key + "\"";
            return false;
        }
    Level l;
    l.mode = config->intForKey("gameModeName");
    l.width = config->intForKey("boxWidth");
    l.height = config->intForKey("boxHeight");
    l.colours = config->intForKey("numberOfColours");
    l.limit = config->intForKey("Limit");
    l.seed = config->intForKey("randomSeed");
    // Only a bound on what is allocated here; checkRanges holds the size to the screen's.
    if (l.width < 1 || l.height < 1 || l.width > 64 || l.height > 64) {
        *error = "its board size is out of range (" + std::to_string(l.width) + " x " +
                 std::to_string(l.height) + "; at most " + std::to_string(kMaxWidth) + " x " +
                 std::to_string(kMaxHeight) + ")";
        return false;
    }
    std::vector<std::vector<int>>* grids[] = {&l.bg, &l.jelly, &l.candy, &l.lock};
    for (int i = 0; i < 4; ++i)
        if (!readGrid(config, kGridKeys[i], l.width, l.height, grids[i], &l.shapeProblems, error))
            return false;
    ze::Array* targets = config->get<ze::Array>("candyTarget");
    if (!targets) {
        *error = "it lacks the list \"candyTarget\"";
        return false;
    }
    for (size_t i = 0; i < targets->count(); ++i) {
        ze::Dictionary* t = targets->at<ze::Dictionary>(i);
        if (!t || !t->get<ze::Number>("candyType") || !t->get<ze::Number>("candyNum")) {
            *error = "entry " + std::to_string(i + 1) + " of \"candyTarget\" is incomplete";
            return false;
        }
        l.targets.push_back({t->intForKey("candyType"), t->intForKey("candyNum")});
    }
    *level = std::move(l);
    return true;
}

std::string boardSizeMessage(const Level& l) {
    return "the board is " + std::to_string(l.width) + " x " + std::to_string(l.height) +
           "; it must be " + std::to_string(kMinSide) + " to " + std::to_string(kMaxWidth) +
           " columns and " + std::to_string(kMinSide) + " to " + std::to_string(kMaxHeight) +
           " rows";
}

// The highest "candyNum" that checkRanges allows a target: 70 cells with a limit of 30 give 2100.
// The product is formed in long long because "Limit" has no upper bound here and could overflow an
// int. A limit of 0 or less gives 0.
long long quotaBound(const Level& level) {
    return static_cast<long long>(level.cells()) * (level.limit > 0 ? level.limit : 0);
}

// Expects grids of at least height x width, as levelFromConfig makes them, since the cells are
// indexed without a check. An empty answer means the level is playable.
std::vector<std::string> checkRanges(const Level& l) {
    std::vector<std::string> out = l.shapeProblems;
    auto add = [&](const std::string& m) { out.push_back(m); };
    if (l.mode < 1 || l.mode > 5)
        add("\"gameModeName\" is " + std::to_string(l.mode) + ", not 1 to 5");
    // Returns at once because levelFromConfig lets sizes up to 64 x 64 through: going on would add
    // messages for cells of a board that is refused anyway.
    if (l.width < 1 || l.width > kMaxWidth || l.height < 1 || l.height > kMaxHeight) {
        add(boardSizeMessage(l));
        return out;
    }
    if (l.colours < kMinColours || l.colours > kMaxColours)
        add("\"numberOfColours\" is " + std::to_string(l.colours) + ", not " +
            std::to_string(kMinColours) + " to " + std::to_string(kMaxColours));
    // Remembered for the targets below. With a bad limit the bound is 0, and every target would be
    // reported as too large besides the real fault.
    const bool limitSound = l.limit >= 1;
    if (!limitSound)
        add("\"Limit\" is " + std::to_string(l.limit) + "; a level needs at least 1 " +
            (l.timed() ? "second" : "move"));
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c) {
            int bg = l.bg[r][c], jelly = l.jelly[r][c], candy = l.candy[r][c], lock = l.lock[r][c];
            // The comparisons use the first and last enum values, but the messages spell out the
            // numbers, so a new kind of tile, cover, item or lock needs both changed.
            if (bg < TileHole || bg > TileExit)
                add(at(r, c) + "\"tile_bg\" " + std::to_string(bg) + " is not 0 to 3");
            if (jelly < CoverNone || jelly > CoverDust)
                add(at(r, c) + "\"tile_jelly\" " + std::to_string(jelly) + " is not 0 to 4");
            if (candy < ItemNone || candy > ItemAnimal)
                add(at(r, c) + "\"tile_candy\" " + std::to_string(candy) + " is not 0 to 2");
            if (lock < LockNone || lock > LockFlower)
                add(at(r, c) + "\"tile_lock\" " + std::to_string(lock) + " is not 0 to 11");
        }

    if (l.targets.empty())
        add("\"candyTarget\" is empty; every level needs at least one target (the star gauge "
            "is scaled by the targets)");
    if (static_cast<int>(l.targets.size()) > kMaxTargets) {
        add(std::to_string(l.targets.size()) + " targets; at most " + std::to_string(kMaxTargets) +
            " fit the goal bar");
        return out;
    }
    const long long bound = quotaBound(l);
    std::set<int> types;
    for (const Target& t : l.targets) {
        std::string name = "target " + std::to_string(t.type) + ": ";
        // insert answers false in .second when the type is already in the set, so the second and
        // later entries of a type are reported, not the first.
        if (!types.insert(t.type).second) add(name + "listed twice");
        if (!((t.type >= 0 && t.type <= 6) || t.type == kAnimalGoal || t.type == kFlowerGoal))
            add(name + "not a target type (0 to 6, 8 or 11)");
        if (t.num < 1)
            add(name + "\"candyNum\" must be at least 1");
        else if (limitSound && t.num > bound)
            add(name + "\"candyNum\" " + std::to_string(t.num) + " is more than " +
                std::to_string(bound) + ", the board's " + std::to_string(l.cells()) +
                " cells times the limit of " + std::to_string(l.limit));
    }
    return out;
}

// Returns the problems found, empty when the text is a playable level. Only then are *level and
// *config set; otherwise *config is null and *level untouched. Either pointer may be null when the
// caller wants just the verdict.
std::vector<std::string> checkFileText(const std::string& text, Level* level,
                                       ze::Dictionary** config) {
    if (config) *config = nullptr;
    if (text.size() > kMaxFileBytes) return {"the file " + largerThanLimit()};
    // A UTF-8 byte order mark is skipped, as JSON parsers need not accept one. rfind with position
    // 0 compares only the start of the text, and offsets reported later add the skip back to refer
    // to the whole text.
    size_t skip = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const char* why = "";
    // Runs before cJSON because it gives the position and reason for the message, and because
    // cJSON_ParseWithLength by itself accepts further text after the first value.
    size_t bad = JsonConverter::syntaxErrorAt(text.data() + skip, text.size() - skip, &why);
    if (bad != std::string::npos) {
        const char* from = text.data() + skip + bad;
        ZLOGE("JSON:%s", JsonConverter::excerpt(from, text.data() + text.size()).c_str());
        return {lineColumn(text, skip + bad) + ": not valid JSON" +
                (why[0] ? std::string(" (") + why + ")" : std::string())};
    }
    cJSON* root = cJSON_ParseWithLength(text.data() + skip, text.size() - skip);
    if (!root) return {lineColumn(text, skip) + ": not valid JSON"};
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return {"the text is not a JSON object"};
    }
    std::vector<std::string> out;
    checkSchema(root, &out);
    if (!out.empty()) {
        cJSON_Delete(root);
        return out;
    }
    // The tree outlives root, which is deleted on the next line, so nothing in it may point into
    // the cJSON nodes.
    auto* tree = static_cast<ze::Dictionary*>(JsonConverter::objectFrom(root));
    cJSON_Delete(root);
    Level read;
    std::string error;
    if (!levelFromConfig(tree, &read, &error)) return {error};
    out = checkRanges(read);
    if (!out.empty()) return out;
    if (level) *level = std::move(read);
    if (config) *config = tree;
    return out;
}

}  // namespace levels
