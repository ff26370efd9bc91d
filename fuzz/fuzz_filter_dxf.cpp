// Fuzz target of the drawing exchange import filter.
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/dxf/DxfFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.dxf", data, size));
  return 0;
}
