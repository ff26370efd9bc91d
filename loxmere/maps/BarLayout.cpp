/*
 * Turns the values of one map object into the geometry of its group of bars, in page units where y
 * grows downwards. A group is first measured, then anchored by its offset type, and the same
 * measure and anchor then give the bounding rectangle, the baseline and the bar rectangles, so
 * these must come from the same record and values. Bar lengths come from one scaling function
 * throughout, which keeps the measured size and the drawn bars in step. The remaining functions
 * work out increment marks, 3D faces, side fills and legend samples.
 */
#include "maps/BarLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Globals.h"
#include "thematic/ChartRecords.h"

namespace {

// DBL_MAX marks a missing value. Such a bar is skipped in measuring and in layout, so it takes up
// no room.
bool HasValue(double v) { return v != DBL_MAX; }

bool Flag(const BarMapData& r, WORD f) { return (r.flags & f) != 0; }

// A shared range applies only when the bars are proportional and there is more than one; otherwise
// each bar is scaled by its own data limits.
void RangeOf(const BarMapData& record, int i, double* low, double* high)
{
  if (Flag(record, BAR_PROPORTIONAL) && record.numBars > 1) {
    *low = record.rangeMin;
    *high = record.rangeMax;
  } else {
    *low = record.Bars()[i].dataMin;
    *high = record.Bars()[i].dataMax;
  }
}

}  // namespace

// MulDiv rounds to the nearest unit and multiplies in 64 bits, so a large length does not overflow
// on the way.
int BarLengthToPageUnits(int thousandths) { return MulDiv(g_logPerInch, thousandths, 1000); }

// Depth is drawn at 0.3 of the thickness and cut to a whole unit: at 1000 units to the inch, a
// thickness of 25 gives 7.5 and so 7.
int BarDepthToPageUnits(int thickness)
{
  return static_cast<int>(static_cast<double>(g_logPerInch) * thickness / 1000.0 * 0.3);
}

int BarPageCoordinate(double v)
{
  // Written as a negated comparison so that NaN, which fails every comparison, also ends at the
  // lower limit before the cast to int.
  if (!(v >= g_logSpaceMin))
    v = g_logSpaceMin;
  if (v > g_logSpaceMax)
    v = g_logSpaceMax;
  return static_cast<int>(v);
}

double ComputeBarLength(const BarMapData& record, int i, double value)
{
  const BarClass& bar = record.Bars()[i];
  double low, high;
  RangeOf(record, i, &low, &high);
  double length;
  // With negative values allowed, length is proportional to the value and keeps its sign: for a
  // range of -50 to 200 and a maxHeight of 1000, the value -50 gives -250 thousandths. The minimum
  // height plays no part here.
  if (Flag(record, BAR_NEGATIVE)) {
    double m = std::max(std::fabs(low), std::fabs(high));
    length = m == 0.0 ? 0.0 : value * bar.maxHeight / m;
  } else if (low == high) {
    // Equal limits would divide by zero below, so the bar gets its full height.
    length = bar.maxHeight;
  } else {
    // Linear between the two heights: for a range of 0 to 100 and heights of 100 to 500, the value
    // 25 gives 4 * 25 + 100 = 200 thousandths.
    length = static_cast<double>(bar.maxHeight - bar.minHeight) / (high - low) * (value - low) + bar.minHeight;
  }
  return length * g_logPerInch / 1000.0;
}

// In a stack only the first bar drawn carries the depth, so that it is counted once for the whole
// stack.
double BarDepthOf(const BarMapData& record, int i, bool firstDrawn)
{
  if (!Flag(record, BAR_3D))
    return 0.0;
  if (Flag(record, BAR_STACKED) && !firstDrawn)
    return 0.0;
  return BarDepthToPageUnits(record.Bars()[i].thickness);
}

