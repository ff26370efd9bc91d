// The classes of pin maps.
#include "maps/PinClasses.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "VoDivUze3/TextForms.h"
#include "attributes/Attributes.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinLocations.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// Builds and fills the classes of a pin map, each with a name, bounds, a marker, a count and a
// percentage. InitPinClasses makes the class array, taking its contents from earlier classes, from
// the distinct texts of a column or from remembered settings. ClassifyPinMap then sets the bounds
// of numeric classes by the record's method, and counts the members last, once the bounds are
// final. The standard deviation method can call back into InitPinClasses when the number of
// classes has to change, so pointers to the class array must not be kept across it.
constexpr char kSection[] = "Pin Classes";

struct DefaultMarker {
  int symbol;
  COLORREF colour;
};
// Indexed by class position. The length 39 is repeated in DefaultPinClassMarker and has to change
// along with the table.
const DefaultMarker kDefaults[39] = {
    {0, RGB(255, 0, 0)},      {3, RGB(0, 255, 0)},      {7, RGB(0, 0, 255)},      {11, RGB(0, 255, 255)},
    {13, RGB(255, 0, 255)},   {42, RGB(153, 102, 204)}, {28, RGB(255, 255, 0)},   {39, RGB(77, 77, 77)},
    {31, RGB(0, 0, 0)},       {40, RGB(150, 0, 204)},   {19, RGB(255, 102, 0)},   {8, RGB(51, 204, 51)},
    {4, RGB(255, 255, 102)},  {9, RGB(153, 102, 51)},   {37, RGB(51, 0, 204)},    {43, RGB(0, 204, 255)},
    {44, RGB(153, 51, 102)},  {14, RGB(153, 0, 255)},   {29, RGB(255, 153, 102)}, {20, RGB(51, 0, 153)},
    {33, RGB(255, 153, 204)}, {32, RGB(102, 255, 204)}, {41, RGB(255, 255, 204)}, {2, RGB(255, 0, 102)},
    {36, RGB(204, 204, 204)}, {5, RGB(204, 102, 153)},  {16, RGB(204, 255, 102)}, {30, RGB(153, 255, 255)},
    {34, RGB(179, 179, 179)}, {21, RGB(128, 128, 128)}, {1, RGB(102, 153, 153)},  {6, RGB(0, 102, 51)},
    {10, RGB(204, 102, 51)},  {12, RGB(204, 255, 204)}, {15, RGB(102, 153, 255)}, {38, RGB(255, 204, 0)},
    {17, RGB(204, 51, 153)},  {18, RGB(153, 255, 0)},   {35, RGB(102, 51, 153)},
};

std::string Upper(std::string s)
{
  // The cast to unsigned char is required: toupper is undefined for negative values, which
  // characters above 127 have where char is signed.
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Gives the used rows and columns, or false for no worksheet, no engine function or an empty
// range. The engine takes first row, first column, last row, last column, which differs from the
// parameter order here.
bool UsedRows(CWksDoc* sheet, int* first, int* last, int* firstColumn, int* lastColumn)
{
  return sheet && g_wks.engine.wksGetUsedRange &&
         g_wks.engine.wksGetUsedRange(sheet->GetSheetWindow(), first, firstColumn, last, lastColumn) && *last >= *first;
}

}  // namespace

void DefaultPinClassMarker(int index, MARKERBUNDLE* m)
{
  // Wraps any index into the table, negative ones too: 40 gives entry 1 and -1 gives entry 38.
  const DefaultMarker& d = kDefaults[((index % 39) + 39) % 39];
  InitMarkerBundle(m, -1, d.symbol, 200, d.colour, d.colour);
}

