/*
 * Gives each worksheet window a COM automation object and turns script arguments into engine
 * coordinates and cell values. The host enters through the create and release functions, which
 * keep two maps from window handle to object; a document must be registered before its views. A
 * member runs inside a WksAutomationCallScope, whose thread-local current object receives the
 * error information that the report functions make. Coordinate readers return small codes that
 * CoordinateError turns into messages. Lifetime rests on reference counts: dependants and
 * client-held windows also hold their document, and destructors take the objects out of the maps.
 */
#include "com/LocalServer.h"
#include "worksheet/WksAutomation.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/DeferredCall.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"

extern const char kWksAutomationTypeLibraryText[];
extern const char kWksInternalTypeLibraryText[];

namespace {
// The worksheet interface ids differ in Data1 alone, so a new interface needs an unused first
// value here and the same id in the type library text.
IID MakeIid(uint32_t d1)
{
  IID g;
  g.Data1 = d1;
  g.Data2 = 0x2B05;
  g.Data3 = 0x11D2;
  const uint8_t tail[8] = {0x9F, 0x99, 0x48, 0x26, 0x37, 0x00, 0x00, 0x00};
  std::memcpy(g.Data4, tail, 8);
  return g;
}
const WksEngineTable& E() { return g_wks.engine; }
}  // namespace

const IID IID_IInternalWksDocument = MakeIid(0x00222CC1);
const IID IID_IWksWindows = MakeIid(0x00222CC2);
const IID IID_IInternalWksWindow = MakeIid(0x00222CC3);
const IID IID_IWksRange = MakeIid(0x00222CC4);
const IID IID_IWksCellFormat = MakeIid(0x00222CC5);
const IID IID_IWksPageSetup = MakeIid(0x00222CC7);
const IID IID_IWksStatistics = MakeIid(0x00222CC8);

const char* WksAutomationTypeLibraryText() { return kWksAutomationTypeLibraryText; }

// Parsed on first use and kept for the life of the process, since it is never deleted. A parse
// failure is reported with its place, a failure of the first text skips the second, and the caller
// still gets a library holding whatever was read.
const TypeLibrary& WksAutomationTypeLibrary()
{
  static const TypeLibrary* lib = [] {
    auto* l = new TypeLibrary;
    std::string error;
    if (!l->Parse(kWksAutomationTypeLibraryText, &error) || !l->Parse(kWksInternalTypeLibraryText, &error)) {
      SetWksErrorPlace(__FILE__, __LINE__);
      ReportWksError(WKS_REPORT_ERROR, 0, ("worksheet interfaces: " + error).c_str());
    }
    return l;
  }();
  return *lib;
}

// ---- the registry -------------------------------------------------------------

std::map<HWND, CWksAutoDocument*>& WksDocumentObjects()
{
  static std::map<HWND, CWksAutoDocument*> m;
  return m;
}

std::map<HWND, CWksAutoWindow*>& WksWindowObjects()
{
  static std::map<HWND, CWksAutoWindow*> m;
  return m;
}

namespace {

// Used by the host's entry points, which run outside a call scope; exceptions from the reporter
// therefore end here instead of reaching the host.
HRESULT ReportInternal(const char* file, int line)
{
  SetWksErrorPlace(file, line);
  try {
    ReportWksError(WKS_REPORT_ERROR, 19000);
  } catch (...) {
  }
  return E_FAIL;
}

// Add a reference, cut off, release: true when that release destroyed it.
template <class T>
bool ReleaseSequence(T* object)
{
  object->AddRef();
  object->DisconnectObject();
  return object->Release() == 0;
}

}  // namespace

bool CreateWksDocumentAutomationObject(HWND sheet)
{
  if (!g_wks.host || !g_wks.instance)
    return true;
  auto* doc = new CWksAutoDocument(sheet);
  // The object starts with one reference, which becomes the registry's. On each failure below,
  // that reference is released here because no map entry will account for it.
  if (!E().wksGetSheetId || !sheet || E().wksGetSheetId(sheet) == 0) {
    ReportInternal(__FILE__, __LINE__);
    doc->Release();
    return false;
  }
  // A sheet that already has an object keeps it. The second object is destroyed, and its
  // destructor leaves the entry alone because the entry points to the first.
  if (!WksDocumentObjects().emplace(sheet, doc).second) {
    doc->Release();
    return false;
  }
  return true;
}

