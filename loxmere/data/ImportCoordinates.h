// The coordinate systems of imported files: whether the document adopts a
// file's system or the file's points are converted into the document's,
// the fit of the map once a file's extent is known, and the conversion of
// each imported object's points onto the page.
//
// Geographic and unreferenced coordinates need nothing but the document's
// transform. Projected systems convert through the projection library
// (CProjection); a file's own description of a projected system is read
// through the service below. Without it a projected file counts as a file
// without coordinate system.
#pragma once

#include <string>
#include <vector>

#include "geom/Rect.h"
#include "document/PlotDoc.h"
#include "projection/Projection.h"

class CDatumConverter;
class CStatusGauge;

// The coordinate system of one imported file.
struct ImportProjection {
  CProjection system;  // type -1 none, 0 latitude/longitude, above 0 projected
  int datumCode = 0;
  std::string definition;  // the file's own description of a projected system

  ImportProjection() { system.params.type = -1; }

  bool IsNone() const { return system.IsNone(); }
};

// What the projection library adds for the import.
struct ImportProjectionServices {
  // The parameters of a file's own description of its system; false when
  // the library does not understand it.
  bool (*fromDefinition)(const char* definition, CProjection* out) = nullptr;
  // The document's objects placed again, through its own projection, under
  // a transform fitted to a new map extent (y up); removed tells whether
  // vertices outside the projection's limits were dropped. False when the
  // library failed (the document keeps its transform).
  bool (*reprojectExisting)(CPlotDoc* doc, const GRECT& mapExtent, bool* removed, CStatusGauge* gauge) = nullptr;
};
ImportProjectionServices& GetImportProjectionServices();
bool ImportProjectionsEqual(const CProjection& a, const CProjection& b);

// The program-wide choices remembered between imports.
struct LastImportProjection {
  ImportProjection projection;
  bool applyDatum = false;
  int inputUnits = 14;
};
LastImportProjection& GetLastImportProjection();

// The projection keywords of the option string ("UnknownProjectionTo",
// "InputDataUnits", "Ellipsoid", "ApplyDatum", "Datum", "DatumMethod",
// "Zone"). True.
bool GetImportProjectionOptions(const char* optionText, ImportProjection* projection, bool* applyDatum,
                                int* inputUnits);

// Adoption or conversion at the end of the header step; false cancels the
// file. append and convert are in/out. With a datum converter, appending
// coordinates of another datum prepares the datum shift into it (asking
// whether to go on without one when it cannot be had).
bool ResolveImportProjection(CPlotDoc* doc, ImportProjection& projection, bool* convert, const char* fileName,
                             bool* append, bool extentPresent, const GRECT& extent,
                             CDatumConverter* datum = nullptr);
// Whether two systems lie on different datums (user datums by their
// parameters).
bool DatumsDiffer(const CProjection& a, const CProjection& b);
// Once the extent is known: the file's extent into the document's system
// (through the datum shift when one is given and has a handle), the
// document's own objects placed again when the united map no longer fits
// its transform, and the fit of the (united) map onto the page.
bool ProjectImportedCoordinates(CPlotDoc* doc, ImportProjection& projection, bool* append, GRECT extent,
                                CDatumConverter* datum = nullptr);

// One object's points in place onto the page; false drops the object.
bool ConvertImportedPoints(GPOINT* points, int count);
// The same over rings: unconverted points and empty rings are removed.
bool ConvertImportedRings(std::vector<GPOINT>& points, std::vector<int>& ringCounts);

// The page bounds of every object of the document (false when it has none).
bool GetDocumentObjectBounds(const CPlotDoc& doc, GRECT* bounds);
