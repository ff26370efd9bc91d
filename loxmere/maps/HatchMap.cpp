// The hatch map: classes, counts, drawing, legend entries, refresh and
// defaults.
#include "maps/HatchMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/TextForms.h"
#include "afx/Input.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"

namespace {

// Section of the per-class profile entries. StoreHatchDefaults writes "Fill%d" and "MinMax%d"
// here, and StoredFill and StoredLimits read them back, so the section name and key formats must
// stay the same on both sides.
constexpr char kHatchSection[] = "Hatch Classes";
constexpr COLORREF kWhite = 16777215;
// While this is null, EditHatchMap runs RunHatchMapDialog; SetHatchMapDialogRunner puts another
// runner in its place, and passing null brings the built-in dialog back.
bool (*g_hatchDialog)(PlotLayer*, const char*) = nullptr;

// An exact comparison with the marker value. It does not catch NaN, so the classing and counting
// code tests std::isnan as well.
bool IsNoValue(double v) { return v == kNoDataValue; }

// The stored fill "Fill%d" of a class position (-1 "No Data", -2 "All
// Others"); false when none is stored or it cannot be read.
bool StoredFill(int position, FILLBUNDLE* fill)
{
  char key[32];
  std::snprintf(key, sizeof key, "Fill%d", position);
  const CString text = ProgramContext().GetVersionedProfileString(kHatchSection, key, "");
  if (text.IsEmpty())
    return false;
  CPlotDoc* doc = dynamic_cast<CPlotDoc*>(ProgramContext().GetCurrentDocument(true));
  return vkc::AsciiToFillBundle(doc ? &doc->GetFillPatternTable() : nullptr, text, fill) != 0;
}

// True only when both numbers were read. After false, lo may already have been overwritten by a
// half-read entry, so callers use the two values only on true.
bool StoredLimits(int position, double* lo, double* hi)
{
  char key[32];
  std::snprintf(key, sizeof key, "MinMax%d", position);
  const CString text = ProgramContext().GetVersionedProfileString(kHatchSection, key, "");
  return !text.IsEmpty() && std::sscanf(text, "%lf %lf", lo, hi) == 2;
}

// Gives a special class a plain white starting fill, then lays the stored one over it.
// Non-interactive runs skip the stored fill, so their result does not depend on saved settings.
// position is the key number, -1 or -2, not the index in the class array.
void SetSpecialFill(HatchClass& c, int position)
{
  InitFillBundle(&c.fill, 0, kWhite, 2, -1, 1.0, 2);
  if (!g_nonInteractive) {
    FILLBUNDLE stored;
    if (StoredFill(position, &stored))
      c.fill.CopyFields(stored);
  }
}

StatisticsOptions OptionsOf(const HatchMapData& rec, double lower, double upper)
{
  StatisticsOptions o;
  o.kindMask = 7;
  o.global = (rec.flags & HATCH_GLOBAL_DATA) != 0;
  o.limits = (rec.flags & HATCH_USER_LIMITS) != 0;
  o.lower = lower;
  o.upper = upper;
  o.negativeMode = NEGATIVE_USE;
  return o;
}

// The caller owns the copy. Drawing and reclassifying both work on such a copy, so the layer's own
// record is not altered while they run.
HatchMapData* CopyHatch(const HatchMapData& source)
{
  auto* copy = new HatchMapData(source.GetClassCount());
  copy->CopyWithClasses(source);
  return copy;
}

bool ShowsHiddenThemes(const PlotLayer* layer) { return (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0; }

// A null rect means no clipping, so the bounds are tested only when a rectangle is given. The null
// check on the object must stay first, because the later tests dereference it.
bool SkipForDrawing(DisplayObject* o, const RECT* rect, bool selectedOnly)
{
  return !o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected()) ||
         (rect && !RectsIntersect(&o->m_bounds, rect));
}

// A missing limit becomes an empty string, so the legend shows just " - " for a class with neither
// limit set.
std::string LimitText(const LABELFORMAT& format, double v)
{
  return IsNoValue(v) ? std::string() : vkc::FormatNumberString(&format, v);
}

}  // namespace

// ---- Classes ----------------------------------------------------------------

