// The statistics of a grid's non-blank nodes (counts, order statistics,
// moments, histogram) and the grid report are members of CGrid, cached in the
// grid; this header adds what the other reports share with the grid report.
#pragma once

#include "meshcraft/Grid.h"

namespace grd {

class CGrdReport;

// Writes the x and the y limits with the node spacing, each group followed by
// an empty line, as the grid reports show them.
void ReportGridGeometry(CGrdReport& report, const CGrid& grid);

}  // namespace grd
