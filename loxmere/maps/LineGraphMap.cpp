// The line graph map.
#include "maps/LineGraphMap.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>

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
#include "maps/LineGraphProfile.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/ChartRecords.h"
#include "view/DrawingContexts.h"
#include "vkwks/WksEngine.h"

namespace {

// Counts the calls of RecomputeLineGraphMap, the failed ones too, since the increment is its first
// statement.
std::atomic<int> g_computations{0};
LineGraphSheetRunner g_runner = nullptr;
// Used by EditLineGraphMap only while no runner is set; with neither installed, a null runner goes
// on to RunChartMapRoad.
LineGraphSheetRoad g_sheet = nullptr;

// The caller owns the new record. Apply and update compute on such a copy, so the layer's
// installed record stays whole until the computation has succeeded.
LineGraphMapData* CopyLineGraph(const LineGraphMapData& source)
{
  auto* copy = CreateLineGraphMapData();
  copy->CopyFrom(source);
  return copy;
}

// Converts thousandths of an inch to page units: 500 gives half of g_logPerInch.
double PageUnits(int thousandths) { return thousandths * static_cast<double>(g_logPerInch) / 1000.0; }

// The anchor is the centre of the mark, not a corner: MarkRect and LineGraphMarkTransform both
// spread the mark half its width and height around it. False, with the anchor untouched, for an
// object that has no centroid or is no boundary object.
bool PlaceAnchor(const LineGraphMapData& rec, DisplayObject* object, GPOINT* anchor)
{
  GPOINT* c = object->CentroidRef();
  if (!c || !object->IsBoundaryObject())
    return false;
  *anchor = *c;
  double w = PageUnits(rec.width), h = PageUnits(rec.graphHeight + rec.baseHeight);
  // Left and right, above and below shift by half the mark's size, so its edge touches the
  // centroid: a mark 200 wide placed left of x 1000 is centred at 900 and ends at 1000. Page y
  // grows downward, so "above" subtracts, and a positive user offsetY moves the mark up.
  switch (rec.offsetType) {
    case OFFSET_CENTER:
      break;
    case OFFSET_LEFT:
      anchor->x -= w / 2;
      break;
    case OFFSET_RIGHT:
      anchor->x += w / 2;
      break;
    case OFFSET_ABOVE:
      anchor->y -= h / 2;
      break;
    case OFFSET_BELOW:
      anchor->y += h / 2;
      break;
    case OFFSET_USER:
      anchor->x += PageUnits(rec.offsetX);
      anchor->y -= PageUnits(rec.offsetY);
      break;
    default:
      // An unknown offset type is reported, but the mark is still placed, centred on the centroid.
      SET_ERRLOC();
      ReportError(5000);
      break;
  }
  return true;
}

// The value an object's mark is drawn for; false for none.
bool MarkValue(const LineGraphMapData& rec, MapValueSource& values, DisplayObject* object, double* value,
               bool* negative)
{
  double v = 0.0;
  // DBL_MAX marks a missing value here and needs its own test, because it is finite and passes
  // isfinite.
  if (!values.GetObjectValue(object, &v) || v == DBL_MAX || !std::isfinite(v))
    return false;
  *negative = v < 0.0 && (rec.flags & 0x0001);
  // The sign was noted above, before it is dropped here. A value of -5 is thus looked up as 5, the
  // entry made for it when the ordered values were built with absolute set, and can still be drawn
  // with the negative line and fill.
  if (v < 0.0 && (rec.variable.options & VAR_ABSOLUTE))
    v = -v;
  *value = v;
  return true;
}

// Floor and ceil round outward, so the rectangle holds the whole mark: anchor x 10.5 with width 4
// spans 8.5 to 12.5 and gives 8 to 13.
RECT MarkRect(const LineGraphMapData& rec, const GPOINT& anchor)
{
  double w = PageUnits(rec.width), h = PageUnits(rec.graphHeight + rec.baseHeight);
  return RECT{static_cast<LONG>(std::floor(anchor.x - w / 2)), static_cast<LONG>(std::floor(anchor.y - h / 2)),
              static_cast<LONG>(std::ceil(anchor.x + w / 2)), static_cast<LONG>(std::ceil(anchor.y + h / 2))};
}

// Works into a new vector, because the one profile outline is shared by the marks of all objects
// in a pass and must stay in its own coordinates.
std::vector<GPOINT> Transformed(const std::vector<GPOINT>& points, const CAffine2D& m)
{
  std::vector<GPOINT> out(points.size());
  m.TransformPoints(points.data(), out.data(), static_cast<int>(points.size()));
  return out;
}

// Draws one object's mark in layers: the whole profile, the part up to the object's value over it,
// then the base line and the break line on top. The tests come first, so an object without a
// value, place, visible rectangle or entry costs no drawing. The profile is the outline from
// LineGraphProfileOutline, whose first numColumns points match the record's entries by index.
void DrawMark(CProgressGDC* dc, const LineGraphMapData& rec, PlotLayer* layer, MapValueSource& values,
              DisplayObject* object, const RECT* clip, const std::vector<GPOINT>& profile)
{
  // Hidden objects get a mark only when the layer has PLF_THEME_OF_HIDDEN set.
  if ((dc->GetGDCType() == 5 && dc->GetOutputCaps(10014)) ||
      (object->IsHidden() && !(layer->GetFlags() & PLF_THEME_OF_HIDDEN)))
    return;
  double v = 0.0;
  bool negative = false;
  if (!MarkValue(rec, values, object, &v, &negative))
    return;
  GPOINT anchor;
  if (!PlaceAnchor(rec, object, &anchor))
    return;
  RECT r = MarkRect(rec, anchor);
  // A line is drawn half to each side of the outline, so the rectangle grows by half the thicker
  // line, rounded up: width 3 adds 2. Without this a mark whose edge line alone reaches into the
  // clip rectangle would be skipped.
  int grow = std::max((rec.line.width + 1) / 2, (rec.profileLine.width + 1) / 2);
  r.left -= grow;
  r.top -= grow;
  r.right += grow;
  r.bottom += grow;
  if (clip && !RectsIntersect(&r, clip))
    return;
  // The lookup needs an equal entry. A value changed since the last recompute, or one outside the
  // user limits, has none, and the object gets no mark at all, not even the empty profile.
  int k = FindLineGraphEntry(rec, v);
  if (k < 0)
    return;
  CPlotDoc* doc = layer->GetDocument();
  const vkc::CLineStyleTable* lines = doc ? &doc->GetLineStyleTable() : nullptr;
  const vkc::CFillPatternTable* fills = doc ? &doc->GetFillPatternTable() : nullptr;
  // One matrix serves the profile, the value part and both lines, which keeps them aligned when
  // the mark is mirrored or rotated.
  CAffine2D m = LineGraphMarkTransform(rec, anchor);
  std::vector<GPOINT> outline = Transformed(profile, m);
  dc->SetLineBundle(&rec.profileLine, lines);
  dc->SetFillBundle(&rec.profileFill, fills);
  dc->Polygon(outline.data(), static_cast<int>(outline.size()));
  std::vector<GPOINT> part = Transformed(LineGraphValueOutline(profile, rec.numColumns, k, rec.baseHeight != 0), m);
  dc->SetLineBundle(negative ? &rec.negativeLine : &rec.line, lines);
  dc->SetFillBundle(negative ? &rec.negativeFill : &rec.fill, fills);
  dc->Polygon(part.data(), static_cast<int>(part.size()));
  int n = rec.numColumns;
  // Runs at the height of the first point, the lowest value, across to the x of the last entry, so
  // it lies on top of the base strip and not at its foot.
  if (rec.flags & LG_BASELINE) {
    std::vector<GPOINT> line = Transformed({profile[0], GPOINT{profile[n - 1].x, profile[0].y}}, m);
    dc->SetLineBundle(&rec.baseLine, lines);
    dc->Polyline(line.data(), 2);
  }
  // The index comes from the record, so it is checked before it is used on the profile. The line
  // starts at the break entry and goes level to the last entry's x.
  if ((rec.flags & LG_BREAKLINE) && rec.breakIndex >= 0 && rec.breakIndex < n) {
    const GPOINT& b = profile[rec.breakIndex];
    std::vector<GPOINT> line = Transformed({b, GPOINT{profile[n - 1].x, b.y}}, m);
    dc->SetLineBundle(&rec.breakLine, lines);
    dc->Polyline(line.data(), 2);
  }
}

// Collects the raw values in any order and with repeats; BuildLineGraphOrderedValues sorts them
// and drops what it cannot use. With VAR_GLOBAL every worksheet row counts, whether or not an
// object is linked to it; otherwise only the values of the layer's boundary objects do.
void GatherValues(PlotLayer* layer, const LineGraphMapData& rec, MapValueSource& values, std::vector<double>* out)
{
  if (rec.variable.options & VAR_GLOBAL) {
    int n = values.GetRowCount();
    for (int row = 0; row < n; ++row) {
      double v;
      if (values.GetRowValue(row, &v))
        out->push_back(v);
    }
    return;
  }
  CDisplayList* list = layer->GetDisplayList();
  if (!list)
    return;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    double v;
    if (o && o->IsBoundaryObject() && values.GetObjectValue(o, &v) && v != DBL_MAX)
      out->push_back(v);
  }
}

}  // namespace

