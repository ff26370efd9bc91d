// The "Labels" page of Map > Pin Map... in the program's real windows, off
// screen: its three spins step the label angle and the offsets within their
// ranges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "afx/PropSheet.h"
#include "VoDivUze3/SpinCtrls.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

class PinLabelsPage : public lxtest::StatesFixture {};

// The angle spin spans -360..360 by 5 and wraps round; the X and Y offset
// spins span -10..10 page units by 0.01 and stop at their ends.
TEST_F(PinLabelsPage, ItsSpinsStepWithinTheirRanges)
{
  struct Seen {
    int id;
    double min, max, step;
  };
  std::vector<Seen> seen;
  std::string xAtEnd, angleRound;
  MapCommand(1087, [&](CWnd* d) {
    auto* pages = static_cast<CPropertySheet*>(d);
    pages->SetActivePage(1);
    AfxPumpMessages();
    CWnd* labels = pages->GetPage(1);
    labels->CheckDlgButton(100, 1);
    Command(labels, 100, BN_CLICKED);
    const auto spin = [&](int id) { return dynamic_cast<vkc::CSpinDoubleCtrl*>(labels->GetDlgItem(id)); };
    for (int id : {106, 111, 114})
      if (vkc::CSpinDoubleCtrl* s = spin(id))
        seen.push_back({id, s->GetMinimum(), s->GetMaximum(), s->GetStep()});
    if (spin(111) && spin(106)) {
      labels->SetDlgItemText(110, "10");
      spin(111)->Step(1);
      xAtEnd = lxtest::Text(labels, 110);
      labels->SetDlgItemText(105, "360");
      spin(106)->Step(1);
      angleRound = lxtest::Text(labels, 105);
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_EQ(seen.size(), 3u);
  const Seen expected[] = {{106, -360, 360, 5}, {111, -10, 10, 0.01}, {114, -10, 10, 0.01}};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].id);
    EXPECT_EQ(seen[i].min, expected[i].min);
    EXPECT_EQ(seen[i].max, expected[i].max);
    EXPECT_DOUBLE_EQ(seen[i].step, expected[i].step);
  }
  EXPECT_EQ(std::atof(xAtEnd.c_str()), 10) << xAtEnd;
  EXPECT_LT(std::atof(angleRound.c_str()), 360) << "the angle wraps: " << angleRound;
}

}  // namespace
