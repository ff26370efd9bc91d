// Fuzz target of the blanking file import filter.
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/bln/BlnFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.bln", data, size));
  return 0;
}
