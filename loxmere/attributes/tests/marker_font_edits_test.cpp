// "Symbol Properties" and "Text Properties" driven off screen: the symbol
// table's set-up limits, choices and the change masks, sizes kept in
// range, faces the document's font table refuses, the text and the
// background box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/AttributeEdits.h"
#include "shell/AttribSettings.h"
#include "shell/DialogHelpers.h"
#include "attributes/Attributes.h"
#include "attributes/MarkerFontEdits.h"
#include "screenshot/Picture.h"
#include "testsupport/InternalError.h"
#include "dialog_test_support.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "vazudur2/Gdc.h"

using namespace lxtest;

namespace {

// The table handed out by the hook below. The hook's lambda captures nothing and reads this
// pointer at each call, so a test can switch tables by assigning it, without installing the hook
// again.
vkc::CFontTable* g_fonts = nullptr;

// Gives the dialogs a font table that starts empty, a registry file under dir and a hook through
// which they find the table. Tests queue actions that play the user, then open the dialog modally.
class MarkerFontEdits : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    // The last argument makes setenv replace a path left by an earlier test.
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    g_fonts = &fonts;
    SetCurrentStyleTablesHook([] {
      CurrentStyleTables t;
      t.fonts = g_fonts;
      return t;
    });
  }
  void TearDown() override
  {
    // Drops actions that no dialog has taken, which would otherwise run in the next test's dialog.
    AfxClearModalActions();
    // The hook goes before the pointer is cleared, so it cannot hand out a null table.
    SetCurrentStyleTablesHook(nullptr);
    g_fonts = nullptr;
    MessageFixture::TearDown();
  }
  static void Click(CWnd* d, int id) { ClickItem(d, id); }
  static void Type(CWnd* d, int id, const char* text) { TypeInto(d, id, text); }
  static std::string Text(CWnd* d, int id) { return ItemText(d, id); }
  static bool Visible(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowVisible() != FALSE; }
  // Gives an empty string when no font is installed or the first item cannot be read, so callers
  // must allow for that.
  static std::string FirstInstalledFace()
  {
    vkc::FONTITEM item;
    return g_imaFnTab.GetFontCount() > 0 && g_imaFnTab.GetFontItem(0, &item) ? std::string(item.face) : std::string();
  }
  vkc::CFontTable fonts;
};

TEST_F(MarkerFontEdits, TheSymbolTableChecksItsSetUp)
{
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  CSymbolTabCtl table;
  ASSERT_TRUE(table.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &host, 1061));
  // Each case pairs a set-up with whether it must be refused. Selections pass up to 255, a grid
  // needs at least one column and one row, and font -1 is accepted where -2 is not. Font 3 passes
  // although the font table is empty.
  struct Case {
    int columns, rows, font, selection;
    bool fails;
  } cases[] = {{4, 5, -1, 256, true}, {4, 5, -1, 255, false}, {0, 5, -1, 0, true},
               {4, 0, -1, 0, true},   {4, 5, -2, 0, true},    {4, 5, 3, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.fails, ThrowsInternalError([&] { table.Setup(c.columns, c.rows, 0, c.font, c.selection, 2); }))
        << c.columns << " " << c.rows << " " << c.font << " " << c.selection;
    if (!c.fails) {
      // The number of cells does not follow the grid asked for: 4 by 5 would be 20.
      EXPECT_EQ(224, table.GetItemCount());
      EXPECT_EQ(std::min(c.selection, 223), table.GetCurSel());  // past the last cell: the last
    }
  }
  // Destroying the host takes its child window along while both C++ objects still exist.
  host.DestroyWindow();
}

