// The coordinate commands of the map window in the started program, off
// screen: Graticule, Map Collar, Calibration and Reproject Data File open
// their windows from the map window's menu and Cancel changes nothing;
// Graticule's and Map Collar's OK are each one undo step that Edit > Undo
// takes back; Digitize turns clicks on the map into lines of its editor;
// Reproject Data File asks for its files in the data files' folder of last
// time and keeps the folder chosen; Text Look-Up Table reports the map's
// texts sorted, with the options of its dialog kept for the next time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/PropSheet.h"
#include "analysis/DataReport.h"
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "calibration/Digitize.h"
#include "core/Globals.h"
#include "calibration/DigitizeLimits.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Text.h"
#include "objects/tests/image_test_support.h"
#include "objects/DisplayList.h"
#include "mapview/DrawThread.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "projection/reproject/ProjectionDialogs.h"
#include "shell/DefaultSettings.h"
#include "shell/EditListCtrl.h"
#include "shell/MessageDialog.h"
#include "testmain/TestInput.h"
#include "VoDivUze3/Report.h"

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

// A control of a dialog pressed (a click, or the notification code given).
struct PressControl {
  void operator()(CWnd* d, int id, int code = BN_CLICKED) const
  {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
  }
};

CEditListCtrl* EditList(CWnd* d, int id) { return static_cast<CEditListCtrl*>(d->GetDlgItem(id)); }

// The row of the dialog's list whose first column names `name`; -1: none.
int RowNamed(CWnd* d, int id, const char* name)
{
  for (int r = 0; r < EditList(d, id)->GetItemCount(); ++r)
    if (std::string(EditList(d, id)->GetItemText(r, 0)).find(name) != std::string::npos)
      return r;
  return -1;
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

  // File > Import of the sample states, whose projection file says
  // longitude/latitude.
  // The map window's picture once its drawing threads are done.
  CPicture MapPicture()
  {
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    WaitForDrawThreads();
    AfxPumpMessages();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(view, shot));
    return shot;
  }
  // The number of pixels two pictures of one size differ in (-1: sizes differ).
  static int DifferingPixels(const CPicture& a, const CPicture& b)
  {
    if (a.pixels.size() != b.pixels.size())
      return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
      n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return n;
  }
  void ImportStates()
  {
    namespace fs = std::filesystem;
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    const fs::path folder = dir / "states";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fs::path(LX_SOURCE_DIR) / "samples"))
      if (entry.path().stem() == "us_states")
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
    const std::string states = (folder / "us_states.shp").string();
    AfxQueueModalAction(lxtest::ChooseFile(states));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
    AfxPumpMessages();
    SetProgramFolderForLoader(nullptr);
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 40);
    ASSERT_EQ(doc->GetCoordSystemKind(), kProjLatLon);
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

