// The library's colour table, colour editor and colour button, the line
// and fill dialogs with their buttons, and the fill pattern chooser,
// driven off screen through their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/VkcDC.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "vazudur2/Gdi.h"
#include "win/messages.h"

using namespace vkc;

namespace {

// Texts of the message boxes raised so far. SetUp empties the list, so a size of 1 in a test means
// exactly one refusal in that test.
std::vector<std::string> g_boxes;
// Stands in for the message box while a test runs. It answers IDOK at once, so a dialog that
// refuses its input carries on with no user there. A null text is stored as an empty string and
// still counts as a box.
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.push_back(text ? text : "");
  return IDOK;
}

// Parent window for the controls under test. It keeps the notification codes in order of arrival,
// so a test can check both how many notices came and which came first.
class Host : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
  {
    // Only the code is read, through the NMHDR that starts each notification structure, so notices
    // with larger structures pass through here as well.
    codes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
    *result = 0;
    return TRUE;
  }
  std::vector<UINT> codes;
};

// Gives each test a visible host window, a label that the colour table writes names into, and the
// recording message box hook. The static helpers act on a dialog as a user would: they change a
// control, then send the command its handler waits for.
class AttribDialogs : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The window system has to be up before the first window is created below.
    AfxEnsureWindowSystem();
    g_boxes.clear();
    oldHook = AfxSetMessageBoxHook(RecordBox);
    ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0));
    // Its id, 102, is the one the colour table test hands to Initialize, which is how the table
    // finds where to show the colour's name.
    ASSERT_TRUE(label.Create("Static", "", WS_CHILD | WS_VISIBLE, CRect(0, 150, 200, 170), &host, 102));
  }
  void TearDown() override
  {
    // Actions still queued when a test stops early would otherwise run in the first dialog of the
    // next test.
    AfxClearModalActions();
    AfxSetMessageBoxHook(oldHook);
    // The label is a child of the host, so it goes first.
    label.DestroyWindow();
    host.DestroyWindow();
  }
  // Sends WM_COMMAND with the id in the low word and the notice code in the high word. The
  // control's handle goes along in lParam, or 0 when the dialog has no control with that id.
  static void Command(CWnd* d, int id, int code = BN_CLICKED)
  {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), LPARAM(d->GetDlgItem(id) ? d->GetDlgItem(id)->GetSafeHwnd() : 0));
  }
  // Sets the text and then sends EN_CHANGE itself, so the dialog's change handler runs without
  // relying on SetDlgItemText to trigger it.
  static void Type(CWnd* d, int id, const char* text)
  {
    d->SetDlgItemText(id, text);
    Command(d, id, EN_CHANGE);
  }
  // Picks a combo entry by its exact text. SetCurSel raises no CBN_SELCHANGE, so the notice is
  // sent by hand; without it the dialog would not learn of the choice. A failed ASSERT leaves only
  // this helper, and the calling test goes on.
  static void Choose(CWnd* d, int id, const char* text)
  {
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    const int i = combo->FindStringExact(-1, text);
    ASSERT_GE(i, 0) << text;
    combo->SetCurSel(i);
    Command(d, id, CBN_SELCHANGE);
  }
  // A control that does not exist counts as disabled.
  static bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id) && d->GetDlgItem(id)->IsWindowEnabled(); }
  AfxMessageBoxHook oldHook = nullptr;
  Host host;
  CWnd label;
};

// The palette is four rows of 11. Indexes 0 to 10 run from black to white, then come dark, full
// and light hues. Blue at 30 is row 2, column 8 (2 * 11 + 8), and 43 is the last cell of row 3.
TEST_F(AttribDialogs, ThePaletteIsGreysThenHues)
{
  struct Case {
    int index;
    COLORREF color;
  } cases[] = {{0, RGB(0, 0, 0)},     {10, RGB(255, 255, 255)}, {11, RGB(127, 0, 0)},
               {22, RGB(255, 0, 0)},  {30, RGB(0, 0, 255)},     {33, RGB(255, 127, 127)},
               {43, RGB(255, 127, 255)}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.color, GetPaletteColor(c.index)) << c.index;
    EXPECT_EQ(c.index, FindPaletteColor(c.color)) << c.index;
  }
  // 44 is the first index past the end. The reverse search wants an exact match and gives -1
  // otherwise.
  EXPECT_EQ(CLR_INVALID, GetPaletteColor(44));
  EXPECT_EQ(-1, FindPaletteColor(RGB(1, 2, 3)));
}

