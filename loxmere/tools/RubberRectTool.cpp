/*
 * Drags a rubber outline over the map view and hands the finished page rectangle to block
 * selection or zooming. The base class keeps the anchor and current rectangle in page coordinates,
 * converts them to a list of device pixels and inverts those directly on the window. Drawing the
 * same list again erases it, so m_drawn must match what is on screen and the rectangle must not
 * change between drawing and erasing. The derived tools call EndDrag on release, then use the
 * normalised rectangle. Ending a tool deletes it, so that comes last in the handlers.
 */
#include "tools/RubberRectTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "mapview/ZoomCommands.h"
#include "objects/DisplayList.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
RECT Normalised(const RECT& r)
{
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// Zero counts as positive, so a drag straight along one axis still spans a full square rather than
// a line.
int SignOf(long long v) { return v < 0 ? -1 : 1; }

// Collects outline pixels in order, each one once. A pixel listed twice would be inverted twice
// and vanish, which would happen wherever lines and arcs meet.
class PixelSet {
 public:
  explicit PixelSet(bool dotted) : m_dotted(dotted) {}
  void Add(int x, int y)
  {
    // The dots follow device coordinates, not the position along the line, so the same outline
    // yields the same dots when it is erased.
    if (m_dotted && ((x + y) & 1)) return;
    if (m_seen.insert({x, y}).second) m_out.emplace_back(x, y);
  }
  void Line(int x0, int y0, int x1, int y1)
  {
    // Bresenham's line with both ends included. From (0, 0) to (2, 1) err starts at 1 and the
    // pixels are (0, 0), (1, 1) and (2, 1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Add(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // The quarter of the ellipse centred (cx, cy) with radii (rx, ry) in the
  // quadrant (qx, qy) = (+-1, +-1), joined point to point.
  void Arc(double cx, double cy, double rx, double ry, int qx, int qy)
  {
    // Enough steps to stay under about a pixel each: radii of 10 and 10 give 18 steps for an arc
    // about 15.7 long. Line closes gaps left by rounding.
    const int steps = std::max(2, static_cast<int>(std::ceil((rx + ry) * 0.8)) + 2);
    int px = 0, py = 0;
    for (int i = 0; i <= steps; ++i) {
      const double a = 1.5707963267948966 * i / steps;
      const int x = static_cast<int>(std::lround(cx + qx * rx * std::cos(a)));
      const int y = static_cast<int>(std::lround(cy + qy * ry * std::sin(a)));
      if (i == 0)
        Add(x, y);
      else
        Line(px, py, x, y);
      px = x;
      py = y;
    }
  }
  // Moves the list out while m_seen stays filled, so the set is finished after this call.
  std::vector<std::pair<int, int>> Take() { return std::move(m_out); }

 private:
  bool m_dotted;
  std::set<std::pair<int, int>> m_seen;
  std::vector<std::pair<int, int>> m_out;
};

// Without a view the current document is used.
CPlotDoc* DocOf(CPlotView* view) { return view ? view->GetPlotDoc() : GetCurrentPlotDoc(); }

void EndTool(CPlotView* view, CTool* tool)
{
  CPlotDoc* doc = DocOf(view);
  // Does nothing when the tool is no longer the current one; otherwise the tool is deleted here.
  if (doc && doc->GetCurrentTool() == tool) delete doc->PopTool();
}

// Takes ownership of the tool: with no document open to receive it, it is deleted at once.
void Push(CTool* tool)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->PushTool(tool);
  else
    delete tool;
}

// The rubber tools' command rule: 1200 keeps the tool, any other command
// ends it and still runs.
bool KeepOrEnd(CPlotView* view, CTool* tool, UINT id)
{
  // After EndTool the pointer is dangling, so nothing below may use the tool.
  if (id == ID_KEEP_TOOL)
    tool->SetRepeat(true);
  else
    EndTool(view, tool);
  return true;
}

CDisplayList* ActiveList(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}
}  // namespace

RECT RubberRectFor(int shapeMode, POINT anchor, POINT point)
{
  // The differences are taken in 64 bits because two int coordinates far apart would overflow.
  long long dx = static_cast<long long>(point.x) - anchor.x;
  long long dy = static_cast<long long>(point.y) - anchor.y;
  // In these modes the anchor is the centre and the larger offset sets the half side; the test
  // relies on the mode constants being consecutive. Anchor (100, 100) and point (130, 90) give
  // half 30 and the rectangle 70, 130, 130, 70, so the result may be upside down and users must
  // normalise it.
  if (shapeMode >= RUBBER_CIRCLE && shapeMode <= RUBBER_SQUARE_REGION) {
    const long long half = std::max(std::llabs(dx), std::llabs(dy));
    dx = SignOf(dx) * half;
    dy = SignOf(dy) * half;
    auto clampInt = [](long long v) {
      return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    };
    return RECT{clampInt(anchor.x - dx), clampInt(anchor.y - dy), clampInt(anchor.x + dx), clampInt(anchor.y + dy)};
  }
  return RECT{anchor.x, anchor.y, point.x, point.y};
}

