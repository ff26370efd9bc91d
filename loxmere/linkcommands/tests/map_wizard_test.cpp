// The map wizard driven page by page off screen: the map-type tree and its
// Next button, the new-layer choice forced by a thematic layer, the files
// each map type needs, the summary, and Finish importing three boundary
// files into a new layer in one undo step "Map".
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "linkcommands/LinkCommands.h"
#include "linkcommands/MapWizard.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"

namespace fs = std::filesystem;
using namespace lxtest;

namespace {

// Runs the wizard with one queued action for each page it will show: Next closes a page and opens
// the following one, which takes the next action in the queue. An action works the page's
// controls, notes what it sees in locals and leaves by Next, Finish or Cancel; the checks follow
// once DoModal has returned. File dialogs are replaced by functions returning paths. The actions
// must be queued before DoModal and match the pages in number and order, so the queue is emptied
// before and after a test.
class MapWizardTest : public ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    AfxClearModalActions();
  }
  void TearDown() override
  {
    SetWizardBoundaryDialog(nullptr);
    SetDataFileDialog(nullptr);
    AfxClearModalActions();
    ImportFixture::TearDown();
  }
  // Searches depth first: an item, then its children, then its next sibling. A null start ends the
  // search, which is how items without children are handled. The first match in tree order wins.
  static HTREEITEM Find(CTreeCtrl* tree, HTREEITEM from, const std::string& text)
  {
    for (HTREEITEM i = from; i; i = tree->GetNextSiblingItem(i)) {
      if (std::string(tree->GetItemText(i)) == text)
        return i;
      if (HTREEITEM c = Find(tree, tree->GetChildItem(i), text))
        return c;
    }
    return nullptr;
  }
  // Selects the tree item and tells the page.
  static void Choose(CWnd* page, const char* text)
  {
    auto* tree = static_cast<CTreeCtrl*>(page->GetDlgItem(1564));
    tree->SelectItem(Find(tree, tree->GetRootItem(), text));
    // The notification is built by hand with the tree's own window and ID, so the page handles the
    // selection in the same way as one made with the mouse.
    NMHDR header{page->GetDlgItem(1564)->GetSafeHwnd(), 1564, TVN_SELCHANGED};
    page->SendMessage(WM_NOTIFY, 1564, reinterpret_cast<LPARAM>(&header));
  }
  // The control must exist on the page, as its pointer is used unchecked.
  static bool Enabled(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowEnabled() != 0; }
  static void Click(CWnd* page, int id) { page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
};

