// Text, binary and XYZ grid files.
#include "meshcraft/GridIO/DSGrid.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/GridIO/GridIOUtil.h"
#include "meshcraft/GridIO/TaggedGrid.h"

namespace grd {
namespace {

// The header fields common to the text and binary formats. The limits stand in file order, which
// lets ParseBinaryHeader copy them as one block.
struct DsHeader {
  int nCol = 0, nRow = 0;
  double limits[6] = {0, 0, 0, 0, 0, 0};  // xMin xMax yMin yMax zMin zMax
};

// p points past the 4-byte magic at 52 bytes: two 16-bit counts, columns first, then six doubles.
// memcpy is used because p need not be aligned for either type; the bytes are taken in the
// machine's own order.
void ParseBinaryHeader(const unsigned char* p, DsHeader& h) {
  std::int16_t n[2];
  std::memcpy(n, p, 4);
  h.nCol = n[0];
  h.nRow = n[1];
  std::memcpy(h.limits, p + 4, 48);
}

// Scans "DSAA%hd%hd%lf%lf%lf%lf%lf%lf"; the number of fields converted, or
// -1 when a count does not fit in 16 bits.
int ScanTextHeader(CharStream& in, DsHeader& h) {
  if (!in.Match("DSAA")) return 0;
  long long counts[2];
  for (int i = 0; i < 2; ++i) {
    // The counts reach h only after both are read, so a failure here leaves h as it was.
    if (!in.ScanInt(counts[i])) return i;
    if (counts[i] < -32768 || counts[i] > 32767) return -1;
  }
  h.nCol = static_cast<int>(counts[0]);
  h.nRow = static_cast<int>(counts[1]);
  // Two counts are already converted, so a failure at the third limit (i = 2) returns 4. Callers
  // treat anything below 8 as an incomplete header and -1 as a wrong format.
  for (int i = 0; i < 6; ++i)
    if (!in.ScanDouble(h.limits[i])) return 2 + i;
  return 8;
}

// Stores the geometry of the whole file, also for a windowed read; PrepareRead then narrows the x
// and y limits.
void ApplyHeader(CGrid& grid, const DsHeader& h, const char* path) {
  grid.SetNCol(h.nCol);
  grid.SetNRow(h.nRow);
  grid.SetXMin(h.limits[0]);
  grid.SetXMax(h.limits[1]);
  grid.SetYMin(h.limits[2]);
  grid.SetYMax(h.limits[3]);
  grid.SetZMin(h.limits[4]);
  grid.SetZMax(h.limits[5]);
  grid.SetFileName(path);
}

// Header, window geometry, z limits, file name and format of a read; false
// (reported) when the counts are not those of a grid.
bool PrepareRead(CGrid& grid, const DsHeader& h, const char* path, int format, const SubGrid* window,
                 ReadWindow& w) {
  // Must come before the window is made and the spacings are computed, since both rely on the
  // counts.
  if (h.nCol < 1 || h.nRow < 1) return GRD_REPORT(25016, path);
  w = MakeReadWindow(window, h.nRow, h.nCol);
  ApplyHeader(grid, h, path);
  if (window) {
    // Spacing comes from the full grid, before any thinning. For x from 0 to 100 in 11 columns xs
    // is 10; firstCol 2, colStep 3 and 3 result columns keep columns 2, 5 and 8, so the limits
    // become 20 and 20 + 2 * 3 * 10 = 80.
    double xs = (h.limits[1] - h.limits[0]) / (h.nCol - 1);
    double ys = (h.limits[3] - h.limits[2]) / (h.nRow - 1);
    double xMin = h.limits[0] + w.firstCol * xs;
    double yMin = h.limits[2] + w.firstRow * ys;
    grid.SetXMin(xMin);
    grid.SetXMax(xMin + (w.nCol - 1.0) * w.colStep * xs);
    grid.SetYMin(yMin);
    grid.SetYMax(yMin + (w.nRow - 1.0) * w.rowStep * ys);
  }
  grid.SetFileFormat(format);
  // The size is checked here so that callers allocate nodes only after it has passed.
  return CheckResultSize(w);
}

// write may accept only part of the data, so the loop continues from where it stopped. A call
// interrupted by a signal is repeated; a return of 0 counts as failure, which keeps the loop from
// running forever.
bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// A text line buffer written with CR LF line ends.
class TextOut {
 public:
  void Number(double v) {
    char text[40];
    int n = FormatG14(v, text);
    m_text.append(text, static_cast<std::size_t>(n));
  }
  void Char(char c) { m_text += c; }
  void Line() { m_text += "\r\n"; }
  void Text(const char* t) { m_text += t; }
  // The text is dropped even when the write fails, so the buffer starts empty for the next row.
  // ferror also catches an error left on the stream by an earlier write.
  bool Flush(std::FILE* f) {
    bool ok = std::fwrite(m_text.data(), 1, m_text.size(), f) == m_text.size();
    m_text.clear();
    return ok && !std::ferror(f);
  }