bool ReleaseWksDocumentAutomationObject(HWND sheet)
{
  auto it = WksDocumentObjects().find(sheet);
  if (it == WksDocumentObjects().end())
    return false;
  CWksAutoDocument* doc = it->second;
  // The flag must be set before any reference goes. Otherwise a count falling to one in
  // CWksAutoDocument::Release, with the application hidden, would post another close of the sheet.
  // The map entry is erased by the destructor, not here.
  doc->SetClosing();
  return ReleaseSequence(doc);
}

bool CreateWksWindowAutomationObject(HWND view, HWND sheet)
{
  if (!g_wks.host || !g_wks.instance)
    return true;
  auto doc = WksDocumentObjects().find(sheet);
  // The view must show the same sheet as the document window, and the document object must already
  // exist because the window object points to it.
  if (!E().wksGetSheetId || !view || !sheet || E().wksGetSheetId(view) != E().wksGetSheetId(sheet) ||
      doc == WksDocumentObjects().end()) {
    ReportInternal(__FILE__, __LINE__);
    return false;
  }
  auto* w = new CWksAutoWindow(view, doc->second);
  // Two windows without a sheet would both give id 0 and pass the equality test above, so zero is
  // refused separately.
  if (E().wksGetSheetId(view) == 0) {
    ReportInternal(__FILE__, __LINE__);
    w->Release();
    return false;
  }
  if (!WksWindowObjects().emplace(view, w).second) {
    w->Release();
    return false;
  }
  // Entered in the document's list only after the registry took it, so the list never holds a
  // rejected window. The list holds plain pointers, without references.
  doc->second->AddWindow(w);
  return true;
}

bool ReleaseWksWindowAutomationObject(HWND view)
{
  auto it = WksWindowObjects().find(view);
  if (it == WksWindowObjects().end())
    return false;
  return ReleaseSequence(it->second);
}

// With addRef false the pointer is borrowed and valid only while the object lives. The AddRef call
// is virtual, so for a window object it counts on the document as well.
IDispatch* GetWksAutomationObject(HWND window, bool addRef)
{
  IDispatch* d = nullptr;
  if (auto it = WksDocumentObjects().find(window); it != WksDocumentObjects().end())
    d = it->second;
  else if (auto w = WksWindowObjects().find(window); w != WksWindowObjects().end())
    d = w->second;
  if (d && addRef)
    d->AddRef();
  return d;
}

// ---- the call scope and failures ------------------------------------------------

namespace {
thread_local CWksAutoObject* t_current = nullptr;

// GetErrorInfo removes the error object from the thread and hands over a reference. Looking
// therefore means putting it back, and then releasing the reference received here.
bool ErrorInfoPending()
{
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info)
    return false;
  SetErrorInfo(0, info);  // put back
  info->Release();
  return true;
}
}  // namespace

// Old error information is dropped so that anything pending later is known to come from this call.
// The previous object is remembered because one member can run inside another; the destructor
// makes the outer one current again.
WksAutomationCallScope::WksAutomationCallScope(CWksAutoObject* object) : m_previous(t_current)
{
  t_current = object;
  IErrorInfo* stale = nullptr;
  if (GetErrorInfo(0, &stale) == S_OK && stale)
    stale->Release();
  if (g_wks.host)
    g_wks.host->BeginCall();
}

WksAutomationCallScope::~WksAutomationCallScope()
{
  if (g_wks.host)
    g_wks.host->EndCall();
  t_current = m_previous;
}

// Must run inside a call scope to reach the client, as the current object supplies the error
// source. Information already pending is kept, so the first message of a call wins, and the
// message id travels as the help context.
HRESULT ReportAutomationError(int id, ...)
{
  va_list args;
  va_start(args, id);
  va_list copy;
  // The reporter uses up the argument list, so the text for the error information is formatted
  // from a copy.
  va_copy(copy, args);
  try {
    ReportWksErrorV(WKS_REPORT_ERROR, id, args);
  } catch (...) {
    // a dispatch exception of the reporter ends here
  }
  va_end(args);
  char text[1024] = "";
  FormatWksMessageV(text, sizeof text, id, copy);
  va_end(copy);
  if (!ErrorInfoPending() && t_current)
    t_current->ReportErrorInfo(text, static_cast<DWORD>(id));
  return DISP_E_EXCEPTION;
}

