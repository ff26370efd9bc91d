// The selection dialogs through the map window's commands: Select by kind,
// Select/Deselect from List (also from a refined block selection), Move or
// Copy to Layer, and Rotate; each read back from the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "tools/RubberRectTool.h"
#include "tools/SelectionDialogs.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
using tools_test::AddSquare;

// Settings the dialogs write, marked "+" for the test and put back after.
constexpr int kSettings[] = {DS_selArea, DS_selArea + 1,  DS_selArea + 2,  DS_selArea + 3,  DS_selArea + 4,
                             DS_selArea + 5, DS_selArea + 6,  DS_selArea + 7,  DS_selArea + 8,  DS_selArea + 9,
                             DS_selArea + 10, DS_selArea + 11, DS_selArea + 12, DS_selArea + 13, DS_selArea + 14,
                             DS_sbiFlags, DS_arRotation};
// The size comes from the table, so a setting added above is saved, cleared and restored without
// touching the loops.
constexpr int kSettingCount = sizeof kSettings / sizeof kSettings[0];

// Tests queue an action for the next modal dialog and only then send the command. The command
// returns after the dialog has ended, so an action queued later would miss it.
class SelectionDialogsTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The whole record is copied before its flags and isSet change, because TearDown assigns it
    // back as one value.
    for (int i = 0; i < kSettingCount; ++i) {
      saved[i] = g_defaultSettings[kSettings[i]];
      g_defaultSettings[kSettings[i]].flags = DSMARK_RUN;
      g_defaultSettings[kSettings[i]].isSet = false;  // a fresh settings file
    }
    // TearDown puts back 1, not a saved value, so the fixture relies on 1 being the state between
    // tests.
    g_nonInteractive = 0;
    // The left edges are 1000, 2500, 4000, 5500 and 7000 and the sides 1000, which leaves gaps of
    // 500 between neighbours.
    for (int i = 0; i < 5; ++i) squares.push_back(AddSquare(List(), 1000 + 1500 * i, 1000, 1000));
    // The tests compare exact lists of selected indexes, so they must begin with an empty
    // selection.
    List()->DeselectAll(false, false);
  }
  void TearDown() override
  {
    g_nonInteractive = 1;
    for (int i = 0; i < kSettingCount; ++i) g_defaultSettings[kSettings[i]] = saved[i];
    MapWindowTest::TearDown();
  }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  // Highlights the list rows of the given square indexes.
  static void Highlight(CWnd* d, const std::vector<DisplayObject*>& objects)
  {
    // A failed assertion here returns from Highlight only; the calling action goes on.
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(104));
    ASSERT_NE(list, nullptr);
    // Index -1 addresses all rows. Clearing first makes the highlight exactly the given objects,
    // also when the dialog opened with rows highlighted; an empty vector leaves none.
    list->SetItemState(-1, 0, LVIS_SELECTED);
    // Rows are matched by the object pointer in their item data, because row order need not follow
    // the order of the squares.
    for (int i = 0; i < list->GetItemCount(); ++i)
      if (std::find(objects.begin(), objects.end(), reinterpret_cast<DisplayObject*>(list->GetItemData(i))) !=
          objects.end())
        list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // Entry i belongs to kSettings[i].
  DefaultSetting saved[kSettingCount];
  // Position i is also the index that SelectedIndexes reports for that square.
  std::vector<DisplayObject*> squares;
};