int FindHatchClassOfValue(const HatchMapData& rec, bool hasValue, double v)
{
  // An object without a value can only land in the No Data class and gets -1 when there is none;
  // it does not fall through to All Others. A value that no range takes goes to All Others, or
  // gives -1.
  const HatchClass* c = rec.Classes();
  const int n = rec.GetClassCount();
  if (!hasValue) {
    for (int i = 0; i < n; ++i)
      if (c[i].classFlags == HATCH_CLASS_NO_DATA)
        return i;
    return -1;
  }
  for (int i = 0; i < rec.numRanges && i < n; ++i) {
    // Ranges whose limits are not set yet, as ResizeHatchClasses creates them, are passed over so
    // that the marker is not compared as a number.
    if (c[i].classFlags != HATCH_CLASS_VALUE || IsNoValue(c[i].min) || IsNoValue(c[i].max))
      continue;
    // Ranges include their lower limit but not the upper, except the last, which includes both.
    // With ranges 0-10 and 10-20, the value 10 falls in the second, and 20 also stays in the
    // second instead of becoming All Others.
    const bool last = i == rec.numRanges - 1;
    if (c[i].min <= v && (v < c[i].max || (last && v == c[i].max)))
      return i;
  }
  for (int i = 0; i < n; ++i)
    if (c[i].classFlags == HATCH_CLASS_ALL_OTHERS)
      return i;
  return -1;
}

int FindHatchClass(const HatchMapData& rec, DisplayObject* object, MapValueSource& values)
{
  if (!object || !object->IsBoundaryObject())
    return -1;
  double v = 0.0;
  // The marker and NaN both count as having no value, so such objects are treated like those for
  // which the source returns nothing.
  const bool has = values.GetObjectValue(object, &v) && !IsNoValue(v) && !std::isnan(v);
  return FindHatchClassOfValue(rec, has, v);
}

void CountHatchClassObjects(HatchMapData* rec, CDisplayList* list, MapValueSource& values, int* total)
{
  HatchClass* c = rec->Classes();
  const int n = rec->GetClassCount();
  // Tallies are kept as int and only narrowed to the WORD field at the end, so large layers do not
  // wrap while counting.
  std::vector<int> counts(static_cast<size_t>(n), 0);
  int others = 0, noData = 0;
  if (list) {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsBoundaryObject())
        continue;
      double v = 0.0;
      if (!values.GetObjectValue(o, &v) || IsNoValue(v) || std::isnan(v)) {
        ++noData;
        continue;
      }
      bool found = false;
      // The same range test as in FindHatchClassOfValue. The two must change together, or the
      // counts in the legend would disagree with the fills that are drawn.
      for (int i = 0; i < rec->numRanges && i < n && !found; ++i) {
        if (c[i].classFlags != HATCH_CLASS_VALUE || IsNoValue(c[i].min) || IsNoValue(c[i].max))
          continue;
        const bool last = i == rec->numRanges - 1;
        if (c[i].min <= v && (v < c[i].max || (last && v == c[i].max))) {
          ++counts[static_cast<size_t>(i)];
          found = true;
        }
      }
      if (!found)
        ++others;
    }
  }
  int sum = 0;
  // Objects without data and unmatched objects enter the sum only if the class for them exists.
  // With 3 and 5 objects in two ranges and 2 without data, the shares are 37.5 and 62.5 percent;
  // with a No Data class they become 30, 50 and 20.
  for (int i = 0; i < n; ++i) {
    if (c[i].classFlags == HATCH_CLASS_NO_DATA)
      counts[static_cast<size_t>(i)] = noData;
    else if (c[i].classFlags == HATCH_CLASS_ALL_OTHERS)
      counts[static_cast<size_t>(i)] = others;
    sum += counts[static_cast<size_t>(i)];
  }
  for (int i = 0; i < n; ++i) {
    // The stored count stops at 65535, the largest WORD, while the percentage is taken from the
    // full tally and stays right beyond that.
    c[i].count = static_cast<WORD>(std::min(counts[static_cast<size_t>(i)], 65535));
    c[i].percentage = sum > 0 ? static_cast<float>(counts[static_cast<size_t>(i)] * 100.0 / sum) : 0.0f;
  }
  if (total)
    *total = sum;
}