 private:
  std::string m_text;
};

// Writes the rows one by one under the progress; a cancelled write removes
// the partly written file, and so does a failed one (reported as 25006).
template <class File, class WriteRow>
bool WriteGridRows(File& file, const char* path, CGrdProgress& progress, int nRow, bool ok, WriteRow writeRow) {
  // ok carries the result of the caller's header write. If that failed, no row is written and the
  // file is discarded below.
  for (int i = 0; ok && i < nRow; ++i) {
    if (!progress.SetProgress(i, nRow)) {
      // Cancelling returns false without a report, unlike a failed write.
      DiscardFile(file, path);
      return false;
    }
    ok = writeRow(i);
  }
  if (!ok) {
    DiscardFile(file, path);
    return GRD_REPORT(25006, path);
  }
  file.Close();
  return true;
}

}  // namespace

// Chooses the format by the first four bytes, not by the file name. The grid is changed only after
// a complete header has been read, so a failure leaves it as it was.
bool ReadGridHeaderDS(const char* path, CGrid& grid) {
  CGrdFile file;
  if (!file.Open(path, GRD_FILE_READ | GRD_FILE_BINARY)) return GRD_REPORT(25003, path);
  char magic[4];
  if (file.Read(magic, 4) != 4) return GRD_REPORT(25005, path);
  DsHeader h;
  if (std::memcmp(magic, "DSBB", 4) == 0) {
    unsigned char data[52];
    if (file.Read(data, 52) != 52) return GRD_REPORT(25005, path);
    ParseBinaryHeader(data, h);
    grid.SetFileFormat(GRID_FILE_BINARY);
  } else if (std::memcmp(magic, "DSAA", 4) == 0) {
    // The text scanner needs a stdio stream and expects the magic itself, so the file is reopened
    // and read again from the start.
    file.Close();
    CGrdStdioFile text;
    if (!text.Open(path, GRD_FILE_READ)) return GRD_REPORT(25003, path);
    CharStream in(text.GetStream(), path, 0);
    int fields = ScanTextHeader(in, h);
    if (fields < 0) return GRD_REPORT(25016, path);
    if (fields < 8) return GRD_REPORT(25005, path);
    grid.SetFileFormat(GRID_FILE_TEXT);
  } else {
    return GRD_REPORT(25016, path);
  }
  ApplyHeader(grid, h, path);
  return true;
}

bool GetGridInfoDS(const char* path, std::string& text) {
  // A temporary grid receives the header; no nodes are read, and text stays unchanged on failure.
  CGrid grid;
  if (!ReadGridHeaderDS(path, grid)) return false;
  FormatGridInfo(path, grid, text);
  return true;
}

// Reads the nodes row by row, seeking over the parts outside the window. False without a report
// means that the user cancelled; the grid then already has its new header and only some of its
// rows.
bool ReadBinaryGrid(const char* path, CGrid& grid, SubGrid* window) {
  CGrdFile file;
  if (!file.Open(path, GRD_FILE_READ | GRD_FILE_BINARY)) return GRD_REPORT(25003, path);
  char magic[4];
  if (file.Read(magic, 4) != 4) return GRD_REPORT(25005, path);
  if (std::memcmp(magic, "DSBB", 4) != 0) return GRD_REPORT(25016, path);
  unsigned char data[52];
  if (file.Read(data, 52) != 52) return GRD_REPORT(25005, path);
  DsHeader h;
  ParseBinaryHeader(data, h);
  ReadWindow w;
  if (!PrepareRead(grid, h, path, GRID_FILE_BINARY, window, w)) return false;
  // A result larger than the nodes the file holds is not allocated.
  if (static_cast<long long>(w.nRow) * w.nCol * 4 > static_cast<long long>(file.GetLength()) - 56)
    return GRD_REPORT(25005, path);
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();

  CGrdProgress progress(ProgressText("Reading", GetFileNamePart(grid.GetFileName())).c_str(), 3, 300);
  // File columns from the first to the last one kept, both included: 3 result columns at step 3
  // span 2 * 3 + 1 = 7. Each row is read as one such block and thinned in memory.
  const long long span = static_cast<long long>(w.nCol - 1) * w.colStep + 1;
  std::vector<float> buffer(static_cast<std::size_t>(span));
  // Skips the 56 header bytes and the rows before the window, at 4 bytes a node: 11 columns and
  // firstRow 2 give 56 + 88 = 144.
  file.Seek(static_cast<long>(56 + static_cast<long long>(h.nCol) * w.firstRow * 4), 0);
  for (int i = 0; i < w.nRow; ++i) {
    if (!progress.SetProgress(i, w.nRow)) return false;
    if (w.firstCol) file.Seek(static_cast<long>(w.firstCol) * 4, 1);
    const unsigned bytes = static_cast<unsigned>(span * 4);
    if (file.Read(buffer.data(), bytes) != bytes) return GRD_REPORT(25005, path);
    double* row = out + static_cast<long long>(i) * w.nCol;
    for (int j = 0; j < w.nCol; ++j) row[j] = buffer[static_cast<std::size_t>(j) * w.colStep];
    // Moves over the rest of this row and the rows the step leaves out, to the start of the next
    // kept row. With 11 columns, span 7, firstCol 2 and rowStep 2 this is 2 * 4 + 11 * 4 = 52
    // bytes. Not done after the last row, where nothing more is read.
    if (i + 1 < w.nRow)
      file.Seek(static_cast<long>((h.nCol - span - w.firstCol) * 4 + static_cast<long long>(h.nCol) * (w.rowStep - 1) * 4), 1);
  }
  // The z limits in the header describe the whole file, so a window needs its own. A full read
  // keeps those of the header.
  if (window) grid.UpdateZLimits();
  return true;
}

bool ReadTextGrid(const char* path, CGrid& grid, SubGrid* window) {
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_READ)) return GRD_REPORT(25003, path);
  CharStream in(file.GetStream(), path, 0);
  DsHeader h;
  int fields = ScanTextHeader(in, h);
  if (fields < 0) return GRD_REPORT(25016, path);
  if (fields < 8) return GRD_REPORT(25005, path);
  ReadWindow w;
  if (!PrepareRead(grid, h, path, GRID_FILE_TEXT, window, w)) return false;
  // Every value takes at least one character and a separator: a result with
  // more nodes than the file can hold is not allocated.
  if (static_cast<long long>(w.nRow) * w.nCol * 2 > file.GetLength() - in.Position() + 1)
    return GRD_REPORT(25005, path);
  grid.Allocate(w.nRow, w.nCol);
  double* out = grid.GetWritableData();

  CGrdProgress progress(ProgressText("Reading", GetFileNamePart(grid.GetFileName())).c_str(), 3, 300);
  double value;
  // Text values have no fixed width, so unwanted ones cannot be jumped over by a seek; they are
  // scanned and thrown away.
  auto skip = [&](long long k) {
    for (long long n = 0; n < k; ++n)
      if (!in.ScanDouble(value)) return false;
    return true;
  };
  if (!skip(static_cast<long long>(h.nCol) * w.firstRow)) return GRD_REPORT(25005, path);
  for (int i = 0; i < w.nRow; ++i) {
    if (!progress.SetProgress(i, w.nRow)) return false;
    if (!skip(w.firstCol)) return GRD_REPORT(25005, path);
    double* row = out + static_cast<long long>(i) * w.nCol;
    for (int j = 0; j < w.nCol; ++j) {
      if (!in.ScanDouble(row[j])) return GRD_REPORT(25005, path);
      // No skip after the last kept column; the skip at the end of the row counts on standing
      // right behind that value.
      if (j + 1 < w.nCol && !skip(w.colStep - 1)) return GRD_REPORT(25005, path);
    }
    // Values left in this row plus the rows left out by the step. With 11 columns, rowStep 2,
    // firstCol 2 and 3 kept columns at step 3: 22 - 2 - 6 - 1 = 13, that is 2 to finish the row
    // and 11 for the next one.
    if (i + 1 < w.nRow &&
        !skip(static_cast<long long>(w.rowStep) * h.nCol - w.firstCol - static_cast<long long>(w.nCol - 1) * w.colStep - 1))
      return GRD_REPORT(25005, path);
  }
  if (window) grid.UpdateZLimits();
  return true;
}

