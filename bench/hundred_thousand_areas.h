// The benchmarks' document of 100 000 areas: 400 x 250 areas of 7 vertices
// over 8 x 5 inches, each filled in a colour of its own.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

namespace lxbench {

inline void AddHundredThousandAreas(CDisplayList* list, std::vector<DL_Area*>* made = nullptr)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  for (int i = 0; i < 100000; ++i) {
    const double x = -4000000 + (i % 400) * 20000.0, y = -2500000 + (i / 400) * 20000.0;
    InitFillBundle(&fill, RGB(i % 256, (i / 256) % 256, 128), RGB(255, 255, 255), 2, -2, 1.0, 2);
    std::vector<GPOINT> ring = {{x, y},          {x + 9000, y - 2000}, {x + 18000, y},
                                {x + 18000, y + 18000}, {x + 9000, y + 16000}, {x, y + 18000},
                                {x, y}};
    DL_Area* a = CreateAreaFromArrays(list, ring, {7}, &line, &fill, 1);
    if (made)
      made->push_back(a);
  }
}

}  // namespace lxbench
