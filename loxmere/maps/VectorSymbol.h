// The arrow symbols of vector maps: ten styles whose shaft, head and width
// grow with a magnitude, three ways of turning a magnitude into a length,
// and where the figure stands against its anchor (tail, centre or head).
// The same outline is drawn on a drawing context or handed out as the
// polylines, polygons and circle a legend builds.
#pragma once

#include <vector>

#include "geom/Rect.h"

class CProgressGDC;

enum : int { VECSCALE_LINEAR = 0, VECSCALE_SQUARE_ROOT = 1, VECSCALE_LOGARITHMIC = 2 };
// Origins: 0 tail, 1 centre, 2 head on the anchor; 3 the tail on the anchor
// with the circle of styles 6-9 behind it (style samples and legends).
enum : int { VECORG_TAIL = 0, VECORG_CENTER = 1, VECORG_HEAD = 2, VECORG_SAMPLE = 3 };
constexpr int kVectorStyleCount = 10;

// Lengths in page units.
struct VectorSymbolScale {
  int method = VECSCALE_LINEAR;
  double magnitudeMin = 0.0, magnitudeMax = 0.0;
  double shaftMin = 0.0, shaftMax = 0.0;
  double headMin = 0.0, headMax = 0.0;
  double widthMin = 0.0, widthMax = 0.0;
};

// The lengths of a scale given in thousandths of an inch, in page units.
VectorSymbolScale MakeVectorSymbolScale(int method, double magnitudeMin, double magnitudeMax, int shaftMin,
                                        int shaftMax, int headMin, int headMax, int widthMin, int widthMax);

// The length of a magnitude over lengthMin..lengthMax (page units):
// linear, the square linear, or ten to the power of the length (in
// thousandths of an inch) linear in the magnitude. Equal magnitude limits
// give lengthMin; bad arguments (negative values, reversed ranges, an
// unknown method) report an internal error and give -1.
double ScaleVectorMagnitude(double value, double magnitudeMin, double magnitudeMax, double lengthMin,
                            double lengthMax, int method);

struct VectorSymbolOutline {
  double shaft = 0.0, head = 0.0, width = 0.0;
  double ux = 0.0, uy = 0.0;       // the unit direction
  std::vector<GPOINT> points;      // the style's vertices
  bool circle = false;             // styles 6-9
  GPOINT circleCentre = {0, 0};
  double radius = 0.0;
};

// The outline of the symbol of the vector (dx, dy) at the anchor; false for
// a zero vector or (after an internal error) a bad style or origin or a bad
// scale. The circle of styles 6-9 has radius min(width, shaft) / 2 and the
// shaft starts at its front edge.
bool ComputeVectorSymbolOutline(const GPOINT& anchor, double dx, double dy, int style, int origin,
                                const VectorSymbolScale& scale, VectorSymbolOutline* out);

// The pieces of a symbol in drawing order: polylines in the line
// attributes, polygons and the circle outlined and filled.
struct VectorSymbolPiece {
  enum Kind { POLYLINE, POLYGON, CIRCLE } kind = POLYLINE;
  std::vector<GPOINT> points;  // closed polygons repeat their first point
  GRECT circle = {0, 0, 0, 0};
};
std::vector<VectorSymbolPiece> VectorSymbolPieces(const VectorSymbolOutline& outline, int style);

// Draws the symbol with the attributes already set on the context; false
// when nothing was drawn.
bool DrawVectorSymbol(CProgressGDC* dc, const GPOINT& anchor, double dx, double dy, int style, int origin,
                      const VectorSymbolScale& scale);
