/*
 * Checks double-double arithmetic, comparison, parsing and printing. Random normalised operands go
 * through one of nine operations, and operands and result are turned into exact Dyadic numbers, so
 * rounding enters only when the final error ratio is formed. The largest relative error over all
 * rounds is kept with its operation, and one bound is tested at the end. Fixed cases then cover
 * what random operands seldom reach: low parts that decide a floor or a comparison, text that
 * stops early, and digit output.
 */
#include "meshcraft/DoubleDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "exact_dyadic.h"

using grd::CDoubleDouble;
using exact::Dyadic;

namespace {

Dyadic Exact(const CDoubleDouble& x) { return Dyadic(x.hi) + Dyadic(x.lo); }

// The subtraction in the numerator is done exactly before this call; converting first would lose
// the tiny error being measured. The denominator must not be zero.
double Ratio(const Dyadic& num, const Dyadic& den) { return std::fabs(num.ToDouble() / den.ToDouble()); }

CDoubleDouble RandomDD(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(1.0, 2.0), low(-0.5, 0.5);
  std::uniform_int_distribution<int> exponent(-40, 40), sign(0, 1);
  double hi = std::ldexp(unit(rng), exponent(rng)) * (sign(rng) ? -1 : 1);
  // Keeps lo within half a unit in the last place of hi, so that hi + lo rounds back to hi. For hi
  // = 1.5 that unit is 2^-52 and lo stays within 2^-53.
  double lo = low(rng) * std::ldexp(1.0, std::ilogb(hi) - 52);
  return CDoubleDouble(hi, lo);
}

std::string Print(const CDoubleDouble& x, int precision, bool upper = false) {
  std::ostringstream os;
  os.precision(precision);
  if (upper) os << std::uppercase;
  os << x;
  return os.str();
}

}  // namespace

// Each operation on random normalised operands against the exact value of
// the same operation on the operands' exact values (big-integer dyadic
// arithmetic of the test, no rounding anywhere).
TEST(DoubleDouble, RandomOperationsAgreeWithExactArithmetic) {
  std::mt19937_64 rng(20261215);
  std::uniform_int_distribution<int> pick(0, 8);
  double worst = 0;
  int worstOp = -1;
  for (int k = 0; k < 10000; ++k) {
    CDoubleDouble a = RandomDD(rng), b = RandomDD(rng);
    int op = pick(rng);
    if (op == 1 && k % 3 == 0) {
      // Heavy cancellation: b close to a.
      b = CDoubleDouble(a.hi, a.lo * 0.25 + b.lo * 1e-3);
    }
    ASSERT_EQ(a.hi, a.hi + a.lo);
    Dyadic A = Exact(a), B = Exact(b), R;
    double rel = 0;
    switch (op) {
      // When the exact sum is zero there is nothing to divide by; any nonzero result then counts
      // as an error of 1, far over the bound.
      case 0: R = Exact(a + b); rel = (A + B).IsZero() ? R.Sign() != 0 : Ratio(R - (A + B), A + B); break;
      case 1: R = Exact(a - b); rel = (A - B).IsZero() ? R.Sign() != 0 : Ratio(R - (A - B), A - B); break;
      case 2: R = Exact(a * b); rel = Ratio(R - A * B, A * B); break;
      // A quotient is rarely a finite binary fraction, so it is multiplied back: R * B is compared
      // with A. The reciprocal below is tested the same way.
      case 3: R = Exact(a / b); rel = Ratio(R * B - A, A); break;
      // Squaring doubles a small relative error, (1 + e)² being about 1 + 2e, hence the division
      // by 2.
      case 4: R = Exact(sqrt(abs(a))); rel = Ratio(R * R - Exact(abs(a)), Exact(abs(a))) / 2; break;
      case 5: R = Exact(sqr(a)); rel = Ratio(R - A * A, A * A); break;
      case 6: R = Exact(recip(a)); rel = Ratio(R * A - Dyadic(1.0), Dyadic(1.0)); break;
      case 7: R = Exact(a + b.hi); rel = Ratio(R - (A + Dyadic(b.hi)), A + Dyadic(b.hi)); break;
      case 8: R = Exact(7 * a / 3); {
          // 7a/3 = R exactly means 3R = 7A.
          rel = Ratio(R * Dyadic(3.0) - A * Dyadic(7.0), A * Dyadic(7.0));
        }
        break;
    }
    if (rel > worst) {
      worst = rel;
      worstOp = op;
    }
  }
  EXPECT_LT(worst, 1e-30) << "operation " << worstOp;
}

