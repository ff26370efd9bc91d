/*
 * Connects the program's subsystems to each other at start-up through one flat list of calls. The
 * Install calls let a module register itself, and those given g_app or windows also get the
 * application object or its windows. The Set calls hand a function of one module to another, which
 * then reaches it through a hook and need not include its header.
 */
#include "ProgramParts.h"

#include "analysis/BufferZone.h"
#include "analysisgrids/AnalysisGridDialogs.h"
#include "app/ProgramStartup.h"
#include "automation/AutoObjects.h"
#include "automation/AutoServer.h"
#include "automation/maps/MapObjects.h"
#include "calibration/CalibrationCommands.h"
#include "commands/AreaCommands.h"
#include "data/Import.h"
#include "document/MapTypeDispatch.h"
#include "exchange/MapClipboard.h"
#include "export/ExportCommands.h"
#include "furniture/Furniture.h"
#include "geocoding/GeocodeCommands.h"
#include "graticule/Graticule.h"
#include "inspector/PropertyInspectorPane.h"
#include "linkcommands/LinkCommands.h"
#include "linked/AnalysisCommands.h"
#include "linked/AnalysisDialogs.h"
#include "maps/MapTypeProtocol.h"
#include "mapsheets/MapSheets.h"
#include "mapview/DocumentDialogCommands.h"
#include "mapview/DocumentViewHooks.h"
#include "mapview/OptionsSheet.h"
#include "panes/ManagerPanes.h"
#include "panes/ObjectManagerBar.h"
#include "reproject/ImportProjectionPage.h"
#include "reproject/ProjectionDialogs.h"
#include "shell/MapApp.h"
#include "tools/MapTools.h"
#include "tools/PlacementTool.h"

void InstallProgramParts(ProgramWindows& windows)
{
  InstallAutomation(g_app, windows);
  mapautomation::InstallMapAutomation();
  InstallBoundaryImport(g_app);
  InstallImportProjectionPage();
  InstallDataLinks(g_app, windows);
  InstallPropertyInspector(g_app, windows);
  InstallManagerPanes(g_app, windows);
  InstallMapTypes();
  InstallMapSheets();
  InstallProjectionCommands();
  InstallCalibrationCommands();
  InstallGraticule();
  // Passes the function itself, not its result, so the limits can be computed when they are asked
  // for.
  SetOptionsGraticuleLimits(ComputeGraticuleLimits);
  InstallBufferBuilders();
  InstallFurniture();
  InstallMapTools();
  InstallDocumentDialogCommands();
  InstallMapViewDocumentHooks();
  InstallAnalysisCommands();
  InstallAreaCommands();
  InstallAnalysisGridCommands();
  InstallExportCommands();
  InstallGeocodeCommands();
  InstallClipboardCommands();
  SetPastePlacementTool(PlaceRectangleInView);
  SetPrepareLayerHook(PrepareLayerForThematicMap);
  // Only a result of exactly 1 counts as success; any other value becomes false.
  SetBaseMapImportHook([](PlotLayer* layer) { return ImportBoundaryFile(layer, nullptr, nullptr, false) == 1; });
  SetPrepareAreaLayerHook(PrepareLayerForAreaMap);
  // the Object Manager's column headers sort its list by their column's key
  SetSortObjectsDialogHook([](CDisplayList* list, int key) { RunSortObjectsDialog(list, &key, true); });
}