HRESULT ReportAutomationInternalError(const char* file, int line)
{
  SetWksErrorPlace(file, line);
  return ReportAutomationError(19000);
}

HRESULT AutomationExceptionResult() { return ErrorInfoPending() ? DISP_E_EXCEPTION : E_FAIL; }

// S_OK here means that nothing was reported, not that the work succeeded; a caller that knows of a
// failure must supply its own message then.
HRESULT CarryLastWksReport()
{
  if (ErrorInfoPending())
    return DISP_E_EXCEPTION;
  if (!LastWksReportId() && !*LastWksReportText())
    return S_OK;
  if (t_current)
    t_current->ReportErrorInfo(LastWksReportText(), static_cast<DWORD>(LastWksReportId()));
  return DISP_E_EXCEPTION;
}

// ---- the objects -----------------------------------------------------------------

CWksAutoObject::CWksAutoObject(const DispatchTable* table, const char* errorSource)
    : CDispatchBase(table), m_errorSource(errorSource ? errorSource : "")
{
}

CWksAutoObject::~CWksAutoObject() = default;

HRESULT CWksAutoObject::QueryInterface(REFIID iid, void** object) { return CDispatchBase::QueryInterface(iid, object); }

HRESULT CWksAutoObject::Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo, UINT* argErr)
{
  // what a caller's structure held from an earlier call is not this call's
  if (excepInfo)
    *excepInfo = EXCEPINFO{};
  const HRESULT hr = CDispatchBase::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
  // EXCEPINFO carries its code either in wCode or in scode, so one is filled and the other zeroed.
  // For example, help context 19080 gives wCode 19080 and scode 0. A wCode already set, or an
  // scode with a more specific failure, is left as it is.
  if (hr == DISP_E_EXCEPTION && excepInfo && !excepInfo->wCode && (excepInfo->dwHelpContext & 0xFFFF) &&
      (excepInfo->scode == 0 || excepInfo->scode == DISP_E_EXCEPTION)) {
    excepInfo->wCode = static_cast<WORD>(excepInfo->dwHelpContext & 0xFFFF);
    excepInfo->scode = 0;
  }
  return hr;
}

HRESULT CWksAutoObject::InterfaceSupportsErrorInfo(REFIID iid)
{
  return Info() && iid == Info()->iid ? S_OK : S_FALSE;
}

void CWksAutoObject::ReportErrorInfo(const char* text, DWORD helpContext)
{
  SetErrorInfoText(m_errorSource, text ? text : "", helpContext, helpContext ? g_wks.helpFile : std::string());
}

void CWksAutoObject::DisconnectObject() { CDispatchBase::Disconnect(); }

CWksAutoDependant::CWksAutoDependant(const DispatchTable* table, const char* errorSource, CWksAutoDocument* document)
    : CWksAutoObject(table, errorSource), m_document(document)
{
}

// The reference on the document is taken only after the entry in its list succeeded. m_attached
// records this, so the destructor of an object that was never attached does not release a
// reference it does not own.
bool CWksAutoDependant::Attach()
{
  if (!m_document || !m_document->AddDependant(this))
    return false;
  m_document->AddRef();
  m_attached = true;
  return true;
}

CWksAutoDependant::~CWksAutoDependant()
{
  if (m_attached && m_document) {
    m_document->RemoveDependant(this);
    m_document->Release();
  }
}

// ---- document: lifetime ---------------------------------------------------------

namespace {
// Runs later from the deferred call queue, so the host is tested at that moment and not when the
// call was posted.
void CloseSheetLater(void* sheet)
{
  if (g_wks.host)
    g_wks.host->CloseSheetDocument(static_cast<HWND>(sheet));
}
void CloseWindowLater(void* view)
{
  if (g_wks.host)
    g_wks.host->CloseSheetWindow(static_cast<HWND>(view));
}
}  // namespace

bool PostCloseSheetDocument(HWND sheet) { return PostDeferredCall(&CloseSheetLater, sheet); }
bool PostCloseSheetWindow(HWND view) { return PostDeferredCall(&CloseWindowLater, view); }

