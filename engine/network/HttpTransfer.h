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

// Opens and initialises libcurl once (call on the main thread before the first transfer). The
// library is loaded here, not at launch; when it cannot be loaded, a warning says why and every
// transfer fails with that reason, as a failed request does.
void ensureCurlInitialised();

// The file libcurl is loaded from ("libcurl.so.4"); for tests of a missing library. Takes
// effect at the next transfer.
void setCurlLibraryName(const std::string& name);

}  // namespace ze::http
