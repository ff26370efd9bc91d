// Fuzz target of the Lotus worksheet reader; what it reads is written again.
#include <cstddef>
#include <cstdint>

#include "platform/filters/wks/wk/LotusCodec.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  wkstable::Workbook book;
  std::string error;
  if (wkcodec::ReadLotusBytes(data, size, book, error)) {
    std::vector<uint8_t> out;
    wkcodec::BuildLotus(book.sheets[0], wkcodec::LotusKind::Wk1, out, error);
  }
  return 0;
}
