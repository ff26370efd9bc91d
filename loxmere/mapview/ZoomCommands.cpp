/*
 * Finds the current map view and its document, works out which rectangle should be seen and hands
 * it to the view's own zoom functions. With an active inset the rectangle first goes through the
 * inset's mapping, and the inset's content transform is recorded for undo before the view may
 * change it. The same code gives the undo journal its callbacks for reading and restoring a view's
 * zoom. It also runs a pop-up window that draws the document enlarged to the screen; a static
 * pointer to that window keeps a second one from opening.
 */
#include "mapview/ZoomCommands.h"

#include <algorithm>

#include "afx/Input.h"
#include "base/Rounding.h"
#include "geom/Rect.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/Globals.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "document/InsetList.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"

namespace {
// The IsMapView test has to come before the cast, because static_cast checks nothing at run time.
CPlotView* CurrentPlotView()
{
  CView* view = g_app.GetCurrentView(true);
  return CMapApp::IsMapView(view) ? static_cast<CPlotView*>(view) : nullptr;
}

// A view counts for the journal while it is one of the current document's.
bool IsCurrentDocumentView(CView* view)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc || !view) return false;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;)
    if (doc->GetNextView(pos) == view) return true;
  return false;
}

// The unnamed flag is ignored, so the view's own origin and zoom are reported in either case. On
// false, *out is left untouched.
bool GetViewZoom(CView* view, bool, ViewZoomState* out)
{
  if (!CMapApp::IsMapView(view) || !IsCurrentDocumentView(view)) return false;
  auto* v = static_cast<CPlotView*>(view);
  out->originX = v->GetOrigin().x;
  out->originY = v->GetOrigin().y;
  out->zoom = v->GetZoom();
  return true;
}

// The zoom code's inset: the current document's active one.
bool CurrentDocumentInset(ZoomInsetState* out)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  InsetRecord* inset = doc ? doc->m_insets.GetActive() : nullptr;
  if (!inset) return false;
  // These are addresses inside the document's inset record: writing through them changes the inset
  // itself, and they hold only as long as that record exists.
  out->zoom = &inset->zoom;
  out->origin = &inset->origin;
  out->frame = inset->FrameBounds();
  out->transform = &inset->contentTransform;
  return true;
}

// Zooms the active inset so that the page rectangle r of the main map, as
// the inset shows it, fills the inset's frame less half the zoom margin.
void FitRectIntoInset(CPlotView* view, InsetRecord* inset, const RECT& r)
{
  const RECT shown = inset->ContentToPage(r);
  // Leaving here, before GetInsetFitScale, keeps an undo entry from being recorded for a zoom that
  // never takes place.
  if (shown.left >= shown.right || shown.top >= shown.bottom) return;
  CAffine2D* transform = nullptr;
  double scale = 1.0;
  GetInsetFitScale(inset, shown, view, true, &transform, &scale);
  view->ZoomToRect(shown.left, shown.top, shown.right, shown.bottom, true, true, &scale, transform);
}

void SetViewZoom(CView* view, bool inset, const ViewZoomState& state)
{
  if (!CMapApp::IsMapView(view)) return;
  auto* v = static_cast<CPlotView*>(view);
  v->ZoomTo(state.originX, state.originY, state.zoom, inset, 1, nullptr, nullptr, nullptr);
  bool restored = true;
  v->OnBeforeZoom(1, &restored, inset);
}
}  // namespace

void GetInsetFitScale(InsetRecord* inset, const RECT& rect, const CZoomView* view, bool margin,
                      CAffine2D** transform, double* scale)
{
  // The bytes are recorded before the address is handed out, so the journal holds the transform as
  // it was before the caller's zoom.
  RecordUndoBytes(&inset->contentTransform, static_cast<int>(sizeof inset->contentTransform));
  *transform = &inset->contentTransform;
  RECT frame = inset->FrameBounds();
  if (margin && view) {
    // a box smaller than the margin is filled whole (a negative scale would
    // show the map mirrored)
    RECT shrunk = frame;
    view->ApplyZoomMargin(true, &shrunk, true);
    if (shrunk.left < shrunk.right && shrunk.top < shrunk.bottom) frame = shrunk;
  }
  // Widening to double before subtracting keeps very large rectangles from overflowing int. For a
  // 200 by 100 rectangle in a 400 by 300 frame the ratios are 2 and 3; the smaller, 2, gives 400
  // by 200, which still fits. A rectangle without width or height gets scale 1.
  const double w = static_cast<double>(rect.right) - rect.left;
  const double h = static_cast<double>(rect.bottom) - rect.top;
  *scale = w > 0 && h > 0 ? std::min((static_cast<double>(frame.right) - frame.left) / w,
                                     (static_cast<double>(frame.bottom) - frame.top) / h)
                          : 1.0;
}

