// Georeference systems: least-squares fits of control points (affine,
// second-order polynomial, projective), in coordinates centred and scaled
// for conditioning.
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "zoride/zoride.h"

namespace ZORide {

// Fits a transform from source points to map points and applies it to further points.
// RefCreateSystem checks the control points, centres and scales both sides, solves for the
// coefficients by least squares, then runs the points back through Apply to measure the fit. The
// handle it returns keeps the coefficients together with both normalisations, since neither means
// anything without the other. RefForward changes points in place through the same Apply, and
// RefDeleteSystem ends the handle's life.
struct GeoRefHandle {
  int method = GEOREF_AFFINE;
  // Normalisation of source and map coordinates: (v - centre) / scale.
  double sx = 0, sy = 0, ss = 1;
  // Apply undoes this one in reverse, multiplying by ms and then adding the centre, because the
  // solved coefficients yield normalised map values.
  double mx = 0, my = 0, ms = 1;
  // Coefficients in the order Terms writes them. Their number, 3 or 6, is also the loop bound in
  // Apply.
  std::vector<double> cx, cy;  // affine and polynomial: per axis
  // The ninth coefficient of the 3 x 3 matrix is fixed at 1, which is the + 1 in Apply's
  // denominator.
  double h[8] = {};            // projective
  // Root mean square distance between fitted and given map points, in map units.
  double residual = 0;
};

namespace {

// Least squares of a (rows x cols, row-major) x = b by Householder QR;
// false when the columns are (numerically) dependent.
bool LeastSquares(std::vector<double> a, std::vector<double> b, int rows, int cols, std::vector<double>* x)
{
  if (rows < cols)
    return false;
  auto at = [&](int r, int c) -> double& { return a[static_cast<size_t>(r) * cols + c]; };
  double largest = 0;
  for (double v : a)
    largest = std::fmax(largest, std::fabs(v));
  if (largest == 0)
    return false;
  for (int k = 0; k < cols; ++k) {
    double norm = 0;
    for (int r = k; r < rows; ++r)
      norm += at(r, k) * at(r, k);
    norm = std::sqrt(norm);
    // What is left of column k after the earlier reflections is its part independent of the
    // columns before it. Measuring it against the largest entry makes the test independent of the
    // data's size; three control points on one line fail here.
    if (norm <= 1e-10 * largest * std::sqrt(static_cast<double>(rows)))
      return false;
    // The sign opposite to the diagonal avoids cancellation in v[0]. For a column (3, 4) the norm
    // is 5 and alpha -5, so v is (8, 4) and the reflection leaves (-5, 0).
    double alpha = at(k, k) > 0 ? -norm : norm;
    std::vector<double> v(static_cast<size_t>(rows - k));
    for (int r = k; r < rows; ++r)
      v[static_cast<size_t>(r - k)] = at(r, k);
    v[0] -= alpha;
    double vv = 0;
    for (double e : v)
      vv += e * e;
    if (vv == 0)
      continue;
    for (int c = k; c < cols; ++c) {
      double d = 0;
      for (int r = k; r < rows; ++r)
        d += v[static_cast<size_t>(r - k)] * at(r, c);
      d = 2 * d / vv;
      for (int r = k; r < rows; ++r)
        at(r, c) -= d * v[static_cast<size_t>(r - k)];
    }
    double d = 0;
    for (int r = k; r < rows; ++r)
      d += v[static_cast<size_t>(r - k)] * b[static_cast<size_t>(r)];
    d = 2 * d / vv;
    for (int r = k; r < rows; ++r)
      b[static_cast<size_t>(r)] -= d * v[static_cast<size_t>(r - k)];
  }
  x->assign(static_cast<size_t>(cols), 0.0);
  // The top of a is now upper triangular, so the unknowns come out from last to first, each using
  // those already found.
  for (int k = cols - 1; k >= 0; --k) {
    double s = b[static_cast<size_t>(k)];
    for (int c = k + 1; c < cols; ++c)
      s -= at(k, c) * (*x)[static_cast<size_t>(c)];
    (*x)[static_cast<size_t>(k)] = s / at(k, k);
  }
  return true;
}

// The centre is the mean and the scale the largest offset on either axis, so normalised values lie
// within -1..1. With x of 100, 200, 300 and a constant y, the centre is 200, the scale 100 and u
// is -1, 0, 1. Coinciding points get scale 1 to avoid dividing by zero.
void Normalisation(const GEOREF& g, bool source, double* cx, double* cy, double* scale)
{
  double sx = 0, sy = 0;
  for (int i = 0; i < g.count; ++i) {
    const GEOREFPOINT& p = source ? g.points[i].source : g.points[i].map;
    sx += p.x;
    sy += p.y;
  }
  *cx = sx / g.count;
  *cy = sy / g.count;
  double r = 0;
  for (int i = 0; i < g.count; ++i) {
    const GEOREFPOINT& p = source ? g.points[i].source : g.points[i].map;
    r = std::fmax(r, std::fmax(std::fabs(p.x - *cx), std::fabs(p.y - *cy)));
  }
  *scale = r > 0 ? r : 1;
}

// Fills 3 values, or 6 for the second-order polynomial. Fit and evaluation share it, so the order
// of terms cannot drift apart.
void Terms(int method, double u, double v, double* t)
{
  t[0] = 1;
  t[1] = u;
  t[2] = v;
  if (method == GEOREF_POLYNOMIAL2) {
    t[3] = u * u;
    t[4] = u * v;
    t[5] = v * v;
  }
}

// On false the point is left untouched; RefForward does the marking with DBL_MAX.
bool Apply(const GeoRefHandle& s, GEOREFPOINT& p)
{
  if (p.x == DBL_MAX || p.y == DBL_MAX)
    return false;
  double u = (p.x - s.sx) / s.ss;
  double v = (p.y - s.sy) / s.ss;
  double X, Y;
  if (s.method == GEOREF_PROJECTIVE) {
    // A zero denominator is a point on the transform's horizon, which has no finite image.
    double w = s.h[6] * u + s.h[7] * v + 1;
    if (w == 0)
      return false;
    X = (s.h[0] * u + s.h[1] * v + s.h[2]) / w;
    Y = (s.h[3] * u + s.h[4] * v + s.h[5]) / w;
  } else {
    double t[6];
    Terms(s.method, u, v, t);
    X = Y = 0;
    for (size_t k = 0; k < s.cx.size(); ++k) {
      X += s.cx[k] * t[k];
      Y += s.cy[k] * t[k];
    }
  }
  p.x = X * s.ms + s.mx;
  p.y = Y * s.ms + s.my;
  return true;
}

}  // namespace

HGEOREF RefCreateSystem(const GEOREF& g)
{
  int needed = g.method == GEOREF_AFFINE ? 3 : g.method == GEOREF_POLYNOMIAL2 ? 6 : g.method == GEOREF_PROJECTIVE ? 4 : 0;
  if (!needed || !g.points || g.count < needed)
    return nullptr;
  for (int i = 0; i < g.count; ++i) {
    const GEOREFCONTROLPOINT& c = g.points[i];
    if (!std::isfinite(c.source.x) || !std::isfinite(c.source.y) || !std::isfinite(c.map.x) ||
        !std::isfinite(c.map.y) || c.source.x == DBL_MAX || c.map.x == DBL_MAX)
      return nullptr;
  }
  auto s = std::make_unique<GeoRefHandle>();
  s->method = g.method;
  Normalisation(g, true, &s->sx, &s->sy, &s->ss);
  Normalisation(g, false, &s->mx, &s->my, &s->ms);
  int n = g.count;
  if (g.method == GEOREF_PROJECTIVE) {
    std::vector<double> a(static_cast<size_t>(2 * n * 8), 0.0), b(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
      double u = (g.points[i].source.x - s->sx) / s->ss, v = (g.points[i].source.y - s->sy) / s->ss;
      double X = (g.points[i].map.x - s->mx) / s->ms, Y = (g.points[i].map.y - s->my) / s->ms;
      // Multiplying X = (h0 u + h1 v + h2) / (h6 u + h7 v + 1) by its denominator gives a row
      // linear in h. Each point supplies two such rows, one for X and one for Y, so four points
      // settle the eight unknowns.
      double* r0 = &a[static_cast<size_t>(2 * i) * 8];
      double* r1 = r0 + 8;
      r0[0] = u, r0[1] = v, r0[2] = 1, r0[6] = -u * X, r0[7] = -v * X;
      r1[3] = u, r1[4] = v, r1[5] = 1, r1[6] = -u * Y, r1[7] = -v * Y;
      b[static_cast<size_t>(2 * i)] = X;
      b[static_cast<size_t>(2 * i + 1)] = Y;
    }
    std::vector<double> h;
    if (!LeastSquares(a, b, 2 * n, 8, &h))
      return nullptr;
    for (int k = 0; k < 8; ++k)
      s->h[k] = h[static_cast<size_t>(k)];
  } else {
    int k = needed;
    std::vector<double> a(static_cast<size_t>(n * k)), bx(static_cast<size_t>(n)), by(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      double u = (g.points[i].source.x - s->sx) / s->ss, v = (g.points[i].source.y - s->sy) / s->ss;
      Terms(g.method, u, v, &a[static_cast<size_t>(i * k)]);
      bx[static_cast<size_t>(i)] = (g.points[i].map.x - s->mx) / s->ms;
      by[static_cast<size_t>(i)] = (g.points[i].map.y - s->my) / s->ms;
    }
    if (!LeastSquares(a, bx, n, k, &s->cx) || !LeastSquares(a, by, n, k, &s->cy))
      return nullptr;
  }
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    GEOREFPOINT p = g.points[i].source;
    if (!Apply(*s, p))
      return nullptr;
    // Taken in map units after Apply, not from the normalised equations. If one of four points
    // misses by 3 and 4 and the rest fit exactly, the residual is sqrt(25 / 4) = 2.5.
    sum += (p.x - g.points[i].map.x) * (p.x - g.points[i].map.x) +
           (p.y - g.points[i].map.y) * (p.y - g.points[i].map.y);
  }
  s->residual = std::sqrt(sum / n);
  return s.release();
}

bool RefForward(HGEOREF h, GEOREFPOINT* points, int n)
{
  if (!h)
    return false;
  bool all = true;
  // A failed point does not stop the batch: the rest are still converted and the result is false.
  for (int i = 0; i < n; ++i)
    if (!Apply(*h, points[i])) {
      points[i] = {DBL_MAX, DBL_MAX};
      all = false;
    }
  return all;
}

double RefResidual(HGEOREF h) { return h ? h->residual : 0.0; }

void RefDeleteSystem(HGEOREF h) { delete h; }

}  // namespace ZORide
