// The enabling rules of the map document's commands (menu 101): what the
// map view asks before any handler of a command's update runs. A rule that
// answers false disables the command; one that answers true lets the
// command's own update handler decide further (a check mark, a text, a
// condition only its subsystem knows), and without one the command is
// enabled when some handler carries it out. Commands of the tool check show
// a check mark while the current tool's id equals the command id.
#pragma once

#include "win/types.h"

class CDisplayList;
class CPlotDoc;
class PlotLayer;

// The state of the current document the rules read, taken once per update.
struct MapCommandState {
  CPlotDoc* doc = nullptr;
  PlotLayer* layer = nullptr;  // the active layer
  CDisplayList* list = nullptr;
  bool unlocked = false;  // the active layer's flag 8 is clear
  bool visible = false;   // the active layer's flag 1 is set
  bool noInset = true;    // the document has no active inset
  int mapType = 0;        // the active layer's map type
  bool hasObjects = false;
  int selected = 0;
  int sel[15] = {};  // the selected count of each object kind
  int toolId = -1;   // the current tool's id (-1: none)

  bool NotPrism() const { return mapType != 1086; }
  bool NotPrismOrCartogram() const { return mapType != 1086 && mapType != 1092; }
  // Selected objects of kinds 0, 1, 2 and 4 to 8 (the boundary objects).
  int SelectedBoundaries() const;

  static MapCommandState Of(CPlotDoc* doc);
};

// The rule of a command: false disables it. *known is false for a command
// without a rule of its own (it is then always enabled by the table).
bool MapCommandRuleAllows(UINT id, const MapCommandState& state, bool* known = nullptr);
// Whether the command shows the tool check.
bool MapCommandHasToolCheck(UINT id);
