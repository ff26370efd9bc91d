// Fuzz target of the interchange text import filter.
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/vki/VkiFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.vki", data, size));
  return 0;
}
