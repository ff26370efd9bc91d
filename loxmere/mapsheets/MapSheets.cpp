#include "mapsheets/MapSheets.h"

#include <cstdio>
#include <string>

#include "afx/CommonDialogs.h"
#include "data/Import.h"
#include "data/ImportCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/DataFileDialog.h"
#include "linkcommands/LinkCommands.h"
#include "maps/ChartMapSupport.h"
#include "maps/LineGraphMap.h"
#include "maps/PinCreation.h"
#include "maps/PinMapSheet.h"
#include "maps/PrismMapSheet.h"
#include "maps/SymbolMapSheet.h"
#include "maps/VectorMap.h"
#include "maps/GridMapSheet.h"
#include "mapsheets/GridDataPages.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "mapsheets/PrismDataPage.h"
#include "mapsheets/SymbolDataPage.h"
#include "mapsheets/VectorMapSheet.h"
#include "reproject/DocumentReprojection.h"
#include "reproject/ProjectionDialogs.h"
#include "worksheet/WksFiles.h"

namespace {

// Pins in a document without a placed map: the transform fitted to them.
bool FitPinPage(const GRECT& mapRect, bool latLon)
{
  return ComputeMapToPageTransform(&mapRect, nullptr, nullptr, nullptr, latLon, true);
}

// Pins added to a map whose transform does not serve them: every object
// placed again through the document's own projection for the new extent.
bool RefitPinMap(const GRECT& mapRect, bool* removed, CStatusGauge* gauge)
{
  return RefitDocumentToExtent(GetCurrentPlotDoc(), mapRect, removed, gauge);
}

// The pin map's location file: the "Open Location File" road of the
// layer, its columns asked for a new file.
bool ChoosePinLocationFile(PlotLayer*, CWnd* parent, char* path, char* sheetName)
{
  return OpenLocationFile(parent, path, sheetName);
}

// The pie and bar sheets' new data file: the data-file dialog on the
// layer's file, the chosen file linked to the layer.
bool OpenSheetDataFile(PlotLayer* layer, CWnd* parent)
{
  char path[kDataPathSize];
  std::snprintf(path, sizeof path, "%s", layer->m_dataPath);
  return OpenDataFileForLayer(layer, parent, path);
}

// A pin map's layer without data rows: the Load Data road of the layer.
bool OpenPinDataFile(PlotLayer* layer) { return OpenLayerDataFile(nullptr) && layer->GetLinkedWorksheet(); }

// The pin map's data-source projection: the projection dialog under its
// own caption, on the source's projection, units and datum choice.
bool ChoosePinProjection(CWnd* parent, CProjection* projection, int* units, bool* datumAssigned)
{
  CMapProjectionDlg dialog(parent);
  dialog.caption = "Define Data Source Projection";
  dialog.infoLine1 = "No projection was found in the data file.";
  dialog.infoLine2 = "Please manually assign one.";
  dialog.hideApply = true;
  dialog.hideLimits = true;
  dialog.choice.projection = *projection;
  dialog.choice.withUnknown = true;
  dialog.choice.unitsHidden = false;
  dialog.choice.units = *units;
  dialog.choice.applyDatum = *datumAssigned;
  if (dialog.DoModal() != IDOK)
    return false;
  *projection = dialog.choice.projection;
  *units = dialog.choice.units;
  *datumAssigned = dialog.choice.applyDatum;
  return true;
}

// The pin map's data source against the document: the import road's
// adoption and questions.
bool ResolvePinProjection(CPlotDoc* doc, const CProjection& source, const GRECT& extent, bool* convert, bool* append,
                          CDatumConverter* datum)
{
  ImportProjection from;
  from.system = source;
  return ResolveImportProjection(doc, from, convert, "", append, true, extent, datum);
}

}  // namespace

void InstallMapSheets()
{
  SetPinDataFileOpener(OpenPinDataFile);
  SetChartDataFileOpener(OpenSheetDataFile);
  SetMapDataFileChooser(OpenDataFileDialog);
  SetPinLocationFileChooser(ChoosePinLocationFile);
  SetPinProjectionChooser(ChoosePinProjection);
  SetPinProjectionResolver(ResolvePinProjection);
  SetLineGraphMapSheet(RunLineGraphMapSheet);
  SetPinPageFit(FitPinPage);
  SetPinMapRefit(RefitPinMap);
  SetVectorMapDialogRunner(RunVectorMapSheet);
  SymbolDataPageHooks symbol;
  symbol.make = MakeSymbolDataPage;
  symbol.load = LoadSymbolDataPage;
  symbol.take = TakeSymbolDataPage;
  symbol.destroy = DestroySymbolDataPage;
  symbol.worksheet = SymbolDataPageWorksheet;
  symbol.apply = ApplySymbolDataPage;
  SetSymbolDataPageHooks(symbol);
  PrismDataPageHooks prism;
  prism.make = MakePrismDataPage;
  prism.load = LoadPrismDataPage;
  prism.take = TakePrismDataPage;
  prism.destroy = DestroyPrismDataPage;
  prism.worksheet = PrismDataPageWorksheet;
  prism.apply = ApplyPrismDataPage;
  SetPrismDataPageHooks(prism);
  GridDataPageHooks grid;
  grid.make = MakeGridDataPage;
  grid.load = LoadGridDataPage;
  grid.take = TakeGridDataPage;
  grid.destroy = DestroyGridDataPage;
  grid.apply = ApplyGridDataPage;
  SetGridDataPageHooks(grid);
}
