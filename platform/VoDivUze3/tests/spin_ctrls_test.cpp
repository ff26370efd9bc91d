// Spin controls stepping their buddy edits, set up through DDX_Spin.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "VoDivUze3/SpinCtrls.h"
#include "VoDivUze3/VkcDC.h"

using namespace vkc;

namespace {

// Each SPIN stands after the EDIT it steps: stepping 109 changes 108 and stepping 111 changes 110.
// Nothing else in this test names the pairing.
const char* kTemplate = R"(
DIALOG 9301 "Spin"
  EDIT 108 ""
  SPIN 109 ""
  EDIT 110 ""
  SPIN 111 ""
  DEFPUSHBUTTON 1 "OK"
END
)";

class SpinDlg : public CDialog {
 public:
  SpinDlg() : CDialog(9301) {}
  void DoDataExchange(CDataExchange* pDX) override
  {
    DDX_Text(pDX, 108, scale);
    // With SPIN_WRAP a step up from 10 lands on 0.1 and a step down from 0.1 lands on 10. The
    // integer spin below uses SPIN_CLAMP and stops at its ends instead.
    DDX_Spin(pDX, 109, spin, 0.1, 10, 0.1, SPIN_WRAP);
    DDX_Text(pDX, 110, count);
    DDX_Spin(pDX, 111, ints, 1, 5, 1, SPIN_CLAMP);
  }
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    // FALSE copies from the members to the controls, so the edits hold 9.9 and 4 before a queued
    // action reads them.
    UpdateData(FALSE);
    return TRUE;
  }
  // One step below the maximum, so the first step up reaches 10 and the second has to wrap.
  double scale = 9.9;
  int count = 4;
  CSpinDoubleCtrl spin;
  CSpinIntCtrl ints;
};

CString Text(CWnd* d, int id)
{
  CString s;
  d->GetDlgItemText(id, s);
  return s;
}

TEST(SpinCtrls, StepTheBuddyWithinTheRange)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  SpinDlg dlg;
  // Queued before DoModal, which does not return until the dialog ends. The action therefore has
  // to call EndDialog itself, and it may hold dlg by reference because dlg outlives the modal
  // loop.
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_STREQ("9.9", Text(d, 108));
    dlg.spin.Step(1);
    EXPECT_STREQ("10", Text(d, 108));
    dlg.spin.Step(1);  // wraps to the minimum
    EXPECT_STREQ("0.1", Text(d, 108));
    dlg.spin.Step(-1);
    EXPECT_STREQ("10", Text(d, 108));
    // the arrows themselves
    auto* box = qobject_cast<QSpinBox*>(static_cast<QWidget*>(dlg.spin.GetWidget()));
    ASSERT_NE(nullptr, box);
    // Steps through the Qt widget instead of Step, so the box's own arrows must reach the edit
    // too: 10 goes down to 9.9.
    box->stepDown();
    EXPECT_STREQ("9.9", Text(d, 108));
    d->SetDlgItemText(108, "x");  // no number: from the minimum
    // Two steps of 0.1 from the minimum 0.1 give 0.3. The sum can carry a tiny binary residue in
    // doubles, which must not show in the text.
    dlg.spin.Step(2);
    EXPECT_STREQ("0.3", Text(d, 108));
    EXPECT_STREQ("4", Text(d, 110));
    // 4 + 3 is 7, past the maximum of 5. The step of -9 that follows aims at -4 and stops at 1.
    dlg.ints.Step(3);  // clamped at the maximum
    EXPECT_STREQ("5", Text(d, 110));
    dlg.ints.Step(-9);
    EXPECT_STREQ("1", Text(d, 110));
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dlg.DoModal();
}

class PageSpinDlg : public CDialog {
 public:
  PageSpinDlg() : CDialog(9301) {}
  void DoDataExchange(CDataExchange* pDX) override
  {
    DDX_SpinPageUnits(pDX, 109, spin, 0.01, 4.0, 0.01, SPIN_WRAP);
  }
  CSpinDoubleCtrl spin;
};

