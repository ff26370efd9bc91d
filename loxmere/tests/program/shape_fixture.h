// Shapes the tool tests draw on: a filled spline area through the ring's
// vertices (the first vertex repeated at its end), and a filled rectangle
// placed by fractions of the page.
#pragma once

#include <algorithm>
#include <cmath>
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

// A red hatched rectangle with a black edge, its top left corner and its
// sides in map units.
inline DL_Area* AddRectangle(CDisplayList* list, const GPOINT& corner, double width, double height)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
  const GPOINT a = corner, b{a.x + width, a.y}, c{b.x, a.y + height}, d{a.x, c.y};
  return CreateAreaFromArrays(list, {a, b, c, d, a}, {5}, &line, &fill, 1);
}

// The same rectangle placed by the page: its top left corner at the
// fractions (fx, fy) of the page's width and height, its sides the
// fractions (fw, fh) of them, in whole map units.
inline DL_Area* AddPageRectangle(CDisplayList* list, const RECT& page, double fx, double fy, double fw, double fh)
{
  const double w = page.right - page.left, h = page.bottom - page.top;
  return AddRectangle(list, GPOINT{std::floor(page.left + fx * w), std::floor(page.top + fy * h)},
                      std::floor(fw * w), std::floor(fh * h));
}

}  // namespace lxtest
