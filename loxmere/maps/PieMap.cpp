// The pie map.
#include "maps/PieMap.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieGeometry.h"
#include "maps/PieMapSheet.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/ChartRecords.h"
#include "view/DrawingContexts.h"
#include "vkwks/WksEngine.h"

namespace {

// Counts the calls of ComputePieDataRanges, including those that fail.
std::atomic<int> g_computations{0};
// While this is null, EditPieMap opens the built-in sheet.
PieSheetRunner g_runner = nullptr;

// The new record is created with the source's slice count so that there is room for the slices
// copied next. The caller owns the result.
PieMapData* CopyPie(const PieMapData& source)
{
  auto* copy = CreatePieMapData(source.numSlices);
  copy->CopyWithSlices(source);
  return copy;
}

bool Flag(const PieMapData& r, WORD f) { return (r.flags & f) != 0; }

// Columns keep the slice order, so index i of a ChartValueSources built from them belongs to slice
// i.
std::vector<int> ColumnsOf(const PieMapData& rec)
{
  std::vector<int> columns;
  for (int i = 0; i < rec.numSlices; ++i)
    columns.push_back(rec.Slices()[i].column);
  return columns;
}

using Tables = ChartDocTables;

ChartDocTables TablesOf(PlotLayer* layer) { return ChartTablesOf(layer); }

// One device pixel in page units on the context.
void PixelSize(CProgressGDC* dc, double* px, double* py)
{
  // Two device points one pixel apart are converted, and their distance is the pixel size. The
  // converted points are whole numbers, so a pixel smaller than a page unit could come out as 0;
  // the floor of 1 keeps a usable tolerance for PieSliceIsFullCircle.
  POINT d[2] = {{0, 0}, {1, 1}};
  dc->DPtoLP(d, 2);
  *px = std::fabs(static_cast<double>(d[1].x - d[0].x));
  *py = std::fabs(static_cast<double>(d[1].y - d[0].y));
  if (*px < 1.0)
    *px = 1.0;
  if (*py < 1.0)
    *py = 1.0;
}

// The texts' font is set once per pass and each text measured once.
struct PieTextCache {
  bool fontSet = false;
  // Keyed by the text alone, which holds because one cache serves one font and height. Pies with
  // equal percentages then share a measurement.
  std::unordered_map<std::string, std::pair<double, double>> extents;
};

// The percentage texts' font: the label font centred on its point, and its
// height in page units.
FONTBUNDLE PieTextFont(const PieMapData& rec)
{
  FONTBUNDLE font = rec.font;
  // Whatever the record holds, the four lowest flag bits end as 1101, and the higher bits are
  // kept. Drawing and GetPieMapSymbolRect both take the font from here, so the measured and drawn
  // texts agree.
  font.flags = static_cast<WORD>((font.flags & ~0x0002) | 0x000D);
  return font;
}
// Font heights are in points, 72 to the inch: 12 points at 300 units per inch are 50 page units.
double PieTextHeight(const PieMapData& rec) { return g_logPerInch * rec.font.height / 72.0; }

void DrawPieTexts(CProgressGDC* dc, const PieMapData& rec, const Tables& t, const PieShape& shape,
                  PieTextCache& cache)
{
  double height = PieTextHeight(rec);
  // The font has to be on the context before ComputePieTexts calls measure, because GetTextExtent
  // measures with the current font.
  if (!cache.fontSet) {
    FONTBUNDLE font = PieTextFont(rec);
    dc->SetFontAttributes(&font, t.fonts, height, 0);
    cache.fontSet = true;
  }
  auto measure = [&](const std::string& text, double* w, double* h) {
    auto it = cache.extents.find(text);
    if (it != cache.extents.end()) {
      *w = it->second.first;
      *h = it->second.second;
      return;
    }
    // If the context cannot measure, the width is estimated at 0.6 of the height per character: 6
    // characters at height 50 give 180. The estimate is cached too, so a text keeps one size
    // throughout the pass.
    if (!dc->GetTextExtent(text.c_str(), w, h)) {
      *w = 0.6 * height * text.size();
      *h = height;
    }
    cache.extents.emplace(text, std::make_pair(*w, *h));
  };
  std::vector<PieText> texts = ComputePieTexts(rec, shape, measure);
  // Without an offset there is no room between the slice edge and the text for a lead.
  // GetPieMapSymbolRect repeats this condition and must change with it.
  bool leads = Flag(rec, PIE_TEXT_OUTSIDE) && Flag(rec, PIE_TEXT_LEADS) && rec.textOffset != 0;
  for (const PieText& text : texts) {
    if (text.text.empty())
      continue;
    // The slice number comes from the text itself, because ComputePieTexts reorders the list and
    // its position no longer matches the slice.
    const FILLBUNDLE& fill = rec.Slices()[text.slice].fill;
    if (leads) {
      // A copy, so that the slice colour does not get into the record's lead line.
      LINEBUNDLE lead = rec.leadLine;
      if (Flag(rec, PIE_LEAD_SLICE_COLOR))
        lead.color = fill.fgColor;
      dc->SetLineBundle(&lead, t.lines);
      int oldStart = 0, oldEnd = 0;
      double oldScale = dc->GetLineEndScale();
      bool ends = rec.leadEnds.start != 0 || rec.leadEnds.end != 0;
      // Line ends and their scale stay set on the context, so the old ones are saved here and put
      // back after the lead; otherwise later lines would carry them too.
      if (ends) {
        dc->GetLineEnds(&oldStart, &oldEnd);
        dc->SetLineEnds(rec.leadEnds.start, rec.leadEnds.end);
        dc->SetLineEndScale(g_logPerInch * rec.leadEnds.scale / 1000.0);
      }
      // The lead goes to savedLeadEnd and not to leadEnd, whose y has become the centre line of a
      // horizontal text.
      GPOINT line[2] = {text.edge, text.savedLeadEnd};
      dc->Polyline(line, 2);
      if (ends) {
        dc->SetLineEnds(oldStart, oldEnd);
        dc->SetLineEndScale(oldScale);
      }
    }
    dc->SetTextColor(Flag(rec, PIE_TEXT_SLICE_COLOR) ? fill.fgColor : rec.font.color);
    if (text.rotation != 0.0) {
      // The rotation is pushed and popped around this one text, so turns do not add up from text
      // to text.
      dc->PushCTM();
      dc->RotateCTM(text.rotation, text.anchor.x, text.anchor.y);
      dc->TextOutAt(text.anchor, text.text.c_str());
      dc->PopCTM();
    } else {
      dc->TextOutAt(text.anchor, text.text.c_str());
    }
  }
}

// Draws one object's pie, or nothing if the object is hidden, has no centroid or value, gets no
// shape, or lies outside the clip. Slices come first, then a shared wall, then the texts. The
// cache and sources belong to the whole pass and are shared with the other pies.
void DrawPieOfObject(CProgressGDC* dc, const PieMapData& rec, const Tables& t, PlotLayer* layer,
                     DisplayObject* object, const RECT* clip, PieTextCache& cache, ChartValueSources& sources)
{
  // A hidden object still gets its pie when the layer has PLF_THEME_OF_HIDDEN.
  if ((dc->GetGDCType() == 5 && dc->GetOutputCaps(10014)) ||
      (object->IsHidden() && !(layer->GetFlags() & PLF_THEME_OF_HIDDEN)))
    return;
  GPOINT* centroid = object->CentroidRef();
  if (!centroid)
    return;
  std::vector<double> cumulative = GetPieSliceValues(rec, object, layer, &sources);
  if (cumulative.empty())
    return;
  PieShape shape;
  if (!ComputePieShape(rec, cumulative, *centroid, &shape))
    return;
  // With PIE_RADII_VARY the slices have equal angles, while ComputePieTexts places texts by share,
  // so the two would not match. A single slice gets no percentage either. GetPieMapSymbolRect
  // tests the same three conditions.
  bool texts = Flag(rec, PIE_PERCENT) && !Flag(rec, PIE_RADII_VARY) && rec.numSlices > 1;
  RECT visible = shape.rect;
  // Half the outline lies outside the shape, rounded up: a width of 5 adds 3. The texts are not
  // measured yet, so the text offset and six font heights are allowed for them.
  int grow = (rec.outline.width + 1) / 2;
  if (texts)
    grow += static_cast<int>(MulDiv(g_logPerInch, rec.textOffset, 1000) + g_logPerInch * rec.font.height / 72.0 * 6);
  visible.left -= grow;
  visible.top -= grow;
  visible.right += grow;
  visible.bottom += grow;
  // A null clip draws the pie without this test.
  if (clip && !RectsIntersect(&visible, clip))
    return;
  dc->SetLineBundle(&rec.outline, t.lines);
  bool threeD = rec.sizeMapping == 0 && Flag(rec, PIE_3D);
  const PieSlice* slices = rec.Slices();
  // One slice is a whole ellipse, drawn without the radius line that a full slice among several
  // gets.
  if (rec.numSlices == 1) {
    dc->SetFillBundle(&slices[0].fill, t.fills);
    if (!threeD) {
      dc->Ellipse(shape.box);
    } else {
      GPOINT c{(shape.box.left + shape.box.right) / 2, (shape.box.top + shape.box.bottom) / 2};
      double rx = (shape.box.right - shape.box.left) / 2, ry = (shape.box.bottom - shape.box.top) / 2;
      std::vector<GPOINT> lower, upper;
      // The lower half is kept apart because it is also the top edge of the visible wall; it runs
      // from 360 back to 180 degrees, and the upper half continues from there to 0.
      PieArcPoints(c, rx, ry, 360.0, 180.0, 100, &lower);
      PieArcPoints(c, rx, ry, 180.0, 0.0, 100, &upper);
      std::vector<GPOINT> top = lower;
      top.insert(top.end(), upper.begin(), upper.end());
      // Sine and cosine of 0 and 360 degrees can differ by rounding, so the last point is set to
      // the first to close the outline exactly.
      top.back() = top.front();
      dc->Polygon(top.data(), static_cast<int>(top.size()));
      std::vector<GPOINT> wall = ClosePieWall(lower, shape.depth);
      FILLBUNDLE wallFill = GetPieWallFill(rec, slices[0].fill);
      dc->SetFillBundle(&wallFill, t.fills);
      dc->Polygon(wall.data(), static_cast<int>(wall.size()));
    }
    // Nothing is lost by leaving here, as texts is false for a single slice.
    return;
  }
  double px = 1.0, py = 1.0;
  PixelSize(dc, &px, &py);
  for (int i = 0; i < rec.numSlices; ++i) {
    double start = shape.StartAngle(i), end = shape.endAngles[i];
    // Slices without a share have no sweep and are left out, outline included.
    if (!(end > start))
      continue;
    dc->SetFillBundle(&slices[i].fill, t.fills);
    bool full = PieSliceIsFullCircle(shape, i, px, py);
    if (!threeD) {
      GRECT box = shape.box;
      if (rec.sizeMapping != 0) {
        double r = shape.radii[i];
        // When slices have their own radii, the shape's box spans the whole pie, so this slice
        // needs a square of its own about the moved anchor.
        box = GRECT{shape.anchor.x - r, shape.anchor.y - r, shape.anchor.x + r, shape.anchor.y + r};
      }
      // Both ends of this slice fall on the same pixel, so it is drawn as a full ellipse, with one
      // radius line to show where it starts.
      if (full) {
        dc->Ellipse(box);
        GPOINT line[2] = {shape.anchor, PieArcPoint(shape.anchor, shape.radii[i], shape.radii[i], start)};
        dc->Polyline(line, 2);
      } else {
        dc->Pie(box.left, box.top, box.right, box.bottom, start, end);
      }
      continue;
    }
    Pie3DSlice s = MakePie3DSlice(shape, i);
    dc->Polygon(s.top.data(), static_cast<int>(s.top.size()));
    // With the uniform wall fill the walls wait until all tops are drawn and then become a single
    // polygon.
    if (!Flag(rec, PIE_ONE_WALL_FILL) && s.wallPoints.size() >= 2) {
      std::vector<GPOINT> wall = ClosePieWall(s.wallPoints, shape.depth);
      FILLBUNDLE wallFill = GetPieWallFill(rec, slices[i].fill);
      dc->SetFillBundle(&wallFill, t.fills);
      dc->Polygon(wall.data(), static_cast<int>(wall.size()));
    }
  }
  if (threeD && Flag(rec, PIE_ONE_WALL_FILL)) {
    std::vector<GPOINT> wall = PieUniformWall(shape);
    if (wall.size() >= 3) {
      dc->SetFillBundle(&rec.wallFill, t.fills);
      dc->Polygon(wall.data(), static_cast<int>(wall.size()));
    }
  }
  // The texts come after all slices, so that no slice covers the text of an earlier one. Leads
  // change the current line, hence the return to the outline afterwards.
  if (texts) {
    DrawPieTexts(dc, rec, t, shape, cache);
    dc->SetLineBundle(&rec.outline, t.lines);
  }
}


}  // namespace

