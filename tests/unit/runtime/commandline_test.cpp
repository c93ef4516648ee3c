/*
 * Checks how parseCommandLine() turns an argument list into RuntimeOptions and a text for the
 * user, and how parseUtcTime() reads a start time. The return value decides what a caller does
 * next: 0 means run with the options, 1 means the text is the whole answer, and -1 means the
 * arguments were refused and the text says why. The parse() helper supplies the program name and
 * the description from app(). Several tests pass the same options object to one call after
 * another, which also shows what a call keeps from the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Runtime.h"

namespace ze {
namespace {

// The description a game hands over; the texts below come from it.
AppDescription app() {
    AppDescription d;
    d.programName = "zestoria";
    d.version = ZESTORIA_VERSION;
    d.summary = "Zestoria, a match-3 game.";
    return d;
}

int parse(std::vector<std::string> args, RuntimeOptions* o, std::string* out) {
    // The name goes in first because inserting moves the strings, which would leave pointers taken
    // earlier dangling.
    args.insert(args.begin(), "zestoria");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Ends the array with a null pointer as main() receives it. The argument count leaves it out.
    argv.push_back(nullptr);
    return parseCommandLine(app(), static_cast<int>(args.size()), argv.data(), o, out);
}

TEST(CommandLine, GoodArguments) {
    RuntimeOptions o;
    std::string out;
    ASSERT_EQ(parse({}, &o, &out), 0);
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.seedSet);
    EXPECT_EQ(o.logLevel, LogLevel::Info);
    EXPECT_EQ(o.windowWidth, 0);

    // Values are accepted both as the next argument and after "=". The seed is 2^64 - 1, the
    // largest that fits in 64 bits, and would overflow a signed parse. The upper-case WARNING here
    // and the lower-case none below show that the case of a level doesn't matter.
    ASSERT_EQ(parse({"--headless", "--seed", "18446744073709551615", "--data-dir", "/tmp/d",
                     "--resources=/r", "--log", "WARNING", "--size", "480x854", "--frames", "10"},
                    &o, &out),
              0)
        << out;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.seedSet);
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.resourcesDir, "/r");
    EXPECT_EQ(o.logLevel, LogLevel::Warning);
    EXPECT_EQ(o.windowWidth, 480);
    EXPECT_EQ(o.windowHeight, 854);
    EXPECT_EQ(o.frames, 10u);

    ASSERT_EQ(parse({"--script", "-", "--seed=0", "--log=none"}, &o, &out), 0);
    EXPECT_EQ(o.scriptPath, "-");
    EXPECT_TRUE(o.headless) << "--script implies --headless";
    // A seed of 0 is a real choice, so the flag and not the number tells whether one was given.
    EXPECT_TRUE(o.seedSet);
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.logLevel, LogLevel::None);

    ASSERT_EQ(parse({"--screenshot-after", "2.5", "/tmp/shot.png"}, &o, &out), 0);
    EXPECT_EQ(o.renderer, RendererChoice::Auto);
    EXPECT_DOUBLE_EQ(o.screenshotAfter, 2.5);
    EXPECT_EQ(o.screenshotPath, "/tmp/shot.png");
    // The call before this one had set headless in the same object, so a successful parse must
    // start from the defaults and not add to what is there.
    EXPECT_FALSE(o.headless);

    // Only the first entry names std::pair, which fixes the element type for the braced entries
    // after it.
    for (auto [word, choice] : {std::pair{"auto", RendererChoice::Auto},
                                {"accelerated", RendererChoice::Accelerated},
                                {"software", RendererChoice::Software}}) {
        ASSERT_EQ(parse({"--renderer", word}, &o, &out), 0) << word;
        EXPECT_EQ(o.renderer, choice) << word;
    }
    EXPECT_FALSE(o.redrawWhole);
    ASSERT_EQ(parse({"--redraw", "whole"}, &o, &out), 0);
    EXPECT_TRUE(o.redrawWhole);
    ASSERT_EQ(parse({"--redraw", "changed"}, &o, &out), 0);
    EXPECT_FALSE(o.redrawWhole);
}

TEST(CommandLine, HelpAndVersionAnswerWithoutRunning) {
    RuntimeOptions o;
    std::string out;
    EXPECT_EQ(parse({"--version"}, &o, &out), 1);
    EXPECT_EQ(out, std::string("zestoria ") + ZESTORIA_VERSION + "\n");
    // Help is answered even when another valid option comes before it.
    EXPECT_EQ(parse({"--headless", "--help"}, &o, &out), 1);
    for (const char* option : {"--headless", "--script", "--seed", "--data-dir", "--resources",
                               "--log", "--size", "--renderer", "--redraw", "--help", "--version"})
        EXPECT_NE(out.find(option), std::string::npos) << option << " missing from the help";
    EXPECT_EQ(out, helpText(app()));
}

TEST(CommandLine, TheTextsComeFromTheGamesDescription) {
    AppDescription other;
    other.programName = "tiles";
    other.version = "2.0";
    other.dataFolder = "tiles-data";
    other.summary = "Tiles, another game.";
    // Does the same as parse(), but with the other description and with options of its own for
    // each call.
    auto run = [&](std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), "tiles");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        RuntimeOptions o;
        return parseCommandLine(other, static_cast<int>(args.size()), argv.data(), &o, out);
    };
    std::string out;
    EXPECT_EQ(run({"--version"}, &out), 1);
    EXPECT_EQ(out, "tiles 2.0\n");
    EXPECT_EQ(run({"--help"}, &out), 1);
    // rfind() with position 0 matches only at the very start, so the usage line and the summary
    // must open the text.
    EXPECT_EQ(out.rfind("Usage: tiles [options]\n\nTiles, another game.\n\n", 0), 0u) << out;
    EXPECT_NE(out.find("~/.local/share/tiles-data"), std::string::npos) << out;
    // The name of the usual game must not turn up, which would mean that it is fixed in the parser
    // instead of coming from the description.
    EXPECT_EQ(out.find("zestoria"), std::string::npos) << out;
    EXPECT_EQ(run({"--bogus"}, &out), -1);
    EXPECT_EQ(out.rfind("tiles: unknown option", 0), 0u) << out;
}

TEST(CommandLine, BadArgumentsAreRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Many of these are near misses that a lax number parser lets through: strtoull() turns "-1"
    // into 2^64 - 1 and reads "12x" as 12. "0x100" is a size with width 0 here, not a hex number.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "abc"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},  // 2^64
        {{"--seed", "12x"}, "--seed"},
        {{"--seed="}, "--seed"},
        {{"--log", "loud"}, "--log"},
        {{"--size", "100"}, "--size"},
        {{"--size", "0x100"}, "--size"},
        {{"--size", "100x"}, "--size"},
        {{"--size", "20000x100"}, "--size"},
        {{"--size", "-5x10"}, "--size"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--resources"}, "--resources needs a value"},
        {{"--script", ""}, "--script"},
        {{"--frames", "0"}, "--frames"},
        {{"--screenshot-after", "1"}, "PNG path"},
        {{"--screenshot-after", "soon", "x.png"}, "--screenshot-after"},
        {{"--headless=yes"}, "takes no value"},
        {{"--renderer", "gpu"}, "--renderer"},
        {{"--renderer"}, "--renderer needs a value"},
        {{"--redraw", "some"}, "--redraw needs changed or whole"},
    };
    for (const Case& c : cases) {
        RuntimeOptions o;
        // A marker value that shows whether a refused command line has written to the options.
        o.dataDir = "untouched";
        std::string out;
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        EXPECT_EQ(parse(c.args, &o, &out), -1) << joined;
        EXPECT_NE(out.find(c.mentions), std::string::npos) << joined << "→ " << out;
        EXPECT_NE(out.find("--help"), std::string::npos) << joined;
        EXPECT_EQ(o.dataDir, "untouched") << "options changed on failure: " << joined;
    }
}

TEST(CommandLine, StartTimeIsAnIsoUtcTime) {
    struct Case {
        const char* text;
        bool ok;
        int64_t epoch;
    };
    // The valid times can be checked against each other: ten minutes after 1798761600 is
    // 1798762200. Taking 2100 for a leap year would put March 1st 86400 seconds too late. Among
    // the refused ones are a month 13, an hour 24, a time before 1970 and a month written with a
    // single digit.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", true, 0},
        {"2027-01-01T00:00:00Z", true, 1798761600},
        {"2027-01-01T00:10:00Z", true, 1798762200},
        {"2028-02-29T23:59:59Z", true, 1835481599},  // leap day
        {"2100-03-01T00:00:00Z", true, 4107542400},  // 2100 is no leap year
        {"2027-02-29T00:00:00Z", false, 0},
        {"2027-13-01T00:00:00Z", false, 0},
        {"2027-01-01T24:00:00Z", false, 0},
        {"2027-01-01T00:00:00", false, 0},  // no zone
        {"2027-01-01 00:00:00Z", false, 0},
        {"1969-12-31T23:59:59Z", false, 0},
        {"2027-1-01T00:00:00Z", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int64_t epoch = -1;
        EXPECT_EQ(parseUtcTime(c.text, &epoch), c.ok) << c.text;
        // The number is compared only after a success, so nothing is promised here about its value
        // after a refusal.
        if (c.ok) {
            EXPECT_EQ(epoch, c.epoch) << c.text;
        }
    }
    RuntimeOptions o;
    std::string out;
    ASSERT_EQ(parse({"--start-time=2027-01-01T00:10:00Z"}, &o, &out), 0) << out;
    EXPECT_TRUE(o.startTimeSet);
    EXPECT_EQ(o.startTime, 1798762200);
    EXPECT_EQ(parse({"--start-time", "tomorrow"}, &o, &out), -1);
    EXPECT_NE(out.find("--start-time"), std::string::npos);
}

}  // namespace
}  // namespace ze
