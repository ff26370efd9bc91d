// The range object: a block of cells of one sheet, its values (one cell or
// arrays), sizes, editing operations, sub-ranges, statistics and the
// enumeration of its cells; and the statistics results object.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksCellFormats.h"
#include "worksheet/WksCells.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksFindReplace.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"
#include "worksheet/WksSort.h"
#include "worksheet/WksStatisticsCommand.h"

namespace {

// Shorthand for the table of engine functions kept in g_wks. It returns a reference, so each call
// reads the table as it stands at that moment.
const WksEngineTable& E() { return g_wks.engine; }

// On failure all four bounds become 0, so callers that ignore the result go on with a used range
// of the single cell at row 0, column 0. The callers in this class do ignore it and rely on those
// zeros.
bool UsedRange(HWND sheet, int* fr, int* fc, int* lr, int* lc)
{
  if (E().wksGetUsedRange(sheet, fr, fc, lr, lc))
    return true;
  *fr = *fc = *lr = *lc = 0;
  return false;
}

}  // namespace

// The class has two COM faces, the dispatch object and IEnumVARIANT, over one object and one
// reference count. Coordinates are zero-based inside and one-based in the properties that report
// them. The enumeration position belongs to the object, so independent loops need separate range
// objects.
class CWksAutoRange final : public CWksAutoDependant, public IEnumVARIANT {
 public:
  CWksAutoRange(CWksAutoDocument* doc, int fr, int fc, int lr, int lc);

  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    // The enumerator face lies at its own offset within the object, so the cast to IEnumVARIANT
    // must come before the pointer is stored. A null object pointer falls through to the base
    // class along with the other interfaces.
    if (object && iid == IID_IEnumVARIANT) {
      *object = static_cast<IEnumVARIANT*>(this);
      CDispatchBase::AddRef();
      return S_OK;
    }
    return CWksAutoDependant::QueryInterface(iid, object);
  }
  // Both bases declare AddRef and Release. These overrides send either face to the one count in
  // CDispatchBase, so a reference taken through one face can be given back through the other.
  ULONG AddRef() override { return CDispatchBase::AddRef(); }
  ULONG Release() override { return CDispatchBase::Release(); }

  // IEnumVARIANT
  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** copy) override;

  // IWksRange
  HRESULT get__NewEnum(IUnknown** out);
  HRESULT get_Value(VARIANT* out);
  HRESULT put_Value(const VARIANT& value);
  HRESULT get_Application(IDispatch** out);
  HRESULT get_Parent(IDispatch** out);
  HRESULT get_Name(BSTR* out);
  HRESULT get_Row(LONG* out);
  HRESULT get_Column(LONG* out);
  HRESULT get_LastRow(LONG* out);
  HRESULT get_LastColumn(LONG* out);
  HRESULT get_Count(double* out);
  HRESULT get_RowCount(LONG* out);
  HRESULT get_ColumnCount(LONG* out);
  HRESULT get_IsEntireRow(VARIANT_BOOL* out);
  HRESULT get_IsEntireColumn(VARIANT_BOOL* out);
  HRESULT get_EntireRow(IDispatch** out);
  HRESULT get_EntireColumn(IDispatch** out);
  HRESULT get_ColumnWidth(VARIANT* out);
  HRESULT put_ColumnWidth(double value);
  HRESULT get_RowHeight(VARIANT* out);
  HRESULT put_RowHeight(double value);
  HRESULT get_Format(IDispatch** out);
  HRESULT Clear();
  HRESULT Copy();
  HRESULT Cut();
  HRESULT Paste(VARIANT_BOOL clipToRange, VARIANT_BOOL* out);
  HRESULT PasteSpecial(LONG format, VARIANT_BOOL clipToRange, VARIANT_BOOL* out);
  HRESULT Find(const BSTR& target, const VARIANT& after, LONG scope, LONG method, VARIANT_BOOL matchCase,
               VARIANT_BOOL deselect, VARIANT_BOOL findAll, VARIANT_BOOL byRows, IDispatch** out);
  HRESULT Replace(const BSTR& target, const BSTR& replacement, const VARIANT& current, LONG scope, LONG method,
                  VARIANT_BOOL matchCase, VARIANT_BOOL deselect, VARIANT_BOOL replaceAll, VARIANT_BOOL byRows,
                  IDispatch** out);
  HRESULT Insert(LONG direction);
  HRESULT Delete(LONG direction);
  HRESULT Sort(LONG col1, LONG order1, LONG col2, LONG order2, LONG col3, LONG order3, VARIANT_BOOL header,
               VARIANT_BOOL matchCase);
  HRESULT Statistics(VARIANT_BOOL sample, VARIANT_BOOL header, LONG flags, IDispatch** out);
  HRESULT Cells(const VARIANT& row, const VARIANT& col, const VARIANT& lastRow, const VARIANT& lastCol,
                IDispatch** out);
  HRESULT Rows(const VARIANT& row1, const VARIANT& row2, IDispatch** out);
  HRESULT Columns(const VARIANT& col1, const VARIANT& col2, IDispatch** out);
  HRESULT TextToNumber();
  HRESULT NumberToText(VARIANT_BOOL fixedWidth, LONG width, VARIANT_BOOL leadingZeros);
  HRESULT Reserved();

  // Zero-based and inclusive. A first row of -1 means entire columns and a first column of -1
  // means entire rows; the matching last value is then the sheet's maximum. Code that needs real
  // cells must replace the -1 first, with Resolved, Clipped or a max with 0.
  int m_firstRow, m_firstCol, m_lastRow, m_lastCol;
  // Linear index of the next cell to enumerate, counted along each row and then down. CellAt turns
  // it into a row and column.
  int64_t m_position = 0;

 private:
  // Private, so that a range ends through Release and cannot be deleted directly or placed on the
  // stack.
  ~CWksAutoRange() override = default;
  HWND Sheet() const { return m_document->Sheet(); }
  // Entire sides replaced by what the sheet holds.
  void Resolved(int* fr, int* fc, int* lr, int* lc) const;
  // Sort and statistics: the used part of the block.
  void Clipped(int* fr, int* fc, int* lr, int* lc) const;
  // The cell of a linear index; false past the block.
  bool CellAt(int64_t index, int* row, int* col, HRESULT* hr) const;
  HRESULT SetSize(double value, bool widths);
  HRESULT GetSize(VARIANT* out, bool widths);
  HRESULT PasteFrom(unsigned clipboardFormat, int engineFormat, bool clipToRange, VARIANT_BOOL* out);
  HRESULT Search(const BSTR& target, const BSTR* replacement, const VARIANT& from, LONG scope, LONG method,
                 VARIANT_BOOL matchCase, VARIANT_BOOL deselect, VARIANT_BOOL all, VARIANT_BOOL byRows, IDispatch** out);
};

