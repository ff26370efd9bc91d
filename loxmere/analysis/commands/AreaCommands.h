// The map view's commands that make areas from the selection: "Auto Buffer
// Zone..." (1123), "Union of Areas..." (1103), "Intersect Areas..." (1104),
// "Difference of Areas..." (1167), "Divide Area..." (1166),
// "Triangulation..." (1190), "Thiessen Polygons..." (1191), "Convex
// Hull..." (1193), "Intersection Points..." (1192), "Enclose..." (1194), the
// boundary snapping (1326) and the conversions of "Change Boundary Type"
// (1113, 1112, 1264, 1117, 1168, 1169).
#pragma once

// Adds the command target to the map views (once).
void InstallAreaCommands();
