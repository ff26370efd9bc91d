/*
 * Grids a layer's object values, traces contour lines, fills and labels from the grid, and draws
 * them or turns them into objects of the layer. BuildContourMap runs the chain: GridLayerValues
 * grids on a copy of the record's source, the lines are traced from that grid, fills and labels
 * are made from the lines, and the whole is published in the record as shared contents.
 * WalkContourLines then feeds the same pieces, hachures and labels either to DrawSink or to
 * ConvertSink, both mapping unit coordinates through UnitToMap. Drawing works on a copy of the
 * record, and replacements of the grid or the contents happen under MapRecordWriteScope.
 * RegisterContourMap hooks these paths into the map type tables.
 */
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "core/Globals.h"
#include "base/MD5.h"
#include "base/Rounding.h"
#include "core/Messages.h"
#include "core/ProgressGauge.h"
#include "base/UndoEntries.h"
#include "dodavi/GLine.h"
#include "shell/FrameServices.h"
#include "document/ClipPolygon.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/LayerUndo.h"
#include "document/LoadContext.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/Classification.h"
#include "maps/ContourLevels.h"
#include "maps/GridDriver.h"
#include "maps/GridLegends.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorMap.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "meshcraft/Data.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/DL_Text.h"
#include "objects/ObjectUndo.h"
#include "objects/GeometryBuffers.h"
#include "thematic/GridMapRecords.h"
#include "view/DrawingContexts.h"

namespace {

// Both edges of each axis are compared on both sides, so a rectangle with swapped edges still
// grows the bounds correctly. From the inverted start value, a rectangle with left 10, right 30,
// top 50 and bottom 20 gives 10 to 30 across and 20 to 50 down.
void GrowBounds(RECT* bounds, const RECT& r)
{
  bounds->left = std::min({bounds->left, r.left, r.right});
  bounds->right = std::max({bounds->right, r.left, r.right});
  bounds->top = std::min({bounds->top, r.top, r.bottom});
  bounds->bottom = std::max({bounds->bottom, r.top, r.bottom});
}

}  // namespace

// Fills data with one or more points per valued boundary object of the layer and bounds with the
// extent of the boundary objects visited. False means that the user stopped it, that there was no
// boundary object, or that the duplicate filter failed; a layer whose objects all lack values
// still returns true, with no active data.
bool ReadGridDataFromSource(int method, PlotLayer* layer, MapValueSource& values, bool includeAllLayers,
                            bool absoluteValues, bool limitToRange, double rangeMin, double rangeMax,
                            int* objectCount, RECT* bounds, grd::CData* data, const char* gaugeText)
{
  *bounds = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  *objectCount = 0;
  data->ResetData();
  int id = 1;
  std::vector<PlotLayer*> layers;
  if (includeAllLayers && layer->GetOwnerList()) {
    CLayerList* list = layer->GetOwnerList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      layers.push_back(list->GetNextLayer(pos));
  } else {
    layers.push_back(layer);
  }
  std::unique_ptr<CProgressGauge> gauge;
  long long boundaries = 0, visitedObjects = 0;
  // The boundary objects are counted beforehand so that the gauge can show a true fraction. The
  // division further down cannot meet a zero, because the object being visited was itself counted
  // here.
  if (gaugeText) {
    for (PlotLayer* visited : layers)
      if (CDisplayList* list = visited->GetDisplayList())
        for (POSITION pos = list->GetHeadPosition(); pos;)
          boundaries += list->GetNextObject(pos)->IsBoundaryObject() ? 1 : 0;
    gauge = std::make_unique<CProgressGauge>(gaugeText, 100);
  }
  // A gridding's read: a status-bar gauge that steps every hundredth of the
  // objects and is not interrupted.
  std::unique_ptr<CStatusGauge> reading;
  int objects = 0;
  if (!gaugeText) {
    for (PlotLayer* visited : layers)
      if (CDisplayList* list = visited->GetDisplayList())
        objects += static_cast<int>(list->GetCount());
    reading = std::make_unique<CStatusGauge>("Checking boundaries...", 0, 100);
  }
  for (PlotLayer* visited : layers) {
    CDisplayList* list = visited->GetDisplayList();
    if (!list)
      continue;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* object = list->GetNextObject(pos);
      if (!object->IsBoundaryObject())
        continue;
      if (gauge && !gauge->Fraction(static_cast<double>(++visitedObjects) / static_cast<double>(boundaries)))
        return false;
      if (reading)
        reading->Step(static_cast<int>(++visitedObjects), objects, objects / 100);
      // Only the layer's own objects supply values. Objects of the other layers merely widen the
      // bounds, so the grid can cover the whole map while its data come from one layer.
      if (visited == layer) {
        double v;
        if (values.GetObjectValue(object, &v) && v != kNoDataValue && !std::isnan(v)) {
          // The sign is dropped before the range test: with a range of 5 to 10, a value of -7
          // becomes 7 and is kept, while without the absolute option it would be left out.
          if (absoluteValues && v < 0)
            v = -v;
          if (!limitToRange || (v >= rangeMin && v <= rangeMax)) {
            // An area counts as a single datum at its stored centroid, or at its computed centre
            // when it has none.
            if (object->m_kind == DOK_AREA) {
              GPOINT c;
              if (const GPOINT* centroid = object->CentroidRef())
                c = *centroid;
              else
                object->GetCenter(&c);
              data->AddDatum(c.x, c.y, v, id++);
            } else if (object->m_kind == DOK_CURVE) {
              // A curve contributes its value at every vertex returned, so a curve of 40 vertices
              // adds 40 data with the same value. The two buffers must stay alive through the
              // loop, since pts may point into them.
              GPOINT* pts = nullptr;
              int rings = 0;
              CAutoBuffer pb, cb;
              const int n = object->GetDrawVertices(&pts, &rings, &pb, &cb, true);
              for (int i = 0; i < n; ++i)
                data->AddDatum(pts[i].x, pts[i].y, v, id++);
            } else {
              GPOINT c;
              object->GetCenter(&c);
              data->AddDatum(c.x, c.y, v, id++);
            }
          }
        }
        // Counts each boundary object of the layer, including those without a value or outside the
        // range.
        ++*objectCount;
      }
      GrowBounds(bounds, object->m_bounds);
    }
  }
  // The bounds start inverted (top INT_MAX, bottom INT_MIN), so top is still above bottom only
  // when no boundary object was met.
  if (bounds->top > bounds->bottom)
    return false;
  // Both methods interpolate inside the hull of their data, so the four corners of the bounds are
  // added to stretch the hull over the whole extent. Their value lies a tenth of the range below
  // its minimum: for 0 to 200 it is -20. With a zero range there is no such offset to take, and
  // the corners are left out.
  if ((method == GRID_METHOD_NATURAL_NEIGHBOR || method == GRID_METHOD_TRIANGULATION) && rangeMax != rangeMin) {
    const double z = rangeMin - 0.1 * (rangeMax - rangeMin);
    data->AddDatum(bounds->left, bounds->top, z, id++);
    data->AddDatum(bounds->right, bounds->top, z, id++);
    data->AddDatum(bounds->left, bounds->bottom, z, id++);
    data->AddDatum(bounds->right, bounds->bottom, z, id++);
  }
  if (data->nActive() == 0)
    return true;  // the validation says why nothing can be gridded
  // The tolerance follows the extent of the data, scaled by the single-precision epsilon: an
  // extent of 1,000,000 units gives about 0.119 before rounding. Points closer than that are
  // handled as duplicates by the filter.
  const double xTol = RoundDownSignificant(data->XRange() * 1.1920928955078125e-07, 2);
  const double yTol = RoundDownSignificant(data->YRange() * 1.1920928955078125e-07, 2);
  bool filtered = false;
  return ApplyDuplicateFilter(data, 2, xTol, yTol, &filtered, true);
}

