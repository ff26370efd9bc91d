// The property tree driven by real mouse and key events: editors made on
// activation, commits by Enter, Tab and focus changes, Esc, the item-changed
// notice, keys over the rows, page lengths, range checks and the painted
// rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>
#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "afx/Wnd.h"
#include "win/messages.h"

using namespace vkpi;

namespace {

// Stands in for the window that owns the tree. OnNotify pushes a notice's code, row and control id
// together, so tests can check what was announced and in what order.
class Owner : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
  {
    // The cast relies on the sender passing an NMOPTIONTREE. A child that sent a bare NMHDR would
    // make the read of item run past the end of its structure.
    const auto* n = reinterpret_cast<const NMOPTIONTREE*>(lParam);
    codes.push_back(n->hdr.code);
    items.push_back(n->item);
    ids.push_back(n->hdr.idFrom);
    *result = 0;
    // TRUE marks the notice as handled, with *result as its answer.
    return TRUE;
  }
  std::vector<UINT> codes;
  // Row pointers are kept for comparison only. The tree owns the rows, so an entry may outlive the
  // row it names.
  std::vector<COptionTreeItem*> items;
  std::vector<UINT_PTR> ids;
};

// Global because the message box hook is a plain function pointer and carries no context. SetUp
// empties it for each test.
std::vector<std::string> g_boxes;
// Takes the place of the real message box. It answers IDOK at once, so a failed range check cannot
// stop the run in a modal dialog.
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.push_back(text ? text : "");
  return IDOK;
}

