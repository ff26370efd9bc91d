/*
 * Works out where the parts of one pie fall on the page, without drawing them. PieCumulativeValues
 * turns an object's slice values into running sums, ComputePieShape turns the sums into radii,
 * angles, a moved anchor and rectangles, and the wall and text functions then read the finished
 * PieShape. Slice values and sweeps are differences between neighbouring entries, so the sums must
 * not decrease and the shape must be filled before a slice is asked for. Lengths in the record
 * become page units through the global g_logPerInch.
 */
#include "maps/PieGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Globals.h"
#include "thematic/ChartRecords.h"

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

bool Flag(const PieMapData& r, WORD f) { return (r.flags & f) != 0; }

// The result keeps its fraction: 125 thousandths at 300 units per inch give 37.5. Rounding waits
// until the rectangle is made.
double PageUnits(double thousandths) { return thousandths * g_logPerInch / 1000.0; }

void AddPoint(GRECT* b, const GPOINT& p)
{
  b->left = std::min(b->left, p.x);
  b->right = std::max(b->right, p.x);
  b->top = std::min(b->top, p.y);
  b->bottom = std::max(b->bottom, p.y);
}

void MoveBounds(GRECT* b, double dx, double dy)
{
  b->left += dx;
  b->right += dx;
  b->top += dy;
  b->bottom += dy;
}

// Moves the anchor (and the bounds of a pie of slice radii) by the position.
void PlacePieAnchor(const PieMapData& record, double r, double vr, double depth, GPOINT* anchor, GRECT* bounds)
{
  bool mode0 = record.sizeMapping == 0;
  bool threeD = mode0 && Flag(record, PIE_3D);
  double halfW = (bounds->right - bounds->left) / 2.0;
  double halfH = (bounds->bottom - bounds->top) / 2.0;
  double dx = 0.0, dy = 0.0;
  switch (record.offsetType) {
    case OFFSET_CENTER:
      // A 3-D pie hangs its wall below the top ellipse, so the ellipse goes up by half the depth
      // to centre the whole body on the centroid.
      if (threeD)
        dy = -depth / 2.0;
      break;
    case OFFSET_LEFT:
      dx = mode0 ? -r : -halfW;
      break;
    case OFFSET_RIGHT:
      dx = mode0 ? r : halfW;
      break;
    case OFFSET_ABOVE:
      // Up is negative y. The lift includes the depth, so the bottom of the wall, not of the top
      // ellipse, touches the centroid.
      dy = mode0 ? -vr - (threeD ? depth : 0.0) : -halfH;
      break;
    case OFFSET_BELOW:
      dy = mode0 ? vr : halfH;
      break;
    case OFFSET_USER:
      dx = PageUnits(record.offsetX);
      dy = -PageUnits(record.offsetY);
      break;
    default:
      return;
  }
  anchor->x += dx;
  anchor->y += dy;
  // In mode 0 no point was added to the bounds; ComputePieShape builds that rectangle from the
  // moved anchor instead.
  if (!mode0)
    MoveBounds(bounds, dx, dy);
}

}  // namespace

std::vector<double> PieCumulativeValues(const PieMapData& record, const double* values, const bool* hasValue)
{
  std::vector<double> c(record.numSlices + 1, 0.0);
  for (int i = 0; i < record.numSlices; ++i) {
    // Missing and non-finite values add 0, so a single NaN cannot spoil the later sums. Values 3,
    // missing, 5 give 0, 3, 3, 8.
    double v = hasValue[i] && std::isfinite(values[i]) ? values[i] : 0.0;
    if (v < 0.0)
      v = Flag(record, PIE_ABSOLUTE) ? -v : 0.0;
    c[i + 1] = c[i] + v;
  }
  return c;
}