// A count of one that remains is normally the registry's own: the last client has gone, and with
// the application hidden nobody can close the sheet by hand, so a close is posted. The members are
// copied first because the base Release may destroy the object.
ULONG CWksAutoDocument::Release()
{
  HWND sheet = m_sheet;
  bool closing = m_closing;
  ULONG n = CDispatchBase::Release();
  if (n == 1 && !closing && g_wks.host && !g_wks.host->IsApplicationVisible())
    PostCloseSheetDocument(sheet);
  return n;
}

bool CWksAutoDocument::AddDependant(CWksAutoDependant* d)
{
  m_dependants.push_back(d);
  return true;
}

void CWksAutoDocument::RemoveDependant(CWksAutoDependant* d)
{
  m_dependants.erase(std::remove(m_dependants.begin(), m_dependants.end(), d), m_dependants.end());
}

void CWksAutoDocument::RemoveWindow(CWksAutoWindow* w)
{
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), w), m_windows.end());
}

// The closing flag comes first because each dependant destroyed below releases the document, and a
// count reaching one would otherwise post a close.
void CWksAutoDocument::CutOff()
{
  m_closing = true;
  std::vector<CWksAutoDependant*> dependants;
  // The list is emptied before the loop: a dependant's destructor calls RemoveDependant, which
  // would change the vector being walked.
  dependants.swap(m_dependants);
  for (CWksAutoDependant* d : dependants)
    ReleaseSequence(d);
  for (CWksAutoWindow* w : m_windows)
    CoDisconnectObject(static_cast<IDispatch*>(w), 0);
  CoDisconnectObject(static_cast<IDispatch*>(this), 0);
}

void CWksAutoDocument::DisconnectObject()
{
  // Holds the object until the final Release below; without it, a dependant's release or the
  // registry's could destroy it while its members are still in use.
  AddRef();
  for (CWksAutoWindow* w : m_windows)
    CoDisconnectObject(static_cast<IDispatch*>(w), 0);
  CoDisconnectObject(static_cast<IDispatch*>(this), 0);
  std::vector<CWksAutoDependant*> dependants;
  dependants.swap(m_dependants);
  for (CWksAutoDependant* d : dependants)
    ReleaseSequence(d);
  // The flag makes a repeated disconnect harmless to the count, since the registry's reference is
  // dropped once.
  if (m_registered) {
    m_registered = false;
    Release();  // the registry's reference
  }
  Release();
}

CWksAutoDocument::~CWksAutoDocument()
{
  // Registered windows hold no reference of their own on the document, so they can outlive it.
  // Clearing their pointer stops their later AddRef, Release and destructor from touching the dead
  // object.
  for (CWksAutoWindow* w : m_windows)
    w->ForgetDocument();
  auto it = WksDocumentObjects().find(m_sheet);
  if (it != WksDocumentObjects().end() && it->second == this)
    WksDocumentObjects().erase(it);
  m_windows.clear();
  m_dependants.clear();
}

// ---- window: lifetime ------------------------------------------------------------

ULONG CWksAutoWindow::AddRef()
{
  ULONG n = CDispatchBase::AddRef();
  if (n > 1 && m_document)
    m_document->AddRef();
  return n;
}

ULONG CWksAutoWindow::Release()
{
  // Read before the release, which may destroy the window. The release that reaches zero gives
  // nothing back, because the first reference was never counted on the document.
  CWksAutoDocument* d = m_document;
  ULONG n = CDispatchBase::Release();
  if (n >= 1 && d)
    d->Release();
  return n;
}

void CWksAutoWindow::DisconnectObject()
{
  if (m_registered) {
    m_registered = false;
    // Zero means the window has been destroyed, so no member may be touched after it.
    if (Release() == 0)
      return;
  }
  CDispatchBase::Disconnect();
}

CWksAutoWindow::~CWksAutoWindow()
{
  if (m_document)
    m_document->RemoveWindow(this);
  auto it = WksWindowObjects().find(m_view);
  if (it != WksWindowObjects().end() && it->second == this)
    WksWindowObjects().erase(it);
}

// ---- conversions -----------------------------------------------------------------

namespace {
// The value behind a by-reference VARIANT.
VARIANT Deref(const VARIANT& v)
{
  VARIANT c;
  if (VariantCopyInd(&c, &v) < 0)
    throw std::bad_alloc();
  return c;
}

bool ChangeTo(const VARIANT& v, VARTYPE vt, VARIANT* out)
{
  VARIANT src = Deref(v);
  return VariantChangeType(out, &src, 0, vt) >= 0 && out->vt == vt;
}
}  // namespace