namespace {

// Built on the first call and then shared by all ranges for the life of the process. A readable
// and writable property is bound twice under one name, and the invoke kind tells the getter from
// the setter.
const DispatchTable* RangeTable()
{
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IWksRange"));
    using R = CWksAutoRange;
    table->Bind<&R::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
    table->Bind<&R::get_Value>("Value", INVOKE_PROPERTYGET);
    table->Bind<&R::put_Value>("Value", INVOKE_PROPERTYPUT);
    table->Bind<&R::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&R::get_Parent>("Parent", INVOKE_PROPERTYGET);
    table->Bind<&R::get_Name>("Name", INVOKE_PROPERTYGET);
    table->Bind<&R::get_Row>("Row", INVOKE_PROPERTYGET);
    table->Bind<&R::get_Column>("Column", INVOKE_PROPERTYGET);
    table->Bind<&R::get_LastRow>("LastRow", INVOKE_PROPERTYGET);
    table->Bind<&R::get_LastColumn>("LastColumn", INVOKE_PROPERTYGET);
    table->Bind<&R::get_Count>("Count", INVOKE_PROPERTYGET);
    table->Bind<&R::get_RowCount>("RowCount", INVOKE_PROPERTYGET);
    table->Bind<&R::get_ColumnCount>("ColumnCount", INVOKE_PROPERTYGET);
    table->Bind<&R::get_IsEntireRow>("IsEntireRow", INVOKE_PROPERTYGET);
    table->Bind<&R::get_IsEntireColumn>("IsEntireColumn", INVOKE_PROPERTYGET);
    table->Bind<&R::get_EntireRow>("EntireRow", INVOKE_PROPERTYGET);
    table->Bind<&R::get_EntireColumn>("EntireColumn", INVOKE_PROPERTYGET);
    table->Bind<&R::get_ColumnWidth>("ColumnWidth", INVOKE_PROPERTYGET);
    table->Bind<&R::put_ColumnWidth>("ColumnWidth", INVOKE_PROPERTYPUT);
    table->Bind<&R::get_RowHeight>("RowHeight", INVOKE_PROPERTYGET);
    table->Bind<&R::put_RowHeight>("RowHeight", INVOKE_PROPERTYPUT);
    table->Bind<&R::get_Format>("Format", INVOKE_PROPERTYGET);
    table->Bind<&R::Clear>("Clear", INVOKE_FUNC);
    table->Bind<&R::Copy>("Copy", INVOKE_FUNC);
    table->Bind<&R::Cut>("Cut", INVOKE_FUNC);
    table->Bind<&R::Paste>("Paste", INVOKE_FUNC);
    table->Bind<&R::PasteSpecial>("PasteSpecial", INVOKE_FUNC);
    table->Bind<&R::Find>("Find", INVOKE_FUNC);
    table->Bind<&R::Replace>("Replace", INVOKE_FUNC);
    table->Bind<&R::Insert>("Insert", INVOKE_FUNC);
    table->Bind<&R::Delete>("Delete", INVOKE_FUNC);
    table->Bind<&R::Sort>("Sort", INVOKE_FUNC);
    table->Bind<&R::Statistics>("Statistics", INVOKE_FUNC);
    table->Bind<&R::Cells>("Cells", INVOKE_FUNC);
    table->Bind<&R::Rows>("Rows", INVOKE_FUNC);
    table->Bind<&R::Columns>("Columns", INVOKE_FUNC);
    table->Bind<&R::TextToNumber>("TextToNumber", INVOKE_FUNC);
    table->Bind<&R::NumberToText>("NumberToText", INVOKE_FUNC);
    // Binds the ten names Reserved0 to Reserved9 to one handler.
    for (int i = 0; i <= 9; ++i)
      table->Bind<&R::Reserved>(("Reserved" + std::to_string(i)).c_str(), INVOKE_FUNC);
    return table;
  }();
  return t;
}

}  // namespace

CWksAutoRange::CWksAutoRange(CWksAutoDocument* doc, int fr, int fc, int lr, int lc)
    : CWksAutoDependant(RangeTable(), "IWksRange", doc), m_firstRow(fr), m_firstCol(fc), m_lastRow(lr), m_lastCol(lc)
{
}

// All new ranges here are made by this function, which puts the corners in order first: (4, 3, 1,
// 0) becomes rows 1 to 4 and columns 0 to 3. The caller receives one reference, or null with the
// error already reported, which is why callers just return DISP_E_EXCEPTION.
IDispatch* MakeWksRange(CWksAutoDocument* document, int a, int b, int c, int d)
{
  int fr = std::min(a, c), fc = std::min(b, d), lr = std::max(a, c), lc = std::max(b, d);
  // An entire side arrives as -1 in both corners, so the maximum is -1 as well and is moved to the
  // sheet's end, while the first coordinate stays -1 as the mark. Passing a range's own fields
  // back in, with -1 and the maximum, gives the same range again.
  if (lr == -1)
    lr = g_wks.maxRow;
  if (lc == -1)
    lc = g_wks.maxCol;
  auto* r = new CWksAutoRange(document, fr, fc, lr, lc);
  // The object starts with one reference; when it cannot be attached to the document, Release
  // gives that reference up.
  if (!r->Attach()) {
    r->Release();
    ReportAutomationError(19001);
    return nullptr;
  }
  return r;
}

// Gives the block that values and enumeration work on. With columns 1 to 2 taken entirely and a
// used range ending at row 9, the result is rows 0 to 9. It begins at row 0 even when the used
// range starts lower, so that indexes match the sheet's rows.
void CWksAutoRange::Resolved(int* fr, int* fc, int* lr, int* lc) const
{
  *fr = m_firstRow;
  *fc = m_firstCol;
  *lr = m_lastRow;
  *lc = m_lastCol;
  // The engine is asked for the used range just when a side is open; an ordinary block keeps its
  // own bounds, even past the used cells.
  if (m_firstRow == -1 || m_firstCol == -1) {
    int ufr, ufc, ulr, ulc;
    UsedRange(Sheet(), &ufr, &ufc, &ulr, &ulc);
    if (m_firstRow == -1) {
      *fr = 0;
      *lr = std::max(ulr, 0);
    }
    if (m_firstCol == -1) {
      *fc = 0;
      *lc = std::max(ulc, 0);
    }
  }
}

// Differs from Resolved in that ordinary blocks are cut to the used range too. A block wholly
// below or right of the used cells comes back with its last bound less than its first, so callers
// must be ready for an empty result.
void CWksAutoRange::Clipped(int* fr, int* fc, int* lr, int* lc) const
{
  int ufr, ufc, ulr, ulc;
  UsedRange(Sheet(), &ufr, &ufc, &ulr, &ulc);
  *fr = std::max(m_firstRow, 0);
  *fc = std::max(m_firstCol, 0);
  *lr = std::min(m_lastRow, ulr);
  *lc = std::min(m_lastCol, ulc);
}

// Maps a zero-based index onto the block row by row. In a block of rows 1 to 3 and columns 1 to 3
// the width is 3, so index 4 gives row 1 + 4 / 3 = 2 and column 1 + 4 % 3 = 2. A false result with
// hr untouched just means the index lies outside; hr is set when the block has no width.
bool CWksAutoRange::CellAt(int64_t index, int* row, int* col, HRESULT* hr) const
{
  int fr, fc, lr, lc;
  Resolved(&fr, &fc, &lr, &lc);
  // Sides are resolved at each call, so the width of entire rows follows the sheet. If the used
  // range widens during an enumeration, the same index then names another cell.
  const int64_t width = static_cast<int64_t>(lc) - fc + 1;
  if (width <= 0) {
    *hr = WKS_AUTO_INTERNAL();
    return false;
  }
  if (index < 0)
    return false;
  // The row is kept in 64 bits until it has been compared with the last row, since a large index
  // would not fit an int.
  const int64_t r = fr + index / width;
  if (r > lr)
    return false;
  *row = static_cast<int>(r);
  *col = static_cast<int>(fc + index % width);
  return true;
}

// ---- enumeration ---------------------------------------------------------------

