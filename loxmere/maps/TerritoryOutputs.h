// What the territory map writes out: its statistics as worksheet cells (a
// new worksheet window or a data file, default "Territories.dat"), and each
// object's territory number and name into the layer's linked worksheet.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

class CWksDoc;
class CWnd;
class LXWksDoc;
class PlotLayer;
class TerritoryMapData;

// The header texts of the statistics columns after "Name" and "Counts", in
// the order the geographical flags give: the summary captions before or
// after, and "%s(%s)" of each statistic and column caption (the linked
// worksheet's text cell at the first used row, else "Column " and the
// letters).
std::vector<std::string> TerritoryStatisticsHeaders(const TerritoryMapData& data, CWksDoc* linked);
// One territory's cells after its name and count, in the headers' order
// (empty for a territory without objects): numbers, and with `texts` the
// list's texts ("Sum %" with its leading zero).
std::vector<double> TerritoryStatisticsRow(PlotLayer* layer, const TerritoryMapData& data, int territory);
std::vector<std::string> TerritoryStatisticsTexts(PlotLayer* layer, const TerritoryMapData& data, int territory);

// Writes the header row and one row per territory into the sheet; false
// when the linked worksheet's used range cannot be read.
bool WriteTerritoryStatisticsToWorksheet(HWND target, PlotLayer* layer, const TerritoryMapData& data,
                                         CWksDoc* linked);
// A new worksheet window "Territory Statistics" with the statistics; the
// worksheet made, or null.
LXWksDoc* ReportTerritoryStatistics(PlotLayer* layer, const TerritoryMapData& data, CWksDoc* linked);
// The statistics into a data file: an empty path becomes "Territories.dat"
// (format 1), otherwise the format of its extension; the save dialog asks
// unless an automation call runs. False without territories, without a
// readable linked worksheet, or when the file was not written.
bool SaveTerritoryInfoToDataFile(PlotLayer* layer, CWksDoc* linked, const TerritoryMapData& data, std::string* path,
                                 CWnd* parent);
// Writes "Territory Number" and/or "Territory Name" in the first used row
// of the chosen columns and, for every boundary object with a non-empty
// primary ID and a territory, its number (1-based) and name in its row; an
// ID missing from the sheet gets a new row below the last. On a sheet
// whose used range cannot be read it reports 5233, writes nothing and
// answers false.
bool SaveTerritoryAssignments(PlotLayer* layer, const TerritoryMapData& data, CWksDoc* linked, bool saveNumber,
                              bool saveName, int pidColumn, int numberColumn, int nameColumn);
