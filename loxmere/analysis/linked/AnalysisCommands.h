// The map view's analysis commands that open dialogs: "Distance of
// Travel..." (1134), "Shortest Path..." (1137), "Tabulated Distance..." (1138), "Thin Boundary..."
// (1109), "Smooth Boundary..." (1110), "Boundary Centroids..." (1044) and
// "Map Document..." (1045).
#pragma once

class CPlotDoc;

// Adds the command target to the map views (once).
void InstallAnalysisCommands();

// The commands on the current document and its active layer.
bool RunTravelDistanceCommand(CPlotDoc* doc);
bool RunShortestPathCommand(CPlotDoc* doc);
bool RunTabulatedDistanceCommand(CPlotDoc* doc);
bool RunThinBoundaryCommand(CPlotDoc* doc);
bool RunSmoothBoundaryCommand(CPlotDoc* doc);

// The map report's listing of a linked layer's rows that no object uses.
void InstallMapReportRows();
