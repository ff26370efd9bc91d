// The vector map (map type 1094, record VectorMapData): from a surface
// gridded from a layer's data, the terrain aspect gives each node a
// direction and the gradient a magnitude; on a regular subset of the nodes
// one arrow points downhill, sized by the magnitude and coloured by its
// class or a spectrum, optionally only inside the map's areas.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "maps/VectorSymbol.h"
#include "win/types.h"

class CImaPolygon;
class ClipPolygon;
class CProgressGDC;
class PlotLayer;
class VectorMapData;
struct GridSource;
struct InsetRecord;
struct VariableSpec;
namespace grd {
class CData;
}
struct LegendLayout;

// Limit flags of the record.
enum : WORD { VEC_LIMIT_TO_AREAS = 0x1 };
// Colour methods.
enum : int {
  VECCOLOR_LINE_CLASS = 0, VECCOLOR_FILL_CLASS = 1, VECCOLOR_BOTH_CLASS = 2, VECCOLOR_LINE_SPECTRUM = 3,
  VECCOLOR_FILL_SPECTRUM = 4, VECCOLOR_BOTH_SPECTRUM = 5, VECCOLOR_UNIFORM = 6,
};

// One arrow: where it stands and the vector (the magnitude along the
// downhill direction, reversed with reverse orientation).
struct VectorNode {
  GPOINT anchor = {0, 0};
  double dx = 0.0, dy = 0.0;
  double magnitude = 0.0;
};

// The aspect and gradient grids of the record from its gridded surface;
// the surface's nodes are released and the magnitude range becomes the
// gradient's. False when the surface has no nodes or the calculus fails.
bool ComputeVectorGrids(VectorMapData* record);
// The areas of a layer (three vertices or more) as contours of the polygon
// set, ring by ring: what the vector and contour maps clip to.
void AddLayerAreas(PlotLayer* layer, CImaPolygon* polygon);
// The direction of an aspect (degrees clockwise from +y, downhill) as a
// vector of the magnitude.
void VectorOfAspect(double aspect, double magnitude, double* dx, double* dy);
// The nodes drawn: rows from yFrequency / 2 in steps of yFrequency, columns
// likewise; blank nodes and magnitudes outside the range skipped. False
// (nothing) for a frequency below 1 (an internal error) or when the
// progress callback stopped.
bool CollectVectorNodes(const VectorMapData& record, std::vector<VectorNode>* nodes, CProgressGDC* dc = nullptr);
// The scale of the record's symbols.
VectorSymbolScale MakeVectorRecordScale(const VectorMapData& record);
// The colour of a magnitude by the colour method: the class colour (the
// colour for all other magnitudes outside every class) or the spectrum's.
COLORREF VectorColourOfMagnitude(const VectorMapData& record, double magnitude);

// Confines the context to the areas of the layer (of all layers with
// allLayers) or, without limitToAreas, to the grid rectangle. False when
// nothing can be drawn.
bool ApplyGridMapClip(CProgressGDC* dc, PlotLayer* layer, bool allLayers, bool limitToAreas, const RECT& gridRect,
                      ClipPolygon* clip);
bool DrawVectorSymbols(const VectorMapData& record, PlotLayer* layer, CProgressGDC* dc);

// The symbol lengths of the options page in its order: shaft (5274), head
// (5273) and width (5275) minimum above maximum, then a head or width
// longer than the shaft at either end (5276). False after the message.
bool ValidateVectorSymbolLengths(const VectorMapData& record);

// ---- Protocol entries ---------------------------------------------------------

bool EditVectorMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawVectorMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                   const InsetRecord* inset);
bool BuildVectorMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
// The symbol of the outline as the legend's objects, in drawing order: each
// polyline a curve in the line, each polygon an area and the circle of
// styles 6-9 an ellipse, both outlined and filled; false for an empty
// outline.
bool AddVectorSymbolObjects(LegendLayout* layout, const VectorSymbolOutline& outline, int style,
                            const LINEBUNDLE& line, const FILLBUNDLE& fill);
bool UpdateVectorMap(PlotLayer* layer, const void* changedRange);

// The gridding of a vector map's data: fills the record's surface from the
// layer's data; false when it failed. Null restores the default.
using VectorGriddingHook = bool (*)(PlotLayer* layer, VectorMapData* record);
// The gridding of the layer's boundary objects: each object's value at its
// centroid, over the objects' bounds, by the record's gridding options (the
// grid's size from the data when none is set). The hook by default.
bool GridVectorMapFromLayer(PlotLayer* layer, VectorMapData* record);
// The data that gridding reads: one datum per boundary object with a value
// (within the variable's limits, made positive when it asks), at the
// object's centroid, by the ID column given; the objects' bounds into
// source->limits. Centroids at one place (within 2^-23 of the data's
// extent) are filtered to the first. False when there is nothing to grid
// or the filtering was cancelled.
bool ReadVectorGridData(PlotLayer* layer, int idColumn, const VariableSpec& variable, GridSource* source,
                        grd::CData* data);
VectorGriddingHook SetVectorGriddingHook(VectorGriddingHook hook);
// The interactive branch of EditVectorMap (the sheet installs it; without it
// the command answers false).
void SetVectorMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));
void RegisterVectorMap();
