// The inspector's own rows in the pane, driven as the user drives them: the
// hyperlink field's keys, edit menu and browse button with its file dialog,
// the text drawn in its font, the symbol preview, the scale bar preview and
// the dialog button; each checked in the document or in the tree's picture.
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
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/FurnitureSections.h"
#include "inspector/InspectorItems.h"
#include "inspector/tests/inspector_test_support.h"
#include "inspector/tests/tracked_menu.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "win/messages.h"

using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemVKColor;

namespace {

// Sends keys, clicks and commits to the inspector's special rows and reads the result from the
// object, the undo name or the drawn pixels. The fixture tests add an object, select it and
// refresh the pane before they fetch a row. Menus and dialogs are answered in advance: a hook
// records the popup menu and supplies a preset choice, and a queued action handles the next modal
// dialog. Messages are pumped before a picture is taken, so pending painting is included. Colours
// are repacked here as 0xRRGGBB to match the pixels of the picture.
uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

using pitest::g_trackedChoice;
using pitest::g_trackedMenu;
bool Grey(const std::string& text) { return pitest::TrackedEntryGrey(text); }

// The clipboard outlives a test, and text left on it would make the menu offer Paste. It has to be
// closed again, or later attempts to open it can fail.
void EmptyTheClipboard()
{
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

class InspectorItemsTest : public pitest::PaneFixture {
 protected:
  void SetUp() override
  {
    PaneFixture::SetUp();
    list = doc->GetActiveLayer()->GetDisplayList();
    // The recorded menu and the preset choice are shared by all tests, so both start afresh here.
    g_trackedMenu.clear();
    g_trackedChoice = 0;
    oldHook = AfxSetPopupMenuHook(pitest::TrackedMenuHook);
    // The pixel checks need the rows to have a real size on the screen.
    pane.MoveWindow(0, 0, 320, 600);
  }
  void TearDown() override
  {
    // Puts back whatever hook SetUp found.
    AfxSetPopupMenuHook(oldHook);
    // An action still queued by a test that stopped early would otherwise answer a dialog of the
    // next test.
    AfxClearModalActions();
    PaneFixture::TearDown();
  }
  void ShowArea()
  {
    area = AddSquare(list, 0, 0);
    area->AssignHyperlink("http://example.org/ks");
    Select(area);
    pane.Refresh(doc.get());
    // From here "Can't Undo" means that the test itself recorded nothing.
    ClearDocumentUndo(doc.get());
    // Fetched only after the refresh, which fills the pane for this area. A test that refreshes
    // again has to fetch the row again.
    link = dynamic_cast<CLXOptionTreeItemHyperlink*>(Section(PI_SECTION_DESCRIPTION)->GetPropItem(109));
    ASSERT_NE(link, nullptr);
  }
  // A selected text in the colour.
  void AddText(const char* content, COLORREF color)
  {
    auto* text = new DL_Text;
    text->m_text = content;
    FONTBUNDLE font;
    InitFontBundle(&font, 0, 0, 12.0, color, RGB(255, 255, 255));
    text->SetFontBundle(&font, 0xFFFF, false);
    list->AddObject(text);
    // Adds to the selection and does not replace it, so two calls give the case of several
    // selected texts.
    Select(text);
  }
  // Activates the field as a click on its value does.
  void OpenField()
  {
    pane.Tree().ActivateItem(link);
    // The check for the field's window comes after the pending messages have been handled.
    AfxPumpMessages();
    ASSERT_TRUE(link->HasFieldWindow());
  }
  CPicture TreePicture()
  {
    // Handles waiting paint messages first, so the picture shows the latest values.
    AfxPumpMessages();
    CPicture picture;
    EXPECT_TRUE(GrabWindowPicture(&pane.Tree(), picture));
    return picture;
  }
  // Pixels of the colour inside the row's value area.
  int CountInValue(const CPicture& picture, vkpi::COptionTreeItem* item, COLORREF color)
  {
    // The row's rectangle is used directly as picture coordinates, because the picture is taken of
    // the tree window itself. The loops are cut to the picture, so a row reaching past its edge
    // gives a lower count and no read outside it.
    const RECT r = item->GetValueRect();
    int count = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(picture.height, r.bottom); ++y)
      for (int x = std::max<int>(0, r.left); x < std::min<int>(picture.width, r.right); ++x)
        if ((picture.At(x, y) & 0xFFFFFF) == Rgb(color))
          ++count;
    return count;
  }

  CDisplayList* list = nullptr;
  DL_Area* area = nullptr;
  CLXOptionTreeItemHyperlink* link = nullptr;
  AfxPopupMenuHook oldHook = nullptr;
};

// --- The hyperlink field ----------------------------------------------------------

TEST_F(InspectorItemsTest, TheHyperlinkRowIsTheFieldOfItsKind)
{
  ShowArea();
  EXPECT_EQ(link->GetItemType(), PI_KIND_HYPERLINK);
  EXPECT_STREQ(link->GetLabelText().GetString(), "Hyperlink");
  EXPECT_STREQ(link->GetInfoText().GetString(), "Set Hyperlink(Document Path or URL). Append shorthand with '|'.");
  EXPECT_TRUE(link->IsEditable());
  EXPECT_STREQ(link->GetFieldText().GetString(), "http://example.org/ks");
  // Hidden until activated; then with its button strip at the right end.
  EXPECT_FALSE(link->HasFieldWindow());
  OpenField();
  EXPECT_TRUE(link->IsEditing());
  const RECT strip = link->GetButtonRect();
  // The strip's button is two pixels narrower than the strip.
  EXPECT_EQ(strip.right - strip.left, vkpi::COptionTreeItemField::kStripWidth - 2);
}

TEST_F(InspectorItemsTest, EnterAndTabCommitWithoutInsertingInOneStepEach)
{
  ShowArea();
  struct Case {
    UINT key;
    const char* typed;
  };
  // Both keys run through the same steps, so neither may leave its own character in the text.
  for (const Case& c : {Case{VK_RETURN, "http://a.org"}, Case{VK_TAB, "/tmp/b.doc"}}) {
    OpenField();
    // With everything selected the typed text replaces the old address.
    link->EditSelectAll();
    // A key of 0 with a string types the string; a key alone is a single key press.
    link->KeyInEdit(0, c.typed);
    link->KeyInEdit(c.key);
    AfxPumpMessages();
    EXPECT_FALSE(link->HasFieldWindow()) << c.key;
    EXPECT_FALSE(link->IsEditing());
    EXPECT_STREQ(link->GetFieldText().GetString(), c.typed);
    EXPECT_STREQ(area->HyperlinkStr.GetString(), c.typed);
    EXPECT_EQ(pitest::UndoName(), "&Undo Edit Properties\tCtrl+Z");
  }
  // Takes back only the Tab commit, which leaves the address that Enter committed before it.
  UndoLastTransaction();
  EXPECT_STREQ(area->HyperlinkStr.GetString(), "http://a.org");
}

TEST_F(InspectorItemsTest, AnUnchangedTextRecordsNothing)
{
  ShowArea();
  OpenField();
  link->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_FALSE(link->HasFieldWindow());
  // This wording of the menu entry means that the journal holds no step.
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
  EXPECT_FALSE(doc->IsModified());
  // Typed and taken back is no change either.
  OpenField();
  // The comparison is between the old and the new text, so passing through another text does not
  // count as a change.
  link->KeyInEdit(0, "x");
  link->KeyInEdit(VK_BACK);
  link->KeyInEdit(VK_TAB);
  AfxPumpMessages();
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
}

TEST_F(InspectorItemsTest, EscapeLeavesTheOldText)
{
  ShowArea();
  OpenField();
  link->EditSelectAll();
  link->KeyInEdit(0, "http://elsewhere.org");
  link->KeyInEdit(VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_FALSE(link->HasFieldWindow());
  EXPECT_STREQ(link->GetFieldText().GetString(), "http://example.org/ks");
  // The typed address was only ever in the edit field; the area was not touched before the Escape.
  EXPECT_STREQ(area->HyperlinkStr.GetString(), "http://example.org/ks");
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
}

TEST_F(InspectorItemsTest, TheEditMenuGreysWhatCannotBeDone)
{
  ShowArea();
  EmptyTheClipboard();
  OpenField();
  // An empty selection at the start, so there is nothing for Cut, Copy or Delete to work on.
  link->EditSetSel(0, 0);
  link->ContextMenuInEdit();
  ASSERT_EQ(g_trackedMenu.size(), 6u);
  EXPECT_EQ(g_trackedMenu[0].text, "&Undo");
  EXPECT_EQ(g_trackedMenu[1].text, "Cu&t");
  EXPECT_EQ(g_trackedMenu[5].text, "Select &All");
  // Nothing selected, nothing on the clipboard, nothing typed.
  for (const char* entry : {"&Undo", "Cu&t", "&Copy", "&Delete", "&Paste", "Select &All"})
    EXPECT_TRUE(Grey(entry)) << entry;
  // A selection, then the menu's Copy puts it on the clipboard.
  link->EditSetSel(0, 4);
  // The choice has to be set before the menu opens, and it stays in force for later menus until it
  // is changed.
  g_trackedChoice = CLXItemEditCtrl::kCopy;
  link->ContextMenuInEdit();
  for (const char* entry : {"Cu&t", "&Copy", "&Delete"})
    EXPECT_FALSE(Grey(entry)) << entry;
  // The entry's state was recorded as the menu opened, before its Copy ran; the clipboard does
  // hold text by the next line.
  EXPECT_TRUE(Grey("&Paste"));
  EXPECT_TRUE(vkpi::COptionTreeItemField::ClipboardHasText());
  // With text on the clipboard Paste and Select All are offered; Delete
  // removes the selection, after which Undo is offered.
  g_trackedChoice = CLXItemEditCtrl::kClear;
  link->ContextMenuInEdit();
  EXPECT_FALSE(Grey("&Paste"));
  EXPECT_FALSE(Grey("Select &All"));
  // The first four characters, "http", were still selected and are gone.
  EXPECT_STREQ(link->GetFieldText().GetString(), "://example.org/ks");
  // The caret stands at the start, where the deletion left it, so pasting "http" there restores
  // the address.
  g_trackedChoice = CLXItemEditCtrl::kPaste;
  link->ContextMenuInEdit();
  EXPECT_FALSE(Grey("&Undo"));
  EXPECT_STREQ(link->GetFieldText().GetString(), "http://example.org/ks");
  // A field that is not editable offers Copy only, and types nothing.
  link->SetFieldOptions(0);
  link->EditSetSel(0, 4);
  // Cut is chosen although it is grey, to show below that the field ignores it and keeps its text.
  g_trackedChoice = CLXItemEditCtrl::kCut;
  link->ContextMenuInEdit();
  EXPECT_FALSE(Grey("&Copy"));
  for (const char* entry : {"&Undo", "Cu&t", "&Delete", "&Paste", "Select &All"})
    EXPECT_TRUE(Grey(entry)) << entry;
  EXPECT_FALSE(link->EditCtrl().OnCommand(CLXItemEditCtrl::kSelectAll));
  link->KeyInEdit(0, "zz");
  EXPECT_STREQ(link->GetFieldText().GetString(), "http://example.org/ks");
  // A read-only edit of an editable field takes no cut or paste either.
  link->SetFieldOptions(vkpi::OT_FIELD_EDITABLE);
  link->EditSetReadOnly(true);
  link->EditSetSel(0, 4);
  // A choice of 0 means that the menu is closed without choosing anything.
  g_trackedChoice = 0;
  link->ContextMenuInEdit();
  EXPECT_FALSE(Grey("&Copy"));
  for (const char* entry : {"Cu&t", "&Delete", "&Paste", "Select &All"})
    EXPECT_TRUE(Grey(entry)) << entry;
  // Ends the edit with the text it began with, which lets the last check look for an empty
  // journal.
  link->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  // Copying and pasting the same text changed nothing.
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
}

TEST_F(InspectorItemsTest, AWebAddressBrowsesWithAnEmptyNameAndCancelChangesNothing)
{
  ShowArea();
  OpenField();
  // Starts as "unset" so that an empty name offered by the dialog can be told from an action that
  // never ran.
  std::string offered = "unset";
  std::vector<std::string> filters;
  std::string defExt;
  // Queued before the click, because the dialog is modal and the click returns only after it has
  // been closed.
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = static_cast<CFileDialog*>(d);
    offered = dialog->GetFileNameText().GetString();
    for (const CString& f : dialog->GetFilterTexts())
      filters.push_back(f.GetString());
    defExt = dialog->GetDefExt().GetString();
    dialog->EndDialog(IDCANCEL);
  });
  link->ClickButton();
  AfxPumpMessages();
  // Nothing left in the queue proves that the button did open a dialog.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(offered, "");
  // The texts come in pairs, a description followed by its pattern.
  EXPECT_EQ(filters, (std::vector<std::string>{"MS Document Files (*.doc)", "*.doc", "All Files (*.*)", "*.*"}));
  EXPECT_EQ(defExt, "doc");
  EXPECT_FALSE(link->IsPressed());
  EXPECT_STREQ(link->GetFieldText().GetString(), "http://example.org/ks");
  EXPECT_STREQ(area->HyperlinkStr.GetString(), "http://example.org/ks");
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
  // The field is still being edited: Enter ends it with nothing changed.
  ASSERT_TRUE(link->HasFieldWindow());
  // Cancel left the field open, unlike a chosen file, which closes it in the next test.
  link->KeyInEdit(VK_RETURN);
  AfxPumpMessages();
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
}

