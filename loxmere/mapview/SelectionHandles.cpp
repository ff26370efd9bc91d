/*
 * Computes, draws and hit-tests the eight selection handles of a map view, together with the
 * dotted outlines of a multiple selection and the mark on a chosen vertex. InvalidateSelectionOf
 * stores the handle rectangles in the view's state, and DrawHandlesOf and the hit test read them
 * from there. ShowHandlesOf keeps a nesting count and invalidates the covered pixels when the
 * handles appear or vanish. To move handles, hide them first, recompute, then show them, because
 * hiding invalidates the rectangles that are stored at that moment.
 */
#include "mapview/SelectionHandles.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "geom/Rect.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "core/Globals.h"
#include "objects/DisplayObject.h"
#include "shell/FrameServices.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"

int g_handleWidth = 6;
int g_handleHeight = 6;

namespace {
// The cast relies on the IsMapView test before it; another kind of view gives null, which callers
// have to expect.
CPlotView* CurrentPlotView()
{
  CView* v = g_app.GetCurrentView(true);
  return CMapApp::IsMapView(v) ? static_cast<CPlotView*>(v) : nullptr;
}

CDisplayList* ActiveList(CPlotView* view)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}

// The selection of a document with an active inset is picked in the map the
// inset shows: its handles and outlines are where the inset shows it.
RECT AsShown(CPlotView* view, const RECT& r)
{
  CPlotDoc* doc = view->GetPlotDoc();
  const InsetRecord* inset = doc ? doc->m_insets.GetActive() : nullptr;
  return inset ? inset->ContentToPage(r) : r;
}

// A block of one colour with a one-pixel border of another.
void FillRect32(HDC hdc, const RECT& r, DWORD pixel, DWORD framePixel)
{
  void* bits = nullptr;
  const BITMAPINFOHEADER* h = GetSelectedDibHeader(hdc, &bits);
  // No DIB header means a window's context, which is drawn through PatBlt. The pixel value is
  // 0x00RRGGBB while COLORREF keeps red in the low byte, hence the reordering in the lambda.
  if (!h) {
    // A window's context: the same pixels through pattern copies.
    auto colour = [](DWORD p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
    const LONG w = r.right - r.left, hh = r.bottom - r.top;
    if (w <= 0 || hh <= 0) return;
    PatBlt(hdc, r.left, r.top, w, hh, PATCOPY, colour(framePixel));
    // The inner block goes over the frame block; a rectangle 2 pixels wide or high has no inside
    // and stays all frame colour.
    if (w > 2 && hh > 2) PatBlt(hdc, r.left + 1, r.top + 1, w - 2, hh - 2, PATCOPY, colour(pixel));
    return;
  }
  if (!bits || h->biBitCount != 32) return;
  const int w = h->biWidth, hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  auto* px = static_cast<DWORD*>(bits);
  for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(hh, r.bottom); ++y) {
    // A positive height means a bottom-up DIB, whose first stored row is the lowest: at height
    // 100, y = 0 is row 99.
    const int row = h->biHeight > 0 ? hh - 1 - y : y;
    for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(w, r.right); ++x) {
      // Compared with the unclipped rectangle, so a handle cut off by the image edge gets no false
      // border there.
      const bool edge = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
      px[static_cast<size_t>(row) * w + x] = edge ? framePixel : pixel;
    }
  }
}

