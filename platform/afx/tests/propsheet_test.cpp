// Property sheets: pages made when shown, Apply runs the changed pages'
// OnApply only, OK applies every page made, Cancel leaves the model alone,
// a page that refuses to be left stays shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/PropSheet.h"

namespace {
// The pages write here only from OnApply, so the starting values 1 and "old" show that nothing was
// applied.
struct Model {
  int width = 1;
  CString name = "old";
};
// Names of the pages in the order their OnApply ran. It is global, so SetUp empties it before each
// fixture test.
std::vector<std::string> g_applied;

// Both pages use id 100 for their edit field; each exchange looks the id up in its own page, so
// they don't collide. The template numbers must match those the page constructors pass.
const char* kPages = R"(
DIALOG 7101 "Size"
  LTEXT -1 "&Width:"
  EDIT 100 "" ROW
END
DIALOG 7102 "Name"
  LTEXT -1 "&Name:"
  EDIT 100 "" ROW
END
)";

// Edits a copy of the width taken at construction. The exchange moves text between the field and
// the copy, and only OnApply carries the copy into the model.
class CSizePage : public CPropertyPage {
 public:
  explicit CSizePage(Model& m) : CPropertyPage(7101), m_model(m), m_width(m.width) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 100, m_width);
    // A width outside 1 to 100 fails the exchange, and that is what keeps this page from being
    // left.
    DDV_MinMaxInt(pDX, m_width, 1, 100);
  }
  BOOL OnApply() override {
    g_applied.push_back("size");
    m_model.width = m_width;
    return TRUE;
  }
  Model& m_model;
  int m_width;
};

class CNamePage : public CPropertyPage {
 public:
  explicit CNamePage(Model& m) : CPropertyPage(7102), m_model(m), m_name(m.name) {}
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 100, m_name); }
  BOOL OnApply() override {
    g_applied.push_back("name");
    m_model.name = m_name;
    return TRUE;
  }
  Model& m_model;
  CString m_name;
};

// Answers a message box at once, so a failed validation doesn't wait for a user in the middle of a
// test.
int AnswerOk(const char*, const char*, UINT) { return IDOK; }

class PropSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxRegisterDialogTemplates(kPages));
    g_applied.clear();
    old = AfxSetMessageBoxHook(&AnswerOk);
    sheet.AddPage(&size);
    sheet.AddPage(&name);
  }
  // Puts the former hook back and drops queued actions, so a test that stopped early leaves none
  // for the next one.
  void TearDown() override {
    AfxSetMessageBoxHook(old);
    AfxClearModalActions();
  }
  // Sends the command a pressed button would send and returns once it is handled. The button must
  // exist, as the result of GetDlgItem is used unchecked.
  static void Click(CWnd* d, int id) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(id)->GetSafeHwnd()));
  }
  AfxMessageBoxHook old = nullptr;
  // The model comes first because the pages keep references to it. The sheet comes last and is
  // therefore destroyed before its pages.
  Model model;
  CSizePage size{model};
  CNamePage name{model};
  CPropertySheet sheet{"Properties"};
};