// Grids the layer's values into out, starting from block's options. Block itself is changed only
// on failure, and then only in flag5, so the caller decides when the new grid takes the old one's
// place.
bool GridLayerValues(GridSource* block, const VariableSpec& variable, PlotLayer* layer, bool gridAnew,
                     GridSource* out)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, variable.column);
  if (!values)
    return false;
  const bool limits = (variable.options & 0x2) != 0;
  const bool absolute = (variable.options & 0x4) != 0;
  grd::CData scratch;
  // A grid without nodes counts as stale even when the caller did not ask for a new one, because
  // nothing stored could stand in for it.
  bool stale = gridAnew || !block->grid.HasNodes();
  // The reader captures the locals by reference and is valid only during the GridData call below.
  // The bounds it finds go into the limits of the source it is handed, which DrawContourMap later
  // uses for clipping.
  GridDataReader reader = [&](GridSource* source, grd::CData* data) {
    int objects = 0;
    return ReadGridDataFromSource(source->method, layer, *values, source->allLayers != 0, absolute, limits,
                                  variable.userMin, variable.userMax, &objects, &source->limits, data);
  };
  // The gridding works on a copy of the block: a failure keeps the
  // record's grid and options as they were.
  *out = *block;
  if (!GridData(out, &scratch, reader, true, &stale)) {
    block->flag5 = 1;
    return false;
  }
  return true;
}

// Returns true when the variable still has values to map. On false the layer has already gone
// through ResetToBaseMap, so a caller should stop there, as UpdateContourMap does, and not go on
// with its record.
bool RecomputeVariableRange(PlotLayer* layer, VariableSpec* variable)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, variable->column);
  StatisticsOptions o;
  o.limits = (variable->options & 0x2) != 0;
  o.lower = variable->userMin;
  o.upper = variable->userMax;
  DataStatistics stats;
  double lo = 0, hi = 0;
  if (values && ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr) > 0) {
    // Limits set by the user stay as they are. Otherwise the range follows the data, so later
    // classification and gridding see the new minimum and maximum.
    if (!o.limits) {
      MapRecordWriteScope lock;
      variable->userMin = lo;
      variable->userMax = hi;
    }
    return true;
  }
  // The message about a column without values is given only when the layer has boundary objects;
  // without them the missing values are not the column's doing.
  bool boundaries = false;
  if (CDisplayList* list = layer->GetDisplayList())
    for (POSITION pos = list->GetHeadPosition(); pos && !boundaries;)
      boundaries = list->GetNextObject(pos)->IsBoundaryObject();
  if (values && boundaries) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  layer->ResetToBaseMap();
  return false;
}

FILLBUNDLE HollowFill()
{
  FILLBUNDLE hollow;
  hollow.fgColor = hollow.bgColor = RGB(255, 255, 255);
  hollow.bkMode = 2;
  hollow.pattern = -1;
  hollow.scale = 1;
  hollow.cover = 2;
  return hollow;
}

// Rebuilds grid, levels from the grid, lines, fills and labels in that order, since each step
// reads the result of the one before. False when the gridding fails or the user declines to
// continue; the record's contents are replaced only at the very end.
bool BuildContourMap(ContourMapData* record, PlotLayer* layer, bool interactive, bool gridAnew)
{
  const bool limits = (record->variable.options & 0x2) != 0;
  GridSource source;
  if (!GridLayerValues(&record->source, record->variable, layer, gridAnew, &source))
    return false;
  {
    // The lock covers the assignment alone. The long gridding ran on a local copy, so drawing is
    // not held up while it works.
    MapRecordWriteScope lock;
    record->source = source;
  }
  // Levels taken from the grid can be classified only now, with the new grid in the record. Levels
  // taken from the data do not depend on the grid and are left to the caller, as in
  // UpdateContourMap.
  if (record->levelSourceType == CONTOUR_LEVELS_FROM_GRID) {
    DataStatistics stats;
    std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, record->variable.column);
    ClassifyContourLevels(record, values.get(), false, nullptr, limits, record->variable.userMin,
                          record->variable.userMax, false, true, &stats);
  }
  const grd::CGrid& grid = record->source.grid;
  const int n = record->levels.GetCount();
  // Asks before going on when no level can meet the grid: with nodes from 0 to 50, levels 60 to
  // 100 fail the first comparison and levels -30 to -10 the second. The test for zero levels must
  // stay in front, as it guards both index accesses.
  if (n == 0 || record->levels[0].value > grid.GetZMax() || record->levels[n - 1].value < grid.GetZMin()) {
    if (AskOkCancel(5270, "Continue?") != 1)
      return false;
  }
  (void)interactive;
  // Everything is assembled in new objects and attached at the end, so a drawing copy that holds
  // the earlier contents never sees them half built.
  auto contents = std::make_shared<ContourContents>();
  auto lines = std::make_shared<ContourLineSet>();
  GenerateContours(*record, lines.get());
  contents->lines = lines;
  // Bands are built from the traced lines, so a grid that no level crosses gets no fill set here;
  // DrawContents fills its whole rectangle instead.
  if ((record->flags & CONTOUR_FILL) && !lines->empty()) {
    try {
      std::vector<double> levels;
      for (int i = 0; i < n; ++i)
        levels.push_back(record->levels[i].value);
      const double first = grid.GetNode(0, 0);
      contents->fill =
          std::make_shared<ContourFillSet>(lines, levels, grid.GetZMin(), grid.GetZMax(), first, grid.IsBlanked(first));
    } catch (CException* e) {
      // A failure in the fill costs only the fill: its flag is cleared and the map goes on with
      // lines and labels.
      ReportException(e, true);
      record->flags &= static_cast<WORD>(~CONTOUR_FILL);
    }
  }
  CPlotDoc* doc = layer->GetDocument();
  // The labels need the finished lines and the text widths of the record's font. The metric is
  // stored with them because WalkContourLines needs it again for the gap at each label.
  const ContourLabelMeasure measure = MeasureContourLabelFont(record->font, doc ? &doc->GetFontTable() : nullptr);
  contents->labelMetric = measure.metric;
  contents->labels = CreateContourLabels(*record, *lines, measure);
  MapRecordWriteScope lock;
  record->contents = contents;
  return true;
}

