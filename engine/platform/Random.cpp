#include "engine/platform/Random.h"

namespace ze {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random* Random::getInstance() {
    static Random instance;
    return &instance;
}

Random* Random::effects() {
    static Random instance;
    return &instance;
}

bool Random::setState(const State& state) {
    if (state.s0 == 0 && state.s1 == 0) return false;
    m_state[0] = state.s0;
    m_state[1] = state.s1;
    return true;
}

void Random::seed(uint64_t s) {
    uint64_t x = s;
    m_state[0] = splitmix64(x);
    m_state[1] = splitmix64(x);
    if (m_state[0] == 0 && m_state[1] == 0) m_state[1] = 1;  // the all-zero state is a fixed point
}

// xoroshiro128+; the high half of the sum (its low bits are the weak ones).
uint32_t Random::next() {
    uint64_t s0 = m_state[0];
    uint64_t s1 = m_state[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    m_state[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    m_state[1] = rotl(s1, 37);
    return static_cast<uint32_t>(result >> 32);
}

float Random::nextFloat01() {
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);  // 24 bits: exact in a float
}

float Random::nextMinus1To1() {
    return static_cast<float>(next() >> 8) * (2.0f / 16777215.0f) - 1.0f;  // both ends reachable
}

}  // namespace ze
