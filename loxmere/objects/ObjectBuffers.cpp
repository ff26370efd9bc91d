// The buffer zones of curves and points: the page width at the object, then
// the spatial analysis code's builder.
#include <cmath>

#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/ObjectDocument.h"

namespace {
OutlineBufferBuilder g_curveBufferBuilder = nullptr;
OutlineBufferBuilder g_pointBufferBuilder = nullptr;
}  // namespace

// Returns the builder it replaces so that a caller can restore it; null makes curves refuse
// buffers.
OutlineBufferBuilder SetCurveBufferBuilder(OutlineBufferBuilder builder)
{
  OutlineBufferBuilder old = g_curveBufferBuilder;
  g_curveBufferBuilder = builder;
  return old;
}

OutlineBufferBuilder SetPointBufferBuilder(OutlineBufferBuilder builder)
{
  OutlineBufferBuilder old = g_pointBufferBuilder;
  g_pointBufferBuilder = builder;
  return old;
}

bool DL_Curve::CreateBuffer(CDisplayList* target, int kinds, double width, double tolerance)
{
  // Bit 4 selects curves and bit 1 points, so kinds 5 asks for both and kinds 1 leaves curves out.
  if (!(kinds & 4) || !g_curveBufferBuilder) return false;
  // The sum is taken in double, so left 1 and right 4 give 2.5.
  GPOINT centre{(static_cast<double>(m_bounds.left) + m_bounds.right) / 2,
                (static_cast<double>(m_bounds.top) + m_bounds.bottom) / 2};
  // The ground width is converted at the vertex farthest from the centre of the bounds. Starting
  // from the centre keeps the position defined if the search leaves it unchanged.
  GPOINT far = centre;
  FarthestVertexFrom(&centre, &far);
  // The sign of the width is dropped, which leaves a negative result to mean failed conversion.
  const double page = CurrentObjectDocumentOrDefault().GroundDistanceToPage(far, std::fabs(width));
  if (page < 0) return false;
  return g_curveBufferBuilder(this, target, page, tolerance);
}

bool DL_Point::CreateBuffer(CDisplayList* target, int kinds, double width, double tolerance)
{
  if (!(kinds & 1) || !g_pointBufferBuilder) return false;
  GPOINT position;
  GetCenter(&position);
  const double page = CurrentObjectDocumentOrDefault().GroundDistanceToPage(position, std::fabs(width));
  if (page < 0) return false;
  return g_pointBufferBuilder(this, target, page, tolerance);
}
