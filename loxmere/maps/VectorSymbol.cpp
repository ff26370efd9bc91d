// The arrow symbols of vector maps: scaling, outlines and drawing.
#include "maps/VectorSymbol.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"
#include "view/DrawingContexts.h"

namespace {

// One vertex in hundredths: along counts in shaft lengths from the tail or head lengths from the
// tip, across in symbol widths to either side of the axis.
struct ShapeVertex {
  signed char kind;  // 0 from the tail, 1 from the tip
  signed char along;
  signed char across;
};
struct ShapeRow {
  int count;
  ShapeVertex v[9];
};

// The vertex order is fixed: VectorSymbolPieces picks vertices by index, and styles 6 to 9 need
// the shaft's tail first because the circle moves it. {1, -100, 50} is one head length behind the
// tip and half a width to the side.
const ShapeRow kShapes[kVectorStyleCount] = {
    {4, {{0, 0, 0}, {1, 0, 0}, {1, -100, 50}, {1, -100, -50}}},
    {3, {{0, 0, 0}, {1, 0, 0}, {1, -100, 50}}},
    {4, {{0, 0, 0}, {1, 0, 0}, {1, -100, 50}, {1, -100, -50}}},
    {7, {{0, 0, 15}, {0, 0, -15}, {1, -100, -15}, {1, -100, -50}, {1, 0, 0}, {1, -100, 50}, {1, -100, 15}}},
    {6, {{0, 0, 0}, {1, -100, -15}, {1, -100, -50}, {1, 0, 0}, {1, -100, 50}, {1, -100, 15}}},
    {3, {{0, 0, -50}, {1, 0, 0}, {0, 0, 50}}},
    {2, {{0, 0, 0}, {1, 0, 0}}},
    {4, {{0, 0, 0}, {1, 0, 0}, {1, -100, 50}, {1, -100, -50}}},
    {3, {{0, 0, 0}, {1, 0, 0}, {1, -100, 50}}},
    {4, {{0, 0, 0}, {1, 0, 0}, {1, -100, 50}, {1, -100, -50}}},
};
// By origin, the fraction of the shaft that lies behind the anchor.
const double kOriginOffsets[4] = {0.0, 0.5, 1.0, 0.0};

bool InternalError()
{
  SET_ERRLOC();
  ReportError(5000);
  return false;
}

}  // namespace

VectorSymbolScale MakeVectorSymbolScale(int method, double magnitudeMin, double magnitudeMax, int shaftMin,
                                        int shaftMax, int headMin, int headMax, int widthMin, int widthMax)
{
  // Page units per thousandth of an inch.
  const double k = g_logPerInch / 1000.0;
  VectorSymbolScale s;
  s.method = method;
  s.magnitudeMin = magnitudeMin;
  s.magnitudeMax = magnitudeMax;
  s.shaftMin = shaftMin * k;
  s.shaftMax = shaftMax * k;
  s.headMin = headMin * k;
  s.headMax = headMax * k;
  s.widthMin = widthMin * k;
  s.widthMax = widthMax * k;
  return s;
}

double ScaleVectorMagnitude(double v, double m0, double m1, double l0, double l1, int method)
{
  // The negated comparisons also turn away NaN, which would pass a plain test for a negative
  // value.
  if (!(v >= 0) || !(m0 >= 0) || !(m0 <= m1) || !(l0 >= 0) || !(l0 <= l1)) {
    InternalError();
    return -1.0;
  }
  // Equal limits would divide by zero below.
  if (m0 == m1)
    return l0;
  switch (method) {
    case VECSCALE_LINEAR: {
      // The line runs through both ends and is not cut off at l1. With magnitudes 10 to 20 and
      // lengths 100 to 300, k is 20: 15 gives 200, 30 gives 500, and 4 gives -20, returned as 0.
      const double k = (l1 - l0) / (m1 - m0);
      const double l = l1 - m1 * k + v * k;
      return l > 0 ? l : 0.0;
    }
    case VECSCALE_SQUARE_ROOT: {
      // The squared length is linear, so with magnitudes 0 to 100 and lengths 0 to 10 a magnitude
      // of 25 gives 5.
      const double k = (l1 * l1 - l0 * l0) / (m1 - m0);
      const double a = l1 * l1 - m1 * k + v * k;
      return a > 0 ? std::sqrt(a) : 0.0;
    }
    case VECSCALE_LOGARITHMIC: {
      // Ten to the power of a page length is not finite; the rule is kept
      // in inches, where the powers of ten of symbol lengths stay finite.
      const double unit = g_logPerInch > 0 ? static_cast<double>(g_logPerInch) : 1.0;
      // With lengths of 0 to 1 inch and magnitudes 0 to 9, p0 is 1, p1 is 10 and k is 1; a
      // magnitude of 4 gives a = 5, or about 0.7 inch.
      const double p0 = std::pow(10.0, l0 / unit), p1 = std::pow(10.0, l1 / unit);
      const double k = (p1 - p0) / (m1 - m0);
      const double a = p1 - m1 * k + v * k;
      if (!(a > 0) || !std::isfinite(a))
        return 0.0;
      const double l = std::log10(a) * unit;
      return l > 0 ? l : 0.0;
    }
    default:
      InternalError();
      return -1.0;
  }
}