void FitToWindow(bool inset)
{
  CPlotView* view = CurrentPlotView();
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc) return;
  if (inset) {
    InsetRecord* active = doc->m_insets.GetActive();
    // The lines below dereference active, so they rely on ThrowError leaving by an exception.
    if (!active) ThrowError(-1);
    if (active->layers.empty()) return;
    RECT r;
    RectSetEmpty(&r);
    // the inset draws its layers whether the map shows them or not
    doc->ComputeInsetContentBounds(&r, false, true, true, true, true);
    // Only the width is tested here; FitRectIntoInset tests both sides once the rectangle is
    // mapped to the page.
    if (r.left < r.right) FitRectIntoInset(view, active, r);
    return;
  }
  // with the map limits on, only the part of the drawing inside them
  RECT r;
  // When this returns true, r is already filled. Otherwise the bounds are computed afresh first,
  // and only then read from the map frame.
  if (!doc->GetBoundsWithinLimits(&r)) {
    doc->ComputeBounds(true, true, true, true, true, true, true, true);
    r = doc->m_mapFrame.bounds;
  }
  if (r.left < r.right) view->ZoomToRect(r.left, r.top, r.right, r.bottom, true, false, nullptr, nullptr);
}

void ZoomToPage()
{
  CPlotView* view = CurrentPlotView();
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc) return;
  const RECT& page = doc->GetPageRect();
  view->ZoomToRect(page.left, page.top, page.right, page.bottom, true, false, nullptr, nullptr);
}

void ZoomToSelection()
{
  CPlotView* view = CurrentPlotView();
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // A null at any earlier step carries down to list, so this one test also covers a missing view,
  // document or active layer.
  if (!list || list->GetSelectedCount() == 0) return;
  RECT r;
  if (!list->GetBounds(&r, true, false, true, true)) return;
  // with an active inset, wherever the selection lies, it fills the inset
  if (InsetRecord* inset = doc->m_insets.GetActive()) {
    FitRectIntoInset(view, inset, r);
    return;
  }
  view->ZoomToRect(r.left, r.top, r.right, r.bottom, true, false, nullptr, nullptr);
}

void ZoomToActualSize()
{
  CPlotView* view = CurrentPlotView();
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc) return;
  view->ShowAtActualSize(doc->GetPageRect().left, doc->GetPageRect().top);
}

void ZoomViewBy(int x, int y, double factor)
{
  CPlotView* view = CurrentPlotView();
  if (!view) return;
  // The factor multiplies the present zoom: at zoom 2, a factor of 1.5 asks the view for zoom 3.
  view->ZoomAtPoint(x, y, view->GetZoom() * factor, false, 1, nullptr, nullptr, nullptr);
}

// The hook setter hands back the hook it replaces, so ours goes in first and an earlier one, if
// there was one, is put straight back. Calling this again leaves the same hook in place.
void InstallViewZoomUndo()
{
  ExternalUndoHooks& hooks = GetExternalUndoHooks();
  hooks.getViewZoom = GetViewZoom;
  hooks.setViewZoom = SetViewZoom;
  // the inset code of a program with an Inset Manager may answer first
  if (ActiveInsetHook other = SetActiveInsetHook(CurrentDocumentInset)) SetActiveInsetHook(other);
}

// ---------------------------------------------------------------------------
// Full screen

