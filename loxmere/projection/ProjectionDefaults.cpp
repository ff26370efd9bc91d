/*
 * Keeps each projection type's starting parameters in the program's settings and can also derive
 * parameters from the limits of a map. A single table ties a type to its settings indexes, the
 * fields they fill, the allowed range and the default; loading and saving both walk it, so they
 * cannot disagree about where a value lives. Types without a row, namely 0, 4, 9 and 10 among 0 to
 * 28, have nothing stored. Deriving from map limits uses neither the table nor the settings and
 * changes only the record it is given.
 */
#include "projection/ProjectionDefaults.h"

#include <cstdint>

#include "base/Rect.h"
#include "shell/DefaultSettings.h"

namespace {

enum Kind { LON, LAT, ANY, POSITIVE, FLAG };

// Exactly one of the two member pointers is set, and kind says which: FLAG goes with flag, the
// other kinds with field. Testing kind before use keeps the null one from being followed.
struct Key {
  int index;
  double ProjectionParams::*field;  // null for the Hotine flags
  BYTE ProjectionParams::*flag;
  Kind kind;
  double def;
};

struct TypeKeys {
  int type;
  // Type 12 fills all ten places, so another key for it needs a larger array. Only the first count
  // entries are valid; the rest are zeroed and hold null pointers.
  Key keys[10];
  int count;
  int falseEasting;  // then false northing and scale at the next two indexes
};

using P = ProjectionParams;

constexpr Key K(int index, double P::*field, Kind kind, double def) { return Key{index, field, nullptr, kind, def}; }
constexpr Key F(int index, BYTE P::*flag, double def) { return Key{index, nullptr, flag, FLAG, def}; }

// The indexes are the addresses of saved settings, so changing one would lose or mix up users'
// values. In the type 1 row, 47 and 48 hold the origin and 49 starts the shared block: 49 false
// easting, 50 false northing, 51 scale. The count after the braces must equal the number of keys
// listed.
const TypeKeys kTypes[] = {
    {1, {K(47, &P::centralLon, LON, 0), K(48, &P::centralLat, LAT, 40)}, 2, 49},
    {2, {K(9, &P::centralLon, LON, -95.5), K(10, &P::centralLat, LAT, 21.8958), K(11, &P::latOf1stPt, LAT, 29.5),
         K(12, &P::latOf2ndPt, LAT, 45.5)}, 4, 13},
    {3, {K(16, &P::centralLon, LON, 0)}, 1, 17},
    {5, {K(110, &P::centralLon, LON, -95.5), K(111, &P::centralLat, LAT, 21.8958), K(112, &P::latOf1stPt, LAT, 29.5),
         K(113, &P::latOf2ndPt, LAT, 45.5)}, 4, 114},
    {6, {K(104, &P::centralLon, LON, -90), K(105, &P::centralLat, LAT, 90), K(106, &P::centralScaleFactor, POSITIVE, 1)}, 3, 107},
    {7, {K(77, &P::centralLon, LON, -100), K(78, &P::centralLat, LAT, 40)}, 2, 79},
    {8, {K(20, &P::centralLon, LON, 0)}, 1, 21},
    {11, {K(87, &P::centralLon, LON, -96), K(88, &P::centralLat, LAT, 30)}, 2, 89},
    {12, {K(125, &P::lonOf1stPt, LON, -122.3), K(127, &P::lonOf2ndPt, LON, -80.2), K(124, &P::centralLat, LAT, 40),
          K(126, &P::latOf1stPt, LAT, 47.5), K(128, &P::latOf2ndPt, LAT, 25.7), K(129, &P::centralScaleFactor, POSITIVE, 1),
          F(130, &P::useAzimuthalForm, 1), K(131, &P::azimuthDegrees, ANY, -25), F(132, &P::cartesianCoord, 1),
          F(133, &P::applyOffset, 0)}, 10, 134},
    {13, {K(82, &P::centralLon, LON, -100), K(83, &P::latOf1stPt, LAT, 36)}, 2, 84},
    {14, {}, 0, 32},
    {15, {K(24, &P::centralLon, LON, 0)}, 1, 25},
    {16, {K(52, &P::centralLon, LON, -100), K(53, &P::centralLat, LAT, 40)}, 2, 54},
    {17, {K(92, &P::centralLon, LON, 0), K(93, &P::centralLat, LAT, 0), K(94, &P::centralScaleFactor, POSITIVE, 1)}, 3, 95},
    {18, {K(98, &P::centralLon, LON, 0), K(99, &P::centralLat, LAT, 0), K(100, &P::centralScaleFactor, POSITIVE, 1)}, 3, 101},
    {19, {K(28, &P::centralLon, LON, 0)}, 1, 29},
    {20, {K(72, &P::centralLon, LON, -100), K(73, &P::latOf1stPt, LAT, 40)}, 2, 74},
    {21, {K(57, &P::centralLon, LON, 0), K(58, &P::latOf1stPt, LAT, 40)}, 2, 59},
    {22, {K(35, &P::centralLon, LON, 0)}, 1, 36},
    {23, {K(39, &P::centralLon, LON, 0)}, 1, 40},
    {24, {K(43, &P::centralLon, LON, 0)}, 1, 44},
    // omLatPoint1 holds the second point's longitude and omLonPoint2 the
    // first point's latitude, as the settings have always been written.
    {25, {K(137, &P::lonOf1stPt, LON, 0), K(138, &P::lonOf2ndPt, LON, -90), K(139, &P::latOf1stPt, LAT, 45),
          K(140, &P::latOf2ndPt, LAT, 0), K(141, &P::centralScaleFactor, POSITIVE, 1)}, 5, 142},
    {26, {K(117, &P::centralLon, LON, -95.5), K(118, &P::centralLat, LAT, 21.8958), K(119, &P::latOf1stPt, LAT, 29.5),
          K(120, &P::latOf2ndPt, LAT, 45.5)}, 4, 121},
    {27, {K(62, &P::centralLon, LON, -100), K(63, &P::latOf1stPt, LAT, 40)}, 2, 64},
    {28, {K(67, &P::centralLon, LON, -100), K(68, &P::latOf1stPt, LAT, 40)}, 2, 69},
};

// Null means that the type has no stored settings; both callers test for it.
const TypeKeys* Find(int type)
{
  for (const TypeKeys& t : kTypes)
    if (t.type == type)
      return &t;
  return nullptr;
}

double ReadDouble(int index, Kind kind, double def)
{
  // Starting from the default gives the result a defined value even if the getter leaves it alone.
  // Kind selects the check passed on: longitude within 180 degrees, latitude within 90, scale
  // above 0 so that it can never be a zero factor.
  double v = def;
  switch (kind) {
    case LON: GetDefSetDouble(index, def, v, DSCHECK_GE_LE, -180, 180); break;
    case LAT: GetDefSetDouble(index, def, v, DSCHECK_GE_LE, -90, 90); break;
    case POSITIVE: GetDefSetDouble(index, def, v, DSCHECK_GT, 0, 0); break;
    default: GetDefSetDouble(index, def, v, DSCHECK_ANY, 0, 0); break;
  }
  return v;
}

}  // namespace

