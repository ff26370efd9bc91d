// Coordinate systems of the program: the projection parameter record, the
// datum relative to WGS 84, and CProjection, which holds both with a lazily
// made handle of the projection library. Every coordinate system (the map
// document's, an import's, a pin map's data source, a data file's, the two
// application helpers) is a CProjection.
//
// Projection types: -1 none (plain map units), 0 longitude/latitude, 1..28
// projected (see zoride/zoride.h for the names). Datum codes: 0 user defined
// (the DatumParams record holds it), 1 NAD83, 2 NAD27, 3 WGS 84, others from
// the library.
//
// Stored form (little-endian, 233 bytes): type DWORD, the twelve doubles,
// south BYTE, stateZone DWORD, useAzimuthalForm BYTE, azimuthDegrees double,
// cartesianCoord BYTE, applyOffset BYTE, ellipsoid DWORD, majorRadius and
// flattening double | datumType DWORD | method DWORD, role BYTE (0/1), datum
// ellipsoid DWORD, majorRadius, flattening, pmShift, deltaX, deltaY, deltaZ,
// xRotation, yRotation, zRotation, scaleFactor double | a reserved DWORD.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "win/types.h"
#include "zoride/zoride.h"

class CArchive;

using ZORide::PROJPOINT;
class CDatumConverter;

enum : int {
  kProjUnknown = -1,
  kProjLatLon = 0,
  kProjMercator = 1,
  kProjAlbers = 2,
  kProjUTM = 4,
  kProjLambertConformal = 5,
  kProjStereographic = 6,
  kProjStatePlane27 = 9,
  kProjStatePlane83 = 10,
  kProjHotine = 12,
  kProjEquidistantCylindrical = 13,
  kProjLambertAzimuthal = 20,
  kProjObliqueMercator = 25,
  kProjAzimuthalEquidistant = 28,
};

constexpr int kEllipsoidUser = 0;
constexpr int kEllipsoidWGS84 = 47;
constexpr int kEllipsoidClarke1866 = 15;
constexpr int kEllipsoidUnitSphere = 49;
constexpr double kWGS84Radius = 6378137.0;
constexpr double kWGS84Flattening = 0.0033528106647474805;

struct ProjectionParams {
  int32_t type = 0;
  double scale = 1.0;
  double falseEasting = 0.0;
  double falseNorthing = 0.0;
  double centralLat = 0.0;
  double centralLon = 0.0;
  double latOf1stPt = 0.0;
  double latOf2ndPt = 0.0;
  double reserved1 = 0.0;
  double lonOf1stPt = 0.0;
  double lonOf2ndPt = 0.0;
  double reserved2 = 0.0;
  double centralScaleFactor = 1.0;
  BYTE south = 0;
  int32_t stateZone = 0;
  BYTE useAzimuthalForm = 0;
  double azimuthDegrees = 0.0;
  BYTE cartesianCoord = 0;
  BYTE applyOffset = 0;
  int32_t ellipsoid = kEllipsoidWGS84;
  double majorRadius = kWGS84Radius;
  double flattening = kWGS84Flattening;

  void ToLibraryRecord(ZORide::PROJDATA* out) const;
  void FromLibraryRecord(const ZORide::PROJDATA& in);
};

// The datum relative to WGS 84. method: 3 Molodensky, 2 Bursa-Wolf, 0 not
// applicable (1 names no transformation). role: 0 source, 1 destination.
struct DatumParams {
  int32_t method = 3;
  BYTE role = 0;
  int32_t ellipsoid = kEllipsoidWGS84;
  double majorRadius = kWGS84Radius;
  double flattening = kWGS84Flattening;
  double pmShift = 0.0;
  double deltaX = 0.0;
  double deltaY = 0.0;
  double deltaZ = 0.0;
  double xRotation = 0.0;
  double yRotation = 0.0;
  double zRotation = 0.0;
  double scaleFactor = 1.0;
};
void DatumParamsToLibrary(const DatumParams& in, ZORide::DATUM2WGS84* out);
void DatumParamsFromLibrary(const ZORide::DATUM2WGS84& in, DatumParams* out);

class CProjection {
 public:
  CProjection();
  CProjection(const CProjection& other);
  CProjection& operator=(const CProjection& other);
  virtual ~CProjection();

  ProjectionParams params;
  int32_t datumType = ZORide::DATUM_WGS84;
  DatumParams datum;
  // The stored record's last DWORD, kept as read so a file saves back as it was.
  int32_t storedReserved = 0;

  bool IsNone() const { return params.type < 0; }
  bool IsGeographic() const { return params.type == 0; }
  // Neither -1 nor 0: only then do the library's forward and inverse run.
  bool IsProjected() const { return params.type > 0; }
  // Map units per metre of a projected system.
  double UnitsPerMetre() const { return params.scale; }
  // The ellipsoid's major radius and flattening (the record's own for code 0).
  void GetEllipsoid(double* radius, double* flattening) const;

