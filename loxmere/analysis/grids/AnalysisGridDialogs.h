// The analysis dialogs that show records in the data grid of the Data
// Manager: "&Closest Neighbor" (1135, dialog 585), "Records in Regio&ns..."
// (1129, dialog 510) and the "Area And Neighbors" dialog (622) that
// "&Bordering Neighbors..." opens.
#pragma once

// Adds the command target to the map views and the neighbours' dialog to
// the bordering-neighbours command (once).
void InstallAnalysisGridCommands();

bool RunClosestNeighborCommand();
bool RunZoneRecordsCommand();
