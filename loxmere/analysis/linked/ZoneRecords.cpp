/*
 * Gathers one worksheet column over a set of map objects and has the totals formatted as a report
 * text. The objects come from ZoneMembers, which tests the layer's list against its region
 * objects, or from the caller's own list. Statistics then reads each object's cell through
 * GetLinkedColumnValue, which finds the row by PID, and passes count, extremes, sum and squares to
 * FormatColumnStatistics.
 */
#include "linked/ZoneRecords.h"

#include <cfloat>
#include <cstring>

#include "analysis/DataReport.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/QueryZones.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

int GetLinkedColumnValue(PlotLayer* layer, DisplayObject* o, int column, double* value)
{
  CWksDoc* wks = layer ? layer->GetLinkedWorksheet() : nullptr;
  DL_Text* pid = o->GetPIDLabel();
  if (wks == nullptr || o->IsHidden() || pid == nullptr || pid->m_text.IsEmpty()) return 0;
  std::string text = pid->m_text.c_str();
  std::vector<char> id(text.begin(), text.end());
  id.push_back(0);
  const int row = FindWorksheetRowByID(id.data(), o->GetIDNumber(), layer->m_idColumn, wks, 0, -1);
  if (row < 0) return 0;
  // The engine puts a number's bytes or a text into this one buffer. The zero fill and the byte
  // held back keep a text terminated.
  char buffer[512] = {};
  const int kind = g_wks.engine.wksGetCell(wks->GetSheetWindow(), row, column, buffer, sizeof buffer - 1);
  // Copied as bytes because a char array need not be aligned for a double; for other cell kinds
  // *value stays as the caller set it.
  if (kind == WKS_NUMBER) std::memcpy(value, buffer, sizeof *value);
  return kind > 0 ? kind : 0;
}

std::vector<DisplayObject*> ZoneMembers(PlotLayer* layer, bool partial)
{
  std::vector<DisplayObject*> members, regions;
  if (layer == nullptr || !layer->IsVisible()) return members;
  CollectRegionObjects(regions, layer, false);
  if (regions.empty()) return members;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsHidden() || (o->m_flags & DOF_REGION) || o->IsIDLabel()) continue;
    if (ObjectMeetsAnyRegion(layer, regions, o, partial)) members.push_back(o);
  }
  return members;
}

namespace {

std::string Statistics(PlotLayer* layer, const std::vector<DisplayObject*>& objects, int column, const char* title)
{
  // The extremes start reversed so that the first number replaces both; with n at 0 they mean
  // nothing.
  double sum = 0, squares = 0, lo = DBL_MAX, hi = -DBL_MAX;
  int n = 0;
  std::string records = "Record List:\r\n";
  for (DisplayObject* o : objects) {
    double v = 0;
    if (GetLinkedColumnValue(layer, o, column, &v) != 1) continue;
    sum += v;
    squares += v * v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    records += "\r\n" + std::string(o->GetPIDLabel()->m_text.c_str());
    ++n;
  }
  return FormatColumnStatistics(GetCurrentPlotDoc(), title, records, n, lo, hi, sum, squares);
}

}  // namespace

std::string ComputeZoneStatistics(PlotLayer* layer, int column, const char* title, bool partial)
{
  return Statistics(layer, ZoneMembers(layer, partial), column, title);
}

std::string ComputeNeighborhoodStatistics(PlotLayer* layer, const std::vector<DisplayObject*>& objects, int column,
                                          const char* title)
{
  return Statistics(layer, objects, column, title);
}
