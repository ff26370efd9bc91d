// Button art in the program's text form: colours named by one character and
// 16 x 15 images drawn with them, each under the numbers it stands for (the
// format is described at the top of resources/toolbars/ButtonImages.inc).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/win.h"

class CImageList;

struct ToolBarImage {
  int width = 16;
  int height = 15;
  std::vector<uint32_t> argb;  // width * height pixels, row by row, top first
};

// One image of a tool-bar art text and the commands that show it.
struct ToolBarArtImage {
  std::vector<UINT> commands;
  ToolBarImage image;
};

// Reads tool-bar art text (the format is described at the top of
// resources/toolbars/ButtonImages.inc). On the first error returns false with
// a message naming the line; `out` then holds the images read before it.
bool ParseToolBarArt(std::string_view text, std::vector<ToolBarArtImage>& out, std::string& error);

// The images 1 to `count` of an art text as a list of 16 x 15 images (index
// 0 holds image 1); a number the text does not draw, or a text that does not
// read, gives a transparent image.
CImageList ArtImageList(std::string_view text, int count);