// Classes without numbers come down to a single user-defined one, and text classes set their own
// count from the data, whatever was asked for. A numeric request has to ask for at least one
// class, or an error is thrown.
void InitPinClasses(CWksDoc* data, PinMapData* rec, int count, bool numeric)
{
  if (!numeric) {
    rec->classMethod = CLASS_USER_DEFINED;
    count = 1;
  } else if (count <= 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Distinct texts of the class column (pin method 3), sorted without case.
  std::map<std::string, std::pair<std::string, int>> texts;
  int rows = 0;
  if (rec->pinMethod == PIN_TEXT_CLASSES) {
    int first = 0, last = -1, fc = 0, lc = 0;
    if (UsedRows(data, &first, &last, &fc, &lc)) {
      bool title = true;
      for (int c = fc; c <= lc && title; ++c) {
        double v;
        // The first row counts as a title only if none of its cells is a number; the first number
        // found ends the search and makes the row data.
        title = !PinCellNumber(data, first, c, &v);
      }
      for (int r = title ? first + 1 : first; r <= last; ++r) {
        // Texts are cut to 31 characters before they are grouped, so longer ones that agree that
        // far fall into one class.
        const std::string text = PinCellText(data, r, rec->varColumn).substr(0, 31);
        if (text.empty())
          continue;
        auto& entry = texts[Upper(text)];
        // The first spelling met becomes the class name. Rows "Oak", "OAK" and "elm" give the
        // classes "elm" with 1 row and "Oak" with 2, or 33.3 and 66.7 percent.
        if (entry.second++ == 0)
          entry.first = text;
        ++rows;
      }
    }
    // At least one class is made even when the column holds no text.
    count = std::max(1, static_cast<int>(texts.size()));
    rec->classMethod = CLASS_USER_DEFINED;
  }
  std::vector<MarkerClass> old;
  // Copied before AllocClasses sets up the new array, since the old entries are needed below.
  if (rec->classes)
    old.assign(rec->classes, rec->classes + rec->numClasses);
  std::vector<std::pair<std::string, int>> ordered;
  for (const auto& [key, entry] : texts)
    ordered.push_back(entry);
  rec->AllocClasses(count);
  for (int i = 0; i < count; ++i) {
    MarkerClass& c = rec->classes[i];
    // Classes that existed before keep everything, and only added positions get defaults: going
    // from 3 to 5 changes just 3 and 4. Text classes are always rebuilt, because a position may
    // now stand for another text.
    if (i < static_cast<int>(old.size()) && rec->pinMethod != PIN_TEXT_CLASSES) {
      c.lead = old[static_cast<size_t>(i)].lead;
      c.min = old[static_cast<size_t>(i)].min;
      c.max = old[static_cast<size_t>(i)].max;
      c.percentage = old[static_cast<size_t>(i)].percentage;
      c.count = old[static_cast<size_t>(i)].count;
      c.marker.CopyFields(old[static_cast<size_t>(i)].marker);
      std::snprintf(c.name, sizeof c.name, "%s", old[static_cast<size_t>(i)].name);
      continue;
    }
    c.lead = 0;
    c.min = c.max = c.percentage = 0;
    c.count = 0;
    if (rec->pinMethod == PIN_TEXT_CLASSES && i < static_cast<int>(ordered.size())) {
      std::snprintf(c.name, sizeof c.name, "%s", ordered[static_cast<size_t>(i)].first.c_str());
      c.count = ordered[static_cast<size_t>(i)].second;
      c.percentage = rows > 0 ? c.count * 100.0 / rows : 0.0;
    } else {
      std::snprintf(c.name, sizeof c.name, "Class %d", i + 1);
      // Remembered bounds are used only for user-defined classes. Both numbers must be readable,
      // otherwise the bounds stay 0.
      if (rec->classMethod == CLASS_USER_DEFINED && !g_nonInteractive) {
        char key[32];
        std::snprintf(key, sizeof key, "MinMax%d", i);
        const CString text = ProgramContext().GetVersionedProfileString(kSection, key, "");
        double lo, hi;
        if (!text.IsEmpty() && std::sscanf(text, "%lf %lf", &lo, &hi) == 2) {
          c.min = lo;
          c.max = hi;
        }
      }
    }
    // The built-in marker comes first, so it remains when no stored marker exists or its text
    // cannot be read.
    DefaultPinClassMarker(i, &c.marker);
    if (!g_nonInteractive) {
      char key[32];
      // The stored markers repeat after 100 classes: class index 100 reads Marker0 again.
      std::snprintf(key, sizeof key, "Marker%d", i % 100);
      const CString text = ProgramContext().GetVersionedProfileString(kSection, key, "");
      CPlotDoc* doc = GetCurrentPlotDoc();
      MARKERBUNDLE stored;
      if (!text.IsEmpty() && vkc::TextToMarkerBundle(doc ? &doc->GetFontTable() : nullptr, text, &stored))
        c.marker.CopyFields(stored);
    }
  }
}

// Counts the rows of the class column by class and derives the percentages. Without a worksheet or
// a column extent all counts and percentages become 0. The minimum and maximum matter only when
// PIN_USER_LIMITS is set, and both ends are included.
void CountPinClassMembers(CWksDoc* data, double minimum, double maximum, PinMapData* rec)
{
  if (!rec->classes) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  for (int i = 0; i < rec->numClasses; ++i)
    rec->classes[i].count = 0;
  int first = 0, last = -1, total = 0;
  if (data && g_wks.engine.wksGetColumnExtent &&
      g_wks.engine.wksGetColumnExtent(data->GetSheetWindow(), rec->varColumn, &first, &last)) {
    const bool limits = (rec->flags & PIN_USER_LIMITS) != 0;
    for (int r = first; r <= last; ++r) {
      double v;
      if (!PinCellNumber(data, r, rec->varColumn, &v) || (limits && (v < minimum || v > maximum)))
        continue;
      // Counted before the class is looked up, so a value that fits no class still enters the
      // total and the percentages can add up to less than 100. With 8 values and 2 in a class,
      // that class gets 25.
      ++total;
      const int c = FindValueClass(rec->classes, rec->numClasses, v);
      if (c >= 0)
        ++rec->classes[c].count;
    }
  }
  for (int i = 0; i < rec->numClasses; ++i)
    rec->classes[i].percentage = total > 0 ? rec->classes[i].count * 100.0 / total : 0.0;
}

namespace {
// The statistics over the rows of the class column, within the user limits
// when they are set.
StatisticsOptions ClassColumnOptions(const PinMapData& rec, double minimum, double maximum)
{
  StatisticsOptions o;
  o.kindMask = 7;
  o.global = true;
  o.limits = (rec.flags & PIN_USER_LIMITS) != 0;
  o.lower = minimum;
  o.upper = maximum;
  return o;
}
}  // namespace

// Works in one of two directions: with adjust the interval leads and the class count follows,
// without it the count stays and the interval is fitted to it. Returns the number of values, or 0
// when there are none, and then the classes are left alone. The statistics are handed back in both
// cases.
int ComputePinStdDevClasses(PlotLayer* layer, int idColumn, double minimum, double maximum, bool silent, bool adjust,
                            CWksDoc* data, PinMapData* rec, DataStatistics* statistics)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, idColumn, rec->varColumn);
  const StatisticsOptions o = ClassColumnOptions(*rec, minimum, maximum);
  DataStatistics stats;
  double lo = 0, hi = 0;
  const int n = ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr);
  if (statistics)
    *statistics = stats;
  if (n <= 0) {
    if (!silent) {
      const std::string letters = values->GetColumnLetters();
      SET_ERRLOC();
      ReportError(5098, letters.c_str());
    }
    return 0;
  }
  double factor = rec->sdIncrement;
  if (adjust) {
    const int k = AdjustLevelInterval(false, &factor, lo, hi, stats.stdDev, stats.mean, true);
    // Rebuilds the array only for a different, usable count; positions that remain keep their
    // markers and names. BuildIntervalClasses below therefore reads the array from the record
    // again.
    if (k != rec->numClasses && k >= 1)
      InitPinClasses(data, rec, k, true);
  } else {
    factor = FitIntervalToClassCount(rec->numClasses, lo, hi, stats.stdDev, stats.mean);
  }
  rec->sdIncrement = factor;
  BuildIntervalClasses(1087, rec->classes, rec->numClasses, factor, lo, hi, stats);
  return n;
}

