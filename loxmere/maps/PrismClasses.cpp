/*
 * Sorts the values of a layer's boundary objects into coloured classes for a prism map, remembers
 * class colours and limits in the profile, and lays out the map's legend. InitPrismClasses must
 * have allocated the class table before ClassifyPrismMap runs; that sets the limits by the chosen
 * method and then has the members counted through FindPrismClass. The legend reads the stored
 * limits, counts and colours, or interpolates rows over the height range. The table is one heap
 * block that InitPrismClasses replaces whole, so pointers into it do not survive that call. A
 * class keeps its colour in its reserved field.
 */
#include "maps/PrismClasses.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/Tables.h"
#include "base/MemoryBlocks.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LegendAppearance.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/crtformat.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// Puts the place of the failed check in the error globals before throwing. The macro below is
// needed so that __FILE__ and __LINE__ name the caller and not this function.
[[noreturn]] void ClassesInternalError(const char* file, int line)
{
  g_errFile = file;
  g_errLine = line;
  ThrowError(-1);
}
#define CLASSES_INTERNAL_ERROR() ClassesInternalError(__FILE__, __LINE__)

enum : int { kPrismMapType = 1086 };
enum : int { CLASS_USER_LIMITS = 0x1 };

// NaN needs its own test: it compares unequal to everything, so the comparison with kNoDataValue
// alone would let it through.
bool IsValue(double v) { return v != kNoDataValue && !std::isnan(v); }

constexpr char kSection[] = "Prism Classes";

// The index goes into the key as given, from 0, while default class names count from 1: the colour
// of "Class 1" is stored under Class0Color.
std::string Key(const char* format, int index)
{
  char key[40];
  std::snprintf(key, sizeof key, format, index);
  return key;
}

// Turns the record's flags into options for the classification routines. The limits are copied
// even when the user-limits flag is clear; o.limits tells whether they are meant to count.
StatisticsOptions ClassOptions(const PrismMapData& rec, double min, double max)
{
  StatisticsOptions o;
  o.kindMask = 7;
  o.global = (rec.variable.options & VAR_GLOBAL) != 0;
  o.limits = (rec.colorClasses.colorColumnFlags & CLASS_USER_LIMITS) != 0;
  o.lower = min;
  o.upper = max;
  o.negativeMode = (rec.variable.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
  return o;
}

}  // namespace

// Classes are half-open so that a shared limit belongs to one class only, but the last one
// includes its maximum. With classes 0 to 10 and 10 to 20, the value 10 gives index 1, 20 also
// gives 1, and 20.5 gives -1. NaN fails the comparisons and gives -1 too.
int FindPrismClass(const ValueClass* classes, int count, double v)
{
  if (!classes) return -1;
  for (int i = 0; i < count; ++i) {
    if (classes[i].min <= v && v < classes[i].max) return i;
    if (i == count - 1 && classes[i].min <= v && v == classes[i].max) return i;
  }
  return -1;
}

// Takes the colour name between the first two quotation marks of the entry, the form
// SavePrismClassColor writes. A missing entry, an unclosed quotation or an unknown name gives
// false and leaves *colour as it was.
bool LoadPrismClassColor(int index, COLORREF* colour)
{
  const CString text = ProgramContext().GetVersionedProfileString(kSection, Key("Class%dColor", index).c_str(), "");
  const std::string s = static_cast<const char*>(text);
  const size_t open = s.find('"');
  if (open == std::string::npos) return false;
  const size_t close = s.find('"', open + 1);
  if (close == std::string::npos) return false;
  const COLORREF c = vkc::GetGlobalColorTable().LookupName(s.substr(open + 1, close - open - 1).c_str());
  if (c == vkc::BAD_COLOR) return false;
  *colour = c;
  return true;
}

bool LoadPrismClassLimits(int index, double* lower, double* upper)
{
  const CString text = ProgramContext().GetVersionedProfileString(kSection, Key("Class%dMinMax", index).c_str(), "");
  double a = 0, b = 0;
  int used = 0;
  // sscanf does not count %n, so 2 means that both limits were read. The outputs are set only
  // after that, so a bad entry leaves the caller's values untouched.
  if (text.IsEmpty() || std::sscanf(text, "%lf %lf%n", &a, &b, &used) != 2) return false;
  *lower = a;
  *upper = b;
  return true;
}