// A dotted frame in the not-exclusive-or mix of the pen colour: every other
// pixel along the frame, each pixel once (a corner inverted twice would
// vanish). dst NOTXOR pen = dst XOR (NOT pen), one pattern inversion.
void NotXorDottedFrame(HDC hdc, const RECT& r, COLORREF pen)
{
  if (r.right <= r.left || r.bottom <= r.top) return;
  const COLORREF brush = RGB(255 - GetRValue(pen), 255 - GetGValue(pen), 255 - GetBValue(pen));
  // One counter runs round the whole frame, so the dots keep their rhythm across corners. A 4 by 3
  // frame visits 4 + 2 + 3 + 1 = 10 pixels and inverts 5 of them.
  int step = 0;
  auto dot = [&](LONG x, LONG y) {
    if ((step++ & 1) == 0) PatBlt(hdc, x, y, 1, 1, PATINVERT, brush);
  };
  const LONG l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  for (LONG x = l; x <= rr; ++x) dot(x, t);
  for (LONG y = t + 1; y <= b; ++y) dot(rr, y);
  // For a frame one pixel high the bottom edge is the top edge, and for one pixel wide the left
  // edge is the right one; a second walk would undo dots already drawn.
  if (b > t)
    for (LONG x = rr - 1; x >= l; --x) dot(x, b);
  if (rr > l)
    for (LONG y = b - 1; y > t; --y) dot(l, y);
}
// The ellipse of the vertex mark: the chosen vertex of the one selected area
// or curve the Coordinates Manager lists, in device pixels; false when none.
bool VertexMarkRect(CPlotView* view, CDisplayList* list, RECT* out)
{
  CFrameServices* frame = GetFrameServices();
  void* shown = nullptr;
  int row = 0;
  if (!frame || !list || list->GetSelectedCount() != 1 || !frame->GetChosenVertexRow(&shown, &row)) return false;
  auto* object = static_cast<DisplayObject*>(shown);
  if (!object || (object->m_kind != DOK_AREA && object->m_kind != DOK_CURVE)) return false;
  GPOINT* points = nullptr;
  const int n = object->GetVertices(&points);
  // Rows count from 1, so row n is the last vertex.
  if (!points || row < 1 || row > n) return false;
  GPOINT p = points[row - 1];
  CPlotDoc* doc = view->GetPlotDoc();
  const InsetRecord* inset = doc ? doc->m_insets.GetActive() : nullptr;
  // An object's own transform, unless it is the identity, takes the place of the inset's; the two
  // are not combined.
  if (object->m_pTransform && !object->m_pTransform->IsIdentity())
    p = object->m_pTransform->Apply(p);
  else if (inset)
    p = inset->contentTransform.Apply(p);
  view->LogicalToDeviceD(&p, 1);
  // Rounds outwards: a vertex at 100 with handle width 6 gives 97 to 104, and one at 100.4 gives
  // 97 to 105.
  const double w = g_handleWidth, h = g_handleHeight;
  *out = RECT{static_cast<LONG>(std::floor(p.x - w / 2)), static_cast<LONG>(std::floor(p.y - h / 2)),
              static_cast<LONG>(std::ceil(p.x + w / 2 + 1)), static_cast<LONG>(std::ceil(p.y + h / 2 + 1))};
  return true;
}

// A filled ellipse in the not-exclusive-or mix of a brush colour, without
// an outline: each pixel inside is inverted once.
void NotXorEllipse(HDC hdc, const RECT& r, COLORREF brush)
{
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const COLORREF inverse = RGB(255 - GetRValue(brush), 255 - GetGValue(brush), 255 - GetBValue(brush));
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0, a = w / 2.0, b = h / 2.0;
  // Each row is one run of the pixels whose centres lie inside the ellipse, so no pixel is
  // inverted twice. In a 7 by 7 rectangle the top row covers pixels 2 to 4 and the middle row 0 to
  // 6.
  for (LONG y = r.top; y < r.bottom; ++y) {
    const double dy = (y + 0.5 - cy) / b;
    if (dy * dy > 1) continue;
    const double half = a * std::sqrt(1 - dy * dy);
    const LONG from = static_cast<LONG>(std::ceil(cx - half - 0.5)), to = static_cast<LONG>(std::floor(cx + half - 0.5));
    if (to >= from) PatBlt(hdc, from, y, to - from + 1, 1, PATINVERT, inverse);
  }
}
}  // namespace

// Turns thousandths of an inch into pixels, separately for each axis: 63 at 96 dpi gives 6. With
// enable false the current sizes stay.
bool InitSelectionHandles(bool enable)
{
  if (enable) {
    const int size = g_handleSize > 0 ? g_handleSize : 63;
    g_handleWidth = MulDiv(size, g_screenDpiX, 1000);
    g_handleHeight = MulDiv(size, g_screenDpiY, 1000);
  }
  return true;
}

// Indexes run from the top-left corner down the left side and round. For {10, 20, 110, 80} and 6
// by 6 handles, the first is {4, 14, 10, 20}, the middle ones start at x = 57 or y = 47, and the
// bounds are {4, 14, 116, 86}.
void ComputeHandleRects(const RECT& r, int w, int h, RECT out[8], RECT* bounds)
{
  const LONG l = r.left, t = r.top, rr = r.right, b = r.bottom;
  const LONG xm = (l + rr - w) / 2, ym = (t + b - h) / 2;
  out[0] = RECT{l - w, t - h, l, t};
  out[1] = RECT{l - w, ym, l, ym + h};
  out[2] = RECT{l - w, b, l, b + h};
  out[3] = RECT{xm, b, xm + w, b + h};
  out[4] = RECT{rr, b, rr + w, b + h};
  out[5] = RECT{rr, ym, rr + w, ym + h};
  out[6] = RECT{rr, t - h, rr + w, t};
  out[7] = RECT{xm, t - h, xm + w, t};
  RECT u = out[0];
  for (int i = 1; i < 8; ++i) {
    u.left = std::min(u.left, out[i].left);
    u.top = std::min(u.top, out[i].top);
    u.right = std::max(u.right, out[i].right);
    u.bottom = std::max(u.bottom, out[i].bottom);
  }
  *bounds = u;
}

