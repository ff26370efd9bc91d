// The spatial index of the neighbourhood search: cells of about four data
// each, laid over the data in the space where the search ellipse is the unit
// circle. Cell boundaries are quantiles of the transformed coordinates. The
// data are not copied: the data set's active list is reordered so that each
// cell's data are one range of it.
#pragma once

#include <cstdint>
#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/PlanarGeometry.h"

namespace grd {

class CData;
class CGrdReport;

struct CTableauCell {
  std::int32_t m_First = 0;  // data range [first, last) in the active list
  std::int32_t m_Last = 0;
  RRect m_Rect;              // the outer cells reach to +-infinity
  std::int32_t m_Row = 0;
  std::int32_t m_Column = 0;
  double m_Priority = 0;     // squared distance from the search point
};

class CSearchTableau {
 public:
  // Sizes the table, sets the dividers, reorders the active list and fills
  // the cells. Shows its progress; cannot be cancelled.
  void Build(const CAnisotropy& anisotropy, CData& data);
  // The cell holding the isotropic-space point p.
  CTableauCell Locate(const RPoint& p) const;
  CTableauCell Cell(int row, int column) const;
  void GenerateReport(CGrdReport& report, const CData& data) const;

  int Columns() const { return m_nColumns; }
  int Rows() const { return m_nRows; }
  const std::vector<double>& ColumnDividers() const { return m_ColumnDividers; }
  const std::vector<double>& RowDividers() const { return m_RowDividers; }

 private:
  struct Range {
    std::int32_t first;
    std::int32_t last;
  };

  std::int32_t m_nColumns = 1;
  std::int32_t m_nRows = 1;
  std::vector<double> m_ColumnDividers;
  std::vector<double> m_RowDividers;
  std::vector<Range> m_Cells;
  CAnisotropy m_Anisotropy;
};

}  // namespace grd
