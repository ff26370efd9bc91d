// Shared part of the worksheet filter fuzz targets: the filter's own source
// is built into the target, its entry table filled through WSI_INFO, and
// each input is tested and read from a file and from memory into a sink
// that keeps a bounded count of cells, then the cells are written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/filters/wks/wsi.h"

// Run drives one filter through its entry table: a test, a read by path, a read from memory, then
// a write. The put callbacks gather the cells of both reads in one Sink, which getCell then serves
// to the write. The Sink and the input file have to last until those requests are done.
extern "C" int WSI_INFO(const WSI_INFO_RECORD* info, WSI_ENTRIES* entries);

namespace fuzzwks {

struct Sink {
  std::vector<std::pair<long long, std::string>> cells;
};

inline int PutNumber(void* s, int32_t r, int32_t c, double v)
{
  auto* sink = static_cast<Sink*>(s);
  // The cap covers both reads together: the cell that finds 100001 already held is refused with 0,
  // as is a negative row or column.
  if (r < 0 || c < 0 || sink->cells.size() > 100000)
    return 0;
  // Row and column share one key: row 2, column 3 gives 2 * 1048576 + 3 = 2097155. The value is
  // kept as text with six decimals, so 1.5 becomes "1.500000".
  sink->cells.push_back({(static_cast<long long>(r) << 20) + c, std::to_string(v)});
  return 1;
}
inline int PutText(void* s, int32_t r, int32_t c, const char* t, size_t n)
{
  auto* sink = static_cast<Sink*>(s);
  if (r < 0 || c < 0 || sink->cells.size() > 100000)
    return 0;
  // Copies exactly n bytes, so the text needs no closing zero and may contain zeros.
  sink->cells.push_back({(static_cast<long long>(r) << 20) + c, std::string(t, n)});
  return 1;
}
inline int PutFormat(void*, int32_t, int32_t, const WSI_CELL_FORMAT*) { return 1; }
inline int Progress(void*, double) { return 1; }

inline const std::string& Folder()
{
  static std::string folder = [] {
    char name[] = "/tmp/lx_wks_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

inline void Run(const char* fileName, const std::uint8_t* data, std::size_t size, const char* options)
{
  WSI_ENTRIES e{};
  WSI_INFO_RECORD info{WSI_VERSION, 0, 0};
  // Every later step calls through this table, so a refusal ends the process.
  if (!WSI_INFO(&info, &e))
    std::abort();
  WSI_OPEN_RECORD open{};
  open.version = WSI_VERSION;
  void* h = e.open(&open);
  std::string path = Folder() + "/" + fileName;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size)
      std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  char message[256];
  Sink sink;
  WSI_CELLS cells{};
  cells.size = sizeof cells;
  cells.sheet = &sink;
  cells.putNumber = PutNumber;
  cells.putText = PutText;
  cells.putFormat = PutFormat;
  cells.progress = Progress;
  WSI_FILTER_RECORD record{};
  record.size = sizeof record;
  record.cells = &cells;
  // Pass 0 tests, pass 1 reads by path, and pass 2 has a null path, leaving only data and size.
  // Results are not looked at, so a failed test does not stop the reads.
  for (int pass = 0; pass < 3; ++pass) {
    WSI_REQUEST rq{};
    rq.kind = pass == 0 ? WSI_REQ_TEST : WSI_REQ_READ;
    rq.path = pass == 2 ? nullptr : path.c_str();
    rq.data = data;
    rq.size = size;
    rq.record = &record;
    rq.options = options;
    rq.message = message;
    rq.messageSize = sizeof message;
    e.request(h, &rq);
  }
  // what was read is written again (to memory)
  WSI_CELLS out{};
  out.size = sizeof out;
  out.sheet = &sink;
  // With 7 cells the sheet claims 7 rows of 3, or 21 positions; getCell returns 0 from the eighth
  // on.
  out.rows = static_cast<int32_t>(std::min<size_t>(sink.cells.size(), 50));
  out.cols = 3;
  out.getCell = [](void* s, int32_t r, int32_t c, WSI_CELL* cell) {
    auto* k = static_cast<Sink*>(s);
    size_t i = static_cast<size_t>(r) * 3 + static_cast<size_t>(c);
    if (i >= k->cells.size())
      return 0;
    *cell = WSI_CELL{};
    // Cells go by their order in the sink, not their key: row 1, column 2 is index 5, which is odd
    // and so a number, namely the length of its text. The text pointer refers into the sink, which
    // must not change during the write.
    cell->type = (i % 2) ? WSI_CELL_NUMBER : WSI_CELL_TEXT;
    cell->number = static_cast<double>(k->cells[i].second.size());
    cell->text = k->cells[i].second.data();
    cell->length = k->cells[i].second.size();
    return 1;
  };
  WSI_FILTER_RECORD outRecord{};
  outRecord.size = sizeof outRecord;
  outRecord.cells = &out;
  WSI_REQUEST wq{};
  wq.kind = WSI_REQ_WRITE;
  wq.record = &outRecord;
  wq.options = options;
  // After a successful write the output buffer is the caller's to free.
  if (e.request(h, &wq) == WSI_OK)
    std::free(wq.outData);
  e.close(h);
}

}  // namespace fuzzwks
