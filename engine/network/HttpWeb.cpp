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
#include "engine/network/HttpTransfer.h"
#include "engine/scene/Director.h"

namespace ze {

HttpRequest* HttpRequest::create() {
    auto* r = new HttpRequest();
    r->autorelease();
    return r;
}

HttpResponse* HttpResponse::create(HttpRequest* request) {
    auto* r = new HttpResponse();
    r->m_request = request;
    r->autorelease();
    return r;
}

namespace http {

std::string hostOf(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? "" : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

void ensureCurlInitialised() {}
void setCurlLibraryName(const std::string&) {}

}  // namespace http

namespace {

std::string lowerScheme(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    std::string s = url.substr(0, scheme);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isValidHeaderLine(const std::string& h) {
    return h.find_first_of("\r\n") == std::string::npos && h.find(':') != std::string::npos &&
           h[0] != ':';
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

struct Job {
    HttpRequest* request = nullptr;    // retained
    HttpResponse* response = nullptr;  // retained
    std::string url, host;
    std::vector<std::string> headerText;  // name, value, name, value...
    std::vector<const char*> headerPtrs;  // into headerText, null-terminated
    HttpSettings settings;
    Scheduler* scheduler = nullptr;
    uint64_t generation = 0;
    std::shared_ptr<size_t> pending;
    emscripten_fetch_t* fetch = nullptr;
    double started = 0;
    bool cancelled = false;
    bool closing = false;  // inside our own emscripten_fetch_close
    bool answered = false;
    bool succeed = false;
    long code = 0;
    std::string error;
    bool finished = false;

    void finish(bool runCallback) {
        if (finished) return;
        finished = true;
        if (runCallback && scheduler && scheduler->getGeneration() != generation) {
            ZLOG("HTTP %s: reply dropped (sent before the scheduler was reset)", host.c_str());
            runCallback = false;
        }
        if (runCallback) {
            response->setSucceed(succeed);
            response->setResponseCode(code);
            response->setErrorBuffer(error);
            if (succeed)
                ZLOGI("HTTP %s: %ld, %zu bytes", host.c_str(), code,
                      response->getResponseData()->size());
            else
                ZLOGW("HTTP %s failed (code %ld): %s", host.c_str(), code, error.c_str());
            if (const auto& cb = request->getResponseCallback()) cb(response);
        }
        response->release();
        request->release();
        if (*pending > 0) --*pending;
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
            job->code = 0;
            job->error = "cancelled";
        } else {
            job->code = status == 0xFFFF ? 0 : status;
            std::string lines;
            if (fetch->readyState >= 2) {
                size_t n = emscripten_fetch_get_response_headers_length(fetch);
                if (n > 0) {
                    lines.resize(n);
                    emscripten_fetch_get_response_headers(fetch, lines.data(), n);
                    lines.resize(std::strlen(lines.c_str()));
                }
            }
            if (job->code > 0) {
                std::string block = headerBlock(status, fetch->statusText, lines);
                response->headerBuffer().assign(block.begin(), block.end());
            }
            if (fetch->data && fetch->numBytes > 0) {
                if (fetch->numBytes > job->settings.maxBodyBytes) {
                    ok = false;
                    job->error = "body too large";
                } else {
                    response->bodyBuffer().assign(fetch->data, fetch->data + fetch->numBytes);
                }
            }
            if (job->error.empty()) {
                if (ok && job->code >= 200 && job->code < 300) {
                    job->succeed = true;
                } else if (job->code > 0) {
                    job->error = "HTTP status " + std::to_string(job->code);
                } else {
                    double spent = emscripten_get_now() - job->started;
                    bool timedOut = job->settings.totalTimeoutMs > 0 &&
                                    spent + 50 >= static_cast<double>(job->settings.totalTimeoutMs);
                    job->error = timedOut ? "timed out"
                                          : "no reply (network down, or the server does not allow "
                                            "this page to read it: CORS)";
                }
            }
            if (!job->succeed && job->error == "body too large") response->bodyBuffer().clear();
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
                job->error = "cancelled";
                job->fetch = nullptr;
                forget(job.get());
                deliver(job);
            }
        }
    }
};

HttpClient* HttpClient::getInstance() {
    static HttpClient* instance = new HttpClient();
    return instance;
}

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
    const std::string& url = request->getUrl();
    std::string host = http::hostOf(url);
    ZLOGI("HTTP GET %s (tag \"%s\")", host.empty() ? "(no host)" : host.c_str(),
          request->getTag().c_str());

    auto job = std::make_shared<Job>();
    request->retain();
    job->request = request;
    job->response = HttpResponse::create(request);
    job->response->retain();
    job->url = url;
    job->host = host.empty() ? "(no host)" : host;
    job->settings = m_settings;
    job->pending = m_impl->pending;
    ++*m_impl->pending;
    for (const std::string& h : request->getHeaders()) {
        if (!isValidHeaderLine(h)) {
            ZLOGW("HTTP %s: malformed request header dropped", job->host.c_str());
            continue;
        }
        size_t colon = h.find(':');
        job->headerText.push_back(trim(h.substr(0, colon)));
        job->headerText.push_back(trim(h.substr(colon + 1)));
    }
    job->scheduler = Director::getInstance()->getScheduler();
    if (job->scheduler) job->generation = job->scheduler->getGeneration();
    if (!job->scheduler) {
        ZLOGE("HttpClient::send: no scheduler to deliver the reply");
        job->error = "no scheduler";
        job->finish(true);
        return;
    }
    if (url.empty()) {
        job->error = "empty URL";
        deliver(job);
        return;
    }
    std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https") {
        job->error = "Protocol \"" + scheme + "\" not supported or disabled";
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