void SavePrismClassColor(int index, COLORREF colour)
{
  const std::string name = "\"" + vkc::GetGlobalColorTable().LookupRGB(colour) + "\"";
  ProgramContext().WriteVersionedProfileString(kSection, Key("Class%dColor", index).c_str(), name.c_str());
}

// Writes both limits with 14 significant digits and a space between them, as LoadPrismClassLimits
// reads them. A limit of 1/3 therefore comes back as 0.33333333333333, not as the identical
// double.
void SavePrismClassLimits(int index, double lower, double upper)
{
  ProgramContext().WriteVersionedProfileString(kSection, Key("Class%dMinMax", index).c_str(),
                                               lxwin::CrtFormat("%.14lG %.14lG", lower, upper).c_str());
}

// With keep clear, count is ignored and the table becomes a single class of method 2. With keep
// set, the classes that fit are copied and the rest get default names and colours, so growing from
// 3 to 5 leaves classes 0 to 2 as they were. A count out of range throws before the table is
// touched.
void InitPrismClasses(ClassTable* t, int count, bool keep)
{
  if (!keep) {
    count = 1;
    t->classMethod = 2;
  } else if (count < 1 || count > kMaxValueClasses) {
    CLASSES_INTERNAL_ERROR();
  }
  // The zeroed block gives new classes limits, count and percentage of 0 when nothing is
  // remembered for them.
  auto* fresh = static_cast<ValueClass*>(std::calloc(static_cast<size_t>(count), sizeof(ValueClass)));
  if (!fresh) CLASSES_INTERNAL_ERROR();
  const int old = t->classes ? t->numClasses : 0;
  for (int i = 0; i < count; ++i) {
    if (i < old && keep) {
      fresh[i] = t->classes[i];
      continue;
    }
    // Spreads the colours over the whole range 0 to 1: with 5 classes, index 3 takes the colour at
    // 0.75 and index 4 the one at 1. A single class takes position 0, which also avoids dividing
    // by zero.
    const double at = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    fresh[i].reserved = static_cast<int>(t->classColors.GetColor(at));
    std::snprintf(fresh[i].name, sizeof fresh[i].name, "Class %d", i + 1);
    // the values remembered from the last map
    if (t->classMethod == 2) LoadPrismClassLimits(i, &fresh[i].min, &fresh[i].max);
    COLORREF remembered = 0;
    if (LoadPrismClassColor(i, &remembered)) fresh[i].reserved = static_cast<int>(remembered);
  }
  // The old block may go only now, since the loop above copied classes out of it.
  std::free(t->classes);
  t->classes = fresh;
  t->numClasses = static_cast<WORD>(count);
  if (!keep) {
    // Replaces the limits that the loop may have loaded from the profile, so a reset class starts
    // at 0 to 0. A remembered colour stays.
    fresh[0].min = fresh[0].max = 0;
    fresh[0].percentage = 0;
    fresh[0].count = 0;
  }
}

// Writes counts and percentages through the record's class pointer, although the record itself is
// const. A value outside the user limits, or in a gap between classes, is left out of the total as
// well, so percentages are shares of the classified values: counts of 3 and 1 give 75 and 25.
void CountPrismClassMembers(PlotLayer* layer, const PrismMapData& rec, double min, double max, LXWksDoc* worksheet)
{
  ValueClass* classes = rec.colorClasses.classes;
  if (!classes) CLASSES_INTERNAL_ERROR();
  const int n = rec.colorClasses.numClasses;
  for (int i = 0; i < n; ++i) classes[i].count = 0;
  const bool limits = (rec.colorClasses.colorColumnFlags & CLASS_USER_LIMITS) != 0;
  std::unique_ptr<MapValueSource> values =
      MakeChosenValueSource(layer, worksheet, layer->m_idColumn, rec.colorClasses.colorColumn);
  int total = 0;
  if (CDisplayList* list = layer->GetDisplayList())
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      double v;
      if (!obj || !obj->IsBoundaryObject() || !values->GetObjectValue(obj, &v) || !IsValue(v)) continue;
      if (limits && (v < min || v > max)) continue;
      const int k = FindPrismClass(classes, n, v);
      if (k < 0) continue;
      ++classes[k].count;
      ++total;
    }
  // With nothing counted the percentages are 0, which avoids a division by zero.
  for (int i = 0; i < n; ++i) classes[i].percentage = total ? classes[i].count * 100.0 / total : 0.0;
}

