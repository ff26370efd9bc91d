// The manager panes' commands for every map view (the map menu's Layers,
// Insets and Objects submenus, New Layer, the Data and Coordinates reports).
#pragma once

void InstallPaneCommands();
