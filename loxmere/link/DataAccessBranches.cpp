/*
 * Routes database work to an installed DataAccessBranches object, or to a built-in one whose
 * operations only report that the library is missing. SetDataAccessBranches switches between them,
 * and callers fetch the current one through GetDataAccessBranches.
 */
#include "link/DataAccessBranches.h"

#include <strings.h>

#include <cstring>

#include "core/Messages.h"

namespace {

DataAccessBranches* g_branches = nullptr;

bool Missing(const char* what)
{
  SET_ERRLOC();
  return ReportError(0, "%s: %s", what, kNoDataAccessLibrary);
}

}  // namespace

bool DataAccessBranches::OpenDatabaseForLayer(PlotLayer*, const char*, const char*)
{
  return Missing("Database tables as layer data");
}

bool DataAccessBranches::ReloadLayerTable(PlotLayer*)
{
  return Missing("Database tables as layer data");
}

bool DataAccessBranches::OpenLocationTable(PlotLayer*, const char*, const char*)
{
  return Missing("Database tables as layer data");
}

bool DataAccessBranches::ReadTableIntoWorksheet(LXWksDoc*, const char*, int, bool, int*)
{
  return Missing("Database tables as layer data");
}

DataAccessBranches& GetDataAccessBranches()
{
  // The fallback object means callers get a valid reference even when nothing is installed.
  static DataAccessBranches none;
  return g_branches ? *g_branches : none;
}

void SetDataAccessBranches(DataAccessBranches* branches)
{
  // Only the pointer is kept, so the object must outlive its installation.
  g_branches = branches;
}

bool IsDatabaseFileName(const char* path)
{
  if (!path || !GetDataAccessBranches().IsPresent())
    return false;
  const char* slash = std::strrchr(path, '/');
  // Searches after the last slash, so the dot in "maps.db/readme" does not count as an extension.
  const char* dot = std::strrchr(slash ? slash : path, '.');
  return dot && (strcasecmp(dot, ".mdb") == 0 || strcasecmp(dot, ".db") == 0 || strcasecmp(dot, ".sqlite") == 0);
}
