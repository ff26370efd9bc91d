// The "Paste Documents" dialog of Edit > Paste Documents... answered: the
// map of the given title chosen in its list, "&Append to existing image"
// checked (append 1) or cleared (0) or left as it shows (-1), OK. *listed
// tells whether the list offered it.
#pragma once

#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"

namespace lxtest {

inline AfxModalAction ChooseDocumentToPaste(const CString& title, bool* listed, int append = -1)
{
  return [title, listed, append](CWnd* w) {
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
    if (append >= 0)
      w->CheckDlgButton(102, append);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

// Edit > Paste Documents... from the frame's menu with that map chosen.
inline void PasteThroughEditMenu(CMainFrame* frame, const CString& title, int append = -1)
{
  bool listed = false;
  AfxQueueModalAction(ChooseDocumentToPaste(title, &listed, append));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1323));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_TRUE(listed);
}

}  // namespace lxtest
