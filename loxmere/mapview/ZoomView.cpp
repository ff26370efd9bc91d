/*
 * Keeps one zoom factor and one pixel origin for the view, converts points and sizes between page
 * units and pixels with them, and keeps the scroll bars in step. Zoom requests end in ZoomTo,
 * which limits the zoom, stores it with the origin, pulls the page space back over the window and
 * recomputes the bars. Scroll messages run through OnHScroll or OnVScroll, ScrollAxis and OnScroll
 * to OnScrollBy, which shifts bar position and origin by opposite amounts. The code also works
 * without a window, taking the client size from the last OnSize. When an inset is active, a hook
 * supplies the zoom and origin to change instead.
 */
#include "mapview/ZoomView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/Rounding.h"
#include "mapview/StatusBar.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"

IMPLEMENT_DYNCREATE(CZoomView, CView)

BEGIN_MESSAGE_MAP(CZoomView, CView)
ON_WM_SIZE()
ON_MESSAGE(WM_HSCROLL, OnHScrollMsg)
ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
END_MESSAGE_MAP()

namespace {
// Shared by the whole program, not kept per view. While it is null, GetActiveZoomInset reports no
// inset and zooming acts on the view itself.
ActiveInsetHook g_insetHook = nullptr;

// Limits a computed pixel offset to the bounds of the page space before it goes into an origin, so
// a far page coordinate cannot produce a runaway value.
int TruncClampSpace(double v)
{
  return lx_detail::TruncClamp(v, g_logSpaceMin, g_logSpaceMax);
}

void ShowZoomLimit(const char* text)
{
  // Without a status bar the message is dropped and the zoom goes on. The text is passed as an
  // argument to "%s", so a percent sign in it is not read as a format.
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowTimedMessage(3000, "%s", text);
}
}  // namespace

// Returns the previous hook so that a caller can put it back; passing null switches insets off.
ActiveInsetHook SetActiveInsetHook(ActiveInsetHook hook)
{
  ActiveInsetHook old = g_insetHook;
  g_insetHook = hook;
  return old;
}

bool GetActiveZoomInset(ZoomInsetState* out)
{
  *out = ZoomInsetState{};
  // The state was reset above, so a hook that answers true but leaves zoom or origin null still
  // counts as no inset. A null transform is accepted here; ZoomTo tests for it before use.
  return g_insetHook && g_insetHook(out) && out->zoom && out->origin;
}

CZoomView::CZoomView()
{
  // The margin is in thousandths of an inch (see ApplyZoomMargin); the page and line sizes are
  // percentages of the client size, applied in ZoomTo.
  m_zoomMargin = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "ZoomMargin", 100));
  m_scrollPageSize = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "ScrollPageSize", 90));
  m_scrollLineSize = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "ScrollLineSize", 10));
  m_span = g_logSpaceMax - g_logSpaceMin;
  m_scaleX = static_cast<double>(g_screenDpiX) / g_logPerInch;
  m_scaleY = static_cast<double>(g_screenDpiY) / g_logPerInch;
}

CZoomView::~CZoomView() = default;

void CZoomView::GetViewClientRect(RECT* r) const
{
  // A real window is asked directly; m_clientSize serves as the answer only while there is no
  // window.
  if (m_hWnd) {
    GetClientRect(r);
    return;
  }
  *r = RECT{0, 0, m_clientSize.cx, m_clientSize.cy};
}

// ---------------------------------------------------------------------------
// Conversions: one reciprocal per call, arrays in place, no allocation.

void CZoomView::DeviceToLogical(POINT* pts, int n) const
{
  // Inverts LogicalToDevice, so the origin comes off before scaling. With scale * zoom = 0.25 and
  // origin 400, pixel 450 gives (450 - 400) * 4 = 200. The zoom must not be zero.
  const double fx = 1.0 / (m_scaleX * m_zoom), fy = 1.0 / (m_scaleY * m_zoom);
  const double ox = m_origin.x, oy = m_origin.y;
  for (int i = 0; i < n; ++i) {
    pts[i].x = RoundToInt((pts[i].x - ox) * fx);
    pts[i].y = RoundToInt((pts[i].y - oy) * fy);
  }
}

