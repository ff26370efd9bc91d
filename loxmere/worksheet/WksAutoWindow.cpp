// The window object of a worksheet view (caption, frame position, selection,
// active cell, scrolling, activation, closing) and the windows collection of
// a document.
#include <algorithm>
#include <string>
#include <strings.h>

#include "com/LocalServer.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"

namespace {

// Resolves the engine table through g_wks on every call, so no copy of it is kept here that could
// go stale.
const WksEngineTable& E() { return g_wks.engine; }

// The table is built on the first call and shared by all CWksAutoWindow objects. Nothing here
// deletes it, so the pointer passed to the base constructor stays valid. A readable and writable
// property needs two Bind calls under one name, told apart by the invoke kind.
const DispatchTable* WindowTable()
{
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IInternalWksWindow"));
    using W = CWksAutoWindow;
    table->Bind<&W::get_Caption>("Caption", INVOKE_PROPERTYGET);
    table->Bind<&W::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&W::get_Parent>("Parent", INVOKE_PROPERTYGET);
    table->Bind<&W::get_Selection>("Selection", INVOKE_PROPERTYGET);
    table->Bind<&W::put_Selection>("Selection", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_ActiveCell>("ActiveCell", INVOKE_PROPERTYGET);
    table->Bind<&W::put_ActiveCell>("ActiveCell", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_Left>("Left", INVOKE_PROPERTYGET);
    table->Bind<&W::put_Left>("Left", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_Width>("Width", INVOKE_PROPERTYGET);
    table->Bind<&W::put_Width>("Width", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_Top>("Top", INVOKE_PROPERTYGET);
    table->Bind<&W::put_Top>("Top", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_Height>("Height", INVOKE_PROPERTYGET);
    table->Bind<&W::put_Height>("Height", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_LeftColumn>("LeftColumn", INVOKE_PROPERTYGET);
    table->Bind<&W::put_LeftColumn>("LeftColumn", INVOKE_PROPERTYPUT);
    table->Bind<&W::get_TopRow>("TopRow", INVOKE_PROPERTYGET);
    table->Bind<&W::put_TopRow>("TopRow", INVOKE_PROPERTYPUT);
    table->Bind<&W::Activate>("Activate", INVOKE_FUNC);
    table->Bind<&W::Close>("Close", INVOKE_FUNC);
    return table;
  }();
  return t;
}

// Looks the window up by its view through the host instead of handing out w itself. A null entry,
// a missing host and a lookup that succeeds but yields no object all end in error 19091, and out
// is written only on success.
HRESULT WindowDispatchOf(CWksAutoWindow* w, IDispatch** out)
{
  void* d = nullptr;
  if (!w || !g_wks.host || !g_wks.host->GetWindowDispatch(w->View(), &d) || !d)
    return ReportAutomationError(19091);
  *out = static_cast<IDispatch*>(d);
  return S_OK;
}

}  // namespace

// The view handle is the key for the host and engine calls below. The document may be null, which
// is why the methods that need it test m_document first.
CWksAutoWindow::CWksAutoWindow(HWND view, CWksAutoDocument* document)
    : CWksAutoObject(WindowTable(), "IInternalWksWindow"), m_view(view), m_document(document)
{
}

HRESULT CWksAutoWindow::get_Caption(BSTR* out)
{
  // The caption goes into a local buffer first, so out keeps its old value when the host is
  // missing or refuses.
  return Run([&]() -> HRESULT {
    char caption[256] = "";
    if (!g_wks.host || !g_wks.host->GetFrameCaption(m_view, caption, sizeof caption))
      return ReportAutomationError(19085, "window caption");
    *out = caption;
    return S_OK;
  });
}

HRESULT CWksAutoWindow::get_Application(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    void* d = nullptr;
    if (!g_wks.host || !g_wks.host->GetApplicationDispatch(&d) || !d)
      return ReportAutomationError(19089);
    *out = static_cast<IDispatch*>(d);
    return S_OK;
  });
}

HRESULT CWksAutoWindow::get_Parent(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    void* d = nullptr;
    // A window without a document still asks the host, passing a null sheet, and leaves it to the
    // host whether a parent can be found.
    if (!g_wks.host || !g_wks.host->GetDocumentDispatch(m_document ? m_document->Sheet() : nullptr, &d) || !d)
      return ReportAutomationError(19090);
    *out = static_cast<IDispatch*>(d);
    return S_OK;
  });
}

HRESULT CWksAutoWindow::get_Selection(VARIANT* out)
{
  return Run([&]() -> HRESULT {
    // The result is set to VT_NULL before anything can fail, so an empty selection returns S_OK
    // with Null and the error paths leave a well-formed variant behind.
    VariantClear(out);
    out->vt = VT_NULL;
    if (E().wksGetSelectionCount(m_view) <= 0)
      return S_OK;
    int fr, fc, lr, lc;
    // Only block 0 is read. When several blocks are selected, the caller still receives a single
    // range.
    if (!E().wksGetSelection(m_view, 0, &fr, &fc, &lr, &lc))
      return ReportAutomationError(19085, "selection");
    if (!m_document)
      return ReportAutomationError(0, "Parent document not available.");
    IDispatch* r = MakeWksRange(m_document, fr, fc, lr, lc);
    if (!r)
      return DISP_E_EXCEPTION;
    out->vt = VT_DISPATCH;
    out->pdispVal = r;
    return S_OK;
  });
}

HRESULT CWksAutoWindow::put_Selection(const VARIANT& value)
{
  return Run([&]() -> HRESULT {
    // An omitted argument, a Null and a reference to a variant holding Null all mean "select
    // nothing". The by-reference form has to be tested separately because its own vt is not
    // VT_NULL.
    if (!IsArgumentPresent(value) || value.vt == VT_NULL ||
        (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal && value.pvarVal->vt == VT_NULL)) {
      if (!E().wksClearSelection(m_view))
        return ReportAutomationError(19087);
      return S_OK;
    }
    int fr, fc, lr, lc;
    // A range argument is tried first and supplies all four bounds. Otherwise the value is read as
    // address text, which gives one cell, so the last row and column are copied from the first.
    if (!ReadRangeArgument(value, &fr, &fc, &lr, &lc)) {
      std::string text;
      if (!WksArgToText(value, &text) || !ParseCellAddress(text.c_str(), &fr, &fc))
        return ReportAutomationError(19080, "cell coordinate");
      lr = fr;
      lc = fc;
    }
    WksRange r{fr, fc, lr, lc};
    // The old selection is cleared before the new block is added. Without that step the assignment
    // would extend the selection instead of replacing it.
    if (!E().wksClearSelection(m_view) || !E().wksAddSelection(m_view, &r))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

HRESULT CWksAutoWindow::get_ActiveCell(IDispatch** out)
{
  return Run([&]() -> HRESULT {
    int r, c;
    if (!E().wksGetActiveCell(m_view, &r, &c))
      return ReportAutomationError(19085, "active cell");
    if (!m_document)
      return ReportAutomationError(0, "Parent document not available.");
    // The same row and column serve as both corners, which makes a range of exactly one cell.
    IDispatch* cell = MakeWksRange(m_document, r, c, r, c);
    if (!cell)
      return DISP_E_EXCEPTION;
    *out = cell;
    return S_OK;
  });
}

HRESULT CWksAutoWindow::put_ActiveCell(const VARIANT& value)
{
  return Run([&]() -> HRESULT {
    int fr, fc, lr, lc;
    // Only the first row and column of a range are used; the last ones are read and ignored.
    // Negative bounds are raised to 0, so a range with first row -1 and first column 3 activates
    // row 0, column 3.
    if (ReadRangeArgument(value, &fr, &fc, &lr, &lc)) {
      fr = std::max(fr, 0);
      fc = std::max(fc, 0);
    } else {
      std::string text;
      if (!WksArgToText(value, &text) || !ParseCellAddress(text.c_str(), &fr, &fc))
        return ReportAutomationError(19080, "cell coordinate");
    }
    if (!E().wksSetActiveCell(m_view, fr, fc))
      return ReportAutomationError(19086, "active cell");
    return S_OK;
  });
}

// which: 0 left, 1 width, 2 top, 3 height
HRESULT CWksAutoWindow::GetEdge(int which, LONG* out)
{
  return Run([&]() -> HRESULT {
    RECT r;
    if (!g_wks.host || !g_wks.host->GetFrameRect(m_view, &r))
      return ReportAutomationError(19085, "size or position");
    // Width and height are derived from the frame's edges: with left 100 and right 340 the width
    // is 240.
    switch (which) {
      case 0:
        *out = r.left;
        break;
      case 1:
        *out = r.right - r.left;
        break;
      case 2:
        *out = r.top;
        break;
      default:
        *out = r.bottom - r.top;
        break;
    }
    return S_OK;
  });
}

HRESULT CWksAutoWindow::SetEdge(int which, LONG value)
{
  return Run([&]() -> HRESULT {
    // Negative values are refused for all four edges, positions as well as sizes, before the frame
    // is read.
    if (value < 0)
      return ReportAutomationError(19083, "size or position", 0);
    RECT r;
    if (!g_wks.host || !g_wks.host->GetFrameRect(m_view, &r))
      return ReportAutomationError(19085, "size or position");
    const LONG v = static_cast<LONG>(value);
    switch (which) {
      case 0:
        // Moving keeps the size, so right must be computed while r.left still holds the old value.
        // With left 100, right 340 and a new left of 50, right becomes 50 + 240 = 290, and only
        // then is left overwritten.
        r.right = v + (r.right - r.left);
        r.left = v;
        break;
      case 1:
        // Resizing keeps the left edge fixed: left 100 and a new width of 300 put right at 400.
        r.right = r.left + v;
        break;
      case 2:
        // Same order as for the left edge: the height is taken from the old top before top is
        // replaced.
        r.bottom = v + (r.bottom - r.top);
        r.top = v;
        break;
      default:
        r.bottom = r.top + v;
        break;
    }
    if (!g_wks.host->SetFrameRect(m_view, r))
      return ReportAutomationError(19086, "size or position");
    return S_OK;
  });
}

HRESULT CWksAutoWindow::get_Left(LONG* out) { return GetEdge(0, out); }
HRESULT CWksAutoWindow::put_Left(LONG value) { return SetEdge(0, value); }
HRESULT CWksAutoWindow::get_Width(LONG* out) { return GetEdge(1, out); }
HRESULT CWksAutoWindow::put_Width(LONG value) { return SetEdge(1, value); }
HRESULT CWksAutoWindow::get_Top(LONG* out) { return GetEdge(2, out); }
HRESULT CWksAutoWindow::put_Top(LONG value) { return SetEdge(2, value); }
HRESULT CWksAutoWindow::get_Height(LONG* out) { return GetEdge(3, out); }
HRESULT CWksAutoWindow::put_Height(LONG value) { return SetEdge(3, value); }

HRESULT CWksAutoWindow::get_LeftColumn(LONG* out)
{
  // The engine counts rows and columns from 0 and automation callers count from 1, hence the added
  // 1 here and in get_TopRow.
  return Run([&]() -> HRESULT {
    int top, left;
    if (!E().wksGetScrollPosition(m_view, &top, &left))
      return ReportAutomationError(19085, "visible coordinates");
    *out = left + 1;
    return S_OK;
  });
}

HRESULT CWksAutoWindow::get_TopRow(LONG* out)
{
  return Run([&]() -> HRESULT {
    int top, left;
    if (!E().wksGetScrollPosition(m_view, &top, &left))
      return ReportAutomationError(19085, "visible coordinates");
    *out = top + 1;
    return S_OK;
  });
}

// A negative row or column means "keep the current one", which lets put_LeftColumn and put_TopRow
// each move along one axis. It has no Run of its own because both callers already invoke it from
// inside theirs.
HRESULT CWksAutoWindow::ScrollTo(int row, int column)
{
  int top, left;
  if (!E().wksGetScrollPosition(m_view, &top, &left))
    return ReportAutomationError(19085, "visible coordinates");
  if (row < 0)
    row = top;
  if (column < 0)
    column = left;
  if (!ScrollCellIntoView(m_view, row, column))
    return ReportAutomationError(19086, "visible coordinates");
  return S_OK;
}

HRESULT CWksAutoWindow::put_LeftColumn(const VARIANT& value)
{
  return Run([&]() -> HRESULT {
    int column;
    if (!WksArgToColumnIndex(value, &column))
      return ReportAutomationError(19080, "column coordinate");
    // The converted column is passed on without subtracting 1, unlike the row in put_TopRow.
    return ScrollTo(-1, column);
  });
}

HRESULT CWksAutoWindow::put_TopRow(LONG value)
{
  return Run([&]() -> HRESULT {
    // maxRow is the highest zero-based row, so with maxRow 999 the values 1 to 1000 are accepted.
    // Value 0 must be stopped here, since it would become -1 and ScrollTo would take that as "keep
    // the row".
    if (value - 1 < 0 || value - 1 > g_wks.maxRow)
      return ReportAutomationError(19080, "row coordinate");
    return ScrollTo(value - 1, -1);
  });
}

HRESULT CWksAutoWindow::Activate()
{
  return Run([&]() -> HRESULT {
    if (!g_wks.host || !g_wks.host->ActivateSheetWindow(m_view))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

HRESULT CWksAutoWindow::Close(VARIANT_BOOL saveChanges)
{
  return Run([&]() -> HRESULT {
    // Saving comes first, and any result other than S_OK is returned at once, so a failed save
    // leaves the window open and its clients connected.
    if (saveChanges) {
      if (!m_document)
        return ReportAutomationError(0, "Parent document not available.");
      HRESULT saved = SaveWksSheetAs(m_document->Sheet(), std::string(), std::string(), -3);
      if (saved != S_OK)
        return saved;
    }
    // Remote clients are cut off before the close is requested, so their proxies no longer reach
    // this object while its view goes away.
    CoDisconnectObject(static_cast<IDispatch*>(this), 0);
    PostCloseSheetWindow(m_view);
    return S_OK;
  });
}

// ---- the windows collection ------------------------------------------------------------

namespace {

// Serves as both the collection and its own enumerator. The window list is read from the document
// on each call and not copied, so m_position is the only enumeration state held here.
class CWksAutoWindows final : public CWksAutoDependant, public IEnumVARIANT {
 public:
  CWksAutoWindows(CWksAutoDocument* doc, size_t position);

  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    // IEnumVARIANT is a separate base with its own pointer value, so it is answered here; every
    // other request, including a null object pointer, goes to the base class.
    if (object && iid == IID_IEnumVARIANT) {
      *object = static_cast<IEnumVARIANT*>(this);
      CDispatchBase::AddRef();
      return S_OK;
    }
    return CWksAutoDependant::QueryInterface(iid, object);
  }
  // Both base classes declare AddRef and Release. These overrides send them to one counter,
  // whichever interface a caller holds.
  ULONG AddRef() override { return CDispatchBase::AddRef(); }
  ULONG Release() override { return CDispatchBase::Release(); }

  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override
  {
    if (IsDisconnected())
      return RPC_E_DISCONNECTED;
    return Run([&]() -> HRESULT {
      // Without fetched, a caller asking for several items could not tell how many slots were
      // filled, so that is allowed only for a count of at most 1.
      if (count > 1 && !fetched)
        return E_INVALIDARG;
      if (fetched)
        *fetched = 0;
      for (ULONG i = 0; i < count; ++i)
        VariantClear(&items[i]);
      const auto& list = m_document->Windows();
      for (ULONG i = 0; i < count; ++i) {
        // Running out of windows gives S_FALSE with a partial result. With three windows, position
        // 2 and count 2, the first slot gets the third window, the second stays empty and fetched
        // is 1.
        if (m_position >= list.size())
          return S_FALSE;
        IDispatch* d = nullptr;
        if (HRESULT hr = WindowDispatchOf(list[m_position], &d); hr < 0)
          return hr;
        items[i].vt = VT_DISPATCH;
        items[i].pdispVal = d;
        // The position advances only after the window's object was obtained, so a failed lookup
        // leaves the cursor on that window.
        ++m_position;
        if (fetched)
          ++*fetched;
      }
      return S_OK;
    });
  }
  HRESULT Skip(ULONG count) override
  {
    if (IsDisconnected())
      return RPC_E_DISCONNECTED;
    const size_t n = m_document->Windows().size();
    // Stops at the end of the list: with three windows and position 1, skipping 5 leaves the
    // position at 3 and returns S_FALSE.
    for (ULONG i = 0; i < count; ++i) {
      if (m_position >= n)
        return S_FALSE;
      ++m_position;
    }
    return S_OK;
  }
  HRESULT Reset() override
  {
    if (IsDisconnected())
      return RPC_E_DISCONNECTED;
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** copy) override
  {
    if (IsDisconnected())
      return RPC_E_DISCONNECTED;
    if (!copy)
      return E_POINTER;
    return Run([&]() -> HRESULT {
      // The copy starts at the current position and then advances independently of this object.
      IDispatch* d = MakeWksWindows(m_document, m_position);
      if (!d)
        return ReportAutomationError(19001);
      *copy = static_cast<IEnumVARIANT*>(static_cast<CWksAutoWindows*>(d));
      return S_OK;
    });
  }

  HRESULT get__NewEnum(IUnknown** out)
  {
    return Run([&]() -> HRESULT {
      // Enumeration gets a fresh object starting at 0, so a loop over the collection does not
      // disturb this object's own position. The result is cast down to the concrete class first
      // because IDispatch and IEnumVARIANT are unrelated bases.
      IDispatch* d = MakeWksWindows(m_document, 0);
      if (!d)
        return ReportAutomationError(19001);
      *out = static_cast<IEnumVARIANT*>(static_cast<CWksAutoWindows*>(d));
      return S_OK;
    });
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    return Run([&]() -> HRESULT {
      const auto& list = m_document->Windows();
      VARIANT value;
      VariantCopyInd(&value, &index);
      LONG n;
      // Text is never treated as a number here, so the string "2" looks for a window captioned 2,
      // while the number 2 picks the second window.
      if (value.vt != VT_BSTR && WksArgToLong(value, &n)) {
        // Indexes count from 1. With three windows, 1 maps to list[0], and both 0 and 4 are
        // rejected.
        if (n - 1 < 0 || static_cast<size_t>(n - 1) >= list.size())
          return ReportAutomationError(19080, "index value");
        return WindowDispatchOf(list[static_cast<size_t>(n - 1)], out);
      }
      std::string text;
      if (!WksArgToText(value, &text))
        return ReportAutomationError(19080, "index number or caption text");
      for (CWksAutoWindow* w : list) {
        char caption[120] = "";
        if (!w || !g_wks.host || !g_wks.host->GetFrameCaption(w->View(), caption, sizeof caption))
          return ReportAutomationError(19091);
        // Captions are compared without regard to case, and the first match in list order wins.
        if (strcasecmp(caption, text.c_str()) == 0)
          return WindowDispatchOf(w, out);
      }
      return ReportAutomationError(19091);
    });
  }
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
  HRESULT get_Count(LONG* out)
  {
    return Run([&] {
      *out = static_cast<LONG>(m_document->Windows().size());
      return S_OK;
    });
  }
  HRESULT Add(IDispatch** out)
  {
    return Run([&]() -> HRESULT {
      HWND view = nullptr;
      void* d = nullptr;
      // The host creates the view and is then asked for its automation object; both steps must
      // succeed. The document's window list is not changed by this method itself.
      if (!g_wks.host || !g_wks.host->NewSheetWindow(m_document->Sheet(), &view) || !view ||
          !g_wks.host->GetWindowDispatch(view, &d) || !d)
        return ReportAutomationError(19087);
      *out = static_cast<IDispatch*>(d);
      return S_OK;
    });
  }

  // Zero-based index of the next window to return; a value equal to or above the list size means
  // the enumeration is finished.
  size_t m_position;

 private:
  // Private so that instances live on the heap and end through Release, not through a local
  // variable or an outside delete.
  ~CWksAutoWindows() override = default;
};

const DispatchTable* WindowsTable()
{
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IWksWindows"));
    using C = CWksAutoWindows;
    table->Bind<&C::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
    table->Bind<&C::Item>("Item", INVOKE_FUNC);
    table->Bind<&C::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&C::get_Parent>("Parent", INVOKE_PROPERTYGET);
    table->Bind<&C::get_Count>("Count", INVOKE_PROPERTYGET);
    table->Bind<&C::Add>("Add", INVOKE_FUNC);
    return table;
  }();
  return t;
}

// Defined after WindowsTable because it calls it, while the table in turn needs the complete class
// to take its method addresses.
CWksAutoWindows::CWksAutoWindows(CWksAutoDocument* doc, size_t position)
    : CWksAutoDependant(WindowsTable(), "IWksWindows", doc), m_position(position)
{
}

}  // namespace

// Creates the collection with its cursor at position and passes the initial reference to the
// caller. If Attach fails, that reference is released and null is returned, which the callers
// above turn into error 19001.
IDispatch* MakeWksWindows(CWksAutoDocument* document, size_t position)
{
  auto* w = new CWksAutoWindows(document, position);
  if (!w->Attach()) {
    w->Release();
    return nullptr;
  }
  return w;
}
