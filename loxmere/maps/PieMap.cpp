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

std::atomic<int> g_computations{0};
PieSheetRunner g_runner = nullptr;

PieMapData* CopyPie(const PieMapData& source)
{
  auto* copy = CreatePieMapData(source.numSlices);
  copy->CopyWithSlices(source);
  return copy;
}

bool Flag(const PieMapData& r, WORD f) { return (r.flags & f) != 0; }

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
  std::unordered_map<std::string, std::pair<double, double>> extents;
};

void DrawPieTexts(CProgressGDC* dc, const PieMapData& rec, const Tables& t, const PieShape& shape,
                  PieTextCache& cache)
{
  double height = g_logPerInch * rec.font.height / 72.0;
  if (!cache.fontSet) {
    FONTBUNDLE font = rec.font;
    font.flags = static_cast<WORD>((font.flags & ~0x0002) | 0x000D);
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
    if (!dc->GetTextExtent(text.c_str(), w, h)) {
      *w = 0.6 * height * text.size();
      *h = height;
    }
    cache.extents.emplace(text, std::make_pair(*w, *h));
  };
  std::vector<PieText> texts = ComputePieTexts(rec, shape, measure);
  bool leads = Flag(rec, PIE_TEXT_OUTSIDE) && Flag(rec, PIE_TEXT_LEADS) && rec.textOffset != 0;
  for (const PieText& text : texts) {
    if (text.text.empty())
      continue;
    const FILLBUNDLE& fill = rec.Slices()[text.slice].fill;
    if (leads) {
      LINEBUNDLE lead = rec.leadLine;
      if (Flag(rec, PIE_LEAD_SLICE_COLOR))
        lead.color = fill.fgColor;
      dc->SetLineBundle(&lead, t.lines);
      int oldStart = 0, oldEnd = 0;
      double oldScale = dc->GetLineEndScale();
      bool ends = rec.leadEnds.start != 0 || rec.leadEnds.end != 0;
      if (ends) {
        dc->GetLineEnds(&oldStart, &oldEnd);
        dc->SetLineEnds(rec.leadEnds.start, rec.leadEnds.end);
        dc->SetLineEndScale(g_logPerInch * rec.leadEnds.scale / 1000.0);
      }
      GPOINT line[2] = {text.edge, text.savedLeadEnd};
      dc->Polyline(line, 2);
      if (ends) {
        dc->SetLineEnds(oldStart, oldEnd);
        dc->SetLineEndScale(oldScale);
      }
    }
    dc->SetTextColor(Flag(rec, PIE_TEXT_SLICE_COLOR) ? fill.fgColor : rec.font.color);
    if (text.rotation != 0.0) {
      dc->PushCTM();
      dc->RotateCTM(text.rotation, text.anchor.x, text.anchor.y);
      dc->TextOutAt(text.anchor, text.text.c_str());
      dc->PopCTM();
    } else {
      dc->TextOutAt(text.anchor, text.text.c_str());
    }
  }
}

void DrawPieOfObject(CProgressGDC* dc, const PieMapData& rec, const Tables& t, PlotLayer* layer,
                     DisplayObject* object, const RECT* clip, PieTextCache& cache, ChartValueSources& sources)
{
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
  bool texts = Flag(rec, PIE_PERCENT) && !Flag(rec, PIE_RADII_VARY) && rec.numSlices > 1;
  RECT visible = shape.rect;
  int grow = (rec.outline.width + 1) / 2;
  if (texts)
    grow += static_cast<int>(MulDiv(g_logPerInch, rec.textOffset, 1000) + g_logPerInch * rec.font.height / 72.0 * 6);
  visible.left -= grow;
  visible.top -= grow;
  visible.right += grow;
  visible.bottom += grow;
  if (clip && !RectsIntersect(&visible, clip))
    return;
  dc->SetLineBundle(&rec.outline, t.lines);
  bool threeD = rec.sizeMapping == 0 && Flag(rec, PIE_3D);
  const PieSlice* slices = rec.Slices();
  if (rec.numSlices == 1) {
    dc->SetFillBundle(&slices[0].fill, t.fills);
    if (!threeD) {
      dc->Ellipse(shape.box);
    } else {
      GPOINT c{(shape.box.left + shape.box.right) / 2, (shape.box.top + shape.box.bottom) / 2};
      double rx = (shape.box.right - shape.box.left) / 2, ry = (shape.box.bottom - shape.box.top) / 2;
      std::vector<GPOINT> lower, upper;
      PieArcPoints(c, rx, ry, 360.0, 180.0, 100, &lower);
      PieArcPoints(c, rx, ry, 180.0, 0.0, 100, &upper);
      std::vector<GPOINT> top = lower;
      top.insert(top.end(), upper.begin(), upper.end());
      top.back() = top.front();
      dc->Polygon(top.data(), static_cast<int>(top.size()));
      std::vector<GPOINT> wall = ClosePieWall(lower, shape.depth);
      FILLBUNDLE wallFill = GetPieWallFill(rec, slices[0].fill);
      dc->SetFillBundle(&wallFill, t.fills);
      dc->Polygon(wall.data(), static_cast<int>(wall.size()));
    }
    return;
  }
  double px = 1.0, py = 1.0;
  PixelSize(dc, &px, &py);
  for (int i = 0; i < rec.numSlices; ++i) {
    double start = shape.StartAngle(i), end = shape.endAngles[i];
    if (!(end > start))
      continue;
    dc->SetFillBundle(&slices[i].fill, t.fills);
    bool full = PieSliceIsFullCircle(shape, i, px, py);
    if (!threeD) {
      GRECT box = shape.box;
      if (rec.sizeMapping != 0) {
        double r = shape.radii[i];
        box = GRECT{shape.anchor.x - r, shape.anchor.y - r, shape.anchor.x + r, shape.anchor.y + r};
      }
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
  if (texts) {
    DrawPieTexts(dc, rec, t, shape, cache);
    dc->SetLineBundle(&rec.outline, t.lines);
  }
}


}  // namespace

int PieComputationCount() { return g_computations.load(); }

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
    has[i] = sources->Get(i, object, &values[i]) && values[i] != DBL_MAX;
    any = any || has[i];
  }
  if (!any)
    return {};
  return PieCumulativeValues(record, values, has);
}

