#pragma once
// Shared helpers of the fuzz targets: a scratch folder for the parsers that read files, log
// lines formatted and dropped (so that every message is built from the input without filling
// the terminal), and a walk over parsed values that reads every one of them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/render/Renderer.h"

// Undefined behaviour stops the run (as a crash does), so that libFuzzer keeps the input.
// UBSAN_OPTIONS in the environment still overrides this (e.g. with a suppressions file).
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

namespace fuzz {

inline void dropLine(ze::LogLevel, const char*) {}

// The process's own scratch folder (created on first use, removed at exit). Also routes log
// lines to a sink that discards them, unless ZFUZZ_LOG is set (then every line is printed,
// which helps reading what an input does).
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        if (std::getenv("ZFUZZ_LOG")) {
            ze::setLogLevel(ze::LogLevel::Debug);
        } else {
            ze::setLogSink(&dropLine);  // the sink still gets every line, formatted
            ze::setLogLevel(ze::LogLevel::None);
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "zfuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removeAtExit;
        removeAtExit = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return tmpl;
    }();
    return dir;
}

// Replaces the file with exactly these bytes.
inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads every value below `object` through the typed readers the game uses; the sum keeps
// the compiler from dropping the reads.
inline double walk(const ze::Ref* object, int depth = 0) {
    if (!object || depth > 200) return 0;
    double sum = 0;
    if (auto* d = dynamic_cast<const ze::Dictionary*>(object)) {
        for (const auto& [key, value] : *d) {
            sum += static_cast<double>(key.size());
            sum += d->numberForKey(key) + d->intForKey(key) + (d->boolForKey(key) ? 1 : 0);
            sum += static_cast<double>(d->stringForKey(key).size());
            sum += walk(value.get(), depth + 1);
        }
    } else if (auto* a = dynamic_cast<const ze::Array*>(object)) {
        for (size_t i = 0; i < a->count(); ++i) sum += walk(a->objectAtIndex(i), depth + 1);
    } else if (auto* s = dynamic_cast<const ze::String*>(object)) {
        sum += s->intValue() + (s->boolValue() ? 1 : 0) + static_cast<double>(s->length());
        double v = s->doubleValue();
        if (v == v) sum += v;
    } else if (auto* n = dynamic_cast<const ze::Number*>(object)) {
        sum += n->intValue();
    } else if (auto* b = dynamic_cast<const ze::Bool*>(object)) {
        sum += b->getValue() ? 1 : 0;
    }
    return sum;
}

// A small software renderer drawing off screen, made once; its view maps world points to
// pixels one to one (y up).
inline ze::Renderer* offscreen() {
    static ze::Renderer* renderer = [] {
        ze::Renderer* r = ze::Renderer::createOffscreen(64, 64);
        if (!r) std::abort();
        r->setViewTransform(ze::AffineTransform{1, 0, 0, -1, 0, 64});
        return r;
    }();
    return renderer;
}

// Keeps a computed value alive.
inline volatile double kept = 0;
inline void keep(double v) {
    kept = v;
}

// Frees what the parsers handed out autoreleased, as the end of a frame does.
inline void endFrame() {
    ze::AutoreleasePool::getInstance()->clear();
}

}  // namespace fuzz
