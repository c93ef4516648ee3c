#include "engine/network/HttpTransfer.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

#include "engine/base/Log.h"

namespace ze::http {

namespace {

// Far above any real header block; a server streaming endless headers is cut off.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

// The state one transfer shares with its curl callbacks. The buffers and the cancel flag belong to
// performGet's caller and must outlive the call.
struct Sink {
    std::vector<char>* header;
    std::vector<char>* body;
    size_t maxBody;
    const std::atomic<bool>* cancel;
    bool bodyTooLarge = false;
    bool headerTooLarge = false;
};

// Takes a chunk whole or not at all. Returning a count other than n tells curl to fail the
// transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Comparing with the room left avoids an overflow in a sum. With a cap of 65536 and 65000
    // bytes held, a chunk of 536 fits and one of 537 is refused.
    if (n > sink->maxBody - sink->body->size()) {  // body->size() <= maxBody always holds
        sink->bodyTooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (n > kMaxHeaderBytes - sink->header->size()) {
        sink->headerTooLarge = true;
        return 0;
    }
    sink->header->insert(sink->header->end(), data, data + n);
    return n;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. Curl also calls this while no
// data flows, so a stalled transfer can still be cancelled. A null flag means the transfer cannot
// be cancelled.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(user);
    return sink->cancel && sink->cancel->load() ? 1 : 0;
}

// libcurl is opened at the first transfer, not linked: it brings some 25 shared libraries (TLS,
// Kerberos, LDAP, SSH...) whose loading and linking cost every launch about 8 ms before main,
// and most launches make no transfer at all.
struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

struct CurlLibrary {
    std::mutex mutex;
    std::string name = "libcurl.so.4";
    bool tried = false;
    bool initialised = false;
    CurlApi api;
    std::string error;  // why it could not be opened ("" when it was)
};

CurlLibrary& library() {
    static CurlLibrary* lib = new CurlLibrary();  // never destroyed: workers may outlive main
    return *lib;
}

template <typename F>
bool bind(void* handle, const char* symbol, F* to, std::string* error) {
    *to = reinterpret_cast<F>(dlsym(handle, symbol));
    if (!*to && error->empty()) *error = std::string("no ") + symbol;
    return *to != nullptr;
}

// Opens the library once (under the lock). Null, with `error` set, when it cannot be used.
const CurlApi* openLocked(CurlLibrary& lib) {
    if (!lib.tried) {
        lib.tried = true;
        lib.error.clear();
        void* handle = dlopen(lib.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            lib.error = "cannot load " + lib.name + ": " + (why ? why : "unknown error");
        } else {
            CurlApi api;
            std::string missing;
            bool ok = bind(handle, "curl_global_init", &api.globalInit, &missing);
            ok = bind(handle, "curl_easy_init", &api.easyInit, &missing) && ok;
            ok = bind(handle, "curl_easy_setopt", &api.easySetopt, &missing) && ok;
            ok = bind(handle, "curl_easy_perform", &api.easyPerform, &missing) && ok;
            ok = bind(handle, "curl_easy_getinfo", &api.easyGetinfo, &missing) && ok;
            ok = bind(handle, "curl_easy_strerror", &api.easyStrerror, &missing) && ok;
            ok = bind(handle, "curl_easy_cleanup", &api.easyCleanup, &missing) && ok;
            ok = bind(handle, "curl_slist_append", &api.slistAppend, &missing) && ok;
            ok = bind(handle, "curl_slist_free_all", &api.slistFreeAll, &missing) && ok;
            if (ok) {
                lib.api = api;
            } else {
                lib.error = "cannot use " + lib.name + ": " + missing;
                dlclose(handle);
            }
        }
        if (!lib.error.empty()) ZLOGW("HTTP: %s; requests fail", lib.error.c_str());
    }
    if (!lib.error.empty()) return nullptr;
    if (!lib.initialised) {
        lib.initialised = true;
        CURLcode rc = lib.api.globalInit(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) {
            lib.error = std::string("cannot start libcurl: ") + lib.api.easyStrerror(rc);
            ZLOGW("HTTP: %s; requests fail", lib.error.c_str());
            return nullptr;
        }
    }
    return &lib.api;
}

}  // namespace

void ensureCurlInitialised() {
    CurlLibrary& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    openLocked(lib);
}

void setCurlLibraryName(const std::string& name) {
    CurlLibrary& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.name == name) return;
    // A library already opened stays loaded (its functions may be running on a worker); the
    // next request opens the one named.
    lib.name = name;
    lib.tried = lib.initialised = false;
    lib.api = CurlApi();
    lib.error.clear();
}

TransferResult performGet(const std::string& url, const std::vector<std::string>& headers,
                          const HttpSettings& settings, const std::atomic<bool>* cancel,
                          std::vector<char>* header, std::vector<char>* body) {
    TransferResult result;
    header->clear();
    body->clear();
    if (cancel && cancel->load()) {
        result.error = "cancelled";
        return result;
    }
    const CurlApi* api = nullptr;
    {
        CurlLibrary& lib = library();
        std::lock_guard<std::mutex> lock(lib.mutex);
        api = openLocked(lib);
        if (!api) {
            result.error = lib.error;
            return result;
        }
    }
    CURL* curl = api->easyInit();
    if (!curl) {
        result.error = "cannot create a transfer";
        return result;
    }
    Sink sink{header, body, settings.maxBodyBytes, cancel};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = api->slistAppend(list, h.c_str());

    api->easySetopt(curl, CURLOPT_URL, url.c_str());
    api->easySetopt(curl, CURLOPT_HTTPGET, 1L);
    api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (list) api->easySetopt(curl, CURLOPT_HTTPHEADER, list);
    api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // HTTP/1.1 only: callers read the raw header block and match header names as sent, which
    // HTTP/2 would turn to lower case.
    api->easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    api->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) api->easySetopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    if (settings.connectTimeoutMs > 0)
        api->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    if (settings.totalTimeoutMs > 0)
        api->easySetopt(curl, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
    // Lets curl refuse a declared Content-Length over the cap before reading the body (curl
    // reads 0 as "no limit"; the write callback enforces the cap in every case).
    if (settings.maxBodyBytes > 0)
        api->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                        static_cast<curl_off_t>(settings.maxBodyBytes));
    api->easySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    api->easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    api->easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    api->easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    api->easySetopt(curl, CURLOPT_HEADERDATA, &sink);
    api->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    api->easySetopt(curl, CURLOPT_XFERINFODATA, &sink);
    api->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = api->easyPerform(curl);
    api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.code);

    if (rc == CURLE_OK) {
        result.succeed = result.code >= 200 && result.code < 300;
        if (!result.succeed) result.error = "HTTP status " + std::to_string(result.code);
    } else {
        if (sink.bodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            result.error = "body too large";
        else if (sink.headerTooLarge)
            result.error = "header block too large";
        else if (rc == CURLE_ABORTED_BY_CALLBACK)
            result.error = "cancelled";
        else if (errorBuffer[0])
            result.error = errorBuffer;
        else
            result.error = api->easyStrerror(rc);
        // A broken transfer hands out no partial body.
        body->clear();
    }
    api->slistFreeAll(list);
    api->easyCleanup(curl);
    return result;
}

}  // namespace ze::http
