#pragma once
// HTTP GET on libcurl. Each request runs on a worker thread; its callback runs on the main
// thread, handed over through the scheduler (Scheduler::performInMainThread). TLS verification
// is on, requests speak HTTP/1.1, redirects are not followed, and connect and total time-outs and a
// body size cap apply (a body over the cap fails the request).
//
// A reply succeeds when the transfer completed and the status code is 2xx. Anything else fails
// with the error text "HTTP status <code>" but still carries its code, headers and body: a 302
// is delivered as it came (its Location is not followed), as are a 304, a 404 or a 500.
// A failed transfer has code 0 (or whatever status line arrived), and curl's error text, or
// "body too large", or "cancelled". Only http and https addresses are accepted. Logs name the
// host only, never the path or query.
//
// Threads: send, setSettings and cancelAll are called on the main thread, which also runs the
// callbacks (during Scheduler::update). The worker only fills the response buffers.
//
// Late replies: a reply whose request was sent before the scheduler was last reset
// (Scheduler::unscheduleAll, as a director reset does) is dropped without its callback, and so
// is one already queued for the main thread at that moment.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace ze {

class HttpResponse;

class HttpRequest : public Ref {
  public:
    using Callback = std::function<void(HttpResponse* response)>;
    static HttpRequest* create();
    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }
    void setHeaders(const std::vector<std::string>& h) { m_headers = h; }
    const std::vector<std::string>& getHeaders() const { return m_headers; }
    void setResponseCallback(Callback cb) { m_callback = std::move(cb); }
    const Callback& getResponseCallback() const { return m_callback; }

  private:
    HttpRequest() = default;
    std::string m_url, m_tag;
    std::vector<std::string> m_headers;
    Callback m_callback;
};

class HttpResponse : public Ref {
  public:
    HttpRequest* getHttpRequest() const { return m_request.get(); }
    bool isSucceed() const { return m_succeed; }
    long getResponseCode() const { return m_code; }
    // The raw header block as received (status line and header lines, CRLF kept).
    const std::vector<char>* getResponseHeader() const { return &m_header; }
    const std::vector<char>* getResponseData() const { return &m_body; }
    const std::string& getErrorBuffer() const { return m_error; }

    // Filled by the client.
    static HttpResponse* create(HttpRequest* request);
    void setSucceed(bool s) { m_succeed = s; }
    void setResponseCode(long c) { m_code = c; }
    std::vector<char>& headerBuffer() { return m_header; }
    std::vector<char>& bodyBuffer() { return m_body; }
    void setErrorBuffer(const std::string& e) { m_error = e; }

  private:
    HttpResponse() = default;
    RefPtr<HttpRequest> m_request;
    bool m_succeed = false;
    long m_code = 0;
    std::vector<char> m_header, m_body;
    std::string m_error;
};

struct HttpSettings {
    long connectTimeoutMs = 5000;  // <= 0: curl's default (300 s)
    long totalTimeoutMs = 15000;   // <= 0: no limit
    size_t maxBodyBytes = 64 * 1024;
    std::string caFile;  // "" = system default
};

class HttpClient {
  public:
    static HttpClient* getInstance();
    // Separate clients are for tests; the game uses getInstance(). Destruction cancels and
    // joins the workers; their callbacks still run on the main thread afterwards.
    HttpClient() = default;
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies to requests sent afterwards.
    void setSettings(const HttpSettings& s) { m_settings = s; }
    const HttpSettings& getSettings() const { return m_settings; }
    // Queues a GET; the request is retained until its callback has run.
    void send(HttpRequest* request);
    // Requests still running or waiting for their callback.
    size_t pendingCount() const;
    // Waits until every transfer has finished (shutdown and tests). Callbacks are not waited
    // for: they run on the main thread during the next scheduler update.
    void waitAll();
    // Aborts the transfers sent so far; each fails with "cancelled" (callbacks still run).
    void cancelAll();
    // Worker threads not joined yet (running, or finished and waiting for the main thread to
    // join them, which it does in the frame after they finish).
    size_t threadCount() const;

  private:
    HttpSettings m_settings;
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace ze
