/*
 * Supplies time either from the system or from a counter moved by hand, whichever source is
 * installed when Clock::get() is called. Both sources turn epoch seconds into calendar fields
 * through one helper, so both dates follow the machine's time zone.
 */
#include "engine/platform/Clock.h"

#include <chrono>

namespace ze {

namespace {

Clock* g_installed = nullptr;

LocalDate toLocalDate(time_t t) {
    struct tm tmv {};
    LocalDate d;
    // If the conversion fails the defaults stand: 1 January 1970, a Thursday.
    if (!localtime_r(&t, &tmv)) return d;
    d.year = tmv.tm_year + 1900;
    d.month = tmv.tm_mon + 1;
    d.day = tmv.tm_mday;
    d.hour = tmv.tm_hour;
    d.minute = tmv.tm_min;
    d.second = tmv.tm_sec;
    d.weekday = tmv.tm_wday;
    d.yearDay = tmv.tm_yday;
    return d;
}

}  // namespace

Clock* Clock::get() {
    static RealClock real;
    return g_installed ? g_installed : &real;
}

void Clock::set(Clock* clock) {
    g_installed = clock;
}

// Wall-clock milliseconds (time of day since the epoch), low 32 bits. A wall clock rather than
// a since-boot counter, because the game stores these values and compares them across runs.
uint32_t RealClock::millis() const {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The cast keeps the value modulo 2^32, so it wraps about every 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

int64_t RealClock::epochMillis() const {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

LocalDate RealClock::localDate() const {
    return toLocalDate(time(nullptr));
}

VirtualClock::VirtualClock(uint32_t startMillis, int64_t startEpochSeconds)
    : m_millis(startMillis), m_epochMs(startEpochSeconds * 1000) {}

LocalDate VirtualClock::localDate() const {
    // Rounds down, also before the epoch: -1 ms gives -((1 + 999) / 1000) = -1, where plain
    // division would give 0.
    int64_t s = m_epochMs >= 0 ? m_epochMs / 1000 : -((-m_epochMs + 999) / 1000);
    return toLocalDate(static_cast<time_t>(s));
}

void VirtualClock::advanceMillis(uint64_t ms) {
    m_millis = static_cast<uint32_t>(m_millis + static_cast<uint32_t>(ms));  // wraps at 2^32
    m_epochMs += static_cast<int64_t>(ms);
}

void VirtualClock::setEpochSeconds(int64_t s) {
    m_epochMs = s * 1000;
}

}  // namespace ze
