// The pin map's object (IPinMap): locating, labels, the pin method and its
// classes, the row condition and the columns over a "Pin Map" sheet used
// without a window. Every committing put builds the layer's pins again.
#include <cfloat>
#include <memory>
#include <string>

#include "automation/maps/MapKindObject.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/PinClasses.h"
#include "maps/PinLocations.h"
#include "maps/PinMapSheet.h"
#include "worksheet/LXWorksheet.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace mapautomation {

namespace {

constexpr int kPinMapType = 1087;
// The loader, the saver and FreeClassFileTable must all be given this same kind, since
// LoadClassFile casts the untyped table it gets back to MarkerClass on the strength of it.
constexpr int kPinClassFileKind = 3;
// Bounds only the count given to put_NumClasses. An index into the classes is checked against the
// present number of classes instead.
constexpr int kMaxPinClasses = 100;

// The locating method of the enumeration (1 coordinates, 2 ZIP code, 3 other
// file, 4 city and state) and the stored code.
int StoredLocMethod(LONG v)
{
  // Indexed without a check, so v must already be known to lie in 1 to 4; put_LocMethod sees to
  // that first. For example, v = 4 reads codes[3], PINLOC_CITY_STATE, which EnumLocMethod turns
  // back into 4.
  static const int codes[] = {PINLOC_COORDINATE, PINLOC_ZIP, PINLOC_FILE, PINLOC_CITY_STATE};
  return codes[v - 1];
}
LONG EnumLocMethod(int code)
{
  // The inverse of StoredLocMethod. It is a switch rather than a search so that a stored code
  // outside the four still gives a valid answer: it reads as 1, coordinates.
  switch (code) {
  case PINLOC_CITY_STATE:
    return 4;
  case PINLOC_ZIP:
    return 2;
  case PINLOC_FILE:
    return 3;
  default:
    return 1;
  }
}

// The class's symbol, whose object stays with its class across a rebuild of
// the bin classes.
ClassObjectSlots<1> PinClassObjects(PinMapData& r, int i)
{
  // The index here is zero-based and unchecked, unlike the 1-based index of Class(), so the caller
  // has to stay within the record's classes.
  MarkerClass& c = r.classes[i];
  // Pairs the slot that holds the symbol's object with the marker that object edits, so both can
  // be matched up again after the class array is rebuilt.
  return {{{&c.marker.wrapper, &c.marker}}};
}
using KeptPinClassObjects = KeptClassObjects<PinMapData, 1>;

// Puts follow one path: check the argument, write to the sheet's edit copy through R() or E(),
// reclassify or validate if the classes depend on the value, then commit. The functions of the
// edit copy section are not marked as overrides; the base template is given this type as a
// parameter, so keep their names and signatures in step with it.
class CAutoPinMap final : public CAutoMapKind<CAutoPinMap, CPinMapSheet> {
public:
  using Self = CAutoPinMap;
  static const DispatchTable& Table()
  {
    // A get and a put share one name and differ by the invoke kind. Names bound for reading alone
    // are either objects edited in place, such as LabelFont, or values that must change together:
    // the user limits go through SetUserLimits and a class's bounds through SetClassMinMaxVals.
    return automation::TableOf<Self>("IPinMap", [](DispatchTable& t) {
      BindMap<Self>(t);
      t.Bind<&Self::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UseUSZIPCode>("UseUSZIPCode", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_UseUSZIPCode>("UseUSZIPCode", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_OtherLocation>("OtherLocation", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_OtherLocation>("OtherLocation", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ShowLabel>("ShowLabel", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ShowLabel>("ShowLabel", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelCol>("LabelCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LabelCol>("LabelCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_XCol>("XCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_XCol>("XCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_YCol>("YCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_YCol>("YCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolFrequency>("SymbolFrequency", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolFrequency>("SymbolFrequency", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolAngle>("SymbolAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolAngle>("SymbolAngle", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelAngle>("LabelAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LabelAngle>("LabelAngle", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelPosOffsetType>("LabelPosOffsetType", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LabelPosOffsetType>("LabelPosOffsetType", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelPosXOffset>("LabelPosXOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LabelPosXOffset>("LabelPosXOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelPosYOffset>("LabelPosYOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LabelPosYOffset>("LabelPosYOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LabelFont>("LabelFont", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_LabelFormat>("LabelFormat", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_Append>("Append", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Append>("Append", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      t.Bind<&Self::get_PinMethod>("PinMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PinMethod>("PinMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMethod>("ClassMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassMethod>("ClassMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassCol>("ClassCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassCol>("ClassCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolCol>("SymbolCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolCol>("SymbolCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_NumClasses>("NumClasses", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_NumClasses>("NumClasses", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ClassMinVal>("ClassMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_ClassMaxVal>("ClassMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetClassMinMaxVals>("SetClassMinMaxVals", INVOKE_FUNC);
      t.Bind<&Self::get_ClassSymbol>("ClassSymbol", INVOKE_PROPERTYGET);
      t.Bind<&Self::LoadClassFile>("LoadClassFile", INVOKE_FUNC);
      t.Bind<&Self::SaveClassFile>("SaveClassFile", INVOKE_FUNC);
      t.Bind<&Self::get_ClassName>("ClassName", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ClassName>("ClassName", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_CreateAttrib1>("CreateAttrib1", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_CreateAttrib1>("CreateAttrib1", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_CreateAttrib2>("CreateAttrib2", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_CreateAttrib2>("CreateAttrib2", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_CreateHyperlink>("CreateHyperlink", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_CreateHyperlink>("CreateHyperlink", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolAngleFromCol>("SymbolAngleFromCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolAngleFromCol>("SymbolAngleFromCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Attrib1Col>("Attrib1Col", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Attrib1Col>("Attrib1Col", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Attrib2Col>("Attrib2Col", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Attrib2Col>("Attrib2Col", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_HyperlinkCol>("HyperlinkCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_HyperlinkCol>("HyperlinkCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolAngleCol>("SymbolAngleCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolAngleCol>("SymbolAngleCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::SaveClassInfoToDataFile>("SaveClassInfoToDataFile", INVOKE_FUNC);
      t.Bind<&Self::get_LocMethod>("LocMethod", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LocMethod>("LocMethod", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ApplyCondition>("ApplyCondition", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ApplyCondition>("ApplyCondition", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ConditionCol>("ConditionCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ConditionCol>("ConditionCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ConditionStr>("ConditionStr", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ConditionStr>("ConditionStr", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Operator>("Operator", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Operator>("Operator", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ScaleMapIfTooBig>("ScaleMapIfTooBig", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ScaleMapIfTooBig>("ScaleMapIfTooBig", INVOKE_PROPERTYPUT);
    });
  }
  // The table is shared by the objects of this class; the base only receives its address.
  CAutoPinMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CPinMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    // The null second argument stands where a dialog would get its parent, as the sheet is never
    // shown.
    return std::make_unique<CPinMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CPinMapSheet& sheet) { return sheet.InitFromLayer(); }
  bool ApplyEditCopy() { return E().Apply(); }
  // Only bin classes are classified; the other methods have nothing to do.
  bool RecomputeEditCopy()
  {
    // Returning true counts as success, so a put that asks for a recompute still goes on to commit
    // when the map has no numeric classes.
    if (R().pinMethod != PIN_NUMERIC_CLASSES)
      return true;
    // Has to be constructed before ComputeClasses, while the old classes and their symbol objects
    // are still there to be remembered. It goes out of scope on return, before the caller commits.
    KeptPinClassObjects kept(R(), &PinClassObjects);
    return E().ComputeClasses(false);
  }
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    // The layer's data may belong to another kind of map or be absent; the cast then gives null
    // and nothing is classified.
    auto* current = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
    if (!current)
      return false;
    // The flag is read from the layer's own record, but the two limits come from the sheet.
    const bool user = (current->flags & PIN_USER_LIMITS) != 0;
    // Without user limits the range is opened to the whole span of double, -DBL_MAX to DBL_MAX, so
    // no finite value is cut off. This works on the layer's record, whereas RecomputeEditCopy
    // works on the sheet's copy.
    return ClassifyPinMap(layer, layer->GetLinkedWorksheet(), current, user ? E().userMin : -DBL_MAX,
                          user ? E().userMax : DBL_MAX, true);
  }

  // ---- columns: PIDCol and SymbolCol need two used columns, the others one ----
  HRESULT get_PIDCol(LONG* out) { return GetColumn(E().PidColumn(), out); }
  // The last argument asks for a new classification. Only this column and ClassCol pass it; the
  // other columns leave the class limits as they are.
  HRESULT put_PIDCol(LONG column) { return PutPinColumn(E().PidColumn(), column, 2, true); }
  HRESULT get_LabelCol(LONG* out) { return GetColumn(R().labelColumn, out); }
  HRESULT put_LabelCol(LONG column) { return PutPinColumn(R().labelColumn, column, 1); }
  HRESULT get_XCol(LONG* out) { return GetColumn(R().xColumn, out); }
  HRESULT put_XCol(LONG column) { return PutPinColumn(R().xColumn, column, 1); }
  HRESULT get_YCol(LONG* out) { return GetColumn(R().yColumn, out); }
  HRESULT put_YCol(LONG column) { return PutPinColumn(R().yColumn, column, 1); }
  HRESULT get_ClassCol(LONG* out) { return GetColumn(R().varColumn, out); }
  HRESULT put_ClassCol(LONG column) { return PutPinColumn(R().varColumn, column, 1, true); }
  HRESULT get_SymbolCol(LONG* out) { return GetColumn(R().symbolColumn, out); }
  HRESULT put_SymbolCol(LONG column) { return PutPinColumn(R().symbolColumn, column, 2); }
  HRESULT get_Attrib1Col(LONG* out) { return GetColumn(R().attrib1Column, out); }
  HRESULT put_Attrib1Col(LONG column) { return PutPinColumn(R().attrib1Column, column, 1); }
  HRESULT get_Attrib2Col(LONG* out) { return GetColumn(R().attrib2Column, out); }
  HRESULT put_Attrib2Col(LONG column) { return PutPinColumn(R().attrib2Column, column, 1); }
  HRESULT get_HyperlinkCol(LONG* out) { return GetColumn(R().hyperlinkColumn, out); }
  HRESULT put_HyperlinkCol(LONG column) { return PutPinColumn(R().hyperlinkColumn, column, 1); }
  HRESULT get_SymbolAngleCol(LONG* out) { return GetColumn(R().symbolAngleColumn, out); }
  HRESULT put_SymbolAngleCol(LONG column) { return PutPinColumn(R().symbolAngleColumn, column, 1); }
  HRESULT get_ConditionCol(LONG* out) { return GetColumn(R().conditionColumn, out); }
  HRESULT put_ConditionCol(LONG column) { return PutPinColumn(R().conditionColumn, column, 1); }

  // ---- locating ----
  HRESULT get_LocMethod(LONG* out) { return Give(EnumLocMethod(R().locMethod), out); }
  // Takes the 1 to 4 numbering and stores the PINLOC code. UseUSZIPCode and OtherLocation are
  // views of the same field, so a put here changes what they read.
  HRESULT put_LocMethod(LONG v)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Must come before StoredLocMethod, which uses v as an array index.
    CheckNumericArgument(0, v, 4, 1, 4);
    R().locMethod = StoredLocMethod(v);
    return Commit();
  }
  HRESULT get_UseUSZIPCode(VARIANT_BOOL* out) { return Give(Bool(R().locMethod == PINLOC_ZIP), out); }
  // False stores coordinates whatever the method was before; no earlier method is remembered. The
  // int{} makes the conditional a plain int, the type StoredLocMethod also gives.
  HRESULT put_UseUSZIPCode(VARIANT_BOOL on) { return Store(R().locMethod, IsTrue(on) ? int{PINLOC_ZIP} : int{PINLOC_COORDINATE}); }
  HRESULT get_OtherLocation(VARIANT_BOOL* out) { return Give(Bool(R().locMethod == PINLOC_FILE), out); }
  HRESULT put_OtherLocation(VARIANT_BOOL on) { return Store(R().locMethod, IsTrue(on) ? int{PINLOC_FILE} : int{PINLOC_COORDINATE}); }
  HRESULT get_Append(VARIANT_BOOL* out) { return Give(Bool(R().append != 0), out); }
  // The type is named because 1 and 0 would otherwise make the value an int, while the field is
  // set as a byte.
  HRESULT put_Append(VARIANT_BOOL on) { return Store<BYTE>(R().append, IsTrue(on) ? 1 : 0); }
  HRESULT get_ScaleMapIfTooBig(VARIANT_BOOL* out) { return Give(Bool(R().scaleMap != 0), out); }
  HRESULT put_ScaleMapIfTooBig(VARIANT_BOOL on) { return Store<BYTE>(R().scaleMap, IsTrue(on) ? 1 : 0); }
  // a row step below 1 would never end: refused
  HRESULT get_SymbolFrequency(LONG* out) { return Give(R().frequency, out); }
  HRESULT put_SymbolFrequency(LONG step)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The upper bound is the largest LONG, so in effect only the lower bound can refuse a value.
    CheckNumericArgument(0, step, 4, 1, 2147483647.0);
    R().frequency = step;
    return Commit();
  }

  // ---- flags ----
  HRESULT get_ShowLabel(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_SHOW_LABELS, out); }
  HRESULT put_ShowLabel(VARIANT_BOOL on) { return PutFlag(R().flags, PIN_SHOW_LABELS, on); }
  HRESULT get_CreateAttrib1(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_ATTRIB1, out); }
  HRESULT put_CreateAttrib1(VARIANT_BOOL on) { return PutFlag(R().flags, PIN_ATTRIB1, on); }
  HRESULT get_CreateAttrib2(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_ATTRIB2, out); }
  HRESULT put_CreateAttrib2(VARIANT_BOOL on) { return PutFlag(R().flags, PIN_ATTRIB2, on); }
  HRESULT get_CreateHyperlink(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_HYPERLINK, out); }
  HRESULT put_CreateHyperlink(VARIANT_BOOL on) { return PutFlag(R().flags, PIN_HYPERLINK, on); }
  HRESULT get_SymbolAngleFromCol(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_ANGLE_FROM_COLUMN, out); }
  HRESULT put_SymbolAngleFromCol(VARIANT_BOOL on) { return PutFlag(R().flags, PIN_ANGLE_FROM_COLUMN, on); }
  HRESULT get_ApplyCondition(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_CONDITION, out); }
  HRESULT put_ApplyCondition(VARIANT_BOOL on) { return PutFlag(R().flags, PIN_CONDITION, on); }

  // ---- the condition ----
  HRESULT get_ConditionStr(BSTR* out) { return Give(R().conditionText.GetString(), out); }
  HRESULT put_ConditionStr(const BSTR& text)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The text is stored as given, without being compared with the condition's column or operator,
    // so the three can be set in any order.
    R().conditionText = text.c_str();
    return Commit();
  }
  HRESULT get_Operator(LONG* out) { return GetCode(R().conditionOp, out); }
  HRESULT put_Operator(LONG v) { return PutCode(R().conditionOp, v, 1, 6); }

  // ---- angles and labels ----
  HRESULT get_SymbolAngle(double* out) { return Give(R().symbolAngle, out); }
  HRESULT put_SymbolAngle(double a)
  {
    CurrentDocScope scope(Document(), nullptr);
    // What is stored is the result of CheckedWholeDegrees, not the argument itself, so
    // get_SymbolAngle returns the value as that function left it. LabelAngle works the same way.
    R().symbolAngle = CheckedWholeDegrees(a);
    return Commit();
  }
  HRESULT get_LabelAngle(double* out) { return Give(R().labelAngle, out); }
  HRESULT put_LabelAngle(double a)
  {
    CurrentDocScope scope(Document(), nullptr);
    R().labelAngle = CheckedWholeDegrees(a);
    return Commit();
  }
  HRESULT get_LabelPosOffsetType(LONG* out) { return GetCode(R().offsetType, out); }
  HRESULT put_LabelPosOffsetType(LONG v) { return PutCode(R().offsetType, v, 1, 6); }
  HRESULT get_LabelPosXOffset(double* out) { return GetLength(R().offsetX, out); }
  HRESULT put_LabelPosXOffset(double v) { return PutLength(&R().offsetX, v, -10, 10); }
  HRESULT get_LabelPosYOffset(double* out) { return GetLength(R().offsetY, out); }
  HRESULT put_LabelPosYOffset(double v) { return PutLength(&R().offsetY, v, -10, 10); }
  HRESULT get_LabelFormat(IDispatch** out) { return NumberFormat(R().labelFormat, out); }
  HRESULT get_LabelFont(IDispatch** out)
  {
    // The font's address inside the edit copy is handed over, not that of a separate font, so
    // changes made through the object land in the record that is committed.
    return automation::GetFontFormatObject(&R().font, &Document()->GetFontTable(), this, out, this);
  }

  // ---- user limits ----
  HRESULT get_UserLimits(VARIANT_BOOL* out) { return GetFlag(R().flags, PIN_USER_LIMITS, out); }
  // Both limits are kept on the sheet, while the switch that puts them to use is a flag in the
  // record. They can therefore be read while UserLimits is false.
  HRESULT get_UserLimitMinVal(double* out) { return Give(E().userMin, out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(E().userMax, out); }
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Stores the switch and both limits in one step, so no classification runs with one new limit
    // and one old one.
    StoreUserLimits(R().flags, PIN_USER_LIMITS, E().userMin, E().userMax, apply, minVal, maxVal);
    // User-defined classes have their own bounds, so the outer ends are moved to the new limits by
    // hand. With three classes 0-10, 10-20 and 20-30 and limits 5 and 25, the first becomes 5-10
    // and the last 20-25; the middle one stays. With a single class both writes go to that class.
    if (IsTrue(apply) && R().classMethod == CLASS_USER_DEFINED && R().classes && R().numClasses > 0) {
      R().classes[0].min = minVal;
      R().classes[R().numClasses - 1].max = maxVal;
    }
    return RecomputeAndCommit();
  }

  // ---- the pin method and the classes ----
  HRESULT get_PinMethod(LONG* out) { return GetCode(R().pinMethod, out); }
  HRESULT put_PinMethod(LONG v)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, v, 4, 1, 4);
    // Stored zero-based: a caller's 1 becomes 0 and 4 becomes 3. The comparisons below are made
    // with the stored number.
    R().pinMethod = v - 1;
    if (R().pinMethod == PIN_NUMERIC_CLASSES) {
      // User-defined limits are the caller's own data, so they are checked and kept. With any
      // other class method the limits follow from the data and are computed afresh.
      if (R().classMethod == CLASS_USER_DEFINED)
        return ValidateAndCommit();
      return RecomputeAndCommit();
    }
    if (R().pinMethod == PIN_TEXT_CLASSES) {
      // Text classes have no computed limits, so the class method is set to user-defined before
      // one class is asked for. If the caller later switches to numeric classes, put_PinMethod
      // will therefore validate rather than recompute until ClassMethod is changed.
      R().classMethod = CLASS_USER_DEFINED;
      InitPinClasses(Layer()->GetLinkedWorksheet(), &R(), 1, false);
    }
    return Commit();
  }
  HRESULT get_ClassMethod(LONG* out) { return GetCode(R().classMethod, out); }
  HRESULT put_ClassMethod(LONG v)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, v, 4, 1, 5);
    R().classMethod = v - 1;
    // Choosing the user-defined method keeps the present limits as its starting point and only
    // validates them; the other four methods replace them.
    if (R().classMethod == CLASS_USER_DEFINED)
      return ValidateAndCommit();
    return RecomputeAndCommit();
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(R().sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    // The recompute is passed as a callable, so PutIncrement can run it after storing the
    // increment. The class method goes along because the increment matters only to a method that
    // uses it.
    return PutIncrement(R().sdIncrement, R().classMethod, increment, [this] { return RecomputeEditCopy(); });
  }
  HRESULT get_NumClasses(LONG* out) { return Give(R().numClasses, out); }
  HRESULT put_NumClasses(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Checked before the range, so for the other pin methods any count, even 0 or 500, is ignored
    // with S_OK.
    if (R().pinMethod != PIN_NUMERIC_CLASSES)
      return S_OK;
    CheckNumericArgument(0, count, 4, 1, kMaxPinClasses);
    // An equal count returns without a commit, which leaves hand-set limits alone and does not
    // build the pins again.
    if (count == R().numClasses)
      return S_OK;
    // as the count typed on the classes page: the increment follows the count
    bool classified;
    {
      // The inner braces end the life of this keeper before Commit runs; classified is declared
      // outside them so the result outlasts it.
      KeptPinClassObjects kept(R(), &PinClassObjects);
      classified = E().ComputeClasses(false, count, false);
    }
    // A failed classification is reported as S_FALSE and is not committed.
    if (!classified)
      return S_FALSE;
    return Commit();
  }
  HRESULT get_ClassMinVal(LONG i, double* out) { return Give(Class(i).min, out); }
  HRESULT get_ClassMaxVal(LONG i, double* out) { return Give(Class(i).max, out); }
  HRESULT SetClassMinMaxVals(LONG i, double lo, double hi)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Called only for its checks: it refuses an index outside the classes before SpreadClassLimits
    // is given the zero-based i - 1. Class 3, for example, is passed on as 2.
    Class(i);
    SpreadClassLimits(R().classes, R().numClasses, i - 1, lo, hi);
    // Marks the limits as the caller's own, so a later put_PinMethod validates them instead of
    // computing over them.
    R().classMethod = CLASS_USER_DEFINED;
    return ValidateAndCommit();
  }
  HRESULT get_ClassSymbol(LONG i, IDispatch** out)
  {
    MarkerClass& c = Class(i);
    // The object edits the marker inside the class array, not a copy. This is why rebuilds of the
    // numeric classes remember the symbol objects with KeptPinClassObjects.
    return automation::GetMarkerFormatObject(&c.marker, &Document()->GetFontTable(), this, out, this);
  }
  HRESULT get_ClassName(LONG i, BSTR* out) { return Give(Class(i).name, out); }
  HRESULT put_ClassName(LONG i, const BSTR& name)
  {
    CurrentDocScope scope(Document(), nullptr);
    CopyClassName(Class(i).name, name.c_str());
    return Commit();
  }
  HRESULT LoadClassFile(const BSTR& fileName)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    // A class file holds numeric limits, so the other pin methods skip the load without opening
    // the file.
    if (R().pinMethod != PIN_NUMERIC_CLASSES)
      return S_OK;
    MapDocStyles styles = Styles();
    void* table = nullptr;
    // The leading :: is needed: inside this member the bare name would find the member itself, not
    // the function that reads the file.
    const int count = ::LoadClassFile(nullptr, WithClassExtension(fileName.c_str()).c_str(), kPinClassFileKind, &styles, &table);
    // Leaves before the record is touched, so a file that gives no classes keeps the present ones.
    if (count <= 0 || !table)
      return S_FALSE;
    auto* loaded = static_cast<MarkerClass*>(table);
    // classes that keep their index keep their lead word and their symbol
    // object, which edits the class read from then on; the others are made
    // anew
    KeptPinClassObjects kept(R(), &PinClassObjects);
    // Sizes the class array to the file's count first; the loop then fills in the classes.
    InitPinClasses(Layer()->GetLinkedWorksheet(), &R(), count, true);
    // Bounded by both counts, as the record may end up with fewer classes than asked for. If the
    // file had 8 and the record held 5, only the first 5 would be copied.
    for (int i = 0; i < count && i < R().numClasses; ++i) {
      MarkerClass& c = R().classes[i];
      c.min = loaded[i].min;
      c.max = loaded[i].max;
      c.percentage = loaded[i].percentage;
      c.count = loaded[i].count;
      c.marker = loaded[i].marker;
      // Both sides are MarkerClass, so the fixed name arrays have the same size and the whole
      // array can be copied.
      std::memcpy(c.name, loaded[i].name, sizeof c.name);
    }
    // Freed only after the last read, and with the count the file gave, which need not equal the
    // record's.
    FreeClassFileTable(kPinClassFileKind, table, count);
    // The limits now come from the file; any other method would let the next recompute replace
    // them.
    R().classMethod = CLASS_USER_DEFINED;
    return ValidateAndCommit();
  }
  HRESULT SaveClassFile(const BSTR& fileName)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    MapDocStyles styles = Styles();
    // With no classes there is nothing to write, so no file is attempted. Unlike LoadClassFile,
    // saving does not look at the pin method, and it needs no commit because the record does not
    // change.
    if (!R().classes || R().numClasses < 1)
      return S_FALSE;
    return ::SaveClassFile(nullptr, kPinClassFileKind, R().classes, R().numClasses,
                           WithClassExtension(fileName.c_str()).c_str(), true, &styles)
               ? S_OK
               : S_FALSE;
  }
  HRESULT SaveClassInfoToDataFile(const BSTR& path)
  {
    CurrentDocScope scope(Document(), nullptr);
    // A named string is needed because the function takes a pointer to it.
    std::string file = path.c_str();
    return SaveClassTableToWorksheet(kPinMapType, R().classes, R().numClasses, &file, nullptr) ? S_OK : S_FALSE;
  }

private:
  // Gives the sheet's edit copy, never the layer's record. The layer sees a change only after a
  // commit. The pointer is not tested, so an edit copy must exist.
  PinMapData& R() const { return *E().Edit(); }
  // Class i (1-based; 5164 outside 1..count, the internal error without classes).
  MarkerClass& Class(LONG i)
  {
    // Tested first, because with no classes the range check would have no valid index to allow.
    if (!R().classes || R().numClasses < 1) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    CheckNumericArgument(0, i, 4, 1, R().numClasses);
    // The reference points into the record's array, so use it before anything rebuilds the
    // classes. Index 1 gives classes[0].
    return R().classes[i - 1];
  }
  template <class Field>
  HRESULT PutPinColumn(Field& field, LONG column, int minUsed, bool classify = false)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The cast brings the checked column to the field's own type, which lets one template serve
    // fields of different widths. The number is checked before the field is written.
    field = static_cast<Field>(CheckedColumnOf(column, minUsed));
    return Then(classify);
  }
  HRESULT ValidateAndCommit()
  {
    // Limits need to agree only between neighbouring classes, so none or one class is committed
    // without validation. A failed validation gives S_FALSE and skips the commit.
    if (R().numClasses > 1 && !ValidatePinClasses(R(), E().userMin, E().userMax))
      return S_FALSE;
    return Commit();
  }
};

} // namespace

// The caller takes over the new object.
CAutoMapBase* NewPinMapObject() { return new CAutoPinMap; }

} // namespace mapautomation