HatchMapData* ResizeHatchClasses(const HatchMapData& rec, int count, int noData, int allOthers)
{
  // Builds a new record and leaves rec untouched; the caller owns the result. A negative count
  // keeps the present number of ranges, and a negative noData or allOthers keeps that class if rec
  // has it, so (k, -1, -1) changes the number of ranges alone.
  bool hadNoData = false, hadOthers = false;
  const HatchClass* old = rec.Classes();
  for (int i = 0; i < rec.GetClassCount(); ++i) {
    hadNoData |= old[i].classFlags == HATCH_CLASS_NO_DATA;
    hadOthers |= old[i].classFlags == HATCH_CLASS_ALL_OTHERS;
  }
  if (count < 0)
    count = rec.numRanges;
  const bool wantNoData = noData < 0 ? hadNoData : noData != 0;
  const bool wantOthers = allOthers < 0 ? hadOthers : allOthers != 0;
  const int extra = (wantNoData ? 1 : 0) + (wantOthers ? 1 : 0);
  // count covers the ranges only, so zero ranges are accepted as long as a special class remains.
  // A record with no classes at all, or too many ranges, is reported and gives null.
  if (count + extra <= 0 || count > kMaxHatchRanges) {
    SET_ERRLOC();
    ReportError(5108);
    return nullptr;
  }
  auto* out = new HatchMapData(count + extra);
  out->CopyFrom(rec);
  HatchClass* c = out->Classes();
  for (int i = 0; i < count; ++i) {
    // Ranges that already exist keep their name, limits and fill; only the added ones are filled
    // in below.
    if (i < rec.numRanges && old[i].classFlags == HATCH_CLASS_VALUE) {
      c[i].CopyFrom(old[i]);
      continue;
    }
    c[i].classFlags = HATCH_CLASS_VALUE;
    c[i].min = kNoDataValue;
    c[i].max = kNoDataValue;
    std::snprintf(c[i].name, sizeof c[i].name, "Class %d", i + 1);
    double lo, hi;
    // Stored limits matter for user-defined ranges only; for the computed range types
    // AssignHatchClasses works the limits out from the data.
    if (rec.rangeType == CLASS_USER_DEFINED && !g_nonInteractive && StoredLimits(i, &lo, &hi)) {
      c[i].min = lo;
      c[i].max = hi;
    }
    c[i].fill.CopyFields(rec.patternFill);
    // Divides by count, so four ranges sit at 0, 0.25, 0.5 and 0.75 and the end of the spectrum is
    // not reached. ApplyHatchSpectrum spreads them differently and replaces these colours where it
    // is called afterwards.
    const double at = static_cast<double>(i) / count;
    c[i].fill.fgColor = rec.fgSpectrum.GetColor(at);
    c[i].fill.bgColor = rec.bgSpectrum.GetColor(at);
  }
  int at = count;
  // Special classes follow the ranges, No Data before All Others. The legend and the counting
  // loops take the first numRanges entries as ranges, so this layout must hold.
  for (BYTE kind : {HATCH_CLASS_NO_DATA, HATCH_CLASS_ALL_OTHERS}) {
    if (!(kind == HATCH_CLASS_NO_DATA ? wantNoData : wantOthers))
      continue;
    HatchClass& target = c[at++];
    const HatchClass* kept = nullptr;
    for (int i = 0; i < rec.GetClassCount(); ++i)
      if (old[i].classFlags == kind)
        kept = &old[i];
    if (kept) {
      target.CopyFrom(*kept);
    } else {
      target.min = kNoDataValue;
      target.max = kNoDataValue;
      SetSpecialFill(target, kind == HATCH_CLASS_NO_DATA ? -1 : -2);
    }
    target.classFlags = kind;
  }
  // These counts must describe the array just built: ranges at 0 to count - 1, then the extra
  // classes.
  out->numRanges = count;
  out->numExtraClasses = extra;
  return out;
}

void ApplyHatchSpectrum(HatchMapData* rec)
{
  // Recolours the ranges only, so the special classes keep their own fills. The pattern settings
  // come from patternFill and the two colours from the spectra, which discards fills set for
  // single ranges.
  HatchClass* c = rec->Classes();
  for (int i = 0; i < rec->numRanges; ++i) {
    // The first range gets the start of the spectrum and the last its end: four ranges sit at 0,
    // 1/3, 2/3 and 1. A single range takes position 0, which also avoids dividing by zero.
    const double at = rec->numRanges > 1 ? static_cast<double>(i) / (rec->numRanges - 1) : 0.0;
    c[i].fill.bkMode = rec->patternFill.bkMode;
    c[i].fill.pattern = rec->patternFill.pattern;
    c[i].fill.scale = rec->patternFill.scale;
    c[i].fill.cover = rec->patternFill.cover;
    c[i].fill.fgColor = rec->fgSpectrum.GetColor(at);
    c[i].fill.bgColor = rec->bgSpectrum.GetColor(at);
  }
}

