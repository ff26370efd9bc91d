#pragma once
// Pointer input on a menu bar's menus for the tests of windows.
#include "afx/Wnd.h"

namespace lxtest {

// The pointer over an item of a menu bar's menu (the item whose text begins
// with item, in the menu named menu); false when the window is no menu bar
// or holds no such item.
bool HoverMenuItem(CWnd* menuBar, const char* menu, const char* item);
// That menu closed; false when the window holds no such menu.
bool CloseMenu(CWnd* menuBar, const char* menu);

}  // namespace lxtest
