// Fuzz target of the metafile import filter and the image library's record
// walk under it: each input runs as a file through both passes and as
// bytes through the memory run.
#include "fuzz/fuzz_filter_common.h"
#include "platform/filters/mf/MetafileFilter.cpp"
#include "platform/vazudur2/MetafileRecords.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzzfilter::RunBothPasses(fuzzfilter::Put("input.emf", data, size));
  VKI_ENTRIES entries{};
  VKI_INFO_RECORD info{VKI_VERSION, 0, 0};
  if (!VKI_INFO(&info, &entries))
    return 0;
  VKI_OPEN_RECORD open{VKI_VERSION};
  void* handle = entries.initialise(&open);
  entries.record = fuzzfilter::Touch;
  VKI_RUN_RECORD run{};
  run.flags = VKI_RUN_METAFILE_MEMORY;
  run.path = "";
  run.entries = &entries;
  run.options = "";
  entries.runMemory(handle, &run, data, size);
  entries.terminate(handle);
  return 0;
}