// Each class must start at or above the end of the one before. Gaps pass and overlaps fail: 0 to
// 10 with 12 to 20 is accepted, but 0 to 10 with 8 to 20 is reported as class 2. An empty table is
// valid.
bool ValidatePrismClasses(const ClassTable& t, bool userLimits, double userMin, double userMax)
{
  const int n = t.classes ? t.numClasses : 0;
  if (n == 0) return true;
  // Without user limits the first class is measured against its own minimum, so only its maximum
  // can make it fail.
  double bound = userLimits ? userMin : t.classes[0].min;
  for (int i = 0; i < n; ++i) {
    const ValueClass& c = t.classes[i];
    if (c.min < bound || c.min > c.max) {
      SET_ERRLOC();
      ReportError(5071, i + 1);
      return false;
    }
    bound = c.max;
  }
  // The loop has shown that the limits never decrease, so testing the last maximum covers the
  // earlier ones.
  if (userLimits && t.classes[n - 1].max > userMax) {
    SET_ERRLOC();
    ReportError(5071, n);
    return false;
  }
  return true;
}

// Rewrites the classes of the record in place and returns whether any value was found. The limits
// and counts are updated even when the result is false, and statsOut and intervalOut may be null;
// the interval is set by method 1 alone.
bool ClassifyPrismMap(PlotLayer* layer, PrismMapData* rec, double min, double max, bool recount,
                      DataStatistics* statsOut, double* intervalOut, LXWksDoc* worksheet)
{
  ClassTable& t = rec->colorClasses;
  if (!t.classes) CLASSES_INTERNAL_ERROR();
  std::unique_ptr<MapValueSource> values = MakeChosenValueSource(layer, worksheet, layer->m_idColumn, t.colorColumn);
  const StatisticsOptions o = ClassOptions(*rec, min, max);
  DataStatistics stats;
  int found = 0;
  switch (t.classMethod) {
    case 0:
      found = ClassifyEqualNumber(*values, kPrismMapType, t.classes, t.numClasses, o, false, &stats);
      break;
    case 1: {
      double interval = 0;
      found = ClassifyEqualIntervals(*values, kPrismMapType, t.classes, t.numClasses, o, false, &interval, &stats);
      if (intervalOut) *intervalOut = interval;
      break;
    }
    // The existing class limits are kept here; only the statistics are computed.
    case 2: {
      double lo = 0, hi = 0;
      found = ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr);
      break;
    }
    case 3: {
      double lo = 0, hi = 0;
      found = ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr);
      if (found > 0) {
        double factor = t.sdIncrement;
        int count = t.numClasses;
        // With recount set, the count follows from the increment, which AdjustLevelInterval may
        // also change through the pointer. Otherwise both the count and the increment stay as the
        // record has them.
        if (recount) {
          count = AdjustLevelInterval(false, &factor, lo, hi, stats.stdDev, stats.mean, true);
          if (count != t.numClasses && count >= 1) {
            InitPrismClasses(&t, count, true);
            // InitPrismClasses copies the colours of the classes it keeps, and those were spread
            // for the old count. All classes are therefore coloured again for the new one.
            std::vector<COLORREF> colors(static_cast<size_t>(count));
            AssignClassColors(t.classColors, count, colors.data());
            for (int i = 0; i < count; ++i) t.classes[i].reserved = static_cast<int>(colors[static_cast<size_t>(i)]);
          }
          // Must be stored before BuildIntervalClasses, which reads the increment from the table.
          t.sdIncrement = factor;
        }
        BuildIntervalClasses(kPrismMapType, t.classes, t.numClasses, t.sdIncrement, lo, hi, stats);
      } else {
        const std::string letters = values->GetColumnLetters();
        SET_ERRLOC();
        ReportError(5098, letters.c_str());
      }
      break;
    }
    case 4:
      found = ClassifyNaturalBreaks(*values, kPrismMapType, t.classes, t.numClasses, o, false, &stats);
      break;
    default:
      CLASSES_INTERNAL_ERROR();
  }
  // Stretches or trims the outer classes to the user limits, whatever the method: 2 to 5 and 5 to
  // 9 with limits 0 and 10 become 0 to 5 and 5 to 10.
  if (t.colorColumnFlags & CLASS_USER_LIMITS) {
    t.classes[0].min = min;
    t.classes[t.numClasses - 1].max = max;
  }
  // Counting comes after the outer limits are set, because membership depends on them.
  CountPrismClassMembers(layer, *rec, min, max, worksheet);
  if (statsOut) *statsOut = stats;
  return found > 0;
}