TEST_F(InspectorItemsTest, AChosenDocumentBecomesTheHyperlinkInOneStep)
{
  ShowArea();
  const std::filesystem::path folder = std::filesystem::path(dir) / "docs";
  std::filesystem::create_directories(folder);
  const std::string old = (folder / "old.doc").string(), chosen = (folder / "chosen.doc").string();
  std::ofstream(old) << "old";
  std::ofstream(chosen) << "new";
  area->AssignHyperlink(old.c_str());
  pane.Refresh(doc.get());
  // The earlier pointer dates from before this refresh, so the row is looked up anew.
  link = dynamic_cast<CLXOptionTreeItemHyperlink*>(Section(PI_SECTION_DESCRIPTION)->GetPropItem(109));
  ASSERT_NE(link, nullptr);
  OpenField();
  std::string offered;
  // The lambda reads chosen and writes offered by reference; both are still alive when the click
  // runs it.
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = static_cast<CFileDialog*>(d);
    offered = dialog->GetFileNameText().GetString();
    dialog->SetFileNameText(chosen.c_str());
    dialog->Accept();
  });
  link->ClickButton();
  AfxPumpMessages();
  // Only the file name is offered, without its folder.
  EXPECT_EQ(offered, "old.doc");
  EXPECT_STREQ(area->HyperlinkStr.GetString(), chosen.c_str());
  EXPECT_FALSE(link->HasFieldWindow());
  EXPECT_EQ(pitest::UndoName(), "&Undo Edit Properties\tCtrl+Z");
  // A single undo restores the old path, so picking the file and ending the edit made one step.
  UndoLastTransaction();
  EXPECT_STREQ(area->HyperlinkStr.GetString(), old.c_str());
}