TEST_F(MapWizardTest, GroupsLeaveNextOffAndAThematicLayerForcesANewLayer)
{
  doc->GetActiveLayer()->SetMapType(MAP_HATCH);
  CMapWizard wizard(doc.get());
  // Starts with the choice off, so a ticked box 1383 can only come from the wizard, which finds a
  // hatch map on the active layer.
  wizard.m_newLayer = false;
  struct Seen {
    // The starting values are the opposite of the expected ones, so the checks fail if the action
    // never runs.
    bool nextAtStart = true, nextOnGroup = true, nextOnHatch = false, newLayerChecked = false, backOnFirst = true;
    unsigned items = 0;
  } seen;
  AfxQueueModalAction([&](CWnd* page) {
    seen.items = static_cast<CTreeCtrl*>(page->GetDlgItem(1564))->GetCount();
    seen.nextAtStart = Enabled(page, ID_WIZ_NEXT);
    seen.backOnFirst = Enabled(page, ID_WIZ_BACK);
    Choose(page, "Thematic Maps");
    seen.nextOnGroup = Enabled(page, ID_WIZ_NEXT);
    Choose(page, "Hatch Map");
    seen.nextOnHatch = Enabled(page, ID_WIZ_NEXT);
    seen.newLayerChecked = page->IsDlgButtonChecked(1383) != 0;
    Click(page, 2);
    // Ends the modal loop with a known result after the Cancel button was clicked, so that DoModal
    // returns IDCANCEL.
    static_cast<CDialog*>(page)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  EXPECT_EQ(seen.items, 15u);
  EXPECT_FALSE(seen.nextAtStart);
  EXPECT_FALSE(seen.backOnFirst);
  EXPECT_FALSE(seen.nextOnGroup);
  EXPECT_TRUE(seen.nextOnHatch);
  EXPECT_TRUE(seen.newLayerChecked) << "the active layer holds a hatch map";
  EXPECT_TRUE(wizard.m_newLayer);
  EXPECT_EQ(wizard.m_mapType, 1);
  // Puts the layer back to a base map, as the fixture handed it over.
  doc->GetActiveLayer()->SetMapType(MAP_BASE);
}

TEST_F(MapWizardTest, APinMapNeedsADataFileWhateverTheBoundaryBoxHolds)
{
  const std::string csv = Sample("us_states.csv");
  SetWizardBoundaryDialog([] { return std::vector<std::string>{Sample("us_states.bna")}; });
  std::string title;
  SetDataFileDialog([&](const char* t, const char*) {
    title = t;
    return std::vector<std::string>{csv};
  });
  CMapWizard wizard(doc.get());
  struct Seen {
    bool nextWithBoundary = true, nextWithData = false, boundaryShown = true;
    std::string dataText, summary;
    bool finishOnLast = false;
  } seen;
  AfxQueueModalAction([&](CWnd* page) {
    Choose(page, "Pin Map");
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* page) {
    seen.boundaryShown = page->GetDlgItem(2177)->IsWindowVisible() != 0;
    // The boundary controls are hidden for a pin map, so the files are set on the wizard directly.
    // That sends no message to the page, hence the explicit UpdateButtons, which must leave Next
    // off.
    wizard.SetBoundaryFiles({Sample("us_states.bna")});
    static_cast<CMapWizFile*>(page)->UpdateButtons();
    seen.nextWithBoundary = Enabled(page, ID_WIZ_NEXT);
    // Opens the data file dialog, answered by the function above; the path then appears in box
    // 2176 and Next comes on.
    Click(page, 2182);
    CString t;
    page->GetDlgItemText(2176, t);
    seen.dataText = static_cast<const char*>(t);
    seen.nextWithData = Enabled(page, ID_WIZ_NEXT);
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* page) {
    CString t;
    page->GetDlgItemText(2180, t);
    seen.summary = static_cast<const char*>(t);
    seen.finishOnLast = Enabled(page, ID_WIZ_FINISH);
    Click(page, 2);
    static_cast<CDialog*>(page)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  EXPECT_FALSE(seen.boundaryShown) << "a pin map takes no boundary files";
  EXPECT_FALSE(seen.nextWithBoundary);
  EXPECT_TRUE(seen.nextWithData);
  EXPECT_EQ(title, "Select Data File");
  EXPECT_EQ(seen.dataText, csv);
  EXPECT_TRUE(seen.finishOnLast);
  // rfind with position 0 can match only at the start, so this tests that the summary begins with
  // the map type.
  EXPECT_EQ(seen.summary.rfind(" Map Type - Pin Map", 0), 0u) << seen.summary;
  // several data files: the names in quotes, the folder of the first kept
  wizard.SetDataFiles({"/d/a.csv", "/d/b.csv"});
  EXPECT_EQ(wizard.m_dataText, "\"a.csv\" \"b.csv\"");
  EXPECT_EQ(wizard.m_dataFolder, "/d");
  wizard.SetBoundaryFiles({"/b/x.bna", "/b/y.bna"});
  // Unlike the data text, the boundary text keeps a space after the last name.
  EXPECT_EQ(wizard.m_boundaryText, "\"x.bna\" \"y.bna\" ");
}

TEST_F(MapWizardTest, ABaseMapOfThreeBoundaryFilesIsOneMapStepOnANewLayer)
{
  std::vector<std::string> files;
  for (const char* name : {"east.bna", "middle.bna", "west.bna"}) {
    // The same file under three names: the summary can tell them apart, while the imports bring in
    // equal sets of areas.
    fs::copy_file(Sample("us_states.bna"), dir / name);
    files.push_back((dir / name).string());
  }
  SetWizardBoundaryDialog([&] { return files; });
  const int layersBefore = static_cast<int>(doc->m_layers.GetCount());
  CMapWizard wizard(doc.get());
  std::string summary;
  bool dataHidden = false;
  AfxQueueModalAction([&](CWnd* page) {
    Choose(page, "Base Map");
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* page) {
    // The data box has to be both invisible and disabled.
    dataHidden = page->GetDlgItem(2176)->IsWindowVisible() == 0 && !Enabled(page, 2176);
    Click(page, 2181);
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* page) {
    CString t;
    page->GetDlgItemText(2180, t);
    summary = static_cast<const char*>(t);
    Click(page, ID_WIZ_FINISH);
  });
  ASSERT_EQ(wizard.DoModal(), IDOK) << ::testing::PrintToString(MessageIds());
  EXPECT_TRUE(dataHidden);
  // The file names stand one to a line, indented by five spaces, with no line break after the
  // last.
  EXPECT_EQ(wizard.Summary(),
            " Map Type - Base Map\r\n\r\n Boundary Files: \r\n     east.bna\r\n     middle.bna\r\n     west.bna");
  EXPECT_NE(summary.find("     west.bna"), std::string::npos) << "the box shows it: " << summary;
  EXPECT_EQ(static_cast<int>(doc->m_layers.GetCount()), layersBefore + 1);
  // Counted before the undo removes the areas, for the comparison at the end of the test.
  const size_t imported = Areas().size();
  EXPECT_GT(imported, 0u);
  // one undo step "Map" takes the layer and the three imports away
  char name[256] = "";
  ASSERT_TRUE(GetUndoMenuText(name, false));
  EXPECT_NE(std::string(name).find("Map"), std::string::npos) << name;
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(static_cast<int>(doc->m_layers.GetCount()), layersBefore);
  EXPECT_TRUE(Areas().empty());
  // three files of the same areas: three times the areas of one
  ASSERT_EQ(Import(OneFile(Sample("us_states.bna"))), 1);
  EXPECT_EQ(imported, 3 * Areas().size());
}

// The picture panel at the right of the pages: thirteen pictures of 175 x
// 380 pixels, one for each map type and each its own; the panel shows the
// chosen type's picture centred, white left as the page's background, and
// reaches down to the buttons on the map type page.
TEST_F(MapWizardTest, ThePicturePanelShowsTheChosenMapTypesPicture)
{
  std::set<std::vector<uint32_t>> pictures;
  for (int type = 0; type < 13; ++type) {
    const std::vector<uint32_t> picture = MapWizardPicture(type);
    // 175 x 380 is 66500 pixels. Failing here ends the test before the pixel loop further down can
    // index a picture of another size.
    ASSERT_EQ(picture.size(), 175u * 380u) << type;
    const size_t drawn = static_cast<size_t>(std::count_if(picture.begin(), picture.end(), [](uint32_t c) {
      return c != 0xFFFFFFu;
    }));
    EXPECT_GT(drawn, 4000u) << MapWizardTypeName(type);
    // At most two thirds, 44333 of the 66500 pixels, may be drawn on.
    EXPECT_LT(drawn, picture.size() * 2 / 3) << "white, the mask colour, around the map: " << MapWizardTypeName(type);
    pictures.insert(picture);
  }
  // The set drops equal pictures, so 13 entries mean that no two types share one.
  EXPECT_EQ(pictures.size(), 13u) << "a picture of its own for each type";
  EXPECT_TRUE(MapWizardPicture(-1).empty());

  CMapWizard wizard(doc.get());
  struct Seen {
    RECT client{}, panel{}, buttons{};
    RECT filesClient{}, filesPanel{};
    // -1 and -2 cannot pass for results: a finished comparison counts from 0, and the type
    // expected is 3. An action that did not run therefore shows up.
    int mismatched = -1, background = 0, typeShown = -2;
  } seen;
  AfxQueueModalAction([&](CWnd* page) {
    auto* panel = page->GetDlgItem(kMapWizardPictureId);
    ASSERT_NE(panel, nullptr);
    page->GetClientRect(&seen.client);
    panel->GetWindowRect(&seen.panel);
    // GetWindowRect gives screen coordinates; they are turned into the page's own to be compared
    // with its client area.
    page->ScreenToClient(&seen.panel);
    page->GetDlgItem(ID_WIZ_NEXT)->GetWindowRect(&seen.buttons);
    page->ScreenToClient(&seen.buttons);
    Choose(page, "Pie Map");
    seen.typeShown = static_cast<CMapWizPage*>(page)->Picture().GetType();
    // The panel has to repaint with the new type before its pixels are grabbed.
    AfxPumpMessages();
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(panel, shot));
    SavePicture((std::string(LX_PROGRAM_DIR) + "/../map_wizard_panel.png").c_str(), shot);
    SaveWindowShot(page, (std::string(LX_PROGRAM_DIR) + "/../map_wizard_709.png").c_str());
    // the picture centred: its drawn pixels as they are, its white the
    // background's
    const std::vector<uint32_t> pie = MapWizardPicture(3);
    // Where a centred picture must start: in a panel 185 wide, as checked below, left is (185 -
    // 175) / 2 = 5.
    const int left = (shot.width - 175) / 2, top = (shot.height - 380) / 2;
    // The corner lies outside the picture and so shows the panel's background. The mask keeps the
    // three colour bytes and drops the top one.
    const uint32_t corner = shot.At(0, 0) & 0xFFFFFF;
    seen.mismatched = 0;
    for (int y = 0; y < 380; ++y)
      for (int x = 0; x < 175; ++x) {
        const uint32_t want = pie[static_cast<size_t>(y) * 175 + x];
        const uint32_t got = shot.At(left + x, top + y) & 0xFFFFFF;
        // White in the picture is its mask colour, so there the panel must show the background;
        // any other pixel has to come through unchanged.
        if (want == 0xFFFFFFu)
          seen.background += got == corner;
        else
          seen.mismatched += got != want;
      }
    Click(page, ID_WIZ_NEXT);
  });
  AfxQueueModalAction([&](CWnd* page) {
    page->GetClientRect(&seen.filesClient);
    page->GetDlgItem(kMapWizardPictureId)->GetWindowRect(&seen.filesPanel);
    page->ScreenToClient(&seen.filesPanel);
    Click(page, 2);
    static_cast<CDialog*>(page)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  EXPECT_EQ(seen.typeShown, 3);
  EXPECT_EQ(seen.panel.left, seen.client.right - 200);
  EXPECT_EQ(seen.panel.right, seen.client.right - 15);
  EXPECT_EQ(seen.panel.top, 15);
  EXPECT_GT(seen.panel.bottom, seen.client.bottom - 85) << "down to the buttons on the map type page";
  EXPECT_LE(seen.panel.bottom, seen.buttons.top);
  EXPECT_GE(seen.panel.bottom - seen.panel.top, 380);
  EXPECT_EQ(seen.mismatched, 0);
  // More than half of the picture's pixels, 33250, must be white ones that show the background.
  EXPECT_GT(seen.background, 175 * 380 / 2);
  EXPECT_EQ(seen.filesPanel.left, seen.filesClient.right - 200);
  EXPECT_EQ(seen.filesPanel.top, 15);
  // On the files page the panel ends exactly 85 above the bottom, while on the map type page it
  // reaches further down.
  EXPECT_EQ(seen.filesPanel.bottom, seen.filesClient.bottom - 85);
}

}  // namespace