// Decides whether the legend needs its "All Others" row. Only the span from the first minimum to
// the last maximum is tested, so a value in a gap between classes still counts as inside. An empty
// table gives false.
bool AllPrismValuesInClasses(PlotLayer* layer, const PrismMapData& rec)
{
  const ClassTable& t = rec.colorClasses;
  if (!t.classes || t.numClasses == 0) return false;
  const double lo = t.classes[0].min, hi = t.classes[t.numClasses - 1].max;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, t.colorColumn);
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  if (CDisplayList* list = layer->GetDisplayList())
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      // Hidden objects take part only when the layer's flag includes them in themes.
      if (!obj || !obj->IsBoundaryObject() || (obj->IsHidden() && !hiddenThemes)) continue;
      const double h = obj->GetValue();
      // Objects without a usable height are passed over. The negated range also catches NaN, which
      // would slip through tests for too small or too large.
      if (!(h >= 0 && h < 2147483647.0)) continue;
      double v;
      // A missing value counts as outside, just like one beyond the limits, and the first such
      // object settles the answer.
      if (!values->GetObjectValue(obj, &v) || !IsValue(v) || v < lo || v > hi) return false;
    }
  return true;
}

// Spaces the values evenly from userMin to userMax and pairs each with a colour from the height
// range. With a single row e is 0, and the guards keep it from being used as a divisor.
std::vector<PrismLegendRow> ComputeInterpolatedPrismLegendRows(const PrismMapData& rec, int rows)
{
  std::vector<PrismLegendRow> out;
  if (rows < 1) return out;
  const double dmin = rec.variable.userMin, dmax = rec.variable.userMax;
  double e = rows - 1;
  double f = e > 0 ? (dmax - dmin) / e : 0.0;
  double a = dmin, z = dmax;
  // Wide fractional steps are cut to whole numbers. For 0.5 to 100.5 in 4 rows, the step 33.33
  // becomes 33 and the ends 1 and 100, giving 1, 34, 67 and 100. The interval count e then becomes
  // 100 / 33, so that the colours advance at the same pace as the values.
  if (f > 10 && f != std::floor(f)) {
    f = std::floor(f);
    a = std::ceil(dmin);
    z = std::floor(dmax);
    e = (dmax - dmin) / f;
  }
  const double hs = e > 0 ? (static_cast<double>(rec.zMax) - rec.zMin) / e : 0.0;
  for (int j = 0; j < rows; ++j) {
    PrismLegendRow r;
    r.value = j == rows - 1 ? z : j * f + a;
    // The colour position is a share of zMax, not of the span from zMin to zMax, so a zMin above 0
    // starts part of the way along the colours.
    const double position = rec.zMax != 0 ? (j * hs + rec.zMin) / rec.zMax : 0.0;
    r.color = rec.heightColors.GetColor(position);
    out.push_back(r);
  }
  return out;
}

