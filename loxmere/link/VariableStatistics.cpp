/*
 * Collects the numeric cells of one worksheet column, either row by row or through the boundary
 * objects of a layer, and reduces them to summary figures. Both routes feed one lambda that
 * applies the absolute value and the limits, so the same rules hold whichever route is taken. The
 * text function prints a finished result.
 */
#include "link/VariableStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"

// When false is returned, limits stays untouched, though out->count may be above zero if the
// limits shut out every number.
bool ComputeVariableStatistics(const VariableStatisticsRequest& r, double limits[2], VariableStatistics* out)
{
  *out = VariableStatistics();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(r.worksheet, &fr, &fc, &lr, &lc))
    return false;
  std::vector<double> values;
  auto take = [&](double v) {
    // The absolute value comes before the limits: with limits 0 to 10, -5 is taken as 5.
    if (r.absolute)
      v = std::fabs(v);
    ++out->count;
    if (r.useLimits && (v < r.minimum || v > r.maximum))
      return;
    values.push_back(v);
  };
  HWND sheet = SheetOf(r.worksheet);
  if (r.global || !r.layer) {
    for (int row = fr; row <= lr; ++row) {
      double v;
      // Text and empty cells are passed over, so a header row needs no special case.
      if (g_wks.engine.wksGetCell(sheet, row, r.valueColumn, &v, sizeof v) == WKS_NUMBER)
        take(v);
    }
  } else if (CDisplayList* list = r.layer->GetDisplayList()) {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      double v;
      if (o->IsBoundaryObject() && VariableValue(o, r.worksheet, r.idColumn, r.valueColumn, &v, fr, lr))
        take(v);
    }
  }
  if (values.empty())
    return false;
  out->activeCount = static_cast<int>(values.size());
  out->minimum = out->maximum = values[0];
  for (double v : values) {
    out->sum += v;
    out->minimum = std::min(out->minimum, v);
    out->maximum = std::max(out->maximum, v);
  }
  out->mean = out->sum / out->activeCount;
  out->range = out->maximum - out->minimum;
  // Dividing by n - 1 needs two values; a single one keeps deviation 0. For 2, 4 and 6 the mean is
  // 4, the squares add to 8 and sqrt(8 / 2) is 2.
  if (out->activeCount > 1) {
    double squares = 0;
    for (double v : values)
      squares += (v - out->mean) * (v - out->mean);
    out->deviation = std::sqrt(squares / (out->activeCount - 1));
  }
  limits[0] = out->minimum;
  limits[1] = out->maximum;
  return true;
}

std::string FormatVariableStatistics(const VariableStatistics& s)
{
  char text[512];
  std::snprintf(text, sizeof text,
                "Count: %d\r\nActive count: %d\r\nMinimum: %.9g\r\nMaximum: %.9g\r\nSum: %.9g\r\nMean: %.9g\r\n"
                "Range: %.9g\r\nStd. deviation: %.9g",
                s.count, s.activeCount, s.minimum, s.maximum, s.sum, s.mean, s.range, s.deviation);
  return text;
}
