/*
 * Converts the X and Y cells of a text table from one projection to another, and keeps a
 * projection with its datum in a sidecar file. The numeric rows are gathered into one point array,
 * taken to longitude/latitude with the optional datum shift, then forward into the output
 * projection. Cells are rewritten only after both steps succeed, so a failed call leaves the table
 * as it was.
 */
#include "projection/DataFileReprojection.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cstring>

#include "base/Units.h"
#include "projection/DatumConverter.h"

void ApplyDataUnits(int units, CProjection* projection)
{
  if (!projection->IsProjected() || units == 14)
    return;
  if (units == 15) {
    projection->params.ellipsoid = kEllipsoidUnitSphere;
    ZORide::EllipsoidInfo(kEllipsoidUnitSphere, nullptr, &projection->params.majorRadius,
                          &projection->params.flattening);
  } else {
    // The factor multiplies the current scale, so a second call compounds it: at 100 units to the
    // metre a scale of 2 becomes 200, then 20000.
    projection->params.scale *= MetresToLinearUnit(units, 1.0);
  }
  projection->CreateHandle();
}

namespace {

bool ParseNumber(const std::string& text, double* out)
{
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
    --e;
  if (b == e)
    return false;
  // from_chars accepts no leading plus sign, so it is stepped over here.
  if (text[b] == '+')
    ++b;
  auto r = std::from_chars(text.data() + b, text.data() + e, *out);
  // The whole trimmed text must be consumed, so "12.5 m" is no number. DBL_MAX is refused because
  // it marks a failed point later on.
  return r.ec == std::errc() && r.ptr == text.data() + e && *out != DBL_MAX && *out != -DBL_MAX;
}

std::string Format(double v)
{
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

bool ReprojectXYTable(XYTable* table, int xColumn, int yColumn, const CProjection& input, const CProjection& output,
                      bool applyDatum, XYConversionCounts* counts)
{
  XYConversionCounts c;
  if (input.IsNone() || output.IsNone() || xColumn < 0 || yColumn < 0)
    return false;
  CDatumConverter shift;
  bool useShift = applyDatum && input.datumType != output.datumType;
  if (useShift && !PrepareDatumShift(&shift, input, output))
    return false;
  // rows[i] is the table index of points[i]: with a header in row 0, points[0] belongs to row 1.
  std::vector<size_t> rows;
  std::vector<PROJPOINT> points;
  // Columns 2 and 5 need at least 6 cells; a shorter row is counted as not numeric.
  size_t need = static_cast<size_t>(std::max(xColumn, yColumn)) + 1;
  for (size_t r = 0; r < table->size(); ++r) {
    const std::vector<std::string>& row = (*table)[r];
    double x, y;
    if (row.size() >= need && ParseNumber(row[static_cast<size_t>(xColumn)], &x) &&
        ParseNumber(row[static_cast<size_t>(yColumn)], &y)) {
      rows.push_back(r);
      points.push_back({x, y});
    } else {
      ++c.notNumeric;
    }
  }
  int n = static_cast<int>(points.size());
  if (n > 0) {
    // Input to longitude/latitude (with the shift), then to the output.
    int r1 = ProjectPoints(input, true, useShift ? &shift : nullptr, points.data(), n);
    // Only a negative result ends the call; single points that failed are found below by their
    // DBL_MAX.
    if (r1 < 0)
      return false;
    if (output.IsProjected() && output.Forward(points.data(), n) < 0)
      return false;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string>& row = (*table)[rows[i]];
    const PROJPOINT& p = points[i];
    if (p.x == DBL_MAX || p.y == DBL_MAX) {
      row[static_cast<size_t>(xColumn)].clear();
      row[static_cast<size_t>(yColumn)].clear();
      ++c.unconvertible;
    } else {
      row[static_cast<size_t>(xColumn)] = Format(p.x);
      row[static_cast<size_t>(yColumn)] = Format(p.y);
      ++c.converted;
    }
  }
  if (counts)
    *counts = c;
  return true;
}

std::string ProjectionSidecarPath(const std::string& dataPath) { return dataPath + ".vkr"; }

bool WriteProjectionSidecar(const std::string& dataPath, const CProjection& projection)
{
  ZORide::PROJDATA d;
  projection.params.ToLibraryRecord(&d);
  ZORide::DATUM2WGS84 datum;
  projection.GetLibraryDatum(&datum);
  return ZORide::ZORideRefFileWrite(ProjectionSidecarPath(dataPath).c_str(), d, projection.datumType, &datum);
}

bool ReadProjectionSidecar(const std::string& dataPath, CProjection* projection)
{
  ZORide::PROJDATA d;
  int datumType = ZORide::DATUM_NONE;
  ZORide::DATUM2WGS84 datum;
  if (!ZORide::ZORideRefFileRead(ProjectionSidecarPath(dataPath).c_str(), &d, &datumType, &datum))
    return false;
  CProjection p(*projection);
  // Type 999 leaves the present parameters in place, while the datum below can still be taken from
  // the sidecar.
  if (d.type != 999)
    p.params.FromLibraryRecord(d);
  if (datumType != ZORide::DATUM_NONE) {
    p.datumType = datumType;
    DatumParamsFromLibrary(datum, &p.datum);
  }
  *projection = p;
  return true;
}