std::vector<std::pair<int, int>> RubberShapePixels(int shapeMode, const RECT& device, bool dotted, int cornerX,
                                                   int cornerY)
{
  const RECT r = Normalised(device);
  PixelSet px(dotted);
  // an outline far beyond any window is not walked pixel by pixel
  if (static_cast<long long>(r.right) - r.left > 100000 || static_cast<long long>(r.bottom) - r.top > 100000)
    return {};
  switch (shapeMode) {
    case RUBBER_ROUND_RECT: {
      // Each radius is held to half the side so that opposite corners cannot overlap: a corner
      // size of 12 gives radius 6, but only 4 on a rectangle 8 wide.
      const double rx = std::min(cornerX / 2.0, (r.right - r.left) / 2.0);
      const double ry = std::min(cornerY / 2.0, (r.bottom - r.top) / 2.0);
      const int ix = static_cast<int>(std::lround(rx)), iy = static_cast<int>(std::lround(ry));
      px.Line(r.left + ix, r.top, r.right - ix, r.top);
      px.Line(r.left + ix, r.bottom, r.right - ix, r.bottom);
      px.Line(r.left, r.top + iy, r.left, r.bottom - iy);
      px.Line(r.right, r.top + iy, r.right, r.bottom - iy);
      px.Arc(r.right - rx, r.top + ry, rx, ry, 1, -1);
      px.Arc(r.left + rx, r.top + ry, rx, ry, -1, -1);
      px.Arc(r.left + rx, r.bottom - ry, rx, ry, -1, 1);
      px.Arc(r.right - rx, r.bottom - ry, rx, ry, 1, 1);
      break;
    }
    case RUBBER_ELLIPSE:
    case RUBBER_CIRCLE:
    case RUBBER_CIRCLE_REGION: {
      // The centre may fall on a half pixel, so it stays a double until Arc rounds the points.
      // Neighbouring quarters share their end pixels, which PixelSet keeps once.
      const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
      const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
      for (int qx : {1, -1})
        for (int qy : {1, -1}) px.Arc(cx, cy, rx, ry, qx, qy);
      break;
    }
    default:
      px.Line(r.left, r.top, r.right, r.top);
      px.Line(r.right, r.top, r.right, r.bottom);
      px.Line(r.right, r.bottom, r.left, r.bottom);
      px.Line(r.left, r.bottom, r.left, r.top);
      break;
  }
  return px.Take();
}

// MulDiv multiplies in 64 bits and rounds to the nearest unit; a result that does not fit comes
// back as -1.
int PageUnitsFromThousandths(int value) { return MulDiv(value, g_logPerInch, 1000); }

// ---------------------------------------------------------------------------

CRubberRectTool::CRubberRectTool(int toolId, int shapeMode, int penStyle)
    : CTool(toolId), m_shapeMode(shapeMode), m_penStyle(penStyle)
{
}

void CRubberRectTool::DrawShape(CPlotView* view, HDC hdc)
{
  if (!view || !hdc) return;
  RECT d = Normalised(m_rect);
  view->LogicalToDevice(&d);
  // Normalised again because the mapping to device coordinates can flip an axis.
  d = Normalised(d);
  // one pixel wider to the right and bottom, as a filled outline would be
  d.right += 1;
  d.bottom += 1;
  const int dpiX = g_screenDpiX > 0 ? g_screenDpiX : 96, dpiY = g_screenDpiY > 0 ? g_screenDpiY : 96;
  const auto pixels = RubberShapePixels(m_shapeMode, d, m_penStyle == RUBBER_PEN_DOT, dpiX / 8, dpiY / 8);
  // not-xor with the pen colour: pixel := ~(pixel ^ pen), its own inverse
  for (const auto& [x, y] : pixels) {
    PatBlt(hdc, x, y, 1, 1, PATINVERT, kRubberPenColor);
    PatBlt(hdc, x, y, 1, 1, DSTINVERT);
  }
}

