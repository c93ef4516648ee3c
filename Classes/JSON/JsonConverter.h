#pragma once
// Turns JSON text (parsed with cJSON) into the engine's value objects: an object becomes a
// Dictionary keyed by member name (a repeated name keeps the last value), an array an Array, a
// string a String, null the Null marker, true/false the Numbers 1/0, and a number a Number
// (double value; its integer value is the double truncated toward zero).

#include <cJSON.h>

#include <cstddef>
#include <string>

#include "engine/base/Value.h"

class JsonConverter {
  public:
    // Parses exactly `length` bytes (a trailing zero byte is allowed). Answers an autoreleased
    // Dictionary, or null when the text does not parse (the error position is logged as
    // "JSON:%s" and, when `errorAt` is given, stored there) or when its top-level value is not
    // an object.
    static ze::Dictionary* dictionaryFrom(const char* text, size_t length,
                                          std::string* errorAt = nullptr);
    static ze::Dictionary* dictionaryFrom(const std::string& text, std::string* errorAt = nullptr) {
        return dictionaryFrom(text.data(), text.size(), errorAt);
    }
    // One parsed value as a value object (autoreleased); null for a null item pointer.
    static ze::Ref* objectFrom(const cJSON* item);

    // Strict syntax: whether the `length` bytes are exactly one JSON value (RFC 8259), with
    // only spaces, tabs, line feeds and carriage returns around and between its tokens. cJSON
    // alone is looser: it takes any control byte, a NUL included, for white space, and stops at
    // the end of the first value. Answers npos when the text is sound, else the offset of the
    // first byte at fault; `why` (when given) then gets "a NUL byte", "text after the end of
    // the value" or "" for any other fault. Nesting deeper than kMaxDepth is a fault.
    static constexpr size_t kMaxDepth = 512;
    static size_t syntaxErrorAt(const char* text, size_t length, const char** why = nullptr);
    // The text from `from`, short and printable (the log line of a parse failure).
    static std::string excerpt(const char* from, const char* end);
};
