// The workbook filter modules loaded as the program loads them: WSI_INFO,
// open, the requests, close; the writing module writes, the reading one
// tests, queries and reads.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "table/TestSheets.h"
#include "testsupport/TempDir.h"
#include "wsi/wsi.h"

using namespace wkstable;
using namespace wkstable::testing;

namespace {

// A sheet of the caller: cells by row and column, with formats.
struct FakeSheet {
  // Keyed by {row, column} counted from 0; a cell that is not in the map is empty.
  std::map<std::pair<int, int>, Cell> cells;
  std::string name;
  // Keeps the text that getCell last handed out, because WSI_CELL carries only a pointer. The next
  // text cell fetched from the same sheet overwrites it.
  std::string textBuffer;
  int rows = 0, cols = 0;
};

// The callbacks capture nothing, so they convert to plain function pointers and find their sheet
// through c.sheet. The FakeSheet must therefore outlive the returned record and stay at its
// address.
WSI_CELLS MakeCells(FakeSheet& s)
{
  WSI_CELLS c{};
  c.size = sizeof c;
  c.sheet = &s;
  c.putNumber = [](void* p, int32_t r, int32_t col, double v) {
    auto& s = *static_cast<FakeSheet*>(p);
    auto& cell = s.cells[{r, col}];
    // A cell that putFormat has marked as a date stays one: Dat(0) followed by the number 45000
    // becomes Dat(45000). The format has to come before the number, since putFormat replaces the
    // whole cell.
    cell = cell.kind == CellKind::Date ? Cell::Dat(v) : Cell::Num(v);
    return 1;
  };
  c.putText = [](void* p, int32_t r, int32_t col, const char* t, size_t n) {
    static_cast<FakeSheet*>(p)->cells[{r, col}] = Cell::Txt(std::string(t, n));
    return 1;
  };
  c.putFormat = [](void* p, int32_t r, int32_t col, const WSI_CELL_FORMAT* f) {
    // 4 is the numericType that stands for a date here, and getCell gives the same value back for
    // date cells. Other formats are dropped.
    if (f->numericType == 4)
      static_cast<FakeSheet*>(p)->cells[{r, col}] = Cell::Dat(0);
    return 1;
  };
  c.putSheetName = [](void* p, const char* n) {
    static_cast<FakeSheet*>(p)->name = n;
    return 1;
  };
  // The size is copied here, so rows and cols must be set before MakeCells is called.
  c.rows = s.rows;
  c.cols = s.cols;
  c.getCell = [](void* p, int32_t r, int32_t col, WSI_CELL* out) {
    auto& s = *static_cast<FakeSheet*>(p);
    *out = WSI_CELL{};
    auto it = s.cells.find({r, col});
    // A missing cell is still a success; the caller sees the zeroed record.
    if (it == s.cells.end())
      return 1;
    const Cell& cell = it->second;
    if (cell.kind == CellKind::Text) {
      s.textBuffer = cell.text;
      out->type = WSI_CELL_TEXT;
      out->text = s.textBuffer.data();
      out->length = s.textBuffer.size();
    } else if (cell.kind != CellKind::Empty) {
      out->type = WSI_CELL_NUMBER;
      out->number = cell.number;
      out->format.numericType = cell.kind == CellKind::Date ? 4 : 0;
    }
    return 1;
  };
  c.getSheetName = [](void* p, char* buf, int32_t size) {
    // A long name is cut to size - 1 bytes and a final zero, but the returned length is that of
    // the whole name.
    std::snprintf(buf, size, "%s", static_cast<FakeSheet*>(p)->name.c_str());
    return static_cast<int32_t>(static_cast<FakeSheet*>(p)->name.size());
  };
  return c;
}

Sheet ToSheet(const FakeSheet& f)
{
  Sheet s;
  for (auto& [rc, cell] : f.cells)
    s.Set(rc.first, rc.second, cell);
  return s;
}

// Loads one filter module and holds its open handle. The constructor gives up at the first step
// that fails and leaves handle null, so a test must check handle before calling Request.
struct Module {
  void* lib = nullptr;
  WSI_ENTRIES entries{};
  void* handle = nullptr;
  explicit Module(const char* file)
  {
    // RTLD_NOW makes an unresolved symbol fail here instead of in a later call; RTLD_LOCAL keeps
    // the symbols of the reading and the writing module apart.
    lib = dlopen((std::string(LX_PROGRAM_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
      return;
    auto info = reinterpret_cast<WSI_INFO_FN>(dlsym(lib, WSI_INFO_NAME));
    WSI_INFO_RECORD rec{WSI_VERSION, 0, 0};
    // The info call fills entries, so open can only be reached through it.
    if (!info || !info(&rec, &entries))
      return;
    WSI_OPEN_RECORD open{};
    open.version = WSI_VERSION;
    open.applicationName = "Loxmere";
    open.iniPath = "";
    handle = entries.open(&open);
  }
  ~Module()
  {
    // The handle is closed first, because entries.close points to code that dlclose may unmap.
    if (handle)
      entries.close(handle);
    if (lib)
      dlclose(lib);
  }
  // A non-null message must have room for 256 bytes, the size passed on below.
  int Request(int kind, const std::string& path, WSI_FILTER_RECORD* record, const char* options, char* message)
  {
    WSI_REQUEST r{};
    r.kind = static_cast<uint16_t>(kind);
    r.path = path.c_str();
    r.record = record;
    r.options = options;
    r.message = message;
    r.messageSize = 256;
    return entries.request(handle, &r);
  }
};

struct Case {
  const char* module;  // the reading one
  const char* writer;
  const char* extension;
  // Given to the writing module only; the reading one gets no options and has to recognise the
  // form from the file.
  const char* options;
  bool utf8;  // keeps every character of the fixture
};

class WsiModules : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(WsiModules, WriteTestQueryAndReadBack)
{
  const Case& c = GetParam();
  Module m(c.module), w(c.writer);
  ASSERT_NE(m.handle, nullptr) << dlerror();
  ASSERT_NE(w.handle, nullptr) << dlerror();
  lxtest::TempDir dir;
  std::string path = dir.File(std::string("sheet.") + c.extension);
  FakeSheet source;
  source.name = "Data";
  Sheet fixture = FixtureSheet();
  for (int r = 0; r < fixture.RowCount(); ++r)
    for (int col = 0; col < fixture.ColumnCount(); ++col)
      if (fixture.At(r, col).kind != CellKind::Empty)
        source.cells[{r, col}] = fixture.At(r, col);
  // The text at row 2, column 3 gives way to "Zürich" in UTF-8, which an 8-bit character set can
  // hold. The change is made in source, so the expected table built from it later agrees.
  if (!c.utf8)
    source.cells[{2, 3}] = Cell::Txt("Z\xC3\xBCrich");
  source.rows = fixture.RowCount();
  source.cols = fixture.ColumnCount();
  WSI_CELLS out = MakeCells(source);
  WSI_FILTER_RECORD record{sizeof record, nullptr, &out, nullptr};
  char message[256] = {0};
  ASSERT_EQ(w.Request(WSI_REQ_WRITE, path, &record, c.options, message), WSI_OK) << message;

  EXPECT_EQ(m.Request(WSI_REQ_TEST, path, nullptr, "", message), WSI_OK);
  std::string other = dir.File("other.txt");
  std::ofstream(other) << "a,b\n";
  EXPECT_EQ(m.Request(WSI_REQ_TEST, other, nullptr, "", message), WSI_WRONG_FORMAT);

  // Static so that the callback below can use it without a capture, which would stop it from being
  // a function pointer. It outlives one run, so each case has to clear it.
  static std::vector<std::string> sheets;
  sheets.clear();
  WSI_FILTER_RECORD query{sizeof query, [](const WSI_RECORD_HEAD* h, void*) {
                            // Only a record of this kind may be cast to WSI_SHEET_RECORD; the
                            // others are passed over.
                            if (h->kind == WSI_REC_SHEET)
                              sheets.emplace_back(reinterpret_cast<const WSI_SHEET_RECORD*>(h)->name);
                            return 1;
                          },
                          nullptr, nullptr};
  ASSERT_EQ(m.Request(WSI_REQ_QUERY, path, &query, "", message), WSI_OK) << message;
  ASSERT_EQ(sheets.size(), 1u);

  FakeSheet back;
  WSI_CELLS in = MakeCells(back);
  WSI_FILTER_RECORD read{sizeof read, nullptr, &in, nullptr};
  ASSERT_EQ(m.Request(WSI_REQ_READ, path, &read, "", message), WSI_OK) << message;
  Sheet want = ToSheet(source);
  if (std::string(c.extension) == "wk4")  // the release 4 form keeps dates as numbers
    for (auto& [rc, cell] : source.cells)
      if (cell.kind == CellKind::Date)
        want.Set(rc.first, rc.second, Cell::Num(cell.number));
  EXPECT_EQ(Differences(want, ToSheet(back)), "");

  std::ofstream(other, std::ios::trunc) << "damaged";
  // Emptied so that the last check sees text from this request and not from an earlier one.
  message[0] = 0;
  EXPECT_EQ(m.Request(WSI_REQ_READ, other, &read, "", message), WSI_FAILED);
  EXPECT_STRNE(message, "");
}

// The three forms of libwswwk.so are written with the same empty options, so only the extension in
// the path tells them apart.
INSTANTIATE_TEST_SUITE_P(Filters, WsiModules,
                         ::testing::Values(Case{"libwsixlsx.so", "libwswxlsx.so", "xlsx", "", true},
                                           Case{"libwsixls.so", "libwswxls.so", "xls", "", true},
                                           Case{"libwsixls.so", "libwswxls.so", "xls", "FileFormat=BIFF5", false},
                                           Case{"libwsiwk.so", "libwswwk.so", "wk1", "", true},
                                           Case{"libwsiwk.so", "libwswwk.so", "wks", "", true},
                                           Case{"libwsiwk.so", "libwswwk.so", "wk4", "", true}));