TEST_F(SelectionDialogsTest, SelectByKindStartsWithoutIdLabelsAndRemembersTheChoice)
{
  squares[4]->m_flags |= DOF_HIDDEN;
  std::vector<UINT> states;
  // Capturing a local by reference is sound because the action runs inside Command, while states
  // still exists.
  AfxQueueModalAction([&states](CWnd* d) {
    // Button 100 + k stands for bit k of the stored mask, so the fifteen buttons are 100 to 114.
    for (int k = 0; k < 15; ++k) states.push_back(d->IsDlgButtonChecked(100 + k));
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1014);
  ASSERT_EQ(states.size(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(states[k], k == 10 || k == 11 ? 0u : 1u) << k;
  // every shown area selected, the hidden one not
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1, 2, 3}));
  // Clear All, then only curves: no area stays selected; the choice is kept
  AfxQueueModalAction([](CWnd* d) {
    // 120 unticks all the kinds, so ticking 101 afterwards leaves it as the only choice.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(120, 0), 0);
    d->CheckDlgButton(101, BST_CHECKED);
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1014);
  // The squares are areas. An empty result also shows that the four selected by the first run were
  // dropped, not added to.
  EXPECT_TRUE(SelectedIndexes().empty());
  // Button 101 is bit 1, so the mask is 2.
  EXPECT_EQ(ReadSelectKindMask(), 1u << 1);
  // Without this the second reading would be appended and the size would be 30.
  states.clear();
  AfxQueueModalAction([&states](CWnd* d) {
    for (int k = 0; k < 15; ++k) states.push_back(d->IsDlgButtonChecked(100 + k));
    // The third opening only reads the buttons; cancelling avoids another selection.
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  Command(1014);
  ASSERT_EQ(states.size(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(states[k], k == 1 ? 1u : 0u) << k;
}

TEST_F(SelectionDialogsTest, ObjectsWithoutIdsAreListedByPositionInSortedOrder)
{
  std::vector<ObjectListEntry> entries;
  for (DisplayObject* o : squares) EXPECT_TRUE(InsertObjectEntrySorted(entries, o));
  ASSERT_EQ(entries.size(), squares.size());
  // Equal neighbours are allowed, since two objects may have the same text.
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(entries[i - 1].second, entries[i].second);
  for (const auto& e : entries) {
    EXPECT_EQ(e.second.front(), '{');
    EXPECT_EQ(e.second.back(), '}');
  }
  // an equal text goes before the first equal one
  InsertObjectEntrySorted(entries, squares[2]);
  // The object is now listed twice and the search finds the earlier entry. Its successor must
  // carry the same text, which also makes first + 1 valid to read.
  const auto first = std::find_if(entries.begin(), entries.end(),
                                  [&](const ObjectListEntry& e) { return e.first == squares[2]; });
  ASSERT_NE(first, entries.end());
  EXPECT_EQ(first->second, (first + 1)->second);
  // A null object is refused with false.
  EXPECT_FALSE(InsertObjectEntrySorted(entries, nullptr));
}

TEST_F(SelectionDialogsTest, NonAccumulativeDeselectKeepsEveryOtherObjectSelected)
{
  AfxQueueModalAction([this](CWnd* d) {
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(104));
    EXPECT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(list->GetColumnCount(), 4);
    EXPECT_EQ(d->IsDlgButtonChecked(103), static_cast<UINT>(BST_CHECKED));  // sbiFlags 2: accumulative
    Highlight(d, {squares[1], squares[3]});
    // CheckDlgButton changes just the button it names, so 101 has to be cleared by hand when 102
    // is set.
    d->CheckDlgButton(101, BST_UNCHECKED);
    d->CheckDlgButton(102, BST_CHECKED);
    d->CheckDlgButton(103, BST_UNCHECKED);
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1016);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Nothing was selected before. Deselecting 1 and 3 without accumulation therefore selects the
  // complement, 0, 2 and 4.
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 2, 4}));
  uint16_t flags = 0;
  // The fallback 2 is the accumulative flag, so a choice that was not stored would read back as 2
  // and fail the comparison.
  GetDefSetUShort(DS_sbiFlags, 2, flags, DSCHECK_ANY, 0, 0);
  EXPECT_EQ(flags, SBI_DESELECT);
}

TEST_F(SelectionDialogsTest, AccumulativeSelectAddsAndApplyWithNothingHighlightedChangesNothing)
{
  squares[0]->Select(0, false, false);
  AfxQueueModalAction([this](CWnd* d) {
    Highlight(d, {});
    d->SendMessage(WM_COMMAND, MAKEWPARAM(12321, 0), 0);  // Apply with nothing: nothing
    // Apply leaves the dialog open, so the selection can be read in the middle of the action.
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{0});
    Highlight(d, {squares[2]});
    // Accumulation keeps square 0 and adds square 2; without it square 0 would be lost.
    d->CheckDlgButton(103, BST_CHECKED);
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1016);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 2}));
  // Deselect All Items then OK: nothing applied
  AfxQueueModalAction([](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(105, 0), 0);
    // All five rows are highlighted first, so that 108 has something to clear.
    EXPECT_EQ(static_cast<CListCtrl*>(d->GetDlgItem(104))->GetSelectedCount(), 5);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(108, 0), 0);
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1016);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 2}));
}

