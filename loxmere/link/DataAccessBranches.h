// The branch of the data road that needs the data-access library: database
// files as layer data. Until that library is present it answers through
// this one interface, which says so.
#pragma once

class LXWksDoc;
class PlotLayer;

class DataAccessBranches {
 public:
  virtual ~DataAccessBranches() = default;
  // Whether the data-access library is there (database files are then
  // ".MDB", ".DB" and ".SQLITE"; without it they go to the worksheet engine).
  virtual bool IsPresent() const { return false; }
  // The table named (when the database has it; else the one named like the
  // file, else the one the user picks) as the layer's data.
  virtual bool OpenDatabaseForLayer(PlotLayer* layer, const char* path, const char* tableName = "");
  // The layer's table read again from its open connection into its
  // worksheet.
  virtual bool ReloadLayerTable(PlotLayer* layer);
  // A table of the database (chosen as for the layer's data) read into a new
  // location worksheet of the layer; the connection is closed after.
  virtual bool OpenLocationTable(PlotLayer* layer, const char* path, const char* tableName);
  // A table of the database (named like the file, else the one the user
  // picks) written into the worksheet from startRow on, the connection
  // closed after; end: the row after the last record. With `name` the
  // worksheet takes the default title and the database's path.
  virtual bool ReadTableIntoWorksheet(LXWksDoc* worksheet, const char* path, int startRow, bool name, int* end);
};

DataAccessBranches& GetDataAccessBranches();
// Installs the branches of the data-access library (null: none again).
void SetDataAccessBranches(DataAccessBranches* branches);
// ".MDB", ".DB" or ".SQLITE" (without case) while the library is present.
bool IsDatabaseFileName(const char* path);
// The text every branch reports while the library is missing.
constexpr const char kNoDataAccessLibrary[] = "no data-access library";
