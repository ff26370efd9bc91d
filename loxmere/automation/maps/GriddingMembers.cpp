/*
 * Scripts change a map's gridding settings here, and the layer then gets a map built from them. A
 * setter writes into the edit copy that the kind gives through its hooks, and usually ends in a
 * commit with regridding. Method parameters go through ValidateAndRegrid, while columns and
 * variable options go through RecomputeDataAndRegrid, because they change which values are
 * gridded. S_FALSE means that such a step refused and nothing was committed, though the new
 * setting stays in the edit copy. OutputFiles stands apart: it grids the edit copy at most and
 * commits nothing.
 */
#include "automation/maps/GriddingMembers.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "automation/AutoGuard.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ContourMap.h"
#include "maps/GridDriver.h"
#include "meshcraft/Data.h"
#include "thematic/SharedRecords.h"

namespace mapautomation {

namespace {

// A file that can be written at path: it is opened for appending (made
// when missing, then taken away again); 5014 names it otherwise.
void CheckWritable(const std::string& path)
{
  struct stat st {};
  // Asked before the open, because append mode creates a missing file and afterwards a new one
  // could not be told from an old one.
  const bool existed = ::stat(path.c_str(), &st) == 0;
  // Append mode keeps the content of an existing file, where a plain write mode would empty it. An
  // empty path or a directory counts as a failure without being opened.
  std::FILE* f = path.empty() || (existed && S_ISDIR(st.st_mode)) ? nullptr : std::fopen(path.c_str(), "ab");
  if (!f) {
    SET_ERRLOC();
    ThrowError(5014, path.c_str());
  }
  std::fclose(f);
  if (!existed)
    std::remove(path.c_str());
}

} // namespace

GriddingOptions& CAutoGriddedMap::Options() const { return GridBlock().options; }

// The caller has already stored its values. The duplicate rule and its filtered mark are members
// passed by address, so what the check leaves in them carries over to the next call.
HRESULT CAutoGriddedMap::ValidateAndRegrid()
{
  CurrentDocScope scope(Document(), nullptr);
  if (!ValidateGridParameters(&GridBlock(), &GridPoints(), &m_duplicateRule, &m_duplicatesFiltered, false, false))
    return S_FALSE;
  return CommitGridding(true);
}

HRESULT CAutoGriddedMap::RecomputeDataAndRegrid()
{
  CurrentDocScope scope(Document(), nullptr);
  if (!ComputeGridDataRange())
    return S_FALSE;
  // The hook runs between the new range and the commit, so whatever a kind resets in its edit copy
  // goes out with this same commit.
  OnNewDataRange();
  return CommitGridding(true);
}

// ---- the variable's data members ---------------------------------------------------------

int& CAutoGriddedMap::SheetIdColumn() const
{
  // a kind that binds the variable's members gives its sheet's ID column
  SET_ERRLOC();
  ThrowError(-1);
}

HRESULT CAutoGriddedMap::get_PIDCol(LONG* out)
{
  *out = SheetIdColumn() + 1;
  return S_OK;
}

// Scripts count columns from 1 and the sheet from 0, so a stored 0 is read back as 1. The inner
// block ends its document scope before the recompute opens its own.
HRESULT CAutoGriddedMap::put_PIDCol(LONG column)
{
  {
    CurrentDocScope scope(Document(), nullptr);
    SheetIdColumn() = CheckedColumn(column);
  }
  return RecomputeDataAndRegrid();
}

HRESULT CAutoGriddedMap::get_VarCol(LONG* out)
{
  *out = GridVariable().column + 1;
  return S_OK;
}

HRESULT CAutoGriddedMap::put_VarCol(LONG column)
{
  {
    CurrentDocScope scope(Document(), nullptr);
    GridVariable().column = CheckedColumn(column);
  }
  return RecomputeDataAndRegrid();
}

HRESULT CAutoGriddedMap::get_GlobalData(VARIANT_BOOL* out)
{
  *out = Bool(GridVariable().options & VAR_GLOBAL);
  return S_OK;
}

HRESULT CAutoGriddedMap::put_GlobalData(VARIANT_BOOL on)
{
  SetBit<WORD>(GridVariable().options, VAR_GLOBAL, IsTrue(on));
  return RecomputeDataAndRegrid();
}

HRESULT CAutoGriddedMap::get_UserLimits(VARIANT_BOOL* out)
{
  *out = Bool(GridVariable().options & VAR_USER_LIMITS);
  return S_OK;
}

HRESULT CAutoGriddedMap::get_UserLimitMinVal(double* out)
{
  *out = GridVariable().userMin;
  return S_OK;
}

HRESULT CAutoGriddedMap::get_UserLimitMaxVal(double* out)
{
  *out = GridVariable().userMax;
  return S_OK;
}

HRESULT CAutoGriddedMap::SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
{
  VariableSpec& v = GridVariable();
  SetBit<WORD>(v.options, VAR_USER_LIMITS, IsTrue(apply));
  // Switching the limits off clears only the option bit. After limits of 0 and 100, a call with
  // apply false and the values 5 and 10 leaves 0 and 100 stored here.
  if (IsTrue(apply)) {
    v.userMin = minVal;
    v.userMax = maxVal;
  }
  return RecomputeDataAndRegrid();
}

HRESULT CAutoGriddedMap::PlainCommit()
{
  CurrentDocScope scope(Document(), nullptr);
  CommitEdit(nullptr, 0, false, false);
  return S_OK;
}

// The result goes into a local block and replaces the edit copy's block only on success, so a
// failed gridding does not overwrite the grid already there.
void CAutoGriddedMap::GridWithSheetIdColumn()
{
  GridSource& s = GridBlock();
  if (!s.flag5 && s.grid.HasNodes())
    return; // the request waits for the next gridding
  PlotLayer* layer = Layer();
  CurrentDocScope scope(Document(), nullptr);
  const int idColumn = layer->m_idColumn;
  layer->m_idColumn = SheetIdColumn();
  GridSource gridded;
  bool ok = false;
  try {
    ok = GridLayerValues(&s, GridVariable(), layer, false, &gridded);
  } catch (...) {
    // The layer's own ID column must come back on this path too, or an error would leave the layer
    // with the sheet's column.
    layer->m_idColumn = idColumn;
    throw;
  }
  layer->m_idColumn = idColumn;
  if (ok)
    s = gridded;
}

// ---- grid size and method ----------------------------------------------------------------

HRESULT CAutoGriddedMap::get_GridRowSize(LONG* out)
{
  *out = GridBlock().rows;
  return S_OK;
}

HRESULT CAutoGriddedMap::get_GridColSize(LONG* out)
{
  *out = GridBlock().columns;
  return S_OK;
}

HRESULT CAutoGriddedMap::SetGridSize(LONG rows, LONG columns)
{
  // the sizes the gridding page accepts: a grid of a billion nodes is never
  // allocated, a size under two never reaches the method
  CheckNumericArgument(0, rows, 4, 2, 10000);
  CheckNumericArgument(1, columns, 4, 2, 10000);
  // Both sizes have passed before either is stored, so a refused column count leaves the row count
  // alone. The largest grid is 10000 by 10000, or 100 million nodes.
  GridSource& s = GridBlock();
  s.rows = rows;
  s.columns = columns;
  CurrentDocScope scope(Document(), nullptr);
  return CommitGridding(true);
}

HRESULT CAutoGriddedMap::get_GridMethod(LONG* out)
{
  *out = GridBlock().method + 1;
  return S_OK;
}

HRESULT CAutoGriddedMap::put_GridMethod(LONG method)
{
  CheckNumericArgument(0, method, 4, 1, LastGridMethod());
  // Method 1 is stored as 0. It is stored before MarkGridChanged because that hook may look at the
  // method to decide whether defaults apply.
  GridBlock().method = method - 1;
  CurrentDocScope scope(Document(), nullptr);
  MarkGridChanged();
  if (!ValidateGridParameters(&GridBlock(), &GridPoints(), &m_duplicateRule, &m_duplicatesFiltered, false, false))
    return S_FALSE;
  return CommitGridding(true);
}

// ---- the search ------------------------------------------------------------------------------

HRESULT CAutoGriddedMap::get_SectorSearch(VARIANT_BOOL* out)
{
  *out = Bool(Options().noSearch == 1);
  return S_OK;
}

HRESULT CAutoGriddedMap::SetSearchValues(VARIANT_BOOL sectorSearch, LONG maxTotal, LONG minTotal, LONG sectors,
                                         LONG maxPerSector, LONG maxEmptySectors, double radius1, double radius2,
                                         double angle)
{
  // The values are stored as one set, then checked together and gridded once, not once per value.
  GriddingOptions& o = Options();
  o.noSearch = IsTrue(sectorSearch) ? 1 : 0;
  o.maxData = maxTotal;
  o.minData = minTotal;
  o.numSectors = sectors;
  o.dataPerSector = maxPerSector;
  o.maxEmptySectors = maxEmptySectors;
  o.searchRadius1 = radius1;
  o.searchRadius2 = radius2;
  o.searchAngle = angle;
  return ValidateAndRegrid();
}

// ---- data and outputs --------------------------------------------------------------------------

HRESULT CAutoGriddedMap::get_IncludeAllLayers(VARIANT_BOOL* out)
{
  *out = Bool(GridBlock().allLayers != 0);
  return S_OK;
}

HRESULT CAutoGriddedMap::put_IncludeAllLayers(VARIANT_BOOL on)
{
  GridSource& s = GridBlock();
  s.allLayers = IsTrue(on) ? 1 : 0;
  CurrentDocScope scope(Document(), nullptr);
  // the bounds change only when another layer holds objects
  bool rebuild = false;
  CLayerList* list = Layer()->GetOwnerList();
  // Without objects on another layer, the flag is still committed but no regridding is asked.
  if (list && list->OtherLayerHasMapObjects(Layer())) {
    if (HasGridDefaults())
      ComputeDefaultGridParameters(&s, &GridPoints(), false);
    rebuild = true;
  }
  return CommitGridding(rebuild);
}

HRESULT CAutoGriddedMap::get_UseAbsoluteValue(VARIANT_BOOL* out)
{
  *out = Bool(GridVariable().options & VAR_ABSOLUTE);
  return S_OK;
}

HRESULT CAutoGriddedMap::put_UseAbsoluteValue(VARIANT_BOOL on)
{
  SetBit<WORD>(GridVariable().options, VAR_ABSOLUTE, IsTrue(on));
  // This option belongs to the variable, not to the method, so the data range is recomputed.
  return RecomputeDataAndRegrid();
}

HRESULT CAutoGriddedMap::OutputFiles(VARIANT_BOOL grids, const BSTR& gridPath, LONG gridFormat, VARIANT_BOOL triangles,
                                     const BSTR& trianglePath)
{
  GridSource& s = GridBlock();
  // both requests are checked before either is kept: a file that cannot be
  // written is said now, not after a gridding that nobody waits for
  if (IsTrue(grids)) {
    CheckNumericArgument(2, gridFormat, 4, 1, 3);
    CheckWritable(gridPath.c_str());
  }
  if (IsTrue(triangles))
    CheckWritable(trianglePath.c_str());
  // A request that is off keeps its earlier file name, and for grids the format too. The format is
  // stored as given, 1 to 3, unlike the method.
  s.flag2 = IsTrue(grids) ? 1 : 0;
  if (s.flag2) {
    s.name1 = gridPath.c_str();
    s.fileFormat = gridFormat;
  }
  s.flag3 = IsTrue(triangles) ? 1 : 0;
  if (s.flag3)
    s.name2 = trianglePath.c_str();
  // served at once when a regridding is pending, else by the next one
  GridEditCopy();
  return S_OK;
}

HRESULT CAutoGriddedMap::get_KeepGridOptions(VARIANT_BOOL* out)
{
  *out = Bool(GridBlock().flag4 != 0);
  return S_OK;
}

HRESULT CAutoGriddedMap::put_KeepGridOptions(VARIANT_BOOL on)
{
  GridSource& s = GridBlock();
  s.flag4 = IsTrue(on) ? 1 : 0;
  CurrentDocScope scope(Document(), nullptr);
  // Turning the option off computes the defaults again and regrids; turning it on commits the flag
  // alone.
  if (!s.flag4 && HasGridDefaults())
    ComputeDefaultGridParameters(&s, &GridPoints(), false);
  return CommitGridding(!s.flag4);
}

} // namespace mapautomation
