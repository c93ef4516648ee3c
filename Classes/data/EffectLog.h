#pragma once
// The sound effects the game played, for the driver: a running count and the latest 200,
// each with its sequence number (from 1) and the time it played (seconds of the runtime).

#include <deque>
#include <string>

class EffectLog {
  public:
    static constexpr size_t kKept = 200;
    struct Entry {
        unsigned seq;
        std::string name;
        double time;
    };

    static EffectLog& get();
    void record(const std::string& name);
    unsigned getCount() const { return m_count; }
    const std::deque<Entry>& getEntries() const { return m_entries; }

  private:
    unsigned m_count = 0;
    std::deque<Entry> m_entries;
};
