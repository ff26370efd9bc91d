// The map report's part of a layer's linked worksheet: the statistics of
// the columns the layer's map type shows, the number of rows no object of
// the layer uses and, when there are any, their listing under the ID
// column's title in the report's colour for them.
#include "linked/AnalysisCommands.h"

#include "linked/MapReportRows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "linked/ColumnStatistics.h"
#include "maps/CartogramMap.h"
#include "maps/Classification.h"
#include "maps/DotDensity.h"
#include "maps/FlowMap.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinLocations.h"
#include "maps/PrismMap.h"
#include "maps/SymbolMap.h"
#include "maps/TerritoryMap.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/GridMapRecords.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"
#include "link/MapVariables.h"
#include "link/WorksheetData.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

std::string CellText(HWND sheet, int row, int col)
{
  char text[300] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, text, 256);
  return text;
}

bool RowHoldsNumber(HWND sheet, int row, int firstCol, int lastCol)
{
  for (int c = firstCol; c <= lastCol; ++c) {
    double v = 0;
    if (g_wks.engine.wksGetCell(sheet, row, c, &v, sizeof v) == WKS_NUMBER) return true;
  }
  return false;
}

// A column of the unlinked rows' listing: its title's suffix and whether a
// tab follows its cells.
struct ListedColumn {
  int column = 0;
  std::string suffix;
  bool tabAfter = true;
  bool inHeader = true;
};

// The title of a listed column: its text on the header row (none: -1),
// else "Column " and its letters.
std::string UnlinkedRowsTitle(HWND sheet, int headerRow, int column)
{
  std::string title = headerRow >= 0 ? CellText(sheet, headerRow, column) : std::string();
  if (title.empty()) {
    char letters[4] = "";
    title = std::string("Column ") + ColumnNumberToLetters(column, letters);
  }
  return title;
}

// The columns the listing shows after the ID column, by the map type: the
// first column the statistics take; every column of a chart or territory
// map (a territory map by classes its class column too); a pin map's
// position columns; none for a base map.
std::vector<ListedColumn> UnlinkedRowColumns(PlotLayer* layer)
{
  std::vector<ListedColumn> out;
  MapTypeData* record = layer->GetMapTypeData();
  auto add = [&out](int column, const char* suffix = "", bool tabAfter = true) {
    out.push_back({column, suffix, tabAfter, true});
  };
  switch (layer->GetMapType()) {
    case MAP_BASE: break;
    case MAP_PIE:
    case MAP_BAR:
    case MAP_TERRITORY:
      for (int i = 0; i < layer->m_nDataColumns && i < kMaxDataColumns; ++i) add(layer->m_dataColumns[i]);
      if (auto* t = dynamic_cast<TerritoryMapData*>(record); t && (t->flags & TF_BY_CLASSES))
        add(t->classVarColumn);
      break;
    case MAP_PIN:
      if (auto* p = dynamic_cast<PinMapData*>(record)) {
        add(p->xColumn, "(X)");
        // the rows give the Y cell too; its title only when pins stand at X and Y
        out.push_back({p->yColumn, "(Y)", p->locMethod == PINLOC_ZIP || p->locMethod == PINLOC_FILE,
                       p->locMethod == PINLOC_COORDINATE});
      }
      break;
    default: {
      const std::vector<ReportStatisticsColumn> columns = MapReportStatisticsColumns(layer);
      if (!columns.empty()) add(columns.front().column);
      break;
    }
  }
  return out;
}

std::string ColumnTitle(HWND sheet, int firstRow, int column)
{
  std::string title = CellText(sheet, firstRow, column);
  double v = 0;
  if (title.empty() || g_wks.engine.wksGetCell(sheet, firstRow, column, &v, sizeof v) == WKS_NUMBER) {
    char letters[4] = "";
    title = std::string("Column ") + ColumnNumberToLetters(column, letters);
  }
  return title;
}

