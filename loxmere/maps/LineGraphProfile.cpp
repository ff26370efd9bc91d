/*
 * Turns a variable's raw values into the shape of a line graph mark. BuildLineGraphOrderedValues
 * sorts and filters them, StoreLineGraphOrderedValues moves the result into the record, and the
 * outline functions read the record's entries back as polygons. Entry i of the record is point i
 * of the profile, so an index from FindLineGraphEntry selects the part to fill. Shapes start at x
 * 0 with y 0 at the foot and negative y upward, until LineGraphMarkTransform places them on the
 * page.
 */
#include "maps/LineGraphProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Globals.h"
#include "thematic/ChartRecords.h"

// Finds the place by binary search, so the vector must already be ascending. The position is set
// in both cases, to the new entry or to the equal one.
bool InsertSortedUnique(std::vector<double>* values, double v, int* position)
{
  auto at = std::lower_bound(values->begin(), values->end(), v);
  if (position)
    *position = static_cast<int>(at - values->begin());
  if (at != values->end() && *at == v)
    return false;
  values->insert(at, v);
  return true;
}

LineGraphProfileResult BuildLineGraphOrderedValues(const LineGraphProfileInput& input)
{
  LineGraphProfileResult r;
  for (double v : input.values) {
    // A NaN compares false with everything and would break the order the binary search relies on.
    if (!std::isfinite(v))
      continue;
    // The sign goes before the limits are tested: -5 with limits 0 to 10 is taken as 5.
    if (v < 0.0 && input.absolute)
      v = -v;
    if (input.userLimits && (v < input.limitMin || v > input.limitMax))
      continue;
    if (InsertSortedUnique(&r.ordered, v, nullptr))
      ++r.inserted;
  }
  if (r.inserted >= 2) {
    // The limits do not count as inserted, and one that equals a value adds no second entry.
    // Values 3, 7, 7, 12 with limits 0 and 10 give 3 and 7, then 0, 3, 7, 10.
    if (input.userLimits) {
      InsertSortedUnique(&r.ordered, input.limitMin, nullptr);
      InsertSortedUnique(&r.ordered, input.limitMax, nullptr);
    }
    r.dataMin = r.ordered.front();
    r.dataMax = r.ordered.back();
    // A break value outside the range only points to the nearer end. One inside becomes an entry,
    // so that the line has a point to start from: 5 in 0, 3, 7, 10 gives 0, 3, 5, 7, 10 and index
    // 2. The data range was taken before and does not change, as the new entry lies within it.
    if (input.breakLine) {
      if (input.breakValue < r.ordered.front()) {
        r.breakIndex = 0;
      } else if (input.breakValue > r.ordered.back()) {
        r.breakIndex = static_cast<int>(r.ordered.size()) - 1;
      } else {
        int at = 0;
        if (InsertSortedUnique(&r.ordered, input.breakValue, &at))
          ++r.inserted;
        r.breakIndex = at;
      }
    }
  }
  return r;
}

void StoreLineGraphOrderedValues(LineGraphMapData* record, const LineGraphProfileResult& result)
{
  int n = static_cast<int>(result.ordered.size());
  // The new block is complete before the old one is freed, so a failed allocation throws with the
  // record unchanged. It comes from malloc because the record's columns are released with free.
  auto* block = n > 0 ? static_cast<LineGraphColumn*>(std::malloc(sizeof(LineGraphColumn) * n)) : nullptr;
  if (n > 0 && !block)
    throw std::bad_alloc();
  double lo = result.ordered.empty() ? 0.0 : result.ordered.front();
  double hi = result.ordered.empty() ? 0.0 : result.ordered.back();
  for (int i = 0; i < n; ++i) {
    block[i].value = result.ordered[i];
    // Entries are spaced evenly by rank, not by value; the division drops the fraction, so width
    // 1000 with four entries gives 0, 333, 666, 1000.
    block[i].x = n > 1 ? static_cast<double>(static_cast<long long>(i) * record->width / (n - 1)) : 0.0;
    // With graph height 1000, base height 200 and range 0 to 10, the value 5 lies at -700. Equal
    // ends would divide by zero and give a flat profile instead.
    block[i].y = hi == lo ? -record->baseHeight
                          : -(result.ordered[i] - lo) * record->graphHeight / (hi - lo) - record->baseHeight;
  }
  std::free(record->columns);
  record->columns = block;
  record->numColumns = n;
  if (n >= 2) {
    record->variable.userMin = result.dataMin;
    record->variable.userMax = result.dataMax;
  }
  record->breakIndex = result.breakIndex;
}

