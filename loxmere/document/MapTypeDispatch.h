// The map document's map-type dispatch: the entries each thematic map type
// installs (create or edit, legend, symbol rectangle, update), the map
// command's road onto a layer, the rebuild of thematic layers after a
// document was read, the refresh after a linked worksheet changed, and the
// class tables saved as worksheet files.
#pragma once

#include <string>

#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class CPlotDoc;
class DisplayObject;
class LXWksDoc;
class PlotLayer;
struct LegendLayout;

struct MapTypeEntries {
  // load: rebuild without a dialog after reading (data path: the document's
  // folder); otherwise the map command's dialog road.
  bool (*edit)(bool load, PlotLayer* layer, const char* dataPath) = nullptr;
  bool (*legend)(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont) = nullptr;
  bool (*symbolRect)(PlotLayer* layer, DisplayObject* object, RECT* out) = nullptr;
  bool (*update)(PlotLayer* layer, const void* changedRange) = nullptr;
  // Runs inside the base map command's undo step before the layer becomes a
  // base map (a cartogram makes objects of its shapes).
  void (*toBaseMap)(PlotLayer* layer) = nullptr;
  // Runs when the layer is reset to a base map (its data failed or were
  // unlinked), before it loses its record: objects the map made go.
  void (*reset)(PlotLayer* layer) = nullptr;
};
// Installs the entries of a map type (1081-1094); the previous ones.
MapTypeEntries SetMapTypeEntries(int mapType, const MapTypeEntries& entries);
const MapTypeEntries* FindMapTypeEntries(int mapType);

// The map command mapType (1080 base map) on the layer, inside a current
// document scope of the layer's document. A type without an edit entry
// answers false. The base map command makes a thematic layer a base map in
// one undo step "Map"; on a layer that is a base map already it imports
// boundaries into it (the hook below) and answers whether it imported.
bool CreateOrEditMapLayer(PlotLayer* layer, int mapType, bool load, const char* dataPath);
// The base map command's entry: nothing with noDialog; on a base map the
// boundary import (below); a thematic layer becomes a base map keeping its
// posted data, its objects' bounds and ID labels as the plain objects give
// them, in the one undo step "Map".
bool CreateOrEditBaseMap(bool noDialog, PlotLayer* layer);
// The boundary import of the base map command (the import's file dialog);
// true when something was imported. Without it the command does nothing.
using BaseMapImportHook = bool (*)(PlotLayer* layer);
void SetBaseMapImportHook(BaseMapImportHook hook);
// True while the create-or-edit entry of the layer runs (worksheet changes
// it makes are not refreshed then, unless an automation call runs).
bool IsEditingMapLayer(const PlotLayer* layer);
// True while the load branch of the layer runs (the record stays as stored).
bool IsLoadingMapLayer(const PlotLayer* layer);

// The load dispatch (LayerRecordHooks::rebuildMap): the edit entry with its
// load flag; a map type without an entry keeps its record as read.
bool RebuildMapAfterLoad(PlotLayer* layer, const char* folder);

// After cells of the worksheet a thematic layer is linked to changed (the
// worksheet links call it through their change handler for every unlocked
// layer linked to it, in one undo step "Map" per document): the map type's
// update entry recomputes the map with the changed range (null: all), the
// layer's legends are rebuilt and its document is marked modified. Nothing
// (false) for a base map, a type without an update entry, a layer being
// loaded, or a layer whose create-or-edit entry runs (unless an automation
// call runs); else the entry's result.
bool UpdateMapForWorksheetChange(PlotLayer* layer, const void* changedRange);

// Links the layer to its stored data file when it is not linked yet; true
// when linked or nothing is stored or no linking service is installed.
// A stored path that names no file (a path of another machine, or one
// relative to the document) is looked for by its file name in the folder.
bool EnsureLayerDataLinked(PlotLayer* layer, const char* folder);
// The stored data path, or the file of its name in the folder when the
// stored path names no file and the folder has one.
std::string DataFileInFolder(const char* stored, const char* folder);

// The page rectangle of what the layer's map type draws for the object:
// its thematic symbol (the map type's symbol rectangle) and the values the
// layer posts at it; false when that is empty.
bool GetMapTypeObjectExtent(DisplayObject* object, PlotLayer* layer, RECT* out);

// Rebuilds the layer's legends through the map type's legend entry
// (MapTypeRefreshEntries::refreshLayerLegend).
void RefreshLayerLegendEntries(PlotLayer* layer);
// Rebuilds the legend of every layer of the document that has one
// (MapTypeRefreshEntries::refreshDocumentLegends; until the legend building
// is installed the legends are only redrawn).
void RefreshDocumentLegendEntries(CPlotDoc* doc);

// The objects of the layer update their bounds after the map type changed
// (the thematic extent joins the layer's extent).
void UpdateLayerMapObjects(PlotLayer* layer, bool wasPrism, bool wasCartogram);
