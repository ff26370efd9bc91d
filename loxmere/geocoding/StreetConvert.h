// Conversion of per-county street sources (".gbs") into street files
// (".STR"), with the street types met collected into STREETTYPE.ABB and one
// line per ZIP code appended to ZIPFIPS.dat.
#pragma once

#include <string>
#include <vector>

#include "geocoding/StreetFile.h"

constexpr int kStreetSourceHeaderSize = 266;
constexpr int kStreetSourceRecordSize = 57;

bool ConvertStreetSourceFile(CGeocoder& rules, const std::string& sourcePath);
// A single path, or a folder followed by file names, each ending with a NUL
// and the list with a second NUL.
bool ConvertStreetSourceFiles(const std::string& fileList);
// The same with a rule set the caller loaded (its street type list is saved).
bool ConvertStreetSourceFilesWith(CGeocoder& rules, const std::string& fileList);
// The command: the file dialog, the conversion and its report.
void OnConvertStreetSources();
// The file list of a multiple-selection file dialog from its file name box:
// one path gives the path, several quoted paths of one folder give the
// folder followed by each name; every entry ends with a NUL and the list
// with a second one. Paths of several folders make no such list: empty.
std::string StreetSourceListFromFileBox(const std::string& fileNameBox);

bool AppendZipFipsLines(const std::string& path, const std::vector<StreetZipRecord>& zips,
                        const std::string& countyCode, const std::string& countyName, const std::string& stateName);
int FindOrAddStreetName(std::vector<StreetNameRecord>& names, const std::string& name, bool* added);
int FindOrAddZipRecord(std::vector<StreetZipRecord>& zips, const char* zip);
int FindOrAddZipGroup(std::vector<StreetZipGroup>& groups, const char* zip);
void ReverseFloatPoints(int count, FPOINT* points);
// The position of a new range among ranges sorted by first number (an equal
// first number goes before the existing one); the geocoder's range search.
int FindRangeIndex(const std::vector<AddressRange>& ranges, double number);

// The output folder of a source folder: a component named GBS becomes STR.
std::string StreetOutputFolder(const std::string& sourceFolder);
std::string StreetOutputPath(const std::string& sourcePath);
