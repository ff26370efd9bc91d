// Area geometry: spline expansion, the bounds update with label point and
// measures, point location and hit tests, drawing, the descriptive texts
// and the conversions other code calls on areas.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <atomic>
#include <cfenv>
#include <memory>
#include <thread>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Exceptions.h"
#include "attributes/Attributes.h"
#include "attributes/PageTransform.h"
#include "base/Geometry.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "objects/ExportAttributes.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "objects/PerimeterWork.h"
#include "objects/RecordBlocks.h"
#include "objects/RingRepair.h"
#include "objects/TensionSpline.h"
#include "vazudur2/ImaPolygon.h"
#include "view/DrawingContexts.h"

namespace {

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("DL_Area", line); }

template <class T>
T* AllocBlock(size_t n, CAutoBuffer* holder)
{
  void* p = holder->Allocate(sizeof(T) * (n ? n : 1));
  if (!p)
    AfxThrowMemoryException();
  return static_cast<T*>(p);
}

// The crossings of the scan line y with the rings, in ascending order. A
// fixed table serves the usual case; a shape with more crossings keeps them
// all, so that the inside/outside pairing stays right.
class CCrossings {
 public:
  void Add(double x)
  {
    if (m_n < kFixed) {
      double* end = m_fixed + m_n;
      double* at = std::upper_bound(m_fixed, end, x);
      std::memmove(at + 1, at, sizeof(double) * static_cast<size_t>(end - at));
      *at = x;
      ++m_n;
      return;
    }
    if (m_more.empty())
      m_more.assign(m_fixed, m_fixed + m_n);
    m_more.insert(std::upper_bound(m_more.begin(), m_more.end(), x), x);
    ++m_n;
  }
  int Count() const { return m_n; }
  double operator[](int i) const { return m_more.empty() ? m_fixed[i] : m_more[static_cast<size_t>(i)]; }

 private:
  static constexpr int kFixed = 100;
  double m_fixed[kFixed];
  int m_n = 0;
  std::vector<double> m_more;
};

// The crossings of one ring with y = line (the ring is closed: its last
// vertex repeats its first).
void RingCrossings(const GPOINT* v, int n, double line, CCrossings& out)
{
  for (int j = 0; j + 1 < n; ++j) {
    const double c = v[j].y, d = v[j + 1].y;
    if (!((c < line && line <= d) || (d <= line && line < c)))
      continue;
    if (d == line) {
      // The path reaches the line at the second vertex: it crosses only when
      // it leaves on the other side. Vertex 0 repeats the last one.
      int k = j + 2;
      double after = line;
      for (int step = 0; step < n; ++step, ++k) {
        if (k >= n)
          k = 1;
        if (v[k].y != line) {
          after = v[k].y;
          break;
        }
      }
      if (after == line || (after < line) == (c < line))
        continue;
    }
    const double x1 = v[j].x, x2 = v[j + 1].x;
    out.Add(x2 - (x2 - x1) * (d - line) / (d - c));
  }
}

// The middle of the widest span between pairs of crossings, inside
// left..right; the middle of left..right without such a span.
double WidestSpanMiddle(const CCrossings& xs, double left, double right)
{
  double bestWidth = 0, bestX = 0;
  bool found = false;
  for (int i = 0; i + 1 < xs.Count(); i += 2) {
    double a = std::clamp(xs[i], left, right);
    double b = std::clamp(xs[i + 1], left, right);
    if (b - a > bestWidth) {
      bestWidth = b - a;
      bestX = (a + b) / 2;
      found = true;
    }
  }
  return found ? bestX : (left + right) / 2;
}

template <class F>
void ForEachRing(const GPOINT* points, int n, const int* counts, int rings, F f)
{
  if (rings <= 1 || !counts) {
    f(0, points, n);
    return;
  }
  int at = 0;
  for (int r = 0; r < rings; ++r) {
    f(r, points + at, counts[r]);
    at += counts[r];
  }
}

const vkc::CLineStyleTable* LineTable() { return DrawingObjectDocument().GetLineStyleTable(); }
const vkc::CFillPatternTable* FillTable() { return DrawingObjectDocument().GetFillPatternTable(); }

}  // namespace

// ---------------------------------------------------------------------------
// Spline expansion

