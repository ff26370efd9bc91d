/*
 * Runs the application object's life: start-up, message and command routing, stored profile values
 * and shutdown. InitInstance works through m_startupSteps in a fixed order, and a step that
 * returns false ends it; flags record how far it came, and ExitInstance reads them to decide what
 * to save and log. Work on windows is passed to m_windowHooks, with a fallback where no hook is
 * set. The recent-file list and the numbered profile helpers reach the profile through the global
 * g_app, so that object must exist before they are used.
 */
#include "shell/MapApp.h"

#include <fpu_control.h>

#include <cfenv>
#include <cstdio>
#include <ctime>
#include <exception>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "VoDivUze3/CrtFormat.h"
#include "base/DataFiles.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/MessageDialog.h"
#include "core/Globals.h"
#include "shell/RunSettings.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "win/files.h"
#include "win/win.h"

CMapApp g_app;

namespace {

const char kSettings[] = "Settings";
const char kRecentFileList[] = "Recent File List";
const int kMaxMRUSize = 16;

}  // namespace

// ===========================================================================
// Recent-file list

CMapRecentFileList::CMapRecentFileList(const char* section, const char* entryFormat, int size,
                                       int maxDisplayLength)
    : m_section(section), m_entryFormat(entryFormat), m_maxDisplayLength(maxDisplayLength),
      m_names(size > 0 ? size : 0)
{
}

// Shifts the names above the found slot down by one and puts the new name first. An unlisted path
// uses the last slot, whose name drops out. With A, B, C, D, adding C gives C, A, B, D, and adding
// E gives E, A, B, C. The comparison is exact, so paths that differ in case are separate entries.
void CMapRecentFileList::Add(const char* path)
{
  if (!path || !*path || m_names.empty())
    return;
  // The copy is made before anything moves, so path may point into one of the list's own names.
  CString name(path);
  size_t found = m_names.size() - 1;
  for (size_t i = 0; i < m_names.size(); ++i)
    if (m_names[i] == name) {
      found = i;
      break;
    }
  for (size_t i = found; i > 0; --i)
    m_names[i] = m_names[i - 1];
  m_names[0] = name;
  WriteList();
}

void CMapRecentFileList::Remove(int index)
{
  if (index < 0 || index >= GetSize())
    return;
  m_names.erase(m_names.begin() + index);
  // An empty name refills the end, so the number of slots stays the same and WriteList also
  // removes the key of the slot that became free.
  m_names.emplace_back();
  WriteList();
}

// Shortens a long path to its first folder, ".../" and the file name:
// "/data/surveys/old/north.map" becomes "/data/.../north.map" when that fits. If even this is too
// long, the file name alone is returned, whatever its length. An index out of range gives an empty
// string.
CString CMapRecentFileList::GetDisplayName(int index) const
{
  if (index < 0 || index >= GetSize())
    return CString();
  const CString& path = m_names[index];
  if (path.GetLength() <= m_maxDisplayLength)
    return path;
  CString name = GetFileNameString(path);
  std::string text(static_cast<const char*>(path));
  // A leading separator is skipped in the search; otherwise the kept part of an absolute path
  // would be just "/".
  size_t first = text.find_first_of("/\\", text[0] == '/' || text[0] == '\\' ? 1 : 0);
  if (first != std::string::npos) {
    CString shortened(text.substr(0, first + 1).c_str());
    shortened += ".../";
    shortened += name;
    if (shortened.GetLength() <= m_maxDisplayLength)
      return shortened;
  }
  return name;
}

void CMapRecentFileList::ReadList()
{
  for (size_t i = 0; i < m_names.size(); ++i) {
    CString entry;
    entry.Format(static_cast<const char*>(m_entryFormat), static_cast<int>(i + 1));
    // m_section is already the versioned name, so the plain profile call is used here. A missing
    // key leaves the slot empty, and keys count from 1 while slots count from 0.
    m_names[i] = g_app.GetProfileString(m_section, entry, "");
  }
}

void CMapRecentFileList::WriteList() const
{
  // Writes every slot, also the empty ones: a null value deletes the key, so a removed name does
  // not come back at the next ReadList.
  for (size_t i = 0; i < m_names.size(); ++i) {
    CString entry;
    entry.Format(static_cast<const char*>(m_entryFormat), static_cast<int>(i + 1));
    if (m_names[i].IsEmpty())
      g_app.WriteProfileString(m_section, entry, nullptr);
    else
      g_app.WriteProfileString(m_section, entry, m_names[i]);
  }
}

