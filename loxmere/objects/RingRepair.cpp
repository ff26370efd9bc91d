/*
 * Splits the flat vertex arrays of areas into one vector per ring, cleans, closes, orients or
 * drops rings, and joins them back into flat arrays. Repair of an area runs in a fixed order:
 * normalise, resolve crossings through the polygon class if there are some, then orient by
 * nesting. Polygon results come back through PolygonToRings, which cleans and orients them before
 * they become area blocks. The closed form of a ring, its last vertex repeating its first,
 * underlies the limits used throughout: a triangle takes four entries, so a ring of three or fewer
 * encloses nothing.
 */
#include "objects/RingRepair.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "afx/Exceptions.h"
#include "attributes/PageTransform.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "vazudur2/ImaPolygon.h"

namespace {

constexpr double kCoincide = 1e-6;
constexpr double kSliver = 1.0;
constexpr double kSpikeDegrees = 15.0;

// The argument is a fixed number that tells the failing checks apart; it does not follow the
// position of the call in the source.
[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("AreaRings", line); }

// Each axis is compared on its own and the limit itself does not count, so a difference of 1e-6 in
// x is already distinct. The relation is not transitive: a chain of close points can end far from
// its start.
bool Coincide(const GPOINT& a, const GPOINT& b)
{
  return std::fabs(a.x - b.x) < kCoincide && std::fabs(a.y - b.y) < kCoincide;
}

using Ring = std::vector<GPOINT>;

// The counts are used as they are, without the absolute value RingStart takes, so they must be
// non-negative and together stay within the points.
std::vector<Ring> SplitRings(const GPOINT* points, const std::vector<int>& counts)
{
  std::vector<Ring> rings;
  rings.reserve(counts.size());
  size_t at = 0;
  for (int k : counts) {
    rings.emplace_back(points + at, points + at + static_cast<size_t>(k));
    at += static_cast<size_t>(k);
  }
  return rings;
}


// Whole ring a inside (or on) ring b.
bool RingInside(const Ring& a, const Ring& b)
{
  return PointsInPolygon(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), false, true);
}

// At least one element is allocated even for n = 0, so a null from malloc means only that memory
// ran out. The caller owns the block and it has to be released with free.
template <class T>
T* MallocCopy(const T* src, size_t n)
{
  auto* p = static_cast<T*>(std::malloc(sizeof(T) * (n ? n : 1)));
  if (!p)
    AfxThrowMemoryException();
  if (n)
    std::memcpy(p, src, sizeof(T) * n);
  return p;
}

// Gives the area the rings (new blocks; no ring-count block for one ring).
void TakeRings(DL_Area* area, const std::vector<GPOINT>& points, const std::vector<int>& counts)
{
  area->SettleMeasures();  // measured from the rings as they are
  GPOINT* v = MallocCopy(points.data(), points.size());
  int* c = counts.size() > 1 ? MallocCopy(counts.data(), counts.size()) : nullptr;
  // The old pointers are overwritten without being freed, so a caller must have freed or
  // journalled them first, as NormalizeRings and RepairSelfIntersections do.
  area->m_pVertices = v;
  area->m_nVertices = static_cast<int>(points.size());
  area->m_pRingCounts = c;
  // A single ring is stored as a count of 1 with a null count block; readers that need the counts
  // therefore go through RingCountVector.
  area->m_nRings = static_cast<WORD>(counts.size() > 1 ? counts.size() : 1);
}

