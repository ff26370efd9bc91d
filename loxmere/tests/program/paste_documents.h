// The "Paste Documents" dialog of Edit > Paste Documents... answered: the
// map of the given title chosen in its list, OK. *listed tells whether the
// list offered it.
#pragma once

#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"

namespace lxtest {

inline AfxModalAction ChooseDocumentToPaste(const CString& title, bool* listed)
{
  return [title, listed](CWnd* w) {
    auto* list = static_cast<CListBox*>(w->GetDlgItem(101));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      if (text == title) {
        list->SetSel(i, TRUE);
        *listed = true;
      }
    }
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

// Edit > Paste Documents... from the frame's menu with that map chosen.
inline void PasteThroughEditMenu(CMainFrame* frame, const CString& title)
{
  bool listed = false;
  AfxQueueModalAction(ChooseDocumentToPaste(title, &listed));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1323));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_TRUE(listed);
}

}  // namespace lxtest
