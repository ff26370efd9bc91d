/*
 * Carries out the application-wide commands: opening files by type, closing, printer setup, web
 * and mail links and the About box, together with the poll that lets the user break off a long
 * operation. An open request comes from the file commands through the m_openFile hook to
 * OpenDocumentFile and on to OpenFileByType, which chooses the importer by extension. Boundary
 * import and worksheets are reached through entry points kept in file-level variables, so their
 * setters must run before such files can be opened. Missing files and settings are reported as
 * 5015, unusable ones as 5012.
 */
#include "app/AppCommands.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "afx/PrinterPaper.h"
#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Printing.h"
#include "afx/Shell.h"
#include "afx/WinApp.h"
#include "app/AboutBox.h"
#include "app/DocTemplates.h"
#include "base/Utilities.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "win/files.h"
#include "win/memory.h"

namespace {
BoundaryImportEntry g_boundaryImport;
WorksheetEntryPoints g_worksheets;
COperationInputQueue* g_inputQueue = nullptr;
CAppCommands* g_appCommands = nullptr;

// Gives the file name's part from its last dot on, dot included, or "" without one. The slash is
// found first so that a dot in a folder name does not count: "maps.v2/plan" gives "",
// "maps.v2/plan.VKB" gives ".VKB". A found extension points into path and lives no longer than it.
const char* ExtensionOf(const char* path)
{
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : "";
}

// A file of a kind that this program cannot open yet: the message names the
// file and says so (these branches give way to the imports as they come).
void ReportCannotOpenYet(const char* path, const char* kind)
{
  CString text;
  text.Format("%s (%s cannot be opened yet)", path, kind);
  SET_ERRLOC();
  ReportError(5012, static_cast<const char*>(text));
}

// Both texts are already percent-encoded and are copied into the link as they are; sending them
// through the escaping loop of BuildSupportMailLink would turn "%20" into "%2520".
struct MailText {
  UINT command;
  const char* subject;
  const char* closing;
};
const MailText kMailTexts[] = {
    {1155, "?subject=Loxmere%207:%20Problem%20Report&body=", "%0A%0AI've%20encountered%20a%20problem."},
    {1156, "?subject=Loxmere%207:%20Suggestion&body=", "%0A%0AI%20have%20a%20suggestion."},
    {1157, "?subject=Loxmere%207:%20Information%20Request&body=", "%0A%0APlease%20send%20information%20on"},
};
}  // namespace

void SetBoundaryImportEntry(BoundaryImportEntry entry) { g_boundaryImport = std::move(entry); }
bool HasBoundaryImportEntry() { return static_cast<bool>(g_boundaryImport); }
void SetWorksheetEntryPoints(WorksheetEntryPoints entries) { g_worksheets = std::move(entries); }

namespace {
std::function<bool(CDocument*)> g_worksheetOpen;
}
void SetWorksheetOpenCommand(std::function<bool(CDocument* active)> command) { g_worksheetOpen = std::move(command); }
// Each test guards the next, so without an active document or a registered command the result is
// false and nothing is called.
bool RunWorksheetOpenCommand(CDocument* active) { return active && g_worksheetOpen && g_worksheetOpen(active); }
const WorksheetEntryPoints& GetWorksheetEntryPoints() { return g_worksheets; }

bool IsDataFileName(const char* path)
{
  if (!path)
    return false;
  const char* ext = ExtensionOf(path);
  if (!*ext)
    return false;
  static const char* const kDataExtensions[] = {".dat", ".slk", ".csv", ".xls", ".wk1", ".wk3", ".wk4", ".wks",
                                                ".wrk", ".wr1", ".bna", ".bln", ".dbf", ".mdb", ".db"};
  for (const char* known : kDataExtensions)
    if (strcasecmp(ext, known) == 0)
      return true;
  return false;
}

CString GetDataFileFilter() { return g_worksheets.dataFileFilter ? g_worksheets.dataFileFilter() : CString(); }

CString GetOpenFileFilter()
{
  CString filter = "Loxmere Files (*.vkm)|*.vkm|";
  filter += "Veltmark Boundary Files (*.vkb)|*.vkb|";
  filter += "Veltmark Interchange Files (*.vki)|*.vki|";
  // The filter is a chain of "name|pattern|" pairs closed by a second bar. The data part must
  // therefore be whole pairs ending in one bar, or empty, or the entries after it shift.
  filter += GetDataFileFilter();
  filter += "All Files (*.*)|*.*||";
  return filter;
}

// --- Mail links --------------------------------------------------------------

const char* WebPageSettingName(UINT command)
{
  switch (command) {
    case 1152: return "HomePage";
    case 1153: return "ProductPage";
    case 1154: return "QuestionsPage";
    default: return nullptr;
  }
}

