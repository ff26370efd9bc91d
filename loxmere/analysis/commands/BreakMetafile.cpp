/*
 * Replaces each selected metafile of the active layer with the objects its picture draws. The
 * metafiles are gathered first, then each is expanded and removed inside one undo scope, while a
 * growing rectangle records what to repaint.
 */
#include "commands/BreakMetafile.h"

#include <vector>

#include "afx/Input.h"
#include "analysis/Neighbors.h"
#include "analysis/ResultLayer.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "exchange/MapClipboard.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Metafile.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "shell/FrameServices.h"

bool BreakMetafiles()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr || RefuseLockedLayer(layer)) return false;
  CDisplayList* list = layer->GetDisplayList();
  list->MarkSelectionStale();
  std::vector<DL_Metafile*> metafiles;
  // Collected from the tail towards the head before anything changes, because the later loop
  // inserts into and removes from this same list.
  for (POSITION pos = list->GetTailPosition(); pos;) {
    DisplayObject* o = list->GetObjectAt(pos);
    list->GetPrev(pos);
    if (o->IsSelected() && o->m_kind == DOK_METAFILE) metafiles.push_back(static_cast<DL_Metafile*>(o));
  }
  if (metafiles.empty()) {
    ReportError(5124);
    return false;
  }
  CWaitCursor wait;
  ShowHandles(false);
  CUndoScope undo(7376);
  RECT dirty{0, 0, 0, 0};
  bool complete = true;
  int broken = 0;
  for (DL_Metafile* m : metafiles) {
    UnionRect(&dirty, &dirty, &m->m_bounds);
    // Works on a copy, so the metafile keeps its own frame. A mirrored frame with left 300 and
    // right 100 becomes 100 to 300.
    GRECT frame = m->m_frame;
    if (frame.left > frame.right) std::swap(frame.left, frame.right);
    if (frame.top > frame.bottom) std::swap(frame.top, frame.bottom);
    RECT made{0, 0, 0, 0};
    // an old-format picture is broken up from the picture it plays to
    if (!PasteMetafileObjects(doc, m->m_hPicture, true, frame, true, m->m_pTransform, m, list->FindObject(m),
                              &made)) {
      // Leaves before the removal below, so the metafile that failed stays in the list.
      complete = false;
      break;
    }
    ++broken;
    UnionRect(&dirty, &dirty, &made);
    // Removed only once its replacements exist, with its position looked up again after the
    // insertion.
    UndoableRemoveObject(m, list->FindObject(m));
  }
  list->MarkSelectionStale();
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowSelectionCount();
  if (!IsRectEmpty(&dirty)) doc->InvalidateViews(&dirty);
  // What was broken apart stays one step, also when a later picture failed.
  undo.End(broken > 0);
  RefreshObjectManagerIfShowing(doc, list);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
  // Pairs with ShowHandles(false); the early returns all come before that call.
  ShowHandles(true);
  return complete;
}
