// Fuzz target of the interchange file import filter (the .mif without its table).
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/mif/MifFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.mif", data, size));
  return 0;
}
