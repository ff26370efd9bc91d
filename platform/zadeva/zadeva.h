// The general library: the window classes of its ruler, gauge and bit-edit
// controls, registered once by the program at start-up.
#pragma once

#include "win/win.h"

// Each registers its window class ("VK_Ruler", "VK_Gauge", "VK_BitEdit");
// FALSE when it cannot be registered.
BOOL RegisterRuler(HINSTANCE instance);
BOOL RegisterGauge(HINSTANCE instance);
BOOL RegisterBitEdit(HINSTANCE instance);
