// Fuzz target of the reader of older map documents: the bytes as a file of
// the older families (version word at offset 80), opened into a new
// document that is then discarded. Every input must end, read nothing
// outside its blocks and leave no half document behind.
#include <cstddef>
#include <cstdint>

#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "fuzz_support.h"
#include "shell/MapApp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  auto* doc = new CPlotDoc;
  {
    CurrentDocScope current(doc, nullptr);
    OpenOldMapDocumentFromBytes(doc, data, size, "/fuzz/old.vkm");
  }
  delete doc;
  return 0;
}
