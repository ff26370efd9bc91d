// The dot density map.
#include "maps/DotDensity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "base/ClampInt.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/DotDensityDlg.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "vkwks/WksEngine.h"
#include "win/crt.h"

namespace {

// While null, EditDensityMap falls back to RunDensityMapDialog.
bool (*g_densityDialog)(PlotLayer*, const char*) = nullptr;

// Returns a new record that the caller owns.
DensityMapData* CopyDensity(const DensityMapData& source)
{
  auto* copy = new DensityMapData;
  copy->CopyFrom(source);
  return copy;
}

// A null rect means no clipping. Legends and scales are left out of both drawing passes.
bool SkipForDrawing(DisplayObject* o, const RECT* rect, bool selectedOnly)
{
  return !o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected()) ||
         (rect && !RectsIntersect(&o->m_bounds, rect));
}

// Ties the dot pattern to the area's own value, so a redraw repeats it. Areas with equal values
// share one random sequence, though it is scaled to each area's bounds. A missing value gives seed
// 1.
unsigned SeedOf(DisplayObject* area)
{
  const double* field = area->ValueRef();
  if (!field || *field == DBL_MAX || std::isnan(*field))
    return 1;
  return static_cast<unsigned>(ClampDoubleToInt(*field));
}

}  // namespace

// Rounds to the nearest whole dot: 1250 at 100 units per dot is 12.5 and gives 13, while 1234
// gives 12. The negated test also turns a NaN dot value into zero dots.
int DensityDotCount(const DensityMapData& rec, double value)
{
  if (!(rec.dotValue > 0.0))
    return 0;
  const double dots = value / rec.dotValue;
  // Unless the dot sum is prescribed, an area that would need more than 5000 dots after this test
  // gets none at all, rather than a capped number.
  if (!(rec.flags & DENSITY_DOT_SUM) && dots > 5000.5)
    return 0;
  const double n = std::floor(dots + 0.5);
  // The upper bound keeps the conversion to int in range; a NaN fails the first comparison and
  // yields 0.
  return n > 0 && n < 2147483647.0 ? static_cast<int>(n) : 0;
}

// Derives the units per dot from the data: the sum divided by dotSum, or the maximum divided by
// maxDots, so a maximum of 5000 with 50 dots gives 100. On failure the layer is reset to a base
// map, so pass a copy of the record and not the one the layer holds.
bool RecomputeDensityDotValue(PlotLayer* layer, DensityMapData* rec)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->varColumn);
  StatisticsOptions options;
  options.kindMask = 1;
  options.global = (rec->flags & DENSITY_GLOBAL) != 0;
  options.negativeMode = (rec->flags & DENSITY_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  DataStatistics stats;
  double lo, hi;
  const int n = ComputeColumnStatistics(*values, options, &lo, &hi, &stats, nullptr);
  if (n > 0 && stats.max > 0.0 && stats.min >= 0.0) {
    // The lower bound of 1 avoids a division by zero when the record asks for no dots.
    if (rec->flags & DENSITY_DOT_SUM)
      rec->dotValue = stats.sum / std::max(1, rec->dotSum);
    else
      rec->dotValue = stats.max / std::max(1, rec->maxDots);
    return true;
  }
  // Message 5098 is for a column without usable values; other failures reach the reset below
  // without it.
  if (n == 0) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  layer->ResetToBaseMap();
  return false;
}