bool WriteBinaryGrid(CGrid& grid, const char* path) {
  // Tested before the file is opened, so a grid without nodes leaves an existing file untouched.
  if (!grid.GetData()) GRD_THROW(-1);
  CGrdFile file;
  if (!file.Open(path, GRD_FILE_WRITE | GRD_FILE_CREATE | GRD_FILE_BINARY)) return GRD_REPORT(25004, path);
  CGrdProgress progress(ProgressText("Writing", GetFileNamePart(path)).c_str(), 3, 300);
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  // 4 bytes of magic, 4 of counts and 48 of limits, in the layout that ParseBinaryHeader reads
  // back.
  unsigned char header[56];
  std::memcpy(header, "DSBB", 4);
  const std::int16_t counts[2] = {static_cast<std::int16_t>(nCol), static_cast<std::int16_t>(nRow)};
  const double limits[6] = {grid.GetXMin(), grid.GetXMax(), grid.GetYMin(), grid.GetYMax(), grid.GetZMin(), grid.GetZMax()};
  std::memcpy(header + 4, counts, 4);
  std::memcpy(header + 8, limits, 48);
  bool ok = WriteAll(file.GetHandle(), header, sizeof header);
  const double* nodes = grid.GetData();
  std::vector<float> row(static_cast<std::size_t>(nCol));
  return WriteGridRows(file, path, progress, nRow, ok, [&](int i) {
    const double* src = nodes + static_cast<long long>(i) * nCol;
    // Nodes are stored in single precision, so about 7 significant digits survive a write and a
    // read.
    for (int j = 0; j < nCol; ++j) row[static_cast<std::size_t>(j)] = static_cast<float>(src[j]);
    return WriteAll(file.GetHandle(), row.data(), row.size() * 4);
  });
}

