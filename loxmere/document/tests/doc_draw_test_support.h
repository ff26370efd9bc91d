// Test support for drawing the map document: a small picture of a logical
// square to draw into, a filled square area, and rectangle comparison.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "view/DrawingContexts.h"

namespace lxtest {

// A 100 x 100 picture of the logical square -50000..50000, white: one
// pixel is 1000 logical units.
struct DrawPicture {
  DrawPicture() : dc(100, 100, 32)
  {
    dc.FillDib(RGB(255, 255, 255));
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    dc.SetWindowOrg(-50000, -50000);
    dc.SetWindowExt(100000, 100000);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(100, 100);
  }
  COLORREF At(int x, int y) { return dc.GetDibPixel(x, y); }
  // Fills the whole logical square black; what the clip lets through turns
  // black.
  void FillAll()
  {
    dc.SetLineStyle(IMA_LS_NULL);
    dc.SetFillStyle(IMA_FS_SOLID);
    dc.SetFillColor(RGB(0, 0, 0));
    dc.Rectangle(-50000, -50000, 50000, 50000);
  }
  bool Black(int x, int y) { return dc.GetDibPixel(x, y) == RGB(0, 0, 0); }
  CDibGDC dc;
};

// A square area filled and outlined in the colour.
inline DL_Area* AddFilledSquare(PlotLayer* layer, double x, double y, double size, COLORREF color)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, color, 5, 0);
  InitFillBundle(&fill, color, RGB(255, 255, 255), 2, -2, 1.0, 2);
  std::vector<GPOINT> ring = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
  return CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, &line, &fill, 1);
}

inline bool SameRect(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace lxtest
