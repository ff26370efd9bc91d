// Installs the commands of printing (57607), export (1001), Find (1019),
// Find Next (1020), regions by selection (1280) and the debug menu (1329)
// in the map views' routing, and registers the export formats.
#pragma once

#include <string>

class CPlotDoc;

void InstallExportCommands();
// The file chooser's filter of the registered export formats.
std::string ExportFileFilter();
// Command 1001: the file and format, then the export.
bool ExportMapCommand(CPlotDoc* doc);