// Cuts spikes that go out and back along the same vertices, on the open
// ring (without its closing vertex); returns the ring closed again.
Ring CutSpikes(Ring ring)
{
  if (!ring.empty() && Coincide(ring.front(), ring.back()))
    ring.pop_back();
  bool changed = true;
  while (changed && ring.size() > 2) {
    changed = false;
    const int m = static_cast<int>(ring.size());
    for (int i = 0; i < m; ++i) {
      // The double modulo wraps negative positions too: with m = 7, position -1 becomes 6.
      auto at = [&](int k) -> const GPOINT& { return ring[static_cast<size_t>(((k % m) + m) % m)]; };
      if (!Coincide(at(i - 1), at(i + 1)))
        continue;
      // Vertex i is the tip, and r grows while the vertices on both sides still match. In the open
      // ring A B C D C B E the tip is D (i = 3): C matches C, B matches B, A and E differ, so r =
      // 2. Positions 2 to 5 are dropped and A B E remains. The bound 2 * (r + 1) < m keeps at
      // least one vertex.
      int r = 1;
      while (2 * (r + 1) < m && Coincide(at(i - r - 1), at(i + r + 1)))
        ++r;
      // Keep ring[i - r]; drop ring[i - r + 1 .. i + r].
      std::vector<bool> drop(static_cast<size_t>(m), false);
      for (int k = i - r + 1; k <= i + r; ++k)
        drop[static_cast<size_t>(((k % m) + m) % m)] = true;
      Ring kept;
      for (int k = 0; k < m; ++k)
        if (!drop[static_cast<size_t>(k)])
          kept.push_back(ring[static_cast<size_t>(k)]);
      ring.swap(kept);
      changed = true;
      // The positions have shifted and cutting one spike can expose another, so the scan starts
      // again on the shorter ring.
      break;
    }
  }
  if (!ring.empty())
    ring.push_back(ring.front());
  return ring;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ring numbers

void JoinRings(const std::vector<std::vector<GPOINT>>& rings, std::vector<GPOINT>& points, std::vector<int>& counts)
{
  points.clear();
  counts.clear();
  for (const std::vector<GPOINT>& r : rings) {
    points.insert(points.end(), r.begin(), r.end());
    counts.push_back(static_cast<int>(r.size()));
  }
}

// Works on counts of either sign: for 5, -4, 6 ring 2 starts at 9.
int RingStart(const int* counts, int rings, int ring)
{
  if (ring < 0 || ring >= rings)
    return -1;
  int start = 0;
  for (int i = 0; i < ring; ++i)
    start += std::abs(counts[i]);
  return start;
}

int RingStart(const std::vector<int>& counts, int ring)
{
  return RingStart(counts.data(), static_cast<int>(counts.size()), ring);
}

// ---------------------------------------------------------------------------
// Orientation

bool OrientRings(GPOINT* points, const int* counts, int rings, bool outerNegative)
{
  // An area of zero is wrong under neither rule, so a degenerate ring is not turned by this test.
  auto wrong = [&](double s) { return outerNegative ? s > 0 : s < 0; };
  if (rings <= 1) {
    int n = rings == 1 && counts ? counts[0] : 0;
    double s = PolygonSignedArea(points, n);
    if (n > 0 && wrong(s)) {
      ReversePoints(points, n);
      return true;
    }
    return false;
  }
  // One ring during the nesting walk. The signed area has to change with every reversal, because
  // the children are compared with its sign. The entry stays pending until a ring directly around
  // it has settled its orientation.
  struct Entry {
    double area;
    int ring;
    int first;
    int count;
    bool pending;
    GRECT box;
  };
  // Largest first; among equal sizes the later ring first.
  std::vector<Entry> table;
  table.reserve(static_cast<size_t>(rings));
  // A NaN area would break the strict ordering std::sort demands, whose behaviour is then
  // undefined; such input takes the insertion below instead.
  bool ordered = true;
  int first = 0;
  for (int r = 0; r < rings; ++r) {
    Entry e{PolygonSignedArea(points + first, counts[r]), r, first, counts[r], true, kEmptyGRect};
    e.box.SetBounds(points + first, counts[r]);
    ordered = ordered && !std::isnan(e.area);
    table.push_back(e);
    first += counts[r];
  }
  if (ordered) {
    // Largest first puts a holder ahead of the smaller rings inside it, which lets the walk look
    // only at later entries.
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) {
      const double x = std::fabs(a.area), y = std::fabs(b.area);
      return x != y ? x > y : a.ring > b.ring;
    });
  } else {
    std::vector<Entry> sorted;
    for (const Entry& e : table) {
      // The new entry goes before the first one that is not larger, which gives the same tie rule
      // as the sort: later rings come before earlier ones of equal size. Comparisons with NaN are
      // false, so a NaN stops the search as well.
      auto at = std::find_if(sorted.begin(), sorted.end(),
                             [&](const Entry& t) { return !(std::fabs(t.area) > std::fabs(e.area)); });
      sorted.insert(at, e);
    }
    table.swap(sorted);
  }
  // Long rings are tested through an index of their edges, made when first
  // needed and dropped when the ring is reversed.
  constexpr int kIndexedRing = 64;
  // Indexed by ring number and not by position in the table, which is sorted by size.
  std::vector<std::unique_ptr<CRingStrips>> strips(static_cast<size_t>(rings));
  // Points, signed area and edge index must change together; an index built before the reversal
  // would no longer match the order of the vertices.
  auto reverse = [&](Entry& e) {
    ReversePoints(points + e.first, e.count);
    e.area = -e.area;
    strips[static_cast<size_t>(e.ring)].reset();
  };
  bool reversed = false;
  // Whether ring a lies inside or on ring b. The bounds test is cheap and rejects most unrelated
  // pairs before vertices are looked at; equal bounds pass on to the full test.
  auto inside = [&](const Entry& a, const Entry& b) {
    // A ring lies inside another only within its bounds.
    if (a.box.left < b.box.left || a.box.right > b.box.right || a.box.top < b.box.top || a.box.bottom > b.box.bottom)
      return false;
    if (b.count <= kIndexedRing)
      return PointsInPolygon(points + a.first, a.count, points + b.first, b.count, false, true);
    auto& index = strips[static_cast<size_t>(b.ring)];
    if (!index) index = std::make_unique<CRingStrips>(points + b.first, b.count);
    const GPOINT* ring = points + b.first;
    // One vertex outside settles the answer, and a negative result from the index counts as
    // outside.
    for (int i = 0; i < a.count; ++i)
      if (index->Test(points[a.first + i], ring) < 0) return false;
    return true;
  };
  // Many rings: the rings whose bounds can answer "inside" are found
  // through a grid of the bounds, in the order the walk over all of them
  // would meet them, so the same tests run in the same order. Bounds that
  // are not finite (or of an empty ring) keep the walk over all rings.
  constexpr int kGridRings = 32;
  std::unique_ptr<CBoxGrid> grid;
  if (rings >= kGridRings) {
    std::vector<CBoxGrid::Box> boxes;
    boxes.reserve(table.size());
    for (const Entry& t : table) {
      const GRECT& b = t.box;
      if (!(std::isfinite(b.left) && std::isfinite(b.right) && std::isfinite(b.top) && std::isfinite(b.bottom) &&
            b.left <= b.right && b.top <= b.bottom)) {
        boxes.clear();
        break;
      }
      // Boxes are added in table order, so the numbers the grid returns are positions in the table
      // and can be compared with head.
      boxes.push_back({b.left, b.top, b.right, b.bottom});
    }
    if (!boxes.empty()) grid = std::make_unique<CBoxGrid>(std::move(boxes));
  }
  std::vector<int> within;
  // Gives child i the sign opposite to head, but only if head holds it directly. With positive
  // nested rings A, B, C of areas 100, 25 and 4, head A reverses B and skips C, since B lies
  // between. Head B is then negative and C positive, so C stays as it is.
  auto place = [&](size_t head, size_t i) {
    Entry& e = table[head];
    Entry& child = table[i];
    if (!inside(child, e))
      return;
    bool nested = false;
    if (grid) {
      const auto holders = grid->Near(child.box.left, child.box.top);
      for (const int* k = holders.first; k != holders.second && !nested; ++k) {
        const size_t j = static_cast<size_t>(*k);
        // Only rings after head can lie between it and the child. The second test keeps two rings
        // that lie inside each other, such as identical ones, from counting as nested.
        if (j > head && j != i && inside(child, table[j]) && !inside(table[j], child))
          nested = true;
      }
    } else {
      for (size_t j = head + 1; j < table.size() && !nested; ++j)
        if (j != i && inside(child, table[j]) && !inside(table[j], child))
          nested = true;
    }
    if (nested)
      return;
    // A child of zero area has no orientation to turn, yet it is still marked as settled.
    if ((child.area > 0) == (e.area > 0) && child.area != 0) {
      reverse(child);
      reversed = true;
    }
    child.pending = false;
  };
  for (size_t head = 0; head < table.size(); ++head) {
    Entry& e = table[head];
    // An entry still pending here was not placed by an earlier, larger ring, so it is an outer
    // ring and follows the outer rule. Its sign has to be final before its children are compared
    // with it below.
    if (e.pending && wrong(e.area)) {
      reverse(e);
      reversed = true;
    }
    if (grid) {
      grid->Within({e.box.left, e.box.top, e.box.right, e.box.bottom}, within);
      for (int i : within)
        if (static_cast<size_t>(i) > head) place(head, static_cast<size_t>(i));
    } else {
      for (size_t i = head + 1; i < table.size(); ++i) place(head, i);
    }
  }
  return reversed;
}

