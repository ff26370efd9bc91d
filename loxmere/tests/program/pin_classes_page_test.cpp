// The pin map sheet's "Classes" page in the program's real windows, off
// screen: the sample states with their data linked, Map > Pin Map..., and
// each choice on the page (pin method, class column, classification method,
// number of classes, increment, user limits) computing the class table and
// the statistics again at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "core/Globals.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/PinMapSheet.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "mapview/PlotView.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "zadeva/General.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Text(CWnd* page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  return static_cast<const char*>(text);
}

void Choose(CWnd* page, int id, int index)
{
  static_cast<CComboBox*>(page->GetDlgItem(id))->SetCurSel(index);
  Command(page, id, CBN_SELCHANGE);
}

bool ChooseLabel(CWnd* page, int id, const char* label)
{
  auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    if (std::string(static_cast<const char*>(text)).find(label) != std::string::npos) {
      Choose(page, id, i);
      return true;
    }
  }
  return false;
}

// What the page showed after one choice.
struct Shown {
  int rows = -1;
  int counted = 0;
  std::string number, increment, statistics;
  bool incrementShown = false, incrementEnabled = false, methodEnabled = false;
  int method = -1;
};

Shown Look(CWnd* page)
{
  Shown s;
  auto* table = dynamic_cast<vkc::CTableCtl*>(page->GetDlgItem(100));
  if (table) {
    s.rows = table->GetRowCount();
    for (int i = 0; i < s.rows; ++i)
      s.counted += std::atoi(table->GetCellText(i, 3).c_str());
  }
  s.number = Text(page, 101);
  s.increment = Text(page, 122);
  s.statistics = Text(page, 120);
  s.incrementShown = page->GetDlgItem(122)->IsWindowVisible() != FALSE;
  s.incrementEnabled = page->GetDlgItem(122)->IsWindowEnabled() != FALSE;
  s.methodEnabled = page->GetDlgItem(103)->IsWindowEnabled() != FALSE;
  s.method = static_cast<CComboBox*>(page->GetDlgItem(103))->GetCurSel();
  return s;
}

class PinClassesPage : public lxtest::StatesFixture {};

// Binning the farm shares: equal intervals over four classes count every
// state and show the interval width in the disabled increment field; a
// class count of 101 is refused and becomes one class; standard deviation
// shows its increment, and a very small one is widened to at most a hundred
// classes; the uniform symbol goes back to one user-defined class.
TEST_F(PinClassesPage, EachChoiceComputesTheClassesAgain)
{
  Shown binned, intervals, tooMany, deviation, narrow, uniform;
  size_t messagesBefore = 0, messagesAfter = 0;
  std::string message;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetPage(2);
    ASSERT_NE(page->GetSafeHwnd(), nullptr);
    Choose(page, 118, 1);  // "Bin classes from numeric values in class column"
    ASSERT_TRUE(ChooseLabel(page, 109, "Farms"));
    binned = Look(page);
    Choose(page, 103, 1);  // "Equal Intervals"
    page->SetDlgItemText(101, "4");
    intervals = Look(page);
    messagesBefore = ui.dialogs.size();
    page->SetDlgItemText(101, "101");
    tooMany = Look(page);
    messagesAfter = ui.dialogs.size();
    if (messagesAfter > messagesBefore)
      message = ui.dialogs.back().text;
    Choose(page, 103, 3);  // "Standard deviation"
    deviation = Look(page);
    page->SetDlgItemText(122, "0.01");
    narrow = Look(page);
    Choose(page, 118, 0);  // "Use uniform symbol"
    uniform = Look(page);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);

  EXPECT_TRUE(binned.methodEnabled);
  EXPECT_NE(binned.statistics.find("49"), std::string::npos) << binned.statistics;

  EXPECT_EQ(intervals.rows, 4);
  EXPECT_EQ(intervals.counted, 49);
  EXPECT_TRUE(intervals.incrementShown);
  EXPECT_FALSE(intervals.incrementEnabled);
  EXPECT_GT(std::atof(intervals.increment.c_str()), 0.0) << intervals.increment;

  EXPECT_EQ(messagesAfter, messagesBefore + 1);
  EXPECT_NE(message.find("100"), std::string::npos) << message;
  EXPECT_EQ(tooMany.number, "1");
  EXPECT_EQ(tooMany.rows, 1);

  EXPECT_TRUE(deviation.incrementShown);
  EXPECT_TRUE(deviation.incrementEnabled);
  EXPECT_GT(deviation.rows, 1);
  EXPECT_EQ(deviation.counted, 49);
  EXPECT_EQ(deviation.number, std::to_string(deviation.rows));

  EXPECT_GT(narrow.rows, deviation.rows);
  EXPECT_LE(narrow.rows, 100);
  EXPECT_GT(std::atof(narrow.increment.c_str()), 0.01) << narrow.increment;
  EXPECT_EQ(narrow.number, std::to_string(narrow.rows));
  EXPECT_EQ(narrow.counted, 49);

  EXPECT_EQ(uniform.rows, 1);
  EXPECT_EQ(uniform.method, 2);
  EXPECT_FALSE(uniform.methodEnabled);
  EXPECT_FALSE(uniform.incrementShown);
  EXPECT_EQ(uniform.statistics, "");
  EXPECT_EQ(uniform.counted, 49);
}

