/*
 * Turns geometry text into points, sizes and rects. The parsers share one number splitter and
 * write their result only after it succeeds, so a rejected string leaves the caller's value
 * untouched.
 */
#include "engine/platform/PlistGeometry.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ze {

namespace {

bool parseNumbers(const std::string& text, size_t expected, float* out) {
    std::string compact;
    compact.reserve(text.size());
    // Braces are dropped without being matched: "{{1,2},{3,4}}" and "1,2,3,4" read the same.
    for (char c : text)
        if (c != '{' && c != '}' && c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
    size_t count = 0;
    size_t pos = 0;
    while (true) {
        size_t comma = compact.find(',', pos);
        std::string part =
            compact.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // Rejects empty text, "1,,2" and a trailing comma; the count check keeps writes inside the
        // caller's array.
        if (part.empty() || count >= expected) return false;
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(part.c_str(), &end);
        // The whole part must be a number: "12px" stops at the p and fails.
        if (end == part.c_str() || *end != '\0' || !std::isfinite(v)) return false;
        out[count++] = static_cast<float>(v);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return count == expected;
}

}  // namespace

bool parsePlistPoint(const std::string& text, Vec2* out) {
    float v[2];
    if (!parseNumbers(text, 2, v)) return false;
    *out = Vec2(v[0], v[1]);
    return true;
}

bool parsePlistSize(const std::string& text, Size* out) {
    float v[2];
    if (!parseNumbers(text, 2, v)) return false;
    *out = Size(v[0], v[1]);
    return true;
}

bool parsePlistRect(const std::string& text, Rect* out) {
    float v[4];
    if (!parseNumbers(text, 4, v)) return false;
    *out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // The slash is kept, so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace ze
