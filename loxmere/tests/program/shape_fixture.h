// Shapes the tool tests draw on: a filled spline area through the ring's
// vertices (the first vertex repeated at its end).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/Tool.h"
#include "objects/DL_Area.h"

namespace lxtest {

inline DL_Area* AddSplineArea(CDisplayList* list, const std::vector<GPOINT>& ring, double tension, COLORREF colour)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, colour, RGB(255, 255, 255), 2, -2, 1.0f, 2);
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * ring.size()));
  std::copy(ring.begin(), ring.end(), block);
  return CreateAreaObject(list, TOOL_SPLINE_AREA, 1, tension, block, static_cast<int>(ring.size()), nullptr, 1, &line,
                          &fill, 1);
}

}  // namespace lxtest
