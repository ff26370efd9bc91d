/*
 * Keeps each child window in step with its view, and arranges a map view beside its two rulers.
 * Sizes arrive in OnSize, which passes them to LayoutRulers; that stores the rectangles in
 * m_layout and moves the windows. The view's m_rulersShown decides between the layout with rulers
 * and one where the view fills the client area. Rulers need CreateRulers first, and ActivateFrame
 * then hands them to the view. The frame itself draws only its white ground and the corner box,
 * both while erasing.
 */
#include "mapview/PlotFrame.h"

#include "core/Messages.h"
#include "docking/Docking.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"
#include "vazudur2/WindowDC.h"

IMPLEMENT_DYNCREATE(LXMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CPlotFrame, LXMDIChildWnd)

BEGIN_MESSAGE_MAP(CPlotFrame, LXMDIChildWnd)
ON_WM_SIZE()
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackgroundMsg)
END_MESSAGE_MAP()

namespace {
CView* ActiveViewOf(CMDIChildWnd* frame) { return frame ? frame->GetActiveView() : nullptr; }
}  // namespace

void LXMDIChildWnd::ActivateFrame(int nCmdShow)
{
  CMDIFrameWnd* mdi = GetMDIFrame();
  const bool noneActive = !mdi || !mdi->MDIGetActive();
  // Only the default command -1 is turned into maximized, and only while no child is active; an
  // explicit command from the caller is kept.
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
    // The maximized state is read before the base class handles WM_CLOSE, because afterwards this
    // child may no longer be the active one.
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
    // A map view is called directly, so it is told even before it has a window; other views get
    // the message only once their window exists.
    if (CMapApp::IsMapView(mine))
      static_cast<CPlotView*>(mine)->OnViewActivated(w, l);
    else if (mine->m_hWnd)
      mine->SendMessage(WM_LX_VIEWACTIVATED, w, l);
  }
}

CPlotFrame::CPlotFrame() : m_hRuler(true), m_vRuler(false) {}

CPlotView* CPlotFrame::GetPlotView() const
{
  // The view set by SetPlotView wins; otherwise the active view is used if it is a map view, so
  // callers must expect null.
  if (m_pPlotView) return m_pPlotView;
  CView* v = GetActiveView();
  return CMapApp::IsMapView(v) ? static_cast<CPlotView*>(v) : nullptr;
}

bool CPlotFrame::CreateRulers()
{
  const CRect none(0, 0, 0, 0);
  // A ruler that already has a window is kept, so a repeated call makes only what is still
  // missing.
  const bool made = (m_hRuler.GetSafeHwnd() || m_hRuler.Create(nullptr, "", WS_CHILD, none, this, 169)) &&
                    (m_vRuler.GetSafeHwnd() || m_vRuler.Create(nullptr, "", WS_CHILD, none, this, 170));
  if (!made)
    ReportError(5188);
  // The frame paints the corner where the rulers meet.
  if (m_hWnd) EnableWindowPainting(m_hWnd);
  return made;
}

void CPlotFrame::ActivateFrame(int nCmdShow)
{
  if (CPlotView* view = GetPlotView()) {
    // The rulers are handed over before ShowRulers, which raises an internal error when the view
    // lacks either one.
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
    // The right and bottom members hold a width and a height here, which is what MoveWindow takes;
    // edge coordinates would make the windows too large.
    if (w.m_hWnd) w.MoveWindow(r.left, r.top, r.right, r.bottom, repaint);
  };
  if (view->m_rulersShown) {
    place(m_hRuler, m_layout.hRuler, true);
    place(m_vRuler, m_layout.vRuler, true);
  }
  place(*view, m_layout.view, false);
  if (view->m_rulersShown && m_hWnd) {
    const RECT corner = CornerBox();
    ::InvalidateRect(m_hWnd, &corner, TRUE);
  }
}

RECT CPlotFrame::CornerBox() const
{
  RECT h{}, v{};
  if (m_hRuler.m_hWnd) m_hRuler.GetWindowRect(&h);
  if (m_vRuler.m_hWnd) m_vRuler.GetWindowRect(&v);
  return RECT{0, 0, v.right - v.left, h.bottom - h.top};
}

LRESULT CPlotFrame::OnPaintMsg(WPARAM, LPARAM)
{
  PAINTSTRUCT ps;
  // BeginPaint sends the pending erase message, which does the drawing. The pair also validates
  // the window; without it WM_PAINT would keep coming back.
  if (::BeginPaint(m_hWnd, &ps)) ::EndPaint(m_hWnd, &ps);
  return 0;
}

// The frame's own background is white; with the rulers shown, the box where
// they meet is drawn with the context's pen and brush.
LRESULT CPlotFrame::OnEraseBackgroundMsg(WPARAM wParam, LPARAM)
{
  HDC target = reinterpret_cast<HDC>(wParam);
  CHdcGDC dc(target);
  if (!dc.GetHGDC()) return 0;
  RECT client;
  GetClientRect(&client);
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(RGB(255, 255, 255));
  dc.Rectangle(client.left, client.top, client.right, client.bottom);
  CPlotView* view = GetPlotView();
  if (view && view->m_rulersShown) {
    const RECT corner = CornerBox();
    dc.SetLineStyle(IMA_LS_SOLID);
    dc.SetLineColor(RGB(0, 0, 0));
    dc.Rectangle(corner.left, corner.top, corner.right, corner.bottom);
  }
  dc.Flush();
  return 1;
}

void CPlotFrame::OnSize(UINT type, int cx, int cy)
{
  // For a relayout request cx and cy carry no size, so the current client size replaces them.
  if (type == static_cast<UINT>(-1)) {
    RECT c;
    GetClientRect(&c);
    cx = c.right - c.left;
    cy = c.bottom - c.top;
  }
  LayoutRulers(type, cx, cy);
}