// Fields that the type's row does not name keep the caller's values, and params->type is not set
// here. InitPerTypeParams therefore resets the record and sets the type before calling.
void LoadProjectionDefaults(ProjectionParams* params, int type)
{
  if (const TypeKeys* t = Find(type)) {
    for (int i = 0; i < t->count; ++i) {
      const Key& k = t->keys[i];
      if (k.kind == FLAG) {
        int16_t v = static_cast<int16_t>(k.def);
        GetDefSetShort(k.index, static_cast<int16_t>(k.def), v, DSCHECK_ANY, 0, 0);
        // Stored as a short, where any nonzero value counts as on; the record keeps plain 0 or 1,
        // which the equality test relies on.
        params->*k.flag = v != 0 ? 1 : 0;
      } else {
        params->*k.field = ReadDouble(k.index, k.kind, k.def);
      }
    }
    params->falseEasting = ReadDouble(t->falseEasting, ANY, 0);
    params->falseNorthing = ReadDouble(t->falseEasting + 1, ANY, 0);
    params->scale = ReadDouble(t->falseEasting + 2, POSITIVE, 1);
  }
  // The ellipsoid is not among the settings, so it is set to WGS 84 for each type, including those
  // without a row.
  params->ellipsoid = kEllipsoidWGS84;
  params->majorRadius = kWGS84Radius;
  params->flattening = kWGS84Flattening;
}

