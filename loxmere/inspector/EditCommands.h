// The map view's Edit and Arrange commands on the active layer's selection
// (Delete, Select All, Invert Selection, Deselect All, the drawing order,
// Align Objects), the re-routing of self-intersections and the image
// filters of the selected bitmap, for every map view.
#pragma once

void InstallEditCommands();
