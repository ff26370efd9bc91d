/*
 * Shows a map document in a window and handles its zooming, scrolling, painting and commands. The
 * picture is made by the drawing object m_pDrawThread, which calls back into Render; PaintInto
 * then copies it to the window and draws handles and tool feedback on top. Changes to the map go
 * through InvalidateLogicalRect and cause a new drawing, while InvalidateDeviceRect only has the
 * existing picture copied again. Work for tools and panes runs inside a CurrentDocScope, which
 * names the document and view it applies to. The rulers belong to the frame and must be set before
 * they are shown or used for snapping.
 */
#include "mapview/PlotView.h"

#include "mapview/DocumentViewHooks.h"
#include "mapview/MapCommandRules.h"
#include "mapview/OptionsSheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "afx/HelpHitTest.h"
#include "afx/Input.h"
#include "VoDivUze3/VkcDC.h"
#include "base/Rounding.h"
#include "base/Units.h"
#include "document/InsetList.h"
#include "document/PageCoordinates.h"
#include "objects/DisplayList.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/Rulers.h"
#include "mapview/StatusBar.h"
#include "mapview/ZoomCommands.h"
#include "document/LayerUndo.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "core/AutomationOwner.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "view/DrawingContexts.h"
#include "vazudur2/WindowDC.h"

IMPLEMENT_DYNCREATE(CPlotView, CZoomView)

BEGIN_MESSAGE_MAP(CPlotView, CZoomView)
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackgroundMsg)
ON_MESSAGE(32783, OnViewActivated)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
ON_MESSAGE(WM_LX_POSTINITIALZOOM, OnPostInitialZoom)
ON_COMMAND(1201, OnInitialZoom)
ON_COMMAND(1021, OnFitToWindow)
ON_UPDATE_COMMAND_UI(1021, OnUpdateFitToWindow)
ON_COMMAND(1022, OnZoomPage)
ON_COMMAND(1023, OnZoomActualSize)
ON_COMMAND(1028, OnZoomSelected)
ON_UPDATE_COMMAND_UI(1028, OnUpdateZoomSelected)
ON_COMMAND(1238, OnZoomInStep)
ON_COMMAND(1239, OnZoomOutStep)
ON_COMMAND(1032, OnViewRedraw)
ON_COMMAND(1033, OnAutoRedraw)
ON_UPDATE_COMMAND_UI(1033, OnUpdateAutoRedraw)
ON_COMMAND(1035, OnViewRulers)
ON_UPDATE_COMMAND_UI(1035, OnUpdateViewRulers)
ON_COMMAND(1036, OnDrawingGrid)
ON_UPDATE_COMMAND_UI(1036, OnUpdateDrawingGrid)
ON_COMMAND(1050, OnSelectTool)
ON_COMMAND(57643, OnEditUndo)
ON_UPDATE_COMMAND_UI(57643, OnUpdateEditUndo)
ON_COMMAND(57644, OnEditRedo)
ON_UPDATE_COMMAND_UI(57644, OnUpdateEditRedo)
ON_COMMAND(1136, OnMapProperties)
ON_COMMAND(1130, OnAddRegions)
ON_UPDATE_COMMAND_UI(1130, OnUpdateAddRegions)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClkMsg)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDownMsg)
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUpMsg)
ON_MESSAGE(WM_RBUTTONDBLCLK, OnRButtonDblClkMsg)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
ON_MESSAGE(WM_KEYUP, OnKeyUpMsg)
ON_MESSAGE(WM_SYSKEYDOWN, OnKeyDownMsg)
ON_MESSAGE(WM_SYSKEYUP, OnKeyUpMsg)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
ON_MESSAGE(WM_RENDERFORMAT, OnRenderFormatMsg)
ON_MESSAGE(WM_RENDERALLFORMATS, OnRenderAllFormatsMsg)
END_MESSAGE_MAP()

bool CPlotView::s_screenUpdating = true;

namespace {
CPlotView::ClipboardRenderer g_renderClipboardFormat = nullptr;
void (*g_renderAllClipboardFormats)() = nullptr;
}  // namespace

// One pair of renderers serves all map views; either may be null, and then only the default
// handling runs.
void CPlotView::SetClipboardRenderers(ClipboardRenderer render, void (*renderAll)())
{
  g_renderClipboardFormat = render;
  g_renderAllClipboardFormats = renderAll;
}

LRESULT CPlotView::OnRenderFormatMsg(WPARAM format, LPARAM)
{
  HANDLE block = g_renderClipboardFormat ? g_renderClipboardFormat(static_cast<UINT>(format)) : nullptr;
  if (!block)
    return Default();
  // After a successful SetClipboardData the system owns the block, so it must not be freed here.
  SetClipboardData(static_cast<UINT>(format), block);
  return 0;
}