// Same mapping as DeviceToLogical but without rounding, for callers that need the fraction of a
// page unit.
void CZoomView::DeviceToLogicalD(GPOINT* pts, int n) const
{
  const double fx = 1.0 / (m_scaleX * m_zoom), fy = 1.0 / (m_scaleY * m_zoom);
  const double ox = m_origin.x, oy = m_origin.y;
  for (int i = 0; i < n; ++i) {
    pts[i].x = (pts[i].x - ox) * fx;
    pts[i].y = (pts[i].y - oy) * fy;
  }
}

void CZoomView::LogicalToDevice(POINT* pts, int n) const
{
  // Scale first, then shift: with factor 0.25 and origin 400, page coordinate 200 lands on pixel
  // 450.
  const double fx = m_scaleX * m_zoom, fy = m_scaleY * m_zoom;
  const double ox = m_origin.x, oy = m_origin.y;
  for (int i = 0; i < n; ++i) {
    pts[i].x = RoundToInt(pts[i].x * fx + ox);
    pts[i].y = RoundToInt(pts[i].y * fy + oy);
  }
}

void CZoomView::LogicalToDeviceD(GPOINT* pts, int n) const
{
  const double fx = m_scaleX * m_zoom, fy = m_scaleY * m_zoom;
  const double ox = m_origin.x, oy = m_origin.y;
  for (int i = 0; i < n; ++i) {
    pts[i].x = pts[i].x * fx + ox;
    pts[i].y = pts[i].y * fy + oy;
  }
}

// Sizes are differences between points, so the origin drops out and only the factor applies: at
// 0.25, 50 pixels are 200 page units wherever they lie.
void CZoomView::DeviceToLogicalSize(SIZE* s, int n) const
{
  const double fx = 1.0 / (m_scaleX * m_zoom), fy = 1.0 / (m_scaleY * m_zoom);
  for (int i = 0; i < n; ++i) {
    s[i].cx = RoundToInt(s[i].cx * fx);
    s[i].cy = RoundToInt(s[i].cy * fy);
  }
}

void CZoomView::DeviceToLogicalSizeD(GPOINT* s, int n) const
{
  const double fx = 1.0 / (m_scaleX * m_zoom), fy = 1.0 / (m_scaleY * m_zoom);
  for (int i = 0; i < n; ++i) {
    s[i].x *= fx;
    s[i].y *= fy;
  }
}

void CZoomView::LogicalToDeviceSize(SIZE* s, int n) const
{
  const double fx = m_scaleX * m_zoom, fy = m_scaleY * m_zoom;
  for (int i = 0; i < n; ++i) {
    s[i].cx = RoundToInt(s[i].cx * fx);
    s[i].cy = RoundToInt(s[i].cy * fy);
  }
}

void CZoomView::LogicalToDeviceSizeD(GPOINT* s, int n) const
{
  const double fx = m_scaleX * m_zoom, fy = m_scaleY * m_zoom;
  for (int i = 0; i < n; ++i) {
    s[i].x *= fx;
    s[i].y *= fy;
  }
}

void CZoomView::SetupGDCMapping(CProgressGDC* dc) const
{
  dc->SetMapMode(IMA_MM_ANISOTROPIC);
  dc->SetWindowOrg(0, 0);
  // The extents cover the whole span rather than one unit, so rounding the viewport extent to
  // whole pixels costs about half a pixel over the entire page space. This keeps drawing in line
  // with LogicalToDevice. Both extents are positive because y grows downwards on both sides.
  dc->SetWindowExt(m_span, m_span);
  dc->SetViewportOrg(m_origin.x, m_origin.y);
  dc->SetViewportExt(RoundToInt(m_scaleX * m_zoom * m_span), RoundToInt(m_scaleY * m_zoom * m_span));
}

// ---------------------------------------------------------------------------
// Scroll sizes

void CZoomView::SetScrollSizes(int totalX, int totalY, int pageX, int pageY, int lineX, int lineY)
{
  m_total = SIZE{totalX, totalY};
  m_pageStep = SIZE{pageX, pageY};
  m_lineStep = SIZE{lineX, lineY};
  UpdateScrollBars();
}

