// The map view's commands that make areas from the selection: "Auto Buffer
// Zone..." (1123), "Union of Areas..." (1103), "Intersect Areas..." (1104),
// "Difference of Areas..." (1167) and "Divide Area..." (1166).
#pragma once

// Adds the command target to the map views (once).
void InstallAreaCommands();
