// The map view's own commands: redraw, the view settings of the View menu,
// undo and redo of the document's journal, the map's properties and the
// add-regions switch.
#include <cstring>

#include "base/Undo.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"

void CPlotView::OnViewRedraw()
{
  m_redrawRequested = true;
  RedrawAll();
}

void CPlotView::OnAutoRedraw()
{
  m_autoRedraw = !m_autoRedraw;
  if (m_autoRedraw)
    InvalidateLogicalRect(nullptr);
}

void CPlotView::OnUpdateAutoRedraw(CCmdUI* ui) { ui->SetCheck(m_autoRedraw ? 1 : 0); }

void CPlotView::OnViewRulers()
{
  m_showFlags ^= SHOW_RULERS;
  g_app.WriteVersionedProfileInt("Settings", "ShowFlags", m_showFlags);
  // a view outside a map frame has no rulers to show
  if (GetHorizontalRuler() && GetVerticalRuler())
    ShowRulers(!m_rulersShown);
}

void CPlotView::OnUpdateViewRulers(CCmdUI* ui) { ui->SetCheck(m_rulersShown ? 1 : 0); }

void CPlotView::OnDrawingGrid()
{
  m_showFlags ^= SHOW_GRID;
  g_app.WriteVersionedProfileInt("Settings", "ShowFlags", m_showFlags);
  InvalidateLogicalRect(nullptr);
}

void CPlotView::OnUpdateDrawingGrid(CCmdUI* ui) { ui->SetCheck((m_showFlags & SHOW_GRID) ? 1 : 0); }

void CPlotView::OnEditUndo() { UndoLastTransaction(); }

void CPlotView::OnEditRedo() { RedoLastTransaction(); }

namespace {
// The menu text of the journal's next step ("&Undo Deletion\tCtrl+Z", or
// "Can't &Undo\tCtrl+Z" disabled).
void UpdateUndoItem(CCmdUI* ui, bool redo)
{
  char text[256];
  const bool can = GetUndoMenuText(text, redo);
  ui->SetText(text);
  ui->Enable(can);
}
}  // namespace

void CPlotView::OnUpdateEditUndo(CCmdUI* ui) { UpdateUndoItem(ui, false); }

void CPlotView::OnUpdateEditRedo(CCmdUI* ui) { UpdateUndoItem(ui, true); }

void CPlotView::OnMapProperties()
{
  CPlotDoc* doc = GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer)
    CreateOrEditMapLayer(layer, layer->GetMapType(), false, "");
}

void CPlotView::OnAddRegions()
{
  if (CPlotDoc* doc = GetPlotDoc())
    doc->m_addRegions = !doc->m_addRegions;
}

void CPlotView::OnUpdateAddRegions(CCmdUI* ui)
{
  CPlotDoc* doc = GetPlotDoc();
  ui->SetCheck(doc && doc->m_addRegions ? 1 : 0);
}
