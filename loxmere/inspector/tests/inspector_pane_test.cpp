// The property inspector on a real document: the Line and Fill sections'
// change rules, applying at once and on Apply (one undo step each), Cancel,
// Auto Update switched on with pending edits, and a selection change that
// keeps pending edits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VIDuvUzu/OptionTree.h"
#include "VoDivUze3/Tables.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/tests/inspector_test_support.h"
#include "inspector/AttributeSections.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

using vkpi::COptionTreeItem;

namespace {

// Runs the inspector pane against a document holding four squares. Most tests select squares, call
// Refresh so that the pane builds its sections from them, and then commit rows as a user would.
// The global g_piAutoUpdate decides whether a committed row reaches the objects at once or waits
// for Apply, so tests that depend on it set it before their first edit. The results are read back
// from the objects, from the pane's buttons and rows, and from the undo history. The base fixture
// restores the flag and the page units, so a test may change both freely.
class InspectorTest : public pitest::PaneFixture {
 protected:
  void SetUp() override
  {
    pitest::PaneFixture::SetUp();
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    list = layer->GetDisplayList();
    ASSERT_NE(list, nullptr);
    // The squares stand 200 apart, at x = 0, 200, 400 and 600, and are created in that order, so
    // squares[3] ends up on top.
    for (int i = 0; i < 4; ++i) {
      squares[i] = AddSquare(list, i * 200, 0);
      FILLBUNDLE fill;
      // Grey 200 in the foreground and, below, a black line of width 10 are the baselines: the
      // tests compare against them to prove that an object was left alone or put back by undo.
      InitFillBundle(&fill, RGB(200, 200, 200), RGB(255, 255, 255), 1, -2, 1.0, 1);
      squares[i]->SetFillBundle(&fill, 0xFFFF);
      LINEBUNDLE line;
      InitLineBundle(&line, RGB(0, 0, 0), 0, 10);
      squares[i]->SetLineBundle(&line, 0xFFFF, true);
    }
  }
  FILLBUNDLE FillOf(DisplayObject* o)
  {
    FILLBUNDLE f;
    o->GetFillBundle(&f);
    return f;
  }
  LINEBUNDLE LineOf(DisplayObject* o)
  {
    LINEBUNDLE l;
    o->GetLineBundle(&l);
    return l;
  }
  // The user's edit of a row: its value changes and the row commits, which
  // sends the tree's item-changed notice to the pane.
  void EditColor(UINT section, UINT row, COLORREF color)
  {
    auto* item = dynamic_cast<vkpi::COptionTreeItemVKColor*>(Section(section)->GetPropItem(row));
    ASSERT_NE(item, nullptr);
    item->SetColor(color);
    item->CommitChanges();
  }
  void EditText(UINT section, UINT row, const char* text)
  {
    auto* item = dynamic_cast<vkpi::COptionTreeItemEdit*>(Section(section)->GetPropItem(row));
    ASSERT_NE(item, nullptr);
    item->SetWindowText(text);
    item->CommitChanges();
  }
  // Counts the steps by undoing them until nothing is left, so it consumes the history and puts
  // the objects back. Check applied values before the call and restored values after it. Set-up
  // must leave no steps of its own, or the exact counts expected here would be off.
  int UndoSteps()
  {
    int n = 0;
    while (UndoLastTransaction())
      ++n;
    return n;
  }
  std::string UndoName() { return pitest::UndoName(); }

  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  DL_Area* squares[4] = {};
};

TEST_F(InspectorTest, TheSelectionGetsLineAndFillSections)
{
  pane.Refresh(doc.get());
  EXPECT_EQ(pane.GetTitle(), "Property Inspector - Nothing selected");
  EXPECT_EQ(pane.Tree().GetSectionCount(), 0);
  Select(squares[1]);
  pane.Refresh(doc.get());
  // A search limited to position 0 is a prefix test; the rest of the title, which depends on the
  // object, is left open.
  EXPECT_EQ(std::string(pane.GetTitle().GetString()).rfind("Property Inspector - ", 0), 0u);
  EXPECT_NE(pane.GetTitle(), "Property Inspector - Multiple objects selected");
  ASSERT_EQ(pane.Tree().GetSectionCount(), 3);
  EXPECT_STREQ(pane.Tree().GetSection(0)->GetLabelText().GetString(), "Line Properties");
  EXPECT_STREQ(pane.Tree().GetSection(1)->GetLabelText().GetString(), "Fill Properties");
  EXPECT_STREQ(pane.Tree().GetSection(2)->GetLabelText().GetString(), "Object Descriptions");
  EXPECT_EQ(pane.GetHelpContext(), 0x50000u + 189u);
  // Select adds to the selection: squares[1] is still selected, so the pane now has two objects to
  // show.
  Select(squares[2]);
  pane.Refresh(doc.get());
  EXPECT_EQ(pane.GetTitle(), "Property Inspector - Multiple objects selected");
}

TEST_F(InspectorTest, SeveralObjectsShowTheValuesOfTheOneOnTop)
{
  FILLBUNDLE top = FillOf(squares[3]);
  // Just this square gets the new colour. squares[0] keeps grey 200, so the section can have
  // RGB(1, 2, 3) from squares[3] alone.
  top.fgColor = RGB(1, 2, 3);
  squares[3]->SetFillBundle(&top, 0xFFFF);
  Select(squares[0]);
  Select(squares[3]);
  pane.Refresh(doc.get());
  auto* fill = dynamic_cast<CPIFillSection*>(Section(PI_SECTION_FILL));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetFill().fgColor, RGB(1, 2, 3));
}

