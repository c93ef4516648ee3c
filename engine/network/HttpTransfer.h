#pragma once
// Internal: one blocking GET on libcurl, and the URL helpers the client logs with.

#include <atomic>
#include <string>
#include <vector>

#include "engine/network/HttpClient.h"

namespace ze::http {

struct TransferResult {
    bool succeed = false;
    long code = 0;
    std::string error;  // "" when succeeded
};

// Performs the GET (blocking; safe on any thread once curl is initialised). Fills `header`
// with the header block as received and `body` with the body. `cancel`, when set during the
// transfer, aborts it.
TransferResult performGet(const std::string& url, const std::vector<std::string>& headers,
                          const HttpSettings& settings, const std::atomic<bool>* cancel,
                          std::vector<char>* header, std::vector<char>* body);

// Initialises libcurl once (call on the main thread before the first transfer).
void ensureCurlInitialised();

// The host part of an absolute URL ("" when there is none): no scheme, user, port or path.
std::string hostOf(const std::string& url);

}  // namespace ze::http
