// Fuzz target of the map document reader: the bytes as a whole document
// file, opened into a new document that is then discarded.
#include <cstddef>
#include <cstdint>

#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "fuzz_support.h"
#include "shell/MapApp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  auto* doc = new CPlotDoc;
  {
    CurrentDocScope current(doc, nullptr);
    OpenDocumentFromBytes(*doc, data, size, "/fuzz/input.vkm");
  }
  delete doc;
  return 0;
}