// Map > Graticule at its edges: a longitude end typed below its start is
// refused with 5091 and the sheet stays; Clear on a map without a graticule
// only closes the sheet; a layer chosen with "Place graticule on another
// layer" carries the graticule after OK, and Clear then takes it off the map
// as one step "Deletion" that Edit > Undo gives back.
TEST_F(MapFrameElementsRoad, GraticuleRefusesAReversedRangeAndClearTakesItOff)
{
  auto graticule = [&](std::function<void(CPropertySheet*, CPropertyPage*)> answer) {
    AfxQueueModalAction([answer](CWnd* d) {
      auto* sheet = static_cast<CPropertySheet*>(d);
      answer(sheet, sheet->GetPage(0));
      if (sheet->GetSafeHwnd() && sheet->IsWindowVisible())
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 1198);
    AfxPumpMessages();
    AfxClearModalActions();
  };
  const int undo = doc->m_nUndoCount;
  bool stayed = false;
  std::vector<std::string> shown;
  IMessageUi* before = InstallMessageDialogUi();  // the program's own message box
  graticule([&](CPropertySheet* sheet, CPropertyPage* page) {
    CString start;
    page->GetDlgItemText(106, start);
    page->SetDlgItemText(107, std::to_string(std::atof(start.c_str()) - 10).c_str());
    AfxQueueModalAction([&shown](CWnd* box) {
      CString text;
      box->GetDlgItemText(100, text);
      shown.emplace_back(text.c_str());
      box->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    stayed = sheet->GetSafeHwnd() && sheet->IsWindowVisible();
  });
  SetMessageUi(before);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shown, std::vector<std::string>{"Longitude (X): Start must be <= End"});
  EXPECT_EQ(doc->m_nUndoCount, undo);
  // Clear without a graticule
  bool closed = false;
  graticule([&](CPropertySheet* sheet, CPropertyPage* page) {
    page->SendMessage(WM_COMMAND, MAKEWPARAM(112, BN_CLICKED), 0);
    closed = !sheet->GetSafeHwnd() || !sheet->IsWindowVisible();
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_FALSE(doc->m_mapFrame.GraticuleShown());

  // another layer
  PlotLayer* active = doc->GetActiveLayer();
  PlotLayer* other = doc->m_layers.AddLayer("Grid", false);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(doc->GetActiveLayer(), active);
  graticule([&](CPropertySheet* sheet, CPropertyPage* page) {
    page->CheckDlgButton(121, 1);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(121, BN_CLICKED), 0);
    auto* layers = static_cast<CComboBox*>(page->GetDlgItem(123));
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->IsWindowEnabled());
    for (int i = 0; i < layers->GetCount(); ++i)
      if (layers->GetItemDataPtr(i) == other)
        layers->SetCurSel(i);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_TRUE(doc->m_mapFrame.GraticuleShown());
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), other);
  EXPECT_EQ(doc->GetActiveLayer(), active);

  // Clear with the graticule shown: one step, undone from the Edit menu
  graticule([&](CPropertySheet*, CPropertyPage* page) { page->SendMessage(WM_COMMAND, MAKEWPARAM(112, BN_CLICKED), 0); });
  EXPECT_FALSE(doc->m_mapFrame.GraticuleShown());
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), nullptr);
  ASSERT_EQ(doc->m_nUndoCount, undo + 2);
  frame->SendMessage(WM_COMMAND, 57643);
  AfxPumpMessages();
  EXPECT_TRUE(doc->m_mapFrame.GraticuleShown());
  EXPECT_EQ(doc->m_layers.GetGraticuleLayer(), other);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Map > Map Collar at its edges: a major tick spacing of 0 is refused with
// 5044 and the dialog stays; a label angle of -30 typed in Tick Settings is
// kept as 330; "Clear Map Collar" takes the collar off as one step that
// Edit > Undo gives back.
TEST_F(MapFrameElementsRoad, MapCollarRefusesANullSpacingKeepsTheAngleAndClearIsUndone)
{
  const PressControl press;
  auto collar = [&](std::function<void(CWnd*)> answer) {
    AfxQueueModalAction([answer, press](CWnd* d) {
      answer(d);
      if (d->GetSafeHwnd() && d->IsWindowVisible())
        press(d, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, 1206);
    AfxPumpMessages();
    AfxClearModalActions();
  };
  const int undo = doc->m_nUndoCount;
  std::vector<std::string> shown;
  bool stayed = false;
  IMessageUi* before = InstallMessageDialogUi();
  collar([&](CWnd* d) {
    d->SetDlgItemText(2040, "0");
    AfxQueueModalAction([&shown, press](CWnd* box) {
      CString text;
      box->GetDlgItemText(100, text);
      shown.emplace_back(text.c_str());
      press(box, IDOK);
    });
    press(d, IDOK);
    stayed = d->GetSafeHwnd() && d->IsWindowVisible();
  });
  SetMessageUi(before);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shown, std::vector<std::string>{"Value must be > 0"});
  EXPECT_EQ(doc->m_nUndoCount, undo);

  // the outer major ticks' label angle
  std::string ticksCaption;
  collar([&](CWnd* d) {
    AfxQueueModalAction([&ticksCaption, press](CWnd* t) {
      ticksCaption = TextOf(t);
      t->SetDlgItemText(2068, "-30");
      press(t, IDOK);
    });
    press(d, 2048);
    press(d, IDOK);
  });
  EXPECT_EQ(ticksCaption, "Tick Settings");
  ASSERT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_TRUE(doc->m_mapFrame.collar.ShowCollar);
  EXPECT_EQ(doc->m_mapFrame.collar.Outer.Major.LabAngle, 330);

  // Clear Map Collar, then Edit > Undo
  collar([&](CWnd* d) { press(d, 2072); });
  EXPECT_FALSE(doc->m_mapFrame.collar.ShowCollar);
  ASSERT_EQ(doc->m_nUndoCount, undo + 2);
  frame->SendMessage(WM_COMMAND, 57643);
  AfxPumpMessages();
  EXPECT_TRUE(doc->m_mapFrame.collar.ShowCollar);
  EXPECT_EQ(doc->m_mapFrame.collar.Outer.Major.LabAngle, 330);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// The collar of an empty map: the dialog's first showing sets the collar up
// with the page as its limits, "Default Collar Limits" shows the same
// limits again, and OK keeps the page rectangle as the collar's limits.
TEST_F(MapFrameElementsRoad, TheCollarOfAnEmptyMapTakesThePageAsItsLimits)
{
  ASSERT_EQ(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 0);
  ASSERT_FALSE(doc->m_mapFrame.collar.ShowCollar);
  const PressControl press;
  auto limits = [](CWnd* d) {
    std::vector<std::string> shown;
    for (int id = 2051; id <= 2054; ++id)
      shown.push_back(TextOf(d->GetDlgItem(id)));
    return shown;
  };
  std::vector<std::string> first, afterDefault, afterTyping;
  AfxQueueModalAction([&](CWnd* d) {
    first = limits(d);
    d->SetDlgItemText(2052, "123456");
    afterTyping = limits(d);
    press(d, 2071);
    afterDefault = limits(d);
    press(d, IDOK);
    if (d->GetSafeHwnd() && d->IsWindowVisible())
      press(d, IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 1206);
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_EQ(first.size(), 4u);
  for (const std::string& v : first)
    EXPECT_FALSE(v.empty());
  EXPECT_LT(std::stod(first[0]), std::stod(first[1])) << "X Min below X Max";
  EXPECT_LT(std::stod(first[2]), std::stod(first[3])) << "Y Min below Y Max";
  EXPECT_EQ(afterTyping[1], "123456");
  EXPECT_EQ(afterDefault, first);
  const RECT& page = doc->GetPageRect();
  const auto& collar = doc->m_mapFrame.collar;
  EXPECT_TRUE(collar.ShowCollar);
  EXPECT_NEAR(collar.Limits.left, page.left, 1);
  EXPECT_NEAR(collar.Limits.top, page.top, 1);
  EXPECT_NEAR(collar.Limits.right, page.right, 1);
  EXPECT_NEAR(collar.Limits.bottom, page.bottom, 1);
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

// Digitize on a map with a coordinate system: the units are asked first and
// Cancel starts no tool; with Meters chosen a click opens the editor; closing
// it asks about the unsaved point, No closes it while the tool goes on, and
// the next click opens a new, empty "digit.dat"; Esc with unsaved points and
// Cancel in the question keeps the tool, and the next Digitize offers the
// units chosen last.
TEST_F(MapFrameElementsRoad, DigitizeAsksTheUnitsAndKeepsTheToolWhileUnsavedPointsAreKept)
{
  ImportStates();
  if (HasFatalFailure())
    return;
  auto units = [&](bool ok, const char* choose, int* shown) {
    AfxQueueModalAction([=](CWnd* d) {
      auto* combo = static_cast<CComboBox*>(d->GetDlgItem(100));
      ASSERT_NE(combo, nullptr);
      *shown = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
      if (choose)
        combo->SetCurSel(combo->FindStringExact(-1, choose));
      d->SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 1105);
    AfxPumpMessages();
    AfxClearModalActions();
  };
  int shown = 0;
  units(false, "Meters", &shown);
  EXPECT_EQ(shown, 3) << "Lat/Lon at first";
  EXPECT_EQ(dynamic_cast<CDigitizeTool*>(doc->GetToolAt(0)), nullptr) << "Cancel starts no tool";
  units(true, "Meters", &shown);
  auto* tool = dynamic_cast<CDigitizeTool*>(doc->GetToolAt(0));
  ASSERT_NE(tool, nullptr);
  CRect client;
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{client.right / 2, client.bottom / 2});
  AfxPumpMessages();
  ASSERT_NE(tool->Editor(), nullptr);
  g_boxAnswer = IDNO;
  tool->Editor()->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Save changes to 'digit.dat'?"});
  EXPECT_EQ(tool->Editor(), nullptr);
  ASSERT_EQ(doc->GetToolAt(0), tool) << "the tool goes on";
  lxtest::Click(view, POINT{client.right / 3, client.bottom / 3});
  AfxPumpMessages();
  ASSERT_NE(tool->Editor(), nullptr);
  EXPECT_EQ(TextOf(tool->Editor()), "digit.dat");
  const std::string text = tool->Editor()->Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line, the new point's: " << text;
  // Esc, Cancel in the question: the tool and its editor stay
  g_boxes.clear();
  g_boxAnswer = IDCANCEL;
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(doc->GetToolAt(0), tool);
  EXPECT_NE(tool->Editor(), nullptr);
  // Esc, No: the tool ends; the next Digitize offers Meters
  g_boxAnswer = IDNO;
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(dynamic_cast<CDigitizeTool*>(doc->GetToolAt(0)), nullptr);
  units(false, nullptr, &shown);
  EXPECT_EQ(shown, 4) << "the units chosen last";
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
  ImportStates();
  if (HasFatalFailure())
    return;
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

// Text Look-Up Table of the View menu: dialog "Report Text Coordinates";
// the report "Text Look-up Table" counts the texts, sorts them by their
// bytes (a lower-case initial after every capital), keeps equal texts side
// by side, quotes them and leaves hidden texts out while "Visible text
// only" is checked; unchecked, the next report lists the hidden one too and
// the dialog opens with the box as it was left.
TEST_F(MapFrameElementsRoad, TextLookUpTableReportsTheTextsSortedWithTheOptionsKept)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_NE(list, nullptr);
  CreateTextObject(list, DOK_TEXT, {1000, 1000}, 0, nullptr, "Zebra", 0, 1, 1);
  CreateTextObject(list, DOK_TEXT, {2000, 1000}, 0, nullptr, "apple", 0, 1, 1);
  CreateTextObject(list, DOK_TEXT, {3000, 1000}, 0, nullptr, "Zebra", 0, 1, 1);
  DL_Text* hidden = CreateTextObject(list, DOK_TEXT, {4000, 1000}, 0, nullptr, "Mole", 0, 1, 1);
  hidden->m_flags |= DOF_HIDDEN;
  const struct {
    bool visibleOnly;
    int entries;
    const char* lines;
  } kRuns[] = {
      {true, 3, "\"Zebra\"\t(|\"Zebra\"\t(|\"apple\"\t("},
      {false, 4, "\"Mole\"\t(|\"Zebra\"\t(|\"Zebra\"\t(|\"apple\"\t("},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.visibleOnly ? "visible only" : "hidden too");
    std::string caption;
    bool shownVisibleOnly = false;
    AfxQueueModalAction([&](CWnd* d) {
      caption = TextOf(d);
      shownVisibleOnly = d->IsDlgButtonChecked(2075) != 0;
      d->CheckDlgButton(2075, run.visibleOnly ? 1 : 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(2075, BN_CLICKED), 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1207));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    EXPECT_EQ(caption, "Report Text Coordinates");
    EXPECT_TRUE(shownVisibleOnly) << "checked at first, and as the first run left it";
    const vkc::CReport* report = CDataReport::LastWindow();
    ASSERT_NE(report, nullptr);
    const std::string text = report->GetPlainText();
    EXPECT_EQ(text.find("Text Look-up Table"), 0u) << "the report's heading";
    EXPECT_NE(text.find("Total entries: " + std::to_string(run.entries)), std::string::npos) << text;
    EXPECT_NE(text.find("Name\tCoordinates"), std::string::npos) << text;
    // the rows in their order
    size_t at = 0;
    std::string lines = run.lines;
    for (size_t start = 0; start <= lines.size();) {
      const size_t bar = std::min(lines.find('|', start), lines.size());
      const std::string row = lines.substr(start, bar - start);
      const size_t found = text.find(row, at);
      ASSERT_NE(found, std::string::npos) << row << " after " << at << " in\n" << text;
      at = found + row.size();
      start = bar + 1;
    }
  }
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Text Look-Up Table over the map's layers: with "Include all layers" the
// texts of every visible layer are listed (never those of a hidden layer),
// without it only the active layer's; "Quote text" cleared gives the names
// bare and "Split coordinates into 2 columns" gives X and Y columns; a map
// without texts gives the count 0, the header and no rows.
TEST_F(MapFrameElementsRoad, TextLookUpTableTakesTheLayersAndColumnsChosen)
{
  auto run = [&](bool allLayers, bool quote, bool split) {
    AfxQueueModalAction([=](CWnd* d) {
      d->CheckDlgButton(2072, allLayers ? 1 : 0);
      d->CheckDlgButton(2074, quote ? 1 : 0);
      d->CheckDlgButton(2077, split ? 1 : 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1207));
    AfxPumpMessages();
    AfxClearModalActions();
    const vkc::CReport* report = CDataReport::LastWindow();
    return report ? report->GetPlainText() : std::string();
  };
  // no texts at all
  const std::string empty = run(true, true, false);
  EXPECT_NE(empty.find("Total entries: 0"), std::string::npos) << empty;
  EXPECT_NE(empty.find("Name\tCoordinates"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("(", empty.find("Name\tCoordinates")), std::string::npos) << "no rows: " << empty;

  PlotLayer* active = doc->GetActiveLayer();
  ASSERT_NE(active, nullptr);
  CreateTextObject(active->GetDisplayList(), DOK_TEXT, {1000, 1000}, 0, nullptr, "Beta", 0, 1, 1);
  PlotLayer* other = doc->m_layers.AddLayer("Towns", false);
  PlotLayer* hidden = doc->m_layers.AddLayer("Rivers", false);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(hidden, nullptr);
  ASSERT_EQ(doc->GetActiveLayer(), active);
  CreateTextObject(other->GetDisplayList(), DOK_TEXT, {2000, 1000}, 0, nullptr, "Alpha", 0, 1, 1);
  CreateTextObject(hidden->GetDisplayList(), DOK_TEXT, {3000, 1000}, 0, nullptr, "Gamma", 0, 1, 1);
  hidden->SetVisible(false, false);

  const std::string all = run(true, false, true);
  EXPECT_NE(all.find("Total entries: 2"), std::string::npos) << all;
  EXPECT_NE(all.find("Name\tX\tY"), std::string::npos) << all;
  const size_t alpha = all.find("\nAlpha\t"), beta = all.find("\nBeta\t");
  ASSERT_NE(alpha, std::string::npos) << all;
  ASSERT_NE(beta, std::string::npos) << all;
  EXPECT_LT(alpha, beta);
  EXPECT_EQ(all.find("Gamma"), std::string::npos) << "a hidden layer's texts are never listed";
  EXPECT_EQ(all.find('"'), std::string::npos) << all;
  // split: the name, X and Y separated by tabs, no parentheses
  const std::string row = all.substr(beta + 1, all.find('\n', beta + 1) - beta - 1);
  EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 2) << row;
  EXPECT_EQ(row.find('('), std::string::npos) << row;

  const std::string own = run(false, true, false);
  EXPECT_NE(own.find("Total entries: 1"), std::string::npos) << own;
  EXPECT_NE(own.find("\"Beta\"\t("), std::string::npos) << own;
  EXPECT_EQ(own.find("Alpha"), std::string::npos) << own;
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// The Map Projection dialog of Convert Projection at its edges: UTM chosen
// sets the datum to NAD83 (code 1) whatever datum was chosen before; with
// "Apply datum conversion" cleared the datum combo and Custom are disabled;
// a type chosen by the user takes its parameters from the map's limits, so
// a value typed in Settings gives way to them again when another type was
// chosen and then this one; Cancel converts nothing.
TEST_F(MapFrameElementsRoad, TheMapProjectionDialogTakesEachTypesValuesFromTheLimitsAndUtmItsDatum)
{
  ImportStates();
  if (HasFatalFailure())
    return;
  const PressControl press;
  auto list = [](CWnd* d) { return EditList(d, 101); };
  // the row of the central longitude in Modify Projection Settings
  auto longitudeRow = [](CWnd* s) { return RowNamed(s, 101, "Longitude"); };
  int utmDatum = -1;
  bool comboOff = false, customOff = false, comboOnAgain = false;
  std::string computed, typed, confirmed, kept;
  AfxQueueModalAction([&](CWnd* d) {
    auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
    auto* datums = static_cast<CComboBox*>(d->GetDlgItem(104));
    ASSERT_NE(types, nullptr);
    ASSERT_NE(datums, nullptr);
    d->CheckDlgButton(106, 1);
    press(d, 106);
    ASSERT_TRUE(SelectComboItemData(datums, ZORide::DATUM_WGS84));
    press(d, 104, CBN_SELCHANGE);
    ASSERT_TRUE(SelectComboItemData(types, kProjUTM));
    press(d, 101, CBN_SELCHANGE);
    utmDatum = static_cast<int>(datums->GetItemData(datums->GetCurSel()));
    // the datum conversion off
    d->CheckDlgButton(106, 0);
    press(d, 106);
    comboOff = !datums->IsWindowEnabled();
    customOff = !d->GetDlgItem(105)->IsWindowEnabled();
    d->CheckDlgButton(106, 1);
    press(d, 106);
    comboOnAgain = datums->IsWindowEnabled() != FALSE;
    // Albers: its central longitude typed in Settings
    ASSERT_TRUE(SelectComboItemData(types, kProjAlbers));
    press(d, 101, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* s) {
      const int r = longitudeRow(s);
      ASSERT_GE(r, 0);
      computed = std::string(list(s)->GetItemText(r, 1));
      typed = "-87.25";
      list(s)->SetItemText(r, 1, typed.c_str());
      press(s, IDOK);
    });
    press(d, 102);
    AfxQueueModalAction([&](CWnd* s) {
      const int r = longitudeRow(s);
      ASSERT_GE(r, 0);
      confirmed = std::string(list(s)->GetItemText(r, 1));
      press(s, IDCANCEL);
    });
    press(d, 102);
    ASSERT_TRUE(SelectComboItemData(types, kProjLambertConformal));
    press(d, 101, CBN_SELCHANGE);
    ASSERT_TRUE(SelectComboItemData(types, kProjAlbers));
    press(d, 101, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* s) {
      const int r = longitudeRow(s);
      ASSERT_GE(r, 0);
      kept = std::string(list(s)->GetItemText(r, 1));
      press(s, IDCANCEL);
    });
    press(d, 102);
    press(d, IDCANCEL);
  });
  const int undo = doc->m_nUndoCount;
  frame->SendMessage(WM_COMMAND, 1098);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_EQ(utmDatum, ZORide::DATUM_NAD83);
  EXPECT_TRUE(comboOff);
  EXPECT_TRUE(customOff);
  EXPECT_TRUE(comboOnAgain);
  EXPECT_FALSE(computed.empty());
  EXPECT_NE(std::atof(computed.c_str()), std::atof(typed.c_str()));
  EXPECT_DOUBLE_EQ(std::atof(confirmed.c_str()), std::atof(typed.c_str())) << "Settings' OK keeps the value";
  EXPECT_EQ(kept, computed) << "the map's limits give the type's parameters again";
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Convert Projection to the projection the map already has: nothing moves
// and no undo step is recorded.
TEST_F(MapFrameElementsRoad, ConvertingToTheSameProjectionChangesNothing)
{
  ImportStates();
  if (HasFatalFailure())
    return;
  const GRECT map = doc->m_mapFrame.mapRect;
  const GRECT page = doc->m_mapFrame.pageMapRect;
  const int undo = doc->m_nUndoCount;
  bool modifiedBefore = doc->IsModified();
  int shown = -2;
  AfxQueueModalAction([&](CWnd* d) {
    auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
    shown = static_cast<int>(types->GetItemData(types->GetCurSel()));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1098);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_EQ(shown, kProjLatLon);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(doc->IsModified(), modifiedBefore);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, map.left);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.top, map.top);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.right, page.right);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Modify Projection Settings and Custom Datum Definition at their edges,
// from Convert Projection: Albers parallels 30 and -30 are refused with 5053
// and the dialog stays; a user-defined ellipsoid's minor axis typed above its
// major axis is refused with the range message; Default gives WGS 84 back;
// a Bursa/Wolfe scale factor of 0 is refused and the dialog stays.
TEST_F(MapFrameElementsRoad, ProjectionSettingsAndCustomDatumRefuseWhatTheirChecksRefuse)
{
  ImportStates();
  if (HasFatalFailure())
    return;
  const PressControl press;
  auto list = EditList;
  auto rowNamed = RowNamed;
  std::vector<std::string> shown;
  // the next message box: its text kept, OK
  auto nextMessage = [&shown, press]() {
    AfxQueueModalAction([&shown, press](CWnd* box) {
      CString text;
      box->GetDlgItemText(100, text);
      shown.emplace_back(text.c_str());
      press(box, IDOK);
    });
  };
  bool parallelsStayed = false, scaleStayed = false;
  int ellipsoidAfterDefault = -1;
  IMessageUi* before = InstallMessageDialogUi();
  AfxQueueModalAction([&](CWnd* d) {
    auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
    ASSERT_TRUE(SelectComboItemData(types, kProjAlbers));
    press(d, 101, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* s) {
      const int first = rowNamed(s, 101, "Standard Parallel 1"), second = rowNamed(s, 101, "Standard Parallel 2");
      ASSERT_GE(first, 0);
      ASSERT_GE(second, 0);
      list(s, 101)->SetItemText(first, 1, "30");
      list(s, 101)->SetItemText(second, 1, "-30");
      nextMessage();
      press(s, IDOK);
      parallelsStayed = s->GetSafeHwnd() && s->IsWindowVisible();
      // a user-defined ellipsoid, its minor axis above its major axis
      auto* ellipsoids = static_cast<CComboBox*>(s->GetDlgItem(103));
      ASSERT_TRUE(SelectComboItemData(ellipsoids, 0));
      press(s, 103, CBN_SELCHANGE);
      s->SetDlgItemText(104, "6378137");
      s->SetDlgItemText(106, "7000000");
      nextMessage();
      press(s, 106, EN_KILLFOCUS);
      press(s, 102);  // Default
      ellipsoidAfterDefault = static_cast<int>(ellipsoids->GetItemData(ellipsoids->GetCurSel()));
      press(s, IDCANCEL);
    });
    press(d, 102);  // Settings...
    // the user datum's Custom: Bursa/Wolfe with a scale factor of 0
    d->CheckDlgButton(106, 1);
    press(d, 106);
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(104)), ZORide::DATUM_USER));
    press(d, 104, CBN_SELCHANGE);
    AfxQueueModalAction([&](CWnd* c) {
      auto* methods = static_cast<CComboBox*>(c->GetDlgItem(1044));
      methods->SetCurSel(1);  // Bursa/Wolfe
      press(c, 1044, CBN_SELCHANGE);
      const int scale = rowNamed(c, 1181, "Scale Factor");
      ASSERT_GE(scale, 0);
      list(c, 1181)->SetItemText(scale, 1, "0");
      nextMessage();
      press(c, IDOK);
      scaleStayed = c->GetSafeHwnd() && c->IsWindowVisible();
      press(c, IDCANCEL);
    });
    press(d, 105);  // Custom...
    press(d, IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 1098);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  SetMessageUi(before);
  EXPECT_TRUE(parallelsStayed);
  EXPECT_TRUE(scaleStayed);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Standard Parallel 1 + Standard Parallel 2 must not be 0");
  EXPECT_EQ(shown[1].rfind("Value must be >= ", 0), 0u) << shown[1];
  EXPECT_EQ(shown[2], "Value must not be 0");
  EXPECT_EQ(ellipsoidAfterDefault, 47) << "Default gives WGS 84 back";
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
}

// The Settings and Custom buttons of the Map Projection dialog: "Modify
// Projection Settings" shows the chosen type's parameters and offers
// Compute From Map Limits for a map with limits; equal standard parallels
// of a Lambert conformal conic are refused with 5054 and the dialog stays;
// the parallels confirmed there and the user datum's shift typed in
// "Custom Datum Definition" (with "Apply datum conversion") reach the map
// when it is converted.
TEST_F(MapFrameElementsRoad, ProjectionSettingsAndCustomDatumReachTheConvertedMap)
{
  ImportStates();
  if (HasFatalFailure())
    return;
  auto list = EditList;
  const PressControl press;
  std::string settingsCaption, settingsName, customCaption, shownParallel;
  bool computeOffered = false, stayedOnEqualParallels = false, customEnabled = false;
  std::vector<std::string> methodRows;
  AfxQueueModalAction([&](CWnd* d) {
    auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
    ASSERT_TRUE(SelectComboItemData(types, kProjLambertConformal));
    press(d, 101, CBN_SELCHANGE);
    // the parameters of the type chosen
    AfxQueueModalAction([&](CWnd* s) {
      settingsCaption = TextOf(s);
      settingsName = TextOf(s->GetDlgItem(100));
      computeOffered = s->GetDlgItem(110)->IsWindowVisible() && s->GetDlgItem(110)->IsWindowEnabled();
      shownParallel = std::string(list(s, 101)->GetItemText(5, 1));
      list(s, 101)->SetItemText(5, 1, "33");
      list(s, 101)->SetItemText(6, 1, "33");
      press(s, IDOK);
      stayedOnEqualParallels = s->GetSafeHwnd() && s->IsWindowVisible();
      list(s, 101)->SetItemText(6, 1, "45");
      press(s, IDOK);
    });
    press(d, 102);  // Settings...
    // with the datum conversion on, the user datum and its shift
    d->CheckDlgButton(106, 1);
    press(d, 106);
    auto* datums = static_cast<CComboBox*>(d->GetDlgItem(104));
    ASSERT_TRUE(SelectComboItemData(datums, ZORide::DATUM_USER));
    press(d, 104, CBN_SELCHANGE);
    customEnabled = d->GetDlgItem(105)->IsWindowEnabled() != 0;
    AfxQueueModalAction([&](CWnd* c) {
      customCaption = TextOf(c);
      auto* methods = static_cast<CComboBox*>(c->GetDlgItem(1044));
      methods->SetCurSel(0);  // Molodensky
      press(c, 1044, CBN_SELCHANGE);
      for (int r = 0; r < list(c, 1181)->GetItemCount(); ++r)
        methodRows.push_back(std::string(list(c, 1181)->GetItemText(r, 0)));
      list(c, 1181)->SetItemText(0, 1, "-8");
      press(c, IDOK);
    });
    press(d, 105);  // Custom...
    press(d, IDOK);
  });
  frame->SendMessage(WM_COMMAND, 1098);  // Convert Map Projection (the map window's context menu)
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_EQ(settingsCaption, "Modify Projection Settings");
  EXPECT_NE(settingsName.find("Lambert"), std::string::npos) << settingsName;
  EXPECT_TRUE(computeOffered) << "the map has limits";
  EXPECT_FALSE(shownParallel.empty());
  EXPECT_TRUE(stayedOnEqualParallels);
  bool told = false;
  for (const auto& m : ui.dialogs)
    told = told || m.text == "Standard Parallel 1 and Standard Parallel 2 must not be equal";
  EXPECT_TRUE(told);
  EXPECT_TRUE(customEnabled);
  EXPECT_EQ(customCaption, "Custom Datum Definition");
  EXPECT_EQ(methodRows, (std::vector<std::string>{"Delta X(meters)", "Delta Y(meters)", "Delta Z(meters)",
                                                  "PM Shift(dec.deg)"}));
  const CProjection& p = doc->m_mapFrame.coordSystem;
  EXPECT_EQ(p.params.type, kProjLambertConformal);
  EXPECT_DOUBLE_EQ(p.params.latOf1stPt, 33);
  EXPECT_DOUBLE_EQ(p.params.latOf2ndPt, 45);
  EXPECT_EQ(p.datumType, ZORide::DATUM_USER);
  EXPECT_EQ(p.datum.method, 3);
  EXPECT_DOUBLE_EQ(p.datum.deltaX, -8);
}

// Calibration of the Map menu, then Recalibrate: the "Calibrate" sheet
// lists the two corners in map units and hands over to "Digitize
// Calibration Limits"; while it runs the map refuses other commands; a
// click places the upper right corner, a right click moves to the lower
// left one and a click places it; the destinations typed in the list and
// the dialog's OK bring the sheet back, whose OK makes the map follow the
// new corners in one step "Calibration" that Edit > Undo takes back.
TEST_F(MapFrameElementsRoad, RecalibrateDigitizesNewCornersAppliedAsOneUndoStep)
{
  const GRECT mapBefore = doc->m_mapFrame.mapRect;
  const int undo = doc->m_nUndoCount;
  std::vector<std::string> corners;
  std::string units;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(sheet, nullptr);
    CWnd* page = sheet->GetActivePage();
    auto* list = static_cast<CEditListCtrl*>(page->GetDlgItem(113));
    ASSERT_NE(list, nullptr);
    for (int r = 0; r < list->GetItemCount(); ++r)
      corners.push_back(std::string(list->GetItemText(r, 0)));
    units = TextOf(page->GetDlgItem(114));
    page->SendMessage(WM_COMMAND, MAKEWPARAM(112, BN_CLICKED), 0);  // Recalibrate...
  });
  ChooseFromMenu("Map", 1097);
  EXPECT_EQ(corners, (std::vector<std::string>{"Upper right", "Lower left"}));
  EXPECT_EQ(units, "Units:  Map units");
  auto* tool = dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr) << "no digitizing of the limits";
  CDigitizeLimitsDlg& limits = tool->Dialog();
  ASSERT_NE(limits.GetSafeHwnd(), nullptr);
  EXPECT_EQ(TextOf(&limits), "Digitize Calibration Limits");
  EXPECT_EQ(RunAnswering(1198, IDCANCEL), "(nothing opened)") << "the map refuses commands meanwhile";

  CRect client;
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{client.Width() * 3 / 4, client.Height() / 4});
  lxtest::Click(view, POINT{client.Width() / 2, client.Height() / 2}, lxtest::kRight);
  lxtest::Click(view, POINT{client.Width() / 4, client.Height() * 3 / 4});
  AfxPumpMessages();
  const GRECT sources = limits.state.pageRect;
  EXPECT_GT(sources.right, sources.left);
  EXPECT_GT(sources.bottom, sources.top) << "page y grows downwards";
  limits.m_list.SetItemText(0, 3, "100");
  limits.m_list.SetItemText(0, 4, "50");
  limits.m_list.SetItemText(1, 3, "0");
  limits.m_list.SetItemText(1, 4, "0");
  bool sheetAgain = false;
  AfxQueueModalAction([&](CWnd* d) {
    sheetAgain = dynamic_cast<CPropertySheet*>(d) != nullptr;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  limits.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_TRUE(sheetAgain);
  EXPECT_EQ(dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool()), nullptr) << "the tool ended";
  const GRECT& map = doc->m_mapFrame.mapRect;
  EXPECT_DOUBLE_EQ(map.left, 0);
  EXPECT_DOUBLE_EQ(map.bottom, 0);
  EXPECT_DOUBLE_EQ(map.right, 100);
  EXPECT_DOUBLE_EQ(map.top, 50);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.right, sources.right) << "the corner clicked";
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.left, sources.left);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo
  AfxPumpMessages();
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.right, mapBefore.right);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.top, mapBefore.top);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Recalibrate at its edges, in the map window: a click with Shift zooms in
// and leaves the corners; the upper right corner clicked left of the lower
// left disables OK until the corners are in order again; Esc leaves the tool
// and its dialog; destinations typed right of left reversed ask 5148, and
// Cancel there keeps them reversed; without a click OK keeps the old page
// corners with the destinations typed.
TEST_F(MapFrameElementsRoad, RecalibrateZoomsOnShiftKeepsTheCornersInOrderAndAsksAboutReversedLimits)
{
  auto recalibrate = [&]() -> CDigitizeLimitsTool* {
    AfxQueueModalAction([](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr);
      sheet->GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(112, BN_CLICKED), 0);
    });
    ChooseFromMenu("Map", 1097);
    return dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool());
  };
  const GRECT pageBefore = doc->m_mapFrame.pageMapRect;
  CDigitizeLimitsTool* tool = recalibrate();
  ASSERT_NE(tool, nullptr);
  CDigitizeLimitsDlg& limits = tool->Dialog();
  CRect client;
  view->GetClientRect(&client);
  const GRECT start = limits.state.pageRect;
  const double zoom = view->GetZoom();
  lxtest::Click(view, POINT{client.Width() / 2, client.Height() / 2}, lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_GT(view->GetZoom(), zoom) << "Shift and a click zoom in";
  EXPECT_DOUBLE_EQ(limits.state.pageRect.left, start.left);
  EXPECT_DOUBLE_EQ(limits.state.pageRect.right, start.right);
  // Esc: nothing ends
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(doc->GetCurrentTool(), tool);
  EXPECT_TRUE(limits.IsWindowVisible());
  // the upper right corner (the marked row) clicked left of the lower left
  // corner's place
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{2, client.Height() / 2});
  AfxPumpMessages();
  const bool refused = limits.GetDlgItem(IDOK)->IsWindowEnabled() == FALSE;
  EXPECT_LT(limits.state.pageRect.right, limits.state.pageRect.left);
  EXPECT_TRUE(refused) << "OK waits for the corners in order";
  // the lower left corner left of it again, and the upper right one back
  lxtest::Click(view, POINT{client.Width() / 2, client.Height() / 2}, lxtest::kRight);  // the other row
  lxtest::Click(view, POINT{1, client.Height() - 2});
  lxtest::Click(view, POINT{client.Width() / 2, client.Height() / 2}, lxtest::kRight);
  lxtest::Click(view, POINT{client.Width() - 2, 2});
  AfxPumpMessages();
  EXPECT_TRUE(limits.GetDlgItem(IDOK)->IsWindowEnabled());
  // Cancel ends the calibration without a change
  const int undo = doc->m_nUndoCount;
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  limits.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool()), nullptr);
  EXPECT_EQ(doc->m_nUndoCount, undo);

  // no click: reversed destinations asked about, Cancel keeps them
  tool = recalibrate();
  ASSERT_NE(tool, nullptr);
  CDigitizeLimitsDlg& again = tool->Dialog();
  again.m_list.SetItemText(0, 3, "0");
  again.m_list.SetItemText(0, 4, "50");
  again.m_list.SetItemText(1, 3, "100");
  again.m_list.SetItemText(1, 4, "0");
  std::vector<std::string> shown;
  IMessageUi* before = InstallMessageDialogUi();
  AfxQueueModalAction([&shown](CWnd* box) {
    CString text;
    box->GetDlgItemText(100, text);
    shown.emplace_back(text.c_str());
    box->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  again.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  AfxPumpMessages();
  AfxClearModalActions();
  SetMessageUi(before);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Right limit should normally be > left limit", 0), 0u) << shown[0];
  const GRECT& map = doc->m_mapFrame.mapRect;
  EXPECT_DOUBLE_EQ(map.left, 100);
  EXPECT_DOUBLE_EQ(map.right, 0) << "Cancel keeps the limits reversed";
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.left, pageBefore.left) << "the old page corners";
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.right, pageBefore.right);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
}

