// Fuzz target of the .xls reader (FreeXL over a file of the bytes).
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/wks/xls/XlsCodec.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  wkstable::Workbook book;
  std::string error;
  xlscodec::ReadXls(fuzzfilter::Put("input.xls", data, size), book, error);
  return 0;
}
