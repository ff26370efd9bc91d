// Remembered defaults of the chart and grid-based maps: the bar, pie and
// line-graph records' settings and the gridding options read from (and the
// line-graph settings and gridding options written to) the default-settings
// table of map.set, and the per-bar values of the "Bar Vars" section of the
// versioned profile. A missing value, or one beginning with the letter a,
// gives the default; a bad value is reported with its key by the settings
// service and replaced by the default: loading never fails. The document
// defaults named below (line, fill) are the current map document's.
#pragma once

#include "VoDivUze3/vkc.h"

class BarMapData;
class PieMapData;
class LineGraphMapData;
struct GriddingOptions;

// The bar record's flags, lines, fills, offsets, font and leads; numBars
// becomes 1. True.
bool LoadBarDefaults(BarMapData* record);
// The bars of a new record: those the old record had are copied from it,
// new ones take their "Bar Vars" values (bar 0's mark increment for every
// new bar but the first); then every bar gets its column. record must hold
// count bars; old may be null. True.
bool LoadBarMapDefaults(BarMapData* record, const BarMapData* old, int count, const int* columns,
                        const FILLBUNDLE* fills);
// The pie record's flags, size mapping, outline, font, offsets, walls, text
// offset and lead; numSlices becomes 1. True.
bool LoadPieDefaults(PieMapData* record);
// The line-graph record's settings (its columns become none). True.
bool LoadLineGraphDefaults(LineGraphMapData* record);
void SaveLineGraphDefaults(const LineGraphMapData* record);
// The gridding options of the grid-based maps.
void LoadGridMapDefaults(GriddingOptions* options);
void SaveGridMapDefaults(const GriddingOptions* options);