TEST_F(SelectionDialogsTest, ARefinedBlockSelectionListsTheRectangleAllHighlighted)
{
  // -1 is no possible row count, so a dialog that did not open cannot pass for an empty one.
  int listed = -1;
  AfxQueueModalAction([&listed](CWnd* d) {
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(104));
    listed = list->GetItemCount();
    EXPECT_EQ(list->GetSelectedCount(), listed);
    static_cast<CDialog*>(d)->OnOK();
  });
  StartBlockSelectTool(true);
  // The right side, 5300, lies between the end of square 2 at 5000 and the start of square 3 at
  // 5500.
  lxtest::Drag(&view, Device(500, 500), Device(5300, 2500));  // squares 0, 1 and 2 inside
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SelectionDialogsTest, TheLayerListNeverOffersTheActiveLockedOrPrismLayer)
{
  PlotLayer* active = doc->GetActiveLayer();
  PlotLayer* plain = doc->m_layers.AddLayer("Plain", false);
  PlotLayer* locked = doc->m_layers.AddLayer("Locked", false);
  locked->SetLocked(true, false);
  PlotLayer* prism = doc->m_layers.AddLayer("Prism", false);
  prism->SetMapType(MAP_PRISM);
  PlotLayer* top = doc->m_layers.AddLayer("Top", false);
  // Adding layers must not change the active one: the squares are on it, and the move starts from
  // it.
  ASSERT_EQ(doc->GetActiveLayer(), active);
  squares[1]->Select(0, false, false);
  squares[3]->Select(0, false, false);
  std::vector<std::string> offered;
  std::string caption, text;
  AfxQueueModalAction([&](CWnd* d) {
    CString c;
    d->GetWindowText(c);
    caption = c.c_str();
    d->GetDlgItemText(3761, c);
    text = c.c_str();
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(100));
    EXPECT_EQ(combo->GetCurSel(), 0);
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString s;
      combo->GetLBText(i, s);
      offered.push_back(s.c_str());
    }
    // The newest layer comes first after "[New Layer]", so "Top" is row 1 and "Plain" row 2.
    combo->SetCurSel(2);  // "Plain"
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1012);
  EXPECT_EQ(caption, "Move to Layer");
  EXPECT_EQ(text, std::string("Move selected objects from: \"") + active->GetName().c_str() + "\"");
  EXPECT_EQ(offered, (std::vector<std::string>{"[New Layer]", "Top", "Plain"}));
  EXPECT_EQ(plain->GetDisplayList()->GetCount(), 2);
  EXPECT_EQ(List()->GetCount(), 3);
  // An empty "Top" shows that the chosen row was not taken one off.
  EXPECT_EQ(top->GetDisplayList()->GetCount(), 0);
  ASSERT_TRUE(UndoLastTransaction());  // one step
  EXPECT_EQ(plain->GetDisplayList()->GetCount(), 0);
  EXPECT_EQ(List()->GetCount(), 5);
  // Copy to a new layer: the caption says so, the objects stay
  List()->SelectAll();
  const int layersBefore = static_cast<int>(doc->m_layers.GetCount());
  AfxQueueModalAction([&caption](CWnd* d) {
    CString c;
    d->GetWindowText(c);
    caption = c.c_str();
    static_cast<CDialog*>(d)->OnOK();  // "[New Layer]"
  });
  Command(1011);
  EXPECT_EQ(caption, "Copy to Layer");
  EXPECT_EQ(static_cast<int>(doc->m_layers.GetCount()), layersBefore + 1);
  EXPECT_EQ(List()->GetCount(), 5);
  EXPECT_EQ(doc->m_layers.GetLastLayer()->GetDisplayList()->GetCount(), 5);
}

TEST_F(SelectionDialogsTest, TheRotateDialogStoresMinusNinetyAs270AndTurnsTheSelection)
{
  EXPECT_FALSE(RotateCommand(doc.get(), 1074));  // nothing selected: no dialog
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  DL_Area* wide = tools_test::AddSquare(List(), 2000, 4000, 2000);
  // make it 4000 x 2000 about its centre
  {
    // The square spans 2000 to 4000 in x; widening it to 1000 to 5000 keeps the centre at 3000.
    const RECT from = wide->m_bounds;
    const RECT to{from.left - 1000, from.top, from.right + 1000, from.bottom};
    // MoveResizeSelection works on the selection, so only the wide area may be in it.
    List()->DeselectAll(false, false);
    wide->Select(0, false, false);
    List()->MoveResizeSelection(&from, &to, false, true, false, false);
  }
  const RECT before = wide->m_bounds;
  ASSERT_EQ(before.right - before.left, 4000);
  bool pivotShown = false;
  AfxQueueModalAction([&pivotShown](CWnd* d) {
    pivotShown = d->IsDlgButtonChecked(102) == BST_CHECKED;
    d->SetDlgItemText(100, "-90");
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1074);
  EXPECT_TRUE(pivotShown);
  double stored = 0;
  // The wide range keeps the read from rejecting or limiting the value: -90 + 360 gives 270.
  GetDefSetDouble(DS_arRotation, 0, stored, DSCHECK_ANY, -1e308, 1e308);
  EXPECT_EQ(stored, 270.0);
  const RECT after = wide->m_bounds;
  // A quarter turn swaps 4000 x 2000 into 2000 x 4000; the tolerance of 2 covers rounding to whole
  // units.
  EXPECT_NEAR(after.right - after.left, 2000, 2);
  EXPECT_NEAR(after.bottom - after.top, 4000, 2);
  EXPECT_NEAR((after.left + after.right) / 2.0, (before.left + before.right) / 2.0, 2);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(wide->m_bounds.right - wide->m_bounds.left, 4000);
  // the next opening shows the stored angle and the pivot choice of the run
  List()->DeselectAll(false, false);
  wide->Select(0, false, false);
  std::string angle;
  AfxQueueModalAction([&angle](CWnd* d) {
    CString s;
    d->GetDlgItemText(100, s);
    angle = s.c_str();
    d->CheckDlgButton(102, BST_UNCHECKED);
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1074);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(angle, "270");
  EXPECT_FALSE(RotatePivotFlag());
  // The flag lives for the whole run and is not among the saved settings, so it is put back here
  // for later tests.
  RotatePivotFlag() = true;
}
}  // namespace