bool ComputePieDataRanges(PlotLayer* layer, PieMapData* record, int idColumn, bool quiet)
{
  ++g_computations;
  for (int i = 0; i < record->numSlices; ++i) {
    PieSlice& slice = record->Slices()[i];
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, idColumn, slice.column);
    StatisticsOptions options;
    options.kindMask = 7;
    options.global = Flag(*record, PIE_GLOBAL);
    options.negativeMode = Flag(*record, PIE_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
    DataStatistics s;
    double lo = 0.0, hi = 0.0;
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
  }
  if (record->sizeMapping == 0) {
    // The smallest and largest sum over the objects.
    double lo = DBL_MAX, hi = -DBL_MAX;
    const int oldId = layer->m_idColumn;
    layer->m_idColumn = idColumn;
    if (CDisplayList* list = layer->GetDisplayList())
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        DisplayObject* o = list->GetNextObject(pos);
        if (!o || !o->IsBoundaryObject())
          continue;
        std::vector<double> c = GetPieSliceValues(*record, o, layer);
        if (c.empty())
          continue;
        lo = std::min(lo, c.back());
        hi = std::max(hi, c.back());
      }
    layer->m_idColumn = oldId;
    if (lo > hi)
      lo = hi = 0.0;
    record->rangeMin = lo;
    record->rangeMax = hi;
  } else {
    record->rangeMin = record->Slices()[0].dataMin;
    record->rangeMax = record->Slices()[0].dataMax;
    for (int i = 1; i < record->numSlices; ++i) {
      record->rangeMin = std::min(record->rangeMin, record->Slices()[i].dataMin);
      record->rangeMax = std::max(record->rangeMax, record->Slices()[i].dataMax);
    }
  }
  return true;
}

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
  if (n == 1) {
    values.push_back(dataMax);
    return values;
  }
  double steps = n - 1;
  double step = (dataMax - dataMin) / steps;
  double start = dataMin, end = dataMax;
  if (step > 10.0 && step != std::floor(step)) {
    step = std::floor(step);
    start = std::ceil(dataMin);
    end = std::floor(dataMax);
  }
  for (int k = 0; k < n; ++k)
    values.push_back(k == n - 1 ? end : start + k * step);
  return values;
}

bool ApplyPieMap(PlotLayer* layer, const PieMapData& settings, int idColumn)
{
  if (settings.numSlices < 1 || settings.numSlices > kMaxPieVariables)
    return false;
  CWaitCursor wait;
  std::unique_ptr<PieMapData> record(CopyPie(settings));
  record->SyncSizeMappingFlag();
  if (record->sizeMapping != 0)
    record->flags &= ~PIE_3D;
  const int oldId = layer->m_idColumn;
  layer->m_idColumn = idColumn;
  if (!ComputePieDataRanges(layer, record.get(), idColumn, false)) {
    layer->m_idColumn = oldId;
    return false;
  }
  std::vector<int> columns = ColumnsOf(*record);
  InstallChartMapRecord(layer, record.release(), MAP_PIE, columns);
  return true;
}

