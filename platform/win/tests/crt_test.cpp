/*
 * Checks the random generator, MulDiv, the message and colour macros and the rectangle helpers
 * against fixed numbers. The program-wide generator is shared state, so each test that draws from
 * it seeds it first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win/win.h"

TEST(CrtRandom, SeedOneGivesTheClassicSequence) {
  CrtRandom r(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int e : expected) EXPECT_EQ(r.Next(), e);
}

TEST(CrtRandom, ProgramWideGeneratorFollowsSrand) {
  lx_srand(1);
  EXPECT_EQ(lx_rand(), 41);
  EXPECT_EQ(lx_rand(), 18467);
  lx_srand(1);
  EXPECT_EQ(lx_rand(), 41);
  // Seed 0: state 0 -> 2531011 -> 38
  lx_srand(0);
  // The draw is the state shifted right by 16 bits: 2531011 >> 16 = 38.
  EXPECT_EQ(lx_rand(), 38);
}

TEST(CrtRandom, ResultsStayBelowRandMax) {
  CrtRandom r(12345);
  for (int i = 0; i < 10000; ++i) {
    int v = r();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, LX_RAND_MAX);
  }
}

TEST(CrtRandom, ThreadsShareOneSequenceWithoutLosingDraws) {
  // Four threads draw 1000 numbers each from the shared generator; together
  // they must have consumed exactly the first 4000 numbers of the sequence.
  lx_srand(7);
  // Sized before the threads start, so each thread appends to its own vector and needs no lock.
  std::vector<std::vector<int>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) got[t].push_back(lx_rand());
    });
  for (auto& th : threads) th.join();
  CrtRandom ref(7);
  std::vector<int> all, expect;
  for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
  for (int i = 0; i < 4000; ++i) expect.push_back(ref.Next());
  // The threads interleave in an unknown order, so only the sorted draws can be compared; a lost
  // or doubled draw would still show.
  std::sort(all.begin(), all.end());
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(all, expect);
  // Draw 4001 matches only if exactly 4000 were taken.
  EXPECT_EQ(lx_rand(), ref.Next());
}

// 5*1/2 = 2.5 gives 3 and -2.5 gives -3, whichever operand carries the sign. 0x7FFFFFFF*2/2 needs
// a product wider than 32 bits. A zero divisor and a result that does not fit both give -1.
TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, r;
  } cases[] = {
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, -1, 2, -3},
      {5, 1, -2, -3},
      {-5, -1, -2, -3},
      {7, 1, 3, 2},
      {8, 1, 3, 3},
      {-8, 1, 3, -3},
      {254, 1000000, 10000, 25400},
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {1, 1, 0, -1},
      {0x7FFFFFFF, 2, 1, -1},
      {100, 96, 72, 133},
      {3, 1, 6, 1},
      {2, 1, 6, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.r) << k.a << "*" << k.b << "/" << k.c;
}

TEST(Records, LayoutsAndColours) {
  EXPECT_EQ(sizeof(WINDOWPLACEMENT), 44u);
  EXPECT_EQ(sizeof(RECT), 16u);
  // Red is the lowest byte, so the hexadecimal number reads blue, green, red.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(GetRValue(0x563412u), 0x12);
  EXPECT_EQ(GetGValue(0x563412u), 0x34);
  EXPECT_EQ(GetBValue(0x563412u), 0x56);
  EXPECT_EQ(MAKELONG(0x1234, 0xABCD), static_cast<LONG>(0xABCD1234u));
  EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
  EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
  // 0x201 - 352 = 0xA1: a fixed distance separates the client and non-client button messages.
  EXPECT_EQ(WM_LBUTTONDOWN - 352, WM_NCLBUTTONDOWN);
}

TEST(Records, RectangleHelpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, c{10, 0, 20, 10}, r{};
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(r, (RECT{5, 5, 10, 10}));
  EXPECT_FALSE(IntersectRect(&r, &a, &c));  // touching edges: empty
  EXPECT_EQ(r, (RECT{0, 0, 0, 0}));
  EXPECT_TRUE(UnionRect(&r, &a, &c));
  EXPECT_EQ(r, (RECT{0, 0, 20, 10}));
  // Zero width makes it empty although its height is 5.
  RECT e{3, 3, 3, 8};
  EXPECT_TRUE(UnionRect(&r, &e, &a));  // an empty one is ignored
  EXPECT_EQ(r, a);
  EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));  // right edge is exclusive
}
