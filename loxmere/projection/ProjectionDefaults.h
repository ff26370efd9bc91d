// Per-type projection parameters: their defaults in the settings table
// (map.set) and their derivation from map limits.
#pragma once

#include "projection/Projection.h"

struct GRECT;

constexpr int kProjectionTypeCount = 29;  // types 0..28

// Reads the type's settings into the record (a missing, unreadable or
// out-of-range setting gives its default), then sets WGS 84.
void LoadProjectionDefaults(ProjectionParams* params, int type);
// Writes the same settings from the record; types 0, 4, 9 and 10 write none.
void SaveProjectionDefaults(const ProjectionParams& params, int type);
// One record per type, type set to its index, defaults loaded.
void InitPerTypeParams(ProjectionParams (&params)[kProjectionTypeCount]);
// Centre and parallels from a longitude/latitude rectangle (y up: top is
// north, bottom south).
void ComputeFromMapLimits(ProjectionParams* params, int type, const GRECT& limits);
