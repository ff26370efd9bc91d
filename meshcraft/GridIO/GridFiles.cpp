// Grid file detection, information and import/export dispatch.
#include "meshcraft/GridIO/GridFiles.h"

#include <cstring>

#include "meshcraft/GrdError.h"
#include "meshcraft/GridIO/DSGrid.h"
#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridIOUtil.h"
#include "meshcraft/GridIO/TaggedGrid.h"

namespace grd {
namespace {

// Recognizes the format of a grid file by its content and passes the work to the reader or writer
// for that format. The code from GetGridFileType drives the switches for information, header and
// node reading; the import functions turn away missing and unknown files first, so a code without
// a reader throws here. ImportGrid stores the path and format in the grid before reading, because
// a reader such as ImportDted takes its path from there. Export uses its own, smaller set of
// formats.
bool ReadHeaderOf(int code, const char* path, CGrid& grid) {
  switch (code) {
    case GRID_FILE_BINARY:
    case GRID_FILE_TEXT: return ReadGridHeaderDS(path, grid);
    case GRID_FILE_USGS_DEM: return ImportUsgsDemHeader(path, grid);
    case GRID_FILE_GTOPO30: return ImportGtopo30Header(path, grid);
    case GRID_FILE_TAGGED: return ReadGridHeader(path, grid);
    case GRID_FILE_SDTS: return ImportSdtsHeader(path, grid);
    case GRID_FILE_DTED: return ImportDtedHeader(path, grid);
    default: GRD_THROW(-1);
  }
}

}  // namespace

// The first match wins, so the order of the tests decides. A file shorter than four bytes skips
// the two magic comparisons but still goes through the other tests. GRID_FILE_XYZ is not a
// possible result.
int GetGridFileType(const char* path) {
  if (!FileExists(path)) return GRID_FILE_MISSING;
  char magic[4];
  if (ReadFilePrefix(path, 0, magic, 4) == 4) {
    if (std::memcmp(magic, "DSBB", 4) == 0) return GRID_FILE_BINARY;
    if (std::memcmp(magic, "DSAA", 4) == 0) return GRID_FILE_TEXT;
  }
  if (IsUsgsDemFile(path)) return GRID_FILE_USGS_DEM;
  if (IsGtopo30File(path)) return GRID_FILE_GTOPO30;
  if (IsTaggedGrid(path)) return GRID_FILE_TAGGED;
  if (IsSdtsFile(path)) return GRID_FILE_SDTS;
  if (IsDtedFile(path)) return GRID_FILE_DTED;
  return GRID_FILE_UNKNOWN;
}

// A missing or unknown file gives false without a report from here, unlike in the import
// functions.
bool GetGridInfo(const char* path, std::string& text) {
  switch (GetGridFileType(path)) {
    case GRID_FILE_MISSING:
    case GRID_FILE_UNKNOWN: return false;
    case GRID_FILE_BINARY:
    case GRID_FILE_TEXT: return GetGridInfoDS(path, text);
    case GRID_FILE_USGS_DEM: return GetUsgsDemInfo(path, text);
    case GRID_FILE_GTOPO30: return GetGtopo30Info(path, text);
    case GRID_FILE_TAGGED: return GetTaggedGridInfo(path, text);
    case GRID_FILE_SDTS: return GetSdtsInfo(path, text);
    case GRID_FILE_DTED: return GetDtedInfo(path, text);
    default: GRD_THROW(-1);
  }
}

// Maps a code that ExportGrid cannot write to the tagged format: DTED (8) becomes 6, as do the
// missing and unknown codes.
int ConvertToExportFormat(int code) {
  return (code == GRID_FILE_BINARY || code == GRID_FILE_TEXT || code == GRID_FILE_XYZ) ? code : GRID_FILE_TAGGED;
}

bool ImportGridHeader(CGrid& grid, const char* path) {
  const int code = GetGridFileType(path);
  if (code == GRID_FILE_UNKNOWN) return GRD_REPORT(25016, path);
  if (code == GRID_FILE_MISSING) return GRD_REPORT(25003, path);
  if (!ReadHeaderOf(code, path, grid)) return false;
  // Reached only after the header was read, so a failed read keeps the former file name and
  // format.
  grid.DecRef();
  grid.SetFileFormat(code);
  grid.SetFileName(path);
  return true;
}

bool ImportGrid(CGrid& grid, const char* path, SubGrid* window) {
  const int code = GetGridFileType(path);
  // A grid that holds the whole lattice of the same file is not read again
  // (names compare as the file system does).
  // A windowed read always reads, and so does a full read over nodes that
  // came from a window (the lattice then differs from the file's).
  if (!window && grid.GetData() && std::strcmp(path, grid.GetFileName()) == 0 && code > GRID_FILE_UNKNOWN) {
    // A separate grid receives the header, so the comparison leaves the loaded one unchanged.
    CGrid header;
    if (!ReadHeaderOf(code, path, header)) {
      grid.DecRef();
      return false;
    }
    // The limits are compared exactly; any difference falls through to a fresh read. The z range
    // takes no part.
    if (header.GetNRow() == grid.GetNRow() && header.GetNCol() == grid.GetNCol() &&
        header.GetXMin() == grid.GetXMin() && header.GetXMax() == grid.GetXMax() &&
        header.GetYMin() == grid.GetYMin() && header.GetYMax() == grid.GetYMax())
      return true;
  }
  if (code == GRID_FILE_MISSING) return GRD_REPORT(25003, path);
  if (code == GRID_FILE_UNKNOWN) return GRD_REPORT(25007, path, "grid");
  grid.SetFileName(path);
  grid.SetFileFormat(code);
  bool ok = false;
  try {
    switch (code) {
      case GRID_FILE_BINARY: ok = ReadBinaryGrid(path, grid, window); break;
      case GRID_FILE_TEXT: ok = ReadTextGrid(path, grid, window); break;
      case GRID_FILE_USGS_DEM: ok = ImportUsgsDem(grid, window); break;
      case GRID_FILE_GTOPO30: ok = ImportGtopo30(grid, window); break;
      case GRID_FILE_TAGGED: ok = ReadTaggedGrid(path, grid, window); break;
      case GRID_FILE_SDTS: ok = ImportSdts(grid, window); break;
      case GRID_FILE_DTED: ok = ImportDted(grid, window); break;
      default: GRD_THROW(-1);
    }
  } catch (...) {
    // A reader that throws gets the same DecRef as one that returns false, and the caller still
    // sees the exception.
    grid.DecRef();
    throw;
  }
  if (!ok) grid.DecRef();
  return ok;
}

bool ExportGrid(CGrid& grid, const char* path, int format, bool updateZLimits) {
  // Must precede the check below, which reads the z limits.
  if (updateZLimits) grid.UpdateZLimits();
  // The negated comparisons also refuse NaN limits, which a plain xMax <= xMin would let through.
  // Equal z limits are accepted, so a flat grid can be written.
  if (!grid.GetData() || grid.GetNCol() < 2 || grid.GetNRow() < 2 || !(grid.GetXMax() > grid.GetXMin()) ||
      !(grid.GetYMax() > grid.GetYMin()) || !(grid.GetZMax() >= grid.GetZMin()))
    GRD_THROW(-1);
  switch (format) {
    case GRID_FILE_BINARY: return WriteBinaryGrid(grid, path);
    case GRID_FILE_TEXT: return WriteTextGrid(grid, path);
    case GRID_FILE_XYZ: return WriteXYZGrid(grid, path);
    case GRID_FILE_TAGGED: return WriteTaggedGrid(grid, path);
    default: GRD_THROW(-1);
  }
}

}  // namespace grd
