// generateConfig: the default remote-configuration document "yrkconfig.json" at the resources
// root. The game copies it into its writable directory as the configuration cache until the
// server has answered, and reads at most its first 1024 bytes; it only needs to be a valid
// JSON object. Its fields mirror what the server's reply carries.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tools/artgen/Modules.h"

namespace artgen {

bool generateConfig(const Context& ctx) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(ctx.outDir, ec);
    const fs::path path = fs::path(ctx.outDir) / "yrkconfig.json";
    // The daily free-coin count matches the game's fallback when no server answers.
    const std::string json =
        "{\n"
        "  \"game\": \"Zestoria\",\n"
        "  \"configVersion\": 1,\n"
        "  \"freeCoins\": 200,\n"
        "  \"notice\": \"\"\n"
        "}\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << json;
    if (!out) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace artgen
