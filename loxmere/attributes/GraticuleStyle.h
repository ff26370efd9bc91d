// Style records of the graticule and the defaults of a document's graticule
// settings, the subdivided outline of a coordinate rectangle, and the
// setter of the logical units per inch.
#pragma once

#include "VoDivUze3/vkc.h"
#include "geom/Rect.h"

// The style of one graticule axis (longitudes or latitudes).
struct GraticuleAxisStyle {
  LONG lead[6] = {};  // leading values of the axis, the graticule code's
  LONG flags = 0;
  LONG frequency = 1;
  LONG offset = 50;
  LINEBUNDLE line;
  FONTBUNDLE font;
  LABELFORMAT format;

  GraticuleAxisStyle();
  ~GraticuleAxisStyle();
  GraticuleAxisStyle(const GraticuleAxisStyle&) = delete;
  GraticuleAxisStyle& operator=(const GraticuleAxisStyle&) = delete;
};

// A document's graticule settings.
struct GraticuleSettings {
  LONG state = 0;
  RECT pageRect{};
  LONG option1 = 3;
  LONG option2 = 3;
  FILLBUNDLE background;
  GraticuleAxisStyle longitude;
  GraticuleAxisStyle latitude;
};

// The defaults set when a map document is created.
void InitGraticuleSettings(GraticuleSettings* settings);

// The closed outline of the rectangle (x0, y0)-(x1, y1) with each side cut
// into four equal parts: 16 points from (x0, y0) round to the point before it.
void SubdividedRectOutline(GPOINT out[16], double x0, double y0, double x1, double y1);

// Stores the logical units per inch read from map.ini (start-up).
void SetLogPerInch(int value);
