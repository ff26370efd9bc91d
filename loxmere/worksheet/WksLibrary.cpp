/*
 * Starts and stops the worksheet engine and answers its notifications. WksStartup resets the
 * shared state g_wks, copies the host's parameters into it, loads and binds the engine module,
 * registers the file filters and creates the clipboard sheet; WksShutdown takes this down again in
 * reverse. The steps lean on what earlier ones left in g_wks, so their order matters: binding
 * needs the module, and the clipboard sheet needs the bound engine table. While the engine runs,
 * its notices reach WksNotifyCallback unless the host gave its own callback, and there they open
 * and close undo actions or become questions to the user.
 */
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrinting.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "core/StringTable.h"
#include "vazudur2/Gdi.h"
#include "win/files.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksTransformCommand.h"
#include "zadeva/General.h"

WksLibraryState g_wks;

const WksGuid kWksDefaultTypeLibrary = {0x00222D00, 0x2B05, 0x11D2, {0x9F, 0x99, 0x48, 0x26, 0x37, 0x00, 0x00, 0x00}};
const WksGuid kWksDefaultWorksheetClass = {0x00222D01, 0x2B05, 0x11D2, {0x9F, 0x99, 0x48, 0x26, 0x37, 0x00, 0x00, 0x00}};

namespace {
constexpr UINT kCfSylk = 4;
// Above 0 this stands in for the system's free memory in AvailableMemory; 0 or less has no effect.
long long g_availableMemoryForTests = 0;

// Null counts as empty text, and text beyond the limit loses its end.
std::string Cut(const char* text, size_t limit) { return std::string(text ? text : "").substr(0, limit); }

void ResetState()
{
  g_wks = WksLibraryState{};
}
}  // namespace

bool WksGuid::IsNull() const
{
  static const uint8_t zero[8] = {};
  return data1 == 0 && data2 == 0 && data3 == 0 && std::memcmp(data4, zero, 8) == 0;
}

// Defaults a host may leave as they are: the null identifiers make WksStartup take the library's
// own, and null strings are stored as empty ones.
WksStartupParams::WksStartupParams()
    : version(7),
      resourceInstance(nullptr),
      mainWindow(nullptr),
      engineFileName("vkwks.dll"),
      applicationName(nullptr),
      helpFile(nullptr),
      reserved(0),
      iniFile(nullptr),
      errorCallback(nullptr),
      notifyCallback(&WksNotifyCallback),
      helpCallback(nullptr),
      engineFlags(0x7C00),
      host(nullptr),
      progId(nullptr),
      versionedProgId(nullptr),
      typeLibrary{},
      worksheetClass{}
{
}

bool IsWksStarted() { return g_wks.instance != nullptr; }

// Overwrites g_wks.module, so no engine may be loaded when it is called. A failure is reported as
// 19010 when the module is not located, 19015 with the loader's own text, or 19011 when the loader
// gives none.
bool LoadWksEngine(const WksStartupParams& params)
{
  const char* name = params.engineFileName ? params.engineFileName : "";
  char path[256];
  if (!LocateSharedFile(params.resourceInstance, name, path, sizeof path)) {
    WKS_PLACE("Main");
    ReportWksError(WKS_REPORT_ERROR, 19010, name);
    return false;
  }
  // Clears an error left by an earlier loader call, so that the text read below belongs to this
  // dlopen.
  dlerror();
  // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
  // the engine's symbols from serving modules loaded later.
  g_wks.module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!g_wks.module) {
    const char* why = dlerror();
    WKS_PLACE("Main");
    if (why && *why)
      ReportWksError(WKS_REPORT_ERROR, 19015, name, why);
    else
      ReportWksError(WKS_REPORT_ERROR, 19011, name);
    return false;
  }
  return true;
}

