#include "objects/TensionSpline.h"

#include <cmath>
#include <vector>

namespace {

// On a span of length h, with s the scaled tension, the spline is
//   f(u) = p0 (1 - u/h) + p1 u/h + M0 g(h - u) + M1 g(u),
//   g(u) = (sinh(s u) / sinh(s h) - u / h) / s^2,
// and continuity of the first derivative at the joints gives
//   a[k-1] M[k-1] + (b[k-1] + b[k]) M[k] + a[k] M[k+1] = d[k] - d[k-1]
// with the slopes d and the span coefficients below. Small s h use the
// series (the cubic spline in the limit), large s h the exponential forms.
struct Span {
  double h;
  double a;
  double b;
};

Span MakeSpan(double h, double s)
{
  double x = s * h;
  if (x < 1e-3)
    return {h, h / 6 - 7 * h * x * x / 360, h / 3 - h * x * x / 45};
  double e = std::exp(-x);
  double d = 1 - e * e;
  double csch = 2 * e / d;
  double coth = (1 + e * e) / d;
  return {h, (1 / h - s * csch) / (s * s), (s * coth - 1 / h) / (s * s)};
}

double G(double u, double h, double s)
{
  double x = s * h;
  double t = u / h;
  if (x < 1e-3)
    return h * h * t * (t * t - 1) / 6 + h * h * x * x * t * ((t * t * t * t - 1) / 120 - (t * t - 1) / 36);
  double ratio;
  if (x > 40)
    ratio = std::exp(s * (u - h)) * (1 - std::exp(-2 * s * u)) / (1 - std::exp(-2 * x));
  else
    ratio = std::sinh(s * u) / std::sinh(x);
  return (ratio - t) / (s * s);
}

// Solves the tridiagonal system (sub[i] M[i-1] + diag[i] M[i] + sup[i] M[i+1])
// for both coordinates at once; sub[0] and sup[n-1] unused.
void SolveTridiagonal(std::vector<double> sub, std::vector<double> diag, std::vector<double> sup,
                      std::vector<GPOINT>& rhs)
{
  const size_t n = diag.size();
  for (size_t i = 1; i < n; ++i) {
    double w = sub[i] / diag[i - 1];
    diag[i] -= w * sup[i - 1];
    rhs[i].x -= w * rhs[i - 1].x;
    rhs[i].y -= w * rhs[i - 1].y;
  }
  rhs[n - 1].x /= diag[n - 1];
  rhs[n - 1].y /= diag[n - 1];
  for (size_t i = n - 1; i-- > 0;) {
    rhs[i].x = (rhs[i].x - sup[i] * rhs[i + 1].x) / diag[i];
    rhs[i].y = (rhs[i].y - sup[i] * rhs[i + 1].y) / diag[i];
  }
}

// The cyclic system: corner coefficients corner at (0, n-1) and (n-1, 0).
void SolveCyclic(const std::vector<double>& sub, std::vector<double> diag, const std::vector<double>& sup,
                 double corner, std::vector<GPOINT>& rhs)
{
  const size_t n = diag.size();
  const double gamma = -diag[0];
  std::vector<double> d2(diag);
  d2[0] -= gamma;
  d2[n - 1] -= corner * corner / gamma;
  SolveTridiagonal(sub, d2, sup, rhs);
  std::vector<GPOINT> z(n, GPOINT{0, 0});
  z[0] = {gamma, gamma};
  z[n - 1] = {corner, corner};
  SolveTridiagonal(sub, d2, sup, z);
  double fx = (rhs[0].x + corner * rhs[n - 1].x / gamma) / (1 + z[0].x + corner * z[n - 1].x / gamma);
  double fy = (rhs[0].y + corner * rhs[n - 1].y / gamma) / (1 + z[0].y + corner * z[n - 1].y / gamma);
  for (size_t i = 0; i < n; ++i) {
    rhs[i].x -= fx * z[i].x;
    rhs[i].y -= fy * z[i].y;
  }
}

}  // namespace