LRESULT CPlotView::OnRenderAllFormatsMsg(WPARAM, LPARAM)
{
  const LRESULT result = Default();
  if (g_renderAllClipboardFormats)
    g_renderAllClipboardFormats();
  return result;
}

namespace {
void InvalidateViewHook(CView* view, const RECT* rect)
{
  if (CMapApp::IsMapView(view)) static_cast<CPlotView*>(view)->InvalidateLogicalRect(rect);
}

// Notes the place of the failure in the global error state, then throws, so code after a call can
// rely on the tested condition.
[[noreturn]] void InternalError(int line)
{
  g_errFile = __FILE__;
  g_errLine = line;
  ThrowError(-1);
}

// Only the low four bits count as the level: 0x14 gives 4 and traces, 0x13 gives 3 and does not.
bool TraceOn() { return (g_errFlags & 0x0F) > 3; }

// What the status bar's panes show of the current document.
class CurrentDocumentStatus : public StatusDocumentInfo {
  // Looked up afresh on each call, so the panes follow the current document; null without a
  // document or an active layer.
  static CDisplayList* List()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    return layer ? layer->GetDisplayList() : nullptr;
  }

 public:
  int GetSelectedCount() override
  {
    CDisplayList* l = List();
    return l ? l->GetSelectedCount() : 0;
  }
  CString GetSingleSelectionText() override
  {
    CDisplayList* l = List();
    DisplayObject* o = l ? l->GetSelectedObject() : nullptr;
    return o ? o->GetDescription() : CString("Nothing Selected");
  }
  bool GetSelectionBounds(RECT* r) override
  {
    CDisplayList* l = List();
    return l && l->GetSelectedCount() > 0 && l->GetBounds(r, true, false, true, true);
  }
  CString FormatPageLength(int length) override
  {
    // Without a document the program's own page units are used, so a length can still be shown.
    // The leading :: below is needed because this method hides the global function of the same
    // name.
    CPlotDoc* doc = GetCurrentPlotDoc();
    char buf[96];
    ::FormatPageLength(buf, length, doc ? doc->GetPageUnits() : g_pageUnits);
    return buf;
  }
  CString GetActiveLayerName() override
  {
    PlotLayer* layer = GetCurrentActiveLayer();
    return layer ? layer->GetName() : CString();
  }
  CString FormatCursorPosition(int x, int y, bool raw) override
  {
    char buf[256];
    ::FormatCursorPosition(POINT{x, y}, raw, buf);
    return buf;
  }
  CString FormatNumber(double value) override
  {
    CString s;
    s.Format("%g", value);
    return s;
  }
  CString FormatLinearValue(int unit, double value) override
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (!doc) return CString();
    char buf[256];
    ::FormatLinearValue(unit, value, buf, !doc->m_mapFrame.coordSystem.IsNone(), doc->GetNumberFormat());
    return buf;
  }
  bool HasCoordinateSystem() override
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    return doc && !doc->m_mapFrame.coordSystem.IsNone();
  }
  bool ActiveViewIsMapView() override { return CMapApp::IsMapView(g_app.m_pActiveView); }
};
CurrentDocumentStatus g_documentStatus;
}  // namespace

CPlotView::CPlotView()
{
  // The stored settings are read before the drawing object is made at the end, because its
  // callback, Render, uses the show flags and grid divisions.
  InstallOptionsCommands();  // 1005 and 1160 of every map view
  m_showFlags = static_cast<WORD>(g_app.GetVersionedProfileInt("Settings", "ShowFlags", 17));
  m_gridDivX = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "xGridDiv", 1));
  m_gridDivY = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "yGridDiv", 1));
  m_snapX = g_app.GetVersionedProfileInt("Settings", "xSnap", 0) != 0;
  m_snapY = g_app.GetVersionedProfileInt("Settings", "ySnap", 0) != 0;
  g_progressiveDraw = true;
  g_drawInBackground = false;
  CPlotDoc::SetViewInvalidateHook(InvalidateViewHook);
  // The status source is shared by all views and keeps no state of its own, so one that is already
  // installed is left in place.
  if (!GetStatusDocumentInfo()) SetStatusDocumentInfo(&g_documentStatus);
  InstallViewZoomUndo();
  InstallMapViewToolServices();
  m_pDrawThread = new CDrawThread(this, DrawCallback, this, g_progressiveDraw);
  m_pDrawThread->CreateThread();
}