// Fills the engine table and returns the new instance. On null the module is still loaded, and the
// caller has to unload it, as WksStartup does.
void* BindWksEngine(const WksStartupParams& params)
{
  const char* name = params.engineFileName ? params.engineFileName : "";
  auto getInfo = reinterpret_cast<WksGetInfoFn>(dlsym(g_wks.module, "wksGetInfo"));
  auto initialize = reinterpret_cast<WksInitializeFn>(dlsym(g_wks.module, "wksInitialize"));
  WKS_PLACE("Main");
  if (!getInfo || !initialize) {
    ReportWksError(WKS_REPORT_ERROR, 19013, name);
    return nullptr;
  }
  // The engine must accept the version the host asks for and, in the second query, version 7 as
  // well; either refusal ends the start.
  WksInfoRecord info{params.version, 0, 0};
  if (!getInfo(&info)) {
    ReportWksError(WKS_REPORT_ERROR, 19013, name);
    return nullptr;
  }
  WksInfoRecord seven{7, 0, 0};
  if (!getInfo(&seven)) {
    ReportWksError(WKS_REPORT_ERROR, 19013, name);
    return nullptr;
  }
  WksInitRecord init{};
  // A host that asks for version 9 is started as 7, one that asks for 5 stays at 5.
  init.version = std::min<uint16_t>(params.version, 7);
  init.resourceInstance = params.resourceInstance;
  // Name and notify callback come from g_wks, where the name is already cut and a null callback
  // replaced, so WksStartup must have stored them before this call.
  init.applicationName = g_wks.applicationName.c_str();
  init.reserved = params.reserved;
  init.errorCallback = reinterpret_cast<WksErrorFn>(params.errorCallback);
  init.notifyCallback = g_wks.notifyCallback;
  init.engineFlags = params.engineFlags;
  void* instance = initialize(&init, &g_wks.engine);
  if (!instance) {
    WKS_PLACE("Main");
    ReportWksError(WKS_REPORT_ERROR, 19012, name);
    return nullptr;
  }
  // These exports are optional: dlsym leaves null for one the engine lacks, and a caller has to
  // test the pointer first.
  g_wks.permuteRows = reinterpret_cast<WksPermuteRowsFn>(dlsym(g_wks.module, "wksPermuteRows"));
  g_wks.changeStamp = reinterpret_cast<WksGetChangeStampFn>(dlsym(g_wks.module, "wksGetChangeStamp"));
  g_wks.setScrollPosition = reinterpret_cast<WksSetScrollPositionFn>(dlsym(g_wks.module, "wksSetScrollPosition"));
  // printed pages are drawn on the devices of the print jobs
  if (auto setDevices = reinterpret_cast<WksSetPageDevicesFn>(dlsym(g_wks.module, "wksSetPageDevices")))
    setDevices(ResolveWksPrintDevice);
  return instance;
}

// The table and the optional functions point into the module, so they are cleared along with it; a
// stale pointer would jump into unmapped code.
void UnloadWksEngine()
{
  if (g_wks.module) {
    dlclose(g_wks.module);
    g_wks.module = nullptr;  // a second unload finds nothing to unload
  }
  g_wks.engine = WksEngineTable{};
  g_wks.permuteRows = nullptr;
  g_wks.changeStamp = nullptr;
  g_wks.setScrollPosition = nullptr;
}

bool RegisterWorksheetFilters()
{
  // the formats of the ini section "Worksheet Filters", with their default
  // options kept for the new codes
  if (g_wks.iniFile.empty() || !g_wks.engine.wksRegisterFilter)
    return true;
  for (const WksFilterEntry& f : ParseWorksheetFilters(g_wks.iniFile.c_str(), "Worksheet Filters")) {
    int code = g_wks.engine.wksRegisterFilter(&f.info);
    // A refused filter is skipped with its options, since there is no code to keep them under; the
    // remaining ones are still tried.
    if (code < 0)
      continue;
    if (!f.importOptions.empty())
      WriteImportOptions(code, f.importOptions.c_str());
    if (!f.exportOptions.empty())
      WriteExportOptions(code, f.exportOptions.c_str());
  }
  return true;
}

