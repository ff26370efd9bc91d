/*
 * Cancels the drawings still running in a document's map views so that an edit can begin;
 * CToolEditScope does this while initialising its first member.
 */
#include "tools/ToolEdit.h"

#include "document/PlotDoc.h"
#include "mapview/PlotView.h"

bool StopDrawingsOf(CPlotDoc* doc)
{
  bool stopped = false;
  if (!doc) return false;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    auto* view = dynamic_cast<CPlotView*>(doc->GetNextView(pos));
    if (!view || !view->GetDrawThread() || !view->GetDrawThread()->IsRunning()) continue;
    view->CancelDrawing();
    stopped = true;
  }
  return stopped;
}

CToolEditScope::CToolEditScope(CPlotDoc* doc) : m_stopped(StopDrawingsOf(doc)) {}