namespace {
// Must be created with new, since the window deletes itself once it is destroyed. The document and
// view are borrowed pointers and have to outlive it.
class CFullScreen : public CWnd {
 public:
  CFullScreen(CPlotDoc* doc, CPlotView* view) : m_doc(doc), m_view(view)
  {
    if (m_doc) m_doc->InvalidatePrismLayers();
  }
  ~CFullScreen() override { s_current = nullptr; }
  LRESULT OnPaintMsg(WPARAM, LPARAM)
  {
    Paint();
    return 0;
  }
  // Returning 1 tells Windows the background is done; Paint fills the whole client area white
  // itself, which avoids flicker.
  LRESULT OnEraseMsg(WPARAM, LPARAM) { return 1; }
  LRESULT OnPressMsg(WPARAM, LPARAM)
  {
    Close();
    return 0;
  }
  LRESULT OnKeyDownMsg(WPARAM key, LPARAM)
  {
    if (key == VK_ESCAPE) Close();
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 public:
  void PostNcDestroy() override { delete this; }
  static CFullScreen* s_current;

 private:
  void Paint()
  {
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (!hdc) return;
    RECT full;
    GetClientRect(&full);
    RECT viewRect{0, 0, 1, 1};
    if (m_view) m_view->GetViewClientRect(&viewRect);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(hdc, &full, white);
    DeleteObject(white);
    // The drawing context lives only inside this block, so it is gone before EndPaint releases the
    // HDC it wraps.
    if (m_doc && m_view && viewRect.right > 0 && viewRect.bottom > 0) {
      CurrentDocScope scope(m_doc, m_view);
      CWindowGDC dc(hdc);
      m_view->SetupGDCMapping(&dc);
      // The smaller ratio keeps the proportions. For a 1200 by 800 view on a 1920 by 1080 screen
      // the ratios are 1.6 and 1.35, so both viewport extents are multiplied by 1.35.
      const double a = std::min(double(full.bottom) / viewRect.bottom, double(full.right) / viewRect.right);
      double ox = 0, oy = 0, ex = 0, ey = 0;
      const POINT origin = m_view->GetOrigin();
      ox = origin.x + (full.right - viewRect.right) / 2.0;
      oy = origin.y + (full.bottom - viewRect.bottom) / 2.0;
      dc.SetViewportOrg(ox, oy);
      dc.GetViewportExt(&ex, &ey);
      dc.SetViewportExt(RoundToInt(ex * a), RoundToInt(ey * a));
      // the whole screen shows more than the view: everything is drawn
      RECT n{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
      m_doc->Draw(&dc, &n, false);
    }
    ::EndPaint(m_hWnd, &ps);
  }
  void Close()
  {
    // The frame is enabled before the pop-up goes; with it still disabled, Windows would activate
    // some other window instead.
    if (CWnd* frame = AfxGetMainWnd()) {
      frame->EnableWindow(TRUE);
      frame->SetFocus();
    }
    // This ends in PostNcDestroy, which deletes the object, so neither Close nor its callers may
    // touch a member afterwards.
    DestroyWindow();
  }

  CPlotDoc* m_doc;
  CPlotView* m_view;
};
CFullScreen* CFullScreen::s_current = nullptr;
BEGIN_MESSAGE_MAP(CFullScreen, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseMsg)
ON_MESSAGE(WM_LBUTTONDOWN, OnPressMsg)
ON_MESSAGE(WM_RBUTTONDOWN, OnPressMsg)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
END_MESSAGE_MAP()
}  // namespace

CWnd* GetFullScreenWindow() { return CFullScreen::s_current; }

bool ShowFullScreen()
{
  CPlotView* view = CurrentPlotView();
  // Without a map view the current document is still accepted, but Paint then has no view to take
  // its mapping from and leaves the screen white.
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  if (!doc || CFullScreen::s_current) return false;
  CString title;
  if (CWnd* frame = AfxGetMainWnd()) frame->GetWindowText(title);
  if (title.GetLength() > 256) title = title.Left(256);
  auto* wnd = new CFullScreen(doc, view);
  const RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (!wnd->CreateEx(0, nullptr, title, WS_POPUP, r, nullptr, 0)) {
    delete wnd;
    return false;
  }
  CFullScreen::s_current = wnd;
  wnd->ShowWindow(SW_SHOW);
  wnd->UpdateWindow();
  wnd->SetFocus();
  // From here on the frame takes no mouse or keyboard input until Close enables it again.
  if (CWnd* frame = AfxGetMainWnd()) frame->EnableWindow(FALSE);
  return true;
}
