/*
 * Carries one GET from sending to its callback, whichever transport does the transfer.
 * Exchange::begin() takes references to the request and a new response, and notes the scheduler
 * with its current generation. The transport then fills the result and the response's buffers, and
 * Exchange::finish() copies the result into the response, runs the callback and drops the
 * references.
 */
#include "engine/network/HttpShared.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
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

HttpClient* HttpClient::getInstance() {
    // Not destroyed at program exit, so the destructor, which waits for the workers, does not run
    // then.
    static HttpClient* instance = new HttpClient();
    return instance;
}

namespace http {

std::string hostOf(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t start = scheme + 3;
    // The authority is cut off first, so an @ or colon in the path or query cannot be mistaken for
    // a user or port separator. From u@host:80 the steps below leave host:80, then host.
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    // A bracketed IPv6 host contains colons itself, so it is taken whole, brackets included,
    // before the port cut.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? "" : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

bool isValidHeaderLine(const std::string& h) {
    // Finding a colon also proves the line is not empty, which makes reading h[0] valid. A name
    // with an empty value passes.
    return h.find_first_of("\r\n") == std::string::npos && h.find(':') != std::string::npos &&
           h[0] != ':';
}

bool Exchange::begin(HttpRequest* sent, const HttpSettings& with,
                     std::vector<std::string>* headers) {
    url = sent->getUrl();
    std::string name = hostOf(url);
    ZLOGI("HTTP GET %s (tag \"%s\")", name.empty() ? "(no host)" : name.c_str(),
          sent->getTag().c_str());
    sent->retain();
    request = sent;
    response = HttpResponse::create(sent);
    // create() returns an autoreleased object; this reference keeps it alive until finish().
    response->retain();
    host = name.empty() ? "(no host)" : name;
    settings = with;
    for (const std::string& h : sent->getHeaders()) {
        if (isValidHeaderLine(h))
            headers->push_back(h);
        else
            ZLOGW("HTTP %s: malformed request header dropped", host.c_str());
    }
    scheduler = Director::getInstance()->getScheduler();
    if (scheduler) generation = scheduler->getGeneration();
    if (!scheduler) {
        ZLOGE("HttpClient::send: no scheduler to deliver the reply");
        result.error = "no scheduler";
        return false;
    }
    return true;
}

bool Exchange::finish(bool runCallback) {
    if (finished) return false;
    // Set before the callback runs, so a repeated call, such as the one from Job's destructor,
    // cannot release twice.
    finished = true;
    // Without a scheduler this check is passed over, so that failure still reaches the callback.
    if (runCallback && scheduler && scheduler->getGeneration() != generation) {
        ZLOG("HTTP %s: reply dropped (sent before the scheduler was reset)", host.c_str());
        runCallback = false;
    }
    if (runCallback) {
        response->setSucceed(result.succeed);
        response->setResponseCode(result.code);
        response->setErrorBuffer(result.error);
        if (result.succeed)
            ZLOGI("HTTP %s: %ld, %zu bytes", host.c_str(), result.code,
                  response->getResponseData()->size());
        else
            ZLOGW("HTTP %s failed (code %ld): %s", host.c_str(), result.code, result.error.c_str());
        if (const auto& cb = request->getResponseCallback()) cb(response);
    }
    // Released only after the callback, which uses both objects; a callback that wants the
    // response later must retain it.
    response->release();
    request->release();
    return true;
}

}  // namespace http
}  // namespace ze