int TensionSplineCurve(const GPOINT* points, int n, bool closed, GPOINT* out, int* count, double tension)
{
  const int room = *count;
  std::vector<GPOINT> p;
  p.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (int i = 0; i < n; ++i)
    if (p.empty() || points[i] != p.back())
      p.push_back(points[i]);
  const bool periodic = closed && p.size() >= 2 && p.front() == p.back();
  if (periodic)
    p.pop_back();
  const size_t m = p.size();
  if (m < 3) {
    int k = 0;
    for (size_t i = 0; i < m && k < room; ++i)
      out[k++] = p[i];
    if (periodic && m > 0 && k < room)
      out[k++] = p[0];
    *count = k;
    return k;
  }
  const size_t spans = periodic ? m : m - 1;
  std::vector<double> h(spans);
  double total = 0;
  for (size_t k = 0; k < spans; ++k) {
    const GPOINT& a = p[k];
    const GPOINT& b = p[(k + 1) % m];
    h[k] = std::hypot(b.x - a.x, b.y - a.y);
    total += h[k];
  }
  const double s = (tension > 1e-6 ? tension : 1e-6) * static_cast<double>(spans) / total;
  std::vector<Span> span(spans);
  std::vector<GPOINT> slope(spans);
  for (size_t k = 0; k < spans; ++k) {
    span[k] = MakeSpan(h[k], s);
    const GPOINT& a = p[k];
    const GPOINT& b = p[(k + 1) % m];
    slope[k] = {(b.x - a.x) / h[k], (b.y - a.y) / h[k]};
  }
  std::vector<GPOINT> M(m, GPOINT{0, 0});
  if (periodic) {
    std::vector<double> sub(m), diag(m), sup(m);
    std::vector<GPOINT> rhs(m);
    for (size_t i = 0; i < m; ++i) {
      size_t prev = (i + m - 1) % m;
      sub[i] = span[prev].a;
      sup[i] = span[i].a;
      diag[i] = span[prev].b + span[i].b;
      rhs[i] = {slope[i].x - slope[prev].x, slope[i].y - slope[prev].y};
    }
    SolveCyclic(sub, diag, sup, span[m - 1].a, rhs);
    M = rhs;
  } else {
    const size_t k = m - 2;  // interior joints 1 .. m-2
    std::vector<double> sub(k), diag(k), sup(k);
    std::vector<GPOINT> rhs(k);
    for (size_t j = 0; j < k; ++j) {
      size_t i = j + 1;
      sub[j] = span[i - 1].a;
      sup[j] = span[i].a;
      diag[j] = span[i - 1].b + span[i].b;
      rhs[j] = {slope[i].x - slope[i - 1].x, slope[i].y - slope[i - 1].y};
    }
    SolveTridiagonal(sub, diag, sup, rhs);
    for (size_t j = 0; j < k; ++j)
      M[j + 1] = rhs[j];
  }
  int perSpan = 10;
  if (static_cast<long long>(perSpan) * static_cast<long long>(spans) + 1 > room)
    perSpan = room > 1 ? static_cast<int>((room - 1) / static_cast<long long>(spans)) : 0;
  if (perSpan < 1) {
    int k = 0;
    for (size_t i = 0; i < m && k < room; ++i)
      out[k++] = p[i];
    *count = k;
    return k;
  }
  int k = 0;
  for (size_t seg = 0; seg < spans; ++seg) {
    const GPOINT& a = p[seg];
    const GPOINT& b = p[(seg + 1) % m];
    const GPOINT& ma = M[seg];
    const GPOINT& mb = M[(seg + 1) % m];
    const double hh = h[seg];
    out[k++] = a;
    for (int j = 1; j < perSpan; ++j) {
      double t = static_cast<double>(j) / perSpan;
      double u = t * hh;
      double g0 = G(hh - u, hh, s);
      double g1 = G(u, hh, s);
      out[k++] = {a.x * (1 - t) + b.x * t + ma.x * g0 + mb.x * g1, a.y * (1 - t) + b.y * t + ma.y * g0 + mb.y * g1};
    }
  }
  out[k++] = periodic ? p[0] : p[m - 1];
  *count = k;
  return k;
}
