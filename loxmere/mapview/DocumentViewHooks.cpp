/*
 * Carries view settings between map document files and the open map windows. The two hook
 * functions find a document's map views and go through GetMapViewState and ApplyMapViewState,
 * which copy flags, grid, snap and ruler values. A state that arrives before a map view exists is
 * parked in the document's m_storedViewState until TakeStoredViewState hands it to a view.
 */
#include "mapview/DocumentViewHooks.h"

#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"

namespace {

// Null when there is no view, no parent, or a parent of another class, so callers must test the
// result.
CPlotFrame* FrameOf(CPlotView* view)
{
  CWnd* parent = view ? view->GetParent() : nullptr;
  return dynamic_cast<CPlotFrame*>(parent);
}

void ReadRuler(const CRulerWnd& ruler, DocRulerRecord* out)
{
  out->origin = ruler.GetOrigin();
  out->unitsPerRulerUnit = ruler.GetUnit();
  out->divisions = ruler.GetDivisions();
  out->markPosition = ruler.GetMark();
  out->horizontal = ruler.IsHorizontal() ? 1 : 0;
  out->showPosition = ruler.GetShowPosition() ? 1 : 0;
}

// Puts back origin, unit, divisions and the show-position flag; the record's mark and direction
// are not applied to the ruler.
void ApplyRuler(CRulerWnd& ruler, const DocRulerRecord& r)
{
  // A ruler counts in whole units: a unit of no length is none at all.
  if (r.unitsPerRulerUnit > 0)
    ruler.SetOriginAndUnit(r.origin, r.unitsPerRulerUnit);
  // A count of zero or less leaves the ruler's present divisions as they are.
  if (r.divisions > 0)
    ruler.SetDivisions(r.divisions);
  ruler.SetShowPosition(r.showPosition != 0);
}

// The first map view of the document.
CPlotView* FirstMapView(CPlotDoc* doc)
{
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    CView* v = doc->GetNextView(pos);
    if (CMapApp::IsMapView(v))
      return static_cast<CPlotView*>(v);
  }
  return nullptr;
}

bool DocumentViewState(CPlotDoc* doc, DocViewState* out)
{
  CPlotView* view = doc ? FirstMapView(doc) : nullptr;
  if (!view)
    return false;
  // Defaults go in first because GetMapViewState leaves the ruler records untouched for a view
  // without a map frame; its false result is not an error here.
  InitDocViewState(out, doc->GetPageUnits());
  GetMapViewState(view, out);
  return true;
}

void GiveViewState(CPlotDoc* doc, const DocViewState& state)
{
  if (!doc)
    return;
  bool given = false;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    CView* v = doc->GetNextView(pos);
    if (!CMapApp::IsMapView(v))
      continue;
    ApplyMapViewState(static_cast<CPlotView*>(v), state);
    given = true;
  }
  // Once a view has the state, an older stored one is dropped so that it cannot reach a view
  // opened later.
  if (given)
    doc->m_storedViewState.reset();
  else
    doc->m_storedViewState = state;
}

}  // namespace

bool GetMapViewState(CPlotView* view, DocViewState* out)
{
  out->showFlags = view->m_showFlags;
  out->xGridDivisions = view->m_gridDivX;
  out->yGridDivisions = view->m_gridDivY;
  out->xSnap = view->m_snapX ? 1 : 0;
  out->ySnap = view->m_snapY ? 1 : 0;
  CPlotFrame* frame = FrameOf(view);
  if (!frame)
    return false;
  ReadRuler(frame->HorizontalRuler(), &out->rulers[0]);
  ReadRuler(frame->VerticalRuler(), &out->rulers[1]);
  return true;
}

void ApplyMapViewState(CPlotView* view, const DocViewState& state)
{
  // Kept from before the overwrite, since the redraw at the end depends on whether the flags
  // changed.
  const WORD oldFlags = view->m_showFlags;
  view->m_showFlags = state.showFlags;
  // a drawing grid has at least one division on each axis
  view->m_gridDivX = state.xGridDivisions > 0 ? state.xGridDivisions : 1;
  view->m_gridDivY = state.yGridDivisions > 0 ? state.yGridDivisions : 1;
  view->m_snapX = state.xSnap != 0;
  view->m_snapY = state.ySnap != 0;
  if (CPlotFrame* frame = FrameOf(view)) {
    ApplyRuler(frame->HorizontalRuler(), state.rulers[0]);
    ApplyRuler(frame->VerticalRuler(), state.rulers[1]);
  }
  // A window already shown follows at once; a new one shows its rulers as
  // its frame is activated.
  if (view->GetHorizontalRuler() && view->GetVerticalRuler() && view->m_hWnd)
    view->ShowRulers((state.showFlags & SHOW_RULERS) != 0);
  if (oldFlags != state.showFlags && view->m_hWnd)
    view->RedrawAll();
}

void TakeStoredViewState(CPlotView* view)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc || !doc->m_storedViewState)
    return;
  // Copied and cleared before it is applied, so the state is used once and a second view of the
  // document finds nothing to take.
  const DocViewState state = *doc->m_storedViewState;
  doc->m_storedViewState.reset();
  ApplyMapViewState(view, state);
}

void InstallMapViewDocumentHooks()
{
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  hooks.getViewState = DocumentViewState;
  hooks.applyViewState = GiveViewState;
}
