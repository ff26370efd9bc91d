// The contour map type (map type 1093, record type 112): the layer's values
// gridded, traced at the record's levels, filled and drawn; rebuilt after a
// data change and on load.
#pragma once

#include <memory>
#include <vector>

#include "maps/ContourFill.h"
#include "maps/ContourLabels.h"
#include "maps/ContourTrace.h"
#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class ContourMapData;
struct GridSource;
struct VariableSpec;
class CProgressGDC;
class MapValueSource;
class PlotLayer;
struct InsetRecord;
namespace grd {
class CData;
}
namespace vkc {
class CFontTable;
}

// What a build makes: lines, bands and labels (shared by drawing copies and
// never changed once made).
struct ContourContents {
  std::shared_ptr<const ContourLineSet> lines;
  std::shared_ptr<const ContourFillSet> fill;
  std::vector<ContourLabel> labels;
  // The label font's metric (logical units) the labels were placed with.
  double labelMetric = 0;
};

// The label font measured on a drawing context at the label's height (font
// points through logical units per inch): the width of a text and the
// width of a figure as the metric of the gap. The font table is the
// document's (null: the library's).
ContourLabelMeasure MeasureContourLabelFont(const FONTBUNDLE& font, const vkc::CFontTable* table);

// Gathers one datum (x, y, value, id) per area centroid, per curve drawing
// vertex and per point of the layer's boundary objects that have a numeric
// value, and the bounds of the boundary objects (of all layers with
// includeAllLayers) into *bounds (left/top the minimum, right/bottom the
// maximum). With absoluteValues a negative value is negated; with
// limitToRange values outside [rangeMin, rangeMax] give no datum. For
// natural neighbour and triangulation, four corner data lie 10 % below the
// range. Duplicate positions keep the first datum. False when no boundary
// object exists. With a gauge text the boundary objects are visited under
// a gauge of that text, Esc in it ending the read with false.
bool ReadGridDataFromSource(int method, PlotLayer* layer, MapValueSource& values, bool includeAllLayers,
                            bool absoluteValues, bool limitToRange, double rangeMin, double rangeMax,
                            int* objectCount, RECT* bounds, grd::CData* data, const char* gaugeText = nullptr);

// Grids the layer's values of the variable into a copy of the gridding
// block (anew when gridAnew or when the block has no grid, else as the
// block asks): true with *out holding the gridded block; false after a
// failure, which sets the record block's needsRegrid and leaves it as it
// was otherwise.
bool GridLayerValues(GridSource* block, const VariableSpec& variable, PlotLayer* layer, bool gridAnew,
                     GridSource* out);

// After a change of the layer's linked data: the variable's statistics over
// the layer again, the data's minimum and maximum becoming its range when
// no limits apply. A column without valid numbers is 5098 (when the layer
// has boundary objects) and the layer becomes a base map: false then.
bool RecomputeVariableRange(PlotLayer* layer, VariableSpec* variable);

// After loading: whether the stored grid must be made anew (it has no nodes,
// the file was of another resolution than the program's, or the layer's
// data file differs from the digest the layer was saved with). Otherwise,
// without a data file, the stored grid is kept.
bool LoadedGridIsStale(PlotLayer* layer, const GridSource& source);

// A fill that paints nothing (white on white, no pattern).
FILLBUNDLE HollowFill();

// The build road: grid (anew when gridAnew, or as the gridding block asks),
// classify from the grid nodes when the levels come from them, ask when the
// levels miss the grid's range (5270), then trace, fill and install the new
// contents. A failure keeps the previous contents and returns false.
bool BuildContourMap(ContourMapData* record, PlotLayer* layer, bool interactive, bool gridAnew);

// Draws the layer: its objects and, below or above them (flag "on top"),
// the filled bands, the lines and the bounding box. False when stopped.
bool DrawContourMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                    const InsetRecord* inset);

// The contours as objects of the layer (switching to a base map with "Keep
// contours"): bands as areas, lines as curves, the bounding box with its
// option; behind the layer's objects unless the contours are on top. The
// number of objects made.
int ConvertContoursToObjects(PlotLayer* layer, const ContourMapData& record);

// The contour map's dispatch entries (draw, load, data update).
void RegisterContourMap();
