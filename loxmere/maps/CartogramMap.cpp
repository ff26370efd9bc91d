// The cartogram map.
#include "maps/CartogramMap.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "base/Geometry.h"
#include "base/MD5.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "document/DocumentUi.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/ObjectManagerLock.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/CartogramCompute.h"
#include "maps/CartogramMapDlg.h"
#include "maps/ChartMapSupport.h"
#include "maps/Classification.h"
#include "link/QueryZones.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ExportAttributes.h"
#include "objects/GeometryBuffers.h"
#include "shell/FrameServices.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "vkwks/WksEngine.h"

namespace {

// Raised by each ComputeCartogram call, even one that yields no shapes, but not by a relink, so
// the count tells whether stored elements were reused or computed again.
std::atomic<int> g_computations{0};
// While this is null, EditCartogramMap opens the cartogram dialog itself.
CartogramDialogRunner g_runner = nullptr;

// The caller owns the returned record. Functions here work on such a copy and hand over the
// finished result, so the layer's own record is not half written during a long computation.
CartogramMapData* CopyCartogram(const CartogramMapData& source)
{
  auto* copy = CreateCartogramMapData();
  copy->CopyFrom(source);
  return copy;
}

// A null rect means no clipping. Areas drawn as cartogram elements do not pass through this test,
// since their shapes may lie outside the area's own bounds.
bool SkipForDrawing(DisplayObject* o, const RECT* rect, bool selectedOnly)
{
  return !o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected()) ||
         (rect && !RectsIntersect(&o->m_bounds, rect));
}

// The drawn outline of an area (transform applied) kept for the computation.
struct AreaOutline {
  DL_Area* area = nullptr;
  std::vector<GPOINT> points;
  std::vector<int> counts;
};

// Copies the vertices out, because the two local buffers end with this call and the pointer may
// lead into them. Returns false for an area without vertices.
bool ReadOutline(DL_Area* area, AreaOutline* out)
{
  GPOINT* points = nullptr;
  int rings = 0;
  CAutoBuffer pointBuffer, countBuffer;
  int n = area->GetDrawVertices(&points, &rings, &pointBuffer, &countBuffer, true);
  if (n <= 0 || !points)
    return false;
  out->area = area;
  out->points.assign(points, points + n);
  const int* counts = static_cast<const int*>(countBuffer.Get());
  // Ring counts are read only for several rings; otherwise the whole run of n vertices is one
  // ring. So counts is not empty after success, and callers can pass it on unchecked.
  if (rings > 1 && counts)
    out->counts.assign(counts, counts + rings);
  else
    out->counts.assign(1, n);
  return true;
}

// The layer's areas with their values in list order (the order elements are
// made in and relinked by).
struct CartogramInput {
  std::vector<AreaOutline> outlines;
  // Parallel to outlines: index i means the same area in both. The shapes borrow their vertex and
  // ring pointers from outlines, so the outlines must stay unchanged for as long as the shapes are
  // used.
  std::vector<CartogramAreaShape> shapes;
};

// Takes each area that has a usable value and an outline. Computing and relinking both go through
// here, so a change of these filters changes which stored records can still be relinked.
void GatherCartogramInput(PlotLayer* layer, const CartogramMapData& record, CartogramInput* input)
{
  CDisplayList* list = layer->GetDisplayList();
  if (!list)
    return;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, record.varColumn);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    auto* area = o && o->m_kind == DOK_AREA ? dynamic_cast<DL_Area*>(o) : nullptr;
    if (!area)
      continue;
    double v = 0.0;
    // DBL_MAX is itself a finite number, so isfinite alone would let it through as a huge value.
    if (!values->GetObjectValue(area, &v) || v == DBL_MAX || !std::isfinite(v))
      continue;
    // With absoluteValues off, a value of -3 drops the area while 0 stays. With it on, -3 is
    // passed on with its sign and the computation is told to use absolute values.
    if (v < 0.0 && !record.absoluteValues)
      continue;
    AreaOutline outline;
    if (!ReadOutline(area, &outline))
      continue;
    input->outlines.push_back(std::move(outline));
    CartogramAreaShape s;
    s.hasValue = true;
    s.value = v;
    GPOINT* c = area->CentroidRef();
    s.labelPoint = c ? *c : GPOINT{0, 0};
    input->shapes.push_back(s);
  }
  // The pointers are set once both lists are complete, so no shape refers to an outline that is
  // still being moved into place.
  for (size_t i = 0; i < input->shapes.size(); ++i) {
    CartogramAreaShape& s = input->shapes[i];
    const AreaOutline& o = input->outlines[i];
    s.vertices = o.points.data();
    s.vertexCount = static_cast<int>(o.points.size());
    s.ringCounts = o.counts.data();
    s.ringCount = static_cast<int>(o.counts.size());
  }
}