// Accepts letters, digits and the marks "._%+-" around exactly one @ that is neither first nor
// last: "a@b" passes, "a@" and "a@b@c" do not. OnMailLink relies on this because the address goes
// into the link unescaped, where a question mark or ampersand would be read as link syntax.
bool IsPlainMailAddress(const char* address)
{
  if (!address || !*address)
    return false;
  int ats = 0;
  size_t n = std::strlen(address);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    if (c == '@')
      ++ats;
    else if (!std::isalnum(c) && !std::strchr("._%+-", c))
      return false;
  }
  return ats == 1 && address[0] != '@' && address[n - 1] != '@';
}

CString BuildSupportMailLink(UINT command, const char* address, const char* supportInfo)
{
  const MailText* text = nullptr;
  for (const MailText& t : kMailTexts)
    if (t.command == command)
      text = &t;
  if (!text)
    return CString();
  std::string link = "mailto:";
  link += address ? address : "";
  link += text->subject;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = supportInfo ? supportInfo : ""; *p; ++p) {
    // Unsigned, so that a byte above 0x7F gives a table index from 0 to 15 below and not a
    // negative one.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ') {
      link += "%20";
    } else if (c < 0x21 || c > 0x7E || std::strchr("%&#?+\"", c)) {
      // The high and low halves of the byte give the two digits: a line feed, 0x0A, becomes "%0A"
      // and an ampersand, 0x26, becomes "%26". A bare ampersand would end the body field early.
      link += '%';
      link += kHex[c >> 4];
      link += kHex[c & 15];
    } else {
      link += static_cast<char>(c);
    }
  }
  link += text->closing;
  return CString(link.c_str());
}

// --- Interruption poll -------------------------------------------------------

COperationInputQueue* SetOperationInputQueue(COperationInputQueue* queue)
{
  // Only the pointer is swapped, so the queue must outlive its time here. Putting the returned one
  // back afterwards lets operations nest; null turns polling off.
  COperationInputQueue* old = g_inputQueue;
  g_inputQueue = queue;
  return old;
}

// Drains the waiting input during a long operation and returns true only when the user cancels in
// dialog 507. Some messages are dropped on purpose, so that clicks and keys cannot start other
// work halfway through; the owner decides how strict this is.
bool PollOperationInterrupt(const CObject* owner)
{
  COperationInputQueue* queue = g_inputQueue;
  if (!queue || !queue->HasInput())
    return false;
  const bool mapView = CMapApp::IsMapView(owner);
  MSG msg{};
  while (queue->Take(msg)) {
    switch (msg.message) {
      case WM_NCMOUSEMOVE:
      case WM_NCRBUTTONDOWN:
      case WM_NCRBUTTONUP:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_SYSKEYUP:
        break;
      case WM_NCLBUTTONDOWN:
        // Of the left presses on the window frame only the minimize button's is passed on.
        if (msg.wParam == HTMINBUTTON)
          queue->Dispatch(msg);
        break;
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_NCLBUTTONDBLCLK:
      case WM_MOUSEMOVE:
      case WM_KEYUP:
      case WM_CHAR:
        // With a map view as owner this input is swallowed; with another owner it goes to its
        // window.
        if (!mapView)
          queue->Dispatch(msg);
        break;
      case WM_KEYDOWN:
        if (msg.wParam == VK_ESCAPE) {
          EnsureProgramDialogs();
          CDialog dlg(507, AfxGetMainWnd());
          // Returning here leaves the messages not yet taken in the queue. Another answer than
          // IDCANCEL continues the loop and so the operation.
          if (dlg.DoModal() == IDCANCEL)
            return true;  // Abort
        }
        break;
      case WM_SYSKEYDOWN:
        if (msg.wParam == VK_TAB || msg.wParam == VK_MENU || msg.wParam == VK_ESCAPE)
          queue->Dispatch(msg);
        break;
      default:
        queue->TranslateAndDispatch(msg);
        break;
    }
  }
  return false;
}

bool PollActiveViewInterrupt()
{
  CWnd* main = AfxGetMainWnd();
  auto* frame = dynamic_cast<CFrameWnd*>(main);
  // Without a main frame the poll still runs, with a null owner.
  return PollOperationInterrupt(frame ? frame->GetActiveView() : nullptr);
}

// --- Commands ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAppCommands, CCmdTarget)
ON_COMMAND(57606, OnFilePrintSetup)
ON_COMMAND(1007, OnCloseAll)
ON_COMMAND(57665, OnAppExit)
ON_COMMAND(57664, OnAppAbout)
ON_COMMAND_RANGE(1152, 1154, OnWebPage)
ON_COMMAND_RANGE(1155, 1157, OnMailLink)
ON_COMMAND(1158, OnCheckForUpdate)
ON_UPDATE_COMMAND_UI(1158, OnUpdateCheckForUpdate)
END_MESSAGE_MAP()

