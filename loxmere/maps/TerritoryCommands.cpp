// The territory commands of the map window: the Territory Map command
// (1091), Add Selected Objects to Territory (1275), Select Objects in Active
// Territory (1279), Add and Delete territories (1277, 1276), and the
// manager's Territories Records (1203), Interpolate Fills (1278), Combine
// Territory Areas (1307) and Save Territory Assignments (1308, always
// enabled: it works only with the pane and a territory layer).
#include "afx/CmdTarget.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryManager.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryTool.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

// Links the territory command numbers to their handlers and carries out adding and deleting a
// territory. The handlers look up the territory record when they are called instead of keeping a
// pointer, so they follow the active layer as it changes. Commands that belong to the manager pane
// go through ManagedData, which answers null unless the pane is shown and a record is found, and
// then pass to the pane's list control. InstallTerritoryCommands has to run once to add the
// handler object to the map's command targets.
TerritoryMapData* ManagedData()
{
  CTerritoryManagerBar* manager = GetTerritoryManager();
  if (!manager || !manager->IsPaneShown())
    return nullptr;
  return ActiveTerritoryData(false);
}

}  // namespace

// Changes the number of territories by one as a single undo step. It answers false and changes
// nothing without a record or layer, on a locked layer, or when the count would pass
// kMaxTerritories or drop below one.
bool AddOrDeleteTerritory(bool add)
{
  TerritoryMapData* d = ActiveTerritoryData(true);
  PlotLayer* layer = GetCurrentActiveLayer();
  if (!d || !layer || layer->WarnIfLocked())
    return false;
  if ((add && d->numTerritories >= kMaxTerritories) || (!add && d->numTerritories <= 1))
    return false;
  CUndoStepGuard guard;
  BeginUndo(7328);
  // Everything below is recorded before the first write, because undo can only bring back values
  // it saw beforehand.
  RecordUndoTerritoryMarker();
  RecordUndoValue(&d->numTerritories);
  RecordUndoValue(&d->index);
  RecordUndoValue(&d->flags);
  RecordUndoHeapBlock(&d->territories);
  d->flags &= static_cast<WORD>(~TF_BY_CLASSES);
  if (add) {
    InitTerritoryRecords(d, d->numTerritories + 1, -1);
  } else {
    // Without a valid active territory the last one goes: of five territories, index -1 removes
    // row 4, while index 2 removes row 2.
    const int removed = d->index >= 0 && d->index < d->numTerritories ? d->index : d->numTerritories - 1;
    InitTerritoryRecords(d, d->numTerritories - 1, removed);
    // Takes the same row as the record removal above, so that objects and records agree on which
    // territory is gone.
    RenumberObjectsAfterDelete(layer, removed);
  }
  // the active territory stays while it is still one of them
  if (d->index >= d->numTerritories)
    d->index = -1;
  ComputeTerritoryStatistics(layer, -1, d, true);
  RefreshLayerLegends(layer);
  if (CPlotDoc* doc = layer->GetDocument()) {
    doc->SetModifiedFlag(true);
    doc->InvalidateViews(nullptr);
  }
  EndUndo(true);
  // The pane is attached again only after the undo step has closed, so it reads the finished
  // record.
  if (CTerritoryManagerBar* manager = GetTerritoryManager())
    manager->AttachLayer(GetCurrentPlotDoc());
  return true;
}