// With lo 10 and hi 50, a v of 20 gives 0.25, or 20 / 50 = 0.4 with the zero flag; the root of
// 0.25 is 0.5. The result is not clamped, so a v outside the range can pass 1 or, without the
// root, fall below 0.
double PieDataFraction(const PieMapData& record, double v, double lo, double hi)
{
  double f;
  // An empty range would divide by zero; it counts as full size.
  if (lo == hi)
    f = 1.0;
  else if (Flag(record, PIE_MIN_RADIUS_AT_ZERO))
    f = hi != 0.0 ? v / hi : 1.0;
  else
    f = (v - lo) / (hi - lo);
  if (Flag(record, PIE_SQRT_RADIUS))
    f = f > 0.0 ? std::sqrt(f) : 0.0;
  return f;
}

// Sine is subtracted because y runs down, so 90 degrees lies above the centre. With rx and ry
// unequal the angle is the ellipse's parameter, not the direction seen from the centre.
GPOINT PieArcPoint(const GPOINT& c, double rx, double ry, double degrees)
{
  double a = degrees * kRad;
  return GPOINT{c.x + rx * std::cos(a), c.y - ry * std::sin(a)};
}

int PieArcPointCount(double sweepDegrees)
{
  double m = std::fabs(sweepDegrees) * 5.0 / 9.0;
  // The negated test also catches NaN before the cast to int. A sweep of 90 degrees gives 50
  // points, and 2 degrees gives 1, raised to 2.
  if (!(m < 200.0))
    return 200;
  return std::clamp(static_cast<int>(m), 2, 200);
}

void PieArcPoints(const GPOINT& c, double rx, double ry, double fromDeg, double toDeg, int count,
                  std::vector<GPOINT>* out)
{
  out->clear();
  out->reserve(count);
  for (int k = 0; k < count; ++k) {
    // Dividing by count - 1 puts a point on both ends: 5 points from 0 to 180 fall at 0, 45, 90,
    // 135 and 180.
    double t = count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
    out->push_back(PieArcPoint(c, rx, ry, fromDeg + (toDeg - fromDeg) * t));
  }
}

