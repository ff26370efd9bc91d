// A vector map made from the Map menu on the sample states and its colour
// spectrum's data limits set by a script (the layer's map object,
// ColorSpectrum.SetDataLimits): the limits stay when the user grids the map
// again in its sheet; once the script has asked for automatic limits
// (AutoColorSpectrumDataLimits, reaching the layer with its next change),
// the user's next gridding spans the spectrum over the magnitudes again,
// unless the script set limits after asking.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/MainFrame.h"
#include "automation/AutoBase.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"
#include "maps/GridDriver.h"
#include "maps/VectorMap.h"
#include "mapsheets/VectorMapSheet.h"
#include "shell/DefaultSettings.h"
#include "thematic/GridMapRecords.h"
#include "layer_map_spectrum.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

CWnd* Page(CWnd* d, int i)
{
  static_cast<CPropertySheet*>(d)->SetActivePage(i);
  return static_cast<CPropertySheet*>(d)->GetPage(i);
}

class VectorSpectrumLimitsRoad : public lxtest::StatesFixture {
 protected:
  // the program's settings file, which names the settings remembered
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    std::filesystem::copy_file(std::filesystem::path(LX_SOURCE_DIR) / "loxmere/resources/data/map.set",
                               programDir / "map.set", std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    // vectors gridded quickly: inverse distance on a small grid
    SetDefSetInt(DS_gdMethod, GRID_METHOD_INVERSE_DISTANCE);
    SetDefSetInt(DS_gdNcol, 30);
    SetDefSetInt(DS_gdNrow, 30);
  }
  // Map > Vector Map... with the grid's size typed on its gridding page (a
  // new size grids the map again), OK.
  void GridInTheSheet(int columns)
  {
    MapCommand(1094, [columns](CWnd* d) {
      CWnd* data = Page(d, 0);
      auto* variable = static_cast<CComboBox*>(data->GetDlgItem(100));
      if (variable->GetCurSel() < 0) {
        variable->SetCurSel(2);  // "Area (sq km)"
        Command(data, 100, CBN_SELCHANGE);
      }
      CWnd* grid = Page(d, 1);
      grid->SetDlgItemText(2139, std::to_string(columns).c_str());
      grid->SetDlgItemText(2144, std::to_string(columns).c_str());
      Command(d, IDOK, BN_CLICKED);
    });
  }
  const VectorMapData* Record() const { return dynamic_cast<const VectorMapData*>(layer->GetMapTypeData()); }
  ComPtr<IDispatch> Spectrum(ComPtr<IDispatch>& map) { return LayerMapSpectrum(layer, map); }
};

TEST_F(VectorSpectrumLimitsRoad, TheScriptsLimitsStayThroughTheUsersGriddingUntilItAsksForAutomaticOnes)
{
  GridInTheSheet(30);
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  ASSERT_NE(Record(), nullptr);
  ASSERT_LT(Record()->scaleValue1, Record()->scaleValue2);
  EXPECT_EQ(Record()->classes.classColors.dataMin, Record()->scaleValue1);
  ComPtr<IDispatch> map;
  ComPtr<IDispatch> spectrum = Spectrum(map);
  ASSERT_TRUE(spectrum);
  VARIANT r;
  EXCEPINFO ei{};
  ASSERT_EQ(DispatchCall(spectrum.get(), "SetDataLimits", DISPATCH_METHOD, {VariantR8(-5), VariantR8(5)}, &r, &ei),
            S_OK);
  EXPECT_EQ(Record()->classes.classColors.dataMin, -5);
  EXPECT_EQ(Record()->classes.classColors.dataMax, 5);
  // the user grids the map anew: the script's limits stay
  GridInTheSheet(25);
  ASSERT_EQ(Record()->source.columns, 25);
  EXPECT_EQ(Record()->classes.classColors.dataMin, -5);
  EXPECT_EQ(Record()->classes.classColors.dataMax, 5);
  // automatic limits asked for (the user's OK made a new record and with it
  // a new object), then a change that reaches the layer
  spectrum = Spectrum(map);
  ASSERT_EQ(DispatchCall(map.get(), "AutoColorSpectrumDataLimits", DISPATCH_METHOD, {}, &r, &ei), S_OK);
  ASSERT_EQ(DispatchCall(map.get(), "ClassUndefColor", DISPATCH_PROPERTYPUT, {VariantI4(0x00FF00)}, &r, &ei), S_OK);
  EXPECT_EQ(Record()->classes.classColors.dataMin, -5) << "no gridding within the script's call";
  GridInTheSheet(20);
  EXPECT_EQ(Record()->classes.classColors.dataMin, Record()->scaleValue1);
  EXPECT_EQ(Record()->classes.classColors.dataMax, Record()->scaleValue2);
  // automatic limits asked for and then limits set: they stay
  spectrum = Spectrum(map);
  ASSERT_EQ(DispatchCall(map.get(), "AutoColorSpectrumDataLimits", DISPATCH_METHOD, {}, &r, &ei), S_OK);
  ASSERT_EQ(DispatchCall(spectrum.get(), "SetDataLimits", DISPATCH_METHOD, {VariantR8(-3), VariantR8(3)}, &r, &ei),
            S_OK);
  GridInTheSheet(25);
  EXPECT_EQ(Record()->classes.classColors.dataMin, -3);
  EXPECT_EQ(Record()->classes.classColors.dataMax, 3);
}

}  // namespace