// Scales the three lengths from the vector's magnitude, then places the style's table vertices
// along the unit direction and its normal. A bad scale is noticed only after the direction and
// lengths are written, so out is usable only when the result is true.
bool ComputeVectorSymbolOutline(const GPOINT& anchor, double dx, double dy, int style, int origin,
                                const VectorSymbolScale& scale, VectorSymbolOutline* out)
{
  if (style < 0 || style >= kVectorStyleCount || origin < 0 || origin > 3)
    return InternalError();
  // A zero vector has no direction, and the division by m needs a nonzero length. This is an
  // ordinary case and reports no error.
  if (dx == 0 && dy == 0)
    return false;
  const double m = std::hypot(dx, dy);
  out->ux = dx / m;
  out->uy = dy / m;
  const double nx = -out->uy, ny = out->ux;
  out->shaft = ScaleVectorMagnitude(m, scale.magnitudeMin, scale.magnitudeMax, scale.shaftMin, scale.shaftMax,
                                    scale.method);
  out->head = ScaleVectorMagnitude(m, scale.magnitudeMin, scale.magnitudeMax, scale.headMin, scale.headMax,
                                   scale.method);
  out->width = ScaleVectorMagnitude(m, scale.magnitudeMin, scale.magnitudeMax, scale.widthMin, scale.widthMax,
                                    scale.method);
  // ScaleVectorMagnitude has already reported the error behind a -1.
  if (out->shaft < 0 || out->head < 0 || out->width < 0)
    return false;
  const ShapeRow& row = kShapes[style];
  const double o = kOriginOffsets[origin];
  out->points.clear();
  for (int i = 0; i < row.count; ++i) {
    const ShapeVertex& v = row.v[i];
    const double a = v.along / 100.0, b = v.across / 100.0;
    // x runs along the arrow from the anchor. With shaft 100, head 20, width 10 and the centre
    // origin, the tail is at -50, the tip at 50 and the vertex {1, -100, 50} at x = 30, y = 5.
    const double x = v.kind == 0 ? (a - o) * out->shaft : (1 - o) * out->shaft + a * out->head;
    const double y = b * out->width;
    out->points.push_back(GPOINT{anchor.x + x * out->ux + y * nx, anchor.y + x * out->uy + y * ny});
  }
  out->circle = style >= 6;
  if (out->circle) {
    // Taking the smaller of the two keeps the circle's diameter within the shaft's length.
    const double r = std::min(out->width, out->shaft) / 2;
    GPOINT& tail = out->points[0];
    // The sample origin puts the circle's back edge on the anchor instead of its centre. With r =
    // 5 the centre lies 5 ahead and the shaft starts at 10; the tip does not move.
    if (origin == VECORG_SAMPLE) {
      tail.x += r * out->ux;
      tail.y += r * out->uy;
    }
    // The centre must be taken before the tail moves on to the circle's front edge.
    out->circleCentre = tail;
    out->radius = r;
    tail.x += r * out->ux;
    tail.y += r * out->uy;
  }
  return true;
}

// Joins the outline's vertices by index, so style must be the one the outline was computed for;
// another may index past its points.
std::vector<VectorSymbolPiece> VectorSymbolPieces(const VectorSymbolOutline& o, int style)
{
  std::vector<VectorSymbolPiece> pieces;
  const std::vector<GPOINT>& p = o.points;
  auto line = [&](std::initializer_list<int> at) {
    VectorSymbolPiece piece;
    for (int i : at)
      piece.points.push_back(p[static_cast<size_t>(i)]);
    pieces.push_back(piece);
  };
  auto polygon = [&](std::initializer_list<int> at) {
    VectorSymbolPiece piece;
    piece.kind = VectorSymbolPiece::POLYGON;
    for (int i : at)
      piece.points.push_back(p[static_cast<size_t>(i)]);
    piece.points.push_back(p[static_cast<size_t>(*at.begin())]);
    pieces.push_back(piece);
  };
  // The circle comes first, so the lines and polygons that follow are drawn over it.
  if (o.circle) {
    VectorSymbolPiece c;
    c.kind = VectorSymbolPiece::CIRCLE;
    c.circle = GRECT{o.circleCentre.x - o.radius, o.circleCentre.y - o.radius, o.circleCentre.x + o.radius,
                     o.circleCentre.y + o.radius};
    pieces.push_back(c);
  }
  switch (style) {
    case 0:
    case 7:
      // The first line runs from tail to tip and back along one barb; the second adds the other
      // barb.
      line({0, 1, 2});
      line({3, 1});
      break;
    case 1:
    case 8:
      line({0, 1, 2});
      break;
    case 2:
    case 9:
      line({0, 1});
      // The head follows the shaft, so its fill covers the part of the line inside it.
      polygon({1, 2, 3});
      break;
    case 3:
      polygon({0, 1, 2, 3, 4, 5, 6});
      break;
    case 4:
      polygon({0, 1, 2, 3, 4, 5});
      break;
    case 5:
      polygon({0, 1, 2});
      break;
    case 6:
      line({0, 1});
      break;
    default:
      break;
  }
  return pieces;
}

// Computes the outline, splits it into pieces and sends each to the context in order. True means
// the pieces were issued; results of the drawing calls are not looked at.
bool DrawVectorSymbol(CProgressGDC* dc, const GPOINT& anchor, double dx, double dy, int style, int origin,
                      const VectorSymbolScale& scale)
{
  VectorSymbolOutline outline;
  if (!ComputeVectorSymbolOutline(anchor, dx, dy, style, origin, scale, &outline))
    return false;
  for (const VectorSymbolPiece& piece : VectorSymbolPieces(outline, style)) {
    switch (piece.kind) {
      case VectorSymbolPiece::POLYLINE:
        dc->Polyline(piece.points.data(), static_cast<int>(piece.points.size()));
        break;
      case VectorSymbolPiece::POLYGON:
        dc->Polygon(piece.points.data(), static_cast<int>(piece.points.size()));
        break;
      case VectorSymbolPiece::CIRCLE:
        dc->Ellipse(piece.circle);
        break;
    }
  }
  return true;
}