namespace {

ContourMapData* CopyForDrawing(const ContourMapData& record)
{
  // The caller owns the copy. The contents are shared by reference count, so a drawing in progress
  // keeps its lines and bands even when a rebuild or the undo hook replaces or drops those of the
  // record.
  auto* copy = new ContourMapData;
  copy->CopyFrom(record);
  copy->contents = record.contents;
  return copy;
}

// Takes unit coordinates, 0 to 1 over the grid's extent, to the map's logical coordinates: with a
// grid from 1000 to 5000 across, x0 is 1000 and sx 4000, so 0.25 becomes 2000.
struct UnitToMap {
  double x0, y0, sx, sy;
  IMAPOINT operator()(const GPOINT& p) const { return {x0 + p.x * sx, y0 + p.y * sy}; }
};

void SetHollowFill(CProgressGDC* dc, const CPlotDoc* doc)
{
  const FILLBUNDLE hollow = HollowFill();
  dc->SetFillBundle(&hollow, doc ? &const_cast<CPlotDoc*>(doc)->GetFillPatternTable() : nullptr);
}

}  // namespace

// ---- Label font ----------------------------------------------------------------------

namespace {


// The label font on a context at a height: face, style and colour from the
// record, the text left aligned and vertically centred on its anchor, no
// opaque background (the box is drawn apart).
void SetLabelFont(CProgressGDC* dc, const FONTBUNDLE& font, const vkc::CFontTable* table, double height)
{
  FONTBUNDLE rec;
  rec.CopyFields(font);
  rec.flags = static_cast<WORD>(rec.flags & ~(vkc::FONT_BACKGROUND | 0x0F));
  dc->SetFontAttributes(&rec, table, height, FontAttribWord(font, table));
  dc->SetTextAlign(IMA_TA_LEFT | IMA_TA_VCENTER);
}

// Texts are measured at this height on the measuring context and scaled to
// the label's: page heights are far beyond what a glyph rasteriser takes.
constexpr double kLabelMeasureHeight = 200.0;
// The measuring context is shared by every caller. Setting the font and measuring the text must
// happen as one step, or a text could be measured in another caller's font.
std::mutex g_labelMeasureLock;

}  // namespace

// Converts the font height from points to logical units at 72 points an inch: 10 points at 1000
// units an inch are about 138.9, a scale of 0.694 against the measuring height. A height that is
// not above zero returns a default measure without a width function.
ContourLabelMeasure MeasureContourLabelFont(const FONTBUNDLE& font, const vkc::CFontTable* table)
{
  ContourLabelMeasure measure;
  const double height = font.height * g_logPerInch / 72.0;
  if (!(height > 0))
    return measure;
  const double scale = height / kLabelMeasureHeight;
  // The width function is returned and may outlive the record's font, so it carries its own copy.
  // The font table is held by pointer only and must live as long as the measure is used.
  const FONTBUNDLE copy = [&] {
    FONTBUNDLE f;
    f.CopyFields(font);
    return f;
  }();
  auto width = [copy, table, scale](const char* text) {
    std::lock_guard<std::mutex> lock(g_labelMeasureLock);
    // One measuring context for the program's life (the window system may
    // be gone at exit).
    static CHdcGDC* dc = new CHdcGDC(nullptr);
    SetLabelFont(dc, copy, table, kLabelMeasureHeight);
    double cx = 0, cy = 0;
    // A failed or empty measurement falls through to an estimate from the text's length: five
    // characters at a height of 138.9 come to about 347.
    if (dc->GetTextExtent(text, &cx, &cy) && cx > 0)
      return cx * scale;
    // No device to measure on: half the height a character.
    return 0.5 * kLabelMeasureHeight * scale * static_cast<double>(std::strlen(text));
  };
  measure.metric = width("0");
  measure.width = width;
  return measure;
}

// ---- Lines, labels and hachures ------------------------------------------------------

