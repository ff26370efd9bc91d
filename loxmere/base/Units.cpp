/*
 * Converts lengths and areas between metres, degrees of arc and coded units, measures great-circle
 * distances and supplies the names shown for units. The constant tables hold a factor per unit; a
 * conversion finds its row by code, then multiplies when leaving metres and divides when returning
 * to them. Geographic work goes through degrees of arc instead, using the two extra factors of the
 * distance table. Nothing here holds changing state: where it matters, the caller passes in
 * whether the document is referenced.
 */
#include "base/Units.h"

#include <cmath>
#include <cstring>

#include "VoDivUze3/LabelFormat.h"

namespace {
constexpr double kMilesPerMetre = 0.00062136363636364;
constexpr double kDegreesPerMetre = kMilesPerMetre / 69.172;
}  // namespace

const UnitName kPageUnits[2] = {{1, "Inches"}, {2, "Centimeters"}};

// The Lat/Lon factor turns metres into degrees at 69.172 miles to the degree, about 8.98288e-6
// degrees per metre, in whatever direction the length runs.
const CoordUnit kCoordUnits[16] = {
    {1, "Page Inches", 0, ""},
    {2, "Page Centimeters", 0, ""},
    {3, "Lat/Lon", kDegreesPerMetre, "lat/lon"},
    {4, "Meters", 1, "m"},
    {5, "Kilometers", 0.001, "km"},
    {6, "Centimeters", 100, "cm"},
    {7, "Millimeters", 1000, "mm"},
    {8, "Miles", kMilesPerMetre, "mi"},
    {9, "Nautical Miles", 0.0005399568034557, "nuat"},
    {10, "Yards", 1.0936, "yd"},
    {11, "Feet", 3.28084, "ft"},
    {12, "US feet", 3.2808333333333333, "usft"},
    {13, "Inches", 39.3696, "in"},
    {14, "Links", 4.970909090909, "link"},
    {15, "Chains", 0.04970909090909, "chain"},
    {16, "Rods", 0.1988363636364, "rod"},
};

const UnitName kGeoOutputUnits[2] = {{3, "Lat/Lon"}, {4, "Meters"}};

// The last two columns restate perMetre in terms of arc and must change with it: perDegree is
// perMetre times kMetresPerDegree, and degreesPerUnit is the reciprocal of that, up to rounding.
// For kilometres, 0.001 * 111322.8969 gives 111.3228969, and its reciprocal is about 0.00898288. A
// code is no index into the table: Feet has code 6 but stands third.
const DistanceUnit kDistanceUnits[15] = {
    {1, "Miles", kMilesPerMetre, " mi", 69.172, 0.014456716584608691},
    {2, "Kilometers", 0.001, " km", 111.3228969, 0.008982877986891},
    {6, "Feet", 3.28084, " ft", 365232.613065396, 2.737981122788981e-6},
    {7, "US Feet", 3.2808333333333333, " usft", 365231.87091275, 2.7379866863777492e-6},
    {8, "Yards", 1.0936, " yd", 121742.72004983999, 8.214043513982261e-6},
    {3, "Meters", 1, " m", 111322.8969, 8.982877986891e-6},
    {9, "Nautical Miles", 0.0005399568034557, " naut", 60.10955556155246, 0.016636290031722855},
    {10, "Inches", 39.3696, " in", 4382737.92179424, 2.281678753883961e-7},
    {4, "Centimeters", 100, " cm", 11132289.690000001, 8.982877986890999e-8},
    {5, "Millimeters", 1000, " mm", 111322896.9, 8.982877986891e-9},
    {11, "Links", 4.970909090909, " link", 553376.0002265354, 1.8070895730761303e-6},
    {12, "Chains", 0.04970909090909, " chain", 5533.760002265354, 0.00018070895730761303},
    {13, "Rods", 0.1988363636364, " rod", 22135.04000906587, 4.517723932689416e-5},
    {14, "Map Units", kDegreesPerMetre, " lat/lon", 1, 1},
    {15, "Unit of 1", 1 / kUnitSphereRadius, " unit of 1", 0.01747338711664752, 57.229888705848595},
};

