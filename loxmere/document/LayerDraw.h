// How a layer draws itself: the order of its parts and the dispatch of the
// drawing to its map type. Map types whose drawing is not there yet draw as
// a base map (their display list).
#pragma once

#include "win/types.h"

class CProgressGDC;
class CDisplayList;
struct InsetRecord;
class PlotLayer;

// The drawing entry of one thematic map type: false when the drawing was
// stopped. The map kinds install theirs; a type without one draws as a base
// map.
using MapTypeDrawProc = bool (*)(PlotLayer* layer, CProgressGDC* dc, const RECT* rect,
                                 bool selectedOnly, const InsetRecord* inset);
MapTypeDrawProc SetMapTypeDrawProc(int mapType, MapTypeDrawProc proc);

// Draws the display list's objects that meet rect (all of them when rect is
// null), legends and scales excepted, only the selected ones with
// selectedOnly; the progress callback is asked between objects and a stop
// answers false.
bool DrawDisplayList(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly);

// The map type's drawing of the layer's content (the dispatch table's Draw
// column).
bool DrawMapTypeContent(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                        const InsetRecord* inset);
// Scale objects (kind 14) that meet rect, then the layer's legend.
bool DrawLayerScalesAndLegend(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly);
// The whole layer in its order: graticule below, content, graticule above,
// scales and legend.
bool DrawLayer(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
               const InsetRecord* inset);
