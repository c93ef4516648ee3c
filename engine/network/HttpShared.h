#pragma once
// Internal: what both transports of HttpClient share (curl on the desktop, the browser's fetch
// in the page): the address and header checks, and one request's way from send() to its
// callback.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/HttpClient.h"

namespace ze {

class Scheduler;

namespace http {

struct TransferResult {
    bool succeed = false;
    long code = 0;
    std::string error;  // "" when succeeded
};

// The host part of an absolute URL ("" when there is none): no scheme, user, port or path.
std::string hostOf(const std::string& url);

// A header line must not smuggle in a line break, and needs a name.
bool isValidHeaderLine(const std::string& h);

// One request from send() to its callback. The references are taken and dropped on the main
// thread only (reference counts are not atomic).
struct Exchange {
    HttpRequest* request = nullptr;    // retained
    HttpResponse* response = nullptr;  // retained
    std::string url, host;             // host "(no host)" when the address has none
    HttpSettings settings;
    Scheduler* scheduler = nullptr;
    uint64_t generation = 0;  // the scheduler's generation when sent
    TransferResult result;
    bool finished = false;

    // Logs the GET, takes the request and a fresh response, keeps the well-formed header lines
    // in `headers` (the others are logged and dropped) and the director's scheduler. False when
    // there is no scheduler to deliver the reply (logged, with the error set): finish it then.
    bool begin(HttpRequest* sent, const HttpSettings& with, std::vector<std::string>* headers);

    // Main thread: runs the callback (when asked, and unless the scheduler was reset since the
    // request was sent) and drops the references. False when it had finished already.
    bool finish(bool runCallback);
};

}  // namespace http
}  // namespace ze