int ExpandSplineVertices(bool close, double tension, const GPOINT* points, int n, const int* counts, int rings,
                         GPOINT** outPoints, int* outCount, int** outCounts, CAutoBuffer* pointHolder,
                         CAutoBuffer* countHolder)
{
  GPOINT* out = AllocBlock<GPOINT>(static_cast<size_t>(n) * 10, pointHolder);
  *outPoints = out;
  if (outCounts)
    *outCounts = nullptr;
  if (!close || rings <= 1 || !counts) {
    int count = 10 * n;
    TensionSplineCurve(points, n, close, out, &count, tension);
    if (close && count > 0 && out[count - 1] != out[0])
      out[count - 1] = out[0];
    *outCount = count;
    return count;
  }
  if (!countHolder || !outCounts)
    InternalError(210);
  int* c = AllocBlock<int>(static_cast<size_t>(rings), countHolder);
  int at = 0, total = 0;
  for (int r = 0; r < rings; ++r) {
    int cap = 10 * counts[r];
    TensionSplineCurve(points + at, counts[r], true, out + total, &cap, tension);
    if (cap > 0 && out[total + cap - 1] != out[total])
      out[total + cap - 1] = out[total];
    c[r] = cap;
    total += cap;
    at += counts[r];
  }
  *outCounts = c;
  *outCount = total;
  return total;
}

int DL_Area::DrawnVertices(GPOINT** points, int** counts, CAutoBuffer* pointBuffer,
                           CAutoBuffer* countBuffer) const
{
  if (IsSpline() && m_pVertices && m_nVertices > 0) {
    int n = 0;
    ExpandSplineVertices(true, m_tension, m_pVertices, m_nVertices, m_pRingCounts, m_nRings, points, &n, counts,
                         pointBuffer, countBuffer);
    return n;
  }
  *points = m_pVertices;
  *counts = m_nRings > 1 ? m_pRingCounts : nullptr;
  return m_nVertices;
}

int DL_Area::GetDrawVertices(GPOINT** points, int* ringCount, CAutoBuffer* pointBuffer, CAutoBuffer* countBuffer,
                             bool applyTransform)
{
  CAutoBuffer localPoints, localCounts;
  CAutoBuffer* pb = pointBuffer ? pointBuffer : &localPoints;
  CAutoBuffer* cb = countBuffer ? countBuffer : &localCounts;
  int* counts = nullptr;
  int n = DrawnVertices(points, &counts, pb, cb);
  if (!cb->Owns())
    cb->Borrow(counts);
  if (ringCount)
    *ringCount = m_nRings;
  TransformDrawnVertices(points, n, pb, applyTransform);
  return n;
}

// ---------------------------------------------------------------------------
// Bounds update, label point and measures

void DL_Area::UpdateBounds(bool, bool labelPoint, bool bounds, bool measures, bool mapTypeExtent, bool noUndo)
{
  DisplayObject::UpdateBounds(false, false, false, false, false, noUndo);
  if (!noUndo)
    RecordUndoObjectRect(this);
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = DrawnVertices(&pts, &counts, &pb, &cb);
  if (bounds) {
    if (!noUndo)
      RecordUndoValue(&m_vertexBounds);
    m_vertexBounds.SetBounds(pts, n);
  }
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  const CMatrix4x4 matrix = doc.GetObjectMatrix();
  if (n > 0 && !m_vertexBounds.IsEmpty()) {
    TransformRectToPage(&m_bounds, &m_vertexBounds, m_pTransform, matrix);
    InflateRectByLineWidth(&m_line, &m_bounds);
  } else {
    RectSetEmpty(&m_bounds);
  }
  // The label point and the measures work on the vertices as they lie on
  // the page (through the object's transform).
  CAutoBuffer tb;
  GPOINT* page = pts;
  if (m_pTransform && n > 0)
    TransformVertices(&page, n, &tb);
  if (labelPoint) {
    if (!noUndo)
      RecordUndoValue(&m_centroid);
    LabelPoint(page, n, counts);
  }
  if (measures) {
    WaitWhileTaken();
    if (!noUndo) {
      // measures still due are recorded as due: undone, they are taken
      // from what the undo gives back
      RecordUndoValue(&m_length);
      RecordUndoValue(&m_area);
      RecordUndoValue(&m_clockwise);
      RecordUndoValue(&m_measuresDue);
      RecordUndoValue(&m_dueMeasures);
    }
    // a new area's geodesic perimeter may be measured beside the road that
    // makes it (the measures of an object not yet in any journal), or when
    // it is first read
    CPerimeterWork* perimeters = noUndo ? CNewAreaPerimeterScope::Current() : nullptr;
    const CDueMeasures* due = nullptr;
    if (perimeters && page == pts && pts && n > 0) {
      double a = 0, f = 0;
      GetMeasuringEllipsoid(&a, &f);
      due = perimeters->DueMeasures(doc, a, f);
    }
    if (due) {
      LeaveMeasuresDue(due);
    } else {
      DropDueMeasures();
      if (page != pts) {
        // the vertices on the page are this call's own copy: measured as
        // they are (the measures work on their points in place)
        m_length = 0;
        m_area = 0;
        const bool several = counts && m_nRings > 1;
        MeasureArea(page, n, several ? counts : &n, several ? m_nRings : 1, &m_length, &m_area, &m_clockwise, doc,
                    perimeters);
      } else {
        MeasureTransformed(pts, n, counts, &m_length, &m_area, &m_clockwise, perimeters);
      }
    }
  }
  if (mapTypeExtent)
    AddMapTypeObjectExtent();
}

