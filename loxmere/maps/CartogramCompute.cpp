/*
 * Turns areas with values into cartogram shapes by two methods: circles settled by forces, and the
 * areas' own outlines scaled about their centres and moved apart. Both methods skip areas without
 * vertices or a usable value, then size the shapes, resolve overlaps and hand the result to
 * FitShapes, which maps it into the rectangle of the areas used. The circle method first measures
 * shared borders, because these weight the attraction between neighbours. Within a run the
 * positions and radii live in one zone or entry list that later steps change in place, so sizing
 * must precede moving, and moving must precede the final fit. A progress object that returns false
 * from Step ends the moving phase early, and the layout reached so far is still fitted and
 * returned.
 */
#include "maps/CartogramCompute.h"

#include <algorithm>
#include <cmath>

#include "base/Geometry.h"

namespace {

constexpr double kCartoPi = 3.1415926535898;
constexpr double kHalfDegree = 0.008726646259971667;
constexpr double kDegree = 0.017453292519943334;

// Zero is a usable value. A negative one is usable only with useAbsolute, and then counts by its
// magnitude: -5 gives 5. The output is written only when the result is true.
bool UsableValue(const CartogramAreaShape& area, bool useAbsolute, double* value)
{
  if (!area.hasValue || !std::isfinite(area.value))
    return false;
  if (area.value < 0.0 && !useAbsolute)
    return false;
  *value = std::fabs(area.value);
  return true;
}

// Without a ringCounts array the whole vertex list is one ring, and ringCount is ignored.
int RingCountOf(const CartogramAreaShape& area) { return area.ringCounts ? area.ringCount : 1; }
int RingSize(const CartogramAreaShape& area, int ring)
{
  return area.ringCounts ? area.ringCounts[ring] : area.vertexCount;
}

GRECT RectOfPoints(const GPOINT* points, int n)
{
  GRECT r = kEmptyGRect;
  for (int i = 0; i < n; ++i) {
    r.left = std::min(r.left, points[i].x);
    r.right = std::max(r.right, points[i].x);
    r.top = std::min(r.top, points[i].y);
    r.bottom = std::max(r.bottom, points[i].y);
  }
  return r;
}

// Rounding outward keeps every point inside: 2.3..7.1 becomes 2..8. An inverted rectangle, the
// result for no points, is returned as it is, so that it still reads as empty.
GRECT Outward(const GRECT& r)
{
  if (r.left > r.right)
    return r;
  return GRECT{std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom)};
}

