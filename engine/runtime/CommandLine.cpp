// Command-line options of the runtime; names and texts of the program come from its
// description.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/Runtime.h"

namespace ze {

namespace {

// Only digits pass, so the signs and spaces strtoull would take are refused: "-1" fails here
// instead of wrapping round to a huge value. The largest 64-bit number has 20 digits, hence the
// length limit, which leading zeros count against too. On failure *out is left as it was.
bool parseU64(const std::string& s, uint64_t* out) {
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE must go
    // first. 99999999999999999999 has 20 digits, passes the length test and is caught by this
    // check.
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *out = v;
    return true;
}

// Splits at the first x: "640x480" gives 640 and 480, while "640x480x2" leaves "480x2" for the
// second number, which parseU64 refuses. Neither output is written unless both parts pass.
bool parseSize(const std::string& s, int* w, int* h) {
    size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    uint64_t a = 0, b = 0;
    if (!parseU64(s.substr(0, x), &a) || !parseU64(s.substr(x + 1), &b)) return false;
    // Tested while still 64 bits wide, so the casts to int below cannot lose anything.
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

bool parseSeconds(const std::string& s, double* out) {
    // strtod converts nothing in an empty string and leaves end on the terminator, which would
    // pass the test below as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // end must have reached the terminator, so "1.5s" is refused; isfinite turns away "inf" and
    // "nan", which strtod reads as numbers.
    if (*end != '\0' || !std::isfinite(v) || v < 0 || v > 86400) return false;
    *out = v;
    return true;
}

// The match is exact, including case; an unknown word leaves *out alone and lets the caller word
// the error.
bool parseRenderer(const std::string& s, RendererChoice* out) {
    if (s == "auto")
        *out = RendererChoice::Auto;
    else if (s == "accelerated")
        *out = RendererChoice::Accelerated;
    else if (s == "software")
        *out = RendererChoice::Software;
    else
        return false;
    return true;
}

}  // namespace

// Checks the shape, then the range of each field, then counts days from 1970-01-01. *epochSeconds
// is written only on success; a leap second (":60") is refused.
bool parseUtcTime(const std::string& text, int64_t* epochSeconds) {
    // Exactly "YYYY-MM-DDTHH:MM:SSZ".
    if (text.size() != 20) return false;
    // A 'd' stands for one digit, and other characters must match themselves. Once this loop
    // passes, the slices given to std::stoi hold digits alone, so it cannot throw.
    const char* pattern = "dddd-dd-ddTdd:dd:ddZ";
    for (size_t i = 0; i < 20; ++i) {
        char p = pattern[i], c = text[i];
        if (p == 'd' ? (c < '0' || c > '9') : c != p) return false;
    }
    auto num = [&](size_t at, size_t len) { return std::stoi(text.substr(at, len)); };
    int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month was checked above, so the index stays within 0 to 11. February gains a day in leap
    // years: 2000 and 2024 have a 29th, 2100 has not.
    int monthDays = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > monthDays) return false;
    // Days from the civil date (proleptic Gregorian), as in Howard Hinnant's algorithm.
    int y = year - (month <= 2 ? 1 : 0);
    // The year is counted from 1 March, so January and February belong to the year before and a
    // leap day comes last, where it shifts no later month. An era is 400 such years.
    int era = y / 400;
    int yoe = y - era * 400;
    // Months from March: March gives 0, January 10, February 11.
    int mp = (month + 9) % 12;
    // (153 * mp + 2) / 5 is the number of days before the month: 0 for March, 31 for April, 61 for
    // May.
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the count at 1970-01-01. For that date y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 gives day 0.
    int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    *epochSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

std::string helpText(const AppDescription& app) {
    std::string name = app.programName.empty() ? "game" : app.programName;
    std::string text = "Usage: " + name + " [options]\n\n";
    if (!app.summary.empty()) text += app.summary + "\n\n";
    std::string folder = app.dataFolder.empty() ? "app" : app.dataFolder;
    return text +
           "Options:\n"
           "  --headless              run without a window or audio device, on virtual time\n"
           "  --script FILE           run the automation driver, one command a line from FILE\n"
           "                          ('-' = standard input); implies --headless\n"
           "  --seed N                seed of the random source (default: from the time)\n"
           "  --data-dir DIR          where progress is saved (default:\n"
           "                          $XDG_DATA_HOME/" +
           folder + " or ~/.local/share/" + folder +
           ")\n"
           "  --resources DIR         the game's pictures, sounds, fonts and levels\n"
           "  --log LEVEL             debug, info, warning, error or none (default: info)\n"
           "  --size WxH              window size in pixels (default: fit the screen)\n"
           "  --renderer KIND         auto, accelerated or software (default: auto, which\n"
           "                          takes SDL's software renderer where the accelerated\n"
           "                          one is a software rasteriser)\n"
           "  --redraw HOW            changed or whole: with SDL's software renderer, redraw\n"
           "                          only what changed since the last frame (default) or\n"
           "                          every frame whole\n"
           "  --frames N              stop after N frames\n"
           "  --screenshot-after S PATH\n"
           "                          after S seconds save the frame as a PNG and quit\n"
           "  --start-time TIME       headless: the virtual clock starts at this UTC time\n"
           "                          (YYYY-MM-DDTHH:MM:SSZ; default 2027-01-01T00:00:00Z)\n"
           "  --help                  show this text\n"
           "  --version               show the version\n"
           "\n"
           "Window keys: F11 full screen, Escape back. The mouse is the finger.\n";
}

// Returns 0 to go on, 1 when *out holds a text that was asked for (help or version), and -1 when
// it holds an error. Parsing stops at the first error. Values collect in a local copy, so *options
// changes only on 0.
int parseCommandLine(const AppDescription& app, int argc, char** argv, RuntimeOptions* options,
                     std::string* out) {
    RuntimeOptions o;
    const std::string name = app.programName.empty() ? "game" : app.programName;
    auto fail = [&](const std::string& msg) {
        if (out) *out = name + ": " + msg + "\nTry '" + name + " --help'.\n";
        return -1;
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, which is then refused as unexpected.
        std::string arg = argv[i] ? argv[i] : "";
        std::string value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Only the first '=' splits, so "--data-dir=a=b" gives the value "a=b". inlineValue
            // tells "--seed=" (an empty value) from "--seed" (take the next argument).
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        // Takes the option's value: "--opt=value" or the next argument.
        auto takeValue = [&](std::string* v) {
            if (inlineValue) {
                *v = value;
                return true;
            }
            // The next argument is taken whatever it looks like: "--script --headless" names a
            // file "--headless". i is captured by reference, so the increment makes the outer loop
            // skip the value.
            if (i + 1 >= argc || !argv[i + 1]) return false;
            *v = argv[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue; };

        // Answered on the spot: arguments before it have been checked, later ones are not looked
        // at. "--seed x --help" is an error, "--help --seed x" prints the help.
        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return fail("option " + arg + " takes no value");
            if (out) *out = helpText(app);
            return 1;
        }
        if (arg == "--version") {
            if (!noValue()) return fail("option " + arg + " takes no value");
            if (out) *out = name + " " + app.version + "\n";
            return 1;
        }
        if (arg == "--headless") {
            if (!noValue()) return fail("option --headless takes no value");
            o.headless = true;
            continue;
        }
        // Tested before a value is taken, so a mistyped option is reported as unknown and not as
        // lacking a value. A new option with a value must be added here too, or its branch below
        // is not reached.
        bool known = arg == "--script" || arg == "--seed" || arg == "--data-dir" ||
                     arg == "--resources" || arg == "--log" || arg == "--size" ||
                     arg == "--frames" || arg == "--screenshot-after" || arg == "--start-time" ||
                     arg == "--renderer" || arg == "--redraw";
        if (!known) {
            // A lone "-" is not an option and gets the other message.
            if (arg.rfind("-", 0) == 0 && arg.size() > 1)
                return fail("unknown option '" + arg + "'");
            return fail("unexpected argument '" + arg + "'");
        }
        std::string v;
        if (!takeValue(&v)) return fail("option " + arg + " needs a value");
        if (arg == "--script") {
            if (v.empty()) return fail("--script needs a file name (or '-')");
            o.scriptPath = v;
            o.headless = true;
        } else if (arg == "--seed") {
            if (!parseU64(v, &o.seed))
                return fail("--seed needs a whole number from 0 to 18446744073709551615, not '" +
                            v + "'");
            // Tells a seed of 0 given by the user from no seed at all.
            o.seedSet = true;
        } else if (arg == "--data-dir") {
            if (v.empty()) return fail("--data-dir needs a directory");
            o.dataDir = v;
        } else if (arg == "--resources") {
            if (v.empty()) return fail("--resources needs a directory");
            o.resourcesDir = v;
        } else if (arg == "--log") {
            if (!parseLogLevel(v.c_str(), &o.logLevel))
                return fail("--log needs one of debug, info, warning, error, none, not '" + v +
                            "'");
        } else if (arg == "--size") {
            if (!parseSize(v, &o.windowWidth, &o.windowHeight))
                return fail("--size needs WIDTHxHEIGHT in pixels (1 to 16384), not '" + v + "'");
        } else if (arg == "--renderer") {
            if (!parseRenderer(v, &o.renderer))
                return fail("--renderer needs auto, accelerated or software, not '" + v + "'");
        } else if (arg == "--redraw") {
            if (v != "changed" && v != "whole")
                return fail("--redraw needs changed or whole, not '" + v + "'");
            o.redrawWhole = v == "whole";
        } else if (arg == "--frames") {
            uint64_t n = 0;
            if (!parseU64(v, &n) || n < 1 || n > 100000000)
                return fail("--frames needs a whole number from 1 to 100000000, not '" + v + "'");
            // The limit of 100000000 fits a 32-bit unsigned, so the cast keeps the value.
            o.frames = static_cast<unsigned>(n);
        } else if (arg == "--start-time") {
            if (!parseUtcTime(v, &o.startTime))
                return fail("--start-time needs a UTC time like 2027-01-01T00:10:00Z, not '" + v +
                            "'");
            o.startTimeSet = true;
        } else if (arg == "--screenshot-after") {
            if (!parseSeconds(v, &o.screenshotAfter))
                return fail("--screenshot-after needs seconds (0 to 86400), not '" + v + "'");
            // This option takes two values. The path is the argument after the seconds in either
            // form: "--screenshot-after 2 a.png" or "--screenshot-after=2 a.png".
            if (i + 1 >= argc || !argv[i + 1] || !argv[i + 1][0])
                return fail("--screenshot-after needs a PNG path after the seconds");
            o.screenshotPath = argv[++i];
        }
    }
    if (options) *options = o;
    if (out) out->clear();
    return 0;
}

}  // namespace ze
