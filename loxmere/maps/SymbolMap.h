// The symbol map (map type 1085, record SymbolMapData): one marker symbol on
// every boundary object of a layer, sized by the object's value of one
// variable, turned by a fixed angle or by a second variable, standing at the
// object's centroid shifted by an offset and anchored at a point of the
// symbol. Values may be limited, taken as absolute values, and negative
// values drawn in colours of their own.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "win/types.h"

class CProgressGDC;
class DisplayObject;
class PlotLayer;
class LXWksDoc;
class SymbolMapData;
struct InsetRecord;
struct LegendLayout;

// symbolFlags of the record.
enum : BYTE {
  SYM_SQUARE_ROOT = 0x01,          // square-root sizing (clear: linear)
  SYM_NEGATIVE_COLORS = 0x02,      // negative data in their own colours
  SYM_ANGLE_FROM_COLUMN = 0x08,    // the angle is the value of angleColumn
  SYM_PROPORTIONAL_ANGLE = 0x10,   // the angle value spread over min..max angle
  SYM_MIN_SIZE_AT_ZERO = 0x40,     // with absolute values: minSize at 0, not at dataMin
};
// Offset types of the symbol's anchor.
enum : WORD {
  SYM_OFFSET_CENTER = 0, SYM_OFFSET_LEFT = 1, SYM_OFFSET_RIGHT = 2, SYM_OFFSET_ABOVE = 3, SYM_OFFSET_BELOW = 4,
  SYM_OFFSET_USER = 5,
};

// ---- Geometry of one symbol ----------------------------------------------------

// The size in page units of a value (truncated and clamped): the value's
// fraction of the data range (1 for an empty range; v / dataMax with
// absolute values and the minimum size at 0), its square root with
// square-root sizing, over minSize..maxSize.
int SymbolSizeOfValue(const SymbolMapData& record, double value);
// The anchor shifted by the offset type (half: half the symbol's size); an
// unknown type reports 5000 and leaves the anchor.
void ApplySymbolOffset(double half, const SymbolMapData& record, GPOINT* anchor);
// The symbol's square of the size, put on the anchor by its origin.
RECT SymbolRectAt(const SymbolMapData& record, const GPOINT& anchor, int size);
// An angle into 0 <= a < 360, its fraction kept (-30.5 gives 329.5).
double WrapSymbolAngle(double degrees);
// The angle of a value: the value itself, or spread over the angle range
// with a proportional angle; wrapped.
double SymbolAngleOfValue(const SymbolMapData& record, bool hasValue, double value);
// The object's angle: the fixed angle, or its value of the angle column.
double GetSymbolAngle(PlotLayer* layer, const SymbolMapData& record, DisplayObject* object);
// The bounding box of a rectangle turned by degrees about its centre
// (counter-clockwise on the page), left and top rounded down, right and
// bottom up.
RECT RotatedRectBounds(const RECT& rect, double degrees);

// ---- Legend samples --------------------------------------------------------------

struct SymbolLegendSample {
  double value = 0.0;
  double fraction = 0.0;  // of the size span above minSize
};
// The samples of the legend over the record's data range: count samples,
// whole steps when the step is above 10 and not whole.
std::vector<SymbolLegendSample> ComputeSymbolLegendSamples(const SymbolMapData& record, int count);

// ---- Data ranges -----------------------------------------------------------------

// Statistics of the size variable (and of the angle variable with a
// proportional angle from a column) into the record's data ranges. Without
// data: message 5098 naming the column unless quiet, false. idColumn -1:
// the layer's.
bool ComputeSymbolRanges(PlotLayer* layer, SymbolMapData* record, int idColumn, bool quiet, bool angle);
// The size variable's range alone (user limits, global data and absolute
// values as the record says), and the angle variable's (objects only, as
// they are). With a worksheet, the values come from it instead of the
// layer's linked one (a data file chosen in the sheet, linked on Apply).
bool ComputeSymbolSizeRange(PlotLayer* layer, SymbolMapData* record, int idColumn, bool quiet,
                            LXWksDoc* worksheet = nullptr);
bool ComputeSymbolAngleRange(PlotLayer* layer, SymbolMapData* record, int idColumn, bool quiet,
                             LXWksDoc* worksheet = nullptr);
// The ranges of the layer's record or an edit copy; on failure the layer
// becomes a base map.
bool ComputeSymbolDataRange(PlotLayer* layer, SymbolMapData* record);

// ---- Defaults ----------------------------------------------------------------------

// A new record from the settings (fixed values while an automation call runs).
void LoadSymbolDefaults(SymbolMapData* record);
void StoreSymbolDefaults(const SymbolMapData& record);

// ---- Protocol entries ----------------------------------------------------------------

bool EditSymbolMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawSymbolMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                   const InsetRecord* inset);
bool BuildSymbolMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetSymbolMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateSymbolMap(PlotLayer* layer, const void* changedRange);

// The interactive branch of EditSymbolMap (the sheet's road installs it).
void SetSymbolMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));
void RegisterSymbolMap();
