// Fuzz target of the shapefile import filter. The input holds the three
// files: a 32-bit length and the .shp, a 32-bit length and the .shx, then
// the .dbf.
#include <cstring>

#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/shp/ShapeFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  auto take = [&](std::size_t& at) -> std::size_t {
    std::uint32_t n = 0;
    if (size - at < 4)
      return 0;
    std::memcpy(&n, data + at, 4);
    at += 4;
    return n < size - at ? n : size - at;
  };
  std::size_t at = 0;
  std::size_t shp = take(at);
  std::string path = fuzzfilter::Put("input.shp", data + at, shp);
  at += shp;
  std::size_t shx = take(at);
  fuzzfilter::Put("input.shx", data + at, shx);
  at += shx;
  fuzzfilter::Put("input.dbf", data + at, size - at);
  fuzzfilter::RunBothPasses(path);
  return 0;
}
