// The line graph map (map type 1088, record LineGraphMapData): at every
// boundary object the profile of a variable's distinct values in ascending
// order, filled up to the object's own value. Drawing works on a private
// copy of the record and its ordered values taken at the start of a pass.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class CProgressGDC;
class DisplayObject;
class LineGraphMapData;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;

// The data range, then the ordered values; false after 5098 (no value) or
// 5120 (fewer than two distinct values), the layer a base map then when
// reset is set.
bool RecomputeLineGraphMap(PlotLayer* layer, LineGraphMapData* record, bool reset);
bool ApplyLineGraphMap(PlotLayer* layer, const LineGraphMapData& record, int idColumn);
int LineGraphComputationCount();

bool EditLineGraphMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawLineGraphMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                      const InsetRecord* inset);
bool BuildLineGraphMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetLineGraphMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateLineGraphMap(PlotLayer* layer, const void* changedRange);

using LineGraphSheetRunner = bool (*)(PlotLayer* layer);
void SetLineGraphMapSheetRunner(LineGraphSheetRunner run);
// The property sheet's whole road (undo step, preparation, sheet, Apply),
// installed by the library of the sheets; the runner above goes first.
using LineGraphSheetRoad = bool (*)(PlotLayer* layer, const char* dataPath);
void SetLineGraphMapSheet(LineGraphSheetRoad road);

void RegisterLineGraphMap();