int LineGraphComputationCount() { return g_computations.load(); }

// Fills the given record and does not install it; that is the caller's part. The layer's
// m_idColumn must already be the one wanted, since the value source is made from it.
bool RecomputeLineGraphMap(PlotLayer* layer, LineGraphMapData* rec, bool reset)
{
  ++g_computations;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  StatisticsOptions options;
  options.kindMask = 7;
  options.global = (rec->variable.options & VAR_GLOBAL) != 0;
  options.limits = (rec->variable.options & VAR_USER_LIMITS) != 0;
  options.lower = rec->variable.userMin;
  options.upper = rec->variable.userMax;
  options.negativeMode = (rec->variable.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
  DataStatistics stats;
  double lo = 0.0, hi = 0.0;
  int n = ComputeColumnStatistics(*values, options, &lo, &hi, &stats, nullptr);
  const std::string letters = values->GetColumnLetters();
  if (n <= 0) {
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
    if (reset)
      layer->ResetToBaseMap();
    return false;
  }
  // Without user limits the fields take the data range found. With them they keep the user's
  // numbers, which go on as the limits of the profile input below.
  if (!options.limits) {
    rec->variable.userMin = lo;
    rec->variable.userMax = hi;
  }
  LineGraphProfileInput input;
  GatherValues(layer, *rec, *values, &input.values);
  input.absolute = (rec->variable.options & VAR_ABSOLUTE) != 0;
  input.userLimits = options.limits;
  input.limitMin = rec->variable.userMin;
  input.limitMax = rec->variable.userMax;
  input.breakLine = (rec->flags & LG_BREAKLINE) != 0;
  input.breakValue = rec->breakValue;
  LineGraphProfileResult result = BuildLineGraphOrderedValues(input);
  // The limits are added only after two distinct values were taken, so they cannot make up a
  // profile by themselves: a single value 7 within limits 0 to 10 still ends here.
  if (result.ordered.size() < 2) {
    SET_ERRLOC();
    ReportError(5120, letters.c_str());
    if (reset)
      layer->ResetToBaseMap();
    return false;
  }
  StoreLineGraphOrderedValues(rec, result);
  return true;
}

// Installs a copy of the settings, so the caller keeps its record. RecomputeLineGraphMap runs
// without reset: on failure the old ID column is put back and the map the layer had stays.
bool ApplyLineGraphMap(PlotLayer* layer, const LineGraphMapData& settings, int idColumn)
{
  CWaitCursor wait;
  std::unique_ptr<LineGraphMapData> record(CopyLineGraph(settings));
  const int oldId = layer->m_idColumn;
  // The ID column is set before the recompute, which reads it from the layer, and under the lock,
  // because a drawing pass reads it through ReadLayerDrawingKeys.
  WithMapRecordsLocked([&] { layer->m_idColumn = idColumn; });
  if (!RecomputeLineGraphMap(layer, record.get(), false)) {
    WithMapRecordsLocked([&] { layer->m_idColumn = oldId; });
    return false;
  }
  // Read before release(), which empties the pointer: within the call below the order of
  // evaluating the arguments is not fixed.
  const int column = record->variable.column;
  InstallChartMapRecord(layer, record.release(), MAP_LINEGRAPH, {column});
  return true;
}

bool DrawLineGraphMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  // The copy holds its own ordered values: an update on the user-interface
  // thread replaces the layer's record, never the one this pass reads.
  std::unique_ptr<LineGraphMapData> rec =
      CopyRecordForDrawing<LineGraphMapData>(layer, MAPTYPE_LINEGRAPH, CopyLineGraph);
  // A layer without a line graph record is drawn as a plain list of objects.
  if (!rec)
    return DrawDisplayList(list, dc, rect, selectedOnly);
  // False means that the progress call stopped the pass; no marks are drawn then.
  if (!list || !DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return true;
  // Built once per pass, as the outline is the same for every object; DrawMark only moves it into
  // place.
  std::vector<GPOINT> profile = LineGraphProfileOutline(*rec);
  if (profile.empty())
    return true;
  // The ID column is taken through the locked read and not from the layer directly, as
  // ApplyLineGraphMap may be changing it.
  std::unique_ptr<MapValueSource> values =
      MakeLayerValueSource(layer, ReadLayerDrawingKeys(layer).idColumn, rec->variable.column);
  // The marks follow the objects drawn above, so an object later in the list cannot cover the mark
  // of an earlier one.
  DrawChartsAndLabels(list, dc, rect, selectedOnly,
                      [&](DisplayObject* o) { DrawMark(dc, *rec, layer, *values, o, rect, profile); });
  return true;
}

// Gives the rectangle DrawMark tests against its clip, built from the same MarkValue, PlaceAnchor
// and MarkRect. False when the object has no value or no place for a mark.
bool GetLineGraphMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  const auto* rec = static_cast<const LineGraphMapData*>(GetLayerRecordOfType(layer, MAPTYPE_LINEGRAPH));
  if (!rec)
    return false;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  double v;
  bool negative;
  GPOINT anchor;
  if (!MarkValue(*rec, *values, object, &v, &negative) || !PlaceAnchor(*rec, object, &anchor))
    return false;
  *out = MarkRect(*rec, anchor);
  // The same growth as in DrawMark; change both together, or the reported rectangle and the drawn
  // mark differ by the line width.
  int grow = std::max((rec->line.width + 1) / 2, (rec->profileLine.width + 1) / 2);
  out->left -= grow;
  out->top -= grow;
  out->right += grow;
  out->bottom += grow;
  return true;
}

