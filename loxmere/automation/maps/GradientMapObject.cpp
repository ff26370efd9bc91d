// The gradient map's object (IGradientMap): the data columns and limits,
// the gridding members, the colour spectrum and how its limits follow the
// data, the corner colour and the two area options, over a "Gradient Map"
// sheet used without a window.
#include <memory>

#include "automation/AutoBase.h"
#include "automation/maps/GriddingMembers.h"
#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ContourMap.h"
#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/GridMapRecords.h"

namespace mapautomation {

namespace {

// Bits of the record's area flags.
enum : WORD { kLimitImageToArea = 0x4, kNoAreaFill = 0x10 };

class CAutoGradientMap final : public CAutoMapKind<CAutoGradientMap, CGradientMapSheet, CAutoGriddedMap> {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoGradientMap>("IGradientMap", [](DispatchTable& t) {
      using G = CAutoGradientMap;
      BindMap<G>(t);
      BindGridding<G>(t);
      BindVariable<G>(t);
      t.Bind<&G::get_ColorSpectrum>("ColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&G::get_CornerColor>("CornerColor", INVOKE_PROPERTYGET);
      t.Bind<&G::put_CornerColor>("CornerColor", INVOKE_PROPERTYPUT);
      t.Bind<&G::GetAreaFlag<kLimitImageToArea>>("LimitImageToArea", INVOKE_PROPERTYGET);
      t.Bind<&G::PutAreaFlag<kLimitImageToArea>>("LimitImageToArea", INVOKE_PROPERTYPUT);
      t.Bind<&G::GetAreaFlag<kNoAreaFill>>("NoAreaFill", INVOKE_PROPERTYGET);
      t.Bind<&G::PutAreaFlag<kNoAreaFill>>("NoAreaFill", INVOKE_PROPERTYPUT);
      t.Bind<&G::get_ColorMethod>("ColorMethod", INVOKE_PROPERTYGET);
      t.Bind<&G::put_ColorMethod>("ColorMethod", INVOKE_PROPERTYPUT);
      t.Bind<&G::AutoColorSpectrumDataLimits>("AutoColorSpectrumDataLimits", INVOKE_FUNC);
    });
  }
  CAutoGradientMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CGradientMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CGradientMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CGradientMapSheet& sheet)
  {
    if (!sheet.InitFromLayer())
      return false;
    // a script sets the spectrum's limits itself: an apply keeps them
    sheet.m_keepSpectrumLimits = true;
    return true;
  }
  // a failed gridding or build keeps the layer's map, and never answers S_OK
  bool ApplyEditCopy() { return E().Apply(); }
  bool PreCommit(const void* changed, unsigned, bool rebuild, bool)
  {
    GradientMapData& r = Rec();
    if (rebuild) {
      if (changed == &r.colors)
        r.autoColorRange = 0; // the script's own limits
      else
        r.source.flag5 = 1;
    }
    return true;
  }

  // A new worksheet: the edit copy's data read again (without valid data
  // the layer keeps its map as it is), then the map built anew from it.
  bool RecomputeEditCopy()
  {
    if (!E().ReloadData(false))
      return false;
    Rec().source.flag5 = 1;
    E().OnDataPageChange(1);
    return true;
  }
  bool RecomputeLayerRecord(PlotLayer*) { return CommitWith([this] { return ApplyEditCopy(); }); }

  // ---- colours and areas ----
  HRESULT get_ColorSpectrum(IDispatch** out) { return SpectrumFormat(Rec().colors, out); }
  HRESULT get_CornerColor(LONG* out) { return Give(static_cast<LONG>(Rec().cornerColor), out); }
  HRESULT put_CornerColor(LONG color)
  {
    Rec().cornerColor = static_cast<COLORREF>(color);
    return PlainCommit();
  }
  template <WORD Bit>
  HRESULT GetAreaFlag(VARIANT_BOOL* out) { return Give(Bool(Rec().flags & Bit), out); }
  template <WORD Bit>
  HRESULT PutAreaFlag(VARIANT_BOOL on)
  {
    SetBit<WORD>(Rec().flags, Bit, IsTrue(on));
    return PlainCommit();
  }
  HRESULT get_ColorMethod(LONG* out) { return Give(Rec().colorMethod + 1, out); }
  // Stored as given: a method outside the list leaves the limits alone.
  HRESULT put_ColorMethod(LONG method)
  {
    CurrentDocScope scope(Document(), nullptr);
    Rec().colorMethod = method - 1;
    (void)E().PreApplyCheck();
    return PlainCommit();
  }
  // The limits follow the data again from the next commit on (outside a
  // script's calls; a script's own limits stay while it runs).
  HRESULT AutoColorSpectrumDataLimits()
  {
    Rec().autoColorRange = 1;
    return S_OK;
  }

  // ---- the gridding family's hooks ----
  GridSource& GridBlock() const override { return Rec().source; }
  grd::CData& GridPoints() const override { return E().GetData(); }
  VariableSpec& GridVariable() const override { return Rec().variable; }
  int LastGridMethod() const override { return 13; }
  bool HasGridDefaults() const override { return Rec().source.method != GRID_METHOD_BORDER_COLOR; }
  void MarkGridChanged() override
  {
    E().OnDataPageChange(1);
    E().OnDataPageChange(2);
    if (HasGridDefaults())
      ComputeDefaultGridParameters(&Rec().source, &E().GetData(), false);
    Rec().source.flag5 = 1;
  }
  bool ComputeGridDataRange() override
  {
    GradientMapData& r = Rec();
    const int count = r.source.dataCount;
    const double zMin = r.source.dataLimits[4], zMax = r.source.dataLimits[5];
    if (!E().ReloadData(false))
      return false;
    // new data: the method's defaults again (unless kept), or the
    // triangulation rebuilt
    if (HasGridDefaults()) {
      if ((count != r.source.dataCount || zMin != r.source.dataLimits[4] || zMax != r.source.dataLimits[5]) &&
          !r.source.flag4)
        ComputeDefaultGridParameters(&r.source, &E().GetData(), false);
    }
    E().OnDataPageChange(1);
    return true;
  }
  void GridEditCopy() override
  {
    if (HasGridDefaults())
      GridWithSheetIdColumn(); // the triangulation writes no grid
  }
  int& SheetIdColumn() const override { return E().m_idColumn; }

private:
  GradientMapData& Rec() const { return *E().GetEditCopy(); }
};

} // namespace

CAutoMapBase* NewGradientMapObject() { return new CAutoGradientMap; }

} // namespace mapautomation
