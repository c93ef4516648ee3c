// Level files through the level validator's rules (`zestoria-levels check` without the board
// checks): size, JSON, keys and their types, grids against the declared size, value ranges and
// the targets' rules. The level's number (some rules hold for one level only) comes from the
// input's length. A file the rules accept must come back sound from its own text as levelgen
// writes it (toText), and every problem must be a message; else the run stops like a crash.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/JSON/JsonConverter.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/levels/LevelRules.h"

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_level_rules: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchDir();  // log lines dropped
    const std::string text = fuzz::text(data, size);
    const int number = 1 + static_cast<int>(size % 250);
    std::vector<std::string> problems = levels::checkText(text, number);
    double sum = 0;
    for (const std::string& p : problems) {
        if (p.empty()) fail("an empty problem message", "");
        sum += static_cast<double>(p.size());
    }
    if (problems.empty()) {
        size_t skip = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        levels::Level level;
        std::string error;
        if (!levels::levelFromConfig(JsonConverter::dictionaryFrom(text.substr(skip)), &level,
                                     &error))
            fail("accepted, then refused when read again", error);
        std::string again = levels::toText(level);
        std::vector<std::string> second = levels::checkText(again, number);
        if (!second.empty()) fail("accepted, but its written text is not", second.front());
        sum += static_cast<double>(again.size()) + level.width * level.height;
    }
    fuzz::keep(sum);
    fuzz::endFrame();
    return 0;
}
