// Test support for drawing the map document: white pictures of a logical
// extent to draw into (and the document's own picture of one), the picture
// of a drawing context, a small picture of a logical square, a filled square
// area, and rectangle comparison.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "screenshot/Picture.h"
#include "view/DrawingContexts.h"

namespace lxtest {

// Makes the picture white and its logical window the extent, over all its
// width x height pixels.
inline void ShowExtent(CDibGDC& dc, const RECT& extent, int width, int height)
{
  dc.FillDib(RGB(255, 255, 255));
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(extent.left, extent.top);
  dc.SetWindowExt(extent.right - extent.left, extent.bottom - extent.top);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(width, height);
}

// The pixels, row by row, of a white picture of width x height over the
// extent with the whole document drawn into it (as the current document).
inline std::vector<COLORREF> ExtentPicture(CPlotDoc* doc, const RECT& extent, int width, int height)
{
  CDibGDC dc(width, height, 32);
  ShowExtent(dc, extent, width, height);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  CurrentDocScope scope(doc, nullptr);
  EXPECT_TRUE(doc->Draw(&dc, &all, false));
  std::vector<COLORREF> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.push_back(dc.GetDibPixel(x, y));
  return out;
}

// The picture of a context of width x height pixels (to be saved or
// compared as the window shots are).
inline CPicture PictureOf(CDibGDC& dc, int width, int height)
{
  CPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = dc.GetDibPixel(x, y);
      picture.pixels.push_back(0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
  return picture;
}

// A 100 x 100 picture of the logical square -50000..50000, white: one
// pixel is 1000 logical units.
struct DrawPicture {
  DrawPicture() : dc(100, 100, 32) { ShowExtent(dc, RECT{-50000, -50000, 50000, 50000}, 100, 100); }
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
