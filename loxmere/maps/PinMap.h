// The pin map (map type 1087, record PinMapData): its drawing, with every
// label above every pin, and its map-type entries.
#pragma once

#include "win/types.h"

class CProgressGDC;
class PlotLayer;
struct InsetRecord;

// The display list without its PID and SID labels, then the labels that
// meet the rectangle (only selected ones with selectedOnly).
bool DrawPinMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord* inset);
// The load branch (the record kept, the data linked again); the sheet's
// road installs the interactive branch (without it the entry answers false).
bool EditPinMap(bool load, PlotLayer* layer, const char* dataPath);
void SetPinMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));
void RegisterPinMap();