// Looks through one by-reference VARIANT and converts nothing. A null value counts as present.
bool IsArgumentPresent(const VARIANT& v)
{
  const VARIANT* p = &v;
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal)
    p = p->pvarVal;
  if (p->vt == VT_EMPTY)
    return false;
  if (p->vt == VT_ERROR && p->scode == static_cast<int32_t>(DISP_E_PARAMNOTFOUND))
    return false;
  return true;
}

bool WksArgToText(const VARIANT& v, std::string* text)
{
  VARIANT r;
  if (!ChangeTo(v, VT_BSTR, &r))
    return false;
  *text = r.bstrVal;
  return true;
}

bool WksArgToNumber(const VARIANT& v, double* value)
{
  VARIANT r;
  if (!ChangeTo(v, VT_R8, &r))
    return false;
  *value = r.dblVal;
  return true;
}

bool WksArgToLong(const VARIANT& v, LONG* value)
{
  VARIANT r;
  if (!ChangeTo(v, VT_I4, &r))
    return false;
  *value = r.lVal;
  return true;
}

bool WksArgToBool(const VARIANT& v, bool* value)
{
  VARIANT r;
  if (!ChangeTo(v, VT_BOOL, &r))
    return false;
  *value = r.boolVal != 0;
  return true;
}

// Accepts 1 to maxRow + 1, since maxRow is itself a 0-based index: 1 gives 0. The output is left
// alone on failure.
bool WksArgToRowIndex(const VARIANT& v, int* row)
{
  LONG n;
  if (!WksArgToLong(v, &n) || n - 1 < 0 || n - 1 > g_wks.maxRow)
    return false;
  *row = n - 1;
  return true;
}

bool WksArgToColumnIndex(const VARIANT& v, int* column)
{
  LONG n;
  int c;
  // A number is tried before letters, so both 3 and the text "3" give column index 2, while "B"
  // fails as a number and gives 1. A number out of range is refused without trying letters.
  if (WksArgToLong(v, &n)) {
    c = n - 1;
  } else {
    std::string text;
    if (!WksArgToText(v, &text) || !ParseColumnLetters(text.c_str(), &c))
      return false;
  }
  if (c < 0 || c > g_wks.maxCol)
    return false;
  *column = c;
  return true;
}

// ---- addresses ---------------------------------------------------------------------

namespace {
// A row number as in a cell address: leading blanks, a decimal integer,
// anything after it ignored.
bool ParseRowNumber(const char* text, int* row)
{
  while (*text == ' ' || *text == '\t')
    ++text;
  // A sign passes this test but the range test still applies, so "-3" and "0" are both refused,
  // and "12" gives 11.
  if (!std::isdigit(static_cast<unsigned char>(*text)) && !((*text == '-' || *text == '+') && std::isdigit(static_cast<unsigned char>(text[1]))))
    return false;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (n - 1 < 0 || n - 1 > g_wks.maxRow)
    return false;
  *row = static_cast<int>(n - 1);
  return true;
}
}  // namespace

// "B12" splits after its letters into column 1 and row 11. Text with letters alone fails, which
// lets ParseRangeAddress go on to its entire-column form.
bool ParseCellAddress(const char* text, int* row, int* column)
{
  if (!text)
    return false;
  size_t n = 0;
  while (text[n] && std::isalpha(static_cast<unsigned char>(text[n])))
    ++n;
  if (n == 0 || !text[n])
    return false;
  std::string letters(text, n);
  int c, r;
  if (!ParseColumnLetters(letters.c_str(), &c) || c < 0 || c > g_wks.maxCol || !ParseRowNumber(text + n, &r))
    return false;
  *row = r;
  *column = c;
  return true;
}