// Builds a visible owner with a tree of one section and four rows in the order edit, combo, check,
// colour. The key and click tests depend on that order and on the starting values.
class OptionTreeTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Must come before the first Create, since Qt widgets need a running application object.
    AfxEnsureWindowSystem();
    g_boxes.clear();
    // The earlier hook is kept so that TearDown can put it back.
    oldHook = AfxSetMessageBoxHook(RecordBox);
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 500), nullptr, 0));
    // The id 100 given here is the one the notification test later expects in idFrom.
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 360, 460), &owner, OT_OPTIONS_SHOWINFOWINDOW, 100));
    tree.SetNotify(true, &owner);
    section = new CPISection("Line Properties", nullptr);
    ASSERT_TRUE(section->Create(&tree));
    section->SetCtrlID(189);
    // The text travels as a pointer inside the LPARAM, as this kind of row expects; the check and
    // colour rows below pass plain numbers in the same argument.
    edit = static_cast<COptionTreeItemEdit*>(
        section->AddItem(OT_KIND_EDIT, 101, "Name", "Type a name", reinterpret_cast<LPARAM>("Kansas"), nullptr, 0));
    combo = static_cast<COptionTreeItemComboBox*>(
        section->AddItem(OT_KIND_COMBO, 102, "Mode", "Select mode", 0, nullptr, 0));
    combo->AddString("Transparent");
    combo->AddString("Opaque");
    combo->SetCurSel(0);
    // A new combo row has -1 as its old selection. Storing here makes entry 0 the old value, so a
    // commit counts as a change only when another entry is picked.
    combo->StoreOldValue();
    // The data value 1 starts the row checked, so the first successful click turns it off.
    check = static_cast<COptionTreeCheckButton*>(
        section->AddItem(OT_KIND_CHECK, 103, "Shown", "Show it", 1, nullptr, 0));
    color = static_cast<COptionTreeItemVKColor*>(
        section->AddItem(OT_KIND_COLOR, 104, "Color", "Select color", RGB(255, 0, 0), nullptr, 0));
    // Lets pending show and layout events run before a test reads row rectangles.
    QApplication::processEvents();
  }
  // The tree goes before the owner it is a child of. The hook, page units and units per inch are
  // shared by the whole process, so they are reset here to keep one test's settings out of the
  // next.
  void TearDown() override
  {
    tree.DestroyWindow();
    owner.DestroyWindow();
    AfxSetMessageBoxHook(oldHook);
    SetPageUnits(1);
    SetLogPerInch(1000);
  }
  // Rows are painted, and take their mouse and key input, on the host widget's focus proxy.
  // sendEvent does not pass events down to children, so tests must aim at this widget and not at
  // the host.
  QWidget* Canvas()
  {
    auto* host = static_cast<QWidget*>(tree.GetWidget());
    return host->focusProxy();
  }
  // Null while no row has an editor. Fetch it again after each activation, because a commit or Esc
  // ends the editor's life.
  QWidget* Editor() { return static_cast<QWidget*>(tree.GetEditorWidget()); }
  void Click(QWidget* target, QPoint at)
  {
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // Qt reports the buttons still held after the event, hence LeftButton in the press and
    // NoButton in the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  // Aims 10 pixels inside the value area at half the row's height; a value rectangle from y 20 to
  // 40 gives y 30. The row must be shown, as a hidden one has an empty rectangle.
  void ClickValue(COptionTreeItem* item)
  {
    const RECT r = item->GetValueRect();
    Click(Canvas(), QPoint(r.left + 10, (r.top + r.bottom) / 2));
  }
  // The release goes to the same widget as the press, even when the press closed the editor.
  // Editors must therefore be deleted later, from the event loop, and not inside their own key
  // handler.
  void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
  {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  // Sends key code 0 with the character as the event's text, which is what the edits insert. Each
  // byte becomes one character, so the text has to be ASCII.
  void Type(QWidget* target, const std::string& text)
  {
    for (char c : text)
      Key(target, 0, Qt::NoModifier, QString(QChar(c)));
  }

  Owner owner;
  COptionTree tree;
  // These pointers belong to the tree and dangle once its rows are deleted.
  CPISection* section = nullptr;
  COptionTreeItemEdit* edit = nullptr;
  COptionTreeItemComboBox* combo = nullptr;
  COptionTreeCheckButton* check = nullptr;
  COptionTreeItemVKColor* color = nullptr;
  AfxMessageBoxHook oldHook = nullptr;
};

TEST_F(OptionTreeTest, RowsAreFoundWhereTheyAreShown)
{
  EXPECT_EQ(tree.GetSectionCount(), 1);
  EXPECT_EQ(tree.GetSection(0), section);
  EXPECT_EQ(section->GetChildCount(), 4);
  EXPECT_EQ(section->GetPropItem(103), check);
  EXPECT_EQ(section->GetPropItem(999), nullptr);
  const RECT r = combo->GetItemRect();
  // x = 5 lies in the label column, so a row is found by its label as well as by its value.
  EXPECT_EQ(tree.FindItem(POINT{5, (r.top + r.bottom) / 2}), combo);
  EXPECT_EQ(combo->GetParent(), section);
  EXPECT_EQ(combo->GetItemType(), OT_KIND_COMBO);
  // The information area under the rows holds no row.
  EXPECT_EQ(tree.FindItem(POINT{5, 450}), nullptr);
}

// The second pass starts from the text committed by the first, so the editor opens with "Kansas"
// and then with "Iowa".
TEST_F(OptionTreeTest, EnterAndTabCommitWithoutInsertingAndNotifyTheOwner)
{
  for (int key : {Qt::Key_Return, Qt::Key_Tab}) {
    owner.codes.clear();
    ClickValue(edit);
    ASSERT_TRUE(edit->IsActivated());
    auto* line = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), std::string(edit->GetWindowText().GetString()));
    // Starting from an empty line makes the final comparison exact: a tab or line break inserted
    // by the committing key would show up in the text.
    line->clear();
    Type(line, key == Qt::Key_Return ? "Iowa" : "Ohio");
    Key(line, key);
    EXPECT_FALSE(edit->IsActivated());
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_STREQ(edit->GetWindowText().GetString(), key == Qt::Key_Return ? "Iowa" : "Ohio");
    ASSERT_EQ(owner.codes.size(), 1u);
    EXPECT_EQ(owner.codes[0], OT_NOTIFY_ITEMCHANGED);
    // -1105 as an unsigned number has 65536 - 1105 = 64431 in its low 16 bits.
    EXPECT_EQ(owner.codes[0] & 0xFFFF, 64431u);
    EXPECT_EQ(owner.items[0], edit);
    // idFrom names the tree, not the row, whose own id is 101.
    EXPECT_EQ(owner.ids[0], 100u);
  }
}

