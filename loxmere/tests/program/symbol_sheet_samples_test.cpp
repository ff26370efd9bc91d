// The samples of the "Symbol Map" sheet in the program's real windows, off
// screen: the options page's sample button shows the symbol, and the
// "Symbol Origin" dialog's bars move the origin, whose cross-hair stands
// over the symbol where the bars put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PlotLayer.h"
#include "maps/SymbolMapSheet.h"
#include "screenshot/Picture.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/SpinCtrls.h"
#include "testmain/TestInput.h"
#include "thematic/SymbolRecords.h"
#include "win/messages.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

constexpr int kArea = 2;  // "Area (sq km)"
constexpr COLORREF kMarker = RGB(200, 20, 40);

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

int CountColour(const CPicture& p, COLORREF c)
{
  int n = 0;
  for (uint32_t px : p.pixels)
    n += (px & 0xFFFFFF) == Rgb(c);
  return n;
}

// Black pixels of one column or one row of a picture.
int BlackInColumn(const CPicture& p, int x)
{
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    n += (p.At(x, y) & 0xFFFFFF) == 0;
  return n;
}
int BlackInRow(const CPicture& p, int y)
{
  int n = 0;
  for (int x = 0; x < p.width; ++x)
    n += (p.At(x, y) & 0xFFFFFF) == 0;
  return n;
}

class SymbolSheetSamples : public lxtest::StatesFixture {
 protected:
  // Map > Symbol Map... sized by the area, its symbol a red circle; the
  // options page given to `work`, then OK.
  void OnOptionsPage(const std::function<void(CWnd* options)>& work)
  {
    MapCommand(1085, [&](CWnd* d) {
      auto* sheet = static_cast<CSymbolMapSheet*>(d);
      auto* pages = static_cast<CPropertySheet*>(d);
      pages->SetActivePage(0);
      CWnd* data = pages->GetPage(0);
      static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
      Command(data, 100, CBN_SELCHANGE);
      SymbolMapData& r = *sheet->GetEditCopy();
      r.symbol.font = -1;
      r.symbol.symbol = 0;
      r.symbol.fillColor = kMarker;
      r.symbol.lineColor = kMarker;
      pages->SetActivePage(1);
      CWnd* options = pages->GetPage(1);
      AfxPumpMessages();
      work(options);
      Command(d, IDOK, BN_CLICKED);
    });
  }
};

TEST_F(SymbolSheetSamples, TheSampleButtonShowsTheSymbol)
{
  CPicture sample;
  OnOptionsPage([&](CWnd* options) {
    CWnd* button = options->GetDlgItem(105);
    ASSERT_NE(button, nullptr);
    button->Invalidate();
    AfxPumpMessages();
    ASSERT_TRUE(GrabWindowPicture(button, sample));
  });
  ASSERT_FALSE(sample.IsEmpty());
  EXPECT_GT(CountColour(sample, kMarker), 10);
}

// A page step and a line step of the X bar, the Y bar to its top: the texts
// follow, the cross-hair stands at those fractions of the sample, and OK of
// the dialog and of the sheet gives the map that origin.
TEST_F(SymbolSheetSamples, TheOriginBarsMoveTheOriginAndItsCrossHair)
{
  std::string x, y;
  CPicture before, after;
  OnOptionsPage([&](CWnd* options) {
    AfxQueueModalAction([&](CWnd* o) {
      CWnd* sample = o->GetDlgItem(100);
      ASSERT_NE(sample, nullptr);
      AfxPumpMessages();
      EXPECT_TRUE(GrabWindowPicture(sample, before));
      CWnd* across = o->GetDlgItem(101);
      CWnd* down = o->GetDlgItem(103);
      across->SetFocus();
      lxtest::Key(across, VK_PRIOR);
      lxtest::Key(across, VK_RIGHT);
      down->SetFocus();
      lxtest::Key(down, VK_HOME);
      lxtest::Key(down, VK_NEXT);
      AfxPumpMessages();
      CString text;
      o->GetDlgItemText(102, text);
      x = text;
      o->GetDlgItemText(104, text);
      y = text;
      sample->UpdateWindow();
      EXPECT_TRUE(GrabWindowPicture(sample, after));
      Command(o, IDOK, BN_CLICKED);
    });
    Command(options, 106, BN_CLICKED);
  });
  EXPECT_EQ(x, "X: 0.61");
  double fy = 0;
  ASSERT_EQ(std::sscanf(y.c_str(), "Y: %lf", &fy), 1) << y;
  EXPECT_TRUE(y == "Y: 0.10" || y == "Y: 0.00" || y == "Y: 0.01") << y;
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->originX, 61);
  EXPECT_EQ(rec->originY, static_cast<int>(fy * 100 + 0.5));

  // The cross-hair: first at the middle, then where the bars put it.
  ASSERT_FALSE(before.IsEmpty());
  ASSERT_FALSE(after.IsEmpty());
  ASSERT_EQ(after.width, before.width);
  const int w = after.width, h = after.height;
  // the most black pixels of a column (row) within one pixel of x (y)
  auto near = [](const CPicture& p, int at, bool columns) {
    int most = 0;
    for (int d = -1; d <= 1; ++d)
      if (at + d >= 0 && at + d < (columns ? p.width : p.height))
        most = std::max(most, columns ? BlackInColumn(p, at + d) : BlackInRow(p, at + d));
    return most;
  };
  auto column = [&](const CPicture& p, int x) { return near(p, x, true); };
  auto row = [&](const CPicture& p, int y) { return near(p, y, false); };
  EXPECT_GT(column(before, w / 2), h / 2);
  EXPECT_GT(row(before, h / 2), w / 2);
  EXPECT_GT(column(after, static_cast<int>(w * 0.61 + 0.5)), h / 2);
  EXPECT_GT(row(after, static_cast<int>(h * fy + 0.5)), w / 2);
  EXPECT_LT(column(after, w / 2), h / 4);
  EXPECT_LT(row(after, h / 2), w / 4);
  EXPECT_GT(CountColour(after, kMarker), 10);
}