// The bounds are inclusive, so rectangles that only touch do meet. Bordering areas depend on this,
// as their rectangles may share no more than an edge.
bool Meet(const GRECT& a, const GRECT& b)
{
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Integer bounding rectangles of every ring; one ring uses the area's.
std::vector<GRECT> RingRects(const CartogramAreaShape& area, const GRECT& areaRect)
{
  int rings = RingCountOf(area);
  std::vector<GRECT> rects;
  if (rings <= 1) {
    rects.push_back(areaRect);
    return rects;
  }
  rects.reserve(rings);
  // The rings lie one after another in the vertex array, so the offset must advance by each ring's
  // size, also for rings a caller does not need.
  int offset = 0;
  for (int r = 0; r < rings; ++r) {
    int n = RingSize(area, r);
    rects.push_back(Outward(RectOfPoints(area.vertices + offset, n)));
    offset += n;
  }
  return rects;
}

// Folds opposite directions together by taking half a turn off larger angles, so that an edge and
// its reverse compare as equal.
double Direction(const GPOINT& a, const GPOINT& b)
{
  double angle = VectorAngle(b.x - a.x, b.y - a.y);
  if (angle > kCartoPi)
    angle -= kCartoPi;
  return angle;
}

// Full length of a's edge when b's edge lies along it: directions within half
// a degree (edges run either way) and the two segments meet over more than a
// point, so collinear edges that only share an end do not count.
double EdgeOverlapLength(const GPOINT& p1, const GPOINT& p2, const GPOINT& q1, const GPOINT& q2)
{
  double d = std::fabs(Direction(p1, p2) - Direction(q1, q2));
  // Directions wrap at half a turn: 179.8 and 0.1 degrees differ by 179.7, but the edges are only
  // 0.3 degrees apart.
  d = std::min(d, std::fabs(kCartoPi - d));
  if (d >= kHalfDegree)
    return 0.0;
  GPOINT x;
  // The test is tried with the segments in both orders, and one hit is enough to go on to the
  // measured overlap.
  if (!SegmentIntersectionPoint(p1, p2, q1, q2, &x) && !SegmentIntersectionPoint(q1, q2, p1, p2, &x))
    return 0.0;
  double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (len <= 0.0)
    return 0.0;
  double ux = (p2.x - p1.x) / len, uy = (p2.y - p1.y) / len;
  // Both ends of b's edge are projected on a's edge, as distances from p1. For a from 0 to 10 and
  // b from 6 to 15 the common run is 10 - 6 = 4, and the result is a's full 10. For b from 10 to
  // 15 the run is 0 and so is the result.
  double t1 = (q1.x - p1.x) * ux + (q1.y - p1.y) * uy;
  double t2 = (q2.x - p1.x) * ux + (q2.y - p1.y) * uy;
  double run = std::min(len, std::max(t1, t2)) - std::max(0.0, std::min(t1, t2));
  return run > 1e-9 * len ? len : 0.0;
}

// Keeps a pointer to the area, not a copy, so the areas must outlive their outlines. The
// rectangles serve to reject distant rings and edges before the costlier edge test.
struct Outline {
  const CartogramAreaShape* area;
  GRECT rect;
  std::vector<GRECT> rings;
};

// Returns at the first edge of b that lies along p1-p2, so an edge of a counts once even when
// several short edges of b run beside it.
double SharedLengthOfEdge(const GPOINT& p1, const GPOINT& p2, const Outline& b, long long* tests)
{
  GRECT box{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
  int offset = 0;
  int rings = RingCountOf(*b.area);
  for (int r = 0; r < rings; ++r) {
    int n = RingSize(*b.area, r);
    if (Meet(b.rings[r], box)) {
      const GPOINT* v = b.area->vertices + offset;
      // Edges join consecutive vertices only. The edge that closes a ring takes part only when the
      // ring repeats its first point at the end.
      for (int k = 0; k + 1 < n; ++k) {
        GRECT e{std::min(v[k].x, v[k + 1].x), std::min(v[k].y, v[k + 1].y), std::max(v[k].x, v[k + 1].x),
                std::max(v[k].y, v[k + 1].y)};
        if (!Meet(e, box))
          continue;
        if (tests)
          ++*tests;
        double len = EdgeOverlapLength(p1, p2, v[k], v[k + 1]);
        if (len > 0.0)
          return len;
      }
    }
    offset += n;
  }
  return 0.0;
}

// The sum is made of a's edge lengths and therefore depends on the order of the arguments. If an
// edge of 10 in a borders an edge of 4 in b, a against b gives 10 and b against a gives 4.
double SharedBorderLength(const Outline& a, const Outline& b, long long* tests)
{
  double total = 0.0;
  int offset = 0;
  int rings = RingCountOf(*a.area);
  for (int r = 0; r < rings; ++r) {
    int n = RingSize(*a.area, r);
    if (Meet(a.rings[r], b.rect)) {
      const GPOINT* v = a.area->vertices + offset;
      for (int k = 0; k + 1 < n; ++k)
        total += SharedLengthOfEdge(v[k], v[k + 1], b, tests);
    }
    offset += n;
  }
  return total;
}

Outline MakeOutline(const CartogramAreaShape& area)
{
  Outline o;
  o.area = &area;
  o.rect = CartogramAreaRect(area);
  o.rings = RingRects(area, o.rect);
  return o;
}

// ---- Dorling ---------------------------------------------------------------

struct Zone {
  int area;
  double value;
  double x, y;
  double radius = 0.0;
  double perimeter = 0.0;
  double vx = 0.0, vy = 0.0;
  std::vector<int> neighbours;  // zone numbers
  std::vector<double> borders;  // shared lengths
};

// Two-dimensional tree over the zone centres, built anew for each pass:
// levels compare x, then y, each node the median of its part (a balanced
// tree whatever the zones' order).
class ZoneTree {
 public:
  template <typename Zones>
  void Build(const Zones& zones)
  {
    int n = static_cast<int>(zones.size());
    m_nodes.clear();
    // Zone 0 is left out of the tree, so n zones give n - 1 nodes and a search never reports the
    // placeholder.
    m_order.resize(n > 0 ? n - 1 : 0);
    for (int i = 1; i < n; ++i)
      m_order[i - 1] = Node{i, zones[i].x, zones[i].y};
    if (!m_order.empty())
      Split(0, static_cast<int>(m_order.size()), true);
  }
  // Zones with lo < x <= hi and lo < y <= hi of the window.
  template <typename F>
  void Search(double x0, double y0, double x1, double y1, F&& visit, long long* visits) const
  {
    if (!m_order.empty())
      Visit(0, static_cast<int>(m_order.size()), true, x0, y0, x1, y1, visit, visits);
  }

 private:
  struct Node {
    int zone;
    double x, y;
  };
  void Split(int begin, int end, bool byX)
  {
    if (end - begin <= 1)
      return;
    // The tree is implicit in the order of the array: a part's middle element is its node, and the
    // halves beside it are its subtrees. Five nodes split at index 2 into 0..1 and 3..4. Visit
    // must use the same middle formula and the same alternation of axes, or it would search the
    // wrong halves.
    int mid = begin + (end - begin) / 2;
    auto less = [byX](const Node& a, const Node& b) { return byX ? a.x < b.x : a.y < b.y; };
    std::nth_element(m_order.begin() + begin, m_order.begin() + mid, m_order.begin() + end, less);
    Split(begin, mid, !byX);
    Split(mid + 1, end, !byX);
  }
  template <typename F>
  void Visit(int begin, int end, bool byX, double x0, double y0, double x1, double y1, F& visit,
             long long* visits) const
  {
    while (end > begin) {
      int mid = begin + (end - begin) / 2;
      const Node& n = m_order[mid];
      if (visits)
        ++*visits;
      if (n.x > x0 && n.x <= x1 && n.y > y0 && n.y <= y1)
        visit(n.zone);
      double c = byX ? n.x : n.y;
      double lo = byX ? x0 : y0;
      double hi = byX ? x1 : y1;
      // The low part holds coordinates up to c, the high part from c on.
      bool low = lo <= c, high = hi >= c;
      if (low && high) {
        // Only the low half needs a recursive call; the high half continues in this loop with the
        // axis switched at its end.
        Visit(begin, mid, !byX, x0, y0, x1, y1, visit, visits);
        begin = mid + 1;
      } else if (low) {
        end = mid;
      } else if (high) {
        begin = mid + 1;
      } else {
        return;
      }
      byX = !byX;
    }
  }
  std::vector<Node> m_nodes;
  std::vector<Node> m_order;
};

// Scales by one factor for both axes, the smaller ratio of the sides, and centres the result in
// target. A box of 200 x 100 in a target of 100 x 100 gives 0.5, and a centre 50 right of the
// box's middle lands 25 right of the target's. With scaleSizes the sizes shrink or grow by the
// same factor, which keeps gaps and sizes in proportion. Origins are left alone.
void FitShapes(std::vector<CartogramShape>* shapes, const GRECT& target, const GRECT& box, bool scaleSizes)
{
  double bw = box.right - box.left;
  double bh = box.bottom - box.top;
  double tw = target.right - target.left;
  double th = target.bottom - target.top;
  double s = 1.0;
  // A side of zero length would divide by zero, so only the other side sets the scale; a box that
  // is a single point is just moved.
  if (bw > 0.0 && bh > 0.0)
    s = std::min(tw / bw, th / bh);
  else if (bw > 0.0)
    s = tw / bw;
  else if (bh > 0.0)
    s = th / bh;
  if (!std::isfinite(s) || s < 0.0)
    s = 1.0;
  double bcx = (box.left + box.right) / 2.0;
  double bcy = (box.top + box.bottom) / 2.0;
  double tcx = (target.left + target.right) / 2.0;
  double tcy = (target.top + target.bottom) / 2.0;
  for (CartogramShape& e : *shapes) {
    e.centre.x = (e.centre.x - bcx) * s + tcx;
    e.centre.y = (e.centre.y - bcy) * s + tcy;
    if (scaleSizes)
      e.size *= s;
  }
}

// Each pass computes a new velocity for every zone from unchanged positions, then moves all zones
// together. Radii stay fixed throughout, so widest remains a valid upper bound for the searches.
void RunDorlingIterations(std::vector<Zone>& zones, double widest, const CartogramSettings& settings,
                          CartogramProgress* progress, CartogramComputeStats* stats)
{
  int n = static_cast<int>(zones.size());
  ZoneTree tree;
  std::vector<int> found;
  double lf = settings.leapingForce;
  double ar = settings.arRatio;
  if (progress)
    progress->Begin("Convergence Iterations...", settings.passes);
  for (int pass = 0; pass < settings.passes; ++pass) {
    tree.Build(zones);
    for (int i = 1; i < n; ++i) {
      Zone& zi = zones[i];
      // The distance to the nearest centre found, at most widest, later limits the force, so that
      // a crowded zone gets no push longer than the gap to its nearest neighbour.
      double closest = widest;
      double rx = 0.0, ry = 0.0, ax = 0.0, ay = 0.0;
      // No circle is larger than widest, so one whose centre lies farther away than this cannot
      // overlap zone i.
      double d = widest + zi.radius;
      found.clear();
      tree.Search(zi.x - d, zi.y - d, zi.x + d, zi.y + d, [&](int j) { found.push_back(j); },
                  stats ? &stats->treeVisits : nullptr);
      for (int j : found) {
        if (j == i)
          continue;
        const Zone& zj = zones[j];
        double dx = zj.x - zi.x, dy = zj.y - zi.y;
        double dist = std::sqrt(dx * dx + dy * dy);
        if (dist < closest)
          closest = dist;
        double overlap = zi.radius + zj.radius - dist;
        // Centres within one unit of each other do not repel; the division by dist would have
        // little or no direction to work with.
        if (overlap > 0.0 && dist > 1.0) {
          rx -= dx * overlap / dist;
          ry -= dy * overlap / dist;
        }
      }
      for (size_t k = 1; k < zi.neighbours.size(); ++k) {
        int j = zi.neighbours[k];
        if (j <= 0)
          continue;
        const Zone& zj = zones[j];
        double dx = zj.x - zi.x, dy = zj.y - zi.y;
        double dist = std::sqrt(dx * dx + dy * dy);
        double overlap = dist - zi.radius - zj.radius;
        // Radii are not negative, so a positive gap implies dist > 0 and the divisions below need
        // no further check. The pull is the gap weighted by the border's share: a gap of 10 over a
        // border of 3 in a perimeter of 12 pulls by 2.5.
        if (overlap > 0.0 && zi.perimeter > 0.0) {
          overlap = overlap * zi.borders[k] / zi.perimeter;
          ax += dx * overlap / dist;
          ay += dy * overlap / dist;
        }
      }
      double attractionDist = std::sqrt(ax * ax + ay * ay);
      double repulsionDist = std::sqrt(rx * rx + ry * ry);
      // The + 1 keeps the shortened vector just under the limit: a repulsion of 20 with closest 5
      // becomes 5 * 20 / 21, about 4.76.
      if (repulsionDist > closest) {
        rx = closest * rx / (repulsionDist + 1.0);
        ry = closest * ry / (repulsionDist + 1.0);
        repulsionDist = closest;
      }
      double tx, ty;
      if (repulsionDist > 0.0) {
        // Attraction is first brought to less than the repulsion's length, then the two are
        // blended by arRatio: 0 is pure repulsion, 1 pure attraction. With a ratio of 0.4, an
        // uncapped repulsion of -6 and an attraction of 3, the result is 0.6 * -6 + 0.4 * (6 * 3 /
        // 4) = -1.8.
        tx = (1.0 - ar) * rx + ar * (repulsionDist * ax / (attractionDist + 1.0));
        ty = (1.0 - ar) * ry + ar * (repulsionDist * ay / (attractionDist + 1.0));
      } else {
        if (attractionDist > closest) {
          ax = closest * ax / (attractionDist + 1.0);
          ay = closest * ay / (attractionDist + 1.0);
        }
        tx = ax;
        ty = ay;
      }
      // Part of the last velocity carries over, and leapingForce scales both it and the new force.
      // At 0.25 a force of 8 from rest moves the zone by 2, and by another 0.5 in the next pass if
      // no force follows.
      zi.vx = lf * (zi.vx + tx);
      zi.vy = lf * (zi.vy + ty);
    }
    // Moving starts only when all forces are known. Moving zones inside the loop above would make
    // the result depend on their order and leave the tree's stored coordinates out of date.
    for (int i = 1; i < n; ++i) {
      zones[i].x += zones[i].vx;
      zones[i].y += zones[i].vy;
    }
    if (stats)
      ++stats->passesRun;
    if (progress && !progress->Step())
      break;
  }
  if (progress)
    progress->End();
}

// The forces settle where attraction and repulsion balance, which leaves the
// circles of bordering areas overlapping by a little. All radii are then
// scaled by one factor, the smallest ratio of centre distance to radius sum
// over the overlapping pairs: no two circles overlap, and the areas stay in
// proportion to the values. Returns the factor (1: nothing overlapped).
double ShrinkOverlappingCircles(std::vector<Zone>& zones, double widest)
{
  int n = static_cast<int>(zones.size());
  ZoneTree tree;
  tree.Build(zones);
  double factor = 1.0;
  for (int i = 1; i < n; ++i) {
    const Zone& zi = zones[i];
    double d = widest + zi.radius;
    tree.Search(zi.x - d, zi.y - d, zi.x + d, zi.y + d,
                [&](int j) {
                  // Each pair is found from both of its circles; it is handled once, from the
                  // lower number.
                  if (j <= i)
                    return;
                  const Zone& zj = zones[j];
                  double sum = zi.radius + zj.radius;
                  if (!(sum > 0.0))
                    return;
                  double dist = std::hypot(zj.x - zi.x, zj.y - zi.y);
                  // Radii 6 and 4 at distance 9 give 0.9; the scaled radii 5.4 and 3.6 then just
                  // touch.
                  if (dist < sum)
                    factor = std::min(factor, dist / sum);
                },
                nullptr);
  }
  if (factor < 1.0) {
    // Just below the ratio, so that rounding leaves no overlap.
    factor *= 1.0 - 1e-12;
    for (int i = 1; i < n; ++i)
      zones[i].radius *= factor;
  }
  return factor;
}

// ---- Non-contiguous --------------------------------------------------------

struct ShapeEntry {
  int element;
  double value;
  std::vector<GPOINT> outline;
  GRECT box;
};

// The outlines are scaled copies with the vertices in their original order, so the ring counts of
// the source areas still divide them. Both outlines must have at least one vertex.
bool ShapesOverlap(const std::vector<GPOINT>& cand, const GRECT& candBox, const CartogramAreaShape& candArea,
                   const ShapeEntry& other, const CartogramAreaShape& otherArea)
{
  if (!Meet(candBox, other.box))
    return false;
  const int* cc = candArea.ringCounts;
  int cn = RingCountOf(candArea);
  int cTotal = static_cast<int>(cand.size());
  const int* oc = otherArea.ringCounts;
  int on = RingCountOf(otherArea);
  int oTotal = static_cast<int>(other.outline.size());
  int singleC = cTotal, singleO = oTotal;
  if (!cc)
    cc = &singleC;
  if (!oc)
    oc = &singleO;
  GPOINT x;
  if (PolyPolygonsIntersect(cand.data(), cTotal, cc, cn, other.outline.data(), oTotal, oc, on, false, &x))
    return true;
  // A shape can lie inside another without any edges crossing, so the first vertex of each is also
  // tested against the other.
  if (PointInPolyPolygon(cand.data(), cTotal, cc, cn, -1, other.outline[0]) > 0)
    return true;
  return PointInPolyPolygon(other.outline.data(), oTotal, oc, on, -1, cand[0]) > 0;
}

}  // namespace

GRECT CartogramAreaRect(const CartogramAreaShape& area)
{
  return Outward(RectOfPoints(area.vertices, area.vertexCount));
}

GPOINT CartogramAreaRectCentre(const CartogramAreaShape& area)
{
  GRECT r = CartogramAreaRect(area);
  return GPOINT{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
}

double CartogramSharedBorder(const CartogramAreaShape& a, const CartogramAreaShape& b)
{
  Outline oa = MakeOutline(a);
  Outline ob = MakeOutline(b);
  return SharedBorderLength(oa, ob, nullptr);
}

// Scales about origin and places that point at centre: with scale 0.5 a vertex 10 right of origin
// lands 5 right of centre. A scale of 0 collapses all vertices onto centre. The order of the
// vertices is kept.
int CartogramOutline(const CartogramAreaShape& area, const GPOINT& origin, const GPOINT& centre, double scale,
                     std::vector<GPOINT>* out)
{
  out->resize(area.vertexCount);
  for (int i = 0; i < area.vertexCount; ++i) {
    (*out)[i].x = (area.vertices[i].x - origin.x) * scale + centre.x;
    (*out)[i].y = (area.vertices[i].y - origin.y) * scale + centre.y;
  }
  return area.vertexCount;
}

// Returns false, with no shapes, when no area is usable. Otherwise there is one circle per usable
// area, in the order of the areas, with its radius as the size.
bool ComputeDorlingCircles(const std::vector<CartogramAreaShape>& areas, const CartogramSettings& settings,
                           std::vector<CartogramShape>* shapes, CartogramProgress* progress,
                           CartogramComputeStats* stats)
{
  shapes->clear();
  std::vector<Zone> zones(1);
  zones[0].area = -1;
  zones[0].value = 0.0;
  zones[0].x = zones[0].y = 0.0;
  GRECT target = kEmptyGRect;
  std::vector<Outline> outlines(1);
  for (int a = 0; a < static_cast<int>(areas.size()); ++a) {
    double v;
    if (areas[a].vertexCount <= 0 || !UsableValue(areas[a], settings.useAbsoluteValues, &v))
      continue;
    Zone z;
    z.area = a;
    z.value = v;
    z.x = areas[a].labelPoint.x;
    z.y = areas[a].labelPoint.y;
    z.neighbours.push_back(0);
    z.borders.push_back(0.0);
    zones.push_back(std::move(z));
    // Outlines and zones are added in step, so one number addresses both lists.
    outlines.push_back(MakeOutline(areas[a]));
    target.Union(outlines.back().rect);
  }
  int n = static_cast<int>(zones.size());
  if (n == 1)
    return false;

  // Candidate pairs by a sweep over the rectangles' left edges: only pairs
  // whose rectangles meet are measured.
  if (progress)
    progress->Begin("Preparing zones...", n - 1);
  std::vector<int> byLeft;
  for (int a = 1; a < n; ++a)
    byLeft.push_back(a);
  std::sort(byLeft.begin(), byLeft.end(),
            [&](int a, int b) { return outlines[a].rect.left < outlines[b].rect.left; });
  std::vector<std::vector<std::pair<int, double>>> found(n);
  long long* tests = stats ? &stats->edgeTests : nullptr;
  for (size_t i = 0; i < byLeft.size(); ++i) {
    int a = byLeft[i];
    // Sorted by left edge, the first rectangle that starts beyond a's right edge ends the search,
    // since all later ones start there or farther right.
    for (size_t j = i + 1; j < byLeft.size() && outlines[byLeft[j]].rect.left <= outlines[a].rect.right; ++j) {
      int b = byLeft[j];
      if (!Meet(outlines[a].rect, outlines[b].rect))
        continue;
      double ab = SharedBorderLength(outlines[a], outlines[b], tests);
      if (ab > 0.0)
        found[a].emplace_back(b, ab);
      // Both directions are measured because the two lengths can differ, and each zone's weights
      // need its own.
      double ba = SharedBorderLength(outlines[b], outlines[a], tests);
      if (ba > 0.0)
        found[b].emplace_back(a, ba);
    }
    if (progress)
      progress->Step();
  }
  for (int a = 1; a < n; ++a) {
    // The sweep finds neighbours in order of left edges; sorting puts them in order of zone
    // number.
    std::sort(found[a].begin(), found[a].end());
    for (const auto& [b, len] : found[a]) {
      zones[a].neighbours.push_back(b);
      zones[a].borders.push_back(len);
    }
  }
  if (progress)
    progress->End();

  // A single zone has nothing to push or pull it, so it gets the circle that fits its rectangle:
  // 100 x 60 gives radius 30.
  if (n == 2) {
    const GRECT& r = outlines[1].rect;
    zones[1].radius = std::min(std::fabs(r.right - r.left) / 2.0, std::fabs(r.bottom - r.top) / 2.0);
  } else {
    double distanceSum = 0.0, radiusSum = 0.0;
    for (int i = 1; i < n; ++i) {
      Zone& zi = zones[i];
      for (size_t k = 1; k < zi.neighbours.size(); ++k) {
        zi.perimeter += zi.borders[k];
        int j = zi.neighbours[k];
        if (j <= 0 || j >= n)
          continue;
        // The scale is the total distance between neighbours over their total unscaled radii,
        // which makes bordering circles touch on average. One pair at distance 30 with unscaled
        // radii 2 and 4 gives 5, hence radii 10 and 20.
        distanceSum += std::hypot(zones[j].x - zi.x, zones[j].y - zi.y);
        radiusSum += std::sqrt(zones[j].value / kCartoPi) + std::sqrt(zi.value / kCartoPi);
      }
    }
    // Without shared borders there are no pairs to measure, so consecutive zones stand in for
    // neighbours.
    if (distanceSum == 0.0 || radiusSum == 0.0) {
      for (int i = 1; i + 1 < n; ++i) {
        distanceSum += std::hypot(zones[i + 1].x - zones[i].x, zones[i + 1].y - zones[i].y);
        radiusSum += std::sqrt(zones[i + 1].value / kCartoPi) + std::sqrt(zones[i].value / kCartoPi);
      }
    }
    double scale;
    if (distanceSum > 0.0 && radiusSum > 0.0) {
      scale = distanceSum / radiusSum;
    } else {
      // All values 0 or all centres in one place: the largest circle gets
      // half the smaller side of the areas' rectangle.
      double largest = 0.0;
      for (int i = 1; i < n; ++i)
        largest = std::max(largest, std::sqrt(zones[i].value / kCartoPi));
      double half = std::min(target.right - target.left, target.bottom - target.top) / 2.0;
      scale = largest > 0.0 ? half / largest : 0.0;
    }
    if (!std::isfinite(scale))
      scale = 0.0;
    double widest = 0.0;
    for (int i = 1; i < n; ++i) {
      // The root makes the circle's area, not its radius, proportional to the value: four times
      // the value doubles the radius.
      zones[i].radius = std::sqrt(zones[i].value / kCartoPi) * scale;
      widest = std::max(widest, zones[i].radius);
    }
    RunDorlingIterations(zones, widest, settings, progress, stats);
    double shrink = ShrinkOverlappingCircles(zones, widest);
    if (stats)
      stats->radiusFactor = shrink;
  }

  GRECT box = kEmptyGRect;
  shapes->reserve(n - 1);
  for (int i = 1; i < n; ++i) {
    const Zone& z = zones[i];
    box.left = std::min(box.left, z.x - z.radius);
    box.right = std::max(box.right, z.x + z.radius);
    box.top = std::min(box.top, z.y - z.radius);
    box.bottom = std::max(box.bottom, z.y + z.radius);
    CartogramShape e;
    e.area = z.area;
    e.origin = GPOINT{z.x, z.y};
    e.centre = GPOINT{z.x, z.y};
    e.size = z.radius;
    shapes->push_back(e);
  }
  // Moving and shrinking have changed the overall extent. One common factor for distances and
  // radii brings it back to the areas' rectangle and keeps the proportions.
  FitShapes(shapes, target, box, true);
  for (CartogramShape& e : *shapes)
    e.origin = e.centre;
  return true;
}

// Returns false, with no shapes, unless some usable value is nonzero. The size of a shape is a
// scale factor for the area's outline about origin, to be drawn at centre. The settings may be
// changed.
bool ComputeNonContiguousShapes(const std::vector<CartogramAreaShape>& areas, CartogramSettings* settings,
                                std::vector<CartogramShape>* shapes, CartogramProgress* progress)
{
  shapes->clear();
  int count = 0;
  int maxArea = -1, minArea = -1;
  double maxValue = 0.0, minValue = 0.0;
  for (int a = 0; a < static_cast<int>(areas.size()); ++a) {
    double v;
    if (areas[a].vertexCount <= 0 || !UsableValue(areas[a], settings->useAbsoluteValues, &v))
      continue;
    ++count;
    // A zero has no area per unit of value and cannot serve as a reference; its area still gets a
    // shape, with scale 0.
    if (v == 0.0)
      continue;
    if (maxArea < 0 || v > maxValue) {
      maxArea = a;
      maxValue = v;
    }
    if (minArea < 0 || v < minValue) {
      minArea = a;
      minValue = v;
    }
  }
  if (minArea < 0 || minValue == 0.0)
    return false;

  auto outlineArea = [&](const CartogramAreaShape& s) {
    int single = s.vertexCount;
    return std::fabs(PolyPolygonArea(s.vertices, s.vertexCount, s.ringCounts ? s.ringCounts : &single,
                                     RingCountOf(s)));
  };
  // Density is outline area per unit of value, taken from the areas with the largest and the
  // smallest value. With 100 / 50 = 2 and 30 / 5 = 6, an arRatio of 0.25 gives 2 + 4 * 0.25 = 3.
  double densityMax = std::fabs(outlineArea(areas[maxArea]) / maxValue);
  double densityMin = std::fabs(outlineArea(areas[minArea]) / minValue);
  double density = std::min(densityMax, densityMin) + std::fabs(densityMax - densityMin) * settings->arRatio;

  std::vector<ShapeEntry> entries;
  entries.reserve(count);
  GRECT target = kEmptyGRect;
  for (int a = 0; a < static_cast<int>(areas.size()); ++a) {
    double v;
    if (areas[a].vertexCount <= 0 || !UsableValue(areas[a], settings->useAbsoluteValues, &v))
      continue;
    double goal = v * density;
    double own = outlineArea(areas[a]);
    // Area grows with the square of the scale, hence the root. At density 3 a value of 50 wants an
    // area of 150; an outline of 100 is scaled by about 1.22.
    double scale = goal > 0.0 && own > 0.0 ? std::sqrt(goal / own) : 0.0;
    CartogramShape e;
    e.area = a;
    e.size = scale;
    e.origin = e.centre = CartogramAreaRectCentre(areas[a]);
    target.Union(CartogramAreaRect(areas[a]));
    ShapeEntry entry;
    entry.element = static_cast<int>(shapes->size());
    entry.value = v;
    CartogramOutline(areas[a], e.origin, e.centre, scale, &entry.outline);
    entry.box = RectOfPoints(entry.outline.data(), static_cast<int>(entry.outline.size()));
    shapes->push_back(e);
    // Keeps the entries in ascending order of value, so that small shapes are moved first and make
    // way for larger ones.
    auto at = std::lower_bound(entries.begin(), entries.end(), v,
                               [](const ShapeEntry& s, double value) { return s.value < value; });
    entries.insert(at, std::move(entry));
  }

  // The lower limit is written back to the caller's settings. It bounds the search below to 400
  // distances of 24 directions per shape.
  if (settings->leapingForce < 0.01)
    settings->leapingForce = 0.01;
  GRECT all = kEmptyGRect;
  for (const ShapeEntry& s : entries)
    if ((*shapes)[s.element].size > 0.0)
      all.Union(s.box);
  double size = std::max(all.right - all.left, all.bottom - all.top);
  if (!(size > 0.0))
    size = 0.0;
  // For a size of 1000 and a leapingForce of 0.1 the distance grows by 50 up to 2000. A step of 0,
  // when no shape has an extent, skips the dispersing loop, whose distance would otherwise never
  // grow.
  double step = std::fabs(size * settings->leapingForce) * 0.5;
  double limit = 2.0 * size;

  auto overlapsAny = [&](size_t self, const std::vector<GPOINT>& cand, const GRECT& box) {
    const CartogramAreaShape& candArea = areas[(*shapes)[entries[self].element].area];
    for (size_t j = 0; j < entries.size(); ++j) {
      // Shapes of scale 0 are mere points and block nothing.
      if (j == self || (*shapes)[entries[j].element].size <= 0.0)
        continue;
      if (ShapesOverlap(cand, box, candArea, entries[j], areas[(*shapes)[entries[j].element].area]))
        return true;
    }
    return false;
  };

  if (progress)
    progress->Begin("Dispersing areas...", static_cast<int>(entries.size()));
  std::vector<GPOINT> cand;
  // The entry with the largest value is never moved: each overlap involving it is found from the
  // smaller partner.
  for (size_t i = 0; i + 1 < entries.size() && step > 0.0; ++i) {
    ShapeEntry& entry = entries[i];
    CartogramShape& e = (*shapes)[entry.element];
    if (e.size > 0.0 && overlapsAny(i, entry.outline, entry.box)) {
      const CartogramAreaShape& area = areas[e.area];
      bool placed = false;
      // Tries rings of growing distance around the original centre, in steps of 15 degrees, and
      // takes the first free place, which keeps the shape near its area. When every place up to
      // the limit is taken, it stays where it was, still overlapping.
      for (double r = step; r <= limit && !placed; r += step) {
        for (int deg = 0; deg < 360 && !placed; deg += 15) {
          double rad = deg * kDegree;
          GPOINT c{e.centre.x + std::cos(rad) * (r + 2.0), e.centre.y - std::sin(rad) * (r + 2.0)};
          CartogramOutline(area, e.origin, c, e.size, &cand);
          GRECT box = RectOfPoints(cand.data(), static_cast<int>(cand.size()));
          if (!overlapsAny(i, cand, box)) {
            e.centre = c;
            // The entry must follow the move, as later shapes are tested against its outline and
            // box.
            entry.outline.swap(cand);
            entry.box = box;
            placed = true;
          }
        }
      }
    }
    if (progress && !progress->Step())
      break;
  }
  if (progress)
    progress->End();

  GRECT box = kEmptyGRect;
  for (const ShapeEntry& s : entries)
    if ((*shapes)[s.element].size > 0.0)
      box.Union(s.box);
  // The box is empty when every scale is 0, and then there is nothing to fit. Otherwise centres
  // and scales change together, while origins stay in the coordinates of the source areas, as
  // CartogramOutline needs them.
  if (box.left <= box.right)
    FitShapes(shapes, target, box, true);
  return true;
}
