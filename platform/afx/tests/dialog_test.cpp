// Dialogs from templates driven by control id: data exchange, validation,
// modal runs answered by queued actions, radio groups, combo item data,
// multi-select lists and rendering off screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/WndQt.h"

namespace {
const char* kTemplates = R"(
# a test dialog
DIALOG 7001 "Test Settings"
  LTEXT -1 "&Name:"
  EDIT 100 "" ROW
  LTEXT -1 "&Count:"
  EDIT 101 "" ROW
  CHECKBOX 102 "&Visible"
  RADIOBUTTON 103 "&Left" GROUP
  RADIOBUTTON 104 "&Right"
  DROPDOWNLIST 105 ""
  LISTBOX 106 "" EXTENDED
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)";

std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(7001) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(105));
    combo->AddString("first");
    combo->SetItemData(combo->AddString("second"), 42);
    combo->SetCurSel(m_combo);
    auto* list = static_cast<CListBox*>(GetDlgItem(106));
    for (const char* s : {"a", "b", "c"}) list->AddString(s);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 100, m_name);
    DDV_MaxChars(pDX, m_name, 10);
    DDX_Text(pDX, 101, m_count);
    DDV_MinMaxInt(pDX, m_count, 1, 99);
    DDX_Check(pDX, 102, m_visible);
    DDX_Radio(pDX, 103, m_side);
  }
  void OnOK() override {
    if (!UpdateData(TRUE)) return;
    m_comboData = static_cast<CComboBox*>(GetDlgItem(105))->GetItemData(
        static_cast<CComboBox*>(GetDlgItem(105))->GetCurSel());
    auto* list = static_cast<CListBox*>(GetDlgItem(106));
    int sel[3];
    m_selected.assign(sel, sel + list->GetSelItems(3, sel));
    EndDialog(IDOK);
  }
  CString m_name = "start";
  int m_count = 5;
  int m_visible = 0;
  int m_side = 1;
  int m_combo = 0;
  DWORD_PTR m_comboData = 0;
  std::vector<int> m_selected;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CString err;
    ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplates, &err)) << err.GetString();
    g_boxes.clear();
    old = AfxSetMessageBoxHook(&RecordBox);
  }
  void TearDown() override {
    AfxSetMessageBoxHook(old);
    AfxClearModalActions();
  }
  AfxMessageBoxHook old = nullptr;
};

TEST_F(DialogTest, TemplateKeepsIdsKindsAndCaptions) {
  const CDialogTemplate* t = AfxFindDialogTemplate(7001);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "Test Settings");
  ASSERT_EQ(t->items.size(), 11u);
  EXPECT_EQ(t->FindItem(102)->className, "Button");
  EXPECT_EQ(t->FindItem(102)->text, "&Visible");
  EXPECT_EQ(t->FindItem(105)->style & 3u, static_cast<DWORD>(CBS_DROPDOWNLIST));
  EXPECT_TRUE(t->FindItem(106)->style & LBS_EXTENDEDSEL);
}

TEST_F(DialogTest, MalformedTemplateIsRefusedWithItsLine) {
  CString err;
  EXPECT_FALSE(AfxRegisterDialogTemplates("DIALOG 7002 \"X\"\n  BOGUS 1 \"a\"\nEND\n", &err));
  EXPECT_EQ(err, "line 2: unknown control kind");
  EXPECT_EQ(AfxFindDialogTemplate(7002), nullptr);
  EXPECT_FALSE(AfxRegisterDialogTemplates("DIALOG 7003 \"X\n", &err));
}