bool ParseRangeAddress(const char* text, int* firstRow, int* firstCol, int* lastRow, int* lastCol)
{
  if (!text)
    return false;
  const char* colon = std::strchr(text, ':');
  if (!colon || colon == text || !colon[1])
    return false;
  std::string left(text, colon), right(colon + 1);
  int r1, c1, r2, c2;
  // Corners are tried first, then columns, then rows. "D10:B2" gives rows 1 to 9 and columns 1 to
  // 3 after ordering. "B:D" gives columns 1 to 3 with rows -1 to maxRow, and the -1 marker
  // survives the ordering as the smaller value.
  if (ParseCellAddress(left.c_str(), &r1, &c1) && ParseCellAddress(right.c_str(), &r2, &c2)) {
    // two corners
  } else if (ParseColumnLetters(left.c_str(), &c1) && ParseColumnLetters(right.c_str(), &c2) && c1 <= g_wks.maxCol &&
             c2 <= g_wks.maxCol) {
    r1 = -1;
    r2 = g_wks.maxRow;
  } else if (ParseRowNumber(left.c_str(), &r1) && ParseRowNumber(right.c_str(), &r2)) {
    c1 = -1;
    c2 = g_wks.maxCol;
  } else {
    return false;
  }
  *firstRow = std::min(r1, r2);
  *lastRow = std::max(r1, r2);
  *firstCol = std::min(c1, c2);
  *lastCol = std::max(c1, c2);
  return true;
}

bool ReadRangeArgument(const VARIANT& v, int* firstRow, int* firstCol, int* lastRow, int* lastCol)
{
  VARIANT value = Deref(v);
  if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal) {
    IDispatch* range = nullptr;
    if (value.punkVal->QueryInterface(IID_IWksRange, reinterpret_cast<void**>(&range)) < 0 || !range)
      return false;
    // Takes over the reference from QueryInterface, so every return below releases it.
    ComPtr<IDispatch> hold = ComPtr<IDispatch>::Attach(range);
    auto get = [&](const char* name, LONG* out) {
      VARIANT r;
      return DispatchGet(range, name, &r) >= 0 && WksArgToLong(r, out);
    };
    LONG entireCol = 0, entireRow = 0, row, col, lrow, lcol;
    // All six properties are read before any output is written, so a failing one leaves the
    // outputs unchanged. They count from 1 and are lowered by one below, except on entire sides,
    // which get -1 and the sheet's largest index.
    if (!get("IsEntireColumn", &entireCol) || !get("IsEntireRow", &entireRow) || !get("Row", &row) ||
        !get("Column", &col) || !get("LastRow", &lrow) || !get("LastColumn", &lcol))
      return false;
    if (entireCol) {
      *firstRow = -1;
      *lastRow = g_wks.maxRow;
    } else {
      *firstRow = row - 1;
      *lastRow = lrow - 1;
    }
    if (entireRow) {
      *firstCol = -1;
      *lastCol = g_wks.maxCol;
    } else {
      *firstCol = col - 1;
      *lastCol = lcol - 1;
    }
    return true;
  }
  // Plain numbers are refused here, which lets the callers go on to read them as a row or column
  // index.
  if (value.vt != VT_BSTR)
    return false;
  return ParseRangeAddress(value.bstrVal.c_str(), firstRow, firstCol, lastRow, lastCol);
}

// ---- coordinate arguments -------------------------------------------------------------

namespace {
bool AsCellAddress(const VARIANT& v, int* row, int* col)
{
  VARIANT value = Deref(v);
  return value.vt == VT_BSTR && ParseCellAddress(value.bstrVal.c_str(), row, col);
}
}  // namespace

// Two arguments must both be row numbers and keep their given order, so 5 and 2 give first 4 and
// last 1. A single one may be a range, a cell or a number: "2:10" gives 1 to 9, "B12" gives 11,
// and 7 gives 6.
int ReadRowsPair(const VARIANT& row1, const VARIANT& row2, int* first, int* last)
{
  if (IsArgumentPresent(row2)) {
    int a, b;
    if (!WksArgToRowIndex(row1, &a) || !WksArgToRowIndex(row2, &b))
      return 2;
    *first = a;
    *last = b;
    return 0;
  }
  if (!IsArgumentPresent(row1))
    return 2;
  int fr, fc, lr, lc;
  if (ReadRangeArgument(row1, &fr, &fc, &lr, &lc)) {
    // A first row of -1 means entire columns, which have no row limits to return.
    if (fr == -1)
      return 5;
    *first = fr;
    *last = lr;
    return 0;
  }
  int r, c;
  if (AsCellAddress(row1, &r, &c) || WksArgToRowIndex(row1, &r)) {
    *first = *last = r;
    return 0;
  }
  return 2;
}