// For methods other than numeric classes it succeeds at once and leaves the outputs untouched. The
// interval is written only for equal intervals. The result is true when at least one value was
// found.
bool ClassifyPinMap(PlotLayer* layer, CWksDoc* data, PinMapData* rec, double minimum, double maximum, bool adjust,
                    DataStatistics* statistics, double* interval)
{
  if (rec->pinMethod != PIN_NUMERIC_CLASSES)
    return true;
  if (!rec->classes) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
  const StatisticsOptions o = ClassColumnOptions(*rec, minimum, maximum);
  DataStatistics stats;
  int n = 0;
  switch (rec->classMethod) {
    case CLASS_EQUAL_NUMBER:
      n = ClassifyEqualNumber(*values, 1087, rec->classes, rec->numClasses, o, false, &stats);
      break;
    case CLASS_EQUAL_INTERVALS: {
      double width = 0;
      n = ClassifyEqualIntervals(*values, 1087, rec->classes, rec->numClasses, o, false, &width, &stats);
      if (interval)
        *interval = width;
      break;
    }
    case CLASS_USER_DEFINED:
      // User-defined bounds are kept, so only the statistics are computed.
      n = ComputeColumnStatistics(*values, o, nullptr, nullptr, &stats, nullptr);
      break;
    case CLASS_STD_DEVIATION:
      n = ComputePinStdDevClasses(layer, layer->m_idColumn, minimum, maximum, false, adjust, data, rec, &stats);
      break;
    case CLASS_NATURAL_BREAKS:
      n = ClassifyNaturalBreaks(*values, 1087, rec->classes, rec->numClasses, o, false, &stats);
      break;
    default:
      SET_ERRLOC();
      ThrowError(-1);
  }
  // The outer bounds are set to the user's limits for every method. This comes before the
  // counting, so that the members are found with the final bounds.
  if (o.limits && rec->numClasses > 0) {
    rec->classes[0].min = minimum;
    rec->classes[rec->numClasses - 1].max = maximum;
  }
  CountPinClassMembers(data, minimum, maximum, rec);
  if (statistics)
    *statistics = stats;
  return n > 0;
}

// Checks that the bounds rise from class to class; gaps and classes of zero width pass. Classes 0
// to 10 and 8 to 20 fail at the second, as 10 is above 8, and class 2 is reported. Fewer than two
// classes are accepted unchecked.
bool ValidatePinClasses(const PinMapData& rec, double userMin, double userMax)
{
  if (!rec.classes || rec.numClasses < 2)
    return true;
  const bool limits = (rec.flags & PIN_USER_LIMITS) != 0;
  // With user limits the first class may not begin below the user's minimum; without them its own
  // minimum is the start, so that comparison cannot fail.
  double running = limits ? userMin : rec.classes[0].min;
  for (int i = 0; i < rec.numClasses; ++i) {
    const MarkerClass& c = rec.classes[i];
    if (running > c.min || c.min > c.max) {
      SET_ERRLOC();
      ReportError(5071, i + 1);
      return false;
    }
    running = c.max;
  }
  if (limits && rec.classes[rec.numClasses - 1].max > userMax) {
    SET_ERRLOC();
    ReportError(5071, static_cast<int>(rec.numClasses));
    return false;
  }
  return true;
}
