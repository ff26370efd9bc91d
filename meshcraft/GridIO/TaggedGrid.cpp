// The tagged binary grid format.
#include "meshcraft/GridIO/TaggedGrid.h"

#include <bit>
#include <cstring>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/GridIO/GridIOUtil.h"

namespace grd {

// Reads, writes, recognises and describes grids stored as tagged sections. ReadHeaderOpen fills
// the grid's size and limits and leaves the file just past the GRID section; ReadTaggedGrid
// expects the node data next, copies the requested window row by row and then looks for the
// optional faults. WriteTaggedGrid emits the sections in that same order. The file position is the
// state the helpers share, so the order of their calls matters. Values are moved as raw bytes,
// which is why the byte order is checked here.
static_assert(std::endian::native == std::endian::little, "grid files are read in the host's byte order");

namespace {

// The GRID section's data.
struct GridSection {
  std::int32_t nRow, nCol;
  double xLL, yLL, xSize, ySize, zMin, zMax, rotation, blank;
};

// Unpacks 72 bytes: two 4-byte counts, then eight doubles from offset 8, so blank, the last,
// starts at 8 + 8 * 7 = 64. The order of d must match the values array in WriteTaggedGrid.
void ReadGridSection(const unsigned char* p, GridSection& s) {
  std::memcpy(&s.nRow, p, 4);
  std::memcpy(&s.nCol, p + 4, 4);
  double* d[8] = {&s.xLL, &s.yLL, &s.xSize, &s.ySize, &s.zMin, &s.zMax, &s.rotation, &s.blank};
  for (int i = 0; i < 8; ++i) std::memcpy(d[i], p + 8 + 8 * i, 8);
}

// Opens the file, checks the header section and reads the grid section into
// the grid; reports and returns false on failure.
bool ReadHeaderOpen(CGrdTaggedFile& file, const char* path, CGrid& grid) {
  if (!file.Open(path, GRD_FILE_READ)) return GRD_REPORT(25003, path);
  if (!file.IsTaggedGrid(path)) return GRD_REPORT(25016, path);
  unsigned char data[72];
  if (!file.ReadSection(DSRB_TAG_GRID, data, 72)) return GRD_REPORT(25016, path);
  GridSection s;
  ReadGridSection(data, s);
  grid.SetNRow(s.nRow);
  grid.SetNCol(s.nCol);
  grid.SetXMin(s.xLL);
  // The file holds a spacing, the grid an upper limit: xLL 100, 5 columns and xSize 25 give 100 +
  // 4 * 25 = 200. Subtracting 1.0 keeps the arithmetic in double, as the counts are still
  // unchecked here.
  grid.SetXMax(s.xLL + (s.nCol - 1.0) * s.xSize);
  grid.SetYMin(s.yLL);
  grid.SetYMax(s.yLL + (s.nRow - 1.0) * s.ySize);
  grid.SetZMin(s.zMin);
  grid.SetZMax(s.zMax);
  grid.SetBlankVal(s.blank);
  grid.SetFileFormat(GRID_FILE_TAGGED);
  grid.SetFileName(path);
  return true;
}

// The fault sections after the node data; problems are reported and leave
// the grid's faults as they were.
void ReadFaultSections(CGrdTaggedFile& file, const char* path, CGrid& grid) {
  std::int32_t counts[2];
  if (!file.ReadSection(DSRB_TAG_FAULTS, counts, 8)) return;
  const std::int64_t traces = counts[0], vertices = counts[1];
  const std::int64_t length = traces * 8 + vertices * 16;
  // The data must follow directly, with two int32 per trace and two doubles per vertex: 2 traces
  // with 8 vertices need 16 + 128 = 144 bytes.
  if (traces < 0 || vertices < 0 || !file.MatchSection(DSRB_TAG_DATA, length)) {
    GRD_REPORT(25016, path);
    return;
  }
  // Counts the file cannot hold are not believed (nor allocated).
  const std::int64_t remaining = static_cast<std::int64_t>(file.GetLength()) - file.GetPosition();
  if (length > remaining) {
    GRD_REPORT(25005, path);
    return;
  }
  std::vector<std::int32_t> records(static_cast<std::size_t>(traces) * 2);
  if (traces > 0 && file.Read(records.data(), static_cast<unsigned>(traces * 8)) != traces * 8) {
    GRD_REPORT(25005, path);
    return;
  }
  std::int64_t total = 0;
  for (std::int64_t t = 0; t < traces; ++t) {
    // Each record is a pair, first vertex and vertex count; just the count is used, because the
    // vertices are stored trace after trace.
    std::int32_t n = records[static_cast<std::size_t>(2 * t + 1)];
    // A negative count makes total -1, which cannot equal the non-negative vertices, so the test
    // after the loop rejects it.
    if (n < 0) total = -1;
    if (total < 0) break;
    total += n;
  }
  if (total != vertices) {
    GRD_REPORT(25016, path);
    return;
  }
  CFaults faults;
  faults.SetPolylineCount(static_cast<int>(traces));
  for (std::int64_t t = 0; t < traces; ++t) {
    int n = records[static_cast<std::size_t>(2 * t + 1)];
    CFaults::Polyline& line = faults.GetPolyline(static_cast<int>(t));
    line.resize(static_cast<std::size_t>(n));
    if (n > 0 && file.Read(line.data(), static_cast<unsigned>(n) * 16u) != static_cast<unsigned>(n) * 16u) {
      GRD_REPORT(25005, path);
      return;
    }
  }
  if (traces > 0) grid.SetFaults(faults);
}

}  // namespace

// On success the position is just past the version, whose value is not checked. A file not yet
// open is opened here and stays open.
bool CGrdTaggedFile::IsTaggedGrid(const char* path) {
  if (IsOpen()) {
    SeekToBegin();
  } else if (!Open(path, GRD_FILE_READ)) {
    return false;
  }
  DsrbSectionHeader h;
  if (Read(&h, 8) != 8 || h.tag != DSRB_TAG_HEADER || h.length != 4) return false;
  std::int32_t version;
  return Read(&version, 4) == 4;
}

bool CGrdTaggedFile::FindSection(std::int32_t tag, DsrbSectionHeader& header) {
  for (;;) {
    if (Read(&header, 8) != 8) return false;
    // The tag is tested before the length, so a matching header may carry any length and the
    // caller has to check it.
    if (header.tag == tag) return true;
    // Seeking by a negative length would move backwards and could repeat the same headers forever.
    if (header.length < 0) return false;
    Seek(header.length, 1);
  }
}

// Takes the next header without searching, and has consumed its bytes even when it does not match.
// The 64-bit length lets a computed size beyond int32 fail the comparison instead of being cut to
// fit.
bool CGrdTaggedFile::MatchSection(std::int32_t tag, std::int64_t length) {
  DsrbSectionHeader h;
  return Read(&h, 8) == 8 && h.tag == tag && h.length == length;
}

bool CGrdTaggedFile::ReadSection(std::int32_t tag, void* buffer, std::int32_t length) {
  DsrbSectionHeader h;
  if (!FindSection(tag, h) || h.length != length) return false;
  return Read(buffer, static_cast<unsigned>(length)) == static_cast<unsigned>(length);
}

// With null data just the header goes out; the caller must then write exactly length bytes itself,
// or later sections cannot be found.
void CGrdTaggedFile::WriteSection(std::int32_t tag, std::int32_t length, const void* data) {
  DsrbSectionHeader h{tag, length};
  Write(&h, 8);
  if (data) Write(data, static_cast<unsigned>(length));
}

bool IsTaggedGrid(const char* path) {
  CGrdTaggedFile file;
  try {
    return file.IsTaggedGrid(path);
  } catch (int) {
    return false;  // a file that cannot be read is not a tagged grid
  }
}

bool ReadGridHeader(const char* path, CGrid& grid) {
  CGrdTaggedFile file;
  return ReadHeaderOpen(file, path, grid);
}

// Reads the nodes of window, or of the whole lattice when it is null; the faults are read whole in
// either case. The grid may already be changed when this returns false.
bool ReadTaggedGrid(const char* path, CGrid& grid, SubGrid* window) {
  CGrdTaggedFile file;
  if (!ReadHeaderOpen(file, path, grid)) return false;
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const std::int64_t nodes = static_cast<std::int64_t>(nRow) * nCol;
  // The data section's length is a 32-bit field: a lattice whose nodes it
  // cannot hold is not a valid file (and must not overflow the product).
  if (nRow < 1 || nCol < 1 || nodes > 0x7FFFFFFF / 8 || !file.MatchSection(DSRB_TAG_DATA, nodes * 8))
    return GRD_REPORT(25016, path);
  const long dataStart = file.GetPosition();

  ReadWindow w = MakeReadWindow(window, nRow, nCol);
  if (window) {
    double xs = (grid.GetXMax() - grid.GetXMin()) / (nCol - 1);
    double ys = (grid.GetYMax() - grid.GetYMin()) / (nRow - 1);
    double xMin = grid.GetXMin() + w.firstCol * xs;
    double yMin = grid.GetYMin() + w.firstRow * ys;
    grid.SetXMin(xMin);
    grid.SetXMax(xMin + (w.nCol - 1.0) * w.colStep * xs);
    grid.SetYMin(yMin);
    grid.SetYMax(yMin + (w.nRow - 1.0) * w.rowStep * ys);
  }
  if (!CheckResultSize(w)) return false;
  // A result larger than the nodes the file holds is not allocated.
  if (static_cast<std::int64_t>(w.nRow) * w.nCol * 8 > static_cast<std::int64_t>(file.GetLength()) - dataStart)
    return GRD_REPORT(25005, path);
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();

  CGrdProgress progress(ProgressText("Reading", GetFileNamePart(grid.GetFileName())).c_str(), 3, 300);
  // Nodes from the first wanted column to the last: 4 columns at step 3 need 3 * 3 + 1 = 10. At
  // step 1 this equals w.nCol, so rows are read straight into the grid with no buffer.
  const std::int64_t span = static_cast<std::int64_t>(w.nCol - 1) * w.colStep + 1;
  std::vector<double> buffer(w.colStep > 1 ? static_cast<std::size_t>(span) : 0);
  file.Seek(static_cast<long>(dataStart + static_cast<std::int64_t>(w.firstRow) * nCol * 8), 0);
  for (int i = 0; i < w.nRow; ++i) {
    if (!progress.SetProgress(i, w.nRow)) return false;
    if (w.firstCol) file.Seek(static_cast<long>(w.firstCol) * 8, 1);
    double* row = out + static_cast<std::int64_t>(i) * w.nCol;
    double* target = w.colStep > 1 ? buffer.data() : row;
    const unsigned bytes = static_cast<unsigned>(span * 8);
    if (file.Read(target, bytes) != bytes) return GRD_REPORT(25005, path);
    if (w.colStep > 1)
      for (int j = 0; j < w.nCol; ++j) row[j] = buffer[static_cast<std::size_t>(j) * w.colStep];
    // Passes the rest of this row and the rows to skip. With nCol 20, firstCol 2, span 10 and
    // rowStep 3 that is 8 nodes plus 2 * 20, or 384 bytes, ending at the start of a row.
    if (i + 1 < w.nRow)
      file.Seek(static_cast<long>((nCol - span - w.firstCol) * 8 + static_cast<std::int64_t>(nCol) * (w.rowStep - 1) * 8), 1);
  }
  // A window may stop short of the last node, but the fault search reads headers and must begin at
  // the end of the data.
  file.Seek(static_cast<long>(dataStart + nodes * 8), 0);
  if (window) grid.UpdateZLimits();
  ReadFaultSections(file, path, grid);
  return true;
}

bool WriteTaggedGrid(CGrid& grid, const char* path) {
  CGrdTaggedFile file;
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CFaults& faults = grid.GetFaults();
  const std::int64_t dataLength = static_cast<std::int64_t>(nRow) * nCol * 8;
  const std::int64_t traces = faults.GetPolylineCount();
  const std::int64_t vertices = faults.GetVertexCount();
  // Lengths are 32-bit in the file: a grid (or fault set) too large for them
  // cannot be written as a tagged grid.
  if (dataLength > 0x7FFFFFFF || traces * 8 + vertices * 16 > 0x7FFFFFFF) return GRD_REPORT(25006, path);
  if (!grid.GetData()) GRD_THROW(-1);
  if (!file.Open(path, GRD_FILE_CREATE | GRD_FILE_WRITE)) return GRD_REPORT(25004, path);
  CGrdProgress progress(ProgressText("Writing", GetFileNamePart(path)).c_str(), 3, 300);

  unsigned char gridData[72];
  // A single column or an empty x range has no spacing and is stored as 0, which makes xMax equal
  // to xMin when read back.
  double xSize = (nCol > 1 && grid.GetXMax() > grid.GetXMin()) ? (grid.GetXMax() - grid.GetXMin()) / (nCol - 1) : 0.0;
  double ySize = (nRow > 1 && grid.GetYMax() > grid.GetYMin()) ? (grid.GetYMax() - grid.GetYMin()) / (nRow - 1) : 0.0;
  const double values[8] = {grid.GetXMin(), grid.GetYMin(), xSize, ySize, grid.GetZMin(), grid.GetZMax(), 0.0,
                            grid.GetBlankVal()};
  std::memcpy(gridData, &nRow, 4);
  std::memcpy(gridData + 4, &nCol, 4);
  std::memcpy(gridData + 8, values, sizeof values);
  const std::int32_t version = 1;
  try {
    file.WriteSection(DSRB_TAG_HEADER, 4, &version);
    file.WriteSection(DSRB_TAG_GRID, 72, gridData);
    file.WriteSection(DSRB_TAG_DATA, static_cast<std::int32_t>(dataLength), nullptr);
    const double* nodes = grid.GetData();
    for (int h = 0; h < nRow; ++h) {
      if (!progress.SetProgress(h, nRow)) {
        DiscardFile(file, path);
        return false;
      }
      file.Write(nodes + static_cast<std::int64_t>(h) * nCol, static_cast<unsigned>(nCol) * 8u);
    }
  } catch (int) {
    DiscardFile(file, path);
    return false;
  }
  if (traces > 0) {
    const std::int32_t counts[2] = {static_cast<std::int32_t>(traces), static_cast<std::int32_t>(vertices)};
    file.WriteSection(DSRB_TAG_FAULTS, 8, counts);
    file.WriteSection(DSRB_TAG_DATA, static_cast<std::int32_t>(traces * 8 + vertices * 16), nullptr);
    std::vector<std::int32_t> records;
    records.reserve(static_cast<std::size_t>(traces) * 2);
    // A running total of vertices: traces of 3 and 5 vertices give the pairs 0, 3 and 3, 5.
    std::int32_t first = 0;
    for (const auto& line : faults.Polylines()) {
      records.push_back(first);
      records.push_back(static_cast<std::int32_t>(line.size()));
      first += static_cast<std::int32_t>(line.size());
    }
    file.Write(records.data(), static_cast<unsigned>(records.size() * 4));
    // The section length counted 16 bytes per vertex, so xy has to be exactly that size.
    for (const auto& line : faults.Polylines())
      if (!line.empty()) file.Write(line.data(), static_cast<unsigned>(line.size() * sizeof(xy)));
  }
  file.Close();
  return true;
}

void FormatGridInfo(const char* path, const CGrid& grid, std::string& text) {
  FormatString(text,
               "Name:\t%s\r\n\r\nSize:\t%d rows x %d columns\r\n\r\nxMin:\t%.12G\txMax:\t%.12G\r\nyMin:\t%.12G\t"
               "yMax:\t%.12G\r\nzMin:\t%.12G\tzMax:\t%.12G\r\n",
               path, grid.GetNRow(), grid.GetNCol(), grid.GetXMin(), grid.GetXMax(), grid.GetYMin(),
               grid.GetYMax(), grid.GetZMin(), grid.GetZMax());
}

bool GetTaggedGridInfo(const char* path, std::string& text) {
  // A scratch grid takes the header values; no nodes are read.
  CGrid grid;
  if (!ReadGridHeader(path, grid)) return false;
  FormatGridInfo(path, grid, text);
  return true;
}

}  // namespace grd
