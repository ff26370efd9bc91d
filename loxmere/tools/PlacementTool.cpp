/*
 * Lets the user place a rectangle of fixed size by mouse, as a blocking call. PlaceRectangleInView
 * pushes the tool and pumps messages in a loop; the handlers reached through that pump move the
 * outline until Finish or CanEnd sets m_finished, which ends the loop. The outline is erased by
 * drawing the same m_rect a second time, so m_rect may change only while m_drawn is false.
 */
#include "tools/PlacementTool.h"

#include <chrono>
#include <thread>

#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "win/messages.h"

const char* const kPlacementPrompt = "Click where the new object goes; Esc cancels";

CPlacementTool::CPlacementTool(int width, int height)
    : CRubberRectTool(TOOL_PLACEMENT, RUBBER_RECT, RUBBER_PEN_SOLID), m_width(width), m_height(height)
{
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
}

void CPlacementTool::CentreOn(CPlotView* view, POINT devicePoint)
{
  // The corner is snapped, not the centre: at width 100 a pointer at x 505 gives corner 455 before
  // the grid moves it. m_centre keeps the unsnapped pointer, which the status bar shows.
  POINT p = devicePoint;
  view->DeviceToLogical(&p, 1);
  POINT corner{p.x - m_width / 2, p.y - m_height / 2};
  view->SnapToGrid(&corner);
  m_rect = RECT{corner.x, corner.y, corner.x + m_width, corner.y + m_height};
  m_centre = p;
}

void CPlacementTool::Begin(CPlotView* view)
{
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->SetPaneTextNow(0, kPlacementPrompt);
  // the outline at once where the pointer is over the window
  POINT p{};
  if (!view || !GetCursorPos(&p))
    return;
  view->ScreenToClient(&p);
  RECT client{};
  view->GetClientRect(&client);
  if (p.x >= client.left && p.y >= client.top && p.x < client.right && p.y < client.bottom)
    MoveOutline(view, p);
}

void CPlacementTool::MoveOutline(CPlotView* view, POINT point)
{
  // The outline's state always matches the window: a painting of the view
  // in between (the status bar's repainting may bring one) restores the
  // picture and draws the outline only while it is shown.
  if (m_drawn) {
    // Must come before CentreOn, which overwrites the m_rect that the erasing draw needs.
    DrawShapeOnWindow(view);  // erase
    m_drawn = false;
  }
  POINT d = point;
  view->TrackRulers(&d, false);
  CentreOn(view, point);
  DrawShapeOnWindow(view);
  m_drawn = true;
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    bar->ShowCursorPosition(m_centre.x, m_centre.y);
    bar->ShowObjectInfo(&m_rect);
  }
}

void CPlacementTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  // The tool stays pushed until the waiting loop looks again, so messages arriving after the end
  // are dropped here.
  if (m_finished)
    return;
  RECT client{};
  view->GetClientRect(&client);
  if (point.x < client.left || point.y < client.top || point.x >= client.right || point.y >= client.bottom) {
    Finish(view, false);
    return;
  }
  m_dragging = true;
  MoveOutline(view, point);
}

void CPlacementTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  // The outline follows the pointer before the press too, so that the user
  // sees what is placed and where.
  if (m_finished)
    return;
  MoveOutline(view, point);
}

void CPlacementTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (m_dragging && !m_finished)
    Finish(view, true);
}

void CPlacementTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE) {
    Finish(view, false);
    return;
  }
  CTool::OnKeyDown(view, key, repeat, flags);  // space clicks, arrows move the pointer
}

bool CPlacementTool::OnCommand(CPlotView*, UINT) { return false; }

bool CPlacementTool::CanEnd()
{
  // Another tool taking over cancels the placement.
  m_finished = true;
  return true;
}

void CPlacementTool::Finish(CPlotView* view, bool placed)
{
  // The erase needs m_drawn still set and m_rect still unchanged.
  if (m_drawn && view)
    DrawShapeOnWindow(view);
  m_drawn = false;
  m_dragging = false;
  m_finished = true;
  m_placed = placed;
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    bar->ShowObjectInfo(nullptr);
    bar->SetPaneTextNow(0, bar->GetDefaultText().c_str());
  }
}

bool PlaceRectangleInView(CPlotDoc* doc, int width, int height, RECT* out)
{
  CPlotView* view = doc ? ViewShowingDocument(doc) : nullptr;
  if (!view) {
    // Right and bottom are derived from left and top, so odd sizes stay exact: width 101 gives -50
    // to 51.
    out->left = width / -2;
    out->top = height / -2;
    out->right = width + out->left;
    out->bottom = height + out->top;
    return true;
  }
  auto* tool = new CPlacementTool(width, height);
  if (!doc->PushTool(tool))
    return false;
  const HCURSOR oldCursor = doc->SetToolCursor(tool->GetCursor());
  view->SetCapture();
  AfxPumpMessages();
  tool->Begin(view);
  if (AfxModalAction action = AfxTakeModalAction())
    action(view);
  // A destroyed window ends the wait too; m_placed is then still false unless the release came
  // first.
  while (!tool->IsFinished() && view->GetSafeHwnd()) {
    AfxPumpMessages();
    if (!tool->IsFinished())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Both results are copied out before the tool is deleted below.
  const bool placed = tool->IsPlaced();
  const RECT rect = tool->GetRubberRect();
  if (doc->GetCurrentTool() == tool)
    delete doc->PopTool();
  if (CWnd::GetCapture() == view)
    ReleaseCapture();
  doc->SetToolCursor(oldCursor);
  // A cancelled placement leaves *out untouched.
  if (placed)
    *out = rect;
  return placed;
}
