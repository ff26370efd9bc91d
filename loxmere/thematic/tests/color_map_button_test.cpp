// The colour spectrum button: its drop-down of named spectra keeps the
// button's data limits, adds an unknown spectrum as "Unknown" once, opens
// the custom dialog, and the face shows the spectrum's ramp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "afx/Dialog.h"
#include "screenshot/Picture.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "spectrum_test_support.h"
#include "thematic/ColorMapButton.h"
#include "thematic/CustomColorMapDlg.h"
#include "vazudur2/Gdi.h"

using namespace lxtest;

namespace {

// Drives the spectrum button through its drop-down. A typical test puts a spectrum on the button,
// queues an action that works on the popup while DropDown runs, and then looks at the button's
// spectrum, the shared table g_colorSpectra and the notifications the host received. The table
// starts with the two spectra below, Rainbow at index 0 and Grays at index 1, so an added one
// lands at index 2.
const char* kIni =
    "[ColorSpectrums]\n1\n[Rainbow]\n3\n0 255 0 0\n50 0 255 0\n100 0 0 255\n[Grays]\n2\n0 255 255 255\n100 0 0 0\n";

// Parent of the button. It notes the code of every WM_NOTIFY and then passes the message on to
// CWnd, so an empty list after a drop-down means that the button reported no change.
class Host : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_NOTIFY)
      codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> codes;
};

// The tests change the global spectrum table, so SetUp saves it before loading kIni and TearDown
// puts it back. Without that, an entry added in one test would still be there in the next and
// shift the indexes.
class SpectrumButton : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    // Points the registry at a file in the test's own directory, so that stored settings stay
    // apart from those of other runs.
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    saved = g_colorSpectra;
    ASSERT_TRUE(g_colorSpectra.LoadIniText(kIni, "test.ini"));
    ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 100), nullptr, 0));
    ASSERT_TRUE(button.Create("", WS_VISIBLE, CRect(10, 10, 150, 34), &host, 103));
  }
  void TearDown() override
  {
    // Drops actions that a failed test left in the queue; they could otherwise run in the dialog
    // of a later test.
    AfxClearModalActions();
    button.DestroyWindow();
    host.DestroyWindow();
    g_colorSpectra = saved;
    MessageFixture::TearDown();
  }
  // The cast is not checked at run time, so pass only the spectrum popup, not the custom dialog.
  static CColorMapTabCtl* Table(CWnd* d) { return static_cast<CColorMapPopupDlg*>(d)->GetTableCtl(); }
  CColorSpecTable saved;
  Host host;
  CColorMapButton button;
};

TEST_F(SpectrumButton, ANamedSpectrumKeepsTheButtonsDataLimits)
{
  ColorMap m;
  m.InitTwoColor(RGB(1, 1, 1), RGB(2, 2, 2), 10, 250);
  button.SetColorMap(m, 523);
  std::string label;
  // The action must be queued before DropDown, because that call does not return until the popup
  // has closed.
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_EQ(d->GetDlgItem(IDC_SP_TABLE), Table(d));
    Table(d)->ClickItem(0);  // as a click on the first ramp
    CString text;
    d->GetDlgItemText(IDC_SP_NAME, text);
    label = static_cast<const char*>(text);
  });
  // Clicking a ramp is enough to accept it: the action ends no dialog itself, yet DropDown returns
  // true.
  EXPECT_TRUE(button.DropDown());
  EXPECT_EQ("Rainbow", label);
  const ColorMap& now = button.GetSpectrum();
  // Differs does not look at the data limits, so the nodes can match the table's entry while the
  // limits remain the button's own 10 and 250.
  EXPECT_FALSE(now.Differs(g_colorSpectra.GetSpectrum(0)));
  EXPECT_EQ(10.0, now.dataMin);
  EXPECT_EQ(250.0, now.dataMax);
  ASSERT_EQ(1u, host.codes.size());
  EXPECT_EQ(vkc::DBN_CHANGED, host.codes[0]);
}

