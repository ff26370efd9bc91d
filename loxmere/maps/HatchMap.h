// The hatch map (map type 1081, record HatchMapData): the boundary objects
// of a layer filled by the class of one variable, or a hatched circle or
// square over each object's centre. Classes come from the classifications;
// a "No Data" class takes objects without a value and an "All Others" class
// those outside every class.
#pragma once

#include <memory>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "maps/Classification.h"
#include "win/types.h"

class CDisplayList;
class CProgressGDC;
class DisplayObject;
class HatchMapData;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;

// Options of the record.
enum : BYTE { HATCH_GLOBAL_DATA = 0x1, HATCH_USER_LIMITS = 0x2 };
// Draw types.
enum : WORD { HATCH_DRAW_AREA = 0, HATCH_DRAW_CIRCLE = 1, HATCH_DRAW_SQUARE = 2 };

// The class of a value (hasValue false: no value): the first ordinary class
// with lower <= v < upper (the last also v = upper), else "All Others";
// without a value "No Data"; -1 when no class applies.
int FindHatchClassOfValue(const HatchMapData& record, bool hasValue, double value);
// The class of an object: boundary objects only, with the source's value.
int FindHatchClass(const HatchMapData& record, DisplayObject* object, MapValueSource& values);

// Count and percentage of every class over the boundary objects; total: the
// counted objects.
void CountHatchClassObjects(HatchMapData* record, CDisplayList* list, MapValueSource& values, int* total);

// A new record of count ordinary classes (-1 keeps the count) with a "No
// Data" and an "All Others" class as asked (-1 keeps what is there); the
// classes that stay are copied, new ones get unset limits, the name "Class
// %d" and the spectra's colours (stored "MinMax%d" limits with "User
// Defined"), new special classes their stored fills. Null after message 5108
// when no class would remain.
HatchMapData* ResizeHatchClasses(const HatchMapData& record, int count, int noData, int allOthers);
// Every ordinary class takes the default fill's kind, pattern, scale and
// cover and its colours from the two spectra at i / (count - 1).
void ApplyHatchSpectrum(HatchMapData* record);

// Standard-deviation classes of the record; with deriveCount the count comes
// from the increment (the record may be replaced by a resized one), else the
// increment is refitted to the count. The number of values, 0 after 5098
// (unless quiet).
int ComputeHatchStdDevClasses(MapValueSource& values, double lower, double upper, bool quiet, bool deriveCount,
                              std::unique_ptr<HatchMapData>* record, DataStatistics* stats);
// The classification of a record by its method (user limits kept), then the
// counts. False when nothing could be classified.
bool AssignHatchClasses(CDisplayList* list, MapValueSource& values, std::unique_ptr<HatchMapData>* record,
                        bool deriveCount, bool quiet, DataStatistics* stats = nullptr);

// A new record from the defaults (the settings and the "Hatch Classes"
// section; built-in ones while an automation call runs), sized and coloured.
std::unique_ptr<HatchMapData> MakeDefaultHatchRecord(int variableColumn, int classCount, int noData,
                                                     int allOthers);
// Stores the record's choices as the defaults of the next hatch map.
void StoreHatchDefaults(const HatchMapData& record, int idColumn, double userMin, double userMax);

// ---- Protocol entries -------------------------------------------------------

bool EditHatchMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawHatchMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                  const InsetRecord* inset);
bool BuildHatchMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetHatchMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateHatchMap(PlotLayer* layer, const void* changedRange);
// Reclassifies the layer's record over its current data (count kept) and
// installs the result; on failure the layer becomes a base map.
bool ReclassifyHatchMap(PlotLayer* layer);

void DrawHatchSymbol(DisplayObject* object, CProgressGDC* dc, const HatchMapData& record, const FILLBUNDLE& fill);

// The interactive branch of EditHatchMap: the dialog's road (installed by
// the dialog; without it the command does nothing and answers false).
void SetHatchMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));

// Installs the hatch map's entries in the map document's dispatch.
void RegisterHatchMap();
