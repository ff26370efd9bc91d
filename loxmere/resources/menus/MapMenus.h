// The map document's menu and accelerator table (resource 101, map.menu and
// map.keys), built into the program.
#pragma once

class CString;

// Registers menu 101 and accelerator table 101 with the class library;
// false (with the reason) when the text is malformed, a build-time mistake.
bool RegisterMapMenus(CString* pError = nullptr);
// The texts themselves.
const char* MapMenuText();
const char* MapKeysText();
