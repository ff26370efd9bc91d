// Fuzz target of the worksheet dBASE filter (shapelib underneath).
#include "fuzz/fuzz_wks_common.h"
#include "platform/filters/wks/dbf/DbfFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzwks::Run("input.dbf", data, size, "");
  return 0;
}
