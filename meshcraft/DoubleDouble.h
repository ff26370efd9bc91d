// Double-double arithmetic: a real number held as the unevaluated sum of two
// doubles (about 32 significant decimal digits), built from the error-free
// transformations of IEEE arithmetic. Every building block needs each double
// operation rounded exactly once: no fused multiply-add, no wider
// intermediates (the library is built with -ffp-contract=off).
#pragma once

#include <cmath>
#include <iosfwd>

namespace grd {

class CDoubleDouble {
 public:
  double hi;
  double lo;

  // --- error-free building blocks ------------------------------------------
  static void TwoSum(double a, double b, double& s, double& err) {
    s = a + b;
    double v = s - a;
    err = (a - (s - v)) + (b - v);
  }
  // Requires |a| >= |b|.
  static void QuickTwoSum(double a, double b, double& s, double& err) {
    s = a + b;
    err = b - (s - a);
  }
  static void Split(double a, double& high, double& low) {
    double t = 134217729.0 * a;
    high = t - (t - a);
    low = a - high;
  }
  static void TwoProd(double a, double b, double& p, double& err) {
    p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  }
  static void TwoSquare(double a, double& p, double& err) {
    p = a * a;
    double ah, al;
    Split(a, ah, al);
    err = ((ah * ah - p) + 2.0 * ah * al) + al * al;
  }

  // --- construction --------------------------------------------------------
  CDoubleDouble() : hi(0.0), lo(0.0) {}
  CDoubleDouble(double x) : hi(x), lo(0.0) {}  // NOLINT: implicit like a double
  CDoubleDouble(int n) : hi(static_cast<double>(n)), lo(0.0) {}  // NOLINT
  CDoubleDouble(double a, double b) { QuickTwoSum(a, b, hi, lo); }
  // Reads decimal text: [blanks][sign]digits[.digits][d|D exponent].
  explicit CDoubleDouble(const char* text);

  static CDoubleDouble FromText(const char* text, const char** end = nullptr);
  // The exact product of two doubles.
  static CDoubleDouble ExactProduct(double a, double b) {
    CDoubleDouble r;
    TwoProd(a, b, r.hi, r.lo);
    return r;
  }
  // The exact sum of two doubles.
  static CDoubleDouble ExactSum(double a, double b) {
    CDoubleDouble r;
    TwoSum(a, b, r.hi, r.lo);
    return r;
  }

  // --- conversion ----------------------------------------------------------
  int ToInt() const { return static_cast<int>(hi + lo); }
  explicit operator int() const { return ToInt(); }
  double ToDouble() const { return hi + lo; }
  explicit operator double() const { return ToDouble(); }

  // --- sign ----------------------------------------------------------------
  CDoubleDouble operator-() const { return Raw(-hi, -lo); }
  CDoubleDouble operator+() const { return *this; }

  // --- arithmetic ----------------------------------------------------------
  friend CDoubleDouble operator+(const CDoubleDouble& x, const CDoubleDouble& y) {
    double s, e1, t, e2;
    TwoSum(x.hi, y.hi, s, e1);
    TwoSum(x.lo, y.lo, t, e2);
    e1 += t;
    QuickTwoSum(s, e1, s, e1);
    e1 += e2;
    CDoubleDouble r;
    QuickTwoSum(s, e1, r.hi, r.lo);
    return r;
  }
  friend CDoubleDouble operator-(const CDoubleDouble& x, const CDoubleDouble& y) { return x + (-y); }
  friend CDoubleDouble operator*(const CDoubleDouble& x, const CDoubleDouble& y) {
    double p, e;
    TwoProd(x.hi, y.hi, p, e);
    e += x.hi * y.lo + y.hi * x.lo;
    CDoubleDouble r;
    QuickTwoSum(p, e, r.hi, r.lo);
    return r;
  }
  friend CDoubleDouble operator/(const CDoubleDouble& x, const CDoubleDouble& y) {
    double c = x.hi / y.hi;
    double u, uu;
    TwoProd(c, y.hi, u, uu);
    double cc = ((((x.hi - u) - uu) + x.lo) - c * y.lo) / y.hi;
    CDoubleDouble r;
    QuickTwoSum(c, cc, r.hi, r.lo);
    return r;
  }

  CDoubleDouble& operator+=(const CDoubleDouble& y) { return *this = *this + y; }
  CDoubleDouble& operator-=(const CDoubleDouble& y) { return *this = *this - y; }
  CDoubleDouble& operator*=(const CDoubleDouble& y) { return *this = *this * y; }
  CDoubleDouble& operator/=(const CDoubleDouble& y) { return *this = *this / y; }

