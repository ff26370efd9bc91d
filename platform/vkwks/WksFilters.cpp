// The engine's table formats and the road of a file through a filter
// library: the format table (codes 1 to 18 and the filters registered at
// run time), loading a filter module beside the engine through its WSI_INFO
// entry, and the cell exchange between a filter and a sheet.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vkwks/WksFilters.h"
#include "wsi/WsiKit.h"

namespace vkwks {

namespace {

// Fills one format record. The record is zeroed first, so the bytes after each text are defined,
// and snprintf cuts a text too long for its field and still ends it with a zero.
WksFormatInfo MakeInfo(const char* description, const char* ext, int flags, const char* importLib,
                       const char* paste, const char* exportLib, const char* copy)
{
  WksFormatInfo i;
  std::memset(&i, 0, sizeof i);
  std::snprintf(i.description, sizeof i.description, "%s", description);
  std::snprintf(i.extension, sizeof i.extension, "%s", ext);
  i.flags = flags;
  std::snprintf(i.importLibrary, sizeof i.importLibrary, "%s", importLib);
  std::snprintf(i.pasteNames, sizeof i.pasteNames, "%s", paste);
  std::snprintf(i.exportLibrary, sizeof i.exportLibrary, "%s", exportLib);
  std::snprintf(i.copyName, sizeof i.copyName, "%s", copy);
  return i;
}

// A format added by RegisterFormat, with the code it was given there.
struct Registered {
  int code;
  WksFormatInfo info;
};
// The list is a local static, built at the first call, so it exists even when another static
// object's constructor asks for it.
std::vector<Registered>& RegisteredFormats()
{
  static std::vector<Registered> list;
  return list;
}

// The folder of the engine module, with its separator.
std::string ModuleFolder()
{
  // dladdr finds the module that holds this function's own address, which is the engine module and
  // not the program that loaded it.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) || !info.dli_fname)
    return "";
  std::string p = info.dli_fname;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

// Copies as much of the text as fits, with its zero. A null buffer or a size of 0 or less writes
// nothing.
void SetMessage(char* buffer, int size, const std::string& text)
{
  if (buffer && size > 0)
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
}

// One loaded filter, unloaded when it goes.
class LoadedFilter {
 public:
  // Loads the module, asks it for its entries, then opens the filter. On failure it returns false
  // with the cause in why and leaves whatever was already loaded to the destructor. Request needs
  // a Load that returned true.
  bool Load(const char* libraryName, std::string* why)
  {
    std::string path = wsi::LibraryFileName(libraryName);
    // A bare file name is looked for beside the engine; a name that already has a folder is taken
    // as it is.
    if (path.find('/') == std::string::npos)
      path = ModuleFolder() + path;
    // RTLD_NOW makes a filter with unresolved symbols fail here and not in the middle of a
    // transfer; RTLD_LOCAL keeps its symbols from serving modules loaded later.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
      const char* e = dlerror();
      *why = e ? e : ("unable to load " + path);
      return false;
    }
    auto info = reinterpret_cast<WSI_INFO_FN>(dlsym(m_module, WSI_INFO_NAME));
    WSI_INFO_RECORD rec{WSI_VERSION, 0, 0};
    // Entries the filter does not fill in stay null, which the test below and the destructor rely
    // on. Here open and request are required, while close may be missing.
    std::memset(&m_entries, 0, sizeof m_entries);
    if (!info || !info(&rec, &m_entries) || !m_entries.open || !m_entries.request) {
      *why = path + ": not a worksheet filter of this version";
      return false;
    }
    WSI_OPEN_RECORD open{};
    open.version = WSI_VERSION;
    open.applicationName = "";
    open.iniPath = "";
    m_handle = m_entries.open(&open);
    if (!m_handle) {
      *why = path + ": the filter refused to open";
      return false;
    }
    return true;
  }
  int Request(WSI_REQUEST* rq) { return m_entries.request(m_handle, rq); }
  ~LoadedFilter()
  {
    // The close entry is code inside the module, so it has to run before dlclose unmaps it.
    if (m_handle && m_entries.close)
      m_entries.close(m_handle);
    if (m_module)
      dlclose(m_module);
  }

 private:
  void* m_module = nullptr;
  void* m_handle = nullptr;
  WSI_ENTRIES m_entries{};
};

// --- the cell exchange over a sheet -------------------------------------

struct ReadTarget {
  // What the Put callbacks and ReadProgress get back as their first argument. The two flags
  // outlive the request and tell ReadThroughFilter why a filter stopped.
  Sheet* sheet;
  WksFileProgressFn progress;
  void* progressData;
  bool full = false;       // a cell beyond the sheet
  bool cancelled = false;
};

// Stores a number; the answer 0 reports failure to the filter. kMaxRow and kMaxCol are themselves
// valid positions. A cell beyond them also sets full, so the failure can be told from others
// later.
int PutNumber(void* t, int32_t row, int32_t col, double v)
{
  auto* r = static_cast<ReadTarget*>(t);
  if (row < 0 || col < 0 || row > kMaxRow || col > kMaxCol) {
    r->full = true;
    return 0;
  }
  return r->sheet->SetNumber(row, col, v) ? 1 : 0;
}

int PutText(void* t, int32_t row, int32_t col, const char* text, size_t length)
{
  auto* r = static_cast<ReadTarget*>(t);
  if (row < 0 || col < 0 || row > kMaxRow || col > kMaxCol) {
    r->full = true;
    return 0;
  }
  // Empty text counts as stored but leaves the cell as it was. The position is checked first, so
  // even an empty text beyond the sheet marks it full.
  if (length == 0)
    return 1;
  return r->sheet->SetText(row, col, text, length) ? 1 : 0;
}

// Sets a cell's format from the filter's smaller record. A position beyond the sheet is refused
// without setting full, unlike in PutNumber and PutText.
int PutFormat(void* t, int32_t row, int32_t col, const WSI_CELL_FORMAT* f)
{
  auto* r = static_cast<ReadTarget*>(t);
  if (!f || row < 0 || col < 0 || row > kMaxRow || col > kMaxCol)
    return 0;
  // Starting from the cell's present format keeps the fields a filter cannot give, such as
  // attribute and backColor.
  WksFormat w = r->sheet->CellFormat(row, col);
  // Values from the file are brought into the ranges of WksFormat: a numericType of 9 becomes 4,
  // an alignment of 7 becomes 0.
  w.numericType = std::min<uint8_t>(f->numericType, 4);
  w.digits = std::min<uint8_t>(f->digits, 18);
  w.flags = f->flags;
  w.alignment = f->alignment >= 0 && f->alignment <= 3 ? f->alignment : 0;
  w.dateFormat = std::min<uint8_t>(f->dateFormat, 13);
  w.timeFormat = std::min<uint8_t>(f->timeFormat, 7);
  return r->sheet->SetCellFormat(row, col, &w) ? 1 : 0;
}

int PutColumnWidth(void* t, int32_t col, int32_t twips)
{
  auto* r = static_cast<ReadTarget*>(t);
  // A width that cannot be used answers success, so a bad width does not end the read.
  if (col < 0 || col > kMaxCol || twips < 0 || twips > 32767)
    return 1;  // ignored
  return r->sheet->SetColumnWidth(col, twips) ? 1 : 0;
}

int PutSheetName(void* t, const char* name)
{
  auto* r = static_cast<ReadTarget*>(t);
  r->sheet->name = name ? std::string(name).substr(0, 255) : "";
  return 1;
}

int ReadProgress(void* t, double fraction)
{
  auto* r = static_cast<ReadTarget*>(t);
  // Without a progress function the read goes on; an answer of 0 from it is noted as a cancel and
  // passed to the filter.
  if (r->progress && !r->progress(r->progressData, fraction)) {
    r->cancelled = true;
    return 0;
  }
  return 1;
}

// What the callbacks of a write get back as their first argument. row0 and col0 are the block's
// top left corner in the sheet, since the filter counts from 0 within the block. lastFormat and
// lastWsi remember the latest converted format.
struct WriteSource {
  const Sheet* sheet;
  int row0, col0;
  WksFileProgressFn progress;
  void* progressData;
  bool cancelled = false;
  WksFormat scratch{};
  const WksFormat* lastFormat = nullptr;
  WSI_CELL_FORMAT lastWsi{};
};

WSI_CELL_FORMAT ToWsi(const WksFormat& f)
{
  WSI_CELL_FORMAT o{};
  o.numericType = f.numericType;
  o.digits = f.digits;
  o.flags = f.flags;
  o.alignment = f.alignment;
  o.dateFormat = f.dateFormat;
  o.timeFormat = f.timeFormat;
  return o;
}

// Hands one cell of the block to the filter. With row0 at 4, the filter's row 2 is sheet row 6. An
// empty cell answers 0 with its type set and cell->format left untouched.
int GetCell(void* t, int32_t row, int32_t col, WSI_CELL* cell)
{
  auto* s = static_cast<WriteSource*>(t);
  if (!cell)
    return 0;
  int r = s->row0 + row, c = s->col0 + col;
  double number = 0;
  const std::string* text = nullptr;
  const WksFormat* format = nullptr;
  int type = s->sheet->PeekCell(r, c, &number, &text, &format);
  cell->number = 0;
  cell->text = nullptr;
  cell->length = 0;
  if (type == WKS_EMPTY) {
    cell->type = WSI_CELL_EMPTY;
    return 0;
  }
  if (type == WKS_NUMBER) {
    cell->type = WSI_CELL_NUMBER;
    cell->number = number;
  } else {
    cell->type = WSI_CELL_TEXT;
    // The text is lent, not copied: the pointer leads into the string PeekCell gave, so the sheet
    // must not change while the filter uses it.
    cell->text = text->data();
    cell->length = text->size();
  }
  // PeekCell gave no format for this cell, so CellFormat works out the one in effect.
  if (!format) {
    s->scratch = s->sheet->CellFormat(r, c);
    s->lastFormat = nullptr;
    cell->format = ToWsi(s->scratch);
    return 1;
  }
  // Formats are compared by address, not by content: the same pointer as last time saves the
  // conversion.
  if (format != s->lastFormat) {  // runs of cells share their format
    s->lastFormat = format;
    s->lastWsi = ToWsi(*format);
  }
  cell->format = s->lastWsi;
  return 1;
}

// Returns the full length of the text even when the buffer took less: a text of 300 bytes with a
// size of 256 copies 255 and answers 300, which shows the caller that it was cut.
int32_t GetDisplayText(void* t, int32_t row, int32_t col, char* buffer, int32_t size)
{
  auto* s = static_cast<WriteSource*>(t);
  std::string text = s->sheet->DisplayText(s->row0 + row, s->col0 + col);
  SetMessage(buffer, size, text);
  return static_cast<int32_t>(text.size());
}

int32_t GetColumnWidth(void* t, int32_t col)
{
  auto* s = static_cast<WriteSource*>(t);
  return s->sheet->ColumnWidth(s->col0 + col);
}

int32_t GetSheetName(void* t, char* buffer, int32_t size)
{
  auto* s = static_cast<WriteSource*>(t);
  // A sheet without a name is written as Sheet1. As in GetDisplayText, the length returned is that
  // of the whole name.
  std::string name = s->sheet->name.empty() ? "Sheet1" : s->sheet->name;
  SetMessage(buffer, size, name);
  return static_cast<int32_t>(name.size());
}

int WriteProgress(void* t, double fraction)
{
  auto* s = static_cast<WriteSource*>(t);
  if (s->progress && !s->progress(s->progressData, fraction)) {
    s->cancelled = true;
    return 0;
  }
  return 1;
}

}  // namespace

// The table is built at the first call and indexed by format code, so the order of the entries
// must match the WKS_FORMAT_* values. Entry 0 is a blank that keeps index and code equal.
const std::vector<WksFormatInfo>& BuiltInFormats()
{
  static const std::vector<WksFormatInfo> formats = [] {
    std::vector<WksFormatInfo> f(19);
    f[0] = MakeInfo("", "", 0, "", "", "", "");
    f[1] = MakeInfo("Data File", "dat", 0, "WSIDAT32.DLL", "", "WSWDAT.DLL", "");
    f[2] = MakeInfo("Symbolic Link (SYLK)", "slk", 0, "WSISYLK.DLL", "Sylk", "WSWSYLK.DLL", "Sylk");
    f[3] = MakeInfo("Comma Separated Values", "csv", 0, "WSIDAT32.DLL", "", "WSWDAT.DLL", "");
    f[4] = MakeInfo("Text", "txt", 0, "WSIDAT32.DLL", "", "WSWDAT.DLL", "");
    f[5] = MakeInfo("Excel Workbook", "xls", 0, "WSIXLS.DLL", "", "WSWXLS.DLL", "");
    f[6] = MakeInfo("Lotus 1-2-3 (WK1)", "wk1", 0, "WSIWK.DLL", "", "WSWWK.DLL", "");
    f[7] = MakeInfo("Lotus 1-2-3 (WK3)", "wk3", 0, "WSIWK.DLL", "", "WSWWK.DLL", "");
    f[8] = MakeInfo("Lotus 1-2-3 (WK4)", "wk4", 0, "WSIWK.DLL", "", "WSWWK.DLL", "");
    f[9] = MakeInfo("Lotus 1-2-3 (WKS)", "wks", 0, "WSIWK.DLL", "", "WSWWK.DLL", "");
    f[10] = MakeInfo("Symphony (WRK)", "wrk", 0, "WSIWK.DLL", "", "WSWWK.DLL", "");
    f[11] = MakeInfo("Symphony (WR1)", "wr1", 0, "WSIWK.DLL", "", "WSWWK.DLL", "");
    f[12] = MakeInfo("Boundary Text (BNA)", "bna", 0, "WSIBNA.DLL", "", "WSWBNA.DLL", "");
    f[13] = MakeInfo("Text (Tab delimited)", "txt", WKS_FORMAT_CLIPBOARD_ONLY, "", "Text", "", "Text");
    // With no library names, this format and code 15 are turned down by ReadThroughFilter and
    // WriteThroughFilter before anything is loaded.
    f[14] = MakeInfo("Blanking (BLN)", "bln", 0, "WSIBLN.DLL", "", "WSWBLN.DLL", "");
    f[15] = MakeInfo("Worksheet Internal", "", WKS_FORMAT_CLIPBOARD_ONLY, "", "", "", "");
    f[16] = MakeInfo("Loxmere Worksheet", "lxw", 0, "VKWKS.DLL", "", "VKWKS.DLL", "");
    f[17] = MakeInfo("dBASE", "dbf", 0, "WSIDBF.DLL", "", "WSWDBF.DLL", "");
    f[18] = MakeInfo("Excel Workbook (XLSX)", "xlsx", 0, "WSIXLSX.DLL", "", "WSWXLSX.DLL", "");
    return f;
  }();
  return formats;
}

// Looks a code up in the built-in table, then among the registered formats. When the code is
// unknown, info is left unchanged.
bool FindFormatInfo(int code, WksFormatInfo* info)
{
  const auto& built = BuiltInFormats();
  if (code >= 1 && code < static_cast<int>(built.size())) {
    *info = built[static_cast<size_t>(code)];
    return true;
  }
  for (const Registered& r : RegisteredFormats())
    if (r.code == code) {
      *info = r.info;
      return true;
    }
  return false;
}

// Lists the built-in codes in rising order, without the blank 0, then the registered ones in the
// order they were added.
std::vector<int> FormatCodes()
{
  std::vector<int> codes;
  for (int c = 1; c < static_cast<int>(BuiltInFormats().size()); ++c)
    codes.push_back(c);
  for (const Registered& r : RegisteredFormats())
    codes.push_back(r.code);
  return codes;
}

int RegisterFormat(const WksFormatInfo& info)
{
  // A format needs an extension and a library for at least one direction; otherwise -1 is returned
  // and nothing is added.
  if (!info.extension[0] || (!info.importLibrary[0] && !info.exportLibrary[0]))
    return -1;
  auto& list = RegisteredFormats();
  // Codes follow the list's length, the first being 1000 and the third 1002, well clear of the
  // built-in ones. They stay unique because entries are not removed singly.
  int code = 1000 + static_cast<int>(list.size());
  list.push_back({code, info});
  return code;
}

// Codes given out before are no longer found after this, and numbering starts again at 1000.
void ForgetRegisteredFormats() { RegisteredFormats().clear(); }

// Runs a read request whose callbacks store straight into the sheet, so a failed or cancelled read
// leaves in it the cells stored so far. On failure, error holds a WKSERR_* code.
bool ReadThroughFilter(Sheet& into, const WksFormatInfo& info, const char* path, const void* data, size_t size,
                       const char* options, WksFileProgressFn progress, void* progressData, std::string* message,
                       int* error)
{
  if (!info.importLibrary[0]) {
    *error = WKSERR_FORMAT;
    *message = "the format cannot be read";
    return false;
  }
  LoadedFilter filter;
  if (!filter.Load(info.importLibrary, message)) {
    *error = WKSERR_FORMAT;
    return false;
  }
  ReadTarget target{&into, progress, progressData};
  WSI_CELLS cells{};
  cells.size = sizeof cells;
  cells.sheet = &target;
  cells.putNumber = PutNumber;
  cells.putText = PutText;
  cells.putFormat = PutFormat;
  cells.putColumnWidth = PutColumnWidth;
  cells.putSheetName = PutSheetName;
  cells.progress = ReadProgress;
  WSI_FILTER_RECORD record{};
  record.size = sizeof record;
  record.cells = &cells;
  char text[512] = "";
  WSI_REQUEST rq{};
  rq.kind = WSI_REQ_READ;
  rq.path = path;
  rq.record = &record;
  rq.options = options ? options : "";
  rq.data = data;
  rq.size = size;
  rq.message = text;
  rq.messageSize = sizeof text;
  int result = filter.Request(&rq);
  if (result == WSI_OK)
    return true;
  // When the sheet is full the callback answers 0, and a filter may report that stop as
  // WSI_CANCELLED. Testing full here keeps it from passing for a cancel by the user, while a real
  // cancel noted by ReadProgress comes first.
  if (target.cancelled || (result == WSI_CANCELLED && !target.full)) {
    *error = WKSERR_CANCELLED;
  } else if (target.full) {
    *error = WKSERR_FULL;
    *message = "the file holds more rows or columns than a sheet";
  } else {
    *error = result == WSI_NO_MEMORY ? WKSERR_MEMORY : result == WSI_WRONG_FORMAT ? WKSERR_FORMAT : WKSERR_FILE;
  }
  // The filter's own text serves when no message is set yet, so the one about too many rows or
  // columns is kept.
  if (message->empty())
    *message = text;
  return false;
}

// Runs a write request in which the filter fetches the block cell by cell through the callbacks.
// Bytes produced in memory come back through outData and outSize, both of which may be null.
bool WriteThroughFilter(const Sheet& from, const WksRange& block, const WksFormatInfo& info, const char* path,
                        const char* options, WksFileProgressFn progress, void* progressData, void** outData,
                        size_t* outSize, std::string* message, int* error)
{
  if (!info.exportLibrary[0]) {
    *error = WKSERR_FORMAT;
    *message = "the format cannot be written";
    return false;
  }
  LoadedFilter filter;
  if (!filter.Load(info.exportLibrary, message)) {
    *error = WKSERR_FORMAT;
    return false;
  }
  WriteSource source{&from, block.firstRow, block.firstCol, progress, progressData};
  WSI_CELLS cells{};
  cells.size = sizeof cells;
  cells.sheet = &source;
  // Both ends of the range count: rows 2 to 4 make 3. A last row before the first gives 0 rows,
  // not a negative number.
  cells.rows = block.lastRow >= block.firstRow ? block.lastRow - block.firstRow + 1 : 0;
  cells.cols = block.lastCol >= block.firstCol ? block.lastCol - block.firstCol + 1 : 0;
  cells.getCell = GetCell;
  cells.getDisplayText = GetDisplayText;
  cells.getColumnWidth = GetColumnWidth;
  cells.getSheetName = GetSheetName;
  cells.progress = WriteProgress;
  WSI_FILTER_RECORD record{};
  record.size = sizeof record;
  record.cells = &cells;
  char text[512] = "";
  WSI_REQUEST rq{};
  rq.kind = WSI_REQ_WRITE;
  rq.path = path;
  rq.record = &record;
  rq.options = options ? options : "";
  rq.message = text;
  rq.messageSize = sizeof text;
  int result = filter.Request(&rq);
  if (result == WSI_OK) {
    // The block passes to the caller, who frees it with free(); when the caller did not ask for
    // it, it is freed here.
    if (outData)
      *outData = rq.outData;
    else
      std::free(rq.outData);
    if (outSize)
      *outSize = rq.outSize;
    return true;
  }
  // A filter may have allocated output before it failed. It is released here and outData stays
  // unset; free does nothing on null.
  std::free(rq.outData);
  *error = source.cancelled || result == WSI_CANCELLED ? WKSERR_CANCELLED
           : result == WSI_NO_MEMORY                    ? WKSERR_MEMORY
                                                        : WKSERR_FILE;
  *message = text;
  return false;
}

}  // namespace vkwks
