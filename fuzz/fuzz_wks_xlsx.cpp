// Fuzz target of the .xlsx reader (libzip and expat over the bytes).
#include <cstddef>
#include <cstdint>

#include "platform/filters/wks/xlsx/XlsxCodec.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  wkstable::Workbook book;
  std::string error;
  if (xlsxcodec::ReadXlsxBytes(data, size, book, error)) {
    std::size_t cells = 0;
    for (const auto& s : book.sheets)
      for (int r = 0; r < s.RowCount(); ++r)
        cells += s.Row(r).size();
    (void)cells;
  }
  return 0;
}