void DL_Area::LabelPoint(const GPOINT* points, int n, const int* counts)
{
  const double y = static_cast<double>(MidpointInt(m_bounds.top, m_bounds.bottom));
  const double left = m_bounds.left, right = m_bounds.right;
  CCrossings xs;
  if (points && n > 0)
    ForEachRing(points, n, counts, m_nRings, [&](int, const GPOINT* ring, int k) { RingCrossings(ring, k, y, xs); });
  m_centroid = {WidestSpanMiddle(xs, left, right), y};
}

void GetInteriorPoint(const GPOINT* ring, int n, GPOINT* out)
{
  GRECT r;
  r.SetBounds(ring, n);
  const double y = (r.top + r.bottom) / 2;
  CCrossings xs;
  RingCrossings(ring, n, y, xs);
  *out = {WidestSpanMiddle(xs, r.left, r.right), y};
}

namespace {

// Working room of the measures, kept per thread: every area an import or a
// reprojection makes is measured, and a block per call costs more than the
// measuring itself.
std::vector<GPOINT>& MeasureScratch(int which)
{
  thread_local std::vector<GPOINT> scratch[2];
  return scratch[which];
}

GPOINT* ScratchCopy(int which, const GPOINT* points, int n)
{
  std::vector<GPOINT>& s = MeasureScratch(which);
  s.assign(points, points + n);
  return s.data();
}

// PointInPolyPolygon for many points against the rings of one area, with
// the same answers: a ring whose extent (the ring closed) does not hold the
// point is outside it without a walk, and a long ring is walked only over
// the edges of the vertical strip that holds the point. Made for areas of
// many rings, where testing every vertex ring against every other ring
// walks the long outer ring once per hole.
class RingNesting {
 public:
  RingNesting(const GPOINT* points, const int* counts, int rings) : m_points(points)
  {
    int at = 0;
    for (int r = 0; r < rings; ++r) {
      Ring ring;
      ring.start = at;
      ring.count = counts[r];
      const GPOINT* v = points + at;
      const int n = ring.count;
      ring.bounded = n >= 2 && v[0].x == v[n - 1].x && v[0].y == v[n - 1].y;
      double x0 = n > 0 ? v[0].x : 0, x1 = x0, y0 = n > 0 ? v[0].y : 0, y1 = y0;
      bool finite = true;
      for (int i = 0; i < n; ++i) {
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
        finite = finite && std::isfinite(v[i].x) && std::isfinite(v[i].y);
      }
      // a coordinate that is not a finite number: the ring is walked whole
      ring.bounded = ring.bounded && finite;
      ring.x0 = x0;
      ring.x1 = x1;
      ring.y0 = y0;
      ring.y1 = y1;
      if (n > kStripRingPoints && finite) ring.strips = std::make_unique<CRingStrips>(v, n);
      m_rings.push_back(std::move(ring));
      at += counts[r];
    }
    // The closed rings filed by their extents; the others are walked for
    // every point.
    std::vector<CBoxGrid::Box> boxes;
    for (int r = 0; r < rings; ++r) {
      const Ring& ring = m_rings[static_cast<size_t>(r)];
      if (ring.bounded) {
        m_filed.push_back(r);
        boxes.push_back({ring.x0, ring.y0, ring.x1, ring.y1});
      } else {
        m_unbounded.push_back(r);
      }
    }
    m_grid = std::make_unique<CBoxGrid>(std::move(boxes));
  }