// Element links are never stored: elements are made over the areas with a
// value in list order, so an unchanged layer and data give them back.
bool RelinkCartogramElements(PlotLayer* layer, CartogramMapData* record)
{
  // Reads values and outlines anew, exactly as a computation would, but runs no simulation. The
  // i-th gathered area becomes the area of element i.
  CartogramInput input;
  GatherCartogramInput(layer, *record, &input);
  std::vector<DL_Area*> areas;
  for (const AreaOutline& o : input.outlines)
    areas.push_back(o.area);
  // Both types make one element per area with a usable value.
  if (static_cast<int>(areas.size()) != record->numCircles)
    return false;
  for (int i = 0; i < record->numCircles; ++i)
    record->circles[i].area = areas[i];
  record->needsRelink = 0;
  return true;
}

// Sets the record's line and fill on the context. An area without a plot document gets null style
// and pattern tables.
class DrawingContextScope {
 public:
  DrawingContextScope(CProgressGDC* dc, const CartogramMapData& record, CPlotDoc* doc) : m_dc(dc)
  {
    dc->SetLineBundle(&record.line, doc ? &doc->GetLineStyleTable() : nullptr);
    dc->SetFillBundle(&record.fill, doc ? &doc->GetFillPatternTable() : nullptr);
  }

 private:
  CProgressGDC* m_dc;
};

// Draws one element from its stored position and size. The outline itself is not stored: a
// non-contiguous shape is built at each draw from the area's present vertices.
void DrawElement(CProgressGDC* dc, const CartogramMapData& record, const CartogramCircle& e, DL_Area* area)
{
  // the element's records keep the area's descriptive attributes
  SendExportAttributes(dc, area);
  CPlotDoc* doc = area->GetDocument() ? dynamic_cast<CPlotDoc*>(area->GetDocument()) : nullptr;
  DrawingContextScope attributes(dc, record, doc);
  if (!(record.flags & CARTOGRAM_NONCONTIGUOUS)) {
    // For circles, scale holds the radius: centre (100, 50) with scale 20 gives the box from (80,
    // 30) to (120, 70).
    GRECT box{e.centreX - e.scale, e.centreY - e.scale, e.centreX + e.scale, e.centreY + e.scale};
    if (dc->GetGDCType() == 5) {
      GPOINT* controls = nullptr;
      int n = EllipseToBezier(box, &controls);
      if (n > 0)
        dc->Polygon(controls, n);
      // The control points are released here even when none were made; free accepts a null
      // pointer.
      std::free(controls);
    } else {
      dc->Ellipse(box);
    }
    return;
  }
  // A scale of 0 marks an area that is not drawn in the non-contiguous type.
  if (e.scale == 0.0)
    return;
  AreaOutline outline;
  if (!ReadOutline(area, &outline))
    return;
  CartogramAreaShape s;
  s.vertices = outline.points.data();
  s.vertexCount = static_cast<int>(outline.points.size());
  std::vector<GPOINT> drawn;
  // Moves each vertex by -origin, scales it, then moves it to the centre. With origin (10, 10),
  // centre (30, 10) and scale 2, the vertex (12, 10) becomes (2, 0), then (4, 0), then (34, 10).
  // Vertex order is kept, so the ring counts of the unscaled outline still divide the result.
  CartogramOutline(s, GPOINT{e.originX, e.originY}, GPOINT{e.centreX, e.centreY}, e.scale, &drawn);
  dc->PolyPolygon(drawn.data(), outline.counts.data(), static_cast<int>(outline.counts.size()));
}

