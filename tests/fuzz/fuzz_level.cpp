// Level files: the bytes become level001.txt in a scratch resources folder and DataManager
// reads them as the current level (size limit, byte-order mark, JSON, checks of every key and
// grid); an accepted level is then used as the game uses it (board size, mode, ice goal,
// candy targets).

#include <string>

#include "Classes/data/DataManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

DataManager* levelReader() {
    static DataManager* data = [] {
        const std::string& dir = fuzz::scratchDir();
        ze::FileUtils* files = ze::FileUtils::getInstance();
        files->setResourceRoot(dir);
        files->setSearchPaths({});
        files->setWritablePath(dir + "/save");
        ze::UserDefault::getInstance()->open(dir + "/save/save.db");
        DataManager* d = DataManager::getInstance();
        d->setCurLevel(1);
        return d;
    }();
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataManager* reader = levelReader();
    fuzz::writeFile(fuzz::scratchDir() + "/level001.txt", data, size);
    reader->purgeLevelCache();
    if (ze::Dictionary* level = reader->getCurLevelConfig()) {
        // Summed in double: the numbers come from the input, and int sums of them overflow.
        double sum = static_cast<double>(reader->getBoxWidth()) * reader->getBoxHeight() +
                     reader->getGameMode();
        sum += DataManager::getJerryGoal();
        reader->setCandyTarget(level->get<ze::Array>("candyTarget"));
        for (int type = -1; type <= 8; ++type) {
            sum += reader->getCandyTargetNum(type);
            sum += reader->isFruitInTargets(type) ? 1 : 0;
        }
        sum += reader->isCompleteGather() ? 1 : 0;
        sum += fuzz::walk(level);
        fuzz::keep(sum);
        reader->setCandyTarget(ze::Array::create());
    } else {
        fuzz::keep(static_cast<double>(reader->getLevelLoadError().size()) +
                   static_cast<double>(reader->getBoxWidth()) + reader->getGameMode());
    }
    fuzz::endFrame();
    return 0;
}