  // As PointInPolyPolygon(points, total, counts, rings, skip, p).
  // The answer does not depend on the order the rings are tested in, so
  // a point with finite coordinates tests only the rings whose extents can
  // hold it and the rings that are not closed.
  int Locate(int skip, const GPOINT& p) const
  {
    int inside = 0;
    auto test = [&](int r) {
      if (r == skip) return false;
      const int res = InRing(m_rings[static_cast<size_t>(r)], p);
      if (res == 0) return true;
      if (res == 1) ++inside;
      return false;
    };
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      for (int r : m_unbounded)
        if (test(r)) return 0;
      const auto near = m_grid->Near(p.x, p.y);
      for (const int* k = near.first; k != near.second; ++k)
        if (test(m_filed[static_cast<size_t>(*k)])) return 0;
    } else {
      for (int r = 0; r < static_cast<int>(m_rings.size()); ++r)
        if (test(r)) return 0;
    }
    if (inside == 0) return -1;
    return inside % 2 ? 1 : -2;
  }

 private:
  static constexpr int kStripRingPoints = 64;
  struct Ring {
    int start = 0, count = 0;
    bool bounded = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::unique_ptr<CRingStrips> strips;  // null: walked whole
  };

  int InRing(const Ring& ring, const GPOINT& p) const
  {
    // outside a closed ring's extent: outside the ring
    if (ring.bounded && (p.x < ring.x0 || p.x > ring.x1 || p.y < ring.y0 || p.y > ring.y1)) return -1;
    const GPOINT* v = m_points + ring.start;
    return ring.strips ? ring.strips->Test(p, v) : PointInRing(p, v, ring.count);
  }

  const GPOINT* m_points;
  std::vector<Ring> m_rings;
  std::vector<int> m_filed;      // the closed rings, in the grid's order
  std::vector<int> m_unbounded;  // the rings walked whole
  std::unique_ptr<CBoxGrid> m_grid;
};

constexpr int kNestingIndexRings = 16;  // fewer rings are tested directly

}  // namespace