// User limits: checking "&User defined" with limits typed into Min and Max
// keeps the classes and their counts within them at once.
TEST_F(PinClassesPage, UserLimitsBoundTheClassesAtOnce)
{
  Shown bounded;
  double first = 0, last = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetPage(2);
    Choose(page, 118, 1);
    ASSERT_TRUE(ChooseLabel(page, 109, "Farms"));
    Choose(page, 103, 1);
    page->SetDlgItemText(101, "2");
    page->CheckDlgButton(110, 1);
    Command(page, 110, BN_CLICKED);
    page->SetDlgItemText(112, "10");
    Command(page, 112, EN_KILLFOCUS);
    page->SetDlgItemText(114, "30");
    Command(page, 114, EN_KILLFOCUS);
    bounded = Look(page);
    auto* table = dynamic_cast<vkc::CTableCtl*>(page->GetDlgItem(100));
    first = std::atof(table->GetCellText(0, 0).c_str());
    last = std::atof(table->GetCellText(table->GetRowCount() - 1, 1).c_str());
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(bounded.rows, 2);
  EXPECT_DOUBLE_EQ(first, 10.0);
  EXPECT_DOUBLE_EQ(last, 30.0);
  EXPECT_GT(bounded.counted, 0);
  EXPECT_LT(bounded.counted, 49);
}

// A number of classes typed under standard deviation is the number the map
// gets on OK: the increment is fitted to it, and OK keeps both.
TEST_F(PinClassesPage, ANumberTypedUnderStandardDeviationIsKeptOnOK)
{
  Shown typed;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetPage(2);
    Choose(page, 118, 1);
    ASSERT_TRUE(ChooseLabel(page, 109, "Farms"));
    Choose(page, 103, 3);  // "Standard deviation"
    page->SetDlgItemText(101, "3");
    typed = Look(page);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(typed.rows, 3);
  EXPECT_EQ(typed.number, "3");
  PlotLayer* pins = layer;
  ASSERT_NE(pins, nullptr);
  const auto* rec = dynamic_cast<const PinMapData*>(pins->GetMapTypeData());
  ASSERT_NE(rec, nullptr) << "no pin map was made";
  EXPECT_EQ(rec->classMethod, CLASS_STD_DEVIATION);
  EXPECT_EQ(rec->numClasses, 3);
  EXPECT_EQ(lxwin::CrtFormat("%.2lf", rec->sdIncrement), typed.increment);
}

