// Readers of the read-only elevation formats: USGS DEM, DTED, GTOPO30 and
// SDTS raster DEM. Each has a format test, an information text, a
// header-only read and a read with an optional window; the full reads take
// the file name stored in the grid by ImportGrid.
#pragma once

#include <cstdio>
#include <string>

#include "meshcraft/GridIO/GridFiles.h"

namespace grd {

class CharStream;

// USGS DEM (fixed-width text fields).
bool IsUsgsDemFile(const char* path);
bool GetUsgsDemInfo(const char* path, std::string& text);
bool ImportUsgsDemHeader(const char* path, CGrid& grid);
bool ImportUsgsDem(CGrid& grid, SubGrid* window);
// Fixed-width fields: exactly width bytes (trailing white space dropped).
bool ReadFixedField(CharStream& stream, char* buffer, int width);
bool ReadFixedInt(CharStream& stream, int width, int& value);
bool ReadFixedDouble(CharStream& stream, int width, double& value);

// DTED cells.
bool IsDtedFile(const char* path);
bool GetDtedInfo(const char* path, std::string& text);
bool ImportDtedHeader(const char* path, CGrid& grid);
bool ImportDted(CGrid& grid, SubGrid* window);
// An elevation as stored: bit 15 the sign, bits 0-14 the magnitude.
inline int DecodeDtedElevation(unsigned char high, unsigned char low) {
  int magnitude = ((high & 0x7F) << 8) | low;
  return (high & 0x80) ? -magnitude : magnitude;
}

// GTOPO30 tiles (.dem, .hdr, .stx).
bool IsGtopo30File(const char* path);
bool GetGtopo30Info(const char* path, std::string& text);
bool ImportGtopo30Header(const char* path, CGrid& grid);
bool ImportGtopo30(CGrid& grid, SubGrid* window);
int Gtopo30MinimumZ(const char* tileName, int statisticsMin, int noData);

// SDTS raster DEM transfers.
bool IsSdtsFile(const char* path);
bool GetSdtsInfo(const char* path, std::string& text);
bool ImportSdtsHeader(const char* path, CGrid& grid);
bool ImportSdts(CGrid& grid, SubGrid* window);

}  // namespace grd