int ComputeHatchStdDevClasses(MapValueSource& values, double lower, double upper, bool quiet, bool deriveCount,
                              std::unique_ptr<HatchMapData>* record, DataStatistics* stats)
{
  // Takes the owning pointer because deriving the number of classes may replace the whole record.
  // Pointers a caller took from it earlier are then dangling and must be fetched again.
  HatchMapData* rec = record->get();
  double lo = 0.0, hi = 0.0;
  const int n = ComputeColumnStatistics(values, OptionsOf(*rec, lower, upper), &lo, &hi, stats, nullptr);
  // Only a result of exactly zero is reported; a negative one ends quietly, and both return 0 to
  // the caller.
  if (n == 0 && !quiet) {
    const std::string letters = values.GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  if (n <= 0)
    return 0;
  double factor = rec->sdIncrement;
  // With deriveCount the increment is given and the number of ranges follows from it; otherwise
  // the number is fixed and the increment is fitted to it. Either way the increment actually used
  // is written back to the record.
  if (deriveCount) {
    const int k = AdjustLevelInterval(false, &factor, lo, hi, stats->stdDev, stats->mean, true);
    rec->sdIncrement = factor;
    if (k != rec->numRanges) {
      HatchMapData* resized = ResizeHatchClasses(*rec, k, -1, -1);
      if (!resized)
        return 0;
      // The reset deletes the old record, so rec has to be pointed at the new one before it is
      // used again.
      record->reset(resized);
      rec = resized;
      ApplyHatchSpectrum(rec);
    }
  } else {
    factor = FitIntervalToClassCount(rec->numRanges, lo, hi, stats->stdDev, stats->mean);
    rec->sdIncrement = factor;
  }
  BuildIntervalClasses(1081, rec->Classes(), rec->numRanges, factor, lo, hi, *stats);
  return n;
}

bool AssignHatchClasses(CDisplayList* list, MapValueSource& values, std::unique_ptr<HatchMapData>* record,
                        bool deriveCount, bool quiet, DataStatistics* statsOut)
{
  HatchMapData* rec = record->get();
  DataStatistics local;
  DataStatistics* stats = statsOut ? statsOut : &local;
  // The outer limits are read before classing, because the classifiers are handed the same class
  // array to fill and the user's numbers would otherwise be lost.
  const bool userLimits = (rec->flags & HATCH_USER_LIMITS) != 0 && rec->numRanges > 0;
  const double lower = userLimits ? rec->Classes()[0].min : 0.0;
  const double upper = userLimits ? rec->Classes()[rec->numRanges - 1].max : 0.0;
  const StatisticsOptions options = OptionsOf(*rec, lower, upper);
  int n = 0;
  // A record with no ranges, only special classes, has nothing to classify; the statistics still
  // run to tell whether there are data.
  if (rec->numRanges <= 0) {
    n = ComputeColumnStatistics(values, options, nullptr, nullptr, stats, nullptr);
  } else {
    switch (rec->rangeType) {
      case CLASS_EQUAL_NUMBER:
        n = ClassifyEqualNumber(values, 1081, rec->Classes(), rec->numRanges, options, quiet, stats);
        break;
      case CLASS_EQUAL_INTERVALS: {
        double interval = 0.0;
        n = ClassifyEqualIntervals(values, 1081, rec->Classes(), rec->numRanges, options, quiet, &interval, stats);
        break;
      }
      case CLASS_STD_DEVIATION:
        n = ComputeHatchStdDevClasses(values, lower, upper, quiet, deriveCount, record, stats);
        // The standard deviation classing may have replaced the record, so the pointer taken at
        // the top is no longer to be relied on.
        rec = record->get();
        break;
      case CLASS_NATURAL_BREAKS:
        n = ClassifyNaturalBreaks(values, 1081, rec->Classes(), rec->numRanges, options, quiet, stats);
        break;
      // The other range types keep the limits already in the classes. The statistics are computed
      // only for the caller and to find out whether the column has data.
      default: {
        double lo, hi;
        n = ComputeColumnStatistics(values, options, &lo, &hi, stats, nullptr);
        if (n == 0 && !quiet) {
          const std::string letters = values.GetColumnLetters();
          SET_ERRLOC();
          ReportError(5098, letters.c_str());
        }
        break;
      }
    }
  }
  if (n <= 0)
    return false;
  // Puts the user's limits back as the outer edges, whatever the classing wrote there. This has to
  // come before the counting, which compares the objects with the final limits.
  if (userLimits) {
    rec->Classes()[0].min = lower;
    rec->Classes()[rec->numRanges - 1].max = upper;
  }
  CountHatchClassObjects(rec, list, values, nullptr);
  return true;
}

// ---- Defaults -----------------------------------------------------------------

std::unique_ptr<HatchMapData> MakeDefaultHatchRecord(int variableColumn, int classCount, int noData, int allOthers)
{
  // Starts from a record without classes that carries only the settings; ResizeHatchClasses then
  // builds the class array from it. Null is returned if that fails.
  auto base = std::make_unique<HatchMapData>(0);
  HatchMapData& r = *base;
  r.varColumn = variableColumn;
  int count = 6;
  bool withNoData = false, withOthers = false;
  // Non-interactive runs take fixed values and read no stored settings, so they give the same
  // defaults whatever the user last chose.
  if (g_nonInteractive) {
    r.flags = 0;
    r.rangeType = 0;
    r.drawType = 0;
    r.symbolWidth = 250;
    r.sdIncrement = 1.0;
    InitFillBundle(&r.patternFill, 16711680, kWhite, 2, -2, 1.0, 2);
    r.fgSpectrum.SetTwoColors(16711680, 255);
    r.bgSpectrum.SetTwoColors(16711680, 255);
  } else {
    int32_t v = 0;
    GetDefSetInt(DS_hchFlags, 0, v, DSCHECK_GE_LE, 0, 3);
    r.flags = static_cast<BYTE>(v);
    GetDefSetInt(DS_hchRangeType, 0, v, DSCHECK_GE_LE, 0, 4);
    r.rangeType = static_cast<WORD>(v);
    GetDefSetInt(DS_hchDrawType, 0, v, DSCHECK_GE_LE, 0, 2);
    r.drawType = static_cast<WORD>(v);
    GetDefSetInt(DS_hchWidth, 250, v, DSCHECK_GE_LE, 10, 4000);
    r.symbolWidth = v;
    GetDefSetInt(DS_hchNRanges, 6, v, DSCHECK_GE_LE, 1, 100);
    count = v;
    GetDefSetInt(DS_hchNoDataRange, 0, v, DSCHECK_GE_LE, 0, 1);
    withNoData = v != 0;
    GetDefSetInt(DS_hchOtherRange, 0, v, DSCHECK_GE_LE, 0, 1);
    withOthers = v != 0;
    GetDefSetDouble(DS_hchSDUnitsInc, 1.0, r.sdIncrement, DSCHECK_GT, 0.0, 0.0);
    InitFillBundle(&r.patternFill, 16711680, kWhite, 2, -2, 1.0, 2);
    char text[256];
    if (GetDefSetText(DS_hchPatFill, "", text, sizeof text) && *text) {
      FILLBUNDLE fill;
      CPlotDoc* doc = dynamic_cast<CPlotDoc*>(ProgramContext().GetCurrentDocument(true));
      if (vkc::AsciiToFillBundle(doc ? &doc->GetFillPatternTable() : nullptr, text, &fill))
        r.patternFill.CopyFields(fill);
    }
    r.fgSpectrum.InitFromDefaultFile(0.0, 1.0, DS_hchFgClrFile);
    r.bgSpectrum.InitFromDefaultFile(0.0, 1.0, DS_hchBgClrFile);
  }
  // Arguments override the settings: a positive classCount is capped at kMaxHatchRanges, while
  // zero or less keeps the count found above. For the two special classes a negative argument
  // keeps the setting, 0 leaves the class out and any other value adds it.
  if (classCount > 0)
    count = std::min(classCount, kMaxHatchRanges);
  if (noData >= 0)
    withNoData = noData != 0;
  if (allOthers >= 0)
    withOthers = allOthers != 0;
  std::unique_ptr<HatchMapData> sized(ResizeHatchClasses(r, count, withNoData, withOthers));
  if (!sized)
    return nullptr;
  // The spectrum goes first and the stored fills over it; the other way round it would wipe them
  // out. The special classes got their stored fills while the array was built.
  ApplyHatchSpectrum(sized.get());
  if (!g_nonInteractive) {
    for (int i = 0; i < sized->numRanges; ++i) {
      FILLBUNDLE stored;
      if (StoredFill(i, &stored))
        sized->Classes()[i].fill.CopyFields(stored);
    }
  }
  return sized;
}

void StoreHatchDefaults(const HatchMapData& r, int idColumn, double userMin, double userMax)
{
  SetDefSetInt(DS_hchFlags, r.flags);
  SetDefSetInt(DS_hchRangeType, r.rangeType);
  SetDefSetInt(DS_hchDrawType, r.drawType);
  SetDefSetInt(DS_hchWidth, r.symbolWidth);
  SetDefSetInt(DS_hchNRanges, r.numRanges);
  SetDefSetDouble(DS_hchSDUnitsInc, r.sdIncrement);
  CPlotDoc* doc = dynamic_cast<CPlotDoc*>(ProgramContext().GetCurrentDocument(true));
  const vkc::CFillPatternTable* patterns = doc ? &doc->GetFillPatternTable() : nullptr;
  char text[vkc::ASCII_BUNDLE_SIZE];
  if (vkc::FillBundleToAscii(patterns, &r.patternFill, text, sizeof text))
    SetDefSetText(DS_hchPatFill, text);
  // Both spectra silently into their default files, where the next hatch
  // map starts from.
  if (r.fgSpectrum.GetNodes() && r.fgSpectrum.GetCount() >= 2)
    r.fgSpectrum.SaveClr(nullptr, "FgColor.clr", DS_hchFgClrFile, true);
  if (r.bgSpectrum.GetNodes() && r.bgSpectrum.GetCount() >= 2)
    r.bgSpectrum.SaveClr(nullptr, "BgColor.clr", DS_hchBgClrFile, true);
  bool noData = false, others = false;
  for (int i = 0; i < r.GetClassCount(); ++i) {
    const HatchClass& c = r.Classes()[i];
    // Special classes are stored under fixed numbers instead of their index, so they are found
    // again when the number of ranges changes. With four ranges No Data sits at index 4 but is
    // written as "Fill-1".
    int position = i;
    if (c.classFlags == HATCH_CLASS_NO_DATA) {
      noData = true;
      position = -1;
    } else if (c.classFlags == HATCH_CLASS_ALL_OTHERS) {
      others = true;
      position = -2;
    }
    char key[32];
    std::snprintf(key, sizeof key, "Fill%d", position);
    if (vkc::FillBundleToAscii(patterns, &c.fill, text, sizeof text))
      ProgramContext().WriteVersionedProfileString(kHatchSection, key, text);
    // Limits are written for user-defined ranges only, the same condition under which
    // ResizeHatchClasses reads them.
    if (position >= 0 && r.rangeType == CLASS_USER_DEFINED) {
      std::snprintf(key, sizeof key, "MinMax%d", position);
      ProgramContext().WriteVersionedProfileString(kHatchSection, key,
                                                   lxwin::CrtFormat("%.14lG %.14lG", c.min, c.max).c_str());
    }
  }
  SetDefSetInt(DS_hchNoDataRange, noData ? 1 : 0);
  SetDefSetInt(DS_hchOtherRange, others ? 1 : 0);
  SetDefSetDouble(DS_hchUserLimMin, userMin);
  SetDefSetDouble(DS_hchUserLimMax, userMax);
  SetDefSetInt(DS_datPID, idColumn);
}

// ---- Drawing ------------------------------------------------------------------

void DrawHatchSymbol(DisplayObject* object, CProgressGDC* dc, const HatchMapData& rec, const FILLBUNDLE& fill)
{
  const GPOINT* centre = object->CentroidRef();
  if (!centre)
    return;
  // symbolWidth is in thousandths of an inch, and dividing by 2000 gives half of it in logical
  // units. A width of 250 yields 0.125 inch on each side of the centre. GetHatchMapSymbolRect uses
  // the same formula and must follow any change here.
  const double half = static_cast<double>(rec.symbolWidth) * g_logPerInch / 2000.0;
  LINEBUNDLE line;
  // Style 5 draws no outline, as in the legend when LEG_NO_EDGE is set.
  InitLineBundle(&line, 0, 5, 0);
  CPlotDoc* doc = dynamic_cast<CPlotDoc*>(object->GetDocument());
  dc->SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
  dc->SetFillBundle(&fill, doc ? &doc->GetFillPatternTable() : nullptr);
  const GRECT box{centre->x - half, centre->y - half, centre->x + half, centre->y + half};
  if (rec.drawType == HATCH_DRAW_CIRCLE)
    dc->Ellipse(box);
  else
    dc->Rectangle(box.left, box.top, box.right, box.bottom);
}

bool DrawHatchMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<HatchMapData> rec = CopyRecordForDrawing<HatchMapData>(layer, MAPTYPE_HATCH, CopyHatch);
  if (!rec) {
    // Tells two causes of a missing copy apart: a layer with no hatch record is drawn as a plain
    // map, while a failed copy draws nothing in this pass but still counts as success.
    if (!GetLayerRecordOfType(layer, MAPTYPE_HATCH))
      return DrawDisplayList(list, dc, rect, selectedOnly);
    return true;  // the copy failed: nothing this pass
  }
  if (!list)
    return true;
  if (dc->GetGDCType() == 5 && dc->GetOutputCaps(10014))
    return DrawDisplayList(list, dc, rect, selectedOnly);
  std::unique_ptr<MapValueSource> values =
      MakeLayerValueSource(layer, ReadLayerDrawingKeys(layer).idColumn, rec->varColumn);
  const bool hiddenThemes = ShowsHiddenThemes(layer);
  // In area mode the fill replaces the object's own, so one pass in list order is enough.
  // Boundaries without a class are drawn in their own style, and hidden ones appear only if the
  // layer shows themes of hidden objects and a class was found.
  if (rec->drawType == HATCH_DRAW_AREA) {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (SkipForDrawing(o, rect, selectedOnly))
        continue;
      if (o->IsBoundaryObject()) {
        const int cls = FindHatchClass(*rec, o, *values);
        if (o->IsHidden()) {
          if (hiddenThemes && cls >= 0)
            o->DrawWithStyle(dc, &rec->Classes()[cls].fill);
        } else if (cls >= 0) {
          o->DrawWithStyle(dc, &rec->Classes()[cls].fill);
        } else {
          o->Draw(dc);
        }
      } else {
        o->Draw(dc);
      }
      // A nonzero result from the progress call ends the drawing, and false tells the caller that
      // it is incomplete.
      if (dc->CallProgress())
        return false;
    }
    return true;
  }
  // Symbols take three passes: the whole map, the symbols over it, and then the ID labels once
  // more, since the symbols may have covered them.
  if (!DrawDisplayList(list, dc, rect, selectedOnly))
    return false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (SkipForDrawing(o, rect, selectedOnly) || !o->IsBoundaryObject() || (o->IsHidden() && !hiddenThemes))
      continue;
    const int cls = FindHatchClass(*rec, o, *values);
    if (cls >= 0)
      DrawHatchSymbol(o, dc, *rec, rec->Classes()[cls].fill);
    if (dc->CallProgress())
      return false;
  }
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (SkipForDrawing(o, rect, selectedOnly) || !o->IsIDLabel())
      continue;
    o->Draw(dc);
    if (dc->CallProgress())
      return false;
  }
  return true;
}