void CRubberRectTool::DrawShapeOnWindow(CPlotView* view)
{
  HWND hwnd = view ? view->GetSafeHwnd() : nullptr;
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  DrawShape(view, dc);
  ReleaseDC(hwnd, dc);
}

// Half the rectangle's width as a ground distance, using the scale at its centre. A width of 200
// at 4 page units per ground unit gives 25. No document or no usable scale gives 0.
double MapHalfWidthForRect(CPlotDoc* doc, const RECT& r)
{
  if (!doc) return 0;
  const GPOINT centre{(double(r.left) + r.right) / 2, (double(r.top) + r.bottom) / 2};
  const double pagePerUnit = doc->GroundDistanceToPage(centre, 1.0);
  return pagePerUnit > 0 ? std::fabs(double(r.right) - r.left) / 2 / pagePerUnit : 0;
}

void CRubberRectTool::ShowExtent(CPlotView* view)
{
  CMapStatusBar* bar = GetMapStatusBar();
  CPlotDoc* doc = DocOf(view);
  // a region circle or square of a map with a coordinate system shows its
  // radius as a ground distance, kept for the region's label
  if ((m_shapeMode == RUBBER_CIRCLE_REGION || m_shapeMode == RUBBER_SQUARE_REGION) && doc &&
      doc->GetCoordSystemKind() != -1) {
    // Set whether or not there is a status bar, since the value outlives the display.
    m_radius = MapHalfWidthForRect(doc, Normalised(m_rect));
    if (bar) bar->ShowRadius(&m_rect, m_radius, doc->GetDistanceUnit());
    return;
  }
  if (bar) bar->ShowObjectInfo(&m_rect);
}

void CRubberRectTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  view->SetCapture();
  m_dragging = true;
  POINT p = point;
  view->DeviceToLogical(&p, 1);
  view->SnapToGrid(&p);
  m_anchor = p;
  // The rectangle starts empty and nothing is drawn yet; the first move draws the outline and sets
  // m_drawn.
  m_rect = RECT{p.x, p.y, p.x, p.y};
  ShowExtent(view);
}

void CRubberRectTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!m_dragging) return;
  POINT p = point;
  view->DeviceToLogical(&p, 1);
  // The status bar gets the pointer's own position, while the rectangle below uses the point
  // snapped to the grid.
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowCursorPosition(p.x, p.y);
  // The erase recomputes its pixels from m_rect, so it has to come before m_rect takes its new
  // value.
  if (m_drawn) DrawShapeOnWindow(view);  // erase
  m_drawn = false;
  POINT d = point;
  view->TrackRulers(&d, false);
  view->DeviceToLogical(&d, 1);
  view->SnapToGrid(&d);
  m_rect = RubberRectFor(m_shapeMode, m_anchor, d);
  DrawShapeOnWindow(view);
  m_drawn = true;
  ShowExtent(view);
}

// Takes the outline off the window, gives back the capture and leaves m_rect normalised for the
// button-up handlers. A call without a drag changes nothing.
void CRubberRectTool::EndDrag(CPlotView* view)
{
  if (!m_dragging) return;
  if (m_drawn) DrawShapeOnWindow(view);
  m_drawn = false;
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowObjectInfo(nullptr);
  m_rect = Normalised(m_rect);
  if (CWnd::GetCapture() == view) ReleaseCapture();
  m_dragging = false;
}

void CRubberRectTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  // The outline and the capture must be dealt with first, while the tool still exists.
  if (key == VK_ESCAPE && m_dragging) EndDrag(view);
  CTool::OnKeyDown(view, key, repeat, flags);  // Esc ends the tool: nothing of it may be used after
}

void CRubberRectTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  // Drawn only while the outline counts as visible: the next erase inverts these pixels and would
  // leave a stray outline if they were missing.
  if (m_drawn) DrawShape(view, hdc);
}

// ---------------------------------------------------------------------------

int SelectObjectsInRect(CDisplayList* list, const RECT& r, bool refine)
{
  if (!list) return 0;
  // Bit 0 follows g_partialSel and the other two bits are fixed, so mode is 18 or 19.
  const int mode = 2 | (g_partialSel ? 1 : 0) | 0x10;
  const int changed = list->SelectInRect(&r, mode, refine);
  if (changed)
    if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowSelectionCount();
  return changed;
}

CBlockSelectTool::CBlockSelectTool(bool refine)
    : CRubberRectTool(TOOL_BLOCK_SELECT, RUBBER_RECT, RUBBER_PEN_DOT), m_refine(refine)
{
  m_hCursor = LoadToolCursor(IDC_TOOL_BLOCK_SELECT);
}