// Enter still ends the edit, but the notice depends on the value differing from the old one.
TEST_F(OptionTreeTest, AnUnchangedTextSendsNoNotification)
{
  ClickValue(edit);
  ASSERT_NE(Editor(), nullptr);
  Key(Editor(), Qt::Key_Return);
  EXPECT_FALSE(edit->IsActivated());
  EXPECT_TRUE(owner.codes.empty());
}

TEST_F(OptionTreeTest, EscapePutsTheOldValueBack)
{
  ClickValue(edit);
  auto* line = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(line, nullptr);
  line->clear();
  Type(line, "Utah");
  Key(line, Qt::Key_Escape);
  EXPECT_STREQ(edit->GetWindowText().GetString(), "Kansas");
  EXPECT_FALSE(edit->IsActivated());
  EXPECT_TRUE(owner.codes.empty());
}

TEST_F(OptionTreeTest, MovingTheFocusToAnotherRowCommits)
{
  ClickValue(edit);
  auto* line = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(line, nullptr);
  line->setText("Texas");
  // One click yields two notices, and their order matters: the edit's commit must be announced
  // before the check's change.
  ClickValue(check);  // commits the edit, then turns the check over
  EXPECT_STREQ(edit->GetWindowText().GetString(), "Texas");
  ASSERT_EQ(owner.items.size(), 2u);
  EXPECT_EQ(owner.items[0], edit);
  EXPECT_EQ(owner.items[1], check);
  EXPECT_FALSE(check->GetCheck());
}

TEST_F(OptionTreeTest, AComboCommitsTheChosenEntry)
{
  ClickValue(combo);
  auto* box = qobject_cast<QComboBox*>(Editor());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->currentIndex(), 0);
  box->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // signal is raised by hand. The box may be gone after the events run.
  emit box->activated(1);
  QApplication::processEvents();
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_STREQ(combo->GetValueText().GetString(), "Opaque");
  ASSERT_EQ(owner.items.size(), 1u);
  EXPECT_EQ(owner.items[0], combo);
}

TEST_F(OptionTreeTest, SortedCombosKeepAlphabeticalOrder)
{
  // The row is in no tree; its entries and selection work without one.
  COptionTreeItemComboBox sorted;
  sorted.SetSorted(true);
  sorted.AddString("Wingdings");
  sorted.AddString("Arial");
  sorted.SetCurSel(1);  // Wingdings
  // The new entry goes in at index 1 and moves "Wingdings" to 2. The selection has to move from 1
  // to 2 with it, or the row would silently change its value.
  sorted.AddString("Default Symbols");
  EXPECT_STREQ(sorted.GetLBText(0).GetString(), "Arial");
  EXPECT_STREQ(sorted.GetLBText(1).GetString(), "Default Symbols");
  EXPECT_STREQ(sorted.GetValueText().GetString(), "Wingdings");
  // The search ignores case but matches the whole text.
  EXPECT_EQ(sorted.FindStringExact("arial"), 0);
}

TEST_F(OptionTreeTest, AReadOnlyRowMakesNoEditor)
{
  edit->ReadOnly(true);
  ClickValue(edit);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(edit->IsActivated());
  // The check row toggles without an editor, so its unchanged state is what shows that read-only
  // blocks it.
  tree.SetAllReadOnly();
  ClickValue(check);
  EXPECT_TRUE(check->GetCheck());
  EXPECT_TRUE(owner.codes.empty());
}

