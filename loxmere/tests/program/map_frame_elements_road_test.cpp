// The coordinate commands of the map window in the started program, off
// screen: Graticule, Map Collar, Calibration and Reproject Data File open
// their windows from the map window's menu and Cancel changes nothing;
// Graticule's and Map Collar's OK are each one undo step that Edit > Undo
// takes back; Digitize turns clicks on the map into lines of its editor;
// Reproject Data File asks for its files in the data files' folder of last
// time and keeps the folder chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "calibration/Digitize.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "projection/reproject/ProjectionDialogs.h"
#include "shell/DefaultSettings.h"
#include "testmain/TestInput.h"

namespace {

std::vector<std::string> g_boxes;
int g_boxAnswer = IDOK;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return g_boxAnswer;
}

std::string TextOf(CWnd* w)
{
  CString text;
  if (w)
    w->GetWindowText(text);
  return text.str();
}

class MapFrameElementsRoad : public lxtest::ProgramFixture {
 protected:
  // the shipped settings file: the defaults these commands read and store
  void BeforeStart() override
  {
    std::filesystem::copy_file(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", programDir / "map.set",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    CSplashWnd::HideSplash();
    g_boxes.clear();
    g_boxAnswer = IDOK;
    oldBox = AfxSetMessageBoxHook(&RecordBox);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    windows.files->GetDocumentFrame(doc)->MDIActivate();
    AfxPumpMessages();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    lxtest::ProgramFixture::TearDown();  // questions of the closing answered too
    AfxSetMessageBoxHook(oldBox);
  }

  // The command from the main frame, as its menu item sends it; the first
  // modal window it opens is answered with `button`: its caption.
  std::string RunAnswering(UINT command, int button)
  {
    std::string caption;
    bool opened = false;
    AfxQueueModalAction([&](CWnd* d) {
      opened = true;
      caption = TextOf(d);
      if (auto* f = dynamic_cast<CFileDialog*>(d); f && f->m_ofn.lpstrTitle)
        caption = f->m_ofn.lpstrTitle;
      d->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      if (auto* dlg = dynamic_cast<CDialog*>(d); dlg && dlg->GetSafeHwnd() && dlg->IsWindowVisible())
        dlg->EndDialog(button);
    });
    frame->SendMessage(WM_COMMAND, command);
    AfxPumpMessages();
    AfxClearModalActions();
    return opened ? caption : std::string("(nothing opened)");
  }

  AfxMessageBoxHook oldBox = nullptr;
};

// Each command opens its own window from the menu; Cancel leaves the map
// without an undo step.
TEST_F(MapFrameElementsRoad, EachCommandOpensItsWindowAndCancelChangesNothing)
{
  const struct {
    UINT command;
    const char* caption;
  } kCommands[] = {
      {1198, "Graticule"},
      {1206, "Map Collar"},
      {1097, "Calibrate"},
      {1241, "Open Data File"},
  };
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(Enabled(c.command));
    const int undo = doc->m_nUndoCount;
    const std::string caption = RunAnswering(c.command, IDCANCEL);
    EXPECT_NE(caption.find(c.caption), std::string::npos) << caption;
    EXPECT_EQ(doc->m_nUndoCount, undo);
  }
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// OK of Graticule and of Map Collar: each one step with its name, which
// Edit > Undo takes back.
TEST_F(MapFrameElementsRoad, GraticuleAndCollarOkAreEachOneUndoStep)
{
  const struct {
    UINT command;
    int nameId;
  } kSteps[] = {{1198, 7338}, {1206, 7378}};
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.command);
    const int undo = doc->m_nUndoCount;
    RunAnswering(s.command, IDOK);
    ASSERT_EQ(doc->m_nUndoCount, undo + 1);
    ASSERT_NE(doc->m_pUndoList, nullptr);
    EXPECT_EQ(doc->m_pUndoList->nameId, s.nameId);
    EXPECT_TRUE(doc->IsModified());
  }
  EXPECT_TRUE(doc->m_mapFrame.GraticuleShown());
  frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo: the collar
  frame->SendMessage(WM_COMMAND, 57643);  // and the graticule
  AfxPumpMessages();
  EXPECT_FALSE(doc->m_mapFrame.GraticuleShown());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Digitize from the Boundary menu: a click on the map writes its
// coordinates as a line "x, y" into the editor "digit.dat".
TEST_F(MapFrameElementsRoad, DigitizeWritesEachClickIntoItsEditor)
{
  frame->SendMessage(WM_COMMAND, 1105);
  AfxPumpMessages();
  auto* tool = dynamic_cast<CDigitizeTool*>(doc->GetToolAt(0));
  ASSERT_NE(tool, nullptr) << "no digitizing tool";
  CRect client;
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2});
  AfxPumpMessages();
  CDigitizeEditor* editor = tool->Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(TextOf(editor), "digit.dat");
  const std::string text = editor->Text();
  double x = 0, y = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%lf,%lf", &x, &y), 2) << text;
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  g_boxAnswer = IDNO;  // closing the map asks about the unsaved points
}

