// The application's own commands and operations: opening a file by its
// kind (map documents, boundary and interchange files, data files), Print
// Setup, Close All, About, the maker's web pages and support mail, the
// update check, screen updating, the printer page and the interruption poll
// of long operations.
#pragma once

#include <functional>
#include <vector>

#include "afx/DocView.h"
#include "afx/Frame.h"
#include "afx/Input.h"

class CAppFileCommands;

// --- Entry points of the import and worksheet libraries ----------------------
//
// The boundary import and the worksheet documents belong to libraries of
// their own; they install their entry points here. Until one is installed,
// what needs it reports a message and opens nothing.

// Imports boundary or interchange files into the current map document;
// `direct`: without asking through the import dialog. False when nothing
// was imported.
using BoundaryImportEntry = std::function<bool(const std::vector<CString>& paths, int option, bool direct)>;
void SetBoundaryImportEntry(BoundaryImportEntry entry);
bool HasBoundaryImportEntry();

struct WorksheetEntryPoints {
  // Makes a worksheet document and reads the data file into it with the
  // format code; null on failure (nothing left open).
  std::function<CDocument*(const char* path, int option, int formatCode)> openWorksheetDocument;
  // Counts one more open of a worksheet document.
  std::function<void(CDocument*)> addOpenCount;
  // The worksheet documents now open, in the order they were opened.
  std::function<std::vector<CDocument*>()> documents;
  // The save question of a changed worksheet; false when cancelled.
  std::function<bool(CDocument*)> saveModified;
  // Closes a worksheet document without a question.
  std::function<void(CDocument*)> closeDocument;
  // The worksheet formats of the file dialogs ("description|pattern|" ...).
  std::function<CString()> dataFileFilter;
  // Forgets the cached lookup worksheets (ZIP, FIPS and city tables).
  std::function<void()> forgetLookupWorksheets;
  // Switches screen updating of a worksheet view's engine sheet.
  std::function<void(CView*, bool)> setSheetScreenUpdating;
};
void SetWorksheetEntryPoints(WorksheetEntryPoints entries);
// The Open command while a document window is active: the data-link side
// takes it for an active worksheet (reading into that worksheet) and
// answers true; false leaves the command to the ordinary Open.
void SetWorksheetOpenCommand(std::function<bool(CDocument* active)> command);
bool RunWorksheetOpenCommand(CDocument* active);
const WorksheetEntryPoints& GetWorksheetEntryPoints();

// Whether the path names a data file by its extension (without case):
// .dat .slk .csv .xls .wk1 .wk3 .wk4 .wks .wrk .wr1 .bna .bln .dbf .mdb .db
bool IsDataFileName(const char* path);
// The worksheet formats' filter text ("" until the worksheet library
// supplies one).
CString GetDataFileFilter();

// The Open command's filter: map documents, boundary and interchange files,
// the data files, all files.
CString GetOpenFileFilter();

// --- The mail links and web pages -------------------------------------------

// The settings in map.ini's "Loxmere" section that hold the addresses of
// commands 1152-1154 (web pages) and the support mail address.
const char* WebPageSettingName(UINT command);  // null for another command
constexpr const char kSupportMailSetting[] = "SupportMail";

// The mail link of commands 1155-1157: "mailto:" + address + subject and
// body, the support text with its spaces written as "%20". Characters that
// would end or change the link ('%', '&', '#', '?', '+', '"', line breaks,
// bytes outside printable ASCII) are percent-encoded as well.
CString BuildSupportMailLink(UINT command, const char* address, const char* supportInfo);
// Whether text is a plain mail address (letters, digits and ._%+- around
// one '@'): nothing in it can add to or change the link.
bool IsPlainMailAddress(const char* address);

// --- The message queue of the interruption poll -----------------------------

// The user-interface thread's queue as PollOperationInterrupt sees it.
class COperationInputQueue {
 public:
  virtual ~COperationInputQueue() = default;
  // Whether input (keyboard or mouse) is waiting.
  virtual bool HasInput() = 0;
  // Removes the next message; false when the queue is empty.
  virtual bool Take(MSG& msg) = 0;
  virtual void Dispatch(const MSG& msg) = 0;
  virtual void TranslateAndDispatch(const MSG& msg) = 0;
};
// Installs the queue (null: none, so no input is ever waiting). Returns the
// one it replaces.
COperationInputQueue* SetOperationInputQueue(COperationInputQueue* queue);

// The running program's queue: the window system's input held back while a
// long operation polls (painting and timers run meanwhile), each message
// delivered to its window or dropped as the poll decides.
class CHeldInputQueue : public COperationInputQueue {
 public:
  bool HasInput() override { return m_held.Collect(); }
  bool Take(MSG& msg) override { return m_held.Take(msg); }
  void Dispatch(const MSG&) override { m_held.Deliver(); }
  void TranslateAndDispatch(const MSG&) override { m_held.Deliver(); }

 private:
  CHeldInput m_held;
};

// The poll of the status-bar gauges in the running program: the operation
// belongs to the main frame's active view.
bool PollActiveViewInterrupt();

// Called by long operations between steps; `owner` is the window the
// operation belongs to (a map view makes clicks and keys into it dropped).
// Esc opens dialog 507: Abort gives true, Continue goes on.
bool PollOperationInterrupt(const CObject* owner);

// --- The commands -----------------------------------------------------------

class CAppCommands : public CCmdTarget {
 public:
  explicit CAppCommands(CAppFileCommands* files);
  ~CAppCommands() override;

  // The shell, the recent-file list, drag and drop and automation open
  // here. With the opened-by-shell-command flag set: clears it and gives
  // the first open map document, else the first worksheet, opening nothing.
  CDocument* OpenDocumentFile(const char* path);
  // Missing: 5015 with the path, null. ".vkb"/".vki": a new map document
  // with the file imported. A data file: a worksheet document. Others: the
  // map template's open.
  CDocument* OpenFileByType(const char* path, int option);
  bool m_openedByShellCommand = false;

  // Close All: every map document and then every worksheet is offered for
  // saving (Cancel stops it), then all are closed and the lookup worksheets
  // forgotten.
  bool CloseAll();

  bool GetScreenUpdating() const { return m_screenUpdating; }
  // When the value changes: every worksheet view's sheet is told, and with
  // updating on every map view is invalidated.
  void SetScreenUpdating(bool on);
  void InvalidateMapViews();
  // The printer's orientation and paper for a page of width x height
  // logical units (g_logPerInch per inch).
  void SetPrinterPage(bool landscape, int width, int height);

  // The pages and mail links: opened with the desktop (an address that is
  // missing or not a web or mail address is reported and nothing opens).
  void OnWebPage(UINT id);
  void OnMailLink(UINT id);
  void OnFilePrintSetup();
  void OnCloseAll() { CloseAll(); }
  void OnAppExit();
  void OnAppAbout();
  void OnCheckForUpdate();
  void OnUpdateCheckForUpdate(CCmdUI* pCmdUI);

  CAppFileCommands* GetFileCommands() const { return m_pFiles; }

 private:
  CString ReadMapIniSetting(const char* key) const;
  CAppFileCommands* m_pFiles;
  bool m_screenUpdating = true;
  DECLARE_MESSAGE_MAP()
};

// The application's commands of the run (null before start-up makes them).
CAppCommands* GetAppCommands();
void SetAppCommands(CAppCommands* commands);

// The update check behind Check for Update: does nothing in this program.
void CheckForUpdate(int mode);
