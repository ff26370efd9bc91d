// Fuzz target of the image import filter: the input's first byte picks the
// kind of file (PNG, JPEG, BMP or TIFF, the last with its GeoTIFF tags); the
// bytes after the last NUL become its world file when the first byte is
// 128 or more.
#include <cstring>

#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/img/ImageFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  static const char* const kinds[] = {"png", "jpg", "bmp", "tif"};
  const std::string ext = kinds[data[0] % 4];
  const std::uint8_t* image = data + 1;
  std::size_t imageSize = size - 1;
  const void* nul = memrchr(image, 0, imageSize);
  std::remove((fuzzfilter::Folder() + "/input." + ext.substr(0, 1) + ext.substr(2) + "w").c_str());
  if (nul && data[0] >= 128) {
    const std::size_t at = static_cast<const std::uint8_t*>(nul) - image;
    fuzzfilter::Put("input." + ext.substr(0, 1) + ext.substr(2) + "w", image + at + 1, imageSize - at - 1);
    imageSize = at;
  }
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input." + ext, image, imageSize));
  return 0;
}
