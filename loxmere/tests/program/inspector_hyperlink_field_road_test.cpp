// The Property Inspector's Hyperlink row in the program's main frame, off
// screen: an area picked in the map window, the row pressed in the tree, a
// link typed and ended with Enter or Tab, Esc putting the old text back,
// the browse button's file dialog and the edit's context menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "document/PlotDoc.h"
#include "inspector/InspectorItems.h"
#include "inspector/PropertyInspectorPane.h"
#include "inspector/tests/tracked_menu.h"
#include "inspector_rows.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

constexpr UINT kHyperlinkRow = 109, kUndo = 57643, kHyperlinkTool = 1046;
// The Edit menu's Undo text while the journal is empty. The tests compare against it to show that
// an action recorded nothing, or that the last step was taken back.
const char* const kNoUndo = "Can't &Undo\tCtrl+Z";

// Each test starts with one area picked alone, the inspector shown and an empty undo journal.
// Popup menus go through a hook that records them and answers with g_trackedChoice. Edits are made
// through the row's open field, then checked on the area's own link and on the Undo text.
class InspectorHyperlinkField : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(view, nullptr);
    oldHook = AfxSetPopupMenuHook(pitest::TrackedMenuHook);
    // The recorded menu and the choice are globals shared with other tests, so what an earlier one
    // left is dropped here. A choice of 0 picks no entry.
    pitest::g_trackedMenu.clear();
    pitest::g_trackedChoice = 0;
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    pane = CPropertyInspectorPane::GetInstance();
    ASSERT_NE(pane, nullptr);
    area = lxtest::PageBox(doc, 0.3, 0.3, 0.2, 0.2);
    ASSERT_NE(area, nullptr);
    // Cleared first, so that the selection asserted below can only come from the click in Pick.
    doc->GetActiveLayer()->GetDisplayList()->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    CSplashWnd::HideSplash();
    Pick();
    ASSERT_TRUE(area->IsSelected());
    // Making the area must not count as a step, otherwise the later checks for one step or none
    // would mean nothing.
    ASSERT_EQ(UndoMenuText(), kNoUndo);
  }
  // The select tool picks the area in the map window.
  void Pick()
  {
    // The box starts at 0.3 and is 0.2 wide and high, so 0.3 + 0.2 / 2 = 0.4 is its middle.
    lxtest::Click(view, lxtest::DevicePoint(view, lxtest::PagePoint(doc, 0.4, 0.4)));
    AfxPumpMessages();
    EXPECT_TRUE(area->IsSelected());
  }
  void TearDown() override
  {
    AfxSetPopupMenuHook(oldHook);
    ProgramFixture::TearDown();
  }
  // Looked up afresh on each call, since the tests ask again after a commit, an undo or a new pick
  // instead of relying on an earlier pointer. Null when the section or the row is not shown, or
  // when the row is of another class.
  CLXOptionTreeItemHyperlink* Row()
  {
    CLXPISection* section = lxtest::InspectorSection(PI_SECTION_DESCRIPTION);
    return section ? dynamic_cast<CLXOptionTreeItemHyperlink*>(section->GetPropItem(kHyperlinkRow)) : nullptr;
  }
  // The row pressed where its value shows: the tree opens its field.
  CLXOptionTreeItemHyperlink* OpenRow()
  {
    CLXOptionTreeItemHyperlink* row = Row();
    EXPECT_NE(row, nullptr) << "the inspector shows the area's Hyperlink row";
    // EXPECT only records the failure, and ASSERT cannot be used in a function that returns a
    // value, so the null goes back to the caller, which asserts on it.
    if (!row)
      return nullptr;
    const RECT r = row->GetValueRect();
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The tree's own hit test must name this row at the point, so a press that lands elsewhere is
    // told apart from a field that does not open.
    EXPECT_EQ(pane->Tree().FindItem(at), row);
    lxtest::ClickChildAt(&pane->Tree(), at);  // the tree's canvas under the point
    AfxPumpMessages();
    EXPECT_TRUE(row->HasFieldWindow()) << "the press opened the field";
    return row;
  }
  static bool Grey(const std::string& text) { return pitest::TrackedEntryGrey(text); }
  // The area given the link, shown again by the inspector.
  void ShowLink(const char* link)
  {
    // Set on the object itself and not through the row, so no undo step arises: the Esc test still
    // expects kNoUndo afterwards. The pane was filled before the link was set, hence the refresh.
    area->AssignHyperlink(link);
    pane->Refresh(doc);
    AfxPumpMessages();
  }
  std::string Link() const { return area->HyperlinkStr.GetString(); }

  AfxPopupMenuHook oldHook = nullptr;
  CPropertyInspectorPane* pane = nullptr;
  DL_Area* area = nullptr;
};