// --- The text in its font ---------------------------------------------------------

TEST_F(InspectorItemsTest, TheTextRowDrawsTheTextInItsFontAndColours)
{
  // Two lines, so that the check of the row's lower part has something to find.
  AddText("Topeka\nKansas", RGB(200, 0, 0));
  pane.Refresh(doc.get());
  CLXPISection* section = Section(PI_SECTION_TEXT);
  ASSERT_NE(section, nullptr);
  auto* row = dynamic_cast<CLXOptionTreeItemFontEdit*>(section->GetPropItem(111));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetItemHeight(), 78);
  EXPECT_TRUE(row->GetEditOptions() & vkpi::OT_EDIT_MULTILINE);
  EXPECT_STREQ(row->GetWindowText().GetString(), "Topeka\nKansas");
  const CPicture before = TreePicture();
  const int red = CountInValue(before, row, RGB(200, 0, 0));
  // The limits on pixel counts are loose, because the exact number depends on how the font is
  // drawn.
  EXPECT_GT(red, 40);
  // Both lines are drawn: red in the lower half of the row too.
  const RECT r = row->GetValueRect();
  // Counting starts 25 pixels below the row's top and so leaves out the upper part, where the
  // first line stands.
  int lower = 0;
  for (int y = r.top + 25; y < r.bottom && y < before.height; ++y)
    for (int x = r.left; x < r.right && x < before.width; ++x)
      lower += (before.At(x, y) & 0xFFFFFF) == Rgb(RGB(200, 0, 0));
  EXPECT_GT(lower, 10);
  // A new text colour shows in the row at once.
  auto* color = dynamic_cast<COptionTreeItemVKColor*>(section->GetPropItem(106));
  ASSERT_NE(color, nullptr);
  color->SetColor(RGB(0, 0, 200));
  color->CommitChanges();
  const CPicture after = TreePicture();
  // No red is left, so the row was drawn again after the commit without a Refresh from the test.
  EXPECT_EQ(CountInValue(after, row, RGB(200, 0, 0)), 0);
  EXPECT_GT(CountInValue(after, row, RGB(0, 0, 200)), 40);
  // An opaque background fills behind the text in its colour.
  auto* back = dynamic_cast<COptionTreeItemVKColor*>(section->GetPropItem(107));
  back->SetColor(RGB(0, 200, 0));
  back->CommitChanges();
  auto* mode = dynamic_cast<COptionTreeItemComboBox*>(section->GetPropItem(108));
  // Entry 1 is the opaque mode; the green set above fills the row once it is chosen.
  mode->SetCurSel(1);
  mode->CommitChanges();
  EXPECT_GT(CountInValue(TreePicture(), row, RGB(0, 200, 0)), 100);
}

