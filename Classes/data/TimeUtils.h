#pragma once
// Time helpers on the platform clock.

#include <cstdint>
#include <string>

// The platform's millisecond clock, low 32 bits. Stored clock values and their differences
// are taken modulo 2^32 (unsigned subtraction), so intervals up to about 49 days measure right.
uint32_t getCurrentTimeMills();

// The wall clock in milliseconds since the epoch, whole (64 bits). Unlike the counter above it
// tells an earlier moment from one long ago, so it shows when the device's clock was set back.
int64_t getWallClockMillis();

// Today's local date, "%d-%02d-%02d" (year, month 1-12, day of the month).
std::string getCurrentDate();