// Tells whether the data file differs from the one whose digest the layer stores. Without a path
// or a usable stored digest there is nothing to compare, and the answer is false, which lets the
// stored elements stand.
bool ResolveDataFileDigestChanged(PlotLayer* layer, const char* folder)
{
  if (layer->m_dataPath[0] == 0 || layer->m_dataFileDigest.IsEmpty() || layer->m_dataFileDigest == "None")
    return false;
  std::filesystem::path path(layer->m_dataPath);
  // A relative data path is taken from the given folder; without a folder it is resolved against
  // the current directory.
  if (path.is_relative() && folder && *folder)
    path = std::filesystem::path(folder) / path;
  std::string digest = GetFileMD5(path.string().c_str());
  return digest != layer->m_dataFileDigest.c_str();
}

}  // namespace

int CartogramComputationCount() { return g_computations.load(); }

// A linear search by address. It gives -1 when the area has no element or the record has no
// element array.
int FindCartogramElement(const CartogramMapData& record, const DisplayObject* area)
{
  for (int i = 0; i < record.numCircles && record.circles; ++i)
    if (record.circles[i].area == area)
      return i;
  return -1;
}

// Computes the column's range, stores it in the record for the legend, and decides whether a
// cartogram is possible. On failure the layer has been reset to a base map, so a caller must not
// go on to install its record. The callers here pass a copy, not the layer's own record.
bool CheckCartogramData(PlotLayer* layer, CartogramMapData* record, bool check)
{
  if (!check)
    return true;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, record->varColumn);
  StatisticsOptions options;
  options.kindMask = 1;
  options.global = (record->flags & CARTOGRAM_GLOBAL) != 0;
  options.negativeMode = record->absoluteValues ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  DataStatistics stats;
  double lo = 0.0, hi = 0.0;
  int n = ComputeColumnStatistics(*values, options, &lo, &hi, &stats, nullptr);
  if (n > 0) {
    record->rangeMin = lo;
    record->rangeMax = hi;
  }
  // At least one value must be above zero. Three areas that all hold 0 give n = 3 and hi = 0,
  // which fails here without a message; the error is reported only when no value was found at all.
  if (n > 0 && hi > 0.0 && lo >= 0.0)
    return true;
  if (n == 0) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  layer->ResetToBaseMap();
  return false;
}

namespace {

// The status bar's gauge for the stages of the computation (Esc cancels a
// stage; the positions reached are kept).
class CartogramStatusGauge : public CartogramProgress {
 public:
  void Begin(const char* text, int steps) override
  {
    m_gauge = std::make_unique<CStatusGauge>(text, GAUGE_ESC_CANCELS, 100);
    // At least one step, so that the gauge never gets a total of zero.
    m_steps = std::max(1, steps);
    m_done = 0;
  }
  // Without a gauge the answer is true, which means go on. The last argument is a hundredth of the
  // steps but at least 1: 500 passes give 5, while 40 would give 0 by integer division and are
  // raised to 1.
  bool Step() override { return !m_gauge || m_gauge->Step(++m_done, m_steps, std::max(1, m_steps / 100)); }
  void End() override { m_gauge.reset(); }

 private:
  std::unique_ptr<CStatusGauge> m_gauge;
  int m_steps = 1, m_done = 0;
};

}  // namespace