TEST_F(InspectorTest, AForegroundColourOnNoPatternTurnsSolid)
{
  g_piAutoUpdate = false;
  FILLBUNDLE none = FillOf(squares[0]);
  // Pattern -1 is no pattern and -2 is solid. Without the switch to solid, a newly chosen
  // foreground colour would have nothing to show in.
  none.pattern = -1;
  squares[0]->SetFillBundle(&none, 0xFFFF);
  Select(squares[0]);
  pane.Refresh(doc.get());
  auto* fill = dynamic_cast<CPIFillSection*>(Section(PI_SECTION_FILL));
  ASSERT_NE(fill, nullptr);
  EditColor(PI_SECTION_FILL, 101, RGB(0, 128, 0));
  EXPECT_EQ(fill->GetFill().pattern, -2);
  // One edit sets two bits: the pattern changed as a consequence of the colour and has to be
  // flagged as well.
  EXPECT_EQ(fill->GetChangeMask(), DWORD(PI_FILL_FOREGROUND | PI_FILL_PATTERN));
  // The pattern row is checked beside the section's own fill, since the two hold the value
  // separately and must stay in step.
  auto* pattern = dynamic_cast<vkpi::COptionTreeItemVKFill*>(fill->GetPropItem(100));
  EXPECT_EQ(pattern->GetFill().pattern, -2);
  EXPECT_TRUE(pane.ApplyButton().IsWindowEnabled());
}

TEST_F(InspectorTest, AWidthBeyondHalfAnInchIsRefusedInCentimetres)
{
  g_piAutoUpdate = false;
  // The document and the option tree each have their own page unit, so both go to centimetres
  // before Refresh fills the rows.
  doc->SetPageUnits(2);
  vkpi::SetPageUnits(2);
  Select(squares[0]);
  pane.Refresh(doc.get());
  auto* width = dynamic_cast<vkpi::COptionTreeItemSpinner*>(Section(PI_SECTION_LINE)->GetPropItem(102));
  ASSERT_NE(width, nullptr);
  const std::string before = width->GetWindowText().GetString();
  // Half an inch is 1.27 cm, so 1.3 lies just above the limit, and the message must state that
  // limit in the page's unit.
  EditText(PI_SECTION_LINE, 102, "1.3");
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Value must be >= 0 and <= 1.27"), std::string::npos) << ui.dialogs.back().text;
  // A refused value must leave no trace: the row shows its former text and the section has no
  // change flagged, so a later Apply has nothing to write from it.
  EXPECT_EQ(std::string(width->GetWindowText().GetString()), before);
  EXPECT_EQ(Section(PI_SECTION_LINE)->GetChangeMask(), 0u);
  EditText(PI_SECTION_LINE, 102, "0.254");
  EXPECT_EQ(Section(PI_SECTION_LINE)->GetChangeMask(), DWORD(PI_LINE_WIDTH));
  // 0.254 cm is 0.1 inch, which at the fixture's 1000 logical units per inch makes a width of 100.
  EXPECT_EQ(dynamic_cast<CPILineSection*>(Section(PI_SECTION_LINE))->GetLine().width, 100);
}

