// Number labels placed on traced contour lines and the hachures along
// them, in the grid's unit square. Lengths are measured in the space where
// x is multiplied by the grid's aspect (width / height) and y is in units
// of the grid's height, so that a distance on the page is the same in
// every direction.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "geom/Rect.h"
#include "maps/ContourTrace.h"

class ContourMapData;
struct LevelRecord;

// One label: a straight chord from start to end along line `line`; the
// text is drawn along the chord. endSegment is below startSegment when the
// label wraps round the closing point of a closed line.
struct ContourLabel {
  std::int32_t line = 0;
  std::int32_t startSegment = 0;
  GPOINT start{0, 0};
  std::int32_t endSegment = 0;
  GPOINT end{0, 0};
};

// Appends the labels of one line (points in the unit square): chords of
// length chord, at least labelDistance apart along the line (across the
// closing point of a closed line too), none within edgeDistance of the
// unit square's edges, and only where the line's arc over the chord is at
// most curveTolerance times the chord.
void PlaceContourLabels(std::vector<ContourLabel>* labels, int line, const GPOINT* points, int count, double chord,
                        double edgeDistance, double labelDistance, bool closed, double aspect,
                        double curveTolerance);

// One hachure: from the base on the line to the tip.
struct ContourHachure {
  GPOINT base{0, 0};
  GPOINT tip{0, 0};
};

// The hachures of one piece of line: length h (in y units), one every 2h
// along the line, the first h from its start; tips to the left of the
// direction of travel (downhill false) or to the right (downhill true).
void PlaceContourHachures(const GPOINT* points, int count, double h, double aspect, bool downhill,
                          std::vector<ContourHachure>* out);

// Whether line index of the record is hachured: its level asks for
// hachures and, unless every line is hachured (flag "hachure all"), it is a
// closed ring from an interior start running round lower values (uphill)
// or higher values (downhill).
bool IsHachuredLine(const ContourMapData& record, const ContourLineSet& lines, int index);

// The label font's measures on a drawing context, in logical units at the
// label's height: the width of a text and the font metric that widens the
// gap left round a label (besides the level's line width).
struct ContourLabelMeasure {
  std::function<double(const char* text)> width;
  double metric = 0;
};

// The labels of every labelled line of the record (not blank edges, at
// least 2 points): chords as long as the level's text plus twice the gap
// (half the level's line width and the font metric), the record's label
// and edge distances and curve tolerance, lengths from thousandths of an
// inch through the grid's height. Ordered by line.
std::vector<ContourLabel> CreateContourLabels(const ContourMapData& record, const ContourLineSet& lines,
                                              const ContourLabelMeasure& measure);

// The gap between a label's text and the line on either side, in the
// scaled space: (line width x k + metric / H) / 2.
double ContourLabelGap(const LevelRecord& level, double k, double metric, double gridHeight);

// Where a label's text stands: the anchor (unit square) moved by the gap
// along the chord from its start, or from its end when the chord runs
// right to left and labels are not oriented uphill, and the baseline's
// unit direction in the scaled space. False for a chord of no length.
bool ContourLabelPlacement(const ContourLabel& label, double aspect, double gap, bool uphill, GPOINT* anchor,
                           GPOINT* direction);

// The pieces of a line left to draw around its labels (labels: those of
// this line, in order): from the line's start (or, when the last label
// wraps round the closing point, from its end) to each label's start, from
// each label's end to the next, and after the last to the line's end.
std::vector<std::vector<GPOINT>> SplitContourLineAtLabels(const std::vector<GPOINT>& points,
                                                          const ContourLabel* labels, int count);
