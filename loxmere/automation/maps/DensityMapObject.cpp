// The dot density map's object (IDensityMap): the method, the dots and the
// data members over a "Density Map" dialog object used without a window.
#include <algorithm>
#include <cmath>
#include <memory>

#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/DotDensity.h"
#include "maps/DotDensityDlg.h"
#include "thematic/ClassedAreaRecords.h"

namespace mapautomation {

namespace {

// Ceiling that SetMaxDots clamps to: a request for 9000 dots is stored as 5000 and raises no
// argument error.
constexpr int kMaxDots = 5000;

// Puts write to the record the dialog object is editing, reached through Rec(), and then finish in
// one of two ways: Commit() alone when the drawing changes or the dot value is already worked out
// here, RecomputeAndCommit() when the data range has to be found again. A new put must pick the
// right one, or the dot value may no longer fit the data.
class CAutoDensityMap final : public CAutoMapKind<CAutoDensityMap, CDensityMapDlg> {
public:
  // Scripts reach a property by the names bound here, so a new accessor needs its own line; Symbol
  // has a getter alone.
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoDensityMap>("IDensityMap", [](DispatchTable& t) {
      BindMap<CAutoDensityMap>(t);
      t.Bind<&CAutoDensityMap::get_Symbol>("Symbol", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_Method>("Method", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_Method>("Method", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_MaxDot>("MaxDot", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_MaxDot>("MaxDot", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_DotSum>("DotSum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_DotSum>("DotSum", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_DotValue>("DotValue", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_DotValue>("DotValue", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_DiffPos>("DiffPos", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_DiffPos>("DiffPos", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_Color4NegVal>("Color4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_Color4NegVal>("Color4NegVal", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_FillColor4NegVal>("FillColor4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_FillColor4NegVal>("FillColor4NegVal", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoDensityMap::get_EdgeColor4NegVal>("EdgeColor4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDensityMap::put_EdgeColor4NegVal>("EdgeColor4NegVal", INVOKE_PROPERTYPUT);
    });
  }
  CAutoDensityMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CDensityMapDlg> MakeEditCopy(CPlotDoc* doc, PlotLayer* layer)
  {
    return std::make_unique<CDensityMapDlg>(layer, &doc->GetFontTable(), nullptr);
  }
  bool LoadEditCopy(CDensityMapDlg& dlg) { return dlg.InitFromLayer(false, -1, -1); }
  bool ApplyEditCopy() { return m_edit->Apply(); }
  bool RecomputeEditCopy() { return m_edit->ComputeDataRange(true); }
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    // This works on the layer's own record, not on the edit copy. The cast gives null when the
    // layer holds no record or one of another map type, and the method then answers false.
    auto* current = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
    return current && RecomputeDensityDotValue(layer, current);
  }

  // Columns count from 1 outside and from 0 in storage: a stored 2 reads as 3, and a stored -1
  // would read as 0.
  HRESULT get_PIDCol(LONG* out) { return Give(m_edit->GetIdColumn() + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    m_edit->SetIdColumn(CheckedColumn(column));
    return RecomputeAndCommit();
  }
  HRESULT get_VarCol(LONG* out) { return Give(Rec()->varColumn + 1, out); }
  HRESULT put_VarCol(LONG column)
  {
    // The column is checked before the record is touched, so a column the check throws on leaves
    // varColumn as it was.
    const int checked = CheckedColumn(column);
    CurrentDocScope scope(Document(), nullptr);
    Rec()->varColumn = checked;
    return RecomputeAndCommit();
  }
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return GetFlag(DENSITY_GLOBAL, out); }
  // This flag and UseAbsoluteValue bear on the data range, hence the recompute; DiffPos and
  // Color4NegVal pass false because they change how dots are drawn.
  HRESULT put_GlobalData(VARIANT_BOOL on) { return PutFlag(DENSITY_GLOBAL, on, true); }
  HRESULT get_UseAbsoluteValue(VARIANT_BOOL* out) { return GetFlag(DENSITY_ABSOLUTE, out); }
  HRESULT put_UseAbsoluteValue(VARIANT_BOOL on) { return PutFlag(DENSITY_ABSOLUTE, on, true); }
  HRESULT get_DiffPos(VARIANT_BOOL* out) { return GetFlag(DENSITY_RANDOM, out); }
  HRESULT put_DiffPos(VARIANT_BOOL on) { return PutFlag(DENSITY_RANDOM, on, false); }
  HRESULT get_Color4NegVal(VARIANT_BOOL* out) { return GetFlag(DENSITY_NEG_COLORS, out); }
  HRESULT put_Color4NegVal(VARIANT_BOOL on) { return PutFlag(DENSITY_NEG_COLORS, on, false); }
  HRESULT get_Method(LONG* out) { return Give(DotSumMethod() ? 2 : 1, out); }
  HRESULT put_Method(LONG method)
  {
    // The value 2 sets the bit; other numbers clear it, and get_Method then reads 1.
    SetBit<BYTE>(Rec()->flags, DENSITY_DOT_SUM, method == 2);
    CurrentDocScope scope(Document(), nullptr);
    return RecomputeAndCommit();
  }
  HRESULT get_MaxDot(LONG* out) { return Give(Rec()->maxDots, out); }
  HRESULT put_MaxDot(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Under the dot sum method the put succeeds but writes and commits nothing; put_DotValue does
    // the same, and put_DotSum is ignored under the other method.
    if (DotSumMethod())
      return S_OK;
    SetMaxDots(count);
    return Commit();
  }
  HRESULT get_DotSum(LONG* out) { return Give(Rec()->dotSum, out); }
  HRESULT put_DotSum(LONG sum)
  {
    CurrentDocScope scope(Document(), nullptr);
    if (!DotSumMethod())
      return S_OK;
    Rec()->dotSum = sum;
    if (sum <= 0)
      Rec()->dotValue = 0.0; // no dot stands for a share of nothing: no dots are drawn
    // For a positive sum this put sets no dot value itself and leaves it to the recompute, whereas
    // SetMaxDots works it out directly.
    return RecomputeAndCommit();
  }
  HRESULT get_DotValue(double* out) { return Give(Rec()->dotValue, out); }
  HRESULT put_DotValue(double value)
  {
    CurrentDocScope scope(Document(), nullptr);
    if (DotSumMethod())
      return S_OK;
    // The negated test also catches NaN, which fails the comparison, so NaN, zero and negative
    // values all give 200 dots.
    if (!(value > 0)) {
      SetMaxDots(200);
    } else {
      // The dot value is turned into a whole number of dots, so it may read back changed: with a
      // maximum of 1000 and a value of 30, 33.3 rounds to 33 dots, and SetMaxDots stores 1000 /
      // 33, about 30.3.
      const double n = std::floor(m_edit->GetStatistics().max / value + 0.5);
      // Converting a double outside the LONG range is undefined, so n is limited before the cast.
      // SetMaxDots then narrows it further: a maximum of 1e12 with a value of 1 becomes 2147483647
      // here and 5000 there.
      SetMaxDots(n >= 2147483647.0 ? 2147483647 : n <= -2147483648.0 ? -2147483647 : static_cast<LONG>(n));
    }
    return Commit();
  }
  HRESULT get_FillColor4NegVal(LONG* out) { return Give(static_cast<LONG>(Rec()->negativeFillColor), out); }
  HRESULT put_FillColor4NegVal(LONG color)
  {
    CurrentDocScope scope(Document(), nullptr);
    Rec()->negativeFillColor = static_cast<COLORREF>(color);
    return Commit();
  }
  HRESULT get_EdgeColor4NegVal(LONG* out) { return Give(static_cast<LONG>(Rec()->negativeEdgeColor), out); }
  HRESULT put_EdgeColor4NegVal(LONG color)
  {
    CurrentDocScope scope(Document(), nullptr);
    Rec()->negativeEdgeColor = static_cast<COLORREF>(color);
    return Commit();
  }

  HRESULT get_Symbol(IDispatch** out) { return MarkerFormat(Rec()->dotSymbol, out); }

private:
  DensityMapData* Rec() const { return m_edit->GetEditCopy(); }
  bool DotSumMethod() const { return (Rec()->flags & DENSITY_DOT_SUM) != 0; }
  HRESULT GetFlag(BYTE bit, VARIANT_BOOL* out) { return Give(Bool(Rec()->flags & bit), out); }
  HRESULT PutFlag(BYTE bit, VARIANT_BOOL on, bool recompute)
  {
    SetBit<BYTE>(Rec()->flags, bit, IsTrue(on));
    CurrentDocScope scope(Document(), nullptr);
    return recompute ? RecomputeAndCommit() : Commit();
  }
  // The dots of the largest value, 1 to 5000, and the dot value they give.
  void SetMaxDots(LONG count)
  {
    DensityMapData* r = Rec();
    // The lower bound of 1 also keeps the division below from dividing by zero: a count of 0 gives
    // one dot worth the whole maximum.
    r->maxDots = std::clamp<LONG>(count, 1, kMaxDots);
    r->dotValue = m_edit->GetStatistics().max / r->maxDots;
  }
  HRESULT RecomputeAndCommit()
  {
    // A failed computation skips the commit and returns S_FALSE, which COM callers count as
    // success, so they must compare the code itself.
    if (!m_edit->ComputeDataRange(false))
      return S_FALSE;
    return Commit();
  }

};

} // namespace

CAutoMapBase* NewDensityMapObject() { return new CAutoDensityMap; }

} // namespace mapautomation
