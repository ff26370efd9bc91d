/*
 * Each table kind has one slot holding a worksheet pointer and a flag telling whether it was read
 * here. Loading fills an empty slot from disk, and GetLookupTable hands out the pointer without
 * loading, so callers load first or handle null. Replacing and releasing both go through
 * SetLookupTable, which destroys only sheets read here.
 */
#include "link/LookupTables.h"

#include "afx/Input.h"
#include "base/DataFiles.h"
#include "core/Messages.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"

namespace {

struct Table {
  LXWksDoc* sheet = nullptr;
  bool owned = false;  // read here (deleted at exit) or put in place
};
Table g_tables[LOOKUP_TABLE_COUNT];

// Guards the array indexes: kinds 0 to 2 pass, while -1 and 3 (the count itself) do not.
bool ValidKind(int kind) { return kind >= 0 && kind < LOOKUP_TABLE_COUNT; }

}  // namespace

const char* LookupTableFileName(int kind)
{
  static const char* const kNames[LOOKUP_TABLE_COUNT] = {"ExtendedZIP5.CSV", "AlternateFIPS4ZIP.CSV",
                                                         "CityState.CSV"};
  return ValidKind(kind) ? kNames[kind] : "";
}

bool LoadLookupTable(int kind)
{
  if (!ValidKind(kind))
    return false;
  if (g_tables[kind].sheet)
    return true;
  const char* name = LookupTableFileName(kind);
  CString path;
  if (!FindDataFileString(name, path, true)) {
    SET_ERRLOC();
    ReportError(5015, name);
    return false;
  }
  CWaitCursor wait;
  LXWksDoc* sheet = GetWorksheetWindows().NewDocument();
  if (!sheet)
    return false;
  if (!OpenDataFileIntoWorksheet(sheet, path)) {
    GetWorksheetWindows().Destroy(sheet);
    return false;
  }
  g_tables[kind] = Table{sheet, true};
  return true;
}

bool LoadZipLookupTable() { return LoadLookupTable(LOOKUP_ZIP); }
bool LoadFipsZipTable() { return LoadLookupTable(LOOKUP_FIPS_ZIP); }
bool LoadCityStateTable() { return LoadLookupTable(LOOKUP_CITY_STATE); }

LXWksDoc* GetLookupTable(int kind)
{
  return ValidKind(kind) ? g_tables[kind].sheet : nullptr;
}

void SetLookupTable(int kind, LXWksDoc* table)
{
  if (!ValidKind(kind))
    return;
  // Passing the sheet already held does not destroy it, but the slot stops owning it, so deletion
  // passes to the caller.
  if (g_tables[kind].owned && g_tables[kind].sheet != table)
    GetWorksheetWindows().Destroy(g_tables[kind].sheet);
  g_tables[kind] = Table{table, false};
}

void ReleaseLookupTables()
{
  // Tables put in place by a caller are only forgotten; a second call finds empty slots and
  // destroys nothing.
  for (int kind = 0; kind < LOOKUP_TABLE_COUNT; ++kind)
    SetLookupTable(kind, nullptr);
}
