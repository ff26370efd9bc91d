// The built-in digital filters: sizes, flags, weights and statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "grid_fixtures.h"
#include "meshcraft/DigitalFilter.h"
#include "meshcraft/Grid.h"
#include "test_support.h"
#include "win/crt.h"

using namespace grd;

namespace {

// New hands over ownership, so the pointer goes straight into a unique_ptr.
std::unique_ptr<CDigitalFilter> Make(int kind) { return std::unique_ptr<CDigitalFilter>(CDigitalFilter::New(kind)); }

// Every cell starts as present; tests clear the flag on single cells to stand for missing
// neighbours.
CFilterWindow Window(const std::vector<double>& values) {
  CFilterWindow w;
  for (double v : values) w.push_back({v, true});
  return w;
}

// The window is taken by value, so a caller can evaluate the same one again whatever Evaluate does
// to its cells. On failure the result is a marker value, which makes a comparison with a real
// answer fail even when ok is not asked for.
double Eval(const CDigitalFilter& f, CFilterWindow w, bool* ok = nullptr) {
  double out = -12345.0;
  bool r = f.Evaluate(w, out);
  if (ok) *ok = r;
  return r ? out : -12345.0;
}

using grdtest::RandomGrid;

// Row-major order: the weight at (r, c) has index r * nCol + c, so the centre of a 5 x 5 kernel is
// index 12 and that of a 3 x 3 kernel index 4.
std::vector<double> Weights(const CDigitalFilter& f) {
  std::vector<double> w;
  for (int r = 0; r < f.nRow(); ++r)
    for (int c = 0; c < f.nCol(); ++c) w.push_back(f.Weight(r, c));
  return w;
}

}  // namespace

// The flags are sums of bits. Bit 8 goes with a first parameter and bit 16 with a second, so 27 =
// 16 + 8 + 2 + 1 has both while 11 = 8 + 2 + 1 has only the first.
TEST(BuiltinFilters, SizesAndFlagsOfEveryKind) {
  for (int kind = 0; kind < 64; ++kind) {
    auto f = Make(kind);
    int size = 5, flags;
    if (kind <= 4) {
      const int kFlags[] = {3, 11, 27, 11, 7};
      flags = kFlags[kind];
    } else if (kind <= 48) {
      flags = 1;
      size = kind == 29 ? 7 : (kind == 30 ? 9 : 3);
    } else if (kind <= 58) {
      flags = 2;
    } else if (kind == 59) {
      flags = 10;
    } else {
      flags = 0;
      size = 3;
    }
    EXPECT_EQ(f->Flags(), flags) << kind;
    EXPECT_EQ(f->nRow(), size) << kind;
    EXPECT_EQ(f->nCol(), size) << kind;
    EXPECT_EQ(f->EdgeMethod(), 0);
    EXPECT_EQ(f->BlankMethod(), 0);
    EXPECT_EQ(f->EdgeFill(), 0.0);
    EXPECT_EQ(f->BlankFill(), 0.0);
    EXPECT_EQ(f->Param1Prop() != nullptr, (flags & 8) != 0) << kind;
    EXPECT_EQ(f->Param2Prop() != nullptr, (flags & 0x10) != 0) << kind;
  }
}

TEST(BuiltinFilters, UnknownKindsAreInternalErrors) {
  grdtest::ScopedRecorder rec;
  for (int kind : {64, -1}) {
    try {
      // The delete runs only if New wrongly returns, so that this failure does not leak as well.
      delete CDigitalFilter::New(kind);
      ADD_FAILURE() << kind;
    } catch (int id) {
      EXPECT_EQ(id, 25001);
    }
  }
  EXPECT_EQ(rec->Errors().size(), 2u);
}

TEST(BuiltinFilters, MovingAverageWeights) {
  auto f = Make(0);
  EXPECT_EQ(Weights(*f), std::vector<double>(25, 1.0));
  f->Resize(3, 3);
  EXPECT_EQ(f->nRow(), 3);
  EXPECT_EQ(Weights(*f), std::vector<double>(9, 1.0));
}

TEST(BuiltinFilters, DistanceWeighting) {
  auto f = Make(1);
  EXPECT_EQ(f->Param1(), 1.0);
  EXPECT_STREQ(f->Param1Prop()->name, "Power");
  EXPECT_EQ(f->Param1Prop()->minimum, 0.0);
  EXPECT_EQ(f->Param1Prop()->maximum, 100.0);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      // The weight depends on the square ring around the centre, not on true distance: rings 0, 1
      // and 2 give 1, 2/3 and 1/3.
      const int ring = std::max(std::abs(r - 2), std::abs(c - 2));
      EXPECT_NEAR(f->Weight(r, c), 1.0 - ring / 3.0, 1e-15) << r << "," << c;
    }
  }
  f->Param1(2.0);
  // The corner is on ring 2, so power 2 gives (1/3)^2 = 1/9.
  EXPECT_NEAR(f->Weight(0, 0), 1.0 / 9, 1e-15);
  f->Param1(250.0);  // not clamped to the descriptor's range
  EXPECT_EQ(f->Param1(), 250.0);
}

