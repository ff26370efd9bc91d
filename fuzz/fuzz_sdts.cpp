// Fuzz target of the SDTS reader and the ISO 8211 record reader: the input
// holds the module files of one transfer, separated by "\n@@\n".
#include "fuzz/fuzz_common.h"
#include "meshcraft/GridIO/Iso8211.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* modules[8] = {"IDEN", "IREF", "LDEF", "XREF", "SPDM", "DDOM", "DDSH", "CEL0"};
  for (int i = 0; i < 8; ++i) {
    std::string part = fuzz::Part(data, size, i);
    std::string path = fuzz::Put(std::string("TR01") + modules[i] + ".DDF",
                                 reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
    grd::Iso8211Module m;
    m.fileName = path;
    if (grd::Iso8211Open(m) == 1)
      while (grd::Iso8211ReadRecord(m) == 1) {
        int f, s, avail = 0;
        if (grd::Iso8211FindSubfield(m, "CVLS", "*ELEVATION", f, s)) grd::Iso8211SubfieldData(m, f, s, &avail);
      }
  }
  fuzz::Exercise(fuzz::Folder() + "/TR01CEL0.DDF");
  return 0;
}
