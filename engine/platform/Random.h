#pragma once
// Uniform 32-bit random sources. Seedable; the same seed gives the same sequence on every machine.
// getInstance() is the game's one source: every random choice of the game draws from it, and
// nothing else does. effects() is the engine's own source for visual effects (particles), whose
// number of draws depends on frame times; drawing from it never moves the game's sequence.

#include <cstdint>

namespace ze {

class Random {
  public:
    static Random* getInstance();
    static Random* effects();
    void seed(uint64_t s);
    // The whole state, to put the source back exactly where it was (a replay starts from it).
    struct State {
        uint64_t s0 = 0, s1 = 0;
    };
    State getState() const { return {m_state[0], m_state[1]}; }
    // The all-zero state (a fixed point of the generator) is refused: false, nothing changes.
    bool setState(const State& state);
    uint32_t next();  // uniform in [0, 2^32)
    // Convenience: next() % n (n > 0), as the game rules state it.
    uint32_t nextMod(uint32_t n) { return n ? next() % n : 0; }
    // Uniform float in [0,1) and in [-1,1] (for effects).
    float nextFloat01();
    float nextMinus1To1();

  private:
    uint64_t m_state[2] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull};
};

}  // namespace ze
