// The territory map: territory numbers of objects, the territory and class
// arrays, statistics, grid and class assignment, drawing, legend entries,
// the protocol entries and the commands on the active territory.
#include "maps/TerritoryMap.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/TextForms.h"
#include "afx/Input.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "shell/MapApp.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMapSheet.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "base/Units.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/RecordBlocks.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"

namespace {

constexpr const char* kClassSection = "Territory Classes";
// The number stored in an object's value slot when it belongs to no territory. TerritoryOfValue
// reads it back as -1, so it cannot collide with an index, which starts at 0.
constexpr double kNoTerritory = -1.0;

bool (*g_territoryDialog)(PlotLayer*, const char*) = nullptr;
TerritoryManagerHooks g_managerHooks;

TerritoryMapData* CopyTerritory(const TerritoryMapData& source)
{
  auto* copy = CreateTerritoryMapData();
  copy->CopyFrom(source);
  return copy;
}

bool ShowsHidden(PlotLayer* layer) { return (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0; }

// A negative column means the layer's own ID column, which is why callers may pass -1.
int PidOf(PlotLayer* layer, int pidColumn) { return pidColumn >= 0 ? pidColumn : layer->m_idColumn; }

// Both the no-data marker and NaN count as missing. NaN has to be tested apart, because it
// compares false with everything and would slip through range checks into the sums.
bool NoValue(double v) { return v == kNoDataValue || std::isnan(v); }

bool ValueOf(MapValueSource& values, DisplayObject* o, double* v) { return values.GetObjectValue(o, v) && !NoValue(*v); }

// The status-bar gauge of a long pass, redrawn every (total / 100) steps,
// at least every step.
class TerritoryGauge {
 public:
  // A total of 250 redraws the gauge at every second step. A total below 200 gives 1, and the
  // maximum with 1 keeps the modulus in Step from being zero for short lists.
  TerritoryGauge(const char* text, int total) : m_total(total), m_every(std::max(1, total / 100))
  {
    // The current callbacks are obtained by swapping: an empty set goes in, the previous one comes
    // back, and the next line reinstalls it. Both lines are needed, or later passes would run
    // without their gauge.
    m_ui = SetClassificationUi(ClassificationUi());
    SetClassificationUi(m_ui);
    if (m_ui.beginGauge && total > 0)
      m_gauge = m_ui.beginGauge(text);
  }
  ~TerritoryGauge()
  {
    if (m_gauge && m_ui.endGauge)
      m_ui.endGauge(m_gauge);
    if (m_ui.statusText)
      m_ui.statusText(nullptr);
  }
  void Step()
  {
    ++m_done;
    // The division by m_total cannot meet zero, since m_gauge is set only when the total is
    // positive.
    if (m_gauge && m_ui.stepGauge && m_done % m_every == 0)
      m_ui.stepGauge(m_gauge, static_cast<int>(100.0 * m_done / m_total));
  }

 private:
  ClassificationUi m_ui;
  void* m_gauge = nullptr;
  int m_total;
  int m_every;
  int m_done = 0;
};

// count (1..limit) new entries; another count or a failed allocation is
// the internal error.
template <class T>
T* NewEntriesOrThrow(int count, int limit)
{
  T* fresh = count >= 1 && count <= limit ? NewEntries<T>(count) : nullptr;
  if (!fresh) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return fresh;
}

// With user limits, a value below the first class or above the last.
bool OutsideUserLimits(const TerritoryMapData& d, double v)
{
  // The limits are taken from the outer ends of the class array, where ClassifyTerritoryMap stores
  // the user's minimum and maximum. A value equal to either limit is still inside.
  return (d.flags & TF_USER_LIMITS) && d.classes && d.numClasses > 0 &&
         (v < d.classes[0].min || v > d.classes[d.numClasses - 1].max);
}

// The objects' length and area information values (what their information
// texts show: in the document's distance and area units when it has a
// coordinate system), without the texts.
class ObjectMeasures {
 public:
  ObjectMeasures()
      : m_doc(CurrentObjectDocumentOrDefault()), m_units(m_doc.GetCoordSystemKind() != -1),
        m_distance(m_doc.GetDistanceUnit()), m_area(m_doc.GetAreaUnit())
  {
  }
  double Length(DisplayObject* o) const
  {
    // GetLength is taken as metres and converted only when the document has a coordinate system.
    // Without one the raw number is passed through, as there is no real-world unit to convert to.
    const double v = o->GetLength();
    return m_units ? MetresToLinearUnit(m_distance, v) : v;
  }
  double Area(DisplayObject* o) const
  {
    const double v = o->GetArea();
    return m_units ? SquareMetresToAreaUnit(m_area, v) : v;
  }

 private:
  const CObjectDocument& m_doc;
  bool m_units;
  int m_distance;
  int m_area;
};

int CountListObjects(CDisplayList* list)
{
  int n = 0;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    list->GetNextObject(pos);
    ++n;
  }
  return n;
}

}  // namespace

const char* TerritoryStatCaption(int kind)
{
  static const char* const kCaptions[] = {"Sum", "Sum %", "Min", "Max", "Range", "Mean", "Std Dev"};
  return kind >= 0 && kind < kTerritoryStatKinds ? kCaptions[kind] : "";
}

const char* TerritoryGeoCaption(int i)
{
  static const char* const kCaptions[] = {"Left Limit", "Right Limit", "Top Limit",    "Bottom Limit",
                                          "Center X",   "Center Y",    "Total Length", "Total Area"};
  return i >= 0 && i < kGeoSummaryValues ? kCaptions[i] : "";
}

// ---- Territory numbers ------------------------------------------------------------

int TerritoryOfValue(double value, int count)
{
  // Converting a double outside the int range is undefined in C++, so NaN and very low values are
  // turned away and very high ones capped before the cast. With a count of 3, a slot of 2.0 gives
  // 2, while 3.0 and -1.0 both give -1.
  if (std::isnan(value) || value < -2147483648.0)
    return -1;
  const int n = value >= 2147483647.0 ? INT_MAX : static_cast<int>(value);
  return n >= 0 && n < count ? n : -1;
}

// The result is either -1 or a valid index below count, so callers can use a non-negative result
// on the territory array directly. Objects that are not boundaries, or have no value slot, give
// -1.
int GetObjectTerritory(DisplayObject* object, int count)
{
  if (!object || !object->IsBoundaryObject())
    return -1;
  const double* slot = object->ValueRef();
  return slot ? TerritoryOfValue(*slot, count) : -1;
}

bool SetObjectTerritory(DisplayObject* object, int n, bool recordUndo)
{
  double* slot = object ? object->ValueRef() : nullptr;
  if (!slot)
    return false;
  CModelWriteScope write;  // drawing threads read the slot
  // The undo record must be taken before the slot is overwritten, because it has to hold the old
  // number.
  if (recordUndo)
    RecordUndoValue(slot);
  *slot = n >= 0 ? static_cast<double>(n) : kNoTerritory;
  return true;
}