TEST_F(InspectorHyperlinkField, ALinkTypedAndEndedWithEnterIsOneStepThatUndoTakesBack)
{
  CMessageLoopInput loop(&g_app);  // the keys reach the program as in its message loop
  EXPECT_FALSE(Enabled(kHyperlinkTool)) << "no object has a link yet";
  CLXOptionTreeItemHyperlink* row = OpenRow();
  ASSERT_NE(row, nullptr);
  // A key of 0 with a text types the text; a key code alone, as on the next line, presses that
  // key.
  row->KeyInEdit(0, "http://example.org/maps");
  row->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_EQ(Link(), "http://example.org/maps") << "Enter ends the field without a character of its own";
  ASSERT_NE(Row(), nullptr);
  EXPECT_FALSE(Row()->HasFieldWindow());
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
  EXPECT_TRUE(Enabled(kHyperlinkTool)) << "the Hyperlink tool has a link to follow";
  ChooseFromMenu("Edit", kUndo);
  EXPECT_EQ(Link(), "");
  // The replay's refresh leaves nothing selected; picked again, the area
  // shows its link gone.
  Pick();
  ASSERT_NE(Row(), nullptr);
  EXPECT_STREQ(Row()->GetFieldText().GetString(), "");
}

TEST_F(InspectorHyperlinkField, TabEndsTheFieldTooAndAnUnchangedTextIsNoStep)
{
  CMessageLoopInput loop(&g_app);
  CLXOptionTreeItemHyperlink* row = OpenRow();
  ASSERT_NE(row, nullptr);
  row->KeyInEdit(0, "C:\\maps\\notes.doc|Notes");
  row->KeyInEdit(VK_TAB);
  AfxPumpMessages();
  // The link is kept as typed, with the bar and what follows it.
  EXPECT_EQ(Link(), "C:\\maps\\notes.doc|Notes");
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
  ChooseFromMenu("Edit", kUndo);
  EXPECT_EQ(Link(), "");
  ChooseFromMenu("Edit", 57644);  // Redo
  EXPECT_EQ(Link(), "C:\\maps\\notes.doc|Notes");
  // Opened again and ended with nothing typed: nothing changes.
  const std::string undo = UndoMenuText();
  Pick();
  row = OpenRow();
  ASSERT_NE(row, nullptr);
  row->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_EQ(UndoMenuText(), undo);
  // Two steps of the same name would leave the same menu text, so the comparison above cannot rule
  // out a second one. A single Undo that empties both the link and the journal does.
  ChooseFromMenu("Edit", kUndo);
  EXPECT_EQ(Link(), "") << "one Undo takes the only step back";
  EXPECT_EQ(UndoMenuText(), kNoUndo);
}

