// The document windows' menus and accelerator tables (map.menu and
// map.keys), built into the program: the map document's (101), the
// worksheet window's (102) and the worksheet's context menu (107).
#pragma once

class CString;

// Registers those menus and accelerator tables with the class library;
// false (with the reason) when the text is malformed, a build-time mistake.
bool RegisterMapMenus(CString* pError = nullptr);
// The texts themselves.
const char* MapMenuText();
const char* MapKeysText();
