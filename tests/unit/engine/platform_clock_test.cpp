/*
 * Checks the virtual clock's 32-bit counter and calendar, the switching of the process-wide clock,
 * and the real clock against system time. The fixture pins the zone to UTC, so calendar fields can
 * be compared with fixed values. It also uninstalls the clock after each test, because an
 * installed one may live on the test's own stack.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "engine/platform/Clock.h"
#include "platform_test_support.h"

namespace ze {
namespace {

// Runs with the local time zone set to UTC, restored afterwards.
class PlatformClock : public ::testing::Test {
  protected:
    void SetUp() override { tzset(); }
    void TearDown() override {
        // The variable has to be back before tzset() reads it, or later tests in the process would
        // go on in UTC.
        m_tz.reset();
        tzset();
        Clock::set(nullptr);
    }
    // Set during construction, so TZ is already in place when SetUp() calls tzset().
    std::optional<test::ScopedEnv> m_tz{std::in_place, "TZ", std::string("UTC")};
};

TEST_F(PlatformClock, VirtualMillisWrapAt32Bits) {
    VirtualClock c(0xFFFFFF00u);
    uint32_t before = c.millis();
    // 0xFFFFFF00 + 0x200 is 0x100000100, and only the low 32 bits, 0x100, remain.
    c.advanceMillis(0x200);
    EXPECT_EQ(c.millis(), 0x100u);
    EXPECT_EQ(static_cast<uint32_t>(c.millis() - before), 0x200u);  // differences survive the wrap
    c.advanceMillis((1ull << 32) + 5);                              // a whole turn and a bit
    EXPECT_EQ(c.millis(), 0x105u);
    c.setMillis(7);
    EXPECT_EQ(c.millis(), 7u);
}

TEST_F(PlatformClock, VirtualDateFollowsElapsedTime) {
    VirtualClock c(0, 1798761600);  // 2027-01-01 00:00:00 UTC, a Friday
    LocalDate d = c.localDate();
    EXPECT_EQ(d.year, 2027);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 0);
    EXPECT_EQ(d.weekday, 5);
    EXPECT_EQ(d.yearDay, 0);

    c.advanceMillis(86400000ull - 1);
    d = c.localDate();
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.second, 59);
    c.advanceMillis(1);
    EXPECT_EQ(c.localDate().day, 2);

    // The date keeps counting past a wrap of the millisecond counter.
    c.advanceMillis(1ull << 32);  // 49 days, 17:02:47.296
    // 2 January 00:00 plus 49 days is 20 February, with 17 hours left over.
    d = c.localDate();
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 20);
    EXPECT_EQ(d.hour, 17);

    c.setEpochSeconds(1835481600);  // 2028-03-01, after a leap day
    d = c.localDate();
    EXPECT_EQ(d.year, 2028);
    EXPECT_EQ(d.month, 3);
    // Counted from zero: the 31 days of January and 29 of February come before 1 March.
    EXPECT_EQ(d.yearDay, 60);
}

TEST_F(PlatformClock, InstalledClockIsTheProcessClock) {
    VirtualClock v(1234);
    Clock::set(&v);
    EXPECT_EQ(Clock::get(), &v);
    EXPECT_EQ(Clock::get()->millis(), 1234u);
    Clock::set(nullptr);
    EXPECT_NE(dynamic_cast<RealClock*>(Clock::get()), nullptr);
}

TEST_F(PlatformClock, RealClockIsWallTimeOfDayInMilliseconds) {
    RealClock c;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // Sampled before the clock is read, so the unsigned difference is the short time in between,
    // even across a wrap.
    uint32_t expected = static_cast<uint32_t>(ms);
    EXPECT_LT(static_cast<uint32_t>(c.millis() - expected), 1000u);
    time_t now = time(nullptr);
    struct tm tmv {};
    gmtime_r(&now, &tmv);
    LocalDate d = c.localDate();
    EXPECT_EQ(d.year, tmv.tm_year + 1900);
    EXPECT_EQ(d.month, tmv.tm_mon + 1);
    EXPECT_EQ(d.day, tmv.tm_mday);
}

}  // namespace
}  // namespace ze