TEST_F(InspectorItemsTest, SeveralObjectsShowTheSampleTextReadOnly)
{
  for (int i = 0; i < 2; ++i)
    AddText("Text", RGB(0, 0, 0));
  pane.Refresh(doc.get());
  auto* row = dynamic_cast<CLXOptionTreeItemFontEdit*>(Section(PI_SECTION_TEXT)->GetPropItem(111));
  ASSERT_NE(row, nullptr);
  // A single line's height, against 78 when one text is selected and can be edited.
  EXPECT_EQ(row->GetItemHeight(), 20);
  EXPECT_TRUE(row->IsReadOnly());
  // The sample stands in for the objects' own "Text", even though both hold the same string.
  EXPECT_STREQ(row->GetWindowText().GetString(), "Sample Text");
}

// --- The symbol -------------------------------------------------------------------

TEST_F(InspectorItemsTest, TheSymbolRowDrawsTheMarkerAndTakesANumber)
{
  auto* point = new DL_Point;
  list->AddObject(point);
  MARKERBUNDLE marker;
  // Symbol 3 with a blue fill and a black line; the checks on the row below look for these same
  // values.
  InitMarkerBundle(&marker, -1, 3, 100.0, RGB(0, 0, 230), RGB(0, 0, 0));
  point->SetMarkerBundle(&marker, 0xFF, false);
  Select(point);
  pane.Refresh(doc.get());
  // Clears the steps of the preparation, so the undo name checked later belongs to the commit.
  ClearDocumentUndo(doc.get());
  CLXPISection* section = Section(PI_SECTION_SYMBOL);
  ASSERT_NE(section, nullptr);
  auto* symbol = dynamic_cast<CLXOptionTreeItemSymbol*>(section->GetPropItem(100));
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->GetMarker().symbol, 3);
  EXPECT_EQ(symbol->GetLineColor(), RGB(0, 0, 0));
  // The marker in its fill colour near the left of the value area.
  const CPicture picture = TreePicture();
  EXPECT_GT(CountInValue(picture, symbol, RGB(0, 0, 230)), 10);
  // A new fill colour reaches the row's picture.
  auto* fill = dynamic_cast<COptionTreeItemVKColor*>(section->GetPropItem(102));
  fill->SetColor(RGB(230, 0, 0));
  fill->CommitChanges();
  // Committing the colour row also updates the marker kept by the symbol row, which draws from it.
  EXPECT_EQ(symbol->GetMarker().fillColor, RGB(230, 0, 0));
  EXPECT_GT(CountInValue(TreePicture(), symbol, RGB(230, 0, 0)), 10);
  // A chosen number goes to the point in one step.
  ClearDocumentUndo(doc.get());
  // Marker() gives access to the row's own marker. Changing it does not reach the point until
  // CommitChanges.
  symbol->Marker().symbol = 7;
  symbol->CommitChanges();
  // Read back from the point, so the check does not rest on what the row shows.
  MARKERBUNDLE now;
  point->GetMarkerBundle(&now);
  EXPECT_EQ(now.symbol, 7);
  EXPECT_EQ(pitest::UndoName(), "&Undo Edit Properties\tCtrl+Z");
  // Committing it again is no change.
  ClearDocumentUndo(doc.get());
  symbol->CommitChanges();
  EXPECT_EQ(pitest::UndoName(), "Can't &Undo\tCtrl+Z");
  // A number beyond the symbols is refused and the row shows the old one.
  symbol->Marker().symbol = 240;
  symbol->CommitChanges();
  point->GetMarkerBundle(&now);
  EXPECT_EQ(now.symbol, 7);
  EXPECT_EQ(symbol->GetMarker().symbol, 7);
  // back() needs at least one message, hence the ASSERT before it.
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Value must be >= 0 and <= 223"), std::string::npos) << ui.dialogs.back().text;
}

