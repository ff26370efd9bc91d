#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "core/Globals.h"
#include "base/MD5.h"
#include "base/Rounding.h"
#include "core/Messages.h"
#include "document/ClipPolygon.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/ContourLevels.h"
#include "maps/GridDriver.h"
#include "maps/GridLegends.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorMap.h"
#include "meshcraft/Data.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "thematic/GridMapRecords.h"
#include "view/DrawingContexts.h"

namespace {

void GrowBounds(RECT* bounds, const RECT& r)
{
  bounds->left = std::min({bounds->left, r.left, r.right});
  bounds->right = std::max({bounds->right, r.left, r.right});
  bounds->top = std::min({bounds->top, r.top, r.bottom});
  bounds->bottom = std::max({bounds->bottom, r.top, r.bottom});
}

}  // namespace

bool ReadGridDataFromSource(int method, PlotLayer* layer, MapValueSource& values, bool includeAllLayers,
                            bool absoluteValues, bool limitToRange, double rangeMin, double rangeMax,
                            int* objectCount, RECT* bounds, grd::CData* data)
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
  for (PlotLayer* visited : layers) {
    CDisplayList* list = visited->GetDisplayList();
    if (!list)
      continue;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* object = list->GetNextObject(pos);
      if (!object->IsBoundaryObject())
        continue;
      if (visited == layer) {
        double v;
        if (values.GetObjectValue(object, &v) && v != kNoDataValue && !std::isnan(v)) {
          if (absoluteValues && v < 0)
            v = -v;
          if (!limitToRange || (v >= rangeMin && v <= rangeMax)) {
            if (object->m_kind == DOK_AREA) {
              GPOINT c;
              if (const GPOINT* centroid = object->CentroidRef())
                c = *centroid;
              else
                object->GetCenter(&c);
              data->AddDatum(c.x, c.y, v, id++);
            } else if (object->m_kind == DOK_CURVE) {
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
        ++*objectCount;
      }
      GrowBounds(bounds, object->m_bounds);
    }
  }
  if (bounds->top > bounds->bottom)
    return false;
  if ((method == GRID_METHOD_NATURAL_NEIGHBOR || method == GRID_METHOD_TRIANGULATION) && rangeMax != rangeMin) {
    const double z = rangeMin - 0.1 * (rangeMax - rangeMin);
    data->AddDatum(bounds->left, bounds->top, z, id++);
    data->AddDatum(bounds->right, bounds->top, z, id++);
    data->AddDatum(bounds->left, bounds->bottom, z, id++);
    data->AddDatum(bounds->right, bounds->bottom, z, id++);
  }
  if (data->nActive() == 0)
    return true;  // the validation says why nothing can be gridded
  const double xTol = RoundDownSignificant(data->XRange() * 1.1920928955078125e-07, 2);
  const double yTol = RoundDownSignificant(data->YRange() * 1.1920928955078125e-07, 2);
  bool filtered = false;
  return ApplyDuplicateFilter(data, 2, xTol, yTol, &filtered, true);
}

bool GridLayerValues(GridSource* block, const VariableSpec& variable, PlotLayer* layer, bool gridAnew,
                     GridSource* out)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, variable.column);
  if (!values)
    return false;
  const bool limits = (variable.options & 0x2) != 0;
  const bool absolute = (variable.options & 0x4) != 0;
  grd::CData scratch;
  bool stale = gridAnew || !block->grid.HasNodes();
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

