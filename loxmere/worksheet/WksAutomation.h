// The worksheet library's automation objects and what they share: one
// document object per sheet and one window object per view, registered by
// window handle while the host keeps them; ranges, windows collections and
// statistics made on request and held as dependants of their document; the
// call scope around every member; failures as error information; deferred
// closes; and the conventions for addresses, coordinates and cell values.
// Coordinates inside the objects are 0-based (a first row of -1: entire
// columns, a first column of -1: entire rows); the interfaces count from 1.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/com.h"
#include "win/types.h"

extern const IID IID_IInternalWksDocument;
extern const IID IID_IWksWindows;
extern const IID IID_IInternalWksWindow;
extern const IID IID_IWksRange;
extern const IID IID_IWksCellFormat;
extern const IID IID_IWksPageSetup;
extern const IID IID_IWksStatistics;

// The type information of the objects: the program's worksheet interfaces
// (IWksRange, IWksStatistics and their enumerations) and the library's own
// ones, read once.
const TypeLibrary& WksAutomationTypeLibrary();
// The text of the program's worksheet interfaces (its type library adds it).
const char* WksAutomationTypeLibraryText();

// ---- entry points of the host ----------------------------------------------
// Without a host object these make nothing and answer true.
bool CreateWksDocumentAutomationObject(HWND sheet);
// Whether the object was destroyed (false when none is registered).
bool ReleaseWksDocumentAutomationObject(HWND sheet);
bool CreateWksWindowAutomationObject(HWND view, HWND sheet);
bool ReleaseWksWindowAutomationObject(HWND view);
// The document object of a sheet window, else the window object of a view
// window, as its dual interface; null when neither is registered.
IDispatch* GetWksAutomationObject(HWND window, bool addRef);

// ---- the call scope and failures ------------------------------------------
class CWksAutoObject;

// Opened at the start of every member, closed on every way out: drops any
// pending error information and brackets the call with the host's
// BeginCall and EndCall.
class WksAutomationCallScope {
 public:
  explicit WksAutomationCallScope(CWksAutoObject* object);
  ~WksAutomationCallScope();
  WksAutomationCallScope(const WksAutomationCallScope&) = delete;
  WksAutomationCallScope& operator=(const WksAutomationCallScope&) = delete;

 private:
  CWksAutoObject* m_previous;
};

// Reports a message of the library (id 0: the first argument is the whole
// text) and, when no error information is pending, makes the running
// object's: DISP_E_EXCEPTION.
HRESULT ReportAutomationError(int id, ...);
// An internal error (19000 with the place): DISP_E_EXCEPTION.
HRESULT ReportAutomationInternalError(const char* file, int line);
#define WKS_AUTO_INTERNAL() ReportAutomationInternalError(__FILE__, __LINE__)
// The result of an exception caught in a member.
HRESULT AutomationExceptionResult();
// The failure of a call whose work reported its own message (a refused
// save): that message as the call's error, unless one is already set.
HRESULT CarryLastWksReport();
// Saves a sheet for a script: the name (at most 255 bytes) and options (at
// most 511) checked, an empty one counting as none, the automation format
// code mapped to the engine's (-3: from the name, else the sheet's own) and
// refused when the engine cannot write it, then the host's save. S_OK, or
// DISP_E_EXCEPTION with the reason as error information: "Invalid ..." for
// an argument, 19093 for a format that is read only, the message the save
// itself reported (then `reported` is set) or else 19087.
HRESULT SaveWksSheetAs(HWND sheet, const std::string& fileName, const std::string& options, long automationFormat,
                       bool* reported = nullptr);

// ---- the objects ------------------------------------------------------------
class CWksAutoDocument;

// The base of the library's automation objects: one dual interface,
// ISupportErrorInfo for it alone, the error source of its class.
class CWksAutoObject : public CDispatchBase {
 public:
  CWksAutoObject(const DispatchTable* table, const char* errorSource);
  HRESULT QueryInterface(REFIID iid, void** object) override;
  // The generic Invoke; a failed call's code, as the program's own objects
  // give it to their clients: the message number (the low word of the help
  // context) in wCode, scode then 0.
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
  // Makes the thread's error information: the class's source, the text and,
  // with a help context, the library's help file.
  virtual void ReportErrorInfo(const char* text, DWORD helpContext);
  // The object's own disconnect (its clients cut off; the document and
  // window objects also drop the registry's reference).
  virtual void DisconnectObject();
  // Runs a member inside the call scope, every exception caught.
  template <class F>
  HRESULT Run(F&& body)
  {
    WksAutomationCallScope scope(this);
    try {
      return body();
    } catch (...) {
      return AutomationExceptionResult();
    }
  }

 protected:
  ~CWksAutoObject() override;
  std::string m_errorSource;
};

// Ranges, collections and statistics: held as dependants of their document
// object, each holding one reference on it.
class CWksAutoDependant : public CWksAutoObject {
 public:
  CWksAutoDependant(const DispatchTable* table, const char* errorSource, CWksAutoDocument* document);
  CWksAutoDocument* Document() const { return m_document; }
  // Entered in the document's list (false: the caller releases the object).
  bool Attach();

