/*
 * Fetches the remote configuration, passes the free coins and the date to DataManager and keeps
 * the reply's body in a cache file. update() starts a request, and its outcome, including a
 * missing server address, arrives in onConfigResponsed(). Only a successful reply within the size
 * limit goes on to saveResponse2File(), so a failure leaves the old cache in place.
 * setupConfigFile() fills an absent cache from the resources, and getConfigContent() reads the
 * cache back.
 */
#include "Classes/data/ConfigManager.h"

#include <fstream>

#include "Classes/JSON/JsonConverter.h"
#include "Classes/data/DataManager.h"
#include "Classes/data/StringUtils.h"
#include "Classes/data/TimeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "services/host/Settings.h"

namespace {

// The start of a text for a log line.
std::string head(const std::string& text, size_t n = 256) {
    std::string out = text.substr(0, n);
    // Without the cast, bytes above 0x7F would be negative where char is signed and would be
    // blanked as control characters.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = ' ';
    if (text.size() > n) out += "...";
    return out;
}

}  // namespace

std::map<std::string, std::string> parseResponseHeader(const std::vector<char>& bytes) {
    std::map<std::string, std::string> headers;
    for (const std::string& line : splitString(chars2String(bytes), "\n")) {
        if (line.empty()) continue;
        // Only the first colon splits, so a value such as a time keeps its own colons. A status
        // line like "HTTP/1.1 200 OK" has none and is skipped.
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        headers.emplace(line.substr(0, colon), line.substr(colon + 1));  // first one stays
    }
    return headers;
}

ConfigManager* ConfigManager::getInstanse() {
    // The static's initialiser runs once, on the first call, so init() is not repeated.
    static ConfigManager* instance = [] {
        auto* m = new ConfigManager();  // never destroyed: its one reference is never released
        m->init();
        return m;
    }();
    return instance;
}

std::string ConfigManager::requestUrl() {
    const std::string& base = zs::Settings::get().configBaseUrl;
    // A base address that fails the check is treated like an unset one; update() takes the empty
    // string as "no server".
    if (base.empty() || !zs::Settings::isValidBaseUrl(base)) return "";
    return base + kPath;
}

void ConfigManager::update() {
    std::string url = requestUrl();
    ZLOG("request %s", url.empty() ? "(no configuration server set)" : url.c_str());
    ze::HttpRequest* request = ze::HttpRequest::create();
    request->setUrl(url);
    request->setTag(kTag);
    // The request holds the manager until its reply has been handled.
    ze::RefPtr<ConfigManager> self(this);
    request->setResponseCallback([self](ze::HttpResponse* response) {
        self->onConfigResponsed(ze::HttpClient::getInstance(), response);
    });
    if (url.empty()) {
        // No server: the request fails at once; the reply arrives like any other.
        ze::RefPtr<ze::HttpResponse> response(ze::HttpResponse::create(request));
        response->setSucceed(false);
        response->setErrorBuffer("no configuration server address is set");
        // Queued and not called directly, so that update() returns before the outcome is handled,
        // as with a request that is sent. The captured references keep the manager and the
        // response until then.
        ze::Director::getInstance()->getScheduler()->performInMainThread([self, response] {
            self->onConfigResponsed(ze::HttpClient::getInstance(), response.get());
        });
        return;
    }
    ze::HttpClient::getInstance()->send(request);
}

void ConfigManager::onConfigResponsed(ze::HttpClient*, ze::HttpResponse* response) {
    // Without a response object neither the coins nor the date change.
    if (!response) {
        ZLOG("ConfigManager::onConfigResponsed: no response");
        return;
    }
    ZLOG("response code : %d", static_cast<int>(response->getResponseCode()));
    DataManager* data = DataManager::getInstance();
    const std::vector<char>* body = response->getResponseData();
    // A body of exactly 65536 bytes is accepted; one byte more takes the failure branch even when
    // the request succeeded.
    bool tooLarge = body && body->size() > kMaxBodyBytes;
    if (response->isSucceed() && !tooLarge) {
        std::map<std::string, std::string> headers =
            parseResponseHeader(*response->getResponseHeader());
        auto yrk = headers.find("YRK");
        std::string value = yrk == headers.end() ? "" : yrk->second;
        ZLOG("Coins:%s", head(value).c_str());
        // A missing header and a value that does not start with a number share the fallback. The
        // reply still counts as a success, so its body is cached either way.
        if (startsWithUnsigned(value)) {
            data->setFreeCoinsCount(str2UnsignedLong(value));
        } else {
            ZLOGW("configuration reply without a usable \"YRK\" header; %u free coins",
                  kFallbackCoins);
            data->setFreeCoinsCount(kFallbackCoins);
        }
        // The date comes from getCurrentDate() at the time of handling, not from the reply.
        data->setCurDate(getCurrentDate());
        std::string text = chars2String(body ? *body : std::vector<char>());
        ZLOG("response data:%s", head(text).c_str());
        // The body is stored as received; parsing waits for getConfigContent().
        saveResponse2File(text);
    } else {
        data->setFreeCoinsCount(kFallbackCoins);
        data->setCurDate(getCurrentDate());
        ZLOG("response error buffer:%s",
             tooLarge ? "body larger than 64 KiB" : response->getErrorBuffer().c_str());
    }
}

std::string ConfigManager::getConfigFilename() {
    return ze::FileUtils::getInstance()->getWritablePath() + kCacheName;
}

void ConfigManager::saveResponse2File(const std::string& text) {
    std::string path = getConfigFilename();
    // When the data directory cannot be used the store has said so once; nothing is cached.
    if (!ze::UserDefault::getInstance()->isPersistent()) {
        ZLOG("the configuration cache is not written this run (progress is not saved either)");
        return;
    }
    if (!ze::FileUtils::getInstance()->writeFileAtomically(path, text)) {
        ZLOGE("the configuration cache %s could not be written; the old one stays", path.c_str());
        return;
    }
    ZLOG("write config file to path:%s", path.c_str());
}

void ConfigManager::setupConfigFile() {
    ZLOG("ConfigManager::setupConfigFile");
    ze::FileUtils* files = ze::FileUtils::getInstance();
    std::string path = getConfigFilename();
    // A cache that is already there is left alone, so the shipped default does not replace a
    // downloaded configuration.
    if (!files->isFileExist(path)) {
        std::string defaultPath = files->fullPathForFilename(kCacheName);
        std::string bytes;
        // The lookup by bare name may find nothing or lead back to the cache path itself; both
        // mean that there is no default to copy.
        if (defaultPath.empty() || defaultPath == path) {
            ZLOGE("the default %s was not found in the resources; no configuration cache",
                  kCacheName);
        } else if (!files->getContents(defaultPath, &bytes)) {
            ZLOGE("the default %s cannot be read; no configuration cache", defaultPath.c_str());
        } else {
            // Uses the same writer as a reply, so a run without persistent storage ends without a
            // cache file here too.
            saveResponse2File(bytes);
        }
    }
    ZLOG("ConfigManager::setupConfigFile finished");
}

ze::RefPtr<ze::Dictionary> ConfigManager::getConfigContent() {
    ZLOG("getConfig content");
    std::string path = getConfigFilename();
    ZLOG("%s", path.c_str());
    std::string text;
    if (ze::FileUtils::getInstance()->isFileExist(path)) {
        ZLOG("exist!");
        std::ifstream in(path, std::ios::binary);
        // Sized to the limit first, then cut to what was read: a 300-byte file leaves 300
        // characters, a 5000-byte one 1024. If the file cannot be opened, gcount() is 0 and the
        // text ends up empty.
        text.resize(kMaxContentBytes);
        in.read(text.data(), static_cast<std::streamsize>(kMaxContentBytes));
        text.resize(static_cast<size_t>(in.gcount()));
        ZLOG("read content:%s", head(text).c_str());
    }
    // An absent file reaches the converter as empty text, so it needs no branch of its own.
    return ze::RefPtr<ze::Dictionary>(JsonConverter::dictionaryFrom(text));
}
