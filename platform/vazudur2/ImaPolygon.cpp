/*
 * Holds a set of contours and replaces it with the result of Boolean operations done by the
 * Clipper library. The four operations go through Execute, which finds one scale for both
 * operands, turns the doubles into integers, clips, and scales the result back before it touches
 * m_contours. Filling, measuring and writing out the set work on the doubles directly. Area
 * follows the even-odd rule in the clipping as in PointInside, so contour orientation does not
 * matter.
 */
#include "vazudur2/ImaPolygon.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <exception>

namespace {

// Coordinates go to the clipper's integers through a power-of-two scale
// chosen per operation so that the largest coordinate takes 30 bits: the
// clipper's fast 64-bit arithmetic then serves, input vertices with no more
// significant bits come back exactly, and vertices closer than a 2^-30th
// of the largest coordinate (an eighth of a page unit on a full page) merge.
double ChooseScale(double maxAbs)
{
  // An empty or all-zero set has no exponent to work from, so it keeps its coordinates as they
  // are.
  if (!(maxAbs > 0) || !std::isfinite(maxAbs))
    return 1.0;
  int e;
  std::frexp(maxAbs, &e);  // maxAbs < 2^e
  // For 1000 the exponent e is 10 and the scale 2^20, so 1000 becomes 1048576000, just below 2^30.
  // A power of two changes only the exponent of a double, which is why scaling there and back adds
  // no rounding of its own.
  return std::ldexp(1.0, 30 - e);
}

// Raises *maxAbs and never lowers it, so one variable can run through several sets and start from
// a given extent.
void AddMaxAbs(const std::vector<std::vector<GPOINT>>& contours, double* maxAbs)
{
  for (const auto& c : contours)
    for (const GPOINT& p : c) {
      double a = std::fmax(std::fabs(p.x), std::fabs(p.y));
      if (a > *maxAbs)
        *maxAbs = a;
    }
}

ClipperLib::Paths ToPaths(const std::vector<std::vector<GPOINT>>& contours, double scale)
{
  ClipperLib::Paths paths;
  paths.reserve(contours.size());
  for (const auto& c : contours) {
    ClipperLib::Path path;
    path.reserve(c.size());
    for (const GPOINT& p : c)
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                        static_cast<ClipperLib::cInt>(std::llround(p.y * scale)));
    paths.push_back(std::move(path));
  }
  return paths;
}

template <class Count>
void AppendContours(std::vector<std::vector<GPOINT>>& out, const GPOINT* points, const Count* counts, int n)
{
  if (!points || !counts)
    return;
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    // A negative count is taken by its magnitude. Widening first gives even the smallest int a
    // positive counterpart.
    long long k = static_cast<long long>(counts[i]);
    if (k < 0)
      k = -k;
    // A zero count still adds an empty contour, so contours stay in step with the counts they came
    // from.
    out.emplace_back(points + at, points + at + static_cast<size_t>(k));
    at += static_cast<size_t>(k);
  }
}

template <class Count>
unsigned WritePolyPolygon(const std::vector<std::vector<GPOINT>>& contours, GPOINT* points, Count* counts,
                          bool closed)
{
  unsigned total = 0;
  for (size_t i = 0; i < contours.size(); ++i) {
    const auto& c = contours[i];
    // A square of four vertices takes five places when closed. An empty contour has no first
    // vertex to repeat and stays at 0.
    unsigned k = static_cast<unsigned>(c.size()) + (closed && !c.empty() ? 1u : 0u);
    if (points) {
      for (const GPOINT& p : c)
        *points++ = p;
      if (closed && !c.empty())
        *points++ = c.front();
    }
    // Points and counts are tested apart, so a caller may fetch only one of them; the total is the
    // same either way.
    if (counts)
      counts[i] = static_cast<Count>(k);
    total += k;
  }
  return total;
}

}  // namespace

CImaPolygon::CImaPolygon(const GPOINT* points, const int* counts, int n) { AddContours(points, counts, n); }

CImaPolygon::CImaPolygon(const GPOINT* points, const unsigned* counts, int n)
{
  AddContours(points, counts, n);
}

bool CImaPolygon::AddContours(const GPOINT* points, const int* counts, int n)
{
  AppendContours(m_contours, points, counts, n);
  return true;
}

bool CImaPolygon::AddContours(const GPOINT* points, const unsigned* counts, int n)
{
  AppendContours(m_contours, points, counts, n);
  return true;
}

bool CImaPolygon::Union(const CImaPolygon& other) { return Execute(Op::Union, other); }
bool CImaPolygon::Union(const CImaPolygon& other, double extent) { return Execute(Op::Union, other, extent); }

double CImaPolygon::LargestCoordinate() const
{
  double maxAbs = 0;
  AddMaxAbs(m_contours, &maxAbs);
  return maxAbs;
}
bool CImaPolygon::Intersection(const CImaPolygon& other) { return Execute(Op::Intersection, other); }
bool CImaPolygon::Difference(const CImaPolygon& other) { return Execute(Op::Difference, other); }
bool CImaPolygon::XOR(const CImaPolygon& other) { return Execute(Op::Xor, other); }

