// The prism map's object (IPrismMap): the view, the light, the texture,
// the colour method and the data members over a "Prism Map" sheet used
// without a window. Every commit builds the layer's prisms again.
#include <cmath>
#include <memory>
#include <string>

#include "automation/maps/MapKindObject.h"
#include "maps/Classification.h"
#include "maps/PrismClasses.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "thematic/ColorMap.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace mapautomation {

namespace {

// the lighting options of the record
enum : WORD {
  // Separate bits of one WORD, materialFlags, so the light properties can be switched one by one;
  // 0x05 is lighting together with edges. A new option needs a bit that is still free.
  kLightOn = 0x01, kLightEmission = 0x02, kLightEdges = 0x04, kLightAreaEdgeColor = 0x08, kLightWhiteWalls = 0x10,
  kLightTopEdgesOnly = 0x20,
};
// Compared with the colorMethod held in the record, not with the code a caller passes to
// put_ColorMethod.
constexpr int kAreaColors = 1;
// Zero-based, as classMethod is stored. The caller's code is one higher: put_ClassMethod(3) stores
// 2.
constexpr int kClassUser = 2;
// the class option of user limits
constexpr int kClassUserLimits = 0x1;
// Passed to both the reader and the writer of class files, so the two must go on using the same
// value.
constexpr int kPrismClassFileKind = 2;
// the class colour spectrum's format object commits with the kind flag
constexpr BYTE kClassSpectrumTag = 1;

// Getters read the sheet's edit copy. Setters check the argument, write it into that copy through
// R(), C() or a sheet member, redo whatever depends on it (data range, classes, height colours)
// and then commit, which carries the edit copy to the layer. Where a recomputation or validation
// fails, the setter returns S_FALSE and skips the commit. CurrentDocScope is held around checks,
// recomputation and commits, so new setters should open one before such calls too.
class CAutoPrismMap final : public CAutoMapKind<CAutoPrismMap, CPrismMapSheet> {
public:
  using Self = CAutoPrismMap;
  // A readable and writable property is bound twice under one name, and the invoke flag tells the
  // getter from the setter. The bound names are what callers use, so renaming a C++ method is
  // harmless while changing a string is not.
  static const DispatchTable& Table()
  {
    return automation::TableOf<Self>("IPrismMap", [](DispatchTable& t) {
      BindMap<Self>(t);
      t.Bind<&Self::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Perspective>("Perspective", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Perspective>("Perspective", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_KeepPrism>("KeepPrism", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_KeepPrism>("KeepPrism", INVOKE_PROPERTYPUT);
      // The flag and the two limits have getters only. They are written together by SetUserLimits,
      // so one call gives one recomputation and one commit instead of three.
      t.Bind<&Self::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      t.Bind<&Self::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MinHeight>("MinHeight", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MinHeight>("MinHeight", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MaxHeight>("MaxHeight", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MaxHeight>("MaxHeight", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Rotation>("Rotation", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Rotation>("Rotation", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Tilt>("Tilt", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Tilt>("Tilt", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_EyeDistance>("EyeDistance", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EyeDistance>("EyeDistance", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ScalePercent>("ScalePercent", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ScalePercent>("ScalePercent", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Emission>("Emission", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Emission>("Emission", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_EnableLight>("EnableLight", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EnableLight>("EnableLight", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_AddEdge>("AddEdge", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_AddEdge>("AddEdge", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_AddTopEdgeOnly>("AddTopEdgeOnly", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_AddTopEdgeOnly>("AddTopEdgeOnly", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UseAreaEdgeColor>("UseAreaEdgeColor", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_UseAreaEdgeColor>("UseAreaEdgeColor", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_WhiteWashWall>("WhiteWashWall", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_WhiteWashWall>("WhiteWashWall", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_HorizontalLightAngle>("HorizontalLightAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_HorizontalLightAngle>("HorizontalLightAngle", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_VerticalLightAngle>("VerticalLightAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_VerticalLightAngle>("VerticalLightAngle", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ColorMethod>("ColorMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ColorMethod>("ColorMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::MapDataToHeightColor>("MapDataToHeightColor", INVOKE_FUNC);
      t.Bind<&Self::get_HeightColorSpectrum>("HeightColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_EdgeColor>("EdgeColor", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EdgeColor>("EdgeColor", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ApplyTexture>("ApplyTexture", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ApplyTexture>("ApplyTexture", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_TopTextureOnly>("TopTextureOnly", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_TopTextureOnly>("TopTextureOnly", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_BlendTexture>("BlendTexture", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_BlendTexture>("BlendTexture", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_TextureMethod>("TextureMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_TextureMethod>("TextureMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_TextureFill>("TextureFill", INVOKE_PROPERTYGET);
      t.Bind<&Self::LoadTextureBitmapFile>("LoadTextureBitmapFile", INVOKE_FUNC);
      t.Bind<&Self::get_ClassColorSpectrum>("ClassColorSpectrum", INVOKE_PROPERTYGET);
      // Read-only for the same reason as the limits of the height variable: SetClassUserLimits
      // writes all three in one step.
      t.Bind<&Self::get_ClassUserLimits>("ClassUserLimits", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassUserLimitMinVal>("ClassUserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassUserLimitMaxVal>("ClassUserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetClassUserLimits>("SetClassUserLimits", INVOKE_FUNC);
      t.Bind<&Self::get_ClassColorVarCol>("ClassColorVarCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassColorVarCol>("ClassColorVarCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMethod>("ClassMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassMethod>("ClassMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_NumClasses>("NumClasses", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_NumClasses>("NumClasses", INVOKE_PROPERTYPUT);
      // The limits of a class are changed as a pair through SetClassMinMaxVals, which also adjusts
      // the class table around them.
      t.Bind<&Self::get_ClassMinVal>("ClassMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassMaxVal>("ClassMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetClassMinMaxVals>("SetClassMinMaxVals", INVOKE_FUNC);
      t.Bind<&Self::get_ClassColor>("ClassColor", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassColor>("ClassColor", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassUndefColor>("ClassUndefColor", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassUndefColor>("ClassUndefColor", INVOKE_PROPERTYPUT);
      t.Bind<&Self::InterpolateClassColors>("InterpolateClassColors", INVOKE_FUNC);
      t.Bind<&Self::InterpolateWithClassColor>("InterpolateWithClassColor", INVOKE_FUNC);
      t.Bind<&Self::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::LoadClassFile>("LoadClassFile", INVOKE_FUNC);
      t.Bind<&Self::SaveClassFile>("SaveClassFile", INVOKE_FUNC);
      t.Bind<&Self::get_ClassName>("ClassName", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassName>("ClassName", INVOKE_PROPERTYPUT);
      t.Bind<&Self::SaveClassInfoToDataFile>("SaveClassInfoToDataFile", INVOKE_FUNC);
      t.Bind<&Self::get_PrismBehindBaseMap>("PrismBehindBaseMap", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PrismBehindBaseMap>("PrismBehindBaseMap", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ConvertToPyramid>("ConvertToPyramid", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ConvertToPyramid>("ConvertToPyramid", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_StackVectorMap>("StackVectorMap", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StackVectorMap>("StackVectorMap", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_DrawBoundingBox>("DrawBoundingBox", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_DrawBoundingBox>("DrawBoundingBox", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_VectorOffset>("VectorOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_VectorOffset>("VectorOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MapMinHeightToDatVal0>("MapMinHeightToDatVal0", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MapMinHeightToDatVal0>("MapMinHeightToDatVal0", INVOKE_PROPERTYPUT);
    });
  }
  CAutoPrismMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CPrismMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CPrismMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CPrismMapSheet& sheet) { return sheet.InitFromLayer(-1, -1, -1, -1); }
  bool ApplyEditCopy() { return E().Apply(); }
  // The kind flag: every class coloured anew from the class spectrum first.
  bool PreCommit(const void*, unsigned, bool, bool kindFlag)
  {
    // InterpolateWithClassColor asks for this with the last argument of CommitEdit. Commits that
    // must keep a colour set on a single class have to leave the flag false, or the spectrum would
    // overwrite it.
    if (kindFlag)
      RecolourValueClasses(C().classColors, C().classes, C().numClasses);
    return true;
  }
  bool RecomputeEditCopy() { return E().ComputeDataRange(false); }
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    // the layer takes the edit copy's new data range with the next commit
    return layer->GetMapTypeData() != nullptr;
  }

  // ---- data ----
  HRESULT get_PIDCol(LONG* out) { return GetColumn(E().m_idColumn, out); }
  // The id column is kept on the sheet itself, whereas VarCol lives in the record's variable.
  HRESULT put_PIDCol(LONG column) { return PutColumn(E().m_idColumn, column); }
  HRESULT get_VarCol(LONG* out) { return GetColumn(R().variable.column, out); }
  HRESULT put_VarCol(LONG column) { return PutColumn(R().variable.column, column); }
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return GetFlag(R().variable.options, VAR_GLOBAL, out); }
  HRESULT put_GlobalData(VARIANT_BOOL on)
  {
    // The bit must be in the record before the range is computed, since the range and then the
    // classes are to be made under the new setting. The classes are not attempted when the range
    // fails, and either failure returns S_FALSE without a commit.
    SetBit<WORD>(R().variable.options, VAR_GLOBAL, IsTrue(on));
    CurrentDocScope scope(Document(), nullptr);
    if (!E().ComputeDataRange(false) || !E().ClassifyEditCopy(false))
      return S_FALSE;
    return Commit();
  }
  HRESULT get_UseAbsoluteValue(VARIANT_BOOL* out) { return GetFlag(R().variable.options, VAR_ABSOLUTE, out); }
  HRESULT put_UseAbsoluteValue(VARIANT_BOOL on) { return PutFlag(R().variable.options, VAR_ABSOLUTE, on, true); }
  HRESULT get_UserLimits(VARIANT_BOOL* out) { return GetFlag(R().variable.options, VAR_USER_LIMITS, out); }
  // The limits the user typed are held on the sheet. They are distinct from userMin and userMax in
  // the record's variable, which MapDataToHeightColor uses as the data range.
  HRESULT get_UserLimitMinVal(double* out) { return Give(E().m_userMin, out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(E().m_userMax, out); }
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Flag and limits are stored first, because the recomputation that follows has to see them.
    StoreUserLimits(R().variable.options, VAR_USER_LIMITS, E().m_userMin, E().m_userMax, apply, minVal, maxVal);
    return RecomputeAndCommit();
  }

  // ---- heights (the height colours follow them) ----
  HRESULT get_MinHeight(double* out) { return GetLength(R().zMin, out); }
  // Both heights go through PutHeight, which also refreshes the range of the height colours before
  // it commits.
  HRESULT put_MinHeight(double v) { return PutHeight(R().zMin, v); }
  HRESULT get_MaxHeight(double* out) { return GetLength(R().zMax, out); }
  HRESULT put_MaxHeight(double v) { return PutHeight(R().zMax, v); }
  HRESULT get_VectorOffset(double* out) { return GetLength(R().vectorOffset, out); }
  HRESULT put_VectorOffset(double v)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    // The length is checked against 0 to 10 and converted before it is narrowed to a WORD. The
    // height colours need no refresh here, as the offset plays no part in their range.
    R().vectorOffset = static_cast<WORD>(CheckedPageLength(doc, v, 0, 10));
    return Commit();
  }
  HRESULT get_MapMinHeightToDatVal0(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_MIN_HEIGHT_IS_ZERO, out); }
  HRESULT put_MapMinHeightToDatVal0(VARIANT_BOOL on)
  {
    // The colour range is refreshed after the bit is set and before the commit, so the layer
    // receives the flag and the matching colours together.
    SetBit<WORD>(R().flags, PRISM_MIN_HEIGHT_IS_ZERO, IsTrue(on));
    CurrentDocScope scope(Document(), nullptr);
    E().UpdateHeightColorRange();
    return Commit();
  }

  // ---- the view ----
  HRESULT get_Rotation(LONG* out) { return GetWord(R().rotation, out); }
  // A full turn is written as 0: the range ends at 359, and 360 is refused, not wrapped.
  HRESULT put_Rotation(LONG v) { return PutRange(R().rotation, v, 0, 359); }
  HRESULT get_Tilt(LONG* out) { return GetWord(R().tilt, out); }
  // From 0 to 90 degrees, both ends allowed.
  HRESULT put_Tilt(LONG v) { return PutRange(R().tilt, v, 0, 90); }
  HRESULT get_EyeDistance(LONG* out) { return GetWord(R().distance, out); }
  HRESULT put_EyeDistance(LONG v) { return PutRange(R().distance, v, 5, 100); }
  HRESULT get_ScalePercent(LONG* out) { return Give(R().percent, out); }
  HRESULT put_ScalePercent(LONG v) { return PutRange(R().percent, v, 50, 100); }
  HRESULT get_Perspective(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_PERSPECTIVE, out); }
  HRESULT put_Perspective(VARIANT_BOOL on) { return PutFlag(R().flags, PRISM_PERSPECTIVE, on); }
  HRESULT get_KeepPrism(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_KEEP, out); }
  HRESULT put_KeepPrism(VARIANT_BOOL on) { return PutFlag(R().flags, PRISM_KEEP, on); }
  HRESULT get_PrismBehindBaseMap(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_BEHIND_BASEMAP, out); }
  HRESULT put_PrismBehindBaseMap(VARIANT_BOOL on) { return PutFlag(R().flags, PRISM_BEHIND_BASEMAP, on); }
  HRESULT get_ConvertToPyramid(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_PYRAMIDS, out); }
  HRESULT put_ConvertToPyramid(VARIANT_BOOL on) { return PutFlag(R().flags, PRISM_PYRAMIDS, on); }
  HRESULT get_StackVectorMap(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_STACK_VECTOR, out); }
  HRESULT put_StackVectorMap(VARIANT_BOOL on) { return PutFlag(R().flags, PRISM_STACK_VECTOR, on); }
  HRESULT get_DrawBoundingBox(VARIANT_BOOL* out) { return GetFlag(R().flags, PRISM_BOUNDING_BOX, out); }
  HRESULT put_DrawBoundingBox(VARIANT_BOOL on) { return PutFlag(R().flags, PRISM_BOUNDING_BOX, on); }

  // ---- the light ----
  HRESULT get_EnableLight(VARIANT_BOOL* out) { return GetFlag(R().materialFlags, kLightOn, out); }
  HRESULT put_EnableLight(VARIANT_BOOL on) { return PutFlag(R().materialFlags, kLightOn, on); }
  HRESULT get_Emission(VARIANT_BOOL* out) { return GetFlag(R().materialFlags, kLightEmission, out); }
  HRESULT put_Emission(VARIANT_BOOL on) { return PutFlag(R().materialFlags, kLightEmission, on); }
  HRESULT get_AddEdge(VARIANT_BOOL* out) { return GetFlag(R().materialFlags, kLightEdges, out); }
  HRESULT put_AddEdge(VARIANT_BOOL on) { return PutFlag(R().materialFlags, kLightEdges, on); }
  HRESULT get_AddTopEdgeOnly(VARIANT_BOOL* out) { return GetFlag(R().materialFlags, kLightTopEdgesOnly, out); }
  // This has a bit of its own and does not touch kLightEdges, so AddEdge keeps its value when this
  // one changes.
  HRESULT put_AddTopEdgeOnly(VARIANT_BOOL on) { return PutFlag(R().materialFlags, kLightTopEdgesOnly, on); }
  HRESULT get_UseAreaEdgeColor(VARIANT_BOOL* out) { return GetFlag(R().materialFlags, kLightAreaEdgeColor, out); }
  HRESULT put_UseAreaEdgeColor(VARIANT_BOOL on) { return PutFlag(R().materialFlags, kLightAreaEdgeColor, on); }
  HRESULT get_WhiteWashWall(VARIANT_BOOL* out) { return GetFlag(R().materialFlags, kLightWhiteWalls, out); }
  HRESULT put_WhiteWashWall(VARIANT_BOOL on) { return PutFlag(R().materialFlags, kLightWhiteWalls, on); }
  HRESULT get_HorizontalLightAngle(double* out) { return Give(R().horzLight, out); }
  // whole degrees cut toward zero, the sign kept
  HRESULT put_HorizontalLightAngle(double a) { return PutAngle(R().horzLight, a, -360, 360); }
  HRESULT get_VerticalLightAngle(double* out) { return Give(R().vertLight, out); }
  // The range is checked before the fraction is cut, so 90.5 is refused although it would be cut
  // to 90.
  HRESULT put_VerticalLightAngle(double a) { return PutAngle(R().vertLight, a, 0, 90); }
  HRESULT get_EdgeColor(LONG* out) { return Give(static_cast<LONG>(R().edgeColor), out); }
  // The LONG is taken as a COLORREF unchanged, with red in the lowest byte: 255 is pure red.
  HRESULT put_EdgeColor(LONG c) { return Store(R().edgeColor, static_cast<COLORREF>(c)); }

  // ---- colours ----
  HRESULT get_ColorMethod(LONG* out) { return GetCode(R().colorMethod, out); }
  // a method the prisms have no colours for is refused
  HRESULT put_ColorMethod(LONG v) { return PutCode(R().colorMethod, v, 1, 3); }
  HRESULT get_HeightColorSpectrum(IDispatch** out) { return SpectrumFormat(R().heightColors, out); }
  // Gives the height colour spectrum a node at the place of a data value. The spectrum runs from
  // height zero to zMax, not from zMin, so the data value belonging to height zero has to be
  // worked out first.
  HRESULT MapDataToHeightColor(double value, LONG color)
  {
    CurrentDocScope scope(Document(), nullptr);
    PrismMapData& r = R();
    ColorMap& spectrum = r.heightColors;
    // The data range comes from the record. With dmin 20, dmax 100, zMin 1000 and zMax 5000, one
    // height unit is 80 / 4000 = 0.02 data units, and low is 100 - 0.02 * 5000 = 0. With zMin 0,
    // low is simply dmin.
    const double dmax = r.variable.userMax, dmin = r.variable.userMin;
    // equal heights: the data range itself (no division by a zero span)
    const double low = r.zMax == r.zMin ? dmin : dmax - (dmax - dmin) / (double(r.zMax) - r.zMin) * r.zMax;
    // The spectrum must carry the same range that the node position is computed from, or the
    // colour would sit at another data value.
    spectrum.dataMin = low;
    spectrum.dataMax = dmax;
    // The share of the range, from 0 at low to 1 at dmax: with low 0 and dmax 100, a value of 50
    // gives 0.5. The test avoids a division by zero, which would arise when dmin equals dmax, or
    // when zMax is 0 and low therefore equals dmax.
    const double position = dmax == low ? 0.0 : (value - low) / (dmax - low);
    spectrum.SetNodeColor(position, static_cast<COLORREF>(color));
    return Commit();
  }

  // ---- the texture ----
  HRESULT get_ApplyTexture(VARIANT_BOOL* out) { return GetFlag(R().texture.flags, PRISM_TEXTURE_APPLY, out); }
  // textures apply under the area colours only
  HRESULT put_ApplyTexture(VARIANT_BOOL on)
  {
    // Under another colour method a request to switch on clears the bit instead, and the call
    // still commits. Callers therefore have to choose the colour method first and can read the
    // property back to see whether it took effect.
    SetBit<int>(R().texture.flags, PRISM_TEXTURE_APPLY, IsTrue(on) && R().colorMethod == kAreaColors);
    CurrentDocScope scope(Document(), nullptr);
    return Commit();
  }
  HRESULT get_TopTextureOnly(VARIANT_BOOL* out) { return GetFlag(R().texture.flags, PRISM_TEXTURE_TOP_ONLY, out); }
  HRESULT put_TopTextureOnly(VARIANT_BOOL on) { return PutFlag(R().texture.flags, PRISM_TEXTURE_TOP_ONLY, on); }
  HRESULT get_BlendTexture(VARIANT_BOOL* out) { return GetFlag(R().texture.flags, PRISM_TEXTURE_BLEND, out); }
  HRESULT put_BlendTexture(VARIANT_BOOL on) { return PutFlag(R().texture.flags, PRISM_TEXTURE_BLEND, on); }
  // One bit holds the choice: set reads as 1, the pattern, and clear as 2, the bitmap.
  HRESULT get_TextureMethod(LONG* out) { return Give((R().texture.flags & PRISM_TEXTURE_PATTERN) ? 1 : 2, out); }
  // 2 is the bitmap, any other value the pattern
  HRESULT put_TextureMethod(LONG v)
  {
    // Values are not range checked: 7 sets the pattern bit and reads back as 1.
    SetBit<int>(R().texture.flags, PRISM_TEXTURE_PATTERN, v != 2);
    CurrentDocScope scope(Document(), nullptr);
    return Commit();
  }
  HRESULT get_TextureFill(IDispatch** out)
  {
    // The format object receives the address of the pattern inside the edit copy, not a copy of
    // it, so its edits land directly in this record.
    return automation::GetFillFormatObject(&R().texture.pattern, &Document()->GetFillPatternTable(), this, 0, out,
                                           this);
  }
  // A file that gives no image keeps the texture that was loaded.
  HRESULT LoadTextureBitmapFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    PrismMapData& r = R();
    const std::string path = fileName.c_str();
    // The path is data for "%s", so percent signs in a file name are not taken as format codes.
    // snprintf cuts a path that is too long for the field and still ends it with a zero.
    std::snprintf(r.texture.bitmapFile, sizeof r.texture.bitmapFile, "%s", path.c_str());
    // The empty path is tested first, so the loader is not called for it.
    if (path.empty() || !LoadPrismTextureBitmap(&r, path.c_str())) {
      SET_ERRLOC();
      ReportError(5016, path.c_str());
      return S_FALSE;
    }
    // Besides marking the texture as loaded, the pattern bit is cleared. TextureMethod then reads
    // 2, and the new bitmap is the one chosen without a further call.
    E().m_textureLoaded = true;
    r.texture.flags &= ~PRISM_TEXTURE_PATTERN;
    return Commit();
  }

  // ---- the colour classes ----
  HRESULT get_ClassColorSpectrum(IDispatch** out) { return SpectrumFormat(C().classColors, out, kClassSpectrumTag); }
  HRESULT get_ClassUserLimits(VARIANT_BOOL* out) { return GetFlag(C().colorColumnFlags, kClassUserLimits, out); }
  HRESULT get_ClassUserLimitMinVal(double* out) { return Give(E().m_classMin, out); }
  HRESULT get_ClassUserLimitMaxVal(double* out) { return Give(E().m_classMax, out); }
  HRESULT SetClassUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    ClassTable& c = C();
    StoreUserLimits(c.colorColumnFlags, kClassUserLimits, E().m_classMin, E().m_classMax, apply, minVal, maxVal);
    // User classes have fixed limits, so the outer edges are moved to the new limits by hand.
    // Classes 0-10, 10-20 and 20-30 with limits 5 and 25 become 5-10, 10-20 and 20-25. With a
    // single class both assignments hit the same entry. Switching the limits off leaves the edges
    // alone.
    if (IsTrue(apply) && c.classMethod == kClassUser && c.classes && c.numClasses > 0) {
      c.classes[0].min = minVal;
      c.classes[c.numClasses - 1].max = maxVal;
    }
    // False, as the number of classes is not to be derived again; put_ClassMethod passes true for
    // that.
    return ClassifyAndCommit(false);
  }
  HRESULT get_ClassColorVarCol(LONG* out) { return GetColumn(C().colorColumn, out); }
  HRESULT put_ClassColorVarCol(LONG column)
  {
    {
      // The inner block ends this scope before ClassifyAndCommit opens its own. The column is
      // checked before it is stored.
      CurrentDocScope scope(Document(), nullptr);
      C().colorColumn = CheckedColumn(column);
    }
    return ClassifyAndCommit(false);
  }
  HRESULT get_ClassMethod(LONG* out) { return GetCode(C().classMethod, out); }
  // A method outside the enumeration would fail every later classification
  // with an internal error: it is refused before it is stored.
  HRESULT put_ClassMethod(LONG method)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Codes 1 to 5 are stored as 0 to 4, so the check must come before the subtraction.
    CheckNumericArgument(0, method, 4, 1, 5);
    ClassTable& c = C();
    c.classMethod = method - 1;
    // User classes keep the limits they have, so nothing is classified again. Two or more classes
    // must pass validation before the commit; fewer than two are committed without it.
    if (c.classMethod == kClassUser)
      return c.numClasses < 2 || Validate() ? Commit() : S_FALSE;
    // as the classes dialog's method list: standard deviation classes take
    // their count from the increment
    return ClassifyAndCommit(true);
  }
  // The count is given as 0 while there is no class array, whatever numClasses holds, which agrees
  // with the index check in Class().
  HRESULT get_NumClasses(LONG* out) { return Give(C().classes ? C().numClasses : 0, out); }
  // The first classes keep their limits and names; every class takes its
  // colour from the spectrum again; no reclassification.
  HRESULT put_NumClasses(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, count, 4, 1, kMaxValueClasses);
    ClassTable& c = C();
    // An unchanged count returns before the recolouring, so colours set on single classes survive
    // it.
    if (c.classes && count == c.numClasses)
      return S_OK;
    // This call works on the table itself and may change the class array. Use c.classes
    // afterwards, and keep no ValueClass reference across it.
    InitPrismClasses(&c, count, true);
    RecolourValueClasses(c.classColors, c.classes, c.numClasses);
    return Commit();
  }
  HRESULT get_ClassMinVal(LONG index, double* out) { return Give(Class(index).min, out); }
  HRESULT get_ClassMaxVal(LONG index, double* out) { return Give(Class(index).max, out); }
  HRESULT SetClassMinMaxVals(LONG index, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Called for its index check alone. Without it, index - 1 below could point outside the array,
    // or into an array that does not exist.
    Class(index);
    ClassTable& c = C();
    // The class limits are now set by hand, so the method becomes the user one; under a computed
    // method a later classification would make them anew.
    SpreadClassLimits(c.classes, c.numClasses, index - 1, minVal, maxVal);
    c.classMethod = kClassUser;
    // A single class has no neighbour to conflict with and is not validated. A failure returns
    // before the counting and the commit.
    if (c.numClasses > 1 && !Validate())
      return S_FALSE;
    // This path does not classify again, so the members of each class have to be counted here
    // against the new limits.
    CountPrismClassMembers(Layer(), R(), E().m_classMin, E().m_classMax);
    return Commit();
  }
  // A class keeps its colour in the field named reserved.
  HRESULT get_ClassColor(LONG index, LONG* out) { return Give(Class(index).reserved, out); }
  HRESULT put_ClassColor(LONG index, LONG color)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The reference from Class() points into the edit copy, so this assignment is the whole
    // change. The commit passes false for the kind flag, as PreCommit would otherwise recolour the
    // classes from the spectrum and lose this colour.
    Class(index).reserved = color;
    CommitEdit(nullptr, 0, false, false);
    return S_OK;
  }
  // The colour for undefined values belongs to the record, not to the class table, so recolouring
  // the classes does not reach it.
  HRESULT get_ClassUndefColor(LONG* out) { return Give(static_cast<LONG>(R().undefinedColor), out); }
  HRESULT put_ClassUndefColor(LONG color) { return Store(R().undefinedColor, static_cast<COLORREF>(color)); }
  HRESULT InterpolateClassColors()
  {
    CurrentDocScope scope(Document(), nullptr);
    // Colours set on single classes are replaced by those of the spectrum. The count is passed as
    // 0 when there is no class array.
    RecolourValueClasses(C().classColors, C().classes, C().classes ? C().numClasses : 0);
    return Commit();
  }
  // Makes the colour of one class a node of the spectrum and then recolours the classes, so the
  // neighbours blend toward it.
  HRESULT InterpolateWithClassColor(LONG index)
  {
    CurrentDocScope scope(Document(), nullptr);
    ClassTable& c = C();
    // Copied before the commit recolours the classes, and the index is checked here before it is
    // used for the position.
    const COLORREF color = static_cast<COLORREF>(Class(index).reserved);
    // The classes are spread evenly from 0 to 1: with five classes, index 2 lies at 1 / 4 = 0.25
    // and index 5 at 1. A single class takes 0, as the division would be by zero.
    c.classColors.SetNodeColor(c.numClasses > 1 ? static_cast<double>(index - 1) / (c.numClasses - 1) : 0.0, color);
    // The last argument makes PreCommit recolour the classes, which is what carries the new node
    // over to them.
    CommitEdit(nullptr, 0, true, true);
    return S_OK;
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(C().sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    // The classification is handed over as a callback. It passes true because the number of
    // standard deviation classes follows from the increment.
    return PutIncrement(C().sdIncrement, C().classMethod, increment, [this] { return E().ClassifyEditCopy(true); });
  }
  HRESULT LoadClassFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The file is read completely into a separate list before the class table is touched, which is
    // what allows a failed read to leave the classes alone.
    const std::vector<ColorClass> loaded =
        ReadColorClassFile(WithClassExtension(fileName), kPrismClassFileKind, Styles());
    if (loaded.empty())
      return S_FALSE; // the classes stay as they were
    ClassTable& c = C();
    // The table gets its new size first, because the copy below fills an array that must have room
    // for all loaded classes.
    InitPrismClasses(&c, static_cast<int>(loaded.size()), true);
    CopyColorClasses(loaded, c.classes);
    // The limits come from the file and not from a computed method, so the classes count as user
    // classes. They must then pass the same validation as limits set by hand before they are
    // committed.
    c.classMethod = kClassUser;
    if (c.numClasses > 1 && !Validate())
      return S_FALSE;
    return Commit();
  }
  HRESULT SaveClassFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Writes the classes of the edit copy and changes nothing in it, so no commit follows.
    WriteColorClassFile(WithClassExtension(fileName), kPrismClassFileKind, C().classes,
                        C().classes ? C().numClasses : 0, Styles());
    return S_OK;
  }
  HRESULT get_ClassName(LONG index, BSTR* out) { return Give(std::string(Class(index).name), out); }
  HRESULT put_ClassName(LONG index, const BSTR& name)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Written in place into the name field of the class, after Class() has checked the index.
    CopyClassName(Class(index).name, name);
    return Commit();
  }
  HRESULT SaveClassInfoToDataFile(const BSTR& outputPath)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Exports the classes as they stand in the edit copy, without classifying again or committing.
    WriteClassTable(MAP_PRISM, C().classes, C().classes ? C().numClasses : 0, outputPath, "PrismMapClasses.dat");
    return S_OK;
  }

private:
  // Reaches through the sheet on each call and dereferences the result, so an edit copy must exist
  // before a property is used. The reference is writable although the method is const; the setters
  // rely on that.
  PrismMapData& R() const { return *E().GetEditCopy(); }
  ClassTable& C() const { return R().colorClasses; }
  // Turns the caller's index, counted from 1, into an array entry: index 3 of three classes is
  // classes[2]. Without a class array the upper bound is 0, so no index passes the check and the
  // null pointer is not used.
  ValueClass& Class(LONG index) const
  {
    const ClassTable& c = C();
    CheckNumericArgument(0, index, 4, 1, c.classes ? c.numClasses : 0);
    return c.classes[index - 1];
  }
  bool Validate() const
  {
    // The class limits are handed over together with the flag that says whether they apply.
    return ValidatePrismClasses(C(), (C().colorColumnFlags & kClassUserLimits) != 0, E().m_classMin, E().m_classMax);
  }
  // The classes made again over the class user limits; the commit only when
  // the class variable has values.
  HRESULT ClassifyAndCommit(bool recount)
  {
    CurrentDocScope scope(Document(), nullptr);
    return E().ClassifyEditCopy(recount) ? Commit() : S_FALSE;
  }
  // A WORD has no sign, so widening it to LONG keeps values above 32767 positive.
  static HRESULT GetWord(WORD v, LONG* out)
  {
    *out = v;
    return S_OK;
  }
  template <class Field>
  HRESULT PutRange(Field& field, LONG v, LONG low, LONG high)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Checked as a LONG, before the cast: in a WORD field, -1 would turn into 65535 and could no
    // longer be recognised as out of range.
    CheckNumericArgument(0, v, 4, low, high);
    field = static_cast<Field>(v);
    return Commit();
  }
  HRESULT PutAngle(double& field, double a, double low, double high)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, a, 4, low, high);
    // Cut toward zero, so 45.9 becomes 45 and -45.9 becomes -45, where rounding down would give
    // -46.
    field = std::trunc(a);
    return Commit();
  }
  HRESULT PutHeight(WORD& field, double v)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    // Minimum and maximum are set one at a time, so equal heights can occur between two calls;
    // MapDataToHeightColor allows for that.
    field = static_cast<WORD>(CheckedPageLength(doc, v, 0, 10));
    // Has to follow the assignment, as the range of the height colours depends on the height just
    // stored.
    E().UpdateHeightColorRange();
    return Commit();
  }
};

} // namespace

// The class is local to this source file, so other code creates the object here and works with it
// through CAutoMapBase.
CAutoMapBase* NewPrismMapObject() { return new CAutoPrismMap; }

} // namespace mapautomation
