/*
 * Turns mouse and keyboard input into new areas, curves or a measured distance. CLineInputTool
 * passes events to its CLineCapture, and Handle evaluates the results: a finished line goes to the
 * derived tool's OnLineFinished, and the tool is then removed unless it is being kept. The derived
 * tools differ in cursor, options and tension and leave the creation to MakeDrawnArea or
 * MakeDrawnCurve. Since EndTool deletes the tool, no member may be touched after a call to Handle
 * or EndTool.
 */
#include "tools/DrawingTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Geometry.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "tools/ToolFeedback.h"

namespace {
// Single receiver of measuring results; null means nobody is listening.
MeasureResultHook g_measureHook = nullptr;

// Removes and deletes the tool only while it is the document's current one, so a tool covered or
// already replaced by another isn't popped by mistake. Without a view the current document is
// used.
void EndTool(CPlotView* view, CTool* tool)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  if (doc && doc->GetCurrentTool() == tool) delete doc->PopTool();
}

// Allocates room for extra points behind the copied ones and leaves that room uninitialised.
// Returns null when memory runs out.
GPOINT* CopyToBlock(const std::vector<GPOINT>& v, size_t extra)
{
  auto* block = static_cast<GPOINT*>(std::malloc((v.size() + extra) * sizeof(GPOINT)));
  if (!block) return nullptr;
  std::memcpy(block, v.data(), v.size() * sizeof(GPOINT));
  return block;
}

// The union of two page rectangles of either orientation.
void Join(RECT* into, const RECT& r)
{
  // The orientation of into decides which way top and bottom grow, and the result keeps it. For
  // top 100 and bottom 0, joining a rectangle with top 20 and bottom 150 gives top 150 and bottom
  // 0.
  const bool yUp = into->top >= into->bottom;
  into->left = std::min({into->left, r.left, r.right});
  into->right = std::max({into->right, r.left, r.right});
  if (yUp) {
    into->top = std::max({into->top, r.top, r.bottom});
    into->bottom = std::min({into->bottom, r.top, r.bottom});
  } else {
    into->top = std::min({into->top, r.top, r.bottom});
    into->bottom = std::max({into->bottom, r.top, r.bottom});
  }
}

// A drawn ring as a new area of the active layer (one stored orientation),
// one undo step "Creation"; 5116 when it encloses nothing.
void MakeDrawnArea(CPlotView* view, std::vector<GPOINT> v, int command, WORD options, double tension)
{
  CPlotDoc* doc = view->GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || v.empty()) return;
  // The ring is stored closed, with its first vertex repeated at the end. A triangle therefore has
  // 4 vertices, the least accepted below.
  if (v.back().x != v.front().x || v.back().y != v.front().y) v.push_back(v.front());
  const double area = PolygonSignedArea(v.data(), static_cast<int>(v.size()));
  if (area == 0 || v.size() < 4) {
    ReportError(5116);
    return;
  }
  // A ring with negative signed area is turned round, so drawn areas are stored with a positive
  // one whichever way the user went. First and last vertex are equal, so the ring stays closed.
  if (area < 0) std::reverse(v.begin(), v.end());
  LINEBUNDLE line;
  FILLBUNDLE fill;
  doc->GetDefaultLine(&line);
  doc->GetDefaultFill(&fill);
  // Opened after the checks, so a rejected ring starts no undo step.
  CUndoScope undo(7312);
  DL_Area* a = CreateAreaObject(layer->GetDisplayList(), command, options, tension, CopyToBlock(v, 0),
                                static_cast<int>(v.size()), nullptr, 1, &line, &fill, 3);
  undo.End(a != nullptr);
  if (a) doc->SetModifiedFlag(true);
}

