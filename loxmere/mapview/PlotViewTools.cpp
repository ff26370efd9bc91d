// The map view's side of the tools: every message of the window goes first
// to the top tool of the view's document, the mouse, key and command traffic
// then to the tool's handlers, with the view made the current view.
#include <cmath>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "base/ToolKeys.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "shell/FrameServices.h"
#include "win/files.h"

namespace {
// The coordinates are sign-extended, since a captured mouse can report points left of or above the
// client area: a low word of 0xFFFB gives x = -5, where LOWORD would give 65531.
POINT ClientPoint(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

// The keyboard emulation of the mouse over the windows layer.
class WindowToolKeyHost : public IToolKeyHost {
 public:
  POINT GetCursorPos() override
  {
    // Stays the origin if the system call fails.
    POINT p{0, 0};
    ::GetCursorPos(&p);
    return p;
  }
  void SetCursorPos(POINT screen) override { ::SetCursorPos(screen.x, screen.y); }
  // Tells only whether the point lies in the window's client area; over its caption, borders or
  // scroll bars, or without a window object, the answer is HTNOWHERE.
  int HitTest(HWND hwnd, POINT screen) override
  {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w) return HTNOWHERE;
    RECT r;
    w->GetClientRect(&r);
    w->ClientToScreen(&r);
    // Right and bottom edges are exclusive: a client area 100 pixels wide starting at screen x 200
    // contains 299 but not 300.
    return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom ? HTCLIENT
                                                                                                : HTNOWHERE;
  }
  // Without a window object the point comes back unconverted.
  POINT ScreenToClient(HWND hwnd, POINT screen) override
  {
    if (CWnd* w = CWnd::FromHandle(hwnd)) w->ScreenToClient(&screen);
    return screen;
  }
  // The high bit of the key state means "down" and makes the SHORT negative; the low toggle bit
  // does not affect the test.
  bool IsKeyDown(int virtualKey) override { return ::GetKeyState(virtualKey) < 0; }
  // Posted, not sent: the message is handled only when the queue is next read, after the caller
  // has returned.
  void PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override
  {
    if (CWnd* w = CWnd::FromHandle(hwnd)) w->PostMessage(msg, wParam, lParam);
  }
  DWORD GetTime() override { return ::GetTickCount(); }
  UINT GetDoubleClickTime() override { return ::GetDoubleClickTime(); }
};

HWND ViewWindow(CPlotView* view) { return view ? view->GetSafeHwnd() : nullptr; }
CPlotDoc* ViewDocument(CPlotView* view) { return view ? view->GetPlotDoc() : nullptr; }
void ViewDeviceToLogical(CPlotView* view, POINT* points, int count)
{
  if (view) view->DeviceToLogical(points, count);
}
// Converts a length, not a position, so the origin plays no part; the sign is dropped because an
// axis may run backwards. Only the horizontal result is used. Without a view the pixel count is
// returned as it is.
int ViewDeviceToLogicalLength(CPlotView* view, int pixels)
{
  if (!view) return pixels;
  SIZE s{pixels, pixels};
  view->DeviceToLogicalSize(&s, 1);
  return std::abs(static_cast<int>(s.cx));
}
}  // namespace

void InstallMapViewToolServices()
{
  static bool installed = false;
  if (installed) return;
  installed = true;
  ToolViewServices services;
  services.window = ViewWindow;
  services.document = ViewDocument;
  services.deviceToLogical = ViewDeviceToLogical;
  services.deviceToLogicalLength = ViewDeviceToLogicalLength;
  SetToolViewServices(services);
  // Static because SetToolKeyHost is given its address, which must outlive this call.
  static WindowToolKeyHost host;
  SetToolKeyHost(&host);
}

CTool* CPlotView::GetCurrentTool() const
{
  CPlotDoc* doc = GetPlotDoc();
  return doc ? doc->GetCurrentTool() : nullptr;
}

// The tool only watches here: OnWindowMessage has no say in whether the message goes on, and the
// base class then dispatches it to the handlers below. A button press thus reaches the tool twice,
// first here and then through OnLButtonDown. The document scope closes before that dispatch, so
// each handler opens its own and looks up the top tool afresh.
LRESULT CPlotView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    tool->OnWindowMessage(this, message, wParam, lParam);
  }
  return CZoomView::WindowProc(message, wParam, lParam);
}

namespace {
PendingEditsCommitHook g_commitPendingEdits = nullptr;
}  // namespace

// Returns the hook it replaces, so that a caller can put it back later.
PendingEditsCommitHook SetPendingEditsCommitHook(PendingEditsCommitHook hook)
{
  PendingEditsCommitHook previous = g_commitPendingEdits;
  g_commitPendingEdits = hook;
  return previous;
}

void CommitPendingEdits()
{
  if (g_commitPendingEdits)
    g_commitPendingEdits();
}