void* WksStartup(const WksStartupParams& p)
{
  // A second start reports 19000 and returns the running instance; the new parameters are ignored.
  if (g_wks.instance) {
    WKS_PLACE("Main");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return g_wks.instance;
  }
  // The reset must come before the first parameter is stored. Strings are copied below, so the
  // host's buffers may go after the call, but the host object is kept as a pointer and has to live
  // until shutdown.
  ResetState();
  g_wks.resourceInstance = p.resourceInstance;
  g_wks.mainWindow = p.mainWindow;
  g_wks.errorCallback = p.errorCallback;
  g_wks.notifyCallback = p.notifyCallback ? p.notifyCallback : &WksNotifyCallback;
  g_wks.helpCallback = p.helpCallback;
  g_wks.host = p.host;
  g_wks.version = p.version;
  g_wks.reserved = p.reserved;
  g_wks.engineFlags = p.engineFlags;
  g_wks.typeLibrary = p.typeLibrary.IsNull() ? kWksDefaultTypeLibrary : p.typeLibrary;
  g_wks.worksheetClass = p.worksheetClass.IsNull() ? kWksDefaultWorksheetClass : p.worksheetClass;
  g_wks.engineFileName = Cut(p.engineFileName, 255);
  g_wks.applicationName = Cut(p.applicationName, 39);
  g_wks.helpFile = Cut(p.helpFile, 255);
  g_wks.iniFile = Cut(p.iniFile, 255);
  g_wks.progId = Cut(p.progId, 39);
  g_wks.versionedProgId = Cut(p.versionedProgId, 39);
  if (!g_wks.iniFile.empty()) {
    g_wks.dateTimeSupport = GetPrivateProfileIntA("Worksheet", "DateTimeSupport", 0, g_wks.iniFile.c_str()) != 0;
    g_wks.davere2 = GetPrivateProfileIntA("Worksheet", "DAVere2", 0, g_wks.iniFile.c_str()) != 0;
  }
  g_wks.registryRoot = "Software\\Veltmark\\wks";
  // Without a device context the 96 of the state's initialiser stays; the lower bound of 1 keeps
  // the resolution usable as a divisor.
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    g_wks.pixelsPerInchX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    g_wks.pixelsPerInchY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    DeleteDC(dc);
  }
  // remembered dialog state
  g_wks.statisticsChoices = 0x20174;
  g_wks.transformHistory.clear();
  g_wks.transformFlag = 0;
  // the Transform command's mode and span, and its dialog layout read again
  // from map.ini, are those of this run
  RememberedTransform() = WksTransformMemory{};
  ResetWksTransformDialogVariant();

  if (!LoadWksEngine(p))
    return nullptr;
  void* instance = BindWksEngine(p);
  if (!instance) {
    UnloadWksEngine();
    return nullptr;
  }
  // From here IsWksStarted answers true, also while the clipboard sheet is being created.
  g_wks.instance = instance;
  RegisterWorksheetFilters();
  if (!CreateWksClipboardWindow()) {
    WksShutdown(instance);  // terminates the engine and unloads its module
    g_wks.instance = nullptr;
    UnloadWksEngine();      // nothing left to unload: the module is unloaded once
    return nullptr;
  }
  return instance;
}

// The clipboard sheet is an engine window and has to go while the engine still runs, and the
// engine is terminated while its code is still loaded. A null instance does nothing.
void WksShutdown(void* instance)
{
  if (!instance)
    return;
  DestroyWksClipboardWindow();
  if (g_wks.engine.wksTerminate)
    g_wks.engine.wksTerminate(instance);
  UnloadWksEngine();
  g_wks.instance = nullptr;
}

// --- the clipboard sheet -------------------------------------------------

bool CreateWksClipboardWindow()
{
  CWnd* wnd = new CWnd;
  if (!wnd->CreateEx(0, "VKWorksheet", "", 0x30003F, CRect(0, 0, 100, 100), nullptr, 0)) {
    delete wnd;
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19014, "clipboard");
    return false;
  }
  HWND h = wnd->GetSafeHwnd();
  g_wks.clipboardWindow = wnd;
  const WksEngineTable& e = g_wks.engine;
  // The engine is asked to select the whole sheet and then to tell what it selected; the lower
  // right corner becomes maxRow and maxCol, so the limits are the engine's own.
  WksRange all{-1, -1, 0, 0};
  int r0, c0, r1, c1;
  if (!e.wksAddSelection || !e.wksAddSelection(h, &all) || !e.wksGetSelection(h, 0, &r0, &c0, &r1, &c1)) {
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    DestroyWksClipboardWindow();
    return false;
  }
  g_wks.maxRow = r1;
  g_wks.maxCol = c1;
  e.wksClearSelection(h);
  // The first call, without a buffer, gives the count and the second fills the codes. A missing
  // function or a count of 0 leaves the table empty, which fails the start below.
  int count = e.wksGetFormatList ? e.wksGetFormatList(nullptr, 0) : 0;
  std::vector<int> codes(static_cast<size_t>(std::max(count, 0)));
  if (count > 0)
    e.wksGetFormatList(codes.data(), count);
  for (int code : codes) {
    WksFormatInfo info{};
    if (!e.wksGetFormatInfo(code, &info)) {
      WKS_PLACE("Clipboard");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      continue;
    }
    // A format without a clipboard name stays out of the table.
    if (!info.copyName[0])
      continue;
    // SYLK and plain text have predefined clipboard numbers that other programs use too; the
    // others get their number by registering the name.
    UINT id = code == WKS_FORMAT_SYLK ? kCfSylk : code == WKS_FORMAT_CLIPTEXT ? CF_TEXT : RegisterClipboardFormatA(info.copyName);
    g_wks.clipFormats.push_back({code, id});
  }
  g_wks.markerFormat = RegisterClipboardFormatA("VKWKS_Internal");
  if (g_wks.clipFormats.empty()) {
    DestroyWksClipboardWindow();
    WKS_PLACE("Clipboard");
    ReportWksError(WKS_REPORT_ERROR, 19012, "clipboard format list");
    return false;
  }
  return true;
}

