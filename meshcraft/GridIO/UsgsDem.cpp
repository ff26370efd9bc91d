// USGS DEM reader: the fixed-field A record and one B record per profile.
#include <cmath>
#include <cstring>
#include <memory>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridIOUtil.h"

namespace grd {
namespace {

// Turns the text of a USGS elevation model into a grid whose columns are the file's profiles.
// OpenAndReadA opens the file and reads the fixed-width A record into this structure;
// ComputeDemGridLimits derives the lattice size and limits from it; ImportUsgsDem then reads the
// profiles in file order and stores the nodes a window asks for. The header import and the
// information text need just the first two steps. The readers share the character stream's
// position, so fields must be consumed in order.
struct DemARecord {
  char label[145] = "";
  int level = 0, pattern = 0, refSystem = 0, zone = 0;
  double projection[15] = {};
  int xyUnits = 0, zUnits = 0, sides = 0;
  double corners[8] = {};  // SW, NW, NE, SE (x, y)
  double zMin = 0, zMax = 0, rotation = 0;
  int accuracy = 0;
  double res[3] = {};
  int profRows = 0, profCols = 0;
};

bool FieldError(CharStream& in, const char* file, const char* field) {
  return GRD_REPORT(25051, file, field, static_cast<unsigned long>(in.Position()));
}

bool ReadDemARecord(CharStream& in, const char* file, DemARecord& a) {
  if (!ReadFixedField(in, a.label, 144)) return FieldError(in, file, "Label");
  if (!ReadFixedInt(in, 6, a.level)) FieldError(in, file, "DEM level");
  if (!ReadFixedInt(in, 6, a.pattern)) return FieldError(in, file, "Pattern");
  if (!ReadFixedInt(in, 6, a.refSystem)) return FieldError(in, file, "RefSystem");
  if (!ReadFixedInt(in, 6, a.zone)) return FieldError(in, file, "Zone");
  for (double& p : a.projection)
    if (!ReadFixedDouble(in, 24, p)) p = 0.0;
  if (!ReadFixedInt(in, 6, a.xyUnits)) return FieldError(in, file, "XYUnitCode");
  if (!ReadFixedInt(in, 6, a.zUnits)) return FieldError(in, file, "ZUnitCode");
  if (!ReadFixedInt(in, 6, a.sides)) return FieldError(in, file, "nSides");
  for (double& c : a.corners)
    if (!ReadFixedDouble(in, 24, c)) return FieldError(in, file, "Corners");
  if (!ReadFixedDouble(in, 24, a.zMin) || !ReadFixedDouble(in, 24, a.zMax) || a.zMax < a.zMin)
    return FieldError(in, file, "zMin,zMax");
  if (!ReadFixedDouble(in, 24, a.rotation)) return FieldError(in, file, "Rotation");
  if (!ReadFixedInt(in, 6, a.accuracy)) return FieldError(in, file, "AccuracyCode");
  for (double& r : a.res)
    if (!ReadFixedDouble(in, 12, r)) return FieldError(in, file, "XYZ Res");
  if (!ReadFixedInt(in, 6, a.profRows) || !ReadFixedInt(in, 6, a.profCols) || a.profRows < 0 || a.profCols < 0)
    return FieldError(in, file, "nProfM,nProfN");
  // The fields end at 864 characters; the padding up to 1024, or to an earlier line end, is
  // dropped so that the next read meets the first profile.
  while (in.Position() < 1024) {
    int c = in.Get();
    if (c < 0 || c == '\n') break;
  }
  return true;
}

// Twice the signed area of the triangle p, q, r: positive when r lies left of the line from p to
// q. The corners run clockwise, so left of an edge is outside the quadrangle.
double Cross(double px, double py, double qx, double qy, double rx, double ry) {
  return (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
}

// Counts as the truncating cast does; values far out of range count as 0.
int CountOf(double span, double step) {
  double n = span / step + 0.5;
  // Written as a negated range test so that NaN from 0 / 0 also yields 0. In range, a span of 300
  // at step 30 gives 10.5, cut to 10, plus 1 = 11 nodes.
  if (!(n > -2147483647.0 && n < 2147483647.0)) return 0;
  return static_cast<int>(n) + 1;
}

}  // namespace

// The lattice of the A record fitted into the quadrangle (shared with SDTS).
void FitLatticeLimits(const double* c, double dx, double dy, double& xMin, double& xMax, double& yMin, double& yMax) {
  // c holds SW, NW, NE, SE as x, y pairs in the units of dx and dy. Each limit is rounded inwards
  // to a multiple of the step from the outermost corner of its side, then moved one more step in
  // if the lattice node next to that corner is still outside the edge.
  const double x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3], x2 = c[4], y2 = c[5], x3 = c[6], y3 = c[7];
  double xs, Y;
  if (y1 > y2) {
    xs = std::ceil(x1 / dx) * dx;
    Y = y1;
  } else {
    xs = std::floor(x2 / dx) * dx;
    Y = y2;
  }
  yMax = std::floor(Y / dy) * dy;
  // With steps of 30, NW (1001, 4080.2) and NE (2001, 4050), xs is 1020 and yMax 4080; the edge
  // has dropped to about 4079.6 there, so yMax becomes 4050.
  if (Cross(x1, y1, x2, y2, xs, yMax) > 0) yMax -= dy;
  if (y0 > y3) {
    xs = std::floor(x3 / dx) * dx;
    Y = y3;
  } else {
    xs = std::ceil(x0 / dx) * dx;
    Y = y0;
  }
  yMin = std::ceil(Y / dy) * dy;
  if (Cross(x3, y3, x0, y0, xs, yMin) > 0) yMin += dy;
  double ys;
  if (x1 > x0) {
    xMin = std::ceil(x0 / dx) * dx;
    ys = std::ceil(y0 / dy) * dy;
  } else {
    xMin = std::ceil(x1 / dx) * dx;
    ys = std::floor(y1 / dy) * dy;
  }
  if (Cross(x0, y0, x1, y1, xMin, ys) > 0) xMin += dx;
  if (x2 > x3) {
    xMax = std::floor(x2 / dx) * dx;
    ys = std::floor(y2 / dy) * dy;
  } else {
    xMax = std::floor(x3 / dx) * dx;
    ys = std::floor(y3 / dy) * dy;
  }
  if (Cross(x2, y2, x3, y3, xMax, ys) > 0) xMax -= dx;
}

namespace {

void ComputeDemGridLimits(const DemARecord& a, CGrid& grid) {
  const double dx = a.res[0], dy = a.res[1];
  double xMin, xMax, yMin, yMax;
  // In system 1, shown as UTM, the quadrangle's sides may be slanted, so the lattice is fitted
  // inside them; otherwise the corners' bounding box is used.
  if (a.refSystem == 1) {
    FitLatticeLimits(a.corners, dx, dy, xMin, xMax, yMin, yMax);
  } else {
    xMin = std::fmin(a.corners[0], a.corners[2]);
    xMax = std::fmax(a.corners[4], a.corners[6]);
    yMin = std::fmin(a.corners[1], a.corners[7]);
    yMax = std::fmax(a.corners[3], a.corners[5]);
  }
  // With one row of profiles the record's count wins over the one from the corners: the difference
  // is reported, the last column moves, and reading goes on.
  if (a.profRows == 1 && CountOf(xMax - xMin, dx) != a.profCols) {
    GRD_REPORT(25066);
    xMax = xMin + (a.profCols - 1.0) * dx;
  }
  // Counted before the conversion to degrees, while span and step share a unit: 3600 arc-seconds
  // at step 3 make 1201 nodes.
  grid.SetNRow(CountOf(yMax - yMin, dy));
  grid.SetNCol(CountOf(xMax - xMin, dx));
  if (a.xyUnits == 3) {
    xMin /= 3600.0;
    xMax /= 3600.0;
    yMin /= 3600.0;
    yMax /= 3600.0;
  }
  grid.SetXMin(xMin);
  grid.SetXMax(xMax);
  grid.SetYMin(yMin);
  grid.SetYMax(yMax);
  grid.SetZMin(a.zMin);
  grid.SetZMax(a.zMax);
}

const char* UnitName(int code) {
  static const char* names[] = {"radians", "feet", "meters", "arc-seconds"};
  return code >= 0 && code <= 3 ? names[code] : "Unknown";
}

// holder owns the stream, which reads through file, so callers declare file first and it is
// destroyed last. openError lets each caller choose the report for a failed open.
bool OpenAndReadA(CGrdStdioFile& file, const char* path, int openError, DemARecord& a, CharStream*& in,
                  std::unique_ptr<CharStream>& holder) {
  if (!file.Open(path, GRD_FILE_READ | GRD_FILE_BINARY)) return GRD_REPORT(openError, path);
  holder = std::make_unique<CharStream>(file.GetStream(), path, 0);
  in = holder.get();
  return ReadDemARecord(*in, path, a);
}

}  // namespace

// buffer needs width + 1 bytes. The terminator is written even after a short read, and a blank
// field becomes an empty string.
bool ReadFixedField(CharStream& stream, char* buffer, int width) {
  const std::size_t got = stream.Read(buffer, static_cast<std::size_t>(width));
  std::size_t n = got;
  while (n > 0 && IsSpaceChar(static_cast<unsigned char>(buffer[n - 1]))) --n;
  buffer[n] = '\0';
  return got == static_cast<std::size_t>(width);
}

bool ReadFixedInt(CharStream& stream, int width, int& value) {
  if (width < 1 || width > 79) GRD_THROW(-1);
  char buffer[80];
  if (!ReadFixedField(stream, buffer, width)) return false;
  long long v;
  if (!ParseInt(buffer, v)) return false;
  // Clamps to the int range, so 9999999999 becomes 2147483647 and not a wrapped value.
  value = static_cast<int>(v < -2147483647LL - 1 ? -2147483647LL - 1 : v > 2147483647LL ? 2147483647LL : v);
  return true;
}

bool ReadFixedDouble(CharStream& stream, int width, double& value) {
  if (width < 1 || width > 79) GRD_THROW(-1);
  char buffer[80];
  if (!ReadFixedField(stream, buffer, width)) return false;
  // Fortran may write the exponent with D: 0.5D+03 becomes 0.5E+03, which is 500.
  for (int i = 0; i < width && buffer[i]; ++i) {
    if (buffer[i] == 'd' || buffer[i] == 'D') {
      buffer[i] = 'E';
      break;
    }
  }
  return ParseDouble(buffer, value);
}

bool IsUsgsDemFile(const char* path) {
  char head[865];
  if (ReadFilePrefix(path, 0, head, 864) != 864) return false;
  head[864] = '\0';
  long long level, pattern, units, sides;
  // The offsets follow the A record: the label takes 144, then 144 + 4 * 6 + 15 * 24 = 528 reaches
  // the x, y unit, and two fields more give 540, the side count.
  if (!ParseInt(head + 144, level) || !ParseInt(head + 150, pattern) || !ParseInt(head + 528, units) ||
      !ParseInt(head + 540, sides))
    return false;
  return level >= 1 && level <= 3 && pattern >= 1 && pattern <= 2 && units >= 0 && units <= 3 && sides == 4;
}

bool ImportUsgsDemHeader(const char* path, CGrid& grid) {
  CGrdStdioFile file;
  DemARecord a;
  CharStream* in;
  std::unique_ptr<CharStream> holder;
  if (!OpenAndReadA(file, path, 25004, a, in, holder)) return false;
  ComputeDemGridLimits(a, grid);
  return true;
}

bool GetUsgsDemInfo(const char* path, std::string& text) {
  CGrdStdioFile file;
  DemARecord a;
  CharStream* in;
  std::unique_ptr<CharStream> holder;
  if (!OpenAndReadA(file, path, 25004, a, in, holder)) return false;
  // Limits given in arc-seconds are in degrees after this, while the spacing and corners are
  // printed in the file's own units.
  CGrid g;
  ComputeDemGridLimits(a, g);
  static const char* levels[] = {"DEM-1", "DEM-2", "DEM-3"};
  static const char* patterns[] = {"Regular", "Random"};
  static const char* systems[] = {"Latitude/Longitude", "UTM", "State plane"};
  FormatString(text,
               "Name:\t%s\r\n\r\nSize:\t%d rows x %d columns\r\nSpacing:\tX=%.12G %s,   Y=%.12G %s,   Z=%.12G %s\r\n"
               "Projection:\t%s\r\nZone:\t%d\r\n\r\nxMin:\t%.12G\txMax:\t%.12G\r\nyMin:\t%.12G\tyMax:\t%.12G\r\n"
               "zMin:\t%.12G\tzMax:\t%.12G\r\n\r\nLevel\t%s\r\nPattern:\t%s\r\nRotation:\t%.12G\r\nAccuracy:\t%d\r\n\r\n"
               "SW Corner:\t%.12G, %.12G\r\nNW Corner:\t%.12G, %.12G\r\nNE Corner:\t%.12G, %.12G\r\n"
               "SE Corner:\t%.12G, %.12G\r\n",
               a.label, g.GetNRow(), g.GetNCol(), a.res[0], UnitName(a.xyUnits), a.res[1], UnitName(a.xyUnits),
               a.res[2], UnitName(a.zUnits), a.refSystem >= 0 && a.refSystem <= 2 ? systems[a.refSystem] : "Unknown",
               a.zone, g.GetXMin(), g.GetXMax(), g.GetYMin(), g.GetYMax(), g.GetZMin(), g.GetZMax(),
               a.level >= 1 && a.level <= 3 ? levels[a.level - 1] : "Unknown",
               a.pattern >= 1 && a.pattern <= 2 ? patterns[a.pattern - 1] : "Unknown", a.rotation, a.accuracy,
               a.corners[0], a.corners[1], a.corners[2], a.corners[3], a.corners[4], a.corners[5], a.corners[6],
               a.corners[7]);
  return true;
}

bool ImportUsgsDem(CGrid& grid, SubGrid* window) {
  const std::string path = grid.GetFileName();
  const char* file = path.c_str();
  CGrdStdioFile stdio;
  DemARecord a;
  CharStream* inp;
  std::unique_ptr<CharStream> holder;
  if (!OpenAndReadA(stdio, file, 25003, a, inp, holder)) return false;
  CharStream& in = *inp;
  ComputeDemGridLimits(a, grid);
  // The full lattice's size and spacing are kept aside: the window changes the grid's limits, but
  // profiles are placed by full-lattice rows.
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xMin = grid.GetXMin(), yMin = grid.GetYMin();
  const double xs = nCol > 1 ? (grid.GetXMax() - xMin) / (nCol - 1) : 0.0;
  const double ys = (nRow < 2 || grid.GetYMax() <= yMin) ? 0.0 : (grid.GetYMax() - yMin) / (nRow - 1);
  if (!grid.Validate(CGrid::VALIDATE_DIMS | CGrid::VALIDATE_XY | CGrid::VALIDATE_Z)) return false;
  ReadWindow w = MakeReadWindow(window, nRow, nCol);
  if (window) {
    double x = xMin + w.firstCol * xs, y = yMin + w.firstRow * ys;
    grid.SetXMin(x);
    grid.SetXMax(x + (w.nCol - 1.0) * w.colStep * xs);
    grid.SetYMin(y);
    grid.SetYMax(y + (w.nRow - 1.0) * w.rowStep * ys);
  }
  // Every profile read takes more than a byte per lattice row in any real
  // file; a lattice far larger than the file is not allocated.
  if (static_cast<long long>(nRow) * (w.lastCol + 1) > stdio.GetLength()) return GRD_REPORT(25050, file);
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();
  const double blank = grid.GetBlankVal();

  CGrdProgress progress(ProgressText("Reading", GetFileNamePart(file)).c_str(), 3, 300);
  // Profiles before the window are parsed too, because their text length is known only by reading
  // it; those after lastCol are left unread.
  for (int j = 0; j <= w.lastCol; ++j) {
    if (!progress.SetProgress(j, w.lastCol + 1)) return false;
    long long row, col, m, n;
    if (!in.ScanInt(row) || !in.ScanInt(col) || col != j + 1) return FieldError(in, file, "Profile index");
    if (!in.ScanInt(m) || !in.ScanInt(n) || m < 0 || n < 0) return FieldError(in, file, "Profile count");
    double header[5];
    for (double& h : header)
      if (!ReadFixedDouble(in, 24, h)) return FieldError(in, file, "Profile header");
    double y0 = header[1];
    if (a.xyUnits == 3) y0 /= 3600.0;
    const double datum = header[2];
    // The full-grid row of the first elevation, kept within a range where
    // the arithmetic below is exact.
    double tf = RoundHalfAway((y0 - yMin) / ys);
    // The negated test also catches NaN, which cannot be cast to an integer.
    if (!(tf > -4e15)) tf = -4e15;
    if (tf > 4e15) tf = 4e15;
    const long long t = static_cast<long long>(tf);
    // Compares m with a quotient first so that m * n cannot overflow; the cap of 2^40 also keeps t
    // + count within long long.
    const long long count = (m > 0 && n > 0) ? (m > (1LL << 40) / n ? (1LL << 40) : m * n) : 0;
    const bool contributes = j >= w.firstCol && (j - w.firstCol) % w.colStep == 0;
    const int c = (j - w.firstCol) / w.colStep;
    // Maps a full-lattice row to the window and drops the rest: with firstRow 10 and rowStep 5,
    // row 20 goes to output row 2 and row 21 nowhere. A profile may therefore reach past the
    // lattice.
    auto store = [&](long long i, double value) {
      if (contributes && i >= w.firstRow && i <= w.lastRow && (i - w.firstRow) % w.rowStep == 0)
        out[static_cast<long long>((i - w.firstRow) / w.rowStep) * w.nCol + c] = value;
    };
    for (long long i = 0; i < nRow; ++i)
      if (i < t || i >= t + count) store(i, blank);
    for (long long k = 0; k < count; ++k) {
      double v;
      if (!in.ScanDouble(v)) return FieldError(in, file, "profile elevations");
      // -32767 marks a missing elevation. Otherwise the stored number is scaled and shifted: 1234
      // at 0.1 with datum 100 is 223.4.
      store(t + k, RoundHalfAway(v) == -32767.0 ? blank : a.res[2] * v + datum);
    }
  }
  if (window) grid.UpdateZLimits();
  return true;
}

}  // namespace grd
