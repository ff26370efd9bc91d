// The cartogram map's object (ICartogramMap): the data, the keep options,
// the construction's force, ratio and passes and the type over a
// "Cartogram Map" dialog object used without a window. The keep options and
// the outline and fill reach the layer's record without rebuilding the
// cartogram; every other change builds it again.
#include <climits>
#include <memory>

#include "attributes/Attributes.h"
#include "automation/maps/MapKindObject.h"
#include "maps/CartogramMap.h"
#include "maps/CartogramMapDlg.h"
#include "thematic/ClassedAreaRecords.h"

namespace mapautomation {

namespace {

// Lets an automation client read and change one cartogram map by property name, on the edit copy
// held by a CCartogramMapDlg. Getters read that copy through R, and setters change it and then
// commit. Data and construction settings take the full commit, while the keep options, outline and
// fill are written into the layer's record by PreCommit, whose arguments tell the cases apart. So
// the arguments a setter hands to CommitEdit decide whether the cartogram is built again.
class CAutoCartogramMap final : public CAutoMapKind<CAutoCartogramMap, CCartogramMapDlg> {
public:
  using Self = CAutoCartogramMap;
  static const DispatchTable& Table()
  {
    return automation::TableOf<Self>("ICartogramMap", [](DispatchTable& t) {
      BindMap<Self>(t);
      t.Bind<&Self::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_KeepCartogram>("KeepCartogram", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_KeepCartogram>("KeepCartogram", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_KeepOriginal>("KeepOriginal", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_KeepOriginal>("KeepOriginal", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LeapForce>("LeapForce", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LeapForce>("LeapForce", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ARRatio>("ARRatio", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ARRatio>("ARRatio", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Passes>("Passes", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Passes>("Passes", INVOKE_PROPERTYPUT);
      // The outline and fill have no put: the client changes them through the format object it
      // gets here.
      t.Bind<&Self::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_Fill>("Fill", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_CartogramType>("CartogramType", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_CartogramType>("CartogramType", INVOKE_PROPERTYPUT);
    });
  }
  CAutoCartogramMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CCartogramMapDlg> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CCartogramMapDlg>(layer, nullptr);
  }
  bool LoadEditCopy(CCartogramMapDlg& dlg) { return dlg.InitFromLayer(false, -1, -1); }
  bool ApplyEditCopy() { return E().Apply(); }
  bool RecomputeEditCopy() { return E().CheckData(false); }
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    // Works on the layer's own record, not the edit copy. A layer without a cartogram record gives
    // null, and the answer is false before any data is checked.
    auto* current = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
    return current && CheckCartogramData(layer, current, true);
  }
  // Without either flag the change goes straight into the layer's record:
  // the outline and fill after a format object's change, else the options.
  bool PreCommit(const void*, unsigned mask, bool rebuild, bool kindFlag)
  {
    // True lets the ordinary commit go on. Below this point the answer is false even after a
    // successful write, because the change has then been carried out here.
    if (rebuild || kindFlag)
      return true;
    // The order matters: the layer is tested before its owner list is asked for, and the lines
    // below follow these pointers without another test.
    if (!Layer() || !Record() || !Layer()->GetOwnerList())
      ThrowError(-1);
    CPlotDoc* doc = Layer()->GetOwnerList()->GetDocument();
    auto* current = dynamic_cast<CartogramMapData*>(Record());
    if (!doc || !current)
      return false;
    // The mask is only tested for being non-zero, so the line and the fill are both copied
    // whichever of them changed.
    if (mask) {
      CopyLineBundle(&current->line, &R().line);
      CopyFillBundle(&current->fill, &R().fill);
    } else {
      // The whole word is copied, not just the keep bits, so the edit copy's other flags reach the
      // layer's record too.
      current->flags = R().flags;
    }
    // No rebuild follows on this path, so the views have to be told here that the record changed.
    doc->InvalidateViews(nullptr);
    return false;
  }

  // ---- data ----
  HRESULT get_PIDCol(LONG* out) { return GetColumn(E().GetIdColumn(), out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    E().SetIdColumn(CheckedColumn(column));
    // The ID column ties the rows to the areas, so the data is computed again before the commit.
    return RecomputeAndCommit();
  }
  HRESULT get_VarCol(LONG* out) { return GetColumn(R().varColumn, out); }
  HRESULT put_VarCol(LONG column) { return PutColumn(R().varColumn, column); }
  HRESULT get_UseAbsoluteValue(VARIANT_BOOL* out) { return Give(Bool(R().absoluteValues != 0), out); }
  // Stored as exactly 1 or 0: VARIANT_TRUE is -1 and would otherwise end up as 255 in the BYTE.
  HRESULT put_UseAbsoluteValue(VARIANT_BOOL on) { return Store<BYTE>(R().absoluteValues, IsTrue(on) ? 1 : 0, true); }
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return GetFlag(R().flags, CARTOGRAM_GLOBAL, out); }
  HRESULT put_GlobalData(VARIANT_BOOL on) { return PutFlag(R().flags, CARTOGRAM_GLOBAL, on, true); }

  // ---- what is kept with a base map: the record only, no rebuild ----
  HRESULT get_KeepCartogram(VARIANT_BOOL* out) { return GetFlag(R().flags, CARTOGRAM_KEEP_OBJECTS, out); }
  HRESULT put_KeepCartogram(VARIANT_BOOL on) { return PutKeep(CARTOGRAM_KEEP_OBJECTS, on); }
  HRESULT get_KeepOriginal(VARIANT_BOOL* out) { return GetFlag(R().flags, CARTOGRAM_KEEP_AREAS, out); }
  HRESULT put_KeepOriginal(VARIANT_BOOL on) { return PutKeep(CARTOGRAM_KEEP_AREAS, on); }

  // ---- the construction: the dialog's ranges, each a rebuild ----
  HRESULT get_LeapForce(double* out) { return Give(R().leapForce, out); }
  HRESULT put_LeapForce(double v) { return PutFraction(R().leapForce, v); }
  HRESULT get_ARRatio(double* out) { return Give(R().arRatio, out); }
  HRESULT put_ARRatio(double v) { return PutFraction(R().arRatio, v); }
  HRESULT get_Passes(LONG* out) { return Give(R().passes, out); }
  HRESULT put_Passes(LONG passes)
  {
    CurrentDocScope scope(Document(), nullptr);
    // At least one pass is needed. The upper limit is the largest value a LONG can hold, so in
    // effect only the lower one refuses anything.
    CheckNumericArgument(0, passes, 4, 1, INT_MAX);
    R().passes = passes;
    return Commit();
  }
  // Only the non-contiguous bit is stored, so a type put as 7 is read back as 1.
  HRESULT get_CartogramType(LONG* out) { return Give((R().flags & CARTOGRAM_NONCONTIGUOUS) ? 2 : 1, out); }
  // 2 is non-contiguous, any other value Dorling
  HRESULT put_CartogramType(LONG type)
  {
    SetBit<WORD>(R().flags, CARTOGRAM_NONCONTIGUOUS, type == 2);
    CurrentDocScope scope(Document(), nullptr);
    return Commit();
  }

  // ---- styles ----
  HRESULT get_Line(IDispatch** out)
  {
    // The format object is given the line bundle inside the edit copy, not a bundle of the layer,
    // so a change made through it still has to be copied by PreCommit before it shows.
    return automation::GetLineFormatObject(&R().line, &Document()->GetLineStyleTable(), this, out, this);
  }
  HRESULT get_Fill(IDispatch** out)
  {
    return automation::GetFillFormatObject(&R().fill, &Document()->GetFillPatternTable(), this, 0, out, this);
  }

private:
  // Needs a loaded edit copy, as the pointer is followed without a test. The record belongs to the
  // dialog object, which is why a const method can hand it out for writing.
  CartogramMapData& R() const { return *E().GetEditCopy(); }
  HRESULT PutKeep(WORD bit, VARIANT_BOOL on)
  {
    SetBit<WORD>(R().flags, bit, IsTrue(on));
    CurrentDocScope scope(Document(), nullptr);
    // Mask 0 with both flags false leads PreCommit to its last branch: the flags are copied to the
    // layer's record and nothing is rebuilt.
    CommitEdit(nullptr, 0, false, false);
    return S_OK;
  }
  // A leaping force or ratio: above 0 and at most 1, as the dialog takes them.
  HRESULT PutFraction(double& field, double v)
  {
    CurrentDocScope scope(Document(), nullptr);
    // 0 is refused and 1 accepted, so 0.25 passes. The check stands before the assignment so that
    // a refused value leaves the field as it was.
    CheckNumericArgument(0, v, 6, 0, 1);
    field = v;
    return Commit();
  }
};

} // namespace

CAutoMapBase* NewCartogramMapObject() { return new CAutoCartogramMap; }

} // namespace mapautomation