// Replaces the record's elements with newly computed ones and moves the labels of their areas. It
// returns true even when no shapes were made; the record then has a null array and a count of 0.
// The areas' labels are changed with undo entries, so call it on the user-interface thread.
bool ComputeCartogram(PlotLayer* layer, CartogramMapData* record, CartogramProgress* progress)
{
  CartogramStatusGauge status;
  if (!progress)
    progress = &status;
  ++g_computations;
  CartogramInput input;
  GatherCartogramInput(layer, *record, &input);
  CartogramSettings settings;
  settings.useAbsoluteValues = record->absoluteValues != 0;
  settings.leapingForce = record->leapForce;
  settings.arRatio = record->arRatio;
  settings.passes = record->passes;
  std::vector<CartogramShape> shapes;
  bool made;
  if (record->flags & CARTOGRAM_NONCONTIGUOUS) {
    made = ComputeNonContiguousShapes(input.shapes, &settings, &shapes, progress);
    // The computation raises a leaping force below 0.01, and the record keeps the value really
    // used: 0.005 is stored back as 0.01.
    record->leapForce = settings.leapingForce;
  } else {
    made = ComputeDorlingCircles(input.shapes, settings, &shapes, progress);
  }
  // The array is allocated with calloc and released with free, and both must stay in step. Pointer
  // and count are cleared at once, so the record is consistent if the allocation below throws.
  std::free(record->circles);
  record->circles = nullptr;
  record->numCircles = 0;
  if (made && !shapes.empty()) {
    auto* block = static_cast<CartogramCircle*>(std::calloc(shapes.size(), sizeof(CartogramCircle)));
    if (!block)
      AfxThrowMemoryException();
    for (size_t i = 0; i < shapes.size(); ++i) {
      const CartogramShape& s = shapes[i];
      block[i].originX = s.origin.x;
      block[i].originY = s.origin.y;
      block[i].centreX = s.centre.x;
      block[i].centreY = s.centre.y;
      block[i].scale = s.size;
      // The shape's area is an index into the gathered input, which lists outlines and shapes in
      // the same order.
      block[i].area = input.outlines[s.area].area;
    }
    record->circles = block;
    record->numCircles = static_cast<int>(shapes.size());
    // The elements' areas and their ID labels: each label anchored anew at
    // its area's label point and placed against it.
    for (const CartogramShape& s : shapes)
      ReanchorCartogramLabels(input.outlines[s.area].area);
  }
  // The elements were just linked to live areas, so drawing may use them at once.
  record->needsRelink = 0;
  return true;
}

// Puts both ID labels of an area back at its label point. Also accepts a null area, and skips a
// label that does not exist.
void ReanchorCartogramLabels(DisplayObject* area)
{
  if (!area)
    return;
  area->UpdateBounds(false, false, false, false, false, true);
  const GPOINT* point = area->CentroidRef();
  for (DL_Text* label : {area->GetPIDLabel(), area->GetSIDLabel()}) {
    if (!label || !point)
      continue;
    // The undo entries must come before the new anchor is set, or undo would bring back the new
    // position.
    label->RecordUndoBase();
    RecordUndoValue(&label->m_anchor);
    label->m_anchor = *point;
    // Labels with this flag bit keep the anchor just set; the others are placed by the area
    // according to their own flag bits. Extent and bounds are recomputed afterwards because the
    // placement may have moved the label.
    if (!(label->m_labelFlags & 0x0004))
      area->PlaceLabel(label, static_cast<WORD>(label->m_labelFlags & 0x01F4), nullptr);
    label->RecalcExtent();
    label->UpdateBounds(false, false, false, false, false, true);
    PlaceIDLabel(label);
  }
}

// Checks and computes on a copy of the settings, then installs it as the layer's record. Returns
// false, with nothing installed, when the column cannot give a cartogram.
bool ApplyCartogramMap(PlotLayer* layer, const CartogramMapData& settings, int idColumn)
{
  CWaitCursor wait;
  std::unique_ptr<CartogramMapData> record(CopyCartogram(settings));
  const int oldId = layer->m_idColumn;
  // Set before the check, because the value source matches areas to data rows through the layer's
  // ID column.
  layer->m_idColumn = idColumn;
  if (!CheckCartogramData(layer, record.get(), true)) {
    if (layer->GetMapType() != MAP_BASE)
      layer->m_idColumn = oldId;
    return false;
  }
  ComputeCartogram(layer, record.get());
  // Read before release: the order in which call arguments are evaluated is not fixed, and after
  // release the record pointer is null.
  const int column = record->varColumn;
  InstallChartMapRecord(layer, record.release(), MAP_CARTOGRAM, {column});
  return true;
}

