// Fuzz target of the binary boundary file import filter.
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/vkb/VkbFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.vkb", data, size));
  return 0;
}