int HitTestHandleRects(const SelectionHandleState& s, POINT p)
{
  // A count of 0 marks the rectangles as stale; they are not cleared, so the count has to be
  // tested first.
  if (s.count == 0) return -1;
  if (!RectContainsPoint(&p, &s.bounds)) return -1;
  // Around a very small selection the handles overlap, and the lowest index wins.
  for (int i = 0; i < 8; ++i)
    if (RectContainsPoint(&p, &s.rects[i])) return i;
  return -1;
}

// Recomputes the stored rectangles and neither draws nor invalidates the window. A passed
// rectangle comes first, then the current tool's, then the bounds of the selection.
void InvalidateSelectionOf(CPlotView* view, const RECT* pageRect)
{
  if (!view) return;
  SelectionHandleState& s = view->Handles();
  CDisplayList* list = ActiveList(view);
  // a tool may lay the handles around its own rectangle
  RECT target;
  CTool* tool = view->GetPlotDoc() ? view->GetPlotDoc()->GetCurrentTool() : nullptr;
  // The tool's rectangle works without a selection, while a passed one still needs selected
  // objects: with none, the branch below drops the handles.
  if (!pageRect && tool && tool->GetHandleTarget(&target)) {
    pageRect = &target;
  } else if (!list || list->GetSelectedCount() == 0) {
    s.count = 0;
    return;
  }
  RECT r;
  if (pageRect) {
    r = *pageRect;
  } else if (list->GetBounds(&r, true, false, true, true)) {
    r = AsShown(view, r);
  } else {
    s.count = 0;
    return;
  }
  view->LogicalToDevice(&r);
  r.left -= 1;
  r.top -= 1;
  r.right += 1;
  r.bottom += 1;
  ComputeHandleRects(r, g_handleWidth, g_handleHeight, s.rects, &s.bounds);
  s.count = 8;
}

void InvalidateSelection(const RECT* pageRect)
{
  CPlotView* view = CurrentPlotView();
  if (!view || !view->GetPlotDoc()) return;
  InvalidateSelectionOf(view, pageRect);
}

bool ShowHandles(bool show) { return ShowHandlesOf(CurrentPlotView(), show); }

// Requests a repaint when the count moves between 0 and 1. The count may go below zero: after two
// hides from 0, three shows are needed before the handles appear.
bool ShowHandlesOf(CPlotView* view, bool show)
{
  if (!view) return false;
  SelectionHandleState& s = view->Handles();
  if (show) {
    if (++s.shown == 1) DrawHandlesOf(view, nullptr);
  } else {
    if (s.shown-- == 1) DrawHandlesOf(view, nullptr);
  }
  return true;
}

// Tests the stored rectangles without looking at the show count.
int HitTestHandle(POINT p)
{
  CPlotView* view = CurrentPlotView();
  return view ? HitTestHandleRects(view->Handles(), p) : -1;
}

