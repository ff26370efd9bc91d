// The program's menu resources: the main menu, the map's context menus and
// the tool-bar menus, and their registration with the docking toolkit.
#pragma once

class CBCGPWorkspace;

// Registers the program's menus (once).
bool RegisterProgramMenus();

// Registers the context menus by name with the workspace's context-menu
// manager; the number registered (menus of panes not built yet are missing).
int RegisterContextMenus(CBCGPWorkspace& workspace);