// Lays out the caption, a sample box in the mark's real size and the texts from top to bottom.
// False when the layer has no line graph record or the record has no entries, which the Max and
// Min texts read.
bool BuildLineGraphMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const LineGraphMapData*>(GetLayerRecordOfType(layer, MAPTYPE_LINEGRAPH));
  if (!rec || rec->numColumns < 1)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  int x = layout->start.x;
  int y = layout->start.y;
  // The caption moves the box down by one text line. When the variable has no data source the
  // legend fails here, before an item is added.
  if (!(layout->options & LEG_COLOR_DESC_ONLY)) {
    if (!AddLegendColumnCaption(layout, layer, rec->variable.column, x, y, textHeight))
      return false;
    y += textHeight;
  }
  int w = static_cast<int>(PageUnits(rec->width));
  int h = static_cast<int>(PageUnits(rec->graphHeight + rec->baseHeight));
  LegendItem graph;
  graph.kind = LegendItem::BOX;
  graph.fill = rec->fill;
  graph.line = rec->line;
  graph.rect = RECT{x, y, x + w, y + h};
  layout->Add(graph);
  // Places a text to the right of the sample box, one gap away, at the given top.
  auto text = [&](const std::string& s, int ty) {
    LegendItem t;
    t.kind = LegendItem::TEXT;
    t.text = s;
    int tx = x + w + layout->gap;
    t.rect = RECT{tx, ty, tx + layout->MeasureText(s, textHeight), ty + textHeight};
    layout->Add(t);
  };
  // The entries are ascending, so the last is the maximum and the first the minimum. Max starts at
  // the top of the box and Min ends at its bottom: with y 0, height 300 and text height 100, Min
  // starts at 200.
  text("Max: " + vkc::FormatNumberString(&layout->numberFormat, rec->columns[rec->numColumns - 1].value), y);
  text("Min: " + vkc::FormatNumberString(&layout->numberFormat, rec->columns[0].value), y + h - textHeight);
  if (rec->flags & LG_BREAKLINE) {
    LegendItem t;
    t.kind = LegendItem::TEXT;
    t.text = "Break: " + vkc::FormatNumberString(&layout->numberFormat, rec->breakValue);
    // The bounds already take in the box and both texts, so this line falls below whichever
    // reaches lowest, even when the texts are taller than the box.
    int ty = layout->bounds.bottom + layout->gap;
    t.rect = RECT{x, ty, x + layout->MeasureText(t.text, textHeight), ty + textHeight};
    layout->Add(t);
  }
  return true;
}

