// The cartogram map (map type 1092, record CartogramMapData): each area of a
// layer drawn as a circle sized by its value (Dorling) or as its own outline
// scaled by it (non-contiguous). The shapes are computed on the user-
// interface thread (apply, update, load) into the record's elements; a
// drawing pass only reads its private copy of them. Areas find their element
// through the element's area link, so no area's own value is ever written.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class CProgressGDC;
class CartogramMapData;
class CartogramProgress;
class DisplayObject;
class PlotLayer;
struct InsetRecord;
struct LegendLayout;

// Flags of the record.
enum : WORD {
  CARTOGRAM_GLOBAL = 0x1,
  CARTOGRAM_KEEP_OBJECTS = 0x2,
  CARTOGRAM_KEEP_AREAS = 0x4,
  CARTOGRAM_NONCONTIGUOUS = 0x8,
};

// The number of computations run since start-up (tests read it).
int CartogramComputationCount();

// The data check: the variable's range into the record; false (after 5098
// when no value was found) when the data cannot make a cartogram; the layer
// is then a base map.
bool CheckCartogramData(PlotLayer* layer, CartogramMapData* record, bool check);
// An element's area with its bounds refreshed and its PID and SID labels
// anchored at its label point and placed again (recorded for undo).
void ReanchorCartogramLabels(DisplayObject* area);
// Computes the record's elements from the layer's areas and their values,
// then re-anchors the elements' labels.
bool ComputeCartogram(PlotLayer* layer, CartogramMapData* record, CartogramProgress* progress = nullptr);
// The element of an area: its index, -1 when the area is not part of it.
int FindCartogramElement(const CartogramMapData& record, const DisplayObject* area);

// Makes area objects of the computed shapes (one undo step with the areas
// removed unless the record keeps them); the number made.
int ConvertCartogramToObjects(PlotLayer* layer, const CartogramMapData& record);

// Installs a copy of settings (variable column, flags, styles, passes...)
// as the layer's cartogram: checked and computed first. False (nothing
// changed, or the layer a base map after 5098) when the data do not serve.
bool ApplyCartogramMap(PlotLayer* layer, const CartogramMapData& settings, int idColumn);

// ---- Protocol entries -------------------------------------------------------

bool EditCartogramMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawCartogramMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                      const InsetRecord* inset);
bool BuildCartogramMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
bool GetCartogramMapSymbolRect(PlotLayer* layer, DisplayObject* object, RECT* out);
bool UpdateCartogramMap(PlotLayer* layer, const void* changedRange);

// The dialog of the map command (the Cartogram Map dialog); until one is
// installed the command runs its road with this runner: it gets the layer
// inside the open undo step and answers whether it applied.
using CartogramDialogRunner = bool (*)(PlotLayer* layer);
void SetCartogramMapDialogRunner(CartogramDialogRunner run);

void RegisterCartogramMap();