// The options page's spins: the sizes 0..32 and the offsets -32..32 in
// hundredths, stopping at their ends; the angles 0..359 in steps of 5,
// wrapping.
TEST_F(SymbolSheetSamples, TheOptionsPagesSpinsStepWithinTheirRanges)
{
  struct Seen {
    int id;
    double min, max, step;
  };
  std::vector<Seen> seen;
  std::string fixedAfter, maxAfter;
  OnOptionsPage([&](CWnd* options) {
    for (int id : {103, 104, 115, 116, 139, 125, 130}) {
      auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(id));
      ASSERT_NE(spin, nullptr) << id;
      seen.push_back({id, spin->GetMinimum(), spin->GetMaximum(), spin->GetStep()});
    }
    options->SetDlgItemText(138, "355");
    dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(139))->Step(1);
    char text[32] = {0};
    options->GetDlgItemText(138, text, 32);
    fixedAfter = text;
    options->SetDlgItemText(102, "32");
    dynamic_cast<vkc::CSpinDoubleCtrl*>(options->GetDlgItem(104))->Step(1);
    options->GetDlgItemText(102, text, 32);
    maxAfter = text;
    options->SetDlgItemText(102, "1");
  });
  ASSERT_EQ(seen.size(), 7u);
  const Seen expected[] = {{103, 0, 32, 0.01}, {104, 0, 32, 0.01}, {115, -32, 32, 0.01}, {116, -32, 32, 0.01},
                           {139, 0, 359, 5},   {125, 0, 359, 5},   {130, 0, 359, 5}};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].id);
    EXPECT_EQ(seen[i].min, expected[i].min);
    EXPECT_EQ(seen[i].max, expected[i].max);
    EXPECT_DOUBLE_EQ(seen[i].step, expected[i].step);
  }
  EXPECT_EQ(fixedAfter, "0") << "the angle wraps";
  EXPECT_EQ(std::atof(maxAfter.c_str()), 32) << maxAfter;
}

// "Specify colors for symbols with negative data": the Fill button's drop-down
// and its "&Other..." give the colour editor; the button then shows the
// colour, and OK gives it to the map's symbols with negative data.
TEST_F(SymbolSheetSamples, TheNegativeFillButtonShowsItsColour)
{
  const COLORREF fill = RGB(0, 0, 200);
  CPicture face;
  OnOptionsPage([&](CWnd* options) {
    options->CheckDlgButton(142, 1);
    Command(options, 142, BN_CLICKED);
    auto* button = dynamic_cast<vkc::CColorButton*>(options->GetDlgItem(144));
    ASSERT_NE(button, nullptr);
    AfxQueueModalAction([](CWnd* popup) { Command(popup, 102, BN_CLICKED); });  // "&Other..."
    AfxQueueModalAction([](CWnd* editor) {
      editor->SetDlgItemText(101, "0");
      editor->SetDlgItemText(103, "0");
      editor->SetDlgItemText(105, "200");
      Command(editor, IDOK, BN_CLICKED);
    });
    EXPECT_TRUE(button->DropDown());
    AfxPumpMessages();
    button->UpdateWindow();
    EXPECT_TRUE(GrabWindowPicture(button, face));
  });
  EXPECT_GT(CountColour(face, fill), 10);
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->negativeFillColor & 0xFFFFFF, fill);
}

}  // namespace