// ===========================================================================
// Construction

CMapApp::CMapApp() : CWinApp("Loxmere") { m_pProfileApp = this; }

CMapApp::~CMapApp() = default;

// ===========================================================================
// Help

CHelpContextScope::CHelpContextScope(UINT id, UINT base, const char* helpFile)
    : m_prevContext(g_app.GetHelpPromptContext()), m_prevHelpFile(g_app.GetHelpFilePath())
{
  // The initialisers above saved the old context and help file, so both must run before these
  // setters.
  g_app.SetHelpPromptContext(id + base);
  if (helpFile)
    g_app.SetHelpFilePath(helpFile);
}

// Puts back both values, also when no help file was given. Nested scopes must end in the reverse
// order of their creation, or an outer value is restored too early.
CHelpContextScope::~CHelpContextScope()
{
  g_app.SetHelpPromptContext(m_prevContext);
  g_app.SetHelpFilePath(m_prevHelpFile);
}

// Translates two commands to HTML Help ones and ignores the rest; without a sink nothing happens.
void CMapApp::WinHelp(DWORD_PTR data, UINT command)
{
  UINT helpCommand;
  if (command == HELP_CONTEXT)
    helpCommand = HH_HELP_CONTEXT;
  else if (command == HELP_FINDER)
    helpCommand = HH_DISPLAY_TOPIC;
  else
    return;
  if (m_helpSink)
    m_helpSink(m_helpFilePath, helpCommand, data);
}

void CMapApp::WinHelpInternal(DWORD_PTR data, UINT command)
{
  // The docking panes' own help contexts come with the main frame.
  UINT helpCommand;
  switch (command) {
    case HELP_CONTEXT:
      helpCommand = HH_HELP_CONTEXT;
      break;
    case HELP_INDEX:
      // The class library's own help index.
      if (m_helpSink)
        m_helpSink(m_helpFilePath, HELP_INDEX, data);
      return;
    case HELP_FINDER:
      helpCommand = HH_DISPLAY_TOPIC;
      break;
    case HELP_TOC:
      helpCommand = HH_DISPLAY_TOC;
      break;
    default:
      // Unlike WinHelp, a command not listed here is passed to the sink unchanged.
      helpCommand = command;
      break;
  }
  if (m_helpSink)
    m_helpSink(m_helpFilePath, helpCommand, data);
}

// ===========================================================================
// Recent-file list size

int CMapApp::GetMRUSize()
{
  return static_cast<int>(GetVersionedProfileInt(kSettings, "MRUSize", 4));
}

void CMapApp::LoadRecentFileList(int size)
{
  // The old list goes first, so a size of zero or less leaves a null pointer, which users of the
  // list must check for.
  m_pRecentFileList.reset();
  if (size <= 0)
    return;
  if (size > kMaxMRUSize)
    size = kMaxMRUSize;
  m_pRecentFileList = std::make_unique<CMapRecentFileList>(GetVersionedSection(kRecentFileList),
                                                           "File%d", size);
  m_pRecentFileList->ReadList();
}

// The current names are written before LoadRecentFileList reads them back in the new size. Going
// from 4 to 2 loads File1 and File2; File3 and File4 stay in the profile and are read again if the
// size is raised later. A size outside 0 to 16 is an error.
void CMapApp::SetMRUSize(int size)
{
  if (size < 0 || size > kMaxMRUSize) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (size == GetMRUSize())
    return;
  // The menu items of the old list go with the main frame's menu.
  if (m_pRecentFileList)
    m_pRecentFileList->WriteList();
  LoadRecentFileList(size);
  WriteVersionedProfileInt(kSettings, "MRUSize", size);
}

// ===========================================================================
// Default folder

CString CMapApp::GetDefaultPath() { return GetVersionedProfileString(kSettings, "DefaultPath", ""); }

// Makes a folder current and, with store set, also saves it. An empty path selects the folder
// named in the registry, or the program folder when the registry gives none.
bool CMapApp::SetDefaultPath(const char* path, bool store)
{
  if (!path) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  CString folder(path);
  if (folder.IsEmpty()) {
    char localDir[MAX_PATH + 1] = {0};
    const char* registryPath = LoadStringText(7000);
    if (registryPath && ReadRegistryPathValue(registryPath, localDir, sizeof localDir) > 0)
      folder = localDir;
    else
      folder = GetProgramFolder();
  }
  bool changed = SetCurrentDirectoryA(folder) != FALSE;
  // Stores the path as it was passed, so an empty one stays empty and the folder is looked up
  // again at each start. The result then tells whether the write worked, not whether the folder
  // changed.
  if (store)
    return WriteVersionedProfileString(kSettings, "DefaultPath", path);
  return changed;
}

