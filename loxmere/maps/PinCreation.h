// The creation of a pin map's pins: the accepted rows of the check pass
// become point objects with the pin mark, each with its PID label, its
// label text (an SID label with the pin-label mark), attributes and
// hyperlink, built in a list of their own and put in place of the layer's
// old pins in one undo step; the keeping of labels the user moved; the
// removal of pins; the pin map's Apply, update and recomputation.
#pragma once

#include <functional>

#include "geom/Rect.h"

class CDisplayList;
class PinMapData;
class PlotLayer;

// The pin mark of a point's options and the pin-label mark of its label.
enum : unsigned short { PIN_POINT_MARK = 0x0001, PIN_LABEL_MARK = 0x0002 };

// The gauge of the creation loop: the row done of the rows to do; false
// cancels (the status bar's gauge cancels on Esc as well).
using PinGauge = std::function<bool(int done, int total)>;

// The pins of the record's accepted rows in place of the layer's old ones
// (in the open undo transaction). False when a pin or one of its labels
// could not be stored (5107: the old pins stay and nothing is kept) or the
// document could not be placed for the extent; a cancel keeps the old pins
// and answers true.
bool CreatePinObjects(PlotLayer* layer, const PinMapData& record, bool keepLabels, const PinGauge& gauge = nullptr);

// Removes every point with the pin mark and its labels, with undo; the
// number removed.
int RemovePinObjects(CDisplayList* list);

// The layer becomes a base map: its pins and their labels lose their marks
// (with undo) and stay as ordinary points and labels; the number released.
int ReleasePinObjects(PlotLayer* layer);

// Each kind-11 label of the new list whose text and owner's PID text equal
// those of an old pin label, and whose owner moved less than 0.1 inch, takes
// the old label's placement.
void KeepPinLabelPositions(CDisplayList* oldList, CDisplayList* newList);

// Whether re-creating keeps the labels: the layer is a pin map, both records
// show labels at the same angle, position and offsets, the ID column is the
// same, and the shared classes have the same limits and marker sizes.
bool KeepPinLabels(PlotLayer* layer, const PinMapData& record, int idColumn);

// The record becomes the layer's pin map (the old one to the undo journal)
// and its pins are created; the result is that of the creation.
bool ApplyPinMap(PlotLayer* layer, const PinMapData& settings, int idColumn);

// The classes again (numeric classes), then the check and creation passes
// with labels kept; false sends the layer back to a base map.
bool RecomputePinMap(PlotLayer* layer, PinMapData* record);
bool UpdatePinMap(PlotLayer* layer, const void* changedRange);

// The pins of an older document's pin map, read as the layer's own points:
// when the record shows labels and the linked worksheet has rows, every
// point with the pin mark whose row the layer's ID column finds gets an SID
// label of that row's label text (in place of the SID label it had); no row
// or an empty text gives none. The number of labels made.
int LabelPinsFromData(PlotLayer* layer);

// Fits the map-to-page transform to a map rectangle (y up) for a document
// without a placed map; installed by the program's import road.
using PinPageFit = bool (*)(const GRECT& mapRect, bool latLon);
void SetPinPageFit(PinPageFit fit);

// Places every object of the current document again under a map-to-page
// transform fitted to a new map rectangle (y up), through the document's
// own projection (removed: some vertices fell outside its limits); false
// when that failed or was cancelled, the document's transform then as it
// was. Installed by the program's projection road.
class CStatusGauge;
using PinMapRefit = bool (*)(const GRECT& mapRect, bool* removed, CStatusGauge* gauge);
void SetPinMapRefit(PinMapRefit refit);

// Tests: the store of the row's pin fails when the hook answers false.
using PinStoreHook = bool (*)(int row);
void SetPinStoreHook(PinStoreHook hook);