bool WriteTextGrid(CGrid& grid, const char* path) {
  if (!grid.GetData()) GRD_THROW(-1);
  // Written with CR LF line ends, as a text-mode stream writes them.
  CGrdStdioFile file;
  // Opened in binary mode because TextOut supplies the CR itself; a translating stream would add a
  // second one.
  if (!file.Open(path, GRD_FILE_WRITE | GRD_FILE_CREATE | GRD_FILE_BINARY)) return GRD_REPORT(25004, path);
  CGrdProgress progress(ProgressText("Writing", GetFileNamePart(path)).c_str(), 3, 300);
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  std::FILE* f = file.GetStream();
  TextOut out;
  char counts[64];
  // Columns come before rows, the order ScanTextHeader expects.
  std::snprintf(counts, sizeof counts, "DSAA\r\n%d %d\r\n", nCol, nRow);
  out.Text(counts);
  const double limits[6] = {grid.GetXMin(), grid.GetXMax(), grid.GetYMin(), grid.GetYMax(), grid.GetZMin(), grid.GetZMax()};
  for (int k = 0; k < 6; k += 2) {
    out.Number(limits[k]);
    out.Char(' ');
    out.Number(limits[k + 1]);
    out.Line();
  }
  // The header is written out before the rows, and its result decides whether WriteGridRows starts
  // at all.
  bool ok = out.Flush(f);
  const double* nodes = grid.GetData();
  return WriteGridRows(file, path, progress, nRow, ok, [&](int i) {
    const double* src = nodes + static_cast<long long>(i) * nCol;
    for (int j = 0; j < nCol; ++j) {
      out.Number(src[j]);
      out.Char(' ');
      // At most ten values go on a line. A row of 23 columns takes lines of 10, 10 and 3.
      if ((j + 1) % 10 == 0) out.Line();
    }
    // Ends a partly filled line. With 20 columns the loop has already ended the last one, and
    // another would leave two empty lines instead of one.
    if (nCol % 10 != 0) out.Line();
    // An empty line separates the grid rows.
    out.Line();
    return out.Flush(f);
  });
}

bool WriteXYZGrid(CGrid& grid, const char* path) {
  if (!grid.GetData()) GRD_THROW(-1);
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_WRITE | GRD_FILE_CREATE | GRD_FILE_BINARY)) return GRD_REPORT(25004, path);
  CGrdProgress progress(ProgressText("Writing", GetFileNamePart(path)).c_str(), 3, 300);
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xSize = grid.GetXSize(), ySize = grid.GetYSize();
  std::FILE* f = file.GetStream();
  TextOut out;
  const double* nodes = grid.GetData();
  // The format has no header, so nothing can have failed before the first row.
  bool ok = true;
  return WriteGridRows(file, path, progress, nRow, ok, [&](int i) {
    // Found from the row index, not by adding ySize repeatedly, which would let rounding errors
    // grow. All nodes of the row share it.
    const double y = grid.GetYMin() + i * ySize;
    const double* src = nodes + static_cast<long long>(i) * nCol;
    for (int j = 0; j < nCol; ++j) {
      out.Number(grid.GetXMin() + j * xSize);
      out.Char(' ');
      out.Number(y);
      out.Char(' ');
      // Blank nodes are not left out: every node gets a line with its stored value.
      out.Number(src[j]);
      out.Line();
    }
    return out.Flush(f);
  });
}

}  // namespace grd