int PieComputationCount() { return g_computations.load(); }

// Returns an empty vector when no slice has a value, which callers take as no pie; a value of 0
// still counts as a value. Passing sources saves building them for each object, as DrawPieMap
// does; without them a set is built for this one call.
std::vector<double> GetPieSliceValues(const PieMapData& record, DisplayObject* object, PlotLayer* layer,
                                      ChartValueSources* sources)
{
  std::unique_ptr<ChartValueSources> own;
  if (!sources) {
    own = std::make_unique<ChartValueSources>(layer, ColumnsOf(record));
    sources = own.get();
  }
  int n = std::min(record.numSlices, kMaxPieVariables);
  double values[kMaxPieVariables];
  bool has[kMaxPieVariables];
  bool any = false;
  for (int i = 0; i < n; ++i) {
    // DBL_MAX stands for a missing value, even where the source reports success.
    has[i] = sources->Get(i, object, &values[i]) && values[i] != DBL_MAX;
    any = any || has[i];
  }
  if (!any)
    return {};
  return PieCumulativeValues(record, values, has);
}

// Fills each slice's data range first and then the record's, which in mode 0 is the range of the
// sums and otherwise the span of the slice ranges. On false some slices may already hold new
// ranges, so ApplyPieMap and UpdatePieMap pass a copy and drop it on failure.
bool ComputePieDataRanges(PlotLayer* layer, PieMapData* record, int idColumn, bool quiet,
                          std::vector<DataStatistics>* statistics)
{
  ++g_computations;
  // Sized before the loop, so that after a failure the entries not reached hold default
  // statistics.
  if (statistics)
    statistics->assign(static_cast<size_t>(std::max(0, record->numSlices)), DataStatistics{});
  for (int i = 0; i < record->numSlices; ++i) {
    PieSlice& slice = record->Slices()[i];
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, idColumn, slice.column);
    StatisticsOptions options;
    options.kindMask = 7;
    options.global = Flag(*record, PIE_GLOBAL);
    // Negative values follow the same flag here as in PieCumulativeValues, since ranges and slice
    // values have to treat the absolute option alike.
    options.negativeMode = Flag(*record, PIE_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
    DataStatistics s;
    double lo = 0.0, hi = 0.0;
    // One column without usable values fails the whole map; unless quiet, the message names that
    // column by its letters.
    if (ComputeColumnStatistics(*source, options, &lo, &hi, &s, nullptr) <= 0) {
      if (!quiet) {
        const std::string letters = source->GetColumnLetters();
        SET_ERRLOC();
        ReportError(5098, letters.c_str());
      }
      return false;
    }
    slice.dataMin = s.min;
    slice.dataMax = s.max;
    if (statistics)
      (*statistics)[static_cast<size_t>(i)] = s;
  }
  if (record->sizeMapping == 0) {
    // The smallest and largest sum over the objects.
    double lo = DBL_MAX, hi = -DBL_MAX;
    // GetPieSliceValues takes no id column, so the wanted one is set on the layer during the loop
    // and the old one put back afterwards.
    const int oldId = layer->m_idColumn;
    layer->m_idColumn = idColumn;
    if (CDisplayList* list = layer->GetDisplayList())
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        DisplayObject* o = list->GetNextObject(pos);
        if (!o || !o->IsBoundaryObject())
          continue;
        std::vector<double> c = GetPieSliceValues(*record, o, layer);
        // Objects without a value are passed over, so they do not pull the smallest sum down to 0.
        if (c.empty())
          continue;
        lo = std::min(lo, c.back());
        hi = std::max(hi, c.back());
      }
    layer->m_idColumn = oldId;
    // No object had a value, so lo and hi still hold their start values. Equal bounds of 0 make
    // PieDataFraction return full size instead of dividing by zero.
    if (lo > hi)
      lo = hi = 0.0;
    record->rangeMin = lo;
    record->rangeMax = hi;
  } else {
    // Slices ranging over 2 to 10 and 5 to 40 give 2 to 40. ComputePieShape reads this common
    // range in modes 1 and 2, while mode 3 uses each slice's own.
    record->rangeMin = record->Slices()[0].dataMin;
    record->rangeMax = record->Slices()[0].dataMax;
    for (int i = 1; i < record->numSlices; ++i) {
      record->rangeMin = std::min(record->rangeMin, record->Slices()[i].dataMin);
      record->rangeMax = std::max(record->rangeMax, record->Slices()[i].dataMax);
    }
  }
  return true;
}

