// Exact arithmetic on sums of doubles for the tests: a number is
// sign x (big integer) x 2^exponent, so sums, differences and products of
// doubles are represented without any rounding. Independent of the
// library's double-double and expansion code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace exact {

// The magnitude is held in 32-bit words, lowest first, and stands for that integer times 2^m_exp.
// Trim keeps the top word nonzero and gives zero a single form: no words, not negative, exponent
// 0. Low zero words are kept, so equal values may differ in their fields; compare them through the
// sign of a difference.
class Dyadic {
 public:
  Dyadic() = default;
  explicit Dyadic(double d) {
    if (d == 0) return;
    int e;
    // frexp gives f in [0.5, 1), so f x 2^53 is a whole number and nothing is lost. For 3.0, f is
    // 0.75 and e is 2, giving 3 x 2^51 with exponent -51. The argument must be finite.
    double f = std::frexp(std::fabs(d), &e);
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    m_neg = d < 0;
    m_mag = {static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m >> 32)};
    m_exp = e - 53;
    Trim();
  }

  int Sign() const { return m_mag.empty() ? 0 : (m_neg ? -1 : 1); }
  bool IsZero() const { return m_mag.empty(); }

  friend Dyadic operator+(const Dyadic& a, const Dyadic& b) {
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    // Aligning to the smaller exponent means shifting left only, so no bits drop off. For 1 +
    // 2^-60 the exponents are -52 and -112, and the first magnitude moves up 60 bits.
    int e = a.m_exp < b.m_exp ? a.m_exp : b.m_exp;
    std::vector<std::uint32_t> x = Shifted(a.m_mag, a.m_exp - e), y = Shifted(b.m_mag, b.m_exp - e);
    Dyadic r;
    r.m_exp = e;
    if (a.m_neg == b.m_neg) {
      r.m_mag = AddMag(x, y);
      r.m_neg = a.m_neg;
    } else {
      // With opposite signs the smaller magnitude is taken from the larger, as SubMag requires,
      // and the larger one gives the sign.
      int c = CompareMag(x, y);
      if (c == 0) return Dyadic();
      if (c > 0) {
        r.m_mag = SubMag(x, y);
        r.m_neg = a.m_neg;
      } else {
        r.m_mag = SubMag(y, x);
        r.m_neg = b.m_neg;
      }
    }
    r.Trim();
    return r;
  }
  Dyadic operator-() const {
    Dyadic r = *this;
    // Zero is never marked negative.
    if (!r.IsZero()) r.m_neg = !r.m_neg;
    return r;
  }
  friend Dyadic operator-(const Dyadic& a, const Dyadic& b) { return a + (-b); }
  friend Dyadic operator*(const Dyadic& a, const Dyadic& b) {
    if (a.IsZero() || b.IsZero()) return Dyadic();
    Dyadic r;
    r.m_mag.assign(a.m_mag.size() + b.m_mag.size(), 0);
    for (size_t i = 0; i < a.m_mag.size(); ++i) {
      std::uint64_t carry = 0;
      for (size_t j = 0; j < b.m_mag.size(); ++j) {
        // Cannot overflow: (2^32 - 1)² plus two further 32-bit values is at most 2^64 - 1.
        std::uint64_t t = static_cast<std::uint64_t>(a.m_mag[i]) * b.m_mag[j] + r.m_mag[i + j] + carry;
        r.m_mag[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      // Plain assignment is enough, because no earlier row has reached this word.
      r.m_mag[i + b.m_mag.size()] = static_cast<std::uint32_t>(carry);
    }
    r.m_exp = a.m_exp + b.m_exp;
    r.m_neg = a.m_neg != b.m_neg;
    r.Trim();
    return r;
  }
  // Nearest double, good to about 1e-15 relative (for error ratios).
  double ToDouble() const {
    if (IsZero()) return 0;
    double v = 0;
    size_t n = m_mag.size();
    // The top word may hold a single significant bit, so three words are taken: at least 65 bits,
    // more than the 53 of a double. The skipped words are made up for in the exponent below.
    size_t first = n > 3 ? n - 3 : 0;
    for (size_t i = n; i-- > first;) v = v * 4294967296.0 + m_mag[i];
    v = std::ldexp(v, m_exp + static_cast<int>(32 * first));
    return m_neg ? -v : v;
  }

 private:
  void Trim() {
    while (!m_mag.empty() && m_mag.back() == 0) m_mag.pop_back();
    if (m_mag.empty()) {
      m_neg = false;
      m_exp = 0;
    }
  }
  static std::vector<std::uint32_t> Shifted(const std::vector<std::uint32_t>& m, int bits) {
    std::vector<std::uint32_t> r(static_cast<size_t>(bits / 32), 0);
    // Whole words become zeros in front and the remaining 0 to 31 bits are shifted through a
    // carry. The zero case is separate because shifting a 32-bit word by 32 is undefined.
    int s = bits % 32;
    std::uint32_t carry = 0;
    for (std::uint32_t w : m) {
      r.push_back(s == 0 ? w : (w << s) | carry);
      carry = s == 0 ? 0 : w >> (32 - s);
    }
    if (carry) r.push_back(carry);
    return r;
  }
  static int CompareMag(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
    size_t nx = x.size(), ny = y.size();
    while (nx > 0 && x[nx - 1] == 0) --nx;
    while (ny > 0 && y[ny - 1] == 0) --ny;
    if (nx != ny) return nx < ny ? -1 : 1;
    for (size_t i = nx; i-- > 0;)
      if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
  }
  static std::vector<std::uint32_t> AddMag(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
    // The extra word takes the final carry; Trim removes it if it stays zero.
    std::vector<std::uint32_t> r(std::max(x.size(), y.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (size_t i = 0; i < r.size(); ++i) {
      std::uint64_t t = carry + (i < x.size() ? x[i] : 0) + (i < y.size() ? y[i] : 0);
      r[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    return r;
  }
  // x - y with x >= y.
  static std::vector<std::uint32_t> SubMag(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
    std::vector<std::uint32_t> r(x.size(), 0);
    std::int64_t borrow = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      std::int64_t t = static_cast<std::int64_t>(x[i]) - (i < y.size() ? y[i] : 0) - borrow;
      // A negative difference borrows 2^32 from the next word: 0 - 1 becomes 0xFFFFFFFF with a
      // borrow of 1.
      borrow = t < 0 ? 1 : 0;
      r[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    return r;
  }

  bool m_neg = false;
  std::vector<std::uint32_t> m_mag;
  int m_exp = 0;
};

// Exact orientation of three double points: sign of
// (p0 - p2) x (p1 - p2).
inline int Orientation(double x0, double y0, double x1, double y1, double x2, double y2) {
  Dyadic ax = Dyadic(x0) - Dyadic(x2), ay = Dyadic(y0) - Dyadic(y2);
  Dyadic bx = Dyadic(x1) - Dyadic(x2), by = Dyadic(y1) - Dyadic(y2);
  return (ax * by - bx * ay).Sign();
}

}  // namespace exact