// These codes are a numbering of their own: 4 is Acres here, Centimeters among the distances and
// Meters among the coordinates, so a code must stay with its own lookup. The factor of Square Map
// Units is kDegreesPerMetre squared.
const AreaUnit kAreaUnits[16] = {
    {1, "Square Miles", 3.86092768143e-7},
    {2, "Square Kilometers", 1e-6},
    {4, "Acres", 0.000247096},
    {5, "Hectares", 0.0001},
    {8, "Square Feet", 10.76391110562},
    {9, "Square US Feet", 10.76386736114},
    {10, "Square Yards", 1.19599},
    {3, "Square Meters", 1},
    {11, "Square Nautical Miles", 2.91553349106e-7},
    {12, "Square Inches", 1550.003},
    {6, "Square Centimeters", 10000},
    {7, "Square Millimeters", 1000000},
    {13, "Square Links", 24.70993719035},
    {14, "Square Chains", 0.002470993718999},
    {15, "Square Rods", 0.03953589950399},
    {16, "Square Map Units", 8.069209689898e-11},
};

namespace {
// The array size is part of the parameter type, so the scan covers the whole of whichever table is
// passed. The result points into constant static data and is not to be freed.
template <class T, size_t N>
const T* FindByCode(const T (&table)[N], int code) {
  for (const T& e : table)
    if (e.code == code) return &e;
  return nullptr;
}

// Degrees of arc for v in the unit; false when not referenced or unknown.
bool ToDegrees(double v, int unit, bool referenced, double* deg) {
  // Unreferenced and unknown both end as a null row, and *deg then stays unset. As an example,
  // 222.6457938 kilometres come out as 2 degrees.
  const DistanceUnit* u = referenced ? FindDistanceUnit(unit) : nullptr;
  if (!u) return false;
  *deg = v * u->degreesPerUnit;
  return true;
}
}  // namespace

const CoordUnit* FindCoordUnit(int code) { return FindByCode(kCoordUnits, code); }
const DistanceUnit* FindDistanceUnit(int code) { return FindByCode(kDistanceUnits, code); }
const AreaUnit* FindAreaUnit(int code) { return FindByCode(kAreaUnits, code); }

double LinearUnitToMetres(int unit, double v) {
  const DistanceUnit* u = FindDistanceUnit(unit);
  // Factors count units per metre, so the way back divides: 5 kilometres give 5 / 0.001 = 5000
  // metres.
  return u ? v / u->perMetre : v;
}

double MetresToLinearUnit(int unit, double v) {
  const DistanceUnit* u = FindDistanceUnit(unit);
  return u ? v * u->perMetre : v;
}

double CoordUnitToMetres(int unit, double v) {
  const CoordUnit* u = FindCoordUnit(unit);
  // The page units carry factor 0; the test avoids a division by zero and passes their values
  // through.
  return u && u->perMetre != 0 ? v / u->perMetre : v;
}

double MetresToCoordUnit(int unit, double v, bool wantLabel, std::string* label) {
  const CoordUnit* u = FindCoordUnit(unit);
  // An unknown code overwrites the label too, so the string does not keep the text of an earlier
  // unit.
  if (wantLabel && label) *label = u ? u->label : "";
  return u && u->perMetre != 0 ? v * u->perMetre : v;
}

double SquareMetresToAreaUnit(int unit, double v) {
  const AreaUnit* u = FindAreaUnit(unit);
  return u ? v * u->perSquareMetre : v;
}

double LinearUnitToDegrees(double v, int unit, bool referenced) {
  double deg;
  return ToDegrees(v, unit, referenced, &deg) ? deg : -1;
}

