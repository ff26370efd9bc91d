// The three lookup tables that geocoding and pin maps read: ZIP codes with
// their coordinates ("ExtendedZIP5.CSV"), the alternate county codes of ZIP
// codes ("AlternateFIPS4ZIP.CSV") and cities with their states and
// coordinates ("CityState.CSV"). Each is found through the data-file search
// and read once into a hidden worksheet kept for the rest of the run.
#pragma once

class LXWksDoc;

enum LookupTableKind { LOOKUP_ZIP = 0, LOOKUP_FIPS_ZIP = 1, LOOKUP_CITY_STATE = 2, LOOKUP_TABLE_COUNT = 3 };

// The file name of a table ("ExtendedZIP5.CSV" ...).
const char* LookupTableFileName(int kind);
// Loads the table once: true at once when it is loaded; 5015 naming the
// file when it is not found; false when it cannot be read (nothing kept, so
// the next call tries again).
bool LoadLookupTable(int kind);
bool LoadZipLookupTable();
bool LoadFipsZipTable();
bool LoadCityStateTable();
// The loaded table, null when it is not loaded.
LXWksDoc* GetLookupTable(int kind);
// Puts a table in place of the file (null forgets it, so that the next use
// reads the file); a table put in place is the caller's to delete.
void SetLookupTable(int kind, LXWksDoc* table);
// Deletes the tables this library read (program exit).
void ReleaseLookupTables();
