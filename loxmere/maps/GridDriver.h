// The gridding driver: the one road from the program into the gridding
// library's methods. It checks the gathered data against the options,
// derives the defaults the gridding page shows, sizes the result grid over
// the layer's bounds and calls the chosen method.
//
// Method codes: 0 Data Metrics, 1 Inverse Distance to a Power, 2 Kriging,
// 3 Local Polynomial, 4 Minimum Curvature, 5 Modified Shepard's Method,
// 6 Moving Average, 7 Natural Neighbor, 8 Nearest Neighbor, 9 Polynomial
// Regression, 10 Radial Basis Function, 11 Triangulation with Linear
// Interpolation, 12 Triangulation with Border Color Interpolation (made by
// the gradient map itself, never gridded here).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vazudur2/Gdc.h"

struct GridSource;
namespace grd {
class CData;
class CGrid;
class CTriangulation;
}

enum : int {
  GRID_METHOD_DATA_METRICS = 0,
  GRID_METHOD_INVERSE_DISTANCE = 1,
  GRID_METHOD_KRIGING = 2,
  GRID_METHOD_LOCAL_POLYNOMIAL = 3,
  GRID_METHOD_MINIMUM_CURVATURE = 4,
  GRID_METHOD_MODIFIED_SHEPARD = 5,
  GRID_METHOD_MOVING_AVERAGE = 6,
  GRID_METHOD_NATURAL_NEIGHBOR = 7,
  GRID_METHOD_NEAREST_NEIGHBOR = 8,
  GRID_METHOD_POLYNOMIAL_REGRESSION = 9,
  GRID_METHOD_RADIAL_BASIS = 10,
  GRID_METHOD_TRIANGULATION = 11,
  GRID_METHOD_BORDER_COLOR = 12,
};

// Number of pairs (i, j) with i <= xOrder, j <= yOrder and i + j <= total.
int CountRegressionTerms(int xOrder, int yOrder, int totalOrder);

// Resets the data set's filters and applies the duplicate rule (0 "All" ..
// 16 "Random") with the tolerances; sets *filtered on success.
bool ApplyDuplicateFilter(grd::CData* data, int rule, double xTolerance, double yTolerance, bool* filtered,
                          bool cancellable);

// Refuses data that cannot be gridded (5243 too few, 5238 collinear, 5239
// flat; 5242 a minimum-curvature grid under 4 nodes a side) and brings
// out-of-range method parameters back into range, asking first when
// interactive (Cancel: false, nothing changed).
bool ValidateGridParameters(GridSource* source, grd::CData* data, int* duplicateRule, bool* duplicatesFiltered,
                            bool interactive, bool quietWhenTooFew);

// Grid size (with resetGridSize: 100 nodes on the longer side), search and
// method defaults for the data; with keepOptions the user's options are only
// brought into range.
void ComputeDefaultGridParameters(GridSource* source, grd::CData* data, bool resetGridSize);

// Allocates the grid over the source's bounds and runs the method. False
// when the method failed (the library has reported why) or the grid came
// out all blank (5279) or flat (5280); needsRegrid then stays set. A method
// that throws the library's error id or a standard exception abandons the
// command with the user exception after its message; anything else is
// reported as the internal error and thrown on. A requested grid file is written after a successful gridding
// (5015-style message and false when it cannot be).
bool DispatchGridMethod(GridSource* source, grd::CData* data);
// Writes a triangulation's triangles as closed three-point polygons into a
// file of any of the image library's export formats (by its extension):
// 5190 when the extension names none, 5014 when it cannot be written; false
// after either.
bool ExportTriangles(const grd::CTriangulation& triangles, const char* path);
// The same for triangles given as their corners, three after three.
bool ExportTriangleCorners(const std::vector<IMAPOINT>& corners, const char* path);

// How many times a method was run since the program started.
std::uint64_t GetGriddingCount();

// Reads the data into *data and fills the source's bounds (left, top,
// right, bottom); false when there is nothing to grid (the reader has said
// why, or there is no boundary object).
using GridDataReader = std::function<bool(GridSource* source, grd::CData* data)>;

// Grids when the data are stale, or the options changed and
// regridWhenDirty; keeps the stored grid when the data read are the data
// of the last gridding (extent, count and every value alike) and the
// options did not change. True when the grid is current.
bool GridData(GridSource* source, grd::CData* data, const GridDataReader& reader, bool regridWhenDirty,
              bool* dataStale);

// A checksum of the active data (positions and values in order), kept with
// the source to tell a changed value inside the old range.
std::uint64_t GridDataChecksum(const grd::CData& data);

// Counts the non-blank nodes; with values, collects them sorted ascending.
// -1 when the values cannot be held (values is then empty).
int ComputeGridZLimits(const grd::CGrid& grid, std::vector<double>* values);
