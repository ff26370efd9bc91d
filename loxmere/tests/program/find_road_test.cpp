// Edit > Find in the started program: the search text is a wildcard pattern
// taken from the left; with "Whole string" a segment after '*' is matched at
// its first occurrence only, so "*.txt" finds "b.txt" but not "a.txt.txt".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "app/SplashWindow.h"
#include "document/PlotLayer.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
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

// The program as installed: its settings file keeps the find options.
class FindRoadAsShipped : public FindRoad {
 protected:
  void BeforeStart() override { lxtest::InstallAsShipped(programDir); }
  void TearDown() override
  {
    FindRoad::TearDown();
    lxtest::UninstallAsShipped();
  }
};

// Edit > Find with Find Next selects the first match; Ctrl+Q then finds
// the next one with the same options without asking, and wraps after the
// last.
TEST_F(FindRoadAsShipped, CtrlQFindsTheNextMatchWithoutAskingAndWraps)
{
  ASSERT_NE(view, nullptr);
  const std::vector<DisplayObject*> points = PointsNamed({"Iowa", "Ohio", "Idaho"});
  ASSERT_EQ(points.size(), 3u);
  ChooseFromMenu("Edit", 1019, {[](CWnd* d) {
                   d->SetDlgItemText(101, "I*");
                   static_cast<CButton*>(d->GetDlgItem(102))->SetCheck(BST_CHECKED);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  ASSERT_TRUE(points[0]->IsSelected());
  ui.dialogs.clear();
  CMessageLoopInput loop(&g_app);  // the keys reach the program as in its message loop
  CSplashWnd::HideSplash();
  const bool expected[][3] = {{false, false, true}, {true, false, false}};
  for (const auto& want : expected) {
    lxtest::Key(view, 'Q', lxtest::kControl);
    AfxPumpMessages();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(points[i]->IsSelected(), want[i]) << i;
  }
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(ui.dialogs.empty()) << "no question and no message";
}

// Find All with no match leaves nothing selected and says so.
TEST_F(FindRoad, FindAllWithoutAMatchClearsTheSelectionAndSaysSo)
{
  ASSERT_NE(view, nullptr);
  const std::vector<DisplayObject*> points = PointsNamed({"Iowa", "Ohio"});
  points[1]->Select(0, false, false);
  ASSERT_TRUE(points[1]->IsSelected());
  ui.dialogs.clear();
  FindAll("Maine", false);
  EXPECT_FALSE(points[0]->IsSelected());
  EXPECT_FALSE(points[1]->IsSelected());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "No matching object found on this layer");
}

// The Find Object dialog refuses to search with no object kind or no field
// highlighted ("Please make a selection", the dialog stays), and finds a
// text object by its own text only while "Text" is highlighted.
TEST_F(FindRoad, TheDialogNeedsAKindAndAFieldAndFindsTextsByTheirText)
{
  ASSERT_NE(view, nullptr);
  const std::vector<DisplayObject*> points = PointsNamed({"Lake Erie"});
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  const RECT& page = doc->m_pageRect;
  DL_Text* text = CreateTextObject(list, DOK_TEXT, GPOINT{double(page.left + page.right) / 2, double(page.top + 100)}, 0,
                                   &doc->m_defFont, "Lake Erie shore", 0, 1, 1);
  ASSERT_NE(text, nullptr);
  list->DeselectAll(false, false);
  // a list with nothing highlighted: the message, and the dialog stays for
  // the next try, which highlights the text kind alone
  auto highlightOnly = [](CWnd* d, int listId, int item) {
    auto* box = static_cast<CListBox*>(d->GetDlgItem(listId));
    for (int i = 0; i < box->GetCount(); ++i)
      box->SetSel(i, i == item);
  };
  struct Case {
    int emptyList;  // 106 objects, 107 strings
  } cases[] = {{106}, {107}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emptyList);
    ui.dialogs.clear();
    bool stayed = false;
    ChooseFromMenu("Edit", 1019, {[&](CWnd* d) {
                     d->SetDlgItemText(101, "*Erie*");
                     auto* box = static_cast<CListBox*>(d->GetDlgItem(c.emptyList));
                     for (int i = 0; i < box->GetCount(); ++i)
                       box->SetSel(i, FALSE);
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);  // Find All
                     stayed = d->GetSafeHwnd() != nullptr && d->IsWindowVisible();
                     // only "Text" (the last kind) and only "PID"
                     highlightOnly(d, 106, 8);
                     highlightOnly(d, 107, 0);
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
                   }});
    ASSERT_FALSE(ui.dialogs.empty());
    EXPECT_EQ(ui.dialogs[0].text, "Please make a selection");
    EXPECT_TRUE(stayed) << "the dialog stays open";
    EXPECT_TRUE(text->IsSelected()) << "the text is found by its own text";
    EXPECT_FALSE(points[0]->IsSelected()) << "the point's kind is not highlighted";
  }
  // without "Text" highlighted the text is not found, though PID is
  ChooseFromMenu("Edit", 1019, {[&](CWnd* d) {
                   d->SetDlgItemText(101, "*Erie*");
                   highlightOnly(d, 106, 2);  // Point
                   highlightOnly(d, 107, 0);  // PID
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
                 }});
  EXPECT_FALSE(text->IsSelected());
  EXPECT_TRUE(points[0]->IsSelected());
}

}  // namespace
