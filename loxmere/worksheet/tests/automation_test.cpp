// The worksheet automation objects over the real engine: addresses and
// coordinates, cell values, ranges, documents, windows, statistics, error
// information and the objects' lifetimes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <unistd.h>

#include "afx/DeferredCall.h"
#include "afx/Wnd.h"
#include "com/LocalServer.h"
#include "sheet_support.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksHost.h"
#include "afx/Input.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrintSettings.h"
#include "screenshot/Picture.h"
#include "dataaccess/Ado.h"
#include "win/registry.h"
#include "afx/CommonDialogs.h"
#include "win/memory.h"

namespace fs = std::filesystem;

namespace {

// A host that answers the automation objects' questions as tests need.
struct TestHost : WksHost {
  // The last-release test sets this to false: letting go of the last client reference then closes
  // the sheet, while with true the sheet stays open.
  bool visible = true;
  // The two close methods record the window and answer true without closing it. A test can
  // therefore see both whether and when a close was asked for, and the sheet stays usable
  // afterwards.
  std::vector<HWND> closedSheets, closedViews;
  bool IsApplicationVisible() override { return visible; }
  bool CloseSheetDocument(HWND sheet) override
  {
    closedSheets.push_back(sheet);
    return true;
  }
  bool CloseSheetWindow(HWND view) override
  {
    closedViews.push_back(view);
    return true;
  }
  // Both frame methods ignore the window and work on the one rectangle below, so the two views of
  // the window tests share it. A put that moves an edge can be checked directly in frame.
  bool GetFrameRect(HWND, RECT* r) override
  {
    *r = frame;
    return true;
  }
  bool SetFrameRect(HWND, const RECT& r) override
  {
    frame = r;
    return true;
  }
  // the library's own window objects stand for the program's
  bool GetWindowDispatch(HWND window, void** dispatch) override
  {
    *dispatch = GetWksAutomationObject(window, true);
    return *dispatch != nullptr;
  }
  // The rectangle is 400 wide and 300 high. Putting Left to 50 must turn it into 50..450 across,
  // which is how the edge test sees that the width is kept.
  RECT frame{10, 20, 410, 320};
  // the document's print settings, kept as the program's document keeps them
  WksPrintSettings print;
  // Counts the writes that SetPrintSettings accepted. A failed copy returns before the increment,
  // so 0 after a put proves that the record was not replaced.
  int printWrites = 0;
  bool GetPrintSettings(HWND, WksPrintSettings* out) override { return CopyWksPrintSettings(out, print); }
  // new documents for the class object: a fresh sheet with its object
  wkstest::Sheets* madeSheets = nullptr;
  // Answers false until a test sets madeSheets, which the class object passes on as E_OUTOFMEMORY.
  // With it set, the new sheet gets its automation object here, before the caller asks for the
  // sheet's dispatch pointer.
  bool CreateSheetDocument(HWND* sheet) override
  {
    if (!madeSheets)
      return false;
    *sheet = madeSheets->Fresh();
    return CreateWksDocumentAutomationObject(*sheet);
  }
  bool GetDocumentDispatch(HWND sheet, void** dispatch) override
  {
    *dispatch = GetWksAutomationObject(sheet, true);
    return *dispatch != nullptr;
  }
  // The new settings are copied before the old ones are freed, so a copy that fails leaves print
  // as it was. The reverse order would leave a freed record behind on failure.
  bool SetPrintSettings(HWND, const WksPrintSettings& s) override
  {
    WksPrintSettings copy;
    if (!CopyWksPrintSettings(&copy, s))
      return false;
    FreeWksPrintSettings(&print);
    // The plain assignment hands the handles in copy over to print. For that reason copy is not
    // freed here; the next write or the destructor does it.
    print = copy;
    ++printWrites;
    return true;
  }
  TestHost()
  {
    // a letter-size printer to PDF that reports orientation and paper but no scaling
    print.hDevMode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
    // The device block is a global memory handle and has to be locked to get a pointer to it.
    // DM_DEFAULTSOURCE is not among the bits set, and the orientation test expects PaperSource to
    // read -1 on this printer.
    auto* m = static_cast<DEVMODEA*>(GlobalLock(print.hDevMode));
    m->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    GlobalUnlock(print.hDevMode);
    print.hDevNames = AfxMakeDevNames("Print to PDF", false);
  }
  // Frees the device handles made by the constructor or taken over by SetPrintSettings. The test
  // without a printer has already freed the record by then, so FreeWksPrintSettings has to accept
  // a record it freed before.
  ~TestHost() { FreeWksPrintSettings(&print); }
};

VARIANT Str(const char* s) { return VariantBstr(s); }
VARIANT Num(int n) { return VariantI4(n); }

// The common fixture. The engine starts once for the suite, while the sheet, its automation object
// and the host are new for each test. Tests go through IDispatch as a client would, then check the
// result in the engine, in the host's records or in the ids of the reported messages.
class WksAutomationTest : public ::testing::Test {
 protected:
  // The recording caller collects the ids of messages the library reports, and tests read them
  // through ReportedIds().
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  // The test host has to be in g_wks before the document object is made, because without a host
  // the creation succeeds but leaves no object. The reported ids are cleared last so that nothing
  // from the set-up counts in a test.
  void SetUp() override
  {
    saved = g_wks.host;
    g_wks.host = &host;
    sheet = sheets.Fresh();
    ASSERT_TRUE(CreateWksDocumentAutomationObject(sheet));
    // The fixture does not release this pointer. Where the host gives a pointer out to a caller,
    // it passes true instead.
    doc = GetWksAutomationObject(sheet, false);
    ASSERT_NE(doc, nullptr);
    wkstest::ReportedIds().clear();
  }
  void TearDown() override
  {
    // Closes are carried out from the message queue, after the call that caused them. Pumping here
    // lets those still waiting reach the test host; only then is the former host put back.
    ReleaseWksDocumentAutomationObject(sheet);
    AfxPumpMessages();
    g_wks.host = saved;
  }

  // A member called through the dispatch interface.
  HRESULT Call(IDispatch* o, const char* name, std::vector<VARIANT> args, VARIANT* result = nullptr,
               WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET)
  {
    // Takes the result when the caller passes no variant of its own. The default flags ask for a
    // method or a property get at once, so the same helper serves members such as Cells, Range and
    // Merge.
    VARIANT local;
    return DispatchCall(o, name, flags, args, result ? result : &local);
  }
  HRESULT Put(IDispatch* o, const char* name, const VARIANT& v) { return DispatchPut(o, name, v); }
  // A range of the document (the caller releases it).
  ComPtr<IDispatch> Range(const char* address)
  {
    // The returned pointer holds a reference of its own beside the one in r. An address that is
    // refused gives an empty pointer as well as a failed expectation, so tests that go on to use
    // it may check it first.
    VARIANT r;
    EXPECT_EQ(Call(doc, "Range", {Str(address)}, &r), S_OK) << address;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  std::string Name(IDispatch* r)
  {
    VARIANT v;
    EXPECT_EQ(DispatchGet(r, "Name", &v), S_OK);
    return v.bstrVal;
  }
  // Tests take -1 to mean that the cell holds no number, as for cells that were never written or
  // were cut. Do not use -1 as test data, since the two could not be told apart.
  double Number(int row, int col) { return sheets.At(sheet, row, col); }
  std::string Text(int row, int col)
  {
    // A cell that does not hold text gives an empty string, so an empty answer does not prove that
    // the cell is empty. Tests that need this check Number as well. Texts must fit the 256-byte
    // buffer.
    char buf[256] = "";
    return g_wks.engine.wksGetCell(sheet, row, col, buf, sizeof buf) == WKS_TEXT ? buf : "";
  }
  // The description and help context of the thread's error information.
  std::pair<std::string, DWORD> LastError()
  {
    // By COM's rules GetErrorInfo takes the error object away from the thread, so text and help
    // context are read in one go and returned as a pair. Call this once after a failure; with no
    // error object it gives an empty text and 0.
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
      return {"", 0};
    BSTR text;
    DWORD help = 0;
    info->GetDescription(&text);
    info->GetHelpContext(&help);
    info->Release();
    return {text, help};
  }

  // Members are destroyed in reverse order, so the host declared first outlives the sheets.
  TestHost host;
  WksHost* saved = nullptr;
  wkstest::Sheets sheets;
  HWND sheet = nullptr;
  IDispatch* doc = nullptr;
};

// ---- framework tables ---------------------------------------------------------

TEST_F(WksAutomationTest, ColumnLettersReadAsTheSheetCountsThem)
{
  // Letters count in base 26 without a zero, in either case, and the result starts at 0: AA is
  // 1*26 + 1 - 1 = 26 and zz is 26*26 + 26 - 1 = 701. Seven letters are refused, and for a cell
  // address such as A1 the letters alone are read.
  struct Case {
    const char* text;
    bool ok;
    int column;
  } cases[] = {{"a", true, 0}, {"Z", true, 25}, {"AA", true, 26}, {"zz", true, 701}, {"ABCDEFG", false, 0},
               {"A1", true, 0}};
  for (const auto& c : cases) {
    // No case expects -5, so a success that leaves the column unset shows up as a mismatch.
    int col = -5;
    VARIANT v = Str(c.text);
    EXPECT_EQ(WksArgToColumnIndex(v, &col), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(col, c.column) << c.text;
    }
  }
}

TEST_F(WksAutomationTest, RangeAddressesReadAsBlocksOfRowsAndColumns)
{
  // Expected coordinates are zero-based, and a first row or column of -1 marks entire columns or
  // rows. B:D gives rows -1 to maxRow and columns 1 to 3. Reversed corners are put in order, so
  // 10:2 gives rows 1 to 9, and one side without a row, as in A1:B, makes the block entire
  // columns.
  struct Case {
    const char* text;
    bool ok;
    int fr, fc, lr, lc;
  } cases[] = {
      {"B:D", true, -1, 1, g_wks.maxRow, 3},   {"10:2", true, 1, -1, 9, g_wks.maxCol},
      {"D10:B2", true, 1, 1, 9, 3},            {"A1:B", true, -1, 0, g_wks.maxRow, 1},
      {":B2", false, 0, 0, 0, 0},              {"B2:", false, 0, 0, 0, 0},
      {"B2", false, 0, 0, 0, 0},               {"B2:C3", true, 1, 1, 2, 2},
  };
  // A lone B2 is refused by this parser, although the document's Range member takes addresses such
  // as D4. The single-cell form is therefore handled apart from ParseRangeAddress.
  for (const auto& c : cases) {
    int fr = -9, fc = -9, lr = -9, lc = -9;
    EXPECT_EQ(ParseRangeAddress(c.text, &fr, &fc, &lr, &lc), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(fr, c.fr) << c.text;
      EXPECT_EQ(fc, c.fc) << c.text;
      EXPECT_EQ(lr, c.lr) << c.text;
      EXPECT_EQ(lc, c.lc) << c.text;
    }
  }
}

TEST_F(WksAutomationTest, CoordinateCodesGiveTheirMessages)
{
  // Codes 2, 4 and 5 share help id 19080 and differ in their text, while a missing coordinate has
  // an id of its own. The loop compares the ids.
  struct Case {
    int code;
    int id;
    const char* text;
  } cases[] = {{2, 19080, "Invalid row, column, or cell coordinate"},
               {3, 19082, "Missing row, column, or cell coordinate"},
               {4, 19080, "Invalid range.  Range contains entire rows"},
               {5, 19080, "Invalid range.  Range contains entire columns"}};
  for (const auto& c : cases) {
    // inside a member: the document's Cells with what gives the code
    VARIANT r;
    HRESULT hr = E_FAIL;
    // Each code is provoked through a real member: a text that is no address, a row with its
    // column left out but a further argument given, rows passed to Columns, and columns passed to
    // Rows.
    switch (c.code) {
      case 2:
        hr = Call(doc, "Cells", {Str("no such cell")}, &r);
        break;
      case 3:
        hr = Call(doc, "Cells", {Num(1), VariantMissing(), Num(2)}, &r);
        break;
      case 4:
        hr = Call(doc, "Columns", {Str("2:3")}, &r);
        break;
      case 5:
        hr = Call(doc, "Rows", {Str("B:C")}, &r);
        break;
    }
    EXPECT_EQ(hr, DISP_E_EXCEPTION) << c.code;
    // An assertion, because back() on an empty list would be undefined.
    ASSERT_FALSE(wkstest::ReportedIds().empty());
    EXPECT_EQ(wkstest::ReportedIds().back(), c.id);
  }
  // Code 1 gives the bare E_FAIL, unlike the four above, which arrive as DISP_E_EXCEPTION.
  EXPECT_EQ(CoordinateError(1), E_FAIL);
}

TEST_F(WksAutomationTest, ErrorInformationHoldsTheTextAndTheMessageId)
{
  auto range = Range("B2:C3");
  ASSERT_TRUE(range);
  EXCEPINFO info;
  VARIANT r;
  // Calls DispatchCall directly because the Call helper does not pass an EXCEPINFO. The width 600
  // lies above the limit of 512, so the put must fail and fill in description, help context and
  // source.
  HRESULT hr = DispatchCall(range.get(), "ColumnWidth", DISPATCH_PROPERTYPUT, {VariantR8(600)}, &r, &info);
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<uint32_t>(hr), 0x80020009u);
  EXPECT_EQ(info.bstrDescription, "size must be greater than or equal to 0 and less than or equal to 512");
  EXPECT_EQ(info.dwHelpContext, 19084u);
  EXPECT_EQ(info.bstrSource, "IWksRange");
}

TEST_F(WksAutomationTest, StringsStoreTextNumbersNumbersAndNullClears)
{
  // The type of the variant decides the type of the cell. The string "12" stays text and is not
  // read as a number, the integer 12 becomes a number, and VT_NULL empties the cell.
  auto a1 = Range("A1:A1");
  ASSERT_EQ(Put(a1.get(), "Value", Str("12")), S_OK);
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 0, 0), WKS_TEXT);
  ASSERT_EQ(Put(a1.get(), "Value", Num(12)), S_OK);
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 0, 0), WKS_NUMBER);
  EXPECT_EQ(Number(0, 0), 12);
  VARIANT null;
  null.vt = VT_NULL;
  ASSERT_EQ(Put(a1.get(), "Value", null), S_OK);
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 0, 0), WKS_EMPTY);
}

