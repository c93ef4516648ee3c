// HttpClient in the browser, on emscripten_fetch: the page's own XMLHttpRequest, no thread.
// The behaviour is the desktop's (HttpClient.h): only http and https addresses, a reply succeeds
// on a 2xx status only, any other status still carries its code, headers and body, the header
// block starts with a status line, the total time-out and the body cap apply, and the callback
// runs from the scheduler (a reply that arrives after a scheduler reset is dropped). What a
// browser does its own way: it follows redirects itself, a cross-origin server must allow the
// page (CORS) and expose the headers it wants read, and header names come back in lower case,
// so they are written again in their usual spelling (Content-Type; a one-word name of up to
// three letters in capitals, as YRK).

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpShared.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {

std::string lowerScheme(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    std::string s = url.substr(0, scheme);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// "content-type" -> "Content-Type", "yrk" -> "YRK".
std::string headerName(std::string name) {
    bool word = name.find('-') == std::string::npos && name.size() <= 3;
    bool start = true;
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        c = static_cast<char>((word || start) ? std::toupper(u) : std::tolower(u));
        start = c == '-';
    }
    return name;
}

// The browser's header lines ("name: value" joined by CRLF) as an HTTP/1.1 header block.
std::string headerBlock(unsigned status, const char* statusText, const std::string& lines) {
    std::string out = "HTTP/1.1 " + std::to_string(status);
    if (statusText && statusText[0]) out += std::string(" ") + statusText;
    out += "\r\n";
    size_t pos = 0;
    while (pos < lines.size()) {
        size_t end = lines.find('\n', pos);
        std::string line = lines.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? lines.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        out += headerName(line.substr(0, colon)) + ": " + trim(line.substr(colon + 1)) + "\r\n";
    }
    out += "\r\n";
    return out;
}

struct Job : http::Exchange {
    std::vector<std::string> headerText;  // name, value, name, value...
    std::vector<const char*> headerPtrs;  // into headerText, null-terminated
    std::shared_ptr<size_t> pending;
    emscripten_fetch_t* fetch = nullptr;
    double started = 0;
    bool cancelled = false;
    bool closing = false;  // inside our own emscripten_fetch_close
    bool answered = false;

    void finish(bool runCallback) {
        if (Exchange::finish(runCallback) && *pending > 0) --*pending;
    }
    ~Job() { finish(false); }
};

using JobPtr = std::shared_ptr<Job>;

void deliver(const JobPtr& job) {
    if (!job->scheduler) {
        job->finish(false);
        return;
    }
    job->scheduler->performInMainThread([job] { job->finish(true); });
}

}  // namespace

struct HttpClient::Impl {
    std::vector<JobPtr> running;
    std::shared_ptr<size_t> pending = std::make_shared<size_t>(0);

    void forget(Job* job) {
        running.erase(std::remove_if(running.begin(), running.end(),
                                     [job](const JobPtr& j) { return j.get() == job; }),
                      running.end());
    }

