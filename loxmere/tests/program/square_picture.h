// A filled square recorded as an enhanced metafile, for the program tests
// that put pictures on a map.
#pragma once

#include "attributes/Attributes.h"
#include "view/DrawingContexts.h"

namespace lxtest {

// The square 50 x 50 in a frame of 5000 x 5000, filled with the colour
// given; the description (none when null) is the recorder's.
inline HENHMETAFILE SquarePicture(COLORREF color, const char* description = "Loxmere\0Square\0")
{
  RECT frame{0, 0, 5000, 5000};
  CMetafileGDC rec(nullptr, &frame, description);
  FILLBUNDLE fill;
  fill.fgColor = color;
  fill.bgColor = RGB(255, 255, 255);
  fill.bkMode = 2;
  fill.pattern = -2;
  fill.scale = 1;
  rec.SetFillBundle(&fill, nullptr);
  GPOINT sq[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  rec.Polygon(sq, 4);
  return rec.Close();
}

}  // namespace lxtest
