// Fuzz target of the boundary text import filter.
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/bna/BnaFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.bna", data, size));
  return 0;
}
