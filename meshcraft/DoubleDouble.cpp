/*
 * Converts double-double numbers to and from decimal text and supplies the functions too long to
 * inline: integer powers, rounding to whole numbers and hypotenuse. The constants pass through
 * FromText when the library loads, and the stream operator uses npow to scale and floor to peel
 * off digits.
 */
#include "meshcraft/DoubleDouble.h"

#include <cctype>
#include <cstdlib>
#include <ostream>

namespace grd {

// Text keeps digits that a double literal would lose, since a literal fills hi alone.
const CDoubleDouble CDoubleDouble::Ln2("0.6931471805599453094172321214581765680755");
const CDoubleDouble CDoubleDouble::Ln10("2.302585092994045684017991454684364207601");
const CDoubleDouble CDoubleDouble::Pi("3.1415926535897932384626433832795028841972");
const CDoubleDouble CDoubleDouble::TwoPi("6.2831853071795864769252867665590057683943");
const CDoubleDouble CDoubleDouble::HalfPi("1.5707963267948966192313216916397514420985");
const CDoubleDouble CDoubleDouble::QuarterPi("0.7853981633974483096156608458198757210493");
const CDoubleDouble CDoubleDouble::InvPi("0.3183098861837906715377675267450287240689");

CDoubleDouble::CDoubleDouble(const char* text) { *this = FromText(text); }

CDoubleDouble CDoubleDouble::FromText(const char* text, const char** end) {
  const char* s = text;
  while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  CDoubleDouble v;
  while (*s >= '0' && *s <= '9') v = 10 * v + (*s++ - '0');
  // Fraction digits and the written exponent share this count, so "2.5d1" gathers 25 with -1 + 1 =
  // 0 and needs no scaling.
  int exponent = 0;
  if (*s == '.') {
    ++s;
    while (*s >= '0' && *s <= '9') {
      v = 10 * v + (*s++ - '0');
      --exponent;
    }
  }
  if (*s == 'd' || *s == 'D') {
    char* after = nullptr;
    long e = std::strtol(s + 1, &after, 10);
    if (after != s + 1) {
      exponent += static_cast<int>(e);
      s = after;
    } else {
      // A bare d without digits is still consumed, so end points past it.
      ++s;
    }
  }
  for (; exponent > 0; --exponent) v *= 10;
  for (; exponent < 0; ++exponent) v /= 10;
  if (end != nullptr) *end = s;
  return negative ? -v : v;
}

CDoubleDouble npow(const CDoubleDouble& x, int n) {
  CDoubleDouble result(1.0);
  CDoubleDouble base = x;
  // Negating in unsigned arithmetic keeps the most negative int defined.
  unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  while (m != 0) {
    if (m & 1u) result *= base;
    m >>= 1;
    if (m != 0) base = sqr(base);
  }
  return n < 1 ? recip(result) : result;
}

CDoubleDouble floor(const CDoubleDouble& x) {
  double f = std::floor(x.hi);
  // With hi whole, the fraction sits in lo: (3, -1e-20) becomes 3 + -1 = 2.
  if (f == x.hi) return CDoubleDouble(f, std::floor(x.lo));
  return CDoubleDouble(f);
}

CDoubleDouble ceil(const CDoubleDouble& x) { return -floor(-x); }

CDoubleDouble hypot(const CDoubleDouble& a, const CDoubleDouble& b) {
  CDoubleDouble p = abs(a), q = abs(b);
  if (p < q) std::swap(p, q);
  // Here both are zero; returning avoids 0 / 0 below.
  if (p == 0.0) return q;
  for (;;) {
    CDoubleDouble r = sqr(q / p);
    CDoubleDouble t = 4.0 + r;
    // Stops once r is too small to change 4. From 4 and 3, the first round gives p near 4.986 and
    // q near 0.37.
    if (t == 4.0) break;
    CDoubleDouble s = r / t;
    p = p + 2.0 * s * p;
    q = q * s;
  }
  return p;
}

std::ostream& operator<<(std::ostream& os, const CDoubleDouble& value) {
  if (std::isnan(value.hi)) return os << "NaN ";
  CDoubleDouble x(value.hi, value.lo);
  if (x.hi == 0.0) return os << x.hi;
  if (x.hi < 0.0) {
    os << '-';
    x = -x;
  }
  int e = static_cast<int>(std::floor(std::log10(x.hi)));
  CDoubleDouble m = x / npow(CDoubleDouble(10.0), e);
  // log10 of a value just below a power of ten may round up to it (or the
  // reverse); keep the leading digit in 1..9.
  if (m >= 10.0) {
    m /= 10.0;
    ++e;
  } else if (m < 1.0) {
    m *= 10.0;
    --e;
  }
  std::streamsize precision = os.precision();
  for (std::streamsize i = 1; i <= precision; ++i) {
    if (i == 2) os << '.';
    CDoubleDouble d = floor(m);
    os << d.ToInt();
    m = (m - d) * 10.0;
    // Digits are cut off, not rounded, and end early when nothing remains, so 2.5 prints as "2.5"
    // at precision 10.
    if (!(m > 0.0)) break;
  }
  if (e != 0) {
    os << ((os.flags() & std::ios_base::uppercase) ? 'D' : 'd') << (e < 0 ? '-' : '+');
    char fill = os.fill('0');
    os.width(3);
    os << (e < 0 ? -e : e);
    os.fill(fill);
  }
  return os;
}

}  // namespace grd
