/*
 * Passes on the engine clock's readings: a 32-bit counter, the full epoch time, and the local date
 * as zero-padded text.
 */
#include "Classes/data/TimeUtils.h"

#include <cstdio>

#include "engine/platform/Clock.h"

uint32_t getCurrentTimeMills() {
    return ze::Clock::get()->millis();
}

int64_t getWallClockMillis() {
    return ze::Clock::get()->epochMillis();
}

std::string getCurrentDate() {
    ze::LocalDate d = ze::Clock::get()->localDate();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}