TEST_F(MarkerFontEdits, SymbolPropertiesChoosesASymbolAndItsColours)
{
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 3, 200.0, RGB(0, 0, 0), RGB(0, 0, 0));
  // Picture and cell are filled in while the dialog is open and examined after it has closed.
  CPicture shot;
  RECT cell{};
  // Actions are taken in the order they were queued: this one by the dialog, the next by the
  // colour popup that DropDown opens from inside it. Swapping them would hand each window the
  // wrong steps.
  AfxQueueModalAction([&](CWnd* d) {
    auto* sets = static_cast<CComboBox*>(d->GetDlgItem(IDC_SY_SET));
    CString set;
    sets->GetLBText(sets->GetCurSel(), set);
    EXPECT_STREQ("Default Symbols", set);
    EXPECT_EQ("Number 3", Text(d, IDC_SY_NUMBER));
    // Sizes are kept in thousandths of an inch, so 200 reads as 0.20 in.
    EXPECT_EQ("0.20 in", Text(d, IDC_SY_SIZE));
    auto* dlg = static_cast<CSymbolPropertiesDlg*>(d);
    dlg->GetSymbolTable()->ClickItem(1);  // the filled circle
    EXPECT_EQ("Number 1", Text(d, IDC_SY_NUMBER));
    static_cast<vkc::CColorButton*>(d->GetDlgItem(IDC_SY_FILL))->DropDown();
    // Lets the pending repaint happen, so that the picture shows the new colour.
    AfxPumpMessages();
    ASSERT_TRUE(GrabWindowPicture(dlg->GetSymbolTable(), shot));
    SavePicture((TestOutputDir() + "/symbol_table.png").c_str(), shot);
    // Read before OK, since the table's window goes away with the dialog.
    cell = dlg->GetSymbolTable()->GetItemRect(1);
    Click(d, IDOK);
  });
  AfxQueueModalAction([](CWnd* d) { static_cast<vkc::CColorPopupDlg*>(d)->GetTableCtl()->ClickItem(22); });
  // The returned mask names just the fields that were changed. Size, font and line colour were
  // left alone, so their bits stay clear.
  const WORD mask = EditMarkerAttributes(&marker, true, 2);
  EXPECT_EQ(WORD(MM_SYMBOL | MM_FILLCOLOR), mask);
  EXPECT_EQ(1, marker.symbol);
  EXPECT_EQ(-1, marker.font);
  EXPECT_EQ(RGB(255, 0, 0), marker.fillColor);
  EXPECT_EQ(200.0, marker.size);
  // the chosen cell shows a red marker
  int red = 0;
  // The picture holds red in the high byte, 0xFF0000, whereas a COLORREF holds it in the low one.
  // The mask drops the top byte before comparing.
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x)
      red += (shot.At(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_GT(red, 3);
}

// The symbol page in a sheet: the dialog's controls without OK and Cancel;
// choices mark the page modified and reach its record when the sheet's OK
// applies it; a size out of range keeps the page shown.
TEST_F(MarkerFontEdits, TheSymbolPageEditsItsRecordInASheet)
{
  // The page edits a record of its own, m_marker, which is filled before the sheet opens and read
  // after it closes.
  CLXMarkerPropPage page;
  InitMarkerBundle(&page.m_marker, -1, 3, 200.0, RGB(0, 0, 0), RGB(0, 0, 0));
  page.m_fonts = &fonts;
  CPropertySheet sheet("Properties");
  sheet.AddPage(&page);
  // The flags start at the opposite of what is expected, so the test fails if the action never
  // runs.
  bool modifiedBefore = true, modifiedAfter = false, keptOpen = false, noOwnButtons = false;
  std::string caption;
  // Here d is the sheet: OK is clicked on it, while the symbol controls are reached through page.
  AfxQueueModalAction([&](CWnd* d) {
    noOwnButtons = page.GetDlgItem(IDOK) == nullptr && page.GetDlgItem(IDCANCEL) == nullptr;
    caption = std::string(static_cast<const char*>(page.m_strCaption));
    modifiedBefore = page.IsModified() != FALSE;
    page.GetSymbolTable()->ClickItem(1);
    modifiedAfter = page.IsModified() != FALSE;
    static_cast<vkc::CColorButton*>(page.GetDlgItem(IDC_SY_LINE))->DropDown();
    // 5 inches is over the limit of four, so the first OK is refused. 0.3 is then accepted and
    // stored as 300.
    Type(&page, IDC_SY_SIZE, "5");
    Click(d, IDOK);
    keptOpen = d->IsWindowVisible() != FALSE;
    Type(&page, IDC_SY_SIZE, "0.3");
    Click(d, IDOK);
  });
  AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(noOwnButtons);
  EXPECT_EQ(caption, "Symbol");
  EXPECT_FALSE(modifiedBefore);
  EXPECT_TRUE(modifiedAfter);
  EXPECT_TRUE(keptOpen);
  EXPECT_TRUE(page.Committed());
  // The symbol and colour chosen before the refused OK still count: the mask gathers them together
  // with the later size.
  EXPECT_EQ(WORD(MM_SYMBOL | MM_LINECOLOR | MM_SIZE), page.m_mask);
  EXPECT_EQ(1, page.m_marker.symbol);
  EXPECT_EQ(-1, page.m_marker.font);
  EXPECT_EQ(vkc::GetPaletteColor(22), page.m_marker.lineColor);
  EXPECT_EQ(300.0, page.m_marker.size);
}

TEST_F(MarkerFontEdits, SymbolSizesStayWithinFourInchesAndHiddenFieldsStayHidden)
{
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 0, 100.0, 0, 0);
  bool open = false;
  AfxQueueModalAction([&](CWnd* d) {
    // 5 is refused and leaves the dialog open for a second try; 0.5 is stored as 500.
    Type(d, IDC_SY_SIZE, "5");
    Click(d, IDOK);
    open = d->IsWindowVisible() != FALSE;
    Type(d, IDC_SY_SIZE, "0.5");
    Click(d, IDOK);
  });
  EXPECT_EQ(WORD(MM_SIZE), EditMarkerAttributes(&marker, true, 2));
  EXPECT_TRUE(open);
  EXPECT_EQ(500.0, marker.size);
  // The one message comes from the refused size; the accepted one adds none.
  ASSERT_EQ(1u, ui.dialogs.size());
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_FALSE(Visible(d, IDC_SY_SIZE));
    EXPECT_FALSE(Visible(d, IDC_SY_SIZE_SPIN));
    Click(d, IDCANCEL);
  });
  // Passing false hides the size edit and its spin button. Cancel answers with an empty mask.
  EXPECT_EQ(0, EditMarkerAttributes(&marker, false, 2));
}

