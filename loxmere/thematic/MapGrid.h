// The grid kept inside the gradient, contour and vector records: the
// gridding library's grid, freed by the program that made it, with its
// archive record inside those records.
//
// Archive record (little-endian): columns, rows (int32); xMin, xMax, yMin,
// yMax, zMin, zMax (doubles); x and y spacing (doubles, written for
// readers of the file, ignored on loading); file format (int32); file name
// (archive string); has nodes (BYTE 0/1); when it has nodes rows x columns
// doubles row by row (row 0 at yMin, column 0 at xMin); fault count
// (int32); per fault a vertex count (int32) and the vertices as x, y pairs.
#pragma once

#include "meshcraft/Grid.h"

class CArchive;

class CMapGrid : public grd::CGrid {
 public:
  CMapGrid() = default;
  CMapGrid(int nRow, int nCol) : grd::CGrid(nRow, nCol) {}
  CMapGrid(const CMapGrid& other) = default;
  CMapGrid& operator=(const CMapGrid& other) {
    grd::CGrid::operator=(other);
    return *this;
  }
  ~CMapGrid() override = default;

  bool HasNodes() const { return GetData() != nullptr; }

  // Storing writes the record above; loading replaces the grid by the one
  // read. A grid with nodes whose size is outside 1..32767 on either side,
  // and counts beyond the data, are refused with the archive exception; the
  // grid is then left empty.
  void Serialize(CArchive& ar);

 private:
  void Load(CArchive& ar);
};
