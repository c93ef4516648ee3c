/*
 * Builds the path of a folder under the output root and creates it together with any missing
 * parents.
 */
#include "tools/artgen/Modules.h"

#include <cstdio>
#include <filesystem>

namespace artgen {

std::string makeOutputDir(const Context& ctx, const char* sub) {
    const std::filesystem::path dir = std::filesystem::path(ctx.outDir) / sub;
    std::error_code ec;
    // This overload reports failure through ec instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "artgen: cannot create %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return "";
    }
    return dir.string();
}

}  // namespace artgen
