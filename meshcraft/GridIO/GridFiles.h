// Grid files: detection by content, header descriptions, reading (whole or a
// window of rows and columns) and writing in the writable formats.
#pragma once

#include <cstdint>
#include <string>

#include "meshcraft/Grid.h"

namespace grd {

// Format codes (the value of GetGridFileType and of a grid's file format).
enum GridFileCode {
  GRID_FILE_MISSING = -1,
  GRID_FILE_UNKNOWN = 0,
  GRID_FILE_BINARY = 1,   // "DSBB"
  GRID_FILE_TEXT = 2,     // "DSAA"
  GRID_FILE_XYZ = 3,      // written only
  GRID_FILE_USGS_DEM = 4,
  GRID_FILE_GTOPO30 = 5,
  GRID_FILE_TAGGED = 6,   // "DSRB"
  GRID_FILE_SDTS = 7,
  GRID_FILE_DTED = 8,
};

// The window of a read. Valid when 0 <= firstRow < lastRow < the file's row
// count and rowStep >= 1, and the same for the columns. Rows count from the
// file's yMin (row 0 is the southern row).
struct SubGrid {
  std::int32_t firstRow;
  std::int32_t lastRow;
  std::int32_t rowStep;
  std::int32_t firstCol;
  std::int32_t lastCol;
  std::int32_t colStep;
};

int GetGridFileType(const char* path);
bool GetGridInfo(const char* path, std::string& text);
int ConvertToExportFormat(int code);

// The grid's file operations: ImportHeader, Import and Export of the grid.
bool ImportGridHeader(CGrid& grid, const char* path);
bool ImportGrid(CGrid& grid, const char* path, SubGrid* window);
bool ExportGrid(CGrid& grid, const char* path, int format, bool updateZLimits);

}  // namespace grd
