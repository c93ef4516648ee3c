#pragma once
// HTTP GET on libcurl. Each request runs on a worker thread; its callback runs on the main
// thread, handed over through the scheduler (Scheduler::performInMainThread). TLS verification
// is on, redirects are not followed, and connect and total time-outs and a body size cap apply
// (a body over the cap fails the request).

#include <functional>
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
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBodyBytes = 64 * 1024;
    std::string caFile;  // "" = system default
};

class HttpClient {
public:
    static HttpClient* getInstance();
    void setSettings(const HttpSettings& s) { m_settings = s; }
    const HttpSettings& getSettings() const { return m_settings; }
    // Queues a GET; the request is retained until its callback has run.
    void send(HttpRequest* request);
    // Requests still running or waiting for their callback.
    size_t pendingCount() const;
    // Waits for workers to finish (shutdown and tests).
    void waitAll();

private:
    HttpSettings m_settings;
    struct Impl;
    Impl* m_impl = nullptr;
};

}  // namespace ze