// Values are written as they are; the range checks apply when they are read back. A type without a
// row is ignored silently, and the ellipsoid is not saved.
void SaveProjectionDefaults(const ProjectionParams& params, int type)
{
  const TypeKeys* t = Find(type);
  if (!t)
    return;
  for (int i = 0; i < t->count; ++i) {
    const Key& k = t->keys[i];
    if (k.kind == FLAG)
      SetDefSetInt(k.index, params.*k.flag ? 1 : 0);
    else
      SetDefSetDouble(k.index, params.*k.field);
  }
  SetDefSetDouble(t->falseEasting, params.falseEasting);
  SetDefSetDouble(t->falseEasting + 1, params.falseNorthing);
  SetDefSetDouble(t->falseEasting + 2, params.scale);
}

void InitPerTypeParams(ProjectionParams (&params)[kProjectionTypeCount])
{
  // The index is the type number, so params[type] can be used directly. Types without a row keep
  // the constructor's values, with scale 1 and WGS 84.
  for (int type = 0; type < kProjectionTypeCount; ++type) {
    params[type] = ProjectionParams();
    params[type].type = type;
    LoadProjectionDefaults(&params[type], type);
  }
}

void ComputeFromMapLimits(ProjectionParams* p, int type, const GRECT& limits)
{
  // Limits are in degrees with y up, so top is the northern edge. Only the fields assigned below
  // change; false origin, scale and ellipsoid stay.
  double W = limits.left, E = limits.right, N = limits.top, S = limits.bottom;
  double m = (N + S) / 2;
  switch (type) {
    case 1: case 6: case 7: case 11: case 16: case 17: case 18:
      p->centralLon = (W + E) / 2;
      p->centralLat = m;
      break;
    case 2: case 5: case 26:
      p->centralLon = (W + E) / 2;
      p->centralLat = m;
      // The parallels lie a sixth of the height inside each edge, a usual choice that spreads
      // distortion evenly. Limits of 26 to 50 north give 30 and 46, with the origin at 38.
      p->latOf1stPt = S + (N - S) / 6;
      p->latOf2ndPt = N - (N - S) / 6;
      break;
    case 3: case 8: case 15: case 19: case 22: case 23: case 24:
      p->centralLon = (W + E) / 2;
      break;
    case 13: case 20: case 21: case 27: case 28:
      p->centralLon = (W + E) / 2;
      p->latOf1stPt = m;
      break;
    case 12:
      // The flag must be set before the call, as it decides which fields are filled. The azimuth
      // form gets a centre and keeps its azimuth; the other gets two points on the falling
      // diagonal. For -120 to -70 and 26 to 50 these are (-107.5, 44) and (-82.5, 32).
      if (p->useAzimuthalForm) {
        p->centralLat = m;
        p->lonOf1stPt = (W + E) / 2;
      } else {
        p->lonOf1stPt = W + (E - W) / 4;
        p->lonOf2ndPt = E - (E - W) / 4;
        p->latOf1stPt = N - (N - S) / 4;
        p->latOf2ndPt = S + (N - S) / 4;
      }
      break;
    case 25:
      // The line runs from the eastern to the western edge with a slight tilt, so the two points
      // differ in latitude: with 26 to 50 they lie at 38.48 and 37.52.
      p->lonOf1stPt = E;
      p->lonOf2ndPt = W;
      p->latOf1stPt = m + (N - S) / 50;
      p->latOf2ndPt = m - (N - S) / 50;
      break;
    default:
      break;
  }
}