CAppCommands* GetAppCommands() { return g_appCommands; }
void SetAppCommands(CAppCommands* commands) { g_appCommands = commands; }

CAppCommands::CAppCommands(CAppFileCommands* files) : m_pFiles(files)
{
  // The hook captures this object, so the destructor has to clear it, and the file commands must
  // still exist at that point.
  if (m_pFiles)
    m_pFiles->m_openFile = [this](const char* path) { return OpenDocumentFile(path); };
}

CAppCommands::~CAppCommands()
{
  if (m_pFiles)
    m_pFiles->m_openFile = nullptr;
  // Another object may have been registered since, and its registration must stay.
  if (g_appCommands == this)
    g_appCommands = nullptr;
}

CDocument* CAppCommands::OpenDocumentFile(const char* path)
{
  // The flag works once: the first call after it is set ignores path and returns the first open
  // document, with map documents before worksheets, so that file is not opened a second time.
  // Later calls open by type.
  if (m_openedByShellCommand) {
    m_openedByShellCommand = false;
    if (m_pFiles) {
      std::vector<CDocument*> docs = m_pFiles->Documents();
      if (!docs.empty())
        return docs.front();
    }
    std::vector<CDocument*> sheets = g_worksheets.documents ? g_worksheets.documents() : std::vector<CDocument*>();
    return sheets.empty() ? nullptr : sheets.front();
  }
  return OpenFileByType(path, 0);
}

CDocument* CAppCommands::OpenFileByType(const char* path, int option)
{
  struct stat st;
  // The file must exist before its type is looked at, so a null or missing path gives 5015
  // whatever its extension.
  if (!path || stat(path, &st) != 0) {
    SET_ERRLOC();
    ReportError(5015, path ? path : "");
    return nullptr;
  }
  const char* ext = ExtensionOf(path);
  if (strcasecmp(ext, ".vkb") == 0 || strcasecmp(ext, ".vki") == 0) {
    if (!g_boundaryImport) {
      ReportCannotOpenYet(path, "boundary files");
      return nullptr;
    }
    if (!m_pFiles)
      return nullptr;
    CDocument* doc = m_pFiles->FileNew();
    if (!doc)
      return nullptr;
    CView* view = m_pFiles->GetDocumentView(doc);
    bool imported = false;
    try {
      // The scope makes the new document current for the import and ends with the try block, also
      // when the importer throws. A view that is not a map view is passed as null.
      CurrentDocScope scope(doc, CMapApp::IsMapView(view) ? view : nullptr);
      imported = g_boundaryImport(std::vector<CString>{CString(path)}, option, true);
    } catch (CException* e) {
      ReportException(e, true);
      imported = false;
    }
    // A refused import and a thrown one meet here, so neither leaves an empty document open.
    if (!imported) {
      // nothing came in: the new document goes again
      m_pFiles->DiscardDocument(doc);
      return nullptr;
    }
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
      if (CView* v = doc->GetNextView(pos); v && v->GetSafeHwnd())
        v->Invalidate();
    return doc;
  }
  if (IsDataFileName(path)) {
    if (!g_worksheets.openWorksheetDocument) {
      ReportCannotOpenYet(path, "worksheets");
      return nullptr;
    }
    CDocument* sheet = g_worksheets.openWorksheetDocument(path, option, 3);
    // Counted only after the sheet has really opened; a null sheet goes back to the caller
    // uncounted.
    if (sheet && g_worksheets.addOpenCount)
      g_worksheets.addOpenCount(sheet);
    return sheet;
  }
  if (strcasecmp(ext, ".shp") == 0) {
    ReportCannotOpenYet(path, "shapefiles");
    return nullptr;
  }
  // Any other extension, or none, is left to the file commands' own opening.
  return m_pFiles ? m_pFiles->OpenDocumentFile(path) : nullptr;
}

bool CAppCommands::CloseAll() { return m_pFiles ? m_pFiles->CloseAll() : false; }

void CAppCommands::SetScreenUpdating(bool on)
{
  // Repeating the current state does nothing, which spares the views a needless repaint. Calls do
  // not nest: one call with true undoes any number with false.
  if (on == m_screenUpdating)
    return;
  m_screenUpdating = on;
  auto each = [on](CDocument* doc) {
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
      CView* view = doc->GetNextView(pos);
      if (CMapApp::IsMapView(view)) {
        // Map views need action only when updating comes back, to draw what changed meanwhile;
        // worksheet views are told of both changes.
        if (on && view->GetSafeHwnd())
          view->Invalidate();
      } else if (g_worksheets.setSheetScreenUpdating) {
        g_worksheets.setSheetScreenUpdating(view, on);
      }
    }
  };
  if (m_pFiles)
    for (CDocument* doc : m_pFiles->Documents())
      each(doc);
  if (g_worksheets.documents)
    for (CDocument* sheet : g_worksheets.documents())
      each(sheet);
}

