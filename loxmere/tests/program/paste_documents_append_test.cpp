// Edit > Paste Documents with "&Append to existing image" checked, when both
// maps are in one coordinate system, when neither has one, and when only the
// target has one (after the question about it): the pasted copies go where
// their own coordinates lie on the target's map, whatever page their map had
// laid them on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "app/LibraryBinding.h"
#include "document/LayerList.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/ScaleDlg.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "paste_documents.h"
#include "program_fixture.h"
#include "projection/Projection.h"

namespace {

namespace fs = std::filesystem;

class PasteDocumentsAppend : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    folder = programDir / "data";
    fs::create_directories(folder);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
  // File > New, then File > Import of the file into the new map.
  CPlotDoc* NewMapWith(const fs::path& file)
  {
    ChooseFromMenu("File", 57600);
    auto* map = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    if (!map)
      return nullptr;
    ChooseFromMenu("File", 1000, {lxtest::ChooseFile(file.string())});
    return map;
  }
  // The samples' states copied to the test's folder.
  fs::path States()
  {
    for (const auto& entry : fs::directory_iterator(fs::path(LX_SOURCE_DIR) / "samples"))
      if (entry.path().stem() == "us_states" && entry.path().extension() != ".bna")
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
    return folder / "us_states.shp";
  }
  void Activate(CPlotDoc* map)
  {
    POSITION first = map->GetFirstViewPosition();
    CView* v = first ? map->GetNextView(first) : nullptr;
    ASSERT_NE(v, nullptr);
    auto* child = dynamic_cast<CMDIChildWnd*>(v->GetParentFrame());
    ASSERT_NE(child, nullptr);
    frame->MDIActivate(child);
    AfxPumpMessages();
    ASSERT_EQ(frame->GetActiveDocument(), map);
  }
  // The areas of one layer of the map (0 the first), in list order.
  static std::vector<DL_Area*> Areas(CPlotDoc* map, int layerIndex)
  {
    std::vector<DL_Area*> out;
    POSITION lp = map->m_layers.GetHeadPosition();
    PlotLayer* layer = nullptr;
    for (int i = 0; i <= layerIndex && lp; ++i)
      layer = map->m_layers.GetNextLayer(lp);
    if (!layer)
      return out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        out.push_back(a);
    return out;
  }
  static double Width(const RECT& r) { return r.right - r.left; }

  fs::path folder;
};

// Two maps without a coordinate system, each fitted to its own square: the
// second square, 10 units right of the first's origin and of the same size,
// is pasted 10 units right of the first square on the target's page, where
// on its own map's page it lay over the middle as the first does on its.
TEST_F(PasteDocumentsAppend, WithoutCoordinateSystemsTheCopiesGoWhereTheirCoordinatesLie)
{
  ASSERT_NE(doc, nullptr);
  lxtest::WriteFile(folder / "a.bna", "\"A\",\"A\",5\n0,0\n10,0\n10,10\n0,10\n0,0\n");
  lxtest::WriteFile(folder / "b.bna", "\"B\",\"B\",5\n20,0\n30,0\n30,10\n20,10\n20,0\n");
  CPlotDoc* target = NewMapWith(folder / "a.bna");
  ASSERT_NE(target, nullptr);
  CPlotDoc* source = NewMapWith(folder / "b.bna");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source, target);
  ASSERT_TRUE(target->m_mapFrame.coordSystem.IsNone());
  ASSERT_TRUE(source->m_mapFrame.coordSystem.IsNone());
  ASSERT_TRUE(target->m_mapFrame.flags & MFF_PLACED);
  ASSERT_EQ(Areas(target, 0).size(), 1u);
  ASSERT_EQ(Areas(source, 0).size(), 1u);
  const RECT onItsPage = Areas(source, 0)[0]->m_bounds;
  const RECT ownBefore = Areas(target, 0)[0]->m_bounds;
  ASSERT_LT(std::abs(onItsPage.left - ownBefore.left), 2) << "each square lies over its own page's middle";

  Activate(target);
  ui.dialogs.clear();
  lxtest::PasteThroughEditMenu(frame, source->GetTitle(), 1);

  EXPECT_TRUE(ui.dialogs.empty()) << "two maps without a system merge without a question";
  ASSERT_EQ(target->m_layers.GetCount(), 2);
  ASSERT_EQ(Areas(target, 1).size(), 1u);
  const RECT own = Areas(target, 0)[0]->m_bounds;
  const RECT copy = Areas(target, 1)[0]->m_bounds;
  const double side = Width(own);
  ASSERT_GT(side, 0);
  EXPECT_NEAR(Width(copy), side, 2);
  EXPECT_NEAR(copy.bottom - copy.top, own.bottom - own.top, 2);
  EXPECT_NEAR(copy.left - own.left, 2 * side, 2) << "the copy starts 20 units right of the map's own square";
  EXPECT_NEAR(copy.top, own.top, 2);
  // both on the page, as the pasted content is fitted to it
  const RECT& page = target->GetPageRect();
  EXPECT_GE(own.left, page.left);
  EXPECT_LE(copy.right, page.right);
  // one Undo: the copy goes, the map's own square is where it was
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(target->m_layers.GetCount(), 1);
  const RECT back = Areas(target, 0)[0]->m_bounds;
  EXPECT_NEAR(back.left, ownBefore.left, 1);
  EXPECT_NEAR(back.right, ownBefore.right, 1);
  EXPECT_NEAR(back.top, ownBefore.top, 1);
}

