#pragma once
// The remote configuration: at launch and on every return to the foreground a GET of
// <configBaseUrl>/match3/grovelark1.7.json. The reply's header "YRK" gives the day's free
// coins; its body is kept in the cache file "yrkconfig.json" in the writable directory.
// A failed request (also: no server address set, or a body over 64 KiB) gives 200 coins.
// Either way the day of the answer becomes DataManager's current date.
//
// The request runs on the HTTP client's worker; the reply is handled on the main thread.

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"

namespace ze {
class HttpClient;
class HttpResponse;
}  // namespace ze

class ConfigManager : public ze::Ref {
  public:
    static constexpr const char* kPath = "/match3/grovelark1.7.json";
    static constexpr const char* kTag = "UPDATE CONFIG";
    static constexpr const char* kCacheName = "yrkconfig.json";
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr size_t kMaxContentBytes = 1024;
    static constexpr unsigned kFallbackCoins = 200;

    static ConfigManager* getInstanse();
    bool init() { return true; }

    // Sends one request (a new one on every call, also while one is under way).
    void update();
    void onConfigResponsed(ze::HttpClient* client, ze::HttpResponse* response);

    std::string getConfigFilename();
    // Replaces the cache file with `text` (written to a temporary file, then renamed).
    void saveResponse2File(const std::string& text);
    // Creates the cache file from the shipped default when it does not exist yet.
    void setupConfigFile();
    // The first 1024 bytes of the cache file, parsed; null when absent or not a JSON object.
    ze::RefPtr<ze::Dictionary> getConfigContent();

    // The address requested: the configured base address with kPath; "" when none is set.
    static std::string requestUrl();

  private:
    ConfigManager() = default;
};

// The header block as a map: split at "\n", empty lines and lines without ":" skipped; the
// name is the text before the first ":", the value everything after it (untrimmed, "\r"
// kept); the first of repeated names counts.
std::map<std::string, std::string> parseResponseHeader(const std::vector<char>& bytes);
