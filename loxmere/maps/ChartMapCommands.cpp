// The map commands of the chart and cartogram map types, and of the pin,
// gradient, contour and vector maps.
#include "afx/CmdTarget.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BarMap.h"
#include "maps/CartogramMap.h"
#include "maps/ChartMaps.h"
#include "maps/LineGraphMap.h"
#include "maps/PieMap.h"
#include "mapview/PlotView.h"

namespace {

// The shared path of the map commands. With no document or no active layer nothing happens, and a
// locked layer stops the command after WarnIfLocked.
void ChartMapCommand(int mapType)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || layer->WarnIfLocked())
    return;
  CreateOrEditMapLayer(layer, mapType, false, "");
}

// Tests the same conditions as ChartMapCommand but asks IsLocked, because updating a menu must not
// raise the warning. Keep the two in step, or an enabled command would do nothing.
bool CanMakeChartMap()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc && doc->GetActiveLayer() && !doc->GetActiveLayer()->IsLocked();
}

class CChartMapCommands : public CCmdTarget {
 public:
  void OnPieMap() { ChartMapCommand(MAP_PIE); }
  void OnBarMap() { ChartMapCommand(MAP_BAR); }
  void OnLineGraphMap() { ChartMapCommand(MAP_LINEGRAPH); }
  void OnCartogramMap() { ChartMapCommand(MAP_CARTOGRAM); }
  void OnPinMap() { ChartMapCommand(MAP_PIN); }
  void OnVectorMap() { ChartMapCommand(MAP_VECTOR); }
  void OnGradientMap() { ChartMapCommand(MAP_GRADIENT); }
  void OnContourMap() { ChartMapCommand(MAP_CONTOUR); }
  void OnUpdateChartMap(CCmdUI* pCmdUI) { pCmdUI->Enable(CanMakeChartMap()); }
  DECLARE_MESSAGE_MAP()
};

// Each command ID needs both entries: one runs the command, the other enables or disables it
// through CanMakeChartMap.
BEGIN_MESSAGE_MAP(CChartMapCommands, CCmdTarget)
ON_COMMAND(1083, OnPieMap)
ON_UPDATE_COMMAND_UI(1083, OnUpdateChartMap)
ON_COMMAND(1084, OnBarMap)
ON_UPDATE_COMMAND_UI(1084, OnUpdateChartMap)
ON_COMMAND(1088, OnLineGraphMap)
ON_UPDATE_COMMAND_UI(1088, OnUpdateChartMap)
ON_COMMAND(1092, OnCartogramMap)
ON_UPDATE_COMMAND_UI(1092, OnUpdateChartMap)
ON_COMMAND(1087, OnPinMap)
ON_UPDATE_COMMAND_UI(1087, OnUpdateChartMap)
ON_COMMAND(1094, OnVectorMap)
ON_UPDATE_COMMAND_UI(1094, OnUpdateChartMap)
ON_COMMAND(1090, OnGradientMap)
ON_UPDATE_COMMAND_UI(1090, OnUpdateChartMap)
ON_COMMAND(1093, OnContourMap)
ON_UPDATE_COMMAND_UI(1093, OnUpdateChartMap)
END_MESSAGE_MAP()

CChartMapCommands g_chartMapCommands;

}  // namespace

void RegisterChartMaps()
{
  static bool done = false;
  if (done)
    return;
  // Set before the calls below, so a repeated call cannot register the types again or add the
  // command target twice.
  done = true;
  RegisterPieMap();
  RegisterBarMap();
  RegisterLineGraphMap();
  RegisterCartogramMap();
  // The target is passed by address, so it has to be an object that lives as long as the program,
  // as g_chartMapCommands does.
  AddMapCommandTarget(&g_chartMapCommands);
}