bool GetHatchMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const auto* rec = static_cast<const HatchMapData*>(GetLayerRecordOfType(layer, MAPTYPE_HATCH));
  if (!rec || rec->drawType == HATCH_DRAW_AREA || !object || !object->IsBoundaryObject())
    return false;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
  double v = 0.0;
  if (!values->GetObjectValue(object, &v) || IsNoValue(v))
    return false;
  // Values beyond the user's limits give no rectangle. Both limits themselves are still inside.
  if ((rec->flags & HATCH_USER_LIMITS) && rec->numRanges > 0 &&
      (v < rec->Classes()[0].min || v > rec->Classes()[rec->numRanges - 1].max))
    return false;
  const GPOINT* centre = object->CentroidRef();
  if (!centre)
    return false;
  const double half = static_cast<double>(rec->symbolWidth) * g_logPerInch / 2000.0;
  // Rounds outwards so that the whole symbol is covered. A centre at 100.5 with a half width of
  // 10.2 gives 90 to 111, not 90 to 110.
  out->left = static_cast<LONG>(std::floor(centre->x - half));
  out->top = static_cast<LONG>(std::floor(centre->y - half));
  out->right = static_cast<LONG>(std::ceil(centre->x + half));
  out->bottom = static_cast<LONG>(std::ceil(centre->y + half));
  return true;
}