bool OrientRings(std::vector<GPOINT>& points, const std::vector<int>& counts, bool outerNegative)
{
  return OrientRings(points.data(), counts.data(), static_cast<int>(counts.size()), outerNegative);
}

bool OrientAreaRings(DL_Area* area)
{
  area->SettleMeasures();  // measured from the rings as they are
  if (area->IsSpline() || !area->m_pVertices)
    return false;
  // RingCountVector is used because the count block is null for a single ring. The vertices are
  // then reversed in place, with nothing recorded for undo.
  std::vector<int> counts = area->RingCountVector();
  return OrientRings(area->m_pVertices, counts.data(), static_cast<int>(counts.size()), false);
}

// ---------------------------------------------------------------------------
// Normalisation and repair

void NormalizeRings(DL_Area* area)
{
  area->SettleMeasures();  // measured from the rings as they are
  if (!area->m_pVertices || area->m_nVertices <= 0)
    return;
  std::vector<int> counts = area->RingCountVector();
  std::vector<Ring> rings = SplitRings(area->m_pVertices, counts);
  for (Ring& r : rings) {
    for (size_t i = 1; i < r.size();) {
      if (r[i] != r[i - 1]) {
        ++i;
        continue;
      }
      // Removing a vertex from a ring of four entries would leave less than a closed triangle, so
      // there the duplicate is moved instead. A ring of five with one duplicate shrinks to four.
      if (r.size() > 4) {
        r.erase(r.begin() + static_cast<long>(i));
      } else {
        r[i].x += 0.1;
        ++i;
      }
    }
    if (r.empty() || r.back() == r.front())
      continue;
    // A closing vertex that is only nearly equal is snapped to the first; appending another one
    // would leave a tiny edge at the seam.
    if (Coincide(r.back(), r.front()))
      r.back() = r.front();
    else
      r.push_back(r.front());
  }
  std::vector<GPOINT> points;
  JoinRings(rings, points, counts);
  // The new data already sits in vectors, so the old blocks can go first. They must be malloc
  // blocks that the undo journal does not hold. The pointers are cleared at once, so an allocation
  // failure in TakeRings cannot leave them pointing at freed memory.
  std::free(area->m_pVertices);
  std::free(area->m_pRingCounts);
  area->m_pVertices = nullptr;
  area->m_pRingCounts = nullptr;
  TakeRings(area, points, counts);
}

bool RepairSelfIntersections(DL_Area* area)
{
  area->SettleMeasures();  // measured from the rings as they are
  if (area->m_nVertices <= 3)
    return false;
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = area->DrawnVertices(&pts, &counts, &pb, &cb);
  // Without a count block the whole vertex array is treated as one ring, with n standing in as its
  // count.
  const int rings = area->m_nRings > 1 && counts ? area->m_nRings : 1;
  CImaPolygon polygon(pts, counts ? counts : &n, rings);
  CImaPolygon copy(polygon);
  // Intersecting the polygon with its own copy keeps the region but makes the polygon class
  // compute the outline anew, which is what resolves the crossings.
  if (!polygon.Intersection(copy) || polygon.GetNumContours() == 0 || polygon.GetTotalVertexCount() == 0)
    return false;
  std::vector<GPOINT> newPoints;
  std::vector<int> newCounts;
  // Every failing return comes before the first journal call, so a refused repair leaves no undo
  // entries. Nested rings are kept here, because they may be holes.
  if (!PolygonToRings(polygon, newPoints, newCounts, false))
    return false;
  // Blocks, counts and options are recorded before they change; the order matters because
  // TakeRings overwrites the fields without saving them.
  UndoableFree(&area->m_pVertices);
  if (area->m_pRingCounts)
    UndoableFree(&area->m_pRingCounts);
  RecordUndoValue(&area->m_nVertices);
  RecordUndoValue(&area->m_nRings);
  // The new rings are built from the drawn vertices of the curve, so the area must no longer be
  // treated as a spline.
  if (area->IsSpline()) {
    RecordUndoValue(&area->m_options);
    area->m_options &= static_cast<WORD>(~1);
  }
  // The journal holds the old blocks (or they were freed): only new blocks
  // are taken from here on.
  area->m_pVertices = nullptr;
  area->m_pRingCounts = nullptr;
  TakeRings(area, newPoints, newCounts);
  area->UpdateBounds(false, false, false, true, false, false);
  NormalizeRings(area);
  return true;
}

