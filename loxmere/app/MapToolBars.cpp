// The program's tool bars and menu bar: a press commits pending
// property-inspector edits of a map window; a double click on a tool
// button keeps the tool.
#include "app/MainFrame.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"

void CMapToolBar::OnLButtonPress() { CommitPendingEditsForMapView(GetParentFrame()); }
void CMapMenuBar::OnLButtonPress() { CommitPendingEditsForMapView(GetParentFrame()); }

BOOL CMapToolBar::OnButtonDoubleClick(int, UINT)
{
  CWnd* owner = GetParentFrame() ? static_cast<CWnd*>(GetParentFrame()) : GetParent();
  if (!owner)
    return FALSE;
  owner->SendMessage(WM_COMMAND, MAKEWPARAM(ID_KEEP_TOOL, 0), 0);
  return TRUE;
}