// ---- Records -----------------------------------------------------------------------

void LoadTerritoryDefaults(TerritoryMapData* d)
{
  d->statsOption = 1;
  std::fill(std::begin(d->statsShown), std::end(d->statsShown), WORD(0));
  InitFillBundle(&d->patternFill, RGB(0, 0, 255), RGB(255, 255, 255), 2, -2, 1.0, 2);
  d->undefinedFill.CopyFields(d->patternFill);
  d->drawType = TER_DRAW_AREA;
  d->symbolWidth = 250;
  d->classVarColumn = 1;
  d->classMethod = CLASS_EQUAL_NUMBER;
  d->sdIncrement = 1.0;
  d->flags = 0;
  // Without a user the built-in values above stand and no default settings are read, so unattended
  // runs do not depend on what somebody has saved.
  if (g_nonInteractive) {
    d->fgSpectrum.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0.0, 1.0);
    d->bgSpectrum.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0.0, 1.0);
    return;
  }
  int32_t v = 0;
  GetDefSetInt(DS_terFlags, 0, v, DSCHECK_GE_LE, 0, 0xFFFF);
  d->flags = static_cast<WORD>(v);
  // Keeps the built-in fill as the fallback for both settings. The next call may overwrite
  // patternFill, and without this copy a missing setting for undefined areas would pick up the
  // user's pattern fill instead.
  FILLBUNDLE def;
  def.CopyFields(d->patternFill);
  GetDefSetFill(DS_terPatFill, &def, &d->patternFill);
  GetDefSetFill(DS_terUndefFill, &def, &d->undefinedFill);
  GetDefSetInt(DS_terDrawType, 0, v, DSCHECK_GE_LE, 0, 2);
  d->drawType = static_cast<WORD>(v);
  GetDefSetInt(DS_terWidth, 250, d->symbolWidth, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_terClassVarCol, 1, d->classVarColumn, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_terClassMethod, 0, d->classMethod, DSCHECK_GE_LE, 0, 4);
  // An increment of 0 would make classes of no width.
  GetDefSetDouble(DS_terSDUnitsInc, 1.0, d->sdIncrement, DSCHECK_GT, 0.0, 0.0);
  d->fgSpectrum.InitFromDefaultFile(0.0, 1.0, DS_terFgClrFile);
  d->bgSpectrum.InitFromDefaultFile(0.0, 1.0, DS_terBgClrFile);
}

// Resizes the territory array and carries over the old records, leaving out the one at index
// removed; -1 leaves out none. New entries get a default name and spectrum colours. The allocation
// comes first, so a bad count throws while the old array is still intact.
void InitTerritoryRecords(TerritoryMapData* d, int count, int removed)
{
  TerritoryRecord* fresh = NewEntriesOrThrow<TerritoryRecord>(count, kMaxTerritories);
  int s = 0;
  const int old = d->territories ? d->numTerritories : 0;
  for (int j = 0; j < count; ++j, ++s) {
    // Here s runs over the old records and j over the new ones. Going from 4 territories to 3 with
    // removed 1, the new entries 0, 1 and 2 take the old entries 0, 2 and 3.
    if (s == removed)
      ++s;
    TerritoryRecord& t = fresh[j];
    if (s < old) {
      const TerritoryRecord& o = d->territories[s];
      t.fill.CopyFields(o.fill);
      std::memcpy(t.stats, o.stats, sizeof t.stats);
      std::memcpy(t.name, o.name, sizeof t.name);
      t.extent = o.extent;
      t.value1 = o.value1;
      t.value2 = o.value2;
    } else {
      std::snprintf(t.name, sizeof t.name, "Territory %d", j + 1);
      t.fill.CopyFields(d->patternFill);
      // Added entries are coloured by their place in the new count: the fourth of four sits at
      // 0.75. Existing fills are left as they were; InterpolateTerritoryFills is the call that
      // recolours the whole array.
      const double at = static_cast<double>(j) / count;
      t.fill.fgColor = d->fgSpectrum.GetColor(at);
      t.fill.bgColor = d->bgSpectrum.GetColor(at);
    }
  }
  // Freed only now, since the loop above still reads the old records. Pointers into the old array
  // are invalid from here on.
  d->FreeTerritories();
  d->territories = fresh;
  d->numTerritories = count;
  // An active index past the new end is dropped to -1, so it cannot point outside the array.
  if (d->index >= count)
    d->index = -1;
}

bool InterpolateTerritoryFills(TerritoryMapData* d)
{
  const int n = d->territories ? d->numTerritories : 0;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 makes the last territory reach the end of the spectrum: five territories
    // sit at 0, 0.25, 0.5, 0.75 and 1. A single territory takes the start, which also avoids
    // dividing by zero.
    const double at = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    FILLBUNDLE& f = d->territories[i].fill;
    f.CopyFields(d->patternFill);
    f.fgColor = d->fgSpectrum.GetColor(at);
    f.bgColor = d->bgSpectrum.GetColor(at);
  }
  return true;
}

bool ReadClassMinMaxSetting(int index, double* minimum, double* maximum)
{
  char key[32];
  std::snprintf(key, sizeof key, "Class%dMinMax", index);
  const CString text = ProgramContext().GetVersionedProfileString(kClassSection, key, "");
  double a = 0, b = 0;
  int used = 0;
  // Both numbers must parse, or the caller's values stay untouched. InitTerritoryClasses relies on
  // this to leave a new class at its initial limits when nothing usable is stored.
  if (text.IsEmpty() || std::sscanf(text, "%lf %lf%n", &a, &b, &used) != 2)
    return false;
  *minimum = a;
  *maximum = b;
  return true;
}

bool ReadTerritoryFillSetting(CPlotDoc* doc, int index, FILLBUNDLE* fill)
{
  char key[32];
  std::snprintf(key, sizeof key, "Fill%d", index);
  const CString text = ProgramContext().GetVersionedProfileString(kClassSection, key, "");
  if (text.IsEmpty())
    return false;
  // The text is parsed into a copy, so a setting that fails halfway leaves the caller's fill
  // unchanged.
  FILLBUNDLE read;
  read.CopyFields(*fill);
  if (!vkc::AsciiToFillBundle(doc ? &doc->GetFillPatternTable() : nullptr, text, &read))
    return false;
  fill->CopyFields(read);
  return true;
}

bool WriteTerritoryFillSetting(CPlotDoc* doc, int index, const FILLBUNDLE& fill)
{
  char key[32], text[512];
  std::snprintf(key, sizeof key, "Fill%d", index);
  if (!vkc::FillBundleToAscii(doc ? &doc->GetFillPatternTable() : nullptr, &fill, text, sizeof text))
    return false;
  return ProgramContext().WriteVersionedProfileString(kClassSection, key, text);
}

