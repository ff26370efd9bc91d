// Drawing settings the program hands to the image library at start-up and
// from its options: stock hatches drawn as lines, thick lines drawn as
// polygons, and the symbol sizing method (1 exact, 2 proportional; any
// other value is taken as 2). The method reads 2 until one was set.
#pragma once

#include "win/win.h"

void ImaSetSimulateHatch(BOOL on);
BOOL ImaGetSimulateHatch();
void ImaSetThickLineAsPolygon(BOOL on);
BOOL ImaGetThickLineAsPolygon();
void ImaSetSymbolSizingMethod(int method);
int ImaGetSymbolSizingMethod();