// The digitizing editor's File > Open reads the chosen file whole into the
// editor; a file gone by the time it is read is reported and the editor
// keeps its text.
TEST_F(MapFrameElementsRoad, TheDigitizingEditorOpensAFileChosenInItsFileBox)
{
  namespace fs = std::filesystem;
  frame->SendMessage(WM_COMMAND, 1105);
  AfxPumpMessages();
  auto* tool = dynamic_cast<CDigitizeTool*>(doc->GetToolAt(0));
  ASSERT_NE(tool, nullptr);
  CRect client;
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{client.right / 2, client.bottom / 2});
  AfxPumpMessages();
  CDigitizeEditor* editor = tool->Editor();
  ASSERT_NE(editor, nullptr);
  const fs::path file = dir / "points.dat";
  std::ofstream(file, std::ios::binary) << "1.5, 2.5\r\n3, 4\r\n";
  auto choose = [&](bool vanish) {
    AfxQueueModalAction([&, vanish](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(f, nullptr);
      f->SetFileNameText(file.c_str());
      f->Accept();
      if (vanish)
        fs::remove(file);
    });
    editor->SendMessage(WM_COMMAND, 57601);  // File > Open
    AfxPumpMessages();
    AfxClearModalActions();
  };
  g_boxAnswer = IDNO;  // the clicked point is not kept
  choose(false);
  EXPECT_EQ(editor->Text(), "1.5, 2.5\r\n3, 4\r\n");
  EXPECT_EQ(TextOf(editor), "points.dat");
  EXPECT_FALSE(editor->changed);
  EXPECT_TRUE(ui.dialogs.empty());
  choose(true);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + file.string());
  EXPECT_EQ(editor->Text(), "1.5, 2.5\r\n3, 4\r\n");
}

// Reproject Data File: "Open Data File" starts in the data files' folder
// (setting datFile), the file chosen opens in the reprojection dialog, and
// its folder is the one proposed next time.
TEST_F(MapFrameElementsRoad, ReprojectDataFileStartsInTheDataFolderAndKeepsTheOneChosen)
{
  namespace fs = std::filesystem;
  const fs::path before = dir / "before", chosen = dir / "chosen";
  fs::create_directories(before);
  fs::create_directories(chosen);
  const fs::path file = chosen / "points.csv";
  std::ofstream(file) << "X,Y\n-100,40\n-90,35\n";
  ASSERT_TRUE(SetDefSetText(DS_datFile, (before.string() + "/").c_str()));
  std::string title, start, reprojectCaption;
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(f, nullptr);
    title = f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "";
    start = f->m_ofn.lpstrInitialDir ? f->m_ofn.lpstrInitialDir : "";
    f->SetFileNameText(file.c_str());
    f->Accept();
  });
  AfxQueueModalAction([&](CWnd* d) {
    reprojectCaption = TextOf(d);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 1241);
  AfxPumpMessages();
  EXPECT_EQ(title, "Open Data File");
  EXPECT_EQ(fs::path(start).lexically_normal(), (before / "").lexically_normal());
  EXPECT_EQ(reprojectCaption, "Reproject XY Coordinates in Data File");
  char kept[512] = "";
  ASSERT_TRUE(GetDefSetText(DS_datFile, "", kept, sizeof kept));
  EXPECT_EQ(fs::path(kept).lexically_normal(), (chosen / "").lexically_normal()) << kept;
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace

namespace {

std::vector<std::vector<UINT>> g_popups;
UINT g_popupChoice = 0;
UINT RecordPopup(CMenu* menu)
{
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
    ids.push_back(menu->GetMenuItemID(int(i)));
  g_popups.push_back(ids);
  return g_popupChoice;
}

// Convert Map Projection from the map window's context menu: offered only
// once the map has a coordinate system; the Map Projection dialog opens on
// the map's projection, and OK with another type converts the map in one
// step that Edit > Undo takes back.
TEST_F(MapFrameElementsRoad, ConvertProjectionFromTheContextMenuIsOneUndoStep)
{
  ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsNone());
  EXPECT_FALSE(Enabled(1098)) << "a map without a coordinate system has nothing to convert";
  // File > Import of the sample states, whose projection file says
  // longitude/latitude
  namespace fs = std::filesystem;
  SetProgramFolderForLoader(LX_PROGRAM_DIR);
  const fs::path folder = dir / "states";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(fs::path(LX_SOURCE_DIR) / "samples"))
    if (entry.path().stem() == "us_states")
      fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
  const std::string states = (folder / "us_states.shp").string();
  AfxQueueModalAction([states](CWnd* d) {
    auto* files = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    files->SetFileNameText(states.c_str());
    files->Accept();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
  AfxPumpMessages();
  SetProgramFolderForLoader(nullptr);
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 40);
  ASSERT_EQ(doc->GetCoordSystemKind(), kProjLatLon);
  ASSERT_TRUE(Enabled(1098));

  std::string caption, suitability;
  int shownType = -2;
  AfxQueueModalAction([&](CWnd* d) {
    caption = TextOf(d);
    auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
    ASSERT_NE(types, nullptr);
    shownType = int(types->GetItemData(types->GetCurSel()));
    ASSERT_TRUE(SelectComboItemData(types, kProjMercator));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    suitability = TextOf(d->GetDlgItem(107));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int undo = doc->m_nUndoCount;
  g_popups.clear();
  g_popupChoice = 1098;
  AfxPopupMenuHook old = AfxSetPopupMenuHook(&RecordPopup);
  CRect client;
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{client.Width() / 2, client.Height() / 2}, lxtest::kRight);
  AfxPumpMessages();
  AfxSetPopupMenuHook(old);
  g_popupChoice = 0;
  AfxClearModalActions();
  ASSERT_EQ(g_popups.size(), 1u);
  EXPECT_NE(std::find(g_popups[0].begin(), g_popups[0].end(), 1098u), g_popups[0].end());
  EXPECT_EQ(caption, "Map Projection");
  EXPECT_EQ(shownType, kProjLatLon);
  EXPECT_EQ(suitability, "World, region/sea.\nOther scales may cause undesirable results.");
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjMercator);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo
  AfxPumpMessages();
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace
