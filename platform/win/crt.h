// The C runtime's pseudo-random generator: a 32-bit
// linear congruential generator (state = state * 214013 + 2531011) whose
// results are bits 16..30 of the state (0..LX_RAND_MAX). Seed 1 (the state
// at program start) gives 41, 18467, 6334, 26500, 19169, ...
//
// lx_rand()/lx_srand() share one state for the whole program, guarded by a
// mutex so that threads may call them. Code that needs a sequence of its own
// (independent of other callers) uses CrtRandom.
#pragma once

#include <cstdint>

#define LX_RAND_MAX 0x7FFF

int lx_rand();
void lx_srand(unsigned seed);

class CrtRandom {
 public:
  explicit CrtRandom(unsigned seed = 1) : m_state(seed) {}
  void Seed(unsigned seed) { m_state = seed; }
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
  }
  int operator()() { return Next(); }
  std::uint32_t State() const { return m_state; }

 private:
  std::uint32_t m_state;
};
