#include "mapview/PlotFrame.h"

#include "core/Messages.h"
#include "docking/Docking.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"

IMPLEMENT_DYNCREATE(LXMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CPlotFrame, LXMDIChildWnd)

BEGIN_MESSAGE_MAP(CPlotFrame, LXMDIChildWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
CView* ActiveViewOf(CMDIChildWnd* frame) { return frame ? frame->GetActiveView() : nullptr; }
}  // namespace

void LXMDIChildWnd::ActivateFrame(int nCmdShow)
{
  CMDIFrameWnd* mdi = GetMDIFrame();
  const bool noneActive = !mdi || !mdi->MDIGetActive();
  if (nCmdShow == -1 && noneActive && g_app.m_maxView.Get()) nCmdShow = SW_SHOWMAXIMIZED;
  m_lastShow = nCmdShow;
  CMDIChildWnd::ActivateFrame(nCmdShow);
}

LRESULT LXMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CLOSE) {
    CMDIFrameWnd* mdi = GetMDIFrame();
    CommitPendingEditsForMapView(mdi);
    auto* docking = dynamic_cast<CBCGPMDIFrameWnd*>(mdi);
    if (docking && docking->MDIGetActive() && !g_app.m_cmdInfo.m_bRunEmbedded && !g_app.m_cmdInfo.m_bRunAutomated)
      g_app.m_maxView.Set(docking->IsActiveChildMaximized() != 0);
  }
  return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

void LXMDIChildWnd::OnMDIActivate(bool, CMDIChildWnd* activated, CMDIChildWnd* deactivated)
{
  if (CView* mine = GetActiveView()) {
    const WPARAM w = reinterpret_cast<WPARAM>(ActiveViewOf(deactivated));
    const LPARAM l = reinterpret_cast<LPARAM>(ActiveViewOf(activated));
    if (CMapApp::IsMapView(mine))
      static_cast<CPlotView*>(mine)->OnViewActivated(w, l);
    else if (mine->m_hWnd)
      mine->SendMessage(WM_LX_VIEWACTIVATED, w, l);
  }
}

CPlotFrame::CPlotFrame() : m_hRuler(true), m_vRuler(false) {}

CPlotView* CPlotFrame::GetPlotView() const
{
  if (m_pPlotView) return m_pPlotView;
  CView* v = GetActiveView();
  return CMapApp::IsMapView(v) ? static_cast<CPlotView*>(v) : nullptr;
}

bool CPlotFrame::CreateRulers()
{
  const CRect none(0, 0, 0, 0);
  const bool made = (m_hRuler.GetSafeHwnd() || m_hRuler.Create(nullptr, "", WS_CHILD, none, this, 169)) &&
                    (m_vRuler.GetSafeHwnd() || m_vRuler.Create(nullptr, "", WS_CHILD, none, this, 170));
  if (!made)
    ReportError(5188);
  return made;
}

void CPlotFrame::ActivateFrame(int nCmdShow)
{
  if (CPlotView* view = GetPlotView()) {
    view->SetRulers(&m_hRuler, &m_vRuler);
    if (view->m_showFlags & SHOW_RULERS) view->ShowRulers(true);
  }
  LXMDIChildWnd::ActivateFrame(nCmdShow);
}

void CPlotFrame::LayoutRulers(UINT type, int cx, int cy)
{
  CPlotView* view = GetPlotView();
  if (!view || type == 1 || cx <= 0 || cy <= 0) return;
  if (view->m_rulersShown) {
    const int t = 20;  // the ruler thickness (a menu bar's height)
    m_layout = ComputeFrameLayout(cx, cy, t, 1, 1);
  } else {
    m_layout = FrameLayout{RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0}, RECT{0, 0, cx, cy}};
  }
  auto place = [](CWnd& w, const RECT& r, bool repaint) {
    if (w.m_hWnd) w.MoveWindow(r.left, r.top, r.right, r.bottom, repaint);
  };
  if (view->m_rulersShown) {
    place(m_hRuler, m_layout.hRuler, true);
    place(m_vRuler, m_layout.vRuler, true);
  }
  place(*view, m_layout.view, false);
}

void CPlotFrame::OnSize(UINT type, int cx, int cy)
{
  if (type == static_cast<UINT>(-1)) {
    RECT c;
    GetClientRect(&c);
    cx = c.right - c.left;
    cy = c.bottom - c.top;
  }
  LayoutRulers(type, cx, cy);
}
