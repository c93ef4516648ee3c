/*
 * Formats printf-style messages, passes them to an optional sink and prints those at or above the
 * current level to stderr. Messages funnel into logMessageV: logMessage packs its variable
 * arguments for it, and assertFailed goes through logMessage at Error level. The level and the
 * sink are globals shared by the whole process.
 */
#include "engine/base/Log.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace ze {

namespace {
LogLevel g_level = LogLevel::Info;
LogSink g_sink = nullptr;

const char* levelTag(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "D";
        case LogLevel::Info:
            return "I";
        case LogLevel::Warning:
            return "W";
        case LogLevel::Error:
            return "E";
        default:
            return "?";
    }
}
}  // namespace

void setLogLevel(LogLevel level) {
    g_level = level;
}
LogLevel getLogLevel() {
    return g_level;
}

// Matching ignores case, so "WARN" gives Warning. On failure `out` is left untouched; it may be
// null when only the answer matters.
bool parseLogLevel(const char* text, LogLevel* out) {
    if (!text) return false;
    std::string s(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    LogLevel l;
    if (s == "debug")
        l = LogLevel::Debug;
    else if (s == "info")
        l = LogLevel::Info;
    else if (s == "warning" || s == "warn")
        l = LogLevel::Warning;
    else if (s == "error")
        l = LogLevel::Error;
    else if (s == "none")
        l = LogLevel::None;
    else
        return false;
    if (out) *out = l;
    return true;
}

void setLogSink(LogSink sink) {
    g_sink = sink;
}

void logMessageV(LogLevel level, const char* fmt, va_list args) {
    if (level == LogLevel::None) return;
    // The sink sees every line (tests check assertion lines regardless of the level).
    if (!g_sink && static_cast<int>(level) < static_cast<int>(g_level)) return;
    char buf[2048];
    va_list copy;
    // Formatting uses up a va_list, so the first pass takes a copy and `args` stays fresh for a
    // second one.
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    std::string line;
    // vsnprintf returns the full length without the terminator: 2047 characters fit in `buf`, 2048
    // need the second pass.
    if (n >= static_cast<int>(sizeof buf)) {
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), fmt, args);
        line.resize(static_cast<size_t>(n));
    } else {
        // A negative result (a formatting error) becomes an empty line.
        line = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (g_sink) g_sink(level, line.c_str());
    // With a sink set, lines below the level get past the first check, so they are stopped here
    // before printing.
    if (static_cast<int>(level) < static_cast<int>(g_level)) return;
    // stderr only: stdout belongs to the automation driver's JSON replies.
    std::fprintf(stderr, "[%s] %s\n", levelTag(level), line.c_str());
}

void logMessage(LogLevel level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logMessageV(level, fmt, args);
    va_end(args);
}

void assertFailed(const char* msg, const char* file, int line) {
    // Keeps only the part after the last slash: "a/b.cpp" is logged as "b.cpp".
    const char* base = file ? std::strrchr(file, '/') : nullptr;
    logMessage(LogLevel::Error, "Assert failed: %s (%s:%d)", msg ? msg : "",
               base ? base + 1 : (file ? file : "?"), line);
}

}  // namespace ze