TEST(SpinCtrls, PageLengthSpinsFollowThePageUnits)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  // The second row is the first times 2.54: 0.01 becomes 0.0254 and 4.0 becomes 10.16. The limits
  // in DoDataExchange are thus given for units 1 and converted for units 2.
  struct Case {
    int units;
    double minimum, maximum, step;
  } cases[] = {{1, 0.01, 4.0, 0.01}, {2, 0.0254, 10.16, 0.0254}};
  for (const Case& c : cases) {
    // Set before the dialog runs, since the spin takes its range during the dialog's data
    // exchange.
    SetPageUnits(c.units);
    PageSpinDlg dlg;
    AfxQueueModalAction([&](CWnd* d) {
      EXPECT_NEAR(c.minimum, dlg.spin.GetMinimum(), 1e-12) << c.units;
      EXPECT_NEAR(c.maximum, dlg.spin.GetMaximum(), 1e-12) << c.units;
      EXPECT_NEAR(c.step, dlg.spin.GetStep(), 1e-12) << c.units;
      static_cast<CDialog*>(d)->EndDialog(IDOK);
    });
    dlg.DoModal();
  }
  // The page units outlive the dialogs, so they are put back to 1 for whatever test runs next.
  SetPageUnits(1);
}

}  // namespace

namespace {

// Searches nested layouts as well. An item that holds a widget has no layout, so the recursive
// call gets null and ends at the first check.
bool InLayout(QLayout* layout, QWidget* w)
{
  if (!layout)
    return false;
  for (int i = 0; i < layout->count(); ++i)
    if (layout->itemAt(i)->widget() == w || InLayout(layout->itemAt(i)->layout(), w))
      return true;
  return false;
}

// The arrows of each spin lie inside the right end of their edit, the
// edit's text stops short of them, the edit's Up key steps, and hiding the
// edit hides its arrows.
TEST(SpinCtrls, ArrowsAreDrawnInsideTheirEdit)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  SpinDlg dlg;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = static_cast<QWidget*>(d->GetWidget());
    dialog->show();
    // Lets pending layout and show events run, otherwise the geometries read below would not be
    // settled.
    QCoreApplication::processEvents();
    struct Pair {
      int edit;
      CSpinDoubleCtrl* spin;
    } pairs[] = {{108, &dlg.spin}, {110, &dlg.ints}};
    for (const Pair& p : pairs) {
      auto* edit = qobject_cast<QLineEdit*>(static_cast<QWidget*>(d->GetDlgItem(p.edit)->GetWidget()));
      auto* box = qobject_cast<QSpinBox*>(static_cast<QWidget*>(p.spin->GetWidget()));
      ASSERT_NE(nullptr, edit);
      ASSERT_NE(nullptr, box);
      // geometry() is relative to the parent widget, so the two rectangles compare directly only
      // while the edit and its arrows share a parent.
      const QRect e = edit->geometry(), b = box->geometry();
      EXPECT_TRUE(e.contains(b)) << p.edit;
      EXPECT_EQ(e.right(), b.right()) << p.edit;
      EXPECT_EQ(e.height(), b.height()) << p.edit;
      EXPECT_LT(b.width(), e.width() / 2) << p.edit;
      EXPECT_EQ(edit->textMargins().right(), b.width()) << p.edit;
      EXPECT_EQ(Qt::NoFocus, box->focusPolicy());
      // no layout places the arrows beside the edit any more
      EXPECT_FALSE(InLayout(dialog->layout(), box));
      EXPECT_TRUE(InLayout(dialog->layout(), edit));
    }
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(static_cast<QWidget*>(d->GetDlgItem(110)->GetWidget()), &up);
    EXPECT_STREQ("5", Text(d, 110));
    // the edit grows: its arrows follow
    auto* edit = static_cast<QWidget*>(d->GetDlgItem(108)->GetWidget());
    auto* box = static_cast<QWidget*>(dlg.spin.GetWidget());
    // Set directly, without the layout, so the arrows can only follow by reacting to the edit's
    // own change of size.
    edit->setGeometry(edit->x(), edit->y(), edit->width() + 40, edit->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->geometry().right(), box->geometry().right());
    d->GetDlgItem(108)->ShowWindow(SW_HIDE);
    QCoreApplication::processEvents();
    // isHidden is true only for a widget hidden itself, not for one whose ancestor is out of
    // sight, so the arrows must have been hidden explicitly.
    EXPECT_TRUE(box->isHidden());
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dlg.DoModal();
}

}  // namespace
