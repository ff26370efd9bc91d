// The map collar's units, default limits and tick spacing, and its map.set
// defaults (entries 664-711). The record itself is MapCollarRecord
// (document/MapCollarRecord.h); its drawing is MapCollarDraw.h.
#pragma once

#include "document/MapCollarRecord.h"

class CPlotDoc;

// The coordinate display unit a tick set's distance unit is drawn in (1
// miles -> 8, 2 -> 5, 3 -> 4, 4 -> 6, 5 -> 7, 6 -> 11, 7 -> 12, 8 -> 10,
// 9 -> 9, 10 -> 13, 11 -> 14, 12 -> 15, 13 -> 16, 14 map units -> 3); any
// other code reports the internal error 5000 and answers 0.
int CollarDistanceToCoordUnit(int distanceUnit);
// The inverse (coordinate unit -> distance unit); 0 and 5000 for others.
int CollarCoordToDistanceUnit(int coordUnit);

// The tick units of both sets: map units (14) without a coordinate system,
// otherwise map units become the document's distance unit (miles when that
// is map units too).
void NormalizeCollarUnits(const CPlotDoc& doc, MapCollarRecord* record);

// The collar limits (page units) in the coordinate unit as (left, top) and
// (right, bottom); false when the conversion failed.
bool CollarLimitsToUnit(const CPlotDoc& doc, const GRECT& limits, int unit, GPOINT out[2]);

// TickSpacing from the map's width: the width measured in the set's unit
// (which may change by the unit rules) across the middle of the document's
// bounds, by the scale bar's measure, and its nice interval in 20 divisions
// that spans at least 400 page units. The spacing stays when the map cannot
// be measured.
void DefaultTickSpacing(CPlotDoc& doc, CollarTicks* ticks);

// The record's fields from map.set 664-711 (unset or out-of-range entries
// give the fixed defaults; line, fill and font default to the document's).
void ApplyCollarDefaults(const CPlotDoc& doc, MapCollarRecord* record);
// All 48 entries back from the record.
void SaveCollarDefaults(const MapCollarRecord& record);