void WriteLinkedLayer(vkc::CReport& r, PlotLayer* layer, bool ranking)
{
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(sheet, &fr, &fc, &lr, &lc) || lr < fr) return;
  if (fr < lr) {
    CObjectDocument* doc = layer->GetDocument();
    for (const ReportStatisticsColumn& c : MapReportStatisticsColumns(layer)) {
      DataStatistics stats;
      std::vector<ObjectValueRecord> values;
      if (c.paired) {
        std::unique_ptr<FlowRowSource> rows = MakeFlowRowSource(layer, layer->m_idColumn, c.endColumn, c.column);
        if (!rows || ComputePairedStatistics(*rows, layer->GetDisplayList(), c.options, &stats, &values) < 1) continue;
      } else {
        std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, c.column);
        if (!source || ComputeColumnStatisticsByArea(*source, c.options, &stats, &values) < 1) continue;
      }
      const std::string title = ColumnTitle(sheet->GetSheetWindow(), fr, c.column);
      WriteColumnStatistics(r, doc, values, title.c_str(), stats, ranking, c.paired);
    }
  }
  const int count = CountUnlinkedRows(sheet, layer);
  r.Printf("   Rows of data unlinked to objects in this layer\t%d\n", count);
  if (count <= 0) return;
  HWND window = sheet->GetSheetWindow();
  const int id = layer->m_idColumn;
  const bool header = !RowHoldsNumber(window, fr, fc, lc);
  const int titleRow = header ? fr : -1;
  std::vector<ListedColumn> columns = UnlinkedRowColumns(layer);
  std::vector<int> widths(columns.size() + 1, 0);
  auto cell = [&widths](std::string* line, size_t column, const std::string& text) {
    *line += text;
    widths[column] = std::max(widths[column], static_cast<int>(text.size()));
  };
  std::string text;
  cell(&text, 0, "       " + UnlinkedRowsTitle(window, titleRow, id));
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].inHeader) continue;
    text += '\t';
    cell(&text, i + 1, UnlinkedRowsTitle(window, titleRow, columns[i].column) + columns[i].suffix);
  }
  text += "\r\n";
  int listed = 0;
  for (int row = header ? fr + 1 : fr; row <= lr && listed < count; ++row) {
    if (RowHasMatchingObject(sheet, layer, row)) continue;
    cell(&text, 0, "       " + CellText(window, row, id));
    text += '\t';
    for (size_t i = 0; i < columns.size(); ++i) {
      cell(&text, i + 1, CellText(window, row, columns[i].column));
      if (columns[i].tabAfter) text += '\t';
    }
    text += "\r\n";
    ++listed;
  }
  // Each column's stop is where the columns before it end.
  for (size_t i = 1; i < widths.size(); ++i) widths[i] += widths[i - 1];
  r.SetTextColor(0x336699);
  CDataReport::WriteTabbedText(r, text, widths);
  r.SetTextColor(0);
}

}  // namespace

namespace {

// The map's "global data" option: for the chart maps every column's, for
// the others the map's own variable's (a symbol map's angle column counts
// the layer's objects only). Pins always take the whole column; territory
// maps never do.
void KeepMapGlobalOption(PlotLayer* layer, MapTypeData* record, std::vector<ReportStatisticsColumn>* columns)
{
  if (columns->empty()) return;
  bool global = false, everyColumn = false;
  auto variableGlobal = [](const auto* typed) { return typed && (typed->variable.options & VAR_GLOBAL) != 0; };
  auto flagSet = [](const auto* typed, unsigned bit) { return typed && (typed->flags & bit) != 0; };
  switch (layer->GetMapType()) {
    case MAP_HATCH: global = flagSet(dynamic_cast<HatchMapData*>(record), HATCH_GLOBAL_DATA); break;
    case MAP_DENSITY: global = flagSet(dynamic_cast<DensityMapData*>(record), DENSITY_GLOBAL); break;
    case MAP_PIE:
      global = flagSet(dynamic_cast<PieMapData*>(record), PIE_GLOBAL);
      everyColumn = true;
      break;
    case MAP_BAR:
      global = flagSet(dynamic_cast<BarMapData*>(record), BAR_GLOBAL);
      everyColumn = true;
      break;
    case MAP_CARTOGRAM: global = flagSet(dynamic_cast<CartogramMapData*>(record), CARTOGRAM_GLOBAL); break;
    case MAP_PRISM:
      // the colour classes follow the height variable's option
      global = variableGlobal(dynamic_cast<PrismMapData*>(record));
      everyColumn = true;
      break;
    case MAP_SYMBOL: global = variableGlobal(dynamic_cast<SymbolMapData*>(record)); break;
    case MAP_LINEGRAPH: global = variableGlobal(dynamic_cast<LineGraphMapData*>(record)); break;
    case MAP_GRADIENT: global = variableGlobal(dynamic_cast<GradientMapData*>(record)); break;
    case MAP_CONTOUR: global = variableGlobal(dynamic_cast<ContourMapData*>(record)); break;
    case MAP_VECTOR: global = variableGlobal(dynamic_cast<VectorMapData*>(record)); break;
    case MAP_PIN: global = true; break;
    case MAP_FLOW: global = flagSet(dynamic_cast<FlowMapData*>(record), FLOW_GLOBAL); break;
    default: break;
  }
  for (size_t i = 0; i < (everyColumn ? columns->size() : 1); ++i) (*columns)[i].options.global = global;
}

}  // namespace