// Computes the points anew from the values instead of the stored x and y, which are in thousandths
// of an inch. Empty when the record has no entries.
std::vector<GPOINT> LineGraphProfileOutline(const LineGraphMapData& record)
{
  std::vector<GPOINT> points;
  int n = record.numColumns;
  if (n < 1 || !record.columns)
    return points;
  double w = record.width * static_cast<double>(g_logPerInch) / 1000.0;
  double g = record.graphHeight * static_cast<double>(g_logPerInch) / 1000.0;
  double b = record.baseHeight * static_cast<double>(g_logPerInch) / 1000.0;
  double lo = record.columns[0].value, hi = record.columns[n - 1].value;
  points.reserve(n + 3);
  for (int i = 0; i < n; ++i) {
    double x = n > 1 ? w * i / (n - 1) : 0.0;
    double y = hi == lo ? -b : -(record.columns[i].value - lo) * g / (hi - lo) - b;
    points.push_back(GPOINT{x, y});
  }
  points.push_back(GPOINT{w, 0.0});
  // Without a base strip the first point already lies at (0, 0), and the corner would only repeat
  // it.
  if (record.baseHeight != 0)
    points.push_back(GPOINT{0.0, 0.0});
  points.push_back(points.front());
  return points;
}

// An index outside the entries, or a profile shorter than count, gives an empty outline.
std::vector<GPOINT> LineGraphValueOutline(const std::vector<GPOINT>& profile, int count, int k, bool base)
{
  std::vector<GPOINT> part;
  if (k < 0 || k >= count || static_cast<int>(profile.size()) < count)
    return part;
  part.assign(profile.begin(), profile.begin() + k + 1);
  part.push_back(GPOINT{profile[k].x, 0.0});
  if (base)
    part.push_back(GPOINT{0.0, 0.0});
  part.push_back(profile.front());
  return part;
}

CAffine2D LineGraphMarkTransform(const LineGraphMapData& record, const GPOINT& anchor)
{
  double w = record.width * static_cast<double>(g_logPerInch) / 1000.0;
  double h = (record.graphHeight + record.baseHeight) * static_cast<double>(g_logPerInch) / 1000.0;
  CAffine2D m = kIdentityAffine;
  // Brings the middle of the mark to the origin first, so that mirroring and rotating turn it
  // about its own centre; only then is it moved to the anchor.
  m.Translate(-w / 2.0, h / 2.0);
  if (record.flags & LG_DESCENDING)
    m.Scale(-1.0, 1.0);
  if (record.flags & LG_HORIZONTAL)
    m.Rotate(3.14159265358979323846 / 2.0);
  m.Translate(anchor.x, anchor.y);
  return m;
}

int FindLineGraphEntry(const LineGraphMapData& record, double value)
{
  int n = record.numColumns;
  if (n < 1 || !record.columns || !std::isfinite(value))
    return -1;
  // The first and last entries are the limits when user limits are on.
  if ((record.variable.options & VAR_USER_LIMITS) && (value < record.columns[0].value || value > record.columns[n - 1].value))
    return -1;
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    double v = record.columns[mid].value;
    if (v == value)
      return mid;
    if (v < value)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}