namespace {

// What the walk over the lines hands to its drawing or converting side: the
// pieces of line between the labels, the hachures of a piece and each label.
class ContourLineSink {
 public:
  virtual ~ContourLineSink() = default;
  // Points, hachures and anchors arrive in unit coordinates and go through UnitToMap in the sink.
  // A label's direction is already in the proportions of the logical space and is used unmapped.
  // The text lies in a buffer that the walk reuses for the next line, so a sink must copy what it
  // keeps.
  virtual void Piece(const LevelRecord& level, const char* text, const std::vector<GPOINT>& points) = 0;
  virtual void Hachures(const LevelRecord& level, const char* text, const std::vector<ContourHachure>& hachures) = 0;
  virtual void Label(const LevelRecord& level, const char* text, const GPOINT& anchor, const GPOINT& direction) = 0;
  // After each line; false stops the walk.
  virtual bool LineDone(size_t index, size_t count, bool labelled) { return true; }
};

// Every line that is not a blank edge and has 2 points or more: its pieces
// round the stored labels (hachures first where the line is hachured),
// then its labels. False when the sink stopped it.
bool WalkContourLines(const ContourMapData& rec, ContourLineSink& sink)
{
  // A record without contents, or with a grid of no width or height, has nothing to walk and
  // returns true. False is kept for a stop by the sink.
  const ContourContents* contents = rec.contents.get();
  if (!contents || !contents->lines)
    return true;
  const grd::CGrid& grid = rec.source.grid;
  const double W = grid.GetXMax() - grid.GetXMin(), H = grid.GetYMax() - grid.GetYMin();
  if (!(W > 0) || !(H > 0))
    return true;
  const double aspect = W / H;
  // Turns a length in thousandths of an inch into a fraction of the grid's height. At 1000 units
  // an inch and a height of 5000, a hachure length of 50 becomes 0.01.
  const double k = (g_logPerInch / 1000.0) / H;
  const bool downhill = (rec.flags & CONTOUR_HACHURE_DIR) != 0;
  const bool uphill = (rec.flags & CONTOUR_LABELS_UPRIGHT) != 0;
  const ContourLineSet& lines = *contents->lines;
  const std::vector<ContourLabel>& labels = contents->labels;
  size_t nextLabel = 0;
  std::vector<ContourHachure> hachures;
  char text[101];
  for (size_t i = 0; i < lines.size(); ++i) {
    const ContourLine& line = lines[i];
    const size_t firstLabel = nextLabel;
    while (nextLabel < labels.size() && labels[nextLabel].line == static_cast<int>(i))
      ++nextLabel;
    if ((line.flags & CONTOUR_LINE_BLANK_EDGE) || line.points.size() < 2)
      continue;
    const bool blank = line.level == CONTOUR_BLANK_LEVEL;
    // The contents were traced against the levels of their time. A line whose level index does not
    // fit the record's present list is passed over and never used as an index.
    if (!blank && (line.level < 0 || line.level >= rec.levels.GetCount()))
      continue;
    const LevelRecord& level = blank ? rec.blankStyle : rec.levels[line.level];
    FormatNumber(&rec.labelFormat, level.value, text, static_cast<int>(sizeof text));
    const int labelCount = static_cast<int>(nextLabel - firstLabel);
    const bool hachured = IsHachuredLine(rec, lines, static_cast<int>(i));
    for (const std::vector<GPOINT>& piece :
         SplitContourLineAtLabels(line.points, labelCount ? &labels[firstLabel] : nullptr, labelCount)) {
      if (hachured) {
        hachures.clear();
        PlaceContourHachures(piece.data(), static_cast<int>(piece.size()), rec.hachureLength * k, aspect, downhill,
                             &hachures);
        if (!hachures.empty())
          sink.Hachures(level, text, hachures);
      }
      sink.Piece(level, text, piece);
    }
    const double gap = ContourLabelGap(level, k, contents->labelMetric, H);
    // Labels follow all the pieces of their line, so the background box of DrawSink::Label covers
    // line ends that reach under it. A label for which no placement is found is left out.
    for (int l = 0; l < labelCount; ++l) {
      GPOINT anchor, direction;
      if (ContourLabelPlacement(labels[firstLabel + static_cast<size_t>(l)], aspect, gap, uphill, &anchor,
                                &direction))
        sink.Label(level, text, anchor, direction);
    }
    // Reached only for lines that were handed to the sink; the skipped ones above neither report
    // progress nor give a chance to stop.
    if (!sink.LineDone(i, lines.size(), labelCount > 0))
      return false;
  }
  return true;
}

// The line of a level's hachures: solid and thinnest as the options ask.
LINEBUNDLE HachureLine(const ContourMapData& rec, const LevelRecord& level)
{
  // Works on a copy, so the options change the hachures while the contour line itself keeps its
  // level's style and width.
  LINEBUNDLE line;
  line.CopyFields(level.line);
  if (rec.flags & CONTOUR_SOLID_HACHURES)
    line.style = 0;
  if (rec.flags & CONTOUR_MIN_HACHURE_WIDTH)
    line.width = 0;
  return line;
}

// The angle (degrees, counter-clockwise on the page) that turns a text's
// baseline onto a direction of the map's logical space.
double BaselineDegrees(const GPOINT& direction) { return std::atan2(-direction.y, direction.x) * 180.0 / M_PI; }

// On an export device the level goes with what is drawn next: as its value
// where the format keeps numbers, else as the "ZLevel" text.
void ExportLevel(CProgressGDC* dc, double value, const char* text)
{
  // Does nothing on other devices, so the sinks can call it freely. On an export device it has to
  // come right before each primitive, because the level belongs to the next thing drawn.
  if (dc->GetGDCType() != GDC_EXPORT)
    return;
  if (dc->GetOutputCaps(IMA_CAP_EXPORT_FLAGS) & 0x20)
    dc->ExportValue(value);
  else
    dc->ExportAttribute("ZLevel", text, 0);
}

// Draws what the walk delivers straight onto a device context. It keeps references to the record
// and the mapping, which must outlive it. The label font is set once in the constructor and is
// relied on by every label, so nothing in between may select another font on the context.
class DrawSink : public ContourLineSink {
 public:
  DrawSink(const ContourMapData& rec, CProgressGDC* dc, CPlotDoc* doc, const UnitToMap& map)
      : m_rec(rec), m_dc(dc), m_map(map)
  {
    if (doc) {
      m_lines = &doc->GetLineStyleTable();
      m_fills = &doc->GetFillPatternTable();
      m_fonts = &doc->GetFontTable();
    }
    m_height = rec.font.height * g_logPerInch / 72.0;
    if (m_height > 0)
      SetLabelFont(dc, rec.font, m_fonts, m_height);
  }
  void Piece(const LevelRecord& level, const char* text, const std::vector<GPOINT>& points) override
  {
    m_dc->SetLineBundle(&level.line, m_lines);
    m_points.resize(points.size());
    std::transform(points.begin(), points.end(), m_points.begin(), m_map);
    ExportLevel(m_dc, level.value, text);
    m_dc->Polyline(m_points.data(), static_cast<int>(m_points.size()));
  }
  void Hachures(const LevelRecord& level, const char* text, const std::vector<ContourHachure>& hachures) override
  {
    const LINEBUNDLE line = HachureLine(m_rec, level);
    m_dc->SetLineBundle(&line, m_lines);
    const LINEENDSTYLE& ends = m_rec.hachureEnds;
    int oldStart = 0, oldEnd = 0;
    double oldScale = 1;
    const bool arrows = ends.start || ends.end;
    // The line ends belong to the context and would also appear on the contour pieces that follow,
    // so they are saved here and restored after the last hachure. The scale is converted from
    // thousandths of an inch to logical units.
    if (arrows) {
      m_dc->GetLineEnds(&oldStart, &oldEnd);
      oldScale = m_dc->GetLineEndScale();
      m_dc->SetLineEnds(ends.start, ends.end);
      m_dc->SetLineEndScale(g_logPerInch * ends.scale / 1000.0);
    }
    for (const ContourHachure& h : hachures) {
      const IMAPOINT seg[2] = {m_map(h.base), m_map(h.tip)};
      ExportLevel(m_dc, level.value, text);
      m_dc->Polyline(seg, 2);
    }
    if (arrows) {
      m_dc->SetLineEnds(oldStart, oldEnd);
      m_dc->SetLineEndScale(oldScale);
    }
  }
  void Label(const LevelRecord&, const char* text, const GPOINT& anchor, const GPOINT& direction) override
  {
    if (!(m_height > 0))
      return;
    const IMAPOINT at = m_map(anchor);
    m_dc->PushCTM();
    // Text and box are drawn upright in a frame turned about the anchor. The angle is taken with y
    // negated, since logical y grows downward: a direction of (1, -1) gives 45 degrees, rising to
    // the right.
    m_dc->RotateCTM(BaselineDegrees(direction), at.x, at.y);
    // True when any flag bit above the low twelve is set. The box is then painted in the font's
    // background colour, but only if the text could be measured.
    if (m_rec.font.flags > 4095) {
      double cx = 0, cy = 0;
      if (m_dc->GetTextExtent(text, &cx, &cy) && cx > 0) {
        FILLBUNDLE fill;
        fill.fgColor = fill.bgColor = m_rec.font.bkColor;
        fill.bkMode = vkc::FILL_OPAQUE;
        fill.pattern = vkc::FP_SOLID;
        fill.scale = 1;
        LINEBUNDLE invisible;
        invisible.style = vkc::LS_INVISIBLE;
        m_dc->SetFillBundle(&fill, m_fills);
        m_dc->SetLineBundle(&invisible, m_lines);
        // The anchor is the middle of the text's left edge, matching the alignment set in
        // SetLabelFont. At (100, 200) with an extent of 60 by 20 the box runs from 100 to 160 and
        // from 190 to 210.
        m_dc->Rectangle(at.x, at.y - cy / 2, at.x + cx, at.y + cy / 2);
      }
    }
    m_dc->TextOutAt(GPOINT{at.x, at.y}, text);
    m_dc->PopCTM();
  }
  // CallProgress answers true when drawing should stop, while the walk expects false for that,
  // hence the negation.
  bool LineDone(size_t, size_t, bool) override { return !m_dc->CallProgress(); }

