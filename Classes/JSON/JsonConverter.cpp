/*
 * Parses text with cJSON and rebuilds the resulting tree, depth first, as engine value objects.
 * dictionaryFrom owns the cJSON tree from parsing to deletion and hands its root to objectFrom,
 * which calls itself for each member or element. When parsing fails, excerpt turns the failing
 * position into one short line that serves both the log and the caller's message.
 */
#include "Classes/JSON/JsonConverter.h"

#include "engine/base/Log.h"

namespace {

// The text at the failure position, short and printable, for the log line.
std::string excerpt(const char* from, const char* end) {
    std::string out;
    for (const char* p = from; p < end && out.size() < 40; ++p) {
        // Where char is signed, bytes from 0x80 up, as in UTF-8 text, would be negative and pass
        // for control characters; unsigned keeps them unchanged.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) break;
        out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
    }
    return out;
}

}  // namespace

ze::Ref* JsonConverter::objectFrom(const cJSON* item) {
    if (!item) return nullptr;
    if (cJSON_IsObject(item)) {
        ze::Dictionary* dict = ze::Dictionary::create();
        for (const cJSON* child = item->child; child; child = child->next) {
            ze::Ref* value = objectFrom(child);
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
    // The marker is not a null pointer, so the checks above keep it: a null member stays in its
    // Dictionary, and array elements after a null keep their index.
    return ze::Null::get();
}

ze::Dictionary* JsonConverter::dictionaryFrom(const char* text, size_t length,
                                              std::string* errorAt) {
    if (errorAt) errorAt->clear();
    if (!text) text = "";
    const char* end = nullptr;
    // The final 0 lets parsing end after the first complete value, so text behind it does not
    // cause a failure.
    cJSON* root = cJSON_ParseWithLengthOpts(text, length, &end, 0);
    if (!root) {
        const char* at = end ? end : text;
        // Keeps the excerpt inside the caller's buffer. A position equal to text + length is
        // allowed and gives an empty excerpt, reported as "(end of text)".
        if (at < text || at > text + length) at = text;
        std::string where = excerpt(at, text + length);
        ZLOGE("JSON:%s", where.c_str());
        if (errorAt) *errorAt = where.empty() ? "(end of text)" : where;
        return nullptr;
    }
    ze::Dictionary* dict = nullptr;
    if (cJSON_IsObject(root))
        dict = static_cast<ze::Dictionary*>(objectFrom(root));
    else if (errorAt)
        *errorAt = "(the top-level value is not an object)";
    // Reached for an object and for any other root, so neither path leaks the tree.
    cJSON_Delete(root);
    return dict;
}