TEST_F(PropSheetTest, ApplyRunsOnlyTheChangedPages) {
  sheet.m_psh.nStartPage = 1;
  // DoModal does not return until the sheet is closed, so the steps are queued beforehand and run
  // inside it; the last one has to close the sheet.
  AfxQueueModalAction([this](CWnd* d) {
    auto* s = static_cast<CPropertySheet*>(d);
    EXPECT_EQ(s->GetActivePage(), &name);  // the start page
    EXPECT_EQ(size.GetSafeHwnd(), nullptr);  // not made before it is shown
    EXPECT_FALSE(d->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
    name.SetDlgItemText(100, "new");
    name.SetModified();
    EXPECT_TRUE(d->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
    ASSERT_TRUE(s->SetActivePage(0));
    // The field now reads 7, but without SetModified the page is skipped by Apply and the model
    // keeps its 1.
    size.SetDlgItemText(100, "7");  // changed but not marked
    Click(d, ID_APPLY_NOW);
    EXPECT_EQ(g_applied, (std::vector<std::string>{"name"}));
    EXPECT_EQ(model.name, "new");
    EXPECT_EQ(model.width, 1);
    EXPECT_FALSE(d->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(model.width, 1);  // cancel after apply keeps what was applied, nothing more
}

TEST_F(PropSheetTest, CancelLeavesTheModelUntouched) {
  AfxQueueModalAction([this](CWnd* d) {
    size.SetDlgItemText(100, "50");
    size.SetModified();
    static_cast<CPropertySheet*>(d)->SetActivePage(1);
    name.SetDlgItemText(100, "changed");
    name.SetModified();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(g_applied.empty());
  EXPECT_EQ(model.width, 1);
  EXPECT_EQ(model.name, "old");
}

TEST_F(PropSheetTest, OkAppliesEveryPageMadeAndAPageMayRefuseToBeLeft) {
  AfxQueueModalAction([this](CWnd* d) {
    auto* s = static_cast<CPropertySheet*>(d);
    size.SetDlgItemText(100, "500");  // out of range
    // Leaving the page runs its exchange; 500 is over the limit of 100, so the switch fails and
    // both the active page and the selected tab stay at the first.
    EXPECT_FALSE(s->SetActivePage(1));
    EXPECT_EQ(s->GetActivePage(), &size);
    EXPECT_EQ(s->GetTabControl()->GetCurSel(), 0);
    size.SetDlgItemText(100, "20");
    EXPECT_TRUE(s->SetActivePage(1));
    Click(d, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // Neither page was marked as modified, yet OK applies both, in page order; the second counts
  // because SetActivePage(1) made it.
  EXPECT_EQ(g_applied, (std::vector<std::string>{"size", "name"}));
  EXPECT_EQ(model.width, 20);
  EXPECT_EQ(sheet.GetTabControl(), nullptr);  // closed
}

TEST_F(PropSheetTest, TheTabsShowAboveThePage) {
  ASSERT_TRUE(sheet.Create());
  CTabCtrl* tab = sheet.GetTabControl();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetItemCount(), 2);
  CRect tr, pr;
  tab->GetWindowRect(&tr);
  size.GetWindowRect(&pr);
  EXPECT_GT(tr.Height(), 10);  // the tabs can be seen and pressed
  // Both rectangles are in screen coordinates, so they can be compared directly.
  EXPECT_GE(pr.top, tr.bottom);
  sheet.DestroyWindow();
}

// The common order of declaration (sheet first, pages after) destroys the
// pages first: each leaves the sheet, which then touches none of them.
TEST(PropSheetLifetime, PagesThatGoFirstLeaveTheSheet) {
  ASSERT_TRUE(AfxRegisterDialogTemplates(kPages));
  Model model;
  // Runs once with a sheet that was never created and once with a live one, where the tab and the
  // active page must follow the removal as well.
  for (bool shown : {false, true}) {
    auto sheet = std::make_unique<CPropertySheet>("Properties");
    auto size = std::make_unique<CSizePage>(model);
    auto name = std::make_unique<CNamePage>(model);
    sheet->AddPage(size.get());
    sheet->AddPage(name.get());
    if (shown) {
      ASSERT_TRUE(sheet->Create());
    }
    // Taking out the first page moves the second from index 1 to 0, and in a shown sheet makes it
    // the active one.
    size.reset();
    EXPECT_EQ(sheet->GetPageCount(), 1);
    EXPECT_EQ(sheet->GetPage(0), name.get());
    if (shown) {
      EXPECT_EQ(sheet->GetTabControl()->GetItemCount(), 1);
      EXPECT_EQ(sheet->GetActivePage(), name.get());
    }
    name.reset();
    EXPECT_EQ(sheet->GetPageCount(), 0);
    sheet.reset();  // touches no page
  }
}
}  // namespace