TEST(BuiltinFilters, InverseDistance) {
  auto f = Make(2);
  // The inverse of the centre's zero distance is undefined, so the second parameter supplies that
  // weight, 2 by default. Elsewhere it is 1 / sqrt(dr^2 + dc^2).
  EXPECT_EQ(f->Weight(2, 2), 2.0);
  EXPECT_EQ(f->Weight(1, 2), 1.0);
  EXPECT_EQ(f->Weight(2, 3), 1.0);
  EXPECT_NEAR(f->Weight(1, 1), 1.0 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(f->Weight(0, 1), 1.0 / std::sqrt(5.0), 1e-15);
  const std::vector<double> before = Weights(*f);
  f->Param2(5.0);
  std::vector<double> after = Weights(*f);
  EXPECT_EQ(after[12], 5.0);
  // Putting the old centre back lets one comparison show that the parameter changed no other
  // weight.
  after[12] = 2.0;
  EXPECT_EQ(after, before);
  EXPECT_STREQ(f->Param2Prop()->name, "Central Weight");
  EXPECT_EQ(f->Param2Prop()->minimum, -1.7976931348623157e308);
}

TEST(BuiltinFilters, GaussianLowPass) {
  auto f = Make(3);
  EXPECT_EQ(f->Param1(), 4.0);
  EXPECT_STREQ(f->Param1Prop()->name, "Alpha");
  EXPECT_EQ(f->Weight(2, 2), 1.0);
  // Offsets are divided by the half size, so the corner is (1, 1) and its weight exp(-4 * (1 +
  // 1)). An edge middle has one unit offset and gets exp(-4).
  EXPECT_NEAR(f->Weight(0, 0), std::exp(-8.0), 1e-18);
  EXPECT_NEAR(f->Weight(4, 2), std::exp(-4.0), 1e-17);
  // The half height is now 0, so the row term must drop out rather than divide by zero.
  f->Resize(1, 5);  // one row: no spread across rows
  EXPECT_NEAR(f->Weight(0, 0), std::exp(-4.0), 1e-17);
  EXPECT_EQ(f->Weight(0, 2), 1.0);
}

TEST(BuiltinFilters, UserDefinedWeights) {
  auto f = Make(4);
  std::vector<double> expected(25, 0.0);
  expected[12] = 1.0;
  EXPECT_EQ(Weights(*f), expected);
  f->Weight(0, 0, 3.0);
  EXPECT_EQ(f->Weight(0, 0), 3.0);
  // The recorder receives the reports of the two internal errors provoked below.
  grdtest::ScopedRecorder rec;
  EXPECT_THROW(f->Weight(5, 0, 1.0), int);  // outside the kernel
  EXPECT_THROW(f->Weight(0, -1), int);
  f->Resize(3, 3);  // restores the centre-only pattern
  expected.assign(9, 0.0);
  expected[4] = 1.0;
  EXPECT_EQ(Weights(*f), expected);
}

TEST(BuiltinFilters, SomeFixedKernels) {
  EXPECT_EQ(Weights(*Make(12)), (std::vector<double>{-1, -1, -1, -1, 9, -1, -1, -1, -1}));
  EXPECT_EQ(Weights(*Make(16)), (std::vector<double>{0, 0, 0, 0, 1, 0, -1, 0, 0}));
  // The constant has nine decimals and is compared exactly, so replacing it by sqrt(2.0) would
  // fail here.
  EXPECT_EQ(Make(22)->Weight(1, 0), 1.414213562);
  EXPECT_EQ(Make(23)->Weight(2, 1), -1.414213562);
  EXPECT_EQ(Make(29)->Weight(3, 3), 16.0);
  EXPECT_EQ(Make(30)->Weight(4, 4), 19.0);
  EXPECT_EQ(Make(30)->Weight(1, 4), -3.0);
  auto fixed = Make(7);
  fixed->Resize(5, 5);  // does nothing
  EXPECT_EQ(fixed->nRow(), 3);
  // Writing a weight of a fixed kernel is ignored without an error; the old value 1 remains.
  fixed->Weight(0, 0, 4.0);
  EXPECT_EQ(fixed->Weight(0, 0), 1.0);
  // Zero-sum kernels of the derivative and Laplacian families.
  for (int kind : {18, 19, 20, 21, 22, 24, 25, 26, 27, 29}) {
    auto w = Weights(*Make(kind));
    EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0.0), 0.0) << kind;
  }
}

