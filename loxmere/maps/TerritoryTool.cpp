// The Add to Territory tool.
#include "maps/TerritoryTool.h"

#include <cstdlib>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "tools/ToolFeedback.h"
#include "win/messages.h"

namespace {

constexpr int kTipOffset = 12;
constexpr int kTipMargin = 1;
constexpr int kTipHeight = 12;
constexpr UINT kToolCursor = 280, kTipCursor = 279;

// The width of a tip text in the 12-pixel tip font (about 0.6 of the height
// a character).
SIZE TipTextSize(const std::string& text)
{
  // An estimate that measures no font: 7 pixels a character plus 4. Three characters give a box 25
  // wide and 14 high.
  return SIZE{static_cast<LONG>(text.size() * 7 + 4), kTipHeight + 2};
}

}  // namespace

RECT TerritoryTipLayout::Place(const RECT& area, POINT cursor, SIZE text, int margin)
{
  int x = cursor.x;
  // The offset counts twice on the first call, here and again below. With the cursor at x = 100
  // and an offset of 12, the tip's point is 124 at first and 112 on the next call.
  if (first) {
    x += offset;
    first = false;
  }
  // Right and bottom are exclusive in a RECT, so the last pixel inside is one less.
  const RECT client{area.left, area.top, area.right - 1, area.bottom - 1};
  const int distance = std::abs(offset);
  // Between the two limits neither branch runs and the side stays as it was, so the tip does not
  // jump back and forth. In a client area 400 wide with a text of 50, the tip goes left from x =
  // 349 and right again from x = 50.
  if (x >= client.right - text.cx) {
    offset = -distance;
    rightAligned = true;
  } else if (client.left + text.cx >= x) {
    offset = distance;
    rightAligned = false;
  }
  x += offset;
  if (client.top + distance >= cursor.y)
    topAligned = true;
  else if (cursor.y >= client.bottom - distance)
    topAligned = false;
  RECT box;
  // The box extends by the margin past the cursor's point. For y = 100, a height of 14 and a
  // margin of 1, it spans 86 to 101 above the cursor or 99 to 114 below it.
  box.top = topAligned ? cursor.y - margin : cursor.y - text.cy;
  box.bottom = topAligned ? cursor.y + text.cy : cursor.y + margin;
  box.left = rightAligned ? x - text.cx : x - margin;
  box.right = rightAligned ? x + margin : x + text.cx;
  return box;
}

CAddToTerritoryTool::CAddToTerritoryTool() : CTool(TOOL_TERRITORY)
{
  RegisterToolCursors();
  m_toolCursor = LoadToolCursor(kToolCursor);
  m_tipCursor = LoadToolCursor(kTipCursor);
  SetCursor(m_toolCursor);
  // The undo step opens with the tool and is closed by the destructor, so the tool's lifetime
  // decides which clicks belong together.
  BeginUndo(7328);  // "Map": every click of this tool
}

CAddToTerritoryTool::~CAddToTerritoryTool()
{
  // Legends and the document's modified flag wait until the tool ends; a click itself redraws just
  // the object's area.
  if (m_changed) {
    if (PlotLayer* layer = GetCurrentActiveLayer())
      RefreshLayerLegends(layer);
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      doc->SetModifiedFlag(true);
  }
  EndUndo(m_changed);
  RemoveTip();
  if (m_captured)
    ReleaseCapture();
}

void CAddToTerritoryTool::RemoveTip()
{
  m_tipText.clear();
  m_tipRect = RECT{0, 0, 0, 0};
  // The window is hidden, not destroyed, and ShowTip uses it again.
  if (m_tip && m_tip->GetSafeHwnd())
    m_tip->ShowWindow(SW_HIDE);
}