TEST_F(AttribDialogs, TheColourTableShowsAndChoosesColours)
{
  CColorTabCtl table;
  ASSERT_TRUE(table.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 220, 80), &host, 101));
  // A table with no rows is refused, and the refusal leaves the control fit for the proper call
  // that follows.
  EXPECT_FALSE(table.Initialize(0, 11, 102, 0, 0));
  // 4 rows of 11 make the 44 cells. The starting colour is blue, so cell 30 is selected and label
  // 102 reads "Blue" without any click.
  ASSERT_TRUE(table.Initialize(4, 11, 102, RGB(0, 0, 255), 0));
  EXPECT_EQ(44, table.GetItemCount());
  EXPECT_EQ(30, table.GetCurSel());
  CString name;
  label.GetWindowText(name);
  EXPECT_STREQ("Blue", name);
  // a colour outside the palette takes the last cell
  table.SetColor(RGB(1, 2, 3));
  EXPECT_EQ(43, table.GetCurSel());
  // Cell 43 held RGB(255, 127, 255) until now; the foreign colour replaces it. Having no name of
  // its own, it is labelled by its channels.
  EXPECT_EQ(RGB(1, 2, 3), table.GetItemColor(43));
  label.GetWindowText(name);
  EXPECT_STREQ("R1 G2 B3", name);
  // a click on the red swatch: notices 1 and 4, the name shown
  host.codes.clear();
  table.ClickItem(22);
  EXPECT_EQ(RGB(255, 0, 0), table.GetColor());
  label.GetWindowText(name);
  EXPECT_STREQ("Red", name);
  // The order matters to a host: the selection change comes before the notice that the item was
  // chosen.
  ASSERT_EQ(2u, host.codes.size());
  EXPECT_EQ(TBLN_SELCHANGE, host.codes[0]);
  EXPECT_EQ(TBLN_ITEMCHOSEN, host.codes[1]);
  // the swatches in the picture
  AfxPumpMessages();
  const QImage picture = static_cast<QWidget*>(table.GetWidget())->grab().toImage();
  // the four rows fit the control: nothing scrolled away
  EXPECT_EQ(0, table.GetItemRect(0).top);
  // The control is 80 pixels high, so the last cell of the fourth row must end by then.
  EXPECT_LE(table.GetItemRect(43).bottom, 80);
  // Each swatch is sampled at its centre, away from borders and the selection mark, and compared
  // with the colour the table itself reports for that cell.
  for (int item : {0, 22, 30, 43}) {
    const RECT r = table.GetItemRect(item);
    const COLORREF c = table.GetItemColor(item);
    EXPECT_EQ(QColor(GetRValue(c), GetGValue(c), GetBValue(c)),
              picture.pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2))
        << item;
  }
}

// Typing a known name fills the three channel fields, and a channel typed later overrides the
// name's value. An action queued with AfxQueueModalAction runs inside the next modal dialog, so it
// has to be queued before DoModal.
TEST_F(AttribDialogs, TheColourEditorTakesChannelsOrANameAndRefusesBadChannels)
{
  CColorEditDlg dlg(&host);
  dlg.m_color = RGB(10, 20, 30);
  AfxQueueModalAction([](CWnd* d) {
    CString text;
    d->GetDlgItemText(IDC_CE_GREEN, text);
    EXPECT_STREQ("20", text);
    Type(d, IDC_CE_NAME, "dark green");
    d->GetDlgItemText(IDC_CE_GREEN, text);
    EXPECT_STREQ("128", text);
    Type(d, IDC_CE_RED, "300");  // refused on OK, the dialog stays
    Command(d, IDOK);
    // 300 is above the channel limit of 255, so OK raises one message box and leaves the dialog
    // open for correction.
    EXPECT_TRUE(d->IsWindowVisible());
    Type(d, IDC_CE_RED, "7");
    Command(d, IDOK);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  // Red is the 7 typed last; 128 and 0 are still the green and blue that "dark green" filled in.
  EXPECT_EQ(RGB(7, 128, 0), dlg.m_color);
  EXPECT_EQ(1u, g_boxes.size());
}

TEST_F(AttribDialogs, TheColourButtonTakesASwatchOrTheEditorsColour)
{
  CColorButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE, CRect(10, 10, 80, 34), &host, 120));
  button.Initialize(RGB(0, 0, 0), 530);
  // The click alone chooses the colour and ends the popup; no OK command is sent.
  AfxQueueModalAction([](CWnd* d) { static_cast<CColorPopupDlg*>(d)->GetTableCtl()->ClickItem(26); });
  EXPECT_TRUE(button.DropDown());
  EXPECT_EQ(GetPaletteColor(26), button.GetColor());
  ASSERT_EQ(1u, host.codes.size());
  EXPECT_EQ(DBN_CHANGED, host.codes[0]);
  // "&Other..." opens the editor
  AfxQueueModalAction([](CWnd* d) { Command(d, IDC_CP_OTHER); });
  // Two actions are queued for two nested dialogs. The first runs in the popup and opens the
  // editor, and the second then runs in the editor, so their order must match the order in which
  // the dialogs open.
  AfxQueueModalAction([](CWnd* d) {
    Type(d, IDC_CE_RED, "1");
    Type(d, IDC_CE_GREEN, "2");
    Type(d, IDC_CE_BLUE, "3");
    Command(d, IDOK);
  });
  EXPECT_TRUE(button.DropDown());
  EXPECT_EQ(RGB(1, 2, 3), button.GetColor());
  // Esc: nothing changes, no notice
  AfxQueueModalAction([](CWnd* d) { Command(d, IDCANCEL); });
  EXPECT_FALSE(button.DropDown());
  // One notice came from the swatch and one from the editor; the cancelled popup added none.
  EXPECT_EQ(2u, host.codes.size());
}

