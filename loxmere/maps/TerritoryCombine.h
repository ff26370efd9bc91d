// "Combine Territory Areas" (command 1307 of the Territory Manager): the
// areas of each territory of the active territory layer united into one
// new area per territory, with the territory's fill and its name as PID.
#pragma once

#include "VoDivUze3/Attrib.h"

class PlotLayer;
class TerritoryMapData;
struct SetOpIdOptions;

struct CombineTerritoryOptions {
  // The layer the new areas go to; null: a new layer (the active layer
  // stays active).
  PlotLayer* target = nullptr;
  // The outline of the new areas; unset: the document's default line.
  bool hasLine = false;
  LINEBUNDLE line;
  // The territory's name becomes the new area's PID.
  bool nameAsPid = true;
  // Identifiers "Prefix+index+suffix" in place of the name (null: none).
  const SetOpIdOptions* ids = nullptr;
};

// One undo step "Creation". A locked target reports 5207 and changes
// nothing. The number of areas made (0: nothing made, no undo step); -1 when
// a polygon operation failed (nothing changes).
int CombineTerritoryAreas(PlotLayer* layer, const TerritoryMapData& data, const CombineTerritoryOptions& options);
