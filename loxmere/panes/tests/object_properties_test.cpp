// The attributes of map objects: multi-assign numbering, Redefine swaps,
// clears and worksheet columns, the description page's IDs, the dialogs
// 627 and 581 on their controls, and the curve's properties sheet hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "shell/FileNameEdit.h"
#include "link/tests/link_support.h"
#include "link/WorksheetLinks.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "panes/ObjectProperties.h"
#include "panes/tests/panes_test_support.h"

namespace {

using panetest::UndoText;

// Fixture for all the tests here. It adds the window system and an optional worksheet to the
// document, layer and selection helpers of LinkFixture.
class AttributesTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    // Several tests create real dialogs and sheets, so the window system has to be up before a
    // test body runs.
    AfxEnsureWindowSystem();
  }
  void TearDown() override
  {
    // The worksheet is released while the layer still exists, so this comes before the base
    // teardown. Tests that never set the pointer skip it.
    if (worksheet)
      layer->ReleaseWorksheets(false);
    LinkFixture::TearDown();
  }
  // Reads one attribute kind from the objects in the order given, so a whole selection can be
  // compared with one vector.
  std::vector<std::string> Values(const std::vector<DL_Area*>& objects, int kind)
  {
    std::vector<std::string> out;
    for (DL_Area* o : objects)
      out.push_back(GetObjectAttribute(o, kind).GetString());
    return out;
  }
  LXWksDoc* worksheet = nullptr;
};

TEST_F(AttributesTest, MultiAssignNumbersTheSelectedObjectsInListOrder)
{
  std::vector<DL_Area*> areas = {AddArea(nullptr, 0), AddArea(nullptr, 200), AddArea(nullptr, 400)};
  // a selected text between them takes no ID and no number
  DL_Text* text = MakeTextObject(DOK_TEXT, "note", RECT{0, 0, 50, 20});
  // The text sits in the list right behind the first area. If it used up a number, the second area
  // would get A3x instead of A2x.
  layer->GetDisplayList()->InsertAfter(layer->GetDisplayList()->FindObject(areas[0]), text);
  for (DisplayObject* o : std::vector<DisplayObject*>{areas[0], areas[1], areas[2], text})
    Select(o);
  AttributeAssignSpecs specs;
  // With prefix A, start 1 and suffix x, the three areas become A1x, A2x and A3x.
  specs[AttrPID] = {true, "A", 1, "x"};
  // A start of -1 means no number, so all the areas get the bare prefix B.
  specs[AttrAttrib1] = {true, "B", -1, ""};
  // Four objects are selected, but the result counts only the three that took an ID.
  ASSERT_EQ(ApplyMultiAssign(doc.get(), specs), 3);
  EXPECT_EQ(Values(areas, AttrPID), (std::vector<std::string>{"A1x", "A2x", "A3x"}));
  EXPECT_EQ(Values(areas, AttrAttrib1), (std::vector<std::string>{"B", "B", "B"}));
  EXPECT_TRUE(GetObjectAttribute(text, AttrPID).IsEmpty());
  EXPECT_NE(UndoText().find("Edit Properties"), std::string::npos);
  // One undo has to take back both attributes on all three areas, which shows that the whole
  // assignment is a single step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Values(areas, AttrPID), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Values(areas, AttrAttrib1), (std::vector<std::string>{"", "", ""}));
  // nothing selected: nothing happens
  layer->GetDisplayList()->DeselectAll(false, false);
  EXPECT_EQ(ApplyMultiAssign(doc.get(), specs), 0);
}