// Scatters dots by rejection: random points in the bounding box are kept only if they fall inside
// the area. h is half the marker size in page units, and 0 selects single device pixels.
bool DrawDensityDots(CProgressGDC* dc, DisplayObject* object, MapValueSource& values, const DensityMapData& rec,
                     int h, bool hiddenThemes, CrtRandom& generator)
{
  auto* area = dynamic_cast<DL_Area*>(object);
  if (!area || (dc->GetGDCType() == 5 && dc->GetOutputCaps(10014)) || (area->IsHidden() && !hiddenThemes))
    return true;
  double v = 0.0;
  if (!values.GetObjectValue(area, &v) || v == DBL_MAX || std::isnan(v))
    return true;
  bool negative = false;
  // Negative values count only in absolute mode; the sign is remembered just for choosing the
  // colours.
  if (v < 0.0) {
    if (!(rec.flags & DENSITY_ABSOLUTE))
      return true;
    v = -v;
    negative = (rec.flags & DENSITY_NEG_COLORS) != 0;
  }
  const int n = DensityDotCount(rec, v);
  if (n <= 0)
    return true;
  MARKERBUNDLE marker;
  marker.CopyFields(rec.dotSymbol);
  if (negative) {
    marker.fillColor = rec.negativeFillColor;
    marker.lineColor = rec.negativeEdgeColor;
  }
  CPlotDoc* doc = dynamic_cast<CPlotDoc*>(area->GetDocument());
  dc->SetMarkerBundle(&marker, doc ? &doc->GetFontTable() : nullptr, 2.0 * h);
  // Reseeding per area makes its dots independent of drawing order and of which other areas are
  // drawn. In random mode the generator simply runs on from area to area.
  if (!(rec.flags & DENSITY_RANDOM))
    generator.Seed(SeedOf(area));
  const RECT& b = area->m_bounds;
  // 64-bit extents keep the product with a random number up to 32767 from overflowing below.
  const int64_t width = static_cast<int64_t>(b.right) - b.left;
  const int64_t height = static_cast<int64_t>(b.bottom) - b.top;
  int accepted = 0;
  // Thirty tries per dot bound the loop, so 10 dots allow 300 points. A thin or ragged area that
  // fills little of its box may therefore end up with fewer dots than computed.
  const int64_t attempts = 30LL * n;
  for (int64_t a = 0; a < attempts && accepted < n; ++a) {
    const int r1 = generator.Next();
    const int r2 = generator.Next();
    // Maps the random number linearly onto the box: left 1000, width 600 and r1 = 16384 give 1000
    // + 300 = 1300.
    const double x = static_cast<double>(b.left + r1 * width / 32767);
    const double y = static_cast<double>(b.top + r2 * height / 32767);
    bool inside;
    if (h == 0) {
      const GPOINT p{x, y};
      inside = area->ContainsPoints(nullptr, &p, 1, false);
    } else {
      // Testing the corners of the marker's box, not just its centre, keeps symbols from spilling
      // over the area's outline.
      const GPOINT corners[4] = {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
      inside = area->ContainsPoints(nullptr, corners, 4, false);
    }
    if (!inside)
      continue;
    ++accepted;
    const GPOINT p{x, y};
    if (h > 0) {
      dc->DrawMarker(&p, 1);
    } else {
      // One device pixel: a filled square of a pixel's size in page units.
      POINT d{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
      dc->LPtoDP(&d, 1);
      POINT corner[2] = {d, {d.x + 1, d.y + 1}};
      dc->DPtoLP(corner, 2);
      FILLBUNDLE fill;
      InitFillBundle(&fill, negative ? rec.negativeFillColor : marker.lineColor, 16777215, 2, -2, 1.0, 2);
      LINEBUNDLE line;
      InitLineBundle(&line, negative ? rec.negativeEdgeColor : marker.lineColor, 5, 0);
      dc->SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
      dc->SetFillBundle(&fill, doc ? &doc->GetFillPatternTable() : nullptr);
      dc->Rectangle(corner[0].x, corner[0].y, corner[1].x, corner[1].y);
    }
  }
  return true;
}

// Draws in two passes: first every object except ID labels, then the dots together with those
// labels. This keeps later area fills from covering dots that are already drawn.
bool DrawDensityMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<DensityMapData> rec =
      CopyRecordForDrawing<DensityMapData>(layer, MAPTYPE_DENSITY, CopyDensity);
  if (!rec) {
    // Without a density record the layer is drawn as a plain map; if there is a record but no copy
    // of it came back, nothing is drawn.
    if (!GetLayerRecordOfType(layer, MAPTYPE_DENSITY))
      return DrawDisplayList(list, dc, rect, selectedOnly);
    return true;
  }
  if (!list)
    return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (SkipForDrawing(o, rect, selectedOnly) || o->IsIDLabel())
      continue;
    o->Draw(dc);
    if (dc->CallProgress())
      return true;
  }
  // With g_logPerInch 1000, size 60 gives a half size of 30. Sizes too small for one unit truncate
  // to 0 and take the pixel branch in DrawDensityDots.
  const int h = std::max(0, static_cast<int>(g_logPerInch * rec->dotSymbol.size / 1000.0 * 0.5));
  // Each pass has a generator of its own; "random at every drawing" starts
  // it from the program's generator.
  CrtRandom generator(1);
  // Two random numbers are joined, the first shifted by 15 bits, for a wider range of seeds than
  // one call offers.
  if (rec->flags & DENSITY_RANDOM)
    generator.Seed(static_cast<unsigned>(lx_rand()) << 15 | static_cast<unsigned>(lx_rand()));
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, ReadLayerDrawingKeys(layer).idColumn, rec->varColumn);
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (SkipForDrawing(o, rect, selectedOnly))
      continue;
    // Labels are drawn in list order along with the dots, so a label lies above the dots of areas
    // that precede it in the list.
    if (o->m_kind == DOK_AREA)
      DrawDensityDots(dc, o, *values, *rec, h, hiddenThemes, generator);
    else if (o->IsIDLabel())
      o->Draw(dc);
    if (dc->CallProgress())
      return false;
  }
  return true;
}