void WriteTerritoryStatsSetting(const TerritoryMapData& data)
{
  for (int k = 0; k < kTerritoryStats; ++k)
    WriteProfileNumberedUShort(kClassSection, "Stats", k, data.statsShown[k]);
}

bool WriteClassMinMaxSetting(int index, double minimum, double maximum)
{
  char key[32];
  std::snprintf(key, sizeof key, "Class%dMinMax", index);
  // The two numbers are separated by one space, the form ReadClassMinMaxSetting scans: limits of
  // 0.5 and 12 are stored as "0.5 12". Changing one side means changing the other.
  const std::string text = FormatTerritoryNumber(minimum) + " " + FormatTerritoryNumber(maximum);
  return ProgramContext().WriteVersionedProfileString(kClassSection, key, text.c_str());
}

// Existing classes are kept by position and a smaller count cuts off the tail. Stored limits are
// read only for added classes, and only with user-defined classes. The array is replaced, so
// callers must fetch d->classes again afterwards.
void InitTerritoryClasses(TerritoryMapData* d, int count)
{
  auto* fresh = NewEntriesOrThrow<TerritoryClass>(count, kMaxTerritoryClasses);
  const int old = d->classes ? d->numClasses : 0;
  for (int n = 0; n < count; ++n) {
    TerritoryClass& c = fresh[n];
    if (n < old) {
      c = d->classes[n];
      continue;
    }
    std::snprintf(c.name, sizeof c.name, "Class %d", n + 1);
    double lo, hi;
    if (d->classMethod == CLASS_USER_DEFINED && ReadClassMinMaxSetting(n, &lo, &hi)) {
      c.min = lo;
      c.max = hi;
    }
  }
  d->FreeClasses();
  d->classes = fresh;
  d->numClasses = count;
}

// ---- Snapshot ---------------------------------------------------------------------------

TerritorySnapshot TakeTerritorySnapshot(PlotLayer* layer)
{
  TerritorySnapshot s;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  const bool hidden = layer && ShowsHidden(layer);
  RectSetEmpty(&s.bounds);
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsBoundaryObject() || !o->ValueRef() || (o->IsHidden() && !hidden))
      continue;
    s.objects.push_back(o);
    // The first object's bounds are copied instead of united with the empty rectangle, so the
    // starting value cannot influence the result.
    if (s.empty) {
      s.bounds = o->m_bounds;
      s.empty = false;
    } else {
      RectUnion(&s.bounds, &o->m_bounds);
    }
  }
  if (s.empty)
    s.bounds = RECT{0, 0, 0, 0};
  return s;
}

std::vector<double> SaveTerritoryNumbers(const TerritorySnapshot& s)
{
  std::vector<double> out;
  out.reserve(s.objects.size());
  // The slot needs no null test here, because TakeTerritorySnapshot admits only objects that have
  // one.
  for (DisplayObject* o : s.objects)
    out.push_back(*o->ValueRef());
  return out;
}

// Numbers are matched to objects by position, so the same snapshot that was saved from must be
// passed in. No undo is recorded, and the shorter of the two lists sets the end.
void RestoreTerritoryNumbers(const TerritorySnapshot& s, const std::vector<double>& saved)
{
  CModelWriteScope write;
  for (size_t i = 0; i < s.objects.size() && i < saved.size(); ++i)
    *s.objects[i]->ValueRef() = saved[i];
}

// ---- Statistics ----------------------------------------------------------------------

int ComputeTerritoryStatistics(PlotLayer* layer, int pidColumn, TerritoryMapData* d, bool quiet)
{
  const int nt = d->territories ? d->numTerritories : 0;
  const int nc = std::clamp(d->numVariables, 0, kTerritoryVariables);
  for (int t = 0; t < nt; ++t) {
    TerritoryRecord& r = d->territories[t];
    // Reset separately because the loop below does nothing when there are no variables, while the
    // object count is still kept in the first slot.
    r.stats[0].objectCount = 0;
    for (int j = 0; j < nc; ++j) {
      TerritoryStatistics& s = r.stats[j];
      s = TerritoryStatistics();
      // Starting at the opposite extremes lets the first value replace both, whatever its sign.
      s.minimum = DBL_MAX;
      s.maximum = -DBL_MAX;
    }
    RectSetEmpty(&r.extent);
    r.value1 = r.value2 = 0.0;
  }
  if (!layer)
    return 0;
  CWaitCursor wait;
  const int pid = PidOf(layer, pidColumn);
  std::vector<std::unique_ptr<MapValueSource>> sources;
  // A map without statistics columns passes as having data, so its object counts, extents, lengths
  // and areas are still computed.
  bool hasData = nc == 0;
  for (int j = 0; j < nc; ++j) {
    sources.push_back(MakeLayerValueSource(layer, pid, d->columns[j]));
    hasData = hasData || sources.back()->HasData();
  }
  if (!hasData)
    return 0;
  CDisplayList* list = layer->GetDisplayList();
  const ObjectMeasures measures;
  std::vector<bool> hasBounds(static_cast<size_t>(nt), false);
  {
    TerritoryGauge gauge("Computing linked data...", CountListObjects(list));
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      const int n = GetObjectTerritory(o, nt);
      if (n < 0)
        continue;
      gauge.Step();
      TerritoryRecord& r = d->territories[n];
      if (nc == 0)
        ++r.stats[0].objectCount;  // the counts show without statistics columns too
      for (int j = 0; j < nc; ++j) {
        TerritoryStatistics& s = r.stats[j];
        // objectCount includes objects without a value in this column; dataCount below does not.
        // The mean and deviation divide by the latter, so empty cells do not pull them towards
        // zero.
        ++s.objectCount;
        double v = 0.0;
        if (!ValueOf(*sources[static_cast<size_t>(j)], o, &v))
          continue;
        s.sum += v;
        s.sumOfSquares += v * v;
        s.minimum = std::min(s.minimum, v);
        s.maximum = std::max(s.maximum, v);
        ++s.dataCount;
      }
      // A separate flag per territory tells its first object from later ones. That object's bounds
      // are copied, and the others are united with them.
      if (!hasBounds[static_cast<size_t>(n)]) {
        r.extent = o->m_bounds;
        hasBounds[static_cast<size_t>(n)] = true;
      } else {
        RectUnion(&r.extent, &o->m_bounds);
      }
      r.value1 += measures.Length(o);
      r.value2 += measures.Area(o);
    }
  }
  int result = 0;
  for (int t = 0; t < nt; ++t) {
    int most = 0;
    for (int j = 0; j < nc; ++j) {
      TerritoryStatistics& s = d->territories[t].stats[j];
      if (s.dataCount < 1) {
        // Columns without a value would otherwise keep the DBL_MAX starting values and show them
        // in the list.
        s.minimum = s.maximum = s.sum = s.mean = s.range = s.stdDev = 0.0;
        continue;
      }
      s.range = s.maximum - s.minimum;
      s.mean = s.sum / s.dataCount;
      // The sum of squared deviations, from running totals without a second pass. For 2, 4 and 6
      // the sum is 12, the squares add up to 56 and the mean is 4, so f is 56 - 48 = 8 and the
      // deviation is sqrt(8 / 2) = 2. Rounding can push f slightly below zero, hence the test
      // before the root.
      const double f = s.sumOfSquares - s.mean * s.sum;
      s.stdDev = s.dataCount > 1 && f > 0 ? std::sqrt(f / (s.dataCount - 1)) : 0.0;
      // Each territory contributes its best-filled column to the result. With 5 values in one
      // column and 3 in another it adds 5, so an object is not counted once per column.
      most = std::max(most, s.dataCount);
    }
    result += most;
  }
  if (result == 0 && nc > 0 && !quiet) {
    const std::string letters = sources.front()->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  return result;
}

