/*
 * Handles JSON in two separate ways: a strict check that only scans the bytes, and a conversion
 * that has cJSON build a tree and then walks it to create engine values. The check moves a Scan
 * cursor through the text and keeps the open containers on its own stack instead of recursing, so
 * the cursor's position at a failure is the answer. The conversion does not run the check, so a
 * caller that needs strict syntax has to call syntaxErrorAt itself.
 */
#include "Classes/JSON/JsonConverter.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"

// Stops at `end`, at a NUL or after 40 bytes, so the result is empty when `from` is already at the
// end or on a NUL.
std::string JsonConverter::excerpt(const char* from, const char* end) {
    std::string out;
    for (const char* p = from; p < end && out.size() < 40; ++p) {
        // Where char is signed, bytes from 0x80 up would compare as negative and become spaces; as
        // unsigned values they pass unchanged.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) break;
        out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
    }
    return out;
}

namespace {

// A cursor over the text for the strict syntax check.
struct Scan {
    const char* s;
    size_t n;
    size_t i = 0;

    bool more() const { return i < n; }
    char at() const { return s[i]; }
    void space() {
        while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool digits() {
        size_t from = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    }
    bool hex() {
        char c = i < n ? s[i] : 0;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
            ++i;
            return true;
        }
        return false;
    }
    // A string, from its opening quote; on a fault i is at the byte at fault.
    bool string() {
        if (i >= n || s[i] != '"') return false;
        ++i;
        while (i < n) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            // JSON wants control bytes escaped inside a string, so a raw one is a fault. Bytes
            // from 0x80 up are accepted without a check of their encoding.
            if (c < 0x20) return false;
            if (c != '\\') {
                ++i;
                continue;
            }
            ++i;
            if (i >= n) return false;
            char e = s[i];
            if (e == 'u') {
                ++i;
                for (int k = 0; k < 4; ++k)
                    if (!hex()) return false;
            } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' ||
                       e == 'r' || e == 't') {
                ++i;
            } else {
                return false;
            }
        }
        return false;
    }
    bool number() {
        if (i < n && s[i] == '-') ++i;
        // A leading zero stands alone: of 01 only the 0 is taken, and the caller then finds the 1
        // where a separator or the end should be.
        if (i < n && s[i] == '0')
            ++i;
        else if (!(i < n && s[i] >= '1' && s[i] <= '9') || !digits())
            return false;
        if (i < n && s[i] == '.') {
            ++i;
            if (!digits()) return false;
        }
        if (i < n && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
            if (!digits()) return false;
        }
        return true;
    }
    bool word(const char* w) {
        size_t len = std::char_traits<char>::length(w);
        // The subtraction cannot wrap because i never exceeds n. On a mismatch i stays put, so the
        // caller can try the next word from the same byte.
        if (n - i < len || std::char_traits<char>::compare(s + i, w, len) != 0) return false;
        i += len;
        return true;
    }
    // A member name and its colon, with the space around them.
    bool name() {
        if (!string()) return false;
        space();
        if (i >= n || s[i] != ':') return false;
        ++i;
        space();
        return true;
    }
};

}  // namespace