// Sizes are gathered relative to the baseline: up is zero or more, down is zero or less, and up -
// down is the full extent. Side-by-side bars need the longest length each way, stacked bars the
// sum each way.
BarGroupMeasure MeasureBarGroup(const BarMapData& record, const double* values)
{
  BarGroupMeasure m;
  bool stacked = Flag(record, BAR_STACKED);
  bool threeD = Flag(record, BAR_3D);
  bool first = true;
  double cross = 0.0;
  double upMax = 0.0, upSum = 0.0, downMin = 0.0, downSum = 0.0;
  for (int i = 0; i < record.numBars; ++i) {
    if (!HasValue(values[i]))
      continue;
    double len = ComputeBarLength(record, i, values[i]);
    double width = BarLengthToPageUnits(record.Bars()[i].width);
    double depth = BarDepthOf(record, i, first);
    // The 3D top rises above the baseline even for a bar that points down, so such a bar still
    // adds its depth to the upward side.
    double term = len > 0.0 ? len + depth : (threeD ? depth : len);
    upMax = std::max(upMax, term);
    if (term > 0.0)
      upSum += term;
    if (len < 0.0) {
      downMin = std::min(downMin, len);
      downSum += len;
    }
    // Stacked bars share one position across, so only the first adds its width, and cross stays at
    // 0.
    if (!stacked || first)
      m.widths += width;
    m.widths3D = std::max(m.widths3D, cross + width + depth);
    if (!stacked)
      cross += width;
    m.maxDepth = std::max(m.maxDepth, depth);
    m.maxWidth = std::max(m.maxWidth, width);
    // Half the depth puts this height in the middle of the slanted top; the group's text reference
    // is taken from it.
    double half = threeD ? (len > 0.0 ? len + depth / 2.0 : depth / 2.0) : len;
    m.topHalf = std::max(m.topHalf, half);
    first = false;
  }
  m.up = stacked ? upSum : upMax;
  m.down = stacked ? downSum : downMin;
  m.widths3D = std::max(m.widths3D, m.widths);
  return m;
}

// Moves the group's centre by half its size, so that its edge, not its middle, meets the centroid.
// For an unknown offset type the result is false and the anchor stays at the centroid.
bool ComputeBarGroupAnchor(const BarMapData& record, const GPOINT& centroid, const BarGroupMeasure& m,
                           GPOINT* anchor)
{
  *anchor = centroid;
  double h = (m.up - m.down) / 2.0;
  double w = m.widths3D / 2.0;
  bool horizontal = Flag(record, BAR_HORIZONTAL);
  // Horizontal bars swap the axes: the value extent then runs along x and the widths along y.
  double ex = horizontal ? h : w;
  double ey = horizontal ? w : h;
  switch (record.offsetType) {
    case OFFSET_CENTER:
      return true;
    case OFFSET_LEFT:
      anchor->x -= ex;
      return true;
    case OFFSET_RIGHT:
      anchor->x += ex;
      return true;
    case OFFSET_ABOVE:
      anchor->y -= ey;
      return true;
    case OFFSET_BELOW:
      anchor->y += ey;
      return true;
    case OFFSET_USER:
      anchor->x += BarLengthToPageUnits(record.offsetX);
      // Subtracted because y grows downwards, so a positive offset moves the group up.
      anchor->y -= BarLengthToPageUnits(record.offsetY);
      return true;
    default:
      return false;
  }
}

BarGroupRect ComputeBarGroupRect(const BarMapData& record, const GPOINT& anchor, const BarGroupMeasure& m)
{
  bool horizontal = Flag(record, BAR_HORIZONTAL);
  bool stacked = Flag(record, BAR_STACKED);
  bool threeD = Flag(record, BAR_3D);
  double extent = m.up - m.down;
  double l, t, r, b;
  if (!horizontal) {
    l = anchor.x - m.widths3D / 2.0;
    t = anchor.y - extent / 2.0;
    r = l + m.widths;
    b = t + extent;
    if (Flag(record, BAR_BASELINE)) {
      // The rectangle is widened on both sides by half of the widest bar to take in the baseline.
      double grow = std::trunc(m.maxWidth / 2.0);
      l -= grow;
      r += grow;
    }
    // m.widths holds no depth, so the slant is added here, to the right for vertical bars and to
    // the top for horizontal ones.
    if (threeD)
      r += std::round(m.maxDepth);
  } else {
    t = anchor.y - m.widths3D / 2.0;
    b = t + m.widths;
    l = anchor.x - extent / 2.0;
    r = l + extent;
    if (Flag(record, BAR_BASELINE)) {
      double grow = std::trunc(m.maxWidth / 2.0);
      t -= grow;
      b += grow;
    }
    if (threeD)
      t -= std::round(m.maxDepth);
  }
  BarGroupRect g;
  g.rect = RECT{BarPageCoordinate(l), BarPageCoordinate(t), BarPageCoordinate(r), BarPageCoordinate(b)};
  double half = threeD ? m.maxDepth / 2.0 : 0.0;
  // Unstacked groups get a position on the value axis, topHalf away from the baseline; stacked
  // ones get a position across the bars, in the middle of the depth.
  if (!horizontal)
    g.textReference = stacked ? r - half : anchor.y - extent / 2.0 + (m.up - m.topHalf);
  else
    g.textReference = stacked ? t + half : l + extent - (m.up - m.topHalf);
  return g;
}

double BarBaseline(const BarMapData& record, const GPOINT& anchor, const BarGroupMeasure& m)
{
  double extent = m.up - m.down;
  if (!Flag(record, BAR_HORIZONTAL))
    return anchor.y - extent / 2.0 + m.up;
  // m.down is zero or negative, so subtracting it moves right from the left edge by the length of
  // the negative side.
  return anchor.x - extent / 2.0 - m.down;
}