// Gives n evenly spaced values from dataMin to dataMax: 0 to 100 with n 5 gives 0, 25, 50, 75,
// 100. With zeroMinimum and n 4 the same five are made and the leading 0 is dropped. An n below 1
// counts as 1.
std::vector<double> PieLegendSampleValues(double dataMin, double dataMax, int n, bool zeroMinimum)
{
  if (n < 1)
    n = 1;
  if (zeroMinimum) {
    // One sample more, whose first (of radius 0) is not shown: the last
    // shown sample keeps the exact end value.
    std::vector<double> values = PieLegendSampleValues(dataMin, dataMax, n + 1, false);
    values.erase(values.begin());
    return values;
  }
  std::vector<double> values;
  // A lone sample shows the maximum; this also keeps steps below from being 0.
  if (n == 1) {
    values.push_back(dataMax);
    return values;
  }
  double steps = n - 1;
  double step = (dataMax - dataMin) / steps;
  double start = dataMin, end = dataMax;
  // Large uneven steps become whole numbers so the legend reads better. From 3 to 100 with n 4 the
  // step 32.33 becomes 32, giving 3, 35, 67, 100; the last interval takes up the remainder.
  if (step > 10.0 && step != std::floor(step)) {
    step = std::floor(step);
    start = std::ceil(dataMin);
    end = std::floor(dataMax);
  }
  for (int k = 0; k < n; ++k)
    values.push_back(k == n - 1 ? end : start + k * step);
  return values;
}

// Works on its own copy of the settings and installs it only after the ranges are known. On false
// the layer keeps its former record and id column.
bool ApplyPieMap(PlotLayer* layer, const PieMapData& settings, int idColumn)
{
  // GetPieSliceValues holds its values in arrays of kMaxPieVariables entries, so larger counts
  // must be turned away here.
  if (settings.numSlices < 1 || settings.numSlices > kMaxPieVariables)
    return false;
  CWaitCursor wait;
  std::unique_ptr<PieMapData> record(CopyPie(settings));
  record->SyncSizeMappingFlag();
  // Walls exist only in mode 0. Clearing the flag matters to AddPieLegendWedge, which tests the
  // flag without the mode.
  if (record->sizeMapping != 0)
    record->flags &= ~PIE_3D;
  const int oldId = layer->m_idColumn;
  layer->m_idColumn = idColumn;
  if (!ComputePieDataRanges(layer, record.get(), idColumn, false)) {
    layer->m_idColumn = oldId;
    return false;
  }
  // The columns are read before release, after which the pointer no longer holds the record.
  std::vector<int> columns = ColumnsOf(*record);
  InstallChartMapRecord(layer, record.release(), MAP_PIE, columns);
  return true;
}

bool DrawPieMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  // The pass draws from a copy of the record. Without a pie record the layer is drawn as a plain
  // display list.
  std::unique_ptr<PieMapData> rec = CopyRecordForDrawing<PieMapData>(layer, MAPTYPE_PIE, CopyPie);
  if (!rec)
    return DrawDisplayList(list, dc, rect, selectedOnly);
  // The objects are drawn first, so the pies lie on top of them. When that pass returns false, no
  // pies follow.
  if (!list || !DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return true;
  Tables tables = TablesOf(layer);
  // The cache and the value sources live for this one pass, so text sizes and columns are shared
  // by all its pies.
  PieTextCache cache;
  ChartValueSources sources(layer, ColumnsOf(*rec));
  DrawChartsAndLabels(list, dc, rect, selectedOnly,
                      [&](DisplayObject* o) { DrawPieOfObject(dc, *rec, tables, layer, o, rect, cache, sources); });
  return true;
}

