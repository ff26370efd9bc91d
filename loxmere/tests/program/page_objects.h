// Objects placed by fractions of the map's page and the map window's
// pixels, for the tests that drive the map window with the mouse.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "vazudur2/WindowDC.h"

namespace lxtest {

// A point of the page by fractions of its width and height.
inline GPOINT PagePoint(const CPlotDoc* doc, double fx, double fy)
{
  const RECT& r = doc->m_pageRect;
  return GPOINT{std::floor(r.left + fx * (r.right - r.left)), std::floor(r.top + fy * (r.bottom - r.top))};
}

// A filled rectangle on the active layer from the page fractions (fx, fy),
// w wide and h high (fractions of the page's width and height).
inline DL_Area* PageBox(CPlotDoc* doc, double fx, double fy, double w, double h, COLORREF colour = RGB(200, 40, 40))
{
  const GPOINT a = PagePoint(doc, fx, fy), b = PagePoint(doc, fx + w, fy), c = PagePoint(doc, fx + w, fy + h),
               d = PagePoint(doc, fx, fy + h);
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, colour, colour, 0, -2, 1.0f, 2);
  return CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(), {a, b, c, d, a}, {5}, &line, &fill, 1);
}

// The window pixel of a page point.
inline POINT DevicePoint(const CPlotView* view, const GPOINT& p)
{
  POINT d{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  view->LogicalToDevice(&d, 1);
  return d;
}

// The window's pixel as the user sees it, after everything pending ran.
inline COLORREF WindowPixel(CWnd* window, POINT p)
{
  AfxPumpMessages();
  HDC dc = GetDC(window->GetSafeHwnd());
  const COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(window->GetSafeHwnd(), dc);
  return c;
}

// The two numbers of a position text "x<unit>, y<unit>" (y is -1e300
// without the comma).
inline void PositionNumbers(const std::string& text, double& x, double& y)
{
  x = std::atof(text.c_str());
  const size_t comma = text.find(", ");
  y = comma == std::string::npos ? -1e300 : std::atof(text.c_str() + comma + 2);
}

}  // namespace lxtest
