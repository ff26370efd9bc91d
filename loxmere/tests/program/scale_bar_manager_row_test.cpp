// A scale bar edited through its own dialog (a double click on it in the
// map window, OK) in the started program: its row in the Object Manager is
// repainted, as after any edit of one object; Cancel repaints nothing.
#include <gtest/gtest.h>

#include "afx/Dialog.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"
#include "object_manager_pane.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/WindowDC.h"

namespace {

class ScaleBarManagerRow : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    {
      CurrentDocScope scope(doc, view);
      bar = new DL_Scale;
      InitScaleFromSettings(doc, bar);
      ASSERT_TRUE(AddScaleObject(doc, list, bar));
    }
    pane = lxtest::ShowObjectManager(frame);
    ASSERT_NE(pane, nullptr) << "View > Object Manager shows the pane";
    ASSERT_EQ(pane->List().RowOfObject(bar), 0);
  }
  // Everything painted: neither window has anything left to repaint.
  void PaintAll()
  {
    AfxPumpMessages();
    pane->List().UpdateWindow();
    view->UpdateWindow();
    RECT r;
    ASSERT_FALSE(GetUpdateRect(pane->List().GetSafeHwnd(), &r, FALSE));
  }
  // A double click on the bar in the map window, its dialog closed with
  // the button given; whether the dialog opened.
  bool EditBar(int button)
  {
    POINT at{(bar->m_bounds.left + bar->m_bounds.right) / 2, (bar->m_bounds.top + bar->m_bounds.bottom) / 2};
    view->LogicalToDevice(&at, 1);
    bool opened = false;
    AfxQueueModalAction([&opened, button](CWnd* d) {
      opened = d->GetDlgItem(128) != nullptr;
      d->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
    // (nothing pumped after it: what it left to repaint stays to be seen)
    lxtest::DoubleClick(view, at);
    AfxClearModalActions();
    return opened;
  }

  DL_Scale* bar = nullptr;
  CObjectManagerBar* pane = nullptr;
};

TEST_F(ScaleBarManagerRow, OkInTheBarsDialogRepaintsItsRowAndCancelNothing)
{
  const int rowTop = pane->List().GetHeaderHeight();
  const int rowHeight = pane->List().GetRowHeight();
  PaintAll();
  ASSERT_TRUE(EditBar(IDCANCEL));
  RECT dirty;
  EXPECT_FALSE(GetUpdateRect(pane->List().GetSafeHwnd(), &dirty, FALSE)) << "Cancel repainted the Object Manager";
  PaintAll();
  ASSERT_TRUE(EditBar(IDOK));
  ASSERT_TRUE(GetUpdateRect(pane->List().GetSafeHwnd(), &dirty, FALSE)) << "the bar's row was not repainted";
  EXPECT_LE(dirty.top, rowTop);
  EXPECT_GE(dirty.bottom, rowTop + rowHeight);
}

}  // namespace
