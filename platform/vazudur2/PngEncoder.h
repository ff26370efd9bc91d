// Inside the image library: PNG files of the export's bitmaps, written
// straight from the bitmap's rows with the Paeth filter and a quick deflate
// level, the rows compressed in bands side by side when the bitmap is large
// (one valid stream all the same).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ima {

// Appends the PNG file of a width x height picture to *out: 8-bit RGB from
// 32-bit pixels 0xAARRGGBB (alpha ignored), rows stride bytes apart, top
// row first; its resolution in pixels per inch (0: none stated). False for
// sizes PNG cannot hold.
bool EncodePng(const uint32_t* pixels, int width, int height, size_t stride, int dpi, std::string* out);

}  // namespace ima
