// Edit > Find in the started program: the search text is a wildcard pattern
// taken from the left; with "Whole string" a segment after '*' is matched at
// its first occurrence only, so "*.txt" finds "b.txt" but not "a.txt.txt".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "document/PlotLayer.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class FindRoad : public lxtest::ProgramFixture {
 protected:
  // Points put with the Point tool, each with its primary label.
  std::vector<DisplayObject*> PointsNamed(const std::vector<const char*>& names)
  {
    RECT client;
    view->GetClientRect(&client);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    std::vector<DisplayObject*> points;
    for (size_t i = 0; i < names.size(); ++i) {
      ChooseFromMenu("Draw", 1055);
      lxtest::Click(view, POINT{client.right / 3 + 60 * static_cast<int>(i), client.bottom / 2});
      AfxPumpMessages();
      DisplayObject* p = list->GetObjectAt(list->GetTailPosition());
      CurrentDocScope scope(doc, view);
      EXPECT_TRUE(SetIDLabel(nullptr, p, names[i], true, false, nullptr));
      points.push_back(p);
    }
    return points;
  }
  // Edit > Find with the text, "Whole string" as given, then Find All.
  void FindAll(const char* text, bool whole)
  {
    ChooseFromMenu("Edit", 1019, {[text, whole](CWnd* d) {
                     d->SetDlgItemText(101, text);
                     static_cast<CButton*>(d->GetDlgItem(102))->SetCheck(whole ? BST_CHECKED : BST_UNCHECKED);
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
                   }});
  }
};

TEST_F(FindRoad, AStarSegmentIsMatchedAtItsFirstOccurrenceOnly)
{
  ASSERT_NE(view, nullptr);
  const std::vector<DisplayObject*> points = PointsNamed({"a.txt.txt", "b.txt", "c.doc"});
  ASSERT_EQ(points.size(), 3u);
  FindAll("*.txt", true);
  EXPECT_FALSE(points[0]->IsSelected()) << "the first .txt is taken and the text goes on";
  EXPECT_TRUE(points[1]->IsSelected());
  EXPECT_FALSE(points[2]->IsSelected());
  // a part of the text: both
  FindAll("*.txt", false);
  EXPECT_TRUE(points[0]->IsSelected());
  EXPECT_TRUE(points[1]->IsSelected());
  EXPECT_FALSE(points[2]->IsSelected());
  // a '?' after '*' takes the one character after the segment found first
  FindAll("*.t?t", true);
  EXPECT_FALSE(points[0]->IsSelected());
  EXPECT_TRUE(points[1]->IsSelected());
}

}  // namespace