// The engine releases the window before the CWnd is deleted, while the handle is still valid. A
// repeated call finds a null pointer and just clears the empty table.
void DestroyWksClipboardWindow()
{
  if (g_wks.clipboardWindow) {
    HWND h = g_wks.clipboardWindow->GetSafeHwnd();
    if (g_wks.engine.wksReleaseWindow)
      g_wks.engine.wksReleaseWindow(h);
    delete g_wks.clipboardWindow;
    g_wks.clipboardWindow = nullptr;
  }
  g_wks.clipFormats.clear();
}

// --- actions and notifications -------------------------------------------

BOOL BeginWksAction(HWND sheet, int nameId)
{
  const char* entry = LoadStringText(nameId);
  std::string name = entry ? std::string(entry).substr(0, 39) : std::string("Changes");
  return g_wks.engine.wksBeginAction ? g_wks.engine.wksBeginAction(sheet, name.c_str()) : FALSE;
}

void SetWksAvailableMemoryForTests(long long bytes) { g_availableMemoryForTests = bytes; }

// Free physical memory in bytes, or 0 when the system does not tell. With 0 no undo request passes
// the quarter test in WksNotifyCallback.
static long long AvailableMemory()
{
  if (g_availableMemoryForTests > 0)
    return g_availableMemoryForTests;
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<long long>(pages) * size : 0;
}

// Without a host object the user may be asked.
static bool HostInteractive() { return !g_wks.host || g_wks.host->IsInteractive(); }

LRESULT WksNotifyCallback(HWND window, int code, void* data)
{
  switch (code) {
    case WKSN_BEGIN_COLUMN_WIDTH: BeginWksAction(window, 19210); return 0;
    case WKSN_BEGIN_ROW_HEIGHT: BeginWksAction(window, 19211); return 0;
    case WKSN_BEGIN_ENTRY: BeginWksAction(window, 19212); return 0;
    case WKSN_END_COLUMN_WIDTH:
    case WKSN_END_ROW_HEIGHT:
    case WKSN_END_ENTRY:
      // Null data ends the action with FALSE.
      if (g_wks.engine.wksEndAction)
        g_wks.engine.wksEndAction(window, data ? *static_cast<int32_t*>(data) : FALSE);
      return 0;
    case WKSN_UNDO_MEMORY: {
      auto* rec = static_cast<WksUndoMemoryRecord*>(data);
      if (!rec)
        return 0;
      // The subtraction is done in 64 bits, so distant ends cannot overflow. With first 1000, last
      // 5000 and a minimum of 2000, 4000 are needed.
      long long needed = std::max<long long>(rec->minimumSize, static_cast<long long>(rec->last) - rec->first);
      // Undo may take less than a quarter of the free memory: of 400 MB, 99 MB are granted and 100
      // MB lead to the question. Result 1 grants the size, 2 goes on without undo, 3 is the user's
      // No; when nobody can be asked, 2 is taken.
      if (needed < AvailableMemory() / 4) {
        rec->result = 1;
        rec->size = static_cast<int32_t>(std::min<long long>(needed, INT32_MAX));
      } else if (HostInteractive()) {
        int button = AfxMessageBox("The selection is too large.  Continue without undo?",
                                   MB_YESNO | MB_ICONEXCLAMATION, 19262);
        rec->result = button == IDYES ? 2 : 3;
      } else {
        rec->result = 2;
      }
      return 0;
    }
    case WKSN_PROGRESS:
    case WKSN_LIB_PROGRESS: {
      auto* rec = static_cast<WksProgressRecord*>(data);
      return rec && rec->cancel ? 1 : 0;
    }
    case WKSN_FORMAT_LOSS: {
      // With nobody to ask, the answer is to proceed. In the question below Cancel is the default
      // button.
      if (!HostInteractive())
        return 1;
      std::string type = Cut(static_cast<const char*>(data), 200);
      std::string text = "Formatting may be lost by using the " + type + " file type.\r\n\r\nProceed?";
      int button = AfxMessageBox(text.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 19264);
      return button == IDOK ? 1 : 2;
    }
    case WKSN_QUESTION: return 1;
    case WKSN_WINDOW_IN_USE:
      // When the host named no main window, the top-level parent of a window in use is taken. The
      // clipboard sheet was created without a parent and so cannot supply it.
      if (!g_wks.mainWindow)
        if (CWnd* w = CWnd::FromHandle(window); w && w->GetParent())
          if (CWnd* top = w->GetTopLevelParent())
            g_wks.mainWindow = top->GetSafeHwnd();
      return 0;
    default: return 0;
  }
}

// The library's notices take the same way as the engine's; before the first start the callback is
// null and the default one answers.
LRESULT SendWksNotification(HWND window, int code, void* data)
{
  WksNotifyCallbackFn cb = g_wks.notifyCallback ? g_wks.notifyCallback : &WksNotifyCallback;
  return cb(window, code, data);
}
