#include "mapview/ZoomCommands.h"

#include "base/Undo.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"

namespace {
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

bool GetViewZoom(CView* view, bool, ViewZoomState* out)
{
  if (!CMapApp::IsMapView(view) || !IsCurrentDocumentView(view)) return false;
  auto* v = static_cast<CPlotView*>(view);
  out->originX = v->GetOrigin().x;
  out->originY = v->GetOrigin().y;
  out->zoom = v->GetZoom();
  return true;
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

void FitToWindow()
{
  CPlotView* view = CurrentPlotView();
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc) return;
  doc->ComputeBounds(true, true, true, true, true, true, true, true);
  const RECT r = doc->m_mapFrame.bounds;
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
  if (!list || list->GetSelectedCount() == 0) return;
  RECT r;
  if (!list->GetBounds(&r, true, false, true, true)) return;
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
  view->ZoomAtPoint(x, y, view->GetZoom() * factor, false, 1, nullptr, nullptr, nullptr);
}

void InstallViewZoomUndo()
{
  ExternalUndoHooks& hooks = GetExternalUndoHooks();
  hooks.getViewZoom = GetViewZoom;
  hooks.setViewZoom = SetViewZoom;
}
