// File > Export to a vector format opens Export Options, whose output-unit
// list is the map's own: a projected map offers its linear units (no page
// units, no longitude/latitude) and takes the one chosen; a map in
// longitude/latitude or without a coordinate system shows its one unit,
// disabled.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "document/PlotLayer.h"
#include "export/ExportDriver.h"
#include "export/ExportOptionsDlg.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace fs = std::filesystem;

namespace {

struct UnitList {
  std::vector<std::string> names;
  std::string selected;
  bool enabled = false;
  bool labelEnabled = false;
};

class ExportOptionsRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CurrentDocScope scope(doc, view);
    ASSERT_NE(CreateAreaObject(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 0.0,
                               lxtest::SquareBlock(1000, 1000, 1000), 4, nullptr, 1, nullptr, nullptr, 1),
              nullptr);
    g_expOutputCoordUnits = 3;
  }
  // File > Export to a MapInfo file: the options dialog's unit list, then
  // the unit named chosen and OK, or Cancel when none is named.
  UnitList Export(const std::string& choose = std::string())
  {
    UnitList seen;
    const std::string out = (root / "out.mif").string();
    ChooseFromMenu("File", 1001,
                   {lxtest::ChooseFile(out), [&seen, choose](CWnd* w) {
                      auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                      ASSERT_NE(d, nullptr);
                      auto* units = static_cast<CComboBox*>(d->GetDlgItem(2222));
                      ASSERT_NE(units, nullptr);
                      for (int i = 0; i < units->GetCount(); ++i) {
                        CString t;
                        units->GetLBText(i, t);
                        seen.names.push_back(static_cast<const char*>(t));
                        if (i == units->GetCurSel())
                          seen.selected = seen.names.back();
                        if (!choose.empty() && seen.names.back() == choose)
                          units->SetCurSel(i);
                      }
                      seen.enabled = units->IsWindowEnabled();
                      seen.labelEnabled = d->GetDlgItem(2221)->IsWindowEnabled();
                      if (choose.empty())
                        d->OnCancel();
                      else
                        d->OnOK();
                    }});
    return seen;
  }
};

TEST_F(ExportOptionsRoad, AProjectedMapOffersItsLinearUnitsAndTakesTheOneChosen)
{
  CProjection& system = doc->m_mapFrame.coordSystem;
  system.params.type = kProjEquidistantCylindrical;
  ASSERT_TRUE(system.CreateHandle());
  const UnitList seen = Export();
  const std::vector<std::string> linear = {"Meters", "Kilometers", "Centimeters", "Millimeters", "Miles",
                                           "Nautical Miles", "Yards", "Feet", "US feet", "Inches",
                                           "Links", "Chains", "Rods"};
  EXPECT_EQ(seen.names, linear);
  EXPECT_EQ(seen.selected, "Meters");  // longitude/latitude held becomes metres
  EXPECT_TRUE(seen.enabled);
  EXPECT_TRUE(seen.labelEnabled);
  Export("Feet");
  EXPECT_EQ(g_expOutputCoordUnits, 11);
  EXPECT_TRUE(fs::exists(root / "out.mif"));
  EXPECT_EQ(Export().selected, "Feet");  // the next export starts from it
}

TEST_F(ExportOptionsRoad, MapsInLongitudeAndLatitudeOrWithoutASystemShowTheirOneUnitDisabled)
{
  const struct {
    int type;
    const char* unit;
    int held;  // the unit after OK: kept, or forced for a map without a system
  } cases[] = {{0, "Lat/Lon", 5}, {-1, "Map Units", 3}};
  for (const auto& c : cases) {
    doc->m_mapFrame.coordSystem.params.type = c.type;
    g_expOutputCoordUnits = 5;
    const UnitList seen = Export("Lat/Lon");
    EXPECT_EQ(seen.names, std::vector<std::string>{c.unit}) << c.type;
    EXPECT_EQ(seen.selected, c.unit) << c.type;
    EXPECT_FALSE(seen.enabled) << c.type;
    EXPECT_FALSE(seen.labelEnabled) << c.type;
    EXPECT_EQ(g_expOutputCoordUnits, c.held) << c.type;  // not read from the disabled list
  }
}

// A map in plain units (projected on the sphere of radius 1) offers no
// unit to choose, and its coordinates leave as they are.
TEST_F(ExportOptionsRoad, AMapInPlainUnitsIsWrittenInItsOwnCoordinates)
{
  CProjection& system = doc->m_mapFrame.coordSystem;
  system.params.type = kProjEquidistantCylindrical;
  system.params.ellipsoid = kEllipsoidUnitSphere;
  ASSERT_TRUE(system.CreateHandle());
  GPOINT corner{1000, 1000};
  GPOINT map;
  {
    CurrentDocScope scope(doc, view);
    ASSERT_TRUE(doc->PageToMap(&corner, &map, 1));
  }
  bool enabled = true;
  int entries = -1;
  ChooseFromMenu("File", 1001,
                 {lxtest::ChooseFile((root / "plain.vki").string()), [&](CWnd* w) {
                    auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                    ASSERT_NE(d, nullptr);
                    auto* units = static_cast<CComboBox*>(d->GetDlgItem(2222));
                    entries = units->GetCount();
                    enabled = units->IsWindowEnabled();
                    d->OnOK();
                  }});
  EXPECT_EQ(entries, 0);
  EXPECT_FALSE(enabled);
  std::ifstream in(root / "plain.vki");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char want[64];
  std::snprintf(want, sizeof want, "%.10g", map.x);
  EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace
