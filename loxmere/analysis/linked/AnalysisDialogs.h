// The map view's analysis commands whose workers move, query, sort or add
// objects: "&Disperse Points..." (1077), "A&uto Rearrange Text..." (1078),
// "Query within &Range..." (1122), "&Sort Objects..." (1209) and
// "&Weighted Mean Center..." (1267), each through its dialog.
#pragma once

class CDisplayList;

// Adds the command target to the map views (once).
void InstallAnalysisDialogCommands();

bool RunDispersePointsCommand();
bool RunRearrangeTextCommand();
bool RunQueryWithinRangeCommand();
bool RunWeightedMeanCenterCommand();
// The sort dialog for a list; type in and out; a fixed type cannot be
// changed (the Object Manager's column). false after Cancel or when
// nothing was sorted.
bool RunSortObjectsDialog(CDisplayList* list, int* type, bool typeFixed);
