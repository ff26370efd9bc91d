// The "Density Map" dialog driven off screen through the dot density
// command's road: the dot value kept in step with the count of the method,
// OK as one undo step, Cancel as none, and the proportion check.
#include <gtest/gtest.h>

#include <map>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "attributes/MarkerFontEdits.h"
#include "maps/DotDensity.h"
#include "maps/DotDensityDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "thematic/ClassedAreaRecords.h"
#include "win/messages.h"

namespace {


// Stands in for the layer's real column list, whatever the layer. The list position equals the
// column index, so picking entry 2 in the dialog must come back as varColumn 2.
std::vector<LayerColumn> Columns(PlotLayer*)
{
  return {{0, "Column A: PID", false}, {1, "Column B: Name", false}, {2, "Column C: Population", true}};
}

// Selecting a combo box entry from code sends no CBN_SELCHANGE, so the tests send each
// notification themselves. SendMessage returns only after the handler has run, so the next line
// sees its effect.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// Three squares with the values 100, 400 and 1000 give a largest value of 1000 and a sum of 1500;
// the dot values expected in the tests are worked out from these two numbers.
class DensityDialogTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The scope gets the address of the member map, which is filled only further down once the
    // squares exist.
    scope = std::make_unique<maptest::ValuesScope>(&values, 2);
    SetLayerColumnsHook(Columns);
    RegisterDensityMap();
    layer = doc->GetActiveLayer();
    for (int i = 0; i < 3; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 30000, -45000, 25000, RGB(0, 160, 0)));
    values = {{squares[0], 100}, {squares[1], 400}, {squares[2], 1000}};
  }
  void TearDown() override
  {
    // Queued actions capture locals of their test by reference, so one left over from a test that
    // stopped early must not run in a later one.
    AfxClearModalActions();
    SetLayerColumnsHook(nullptr);
    scope.reset();
    DocFixture::TearDown();
  }
  // Each test's action calls this first, so the dot value has column C's numbers to work from.
  static void ChooseColumnC(CWnd* d)
  {
    static_cast<CComboBox*>(d->GetDlgItem(100))->SetCurSel(2);
    Command(d, 100, CBN_SELCHANGE);
  }
  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(DensityDialogTest, OkMakesTheDotDensityMapWithTheDotValueOfTheLargestValue)
{
  std::string dotValue;
  // The action runs inside the modal loop that CreateOrEditMapLayer starts, so it has to be queued
  // before that call and must end the dialog itself with OK or Cancel.
  AfxQueueModalAction([&](CWnd* d) {
    ChooseColumnC(d);
    // 50 dots for the largest value: 1000 / 50 makes one dot worth 20.
    d->SetDlgItemText(108, "50");
    Command(d, 108, EN_CHANGE);
    CString text;
    // Read while the dialog is still open, to show that the value follows the count at once and
    // not just on OK.
    d->GetDlgItemText(105, text);
    dotValue = text;
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_DENSITY, false, ""));
  EXPECT_EQ(dotValue, "20");
  auto* rec = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_DENSITY);
  EXPECT_EQ(rec->varColumn, 2);
  EXPECT_EQ(rec->maxDots, 50);
  EXPECT_EQ(rec->dotValue, 20.0);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
}

TEST_F(DensityDialogTest, DotSumTakesTheDotValueFromTheSum)
{
  AfxQueueModalAction([&](CWnd* d) {
    ChooseColumnC(d);
    // Entry 1 switches to the sum method, whose count is typed in control 111 instead of 108.
    static_cast<CComboBox*>(d->GetDlgItem(106))->SetCurSel(1);
    Command(d, 106, CBN_SELCHANGE);
    d->SetDlgItemText(111, "300");
    Command(d, 111, EN_CHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_DENSITY, false, ""));
  auto* rec = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->flags & DENSITY_DOT_SUM);
  // 1500 / 300 is exactly 5, so comparing doubles for equality holds here.
  EXPECT_EQ(rec->dotValue, 1500.0 / 300);
}

TEST_F(DensityDialogTest, CancelChangesNothingAndADotValueOutOfProportionIsRefused)
{
  bool refused = false;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseColumnC(d);
    auto* dlg = static_cast<CDensityMapDlg*>(d);
    static_cast<CComboBox*>(d->GetDlgItem(106))->SetCurSel(1);
    Command(d, 106, CBN_SELCHANGE);
    // 10 dots for the sum of 1500 puts the dot value at 150, which the next edit then contradicts.
    d->SetDlgItemText(111, "10");
    Command(d, 111, EN_CHANGE);
    d->SetDlgItemText(105, "1");  // 1500 dots where the sum says 10
    // Called directly and not through OK, so the dialog is still open for the Cancel that follows.
    refused = !dlg->ValidateControls();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  // A cancelled dialog also returns true, so only the map type and the undo count below show that
  // nothing was changed.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_DENSITY, false, ""));
  EXPECT_TRUE(refused);
  bool sawMessage = false;
  for (const auto& m : ui.dialogs)
    sawMessage |= m.text == "Max number of dots and dot value are not in proportion";
  EXPECT_TRUE(sawMessage);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
}

}  // namespace