// ---- Legend -------------------------------------------------------------------

bool BuildHatchMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const HatchMapData*>(GetLayerRecordOfType(layer, MAPTYPE_HATCH));
  if (!rec)
    return false;
  const double lpi = g_logPerInch;
  // Boxes are 0.2 inch, and rows are 0.05 inch further apart than the taller of box and text. At
  // 1000 units per inch with text 150 high, the box is 200 and the step 250; with boxesByText both
  // become 165.
  int box = static_cast<int>(lpi * 200 / 1000);
  const int textHeight = LegendTextHeight(itemFont);
  int step = std::max(box, textHeight) + static_cast<int>(lpi * 50 / 1000);
  if (layout->boxesByText) {
    box = static_cast<int>(1.1 * textHeight);
    step = box;
  }
  auto measure = [&](const std::string& text) { return layout->MeasureText(text, textHeight); };
  int x = layout->start.x;
  int y = layout->start.y;
  if (!layout->hideCaption) {
    if (!AddLegendColumnCaption(layout, layer, rec->varColumn, x, y, textHeight))
      return false;
    y += step;
  }
  // Entries: ordinary classes highest first (or ascending), then the special ones.
  std::vector<int> order;
  const bool ascending = (layout->options & LEG_ASCEND) != 0;
  // order maps legend positions to class indexes. Three ranges and one special class give 2, 1, 0,
  // 3, or 0, 1, 2, 3 when ascending; the special classes stay last in both cases.
  for (int i = 0; i < rec->numRanges; ++i)
    order.push_back(ascending ? i : rec->numRanges - 1 - i);
  for (int i = rec->numRanges; i < rec->GetClassCount(); ++i)
    order.push_back(i);
  const int total = static_cast<int>(order.size());
  const int columns = std::max(1, layout->columns);
  // Runs parallel to order: texts[k] belongs to class order[k], so both are indexed with entry
  // below.
  std::vector<std::string> texts;
  for (int index : order) {
    const HatchClass& c = rec->Classes()[index];
    std::string text;
    if (c.classFlags == HATCH_CLASS_NO_DATA)
      text = "No Data";
    else if (c.classFlags == HATCH_CLASS_ALL_OTHERS)
      text = "All Others";
    else if (layout->options & LEG_CLASS_NAME)
      text = c.name;
    else
      text = LimitText(layout->numberFormat, c.min) + " - " + LimitText(layout->numberFormat, c.max);
    if (layout->options & LEG_CLASS_HITS)
      text += " (" + std::to_string(c.count) + ")";
    texts.push_back(text);
  }
  const bool textLeft = (layout->options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  LINEBUNDLE outline;
  InitLineBundle(&outline, 0, (layout->options & LEG_NO_EDGE) ? 5 : 0, 0);
  int entry = 0;
  for (int col = 0; col < columns && entry < total; ++col) {
    // The first columns take the remainder, one entry each: seven entries in three columns give 3,
    // 2 and 2.
    const int inColumn = total / columns + (col < total % columns ? 1 : 0);
    // The widest text must be known before anything in the column is placed, because right-aligned
    // texts end at that edge and the next column starts beyond it.
    int widest = 0;
    for (int k = 0; k < inColumn; ++k)
      widest = std::max(widest, measure(texts[static_cast<size_t>(entry + k)]));
    int rowY = y;
    for (int k = 0; k < inColumn; ++k, ++entry) {
      const HatchClass& c = rec->Classes()[order[static_cast<size_t>(entry)]];
      const int width = measure(texts[static_cast<size_t>(entry)]);
      LegendItem sample;
      sample.kind = rec->drawType == HATCH_DRAW_CIRCLE ? LegendItem::CIRCLE : LegendItem::BOX;
      sample.fill.CopyFields(c.fill);
      sample.line.CopyFields(outline);
      LegendItem text;
      text.kind = LegendItem::TEXT;
      text.text = texts[static_cast<size_t>(entry)];
      if (textLeft) {
        text.rightAligned = true;
        text.rect = RECT{x + widest - width, rowY, x + widest, rowY + textHeight};
        sample.rect = RECT{x + widest + layout->gap, rowY, x + widest + layout->gap + box, rowY + box};
      } else {
        sample.rect = RECT{x, rowY, x + box, rowY + box};
        text.rect = RECT{x + box + layout->gap, rowY, x + box + layout->gap + width, rowY + textHeight};
      }
      layout->Add(sample);
      layout->Add(text);
      rowY += step;
    }
    x += box + widest + 2 * layout->gap;
  }
  return true;
}