// ===========================================================================
// Numbered profile values

namespace {

// Joins base and number without a separator: "MinMax" and 3 give "MinMax3". A null base gives the
// number alone.
CString NumberedKey(const char* base, int number)
{
  CString key;
  key.Format("%s%d", base ? base : "", number);
  return key;
}

CString ReadNumbered(const char* section, const char* base, int number)
{
  return g_app.GetVersionedProfileString(section, NumberedKey(base, number), "");
}

}  // namespace

// Gives def and returns false when the entry is missing, does not start with a number or lies
// outside 32 bits. Where long has 64 bits, 3000000000 is read correctly and then refused by the
// range check. Text after the number is ignored, so "12 m" gives 12.
bool GetProfileNumberedLong(const char* section, const char* base, int number, LONG def, LONG& out)
{
  CString text = ReadNumbered(section, base, number);
  long value = 0;
  if (text.IsEmpty() || std::sscanf(text, "%ld", &value) != 1 || value < INT32_MIN ||
      value > INT32_MAX) {
    out = def;
    return false;
  }
  out = static_cast<LONG>(value);
  return true;
}

bool GetProfileNumberedInt(const char* section, const char* base, int number, int def, int& out)
{
  LONG value = 0;
  bool ok = GetProfileNumberedLong(section, base, number, def, value);
  out = ok ? static_cast<int>(value) : def;
  return ok;
}

bool GetProfileNumberedUShort(const char* section, const char* base, int number, USHORT def,
                              USHORT& out)
{
  CString text = ReadNumbered(section, base, number);
  unsigned short value = 0;
  if (text.IsEmpty() || std::sscanf(text, "%hu", &value) != 1) {
    out = def;
    return false;
  }
  out = value;
  return true;
}

bool GetProfileNumberedDouble(const char* section, const char* base, int number, double def,
                              double& out)
{
  CString text = ReadNumbered(section, base, number);
  double value = 0;
  // sscanf also takes exponent notation, which the %G format of WriteProfileNumberedDouble
  // produces for very large and very small values.
  if (text.IsEmpty() || std::sscanf(text, "%lf", &value) != 1) {
    out = def;
    return false;
  }
  out = value;
  return true;
}

bool WriteProfileNumberedLong(const char* section, const char* base, int number, LONG value)
{
  CString text;
  text.Format("%ld", static_cast<long>(value));
  return g_app.WriteVersionedProfileString(section, NumberedKey(base, number), text);
}

bool WriteProfileNumberedUShort(const char* section, const char* base, int number, USHORT value)
{
  CString text;
  text.Format("%hu", value);
  return g_app.WriteVersionedProfileString(section, NumberedKey(base, number), text);
}

bool WriteProfileNumberedDouble(const char* section, const char* base, int number, double value)
{
  // Fourteen significant digits are kept: one third is stored as 0.33333333333333, so a value read
  // back can differ in its last bits.
  std::string text = vkc::CrtFormat("%.14lG", value);
  return g_app.WriteVersionedProfileString(section, NumberedKey(base, number), text.c_str());
}

// Both numbers share one entry, separated by a blank. min and max are set only when both can be
// read; on failure they keep the caller's values, as there is no default argument here.
bool GetProfileMinMax(const char* section, int number, double& min, double& max)
{
  CString text = ReadNumbered(section, "MinMax", number);
  double a = 0, b = 0;
  if (text.IsEmpty() || std::sscanf(text, "%lf %lf", &a, &b) != 2)
    return false;
  min = a;
  max = b;
  return true;
}

bool WriteProfileMinMax(const char* section, int number, double min, double max)
{
  std::string text = vkc::CrtFormat("%.14lG %.14lG", min, max);
  return g_app.WriteVersionedProfileString(section, NumberedKey("MinMax", number), text.c_str());
}

// text is overwritten in any case and is empty on failure. A stored empty text cannot be told from
// a missing one.
bool GetProfileFindText(const char* section, int number, CString& text)
{
  text = ReadNumbered(section, "Find", number);
  return !text.IsEmpty();
}

