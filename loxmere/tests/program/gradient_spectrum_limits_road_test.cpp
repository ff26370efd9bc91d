// A gradient map made from the Map menu on the sample states, its colours
// mapped by "Grid Z limits", and its spectrum's data limits set by a script
// (the layer's map object, ColorSpectrum.SetDataLimits): the layer draws
// with the script's limits, and they stay when the user grids the map again
// in its sheet; once the script has asked for automatic limits
// (AutoColorSpectrumDataLimits, reaching the layer with its next change),
// the user's next gridding spans the spectrum over the grid's Z range again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/MainFrame.h"
#include "automation/AutoBase.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"
#include "maps/GradientMapSheet.h"
#include "maps/GridDriver.h"
#include "shell/DefaultSettings.h"
#include "thematic/GridMapRecords.h"
#include "layer_map_spectrum.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

class GradientSpectrumLimitsRoad : public lxtest::StatesFixture {
 protected:
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    std::filesystem::copy_file(std::filesystem::path(LX_SOURCE_DIR) / "loxmere/resources/data/map.set",
                               programDir / "map.set", std::filesystem::copy_options::overwrite_existing);
  }
  // Map > Gradient Map... on "Area (sq km)" by inverse distance on a grid
  // of the size given (a new size grids the map again), its colours by
  // "Grid Z limits", OK.
  void GridInTheSheet(int size)
  {
    MapCommand(1090, [size](CWnd* d) {
      auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
      ASSERT_NE(sheet, nullptr);
      sheet->SetActivePage(0);
      auto* variable = static_cast<CComboBox*>(sheet->GetPage(0)->GetDlgItem(100));
      variable->SetCurSel(lxtest::RowNamed(variable, "Area (sq km)", true));
      Command(sheet->GetPage(0), 100, CBN_SELCHANGE);
      CGridPage& grid = sheet->GetGridPage();
      sheet->SetActivePage(&grid);
      static_cast<CComboBox*>(grid.GetDlgItem(2147))->SetCurSel(GRID_METHOD_INVERSE_DISTANCE);
      Command(&grid, 2147, CBN_SELCHANGE);
      grid.SetDlgItemText(2139, std::to_string(size).c_str());
      grid.SetDlgItemText(2144, std::to_string(size).c_str());
      CGradientOptionsPage& options = sheet->GetOptionsPage();
      sheet->SetActivePage(&options);
      static_cast<CComboBox*>(options.GetDlgItem(120))->SetCurSel(1);  // "Grid Z limits"
      Command(&options, 120, CBN_SELCHANGE);
      Command(d, IDOK, BN_CLICKED);
    });
  }
  const GradientMapData* Record() const { return dynamic_cast<const GradientMapData*>(layer->GetMapTypeData()); }
  // The layer's map object and its spectrum's object.
  ComPtr<IDispatch> Spectrum(ComPtr<IDispatch>& map) { return LayerMapSpectrum(layer, map); }
  static HRESULT Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
  {
    VARIANT r;
    EXCEPINFO ei{};
    const HRESULT hr = DispatchCall(d, name, flags, args, &r, &ei);
    VariantClear(&r);
    return hr;
  }
};

TEST_F(GradientSpectrumLimitsRoad, TheScriptsLimitsAreTheMapsUntilItAsksForAutomaticOnes)
{
  GridInTheSheet(30);
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  ASSERT_NE(Record(), nullptr);
  ASSERT_EQ(Record()->colorMethod, 1);
  ASSERT_LT(Record()->source.grid.GetZMin(), Record()->source.grid.GetZMax());
  EXPECT_EQ(Record()->colors.dataMin, Record()->source.grid.GetZMin());
  ComPtr<IDispatch> map;
  ComPtr<IDispatch> spectrum = Spectrum(map);
  ASSERT_TRUE(spectrum);
  ASSERT_EQ(Call(spectrum.get(), "SetDataLimits", DISPATCH_METHOD, {VariantR8(-5), VariantR8(5)}), S_OK);
  // the layer draws with the script's limits
  EXPECT_EQ(Record()->colors.dataMin, -5);
  EXPECT_EQ(Record()->colors.dataMax, 5);
  // the user grids the map anew: the script's limits stay
  GridInTheSheet(25);
  ASSERT_EQ(Record()->source.columns, 25);
  EXPECT_EQ(Record()->colors.dataMin, -5);
  EXPECT_EQ(Record()->colors.dataMax, 5);
  // automatic limits asked for (the user's OK made a new object), then a
  // change that reaches the layer; within the script's calls they stay
  spectrum = Spectrum(map);
  ASSERT_EQ(Call(map.get(), "AutoColorSpectrumDataLimits", DISPATCH_METHOD), S_OK);
  ASSERT_EQ(Call(map.get(), "CornerColor", DISPATCH_PROPERTYPUT, {VariantI4(0x00FF00)}), S_OK);
  EXPECT_EQ(Record()->colors.dataMin, -5);
  GridInTheSheet(20);
  EXPECT_EQ(Record()->colors.dataMin, Record()->source.grid.GetZMin());
  EXPECT_EQ(Record()->colors.dataMax, Record()->source.grid.GetZMax());
}

}  // namespace
