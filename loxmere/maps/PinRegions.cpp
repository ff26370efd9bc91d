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
  if (!doc)
    return false;
  // Lives until the return value has been computed, so it covers the whole removal; with no
  // document it is never created.
  CHideHandles hide;
  return doc->RemoveActiveRegions();
}

bool ClearRegions()
{
  // The dialog is closed before the removal, and stays closed even when no document is open or no
  // region is found.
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