TEST_F(WksAutomationTest, CellsOfAHundredAndAHundredAndOneCharactersReadBackWhole)
{
  // The lengths lie on both sides of 100 characters, with 400 far beyond it. The differing first
  // and last letters make a lost start or end visible in the comparison.
  for (int n : {99, 100, 101, 400}) {
    std::string text(static_cast<size_t>(n), 'x');
    text[0] = 'a';
    text.back() = 'z';
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 0, 0, text.c_str(), WKS_TEXT));
    VARIANT v;
    ASSERT_EQ(CellToVariant(sheet, 0, 0, &v), S_OK) << n;
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, text) << n;
  }
}

TEST_F(WksAutomationTest, WorkbookOptionsTakePromptForSheetUpTo1005Characters)
{
  // The option is added for workbooks and not for CSV, with a semicolon only when there is
  // something before it. Options of 1005 characters still take it; at 1006 they come back
  // unchanged.
  EXPECT_EQ(AutomationFileOptions("", WKS_FORMAT_EXCEL), "PromptForSheet=0");
  EXPECT_EQ(AutomationFileOptions("A=1", WKS_FORMAT_EXCEL), "A=1;PromptForSheet=0");
  EXPECT_EQ(AutomationFileOptions("A=1", WKS_FORMAT_CSV), "A=1");
  std::string at1005(1005, 'o'), at1006(1006, 'o');
  EXPECT_EQ(AutomationFileOptions(at1005, WKS_FORMAT_EXCEL), at1005 + ";PromptForSheet=0");
  EXPECT_EQ(AutomationFileOptions(at1006, WKS_FORMAT_EXCEL), at1006);
}

TEST_F(WksAutomationTest, WithoutAHostNothingIsMade)
{
  // Creation still answers true without a host, so a caller cannot tell from it that an object
  // exists; the lookup shows that there is none. The host is put back for the sheet the fixture
  // made.
  g_wks.host = nullptr;
  HWND other = sheets.Fresh();
  EXPECT_TRUE(CreateWksDocumentAutomationObject(other));
  EXPECT_EQ(GetWksAutomationObject(other, false), nullptr);
  g_wks.host = &host;
}

TEST_F(WksAutomationTest, AViewOfAnotherSheetIsAnInternalError)
{
  HWND view = sheets.Fresh();  // a window that shows a sheet of its own
  // The view has to show the sheet it is registered for. A mismatch reports message 19000 and
  // leaves no object behind, which the lookup confirms.
  EXPECT_FALSE(CreateWksWindowAutomationObject(view, sheet));
  ASSERT_FALSE(wkstest::ReportedIds().empty());
  EXPECT_EQ(wkstest::ReportedIds().back(), 19000);
  EXPECT_EQ(GetWksAutomationObject(view, false), nullptr);
}

// ---- ranges ---------------------------------------------------------------------

TEST_F(WksAutomationTest, ArraysFillFromTheAnchorWhateverTheRangeSize)
{
  // Each bound is a count and a lower index: three rows and four columns, both counted from 1.
  SAFEARRAYBOUND b[2] = {{3, 1}, {4, 1}};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, b);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) {
      // The row index comes first. Element (1,1) holds 11 and must land in B2, the anchor, and
      // element (3,4) holds 34 and must land in E4. The one-cell range B2:B2 does not cut the
      // array off.
      int32_t idx[2] = {i, j};
      VARIANT v = VariantR8(i * 10 + j);
      SafeArrayPutElement(a, idx, &v);
    }
  auto b2 = Range("B2:B2");
  ASSERT_EQ(Put(b2.get(), "Value", VariantArray(a)), S_OK);
  EXPECT_EQ(Number(1, 1), 11);
  EXPECT_EQ(Number(1, 4), 14);
  EXPECT_EQ(Number(3, 1), 31);
  EXPECT_EQ(Number(3, 4), 34);
  // The cells just below and just right of the block must stay empty, so the array's own size is
  // the limit.
  EXPECT_EQ(Number(4, 1), -1);
  EXPECT_EQ(Number(1, 5), -1);

  // A one-dimensional array runs down the column from the anchor, here B2 to B6, and not along the
  // row.
  SAFEARRAY* v = SafeArrayCreateVector(VT_VARIANT, 0, 5);
  for (int i = 0; i < 5; ++i) {
    VARIANT e = VariantR8(100 + i);
    // With one dimension, the address of the loop counter serves as the whole index list.
    SafeArrayPutElement(v, &i, &e);
  }
  ASSERT_EQ(Put(b2.get(), "Value", VariantArray(v)), S_OK);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Number(1 + i, 1), 100 + i);
  EXPECT_EQ(Number(1, 2), 12);  // the next column kept
}

// Cells written through Value are announced to the host once per put, as
// the block written: the range for a value, the array's size from the
// anchor for an array (the host's linked maps follow them).
std::vector<WksRange>& Announced()
{
  // The notification callback is a plain function pointer without a context argument, so the
  // record it writes to has to be reachable without an object. Tests must clear it before use,
  // since it lives for the whole process.
  static std::vector<WksRange> changed;
  return changed;
}
LRESULT RecordChangedCells(HWND, int code, void* data)
{
  // The block is copied, because the test looks at it after the put has returned. Other
  // notifications and ones without data are ignored.
  if (code == WKSN_CELLS_CHANGED && data)
    Announced().push_back(*static_cast<const WksRange*>(data));
  return 0;
}

TEST_F(WksAutomationTest, WrittenValuesAreAnnouncedAsChangedCells)
{
  // This local hides the fixture's member of the same name, which holds the former host. The two
  // are put back separately.
  const WksNotifyCallbackFn saved = g_wks.notifyCallback;
  g_wks.notifyCallback = &RecordChangedCells;
  Announced().clear();
  auto block = Range("B2:C3");
  ASSERT_EQ(Put(block.get(), "Value", Num(7)), S_OK);
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 5);
  for (int i = 0; i < 5; ++i) {
    VARIANT e = VariantR8(i);
    SafeArrayPutElement(a, &i, &e);
  }
  VARIANT column = VariantArray(a);
  // The temporary range lives until the end of the whole statement, so its pointer stays valid
  // during the call. D4 is row 3 and column 3 counted from 0, and five values reach down to row 7,
  // which is the block expected below.
  ASSERT_EQ(Put(Range("D4").get(), "Value", column), S_OK);
  VariantClear(&column);
  // a read announces nothing
  VARIANT v;
  ASSERT_EQ(DispatchGet(block.get(), "Value", &v), S_OK);
  VariantClear(&v);
  g_wks.notifyCallback = saved;
  // Two puts and one read must give exactly two announcements. Filling the four cells of B2:C3
  // counts as one.
  ASSERT_EQ(Announced().size(), 2u);
  const WksRange& first = Announced()[0];
  EXPECT_EQ((std::vector<int>{first.firstRow, first.firstCol, first.lastRow, first.lastCol}),
            (std::vector<int>{1, 1, 2, 2}));
  const WksRange& second = Announced()[1];
  EXPECT_EQ((std::vector<int>{second.firstRow, second.firstCol, second.lastRow, second.lastCol}),
            (std::vector<int>{3, 3, 7, 3}));
}

TEST_F(WksAutomationTest, ValueOfABlockIsRowsByColumns)
{
  // Fill writes row * 100 + column with zero-based indexes, as the values read below show: C2
  // holds 102 and B3 holds 201.
  sheets.Fill(sheet, 4, 4);
  auto r = Range("B2:C3");
  VARIANT v;
  ASSERT_EQ(DispatchGet(r.get(), "Value", &v), S_OK);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  // The indexes count from 1 inside the block with the row first, so (1,2) is C2 and (2,1) is B3.
  // If rows and columns were swapped, the two values would change places.
  int32_t idx[2] = {1, 2};
  VARIANT e;
  ASSERT_EQ(SafeArrayGetElement(v.parray, idx, &e), S_OK);
  EXPECT_EQ(e.dblVal, 102);  // C2: row 1, column 2
  idx[0] = 2;
  idx[1] = 1;
  ASSERT_EQ(SafeArrayGetElement(v.parray, idx, &e), S_OK);
  EXPECT_EQ(e.dblVal, 201);  // B3
}

TEST_F(WksAutomationTest, AScalarFillsTheBlockAndEntireColumnsReadTheUsedRows)
{
  auto a1b2 = Range("A1:B2");
  ASSERT_EQ(Put(a1b2.get(), "Value", Num(7)), S_OK);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(Number(r, c), 7);
  // D10 becomes the last used cell, so reading entire columns D:E must give 10 rows by 2 columns
  // and not all rows the sheet could hold.
  double x = 1;
  g_wks.engine.wksSetCell(sheet, 9, 3, &x, WKS_NUMBER);
  auto de = Range("D:E");
  VARIANT v;
  ASSERT_EQ(DispatchGet(de.get(), "Value", &v), S_OK);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  int32_t ub1, ub2;
  SafeArrayGetUBound(v.parray, 1, &ub1);
  SafeArrayGetUBound(v.parray, 2, &ub2);
  EXPECT_EQ(ub1, 10);
  EXPECT_EQ(ub2, 2);
}

