// The manager panes in the program: the Layer, Object, Data and
// Coordinates Managers made in the main frame's docking panes, and what the map document
// tells them of its changes.
#pragma once

class CMapApp;
struct ProgramWindows;

// Makes the panes as soon as the main frame exists (after the steps before
// it) and installs the document's notifications for them.
void InstallManagerPanes(CMapApp& app, ProgramWindows& windows);

// The pane menus (the Layer Manager's 122, the Object Manager's 124); true
// when they are registered.
bool RegisterManagerPaneMenus();
