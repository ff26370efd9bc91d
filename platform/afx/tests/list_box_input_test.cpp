// A list box taken over by a class of the program's own hears the user's
// clicks on its items and its keys as messages at points of its own window;
// what its handlers pass on to the default handling reaches the list as
// usual, what they keep does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/HelpHitTest.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "testmain/TestInput.h"

#include <QWhatsThis>

namespace {

const char* kTemplate = R"(
DIALOG 7102 "Items" 200 120
  LISTBOX 300 "" NOTIFY
  DEFPUSHBUTTON 1 "OK"
END
)";

class CHelpApp : public CWinApp {
 public:
  CHelpApp() : CWinApp("ListHelpTest") {}
  void WinHelp(DWORD_PTR data, UINT) override { topics.push_back(data); }
  std::vector<DWORD_PTR> topics;
};

class CItemList : public CListBox {
 public:
  struct Heard {
    UINT message;
    POINT at;
    int item;
    bool outside;
  };
  std::vector<Heard> heard;
  std::vector<UINT> keys;
  bool passOn = true;
  UINT topicBase = 0;

  void Note(UINT message, POINT at)
  {
    BOOL outside = FALSE;
    const int item = static_cast<int>(ItemFromPoint(at, outside));
    heard.push_back({message, at, item, outside != FALSE});
  }
  void OnLButtonDown(UINT, POINT at)
  {
    Note(WM_LBUTTONDOWN, at);
    if (passOn)
      Default();
  }
  void OnLButtonDblClk(UINT, POINT at)
  {
    Note(WM_LBUTTONDBLCLK, at);
    if (passOn)
      Default();
  }
  void OnKeyDown(UINT key, UINT, UINT)
  {
    keys.push_back(key);
    if (key != VK_SPACE)
      Default();
  }
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam)
  {
    BOOL outside = FALSE;
    const UINT item = ItemFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
    return outside ? 0 : topicBase + item;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CItemList, CListBox)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

class ItemsDlg : public CDialog {
 public:
  ItemsDlg() : CDialog(7102) {}
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    list.SubclassDlgItem(300, this);
    for (const char* name : {"north", "east", "south", "west"})
      list.AddString(name);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == 300)
      notices.push_back(HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  CItemList list;
  std::vector<UINT> notices;
};

class ListBoxInput : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
    ASSERT_TRUE(dlg.Create(7102));
    dlg.ShowWindow(SW_SHOW);
  }
  void TearDown() override { dlg.DestroyWindow(); }
  // the middle of item n, in the list's client coordinates
  POINT Middle(int n)
  {
    RECT r{};
    EXPECT_NE(dlg.list.GetItemRect(n, &r), LB_ERR);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  ItemsDlg dlg;
};

TEST_F(ListBoxInput, AClickOnAnItemIsHeardAtItsPointAndPassedOnMovesTheSelection)
{
  RECT first{}, third{};
  ASSERT_NE(dlg.list.GetItemRect(0, &first), LB_ERR);
  ASSERT_NE(dlg.list.GetItemRect(2, &third), LB_ERR);
  EXPECT_GT(first.bottom, first.top);
  EXPECT_EQ(third.top - first.top, 2 * (first.bottom - first.top));
  EXPECT_EQ(dlg.list.GetItemRect(4, &third), LB_ERR);

  lxtest::ClickChildAt(&dlg.list, Middle(2));
  ASSERT_EQ(dlg.list.heard.size(), 1u);
  EXPECT_EQ(dlg.list.heard[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(dlg.list.heard[0].item, 2);
  EXPECT_FALSE(dlg.list.heard[0].outside);
  EXPECT_EQ(dlg.list.heard[0].at.y, Middle(2).y) << "the point is the list's own";
  EXPECT_EQ(dlg.list.GetCurSel(), 2);
  ASSERT_FALSE(dlg.notices.empty());
  EXPECT_EQ(dlg.notices.back(), static_cast<UINT>(LBN_SELCHANGE));

  // a double click: the press, then the double click, both passed on, and
  // the parent told of the double click
  dlg.list.heard.clear();
  dlg.notices.clear();
  lxtest::DoubleClickChildAt(&dlg.list, Middle(1));
  ASSERT_EQ(dlg.list.heard.size(), 2u);
  EXPECT_EQ(dlg.list.heard[1].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(dlg.list.heard[1].item, 1);
  EXPECT_EQ(dlg.list.GetCurSel(), 1);
  ASSERT_FALSE(dlg.notices.empty());
  EXPECT_EQ(dlg.notices.back(), static_cast<UINT>(LBN_DBLCLK));
}

TEST_F(ListBoxInput, AClickTheHandlerKeepsLeavesTheSelectionAndBelowTheItemsIsOutside)
{
  dlg.list.SetCurSel(0);
  dlg.list.passOn = false;
  dlg.notices.clear();
  lxtest::ClickChildAt(&dlg.list, Middle(3));
  ASSERT_EQ(dlg.list.heard.size(), 1u);
  EXPECT_EQ(dlg.list.heard[0].item, 3);
  EXPECT_EQ(dlg.list.GetCurSel(), 0);
  EXPECT_TRUE(dlg.notices.empty());
  // under the last item: the nearest item, outside
  RECT last{}, client{};
  ASSERT_NE(dlg.list.GetItemRect(3, &last), LB_ERR);
  dlg.list.GetClientRect(&client);
  ASSERT_GT(client.bottom - last.bottom, 8) << "no room below the items";
  BOOL outside = FALSE;
  EXPECT_EQ(dlg.list.ItemFromPoint(POINT{last.left + 5, last.bottom + 4}, outside), 3u);
  EXPECT_TRUE(outside);
}

TEST_F(ListBoxInput, TheHandlersKeysAreItsOwnAndTheOthersMoveTheList)
{
  dlg.list.SetCurSel(0);
  dlg.list.SetFocus();
  lxtest::Key(&dlg.list, VK_DOWN);
  EXPECT_EQ(dlg.list.GetCurSel(), 1);
  lxtest::Key(&dlg.list, VK_SPACE);
  EXPECT_EQ(dlg.list.keys, (std::vector<UINT>{VK_DOWN, VK_SPACE}));
  EXPECT_EQ(dlg.list.GetCurSel(), 1);
}

// In the context-help mode a click on an item asks the list for the topic
// at that point; a point with none leaves the topic to the dialog.
TEST_F(ListBoxInput, ContextHelpOnAnItemAsksTheListForItsTopic)
{
  CHelpApp app;
  dlg.list.topicBase = 500;
  QWhatsThis::enterWhatsThisMode();
  lxtest::ClickChildAt(&dlg.list, Middle(2));
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode()) << "the topic ends the mode";
  EXPECT_EQ(app.topics, std::vector<DWORD_PTR>{502});
  EXPECT_TRUE(dlg.list.heard.empty()) << "the click of the help mode is no click on the item";
  if (QWhatsThis::inWhatsThisMode())
    QWhatsThis::leaveWhatsThisMode();
}

}  // namespace