HRESULT CWksAutoRange::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
  // A range that has lost its document answers here, before the sheet is touched.
  if (IsDisconnected())
    return RPC_E_DISCONNECTED;
  return Run([&]() -> HRESULT {
    // With more than one item asked for, the caller needs the fetched count to know how many slots
    // were filled, so leaving it out is refused. For a single item the return code is enough.
    if (count > 1 && !fetched)
      return E_INVALIDARG;
    if (fetched)
      *fetched = 0;
    // All slots are emptied before the first is filled, so when the cells run out early the
    // remaining slots are empty variants and can be cleared by the caller without harm.
    for (ULONG i = 0; i < count; ++i)
      VariantClear(&items[i]);
    for (ULONG i = 0; i < count; ++i) {
      int r, c;
      HRESULT hr = S_OK;
      // Running out of cells gives S_FALSE, with the items delivered so far still in place and
      // counted in fetched.
      if (!CellAt(m_position, &r, &c, &hr))
        return hr < 0 ? hr : S_FALSE;
      IDispatch* cell = MakeWksRange(m_document, r, c, r, c);
      if (!cell)
        return DISP_E_EXCEPTION;
      items[i].vt = VT_DISPATCH;
      items[i].pdispVal = cell;
      // The position moves on once the cell has been stored, so after a failure the next call
      // starts again at the same cell.
      ++m_position;
      if (fetched)
        ++*fetched;
    }
    return S_OK;
  });
}

// Steps one cell at a time and stops at the end with S_FALSE, which leaves the position just past
// the last cell. Skipping more cells than remain therefore never pushes it further.
HRESULT CWksAutoRange::Skip(ULONG count)
{
  if (IsDisconnected())
    return RPC_E_DISCONNECTED;
  return Run([&]() -> HRESULT {
    for (ULONG i = 0; i < count; ++i) {
      int r, c;
      HRESULT hr = S_OK;
      if (!CellAt(m_position, &r, &c, &hr))
        return S_FALSE;
      ++m_position;
    }
    return S_OK;
  });
}

HRESULT CWksAutoRange::Reset()
{
  if (IsDisconnected())
    return RPC_E_DISCONNECTED;
  m_position = 0;
  return S_OK;
}

// The copy covers the same block and starts at the current position; afterwards the two advance
// independently. The reference created by MakeWksRange passes to the caller through the enumerator
// face.
HRESULT CWksAutoRange::Clone(IEnumVARIANT** copy)
{
  if (IsDisconnected())
    return RPC_E_DISCONNECTED;
  if (!copy)
    return E_POINTER;
  return Run([&]() -> HRESULT {
    IDispatch* d = MakeWksRange(m_document, m_firstRow, m_firstCol, m_lastRow, m_lastCol);
    if (!d)
      return DISP_E_EXCEPTION;
    // MakeWksRange returns the dispatch face, yet the object behind it is a CWksAutoRange, so the
    // downcast holds.
    auto* r = static_cast<CWksAutoRange*>(d);
    r->m_position = m_position;
    *copy = static_cast<IEnumVARIANT*>(r);
    return S_OK;
  });
}

namespace {

// The enumerator a range hands out: the new range's own IEnumVARIANT behind
// an object that answers nothing else, so that a caller in another process,
// which is sent an object by its first face, is sent an enumerator and not a
// second range.
class CWksRangeCursor final : public IEnumVARIANT {
 public:
  // Takes over the caller's reference without adding one; the destructor gives it back.
  explicit CWksRangeCursor(IEnumVARIANT* range) : m_range(range) {}

  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    // Both interfaces are answered with the same pointer, which keeps the COM rule that an object
    // has one IUnknown identity. IDispatch is refused on purpose of the wrapper's role described
    // above.
    if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
      *object = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override
  {
    // The new count is copied to a local because m_refs is gone once the object deletes itself.
    const ULONG n = --m_refs;
    if (n == 0)
      delete this;
    return n;
  }
  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override { return m_range->Next(count, items, fetched); }
  HRESULT Skip(ULONG count) override { return m_range->Skip(count); }
  HRESULT Reset() override { return m_range->Reset(); }
  // The copied range is wrapped again, so a clone also answers as an enumerator and nothing else.
  // The new wrapper takes the reference that Clone returned.
  HRESULT Clone(IEnumVARIANT** copy) override
  {
    if (!copy)
      return E_POINTER;
    IEnumVARIANT* range = nullptr;
    const HRESULT hr = m_range->Clone(&range);
    if (hr < 0)
      return hr;
    *copy = new CWksRangeCursor(range);
    return S_OK;
  }

 private:
  ~CWksRangeCursor() { m_range->Release(); }
  IEnumVARIANT* m_range; // one reference held
  // Starts at 1, the reference that belongs to whoever created the cursor.
  std::atomic<ULONG> m_refs{1};
};

}  // namespace

HRESULT CWksAutoRange::get__NewEnum(IUnknown** out)
{
  return Run([&]() -> HRESULT {
    // A fresh range is enumerated instead of this one. Its position starts at 0 and is its own, so
    // nested loops over the same range do not disturb each other.
    IDispatch* d = MakeWksRange(m_document, m_firstRow, m_firstCol, m_lastRow, m_lastCol);
    if (!d)
      return DISP_E_EXCEPTION;
    *out = new CWksRangeCursor(static_cast<IEnumVARIANT*>(static_cast<CWksAutoRange*>(d)));
    return S_OK;
  });
}

// ---- values ------------------------------------------------------------------------

HRESULT CWksAutoRange::get_Value(VARIANT* out)
{
  return Run([&]() -> HRESULT {
    if (m_firstRow == m_lastRow && m_firstCol == m_lastCol) {
      HRESULT hr = CellToVariant(Sheet(), m_firstRow, m_firstCol, out);
      // E_FAIL is turned into a reported error; other results of the conversion, success included,
      // pass to the caller unchanged.
      if (hr == E_FAIL)
        return ReportAutomationError(19085, "cell value");
      return hr;
    }
    int fr, fc, lr, lc;
    // Entire sides are cut to the used range here, otherwise the array would need an element for
    // every row or column the sheet could hold.
    Resolved(&fr, &fc, &lr, &lc);
    const uint32_t rows = static_cast<uint32_t>(lr - fr + 1), cols = static_cast<uint32_t>(lc - fc + 1);
    SAFEARRAYBOUND bounds[2];
    bounds[0].cElements = rows;
    bounds[0].lLbound = 1;
    bounds[1].cElements = cols;
    bounds[1].lLbound = 1;
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array)
      return ReportAutomationError(19001);
    void* data = nullptr;
    if (SafeArrayAccessData(array, &data) < 0 || !data) {
      SafeArrayDestroy(array);
      return E_UNEXPECTED;
    }
    auto* cells = static_cast<VARIANT*>(data);
    size_t k = 0;
    // Automation arrays store their first dimension fastest, so the columns form the outer loop
    // and k simply counts up. For 3 rows and 2 columns, the second row of the second column is
    // element 4.
    for (uint32_t j = 0; j < cols; ++j)
      for (uint32_t i = 0; i < rows; ++i, ++k)
        if (CellToVariant(Sheet(), fr + static_cast<int>(i), fc + static_cast<int>(j), &cells[k]) < 0) {
          // An array that is still locked cannot be destroyed, so access must end first.
          // Destroying it also frees the cells converted so far.
          SafeArrayUnaccessData(array);
          SafeArrayDestroy(array);
          return ReportAutomationError(19087);
        }
    SafeArrayUnaccessData(array);
    // The result is replaced after the whole array has been filled; on the failure paths of the
    // array the caller's variant is left as it was.
    VariantClear(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return S_OK;
  });
}

