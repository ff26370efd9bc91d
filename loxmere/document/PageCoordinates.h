// Page and map coordinates of a map document. Page coordinates are logical
// units on the printed page (g_logPerInch per inch, y down); map coordinates
// are those of the map data (degrees for a geographic document, the
// coordinate system's linear unit for a projected one, plain map units
// without one; y up). The document keeps one linear mapping between them,
// given by the page-space map rectangle and the map rectangle of its map
// frame.
//
// Unless a document is passed, the functions work on the current map
// document (none is the internal error). Array functions take (source,
// destination, count) and may work in place.
#pragma once

#include <cfloat>

#include "VoDivUze3/vkc.h"
#include "geom/Rect.h"
#include "win/types.h"

class CPlotDoc;
class DisplayObject;
class CProjection;

// Projected documents convert through their projection (CProjection). The
// application's helper projections (g_defaultProjections: Albers
// equal-area conic about 22 N, 95 W with standard parallels 29.5 and 45.5,
// and equidistant cylindrical) give the metres of geographic documents;
// before they are set up the plain formulas serve.

// --- The linear page/map mapping -------------------------------------------
// False when a frame extent is 0 (that coordinate becomes 0) or, for the
// map-to-page direction, when a coordinate had to be clamped to the page
// range.
bool MapToPage(const GPOINT* src, GPOINT* dst, int n);
bool MapToPageInt(const POINT* src, POINT* dst, int n);
double MapLengthToPage(double d);
bool PageToMap(const GPOINT* src, GPOINT* dst, int n);
bool PageToMapInt(const POINT* src, GPOINT* dst, int n);
// Points whose x or y is DBL_MAX are copied unchanged.
bool PageToMapSkipUnset(const GPOINT* src, GPOINT* dst, int n);
// The same for a given document.
bool MapToPage(const CPlotDoc& doc, const GPOINT* src, GPOINT* dst, int n);
bool PageToMap(const CPlotDoc& doc, const GPOINT* src, GPOINT* dst, int n);
// The same between a page rectangle and its map rectangle.
bool PageToMapBetween(const GRECT& pageMapRect, const GRECT& mapRect, const GPOINT* src, GPOINT* dst, int n);
// Whether a document's own objects must be placed again for a combined map
// extent (y up): not without a coordinate system, nor when its frame is
// placed with equal scales in x and y (the y scale by the cosine of the
// mid-latitude for a geographic document), its rectangles agree with them
// and the extent stays within the page coordinates.
bool MappingNeedsRefit(const CPlotDoc& doc, const GRECT& combined);

// --- Coordinate system and metres ------------------------------------------
// flag: the equidistant cylindrical projection for geographic documents,
// else the Albers one.
void GeographicToMetres(GPOINT* points, int n, bool flag);
void MetresToGeographic(GPOINT* points, int n, bool flag);
void ProjectedToMetres(GPOINT* points, int n, const CProjection& cs, bool flag);
void MetresToProjected(GPOINT* points, int n, const CProjection& cs, bool flag);
// Without coordinate system these three are the internal error.
bool PageToProjectedMetres(const GPOINT* src, GPOINT* dst, int n, bool flag);
bool MetresToPage(GPOINT* src, GPOINT* dst, int n, bool flag);
bool MapToGeographic(const CPlotDoc& doc, const GPOINT* src, GPOINT* dst, int n);
bool PageToMapOrMetres(const GPOINT* src, GPOINT* dst, int n, bool flag);

// --- Coordinate display units (1 page inches, 2 page centimetres, 3
// longitude/latitude, 4 metres, 5..16 by their factor per metre) ----------
bool CoordUnitsToMap(const CPlotDoc& doc, int unit, GPOINT* points, int n, bool flag);
bool MapToCoordUnits(const CPlotDoc& doc, int unit, GPOINT* points, int n, bool flag);
bool CoordUnitsToMetres(const CPlotDoc& doc, int unit, GPOINT* points, int n);
bool MetresToCoordUnits(const CPlotDoc& doc, int unit, GPOINT* points, int n);
// One position typed in a unit to page units (1 inches, 2 centimetres, 3
// longitude/latitude, 4 map coordinates, others page units), clamped.
bool CoordToPage(double x, double y, GPOINT* out, int unit);

// --- Lengths, distances and vertices ---------------------------------------
// The page length a ground distance (document distance unit) covers at a
// page position; -1 on failure.
double GroundDistanceToPage(const GPOINT& pagePoint, double d);
double MapHalfExtentForRect(const CPlotDoc& doc, const GRECT& rect);
// The page vertices of an object with its own transform applied: into the
// caller's buffer (at least 4 points; grown as needed, a malloc block) or,
// untransformed areas and curves, the object's own vertices. The count, 0
// for kinds without vertices or when memory fails (message 5001).
int GetObjectVertices(DisplayObject* obj, GPOINT** buffer, int* capacity, GPOINT** out);
// buf: 80 characters at least.
void FormatPageLength(char* buf, double length, int pageUnit);
// Status-bar text of an integer page position (out: 256 characters).
void FormatCursorPosition(const POINT& position, bool logical, char* out);
// Text of one coordinate for rulers and dialogs.
void FormatCoordinateValue(char* buf, int size, double value, const GPOINT& pagePos, bool isX,
                           int unit, const LABELFORMAT* format);
