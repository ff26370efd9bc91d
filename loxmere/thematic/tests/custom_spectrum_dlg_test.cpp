// "Custom Color Spectrum" driven off screen: the "Unknown" entry, Enter
// adding without closing, refused names, the node value box, the question
// at closing, and the spectrum control's ramp against the spectrum.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "VoDivUze3/SpectrumCtrl.h"
#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "screenshot/Picture.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "spectrum_test_support.h"
#include "VoDivUze3/AttribDialogs.h"
#include "thematic/CustomColorMapDlg.h"
#include "vazudur2/WindowDC.h"

using namespace lxtest;

namespace {

// The table the tests start from: Rainbow is entry 0 with three nodes and Grays is entry 1 with
// two, and the tests address them by these indexes. Positions are in percent here but fractions in
// the dialog, so the node at 50.000000 is the one clicked at 0.5.
const char* kIni =
    "[ColorSpectrums]\r\n1\r\n[Rainbow]\r\n3\r\n    0.000000 255   0   0\r\n   50.000000   0 255   0\r\n"
    "  100.000000   0   0 255\r\n[Grays]\r\n2\r\n    0.000000 255 255 255\r\n  100.000000   0   0   0\r\n";

// Each test works on its own ini file and on a table loaded from it. A test queues a lambda, then
// calls DoModal; the lambda runs while the dialog is open, drives it by messages and has to close
// it, and the checks after DoModal look at what the dialog left in the table, the file and the
// recorded message boxes.
class CustomSpectrumDlg : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    // The registry file is set before the window system is started. The last argument makes setenv
    // replace a value left by an earlier test, whose directory is another one.
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    iniPath = (dir / "ColorSpectrum.ini").string();
    WriteFile(iniPath, kIni);
    // The path is a global that outlives the test, so its old value is kept for TearDown. The new
    // value comes from the member iniPath, whose characters stay valid until the fixture is
    // destroyed.
    savedPath = g_colorSpectrumIniPath;
    g_colorSpectrumIniPath = iniPath.c_str();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
    // with a table that was not loaded.
    ASSERT_TRUE(table.LoadIni(iniPath.c_str()));
  }
  void TearDown() override
  {
    g_colorSpectrumIniPath = savedPath;
    // Actions still queued, for instance after a test that stopped early, are dropped here so that
    // they do not run in a dialog of the next test.
    AfxClearModalActions();
    MessageFixture::TearDown();
  }
  // The cast is unchecked: pass the dialog under test, not a file dialog or prompt that it opened.
  static CColorMapTabCtl* List(CWnd* d) { return static_cast<CCustomColorMapDlg*>(d)->GetListCtl(); }
  // Sends what a button sends when clicked. SendMessage returns after the handler has run, so the
  // next line of a test can check the result.
  static void Command(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Presses and releases at the same pixel, which selects a node without dragging it. The position
  // is a fraction from 0 to 1 that the control itself turns into a pixel column.
  static void ClickNode(vkc::CSpectrumCtrl* c, double position)
  {
    const LPARAM at = MAKELPARAM(c->PixelOf(position), 5);
    c->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    c->SendMessage(WM_LBUTTONUP, 0, at);
  }
  std::string iniPath;
  CString savedPath;
  CColorSpecTable table;
};

