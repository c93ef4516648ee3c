#pragma once
// Small helpers for the platform tests: a temporary directory removed afterwards, file
// writing, and an environment variable set for one scope.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace ze::test {

// Each test's folder is "ze-platform-XXXXXX" in the temporary directory.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("ze-platform") {}
};
using testsupport::readFile;
using testsupport::writeFile;

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace ze::test
