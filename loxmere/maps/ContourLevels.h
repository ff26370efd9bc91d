// Contour levels computed from the data or the grid nodes by the five
// classification methods (0 equal number, 1 equal intervals, 2 user
// defined, 3 standard deviation, 4 natural breaks), their member counts and
// percentages, and the record's level attributes applied to them.
#pragma once

struct DataStatistics;
class ContourMapData;
class MapValueSource;
namespace grd {
class CGrid;
}

// Level-info sources
enum : int { CONTOUR_LEVELS_FROM_DATA = 0, CONTOUR_LEVELS_FROM_GRID = 1 };

// The classes over the grid's non-blank nodes into a class table of the
// map type (1093 contour levels, 1094 vector classes). The count of values
// used; 0 when the grid has none.
int ClassifyGridEqualIntervals(const grd::CGrid& grid, int mapType, void* table, int classCount);
int ClassifyGridEqualNumber(const grd::CGrid& grid, int mapType, void* table, int classCount);
int ClassifyGridNaturalBreaks(const grd::CGrid& grid, int mapType, void* table, int classCount);

// Levels a standard deviation step (the record's increment times sigma)
// apart, anchored at the mean, the first at minimum and the last at
// maximum; inner levels above the maximum become the maximum.
void StandardDeviationLevels(double minimum, double maximum, ContourMapData* record, const DataStatistics& stats);

// Counts the values of each level (level k <= value < level k + 1, the
// last level takes every value at or above it, values below the first are
// not counted) and the percentages of the counted total: the data values
// from source, or with source null the grid's non-blank nodes. With limits,
// values outside [limitMin, limitMax] are left out.
void CountContourLevelMembers(MapValueSource* source, ContourMapData* record, bool limits, double limitMin,
                              double limitMax);

// Classifies the record's levels by its method and level-info source (the
// data through source, or the grid). True when the method used values.
bool ClassifyContourLevels(ContourMapData* record, MapValueSource* source, bool reuseStatistics, double* interval,
                           bool limits, double limitMin, double limitMax, bool incrementFixed, bool quiet,
                           DataStatistics* stats);

// Applies the record's line, fill, label and hachure patterns to its levels
// (mask 4 lines, 2 fills, 8 labels, 16 hachures, 31 all).
void ApplyContourLevelAttributes(ContourMapData* record, int mask);