 protected:
  ~CWksAutoDependant() override;
  CWksAutoDocument* m_document;
  bool m_attached = false;
};

class CWksAutoWindow;

class CWksAutoDocument final : public CWksAutoObject {
 public:
  explicit CWksAutoDocument(HWND sheet);
  HWND Sheet() const { return m_sheet; }
  ULONG Release() override;
  // Cuts the windows, the dependants and itself off and drops the
  // registry's reference.
  void DisconnectObject() override;
  // Close without the save: the closing flag, the dependants released, the
  // windows and itself cut off (the registry keeps its reference).
  void CutOff();
  bool Closing() const { return m_closing; }
  void SetClosing() { m_closing = true; }
  bool AddDependant(CWksAutoDependant* d);
  void RemoveDependant(CWksAutoDependant* d);
  const std::vector<CWksAutoWindow*>& Windows() const { return m_windows; }
  void AddWindow(CWksAutoWindow* w) { m_windows.push_back(w); }
  void RemoveWindow(CWksAutoWindow* w);
  size_t DependantCount() const { return m_dependants.size(); }

  // IInternalWksDocument
  HRESULT get_Name(BSTR* out);
  HRESULT get_Application(IDispatch** out);
  HRESULT get_Parent(IDispatch** out);
  HRESULT get_FullName(BSTR* out);
  HRESULT get_Path(BSTR* out);
  HRESULT get_Saved(VARIANT_BOOL* out);
  HRESULT get_Windows(IDispatch** out);
  HRESULT Activate();
  HRESULT get_UsedRange(IDispatch** out);
  HRESULT get_DefaultColumnWidth(double* out);
  HRESULT put_DefaultColumnWidth(double value);
  HRESULT get_DefaultRowHeight(double* out);
  HRESULT put_DefaultRowHeight(double value);
  HRESULT get_DefaultFormat(IDispatch** out);
  HRESULT get_PageSetup(IDispatch** out);
  HRESULT Close(VARIANT_BOOL saveChanges);
  HRESULT Save(VARIANT_BOOL* out);
  HRESULT SaveAs(const BSTR& fileName, const BSTR& options, LONG fileFormat, VARIANT_BOOL* out);
  HRESULT PrintOut(LONG fromPage, LONG toPage, LONG copies, VARIANT_BOOL collate, const BSTR& selection,
                   const BSTR& printerName, const BSTR& printToFileName);
  HRESULT Merge(const BSTR& fileName, LONG row, const VARIANT& col, const BSTR& options, LONG fileFormat,
                VARIANT_BOOL* out);
  HRESULT Transform(LONG firstRow, LONG lastRow, const BSTR& equation, VARIANT_BOOL* out);
  HRESULT Cells(const VARIANT& row, const VARIANT& col, const VARIANT& lastRow, const VARIANT& lastCol,
                IDispatch** out);
  HRESULT Rows(const VARIANT& row1, const VARIANT& row2, IDispatch** out);
  HRESULT Columns(const VARIANT& col1, const VARIANT& col2, IDispatch** out);
  HRESULT TransformEx(LONG firstRow, LONG lastRow, const BSTR& equation, VARIANT_BOOL emptyAsZero, VARIANT_BOOL* out);
  HRESULT Reserved();
  HRESULT ImportDatabase(const BSTR& connection, const BSTR& sql, LONG row, const VARIANT& col, VARIANT_BOOL* out);
  HRESULT TransformEx2(LONG method, const VARIANT& rangeMin, const VARIANT& rangeMax, const BSTR& equation,
                       VARIANT_BOOL emptyAsZero, VARIANT_BOOL* out);

 private:
  ~CWksAutoDocument() override;
  HWND m_sheet;
  bool m_closing = false;
  bool m_registered = true;
  std::vector<CWksAutoDependant*> m_dependants;
  std::vector<CWksAutoWindow*> m_windows;
};

class CWksAutoWindow final : public CWksAutoObject {
 public:
  CWksAutoWindow(HWND view, CWksAutoDocument* document);
  HWND View() const { return m_view; }
  CWksAutoDocument* Document() const { return m_document; }
  void ForgetDocument() { m_document = nullptr; }
  ULONG AddRef() override;
  ULONG Release() override;
  // Drops the registry's reference and, still referenced, cuts the clients off.
  void DisconnectObject() override;

  // IInternalWksWindow
  HRESULT get_Caption(BSTR* out);
  HRESULT get_Application(IDispatch** out);
  HRESULT get_Parent(IDispatch** out);
  HRESULT get_Selection(VARIANT* out);
  HRESULT put_Selection(const VARIANT& value);
  HRESULT get_ActiveCell(IDispatch** out);
  HRESULT put_ActiveCell(const VARIANT& value);
  HRESULT get_Left(LONG* out);
  HRESULT put_Left(LONG value);
  HRESULT get_Width(LONG* out);
  HRESULT put_Width(LONG value);
  HRESULT get_Top(LONG* out);
  HRESULT put_Top(LONG value);
  HRESULT get_Height(LONG* out);
  HRESULT put_Height(LONG value);
  HRESULT get_LeftColumn(LONG* out);
  HRESULT put_LeftColumn(const VARIANT& value);
  HRESULT get_TopRow(LONG* out);
  HRESULT put_TopRow(LONG value);
  HRESULT Activate();
  HRESULT Close(VARIANT_BOOL saveChanges);

