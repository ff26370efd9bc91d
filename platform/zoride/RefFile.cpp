// Projection sidecar files: one "key = value" per line, CR LF; any line end
// and unknown keys are accepted on reading.
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "zoride/zoride.h"
#include "zoride/zorideInternal.h"

namespace ZORide {

namespace {

// The records are packed: their doubles are read and written by offset, byte
// for byte (a member pointer would take the double as aligned).
template <class Record>
struct DoubleKeyOf {
  // Written to the file and compared on reading, so changing a key makes existing files lose that
  // value.
  const char* key;
  // In bytes from the start of the record. The field there must be a double, since Get and Set
  // copy sizeof(double) bytes.
  size_t offset;
  double Get(const Record& r) const
  {
    double v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
  }
  void Set(Record& r, double v) const { std::memcpy(reinterpret_cast<char*>(&r) + offset, &v, sizeof v); }
};
using DoubleKey = DoubleKeyOf<PROJDATA>;
using DatumKey = DoubleKeyOf<DATUM2WGS84>;
// Drives both directions: the order here is the order in the file, and a field added here is
// written and read without further code.
const DoubleKey kProjDoubles[] = {
    {"Scale", offsetof(PROJDATA, scale)},
    {"FalseEasting", offsetof(PROJDATA, falseEasting)},
    {"FalseNorthing", offsetof(PROJDATA, falseNorthing)},
    {"CentralLatitude", offsetof(PROJDATA, centralLat)},
    {"CentralLongitude", offsetof(PROJDATA, centralLon)},
    {"LatitudeOfFirstPoint", offsetof(PROJDATA, latOf1stPt)},
    {"LatitudeOfSecondPoint", offsetof(PROJDATA, latOf2ndPt)},
    {"LongitudeOfFirstPoint", offsetof(PROJDATA, lonOf1stPt)},
    {"LongitudeOfSecondPoint", offsetof(PROJDATA, lonOf2ndPt)},
    {"CentralScaleFactor", offsetof(PROJDATA, centralScaleFactor)},
    {"Azimuth", offsetof(PROJDATA, azimuthDegrees)},
    {"MajorRadius", offsetof(PROJDATA, majorRadius)},
    {"Flattening", offsetof(PROJDATA, flattening)},
};

// Reading looks up each key in both tables, so no key may appear in both. That is why the datum's
// axis is DatumMajorRadius beside the projection's MajorRadius.
const DatumKey kDatumDoubles[] = {
    {"DatumMajorRadius", offsetof(DATUM2WGS84, majorRadius)},
    {"DatumFlattening", offsetof(DATUM2WGS84, flattening)},
    {"PrimeMeridianShift", offsetof(DATUM2WGS84, pmShift)},
    {"DeltaX", offsetof(DATUM2WGS84, deltaX)},
    {"DeltaY", offsetof(DATUM2WGS84, deltaY)},
    {"DeltaZ", offsetof(DATUM2WGS84, deltaZ)},
    {"XRotation", offsetof(DATUM2WGS84, xRotation)},
    {"YRotation", offsetof(DATUM2WGS84, yRotation)},
    {"ZRotation", offsetof(DATUM2WGS84, zRotation)},
    {"ScaleFactor", offsetof(DATUM2WGS84, scaleFactor)},
};

// Text of blanks only becomes empty. For "  Scale " b is 2 and e is 6, which keeps the five
// characters between. Line ends need no care, as the reader has already split on them.
std::string Trim(const std::string& s)
{
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The whole text has to be a number: empty text, "1.5x" and a leading plus are refused. from_chars
// ignores the locale, so the decimal sign is a point on every system.
bool ParseDouble(const std::string& text, double* out)
{
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, *out);
  return r.ec == std::errc() && r.ptr == e;
}

bool ParseInt(const std::string& text, int* out)
{
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, *out);
  return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

// A datum without params writes its code alone, and DATUM_NONE leaves out the whole datum part,
// params included.
bool ZORideRefFileWrite(const char* path, const PROJDATA& d, DatumType datum, const DATUM2WGS84* params)
{
  std::string s;
  auto line = [&](const char* key, const std::string& value) { s += std::string(key) + " = " + value + "\r\n"; };
  line("ProjectionType", std::to_string(d.type));
  // FormatExact is used for the doubles so that their values survive the trip through text.
  for (const DoubleKey& k : kProjDoubles)
    line(k.key, FormatExact(k.Get(d)));
  line("South", std::to_string(d.south ? 1 : 0));
  line("StateZone", std::to_string(d.stateZone));
  line("UseAzimuthalForm", std::to_string(d.useAzimuthalForm ? 1 : 0));
  line("CartesianCoord", std::to_string(d.cartesianCoord ? 1 : 0));
  line("ApplyOffset", std::to_string(d.applyOffset ? 1 : 0));
  line("Ellipsoid", std::to_string(d.ellipsoid));
  if (datum != DATUM_NONE) {
    line("Datum", std::to_string(datum));
    if (params) {
      line("DatumMethod", std::to_string(params->method));
      line("DatumRole", std::to_string(params->role));
      line("DatumEllipsoid", std::to_string(params->ellipsoid));
      for (const DatumKey& k : kDatumDoubles)
        line(k.key, FormatExact(k.Get(*params)));
    }
  }
  // Binary mode keeps the CR LF written above as it is; text mode on Windows would add a second
  // CR. The text is complete before the old file is truncated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out << s;
  // Flushing before the test lets a write error, such as a full disk, reach the return value.
  return static_cast<bool>(out.flush());
}

// Each output may be null. True means only that the file could be opened: a file without a
// ProjectionType still returns true, with type 999.
bool ZORideRefFileRead(const char* path, PROJDATA* d, DatumType* datum, DATUM2WGS84* params)
{
  // The outputs are reset before the file is opened, so after a failure the caller holds an
  // unknown type and no datum, not old values.
  if (d) {
    std::memset(d, 0, sizeof *d);
    d->type = 999;
  }
  if (datum)
    *datum = DATUM_NONE;
  if (params)
    std::memset(params, 0, sizeof *params);
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Filled from zero, so keys absent from the file read as 0. A missing Scale is therefore refused
  // later by Definition.
  PROJDATA p{};
  p.type = 999;
  DATUM2WGS84 dp{};
  int code = DATUM_NONE;
  bool sawType = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos)
      end = text.size();
    std::string l = text.substr(at, end - at);
    at = end + 1;
    // CR LF counts as one line end. In "A = 1\r\nB = 2" end is 5, at becomes 6, sees the LF and
    // moves to 7, where B starts.
    if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n')
      ++at;
    // Splits at the first '='; lines without one are ignored.
    size_t eq = l.find('=');
    if (eq == std::string::npos)
      continue;
    std::string key = Trim(l.substr(0, eq));
    std::string value = Trim(l.substr(eq + 1));
    int iv = 0;
    double dv = 0;
    // When a key occurs twice, the last value that parses wins. An integer key with a malformed
    // value falls through to the last branch, where no table holds it, and is ignored.
    if (key == "ProjectionType" && ParseInt(value, &iv)) {
      p.type = iv;
      sawType = true;
    } else if (key == "South" && ParseInt(value, &iv)) {
      p.south = iv != 0;
    } else if (key == "StateZone" && ParseInt(value, &iv)) {
      p.stateZone = iv;
    } else if (key == "UseAzimuthalForm" && ParseInt(value, &iv)) {
      p.useAzimuthalForm = iv != 0;
    } else if (key == "CartesianCoord" && ParseInt(value, &iv)) {
      p.cartesianCoord = iv != 0;
    } else if (key == "ApplyOffset" && ParseInt(value, &iv)) {
      p.applyOffset = iv != 0;
    } else if (key == "Ellipsoid" && ParseInt(value, &iv)) {
      p.ellipsoid = iv;
    } else if (key == "Datum" && ParseInt(value, &iv)) {
      code = iv;
    } else if (key == "DatumMethod" && ParseInt(value, &iv)) {
      dp.method = iv;
    } else if (key == "DatumRole" && ParseInt(value, &iv)) {
      dp.role = static_cast<uint8_t>(iv != 0);
    } else if (key == "DatumEllipsoid" && ParseInt(value, &iv)) {
      dp.ellipsoid = iv;
    } else if (ParseDouble(value, &dv)) {
      // Both tables are searched without noting a match, which is how unknown numeric keys pass
      // silently.
      for (const DoubleKey& k : kProjDoubles)
        if (key == k.key)
          k.Set(p, dv);
      for (const DatumKey& k : kDatumDoubles)
        if (key == k.key)
          k.Set(dp, dv);
    }
  }
  if (!sawType)
    p.type = 999;
  if (d)
    *d = p;
  if (datum)
    *datum = code;
  // Datum values without a Datum line are dropped, and params stays zeroed.
  if (params && code != DATUM_NONE)
    *params = dp;
  return true;
}

}  // namespace ZORide