void LayoutBars(const BarMapData& record, const GPOINT& anchor, const BarGroupMeasure& m, const double* values,
                std::vector<BarRect>* bars)
{
  bars->clear();
  bool horizontal = Flag(record, BAR_HORIZONTAL);
  bool stacked = Flag(record, BAR_STACKED);
  double base = BarBaseline(record, anchor, m);
  double cross = (horizontal ? anchor.y : anchor.x) - m.widths3D / 2.0;
  // Positive and negative bars stack away from the baseline separately. With the base at 100,
  // vertical lengths of 30, -10 and 20 cover 70 to 100, 100 to 110 and 50 to 70. Unstacked, both
  // fronts stay at the base.
  double posFront = base, negFront = base;
  for (int i = 0; i < record.numBars; ++i) {
    if (!HasValue(values[i]))
      continue;
    double len = ComputeBarLength(record, i, values[i]);
    double width = BarLengthToPageUnits(record.Bars()[i].width);
    double a, b;  // along the value axis, a nearer the baseline
    if (len >= 0.0) {
      a = posFront;
      b = horizontal ? posFront + len : posFront - len;
      if (stacked)
        posFront = b;
    } else {
      a = negFront;
      b = horizontal ? negFront + len : negFront - len;
      if (stacked)
        negFront = b;
    }
    BarRect br;
    // Keeps the index in the record, since skipped values make the position in the list differ
    // from it.
    br.variable = i;
    br.drawn = 0;
    double lo = std::min(a, b), hi = std::max(a, b);
    if (!horizontal)
      br.rect = RECT{BarPageCoordinate(cross), BarPageCoordinate(lo), BarPageCoordinate(cross + width),
                     BarPageCoordinate(hi)};
    else
      br.rect = RECT{BarPageCoordinate(lo), BarPageCoordinate(cross), BarPageCoordinate(hi),
                     BarPageCoordinate(cross + width)};
    bars->push_back(br);
    if (!stacked)
      cross += width;
  }
}

std::vector<int> BarMarkCoordinates(const BarMapData& record, int variable, int base, const RECT& bar)
{
  std::vector<int> marks;
  const BarClass& v = record.Bars()[variable];
  double low, high;
  if (Flag(record, BAR_PROPORTIONAL)) {
    low = record.rangeMin;
    high = record.rangeMax;
  } else {
    low = v.dataMin;
    high = v.dataMax;
  }
  double range = Flag(record, BAR_NEGATIVE) ? std::max(std::fabs(high), std::fabs(low)) : std::fabs(high - low);
  // An empty, NaN or infinite range gives no marks and would spoil the division that follows.
  if (!(range > 0.0) || !std::isfinite(range))
    return marks;
  double spacing = std::fabs(v.maxHeight * v.markIncrement / range) * g_logPerInch / 1000.0;
  // Checked before the cast, as a double too large for an int, or NaN, has no defined conversion.
  if (!(spacing < 2147483647.0))
    return marks;
  // Below one whole unit the marks would never advance from the base, so none are made.
  int s = static_cast<int>(spacing);
  if (s <= 0)
    return marks;
  bool horizontal = Flag(record, BAR_HORIZONTAL);
  int lo = horizontal ? bar.left : bar.top;
  int hi = horizontal ? bar.right : bar.bottom;
  // Vertical bars: the positive side lies above (smaller y) the baseline.
  bool positive = horizontal ? (lo + hi) / 2.0 >= base : (lo + hi) / 2.0 <= base;
  int dir = horizontal ? (positive ? 1 : -1) : (positive ? -1 : 1);
  // Marks are counted from the baseline, not from the bar's own edge, so a stacked bar passes over
  // those that fall before it. With base 0, a spacing of 250 and a horizontal bar from 0 to 1000,
  // the marks are 250, 500 and 750; the ends are left out.
  for (long long k = 1;; ++k) {
    long long c = base + dir * k * static_cast<long long>(s);
    if (dir > 0 ? c >= hi : c <= lo)
      break;
    if (c > lo && c < hi)
      marks.push_back(static_cast<int>(c));
    // Bounds the loop when the bar lies very far from the baseline.
    if (k > 100000)
      break;
  }
  return marks;
}

// One closed path covers both faces: points 1 to 4 outline the right side, point 5 returns to the
// shared corner, and points 5 to 8 outline the top, ending where the path began.
void MakeBarFaces3D(const RECT& bar, int d, POINT out[9])
{
  POINT tl{bar.left, bar.top}, tr{bar.right, bar.top}, br{bar.right, bar.bottom};
  out[0] = tl;
  out[1] = tr;
  out[2] = br;
  out[3] = POINT{br.x + d, br.y - d};
  out[4] = POINT{tr.x + d, tr.y - d};
  out[5] = tr;
  out[6] = POINT{tr.x + d, tr.y - d};
  out[7] = POINT{tl.x + d, tl.y - d};
  out[8] = tl;
}