// optionIndex is a position in statsShown, not a statistic itself; the entry found there selects
// the value. Any index out of range gives 0, so the list can ask without checking first.
double TerritoryStatValue(const TerritoryMapData& d, int territory, int optionIndex, int column)
{
  if (!d.territories || territory < 0 || territory >= d.numTerritories || column < 0 ||
      column >= kTerritoryVariables || optionIndex < 0 || optionIndex >= kTerritoryStats)
    return 0.0;
  const TerritoryStatistics& s = d.territories[territory].stats[column];
  switch (d.statsShown[optionIndex]) {
    case TER_STAT_SUM: return s.sum;
    case TER_STAT_SUM_PERCENT: {
      // The share is taken of this column's sum over the whole map. With sums of 30, 50 and 20 the
      // first territory shows 30. A total of zero, which positive and negative sums can produce
      // together, gives 0 instead of a division by zero.
      double total = 0.0;
      for (int t = 0; t < d.numTerritories; ++t)
        total += d.territories[t].stats[column].sum;
      return total != 0.0 ? s.sum * 100.0 / total : 0.0;
    }
    case TER_STAT_MIN: return s.minimum;
    case TER_STAT_MAX: return s.maximum;
    case TER_STAT_RANGE: return s.range;
    case TER_STAT_MEAN: return s.mean;
    case TER_STAT_STDDEV: return s.stdDev;
    default: return 0.0;
  }
}

std::string FormatTerritoryNumber(double value)
{
  char text[64];
  lxwin::CrtSnprintf(text, sizeof text, "%.14lG", value);
  return text;
}

std::string FormatTerritoryStatValue(int optionIndex, int territory, int column, const TerritoryMapData& d)
{
  const double v = TerritoryStatValue(d, territory, optionIndex, column);
  if (optionIndex >= 0 && optionIndex < kTerritoryStats && d.statsShown[optionIndex] == TER_STAT_SUM_PERCENT) {
    char text[64];
    // Percentages get two decimals, and values below 10 a leading zero: 7.5 becomes "07.50" and 30
    // becomes "30.00".
    std::snprintf(text, sizeof text, "%s%.2f", v < 10 ? "0" : "", v);
    return text;
  }
  return FormatTerritoryNumber(v);
}

// Fills the eight values in the order of TerritoryGeoCaption, so the two must change together. The
// extent's corners are converted from page to map coordinates. Without a document they stay in
// page units, and an invalid territory leaves zeros.
void TerritoryGeoSummary(PlotLayer* layer, const TerritoryMapData& d, int territory, double out[8])
{
  std::fill(out, out + 8, 0.0);
  if (!d.territories || territory < 0 || territory >= d.numTerritories)
    return;
  const TerritoryRecord& t = d.territories[territory];
  const GPOINT page[2] = {{static_cast<double>(t.extent.left), static_cast<double>(t.extent.top)},
                          {static_cast<double>(t.extent.right), static_cast<double>(t.extent.bottom)}};
  GPOINT map[2] = {page[0], page[1]};
  if (CPlotDoc* doc = layer ? layer->GetDocument() : nullptr)
    PageToMap(*doc, page, map, 2);
  out[0] = map[0].x;
  out[1] = map[1].x;
  out[2] = map[0].y;
  out[3] = map[1].y;
  out[4] = (map[0].x + map[1].x) / 2;
  out[5] = (map[0].y + map[1].y) / 2;
  out[6] = t.value1;
  out[7] = t.value2;
}

// ---- Grid and class assignment -----------------------------------------------------------

void AssignTerritoriesToGridCells(const TerritorySnapshot& s, int columns, int rows, TerritoryMapData* d)
{
  columns = std::max(1, columns);
  rows = std::max(1, rows);
  // The territories no longer stand for classes, so a worksheet update must not reassign the
  // objects from class limits, and the legend must not show such limits.
  d->flags &= static_cast<WORD>(~TF_BY_CLASSES);
  const double left = s.bounds.left, top = s.bounds.top;
  const double w = (static_cast<double>(s.bounds.right) - s.bounds.left) / columns;
  const double h = (static_cast<double>(s.bounds.bottom) - s.bounds.top) / rows;
  InitTerritoryRecords(d, columns * rows, -1);
  InterpolateTerritoryFills(d);
  CModelWriteScope write;
  auto cell = [](double origin, double size, int count, double at) {
    // Bounds without width or height, such as those of a single point, have cells of size zero.
    // Everything then goes into the first cell, and the division below is avoided.
    if (!(size > 0))
      return 0;
    int k = static_cast<int>(std::floor((at - origin) / size));
    // An object on the far edge would fall one cell too far. With an origin of 0, three cells of
    // 100 and a centre at 300, the division gives 3 and the clamp brings it back to 2.
    k = std::clamp(k, 0, count - 1);
    // The division may round across a boundary: step to the largest k with
    // origin + size k <= at.
    while (k + 1 < count && origin + size * (k + 1) <= at)
      ++k;
    while (k > 0 && origin + size * k > at)
      --k;
    return k;
  };
  for (DisplayObject* o : s.objects) {
    GPOINT c{0, 0};
    if (const GPOINT* centroid = o->CentroidRef())
      c = *centroid;
    else
      o->GetCenter(&c);
    const int col = cell(left, w, columns, c.x);
    const int row = cell(top, h, rows, c.y);
    // With 3 columns, column 2 in row 1 becomes territory 2 + 3 * 1 = 5. No undo is recorded here;
    // a caller that wants the old numbers back has to save them beforehand.
    SetObjectTerritory(o, col + columns * row, false);
  }
}

// Classes include their lower limit and exclude the upper one, except for the last, which includes
// both. With 0 to 10 and 10 to 20, a value of 10 falls in the second class, 20 does too, and 21
// gives -1. Values in a gap also give -1, and where classes overlap the first match wins.
int FindTerritoryClass(const TerritoryMapData& d, double v)
{
  const int n = d.classes ? d.numClasses : 0;
  for (int i = 0; i < n; ++i) {
    const TerritoryClass& c = d.classes[i];
    if (c.min <= v && (v < c.max || (i == n - 1 && v <= c.max)))
      return i;
  }
  return -1;
}