namespace {

// Has no data members, so one global object can serve whichever document is current when a command
// arrives.
class CTerritoryCommands : public CCmdTarget {
 public:
  void OnTerritoryMap()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    if (layer && !layer->WarnIfLocked())
      CreateOrEditMapLayer(layer, MAP_TERRITORY, false, "");
  }
  void OnUpdateTerritoryMap(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    // Asks IsLocked and not WarnIfLocked, since an update handler runs again and again and must
    // not bring up a message. The warning belongs to the command itself.
    ui->Enable(doc && doc->GetActiveLayer() && !doc->GetActiveLayer()->IsLocked());
  }
  void OnAddSelected()
  {
    if (TerritoryMapData* d = ActiveTerritoryData(true))
      AddSelectedObjectsToTerritory(d->index);
  }
  void OnUpdateAddSelected(CCmdUI* ui)
  {
    TerritoryMapData* d = ActiveTerritoryData(true);
    PlotLayer* layer = GetCurrentActiveLayer();
    // An index of -1 means no territory is active, and then there is nothing to add the selection
    // to.
    ui->Enable(d && d->index >= 0 && d->index < d->numTerritories && layer->GetDisplayList() &&
               layer->GetDisplayList()->GetSelectedCount() > 0);
  }
  void OnSelectInTerritory()
  {
    if (TerritoryMapData* d = ActiveTerritoryData(false))
      SelectObjectsInTerritory(d->index);
  }
  void OnUpdateSelectInTerritory(CCmdUI* ui)
  {
    TerritoryMapData* d = ActiveTerritoryData(false);
    ui->Enable(d && d->index >= 0 && d->index < d->numTerritories);
  }
  void OnAdd() { AddOrDeleteTerritory(true); }
  void OnDelete() { AddOrDeleteTerritory(false); }
  void OnUpdateEditing(CCmdUI* ui) { ui->Enable(ActiveTerritoryData(true) != nullptr); }
  // Delete leaves at least one territory.
  void OnUpdateDelete(CCmdUI* ui)
  {
    const TerritoryMapData* d = ActiveTerritoryData(true);
    ui->Enable(d && d->numTerritories >= 2);
  }
  void OnRecords()
  {
    // A record from ManagedData proves that the manager exists, so the next call to
    // GetTerritoryManager needs no null test.
    if (ManagedData())
      GetTerritoryManager()->GetListCtrl()->OnTerritoryRecords();
  }
  void OnInterpolate()
  {
    if (ManagedData())
      GetTerritoryManager()->GetListCtrl()->OnInterpolateFills();
  }
  void OnCombine()
  {
    if (ManagedData())
      GetTerritoryManager()->GetListCtrl()->OnCombineTerritoryAreas();
  }
  void OnSaveAssignments()
  {
    if (ManagedData())
      GetTerritoryManager()->GetListCtrl()->OnSaveTerritoryAssignments();
  }
  void OnUpdateManaged(CCmdUI* ui) { ui->Enable(ManagedData() != nullptr); }
  void OnAddToTerritory() { StartAddToTerritoryTool(); }
  void OnUpdateAddToTerritory(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    CTool* tool = doc ? doc->GetCurrentTool() : nullptr;
    ui->Enable(CanAddToTerritory());
    // The item stays checked while the territory tool is the document's current tool.
    ui->SetCheck(tool && tool->GetToolId() == TOOL_TERRITORY ? 1 : 0);
  }
  DECLARE_MESSAGE_MAP()
};

// The manager's context menu 125 sends most of these same numbers, so a number changed here must
// be changed there too.
BEGIN_MESSAGE_MAP(CTerritoryCommands, CCmdTarget)
ON_COMMAND(1091, OnTerritoryMap)
ON_UPDATE_COMMAND_UI(1091, OnUpdateTerritoryMap)
ON_COMMAND(1275, OnAddSelected)
ON_UPDATE_COMMAND_UI(1275, OnUpdateAddSelected)
ON_COMMAND(1279, OnSelectInTerritory)
ON_UPDATE_COMMAND_UI(1279, OnUpdateSelectInTerritory)
ON_COMMAND(1277, OnAdd)
ON_UPDATE_COMMAND_UI(1277, OnUpdateEditing)
ON_COMMAND(1276, OnDelete)
ON_UPDATE_COMMAND_UI(1276, OnUpdateDelete)
ON_COMMAND(1203, OnRecords)
ON_UPDATE_COMMAND_UI(1203, OnUpdateManaged)
ON_COMMAND(1278, OnInterpolate)
ON_UPDATE_COMMAND_UI(1278, OnUpdateManaged)
ON_COMMAND(1307, OnCombine)
ON_UPDATE_COMMAND_UI(1307, OnUpdateManaged)
ON_COMMAND(1204, OnAddToTerritory)
ON_UPDATE_COMMAND_UI(1204, OnUpdateAddToTerritory)
ON_COMMAND(1308, OnSaveAssignments)
END_MESSAGE_MAP()

CTerritoryCommands g_territoryCommands;

}  // namespace

void InstallTerritoryCommands()
{
  // Keeps the target from being added twice when this is called again. The registered object is a
  // global, so the pointer stays valid while the program runs.
  static bool done = false;
  if (done)
    return;
  done = true;
  AddMapCommandTarget(&g_territoryCommands);
}
