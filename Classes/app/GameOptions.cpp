/*
 * Takes the game's own options out of the command line and keeps them in one shared object that
 * the launch code reads later. take() must therefore run before the launch. Arguments it does not
 * know are passed on in their original order.
 */
#include "Classes/app/GameOptions.h"

#include "Classes/data/DataManager.h"

GameOptions& GameOptions::get() {
    static GameOptions options;
    return options;
}

namespace {

bool parseLevel(const std::string& text, int* level) {
    // At most three digits are accepted, so n stays below 1000 and cannot overflow. Leading zeros
    // are allowed: "007" is level 7.
    if (text.empty() || text.size() > 3) return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > DataManager::kLastLevel) return false;
    *level = n;
    return true;
}

}  // namespace

// On a bad value `args` is left as it was, but options read before it are already stored. When an
// option is repeated, the last one counts.
bool GameOptions::take(std::vector<std::string>* args, std::string* error) {
    GameOptions& o = get();
    std::vector<std::string> rest;
    for (size_t i = 0; i < args->size(); ++i) {
        std::string arg = (*args)[i];
        std::string name = arg, value;
        bool inlineValue = false;
        // Splits at the first equals sign only, so --levels=a=b gives the value "a=b".
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // Compares the whole argument, so "--force=1" does not match and is passed on with the
        // unknown ones.
        if (i > 0 && arg == "--force") {
            o.force = true;
            continue;
        }
        if (i == 0 ||
            (name != "--play" && name != "--levels" && name != "--record" && name != "--replay")) {
            rest.push_back(arg);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args->size()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like: in "--play --force" the value is
            // "--force", which parseLevel then refuses.
            value = (*args)[++i];
        }
        if (name == "--play") {
            if (!parseLevel(value, &o.playLevel)) {
                *error = "--play needs a level number from 1 to 250, not '" + value + "'";
                return false;
            }
        } else {
            if (value.empty()) {
                *error = name + " needs a directory";
                return false;
            }
            (name == "--record"   ? o.recordDir
             : name == "--replay" ? o.replayFile
                                  : o.levelsDir) = value;
        }
    }
    *args = std::move(rest);
    return true;
}

const char* GameOptions::helpText() {
    return "Level options:\n"
           "  --play N                start straight in level N (1 to 250)\n"
           "  --levels DIR            read the level files from DIR\n"
           "  --record DIR            write a replay of every level played into DIR\n"
           "  --replay FILE           play a replay back; exit 0 when it ends the same, 1 when "
           "not\n"
           "  --force                 with --replay: play a replay of another build\n";
}
