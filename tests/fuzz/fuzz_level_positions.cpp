// The map's level-position list: the bytes become levelConfig.plist in a scratch resources
// folder, read as the map reads it, and every level's button position is taken from it
// (MapScene::levelPosition), including numbers outside the list.

#include <string>

#include "Classes/map/MapScene.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        ze::FileUtils* files = ze::FileUtils::getInstance();
        files->setResourceRoot(fuzz::scratchDir());
        files->setSearchPaths({});
        return true;
    }();
    (void)ready;
    fuzz::writeFile(fuzz::scratchDir() + "/levelConfig.plist", data, size);
    ze::RefPtr<ze::Array> config =
        ze::FileUtils::getInstance()->createArrayWithContentsOfFile("levelConfig.plist");
    double sum = 0;
    for (int n = 0; n <= MapScene::kLevelCount + 1; ++n) {
        ze::Vec2 at = MapScene::levelPosition(config.get(), n, static_cast<float>(n));
        sum += at.x + at.y;
    }
    fuzz::keep(sum);
    fuzz::endFrame();
    return 0;
}