void CBlockSelectTool::OnLButtonDown(CPlotView* view, UINT flags, POINT point)
{
  CRubberRectTool::OnLButtonDown(view, flags, point);
  POINT page = point;
  view->DeviceToLogical(&page, 1);
  const InsetRecord* inset = ActiveInsetOf(DocOf(view));
  // Decided once, by the unsnapped press point. With an active inset a drag begun outside its
  // frame selects nothing on release; without an inset this is true.
  m_insideInset = !inset || inset->FrameContains(GPOINT{static_cast<double>(page.x), static_cast<double>(page.y)});
}

void CBlockSelectTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_dragging) return;
  EndDrag(view);
  if (m_insideInset) {
    RECT r = m_rect;
    // within the active inset the rectangle is laid over the map it shows
    if (const InsetRecord* inset = ActiveInsetOf(DocOf(view))) {
      CAffine2D toContent;
      // If the transform cannot be inverted, the page rectangle is used as it is.
      if (inset->contentTransform.Invert(&toContent)) {
        GPOINT c[2] = {{double(r.left), double(r.top)}, {double(r.right), double(r.bottom)}};
        c[0] = toContent.Apply(c[0]);
        c[1] = toContent.Apply(c[1]);
        // The inverse may swap the corners, so they are sorted again before rounding.
        r = RECT{static_cast<LONG>(std::lround(std::min(c[0].x, c[1].x))),
                 static_cast<LONG>(std::lround(std::min(c[0].y, c[1].y))),
                 static_cast<LONG>(std::lround(std::max(c[0].x, c[1].x))),
                 static_cast<LONG>(std::lround(std::max(c[0].y, c[1].y)))};
      }
    }
    SelectObjectsInRect(ActiveList(DocOf(view)), r, m_refine);
  }
  if (!m_repeat) EndTool(view, this);
}

bool CBlockSelectTool::OnCommand(CPlotView* view, UINT id) { return KeepOrEnd(view, this, id); }

CZoomRectTool::CZoomRectTool() : CRubberRectTool(TOOL_ZOOM_RECT, RUBBER_RECT, RUBBER_PEN_DOT)
{
  m_hCursor = LoadToolCursor(252);
}

void CZoomRectTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_dragging) return;
  EndDrag(view);
  // A click without a drag, or a rectangle with no width or height, neither zooms nor opens an
  // undo scope.
  if (m_rect.left < m_rect.right && m_rect.top < m_rect.bottom) {
    CUndoScope undo(7305);
    // a rectangle over the active inset's frame zooms the map inside it:
    // what the rectangle covers fills the frame
    InsetRecord* inset = ActiveInsetOf(DocOf(view));
    // Without an inset the reference is bound to m_rect just to have a target; the inset test
    // below keeps it out of the comparison.
    const RECT& frame = inset ? inset->FrameBounds() : m_rect;
    // Touching edges count as overlap: a rectangle ending at 100 meets a frame that starts at 100.
    if (inset && m_rect.left <= frame.right && frame.left <= m_rect.right && m_rect.top <= frame.bottom &&
        frame.top <= m_rect.bottom) {
      CAffine2D* transform = nullptr;
      double scale = 1.0;
      // Fills in the transform and scale that the zoom call then works with.
      GetInsetFitScale(inset, m_rect, view, false, &transform, &scale);
      view->ZoomToRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, true, true, &scale, transform);
    } else {
      view->ZoomToRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, true, false, nullptr, nullptr);
    }
    undo.End(true);
  }
  if (!m_repeat) EndTool(view, this);
}

bool CZoomRectTool::OnCommand(CPlotView* view, UINT id)
{
  // the tool's own command ends it without starting another
  if (static_cast<int>(id) == GetToolId()) {
    EndTool(view, this);
    return false;
  }
  return KeepOrEnd(view, this, id);
}

void StartBlockSelectTool(bool refine) { Push(new CBlockSelectTool(refine)); }
void StartZoomRectTool() { Push(new CZoomRectTool); }

// Hands a press that has already happened to a new block selection tool, so the drag carries on
// without a second click.
void StartBlockSelectFromPress(CPlotView* view, UINT flags, POINT pressPoint)
{
  CPlotDoc* doc = DocOf(view);
  if (!doc) return;
  auto* tool = new CBlockSelectTool(false);
  doc->PushTool(tool);
  // The press is passed on only if the new tool really is the current one; until then the pointer
  // is just compared, not used.
  if (doc->GetCurrentTool() == tool) tool->OnLButtonDown(view, flags, pressPoint);
}
