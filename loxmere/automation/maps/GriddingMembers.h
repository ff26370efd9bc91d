// The gridding members that the grid-based map objects (gradient, contour
// and vector) share: the method, the grid size, the neighbourhood search,
// each method's parameters, keeping the options across data changes, the
// bounds of all layers, absolute values and the grid and triangle files.
// A kind derives its object from CAutoGriddedMap, gives the hooks below
// over its edit copy and binds the members into its table with
// BindGridding; the dispids come from the kind's own interface record.
#pragma once

#include <type_traits>

#include "automation/maps/MapObjectBase.h"
#include "thematic/GridMapRecords.h"

namespace grd {
class CData;
}

namespace mapautomation {

class CAutoGriddedMap : public CAutoMapBase {
public:
  using CAutoMapBase::CAutoMapBase;

  template <class T>
  static void BindGridding(DispatchTable& t);

  // ---- grid size and method ----
  HRESULT get_GridRowSize(LONG* out);
  HRESULT get_GridColSize(LONG* out);
  HRESULT SetGridSize(LONG rows, LONG columns);
  HRESULT get_GridMethod(LONG* out);
  HRESULT put_GridMethod(LONG method);
  // ---- the search ----
  HRESULT get_SectorSearch(VARIANT_BOOL* out);
  HRESULT SetSearchValues(VARIANT_BOOL sectorSearch, LONG maxTotal, LONG minTotal, LONG sectors, LONG maxPerSector,
                          LONG maxEmptySectors, double radius1, double radius2, double angle);
  // ---- the method parameters: reads, and puts that validate and regrid ----
  template <double GriddingOptions::*F>
  HRESULT GetReal(double* out);
  template <double GriddingOptions::*F>
  HRESULT PutReal(double value);
  template <int GriddingOptions::*F>
  HRESULT GetCount(LONG* out);
  template <int GriddingOptions::*F>
  HRESULT PutCount(LONG value);
  // an enumerated parameter: the stored code is the value - 1
  template <int GriddingOptions::*F>
  HRESULT GetCode(LONG* out);
  template <int GriddingOptions::*F>
  HRESULT PutCode(LONG value);
  // ---- data and outputs ----
  HRESULT get_IncludeAllLayers(VARIANT_BOOL* out);
  HRESULT put_IncludeAllLayers(VARIANT_BOOL on);
  HRESULT get_UseAbsoluteValue(VARIANT_BOOL* out);
  HRESULT put_UseAbsoluteValue(VARIANT_BOOL on);
  HRESULT OutputFiles(VARIANT_BOOL grids, const BSTR& gridPath, LONG gridFormat, VARIANT_BOOL triangles,
                      const BSTR& trianglePath);
  HRESULT get_KeepGridOptions(VARIANT_BOOL* out);
  HRESULT put_KeepGridOptions(VARIANT_BOOL on);

  // ---- the variable's data members, for the kinds whose sheet keeps the ID
  // column and whose record keeps the variable (bound by BindVariable) ----
  HRESULT get_PIDCol(LONG* out);
  HRESULT put_PIDCol(LONG column);
  HRESULT get_VarCol(LONG* out);
  HRESULT put_VarCol(LONG column);
  HRESULT get_GlobalData(VARIANT_BOOL* out);
  HRESULT put_GlobalData(VARIANT_BOOL on);
  HRESULT get_UserLimits(VARIANT_BOOL* out);
  HRESULT get_UserLimitMinVal(double* out);
  HRESULT get_UserLimitMaxVal(double* out);
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal);
  template <class T>
  static void BindVariable(DispatchTable& t);

protected:
  // ---- what the kind gives over its edit copy ----
  // The sheet's ID column (0-based), for the variable's members.
  virtual int& SheetIdColumn() const;
  virtual GridSource& GridBlock() const = 0;
  virtual grd::CData& GridPoints() const = 0;
  virtual VariableSpec& GridVariable() const = 0;
  // The highest method the kind accepts (1-based): 12, 13 for gradient maps.
  virtual int LastGridMethod() const { return 12; }
  // The method changed: the data read again for it, their statistics and
  // (unless the options are kept) the defaults recomputed, a regridding asked.
  virtual void MarkGridChanged() = 0;
  // The variable's range and the gridding data again (5098 when no valid
  // value remains); false without a message gives S_FALSE.
  virtual bool ComputeGridDataRange() = 0;
  // After a new data range (contour maps reset their level range).
  virtual void OnNewDataRange() {}
  // Grids the edit copy now when a regridding is pending (the layer is not changed).
  virtual void GridEditCopy() = 0;
  // Whether the method's defaults may be computed (not for a gradient map's
  // direct triangulation).
  virtual bool HasGridDefaults() const { return true; }

