// Units of measure: the page, coordinate, distance and area unit tables with
// their codes (stored in documents, settings and automation calls, so fixed),
// the conversions between metres and every unit, great-circle distances and
// the text forms of lengths.
//
// Whether the document has a coordinate system ("referenced") changes names
// and refuses the conversions through degrees; the functions take it as a
// parameter, the document passes its own state.
#pragma once

#include <string>

namespace vkc {
struct LABELFORMAT;
}

// Degrees to radians and back, and the sphere of the "Unit of 1".
constexpr double kDegToRad = 0.017453292519943334;
constexpr double kRadToDeg = 57.295779513082195;
constexpr double kMilesPerDegree = 69.172;
constexpr double kMetresPerDegree = 111322.8969;
constexpr double kUnitSphereRadius = 6370997;

struct UnitName {
  int code;
  const char* name;
};

struct CoordUnit {
  int code;
  const char* name;
  double perMetre;  // 0 for the page units (no factor)
  const char* label;
};

struct DistanceUnit {
  int code;
  const char* name;
  double perMetre;
  const char* suffix;
  double perDegree;         // units per degree of arc
  double degreesPerUnit;  // degrees of arc per unit
};

struct AreaUnit {
  int code;
  const char* name;
  double perSquareMetre;
};

// The tables in display order.
extern const UnitName kPageUnits[2];
extern const CoordUnit kCoordUnits[16];
extern const UnitName kGeoOutputUnits[2];
extern const DistanceUnit kDistanceUnits[15];
extern const AreaUnit kAreaUnits[16];

// Lookups by code; null for an unknown code.
const CoordUnit* FindCoordUnit(int code);
const DistanceUnit* FindDistanceUnit(int code);
const AreaUnit* FindAreaUnit(int code);

// Conversions: an unknown code returns the value unchanged.
double LinearUnitToMetres(int unit, double v);
double MetresToLinearUnit(int unit, double v);
double CoordUnitToMetres(int unit, double v);
// With wantLabel the unit's short label goes into *label ("" for codes
// without one: the page units and unknown codes).
double MetresToCoordUnit(int unit, double v, bool wantLabel, std::string* label);
double SquareMetresToAreaUnit(int unit, double v);

// v in degrees of arc; -1 when not referenced or the code is unknown.
double LinearUnitToDegrees(double v, int unit, bool referenced);
// The great-circle distance in the unit into *out; false (out unchanged)
// when not referenced or the unit is unknown.
bool GreatCircleDistance(double lon1, double lat1, double lon2, double lat2, double* out, int unit,
                         bool referenced);
// Sum over consecutive lon/lat points (a failing pair adds 0); 0 for fewer
// than two points. points: n pairs (lon, lat).
double PolylineGeoLength(const double* lonLat, int n, int unit, bool referenced);
// The longitude east of lon at which a point at latitude lat2 lies at
// great-circle distance d from (lon, lat1). False when the distance cannot be
// converted to degrees or no such point exists.
bool LongitudeAtDistance(double d, double lon, double lat1, double lat2, double* out, int unit,
                         bool referenced);

// v through the number format, with the distance unit's suffix when
// referenced; an unknown code gives "". buf holds 256 characters.
void FormatLinearValue(int unit, double v, char* buf, bool referenced, const vkc::LABELFORMAT* format);

// Names ("" for an unknown code).
const char* GetLinearUnitName(bool referenced, int unit);
const char* GetAreaUnitName(bool referenced, int unit);
const char* GetCoordUnitName(bool referenced, int unit);
const char* GetGeoOutputUnitName(int unit);

// The word for a coordinate system's map units. kind: -1 none, 0
// geographic, otherwise projected; ellipsoid 49 is the sphere of radius 1.
const char* GetMapUnitsWord(int kind, int ellipsoid);
