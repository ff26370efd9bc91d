// The worksheet-filter side of a workbook codec: one request function that
// serves the tests, sheet queries, reads and writes of WSI_REQUEST (wsi.h)
// over a codec's plain reader and writer. A filter module is then
//
//   int Request(void* h, WSI_REQUEST* r) { return wkstable::Serve(kCodec, r); }
//   LX_WSI_FILTER(Request)
//
// Reads give the chosen sheet (option Sheet= by name or 1-based number;
// else the user's choice when the caller lends one and PromptForSheet is
// not 0; else the first); dates travel as numbers with a date format.
// Memory requests go through a temporary file.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "table/SheetTable.h"
#include "wsi/WsiKit.h"

namespace wkstable {

// What a codec supplies to Serve; the functions are called without a null test. They work on file
// paths only, as memory requests are turned into files first. A read that returns true must leave
// at least one sheet, since sheet 0 is taken when neither an option nor the user names another.
struct WsiCodec {
  const char* extension;  // of the temporary files of memory requests
  bool (*looksLike)(const std::string& path);
  bool (*read)(const std::string& path, Workbook& book, std::string& error);
  bool (*write)(const std::string& path, const Workbook& book, const char* options, std::string& error);
};

namespace wsidetail {

// A temporary file removed when it goes.
struct TempFile {
  std::string path;
  explicit TempFile(const char* extension)
  {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lx_wsi_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkstemp writes the final name into its argument, so it needs a writable buffer that ends in
    // a zero.
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd >= 0) {
      close(fd);
      std::remove(buf.data());
      // The extension goes on after the name is drawn. The file under this path is made later, by
      // WriteBytes or by the codec's write; an empty path tells the callers that no name was had.
      path = std::string(buf.data()) + "." + extension;
    }
  }
  ~TempFile()
  {
    if (!path.empty())
      std::remove(path.c_str());
  }
};

inline bool WriteBytes(const std::string& path, const void* data, size_t size)
{
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

// The file of a request: its path, or a temporary copy of its memory.
inline bool Source(const WsiCodec& codec, WSI_REQUEST* r, TempFile& temp, std::string* path)
{
  if (r->path) {
    *path = r->path;
    return true;
  }
  // The path handed out may belong to temp, whose destructor removes the file, so temp must live
  // as long as the path is used.
  if (!r->data || temp.path.empty() || !WriteBytes(temp.path, r->data, r->size))
    return false;
  *path = temp.path;
  return true;
}

// The workbook of a request's file or memory: WSI_OK, else the failure.
inline int Load(const WsiCodec& codec, WSI_REQUEST* r, Workbook& book)
{
  // The temporary file goes when this function returns, so the codec must have everything in book
  // by then.
  TempFile temp(codec.extension);
  std::string path, error;
  if (!Source(codec, r, temp, &path))
    return wsi::Fail(r, WSI_FAILED, "The data cannot be read.");
  if (!codec.read(path, book, error))
    return wsi::Fail(r, WSI_FAILED, error);
  return WSI_OK;
}

// Gives a sheet's index from 0, -1 when the user chose none, or -2 when the Sheet option names no
// sheet. Read and Query share it, so both settle on a sheet by the same rules.
inline int SheetIndex(const Workbook& book, WSI_REQUEST* r)
{
  std::string wanted;
  if (wsi::OptionValue(r->options, "Sheet", &wanted) && !wanted.empty()) {
    // Names are tried before numbers: with sheets called "2" and "Data", Sheet=2 picks the first
    // one. Only a text that is a number to its end counts as a position.
    for (size_t i = 0; i < book.sheets.size(); ++i)
      if (book.sheets[i].name == wanted)
        return static_cast<int>(i);
    char* end = nullptr;
    long n = std::strtol(wanted.c_str(), &end, 10);
    if (*end == '\0' && n >= 1 && n <= static_cast<long>(book.sheets.size()))
      return static_cast<int>(n - 1);
    return -2;  // no such sheet
  }
  if (book.sheets.size() > 1 && r->record && r->record->chooseSheet &&
      wsi::OptionInt(r->options, "PromptForSheet", 1) != 0) {
    // The pointers lead into the strings of book, so they hold only while book is unchanged, which
    // covers the call below.
    std::vector<const char*> names;
    for (const auto& s : book.sheets)
      names.push_back(s.name.c_str());
    int chosen = r->record->chooseSheet(r->callerData, names.data(), static_cast<int32_t>(names.size()));
    return chosen >= 0 && chosen < static_cast<int>(names.size()) ? chosen : -1;
  }
  return 0;
}

// Loads the whole workbook, picks one sheet and passes its cells on row by row. A callback that
// answers 0 ends the read with WSI_CANCELLED, and the cells put before it are not taken back.
inline int Read(const WsiCodec& codec, WSI_REQUEST* r)
{
  WSI_CELLS* cells = wsi::Cells(r);
  if (!cells)
    return wsi::Fail(r, WSI_FAILED, "The request lends no sheet to read into.");
  Workbook book;
  if (int result = Load(codec, r, book); result != WSI_OK)
    return result;
  int index = SheetIndex(book, r);
  if (index == -1)
    return WSI_CANCELLED;
  if (index < 0)
    return wsi::Fail(r, WSI_FAILED, "The workbook has no such sheet.");
  const Sheet& s = book.sheets[static_cast<size_t>(index)];
  if (cells->putSheetName && !s.name.empty())
    cells->putSheetName(cells->sheet, s.name.c_str());
  for (int row = 0; row < s.RowCount(); ++row) {
    const auto& cols = s.Row(row);
    for (size_t c = 0; c < cols.size(); ++c) {
      const Cell& cell = cols[c];
      int ok = 1;
      int32_t col = static_cast<int32_t>(c);
      switch (cell.kind) {
        case CellKind::Empty:
          // Goes on to the next column of the enclosing loop, past the test of ok.
          continue;
        case CellKind::Text:
          ok = cells->putText ? cells->putText(cells->sheet, row, col, cell.text.data(), cell.text.size()) : 1;
          break;
        // A date is a number with a format, so this case sets the format and falls into the next
        // one for the value; a refused format leaves the number unput. A whole number such as
        // 45356 gets timeFormat 0, while 45356.5625 has a time of day and gets 4.
        case CellKind::Date: {
          WSI_CELL_FORMAT f{};
          f.numericType = 4;
          f.dateFormat = 12;
          f.timeFormat = cell.number == static_cast<double>(static_cast<long long>(cell.number)) ? 0 : 4;
          if (cells->putFormat && !cells->putFormat(cells->sheet, row, col, &f))
            ok = 0;
          [[fallthrough]];
        }
        case CellKind::Number:
          if (ok && cells->putNumber)
            ok = cells->putNumber(cells->sheet, row, col, cell.number);
          break;
      }
      if (!ok)
        return WSI_CANCELLED;
    }
    // Asks after each 1000 rows: in a sheet of 4000 the first report comes at row 999 with 0.25.
    if (cells->progress && row % 1000 == 999 && !cells->progress(cells->sheet, double(row + 1) / s.RowCount()))
      return WSI_CANCELLED;
  }
  return WSI_OK;
}

// Reports one record for each sheet in the range from first to last, after loading the workbook
// just as a read does. With PickSheetAndStop the user may be asked to choose, as in SheetIndex.
inline int Query(const WsiCodec& codec, WSI_REQUEST* r)
{
  Workbook book;
  if (int result = Load(codec, r, book); result != WSI_OK)
    return result;
  // PickSheetAndStop=1: only the sheet a read would take; CountSheetsAndStop=1:
  // only the first (its count and flags tell the rest)
  size_t first = 0, last = book.sheets.size();
  if (wsi::OptionInt(r->options, "PickSheetAndStop", 0) == 1) {
    int index = SheetIndex(book, r);
    if (index == -1)
      return WSI_CANCELLED;
    if (index < 0)
      return wsi::Fail(r, WSI_FAILED, "The workbook has no such sheet.");
    first = static_cast<size_t>(index);
    last = first + 1;
  } else if (wsi::OptionInt(r->options, "CountSheetsAndStop", 0) == 1) {
    last = std::min<size_t>(1, last);
  }
  for (size_t i = first; i < last; ++i) {
    WSI_SHEET_RECORD rec{};
    rec.kind = WSI_REC_SHEET;
    rec.index = static_cast<int32_t>(i);
    // The count is that of the whole workbook, even when only one sheet is reported.
    rec.count = static_cast<int32_t>(book.sheets.size());
    rec.rows = book.sheets[i].RowCount();
    rec.cols = book.sheets[i].ColumnCount();
    rec.flags = book.sheets.size() > 1 ? WSI_SHEET_SEVERAL : 0;
    std::snprintf(rec.name, sizeof rec.name, "%s", book.sheets[i].name.c_str());
    // A callback that answers 0 stops the list, but the query still counts as done and returns
    // WSI_OK.
    if (r->record && r->record->record &&
        !r->record->record(reinterpret_cast<const WSI_RECORD_HEAD*>(&rec), r->callerData))
      break;
  }
  return WSI_OK;
}

// The reverse of Read: gathers the lent cells into a workbook of one sheet and gives it to the
// codec. Without a path the codec writes a temporary file, whose bytes are then returned in
// memory.
inline int Write(const WsiCodec& codec, WSI_REQUEST* r)
{
  WSI_CELLS* cells = wsi::Cells(r);
  if (!cells || !cells->getCell)
    return wsi::Fail(r, WSI_FAILED, "The request lends no sheet to write.");
  Workbook book;
  book.sheets.emplace_back();
  Sheet& s = book.sheets.back();
  if (cells->getSheetName) {
    char name[256] = {0};
    cells->getSheetName(cells->sheet, name, sizeof name);
    s.name = name;
  }
  if (cells->rows > kMaxRows || cells->cols > kMaxColumns)
    return wsi::Fail(r, WSI_NO_MEMORY, "The block is larger than a sheet.");
  s.Reserve(cells->rows);
  for (int32_t row = 0; row < cells->rows; ++row) {
    for (int32_t col = 0; col < cells->cols; ++col) {
      WSI_CELL cell{};
      if (!cells->getCell(cells->sheet, row, col, &cell))
        continue;  // an empty cell (the engine answers 0 for it)
      // numericType 4 is the mark that Read puts on dates, so they come back as dates. An empty
      // text is not stored and leaves the cell empty.
      if (cell.type == WSI_CELL_NUMBER)
        s.Set(row, col, cell.format.numericType == 4 ? Cell::Dat(cell.number) : Cell::Num(cell.number));
      else if (cell.type == WSI_CELL_TEXT && cell.length)
        s.Set(row, col, Cell::Txt(std::string(cell.text, cell.length)));
    }
    if (cells->progress && row % 1000 == 999 && !cells->progress(cells->sheet, double(row + 1) / cells->rows))
      return WSI_CANCELLED;
  }
  std::string error;
  if (r->path)
    return codec.write(r->path, book, r->options, error) ? WSI_OK : wsi::Fail(r, WSI_FAILED, error);
  TempFile temp(codec.extension);
  if (temp.path.empty() || !codec.write(temp.path, book, r->options, error))
    return wsi::Fail(r, WSI_FAILED, error.empty() ? "The data cannot be written." : error);
  std::ifstream in(temp.path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // malloc may answer null for a size of 0, which would look like a lack of memory, so at least
  // one byte is asked for. The block passes to the request through outData and is not freed here.
  void* block = std::malloc(bytes.size() ? bytes.size() : 1);
  if (!block)
    return wsi::Fail(r, WSI_NO_MEMORY, "Out of memory.");
  std::memcpy(block, bytes.data(), bytes.size());
  r->outData = block;
  r->outSize = bytes.size();
  return WSI_OK;
}

}  // namespace wsidetail

inline int Serve(const WsiCodec& codec, WSI_REQUEST* r)
{
  if (!r)
    return WSI_FAILED;
  try {
    switch (r->kind) {
      // temp is declared here and not inside Source, so the copy of a memory request still exists
      // while looksLike reads it.
      case WSI_REQ_TEST: {
        wsidetail::TempFile temp(codec.extension);
        std::string path;
        if (!wsidetail::Source(codec, r, temp, &path))
          return WSI_FAILED;
        return codec.looksLike(path) ? WSI_OK : WSI_WRONG_FORMAT;
      }
      case WSI_REQ_QUERY:
        return wsidetail::Query(codec, r);
      case WSI_REQ_READ:
        return wsidetail::Read(codec, r);
      case WSI_REQ_WRITE:
        return wsidetail::Write(codec, r);
      default:
        return WSI_UNSUPPORTED;
    }
  } catch (const std::bad_alloc&) {
    // Vectors and strings throw when memory runs out, in the codec as well as here; this turns it
    // into a result code for the caller.
    return wsi::Fail(r, WSI_NO_MEMORY, "Out of memory.");
  }
}

// The first bytes of a file (fewer when it is shorter).
inline std::string Head(const std::string& path, size_t n)
{
  std::ifstream in(path, std::ios::binary);
  std::string b(n, '\0');
  // A short file makes this read fail, yet gcount still tells how many bytes came, and the resize
  // cuts the padding zeros off. A file that cannot be opened gives an empty string.
  in.read(b.data(), static_cast<std::streamsize>(n));
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

}  // namespace wkstable
