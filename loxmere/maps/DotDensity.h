// The dot density map (map type 1082, record DensityMapData): every area of
// the layer filled with randomly placed dots, one dot per dotValue data
// units.
//
// The dots of an area come from a generator of their own, seeded with the
// area's value field when it holds a value and with 1 otherwise; drawing
// never writes into the area, so the data of a layer whose values are its
// objects' own stay as they are, a saved document does not change by being
// drawn, and two views drawing at once show the same dots.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "win/types.h"

class CProgressGDC;
class CrtRandom;
class DensityMapData;
class DisplayObject;
class MapValueSource;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;

enum : BYTE {
  DENSITY_GLOBAL = 0x01,
  DENSITY_ABSOLUTE = 0x02,    // negative values as absolute values (clear: ignored)
  DENSITY_DOT_SUM = 0x04,     // dot value from the sum of dots (clear: from the dots of the largest value)
  DENSITY_RANDOM = 0x08,      // new dots at every drawing
  DENSITY_NEG_COLORS = 0x10,  // negative values in their own colours (with 0x02)
};

// Dots of a value: the integer part of value / dotValue + 0.5; 0 for a
// dot value <= 0, or with the "Dot ratio" method above 5000.5.
int DensityDotCount(const DensityMapData& record, double value);

// The dot value of the record from the layer's data; false (and the layer a
// base map) when none can be computed (5098 when nothing is numeric).
bool RecomputeDensityDotValue(PlotLayer* layer, DensityMapData* record);

// The dots of one area with half dot size h (page units); generator: the
// pass's own (seeded per area unless the record places dots at random).
bool DrawDensityDots(CProgressGDC* dc, DisplayObject* area, MapValueSource& values, const DensityMapData& record,
                     int h, bool hiddenThemes, CrtRandom& generator);

bool EditDensityMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawDensityMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                    const InsetRecord* inset);
bool BuildDensityMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool UpdateDensityMap(PlotLayer* layer, const void* changedRange);

// Replaces the interactive branch of EditDensityMap (the dialog's road).
void SetDensityMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));

void RegisterDensityMap();
