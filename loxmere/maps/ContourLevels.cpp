/*
 * Computes the break values of a contour record's level table and counts how many data values fall
 * on each level. ClassifyContourLevels is the entry: it chooses between the grid's nodes and a
 * linked value source, runs the record's classification method, and lets CountContourLevelMembers
 * fill in counts and percentages from the finished breaks. The number of levels already in the
 * table is the requested class count, except where automatic levels or a fixed deviation increment
 * set a new one. Spreading line, fill, label and hachure attributes over the levels is a separate
 * step that classification does not trigger.
 */
#include "maps/ContourLevels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "afx/Input.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "maps/Classification.h"
#include "maps/GridDriver.h"
#include "meshcraft/Grid.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/GridMapRecords.h"

namespace {

// Goes with the level table, which the shared break routines receive as an untyped pointer, so the
// two must be passed together.
constexpr int kContourMapType = 1093;

}  // namespace

// The computed interval is dropped here, so callers learn only whether the breaks could be made.
int ClassifyGridEqualIntervals(const grd::CGrid& grid, int mapType, void* table, int classCount)
{
  double interval = 0;
  return ComputeEqualIntervalBreaks(mapType, table, classCount, grid.GetZMin(), grid.GetZMax(), &interval);
}

int ClassifyGridEqualNumber(const grd::CGrid& grid, int mapType, void* table, int classCount)
{
  std::vector<double> values;
  const int n = ComputeGridZLimits(grid, &values);
  // Without usable nodes the table is left alone and 0 tells the caller that nothing was
  // classified.
  if (n <= 0)
    return 0;
  return ComputeEqualNumberBreaks(mapType, table, classCount, values.data(), n);
}

int ClassifyGridNaturalBreaks(const grd::CGrid& grid, int mapType, void* table, int classCount)
{
  std::vector<double> values;
  const int n = ComputeGridZLimits(grid, &values);
  if (n <= 0)
    return 0;
  // The first and last values serve as the range, which relies on ComputeGridZLimits delivering
  // them in ascending order.
  return ComputeNaturalBreaks(mapType, table, classCount, values.front(), values.back(), values.data(), n);
}

// Puts the minimum first, the maximum last and steps of h between them. With mean 50, h 10 and
// range 12 to 88, m is 45 and t is ceil(3.3) = 4, so the inner levels are 15, 25 up to 85, which
// takes ten levels in all.
void StandardDeviationLevels(double minimum, double maximum, ContourMapData* record, const DataStatistics& stats)
{
  CLevelTable& levels = record->levels;
  const int n = levels.GetCount();
  if (n <= 0)
    return;
  const double h = record->sdIncrement * stats.stdDev;
  double m = stats.mean - h / 2;
  // The mean is preferably the middle of a class, with breaks half a step to each side. If that
  // does not give n levels, a break is put on the mean itself.
  if (h > 0 && CountIntervalLevels(stats.mean - h / 2, h, minimum, maximum) != n)
    m = stats.mean;
  // The small offset stops rounding noise in an exact multiple from adding a step: with m 42,
  // minimum 12 and h 10, t stays 3 and the first inner level is 22, not a second 12. With h at 0
  // the inner levels all take the mean.
  const double t = h > 0 ? std::ceil((m - minimum) / h - 1e-10) : 0;
  levels[0].value = minimum;
  for (int i = 1; i <= n - 2; ++i) {
    const double v = m - h * (t - 1) + h * (i - 1);
    levels[i].value = v > maximum ? maximum : v;
  }
  if (n > 1)
    levels[n - 1].value = maximum;
}