namespace {

int ClassOfObject(const TerritoryMapData& d, MapValueSource& values, DisplayObject* o)
{
  double v = 0.0;
  if (!ValueOf(values, o, &v))
    return -1;
  if (OutsideUserLimits(d, v))
    return -1;
  return FindTerritoryClass(d, v);
}

}  // namespace

bool AssignTerritoryByClass(PlotLayer* layer, int pidColumn, TerritoryMapData* d, DisplayObject* object,
                            bool recordUndo)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, PidOf(layer, pidColumn), d->classVarColumn);
  // An object without a value or a matching class is still written, as -1, so an earlier
  // assignment does not linger after its value has gone.
  const int n = ClassOfObject(*d, *values, object);
  SetObjectTerritory(object, n, recordUndo);
  return n >= 0;
}

void CountObjectsInTerritoryClasses(PlotLayer* layer, int pidColumn, double minimum, double maximum,
                                    TerritoryMapData* d)
{
  if (!d->classes || d->numClasses < 1) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, PidOf(layer, pidColumn), d->classVarColumn);
  for (int i = 0; i < d->numClasses; ++i)
    d->classes[i].count = 0;
  int total = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsBoundaryObject())
      continue;
    // Objects without a value, outside the user limits or in no class are left out of the total
    // too. The percentages therefore refer to the classified objects: 3 of 12 gives 25, however
    // many others the layer holds.
    double v = 0.0;
    if (!ValueOf(*values, o, &v))
      continue;
    if ((d->flags & TF_USER_LIMITS) && (v < minimum || v > maximum))
      continue;
    const int c = FindTerritoryClass(*d, v);
    if (c < 0)
      continue;
    ++d->classes[c].count;
    ++total;
  }
  for (int i = 0; i < d->numClasses; ++i)
    d->classes[i].percentage = total ? d->classes[i].count * 100.0 / total : 0.0;
}

namespace {

StatisticsOptions ClassOptions(const TerritoryMapData& d, double minimum, double maximum)
{
  StatisticsOptions o;
  o.kindMask = 1;
  o.global = (d.flags & TF_GLOBAL_DATA) != 0;
  o.limits = (d.flags & TF_USER_LIMITS) != 0;
  o.lower = minimum;
  o.upper = maximum;
  return o;
}

}  // namespace

// Sets the class limits by the chosen method, then recounts the objects in them. The territory
// numbers do not change; ClassOfObject and SetObjectTerritory do that later. With adjustCount the
// class array may be replaced, so pointers into it must not be kept across the call.
bool ClassifyTerritoryMap(PlotLayer* layer, int pidColumn, TerritoryMapData* d, double minimum, double maximum,
                          bool adjustCount, bool quiet, double* interval, DataStatistics* statsOut)
{
  if (!d->classes || d->numClasses < 1) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, PidOf(layer, pidColumn), d->classVarColumn);
  const StatisticsOptions options = ClassOptions(*d, minimum, maximum);
  DataStatistics stats;
  double width = 0.0;
  int result = 0;
  switch (d->classMethod) {
    case CLASS_EQUAL_NUMBER:
      result = ClassifyEqualNumber(*values, 1091, d->classes, d->numClasses, options, quiet, &stats);
      break;
    case CLASS_EQUAL_INTERVALS:
      result = ClassifyEqualIntervals(*values, 1091, d->classes, d->numClasses, options, quiet, &width, &stats);
      if (interval)
        *interval = width;
      break;
    // The user's limits stay as they are. The statistics are computed only to find out whether
    // there is data and to fill statsOut.
    case CLASS_USER_DEFINED: {
      double lo = 0, hi = 0;
      result = ComputeColumnStatistics(*values, options, &lo, &hi, &stats, nullptr);
      if (result <= 0 && !quiet) {
        const std::string letters = values->GetColumnLetters();
        SET_ERRLOC();
        ReportError(5098, letters.c_str());
      }
      break;
    }
    case CLASS_STD_DEVIATION: {
      double lo = 0, hi = 0;
      result = ComputeColumnStatistics(*values, options, &lo, &hi, &stats, nullptr);
      if (result > 0) {
        // Written as a negated test so that a NaN increment is replaced by 1 along with zero and
        // negative ones.
        if (!(d->sdIncrement > 0))
          d->sdIncrement = 1.0;
        // Either the increment or the class count leads. With adjustCount the count follows from
        // the increment and the array is resized to match; otherwise the count is kept and the
        // increment is fitted to it.
        if (adjustCount) {
          double factor = d->sdIncrement;
          int k = AdjustLevelInterval(false, &factor, lo, hi, stats.stdDev, stats.mean, true);
          // InitTerritoryClasses throws for a count outside this range, which a small increment
          // over widely spread data could ask for.
          k = std::clamp(k, 1, kMaxTerritoryClasses);
          d->sdIncrement = factor;
          if (k != d->numClasses)
            InitTerritoryClasses(d, k);
        } else {
          d->sdIncrement = FitIntervalToClassCount(d->numClasses, lo, hi, stats.stdDev, stats.mean);
        }
        result = BuildIntervalClasses(1091, d->classes, d->numClasses, d->sdIncrement, lo, hi, stats);
      } else if (!quiet) {
        const std::string letters = values->GetColumnLetters();
        SET_ERRLOC();
        ReportError(5098, letters.c_str());
      }
      break;
    }
    case CLASS_NATURAL_BREAKS:
      result = ClassifyNaturalBreaks(*values, 1091, d->classes, d->numClasses, options, quiet, &stats);
      break;
    default:
      SET_ERRLOC();
      ThrowError(-1);
  }
  if (statsOut)
    *statsOut = stats;
  // The method may have ended its classes at the data's own extremes. Stretching the outer classes
  // to the user's limits has to come before the count, which looks objects up by these limits.
  // OutsideUserLimits reads them later as well.
  if (d->flags & TF_USER_LIMITS) {
    d->classes[0].min = minimum;
    d->classes[d->numClasses - 1].max = maximum;
  }
  CountObjectsInTerritoryClasses(layer, pidColumn, minimum, maximum, d);
  return result > 0;
}

bool ValidateUserClasses(const TerritoryMapData& d, double userMin, double userMax)
{
  if (!d.classes || d.numClasses < 1)
    return true;
  // Holds the lowest value the next class may start at. Classes 0 to 10 and 10 to 20 pass, and so
  // do 0 to 10 and 12 to 20, as gaps are allowed. With 0 to 10 and 8 to 20 the check stops at the
  // second class, since 10 is above 8, and the message names class 2.
  double running = (d.flags & TF_USER_LIMITS) ? userMin : d.classes[0].min;
  for (int i = 0; i < d.numClasses; ++i) {
    const TerritoryClass& c = d.classes[i];
    if (running > c.min || c.min > c.max) {
      SET_ERRLOC();
      ReportError(5071, i + 1);
      return false;
    }
    running = c.max;
  }
  // The loop has checked the lower user limit through its starting value; the upper limit still
  // has to cover the end of the last class.
  if ((d.flags & TF_USER_LIMITS) && userMax < d.classes[d.numClasses - 1].max) {
    SET_ERRLOC();
    ReportError(5071, d.numClasses);
    return false;
  }
  return true;
}

