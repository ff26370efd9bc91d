// The "Hatch Map" dialog driven off screen through the map command's road:
// the choices of the controls, OK and Apply as undo steps, the refusals of
// the class count and of user-defined limits, and the class table.
#include <gtest/gtest.h>

#include <map>

#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/SpectrumDialogs.h"
#include "win/messages.h"

namespace {


// The columns are listed in index order, so a position in combo box 100 is also the column number:
// Choose selects 2 for column C, and the text column test selects 1 for column B.
std::vector<LayerColumn> Columns(PlotLayer*)
{
  return {{0, "Column A: PID", false}, {1, "Column B: Name", false}, {2, "Column C: Area (sq km)", true}};
}

// Packs the control's ID into the low word and the notification code into the high word, as a real
// control would. The tests need it because setting a selection, a text or a check mark from code
// does not send the notification that a user's action sends.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

class HatchDialogTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The scope gets the address of values, so the map can be filled or changed later. It has to
    // end before the map does, which TearDown and the order of the members both ensure.
    scope = std::make_unique<maptest::ValuesScope>(&values, 2);
    SetLayerColumnsHook(Columns);
    RegisterHatchMap();
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    for (int i = 0; i < 4; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 25000, -45000 + i * 25000, 20000, RGB(0, 160, 0)));
    // With three values on four areas, percentages are taken over 4 and one area is left for "No
    // Data".
    values = {{squares[0], 5}, {squares[1], 10}, {squares[2], 15}};  // squares[3] has no value
  }
  void TearDown() override
  {
    // An action whose dialog never opened would still be queued and would run in the dialog of a
    // later test.
    AfxClearModalActions();
    SetLayerColumnsHook(nullptr);
    scope.reset();
    DocFixture::TearDown();
  }
  // Chooses column C, the class count, equal number and "No Data".
  static void Choose(CWnd* d, int count)
  {
    // Each control is set first and its notification sent second, so that the dialog's handler
    // reads the new state.
    Combo(d, 100)->SetCurSel(2);
    Command(d, 100, CBN_SELCHANGE);
    d->SetDlgItemText(103, std::to_string(count).c_str());
    Command(d, 103, EN_KILLFOCUS);
    Combo(d, 115)->SetCurSel(0);
    Command(d, 115, CBN_SELCHANGE);
    d->CheckDlgButton(105, 1);
    Command(d, 105, BN_CLICKED);
  }
  int UndoCount() { return doc->m_nUndoCount; }

  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(HatchDialogTest, OkMakesTheHatchMapInOneUndoStep)
{
  std::string caption, table, stats;
  bool okEnabled = false;
  // The action runs while CreateOrEditMapLayer has the dialog open. The controls are gone once
  // that call returns, so their texts are copied into locals that outlive the dialog.
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text;
    Choose(d, 2);
    auto* dlg = static_cast<CHatchMapDlg*>(d);
    vkc::CTableCtl* t = reinterpret_cast<vkc::CTableCtl*>(dlg->GetClassTable());
    for (int r = 0; r < t->GetRowCount(); ++r)
      table += t->GetCellText(r, 0) + "|" + t->GetCellText(r, 1) + "|" + t->GetCellText(r, 2) + "|" +
               t->GetCellText(r, 3) + "|" + t->GetCellText(r, 5) + "\n";
    d->GetDlgItemText(121, text);
    stats = text;
    okEnabled = d->GetDlgItem(IDOK)->IsWindowEnabled();
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = UndoCount();
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  EXPECT_EQ(caption, "Hatch Map");
  EXPECT_TRUE(okEnabled);
  // Equal number puts ceil(3 / 2) = 2 values into the first class and the remaining one into the
  // second. The first class shows 15 as its upper limit because it ends where the next begins; the
  // value 15 itself counts in the second. The shares are 2, 1 and 1 of 4 areas.
  EXPECT_EQ(table,
            "5|15|50.00|2|Class 1\n"
            "15|15|25.00|1|Class 2\n"
            "No Data||25.00|1|\n");
  EXPECT_NE(stats.find("Active\t3"), std::string::npos) << stats;
  // The mean of 5, 10 and 15 is 10 and the squared deviations add up to 50; divided by n - 1 = 2
  // that is 25, whose root is 5.00. Dividing by n would give 4.08.
  EXPECT_NE(stats.find("Std. dev.\t5.00"), std::string::npos) << stats;
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
  auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->varColumn, 2);
  EXPECT_EQ(rec->numRanges, 2);
  // Two ranges and the "No Data" class: GetClassCount includes the special classes, numRanges does
  // not.
  EXPECT_EQ(rec->GetClassCount(), 3);
  EXPECT_EQ(layer->m_dataColumns[0], 2);
  EXPECT_EQ(UndoCount(), before + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->GetMapTypeData(), nullptr);
}

TEST_F(HatchDialogTest, ApplyThenCancelLeavesOneStep)
{
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 3);
    // 12321 is the Apply button. It already installs the map as an undo step, so the Cancel after
    // it must neither take the map back nor add a second step.
    Command(d, 12321, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int before = UndoCount();
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
  EXPECT_EQ(UndoCount(), before + 1);
}

TEST_F(HatchDialogTest, CancelChangesNothing)
{
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 3);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int before = UndoCount();
  // The call returns true for a cancelled dialog too, so only the map type and the undo count tell
  // that nothing was done.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(UndoCount(), before);
}

TEST_F(HatchDialogTest, ATooLargeClassCountIsRefusedAndTheFieldReset)
{
  std::string field;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 3);
    d->SetDlgItemText(103, "150");
    Command(d, 103, EN_KILLFOCUS);
    CString text;
    d->GetDlgItemText(103, text);
    field = text;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  // The field goes to 1, not back to the 3 that was accepted before.
  EXPECT_EQ(field, "1");
  ASSERT_FALSE(ui.dialogs.empty());
}