// Map > Calibration on a longitude/latitude map shows its corners in
// degrees; OK without a change still applies them, as one step named
// "Calibration" that leaves the corners and the projection as they were.
TEST_F(MapFrameElementsRoad, CalibrationOkWithoutAChangeIsOneStep)
{
  ImportStates();
  const GRECT mapBefore = doc->m_mapFrame.mapRect;
  const int undo = doc->m_nUndoCount;
  std::string units;
  std::vector<std::string> values;
  ChooseFromMenu("Map", 1097, {[&](CWnd* d) {
                   CWnd* page = static_cast<CPropertySheet*>(d)->GetActivePage();
                   units = TextOf(page->GetDlgItem(114));
                   auto* list = static_cast<CEditListCtrl*>(page->GetDlgItem(113));
                   for (int r = 0; r < list->GetItemCount(); ++r)
                     for (int c = 1; c <= 2; ++c)
                       values.push_back(std::string(list->GetItemText(r, c)));
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  EXPECT_EQ(units, "Units:  Lat/Lon");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_NEAR(std::stod(values[0]), mapBefore.right, 1e-6);  // upper right X
  EXPECT_NEAR(std::stod(values[3]), mapBefore.bottom, 1e-6);  // lower left Y
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_EQ(doc->m_nUndoCount, undo + 1);
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->nameId, 7360);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.right, mapBefore.right);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.bottom, mapBefore.bottom);
  EXPECT_EQ(doc->GetCoordSystemKind(), kProjLatLon);
}