void CountContourLevelMembers(MapValueSource* source, ContourMapData* record, bool limits, double limitMin,
                              double limitMax)
{
  CLevelTable& levels = record->levels;
  const int n = levels.GetCount();
  // Cleared first, because the early returns below must leave zeros and not the counts of an
  // earlier classification.
  for (int i = 0; i < n; ++i) {
    levels[i].count = 0;
    levels[i].percentage = 0;
  }
  if (n == 0)
    return;
  long long total = 0;
  auto count = [&](double v) {
    if (limits && (v < limitMin || v > limitMax))
      return;
    // Values below the first level belong to no class and stay out of the total too. Values above
    // the last level count towards the last.
    if (v < levels[0].value)
      return;
    int lo = 0, hi = n - 1;  // the last level whose value is at or below v
    while (lo < hi) {
      // Rounds up so that the search ends: with lo 2 and hi 3, rounding down would give mid 2 and
      // set lo to 2 again for ever. The levels must be ascending; for values 0, 10, 20, 30 a v of
      // 20 lands on index 2.
      const int mid = (lo + hi + 1) / 2;
      if (levels[mid].value <= v)
        lo = mid;
      else
        hi = mid - 1;
    }
    ++levels[lo].count;
    ++total;
  };
  if (source) {
    if (!source->HasData())
      return;
    CDisplayList* objects = source->GetObjects();
    if (!objects)
      return;
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
      DisplayObject* object = objects->GetNextObject(pos);
      double v;
      // Missing values are filtered here because a NaN fails every comparison in the count and
      // would end up on the first level.
      if (object->IsBoundaryObject() && source->GetObjectValue(object, &v) && v != kNoDataValue && !std::isnan(v))
        count(v);
    }
  } else {
    CWaitCursor wait;
    const grd::CGrid& grid = record->source.grid;
    const double* nodes = grid.GetData();
    if (!nodes)
      return;
    // Widened before multiplying, since rows times columns of a large grid can exceed an int.
    const long long size = static_cast<long long>(grid.GetNRow()) * grid.GetNCol();
    const double blank = grid.GetBlankVal();
    for (long long i = 0; i < size; ++i)
      if (nodes[i] < blank)
        count(nodes[i]);
  }
  // Shares are of the counted values only, so those outside the limits or below the first level do
  // not lower them.
  for (int i = 0; i < n; ++i)
    levels[i].percentage = total > 0 ? levels[i].count * 100.0 / static_cast<double>(total) : 0.0;
}

namespace {

// Standard-deviation classification of the data: statistics, the range,
// the level count or the increment, then the levels. The mean and standard
// deviation are the variable's, whichever the levels are based on; levels
// based on the grid nodes span the grid's Z range. Without linked data the
// statistics are the grid nodes'.
int ClassifyStandardDeviation(ContourMapData* record, MapValueSource* source, bool limits, double limitMin,
                              double limitMax, bool incrementFixed, bool quiet, DataStatistics* stats)
{
  const grd::CGrid& grid = record->source.grid;
  double low = grid.GetZMin(), high = grid.GetZMax();
  if (!source) {
    std::vector<double> values;
    const int n = ComputeGridZLimits(grid, &values);
    if (n < 1)
      return 0;
    ComputeValueStatistics(values.data(), n, stats);
  } else {
    StatisticsOptions options;
    options.limits = limits;
    options.lower = limitMin;
    options.upper = limitMax;
    double dataLow = 0, dataHigh = 0;
    const int n = ComputeColumnStatistics(*source, options, &dataLow, &dataHigh, stats, nullptr);
    // Zero usable values is reported unless quiet; a negative result gives up without a message
    // from here.
    if (n < 1) {
      if (n == 0 && !quiet) {
        SET_ERRLOC();
        ReportError(5098, source->GetColumnLetters().c_str());
      }
      return 0;
    }
    // Levels based on the data cover the data, the grid and the limits together, so the range only
    // ever widens.
    if (record->levelSourceType != CONTOUR_LEVELS_FROM_GRID) {
      low = std::min(stats->min, grid.GetZMin());
      high = std::max(stats->max, grid.GetZMax());
      if (limits) {
        low = std::min(low, limitMin);
        high = std::max(high, limitMax);
      }
    }
  }
  // Either the increment is kept and the number of levels follows, or the number is kept and the
  // increment is fitted. Both must be settled before StandardDeviationLevels, which reads them
  // from the record.
  if (incrementFixed) {
    double factor = record->sdIncrement;
    const int count = AdjustLevelInterval(false, &factor, low, high, stats->stdDev, stats->mean, true);
    record->sdIncrement = factor;
    record->levels.SetLevelCount(count);
  } else {
    record->sdIncrement =
        FitIntervalToClassCount(record->levels.GetCount(), low, high, stats->stdDev, stats->mean);
  }
  StandardDeviationLevels(low, high, record, *stats);
  // At least 1, because the caller takes a result above 0 as success.
  return stats->active > 0 ? stats->active : 1;
}

}  // namespace

