/*
 * Both functions lock one mutex, so a reseed never lands inside another thread's step.
 */
#include "win/crt.h"

#include <mutex>

namespace {

std::mutex g_randLock;
CrtRandom g_rand(1);

}  // namespace

int lx_rand() {
  std::lock_guard<std::mutex> lock(g_randLock);
  return g_rand.Next();
}

void lx_srand(unsigned seed) {
  std::lock_guard<std::mutex> lock(g_randLock);
  g_rand.Seed(seed);
}
