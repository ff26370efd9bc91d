// The flow map (map type 1089, record FlowMapData): quantities moving
// between places drawn as lines whose width grows with the value, either
// over the layer's curves ("Overlay curves") or from the centre of a start
// object to the centre of an end object for every row of the flows table
// ("Connect centroids"), straight, bent or S-shaped, with labels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "maps/Classification.h"
#include "win/types.h"

class CProgressGDC;
class DisplayObject;
class FlowMapData;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;

enum : BYTE {
  FLOW_GLOBAL = 0x01,
  FLOW_USER_LIMITS = 0x02,
  FLOW_ABSOLUTE = 0x04,  // negative values as absolute values (clear: ignored)
  FLOW_LABEL = 0x08,
  FLOW_LEAD = 0x10,
};
enum : int { FLOW_OVERLAY_CURVES = 0, FLOW_CONNECT_CENTROIDS = 1 };
enum : int { FLOW_PROPORTION = 0, FLOW_BIN_CLASSES = 1 };
enum : int { FLOW_STRAIGHT = 0, FLOW_BENT = 1, FLOW_S_CURVE = 2 };

// The rows of a flows table: start ID, end ID and value of each row.
class FlowRowSource : public IdPairRows {};
using FlowRowSourceFactory = std::unique_ptr<FlowRowSource> (*)(PlotLayer* layer, int startColumn, int endColumn,
                                                                 int valueColumn);
FlowRowSourceFactory SetFlowRowSourceFactory(FlowRowSourceFactory factory);
// The rows through the installed factory (null without one).
std::unique_ptr<FlowRowSource> MakeFlowRowSource(PlotLayer* layer, int startColumn, int endColumn, int valueColumn);

// ---- Classes and widths -------------------------------------------------------

int FindFlowClass(double value, const FlowMapData& record);
// The line of a value: its class's line ("Bin classes"), or the single
// class's line with the width min + (max - min) x t ("Proportion"); -1 when
// the value has no line.
int FlowLineForValue(double value, const FlowMapData& record, LINEBUNDLE* line);
// The value after the negative rule; false when it is left out.
bool FlowValueUsable(const FlowMapData& record, double* value);

// ---- Classification -------------------------------------------------------------

struct DataStatistics;

// The class table with count classes: classes up to the count stay, new
// class i takes the stored values of the profile section "Flow Classes"
// (key and class index) or the defaults, each outside its range replaced.
// "Proportion" has one "User Defined" class spanning no values yet.
void ResizeFlowClasses(FlowMapData* record, int count);
// Counts and percentages of the classes over the ascending values.
void CountFlowClassValues(const std::vector<double>& sorted, FlowMapData* record);
// The values of every row of the value column (kind mask 7 or 2 by the flow
// method, the negative rule, with userLimits the limits lower..upper),
// ascending; the number found (0 none, -1 out of memory).
int ComputeFlowStatistics(PlotLayer* layer, const FlowMapData& record, bool userLimits, double lower, double upper,
                          DataStatistics* stats, std::vector<double>* sorted, double* low, double* high);
// The class limits by the record's method, counted; with "User defined" the
// outer limits become lower and upper. deriveCount: the standard-deviation
// count follows the increment (else the increment the count). False when no
// values were found (message 5098 or 5122 unless quiet).
bool ClassifyFlowMap(PlotLayer* layer, FlowMapData* record, double lower, double upper, bool deriveCount,
                     bool quiet = false, DataStatistics* stats = nullptr, std::vector<double>* sorted = nullptr);
// Writes every class's line, line ends, lead line, font, limits, offsets,
// shape and bulge into "Flow Classes" for the next new flow map.
void StoreFlowClassDefaults(const FlowMapData& record);

// ---- Geometry (page coordinates) ----------------------------------------------

// The signed radius of the arc of bulge b over the chord parameter c from p1
// to p2 (0: no arc), and its centre.
double ComputeArcCenter(double bulge, double chord, const GPOINT& p1, GPOINT* centre, const GPOINT& p2);
// A bent flow from p1 to p2: 40 points along the arc, or 2 for a straight
// line; the points' bounds.
int BuildFlowArc(double bulge, double chord, GRECT* bounds, const GPOINT& p2, std::vector<GPOINT>* points,
                 const GPOINT& p1);
// The middle of the arc of bulge b from p1 to p2; false without an arc.
bool ArcLabelPoint(double bulge, double chord, const GPOINT& p1, const GPOINT& p2, GPOINT* out);
// An S-shaped flow from p1 to p2 (at most 30 points; 2 when an apex cannot
// be found).
int BuildFlowSCurve(double bulge, double chord, std::vector<GPOINT>* points, GRECT* bounds, const GPOINT& p1,
                    const GPOINT& p2);
// The end points of a flow between two centres that stops offset short of
// each; two points a logical unit either side of the midpoint when the
// centres are closer than twice the offset. The chord length left.
double FlowEndPoints(GPOINT* p1, GPOINT* p2, double offset);
// The label's direction along the polyline, turned so that it never reads
// upside down.
double FlowLabelAngle(const std::vector<GPOINT>& points);

// ---- Protocol entries -----------------------------------------------------------

bool DrawFlowLines(CProgressGDC* dc, PlotLayer* layer, const FlowMapData& record, const RECT* rect, bool selectedOnly,
                   bool measureOnly, RECT* bounds);
bool EditFlowMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawFlowMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord* inset);
bool BuildFlowMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
// An overlaid curve's page rectangle grown by its flow line and the class's line
// ends; false for a "Connect centroids" map, other objects and curves
// without a usable value.
bool GetFlowMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateFlowMap(PlotLayer* layer, const void* changedRange);

void RegisterFlowMap();
