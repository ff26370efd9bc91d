// The "Cartogram Map" dialog driven off screen through the cartogram
// command's road: OK as one undo step, Cancel as none, two Applies as two
// steps, each type keeping its own leaping force and A/R ratio, the
// keep-areas box forced on without the keep box, the range checks, and the
// built-in values of a run without a user.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "VoDivUze3/OwnerDraw.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/CartogramMap.h"
#include "maps/CartogramMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "thematic/ClassedAreaRecords.h"
#include "win/messages.h"

namespace {

// Ignores the layer and gives three fixed columns. The flag in the third place marks a numeric
// column, so a new cartogram starts on column 2.
std::vector<LayerColumn> Columns(PlotLayer*)
{
  return {{0, "Column A: PID", false}, {1, "Column B: Name", false}, {2, "Column C: Population", true}};
}

// Packs the id into the low word and the notification code into the high word, as a control's own
// message does. Setting a selection or check mark from code sends no notification, so the tests
// follow such a call with this one.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Text(CWnd* d, int id)
{
  CString text;
  d->GetDlgItemText(id, text);
  return std::string(text);
}

// SetUp registers the dialogs and the map type before a test opens a dialog. The layer and squares
// belong to the document, so the pointers held here must not outlive it.
class CartogramDialogTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The scope gets the map's address while the map is still empty; the values filled in at the
    // end of SetUp are read through that pointer.
    scope = std::make_unique<maptest::ValuesScope>(&values, 2);
    SetLayerColumnsHook(Columns);
    RegisterCartogramMap();
    layer = doc->GetActiveLayer();
    // Left edges fall at -45000, -15000 and 15000; with sides of 25000 this leaves gaps of 5000
    // between neighbours.
    for (int i = 0; i < 3; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 30000, -45000, 25000, RGB(0, 160, 0)));
    values = {{squares[0], 100}, {squares[1], 400}, {squares[2], 1000}};
  }
  void TearDown() override
  {
    // These settings are global, so they are put back here however the test body ended.
    g_nonInteractive = 0;
    // An action still queued would otherwise run in the next test's first modal dialog.
    AfxClearModalActions();
    SetLayerColumnsHook(nullptr);
    scope.reset();
    DocFixture::TearDown();
  }
  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(CartogramDialogTest, OkMakesTheCartogramInOneStep)
{
  std::string minText, maxText;
  // The action must be queued before the command, because CreateOrEditMapLayer does not return
  // until the modal dialog closes. It runs inside that call, so capturing locals by reference is
  // valid, and it must end by closing the dialog.
  AfxQueueModalAction([&](CWnd* d) {
    minText = Text(d, 107);
    maxText = Text(d, 108);
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  EXPECT_EQ(minText, "100");
  EXPECT_EQ(maxText, "1000");
  auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  EXPECT_EQ(rec->varColumn, 2);  // the first numeric column
  EXPECT_EQ(rec->numCircles, 3);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  // One undo has to lead straight back to the base map, which shows that creating the map left no
  // second step behind.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

// "Line and fill" (109), a swatch of the cartogram's line and fill: the
// one line-and-fill dialog; Cancel there keeps both, OK there and in the
// cartogram dialog gives the cartogram the new line style and fill.
TEST_F(CartogramDialogTest, TheLineAndFillSwatchEditsBothInOneDialog)
{
  // Cancel and OK here refer to the inner dialog; the cartogram dialog is closed with OK both
  // times. The Cancel round therefore creates the map, and the OK round edits that existing
  // record.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::string title;
    bool enabled = false, ownerDrawn = false;
    LINEBUNDLE lineBefore;
    FILLBUNDLE fillBefore;
    // Three modal windows are nested: the cartogram dialog, the property sheet and the colour
    // popup. The action for a window is queued just before the command that opens it, from inside
    // the window above.
    AfxQueueModalAction([&](CWnd* d) {
      auto* dlg = static_cast<CCartogramMapDlg*>(d);
      // The starting line and fill come from the dialog's edit copy, since in the first round the
      // layer has no cartogram record yet.
      lineBefore = dlg->GetEditCopy()->line;
      fillBefore = dlg->GetEditCopy()->fill;
      CWnd* button = d->GetDlgItem(109);
      enabled = button && button->IsWindowEnabled();
      ownerDrawn = dynamic_cast<vkc::CDrawnWnd*>(button) != nullptr;
      AfxQueueModalAction([&](CWnd* inner) {
        CString text;
        inner->GetWindowText(text);
        title = static_cast<const char*>(text);
        auto* sheet = static_cast<CPropertySheet*>(inner);
        auto* styles = static_cast<CComboBox*>(sheet->GetPage(0)->GetDlgItem(vkc::IDC_LA_STYLE));
        // Row 2 becomes 3 and any other row becomes 2, so the style changes whatever it was
        // before.
        styles->SetCurSel(styles->GetCurSel() == 2 ? 3 : 2);
        Command(sheet->GetPage(0), vkc::IDC_LA_STYLE, CBN_SELCHANGE);
        sheet->SetActivePage(1);
        AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
        static_cast<vkc::CColorButton*>(sheet->GetPage(1)->GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
        Command(inner, ok ? IDOK : IDCANCEL, BN_CLICKED);
      });
      Command(d, 109, BN_CLICKED);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(ownerDrawn) << "the button shows the line and fill";
    EXPECT_EQ(title, "Line And Fill Properties");
    auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->line.style != lineBefore.style, ok);
    // If the fill already had palette colour 22, the next check could not tell a changed colour
    // from an untouched one.
    ASSERT_NE(fillBefore.fgColor, vkc::GetPaletteColor(22));
    EXPECT_EQ(rec->fill.fgColor == vkc::GetPaletteColor(22), ok);
    EXPECT_EQ(rec->fill.pattern, fillBefore.pattern);
  }
}

TEST_F(CartogramDialogTest, CancelLeavesNoStepAndTwoAppliesLeaveTwo)
{
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDCANCEL, BN_CLICKED); });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);

  // 12321 applies and leaves the dialog open. The type is switched between the two applies so
  // their records differ, and the closing Cancel must not take back what was applied.
  AfxQueueModalAction([&](CWnd* d) {
    Command(d, 12321, BN_CLICKED);
    static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(1);
    Command(d, 115, CBN_SELCHANGE);
    Command(d, 12321, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  EXPECT_EQ(doc->m_nUndoCount, before + 2);
  auto* rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->flags & CARTOGRAM_NONCONTIGUOUS);
  ASSERT_TRUE(UndoLastTransaction());
  // The record is fetched again after the undo, as undo may put a different object in the layer.
  rec = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_FALSE(rec->flags & CARTOGRAM_NONCONTIGUOUS);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(CartogramDialogTest, EachTypeKeepsItsOwnParametersAndKeepForcesKeepAreas)
{
  std::vector<std::string> seen;
  // Both flags start at the opposite of what is expected, so an action that never ran fails the
  // test.
  bool keepAreasEnabled = true;
  bool keepAreasChecked = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* type = static_cast<CComboBox*>(d->GetDlgItem(115));
    seen.push_back(Text(d, 102) + " " + Text(d, 104));
    d->SetDlgItemText(102, "0.30");
    d->SetDlgItemText(104, "7");  // out of range: the stored value stays
    // Leaving type 0 stores the 0.30 but refuses the 7. Type 1 then shows its own 0.05 and 0.01,
    // and the return to type 0 shows 0.30 with the old 0.40.
    type->SetCurSel(1);
    Command(d, 115, CBN_SELCHANGE);
    seen.push_back(Text(d, 102) + " " + Text(d, 104));
    type->SetCurSel(0);
    Command(d, 115, CBN_SELCHANGE);
    seen.push_back(Text(d, 102) + " " + Text(d, 104));
    static_cast<CButton*>(d->GetDlgItem(114))->SetCheck(0);
    Command(d, 114, BN_CLICKED);
    keepAreasEnabled = d->GetDlgItem(111)->IsWindowEnabled();
    keepAreasChecked = static_cast<CButton*>(d->GetDlgItem(111))->GetCheck() == 1;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"0.25 0.40", "0.05 0.01", "0.30 0.40"}));
  EXPECT_FALSE(keepAreasEnabled);
  EXPECT_TRUE(keepAreasChecked);
}