// On false the shape may be partly filled and must not be used. The angles come first, then the
// radii, the placement and the rectangles, since each step reads the one before.
bool ComputePieShape(const PieMapData& record, const std::vector<double>& cumulative, const GPOINT& centroid,
                     PieShape* shape)
{
  int n = record.numSlices;
  if (n < 1 || static_cast<int>(cumulative.size()) != n + 1)
    return false;
  shape->cumulative = cumulative;
  double total = cumulative[n];
  if (!(total > 0.0))
    return false;
  shape->depth = 0.0;
  shape->anchor = centroid;
  shape->radii.assign(n, 0.0);
  shape->endAngles.assign(n, 0.0);
  GRECT bounds = kEmptyGRect;
  const PieSlice* slices = record.Slices();
  bool equalAngles = Flag(record, PIE_RADII_VARY);
  // Sums 0, 3, 3, 8 give end angles 135, 135, 360. The middle slice has no sweep, which later code
  // detects by end not exceeding start.
  for (int i = 0; i < n; ++i)
    shape->endAngles[i] = equalAngles ? (i + 1) * 360.0 / n : cumulative[i + 1] / total * 360.0;
  double f = 0.0;
  if (record.sizeMapping != 0) {
    bool anyRadius = false;
    for (int i = 0; i < n; ++i) {
      double v = cumulative[i + 1] - cumulative[i];
      double lo = record.sizeMapping == 3 ? slices[i].dataMin : record.rangeMin;
      double hi = record.sizeMapping == 3 ? slices[i].dataMax : record.rangeMax;
      double fi = PieDataFraction(record, v, lo, hi);
      if (i == 0)
        f = fi;
      double r = PageUnits(slices[i].minRadius + fi * (slices[i].maxRadius - slices[i].minRadius));
      shape->radii[i] = r;
      if (r > 0.0)
        anyRadius = true;
      double start = shape->StartAngle(i), end = shape->endAngles[i];
      if (end > start) {
        AddPoint(&bounds, PieArcPoint(centroid, r, r, start));
        AddPoint(&bounds, PieArcPoint(centroid, r, r, end));
        // An arc can reach further than its two ends: from 45 to 135 degrees its top is at 90. The
        // angles 0 and 360 need no test, as they can only be ends.
        for (double q : {90.0, 180.0, 270.0})
          if (q > start && q < end)
            AddPoint(&bounds, PieArcPoint(centroid, r, r, q));
      }
    }
    if (!anyRadius)
      return false;
  } else {
    // In mode 0 the total sets one radius for the whole pie, taken between the radii of slice 0;
    // those of the other slices are not read.
    f = PieDataFraction(record, total, record.rangeMin, record.rangeMax);
    double r = PageUnits(slices[0].minRadius + f * (slices[0].maxRadius - slices[0].minRadius));
    if (!(r > 0.0))
      return false;
    shape->radii.assign(n, r);
  }
  double r0 = shape->radii[0];
  shape->verticalRadius = r0;
  bool threeD = record.sizeMapping == 0 && Flag(record, PIE_3D);
  if (threeD) {
    // The 3-D view halves the vertical radius, and the wall height follows the same fraction as
    // the radius.
    shape->verticalRadius = r0 / 2.0;
    shape->depth = PageUnits(record.minWallHeight + f * (record.maxWallHeight - record.minWallHeight));
  }
  PlacePieAnchor(record, r0, shape->verticalRadius, shape->depth, &shape->anchor, &bounds);
  const GPOINT& a = shape->anchor;
  if (record.sizeMapping != 0) {
    shape->rect = RECT{static_cast<LONG>(std::floor(bounds.left)), static_cast<LONG>(std::floor(bounds.top)),
                       static_cast<LONG>(std::ceil(bounds.right)), static_cast<LONG>(std::ceil(bounds.bottom))};
  } else {
    shape->rect = RECT{static_cast<LONG>(std::floor(a.x - r0)), static_cast<LONG>(std::floor(a.y - shape->verticalRadius)),
                       static_cast<LONG>(std::ceil(a.x + r0)), static_cast<LONG>(std::ceil(a.y + shape->verticalRadius))};
  }
  // The box is taken before the depth is added: it frames the top ellipse alone, while rect also
  // covers the wall. MakePie3DSlice takes its centre and radii from the box.
  shape->box = GRECT{static_cast<double>(shape->rect.left), static_cast<double>(shape->rect.top),
                     static_cast<double>(shape->rect.right), static_cast<double>(shape->rect.bottom)};
  if (threeD)
    shape->rect.bottom += static_cast<LONG>(std::ceil(shape->depth));
  return true;
}

Pie3DSlice MakePie3DSlice(const PieShape& shape, int i)
{
  Pie3DSlice s;
  double start = shape.StartAngle(i), end = shape.endAngles[i];
  double rx = (shape.box.right - shape.box.left) / 2.0;
  double ry = (shape.box.bottom - shape.box.top) / 2.0;
  GPOINT c{(shape.box.left + shape.box.right) / 2.0, (shape.box.top + shape.box.bottom) / 2.0};
  int m = PieArcPointCount(end - start);
  std::vector<GPOINT> arc;
  PieArcPoints(c, rx, ry, end, start, m, &arc);
  s.top = arc;
  s.top.push_back(shape.anchor);
  s.top.push_back(arc.front());
  // Angles over 180 lie on the lower half of the page, the side whose wall is seen.
  if (end > 180.0) {
    size_t n = arc.size();
    if (start < 180.0) {
      // The arc runs from the end back to the start, so x falls along the front until the leftmost
      // point at 180 degrees. The first rise in x marks the change to the rear, where the wall
      // stops.
      n = 1;
      while (n < arc.size() && arc[n].x <= arc[n - 1].x)
        ++n;
    }
    if (n >= 2)
      s.wallPoints.assign(arc.begin(), arc.begin() + n);
  }
  return s;
}