  // Mixed forms: a double or an int operand d takes part as (d, 0).
#define GRD_DD_MIXED(OP)                                                                              \
  friend CDoubleDouble operator OP(const CDoubleDouble& x, double d) { return x OP CDoubleDouble(d); } \
  friend CDoubleDouble operator OP(double d, const CDoubleDouble& x) { return CDoubleDouble(d) OP x; } \
  friend CDoubleDouble operator OP(const CDoubleDouble& x, int n) { return x OP CDoubleDouble(n); }    \
  friend CDoubleDouble operator OP(int n, const CDoubleDouble& x) { return CDoubleDouble(n) OP x; }
  GRD_DD_MIXED(+)
  GRD_DD_MIXED(-)
  GRD_DD_MIXED(*)
  GRD_DD_MIXED(/)
#undef GRD_DD_MIXED

  // --- comparison (lexicographic on hi, lo) --------------------------------
  friend bool operator==(const CDoubleDouble& x, const CDoubleDouble& y) { return x.hi == y.hi && x.lo == y.lo; }
  friend bool operator!=(const CDoubleDouble& x, const CDoubleDouble& y) { return !(x == y); }
  friend bool operator<(const CDoubleDouble& x, const CDoubleDouble& y) {
    return x.hi < y.hi || (x.hi == y.hi && x.lo < y.lo);
  }
  friend bool operator>(const CDoubleDouble& x, const CDoubleDouble& y) { return y < x; }
  friend bool operator<=(const CDoubleDouble& x, const CDoubleDouble& y) {
    return x.hi < y.hi || (x.hi == y.hi && x.lo <= y.lo);
  }
  friend bool operator>=(const CDoubleDouble& x, const CDoubleDouble& y) { return y <= x; }
#define GRD_DD_CMP(OP)                                                                                   \
  friend bool operator OP(const CDoubleDouble& x, double d) { return x OP CDoubleDouble(d); }            \
  friend bool operator OP(double d, const CDoubleDouble& x) { return CDoubleDouble(d) OP x; }            \
  friend bool operator OP(const CDoubleDouble& x, int n) { return x OP CDoubleDouble(n); }               \
  friend bool operator OP(int n, const CDoubleDouble& x) { return CDoubleDouble(n) OP x; }
  GRD_DD_CMP(==)
  GRD_DD_CMP(!=)
  GRD_DD_CMP(<)
  GRD_DD_CMP(<=)
  GRD_DD_CMP(>)
  GRD_DD_CMP(>=)
#undef GRD_DD_CMP

  // --- functions (found through the argument, so that calls on plain
  // doubles keep meaning the C library's) -------------------------------------
  friend CDoubleDouble abs(const CDoubleDouble& x) { return x.hi >= 0.0 ? x : -x; }
  friend CDoubleDouble fabs(const CDoubleDouble& x) { return abs(x); }
  friend CDoubleDouble sqr(const CDoubleDouble& x) {
    double p, e;
    TwoSquare(x.hi, p, e);
    e += 2.0 * x.hi * x.lo;
    return CDoubleDouble(p, e);
  }
  friend CDoubleDouble sqrt(const CDoubleDouble& x) {
    if (x.hi == 0.0) return CDoubleDouble();
    double c = std::sqrt(x.hi);  // NaN for a negative argument, and so the result
    double u, uu;
    TwoSquare(c, u, uu);
    double cc = (((x.hi - u) - uu) + x.lo) / (c + c);
    return CDoubleDouble(c, cc);
  }
  friend CDoubleDouble recip(const CDoubleDouble& x) {
    double b = 1.0 / x.hi;
    double u, uu;
    TwoProd(b, x.hi, u, uu);
    double cc = (((1.0 - u) - uu) - b * x.lo) / x.hi;
    return CDoubleDouble(b, cc);
  }
  // x to the integer power n; n < 1 gives the reciprocal of x^|n| (x^0 = 1).
  friend CDoubleDouble npow(const CDoubleDouble& x, int n);
  friend CDoubleDouble floor(const CDoubleDouble& x);
  friend CDoubleDouble ceil(const CDoubleDouble& x);
  // sqrt(a^2 + b^2) by Pythagorean sums, without a square root.
  friend CDoubleDouble hypot(const CDoubleDouble& a, const CDoubleDouble& b);

  // Class constants, read from their decimal expansions when the library loads.
  static const CDoubleDouble Ln2;
  static const CDoubleDouble Ln10;
  static const CDoubleDouble Pi;
  static const CDoubleDouble TwoPi;
  static const CDoubleDouble HalfPi;
  static const CDoubleDouble QuarterPi;
  static const CDoubleDouble InvPi;

 private:
  static CDoubleDouble Raw(double h, double l) {
    CDoubleDouble r;
    r.hi = h;
    r.lo = l;
    return r;
  }
};

// Writes the value with the stream's precision: "2.5d+001" ("D" with the
// uppercase flag), "NaN " for a value that is not a number.
std::ostream& operator<<(std::ostream& os, const CDoubleDouble& x);

}  // namespace grd