TEST_F(SpectrumButton, AnUnknownSpectrumIsAddedOnce)
{
  ColorMap m;
  // These colours match neither Rainbow nor Grays, so the popup has to add an entry for them.
  m.SetTwoColors(RGB(7, 7, 7), RGB(8, 8, 8));
  button.SetColorMap(m, 554);
  // The first round adds the entry and the second finds it again, which is why both expect three
  // items with index 2 selected.
  for (int round = 0; round < 2; ++round) {
    int selected = -1;
    AfxQueueModalAction([&](CWnd* d) {
      selected = Table(d)->GetCurSel();
      EXPECT_EQ(3, Table(d)->GetItemCount());
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    // Cancelling leaves the button unchanged, but the entry added to the table stays.
    EXPECT_FALSE(button.DropDown());
    EXPECT_EQ(3, g_colorSpectra.GetSize());
    EXPECT_EQ(2, selected);
    EXPECT_STREQ("Unknown", g_colorSpectra.GetNamePtr(2));
  }
  // the same nodes with other data limits select the same entry
  ColorMap other(m);
  other.dataMin = -9;
  EXPECT_EQ(2, SelectNamedSpectrum(g_colorSpectra, other));
  EXPECT_TRUE(host.codes.empty());
}

TEST_F(SpectrumButton, EscapeClicksOutsideTheTableAndLostActivationCloseWithoutAChange)
{
  ColorMap m;
  m.InitTwoColor(RGB(255, 0, 0), RGB(0, 0, 255), 1, 2);
  // InitTwoColor has set the limits 1 and 2; these three nodes then replace its two. They equal
  // table entry 0, so opening the popup adds nothing.
  ColorNode nodes[3] = {{0, RGB(255, 0, 0)}, {0.5, RGB(0, 255, 0)}, {1, RGB(0, 0, 255)}};
  m.CopyNodes(nodes, 3);  // Rainbow
  button.SetColorMap(m, 523);
  struct Case {
    const char* what;
    std::function<void(CWnd*)> act;
  } cases[] = {
      {"Esc", [](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
      {"click beside the table",
       [](CWnd* d) {
         // The click is sent to the popup itself and not to its table, which makes it a click
         // outside the ramps.
         d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
         Table(d)->SetCurSel(1);  // a later selection is not taken
         AfxPumpMessages();
       }},
      {"activation lost",
       [](CWnd* d) {
         d->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);  // gaining it keeps the popup
         AfxPumpMessages();
         EXPECT_TRUE(d->IsWindowVisible());
         // Another ramp is selected before activation is lost. A popup that took over its current
         // selection on closing would change the button and fail the check.
         Table(d)->SetCurSel(1);
         d->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
         Table(d)->SetCurSel(2);
         AfxPumpMessages();
       }},
  };
  // All cases share one button, and each relies on the one before having left its spectrum
  // unchanged.
  for (const Case& c : cases) {
    AfxQueueModalAction([&](CWnd* d) { c.act(d); });
    EXPECT_FALSE(button.DropDown()) << c.what;
    EXPECT_FALSE(button.GetSpectrum().Differs(m)) << c.what;
  }
  EXPECT_TRUE(host.codes.empty());
}

TEST_F(SpectrumButton, DraggingARampMovesItsEntry)
{
  ColorMap m;
  m.SetTwoColors(RGB(7, 7, 7), RGB(8, 8, 8));
  button.SetColorMap(m, 523);
  AfxQueueModalAction([](CWnd* d) {
    // "Unknown" was added third; it is dragged onto the first place
    Table(d)->OnDrag(2, 0);
    EXPECT_EQ(0, Table(d)->GetCurSel());
    CString text;
    d->GetDlgItemText(IDC_SP_NAME, text);
    EXPECT_STREQ("Unknown", text);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  // The new order outlives the cancelled popup, because the drag works on the shared table. Moving
  // index 2 to 0 pushes Rainbow to 1 and Grays to 2.
  EXPECT_FALSE(button.DropDown());
  ASSERT_EQ(3, g_colorSpectra.GetSize());
  EXPECT_STREQ("Unknown", g_colorSpectra.GetNamePtr(0));
  EXPECT_STREQ("Rainbow", g_colorSpectra.GetNamePtr(1));
  EXPECT_STREQ("Grays", g_colorSpectra.GetNamePtr(2));
  // The button's spectrum is found at its new place and is not added a second time.
  EXPECT_EQ(0, SelectNamedSpectrum(g_colorSpectra, m));
}

TEST_F(SpectrumButton, TheDropDownShowsEachNamedSpectrumAsItsRamp)
{
  ColorMap m;
  ColorNode nodes[2] = {{0, RGB(255, 255, 255)}, {1, RGB(0, 0, 0)}};
  m.CopyNodes(nodes, 2);  // Grays
  button.SetColorMap(m, 523);
  host.ShowWindow(SW_SHOW);
  CPicture shot;
  std::vector<RECT> ramps;
  int selected = -1;
  AfxQueueModalAction([&](CWnd* d) {
    // Lets waiting paint messages run, so that the ramps are drawn before the picture is taken.
    AfxPumpMessages();
    selected = Table(d)->GetCurSel();
    ASSERT_TRUE(GrabWindowPicture(Table(d), shot));
    for (int i = 0; i < Table(d)->GetItemCount(); ++i)
      ramps.push_back(Table(d)->GetItemRect(i));
    SavePicture((lxtest::TestOutputDir() + "/spectrum_dropdown.png").c_str(), shot);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(button.DropDown());
  EXPECT_EQ(1, selected);
  ASSERT_EQ(2u, ramps.size());
  // An ASSERT that fails inside the action leaves only the action, so the picture is checked again
  // here before its pixels are read.
  ASSERT_FALSE(shot.IsEmpty());
  for (int item = 0; item < 2; ++item) {
    const ColorMap& spectrum = g_colorSpectra.GetSpectrum(item);
    // the ramp inside the frames: column i at position i / (width - 3)
    const RECT r{ramps[item].left + 3, ramps[item].top + 3, ramps[item].right - 3, ramps[item].bottom - 3};
    EXPECT_TRUE(RampMatches(shot, r, spectrum)) << item;
    // The frame is sampled halfway down the ramp at r.left - 2, one pixel inside the item's left
    // edge.
    const int y = (r.top + r.bottom) / 2;
    // the selected ramp has its black frames, the other none
    const uint32_t frame = shot.At(r.left - 2, y) & 0xFFFFFF;
    EXPECT_EQ(item == selected ? 0u : 0xFFFFFFu, frame) << item;
  }
}

TEST_F(SpectrumButton, TheTableRefusesLayoutValuesBelowOne)
{
  CColorMapTabCtl table;
  ASSERT_TRUE(table.Create(WS_CHILD, CRect(0, 0, 100, 100), &host, 5));
  ColorMap m;
  m.SetTwoColors(0, RGB(255, 255, 255));
  EXPECT_TRUE(ThrowsInternalError([&] { table.Initialize(0, 1, 0, m, 0); }));
  EXPECT_TRUE(ThrowsInternalError([&] { table.Initialize(6, 0, 0, m, 0); }));
  // Neither refused call added its spectrum. The valid call below does, as the third entry: black
  // to white is not the same as Grays, which runs from white to black.
  EXPECT_EQ(2, g_colorSpectra.GetSize());
  table.Initialize(6, 1, 0, m, 0);
  EXPECT_EQ(3, table.GetItemCount());
}

TEST_F(SpectrumButton, CustomOpensTheCustomDialogAndTakesItsSpectrum)
{
  ColorMap m;
  m.InitTwoColor(RGB(7, 7, 7), RGB(8, 8, 8), 0, 200);
  button.SetColorMap(m, 523);
  // Two actions for two dialogs, used in the order the dialogs open: the first presses Custom in
  // the popup, the second works in the dialog this brings up.
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SP_CUSTOM, BN_CLICKED), 0); });
  AfxQueueModalAction([](CWnd* d) {
    auto* dlg = static_cast<CCustomColorMapDlg*>(d);
    dlg->OnColorChosen(RGB(100, 110, 120));  // node 0
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ui.answer = 2;  // do not write the table
  EXPECT_TRUE(button.DropDown());
  EXPECT_EQ(RGB(100, 110, 120), button.GetSpectrum().GetNodes()[0].color);
  // The upper data limit set on the button survives the way through the custom dialog.
  EXPECT_EQ(200.0, button.GetSpectrum().dataMax);
}

TEST_F(SpectrumButton, FaceShowsTheRampOfTheSpectrum)
{
  ColorMap m;
  ColorNode nodes[3] = {{0, RGB(255, 0, 0)}, {0.3, RGB(0, 255, 0)}, {1, RGB(0, 0, 255)}};
  m.CopyNodes(nodes, 3);
  button.SetColorMap(m, 523);
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateSizedDIBSection(dc, 140, 24, 32, nullptr, &bits);
  // The previous bitmap is kept so that it can be selected back at the end; GDI does not delete a
  // bitmap that is still selected into a device context.
  HGDIOBJ old = SelectObject(dc, bmp);
  DRAWITEMSTRUCT item{};
  item.itemAction = ODA_DRAWENTIRE;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 140, 24};
  button.DrawItem(&item);
  const RECT ramp = vkc::CDropButton::ContentRect(item.rcItem);
  // One pixel on each side is left out, so the ramp has width - 2 columns, numbered 0 to n. With a
  // width of 103, n is 100 and column 50 shows the colour at position 0.5.
  const int n = (ramp.right - ramp.left) - 3;
  for (int i = 0; i <= n; ++i) {
    const COLORREF want = m.GetColor(double(i) / n);
    const COLORREF got = GetPixel(dc, ramp.left + 1 + i, 12);
    // A difference of one step per channel is allowed for rounding.
    ASSERT_NEAR(int(GetRValue(want)), int(GetRValue(got)), 1) << i;
    ASSERT_NEAR(int(GetGValue(want)), int(GetGValue(got)), 1) << i;
    ASSERT_NEAR(int(GetBValue(want)), int(GetBValue(got)), 1) << i;
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace
