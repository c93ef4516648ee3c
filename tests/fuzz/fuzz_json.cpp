// The JSON-to-dictionary converter: JsonConverter::dictionaryFrom on exactly the input bytes
// (objects, arrays, strings, numbers, literals, nesting), and objectFrom on any top-level value.

#include <cJSON.h>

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
    }
    fuzz::endFrame();
    return 0;
}