TEST_F(MarkerFontEdits, ASymbolFontGoesIntoTheDocumentsTableUnlessRefused)
{
  const std::string face = FirstInstalledFace();
  if (face.empty())
    GTEST_SKIP() << "no installed fonts";
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 0, 100.0, 0, 0);
  // Selecting an entry from code sends no notification, so the message a user's choice would cause
  // is sent by hand.
  auto chooseFirstFace = [face](CWnd* d) {
    auto* sets = static_cast<CComboBox*>(d->GetDlgItem(IDC_SY_SET));
    sets->SetCurSel(sets->FindStringExact(-1, face.c_str()));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SY_SET, CBN_SELCHANGE), 0);
  };
  AfxQueueModalAction([&](CWnd* d) {
    chooseFirstFace(d);
    Click(d, IDOK);
  });
  // The chosen face is added to the table, which was empty, so the marker gets index 0 and the
  // count becomes 1.
  EXPECT_EQ(WORD(MM_FONT), EditMarkerAttributes(&marker, true, 2));
  ASSERT_EQ(1, fonts.GetCount());
  EXPECT_EQ(0, marker.font);
  // a table that takes no more faces keeps the dialog open
  vkc::CFontTable full(0);
  // From here on the hook hands out the table without room.
  g_fonts = &full;
  MARKERBUNDLE other;
  InitMarkerBundle(&other, -1, 0, 100.0, 0, 0);
  bool open = false;
  AfxQueueModalAction([&](CWnd* d) {
    chooseFirstFace(d);
    Click(d, IDOK);
    open = d->IsWindowVisible() != FALSE;
    // The refused OK has not ended the dialog, so Cancel is needed for the modal call to return.
    // The record then keeps font -1.
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(0, EditMarkerAttributes(&other, true, 2));
  EXPECT_TRUE(open);
  EXPECT_EQ(-1, other.font);
}

TEST_F(MarkerFontEdits, TextPropertiesStylesBackgroundAndText)
{
  FONTBUNDLE font;
  InitDefaultFontBundle(&font);
  std::string text = "Lake";
  bool heightRefused = false;
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_TRUE(Visible(d, IDC_TP_TEXT));
    EXPECT_EQ("Lake", Text(d, IDC_TP_TEXT));
    EXPECT_EQ("12", Text(d, IDC_TP_HEIGHT));
    // CheckDlgButton changes the box but sends no click, so the click message follows to make the
    // dialog take notice.
    d->CheckDlgButton(IDC_TP_BOLD, 1);
    Click(d, IDC_TP_BOLD);
    d->CheckDlgButton(IDC_TP_BKBOX, 1);
    Click(d, IDC_TP_BKBOX);
    static_cast<vkc::CColorButton*>(d->GetDlgItem(IDC_TP_BKCOLOR))->DropDown();
    d->SetDlgItemText(IDC_TP_TEXT, "Lake Pine");
    Type(d, IDC_TP_HEIGHT, "0");
    // Height 0 is refused, but the edits made so far survive and come back with the second OK.
    Click(d, IDOK);
    heightRefused = d->IsWindowVisible() != FALSE;
    Type(d, IDC_TP_HEIGHT, "10.5");
    Click(d, IDOK);
  });
  AfxQueueModalAction([](CWnd* d) { static_cast<vkc::CColorPopupDlg*>(d)->GetTableCtl()->ClickItem(24); });
  // The changed text comes back through the string; the mask has no bit for it.
  const WORD mask = EditFontAttributes(&font, &text, true, true);
  EXPECT_TRUE(heightRefused);
  // FM_FONT is left out of the comparison, so the test says nothing about whether the face
  // changed.
  EXPECT_EQ(WORD(FM_BOLD | FM_BACKGROUND | FM_BKCOLOR | FM_HEIGHT), WORD(mask & ~FM_FONT));
  EXPECT_TRUE(font.flags & vkc::FONT_BOLD);
  EXPECT_TRUE(HasBackgroundBox(&font));
  EXPECT_EQ(vkc::GetPaletteColor(24), font.bkColor);
  EXPECT_EQ(10.5, font.height);
  EXPECT_EQ("Lake Pine", text);
}