// The drawing object holds this view as its callback argument, so it is deleted first, while the
// members that Render uses still exist. The program's active view is cleared only if it is this
// one, so that no dangling pointer stays behind.
CPlotView::~CPlotView()
{
  AutomationOwnerGone(this);
  delete m_pDrawThread;
  m_pDrawThread = nullptr;
  if (g_app.m_pActiveView == this) {
    g_app.m_pActiveView = nullptr;
    g_app.m_activeViewKind = 0;
  }
}

CPlotDoc* CPlotView::GetPlotDoc() const
{
  // The kind is tested before the cast, so a missing document or one of another kind gives null.
  return CMapApp::IsMapDocument(m_pDocument) ? static_cast<CPlotDoc*>(m_pDocument) : nullptr;
}

void CPlotView::OnInitialUpdate()
{
  CZoomView::OnInitialUpdate();
  TakeStoredViewState(this);  // a document read before its window was made
  // The window system lays out newly shown windows through messages that
  // are posted too (size messages are not sent at once as the frames are
  // made), so the fit goes behind them: a first posted message posts 1201.
  if (m_hWnd) PostMessage(WM_LX_POSTINITIALZOOM, 0, 0);
}

LRESULT CPlotView::OnPostInitialZoom(WPARAM, LPARAM)
{
  if (m_hWnd) PostMessage(WM_COMMAND, 1201, 0);
  return 0;
}

namespace {
std::vector<CCmdTarget*> g_mapCommandTargets;
}

// The list holds plain pointers and owns nothing: a target must be removed before it is destroyed,
// or the next command would reach a dead object. Null and repeated targets are ignored.
void AddMapCommandTarget(CCmdTarget* target)
{
  if (target && std::find(g_mapCommandTargets.begin(), g_mapCommandTargets.end(), target) == g_mapCommandTargets.end())
    g_mapCommandTargets.push_back(target);
}

void RemoveMapCommandTarget(CCmdTarget* target) { std::erase(g_mapCommandTargets, target); }

