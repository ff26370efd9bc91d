// Fuzz target of the text grid reader.
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Exercise(fuzz::Put("input.dsaa", data, size));
  return 0;
}