void CommitPendingEditsForMapView(CFrameWnd* mainFrame)
{
  CFrameWnd* active = mainFrame ? mainFrame->GetActiveFrame() : nullptr;
  // The cast also yields null when the frame has no active view, so nothing is committed then.
  if (g_commitPendingEdits && active && dynamic_cast<CPlotView*>(active->GetActiveView()))
    g_commitPendingEdits();
}

LRESULT CPlotView::OnLButtonDownMsg(WPARAM wParam, LPARAM lParam)
{
  // edits pending in the property inspector land before the tool acts
  if (g_commitPendingEdits)
    g_commitPendingEdits();
  // Looked up after the commit, so the tool that gets the press is the one on top once the edits
  // have landed.
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    tool->OnLButtonDown(this, static_cast<UINT>(wParam), ClientPoint(lParam));
  }
  return Default();
}

LRESULT CPlotView::OnLButtonUpMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    tool->OnLButtonUp(this, static_cast<UINT>(wParam), ClientPoint(lParam));
  }
  return Default();
}

LRESULT CPlotView::OnLButtonDblClkMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    tool->OnLButtonDblClk(this, static_cast<UINT>(wParam), ClientPoint(lParam));
  }
  return Default();
}

// Unlike the left button handlers, the right button ones heed the tool's answer: false ends the
// message here and the default handling is skipped.
LRESULT CPlotView::OnRButtonDownMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    if (!tool->OnRButtonDown(this, static_cast<UINT>(wParam), ClientPoint(lParam))) return 0;
  }
  return Default();
}

LRESULT CPlotView::OnRButtonDblClkMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    if (!tool->OnRButtonDblClk(this, static_cast<UINT>(wParam), ClientPoint(lParam))) return 0;
  }
  return Default();
}

LRESULT CPlotView::OnRButtonUpMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    if (!tool->OnRButtonUp(this, static_cast<UINT>(wParam), ClientPoint(lParam))) return 0;
  }
  // the default of a right button release: the context menu
  ShowContextMenuAt(ClientPoint(lParam));
  // Default() is left out on purpose: the system's handling of a right button release sends
  // WM_CONTEXTMENU, which would open the menu a second time through OnContextMenuMsg.
  return 0;
}

LRESULT CPlotView::OnKeyDownMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    // The low word of lParam is the repeat count, the high word holds the scan code and key flags.
    tool->OnKeyDown(this, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  }
  return Default();
}

LRESULT CPlotView::OnKeyUpMsg(WPARAM wParam, LPARAM lParam)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    tool->OnKeyUp(this, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  }
  return Default();
}

LRESULT CPlotView::OnSetCursorMsg(WPARAM wParam, LPARAM lParam)
{
  CPlotDoc* doc = GetPlotDoc();
  // Outside the client area the default handling keeps its own cursors, such as the sizing arrows
  // on the borders.
  if (doc && LOWORD(lParam) == HTCLIENT && doc->GetToolCursor()) {
    ::SetCursor(doc->GetToolCursor());
    return TRUE;
  }
  return Default();
}

LRESULT CPlotView::OnContextMenuMsg(WPARAM, LPARAM lParam)
{
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // WM_CONTEXTMENU carries screen coordinates, or -1, -1 when it comes from the keyboard. The
  // substitute point is already in client coordinates, so only the other branch converts.
  if (p.x == -1 && p.y == -1) {
    p = POINT{5, 5};  // from the keyboard: near the window's top-left corner
  } else {
    ScreenToClient(&p);
  }
  ShowContextMenuAt(p);
  return 0;
}

void CPlotView::ShowContextMenuAt(POINT client)
{
  CTool* tool = GetCurrentTool();
  if (!tool || tool->GetToolId() != TOOL_SELECT) return;
  CFrameServices* frame = GetFrameServices();
  if (!frame) return;
  if (CWnd::GetFocus() != this) SetFocus();
  // The frame's menu call gets screen coordinates, while both callers pass client ones.
  ClientToScreen(&client);
  CurrentDocScope scope(GetPlotDoc(), this);
  frame->ShowMapContextMenu(this, client);
}

// True means the command stops here, the reverse of the tool's OnCommand, where false stops it.
bool CPlotView::RouteCommandToTool(UINT commandId)
{
  CPlotDoc* doc = GetPlotDoc();
  if (!doc || doc->GetToolCount() == 0) return false;
  if (commandId == ID_HELP_INDEX_CMD || commandId == ID_HELP_CONTEXT_CMD) return false;
  if (m_hWnd) SetFocus();
  // Fetched after SetFocus, whose focus messages pass through WindowProc to the tool and may
  // change which one is on top.
  CTool* tool = doc->GetCurrentTool();
  return tool && !tool->OnCommand(this, commandId);
}