bool DrawPieMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::unique_ptr<PieMapData> rec = CopyRecordForDrawing<PieMapData>(layer, MAPTYPE_PIE, CopyPie);
  if (!rec)
    return DrawDisplayList(list, dc, rect, selectedOnly);
  if (!list || !DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return true;
  Tables tables = TablesOf(layer);
  PieTextCache cache;
  ChartValueSources sources(layer, ColumnsOf(*rec));
  DrawChartsAndLabels(list, dc, rect, selectedOnly,
                      [&](DisplayObject* o) { DrawPieOfObject(dc, *rec, tables, layer, o, rect, cache, sources); });
  return true;
}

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
  return true;
}

bool BuildPieMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont)
{
  const auto* rec = static_cast<const PieMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIE));
  if (!rec)
    return false;
  const int textHeight = LegendTextHeight(itemFont);
  const int unit = MulDiv(g_logPerInch, 200, 1000);
  const int gap = layout->gap;
  // The arrangement: variable entries stacked or side by side, size samples
  // stacked or side by side, texts left of their samples when stacked;
  // several variables sized by their own ranges keep their samples side by
  // side.
  WORD options = layout->options;
  if (rec->numSlices >= 2 && rec->sizeMapping >= 1)
    options = static_cast<WORD>(options & ~(LEG_VERT_SAMPLES | LEG_VERT_SAMPLE_LABEL));
  const bool varsStacked = (options & LEG_VERT_VARS) != 0;
  const bool samplesStacked = (options & LEG_VERT_SAMPLES) != 0;
  const bool textLeft = (options & LEG_TEXT_LEFT_OF_SAMPLE) != 0;
  const bool turned = (options & LEG_VERT_SAMPLE_LABEL) != 0;
  const int x0 = layout->start.x + rec->outline.width / 2;
  int x = x0;
  int y = layout->start.y + rec->outline.width / 2;
  // The variables: a wedge in each fill with the variable's name.
  std::vector<std::string> names;
  int widest = 0;
  for (int i = 0; i < rec->numSlices; ++i) {
    const int k = (options & LEG_ASCEND) ? i : rec->numSlices - 1 - i;
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, rec->Slices()[k].column);
    names.push_back(source->GetColumnCaption());
    widest = std::max(widest, turned && !varsStacked ? textHeight : layout->MeasureText(names.back(), textHeight));
  }
  int rowBottom = y;
  for (int i = 0; i < rec->numSlices; ++i) {
    const int k = (options & LEG_ASCEND) ? i : rec->numSlices - 1 - i;
    const std::string& text = names[static_cast<size_t>(i)];
    const int width = layout->MeasureText(text, textHeight);
    LegendItem wedge;
    wedge.kind = LegendItem::BOX;
    wedge.fill = rec->Slices()[k].fill;
    wedge.line = rec->outline;
    LegendItem name;
    name.kind = LegendItem::TEXT;
    name.text = text;
    if (!varsStacked) {
      // Side by side: a column as wide as the name (0.4 inch at least), the
      // wedge centred over the name.
      const int c = std::max(turned ? textHeight : width, 2 * unit);
      wedge.rect = RECT{x + c / 2 - unit, y, x + c / 2 + unit, y + 2 * unit};
      const int ty = wedge.rect.bottom + gap;
      name.rect = turned ? RECT{x + c / 2 - textHeight / 2, ty, x + c / 2 + textHeight / 2, ty + width}
                         : RECT{x + c / 2 - width / 2, ty, x + c / 2 + width / 2, ty + textHeight};
      if (turned)
        name.angle = -90.0;
      x += c + gap;
      rowBottom = std::max<int>(rowBottom, name.rect.bottom);
    } else if (textLeft) {
      name.rect = RECT{x + widest - width, y, x + widest, y + textHeight};
      name.rightAligned = true;
      wedge.rect = RECT{x + widest + gap, y, x + widest + gap + 2 * unit, y + 2 * unit};
      y = std::max(wedge.rect.bottom, name.rect.bottom) + gap;
      rowBottom = y;
    } else {
      wedge.rect = RECT{x, y, x + 2 * unit, y + 2 * unit};
      const int tx = wedge.rect.right + gap;
      name.rect = RECT{tx, y, tx + width, y + textHeight};
      y = std::max(wedge.rect.bottom, name.rect.bottom) + gap;
      rowBottom = y;
    }
    layout->Add(wedge);
    layout->Add(name);
  }
  x = x0;
  y = varsStacked ? rowBottom : rowBottom + gap;
  // The size samples (mode 0: by the sums; otherwise by the first slice).
  double lo = rec->sizeMapping == 0 ? rec->rangeMin : rec->Slices()[0].dataMin;
  double hi = rec->sizeMapping == 0 ? rec->rangeMax : rec->Slices()[0].dataMax;
  int minimumRadii = 0;
  for (int i = 0; i < rec->numSlices; ++i)
    minimumRadii += rec->Slices()[i].minRadius;
  std::vector<double> values = PieLegendSampleValues(lo, hi, layout->samples, minimumRadii == 0);
  if (!(options & LEG_ASCEND))
    std::reverse(values.begin(), values.end());
  double rmin = MulDiv(g_logPerInch, rec->Slices()[0].minRadius, 1000);
  double rmax = MulDiv(g_logPerInch, rec->Slices()[0].maxRadius, 1000);
  std::vector<std::string> labels;
  int widestLabel = 0;
  for (double v : values) {
    labels.push_back(vkc::FormatNumberString(&layout->numberFormat, v));
    widestLabel = std::max(widestLabel, layout->MeasureText(labels.back(), textHeight));
  }
  const int y0 = y;
  for (size_t n = 0; n < values.size(); ++n) {
    double f = PieDataFraction(*rec, values[n], lo, hi);
    if (!std::isfinite(f))
      f = 1.0;
    const int r = static_cast<int>(rmin + f * (rmax - rmin));
    const int width = layout->MeasureText(labels[n], textHeight);
    LegendItem sample;
    sample.kind = LegendItem::CIRCLE;
    sample.fill = rec->Slices()[0].fill;
    sample.line = rec->outline;
    LegendItem label;
    label.kind = LegendItem::TEXT;
    label.text = labels[n];
    if (!samplesStacked) {
      // Side by side on one line below the largest sample.
      const int c = std::max(turned ? textHeight : width, 2 * r);
      const int top = y0 + static_cast<int>(rmax) - r;
      sample.rect = RECT{x + c / 2 - r, top, x + c / 2 + r, top + 2 * r};
      const int ty = y0 + 2 * static_cast<int>(rmax) + gap;
      label.rect = turned ? RECT{x + c / 2 - textHeight / 2, ty, x + c / 2 + textHeight / 2, ty + width}
                          : RECT{x + c / 2 - width / 2, ty, x + c / 2 + width / 2, ty + textHeight};
      if (turned)
        label.angle = -90.0;
      x += c + gap;
    } else if (textLeft) {
      label.rect = RECT{x + widestLabel - width, y + r - textHeight / 2, x + widestLabel, y + r + textHeight / 2};
      label.rightAligned = true;
      const int sx = x + widestLabel + gap + static_cast<int>(rmax) - r;
      sample.rect = RECT{sx, y, sx + 2 * r, y + 2 * r};
      y += std::max(2 * r, textHeight) + gap;
    } else {
      sample.rect = RECT{x, y, x + 2 * r, y + 2 * r};
      const int lx = x + 2 * static_cast<int>(rmax) + gap;
      label.rect = RECT{lx, y + r - textHeight / 2, lx + width, y + r + textHeight / 2};
      y += std::max(2 * r, textHeight) + gap;
    }
    layout->Add(sample);
    layout->Add(label);
  }
  return true;
}

