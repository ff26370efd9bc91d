/*
 * Replaces the vertices of an area or curve by points of a spline under tension, and carries the
 * preview, accept and cancel steps around it. SmoothBoundaries works out the new points in
 * temporary vectors and touches the object after the last ring has succeeded. CSmoothSession keeps
 * a SavedBoundary of the object as it was before the first preview: a new preview starts from that
 * copy, Ok records it as the undo state, and Cancel puts it back. The session holds a bare
 * pointer, so the object has to outlive it.
 */
#include "analysis/SmoothDlg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "afx/Exceptions.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/GeometryBuffers.h"
#include "objects/TensionSpline.h"

namespace {

constexpr int kMaxSmoothPoints = 100000;

// An area with a ring count of 0 counts as one ring, so the minimums built on this never drop to
// 0.
int RingCountOf(DisplayObject* o)
{
  return o->m_kind == DOK_AREA ? std::max<int>(1, static_cast<DL_Area*>(o)->m_nRings) : 1;
}

// The block comes from malloc because a curve's vertices are released with std::free below. T has
// to be trivially copyable, and an empty vector gives null, which stands for the absent ring
// counts of a one-ring area.
template <class T>
T* CopyBlock(const std::vector<T>& v)
{
  if (v.empty()) return nullptr;
  auto* block = static_cast<T*>(std::malloc(sizeof(T) * v.size()));
  if (block == nullptr) AfxThrowMemoryException();
  std::memcpy(block, v.data(), sizeof(T) * v.size());
  return block;
}

RECT UnionRect(const RECT& a, const RECT& b)
{
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void Invalidate(const RECT& r)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->InvalidateViews(&r);
}

}  // namespace

bool SmoothBoundaries(DisplayObject* object, int n, double tension)
{
  if (object == nullptr || (object->m_kind != DOK_AREA && object->m_kind != DOK_CURVE)) {
    ReportError(5000);
    return false;
  }
  if (n > kMaxSmoothPoints) {
    ReportError(0, "Too many vertices (more than %d)", kMaxSmoothPoints);
    return false;
  }
  const bool area = object->m_kind == DOK_AREA;
  const int rings = RingCountOf(object);
  // Five points per ring, so an area with two rings needs 10; a curve needs its two ends.
  const int minimum = area ? 5 * rings : 2;
  if (n < minimum) {
    ReportError(0, "%d or more vertices required", minimum);
    return false;
  }
  GPOINT* stored = nullptr;
  const int v = object->GetVertices(&stored);
  if (v <= 0 || stored == nullptr) {
    ReportError(0, "Unable to generate spline");
    return false;
  }
  // The vertices through a transform that is not the identity.
  std::vector<GPOINT> source(stored, stored + v);
  const bool bake = object->m_pTransform != nullptr && !object->m_pTransform->IsIdentity();
  if (bake) {
    CAutoBuffer buffer;
    GPOINT* p = stored;
    object->TransformVertices(&p, v, &buffer);
    source.assign(p, p + v);
  }
  // Every ring's share before anything changes.
  std::vector<int> inCounts, outCounts;
  auto* a = area ? static_cast<DL_Area*>(object) : nullptr;
  if (area && a->m_nRings > 1 && a->m_pRingCounts) {
    inCounts.assign(a->m_pRingCounts, a->m_pRingCounts + a->m_nRings);
    // Points per old vertex. With rings of 20 and 10 vertices and n = 100, r is 3.33: the first
    // ring gets 66 and the last takes the remaining 34, so the shares add up to n exactly.
    const double r = static_cast<double>(n) / v;
    int given = 0;
    for (size_t k = 0; k + 1 < inCounts.size(); ++k) {
      const int share = std::max(4, static_cast<int>(inCounts[k] * r));
      outCounts.push_back(share);
      given += share;
    }
    // The floor of 4 for small rings can use up the total before the last ring gets its own 4.
    if (n - given < 4) {
      ReportError(5000);
      return false;
    }
    outCounts.push_back(n - given);
  } else {
    inCounts.assign(1, v);
    outCounts.assign(1, n);
  }
  std::vector<GPOINT> out(static_cast<size_t>(n));
  int inFirst = 0, outFirst = 0;
  for (size_t k = 0; k < inCounts.size(); ++k) {
    int count = outCounts[k];
    // The routine copies an unusable ring unchanged, so it needs room for it.
    std::vector<GPOINT> ring(static_cast<size_t>(std::max(count, inCounts[k])));
    // count goes in as the wanted number and comes back as the number written; a different number
    // would shift the rings that follow in out.
    if (!TensionSplineCurve(source.data() + inFirst, inCounts[k], area, ring.data(), &count, tension) ||
        count != outCounts[k]) {
      ReportError(0, "Unable to generate spline");
      return false;
    }
    std::copy(ring.begin(), ring.begin() + count, out.begin() + outFirst);
    // Closes the ring with exactly equal coordinates, since closed rings are recognised by
    // comparing first and last vertex.
    if (area && out[outFirst + count - 1] != out[outFirst]) out[outFirst + count - 1] = out[outFirst];
    inFirst += inCounts[k];
    outFirst += count;
  }
  // The new points were made from transformed vertices, so a transform left in place would be
  // applied twice. It waits until no ring can fail any more.
  if (bake) *object->m_pTransform = kIdentityAffine;
  GPOINT* block = CopyBlock(out);
  if (area) {
    int* counts = outCounts.size() > 1 ? CopyBlock(outCounts) : nullptr;
    a->SetVertices(block, n, counts, static_cast<WORD>(outCounts.size()));
  } else {
    auto* c = static_cast<DL_Curve*>(object);
    std::free(c->m_pVertices);
    c->m_pVertices = block;
    c->m_nVertices = n;
  }
  object->UpdateBounds(false, true, true, true, true, true);
  return true;
}