  // A commit without regridding, with the document current.
  HRESULT PlainCommit();
  // The edit copy's data gridded into its block now when a regridding is
  // pending (or it has no grid yet), with the sheet's ID column lent to the
  // layer while the data are read; the layer's map is not changed.
  void GridWithSheetIdColumn();
  // A commit with regridding (rebuild) or without.
  HRESULT CommitGridding(bool rebuild)
  {
    CommitEdit(nullptr, 0, rebuild, false);
    return S_OK;
  }
  // The settings checked (silent adjustments kept in the edit copy; an
  // error ends the call), then a commit with regridding; S_FALSE and no
  // commit when refused without a message.
  HRESULT ValidateAndRegrid();
  // The data range recomputed after a data setting, then a commit with
  // regridding (the data members of the grid-based kinds end so).
  HRESULT RecomputeDataAndRegrid();

private:
  GriddingOptions& Options() const;
  int m_duplicateRule = 2;
  bool m_duplicatesFiltered = false;
};

// ---- templates -------------------------------------------------------------------------

template <double GriddingOptions::*F>
HRESULT CAutoGriddedMap::GetReal(double* out)
{
  *out = Options().*F;
  return S_OK;
}
template <double GriddingOptions::*F>
HRESULT CAutoGriddedMap::PutReal(double value)
{
  Options().*F = value;
  return ValidateAndRegrid();
}
template <int GriddingOptions::*F>
HRESULT CAutoGriddedMap::GetCount(LONG* out)
{
  *out = Options().*F;
  return S_OK;
}
template <int GriddingOptions::*F>
HRESULT CAutoGriddedMap::PutCount(LONG value)
{
  Options().*F = value;
  return ValidateAndRegrid();
}
template <int GriddingOptions::*F>
HRESULT CAutoGriddedMap::GetCode(LONG* out)
{
  *out = Options().*F + 1;
  return S_OK;
}
template <int GriddingOptions::*F>
HRESULT CAutoGriddedMap::PutCode(LONG value)
{
  Options().*F = value - 1;
  return ValidateAndRegrid();
}