// Stacks the caption and text lines from the layout's start, y moving down one text height per
// line. Returns false when there is no record or the caption cannot be added.
bool BuildDensityMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const DensityMapData*>(GetLayerRecordOfType(layer, MAPTYPE_DENSITY));
  if (!rec)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  auto measure = [&](const std::string& text) { return layout->MeasureText(text, textHeight); };
  int x = layout->start.x;
  int y = layout->start.y;
  auto addText = [&](LegendItem::Kind kind, const std::string& text) {
    LegendItem item;
    item.kind = kind;
    item.text = text;
    item.rect = RECT{x, y, x + measure(text), y + textHeight};
    layout->Add(item);
    y += textHeight;
  };
  if (!(layout->options & LEG_COLOR_DESC_ONLY)) {
    if (!AddLegendColumnCaption(layout, layer, rec->varColumn, x, y, textHeight))
      return false;
    y += textHeight;
  }
  addText(LegendItem::TEXT, "Each Dot = " + vkc::FormatNumberString(&layout->numberFormat, rec->dotValue) + " Units");
  char text[64];
  if (rec->flags & DENSITY_DOT_SUM)
    std::snprintf(text, sizeof text, "Sum of dots = %d", rec->dotSum);
  else
    std::snprintf(text, sizeof text, "Dots for max data value = %d", rec->maxDots);
  addText(LegendItem::TEXT, text);
  // The same two flags make DrawDensityDots use the negative colours, so the key appears just when
  // those colours can occur.
  if ((rec->flags & DENSITY_ABSOLUTE) && (rec->flags & DENSITY_NEG_COLORS)) {
    const int f = static_cast<int>(g_logPerInch * rec->dotSymbol.size / 1000.0);
    // Row spacing takes the larger of 1.25 symbol sizes and the text height, plus a fixed gap.
    // With g_logPerInch 1000, f = 100 and text height 120 it is 125 + 50 = 175.
    const int step = std::max(static_cast<int>(1.25 * f), textHeight) + static_cast<int>(g_logPerInch * 50 / 1000);
    // rowY is the centre line of a row; symbol and label are both placed half above and half below
    // it.
    int rowY = layout->bounds.bottom + step;
    for (int k = 0; k < 2; ++k, rowY += step) {
      LegendItem symbol;
      symbol.kind = LegendItem::SYMBOL;
      symbol.marker.CopyFields(rec->dotSymbol);
      if (k == 1) {
        symbol.marker.fillColor = rec->negativeFillColor;
        symbol.marker.lineColor = rec->negativeEdgeColor;
      }
      symbol.rect = RECT{x, rowY - f / 2, x + f, rowY + f / 2};
      layout->Add(symbol);
      LegendItem label;
      label.kind = LegendItem::TEXT;
      label.text = k == 0 ? "Positive values" : "Negative values";
      label.rect = RECT{x + f + layout->gap, rowY - textHeight / 2, x + f + layout->gap + measure(label.text),
                        rowY + textHeight / 2};
      layout->Add(label);
    }
  }
  return true;
}

// Returns false when the map is unaffected. A null range forces the rebuild; otherwise the ID or
// variable column must lie in the changed columns, both ends included, whatever rows changed.
bool UpdateDensityMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const DensityMapData*>(GetLayerRecordOfType(layer, MAPTYPE_DENSITY));
  if (!current)
    return false;
  if (changedRange) {
    const auto* r = static_cast<const WksRange*>(changedRange);
    const bool id = layer->m_idColumn >= r->firstCol && layer->m_idColumn <= r->lastCol;
    const bool variable = current->varColumn >= r->firstCol && current->varColumn <= r->lastCol;
    if (!id && !variable)
      return false;
  }
  CWaitCursor wait;
  // Works on a copy because the recomputation may reset the layer and with it the current record.
  std::unique_ptr<DensityMapData> rec(CopyDensity(*current));
  if (!RecomputeDensityDotValue(layer, rec.get()))
    return true;  // the layer is a base map now
  // release() hands the record over, so rec must not be used after this call.
  InstallLayerRecord(layer, rec.release(), MAP_DENSITY);
  return true;
}

// Loading rebuilds the stored record without a dialog; otherwise the installed runner or the
// standard dialog takes over.
bool EditDensityMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_densityDialog ? g_densityDialog(layer, dataPath) : RunDensityMapDialog(layer, dataPath);
  auto* rec = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
  return RebuildLoadedMapRecord(layer, rec, MAPTYPE_DENSITY, rec ? rec->varColumn : 0, dataPath);
}

// Passing null restores the standard dialog.
void SetDensityMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_densityDialog = run; }

// Must run before density layers are drawn or edited through the map type dispatch, as it connects
// this map type to its handlers.
void RegisterDensityMap()
{
  SetMapTypeDrawProc(MAP_DENSITY, DrawDensityMap);
  MapTypeEntries entries;
  entries.edit = EditDensityMap;
  entries.legend = BuildDensityMapLegend;
  entries.update = UpdateDensityMap;
  SetMapTypeEntries(MAP_DENSITY, entries);
}