// Keeps the stored vertices and the transform apart, since smoothing merges the two and the way
// back needs both.
void SavedBoundary::Save(DisplayObject* o)
{
  bounds = o->m_bounds;
  hasTransform = o->m_pTransform != nullptr;
  transform = hasTransform ? *o->m_pTransform : kIdentityAffine;
  GPOINT* v = nullptr;
  const int n = o->GetVertices(&v);
  vertices.assign(v, v + n);
  rings.clear();
  ringCount = 1;
  if (o->m_kind == DOK_AREA) {
    auto* a = static_cast<DL_Area*>(o);
    a->SettleMeasures();  // kept as they are, not as they wait
    ringCount = a->m_nRings;
    if (a->m_pRingCounts) rings.assign(a->m_pRingCounts, a->m_pRingCounts + a->m_nRings);
    vertexBounds = a->m_vertexBounds;
    centroid = a->m_centroid;
    length = a->m_length;
    area = a->m_area;
    clockwise = a->m_clockwise;
  } else {
    auto* c = static_cast<DL_Curve*>(o);
    vertexBounds = c->m_vertexBounds;
    centroid = c->m_centroid;
    length = c->m_length;
  }
}

void SavedBoundary::Restore(DisplayObject* o) const
{
  o->m_bounds = bounds;
  if (hasTransform) {
    *o->EnsureTransform() = transform;
  } else if (o->m_pTransform) {
    delete o->m_pTransform;
    o->m_pTransform = nullptr;
  }
  if (o->m_kind == DOK_AREA) {
    auto* a = static_cast<DL_Area*>(o);
    // Hands over fresh copies, so one saved state can be restored repeatedly. The measures are
    // written after the vertices, so the saved values are the ones that stand.
    a->SetVertices(CopyBlock(vertices), static_cast<int>(vertices.size()), CopyBlock(rings),
                   static_cast<WORD>(ringCount));
    a->m_vertexBounds = vertexBounds;
    a->m_centroid = centroid;
    a->m_length = length;
    a->m_area = area;
    a->m_clockwise = clockwise;
  } else {
    auto* c = static_cast<DL_Curve*>(o);
    std::free(c->m_pVertices);
    c->m_pVertices = CopyBlock(vertices);
    c->m_nVertices = static_cast<int>(vertices.size());
    c->m_vertexBounds = vertexBounds;
    c->m_centroid = centroid;
    c->m_length = length;
  }
  o->MarkExtentStale();
}

CSmoothSession::CSmoothSession(DisplayObject* object) : m_object(object)
{
  m_current = object ? object->GetVertexCount() : 0;
  // An object of 12 vertices starts at 120 points; from 10000 vertices on, the limit applies.
  points = std::min(kMaxSmoothPoints, 10 * m_current);
}

bool CSmoothSession::Validate() const
{
  const double minimum = m_object->m_kind == DOK_AREA ? 5.0 * RingCountOf(m_object) : 2.0;
  if (points < minimum || points > kMaxSmoothPoints)
    return ReportError(0, "Value must be >= %lG and <= %lG", minimum, static_cast<double>(kMaxSmoothPoints));
  // The negated test also turns down a NaN tension.
  if (!(tension >= 0 && tension <= 1)) return ReportError(0, "Value must be >= %lG and <= %lG", 0.0, 1.0);
  return true;
}

bool CSmoothSession::Preview()
{
  if (!Validate()) return false;
  const RECT before = m_object->m_bounds;
  // Goes back to the original first, so that changing the tension does not smooth an already
  // smoothed boundary. The rectangle taken before this still covers the old preview on screen.
  if (m_haveSaved) m_saved.Restore(m_object);
  m_saved.Save(m_object);
  m_haveSaved = true;
  if (!SmoothBoundaries(m_object, points, tension)) return false;
  Invalidate(UnionRect(before, m_object->m_bounds));
  m_current = points;
  return true;
}

bool CSmoothSession::Ok()
{
  if (!Preview()) return false;
  // The step holds the state before the dialog: recorded with the saved
  // copy put back for the moment, then the smoothed state again.
  SavedBoundary smoothed;
  smoothed.Save(m_object);
  m_saved.Restore(m_object);
  {
    CUndoScope undo(7341);
    m_object->RecordUndo();
    smoothed.Restore(m_object);
    undo.End(true);
  }
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->MarkModified();
  // With the saved copy dropped, a later Cancel leaves the accepted result alone.
  m_haveSaved = false;
  return true;
}

void CSmoothSession::Cancel()
{
  if (!m_haveSaved) return;
  const RECT before = m_object->m_bounds;
  m_saved.Restore(m_object);
  Invalidate(UnionRect(before, m_object->m_bounds));
  m_haveSaved = false;
}