// Each turn of the outer loop reads one simple value or opens one container; the inner loop then
// closes containers until a comma calls for another value. Empty text is a fault at offset 0, and
// text that ends too early gives an offset equal to `length`. `*why` is written only on a fault.
size_t JsonConverter::syntaxErrorAt(const char* text, size_t length, const char** why) {
    static const char* const kNul = "a NUL byte";
    static const char* const kTrailing = "text after the end of the value";
    static const char* const kOther = "";
    const char* reason = kOther;
    Scan in{text ? text : "", text ? length : 0};
    std::vector<char> open;  // '{' or '[' of every value being read
    bool ok = true;
    in.space();
    while (ok) {
        // A value starts here.
        if (!in.more()) {
            ok = false;
            break;
        }
        char c = in.at();
        bool done = true;  // a whole value was read (false: a container was opened)
        if (c == '{' || c == '[') {
            // Tested before the bracket is consumed, so the 513th nested container is refused at
            // its own bracket, even if it is empty.
            if (open.size() >= kMaxDepth) {
                ok = false;
                break;
            }
            ++in.i;
            in.space();
            char close = c == '{' ? '}' : ']';
            // An empty container is a whole value at once and never goes on the stack.
            if (in.more() && in.at() == close) {
                ++in.i;
            } else {
                open.push_back(c);
                done = false;
                if (c == '{' && !in.name()) ok = false;
            }
        } else if (c == '"') {
            ok = in.string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            ok = in.number();
        } else {
            ok = in.word("true") || in.word("false") || in.word("null");
        }
        if (!ok || !done) continue;
        // After a value: a separator, the end of its container, or the end of the text.
        for (;;) {
            in.space();
            if (open.empty()) break;
            if (!in.more()) {
                ok = false;
                break;
            }
            char close = open.back() == '{' ? '}' : ']';
            if (in.at() == close) {
                ++in.i;
                open.pop_back();
                // A closed container is itself a finished value, so the loop looks again for what
                // follows it.
                continue;
            }
            if (in.at() == ',') {
                ++in.i;
                in.space();
                // A comma must be followed by another member: {"a":1,} fails here at offset 7. In
                // an array the next outer turn finds the fault, at offset 3 for [1,].
                if (open.back() == '{' && !in.name()) ok = false;
                break;
            }
            ok = false;
            break;
        }
        if (ok && open.empty()) {
            if (in.more()) {
                ok = false;
                reason = kTrailing;
            }
            break;
        }
    }
    if (ok) return std::string::npos;
    // This also replaces the trailing-text reason: {} followed by a NUL answers 2 with "a NUL
    // byte".
    if (in.more() && in.at() == '\0') reason = kNul;
    if (why) *why = reason;
    return in.i;
}

ze::Ref* JsonConverter::objectFrom(const cJSON* item) {
    if (!item) return nullptr;
    if (cJSON_IsObject(item)) {
        ze::Dictionary* dict = ze::Dictionary::create();
        for (const cJSON* child = item->child; child; child = child->next) {
            ze::Ref* value = objectFrom(child);
            // A JSON null arrives here as the Null marker, so its name is kept in the dictionary.
            if (value && child->string) dict->setObject(value, child->string);
        }
        return dict;
    }
    if (cJSON_IsArray(item)) {
        ze::Array* array = ze::Array::create();
        for (const cJSON* child = item->child; child; child = child->next)
            if (ze::Ref* value = objectFrom(child)) array->addObject(value);
        return array;
    }
    if (cJSON_IsString(item)) return ze::String::create(item->valuestring ? item->valuestring : "");
    if (cJSON_IsBool(item)) return ze::Number::create(cJSON_IsTrue(item) ? 1.0 : 0.0);
    if (cJSON_IsNumber(item)) return ze::Number::create(item->valuedouble);
    return ze::Null::get();
}

ze::Dictionary* JsonConverter::dictionaryFrom(const char* text, size_t length,
                                              std::string* errorAt) {
    if (errorAt) errorAt->clear();
    if (!text) text = "";
    const char* end = nullptr;
    cJSON* root = cJSON_ParseWithLengthOpts(text, length, &end, 0);
    if (!root) {
        const char* at = end ? end : text;
        // The parser's end pointer is used only if it lies within the text; otherwise the excerpt
        // starts at the beginning.
        if (at < text || at > text + length) at = text;
        std::string where = excerpt(at, text + length);
        ZLOGE("JSON:%s", where.c_str());
        // The excerpt can be empty, and an empty `*errorAt` is what a successful parse leaves, so
        // a fixed phrase stands in for it.
        if (errorAt) *errorAt = where.empty() ? "(end of text)" : where;
        return nullptr;
    }
    ze::Dictionary* dict = nullptr;
    if (cJSON_IsObject(root))
        dict = static_cast<ze::Dictionary*>(objectFrom(root));
    else if (errorAt)
        *errorAt = "(the top-level value is not an object)";
    cJSON_Delete(root);
    return dict;
}
