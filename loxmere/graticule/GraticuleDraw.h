// Drawing of the document's graticule into a drawing context: the
// background fill, the longitude and latitude lines and their end ticks.
// Without a projection the lines are straight in map coordinates; with one
// each line is a curve of points taken through the projection, broken where
// the projection has a cut. In measuring mode nothing is drawn and only the
// record's DrawnExtent grows.
#pragma once

#include <string>
#include <vector>

#include "attributes/GraticuleStyle.h"
#include "geom/Rect.h"

class CPlotDoc;
class CProgressGDC;

enum : int { GRAT_PART_FILL = 1, GRAT_PART_LINES = 2 };

// One polyline of the graticule in page units.
struct GraticulePiece {
  std::vector<GPOINT> points;
  bool fill = false;  // the background outline
  bool tick = false;
  int axis = 0;  // 0 longitude, 1 latitude, -1 the fill
  // A label: its text at the anchor, turned by (h, g) (the baseline runs
  // along (g, -h)), aligned by `align` (0 left, 2 right).
  bool label = false;
  std::string text;
  GPOINT anchor{0, 0};
  double h = -1, g = 0;
  int align = 0;
};

// The turn of a label whose line runs along u: (h, g) the unit normal
// (-u.y, u.x), reversed with the alignment toggled (0 <-> 2) when u runs
// leftwards and flip is set. False (nothing changed) when u has no length.
bool GraticuleLabelTurn(const GPOINT& u, bool flip, double* h, double* g, int* align);

// How finely a projected line is stepped: the graticule-unit size of 10
// device pixels at the centre of the drawing (centre and ten pixels in page
// units); points within half a pixel of a line are left out. Without them
// (measuring) the steps follow the ranges only and every point is kept.
struct GraticuleScreenStep {
  GPOINT centre{0, 0};
  GPOINT tenPixels{0, 0};
};

// The pieces of the graticule of `record` over `doc` (fill and lines by
// `parts`), in drawing order. False when the buffer could not be had.
bool BuildGraticulePieces(const CPlotDoc& doc, const GraticuleRecord& record, int parts,
                          std::vector<GraticulePiece>* pieces, const GraticuleScreenStep* screen = nullptr);

// Draws (or with extentOnly only measures) the document's graticule; false
// when the context asked to stop. The record's DrawnExtent is replaced under
// a lock at the end; a range recomputed at each drawing is computed into a
// copy, never into the document's record.
bool DrawGraticule(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool extentOnly, int parts);

// Installs DrawGraticule as the document's graticule drawing.
void InstallGraticuleDrawing();

// The meridian at x (or, across, the parallel at y) in the record's unit:
// points and the index of the break (0 without one). With a tolerance (page
// units) above 0 only the points the line needs on the page are projected
// and kept: every point stepped along it lies within the tolerance of the
// line given, whose points are among them.
void GraticuleMeridianPoints(const CPlotDoc& doc, const GraticuleRecord& g, double x, double step,
                             std::vector<GPOINT>* out, int* breakIndex, double tolerance = 0);
void GraticuleParallelPoints(const CPlotDoc& doc, const GraticuleRecord& g, double y, double step,
                             std::vector<GPOINT>* out, int* breakIndex, double tolerance = 0);
