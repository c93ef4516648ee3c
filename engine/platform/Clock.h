#pragma once
// The platform clock: a 32-bit millisecond counter (wraps around) and the local date, behind
// one injectable source. The runtime installs the real clock in window mode and a virtual
// clock headless; tests and the driver move the virtual clock without sleeping.

#include <cstdint>
#include <ctime>

namespace ze {

struct LocalDate {
    int year = 1970;  // e.g. 2026
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;  // 0 = Sunday
    int yearDay = 0;  // 0-365
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds, wrapping at 2^32.
    virtual uint32_t millis() const = 0;
    // The wall clock: milliseconds since the epoch (UTC), whole. It can step back when the
    // device's clock is set.
    virtual int64_t epochMillis() const = 0;
    virtual LocalDate localDate() const = 0;

    // The process-wide clock (the real one unless replaced).
    static Clock* get();
    // Installs a clock (not owned; null restores the real clock).
    static void set(Clock* clock);
};

class RealClock : public Clock {
  public:
    uint32_t millis() const override;
    int64_t epochMillis() const override;
    LocalDate localDate() const override;
};

// Starts at a chosen millisecond value and epoch time; moves only when told.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(uint32_t startMillis = 0, int64_t startEpochSeconds = 1798761600);
    uint32_t millis() const override { return m_millis; }
    int64_t epochMillis() const override { return m_epochMs; }
    LocalDate localDate() const override;  // epoch + elapsed, in the local time zone
    void advanceMillis(uint64_t ms);
    void setMillis(uint32_t ms) { m_millis = ms; }  // the wall clock stays where it is
    void setEpochSeconds(int64_t s);                // the wall clock only; the counter stays

  private:
    uint32_t m_millis;
    int64_t m_epochMs;  // wall time in ms
};

}  // namespace ze
