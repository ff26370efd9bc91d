// The Object Manager pane of the started program, shown from the View menu
// when it is hidden and filled afresh (null when it does not show).
#pragma once

#include "afx/Wnd.h"
#include "app/MainFrame.h"
#include "panes/ObjectManagerBar.h"

namespace lxtest {

inline CObjectManagerBar* ShowObjectManager(CMainFrame* frame)
{
  if (!frame->Pane(PaneObject).IsVisible()) {
    frame->MenuBar().ChooseMenuItem("View", 1040);
    AfxPumpMessages();
  }
  CObjectManagerBar* pane = CObjectManagerBar::GetInstance();
  if (!frame->Pane(PaneObject).IsVisible() || !pane)
    return nullptr;
  pane->Refresh(true);
  AfxPumpMessages();
  return pane;
}

}  // namespace lxtest