 private:
  const ContourMapData& m_rec;
  CProgressGDC* m_dc;
  const UnitToMap& m_map;
  const vkc::CLineStyleTable* m_lines = nullptr;
  const vkc::CFillPatternTable* m_fills = nullptr;
  const vkc::CFontTable* m_fonts = nullptr;
  double m_height = 0;
  std::vector<IMAPOINT> m_points;
};

// The contours as objects: pieces as curves (clipped to the areas when a
// clip polygon is given), hachures as curves with the line ends and the
// attribute "Hatch", labels as texts along their chords; each line and
// hachure carries the level's text as its primary ID.
class ConvertSink : public ContourLineSink {
 public:
  ConvertSink(const ContourMapData& rec, PlotLayer* layer, CDisplayList* list, const UnitToMap& map,
              const vks::GPolygon* clip, CProgressGauge* gauge, std::vector<DisplayObject*>* made)
      : m_rec(rec), m_layer(layer), m_list(list), m_map(map), m_clip(clip), m_gauge(gauge), m_made(made)
  {
    // Without a clip polygon, or with an empty one, there is no clipper and pieces are converted
    // whole. The polygon is also kept by pointer for the label test, so it must outlive the sink.
    if (clip && !clip->IsEmpty())
      m_clipper = std::make_unique<vks::GLineClipPolygon>(*clip);
    m_font.CopyFields(rec.font);
    // Left aligned and vertically centred on the anchor.
    m_font.flags = static_cast<WORD>((m_font.flags & ~0x0F) | 0x0C);
  }
  void Piece(const LevelRecord& level, const char* text, const std::vector<GPOINT>& points) override
  {
    std::vector<GPOINT> page(points.size());
    std::transform(points.begin(), points.end(), page.begin(), [this](const GPOINT& p) { return ToPage(p); });
    if (!m_clipper) {
      Curve(page.data(), static_cast<int>(page.size()), level.line, nullptr, text, nullptr);
      return;
    }
    // Clipping breaks the piece into separate segments, which are joined again into runs lying end
    // to end in one array. Counts of 3 and 2 mean one curve from index 0 and another from index 3.
    std::vector<vks::GLine2> segments;
    m_clipper->Clip(page.data(), static_cast<int>(page.size()), &segments);
    std::vector<GPOINT> runs;
    std::vector<int> counts;
    vks::GLineArrayToPolyPolyline(segments, &runs, &counts);
    size_t at = 0;
    for (int n : counts) {
      Curve(runs.data() + at, n, level.line, nullptr, text, nullptr);
      at += static_cast<size_t>(n);
    }
  }
  void Hachures(const LevelRecord& level, const char* text, const std::vector<ContourHachure>& hachures) override
  {
    const LINEBUNDLE line = HachureLine(m_rec, level);
    for (const ContourHachure& h : hachures) {
      const GPOINT seg[2] = {ToPage(h.base), ToPage(h.tip)};
      Curve(seg, 2, line, &m_rec.hachureEnds, text, "Hatch");
    }
  }
  void Label(const LevelRecord&, const char* text, const GPOINT& anchor, const GPOINT& direction) override
  {
    const GPOINT at = ToPage(anchor);
    // The text object takes its angle in radians, unlike the context's rotation in DrawSink, so
    // the degrees are converted here.
    DL_Text* t = CreateTextObject(nullptr, DOK_TEXT, at, BaselineDegrees(direction) * M_PI / 180.0, &m_font, text, 0,
                                  1, 1.0);
    if (!t)
      return;
    // A label is kept or dropped as a whole and never cut. At this point it belongs to no list and
    // no undo entry, so deleting it is all the cleanup needed.
    if (m_clip && !m_clip->IsEmpty() && !TextTouchesClip(*t)) {
      delete t;
      return;
    }
    {
      CModelWriteScope write;
      m_list->AddObject(t);
    }
    RecordUndoObjectInsertion(t);
    m_made->push_back(t);
  }
  bool LineDone(size_t index, size_t count, bool labelled) override
  {
    // Only labelled lines move the gauge, to their position among all lines, which spares an
    // update for each of the many short ones.
    if (m_gauge && labelled)
      m_gauge->Step(static_cast<long long>(index + 1));
    (void)count;
    return true;
  }