FILLBUNDLE GetBarSideFill(const BarMapData& record, int variable)
{
  if (Flag(record, BAR_ONE_SIDE_FILL))
    return record.sideFill3D;
  FILLBUNDLE fill = record.Bars()[variable].fill;
  // Each colour channel is darkened by 50 and stops at 0, so 200 becomes 150 and 30 becomes 0
  // without wrapping round.
  auto lower = [](int c) { return static_cast<unsigned>(c < 50 ? 0 : c - 50); };
  fill.fgColor = RGB(lower(GetRValue(fill.fgColor)), lower(GetGValue(fill.fgColor)), lower(GetBValue(fill.fgColor)));
  return fill;
}

// A difference of 7.6 gives 7, but 0.4 stays 0.4, because cutting it would leave an increment of
// zero.
double BarIncrementFromStatistics(double mean, double min)
{
  double inc = mean - min;
  double whole = std::trunc(inc);
  return whole >= 1.0 ? whole : inc;
}

double MakeNiceLegendStep(double step)
{
  // Only fractional steps above 10 are cut: 12.5 becomes 12, while 7.5 is kept.
  if (step > 10.0 && step != std::floor(step))
    return std::floor(step);
  return step;
}

std::vector<BarLegendSample> BarLegendSamples(const BarMapData& record, int i, int n)
{
  if (n < 1)
    n = 1;
  const BarClass& v = record.Bars()[i];
  bool negative = Flag(record, BAR_NEGATIVE);
  bool bothSigns = negative && v.dataMin < 0.0 && v.dataMax > 0.0;
  double largest = std::max(std::fabs(v.dataMin), std::fabs(v.dataMax));
  double minMagnitude = v.dataExtra == DBL_MAX ? 0.0 : v.dataExtra;
  std::vector<BarLegendSample> samples(n);
  // Values.
  double first, last;
  // When the data has both signs, one sample stands for a magnitude on either side, hence the
  // "+/-" prefix, and the samples run from the smallest magnitude to the largest.
  if (bothSigns) {
    first = minMagnitude;
    last = largest;
  } else if (negative && v.dataMax <= 0.0) {
    first = v.baseValue + v.dataMax;
    last = v.baseValue + v.dataMin;
  } else {
    first = v.dataMin + (negative ? v.baseValue : 0.0);
    last = v.dataMax + (negative ? v.baseValue : 0.0);
  }
  double step = n > 1 ? MakeNiceLegendStep(std::fabs(last - first) / (n - 1)) : 0.0;
  double dir = last < first ? -1.0 : 1.0;
  for (int k = 0; k < n; ++k) {
    // The last sample takes the exact end, as a floored step falls short of it: 0 to 100 in four
    // samples steps by 33 and gives 0, 33, 66 and 100. A single sample shows the last value.
    double value = k == n - 1 ? last : first + dir * k * step;
    samples[k].value = value;
    if (bothSigns && value != 0.0)
      samples[k].prefix = "+/-";
  }
  // Lengths.
  double firstLen, lastLen;
  if (Flag(record, BAR_PROPORTIONAL) && record.numBars > 1) {
    if (negative) {
      double g = std::max(std::fabs(record.rangeMin), std::fabs(record.rangeMax));
      double per = g > 0.0 ? v.maxHeight / g : 0.0;
      firstLen = per * minMagnitude * g_logPerInch / 1000.0;
      lastLen = per * largest * g_logPerInch / 1000.0;
    } else {
      firstLen = ComputeBarLength(record, i, v.dataMin);
      lastLen = ComputeBarLength(record, i, v.dataMax);
    }
  } else {
    if (negative)
      firstLen = largest > 0.0 ? static_cast<double>(v.maxHeight) * minMagnitude / largest : 0.0;
    else
      firstLen = v.minHeight;
    firstLen = firstLen * g_logPerInch / 1000.0;
    lastLen = BarLengthToPageUnits(v.maxHeight);
  }
  int a = BarPageCoordinate(firstLen);
  int b = BarPageCoordinate(lastLen);
  // Whole-unit steps leave a remainder that the last sample absorbs: 10 to 100 in five samples
  // gives 10, 32, 54, 76 and 100.
  int grow = n > 1 ? (b - a) / (n - 1) : 0;
  for (int k = 0; k < n; ++k)
    samples[k].length = k == n - 1 ? b : a + k * grow;
  return samples;
}
