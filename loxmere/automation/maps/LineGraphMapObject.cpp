// The line graph map's object (ILineGraphMap): the data page's choices, the
// graph's sizes, position, order and lines over a line graph sheet used
// without a window.
#include <memory>

#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "thematic/ChartRecords.h"

namespace mapautomation {

namespace {

// Script access to a line graph map through a sheet held in m_edit. Its choices live in two
// places: Data() has the columns, data flags and user limits, Rec() the graph's flags, sizes,
// offsets, fills and lines. Puts that bear on the data range end in CheckAndCommit, the others
// commit directly. As in the other kinds, BeginEdit has to succeed before any member uses m_edit.
class CAutoLineGraphMap final : public CAutoMapKind<CAutoLineGraphMap, CLineGraphMapSheet> {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoLineGraphMap>("ILineGraphMap", [](DispatchTable& t) {
      using L = CAutoLineGraphMap;
      BindMap<L>(t);
      t.Bind<&L::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&L::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&L::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&L::GetDataFlag<DPF_GLOBAL>>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&L::PutDataFlag<DPF_GLOBAL>>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&L::GetDataFlag<DPF_ABSOLUTE>>("UseAbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&L::PutDataFlag<DPF_ABSOLUTE>>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&L::GetDataFlag<DPF_USER_LIMITS>>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&L::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&L::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&L::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      BindFlag<LG_DESCENDING, false>(t, "DescendingOrder");
      BindFlag<LG_HORIZONTAL, false>(t, "HorizontalGraph");
      BindFlag<LG_BASELINE, false>(t, "AddBaseline");
      // Among the graph flags bound here this is the one with Check set, so switching the break
      // line computes the data range again, as a new BreakValue does.
      BindFlag<LG_BREAKLINE, true>(t, "AddBreakLine");
      BindFlag<0x0001, false>(t, "LineFill4NegVal");
      t.Bind<&L::Fill<&LineGraphMapData::fill>>("GraphFill", INVOKE_PROPERTYGET);
      t.Bind<&L::Line<&LineGraphMapData::line>>("GraphLine", INVOKE_PROPERTYGET);
      t.Bind<&L::Fill<&LineGraphMapData::profileFill>>("ProfileFill", INVOKE_PROPERTYGET);
      t.Bind<&L::Line<&LineGraphMapData::profileLine>>("ProfileLine", INVOKE_PROPERTYGET);
      t.Bind<&L::Line<&LineGraphMapData::baseLine>>("Baseline", INVOKE_PROPERTYGET);
      t.Bind<&L::Line<&LineGraphMapData::breakLine>>("BreakLine", INVOKE_PROPERTYGET);
      t.Bind<&L::Fill<&LineGraphMapData::negativeFill>>("Fill4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&L::Line<&LineGraphMapData::negativeLine>>("Line4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&L::get_BreakValue>("BreakValue", INVOKE_PROPERTYGET);
      t.Bind<&L::put_BreakValue>("BreakValue", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&L::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_GraphHeight>("GraphHeight", INVOKE_PROPERTYGET);
      t.Bind<&L::put_GraphHeight>("GraphHeight", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_BaseHeight>("BaseHeight", INVOKE_PROPERTYGET);
      t.Bind<&L::put_BaseHeight>("BaseHeight", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_OffsetType>("GraphPosOffsetType", INVOKE_PROPERTYGET);
      t.Bind<&L::put_OffsetType>("GraphPosOffsetType", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_OffsetX>("GraphPosXOffset", INVOKE_PROPERTYGET);
      t.Bind<&L::put_OffsetX>("GraphPosXOffset", INVOKE_PROPERTYPUT);
      t.Bind<&L::get_OffsetY>("GraphPosYOffset", INVOKE_PROPERTYGET);
      t.Bind<&L::put_OffsetY>("GraphPosYOffset", INVOKE_PROPERTYPUT);
    });
  }
  // Enters the get and put of one bit of Rec()->flags under the same name. Check is fixed at
  // compile time and decides whether the put goes through the data range before it commits. Bits
  // of the data page do not belong here; they use GetDataFlag and PutDataFlag.
  template <WORD Bit, bool Check>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoLineGraphMap::GetFlag<Bit>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoLineGraphMap::PutFlag<Bit, Check>>(name, INVOKE_PROPERTYPUT);
  }
  CAutoLineGraphMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CLineGraphMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CLineGraphMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CLineGraphMapSheet& sheet) { return sheet.InitFromLayer(true); }
  bool ApplyEditCopy() { return m_edit->Apply(); }
  // ApplyDataEdit calls this first when the data changes; a false result stops it before
  // RecomputeLayerRecord, so the layer keeps its map. The puts use CheckAndCommit instead, which
  // passes true.
  bool RecomputeEditCopy() { return m_edit->ComputeDataRange(false); }
  // the layer's record is the edit copy's, committed
  bool RecomputeLayerRecord(PlotLayer*)
  {
    // ApplyDataEdit has already recomputed the edit copy at this point, so applying it brings the
    // layer up to date. That order matters: called alone, this would apply a range from the old
    // data.
    CommitEdit(nullptr, 0, true, false);
    return true;
  }

  HRESULT get_PIDCol(LONG* out) { return Give(Data().m_idColumn + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    // CheckedColumn turns the script's 1-based number into the 0-based one stored here, with 0
    // becoming -1 for no column; the getter's + 1 reverses it.
    Data().m_idColumn = CheckedColumn(column);
    return CheckAndCommit();
  }
  HRESULT get_VarCol(LONG* out) { return Give(Data().m_valueColumn + 1, out); }
  HRESULT put_VarCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    Data().m_valueColumn = CheckedColumn(column);
    return CheckAndCommit();
  }
  template <WORD Bit>
  HRESULT GetDataFlag(VARIANT_BOOL* out) { return Give(Bool(Data().m_flags & Bit), out); }
  // One body serves each data page bit, the bit being a template argument. These flags bear on the
  // values graphed, so the put always computes the range again, unlike PutFlag, where Check
  // decides.
  template <WORD Bit>
  HRESULT PutDataFlag(VARIANT_BOOL on)
  {
    CurrentDocScope scope(Document(), nullptr);
    SetBit<WORD>(Data().m_flags, Bit, IsTrue(on));
    return CheckAndCommit();
  }
  HRESULT get_UserLimitMinVal(double* out) { return Give(Data().m_userMin, out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(Data().m_userMax, out); }
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    SetBit<WORD>(Data().m_flags, DPF_USER_LIMITS, IsTrue(apply));
    // The limits are replaced only when they are switched on. Switching off keeps the earlier
    // pair, which the two getters go on returning.
    if (IsTrue(apply)) {
      Data().m_userMin = minVal;
      Data().m_userMax = maxVal;
    }
    return CheckAndCommit();
  }
  template <WORD Bit>
  HRESULT GetFlag(VARIANT_BOOL* out) { return Give(Bool(Rec()->flags & Bit), out); }
  template <WORD Bit, bool Check>
  HRESULT PutFlag(VARIANT_BOOL on)
  {
    CurrentDocScope scope(Document(), nullptr);
    SetBit<WORD>(Rec()->flags, Bit, IsTrue(on));
    // A false range result makes the put return S_FALSE without a commit; with Check false the
    // range is not looked at and the flag goes straight to the commit.
    return Check ? CheckAndCommit() : Commit();
  }
  // The record's field is a template argument, so each fill property gets its own getter from this
  // body. The format object works on the edit copy's field, and its changes come back through
  // OnChildChanged to be committed. Line does the same for line attributes.
  template <FILLBUNDLE LineGraphMapData::*F>
  HRESULT Fill(IDispatch** out)
  {
    return FillFormat(Rec()->*F, out);
  }
  template <LINEBUNDLE LineGraphMapData::*F>
  HRESULT Line(IDispatch** out)
  {
    return LineFormat(Rec()->*F, out);
  }
  HRESULT get_BreakValue(double* out) { return Give(Rec()->breakValue, out); }
  HRESULT put_BreakValue(double value)
  {
    CurrentDocScope scope(Document(), nullptr);
    Rec()->breakValue = value;
    // The break value is checked against a freshly computed data range, so it takes the same road
    // as the data choices and not the plain commit of the sizes.
    return CheckAndCommit();
  }
  HRESULT get_Width(double* out) { return GetLength(Rec()->width, out); }
  // The address of the edit copy's field goes to PutLength together with the range allowed, here
  // 0.01 to 10.0.
  HRESULT put_Width(double v) { return PutLength(&Rec()->width, v, 0.01, 10.0); }
  HRESULT get_GraphHeight(double* out) { return GetLength(Rec()->graphHeight, out); }
  HRESULT put_GraphHeight(double v) { return PutLength(&Rec()->graphHeight, v, 0.01, 10.0); }
  HRESULT get_BaseHeight(double* out) { return GetLength(Rec()->baseHeight, out); }
  // The lower bound is 0.0 where the width and graph height have 0.01, so a graph may go without a
  // base height.
  HRESULT put_BaseHeight(double v) { return PutLength(&Rec()->baseHeight, v, 0.0, 10.0); }
  HRESULT get_OffsetType(LONG* out) { return Give(Rec()->offsetType + 1, out); }
  HRESULT put_OffsetType(LONG type)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, type, 4, 1, 6);
    // The check above comes first, so only 0 to 5 can be stored: type 6 becomes 5, and the getter
    // gives 6 again. Placement leaves the data range alone, hence the plain commit.
    Rec()->offsetType = static_cast<WORD>(type - 1);
    return Commit();
  }
  HRESULT get_OffsetX(double* out) { return GetLength(Rec()->offsetX, out); }
  // Offsets may point either way, so their range runs from -10.0 to 10.0.
  HRESULT put_OffsetX(double v) { return PutLength(&Rec()->offsetX, v, -10.0, 10.0); }
  HRESULT get_OffsetY(double* out) { return GetLength(Rec()->offsetY, out); }
  HRESULT put_OffsetY(double v) { return PutLength(&Rec()->offsetY, v, -10.0, 10.0); }

private:
  LineGraphMapData* Rec() { return m_edit->Edit(); }

  // Returns a reference into the sheet, so assignments through it change the edit copy itself; it
  // must not be kept past a BeginEdit that replaces the sheet.
  CDataPage& Data() { return m_edit->DataPage(); }
  // The common end of puts that bear on the data range. The new value has to be stored before the
  // call, because the range is computed from what the sheet then holds.
  HRESULT CheckAndCommit()
  {
    if (!m_edit->ComputeDataRange(true))
      return S_FALSE;
    return Commit();
  }

};

} // namespace

// The object is returned without an edit copy; BeginEdit has to load one from the layer before its
// properties are used.
CAutoMapBase* NewLineGraphMapObject() { return new CAutoLineGraphMap; }

} // namespace mapautomation
