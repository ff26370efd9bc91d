#include "linkcommands/QueryMapData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "worksheet/LXWorksheet.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"

const char* OrdinalSuffix(int rank)
{
  const int lastTwo = std::abs(rank) % 100;
  if (lastTwo >= 11 && lastTwo <= 13)
    return "th";
  switch (std::abs(rank) % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

int SelectNearestRecords(const std::vector<ObjectValueRecord>& records, int start, double x, int n,
                         const std::function<bool(const ObjectValueRecord&)>& take)
{
  const int size = static_cast<int>(records.size());
  int below = start > 0 ? start - 1 : 0;
  int above = start;
  int counted = 0;
  while (counted < n) {
    int next;
    if (below < 0) {
      if (above >= size)
        break;
      next = above++;
    } else if (above < size &&
               std::fabs(records[static_cast<size_t>(above)].value - x) <
                   std::fabs(records[static_cast<size_t>(below)].value - x)) {
      next = above++;
    } else {
      next = below--;
    }
    // both cursors began at record 0: the other one moves past it too
    if (next == 0 && above == 0)
      above = 1;
    if (next == above - 1 && below == next)
      --below;
    if (take(records[static_cast<size_t>(next)]))
      ++counted;
  }
  return counted;
}

bool PassesMapDataFilter(int action, DisplayObject* o, WORD mask)
{
  if (action != QA_SHOW && o->IsHidden())
    return false;
  switch (o->m_kind) {
    case DOK_POINT: return (mask & 0x1) != 0;
    case DOK_AREA: return (mask & 0x2) != 0;
    case DOK_CURVE: return (mask & 0x4) != 0;
    default: return true;
  }
}

bool GetMapDataValues(PlotLayer* layer, int column, MapDataValues* out)
{
  *out = MapDataValues();
  int fr, fc, lr, lc;
  if (!layer || !GetUsedExtent(layer->m_pWorksheet, &fr, &fc, &lr, &lc) || lr <= fr)
    return false;
  const int type = layer->GetMapType();
  if (type < MAP_HATCH || type > MAP_VECTOR)
    return false;
  StatisticsOptions options;
  switch (type) {
    case MAP_DENSITY:
    case MAP_CARTOGRAM: options.kindMask = 0x1; break;  // areas
    case MAP_PIN: options.kindMask = 0x4; break;        // points
    case MAP_FLOW: options.kindMask = 0x2; break;       // curves
    default: options.kindMask = 7; break;
  }
  std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, layer->m_idColumn, column);
  if (ComputeColumnStatisticsByArea(*source, options, &out->stats, &out->records) <= 0 || out->records.empty())
    return false;
  std::vector<double> sorted;
  for (const ObjectValueRecord& r : out->records)
    sorted.push_back(r.value);
  const int n = static_cast<int>(sorted.size());
  out->median = InterpolateSortedValue(sorted.data(), n, 1, 2);
  out->firstQuartile = InterpolateSortedValue(sorted.data(), n, 1, 4);
  out->thirdQuartile = InterpolateSortedValue(sorted.data(), n, 3, 4);
  return true;
}

namespace {

std::string Number(const CPlotDoc* doc, double v)
{
  LABELFORMAT general;
  const LABELFORMAT* format = doc ? doc->GetNumberFormat() : nullptr;
  if (!format) {
    vkc::InitDefaultLabelFormat(&general);
    format = &general;
  }
  std::string text = vkc::FormatNumberString(format, v);
  return text.substr(0, 79);
}

std::string ReportHeading(const QueryMapDataRequest& r, const MapDataValues& v, double x, const CPlotDoc* doc)
{
  char text[400];
  std::snprintf(text, sizeof text, "Query: %d objects closest to ", r.count);
  std::string h = text;
  static const char* const kWords[] = {"data's min value  -  ",    "data's max value  -  ",
                                       "data's mean value  -  ",   "data's median value  -  ",
                                       "data's 1st quartile  -  ", "data's 3rd quartile  -  ",
                                       "data value  -  "};
  if (r.method >= QMD_MIN && r.method <= QMD_VALUE) {
    h += kWords[r.method];
  } else if (r.method == QMD_OBJECT) {
    h += r.pid + " by its value  -  ";
  } else {
    std::snprintf(text, sizeof text, "data's %d%s value in ascending order  -  ", r.rank + 1, OrdinalSuffix(r.rank + 1));
    h += text;
  }
  h += Number(doc, x);
  h += "\r\n\r\nData\t";
  (void)v;
  return h;
}

}  // namespace

bool QueryNearestObjects(const QueryMapDataRequest& r, const MapDataValues& v, QueryResult* result)
{
  QueryResult local;
  QueryResult& out = result ? *result : local;
  out = QueryResult();
  PlotLayer* layer = r.layer;
  if (!layer || !layer->IsVisible() || layer->IsLocked())
    return false;
  CPlotDoc* doc = layer->GetDocument();
  CDisplayList* list = layer->GetDisplayList();
  // n = 0 with Show: every boundary object visible again
  if (r.count == 0 && r.action == QA_SHOW) {
    CUndoScope undo(7356);
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsBoundaryObject())
        o->SetVisible(true, false);
    }
    if (doc) {
      doc->SetModifiedFlag(true);
      doc->InvalidateViews(nullptr);
    }
    undo.End(true);
    return true;
  }
  if (r.count < 1)
    return false;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected())
      o->Deselect(false, false);
  }
  // the reference value and the start of the walk
  double x = 0;
  switch (r.method) {
    case QMD_MIN: x = v.stats.min; break;
    case QMD_MAX: x = v.stats.max; break;
    case QMD_MEAN: x = v.stats.mean; break;
    case QMD_MEDIAN: x = v.median; break;
    case QMD_FIRST_QUARTILE: x = v.firstQuartile; break;
    case QMD_THIRD_QUARTILE: x = v.thirdQuartile; break;
    case QMD_NTH:
      if (r.rank < 0 || r.rank >= static_cast<int>(v.records.size()))
        return false;
      x = v.records[static_cast<size_t>(r.rank)].value;
      break;
    default: x = r.reference; break;
  }
  QueryRequest q;
  q.layer = layer;
  q.action = r.action;
  q.fill = r.fill;
  q.line = r.line;
  q.marker = r.marker;
  q.fromApply = r.fromApply;
  QueryExpression expression;
  BuildQueryExpression("", layer->m_pWorksheet, expression);
  const std::string heading = r.action == QA_CREATE_REPORT ? ReportHeading(r, v, x, doc) : std::string();
  QueryActionPass pass(q, out, expression, heading, {4});
  ActiveLayerScope active(layer->GetOwnerList(), layer);
  if (r.action == QA_SHOW)
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsBoundaryObject())
        continue;
      o->SetVisible(false, false);
      if (DL_Text* pid = o->GetPIDLabel())
        pid->SetVisible(false, false);
      if (DL_Text* sid = o->GetSIDLabel())
        sid->SetVisible(false, false);
    }
  bool stopped = false;
  auto take = [&](const ObjectValueRecord& record) {
    if (stopped || !PassesMapDataFilter(r.action, record.object, r.kindMask))
      return false;
    if (!pass.Apply(record.object, layer, Number(doc, record.value).c_str()))
      stopped = true;
    return true;
  };
  const int size = static_cast<int>(v.records.size());
  int n = r.count;
  if (r.method == QMD_MIN) {
    for (int i = 0; i < size && n > 0 && !stopped; ++i)
      n -= take(v.records[static_cast<size_t>(i)]) ? 1 : 0;
  } else if (r.method == QMD_MAX) {
    for (int i = size - 1; i >= 0 && n > 0 && !stopped; --i)
      n -= take(v.records[static_cast<size_t>(i)]) ? 1 : 0;
  } else {
    int start = r.rank;
    if (r.method != QMD_NTH) {
      std::vector<double> sorted;
      for (const ObjectValueRecord& record : v.records)
        sorted.push_back(record.value);
      start = FindSortedIndex(sorted.data(), size, x, true);
    }
    SelectNearestRecords(v.records, start, x, n, take);
  }
  pass.Finish();
  return true;
}