// Recomputes both bars from the totals and the client size, then pulls the positions into range.
// ZoomTo sets the exact positions after this call, since here the old ones are merely clamped.
void CZoomView::UpdateScrollBars()
{
  RECT c;
  GetViewClientRect(&c);
  m_bar[0].total = m_total.cx;
  m_bar[0].page = c.right - c.left;
  m_bar[1].total = m_total.cy;
  m_bar[1].page = c.bottom - c.top;
  if (m_hWnd) {
    const DWORD style = GetStyle();
    m_bar[0].present = (style & WS_HSCROLL) != 0;
    m_bar[1].present = (style & WS_VSCROLL) != 0;
  }
  // Limit() is zero or more, so the bounds of the clamp cannot cross even when the page is larger
  // than the range.
  for (ZoomScrollBar& b : m_bar) b.pos = std::clamp(b.pos, 0, b.Limit());
  if (!m_hWnd) return;
  // the window's bars: range 0..total-1, a page of the client's size
  for (int axis = 0; axis < 2; ++axis) {
    if (!m_bar[axis].present) continue;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, m_bar[axis].total - 1);
    si.nPage = static_cast<UINT>(std::max(0, m_bar[axis].page));
    si.nPos = m_bar[axis].pos;
    SetScrollInfo(axis == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
  }
}

// ---------------------------------------------------------------------------
// Zooming

void CZoomView::GetTargetRect(bool insetMode, const ZoomInsetState& inset, RECT* r) const
{
  if (insetMode) {
    *r = inset.frame;
    LogicalToDevice(r);
  } else {
    GetViewClientRect(r);
  }
}

// At this zoom one page unit covers one pixel on the axis with the larger scale. With a scale of
// 0.1 on both axes the limit is 10.
double CZoomView::GetMaxZoom() const { return 1.0 / std::max(m_scaleX, m_scaleY); }

