#pragma once
// A value inside a parsed driver reply by a dotted path of object keys ("map.lives"): null when
// any key on the way is missing.

#include <cJSON.h>

#include <string>

namespace testsupport {

inline const cJSON* jsonAt(const cJSON* o, const std::string& path) {
    size_t start = 0;
    while (o) {
        size_t dot = path.find('.', start);
        o = cJSON_GetObjectItemCaseSensitive(o, path.substr(start, dot - start).c_str());
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return o;
}

}  // namespace testsupport