TEST(BuiltinFilters, OrderStatisticsOfOneToTwentyFive) {
  std::vector<double> values(25);
  std::iota(values.begin(), values.end(), 1.0);
  // Reversing the first 13 values leaves the window unsorted, so the answers depend on real
  // ordering. Sorted again, the quartiles of 25 values are at indices 25 / 4 = 6 and 3 * 25 / 4 =
  // 18, that is 7 and 19. Kind 54 is the range, 25 - 1.
  std::reverse(values.begin(), values.begin() + 13);
  const struct {
    int kind;
    double expected;
  } cases[] = {{49, 1}, {50, 7}, {51, 13}, {52, 19}, {53, 25}, {54, 24}};
  for (const auto& k : cases) EXPECT_EQ(Eval(*Make(k.kind), Window(values)), k.expected) << k.kind;

  // Absent cells do not count: the present values are 2, 4, ..., 24.
  CFilterWindow w = Window(values);
  for (auto& c : w)
    if (static_cast<int>(c.value) % 2) c.present = false;
  EXPECT_EQ(Eval(*Make(51), w), 14.0);  // index 6 of 12: the upper middle value
  // The indices follow the 12 present values: 12 / 4 = 3 gives 8, and 3 * 12 / 4 = 9 gives 20.
  EXPECT_EQ(Eval(*Make(50), w), 8.0);
  EXPECT_EQ(Eval(*Make(52), w), 20.0);
  for (auto& c : w) c.present = false;
  bool ok = true;
  Eval(*Make(49), w, &ok);
  EXPECT_FALSE(ok);
}

TEST(BuiltinFilters, MomentStatistics) {
  CFilterWindow w = Window({1, 2, 3, 4, 99});
  w[4].present = false;
  // The mean is 2.5 and the squared deviations add up to 5. Division is by n, so the variance is 5
  // / 4 = 1.25, not 5 / 3. The absent 99 takes no part.
  EXPECT_DOUBLE_EQ(Eval(*Make(55), w), std::sqrt(1.25));
  EXPECT_DOUBLE_EQ(Eval(*Make(56), w), 1.25);
  EXPECT_DOUBLE_EQ(Eval(*Make(57), w), std::sqrt(1.25) / 2.5);
  EXPECT_DOUBLE_EQ(Eval(*Make(57), Window({-1, -2, -3, -4})), -std::sqrt(1.25) / 2.5);  // sign of the mean
  for (int kind : {55, 56, 57}) EXPECT_EQ(Eval(*Make(kind), Window(std::vector<double>(25, 7.25))), 0.0);
  // The ratio to a zero mean is defined as 0 instead of infinity.
  EXPECT_EQ(Eval(*Make(57), Window({-1, 1})), 0.0);  // mean 0
}

TEST(BuiltinFilters, MedianDifferenceAndThresholdAveraging) {
  std::vector<double> values(25, 1.0);
  for (int i = 0; i < 12; ++i) values[i] = 0.0;
  values[12] = 10.0;  // the centre; sorted: 12 zeros, 12 ones, 10 -> median 1
  EXPECT_EQ(Eval(*Make(58), Window(values)), 9.0);
  CFilterWindow w = Window(values);
  w[12].present = false;
  // A missing centre yields 0 and still counts as success.
  EXPECT_EQ(Eval(*Make(58), w), 0.0);

  auto f = Make(59);
  EXPECT_STREQ(f->Param1Prop()->name, "Threshold");
  EXPECT_EQ(f->Param1(), 0.0);
  // The mean leaves the centre out: 12 zeros and 12 ones give 0.5. The centre differs from it by
  // 9.5, so a threshold of exactly 9.5 below still keeps the 10.
  EXPECT_DOUBLE_EQ(Eval(*f, Window(values)), 0.5);  // differs from the mean: replaced
  f->Param1(9.5);
  EXPECT_EQ(Eval(*f, Window(values)), 10.0);  // within the threshold: kept
  EXPECT_DOUBLE_EQ(Eval(*f, w), 0.5);         // no centre: the mean
  CFilterWindow lone(25, CFilterCell{0.0, false});
  lone[12] = {3.0, true};
  // With no neighbours there is no mean to compare with, and the centre is returned as it is.
  EXPECT_EQ(Eval(*f, lone), 3.0);
  lone[12].present = false;
  bool ok = true;
  Eval(*f, lone, &ok);
  EXPECT_FALSE(ok);
}