// Gives the page rectangle that DrawPieOfObject would cover for this object, built with the same
// shape and text functions. A change to what is drawn there has to be repeated here. On false, out
// is left untouched.
bool GetPieMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const auto* rec = static_cast<const PieMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIE));
  if (!rec || !object->IsBoundaryObject() || !object->CentroidRef())
    return false;
  std::vector<double> cumulative = GetPieSliceValues(*rec, object, layer);
  PieShape shape;
  if (cumulative.empty() || !ComputePieShape(*rec, cumulative, *object->CentroidRef(), &shape))
    return false;
  *out = shape.rect;
  int half = (rec->outline.width + 1) / 2;
  out->left -= half;
  out->top -= half;
  out->right += half;
  out->bottom += half;
  // Without percentage texts the shape with half its outline is the whole symbol.
  if (!Flag(*rec, PIE_PERCENT) || Flag(*rec, PIE_RADII_VARY) || rec->numSlices < 2)
    return true;
  // The percentage texts and their lead lines, measured on the reference
  // context with the label font as the drawing sets it.
  const double height = PieTextHeight(*rec);
  const FONTBUNDLE font = PieTextFont(*rec);
  GRECT box{static_cast<double>(out->left), static_cast<double>(out->top), static_cast<double>(out->right),
            static_cast<double>(out->bottom)};
  // Grows the box to hold p with a margin on all four sides; it can only get larger, so the order
  // of the calls does not matter.
  auto take = [&box](const GPOINT& p, double grow) {
    box.left = std::min(box.left, p.x - grow);
    box.top = std::min(box.top, p.y - grow);
    box.right = std::max(box.right, p.x + grow);
    box.bottom = std::max(box.bottom, p.y + grow);
  };
  const bool leads = Flag(*rec, PIE_TEXT_OUTSIDE) && Flag(*rec, PIE_TEXT_LEADS) && rec->textOffset != 0;
  const double leadHalf = rec->leadLine.style == 5 ? 0.0 : rec->leadLine.width / 2.0;
  // The margin for a lead's end mark is half the line plus a hundred times the line end scale that
  // DrawPieTexts sets on its context.
  const double endGrow = leadHalf + g_logPerInch * rec->leadEnds.scale / 10.0;
  std::vector<PieText> texts;
  MeasureOnReferenceContext(font, TablesOf(layer).fonts, height,
                            [&](const ChartTextMeasure& measure) { texts = ComputePieTexts(*rec, shape, measure); });
  for (const PieText& text : texts) {
    if (text.text.empty())
      continue;
    if (leads) {
      take(text.edge, leadHalf);
      take(text.savedLeadEnd, leadHalf);
      // The start mark sits at the slice edge and the end mark at the text, so only the end that
      // has a mark gets the wider margin.
      if (rec->leadEnds.start)
        take(text.edge, endGrow);
      if (rec->leadEnds.end)
        take(text.savedLeadEnd, endGrow);
    }
    // the text centred on its anchor, turned by its rotation
    const double a = text.rotation * 3.14159265358979323846 / 180.0;
    // Half extents of a turned rectangle. Absolute values make this hold in all quadrants: a text
    // 40 wide and 10 high, turned by 90 degrees, reaches 5 sideways and 20 up and down.
    const double c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    const double hw = (text.width * c + text.height * sn) / 2.0, hh = (text.width * sn + text.height * c) / 2.0;
    take(GPOINT{text.anchor.x - hw, text.anchor.y - hh}, 0.0);
    take(GPOINT{text.anchor.x + hw, text.anchor.y + hh}, 0.0);
  }
  *out = RECT{static_cast<LONG>(std::floor(box.left)), static_cast<LONG>(std::floor(box.top)),
              static_cast<LONG>(std::ceil(box.right)), static_cast<LONG>(std::ceil(box.bottom))};
  return true;
}

// Fills out with count points on the ellipse in the box, centred on the bottom: an angle of 72
// runs from 234 to 306 degrees. The caller provides room for count points. Fewer than two points
// or a flat box return false before anything is written.
bool ComputeLegendWedgePoints(double angle, int count, GPOINT* out, const GRECT& box)
{
  const double a = std::fabs(box.right - box.left) / 2, b = std::fabs(box.bottom - box.top) / 2;
  if (count < 2 || a == 0 || b == 0)
    return false;
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  double start = std::fmod(270.0 - angle / 2, 360.0), end = std::fmod(270.0 + angle / 2, 360.0);
  if (start < 0)
    start += 360.0;
  if (end < 0)
    end += 360.0;
  // After the reduction to 0..360 the end can lie before the start: an angle of 200 gives 170 and
  // 10, and the end becomes 370. A full circle becomes 90 to 450.
  if (end <= start)
    end += 360.0;
  const double radian = 3.14159265358979323846 / 180.0;
  // Tests for an angle within 0.005 radian of the target or one full turn past it, because degrees
  // here can exceed 360.
  auto near = [&](double v, double target) { return std::fabs(std::remainder(v - target * radian, 720 * radian)) < 0.005 ||
                                                    std::fabs(std::remainder(v - (target + 360) * radian, 720 * radian)) < 0.005; };
  for (int i = 0; i < count; ++i) {
    const double degrees = start + (end - start) * i / (count - 1);
    const double v = degrees * radian;
    double x, y;
    // The tangent grows without bound at 90 and 270 degrees, so these two points are set directly.
    if (near(v, 90)) {
      x = 0, y = -b;  // the top middle (y runs down the page)
    } else if (near(v, 270)) {
      x = 0, y = b;  // the bottom middle
    } else {
      const double t = std::tan(v);
      // Here the angle is the true direction from the centre, unlike in PieArcPoint. Putting y = x
      // * t into the ellipse equation gives this x, which is always positive; the sign for the
      // left half is set next, and y must be computed after that.
      x = a * b / std::sqrt(b * b + a * a * t * t);
      if ((degrees > 90 && degrees < 270) || (degrees > 450 && degrees < 630))
        x = -x;
      y = -x * t;
    }
    out[i] = GPOINT{cx + x, cy + y};
  }
  return true;
}