bool WriteProfileFindText(const char* section, int number, const char* text)
{
  return g_app.WriteVersionedProfileString(section, NumberedKey("Find", number), text);
}

// ===========================================================================
// Overrides of the class library

namespace {
// Zero leaves the month to the clock; GetLocalMonth accepts only 1 to 12 from here.
int g_localMonthForTests = 0;
}  // namespace

int g_odbcInstalled = 0;

// Keeps these exceptions from leaving the window procedure. A VKException, thrown as a pointer or
// as an object, ends the message silently with 0; a standard exception is reported first. Other
// types pass through to the caller.
LRESULT WndProcExceptionGuard(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  try {
    return AfxCallWndProc(pWnd, message, wParam, lParam);
  } catch (VKException*) {
    return 0;
  } catch (const VKException&) {
    return 0;
  } catch (const std::exception& e) {
    SET_ERRLOC();
    ReportError(5195, e.what());
    return 0;
  }
}

BOOL CMapApp::OnIdle(LONG lCount)
{
  if (m_windowHooks.serviceStatusBar)
    m_windowHooks.serviceStatusBar(m_pStatusBar);
  return CWinApp::OnIdle(lCount);
}

BOOL CMapApp::PreTranslateMessage(MSG* pMsg)
{
  // a new operation may report messages again
  g_messagesEnabled = 1;
  // The splash filter sees each message first, and a true answer consumes it.
  if (m_windowHooks.splashFilter && m_windowHooks.splashFilter(pMsg))
    return TRUE;
  // Delete pressed while the focus is in the manager tree goes straight to the main frame. Its
  // answer is final: when it declines, the base class is not asked. Both hooks must be set for
  // this.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE && m_windowHooks.focusInManagerTree &&
      m_windowHooks.mainFramePreTranslate && m_windowHooks.focusInManagerTree(::GetFocus()))
    return m_windowHooks.mainFramePreTranslate(pMsg);
  return CWinApp::PreTranslateMessage(pMsg);
}

// Reports the exception, then picks a result that suits the message: -1 makes a failed WM_CREATE
// cancel the window, and 1 marks a WM_COMMAND as handled. A null pMsg is treated like any other
// message and gives 0.
LRESULT CMapApp::ProcessWndProcException(CException* e, const MSG* pMsg)
{
  ReportException(e, false);
  if (e && e->IsKindOf(RUNTIME_CLASS(CUserException))) {
    SET_ERRLOC();
    ReportTechSupport(0, "Unhandled CUserException");
  }
  const UINT message = pMsg ? pMsg->message : 0;
  if (message == WM_CREATE)
    return -1;
  if (message == WM_PAINT) {
    // The window system repaints on request only: nothing stays invalid
    // for the failed paint to validate.
    return 0;
  }
  if (message == WM_COMMAND)
    return 1;
  return 0;
}

int CMapApp::DoMessageBox(const char* lpszPrompt, UINT nType, UINT nIDPrompt)
{
  // The splash window is hidden first so that it cannot cover the message box.
  if (m_windowHooks.hideSplash)
    m_windowHooks.hideSplash();
  return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
}

BOOL CMapApp::SaveAllModified()
{
  if (m_windowHooks.saveAllModified)
    return m_windowHooks.saveAllModified() ? TRUE : FALSE;
  return CWinApp::SaveAllModified();
}