// False means that nothing was touched: no line graph record, or a change that does not concern
// the variable's column.
bool UpdateLineGraphMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const LineGraphMapData*>(GetLayerRecordOfType(layer, MAPTYPE_LINEGRAPH));
  if (!current)
    return false;
  if (!ChangedRangeConcerns(layer, {current->variable.column}, changedRange))
    return false;
  CWaitCursor wait;
  std::unique_ptr<LineGraphMapData> rec(CopyLineGraph(*current));
  // True although the recompute failed: with reset set the layer has become a base map, which is a
  // change as well.
  if (!RecomputeLineGraphMap(layer, rec.get(), true))
    return true;
  InstallLayerRecord(layer, rec.release(), MAP_LINEGRAPH);
  // the objects' bounds take in their new symbols
  UpdateLayerMapObjects(layer, false, false);
  return true;
}

// With load set, a record read with the layer is joined to its data again; otherwise the user
// edits the map. The runner takes precedence over the sheet.
bool EditLineGraphMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load) {
    if (!g_runner && g_sheet)
      return g_sheet(layer, dataPath);
    return RunChartMapRoad(layer, PrepareLayerForMap, g_runner);
  }
  // The cast gives null for no record or one of another class. The column is then passed as 0 and
  // RebuildLoadedMapRecord returns false.
  auto* rec = dynamic_cast<LineGraphMapData*>(layer->GetMapTypeData());
  return RebuildLoadedMapRecord(layer, rec, MAPTYPE_LINEGRAPH, rec ? rec->variable.column : 0, dataPath);
}

void SetLineGraphMapSheetRunner(LineGraphSheetRunner run) { g_runner = run; }

void SetLineGraphMapSheet(LineGraphSheetRoad road) { g_sheet = road; }

// MAP_LINEGRAPH is the map type the layer carries, while MAPTYPE_LINEGRAPH is the typeId of its
// record; the two are not interchangeable.
void RegisterLineGraphMap()
{
  MapTypeEntries entries;
  entries.edit = EditLineGraphMap;
  entries.legend = BuildLineGraphMapLegend;
  entries.symbolRect = GetLineGraphMapSymbolRect;
  entries.update = UpdateLineGraphMap;
  RegisterChartMapType(MAP_LINEGRAPH, DrawLineGraphMap, entries);
}