TEST_F(OptionTreeTest, KeysMoveOverTheRowsAndFoldTheSection)
{
  QWidget* canvas = Canvas();
  canvas->setFocus();
  // Starts on the section, so the Down keys walk edit, combo, check.
  tree.SetFocusedItem(section);
  Key(canvas, Qt::Key_Down);
  EXPECT_EQ(tree.GetFocusedItem(), edit);
  Key(canvas, Qt::Key_Down);
  Key(canvas, Qt::Key_Down);
  EXPECT_EQ(tree.GetFocusedItem(), check);
  Key(canvas, Qt::Key_Up);
  EXPECT_EQ(tree.GetFocusedItem(), combo);
  Key(canvas, Qt::Key_Left);  // a row's Left goes to its section
  EXPECT_EQ(tree.GetFocusedItem(), section);
  Key(canvas, Qt::Key_Left);
  EXPECT_FALSE(section->IsExpanded());
  EXPECT_EQ(tree.GetShownItems().size(), 1u);
  Key(canvas, Qt::Key_Down);  // nothing below a closed section
  EXPECT_EQ(tree.GetFocusedItem(), section);
  Key(canvas, Qt::Key_Right);
  EXPECT_TRUE(section->IsExpanded());
  Key(canvas, Qt::Key_Down);
  Key(canvas, Qt::Key_F2);  // F2 activates the focused row
  EXPECT_TRUE(edit->IsActivated());
  ASSERT_NE(Editor(), nullptr);
  // Goes to the editor and not to the canvas, since Esc here has to end the edit.
  Key(Editor(), Qt::Key_Escape);
  EXPECT_FALSE(edit->IsActivated());
}

TEST_F(OptionTreeTest, MultiLineTextsTakeCtrlEnterAsANewLine)
{
  edit->CreateEditItem(OT_EDIT_MULTILINE);
  // Makes the row tall enough for several lines.
  edit->SetItemHeight(78);
  ClickValue(edit);
  auto* text = qobject_cast<QPlainTextEdit*>(Editor());
  ASSERT_NE(text, nullptr);
  // The new line lands after "Kansas", so the editor must open with its cursor at the end of the
  // text.
  Key(text, Qt::Key_Return, Qt::ControlModifier);
  Type(text, "Topeka");
  Key(text, Qt::Key_Return);
  EXPECT_STREQ(edit->GetWindowText().GetString(), "Kansas\nTopeka");
  EXPECT_EQ(owner.codes.size(), 1u);
}

TEST_F(OptionTreeTest, PageSpinnersShowLogicalUnitsInThePageUnits)
{
  // Both settings must be in place before the row is made, because its value and limits are given
  // in logical units and read back in page units.
  SetLogPerInch(1000);
  SetPageUnits(2);
  COptionTreeItemSpinner* width = section->AddPageSpinItem(105, "Width", "Line width in page units", 500, 0, 500, 0.01,
                                                           true);
  ASSERT_NE(width, nullptr);
  double value = 0;
  ASSERT_TRUE(width->GetEditDouble(value));
  // 500 units at 1000 per inch are 0.5 inch, and 0.5 * 2.54 = 1.27 cm. The upper limit is also 500
  // and converts alike.
  EXPECT_NEAR(value, 1.27, 1e-9);
  EXPECT_NEAR(width->GetMax(), 1.27, 1e-9);
  EXPECT_TRUE(width->IsEditPage());
  ClickValue(width);
  auto* spin = qobject_cast<QDoubleSpinBox*>(Editor());
  ASSERT_NE(spin, nullptr);
  // Typing goes to the spin box's inner line edit; selecting everything first makes the typed
  // number replace the old one.
  QLineEdit* line = spin->findChild<QLineEdit*>();
  line->selectAll();
  Type(line, "0.5");
  Key(line, Qt::Key_Return);
  ASSERT_TRUE(width->GetEditDouble(value));
  // 0.5 cm is about 196.85 logical units. Rounding to 197 would read back as about 0.5004, so the
  // row must keep the fraction.
  EXPECT_DOUBLE_EQ(value, 0.5);
  ASSERT_EQ(owner.items.size(), 1u);
  EXPECT_EQ(owner.items[0], width);
}

