// Runs a fuzz target once over every file of the corpus folders (or files) given on the
// command line, in name order, as libFuzzer would run a corpus with -runs=0. A fault in the
// parser shows as a crash (or, in the sanitizer build, a sanitizer report) naming the file
// that caused it; otherwise the run passes. A folder that is missing or holds no file fails
// the run, because then nothing was tested.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool readAll(const std::filesystem::path& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            size_t before = inputs.size();
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            if (inputs.size() == before) {
                std::fprintf(stderr, "%s: no input file in %s\n", argv[0], argv[i]);
                return 2;
            }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "%s: %s is neither a folder nor a file\n", argv[0], argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    auto start = std::chrono::steady_clock::now();
    for (const auto& path : inputs) {
        std::vector<uint8_t> data;
        if (!readAll(path, &data)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 2;
        }
        // Printed before the run, so that the last line names the input of a crash.
        std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), data.size());
        std::fflush(stderr);
        static const uint8_t kNothing = 0;  // libFuzzer never passes a null pointer either
        LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu inputs replayed without a crash in %.3f s\n", inputs.size(), seconds);
    return 0;
}