TEST_F(InspectorTest, APatternedTableLineWidensThinLines)
{
  g_piAutoUpdate = false;
  vkc::LINEITEM patterned;
  std::strcpy(patterned.name, "Railway");
  patterned.type = 3;
  // The answer 0 is the index of the new entry. The style 1000 chosen below refers to this first
  // table line, so the table must have been empty before.
  ASSERT_EQ(doc->GetLineStyleTable().Add(patterned), 0);
  Select(squares[0]);
  pane.Refresh(doc.get());
  auto* line = dynamic_cast<CPILineSection*>(Section(PI_SECTION_LINE));
  auto* style = dynamic_cast<vkpi::COptionTreeItemVKLine*>(line->GetPropItem(100));
  ASSERT_NE(style, nullptr);
  // The row's line is changed in place, which tells nobody; the commit that follows is what makes
  // the section react.
  style->Line().style = 1000;
  style->CommitChanges();
  EXPECT_EQ(line->GetLine().style, 1000);
  // The width was 10 from set-up. Choosing the patterned line raises it to 30, and the mask must
  // carry the width bit along with the style bit.
  EXPECT_EQ(line->GetLine().width, 30);
  EXPECT_EQ(line->GetChangeMask(), DWORD(PI_LINE_STYLE | PI_LINE_WIDTH));
  double shown = 0;
  ASSERT_TRUE(static_cast<vkpi::COptionTreeItemEdit*>(line->GetPropItem(102))->GetEditDouble(shown));
  // The width row shows inches: 30 units / 1000 per inch = 0.03.
  EXPECT_DOUBLE_EQ(shown, 0.03);
}

TEST_F(InspectorTest, AutoUpdateWritesEachRowInAnUndoStepOfItsOwn)
{
  g_piAutoUpdate = true;
  // Two squares are selected and squares[1] between them is not, so it shows whether an edit
  // spills over to its neighbours.
  Select(squares[0]);
  Select(squares[2]);
  pane.Refresh(doc.get());
  EditColor(PI_SECTION_FILL, 101, RGB(255, 0, 0));
  EXPECT_EQ(FillOf(squares[0]).fgColor, RGB(255, 0, 0));
  EXPECT_EQ(FillOf(squares[2]).fgColor, RGB(255, 0, 0));
  EXPECT_EQ(FillOf(squares[1]).fgColor, RGB(200, 200, 200));  // not selected
  EXPECT_EQ(UndoName(), "&Undo Edit Properties\tCtrl+Z");
  EditColor(PI_SECTION_LINE, 101, RGB(0, 0, 255));
  EXPECT_EQ(LineOf(squares[2]).color, RGB(0, 0, 255));
  EXPECT_TRUE(doc->IsModified());
  // With Auto Update on, each commit has already been written, so nothing waits for Apply.
  EXPECT_FALSE(pane.ApplyButton().IsWindowEnabled());
  // Two edits on two objects give two steps, not four: a step covers the whole selection. The
  // count has also undone both, which the next lines rely on.
  EXPECT_EQ(UndoSteps(), 2);
  EXPECT_EQ(FillOf(squares[0]).fgColor, RGB(200, 200, 200));
  EXPECT_EQ(LineOf(squares[2]).color, RGB(0, 0, 0));
}

TEST_F(InspectorTest, WithoutAutoUpdateApplyWritesEveryRowInOneStep)
{
  g_piAutoUpdate = false;
  Select(squares[1]);
  pane.Refresh(doc.get());
  EditColor(PI_SECTION_FILL, 101, RGB(255, 0, 0));
  EditColor(PI_SECTION_FILL, 102, RGB(0, 255, 0));
  EditColor(PI_SECTION_LINE, 101, RGB(0, 0, 255));
  EXPECT_EQ(FillOf(squares[1]).fgColor, RGB(200, 200, 200));  // nothing written yet
  EXPECT_TRUE(pane.ApplyButton().IsWindowEnabled());
  EXPECT_TRUE(pane.CancelButton().IsWindowEnabled());
  // Three rows from two sections go out with this click and must share a single undo step, counted
  // below.
  pane.ApplyButton().Click();
  EXPECT_EQ(FillOf(squares[1]).fgColor, RGB(255, 0, 0));
  EXPECT_EQ(FillOf(squares[1]).bgColor, RGB(0, 255, 0));
  EXPECT_EQ(LineOf(squares[1]).color, RGB(0, 0, 255));
  EXPECT_FALSE(pane.ApplyButton().IsWindowEnabled());
  // Apply again without a change records nothing.
  EXPECT_TRUE(pane.ApplyToSelection());
  EXPECT_EQ(UndoName(), "&Undo Edit Properties\tCtrl+Z");
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(FillOf(squares[1]).fgColor, RGB(200, 200, 200));
  EXPECT_EQ(LineOf(squares[1]).color, RGB(0, 0, 0));
}