namespace {
// Cells written are announced to the host once the writing ends, also when
// it stopped part way (the host's linked maps follow the sheet).
struct WrittenCells {
  HWND sheet;
  // Begins as an empty block, so a failure before any writing starts sends nothing.
  WksRange block{0, 0, -1, -1};
  ~WrittenCells()
  {
    if (block.lastRow >= block.firstRow && block.lastCol >= block.firstCol)
      SendWksNotification(sheet, WKSN_CELLS_CHANGED, &block);
  }
};
}  // namespace

// A single value is written to each cell of the range, with entire sides reaching the end of the
// used range. An array is laid down from the range's top left cell and its own size decides how
// far it goes, so it may cover fewer or more cells than the range.
HRESULT CWksAutoRange::put_Value(const VARIANT& given)
{
  return Run([&]() -> HRESULT {
    WrittenCells written{Sheet()};
    const VARIANT* v = &given;
    // Script callers often pass a variable by reference, which arrives as a variant pointing to
    // another one. One such level is followed before the type is looked at.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
      v = v->pvarVal;
    if (!(v->vt & VT_ARRAY)) {
      int fr, fc, lr, lc;
      Resolved(&fr, &fc, &lr, &lc);
      // Set before the first write, so that cells changed before a failure are announced as well.
      written.block = WksRange{fr, fc, lr, lc};
      for (int r = fr; r <= lr; ++r)
        for (int c = fc; c <= lc; ++c)
          if (!VariantToCell(Sheet(), r, c, *v))
            return ReportAutomationError(19086, "cell value");
      return S_OK;
    }
    // The array can arrive directly or by reference; a null pointer at either level ends up as the
    // same error.
    SAFEARRAY* array = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    if (!array)
      return ReportAutomationError(19085, "array value");
    const uint32_t dims = SafeArrayGetDim(array);
    if (dims < 1 || dims > 2)
      return ReportAutomationError(19084, "array dimension", 1, 2);
    // The second bounds stay 0 and 0 for a one-dimensional array, which makes it a single column:
    // its elements run down the sheet from the top left cell.
    int32_t lb1, ub1, lb2 = 0, ub2 = 0;
    SafeArrayGetLBound(array, 1, &lb1);
    SafeArrayGetUBound(array, 1, &ub1);
    if (dims == 2) {
      SafeArrayGetLBound(array, 2, &lb2);
      SafeArrayGetUBound(array, 2, &ub2);
    }
    VARTYPE vt = VT_VARIANT;
    SafeArrayGetVartype(array, &vt);
    const int row0 = std::max(m_firstRow, 0), col0 = std::max(m_firstCol, 0);
    // An array with an empty dimension leaves the block empty. Otherwise the end is worked out in
    // 64 bits and held to the sheet's limits: starting at row 5 with bounds 1 to 3 gives rows 5 to
    // 7.
    if (ub1 >= lb1 && ub2 >= lb2)
      written.block = WksRange{row0, col0,
                               static_cast<int>(std::min<int64_t>(row0 + int64_t(ub1) - lb1, g_wks.maxRow)),
                               static_cast<int>(std::min<int64_t>(col0 + int64_t(ub2) - lb2, g_wks.maxCol))};
    for (int32_t i = lb1; i <= ub1; ++i) {
      const int64_t row = row0 + static_cast<int64_t>(i - lb1);
      // Elements that would fall past the sheet's last row or column are dropped without an error;
      // the announced block is cut in the same way.
      if (row > g_wks.maxRow)
        break;
      for (int32_t j = lb2; j <= ub2; ++j) {
        const int64_t col = col0 + static_cast<int64_t>(j - lb2);
        if (col > g_wks.maxCol)
          break;
        int32_t index[2] = {i, j};
        // With 3 rows and bounds from 1, the element (2, 2) is at 1 + 1 * 3 = 4, the same layout
        // that get_Value produces. An array read from one range can therefore be written to
        // another as it is.
        if (vt == VT_VARIANT && array->pvData) {
          // straight from the storage: dimension 1 varies fastest
          const size_t k = static_cast<size_t>(i - lb1) + static_cast<size_t>(j - lb2) * (ub1 - lb1 + 1);
          if (!VariantToCell(Sheet(), static_cast<int>(row), static_cast<int>(col), static_cast<const VARIANT*>(array->pvData)[k]))
            return ReportAutomationError(19086, "cell value");
          continue;
        }
        VARIANT element;
        HRESULT hr;
        if (vt == VT_VARIANT) {
          hr = SafeArrayGetElement(array, index, &element);
        } else {
          // an element of another type into a VARIANT of that type
          element.vt = vt;
          // The members of a variant's value share one address, so an element copied through llVal
          // can be read through the member its type calls for. Strings and object pointers go
          // through members of their own.
          if (vt == VT_BSTR) {
            hr = SafeArrayGetElement(array, index, &element.bstrVal);
          } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            hr = SafeArrayGetElement(array, index, &element.punkVal);
          } else {
            hr = SafeArrayGetElement(array, index, &element.llVal);
          }
        }
        if (hr < 0)
          return ReportAutomationError(19085, "array value");
        // Writing stops at the first cell that is refused; the cells before it keep their new
        // values.
        if (!VariantToCell(Sheet(), static_cast<int>(row), static_cast<int>(col), element))
          return ReportAutomationError(19086, "cell value");
      }
    }
    return S_OK;
  });
}

// ---- identity ----------------------------------------------------------------------

HRESULT CWksAutoRange::get_Application(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    void* d = nullptr;
    if (!g_wks.host || !g_wks.host->GetApplicationDispatch(&d) || !d)
      return ReportAutomationError(19089);
    *out = static_cast<IDispatch*>(d);
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_Parent(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    void* d = nullptr;
    if (!g_wks.host || !g_wks.host->GetDocumentDispatch(Sheet(), &d) || !d)
      return ReportAutomationError(19090);
    *out = static_cast<IDispatch*>(d);
    return S_OK;
  });
}

// Builds a name such as A2:C5 from the zero-based block of rows 1 to 4 and columns 0 to 2. An open
// first side is written as the first row or column, and the last side is the sheet's limit, so
// entire columns show the full height and not the used one.
HRESULT CWksAutoRange::get_Name(BSTR* out)
{
  return Run([&]() -> HRESULT {
    char a[16], b[16];
    ColumnLetters(std::max(m_firstCol, 0), a);
    ColumnLetters(m_lastCol, b);
    *out = std::string(a) + std::to_string(m_firstRow == -1 ? 1 : m_firstRow + 1) + ":" + b +
           std::to_string(m_lastRow + 1);
    return S_OK;
  });
}