bool BuildContourMap(ContourMapData* record, PlotLayer* layer, bool interactive, bool gridAnew)
{
  const bool limits = (record->variable.options & 0x2) != 0;
  GridSource source;
  if (!GridLayerValues(&record->source, record->variable, layer, gridAnew, &source))
    return false;
  {
    MapRecordWriteScope lock;
    record->source = source;
  }
  if (record->levelSourceType == CONTOUR_LEVELS_FROM_GRID) {
    DataStatistics stats;
    ClassifyContourLevels(record, nullptr, false, nullptr, limits, record->variable.userMin,
                          record->variable.userMax, false, true, &stats);
  }
  const grd::CGrid& grid = record->source.grid;
  const int n = record->levels.GetCount();
  if (n == 0 || record->levels[0].value > grid.GetZMax() || record->levels[n - 1].value < grid.GetZMin()) {
    if (AskOkCancel(5270, "Continue?") != 1)
      return false;
  }
  (void)interactive;
  auto contents = std::make_shared<ContourContents>();
  auto lines = std::make_shared<ContourLineSet>();
  GenerateContours(*record, lines.get());
  contents->lines = lines;
  if ((record->flags & CONTOUR_FILL) && !lines->empty()) {
    try {
      std::vector<double> levels;
      for (int i = 0; i < n; ++i)
        levels.push_back(record->levels[i].value);
      const double first = grid.GetNode(0, 0);
      contents->fill =
          std::make_shared<ContourFillSet>(lines, levels, grid.GetZMin(), grid.GetZMax(), first, grid.IsBlanked(first));
    } catch (CException* e) {
      ReportException(e, true);
      record->flags &= static_cast<WORD>(~CONTOUR_FILL);
    }
  }
  contents->labels = CreateContourLabels(*record, *lines, nullptr);
  MapRecordWriteScope lock;
  record->contents = contents;
  return true;
}

namespace {

ContourMapData* CopyForDrawing(const ContourMapData& record)
{
  auto* copy = new ContourMapData;
  copy->CopyFrom(record);
  copy->contents = record.contents;
  return copy;
}

struct UnitToMap {
  double x0, y0, sx, sy;
  IMAPOINT operator()(const GPOINT& p) const { return {x0 + p.x * sx, y0 + p.y * sy}; }
};

void SetHollowFill(CProgressGDC* dc, const CPlotDoc* doc)
{
  const FILLBUNDLE hollow = HollowFill();
  dc->SetFillBundle(&hollow, doc ? &const_cast<CPlotDoc*>(doc)->GetFillPatternTable() : nullptr);
}

bool DrawContents(const ContourMapData& rec, CProgressGDC* dc, CPlotDoc* doc)
{
  const ContourContents* contents = rec.contents.get();
  const grd::CGrid& grid = rec.source.grid;
  const UnitToMap map{grid.GetXMin(), grid.GetYMin(), grid.GetXMax() - grid.GetXMin(), grid.GetYMax() - grid.GetYMin()};
  auto* lineTable = doc ? &doc->GetLineStyleTable() : nullptr;
  auto* fillTable = doc ? &doc->GetFillPatternTable() : nullptr;
  std::vector<IMAPOINT> pts;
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
      const FILLBUNDLE& f = level == CONTOUR_BLANK_LEVEL ? rec.blankStyle.fill : rec.levels[level].fill;
      dc->SetFillBundle(&f, fillTable);
      pts.resize(unit.size());
      std::transform(unit.begin(), unit.end(), pts.begin(), map);
      dc->PolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()));
      if (dc->CallProgress())
        return false;
    }
  } else if ((rec.flags & CONTOUR_FILL) && contents && contents->lines && contents->lines->empty()) {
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
  if (contents && contents->lines) {
    const ContourLineSet& lines = *contents->lines;
    const std::vector<ContourLabel>& labels = contents->labels;
    const double aspect = map.sy != 0 ? map.sx / map.sy : 1.0;
    const double k = map.sy != 0 ? (g_logPerInch / 1000.0) / map.sy : 0.0;
    const double textHeight = rec.font.height * g_logPerInch / 72.0;
    const bool downhill = (rec.flags & CONTOUR_HACHURE_DIR) != 0;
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
      const LevelRecord& level = line.level == CONTOUR_BLANK_LEVEL ? rec.blankStyle : rec.levels[line.level];
      const int labelCount = static_cast<int>(nextLabel - firstLabel);
      const bool hachured = IsHachuredLine(rec, lines, static_cast<int>(i));
      for (const std::vector<GPOINT>& piece :
           SplitContourLineAtLabels(line.points, labelCount ? &labels[firstLabel] : nullptr, labelCount)) {
        if (hachured) {
          LINEBUNDLE hl = level.line;
          if (rec.flags & CONTOUR_SOLID_HACHURES)
            hl.style = 0;
          if (rec.flags & CONTOUR_MIN_HACHURE_WIDTH)
            hl.width = 0;
          dc->SetLineBundle(&hl, lineTable);
          hachures.clear();
          PlaceContourHachures(piece.data(), static_cast<int>(piece.size()), rec.hachureLength * k, aspect, downhill,
                               &hachures);
          for (const ContourHachure& h : hachures) {
            const IMAPOINT seg[2] = {map(h.base), map(h.tip)};
            dc->Polyline(seg, 2);
          }
        }
        dc->SetLineBundle(&level.line, lineTable);
        pts.resize(piece.size());
        std::transform(piece.begin(), piece.end(), pts.begin(), map);
        dc->Polyline(pts.data(), static_cast<int>(pts.size()));
      }
      if (labelCount > 0 && textHeight > 0) {
        FormatNumber(&rec.labelFormat, level.value, text, static_cast<int>(sizeof text));
        dc->SetTextHeight(textHeight);
        dc->SetTextColor(rec.font.color);
        for (int l = 0; l < labelCount; ++l) {
          const ContourLabel& label = labels[firstLabel + static_cast<size_t>(l)];
          const double dx = (label.end.x - label.start.x) * aspect, dy = label.end.y - label.start.y;
          if (std::hypot(dx, dy) <= 1.1754944e-38)
            continue;
          const bool forward = (rec.flags & CONTOUR_LABELS_UPRIGHT) || dx > 0;
          const IMAPOINT anchor = map(forward ? label.start : label.end);
          const double degrees = std::atan2(forward ? dy : -dy, forward ? dx : -dx) * 180.0 / M_PI;
          dc->PushCTM();
          dc->RotateCTM(degrees, anchor.x, anchor.y);
          dc->TextOut(anchor.x, anchor.y, text);
          dc->PopCTM();
        }
      }
      if (dc->CallProgress())
        return false;
    }
  }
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
    if (!GetLayerRecordOfType(layer, MAPTYPE_CONTOUR))
      return list ? DrawDisplayList(list, dc, rect, selectedOnly) : true;
    return true;
  }
  const bool onTop = (rec->flags & CONTOUR_ON_TOP) != 0;
  if (onTop && list && !DrawDisplayList(list, dc, rect, selectedOnly))
    return true;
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

