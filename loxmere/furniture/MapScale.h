// The map's scale on the page: measuring it for scale bars, new scale bars
// and their refresh, rescaling every object with the map-to-page mapping,
// and the map limits (the document's clip polygon).
#pragma once

#include "geom/Rect.h"
#include "win/types.h"

class CPlotDoc;
class CDisplayList;
class DL_Scale;

// Measures the document: *unit may change (Map Units without a coordinate
// system, Miles for a Map Units bar in one with), the latitude of the
// measuring line, the ground length of a page unit and the map's width in
// the unit. False (an internal error) when nothing can be measured.
bool MeasureDocumentScale(CPlotDoc* doc, int* unit, double* latitude, double* unitsPerPageUnit, double* mapWidth);
// The map-scale denominator n of 1 : n for the page units (1 inches).
bool GetMapScale(CPlotDoc* doc, WORD pageUnits, double* out);
// A new scale bar's fields from the default settings and the document.
void InitScaleFromSettings(CPlotDoc* doc, DL_Scale* bar);
// Centres the bar on its anchor's x and appends it (recorded); true.
bool AddScaleObject(CPlotDoc* doc, CDisplayList* list, DL_Scale* bar);
// Every scale bar re-measured; rect (when given) the union of their bounds
// before and after. 1.
int UpdateScaleObjects(CPlotDoc* doc, RECT* rect);
// Every scale bar's description for new page units.
void UpdateScaleDescriptions(CPlotDoc* doc, int pageUnits);

// Moves and scales every object (scale bars keep their size and follow)
// and the map-to-page mapping, so that map coordinates stay: the bounds'
// top-left goes to topLeft, scaled by the factors. The count of objects
// moved; 0 (message 5055) when the map would leave the drawing space.
int ScaleMapCoordinates(CPlotDoc* doc, double xFactor, double yFactor, const RECT& bounds, const GPOINT& topLeft);
// Rescales, then refreshes the scale bars and dependent layers.
bool ApplyMapScale(CPlotDoc* doc, double xFactor, double yFactor, const GPOINT& topLeft);
// Rectangular limits (map coordinates, top-left and bottom-right) or the
// selected single-ring area (removed when asked) become the clip polygon;
// limits holding the whole map switch the clip off. True.
bool ApplyMapLimits(CPlotDoc* doc, bool selectedArea, bool removeArea, const GPOINT& topLeft, const GPOINT& bottomRight);

// Page points to the document's coordinate display unit and back.
bool PageToCoordUnits(const CPlotDoc& doc, GPOINT* points, int n);
bool CoordUnitsToPage(const CPlotDoc& doc, GPOINT* points, int n);
// Logical page units per display unit on each axis, from the map-to-page
// mapping; false when the mapping has no extent.
bool LogicalUnitsPerDisplayUnit(const CPlotDoc& doc, double* x, double* y);

// Message 5055 "Part of the entire map exceeds the drawing space of %.2lf
// inches": at the dialog's box when one is given.
void ReportDrawingSpaceExceeded(HWND dialog = nullptr, int controlId = 0);

// Installs the scale bar's and the map scale's hooks.
void InstallMapScale();