TEST_F(InspectorTest, CancelDropsTheEdits)
{
  g_piAutoUpdate = false;
  Select(squares[1]);
  pane.Refresh(doc.get());
  EditColor(PI_SECTION_FILL, 101, RGB(255, 0, 0));
  pane.CancelButton().Click();
  EXPECT_FALSE(pane.HasPendingEdits());
  EXPECT_FALSE(pane.ApplyButton().IsWindowEnabled());
  // The row is looked up after the Cancel, so the check does not depend on a row pointer from
  // before it.
  auto* fg = dynamic_cast<vkpi::COptionTreeItemVKColor*>(Section(PI_SECTION_FILL)->GetPropItem(101));
  EXPECT_EQ(fg->GetColor(), RGB(200, 200, 200));
  EXPECT_EQ(FillOf(squares[1]).fgColor, RGB(200, 200, 200));
  // The edit never reached the object, so dropping it must not leave a step behind either.
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(InspectorTest, SwitchingAutoUpdateOnAppliesPendingEdits)
{
  g_piAutoUpdate = false;
  // The flag was changed behind the pane's back, so the box is brought into line by hand. SetCheck
  // sends no click notice. If the box were still checked, the click below would switch Auto Update
  // off instead of on.
  pane.AutoUpdateButton().SetCheck(0);
  Select(squares[1]);
  pane.Refresh(doc.get());
  EditColor(PI_SECTION_FILL, 101, RGB(255, 0, 0));
  pane.AutoUpdateButton().Click();  // an auto check box: now checked
  EXPECT_TRUE(g_piAutoUpdate);
  EXPECT_EQ(FillOf(squares[1]).fgColor, RGB(255, 0, 0));
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(InspectorTest, ASelectionChangeKeepsPendingEditsOnTheirObjects)
{
  g_piAutoUpdate = false;
  Select(squares[0]);
  pane.Refresh(doc.get());
  EditColor(PI_SECTION_FILL, 101, RGB(255, 0, 0));
  // The user clicks another object before Apply.
  squares[0]->m_flags &= ~DOF_SELECTED;
  // The selected flag was cleared directly, so the selection is marked stale for the next Refresh
  // to see the change.
  squares[0]->MarkSelectionStale();
  Select(squares[3]);
  // This Refresh first has to settle the waiting edit: it is written to squares[0], for which it
  // was made, as an undoable step, and not to the newly selected squares[3].
  pane.Refresh(doc.get());
  EXPECT_EQ(FillOf(squares[0]).fgColor, RGB(255, 0, 0));
  EXPECT_EQ(FillOf(squares[3]).fgColor, RGB(200, 200, 200));
  EXPECT_FALSE(pane.HasPendingEdits());
  EXPECT_EQ(UndoName(), "&Undo Edit Properties\tCtrl+Z");
}

TEST_F(InspectorTest, ALockedLayerShowsReadOnlyRows)
{
  // The lock comes before Refresh, so the rows are filled from an object that already may not be
  // edited.
  layer->SetLocked(true, false);
  Select(squares[0]);
  pane.Refresh(doc.get());
  ASSERT_GT(pane.Tree().GetSectionCount(), 0);
  EXPECT_TRUE(Section(PI_SECTION_FILL)->GetPropItem(101)->IsReadOnly());
  layer->SetLocked(false, false);
}

}  // namespace

namespace {

TEST_F(InspectorTest, PendingEditsOfAClosedDocumentAreLeftAlone)
{
  g_piAutoUpdate = false;
  Select(squares[0]);
  pane.Refresh(doc.get());
  EditColor(PI_SECTION_FILL, 101, RGB(255, 0, 0));
  ASSERT_TRUE(pane.HasPendingEdits());
  // The document closes while the edit waits for Apply.
  scope.reset();
  doc.reset();
  // The edit's target belonged to the document that is gone. The pane must drop the edit without
  // writing it, and forget the document too.
  pane.Refresh(nullptr);
  EXPECT_FALSE(pane.HasPendingEdits());
  EXPECT_EQ(pane.GetShownDocument(), nullptr);
  EXPECT_EQ(pane.GetTitle(), "Property Inspector - Nothing selected");
}

}  // namespace

namespace {

TEST_F(InspectorTest, HelpContextFollowsTheCurrentItemsSection)
{
  // 327862 is 0x50000 + 182, the fallback when no item is current. With a current item, the
  // section's id takes the place of 182.
  EXPECT_EQ(pane.GetFocusedHelpContext(), 327862u);  // no current item
  EXPECT_EQ(pane.FindSection(PI_SECTION_LINE), nullptr);  // empty tree
  Select(squares[1]);
  pane.Refresh(doc.get());
  ASSERT_GE(pane.Tree().GetSectionCount(), 2);
  // A change in a row of the fill section makes that row current.
  EditColor(PI_SECTION_FILL, 101, RGB(10, 20, 30));
  ASSERT_NE(pane.GetCurrentItem(), nullptr);
  EXPECT_NE(pane.GetCurrentItem()->GetParent(), nullptr);
  EXPECT_EQ(pane.GetFocusedHelpContext(), 0x50000u + PI_SECTION_FILL);
  EXPECT_EQ(pane.FindSection(PI_SECTION_FILL), pane.Tree().GetSection(1));
  EXPECT_EQ(pane.FindSection(PI_SECTION_LINE), pane.Tree().GetSection(0));
  EXPECT_EQ(pane.FindSection(9999), nullptr);

  // Hiding the area also gives up the current item, which is why the help context falls back to
  // 327862 below.
  pane.ShowInfoArea(false);
  // The pane itself is not on screen here: the windows' own shown state.
  EXPECT_FALSE(pane.ApplyButton().GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(pane.AutoUpdateButton().GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(pane.Tree().GetStyle() & WS_VISIBLE) << "the tree is one of the five";
  EXPECT_EQ(pane.GetCurrentItem(), nullptr);
  EXPECT_EQ(pane.GetFocusedHelpContext(), 327862u);
  pane.ShowInfoArea(true);
  EXPECT_TRUE(pane.ApplyButton().GetStyle() & WS_VISIBLE);
  EXPECT_TRUE(pane.Tree().GetStyle() & WS_VISIBLE);
}

TEST_F(InspectorTest, SetReadOnlyMarksEveryRowAndDisablesApplyAndCancel)
{
  Select(squares[1]);
  pane.Refresh(doc.get());
  pane.AutoUpdateButton().SetCheck(0);
  // SetCheck alone does not notify the pane, so the click notice is sent by hand. Unlike Click(),
  // it does not flip the box, and the handler finds it unchecked.
  pane.SendMessage(WM_COMMAND, MAKEWPARAM(CPropertyInspectorPane::kAutoUpdateId, BN_CLICKED), 0);
  EditColor(PI_SECTION_FILL, 101, RGB(10, 20, 30));
  // The pending edit has enabled Apply, so finding it disabled later is the work of SetReadOnly.
  EXPECT_TRUE(pane.ApplyButton().IsWindowEnabled());
  pane.SetReadOnly();
  int counts[2] = {0, 0};
  // The callback captures nothing and gets its counters through the LPARAM: counts[0] for items
  // visited, counts[1] for read-only ones. Returning 1 keeps the walk going.
  pane.Tree().EnumItems(nullptr, [](vkpi::COptionTree*, COptionTreeItem* item, LPARAM data) {
    auto* c = reinterpret_cast<int*>(data);
    ++c[0];
    if (item->IsReadOnly())
      ++c[1];
    return 1;
  }, reinterpret_cast<LPARAM>(counts));
  // More items than sections proves that the walk went down into the rows; otherwise equal counts
  // would say nothing about them.
  EXPECT_GT(counts[0], pane.Tree().GetSectionCount());
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_FALSE(pane.ApplyButton().IsWindowEnabled());
  EXPECT_FALSE(pane.CancelButton().IsWindowEnabled());
  // An answer of 0 stops the walk at once.
  int seen = 0;
  pane.Tree().EnumItems(nullptr, [](vkpi::COptionTree*, COptionTreeItem*, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 0;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, 1);
}

}  // namespace
