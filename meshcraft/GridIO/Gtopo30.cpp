// GTOPO30 reader: elevations (.dem, 16-bit big-endian, north row first),
// header (.hdr, keyword and value pairs read by position) and statistics
// (.stx).
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridIOUtil.h"

namespace grd {
namespace {

struct Gtopo30Header {
  bool antarctic = false;
  std::string byteOrder, layout;
  long long nRows = 0, nCols = 0, nBands = 0, nBits = 0, bandRowBytes = 0, totalRowBytes = 0, bandGapBytes = 0,
            noData = 0;
  double ulxmap = 0, ulymap = 0, xdim = 0, ydim = 0;
  long long band = 0, minimum = 0, maximum = 0;
  double mean = 0, stdDev = 0;
  std::string tile;  // base name of the tile
};

// The sibling of a tile file with another extension. The extension takes the
// letter case of the given name's extension first (tiles are often stored in
// capitals on file systems that tell cases apart), then the lower and upper
// case forms.
std::string Sibling(const char* path, const char* ext) {
  std::string lower(path), upper(path), matched(path);
  ChangeExtension(lower, ext, true);
  std::string upperExt(ext);
  for (char& c : upperExt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ChangeExtension(upper, upperExt.c_str(), true);
  const char* dot = FindExtension(path);
  // Only the first character after the dot decides: ".DEM" puts the capital form first, while
  // ".dem" or a name without an extension leaves the small form first.
  bool capitals = dot && dot[1] && std::isupper(static_cast<unsigned char>(dot[1]));
  std::vector<std::string> candidates = {lower, upper};
  if (capitals) std::swap(candidates[0], candidates[1]);
  (void)matched;
  // When neither form exists the first one comes back, so the caller's failed open reports a name
  // in the preferred letter case.
  return FirstExisting(candidates);
}

// Returns false only when the stream ends before a word starts.
bool NextWord(CharStream& in, std::string& word) {
  in.SkipSpace();
  word.clear();
  for (int c = in.Peek(); c >= 0 && !IsSpaceChar(c); c = in.Peek()) {
    in.Get();
    // A longer word is cut to 1024 characters but still consumed to its end, so the next read
    // starts at the following word.
    if (word.size() < 1024) word += static_cast<char>(c);
  }
  return !word.empty();
}

bool ReadGtopo30Header(Gtopo30Header& h, const char* path) {
  const std::string hdr = Sibling(path, ".hdr");
  h.antarctic = strcasecmp(GetFileNamePart(hdr.c_str()), "antarcps.hdr") == 0;
  std::string base = GetFileNamePart(hdr.c_str());
  if (const char* dot = FindExtension(base.c_str())) base.resize(static_cast<std::size_t>(dot - base.c_str()));
  // Gtopo30MinimumZ compares tile names exactly and its table is in capitals: "w100n40.hdr" has to
  // become "W100N40" to be found.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  h.tile = base;
  {
    CGrdStdioFile file;
    if (!file.Open(hdr.c_str(), GRD_FILE_READ)) return GRD_REPORT(25037, hdr.c_str());
    CharStream in(file.GetStream(), hdr.c_str(), 0);
    std::string word;
    // Only the first keyword is checked. The later ones are read and dropped, so the values must
    // come in this fixed order: byte order, layout, eight integers, four reals. Once ok is false
    // the && chains read nothing more.
    bool ok = NextWord(in, word) && strcasecmp(word.c_str(), "byteorder") == 0 && NextWord(in, h.byteOrder) &&
              NextWord(in, word) && NextWord(in, h.layout);
    long long* ints[8] = {&h.nRows, &h.nCols, &h.nBands, &h.nBits, &h.bandRowBytes, &h.totalRowBytes, &h.bandGapBytes, &h.noData};
    for (long long* v : ints) ok = ok && NextWord(in, word) && in.ScanInt(*v);
    double* reals[4] = {&h.ulxmap, &h.ulymap, &h.xdim, &h.ydim};
    for (double* v : reals) ok = ok && NextWord(in, word) && in.ScanDouble(*v);
    if (!ok) return GRD_REPORT(25041, hdr.c_str());
    // The elevations are decoded with BigInt16, so no other byte order can be accepted.
    if (strcasecmp(h.byteOrder.c_str(), "M") != 0) return GRD_REPORT(25038, "ByteOrder", hdr.c_str());
    if (strcasecmp(h.layout.c_str(), "BIL") != 0) return GRD_REPORT(25038, "Layout", hdr.c_str());
    // The callers convert both counts to int, which this range makes lossless.
    if (h.nRows < 1 || h.nCols < 1 || h.nRows > 0x7FFFFFFF || h.nCols > 0x7FFFFFFF)
      return GRD_REPORT(25038, "nRows or nCols", hdr.c_str());
    // With one band of 16 bits, cell c of a row lies 2 * c bytes from the row's start; the import
    // relies on that.
    if (h.nBands != 1) return GRD_REPORT(25038, "nBands", hdr.c_str());
    if (h.nBits != 16) return GRD_REPORT(25038, "nBits", hdr.c_str());
    // Rows are read total-row-bytes apart: a row must hold its columns.
    if (h.totalRowBytes < 2 * h.nCols || h.totalRowBytes > 0x7FFFFFFF)
      return GRD_REPORT(25038, "TotalRowBytes", hdr.c_str());
  }
  const std::string stx = Sibling(path, ".stx");
  CGrdStdioFile file;
  if (!file.Open(stx.c_str(), GRD_FILE_READ)) return GRD_REPORT(25039, stx.c_str());
  CharStream in(file.GetStream(), stx.c_str(), 0);
  // The statistics have no keywords: five bare numbers in the order band, minimum, maximum, mean,
  // standard deviation.
  if (!in.ScanInt(h.band) || !in.ScanInt(h.minimum) || !in.ScanInt(h.maximum) || !in.ScanDouble(h.mean) ||
      !in.ScanDouble(h.stdDev))
    return GRD_REPORT(25040, stx.c_str());
  return true;
}

// Limits a 64-bit value to plus or minus 2147483647 so that the conversion to int keeps its sign
// and order; 3000000000 becomes 2147483647.
int Clamp(long long v) { return static_cast<int>(v < -2147483647LL ? -2147483647LL : v > 2147483647LL ? 2147483647LL : v); }

}  // namespace

// A tile in the table takes its minimum from there, whatever the statistics say: "E020N40" gives
// -407.
int Gtopo30MinimumZ(const char* tileName, int statisticsMin, int noData) {
  static const struct {
    const char* tile;
    int minimum;
  } kTiles[] = {
      {"W180N90", 1}, {"W140N90", 1}, {"W100N90", 1}, {"W060N90", 1}, {"W020N90", -30}, {"E020N90", -137},
      {"E060N90", -152}, {"E100N90", 1}, {"E140N90", 1}, {"W180N40", 1}, {"W140N40", -79}, {"W100N40", 1},
      {"W060N40", 1}, {"W020N40", -103}, {"E020N40", -407}, {"E060N40", 1}, {"E100N40", -40}, {"E140N40", 1},
      {"W180S10", 1}, {"W140S10", 1}, {"W100S10", 1}, {"W060S10", 1}, {"W020S10", 1}, {"E020S10", 1},
      {"E060S10", 1}, {"E100S10", 1}, {"E140S10", 1}, {"W180S60", 1}, {"W120S60", 1}, {"W060S60", 1},
      {"W000S60", 1}, {"E060S60", 1}, {"E120S60", 1}, {"ANTARCPS", 1},
  };
  for (const auto& t : kTiles)
    if (std::strcmp(t.tile, tileName) == 0) return t.minimum;
  // A statistics minimum equal to the no-data value is not an elevation, so 0 stands in for it.
  return statisticsMin == noData ? 0 : statisticsMin;
}

bool IsGtopo30File(const char* path) {
  const std::string hdr = Sibling(path, ".hdr");
  char head[64];
  // One byte of head is kept back for the terminating null. The result is -1 for a file that
  // cannot be opened and 0 for an empty one, and both mean no.
  long n = ReadFilePrefix(hdr.c_str(), 0, head, sizeof head - 1);
  if (n <= 0) return false;
  head[n] = '\0';
  const char* p = head;
  while (*p && IsSpaceChar(static_cast<unsigned char>(*p))) ++p;
  // The word may run to 19 characters, well past the nine wanted, so a longer word such as
  // "byteorders" shows its real length and is refused.
  const char* e = p;
  while (*e && !IsSpaceChar(static_cast<unsigned char>(*e)) && e - p < 19) ++e;
  return e - p == 9 && strncasecmp(p, "byteorder", 9) == 0 && (!*e || IsSpaceChar(static_cast<unsigned char>(*e)));
}

bool ImportGtopo30Header(const char* path, CGrid& grid) {
  Gtopo30Header h;
  if (!ReadGtopo30Header(h, path)) return false;
  grid.SetXMin(h.ulxmap);
  // The limits lie on the outer nodes, so n columns span n - 1 spacings: ulxmap 10 with 5 columns
  // 0.5 apart gives 12.
  grid.SetXMax(h.ulxmap + (h.nCols - 1.0) * h.xdim);
  grid.SetYMax(h.ulymap);
  // ulymap belongs to the north row, hence the south limit is found by going down from it.
  grid.SetYMin(h.ulymap - (h.nRows - 1.0) * h.ydim);
  grid.SetNCol(static_cast<int>(h.nCols));
  grid.SetNRow(static_cast<int>(h.nRows));
  grid.SetZMin(Gtopo30MinimumZ(h.tile.c_str(), Clamp(h.minimum), Clamp(h.noData)));
  grid.SetZMax(static_cast<double>(Clamp(h.maximum)));
  return true;
}

bool GetGtopo30Info(const char* path, std::string& text) {
  Gtopo30Header h;
  if (!ReadGtopo30Header(h, path)) return false;
  const char* unit = h.antarctic ? "meters" : "deg";
  const double xMax = h.ulxmap + (h.nCols - 1.0) * h.xdim, yMin = h.ulymap - (h.nRows - 1.0) * h.ydim;
  FormatString(text,
               "Name:\t%s\r\n\r\nSize:\t%d rows x %d columns\r\n\r\nSpacing:\tX=%.12lG %s\tY=%.12lG %s\r\n"
               "xMin:\t%.8lG %s\txMax:\t%.8lG %s\r\nyMin:\t%.8lG %s\tyMax:\t%.8lG %s\r\n"
               "zMin:\t%d meters\tzMax:\t%d meters\r\n\r\nNoData:\t%d",
               path, static_cast<int>(h.nRows), static_cast<int>(h.nCols), h.xdim, unit, h.ydim, unit, h.ulxmap, unit,
               xMax, unit, yMin, unit, h.ulymap, unit,
               Gtopo30MinimumZ(h.tile.c_str(), Clamp(h.minimum), Clamp(h.noData)), Clamp(h.maximum), Clamp(h.noData));
  return true;
}

bool ImportGtopo30(CGrid& grid, SubGrid* window) {
  const std::string path = grid.GetFileName();
  Gtopo30Header h;
  if (!ReadGtopo30Header(h, path.c_str())) return false;
  const std::string dem = Sibling(path.c_str(), ".dem");
  CGrdFile file;
  if (!file.Open(dem.c_str(), GRD_FILE_READ | GRD_FILE_BINARY)) return GRD_REPORT(25003, dem.c_str());
  // Both factors were limited to 31 bits, so the product fits in 64.
  const long long expected = h.nRows * h.totalRowBytes;
  const long long length = file.GetLength();
  if (length < expected) return GRD_REPORT(25050, dem.c_str());
  // Extra bytes at the end are tolerated only if the query is answered with 1.
  if (length > expected && QueryGrdError(25042, dem.c_str()) != 1) return false;
  const int nRows = static_cast<int>(h.nRows), nCols = static_cast<int>(h.nCols);
  ReadWindow w = MakeReadWindow(window, nRows, nCols);
  const double xMin = h.ulxmap + w.firstCol * h.xdim;
  // Window rows count from the south. With 100 rows, ulymap 50 and ydim 0.5 the south row is at
  // 0.5, and firstRow 10 puts yMin at 5.5.
  const double yMin = h.ulymap - (nRows - 1.0) * h.ydim + w.firstRow * h.ydim;
  grid.SetXMin(xMin);
  grid.SetXMax(xMin + (w.nCol - 1.0) * w.colStep * h.xdim);
  grid.SetYMin(yMin);
  grid.SetYMax(yMin + (w.nRow - 1.0) * w.rowStep * h.ydim);
  if (!CheckResultSize(w)) return false;
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();
  const double blank = grid.GetBlankVal();

  CGrdProgress progress(ProgressText("Reading", dem.c_str()).c_str(), 3, 300);
  // Each read covers the whole span from firstCol to lastCol; columns skipped by the step are
  // passed over in memory.
  const int count = w.lastCol - w.firstCol + 1;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(count) * 2);
  for (int r = 0; r < w.nRow; ++r) {
    if (!progress.SetProgress(r, w.nRow)) return false;
    // Flips the row order: with 100 rows, firstRow 10 and rowStep 2, result row 3 comes from file
    // row 99 - 10 - 6 = 83.
    const long long fileRow = nRows - 1LL - w.firstRow - static_cast<long long>(r) * w.rowStep;
    // Rows start totalRowBytes apart, which may be more than 2 * nCols, so padding at a row's end
    // is never read as elevations.
    file.Seek(static_cast<long>(fileRow * h.totalRowBytes + 2LL * w.firstCol), 0);
    if (file.Read(buffer.data(), static_cast<unsigned>(buffer.size())) != buffer.size())
      return GRD_REPORT(25005, dem.c_str());
    for (int c = 0; c < w.nCol; ++c) {
      const int v = BigInt16(buffer.data() + 2LL * c * w.colStep);
      // The comparison uses the header's own no-data value, not the clamped one, and matching
      // cells become blank nodes.
      out[static_cast<long long>(r) * w.nCol + c] = v == h.noData ? blank : v;
    }
  }
  grid.UpdateZLimits();
  return true;
}

}  // namespace grd