bool RepairAreaRings(DL_Area* area)
{
  // Normalising comes first so that the crossing test sees closed rings, and the counts are read
  // after it because it can change them. Orientation comes last, on whatever rings the repair
  // left; it also runs when the repair returned false.
  NormalizeRings(area);
  std::vector<int> counts = area->RingCountVector();
  if (area->m_pVertices &&
      PolyPolygonSelfIntersects(area->m_pVertices, area->m_nVertices, counts.data(), static_cast<int>(counts.size())))
    RepairSelfIntersections(area);
  OrientAreaRings(area);
  return true;
}

// ---------------------------------------------------------------------------
// Polygon conversion

bool PolygonToRings(const CImaPolygon& polygon, std::vector<GPOINT>& points, std::vector<int>& counts,
                    bool dropNested)
{
  points.clear();
  counts.clear();
  if (polygon.GetNumContours() == 0 || polygon.GetTotalVertexCount() == 0)
    return false;
  // The call with null pointers only yields the vertex total for sizing; the second call fills
  // both vectors.
  std::vector<GPOINT> all(polygon.GetPolyPolygon(static_cast<GPOINT*>(nullptr), static_cast<int*>(nullptr), true));
  std::vector<int> allCounts(polygon.GetNumContours());
  polygon.GetPolyPolygon(all.data(), allCounts.data(), true);
  std::vector<Ring> rings = SplitRings(all.data(), allCounts);
  // 2. Nested rings or slivers.
  if (dropNested) {
    // Each erase shifts the ring numbers, so the search starts over. Of two identical rings the
    // first is found inside the second and goes, and the survivor then has no partner left; the
    // last ring is therefore not removed.
    bool changed = true;
    while (changed) {
      changed = false;
      for (size_t i = 0; i < rings.size() && !changed; ++i)
        for (size_t j = 0; j < rings.size() && !changed; ++j)
          if (i != j && RingInside(rings[i], rings[j])) {
            rings.erase(rings.begin() + static_cast<long>(i));
            changed = true;
          }
    }
    if (rings.empty())
      InternalError(310);
  } else {
    rings.erase(std::remove_if(rings.begin(), rings.end(),
                               [](const Ring& r) {
                                 // The absolute value is taken so that a hole with a negative area
                                 // is judged by its size too.
                                 return std::fabs(PolygonSignedArea(r.data(), static_cast<int>(r.size()))) < kSliver;
                               }),
                rings.end());
  }
  // 3. Near-duplicate neighbours; the first ring left too short goes.
  for (Ring& r : rings) {
    // Each point is compared with the last one kept, not with its direct predecessor. For x = 0,
    // 0.0000006 and 0.0000012 the second is dropped and the third kept, so a slow drift cannot
    // swallow a whole edge.
    Ring kept;
    for (const GPOINT& p : r)
      if (kept.empty() || !Coincide(kept.back(), p))
        kept.push_back(p);
    if (kept.size() > 1 && Coincide(kept.back(), kept.front()))
      kept.back() = kept.front();
    r.swap(kept);
  }
  for (size_t i = 0; i < rings.size(); ++i)
    if (rings[i].size() < 4) {
      rings.erase(rings.begin() + static_cast<long>(i));
      break;
    }
  // 4. Spikes.
  std::vector<Ring> clean;
  for (Ring& r : rings) {
    // Cutting can reduce a ring that only runs out and back to almost nothing; the size test after
    // it discards what no longer holds three corners.
    Ring cut = CutSpikes(std::move(r));
    if (cut.size() > 3)
      clean.push_back(std::move(cut));
  }
  JoinRings(clean, points, counts);
  if (points.size() < 4 || counts.empty())
    return false;
  // Orientation has to wait until here, since the cleaning changes areas and removes rings that
  // nesting depends on.
  OrientRings(points, counts, false);
  return true;
}

