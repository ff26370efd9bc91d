// The bar map (map type 1084, record BarMapData): a small bar chart of up to
// 20 variables at every boundary object, side by side or stacked, flat or
// 3-D, over a baseline, with increment marks and value texts. Drawing works
// on a private copy of the record taken at the start of each pass.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "maps/Classification.h"
#include "win/types.h"

class BarMapData;
class CProgressGDC;
class DisplayObject;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;

constexpr int kMaxBarVariables = 20;

// The bands of a shaded bar face: across the bar (left to right, or top to
// bottom for horizontal bars), at most 32, from one colour to the other.
struct BarShadeBand {
  RECT rect;
  COLORREF color;
};
std::vector<BarShadeBand> BarShadeBands(const RECT& r, bool horizontal, COLORREF from, COLORREF to);

// The variables' data ranges (dataMin, dataMax, the smallest magnitude from
// the base) and, when asked, their statistics. False (after 5098 unless
// quiet) when a variable has no numeric value.
bool ComputeBarDataRanges(PlotLayer* layer, BarMapData* record, int idColumn, bool quiet,
                          std::vector<DataStatistics>* stats = nullptr);
// The ranges, then the common range; the layer a base map on failure.
bool RecomputeBarMapData(PlotLayer* layer, BarMapData* record);
// One object's values (DBL_MAX for none, measured from the base with
// negative bars); false when it has none.
class ChartValueSources;
bool GetObjectBarValues(DisplayObject* object, const BarMapData& record, PlotLayer* layer, double* values,
                        ChartValueSources* sources = nullptr);

// Installs a copy of the record as the layer's bar map (ranges computed
// first). False, nothing changed, when a variable has no data.
bool ApplyBarMap(PlotLayer* layer, const BarMapData& record, int idColumn);

// The number of range computations since start-up (tests read it).
int BarComputationCount();

bool EditBarMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawBarMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord* inset);
bool BuildBarMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetBarMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateBarMap(PlotLayer* layer, const void* changedRange);

// The property sheet of the map command; until installed the command runs
// its road with this runner inside the open undo step.
using BarSheetRunner = bool (*)(PlotLayer* layer);
void SetBarMapSheetRunner(BarSheetRunner run);

void RegisterBarMap();
