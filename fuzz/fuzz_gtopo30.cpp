// Fuzz target of the GTOPO30 reader: the input holds the header, the
// statistics and the elevations, separated by "\n@@\n".
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* ext[3] = {"hdr", "stx", "dem"};
  std::string path;
  for (int i = 0; i < 3; ++i) {
    std::string part = fuzz::Part(data, size, i);
    path = fuzz::Put(std::string("W020N40.") + ext[i], reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
  }
  fuzz::Exercise(path);
  return 0;
}
