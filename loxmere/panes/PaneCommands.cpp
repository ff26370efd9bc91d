// The manager panes' commands as the map view routes them (the map menu's
// Layers, Insets and Objects submenus, the New Layer button and the two
// grid reports): each command and each update goes to the pane's operation
// of the same meaning; without the pane a command is disabled.
#include "panes/PaneCommands.h"

#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "analysis/DataReport.h"
#include "app/MainFrame.h"
#include "mapview/PlotView.h"
#include "panes/DataManagers.h"
#include "panes/InsetManagerBar.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"
#include "shell/FrameServices.h"

namespace {

// The numbers of the layer and inset commands interleave: 1297 and 1298 belong to layers but 1299
// to insets. A new command must be added to the right test or it will not reach its pane.
bool IsLayerCommand(UINT id) { return id == ID_LAYER_NEW || (id >= 1247 && id <= 1263) || id == 1297 || id == 1298; }
bool IsInsetCommand(UINT id) { return id == 1265 || id == 1266 || (id >= 1282 && id <= 1295) || id == 1299; }
bool IsObjectCommand(UINT id) { return id >= 1271 && id <= 1274; }

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(GetFrameServices()); }

// A pane counts as shown only when its window exists and is visible; without a main frame none
// does.
bool PaneShown(int pane)
{
  CMainFrame* frame = Frame();
  return frame && frame->Pane(pane).GetSafeHwnd() && frame->Pane(pane).IsVisible();
}

// The rows of a manager's grid in a report window.
void GridReport(CLXSuperGridCtrl& grid, const char* title)
{
  std::vector<int> widths;
  const std::string text = grid.GetReportText(&widths);
  // Turns column widths into running positions and drops the last, which no column follows: 50,
  // 30, 20 become 50, 80, 100, and 50, 80 are passed on.
  for (size_t i = 1; i < widths.size(); ++i)
    widths[i] += widths[i - 1];
  if (!widths.empty())
    widths.pop_back();
  CDataReport().Show(title, text, widths);
}

class CPaneCommands : public CCmdTarget {
 public:
  // Pane commands are routed by number before the message map is tried, so the map serves only the
  // two reports. Codes other than a command or its update are refused.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
  {
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI)
      return FALSE;
    if (IsLayerCommand(nID))
      return Route(CLayerManagerBar::GetInstance(), nID, nCode, pExtra, pHandlerInfo);
    if (IsInsetCommand(nID))
      return Route(CInsetManagerBar::GetInstance(), nID, nCode, pExtra, pHandlerInfo);
    if (IsObjectCommand(nID))
      return Route(CObjectManagerBar::GetInstance(), nID, nCode, pExtra, pHandlerInfo);
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }

  // 1041 "Object Data" and 1188 "Object Coordinates".
  void OnDataReport()
  {
    if (CDataManagerBar* pane = CDataManagerBar::GetInstance())
      GridReport(pane->Grid(),
                 pane->Grid().GetMode() == CLXSuperGridCtrl::ModeStatistics ? "Object Statistics" : "Object Data");
  }
  void OnUpdateDataReport(CCmdUI* ui)
  {
    CDataManagerBar* pane = CDataManagerBar::GetInstance();
    // The report needs an existing pane that is shown and has at least one row.
    ui->Enable(pane && PaneShown(PaneData) && pane->Grid().GetRowCount() > 0);
  }
  void OnCoordReport()
  {
    if (CCoordManagerBar* pane = CCoordManagerBar::GetInstance())
      GridReport(pane->Grid(), "Object Coordinates");
  }
  void OnUpdateCoordReport(CCmdUI* ui)
  {
    CCoordManagerBar* pane = CCoordManagerBar::GetInstance();
    ui->Enable(pane && PaneShown(PaneCoord) && pane->Grid().GetRowCount() > 0);
  }
  DECLARE_MESSAGE_MAP()

 private:
  // Shared by the three manager panes, each of which has to offer IsCommandEnabled and RunCommand.
  template <class Pane>
  static BOOL Route(Pane* pane, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
  {
    if (code == CN_UPDATE_COMMAND_UI) {
      auto* ui = static_cast<CCmdUI*>(extra);
      // Without a pane the item is greyed and the update still counts as handled, so no later
      // target is asked about it.
      ui->Enable(pane && pane->IsCommandEnabled(id));
      // Only a pane class that has IsCommandChecked compiles this part, so the others need not
      // declare it. The check mark is set for the one command alone.
      if constexpr (requires { pane->IsCommandChecked(id); })
        if (id == ID_INSET_MOVE_SIZE)
          ui->SetCheck(pane && pane->IsCommandChecked(id) ? 1 : 0);
      return TRUE;
    }
    if (!pane)
      return FALSE;
    // A caller that passes handler info only asks whether the command has a handler, so the
    // command must not run then.
    if (!info)
      pane->RunCommand(id);
    return TRUE;
  }
};

BEGIN_MESSAGE_MAP(CPaneCommands, CCmdTarget)
ON_COMMAND(1041, OnDataReport)
ON_UPDATE_COMMAND_UI(1041, OnUpdateDataReport)
ON_COMMAND(1188, OnCoordReport)
ON_UPDATE_COMMAND_UI(1188, OnUpdateCoordReport)
END_MESSAGE_MAP()

CPaneCommands g_paneCommands;

}  // namespace

// The target is a static object, so the pointer handed over stays valid while the program runs.
void InstallPaneCommands() { AddMapCommandTarget(&g_paneCommands); }