// GetLineAttributes writes the accepted edits into the caller's bundle and returns a mask of the
// fields that changed. Widths are stored in thousandths of an inch and shown in the page unit.
TEST_F(AttribDialogs, TheLineDialogEditsInPlaceAndGivesTheMask)
{
  // Unit 1 is inches, so the stored width 10 appears as "0.01".
  SetPageUnits(1);
  CLineStyleTable table;
  LINEITEM dashes;
  std::snprintf(dashes.name, sizeof dashes.name, "%s", "Long Dash");
  dashes.type = 3;
  dashes.count = 2;
  dashes.values[0] = 100;
  dashes.values[1] = 50;
  ASSERT_EQ(0, table.Add(dashes));
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(255, 0, 0), LS_SOLID, 10);
  // Cancel: nothing
  AfxQueueModalAction([](CWnd* d) {
    Choose(d, IDC_LA_STYLE, "Dot");
    Command(d, IDCANCEL);
  });
  EXPECT_EQ(0, GetLineAttributes(&line, &table, nullptr, &host));
  // "Dot" was chosen before Cancel, yet the bundle still holds the solid style: choices made in
  // the dialog do not reach it on Cancel.
  EXPECT_EQ(LS_SOLID, line.style);
  // the table's style and a width of 0.05 in; a bad width is refused first
  AfxQueueModalAction([](CWnd* d) {
    AfxPumpMessages();
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(d, shot));
    // The picture is written to the test output for viewing; no check reads it.
    SavePicture((lxtest::TestOutputDir() + "/line_dialog.png").c_str(), shot);
    // the template's owner-drawn button shows the colour once taken over
    CPicture face;
    ASSERT_TRUE(GrabWindowPicture(d->GetDlgItem(IDC_LA_COLOR), face));
    // The picture keeps red in the high byte of the three, so red is 0xFF0000 here although
    // RGB(255, 0, 0) is 0x0000FF. The mask drops the fourth byte.
    EXPECT_EQ(0xFF0000u, face.At(face.width / 3, face.height / 2) & 0xFFFFFF);
    // No line end record was passed in, so the controls for line ends stay hidden.
    EXPECT_FALSE(d->GetDlgItem(IDC_LA_START)->IsWindowVisible());
    CString text;
    d->GetDlgItemText(IDC_LA_WIDTH, text);
    EXPECT_STREQ("0.01", text);
    Choose(d, IDC_LA_STYLE, "Long Dash");
    Type(d, IDC_LA_WIDTH, "wide");
    Command(d, IDOK);
    EXPECT_TRUE(d->IsWindowVisible());
    Type(d, IDC_LA_WIDTH, "0.05");
    Command(d, IDOK);
  });
  // The colour was left alone, so its bit is missing from the mask.
  EXPECT_EQ(WORD(LB_STYLE | LB_WIDTH), GetLineAttributes(&line, &table, nullptr, &host));
  // Table styles are numbered from 1000, which makes the entry added at index 0 style 1000.
  EXPECT_EQ(1000, line.style);
  EXPECT_EQ(50, line.width);
  EXPECT_EQ(RGB(255, 0, 0), line.color);
  EXPECT_EQ(1u, g_boxes.size());
  // in centimetres, with line ends
  SetPageUnits(2);
  LINEENDSTYLE ends;
  AfxQueueModalAction([](CWnd* d) {
    CString text;
    d->GetDlgItemText(IDC_LA_WIDTH, text);
    // 50 thousandths of an inch are 0.05 * 2.54 = 0.127 cm. Going back, 0.254 cm is 0.1 in and is
    // stored as 100.
    EXPECT_STREQ("0.127", text);
    Choose(d, IDC_LA_END, "Filled head");
    Type(d, IDC_LA_WIDTH, "0.254");
    Command(d, IDOK);
  });
  EXPECT_EQ(WORD(LB_WIDTH | WORD(LB_ENDS)), GetLineAttributes(&line, &table, &ends, &host));
  EXPECT_EQ(100, line.width);
  EXPECT_EQ(2, ends.end);
  EXPECT_EQ(0, ends.start);
  // The page unit outlives the test, so inches are put back for the tests that follow.
  SetPageUnits(1);
}

// The chosen pattern decides which fields can be used: none disables both colours, solid enables
// the foreground only, and a hatch enables both colours and the scale.
TEST_F(AttribDialogs, TheFillDialogEnablesByPatternAndGivesTheMask)
{
  CFillPatternTable table;
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(0, 0, 255), RGB(255, 255, 255), FILL_OPAQUE, FP_NONE, 1.0, 2);
  struct State {
    bool fg, bg, scale;
  };
  std::vector<State> seen;
  // Notes which fields are enabled at the moment of the call. The checks come after the dialog has
  // closed, when its controls can no longer be asked.
  auto record = [&seen](CWnd* d) {
    seen.push_back({Enabled(d, IDC_FA_FOREGROUND), Enabled(d, IDC_FA_BACKGROUND), Enabled(d, IDC_FA_SCALE)});
  };
  // This action runs in the fill dialog. Each DropDown inside it opens a popup that takes the next
  // queued action, so the two clicks queued further down pick solid first and the hatch second.
  AfxQueueModalAction([&](CWnd* d) {
    AfxPumpMessages();
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(d, shot));
    SavePicture((lxtest::TestOutputDir() + "/fill_dialog.png").c_str(), shot);
    record(d);  // no fill
    auto* pattern = static_cast<CFillPatternButton*>(d->GetDlgItem(IDC_FA_PATTERN));
    pattern->DropDown();  // solid
    record(d);
    pattern->DropDown();  // the first hatch
    record(d);
    Type(d, IDC_FA_SCALE, "12");
    Command(d, IDOK);  // refused: the dialog stays
    EXPECT_TRUE(d->IsWindowVisible());
    Type(d, IDC_FA_SCALE, "2");
    Choose(d, IDC_FA_MODE, "Transparent");
    Command(d, IDOK);
  });
  AfxQueueModalAction([](CWnd* d) { static_cast<CFillPatternPopupDlg*>(d)->GetTableCtl()->ClickItem(1); });
  AfxQueueModalAction([](CWnd* d) { static_cast<CFillPatternPopupDlg*>(d)->GetTableCtl()->ClickItem(2); });
  const WORD mask = GetFillAttributes(&fill, &table, &host);
  // Both colours kept their values, so only the pattern, scale and mode bits are set.
  EXPECT_EQ(WORD(FB_PATTERN | FB_SCALE | FB_BKMODE), mask);
  EXPECT_EQ(FP_HORIZONTAL, fill.pattern);
  EXPECT_EQ(2.0f, fill.scale);
  EXPECT_EQ(FILL_TRANSPARENT, fill.bkMode);
  EXPECT_EQ(1u, g_boxes.size());
  ASSERT_EQ(3u, seen.size());
  EXPECT_FALSE(seen[0].fg);
  EXPECT_FALSE(seen[0].bg);
  EXPECT_TRUE(seen[1].fg);
  EXPECT_FALSE(seen[1].bg);
  EXPECT_FALSE(seen[1].scale);
  EXPECT_TRUE(seen[2].fg);
  EXPECT_TRUE(seen[2].bg);
  EXPECT_TRUE(seen[2].scale);
}

