// XML property lists: FileUtils::createDictionaryWithContentsOfString, then every value read
// back through the dictionary readers.

#include "engine/platform/FileUtils.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchDir();  // quiet logs
    {
        ze::RefPtr<ze::Dictionary> dict =
            ze::FileUtils::getInstance()->createDictionaryWithContentsOfString(
                fuzz::text(data, size));
        fuzz::keep(fuzz::walk(dict.get()));
    }
    fuzz::endFrame();
    return 0;
}
