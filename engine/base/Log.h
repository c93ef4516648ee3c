#pragma once
// Logging with levels, and debug assertions that log and continue (nothing is fatal).

#include <cstdarg>

namespace ze {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, None = 4 };

void setLogLevel(LogLevel level);
LogLevel getLogLevel();
// Parses "debug", "info", "warning"/"warn", "error", "none"; false when unknown.
bool parseLogLevel(const char* text, LogLevel* out);

// Optional sink for tests: receives every emitted line (without the trailing newline).
using LogSink = void (*)(LogLevel, const char* line);
void setLogSink(LogSink sink);

void logMessage(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logMessageV(LogLevel level, const char* fmt, va_list args);

// Logs "Assert failed: <msg>" with file and line; never aborts.
void assertFailed(const char* msg, const char* file, int line);

}  // namespace ze

#define ZLOG(...) ::ze::logMessage(::ze::LogLevel::Debug, __VA_ARGS__)
#define ZLOGI(...) ::ze::logMessage(::ze::LogLevel::Info, __VA_ARGS__)
#define ZLOGW(...) ::ze::logMessage(::ze::LogLevel::Warning, __VA_ARGS__)
#define ZLOGE(...) ::ze::logMessage(::ze::LogLevel::Error, __VA_ARGS__)
#define ZASSERT(cond, msg)                                          \
    do {                                                            \
        if (!(cond)) ::ze::assertFailed((msg), __FILE__, __LINE__); \
    } while (0)