namespace {

// On entry *y is the centre of the first line, and it moves down by one text height per line. With
// th 20 and *y 100, two lines fill 90 to 130 and *y becomes 140.
bool AddText(LegendLayout* layout, const std::string& text, int x, int* y, int th)
{
  LegendItem item;
  item.kind = LegendItem::TEXT;
  item.text = text;
  int lines = 1;
  for (char c : text) lines += c == '\n';
  const int width = layout->MeasureText(text, th);
  item.rect = RECT{x, *y - th / 2, x + width, *y - th / 2 + th * lines};
  layout->Add(item);
  *y += th * lines;
  return true;
}

// Drops the prefix up to the first colon and space, so "B: Income" gives "Income". A column that
// is not in the layer's list is named by its letters.
std::string ColumnTitle(PlotLayer* layer, int column)
{
  for (const LayerColumn& c : GetLayerColumns(layer))
    if (c.column == column) {
      const size_t colon = c.label.find(": ");
      return colon == std::string::npos ? c.label : c.label.substr(colon + 2);
    }
  std::unique_ptr<MapValueSource> v = MakeLayerValueSource(layer, layer->m_idColumn, column);
  return "Column " + v->GetColumnLetters();
}

// One square and label a row, dealt to the layout's columns.
struct Row {
  COLORREF color;
  std::string label;
};

void PlaceRows(LegendLayout* layout, const std::vector<Row>& rows, double rowStep, double symbol, double y0, int th)
{
  const int k = std::max(1, layout->columns);
  const int n = static_cast<int>(rows.size());
  const bool textLeft = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  int index = 0;
  int x = layout->start.x;
  for (int col = 0; col < k && index < n; ++col) {
    // The first n % k columns take one extra row: 7 rows in 3 columns are dealt as 3, 2 and 2.
    const int inColumn = n / k + (col < n % k ? 1 : 0);
    int widest = 0;
    // The widest label must be known before any row is placed, since labels left of the boxes are
    // aligned to its right edge and the boxes start after it.
    for (int i = 0; i < inColumn; ++i) widest = std::max(widest, layout->MeasureText(rows[static_cast<size_t>(index + i)].label, th));
    double y = y0;
    for (int i = 0; i < inColumn; ++i, ++index) {
      const Row& r = rows[static_cast<size_t>(index)];
      LegendItem box;
      box.kind = LegendItem::BOX;
      InitFillBundle(&box.fill, r.color, r.color, 2, -2, 1.0, 2);
      InitLineBundle(&box.line, 0, (layout->options & LEG_NO_EDGE) ? 5 : 0, 0);
      LegendItem label;
      label.kind = LegendItem::TEXT;
      label.text = r.label;
      const int w = layout->MeasureText(r.label, th);
      int sx;
      if (textLeft) {
        label.rightAligned = true;
        label.rect = RECT{x + widest - w, static_cast<LONG>(y - th / 2.0), x + widest, static_cast<LONG>(y - th / 2.0) + th};
        sx = x + widest + layout->gap;
      } else {
        sx = x;
        const int lx = static_cast<int>(x + symbol + layout->gap);
        label.rect = RECT{lx, static_cast<LONG>(y - th / 2.0), lx + w, static_cast<LONG>(y - th / 2.0) + th};
      }
      box.rect = RECT{sx, static_cast<LONG>(y - symbol / 2), static_cast<LONG>(sx + symbol), static_cast<LONG>(y + symbol / 2)};
      layout->Add(box);
      layout->Add(label);
      y += rowStep;
    }
    // One gap separates box and label, the other keeps the next column apart.
    x += static_cast<int>(symbol + widest + 2 * layout->gap);
  }
}

}  // namespace

