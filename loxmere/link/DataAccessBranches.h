// The branch of the data road that needs the data-access library: database
// files as layer data. Until that library is present it answers through
// this one interface, which says so.
#pragma once

class PlotLayer;

class DataAccessBranches {
 public:
  virtual ~DataAccessBranches() = default;
  // Whether the data-access library is there (database files are then
  // ".MDB", ".DB" and ".SQLITE"; without it they go to the worksheet engine).
  virtual bool IsPresent() const { return false; }
  virtual bool OpenDatabaseForLayer(PlotLayer* layer, const char* path);
};

DataAccessBranches& GetDataAccessBranches();
// Installs the branches of the data-access library (null: none again).
void SetDataAccessBranches(DataAccessBranches* branches);
// ".MDB", ".DB" or ".SQLITE" (without case) while the library is present.
bool IsDatabaseFileName(const char* path);
// The text every branch reports while the library is missing.
constexpr const char kNoDataAccessLibrary[] = "no data-access library";
