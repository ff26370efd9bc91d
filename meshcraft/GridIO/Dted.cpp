// DTED reader: a 3428-byte header (UHL, DSI, ACC) and one data record per
// longitude line, points from south to north.
#include <cstring>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridIOUtil.h"

namespace grd {
namespace {

// Reads DTED elevation cells: one fixed header block, then one record per column of the grid.
// OpenAndReadHeader fills and checks a DtedHeader, on which the information text, the header
// import and the node import all build. The header import decodes all the records in file order to
// find the z range, while the node import seeks straight to the columns its window selects. Both
// use ReadDtedProfile, which expects the file to stand at the start of a record.
constexpr int kHeaderSize = 3428;
// Stored bytes FF FF: sign bit set and magnitude 32767, so the comparison must follow
// DecodeDtedElevation.
constexpr int kVoid = -32767;

struct DtedHeader {
  unsigned char bytes[kHeaderSize];
  int nLat = 0, nLon = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double xSpacing = 0, ySpacing = 0;
  // Eight leading bytes, two per elevation and four trailing ones: 1201 points give 2414 bytes.
  // The long long arithmetic keeps offsets of late records from overflowing an int.
  long long RecordSize() const { return 8 + 2LL * nLat + 4; }
};

// Header fields touch each other without terminators, so the field is copied out before parsing.
// Text without a leading number gives 0.
int FixedTextToInt(const unsigned char* p, int n) {
  if (n < 0 || n >= 512) GRD_THROW(-1);
  char text[512];
  std::memcpy(text, p, static_cast<std::size_t>(n));
  text[n] = '\0';
  long long v = 0;
  if (!ParseInt(text, v)) return 0;
  return static_cast<int>(v < -2147483647LL ? -2147483647LL : v > 2147483647LL ? 2147483647LL : v);
}

// Takes d digits of degrees, two of minutes, two of seconds and a hemisphere letter: "1053000W"
// with d = 3 gives -105.5. A letter other than W or S leaves the value positive.
double DmsToDegrees(const unsigned char* p, int d) {
  double degrees = FixedTextToInt(p, d);
  double minutes = FixedTextToInt(p + d, 2);
  double seconds = FixedTextToInt(p + d + 2, 2);
  double value = seconds / 3600.0 + (minutes / 60.0 + degrees);
  char h = static_cast<char>(p[d + 4]);
  return (h == 'W' || h == 'w' || h == 'S' || h == 's') ? -value : value;
}

bool FormatError(const char* file, const char* field, long offset) {
  return GRD_REPORT(25070, file, field, static_cast<unsigned long>(offset));
}

bool ReadDtedHeader(DtedHeader& h, CGrdFile& file) {
  const char* name = file.GetFileName();
  // A cell too short for its header is reported (a silent failure would
  // leave the user without a word).
  if (file.Read(h.bytes, kHeaderSize) != kHeaderSize) return GRD_REPORT(25005, name);
  // The three blocks follow each other: 80 bytes, then 648 up to offset 728, then 2700 up to 3428.
  if (std::memcmp(h.bytes, "UHL", 3) || std::memcmp(h.bytes + 80, "DSI", 3) || std::memcmp(h.bytes + 728, "ACC", 3))
    return FormatError(name, "header signature", 0);
  h.nLat = FixedTextToInt(h.bytes + 361, 4);
  h.nLon = FixedTextToInt(h.bytes + 365, 4);
  // The corners are stored from the south-west clockwise, latitude (7 bytes) before longitude (8
  // bytes). The limits come from the south-west and north-east corners; the other two only confirm
  // them.
  h.yMin = DmsToDegrees(h.bytes + 284, 2);
  h.xMin = DmsToDegrees(h.bytes + 291, 3);
  h.yMax = DmsToDegrees(h.bytes + 314, 2);
  h.xMax = DmsToDegrees(h.bytes + 321, 3);
  // The corners must form a rectangle in degrees. A file that breaks this
  // is reported like the other header faults.
  if (DmsToDegrees(h.bytes + 306, 3) != h.xMin || DmsToDegrees(h.bytes + 329, 2) != h.yMin ||
      DmsToDegrees(h.bytes + 336, 3) != h.xMax || DmsToDegrees(h.bytes + 299, 2) != h.yMax)
    return FormatError(name, "corners", 284);
  // Spacings are stored in tenths of a second: 30 means 3 seconds, or 3/3600 degree.
  h.xSpacing = FixedTextToInt(h.bytes + 357, 4) / 10.0 / 3600.0;
  h.ySpacing = FixedTextToInt(h.bytes + 353, 4) / 10.0 / 3600.0;
  // The count tests come first so that neither division is by zero. A one-degree side with 1201
  // points gives 1/1200, equal to a stored spacing of 30.
  if (h.nLat < 2 || h.nLon < 2 || (h.xMax - h.xMin) / (h.nLon - 1) != h.xSpacing ||
      (h.yMax - h.yMin) / (h.nLat - 1) != h.ySpacing)
    return FormatError(name, "nodal spacing", file.GetPosition());
  return true;
}

// One data record at the current position into values (nLat elevations).
bool ReadDtedProfile(CGrdFile& file, std::vector<unsigned char>& raw, int nLat) {
  unsigned char head[8];
  if (file.Read(head, 8) != 8 || head[0] != 0xAA) return FormatError(file.GetFileName(), "data record", file.GetPosition());
  const unsigned n = 2u * static_cast<unsigned>(nLat);
  raw.resize(n);
  if (file.Read(raw.data(), n) != n) return FormatError(file.GetFileName(), "profile", file.GetPosition());
  // Passes over the four trailing bytes, leaving the file at the next record for callers that read
  // in sequence.
  file.Seek(4, 1);
  return true;
}

// On success the file stands at the first data record, just past the header.
bool OpenAndReadHeader(CGrdFile& file, const char* path, DtedHeader& h) {
  if (!file.Open(path, GRD_FILE_READ | GRD_FILE_BINARY)) return GRD_REPORT(25004, path);
  return ReadDtedHeader(h, file);
}

}  // namespace

// Tests only the three signatures, without reporting anything; a file that passes can still be
// refused by ReadDtedHeader.
bool IsDtedFile(const char* path) {
  char a[3], b[3], c[3];
  return ReadFilePrefix(path, 0, a, 3) == 3 && std::memcmp(a, "UHL", 3) == 0 && ReadFilePrefix(path, 80, b, 3) == 3 &&
         std::memcmp(b, "DSI", 3) == 0 && ReadFilePrefix(path, 728, c, 3) == 3 && std::memcmp(c, "ACC", 3) == 0;
}

bool GetDtedInfo(const char* path, std::string& text) {
  CGrdFile file;
  DtedHeader h;
  if (!OpenAndReadHeader(file, path, h)) return false;
  const char* security;
  switch (h.bytes[32]) {
    case 'C': case 'c': security = "Confidential"; break;
    case 'R': case 'r': security = "Restricted"; break;
    case 'S': case 's': security = "Secret"; break;
    case 'U': case 'u': security = "Unclassified"; break;
    default: security = "Unknown";
  }
  std::string level(reinterpret_cast<const char*>(h.bytes + 139), 5);
  std::string vdatum(reinterpret_cast<const char*>(h.bytes + 221), 3);
  std::string hdatum(reinterpret_cast<const char*>(h.bytes + 224), 5);
  for (std::string* s : {&level, &vdatum, &hdatum}) s->resize(std::strlen(s->c_str()));
  FormatString(text,
               "Name:\t%s\r\n\r\nSize:\t%d rows x %d columns\r\n\r\nSpacing:\tX=%.12lG seconds\tY=%.12lG seconds\r\n"
               "xMin:\t%.8lG deg\txMax:\t%.8lG deg\r\nyMin:\t%.8lG deg\tyMax:\t%.8lG deg\r\n\r\n"
               "Vertical Accuracy: \t%d meters\r\nSecurity Class: \t%s\r\nProduct Level: \t%.5s\r\n"
               "Vertical datum: \t%.3s\r\nHorizontal datum: \t%.5s\r\n",
               path, h.nLat, h.nLon, h.xSpacing * 3600.0, h.ySpacing * 3600.0, h.xMin, h.xMax, h.yMin, h.yMax,
               FixedTextToInt(h.bytes + 28, 4), security, level.c_str(), vdatum.c_str(), hdatum.c_str());
  return true;
}

// Fills the grid only after all records have been read, so a broken record leaves its limits and
// size as they were.
bool ImportDtedHeader(const char* path, CGrid& grid) {
  CGrdFile file;
  DtedHeader h;
  if (!OpenAndReadHeader(file, path, h)) return false;
  // Start at opposite extremes so that the first elevation that is not void replaces both.
  int lo = 32767, hi = -32768;
  std::vector<unsigned char> raw;
  for (int k = 0; k < h.nLon; ++k) {
    if (!ReadDtedProfile(file, raw, h.nLat)) return false;
    for (int i = 0; i < h.nLat; ++i) {
      int v = DecodeDtedElevation(raw[2 * i], raw[2 * i + 1]);
      if (v == kVoid) continue;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  grid.SetXMin(h.xMin);
  grid.SetXMax(h.xMax);
  grid.SetYMin(h.yMin);
  grid.SetYMax(h.yMax);
  grid.SetNRow(h.nLat);
  grid.SetNCol(h.nLon);
  grid.SetZMin(lo);
  grid.SetZMax(hi);
  return true;
}

// Takes the path from the grid, so the file name must be set before the call. A null window reads
// the whole cell.
bool ImportDted(CGrid& grid, SubGrid* window) {
  const std::string path = grid.GetFileName();
  CGrdFile file;
  DtedHeader h;
  if (!OpenAndReadHeader(file, path.c_str(), h)) return false;
  ReadWindow w = MakeReadWindow(window, h.nLat, h.nLon);
  const double xMin = h.xMin + w.firstCol * h.xSpacing, yMin = h.yMin + w.firstRow * h.ySpacing;
  grid.SetXMin(xMin);
  // The limit is the last column actually read, not the window's lastCol: first 0, last 10 and
  // step 3 end at column 9.
  grid.SetXMax(xMin + (w.nCol - 1.0) * w.colStep * h.xSpacing);
  grid.SetYMin(yMin);
  grid.SetYMax(yMin + (w.nRow - 1.0) * w.rowStep * h.ySpacing);
  if (!CheckResultSize(w)) return false;
  // The records the read needs must be in the file before nodes are
  // allocated for them.
  const long long length = file.GetLength();
  const long long lastRecord = w.firstCol + static_cast<long long>(w.nCol - 1) * w.colStep;
  // The last four bytes of the final record may be absent, since no elevation lies in them.
  if (kHeaderSize + h.RecordSize() * lastRecord + h.RecordSize() - 4 > length) {
    // Counts the whole records present, to report where the first incomplete one starts: five
    // records of 2414 bytes plus a fragment give offset 15498.
    long long k = (length - kHeaderSize) / h.RecordSize();
    return FormatError(path.c_str(), "data record", static_cast<long>(kHeaderSize + k * h.RecordSize()));
  }
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();
  const double blank = grid.GetBlankVal();

  CGrdProgress progress(ProgressText("Reading", path.c_str()).c_str(), 3, 300);
  std::vector<unsigned char> raw;
  for (int c = 0; c < w.nCol; ++c) {
    if (!progress.SetProgress(c, w.nCol)) return false;
    const long long k = w.firstCol + static_cast<long long>(c) * w.colStep;
    // Seeking by record number means that columns skipped by colStep are not read.
    file.Seek(static_cast<long>(kHeaderSize + h.RecordSize() * k), 0);
    if (!ReadDtedProfile(file, raw, h.nLat)) return false;
    for (int r = 0; r < w.nRow; ++r) {
      const int i = w.firstRow + r * w.rowStep;
      const int v = DecodeDtedElevation(raw[2 * i], raw[2 * i + 1]);
      // The file runs by column but the nodes by row, so one profile fills column c with a stride
      // of nCol, southern row first.
      out[static_cast<long long>(r) * w.nCol + c] = v == kVoid ? blank : v;
    }
  }
  grid.UpdateZLimits();
  return true;
}

}  // namespace grd