 private:
  GPOINT ToPage(const GPOINT& p) const
  {
    const IMAPOINT q = m_map(p);
    return GPOINT{q.x, q.y};
  }
  void Curve(const GPOINT* points, int count, const LINEBUNDLE& line, const LINEENDSTYLE* ends, const char* text,
             const char* attribute)
  {
    if (count < 2)
      return;  // nothing to make of fewer than 2 points
    auto* block = static_cast<GPOINT*>(std::malloc(static_cast<size_t>(count) * sizeof(GPOINT)));
    if (!block)
      return;
    // The points lie in vectors of the caller that end with its call, so the curve is given a
    // separate allocated block. The block is not touched here once it has been passed on.
    std::copy(points, points + count, block);
    DL_Curve* curve = CreateCurveObject(m_list, 0, 1.0, block, count, &line, ends, 1);
    if (!curve)
      return;
    if (attribute)
      curve->Attrib1 = attribute;
    SetIDLabel(m_layer, curve, text, true, false, nullptr);
    m_made->push_back(curve);
  }
  // Whether part of the outline of the text's turned extent lies inside
  // the clip polygon.
  bool TextTouchesClip(const DL_Text& t) const
  {
    GRECT frame;
    if (!t.GetFrameRect(&frame))
      return false;
    GPOINT corners[4] = {{frame.left, frame.top}, {frame.right, frame.top}, {frame.right, frame.bottom},
                         {frame.left, frame.bottom}};
    // The frame is the text's extent before turning; its corners must be transformed first, or a
    // slanted label would be tested where it does not lie.
    if (t.m_pTransform)
      t.m_pTransform->TransformPoints(corners, corners, 4);
    for (int i = 0; i < 4; ++i) {
      const GPOINT& a = corners[i];
      const GPOINT& b = corners[(i + 1) % 4];
      // Four points an edge are tested, 16 in all. The far end is left out because it is the first
      // point of the next edge: an edge from 0 to 80 is sampled at 0, 20, 40 and 60.
      for (double f : {0.0, 0.25, 0.5, 0.75})
        if (m_clip->PointInside(GPOINT{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}) >= 0)
          return true;
    }
    return false;
  }

  const ContourMapData& m_rec;
  PlotLayer* m_layer;
  CDisplayList* m_list;
  const UnitToMap& m_map;
  const vks::GPolygon* m_clip;
  std::unique_ptr<vks::GLineClipPolygon> m_clipper;
  CProgressGauge* m_gauge;
  // Collects what was made for the count and the reordering in ConvertContoursToObjects; it does
  // not own the objects.
  std::vector<DisplayObject*>* m_made;
  FONTBUNDLE m_font;
};


// The band's poly-polygon is larger than a polygon may be: reported and
// the band left out.
bool TooManyVertices(size_t count)
{
  // A polygon of exactly g_maxPoints vertices still passes; only a larger one is reported.
  if (static_cast<long long>(count) <= g_maxPoints)
    return false;
  SET_ERRLOC();
  ReportError(5039, g_maxPoints);
  return true;
}

// Paints from back to front: bands, then hachures, lines and labels, then the box. False only when
// the drawing was stopped through the progress call.
bool DrawContents(const ContourMapData& rec, CProgressGDC* dc, CPlotDoc* doc)
{
  const ContourContents* contents = rec.contents.get();
  const grd::CGrid& grid = rec.source.grid;
  const UnitToMap map{grid.GetXMin(), grid.GetYMin(), grid.GetXMax() - grid.GetXMin(), grid.GetYMax() - grid.GetYMin()};
  auto* lineTable = doc ? &doc->GetLineStyleTable() : nullptr;
  auto* fillTable = doc ? &doc->GetFillPatternTable() : nullptr;
  std::vector<IMAPOINT> pts;
  char text[101];
  if ((rec.flags & CONTOUR_FILL) && contents && contents->fill) {
    const ContourFillSet& fill = *contents->fill;
    LINEBUNDLE invisible;
    invisible.style = 5;
    dc->SetLineBundle(&invisible, lineTable);
    std::vector<GPOINT> unit;
    std::vector<int> counts;
    for (size_t b = 0; b < fill.Bands().size(); ++b) {
      const int level = fill.Bands()[b].level;
      if (fill.BandPolygon(static_cast<int>(b), &unit, &counts) == 0 || unit.size() <= 2)
        continue;
      if (level == CONTOUR_BAND_BELOW)
        continue;  // the band below the first level is not filled
      if (TooManyVertices(unit.size()))
        continue;
      const LevelRecord& band = level == CONTOUR_BLANK_LEVEL ? rec.blankStyle : rec.levels[level];
      dc->SetFillBundle(&band.fill, fillTable);
      pts.resize(unit.size());
      std::transform(unit.begin(), unit.end(), pts.begin(), map);
      if (dc->GetGDCType() == GDC_EXPORT) {
        FormatNumber(&rec.labelFormat, band.value, text, static_cast<int>(sizeof text));
        ExportLevel(dc, band.value, text);
      }
      dc->PolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()));
      if (dc->CallProgress())
        return false;
    }
  } else if ((rec.flags & CONTOUR_FILL) && contents && contents->lines && contents->lines->empty()) {
    // No level crosses the grid, as when nodes from 12 to 18 lie between levels 10 and 20, so
    // there are no bands. The whole rectangle then takes the fill of the one level that holds it;
    // a negative answer leaves it unfilled.
    std::vector<double> levels;
    for (int i = 0; i < rec.levels.GetCount(); ++i)
      levels.push_back(rec.levels[i].value);
    const int level = ContourLevelWithoutLines(levels, grid.GetZMin(), grid.GetZMax());
    if (level >= 0) {
      LINEBUNDLE invisible;
      invisible.style = 5;
      dc->SetLineBundle(&invisible, lineTable);
      dc->SetFillBundle(&rec.levels[level].fill, fillTable);
      dc->Rectangle(map.x0, map.y0, map.x0 + map.sx, map.y0 + map.sy);
    }
  }
  DrawSink sink(rec, dc, doc, map);
  if (!WalkContourLines(rec, sink))
    return false;
  if (rec.flags & CONTOUR_BOX) {
    dc->SetLineBundle(&rec.blankStyle.line, lineTable);
    SetHollowFill(dc, doc);
    dc->Rectangle(map.x0, map.y0, map.x0 + map.sx, map.y0 + map.sy);
  }
  return true;
}


}  // namespace

