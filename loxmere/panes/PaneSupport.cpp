#include "panes/PaneSupport.h"

#include "afx/Frame.h"
#include "afx/Input.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "core/ProgramContext.h"
#include "docking/Docking.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "maps/TerritoryManager.h"
#include "mapview/SelectionHandles.h"
#include "vazudur2/Gdc.h"

void SetupTreeFont(CGDC& dc, bool bold)
{
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetTextFace("Sans Serif");
  dc.SetTextHeight(12);
  dc.SetTextAttrib(bold ? 7 : 4);
  dc.SetTextAngle(0);
}

void MeasureTreeFont(CGDC& dc, int* averageWidth, int* height)
{
  SetupTreeFont(dc, false);
  static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  double cx = 0, cy = 0;
  dc.GetTextExtent(kSample, &cx, &cy);
  *averageWidth = cx > 0 ? static_cast<int>((cx / 26 + 1) / 2) : 6;
  *height = cy > 0 ? static_cast<int>(cy + 0.5) : 13;
}

COLORREF MapTypeIconColor(int mapType)
{
  static const COLORREF kColors[] = {RGB(0, 128, 0),   RGB(192, 64, 0),  RGB(0, 96, 192), RGB(160, 0, 160),
                                     RGB(192, 160, 0), RGB(0, 160, 160), RGB(128, 0, 0),  RGB(64, 64, 160)};
  const int index = mapType >= 1080 ? (mapType - 1080) : mapType;
  return kColors[(index < 0 ? 0 : index) % 8];
}

HCURSOR LoadDropCursor()
{
  CWinApp* app = AfxGetApp();
  HCURSOR cursor = app ? app->LoadCursor(268) : nullptr;
  return cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
}

HCURSOR LoadNoDropCursor() { return LoadCursor(nullptr, IDC_NO); }

bool IsMapViewActive()
{
  CView* view = ProgramContext().GetCurrentView(true);
  return view && CProgramContext::IsMapView(view);
}

namespace {
void EnableItems(CMenu* menu, const std::function<bool(unsigned)>& isEnabled)
{
  for (UINT i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
    const UINT id = menu->GetMenuItemID(static_cast<int>(i));
    if (id == UINT(-1))
      EnableItems(menu->GetSubMenu(static_cast<int>(i)), isEnabled);
    else if (id != 0)
      menu->EnableMenuItem(id, MF_BYCOMMAND | (isEnabled(id) ? MF_ENABLED : MF_GRAYED));
  }
}
}  // namespace

bool ShowPaneContextMenu(unsigned menuId, POINT screen, CWnd* owner, const std::function<bool(unsigned)>& isEnabled)
{
  CMenu menu;
  if (!owner || !AfxHasMenu(menuId) || !menu.LoadMenu(menuId))
    return false;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup)
    return false;
  if (isEnabled)
    EnableItems(popup, isEnabled);
  const UINT command =
      static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner));
  if (command)
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return true;
}

void UpdatePanesForLayer(CPlotDoc* doc)
{
  if (CMainFrame* frame = GetMainFrame()) {
    frame->RefreshObjectManager(true, 0);
    frame->UpdatePanesForSelection();
  }
  if (CTerritoryManagerBar* territories = GetTerritoryManager())
    territories->SetLayer(doc);
}

SelectionHandlesHidden::SelectionHandlesHidden(CPlotDoc* doc)
{
  if (doc && GetCurrentPlotDoc() == doc)
    m_shown = ShowHandles(false);
}

SelectionHandlesHidden::~SelectionHandlesHidden()
{
  if (m_shown)
    ShowHandles(true);
}

void RefreshLayerLegend(PlotLayer* layer)
{
  if (layer)
    RefreshLayerLegendEntries(layer);
}