// ---- Refresh and load -----------------------------------------------------------

bool ReclassifyHatchMap(PlotLayer* layer)
{
  const auto* current = static_cast<const HatchMapData*>(GetLayerRecordOfType(layer, MAPTYPE_HATCH));
  if (!current)
    return false;
  CWaitCursor wait;
  // Classes are computed on a copy, which is installed only on success and then belongs to the
  // layer. On failure the copy is dropped and the layer goes back to a base map.
  std::unique_ptr<HatchMapData> rec(CopyHatch(*current));
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
  // Runs quietly and with a fixed number of classes, so for standard deviation ranges the
  // increment is fitted again to the new data.
  if (!AssignHatchClasses(layer->GetDisplayList(), *values, &rec, false, true)) {
    layer->ResetToBaseMap();
    return false;
  }
  InstallLayerRecord(layer, rec.release(), MAP_HATCH);
  return true;
}

bool UpdateHatchMap(PlotLayer* layer, const void*)
{
  const auto* rec = static_cast<const HatchMapData*>(GetLayerRecordOfType(layer, MAPTYPE_HATCH));
  if (!rec)
    return false;
  // Read before reclassifying, which replaces the layer's record or resets the layer; rec must not
  // be used after that call.
  const bool symbols = rec->drawType != HATCH_DRAW_AREA;
  if (!ReclassifyHatchMap(layer))
    return false;
  if (symbols)
    UpdateLayerMapObjects(layer, false, false);
  return true;
}

bool EditHatchMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_hatchDialog ? g_hatchDialog(layer, dataPath) : RunHatchMapDialog(layer, dataPath);
  // When the loaded data are not a hatch record, rec is null and column 0 is passed on with it.
  auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  return RebuildLoadedMapRecord(layer, rec, MAPTYPE_HATCH, rec ? rec->varColumn : 0, dataPath);
}

void SetHatchMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_hatchDialog = run; }

void RegisterHatchMap()
{
  SetMapTypeDrawProc(MAP_HATCH, DrawHatchMap);
  MapTypeEntries entries;
  entries.edit = EditHatchMap;
  entries.legend = BuildHatchMapLegend;
  entries.symbolRect = GetHatchMapSymbolRect;
  entries.update = UpdateHatchMap;
  SetMapTypeEntries(MAP_HATCH, entries);
}
