// The button images of the program's tool bars (16 x 15 pixels each).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// One image of a tool-bar art text and the commands that show it.
struct ToolBarArtImage {
  std::vector<UINT> commands;
  ToolBarImage image;
};

// Reads tool-bar art text (the format is described at the top of
// resources/toolbars/ButtonImages.inc). On the first error returns false with
// a message naming the line; `out` then holds the images read before it.
bool ParseToolBarArt(std::string_view text, std::vector<ToolBarArtImage>& out, std::string& error);

// The art text built into the program.
std::string_view GetToolBarArtText();
