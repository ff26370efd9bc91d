// Contour lines traced through a grid.
//
// The tracer follows the boundary of the nodes at or above a level through
// the grid's 8-neighbourhood and puts one interpolated point where that
// boundary crosses an edge between two 4-neighbours. Points are in the
// grid's unit square: x = col / (nCol - 1), y = row / (nRow - 1), row 0 at
// yMin. Every line keeps the nodes at or above its level on its right-hand
// side (y up): round a high it runs clockwise, round a depression
// counter-clockwise. Lines that reach the border end there and carry border
// codes; the outlines of blanked regions are traced as the level -2.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/Rect.h"

namespace grd {
class CGrid;
}
class ContourMapData;

// Line flags
enum : std::uint32_t {
  CONTOUR_LINE_BLANK_EDGE = 0x1,  // runs along blanked nodes, no real contour
  CONTOUR_LINE_INTERIOR = 0x4,    // traced from an interior start
  CONTOUR_LINE_CLOSED = 0x8,      // the trace made one piece, last point = first
};

// Border code: side * 65536 + interval index; sides 0 last row (y = 1),
// 1 last column (x = 1), 2 row 0, 3 column 0, intervals numbered clockwise
// from the corner (0, 1). CONTOUR_NOT_ON_BORDER marks an interior crossing.
constexpr std::int32_t CONTOUR_NOT_ON_BORDER = 0x40000;

struct ContourLine {
  std::uint32_t flags = 0;
  std::int32_t level = 0;  // index into the level table; -2 blanked regions
  std::vector<GPOINT> points;
  std::int32_t next = -1;  // next piece of the same trace, -1 for the last
  std::int32_t startCode = CONTOUR_NOT_ON_BORDER;
  std::int32_t endCode = CONTOUR_NOT_ON_BORDER;
};

using ContourLineSet = std::vector<ContourLine>;

// What the tracer takes from a contour record.
struct ContourTraceSettings {
  bool fill = false;           // keep blank edges (the fills need them)
  bool smooth = false;         // smooth real runs with the spline under tension
  int smoothAmount = 0;        // 0 Low, 1 Medium, 2 High
  bool outlineBlanks = false;  // trace the blanked regions as level -2
};

// The level index used for the outlines of blanked regions.
constexpr int CONTOUR_BLANK_LEVEL = -2;

class ContourTracer {
 public:
  // The grid must have at least 2 rows and 2 columns of nodes.
  ContourTracer(const grd::CGrid& grid, std::vector<double> levels, const ContourTraceSettings& settings);

  // Every level in ascending order (skipping those at or below zMin and
  // stopping at the first at or above zMax), then the blanked pass when the
  // settings ask for it. The lines are moved into *set.
  void TraceContourLevels(ContourLineSet* set);
  // One level: the border starts clockwise round the grid, then the
  // interior starts. index is the level index the lines carry.
  void TraceContourLevel(double level, int index);

  // Border code of the crossing at inside node (col, row) towards the even
  // direction d; an impossible combination is an internal error.
  std::int32_t ContourBorderCode(int col, int row, int d) const;

 private:
  void TraceContourCells(double level, int col, int row, int d);
  void AddEdgeCrossing(int c1, int r1, double z1, int c2, int r2, double z2, double level);
  void AddJunctionPoint(int c1, int r1, double z1, int c2, int r2, double z2, double level);
  void AddContourPoint(double x, double y, bool side);
  void StoreContourLine();
  void SmoothContourLine(std::vector<GPOINT>* out) const;
  double Node(int col, int row) const { return m_nodes[static_cast<std::int64_t>(row) * m_nCol + col]; }
  bool InGrid(int col, int row) const { return col >= 0 && row >= 0 && col < m_nCol && row < m_nRow; }

  const grd::CGrid& m_grid;
  const double* m_nodes;
  int m_nCol;
  int m_nRow;
  std::vector<double> m_levels;
  ContourTraceSettings m_settings;
  double m_blankThreshold;
  double m_dx;
  double m_dy;
  ContourLineSet m_lines;
  std::vector<GPOINT> m_run;
  bool m_runSide = true;
  bool m_interior = false;
  int m_levelIndex = 0;
  // Visited west crossings of the current level: the stamp of the level pass
  // that emitted them, per node.
  std::vector<std::uint32_t> m_visited;
  std::uint32_t m_stamp = 0;
};

// Traces the record's grid at its levels (fill flag, smoothing and the
// blank outline style from the record). False after a reported failure
// (too many points or lines, memory); *set is written only on success.
bool GenerateContours(const ContourMapData& record, ContourLineSet* set);