bool DrawCartogramMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  // The pass works on its own copy, so the user-interface thread can replace the layer's record
  // meanwhile. Without a cartogram record the list is drawn as it is.
  std::unique_ptr<CartogramMapData> rec =
      CopyRecordForDrawing<CartogramMapData>(layer, MAPTYPE_CARTOGRAM, CopyCartogram);
  if (!rec)
    return DrawDisplayList(list, dc, rect, selectedOnly);
  if (!list)
    return true;
  // A pass never computes: a record still waiting for its elements (or its
  // links) draws what its elements give, the user-interface thread computes.
  std::unordered_map<const DisplayObject*, int> elements;
  // While links are missing the map stays empty: the circle type then draws the plain areas, the
  // non-contiguous type draws none.
  if (!rec->needsRelink)
    for (int i = 0; i < rec->numCircles; ++i)
      if (rec->circles[i].area)
        elements.emplace(rec->circles[i].area, i);
  const bool noncontiguous = (rec->flags & CARTOGRAM_NONCONTIGUOUS) != 0;
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // The clipping rectangle is left out of this test, because an element may have moved away from
    // its area's bounds and would vanish if those bounds lay outside the rectangle.
    if (!o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected()))
      continue;
    auto it = o->m_kind == DOK_AREA ? elements.find(o) : elements.end();
    if (it != elements.end()) {
      // An element of a hidden area is still drawn when the layer shows the theme of hidden
      // objects.
      if (hiddenThemes || !o->IsHidden())
        DrawElement(dc, *rec, rec->circles[it->second], static_cast<DL_Area*>(o));
    } else if (!(noncontiguous && o->m_kind == DOK_AREA)) {
      if (!SkipForDrawing(o, rect, selectedOnly))
        o->Draw(dc);
    }
    // A true answer stops the pass, and the false result tells the caller that the drawing is
    // incomplete.
    if (dc->CallProgress())
      return false;
  }
  return true;
}

// Lays out two text blocks side by side, captions left and range values right, both two lines high
// from the same top so that the lines match. With a start at y = 20 and a text height of 12, the
// caption takes 20 to 32 and the blocks 32 to 56.
bool BuildCartogramMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const CartogramMapData*>(GetLayerRecordOfType(layer, MAPTYPE_CARTOGRAM));
  if (!rec)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  int x = layout->start.x;
  int y = layout->start.y;
  if (!(layout->options & LEG_COLOR_DESC_ONLY)) {
    if (!AddLegendColumnCaption(layout, layer, rec->varColumn, x, y, textHeight))
      return false;
    y += textHeight;
  }
  LegendItem labels;
  labels.kind = LegendItem::TEXT;
  labels.text = "Value for min circle:\nValue for max circle:";
  int labelWidth = std::max(layout->MeasureText("Value for min circle:", textHeight),
                            layout->MeasureText("Value for max circle:", textHeight));
  labels.rect = RECT{x, y, x + labelWidth, y + 2 * textHeight};
  layout->Add(labels);
  x = labels.rect.right + layout->gap;
  LegendItem values;
  values.kind = LegendItem::TEXT;
  std::string lo = vkc::FormatNumberString(&layout->numberFormat, rec->rangeMin);
  std::string hi = vkc::FormatNumberString(&layout->numberFormat, rec->rangeMax);
  values.text = lo + "\n" + hi;
  values.rect = RECT{x, y, x + std::max(layout->MeasureText(lo, textHeight), layout->MeasureText(hi, textHeight)),
                     y + 2 * textHeight};
  layout->Add(values);
  return true;
}

// Leaves the rectangle as the caller passed it.
bool GetCartogramMapSymbolRect(PlotLayer*, DisplayObject*, RECT*) { return true; }

// Returns true when the layer was changed, which includes the case where the new data no longer
// allow a cartogram. A change outside the value column's concern returns false before any copying.
bool UpdateCartogramMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const CartogramMapData*>(GetLayerRecordOfType(layer, MAPTYPE_CARTOGRAM));
  if (!current)
    return false;
  if (!ChangedRangeConcerns(layer, {current->varColumn}, changedRange))
    return false;
  CWaitCursor wait;
  std::unique_ptr<CartogramMapData> rec(CopyCartogram(*current));
  if (!CheckCartogramData(layer, rec.get(), true))
    return true;  // the layer is a base map now
  // Computed here, on the user-interface thread; the drawing threads see
  // the finished record only.
  ComputeCartogram(layer, rec.get());
  InstallLayerRecord(layer, rec.release(), MAP_CARTOGRAM);
  return true;
}