TEST_F(WksAutomationTest, CountsAndLinearIndexes)
{
  double x = 1;
  // Entire rows count the used columns: two rows by the four columns A to D make 8. The count is
  // returned as a double.
  g_wks.engine.wksSetCell(sheet, 0, 3, &x, WKS_NUMBER);  // last used column D
  auto rows = Range("2:3");
  VARIANT v;
  ASSERT_EQ(DispatchGet(rows.get(), "Count", &v), S_OK);
  EXPECT_EQ(v.dblVal, 8);
  auto b2c4 = Range("B2:C4");
  VARIANT cell;
  // A single index runs along the rows. In B2:C4, two columns wide, index 5 gives (5 - 1) / 2 = 2
  // full rows and no remainder, so the first cell of the third row, B4. The block has six cells,
  // and 7 is refused.
  ASSERT_EQ(Call(b2c4.get(), "Cells", {Num(5)}, &cell), S_OK);
  // Attach takes over the reference the variant held. The variant is then marked empty, so that
  // clearing or reusing it does not release the same reference a second time.
  ComPtr<IDispatch> hold = ComPtr<IDispatch>::Attach(cell.pdispVal);
  cell.vt = VT_EMPTY;
  EXPECT_EQ(Name(hold.get()), "B4:B4");
  EXPECT_EQ(Call(b2c4.get(), "Cells", {Num(7)}, &cell), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid index (out of range)");
}

TEST_F(WksAutomationTest, SubRangesCountFromTheRange)
{
  // Entire columns store -1 as their first row, yet Cells(1,1) must give D1. The marker has to be
  // treated as the first row and not added to the index.
  auto de = Range("D:E");
  VARIANT c;
  ASSERT_EQ(Call(de.get(), "Cells", {Num(1), Num(1)}, &c), S_OK);
  EXPECT_EQ(Name(c.pdispVal), "D1:D1");
  auto b3d9 = Range("B3:D9");
  VARIANT r;
  // Rows(2) counts from the range's own first row, 3, so it is sheet row 4, and it keeps the
  // range's columns B to D.
  ASSERT_EQ(Call(b3d9.get(), "Rows", {Num(2)}, &r), S_OK);
  EXPECT_EQ(Name(r.pdispVal), "B4:D4");
}

TEST_F(WksAutomationTest, ColumnWidthsOfMixedColumnsAreNullAndSizesAreChecked)
{
  sheets.Fill(sheet, 3, 3);
  // The engine's widths are in another unit than ColumnWidth, which takes 0 to 512. Two different
  // widths make the property read VT_NULL instead of the width of one of the columns.
  g_wks.engine.wksSetColumnWidth(sheet, 1, 1000);
  g_wks.engine.wksSetColumnWidth(sheet, 2, 2000);
  auto r = Range("B2:C3");
  VARIANT v;
  ASSERT_EQ(DispatchGet(r.get(), "ColumnWidth", &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  // The size is checked before a column is touched, so after the refused put the first column
  // still has its 1000.
  EXPECT_EQ(Put(r.get(), "ColumnWidth", VariantR8(600)), DISP_E_EXCEPTION);
  EXPECT_EQ(wkstest::ReportedIds().back(), 19084);
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(sheet, 1), 1000);  // nothing changed
  ASSERT_EQ(Put(r.get(), "ColumnWidth", VariantR8(12)), S_OK);
  ASSERT_EQ(DispatchGet(r.get(), "ColumnWidth", &v), S_OK);
  ASSERT_EQ(v.vt, VT_R8);
  // The width passes through the engine's own unit and back, so it is compared with a tolerance.
  EXPECT_NEAR(v.dblVal, 12, 0.1);
}

TEST_F(WksAutomationTest, NamesOfEntireColumnsEndInTheLastRow)
{
  auto de = Range("D:E");
  EXPECT_EQ(Name(de.get()), "D1:E" + std::to_string(g_wks.maxRow + 1));
  auto one = Range("B3:B3");
  EXPECT_EQ(Name(one.get()), "B3:B3");
}

TEST_F(WksAutomationTest, EnumerationGoesRowByRow)
{
  auto r = Range("B2:C3");
  VARIANT e;
  // Either kind of interface pointer is accepted, since the enumerator is asked for through
  // QueryInterface anyway.
  ASSERT_EQ(DispatchGet(r.get(), "_NewEnum", &e), S_OK);
  ASSERT_TRUE(e.vt == VT_UNKNOWN || e.vt == VT_DISPATCH);
  IEnumVARIANT* en = nullptr;
  ASSERT_EQ(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en)), S_OK);
  VARIANT items[5];
  ULONG got = 0;
  // Asking for five of four items gives S_FALSE with the number delivered, and the items delivered
  // are valid all the same.
  EXPECT_EQ(en->Next(5, items, &got), S_FALSE);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(Name(items[0].pdispVal), "B2:B2");
  EXPECT_EQ(Name(items[1].pdispVal), "C2:C2");
  EXPECT_EQ(Name(items[2].pdispVal), "B3:B3");
  // COM allows the count pointer to be null when one item is asked for. For two the caller could
  // not learn how many came, so the call is refused.
  EXPECT_EQ(en->Next(2, items, nullptr), E_INVALIDARG);
  en->Release();
}