// Makes one territory per class, with equal indexes, so the class number found for an object
// serves as its territory number. The class limits must have been set beforehand. A result of 0
// means there were no classes, no worksheet data or no usable statistics.
int AssignTerritoriesByClasses(PlotLayer* layer, int pidColumn, TerritoryMapData* d, const TerritorySnapshot& s)
{
  d->flags |= TF_BY_CLASSES;
  if (!d->classes || d->numClasses < 1)
    return 0;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, PidOf(layer, pidColumn), d->classVarColumn);
  if (!values->HasData())
    return 0;
  InitTerritoryRecords(d, d->numClasses, -1);
  InterpolateTerritoryFills(d);
  {
    // The write scope ends with this block, before the statistics pass, which can take a while and
    // may report an error to the user.
    CModelWriteScope write;
    for (DisplayObject* o : s.objects)
      SetObjectTerritory(o, ClassOfObject(*d, *values, o), false);
  }
  return ComputeTerritoryStatistics(layer, pidColumn, d, false);
}

bool AssignTerritoriesFromWorksheet(PlotLayer* layer, TerritoryMapData* d)
{
  RecordUndoTerritoryMarker();
  if ((d->flags & TF_BY_CLASSES) && d->classes && d->numClasses > 0) {
    // The bytes are saved before classification overwrites the limits. This works because
    // adjustCount is passed as false below, so the class array keeps its address and size.
    RecordUndoBytes(d->classes, static_cast<int>(d->numClasses * sizeof(TerritoryClass)));
    std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, d->classVarColumn);
    // Read before classifying, as the call rewrites these limits. They carry the user's minimum
    // and maximum into the new classification.
    const double lo = d->classes[0].min, hi = d->classes[d->numClasses - 1].max;
    if (!values->HasData() || !ClassifyTerritoryMap(layer, layer->m_idColumn, d, lo, hi, false, false)) {
      // Without usable data the layer falls back to a base map. After a false result the caller
      // must not install the record it passed in; UpdateTerritoryMap drops its copy for that
      // reason.
      layer->ResetToBaseMap();
      UpdateLayerMapObjects(layer, false, false);
      return false;
    }
    if (d->territories)
      RecordUndoBytes(d->territories, static_cast<int>(d->numTerritories * sizeof(TerritoryRecord)));
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      // Hidden objects keep the number they had, whatever the layer's flag for hidden objects
      // says. The numbers are recorded for undo one by one.
      if (o && o->IsBoundaryObject() && !o->IsHidden() && o->ValueRef())
        SetObjectTerritory(o, ClassOfObject(*d, *values, o), true);
    }
  }
  ComputeTerritoryStatistics(layer, -1, d, false);
  if (d->drawType != TER_DRAW_AREA)
    UpdateLayerMapObjects(layer, false, false);
  return true;
}

// Closes the gap in the numbers after a territory is deleted, and goes together with
// InitTerritoryRecords called with the same removed index. With 2 removed, objects in 2 become
// unassigned, 3 becomes 2 and 1 stays.
void RenumberObjectsAfterDelete(PlotLayer* layer, int removed)
{
  CModelWriteScope write;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // INT_MAX lifts the upper bound, so the numbers are read correctly whether or not the record
    // array has been shortened already. Unassigned objects come back as -1 and are skipped by the
    // test below.
    const int n = GetObjectTerritory(o, INT_MAX);
    if (n < removed)
      continue;
    SetObjectTerritory(o, n == removed ? -1 : n - 1, true);
  }
}

// ---- Drawing ---------------------------------------------------------------------------------

TerritoryMapData* GetTerritoryData(PlotLayer* layer)
{
  // The cast gives null when the layer holds the data of another map type, so callers need to test
  // just this one result.
  return layer ? dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData()) : nullptr;
}

void DrawTerritorySymbol(DisplayObject* object, CProgressGDC* dc, const TerritoryMapData& d, const FILLBUNDLE& fill)
{
  const GPOINT* centre = object->CentroidRef();
  if (!centre)
    return;
  // symbolWidth is in thousandths of an inch. With g_logPerInch at 1000, the default of 250 gives
  // a half width of 125 on either side of the centroid.
  const double half = MulDiv(d.symbolWidth, g_logPerInch, 1000) / 2.0;
  LINEBUNDLE line;
  InitLineBundle(&line, 0, 5, 0);
  CPlotDoc* doc = dynamic_cast<CPlotDoc*>(object->GetDocument());
  dc->SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
  dc->SetFillBundle(&fill, doc ? &doc->GetFillPatternTable() : nullptr);
  const GRECT box{centre->x - half, centre->y - half, centre->x + half, centre->y + half};
  if (d.drawType == TER_DRAW_CIRCLE)
    dc->Ellipse(box);
  else
    dc->Rectangle(box.left, box.top, box.right, box.bottom);
}

void DrawTerritoryObject(PlotLayer* layer, DisplayObject* o, const TerritoryMapData& d, CProgressGDC* dc)
{
  if (o->IsHidden() && !ShowsHidden(layer))
    return;
  const int n = GetObjectTerritory(o, d.territories ? d.numTerritories : 0);
  const FILLBUNDLE* fill = nullptr;
  if (n >= 0)
    fill = &d.territories[n].fill;
  else if (d.flags & TF_MARK_OUTSIDE)
    fill = &d.undefinedFill;
  // An object outside the territories keeps its own look in area mode. In symbol mode nothing is
  // drawn, because DrawTerritoryMap has already drawn the object itself in its first pass.
  if (!fill) {
    if (d.drawType == TER_DRAW_AREA)
      o->Draw(dc);
    return;
  }
  if (d.drawType == TER_DRAW_AREA)
    o->DrawWithStyle(dc, fill);
  else
    DrawTerritorySymbol(o, dc, d, *fill);
}

namespace {

bool SkipForDrawing(DisplayObject* o, const RECT* rect, bool selectedOnly)
{
  return !o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected()) ||
         (rect && !RectsIntersect(&o->m_bounds, rect));
}

}  // namespace