// A drawn line as a new curve of the active layer, one undo step "Creation".
// With a measured text the curve gets it as its primary label, placed at the
// curve's end along the line.
void MakeDrawnCurve(CPlotView* view, const std::vector<GPOINT>& v, WORD options, double tension,
                    const char* measured = nullptr)
{
  CPlotDoc* doc = view->GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || v.size() < 2) return;
  LINEBUNDLE line;
  doc->GetDefaultLine(&line);
  CUndoScope undo(7312);
  if (!measured) {
    DL_Curve* c = CreateCurveObject(layer->GetDisplayList(), options, tension, CopyToBlock(v, 1),
                                    static_cast<int>(v.size()), &line, nullptr, 3);
    undo.End(c != nullptr);
    if (c) doc->SetModifiedFlag(true);
    return;
  }
  DL_Curve* c = CreateCurveObject(layer->GetDisplayList(), options, tension, CopyToBlock(v, 1),
                                  static_cast<int>(v.size()), &line, nullptr, 1);
  if (c) {
    // Starts with the curve's own bounds and grows by the label's, so one invalidation covers
    // both. Join is used because the rectangles may have top above or below bottom.
    RECT dirty = c->m_bounds;
    SetIDLabel(nullptr, c, measured, true, false, &dirty);
    if (DL_Text* label = c->GetPIDLabel()) {
      c->PlaceLabel(label, 0x20 | 0x100, &dirty);
      Join(&dirty, label->m_bounds);
    }
    if (dirty.left != dirty.right || dirty.top != dirty.bottom) doc->InvalidateViews(&dirty);
    doc->RefreshAffectedLayers(layer, false, false, true, nullptr, false, false, false, false);
    doc->SetModifiedFlag(true);
  }
  undo.End(c != nullptr);
}
}  // namespace

// Returns the earlier hook so that a caller can put it back.
MeasureResultHook SetMeasureResultHook(MeasureResultHook hook)
{
  MeasureResultHook previous = g_measureHook;
  g_measureHook = hook;
  return previous;
}

CLineInputTool::CLineInputTool(int id) : CTool(id), m_capture(id) {}

// Anything but kContinue ends the entry. Only a finished line with vertices reaches
// OnLineFinished, but a cancelled or empty one ends the tool as well unless it is kept. The
// vertices are taken out of the capture first, which leaves the derived class its own copy to
// consume.
void CLineInputTool::Handle(CPlotView* view, CLineCapture::Result result)
{
  if (result == CLineCapture::kContinue) return;
  std::vector<GPOINT> vertices = m_capture.TakeVertices();
  const bool keep = m_repeat;
  if (result == CLineCapture::kFinished && !vertices.empty()) OnLineFinished(view, std::move(vertices));
  if (!keep) EndTool(view, this);  // nothing of the tool after this
}

// The first click only begins the capture; later ones are judged by it and may finish the line.
void CLineInputTool::OnLButtonDown(CPlotView* view, UINT flags, POINT point)
{
  if (!m_capture.IsActive()) {
    m_capture.Begin(view, flags, point);
    return;
  }
  Handle(view, m_capture.OnLButtonDown(view, flags, point));
}

void CLineInputTool::OnLButtonDblClk(CPlotView* view, UINT flags, POINT point)
{
  Handle(view, m_capture.OnLButtonDblClk(view, flags, point));
}

void CLineInputTool::OnMouseMove(CPlotView* view, UINT flags, POINT point) { m_capture.OnMouseMove(view, flags, point); }

bool CLineInputTool::OnRButtonDown(CPlotView* view, UINT flags, POINT point)
{
  if (!m_capture.IsActive()) return true;
  // Set before Handle, which may delete the tool. The result tells an unused click (true) from one
  // the capture has consumed (false).
  m_rightDefault = false;
  Handle(view, m_capture.OnRButtonDown(view, flags, point));
  return false;
}

void CLineInputTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (!m_capture.IsActive()) {
    CTool::OnKeyDown(view, key, repeat, flags);
    return;
  }
  Handle(view, m_capture.OnKeyDown(view, key, repeat, flags));
}

bool CLineInputTool::OnCommand(CPlotView* view, UINT id)
{
  if (id == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  // Worked out before EndTool deletes the tool. Handle isn't called on this path, so an unfinished
  // line creates no object.
  const bool own = id == OwnCommand() || static_cast<int>(id) == GetToolId();
  if (m_capture.IsActive()) m_capture.Cancel(view);
  EndTool(view, this);
  return !own;
}

void CLineInputTool::OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (m_capture.IsActive()) {
    m_capture.OnKeyUp(view, key, flags);
    return;
  }
  CTool::OnKeyUp(view, key, repeat, flags);
}

