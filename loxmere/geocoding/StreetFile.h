// The program's own per-county street file (".STR"): a 278-byte header, the
// county's ZIP table, an index of name record offsets and the name records
// (standardised name, type, address ranges grouped by ZIP, polylines), all
// little-endian without padding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geocoding/GeoCoding.h"

constexpr uint16_t kStreetFileTag = 4139;
constexpr int kStreetFileHeaderSize = 278;
constexpr int kStreetZipRecordSize = 22;
constexpr char kStreetFileText[] = "Converted street data of one county file";

struct StreetFileHeader {
  uint16_t tag = kStreetFileTag;
  uint16_t version = 1;
  int32_t zipCount = 0;
  int32_t nameCount = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
  char countyCode[6] = {};
  char stateName[32] = {};
  char countyName[64] = {};
  char text[41] = {};
  int32_t indexOffset = 0;
  int32_t firstRecordOffset = 0;

  void ToBytes(unsigned char out[kStreetFileHeaderSize]) const;
  void FromBytes(const unsigned char in[kStreetFileHeaderSize]);
};

struct StreetZipRecord {
  char zip[6] = {};
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct AddressRange {
  int32_t first = 0;
  int32_t last = 0;
  uint16_t polyline = 0;
};

struct StreetZipGroup {
  char zip[6] = {};
  std::vector<AddressRange> odd;
  std::vector<AddressRange> even;
};

struct FPOINT {
  float x;
  float y;
};
using FloatPolyline = std::vector<FPOINT>;

struct StreetNameRecord {
  std::string name;
  char type[5] = {};
  std::vector<StreetZipGroup> groups;
  std::vector<FloatPolyline> polylines;
};

// An open street file; the handle of a run.
// The file is read into memory when opened (a county's file is small and is
// searched record after record) and read through a stream over that copy.
struct StreetFileHandle {
  std::FILE* file = nullptr;
  std::vector<char> data;
  ~StreetFileHandle() { Close(); }
  void Close() {
    if (file) std::fclose(file);
    file = nullptr;
    data.clear();
    data.shrink_to_fit();
  }
  bool IsOpen() const { return file != nullptr; }
};

bool OpenStreetFile(const std::string& path, StreetFileHandle& handle, StreetFileHeader* header);
bool LoadStreetFileIndex(const std::string& path, StreetFileHandle& handle, StreetFileHeader* header,
                         std::vector<StreetZipRecord>* zips, std::vector<int32_t>* index);
bool OpenCountyStreetFile(const std::string& folder, const std::string& countyCode, std::string& currentPath,
                          StreetFileHandle& handle, StreetFileHeader* header, std::vector<StreetZipRecord>* zips,
                          std::vector<int32_t>* index, std::string* errorText);
int FindStreetNameIndex(StreetFileHandle& handle, const std::vector<int32_t>& index, const std::string& name,
                        size_t prefixLength);
bool ReadStreetZipGroups(StreetFileHandle& handle, bool search, const std::string& zip, bool stopAtMatch,
                         std::vector<StreetZipGroup>* groups, int* matched);
int FindStreetRecord(std::vector<StreetZipGroup>* groups, int* matched, StreetFileHandle& handle,
                     const std::vector<int32_t>& index, const GeocodeRecord& record, const std::string& name,
                     std::vector<FloatPolyline>* polylines);
// Reads the name record at the file position (the street map and the
// options dialog walk the records in file order). False on a short read or
// a stored name longer than 255 characters.
bool ReadStreetNameRecord(StreetFileHandle& handle, StreetNameRecord* record);
// Writes the street file at outputPath; false on any short write, in which
// case no file is left at outputPath (an older file there stays).
bool WriteStreetFile(const std::string& sourcePath, const std::string& outputPath, const StreetFileHeader& header,
                     const std::vector<StreetNameRecord>& names, const std::vector<StreetZipRecord>& zips);