TEST_F(DialogTest, LoadingFillsTheControls) {
  CTestDlg dlg;
  AfxQueueModalAction([](CWnd* d) {
    CString s;
    d->GetDlgItemText(100, s);
    EXPECT_EQ(s, "start");
    EXPECT_EQ(d->GetDlgItemInt(101), 5u);
    EXPECT_EQ(d->IsDlgButtonChecked(102), 0u);
    EXPECT_EQ(d->IsDlgButtonChecked(103), 0u);
    EXPECT_EQ(d->IsDlgButtonChecked(104), 1u);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

TEST_F(DialogTest, OkMovesTheValuesIntoTheMembers) {
  CTestDlg dlg;
  dlg.m_combo = 1;
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(100, "river");
    d->SetDlgItemText(101, "12");
    static_cast<CButton*>(d->GetDlgItem(102))->Click();
    static_cast<CButton*>(d->GetDlgItem(103))->Click();  // clears 104 of the same group
    auto* list = static_cast<CListBox*>(d->GetDlgItem(106));
    list->SetSel(0);
    list->SetSel(2);
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, "river");
  EXPECT_EQ(dlg.m_count, 12);
  EXPECT_EQ(dlg.m_visible, 1);
  EXPECT_EQ(dlg.m_side, 0);
  EXPECT_EQ(dlg.m_comboData, 42u);
  EXPECT_EQ(dlg.m_selected, (std::vector<int>{0, 2}));
  EXPECT_TRUE(g_boxes.empty());
}

// A control of the template that no member took over is reached by id as
// the control it is, and stays one when a member lets it go again.
TEST_F(DialogTest, ControlsReachedByIdAreOfTheirClasses) {
  CTestDlg dlg;
  AfxQueueModalAction([](CWnd* d) {
    struct Case {
      int id;
      CRuntimeClass* cls;
    };
    for (Case c : {Case{100, RUNTIME_CLASS(CEdit)}, Case{102, RUNTIME_CLASS(CButton)}, Case{105, RUNTIME_CLASS(CComboBox)},
                   Case{106, RUNTIME_CLASS(CListBox)}, Case{IDOK, RUNTIME_CLASS(CButton)}}) {
      CWnd* w = d->GetDlgItem(c.id);
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_TRUE(w->IsKindOf(c.cls)) << c.id << " is a " << w->GetRuntimeClass()->m_lpszClassName;
    }
    EXPECT_NE(dynamic_cast<CEdit*>(d->GetDlgItem(101)), nullptr);
    EXPECT_EQ(dynamic_cast<CEdit*>(d->GetDlgItem(102)), nullptr);
    CEdit member;
    ASSERT_TRUE(member.SubclassDlgItem(100, d));
    EXPECT_EQ(d->GetDlgItem(100), &member);
    member.UnsubclassWindow();
    CWnd* back = d->GetDlgItem(100);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, &member);
    EXPECT_TRUE(back->IsKindOf(RUNTIME_CLASS(CEdit)));
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, BadNumberKeepsTheDialogOpenOnTheControl) {
  CTestDlg dlg;
  struct Cases {
    const char* text;
    const char* message;
  };
  AfxQueueModalAction([](CWnd* d) {
    for (auto c : {Cases{"12x", "Please enter an integer."}, Cases{"150", "Please enter a value between 1 and 99."}}) {
      g_boxes.clear();
      d->SetDlgItemText(101, c.text);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(IDOK)->GetSafeHwnd()));
      ASSERT_EQ(g_boxes.size(), 1u);
      EXPECT_EQ(g_boxes[0], c.message);
      EXPECT_TRUE(d->IsWindowVisible());  // still open
      EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(101));
    }
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // as in the class library, the member holds what was exchanged before the
  // validation refused it; the caller ignores members after Cancel
}

TEST_F(DialogTest, EscapeAndCloseCancel) {
  CTestDlg dlg;
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_CLOSE); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ModelessDialogAndSubclassedControl) {
  class CSub : public CDialog {
   public:
    CSub() : CDialog(7001) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 100, m_edit); }
    CEdit m_edit;
  } dlg;
  ASSERT_TRUE(dlg.Create(7001));
  EXPECT_EQ(dlg.GetDlgItem(100), &dlg.m_edit);
  dlg.m_edit.SetWindowText("abc");
  CString s;
  dlg.GetDlgItemText(100, s);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(dlg.m_edit.GetDlgCtrlID(), 100);
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_edit.GetSafeHwnd(), nullptr);
}

