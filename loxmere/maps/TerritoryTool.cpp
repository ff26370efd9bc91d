// The Add to Territory tool.
#include "maps/TerritoryTool.h"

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
#include "win/messages.h"

namespace {

constexpr int kTipOffset = 12;
constexpr int kTipMargin = 1;
constexpr int kTipHeight = 12;

// The width of a tip text in the 12-pixel tip font (about 0.6 of the height
// a character) with its margins.
SIZE TipTextSize(const std::string& text)
{
  return SIZE{static_cast<LONG>(text.size() * 7 + 2 * kTipMargin + 4), kTipHeight + 2 * kTipMargin + 2};
}

}  // namespace

RECT TerritoryTipRect(const RECT& client, POINT cursor, SIZE text, int offset, int margin)
{
  int left = cursor.x + offset;
  if (left + text.cx + margin > client.right)
    left = cursor.x - offset - text.cx;
  int bottom = cursor.y + offset + text.cy;
  if (bottom + margin > client.bottom)
    bottom = cursor.y - offset;
  return RECT{left, bottom - text.cy, left + text.cx, bottom};
}

CAddToTerritoryTool::CAddToTerritoryTool() : CTool(TOOL_TERRITORY)
{
  BeginUndo(7328);  // "Map": every click of this tool
}

CAddToTerritoryTool::~CAddToTerritoryTool()
{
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
  if (m_tip && m_tip->GetSafeHwnd())
    m_tip->ShowWindow(SW_HIDE);
}

void CAddToTerritoryTool::ShowTip(CPlotView* view, POINT point, const std::string& text)
{
  RECT client{0, 0, 0, 0};
  view->GetClientRect(&client);
  m_tipText = text;
  m_tipRect = TerritoryTipRect(client, point, TipTextSize(text), kTipOffset, kTipMargin);
  if (!m_tip) {
    m_tip = std::make_unique<CStatic>();
    m_tip->Create(text.c_str(), WS_CHILD | WS_BORDER, m_tipRect, view);
  }
  if (m_tip->GetSafeHwnd()) {
    m_tip->SetWindowText(text.c_str());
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
  DisplayObject* o = PickObject(view, point, false);
  if (!o || !o->IsBoundaryObject()) {
    RemoveTip();
    if (m_captured) {
      ReleaseCapture();
      m_captured = false;
    }
    return;
  }
  if (!m_captured) {
    view->SetCapture();
    m_captured = true;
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
  if (d && d->index >= 0 && d->index < d->numTerritories && o->ValueRef()) {
    if (!m_changed)
      RecordUndoTerritoryMarker();
    if (*o->ValueRef() != d->index) {
      SetObjectTerritory(o, d->index, true);
      m_changed = true;
      MarkTerritoryStatisticsStale();
      if (const auto refresh = GetTerritoryManagerHooks().refresh)
        refresh(true);
      RECT bounds = o->m_bounds;
      view->InvalidateLogicalRect(&bounds);
    }
  }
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
  return commandId != TOOL_TERRITORY;
}

bool CanAddToTerritory()
{
  PlotLayer* layer = GetCurrentActiveLayer();
  TerritoryMapData* d = ActiveTerritoryData(true);
  return d && layer->GetLinkedWorksheet() && d->index >= 0 && d->index < d->numTerritories;
}

void StartAddToTerritoryTool()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc || !CanAddToTerritory())
    return;
  auto* tool = new CAddToTerritoryTool;
  if (!doc->PushTool(tool))
    delete tool;
}
