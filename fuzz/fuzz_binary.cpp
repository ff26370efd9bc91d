// Fuzz target of the binary grid reader.
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Exercise(fuzz::Put("input.dsbb", data, size));
  return 0;
}