bool DL_Area::MeasureTransformed(const GPOINT* points, int n, const int* counts, double* length, double* area,
                                 BYTE* clockwise, CPerimeterWork* perimeters) const
{
  *length = 0;
  *area = 0;
  if (!points || n <= 0)
    return false;
  GPOINT* copy = ScratchCopy(0, points, n);
  if (m_pTransform) {
    CMatrix4x4 m = CombineObjectTransform(m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
    m.TransformPoints(copy, copy, n);
  }
  const bool several = counts && m_nRings > 1;
  return MeasureArea(copy, n, several ? counts : &n, several ? m_nRings : 1, length, area, clockwise,
                     CurrentObjectDocumentOrDefault(), perimeters);
}

bool MeasureArea(GPOINT* points, int n, const int* counts, int rings, double* length, double* area,
                 BYTE* clockwise, const CObjectDocument& doc, CPerimeterWork* perimeters)
{
  return MeasureAreaOn(points, n, counts, rings, length, area, clockwise, doc, 0, 0, perimeters, true);
}

bool MeasureAreaOn(GPOINT* points, int n, const int* counts, int rings, double* length, double* area,
                   BYTE* clockwise, const CObjectDocument& doc, double a, double f, CPerimeterWork* perimeters,
                   bool measuringEllipsoid)
{
  *length = 0;
  *area = 0;
  doc.PageToMap(points, points, n);
  const int kind = doc.GetCoordSystemKind();
  // Plain map units: the map points themselves serve both measures.
  GPOINT* lonLat = kind == -1 ? points : ScratchCopy(1, points, n);
  if (kind > 0 && !doc.MapToLonLat(lonLat, n))
    return false;
  if (kind == -1)
    a = f = 0;
  else if (measuringEllipsoid)
    GetMeasuringEllipsoid(&a, &f);
  // the measures, when handed on, from the map points and the longitudes
  // and latitudes as they are now
  if (perimeters && kind != -1) {
    perimeters->AddArea(length, area, clockwise, points, lonLat, n, counts, rings, kind, a, f, &doc);
    return true;
  }
  MeasureMapPoints(points, lonLat, counts, rings, kind, a, f, doc, length, area, clockwise);
  return true;
}

void MeasureMapPoints(GPOINT* points, const GPOINT* lonLat, const int* counts, int rings, int kind, double a,
                      double f, const CObjectDocument& doc, double* length, double* area, BYTE* clockwise)
{
  int n = 0;
  for (int r = 0; r < rings; ++r)
    n += counts[r];
  if (kind != -1)
    doc.MapToMetres(points, n);
  double perimeter = 0, sum = 0, largest = -1;
  std::unique_ptr<RingNesting> nesting;
  if (rings >= kNestingIndexRings) nesting = std::make_unique<RingNesting>(points, counts, rings);
  int at = 0;
  for (int r = 0; r < rings; ++r) {
    const int k = counts[r];
    perimeter += kind == -1 ? PolylineLength(lonLat + at, k) : GeoPolylineLengthMetresOn(a, f, lonLat + at, k);
    const double s = PolygonSignedArea(points + at, k);
    const double abs = std::fabs(s);
    if (abs > largest) {
      largest = abs;
      *clockwise = s > 0 ? 1 : 0;
    }
    int where = 0;
    for (int i = 0; i < k && where == 0; ++i)
      where = rings <= 1  ? -1
              : nesting ? nesting->Locate(r, points[at + i])
                        : PointInPolyPolygon(points, n, counts, rings, r, points[at + i]);
    sum += where == 1 ? -abs : abs;
    at += k;
  }
  *length = perimeter;
  *area = std::fabs(sum);
}

void DL_Area::WaitWhileTaken() const
{
  std::atomic_ref<BYTE> state(const_cast<BYTE&>(m_measuresDue));
  for (BYTE now = state.load(std::memory_order_acquire); now == 2; now = state.load(std::memory_order_acquire))
    state.wait(2, std::memory_order_acquire);
}

void DL_Area::DropDueMeasures()
{
  // a thread that has begun taking them finishes first; none begins after
  std::atomic_ref<BYTE> state(m_measuresDue);
  for (BYTE now = state.load(std::memory_order_acquire); now != 0;) {
    if (now == 2) {
      state.wait(2, std::memory_order_acquire);
      now = state.load(std::memory_order_acquire);
    } else if (state.compare_exchange_weak(now, 0, std::memory_order_acq_rel)) {
      break;
    }
  }
  m_dueMeasures = nullptr;
}

void DL_Area::LeaveMeasuresDue(const CDueMeasures* due)
{
  DropDueMeasures();
  m_dueMeasures = due;
  std::atomic_ref<BYTE>(m_measuresDue).store(1, std::memory_order_release);
}

void DL_Area::TakeDueMeasures() const
{
  auto* self = const_cast<DL_Area*>(this);
  std::atomic_ref<BYTE> state(self->m_measuresDue);
  BYTE expected = 1;
  if (!state.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) {
    WaitWhileTaken();
    return;
  }
  // As the bounds update measures an area without a transform: its drawn
  // vertices, copied, on the document as it was (MeasureTransformed).
  const CDueMeasures& due = *m_dueMeasures;
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  const int n = DrawnVertices(&pts, &counts, &pb, &cb);
  double length = 0, area = 0;
  BYTE clockwise = m_clockwise;
  if (pts && n > 0) {
    GPOINT* copy = ScratchCopy(0, pts, n);
    const bool several = counts && m_nRings > 1;
    int count = n;
    fenv_t environment;
    std::fegetenv(&environment);
    std::fesetenv(&due.environment);
    MeasureAreaOn(copy, n, several ? counts : &count, several ? m_nRings : 1, &length, &area, &clockwise,
                  *due.frame, due.a, due.f);
    std::fesetenv(&environment);
  }
  self->m_length = length;
  self->m_area = area;
  self->m_clockwise = clockwise;
  self->m_dueMeasures = nullptr;
  state.store(0, std::memory_order_release);
  state.notify_all();
}

void DL_Area::SettleMeasures(const std::vector<DL_Area*>& areas, int threads)
{
  std::vector<DL_Area*> due;
  for (DL_Area* a : areas)
    if (a && a->MeasuresDue())
      due.push_back(a);
  if (threads < 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
  }
  // a few areas are not worth a thread
  size_t points = 0;
  for (DL_Area* a : due)
    points += static_cast<size_t>(a->m_nVertices);
  if (points < (size_t(1) << 14))
    threads = 0;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < due.size(); i = next.fetch_add(1))
      due[i]->SettleMeasures();
  };
  std::vector<std::thread> team;
  for (int t = 0; t < threads; ++t)
    team.emplace_back(work);
  work();
  for (std::thread& t : team)
    t.join();
}

