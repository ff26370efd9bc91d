// Shared by the map view tests: filled areas for a document, and the
// document drawn straight through the drawing stack, as a view maps it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "core/Globals.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace mapview_test {

// The closed ring (its first point repeated last) as an area with a black
// hairline and the fill of colour number i.
inline void AddFilledArea(CDisplayList* list, const std::vector<GPOINT>& ring, int i)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(40 * (i % 6), 200 - 20 * (i % 9), 90), RGB(255, 255, 255), 2, -2, 1.0f, 2);
  CreateAreaFromArrays(list, ring, {static_cast<int>(ring.size())}, &line, &fill, 1);
}

// The whole document drawn with the view's mapping into a white picture of
// w x h of the drawing object's kind (32 bits, top row first), as 0x00BBGGRR
// colours, row by row. A picture that cannot be made gives CLR_INVALID
// everywhere; that and a drawing that fails are test failures.
inline std::vector<COLORREF> DrawDirectly(CPlotDoc& doc, CPlotView& view, int w, int h)
{
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_NE(bm, nullptr);
  std::vector<COLORREF> px(static_cast<size_t>(w) * h, CLR_INVALID);
  if (!bm) {
    DeleteDC(mem);
    return px;
  }
  std::memset(bits, 0xFF, static_cast<size_t>(w) * h * 4);
  HGDIOBJ old = SelectObject(mem, bm);
  {
    CDeviceGDC direct(mem, GDC_BITMAP);
    view.SetupGDCMapping(&direct);
    RECT whole{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc.Draw(&direct, &whole, false));
    direct.Flush();
  }
  SelectObject(mem, old);
  for (size_t i = 0; i < px.size(); ++i) {
    const DWORD p = static_cast<const DWORD*>(bits)[i];
    px[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  DeleteDC(mem);
  DeleteObject(bm);
  return px;
}

// The map window's pixel after the pending paints, as 0x00BBGGRR.
inline COLORREF PaintedPixel(HWND window, int x, int y)
{
  AfxPumpMessages();
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

// The Edit menu's Undo text for the document.
inline std::string UndoMenuText(CPlotDoc& doc)
{
  CurrentDocScope current(&doc, nullptr);
  char text[256];
  GetUndoMenuText(text, false);
  return text;
}

}  // namespace mapview_test