std::vector<GPOINT> ClosePieWall(const std::vector<GPOINT>& points, double depth)
{
  std::vector<GPOINT> wall;
  if (points.empty())
    return wall;
  wall.reserve(points.size() * 2 + 1);
  wall.insert(wall.end(), points.begin(), points.end());
  // Going back in reverse keeps the outline from crossing itself. Three points make an outline of
  // seven.
  for (auto it = points.rbegin(); it != points.rend(); ++it)
    wall.push_back(GPOINT{it->x, it->y + depth});
  wall.push_back(points.front());
  return wall;
}

std::vector<GPOINT> PieUniformWall(const PieShape& shape)
{
  // The collected points grow as needed: any number of thin front slices
  // has its wall.
  std::vector<GPOINT> collected;
  for (int i = 0; i < static_cast<int>(shape.endAngles.size()); ++i) {
    if (shape.endAngles[i] <= shape.StartAngle(i))
      continue;
    Pie3DSlice s = MakePie3DSlice(shape, i);
    // Wall points run from end to start; reversing them joins neighbouring slices into one chain
    // of rising angle.
    collected.insert(collected.end(), s.wallPoints.rbegin(), s.wallPoints.rend());
  }
  return ClosePieWall(collected, shape.depth);
}

bool PieSliceIsFullCircle(const PieShape& shape, int i, double pixelX, double pixelY)
{
  double start = shape.StartAngle(i), end = shape.endAngles[i];
  // The sweep is tested first because the ends of a very thin slice also lie within a pixel of
  // each other.
  if (end - start <= 350.0)
    return false;
  double r = shape.radii[i];
  double vr = shape.verticalRadius;
  GPOINT a = PieArcPoint(shape.anchor, r, vr, start);
  GPOINT b = PieArcPoint(shape.anchor, r, vr, end);
  return std::fabs(a.x - b.x) <= pixelX && std::fabs(a.y - b.y) <= pixelY;
}

FILLBUNDLE GetPieWallFill(const PieMapData& record, const FILLBUNDLE& sliceFill)
{
  if (Flag(record, PIE_ONE_WALL_FILL))
    return record.wallFill;
  FILLBUNDLE fill = sliceFill;
  // Components stop at 0 instead of wrapping: (200, 30, 90) becomes (150, 0, 40).
  auto lower = [](int c) { return static_cast<unsigned>(c < 50 ? 0 : c - 50); };
  fill.fgColor = RGB(lower(GetRValue(fill.fgColor)), lower(GetGValue(fill.fgColor)), lower(GetBValue(fill.fgColor)));
  return fill;
}