bool GreatCircleDistance(double lon1, double lat1, double lon2, double lat2, double* out, int unit,
                         bool referenced) {
  if (!referenced) return false;
  const DistanceUnit* u = FindDistanceUnit(unit);
  // Tested ahead of the unit, so coincident points give 0 without needing a factor.
  if (std::fabs(lon1 - lon2) < 1e-6 && std::fabs(lat1 - lat2) < 1e-6) {
    *out = 0;
    return true;
  }
  if (!u) return false;
  const double k = kDegToRad;
  // Spherical law of cosines: c is the cosine of the arc between the points. From (0, 0) to (90,
  // 0) it is 0, the arc is 90 degrees, and in miles the result is 90 * 69.172 = 6225.48.
  double c = std::sin(lat1 * k) * std::sin(lat2 * k) +
             std::cos(lat1 * k) * std::cos(lat2 * k) * std::cos(std::fabs(lon1 * k - lon2 * k));
  // Rounding can carry the cosine of a tiny arc just past 1.
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  const double degrees = std::fabs(std::acos(c) * kRadToDeg);
  *out = degrees * u->perDegree;
  return true;
}

double PolylineGeoLength(const double* p, int n, int unit, bool referenced) {
  double sum = 0;
  // The bound keeps the second point of each pair inside the array: three points make two legs,
  // one point makes none.
  for (int i = 0; i + 1 < n; ++i) {
    double d;
    if (GreatCircleDistance(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3], &d, unit, referenced)) sum += d;
  }
  return sum;
}

bool LongitudeAtDistance(double d, double lon, double lat1, double lat2, double* out, int unit,
                         bool referenced) {
  double deg;
  if (!ToDegrees(d, unit, referenced, &deg)) return false;
  const double k = kDegToRad;
  // The same law solved for the longitude difference. With both latitudes 0 and a distance of 1
  // degree, r is cos 1 and the answer is lon + 1. The answer is not wrapped at 180.
  double r = (std::cos(deg * k) - std::sin(lat1 * k) * std::sin(lat2 * k)) /
             (std::cos(lat1 * k) * std::cos(lat2 * k));
  // Beyond rounding, no point of that latitude lies at that distance.
  if (!(std::fabs(r) <= 1 + 1e-12)) return false;
  // What passed the tolerance may still lie just outside -1 to 1, where acos gives NaN. The
  // negated test before this also turns away a ratio that is NaN itself.
  if (r > 1) r = 1;
  if (r < -1) r = -1;
  *out = lon + std::acos(r) * kRadToDeg;
  return true;
}

void FormatLinearValue(int unit, double v, char* buf, bool referenced, const vkc::LABELFORMAT* format) {
  constexpr int kSize = 256;
  buf[0] = '\0';
  const DistanceUnit* u = FindDistanceUnit(unit);
  if (!u) return;
  vkc::FormatNumber(format, v, buf, kSize);
  if (referenced) {
    const size_t len = std::strlen(buf);
    // strncat writes its terminator beyond the count, hence the 1 taken off: with 250 characters
    // in buf, at most 5 of the suffix follow.
    std::strncat(buf, u->suffix, kSize - 1 - len);
  }
}

const char* GetLinearUnitName(bool referenced, int unit) {
  const DistanceUnit* u = FindDistanceUnit(unit);
  if (!referenced) return "Map Units";
  if (!u) return "";
  // The table calls code 14 "Map Units"; in a referenced document those units are degrees, so the
  // name changes here.
  return unit == 14 ? "Lat/Lon" : u->name;
}

const char* GetAreaUnitName(bool referenced, int unit) {
  const AreaUnit* u = FindAreaUnit(unit);
  if (!referenced) return "Square Map Units";
  if (!u) return "";
  return unit == 16 ? "Square Lat/Lon" : u->name;
}

const char* GetCoordUnitName(bool referenced, int unit) {
  const CoordUnit* u = FindCoordUnit(unit);
  if (!u) return "";
  // Codes 1 and 2 measure the page, so they keep their names with or without a coordinate system.
  if (!referenced && unit > 2) return "Map Units";
  return u->name;
}

const char* GetGeoOutputUnitName(int unit) {
  const UnitName* u = FindByCode(kGeoOutputUnits, unit);
  return u ? u->name : "";
}

const char* GetMapUnitsWord(int kind, int ellipsoid) {
  if (kind == -1) return "map units";
  if (kind == 0) return "lat/lon";
  // The ellipsoid counts just for projected systems, since kinds -1 and 0 have already returned.
  if (ellipsoid == 49) return "unit of 1";
  return "meters";
}