TEST_F(AttributesTest, RedefineSwapsPidAndSidAndClearsWithTheEmptySource)
{
  std::vector<DL_Area*> areas = {AddArea("P1", 0), AddArea("P2", 200)};
  for (DL_Area* a : areas) {
    Select(a);
    // Builds the SID from the digits of the PID: P1 loses its first letter and becomes S1, P2
    // becomes S2.
    RedefineAttribute(layer, a, ("S" + std::string(GetObjectAttribute(a, AttrPID).GetString()).substr(1)).c_str(),
                      AttrSID, nullptr);
  }
  ASSERT_EQ(Values(areas, AttrSID), (std::vector<std::string>{"S1", "S2"}));
  // The position in the array is the attribute to be written, the entry is where its value comes
  // from. Here the PID reads the SID and the SID reads the PID, while the other three point at
  // themselves and stay as they are.
  AttributeSources swap = {AttrSID, AttrPID, AttrAttrib1, AttrAttrib2, AttrHyperlink};
  ASSERT_TRUE(RedefineNeedsWork(swap, GetUsedAttributes(doc.get())));
  ASSERT_TRUE(RedefineAttributesApply(doc.get(), swap));
  // A swap needs both old values read before either is written. Writing the PID first and then
  // reading it for the SID would leave S1 in both.
  EXPECT_EQ(Values(areas, AttrPID), (std::vector<std::string>{"S1", "S2"}));
  EXPECT_EQ(Values(areas, AttrSID), (std::vector<std::string>{"P1", "P2"}));
  // clearing the PID source removes the labels
  AttributeSources clear = {kSourceEmpty, AttrSID, AttrAttrib1, AttrAttrib2, AttrHyperlink};
  ASSERT_TRUE(RedefineAttributesApply(doc.get(), clear));
  for (DL_Area* a : areas)
    EXPECT_EQ(a->GetPIDLabel(), nullptr);
  // nothing to do: the sources are the kinds themselves
  AttributeSources same = {kSourceEmpty, AttrSID, AttrAttrib1, AttrAttrib2, AttrHyperlink};
  // The PID source is still empty here, but the clear above left no PID in use, so emptying it
  // again is no work. The used attributes are read afresh for this reason.
  EXPECT_FALSE(RedefineNeedsWork(same, GetUsedAttributes(doc.get())));
}

TEST_F(AttributesTest, RedefineFromAWorksheetColumnSkipsObjectsWithoutARow)
{
  worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  linktest::Fill(worksheet, {{"ID", "Name"}, {"A1", "North"}, {"A2", "South"}});
  layer->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/s.csv", true);
  // Column 0 holds the IDs that the objects' PIDs are looked up in.
  layer->m_idColumn = 0;
  // Z9 has no row in the sheet and stands between two areas that do, so a missing row must neither
  // stop the loop nor shift the values.
  std::vector<DL_Area*> areas = {AddArea("A1", 0), AddArea("Z9", 200), AddArea("A2", 400)};
  areas[1]->Attrib1 = "kept";
  for (DL_Area* a : areas)
    Select(a);
  // Columns are counted from kSourceFirstColumn, so adding 1 picks the Name column. A1 then gets
  // North and A2 gets South, while Z9 keeps the text it had.
  AttributeSources fromColumn = {AttrPID, kSourceEmpty, kSourceFirstColumn + 1, AttrAttrib2, AttrHyperlink};
  ASSERT_TRUE(RedefineAttributesApply(doc.get(), fromColumn));
  EXPECT_EQ(Values(areas, AttrAttrib1), (std::vector<std::string>{"North", "kept", "South"}));
}

TEST_F(AttributesTest, TheDescriptionPageChangesOnlyWhatDiffers)
{
  DL_Area* area = AddArea("P1");
  CObjectPropSheet sheet(nullptr, 0, "Object Properties");
  // The page's fields are filled from the object without opening a window, and the test edits
  // those members directly.
  sheet.LoadFrom(area);
  EXPECT_STREQ(sheet.DescriptionPage().m_pid.GetString(), "P1");
  // the same PID records nothing
  const std::string before = UndoText();
  {
    CUndoScope undo(7326);
    const bool changed = CObjectPropSheet::ApplyIDs(sheet.DescriptionPage(), area);
    EXPECT_FALSE(changed);
    // The result of ApplyIDs decides whether the scope leaves an undo step. With false the undo
    // text must stay as it was.
    undo.End(changed);
  }
  EXPECT_EQ(UndoText(), before);
  // a new PID and attribute
  sheet.DescriptionPage().m_pid = "P7";
  sheet.DescriptionPage().m_attrib2 = "east";
  {
    CUndoScope undo(7326);
    const bool changed = CObjectPropSheet::ApplyIDs(sheet.DescriptionPage(), area);
    EXPECT_TRUE(changed);
    undo.End(changed);
  }
  EXPECT_STREQ(GetObjectAttribute(area, AttrPID).GetString(), "P7");
  EXPECT_STREQ(area->Attrib2.GetString(), "east");
  // The PID and the second attribute were changed inside one scope, so a single undo restores
  // both.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_STREQ(GetObjectAttribute(area, AttrPID).GetString(), "P1");
  EXPECT_TRUE(area->Attrib2.IsEmpty());
}