namespace {

// "&Fill" and "Lin&e" choose the colours of the symbols of negative values
// (enabled with "Specify colors for symbols with negative data", which
// needs absolute values); a cancelled colour dialog keeps the colour.
TEST_F(DensityDialogTest, TheFillAndLineButtonsChooseTheNegativeColours)
{
  // Both start at the opposite of what is expected, so the test fails if the action never runs.
  bool enabledBefore = true, enabledAfter = false;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseColumnC(d);
    d->SetDlgItemText(108, "50");
    Command(d, 108, EN_CHANGE);
    enabledBefore = d->GetDlgItem(121)->IsWindowEnabled();
    static_cast<CComboBox*>(d->GetDlgItem(116))->SetCurSel(1);  // "Use absolute values"
    Command(d, 116, CBN_SELCHANGE);
    d->CheckDlgButton(117, 1);
    Command(d, 117, BN_CLICKED);
    enabledAfter = d->GetDlgItem(121)->IsWindowEnabled() && d->GetDlgItem(119)->IsWindowEnabled();
    struct Pick {
      int button;
      COLORREF colour;
      int answer;
    };
    // The last pick sets a new line colour but answers Cancel, so the record must still hold
    // RGB(40, 50, 60) from the pick before it.
    const Pick picks[] = {{121, RGB(10, 20, 30), IDOK}, {119, RGB(40, 50, 60), IDOK}, {119, RGB(1, 1, 1), IDCANCEL}};
    for (const Pick& p : picks) {
      // Queued before the click because the button opens the colour dialog modally, nested in the
      // action already running.
      AfxQueueModalAction([p](CWnd* c) {
        auto* colour = static_cast<CColorDialog*>(c);
        colour->SetCurrentColor(p.colour);
        colour->EndDialog(p.answer);
      });
      Command(d, p.button, BN_CLICKED);
    }
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_DENSITY, false, ""));
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledAfter);
  auto* rec = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->flags & 0x10, 0);
  EXPECT_EQ(rec->negativeFillColor, RGB(10, 20, 30));
  EXPECT_EQ(rec->negativeEdgeColor, RGB(40, 50, 60));
}

}  // namespace

namespace {

int CountColour(const CPicture& shot, COLORREF colour)
{
  // A COLORREF keeps red in its low byte while the picture keeps it in bits 16 to 23, so the bytes
  // are swapped: RGB(10, 20, 30) is 0x1E140A and is looked for as 0x0A141E. The mask below drops
  // the pixel's top byte.
  const uint32_t want = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
  int n = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      n += (shot.At(x, y) & 0xFFFFFF) == want;
  return n;
}

// "&Symbol" opens the symbol dialog on the dot symbol and the button shows
// it: a new symbol and fill colour reach the record and the button's face;
// a cancelled symbol dialog keeps the symbol.
TEST_F(DensityDialogTest, TheSymbolButtonEditsAndShowsTheDotSymbol)
{
  // The same index 24 is clicked in the colour popup below, so the two must change together.
  const COLORREF chosen = vkc::GetPaletteColor(24);
  int before = -1, after = -1;
  MARKERBUNDLE shown;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseColumnC(d);
    d->SetDlgItemText(108, "50");
    Command(d, 108, EN_CHANGE);
    auto* dlg = static_cast<CDensityMapDlg*>(d);
    // If the symbol already had this colour, the pixel counts could not show a change.
    EXPECT_NE(dlg->GetEditCopy()->dotSymbol.fillColor, chosen);
    // Lets pending paint messages run, so the grabbed picture shows the button's current face.
    AfxPumpMessages();
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(d->GetDlgItem(101), shot));
    before = CountColour(shot, chosen);
    // Two dialogs open nested from one click: this action serves the symbol dialog, and its
    // DropDown opens the colour popup that takes the action queued next. Both must be waiting, in
    // this order, before the click.
    AfxQueueModalAction([](CWnd* s) {
      static_cast<CSymbolPropertiesDlg*>(s)->GetSymbolTable()->ClickItem(1);  // the filled circle
      static_cast<vkc::CColorButton*>(s->GetDlgItem(IDC_SY_FILL))->DropDown();
      Command(s, IDOK, BN_CLICKED);
    });
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(24); });
    Command(d, 101, BN_CLICKED);
    AfxPumpMessages();
    ASSERT_TRUE(GrabWindowPicture(d->GetDlgItem(101), shot));
    after = CountColour(shot, chosen);
    // Cancel keeps what the first edit chose
    AfxQueueModalAction([](CWnd* s) {
      // Picks a different symbol and then cancels; the edit copy must still say 1.
      static_cast<CSymbolPropertiesDlg*>(s)->GetSymbolTable()->ClickItem(3);
      Command(s, IDCANCEL, BN_CLICKED);
    });
    Command(d, 101, BN_CLICKED);
    // Copied out here because the dialog and its edit copy are not to be used once OK has closed
    // it.
    shown = dlg->GetEditCopy()->dotSymbol;
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_DENSITY, false, ""));
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 3);
  EXPECT_EQ(shown.symbol, 1);
  auto* rec = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->dotSymbol.symbol, 1);
  EXPECT_EQ(rec->dotSymbol.fillColor, chosen);
}

}  // namespace
