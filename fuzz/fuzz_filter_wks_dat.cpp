// Fuzz target of the worksheet text filter (delimited and fixed-width text);
// the input's first byte picks the options.
#include "fuzz/fuzz_wks_common.h"
#include "platform/filters/wks/dat/DatFilter.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const char* const options[] = {
      "",
      "Delimiter=space,comma,|;TextQualifier=doublequote,singlequote;SkipExtraDelimiters=1;EatWhitespace=1",
      "UseFixedWidth=1;ColumnBreaks=3 7 12 99999999999;StartRow=2",
      "Delimiter=tab;TextQualifier=none;StartRow=-5",
  };
  const char* o = size ? options[data[0] % 4] : "";
  fuzzwks::Run("input.csv", data, size, o);
  return 0;
}
