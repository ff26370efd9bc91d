// The geocoding commands of the map window and the worksheet cells the
// geocoder reads and writes in the program.
#pragma once

#include <string>

#include "geocoding/GeocodeMatch.h"

class CWksDoc;
class PlotLayer;

// A worksheet document's cells through the worksheet engine.
class WorksheetCells : public GeocodeCells {
public:
  explicit WorksheetCells(CWksDoc* worksheet);
  bool UsedRange(int* firstRow, int* firstColumn, int* lastRow, int* lastColumn) override;
  int CellType(int row, int column) override;
  std::string CellText(int row, int column) override;
  bool CellNumber(int row, int column, double* value) override;
  void SetNumber(int row, int column, double value) override;
  void SetText(int row, int column, const std::string& text) override;

private:
  CWksDoc* m_worksheet;
};

// Geocode (1243) for a layer: the geocoding dialog over the layer's linked
// worksheet, the run, the report and, on Yes, the pin map of the layer.
bool RunGeocodeCommand(PlotLayer* layer);
// A street map of a county street file in the layer, in one undo step
// "Import" (Street Map, 1312, asks for the file and shows the options).
bool RunStreetMapCommand(PlotLayer* layer, const std::string& path, bool showOptions = false);
// Adds the commands 1243, 1312 (Street Map) and 1311 (Convert Street Sources) to the map
// window's routing and installs the program's message boxes and file choice.
void InstallGeocodeCommands();