void DL_Area::SettleListMeasures(CDisplayList* list)
{
  if (!list)
    return;
  std::vector<DL_Area*> due;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o && o->m_kind == DOK_AREA)
      if (auto* a = static_cast<DL_Area*>(o); a->MeasuresDue())
        due.push_back(a);
  }
  SettleMeasures(due);
}

// ---------------------------------------------------------------------------
// Point location and hit tests

int DL_Area::LocatePoint(const GPOINT& p, const BYTE* skip) const
{
  GPOINT q = p;
  if (m_pTransform)
    TransformPointsFromPage(&p, &q, m_pTransform, 1, CurrentObjectDocumentOrDefault().GetObjectMatrix());
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = DrawnVertices(&pts, &counts, &pb, &cb);
  if (!pts || n <= 0)
    return -1;
  int inside = 0;
  bool onBoundary = false;
  ForEachRing(pts, n, counts, m_nRings, [&](int r, const GPOINT* ring, int k) {
    if (onBoundary || (skip && skip[r]))
      return;
    int where = PointInRing(q, ring, k);
    if (where == 0)
      onBoundary = true;
    else if (where == 1)
      ++inside;
  });
  if (onBoundary)
    return 0;
  return inside % 2 ? 1 : inside ? -2 : -1;
}

bool DL_Area::ContainsPoints(const CAffine2D* transform, const GPOINT* points, int n, bool any,
                             const BYTE* skip) const
{
  std::vector<GPOINT> copy;
  if (transform) {
    copy.assign(points, points + n);
    CMatrix4x4 m = CombineObjectTransform(transform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
    m.TransformPoints(copy.data(), copy.data(), n);
    points = copy.data();
  }
  for (int i = 0; i < n; ++i) {
    int where = LocatePoint(points[i], skip);
    if (!any && where < 0)
      return false;
    if (any && where >= 0)
      return true;
  }
  return !any;
}

void DL_Area::GetRingKinds(std::vector<int>& kinds) const
{
  if (static_cast<int>(kinds.size()) < m_nRings)
    AfxThrowInvalidArgException();
  if (m_nRings <= 1) {
    kinds[0] = 1;
    return;
  }
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = DrawnVertices(&pts, &counts, &pb, &cb);
  std::vector<int> starts;
  ForEachRing(pts, n, counts, m_nRings, [&](int, const GPOINT* ring, int) { starts.push_back(static_cast<int>(ring - pts)); });
  for (int i = 0; i < m_nRings; ++i) {
    bool lake = false;
    for (int j = 0; j < m_nRings && !lake; ++j)
      if (j != i && PointInRing(pts[starts[static_cast<size_t>(i)]], pts + starts[static_cast<size_t>(j)], counts[j]) == 1)
        lake = true;
    kinds[static_cast<size_t>(i)] = lake ? 0 : 1;
  }
}

int DL_Area::HitTestRect(const RECT* r, bool touch, bool boundsOnly) const
{
  int base = DisplayObject::HitTestRect(r, touch, boundsOnly);
  if (!base || boundsOnly)
    return base;
  if (const CObjectDocument* doc = GetCurrentObjectDocument()) {
    int type = doc->GetLayerMapType(doc->GetActiveList());
    if (type == 1086 || type == 1092)
      return base;
  }
  const GPOINT probes[5] = {{(static_cast<double>(r->left) + r->right) / 2, (static_cast<double>(r->top) + r->bottom) / 2},
                            {static_cast<double>(r->left), static_cast<double>(r->top)},
                            {static_cast<double>(r->right), static_cast<double>(r->top)},
                            {static_cast<double>(r->right), static_cast<double>(r->bottom)},
                            {static_cast<double>(r->left), static_cast<double>(r->bottom)}};
  if (!ContainsPoints(nullptr, probes, 5, touch))
    return 0;
  return IsSelected() ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Drawing

void DL_Area::Render(CProgressGDC* dc, const FILLBUNDLE* fill)
{
  if (!m_pVertices || m_nVertices <= 0)
    return;
  dc->SetLineBundle(&m_line, LineTable());
  dc->SetFillBundle(fill ? fill : &m_fill, FillTable());
  if (m_pTransform) {
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
  }
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = DrawnVertices(&pts, &counts, &pb, &cb);
  if (m_nRings <= 1 || !counts)
    dc->Polygon(pts, n);
  else
    dc->PolyPolygon(pts, counts, m_nRings);
  if (m_pTransform)
    dc->PopCTM();
}

void DL_Area::Draw(CProgressGDC* dc)
{
  if (IsHidden())
    return;
  SendExportAttributes(dc, this);
  Render(dc, &m_fill);
}

void DL_Area::DrawWithStyle(CProgressGDC* dc, const void* style)
{
  // Drawn with the other fill directly: the area's own fill is never
  // replaced, not even for the length of the drawing.
  Render(dc, static_cast<const FILLBUNDLE*>(style));
}

// ---------------------------------------------------------------------------
// Descriptions and values

void AppendPIDLabelText(CString& text, const IDLabelSlots& labels)
{
  if (labels.pid && !labels.pid->m_text.IsEmpty()) {
    text += " (PID - \"";
    text += labels.pid->m_text;
    text += "\")";
  }
}

CString DL_Area::GetDescription() const
{
  CString text = GetTypeName();
  if (m_nRings > 1) {
    CString rings;
    rings.Format(" of %d subpolygons", static_cast<int>(m_nRings));
    text += rings;
  }
  AppendPIDLabelText(text, m_labels);
  return text;
}

int DL_Area::GetInfoValue(int code, CString& out, double* value)
{
  if (value)
    *value = 0;
  if (GetCommonInfoText(code, out))
    return 0;
  switch (code) {
    case 5:
      out.Empty();
      return 2;
    case 8:
      out.Format("%d", m_nVertices);
      return 0;
    case 9:
    case 10:
      FormatDocumentMeasure(code, code == 9 ? GetLength() : GetArea(), out, value);
      return 0;
    case 11:
      out = IsClockwise() ? "CW" : "CCW";
      return 0;
    case 12:
      out.Format("%d", static_cast<int>(m_nRings));
      return 0;
    default:
      out = "NA";
      return 0;
  }
}

void DL_Area::GetCenter(GPOINT* out) const
{
  *out = TransformedCenter(m_vertexBounds);
}

// ---------------------------------------------------------------------------
// Conversions and changes

bool DL_Area::ConvertSplineToRegular()
{
  SettleMeasures();
  if (!IsSpline() || !m_pVertices)
    return true;
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = DrawnVertices(&pts, &counts, &pb, &cb);
  UndoableFree(&m_pVertices);
  if (m_pRingCounts)
    UndoableFree(&m_pRingCounts);
  RecordUndoValue(&m_nVertices);
  RecordUndoValue(&m_options);
  RecordUndoValue(&m_tension);
  m_pVertices = static_cast<GPOINT*>(pb.Detach());
  m_pRingCounts = m_nRings > 1 ? static_cast<int*>(cb.Detach()) : nullptr;
  m_nVertices = n;
  m_tension = 1.0;
  m_options &= static_cast<WORD>(~1);
  return true;
}

bool DL_Area::Notify(int code, int, void* data)
{
  if (code == 9 && ApplyPasteScale(&m_line, data))
    UpdateBounds(false, false, false, false, false, false);
  return false;
}

void DL_Area::SetTransform(const CAffine2D* m, int mode, double, bool bake, bool recordUndo)
{
  // measures still waiting need not be taken first when the change is
  // recorded: the bounds update below measures anew and records the waiting
  // state for an undo, which gives back the transform (and the vertices)
  // with it
  if (!recordUndo)
    SettleMeasures();
  ComposeTransform(m, mode, recordUndo, "DL_Area", 1430);
  if (bake)
    BakeTransform(&m_pVertices, m_nVertices);
  MarkCurrentDocumentModified();
  // The vertices change only when the transform is baked into them, and
  // their own bounds with them.
  UpdateBounds(true, true, bake, true, true, false);
}

bool DL_Area::DropUnplottableVertices(GPOINT** points, int* count)
{
  SettleMeasures();
  std::vector<int> rings = *count == m_nVertices ? RingCountVector() : std::vector<int>{*count};
  std::vector<GPOINT> kept;
  std::vector<int> keptCounts;
  int at = 0;
  for (int k : rings) {
    std::vector<GPOINT> ring;
    for (int i = 0; i < k; ++i) {
      const GPOINT& p = (*points)[at + i];
      if (p.x != DBL_MAX && p.y != DBL_MAX)
        ring.push_back(p);
    }
    at += k;
    // A ring left with three points or fewer goes; a longer one is closed
    // again.
    if (ring.size() <= 3)
      continue;
    if (ring.front() != ring.back())
      ring.push_back(ring.front());
    kept.insert(kept.end(), ring.begin(), ring.end());
    keptCounts.push_back(static_cast<int>(ring.size()));
  }
  if (kept.empty()) {
    UndoableRemoveObject(this, nullptr);
    MarkCurrentDocumentModified();
    return false;
  }
  RecordUndoHeapBlock(&m_pVertices);
  RecordUndoValue(&m_nVertices);
  RecordUndoValue(&m_nRings);
  if (m_pRingCounts)
    RecordUndoHeapBlock(&m_pRingCounts);
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * kept.size()));
  if (!v)
    AfxThrowMemoryException();
  std::memcpy(v, kept.data(), sizeof(GPOINT) * kept.size());
  int* c = nullptr;
  if (keptCounts.size() > 1) {
    c = static_cast<int*>(std::malloc(sizeof(int) * keptCounts.size()));
    if (!c) {
      std::free(v);
      AfxThrowMemoryException();
    }
    std::memcpy(c, keptCounts.data(), sizeof(int) * keptCounts.size());
  }
  SetVertices(v, static_cast<int>(kept.size()), c, static_cast<WORD>(keptCounts.size()));
  if (static_cast<int>(kept.size()) <= *count)
    std::memcpy(*points, kept.data(), sizeof(GPOINT) * kept.size());
  else
    *points = m_pVertices;  // more than the caller's block holds: the area's own
  *count = static_cast<int>(kept.size());
  return true;
}

