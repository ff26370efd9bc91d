// The button images of the program's tool bars (16 x 15 pixels each).
#pragma once

#include <cstdint>
#include <vector>

#include "win/win.h"

struct ToolBarImage {
  int width = 16;
  int height = 15;
  std::vector<uint32_t> argb;  // width * height pixels, row by row, top first
};

// The button image of a command on the program's tool bars; false when the
// command has none.
bool GetToolBarButtonImage(UINT command, ToolBarImage& out);
