// The JSON-to-dictionary converter: JsonConverter::dictionaryFrom on exactly the input bytes
// (objects, arrays, strings, numbers, literals, nesting), and objectFrom on any top-level value.
// The strict syntax check: a fault lies inside the text, and text it accepts cJSON parses.

#include <cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/JSON/JsonConverter.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchDir();  // quiet logs
    {
        std::string errorAt;
        ze::RefPtr<ze::Dictionary> dict =
            JsonConverter::dictionaryFrom(reinterpret_cast<const char*>(data), size, &errorAt);
        fuzz::keep(fuzz::walk(dict.get()) + static_cast<double>(errorAt.size()));
        if (cJSON* root = cJSON_ParseWithLength(reinterpret_cast<const char*>(data), size)) {
            ze::RefPtr<ze::Ref> value = JsonConverter::objectFrom(root);
            fuzz::keep(fuzz::walk(value.get()));
            cJSON_Delete(root);
        }
        const char* text = reinterpret_cast<const char*>(data);
        size_t at = JsonConverter::syntaxErrorAt(text, size);
        if (at == std::string::npos) {
            cJSON* strict = cJSON_ParseWithLength(text, size);
            if (!strict) {
                std::fprintf(stderr, "fuzz_json: strict syntax accepted what cJSON refuses\n");
                std::abort();
            }
            cJSON_Delete(strict);
        } else if (at > size) {
            std::fprintf(stderr, "fuzz_json: a fault past the end of the text\n");
            std::abort();
        }
        fuzz::keep(static_cast<double>(at == std::string::npos ? 0 : at));
    }
    fuzz::endFrame();
    return 0;
}