TEST(BuiltinFilters, MedianDifferenceOfABlankCentreIsZero) {
  CGrid in = RandomGrid(7, 7, 21);
  // Node (3, 3) is the middle of the 7 x 7 grid, so its 5 x 5 window is complete and edge handling
  // plays no part.
  in.BlankNode(3, 3);
  auto f = Make(58);
  f->BlankMethod(2);
  CGrid out(in);
  ASSERT_TRUE(f->Apply(in, out, 1));
  EXPECT_EQ(out.GetNode(3, 3), 0.0);
}

TEST(BuiltinFilters, ThresholdZeroReplacesEveryNodeByItsNeighboursMean) {
  CGrid in = RandomGrid(5, 5, 22);
  auto f = Make(59);
  f->Resize(3, 3);
  CGrid out(in);
  ASSERT_TRUE(f->Apply(in, out, 1));
  double sum = 0;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c)
      if (r != 2 || c != 2) sum += in.GetNode(r, c);
  // The divisor is 8 because the node itself is excluded from its own mean.
  EXPECT_DOUBLE_EQ(out.GetNode(2, 2), sum / 8);
}

TEST(BuiltinFilters, CompassOnAPlaneAndOnAFlatWindow) {
  // Values rising along kernel columns: masks 0 and 4 answer -6 and +6;
  // the earlier one wins.
  const CFilterWindow plane = Window({0, 1, 2, 0, 1, 2, 0, 1, 2});
  EXPECT_EQ(Eval(*Make(60), plane), -6.0);
  EXPECT_EQ(Eval(*Make(37), plane), -6.0);
  EXPECT_EQ(Eval(*Make(33), plane), 6.0);
  // A flat window: every mask answers 0, which is the response (not a blank).
  for (int kind = 60; kind <= 63; ++kind) {
    bool ok = false;
    EXPECT_EQ(Eval(*Make(kind), Window(std::vector<double>(9, 4.5)), &ok), 0.0) << kind;
    EXPECT_TRUE(ok) << kind;
  }
  CFilterWindow none(9, CFilterCell{1.0, false});
  bool ok = true;
  // Absent cells fail the evaluation, unlike a flat window, whose answer is a valid 0.
  Eval(*Make(61), none, &ok);
  EXPECT_FALSE(ok);
}

// The Prewitt compass masks 0 to 7 are the kernels of kinds 37, 36, 35, 34,
// 33, 40, 39, 38: the compass answer is the first strongest of them.
TEST(BuiltinFilters, PrewittCompassIsTheStrongestDirectionalKernel) {
  const int order[8] = {37, 36, 35, 34, 33, 40, 39, 38};
  auto compass = Make(60);
  CrtRandom rng(17);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> v(9);
    for (double& x : v) x = rng.Next() % 7;  // small integers: ties happen
    double best = 0.0;
    for (int kind : order) {
      const double r = Eval(*Make(kind), Window(v));
      // The strict comparison keeps the earlier of two equally strong masks, and the sign of the
      // winner is kept. Starting from 0 makes a flat window answer 0.
      if (std::fabs(best) < std::fabs(r)) best = r;
    }
    EXPECT_EQ(Eval(*compass, Window(v)), best) << trial;
  }
}

// Every filter on a grid without blanks: no blank appears where the window
// is complete (edge method 2 completes every window).
TEST(BuiltinFilters, NoBlanksWhereTheInputHasNone) {
  // Unequal row and column counts expose any mix-up of the two. The grid still has complete
  // windows for the largest kernel, 9 x 9, whose border is 4 nodes wide.
  const CGrid in = RandomGrid(12, 13, 31);
  for (int kind = 0; kind < 64; ++kind) {
    auto f = Make(kind);
    for (int edge : {0, 2}) {
      f->EdgeMethod(edge);
      CGrid out(in);
      ASSERT_TRUE(f->Apply(in, out, 1)) << kind;
      // One half size serves both directions because the kernels are square at their default
      // sizes.
      const int h = f->nRow() / 2;
      for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 13; ++c) {
          const bool border = r < h || r >= 12 - h || c < h || c >= 13 - h;
          const double z = out.GetNode(r, c);
          // Under edge method 0 a node whose window leaves the grid must be blank, which is
          // checked as strictly as the values inside.
          if (edge == 0 && border) {
            EXPECT_TRUE(out.IsBlanked(r, c)) << kind;
          } else {
            EXPECT_TRUE(std::isfinite(z) && !out.IsBlanked(r, c))
                << kind << " edge " << edge << " at " << r << "," << c;
          }
        }
      }
    }
  }
}
