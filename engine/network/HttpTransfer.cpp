#include "engine/network/HttpTransfer.h"

#include <curl/curl.h>

#include <mutex>

namespace ze::http {

namespace {

// Far above any real header block; a server streaming endless headers is cut off.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

struct Sink {
    std::vector<char>* header;
    std::vector<char>* body;
    size_t maxBody;
    const std::atomic<bool>* cancel;
    bool bodyTooLarge = false;
    bool headerTooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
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

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(user);
    return sink->cancel && sink->cancel->load() ? 1 : 0;
}

}  // namespace

void ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot create a transfer";
        return result;
    }
    Sink sink{header, body, settings.maxBodyBytes, cancel};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // HTTP/1.1 only: callers read the raw header block and match header names as sent, which
    // HTTP/2 would turn to lower case.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    if (settings.connectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    if (settings.totalTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
    // Lets curl refuse a declared Content-Length over the cap before reading the body (curl
    // reads 0 as "no limit"; the write callback enforces the cap in every case).
    if (settings.maxBodyBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(settings.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.code);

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
            result.error = curl_easy_strerror(rc);
        // A broken transfer hands out no partial body.
        body->clear();
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace ze::http
