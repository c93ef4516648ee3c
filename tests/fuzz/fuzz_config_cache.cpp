// The cached configuration file: the bytes become yrkconfig.json in the writable folder and
// ConfigManager::getConfigContent reads its first 1024 bytes as a JSON object.

#include <string>

#include "Classes/data/ConfigManager.h"
#include "engine/platform/FileUtils.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ConfigManager* config = [] {
        ze::FileUtils::getInstance()->setWritablePath(fuzz::scratchDir() + "/save");
        return ConfigManager::getInstanse();
    }();
    ze::FileUtils::getInstance()->createDirectories(fuzz::scratchDir() + "/save");
    fuzz::writeFile(config->getConfigFilename(), data, size);
    {
        ze::RefPtr<ze::Dictionary> content = config->getConfigContent();
        fuzz::keep(fuzz::walk(content.get()));
    }
    fuzz::endFrame();
    return 0;
}