TEST_F(AttributesTest, TheMultiAssignDialogShowsWhatIsAssignedAndAppliesItsFields)
{
  // One area with a PID and one without is enough for the "Some selected objects" wording. Neither
  // has an SID.
  std::vector<DL_Area*> areas = {AddArea("P1", 0), AddArea(nullptr, 200)};
  for (DL_Area* a : areas)
    Select(a);
  CMultiAssignIDDlg dialog(doc.get());
  ASSERT_TRUE(dialog.Create(627, nullptr));
  CString status;
  dialog.GetDlgItemText(110, status);
  EXPECT_STREQ(status.GetString(), "Some selected objects have been assigned PID already.");
  // An attribute already in use starts unchecked with its prefix field disabled, so that existing
  // IDs aren't overwritten by default. The unused SID starts checked.
  EXPECT_EQ(dialog.IsDlgButtonChecked(105), 0u);
  EXPECT_FALSE(dialog.GetDlgItem(125)->IsWindowEnabled());
  dialog.GetDlgItemText(111, status);
  EXPECT_STREQ(status.GetString(), "No selected objects have been assigned SID yet.");
  EXPECT_EQ(dialog.IsDlgButtonChecked(106), 1u);
  CString start;
  dialog.GetDlgItemText(120, start);
  EXPECT_STREQ(start.GetString(), "0");
  // only the SID: prefix S, numbers from 5
  for (UINT id : {107u, 108u, 109u})
    dialog.CheckDlgButton(id, 0);
  dialog.SetDlgItemText(126, "S");
  dialog.SetDlgItemText(120, "5");
  // SendMessage returns after the handler has run, so the values can be checked at once. The
  // dialog stays open, and its status text is read again below.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CMultiAssignIDDlg::kApplyId, BN_CLICKED), 0);
  EXPECT_EQ(Values(areas, AttrSID), (std::vector<std::string>{"S5", "S6"}));
  // after Apply the SID counts as assigned
  dialog.GetDlgItemText(111, status);
  EXPECT_STREQ(status.GetString(), "Some selected objects have been assigned SID already.");
  dialog.DestroyWindow();
}