// One-based for the caller; entire columns start at row 1.
HRESULT CWksAutoRange::get_Row(LONG* out)
{
  return Run([&] {
    *out = m_firstRow == -1 ? 1 : m_firstRow + 1;
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_Column(LONG* out)
{
  return Run([&] {
    *out = m_firstCol == -1 ? 1 : m_firstCol + 1;
    return S_OK;
  });
}

// For entire columns this is the sheet's last possible row, while RowCount goes by the used range.
// The row count therefore cannot be worked out from Row and LastRow in that case.
HRESULT CWksAutoRange::get_LastRow(LONG* out)
{
  return Run([&] {
    *out = m_lastRow + 1;
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_LastColumn(LONG* out)
{
  return Run([&] {
    *out = m_lastCol + 1;
    return S_OK;
  });
}

// Entire columns count from the sheet's top to the last used row, so a used range of rows 3 to 9
// gives 10. On an empty sheet the zeros from UsedRange give 1.
HRESULT CWksAutoRange::get_RowCount(LONG* out)
{
  return Run([&] {
    int fr, fc, lr, lc;
    UsedRange(Sheet(), &fr, &fc, &lr, &lc);
    *out = m_firstRow == -1 ? lr + 1 : m_lastRow - m_firstRow + 1;
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_ColumnCount(LONG* out)
{
  return Run([&] {
    int fr, fc, lr, lc;
    UsedRange(Sheet(), &fr, &fc, &lr, &lc);
    *out = m_firstCol == -1 ? lc + 1 : m_lastCol - m_firstCol + 1;
    return S_OK;
  });
}

// Computed and returned as a double, because rows times columns can exceed what a LONG holds. The
// sides follow the same rule as RowCount and ColumnCount.
HRESULT CWksAutoRange::get_Count(double* out)
{
  return Run([&] {
    int fr, fc, lr, lc;
    UsedRange(Sheet(), &fr, &fc, &lr, &lc);
    const double rows = m_firstRow == -1 ? lr + 1.0 : m_lastRow - m_firstRow + 1.0;
    const double cols = m_firstCol == -1 ? lc + 1.0 : m_lastCol - m_firstCol + 1.0;
    *out = rows * cols;
    return S_OK;
  });
}

// An open column side is what makes a range consist of entire rows; the test for entire columns
// looks at the row side in the same way. A range of the whole sheet answers true to both.
HRESULT CWksAutoRange::get_IsEntireRow(VARIANT_BOOL* out)
{
  return Run([&] {
    *out = m_firstCol == -1 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_IsEntireColumn(VARIANT_BOOL* out)
{
  return Run([&] {
    *out = m_firstRow == -1 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// Keeps the rows and opens the column side by passing -1 for both corners, which MakeWksRange
// turns into -1 and the last column.
HRESULT CWksAutoRange::get_EntireRow(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    IDispatch* r = MakeWksRange(m_document, m_firstRow, -1, m_lastRow, -1);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_EntireColumn(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    IDispatch* r = MakeWksRange(m_document, -1, m_firstCol, -1, m_lastCol);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

// ---- sizes and formats --------------------------------------------------------------------

HRESULT CWksAutoRange::GetSize(VARIANT* out, bool widths)
{
  return Run([&]() -> HRESULT {
    VariantClear(out);
    out->vt = VT_NULL;
    // The region is built from the stored fields, with -1 for an open side, and is held by the
    // scope object for the length of the call.
    WksRegionScope region(RangeRegion(m_firstRow, m_firstCol, m_lastRow, m_lastCol));
    if (!region.Get())
      return ReportAutomationError(19001);
    int twips = 0;
    if (widths ? GetWksColumnWidth(Sheet(), region.Get(), &twips) : GetWksRowHeight(Sheet(), region.Get(), &twips)) {
      out->vt = VT_R8;
      out->dblVal = widths ? TwipsToCharacters(twips) : twips / 20.0;
    }
    return S_OK;
  });
}

HRESULT CWksAutoRange::SetSize(double value, bool widths)
{
  return Run([&]() -> HRESULT {
    // Written as a negated test so that a NaN, which fails both comparisons, is refused along with
    // values outside 0 to 512.
    if (!(value >= 0 && value <= 512))
      return ReportAutomationError(19084, "size", 0, 512);
    WksRegionScope region(RangeRegion(m_firstRow, m_firstCol, m_lastRow, m_lastCol));
    if (!region.Get())
      return ReportAutomationError(19001);
    if (widths) {
      if (!SetWksColumnWidths(Sheet(), region.Get(), CharactersToTwips(value)))
        return ReportAutomationError(19086, "width");
    } else if (!SetWksRowHeights(Sheet(), region.Get(), static_cast<int>(value * 20 + 0.5))) {
      // Heights come in points and were rounded to whole twips by adding 0.5 before the cut: 12.78
      // points are 255.6 twips and become 256.
      return ReportAutomationError(19086, "height");
    }
    return S_OK;
  });
}

HRESULT CWksAutoRange::get_ColumnWidth(VARIANT* out) { return GetSize(out, true); }
HRESULT CWksAutoRange::put_ColumnWidth(double value) { return SetSize(value, true); }
HRESULT CWksAutoRange::get_RowHeight(VARIANT* out) { return GetSize(out, false); }
HRESULT CWksAutoRange::put_RowHeight(double value) { return SetSize(value, false); }

HRESULT CWksAutoRange::get_Format(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    IDispatch* f = CreateWksCellFormatObject(m_document, m_firstRow, m_firstCol, m_lastRow, m_lastCol);
    if (!f)
      return ReportAutomationError(19001);
    *out = f;
    return S_OK;
  });
}

// ---- editing ---------------------------------------------------------------------------

HRESULT CWksAutoRange::Clear()
{
  return Run([&]() -> HRESULT {
    if (!ClearWksRange(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

HRESULT CWksAutoRange::Copy()
{
  return Run([&]() -> HRESULT {
    if (!CopyWksRange(Sheet(), g_wks.mainWindow, m_firstRow, m_firstCol, m_lastRow, m_lastCol))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

// The copy comes first and the clearing depends on it, so a failed copy leaves the cells in place.
// If the clearing fails, the copy has already been made.
HRESULT CWksAutoRange::Cut()
{
  return Run([&]() -> HRESULT {
    if (!CopyWksRange(Sheet(), g_wks.mainWindow, m_firstRow, m_firstCol, m_lastRow, m_lastCol) ||
        !ClearWksRange(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

// Shared end of both paste calls. When clipping, the range's own block is passed on; otherwise
// only its top left corner counts and -1 as the end leaves the extent open. The caller has set the
// result to false beforehand, and it turns true after a successful paste.
HRESULT CWksAutoRange::PasteFrom(unsigned clipboardFormat, int engineFormat, bool clipToRange, VARIANT_BOOL* out)
{
  int r0 = m_firstRow, c0 = m_firstCol, r1 = m_lastRow, c1 = m_lastCol;
  if (!clipToRange) {
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    r1 = c1 = -1;
  }
  if (!PasteWksRange(Sheet(), g_wks.mainWindow, clipboardFormat, engineFormat, r0, c0, r1, c1))
    return ReportAutomationError(19087);
  *out = VARIANT_TRUE;
  return S_OK;
}

HRESULT CWksAutoRange::Paste(VARIANT_BOOL clipToRange, VARIANT_BOOL* out)
{
  return Run([&]() -> HRESULT {
    *out = VARIANT_FALSE;
    // A clipboard that cannot be opened, or that offers no usable format, is no error: the call
    // succeeds and the result stays false.
    if (!OpenClipboard(g_wks.mainWindow))
      return S_OK;
    unsigned cf = 0;
    const int format = ChooseWksClipboardFormat(g_wks.mainWindow, &cf, nullptr);
    // The clipboard is held open just for the choice of format and is closed before the paste
    // itself starts. A return added between opening and closing would leave it locked for other
    // programs.
    CloseClipboard();
    if (format == -3 && cf == 0)
      return S_OK;
    return PasteFrom(cf, format, clipToRange != 0, out);
  });
}

// Follows the course of Paste, but the caller names the format by a code from 1 to 11. A code that
// has no match is an error, whereas a known format with nothing to paste gives success and false.
HRESULT CWksAutoRange::PasteSpecial(LONG format, VARIANT_BOOL clipToRange, VARIANT_BOOL* out)
{
  return Run([&]() -> HRESULT {
    *out = VARIANT_FALSE;
    if (format < 1 || format > 11)
      return ReportAutomationError(19080, "format code");
    unsigned cf = 0;
    const int engine = ChooseAutomationClipboardFormat(g_wks.mainWindow, format, &cf);
    if (engine == -1)
      return ReportAutomationError(19080, "format code");
    if (engine == -3 && cf == 0)
      return S_OK;
    return PasteFrom(cf, engine, clipToRange != 0, out);
  });
}

// ---- find and replace ----------------------------------------------------------------

namespace {

// Text of an argument in at most 255 bytes.
bool SearchText(const BSTR& text, std::string* out)
{
  // The limit is in bytes of UTF-8, not in characters: 128 characters of two bytes each make 256
  // and are refused. An empty text is accepted.
  if (text.size() > 255 || !IsValidUtf8(text.data(), text.size()))
    return false;
  *out = text;
  return true;
}

}  // namespace

// Serves both Find and Replace; a null replacement means a plain search. No hit is reported as
// success with a null object, so callers have to test the object and not only the return code.
HRESULT CWksAutoRange::Search(const BSTR& target, const BSTR* replacement, const VARIANT& from, LONG scope,
                              LONG method, VARIANT_BOOL matchCase, VARIANT_BOOL deselect, VARIANT_BOOL all,
                              VARIANT_BOOL byRows, IDispatch** out)
{
  return Run([&]() -> HRESULT {
    *out = nullptr;
    WksFindRequest q;
    if (!SearchText(target, &q.target))
      return ReportAutomationError(19080, "target string");
    if (replacement && !SearchText(*replacement, &q.replacement))
      return ReportAutomationError(19080, "replace string");
    // the area: entire sides reach the used range
    int u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    UsedRange(Sheet(), &u0, &v0, &u1, &v1);
    int r0 = m_firstRow, c0 = m_firstCol, r1 = m_lastRow, c1 = m_lastCol;
    // An open side takes the first used row as its start, unlike Resolved, which starts at 0. The
    // rectangle built below holds inclusive last cells.
    if (r0 < 0) {
      r0 = u0;
      r1 = u1;
    }
    if (c0 < 0) {
      c0 = v0;
      c1 = v1;
    }
    q.area = RECT{c0, r0, c1, r1};
    // the start: the first cell of a range of ours, else the area's top left
    q.startRow = r0;
    q.startColumn = c0;
    VARIANT given;
    VariantCopyInd(&given, &from);
    if (given.vt == VT_DISPATCH && given.pdispVal) {
      // Only a range made by this class can give the start. Other objects, and arguments that are
      // no object, leave it at the area's top left cell.
      if (auto* r = dynamic_cast<CWksAutoRange*>(given.pdispVal)) {
        int row, col;
        HRESULT hr = S_OK;
        if (r->CellAt(0, &row, &col, &hr)) {
          q.startRow = row;
          q.startColumn = col;
        }
      }
    }
    q.givenStart = true;
    // Method codes outside 2 to 4, not just 1, mean an exact match.
    switch (method) {
      case 2: q.flags = WKS_FIND_PHRASE; break;
      case 3: q.flags = WKS_FIND_ALL_WORDS; break;
      case 4: q.flags = WKS_FIND_ANY_WORD; break;
      default: q.flags = WKS_FIND_EXACT; break;
    }
    // These three switches react to VARIANT_TRUE, which is -1, and to no other nonzero value,
    // while byRows below accepts any nonzero value.
    if (matchCase == VARIANT_TRUE)
      q.flags |= WKS_FIND_MATCH_CASE;
    if (deselect == VARIANT_TRUE)
      q.flags |= WKS_FIND_DESELECT;
    if (all == VARIANT_TRUE)
      q.flags |= WKS_FIND_ALL;
    // The caller counts scopes from 1 and the request from 0.
    q.scope = scope - 1;
    q.order = byRows ? WKS_FIND_BY_ROWS : WKS_FIND_BY_COLUMNS;
    q.replace = replacement != nullptr;
    if (!FindWksDocForWindow(Sheet(), false))
      return S_FALSE;
    if (!FindReplaceInSheet(Sheet(), q))
      return S_OK;
    HWND windows[1];
    // The cell found is not returned by the search but read back as the active cell of the sheet's
    // first window. A sheet without a window therefore gives no object, even when the search
    // succeeded.
    if (E().wksEnumSheetWindows(Sheet(), windows, 1) < 1)
      return S_OK;
    int row, col;
    if (!E().wksGetActiveCell(windows[0], &row, &col))
      return S_OK;
    *out = MakeWksRange(m_document, row, col, row, col);
    return S_OK;
  });
}

HRESULT CWksAutoRange::Find(const BSTR& target, const VARIANT& after, LONG scope, LONG method, VARIANT_BOOL matchCase,
                            VARIANT_BOOL deselect, VARIANT_BOOL findAll, VARIANT_BOOL byRows, IDispatch** out)
{
  return Search(target, nullptr, after, scope, method, matchCase, deselect, findAll, byRows, out);
}

HRESULT CWksAutoRange::Replace(const BSTR& target, const BSTR& replacement, const VARIANT& current, LONG scope,
                               LONG method, VARIANT_BOOL matchCase, VARIANT_BOOL deselect, VARIANT_BOOL replaceAll,
                               VARIANT_BOOL byRows, IDispatch** out)
{
  return Search(target, &replacement, current, scope, method, matchCase, deselect, replaceAll, byRows, out);
}

namespace {
// Turns the range into a rectangle and a mode for both operations. Directions 0 to 3 become modes
// 1 to 4, but an open side overrides the direction, because entire rows or columns can move in
// just one way. The direction is still checked first, so a bad code fails for entire sides too.
bool InsertOrDelete(HWND sheet, int fr, int fc, int lr, int lc, LONG direction, bool insert, HRESULT* hr)
{
  if (direction < 0 || direction > 3) {
    *hr = ReportAutomationError(19080, "shift code");
    return false;
  }
  int mode = direction + 1;
  // A range of the whole sheet is handled as entire columns.
  if (fr == -1 && fc == -1) {
    mode = WKS_MODE_COLUMNS;
    fr = fc = 0;
  } else if (fr == -1) {
    mode = WKS_MODE_COLUMNS;
    fr = 0;
  } else if (fc == -1) {
    mode = WKS_MODE_ROWS;
    fc = 0;
  }
  // The rectangle excludes its right and bottom edges, hence the added 1: rows 2 to 4 of column 1
  // become left 1, top 2, right 2, bottom 5.
  RECT rect{fc, fr, lc + 1, lr + 1};
  if (!(insert ? InsertWksCells(sheet, rect, mode) : DeleteWksCells(sheet, rect, mode))) {
    *hr = ReportAutomationError(19087);
    return false;
  }
  return true;
}
}  // namespace

HRESULT CWksAutoRange::Insert(LONG direction)
{
  return Run([&]() -> HRESULT {
    HRESULT hr = S_OK;
    // The outcome travels in hr, which stays S_OK unless the helper reports an error, so the
    // returned bool is not needed.
    InsertOrDelete(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol, direction, true, &hr);
    return hr;
  });
}

HRESULT CWksAutoRange::Delete(LONG direction)
{
  return Run([&]() -> HRESULT {
    HRESULT hr = S_OK;
    InsertOrDelete(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol, direction, false, &hr);
    return hr;
  });
}

// Key columns count from 1 within the range, and -1 stands for no key. An absent first key falls
// back to the range's first column, so there is always something to sort by; the other two stay
// unused at -1.
HRESULT CWksAutoRange::Sort(LONG col1, LONG order1, LONG col2, LONG order2, LONG col3, LONG order3,
                            VARIANT_BOOL header, VARIANT_BOOL matchCase)
{
  return Run([&]() -> HRESULT {
    const LONG keys[3] = {col1, col2, col3};
    for (LONG k : keys)
      if (k != -1 && k < 1)
        return ReportAutomationError(19080, "column number");
    const int base = std::max(m_firstCol, 0);
    int abs[3];
    for (int i = 0; i < 3; ++i) {
      if (keys[i] == -1) {
        abs[i] = i == 0 ? base : -1;
        continue;
      }
      // In a range starting at column 2, key 2 gives 2 + 2 - 1 = 3. The sum is made in 64 bits so
      // that a huge key reaches the limit check instead of wrapping.
      const int64_t k = static_cast<int64_t>(base) + keys[i] - 1;
      if (k > g_wks.maxCol)
        return ReportAutomationError(19088);
      abs[i] = static_cast<int>(k);
    }
    int fr, fc, lr, lc;
    Clipped(&fr, &fc, &lr, &lc);
    // The header row is left out of the block and so keeps its place above the sorted rows.
    if (header)
      ++fr;
    int flags = 0;
    if (order1 == 1)
      flags |= 0x01;
    if (order2 == 1)
      flags |= 0x02;
    if (order3 == 1)
      flags |= 0x04;
    if (!matchCase)
      flags |= 0x10;
    if (!SortWorksheetRange(Sheet(), fr, fc, lr, lc, abs[0], abs[1], abs[2], flags))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

// Computes into a separate worksheet window that is never part of the document, then hands that
// window to a results object which reads its cells on request. Until the hand-over succeeds, this
// method must destroy the window on each failure path.
HRESULT CWksAutoRange::Statistics(VARIANT_BOOL sample, VARIANT_BOOL header, LONG flags, IDispatch** out)
{
  return Run([&]() -> HRESULT {
    // The sign is dropped in 64 bits, since the lowest LONG has no positive LONG. The mask keeps
    // bits 0 to 24, one for each statistic bound in StatisticsTable; zero asks for all of them,
    // and a value with none of these bits is refused.
    uint32_t bits = static_cast<uint32_t>(std::llabs(static_cast<long long>(flags))) & 0x1FFFFFF;
    if (flags == 0)
      bits = 0x1FFFFFF;
    else if (bits == 0)
      return ReportAutomationError(19080, "flags argument");
    // The top bit lies outside the 25 statistics, so it can carry the sample choice without
    // affecting which rows are read back.
    if (!sample)
      bits |= 0x80000000u;
    int fr, fc, lr, lc;
    Clipped(&fr, &fc, &lr, &lc);
    const int dataFirst = header ? fr + 1 : fr;
    // At least two data rows are needed, not counting a header. This also catches a block that
    // Clipped left empty.
    if (lr - dataFirst + 1 < 2 || lc - fc + 1 < 1)
      return ReportAutomationError(19035);
    auto* results = new CWnd;
    if (!results->CreateEx(0, "VKWorksheet", "", 0x30003F, CRect(0, 0, 10, 10), nullptr, 0)) {
      delete results;
      return ReportAutomationError(19001);
    }
    WksStatisticsRequest request;
    request.source = Sheet();
    request.results = results->GetSafeHwnd();
    // The block still includes the header row; labelRow names it, and is -1 when there is none.
    request.firstRow = fr;
    request.firstColumn = fc;
    request.lastRow = lr;
    request.lastColumn = lc;
    request.labelRow = header ? fr : -1;
    request.flags = bits;
    request.options = 1;
    // The engine's hold on the window is released while the handle is still valid, then the window
    // is destroyed, then its object. The destructor of the results object keeps the same order.
    auto destroy = [&] {
      E().wksReleaseWindow(results->GetSafeHwnd());
      results->DestroyWindow();
      delete results;
    };
    if (!ComputeWksColumnStatistics(request)) {
      destroy();
      return ReportAutomationError(19087);
    }
    IDispatch* s = CreateWksStatisticsObject(m_document, results, bits);
    // On failure CreateWksStatisticsObject has let go of the window without destroying it, so it
    // is destroyed here, once.
    if (!s) {
      destroy();
      return ReportAutomationError(19001);
    }
    *out = s;
    return S_OK;
  });
}

// ---- sub-ranges --------------------------------------------------------------------------

HRESULT CWksAutoRange::Cells(const VARIANT& row, const VARIANT& col, const VARIANT& lastRow, const VARIANT& lastCol,
                             IDispatch** out)
{
  return Run([&]() -> HRESULT {
    LONG n;
    VARIANT rowValue;
    VariantCopyInd(&rowValue, &row);
    // A lone number is a one-based index that runs row by row: in B2:D4, index 5 becomes 4 and
    // gives C3. A lone text goes on to the general reading of coordinates.
    if (!IsArgumentPresent(col) && !IsArgumentPresent(lastRow) && !IsArgumentPresent(lastCol) &&
        rowValue.vt != VT_BSTR && WksArgToLong(rowValue, &n)) {
      int r, c;
      HRESULT hr = S_OK;
      if (!CellAt(static_cast<int64_t>(n) - 1, &r, &c, &hr))
        return hr < 0 ? hr : ReportAutomationError(19080, "index (out of range)");
      IDispatch* cell = MakeWksRange(m_document, r, c, r, c);
      if (!cell)
        return DISP_E_EXCEPTION;
      *out = cell;
      return S_OK;
    }
    int fr, fc, lr, lc;
    if (int code = ReadCellsArguments(row, col, lastRow, lastCol, &fr, &fc, &lr, &lc))
      return CoordinateError(code);
    // An open side in the arguments means the full extent of this range and not of the sheet. With
    // rows 1 to 9 it becomes offsets 0 to 8, which the shift below turns back into rows 1 to 9. If
    // this range is open on that side too, the -1 is kept.
    if (fr == -1 && m_firstRow != -1) {
      fr = 0;
      lr = m_lastRow - m_firstRow;
    }
    if (fc == -1 && m_firstCol != -1) {
      fc = 0;
      lc = m_lastCol - m_firstCol;
    }
    // Offsets are added in 64 bits, so the limit check sees the true sum before it is narrowed to
    // int.
    const int64_t r0 = std::max(m_firstRow, 0), c0 = std::max(m_firstCol, 0);
    int64_t a = fr == -1 ? -1 : fr + r0, b = fc == -1 ? -1 : fc + c0;
    // A side that is still open here belongs to a range that is open as well, so its shift is 0
    // and the last coordinate stays the sheet's limit.
    int64_t cc = lr == g_wks.maxRow && fr == -1 ? lr : lr + r0;
    int64_t d = lc == g_wks.maxCol && fc == -1 ? lc : lc + c0;
    if (a > g_wks.maxRow || cc > g_wks.maxRow || b > g_wks.maxCol || d > g_wks.maxCol)
      return ReportAutomationError(19088);
    IDispatch* r = MakeWksRange(m_document, static_cast<int>(a), static_cast<int>(b), static_cast<int>(cc),
                                static_cast<int>(d));
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

// The rows are counted from the range's first row, while the column fields are passed on
// untouched. Rows taken from a range of entire rows are therefore entire rows again. Columns does
// the same with the two sides exchanged.
HRESULT CWksAutoRange::Rows(const VARIANT& row1, const VARIANT& row2, IDispatch** out)
{
  return Run([&]() -> HRESULT {
    int first, last;
    if (int code = ReadRowsPair(row1, row2, &first, &last))
      return CoordinateError(code);
    const int64_t base = std::max(m_firstRow, 0);
    const int64_t a = first + base, b = last + base;
    if (a > g_wks.maxRow || b > g_wks.maxRow)
      return ReportAutomationError(19088);
    IDispatch* r = MakeWksRange(m_document, static_cast<int>(a), m_firstCol, static_cast<int>(b), m_lastCol);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

HRESULT CWksAutoRange::Columns(const VARIANT& col1, const VARIANT& col2, IDispatch** out)
{
  return Run([&]() -> HRESULT {
    int first, last;
    if (int code = ReadColumnsPair(col1, col2, &first, &last))
      return CoordinateError(code);
    const int64_t base = std::max(m_firstCol, 0);
    const int64_t a = first + base, b = last + base;
    if (a > g_wks.maxCol || b > g_wks.maxCol)
      return ReportAutomationError(19088);
    IDispatch* r = MakeWksRange(m_document, m_firstRow, static_cast<int>(a), m_lastRow, static_cast<int>(b));
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

// Works on the stored fields as they are, with -1 for an open side.
HRESULT CWksAutoRange::TextToNumber()
{
  return Run([&]() -> HRESULT {
    if (!TextToNumberRange(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

HRESULT CWksAutoRange::NumberToText(VARIANT_BOOL fixedWidth, LONG width, VARIANT_BOOL leadingZeros)
{
  return Run([&]() -> HRESULT {
    if (!NumberToTextRange(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol, fixedWidth != 0, width,
                           leadingZeros != 0))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

// Shared by the ten reserved names; it changes nothing and returns 120.
HRESULT CWksAutoRange::Reserved()
{
  return Run([] { return static_cast<HRESULT>(120); });
}

// ---- statistics results ------------------------------------------------------------------

namespace {

// Owns the window with the computed results and reads a cell of it for each property. Its row 0
// holds the labels, the rows below hold the chosen statistics in the order of their bits, and the
// columns are addressed from 1.
class CWksAutoStatistics final : public CWksAutoDependant {
 public:
  CWksAutoStatistics(CWksAutoDocument* doc, CWnd* results, uint32_t flags);
  // Gives up ownership, so that the destructor leaves the window to whoever passed it in.
  void ForgetResults() { m_window = nullptr; }

  HRESULT get_Application(IDispatch** out)
  {
    return Run([&]() -> HRESULT {
      void* d = nullptr;
      if (!g_wks.host || !g_wks.host->GetApplicationDispatch(&d) || !d)
        return ReportAutomationError(19089);
      *out = static_cast<IDispatch*>(d);
      return S_OK;
    });
  }
  HRESULT get_Parent(IDispatch** out)
  {
    return Run([&]() -> HRESULT {
      void* d = nullptr;
      if (!g_wks.host || !g_wks.host->GetDocumentDispatch(m_document->Sheet(), &d) || !d)
        return ReportAutomationError(19090);
      *out = static_cast<IDispatch*>(d);
      return S_OK;
    });
  }
  HRESULT get_ColumnCount(LONG* out)
  {
    return Run([&] {
      int fr, fc, lr, lc;
      *out = E().wksGetUsedRange(m_results, &fr, &fc, &lr, &lc) ? lc : 0;
      return S_OK;
    });
  }
  // bit -1: the label row
  template <int Bit>
  HRESULT Read(const VARIANT& col, VARIANT* out)
  {
    return Run([&]() -> HRESULT { return ReadStatistic(Bit, col, out); });
  }
  HRESULT Reserved()
  {
    return Run([] { return static_cast<HRESULT>(120); });
  }

 private:
  ~CWksAutoStatistics() override
  {
    // A null window means that ownership was given up. Otherwise the engine is released first,
    // while the handle still exists.
    if (m_window) {
      E().wksReleaseWindow(m_results);
      m_window->DestroyWindow();
      delete m_window;
    }
  }
  // A statistic that was not asked for, or a column past the last result, gives an empty value and
  // no error. Errors are kept for a column that is no valid number on the sheet and for a cell
  // that cannot be read. A missing column argument means column 1.
  HRESULT ReadStatistic(int bit, const VARIANT& colArg, VARIANT* out)
  {
    LONG col = 1;
    if (IsArgumentPresent(colArg) && !WksArgToLong(colArg, &col))
      return ReportAutomationError(19080, "column coordinate");
    if (col < 1 || col > g_wks.maxCol)
      return ReportAutomationError(19080, "column coordinate");
    VariantClear(out);
    int fr, fc, lr, lc;
    if (!E().wksGetUsedRange(m_results, &fr, &fc, &lr, &lc) || col > lc)
      return S_OK;
    int row = 0;
    if (bit >= 0) {
      if (!(m_flags & (1u << bit)))
        return S_OK;
      // Only chosen statistics have a row, so the row is the number of chosen bits up to and
      // including this one. With bits 2, 4 and 8 set, bit 8 is in row 3. Bit -1 skips this and
      // stays at row 0.
      for (int b = 0; b <= bit; ++b)
        if (m_flags & (1u << b))
          ++row;
    }
    if (CellToVariant(m_results, row, col, out) < 0)
      return ReportAutomationError(19087);
    return S_OK;
  }
  CWnd* m_window;
  HWND m_results;
  uint32_t m_flags;
};

const DispatchTable* StatisticsTable()
{
  // The template number is the statistic's bit in the flags given to Statistics and also fixes its
  // place among the result rows. Changing a number would make the property read another row.
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IWksStatistics"));
    using S = CWksAutoStatistics;
    table->Bind<&S::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&S::get_Parent>("Parent", INVOKE_PROPERTYGET);
    table->Bind<&S::get_ColumnCount>("ColumnCount", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<-1>>("Label", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<0>>("FirstRow", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<1>>("LastRow", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<2>>("Count", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<3>>("Missing", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<4>>("Sum", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<5>>("Minimum", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<6>>("Maximum", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<7>>("Range", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<8>>("Mean", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<9>>("Median", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<10>>("FirstQuartile", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<11>>("ThirdQuartile", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<12>>("StandardError", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<13>>("ConfidenceInterval95", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<14>>("ConfidenceInterval99", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<15>>("Variance", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<16>>("AverageDeviation", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<17>>("StandardDeviation", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<18>>("CoefficientOfVariation", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<19>>("Skewness", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<20>>("Kurtosis", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<21>>("KSStatistic", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<22>>("KSCriticalValue90", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<23>>("KSCriticalValue95", INVOKE_PROPERTYGET);
    table->Bind<&S::Read<24>>("KSCriticalValue99", INVOKE_PROPERTYGET);
    for (int i = 0; i <= 9; ++i)
      table->Bind<&S::Reserved>(("Reserved" + std::to_string(i)).c_str(), INVOKE_FUNC);
    return table;
  }();
  return t;
}

CWksAutoStatistics::CWksAutoStatistics(CWksAutoDocument* doc, CWnd* results, uint32_t flags)
    : CWksAutoDependant(StatisticsTable(), "IWksStatistics", doc),
      m_window(results),
      m_results(results->GetSafeHwnd()),
      m_flags(flags)
{
}

}  // namespace

// Takes over the results window only on success. On failure the caller still owns it and must
// destroy it.
IDispatch* CreateWksStatisticsObject(CWksAutoDocument* owner, CWnd* results, uint32_t flags)
{
  auto* s = new CWksAutoStatistics(owner, results, flags);
  if (!s->Attach()) {
    // Has to come before Release: the destructor would otherwise destroy the window, and the
    // caller would then destroy it a second time.
    s->ForgetResults();
    s->Release();
    return nullptr;
  }
  return s;
}