  // Deletes the old handle; false for type -1 (and 0), else whether the
  // library made one from the record.
  bool CreateHandle();
  bool HasHandle() const { return m_handle.load() != nullptr; }
  // 1 every point converted, 0 some could not be (they hold DBL_MAX), -1 no
  // handle or a library failure. Forward first adjusts latitudes by type.
  // Drawing threads convert through the document's projection while the
  // user-interface thread does: the handle is made once under a lock and
  // converts in each thread's own context.
  int Forward(PROJPOINT* points, int n) const;
  int Inverse(PROJPOINT* points, int n) const;
  // For a code other than 0, the library's parameters of that datum.
  bool LoadDatum(int code);
  void GetLibraryDatum(ZORide::DATUM2WGS84* out) const;

 private:
  void DeleteHandle();
  ZORide::HPROJ EnsureHandle() const;
  mutable std::mutex m_handleLock;
  mutable std::atomic<ZORide::HPROJ> m_handle{nullptr};
};

// The stored form above.
CArchive& operator<<(CArchive& ar, const CProjection& p);
CArchive& operator>>(CArchive& ar, CProjection& p);

// The document default: type -1, origin 21.8958 / -95.5, parallels 29.5 and
// 45.5, azimuth 1, WGS 84 with datum code 3.
void SetDefaultProjectionParams(CProjection* projection);
// The two application helper projections that turn longitude/latitude
// into metres.
void InitAlbersMetreProjection(CProjection* projection);
void InitEquidistantMetreProjection(CProjection* projection);

// The program's helper projections that turn longitude/latitude into metres:
// [0] Albers equal area, [1] equidistant cylindrical (set at start-up).
extern CProjection g_defaultProjections[2];

// The latitude clamps the forward step applies for a type (x longitude, y
// latitude, degrees), in place.
void AdjustForForward(const ProjectionParams& p, PROJPOINT* points, int n);

bool ProjectionParamsEqual(const CProjection& a, const CProjection& b);
// Zones outside 1..120 become 1 (61..120 southern).
void SetUTMZoneParams(CProjection* projection, int zone);
// Zones outside 0..141 become 0.
void SetStatePlaneZoneParams(CProjection* projection, int zone);
bool IsFillLimitedProjection(int type);

// Geographic output: inverse then datum shift; projected output: datum shift
// then forward. 1, 0 or -1 as the conversions.
int ProjectPoints(const CProjection& projection, bool toGeographic, CDatumConverter* datum,
                  PROJPOINT* points, int n);
// Through the source inverse, the datum shift and the target forward (each
// when it applies): the bounding rectangles (y up) after the geographic
// step into geoRect and after the target into targetRect. False when a step
// fails or leaves points unset.
bool TransformExtent(const CProjection& source, CDatumConverter* datum, PROJPOINT* points, int n,
                     const CProjection& target, struct GRECT* targetRect, struct GRECT* geoRect);
// The datum code into the projection; a code the library knows loads its
// record with its ellipsoid's axis and flattening.
void SetProjectionDatum(CProjection* projection, int code);
// Fills the converter's record from the two projections and makes its
// handle; whether a handle exists.
bool PrepareDatumShift(CDatumConverter* converter, const CProjection& source,
                       const CProjection& destination);

// Removes points whose x or y is DBL_MAX, keeping order; true when at least
// one remains (n updated).
bool RemoveUnsetPoints(PROJPOINT* points, int* n);
// Rings are consecutive runs; in each the unset points are removed, a ring
// left with fewer than 4 points is dropped, an open one gets its first point
// appended (the buffer must hold one more point per ring). False when no
// point remains.
bool RemoveUnsetPointsFromRings(PROJPOINT* points, int* n, int* ringCounts, int* ringCount);

// Geodesic length (metres) of a longitude/latitude polyline and the area
// (square metres) of a ring on the projection's ellipsoid.
double GeodesicLengthMetres(const CProjection& projection, const PROJPOINT* lonLat, int n);
double GeodesicAreaSquareMetres(const CProjection& projection, const PROJPOINT* lonLat, int n);

// Start-up: the projection library's own texts (the problems of a
// parameter record it is asked to check and report) reach the user as
// message 5249.
void InstallProjectionLibraryMessages();

// A projected system from its own description (the well-known text of a
// .prj file, a PROJ string, "EPSG:<code>"): the type, parameters, map unit,
// ellipsoid and datum. False (out untouched) for other systems and for
// projections without a type of ours.
bool ProjectionFromDefinition(const char* definition, CProjection* out);
