// Address matching and batch geocoding: the ZIP lookup tables, the matching
// of records against the county street files, the placement of a house
// number along its address range, crossings of two streets, and the batch
// driver that writes longitude, latitude and a result text per worksheet row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geocoding/GeoCoding.h"
#include "geocoding/StreetFile.h"

// The worksheet cells the geocoder reads and writes (0-based rows and
// columns). The program's linked worksheets and the ZIP tables come through
// it, and so does a plain table in memory.
class GeocodeCells {
public:
  virtual ~GeocodeCells() = default;
  virtual bool UsedRange(int* firstRow, int* firstColumn, int* lastRow, int* lastColumn) = 0;
  // 0 empty, 1 number, 2 text.
  virtual int CellType(int row, int column) = 0;
  // The cell as displayed (empty for an empty cell).
  virtual std::string CellText(int row, int column) = 0;
  virtual bool CellNumber(int row, int column, double* value) = 0;
  virtual void SetNumber(int row, int column, double value) = 0;
  virtual void SetText(int row, int column, const std::string& text) = 0;
};

// A table of cells in memory: texts that read as numbers count as numbers
// only where they were stored as numbers.
class MemoryCells : public GeocodeCells {
public:
  bool UsedRange(int* firstRow, int* firstColumn, int* lastRow, int* lastColumn) override;
  int CellType(int row, int column) override;
  std::string CellText(int row, int column) override;
  bool CellNumber(int row, int column, double* value) override;
  void SetNumber(int row, int column, double value) override;
  void SetText(int row, int column, const std::string& text) override;
  // Comma-separated text (quotes allowed); every field is stored as text,
  // a text that reads as a number also answers CellNumber.
  bool LoadCsv(const std::string& text);
  int RowCount() const { return static_cast<int>(m_rows.size()); }

private:
  struct Cell {
    int type = 0;
    std::string text;
    double number = 0;
  };
  Cell* At(int row, int column, bool create);
  std::vector<std::vector<Cell>> m_rows;
};

// Result codes.
enum {
  kGeoExact = 1,
  kGeoApproximated = 2,
  kGeoZipCentroid = 3,
  kGeoNoMatch = 0,
  kGeoNoExactMatch = -1,
  kGeoStreetNotFound = -2,
  kGeoUnsupported = -3,
  kGeoCantFindFile = -4,
  kGeoReadError = -5,
};
const char* ResultCodeText(int code);

// The eight report counters, in the report's order.
struct GeocodeCounters {
  int exact = 0, approximated = 0, zipCentroid = 0, noExactMatch = 0, noMatch = 0, noStreet = 0,
      cantFindFile = 0, notSupported = 0;
  int Total() const {
    return exact + approximated + zipCentroid + noExactMatch + noMatch + noStreet + cantFindFile + notSupported;
  }
};
void CountResultCode(GeocodeCounters& counters, int code);
std::string FormatGeocodeReport(const GeocodeCounters& counters);

// ZIP lookup tables ("ExtendedZIP5.CSV", "AlternateFIPS4ZIP.CSV"): loaded
// once on demand through the loader and kept; tests put tables in place.
using ZipTableLoader = std::unique_ptr<GeocodeCells> (*)(const char* fileName);
void SetZipTableLoader(ZipTableLoader loader);
// Puts tables in place (null forgets one, so that the next use loads it).
void SetZipLookupTables(std::unique_ptr<GeocodeCells> extended, std::unique_ptr<GeocodeCells> alternate);
// The loader of the program: the file through the data-file search, read as
// comma-separated text; null (after 5015 naming the file) when missing.
std::unique_ptr<GeocodeCells> LoadZipTableFile(const char* fileName);
void ResetZipRowHint();

struct GeoPoint {
  double x = DBL_MAX;
  double y = DBL_MAX;
  bool Known() const { return x != DBL_MAX && y != DBL_MAX; }
};

bool FindZipCandidates(GeocodeRecord* record, GeoPoint* centroid, bool withNames);
bool FindZipByCityState(GeocodeRecord* record, bool withNames);
bool FindZipLookupRows(std::vector<StringPair>* pairs, const std::string& countyCode, std::string* countyName);

// One run's open street file.
struct StreetRunState {
  std::string currentCounty;  // the county whose file is open
  std::string currentPath;
  StreetFileHandle handle;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
};

struct GeocodeOutput {
  GeocodeCells* cells = nullptr;
  int longitudeColumn = 0;
  int latitudeColumn = 1;
  bool writeResultText = false;
  int resultColumn = 2;
};

bool GeocodeOneRecord(GeocodeRecord* record, const GeocodeOutput& out, const std::string& dataFolder,
                      StreetRunState& state, bool closestMatch, bool centroidIfUnsupported, bool centroidIfUnmatched,
                      bool intersection);
int GeocodeStreetAddress(StreetRunState& state, GeocodeRecord* record, bool closestMatch, GeoPoint* position,
                         bool intersection);
int GeocodeIntersection(StreetRunState& state, GeocodeRecord* record, const std::vector<StreetZipGroup>& groups,
                        int matched, const std::vector<FloatPolyline>& polylines, bool closestMatch,
                        GeoPoint* position);
int LocateAddressOnStreet(const std::vector<FloatPolyline>& polylines, const GeocodeRecord& record,
                          const std::vector<StreetZipGroup>& groups, int matched, bool closestMatch,
                          GeoPoint* position);
int LocateInZipGroup(const StreetZipGroup& group, const GeocodeRecord& record,
                     const std::vector<FloatPolyline>& polylines, bool even, GeoPoint* position, double* distance);
int InterpolateAlongPolyline(const FPOINT* points, int count, double number, int first, int last,
                             GeoPoint* position);
bool IntersectStreets(const std::vector<const FloatPolyline*>& a, const std::vector<const FloatPolyline*>& b,
                      GeoPoint* position);
bool InsertRecordByZip(std::vector<GeocodeRecord>& records, GeocodeRecord record, bool allowDuplicates);

struct GeocodeSettings {
  int sourceType = 0;  // 0 street files, 1 vendor files, 2 shapefiles
  std::string dataFolder;
  int addressColumn = 0;
  bool separateColumns = false;
  bool secondAddressUsed = false;
  int secondAddressColumn = 0;
  int cityColumn = 1, stateColumn = 2, zipColumn = 3;
  bool labelFirstRow = true;
  int longitudeColumn = 4, latitudeColumn = 5;
  bool writeResultText = false;
  int resultColumn = 6;
  bool closestMatch = true;
  bool zipCentroidFallback = true;
  bool interactive = true;
};

// The driver of the three sources; false after a failed check (reported)
// or when cancelled, true with the report text otherwise.
bool GeocodeRecords(const GeocodeSettings& settings, GeocodeCells* cells, std::string* reportText,
                    GeocodeCounters* countersOut = nullptr);
// The records of one run, prepared from the worksheet (tests and the
// interactive dialog use them).
bool PrepareGeocodeRecords(const GeocodeSettings& settings, GeocodeCells* cells, CGeocoder& rules,
                           std::vector<GeocodeRecord>* records, GeocodeCounters* counters);
// The street names of a parsed record as a run compares them: standardised
// with truncation and cut after their street type.
void StandardizeRecordStreets(const CGeocoder& rules, GeocodeRecord* record);
// Source of the program's own street files.
bool GeocodeAllStreetRecords(std::vector<GeocodeRecord>& records, const GeocodeOutput& out,
                             const std::string& dataFolder, bool closestMatch, bool centroidFallback);