// The page's four spins: the number of classes 1..100 and the symbol
// frequency 1..100 by one, stopping; the increment 0.1..100 by tenths; the
// fixed symbol angle -360..360 by 5, wrapping. A step of the number of
// classes makes the classes again at once.
TEST_F(PinClassesPage, ItsSpinsStepWithinTheirRanges)
{
  struct Seen {
    int id;
    double min, max, step;
  };
  std::vector<Seen> seen;
  Shown before, after;
  std::string angle;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetPage(2);
    const auto spin = [&](int id) { return dynamic_cast<vkc::CSpinDoubleCtrl*>(page->GetDlgItem(id)); };
    for (int id : {102, 124, 126, 128})
      if (vkc::CSpinDoubleCtrl* s = spin(id))
        seen.push_back({id, s->GetMinimum(), s->GetMaximum(), s->GetStep()});
    Choose(page, 118, 1);  // "Bin classes from numeric values in class column"
    ChooseLabel(page, 109, "Farms");
    Choose(page, 103, 1);  // "Equal Intervals"
    page->SetDlgItemText(101, "4");
    before = Look(page);
    if (spin(102) && spin(128)) {
      spin(102)->Step(1);
      after = Look(page);
      page->SetDlgItemText(127, "360");
      spin(128)->Step(1);
      angle = Text(page, 127);
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_EQ(seen.size(), 4u);
  const Seen expected[] = {{102, 1, 100, 1}, {124, 0.1, 100, 0.1}, {126, 1, 100, 1}, {128, -360, 360, 5}};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].id);
    EXPECT_EQ(seen[i].min, expected[i].min);
    EXPECT_EQ(seen[i].max, expected[i].max);
    EXPECT_DOUBLE_EQ(seen[i].step, expected[i].step);
  }
  EXPECT_EQ(before.rows, 4);
  EXPECT_EQ(after.number, "5");
  EXPECT_EQ(after.rows, 5);
  EXPECT_LT(std::atof(angle.c_str()), 360) << "the angle wraps: " << angle;
}

// A click on a class limit of the table asks for it, makes the classes
// user defined and moves the neighbouring limit with it; the count cannot
// be edited; a click on a name renames the class.
TEST_F(PinClassesPage, ItsTableEditsLimitsAndNamesAndRefusesCounts)
{
  double typed = 0;
  std::string previousMax, refusal, name;
  int method = -1;
  bool reached = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetPage(2);
    Choose(page, 118, 1);  // "Bin classes from numeric values in class column"
    ChooseLabel(page, 109, "Farms");
    Choose(page, 103, 1);  // "Equal Intervals"
    page->SetDlgItemText(101, "4");
    auto* table = dynamic_cast<vkc::CTableCtl*>(page->GetDlgItem(100));
    if (table && table->GetRowCount() == 4) {
      reached = true;
      const double lo = std::atof(table->GetCellText(1, 0).c_str()), hi = std::atof(table->GetCellText(1, 1).c_str());
      typed = std::atof(lxwin::CrtFormat("%.14lG", (lo + hi) / 2).c_str());
      AfxQueueModalAction([&](CWnd* prompt) {
        prompt->SetDlgItemText(100, lxwin::CrtFormat("%.14lG", typed).c_str());
        Command(prompt, IDOK, BN_CLICKED);
      });
      table->NotifyClick(1, 0, 0);  // ">=Minimum" of the second class
      previousMax = table->GetCellText(0, 1);
      method = static_cast<CComboBox*>(page->GetDlgItem(103))->GetCurSel();
      const size_t asked = ui.dialogs.size();
      table->NotifyClick(0, 3, 0);  // "Count"
      if (ui.dialogs.size() > asked)
        refusal = ui.dialogs.back().text;
      AfxQueueModalAction([](CWnd* edit) {
        edit->SetDlgItemText(100, "Few farms");
        Command(edit, IDOK, BN_CLICKED);
      });
      table->NotifyClick(0, 6, 0);  // "Name"
      name = table->GetCellText(0, 6);
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_TRUE(reached);
  EXPECT_NEAR(std::atof(previousMax.c_str()), typed, 1e-9) << previousMax;
  EXPECT_EQ(method, 2) << "User Defined";
  EXPECT_EQ(refusal, "This field cannot be edited");
  EXPECT_EQ(name, "Few farms");
}

}  // namespace
