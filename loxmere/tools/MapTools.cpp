/*
 * Links the command ids of the map windows to the tools and one-shot commands behind them.
 * InstallMapTools adds one CMapToolCommands object as a command target; its message map sends an
 * id to a run handler and, for many ids, also to an update handler that enables or checks the menu
 * item. The handlers keep no state: they look up the current document and its active layer afresh,
 * so a change of either shows at the next update. A tool counts as running when the id of the
 * document's current tool equals the command's.
 */
#include "tools/MapTools.h"

#include "afx/CmdTarget.h"
#include "document/PlotDoc.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"
#include "tools/DrawingTools.h"
#include "tools/MoveSizeTool.h"
#include "tools/ReshapeTool.h"
#include "tools/RotateTool.h"
#include "tools/ZoomTools.h"
#include "tools/RubberRectTool.h"
#include "tools/ShowObjectsDlg.h"
#include "tools/SelectionDialogs.h"
#include "tools/CurveCommands.h"
#include "tools/AreaCommands.h"
#include "tools/MoveCentroidsTool.h"
#include "tools/TransparentColorTool.h"
#include "tools/ShapeTools.h"
#include "tools/ImageCommands.h"
#include "document/InsetList.h"
#include "mapview/ZoomCommands.h"
#include "base/Undo.h"
#include "objects/DisplayList.h"
#include "core/Globals.h"
#include "document/PlotLayer.h"

namespace {
// The document is not used; each call makes a new tool, which the caller then owns.
CTool* MakeSelect(CPlotDoc*) { return new CSelectTool; }

// False without a document or a tool, so the check mark simply goes off when nothing is open.
bool CurrentToolIs(int id)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  CTool* tool = doc ? doc->GetCurrentTool() : nullptr;
  return tool && tool->GetToolId() == id;
}

// Null when a link is missing: no current document, no active layer, or a layer without a list.
// The update handlers test for that before they ask the list for counts by kind.
CDisplayList* ActiveDisplayList()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}
// Without a list the count is 0, so the tests for more than 0 disable their commands.
int ActiveSelectionCount()
{
  CDisplayList* list = ActiveDisplayList();
  return list ? list->GetSelectedCount() : 0;
}
int ActiveObjectCount()
{
  CDisplayList* list = ActiveDisplayList();
  return list ? static_cast<int>(list->GetCount()) : 0;
}
// No document or no active layer counts as locked. A caller that gets false therefore also knows
// that there is an active layer.
bool ActiveLayerLocked()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return !layer || layer->IsLocked();
}

// Without a layer this is false for every map type, so !ActiveLayerIs(MAP_PRISM) holds even when
// nothing is open. The update handlers pair it with the lock test, which disables the command in
// that case.
bool ActiveLayerIs(int mapType)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer && layer->GetMapType() == mapType;
}

bool ActiveInsetShown()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc && doc->m_insets.GetActive() != nullptr;
}

// The drawing tools that place one object: the active layer unlocked and
// no inset active (points and regions: not on a prism map either); checked
// while the tool runs.
void UpdatePlacingTool(CCmdUI* ui, bool notPrism)
{
  ui->Enable(!ActiveLayerLocked() && !ActiveInsetShown() && !(notPrism && ActiveLayerIs(MAP_PRISM)));
  // The command id doubles as the tool id: while tool 1056 is current, the item of command 1056 is
  // checked.
  ui->SetCheck(CurrentToolIs(static_cast<int>(ui->m_nID)));
}

