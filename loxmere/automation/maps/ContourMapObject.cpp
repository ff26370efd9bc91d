// The contour map's object (IContourMap): the data members, the levels and
// their classification, the contour, label and hachure options and the
// gridding members over a "Contour Map" sheet used without a window.
#include <algorithm>
#include <memory>

#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "automation/maps/GriddingMembers.h"
#include "base/Utilities.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ContourLevels.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/GridMapRecords.h"

namespace mapautomation {

namespace {

// Lets an automation client read and change one contour map by property name, on the edit copy
// held by a CContourMapSheet. BeginEdit makes and loads the sheet and has to succeed before any
// member is used, since they all reach the record through it. Setters change the record and then
// commit, and CommitEdit recalculates the levels by the chosen method before it applies the sheet,
// unless they are user defined. The protected overrides give the gridding base class the grid
// settings, points and variable of the same sheet. The codes below count from 0, the client's from
// 1.
enum : int { METHOD_EQUAL_INTERVALS = 1, METHOD_USER = 2, METHOD_SD = 3 };

class CAutoContourMap final : public CAutoGriddedMap {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoContourMap>("IContourMap", [](DispatchTable& t) {
      using C = CAutoContourMap;
      BindMap<C>(t);
      BindGridding<C>(t);
      BindVariable<C>(t);
      t.Bind<&C::GetFlag<CONTOUR_BOX>>("DrawContourBox", INVOKE_PROPERTYGET);
      // The second flag is the one that cannot be on together with the first. LimitContoursToArea
      // names the same pair the other way round, and the two bindings have to stay in step.
      t.Bind<&C::PutFlag<CONTOUR_BOX, CONTOUR_LIMIT_TO_AREA>>("DrawContourBox", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_ON_TOP>>("ContourOnTop", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_ON_TOP>>("ContourOnTop", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_FILL>>("FillContours", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_FILL>>("FillContours", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_SmoothContours>("SmoothContours", INVOKE_PROPERTYGET);
      t.Bind<&C::put_SmoothContours>("SmoothContours", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_BlankLine>("BlankLine", INVOKE_PROPERTYGET);
      t.Bind<&C::get_BlankFill>("BlankFill", INVOKE_PROPERTYGET);
      t.Bind<&C::get_LabelTolerance>("LabelTolerance", INVOKE_PROPERTYGET);
      t.Bind<&C::put_LabelTolerance>("LabelTolerance", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetPageLength<&ContourMapData::labelLineDist>>("LabelLabelDist", INVOKE_PROPERTYGET);
      // The number is the upper limit in inches: 4 for the two label distances, 1 for the hachure
      // length.
      t.Bind<&C::PutPageLength<&ContourMapData::labelLineDist, 4>>("LabelLabelDist", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetPageLength<&ContourMapData::labelEdgeDist>>("LabelEdgeDist", INVOKE_PROPERTYGET);
      t.Bind<&C::PutPageLength<&ContourMapData::labelEdgeDist, 4>>("LabelEdgeDist", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_LABELS_UPRIGHT>>("OrientLabelsUphill", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_LABELS_UPRIGHT>>("OrientLabelsUphill", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_LabelFont>("LabelFont", INVOKE_PROPERTYGET);
      t.Bind<&C::get_LabelFormat>("LabelFormat", INVOKE_PROPERTYGET);
      t.Bind<&C::GetPageLength<&ContourMapData::hachureLength>>("HachLength", INVOKE_PROPERTYGET);
      t.Bind<&C::PutPageLength<&ContourMapData::hachureLength, 1>>("HachLength", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_HachDirection>("HachDirection", INVOKE_PROPERTYGET);
      t.Bind<&C::put_HachDirection>("HachDirection", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_HachClosedOnly>("HachClosedOnly", INVOKE_PROPERTYGET);
      t.Bind<&C::put_HachClosedOnly>("HachClosedOnly", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_SOLID_HACHURES>>("ForceSolidHachStyle", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_SOLID_HACHURES>>("ForceSolidHachStyle", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_MIN_HACHURE_WIDTH>>("ForceMinHachWidth", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_MIN_HACHURE_WIDTH>>("ForceMinHachWidth", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_HachStartArrow>("HachStartArrow", INVOKE_PROPERTYGET);
      t.Bind<&C::put_HachStartArrow>("HachStartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_HachEndArrow>("HachEndArrow", INVOKE_PROPERTYGET);
      t.Bind<&C::put_HachEndArrow>("HachEndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_HachArrowScale>("HachArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&C::put_HachArrowScale>("HachArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_LIMIT_TO_AREA>>("LimitContoursToArea", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_LIMIT_TO_AREA, CONTOUR_BOX>>("LimitContoursToArea", INVOKE_PROPERTYPUT);
      t.Bind<&C::GetFlag<CONTOUR_KEEP>>("KeepContours", INVOKE_PROPERTYGET);
      t.Bind<&C::PutFlag<CONTOUR_KEEP>>("KeepContours", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_LevelInfoType>("LevelInfoType", INVOKE_PROPERTYGET);
      t.Bind<&C::put_LevelInfoType>("LevelInfoType", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_Levels>("Levels", INVOKE_PROPERTYGET);
      t.Bind<&C::get_NumLevels>("NumLevels", INVOKE_PROPERTYGET);
      t.Bind<&C::put_NumLevels>("NumLevels", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_ClassMethod>("ClassMethod", INVOKE_PROPERTYGET);
      t.Bind<&C::put_ClassMethod>("ClassMethod", INVOKE_PROPERTYPUT);
      t.Bind<&C::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&C::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      // Reading is a plain flag, but the put has its own method because turning it on also sets
      // the classification method.
      t.Bind<&C::GetFlag<CONTOUR_AUTO_LEVELS>>("AutoDetermineLevels", INVOKE_PROPERTYGET);
      t.Bind<&C::put_AutoDetermineLevels>("AutoDetermineLevels", INVOKE_PROPERTYPUT);
    });
  }
  CAutoContourMap() : CAutoGriddedMap(&Table()) {}

  bool BeginEdit() override
  {
    // Comes first because the lines below use the layer and its owner list without testing them.
    CPlotDoc* doc = CheckedLinks();
    PlotLayer* layer = Layer();
    CurrentDocScope docScope(doc, nullptr);
    ActiveLayerScope layerScope(layer->GetOwnerList(), layer);
    auto sheet = std::make_unique<CContourMapSheet>(layer, nullptr);
    // The new sheet stays in a local pointer until it has loaded. On failure it is destroyed and
    // m_sheet keeps what it held before.
    if (!sheet->InitFromLayer())
      return false;
    m_sheet = std::move(sheet);
    return true;
  }

  bool CommitEdit(const void*, unsigned changeMask, bool rebuild, bool kindFlag) override
  {
    ContourMapData& r = Rec();
    // mask 1: the number of levels follows the standard deviation increment
    m_sheet->m_incrementFixed = changeMask == 1;
    // Apply takes no argument, so the wish for a rebuild travels in the record.
    if (rebuild)
      r.source.flag5 = 1;
    // A level value was edited by hand. The method has to become user defined before the commit
    // below, or Reclassify would replace the edited value with a calculated one. The band
    // statistics are counted again because the limits of the bands moved.
    if (kindFlag) {
      r.classMethod = METHOD_USER;
      m_sheet->GetLevelsPage().RecountBandStatistics();
    }
    return CommitWith([this] {
      // the levels by the (possibly new) method, as the levels page does on each change
      if (Rec().classMethod != METHOD_USER)
        m_sheet->GetLevelsPage().Reclassify(false);
      return m_sheet->Apply();
    });
  }

  CPropertySheet* EditSheet() override { return m_sheet.get(); }
  bool ApplyDataEdit() override
  {
    CPlotDoc* doc = CheckedLinks();
    PlotLayer* layer = Layer();
    CurrentDocScope docScope(doc, nullptr);
    ActiveLayerScope layerScope(layer->GetOwnerList(), layer);
    // Without a linked worksheet there is nothing to read again; this counts as success and the
    // map stays as it is.
    if (!layer->GetLinkedWorksheet())
      return true;
    // the edit copy first: when its data cannot be read the layer keeps its
    // map (and this object) as they are
    if (!m_sheet->ComputeDataRange(true))
      return false;
    Rec().source.flag5 = 1;
    // Unlike CommitEdit, this path applies the sheet without asking the levels page to classify
    // again.
    return CommitWith([this] { return m_sheet->Apply(); });
  }

  // ---- options ----
  template <WORD Bit, WORD Excluded = 0>
  HRESULT PutFlag(VARIANT_BOOL on)
  {
    ContourMapData& r = Rec();
    SetBit<WORD>(r.flags, Bit, IsTrue(on));
    // Only turning a flag on clears its opposite. With the limit to the area on, putting
    // DrawContourBox to True clears the limit, and putting it back to False does not restore it.
    // An Excluded of 0 skips this step.
    if (Excluded && IsTrue(on))
      SetBit<WORD>(r.flags, Excluded, false);
    return PlainCommit();
  }
  template <WORD Bit>
  HRESULT GetFlag(VARIANT_BOOL* out) { return Give(Bool(Rec().flags & Bit), out); }
  HRESULT get_SmoothContours(LONG* out)
  {
    // One number stands for a flag and an amount: 1 means no smoothing, and amounts 0 to 2 are
    // read as 2 to 4.
    const ContourMapData& r = Rec();
    *out = (r.flags & CONTOUR_SMOOTH) ? r.smoothAmount + 2 : 1;
    return S_OK;
  }
  HRESULT put_SmoothContours(LONG type)
  {
    CheckNumericArgument(0, type, 4, 1, 4);
    ContourMapData& r = Rec();
    SetBit<WORD>(r.flags, CONTOUR_SMOOTH, type > 1);
    // Type 3 is stored as amount 1 and read back as 3. With type 1 only the flag is cleared and
    // the old amount stays in the record, though it is no longer read.
    if (type > 1)
      r.smoothAmount = type - 2;
    return PlainCommit();
  }
  HRESULT get_HachDirection(LONG* out) { return Give((Rec().flags & CONTOUR_HACHURE_DIR) ? 2 : 1, out); }
  HRESULT put_HachDirection(LONG direction)
  {
    CheckNumericArgument(0, direction, 4, 1, 2);
    SetBit<WORD>(Rec().flags, CONTOUR_HACHURE_DIR, direction == 2);
    return PlainCommit();
  }
  HRESULT get_HachClosedOnly(VARIANT_BOOL* out) { return Give(Bool(!(Rec().flags & CONTOUR_HACHURE_ALL)), out); }
  HRESULT put_HachClosedOnly(VARIANT_BOOL on)
  {
    // The stored bit says the opposite of the property, that all contours get hachures, so it is
    // inverted here and in the getter.
    SetBit<WORD>(Rec().flags, CONTOUR_HACHURE_ALL, !IsTrue(on));
    return PlainCommit();
  }
  HRESULT get_LabelTolerance(double* out) { return Give(Rec().curveTolerance, out); }
  HRESULT put_LabelTolerance(double tolerance)
  {
    CheckNumericArgument(0, tolerance, 3, 1, 0);
    Rec().curveTolerance = tolerance;
    return PlainCommit();
  }
  template <int ContourMapData::*F>
  HRESULT GetPageLength(double* out)
  {
    return GetLength(Rec().*F, out);
  }
  template <int ContourMapData::*F, int HighInches>
  HRESULT PutPageLength(double value)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    // The checked value is converted for the document's page before it is stored, which is why the
    // document is fetched and made current first.
    Rec().*F = CheckedPageLength(doc, value, 0, HighInches);
    return PlainCommit();
  }
  // The hachures' arrows are stored as given: the drawing draws no arrow
  // for a style it does not know.
  HRESULT get_HachStartArrow(LONG* out) { return Give(Rec().hachureEnds.start + 1, out); }
  HRESULT put_HachStartArrow(LONG style)
  {
    // Style 3 is stored as 2. A style of 0 wraps round to 255 in the BYTE and is not refused.
    Rec().hachureEnds.start = static_cast<BYTE>(style - 1);
    return PlainCommit();
  }
  HRESULT get_HachEndArrow(LONG* out) { return Give(Rec().hachureEnds.end + 1, out); }
  HRESULT put_HachEndArrow(LONG style)
  {
    Rec().hachureEnds.end = static_cast<BYTE>(style - 1);
    return PlainCommit();
  }
  HRESULT get_HachArrowScale(double* out) { return Give(Rec().hachureEnds.scale, out); }
  HRESULT put_HachArrowScale(double scale)
  {
    Rec().hachureEnds.scale = scale;
    return PlainCommit();
  }

  // ---- levels ----
  HRESULT get_LevelInfoType(LONG* out) { return Give(Rec().levelSourceType + 1, out); }
  // stored as given: any source but the grid nodes is the worksheet's data
  HRESULT put_LevelInfoType(LONG type)
  {
    Rec().levelSourceType = type - 1;
    return PlainCommit();
  }
  // The level table's object: its edits commit through this object (a level
  // value reported with the kind flag makes the levels user defined).
  HRESULT get_Levels(IDispatch** out)
  {
    *out = automation::LevelsObject(&Rec().levels, this, Document(), this);
    return S_OK;
  }
  HRESULT get_NumLevels(LONG* out) { return Give(Rec().levels.GetCount(), out); }
  HRESULT put_NumLevels(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, count, 4, 1, 100);
    ContourMapData& r = Rec();
    // Putting the present number changes nothing at all: automatic levels stay on and there is no
    // commit.
    if (count == r.levels.GetCount())
      return S_OK;
    // A number chosen by the client ends the automatic choice, which could otherwise replace it.
    SetBit<WORD>(r.flags, CONTOUR_AUTO_LEVELS, false);
    r.levels.SetLevelCount(count);
    // Comes after the new count is set, so that the attributes are given out over the levels that
    // now exist.
    ApplyContourLevelAttributes(&r, 31);
    return PlainCommit();
  }
  HRESULT get_ClassMethod(LONG* out) { return Give(Rec().classMethod + 1, out); }
  HRESULT put_ClassMethod(LONG method)
  {
    // codes outside the enumeration never reach the classification
    CheckNumericArgument(0, method, 4, 1, 5);
    // The client's 2, 3 and 4 become equal intervals, user defined and standard deviation in the
    // enumeration above.
    Rec().classMethod = method - 1;
    return PlainCommit();
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(Rec().sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    CurrentDocScope scope(Document(), nullptr);
    ContourMapData& r = Rec();
    if (increment == r.sdIncrement)
      return S_OK;
    // Written as a negated test so that NaN is turned away along with 0 and negative numbers.
    // S_FALSE is a success code, so the client gets no error, and the record is unchanged.
    if (!(increment > 0))
      return S_FALSE;
    r.sdIncrement = increment;
    // The increment has a meaning only for this method, so putting a new one also selects it. As
    // it is not the user defined method, CommitEdit will classify again.
    r.classMethod = METHOD_SD;
    // Mask 1 makes CommitEdit mark the increment as fixed, so that the number of levels is fitted
    // to it and not the other way round.
    CommitEdit(nullptr, 1, false, false);
    return S_OK;
  }
  HRESULT put_AutoDetermineLevels(VARIANT_BOOL on)
  {
    ContourMapData& r = Rec();
    SetBit<WORD>(r.flags, CONTOUR_AUTO_LEVELS, IsTrue(on));
    // Automatic levels go with equal intervals, so turning them on replaces the method, even a
    // user defined one. Turning them off leaves the method alone.
    if (IsTrue(on))
      r.classMethod = METHOD_EQUAL_INTERVALS;
    return PlainCommit();
  }

  // ---- sub-objects ----
  HRESULT get_BlankLine(IDispatch** out) { return LineFormat(Rec().blankStyle.line, out); }
  HRESULT get_BlankFill(IDispatch** out) { return FillFormat(Rec().blankStyle.fill, out); }
  HRESULT get_LabelFont(IDispatch** out) { return FontFormat(Rec().font, out); }
  HRESULT get_LabelFormat(IDispatch** out) { return NumberFormat(Rec().labelFormat, out); }

  // The sheet stays owned by this object, so the pointer must not be deleted or kept past the next
  // BeginEdit, which replaces the sheet. It is null until a first BeginEdit has succeeded.
  CContourMapSheet* EditCopy() const { return m_sheet.get(); }

protected:
  // ---- the gridding family's hooks ----
  GridSource& GridBlock() const override { return Rec().source; }
  grd::CData& GridPoints() const override { return m_sheet->GetData(); }
  VariableSpec& GridVariable() const override { return Rec().variable; }
  void MarkGridChanged() override
  {
    // the data read again for the new method, then the method's defaults
    // (unless the options are kept)
    m_sheet->OnDataPageChange(1);
    m_sheet->OnDataPageChange(2);
    // The default parameters are worked out from the sheet's points, so the two page changes above
    // have to come first.
    ComputeDefaultGridParameters(&Rec().source, &m_sheet->GetData(), false);
    Rec().source.flag5 = 1;
    m_sheet->m_incrementFixed = false;
  }
  bool ComputeGridDataRange() override { return m_sheet->ComputeDataRange(false); }
  void OnNewDataRange() override
  {
    // the level range anew over the data: a nice interval in 30 steps, one
    // interval beyond each end
    ContourMapData& r = Rec();
    // Both start as the data's own range, and NiceInterval may move them through the pointers it
    // is given.
    double low = r.variable.userMin, high = r.variable.userMax;
    const double interval = NiceInterval(r.variable.userMin, r.variable.userMax, 30, &low, &high);
    // When no usable interval comes back the old level range stays. Otherwise, with an interval of
    // 5 and a range of 0 to 100, the levels run from -5 to 105.
    if (interval > 0) {
      r.interval = interval;
      r.minLevel = low - interval;
      r.maxLevel = high + interval;
    }
    // Runs in both cases, after the new range is in the record, so that the attributes are set
    // from the final values.
    ApplyContourLevelAttributes(&r, 31);
  }
  void GridEditCopy() override { GridWithSheetIdColumn(); }
  // A reference, so the gridding code can change the sheet's own ID column and not just read it.
  int& SheetIdColumn() const override { return m_sheet->m_idColumn; }

private:
  // Follows m_sheet without a test, so it may be called only after BeginEdit has succeeded. The
  // result points into the sheet and ends with it.
  ContourMapData& Rec() const { return *m_sheet->GetEditCopy(); }
  std::unique_ptr<CContourMapSheet> m_sheet;
};

} // namespace

CAutoMapBase* NewContourMapObject() { return new CAutoContourMap; }

} // namespace mapautomation