// Reproject Data File through its dialog: the file's name, the proposed
// output name after the output projection and the sample rows show; the
// same projection on both sides is refused and the dialog stays; Mercator
// chosen for the output writes the file named with the coordinates
// projected and the other columns as they were.
TEST_F(MapFrameElementsRoad, ReprojectDataFileWritesTheProjectedCoordinates)
{
  namespace fs = std::filesystem;
  const fs::path file = dir / "points.csv", out = dir / "projected.csv";
  std::ofstream(file) << "X,Y,Name\n0,0,origin\n-100,40,west\n10,20,east\n30,-10,south\n45,5,more\n";
  std::string shownFile, proposed, lastSampleX;
  int samples = 0;
  ui.dialogs.clear();
  bool stayed = false;
  AfxQueueModalAction(lxtest::ChooseFile(file.string()));
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CDialog*>(d);
    shownFile = TextOf(dlg->GetDlgItem(121));
    proposed = TextOf(dlg->GetDlgItem(125));
    auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(120));
    samples = list->GetItemCount();
    lastSampleX = std::string(list->GetItemText(samples - 1, 1));
    // both sides longitude/latitude: refused, the dialog stays
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    stayed = dlg->GetSafeHwnd() && dlg->IsWindowVisible();
    auto* output = static_cast<CComboBox*>(dlg->GetDlgItem(112));
    int mercator = -1;
    for (int i = 0; i < output->GetCount(); ++i) {
      CString name;
      output->GetLBText(i, name);
      if (std::string(name.c_str()) == "Mercator")
        mercator = i;
    }
    ASSERT_GE(mercator, 0);
    output->SetCurSel(mercator);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(112, CBN_SELCHANGE), reinterpret_cast<LPARAM>(output->GetSafeHwnd()));
    dlg->SetDlgItemText(125, out.c_str());
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1241);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(fs::path(shownFile), file);
  // after the output projection "Latitude/Longitude", its "/" a blank
  EXPECT_EQ(fs::path(proposed), dir / "points_Latitude Longitude.csv");
  EXPECT_EQ(samples, 5);  // four rows and "..."
  EXPECT_EQ(lastSampleX, "...");
  EXPECT_TRUE(stayed);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Please specify different input and output projection parameters");
  std::ifstream in(out);
  ASSERT_TRUE(in.good()) << "no output file";
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);)
    rows.push_back(line.substr(0, line.find('\r')));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2].substr(rows[2].find_last_of(',') + 1), "west");
  const double x = std::stod(rows[2].substr(0, rows[2].find(',')));
  const double y = std::stod(rows[2].substr(rows[2].find(',') + 1));
  EXPECT_LT(x, -1e6) << rows[2];  // metres west of the central meridian, not degrees
  EXPECT_GT(y, 1e6) << rows[2];   // north of the equator
  const double south = std::stod(rows[4].substr(rows[4].find(',') + 1));
  EXPECT_LT(south, -1e5) << rows[4];
}

