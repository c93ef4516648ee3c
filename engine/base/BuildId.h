#pragma once
// The id of this build: the commit its sources were configured from, or "unknown-<version>"
// outside a git checkout.

namespace ze {
const char* buildId();
}  // namespace ze