// The application's own handlers come first; m_pCommandTarget gets only what they leave unhandled.
BOOL CMapApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  if (CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return m_pCommandTarget && m_pCommandTarget->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CDocument* CMapApp::OpenDocumentFile(const char* lpszFileName)
{
  if (!lpszFileName || !m_windowHooks.openDocumentFile)
    return nullptr;
  return m_windowHooks.openDocumentFile(lpszFileName);
}

// An installed hook cannot be replaced directly: it must first be cleared with null, which is
// accepted at any time.
void CMapApp::SetDigitizerHook(DigitizerHook hook)
{
  if (hook && m_digitizerHook) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_digitizerHook = hook;
}

void CMapApp::OnTerminate()
{
  // Runs where no exception may leave: the report must not throw.
  try {
    SET_ERRLOC();
    ReportError(-1);
  } catch (...) {
  }
  // _Exit neither flushes streams nor runs destructors, so buffered output is written out here by
  // hand.
  std::fflush(nullptr);
  std::_Exit(1);
}

int CMapApp::GetLocalMonth()
{
  if (g_localMonthForTests >= 1 && g_localMonthForTests <= 12)
    return g_localMonthForTests;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, so December, 11, becomes 12.
  return local.tm_mon + 1;
}

void CMapApp::SetLocalMonthForTests(int month) { g_localMonthForTests = month; }

// ===========================================================================
// Start-up and shutdown

bool CMapApp::InitInstance()
{
  // Cleared before the first possible return, because ExitInstance reads these flags to tell what
  // had been started.
  m_startupFinished = false;
  m_printedByShellCommand = false;
  m_generalLibraryStarted = false;
  m_imageLibraryStarted = false;
  // A step that is not set counts as a success, so start-up also runs with only some steps
  // supplied.
  auto run = [](const std::function<bool()>& step) { return !step || step(); };
  auto call = [](const std::function<void()>& step) {
    if (step)
      step();
  };

  std::feclearexcept(FE_ALL_EXCEPT);
  // A document named on the command line is relative to the folder the
  // program was started in: start-up makes another folder current before
  // the document is opened.
  {
    char startFolder[PATH_MAX + 1] = {0};
    if (getcwd(startFolder, sizeof startFolder - 1))
      m_cmdInfo.ResolveFileName(startFolder);
  }
  // Must come before the first profile access, since the registry place of all settings depends on
  // it.
  SetRegistryKey("Veltmark");
  std::set_terminate(&CMapApp::OnTerminate);
  AfxSetWndProc(&WndProcExceptionGuard);
  if (m_startupSteps.enableSplash)
    m_startupSteps.enableSplash(m_cmdInfo.m_bShowSplash);

  // A damaged registry store was read as far as it could be; say so once.
  GetMRUSize();
  // GetMRUSize above is called just for its registry access, with the result dropped, before the
  // load problem is asked for.
  std::string registryProblem = lxwin::RegistryLoadProblem();
  if (!registryProblem.empty()) {
    SET_ERRLOC();
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it is.
    ReportError(0, "%s", registryProblem.c_str());
  }

  // The table of names ends with a null pointer.
  for (const char* const* name = g_userDataFiles; *name; ++name)
    SetupUserDataFolder(*name);

  // A missing map.ini ends start-up, while one that cannot be read only causes the report below.
  if (!FindDataFileString("map.ini", m_mapIniPath, true)) {
    SET_ERRLOC();
    ReportError(5015, "map.ini");
    return false;
  }
  // A map.ini that is there but is no regular file, or too large, gives
  // every run setting its default: say so instead of starting silently.
  {
    std::string text;
    int err = 0;
    const std::string mapIni = lxwin::NativePath(m_mapIniPath);
    // The text read here is thrown away: this is only a test, and ReadMapIniRunSettings opens the
    // file by its path later.
    if (!lxwin::ReadBoundedFile(mapIni, text, lxwin::kSettingsFileLimit, &err))
      ReportRefusedSettingsFile(mapIni, err, "the program starts with its default settings");
  }

  SetForcedPair(nullptr, nullptr);
  m_pRefDC = nullptr;
  g_odbcInstalled = 0;
  g_zoneRecordsDlg = nullptr;

  m_programFolder = GetProgramFolder();
  // The closing slash is needed because file names are appended directly, as for the help file
  // below.
  if (m_programFolder.IsEmpty() || m_programFolder[m_programFolder.GetLength() - 1] != '/')
    m_programFolder += "/";
  m_helpFilePath = m_programFolder + "map.chm";

  if (!run(m_startupSteps.startDockingManagers))
    return false;

  // The sources follow one another: stored profile, map.ini, then command-line switches.
  // g_errFlags is tested only after all three, so the report window depends on their combined
  // result.
  ReadProfileRunSettings();
  ReadMapIniRunSettings(m_mapIniPath);
  ApplyMessageSwitches(m_cmdInfo.m_bLogAll, m_cmdInfo.m_bReport);
  // every message also goes to the report window (ErrFlags 0x4000 in map.ini
  // or the Report switch)
  if (g_errFlags & 0x4000)
    CreateMessageReportWindow();

  fpu_control_t controlWord = 0;
#if defined(__i386__) || defined(__x86_64__)
  // The macro exists only for x86 processors; elsewhere the logged word stays 0.
  _FPU_GETCW(controlWord);
#endif
  SET_ERRLOC();
  LogDiagnostic(0, "Floating point control word = %08x", static_cast<unsigned>(controlWord));

  SetPageCoordinateLimits(g_logSpace);

  char programPath[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, programPath, MAX_PATH);
  SET_ERRLOC();
  LogDiagnostic(7201, programPath, 7u, 4u, 2986u, "Nov 16 2009");
  SET_ERRLOC();
  LogDiagnostic(7202, static_cast<const char*>(m_mapIniPath));

  const bool embedded = m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated;
  if (embedded)
    SetCurrentDirectoryA(m_programFolder);
  // The path comes from the profile itself, so it is only made current and not stored again.
  SetDefaultPath(GetDefaultPath(), false);

  if (!run(m_startupSteps.registerControls))
    return false;
  call(m_startupSteps.readScreenDpi);
  SET_ERRLOC();
  LogDiagnostic(7202, "OLE");
  if (!run(m_startupSteps.startOle)) {
    SET_ERRLOC();
    ReportError(5018, "OLE");
    return false;
  }
  // its result is not checked: without automation the program still runs
  if (m_startupSteps.registerAutomationServer)
    m_startupSteps.registerAutomationServer();

  // Loaded before the main frame is created, so the list is already there while the frame is
  // built.
  LoadRecentFileList(GetMRUSize());

  if (!run(m_startupSteps.createMainFrame))
    return false;
  call(m_startupSteps.registerShellFileTypes);
  SET_ERRLOC();
  LogDiagnostic(7202, "zadeva subsystem");
  if (!run(m_startupSteps.startGeneralLibrary))
    return false;
  // Set only after the step succeeded, so ExitInstance logs the end of this library only if it was
  // started.
  m_generalLibraryStarted = true;
  SET_ERRLOC();
  LogDiagnostic(7202, "vkwks.dll");
  if (!run(m_startupSteps.startWorksheetLibrary))
    return false;
  SET_ERRLOC();
  LogDiagnostic(7202, "vazudur2.dll");
  if (!run(m_startupSteps.startImageLibrary))
    return false;
  m_imageLibraryStarted = true;
  SET_ERRLOC();
  LogDiagnostic(7202, "vkcomlib");
  if (!run(m_startupSteps.startAttributeLibraries))
    return false;
  SET_ERRLOC();
  LogDiagnostic(7202, "handles");
  if (!run(m_startupSteps.startSelectionHandles))
    return false;
  SET_ERRLOC();
  LogDiagnostic(7202, "vkimport");
  if (!run(m_startupSteps.startImportLibrary)) {
    SET_ERRLOC();
    ReportError(5052);
    return false;
  }

  SET_ERRLOC();
  LogDiagnostic(7202, "default value system");
  // A switch given without a file name counts as no file, and null is passed.
  LoadDefaultSettings(m_cmdInfo.m_bSettingsFileGiven && !m_cmdInfo.m_strSettingsFile.IsEmpty()
                          ? static_cast<const char*>(m_cmdInfo.m_strSettingsFile)
                          : nullptr);

  SET_ERRLOC();
  LogDiagnostic(7202, "VK Data Access system");
  call(m_startupSteps.startDataAccess);

  g_odbcInstalled = static_cast<int>(GetVersionedProfileInt(kSettings, "ODBCInstalled", 0));
  // The data access system is asked only while the stored value is 0. Once it answers 1, that is
  // saved and later starts skip the question.
  if (g_odbcInstalled == 0 && m_startupSteps.dataAccessOdbcInstalled &&
      m_startupSteps.dataAccessOdbcInstalled() == 1) {
    g_odbcInstalled = 1;
    WriteVersionedProfileInt(kSettings, "ODBCInstalled", 1);
  }

  // The program's default projections: Albers equal area (standard
  // parallels 29.5 and 45.5 about 22 N, 95 W) and equidistant cylindrical.
  call(m_startupSteps.setDefaultProjections);

  call(m_startupSteps.createRefDC);

  // A run under automation is complete here: it returns true without handling a shell command,
  // showing the main window or reaching the update calls.
  if (embedded) {
    SET_ERRLOC();
    LogDiagnostic(7210);
    m_startupFinished = true;
    call(m_startupSteps.switchDocumentTabsOff);
    return true;
  }

  // Registering the automation server (done in its step) ends start-up here.
  if (m_cmdInfo.m_bRegisterServer)
    return false;

  call(m_startupSteps.createAutomationApplication);

  // Returns false although nothing failed: after unregistering there is no message loop to run.
  // The lock must be released on this path, as on a failed shell command below.
  if (m_cmdInfo.m_nShellCommand == CMapCommandLineInfo::AppUnregister) {
    call(m_startupSteps.unregisterTypeLibrary);
    call(m_startupSteps.releaseAutomationLock);
    return false;
  }
  if (!run(m_startupSteps.processShellCommand)) {
    call(m_startupSteps.releaseAutomationLock);
    return false;
  }

  call(m_startupSteps.loadFindHistoryAndTools);
  call(m_startupSteps.showMainWindow);

  SetFpuControlWord();
  SET_ERRLOC();
  LogDiagnostic(7210);
  m_startupFinished = true;

  // The update check itself does nothing in this program; its settings and
  // call points are kept.
  const int checkedMonth = static_cast<int>(GetVersionedProfileInt(kSettings, "CheckedMonth", 0));
  const int checkUpdate = static_cast<int>(GetVersionedProfileInt(kSettings, "CheckUpdate", 0));
  // Compared with the stored month below; the stored default of 0 matches no real month.
  const int month = GetLocalMonth();
  if (checkUpdate != 0 && m_startupSteps.checkForUpdate)
    m_startupSteps.checkForUpdate(0);
  // Written after the old value was used, so the call with 0 is skipped on the first start and
  // made from the next one on.
  WriteVersionedProfileInt(kSettings, "CheckUpdate", 1);
  if (month != checkedMonth && g_allowCheckForUpdate && m_startupSteps.checkForUpdate)
    m_startupSteps.checkForUpdate(1);
  return true;
}

// Saves settings while they are still loaded, then releases the parts. It must cope with a start
// that stopped at any step, so every step is tested before it is called.
int CMapApp::ExitInstance()
{
  if (m_startupSteps.deleteRefDC)
    m_startupSteps.deleteRefDC();
  m_pRefDC = nullptr;
  // A scope left open is a programming error; it is reported, and the
  // settings are still saved.
  if (GetForcedDocument()) {
    SET_ERRLOC();
    ReportError(-1);
  }
  if (GetForcedView()) {
    SET_ERRLOC();
    ReportError(-1);
  }
  // Only a finished start may write the settings file back; after an early stop, incomplete values
  // could overwrite the user's file.
  if (m_startupFinished) {
    const char* settingsFile = GetCurrentSettingsFile();
    if (settingsFile && *settingsFile)
      WriteBackSettingsFile(settingsFile);
  }
  WriteProfileRunSettings(m_startupFinished);

  // A stored request to reset the docking layout: the toolbar section is deleted with everything
  // under it, then the request is cleared so that it works only once.
  if (GetVersionedProfileInt(kSettings, "Reset Docking Windows", 0) != 0) {
    if (HKEY key = GetAppRegistryKey(false)) {
      SHDeleteKeyA(key, GetVersionedSection("Toolbars"));
      RegCloseKey(key);
    }
    WriteVersionedProfileInt(kSettings, "Reset Docking Windows", 0);
  }

  if (m_startupSteps.shutdownAutomationServer)
    m_startupSteps.shutdownAutomationServer();

  SET_ERRLOC();
  LogDiagnostic(7203);
  if (m_imageLibraryStarted) {
    SET_ERRLOC();
    LogDiagnostic(7205);
    // Cleared after logging, so a second call does not log the same end again.
    m_imageLibraryStarted = false;
  }
  if (m_startupSteps.releaseSelectionHandles)
    m_startupSteps.releaseSelectionHandles();
  if (m_startupSteps.releaseImportLibrary)
    m_startupSteps.releaseImportLibrary();
  // Must stay after WriteBackSettingsFile above, which runs while the settings are still loaded.
  FreeDefaultSettings();
  if (m_generalLibraryStarted) {
    SET_ERRLOC();
    LogDiagnostic(7206);
    m_generalLibraryStarted = false;
  }
  if (m_startupSteps.shutdown)
    m_startupSteps.shutdown();
  if (m_startupSteps.cleanUpDocking)
    m_startupSteps.cleanUpDocking();
  // Nothing needs writing here, because Add and Remove already store the list at each change.
  m_pRecentFileList.reset();
  m_startupFinished = false;
  // The guard is removed only if it is still the installed procedure; one set later by other code
  // stays.
  if (AfxGetWndProc() == &WndProcExceptionGuard)
    AfxSetWndProc(nullptr);
  return CWinApp::ExitInstance();
}