namespace {

// The points must not be empty, as the first one starts the bounds. Rounding goes outward, so the
// rectangle covers them all.
RECT RectOfPoints(const std::vector<GPOINT>& points)
{
  double l = points[0].x, t = points[0].y, r = l, b = t;
  for (const GPOINT& p : points) {
    l = std::min(l, p.x), r = std::max(r, p.x);
    t = std::min(t, p.y), b = std::max(b, p.y);
  }
  return RECT{static_cast<LONG>(std::floor(l)), static_cast<LONG>(std::floor(t)), static_cast<LONG>(std::ceil(r)),
              static_cast<LONG>(std::ceil(b))};
}

void AddLegendArea(LegendLayout* layout, std::vector<GPOINT> points, const LINEBUNDLE& line, const FILLBUNDLE& fill)
{
  LegendItem item;
  item.kind = LegendItem::AREA;
  // The rectangle is taken before the points are moved into the item.
  item.rect = RectOfPoints(points);
  item.points = std::move(points);
  item.line = line;
  item.fill = fill;
  layout->Add(item);
}

// Whole page units, rounded to the nearest: 125 thousandths at 300 units per inch give 38, where
// the pie geometry itself works with 37.5.
int PageUnits(int thousandths) { return MulDiv(g_logPerInch, thousandths, 1000); }

}  // namespace

// Adds a wedge that hangs from the middle of the box down to its bottom and, for a 3-D pie, a wall
// of the minimum height under its arc. Returns false with nothing added when the box has no width
// or height.
bool AddPieLegendWedge(const PieMapData& record, LegendLayout* layout, const LINEBUNDLE& line, const FILLBUNDLE& fill,
                       double angle, const GRECT& box)
{
  GPOINT arc[40];
  if (!ComputeLegendWedgePoints(angle, 40, arc, box))
    return false;
  const GPOINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  std::vector<GPOINT> wedge;
  // The centre comes first and last, which closes the outline.
  wedge.push_back(centre);
  wedge.insert(wedge.end(), arc, arc + 40);
  wedge.push_back(centre);
  AddLegendArea(layout, std::move(wedge), line, fill);
  if (record.flags & PIE_3D) {
    const std::vector<GPOINT> front(arc, arc + 40);
    AddLegendArea(layout, ClosePieWall(front, PageUnits(record.minWallHeight)), line, GetPieWallFill(record, fill));
  }
  return true;
}

// Finds the slice radii of legend sample k, where 0 is the smallest and steps the largest, and how
// far they reach from the centre. The slices are laid out at equal angles, just as
// AddPieLegendSample draws them.
PieLegendSampleBounds GetPieLegendSampleBounds(int k, double cx, double cy, int steps, const PieMapData& record)
{
  PieLegendSampleBounds out;
  const int count = record.numSlices;
  const bool atZero = (record.flags & PIE_MIN_RADIUS_AT_ZERO) != 0;
  const bool root = (record.flags & PIE_SQRT_RADIUS) != 0;
  // At least 1, since the fractions below divide by it.
  const double N = steps > 0 ? steps : 1;
  double l = 0, r = 0, u = 0, d = 0;
  for (int i = 0; i < count; ++i) {
    const PieSlice& s = record.Slices()[i];
    const double g = PageUnits(s.minRadius), h = PageUnits(s.maxRadius);
    double radius;
    if (record.sizeMapping == 1 || record.sizeMapping == 2) {
      const double span = record.rangeMax - record.rangeMin;
      // In modes 1 and 2 the slices share the record's range, so a slice's own minimum and maximum
      // first become radii. With a range of 0 to 100, radii 100 to 300 and data from 25 to 75, R0
      // is 150 and R1 is 250, and the middle sample has 200.
      auto linear = [&](double v) { return span != 0 ? g + (h - g) * (v - record.rangeMin) / span : h; };
      const double R0 = linear(s.dataMin), R1 = linear(s.dataMax), D = R1 - R0;
      double F = R0 == R1 ? 1.0 : atZero && R1 != 0 ? ((D / N) * k) / R1 : k / N;
      if (root)
        F = std::sqrt(std::fabs(F));
      radius = R0 + F * D;
    } else {
      // In mode 3 the slice's own range covers its full radii, so the sample runs straight from
      // the minimum to the maximum radius.
      double F = g == h ? 1.0 : atZero && h != 0 ? ((h - g) / N * k) / h : k / N;
      if (root)
        F = std::sqrt(std::fabs(F));
      radius = g + F * (h - g);
    }
    out.radii.push_back(radius);
    const double from = i * 360.0 / count, to = (i + 1) * 360.0 / count;
    std::vector<double> angles{from, to};
    // Where an arc crosses a quarter angle it reaches further than at its ends, so these points
    // count as well.
    for (double q : {90.0, 180.0, 270.0})
      if (q > from && q < to)
        angles.push_back(q);
    for (double q : angles) {
      const GPOINT p = PieArcPoint(GPOINT{0, 0}, radius, radius, q);
      // Distances from the centre, starting at 0 and never negative, so the extents always include
      // the centre itself.
      l = std::max(l, -p.x), r = std::max(r, p.x);
      u = std::max(u, -p.y), d = std::max(d, p.y);
    }
  }
  out.bounds = RECT{static_cast<LONG>(std::floor(cx - l)), static_cast<LONG>(std::floor(cy - u)),
                    static_cast<LONG>(std::ceil(cx + r)), static_cast<LONG>(std::ceil(cy + d))};
  // Rounded up to whole units, so that the space reserved from them is not too small.
  out.left = static_cast<int>(std::ceil(l)), out.right = static_cast<int>(std::ceil(r));
  out.up = static_cast<int>(std::ceil(u)), out.down = static_cast<int>(std::ceil(d));
  return out;
}