// Offers a command first to the current tool, then to the view's own handlers and those of its
// base, and last to the added targets in the order they were added. The first one that handles it
// ends the search.
BOOL CPlotView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  CurrentDocScope scope(GetPlotDoc(), this);
  // A non-null pHandlerInfo means that the caller only asks who would handle the command, so the
  // tool must not carry it out then.
  if (nCode == CN_COMMAND && !pHandlerInfo && RouteCommandToTool(nID)) return TRUE;
  // The command table's rule first: what it disables no handler enables;
  // what it allows the command's own update handler may still refine.
  if (nCode == CN_UPDATE_COMMAND_UI && !pHandlerInfo && pExtra && MapCommandIsInTable(nID)) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    const MapCommandState state = MapCommandState::Of(GetPlotDoc());
    // The check mark is set before the rule is tested, so a tool's command shows its state even
    // when it is disabled.
    if (MapCommandHasToolCheck(nID)) ui->SetCheck(state.toolId == static_cast<int>(nID) ? 1 : 0);
    if (!MapCommandRuleAllows(nID, state)) {
      ui->Enable(FALSE);
      // Ending here keeps the command's own update handler from enabling it again.
      return TRUE;
    }
  }
  if (CZoomView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  for (CCmdTarget* target : g_mapCommandTargets)
    if (target->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

void CPlotView::OnActivateView(BOOL activate, CView*, CView*)
{
  CurrentDocScope scope(nullptr, this);
  if (activate) {
    // A repeated activation ends here, so ShowHandles(true) is not called twice for one later
    // ShowHandles(false).
    if (g_app.m_pActiveView == this) return;
    g_app.m_pActiveView = this;
    g_app.m_activeViewKind = 2;
    CPlotDoc* doc = GetPlotDoc();
    if (!doc) InternalError(__LINE__);
    // Two libraries keep their own page units, so both are set when a view with possibly different
    // units becomes active.
    vkc::SetPageUnits(doc->GetPageUnits());
    vkpi::SetPageUnits(doc->GetPageUnits());
    InvalidateSelectionOf(this, nullptr);
    ShowHandles(true);
    if (CFrameServices* frame = GetFrameServices()) frame->ShowPaneContents(true);
  } else if (g_app.m_pActiveView == this) {
    ShowHandles(false);
    g_app.m_pActiveView = nullptr;
    g_app.m_activeViewKind = 0;
  }
}

// Going to a map view refreshes the panes for its document, even when another map view was left.
// Only going from a map view to something else, or to nothing, empties them and closes the zone
// records dialog. A change without map views does nothing.
LRESULT CPlotView::OnViewActivated(WPARAM deactivatedView, LPARAM activatedView)
{
  auto* activated = reinterpret_cast<CView*>(activatedView);
  auto* deactivated = reinterpret_cast<CView*>(deactivatedView);
  CMapStatusBar* bar = GetMapStatusBar();
  CFrameServices* frame = GetFrameServices();
  if (activated && CMapApp::IsMapView(activated)) {
    CurrentDocScope scope(activated->GetDocument(), activated);
    if (bar) {
      bar->ShowSelectionCount();
      bar->ShowObjectInfo(nullptr);
      bar->ShowActiveLayer();
    }
    if (frame) frame->UpdatePanesForDocument(activated->GetDocument());
  } else if (deactivated && CMapApp::IsMapView(deactivated)) {
    if (frame) {
      frame->ShowPaneContents(false);
      frame->ClearMapPanes();
    }
    if (g_zoneRecordsDlg) DestroyModelessDialog(g_zoneRecordsDlg);
    if (bar)
      for (int pane = 0; pane < 4; ++pane) bar->ClearPane(pane);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Zoom commands

void CPlotView::OnInitialZoom() { ZoomToPage(); }

// The undo scope is opened before the zoom, so that the old zoom recorded in OnBeforeZoom falls
// inside it. The other zoom commands work the same way with the same number, except OnInitialZoom,
// which opens no scope.
void CPlotView::OnFitToWindow()
{
  CUndoScope undo(7305);
  FitToWindow();
  undo.End(true);
}

void CPlotView::OnUpdateFitToWindow(CCmdUI* ui)
{
  CPlotDoc* doc = GetPlotDoc();
  ui->Enable(doc && !doc->HasNoObjects());
}

void CPlotView::OnZoomPage()
{
  CUndoScope undo(7305);
  ZoomToPage();
  undo.End(true);
}

void CPlotView::OnZoomSelected()
{
  CUndoScope undo(7305);
  ZoomToSelection();
  undo.End(true);
}

void CPlotView::OnUpdateZoomSelected(CCmdUI* ui)
{
  CPlotDoc* doc = GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  ui->Enable(list && list->GetSelectedCount() > 0);
}

void CPlotView::OnZoomActualSize()
{
  CUndoScope undo(7305);
  ZoomToActualSize();
  undo.End(true);
}

namespace {
// Ctrl with plus or minus: only outside other commands' transactions.
void ZoomStep(double factor)
{
  // With recording suspended or a transaction open the key is ignored altogether, so the step
  // cannot become part of another command's undo entry.
  if (IsUndoRecordingSuspended() || !IsUndoTransactionClosed()) return;
  CUndoScope undo(7305);
  ZoomViewBy(0, 0, factor);
  undo.End(true);
}
}  // namespace

void CPlotView::OnZoomInStep() { ZoomStep(2.0); }
void CPlotView::OnZoomOutStep() { ZoomStep(0.5); }

// ---------------------------------------------------------------------------
// Invalidation

void CPlotView::InvalidateLogicalRect(const RECT* rect)
{
  RECT d;
  if (!rect) {
    GetViewClientRect(&d);
  } else {
    if (rect->right < rect->left || rect->bottom < rect->top) return;
    d = *rect;
    LogicalToDevice(&d);
    // The extra pixel on each side covers rounding in the conversion and thin lines on the edge:
    // 10 to 20 becomes 9 to 21.
    d.left -= 1;
    d.top -= 1;
    d.right += 1;
    d.bottom += 1;
  }
  m_pDrawThread->Invalidate(d);
}

void CPlotView::RedrawAll()
{
  if (m_rulersShown) {
    if (m_pHRuler && m_pHRuler->m_hWnd) ::InvalidateRect(m_pHRuler->m_hWnd, nullptr, TRUE);
    if (m_pVRuler && m_pVRuler->m_hWnd) ::InvalidateRect(m_pVRuler->m_hWnd, nullptr, TRUE);
  }
  InvalidateLogicalRect(nullptr);
}

// Bit 2 repaints the rulers if they are shown and bit 1 the view, so 3 does both. The view's part
// only copies the finished picture and its overlays again; the map is not redrawn.
void CPlotView::InvalidateRulersAndView(int flags)
{
  if ((flags & 2) && m_rulersShown) {
    if (m_pHRuler && m_pHRuler->m_hWnd) ::InvalidateRect(m_pHRuler->m_hWnd, nullptr, TRUE);
    if (m_pVRuler && m_pVRuler->m_hWnd) ::InvalidateRect(m_pVRuler->m_hWnd, nullptr, TRUE);
  }
  if (flags & 1) {
    RECT c;
    GetViewClientRect(&c);
    InvalidateDeviceRect(c, false);
  }
}

void CPlotView::RedrawNow()
{
  // The picture is finished first; UpdateWindow then paints the pending area at once instead of
  // waiting for the message queue.
  m_pDrawThread->StartAndWait(g_drawInBackground);
  if (m_hWnd) ::UpdateWindow(m_hWnd);
}

void CPlotView::InvalidateDeviceRect(const RECT& r, bool erase)
{
  // The area is also collected here, because PaintInto falls back on it when it is called without
  // a clip region.
  m_windowUpdate.Union(r);
  if (erase) m_windowErase = true;
  if (m_hWnd) ::InvalidateRect(m_hWnd, &r, erase ? TRUE : FALSE);
}

// Copies what has been drawn so far, without the overlays. An image set in m_clientImage takes the
// place of the window. Otherwise the window is painted only from the thread that owns it, and a
// call from another thread does nothing.
void CPlotView::ShowPartialPicture(CDrawThread* thread, const CDrawRegion& region)
{
  if (m_clientImage) {
    thread->Paint(m_clientImage, &region);
    return;
  }
  if (!m_hWnd || std::this_thread::get_id() != m_windowThread) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  thread->Paint(dc, &region);
  ::ReleaseDC(m_hWnd, dc);
}

LRESULT CPlotView::OnCreateMsg(WPARAM, LPARAM)
{
  if (TraceOn()) LogDiagnostic(7215);
  EnableWindowPainting(m_hWnd);
  return 0;
}

LRESULT CPlotView::OnPaintMsg(WPARAM, LPARAM)
{
  // The out-of-date part of the picture is drawn first: the drawing asks
  // the window to show what it drew, which this painting does.
  if (s_screenUpdating) m_pDrawThread->StartIfInvalid(g_drawInBackground);
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return 0;
  // The context is limited to the update region; its bounds are copied.
  const CDrawRegion area(ps.rcPaint);
  PaintInto(dc, &area);
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

// Reports the background as erased without painting it; the picture covers the area, and clearing
// it first would flicker.
LRESULT CPlotView::OnEraseBackgroundMsg(WPARAM, LPARAM) { return 1; }

void CPlotView::ClearWindowUpdate()
{
  m_windowUpdate = CDrawRegion();
  m_windowErase = false;
}

// ---------------------------------------------------------------------------
// Painting and rendering

void CPlotView::PaintInto(HDC paintDC, const CDrawRegion* clip)
{
  // With screen updating off the collected window area is dropped, not kept for later. The drawing
  // object is not touched, so its own out-of-date part stays marked.
  if (!s_screenUpdating) {
    ClearWindowUpdate();
    return;
  }
  m_pDrawThread->StartIfInvalid(g_drawInBackground);
  // The area is copied before it is cleared, since m_windowUpdate may itself be the region to
  // paint.
  CDrawRegion area = clip ? *clip : m_windowUpdate;
  ClearWindowUpdate();
  m_pDrawThread->Paint(paintDC, &area);
  DrawOverlays(paintDC);
}

// Handles and tool feedback are drawn over the copied picture and never into it, so they can
// change without a new drawing of the map. The tool comes last and lies above the handles.
// m_paintingOverlays is set just for this time.
void CPlotView::DrawOverlays(HDC hdc)
{
  m_paintingOverlays = true;
  if (m_handles.shown >= 1) DrawHandlesOf(this, hdc);
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    tool->DrawFeedback(this, hdc);
  }
  m_paintingOverlays = false;
}

void CPlotView::DrawCallback(CProgressGDC* dc, void* view)
{
  static_cast<CPlotView*>(view)->Render(dc);
}

// Draws the picture from back to front: page outline, grid, then the document. The mapping has to
// be set up before any of them, because they draw in logical units.
void CPlotView::Render(CProgressGDC* dc)
{
  if (TraceOn()) LogDiagnostic(0, "Start redraw");
  // The clip box of the device (pixels) before the view mapping.
  IMARECT clip{0, 0, 0, 0};
  RECT c;
  GetViewClientRect(&c);
  // If the device reports no clip box, the whole client area is drawn.
  if (!dc->GetClipBox(&clip)) clip = IMARECT{0, 0, static_cast<double>(c.right), static_cast<double>(c.bottom)};
  SetupGDCMapping(dc);
  SetFpuControlWord();
  POINT zero{0, 0};
  LogicalToDevice(&zero, 1);
  // Ties fill patterns to the logical origin, so they stay in place on the map when parts are
  // redrawn after scrolling. The mask leaves 0 to 7, also for negative positions: 21 and -3 both
  // give 5.
  dc->SetFillPatternOrigin(zero.x & 7, zero.y & 7);
  // The drawing rectangle: the clip box grown by one device pixel.
  RECT draw{static_cast<LONG>(std::floor(clip.left)) - 1, static_cast<LONG>(std::floor(clip.top)) - 1,
            static_cast<LONG>(std::ceil(clip.right)) + 1, static_cast<LONG>(std::ceil(clip.bottom)) + 1};
  // The edges were rounded outwards first: a clip from 10.4 to 20.2 became 9 to 22 pixels. Objects
  // touching the border are therefore not left out.
  DeviceToLogical(&draw);
  if (m_showFlags & SHOW_PAGE) DrawPageOutline(dc);
  if (m_showFlags & SHOW_GRID) DrawGrid(dc);
  CPlotDoc* doc = GetPlotDoc();
  // With automatic redraw off and no request pending only the page and the grid appear; the
  // document is skipped.
  if ((m_autoRedraw || m_redrawRequested) && doc) doc->Draw(dc, &draw, false);
  if (m_pDrawThread->IsCancelled()) {
    if (TraceOn()) LogDiagnostic(0, "Aborted redraw");
    // Leaving here keeps m_redrawRequested set, so a requested redraw that was cancelled is made
    // up for by the next run.
    return;
  }
  m_redrawRequested = false;
  if (TraceOn()) LogDiagnostic(0, "End Redraw");
}

void CPlotView::DrawPageOutline(CProgressGDC* dc)
{
  CPlotDoc* doc = GetPlotDoc();
  if (!doc) return;
  const RECT page = doc->GetPageRect();
  // The shadow is 50 thousandths of an inch on the screen, 5 pixels at 96 dpi. Converting it to
  // logical units keeps that size at every zoom.
  SIZE shadow{MulDiv(50, g_screenDpiX, 1000), MulDiv(50, g_screenDpiY, 1000)};
  DeviceToLogicalSize(&shadow, 1);
  dc->SetLineStyle(IMA_LS_NULL);
  dc->SetFillStyle(IMA_FS_SOLID);
  dc->SetFillColor(RGB(128, 128, 128));
  // The shadow is two strips, below and to the right of the page, each moved by the shadow's size
  // at its start. The outline follows without a fill, so it leaves the inside of the page alone.
  dc->Rectangle(page.left + shadow.cx, page.bottom, page.right + shadow.cx, page.bottom + shadow.cy);
  dc->Rectangle(page.right, page.top + shadow.cy, page.right + shadow.cx, page.bottom + shadow.cy);
  dc->SetLineStyle(IMA_LS_SOLID);
  dc->SetLineColor(0);
  dc->SetLineWidth(0);
  dc->SetFillStyle(IMA_FS_NONE);
  dc->Rectangle(page.left, page.top, page.right, page.bottom);
}

void CPlotView::DrawGrid(CProgressGDC* dc)
{
  CPlotDoc* doc = GetPlotDoc();
  if (!doc) return;
  IMARECT clip;
  if (!dc->GetClipBox(&clip)) return;
  const RECT page = doc->GetPageRect();
  const double unit = doc->GetPageUnits() == PU_CENTIMETRES ? g_logPerInch / 2.54 : g_logPerInch;
  // Starts on the last grid line at or before the clip box, counted from the page's left and
  // bottom edges. With a unit of 1000, a page edge at 300 and a clip at 2500, floor(2.2) is 2 and
  // the start is 2300.
  const double x0 = std::floor((clip.left - page.left) / unit) * unit + page.left;
  const double y0 = std::floor((clip.top - page.bottom) / unit) * unit + page.bottom;
  // At least one division is assumed, since a stored 0 would divide by zero.
  const double stepX = unit / std::max(1, m_gridDivX), stepY = unit / std::max(1, m_gridDivY);
  auto dot = [&](double x, double y) {
    dc->SetPixel(static_cast<double>(static_cast<int>(x)), static_cast<double>(static_cast<int>(y)), 0);
  };
  // The first pass sets the dots along the horizontal lines, the second those along the vertical
  // ones. Lines lie one unit apart; with 4 divisions and a unit of 1000 the dots on them are 250
  // apart.
  for (double y = y0; y < clip.bottom; y += unit)
    for (double x = x0; x < clip.right; x += stepX) dot(x, y);
  for (double x = x0; x < clip.right; x += unit)
    for (double y = y0; y < clip.bottom; y += stepY) dot(x, y);
}

// Render notices the cancellation after drawing the document and then leaves a pending redraw
// request in place.
void CPlotView::CancelDrawing()
{
  if (m_pDrawThread->IsRunning()) m_pDrawThread->Cancel();
}

// ---------------------------------------------------------------------------
// Zoom, scroll and size

bool CPlotView::ZoomTo(int originX, int originY, double zoom, bool inset, int transformMode,
                       const POINT* point, const double* scale, const CAffine2D* oldTransform)
{
  const bool changed =
      CZoomView::ZoomTo(originX, originY, zoom, inset, transformMode, point, scale, oldTransform);
  if (changed) {
    // The repainting after a zoom must add nothing to the undo record; each suspend needs its
    // matching resume.
    SuspendUndoRecording();
    RedrawAll();
    InvalidateSelectionOf(this, nullptr);
    ResumeUndoRecording();
  }
  return changed;
}

// Code 0 records the old view for undo. Code 1 repaints rulers, view and selection, but only if
// data points to true; null or false does nothing.
void CPlotView::OnBeforeZoom(int code, void* data, bool inset)
{
  if (code == 0) {
    CView* slot = this;
    RecordUndoViewZoom(&slot, inset);
  } else if (code == 1 && data && *static_cast<bool*>(data)) {
    InvalidateRulersAndView(3);
    InvalidateSelectionOf(this, nullptr);
  }
}

BOOL CPlotView::OnScrollBy(SIZE delta, BOOL doScroll)
{
  if (delta.cx == 0 && delta.cy == 0) return FALSE;
  const bool wasShown = m_handles.shown >= 1;
  // Lowering the count from 1 to 0 makes DrawOverlays leave out the handles if something paints
  // during the scroll. The same single step is added back at the end.
  if (wasShown) --m_handles.shown;
  const int oldX = m_bar[0].pos, oldY = m_bar[1].pos;
  const BOOL moved = CZoomView::OnScrollBy(delta, doScroll);
  if (moved) {
    // The distance comes from the bar positions and not from delta, so the picture moves just as
    // far as the bars did. Going from 100 to 130 gives -30, and the picture moves left.
    const int dx = oldX - m_bar[0].pos, dy = oldY - m_bar[1].pos;
    // The window's picture and its update region move first; the drawing
    // object then asks for the uncovered strips.
    m_windowUpdate.Offset(dx, dy);
    if (m_hWnd) ::ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
    m_pDrawThread->Scroll(dx, dy);
    if (m_rulersShown) {
      if (m_pHRuler) m_pHRuler->ScrollRuler(oldX - m_bar[0].pos);
      if (m_pVRuler) m_pVRuler->ScrollRuler(oldY - m_bar[1].pos);
    }
  }
  if (wasShown) {
    // The handles' places are marked for repainting so that they appear at their new positions.
    InvalidateSelectionOf(this, nullptr);
    ++m_handles.shown;
  }
  return moved;
}

void CPlotView::OnSize(UINT type, int cx, int cy)
{
  CZoomView::OnSize(type, cx, cy);
  // A minimized window reports a size of zero, which is not passed on, so the drawing object keeps
  // its last size.
  if (cx > 0 && cy > 0) m_pDrawThread->Resize(cx, cy);
  InvalidateSelectionOf(this, nullptr);
}

// ---------------------------------------------------------------------------
// Rulers, snapping, tracking

void CPlotView::SetRulers(CRulerWnd* h, CRulerWnd* v)
{
  m_pHRuler = h;
  m_pVRuler = v;
  if (h) h->SetView(this);
  if (v) v->SetView(this);
}

// Returns false when nothing changes. Both rulers must have been set, even for hiding them.
bool CPlotView::ShowRulers(bool show)
{
  if (show == m_rulersShown) return false;
  if (!m_pHRuler || !m_pVRuler) InternalError(__LINE__);
  if (show) SetRulerOrigins();
  if (m_pHRuler->m_hWnd) m_pHRuler->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (m_pVRuler->m_hWnd) m_pVRuler->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // The flag is set before the message is posted, because the frame's LayoutRulers reads it. The
  // -1 makes the frame measure its client area itself, and the new layout follows only after this
  // call returns.
  m_rulersShown = show;
  if (CWnd* frame = GetParent()) frame->PostMessage(WM_SIZE, static_cast<WPARAM>(-1), 0);
  return true;
}

void CPlotView::SetRulerOrigins()
{
  if (!m_pHRuler || !m_pVRuler) InternalError(__LINE__);
  CPlotDoc* doc = GetPlotDoc();
  if (!doc) return;
  // A ruler takes its unit as a whole number: with 1000 logical units per inch, a centimetre
  // becomes 394.
  const int unit = doc->GetPageUnits() == PU_INCHES ? RoundToInt(g_logPerInch) : RoundToInt(g_logPerInch / 2.54);
  m_pHRuler->SetOriginAndUnit(doc->GetPageRect().left, unit);
  m_pVRuler->SetOriginAndUnit(doc->GetPageRect().bottom, unit);
}

// Moves a point to the grid line at or below it, not to the nearest one, separately for each axis
// that snaps. With the page edge at 100 and a step of 250, x = 730 gives floor(2.52) = 2 steps and
// lands on 600.
void CPlotView::SnapToGridD(GPOINT* p)
{
  CPlotDoc* doc = GetPlotDoc();
  if (!doc || (!m_snapX && !m_snapY)) return;
  if (!m_pHRuler || !m_pVRuler) InternalError(__LINE__);
  const RECT page = doc->GetPageRect();
  const bool cm = doc->GetPageUnits() == PU_CENTIMETRES;
  if (m_snapX) {
    double step = static_cast<double>(g_logPerInch) / std::max(1, m_pHRuler->GetDivisions());
    if (cm) step /= 2.54;
    p->x = RoundToInt(std::floor((p->x - page.left) / step) * step) + static_cast<double>(page.left);
  }
  if (m_snapY) {
    double step = static_cast<double>(g_logPerInch) / std::max(1, m_pVRuler->GetDivisions());
    if (cm) step /= 2.54;
    p->y = RoundToInt(std::floor((p->y - page.bottom) / step) * step) + static_cast<double>(page.bottom);
  }
}

// The casts lose nothing: a snapped coordinate is a rounded number plus a whole page edge, and one
// that is not snapped keeps its integer value.
void CPlotView::SnapToGrid(POINT* p)
{
  GPOINT g{static_cast<double>(p->x), static_cast<double>(p->y)};
  SnapToGridD(&g);
  p->x = static_cast<LONG>(g.x);
  p->y = static_cast<LONG>(g.y);
}

void CPlotView::TrackMouse(int x, int y)
{
  POINT p{x, y};
  DeviceToLogical(&p, 1);
  // Snapping works in logical units, so it has to follow the conversion. Status bar and rulers
  // thus show the grid position and not the raw cursor.
  SnapToGrid(&p);
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    // inside the active inset's box the position is the one of the map the
    // inset shows there
    POINT shown = p;
    CPlotDoc* doc = GetPlotDoc();
    const InsetRecord* inset = doc ? doc->m_insets.GetActive() : nullptr;
    const GPOINT g{static_cast<double>(p.x), static_cast<double>(p.y)};
    CAffine2D toContent;
    // If the inset's transform cannot be inverted, the position on the page is shown instead.
    if (inset && inset->FrameContains(g) && inset->contentTransform.Invert(&toContent)) {
      const GPOINT c = toContent.Apply(g);
      shown = POINT{static_cast<LONG>(std::lround(c.x)), static_cast<LONG>(std::lround(c.y))};
    }
    bar->ShowCursorPosition(shown.x, shown.y);
  }
  if (m_rulersShown) {
    // The rulers get the page position even inside an inset, since they measure the page and not
    // the inset's content.
    if (m_pHRuler && m_pHRuler->GetShowPosition()) m_pHRuler->TrackPosition(p.x);
    if (m_pVRuler && m_pVRuler->GetShowPosition()) m_pVRuler->TrackPosition(p.y);
  }
}

void CPlotView::OnMouseMove(UINT flags, POINT point)
{
  if (CTool* tool = GetCurrentTool()) {
    CurrentDocScope scope(GetPlotDoc(), this);
    // The tool receives the unsnapped device point, and it does so in an inactive view too.
    tool->OnMouseMove(this, flags, point);
  }
  // The position is followed only in the active view.
  if (g_app.m_pActiveView == this) TrackMouse(point.x, point.y);
}

// Scrolls when the point is at the window's edge and repaints the affected ruler at once, so that
// it keeps up during a drag. The result is 0 for no scroll, 1 for the horizontal ruler, and
// another value for the vertical one.
int CPlotView::TrackRulers(POINT* p, bool moveCursor)
{
  const int r = ScrollLineAtEdge(p, moveCursor);
  if (r && m_rulersShown) {
    CRulerWnd* ruler = r == 1 ? m_pHRuler : m_pVRuler;
    if (ruler && ruler->m_hWnd) ::UpdateWindow(ruler->m_hWnd);
  }
  return r;
}

// Prefers the current view if it shows the document, else takes the first of its map views that
// has a window. Null when there is none; doc itself must not be null.
CPlotView* ViewShowingDocument(CPlotDoc* doc)
{
  if (auto* current = dynamic_cast<CPlotView*>(ProgramContext().GetCurrentView(true)))
    if (current->GetPlotDoc() == doc && current->GetSafeHwnd())
      return current;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;)
    if (auto* view = dynamic_cast<CPlotView*>(doc->GetNextView(pos)))
      if (view->GetSafeHwnd())
        return view;
  return nullptr;
}

LRESULT CPlotView::OnHelpHitTest(WPARAM, LPARAM lParam)
{
  RECT client;
  GetClientRect(&client);
  // The casts to short keep the sign, so a point left of or above the client area stays negative
  // and is not taken for a large positive one.
  const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  return PtInRect(&client, p) ? 327847 : 0;
}