TEST_F(OptionTreeTest, RangeChecksRestoreTheOldValue)
{
  edit->SetWindowText("3");
  // Makes "3" the value to return to; without it the refused "11" would be replaced by an older
  // text.
  edit->StoreOldValue();
  edit->SetWindowText("11");
  EXPECT_FALSE(CPISection::DV_MinMaxDouble(edit, 11, 0.1, 10, true));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Value must be >= 0.1 and <= 10");
  EXPECT_STREQ(edit->GetWindowText().GetString(), "3");
  edit->SetWindowText("7");
  EXPECT_TRUE(CPISection::DV_MinMaxDouble(edit, 7, 0.1, 10, true));
  EXPECT_FALSE(edit->ValueChanged());  // stored as the old value
}

TEST_F(OptionTreeTest, ColourRowsPaintTheirSwatch)
{
  QImage picture = Canvas()->grab().toImage();
  const RECT r = color->GetValueRect();
  // Guards the pixel reads below: a hidden row has an empty rectangle.
  ASSERT_GT(r.bottom, r.top);
  EXPECT_EQ(QColor(picture.pixel(r.left + 15, (r.top + r.bottom) / 2)), QColor(255, 0, 0));
  color->SetColor(RGB(0, 0, 255));
  // SetColor only stores the colour, so the row has to be repainted before the second grab.
  tree.RefreshItems(color);
  picture = Canvas()->grab().toImage();
  EXPECT_EQ(QColor(picture.pixel(r.left + 15, (r.top + r.bottom) / 2)), QColor(0, 0, 255));
}

TEST_F(OptionTreeTest, DeletingAllRowsWhileEditingDropsTheEditor)
{
  ClickValue(edit);
  ASSERT_NE(Editor(), nullptr);
  tree.DeleteAllItems();
  EXPECT_EQ(tree.GetSectionCount(), 0);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(tree.GetActivatedItem(), nullptr);
  // Runs whatever the closing editor left in the queue, so a late commit for the deleted row would
  // surface here.
  QApplication::processEvents();
  EXPECT_TRUE(owner.codes.empty());
}

// A field row that counts its browses.
class CountingField : public COptionTreeItemField {
 public:
  void OnBrowse() override
  {
    ++browses;
    // Read inside the call because the release clears the pressed state straight after.
    pressedDuringBrowse = IsPressed();
  }
  int browses = 0;
  bool pressedDuringBrowse = false;
};

CountingField* AddField(CPISection* section, UINT id, const char* text)
{
  auto* field = new CountingField;
  // Insertion comes first, since CreateFieldWindow fails for a row without a tree. From here on
  // the tree owns the field.
  section->InsertRow(field, nullptr, 0);
  field->SetCtrlID(id);
  field->SetLabelText("Link");
  field->CreateFieldWindow(text, OT_FIELD_EDITABLE);
  return field;
}

TEST_F(OptionTreeTest, AFieldCommitsOnAFocusChangeAndItsStripBrowses)
{
  CountingField* field = AddField(section, 105, "old");
  QApplication::processEvents();
  ClickValue(field);
  ASSERT_TRUE(field->HasFieldWindow());
  // Both widget pointers hold only until the field commits.
  auto* window = static_cast<QWidget*>(field->GetFieldWidget());
  auto* line = static_cast<QLineEdit*>(field->GetFieldEditWidget());
  // The window lies on the value area widened by 5 pixels to the left; the
  // edit leaves the strip free.
  const RECT vr = field->GetValueRect();
  EXPECT_EQ(window->geometry().left(), vr.left - 5);
  EXPECT_EQ(line->width(), window->width() - COptionTreeItemField::kStripWidth);
  // A press in the strip browses while the button shows pressed; the
  // release lets it up.
  field->ClickButton();
  EXPECT_EQ(field->browses, 1);
  EXPECT_TRUE(field->pressedDuringBrowse);
  EXPECT_FALSE(field->IsPressed());
  // Typed text, then another row takes the focus: the field commits.
  line->setText("new");
  // The check row announces its own change as well, so the test below looks at the first notice
  // and not at their number.
  ClickValue(check);
  QApplication::processEvents();
  EXPECT_FALSE(field->HasFieldWindow());
  EXPECT_STREQ(field->GetFieldText().GetString(), "new");
  ASSERT_FALSE(owner.items.empty());
  EXPECT_EQ(owner.items[0], field);
}

