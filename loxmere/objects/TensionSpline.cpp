#include "objects/TensionSpline.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/MemoryBlocks.h"

namespace {

// sinh(x) - x, cosh(x) - 1 and cosh(x) - 1 - x^2/2 without cancellation.
void SinhCoshTerms(double x, double* sm, double* cm, double* cmm)
{
  const double ax = std::fabs(x);
  if (ax < 0.5) {
    auto ratio = [](double z) {
      double p = ((-0.789474443963537 * z - 163.72585752598383) * z - 11561.443576500522) * z - 351754.9648081514;
      double q = ((z - 277.7110814206028) * z + 36157.827983443196) * z - 2110529.7888489086;
      return p / q;
    };
    const double z = x * x;
    *sm = x * z * ratio(z);
    const double w = z / 4;
    const double g = w * ratio(w);
    *cmm = 2 * w * g * (g + 2);
    *cm = *cmm + 2 * w;
    return;
  }
  const double e = std::exp(ax);
  double s = (e - 1 / e) / 2 - ax;
  *sm = x < 0 ? -s : s;
  *cm = (e + 1 / e) / 2 - 1;
  *cmm = *cm - x * x / 2;
}

// Diagonal (d) and off-diagonal (e) contributions of one interval of
// length dx to the derivative system.
void TensionCoefficients(double sigma, double dx, double* d, double* e)
{
  if (sigma < 1e-9) {
    *d = 4 / dx;
    *e = 2 / dx;
  } else if (sigma <= 0.5) {
    double sm, cm, cmm;
    SinhCoshTerms(sigma, &sm, &cm, &cmm);
    const double q = dx * (sigma * sm - 2 * cmm);
    *d = sigma * (sigma * cm - sm) / q;
    *e = sigma * sm / q;
  } else {
    const double ex = std::exp(-sigma);
    const double s1 = 1 - ex * ex;
    const double s2 = s1 - 2 * sigma * ex;
    const double c = (1 - ex) * (1 - ex);
    const double q = dx * (sigma * s1 - 2 * c);
    *d = sigma * (sigma * c - s2) / q;
    *e = sigma * s2 / q;
  }
}

// Slope at ta of the parabola through the end knot and its two neighbours,
// kept to the sign of the end secant and at most three times its size.
double ConstrainedEndSlope(double ta, double tb, double tc, double fa, double fb, double fc)
{
  const double s = (fb - fa) / (tb - ta);
  const double r = ((tb - ta) / (tc - ta)) * ((tb - ta) / (tc - ta));
  const double g = ((fc - fa) * r - (fb - fa)) / ((tc - ta) * r - (tb - ta));
  if (s >= 0)
    return std::fmin(std::fmax(g, 0.0), 3 * s);
  return std::fmax(std::fmin(g, 0.0), 3 * s);
}

// Open curve: tridiagonal system with the two end slopes fixed. work holds
// k doubles.
void SolveOpenDerivatives(int k, const double* t, const double* f, const double* sigma, double* fp, double* work)
{
  if (k == 2) {
    fp[0] = fp[1] = (f[1] - f[0]) / (t[1] - t[0]);
    return;
  }
  fp[0] = ConstrainedEndSlope(t[0], t[1], t[2], f[0], f[1], f[2]);
  fp[k - 1] = ConstrainedEndSlope(t[k - 1], t[k - 2], t[k - 3], f[k - 1], f[k - 2], f[k - 3]);
  if (k == 3) {
    double d0, e0, d1, e1;
    TensionCoefficients(std::fabs(sigma[0]), t[1] - t[0], &d0, &e0);
    TensionCoefficients(std::fabs(sigma[1]), t[2] - t[1], &d1, &e1);
    const double s0 = (f[1] - f[0]) / (t[1] - t[0]);
    const double s1 = (f[2] - f[1]) / (t[2] - t[1]);
    fp[1] = ((d0 + e0) * s0 + (d1 + e1) * s1 - e0 * fp[0] - e1 * fp[2]) / (d0 + d1);
    return;
  }
  // Unknowns fp[1..k-2]. work[i] keeps the eliminated super-diagonal of
  // row i; fp[i] the eliminated right-hand side until back substitution.
  double dPrev, ePrev;
  TensionCoefficients(std::fabs(sigma[0]), t[1] - t[0], &dPrev, &ePrev);
  double sPrev = (f[1] - f[0]) / (t[1] - t[0]);
  double lower = ePrev;  // coefficient of fp[i-1] in row i
  double rhsFixed = ePrev * fp[0];
  for (int i = 1; i <= k - 2; ++i) {
    double d, e;
    TensionCoefficients(std::fabs(sigma[i]), t[i + 1] - t[i], &d, &e);
    const double s = (f[i + 1] - f[i]) / (t[i + 1] - t[i]);
    double diag = dPrev + d;
    double rhs = (dPrev + ePrev) * sPrev + (d + e) * s;
    if (i == 1) {
      rhs -= rhsFixed;
    } else {
      diag -= lower * work[i - 1];
      rhs -= lower * fp[i - 1];
    }
    double upper = e;
    if (i == k - 2) {
      rhs -= e * fp[k - 1];
      upper = 0;
    }
    work[i] = upper / diag;
    fp[i] = rhs / diag;
    lower = e;
    dPrev = d;
    ePrev = e;
    sPrev = s;
  }
  for (int i = k - 3; i >= 1; --i)
    fp[i] -= work[i] * fp[i + 1];
}

// Closed curve: knot k-1 repeats knot 0; cyclic system in fp[0..k-2]
// solved with a second column carrying the coupling to the last unknown.
// work holds 2k doubles.
void SolveClosedDerivatives(int k, const double* t, const double* f, const double* sigma, double* fp, double* work)
{
  const int m = k - 1;  // unknowns 0..m-1, interval m-1 precedes knot 0
  double* up = work;     // eliminated super-diagonal
  double* col = work + k;  // eliminated coupling column to unknown m-1
  auto coeff = [&](int i, double* d, double* e, double* s) {
    TensionCoefficients(std::fabs(sigma[i]), t[i + 1] - t[i], d, e);
    *s = (f[i + 1] - f[i]) / (t[i + 1] - t[i]);
  };
  if (m == 2) {
    // Two unknowns: rows 0 and 1 are both coupled through intervals 0 and 1.
    double d0, e0, s0, d1, e1, s1;
    coeff(0, &d0, &e0, &s0);
    coeff(1, &d1, &e1, &s1);
    const double a00 = d1 + d0, a01 = e0 + e1;
    const double a10 = e0 + e1, a11 = d0 + d1;
    const double b0 = (d1 + e1) * s1 + (d0 + e0) * s0;
    const double b1 = (d0 + e0) * s0 + (d1 + e1) * s1;
    const double det = a00 * a11 - a01 * a10;
    fp[0] = (b0 * a11 - a01 * b1) / det;
    fp[1] = (a00 * b1 - a10 * b0) / det;
    fp[2] = fp[0];
    return;
  }
  // Row i: E_{i-1} fp[i-1] + (D_{i-1} + D_i) fp[i] + E_i fp[i+1] = r_i, with
  // indices of fp taken modulo m and interval i-1 of row 0 being m-1.
  double dL, eL, sL;
  coeff(m - 1, &dL, &eL, &sL);
  double dPrev = dL, ePrev = eL, sPrev = sL;
  // Forward elimination over rows 0..m-2, tracking the column of unknown m-1.
  double prevUp = 0, prevCol = 0, prevRhs = 0;
  double lastRowLower = 0;  // coefficient of fp[m-2] in row m-1 (set below)
  for (int i = 0; i <= m - 2; ++i) {
    double d, e, s;
    coeff(i, &d, &e, &s);
    double diag = dPrev + d;
    double rhs = (dPrev + ePrev) * sPrev + (d + e) * s;
    double c = (i == 0) ? ePrev : 0.0;  // coefficient of fp[m-1]
    double u = e;                       // coefficient of fp[i+1]
    if (i == m - 2) {
      c += u;
      u = 0;
    }
    if (i > 0) {
      const double lower = ePrev;
      diag -= lower * prevUp;
      c -= lower * prevCol;
      rhs -= lower * prevRhs;
    }
    up[i] = u / diag;
    col[i] = c / diag;
    if (std::fabs(col[i]) < 2.2250738585072015e-200)
      col[i] = 0;
    fp[i] = rhs / diag;
    prevUp = up[i];
    prevCol = col[i];
    prevRhs = fp[i];
    dPrev = d;
    ePrev = e;
    sPrev = s;
    lastRowLower = e;
  }
  // Back substitution expresses fp[i] = p[i] - q[i] fp[m-1].
  for (int i = m - 3; i >= 0; --i) {
    fp[i] -= up[i] * fp[i + 1];
    col[i] -= up[i] * col[i + 1];
  }
  // Last row m-1: E_{m-2} fp[m-2] + (D_{m-2} + D_{m-1}) fp[m-1] + E_{m-1} fp[0] = r.
  double dLast, eLast, sLast;
  coeff(m - 1, &dLast, &eLast, &sLast);
  (void)lastRowLower;
  double dBefore, eBefore, sBefore;
  coeff(m - 2, &dBefore, &eBefore, &sBefore);
  const double rhs = (dBefore + eBefore) * sBefore + (dLast + eLast) * sLast;
  const double diag = dBefore + dLast - eBefore * col[m - 2] - eLast * col[0];
  const double last = (rhs - eBefore * fp[m - 2] - eLast * fp[0]) / diag;
  fp[m - 1] = last;
  for (int i = 0; i <= m - 2; ++i)
    fp[i] -= col[i] * last;
  fp[k - 1] = fp[0];
}

double EvaluateTensionSpline(int i, double s, const double* t, const double* f, const double* fp,
                             const double* sigma)
{
  const double dx = t[i + 1] - t[i];
  const double u = s - t[i];
  const double b2 = u / dx;
  const double b1 = 1 - b2;
  const double slope = (f[i + 1] - f[i]) / dx;
  const double d1 = slope - fp[i];
  const double d2 = fp[i + 1] - slope;
  const double sig = std::fabs(sigma[i]);
  if (sig < 1e-9)
    return f[i] + u * (fp[i] + b2 * (d1 + b1 * (d1 - d2)));
  if (sig <= 0.5) {
    double sm, cm, cmm, sm2, cm2, cmm2;
    SinhCoshTerms(sig, &sm, &cm, &cmm);
    SinhCoshTerms(sig * b2, &sm2, &cm2, &cmm2);
    return f[i] + fp[i] * u +
           dx * (sig * (cm * cm2 - (sm + sig) * sm2) * d1 + (cm * sm2 - sm * cm2) * (d1 + d2)) /
               (sig * (sig * sm - 2 * cmm));
  }
  if (-sig * b1 > 85 || -sig * b2 > 85)
    return f[i] + slope * u;
  const double e1 = std::exp(-sig * b1);
  const double e2 = std::exp(-sig * b2);
  const double m = e1 * e2;
  const double tm = 1 - m;
  return f[i] + slope * u +
         dx * (sig * ((e2 + m * (e1 - 2) - tm * tm * b1) * d1 + (e1 + m * (e2 - 2) - tm * tm * b2) * d2) +
               tm * (1 + m - e1 - e2) * (d1 + d2)) /
             (sig * tm * (sig * (1 + m) - 2 * tm));
}

// The curve over doubles; Point converts the caller's points both ways.
template <class Point, class Store>
bool SplineCurve(const Point* points, int n, bool closed, Point* out, int* count, double tension, Store store)
{
  if (n > 0 && closed && n > 1 && points[n - 1].x == points[0].x && points[n - 1].y == points[0].y)
    --n;
  const int wanted = *count;
  auto copyInput = [&] {
    for (int i = 0; i < n; ++i)
      out[i] = points[i];
    *count = n < 0 ? 0 : n;
    return false;
  };
  if (n < 2)
    return copyInput();
  const size_t a = static_cast<size_t>(n) + (closed ? 1 : 0);
  const size_t columns = closed ? 8 : 7;
  const size_t bytes = a * columns * sizeof(double);
  double* block = static_cast<double*>(CheckedMalloc(bytes > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(bytes)));
  double* x = block;
  double* y = x + a;
  double* t = y + a;
  double* xp = t + a;
  double* yp = xp + a;
  double* sigma = yp + a;
  double* work = sigma + a;
  int k = 1;
  x[0] = points[0].x;
  y[0] = points[0].y;
  t[0] = 0;
  for (int i = 1; i < n; ++i) {
    const double px = points[i].x, py = points[i].y;
    const double d = std::hypot(px - x[k - 1], py - y[k - 1]);
    if (t[k - 1] + d > t[k - 1]) {
      x[k] = px;
      y[k] = py;
      t[k] = t[k - 1] + d;
      ++k;
    }
  }
  if (closed) {
    const double d = std::hypot(x[0] - x[k - 1], y[0] - y[k - 1]);
    if (t[k - 1] + d > t[k - 1]) {
      x[k] = x[0];
      y[k] = y[0];
      t[k] = t[k - 1] + d;
      ++k;
    } else if (k > 1) {
      x[k - 1] = x[0];
      y[k - 1] = y[0];
      t[k - 1] = t[k - 2] + std::hypot(x[k - 1] - x[k - 2], y[k - 1] - y[k - 2]);
    }
  }
  if (k < 2 || (closed && k < 3) || wanted < 2) {
    FreeIfSet(block);
    return copyInput();
  }
  const double sig = 85.0 * tension;
  for (int i = 0; i + 1 < k; ++i)
    sigma[i] = sig;
  if (closed) {
    SolveClosedDerivatives(k, t, x, sigma, xp, work);
    SolveClosedDerivatives(k, t, y, sigma, yp, work);
  } else {
    SolveOpenDerivatives(k, t, x, sigma, xp, work);
    SolveOpenDerivatives(k, t, y, sigma, yp, work);
  }
  const double length = t[k - 1];
  const double h = length / (wanted - 1);
  int i = 0;
  for (int j = 0; j < wanted; ++j) {
    const double s = j * h;
    while (i < k - 2 && s > t[i + 1])
      ++i;
    store(&out[j], EvaluateTensionSpline(i, s, t, x, xp, sigma), EvaluateTensionSpline(i, s, t, y, yp, sigma));
  }
  // The ends are the end knots themselves, not their evaluations.
  store(&out[0], x[0], y[0]);
  store(&out[wanted - 1], x[k - 1], y[k - 1]);
  *count = wanted;
  FreeIfSet(block);
  return true;
}

int RoundClamped(double v)
{
  if (!(v == v))
    return 0;
  const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  if (r >= 2147483647.0)
    return INT_MAX;
  if (r <= -2147483648.0)
    return INT_MIN;
  return static_cast<int>(r);
}

int g_lastInterval = 0;

}  // namespace