// False means there is no legend to show: no prism record, no used cells in the worksheet, or no
// class rows. Otherwise the caption is placed first and the rows below it.
bool BuildPrismMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const PrismMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PRISM));
  if (!rec) return false;
  // Nothing to describe without data in the linked worksheet.
  CWksDoc* sheet = layer->GetLinkedWorksheet();
  int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
  // The engine entry is a function pointer and is tested before the call. The last row and column
  // start at -1, so a range left unset counts as empty.
  if (!sheet || !g_wks.engine.wksGetUsedRange ||
      !g_wks.engine.wksGetUsedRange(sheet->GetSheetWindow(), &firstRow, &firstCol, &lastRow, &lastCol) ||
      lastRow < firstRow || lastCol < firstCol)
    return false;
  const int th = LegendTextHeight(itemFont);
  const int minSymbol = MulDiv(g_logPerInch, 200, 1000);
  double symbol, step;
  if (layout->boxesByText || (layout->options & LEG_NO_SPACE)) {
    symbol = step = 1.1 * th;
  } else {
    symbol = minSymbol;
    // Leaves space between boxes that may be taller than the text: with g_logPerInch 300 and th
    // 50, the box is 60 and the step 60 + 15 = 75.
    step = std::max(th, minSymbol) + MulDiv(g_logPerInch, 50, 1000);
  }
  // Rows and text are placed by their centres, so the first lies half a step below the start.
  int y = static_cast<int>(layout->start.y + step / 2);
  const int x = layout->start.x;
  // Colour method 1 has no sample rows, so its caption is kept even when only the colour
  // description is wanted. hideCaption still suppresses it.
  const bool headers = !(layout->options & LEG_COLOR_DESC_ONLY) || rec->colorMethod == 1;
  if (headers && !layout->hideCaption) {
    std::string t = "Height data column: " + ColumnTitle(layer, rec->variable.column);
    if (rec->colorMethod == 0) t += "\nColor data column: " + ColumnTitle(layer, rec->colorClasses.colorColumn);
    if (rec->colorMethod == 2) t += "\nColor data column: " + ColumnTitle(layer, rec->variable.column);
    AddText(layout, t, x, &y, th);
    const std::string lo = vkc::FormatNumberString(&layout->numberFormat, rec->variable.userMin);
    const std::string hi = vkc::FormatNumberString(&layout->numberFormat, rec->variable.userMax);
    t = (layout->options & LEG_ASCEND) ? "Shortest prism: " + lo + "\nTallest prism: " + hi
                                        : "\nTallest prism: " + hi + "\nShortest prism: " + lo;
    if (rec->materialFlags & 0x2) t += "\nPrism material: emissive";
    if (rec->materialFlags & 0x10) t += "\nPrism walls: white-washed";
    AddText(layout, t, x, &y, th);
    if (rec->materialFlags & 0x1) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "Horizontal lighting angle: %G\nVertical lighting angle: %G", rec->horzLight,
                    rec->vertLight);
      AddText(layout, buf, x, &y, th);
    }
    static const char* const kMethods[] = {"Color classes", "Object colors", "Interpolated colors"};
    // Keeps the index inside kMethods if the record holds another value.
    const int m = std::clamp(rec->colorMethod, 0, 2);
    AddText(layout, std::string("Color method: ") + kMethods[m], x, &y, th);
    y += static_cast<int>(step / 2);
  }
  std::vector<Row> rows;
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  if (rec->colorMethod == 0) {
    const ClassTable& t = rec->colorClasses;
    const int n = t.classes ? t.numClasses : 0;
    for (int i = 0; i < n; ++i) {
      // Classes are stored in ascending order; without LEG_ASCEND they are read from the end, so
      // of 3 classes index 2 comes first.
      const ValueClass& c = t.classes[ascending ? i : n - 1 - i];
      std::string label = (layout->options & LEG_CLASS_NAME)
                              ? std::string(c.name, strnlen(c.name, sizeof c.name))
                              : vkc::FormatNumberString(&layout->numberFormat, c.min) + " - " +
                                    vkc::FormatNumberString(&layout->numberFormat, c.max);
      // The count is the one stored by the last classification; it is not taken again here.
      if (layout->options & LEG_CLASS_HITS) label += " (" + std::to_string(c.count) + ")";
      rows.push_back({static_cast<COLORREF>(c.reserved), label});
    }
    // Added after the loop, so this row comes last in either order. It is the only row when the
    // table is empty.
    if (!AllPrismValuesInClasses(layer, *rec)) rows.push_back({rec->undefinedColor, "All Others"});
    if (rows.empty()) return false;
  } else if (rec->colorMethod == 2) {
    const std::vector<PrismLegendRow> r = ComputeInterpolatedPrismLegendRows(*rec, std::max(1, layout->samples));
    const int n = static_cast<int>(r.size());
    for (int k = 0; k < n; ++k) {
      const PrismLegendRow& row = r[static_cast<size_t>(ascending ? k : n - 1 - k)];
      rows.push_back({row.color, vkc::FormatNumberString(&layout->numberFormat, row.value)});
    }
  } else {
    // Object colours have no key to list, yet the caption may already be in the layout, so this is
    // a success.
    return true;
  }
  PlaceRows(layout, rows, step, symbol, y, th);
  return true;
}