// Mirrors ReadRowsPair for columns, where letters also serve: "B" and "D" give 1 and 3. A range of
// entire rows is refused with code 4.
int ReadColumnsPair(const VARIANT& col1, const VARIANT& col2, int* first, int* last)
{
  if (IsArgumentPresent(col2)) {
    int a, b;
    if (!WksArgToColumnIndex(col1, &a) || !WksArgToColumnIndex(col2, &b))
      return 2;
    *first = a;
    *last = b;
    return 0;
  }
  if (!IsArgumentPresent(col1))
    return 2;
  int fr, fc, lr, lc;
  if (ReadRangeArgument(col1, &fr, &fc, &lr, &lc)) {
    if (fc == -1)
      return 4;
    *first = fc;
    *last = lc;
    return 0;
  }
  int r, c;
  if (AsCellAddress(col1, &r, &c) || WksArgToColumnIndex(col1, &c)) {
    *first = *last = c;
    return 0;
  }
  return 2;
}

int ReadCellsArguments(const VARIANT& row, const VARIANT& col, const VARIANT& lastRow, const VARIANT& lastCol,
                       int* fr, int* fc, int* lr, int* lc)
{
  const bool hr = IsArgumentPresent(row), hc = IsArgumentPresent(col), hlr = IsArgumentPresent(lastRow),
             hlc = IsArgumentPresent(lastCol);
  // Leaves one, two or four arguments as the accepted forms; three, or a gap between them, give
  // code 3.
  if (!hr || (hlc && !(hr && hc && hlr)) || (hlr && !(hr && hc && hlc)) || (hc && !hr))
    return 3;
  // One argument must be a range or a cell address, so a lone number gives code 2. This is the one
  // form that can return -1 for entire rows or columns.
  if (!hc) {
    if (ReadRangeArgument(row, fr, fc, lr, lc))
      return 0;
    int r, c;
    if (AsCellAddress(row, &r, &c)) {
      *fr = *lr = r;
      *fc = *lc = c;
      return 0;
    }
    return 2;
  }
  if (!hlr) {
    int r1, c1, r2, c2;
    // Two cell addresses are corners: "B2" and "D10" give rows 1 to 9 and columns 1 to 3.
    // Otherwise the pair is a row and a column, so 3 and "C" give the single cell at row 2, column
    // 2.
    if (AsCellAddress(row, &r1, &c1) && AsCellAddress(col, &r2, &c2)) {
      *fr = r1;
      *fc = c1;
      *lr = r2;
      *lc = c2;
      return 0;
    }
    if (WksArgToRowIndex(row, &r1) && WksArgToColumnIndex(col, &c1)) {
      *fr = *lr = r1;
      *fc = *lc = c1;
      return 0;
    }
    return 2;
  }
  // A failure part way may already have written some outputs, so callers must not use them after a
  // nonzero code.
  if (!WksArgToRowIndex(row, fr) || !WksArgToColumnIndex(col, fc) || !WksArgToRowIndex(lastRow, lr) ||
      !WksArgToColumnIndex(lastCol, lc))
    return 2;
  return 0;
}

// For nonzero codes: 0 would end in the default case as an internal error. Code 1 returns E_FAIL
// without a message, and the default reports one but still returns E_FAIL.
HRESULT CoordinateError(int code)
{
  switch (code) {
    case 1:
      return E_FAIL;
    case 2:
      return ReportAutomationError(19080, "row, column, or cell coordinate");
    case 3:
      return ReportAutomationError(19082, "row, column, or cell coordinate");
    case 4:
      return ReportAutomationError(19080, "range.  Range contains entire rows");
    case 5:
      return ReportAutomationError(19080, "range.  Range contains entire columns");
    default:
      ReportAutomationInternalError(__FILE__, __LINE__);
      return E_FAIL;
  }
}

bool ReadColumnArgument(const VARIANT& v, int* column, HRESULT* hr)
{
  LONG n;
  VARIANT value = Deref(v);
  // The -1 that stands for no column must be a number, not text. Text "-1" goes on to
  // WksArgToColumnIndex and is refused there.
  if (!IsArgumentPresent(value) || (value.vt != VT_BSTR && WksArgToLong(value, &n) && n == -1)) {
    *column = -1;
    return true;
  }
  int c;
  if (!WksArgToColumnIndex(value, &c)) {
    *hr = ReportAutomationError(19080, "column number");
    return false;
  }
  *column = c + 1;
  return true;
}

// ---- cell values -------------------------------------------------------------------------

