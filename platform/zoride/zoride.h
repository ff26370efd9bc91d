// The projection library: projections, ellipsoids, datums, georeference
// systems and geodesics for the mapping program, over PROJ.
//
// Points are converted in place. Geographic points hold longitude in x and
// latitude in y, in degrees. Projected coordinates are metres times the
// record's map scale. A point the library cannot convert is set to DBL_MAX
// in x and y, and the handle remembers that some points failed.
//
// Handles may be used from several threads at once: each thread converts
// through its own PROJ context and its own copy of the projection.
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

namespace ZORide {

struct PROJPOINT {
  double x;
  double y;
};
using DATUMPOINT = PROJPOINT;
using GEOREFPOINT = PROJPOINT;

using ProjType = int;
using EllipsoidType = int;
using DatumType = int;
using StateZoneType = int;

#pragma pack(push, 1)
// The projection record (396 bytes, unlisted bytes zero).
struct PROJDATA {
  int32_t type;
  double scale;
  double falseEasting;
  double falseNorthing;
  double centralLat;
  double centralLon;
  double latOf1stPt;
  double latOf2ndPt;
  double reserved1;
  double lonOf1stPt;
  double lonOf2ndPt;
  double reserved2;
  double centralScaleFactor;
  uint8_t south;
  int32_t stateZone;
  uint8_t useAzimuthalForm;
  double azimuthDegrees;
  uint8_t cartesianCoord;
  uint8_t applyOffset;
  int32_t ellipsoid;
  double majorRadius;
  double flattening;
  uint8_t unused[260];
};

// A datum relative to WGS 84 (153 bytes). method: 3 Molodensky (three
// shifts), 2 Bursa-Wolf (three shifts, three rotations in arc seconds and a
// scale difference in parts per million), 0 not applicable (the datum is
// WGS 84's). role: 0 source of a transformation, 1 its destination.
struct DATUM2WGS84 {
  int32_t method;
  uint8_t role;
  int32_t ellipsoid;
  double pmShift;
  double deltaX;
  double deltaY;
  double deltaZ;
  double xRotation;
  double yRotation;
  double zRotation;
  double scaleFactor;
  double majorRadius;
  double flattening;
  uint8_t unused[64];
};

// A datum transformation (379 bytes). The records are used only for code 0
// (user defined); other codes take the library's own parameters.
struct DATUMXFORM {
  int32_t sourceDatum;
  int32_t destDatum;
  uint8_t reserved;
  DATUM2WGS84 source;
  DATUM2WGS84 dest;
  uint8_t unused[64];
};
#pragma pack(pop)
static_assert(sizeof(PROJDATA) == 396);
static_assert(sizeof(DATUM2WGS84) == 153);
static_assert(sizeof(DATUMXFORM) == 379);
static_assert(offsetof(PROJDATA, south) == 100 && offsetof(PROJDATA, stateZone) == 101);
static_assert(offsetof(PROJDATA, azimuthDegrees) == 106 && offsetof(PROJDATA, ellipsoid) == 116);
static_assert(offsetof(DATUM2WGS84, majorRadius) == 73 && offsetof(DATUM2WGS84, flattening) == 81);
static_assert(offsetof(DATUMXFORM, source) == 9 && offsetof(DATUMXFORM, dest) == 162);

// Georeference methods: first-order (affine, 3 points at least), second
// order polynomial (6) and projective (4).
enum : int { GEOREF_AFFINE = 1, GEOREF_POLYNOMIAL2 = 2, GEOREF_PROJECTIVE = 3 };

// A control point pairs a source position with its map position.
struct GEOREFCONTROLPOINT {
  GEOREFPOINT source;
  GEOREFPOINT map;
};

struct GEOREF {
  int method = GEOREF_AFFINE;
  int count = 0;
  const GEOREFCONTROLPOINT* points = nullptr;
};

struct ProjHandle;
struct DatumHandle;
struct GeoRefHandle;
using HPROJ = ProjHandle*;
using HDATUM = DatumHandle*;
using HGEOREF = GeoRefHandle*;

// --- Projections ------------------------------------------------------------
// Null when the record cannot be used (type -1 or 0, unknown type, bad
// parameters, a state-plane zone without a system on its datum).
HPROJ ProjCreateProjection(const PROJDATA& data);
void ProjDeleteProjection(HPROJ h);
// Geographic to projected and back. False on failure (no handle); after
// success ProjResult(h) is 1 when some points could not be converted.
bool ProjForward(HPROJ h, PROJPOINT* points, int n);
bool ProjInverse(HPROJ h, PROJPOINT* points, int n);
int ProjResult(HPROJ h);
// For tests of the callers' failure handling: after the given number of
// further ProjForward/ProjInverse calls every call fails as when the library
// cannot make its object for the thread (-1 switches it off again).
void ProjFailAfterCalls(long calls);
// 0 when the parameters are usable, else a problem code with its text in
// message (256 characters) when one is given; with a null message and
// report set the text goes to the message handler.
int ProjCheckParams(const PROJDATA& data, char* message, bool report);
// The projected system of a record as the well-known text that shapefiles
// carry beside them (.prj), its coordinates in units of metresPerUnit
// metres; empty when the record makes no projected system.
std::string ProjWellKnownText(const PROJDATA& data, double metresPerUnit);
using MessageHandler = void (*)(const char* text);
void ProjSetMessageHandler(MessageHandler handler);

// The record of a projected system from its own description (the
// well-known text of a .prj file, a PROJ string, "EPSG:<code>"), with the
// program's datum code of its geodetic system (WGS 84 for datums the table
// does not name). False for other systems and for projections the program
// has no type for.
bool ProjFromDefinition(const char* definition, PROJDATA* out, DatumType* datum);

// Display name of types 0..28 into 80 characters (empty for others).
void ProjGetProjectionInfo(ProjType type, char* name);
// Name of state-plane zone 0..141 (80 characters); *fips gets the zone's
// position in the table, -1 for an unknown zone. False for unknown zones.
bool ProjGetStateZoneInfo(StateZoneType zone, char* name, int* fips);
// EPSG codes of a state-plane zone on NAD27 (type 9) and NAD83 (type 10);
// 0 when the zone has none on that datum.
int ProjStateZoneEpsg(StateZoneType zone, int type);
constexpr int kStateZoneCount = 142;
// Zone name: format 2 gives "UTM Zone 15 North" / "UTM Zone 15 South", other
// formats "15N" / "15S".
void ProjUTMZoneNumberToName(int zone, bool south, char* name, int size, int format);
int ProjUTMLonToZoneNumber(double lon);
double ProjUTMZoneNumberToLon(int zone);

// --- Ellipsoids (codes 1..55; 0 user defined) -------------------------------
constexpr int kEllipsoidCount = 55;
double EllipsoidRadius(EllipsoidType code);
double EllipsoidFlattening(EllipsoidType code);
// False for an unknown code; name takes 80 characters.
bool EllipsoidInfo(EllipsoidType code, char* name, double* radius, double* flattening);

// --- Datums (codes 1..253; 0 user defined) ---------------------------------
constexpr int kDatumCount = 253;
enum : int { DATUM_USER = 0, DATUM_NAD83 = 1, DATUM_NAD27 = 2, DATUM_WGS84 = 3, DATUM_NONE = 254 };
// Name into 80 characters; false (empty name) for an unknown code.
bool DatGetDatumName(DatumType code, char* name);
bool DatGetDatumParams(DatumType code, DATUM2WGS84* params);
bool DatReversible(DatumType code);
// The EPSG codes behind a datum: its geographic system and its
// transformation to WGS 84 (0 for unknown codes).
int DatEpsgGeographic(DatumType code);
int DatEpsgTransformation(DatumType code);
// The geographic system of a datum (longitude and latitude in degrees on
// it) as the well-known text that shapefiles carry beside them (.prj);
// empty when the datum names no system the library knows.
std::string DatGeographicWellKnownText(DatumType code);
HDATUM DatCreateDatum(const DATUMXFORM& xform);
bool DatConvertDatum(HDATUM h, DATUMPOINT* points, int n);
bool DatHadUnplottables(HDATUM h);
void DatDeleteDatum(HDATUM h);

// --- Projection sidecar files (key = value text) ---------------------------
// Reads a sidecar. Without a projection the record's type is 999, without a
// datum *datum is 254. False when the file cannot be read.
bool ZORideRefFileRead(const char* path, PROJDATA* data, DatumType* datum, DATUM2WGS84* params);
// Writes one; datum 254 writes no datum. False when the file cannot be written.
bool ZORideRefFileWrite(const char* path, const PROJDATA& data, DatumType datum,
                        const DATUM2WGS84* params);

// --- Georeference systems ----------------------------------------------------
// A least-squares fit of the control points; null when the method is
// unknown, there are too few points or they do not determine the fit.
HGEOREF RefCreateSystem(const GEOREF& georef);
// Source to map, in place. False without a handle.
bool RefForward(HGEOREF h, GEOREFPOINT* points, int n);
// Root-mean-square residual of the fit at its control points.
double RefResidual(HGEOREF h);
void RefDeleteSystem(HGEOREF h);

// --- Geodesics on an ellipsoid (major radius a, flattening f) ---------------
// Distance in metres and the azimuths at both ends, degrees.
double GeodDistance(double a, double f, double lon1, double lat1, double lon2, double lat2,
                    double* azi1 = nullptr, double* azi2 = nullptr);
// Length of a polyline of geographic points along geodesics.
double GeodPolylineLength(double a, double f, const PROJPOINT* points, int n);
// Area (square metres, positive) and perimeter of a ring; the ring may or
// may not repeat its first point.
double GeodPolygonArea(double a, double f, const PROJPOINT* points, int n,
                       double* perimeter = nullptr);

}  // namespace ZORide
