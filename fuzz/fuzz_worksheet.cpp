// Fuzz target of the worksheet engine's readers of outside text: typed
// numbers, column letters and tab-separated text (SYLK has its own target,
// fuzz_filter_wks_sylk). The first byte picks the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vkwks/WksColumns.h"
#include "vkwks/WksWindows.h"
// the engine's plain-C++ core, built into this target
#include "platform/vkwks/WksFormats.cpp"
#include "platform/vkwks/WksSheet.cpp"
#include "platform/vkwks/WksText.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  std::string input(text, size - 1);
  switch (data[0] % 3) {
    case 0: {
      double v;
      vkwks::ParseNumber(input, &v);
      break;
    }
    case 1: {
      int column;
      if (vkwks::ParseColumnName(input.c_str(), vkwks::kMaxCol, &column)) {
        char back[8];
        vkwks::ColumnName(column, back);
      }
      break;
    }
    default: {
      vkwks::Sheet sheet;
      WksRange block;
      bool ok = vkwks::ImportText(sheet, text, size - 1, 0, 0, &block);
      if (ok && block.lastRow >= block.firstRow && block.lastCol >= block.firstCol &&
          static_cast<long long>(block.lastRow - block.firstRow + 1) * (block.lastCol - block.firstCol + 1) < 100000)
        vkwks::ExportText(sheet, block);
      break;
    }
  }
  return 0;
}