TEST_F(HatchDialogTest, ATextColumnLeavesOkAndApplyDisabled)
{
  // Both start as true so that the test fails if the action never runs.
  bool ok = true, apply = true;
  AfxQueueModalAction([&](CWnd* d) {
    Combo(d, 100)->SetCurSel(1);
    Command(d, 100, CBN_SELCHANGE);
    ok = d->GetDlgItem(IDOK)->IsWindowEnabled();
    apply = d->GetDlgItem(12321)->IsWindowEnabled();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(apply);
  bool sawMessage = false;
  for (const auto& m : ui.dialogs)
    sawMessage |= m.text == "There is no valid numeric data (within limits) in column B, or PID is invalid";
  EXPECT_TRUE(sawMessage);
}

TEST_F(HatchDialogTest, UserDefinedLimitsOutOfOrderAreRefused)
{
  std::vector<std::string> texts;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 2);
    auto* dlg = static_cast<CHatchMapDlg*>(d);
    HatchMapData* rec = dlg->GetEditCopy();
    // The limits are edited in the dialog's own copy of the record, and the method is switched to
    // user-defined so that they are judged as entered.
    rec->rangeType = CLASS_USER_DEFINED;
    rec->Classes()[0].min = 9;
    rec->Classes()[0].max = 4;
    texts.clear();
    EXPECT_FALSE(dlg->ValidateClasses());
    // kNoDataValue marks a limit as not set, which has to give its own message and not the one
    // about the order.
    rec->Classes()[0].max = kNoDataValue;
    EXPECT_FALSE(dlg->ValidateClasses());
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  std::vector<std::string> seen;
  for (const auto& m : ui.dialogs)
    seen.push_back(m.text);
  EXPECT_NE(std::find(seen.begin(), seen.end(),
                      "Range 1 limits are out of order or not conformal to overall limits"),
            seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Range 1 limits not set"), seen.end());
}

TEST_F(HatchDialogTest, AZeroIncrementIsRefusedWith5044AndTheDialogStaysOpen)
{
  bool stillOpen = false;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 2);
    // Entry 3 is the method that works with the increment in field 120; Choose had left the box on
    // entry 0.
    static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(3);
    Command(d, 115, CBN_SELCHANGE);
    d->SetDlgItemText(120, "0");
    Command(d, IDOK, BN_CLICKED);
    // Read before Cancel, which is still needed to end the dialog after the refused OK.
    stillOpen = !static_cast<CHatchMapDlg*>(d)->AppliedOnOK();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  EXPECT_TRUE(stillOpen);
  bool sawMessage = false;
  for (const auto& m : ui.dialogs)
    sawMessage |= m.text == "Value must be > 0";
  EXPECT_TRUE(sawMessage);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

}  // namespace

namespace {

// The Fill heading of the class table opens the "Color Spectrum" dialog with
// the record's spectra; its OK recolours the classes from the spectra it
// gives back, its preset button with the preset colours.
TEST_F(HatchDialogTest, TheFillHeadingOpensTheSpectrumDialogThatRecoloursTheClasses)
{
  struct Case {
    bool preset;
    COLORREF first, second;
  };
  const Case cases[] = {{false, RGB(0, 0, 0), RGB(255, 255, 255)}, {true, RGB(255, 0, 0), RGB(0, 255, 0)}};
  for (const Case& c : cases) {
    std::string spectrumCaption;
    // The value 1 is none of the colours expected below, so an action that never ran cannot pass
    // for a result.
    COLORREF shownFirst = 1;
    COLORREF classes[2] = {1, 1};
    AfxQueueModalAction([&](CWnd* d) {
      Choose(d, 2);
      auto* dlg = static_cast<CHatchMapDlg*>(d);
      const COLORREF before = dlg->GetEditCopy()->fgSpectrum.GetColor(0.0);
      // Queued from inside the outer action, and before the click, because the click opens the
      // second dialog and returns only when that one has closed. The class colours can therefore
      // be read straight after it.
      AfxQueueModalAction([&](CWnd* s) {
        CString text;
        s->GetWindowText(text);
        spectrumCaption = text;
        auto* spectrum = static_cast<CFillSpectrumDlg*>(s);
        shownFirst = spectrum->m_fg.GetColor(0.0);
        if (c.preset) {
          Command(s, IDC_FS_PRESET, BN_CLICKED);
          return;
        }
        spectrum->m_fg.SetTwoColors(c.first, c.second);
        Command(s, IDOK, BN_CLICKED);
      });
      // Row -1 is the heading row and column 4 the Fill column, the one the table comparison in
      // the first test leaves out.
      reinterpret_cast<vkc::CTableCtl*>(dlg->GetClassTable())->NotifyClick(-1, 4, 0);
      EXPECT_EQ(shownFirst, before);
      classes[0] = dlg->GetEditCopy()->Classes()[0].fill.fgColor;
      classes[1] = dlg->GetEditCopy()->Classes()[1].fill.fgColor;
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, "")) << c.preset;
    EXPECT_EQ(spectrumCaption, "Color Spectrum");
    EXPECT_EQ(classes[0], c.first) << c.preset;
    EXPECT_EQ(classes[1], c.second) << c.preset;
    auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Classes()[0].fill.fgColor, c.first);
    // Takes the layer back to the base map so that the second case starts from the same state as
    // the first.
    ASSERT_TRUE(UndoLastTransaction());
  }
}

}  // namespace