template <class T>
void CAutoGriddedMap::BindGridding(DispatchTable& t)
{
  using G = CAutoGriddedMap;
  using O = GriddingOptions;
  t.Bind<&G::get_GridRowSize>("GridRowSize", INVOKE_PROPERTYGET);
  t.Bind<&G::get_GridColSize>("GridColSize", INVOKE_PROPERTYGET);
  t.Bind<&G::SetGridSize>("SetGridSize", INVOKE_FUNC);
  t.Bind<&G::get_GridMethod>("GridMethod", INVOKE_PROPERTYGET);
  t.Bind<&G::put_GridMethod>("GridMethod", INVOKE_PROPERTYPUT);
  t.Bind<&G::get_SectorSearch>("SectorSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetCount<&O::numSectors>>("NumSectorsInSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetCount<&O::maxData>>("MaxTotalDataInSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetCount<&O::minData>>("MinTotalDataInSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetCount<&O::dataPerSector>>("MaxPerSectorInSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetCount<&O::maxEmptySectors>>("MaxEmptySectorsInSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetReal<&O::searchRadius1>>("Radius1InSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetReal<&O::searchRadius2>>("Radius2InSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::GetReal<&O::searchAngle>>("AngleDegreesInSearch", INVOKE_PROPERTYGET);
  t.Bind<&G::SetSearchValues>("SetSearchValues", INVOKE_FUNC);
#define LX_GRID_REAL(NAME, FIELD)                                                                                      \
  t.Bind<&G::GetReal<&O::FIELD>>(NAME, INVOKE_PROPERTYGET);                                                            \
  t.Bind<&G::PutReal<&O::FIELD>>(NAME, INVOKE_PROPERTYPUT)
#define LX_GRID_COUNT(NAME, FIELD)                                                                                     \
  t.Bind<&G::GetCount<&O::FIELD>>(NAME, INVOKE_PROPERTYGET);                                                           \
  t.Bind<&G::PutCount<&O::FIELD>>(NAME, INVOKE_PROPERTYPUT)
#define LX_GRID_CODE(NAME, FIELD)                                                                                      \
  t.Bind<&G::GetCode<&O::FIELD>>(NAME, INVOKE_PROPERTYGET);                                                            \
  t.Bind<&G::PutCode<&O::FIELD>>(NAME, INVOKE_PROPERTYPUT)
  LX_GRID_REAL("Power", power);
  LX_GRID_REAL("Smooth", smoothing);
  LX_GRID_REAL("AngleDegrees", anisotropyAngle);
  LX_GRID_REAL("Ratio", anisotropyRatio);
  LX_GRID_REAL("Range1", radius1);
  LX_GRID_REAL("Range2", radius2);
  LX_GRID_CODE("KrigingType", krigingType);
  LX_GRID_CODE("KrigingDrift", drift);
  LX_GRID_REAL("MaxResidualForMinCurvature", maxResidual);
  LX_GRID_COUNT("MaxIterationForMinCurvature", maxIterations);
  LX_GRID_REAL("InternalTensionForMinCurvature", internalTension);
  LX_GRID_REAL("BoundaryTensionForMinCurvature", boundaryTension);
  LX_GRID_REAL("RelaxationFactorForMinCurvature", relaxation);
  LX_GRID_COUNT("MaxXOrderForRegression", xOrder);
  LX_GRID_COUNT("MaxYOrderForRegression", yOrder);
  LX_GRID_COUNT("MaxTotalOrderForRegression", totalOrder);
  LX_GRID_COUNT("QuadNeighborsForShepard", quadraticNeighbours);
  LX_GRID_COUNT("WeightNeighborsForShepard", weightNeighbours);
  LX_GRID_COUNT("LocalPolynomialOrder", localPolynomialOrder);
  LX_GRID_CODE("FunctionForRadialBasis", basisFunction);
  LX_GRID_REAL("ParameterForRadialBasis", rSquared);
  LX_GRID_CODE("DataMetricsType", dataMetric);
#undef LX_GRID_REAL
#undef LX_GRID_COUNT
#undef LX_GRID_CODE
  t.Bind<&G::get_IncludeAllLayers>("IncludeAllLayers", INVOKE_PROPERTYGET);
  t.Bind<&G::put_IncludeAllLayers>("IncludeAllLayers", INVOKE_PROPERTYPUT);
  t.Bind<&G::get_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYGET);
  t.Bind<&G::put_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
  t.Bind<&G::OutputFiles>("OutputFiles", INVOKE_FUNC);
  t.Bind<&G::get_KeepGridOptions>("KeepGridOptions", INVOKE_PROPERTYGET);
  t.Bind<&G::put_KeepGridOptions>("KeepGridOptions", INVOKE_PROPERTYPUT);
  static_assert(std::is_base_of_v<CAutoGriddedMap, T>, "a grid-based kind's object");
}

template <class T>
void CAutoGriddedMap::BindVariable(DispatchTable& t)
{
  using G = CAutoGriddedMap;
  t.Bind<&G::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
  t.Bind<&G::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
  t.Bind<&G::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
  t.Bind<&G::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
  t.Bind<&G::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
  t.Bind<&G::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
  t.Bind<&G::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
  t.Bind<&G::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
  t.Bind<&G::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
  t.Bind<&G::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
  static_assert(std::is_base_of_v<CAutoGriddedMap, T>, "a grid-based kind's object");
}

} // namespace mapautomation