// The font page on the "Text Properties" template: its own OK and Cancel
// hidden and disabled, changes mark it modified, and the sheet's OK brings
// them into the page's record; a height of 0 keeps the page shown.
TEST_F(MarkerFontEdits, TheFontPageEditsItsRecordInASheet)
{
  CLXFontPropPage page;
  InitDefaultFontBundle(&page.m_font);
  page.m_fonts = &fonts;
  page.m_options = 2;
  CPropertySheet sheet("Properties");
  sheet.AddPage(&page);
  bool ownButtonsHidden = false, modifiedBefore = true, modifiedAfter = false, keptOpen = false;
  AfxQueueModalAction([&](CWnd* d) {
    // Unlike on the symbol page, the two buttons exist here, so their state is checked and not
    // their absence.
    ownButtonsHidden = !Visible(&page, IDOK) && !Visible(&page, IDCANCEL) &&
                       !page.GetDlgItem(IDOK)->IsWindowEnabled() && !page.GetDlgItem(IDCANCEL)->IsWindowEnabled();
    modifiedBefore = page.IsModified() != FALSE;
    page.CheckDlgButton(IDC_TP_BOLD, 1);
    Click(&page, IDC_TP_BOLD);
    modifiedAfter = page.IsModified() != FALSE;
    // The popup opened here takes the second queued action, which picks colour 22.
    static_cast<vkc::CColorButton*>(page.GetDlgItem(IDC_TP_COLOR))->DropDown();
    Type(&page, IDC_TP_HEIGHT, "0");
    Click(d, IDOK);
    keptOpen = d->IsWindowVisible() != FALSE;
    Type(&page, IDC_TP_HEIGHT, "14");
    Click(d, IDOK);
  });
  AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(ownButtonsHidden);
  EXPECT_FALSE(modifiedBefore);
  EXPECT_TRUE(modifiedAfter);
  EXPECT_TRUE(keptOpen);
  EXPECT_TRUE(page.Committed());
  EXPECT_TRUE(page.m_font.flags & vkc::FONT_BOLD);
  EXPECT_EQ(vkc::GetPaletteColor(22), page.m_font.color);
  EXPECT_EQ(14.0, page.m_font.height);
  // The bits are tested one at a time, so the test leaves open which others are set.
  EXPECT_TRUE(page.m_mask & FM_BOLD);
  EXPECT_TRUE(page.m_mask & FM_COLOR);
}