// Renders the dialog off screen; the captions must all be there. Writes
// the image to LX_DIALOG_PNG when that is set (to look at it).
TEST_F(DialogTest, RendersOffScreenWithAllCaptions) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create(7001));
  auto* w = static_cast<QWidget*>(dlg.GetWidget());
  QImage img = w->grab().toImage();
  EXPECT_GT(img.width(), 50);
  EXPECT_GT(img.height(), 50);
  if (const char* p = std::getenv("LX_DIALOG_PNG")) img.save(p);
  // every caption of the template is shown by one of the widgets
  std::vector<std::string> captions;
  for (int i = 0; CWnd* c = dlg.GetChild(i); ++i) {
    CString s;
    c->GetWindowText(s);
    if (!s.IsEmpty()) captions.push_back(s.GetString());
    EXPECT_TRUE(c->IsWindowVisible());
  }
  for (const char* expected : {"&Name:", "&Count:", "&Visible", "&Left", "&Right", "OK", "Cancel"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), expected), captions.end()) << expected;
  // the image is not blank: more than one colour
  QRgb first = img.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < img.height() && !varied; y += 2)
    for (int x = 0; x < img.width() && !varied; x += 2) varied = img.pixel(x, y) != first;
  EXPECT_TRUE(varied);
}
}  // namespace

namespace {

// A dialog that ends itself with Cancel when it loses activation.
class CActivationDlg : public CDialog {
 public:
  CActivationDlg() : CDialog(7001) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ACTIVATE) {
      notices.push_back(int(LOWORD(wParam)));
      if (LOWORD(wParam) == WA_INACTIVE) EndDialog(IDCANCEL);
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  std::vector<int> notices;
};

// The window system's activation changes reach a top-level window as
// WM_ACTIVATE, posted: active, then inactive, which ends the dialog.
TEST_F(DialogTest, ActivationChangesArriveAsPostedNotices) {
  CActivationDlg dlg;
  bool postedNotSent = false;
  AfxQueueModalAction([&](CWnd* d) {
    QWidget* w = lxafx::WidgetOf(d);
    ASSERT_NE(w, nullptr);
    QEvent on(QEvent::WindowActivate), off(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(w, &on);
    postedNotSent = dlg.notices.empty();
    AfxPumpMessages();
    QCoreApplication::sendEvent(w, &off);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(postedNotSent);
  ASSERT_GE(dlg.notices.size(), 2u);
  EXPECT_EQ(dlg.notices[dlg.notices.size() - 2], WA_ACTIVE);
  EXPECT_EQ(dlg.notices.back(), WA_INACTIVE);
}

}  // namespace

namespace {

// A dialog that counts the selection notices of its list.
class CSelNoticeDlg : public CDialog {
 public:
  CSelNoticeDlg() : CDialog(7001) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 106 && HIWORD(wParam) == LBN_SELCHANGE) ++notices;
    return CDialog::OnCommand(wParam, lParam);
  }
  int notices = 0;
};

// The program's own changes to a list box's contents and selection are not
// the user's: only a click on an item tells the parent LBN_SELCHANGE. (A
// dialog that clears its list and refills it must not hear of a selection
// of nothing in the middle.)
TEST_F(DialogTest, OnlyTheUsersSelectionOfAListItemIsNoticed) {
  CSelNoticeDlg dlg;
  int quiet = -1, clicked = -1;
  AfxQueueModalAction([&](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(106));
    ASSERT_NE(list, nullptr);
    for (const char* s : {"a", "b", "c", "d"}) list->AddString(s);
    list->SetSel(1, TRUE);
    list->SetSel(-1, FALSE);
    list->SetCurSel(2);
    list->SetCurSel(-1);
    list->SetSel(3, TRUE);
    list->DeleteString(3);
    list->InsertString(0, "z");
    list->ResetContent();
    for (const char* s : {"a", "b"}) list->AddString(s);
    AfxPumpMessages();
    quiet = dlg.notices;
    auto* view = qobject_cast<QListWidget*>(lxafx::WidgetOf(list));
    ASSERT_NE(view, nullptr);
    // a click on the second item
    const QPoint at = view->visualItemRect(view->item(1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    AfxPumpMessages();
    EXPECT_EQ(list->GetSel(1), 1);
    clicked = dlg.notices;
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(quiet, 0);
  EXPECT_EQ(clicked, 1);
}

}  // namespace