TEST_F(InspectorHyperlinkField, PressingAnotherRowEndsTheFieldWithItsText)
{
  CMessageLoopInput loop(&g_app);
  CLXOptionTreeItemHyperlink* row = OpenRow();
  ASSERT_NE(row, nullptr);
  row->KeyInEdit(0, "http://example.org/other");
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_DESCRIPTION);
  ASSERT_NE(section, nullptr);
  vkpi::COptionTreeItem* attribute = section->GetPropItem(107);  // "Attrib 1"
  ASSERT_NE(attribute, nullptr);
  const RECT r = attribute->GetValueRect();
  // No key ends the field here; the press on the other row alone must commit the text.
  lxtest::ClickChildAt(&pane->Tree(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  AfxPumpMessages();
  EXPECT_EQ(Link(), "http://example.org/other");
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
  ASSERT_NE(Row(), nullptr);
  EXPECT_FALSE(Row()->HasFieldWindow());
}

TEST_F(InspectorHyperlinkField, EscPutsTheOldTextBackAndChangesNothing)
{
  ShowLink("http://example.org/old");
  CMessageLoopInput loop(&g_app);
  CLXOptionTreeItemHyperlink* row = OpenRow();
  ASSERT_NE(row, nullptr);
  row->KeyInEdit(0, "x");
  // Shows that the typing reached the field; without it the checks after Esc would also pass if
  // nothing had been typed.
  ASSERT_STRNE(row->GetFieldText().GetString(), "http://example.org/old");
  row->KeyInEdit(VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(Link(), "http://example.org/old");
  ASSERT_NE(Row(), nullptr);
  EXPECT_STREQ(Row()->GetFieldText().GetString(), "http://example.org/old");
  EXPECT_EQ(UndoMenuText(), kNoUndo);
}

TEST_F(InspectorHyperlinkField, TheBrowseButtonOffersNoNameForAWebAddressAndTakesTheChosenDocument)
{
  ShowLink("http://example.org/old");
  CMessageLoopInput loop(&g_app);
  CLXOptionTreeItemHyperlink* row = OpenRow();
  ASSERT_NE(row, nullptr);
  // Cancelled: the text and the map stay as they were.
  std::string offered = "unset", defExt;
  std::vector<std::string> filters;
  // Queued before the button is pressed, because the dialog is modal and the press does not return
  // until something ends it. The action reads the dialog's settings into the locals, then cancels
  // it.
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(dialog, nullptr);
    offered = dialog->GetFileNameText().GetString();
    for (const CString& f : dialog->GetFilterTexts())
      filters.push_back(f.GetString());
    defExt = dialog->GetDefExt().GetString();
    dialog->EndDialog(IDCANCEL);
  });
  row->ClickButton();
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the button opened the file dialog";
  EXPECT_EQ(offered, "");
  EXPECT_EQ(filters, (std::vector<std::string>{"MS Document Files (*.doc)", "*.doc", "All Files (*.*)", "*.*"}));
  EXPECT_EQ(defExt, "doc");
  EXPECT_EQ(Link(), "http://example.org/old");
  EXPECT_EQ(UndoMenuText(), kNoUndo);
  // A document chosen: it becomes the area's link in one step.
  const std::filesystem::path chosen = programDir / "chosen.doc";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // dialog is asked for it.
  std::ofstream(chosen) << "notes";
  row = Row();
  ASSERT_NE(row, nullptr);
  // The test accepts the field either open or closed after the cancelled dialog, and opens it only
  // when needed.
  if (!row->HasFieldWindow())
    row = OpenRow();
  ASSERT_NE(row, nullptr);
  AfxQueueModalAction(lxtest::ChooseFile(chosen.string()));
  row->ClickButton();
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Compared as paths, so a mere difference in spelling, such as a doubled separator, does not
  // fail the test.
  EXPECT_EQ(std::filesystem::path(Link()), chosen);
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
  ChooseFromMenu("Edit", kUndo);
  EXPECT_EQ(Link(), "http://example.org/old");
}

TEST_F(InspectorHyperlinkField, TheEditsMenuGreysWhatCannotBeDone)
{
  // Emptied so that the state of Paste does not depend on what was copied before the test.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  ShowLink("http://example.org/ks");
  CMessageLoopInput loop(&g_app);
  CLXOptionTreeItemHyperlink* row = OpenRow();
  ASSERT_NE(row, nullptr);
  row->EditSetSel(0, 0);
  row->ContextMenuInEdit();
  // Asserted before the loop, which indexes the recorded entries 0 to 5.
  ASSERT_EQ(pitest::g_trackedMenu.size(), 6u);
  const std::vector<std::string> order = {"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete", "Select &All"};
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(pitest::g_trackedMenu[i].text, order[i]);
  // Nothing selected and nothing on the clipboard: all grey.
  for (const std::string& entry : order)
    EXPECT_TRUE(Grey(entry)) << entry;
  // A selection copied with the menu: Cut, Copy and Delete are offered,
  // then Paste and Select All with text on the clipboard.
  row->EditSetSel(0, 7);
  // The hook answers the next menu with Copy. The entries checked after it are those recorded as
  // that menu opened, before the copy took effect, so Paste is left for the following menu.
  pitest::g_trackedChoice = CLXItemEditCtrl::kCopy;
  row->ContextMenuInEdit();
  for (const char* entry : {"Cu&t", "&Copy", "&Delete"})
    EXPECT_FALSE(Grey(entry)) << entry;
  // Copy leaves the selection in place, so Delete now removes those same 7 characters.
  pitest::g_trackedChoice = CLXItemEditCtrl::kClear;
  row->ContextMenuInEdit();
  EXPECT_FALSE(Grey("&Paste"));
  EXPECT_FALSE(Grey("Select &All"));
  EXPECT_STREQ(row->GetFieldText().GetString(), "example.org/ks");
  // Back to no choice, so that a later menu does not run Delete again.
  pitest::g_trackedChoice = 0;
  row->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_EQ(Link(), "example.org/ks") << "the edit's Delete reached the area through Enter";
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
}

}  // namespace