bool ClassifyContourLevels(ContourMapData* record, MapValueSource* source, bool reuseStatistics, double* interval,
                           bool limits, double limitMin, double limitMax, bool incrementFixed, bool quiet,
                           DataStatistics* stats)
{
  const grd::CGrid& grid = record->source.grid;
  const bool fromGrid = record->levelSourceType == CONTOUR_LEVELS_FROM_GRID || !source;
  // A maximum below the minimum means the grid has no Z range; the levels and their counts are
  // then left untouched.
  if (fromGrid && grid.GetZMax() < grid.GetZMin())
    return false;
  double low = grid.GetZMin(), high = grid.GetZMax();
  if (limits) {
    low = std::min(low, limitMin);
    high = std::max(high, limitMax);
  }
  const int count = record->levels.GetCount();
  StatisticsOptions options;
  options.limits = limits;
  options.lower = limitMin;
  options.upper = limitMax;
  int result = 0;
  switch (record->classMethod) {
    case 0:
      result = fromGrid ? ClassifyGridEqualNumber(grid, kContourMapType, &record->levels, count)
                        : ClassifyEqualNumber(*source, kContourMapType, &record->levels, count, options, quiet, stats);
      break;
    case 1: {
      double step = 0;
      result = fromGrid ? ClassifyGridEqualIntervals(grid, kContourMapType, &record->levels, count)
                        : ClassifyEqualIntervals(*source, kContourMapType, &record->levels, count, options, quiet,
                                                 &step, stats);
      // Automatic levels replace the breaks just computed with round ones, one step beyond the
      // range at each end: a step of 10 over 0 to 50 gives levels from -10 to 60. This can change
      // the number of levels.
      if (result > 0 && (record->flags & CONTOUR_AUTO_LEVELS) && count > 0 && high > low) {
        double niceMin = low, niceMax = high;
        const double c = NiceInterval(low, high, count, &niceMin, &niceMax);
        if (c > 0) {
          record->minLevel = niceMin - c;
          record->maxLevel = niceMax + c;
          record->interval = c;
          record->levels.SetUniformLevels(niceMin - c, niceMax + c, c);
          if (interval)
            *interval = c;
        }
      } else if (interval && step > 0) {
        *interval = step;
      }
      break;
    }
    // Leaves the level values alone; the data is read only to tell whether there is any, and for
    // its statistics when it is linked.
    case 2:
      if (fromGrid) {
        result = ComputeGridZLimits(grid, nullptr);
      } else {
        double a = 0, b = 0;
        result = ComputeColumnStatistics(*source, options, &a, &b, stats, nullptr);
      }
      break;
    case 3:
      // Reusing the statistics skips another pass over the data and places the levels with the
      // record's present increment and level count.
      if (reuseStatistics && stats && stats->active > 0) {
        if (fromGrid)
          StandardDeviationLevels(grid.GetZMin(), grid.GetZMax(), record, *stats);
        else
          StandardDeviationLevels(std::min(low, stats->min), std::max(high, stats->max), record, *stats);
        result = stats->active;
      } else {
        // Stands in when the caller wants no statistics, because the helper writes through the
        // pointer it is given.
        DataStatistics local;
        result = ClassifyStandardDeviation(record, source, limits, limitMin, limitMax, incrementFixed, quiet,
                                           stats ? stats : &local);
      }
      break;
    case 4:
      result = fromGrid ? ClassifyGridNaturalBreaks(grid, kContourMapType, &record->levels, count)
                        : ClassifyNaturalBreaks(*source, kContourMapType, &record->levels, count, options, quiet, stats);
      break;
    default:
      ThrowError(-1);
  }
  // Runs last because it needs the final breaks, and also when the method found nothing, so old
  // counts do not linger.
  CountContourLevelMembers(fromGrid ? nullptr : source, record, limits, limitMin, limitMax);
  return result > 0;
}

// Passes the patterns of all four groups every time and leaves it to the mask to pick the ones to
// apply. The line flag is the uniform setting of the Line dialog.
void ApplyContourLevelAttributes(ContourMapData* record, int mask)
{
  record->levels.SetAttributesByPattern(
      mask, (record->flags & CONTOUR_LINE_TYPE) != 0, record->minLine.style, record->minLine.color,
      record->minLine.width, record->maxLineWidth, &record->lineColors, record->lineFirst, record->lineSet,
      record->lineSkip, record->minFill.pattern, record->minFill.bkMode, &record->fillFgColors,
      &record->fillBgColors, record->fillFirst, record->fillSet, record->fillSkip, record->labelFirst,
      record->labelSet, record->labelSkip, record->hachFirst, record->hachSet, record->hachSkip);
}