std::vector<ReportStatisticsColumn> MapReportStatisticsColumns(PlotLayer* layer, bool mapGlobal)
{
  std::vector<ReportStatisticsColumn> out;
  MapTypeData* record = layer ? layer->GetMapTypeData() : nullptr;
  if (record == nullptr) return out;
  auto add = [&out](int column, int kinds, WORD negative) {
    ReportStatisticsColumn c;
    c.column = column;
    c.options.kindMask = kinds;
    c.options.negativeMode = negative;
    out.push_back(c);
    return &out.back().options;
  };
  // The columns of the layer's chart or territory map, every one alike.
  auto everyColumn = [&](WORD negative) {
    for (int i = 0; i < layer->m_nDataColumns && i < kMaxDataColumns; ++i) add(layer->m_dataColumns[i], 7, negative);
  };
  // The map's limits when it classes within them: its classes' outer bounds.
  auto classLimits = [](StatisticsOptions* o, bool limited, const auto* classes, int count) {
    o->limits = limited && count > 0 && classes != nullptr;
    if (o->limits) {
      o->lower = classes[0].min;
      o->upper = classes[count - 1].max;
    }
  };
  // The map's own variable: its negative rule and its limits.
  auto variable = [&](const VariableSpec& v) {
    StatisticsOptions* o = add(v.column, 7, (v.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE);
    o->limits = (v.options & VAR_USER_LIMITS) != 0;
    o->lower = v.userMin;
    o->upper = v.userMax;
  };
  // The variable of a record of the map type's kind (none: nothing).
  auto variableOf = [&variable](const auto* typed) {
    if (typed != nullptr) variable(typed->variable);
  };
  switch (layer->GetMapType()) {
    case MAP_HATCH:
      if (auto* h = dynamic_cast<HatchMapData*>(record)) {
        classLimits(add(h->varColumn, 7, NEGATIVE_USE), (h->flags & HATCH_USER_LIMITS) != 0, h->Classes(),
                    h->numRanges);
      }
      break;
    case MAP_DENSITY:
      if (auto* d = dynamic_cast<DensityMapData*>(record))
        add(d->varColumn, 1, (d->flags & DENSITY_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP);
      break;
    case MAP_PIE:
      if (auto* p = dynamic_cast<PieMapData*>(record))
        everyColumn((p->flags & PIE_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP);
      break;
    case MAP_BAR:
    case MAP_TERRITORY: everyColumn(NEGATIVE_USE); break;
    case MAP_CARTOGRAM:
      if (auto* c = dynamic_cast<CartogramMapData*>(record))
        add(c->varColumn, 1, c->absoluteValues ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP);
      break;
    case MAP_PRISM:
      if (auto* p = dynamic_cast<PrismMapData*>(record)) {
        ReportStatisticsColumn c;
        c.column = p->variable.column;
        c.options = PrismHeightOptions(*p);
        c.options.global = false;
        out.push_back(c);
        // The colour classes' column within the classes' outer bounds (its
        // limits flag is bit 0 of the class table's flags).
        const ClassTable& t = p->colorClasses;
        if (t.numClasses > 0)
          classLimits(add(t.colorColumn, 7, c.options.negativeMode), (t.colorColumnFlags & 0x1) != 0, t.classes,
                      t.numClasses);
      }
      break;
    case MAP_SYMBOL:
      if (auto* m = dynamic_cast<SymbolMapData*>(record)) {
        variable(m->variable);
        if (m->flags & SYM_ANGLE_FROM_COLUMN) add(m->angleColumn, 7, NEGATIVE_USE);
      }
      break;
    case MAP_LINEGRAPH: variableOf(dynamic_cast<LineGraphMapData*>(record)); break;
    case MAP_GRADIENT: variableOf(dynamic_cast<GradientMapData*>(record)); break;
    case MAP_CONTOUR: variableOf(dynamic_cast<ContourMapData*>(record)); break;
    case MAP_VECTOR: variableOf(dynamic_cast<VectorMapData*>(record)); break;
    case MAP_PIN:
      if (auto* p = dynamic_cast<PinMapData*>(record)) {
        classLimits(add(p->varColumn, 4, NEGATIVE_USE), (p->flags & PIN_USER_LIMITS) != 0, p->classes,
                    p->numClasses);
      }
      break;
    case MAP_FLOW:
      if (auto* f = dynamic_cast<FlowMapData*>(record)) {
        const WORD negative = (f->flags & FLOW_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
        classLimits(add(f->varColumn, f->flowMethod == FLOW_OVERLAY_CURVES ? 2 : 7, negative),
                    (f->flags & FLOW_USER_LIMITS) != 0, f->classes, f->numClasses);
        if (f->flowMethod == FLOW_CONNECT_CENTROIDS) {
          out.back().paired = true;
          out.back().endColumn = f->endColumnPID;
        }
      }
      break;
    default: break;
  }
  if (mapGlobal) KeepMapGlobalOption(layer, record, &out);
  return out;
}

void InstallMapReportRows() { CDataReport::SetLinkedLayerWriter(WriteLinkedLayer); }