// Adds the items of one sample. Mode 0 takes its size from box; the other modes take it from
// centre and radii. Returns false if no item was added, and outRect gets the union of the items
// added here.
bool AddPieLegendSample(const PieMapData& record, LegendLayout* layout, const GRECT& box, const GPOINT& centre,
                        const std::vector<double>& radii, double depth, RECT* outRect)
{
  // Items already in the layout belong to earlier entries; those from this index on are this
  // sample's.
  const size_t first = layout->items.size();
  const int count = record.numSlices;
  const bool solid3D = (record.flags & PIE_3D) != 0 && record.sizeMapping == 0;
  GRECT outer = box;
  // A single variable with its own radius has no useful box, so a square is made about the centre.
  if (count == 1 && record.sizeMapping != 0) {
    const double radius = radii.empty() ? 0.0 : radii[0];
    outer = GRECT{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
  }
  const GPOINT boxCentre{(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2};
  const double rx = (outer.right - outer.left) / 2, ry = (outer.bottom - outer.top) / 2;
  if (count == 1) {
    const FILLBUNDLE& fill = record.Slices()[0].fill;
    if (!solid3D) {
      LegendItem circle;
      circle.kind = LegendItem::CIRCLE;
      circle.rect = RECT{static_cast<LONG>(std::lround(outer.left)), static_cast<LONG>(std::lround(outer.top)),
                         static_cast<LONG>(std::lround(outer.right)), static_cast<LONG>(std::lround(outer.bottom))};
      circle.fill = fill;
      circle.line = record.outline;
      layout->Add(circle);
    } else {
      std::vector<GPOINT> upper, lower;
      PieArcPoints(boxCentre, rx, ry, 0, 180, 100, &upper);
      // The lower half, from 180 to 360 degrees, serves twice: it completes the top outline and
      // forms the top edge of the wall.
      PieArcPoints(boxCentre, rx, ry, 180, 360, 100, &lower);
      std::vector<GPOINT> top = upper;
      top.insert(top.end(), lower.begin(), lower.end());
      top.push_back(top.front());
      AddLegendArea(layout, std::move(top), record.outline, fill);
      AddLegendArea(layout, ClosePieWall(lower, depth), record.outline, GetPieWallFill(record, fill));
    }
  } else {
    // equal slices from 0 degrees counter-clockwise
    const double sweep = 360.0 / count;
    // Same density as PieArcPointCount: five slices sweep 72 degrees and get 40 points each.
    const int points = std::max(2, static_cast<int>(sweep * 5 / 9));
    // Filled only as far as MakePie3DSlice reads it; radii and cumulative stay empty, so this
    // shape does not suit the text functions.
    PieShape shape;
    shape.box = box;
    shape.anchor = boxCentre;
    shape.depth = depth;
    for (int i = 0; i < count; ++i)
      shape.endAngles.push_back((i + 1) * sweep);
    std::vector<GPOINT> walls;
    for (int i = 0; i < count; ++i) {
      const PieSlice& s = record.Slices()[i];
      const double from = i * sweep, to = (i + 1) * sweep;
      const bool own = record.sizeMapping != 0;
      // A missing radius counts as 0. In mode 0 all slices share the half width of the box.
      const double radius = own ? (i < static_cast<int>(radii.size()) ? radii[i] : 0.0) : rx;
      const GPOINT c = own ? centre : boxCentre;
      // A slice of radius 0 has no area. In a flat sample an empty circle at the centre stands for
      // it, so the sample still has an item and does not count as failed.
      if (radius == 0.0) {
        if (!solid3D) {
          LegendItem dot;
          dot.kind = LegendItem::CIRCLE;
          dot.rect = RECT{static_cast<LONG>(c.x), static_cast<LONG>(c.y), static_cast<LONG>(c.x), static_cast<LONG>(c.y)};
          dot.fill = s.fill;
          dot.line = record.outline;
          layout->Add(dot);
        }
        continue;
      }
      std::vector<GPOINT> arc;
      PieArcPoints(c, radius, own ? radius : ry, to, from, points, &arc);
      std::vector<GPOINT> slice = arc;
      slice.push_back(c);
      slice.push_back(arc.front());
      AddLegendArea(layout, std::move(slice), record.outline, s.fill);
      if (solid3D && to > 180.0) {
        Pie3DSlice front = MakePie3DSlice(shape, i);
        if (record.flags & PIE_ONE_WALL_FILL) {
          // Reversed for the same reason as in PieUniformWall: the pieces must join into one chain
          // of rising angle.
          walls.insert(walls.end(), front.wallPoints.rbegin(), front.wallPoints.rend());
        } else if (front.wallPoints.size() >= 2) {
          AddLegendArea(layout, ClosePieWall(front.wallPoints, depth), record.outline, GetPieWallFill(record, s.fill));
        }
      }
    }
    if (solid3D && walls.size() >= 2) {
      // A shared wall takes at most 105 points. Four slices give two front arcs of 50 points, 100
      // in all, which fits.
      if (walls.size() > 105) {
        SET_ERRLOC();
        ThrowError(-1);
      }
      AddLegendArea(layout, ClosePieWall(walls, depth), record.outline, record.wallFill);
    }
  }
  if (outRect) {
    // Starts from the first added item and not from an empty rectangle, which would stretch the
    // union to the page origin.
    RECT r = layout->items.size() > first ? layout->items[first].rect : RECT{0, 0, 0, 0};
    for (size_t i = first; i < layout->items.size(); ++i) {
      const RECT& e = layout->items[i].rect;
      r.left = std::min(r.left, e.left), r.top = std::min(r.top, e.top);
      r.right = std::max(r.right, e.right), r.bottom = std::max(r.bottom, e.bottom);
    }
    *outRect = r;
  }
  return layout->items.size() > first;
}

// Lays out the legend in two blocks: a wedge and a name for each variable, then the size samples
// with their values. Texts and samples are measured first, because both blocks share columns.
// Returns false without a pie record or when a wedge or sample cannot be made; items added before
// that stay in the layout.
bool BuildPieMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const PieMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIE));
  if (!rec)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  // A fifth of an inch, half the side of a wedge's box.
  const int unit = MulDiv(g_logPerInch, 200, 1000);
  const int gap = layout->gap;
  const bool solid3D = (rec->flags & PIE_3D) != 0 && rec->sizeMapping == 0;
  // Flat pies get wall heights of 0, so the position formulas below serve both kinds.
  const int maxWall = solid3D ? PageUnits(rec->maxWallHeight) : 0;
  const int minWall = solid3D ? PageUnits(rec->minWallHeight) : 0;
  const bool ownRanges = rec->sizeMapping >= 1;
  // The arrangement: variable entries stacked or side by side, size samples
  // stacked or side by side, texts left of their samples when stacked;
  // several variables sized by their own ranges keep their samples side by
  // side.
  WORD options = layout->options;
  if (rec->numSlices >= 2 && ownRanges)
    options = static_cast<WORD>(options & ~(LEG_VERT_SAMPLES | LEG_VERT_SAMPLE_LABEL));
  const bool varsStacked = (options & LEG_VERT_VARS) != 0;
  const bool samplesStacked = (options & LEG_VERT_SAMPLES) != 0;
  const bool textLeft = (options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  const bool turned = (options & LEG_VERT_SAMPLE_LABEL) != 0;
  const bool ascending = (options & LEG_ASCEND) != 0;
  // Half the outline is added to keep the line within the start corner.
  const int x0 = layout->start.x + rec->outline.width / 2;
  int x = x0;
  int y = layout->start.y + rec->outline.width / 2;
  std::vector<int> order;
  // Without LEG_ASCEND the variables run from last to first. Entry i of names belongs to slice
  // order[i], so both lists must be walked together.
  for (int i = 0; i < rec->numSlices; ++i)
    order.push_back(ascending ? i : rec->numSlices - 1 - i);
  // The variables' names: the widest (the tallest for turned names side by
  // side) is T.
  std::vector<std::string> names;
  int widestName = 0;
  for (int k : order) {
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, rec->Slices()[k].column);
    names.push_back(source->GetColumnCaption());
    widestName = std::max(widestName, turned && !varsStacked ? textHeight : layout->MeasureText(names.back(), textHeight));
  }
  // The sample steps: with every minimum radius 0 one sample more, whose
  // first (of radius 0) is not shown.
  int minimumRadii = 0;
  for (int i = 0; i < rec->numSlices; ++i)
    minimumRadii += rec->Slices()[i].minRadius;
  // With three samples and all minimum radii 0, total is 4 and the indices are 1, 2, 3; index 0
  // would be a pie of no size.
  const bool zeroMinimum = minimumRadii == 0;
  const int shown = std::max(1, layout->samples);
  const int total = shown + (zeroMinimum ? 1 : 0);
  double lo = rec->sizeMapping == 0 ? rec->rangeMin : rec->Slices()[0].dataMin;
  double hi = rec->sizeMapping == 0 ? rec->rangeMax : rec->Slices()[0].dataMax;
  int steps = std::max(1, total - 1);
  {
    // Uses the same step rounding as PieLegendSampleValues. For 219 over 20 steps, 10.95 is cut to
    // 10 and steps becomes 21, which then sets the radius fractions of mode 0.
    const double step = (hi - lo) / steps;
    if (step > 10.0 && step != std::floor(step))
      steps = std::max(1, static_cast<int>((hi - lo) / std::floor(step)));
  }
  std::vector<int> indices;
  for (int k = zeroMinimum ? 1 : 0; k < total; ++k)
    indices.push_back(k);
  const std::vector<double> sums = PieLegendSampleValues(lo, hi, shown, zeroMinimum);
  // each sample's labels: the sum (mode 0) or one value per variable
  std::vector<std::vector<std::string>> labels(indices.size());
  int widestLabel = 0;
  std::vector<int> sampleWidest(indices.size(), 0);
  for (size_t n = 0; n < indices.size(); ++n) {
    const int k = indices[n];
    if (!ownRanges) {
      labels[n].push_back(vkc::FormatNumberString(&layout->numberFormat, sums[std::min(n, sums.size() - 1)]));
    } else {
      for (int j : order) {
        const PieSlice& s = rec->Slices()[j];
        // The last sample takes dataMax itself, so that rounding cannot change the printed
        // maximum.
        const double v = k + 1 == total ? s.dataMax : s.dataMin + k * (s.dataMax - s.dataMin) / std::max(1, total - 1);
        labels[n].push_back(vkc::FormatNumberString(&layout->numberFormat, v));
      }
    }
    for (const std::string& t : labels[n])
      sampleWidest[n] = std::max(sampleWidest[n], layout->MeasureText(t, textHeight));
    widestLabel = std::max(widestLabel, sampleWidest[n]);
  }
  // modes 1 to 3: the largest extents of the samples about their centres
  int left = 0, right = 0, up = 0, down = 0;
  std::vector<PieLegendSampleBounds> bounds;
  if (ownRanges)
    for (int k : indices) {
      // Measured about the origin, as only the reach to the four sides matters. The largest values
      // let all samples share one centre line and column width.
      bounds.push_back(GetPieLegendSampleBounds(k, 0, 0, std::max(1, total - 1), *rec));
      left = std::max(left, bounds.back().left), right = std::max(right, bounds.back().right);
      up = std::max(up, bounds.back().up), down = std::max(down, bounds.back().down);
    }
  const int rmin = PageUnits(rec->Slices()[0].minRadius);
  const int rmax = PageUnits(rec->Slices()[0].maxRadius);
  // One column holds both the names and the sample values when they are stacked, so the wider of
  // the two decides.
  const int W = std::max(widestLabel, widestName);

  // The variables: a 72-degree wedge in each fill with the variable's name.
  int rowBottom = y;
  for (size_t i = 0; i < order.size(); ++i) {
    const int k = order[i];
    const std::string& text = names[i];
    const int width = layout->MeasureText(text, textHeight);
    RECT box;
    LegendItem name;
    name.kind = LegendItem::TEXT;
    name.text = text;
    if (!varsStacked) {
      // Side by side: a column as wide as the name (0.4 inch at least), the
      // wedge centred over the name.
      const int c = std::max(turned ? textHeight : width, 2 * unit);
      box = RECT{x + c / 2 - unit, y, x + c / 2 + unit, y + 2 * unit + maxWall};
      const int ty = box.bottom + gap;
      // A turned text swaps its sides: the rectangle is one text height wide and as tall as the
      // text is long.
      name.rect = turned ? RECT{x + c / 2 - textHeight / 2, ty, x + c / 2 + textHeight / 2, ty + width}
                         : RECT{x + c / 2 - width / 2, ty, x + c / 2 + width / 2, ty + textHeight};
      if (turned)
        name.angle = -90.0;
    } else {
      int bx;
      if (!samplesStacked)
        bx = textLeft ? x + widestName + gap : x;
      else if (ownRanges)
        bx = textLeft ? x + gap + W + left - unit : x + left - unit;
      else
        bx = textLeft ? x + gap - unit + W + rmax : x + rmax - unit;
      box = RECT{bx, y, bx + 2 * unit, y + 2 * unit + maxWall};
      const int ty = (box.bottom + y) / 2 - textHeight / 2;
      if (textLeft) {
        // Names end where the sample values end, so both form one right-aligned column.
        const int tx = samplesStacked ? x + W : x + widestName;
        name.rect = RECT{tx - width, ty, tx, ty + textHeight};
        name.rightAligned = true;
      } else {
        const int tx = !samplesStacked ? x + 2 * unit + gap
                       : ownRanges     ? x + left + right + gap
                                       : x + 2 * rmax + gap;
        name.rect = RECT{tx, ty, tx + width, ty + textHeight};
      }
    }
    // The wedge takes the square at the top of the box; the strip of height maxWall below it is
    // left for the wall.
    const GRECT wedgeBox{double(box.left), double(box.top), double(box.right), double(box.top + 2 * unit)};
    if (!AddPieLegendWedge(*rec, layout, rec->outline, rec->Slices()[k].fill, 72.0, wedgeBox))
      return false;
    layout->Add(name);
    if (!varsStacked) {
      x = std::max(box.right, name.rect.right) + gap;
      rowBottom = std::max<int>(rowBottom, name.rect.bottom);
    } else {
      y = std::max(box.bottom, name.rect.bottom) + gap;
      rowBottom = y;
    }
  }

  // The size samples, one spacing below the entries.
  x = x0;
  // Stacked entries have already added a gap after the last one, so only a row of entries needs
  // one here.
  const int y0 = (varsStacked ? rowBottom : rowBottom + gap);
  y = y0;
  // Several variables with samples side by side and upright values form a table: one column per
  // sample, one row per variable.
  const bool table = rec->numSlices >= 2 && ownRanges && !samplesStacked && !turned;
  const int labelLine = ownRanges ? y0 + up + down + gap : solid3D ? y0 + rmax + maxWall + gap : y0 + 2 * rmax + gap;
  const int rowStep = std::max(textHeight, unit) + gap / 2;
  if (table) {
    // the first sample's wedges name the rows of values
    for (size_t j = 0; j < order.size(); ++j) {
      const int rowTop = labelLine + static_cast<int>(j) * rowStep;
      // The wedge hangs down from the middle of its box, so a box starting one unit above the row
      // puts the wedge within the row.
      const GRECT wedgeBox{double(x0), double(rowTop - unit), double(x0 + 2 * unit), double(rowTop + unit)};
      if (!AddPieLegendWedge(*rec, layout, rec->outline, rec->Slices()[order[j]].fill, 72.0, wedgeBox))
        return false;
    }
    x += 2 * unit + gap;
  }
  std::vector<size_t> sampleOrder;
  // Only the order of placement changes; n still selects the matching labels, widths and bounds.
  for (size_t n = 0; n < indices.size(); ++n)
    sampleOrder.push_back(ascending ? n : indices.size() - 1 - n);
  for (size_t n : sampleOrder) {
    const int k = indices[n];
    // Equal radii give the full size. Otherwise, with rmin 0, rmax 90 and 3 steps, sample 1 has a
    // radius of 30, or 51 with the square root flag.
    const double f0 = rmin == rmax ? 1.0 : static_cast<double>(k) / steps;
    const double f = (rec->flags & PIE_SQRT_RADIUS) ? std::sqrt(std::fabs(f0)) : f0;
    const int r = static_cast<int>(rmin + std::min(1.0, f) * (rmax - rmin));
    const int depth = solid3D ? static_cast<int>(minWall + std::min(1.0, f) * (maxWall - minWall)) : 0;
    const int ry = solid3D ? r / 2 : r;
    const int width = sampleWidest[n];
    const int c = ownRanges ? std::max(turned ? textHeight : width, left + right)
                            : std::max(turned ? textHeight : width, 2 * r);
    GRECT box{0, 0, 0, 0};
    GPOINT centre{0, 0};
    std::vector<double> radii;
    if (ownRanges)
      radii = bounds[n].radii;
    int labelY = 0, labelX = 0;
    bool rightAligned = false;
    if (!samplesStacked) {
      if (ownRanges) {
        centre = GPOINT{double(x + c / 2), double(y0 + up)};
      } else {
        // Flat samples are centred on the line y0 + rmax. In 3-D a thinner wall lowers the box by
        // the missing depth, so the lower edges of the walls are what share a centre line.
        const double top = y0 + rmax - ry + (solid3D ? maxWall - depth : 0);
        box = GRECT{double(x + c / 2 - r), top, double(x + c / 2 + r), top + 2 * ry};
      }
      labelX = x + c / 2;
      labelY = labelLine;
    } else {
      const int sx = textLeft ? x + (varsStacked ? W : widestLabel) + gap : x;
      const int reach = ownRanges ? left : rmax;
      if (ownRanges)
        centre = GPOINT{double(sx + reach), double(y + up)};
      else
        box = GRECT{double(sx + rmax - r), double(y), double(sx + rmax + r), double(y + 2 * ry)};
      // With texts on the left this is the right edge of the value, otherwise its left edge;
      // rightAligned tells the label code which.
      labelX = textLeft ? x + (varsStacked ? W : widestLabel) : ownRanges ? x + left + right + gap : x + 2 * rmax + gap;
      rightAligned = textLeft;
      // The depth is included, so the value stands level with the middle of the whole body and not
      // of the top ellipse.
      labelY = ownRanges ? static_cast<int>(centre.y) : static_cast<int>((box.top + box.bottom + depth) / 2);
    }
    RECT made{0, 0, 0, 0};
    if (!AddPieLegendSample(*rec, layout, box, centre, radii, depth, &made))
      return false;
    for (size_t j = 0; j < labels[n].size(); ++j) {
      const std::string& text = labels[n][j];
      const int w = layout->MeasureText(text, textHeight);
      LegendItem label;
      label.kind = LegendItem::TEXT;
      label.text = text;
      if (!samplesStacked) {
        // Table rows use the same rowStep as the wedges beside them, which keeps each value level
        // with its variable.
        const int ty = labelY + static_cast<int>(j) * (table ? rowStep : textHeight);
        label.rect = turned ? RECT{labelX - textHeight / 2, ty, labelX + textHeight / 2, ty + w}
                            : RECT{labelX - w / 2, ty, labelX + w / 2, ty + textHeight};
        if (turned)
          label.angle = -90.0;
      } else {
        const int ty = labelY - textHeight / 2 + static_cast<int>(j) * textHeight;
        label.rect = rightAligned ? RECT{labelX - w, ty, labelX, ty + textHeight} : RECT{labelX, ty, labelX + w, ty + textHeight};
        label.rightAligned = rightAligned;
      }
      layout->Add(label);
      // The labels widen the sample's rectangle, so the next stacked sample starts below whichever
      // reaches further down.
      made.right = std::max(made.right, label.rect.right);
      made.bottom = std::max(made.bottom, label.rect.bottom);
    }
    if (!samplesStacked)
      x += c + gap;
    else
      y = made.bottom + gap;
  }
  return true;
}