bool UpdatePieMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const PieMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIE));
  if (!current)
    return false;
  if (current->numSlices > kMaxPieVariables) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (!ChangedRangeConcerns(layer, ColumnsOf(*current), changedRange))
    return false;
  CWaitCursor wait;
  std::unique_ptr<PieMapData> rec(CopyPie(*current));
  if (!ComputePieDataRanges(layer, rec.get(), layer->m_idColumn, false)) {
    layer->ResetToBaseMap();
    return false;
  }
  InstallLayerRecord(layer, rec.release(), MAP_PIE);
  return true;
}

bool EditPieMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return g_runner ? RunChartMapRoad(layer, PrepareLayerForMap, g_runner) : RunPieMapSheet(layer, dataPath);
  auto* rec = dynamic_cast<PieMapData*>(layer->GetMapTypeData());
  if (!rec)
    return false;
  return RebuildLoadedChartRecord(layer, rec, MAPTYPE_PIE, ColumnsOf(*rec), dataPath);
}

void SetPieMapSheetRunner(PieSheetRunner run) { g_runner = run; }

void RegisterPieMap()
{
  MapTypeEntries entries;
  entries.edit = EditPieMap;
  entries.legend = BuildPieMapLegend;
  entries.symbolRect = GetPieMapSymbolRect;
  entries.update = UpdatePieMap;
  RegisterChartMapType(MAP_PIE, DrawPieMap, entries);
}