TEST_F(AttributesTest, TheRedefineDialogSwapsThroughItsButtons)
{
  std::vector<DL_Area*> areas = {AddArea("P1", 0)};
  Select(areas[0]);
  RedefineAttribute(layer, areas[0], "S1", AttrSID, nullptr);
  CRedefineAttributesDlg dialog(doc.get());
  ASSERT_TRUE(dialog.Create(581, nullptr));
  auto* available = static_cast<CListBox*>(dialog.GetDlgItem(CRedefineAttributesDlg::kAvailableId));
  ASSERT_NE(available, nullptr);
  // Only the attributes in use are offered, which fixes the list indexes used below: 0 is the PID,
  // 1 the SID.
  ASSERT_EQ(available->GetCount(), 2);  // PID and SID
  available->SetCurSel(1);              // SID into the PID
  // Each target attribute has its own button, which takes the current list selection as its
  // source: 101 fills the PID, 104 the SID.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
  available->SetCurSel(0);  // PID into the SID
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
  // The buttons only change the dialog's sources. The objects keep their values until Apply.
  EXPECT_EQ(dialog.Sources()[AttrPID], AttrSID);
  EXPECT_EQ(dialog.Sources()[AttrSID], AttrPID);
  ASSERT_TRUE(dialog.Apply());
  EXPECT_EQ(Values(areas, AttrPID), (std::vector<std::string>{"S1"}));
  EXPECT_EQ(Values(areas, AttrSID), (std::vector<std::string>{"P1"}));
  EXPECT_NE(UndoText().find("Edit Properties"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Values(areas, AttrPID), (std::vector<std::string>{"P1"}));
  dialog.DestroyWindow();
}

void RecordEdited(DisplayObject* object);
// Receives the object passed to the hook, so that the test can compare it with the curve.
DisplayObject* g_edited = nullptr;
void RecordEdited(DisplayObject* object) { g_edited = object; }

TEST_F(AttributesTest, ACurvesEditPropertiesGoesToTheSheet)
{
  auto* curve = new DL_Curve;
  // The previous hook is kept and put back at the end, otherwise later tests would reach
  // RecordEdited instead of the sheet.
  ObjectPropertiesHook old = SetObjectPropertiesHook(&RecordEdited);
  g_edited = nullptr;
  curve->EditProperties();
  EXPECT_EQ(g_edited, curve);
  SetObjectPropertiesHook(old);
  // The curve was never added to a layer, so the test deletes it itself.
  delete curve;
}

TEST_F(AttributesTest, TheHyperlinksBrowseButtonReplacesItWithTheChosenDocument)
{
  const std::filesystem::path folder = std::filesystem::path(dir) / "docs";
  std::filesystem::create_directories(folder);
  const std::string old = (folder / "old.doc").string(), chosen = (folder / "chosen.doc").string();
  std::ofstream(old) << "old";
  std::ofstream(chosen) << "new";
  struct Case {
    std::string hyperlink;  // what the box holds
    bool accept;
    // The file name the dialog starts with, and the text in the box once it has closed.
    std::string offered, after;
  };
  const Case cases[] = {
      {old + "|Old notes", true, "old.doc", chosen},
      {"http://example.org/ks", true, "", chosen},  // a web address is no file to start from
      {old, false, "old.doc", old},                 // Cancel keeps it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hyperlink);
    // The queued actions capture nothing, so whatever they share with the test has to be static.
    // The initialiser runs only once, which is why the values are assigned again for each case.
    static const Case* current = nullptr;
    static std::string offered, after, filter, defExt;
    current = &c;
    // The web address case expects an empty name, so the start value must differ from empty to
    // show that the dialog really ran.
    offered = after = filter = defExt = "unset";
    CObjectPropSheet sheet(nullptr, 0, "Object Properties");
    sheet.DescriptionPage().m_hyperlink = c.hyperlink.c_str();
    // The actions are used in the order they are queued: this one drives the sheet, the next one
    // the file dialog that opens inside it. Both must be queued before DoModal.
    AfxQueueModalAction([](CWnd* d) {
      auto* s = static_cast<CPropertySheet*>(d);
      CWnd* page = s->GetActivePage();
      // This returns only after the nested file dialog has closed, so the text read next is
      // already the final one.
      page->SendMessage(WM_COMMAND, MAKEWPARAM(CObjDescPage::IDC_HYPERLINK, FNEN_OPENFILE), 0);
      CString text;
      page->GetDlgItemText(CObjDescPage::IDC_HYPERLINK, text);
      after = text.GetString();
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    static std::string chosenPath;
    chosenPath = chosen;
    AfxQueueModalAction([](CWnd* d) {
      auto* dialog = static_cast<CFileDialog*>(d);
      offered = dialog->GetFileNameText().GetString();
      defExt = dialog->GetDefExt().GetString();
      filter = dialog->GetFilterTexts().empty() ? "" : dialog->GetFilterTexts()[0].GetString();
      if (current->accept) {
        dialog->SetFileNameText(chosenPath.c_str());
        dialog->Accept();
      } else {
        dialog->EndDialog(IDCANCEL);
      }
    });
    sheet.DoModal();
    // Both actions must have been used up. One left over would be run on the next modal dialog,
    // even in another test.
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(defExt, "doc");
    EXPECT_EQ(filter, "MS Document Files (*.doc)");
    EXPECT_EQ(after, c.after);
  }
}

}  // namespace

namespace {

// What the queued action saw on the page. The defaults are the opposite of what is expected, so
// the test fails if the action never runs.
struct DescriptionPageSeen {
  bool placementEnabled = true;     // as the page opens on an object without IDs
  bool enabledAfterTyping = false;  // once a PID is typed and the box left
  int listedAfterTyping = -1;
};
DescriptionPageSeen g_seen;

}  // namespace

// The ID placement on the description page: without an ID the placement
// controls are disabled, a typed PID enables them; a position button places
// the PID label as the "ID Position" page does, in the one "Edit
// Properties" step, and Undo puts it back. Opening and closing the page
// without a change records nothing.
TEST_F(AttributesTest, TheDescriptionPagePlacesTheIdLabelsInTheSameStep)
{
  DL_Area* bare = AddArea(nullptr, 300, 0);
  g_seen = DescriptionPageSeen();
  AfxQueueModalAction([](CWnd* d) {
    CWnd* page = static_cast<CPropertySheet*>(d)->GetActivePage();
    g_seen.placementEnabled = page->GetDlgItem(113)->IsWindowEnabled() != FALSE;
    page->SetDlgItemText(100, "Q9");
    // Setting the text from code doesn't move the focus, so the notice that the box was left is
    // sent by hand.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(100, EN_KILLFOCUS), 0);
    g_seen.enabledAfterTyping = page->GetDlgItem(113)->IsWindowEnabled() != FALSE;
    // The area had no IDs, so the typed PID is the only entry in the list.
    g_seen.listedAfterTyping = static_cast<CComboBox*>(page->GetDlgItem(119))->GetCount();
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EditObjectProperties(bare);
  EXPECT_FALSE(g_seen.placementEnabled);
  EXPECT_TRUE(g_seen.enabledAfterTyping);
  EXPECT_EQ(g_seen.listedAfterTyping, 1);
  EXPECT_EQ(bare->GetPIDLabel(), nullptr) << "Cancel changes nothing";

  DL_Area* area = AddArea("P1");
  DL_Text* label = area->GetPIDLabel();
  ASSERT_NE(label, nullptr);
  const WORD flagsBefore = label->m_labelFlags;
  AfxQueueModalAction([](CWnd* d) {
    CWnd* page = static_cast<CPropertySheet*>(d)->GetActivePage();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(113, BN_CLICKED), 0);  // "Left"
    d->SendMessage(WM_COMMAND, IDOK, 0);
  });
  EditObjectProperties(area);
  // The existing label is moved rather than replaced, so the pointer taken before the edit must
  // still be the area's label.
  ASSERT_EQ(area->GetPIDLabel(), label);
  // The position lies in the bits 0xF0, and "Left" sets them to 0x10. The remaining bits are
  // masked out here, but the undo check below compares the whole word.
  EXPECT_EQ(label->m_labelFlags & 0xF0, 0x10);
  EXPECT_NE(UndoText().find("Properties"), std::string::npos) << UndoText();
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(label->m_labelFlags, flagsBefore);
  const std::string before = UndoText();
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
  EditObjectProperties(area);
  EXPECT_EQ(label->m_labelFlags, flagsBefore);
  EXPECT_EQ(UndoText(), before);
}

// The shape page lists the three shapes with the object's selected; OK
// with another one keeps it and marks the page changed, OK with the same
// one changes nothing.
TEST_F(AttributesTest, TheShapePageKeepsAnotherShapeAndMarksItChanged)
{
  struct Case {
    int shape, choose, wantShape;
    bool wantChanged;
  };
  for (const Case c : {Case{0, 2, 2, true}, Case{1, 1, 1, false}, Case{2, 0, 0, true}}) {
    static int listed = -1, shown = -1, choose = -1;
    static std::string second;
    // Reset for each case, so that an action that didn't run can't pass with the numbers of the
    // case before.
    listed = shown = -1;
    choose = c.choose;
    CObjectPropSheet sheet(nullptr, 0, "Properties", false);
    CShapePage page;
    page.m_shape = c.shape;
    sheet.AddPage(&page);
    AfxQueueModalAction([](CWnd* d) {
      CWnd* p = static_cast<CPropertySheet*>(d)->GetActivePage();
      auto* shapes = static_cast<CComboBox*>(p->GetDlgItem(CShapePage::IDC_SHAPE));
      listed = shapes->GetCount();
      shown = shapes->GetCurSel();
      CString text;
      shapes->GetLBText(1, text);
      second = text.GetString();
      shapes->SetCurSel(choose);
      d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(second, "Rounded Rectangle");
    EXPECT_EQ(shown, c.shape);
    EXPECT_EQ(page.m_shape, c.wantShape);
    // The mark depends on the shape and not on OK alone: going from 0 to 2 sets it, choosing 1
    // again does not.
    EXPECT_EQ(page.m_changed, c.wantChanged);
  }
}

namespace {

// Positions measured while the sheet is open, since its windows are gone after DoModal. All three
// rectangles are in the page's client coordinates.
struct HyperlinkBoxSeen {
  RECT page{}, edit{}, bar{};
  bool barShown = false;
  std::string text;
};

}  // namespace

// The hyperlink box and its browse button in the real sheet, opened on the
// description page and on another page first: the box is as wide as its row
// lets it be and as high as the other boxes, the button right beside it in
// the same row, both inside the page, and the box holds the hyperlink.
TEST_F(AttributesTest, TheHyperlinkBoxAndItsButtonTakeTheirPlaceInTheSheet)
{
  for (int startPage : {0, 1}) {
    SCOPED_TRACE(startPage);
    static HyperlinkBoxSeen seen;
    static RECT pidBox;
    seen = HyperlinkBoxSeen{};
    pidBox = RECT{};
    CObjectPropSheet sheet(nullptr, 0, "Properties");
    // A second page is needed so that start index 1 exists.
    sheet.AddPage(&sheet.m_linePage);
    sheet.DescriptionPage().m_hyperlink = "/data/notes.doc|Notes";
    sheet.SetActivePage(startPage);
    AfxQueueModalAction([](CWnd* d) {
      auto* s = static_cast<CPropertySheet*>(d);
      // When the sheet starts on the other page, the description page is shown only from here on,
      // so its layout must also work on a late first showing.
      s->SetActivePage(0);
      // Handles the messages still waiting, so that the positions are measured after the layout
      // has settled.
      AfxPumpMessages();
      CWnd* page = s->GetActivePage();
      CWnd* edit = page->GetDlgItem(CObjDescPage::IDC_HYPERLINK);
      CWnd* bar = page->GetDlgItem(IDC_FNE_TOOLBAR);
      page->GetClientRect(&seen.page);
      // Stays in screen coordinates, because only its height is used.
      page->GetDlgItem(100)->GetWindowRect(&pidBox);
      // A missing control leaves its rectangle empty, so the checks after DoModal fail instead of
      // the action crashing inside the sheet.
      if (edit) {
        edit->GetWindowRect(&seen.edit);
        page->ScreenToClient(&seen.edit);
        CString text;
        edit->GetWindowText(text);
        seen.text = text.GetString();
      }
      if (bar) {
        bar->GetWindowRect(&seen.bar);
        page->ScreenToClient(&seen.bar);
        seen.barShown = bar->IsWindowVisible() != FALSE;
      }
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    sheet.DoModal();
    const int pageWidth = seen.page.right - seen.page.left;
    // Stops here if the page was never measured, as the comparisons with its width would mean
    // nothing.
    ASSERT_GT(pageWidth, 200);
    EXPECT_GT(seen.edit.right - seen.edit.left, pageWidth / 2) << "the box is as wide as its row";
    EXPECT_GE(seen.edit.bottom - seen.edit.top, (pidBox.bottom - pidBox.top) - 2) << "and as high as the PID box";
    EXPECT_TRUE(seen.barShown);
    EXPECT_GT(seen.bar.right - seen.bar.left, 10);
    EXPECT_GT(seen.bar.bottom - seen.bar.top, 10);
    EXPECT_NEAR(seen.bar.left, seen.edit.right, 2) << "the button right beside the box";
    EXPECT_LE(seen.bar.right, seen.page.right);
    // Together with the next check this means that the two overlap vertically, so the button is in
    // the box's row even if their heights differ.
    EXPECT_LT(seen.bar.top, seen.edit.bottom);
    EXPECT_GT(seen.bar.bottom, seen.edit.top);
    EXPECT_EQ(seen.text, "/data/notes.doc|Notes");
  }
}
