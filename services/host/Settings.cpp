/*
 * Reads the services' settings from JSON into one process-wide object and holds the checks for
 * keys and addresses. load deals with the file and passes its text to loadFromString, which walks
 * the members once and stores a value only after it has passed its check. Both begin by resetting
 * the object, so nothing from an earlier load survives. Readers go through get() and see the
 * defaults until a load has run.
 */
#include "services/host/Settings.h"

#include <cJSON.h>

#include <cctype>
#include <climits>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace zs {

namespace {

constexpr size_t kMaxAddressLength = 512;
constexpr int kMaxBannerHeight = 2000;
constexpr int kMaxVideosPerDay = 1000;

bool hasPrefix(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Printable ASCII without blanks; anything else in an address is refused.
bool isPlainAddressText(const std::string& s) {
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '"' || c == '\'' || c == '`') return false;
    return true;
}

void warnValue(const std::string& origin, const char* key, const char* wanted) {
    ZLOGW("settings %s: \"%s\" must be %s; using the default", origin.c_str(), key, wanted);
}

}  // namespace

// Built on the first call. Loading assigns into the same object, so a reference stays valid across
// a load, but a c_str() taken from one of its strings may not.
Settings& Settings::get() {
    static Settings settings;
    return settings;
}

// Empty text fails here; loadFromString accepts it separately as "none".
bool Settings::isValidAppKey(const std::string& key) {
    if (key.size() != 24) return false;
    // The bytes are read as unsigned char because std::isxdigit is undefined for negative values.
    for (unsigned char c : key)
        if (!std::isxdigit(c)) return false;
    return true;
}

bool Settings::isValidBaseUrl(const std::string& url) {
    if (url.size() > kMaxAddressLength || !isPlainAddressText(url)) return false;
    size_t start;
    if (hasPrefix(url, "https://"))
        start = 8;
    else if (hasPrefix(url, "http://"))
        start = 7;
    else
        return false;
    // host[:port][/path]: no credentials, query or fragment, nothing that climbs a path.
    if (url.find_first_of("@?#%", start) != std::string::npos) return false;
    // Refuses each path segment that begins with two dots, wherever it stands in the path.
    if (url.find("/..", start) != std::string::npos) return false;
    size_t hostEnd = url.find('/', start);
    std::string host =
        url.substr(start, hostEnd == std::string::npos ? std::string::npos : hostEnd - start);
    if (host.empty() || host[0] == ':' || host[0] == '-') return false;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return false;
    return true;
}

// A mailto: address needs only an '@' besides the character rules, so it may carry a "?subject="
// part. A web address must pass the stricter base URL check, which refuses a query.
bool Settings::isValidContactAddress(const std::string& address) {
    if (address.size() > kMaxAddressLength || !isPlainAddressText(address)) return false;
    if (hasPrefix(address, "mailto:")) return address.find('@') != std::string::npos;
    return isValidBaseUrl(address);
}

bool Settings::load(const std::string& path) {
    get() = Settings();
    ze::FileUtils* files = ze::FileUtils::getInstance();
    if (!files->isFileExist(path)) {
        ZLOG("settings: %s not found; using the defaults", path.c_str());
        return true;
    }
    std::string text;
    if (!files->getContents(path, &text)) {
        ZLOGE("settings: %s cannot be read; using the defaults", path.c_str());
        return false;
    }
    return loadFromString(text, path);
}

bool Settings::loadFromString(const std::string& json, const std::string& origin) {
    Settings& s = get();
    s = Settings();
    cJSON* root = cJSON_ParseWithLength(json.data(), json.size());
    // cJSON_IsObject is false for null and cJSON_Delete accepts null, so text that fails to parse
    // and valid JSON of another type, such as [], share this branch.
    if (!cJSON_IsObject(root)) {
        ZLOGE("settings %s: not a JSON object; using the defaults", origin.c_str());
        cJSON_Delete(root);
        return false;
    }
    // Members are applied in file order, so for a name given twice with good values the later one
    // wins: 3 and then 8 leaves 8.
    for (cJSON* item = root->child; item; item = item->next) {
        std::string key = item->string ? item->string : "";
        if (key == "analyticsAppKey") {
            // The key's content never reaches the log, not even when it is wrong.
            if (cJSON_IsString(item) &&
                (item->valuestring[0] == '\0' || isValidAppKey(item->valuestring)))
                s.analyticsAppKey = item->valuestring;
            else
                warnValue(origin, "analyticsAppKey", "24 hexadecimal characters or empty");
        } else if (key == "configBaseUrl") {
            std::string url = cJSON_IsString(item) ? item->valuestring : "";
            while (!url.empty() && url.back() == '/') url.pop_back();
            if (cJSON_IsString(item) && (url.empty() || isValidBaseUrl(url)))
                s.configBaseUrl = url;
            else
                warnValue(origin, "configBaseUrl",
                          "an http:// or https:// address without credentials, query or "
                          "fragment, or empty");
        } else if (key == "contactAddress") {
            // Empty text is refused here, unlike for the two members above, so there is an address
            // to open even when the file blanks it.
            if (cJSON_IsString(item) && isValidContactAddress(item->valuestring))
                s.contactAddress = item->valuestring;
            else
                warnValue(origin, "contactAddress", "a mailto: or http(s):// address");
        } else if (key == "bannerHeight") {
            // The range test comes before the cast, because converting a double that does not fit
            // an int is undefined. The floor test refuses 12.5 but lets 1e2 through as 100.
            double v = cJSON_IsNumber(item) ? item->valuedouble : -1;
            if (cJSON_IsNumber(item) && v >= 0 && v <= kMaxBannerHeight && v == std::floor(v))
                s.bannerHeight = static_cast<int>(v);
            else
                warnValue(origin, "bannerHeight", "a whole number from 0 to 2000");
        } else if (key == "interstitial") {
            if (cJSON_IsBool(item))
                s.interstitial = cJSON_IsTrue(item);
            else
                warnValue(origin, "interstitial", "true or false");
        } else if (key == "videosPerDay") {
            double v = cJSON_IsNumber(item) ? item->valuedouble : -1;
            if (cJSON_IsNumber(item) && v >= 0 && v <= kMaxVideosPerDay && v == std::floor(v))
                s.videosPerDay = static_cast<int>(v);
            else
                warnValue(origin, "videosPerDay", "a whole number from 0 to 1000");
        } else if (key == "keepReplays") {
            if (cJSON_IsBool(item))
                s.keepReplays = cJSON_IsTrue(item);
            else
                warnValue(origin, "keepReplays", "true or false");
        } else {
            ZLOGW("settings %s: unknown member \"%s\" ignored", origin.c_str(), key.c_str());
        }
    }
    // The strings were copied into the settings, so the tree can go.
    cJSON_Delete(root);
    ZLOGI("settings %s: analytics key %s, configuration server %s, interstitials %s",
          origin.c_str(), s.analyticsAppKey.empty() ? "not set" : "set",
          s.configBaseUrl.empty() ? "not set" : s.configBaseUrl.c_str(),
          s.interstitial ? "on" : "off");
    // Also true when single members were refused; false is kept for text that is not a JSON
    // object.
    return true;
}

}  // namespace zs
