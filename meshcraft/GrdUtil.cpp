// Small helpers shared across the library.
#include "meshcraft/GrdUtil.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFormat.h"

namespace grd {

// Copies and formats bounded text, edits file names, rounds numbers, folds angles onto a scale
// from 0 to 4 and picks round axis steps. No function keeps state between calls. The path
// functions build on each other: GetFileNamePart isolates the last component, FindExtension
// searches only there, and both ChangeExtension overloads edit at the dot it finds.
// AngleFromDiamond inverts DiamondAngle quadrant by quadrant.
void CopyString(char* dst, const char* src, int size) {
  if (size <= 0) return;
  // The source may lie in the destination (a grid given its own name).
  const size_t n = strnlen(src, static_cast<size_t>(size) - 1);
  std::memmove(dst, src, n);
  // Since n is at most size - 1, at least one zero is written, so a source that was cut still ends
  // in a terminator.
  std::memset(dst + n, 0, static_cast<size_t>(size) - n);
}

bool FormatString(std::string& text, const char* format, ...) {
  for (int size = 256; size <= 8192; size *= 2) {
    std::vector<char> buffer(static_cast<size_t>(size));
    va_list arguments;
    // The argument list is started afresh for each attempt, because formatting uses it up. The
    // buffer doubles from 256 to 8192; if no attempt fits, text keeps its old value.
    va_start(arguments, format);
    int n = detail::GrdVsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    if (n >= 0 && n < size) {
      text.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
  }
  return false;
}

const char* GetFileNamePart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == ':' || *p == '\\') part = p + 1;
  }
  return part;
}

const char* FindExtension(const char* path) {
  // Searching only the name part keeps a dot in a directory from counting: "run.1/grid" has no
  // extension and gives null.
  return std::strrchr(GetFileNamePart(path), '.');
}

// Since no size is passed, the caller's buffer must have room for the longer name. ext is inserted
// as given, so it must bring its own dot.
void ChangeExtension(char* path, const char* ext, bool replace) {
  if (!path || !*path) return;
  char* dot = const_cast<char*>(FindExtension(path));
  if (!dot) {
    std::strcat(path, ext);
  } else if (replace) {
    std::strcpy(dot, ext);
  }
}

void ChangeExtension(std::string& path, const char* ext, bool replace) {
  if (path.empty()) return;
  const char* dot = FindExtension(path.c_str());
  if (!dot) {
    path += ext;
  } else if (replace) {
    path.replace(static_cast<size_t>(dot - path.c_str()), std::string::npos, ext);
  }
}

void CommasToSpaces(char* line) {
  bool inside = false;
  for (char* p = line; *p; ++p) {
    if (*p == '"') {
      inside = !inside;
    } else if (*p == ',' && !inside) {
      *p = ' ';
    }
  }
}

double DiamondAngle(double angle) {
  double s = std::sin(angle);
  double c = std::cos(angle);
  double t = std::fabs(s) + std::fabs(c);
  double d = t < DBL_MIN ? 0.0 : s / t;
  // Testing the cosine first handles the second and third quadrants together: s / t is positive in
  // one and negative in the other, so 2 - d runs from 1 to 3.
  if (c < 0) return 2.0 - d;
  if (s < 0) return 4.0 + d;
  return d;
}

double AngleFromDiamond(double p) {
  double a = std::fmod(p, 4.0);
  if (a < 0) a += 4.0;
  // A tiny negative remainder plus 4.0 rounds to exactly 4.0, which is the same direction as 0.
  if (a >= 4.0) a = 0.0;
  switch (static_cast<int>(std::floor(a))) {
    case 0: return std::atan2(a, 1.0 - a);
    case 1: return std::atan2(2.0 - a, 1.0 - a);
    case 2: return std::atan2(2.0 - a, a - 3.0);
    default: return std::atan2(a - 4.0, a - 3.0);
  }
}

double RoundHalfAway(double x) { return std::round(x); }

double RoundToSignificant(double x, int digits) {
  if (digits <= 0 || digits > 15 || x == 0.0) return x;
  double e = std::floor(std::log10(std::fabs(x)));
  int shift = digits - 1 - static_cast<int>(e);
  // Scale by an exact power of ten in the direction that keeps the factor
  // an integer, so that 0.0125 -> 1.25 and not 1.2499999.
  if (shift >= 0) {
    double c = std::pow(10.0, shift);
    return std::round(x * c) / c;
  }
  // For 1234.5 and two digits, e is 3 and shift is -2, so c is 100 and 12.345 rounds to 12, giving
  // 1200.
  double c = std::pow(10.0, -shift);
  return std::round(x / c) * c;
}

double TruncateToSignificant(double x, int digits) {
  if (digits <= 0 || digits > 15 || x == 0.0) return x;
  double c = std::pow(10.0, digits - 1 - std::floor(std::log10(std::fabs(x))));
  return std::floor(x * c) / c;
}

double RoundUpToSignificant(double x, int digits) {
  if (x == 0.0) return 0.0;
  double c = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - digits + 1);
  // Adding one to the floor makes the result lie above x even when x is already round: 1.25 with
  // two digits gives 1.3.
  double m = (std::floor(x / c) + 1.0) * c;
  // Guard against the rounding of the division.
  while (m <= x) m += c;
  while (m - c > x) m -= c;
  return m;
}

double RoundToMultiple(double a, double b) {
  if (a == 0.0 || b == 0.0) return a;
  return b * std::round(a / b);
}

int RoundIntToMultiple(int a, int b) {
  if (a == 0 || b == 0) return a;
  double q = static_cast<double>(a) / b;
  return b * static_cast<int>(q >= 0 ? q + 0.5 : q - 0.5);
}

double NiceInterval(double min, double max, int n, double* niceMin, double* niceMax) {
  if (n < 1) GRD_THROW(-1);
  if (min >= max) {
    if (niceMin) *niceMin = min - 1.0;
    if (niceMax) *niceMax = min + 1.0;
    return 1.0;
  }
  double range = max - min;
  double raw = range / n;
  if (raw <= DBL_MIN || raw >= DBL_MAX) GRD_THROW(-1);
  double base = std::pow(10.0, std::floor(std::log10(raw)));
  double step = base;
  static const double kFactors[3] = {2.0, 5.0, 10.0};
  double decade = base;
  int k = 0;
  // Climbs through 1, 2, 5, 10, 20 and so on times base. For 0 to 10 with n = 4, raw is 2.5 and
  // the step goes 1, 2, 5.
  while (step < raw) {
    double candidate = decade * kFactors[k];
    if (candidate >= range) break;
    step = candidate;
    if (++k == 3) {
      k = 0;
      decade *= 10.0;
    }
  }
  if (niceMin) {
    // The limit is the first multiple inside the range, unless the multiple just below min misses
    // it only by rounding error.
    double m = std::ceil(min / step) * step;
    *niceMin = std::fabs(m - step - min) <= step * 0.00001 ? m - step : m;
  }
  if (niceMax) {
    double m = std::floor(max / step) * step;
    *niceMax = std::fabs(m + step - max) <= step * 0.00001 ? m + step : m;
  }
  return step;
}

}  // namespace grd