// Both operands are copied into integer paths before m_contours is replaced, so other may be this
// same set. The extent can only make the grid coarser: a coordinate larger than it still decides
// the scale.
bool CImaPolygon::Execute(Op op, const CImaPolygon& other, double extent)
{
  double maxAbs = extent > 0 ? extent : 0;
  AddMaxAbs(m_contours, &maxAbs);
  AddMaxAbs(other.m_contours, &maxAbs);
  // An infinite coordinate has no usable scale, so the operation is refused with the set
  // unchanged.
  if (!std::isfinite(maxAbs))
    return false;
  const double scale = ChooseScale(maxAbs);
  ClipperLib::Paths solution;
  try {
    ClipperLib::Clipper clipper;
    ClipperLib::Paths subject = ToPaths(m_contours, scale);
    ClipperLib::Paths clip = ToPaths(other.m_contours, scale);
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::ClipType type = op == Op::Union          ? ClipperLib::ctUnion
                                : op == Op::Intersection ? ClipperLib::ctIntersection
                                : op == Op::Difference   ? ClipperLib::ctDifference
                                                         : ClipperLib::ctXor;
    // Even-odd filling for both operands makes a ring within a ring a hole whichever way the two
    // run; a winding rule would depend on their orientation.
    if (!clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
      return false;
  } catch (const std::exception&) {
    return false;  // coordinates outside the clipper's range
  } catch (...) {
    return false;
  }
  std::vector<std::vector<GPOINT>> result;
  result.reserve(solution.size());
  for (const ClipperLib::Path& path : solution) {
    // Fewer than three vertices enclose no area.
    if (path.size() < 3)
      continue;
    std::vector<GPOINT> c;
    c.reserve(path.size());
    for (const ClipperLib::IntPoint& q : path)
      c.push_back(GPOINT{static_cast<double>(q.X) / scale, static_cast<double>(q.Y) / scale});
    result.push_back(std::move(c));
  }
  // The set is replaced only here, after the last step that can fail in the clipper, so each false
  // return above leaves it as it was.
  m_contours = std::move(result);
  return true;
}

unsigned CImaPolygon::GetTotalVertexCount() const
{
  unsigned total = 0;
  // Closing vertices are counted only where the contours store them; GetPolyPolygon with closed
  // set needs one place more for each contour that is not empty.
  for (const auto& c : m_contours)
    total += static_cast<unsigned>(c.size());
  return total;
}

unsigned CImaPolygon::GetPolyPolygon(GPOINT* points, int* counts, bool closed) const
{
  return WritePolyPolygon(m_contours, points, counts, closed);
}

unsigned CImaPolygon::GetPolyPolygon(GPOINT* points, unsigned* counts, bool closed) const
{
  return WritePolyPolygon(m_contours, points, counts, closed);
}

GRECT CImaPolygon::GetBounds() const
{
  // The inverted start lets the first vertex set all four sides, and remains as the empty sentinel
  // when there is none.
  GRECT r{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (const auto& c : m_contours)
    for (const GPOINT& p : c) {
      r.left = std::fmin(r.left, p.x);
      r.top = std::fmin(r.top, p.y);
      r.right = std::fmax(r.right, p.x);
      r.bottom = std::fmax(r.bottom, p.y);
    }
  return r;
}

int CImaPolygon::PointInside(const GPOINT& p) const
{
  // Even-odd over all contours, boundary first.
  int inside = 0;
  for (const auto& c : m_contours) {
    const size_t n = c.size();
    if (n < 2)
      continue;
    bool odd = false;
    // j trails i and starts at the last vertex, so the closing side is tested even when the ring
    // does not repeat its first vertex. If it does, that side has no length and matters only for a
    // point exactly on it.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const GPOINT& a = c[j];
      const GPOINT& b = c[i];
      // On the segment a-b?
      double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
      // The test is exact, without a tolerance: a point off the line by a rounding error counts as
      // inside or outside.
      if (cross == 0 && p.x >= std::fmin(a.x, b.x) && p.x <= std::fmax(a.x, b.x) &&
          p.y >= std::fmin(a.y, b.y) && p.y <= std::fmax(a.y, b.y))
        return 0;
      // Counting one end of the side but not the other makes a ray through a shared vertex cross
      // once. Horizontal sides never pass, which also keeps the division below from zero.
      if ((a.y > p.y) != (b.y > p.y)) {
        // For a side from (0,0) to (10,10) and p = (2,5) the crossing is at x = 5, to the right of
        // p, so the parity flips.
        double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x)
          odd = !odd;
      }
    }
    if (odd)
      inside ^= 1;
  }
  return inside ? 1 : -1;
}