TEST(DoubleDouble, EdgeCases) {
  EXPECT_EQ(sqrt(CDoubleDouble()), CDoubleDouble());
  CDoubleDouble two = sqrt(CDoubleDouble(4.0));
  EXPECT_EQ(two.hi, 2.0);
  EXPECT_EQ(two.lo, 0.0);
  EXPECT_TRUE(std::isnan(sqrt(CDoubleDouble(-1.0)).hi));
  CDoubleDouble x(3.0, 1.0 / 3);
  EXPECT_EQ(npow(x, 0), 1);
  CDoubleDouble inv2 = npow(x, -2), ref = recip(sqr(x));
  EXPECT_LT(std::fabs((inv2 - ref).hi), 1e-31);
  // The high part is already a whole number, so the sign of the low part decides: just under 3
  // floors to 2, just over 3 stays at 3.
  CDoubleDouble f1 = floor(CDoubleDouble(3.0, -1e-20)), f2 = floor(CDoubleDouble(3.0, 1e-20));
  EXPECT_EQ(f1.hi, 2.0);
  EXPECT_EQ(f1.lo, 0.0);
  EXPECT_EQ(f2.hi, 3.0);
  EXPECT_EQ(f2.lo, 0.0);
  EXPECT_EQ(ceil(CDoubleDouble(3.0, 1e-20)), 4);
  // As a plain double 1 + 1e-20 is 1, so these comparisons hold only if the low part is looked at
  // once the high parts tie.
  EXPECT_TRUE(CDoubleDouble(1.0, 1e-20) > 1);
  EXPECT_TRUE(CDoubleDouble(1.0, -1e-20) < 1);
  EXPECT_TRUE(CDoubleDouble(1.0, 0.0) == 1);
  EXPECT_TRUE(1.0 <= CDoubleDouble(1.0, 0.0));
  EXPECT_EQ(CDoubleDouble(2.0, -1e-20).ToInt(), 2);  // the rounded sum, truncated
  EXPECT_EQ(CDoubleDouble(-2.5).ToInt(), -2);
  CDoubleDouble h = hypot(CDoubleDouble(3.0), CDoubleDouble(-4.0));
  EXPECT_LT(std::fabs((h - 5).hi), 1e-30);
  EXPECT_EQ(hypot(CDoubleDouble(0.0), CDoubleDouble(-2.0)), 2);
  // Subtracting the double nearest to pi removes the high part and leaves the low part to be
  // checked.
  EXPECT_LT(std::fabs((CDoubleDouble::Pi - 3.141592653589793).hi - 1.2246467991473532e-16), 1e-30);
  EXPECT_LT(std::fabs((CDoubleDouble::TwoPi - 2 * CDoubleDouble::Pi).hi), 1e-31);
}

// The exponent letter is d or D. An e ends the number, so "1.5e3" reads as 1.5, and the end
// pointer is left on the first unread character.
TEST(DoubleDouble, ParsesDecimalText) {
  struct Case {
    const char* text;
    double hi;
  } cases[] = {
      {"  -1.25d2", -125.0}, {"0.5", 0.5}, {"1.5e3", 1.5}, {"+2D-1", 0.2}, {"12x", 12.0}, {"", 0.0}, {"7.", 7.0},
  };
  for (const Case& c : cases) {
    CDoubleDouble v(c.text);
    EXPECT_EQ(v.hi, c.hi) << c.text;
  }
  const char* end = nullptr;
  CDoubleDouble::FromText("1.5e3", &end);
  EXPECT_STREQ(end, "e3");
  // 0.1 to full double-double precision: 10 x 0.1 is 1 within 1e-31.
  CDoubleDouble tenth("0.1");
  // The double nearest to 0.1 times ten would miss 1 by about 5.6e-17, so this needs a correct low
  // part.
  EXPECT_LT(std::fabs((10 * tenth - 1).hi), 1e-31);
  EXPECT_NE(tenth.lo, 0.0);
}

// Precision counts significant digits and trailing zeros are dropped. An exponent of zero is not
// written; others get a sign and three digits.
TEST(DoubleDouble, WritesWithStreamPrecision) {
  EXPECT_EQ(Print(CDoubleDouble(25.0), 3), "2.5d+001");
  EXPECT_EQ(Print(CDoubleDouble(25.0), 1), "2d+001");
  EXPECT_EQ(Print(CDoubleDouble(-25.0), 3), "-2.5d+001");
  EXPECT_EQ(Print(CDoubleDouble(25.0), 3, true), "2.5D+001");
  EXPECT_EQ(Print(CDoubleDouble(2.0), 3), "2");
  EXPECT_EQ(Print(CDoubleDouble(0.0), 3), "0");
  EXPECT_EQ(Print(CDoubleDouble(std::nan("")), 3), "NaN ");
  EXPECT_EQ(Print(CDoubleDouble(0.015625), 6), "1.5625d-002");
  EXPECT_EQ(Print(CDoubleDouble(1000.0), 4), "1d+003");
  // The next digit of pi is 9, so the expected text shows digits being cut off, not rounded.
  EXPECT_EQ(Print(CDoubleDouble::Pi, 30), "3.14159265358979323846264338327");
  // The fill character is restored.
  std::ostringstream os;
  os.precision(2);
  os << CDoubleDouble(250.0);
  // The exponent is padded with zeros; a fill of '0' left in the stream would print 0007 here.
  os.width(4);
  os << 7;
  EXPECT_EQ(os.str(), "2.5d+002   7");
}