// Recomputes the ranges after a data change and installs a new record. Returns false, with the
// layer untouched, if there is no pie record or the change does not concern its columns.
bool UpdatePieMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const PieMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIE));
  if (!current)
    return false;
  // More slices than the fixed value arrays hold cannot be computed, so this is raised as an error
  // before any values are read.
  if (current->numSlices > kMaxPieVariables) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (!ChangedRangeConcerns(layer, ColumnsOf(*current), changedRange))
    return false;
  CWaitCursor wait;
  std::unique_ptr<PieMapData> rec(CopyPie(*current));
  // If a column no longer has usable values, the pie map is taken off the layer instead of being
  // shown with old ranges.
  if (!ComputePieDataRanges(layer, rec.get(), layer->m_idColumn, false)) {
    layer->ResetToBaseMap();
    return false;
  }
  InstallLayerRecord(layer, rec.release(), MAP_PIE);
  // the objects' bounds take in their new symbols
  UpdateLayerMapObjects(layer, false, false);
  return true;
}

// Loading rebuilds the record that came with the layer, without a dialog. Otherwise the user edits
// the map, through the installed runner if there is one and else through RunPieMapSheet.
bool EditPieMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_runner ? RunChartMapRoad(layer, PrepareLayerForMap, g_runner) : RunPieMapSheet(layer, dataPath);
  // The cast gives null for a record of another map type as well as for none, and both end in
  // false.
  auto* rec = dynamic_cast<PieMapData*>(layer->GetMapTypeData());
  if (!rec)
    return false;
  return RebuildLoadedChartRecord(layer, rec, MAPTYPE_PIE, ColumnsOf(*rec), dataPath);
}

// Passing null brings back the built-in sheet.
void SetPieMapSheetRunner(PieSheetRunner run) { g_runner = run; }

// Ties the pie functions to MAP_PIE, and has to run before the map-type dispatch can draw, edit or
// update a pie map through these entries.
void RegisterPieMap()
{
  MapTypeEntries entries;
  entries.edit = EditPieMap;
  entries.legend = BuildPieMapLegend;
  entries.symbolRect = GetPieMapSymbolRect;
  entries.update = UpdatePieMap;
  RegisterChartMapType(MAP_PIE, DrawPieMap, entries);
}
