// The flow map's object (IFlowMap): methods, columns, widths, the first
// class's line, arrows and shape, and the class table over a "Flow Map"
// dialog object used without a window.
#include <array>
#include <memory>
#include <vector>
#include <string>

#include "automation/maps/MapKindObject.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/FlowMap.h"
#include "maps/FlowMapDlg.h"
#include "thematic/ClassedAreaRecords.h"

namespace mapautomation {

namespace {

// The flow class's line, label font and lead line, whose objects stay with
// their class across a rebuild of the class table.
ClassObjectSlots<3> FlowClassObjects(FlowMapData& r, int i)
{
  FlowClass& c = r.classes[i];
  // Each pair joins a wrapper slot to the attribute its object stands over. The number of pairs
  // must match the 3 here and in KeptFlowClassObjects, and the addresses point into the class
  // table, so they hold just until that table is rebuilt.
  return {{{&c.line.wrapper, &c.line}, {&c.font.wrapper, &c.font}, {&c.leadLine.wrapper, &c.leadLine}}};
}
using KeptFlowClassObjects = KeptClassObjects<FlowMapData, 3>;

constexpr int kFlowMapType = 1089;
// Loading, saving and freeing a class table must all pass the same kind, because the table travels
// as a void pointer and LoadClassFile casts it to FlowClass on the strength of this number.
constexpr int kFlowClassFileKind = 4;

// Most state lives in the dialog object's edit copy, reached through R(), with two exceptions: the
// id column belongs to the layer, and the user limits belong to the dialog object. Class puts go
// through ClassPut, which finds the class, writes and commits. Methods that may rebuild the class
// table first set up a KeptFlowClassObjects, so that line and font objects already handed out stay
// with their class.
class CAutoFlowMap final : public CAutoMapKind<CAutoFlowMap, CFlowMapDlg> {
public:
  using Self = CAutoFlowMap;
  // The limits have getters alone, since a minimum and maximum are set together by SetUserLimits
  // or SetClassMinMaxVals. Names without the Class prefix, such as Line or Bulge, act on class 1.
  static const DispatchTable& Table()
  {
    return automation::TableOf<Self>("IFlowMap", [](DispatchTable& t) {
      BindMap<Self>(t);
      t.Bind<&Self::get_FlowMethod>("FlowMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_FlowMethod>("FlowMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_FlowShape>("FlowShape", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_FlowShape>("FlowShape", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_EndPIDCol>("EndPIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EndPIDCol>("EndPIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      t.Bind<&Self::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MinWidth>("MinWidth", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MinWidth>("MinWidth", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MaxWidth>("MaxWidth", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MaxWidth>("MaxWidth", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_StartArrow>("StartArrow", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StartArrow>("StartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_EndArrow>("EndArrow", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EndArrow>("EndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ArrowScale>("ArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ArrowScale>("ArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_EndOffset>("EndOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EndOffset>("EndOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Bulge>("Bulge", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Bulge>("Bulge", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMethod>("ClassMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassMethod>("ClassMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_NumClasses>("NumClasses", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_NumClasses>("NumClasses", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMinVal>("ClassMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassMaxVal>("ClassMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetClassMinMaxVals>("SetClassMinMaxVals", INVOKE_FUNC);
      t.Bind<&Self::get_ClassFlowShape>("ClassFlowShape", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassFlowShape>("ClassFlowShape", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassLine>("ClassLine", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassStartArrow>("ClassStartArrow", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassStartArrow>("ClassStartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassEndArrow>("ClassEndArrow", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassEndArrow>("ClassEndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassArrowScale>("ClassArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassArrowScale>("ClassArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassEndOffset>("ClassEndOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassEndOffset>("ClassEndOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassBulge>("ClassBulge", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassBulge>("ClassBulge", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassFont>("ClassFont", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassTextOffset>("ClassTextOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassTextOffset>("ClassTextOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassLeadLine>("ClassLeadLine", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassLeadStartArrow>("ClassLeadStartArrow", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassLeadStartArrow>("ClassLeadStartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassLeadEndArrow>("ClassLeadEndArrow", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassLeadEndArrow>("ClassLeadEndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassLeadArrowScale>("ClassLeadArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassLeadArrowScale>("ClassLeadArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_DataMethod>("DataMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_DataMethod>("DataMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelType>("LabelType", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LabelType>("LabelType", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_DisplayLabel>("DisplayLabel", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_DisplayLabel>("DisplayLabel", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_DisplayLeadToLabel>("DisplayLeadToLabel", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_DisplayLeadToLabel>("DisplayLeadToLabel", INVOKE_PROPERTYPUT);
      t.Bind<&Self::LoadClassFile>("LoadClassFile", INVOKE_FUNC);
      t.Bind<&Self::SaveClassFile>("SaveClassFile", INVOKE_FUNC);
      t.Bind<&Self::get_ClassName>("ClassName", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassName>("ClassName", INVOKE_PROPERTYPUT);
      t.Bind<&Self::SaveClassInfoToDataFile>("SaveClassInfoToDataFile", INVOKE_FUNC);
    });
  }
  CAutoFlowMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CFlowMapDlg> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CFlowMapDlg>(layer, nullptr);
  }
  // The result is compared with 1 rather than tested for nonzero, so another nonzero result counts
  // as a failed load.
  bool LoadEditCopy(CFlowMapDlg& dlg) { return dlg.InitFromLayer(false, -1, -1, -1, -1) == 1; }
  bool ApplyEditCopy() { return E().Apply(); }
  bool RecomputeEditCopy() { return E().ComputeClasses(false, false); }
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    // A missing record or one of another map type gives null here, and nothing is classified.
    auto* current = dynamic_cast<FlowMapData*>(layer->GetMapTypeData());
    if (!current)
      return false;
    // The flag is read from the layer's record, but the limits come from the dialog object, which
    // is where SetUserLimits puts them. With the flag off, zeros are passed in their place.
    const bool user = (current->flags & FLOW_USER_LIMITS) != 0;
    return ClassifyFlowMap(layer, current, user ? E().GetUserMin() : 0.0, user ? E().GetUserMax() : 0.0, false);
  }

  // ---- methods and columns ----
  HRESULT get_FlowMethod(LONG* out) { return GetCode(R().flowMethod, out); }
  HRESULT put_FlowMethod(LONG v) { return PutCode(R().flowMethod, v, 1, 2, R().classMethod != CLASS_USER_DEFINED); }
  HRESULT get_DataMethod(LONG* out) { return GetCode(R().dataMethod, out); }
  HRESULT put_DataMethod(LONG v)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The check comes before the first write, so a refused value leaves the method, the class
    // method and the table alone.
    CheckNumericArgument(0, v, 4, 1, 2);
    R().dataMethod = v - 1;
    // This must exist before the resize, which can replace the entries the format objects stand
    // over, and it lasts until the method returns, so it covers the recompute as well.
    KeptFlowClassObjects kept(R(), &FlowClassObjects);
    // Without bins there is one class, and marking it user-defined keeps the method in step with
    // that. Going back to bins does not restore the earlier class count or method.
    if (R().dataMethod != FLOW_BIN_CLASSES) {
      R().classMethod = CLASS_USER_DEFINED;
      ResizeFlowClasses(&R(), 1);
    }
    return RecomputeAndCommit();
  }
  HRESULT get_ClassMethod(LONG* out) { return GetCode(R().classMethod, out); }
  HRESULT put_ClassMethod(LONG v)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, v, 4, 1, 5);
    // Codes count from 1 outside and from 0 in the record, so 1 to 5 are stored as 0 to 4; the
    // comparison below is with the stored form.
    R().classMethod = v - 1;
    // standard deviation classes take their count from the increment, as
    // the dialog's method list gives them
    if (!E().ComputeClasses(R().classMethod == CLASS_STD_DEVIATION, false))
      return S_FALSE;
    return Commit();
  }
  HRESULT get_LabelType(LONG* out) { return GetCode(R().labelType, out); }
  HRESULT put_LabelType(LONG v) { return PutCode(R().labelType, v, 1, 3); }
  // The start id column is a member of the layer, while the end id column beside it is a field of
  // the flow record.
  HRESULT get_PIDCol(LONG* out) { return GetColumn(Layer()->m_idColumn, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    const int checked = CheckedColumn(column);
    // The layer is changed directly here, not through the edit copy, so the write is made with the
    // map records locked. The column is checked beforehand, which keeps a refusal outside the
    // lock.
    WithMapRecordsLocked([&] { Layer()->m_idColumn = checked; });
    return RecomputeAndCommit();
  }
  HRESULT get_EndPIDCol(LONG* out) { return GetColumn(R().endColumnPID, out); }
  HRESULT put_EndPIDCol(LONG column) { return PutColumn(R().endColumnPID, column); }
  HRESULT get_VarCol(LONG* out) { return GetColumn(R().varColumn, out); }
  HRESULT put_VarCol(LONG column) { return PutColumn(R().varColumn, column); }

  // ---- data options ----
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return GetFlag(R().flags, FLOW_GLOBAL, out); }
  // This flag and UseAbsoluteValue pass true as they bear on the classified data; the label and
  // lead line flags leave that argument out.
  HRESULT put_GlobalData(VARIANT_BOOL on) { return PutFlag(R().flags, FLOW_GLOBAL, on, true); }
  HRESULT get_UseAbsoluteValue(VARIANT_BOOL* out) { return GetFlag(R().flags, FLOW_ABSOLUTE, out); }
  HRESULT put_UseAbsoluteValue(VARIANT_BOOL on) { return PutFlag(R().flags, FLOW_ABSOLUTE, on, true); }
  HRESULT get_DisplayLabel(VARIANT_BOOL* out) { return GetFlag(R().flags, FLOW_LABEL, out); }
  HRESULT put_DisplayLabel(VARIANT_BOOL on) { return PutFlag(R().flags, FLOW_LABEL, on); }
  HRESULT get_DisplayLeadToLabel(VARIANT_BOOL* out) { return GetFlag(R().flags, FLOW_LEAD, out); }
  HRESULT put_DisplayLeadToLabel(VARIANT_BOOL on) { return PutFlag(R().flags, FLOW_LEAD, on); }
  HRESULT get_UserLimits(VARIANT_BOOL* out) { return GetFlag(R().flags, FLOW_USER_LIMITS, out); }
  HRESULT get_UserLimitMinVal(double* out) { return Give(E().GetUserMin(), out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(E().GetUserMax(), out); }
  // the classes are not touched here: the classification sets them
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    SetBit<BYTE>(R().flags, FLOW_USER_LIMITS, IsTrue(apply));
    // Switching the limits off ignores both numbers: SetUserLimits(false, 5, 10) clears the flag
    // and does not pass 5 and 10 on.
    if (IsTrue(apply))
      E().SetUserLimitValues(minVal, maxVal);
    return RecomputeAndCommit();
  }

  // ---- widths ----
  HRESULT get_MinWidth(double* out) { return GetLength(R().minWidth, out); }
  HRESULT put_MinWidth(double v) { return PutLength(&R().minWidth, v, 0, 0.5); }
  HRESULT get_MaxWidth(double* out) { return GetLength(R().maxWidth, out); }
  HRESULT put_MaxWidth(double v) { return PutLength(&R().maxWidth, v, 0, 0.5); }

  // ---- the first class (without classes: S_FALSE, nothing changed) ----
  HRESULT get_FlowShape(LONG* out) { return ClassGet(1, out, [](FlowClass& c) { return c.shape + 1L; }); }
  // Going through FirstClass makes an argument error point at the put's one parameter; calling
  // put_ClassFlowShape directly would blame a second parameter that the caller never passed.
  HRESULT put_FlowShape(LONG v) { return FirstClass([&] { return put_ClassFlowShape(1, v); }); }
  HRESULT get_Line(IDispatch** out) { return get_ClassLine(1, out); }
  HRESULT get_StartArrow(LONG* out) { return get_ClassStartArrow(1, out); }
  HRESULT put_StartArrow(LONG v) { return FirstClass([&] { return put_ClassStartArrow(1, v); }); }
  HRESULT get_EndArrow(LONG* out) { return get_ClassEndArrow(1, out); }
  HRESULT put_EndArrow(LONG v) { return FirstClass([&] { return put_ClassEndArrow(1, v); }); }
  HRESULT get_ArrowScale(double* out) { return get_ClassArrowScale(1, out); }
  HRESULT put_ArrowScale(double v) { return FirstClass([&] { return put_ClassArrowScale(1, v); }); }
  HRESULT get_EndOffset(double* out) { return get_ClassEndOffset(1, out); }
  HRESULT put_EndOffset(double v) { return FirstClass([&] { return put_ClassEndOffset(1, v); }); }
  HRESULT get_Bulge(double* out) { return get_ClassBulge(1, out); }
  HRESULT put_Bulge(double v) { return FirstClass([&] { return put_ClassBulge(1, v); }); }

  // ---- each class's attributes ----
  HRESULT get_ClassFlowShape(LONG i, LONG* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.shape + 1L; });
  }
  HRESULT put_ClassFlowShape(LONG i, LONG v)
  {
    return ClassPut(i, [&](FlowClass& c) {
      // The check runs inside the lambda, after ClassPut has found the class, so a bad class index
      // is reported before a bad shape. It also stands ahead of the assignment, so a refused shape
      // leaves the class unchanged.
      CheckNumericArgument(m_valueParam, v, 4, 1, 3);
      c.shape = v - 1;
    });
  }
  HRESULT get_ClassStartArrow(LONG i, LONG* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.lineEnds.start + 1L; });
  }
  // The member pointer picks which pair of ends is written, and the last argument picks start or
  // end; the lead line puts below differ just in passing leadEnds.
  HRESULT put_ClassStartArrow(LONG i, LONG v) { return PutArrow(i, v, &FlowClass::lineEnds, true); }
  HRESULT get_ClassEndArrow(LONG i, LONG* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.lineEnds.end + 1L; });
  }
  HRESULT put_ClassEndArrow(LONG i, LONG v) { return PutArrow(i, v, &FlowClass::lineEnds, false); }
  HRESULT get_ClassArrowScale(LONG i, double* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.lineEnds.scale; });
  }
  HRESULT put_ClassArrowScale(LONG i, double v)
  {
    return ClassPut(i, [&](FlowClass& c) { c.lineEnds.scale = v; });
  }
  HRESULT get_ClassEndOffset(LONG i, double* out)
  {
    // Offsets are stored as whole internal units and shown in page units, so a value can read back
    // slightly rounded.
    return ClassGet(i, out, [this](FlowClass& c) { return Document()->InternalToPage(c.endOffset); });
  }
  HRESULT put_ClassEndOffset(LONG i, double v) { return PutClassLength(i, &FlowClass::endOffset, v, 0, 10); }
  HRESULT get_ClassBulge(LONG i, double* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.bulge; });
  }
  HRESULT put_ClassBulge(LONG i, double v)
  {
    return ClassPut(i, [&](FlowClass& c) {
      // The sign is kept, so a bulge may go either way; both -1 and 1 are the bounds passed to the
      // check.
      CheckNumericArgument(m_valueParam, v, 4, -1, 1);
      c.bulge = v;
    });
  }
  HRESULT get_ClassTextOffset(LONG i, double* out)
  {
    return ClassGet(i, out, [this](FlowClass& c) { return Document()->InternalToPage(c.textOffset); });
  }
  // Unlike the end offset, which starts at 0, the text offset may be negative, down to -10.
  HRESULT put_ClassTextOffset(LONG i, double v) { return PutClassLength(i, &FlowClass::textOffset, v, -10, 10); }
  HRESULT get_ClassLeadStartArrow(LONG i, LONG* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.leadEnds.start + 1L; });
  }
  HRESULT put_ClassLeadStartArrow(LONG i, LONG v) { return PutArrow(i, v, &FlowClass::leadEnds, true); }
  HRESULT get_ClassLeadEndArrow(LONG i, LONG* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.leadEnds.end + 1L; });
  }
  HRESULT put_ClassLeadEndArrow(LONG i, LONG v) { return PutArrow(i, v, &FlowClass::leadEnds, false); }
  HRESULT get_ClassLeadArrowScale(LONG i, double* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.leadEnds.scale; });
  }
  HRESULT put_ClassLeadArrowScale(LONG i, double v)
  {
    return ClassPut(i, [&](FlowClass& c) { c.leadEnds.scale = v; });
  }
  HRESULT get_ClassLine(LONG i, IDispatch** out)
  {
    FlowClass* c = ClassAt(i, out);
    // The object is made over the address of the class's own line, not over a copy. That is why a
    // rebuild of the table needs KeptFlowClassObjects. Without classes the caller gets a null
    // object and S_FALSE.
    return c ? automation::GetLineFormatObject(&c->line, &Document()->GetLineStyleTable(), this, out, this) : S_FALSE;
  }
  HRESULT get_ClassLeadLine(LONG i, IDispatch** out)
  {
    FlowClass* c = ClassAt(i, out);
    return c ? automation::GetLineFormatObject(&c->leadLine, &Document()->GetLineStyleTable(), this, out, this)
             : S_FALSE;
  }
  HRESULT get_ClassFont(LONG i, IDispatch** out)
  {
    FlowClass* c = ClassAt(i, out);
    return c ? automation::GetFontFormatObject(&c->font, &Document()->GetFontTable(), this, out, this) : S_FALSE;
  }

  // ---- the class table ----
  HRESULT get_NumClasses(LONG* out) { return Give(R().numClasses, out); }
  HRESULT put_NumClasses(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Outside bins the count is ignored with S_OK, and this comes before the range check, so even
    // an out-of-range count raises no error there.
    if (R().dataMethod != FLOW_BIN_CLASSES)
      return S_OK;
    CheckNumericArgument(0, count, 4, 1, kMaxFlowClasses);
    // Asking for the present count ends here, so limits set by hand are not recomputed and nothing
    // is committed.
    if (count == R().numClasses)
      return S_OK;
    // The order matters: the objects are noted while the old table still stands, then the table is
    // resized, then the new classes get their limits from the recompute.
    KeptFlowClassObjects kept(R(), &FlowClassObjects);
    ResizeFlowClasses(&R(), count);
    return RecomputeAndCommit();
  }
  HRESULT get_ClassMinVal(LONG i, double* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.min; });
  }
  HRESULT get_ClassMaxVal(LONG i, double* out)
  {
    return ClassGet(i, out, [](FlowClass& c) { return c.max; });
  }
  HRESULT SetClassMinMaxVals(LONG i, double lo, double hi)
  {
    CurrentDocScope scope(Document(), nullptr);
    if (!R().classes || R().numClasses < 1)
      return S_FALSE;
    CheckNumericArgument(0, i, 4, 1, R().numClasses);
    // The index becomes 0-based here, and the whole table is passed with its count, not just the
    // one entry, so limits of other classes may change too.
    SpreadClassLimits(R().classes, R().numClasses, i - 1, lo, hi);
    R().classMethod = CLASS_USER_DEFINED;
    // Limits given by the caller are validated rather than recomputed, since a new classification
    // could replace them.
    return ValidateAndCommit();
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(R().sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    // The increment decides how many standard deviation classes there are, so the table may be
    // rebuilt even though this method does not resize it itself.
    KeptFlowClassObjects kept(R(), &FlowClassObjects);
    // The computation is passed as a lambda so that PutIncrement can run it after dealing with the
    // new increment.
    return PutIncrement(R().sdIncrement, R().classMethod, increment, [this] { return E().ComputeClasses(true, false); });
  }
  HRESULT get_ClassName(LONG i, BSTR* out)
  {
    // The null argument selects the overload that presets no result; the line below sets the name
    // itself, which is empty when there are no classes.
    FlowClass* c = ClassAt(i, nullptr);
    *out = c ? c->name : "";
    return c ? S_OK : S_FALSE;
  }
  HRESULT put_ClassName(LONG i, const BSTR& name)
  {
    return ClassPut(i, [&](FlowClass& c) { CopyClassName(c.name, name.c_str()); });
  }
  HRESULT LoadClassFile(const BSTR& fileName)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    if (R().dataMethod != FLOW_BIN_CLASSES)
      return S_OK;
    MapDocStyles styles = Styles();
    void* table = nullptr;
    // The leading colons are needed because the member function of the same name would otherwise
    // hide the global one. The file is read into a table of its own, so a failed load returns
    // S_FALSE with the current classes untouched.
    const int count = ::LoadClassFile(nullptr, WithClassExtension(fileName.c_str()).c_str(), kFlowClassFileKind, &styles, &table);
    if (count <= 0 || !table)
      return S_FALSE;
    auto* loaded = static_cast<FlowClass*>(table);
    // the classes at indexes that stay keep their entries (and the format
    // objects over them); the others are made anew
    KeptFlowClassObjects kept(R(), &FlowClassObjects);
    // The method is set to user-defined because the limits now come from the file, and the later
    // validation checks them without computing new ones.
    R().classMethod = CLASS_USER_DEFINED;
    ResizeFlowClasses(&R(), count);
    // The second bound guards against a resize that gives fewer classes than asked: if the file
    // held 12 and the table ended with 10, the last two would be left out.
    for (int i = 0; i < count && i < R().numClasses; ++i)
      R().classes[i].CopyFrom(loaded[i]);
    // The loaded table is freed after the copy loop has read it, and with the count from the file
    // rather than the table's own, which may be smaller.
    FreeClassFileTable(kFlowClassFileKind, table, count);
    return ValidateAndCommit();
  }
  HRESULT SaveClassFile(const BSTR& fileName)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    MapDocStyles styles = Styles();
    // Saving needs at least one class; otherwise S_FALSE comes back before a file is touched.
    if (!R().classes || R().numClasses < 1)
      return S_FALSE;
    if (!::SaveClassFile(nullptr, kFlowClassFileKind, R().classes, R().numClasses,
                         WithClassExtension(fileName.c_str()).c_str(), true, &styles))
      return S_FALSE;
    return S_OK;
  }
  HRESULT SaveClassInfoToDataFile(const BSTR& path)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The call takes a pointer to a string, so it gets a local copy and the caller's path cannot
    // be altered.
    std::string file = path.c_str();
    return SaveClassTableToWorksheet(kFlowMapType, R().classes, R().numClasses, &file, nullptr) ? S_OK : S_FALSE;
  }

private:
  FlowMapData& R() const { return *E().GetEditCopy(); }
  // A class-less put: its value is the call's first parameter.
  template <class F>
  HRESULT FirstClass(F&& put)
  {
    m_valueParam = 0;
    // The destructor puts the place back to 1 however the put ends. Without it, an exception from
    // an argument check would leave 0 behind, and later class puts would blame the class index for
    // a bad value.
    struct Back {
      int& p;
      ~Back() { p = 1; }
    } back{m_valueParam};
    return put();
  }
  // Class i (1-based, checked against the count: 5164), or null without classes.
  template <class Out>
  FlowClass* ClassAt(LONG i, Out* out)
  {
    // The result is cleared before the first return, so a caller without classes reads 0 or a null
    // object instead of an unset value.
    if (out)
      *out = Out{};
    if (!R().classes || R().numClasses < 1)
      return nullptr;
    CurrentDocScope scope(Document(), nullptr);
    // Index 1 is the first class: with 5 classes, 1 to 5 pass and map to entries 0 to 4. The
    // pointer returned below is good until the table is resized, so it should not be kept.
    CheckNumericArgument(0, i, 4, 1, R().numClasses);
    return &R().classes[i - 1];
  }
  // A bare null gives the template nothing to deduce its type from, so this overload names one;
  // int is arbitrary, as nothing is written through it.
  FlowClass* ClassAt(LONG i, std::nullptr_t) { return ClassAt<int>(i, static_cast<int*>(nullptr)); }
  template <class Out, class F>
  HRESULT ClassGet(LONG i, Out* out, F&& read)
  {
    FlowClass* c = ClassAt(i, out);
    if (!c)
      return S_FALSE;
    *out = static_cast<Out>(read(*c));
    return S_OK;
  }
  template <class F>
  HRESULT ClassPut(LONG i, F&& write)
  {
    FlowClass* c = ClassAt(i, nullptr);
    if (!c)
      return S_FALSE;
    // The scope inside ClassAt has ended by now, so another is opened to cover both the write and
    // the commit. If the write throws, the commit is skipped.
    CurrentDocScope scope(Document(), nullptr);
    write(*c);
    return Commit();
  }
  HRESULT PutArrow(LONG i, LONG style, LINEENDSTYLE FlowClass::*ends, bool start)
  {
    return ClassPut(i, [&](FlowClass& c) {
      // Styles 1 to 5 are stored as 0 to 4, so the check must come before the cast to BYTE, which
      // would wrap other numbers: 0 would become 255.
      CheckNumericArgument(m_valueParam, style, 4, 1, 5);
      (start ? (c.*ends).start : (c.*ends).end) = static_cast<BYTE>(style - 1);
    });
  }
  HRESULT PutClassLength(LONG i, int FlowClass::*field, double v, double low, double high)
  {
    return ClassPut(i, [&](FlowClass& c) {
      CPlotDoc* doc = Document();
      // The bounds are in page units, so the value is checked as given and converted afterwards.
      CheckPagePositionArgument(m_valueParam, v, 4, low, high, doc);
      c.*field = doc->PageToInternal(v);
    });
  }
  HRESULT ValidateAndCommit()
  {
    // Validation is skipped for a single class, which has no neighbour for its limits to disagree
    // with. With two or more, a failure returns S_FALSE without committing.
    if (R().numClasses > 1 && !E().ValidateFlowClasses())
      return S_FALSE;
    return Commit();
  }

  // Class puts take the index at place 0 and the value at place 1, hence the default; FirstClass
  // lowers it to 0 for the length of one call.
  int m_valueParam = 1; // the 0-based place of a class put's value
};

} // namespace

// The object comes from a plain new, so whoever calls this takes charge of its lifetime.
CAutoMapBase* NewFlowMapObject() { return new CAutoFlowMap; }

} // namespace mapautomation