 private:
  ~CWksAutoWindow() override;
  HRESULT GetEdge(int which, LONG* out);
  HRESULT SetEdge(int which, LONG value);
  HRESULT ScrollTo(int row, int column);
  HWND m_view;
  CWksAutoDocument* m_document;
  bool m_registered = true;
};

// A new range of the document over (a, b, c, d) = (row, column, row,
// column), ordered; a last row or column of -1 is the sheet's largest. Null
// after 19001 (reported).
IDispatch* MakeWksRange(CWksAutoDocument* document, int a, int b, int c, int d);
// A new windows collection of the document (null: out of memory).
IDispatch* MakeWksWindows(CWksAutoDocument* document, size_t position = 0);
class CWnd;
// The statistics object over a results sheet window it then owns (null:
// none made, the window stays the caller's).
IDispatch* CreateWksStatisticsObject(CWksAutoDocument* owner, CWnd* results, uint32_t flags);
// The formatting of a block (corners ordered, a last side of -1 the sheet's
// largest; a first side of -1 entire columns or rows) and the document's
// page setup; null when not made.
IDispatch* CreateWksCellFormatObject(CWksAutoDocument* owner, int firstRow, int firstCol, int lastRow, int lastCol);
IDispatch* CreateWksPageSetupObject(CWksAutoDocument* owner);

// The worksheet document class: its class object (a new document made by
// the host) and its registration by the library's script, run only when
// both ProgIDs of the start-up block are set.
IClassFactory* NewWksDocumentClassFactory();
bool RegisterWksDocumentClass(bool registering, const std::string& modulePath, std::string* error);

// Deferred closes through the host, run after the current call returns.
bool PostCloseSheetDocument(HWND sheet);
bool PostCloseSheetWindow(HWND view);

// The registry (tests look into it).
std::map<HWND, CWksAutoDocument*>& WksDocumentObjects();
std::map<HWND, CWksAutoWindow*>& WksWindowObjects();

// ---- conversions and addresses ---------------------------------------------
// Absent: empty or the missing-argument error value.
bool IsArgumentPresent(const VARIANT& v);
bool WksArgToText(const VARIANT& v, std::string* text);
bool WksArgToNumber(const VARIANT& v, double* value);
bool WksArgToLong(const VARIANT& v, LONG* value);
bool WksArgToBool(const VARIANT& v, bool* value);
// n − 1 within the sheet's rows.
bool WksArgToRowIndex(const VARIANT& v, int* row);
// n − 1, or column letters, within the sheet's columns.
bool WksArgToColumnIndex(const VARIANT& v, int* column);

// "B12": the column letters and the row number (0-based results).
bool ParseCellAddress(const char* text, int* row, int* column);
// "B2:D10", "B:D", "2:10" (rows and columns each in order; entire sides -1).
bool ParseRangeAddress(const char* text, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
// A range object of the library or a range address.
bool ReadRangeArgument(const VARIANT& v, int* firstRow, int* firstCol, int* lastRow, int* lastCol);

// Coordinate arguments: 0 on success, else a code (2 invalid, 3 missing,
// 4 the range holds entire rows, 5 entire columns).
int ReadRowsPair(const VARIANT& row1, const VARIANT& row2, int* first, int* last);
int ReadColumnsPair(const VARIANT& col1, const VARIANT& col2, int* first, int* last);
int ReadCellsArguments(const VARIANT& row, const VARIANT& col, const VARIANT& lastRow, const VARIANT& lastCol,
                       int* firstRowOut, int* firstColOut, int* lastRowOut, int* lastColOut);
// The result of a code: 1 E_FAIL, 2..5 their messages, others internal.
HRESULT CoordinateError(int code);
// A single column argument: absent or -1 gives -1, else the 1-based column
// number; false after 19080 "column number" (reported).
bool ReadColumnArgument(const VARIANT& v, int* column, HRESULT* hr);

// A cell as a VARIANT: S_OK, or the failure (reported where the library
// reports it; a failed read is E_FAIL without a message).
HRESULT CellToVariant(HWND sheet, int row, int col, VARIANT* out);
// A VARIANT into a cell: empty empties it, null clears it, a value that is
// no string and becomes a number is a number, everything else text.
bool VariantToCell(HWND sheet, int row, int col, const VARIANT& value);

// The options of a file an automation member reads: "PromptForSheet=0"
// added for Excel workbooks while the string is at most 1005 characters.
std::string AutomationFileOptions(const std::string& options, int engineFormat);