void CLineInputTool::OnLButtonUp(CPlotView* view, UINT flags, POINT point) { m_capture.OnLButtonUp(view, flags, point); }

void CLineInputTool::DrawFeedback(CPlotView* view, HDC hdc) { m_capture.DrawFeedback(view, hdc); }

void CLineInputTool::OnWindowMessage(CPlotView* view, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Timer first, capture loss second, because Handle may delete the tool and has to be the last
  // step. For WM_CAPTURECHANGED, lParam is the window gaining the mouse; when that is the view
  // itself, nothing was lost.
  if (message == WM_TIMER && m_capture.IsActive()) m_capture.OnTimer(view, wParam);
  // another window took the mouse (or it was let go): the line is finished
  // with what was entered
  if (message == WM_CAPTURECHANGED && m_capture.IsActive() && reinterpret_cast<HWND>(lParam) != view->GetSafeHwnd())
    Handle(view, m_capture.OnCaptureLost(view));
}

// ---------------------------------------------------------------------------

CAreaTool::CAreaTool(int id) : CLineInputTool(id) { m_hCursor = LoadToolCursor(270); }

void CAreaTool::OnLineFinished(CPlotView* view, std::vector<GPOINT> v)
{
  MakeDrawnArea(view, std::move(v), GetToolId(), 0, 1.0);
}

CCurveTool::CCurveTool(int id) : CLineInputTool(id) { m_hCursor = LoadToolCursor(id == TOOL_MEASURE_DISTANCE ? 269 : 271); }

void CCurveTool::OnLineFinished(CPlotView* view, std::vector<GPOINT> v)
{
  // Measuring reports the text and length to the hook and draws a curve only if
  // g_saveLineAfterMeasuring is set, with the text as its label. The string passed to the hook
  // belongs to the tool, which may be deleted soon after, so a hook that wants to keep it must
  // copy it.
  if (GetToolId() == TOOL_MEASURE_DISTANCE) {
    m_lastMeasure = Capture().GetLengthText();
    m_lastLength = Capture().GetLength();
    if (g_measureHook) g_measureHook(m_lastMeasure.c_str(), m_lastLength);
    if (g_saveLineAfterMeasuring) MakeDrawnCurve(view, v, 0, 1.0, m_lastMeasure.c_str());
    return;
  }
  MakeDrawnCurve(view, v, 0, 1.0);
}

CSplineCurveTool::CSplineCurveTool(int id) : CLineInputTool(id)
{
  m_hCursor = LoadToolCursor(265);
  MutableCapture().SetSpline(false);
}

void CSplineCurveTool::OnLineFinished(CPlotView* view, std::vector<GPOINT> v)
{
  // Option 1 goes with the capture's current tension, where the plain curve tool passes 0 and 1.0.
  // The entered points are stored, not the drawn spline.
  MakeDrawnCurve(view, v, 1, CLineCapture::Tension());
}

CSplineAreaTool::CSplineAreaTool(int id) : CLineInputTool(id)
{
  m_hCursor = LoadToolCursor(264);
  MutableCapture().SetSpline(true);
}

void CSplineAreaTool::OnLineFinished(CPlotView* view, std::vector<GPOINT> v)
{
  // Under any other id the tool takes the input but makes no area.
  if (GetToolId() == TOOL_SPLINE_AREA) MakeDrawnArea(view, std::move(v), TOOL_SPLINE_AREA, 1, CLineCapture::Tension());
}

// The tool has to come from new, since EndTool deletes what it pops from the document. Without a
// current document nothing is started.
void StartSplineCurveTool(int id)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->PushTool(new CSplineCurveTool(id));
}

void StartSplineAreaTool(int id)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->PushTool(new CSplineAreaTool(id));
}

void StartAreaTool(int id)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->PushTool(new CAreaTool(id));
}

// Also starts measuring, when id is TOOL_MEASURE_DISTANCE.
void StartCurveTool(int id)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->PushTool(new CCurveTool(id));
}