TEST(InspectorSymbolItem, AnyMarkerValueIsAChangeAndTheFaceIsCompared)
{
  // Stands alone without a tree, as only the comparison of its values is tested.
  CLXOptionTreeItemSymbol item;
  MARKERBUNDLE marker;
  marker.font = 0;
  marker.symbol = 4;
  vkc::FONTITEM face{};
  std::snprintf(face.face, sizeof face.face, "%s", "DejaVu Sans");
  // Sets the current and the previous values together, so a fresh item reports no change.
  item.SetSymbol(marker, &face);
  EXPECT_FALSE(item.ValueChanged());
  std::snprintf(face.face, sizeof face.face, "%s", "DEJAVU SANS");
  item.SetFace(&face);
  EXPECT_FALSE(item.ValueChanged());  // the face case-insensitively
  item.Marker().size = 250;
  // ValueChanged is more than a question: it also takes over the current values as the previous
  // ones. A second call without a new change therefore returns false.
  EXPECT_TRUE(item.ValueChanged());
  EXPECT_FALSE(item.ValueChanged());  // the previous values follow
  item.SetLineColor(RGB(1, 2, 3));
  EXPECT_FALSE(item.ValueChanged());  // the line colour goes into both
}

// --- The scale bar preview ----------------------------------------------------------