// Without load it runs the dialog. With load it restores a stored map as cheaply as it can:
// relinking the stored elements first, and computing only if the data file changed, no elements
// were stored or the areas no longer match.
bool EditCartogramMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_runner ? RunChartMapRoad(layer, PrepareAreaLayerForMap, g_runner) : RunCartogramMapDialog(layer, dataPath);
  auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  if (!RebuildLoadedMapRecord(layer, rec, MAPTYPE_CARTOGRAM, rec ? rec->varColumn : 0, dataPath))
    return false;
  // The stored elements serve while the data file is the one they were
  // computed from and the areas still give them back.
  bool changed = ResolveDataFileDigestChanged(layer, dataPath);
  if (!changed && rec->numCircles > 0) {
    // Held while the links are written, since drawing copies this record. The scope ends before
    // the fallback, so the long computation below runs without the lock.
    MapRecordWriteScope lock;
    if (RelinkCartogramElements(layer, rec))
      return true;
  }
  std::unique_ptr<CartogramMapData> fresh(CopyCartogram(*rec));
  if (!CheckCartogramData(layer, fresh.get(), true))
    return false;
  ComputeCartogram(layer, fresh.get());
  MapRecordWriteScope lock;
  // The layer keeps its record object and takes over only the contents, so pointers to the record
  // stay valid.
  rec->CopyFrom(*fresh);
  rec->needsRelink = 0;
  return true;
}

void SetCartogramMapDialogRunner(CartogramDialogRunner run) { g_runner = run; }

// Turns the elements into ordinary areas in the layer's list and returns how many were made.
// Elements without an area, outline or drawn size are passed over, and their areas stay in the
// list whatever the flags say.
int ConvertCartogramToObjects(PlotLayer* layer, const CartogramMapData& record)
{
  CDisplayList* list = layer->GetDisplayList();
  if (!list || !record.circles)
    return 0;
  CWaitCursor wait;
  CPlotDoc* doc = layer->GetDocument();
  CDocumentUi& ui = DocumentUi();
  ui.ShowSelectionHandles(doc, false);
  // many shapes: the Object Manager is listed once, at the end
  std::optional<ObjectManagerUpdateLock> holdObjectList;
  if (record.numCircles > 200 && GetFrameServices())
    holdObjectList.emplace();
  int made = 0;
  std::vector<DL_Area*> olds;
  RECT dirty{0, 0, 0, 0};
  CStatusGauge gauge("Create cartogram...", 0, 100);
  for (int i = 0; i < record.numCircles; ++i) {
    // The result is ignored: this stage runs to its end, so no half-converted layer is left by a
    // cancel.
    gauge.Step(i, record.numCircles, std::max(1, record.numCircles / 100));
    const CartogramCircle& e = record.circles[i];
    auto* area = dynamic_cast<DL_Area*>(e.area);
    if (!area)
      continue;
    std::vector<GPOINT> points;
    std::vector<int> counts;
    if (record.flags & CARTOGRAM_NONCONTIGUOUS) {
      if (e.scale == 0.0)
        continue;
      AreaOutline outline;
      if (!ReadOutline(area, &outline))
        continue;
      CartogramAreaShape s;
      s.vertices = outline.points.data();
      s.vertexCount = static_cast<int>(outline.points.size());
      CartogramOutline(s, GPOINT{e.originX, e.originY}, GPOINT{e.centreX, e.centreY}, e.scale, &points);
      counts = outline.counts;
    } else {
      GRECT box{e.centreX - e.scale, e.centreY - e.scale, e.centreX + e.scale, e.centreY + e.scale};
      GPOINT* controls = nullptr;
      int n = EllipseToBezier(box, &controls);
      if (n <= 0) {
        std::free(controls);
        continue;
      }
      points.assign(controls, controls + n);
      std::free(controls);
      counts.assign(1, n);
    }
    DL_Area* fresh = CreateAreaFromArrays(list, points, counts, &record.line, &record.fill, 1);
    if (!fresh)
      continue;
    // The new area carries the old one's ID labels and descriptive texts.
    if (const DL_Text* pid = area->GetPIDLabel())
      SetIDLabel(layer, fresh, pid->m_text, true, false, nullptr);
    if (const DL_Text* sid = area->GetSIDLabel())
      SetIDLabel(layer, fresh, sid->m_text, false, false, nullptr);
    fresh->AssignAttrib1(area->GetAttrib1());
    fresh->AssignAttrib2(area->GetAttrib2());
    fresh->AssignHyperlink(area->GetHyperlink());
    if (IsRectEmpty(&dirty))
      dirty = fresh->m_bounds;
    else
      UnionRect(&dirty, &dirty, &fresh->m_bounds);
    ++made;
    // Old areas are noted only once their replacement exists, and removed after the loop, so a
    // failed creation loses nothing.
    olds.push_back(area);
  }
  if (!(record.flags & CARTOGRAM_KEEP_AREAS))
    for (DL_Area* area : olds) {
      // The position is looked up for each area just before removal, as the list has changed since
      // the loop began.
      POSITION pos = list->FindObject(area);
      area->RemoveUndoable(&dirty, pos);
    }
  if (doc && !IsRectEmpty(&dirty))
    doc->InvalidateViews(&dirty);
  if (record.numCircles > 200)
    RecordUndoRedrawMarker();
  // the panes list the new areas (and no longer the removed ones)
  holdObjectList.reset();
  ui.ObjectManagerRefresh(doc);
  ui.PropertyInspectorRefresh(doc);
  ui.ShowSelectionHandles(doc, true);
  return made;
}