// Works in three passes: place each text on its slice's middle angle, reorder the list, then turn
// the texts or push them apart. Slices without a share keep an entry with empty text, which users
// of the list must skip.
std::vector<PieText> ComputePieTexts(const PieMapData& record, const PieShape& shape,
                                     const std::function<void(const std::string&, double*, double*)>& measure)
{
  std::vector<PieText> texts;
  int n = record.numSlices;
  double total = shape.Total();
  if (!(total > 0.0))
    return texts;
  double offset = MulDiv(g_logPerInch, record.textOffset, 1000);
  bool outside = Flag(record, PIE_TEXT_OUTSIDE);
  bool threeD = record.sizeMapping == 0 && Flag(record, PIE_3D);
  double start = 0.0;
  for (int i = 0; i < n; ++i) {
    PieText t;
    t.slice = i;
    double share = (shape.cumulative[i + 1] - shape.cumulative[i]) / total;
    double end = shape.cumulative[i + 1] / total * 360.0;
    if (share > 0.0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f%s", share * 100.0, "%");
      t.text = buf;
      measure(t.text, &t.width, &t.height);
      t.midAngle = (start + end) / 2.0;
      double r = shape.radii[i];
      if (!(r > 0.0))
        t.text.clear();
      t.edge = PieArcPoint(shape.anchor, r, threeD ? shape.verticalRadius : r, t.midAngle);
      double dx = t.edge.x - shape.anchor.x, dy = t.edge.y - shape.anchor.y;
      double len = std::hypot(dx, dy);
      if (outside) {
        double d = len + offset;
        double ux = len > 0.0 ? dx / len : 1.0, uy = len > 0.0 ? dy / len : 0.0;
        // With the edge 100 from the anchor, an offset of 10 and a width of 40, the lead ends at
        // 110 and the text is centred at 130, clear of the lead.
        t.leadEnd = GPOINT{shape.anchor.x + ux * d, shape.anchor.y + uy * d};
        t.anchor = GPOINT{shape.anchor.x + ux * (d + t.width / 2.0), shape.anchor.y + uy * (d + t.width / 2.0)};
      } else {
        t.anchor = GPOINT{(shape.anchor.x + t.edge.x) / 2.0, (shape.anchor.y + t.edge.y) / 2.0};
        t.leadEnd = t.anchor;
      }
    }
    texts.push_back(t);
    start = end;
  }
  // Starting past 90 degrees makes the list run down the left side and then up the right, the
  // order the separation below depends on. With no such angle the order stays.
  auto first = std::find_if(texts.begin(), texts.end(), [](const PieText& t) { return t.midAngle > 90.0; });
  std::rotate(texts.begin(), first, texts.end());

  bool horizontal = outside && Flag(record, PIE_HORZ_TEXT);
  const PieText* previous = nullptr;
  for (PieText& t : texts) {
    if (t.text.empty())
      continue;
    t.savedLeadEnd = t.leadEnd;
    double m = t.midAngle;
    if (horizontal) {
      t.anchor = t.leadEnd;
      double hx = t.width / 2.0, hy = t.height / 2.0;
      double dx = 0.0, dy = 0.0;
      // For text tall against the offset, one corner meets the lead end, chosen by quadrant.
      // Otherwise texts near the horizontal meet it with the middle of a side: at 30 degrees dy
      // stays 0.
      if (t.height / 4.0 > offset) {
        if (m > 0.0 && m <= 90.0) {
          dx = hx;
          dy = -hy;
        } else if (m > 90.0 && m <= 180.0) {
          dx = -hx;
          dy = -hy;
        } else if (m > 180.0 && m <= 270.0) {
          dx = -hx;
          dy = hy;
        } else {
          dx = hx;
          dy = hy;
        }
      } else {
        if (m > 0.0 && m <= 45.0)
          dx = hx;
        else if (m > 45.0 && m <= 90.0) {
          dx = hx;
          dy = -hy;
        } else if (m > 90.0 && m <= 135.0) {
          dx = -hx;
          dy = -hy;
        } else if (m > 135.0 && m <= 225.0)
          dx = -hx;
        else if (m > 225.0 && m <= 270.0) {
          dx = -hx;
          dy = hy;
        } else if (m > 270.0 && m <= 315.0) {
          dx = hx;
          dy = hy;
        } else
          dx = hx;
      }
      t.anchor.x += dx;
      t.leadEnd.y += dy;
      double y = t.leadEnd.y;
      if (previous) {
        bool left = m > 90.0 && m <= 270.0;
        bool prevLeft = previous->midAngle > 90.0 && previous->midAngle <= 270.0;
        double py = previous->leadEnd.y;
        // Only neighbours on the same side can push each other: left texts move down, right texts
        // move up, to at least one text height apart.
        if (left == prevLeft) {
          if (!left && py - y < t.height)
            y = py - t.height;
          else if (left && y - py < t.height)
            y = py + t.height;
        }
      }
      // The drawn lead end takes only the separation shift, not the corner offset dy, so this must
      // run before leadEnd.y is overwritten.
      t.savedLeadEnd.y += y - t.leadEnd.y;
      t.leadEnd.y = y;
      t.anchor.y = y;
      t.rotation = 0.0;
    } else {
      // Texts on the left half are turned a further half circle so that they do not stand upside
      // down: 120 becomes 300, and 200 becomes 20.
      if (m > 90.0 && m <= 180.0)
        t.rotation = m + 180.0;
      else if (m > 180.0 && m <= 270.0)
        t.rotation = m - 180.0;
      else
        t.rotation = m;
    }
    previous = &t;
  }
  return texts;
}