// The commands that start the tools, for every map view.
class CMapToolCommands : public CCmdTarget {
 public:
  void OnZoomIn() { StartZoomTool(TOOL_ZOOM_IN); }
  void OnZoomOut() { StartZoomTool(TOOL_ZOOM_OUT); }
  void OnZoomRealtime() { StartZoomRealtimeTool(); }
  void OnZoomRect() { StartZoomRectTool(); }
  void OnUpdateZoomRect(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_ZOOM_RECT)); }
  void OnBlockSelect() { StartBlockSelectTool(g_refineBlockSelect); }
  void OnShowObjects() { ShowObjectsCommand(GetCurrentPlotDoc()); }
  void OnSelectByKind()
  {
    // The result of DoModal is not used, so whatever the dialog changes has to be done before it
    // closes.
    CSelectByKindDlg dlg(GetCurrentPlotDoc());
    dlg.DoModal();
  }
  void OnSelectFromList() { SelectFromListCommand(GetCurrentPlotDoc()); }
  // The flag separates the two commands that share this function: false copies, true moves.
  void OnCopyToLayer() { CopyOrMoveObjectsToLayer(GetCurrentPlotDoc(), false); }
  void OnMoveToLayer() { CopyOrMoveObjectsToLayer(GetCurrentPlotDoc(), true); }
  void OnRotateDialog() { RotateCommand(GetCurrentPlotDoc(), 1074); }
  void OnConnectCurves() { ConnectCurves(); }
  void OnMoveCentroids() { StartMoveCentroidsTool(); }
  void OnTransparentColors() { StartTransparentColorTool(); }
  void OnFullScreen()
  {
    CUndoScope undo(7305);  // nothing is recorded: the step is dropped
    ShowFullScreen();
    undo.End(true);
  }
  void OnUpdateMoveCentroids(CCmdUI* ui)
  {
    // The count covers selected objects of every kind. StartMoveCentroidsTool looks closer and
    // returns false when none of them carries a centroid.
    ui->Enable(ActiveSelectionCount() > 0 && !ActiveLayerLocked());
    ui->SetCheck(CurrentToolIs(TOOL_MOVE_CENTROIDS));
  }
  void OnSplitAreas() { SplitIslandsLakes(); }
  void OnCombineAreas() { CombineIslandsLakes(); }
  void OnReverseAreas() { ReverseIslandsLakes(); }
  void OnUpdateSplitOrReverse(CCmdUI* ui)
  {
    CDisplayList* list = ActiveDisplayList();
    // The list is tested first, since the count by kind is asked through it. One selected area is
    // enough here, while combining needs two.
    ui->Enable(list && !ActiveLayerLocked() && !ActiveLayerIs(MAP_PRISM) && !ActiveLayerIs(MAP_CARTOGRAM) &&
               list->GetSelectedCountOfKind(DOK_AREA) > 0);
  }
  void OnUpdateCombine(CCmdUI* ui)
  {
    CDisplayList* list = ActiveDisplayList();
    // Two areas are the least that can be combined; other selected objects do not count towards
    // them.
    ui->Enable(list && !ActiveLayerLocked() && list->GetSelectedCountOfKind(DOK_AREA) >= 2);
  }
  void OnBreakCurve() { StartBreakCurveTool(); }
  void OnBreakAtIntersections() { BreakCurvesAtIntersections(); }
  void OnUpdateConnect(CCmdUI* ui)
  {
    CDisplayList* list = ActiveDisplayList();
    ui->Enable(list && !ActiveLayerLocked() && list->GetSelectedCountOfKind(DOK_CURVE) >= 2);
  }
  void OnUpdateBreakCurve(CCmdUI* ui)
  {
    CDisplayList* list = ActiveDisplayList();
    // The object is fetched when exactly one is selected and stays null otherwise, so the test of
    // one below also covers an empty or multiple selection. Two selected curves, for instance,
    // leave the command disabled.
    DisplayObject* one = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
    ui->Enable(one && one->m_kind == DOK_CURVE && !ActiveLayerLocked() && !ActiveLayerIs(MAP_PRISM));
    ui->SetCheck(CurrentToolIs(TOOL_BREAK_CURVE));
  }
  void OnUpdateBreakAtIntersections(CCmdUI* ui)
  {
    CDisplayList* list = ActiveDisplayList();
    ui->Enable(list && !ActiveLayerLocked() && !ActiveLayerIs(MAP_PRISM) && list->GetSelectedCountOfKind(DOK_CURVE) > 0);
  }
  void OnUpdateHasSelection(CCmdUI* ui) { ui->Enable(ActiveSelectionCount() > 0); }
  // Moving to another layer takes the objects out of the active one, so it needs an unlocked
  // layer; copying uses OnUpdateHasSelection and needs just a selection.
  void OnUpdateUnlockedSelection(CCmdUI* ui) { ui->Enable(ActiveSelectionCount() > 0 && !ActiveLayerLocked()); }
  void OnUpdateHasObjects(CCmdUI* ui) { ui->Enable(ActiveObjectCount() > 0); }
  void OnPanRealtime() { StartPanRealtimeTool(); }
  void OnText() { StartTextTool(); }
  void OnPoint() { StartPointTool(); }
  // One handler serves the range 1057 to 1061: the id that arrives is passed on as the tool to
  // start, so command 1058 starts tool 1058.
  void OnSolid(UINT id) { StartSolidDrawingTool(static_cast<int>(id)); }
  void OnRegionSolid(UINT id)
  {
    // The prism map is turned away here as well as in the update handler, so the rule does not
    // depend on the menu item having been updated first.
    if (!ActiveLayerIs(MAP_PRISM)) StartSolidDrawingTool(static_cast<int>(id));
  }
  void OnUpdateText(CCmdUI* ui) { UpdatePlacingTool(ui, false); }
  void OnUpdatePoint(CCmdUI* ui) { UpdatePlacingTool(ui, true); }
  void OnUpdateSolid(CCmdUI* ui) { UpdatePlacingTool(ui, false); }
  void OnUpdateRegionSolid(CCmdUI* ui)
  {
    // The same conditions as UpdatePlacingTool with notPrism set, but the check mark is left
    // alone.
    ui->Enable(!ActiveLayerLocked() && !ActiveInsetShown() && !ActiveLayerIs(MAP_PRISM));
  }
  void OnArea() { StartAreaTool(TOOL_AREA); }
  void OnRegionByArea()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    // Command 1127 has no update entry in the message map, so its condition is tested here:
    // without a layer, or on a prism map, nothing starts.
    if (layer && layer->GetMapType() != MAP_PRISM) StartAreaTool(TOOL_REGION_BY_AREA);
  }
  void OnCurve() { StartCurveTool(TOOL_CURVE); }
  void OnSplineCurve() { StartSplineCurveTool(TOOL_SPLINE_CURVE); }
  void OnSplineArea() { StartSplineAreaTool(TOOL_SPLINE_AREA); }
  void OnUpdateSplineCurve(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_SPLINE_CURVE)); }
  void OnUpdateSplineArea(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_SPLINE_AREA)); }
  // Measuring runs through the same start function as drawing a curve; the tool id passed in is
  // what tells the two apart.
  void OnMeasureDistance() { StartCurveTool(TOOL_MEASURE_DISTANCE); }
  void OnReshape() { StartReshapeTool(); }
  void OnMoveSizeAll() { StartMoveSizeTool(TOOL_MOVE_SIZE); }
  void OnUpdateMoveSizeAll(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_MOVE_SIZE)); }
  void OnFreeRotate() { StartRotateTool(); }
  void OnUpdateFreeRotate(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_ROTATE)); }
  void OnUpdateReshape(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_RESHAPE)); }
  void OnUpdateArea(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_AREA)); }
  void OnUpdateCurve(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_CURVE)); }
  void OnUpdateMeasure(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_MEASURE_DISTANCE)); }
  void OnUpdateZoomIn(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_ZOOM_IN)); }
  void OnUpdateZoomOut(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_ZOOM_OUT)); }
  void OnUpdateZoomRealtime(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_ZOOM_REALTIME)); }
  void OnUpdatePanRealtime(CCmdUI* ui) { ui->SetCheck(CurrentToolIs(TOOL_PAN_REALTIME)); }
  DECLARE_MESSAGE_MAP()
};
// A range entry passes the id to its handler, so OnSolid and OnRegionSolid take a UINT while the
// plain command handlers take nothing. Some update handlers serve several ids: 1101 and 1114 share
// one, as do 1011 and 1074, and 1015 and 1016.
BEGIN_MESSAGE_MAP(CMapToolCommands, CCmdTarget)
ON_COMMAND(1056, OnText)
ON_UPDATE_COMMAND_UI(1056, OnUpdateText)
ON_COMMAND(1055, OnPoint)
ON_UPDATE_COMMAND_UI(1055, OnUpdatePoint)
ON_COMMAND_RANGE(1057, 1061, OnSolid)
ON_UPDATE_COMMAND_UI_RANGE(1057, 1061, OnUpdateSolid)
ON_COMMAND_RANGE(1124, 1126, OnRegionSolid)
ON_UPDATE_COMMAND_UI_RANGE(1124, 1126, OnUpdateRegionSolid)
ON_COMMAND(1025, OnZoomIn)
ON_COMMAND(1026, OnZoomOut)
ON_COMMAND(1029, OnZoomRealtime)
ON_COMMAND(1030, OnPanRealtime)
ON_COMMAND(1075, OnFreeRotate)
ON_UPDATE_COMMAND_UI(1075, OnUpdateFreeRotate)
ON_COMMAND(1096, OnMoveSizeAll)
ON_UPDATE_COMMAND_UI(1096, OnUpdateMoveSizeAll)
ON_COMMAND(1115, OnReshape)
ON_UPDATE_COMMAND_UI(1115, OnUpdateReshape)
ON_COMMAND(1051, OnArea)
ON_COMMAND(1127, OnRegionByArea)
ON_COMMAND(1052, OnCurve)
ON_COMMAND(1053, OnSplineCurve)
ON_COMMAND(1054, OnSplineArea)
ON_UPDATE_COMMAND_UI(1053, OnUpdateSplineCurve)
ON_UPDATE_COMMAND_UI(1054, OnUpdateSplineArea)
ON_COMMAND(1133, OnMeasureDistance)
ON_UPDATE_COMMAND_UI(1051, OnUpdateArea)
ON_UPDATE_COMMAND_UI(1052, OnUpdateCurve)
ON_UPDATE_COMMAND_UI(1133, OnUpdateMeasure)
ON_UPDATE_COMMAND_UI(1025, OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(1026, OnUpdateZoomOut)
ON_UPDATE_COMMAND_UI(1029, OnUpdateZoomRealtime)
ON_UPDATE_COMMAND_UI(1030, OnUpdatePanRealtime)
ON_COMMAND(1027, OnZoomRect)
ON_UPDATE_COMMAND_UI(1027, OnUpdateZoomRect)
ON_COMMAND(1015, OnBlockSelect)
ON_COMMAND(1034, OnShowObjects)
ON_COMMAND(1014, OnSelectByKind)
ON_COMMAND(1016, OnSelectFromList)
ON_COMMAND(1011, OnCopyToLayer)
ON_COMMAND(1012, OnMoveToLayer)
ON_COMMAND(1074, OnRotateDialog)
ON_COMMAND(1111, OnConnectCurves)
ON_COMMAND(1108, OnMoveCentroids)
ON_COMMAND(1149, OnTransparentColors)
ON_COMMAND(1024, OnFullScreen)
ON_UPDATE_COMMAND_UI(1108, OnUpdateMoveCentroids)
ON_COMMAND(1101, OnSplitAreas)
ON_COMMAND(1102, OnCombineAreas)
ON_COMMAND(1114, OnReverseAreas)
ON_UPDATE_COMMAND_UI(1101, OnUpdateSplitOrReverse)
ON_UPDATE_COMMAND_UI(1114, OnUpdateSplitOrReverse)
ON_UPDATE_COMMAND_UI(1102, OnUpdateCombine)
ON_COMMAND(1116, OnBreakCurve)
ON_COMMAND(1118, OnBreakAtIntersections)
ON_UPDATE_COMMAND_UI(1111, OnUpdateConnect)
ON_UPDATE_COMMAND_UI(1116, OnUpdateBreakCurve)
ON_UPDATE_COMMAND_UI(1118, OnUpdateBreakAtIntersections)
ON_UPDATE_COMMAND_UI(1011, OnUpdateHasSelection)
ON_UPDATE_COMMAND_UI(1012, OnUpdateUnlockedSelection)
ON_UPDATE_COMMAND_UI(1074, OnUpdateHasSelection)
ON_UPDATE_COMMAND_UI(1015, OnUpdateHasObjects)
ON_UPDATE_COMMAND_UI(1016, OnUpdateHasObjects)
END_MESSAGE_MAP()
}  // namespace

void InstallMapTools()
{
  // The cursors come first because tools load theirs on construction, as CMoveSizeTool does with
  // LoadToolCursor.
  RegisterToolCursors();
  SetSelectToolFactory(MakeSelect);
  // A block selection can begin in two ways: by a press in the select tool, which reaches it
  // through this hook, or by command 1015.
  CSelectTool::SetBlockSelectStarter(StartBlockSelectFromPress);
  SetSelectInRectDialogHook(RefineBlockSelection);
  // The command target is handed over by address and used after this function returns, so it has
  // to be static; a local object would leave a dangling pointer behind.
  static CMapToolCommands commands;
  AddMapCommandTarget(&commands);
  InstallImageCommands();
}