// The kinds are bits: 1 offers no fill (-1), 2 solid (-2), 4 the six hatches (-3 to -8) and 8 the
// table's own patterns, numbered from 0. The result keeps that order, so 3 gives -1, -2.
TEST_F(AttribDialogs, OfferedPatternsFollowTheKinds)
{
  CFillPatternTable table;
  PATITEM a, b;
  a.rows[0] = 0xFF;
  b.rows[1] = 0x0F;
  std::snprintf(a.name, sizeof a.name, "%s", "A");
  std::snprintf(b.name, sizeof b.name, "%s", "B");
  table.Add(a);
  table.Add(b);
  struct Case {
    int kinds;
    std::vector<int> patterns;
  } cases[] = {
      {1, {-1}},
      {3, {-1, -2}},
      {4, {-3, -4, -5, -6, -7, -8}},
      {8, {0, 1}},
      {15, {-1, -2, -3, -4, -5, -6, -7, -8, 0, 1}},
      {0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.patterns, OfferedPatterns(c.kinds, &table)) << c.kinds;
  // 9 is 1 + 8. Without a table the 8 contributes nothing and only -1 remains.
  EXPECT_EQ(std::vector<int>({-1}), OfferedPatterns(9, nullptr));
}

TEST_F(AttribDialogs, ThePatternChooserShowsSwatchesAndKeepsThePatternOnEscape)
{
  CFillPatternButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE, CRect(10, 10, 80, 34), &host, 121));
  // Kinds 7 is 1 + 2 + 4, which gives 1 + 1 + 6 = 8 swatches and needs no pattern table. Item i
  // then shows pattern -(i + 1), so the solid one is item 1.
  button.Initialize(FP_SOLID, nullptr, RGB(255, 0, 0), 7);
  QImage picture;
  RECT solid{}, cross{};
  AfxQueueModalAction([&](CWnd* d) {
    CFillPatternTabCtl* t = static_cast<CFillPatternPopupDlg*>(d)->GetTableCtl();
    EXPECT_EQ(8, t->GetItemCount());
    EXPECT_EQ(1, t->GetCurSel());
    AfxPumpMessages();
    // The picture and both rectangles are taken while the popup is open and kept in locals for the
    // checks made after it has closed.
    picture = static_cast<QWidget*>(t->GetWidget())->grab().toImage();
    solid = t->GetItemRect(1);
    cross = t->GetItemRect(6);  // -7 the cross hatch
    Command(d, IDCANCEL);
  });
  EXPECT_FALSE(button.DropDown());
  EXPECT_EQ(FP_SOLID, button.GetPattern());
  EXPECT_EQ(QColor(255, 0, 0), picture.pixelColor((solid.left + solid.right) / 2, (solid.top + solid.bottom) / 2));
  // the cross: red lines through the cell's 8-pixel grid, white between
  int red = 0, white = 0;
  // The margin of 4 pixels keeps the cell's edge out of the count. Counting colours instead of
  // testing fixed pixels leaves the exact position of the hatch lines open.
  for (int y = cross.top + 4; y < cross.bottom - 4; ++y)
    for (int x = cross.left + 4; x < cross.right - 4; ++x) {
      const QColor c = picture.pixelColor(x, y);
      red += c == QColor(255, 0, 0);
      white += c == QColor(255, 255, 255);
    }
  EXPECT_GT(red, 4);
  EXPECT_GT(white, red);
}

// Draws both swatches into a memory bitmap, so single pixels can be read back without a window.
TEST_F(AttribDialogs, SwatchesDrawTheLineAndTheFill)
{
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateSizedDIBSection(dc, 80, 30, 32, nullptr, &bits);
  HGDIOBJ old = SelectObject(dc, bmp);
  // A known white ground makes pixels the swatch leaves alone recognisable.
  PatBlt(dc, 0, 0, 80, 30, PATCOPY, RGB(255, 255, 255));
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 128, 0), LS_SOLID, 30);
  DrawLineSwatch(dc, RECT{0, 0, 80, 30}, line, nullptr);
  EXPECT_EQ(RGB(0, 128, 0), GetPixel(dc, 40, 15));
  // Above the line, and near the left edge in the next check, the ground must show: the line has a
  // limited thickness and starts inside the rectangle.
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 40, 3));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 15));
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(0, 0, 255), RGB(255, 255, 255), FILL_OPAQUE, FP_SOLID, 1.0, 2);
  // Drawn over the line swatch in the same rectangle, so the centre has to turn from green to
  // blue.
  DrawFillSwatch(dc, RECT{0, 0, 80, 30}, fill, nullptr);
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 40, 15));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 2, 15));  // the outline
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace
