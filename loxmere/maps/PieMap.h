// The pie map (map type 1083, record PieMapData): a pie chart of up to 20
// variables at every boundary object, sized by the sum of its values or by
// each slice's, flat or 3-D, with percentage texts. Drawing works on a
// private copy of the record taken at the start of each pass.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "win/types.h"

class CProgressGDC;
class DisplayObject;
class PieMapData;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;
struct DataStatistics;

constexpr int kMaxPieVariables = 20;

// The slices' data ranges and the record's range (mode 0: the smallest and
// largest sum over the objects; modes 1 and 2: the slices' extremes). False
// (after 5098 unless quiet) when a variable has no numeric value.
// statistics: when given, each slice's variable's statistics in slice order.
bool ComputePieDataRanges(PlotLayer* layer, PieMapData* record, int idColumn, bool quiet,
                          std::vector<DataStatistics>* statistics = nullptr);
// The cumulative sums of one object's slices; empty when it has no row.
class ChartValueSources;
std::vector<double> GetPieSliceValues(const PieMapData& record, DisplayObject* object, PlotLayer* layer,
                                      ChartValueSources* sources = nullptr);

// The values of the legend's n size samples: the range in n - 1 steps, a
// step over 10 that is not whole made whole between rounded ends; one
// sample shows the range's end.
// With zeroMinimum (every slice's minimum radius 0) the sample of radius 0
// is left out: one step more, the first not shown.
std::vector<double> PieLegendSampleValues(double dataMin, double dataMax, int n, bool zeroMinimum = false);

bool ApplyPieMap(PlotLayer* layer, const PieMapData& record, int idColumn);
int PieComputationCount();

// The 40 (count) points of a wedge of the angle (degrees) on the ellipse
// of the box, centred on the downward direction; false without two points
// or a box of no width or height.
bool ComputeLegendWedgePoints(double angle, int count, GPOINT* out, const GRECT& box);
// The legend's variable entry: the wedge of the box (centre, 40 points,
// centre) and, with a 3-D pie, its wall below it.
bool AddPieLegendWedge(const PieMapData& record, LegendLayout* layout, const LINEBUNDLE& line, const FILLBUNDLE& fill,
                       double angle, const GRECT& box);
// Sample k of `steps` of a legend whose slices have their own ranges: each
// slice's radius, the extents about the centre and the bounds.
struct PieLegendSampleBounds {
  std::vector<double> radii;
  RECT bounds{0, 0, 0, 0};
  int left = 0, right = 0, up = 0, down = 0;
};
PieLegendSampleBounds GetPieLegendSampleBounds(int k, double cx, double cy, int steps, const PieMapData& record);
// One size sample: a pie of equal slices (a circle for one variable), 3-D
// with its walls; mode 0 fills the box, the other modes draw each slice at
// its own radius about the centre. The rectangle of what was added.
bool AddPieLegendSample(const PieMapData& record, LegendLayout* layout, const GRECT& box, const GPOINT& centre,
                        const std::vector<double>& radii, double depth, RECT* outRect);

bool EditPieMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawPieMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord* inset);
bool BuildPieMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetPieMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdatePieMap(PlotLayer* layer, const void* changedRange);

using PieSheetRunner = bool (*)(PlotLayer* layer);
void SetPieMapSheetRunner(PieSheetRunner run);

void RegisterPieMap();
