// The configuration reply's header block: parseResponseHeader, the "YRK" coin value read the
// way the reply handler reads it, and splitString. Besides crashes, the target stops on a
// result that breaks the helpers' documented contract: the pieces of splitString joined
// with the delimiter give the text back, header names hold no ':' and values no '\n'.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Classes/data/ConfigManager.h"
#include "Classes/data/StringUtils.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

std::string join(const std::vector<std::string>& pieces, const std::string& delimiter) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) out += (i ? delimiter : "") + pieces[i];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchDir();  // quiet logs
    const std::vector<char> bytes(data, data + size);
    std::map<std::string, std::string> headers = parseResponseHeader(bytes);
    for (const auto& [name, value] : headers) {
        check(name.find(':') == std::string::npos, "a header name holds ':'");
        check(value.find('\n') == std::string::npos, "a header value holds a line break");
    }
    auto yrk = headers.find("YRK");
    if (yrk != headers.end() && startsWithUnsigned(yrk->second))
        fuzz::keep(str2UnsignedLong(yrk->second));

    // The first byte picks a delimiter length (0 to 3) taken from the bytes after it.
    const std::string text = fuzz::text(data, size);
    size_t n = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 4;
    std::string delimiter = text.substr(text.empty() ? 0 : 1, n);
    std::string rest = text.size() > 1 + n ? text.substr(1 + n) : std::string();
    for (const std::string& d : {std::string("\n"), std::string("\r\n"), delimiter}) {
        std::vector<std::string> pieces = splitString(rest, d);
        check(!pieces.empty(), "splitString gave no piece");
        if (d.empty())
            check(pieces.size() == 1 && pieces[0] == rest, "empty delimiter split the text");
        else
            check(join(pieces, d) == rest, "splitString pieces do not join back to the text");
    }
    return 0;
}