bool TensionSplineCurve(const GPOINT* points, int n, bool closed, GPOINT* out, int* count, double tension)
{
  return SplineCurve(points, n, closed, out, count, tension, [](GPOINT* p, double x, double y) {
    p->x = x;
    p->y = y;
  });
}

bool TensionSplineCurveInt(const POINT* points, int n, bool closed, POINT* out, int* count, double tension)
{
  return SplineCurve(points, n, closed, out, count, tension, [](POINT* p, double x, double y) {
    p->x = RoundClamped(x);
    p->y = RoundClamped(y);
  });
}

int FindSplineInterval(double s, int k, const double* t)
{
  if (k < 2)
    return 0;
  int i = g_lastInterval;
  if (i >= k - 1)
    i = k / 2;
  int lo, hi;
  if (s < t[i]) {
    if (s <= t[1])
      return g_lastInterval = 0;
    lo = 1;
    hi = i;
  } else {
    if (s <= t[i + 1])
      return g_lastInterval = i;
    if (s >= t[k - 2])
      return g_lastInterval = k - 2;
    lo = i + 1;
    hi = k - 2;
  }
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    g_lastInterval = mid;
    if (s < t[mid])
      hi = mid;
    else if (s > t[mid + 1])
      lo = mid + 1;
    else
      return mid;
  }
  return g_lastInterval = lo;
}