namespace {

// Needs the layer's cartogram record, so it has to run before that record is replaced.
void CartogramToBaseMap(PlotLayer* layer)
{
  const auto* rec = static_cast<const CartogramMapData*>(GetLayerRecordOfType(layer, MAPTYPE_CARTOGRAM));
  if (rec && (rec->flags & CARTOGRAM_KEEP_OBJECTS))
    ConvertCartogramToObjects(layer, *rec);
}

// After undo or redo: the elements of the layer's record found again (or
// computed) on the user-interface thread.
bool RefreshCartogramLayer(PlotLayer* layer, bool)
{
  auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  if (!rec || layer->GetMapType() != MAP_CARTOGRAM)
    return false;
  std::unique_ptr<CartogramMapData> fresh(CopyCartogram(*rec));
  // Elements that are still linked need nothing. A record with a count of 0 goes on, since the
  // restored data may now give shapes.
  if (!rec->needsRelink && rec->numCircles > 0)
    return false;
  if (!RelinkCartogramElements(layer, fresh.get()))
    ComputeCartogram(layer, fresh.get());
  MapRecordWriteScope lock;
  rec->CopyFrom(*fresh);
  rec->needsRelink = 0;
  return true;
}

}  // namespace

namespace {

// The shape the cartogram draws for one of its areas, for the query zones.
bool CartogramShapeOfArea(PlotLayer* layer, DisplayObject* object, std::vector<GPOINT>& out)
{
  auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  if (!rec || rec->typeId != MAPTYPE_CARTOGRAM)
    return false;
  if (rec->needsRelink && !RelinkCartogramElements(layer, rec))
    return false;
  const int i = FindCartogramElement(*rec, object);
  auto* area = dynamic_cast<DL_Area*>(object);
  if (i < 0 || !area)
    return false;
  const CartogramCircle& e = rec->circles[i];
  out.clear();
  if (!(rec->flags & CARTOGRAM_NONCONTIGUOUS)) {
    MakeCircleOutline(e.scale, GPOINT{e.centreX, e.centreY}, out);
    return true;
  }
  AreaOutline outline;
  if (e.scale == 0.0 || !ReadOutline(area, &outline))
    return true;  // drawn as nothing: it holds nothing
  CartogramAreaShape s;
  s.vertices = outline.points.data();
  s.vertexCount = static_cast<int>(outline.points.size());
  CartogramOutline(s, GPOINT{e.originX, e.originY}, GPOINT{e.centreX, e.centreY}, e.scale, &out);
  return true;
}

}  // namespace

void RegisterCartogramMap()
{
  SetCartogramOutlineSource(CartogramShapeOfArea);
  // Read, changed and written back, so that the entries of the other map types are kept.
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  refresh.updateCartogram = RefreshCartogramLayer;
  SetMapTypeRefreshEntries(refresh);
  MapTypeEntries entries;
  entries.edit = EditCartogramMap;
  entries.legend = BuildCartogramMapLegend;
  entries.symbolRect = GetCartogramMapSymbolRect;
  entries.update = UpdateCartogramMap;
  entries.toBaseMap = CartogramToBaseMap;
  RegisterChartMapType(MAP_CARTOGRAM, DrawCartogramMap, entries);
}