bool DrawContourMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<ContourMapData> rec = CopyRecordForDrawing<ContourMapData>(layer, MAPTYPE_CONTOUR, CopyForDrawing);
  if (!rec) {
    // No copy was made. If the layer has no contour record at all it is drawn as plain objects; if
    // it has one, nothing is drawn in this pass.
    if (!GetLayerRecordOfType(layer, MAPTYPE_CONTOUR))
      return list ? DrawDisplayList(list, dc, rect, selectedOnly) : true;
    return true;
  }
  const bool onTop = (rec->flags & CONTOUR_ON_TOP) != 0;
  // With the contours on top the layer's objects must be painted first; otherwise they are painted
  // at the end, over the contours.
  if (onTop && list && !DrawDisplayList(list, dc, rect, selectedOnly))
    return true;
  // Fewer than two nodes in a direction span no extent to contour. A pass for selected objects
  // leaves the contours out, since they are not objects themselves.
  if (!selectedOnly && rec->source.grid.GetNCol() >= 2 && rec->source.grid.GetNRow() >= 2) {
    // The contours are clipped to the grid's bounds, or with "Limit
    // contours to areas" to the areas of the layer (of every layer with
    // the all-layers option).
    ClipPolygon clip;
    const bool limit = (rec->flags & CONTOUR_LIMIT_TO_AREA) != 0;
    if (ApplyGridMapClip(dc, layer, rec->source.allLayers != 0, limit, rec->source.limits, &clip) &&
        clip.HasBounds() && !DrawContents(*rec, dc, layer->GetDocument()))
      return false;
  }
  if (!onTop && list)
    return DrawDisplayList(list, dc, rect, selectedOnly);
  return true;
}

// Decides whether the grid stored in a document may be used as it is. The checks run from the
// cheapest to the dearest, and the data file is read for its digest only when the others have not
// settled the matter.
bool LoadedGridIsStale(PlotLayer* layer, const GridSource& source)
{
  if (!source.grid.HasNodes())
    return true;
  // A file of another resolution: the map's coordinates were rescaled as
  // they were read, the stored grid's extent was not.
  if (CPlotDoc* doc = layer->GetDocument())
    if (const CDocArchiveContext* context = doc->GetLoadContext(); context && context->factor != 1.0)
      return true;
  // Without a data file there is nothing to compare with, so the stored grid stands.
  if (!layer->m_dataPath[0])
    return false;
  std::string digest;
  try {
    digest = GetFileMD5(layer->m_dataPath);
  } catch (CException* e) {
    // An unreadable file leaves the digest empty, which counts as changed below, so the map is
    // gridded anew from the values at hand.
    e->Delete();
  }
  return digest.empty() || digest != static_cast<const char*>(layer->m_dataFileDigest);
}

namespace {

bool EditContourMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return RunContourMapSheet(layer, dataPath);
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  if (!rec || !RebuildLoadedMapRecord(layer, rec, MAPTYPE_CONTOUR, rec->variable.column, dataPath))
    return false;
  const bool anew = LoadedGridIsStale(layer, rec->source);
  // Clears the mark that GridLayerValues sets on a failed gridding, since the grid is now known to
  // match its data.
  if (!anew)
    rec->source.flag5 = 0;  // the stored grid stands for the data as they are
  // Lines, bands and labels are built again in either case; anew only decides whether the grid is
  // computed afresh too.
  return BuildContourMap(rec, layer, false, anew);
}

}  // namespace

