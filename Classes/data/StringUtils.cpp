#include "Classes/data/StringUtils.h"

#include <cstdint>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

size_t skipBlanks(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

}  // namespace

std::string unsignedLong2Str(unsigned value) {
    return std::to_string(value);
}

unsigned str2UnsignedLong(const std::string& text) {
    uint64_t v = 0;
    for (size_t i = skipBlanks(text); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        if (v > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<unsigned>(v);
}

bool startsWithUnsigned(const std::string& text) {
    size_t i = skipBlanks(text);
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

std::string chars2String(const std::vector<char>& bytes) {
    std::string s(bytes.begin(), bytes.end());
    if (!bytes.empty()) s.push_back('\0');
    return s;
}

std::vector<std::string> splitString(const std::string& text, const std::string& delimiter) {
    if (delimiter.empty()) return {text};
    // Delimiters are looked for in the text only, so that one which could overlap the end of
    // the text (such as "aa" after a text ending in "a") never swallows its last characters:
    // the text after the last delimiter is always the last piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}
