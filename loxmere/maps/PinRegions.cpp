// Removal of the region objects of the active layer.
#include "maps/PinRegions.h"

#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "geom/Rect.h"
#include "document/PlotLayer.h"
#include "mapview/SelectionHandles.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectUndo.h"
#include "shell/DialogHelpers.h"

bool RemoveRegionObjects()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return false;
  CHideHandles hide;
  RECT dirty{0, 0, 0, 0};
  bool any = false;
  POSITION pos = list->FindLastMarked();
  list->AddIterator(&pos, false);
  while (pos) {
    POSITION at = pos;
    auto* o = static_cast<DisplayObject*>(list->GetPrev(pos));
    if (!(o->m_flags & DOF_REGION))
      continue;
    const RECT r = o->m_bounds;
    if (any)
      RectUnion(&dirty, &r);
    else
      dirty = r;
    any = true;
    UndoableRemoveObject(o, at);
  }
  list->RemoveIterator(&pos);
  if (any) {
    doc->InvalidateViews(&dirty);
    doc->SetModifiedFlag(true);
  }
  return any;
}

bool ClearRegions()
{
  if (g_zoneRecordsDlg)
    DestroyModelessDialog(g_zoneRecordsDlg);
  return RemoveRegionObjects();
}

bool ClearRegionsCommand()
{
  CUndoScope undo(7306);  // "Deletion"
  const bool removed = ClearRegions();
  undo.End(removed);
  return removed;
}