TEST_F(InspectorItemsTest, TheScaleBarPreviewFollowsStyleAndCycles)
{
  auto* bar = new DL_Scale;
  bar->m_cycleSpacing = 10;
  bar->m_unitType = kUnitMapUnits;
  // Differs from the single cycle set later, so the preview has to follow the row.
  bar->m_numCycles = 2;
  list->InsertAfter(nullptr, bar);
  Select(bar);
  pane.Refresh(doc.get());
  CLXPISection* section = Section(PI_SECTION_SCALEBAR);
  ASSERT_NE(section, nullptr);
  auto* preview = dynamic_cast<CLXOptionTreeItemScaleBar*>(section->GetPropItem(100));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(section->GetChild(0), preview);
  EXPECT_STREQ(preview->GetLabelText().GetString(), "Scale Bar Pattern");
  EXPECT_EQ(preview->GetItemType(), PI_KIND_SCALEBAR);
  EXPECT_EQ(preview->GetItemHeight(), 25);
  EXPECT_EQ(preview->GetCycles(), 2);
  // Black pixels of the bar along the value area: two cycles of 50.
  auto blackColumns = [&](int dy) {
    // Scans one line of pixels, dy below the row's top, and returns the offset of the last black
    // pixel, or -1 when there is none.
    const CPicture picture = TreePicture();
    const RECT r = preview->GetValueRect();
    int last = -1;
    for (int x = r.left; x < r.right && x < picture.width; ++x)
      if ((picture.At(x, r.top + dy) & 0xFFFFFF) == 0)
        last = x - r.left;
    return last;
  };
  const int twoCycles = blackColumns(12);
  // Two cycles of 50 end near 100; the range leaves room for the outline and the margin.
  EXPECT_GE(twoCycles, 95);
  EXPECT_LE(twoCycles, 106);
  EXPECT_EQ(blackColumns(5), -1);  // style 0 is 8 high from 8 below the top
  auto* cycles = dynamic_cast<vkpi::COptionTreeItemSpinner*>(section->GetPropItem(104));
  cycles->SetEditDouble(1);
  cycles->CommitChanges();
  EXPECT_EQ(preview->GetCycles(), 1);
  const int oneCycle = blackColumns(12);
  // One cycle ends near 50, with the same tolerance.
  EXPECT_GE(oneCycle, 45);
  EXPECT_LE(oneCycle, 56);
  auto* style = dynamic_cast<COptionTreeItemComboBox*>(section->GetPropItem(101));
  style->SetCurSel(1);
  style->CommitChanges();
  EXPECT_EQ(preview->GetStyle(), 1);
  EXPECT_GT(blackColumns(5), 0);  // styles 1 to 6 are 16 high from 4 below
  EXPECT_EQ(bar->m_style, 1);
}

// --- The dialog button --------------------------------------------------------------

TEST(InspectorDlgBtnItem, TheButtonShowsItsCaptionAndHoldsTheDocument)
{
  CLXOptionTreeItemDlgBtn item;
  int document = 0;
  // The address travels as a plain number and has to come back unchanged. The int only serves as
  // something with an address; the item is not asked to use it.
  item.CreateDlgBtnWindow("Click Here to Open It", reinterpret_cast<DWORD_PTR>(&document));
  EXPECT_STREQ(item.GetValueText().GetString(), "Click Here to Open It");
  EXPECT_EQ(reinterpret_cast<int*>(item.GetDocument()), &document);
}

}  // namespace
