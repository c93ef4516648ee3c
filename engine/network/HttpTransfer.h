#pragma once
// Internal: one blocking GET on libcurl.

#include <atomic>
#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/network/HttpShared.h"

namespace ze::http {

// Performs the GET (blocking; safe on any thread once curl is initialised). Fills `header`
// with the header block as received and `body` with the body. `cancel`, when set during the
// transfer, aborts it.
TransferResult performGet(const std::string& url, const std::vector<std::string>& headers,
                          const HttpSettings& settings, const std::atomic<bool>* cancel,
                          std::vector<char>* header, std::vector<char>* body);

// Initialises libcurl once (call on the main thread before the first transfer).
void ensureCurlInitialised();

}  // namespace ze::http