// The states in longitude/latitude twice, the second map twice as large on
// its page (Map > Scale... with half the representative fraction): each
// pasted state lies over the target's own state.
TEST_F(PasteDocumentsAppend, InOneCoordinateSystemThePastedStatesLieOverTheMapsOwn)
{
  ASSERT_NE(doc, nullptr);
  const fs::path states = States();
  CPlotDoc* target = NewMapWith(states);
  ASSERT_NE(target, nullptr);
  CPlotDoc* source = NewMapWith(states);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source, target);
  ASSERT_EQ(target->GetCoordSystemKind(), kProjLatLon);
  ASSERT_TRUE(ProjectionParamsEqual(target->m_mapFrame.coordSystem, source->m_mapFrame.coordSystem));
  const std::vector<DL_Area*> own = Areas(target, 0);
  ASSERT_GT(own.size(), 40u);
  const double before = Width(Areas(source, 0)[0]->m_bounds);
  ChooseFromMenu("Map", 1245, {[](CWnd* d) {
                   auto* method = static_cast<CComboBox*>(d->GetDlgItem(CScaleDlg::IDC_METHOD));
                   ASSERT_NE(method, nullptr);
                   method->SetCurSel(CScaleDlg::kRepresentativeFraction);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(CScaleDlg::IDC_METHOD, CBN_SELCHANGE), 0);
                   CString shown;
                   d->GetDlgItemText(CScaleDlg::IDC_RF, shown);
                   const double half = std::stod(shown.GetString()) / 2;
                   d->SetDlgItemText(CScaleDlg::IDC_RF, std::to_string(half).c_str());
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(CScaleDlg::IDC_RF, EN_CHANGE), 0);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  ASSERT_NEAR(Width(Areas(source, 0)[0]->m_bounds), 2 * before, before * 0.05) << "the source is twice as large";

  Activate(target);
  ui.dialogs.clear();
  lxtest::PasteThroughEditMenu(frame, source->GetTitle(), 1);

  EXPECT_TRUE(ui.dialogs.empty()) << "one system: nothing to ask";
  ASSERT_EQ(target->m_layers.GetCount(), 2);
  const std::vector<DL_Area*> now = Areas(target, 0);
  const std::vector<DL_Area*> copies = Areas(target, 1);
  ASSERT_EQ(copies.size(), now.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    const RECT& a = now[i]->m_bounds;
    const RECT& c = copies[i]->m_bounds;
    const double tolerance = 2 + Width(a) * 0.001;
    EXPECT_NEAR(c.left, a.left, tolerance) << i;
    EXPECT_NEAR(c.top, a.top, tolerance) << i;
    EXPECT_NEAR(c.right, a.right, tolerance) << i;
    EXPECT_NEAR(c.bottom, a.bottom, tolerance) << i;
  }
}

// A square of longitudes and latitudes in a map without a coordinate system
// (a BNA file), pasted into the states in longitude/latitude: after the
// question about the unknown system, the copy lies at those longitudes and
// latitudes of the states' map.
TEST_F(PasteDocumentsAppend, AMapWithoutASystemIsPlacedByItsCoordinatesAfterTheQuestion)
{
  ASSERT_NE(doc, nullptr);
  const GPOINT corners[4] = {{-105, 39}, {-104, 39}, {-104, 40}, {-105, 40}};
  std::string bna = "\"Square\",\"SQ\",5\n";
  for (int i = 0; i <= 4; ++i)
    bna += std::to_string(corners[i % 4].x) + "," + std::to_string(corners[i % 4].y) + "\n";
  lxtest::WriteFile(folder / "square.bna", bna);
  CPlotDoc* target = NewMapWith(States());
  ASSERT_NE(target, nullptr);
  CPlotDoc* source = NewMapWith(folder / "square.bna");
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(target->GetCoordSystemKind(), kProjLatLon);
  ASSERT_TRUE(source->m_mapFrame.coordSystem.IsNone());

  Activate(target);
  ui.dialogs.clear();
  ui.answer = 1;  // Yes
  lxtest::PasteThroughEditMenu(frame, source->GetTitle(), 1);

  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("unknown projections"), std::string::npos) << ui.dialogs[0].text;
  ASSERT_EQ(target->m_layers.GetCount(), 2);
  const std::vector<DL_Area*> copies = Areas(target, 1);
  ASSERT_EQ(copies.size(), 1u);
  GPOINT* v = nullptr;
  copies[0]->GetVertices(&v);
  ASSERT_EQ(copies[0]->m_nVertices, 5);
  std::vector<GPOINT> lonLat(5);
  ASSERT_TRUE(PageToMap(*target, v, lonLat.data(), 5));
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(lonLat[static_cast<size_t>(i)].x, corners[i % 4].x, 1e-6) << i;
    EXPECT_NEAR(lonLat[static_cast<size_t>(i)].y, corners[i % 4].y, 1e-6) << i;
  }
}

}  // namespace