bool DrawTerritoryMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  // Draws from a private copy of the record, so a change to the layer's record during a long pass
  // does not affect the fills in use. A false result means that the progress callback stopped the
  // drawing.
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<TerritoryMapData> rec =
      CopyRecordForDrawing<TerritoryMapData>(layer, MAPTYPE_TERRITORY, CopyTerritory);
  if (!rec) {
    // Two cases give no copy. A layer without a territory record is drawn as a plain display list;
    // if the record exists, only the copying failed.
    if (!GetLayerRecordOfType(layer, MAPTYPE_TERRITORY))
      return DrawDisplayList(list, dc, rect, selectedOnly);
    return true;  // the copy failed: nothing this pass
  }
  if (!list)
    return true;
  if (rec->drawType == TER_DRAW_AREA) {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (SkipForDrawing(o, rect, selectedOnly))
        continue;
      if (o->IsBoundaryObject())
        DrawTerritoryObject(layer, o, *rec, dc);
      else
        o->Draw(dc);
      if (dc->CallProgress())
        return false;
    }
    return true;
  }
  // Symbols need a pass of their own after the objects, or areas later in the list would cover
  // symbols drawn earlier. ID labels wait for the second pass too, so the areas do not hide them.
  if (!DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (SkipForDrawing(o, rect, selectedOnly))
      continue;
    if (o->IsBoundaryObject())
      DrawTerritoryObject(layer, o, *rec, dc);
    else if (o->IsIDLabel())
      o->Draw(dc);
    if (dc->CallProgress())
      return false;
  }
  return true;
}

bool GetTerritoryMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const auto* d = static_cast<const TerritoryMapData*>(GetLayerRecordOfType(layer, MAPTYPE_TERRITORY));
  if (!d || d->drawType == TER_DRAW_AREA || !object || !object->IsBoundaryObject())
    return false;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, d->classVarColumn);
  double v = 0.0;
  if (!ValueOf(*values, object, &v))
    return false;
  if (OutsideUserLimits(*d, v))
    return false;
  const GPOINT* c = object->CentroidRef();
  if (!c)
    return false;
  const double s = MulDiv(d->symbolWidth, g_logPerInch, 1000);
  *out = RECT{static_cast<LONG>(std::floor(c->x - s / 2)), static_cast<LONG>(std::floor(c->y - s / 2)),
              static_cast<LONG>(std::ceil(c->x + s / 2)), static_cast<LONG>(std::ceil(c->y + s / 2))};
  return true;
}

// ---- Legend ------------------------------------------------------------------------------------

bool BuildTerritoryMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* d = static_cast<const TerritoryMapData*>(GetLayerRecordOfType(layer, MAPTYPE_TERRITORY));
  if (!d)
    return false;
  const int h = LegendTextHeight(itemFont);
  int box = MulDiv(g_logPerInch, 200, 1000);
  // A row is as high as the taller of sample box and text. With g_logPerInch at 1000 and text 150
  // high, the box is 200 and the pitch 250. The no-space option replaces both with 1.1 times the
  // text height, here 165.
  const int rowHeight = std::max(box, h);
  int pitch = rowHeight + MulDiv(g_logPerInch, 50, 1000);
  if (layout->options & LEG_NO_SPACE) {
    box = static_cast<int>(1.1 * h);
    pitch = static_cast<int>(1.1 * h);
  }
  int x = layout->start.x;
  int y = layout->start.y;
  if (!(layout->options & LEG_COLOR_DESC_ONLY) && !layout->hideCaption && (d->flags & TF_BY_CLASSES)) {
    if (!AddLegendColumnCaption(layout, layer, d->classVarColumn, x, y, h))
      return false;
    y += pitch;
  }
  LINEBUNDLE outline;
  InitLineBundle(&outline, 0, (layout->options & LEG_NO_EDGE) ? 5 : 0, 0);
  const int nt = d->territories ? d->numTerritories : 0;
  const bool others = (d->flags & TF_MARK_OUTSIDE) != 0;
  const int total = nt + (others ? 1 : 0);
  // Checked before the column loop, which divides by this number.
  if (layout->columns < 1) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  const int columns = layout->columns;
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  // Limits can label the entries only while classes and territories match one to one, because the
  // class array is indexed by territory number below. Otherwise the territory names are used.
  const bool limits = (d->flags & TF_BY_CLASSES) && !(layout->options & LEG_CLASS_NAME) && d->classes &&
                      d->numClasses == nt;
  std::vector<std::string> texts;
  std::vector<const FILLBUNDLE*> fills;
  for (int k = 0; k < total; ++k) {
    std::string text;
    // The entry for objects outside the territories comes last in either order. It exists only
    // when such objects are marked, as total is then one larger than nt.
    if (k == nt) {
      text = "All Others";
      fills.push_back(&d->undefinedFill);
    } else {
      // Without the ascending option the list runs backwards: with four territories the first
      // entry shows index 3 and the last shows index 0.
      const int t = ascending ? k : nt - k - 1;
      const TerritoryRecord& r = d->territories[t];
      if (limits) {
        text = vkc::FormatNumberString(&layout->numberFormat, d->classes[t].min) + " - " +
               vkc::FormatNumberString(&layout->numberFormat, d->classes[t].max);
      } else {
        text.assign(r.name, strnlen(r.name, sizeof r.name));
      }
      if (layout->options & LEG_CLASS_HITS)
        text += " (" + std::to_string(r.stats[0].objectCount) + ")";
      fills.push_back(&r.fill);
    }
    // Labels are cut to 79 characters after the object count is added, so a long label can lose
    // its count.
    texts.push_back(text.substr(0, 79));
  }
  const bool textLeft = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  int entry = 0;
  for (int col = 0; col < columns && entry < total; ++col) {
    // The remainder goes to the first columns, one entry each. Seven entries in three columns are
    // split 3, 2 and 2.
    const int inColumn = total / columns + (col < total % columns ? 1 : 0);
    int widest = 0;
    for (int k = 0; k < inColumn; ++k)
      widest = std::max(widest, layout->MeasureText(texts[static_cast<size_t>(entry + k)], h));
    int centre = y + pitch / 2;
    for (int k = 0; k < inColumn; ++k, ++entry, centre += pitch) {
      const std::string& label = texts[static_cast<size_t>(entry)];
      const int width = layout->MeasureText(label, h);
      LegendItem sample;
      sample.kind = LegendItem::BOX;
      sample.fill.CopyFields(*fills[static_cast<size_t>(entry)]);
      sample.line.CopyFields(outline);
      LegendItem text;
      text.kind = LegendItem::TEXT;
      text.text = label;
      if (textLeft) {
        text.rightAligned = true;
        text.rect = RECT{x + widest - width, centre - h / 2, x + widest, centre - h / 2 + h};
        const int sx = x + widest + layout->gap;
        sample.rect = RECT{sx, centre - box / 2, sx + box, centre - box / 2 + box};
      } else {
        sample.rect = RECT{x, centre - box / 2, x + box, centre - box / 2 + box};
        text.rect = RECT{x + box + layout->gap, centre - h / 2, x + box + layout->gap + width, centre - h / 2 + h};
      }
      layout->Add(sample);
      layout->Add(text);
    }
    x += box + widest + 2 * layout->gap;
  }
  return true;
}

// ---- Update and edit ----------------------------------------------------------------------------

