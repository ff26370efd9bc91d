// Fuzz target of the worksheet SYLK filter.
#include "fuzz/fuzz_wks_common.h"
#include "platform/filters/wks/sylk/SylkFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzwks::Run("input.slk", data, size, "");
  return 0;
}
