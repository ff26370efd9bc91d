// The territory map's object (ITerritoryMap): the territories, their fills
// and names, territories by grid, the statistics options, the drawing
// options and the outputs, over a "Territory Map" sheet used without a
// window. The territory of an object is kept on the layer's object itself,
// so the members that assign territories change the layer's objects first
// and then commit.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/MapTypeProtocol.h"
#include "analysis/SetOpIdOptions.h"
#include "maps/TerritoryCombine.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "maps/TerritoryOutputs.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "VoDivUze3/Tables.h"
#include "worksheet/LXWorksheet.h"

namespace mapautomation {

namespace {

// Lets automation callers inspect and edit a territory map through the edit copy of a
// CTerritoryMapSheet. There are two ways to fill territories: by hand or by grid, or by classes,
// where Reclassify classifies a variable and then moves each source object to the territory of its
// class. Setting the territory count or assigning a single shape clears TF_BY_CLASSES. Callers
// number territories, classes and columns from 1 while the record counts from 0, and an active
// index of -1 means that no territory is active. Members that select objects or write output act
// directly and commit nothing.
constexpr int kStatCodes = 7; // Sum .. Std Dev
// The class file functions exchange the table as a void pointer, so loading, freeing and saving
// must all name this same kind for the cast to TerritoryClass to hold.
constexpr int kTerritoryClassFileKind = 5;

// State is split in two: the record behind R() holds territories, classes, fills and flags, while
// the PID column and the class user limits are fields of the sheet. Code that needs the limits
// must therefore take them from E(), and LoadEditCopy has to fill them in separately.
class CAutoTerritoryMap final : public CAutoMapKind<CAutoTerritoryMap, CTerritoryMapSheet> {
public:
  using Self = CAutoTerritoryMap;
  static const DispatchTable& Table()
  {
    return automation::TableOf<Self>("ITerritoryMap", [](DispatchTable& t) {
      BindMap<Self>(t);
      t.Bind<&Self::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_FgColorSpectrum>("FgColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_BgColorSpectrum>("BgColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_FillPatAndMode>("FillPatAndMode", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_TerritoryFill>("TerritoryFill", INVOKE_PROPERTYGET);
      t.Bind<&Self::InterpolateTerritoryFills>("InterpolateTerritoryFills", INVOKE_FUNC);
      t.Bind<&Self::InterpolateWithTerritoryFill>("InterpolateWithTerritoryFill", INVOKE_FUNC);
      t.Bind<&Self::get_StatsOptions>("StatsOptions", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StatsOptions>("StatsOptions", INVOKE_PROPERTYPUT);
      // A second name for the same two members, so StatsOptions and StatsOptions2 cannot drift
      // apart.
      t.Bind<&Self::get_StatsOptions>("StatsOptions2", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StatsOptions>("StatsOptions2", INVOKE_PROPERTYPUT);
      t.Bind<&Self::AddAllStatsOptions>("AddAllStatsOptions", INVOKE_FUNC);
      t.Bind<&Self::get_NumTerritories>("NumTerritories", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_NumTerritories>("NumTerritories", INVOKE_PROPERTYPUT);
      t.Bind<&Self::SetActiveTerritory>("SetActiveTerritory", INVOKE_FUNC);
      t.Bind<&Self::get_TerritoryName>("TerritoryName", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_TerritoryName>("TerritoryName", INVOKE_PROPERTYPUT);
      t.Bind<&Self::AssignShapeToTerritory>("AssignShapeToTerritory", INVOKE_FUNC);
      t.Bind<&Self::CreateTerritoriesFromGrids>("CreateTerritoriesFromGrids", INVOKE_FUNC);
      t.Bind<&Self::OutputTerritoryInfoToWorksheet>("OutputTerritoryInfoToWorksheet", INVOKE_FUNC);
      t.Bind<&Self::SaveTerritoryInfoToDataFile>("SaveTerritoryInfoToDataFile", INVOKE_FUNC);
      // Reading a flag needs nothing but its bit, so the template serves here. The put is a member
      // of its own because this flag changes the classification and must go through
      // ReclassifyAndCommit.
      t.Bind<&Self::GetMapFlag<TF_GLOBAL_DATA>>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&Self::GetMapFlag<TF_USER_LIMITS>>("ClassUserLimits", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassUserLimitMinVal>("ClassUserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassUserLimitMaxVal>("ClassUserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetClassUserLimits>("SetClassUserLimits", INVOKE_FUNC);
      t.Bind<&Self::get_ClassVarCol>("ClassVarCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassVarCol>("ClassVarCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMethod>("ClassMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassMethod>("ClassMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_NumClasses>("NumClasses", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_NumClasses>("NumClasses", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMinVal>("ClassMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassMaxVal>("ClassMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetClassMinMaxVals>("SetClassMinMaxVals", INVOKE_FUNC);
      t.Bind<&Self::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::LoadClassFile>("LoadClassFile", INVOKE_FUNC);
      t.Bind<&Self::SaveClassFile>("SaveClassFile", INVOKE_FUNC);
      t.Bind<&Self::SaveClassInfoToDataFile>("SaveClassInfoToDataFile", INVOKE_FUNC);
      t.Bind<&Self::AddSelObjsToActiveTerritory>("AddSelObjsToActiveTerritory", INVOKE_FUNC);
      t.Bind<&Self::SelectAllObjsInActiveTerritory>("SelectAllObjsInActiveTerritory", INVOKE_FUNC);
      t.Bind<&Self::CombineTerritoryAreas>("CombineTerritoryAreas", INVOKE_FUNC);
      t.Bind<&Self::GetMapFlag<TF_GEO_SUMMARY>>("IncGeoSummary", INVOKE_PROPERTYGET);
      t.Bind<&Self::PutMapFlag<TF_GEO_SUMMARY>>("IncGeoSummary", INVOKE_PROPERTYPUT);
      t.Bind<&Self::GetMapFlag<TF_GEO_AFTER_STATS>>("GeoSummaryAfterStats", INVOKE_PROPERTYGET);
      t.Bind<&Self::PutMapFlag<TF_GEO_AFTER_STATS>>("GeoSummaryAfterStats", INVOKE_PROPERTYPUT);
      t.Bind<&Self::GetMapFlag<TF_MARK_OUTSIDE>>("MarkObjsOutsideTerritories", INVOKE_PROPERTYGET);
      t.Bind<&Self::PutMapFlag<TF_MARK_OUTSIDE>>("MarkObjsOutsideTerritories", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_DrawType>("DrawType", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_DrawType>("DrawType", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_CircleOrSquareWidth>("CircleOrSquareWidth", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_CircleOrSquareWidth>("CircleOrSquareWidth", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_AllOthersFill>("AllOthersFill", INVOKE_PROPERTYGET);
      t.Bind<&Self::SaveTerritoryAssignments>("SaveTerritoryAssignments", INVOKE_FUNC);
      t.Bind<&Self::GetTerritoryNumber>("GetTerritoryNumber", INVOKE_FUNC);
    });
  }
  CAutoTerritoryMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CTerritoryMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CTerritoryMapSheet>(layer, nullptr);
  }
  // The class user limits of an existing map are the ones its classes were
  // made with (its first and last class limits), so that a reclassifying
  // put keeps every object in its territory.
  bool LoadEditCopy(CTerritoryMapSheet& sheet)
  {
    // The record is read only after the sheet has been initialised; on failure there may be none
    // to read.
    if (!sheet.InitFromLayer(-1, nullptr, 0))
      return false;
    const TerritoryMapData& r = *sheet.GetEditCopy();
    // The limits are taken over only when the layer already shows a territory map with classes and
    // user limits; otherwise the sheet keeps what InitFromLayer left. With classes 0 to 10, 10 to
    // 25 and 25 to 40, the limits become 0 and 40.
    if ((r.flags & TF_USER_LIMITS) && r.classes && r.numClasses > 0 && Layer()->GetMapType() == MAP_TERRITORY) {
      sheet.m_userMin = r.classes[0].min;
      sheet.m_userMax = r.classes[r.numClasses - 1].max;
    }
    return true;
  }
  bool ApplyEditCopy() { return E().Apply(); }
  // the kind flag: every territory fill from the spectra and the pattern first
  bool PreCommit(const void*, unsigned, bool, bool kindFlag)
  {
    // Within this class the unqualified name finds the member, which takes no argument and
    // commits. The :: reaches the free function, so the fills are made without starting a second
    // commit from inside this one.
    if (kindFlag)
      ::InterpolateTerritoryFills(&R());
    return true;
  }
  // Only a positive result counts as success here; zero makes the recompute fail just as a
  // negative value does.
  bool RecomputeEditCopy() { return E().Recompute(false) > 0; }
  // Reads the assignments from the worksheet into the layer's own record, leaving the edit copy
  // out of it. A layer whose map data is missing or of another kind gives false.
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    auto* record = dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData());
    return record && AssignTerritoriesFromWorksheet(layer, record);
  }

  // ---- data ----
  HRESULT get_PIDCol(LONG* out) { return Give(E().m_pidColumn + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    E().m_pidColumn = CheckedColumn(column);
    return RecomputeAndCommit();
  }

  // ---- fills ----
  HRESULT get_FgColorSpectrum(IDispatch** out) { return SpectrumFormat(R().fgSpectrum, out, 1); }
  HRESULT get_BgColorSpectrum(IDispatch** out) { return SpectrumFormat(R().bgSpectrum, out, 1); }
  HRESULT get_FillPatAndMode(IDispatch** out) { return FillFormat(R().patternFill, out, 1); }
  HRESULT get_TerritoryFill(LONG index, IDispatch** out) { return FillFormat(Territory(index).fill, out); }
  HRESULT get_AllOthersFill(IDispatch** out) { return FillFormat(R().undefinedFill, out); }
  HRESULT InterpolateTerritoryFills()
  {
    // Every territory's fill is made anew, so fills set one at a time through TerritoryFill are
    // replaced.
    CurrentDocScope scope(Document(), nullptr);
    ::InterpolateTerritoryFills(&R());
    return Commit();
  }
  HRESULT InterpolateWithTerritoryFill(LONG index)
  {
    CurrentDocScope scope(Document(), nullptr);
    const TerritoryRecord& t = Territory(index);
    const int n = R().numTerritories;
    // Spreads the territories evenly from 0 to 1 along the spectrum: the third of five lands at 2
    // / 4 = 0.5. The cast avoids integer division, which would give 0 for all but the last, and a
    // single territory takes 0 because n - 1 would be zero.
    const double at = n > 1 ? static_cast<double>(index - 1) / (n - 1) : 0.0;
    // Both spectra get their node at the same position, so the foreground and background colors
    // keep changing in step.
    R().fgSpectrum.SetNodeColor(at, t.fill.fgColor);
    R().bgSpectrum.SetNodeColor(at, t.fill.bgColor);
    // The last argument is the kind flag that PreCommit tests, so the fills are interpolated from
    // the spectra with their new nodes before the commit goes on.
    CommitEdit(nullptr, 0, true, true);
    return S_OK;
  }

  // ---- statistics options ----
  HRESULT get_StatsOptions(VARIANT* out)
  {
    const TerritoryMapData& r = R();
    std::vector<int32_t> codes;
    // statsOption is the number of entries in use, and the minimum keeps the loop inside the array
    // whatever the record says. Stored entries 0 and 2 come out as codes 1 and 3.
    for (int i = 0; i < std::min<int>(r.statsOption, kTerritoryStats); ++i)
      codes.push_back(r.statsShown[i] + 1);
    SAFEARRAY* array = ArrayToSafeArray(VT_I4, static_cast<int>(codes.size()), codes.data());
    if (!array) {
      SET_ERRLOC();
      ThrowError(5001);
    }
    // The result is filled in only once the array exists, so an error leaves the caller's variant
    // untouched. By the automation convention the caller then frees the array.
    out->vt = VT_ARRAY | VT_I4;
    out->parray = array;
    return S_OK;
  }
  // The array by value or by reference. The options are replaced in the
  // order of the elements; the first unknown code ends the put with 5245,
  // those before it staying replaced in the edit copy and the option count
  // kept (the layer's map takes them at the next commit that succeeds). An
  // array longer than the seven options the record holds changes nothing.
  HRESULT put_StatsOptions(const VARIANT& given)
  {
    // Script callers often pass a variant that refers to another one, and one such level is
    // unwrapped here. A reference whose pointer is null stays as given and ends in error 5170
    // below.
    const VARIANT& v = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
    SAFEARRAY* array = nullptr;
    // An array by reference is reached through one more pointer, which may itself be null. An
    // empty variant or an omitted argument is let through with no array instead of raising the
    // type error.
    if (v.vt & VT_ARRAY)
      array = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
    else if (v.vt != VT_EMPTY && v.vt != VT_ERROR) {
      SET_ERRLOC();
      ThrowError(5170, "long");
    }
    std::vector<int32_t> codes;
    // With no codes to store, the put ends here before the record is touched.
    if (SafeArrayToLongs(array, &codes) == 0)
      return S_FALSE;
    // the record holds seven options, one of each kind
    if (codes.size() > static_cast<size_t>(kTerritoryStats)) {
      SET_ERRLOC();
      ThrowError(5245);
    }
    CurrentDocScope scope(Document(), nullptr);
    TerritoryMapData& r = R();
    for (size_t i = 0; i < codes.size(); ++i) {
      // For the codes 1, 9, 3 the first is stored as 0, then the 9 raises the error, so the 3 is
      // not reached and statsOption still holds the old count.
      if (codes[i] < 1 || codes[i] > kStatCodes) {
        SET_ERRLOC();
        ThrowError(5245);
      }
      r.statsShown[i] = static_cast<WORD>(codes[i] - 1);
    }
    // The count is written after the loop, when every entry it covers is known to be valid.
    r.statsOption = static_cast<WORD>(codes.size());
    return Commit();
  }
  HRESULT AddAllStatsOptions()
  {
    CurrentDocScope scope(Document(), nullptr);
    TerritoryMapData& r = R();
    // Fills the entries with 0 to 6 in order, which also undoes an order chosen earlier through
    // StatsOptions.
    for (int i = 0; i < kStatCodes; ++i)
      r.statsShown[i] = static_cast<WORD>(i);
    r.statsOption = kStatCodes;
    return Commit();
  }

  // ---- the territories ----
  HRESULT get_NumTerritories(LONG* out) { return Give(R().numTerritories, out); }
  HRESULT put_NumTerritories(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The count is checked before the flag and the records change, so a refused value leaves the
    // edit copy as it was.
    CheckNumericArgument(0, count, 4, 1, kMaxTerritories);
    TerritoryMapData& r = R();
    // The ~ works on an int, so the cast brings the mask back to the width of the flags.
    r.flags &= static_cast<WORD>(~TF_BY_CLASSES);
    InitTerritoryRecords(&r, count, -1);
    // Fewer territories can leave the active one beyond the end: with index 7 active and the count
    // cut to 5, no territory stays active.
    if (r.index >= r.numTerritories)
      r.index = -1;
    E().Recompute(true);
    return Commit();
  }
  HRESULT SetActiveTerritory(LONG index)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Called for its range check alone; the record it returns is not needed.
    Territory(index);
    R().index = index - 1;
    return Commit();
  }
  HRESULT get_TerritoryName(LONG index, BSTR* out) { return Give(std::string(Territory(index).name), out); }
  HRESULT put_TerritoryName(LONG index, const BSTR& name)
  {
    CurrentDocScope scope(Document(), nullptr);
    CopyClassName(Territory(index).name, name);
    return Commit();
  }
  HRESULT AssignShapeToTerritory(LONG index, const BSTR& pid)
  {
    CurrentDocScope scope(Document(), nullptr);
    Territory(index);
    DisplayObject* o = Find(pid);
    // A text that matches no object, an object that is not a boundary, or a hidden one on a layer
    // whose map leaves hidden objects out is passed over. The caller gets S_OK and nothing is
    // changed or committed.
    if (!o || !o->IsBoundaryObject() || (!ShowsHidden() && o->IsHidden()))
      return S_OK;
    // The shape is now placed by hand, so the map can no longer count as assigned by classes.
    R().flags &= static_cast<WORD>(~TF_BY_CLASSES);
    SetObjectTerritory(o, index - 1, false);
    // Runs after the object has its new territory, so that the recompute takes the changed
    // assignment into account.
    E().Recompute(true);
    return Commit();
  }
  // M columns by N rows over the source objects' extent; the record holds
  // at most 1000 territories.
  HRESULT CreateTerritoriesFromGrids(LONG columns, LONG rows)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, columns, 4, 1, kMaxTerritories);
    // The row limit depends on the columns, which keeps the product within the record. With 30
    // columns up to 1000 / 30 = 33 rows pass, making 990 territories. The check above guarantees
    // at least one column, so the division is never by zero.
    CheckNumericArgument(1, rows, 4, 1, kMaxTerritories / columns);
    E().AssignTerritoriesByGrid(columns, rows);
    // The grid sets a new number of territories, and an active index past the end must not survive
    // it.
    if (R().index >= R().numTerritories)
      R().index = -1;
    return Commit();
  }
  // The selected boundary objects of the object's own layer (whichever
  // layer is active) into the territory; a territory outside the list does
  // nothing. Nothing is committed: the layer's record takes them directly.
  HRESULT AddSelObjsToActiveTerritory(LONG territory)
  {
    // Tested here instead of through Territory(), which would raise an error for a number outside
    // the list.
    if (territory < 1 || territory > R().numTerritories)
      return S_OK;
    CurrentDocScope scope(Document(), nullptr);
    // AddSelectedObjectsToTerritory is told only the territory, not the layer, so the object's own
    // layer has to be the active one while it runs.
    ActiveLayerScope layerScope(Layer()->GetOwnerList(), Layer());
    AddSelectedObjectsToTerritory(territory - 1);
    return S_OK;
  }
  HRESULT SelectAllObjsInActiveTerritory(LONG territory)
  {
    if (territory < 1 || territory > R().numTerritories)
      return S_OK;
    CurrentDocScope scope(Document(), nullptr);
    // As in AddSelObjsToActiveTerritory, the call below names no layer and relies on this one
    // being active.
    ActiveLayerScope layerScope(Layer()->GetOwnerList(), Layer());
    SelectObjectsInTerritory(territory - 1);
    return S_OK;
  }
  // The areas of each territory of the object's own layer united into one
  // new area with the territory's fill, on the layer named (a new one when
  // none has the name) or on the own layer; S_FALSE when nothing was made.
  HRESULT CombineTerritoryAreas(VARIANT_BOOL anotherLayer, const BSTR& layerName, LONG lineColor, const BSTR& lineStyle,
                                double lineWidth, LONG idMethod, LONG indexStart, VARIANT_BOOL pid, VARIANT_BOOL sid,
                                VARIANT_BOOL attrib1, VARIANT_BOOL attrib2, const BSTR& pidPrefix,
                                const BSTR& sidPrefix, const BSTR& attrib1Prefix, const BSTR& attrib2Prefix,
                                const BSTR& pidSuffix, const BSTR& sidSuffix, const BSTR& attrib1Suffix,
                                const BSTR& attrib2Suffix)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    // The line style is looked up by name in the document's own table, and a negative result means
    // that the name is unknown.
    const int style = vkc::AsciiToLineStyle(lineStyle.c_str(), &doc->GetLineStyleTable());
    if (style < 0) {
      SET_ERRLOC();
      ThrowError(5175);
    }
    CheckPagePositionArgument(4, lineWidth, 4, 0, 0.5, doc);
    CheckNumericArgument(5, idMethod, 4, 1, 3);
    CombineTerritoryOptions options;
    options.hasLine = true;
    // The width is given in page units and has just been checked in them; the line bundle takes
    // internal units, so the conversion comes last.
    vkc::InitLineBundle(&options.line, static_cast<COLORREF>(lineColor), style, doc->PageToInternal(lineWidth));
    PlotLayer* own = Layer();
    CLayerList* list = own->GetOwnerList();
    // A null target, when no layer has the name, is what asks for a new layer.
    options.target = IsTrue(anotherLayer) ? list->FindByName(layerName.c_str()) : own;
    // Declared outside the block that fills it because options.ids points to it and it must live
    // until CombineTerritoryAreas returns.
    SetOpIdOptions ids;
    // The three methods part here: 3 uses the territory's name as PID, 2 builds IDs from the
    // arguments below, and 1 leaves both settings off.
    options.nameAsPid = idMethod == 3;
    if (idMethod == 2) {
      ids.idMethod = 1;
      ids.indexStart = indexStart;
      ids.setPID = IsTrue(pid);
      ids.setSID = IsTrue(sid);
      ids.setAttrib1 = IsTrue(attrib1);
      ids.setAttrib2 = IsTrue(attrib2);
      // Both arrays list PID, SID, attribute 1 and attribute 2 in that order; the loop pairs them
      // by position, so a change to one must be made to the other.
      const BSTR* prefixes[4] = {&pidPrefix, &sidPrefix, &attrib1Prefix, &attrib2Prefix};
      const BSTR* suffixes[4] = {&pidSuffix, &sidSuffix, &attrib1Suffix, &attrib2Suffix};
      for (int i = 0; i < 4; ++i) {
        ids.prefix[i] = prefixes[i]->c_str();
        ids.suffix[i] = suffixes[i]->c_str();
      }
      options.ids = &ids;
    }
    ActiveLayerScope layerScope(list, own);
    return ::CombineTerritoryAreas(own, R(), options) > 0 ? S_OK : S_FALSE;
  }
  HRESULT GetTerritoryNumber(const BSTR& pid, LONG* out)
  {
    *out = 0;
    // The result is already 0 at this point, so every early return reports no territory. Unlike
    // AssignShapeToTerritory, hidden objects are looked up too.
    DisplayObject* o = Find(pid);
    if (!o || !o->IsBoundaryObject())
      return S_OK;
    const int t = GetObjectTerritory(o, R().numTerritories);
    // Stored 3 of 10 territories is reported as 4. A negative number or one past the current count
    // leaves the 0.
    if (t >= 0 && t < R().numTerritories)
      *out = t + 1;
    return S_OK;
  }


  // ---- classes ----
  HRESULT put_GlobalData(VARIANT_BOOL on)
  {
    SetBit<WORD>(R().flags, TF_GLOBAL_DATA, IsTrue(on));
    return ReclassifyAndCommit(false);
  }
  HRESULT get_ClassUserLimitMinVal(double* out) { return Give(E().m_userMin, out); }
  HRESULT get_ClassUserLimitMaxVal(double* out) { return Give(E().m_userMax, out); }
  HRESULT SetClassUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    TerritoryMapData& r = R();
    SetBit<WORD>(r.flags, TF_USER_LIMITS, IsTrue(apply));
    // Turning the limits off clears only the flag; the old values stay on the sheet and can still
    // be read.
    if (IsTrue(apply)) {
      E().m_userMin = minVal;
      E().m_userMax = maxVal;
      // User-defined classes carry their own limits, so the outer two are moved to match. Classes
      // 0 to 10 and 10 to 20 with limits -5 and 30 become -5 to 10 and 10 to 30, the inner limit
      // staying put.
      if (r.classMethod == CLASS_USER_DEFINED && r.classes && r.numClasses > 0) {
        r.classes[0].min = minVal;
        r.classes[r.numClasses - 1].max = maxVal;
      }
    }
    return ReclassifyAndCommit(false);
  }
  HRESULT get_ClassVarCol(LONG* out) { return Give(R().classVarColumn + 1, out); }
  HRESULT put_ClassVarCol(LONG column)
  {
    {
      CurrentDocScope scope(Document(), nullptr);
      R().classVarColumn = CheckedColumn(column);
    }
    return ReclassifyAndCommit(false);
  }
  HRESULT get_ClassMethod(LONG* out) { return Give(R().classMethod + 1, out); }
  // A method outside the enumeration would fail every later classification:
  // it is refused before it is stored.
  HRESULT put_ClassMethod(LONG method)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, method, 4, 1, 5);
    TerritoryMapData& r = R();
    r.classMethod = method - 1;
    // Switching to user-defined classes keeps the existing limits, so they have to pass validation
    // first. A single class has no neighbor to conflict with and skips it. On S_FALSE the new
    // method remains in the edit copy, uncommitted.
    if (r.classMethod == CLASS_USER_DEFINED && r.numClasses > 1 && !Validate())
      return S_FALSE;
    // as the classes dialog's method list: standard deviation classes take
    // their count from the increment
    return ReclassifyAndCommit(true);
  }
  // The count in the record means something only when there is a class array, so 0 is reported
  // without one.
  HRESULT get_NumClasses(LONG* out) { return Give(R().classes ? R().numClasses : 0, out); }
  HRESULT put_NumClasses(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, count, 4, 1, kMaxTerritories);
    // Asking for the count already in place returns early, which keeps the present classes from
    // being set up afresh.
    if (R().classes && count == R().numClasses)
      return S_OK;
    InitTerritoryClasses(&R(), count);
    return ReclassifyAndCommit(false);
  }
  HRESULT get_ClassMinVal(LONG index, double* out) { return Give(Class(index).min, out); }
  HRESULT get_ClassMaxVal(LONG index, double* out) { return Give(Class(index).max, out); }
  HRESULT SetClassMinMaxVals(LONG index, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Checks the index, and with it that classes exist, before the limits are spread.
    Class(index);
    TerritoryMapData& r = R();
    SpreadClassLimits(r.classes, r.numClasses, index - 1, minVal, maxVal);
    // Limits given by hand make the classes user-defined whatever the method was before, and
    // validation then judges them as such.
    r.classMethod = CLASS_USER_DEFINED;
    if (r.numClasses > 1 && !Validate())
      return S_FALSE;
    return ReclassifyAndCommit(false);
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(R().sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    // PutIncrement receives the reclassification as a callback. It passes true so that the number
    // of classes follows from the increment, as it does in put_ClassMethod.
    return PutIncrement(R().sdIncrement, R().classMethod, increment, [this] { return Reclassify(true); });
  }
  HRESULT LoadClassFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    MapDocStyles styles = Styles();
    void* table = nullptr;
    // The loader hands back a table of n classes that this method must release, and the :: keeps
    // the call from finding the member of the same name.
    const int n = ::LoadClassFile(nullptr, WithClassExtension(fileName).c_str(), kTerritoryClassFileKind, &styles, &table);
    if (n <= 0 || !table)
      return S_FALSE;
    TerritoryMapData& r = R();
    r.AllocClasses(n);
    // The copy is bounded by the smaller of the two counts, so it stays inside the record's array
    // even if AllocClasses provides fewer than n. It must come before the table is freed.
    std::copy_n(static_cast<const TerritoryClass*>(table), std::min(n, r.numClasses), r.classes);
    // The count is again n, the size of the table as loaded, and not the number of classes the
    // record took.
    FreeClassFileTable(kTerritoryClassFileKind, table, n);
    r.classMethod = CLASS_USER_DEFINED;
    if (r.numClasses > 1 && !Validate())
      return S_FALSE;
    return ReclassifyAndCommit(false);
  }
  HRESULT SaveClassFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    MapDocStyles styles = Styles();
    const std::string path = WithClassExtension(fileName);
    // Without a class array the count passed is 0, so a leftover numClasses is not used with a
    // null pointer.
    if (!::SaveClassFile(nullptr, kTerritoryClassFileKind, R().classes, R().classes ? R().numClasses : 0, path.c_str(),
                         true, &styles)) {
      SET_ERRLOC();
      ThrowError(5014, path.c_str());
    }
    return S_OK;
  }
  HRESULT SaveClassInfoToDataFile(const BSTR& outputPath)
  {
    CurrentDocScope scope(Document(), nullptr);
    WriteClassTable(MAP_TERRITORY, R().classes, R().classes ? R().numClasses : 0, outputPath,
                    "TerritoryMapClasses.dat");
    return S_OK;
  }

  // ---- drawing options ----
  template <WORD Bit>
  HRESULT GetMapFlag(VARIANT_BOOL* out) { return Give(Bool(R().flags & Bit), out); }
  // Meant for flags that affect drawing or reports alone. A flag that changes the classes or the
  // assignments needs a put that reclassifies, as put_GlobalData does.
  template <WORD Bit>
  HRESULT PutMapFlag(VARIANT_BOOL on)
  {
    return PutFlag(R().flags, Bit, on);
  }
  HRESULT get_DrawType(LONG* out) { return Give(R().drawType + 1, out); }
  // stored as given: a type outside the list draws the objects without marks
  HRESULT put_DrawType(LONG type) { return Store(R().drawType, static_cast<WORD>(type - 1)); }
  HRESULT get_CircleOrSquareWidth(double* out) { return GetLength(R().symbolWidth, out); }
  // The lower bound of 0.01 rules out a width of zero.
  HRESULT put_CircleOrSquareWidth(double width) { return PutLength(&R().symbolWidth, width, 0.01, 4); }

  // ---- outputs (nothing committed) ----
  HRESULT OutputTerritoryInfoToWorksheet()
  {
    CurrentDocScope scope(Document(), nullptr);
    ReportTerritoryStatistics(Layer(), R(), Layer()->GetLinkedWorksheet());
    return S_OK;
  }
  HRESULT SaveTerritoryInfoToDataFile(const BSTR& outputPath)
  {
    CurrentDocScope scope(Document(), nullptr);
    // A local copy is passed by pointer, so a path altered by the function does not reach the
    // caller's string.
    std::string path = outputPath;
    ::SaveTerritoryInfoToDataFile(Layer(), Layer()->GetLinkedWorksheet(), R(), &path, nullptr);
    return S_OK;
  }
  // The numbers and names of the object's own layer into its worksheet:
  // the output columns are 1-based, 0 the next free one; a negative one, or
  // the PID column, would overwrite what the sheet keeps and is refused.
  HRESULT SaveTerritoryAssignments(VARIANT_BOOL saveNumber, LONG numberColumn, VARIANT_BOOL saveName, LONG nameColumn)
  {
    CurrentDocScope scope(Document(), nullptr);
    PlotLayer* layer = Layer();
    LXWksDoc* sheet = layer->GetLinkedWorksheet();
    int firstRow = 0, firstColumn = 0, lastRow = 0, last = 0;
    // The sheet is tested before its extent is read. The last test asks for at least two used
    // columns: with only column 0 in use, 0 - 0 is below 1 and error 5057 follows.
    if (!sheet || !GetUsedExtent(sheet, &firstRow, &firstColumn, &lastRow, &last) || last - firstColumn < 1) {
      SET_ERRLOC();
      ThrowError(5057);
    }
    const int pid = E().m_pidColumn;
    // Turns a caller's column into a 0-based one, with -1 for an output that is switched off. It
    // captures last by reference, so each 0 takes a further column: with 4 as the last used,
    // number and name go to 5 and 6.
    auto output = [&](bool on, LONG given, int position) {
      if (!on)
        return -1;
      if (given == 0)
        return ++last;
      CheckNumericArgument(position, given, 4, 1, 32767);
      // The PID column is kept 0-based, so the given number is lowered by one before the two are
      // compared.
      if (given - 1 == pid) {
        SET_ERRLOC();
        ThrowError(5164, position + 1, 1.0, 32767.0);
      }
      return static_cast<int>(given - 1);
    };
    // The number is settled before the name and so gets the first free column when both are 0. The
    // 1 and 3 are the 0-based positions of the column arguments, used when a value is refused.
    const int number = output(IsTrue(saveNumber), numberColumn, 1);
    const int name = output(IsTrue(saveName), nameColumn, 3);
    ::SaveTerritoryAssignments(layer, R(), sheet, number >= 0, name >= 0, pid, number, name);
    return S_OK;
  }

private:
  TerritoryMapData& R() const { return *E().GetEditCopy(); }
  // Turns a caller's 1-based number into the record itself, so what is written through the
  // reference changes the edit copy. Being the common check for such numbers, it is also called
  // where only the check is wanted.
  TerritoryRecord& Territory(LONG index) const
  {
    TerritoryMapData& r = R();
    CheckNumericArgument(0, index, 4, 1, r.numTerritories);
    return r.territories[index - 1];
  }
  TerritoryClass& Class(LONG index) const
  {
    TerritoryMapData& r = R();
    // Without classes the upper bound is 0, below the lower bound of 1, so no index can pass and
    // the null array is not reached.
    CheckNumericArgument(0, index, 4, 1, r.classes ? r.numClasses : 0);
    return r.classes[index - 1];
  }
  bool Validate() { return ValidateUserClasses(R(), E().m_userMin, E().m_userMax); }
  // The class variable classified and every source object put into the
  // territory of its class; then (ReclassifyAndCommit) the commit.
  bool Reclassify(bool countFromIncrement)
  {
    TerritoryMapData& r = R();
    // A map that has no classes yet gets one per territory, and at least one, so the
    // classification always has something to fill.
    if (!r.classes || r.numClasses < 1)
      InitTerritoryClasses(&r, std::max(1, r.numTerritories));
    // Objects are moved only after the classification succeeds; on failure they keep their
    // territories and the callers return S_FALSE.
    if (!ClassifyTerritoryMap(Layer(), E().m_pidColumn, &r, E().m_userMin, E().m_userMax, countFromIncrement, false))
      return false;
    AssignTerritoriesByClasses(Layer(), E().m_pidColumn, &r, E().GetSnapshot());
    // Assigning by classes can change the number of territories, so the active index is checked
    // again here.
    if (r.index >= r.numTerritories)
      r.index = -1;
    return true;
  }
  // The common end of the class puts. They change the record or the sheet first, since Reclassify
  // reads its settings from there.
  HRESULT ReclassifyAndCommit(bool countFromIncrement)
  {
    CurrentDocScope scope(Document(), nullptr);
    return Reclassify(countFromIncrement) ? Commit() : S_FALSE;
  }
  bool ShowsHidden() const { return (Layer()->GetFlags() & PLF_THEME_OF_HIDDEN) != 0; }
  // The first object of the layer whose ID label reads the text (with case).
  DisplayObject* Find(const BSTR& pid) const
  {
    // BSTR here is a string type that offers c_str(), not the raw OLE pointer, which is why it can
    // be bound to a std::string reference.
    const std::string& text = pid;
    // An empty text finds nothing, so it cannot match an object that merely has no ID.
    if (text.empty() || !Layer()->GetDisplayList())
      return nullptr;
    return Layer()->GetDisplayList()->FindByPID(text.c_str(), -1);
  }
};

} // namespace

// The way for other source files to create the object, whose class is local to this one.
CAutoMapBase* NewTerritoryMapObject() { return new CAutoTerritoryMap; }

} // namespace mapautomation