bool UpdateTerritoryMap(PlotLayer* layer, const void*)
{
  TerritoryMapData* d = GetTerritoryData(layer);
  if (!d || d->typeId != MAPTYPE_TERRITORY)
    return false;
  CWaitCursor wait;
  std::unique_ptr<TerritoryMapData> copy(CopyTerritory(*d));
  TerritoryMapData* raw = copy.get();
  if (!AssignTerritoriesFromWorksheet(layer, raw))
    return true;  // the layer became a base map
  // The statistics are fresh at this point. Setting the flags before the refresh lets the manager
  // fill its list without computing them a second time.
  raw->flag1 = 0;
  raw->flag2 = 1;
  // The layer takes over the record, which is why the pointer is released and neither raw nor d
  // should be used afterwards.
  InstallLayerRecord(layer, copy.release(), MAP_TERRITORY);
  if (g_managerHooks.refresh)
    g_managerHooks.refresh(true);
  return true;
}

// Runs the dialog for a new or edited map, through the installed runner if there is one. When
// loading it shows no dialog: it links the worksheet, copies the statistics columns to the layer
// and recounts the classes.
bool EditTerritoryMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_territoryDialog ? g_territoryDialog(layer, dataPath) : RunTerritoryMapSheet(layer, dataPath);
  TerritoryMapData* d = GetTerritoryData(layer);
  if (!d)
    return false;
  d->typeId = MAPTYPE_TERRITORY;
  if (!EnsureLayerDataLinked(layer, dataPath))
    return false;
  // The stored count is clamped before it is used as a loop bound, as it may come from a file and
  // the column arrays have a fixed size.
  const int n = std::clamp(d->numVariables, 0, kTerritoryVariables);
  layer->m_nDataColumns = static_cast<WORD>(n);
  for (int i = 0; i < n; ++i)
    layer->m_dataColumns[i] = static_cast<WORD>(d->columns[i]);
  d->flag1 = 1;  // statistics (and class counts) are recomputed before they show
  if (d->classes && d->numClasses > 0 && d->numTerritories > 0)
    CountObjectsInTerritoryClasses(layer, -1, d->classes[0].min, d->classes[d->numClasses - 1].max, d);
  return true;
}

void SetTerritoryMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_territoryDialog = run; }

TerritoryManagerHooks SetTerritoryManagerHooks(const TerritoryManagerHooks& hooks)
{
  const TerritoryManagerHooks old = g_managerHooks;
  g_managerHooks = hooks;
  return old;
}

const TerritoryManagerHooks& GetTerritoryManagerHooks() { return g_managerHooks; }

void MarkTerritoryStatisticsStale()
{
  // With a manager installed the decision is left to it, as it ignores marks while autoUpdate is
  // off. Without one the active layer's record is marked directly.
  if (g_managerHooks.markStale) {
    g_managerHooks.markStale();
    return;
  }
  if (TerritoryMapData* d = GetTerritoryData(GetCurrentActiveLayer()))
    d->flag1 = 1;
}

namespace {

void FlagTerritoryRecompute(PlotLayer* layer)
{
  if (TerritoryMapData* d = GetTerritoryData(layer))
    d->flag1 = 1;
}

void RefreshTerritoryManager(CPlotDoc*)
{
  if (g_managerHooks.refresh)
    g_managerHooks.refresh(true);
}

}  // namespace

void RegisterTerritoryMap()
{
  SetMapTypeDrawProc(MAP_TERRITORY, DrawTerritoryMap);
  MapTypeEntries entries;
  entries.edit = EditTerritoryMap;
  entries.legend = BuildTerritoryMapLegend;
  entries.symbolRect = GetTerritoryMapSymbolRect;
  entries.update = UpdateTerritoryMap;
  SetMapTypeEntries(MAP_TERRITORY, entries);
  // Starts from the entries already registered and changes two of them, so those set by other map
  // types are kept.
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  refresh.flagTerritoryRecompute = FlagTerritoryRecompute;
  refresh.refreshTerritoryManager = RefreshTerritoryManager;
  SetMapTypeRefreshEntries(refresh);
}

// ---- Commands on the active territory -----------------------------------------------------------

TerritoryMapData* ActiveTerritoryData(bool forEditing)
{
  PlotLayer* layer = GetCurrentActiveLayer();
  // A locked layer is refused only for editing; selecting its objects remains possible.
  if (!layer || layer->GetMapType() != MAP_TERRITORY || (forEditing && layer->IsLocked()))
    return nullptr;
  return GetTerritoryData(layer);
}

bool AddSelectedObjectsToTerritory(int territory)
{
  TerritoryMapData* d = ActiveTerritoryData(true);
  PlotLayer* layer = GetCurrentActiveLayer();
  // The order of the tests matters: a non-null d proves that there is an active layer, so layer
  // may be used after it without a test of its own.
  if (!d || territory < 0 || territory >= d->numTerritories || !layer->GetDisplayList() ||
      layer->GetDisplayList()->GetSelectedCount() == 0)
    return false;
  CUndoStepGuard guard;
  BeginUndo(7328);
  RecordUndoTerritoryMarker();
  // The records are saved along with the numbers, because the refresh below can recompute the
  // statistics in place.
  RecordUndoHeapBlock(&d->territories);
  RECT dirty;
  RectSetEmpty(&dirty);
  bool any = false, changed = false;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsSelected() || !o->IsBoundaryObject() || !o->ValueRef())
      continue;
    // Compared before the slot is written. If the selected objects were already in this territory,
    // changed stays false, and both EndUndo and the caller are told so.
    changed = changed || *o->ValueRef() != territory;
    SetObjectTerritory(o, territory, true);
    if (!any)
      dirty = o->m_bounds;
    else
      RectUnion(&dirty, &o->m_bounds);
    any = true;
  }
  // The mark has to come before the refresh, which recomputes the statistics only if it finds them
  // stale.
  MarkTerritoryStatisticsStale();
  if (g_managerHooks.refresh)
    g_managerHooks.refresh(true);
  if (any)
    if (CPlotDoc* doc = layer->GetDocument())
      doc->InvalidateViews(&dirty);
  EndUndo(changed);
  return changed;
}

// Adds the territory's objects to the current selection without clearing it first. The result
// counts the ones that were already selected too, so it is the number of objects in the territory.
int SelectObjectsInTerritory(int territory)
{
  TerritoryMapData* d = ActiveTerritoryData(false);
  PlotLayer* layer = GetCurrentActiveLayer();
  if (!d || territory < 0 || territory >= d->numTerritories)
    return 0;
  int count = 0;
  CDisplayList* list = layer->GetDisplayList();
  {
    // The handles stay hidden while the selection changes. The block ends before the notification
    // and the redraw, which follow once for the whole change instead of per object.
    CHideHandles hidden;
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o && o->IsBoundaryObject() && o->ValueRef() && *o->ValueRef() == territory) {
        if (!o->IsSelected())
          o->Select(0, false, false);
        ++count;
      }
    }
  }
  // the frame's panes and the status bar's selection text follow
  if (list)
    list->NotifySelectionChanged();
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  return count;
}