TEST_F(WksAutomationTest, StatisticsReadTheResultsSheet)
{
  // column B: 1..9 below a title
  g_wks.engine.wksSetCell(sheet, 0, 1, "Value", WKS_TEXT);
  for (int i = 1; i <= 9; ++i) {
    double v = i;
    g_wks.engine.wksSetCell(sheet, i, 1, &v, WKS_NUMBER);
  }
  auto b = Range("B1:B10");
  VARIANT s;
  // The second argument goes with the title in B1: the ten rows give a count of 9. The numbers 1
  // to 9 add up to 45, so mean and median are both 5.
  ASSERT_EQ(Call(b.get(), "Statistics", {VariantBool(false), VariantBool(true)}, &s), S_OK);
  ComPtr<IDispatch> stats = ComPtr<IDispatch>::Attach(s.pdispVal);
  s.vt = VT_EMPTY;
  VARIANT mean, median, count;
  ASSERT_EQ(DispatchCall(stats.get(), "Mean", DISPATCH_PROPERTYGET, {}, &mean), S_OK);
  ASSERT_EQ(DispatchCall(stats.get(), "Median", DISPATCH_PROPERTYGET, {}, &median), S_OK);
  ASSERT_EQ(DispatchCall(stats.get(), "Count", DISPATCH_PROPERTYGET, {}, &count), S_OK);
  EXPECT_EQ(mean.vt, VT_R8);
  EXPECT_DOUBLE_EQ(mean.dblVal, 5);
  EXPECT_DOUBLE_EQ(median.dblVal, 5);
  EXPECT_DOUBLE_EQ(count.dblVal, 9);
  VARIANT bad;
  // Columns of the results count from 1. Column 0 is an error, while a column past the last one
  // succeeds with an empty variant, so a client has to look at the variant's type as well as the
  // return code.
  EXPECT_EQ(DispatchCall(stats.get(), "Mean", DISPATCH_PROPERTYGET, {Num(0)}, &bad), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid column coordinate");
  VARIANT beyond;
  ASSERT_EQ(DispatchCall(stats.get(), "Mean", DISPATCH_PROPERTYGET, {Num(5)}, &beyond), S_OK);
  EXPECT_EQ(beyond.vt, VT_EMPTY);
}

TEST_F(WksAutomationTest, StatisticsWithCountAndMeanOnlyReadTheirOwnRows)
{
  for (int i = 0; i < 4; ++i) {
    double v = i * 2;
    g_wks.engine.wksSetCell(sheet, i, 0, &v, WKS_NUMBER);
  }
  auto a = Range("A1:A4");
  VARIANT s;
  // One bit stands for each statistic wanted. The values 0, 2, 4 and 6 give a count of 4 and a
  // mean of 12 / 4 = 3, and the median that was not asked for reads empty and not as an error.
  const LONG countAndMean = (1 << 2) | (1 << 8);
  ASSERT_EQ(Call(a.get(), "Statistics", {VariantBool(false), VariantBool(false), Num(countAndMean)}, &s), S_OK);
  ComPtr<IDispatch> stats = ComPtr<IDispatch>::Attach(s.pdispVal);
  s.vt = VT_EMPTY;
  VARIANT count, mean, median;
  DispatchCall(stats.get(), "Count", DISPATCH_PROPERTYGET, {}, &count);
  DispatchCall(stats.get(), "Mean", DISPATCH_PROPERTYGET, {}, &mean);
  DispatchCall(stats.get(), "Median", DISPATCH_PROPERTYGET, {}, &median);
  EXPECT_DOUBLE_EQ(count.dblVal, 4);
  EXPECT_DOUBLE_EQ(mean.dblVal, 3);
  EXPECT_EQ(median.vt, VT_EMPTY);
  // A bit outside the accepted flags makes the whole call fail instead of being ignored.
  EXPECT_EQ(Call(a.get(), "Statistics", {VariantBool(false), VariantBool(false), Num(1 << 26)}, &s), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid flags argument");
}

// ---- documents ------------------------------------------------------------------------

TEST_F(WksAutomationTest, CellsWithTwoAddressesIsTheRangeOfTheirBlock)
{
  // Two cell addresses passed to Cells are opposite corners, so the call must give the same block
  // as Range with one address.
  VARIANT a, b;
  ASSERT_EQ(Call(doc, "Cells", {Str("B2"), Str("D5")}, &a), S_OK);
  ASSERT_EQ(Call(doc, "Range", {Str("B2:D5")}, &b), S_OK);
  EXPECT_EQ(Name(a.pdispVal), "B2:D5");
  EXPECT_EQ(Name(b.pdispVal), "B2:D5");
  VARIANT r, c;
  ASSERT_EQ(Call(doc, "Rows", {Num(3)}, &r), S_OK);
  ASSERT_EQ(Call(doc, "Columns", {Str("C:E")}, &c), S_OK);
  VARIANT row, lastRow, col, lastCol;
  // Row and column properties count from 1, unlike the engine's indexes: Rows(3) starts and ends
  // at 3, and C:E runs from 3 to 5.
  DispatchGet(r.pdispVal, "Row", &row);
  DispatchGet(r.pdispVal, "LastRow", &lastRow);
  DispatchGet(c.pdispVal, "Column", &col);
  DispatchGet(c.pdispVal, "LastColumn", &lastCol);
  EXPECT_EQ(row.lVal, 3);
  EXPECT_EQ(lastRow.lVal, 3);
  EXPECT_EQ(col.lVal, 3);
  EXPECT_EQ(lastCol.lVal, 5);
}

TEST_F(WksAutomationTest, PrintOutChecksItsArguments)
{
  // The calls here stop at their arguments, so nothing is printed. A page below 1 carries help id
  // 19083 and a printer name of 40 characters carries 19080.
  VARIANT r;
  EXPECT_EQ(Call(doc, "PrintOut", {Num(0)}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(), std::make_pair(std::string("FromPage must be greater than or equal to 1"), DWORD(19083)));
  EXPECT_EQ(Call(doc, "PrintOut", {Num(1), Num(0)}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "ToPage must be greater than or equal to 1");
  std::string forty(40, 'p');
  EXPECT_EQ(Call(doc, "PrintOut", {Num(1), Num(2), Num(1), VariantBool(false), Str(""), Str(forty.c_str())}, &r),
            DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(), std::make_pair(std::string("Invalid PrinterName argument"), DWORD(19080)));
}

TEST_F(WksAutomationTest, MergeOfAMissingFileAnswersFalseWithoutAMessage)
{
  // A file that cannot be read is an answer and not a failure: the call returns S_OK with false,
  // and no message is reported.
  VARIANT r;
  ASSERT_EQ(Call(doc, "Merge", {Str("/nonexistent/none.csv")}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_BOOL);
  EXPECT_EQ(r.boolVal, VARIANT_FALSE);
  EXPECT_TRUE(wkstest::ReportedIds().empty());
}

TEST_F(WksAutomationTest, MergeOnAnEmptySheetGoesToTheTopLeftCell)
{
  // The process id in the name keeps test runs going on at the same time from sharing the file.
  fs::path file = fs::temp_directory_path() / ("lx-wks-auto-merge-" + std::to_string(::getpid()) + ".csv");
  {
    // The inner block closes the stream, so the file is complete on disk before Merge reads it.
    std::ofstream f(file);
    f << "5,6\r\n7,8\r\n";
  }
  VARIANT r;
  ASSERT_EQ(Call(doc, "Merge", {Str(file.c_str())}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Number(0, 0), 5);
  EXPECT_EQ(Number(1, 1), 8);
  // again: below the used rows
  ASSERT_EQ(Call(doc, "Merge", {Str(file.c_str())}, &r), S_OK);
  EXPECT_EQ(Number(2, 0), 5);
  fs::remove(file);
}

TEST_F(WksAutomationTest, TransformEx2ByRowTakesColumnLettersAndNeedsItsBounds)
{
  // Row 1 holds 0 to 5 in columns A to F. Mode 2 works along the columns, here from B to 4, which
  // is D, and writes row 2 from row 1: B gets 1 * 10 = 10 and D gets 3 * 10 = 30. Letters and
  // numbers may be mixed as bounds.
  for (int c = 0; c < 6; ++c) {
    double v = c;
    g_wks.engine.wksSetCell(sheet, 0, c, &v, WKS_NUMBER);
  }
  VARIANT r;
  ASSERT_EQ(Call(doc, "TransformEx2", {Num(2), Str("B"), Num(4), Str("_2 = _1 * 10")}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Number(1, 0), -1);  // column A untouched
  EXPECT_EQ(Number(1, 1), 10);
  EXPECT_EQ(Number(1, 3), 30);
  EXPECT_EQ(Number(1, 4), -1);  // column E untouched
  // A bound left out is an error; the span does not fall back to a default.
  EXPECT_EQ(Call(doc, "TransformEx2", {Num(2), VariantMissing(), Num(4), Str("_2 = _1")}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid row number");
}

TEST_F(WksAutomationTest, AFailingSaveAnswersFalse)
{
  VARIANT r;
  // As with Merge, a failing file operation gives S_OK with false, so a client has to read the
  // result and not just the return code.
  ASSERT_EQ(Call(doc, "SaveAs", {Str("/nonexistent/folder/out.csv")}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_FALSE);
}

TEST_F(WksAutomationTest, ReservedMembersAnswer120)
{
  VARIANT r;
  // The 120 comes back as the HRESULT itself. It is positive and so passes a SUCCEEDED test; a
  // caller must compare the value to notice it.
  EXPECT_EQ(Call(doc, "Reserved3", {}, &r), 120);
}

// ---- lifetime -------------------------------------------------------------------------

TEST_F(WksAutomationTest, CloseCutsOffTheRangesAClientHolds)
{
  // The client still holds the range when the document closes. Both objects stay valid COM objects
  // for their holders, but they answer RPC_E_DISCONNECTED instead of reaching for the sheet.
  auto r = Range("A1:B2");
  ASSERT_TRUE(r);
  VARIANT v;
  ASSERT_EQ(Call(doc, "Close", {}, &v), S_OK);
  EXPECT_EQ(DispatchGet(r.get(), "Value", &v), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(doc, "Name", &v), RPC_E_DISCONNECTED);
  AfxPumpMessages();
  ASSERT_EQ(host.closedSheets.size(), 1u);  // after the call returned
  EXPECT_EQ(host.closedSheets[0], sheet);
}

TEST_F(WksAutomationTest, TheLastReleaseOfAHiddenApplicationsSheetClosesIt)
{
  host.visible = false;
  // Taking and giving back one reference is enough to stand for a client that lets go of its last
  // one. The close is put off until messages are pumped, since closing inside Release would pull
  // the sheet away under the running call.
  doc->AddRef();  // a client's reference
  doc->Release();
  EXPECT_TRUE(host.closedSheets.empty());  // not during the call
  AfxPumpMessages();
  ASSERT_EQ(host.closedSheets.size(), 1u);
  EXPECT_EQ(host.closedSheets[0], sheet);
  // The host only recorded the close, so the same sheet and object serve for the visible case too.
  host.visible = true;
  host.closedSheets.clear();
  doc->AddRef();
  doc->Release();
  AfxPumpMessages();
  EXPECT_TRUE(host.closedSheets.empty());  // a visible one stays
}

TEST_F(WksAutomationTest, RangesHoldTheirDocumentUntilReleased)
{
  // The registry gives the object itself, whose counts cannot be seen through IDispatch. Counts
  // are compared with the one at the start, so the test does not depend on how many references the
  // library keeps.
  CWksAutoDocument* d = WksDocumentObjects().at(sheet);
  const ULONG before = d->RefCount();
  {
    // The range lives in this inner block alone. While it does, it adds one reference and one
    // dependant to the document, and both must be gone at the closing brace.
    auto r = Range("A1:A1");
    EXPECT_EQ(d->RefCount(), before + 1);
    EXPECT_EQ(d->DependantCount(), 1u);
  }
  EXPECT_EQ(d->RefCount(), before);
  EXPECT_EQ(d->DependantCount(), 0u);
}

// Adds two windows that show the fixture's sheet, each with its automation object. The first is
// the one most tests drive, and the second is there for counting and enumerating.
class WksWindowAutomationTest : public WksAutomationTest {
 protected:
  void SetUp() override
  {
    WksAutomationTest::SetUp();
    for (CWnd& w : views) {
      // The order matters: the window has to show the sheet before its automation object is made,
      // since a view of another sheet is refused.
      ASSERT_TRUE(w.CreateEx(0, "VKWorksheet", "", 0x30003F, CRect(0, 0, 400, 300), nullptr, 0));
      ASSERT_TRUE(g_wks.engine.wksAttachWindow(sheet, w.GetSafeHwnd()));
      ASSERT_TRUE(CreateWksWindowAutomationObject(w.GetSafeHwnd(), sheet));
    }
    window = GetWksAutomationObject(views[0].GetSafeHwnd(), false);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override
  {
    // Undoes the set-up in reverse, so the automation object goes before its window is detached
    // and destroyed. The base class comes last because it lets go of the sheet's own object and
    // the host.
    for (CWnd& w : views) {
      ReleaseWksWindowAutomationObject(w.GetSafeHwnd());
      g_wks.engine.wksReleaseWindow(w.GetSafeHwnd());
      w.DestroyWindow();
    }
    WksAutomationTest::TearDown();
  }
  CWnd views[2];
  IDispatch* window = nullptr;
};

TEST_F(WksWindowAutomationTest, SelectionIsNullWithNothingSelectedAndColumnsSelectByAddress)
{
  // Clears the selection first, so that the null read below does not depend on what a new window
  // has selected.
  g_wks.engine.wksClearSelection(views[0].GetSafeHwnd());
  VARIANT s;
  ASSERT_EQ(DispatchGet(window, "Selection", &s), S_OK);
  EXPECT_EQ(s.vt, VT_NULL);
  ASSERT_EQ(Put(window, "Selection", Str("D:E")), S_OK);
  // The address D:E must reach the engine as entire columns: first row -1 and columns 3 to 4
  // counted from 0.
  int fr, fc, lr, lc;
  ASSERT_TRUE(g_wks.engine.wksGetSelection(views[0].GetSafeHwnd(), 0, &fr, &fc, &lr, &lc));
  EXPECT_EQ(fr, -1);
  EXPECT_EQ(fc, 3);
  EXPECT_EQ(lc, 4);
  ASSERT_EQ(DispatchGet(window, "Selection", &s), S_OK);
  ASSERT_EQ(s.vt, VT_DISPATCH);
  VARIANT entire;
  DispatchGet(s.pdispVal, "IsEntireColumn", &entire);
  EXPECT_TRUE(entire.boolVal);
}

TEST_F(WksWindowAutomationTest, NegativeEdgesAreRefusedAndLeftKeepsTheWidth)
{
  // Left moves the frame and keeps its width: 10..410 becomes 50..450. Width then moves the right
  // edge alone, and 0 is still allowed, which puts both edges in the same place.
  EXPECT_EQ(Put(window, "Top", Num(-1)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(), std::make_pair(std::string("size or position must be greater than or equal to 0"), DWORD(19083)));
  ASSERT_EQ(Put(window, "Left", Num(50)), S_OK);
  EXPECT_EQ(host.frame.left, 50);
  EXPECT_EQ(host.frame.right - host.frame.left, 400);
  ASSERT_EQ(Put(window, "Width", Num(0)), S_OK);
  EXPECT_EQ(host.frame.right, host.frame.left);
}

TEST_F(WksWindowAutomationTest, TopRowZeroIsRefusedAndLeftColumnTakesLetters)
{
  // Rows and columns count from 1 here, so 0 is refused. AB is 1*26 + 2 = 28, one more than the
  // engine's own index.
  EXPECT_EQ(Put(window, "TopRow", Num(0)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid row coordinate");
  ASSERT_EQ(Put(window, "LeftColumn", Str("AB")), S_OK);
  VARIANT left;
  ASSERT_EQ(DispatchGet(window, "LeftColumn", &left), S_OK);
  EXPECT_EQ(left.lVal, 28);
}

TEST_F(WksWindowAutomationTest, WindowReferencesHoldTheDocumentAndNextGivesTwoOfThree)
{
  CWksAutoDocument* d = WksDocumentObjects().at(sheet);
  // A reference to a window counts on the document too, so the document cannot go away while a
  // client holds just one of its windows.
  const ULONG before = d->RefCount();
  window->AddRef();
  EXPECT_EQ(d->RefCount(), before + 1);
  window->Release();
  EXPECT_EQ(d->RefCount(), before);

  VARIANT w;
  ASSERT_EQ(DispatchGet(doc, "Windows", &w), S_OK);
  ComPtr<IDispatch> windows = ComPtr<IDispatch>::Attach(w.pdispVal);
  w.vt = VT_EMPTY;
  VARIANT count;
  DispatchGet(windows.get(), "Count", &count);
  EXPECT_EQ(count.lVal, 2);
  auto en = windows.As<IEnumVARIANT>(IID_IEnumVARIANT);
  ASSERT_TRUE(en);
  VARIANT items[3];
  // Starts at 9, so a call that leaves the count unset would be noticed. Three are asked for and
  // two exist: S_FALSE, two items, and the third variant left empty.
  ULONG got = 9;
  EXPECT_EQ(en->Next(3, items, &got), S_FALSE);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(items[0].vt, VT_DISPATCH);
  // The enumerator must give the registered window object itself and not a second object for the
  // same window.
  EXPECT_EQ(items[0].pdispVal, window);
  EXPECT_EQ(items[2].vt, VT_EMPTY);
  // Each item holds a window and through it the document. The references are given up before the
  // test goes on.
  for (VARIANT& i : items)
    VariantClear(&i);
  en->Reset();
  EXPECT_EQ(en->Skip(3), S_FALSE);
  VARIANT item;
  EXPECT_EQ(Call(windows.get(), "Item", {Num(0)}, &item), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid index value");
}

TEST_F(WksWindowAutomationTest, CloseDocumentCutsOffItsWindows)
{
  VARIANT v;
  // Closing the document must reach its window objects as well; a client that holds one gets
  // RPC_E_DISCONNECTED.
  ASSERT_EQ(Call(doc, "Close", {}, &v), S_OK);
  EXPECT_EQ(DispatchGet(window, "TopRow", &v), RPC_E_DISCONNECTED);
}

}  // namespace

namespace {

// ---- cell formats -------------------------------------------------------------

class WksFormatAutomationTest : public WksAutomationTest {
 protected:
  // The range is released on return while the format lives on, so a format object must not depend
  // on its caller keeping the range.
  ComPtr<IDispatch> Format(const char* address)
  {
    ComPtr<IDispatch> r = Range(address);
    VARIANT f;
    EXPECT_EQ(DispatchGet(r.get(), "Format", &f), S_OK);
    return f.vt == VT_DISPATCH ? ComPtr<IDispatch>(f.pdispVal) : ComPtr<IDispatch>();
  }
  VARIANT Get(IDispatch* o, const char* name)
  {
    VARIANT v;
    EXPECT_EQ(DispatchGet(o, name, &v), S_OK) << name;
    return v;
  }
  void Fill(int rows, int cols)
  {
    // Gives each cell the number row * 10 + column, so that the formats are set on cells in use.
    // The clipboard tests also rely on these values: A1:B2 holds 0, 1, 10 and 11.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        double v = r * 10 + c;
        g_wks.engine.wksSetCell(sheet, r, c, &v, WKS_NUMBER);
      }
  }
};

TEST_F(WksFormatAutomationTest, MixedDigitsReadNullWhileTheSharedTypeReads)
{
  Fill(4, 4);
  ComPtr<IDispatch> block = Format("A1:B2");
  ASSERT_TRUE(block);
  ASSERT_EQ(Put(block.get(), "NumericType", Num(1)), S_OK);
  ASSERT_EQ(Put(block.get(), "Digits", VariantI2(2)), S_OK);
  ComPtr<IDispatch> column = Format("A1:A2");
  // Changes column A alone, so the block now holds 5 and 2 digits and must read null, while the
  // type both columns share still reads 1. The engine's format of B2 proves that the second put
  // stayed inside its range.
  ASSERT_EQ(Put(column.get(), "Digits", VariantI2(5)), S_OK);
  VARIANT t = Get(block.get(), "NumericType");
  // NumericType is a 32-bit integer and Digits a 16-bit one, so tests have to read lVal for the
  // one and iVal for the other.
  EXPECT_EQ(t.vt, VT_I4);
  EXPECT_EQ(t.lVal, 1);
  EXPECT_EQ(Get(block.get(), "Digits").vt, VT_NULL);
  VARIANT d = Get(column.get(), "Digits");
  EXPECT_EQ(d.vt, VT_I2);
  EXPECT_EQ(d.iVal, 5);
  WksFormat f;
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(sheet, 1, 1, &f));
  EXPECT_EQ(f.numericType, 1);
  EXPECT_EQ(f.digits, 2);
}

TEST_F(WksFormatAutomationTest, PutsAreCheckedAndAFailedOneChangesNothing)
{
  Fill(3, 3);
  ComPtr<IDispatch> f = Format("A1:C3");
  ASSERT_EQ(Put(f.get(), "Digits", VariantI2(4)), S_OK);
  // The values lie just outside what is allowed, so a limit that moves by one is noticed. The
  // texts are compared letter by letter, with their spelling as it stands in the program.
  struct Case {
    const char* member;
    VARIANT value;
    const char* text;
    DWORD id;
  } cases[] = {
      {"Digits", VariantI2(19), "decimal digits must be greater than or equal to 0 and less than or equal to 18", 19084},
      {"Digits", VariantI2(-1), "decimal digits must be greater than or equal to 0 and less than or equal to 18", 19084},
      {"Alignment", Num(4), "Invalid alignnment", 19080},
      {"NumericType", Num(5), "Invalid format code", 19080},
      {"DateFmtType", Num(14), "date format type must be greater than or equal to 0 and less than or equal to 13",
       19084},
      {"TimeFmtType", Num(7), "time format type must be greater than or equal to 0 and less than or equal to 6",
       19084},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Put(f.get(), c.member, c.value), DISP_E_EXCEPTION) << c.member;
    EXPECT_EQ(LastError(), std::make_pair(std::string(c.text), c.id)) << c.member;
  }
  // After all the refused puts the digits must still be the 4 set at the start, and the type must
  // still be 0.
  VARIANT d = Get(f.get(), "Digits");
  EXPECT_EQ(d.vt, VT_I2);
  EXPECT_EQ(d.iVal, 4);
  VARIANT type = Get(f.get(), "NumericType");
  EXPECT_EQ(type.lVal, 0);
}

TEST_F(WksFormatAutomationTest, DateAndTimeTypesSetTheDateTimeFormatAndTheDateIsCheckedFirst)
{
  Fill(2, 2);
  ComPtr<IDispatch> f = Format("A1:B2");
  VARIANT r;
  EXPECT_EQ(Call(f.get(), "SetDateTimeFmtType", {Num(14), Num(0)}, &r, DISPATCH_METHOD), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "date format type must be greater than or equal to 0 and less than or equal to 13");
  // Both arguments are out of range here, and the message must still be the one about the date.
  EXPECT_EQ(Call(f.get(), "SetDateTimeFmtType", {Num(14), Num(9)}, &r, DISPATCH_METHOD), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "date format type must be greater than or equal to 0 and less than or equal to 13");
  // Setting a date and time type also changes the numeric type to 4, without a separate put.
  ASSERT_EQ(Call(f.get(), "SetDateTimeFmtType", {Num(5), Num(3)}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(Get(f.get(), "NumericType").lVal, 4);
  EXPECT_EQ(Get(f.get(), "DateFmtType").lVal, 5);
  EXPECT_EQ(Get(f.get(), "TimeFmtType").lVal, 3);
  // a date type alone sets the time type to none
  ASSERT_EQ(Put(f.get(), "DateFmtType", Num(2)), S_OK);
  EXPECT_EQ(Get(f.get(), "DateFmtType").lVal, 2);
  EXPECT_EQ(Get(f.get(), "TimeFmtType").lVal, 0);
}

TEST_F(WksFormatAutomationTest, AlignmentColourAndThousandsKeepTheOtherFields)
{
  Fill(2, 2);
  ComPtr<IDispatch> f = Format("A1:B2");
  // Each property is put by itself and all are read afterwards, so a put that wrote a fresh format
  // instead of changing one field would lose the earlier ones.
  ASSERT_EQ(Put(f.get(), "NumericType", Num(3)), S_OK);
  ASSERT_EQ(Put(f.get(), "Alignment", Num(2)), S_OK);
  ASSERT_EQ(Put(f.get(), "BackColor", Num(0x00FF00)), S_OK);
  ASSERT_EQ(Put(f.get(), "Thousands", VariantBool(true)), S_OK);
  EXPECT_EQ(Get(f.get(), "NumericType").lVal, 3);
  EXPECT_EQ(Get(f.get(), "Alignment").lVal, 2);
  EXPECT_EQ(Get(f.get(), "BackColor").lVal, 0x00FF00);
  VARIANT t = Get(f.get(), "Thousands");
  EXPECT_EQ(t.vt, VT_BOOL);
  EXPECT_EQ(t.boolVal, VARIANT_TRUE);
  // the parent is a range over the same block
  VARIANT p = Get(f.get(), "Parent");
  ASSERT_EQ(p.vt, VT_DISPATCH);
  EXPECT_EQ(Name(p.pdispVal), "A1:B2");
}

TEST_F(WksFormatAutomationTest, AUniformBlockBesideADifferentActiveCellReadsUniform)
{
  Fill(6, 6);
  // A1 gets a type of its own before the block is set. A read that took the active cell into
  // account would find two types and give null for a block that is in fact uniform.
  ComPtr<IDispatch> a1 = Format("A1:A1");
  ASSERT_EQ(Put(a1.get(), "NumericType", Num(2)), S_OK);
  ComPtr<IDispatch> block = Format("C3:D5");
  ASSERT_EQ(Put(block.get(), "NumericType", Num(1)), S_OK);
  ASSERT_EQ(Put(block.get(), "Digits", VariantI2(3)), S_OK);
  // the active cell A1 lies outside the block and has another format
  int row = -1, col = -1;
  ASSERT_TRUE(g_wks.engine.wksGetActiveCell(sheet, &row, &col));
  ASSERT_EQ(row, 0);
  ASSERT_EQ(col, 0);
  EXPECT_EQ(Get(block.get(), "NumericType").lVal, 1);
  EXPECT_EQ(Get(block.get(), "Digits").iVal, 3);
}

TEST_F(WksFormatAutomationTest, DefaultFormatIsTheWholeSheets)
{
  VARIANT r;
  ASSERT_EQ(DispatchGet(doc, "DefaultFormat", &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  // The pointer takes a reference of its own, so clearing the variant does not release the object.
  ComPtr<IDispatch> f(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(Put(f.get(), "Alignment", Num(3)), S_OK);
  // Asks the engine for the sheet's default format, which shows that the put went there and not to
  // some cells.
  WksFormat d;
  ASSERT_TRUE(g_wks.engine.wksGetDefaultFormat(sheet, &d));
  EXPECT_EQ(d.alignment, 3);
  EXPECT_EQ(Get(f.get(), "Alignment").lVal, 3);
}

// ---- page setup ----------------------------------------------------------------

class WksPageSetupAutomationTest : public WksFormatAutomationTest {
 protected:
  ComPtr<IDispatch> PageSetup()
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(doc, "PageSetup", &r), S_OK);
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
};

TEST_F(WksPageSetupAutomationTest, MarginsReadInTheRecordsUnit)
{
  ComPtr<IDispatch> ps = PageSetup();
  ASSERT_TRUE(ps);
  // The two low bits of the options hold the unit, so they are cleared before the new unit is set
  // and the other options stay. The page setup object must read the host's settings anew each
  // time, because the unit changes after it was made.
  host.print.options = (host.print.options & ~3u) | WKS_PRINT_MILLIMETRES;
  EXPECT_DOUBLE_EQ(Get(ps.get(), "TopMargin").dblVal, 31.8);
  EXPECT_DOUBLE_EQ(Get(ps.get(), "LeftMargin").dblVal, 25.4);
  host.print.options = (host.print.options & ~3u) | WKS_PRINT_INCHES;
  // Margins are stored in tenths of a millimetre. The 31.8 mm above are 318 tenths, and 318 / 254
  // is 1.252, so the value in inches has to be rounded to read 1.25.
  EXPECT_DOUBLE_EQ(Get(ps.get(), "TopMargin").dblVal, 1.25);
  EXPECT_DOUBLE_EQ(Get(ps.get(), "HeaderMargin").dblVal, 0.75);
  // written in inches, stored in tenths of a millimetre
  ASSERT_EQ(Put(ps.get(), "BottomMargin", VariantR8(0.5)), S_OK);
  // Half an inch is 0.5 * 254 = 127 tenths of a millimetre.
  EXPECT_EQ(host.print.bottomMargin, 127);
}

TEST_F(WksPageSetupAutomationTest, AMarginPastThePaperNamesTheLimit)
{
  ComPtr<IDispatch> ps = PageSetup();
  host.print.options = (host.print.options & ~3u) | WKS_PRINT_MILLIMETRES;
  // Letter paper is 8.5 inches wide, and 8.5 * 254 = 2159 tenths of a millimetre. A margin of 216
  // mm is 2160, one too many. The message gives the limit in the stored unit, not in the one the
  // client uses.
  EXPECT_EQ(Put(ps.get(), "LeftMargin", VariantR8(216)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(),
            std::make_pair(std::string("margin must be greater than or equal to 0 and less than or equal to 2159"),
                           DWORD(19084)));
  EXPECT_EQ(host.print.leftMargin, 254);
  // the edge itself is allowed; the top margin is checked against the height
  EXPECT_EQ(Put(ps.get(), "LeftMargin", VariantR8(215.9)), S_OK);
  EXPECT_EQ(host.print.leftMargin, 2159);
  // 250 mm would be too much for the width but fits the height of 11 * 254 = 2794 tenths, the
  // limit named in the message below.
  EXPECT_EQ(Put(ps.get(), "TopMargin", VariantR8(250)), S_OK);
  EXPECT_EQ(Put(ps.get(), "TopMargin", VariantR8(-1)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "margin must be greater than or equal to 0 and less than or equal to 2794");
}

TEST_F(WksPageSetupAutomationTest, OrientationIsPortraitOrLandscape)
{
  ComPtr<IDispatch> ps = PageSetup();
  EXPECT_EQ(Get(ps.get(), "Orientation").lVal, 1);
  EXPECT_EQ(Put(ps.get(), "Orientation", Num(3)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(), std::make_pair(std::string("Invalid orientation"), DWORD(19080)));
  ASSERT_EQ(Put(ps.get(), "Orientation", Num(2)), S_OK);
  EXPECT_EQ(Get(ps.get(), "Orientation").lVal, 2);
  // in landscape the left margin is checked against the long side
  host.print.options = (host.print.options & ~3u) | WKS_PRINT_MILLIMETRES;
  // These 2500 tenths exceed the short side of 2159 and are accepted because landscape makes the
  // long side, 2794, the width.
  EXPECT_EQ(Put(ps.get(), "LeftMargin", VariantR8(250)), S_OK);
  EXPECT_EQ(Get(ps.get(), "PaperSize").lVal, DMPAPER_LETTER);
  EXPECT_EQ(Get(ps.get(), "PaperSource").lVal, -1);
}

TEST_F(WksPageSetupAutomationTest, PercentageZeroSwitchesToFitAndPagesKeepTheirCount)
{
  ComPtr<IDispatch> ps = PageSetup();
  EXPECT_EQ(Get(ps.get(), "AdjustToPercentage").lVal, 100);
  // The page count is set first and must survive the change to a percentage and back, so the two
  // settings are kept apart.
  ASSERT_EQ(Put(ps.get(), "FitToPagesAcross", Num(3)), S_OK);
  ASSERT_EQ(Put(ps.get(), "AdjustToPercentage", Num(50)), S_OK);
  EXPECT_EQ(Get(ps.get(), "AdjustToPercentage").lVal, 50);
  EXPECT_EQ(host.print.scalePercent, 50);
  // Zero lies outside the range of 10 to 400 named below, but it is accepted as the switch to
  // fitting on pages.
  ASSERT_EQ(Put(ps.get(), "AdjustToPercentage", Num(0)), S_OK);
  EXPECT_EQ(Get(ps.get(), "AdjustToPercentage").lVal, 0);
  EXPECT_EQ(Get(ps.get(), "FitToPagesAcross").lVal, 3);
  EXPECT_EQ(Put(ps.get(), "AdjustToPercentage", Num(401)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "percentage must be greater than or equal to 10 and less than or equal to 400");
  EXPECT_EQ(Put(ps.get(), "FitToPagesDown", Num(0)), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "number of pages must be greater than or equal to 1 and less than or equal to 2147483647");
}

TEST_F(WksPageSetupAutomationTest, FlagsHeaderAndFooterAndANewDocumentsPrintOrder)
{
  ComPtr<IDispatch> ps = PageSetup();
  EXPECT_EQ(Get(ps.get(), "PrintBlackAndWhite").boolVal, VARIANT_FALSE);
  EXPECT_EQ(Get(ps.get(), "PrintAcrossAndThenDown").boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(ps.get(), "PrintGridlines").boolVal, VARIANT_TRUE);
  ASSERT_EQ(Put(ps.get(), "PrintBlackAndWhite", VariantBool(true)), S_OK);
  // The property is the opposite of the stored flag: black and white is on when the colour bit is
  // clear.
  EXPECT_EQ(host.print.options & WKS_PRINT_COLOUR, 0u);
  ASSERT_EQ(Put(ps.get(), "CenterVertically", VariantBool(true)), S_OK);
  EXPECT_NE(host.print.options & WKS_PRINT_CENTRE_V, 0u);
  EXPECT_EQ(Get(ps.get(), "Header").bstrVal, "<&><F>");
  ASSERT_EQ(Put(ps.get(), "Footer", Str("Page <P>")), S_OK);
  EXPECT_STREQ(host.print.footer, "Page <P>");
  // A header that is too long is cut to 199 characters, and the put still succeeds; no error tells
  // the client.
  std::string longer(300, 'h');
  ASSERT_EQ(Put(ps.get(), "Header", Str(longer.c_str())), S_OK);
  EXPECT_EQ(std::strlen(host.print.header), 199u);
  ASSERT_EQ(Put(ps.get(), "Header", Str("")), S_OK);
  EXPECT_STREQ(host.print.header, "");
}

TEST_F(WksPageSetupAutomationTest, ASheetWithoutPrinterFailsAsOutOfMemory)
{
  ComPtr<IDispatch> ps = PageSetup();
  // Takes the printer's handles away behind the page setup object's back. The put must then fail
  // before anything is written, so the host's counter stays at 0.
  FreeWksPrintSettings(&host.print);
  EXPECT_EQ(Put(ps.get(), "TopMargin", VariantR8(1)), DISP_E_EXCEPTION);
  EXPECT_EQ(host.printWrites, 0);
}

// ---- clipboard, find and replace -------------------------------------------------

class WksClipboardAutomationTest : public WksFormatAutomationTest {
 protected:
  void SetUp() override
  {
    WksFormatAutomationTest::SetUp();
    // The clipboard needs an owner window, and the library's main window is set to this one for
    // the length of the test.
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    savedMain = g_wks.mainWindow;
    g_wks.mainWindow = owner.GetSafeHwnd();
  }
  void TearDown() override
  {
    // Empties the clipboard so that the next test does not find this one's cells; the test of an
    // empty clipboard depends on it. This has to happen while the owner window still exists.
    if (OpenClipboard(owner.GetSafeHwnd())) {
      EmptyClipboard();
      CloseClipboard();
    }
    g_wks.mainWindow = savedMain;
    owner.DestroyWindow();
    WksFormatAutomationTest::TearDown();
  }
  CWnd owner;
  HWND savedMain = nullptr;
};

TEST_F(WksClipboardAutomationTest, CopyAndPasteABlockWithoutBoundsReachesAsFarAsTheCopy)
{
  // The copy starts at the one-cell target D4 and fills D4:E5, so without the clipping argument
  // the target's size sets no limit.
  Fill(2, 2);  // A1:B2 hold 0, 1, 10, 11
  VARIANT r;
  ComPtr<IDispatch> source = Range("A1:B2");
  ASSERT_EQ(Call(source.get(), "Copy", {}, &r, DISPATCH_METHOD), S_OK);
  ComPtr<IDispatch> target = Range("D4");
  ASSERT_EQ(Call(target.get(), "Paste", {}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Number(3, 3), 0);
  EXPECT_EQ(Number(3, 4), 1);
  EXPECT_EQ(Number(4, 3), 10);
  EXPECT_EQ(Number(4, 4), 11);
  // clipped to a one-cell range, only that cell takes the copy
  ComPtr<IDispatch> one = Range("G1");
  ASSERT_EQ(Call(one.get(), "Paste", {VariantBool(true)}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(Number(0, 6), 0);
  EXPECT_EQ(Text(0, 7), "");
  // H1 must be neither text nor number, which shows that the second column of the copy was
  // dropped.
  EXPECT_EQ(Number(0, 7), -1);
}

TEST_F(WksClipboardAutomationTest, CutClearsTheSourceAndAnEmptyClipboardPastesNothing)
{
  VARIANT r;
  ComPtr<IDispatch> target = Range("C3");
  // Nothing has been copied yet, so Paste answers false but succeeds.
  ASSERT_EQ(Call(target.get(), "Paste", {}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_FALSE);
  Fill(2, 2);
  ComPtr<IDispatch> source = Range("A1:B1");
  ASSERT_EQ(Call(source.get(), "Cut", {}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_EQ(Number(0, 0), -1);
  EXPECT_EQ(Number(1, 0), 10);  // the row below stays
  // The cut cells were emptied in the sheet, so the values 0 and 1 that arrive in C3 and D3 can
  // come from the clipboard alone.
  ASSERT_EQ(Call(target.get(), "Paste", {}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Number(2, 2), 0);
  EXPECT_EQ(Number(2, 3), 1);
}

TEST_F(WksClipboardAutomationTest, PasteSpecialChecksTheFormatCodeAndAnAbsentFormatPastesNothing)
{
  Fill(2, 2);
  VARIANT r;
  ComPtr<IDispatch> target = Range("F6");
  // Code 12 lies past the last accepted code and is an error. Code 11 is a valid one, so its
  // absence from the clipboard is answered with false.
  EXPECT_EQ(Call(target.get(), "PasteSpecial", {Num(12)}, &r, DISPATCH_METHOD), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(), std::make_pair(std::string("Invalid format code"), DWORD(19080)));
  // nothing of that format on the clipboard: false, no failure
  ASSERT_EQ(Call(target.get(), "PasteSpecial", {Num(11)}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Number(5, 5), -1);
}

// Searching works on a sheet that belongs to a CWksDoc; the plain sheet of the base fixture
// answers S_FALSE. This fixture therefore adds a document with a view of its own beside that
// sheet.
class WksSearchAutomationTest : public WksAutomationTest {
 protected:
  void SetUp() override
  {
    WksAutomationTest::SetUp();
    document = std::make_unique<CWksDoc>();
    docSheet = document->GetSheetWindow();
    ASSERT_TRUE(CreateWksDocumentAutomationObject(docSheet));
    docObject = GetWksAutomationObject(docSheet, false);
    ASSERT_NE(docObject, nullptr);
    ASSERT_TRUE(view.CreateEx(0, "VKWorksheet", "", 0x30003F, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(g_wks.engine.wksAttachWindow(docSheet, view.GetSafeHwnd()));
  }
  void TearDown() override
  {
    g_wks.engine.wksReleaseWindow(view.GetSafeHwnd());
    view.DestroyWindow();
    // The automation object is released and waiting messages are handled while the document still
    // exists. Its sheet window is taken away only after that.
    ReleaseWksDocumentAutomationObject(docSheet);
    AfxPumpMessages();
    document.reset();
    WksAutomationTest::TearDown();
  }
  // This hides the base class's Put for properties in the tests of this fixture, so a plain Put
  // here writes text to the document's sheet.
  void Put(int row, int col, const char* text) { g_wks.engine.wksSetCell(docSheet, row, col, text, WKS_TEXT); }
  std::string DocText(int row, int col)
  {
    char buf[256] = "";
    return g_wks.engine.wksGetCell(docSheet, row, col, buf, sizeof buf) == WKS_TEXT ? buf : "";
  }
  ComPtr<IDispatch> DocRange(const char* address)
  {
    VARIANT r;
    EXPECT_EQ(Call(docObject, "Range", {Str(address)}, &r), S_OK) << address;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  // The name of the range Find or Replace gave ("" for none).
  std::string Found(HRESULT hr, VARIANT& r)
  {
    EXPECT_EQ(hr, S_OK);
    if (r.vt != VT_DISPATCH || !r.pdispVal)
      return "";
    // The name is read before the variant is cleared, because clearing gives up the reference to
    // the range.
    std::string n = Name(r.pdispVal);
    VariantClear(&r);
    return n;
  }
  std::unique_ptr<CWksDoc> document;
  HWND docSheet = nullptr;
  IDispatch* docObject = nullptr;
  CWnd view;
};

TEST_F(WksSearchAutomationTest, FindWithoutAfterTestsTheFirstCellOnlyOnWrapping)
{
  ComPtr<IDispatch> area = DocRange("B5:D10");
  // B5 is the first cell of the area. While it is the one match the search reaches it by wrapping
  // round; as soon as C7 matches too, C7 comes first.
  Put(4, 1, "x");  // B5
  VARIANT r;
  EXPECT_EQ(Found(Call(area.get(), "Find", {Str("x")}, &r, DISPATCH_METHOD), r), "B5:B5");
  Put(6, 2, "x");  // C7, after B5 in the column order
  EXPECT_EQ(Found(Call(area.get(), "Find", {Str("x")}, &r, DISPATCH_METHOD), r), "C7:C7");
  // from C7 on: nothing after it, the wrap-around finds B5
  ComPtr<IDispatch> c7 = DocRange("C7");
  // Passing C7 as the cell to start after leaves that cell to the end, so B5 is met first after
  // the wrap.
  EXPECT_EQ(Found(Call(area.get(), "Find", {Str("x"), VariantDispatch(c7.get())}, &r, DISPATCH_METHOD), r),
            "B5:B5");
  // a cell outside the area is not found
  Put(0, 0, "y");
  EXPECT_EQ(Found(Call(area.get(), "Find", {Str("y")}, &r, DISPATCH_METHOD), r), "");
}

TEST_F(WksSearchAutomationTest, ReplaceAllChangesEveryMatchAndTextsAreChecked)
{
  ComPtr<IDispatch> area = DocRange("A1:C3");
  Put(0, 0, "red");
  Put(2, 1, "red");
  Put(1, 2, "blue");
  VARIANT r;
  HRESULT hr = Call(area.get(), "Replace",
                    {Str("red"), Str("green"), VariantMissing(), Num(3), Num(1), VariantBool(false), VariantBool(true),
                     VariantBool(true)},
                    &r, DISPATCH_METHOD);
  // Replace gives back a range when it changed something. The cells are then read to see that both
  // matches changed and that the other text did not.
  EXPECT_NE(Found(hr, r), "");
  EXPECT_EQ(DocText(0, 0), "green");
  EXPECT_EQ(DocText(2, 1), "green");
  EXPECT_EQ(DocText(1, 2), "blue");
  // 256 characters are more than either text may have. Target and replacement are refused with
  // messages of their own, and the cell that would have matched keeps its text.
  std::string longer(256, 'a');
  EXPECT_EQ(Call(area.get(), "Find", {Str(longer.c_str())}, &r, DISPATCH_METHOD), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError(), std::make_pair(std::string("Invalid target string"), DWORD(19080)));
  EXPECT_EQ(Call(area.get(), "Replace", {Str("blue"), Str(longer.c_str())}, &r, DISPATCH_METHOD), DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Invalid replace string");
  EXPECT_EQ(DocText(1, 2), "blue");
}

TEST_F(WksSearchAutomationTest, ASheetOfNoDocumentAnswersSFalse)
{
  // The text is there to be found, so S_FALSE can only come from the sheet having no document.
  g_wks.engine.wksSetCell(sheet, 0, 0, "x", WKS_TEXT);
  ComPtr<IDispatch> area = Range("A1:B2");
  VARIANT r;
  EXPECT_EQ(Call(area.get(), "Find", {Str("x")}, &r, DISPATCH_METHOD), S_FALSE);
}

// ---- the class object and its registration ----------------------------------------

TEST_F(WksAutomationTest, TheClassObjectChecksItsArgumentsAndMakesADocumentThroughTheHost)
{
  ComPtr<IClassFactory> factory = ComPtr<IClassFactory>::Attach(NewWksDocumentClassFactory());
  void* out = nullptr;
  // The arguments are checked before the host is asked for a document: a null result pointer, then
  // an outer object, then an interface the document does not have. After the failures the result
  // pointer must be null.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IEnumVARIANT, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // a host that makes no document
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &out), E_OUTOFMEMORY);
  // The new sheet comes from a set of its own, so the test can read its cells. The host holds a
  // bare pointer to this local, which is why it is set back to null before the test ends.
  wkstest::Sheets made;
  host.madeSheets = &made;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInternalWksDocument, &out), S_OK);
  // CreateInstance already counted a reference for the caller, so the pointer attaches to it
  // instead of adding another.
  auto created = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  VARIANT r;
  ASSERT_EQ(Call(created.get(), "Range", {Str("B2")}, &r), S_OK);
  ComPtr<IDispatch> b2(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(Put(b2.get(), "Value", Num(42)), S_OK);
  HWND newSheet = nullptr;
  // The class object does not tell which sheet it made, so the sheet is found by looking up the
  // object in the registry.
  for (const auto& [window, object] : WksDocumentObjects())
    if (object == static_cast<CWksAutoDocument*>(created.get()))
      newSheet = window;
  ASSERT_NE(newSheet, nullptr);
  EXPECT_NE(newSheet, sheet);
  EXPECT_EQ(made.At(newSheet, 1, 1), 42);
  // The client's references go first, the range before the document, and then the library's own
  // object is released.
  b2.Reset();
  created.Reset();
  ReleaseWksDocumentAutomationObject(newSheet);
  host.madeSheets = nullptr;
}

// Points the registry at a file of its own and sets known program ids, so the tests neither see
// nor change the user's entries.
class WksClassRegistrationTest : public WksAutomationTest {
 protected:
  void SetUp() override
  {
    WksAutomationTest::SetUp();
    store = fs::temp_directory_path() / ("lx-wks-registry-" + std::to_string(::getpid()));
    const char* old = std::getenv("LX_REGISTRY_FILE");
    previous = old ? old : "";
    setenv("LX_REGISTRY_FILE", store.c_str(), 1);
    // The registry is reset after the variable has changed, here and in the tear-down, so that
    // entries held from the former store are not used with the new one.
    lxwin::RegistryReset();
    progId = g_wks.progId;
    versioned = g_wks.versionedProgId;
    g_wks.progId = "Loxmere.Worksheet";
    g_wks.versionedProgId = "Loxmere.Worksheet.1";
  }
  void TearDown() override
  {
    g_wks.progId = progId;
    g_wks.versionedProgId = versioned;
    // The variable being unset and being empty are both kept as an empty string, and both end as
    // unset.
    if (previous.empty())
      unsetenv("LX_REGISTRY_FILE");
    else
      setenv("LX_REGISTRY_FILE", previous.c_str(), 1);
    lxwin::RegistryReset();
    std::error_code ec;
    // This form reports a failure through ec instead of throwing, so a test that never wrote the
    // file ends normally.
    fs::remove(store, ec);
    WksAutomationTest::TearDown();
  }
  // The default value of a key under the classes root ("" when none).
  std::string Value(const std::string& key)
  {
    // An entry that is missing and one that is empty look the same to the caller. The tests use
    // this to see that values are gone after unregistering.
    char buf[512] = "";
    LONG size = sizeof buf;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS)
      return "";
    return buf;
  }
  fs::path store;
  std::string previous, progId, versioned;
};

TEST_F(WksClassRegistrationTest, TheScriptWritesTheClassAndItsProgIdsAndTakesThemBack)
{
  std::string error;
  // The versioned id names the class, the plain one points to it through CurVer, and the class key
  // points back to both. The entries are read one by one because COM follows these links in both
  // directions.
  ASSERT_TRUE(RegisterWksDocumentClass(true, "/opt/lx/bin/loxmere", &error)) << error;
  const std::string clsid = "CLSID\\{00222D01-2B05-11D2-9F99-482637000000}";
  const std::string name = g_wks.applicationName + " Worksheet Document Class";
  EXPECT_EQ(Value("Loxmere.Worksheet.1"), name);
  EXPECT_EQ(Value("Loxmere.Worksheet\\CLSID"), "{00222D01-2B05-11D2-9F99-482637000000}");
  EXPECT_EQ(Value("Loxmere.Worksheet\\CurVer"), "Loxmere.Worksheet.1");
  EXPECT_EQ(Value(clsid), name);
  EXPECT_EQ(Value(clsid + "\\ProgID"), "Loxmere.Worksheet.1");
  EXPECT_EQ(Value(clsid + "\\VersionIndependentProgID"), "Loxmere.Worksheet");
  EXPECT_EQ(Value(clsid + "\\LocalServer32"), "/opt/lx/bin/loxmere");
  EXPECT_EQ(Value(clsid + "\\InprocHandler32"), "ole32.dll");
  EXPECT_EQ(Value(clsid + "\\TypeLib"), "{00222D00-2B05-11D2-9F99-482637000000}");
  ASSERT_TRUE(RegisterWksDocumentClass(false, "/opt/lx/bin/loxmere", &error)) << error;
  EXPECT_EQ(Value(clsid + "\\ProgID"), "");
  EXPECT_EQ(Value("Loxmere.Worksheet\\CurVer"), "");
  // without ProgIDs nothing is registered
  g_wks.progId.clear();
  // The call answers true even so; that nothing was written is seen from the class key alone.
  ASSERT_TRUE(RegisterWksDocumentClass(true, "/opt/lx/bin/loxmere", &error));
  EXPECT_EQ(Value(clsid + "\\ProgID"), "");
}

TEST_F(WksAutomationTest, ImportDatabaseFromASqliteFileWritesBelowTheLastUsedRow)
{
  fs::path dir = fs::temp_directory_path() / ("lx-wks-auto-db-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string db = (dir / "places.db").string();
  const std::string script = (dir / "places.sql").string();
  // The stream is a temporary and is closed at the end of this statement, so the script is
  // complete before sqlite3 reads it.
  std::ofstream(script) << "CREATE TABLE t (id INTEGER, name TEXT, area REAL);\n"
                           "INSERT INTO t VALUES (1, 'Alder', 12.5);\n"
                           "INSERT INTO t VALUES (2, 'Birch', 7.25);\n";
  // The database is made with the sqlite3 program, which has to be on the path; the test stops
  // here without it.
  ASSERT_EQ(std::system(("sqlite3 " + db + " < " + script).c_str()), 0);
  // Rows 0 to 2 are in use, so the field names must land in row 3 and the two records in rows 4
  // and 5. ORDER BY makes their order certain.
  for (int r = 0; r < 3; ++r) {
    double v = r + 100;
    g_wks.engine.wksSetCell(sheet, r, 0, &v, WKS_NUMBER);
  }
  VARIANT r;
  ASSERT_EQ(Call(doc, "ImportDatabase",
                 {Str(dataaccess::SqliteConnectionString(db).c_str()), Str("SELECT name, area FROM t ORDER BY id")},
                 &r, DISPATCH_METHOD),
            S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Number(2, 0), 102);  // the rows above stay
  // the field names, then the rows, from the row below the last used one
  EXPECT_EQ(Text(3, 0), "name");
  EXPECT_EQ(Text(4, 0), "Alder");
  EXPECT_EQ(Number(4, 1), 12.5);
  EXPECT_EQ(Text(5, 0), "Birch");
  EXPECT_EQ(Number(5, 1), 7.25);
  // a connection to nothing answers false
  ASSERT_EQ(Call(doc, "ImportDatabase", {Str("Driver=No Such Driver;"), Str("SELECT 1")}, &r, DISPATCH_METHOD), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_FALSE);
  fs::remove_all(dir);
}

TEST_F(WksAutomationTest, StatisticsThatCannotBeFormedComeBackAsText)
{
  // three numbers of a sample: a skewness, but no kurtosis
  for (int i = 0; i < 3; ++i) {
    // The sample formula for kurtosis divides by (n - 1)(n - 2)(n - 3), which is 0 for three
    // values, so there is no number to give. The skewness of 1, 2, 3 is 0 because they lie evenly
    // round their mean.
    double v = i + 1;
    g_wks.engine.wksSetCell(sheet, i, 2, &v, WKS_NUMBER);
  }
  auto c = Range("C1:C3");
  VARIANT s;
  ASSERT_EQ(Call(c.get(), "Statistics", {VariantBool(true)}, &s), S_OK);
  ComPtr<IDispatch> stats = ComPtr<IDispatch>::Attach(s.pdispVal);
  s.vt = VT_EMPTY;
  VARIANT kurtosis, skewness, mean;
  ASSERT_EQ(DispatchCall(stats.get(), "Kurtosis", DISPATCH_PROPERTYGET, {}, &kurtosis), S_OK);
  ASSERT_EQ(DispatchCall(stats.get(), "Skewness", DISPATCH_PROPERTYGET, {}, &skewness), S_OK);
  ASSERT_EQ(DispatchCall(stats.get(), "Mean", DISPATCH_PROPERTYGET, {}, &mean), S_OK);
  // A statistic that cannot be formed arrives as a string in a call that succeeds. A client must
  // check the type before it reads dblVal.
  EXPECT_EQ(kurtosis.vt, VT_BSTR);
  EXPECT_EQ(kurtosis.bstrVal, "#N/A");
  EXPECT_EQ(skewness.vt, VT_R8);
  EXPECT_DOUBLE_EQ(skewness.dblVal, 0);
  EXPECT_DOUBLE_EQ(mean.dblVal, 2);
}

// The page count of a PDF file (pdfinfo), -1 when it cannot be read.
int PdfPages(const fs::path& pdf)
{
  // The error output is thrown away. If the program or the file is missing, no line starts with
  // "Pages:" and the count stays at -1.
  FILE* out = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
  if (!out)
    return -1;
  char line[256];
  int pages = -1;
  while (fgets(line, sizeof line, out))
    if (std::strncmp(line, "Pages:", 6) == 0)
      pages = std::atoi(line + 6);
  pclose(out);
  return pages;
}

TEST_F(WksAutomationTest, PrintOutOfPagesFiveToTwoPrintsTwoToFive)
{
  if (std::system("command -v pdfinfo > /dev/null") != 0)
    GTEST_SKIP() << "no pdfinfo";
  for (int r = 0; r < 600; ++r) {
    double v = r;
    g_wks.engine.wksSetCell(sheet, r, 0, &v, WKS_NUMBER);
  }
  fs::path all = fs::temp_directory_path() / ("lx-wks-auto-all-" + std::to_string(::getpid()) + ".pdf");
  fs::path some = fs::temp_directory_path() / ("lx-wks-auto-some-" + std::to_string(::getpid()) + ".pdf");
  VARIANT r;
  // The last page 65535 lies far beyond the sheet and stands for everything to the end.
  ASSERT_EQ(Call(doc, "PrintOut",
                 {Num(1), Num(65535), Num(1), VariantBool(false), Str(""), Str(""), Str(all.c_str())}, &r,
                 DISPATCH_METHOD),
            S_OK)
      << LastError().first << " " << (wkstest::ReportedIds().empty() ? 0 : wkstest::ReportedIds().back());
  const int pages = PdfPages(all);
  // The second run is meaningful only if page 5 exists; with fewer pages its count could fall
  // short for another reason.
  ASSERT_GE(pages, 6) << "the sheet should need six pages or more";
  ASSERT_EQ(Call(doc, "PrintOut",
                 {Num(5), Num(2), Num(1), VariantBool(false), Str(""), Str(""), Str(some.c_str())}, &r,
                 DISPATCH_METHOD),
            S_OK);
  // The bounds 5 and 2 are put in order, and pages 2, 3, 4 and 5 make four.
  EXPECT_EQ(PdfPages(some), 4);
  fs::remove(all);
  fs::remove(some);
}

// The document's printer gone (its device blocks name a printer the system
// no longer has): PrintOut cannot open it and says so, and writes nothing.
TEST_F(WksAutomationTest, PrintOutOnAPrinterThatCannotBeOpenedSaysSo)
{
  double v = 1;
  g_wks.engine.wksSetCell(sheet, 0, 0, &v, WKS_NUMBER);
  // The settings own this handle, so the old block is freed before the new one takes its place.
  // The new one is freed with the host.
  GlobalFree(host.print.hDevNames);
  host.print.hDevNames = AfxMakeDevNames("No Such Printer Anywhere", false);
  fs::path out = fs::temp_directory_path() / ("lx-wks-auto-gone-" + std::to_string(::getpid()) + ".pdf");
  wkstest::ReportedIds().clear();
  VARIANT r;
  EXPECT_EQ(Call(doc, "PrintOut", {Num(1), Num(1), Num(1), VariantBool(false), Str(""), Str(""), Str(out.c_str())},
                 &r, DISPATCH_METHOD),
            DISP_E_EXCEPTION);
  EXPECT_EQ(LastError().first, "Can't open printer");
  // The failure has to come before the output file is made, so not even an empty one may be left.
  EXPECT_FALSE(fs::exists(out));
}

// Dark pixels of a picture inside a rectangle (x, y, width, height).
int InkIn(const CPicture& p, int x0, int y0, int w, int h)
{
  // The rectangle is cut off at the picture's right and lower edges, while x0 and y0 must not be
  // negative.
  int dark = 0;
  for (int y = y0; y < y0 + h && y < p.height; ++y)
    for (int x = x0; x < x0 + w && x < p.width; ++x) {
      const uint32_t c = p.At(x, y);
      // The weights add up to 32, so white gives 255 and black 0. Below 100 a pixel counts as
      // dark, which leaves out light lines and backgrounds and keeps the digits.
      const int grey = (((c >> 16) & 0xFF) * 11 + ((c >> 8) & 0xFF) * 16 + (c & 0xFF) * 5) / 32;
      dark += grey < 100;
    }
  return dark;
}

TEST_F(WksAutomationTest, AfterLeftColumnABThePictureShowsColumnABAtTheLeftEdge)
{
  // only column AB holds anything: 8888 down its first rows
  for (int r = 0; r < 10; ++r) {
    // Column index 27 is AB. The four wide digits give plenty of dark pixels to count.
    double v = 8888;
    g_wks.engine.wksSetCell(sheet, r, 27, &v, WKS_NUMBER);
  }
  // a view inside a frame, as the program shows a sheet
  CWnd frame, view;
  ASSERT_TRUE(frame.Create(nullptr, "frame", WS_OVERLAPPED, CRect(0, 0, 640, 400), nullptr, 0));
  ASSERT_TRUE(view.CreateEx(0, "VKWorksheet", "", 0x5030003F, CRect(0, 0, 640, 400), &frame, 1));
  ASSERT_TRUE(g_wks.engine.wksAttachWindow(sheet, view.GetSafeHwnd()));
  ASSERT_TRUE(CreateWksWindowAutomationObject(view.GetSafeHwnd(), sheet));
  IDispatch* window = GetWksAutomationObject(view.GetSafeHwnd(), false);
  ASSERT_NE(window, nullptr);
  // The frame has to be shown and its messages handled before the picture is taken, or the sheet
  // would not have been painted yet.
  frame.ShowWindow(SW_SHOW);
  AfxPumpMessages();
  CPicture before, after;
  ASSERT_TRUE(GrabWindowPicture(&frame, before));
  // the first column's cells of rows 2 to 5, right of the row headings
  // (row 1 holds the active cell's frame)
  const int x = 62, y = 38, w = 52, h = 60;
  // The pictures are saved only when an output folder is named. They are for looking at and have
  // no part in the result.
  if (const char* out = std::getenv("LX_TEST_OUTPUT_DIR"); out && *out)
    SavePicture((std::string(out) + "/worksheet_left_column_a.png").c_str(), before);
  EXPECT_EQ(InkIn(before, x, y, w, h), 0) << "column A is empty";
  ASSERT_EQ(Put(window, "LeftColumn", Str("AB")), S_OK);
  // The new first column is painted when messages are handled, so the second picture has to wait
  // for that.
  AfxPumpMessages();
  ASSERT_TRUE(GrabWindowPicture(&frame, after));
  if (const char* out = std::getenv("LX_TEST_OUTPUT_DIR"); out && *out)
    SavePicture((std::string(out) + "/worksheet_left_column_ab.png").c_str(), after);
  // The same rectangle was free of dark pixels before, so the digits in it must come from column
  // AB having moved to the left edge.
  EXPECT_GT(InkIn(after, x, y, w, h), 20) << "column AB shows first";
  // These windows are locals of the test, so they are taken down here, the automation object
  // first, before the fixture releases the sheet.
  ReleaseWksWindowAutomationObject(view.GetSafeHwnd());
  g_wks.engine.wksReleaseWindow(view.GetSafeHwnd());
  view.DestroyWindow();
  frame.DestroyWindow();
}

// A plain test without the fixture, since the type library can be read without the engine or a
// sheet.
TEST(WksAutomationTypes, TheInterfacesReadAndTheirIdentifiersAreTheLibrarys)
{
  const TypeLibrary& lib = WksAutomationTypeLibrary();
  struct Case {
    const char* name;
    const IID* iid;
  } cases[] = {{"IWksRange", &IID_IWksRange},
               {"IWksStatistics", &IID_IWksStatistics},
               {"IInternalWksDocument", &IID_IInternalWksDocument},
               {"IInternalWksWindow", &IID_IInternalWksWindow},
               {"IWksWindows", &IID_IWksWindows}};
  for (const auto& c : cases) {
    const InterfaceInfo* i = lib.FindInterface(c.name);
    // An assertion, because the pointer is used on the next line.
    ASSERT_NE(i, nullptr) << c.name;
    EXPECT_EQ(i->iid, *c.iid) << c.name;
  }
  EXPECT_EQ(GuidToString(IID_IWksRange), "{00222CC4-2B05-11D2-9F99-482637000000}");
  LONG v = 0;
  EXPECT_TRUE(lib.FindEnumerator("wksClipboardWk1", &v));
  // This is the same 11 that the PasteSpecial test passes as a valid format code.
  EXPECT_EQ(v, 11);
  // the three early-bound interfaces stay out of the program's file
  EXPECT_EQ(std::string(WksAutomationTypeLibraryText()).find("IInternalWksDocument"), std::string::npos);
}

}  // namespace