// The contours become objects of the layer (the map switching to a base map
// with "Keep contours"): the filled bands as areas, then the lines as
// curves with their level's line, their hachures and labels, and the
// bounding box with its option; each with the level's text as its primary
// ID; limited to the areas with "Limit contours to areas"; in front of the
// layer's objects when the contours are drawn on top, else behind them.
// The number of objects made.
int ConvertContoursToObjects(PlotLayer* layer, const ContourMapData& rec)
{
  CDisplayList* list = layer->GetDisplayList();
  const grd::CGrid& grid = rec.source.grid;
  if (!list || !rec.contents || grid.GetNCol() < 2 || grid.GetNRow() < 2)
    return 0;
  CWaitCursor wait;
  CHideHandles hidden;
  const UnitToMap map{grid.GetXMin(), grid.GetYMin(), grid.GetXMax() - grid.GetXMin(), grid.GetYMax() - grid.GetYMin()};
  auto toMap = [&map](const GPOINT& p) {
    const IMAPOINT q = map(p);
    return GPOINT{q.x, q.y};
  };
  // The first object is remembered before anything is made, as the marker for putting the new
  // objects behind the old ones at the end.
  DisplayObject* firstOld = nullptr;
  if (POSITION pos = list->GetHeadPosition())
    firstOld = list->GetNextObject(pos);
  std::vector<DisplayObject*> made;
  const ContourContents& c = *rec.contents;
  const size_t lineCount = c.lines ? c.lines->size() : 0;
  CProgressGauge gauge("Convert contours...", static_cast<long long>(std::max<size_t>(lineCount, 1)));
  // The areas the contours are limited to: of the layer, or of every layer
  // with the all-layers option.
  CImaPolygon areas;
  if (rec.flags & CONTOUR_LIMIT_TO_AREA) {
    CPlotDoc* doc = layer->GetDocument();
    if (rec.source.allLayers && doc) {
      for (PlotLayer* l = doc->m_layers.GetFirstLayer(); l; l = doc->m_layers.NextLayer(l))
        AddLayerAreas(l, &areas);
    } else {
      AddLayerAreas(layer, &areas);
    }
  }
  // The same areas are held in two forms: areas for intersecting the filled bands, clip for
  // cutting lines and testing labels. An empty clip means that nothing is limited.
  vks::GPolygon clip;
  for (const std::vector<GPOINT>& ring : areas.Contours())
    clip.AddRing(ring.data(), static_cast<int>(ring.size()));
  char text[101];
  if ((rec.flags & CONTOUR_FILL) && c.fill) {
    LINEBUNDLE invisible;
    InitLineBundle(&invisible, RGB(0, 0, 0), 5, 0);
    std::vector<GPOINT> unit;
    std::vector<int> counts;
    const size_t bands = c.fill->Bands().size();
    for (size_t b = 0; b < bands; ++b) {
      const int level = c.fill->Bands()[b].level;
      if (level == CONTOUR_BAND_BELOW || c.fill->BandPolygon(static_cast<int>(b), &unit, &counts) == 0 || unit.size() <= 2)
        continue;
      if (TooManyVertices(unit.size()))
        continue;
      std::vector<GPOINT> points(unit.size());
      std::transform(unit.begin(), unit.end(), points.begin(), toMap);
      // The intersection can split a band or leave nothing of it. Its rings are laid end to end
      // again with their sizes in counts, so rings of 4 and 5 vertices give 9 points. A band cut
      // away entirely has fewer than 3 points and is skipped.
      if (!clip.IsEmpty()) {
        CImaPolygon band;
        band.AddContours(points.data(), counts.data(), static_cast<int>(counts.size()));
        band.Intersection(areas);
        points.clear();
        counts.clear();
        for (const std::vector<GPOINT>& ring : band.Contours()) {
          points.insert(points.end(), ring.begin(), ring.end());
          counts.push_back(static_cast<int>(ring.size()));
        }
        if (points.size() < 3)
          continue;
      }
      const LevelRecord& record = level == CONTOUR_BLANK_LEVEL ? rec.blankStyle : rec.levels[level];
      if (DL_Area* a = CreateAreaFromArrays(list, points, counts, &invisible, &record.fill, 1)) {
        FormatNumber(&rec.labelFormat, record.value, text, static_cast<int>(sizeof text));
        SetIDLabel(layer, a, text, true, false, nullptr);
        made.push_back(a);
      }
      gauge.Fraction(static_cast<double>(b + 1) / static_cast<double>(bands));
    }
  }
  // The result of the walk is not needed, because this sink never asks for a stop.
  ConvertSink sink(rec, layer, list, map, clip.IsEmpty() ? nullptr : &clip, &gauge, &made);
  WalkContourLines(rec, sink);
  if (rec.flags & CONTOUR_BOX) {
    const FILLBUNDLE hollow = HollowFill();
    std::vector<GPOINT> box = {{map.x0, map.y0}, {map.x0 + map.sx, map.y0}, {map.x0 + map.sx, map.y0 + map.sy},
                               {map.x0, map.y0 + map.sy}};
    if (DL_Area* a = CreateAreaFromArrays(list, box, {4}, &rec.blankStyle.line, &hollow, 1))
      made.push_back(a);
  }
  // New objects go behind the former first object unless the contours are drawn on top. On a layer
  // that was empty there is nothing to put them behind.
  if (!(rec.flags & CONTOUR_ON_TOP) && firstOld)
    for (DisplayObject* o : made)
      list->MoveObjectTo(o, nullptr, firstOld, -1);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  if (lineCount > 200)
    RecordUndoRedrawMarker();
  if (CFrameServices* frame = GetFrameServices())
    frame->RefreshPanes(true, 0);
  return static_cast<int>(made.size());
}

namespace {

bool UpdateContourMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const ContourMapData*>(GetLayerRecordOfType(layer, MAPTYPE_CONTOUR));
  if (!current)
    return false;
  // A change of cells beside the layer's ID and variable columns leaves
  // the contours as they are.
  if (!ChangedRangeConcerns(layer, {current->variable.column}, changedRange))
    return false;
  CWaitCursor wait;
  // The contours are built on a copy; the layer's record goes to the undo
  // journal with its settings and contents when the copy takes its place,
  // and stays when the build fails.
  auto rec = std::make_unique<ContourMapData>();
  rec->CopyFrom(*current);
  // The data's statistics again: the range of the data, or the levels of a
  // classification of the data.
  if (!RecomputeVariableRange(layer, &rec->variable))
    return false;
  // Must follow RecomputeVariableRange, whose new minimum and maximum it uses. Levels from the
  // grid are classified inside BuildContourMap instead, so either kind is computed once, after its
  // own input is up to date.
  if (rec->levelSourceType == CONTOUR_LEVELS_FROM_DATA) {
    if (std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column)) {
      DataStatistics stats;
      ClassifyContourLevels(rec.get(), values.get(), false, nullptr, (rec->variable.options & 0x2) != 0,
                            rec->variable.userMin, rec->variable.userMax, false, true, &stats);
    }
  }
  // The grid is always computed anew here because the values behind it have changed. On failure
  // the copy is freed and the layer's record stays in place.
  if (!BuildContourMap(rec.get(), layer, true, true))
    return false;
  InstallLayerRecord(layer, rec.release(), MAP_CONTOUR);
  return true;
}

}  // namespace

void RegisterContourMap()
{
  SetMapTypeDrawProc(MAP_CONTOUR, DrawContourMap);
  MapTypeEntries entries;
  entries.edit = EditContourMap;
  entries.update = UpdateContourMap;
  entries.legend = BuildContourMapLegend;
  // Has to run while the layer still carries its contour record, since the contents to convert are
  // read from it.
  entries.toBaseMap = [](PlotLayer* layer) {
    const auto* rec = dynamic_cast<const ContourMapData*>(layer->GetMapTypeData());
    if (rec && layer->GetMapType() == MAP_CONTOUR && (rec->flags & CONTOUR_KEEP))
      ConvertContoursToObjects(layer, *rec);
  };
  SetMapTypeEntries(MAP_CONTOUR, entries);
  // The refresh table is read, changed in one entry and written back, so entries already set by
  // other map types are kept.
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  refresh.updateContour = [](PlotLayer* layer, bool rebuild, bool, bool) {
    auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
    return rec && BuildContourMap(rec, layer, false, rebuild);
  };
  SetMapTypeRefreshEntries(refresh);
  // Undo or redo across a contour marker: the record's derived contents go
  // and the refresh builds them again.
  GetExternalUndoHooks().freeContourContents = [](void* record) {
    // Only the record's own reference is dropped under the lock; a drawing copy that shares the
    // contents can finish with them.
    MapRecordWriteScope lock;
    static_cast<ContourMapData*>(record)->contents.reset();
  };
}
