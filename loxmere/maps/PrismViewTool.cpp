/*
 * Turns mouse drags over a prism map's picture into a new view for that map. BeginDrag takes the
 * starting view and the scene box from the layer's record, UpdateView derives the current view and
 * the eight projected corners from the anchor and the latest mouse point, and DrawFeedback paints
 * those corners. The record stays untouched until EndDrag, which writes the view into a copy and
 * installs it under one undo step. The flags m_rotating and m_eye tell which drag runs; with both
 * false, mouse moves and feedback do nothing.
 */
#include "maps/PrismViewTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMap.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "view/DrawingContexts.h"

namespace {

constexpr int kRotateUndoName = 7301;

const PrismMapData* RecordOf(PlotLayer* layer)
{
  return layer ? static_cast<const PrismMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PRISM)) : nullptr;
}

}  // namespace

PlotLayer* PrismViewLayer()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return RecordOf(layer) ? layer : nullptr;
}

bool CanStartPrismViewTool()
{
  PlotLayer* layer = PrismViewLayer();
  return layer && !layer->IsLocked();
}

bool StartPrismViewTool()
{
  if (!CanStartPrismViewTool()) return false;
  auto* tool = new CPrismViewTool;
  // A refused push leaves the tool with this function, which therefore deletes it.
  if (!GetCurrentPlotDoc()->PushTool(tool)) {
    delete tool;
    return false;
  }
  return true;
}

CPrismViewTool::CPrismViewTool() : CTool(TOOL_PRISM_VIEW) {}

// Returns false, with neither drag flag set, when the layer has no prism record or the point falls
// outside the picture.
bool CPrismViewTool::BeginDrag(CPlotView* view, POINT point, bool rotating)
{
  PlotLayer* layer = PrismViewLayer();
  const PrismMapData* rec = RecordOf(layer);
  if (!rec) return false;
  POINT page = point;
  view->DeviceToLogical(&page, 1);
  PrismPictureInfo info;
  if (GetPrismPictureInfo(layer, &info))
    m_picture = info.imageRect;
  else
    m_picture = {static_cast<double>(rec->viewRect.left), static_cast<double>(rec->viewRect.top),
                 static_cast<double>(rec->viewRect.right), static_cast<double>(rec->viewRect.bottom)};
  if (!(page.x >= m_picture.left && page.x <= m_picture.right && page.y >= m_picture.top && page.y <= m_picture.bottom))
    return false;
  m_rotating = rotating;
  m_eye = !rotating;
  m_anchor = m_point = page;
  m_start = {rec->rotation, rec->tilt, rec->distance, (rec->flags & PRISM_PERSPECTIVE) != 0};
  m_current = m_start;
  // A view rectangle from 100 to 300 gives a box from 99 to 301. UpdateView widens the height in
  // the same way, from -1 to m_sceneHeight + 1.
  m_box = {rec->viewRect.left - 1.0, rec->viewRect.top - 1.0, rec->viewRect.right + 1.0, rec->viewRect.bottom + 1.0};
  m_sceneHeight = rec->viewValue4;
  m_scalePercent = rec->percent;
  // the mouse stays with the view until the button is released, and the
  // selection's handles stay out of the picture meanwhile
  view->SetCapture();
  m_captured = view;
  ShowHandles(false);
  // The point still equals the anchor here, so this first call fills the corners for the unchanged
  // view before anything is painted.
  UpdateView(view);
  view->Invalidate(FALSE);
  return true;
}

// Works from the starting view and the whole move since the anchor, not from the previous step, so
// rounding to whole degrees does not add up during a drag.
void CPrismViewTool::UpdateView(CPlotView* view)
{
  RECT client;
  view->GetClientRect(&client);
  SIZE s{std::max(client.right - client.left, client.bottom - client.top), 0};
  view->DeviceToLogicalSize(&s, 1);
  // With f = 900, a move of 90 to the right turns the view by 180 / 900 * 90 = 18 degrees.
  const double f = std::abs(s.cx);
  m_current = PrismViewAfterDrag(m_rotating, f, m_point.x - m_anchor.x, m_point.y - m_anchor.y, m_start);
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    char text[64];
    if (m_rotating)
      std::snprintf(text, sizeof text, "Rot=%d\xC2\xB0, Tilt=%d\xC2\xB0", static_cast<int>(m_current.rotation),
                    static_cast<int>(m_current.tilt));
    else
      std::snprintf(text, sizeof text, "Eye Dist=%d%%", static_cast<int>(m_current.eyeDistance));
    bar->SetPaneTextNow(2, text);
  }
  // The status text is already up to date at this point; only the corners keep their earlier
  // values.
  if (m_box.right <= m_box.left || m_box.bottom <= m_box.top) return;
  double scale = 0;
  GRECT extent;
  CMatrix4x4 m;
  ComputePrismViewExtent(&m_box, m_current.perspective, m_sceneHeight, m_current.rotation, m_current.tilt,
                         m_current.eyeDistance, m_scalePercent, &scale, &extent, &m);
  // The picture the new view gets: centred on the scene, its size from the
  // extent and the scale, as the render lays it out.
  const double cx = (m_box.left + m_box.right) / 2, cy = (m_box.top + m_box.bottom) / 2;
  const double pw = (extent.right - extent.left) * scale, ph = (extent.top - extent.bottom) * scale;
  CBox3D b{m_box.left, m_box.right, m_box.top, m_box.bottom, -1.0, m_sceneHeight + 1.0};
  GPOINT3 corners[8];
  b.GetCorners(corners);
  GPOINT projected[8];
  m.TransformPoints3D(corners, projected, 8);
  RectSetEmpty(&m_feedback);
  // Maps each point from the extent to the page. The extent's y runs up and the page's runs down,
  // so extent.bottom lands on cy + ph / 2. With cx = 500 and pw = 400, a point halfway across the
  // extent gets x = 300 + 0.5 * 400 = 500.
  for (int i = 0; i < 8; ++i) {
    const double x = cx - pw / 2 + (projected[i].x - extent.left) / (extent.right - extent.left) * pw;
    const double y = cy + ph / 2 - (projected[i].y - extent.bottom) / (extent.top - extent.bottom) * ph;
    m_corners[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    RectExtendByPoint(&m_corners[i], &m_feedback);
  }
}

void CPrismViewTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!m_rotating && !m_eye) return;
  POINT page = point;
  view->DeviceToLogical(&page, 1);
  m_point = page;
  UpdateView(view);
  view->Invalidate(FALSE);
}

void CPrismViewTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  // A left press during either drag is ignored, so the anchor and the starting view stay as they
  // were.
  if (m_eye || m_rotating) return;
  BeginDrag(view, point, true);
}

void CPrismViewTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  EndDrag(view, true, !m_repeat);
}

bool CPrismViewTool::OnRButtonDown(CPlotView* view, UINT, POINT point)
{
  if (m_rotating) return false;
  BeginDrag(view, point, false);
  return false;
}

bool CPrismViewTool::OnRButtonDblClk(CPlotView* view, UINT flags, POINT point) { return OnRButtonDown(view, flags, point); }

bool CPrismViewTool::OnRButtonUp(CPlotView* view, UINT, POINT)
{
  // A right release while the left button rotates must not end that rotation.
  if (m_eye) EndDrag(view, true, !m_repeat);
  return false;
}

void CPrismViewTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == 27) {
    // The pop may end the tool, so the method returns without touching a member.
    EndDrag(view, false, true);
    return;
  }
  CTool::OnKeyDown(view, key, repeat, flags);
}

bool CPrismViewTool::OnCommand(CPlotView* view, UINT commandId)
{
  if (commandId == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  // Other commands drop the drag and pop the tool; the result below depends on the parameter
  // alone, not on the tool.
  EndDrag(view, false, true);
  return commandId != TOOL_PRISM_VIEW;
}

void CPrismViewTool::EndDrag(CPlotView* view, bool apply, bool pop)
{
  const bool dragging = m_rotating || m_eye;
  // Cleared before the record changes, so a repaint set off below finds no drag and draws no wire
  // box.
  m_rotating = m_eye = false;
  PlotLayer* layer = PrismViewLayer();
  const PrismMapData* rec = RecordOf(layer);
  if (dragging && apply && rec) {
    CUndoStepGuard guard;
    BeginUndo(kRotateUndoName);
    // The edits go into a copy, so the installed record keeps the old view until
    // InstallLayerRecord replaces it.
    auto* copy = new PrismMapData;
    copy->CopyFrom(*rec);
    copy->rotation = static_cast<WORD>(m_current.rotation);
    copy->tilt = static_cast<WORD>(m_current.tilt);
    copy->distance = static_cast<WORD>(m_current.eyeDistance);
    copy->flags = static_cast<WORD>(m_current.perspective ? (copy->flags | PRISM_PERSPECTIVE)
                                                          : (copy->flags & ~PRISM_PERSPECTIVE));
    FreePrismImageCache(layer);
    ComputePrismHeights(layer, copy, false, 0);
    InstallLayerRecord(layer, copy, MAP_PRISM);
    EndUndo(true);
    if (CPlotDoc* doc = layer->GetDocument()) doc->InvalidateViews(nullptr);
  } else if (dragging && view) {
    view->Invalidate(FALSE);
  }
  // Null when no drag began, and then neither the capture nor the handles need restoring.
  if (m_captured) {
    ReleaseCapture();
    m_captured = nullptr;
    ShowHandles(true);
  }
  if (dragging)
    if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowSelectionCount();
  if (pop) EndSelf(__LINE__);
}

void CPrismViewTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  if (!hdc || (!m_rotating && !m_eye)) return;
  POINT d[8];
  // Converted in a copy, because m_corners must stay in page units for the next paint.
  std::copy(m_corners, m_corners + 8, d);
  view->LogicalToDevice(d, 8);
  CHdcGDC dc(hdc);
  dc.SetLineColor(0xFF0000);
  dc.SetLineStyle(IMA_LS_SOLID);
  auto line = [&](int a, int b) {
    GPOINT seg[2] = {{static_cast<double>(d[a].x), static_cast<double>(d[a].y)},
                     {static_cast<double>(d[b].x), static_cast<double>(d[b].y)}};
    dc.Polyline(seg, 2);
  };
  // Draws the twelve edges: two rings of four and the four lines joining them. For i = 3 these are
  // 3-0, 7-4 and 3-7, which needs the corners listed ring by ring in matching order.
  for (int i = 0; i < 4; ++i) {
    line(i, (i + 1) % 4);
    line(4 + i, 4 + (i + 1) % 4);
    line(i, i + 4);
  }
}