bool CZoomView::ZoomTo(int originX, int originY, double zoom, bool inset, int transformMode,
                       const POINT* point, const double* scale, const CAffine2D* oldTransform)
{
  // Runs before the old values are read and before the inset is looked up, so changes an override
  // makes there are seen below.
  OnBeforeZoom(0, nullptr, inset);
  ZoomInsetState ins;
  const bool insetMode = inset && GetActiveZoomInset(&ins);
  POINT oldOrigin;
  double oldZoom;
  RECT target;
  if (insetMode) {
    oldOrigin = *ins.origin;
    oldZoom = *ins.zoom;
  } else {
    oldOrigin = m_origin;
    oldZoom = m_zoom;
  }
  GetTargetRect(insetMode, ins, &target);

  // The upper limit comes first and the lower one second, so filling the target wins where the two
  // disagree.
  if (zoom * std::max(m_scaleX, m_scaleY) > 1.0) {
    zoom = GetMaxZoom();
    ShowZoomLimit("At maximum zoom");
  }
  const int tw = target.right - target.left, th = target.bottom - target.top;
  if (tw > 0 && th > 0) {
    // The ratio of the whole page space to the target, per axis. If the space would be 600 pixels
    // wide in an 800 pixel target, the ratio is 0.75, and dividing the zoom by it makes the space
    // exactly 800 wide. Taking the smaller ratio covers both axes.
    const double vx = m_span * m_scaleX * zoom / tw;
    const double vy = m_span * m_scaleY * zoom / th;
    const double v = std::min(vx, vy);
    if (v < 1.0) {
      zoom = zoom / v;
      ShowZoomLimit("At minimum zoom");
    }
    // From here on one set of steps writes either the inset's values or the view's. With an empty
    // target, as in a minimized window, nothing is stored and the result is false.
    POINT* storeOrigin = insetMode ? ins.origin : &m_origin;
    double* storeZoom = insetMode ? ins.zoom : &m_zoom;
    *storeOrigin = POINT{originX, originY};
    *storeZoom = zoom;

    // Keep the page space over the window: the corners of the whole space
    // through the view's own mapping.
    RECT space{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    LogicalToDevice(&space);
    int dx = 0, dy = 0;
    // A gap on the left is closed by moving left, otherwise a gap on the right by moving right:
    // with the right edge at 780 in a window 800 wide, dx is 20. In view mode the minimum zoom
    // makes the space at least as large as the window, so closing one gap does not open the other.
    if (space.left > 0)
      dx = -space.left;
    else if (space.right < target.right)
      dx = target.right - space.right;
    if (space.top > 0)
      dy = -space.top;
    else if (space.bottom < target.bottom)
      dy = target.bottom - space.bottom;
    if (dx || dy) {
      storeOrigin->x += dx;
      storeOrigin->y += dy;
      space.left += dx;
      space.right += dx;
      space.top += dy;
      space.bottom += dy;
    }
    if (!insetMode) {
      RECT c;
      GetViewClientRect(&c);
      const int cw = c.right - c.left, ch = c.bottom - c.top;
      // Widths are taken in 64 bits and capped at the span, so the bar range fits an int.
      const int totalX = static_cast<int>(std::min<long long>(
          static_cast<long long>(space.right) - space.left + 1, m_span));
      const int totalY = static_cast<int>(std::min<long long>(
          static_cast<long long>(space.bottom) - space.top + 1, m_span));
      SetScrollSizes(totalX, totalY, MulDiv(cw, m_scrollPageSize, 100), MulDiv(ch, m_scrollPageSize, 100),
                     MulDiv(cw, m_scrollLineSize, 100), MulDiv(ch, m_scrollLineSize, 100));
      // The position is the number of pixels of page space hidden left of or above the window: a
      // left edge at -400 means position 400. It must be set after SetScrollSizes, which clamps
      // the previous position to the new range.
      m_bar[0].pos = -space.left;
      m_bar[1].pos = -space.top;
      if (m_hWnd) {
        if (m_bar[0].present) SetScrollPos(SB_HORZ, m_bar[0].pos, TRUE);
        if (m_bar[1].present) SetScrollPos(SB_VERT, m_bar[1].pos, TRUE);
      }
    }
  }

  if (!insetMode)
    return !(m_origin.x == oldOrigin.x && m_origin.y == oldOrigin.y && m_zoom == oldZoom);
  if (ins.origin->x == oldOrigin.x && ins.origin->y == oldOrigin.y && *ins.zoom == oldZoom)
    return false;
  if (point && scale && oldTransform && ins.transform) {
    // By default the content grows by the new inset zoom relative to *scale. Mode 3 replaces this
    // ratio with *scale itself.
    double ratio = *ins.zoom / *scale;
    GPOINT from{0, 0}, to{0, 0};
    bool apply = true;
    const GPOINT centre{static_cast<double>((ins.frame.left + ins.frame.right) / 2),
                        static_cast<double>((ins.frame.top + ins.frame.bottom) / 2)};
    // The mode chooses which point is carried to which: 1 scales about the frame's centre, 2 about
    // the given point, 3 brings the point to the centre, and 4 brings it to the inset's new
    // origin, both converted from pixels. Other modes leave the transform alone, though the zoom
    // change still counts.
    switch (transformMode) {
      case 1:
        from = to = centre;
        break;
      case 2:
        from = to = GPOINT{static_cast<double>(point->x), static_cast<double>(point->y)};
        break;
      case 3:
        from = GPOINT{static_cast<double>(point->x), static_cast<double>(point->y)};
        to = centre;
        ratio = *scale;
        break;
      case 4: {
        POINT a = *point, b = *ins.origin;
        DeviceToLogical(&a, 1);
        DeviceToLogical(&b, 1);
        from = GPOINT{static_cast<double>(a.x), static_cast<double>(a.y)};
        to = GPOINT{static_cast<double>(b.x), static_cast<double>(b.y)};
        break;
      }
      default:
        apply = false;
    }
    if (apply) {
      CAffine2D t;
      t.SetIdentity();
      // Moves from to zero, scales, then moves zero to to. With ratio 2, from (10, 10) and to (50,
      // 40), the point (12, 10) becomes (2, 0), (4, 0) and finally (54, 40).
      t.Translate(-from.x, -from.y);
      t.Scale(ratio, ratio);
      t.Translate(to.x, to.y);
      // The product goes into a local first, so oldTransform may point at the inset's own
      // transform.
      CAffine2D result;
      oldTransform->Multiply(&result, t);
      *ins.transform = result;
    }
  }
  return true;
}

bool CZoomView::ZoomAtPoint(int x, int y, double zoom, bool inset, int transformMode,
                            const POINT* point, const double* scale, const CAffine2D* oldTransform)
{
  double z = zoom;
  // The origin depends on the zoom really used, so the upper limit is applied here as well. ZoomTo
  // still gets the requested zoom and so reports the limit.
  if (z * std::max(m_scaleX, m_scaleY) > 1.0) z = GetMaxZoom();
  ZoomInsetState ins;
  const bool insetMode = inset && GetActiveZoomInset(&ins);
  RECT target;
  GetTargetRect(insetMode, ins, &target);
  const int cx = (target.left + target.right) / 2, cy = (target.top + target.bottom) / 2;
  // Solves the mapping for the origin that puts (x, y) at the target's centre. With centre 400, x
  // = 1000 and factor 0.2, ox is 200, and 1000 * 0.2 + 200 is 400 again.
  const int ox = cx - TruncClampSpace(x * m_scaleX * z);
  const int oy = cy - TruncClampSpace(y * m_scaleY * z);
  return ZoomTo(ox, oy, zoom, inset, transformMode, point, scale, oldTransform);
}

// Finds the largest zoom at which the rectangle fits the target on both axes and centres it there.
// Empty and inverted rectangles return false and change nothing.
bool CZoomView::ZoomToRect(int left, int top, int right, int bottom, bool margin, bool inset,
                           const double* scale, const CAffine2D* oldTransform)
{
  if (left == right || top == bottom) return false;
  ZoomInsetState ins;
  const bool insetMode = inset && GetActiveZoomInset(&ins);
  RECT target;
  GetTargetRect(insetMode, ins, &target);
  if (margin) ApplyZoomMargin(insetMode, &target, false);
  // in 64 bits: an emptied rectangle (right INT_MIN, left INT_MAX) is refused
  // as any other inverted one, not wrapped round into a width of 1
  if (static_cast<long long>(right) - left < 1 || static_cast<long long>(bottom) - top < 1) return false;
  // Margins can use up a small target, so its size is kept at 1 or more and the zoom stays
  // positive.
  const double tw = std::max<LONG>(target.right - target.left, 1);
  const double th = std::max<LONG>(target.bottom - target.top, 1);
  // If the two axes would allow zooms of 2 and 3, 2 is taken; 3 would cut the rectangle off on the
  // first axis.
  const double zoom = std::min(tw / ((static_cast<double>(right) - left) * m_scaleX),
                               th / ((static_cast<double>(bottom) - top) * m_scaleY));
  const POINT centre{static_cast<LONG>((static_cast<long long>(left) + right) / 2),
                     static_cast<LONG>((static_cast<long long>(top) + bottom) / 2)};
  return ZoomAtPoint(centre.x, centre.y, zoom, inset, 3, &centre, scale, oldTransform);
}

void CZoomView::ApplyZoomMargin(bool half, RECT* r, bool logicalUnits) const
{
  int mx, my;
  if (logicalUnits) {
    mx = my = static_cast<int>(m_zoomMargin / 1000.0 * g_logPerInch);
  } else {
    // At 96 pixels per inch a margin of 100 gives 9.6, rounded to 10 pixels a side, or 5 when
    // halved for an inset. A rectangle narrower than both margins comes out inverted, which the
    // caller must handle.
    mx = MulDiv(m_zoomMargin, g_screenDpiX, 1000);
    my = MulDiv(m_zoomMargin, g_screenDpiY, 1000);
  }
  if (half) {
    mx /= 2;
    my /= 2;
  }
  r->left += mx;
  r->right -= mx;
  r->top += my;
  r->bottom -= my;
}

bool CZoomView::ShowAtActualSize(int left, int top)
{
  // At zoom 1 the origin is minus the scaled corner, which puts (left, top) on pixel (0, 0).
  // ZoomTo may still shift it to keep the page space over the window.
  const int ox = TruncClampSpace(-static_cast<double>(left) * m_scaleX);
  const int oy = TruncClampSpace(-static_cast<double>(top) * m_scaleY);
  return ZoomTo(ox, oy, 1.0, false, 1, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Scrolling

void CZoomView::ScrollAxis(int axis, UINT code, UINT pos)
{
  // Packs a request for one axis into the two-byte code of OnScroll; 0xFF matches no request and
  // leaves the other axis still.
  const UINT hcode = axis == 0 ? code : 0xFF;
  const UINT vcode = axis == 0 ? 0xFF : code;
  OnScroll(hcode | (vcode << 8), pos, TRUE);
}

BOOL CZoomView::OnScroll(UINT code, UINT pos, BOOL doScroll)
{
  int next[2];
  for (int axis = 0; axis < 2; ++axis) {
    const UINT c = axis == 0 ? (code & 0xFF) : ((code >> 8) & 0xFF);
    const int cur = m_bar[axis].pos;
    const int line = axis == 0 ? m_lineStep.cx : m_lineStep.cy;
    const int page = axis == 0 ? m_pageStep.cx : m_pageStep.cy;
    // Steps are computed in 64 bits so that adding a page to a large position cannot overflow.
    // Codes without a case keep the current position.
    long long n = cur;
    switch (c) {
      case ZSB_LINEUP: n = static_cast<long long>(cur) - line; break;
      case ZSB_LINEDOWN: n = static_cast<long long>(cur) + line; break;
      case ZSB_PAGEUP: n = static_cast<long long>(cur) - page; break;
      case ZSB_PAGEDOWN: n = static_cast<long long>(cur) + page; break;
      case ZSB_THUMBTRACK: n = static_cast<int>(pos); break;
      case ZSB_TOP: n = 0; break;
      // Deliberately beyond the range; OnScrollBy cuts it back to the bar's limit.
      case ZSB_BOTTOM: n = INT_MAX; break;
      default: break;
    }
    next[axis] = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
  }
  const SIZE delta{static_cast<LONG>(static_cast<long long>(next[0]) - m_bar[0].pos),
                   static_cast<LONG>(static_cast<long long>(next[1]) - m_bar[1].pos)};
  return OnScrollBy(delta, doScroll);
}

BOOL CZoomView::OnScrollBy(SIZE delta, BOOL doScroll)
{
  long long d[2] = {delta.cx, delta.cy};
  int newPos[2];
  bool moved = false;
  for (int axis = 0; axis < 2; ++axis) {
    ZoomScrollBar& b = m_bar[axis];
    // A disabled bar ignores its share of the request, while the other axis can still move.
    if (!b.Enabled()) d[axis] = 0;
    newPos[axis] = static_cast<int>(std::clamp<long long>(b.pos + d[axis], 0, b.Limit()));
    if (newPos[axis] != b.pos) moved = true;
  }
  if (!moved) return FALSE;
  // The window contents move by (old - new); the platform's window scrolls
  // them when it has a window (the picture is kept by the drawing object).
  (void)doScroll;
  // Contents move against the bar: at position 100 with limit 120, a request of 50 stops at 120
  // and shifts the origin by -20. Position and origin must change together, or the bars no longer
  // match what the mapping shows.
  const int ddx = m_bar[0].pos - newPos[0];
  const int ddy = m_bar[1].pos - newPos[1];
  m_bar[0].pos = newPos[0];
  m_bar[1].pos = newPos[1];
  m_origin.x += ddx;
  m_origin.y += ddy;
  if (m_hWnd) {
    if (ddx && m_bar[0].present) SetScrollPos(SB_HORZ, newPos[0], TRUE);
    if (ddy && m_bar[1].present) SetScrollPos(SB_VERT, newPos[1], TRUE);
  }
  return TRUE;
}

int CZoomView::TrackPosition(int axis) const
{
  // the whole position from the window's bar (the message holds 16 bits)
  SCROLLINFO si;
  if (m_hWnd && GetScrollInfo(axis == 0 ? SB_HORZ : SB_VERT, &si, SIF_TRACKPOS)) return si.nTrackPos;
  return m_trackPos[axis];
}

void CZoomView::OnHScroll(UINT code, UINT pos)
{
  // The message's 16-bit position would wrap: 70000 would arrive as 4464. The full position
  // replaces it for the thumb codes.
  if (code == ZSB_THUMBPOSITION || code == ZSB_THUMBTRACK) pos = static_cast<UINT>(TrackPosition(0));
  ScrollAxis(0, code, pos);
}

void CZoomView::OnVScroll(UINT code, UINT pos)
{
  if (code == ZSB_THUMBPOSITION || code == ZSB_THUMBTRACK) pos = static_cast<UINT>(TrackPosition(1));
  ScrollAxis(1, code, pos);
}

LRESULT CZoomView::OnHScrollMsg(WPARAM wParam, LPARAM)
{
  OnHScroll(LOWORD(wParam), HIWORD(wParam));
  return 0;
}

LRESULT CZoomView::OnVScrollMsg(WPARAM wParam, LPARAM)
{
  OnVScroll(LOWORD(wParam), HIWORD(wParam));
  return 0;
}

void CZoomView::OnSize(UINT, int cx, int cy)
{
  if (m_hWnd) Default();
  // Stored before ZoomTo, which reads it through GetViewClientRect when there is no window.
  // Zooming to the current values reapplies the limits, closes gaps the new size opened and
  // refreshes the bars.
  m_clientSize = SIZE{cx, cy};
  ZoomTo(m_origin.x, m_origin.y, m_zoom, false, 1, nullptr, nullptr, nullptr);
}

int CZoomView::ScrollLineAtEdge(POINT* p, bool moveCursor)
{
  RECT c;
  GetViewClientRect(&c);
  // The outermost pixel row or column already counts as the edge. In a corner the horizontal
  // direction is chosen first.
  if (c.left < p->x && p->x < c.right - 1 && c.top < p->y && p->y < c.bottom - 1) return 0;
  int axis, code;
  if (p->x <= c.left) {
    axis = 0;
    code = ZSB_LINEUP;
  } else if (p->x >= c.right - 1) {
    axis = 0;
    code = ZSB_LINEDOWN;
  } else if (p->y <= c.top) {
    axis = 1;
    code = ZSB_LINEUP;
  } else {
    axis = 1;
    code = ZSB_LINEDOWN;
  }
  // The point is held in page units across the scroll and converted back afterwards, so it stays
  // on the same spot of the page. If the contents move 20 pixels right, so does the point. The
  // result is 1 or 2 even when the bar was already at its limit.
  DeviceToLogical(p, 1);
  if (axis == 0)
    OnHScroll(code, 0);
  else
    OnVScroll(code, 0);
  LogicalToDevice(p, 1);
  if (moveCursor && m_hWnd) {
    POINT s = *p;
    ClientToScreen(&s);
    // The pointer follows through the platform's cursor position service.
  }
  return axis == 0 ? 1 : 2;
}

// ---------------------------------------------------------------------------

CDevicePointBuffer::CDevicePointBuffer(const CZoomView* view, const POINT* pts, int n)
    : m_points(n > 50 ? new POINT[static_cast<size_t>(n)] : m_inline), m_count(n)
{
  // The copy leaves the caller's points in page units. Fifty points still fit inline, 51 go to the
  // heap; the threshold must match the size of m_inline.
  std::copy(pts, pts + n, m_points);
  view->LogicalToDevice(m_points, n);
}

CDevicePointBuffer::CDevicePointBuffer(const CZoomView* view, const RECT& r)
    : m_points(m_inline), m_count(2)
{
  m_points[0] = POINT{r.left, r.top};
  m_points[1] = POINT{r.right, r.bottom};
  view->LogicalToDevice(m_points, 2);
}

CDevicePointBuffer::~CDevicePointBuffer()
{
  // Only a heap block is owned separately; the inline array goes with the object.
  if (m_points != m_inline) delete[] m_points;
}