bool LoadedGridIsStale(PlotLayer* layer, const GridSource& source)
{
  if (!source.grid.HasNodes())
    return true;
  if (!layer->m_dataPath[0])
    return false;
  std::string digest;
  try {
    digest = GetFileMD5(layer->m_dataPath);
  } catch (CException* e) {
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
  if (!anew)
    rec->source.flag5 = 0;  // the stored grid stands for the data as they are
  return BuildContourMap(rec, layer, false, anew);
}

}  // namespace

// The contours become objects of the layer (the map switching to a base map
// with "Keep contours"): the filled bands as areas, then the lines as
// curves with their level's line, and the bounding box with its option;
// in front of the layer's objects when the contours are drawn on top, else
// behind them. The number of objects made.
int ConvertContoursToObjects(PlotLayer* layer, const ContourMapData& rec)
{
  CDisplayList* list = layer->GetDisplayList();
  const grd::CGrid& grid = rec.source.grid;
  if (!list || !rec.contents || grid.GetNCol() < 2 || grid.GetNRow() < 2)
    return 0;
  CWaitCursor wait;
  const UnitToMap map{grid.GetXMin(), grid.GetYMin(), grid.GetXMax() - grid.GetXMin(), grid.GetYMax() - grid.GetYMin()};
  auto toMap = [&map](const GPOINT& p) {
    const IMAPOINT q = map(p);
    return GPOINT{q.x, q.y};
  };
  DisplayObject* firstOld = nullptr;
  if (POSITION pos = list->GetHeadPosition())
    firstOld = list->GetNextObject(pos);
  std::vector<DisplayObject*> made;
  const ContourContents& c = *rec.contents;
  if ((rec.flags & CONTOUR_FILL) && c.fill) {
    LINEBUNDLE invisible;
    InitLineBundle(&invisible, RGB(0, 0, 0), 5, 0);
    std::vector<GPOINT> unit;
    std::vector<int> counts;
    for (size_t b = 0; b < c.fill->Bands().size(); ++b) {
      const int level = c.fill->Bands()[b].level;
      if (level == CONTOUR_BAND_BELOW || c.fill->BandPolygon(static_cast<int>(b), &unit, &counts) == 0 || unit.size() <= 2)
        continue;
      std::vector<GPOINT> points(unit.size());
      std::transform(unit.begin(), unit.end(), points.begin(), toMap);
      const FILLBUNDLE& f = level == CONTOUR_BLANK_LEVEL ? rec.blankStyle.fill : rec.levels[level].fill;
      if (DL_Area* a = CreateAreaFromArrays(list, points, counts, &invisible, &f, 1))
        made.push_back(a);
    }
  }
  if (c.lines)
    for (const ContourLine& line : *c.lines) {
      if ((line.flags & CONTOUR_LINE_BLANK_EDGE) || line.points.size() < 2)
        continue;
      const LevelRecord& level = line.level == CONTOUR_BLANK_LEVEL ? rec.blankStyle : rec.levels[line.level];
      auto* points = static_cast<GPOINT*>(std::malloc(line.points.size() * sizeof(GPOINT)));
      if (!points)
        continue;
      std::transform(line.points.begin(), line.points.end(), points, toMap);
      if (DL_Curve* curve =
              CreateCurveObject(list, 0, 1.0, points, static_cast<int>(line.points.size()), &level.line, nullptr, 1))
        made.push_back(curve);
    }
  if (rec.flags & CONTOUR_BOX) {
    const FILLBUNDLE hollow = HollowFill();
    std::vector<GPOINT> box = {{map.x0, map.y0}, {map.x0 + map.sx, map.y0}, {map.x0 + map.sx, map.y0 + map.sy},
                               {map.x0, map.y0 + map.sy}};
    if (DL_Area* a = CreateAreaFromArrays(list, box, {4}, &rec.blankStyle.line, &hollow, 1))
      made.push_back(a);
  }
  if (!(rec.flags & CONTOUR_ON_TOP) && firstOld)
    for (DisplayObject* o : made)
      list->MoveObjectTo(o, nullptr, firstOld, -1);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(nullptr);
  return static_cast<int>(made.size());
}

