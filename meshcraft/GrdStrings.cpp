// The library's own message table, ids 25001-25070.
#include <algorithm>
#include <iterator>

#include "meshcraft/GrdError.h"

namespace grd {
namespace {

// Maps error ids to printf formats through a constant table and a binary search. FormatGrdError
// looks up every id except 0 here and fills the format from the arguments of the raising call. A
// changed conversion therefore has to be matched wherever that id is raised, in number, order and
// type. Ids ascend without duplicates but with gaps, and a new row must go in at its sorted place
// or the search can miss it and others.
struct GrdString {
  int id;
  const char* text;
};

// Sorted by id.
const GrdString kStrings[] = {
    {25001, "Internal Error"},
    {25002, "Insufficient memory to perform operation"},
    {25003, "Unable to find %s"},
    {25004, "Unable to open %s"},
    {25005, "Unable to read %s"},
    {25006, "Unable to write %s"},
    {25007, "'%s' is not a valid %s file"},
    {25008, "Insufficient memory for the requested grid (%.2f MB).\r\n"
            "Please try a smaller grid, or extract a subset of the grid."},
    {25009, "%s: xMin >= xMax"},
    {25010, "%s: yMin >= yMax"},
    {25011, "%s: zMin >= zMax"},
    {25012, "%s is horizontal-planar. Cannot contour"},
    {25014, "Grid dimensions must be 2 to %d"},
    {25015, "Entire grid is blanked.  Cannot plot"},
    {25016, "%s is not a valid grid file"},
    {25018, "Insufficient data in worksheet (Need at least %s)"},
    {25019, "Insufficient data for polynomial regression"},
    {25026, "Minimum Curvature did not converge"},
    {25027, "The system of kriging equations is singular"},
    {25028, "The system of radial basis equations is singular"},
    {25029, "The Delaunay Triangulation could not be built due to geometric singularities.  "
            "Consider increasing the duplicate tolerance."},
    {25030, "The Delaunay Triangulation could not be built."},
    {25031, "The system of regression equations is singular"},
    {25032, "Missing field %s, subfield %s, file %s, offset 0x%08x"},
    {25033, "%s is corrupt.  File offset=0x%08x"},
    {25034, "Requested data not available yet"},
    {25035, "Unknown error (%d) reading %s: File offset=0x%08x"},
    {25036, "Unknown cell type: %s"},
    {25037, "Unable to find the header file %s.\r\nThis needs to be in the same directory as the dem file."},
    {25038, "Bad or unknown field '%s' in %s"},
    {25039, "Unable to find the statistics file %s.\r\nThis needs to be in the same directory as the dem file."},
    {25040, "The statistics file %s does not appear to be in the correct format"},
    {25041, "The header file %s does not appear to be in the correct format."},
    {25042, "%s is larger than it should be.\r\n\r\nThis can happen if CR/LF translation was performed "
            "during unpacking.  Continue anyway?"},
    {25050, "%s does not appear to be complete"},
    {25051, "Error reading %s, Field: %s, Offset: %08lxh"},
    {25055, "Bad format in line %ld of file %s"},
    {25056, "Missing Z coordinate, File %s, Line %d"},
    {25060, "Unable to close %s (%08x)"},
    {25061, "Unable to delete %s (%08x)"},
    {25062, "Unable to read %s (%08x)"},
    {25063, "Unable to write %s (%08x)"},
    {25064, "Unable to seek %s (%08x)"},
    {25065, "Bad grid node at row %d, col %d"},
    {25066, "Column count mismatch"},
    {25070, "Bad format in '%s', Field: '%s', Offset: %08lxh"},
};

}  // namespace

// Returns a pointer to a literal, which stays valid for the whole run and must not be freed. For
// an id without a row the result is null, and FormatGrdError then writes a text of its own.
const char* LoadGrdString(int id) {
  // Finds the first row whose id is not below the one asked for, which need not be a match: 25013
  // lands on 25014 and 25020 on 25026.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const GrdString& s, int v) { return s.id < v; });
  // The end is tested first, because an id above the last row, such as 25071, leaves nothing to
  // dereference. The comparison then turns a landing on the next higher id into null.
  return (it != std::end(kStrings) && it->id == id) ? it->text : nullptr;
}

}  // namespace grd