void CAddToTerritoryTool::ShowTip(CPlotView* view, POINT point, const std::string& text)
{
  // With the capture, mouse moves outside the view still arrive, so OnMouseMove can take the tip
  // away when the cursor leaves.
  if (!m_captured) {
    view->SetCapture();
    m_captured = true;
  }
  if (GetCursor() != m_tipCursor)
    SetCursor(m_tipCursor);
  RECT client{0, 0, 0, 0};
  view->GetClientRect(&client);
  m_tipText = text;
  const std::string shown = " " + text + " ";
  // The size is that of the padded text, while m_tipText keeps the bare one: "Lot 7" is measured
  // as 7 characters, 53 pixels.
  m_tipRect = m_layout.Place(client, point, TipTextSize(shown), kTipMargin);
  if (!m_tip) {
    m_tip = std::make_unique<CStatic>();
    // Created without WS_VISIBLE, so the tip appears only through the ShowWindow below, once text
    // and place are set.
    m_tip->Create(shown.c_str(), WS_CHILD | WS_BORDER, m_tipRect, view);
  }
  if (m_tip->GetSafeHwnd()) {
    m_tip->SetWindowText(shown.c_str());
    m_tip->MoveWindow(&m_tipRect);
    m_tip->ShowWindow(SW_SHOW);
  }
}

void CAddToTerritoryTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE)
    RemoveTip();
  CTool::OnKeyDown(view, key, repeat, flags);  // Esc ends the tool: nothing of it after this
}

void CAddToTerritoryTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  // after the first move the rulers follow, the view drawn again at once
  // when one of them changed
  if (!m_firstMove) {
    // TrackRulers gets a pointer to this copy, so the picking below works with the original point.
    POINT at = point;
    if (view->TrackRulers(&at, false))
      view->RedrawNow();
  }
  m_firstMove = false;
  DisplayObject* o = PickObject(view, point, false);
  if (!o || !o->IsBoundaryObject()) {
    RemoveTip();
    if (m_captured) {
      ReleaseCapture();
      // Must be cleared along with the release, or ShowTip would not capture again over the next
      // object.
      m_captured = false;
    }
    return;
  }
  DL_Text* pid = o->GetPIDLabel();
  const std::string text = pid && !pid->m_text.IsEmpty() ? std::string(static_cast<const char*>(pid->m_text)) : "Unknown";
  ShowTip(view, point, text);
}

void CAddToTerritoryTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  DisplayObject* o = PickObject(view, point, false);
  if (!o || !o->IsBoundaryObject())
    return;  // empty map or a label: the tool stays
  TerritoryMapData* d = ActiveTerritoryData(true);
  // Without a valid active territory the click assigns nothing, but it still ends a tool that is
  // not persistent.
  if (d && d->index >= 0 && d->index < d->numTerritories && o->ValueRef()) {
    // Recorded before the first change alone; m_changed is set further down, so later clicks of
    // the same tool skip this.
    if (!m_changed)
      RecordUndoTerritoryMarker();
    // every such click counts, even one on an object already in the
    // territory
    SetObjectTerritory(o, d->index, true);
    m_changed = true;
    MarkTerritoryStatisticsStale();
    if (const auto refresh = GetTerritoryManagerHooks().refresh)
      refresh(true);
    RECT bounds = o->m_bounds;
    view->InvalidateLogicalRect(&bounds);
  }
  // The tip goes first and EndSelf last, so no member is used once the tool has ended.
  if (!GetRepeat()) {
    RemoveTip();
    EndSelf(__LINE__);
  }
}

bool CAddToTerritoryTool::OnCommand(CPlotView*, UINT commandId)
{
  if (commandId == ID_KEEP_TOOL) {
    SetRepeat(true);
    return true;
  }
  EndSelf(__LINE__);
  // Computed from the argument alone, since the tool has already ended itself.
  return commandId != TOOL_TERRITORY;
}

bool CanAddToTerritory()
{
  PlotLayer* layer = GetCurrentActiveLayer();
  TerritoryMapData* d = ActiveTerritoryData(true);
  return d && layer && !layer->IsLocked() && layer->GetLinkedWorksheet() && d->index >= 0 &&
         d->index < d->numTerritories;
}

void StartAddToTerritoryTool()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc || !CanAddToTerritory())
    return;
  auto* tool = new CAddToTerritoryTool;
  // A refused tool is deleted here, and its destructor closes the undo step that its constructor
  // opened.
  if (!doc->PushTool(tool))
    delete tool;
}