namespace {

bool UpdateContourMap(PlotLayer* layer, const void*)
{
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  if (!rec)
    return false;
  // Undo and redo across the change rebuild every contour layer.
  RecordUndoContourMarker(rec);
  return BuildContourMap(rec, layer, true, true);
}

}  // namespace

void RegisterContourMap()
{
  SetMapTypeDrawProc(MAP_CONTOUR, DrawContourMap);
  MapTypeEntries entries;
  entries.edit = EditContourMap;
  entries.update = UpdateContourMap;
  entries.legend = BuildContourMapLegend;
  entries.toBaseMap = [](PlotLayer* layer) {
    const auto* rec = dynamic_cast<const ContourMapData*>(layer->GetMapTypeData());
    if (rec && layer->GetMapType() == MAP_CONTOUR && (rec->flags & CONTOUR_KEEP))
      ConvertContoursToObjects(layer, *rec);
  };
  SetMapTypeEntries(MAP_CONTOUR, entries);
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  refresh.updateContour = [](PlotLayer* layer, bool rebuild, bool, bool) {
    auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
    return rec && BuildContourMap(rec, layer, false, rebuild);
  };
  SetMapTypeRefreshEntries(refresh);
  // Undo or redo across a contour marker: the record's derived contents go
  // and the refresh builds them again.
  GetExternalUndoHooks().freeContourContents = [](void* record) {
    MapRecordWriteScope lock;
    static_cast<ContourMapData*>(record)->contents.reset();
  };
}
