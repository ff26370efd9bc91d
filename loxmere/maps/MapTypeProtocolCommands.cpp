// The map commands of the map window and the start-up of the map types.
#include "afx/CmdTarget.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BoundaryBitmap.h"
#include "maps/ChartMaps.h"
#include "maps/ContourMap.h"
#include "maps/DotDensity.h"
#include "maps/GradientMap.h"
#include "maps/FlowMap.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinMap.h"
#include "maps/PinRegions.h"
#include "maps/PrismMap.h"
#include "maps/PrismViewTool.h"
#include "maps/SymbolMap.h"
#include "maps/TerritoryMap.h"
#include "maps/VectorMap.h"
#include "mapview/PlotView.h"

namespace {

// Serves OnUpdateMap, so the six map-making commands are greyed without a current document,
// without an active layer, or while that layer is locked. MapCommand makes its own test when the
// command runs.
bool CanMakeMap()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc && doc->GetActiveLayer() && !doc->GetActiveLayer()->IsLocked();
}

// Looks the layer up afresh instead of relying on the menu state, and does nothing without a layer
// or when WarnIfLocked reports a lock. Otherwise the map type constant alone decides what
// CreateOrEditMapLayer works on.
void MapCommand(int mapType)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || layer->WarnIfLocked())
    return;
  CreateOrEditMapLayer(layer, mapType, false, "");
}

class CMapTypeCommands : public CCmdTarget {
 public:
  void OnBaseMap() { MapCommand(MAP_BASE); }
  void OnHatchMap() { MapCommand(MAP_HATCH); }
  void OnDensityMap() { MapCommand(MAP_DENSITY); }
  void OnFlowMap() { MapCommand(MAP_FLOW); }
  void OnSymbolMap() { MapCommand(MAP_SYMBOL); }
  void OnClearRegions() { ClearRegionsCommand(); }
  void OnUpdateMap(CCmdUI* pCmdUI) { pCmdUI->Enable(CanMakeMap()); }
  void OnPrismMap() { MapCommand(MAP_PRISM); }
  void OnCropBitmap() { RunCropBitmapCommand(); }
  void OnBlendedBitmap() { RunBlendedBoundaryBitmapCommand(); }
  void OnUpdateBlendedBitmap(CCmdUI* pCmdUI) { pCmdUI->Enable(CanMakeBlendedBoundaryBitmap()); }
  void OnUpdateCropBitmap(CCmdUI* pCmdUI) { pCmdUI->Enable(CanCropBitmap()); }
  void OnPrismView() { StartPrismViewTool(); }
  // The && chain stops at a missing document or tool, so the check mark is then cleared rather
  // than a null pointer followed.
  void OnUpdatePrismView(CCmdUI* pCmdUI)
  {
    pCmdUI->Enable(CanStartPrismViewTool());
    CPlotDoc* doc = GetCurrentPlotDoc();
    pCmdUI->SetCheck(doc && doc->GetCurrentTool() && doc->GetCurrentTool()->GetToolId() == TOOL_PRISM_VIEW);
  }
  DECLARE_MESSAGE_MAP()
};

// A new map command needs its handler above and both entries here. 1131 has no update entry, so
// nothing in this table greys it.
BEGIN_MESSAGE_MAP(CMapTypeCommands, CCmdTarget)
ON_COMMAND(1080, OnBaseMap)
ON_UPDATE_COMMAND_UI(1080, OnUpdateMap)
ON_COMMAND(1081, OnHatchMap)
ON_UPDATE_COMMAND_UI(1081, OnUpdateMap)
ON_COMMAND(1082, OnDensityMap)
ON_UPDATE_COMMAND_UI(1082, OnUpdateMap)
ON_COMMAND(1089, OnFlowMap)
ON_UPDATE_COMMAND_UI(1089, OnUpdateMap)
ON_COMMAND(1085, OnSymbolMap)
ON_UPDATE_COMMAND_UI(1085, OnUpdateMap)
ON_COMMAND(1131, OnClearRegions)
ON_COMMAND(1086, OnPrismMap)
ON_UPDATE_COMMAND_UI(1086, OnUpdateMap)
ON_COMMAND(1140, OnBlendedBitmap)
ON_UPDATE_COMMAND_UI(1140, OnUpdateBlendedBitmap)
ON_COMMAND(1141, OnCropBitmap)
ON_UPDATE_COMMAND_UI(1141, OnUpdateCropBitmap)
ON_COMMAND(1031, OnPrismView)
ON_UPDATE_COMMAND_UI(1031, OnUpdatePrismView)
END_MESSAGE_MAP()

CMapTypeCommands g_mapTypeCommands;

}  // namespace

void InstallMapTypes()
{
  // The flag is set before the registrations, so a nested call returns at once. It has no lock,
  // and InstallWorksheetValueSources records the calling thread as the interface thread, so the
  // first call must come from that thread.
  static bool done = false;
  if (done)
    return;
  done = true;
  RegisterHatchMap();
  RegisterDensityMap();
  RegisterFlowMap();
  RegisterSymbolMap();
  RegisterVectorMap();
  RegisterPinMap();
  RegisterContourMap();
  RegisterGradientMap();
  RegisterChartMaps();
  RegisterPrismMap();
  RegisterTerritoryMap();
  InstallTerritoryCommands();
  InstallWorksheetValueSources();
  // The target is passed by address; it is a namespace-scope object, so it outlives this call.
  AddMapCommandTarget(&g_mapTypeCommands);
}
