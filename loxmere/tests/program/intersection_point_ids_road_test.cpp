// The map window's Intersection Points... command with
// "Prefix+index+suffix": without a starting index every new point's primary
// ID is the prefix and the suffix alone; with one, the points are numbered
// on from it. The source objects stay when "keep" is ticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "mapview/PlotView.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"

namespace {

class IntersectionPointIds : public lxtest::StatesMapFixture {
 protected:
  // The first state and a curve across it, both alone selected.
  void SelectStateAndRoad()
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    list->DeselectAll(false, false);
    DisplayObject* state = nullptr;
    for (POSITION p = list->GetHeadPosition(); p && !state;) {
      DisplayObject* o = list->GetNextObject(p);
      if (o->m_kind == DOK_AREA)
        state = o;
    }
    ASSERT_NE(state, nullptr);
    if (!road) {
      const RECT b = state->m_bounds;
      const double y = (b.top + b.bottom) / 2.0;
      auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
      v[0] = {b.left - 1000.0, y};
      v[1] = {b.right + 1000.0, y};
      road = CreateCurveObject(list, 0, 1.0, v, 2, nullptr, nullptr, 1);
      ASSERT_NE(road, nullptr);
    }
    state->Select(0, false, false);
    road->Select(0, false, false);
    list->MarkSelectionStale();
  }
  // The command with its dialog: primary IDs alone, the prefix, the index
  // typed (empty: none) and the suffix, the sources kept; the primary IDs of
  // the points it made, in the layer's order.
  std::vector<std::string> MakePoints(const char* index)
  {
    SelectStateAndRoad();
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    std::vector<DisplayObject*> before;
    for (POSITION p = list->GetHeadPosition(); p;)
      before.push_back(list->GetNextObject(p));
    AfxQueueModalAction([index](CWnd* d) {
      auto command = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
      static_cast<CComboBox*>(d->GetDlgItem(102))->SetCurSel(1);  // "Prefix+index+suffix"
      command(102, CBN_SELCHANGE);
      for (int id = 105; id <= 108; ++id) {
        static_cast<CButton*>(d->GetDlgItem(id))->SetCheck(id == 105 ? BST_CHECKED : BST_UNCHECKED);
        command(id, BN_CLICKED);
      }
      d->SetDlgItemText(104, index);
      d->SetDlgItemText(111, "X-");
      d->SetDlgItemText(115, "-Y");
      static_cast<CButton*>(d->GetDlgItem(122))->SetCheck(BST_CHECKED);
      command(IDOK, BN_CLICKED);
      if (d->GetSafeHwnd() && d->IsWindowVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
      }
    });
    view->SendMessage(WM_COMMAND, 1192);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    std::vector<std::string> ids;
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (o->m_kind != DOK_POINT || std::find(before.begin(), before.end(), o) != before.end())
        continue;
      DL_Text* pid = o->GetPIDLabel();
      ids.push_back(pid ? pid->m_text.GetString() : "(none)");
    }
    return ids;
  }
  DisplayObject* road = nullptr;
};

TEST_F(IntersectionPointIds, WithoutAStartingIndexTheIDsAreThePrefixAndSuffixAlone)
{
  const std::vector<std::string> plain = MakePoints("");
  ASSERT_GE(plain.size(), 2u);
  for (const std::string& id : plain)
    EXPECT_EQ(id, "X--Y");
  bool kept = false;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (list->GetNextObject(p) == road)
      kept = true;
  EXPECT_TRUE(kept) << "the sources kept";

  const std::vector<std::string> numbered = MakePoints("7");
  ASSERT_EQ(numbered.size(), plain.size());
  std::vector<std::string> expected;
  for (size_t i = 0; i < numbered.size(); ++i)
    expected.push_back("X-" + std::to_string(7 + i) + "-Y");
  std::vector<std::string> got = numbered;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