// Does not look at the show count, so a caller that passes a device context decides whether the
// handles belong on screen.
void DrawHandlesOf(CPlotView* view, HDC hdc)
{
  if (!view) return;
  SelectionHandleState& s = view->Handles();
  if (s.count == 0) return;
  for (int i = 0; i < 8; ++i) {
    // Takes in the right and bottom edges: a handle width of 6 covers 7 pixels.
    const RECT r{s.rects[i].left, s.rects[i].top, s.rects[i].right + 1, s.rects[i].bottom + 1};
    if (hdc)
      FillRect32(hdc, r, 0x0000FF00u, 0);  // green with a black border
    else
      view->InvalidateDeviceRect(r, true);
  }
  CDisplayList* list = ActiveList(view);
  RECT mark;
  if (VertexMarkRect(view, list, &mark)) {
    if (hdc)
      NotXorEllipse(hdc, mark, RGB(0, 255, 0));
    else
      view->InvalidateDeviceRect(RECT{mark.left - 1, mark.top - 1, mark.right + 1, mark.bottom + 1}, true);
  }
  if (!list || list->GetSelectedCount() < 2) return;
  // Counts down the selected objects so that the walk can stop after the last one instead of going
  // through the rest of the layer.
  int left = list->GetSelectedCount();
  for (POSITION pos = list->GetHeadPosition(); pos && left > 0;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || !obj->IsSelected()) continue;
    --left;
    RECT r = AsShown(view, obj->m_bounds);
    view->LogicalToDevice(&r);
    const RECT outline{r.left, r.top, r.right + 1, r.bottom + 1};
    if (hdc) {
      NotXorDottedFrame(hdc, outline, RGB(0, 0, 128));  // dark blue, dotted
    } else {
      // Invalidates four strips, two pixels across, along the outline instead of the whole
      // rectangle, which would repaint the object's interior as well.
      view->InvalidateDeviceRect(RECT{outline.left - 1, outline.top - 1, outline.right + 1, outline.top + 1}, true);
      view->InvalidateDeviceRect(RECT{outline.left - 1, outline.bottom - 2, outline.right + 1, outline.bottom}, true);
      view->InvalidateDeviceRect(RECT{outline.left - 1, outline.top - 1, outline.left + 1, outline.bottom + 1}, true);
      view->InvalidateDeviceRect(RECT{outline.right - 2, outline.top - 1, outline.right, outline.bottom + 1}, true);
    }
  }
}

void DrawHandles(HDC hdc) { DrawHandlesOf(CurrentPlotView(), hdc); }

// Hides while the old rectangles are still stored, so the right pixels are repainted. Both ends
// act on the current map view, which should therefore stay the same for the object's lifetime.
CHideHandles::CHideHandles()
{
  CPlotView* view = CurrentPlotView();
  m_wasShown = view && view->Handles().shown >= 1;
  if (m_wasShown) ShowHandles(false);
}

CHideHandles::~CHideHandles()
{
  // Recomputed before showing, so that the show invalidates the handles' new places.
  InvalidateSelection(nullptr);
  if (m_wasShown) ShowHandles(true);
}

namespace {
// The views whose handles the document's hide/show pairs took away, with
// whether they were shown, innermost last.
struct DocumentHandlesHidden {
  CPlotDoc* doc;
  CPlotView* view;
  bool wasShown;
};
// A single stack for all documents; entries of different documents may interleave.
std::vector<DocumentHandlesHidden> g_documentHandlesHidden;

// Compares pointers and does not follow the view pointer, so it can be asked about a view that has
// since been destroyed.
bool IsViewOf(CPlotDoc* doc, CPlotView* view)
{
  if (!doc || !view) return false;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;)
    if (doc->GetNextView(pos) == view) return true;
  return false;
}
}  // namespace

void HideDocumentHandles(CPlotDoc* doc)
{
  // the current view when it shows the document, else the document's first
  CPlotView* view = CurrentPlotView();
  if (!IsViewOf(doc, view)) {
    POSITION first = doc ? doc->GetFirstViewPosition() : nullptr;
    CView* v = first ? doc->GetNextView(first) : nullptr;
    view = CMapApp::IsMapView(v) ? static_cast<CPlotView*>(v) : nullptr;
  }
  const bool wasShown = view && view->Handles().shown >= 1;
  // Recorded even when there is no view or nothing was shown, so that each later show finds the
  // entry of its own hide.
  g_documentHandlesHidden.push_back({doc, view, wasShown});
  if (wasShown) ShowHandlesOf(view, false);
}

void ShowDocumentHandles(CPlotDoc* doc)
{
  // Searches from the back for the document's innermost open hide; a show without one does
  // nothing.
  auto it = std::find_if(g_documentHandlesHidden.rbegin(), g_documentHandlesHidden.rend(),
                         [doc](const DocumentHandlesHidden& h) { return h.doc == doc; });
  if (it == g_documentHandlesHidden.rend()) return;
  const DocumentHandlesHidden hidden = *it;
  // A reverse iterator's base lies one past its element, so the next one's base is the element
  // itself. The entry is copied beforehand and goes even if its view no longer exists.
  g_documentHandlesHidden.erase(std::next(it).base());
  // the view may have gone with its window meanwhile
  if (!IsViewOf(doc, hidden.view)) return;
  InvalidateSelectionOf(hidden.view, nullptr);
  if (hidden.wasShown) ShowHandlesOf(hidden.view, true);
}