TEST_F(CartogramDialogTest, OutOfRangeValuesKeepTheDialogOpen)
{
  bool refused = false;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(102, "1.5");
    // Validation is called directly, so the refusal is seen without sending OK; the dialog is
    // still open and needs the Cancel that follows.
    refused = !static_cast<CCartogramMapDlg*>(d)->ValidateControls();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CARTOGRAM, false, ""));
  EXPECT_TRUE(refused);
  bool sawMessage = false;
  // The message has to begin with this text; what follows it is left open.
  for (const auto& m : ui.dialogs)
    sawMessage |= m.text.find("Value must be > 0") == 0;
  EXPECT_TRUE(sawMessage);
}

TEST_F(CartogramDialogTest, ARunWithoutAUserTakesTheBuiltInValues)
{
  std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
  ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
  // Both stored settings differ from the built-in values, 15 against 0 and 0.9 against 0.25, so
  // the source of a value can be told. The friction setting is the one that fills leapForce.
  SetDefSetInt(DS_carFlags, 15);
  SetDefSetDouble(DS_carFriction, 0.9);
  g_nonInteractive = 1;
  CCartogramMapDlg dialog(layer, nullptr);
  EXPECT_TRUE(dialog.InitFromLayer(false, -1, -1));
  EXPECT_EQ(dialog.GetEditCopy()->flags, 0);
  EXPECT_EQ(dialog.GetEditCopy()->leapForce, 0.25);
  EXPECT_EQ(dialog.GetEditCopy()->passes, 500);
  // The stored settings stay as they are and this switch alone changes, so it accounts for the
  // difference between the two dialogs.
  g_nonInteractive = 0;
  CCartogramMapDlg remembered(layer, nullptr);
  remembered.InitFromLayer(false, -1, -1);
  EXPECT_EQ(remembered.GetEditCopy()->flags, 15);
  EXPECT_EQ(remembered.GetEditCopy()->leapForce, 0.9);
}

}  // namespace
