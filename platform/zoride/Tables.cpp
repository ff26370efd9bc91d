// The library's tables: projection names, ellipsoids, state-plane zones and
// datums, and the UTM zone helpers.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zoride/zoride.h"
#include "zoride/zorideInternal.h"

namespace ZORide {

namespace {

// Answers lookups by code from constant tables and converts between UTM zones and longitudes.
// Ellipsoid and datum codes start at 1 and are shifted by one to index their tables, while
// projection types and state zones index theirs directly from 0. Lookups check the code first and
// give an empty name, 0 or false for one out of range. Names go out through CopyName, which skips
// a null buffer and otherwise assumes room for 80 characters.
void CopyName(char* out, const char* text, size_t size = 80)
{
  if (!out)
    return;
  std::snprintf(out, size, "%s", text ? text : "");
}

// Indexed by projection type, so the order must match the case numbers in ProjectionStep.
const char* const kProjectionNames[] = {
    "Latitude/Longitude",
    "Mercator",
    "Albers Equal-Area Conic",
    "Miller Cylindrical",
    "Universal Transverse Mercator (UTM)",
    "Lambert Conformal Conic",
    "Stereographic",
    "Orthographic",
    "Mollweide",
    "State Plane 1927",
    "State Plane 1983",
    "Polyconic",
    "Hotine Oblique Mercator",
    "Equidistant Cylindrical",
    "Robinson",
    "Van der Grinten",
    "Cassini",
    "Transverse Mercator",
    "Gauss-Kruger",
    "Sinusoidal Equal-Area",
    "Lambert Azimuthal Equal-Area",
    "Bonne",
    "Robinson-Sterling",
    "Eckert IV",
    "Eckert VI",
    "Oblique Mercator (Two Point)",
    "Equidistant Conic",
    "Gnomonic",
    "Azimuthal Equidistant",
};
// Types run from 0 to 28, the bound ProjGetProjectionInfo tests. A name added or lost stops the
// build instead of shifting the lookups.
static_assert(sizeof kProjectionNames / sizeof kProjectionNames[0] == 29);

struct Ellipsoid {
  const char* name;
  // In metres.
  double radius;
  // 0 for a sphere.
  double flattening;
};

// Codes 1..55. Defining values as EPSG gives them; those given by their minor
// axis (or in feet) are turned into metres and flattening.
const Ellipsoid kEllipsoids[kEllipsoidCount] = {
    {"Airy 1830", 6377563.396, 1 / 299.3249646},
    {"Airy Modified 1849", 6377340.189, 1 / 299.3249646},
    {"Australian National", 6378160.0, 1 / 298.25},
    {"Average Terrestrial System 1977", 6378135.0, 1 / 298.257},
    {"Bessel 1841", 6377397.155, 1 / 299.1528128},
    {"Bessel Modified", 6377492.018, 1 / 299.1528128},
    {"Bessel Namibia", 6377483.865280419, 1 / 299.1528128},
    {"CGCS2000", 6378137.0, 1 / 298.257222101},
    {"Clarke 1858", 6378293.645208759, 0.003398347384837531},
    {"Clarke 1880 (Arc)", 6378249.145, 1 / 293.4663077},
    {"Clarke 1880 (Benoit)", 6378300.789, 0.003407546103420411},
    {"Clarke 1880 (IGN)", 6378249.2, 0.003407549520015647},
    {"Clarke 1880 (RGS)", 6378249.145, 1 / 293.465},
    {"Clarke 1880 (SGA 1922)", 6378249.2, 1 / 293.46598},
    {"Clarke 1866", 6378206.4, 0.0033900753039287908},
    {"Clarke 1866 Authalic Sphere", 6370997.0, 0.0},
    {"Danish 1876", 6377019.27, 1 / 300.0},
    {"Everest 1830 (1937 Adjustment)", 6377276.345, 1 / 300.8017},
    {"Everest 1830 (1962 Definition)", 6377301.243, 1 / 300.8017255},
    {"Everest 1830 (1967 Definition)", 6377298.556, 1 / 300.8017},
    {"Everest 1830 (1975 Definition)", 6377299.151, 1 / 300.8017255},
    {"Everest 1830 (RSO 1969)", 6377295.664, 1 / 300.8017},
    {"Everest 1830 Modified", 6377304.063, 1 / 300.8017},
    {"GEM 10C", 6378137.0, 1 / 298.257223563},
    {"GRS 1967", 6378160.0, 1 / 298.247167427},
    {"GRS 1967 Modified", 6378160.0, 1 / 298.25},
    {"GRS 1980", 6378137.0, 1 / 298.257222101},
    {"GRS 1980 Authalic Sphere", 6371007.0, 0.0},
    {"GSK-2011", 6378136.5, 1 / 298.2564151},
    {"Helmert 1906", 6378200.0, 1 / 298.3},
    {"Hough 1960", 6378270.0, 1 / 297.0},
    {"Hughes 1980", 6378273.0, 0.00335256126540836},
    {"IAG 1975", 6378140.0, 1 / 298.257},
    {"Indonesian National", 6378160.0, 1 / 298.247},
    {"International 1924", 6378388.0, 1 / 297.0},
    {"International 1924 Authalic Sphere", 6371228.0, 0.0},
    {"Krassovsky 1940", 6378245.0, 1 / 298.3},
    {"NWL 9D", 6378145.0, 1 / 298.25},
    {"OSU86F", 6378136.2, 1 / 298.257223563},
    {"OSU91A", 6378136.3, 1 / 298.257223563},
    {"PZ-90", 6378136.0, 1 / 298.257839303},
    {"Plessis 1817", 6376523.0, 1 / 308.64},
    {"Struve 1860", 6378298.3, 1 / 294.73},
    {"War Office", 6378300.0, 1 / 296.0},
    {"WGS 60", 6378165.0, 1 / 298.3},
    {"WGS 72", 6378135.0, 1 / 298.26},
    {"WGS 84", 6378137.0, 0.0033528106647474805},
    {"WGS 66", 6378145.0, 1 / 298.25},
    {"Unit Sphere", 1.0, 0.0},
    {"Zach 1812", 6376045.0, 1 / 310.0},
    {"Modified Fischer 1960", 6378155.0, 1 / 298.3},
    {"Fischer 1960", 6378166.0, 1 / 298.3},
    {"Fischer 1968", 6378150.0, 1 / 298.3},
    {"South American 1969", 6378160.0, 1 / 298.25},
    {"Walbeck", 6376896.0, 1 / 302.78},
};

struct StateZone {
  const char* name;
  // EPSG code of the zone's system on this datum; StatePlaneStep takes 0 to mean there is none.
  int nad27;
  int nad83;
};

// The zone number is the row number, so rows cannot be reordered without changing the meaning of
// stored StateZone values. Too many rows fail to compile, but too few would leave empty ones at
// the end.
const StateZone kStateZones[kStateZoneCount] = {
#include "zoride/StatePlaneZones.inc"
};

struct DatumEntry {
  const char* name;
  // EPSG code of the datum's geographic system, such as 4326 for WGS 84.
  int geographic;
  // EPSG code of the transformation to WGS 84, and 0 for WGS 84 itself.
  int transformation;
};

// Codes 1..253: the three the program names, then the table.
const DatumEntry kDatums[kDatumCount] = {
    {"North American Datum 1983", 4269, 1188},
    {"North American Datum 1927", 4267, 1173},
    {"World Geodetic System 1984", 4326, 0},
#include "zoride/Datums.inc"
};

}  // namespace

void ProjGetProjectionInfo(ProjType type, char* name)
{
  CopyName(name, type >= 0 && type <= 28 ? kProjectionNames[type] : "");
}

// An unknown zone still writes to the outputs, clearing the name, so callers do not keep an
// earlier one.
bool ProjGetStateZoneInfo(StateZoneType zone, char* name, int* fips)
{
  bool known = zone >= 0 && zone < kStateZoneCount;
  CopyName(name, known ? kStateZones[zone].name : "");
  if (fips)
    *fips = known ? zone : -1;
  return known;
}

// Types 9 and 10 are the 1927 and 1983 state-plane types; any other type gives 0, as does an
// unknown zone.
int ProjStateZoneEpsg(StateZoneType zone, int type)
{
  if (zone < 0 || zone >= kStateZoneCount)
    return 0;
  if (type == 9)
    return kStateZones[zone].nad27;
  if (type == 10)
    return kStateZones[zone].nad83;
  return 0;
}

// Format 2 gives "UTM Zone 18 North", any other format "18N". The text is cut to fit size, and the
// zone number is printed without a range check.
void ProjUTMZoneNumberToName(int zone, bool south, char* name, int size, int format)
{
  if (!name || size <= 0)
    return;
  if (format == 2)
    std::snprintf(name, static_cast<size_t>(size), "UTM Zone %d %s", zone, south ? "South" : "North");
  else
    std::snprintf(name, static_cast<size_t>(size), "%d%c", zone, south ? 'S' : 'N');
}

int ProjUTMLonToZoneNumber(double lon)
{
  if (!std::isfinite(lon))
    return 1;
  // Wraps any longitude into 0..360 counted from the date line. 190 becomes 10 and lies in zone 2;
  // -190 gives -10, then 350, and zone 59. 180 wraps to 0 and so belongs to zone 1.
  double l = std::fmod(lon + 180.0, 360.0);
  if (l < 0)
    l += 360.0;
  int zone = static_cast<int>(std::floor(l / 6.0)) + 1;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which would give zone 61
  // without this clamp.
  return zone > 60 ? 60 : zone < 1 ? 1 : zone;
}

double ProjUTMZoneNumberToLon(int zone)
{
  // Numbers 61 to 120 stand for zones 1 to 60, so 78 is read as 18 and gives -75. Anything still
  // out of range becomes zone 1, with its meridian at -177.
  if (zone > 60)
    zone -= 60;
  if (zone < 1 || zone > 60)
    zone = 1;
  return -183.0 + 6.0 * zone;
}

double EllipsoidRadius(EllipsoidType code)
{
  return code >= 1 && code <= kEllipsoidCount ? kEllipsoids[code - 1].radius : 0.0;
}

// 0 is returned for an unknown code but is also the flattening of a sphere; EllipsoidInfo tells
// the two apart by its return value.
double EllipsoidFlattening(EllipsoidType code)
{
  return code >= 1 && code <= kEllipsoidCount ? kEllipsoids[code - 1].flattening : 0.0;
}

// Each output may be null, which EllipsoidTerm uses to ask for the numbers without the name.
bool EllipsoidInfo(EllipsoidType code, char* name, double* radius, double* flattening)
{
  bool known = code >= 1 && code <= kEllipsoidCount;
  CopyName(name, known ? kEllipsoids[code - 1].name : "");
  if (radius)
    *radius = known ? kEllipsoids[code - 1].radius : 0.0;
  if (flattening)
    *flattening = known ? kEllipsoids[code - 1].flattening : 0.0;
  return known;
}

// Finds the code for given axis and flattening, or 0 when none fits.
int MatchEllipsoid(double radius, double flattening)
{
  auto matches = [&](int code) {
    const Ellipsoid& e = kEllipsoids[code - 1];
    // A millimetre in radius and 1e-12 in flattening: tight enough to separate WGS 84 from GRS
    // 1980, which share a radius and differ in flattening by about 1.6e-11.
    return std::fabs(e.radius - radius) < 1e-3 && std::fabs(e.flattening - flattening) < 1e-12;
  };
  // The program's own codes first, where other entries share their values.
  for (int code : {47, 27, 15})
    if (matches(code))
      return code;
  // Among other entries with equal values the lowest code wins: 6378160 with 1 / 298.25 gives 3,
  // although codes 26 and 54 match too.
  for (int code = 1; code <= kEllipsoidCount; ++code)
    if (matches(code))
      return code;
  return 0;
}

bool DatGetDatumName(DatumType code, char* name)
{
  bool known = code >= 1 && code <= kDatumCount;
  CopyName(name, known ? kDatums[code - 1].name : "");
  return known;
}

int DatEpsgGeographic(DatumType code)
{
  return code >= 1 && code <= kDatumCount ? kDatums[code - 1].geographic : 0;
}

// 0 has two meanings, an unknown code or a datum without a transformation such as WGS 84, so
// callers that care must check the code separately.
int DatEpsgTransformation(DatumType code)
{
  return code >= 1 && code <= kDatumCount ? kDatums[code - 1].transformation : 0;
}

// True for every code in the table, whether or not it has a transformation.
bool DatReversible(DatumType code) { return code >= 1 && code <= kDatumCount; }

}  // namespace ZORide