// The graticule and the map collar, each turned on through its command
// (Map > Graticule, Map > Map Collar), draw in the map window, and Edit >
// Undo takes each off the picture again.
TEST_F(MapFrameElementsRoad, TheGraticuleAndTheCollarDrawInTheMapWindowAndUndoTakesThemOff)
{
  ImportStates();
  const CPicture before = MapPicture();
  ASSERT_FALSE(before.pixels.empty());
  const struct {
    UINT command;
    const char* what;
  } kElements[] = {{1198, "graticule"}, {1206, "collar"}};
  for (const auto& e : kElements) {
    SCOPED_TRACE(e.what);
    RunAnswering(e.command, IDOK);
    EXPECT_TRUE(e.command == 1198 ? doc->m_mapFrame.GraticuleShown() : bool(doc->m_mapFrame.collar.ShowCollar));
    EXPECT_GT(DifferingPixels(before, MapPicture()), 200) << "nothing drawn";
    frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo
    AfxPumpMessages();
    EXPECT_EQ(DifferingPixels(before, MapPicture()), 0);
  }
  EXPECT_FALSE(doc->m_mapFrame.GraticuleShown());
  EXPECT_FALSE(doc->m_mapFrame.collar.ShowCollar);
}

// With "ProjectBitmap" on, Convert Projection resamples an image of the map
// into the new projection: a new picture over its converted place, which
// keeps only what the projection covers; Edit > Undo gives the old picture
// and frame back. Off, the image keeps its pixels.
TEST_F(MapFrameElementsRoad, ConvertProjectionResamplesAnImageWhenBitmapsAreProjected)
{
  ImportStates();
  if (HasFatalFailure())
    return;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  const RECT page = doc->m_mapFrame.bounds;
  const GRECT place{page.left + (page.right - page.left) * 0.3, page.top + (page.bottom - page.top) * 0.3,
                    page.left + (page.right - page.left) * 0.6, page.top + (page.bottom - page.top) * 0.6};
  DL_Bitmap* image = nullptr;
  {
    CurrentDocScope scope(doc, view);
    image = CreateBitmapObject(list, lxtest::ImageOfDib(lxtest::PackedDib(64, 48, 24, 0x80)), nullptr, place, 1);
  }
  ASSERT_NE(image, nullptr);
  auto convert = [&] {
    AfxQueueModalAction([&](CWnd* d) {
      auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
      ASSERT_NE(types, nullptr);
      ASSERT_TRUE(SelectComboItemData(types, kProjMercator));
      d->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 1098, 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "the Map Projection dialog did not open";
    AfxClearModalActions();
  };
  const bool old = g_projectBitmap;
  g_projectBitmap = true;
  convert();
  g_projectBitmap = old;
  ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjMercator);
  VKBITMAPINFO info{};
  ASSERT_TRUE(image->m_image.GetBitmapInfo(&info));
  EXPECT_GE(info.width, 1000) << "resampled at the rendering's size";
  EXPECT_NE(image->m_pMask, nullptr) << "only what received the image is shown";
  EXPECT_NE(image->m_frame.left, place.left);
  frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo
  AfxPumpMessages();
  ASSERT_TRUE(image->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(image->m_pMask, nullptr);
  EXPECT_EQ(image->m_frame.left, place.left);
  EXPECT_EQ(image->m_frame.bottom, place.bottom);

  // without the setting the pixels stay as they are
  g_projectBitmap = false;
  convert();
  g_projectBitmap = old;
  ASSERT_TRUE(image->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(image->m_pMask, nullptr);
}

}  // namespace

namespace {

// "Draw graticule under map" of Map > Graticule: the graticule drawn over
// the states' filled areas changes more of the map window's picture than
// the same graticule drawn under them, where the areas hide its lines;
// both change it (the lines over the sea and the labels show).
TEST_F(MapFrameElementsRoad, TheGraticuleUnderTheMapIsHiddenByItsAreas)
{
  ImportStates();
  {
    // the states filled (they come in hollow), so that they can hide
    CurrentDocScope scope(doc, view);
    FILLBUNDLE fill;
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      list->GetNextObject(pos)->SetFillBundle(&fill, 0xFFFF);
  }
  const CPicture bare = MapPicture();
  auto withGraticule = [&](bool under) {
    AfxQueueModalAction([under](CWnd* d) {
      auto* sheet = static_cast<CPropertySheet*>(d);
      sheet->GetPage(0)->CheckDlgButton(110, under ? 1 : 0);  // "Draw graticule under map"
      sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 1198);
    AfxPumpMessages();
    AfxClearModalActions();
    EXPECT_TRUE(doc->m_mapFrame.GraticuleShown());
    const int changed = DifferingPixels(bare, MapPicture());
    frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo
    AfxPumpMessages();
    return changed;
  };
  const int over = withGraticule(false);
  const int under = withGraticule(true);
  EXPECT_GT(under, 200) << "the lines over the sea";
  EXPECT_GT(over, under + 200) << "over " << over << ", under " << under;
  EXPECT_FALSE(doc->m_mapFrame.GraticuleShown());
}

}  // namespace