bool SetRingsFromImaPolygon(const CImaPolygon& polygon, DL_Area* area)
{
  if (polygon.GetNumContours() < 1 || polygon.GetTotalVertexCount() <= 3)
    return false;
  std::vector<GPOINT> points(
      polygon.GetPolyPolygon(static_cast<GPOINT*>(nullptr), static_cast<int*>(nullptr), true));
  std::vector<int> counts(polygon.GetNumContours());
  polygon.GetPolyPolygon(points.data(), counts.data(), true);
  // The contours are taken as they come, without the sliver, duplicate and spike cleaning of
  // PolygonToRings; only the orientation is set.
  OrientRings(points, counts, false);
  TakeRings(area, points, counts);
  area->m_options = 0;
  return true;
}

DL_Area* CreateAreaFromImaPolygon(const CImaPolygon& polygon, CDisplayList* list, const LINEBUNDLE* line,
                                  const FILLBUNDLE* fill, bool dropNested)
{
  std::vector<GPOINT> points;
  std::vector<int> counts;
  if (!PolygonToRings(polygon, points, counts, dropNested))
    return nullptr;
  GPOINT* v = MallocCopy(points.data(), points.size());
  // The count block stays null for a single ring, the same form TakeRings stores.
  int* c = counts.size() > 1 ? MallocCopy(counts.data(), counts.size()) : nullptr;
  DL_Area* area = CreateAreaObject(list, 0, 0, 1.0, v, static_cast<int>(points.size()), c,
                                   static_cast<int>(counts.size()), line, fill, 1);
  if (area)
    area->Select(0, false, false);
  return area;
}

bool PolygonFromRingTree(const GPOINT* points, const std::vector<int>& counts, std::vector<RingTreeEntry>& tree,
                         int ring, CImaPolygon& out)
{
  // The tree and the counts share their numbering, so a ring number must be valid in both. The
  // tree must not contain a cycle: a ring is marked as used only after its children have been
  // processed.
  if (ring < 0 || ring >= static_cast<int>(tree.size()))
    AfxThrowInvalidArgException();
  if (tree[static_cast<size_t>(ring)].state == -2)
    return false;
  const std::vector<int> children = tree[static_cast<size_t>(ring)].children;
  for (int child : children) {
    CImaPolygon part;
    if (!PolygonFromRingTree(points, counts, tree, child, part))
      continue;
    if (out.GetNumContours() == 0)
      out = part;
    else
      out.Union(part);
  }
  int start = RingStart(counts, ring);
  int k = std::abs(counts[static_cast<size_t>(ring)]);
  // The ring itself is added as a plain contour after the unions. A union with it would merge the
  // children into the region it encloses and lose their outlines.
  out.AddContours(points + start, &k, 1);
  tree[static_cast<size_t>(ring)].state = -2;
  return true;
}

// ---------------------------------------------------------------------------
// Collections of the set operations

bool CollectAreaGeometry(std::vector<AreaGeometryRecord>& records, DL_Area* area)
{
  if (area->m_nVertices <= 3)
    return false;
  AreaGeometryRecord rec;
  rec.area = area;
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = area->DrawnVertices(&pts, &counts, &pb, &cb);
  rec.points.Append(pts, n);
  if (area->m_pTransform) {
    CMatrix4x4 m = CombineObjectTransform(area->m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
    // The transform runs in place on the record's own copy, so the vertices of the area stay as
    // they were.
    m.TransformPoints(rec.points.GetData(), rec.points.GetData(), n);
  }
  // The counts receive one entry even for a single ring, so users of the record need no special
  // case.
  if (area->m_nRings > 1 && counts)
    rec.counts.assign(counts, counts + area->m_nRings);
  else
    rec.counts.push_back(n);
  records.push_back(std::move(rec));
  return true;
}

void CollectListAreas(CDisplayList* list, bool selectedOnly, std::vector<AreaGeometryRecord>& records)
{
  // GetNextObject moves pos on before the object is used. Areas with three or fewer vertices are
  // passed over, because CollectAreaGeometry adds no record for them.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->m_kind == DOK_AREA && (!selectedOnly || obj->IsSelected()))
      CollectAreaGeometry(records, static_cast<DL_Area*>(obj));
  }
}

void InsertByBoundsArea(const BoundsAreaEntry& entry, std::vector<BoundsAreaEntry>& entries)
{
  auto area = [](const BoundsAreaEntry& e) { return (e.rect.right - e.rect.left) * (e.rect.bottom - e.rect.top); };
  const double a = area(entry);
  if (entries.empty() || a > area(entries.back())) {
    entries.push_back(entry);
    return;
  }
  // The entries must already be in ascending order. An equal area goes before the existing ones: 9
  // inserted into 4, 9, 9 lands at position 1.
  auto at = std::lower_bound(entries.begin(), entries.end(), a,
                             [&](const BoundsAreaEntry& e, double v) { return area(e) < v; });
  entries.insert(at, entry);
}

// ---------------------------------------------------------------------------
// Buffer outline cleanup

namespace {

// Removes vertex i of ring r (rings from firstVertex on); true when the
// ring went whole. Rings of minCount or fewer vertices go whole.
template <class Test>
void RemoveVerticesWhere(std::vector<GPOINT>& points, int firstVertex, std::vector<int>& counts, size_t minWhole,
                         Test remove)
{
  // The counts describe only the rings from firstVertex on; earlier points are left untouched.
  size_t start = static_cast<size_t>(firstVertex);
  for (size_t r = 0; r < counts.size();) {
    auto begin = points.begin() + static_cast<long>(start);
    Ring ring(begin, begin + counts[r]);
    bool whole = false;
    size_t i = 0;
    while (i + 1 < ring.size()) {  // the closing vertex is not visited
      const size_t n = ring.size();
      // The last entry repeats the first, so the real predecessor of vertex 0 is the one before
      // the closing vertex.
      const GPOINT& prev = i == 0 ? ring[n - 2] : ring[i - 1];
      const GPOINT& next = ring[i + 1];
      if (!remove(prev, ring[i], next)) {
        ++i;
        continue;
      }
      // With minWhole 4 a triangle that loses a corner goes entirely. A B C D A without B becomes
      // A C D A, and one more removal then drops the ring.
      if (n <= minWhole) {
        whole = true;
        break;
      }
      if (i == 0) {
        // The closing vertex must follow the new first vertex, or the ring would be open. The
        // position stays at 0, so the new first vertex is tested next.
        ring.erase(ring.begin());
        ring.back() = ring.front();
      } else {
        // Stepping back tests the previous vertex again, since its next neighbour has changed and
        // it may now qualify.
        ring.erase(ring.begin() + static_cast<long>(i));
        --i;
      }
    }
    points.erase(begin, begin + counts[r]);
    if (whole) {
      // The start is not advanced, because the following ring has moved into the gap.
      counts.erase(counts.begin() + static_cast<long>(r));
      continue;
    }
    // The position is computed afresh, since the erase has invalidated the iterator.
    points.insert(points.begin() + static_cast<long>(start), ring.begin(), ring.end());
    counts[r] = static_cast<int>(ring.size());
    start += ring.size();
    ++r;
  }
}

}  // namespace

