// Saving the picture of a window (with its children) as a PNG file.
#pragma once

class CWnd;

// False when the window does not exist or the file cannot be written.
bool SaveWindowShot(CWnd* pWnd, const char* pngPath);
