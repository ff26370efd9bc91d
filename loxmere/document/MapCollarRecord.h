// The map collar of a map document, kept whole in the document and stored
// in its file as it was read (tick groups of the two axes, the limits, the
// line and fill of the collar).
#pragma once

#include "VoDivUze3/vkc.h"
#include "geom/Rect.h"
#include "win/types.h"

struct CollarTickGroupData {
  int value1 = 0;
  LINEBUNDLE line;
  BYTE flag1 = 0;
  int value2 = 0, value3 = 0, value4 = 0;
  BYTE flag2 = 0;
  FONTBUNDLE font;
  LABELFORMAT format;
  CollarTickGroupData();
};
struct CollarAxisData {
  BYTE flag1 = 0;
  double value = 0.0;
  BYTE flag2 = 0;
  int value1 = 0, value2 = 0;
  CollarTickGroupData ticks[2];
};
struct MapCollarRecord {
  BYTE shown = 0;
  BYTE flag = 0;
  int value = 0;
  GRECT limits{0, 0, 0, 0};
  LINEBUNDLE line;
  FILLBUNDLE fill;
  CollarAxisData axes[2];
  MapCollarRecord();
};
