// SDTS raster DEM reader over the ISO 8211 module files of one transfer.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridIOUtil.h"
#include "meshcraft/GridIO/Iso8211.h"

namespace grd {

// Reads a terrain model spread over several module files whose names differ in the four characters
// before the extension. SdtsModule opens one of them by name and fetches values by tag and label.
// ReadSdtsHeader walks the descriptive modules in turn and fills the SdtsHeader that
// ImportSdtsHeader, GetSdtsInfo and ImportSdts work from. Elevations come from the cell module,
// one record per row from the north down, and can only be read in sequence. Cells equal to the
// void or fill value become blank nodes.
void FitLatticeLimits(const double* corners, double dx, double dy, double& xMin, double& xMax, double& yMin,
                      double& yMax);

namespace {

// Holds one open module at a time; opening another closes the one before, so a single object can
// walk a whole transfer. A record must be read before values are asked for. With report false,
// failures stay silent, which the format test needs.
class SdtsModule {
 public:
  void Close() { Iso8211Close(m); }
  bool Open(const std::string& path, bool report) {
    Close();
    m.fileName = path;
    int status = Iso8211Open(m);
    if (status != 1) return report ? ReportError(status) : false;
    return true;
  }
  // Opens the module of the transfer by replacing the four characters
  // before the extension. The module name takes the letter case of the
  // replaced characters first, then capitals and small letters.
  bool OpenModule(const char* anyPath, const char* module, bool report) {
    std::string path(anyPath);
    if (path.size() > 259) path.resize(259);
    const char* dot = FindExtension(path.c_str());
    const std::size_t n = std::strlen(module);
    // The name needs an extension with at least as many characters before it as the module name
    // has.
    if (!dot || static_cast<std::size_t>(dot - path.c_str()) < n) return false;
    const std::size_t at = static_cast<std::size_t>(dot - path.c_str()) - n;
    bool small = false;
    // One small letter among the replaced characters is enough to try small letters first.
    for (std::size_t i = at; i < at + n; ++i) small = small || std::islower(static_cast<unsigned char>(path[i]));
    std::string upper = path, lower = path;
    for (std::size_t i = 0; i < n; ++i) {
      upper[at + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(module[i])));
      lower[at + i] = static_cast<char>(std::tolower(static_cast<unsigned char>(module[i])));
    }
    // "1107CEL0.DDF" with module IDEN tries "1107IDEN.DDF", then "1107iden.DDF". If neither exists
    // the first is opened, so the report names it.
    std::vector<std::string> candidates = {upper, lower};
    if (small) std::swap(candidates[0], candidates[1]);
    return Open(FirstExisting(candidates), report);
  }
  bool ReadRecord(bool report) {
    int status = Iso8211ReadRecord(m);
    if (status != 1) return report ? ReportError(status) : false;
    return true;
  }
  // Turns a reader status into a reported error and returns false. Statuses -5 and -4 mean wrong
  // use by the program, not a bad file, and are thrown.
  bool ReportError(int status) {
    const char* name = m.fileName.c_str();
    const unsigned offset = static_cast<unsigned>(m.errorOffset);
    switch (status) {
      case -7: return GRD_REPORT(25034);
      case -6: return GRD_REPORT(25033, name, offset);
      case -5:
      case -4: GRD_THROW(-1);
      case -3: return GRD_REPORT(25002);
      case -2: return GRD_REPORT(25005, name);
      case -1: return GRD_REPORT(25004, name);
      default: return GRD_REPORT(25035, status, name, offset);
    }
  }
  // The common exit for a value that cannot be read: false in either case, with a report only when
  // the value is required.
  bool Missing(const char* tag, const char* label, bool required) {
    if (required) GRD_REPORT(25032, tag, label, m.fileName.c_str(), static_cast<unsigned>(m.errorOffset));
    return false;
  }
  // On failure value keeps what it held, so an optional item stays at its default. Text is cut at
  // 1023 characters.
  bool ReadString(const char* tag, const char* label, std::string& value, bool required) {
    int f, s, avail = 0;
    if (!Iso8211FindSubfield(m, tag, label, f, s)) return Missing(tag, label, required);
    const char* data = Iso8211SubfieldData(m, f, s, &avail);
    if (!data) return Missing(tag, label, required);
    char text[1024];
    Iso8211CopyText(data, data + avail, text, sizeof text);
    value = text;
    return true;
  }
  bool ReadInt(const char* tag, const char* label, long long& value, bool required) {
    int f, s, avail = 0;
    if (!Iso8211FindSubfield(m, tag, label, f, s)) return Missing(tag, label, required);
    const char* data = Iso8211SubfieldData(m, f, s, &avail);
    const char* format = Iso8211SubfieldFormat(m, f, s);
    if (!data) return Missing(tag, label, required);
    // This format holds four binary bytes, most significant first. Other formats are read as
    // decimal text below.
    if (format && strcasecmp(format, "B(32)") == 0) {
      if (avail < 4) return Missing(tag, label, required);
      value = BigInt32(reinterpret_cast<const unsigned char*>(data));
      return true;
    }
    char text[1024];
    // The copy stops at a terminator or at the field's end, which gives ParseInt a null-terminated
    // text; anything after the number is ignored.
    Iso8211CopyText(data, data + avail, text, sizeof text);
    if (!ParseInt(text, value)) return Missing(tag, label, required);
    return true;
  }
  // Reals are read as text only, so a binary real would not convert here.
  bool ReadReal(const char* tag, const char* label, double& value, bool required) {
    std::string text;
    if (!ReadString(tag, label, text, required)) return false;
    if (!ParseDouble(text.c_str(), value)) return Missing(tag, label, required);
    return true;
  }
  Iso8211Module m;
};

struct SdtsHeader {
  std::string title, dataId, mapDate, profileId;
  double xRes = 0, yRes = 0, xScale = 1, yScale = 1, xOrigin = 0, yOrigin = 0;
  long long nRow = 0, nCol = 0;
  std::string refSystem;
  long long zone = 0;
  std::string hDatum, vDatum, comment;
  // Four x, y pairs. The limits below take pairs 0 and 1 as the west side, 2 and 3 as the east, 0
  // and 3 as the south, and 1 and 2 as the north.
  double corners[8] = {};
  double voidValue = -32767, fillValue = -32766, minimum = 0, maximum = 0;
  std::string unit, cellType;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  // Both other accepted types, BI32 and BFP32, take four bytes. ReadSdtsHeader refuses anything
  // else before this is used for reading cells.
  int CellBytes() const { return cellType == "BI16" ? 2 : 4; }
  double Decode(const unsigned char* p) const {
    if (cellType == "BI16") return BigInt16(p);
    if (cellType == "BI32") return BigInt32(p);
    // The bytes are put in order as an integer first, then their bits are copied into the float:
    // 3F 80 00 00 gives 1.0. A plain conversion would give the integer's numeric value instead.
    std::uint32_t bits = static_cast<std::uint32_t>(BigInt32(p));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};

// Opens the cell module (CEL0, or else CELL with a report).
bool OpenCells(SdtsModule& cells, const char* path) {
  // The first try is silent because a transfer may use either name; only the failure of the second
  // is reported.
  return cells.OpenModule(path, "CEL0", false) || cells.OpenModule(path, "CELL", true);
}

// The elevations of the current cell record; false (reported) when the row
// does not hold count values.
const unsigned char* RowValues(SdtsModule& cells, const SdtsHeader& h, long long count) {
  int f, s, avail = 0;
  const char* data = nullptr;
  if (Iso8211FindSubfield(cells.m, "CVLS", "*ELEVATION", f, s)) data = Iso8211SubfieldData(cells.m, f, s, &avail);
  // count is the number of leading cells the caller needs, which may be less than a full row. The
  // pointer returned leads into the current record and lasts until the next one is read.
  if (!data || avail < count * h.CellBytes()) {
    GRD_REPORT(25033, cells.m.fileName.c_str(), static_cast<unsigned>(cells.m.recordPosition));
    return nullptr;
  }
  return reinterpret_cast<const unsigned char*>(data);
}

// Finds the real range by reading every row of the cell module through an SdtsModule of its own.
bool ScanSdtsElevationRange(SdtsHeader& h, const char* path) {
  SdtsModule cells;
  if (!OpenCells(cells, path)) return false;
  // Starting from the opposite extremes leaves lo above hi until the first real elevation is met.
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (long long k = 0; k < h.nRow; ++k) {
    if (!cells.ReadRecord(true)) return false;
    const unsigned char* values = RowValues(cells, h, h.nCol);
    if (!values) return false;
    for (long long j = 0; j < h.nCol; ++j) {
      double v = h.Decode(values + j * h.CellBytes());
      if (v == h.voidValue || v == h.fillValue) continue;
      lo = std::fmin(lo, v);
      hi = std::fmax(hi, v);
    }
  }
  // If every cell is void or fill, the header's minimum and maximum stay as they were.
  if (lo <= hi) {
    h.minimum = lo;
    h.maximum = hi;
  }
  return true;
}

// Each OpenModule replaces the module before, so a module's values must be fetched before the next
// is opened. Reads with a last argument of false are optional, and their results are ignored.
bool ReadSdtsHeader(SdtsHeader& h, const char* path) {
  SdtsModule mod;
  if (!mod.OpenModule(path, "IDEN", true) || !mod.ReadRecord(true)) return false;
  mod.ReadString("IDEN", "TITL", h.title, false);
  mod.ReadString("IDEN", "DAID", h.dataId, false);
  mod.ReadString("IDEN", "MPDT", h.mapDate, false);
  mod.ReadString("IDEN", "PRID", h.profileId, false);
  if (!mod.OpenModule(path, "IREF", true) || !mod.ReadRecord(true)) return false;
  if (!mod.ReadReal("IREF", "XHRS", h.xRes, true) || !mod.ReadReal("IREF", "YHRS", h.yRes, true) ||
      !mod.ReadReal("IREF", "SFAX", h.xScale, true) || !mod.ReadReal("IREF", "SFAY", h.yScale, true) ||
      !mod.ReadReal("IREF", "XORG", h.xOrigin, true) || !mod.ReadReal("IREF", "YORG", h.yOrigin, true))
    return false;
  if (!mod.OpenModule(path, "LDEF", true) || !mod.ReadRecord(true)) return false;
  if (!mod.ReadInt("LDEF", "NROW", h.nRow, true) || !mod.ReadInt("LDEF", "NCOL", h.nCol, true)) return false;
  if (!mod.OpenModule(path, "XREF", true) || !mod.ReadRecord(true)) return false;
  if (!mod.ReadString("XREF", "RSNM", h.refSystem, true)) return false;
  mod.ReadInt("XREF", "ZONE", h.zone, false);
  mod.ReadString("XREF", "HDAT", h.hDatum, false);
  // The label may be written with or without the leading '*', so both forms are tried.
  if (!mod.ReadString("VATT", "*VDAT", h.vDatum, false)) mod.ReadString("VATT", "VDAT", h.vDatum, false);
  mod.ReadString("XREF", "COMT", h.comment, false);
  if (!mod.OpenModule(path, "SPDM", true) || !mod.ReadRecord(true)) return false;
  int f, s, avail = 0;
  // As with the datum, either form of the label will do. Only the first coordinate is looked up;
  // the rest follow it in the field.
  if (Iso8211FindSubfield(mod.m, "DMSA", "*X", f, s) || Iso8211FindSubfield(mod.m, "DMSA", "X", f, s)) {
    const char* p = Iso8211SubfieldData(mod.m, f, s, &avail);
    if (p) {
      const char* end = p + avail;
      for (double& c : h.corners) {
        char text[1024];
        // Each copy returns the start of the next text, so eight calls walk through x and y of the
        // four corners. At the field's end the copy gives an empty text, which converts to 0.
        p = Iso8211CopyText(p, end, text, sizeof text);
        c = TextToDouble(text);
      }
    }
  }
  if (!mod.OpenModule(path, "DDOM", true)) return false;
  double* values[4] = {&h.voidValue, &h.fillValue, &h.minimum, &h.maximum};
  // This module keeps one value per record, so the order of the list matters: void, fill, minimum,
  // maximum. That is why no record is read right after opening.
  for (double* v : values)
    if (!mod.ReadRecord(true) || !mod.ReadReal("DDOM", "DVAL", *v, true)) return false;
  if (!mod.OpenModule(path, "DDSH", true) || !mod.ReadRecord(true)) return false;
  if (!mod.ReadString("DDSH", "UNIT", h.unit, true) || !mod.ReadString("DDSH", "FMT", h.cellType, true)) return false;
  for (char& c : h.unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Decode and CellBytes treat an unknown type as a four-byte float, so it has to be stopped here.
  if (h.cellType != "BI16" && h.cellType != "BI32" && h.cellType != "BFP32")
    return GRD_REPORT(25036, h.cellType.c_str());
  // UTM corners are handed to FitLatticeLimits with the spacings. For any other system the
  // outermost corner coordinates are the limits.
  if (h.refSystem == "UTM") {
    FitLatticeLimits(h.corners, h.xRes, h.yRes, h.xMin, h.xMax, h.yMin, h.yMax);
  } else {
    // Corners (-100,40), (-100,41), (-99,41), (-99,40) give x from -100 to -99 and y from 40 to
    // 41.
    h.xMin = std::fmin(h.corners[0], h.corners[2]);
    h.xMax = std::fmax(h.corners[4], h.corners[6]);
    h.yMin = std::fmin(h.corners[1], h.corners[7]);
    h.yMax = std::fmax(h.corners[3], h.corners[5]);
  }
  // Both counts are converted to int by the callers and must be at least 1.
  if (h.nRow < 1 || h.nCol < 1 || h.nRow > 0x7FFFFFFF || h.nCol > 0x7FFFFFFF) return GRD_REPORT(25016, path);
  mod.Close();
  // A limit equal to the void or fill value says nothing about the terrain, so the cells
  // themselves are scanned. This has to come last, as the scan needs the sizes, cell type and both
  // special values.
  if (h.minimum == h.voidValue || h.minimum == h.fillValue || h.maximum == h.voidValue || h.maximum == h.fillValue)
    return ScanSdtsElevationRange(h, path);
  return true;
}

}  // namespace

// Any module file of a transfer will do as the path, since the name is rebuilt for IDEN and DDSH.
// The cell format must be one that Decode handles.
bool IsSdtsFile(const char* path) {
  SdtsModule mod;
  if (!mod.OpenModule(path, "IDEN", false)) return false;
  if (!mod.OpenModule(path, "DDSH", false) || !mod.ReadRecord(false)) return false;
  std::string format;
  if (!mod.ReadString("DDSH", "FMT", format, false)) return false;
  return format == "BI16" || format == "BI32" || format == "BFP32";
}

bool ImportSdtsHeader(const char* path, CGrid& grid) {
  SdtsHeader h;
  if (!ReadSdtsHeader(h, path)) return false;
  grid.SetXMin(h.xMin);
  grid.SetXMax(h.xMax);
  grid.SetYMin(h.yMin);
  grid.SetYMax(h.yMax);
  grid.SetZMin(h.minimum);
  grid.SetZMax(h.maximum);
  grid.SetNRow(static_cast<int>(h.nRow));
  grid.SetNCol(static_cast<int>(h.nCol));
  return true;
}

// Reads the full header, which can include a scan of all cells, and then formats it.
bool GetSdtsInfo(const char* path, std::string& text) {
  SdtsHeader h;
  if (!ReadSdtsHeader(h, path)) return false;
  const bool utm = h.refSystem == "UTM";
  std::string system;
  if (utm)
    FormatString(system, "%s, Zone %d", h.refSystem.c_str(), static_cast<int>(h.zone));
  else
    system = h.refSystem;
  // Every reference system other than UTM is shown in degrees.
  const char* unit = utm ? "meters" : "degrees";
  FormatString(text,
               "Name:\t%s\r\nTitle:\t%s\r\nID:\t%s\r\nProfile ID:\t%s\r\n\r\nSize:\t%d rows x %d columns\r\n"
               "Spacing:\tX=%.12lG %s\tY=%.12lG %s\r\n\r\nRef System:\t%s\r\nHorz Datum:\t%s\r\n"
               "Vert Datum:\t%s, %s\r\nxMin:\t%.12lG\txMax:\t%.12lG\r\nyMin:\t%.12lG\tyMax:\t%.12lG\r\n"
               "zMin:\t%.12lG %s\tzMax:\t%.12lG %s\r\n\r\nCorners:\t%.12lG\t%.12lG\r\n\t%.12lG\t%.12lG\r\n"
               "\t%.12lG\t%.12lG\r\n\t%.12lG\t%.12lG\r\n\r\nVoid Value:\t%.12lG\r\nFill Value:\t%.12lG\r\n"
               "Cell Type:\t%s",
               path, h.title.c_str(), h.dataId.c_str(), h.profileId.c_str(), static_cast<int>(h.nRow),
               static_cast<int>(h.nCol), h.xRes, unit, h.yRes, unit, system.c_str(), h.hDatum.c_str(),
               h.vDatum.c_str(), h.comment.c_str(), h.xMin, h.xMax, h.yMin, h.yMax, h.minimum, h.unit.c_str(),
               h.maximum, h.unit.c_str(), h.corners[0], h.corners[1], h.corners[2], h.corners[3], h.corners[4],
               h.corners[5], h.corners[6], h.corners[7], h.voidValue, h.fillValue, h.cellType.c_str());
  return true;
}

bool ImportSdts(CGrid& grid, SubGrid* window) {
  const std::string path = grid.GetFileName();
  SdtsHeader h;
  if (!ReadSdtsHeader(h, path.c_str())) return false;
  const int nRow = static_cast<int>(h.nRow), nCol = static_cast<int>(h.nCol);
  ReadWindow w = MakeReadWindow(window, nRow, nCol);
  // Window rows count from the south: yMin 1000, firstRow 10 and a spacing of 30 start the result
  // at 1300.
  const double xMin = h.xMin + w.firstCol * h.xRes, yMin = h.yMin + w.firstRow * h.yRes;
  grid.SetXMin(xMin);
  grid.SetXMax(xMin + (w.nCol - 1.0) * w.colStep * h.xRes);
  grid.SetYMin(yMin);
  grid.SetYMax(yMin + (w.nRow - 1.0) * w.rowStep * h.yRes);
  if (!CheckResultSize(w)) return false;
  SdtsModule cells;
  if (!OpenCells(cells, path.c_str())) return false;
  // The rows the read walks must be in the cell module before nodes are
  // allocated for them.
  const long long rowsRead = nRow - w.firstRow;
  // This is a lower bound: it counts only the cells up to lastCol and no record overhead, so a
  // file that is shorter cannot hold the rows.
  if (rowsRead * (w.lastCol + 1LL) * h.CellBytes() > cells.m.fileLength)
    return GRD_REPORT(25050, cells.m.fileName.c_str());
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();
  const double blank = grid.GetBlankVal();

  CGrdProgress progress(ProgressText("Reading", GetFileNamePart(path.c_str())).c_str(), 3, 300);
  for (long long k = 0; k < nRow; ++k) {
    if (!progress.SetProgress(static_cast<int>(k), static_cast<int>(rowsRead))) return false;
    // Record k counts from the north, v from the south: of 100 rows, record 0 is row 99.
    const long long v = nRow - 1 - k;
    if (v < w.firstRow) break;
    // Records cannot be skipped, so a row outside the window or between steps is still read before
    // the test below passes over it.
    if (!cells.ReadRecord(true)) return false;
    if (v > w.lastRow || (v - w.firstRow) % w.rowStep != 0) continue;
    const unsigned char* values = RowValues(cells, h, w.lastCol + 1LL);
    if (!values) return false;
    // With firstRow 10, rowStep 2 and 50 result columns, file row 16 goes to result row 3, at
    // index 150.
    double* row = out + (v - w.firstRow) / w.rowStep * w.nCol;
    for (int c = 0; c < w.nCol; ++c) {
      // Cells are addressed from the start of the row, which is why RowValues was asked for
      // lastCol + 1 of them and not just the window's width.
      const double z = h.Decode(values + (w.firstCol + static_cast<long long>(c) * w.colStep) * h.CellBytes());
      row[c] = (z == h.voidValue || z == h.fillValue) ? blank : z;
    }
  }
  grid.UpdateZLimits();
  return true;
}

}  // namespace grd