TEST_F(MarkerFontEdits, TextPropertiesWithoutTextOrAlignmentAndCancel)
{
  FONTBUNDLE font;
  InitDefaultFontBundle(&font);
  // Assigning the whole field leaves italic as the sole flag, which the last check compares
  // exactly.
  font.flags = vkc::FONT_ITALIC;
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_FALSE(Visible(d, IDC_TP_TEXT));
    EXPECT_FALSE(Visible(d, IDC_TP_HALIGN));
    EXPECT_TRUE(Visible(d, IDC_TP_COLOR));
    EXPECT_EQ(1u, d->IsDlgButtonChecked(IDC_TP_ITALIC));
    d->CheckDlgButton(IDC_TP_ITALIC, 0);
    Click(d, IDC_TP_ITALIC);
    Click(d, IDCANCEL);
  });
  // A null text goes with a hidden text edit, and the false with hidden alignment. The colour
  // control stays.
  EXPECT_EQ(0, EditFontAttributes(&font, nullptr, false, true));
  EXPECT_EQ(vkc::FONT_ITALIC, font.flags);  // Cancel keeps the record
}

TEST_F(MarkerFontEdits, SymbolSetListsSelectByFontAndFace)
{
  // A plain CDialog on the same template supplies the combo box without the symbol dialog's own
  // handling, so the list is filled by the test alone.
  CDialog dlg(IDD_SYMBOL_PROPERTIES);
  const std::string face = FirstInstalledFace();
  // Font -1 selects the default set, a known face selects itself and an unknown one falls back to
  // entry 0. With no installed font the second case has an empty face and checks the fallback as
  // well.
  struct Case {
    int font;
    std::string face;
    std::string selected;
  } cases[] = {{-1, "", "Default Symbols"}, {0, face, face}, {0, "No Such Face", ""}};
  AfxQueueModalAction([&](CWnd* d) {
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(IDC_SY_SET));
    for (const Case& c : cases) {
      combo->ResetContent();
      vkc::FONTITEM item;
      vkc::CopyField(item.face, sizeof item.face, c.face.c_str());
      FillSymbolSetCombo(combo, c.font, item);
      ASSERT_GE(combo->GetCount(), 1);
      CString last;
      combo->GetLBText(combo->GetCount() - 1, last);
      EXPECT_STREQ("Default Symbols", last);
      // The default set is marked by its item data, not just by its caption.
      EXPECT_EQ(DWORD_PTR(kDefaultSymbolsSet), combo->GetItemData(combo->GetCount() - 1));
      CString shown;
      combo->GetLBText(combo->GetCurSel(), shown);
      if (c.selected.empty())
        EXPECT_EQ(0, combo->GetCurSel()) << c.face;  // an unknown face: the first entry
      else
        EXPECT_EQ(c.selected, std::string(shown)) << c.font;
    }
    // The action has to end this dialog itself, or DoModal would not return.
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EnsureProgramDialogs();
  dlg.DoModal();
}

}  // namespace
