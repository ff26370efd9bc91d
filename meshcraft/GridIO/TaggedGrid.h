// The tagged binary grid ("DSRB"): sections of an 8-byte header {tag, length}
// and their data, little-endian; full double nodes, the blank value and the
// grid's faults.
#pragma once

#include <cstdint>
#include <string>

#include "meshcraft/GrdFile.h"
#include "meshcraft/GridIO/GridFiles.h"

namespace grd {

// Section tags: four characters in file order read as a little-endian int32.
enum : std::int32_t {
  DSRB_TAG_HEADER = 0x42525344,  // "DSRB"
  DSRB_TAG_GRID = 0x44495247,    // "GRID"
  DSRB_TAG_DATA = 0x41544144,    // "DATA"
  DSRB_TAG_FAULTS = 0x49544C46,  // "FLTI"
};

struct DsrbSectionHeader {
  std::int32_t tag;
  std::int32_t length;
};

class CGrdTaggedFile : public CGrdFile {
 public:
  bool IsTaggedGrid(const char* path);
  // Reads section headers from the current position, skipping the data of
  // every other section; false at a header that cannot be read whole or at a
  // negative length.
  bool FindSection(std::int32_t tag, DsrbSectionHeader& header);
  bool MatchSection(std::int32_t tag, std::int64_t length);
  bool ReadSection(std::int32_t tag, void* buffer, std::int32_t length);
  void WriteSection(std::int32_t tag, std::int32_t length, const void* data);
};

bool IsTaggedGrid(const char* path);
bool ReadGridHeader(const char* path, CGrid& grid);
bool ReadTaggedGrid(const char* path, CGrid& grid, SubGrid* window);
bool WriteTaggedGrid(CGrid& grid, const char* path);
bool GetTaggedGridInfo(const char* path, std::string& text);

// The information text of the tagged, text and binary grids.
void FormatGridInfo(const char* path, const CGrid& grid, std::string& text);

}  // namespace grd
