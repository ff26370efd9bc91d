// Fuzz target of the usgsdem grid reader.
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Exercise(fuzz::Put("input.dem", data, size));
  return 0;
}
