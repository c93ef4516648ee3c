// A whole configuration reply as the HTTP client hands it over: the bytes up to and including
// the first blank line are the header block, the rest the body. ConfigManager's reply handler
// reads the "YRK" coins from the header and stores the body as the cache file, which is then
// read back with getConfigContent.

#include <algorithm>
#include <string>

#include "Classes/data/ConfigManager.h"
#include "Classes/data/DataManager.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ConfigManager* config = [] {
        const std::string& dir = fuzz::scratchDir();
        ze::FileUtils::getInstance()->setWritablePath(dir + "/save");
        ze::UserDefault::getInstance()->open(dir + "/save/save.db");
        DataManager::getInstance();
        return ConfigManager::getInstanse();
    }();
    const uint8_t* end = data + size;
    static const char kBlank[] = "\r\n\r\n";
    const uint8_t* split = std::search(data, end, kBlank, kBlank + 4);
    if (split != end) split += 4;
    {
        ze::RefPtr<ze::HttpRequest> request = ze::HttpRequest::create();
        request->setTag(ConfigManager::kTag);
        ze::RefPtr<ze::HttpResponse> response = ze::HttpResponse::create(request.get());
        response->setSucceed(true);
        response->setResponseCode(200);
        response->headerBuffer().assign(data, split);
        response->bodyBuffer().assign(split, end);
        config->onConfigResponsed(nullptr, response.get());
        fuzz::keep(DataManager::getInstance()->getFreeCoinsCount());
        ze::RefPtr<ze::Dictionary> content = config->getConfigContent();
        fuzz::keep(fuzz::walk(content.get()));
    }
    fuzz::endFrame();
    return 0;
}
