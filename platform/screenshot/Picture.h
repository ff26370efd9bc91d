// Pictures as plain pixels, read from and written to image files (PNG, and
// what else the image readers know), and the picture of a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CWnd;

// Pixels 0xAARRGGBB, rows from the top.
struct CPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False when the file cannot be read as a picture.
bool LoadPicture(const char* path, CPicture& out);
// Writes a PNG file; false when it cannot be written.
bool SavePicture(const char* path, const CPicture& picture);
// The picture of a window with its children; false when the window does not exist.
bool GrabWindowPicture(CWnd* pWnd, CPicture& out);