void CAppCommands::InvalidateMapViews()
{
  if (!m_pFiles)
    return;
  // Covers the views of the file commands' documents without testing their kind; documents known
  // only to the worksheet entry points are not reached.
  for (CDocument* doc : m_pFiles->Documents())
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
      if (CView* view = doc->GetNextView(pos); view && view->GetSafeHwnd())
        view->Invalidate();
}

void CAppCommands::SetPrinterPage(bool landscape, int width, int height)
{
  if (!AfxUpdatePrinterSelection())
    return;
  AfxPrinterSelection& sel = AfxGetPrinterSelection();
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(sel.hDevMode));
  if (!dm)
    return;
  // dmFields marks which members are valid, so a printer setting without orientation is left as it
  // is.
  if (dm->dmFields & DM_ORIENTATION)
    dm->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // logical units -> thousandths of an inch -> tenths of a millimetre
  const int perInch = g_logPerInch > 0 ? g_logPerInch : 1000000;
  // With 1000000 units to the inch, a width of 8500000 becomes 8500 thousandths and, times 0.254,
  // 2159 tenths of a millimetre, the 215.9 mm of Letter paper.
  const long w = std::lround(MulDiv(width, 1000, perInch) * 0.254);
  const long h = std::lround(MulDiv(height, 1000, perInch) * 0.254);
  // From here on dm must not be used; CPrinterPaper works from the handles.
  GlobalUnlock(sel.hDevMode);
  // the printer's own paper of that size, else a custom size
  CPrinterPaper paper(sel.hDevMode, sel.hDevNames);
  paper.SetPaperDimensions(w, h);
  paper.Unlock();
  SetFpuControlWord();
}

CString CAppCommands::ReadMapIniSetting(const char* key) const
{
  // Holds 1023 characters and the end mark; a longer value is cut. No ini path and no such key
  // both give an empty string, which the callers report as a missing setting.
  char buffer[1024] = {0};
  if (g_app.m_mapIniPath.IsEmpty())
    return CString();
  GetPrivateProfileStringA("Loxmere", key, "", buffer, sizeof buffer, g_app.m_mapIniPath);
  return CString(buffer);
}

void CAppCommands::OnWebPage(UINT id)
{
  const char* setting = WebPageSettingName(id);
  if (!setting)
    return;
  CString address = ReadMapIniSetting(setting);
  if (address.IsEmpty()) {
    SET_ERRLOC();
    ReportError(5015, setting);
    return;
  }
  // Only web addresses: the setting must not make the command open a file
  // or start another program.
  const char* a = address;
  if (strncasecmp(a, "http://", 7) != 0 && strncasecmp(a, "https://", 8) != 0) {
    SET_ERRLOC();
    ReportError(5012, a);
    return;
  }
  // As with ShellExecute, a result of 32 or less means failure.
  if (AfxShellOpenUrl(a) <= 32) {
    SET_ERRLOC();
    ReportError(5012, a);
  }
}

void CAppCommands::OnMailLink(UINT id)
{
  CString address = ReadMapIniSetting(kSupportMailSetting);
  if (address.IsEmpty()) {
    SET_ERRLOC();
    ReportError(5015, kSupportMailSetting);
    return;
  }
  // Checked before the link is built, since BuildSupportMailLink copies the address unchanged.
  if (!IsPlainMailAddress(address)) {
    SET_ERRLOC();
    ReportError(5012, static_cast<const char*>(address));
    return;
  }
  CString link = BuildSupportMailLink(id, address, GetSupportInfoText());
  if (link.IsEmpty())
    return;
  if (AfxShellOpenUrl(link) <= 32) {
    SET_ERRLOC();
    ReportError(5012, static_cast<const char*>(link));
  }
}

void CAppCommands::OnFilePrintSetup() { AfxDoPrintSetup(AfxGetMainWnd()); }

// Exit takes the road of the frame's close button: the save questions, the
// settings written back, the end of the program.
void CAppCommands::OnAppExit()
{
  // SendMessage returns only after the window has dealt with the close, so the questions are
  // answered by then.
  if (CWnd* main = AfxGetMainWnd())
    main->SendMessage(WM_CLOSE);
}

void CAppCommands::OnAppAbout()
{
  CAboutDlg about(AfxGetMainWnd());
  about.DoModal();
}

void CheckForUpdate(int) {}

void CAppCommands::OnCheckForUpdate() { CheckForUpdate(0); }

void CAppCommands::OnUpdateCheckForUpdate(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