void RemoveSpikes(std::vector<GPOINT>& points, int firstVertex, std::vector<int>& counts)
{
  RemoveVerticesWhere(points, firstVertex, counts, 4, [](const GPOINT& a, const GPOINT& v, const GPOINT& b) {
    // Coincident neighbours go first, which also keeps zero lengths out of the division below.
    if (Coincide(a, v) || Coincide(v, b))
      return true;
    double da = std::hypot(a.x - v.x, a.y - v.y);
    double db = std::hypot(b.x - v.x, b.y - v.y);
    double dc = std::hypot(a.x - b.x, a.y - b.y);
    // Law of cosines for the angle at v. For a = (10, 0), v = (0, 0), b = (10, 1) the cosine is
    // about 0.995 and the angle about 5.7 degrees, so v goes; a right angle stays. The clamp keeps
    // rounding from pushing the value outside the range acos accepts.
    double c = std::clamp((da * da + db * db - dc * dc) / (2 * da * db), -1.0, 1.0);
    double degrees = std::acos(c) * 180 / kPi;
    return degrees < kSpikeDegrees || degrees > 360 - kSpikeDegrees;
  });
}

void RemoveVerticesInside(std::vector<int>& counts, const GPOINT* polyPoints, int polyCount,
                          const int* polyCounts, int polyRings, std::vector<GPOINT>& points)
{
  // Only the vertex itself decides here, not its neighbours. A ring left with too few vertices
  // outside the polygon disappears from points and counts.
  RemoveVerticesWhere(points, 0, counts, 4, [&](const GPOINT&, const GPOINT& v, const GPOINT&) {
    int where = PointInPolyPolygon(polyPoints, polyCount, polyCounts, polyRings, -1, v);
    return where == 1 || where == 0;
  });
}

void RemoveFreeNestedRings(const GPOINT* polyPoints, int polyCount, const int* polyCounts, int polyRings,
                           std::vector<GPOINT>& points, std::vector<int>& counts)
{
  std::vector<Ring> rings = SplitRings(points.data(), counts);
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 0; i < rings.size() && !changed; ++i) {
      const Ring& r = rings[i];
      int k = static_cast<int>(r.size());
      GPOINT where;
      // A ring that meets the polygon is kept even when another ring holds it. Its length k serves
      // both as vertex total and as the single ring count.
      if (PolyPolygonsIntersect(r.data(), k, &k, 1, polyPoints, polyCount, polyCounts, polyRings, false, &where))
        continue;
      for (size_t j = 0; j < rings.size() && !changed; ++j)
        if (i != j && RingInside(r, rings[j])) {
          // The erase shifts the element r refers to, so both loops must end right away through
          // the changed flag before r is used again.
          rings.erase(rings.begin() + static_cast<long>(i));
          changed = true;
        }
    }
  }
  // A ring goes only when another one holds it, so the last cannot be removed; the list is empty
  // here only if the caller passed no rings.
  if (rings.empty())
    InternalError(620);
  JoinRings(rings, points, counts);
}