// The two-colour spectrum equals neither entry, so opening the dialog appends it as entry 2 and
// selects it. The dialog works on the caller's table, which is why the third entry is still there
// after Cancel.
TEST_F(CustomSpectrumDlg, ASpectrumNotInTheTableIsAddedAsUnknownAndSelected)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.SetTwoColors(RGB(1, 2, 3), RGB(4, 5, 6));
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_EQ(3, List(d)->GetItemCount());
    EXPECT_EQ(2, List(d)->GetCurSel());
    CString name;
    d->GetDlgItemText(IDC_CS_NAME, name);
    EXPECT_STREQ("Unknown", name);
    ASSERT_NE(nullptr, dlg.GetSpectrumCtrl());
    EXPECT_EQ(2, dlg.GetSpectrumCtrl()->GetNodeCount());
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(3, table.GetSize());
  EXPECT_FALSE(dlg.m_tableChanged);  // adding "Unknown" is no change to save
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(CustomSpectrumDlg, EnterAddsWithoutClosingAndASameNameIsRefused)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(0));
  bool openAfterEnter = false;
  AfxQueueModalAction([&](CWnd* d) {
    dlg.OnColorChosen(RGB(9, 9, 9));  // node 0 is selected: the nodes differ from Rainbow's
    d->SetDlgItemText(IDC_CS_NAME, "Mine");
    // Enter presses the default button: Add
    const DWORD def = static_cast<CDialog*>(d)->GetDefID();
    // GetDefID returns the button's id in the low word and a marker in the high word, so the id
    // has to be cut out before it is compared or sent.
    EXPECT_EQ(IDC_CS_ADD, LOWORD(def));
    Command(d, LOWORD(def));
    // Kept in a variable that starts as false, so the check after DoModal also fails if the action
    // never got this far.
    openAfterEnter = d->IsWindowVisible() != FALSE;
    EXPECT_EQ(3, List(d)->GetItemCount());
    EXPECT_EQ(2, List(d)->GetCurSel());
    // the same name again, with other nodes
    dlg.OnColorChosen(RGB(8, 8, 8));
    // The nodes were just changed, so the name is the sole ground for refusal. It differs from
    // "Rainbow" in the case of one letter: names are compared without regard to case.
    d->SetDlgItemText(IDC_CS_NAME, "rainbow");
    Command(d, IDC_CS_ADD);
    EXPECT_EQ(3, table.GetSize());
    EXPECT_EQ(d->GetDlgItem(IDC_CS_NAME), CWnd::GetFocus());
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  // Adding "Mine" changed the table, so closing asks a question; the answer has to be in place
  // before DoModal runs. No keeps the new entry in memory, hence the size of 3 below.
  ui.answer = 2;  // No to making the changes permanent
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_TRUE(openAfterEnter);
  ASSERT_EQ(3, table.GetSize());
  EXPECT_STREQ("Mine", table.GetNamePtr(2));
  bool refused = false;
  // The refusal and the question at closing are recorded in the same list, so the text is searched
  // for instead of being expected at a fixed index.
  for (auto& m : ui.dialogs)
    refused |= m.text.find("Same color spectrum name already exists") != std::string::npos;
  EXPECT_TRUE(refused);
}

// The value box shows dataMin + position * (dataMax - dataMin). With limits 0 and 200 the middle
// node at 0.5 shows 100, and typing 50 moves it to 50 / 200 = 0.25. The end nodes stay fixed, so
// selecting one disables the box.
TEST_F(CustomSpectrumDlg, NodeValueMovesTheSelectedInnerNode)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(0));
  dlg.m_spectrum.dataMin = 0;
  dlg.m_spectrum.dataMax = 200;
  AfxQueueModalAction([&](CWnd* d) {
    vkc::CSpectrumCtrl* c = dlg.GetSpectrumCtrl();
    ClickNode(c, 0.5);
    ASSERT_EQ(1, c->GetSelected());
    EXPECT_TRUE(d->GetDlgItem(IDC_CS_VALUE)->IsWindowEnabled());
    CString shown;
    d->GetDlgItemText(IDC_CS_VALUE, shown);
    EXPECT_STREQ("100", shown);
    // Changing the text is enough to move the node; no button is pressed.
    d->SetDlgItemText(IDC_CS_VALUE, "50");
    double p = 0;
    c->SendMessage(vkc::SPM_GETPOSITION, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(0.25, p);
    ClickNode(c, 0);
    EXPECT_FALSE(d->GetDlgItem(IDC_CS_VALUE)->IsWindowEnabled());
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());

  CCustomColorMapDlg same(nullptr, &table);
  same.m_spectrum.Copy(table.GetSpectrum(0));
  // With both limits at 5 the range is 0 and a typed value cannot be turned into a position, so
  // the node has to stay at 0.5.
  same.m_spectrum.dataMin = same.m_spectrum.dataMax = 5;
  AfxQueueModalAction([&](CWnd* d) {
    vkc::CSpectrumCtrl* c = same.GetSpectrumCtrl();
    ClickNode(c, 0.5);
    d->SetDlgItemText(IDC_CS_VALUE, "50");
    double p = 0;
    c->SendMessage(vkc::SPM_GETPOSITION, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(0.5, p);  // equal limits: nothing moves
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, same.DoModal());
}

TEST_F(CustomSpectrumDlg, CancelAfterAddAsksAndNoLeavesTheFileAsItWas)
{
  const std::string before = ReadFile(iniPath);
  // The order matters. After No (2) the first entry remains in the shared table though not in the
  // file, so the Yes (1) of the second round writes both names.
  for (int answer : {2, 1}) {
    ui.dialogs.clear();
    ui.answer = answer;
    CCustomColorMapDlg dlg(nullptr, &table);
    dlg.m_spectrum.Copy(table.GetSpectrum(1));
    AfxQueueModalAction([&](CWnd* d) {
      // The answer serves as the red part, so the second round's spectrum differs from the one
      // added in the first.
      dlg.OnColorChosen(RGB(answer, 40, 50));
      d->SetDlgItemText(IDC_CS_NAME, answer == 2 ? "Kept in memory" : "Written");
      Command(d, IDC_CS_ADD);
      Command(d, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    ASSERT_EQ(1u, ui.dialogs.size());
    // The question is 44 characters long; whatever text follows it is not compared.
    EXPECT_EQ("Make color spectrum table changes permanent?", ui.dialogs[0].text.substr(0, 44));
    EXPECT_EQ(3, ui.dialogs[0].buttonSet);  // Yes, No
    if (answer == 2) {
      EXPECT_EQ(before, ReadFile(iniPath));
      EXPECT_NE(nullptr, table.LoadByName("Kept in memory"));
    } else {
      // A fresh table is loaded from disk, since the one in memory holds both names whether or not
      // the file was written.
      CColorSpecTable back;
      ASSERT_TRUE(back.LoadIni(iniPath.c_str()));
      EXPECT_NE(nullptr, back.LoadByName("Kept in memory"));
      EXPECT_NE(nullptr, back.LoadByName("Written"));
    }
  }
}

TEST_F(CustomSpectrumDlg, RemoveAndMoveKeepTheListInStep)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(1));
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_EQ(1, List(d)->GetCurSel());
    Command(d, IDC_CS_DOWN);  // the last: nothing
    EXPECT_STREQ("Grays", table.GetNamePtr(1));
    Command(d, IDC_CS_TOP);
    EXPECT_STREQ("Grays", table.GetNamePtr(0));
    EXPECT_EQ(0, List(d)->GetCurSel());
    Command(d, IDC_CS_UP);  // the first: nothing
    EXPECT_EQ(0, List(d)->GetCurSel());
    // After the move to the top the order is Grays, Rainbow, so entry 1 is now Rainbow and
    // removing it leaves Grays.
    List(d)->SetCurSel(1);
    Command(d, IDC_CS_REMOVE);  // the last entry: the one before is selected
    EXPECT_EQ(1, table.GetSize());
    EXPECT_EQ(0, List(d)->GetCurSel());
    Command(d, IDC_CS_REMOVE);  // a single entry stays
    EXPECT_EQ(1, table.GetSize());
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ui.answer = 2;
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

// The ramp the dialog shows: each column of the spectrum control's bar is
// the spectrum's colour at that column (within 1).
TEST_F(CustomSpectrumDlg, ScreenshotRampColumnsAreTheSpectrumColours)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  AfxQueueModalAction([&](CWnd* d) {
    vkc::CSpectrumCtrl* c = dlg.GetSpectrumCtrl();
    const RECT bar = c->GetBar();
    // The distance from the first to the last column, so those columns stand for positions 0 and
    // 1. In a bar 301 pixels wide w is 300 and the inner node falls exactly on column 100; a node
    // between two columns would blur the comparison.
    const int w = bar.right - bar.left - 1;
    // an inner node on a pixel of the bar
    ColorNode nodes[3] = {{0, RGB(255, 0, 0)}, {double(w / 3) / w, RGB(0, 255, 0)}, {1, RGB(0, 0, 255)}};
    // The expected colours come from a separate map built of the same nodes, not from the control.
    ColorMap m;
    m.CopyNodes(nodes, 3);
    std::vector<vkc::SPECTRUMNODE> sn = {{nodes[0].position, nodes[0].color},
                                         {nodes[1].position, nodes[1].color},
                                         {nodes[2].position, nodes[2].color}};
    c->SendMessage(vkc::SPM_SETNODES, 3, reinterpret_cast<LPARAM>(sn.data()));
    // Paints now, so that the picture below shows the new nodes and not the earlier ramp.
    UpdateWindow(c->m_hWnd);
    CPicture img;
    ASSERT_TRUE(GrabWindowPicture(c, img));
    SavePicture((dir / "custom_spectrum.png").c_str(), img);
    const int y = (bar.top + bar.bottom) / 2;
    for (int x = bar.left + 1; x < bar.right - 1; ++x) {
      const COLORREF want = m.GetColor(double(x - bar.left) / w);
      const uint32_t got = img.At(x, y);
      // A picture pixel holds red in bits 16 to 23 and blue in the low byte, while a COLORREF has
      // them the other way round; hence the shifts on one side and the macros on the other.
      ASSERT_NEAR(int(GetRValue(want)), int((got >> 16) & 255), 1) << x;
      ASSERT_NEAR(int(GetGValue(want)), int((got >> 8) & 255), 1) << x;
      ASSERT_NEAR(int(GetBValue(want)), int(got & 255), 1) << x;
    }
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST_F(CustomSpectrumDlg, TheColourTableAndTheColourEditorColourTheSelectedNode)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(0));  // Rainbow: node 0 red, selected
  std::vector<vkc::SPECTRUMNODE> nodes;
  AfxQueueModalAction([&](CWnd* d) {
    vkc::CColorTabCtl* colors = dlg.GetColorTable();
    ASSERT_EQ(d->GetDlgItem(IDC_CS_COLORS), colors);
    EXPECT_EQ(44, colors->GetItemCount());
    colors->ClickItem(30);  // blue
    CString name;
    d->GetDlgItemText(IDC_CS_COLOR_NAME, name);
    EXPECT_STREQ("Blue", name);
    nodes.resize(3);
    // The control fills the caller's array, so it has to be sized for Rainbow's three nodes first.
    dlg.GetSpectrumCtrl()->SendMessage(vkc::SPM_GETNODES, 0, reinterpret_cast<LPARAM>(nodes.data()));
    EXPECT_EQ(RGB(0, 0, 255), nodes[0].color);
    // "Custo&m Color": the editor opens on the table's colour
    Command(d, IDC_CS_CUSTOM_COLOR);
    dlg.GetSpectrumCtrl()->SendMessage(vkc::SPM_GETNODES, 0, reinterpret_cast<LPARAM>(nodes.data()));
    EXPECT_EQ(RGB(10, 20, 30), nodes[0].color);
    EXPECT_EQ(RGB(10, 20, 30), colors->GetColor());
    EXPECT_EQ(43, colors->GetCurSel());  // outside the palette: the last cell
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  // Queued second, so it goes to the second dialog to open: the colour editor, which the first
  // action opens with IDC_CS_CUSTOM_COLOR. That command returns once this action has accepted the
  // editor, and the first action then checks the new colour.
  AfxQueueModalAction([](CWnd* d) {
    CString red;
    d->GetDlgItemText(vkc::IDC_CE_BLUE, red);
    EXPECT_STREQ("255", red);
    d->SetDlgItemText(vkc::IDC_CE_RED, "10");
    d->SetDlgItemText(vkc::IDC_CE_GREEN, "20");
    d->SetDlgItemText(vkc::IDC_CE_BLUE, "30");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST_F(CustomSpectrumDlg, AClickInTheListLoadsTheEntryKeepingTheDataLimits)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(0));
  dlg.m_spectrum.dataMin = 5;
  dlg.m_spectrum.dataMax = 50;
  AfxQueueModalAction([&](CWnd* d) {
    // The click replaces the nodes but not the limits 5 and 50, which belong to the data being
    // coloured and not to a named entry.
    List(d)->ClickItem(1);
    CString name;
    d->GetDlgItemText(IDC_CS_NAME, name);
    EXPECT_STREQ("Grays", name);
    d->GetDlgItemText(IDC_CS_ENTRY_NAME, name);
    EXPECT_STREQ("Grays", name);
    EXPECT_EQ(2, dlg.GetSpectrumCtrl()->GetNodeCount());
    Command(d, IDOK);
  });
  ui.answer = 2;
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_FALSE(dlg.m_spectrum.Differs(table.GetSpectrum(1)));
  EXPECT_EQ(5.0, dlg.m_spectrum.dataMin);
  EXPECT_EQ(50.0, dlg.m_spectrum.dataMax);
}

TEST_F(CustomSpectrumDlg, TheListShowsEachNamedSpectrumAsItsRamp)
{
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(0));
  CPicture shot;
  std::vector<RECT> ramps;
  RECT listRect{};
  // The rectangles are collected while the dialog is open, as its windows are gone once DoModal
  // returns.
  AfxQueueModalAction([&](CWnd* d) {
    AfxPumpMessages();
    ASSERT_TRUE(GrabWindowPicture(d, shot));
    SavePicture((TestOutputDir() + "/custom_spectrum_dialog.png").c_str(), shot);
    List(d)->GetWindowRect(&listRect);
    d->ScreenToClient(&listRect);
    for (int i = 0; i < List(d)->GetItemCount(); ++i)
      ramps.push_back(List(d)->GetItemRect(i));
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  ASSERT_EQ(2u, ramps.size());
  ASSERT_FALSE(shot.IsEmpty());
  for (int item = 0; item < 2; ++item) {
    EXPECT_EQ(20, ramps[item].bottom - ramps[item].top);
    const ColorMap& spectrum = table.GetSpectrum(item);
    // Item rectangles are relative to the list, so the list's place in the dialog is added. An
    // inset of 3 pixels on each side keeps the edges out: of the 20 rows of an item, 14 are
    // compared.
    const RECT r{listRect.left + ramps[item].left + 3, listRect.top + ramps[item].top + 3,
                 listRect.left + ramps[item].right - 3, listRect.top + ramps[item].bottom - 3};
    EXPECT_TRUE(RampMatches(shot, r, spectrum)) << item;
  }
}

}  // namespace

namespace {

// Loading Grays.clr while an entry named Grays with other nodes is listed:
// the name prompt shows the taken name, refuses "grays" (the same name in
// other letters) and takes "Grays 2", under which the spectrum is appended,
// selected and put into the editor.
TEST_F(CustomSpectrumDlg, ALoadedFileWhoseNameIsTakenAsksForAnotherName)
{
  ColorMap other;  // the rainbow with a yellow end: in no entry
  other.Copy(table.GetSpectrum(0));
  other.SetNodeColor(1.0, RGB(255, 255, 0));
  const std::string file = (dir / "Grays.clr").string();
  ASSERT_TRUE(other.SaveClr(nullptr, file.c_str(), -1, true));
  const int before = table.GetSize();
  CCustomColorMapDlg dlg(nullptr, &table);
  dlg.m_spectrum.Copy(table.GetSpectrum(1));
  std::string shownName;
  bool refused = false;
  // The two inner actions are queued while the dialog is already open, so they go to the windows
  // that IDC_CS_LOAD opens, in that order: first the file dialog, then the name prompt. What they
  // find is kept in variables outside the lambda, which outlive both windows.
  AfxQueueModalAction([&](CWnd* d) {
    AfxQueueModalAction([&](CWnd* w) {
      auto* open = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(open, nullptr);
      open->SetFileNameText(file.c_str());
      open->Accept();
    });
    AfxQueueModalAction([&](CWnd* prompt) {
      CString text;
      prompt->GetDlgItemText(100, text);
      shownName = static_cast<const char*>(text);
      prompt->SetDlgItemText(100, "grays");
      prompt->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      refused = prompt->IsWindowVisible() != FALSE;
      prompt->SetDlgItemText(100, "Grays 2");
      prompt->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Command(d, IDC_CS_LOAD);
    ASSERT_EQ(table.GetSize(), before + 1);
    EXPECT_STREQ(table.GetNamePtr(before), "Grays 2");
    EXPECT_EQ(List(d)->GetCurSel(), before);
    CString label;
    d->GetDlgItemText(IDC_CS_ENTRY_NAME, label);
    EXPECT_STREQ(label.c_str(), "Grays 2");
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ui.answer = 2;
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(shownName, "Grays");
  EXPECT_TRUE(refused) << "the same name in other letters is refused";
  // An empty queue proves that the file dialog and the prompt both appeared and took their
  // actions.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

}  // namespace