HRESULT CellToVariant(HWND sheet, int row, int col, VARIANT* out)
{
  VariantClear(out);
  // numbers and empty cells need no text buffer
  if (E().wksGetCellType) {
    const int kind = E().wksGetCellType(sheet, row, col);
    if (kind == WKS_EMPTY)
      return S_OK;
    double d;
    if (kind == WKS_NUMBER && E().wksGetCell(sheet, row, col, &d, sizeof d) == WKS_NUMBER) {
      out->vt = VT_R8;
      out->dblVal = d;
      return S_OK;
    }
  }
  int length = E().wksGetCellTextLength(sheet, row, col);
  if (length < 0)
    length = 0;
  // room for the text and its ending zero
  char local[101];
  std::vector<char> block;
  char* buffer = local;
  int size = sizeof local;
  // A text of 100 characters plus its zero just fits the local buffer, and 101 need the block.
  // Both are also large enough for the double that a number cell writes into them.
  if (length + 1 > size) {
    try {
      block.resize(static_cast<size_t>(length) + 1);
    } catch (...) {
      return ReportAutomationError(19001);
    }
    buffer = block.data();
    size = static_cast<int>(block.size());
  }
  int type = E().wksGetCell(sheet, row, col, buffer, size);
  switch (type) {
    case WKS_EMPTY:
      return S_OK;
    case WKS_NUMBER: {
      double d;
      // Copied bytewise, since a character buffer need not be aligned for a double.
      std::memcpy(&d, buffer, sizeof d);
      out->vt = VT_R8;
      out->dblVal = d;
      return S_OK;
    }
    case WKS_TEXT:
      out->vt = VT_BSTR;
      // The length is bounded by the buffer, so a text without an ending zero is not read past its
      // end.
      out->bstrVal.assign(buffer, strnlen(buffer, static_cast<size_t>(size)));
      return S_OK;
    case -1:
      out->vt = VT_NULL;
      return E_FAIL;
    default:
      ReportAutomationInternalError(__FILE__, __LINE__);
      return E_FAIL;
  }
}

bool VariantToCell(HWND sheet, int row, int col, const VARIANT& v)
{
  // the common plain values without a copy
  switch (v.vt) {
    case VT_R8:
      return E().wksSetCell(sheet, row, col, &v.dblVal, WKS_NUMBER) != 0;
    case VT_I4: {
      double d = v.lVal;
      return E().wksSetCell(sheet, row, col, &d, WKS_NUMBER) != 0;
    }
    case VT_BSTR:
      return E().wksSetCell(sheet, row, col, v.bstrVal.c_str(), WKS_TEXT) != 0;
    case VT_EMPTY:
      return E().wksSetCell(sheet, row, col, nullptr, WKS_EMPTY) != 0;
    default:
      break;
  }
  VARIANT value = Deref(v);
  if (value.vt == VT_EMPTY)
    return E().wksSetCell(sheet, row, col, nullptr, WKS_EMPTY) != 0;
  if (value.vt == VT_NULL) {
    // A range of one cell, as clearing works on blocks.
    WksRange r{row, col, row, col};
    return E().wksDeleteCells(sheet, &r, WKS_DELETE_CLEAR) != 0;
  }
  VARIANT n;
  // Strings are kept out of the number conversion, so the text "12" stays text even when passed by
  // reference. A value that converts neither to a number nor to text makes the function answer
  // false.
  if (value.vt != VT_BSTR && VariantChangeType(&n, &value, 0, VT_R8) >= 0 && n.vt == VT_R8)
    return E().wksSetCell(sheet, row, col, &n.dblVal, WKS_NUMBER) != 0;
  VARIANT t;
  if (VariantChangeType(&t, &value, 0, VT_BSTR) >= 0 && t.vt == VT_BSTR)
    return E().wksSetCell(sheet, row, col, t.bstrVal.c_str(), WKS_TEXT) != 0;
  return false;
}

// An option string of "a=1" becomes "a=1;PromptForSheet=0". The addition is 17 characters, so the
// result is at most 1022 long; longer strings and other formats pass unchanged.
std::string AutomationFileOptions(const std::string& options, int engineFormat)
{
  if (engineFormat != WKS_FORMAT_EXCEL || options.size() > 1005)
    return options;
  return options.empty() ? std::string("PromptForSheet=0") : options + ";PromptForSheet=0";
}