namespace {
AreaBufferBuilder g_areaBufferBuilder = nullptr;
}

AreaBufferBuilder SetAreaBufferBuilder(AreaBufferBuilder builder)
{
  AreaBufferBuilder old = g_areaBufferBuilder;
  g_areaBufferBuilder = builder;
  return old;
}

bool DL_Area::CreateBuffer(CDisplayList* target, int flags, double distance, double distance2)
{
  if (!(flags & 2))
    return false;
  NormalizeRings(this);
  std::vector<int> counts = RingCountVector();
  if (m_pVertices &&
      PolyPolygonSelfIntersects(m_pVertices, m_nVertices, counts.data(), static_cast<int>(counts.size())))
    RepairSelfIntersections(this);
  GPOINT centre{(static_cast<double>(m_bounds.left) + m_bounds.right) / 2,
                (static_cast<double>(m_bounds.top) + m_bounds.bottom) / 2};
  GPOINT far = centre;
  FarthestVertexFrom(&centre, &far);
  const bool inner = distance < 0;
  const double page = CurrentObjectDocumentOrDefault().GroundDistanceToPage(far, std::fabs(distance));
  if (page < 0 || !g_areaBufferBuilder)
    return false;
  return g_areaBufferBuilder(this, target, page, inner, distance2);
}

bool AddListAreasToPolygon(CDisplayList* list, CImaPolygon* polygon)
{
  if (!list)
    return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->m_kind != DOK_AREA)
      continue;
    auto* area = static_cast<DL_Area*>(obj);
    CAutoBuffer pb, cb;
    GPOINT* pts = nullptr;
    int rings = 0;
    int n = area->GetDrawVertices(&pts, &rings, &pb, &cb, true);
    if (n <= 0)
      continue;
    if (rings > 1 && cb.Get())
      polygon->AddContours(pts, static_cast<const int*>(cb.Get()), rings);
    else
      polygon->AddContours(pts, &n, 1);
  }
  return true;
}