TEST_F(OptionTreeTest, AFieldRemovedWithACommitUnderWayIsLeftAlone)
{
  CountingField* field = AddField(section, 105, "old");
  QApplication::processEvents();
  ClickValue(field);
  ASSERT_TRUE(field->HasFieldWindow());
  // Changes the text, so that a commit reaching the row would have something to announce.
  // KeyInEdit, unlike Key, does not run the event loop, which leaves the commit queued while the
  // rows are deleted.
  field->KeyInEdit(0, "x");
  field->KeyInEdit(VK_RETURN);  // the commit is posted
  tree.DeleteAllItems();
  QApplication::processEvents();
  EXPECT_EQ(tree.GetSectionCount(), 0);
  EXPECT_TRUE(owner.codes.empty());
}

TEST_F(OptionTreeTest, ASymbolRowTakesItsNumberFromASpinEditor)
{
  auto* symbol = new COptionTreeItemVKSymbol;
  section->InsertRow(symbol, nullptr, 0);
  symbol->SetCtrlID(106);
  EXPECT_TRUE(symbol->CreateSymbolWindow());
  EXPECT_TRUE(symbol->DrawsAttribute());
  MARKERBUNDLE marker;
  marker.symbol = 3;
  symbol->SetMarker(marker);
  // Makes symbol 3 the old value, so the later 12 counts as a change.
  symbol->StoreOldValue();
  QApplication::processEvents();
  ClickValue(symbol);
  auto* spin = qobject_cast<QSpinBox*>(Editor());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 3);
  spin->setValue(12);
  // Stepping the number does not commit, unlike a pick in a combo: the same editor stays up until
  // Enter.
  EXPECT_TRUE(symbol->IsActivated());
  EXPECT_EQ(Editor(), spin);
  Key(spin->findChild<QLineEdit*>(), Qt::Key_Return);
  EXPECT_FALSE(symbol->IsActivated());
  EXPECT_EQ(symbol->GetMarker().symbol, 12);
  ASSERT_FALSE(owner.items.empty());
  EXPECT_EQ(owner.items.back(), symbol);
  // Esc leaves the number as it was.
  ClickValue(symbol);
  // The first spin box ended with its commit, so the new one has to be fetched.
  spin = qobject_cast<QSpinBox*>(Editor());
  ASSERT_NE(spin, nullptr);
  spin->setValue(40);
  Key(spin->findChild<QLineEdit*>(), Qt::Key_Escape);
  EXPECT_EQ(symbol->GetMarker().symbol, 12);
}

// Needs no window and so runs without the fixture. It changes library-wide settings and ends with
// inches and the standard palette for the tests that follow.
TEST(OptionTreeLibrary, StartUpKeepsItsUnits)
{
  EXPECT_FALSE(InitVKPILib(nullptr, "7\\", 0));
  EXPECT_TRUE(InitVKPILib(nullptr, "7\\", 1000));
  EXPECT_TRUE(IsVKPILibInitialized());
  SetPageUnits(3);
  // 3 is no known unit and leaves the setting alone; the expected 1 is the value already in force.
  EXPECT_EQ(GetPageUnits(), 1);
  SetPageUnits(2);
  EXPECT_EQ(GetPageUnits(), 2);
  SetPageUnits(1);
  const COLORREF colors[2] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  SetPalette(colors, 2);
  EXPECT_EQ(GetPalette().size(), 2u);
  // Null with a count of 0 drops the two custom colours and brings back the standard set.
  SetPalette(nullptr, 0);
  EXPECT_EQ(GetPalette().size(), 16u);
}

}  // namespace