    // Both fetch callbacks: the transfer has ended one way or another.
    static void onDone(emscripten_fetch_t* fetch, bool ok) {
        auto* impl = static_cast<Impl*>(fetch->userData);
        JobPtr job;
        for (const JobPtr& j : impl->running)
            if (j->fetch == fetch) job = j;
        if (!job || job->answered) return;
        job->answered = true;
        HttpResponse* response = job->response;
        unsigned status = fetch->status;
        if (job->cancelled) {
            job->result.code = 0;
            job->result.error = "cancelled";
        } else {
            job->result.code = status == 0xFFFF ? 0 : status;
            std::string lines;
            if (fetch->readyState >= 2) {
                size_t n = emscripten_fetch_get_response_headers_length(fetch);
                if (n > 0) {
                    lines.resize(n);
                    emscripten_fetch_get_response_headers(fetch, lines.data(), n);
                    lines.resize(std::strlen(lines.c_str()));
                }
            }
            if (job->result.code > 0) {
                std::string block = headerBlock(status, fetch->statusText, lines);
                response->headerBuffer().assign(block.begin(), block.end());
            }
            if (fetch->data && fetch->numBytes > 0) {
                if (fetch->numBytes > job->settings.maxBodyBytes) {
                    ok = false;
                    job->result.error = "body too large";
                } else {
                    response->bodyBuffer().assign(fetch->data, fetch->data + fetch->numBytes);
                }
            }
            if (job->result.error.empty()) {
                if (ok && job->result.code >= 200 && job->result.code < 300) {
                    job->result.succeed = true;
                } else if (job->result.code > 0) {
                    job->result.error = "HTTP status " + std::to_string(job->result.code);
                } else {
                    double spent = emscripten_get_now() - job->started;
                    bool timedOut = job->settings.totalTimeoutMs > 0 &&
                                    spent + 50 >= static_cast<double>(job->settings.totalTimeoutMs);
                    job->result.error =
                        timedOut ? "timed out"
                                 : "no reply (network down, or the server does not allow "
                                   "this page to read it: CORS)";
                }
            }
            if (!job->result.succeed && job->result.error == "body too large")
                response->bodyBuffer().clear();
        }
        job->fetch = nullptr;
        if (!job->closing) emscripten_fetch_close(fetch);
        impl->forget(job.get());
        deliver(job);
    }
    static void onSuccess(emscripten_fetch_t* fetch) { onDone(fetch, true); }
    static void onError(emscripten_fetch_t* fetch) { onDone(fetch, false); }

    void cancelAll() {
        std::vector<JobPtr> all = running;
        for (const JobPtr& job : all) {
            if (!job->fetch || job->answered) continue;
            job->cancelled = true;
            job->closing = true;
            emscripten_fetch_t* fetch = job->fetch;
            emscripten_fetch_close(fetch);  // answers through onError at once
            if (!job->answered) {
                job->answered = true;
                job->result.error = "cancelled";
                job->fetch = nullptr;
                forget(job.get());
                deliver(job);
            }
        }
    }
};

HttpClient::~HttpClient() {
    if (!m_impl) return;
    cancelAll();
}

void HttpClient::send(HttpRequest* request) {
    if (!request) {
        ZLOGW("HttpClient::send: no request");
        return;
    }
    if (!m_impl) m_impl = std::make_shared<Impl>();
    auto job = std::make_shared<Job>();
    job->pending = m_impl->pending;
    ++*m_impl->pending;
    std::vector<std::string> headers;
    if (!job->begin(request, m_settings, &headers)) {
        job->finish(true);
        return;
    }
    for (const std::string& h : headers) {
        size_t colon = h.find(':');
        job->headerText.push_back(trim(h.substr(0, colon)));
        job->headerText.push_back(trim(h.substr(colon + 1)));
    }
    const std::string& url = job->url;
    if (url.empty()) {
        job->result.error = "empty URL";
        deliver(job);
        return;
    }
    std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https") {
        job->result.error = "Protocol \"" + scheme + "\" not supported or disabled";
        deliver(job);
        return;
    }
    for (const std::string& t : job->headerText) job->headerPtrs.push_back(t.c_str());
    job->headerPtrs.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = Impl::onSuccess;
    attr.onerror = Impl::onError;
    attr.userData = m_impl.get();
    attr.requestHeaders = job->headerPtrs.size() > 1 ? job->headerPtrs.data() : nullptr;
    attr.timeoutMSecs =
        m_settings.totalTimeoutMs > 0 ? static_cast<unsigned long>(m_settings.totalTimeoutMs) : 0;
    job->started = emscripten_get_now();
    m_impl->running.push_back(job);
    // emscripten_fetch answers asynchronously (an address it cannot even start fails through
    // onerror later), so the job is in the list before any callback can look for it.
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (!job->answered) job->fetch = fetch;
}

size_t HttpClient::threadCount() const {
    return 0;
}

size_t HttpClient::pendingCount() const {
    return m_impl ? *m_impl->pending : 0;
}

void HttpClient::waitAll() {
    // A page cannot wait: transfers still running are answered by the browser later (shutdown
    // cancels them first).
}

void HttpClient::cancelAll() {
    if (m_impl) m_impl->cancelAll();
}

}  // namespace ze

#endif  // __EMSCRIPTEN__
