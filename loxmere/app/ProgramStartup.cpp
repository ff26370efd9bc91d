/*
 * Supplies the concrete work behind the application's start-up steps, window hooks and shut-down.
 * InstallProgramStartup mostly stores lambdas in the CMapApp; the application calls them later,
 * and they fill the ProgramWindows object with the workspace, templates, command objects and main
 * frame. Other modules reach these objects through plain global pointers, which own nothing. The
 * shut-down step and the ProgramWindows destructor therefore clear those pointers, and objects
 * that use others go before the ones they use. The helpers at the top deal with shell file types
 * and the default user tools.
 */
#include "app/ProgramStartup.h"
#include "mapview/SelectionHandles.h"
#include "shell/DialogHelpers.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "app/DocumentViewer.h"
#include "app/ProgramIcon.h"
#include "afx/WinApp.h"
#include "mapview/OptionsSheet.h"
#include "afx/CommonDialogs.h"
#include "afx/Frame.h"
#include "afx/CommandLine.h"
#include "shell/CommandLine.h"
#include "afx/Wnd.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/FileAssociations.h"
#include "app/LibraryBinding.h"
#include "link/DatabaseLayers.h"
#include "link/DatabaseQuery.h"
#include "app/MainFrame.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "app/SplashWindow.h"
#include "base/DataFiles.h"
#include "docking/Docking.h"
#include "mapview/StatusBar.h"
#include "projection/Projection.h"
#include "thematic/ColorSpectrumTable.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "VIDuvUzu/OptionTree.h"
#include "app/AppPalette.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"
#include "win/files.h"
#include "win/registry.h"
#include <strings.h>
#include <cstdio>
#include <vector>
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "zadeva/zadeva.h"

namespace {
// Not an owner: ProgramWindows holds the frame. It is null until the frame has loaded and again
// once ForgetProgramPointers has run, so the hooks test it before use.
CMainFrame* g_mainFrame = nullptr;

// The field of a document template's string ("\n"-separated).
std::string DocStringField(const char* strings, int index)
{
  // Fields count from 0. With "a\nb\nc" and index 1 the loop finds the break at 1 and moves to 2;
  // the next break is at 3, so the result is the one character "b". For index 2 there is no
  // further break and the rest of the text is taken. Index 3 runs out of breaks and gives an empty
  // string, the same result as a field that is present but empty.
  std::string text(strings);
  size_t at = 0;
  for (int i = 0; i < index; ++i) {
    at = text.find('\n', at);
    if (at == std::string::npos)
      return std::string();
    ++at;
  }
  size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Writes the unnamed default value of a key under HKEY_CLASSES_ROOT; RegSetValue creates the key
// if it is not there. The bool is there for callers that care, though RegisterShellFileTypes does
// not look at it.
bool SetClassesRootValue(const std::string& key, const std::string& value)
{
  return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                      static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

// Reads the unnamed default value of a key. A missing key, a failed read and an empty value all
// come back as an empty string, which the extension check below takes to mean that nobody owns the
// extension.
std::string ClassesRootValue(const std::string& key)
{
  char buffer[MAX_PATH * 2] = {0};
  LONG size = sizeof buffer;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buffer, &size) != ERROR_SUCCESS)
    return std::string();
  return buffer;
}

// The two user tools a new user gets: their addresses are map.ini settings
// (section "Loxmere"); a tool without an address is not added.
void AddDefaultUserTools(CBCGPWorkspace* workspace, const char* mapIniPath)
{
  // Any existing user tool stops this, so a user's own list is never added to. A null workspace,
  // or one without a tools manager, is accepted and does nothing.
  CBCGPUserToolsManager* tools = workspace ? workspace->GetUserToolsManager() : nullptr;
  if (!tools || !tools->GetUserTools().IsEmpty())
    return;
  const struct {
    const char* label;
    const char* setting;
  } defaults[] = {
      {"USGS Online", kUsgsOnlineSetting},
      {"Online Geocoding Service", kGeocodingServiceSetting},
  };
  for (const auto& d : defaults) {
    char address[1024] = {0};
    // The default is an empty string, so an absent setting leaves address empty and that tool is
    // passed over; the other one is still tried.
    GetPrivateProfileStringA("Loxmere", d.setting, "", address, sizeof address, mapIniPath);
    if (*address)
      tools->CreateNewTool(d.label, address);
  }
}

}  // namespace

// Writes the map document type to the registry from fields 4, 5 and 6 of the document strings:
// extension, type id and display name. Without an extension or type id nothing is written. The
// open command is written for either value of compatible; true adds the icon, print and print-to
// entries, and a call with false leaves those as they are.
void RegisterShellFileTypes(bool compatible)
{
  const std::string ext = DocStringField(kMapDocStrings, 4);
  const std::string typeId = DocStringField(kMapDocStrings, 5);
  const std::string typeName = DocStringField(kMapDocStrings, 6);
  if (ext.empty() || typeId.empty())
    return;
  char program[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  // The program path is quoted because it may contain spaces, and the "%1" in the commands is
  // quoted for the same reason; otherwise the shell would split such a path into several
  // arguments.
  const std::string quoted = std::string("\"") + program + "\"";
  SetClassesRootValue(typeId, typeName);
  SetClassesRootValue(typeId + "\\shell\\open\\command", quoted + " \"%1\"");
  if (compatible) {
    SetClassesRootValue(typeId + "\\DefaultIcon", std::string(program) + ",1");
    SetClassesRootValue(typeId + "\\shell\\print\\command", quoted + " /p \"%1\"");
    SetClassesRootValue(typeId + "\\shell\\printto\\command", quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  }
  // the extension is taken only when no other program has it
  const std::string current = ClassesRootValue(ext);
  // Our own type id counts as free, so registering again at each start changes nothing. If another
  // type id is found, the extension stays with it, while the type's own keys above have been
  // written all the same.
  if (current.empty() || current == typeId)
    SetClassesRootValue(ext, typeId);
}

bool RegisterControlClasses(HINSTANCE instance)
{
  const struct {
    BOOL (*reg)(HINSTANCE);
    const char* name;
  } classes[] = {{&RegisterRuler, "VK_Ruler"}, {&RegisterGauge, "VK_Gauge"}, {&RegisterBitEdit, "VK_BitEdit"}};
  // Stops at the first class that can't be registered, names it in the message and returns false;
  // the classes after it in the table are not tried.
  for (const auto& c : classes)
    if (!c.reg(instance)) {
      SET_ERRLOC();
      ReportError(5038, c.name);
      return false;
    }
  return true;
}

ProgramWindows::ProgramWindows() = default;
// Also correct after the shut-down step has already run: files is then null and the pointers are
// cleared, so nothing is discarded twice. The members themselves are destroyed after this body.
ProgramWindows::~ProgramWindows()
{
  // the document windows go before the frame whose MDI area holds them
  if (files)
    files->DiscardAll();
  ForgetProgramPointers();
}

// Clears each global pointer only if it still points at an object of this ProgramWindows, so one
// installed later by somebody else survives. It must run while the members still exist, since it
// compares against them, and it may run more than once.
void ProgramWindows::ForgetProgramPointers()
{
  if (mainFrame && g_app.m_pMainWnd == mainFrame.get())
    g_app.m_pMainWnd = nullptr;
  if (g_mainFrame == mainFrame.get())
    g_mainFrame = nullptr;
  if (mainFrame && g_app.m_pStatusBar == &mainFrame->StatusBar())
    g_app.m_pStatusBar = nullptr;
  if (commands && g_app.m_pCommandTarget == commands.get())
    g_app.m_pCommandTarget = nullptr;
  if (commands && GetAppCommands() == commands.get())
    SetAppCommands(nullptr);
  if (inputQueue) {
    // The old queue is learned only by setting a new one, so null goes in first and a queue that
    // is not ours is put straight back. The interrupt poll below is handled the same way.
    COperationInputQueue* was = SetOperationInputQueue(nullptr);
    if (was != inputQueue.get())
      SetOperationInputQueue(was);
    InterruptPoll poll = SetInterruptPoll(nullptr);
    if (poll != PollActiveViewInterrupt)
      SetInterruptPoll(poll);
  }
}

CMainFrame* GetMainFrame() { return g_mainFrame; }

// The worksheet documents the application's commands see: those of the
// worksheet windows.
static void InstallWorksheetEntryPoints(CAppFileCommands* sheets, CMapApp* app)
{
  // These functions keep the bare sheets pointer. Shut-down therefore replaces the whole set with
  // an empty one before the worksheets object is destroyed.
  WorksheetEntryPoints e;
  e.documents = [sheets] { return sheets->Documents(); };
  e.saveModified = [sheets](CDocument* d) { return sheets->SaveModified(d); };
  e.closeDocument = [sheets](CDocument* d) { sheets->DiscardDocument(d); };
  // the worksheet library opens the file into a new worksheet window (or
  // the one already holding it), with the open flags given
  e.openWorksheetDocument = [sheets, app](const char* path, int, int flags) -> CDocument* {
    WksDocumentMaker t;
    t.createDocument = [sheets] { return sheets->FileNew(); };
    t.closeDocument = [sheets](CDocument* d) { sheets->DiscardDocument(d); };
    t.openFrame = [sheets](CDocument* d) { return sheets->ShowDocument(d); };
    t.activateFrame = [sheets](CDocument* d) { sheets->ShowDocument(d); };
    t.addRecentFile = [app](const char* p) {
      // the list as it is now: a new count in the Options sheet replaces it
      if (CMapRecentFileList* recent = app->GetRecentFileList())
        recent->Add(p);
    };
    // a script's call shows no progress window
    if (g_wks.host && !g_wks.host->IsInteractive())
      flags |= kWksOpenNoProgress;
    return OpenWorksheetInNewDocument(t, path, "", flags);
  };
  e.dataFileFilter = [] { return CString(WorksheetDataFileFilter().c_str()); };
  SetWorksheetEntryPoints(std::move(e));
}

// Call this before the application runs its steps. Only the help sink and the program icon take
// effect at once; the rest is stored. The lambdas hold references to app and windows, so both must
// outlive the last step, including shutdown.
void InstallProgramStartup(CMapApp& app, ProgramWindows& windows, CRuntimeClass* mapDocClass)
{
  CStartupSteps& steps = app.m_startupSteps;
  app.SetHelpSink([](const char* file, UINT command, DWORD_PTR data) { ShowProgramHelp(file, command, data); });
  AfxSetProgramIcon(ProgramIconSvg());
  steps.enableSplash = [](bool on) { CSplashWnd::EnableSplash(on); };
  // The workspace needs its registry base before the managers are started, so that they belong to
  // the versioned "Toolbars" section. The user tools get a placeholder command and an id range
  // from kFirstUserTool to kLastUserTool.
  steps.startDockingManagers = [&windows] {
    windows.workspace = std::make_unique<CBCGPWorkspace>();
    windows.workspace->SetRegistryBase(CMapApp::GetVersionedSection("Toolbars"));
    windows.workspace->InitContextMenuManager();
    windows.workspace->InitKeyboardManager();
    windows.workspace->EnableUserTools(kUserToolsPlaceholder, kFirstUserTool, kLastUserTool,
                                       RUNTIME_CLASS(CBCGPUserTool));
    return true;
  };
  steps.registerControls = [] { return RegisterControlClasses(nullptr); };
  // the stored hatch, thick-line and symbol sizing settings
  steps.startImageLibrary = [] {
    HandDrawingSettingsToImageLibrary();
    return true;
  };
  // the spectrum control's class and the named spectra of ColorSpectrum.ini
  // (a missing or bad file is reported; start-up goes on)
  steps.startAttributeLibraries = [] {
    vkc::SetSpectrumErrorHandler([](const char*, int) {
      SET_ERRLOC();
      ReportError(-1);
    });
    // A false result from here on tells the application that the step failed. Each failure in this
    // step returns at once, except the marker bitmap at its end, which is reported and then passed
    // over.
    if (!vkc::RegisterSpectrumCtrlClass(nullptr)) {
      SET_ERRLOC();
      ReportError(5038, "VK_Spectrum");
      return false;
    }
    // the attribute library's settings file, then its named spectra: either
    // missing ends start-up
    CString attribIni;
    if (!FindDataFileString("attrib.ini", attribIni, true)) {
      SET_ERRLOC();
      ReportError(5015, "Attrib.ini");
      return false;
    }
    if (!LoadColorSpectrumTable())
      return false;
    // the property-inspector control: page lengths in the program's logical
    // units, inches until a map view says otherwise, the program's colours
    char subkey[16];
    // Gives the text "7\", the subkey handed to the property-inspector library.
    std::snprintf(subkey, sizeof subkey, "%d\\", 7);
    if (!vkpi::InitVKPILib(nullptr, subkey, g_logPerInch))
      return false;
    vkpi::SetLogPerInch(g_logPerInch);
    vkpi::SetPageUnits(1);
    std::vector<COLORREF> colors;
    for (const lxapp::PaletteEntry& e : lxapp::AppPaletteEntries())
      colors.push_back(RGB(e.red, e.green, e.blue));
    vkpi::SetPalette(colors.data(), static_cast<int>(colors.size()));
    // the node markers of the spectrum control: bitmap 300
    CString markers;
    if (!FindDataFileString("SpectrumNodes.bmp", markers, false) ||
        !vkc::LoadSpectrumMarkerBitmap(markers)) {
      SET_ERRLOC();
      ReportError(5015, "SpectrumNodes.bmp");
    }
    return true;
  };
  // the handle sizes from HandleSize and the screen's pixels per inch
  steps.startSelectionHandles = [] { return InitSelectionHandles(true); };
  steps.releaseSelectionHandles = [] { InitSelectionHandles(false); };
  steps.readScreenDpi = [] {
    // Without a screen DC the two global resolutions keep the values they had.
    if (HDC screen = GetScreenDC()) {
      g_screenDpiX = GetDeviceCaps(screen, LOGPIXELSX);
      g_screenDpiY = GetDeviceCaps(screen, LOGPIXELSY);
    }
  };
  steps.registerShellFileTypes = [] {
    // the shell's open goes through the command line: no DDE here
    RegisterShellFileTypes(true);
    RegisterShellFileTypes(false);
  };
  steps.setDefaultProjections = [] {
    InitAlbersMetreProjection(&g_defaultProjections[0]);
    InitEquidistantMetreProjection(&g_defaultProjections[1]);
    InstallProjectionLibraryMessages();
  };
  // Any earlier reference DC is deleted first, so the step can be repeated without leaking one;
  // deleting a null pointer does nothing.
  steps.createRefDC = [&app] {
    delete app.m_pRefDC;
    app.m_pRefDC = new CHdcGDC(nullptr);
  };
  steps.deleteRefDC = [&app] {
    delete app.m_pRefDC;
    app.m_pRefDC = nullptr;
  };
  steps.switchDocumentTabsOff = [] {
    if (g_mainFrame)
      g_mainFrame->SetMDITabs(false);
  };
  steps.loadFindHistoryAndTools = [&windows, &app] {
    if (g_mainFrame)
      g_mainFrame->LoadFindHistory();
    AddDefaultUserTools(windows.workspace.get(), app.m_mapIniPath);
  };
  steps.cleanUpDocking = [] { BCGCBProCleanUp(); };

  CAppWindowHooks& hooks = app.m_windowHooks;
  hooks.serviceStatusBar = [](CMapStatusBar* bar) {
    // the frame's bar as the status bar's own registration knows it, until
    // the frame sets the application's pointer
    if (!bar)
      bar = GetMapStatusBar();
    if (bar)
      bar->ServiceProgressRequest();
  };
  hooks.splashFilter = [](const MSG* msg) { return CSplashWnd::FilterMessage(msg); };
  hooks.hideSplash = [] { CSplashWnd::HideSplash(); };
  // Climbs from the focused window through its parents, so a tree or edit control nested at any
  // depth inside the layer or inset pane counts, and so does the pane itself. Other panes give
  // false.
  hooks.focusInManagerTree = [](HWND focus) {
    if (!g_mainFrame || !focus)
      return false;
    for (int pane : {PaneLayer, PaneInset}) {
      CWnd* paneWnd = &g_mainFrame->Pane(pane);
      for (CWnd* w = CWnd::FromHandle(focus); w; w = w->GetParent())
        if (w == paneWnd)
          return true;
    }
    return false;
  };
  hooks.mainFramePreTranslate = [](MSG* msg) -> BOOL {
    return g_mainFrame ? g_mainFrame->PreTranslateMessage(msg) : FALSE;
  };
  // Stops at the first document whose SaveModified returns false, leaving the remaining ones
  // unasked. With no file commands yet there is nothing to save and the answer is true.
  hooks.saveAllModified = [&windows] {
    if (!windows.files)
      return true;
    for (CDocument* doc : windows.files->Documents())
      if (!windows.files->SaveModified(doc))
        return false;
    return true;
  };
  hooks.openDocumentFile = [&windows](const char* path) -> CDocument* {
    if (windows.commands)
      return windows.commands->OpenDocumentFile(path);
    return windows.files ? windows.files->OpenDocumentFile(path) : nullptr;
  };

  // Builds the windows in order of dependence: menus and dialogs, workspace, map template, file
  // commands, application commands, and then the frame, which loads resource 100. The worksheet
  // side comes last because it needs the finished frame.
  steps.createMainFrame = [&windows, &app, mapDocClass] {
    RegisterProgramMenus();
    // every dialog template of the program, before any command may open one
    EnsureProgramDialogs();
    // Used when the docking step has not made a workspace. This one gets the same registry
    // section, and RegisterContextMenus then adds its context-menu manager.
    if (!windows.workspace) {
      windows.workspace = std::make_unique<CBCGPWorkspace>();
      windows.workspace->SetRegistryBase(CMapApp::GetVersionedSection("Toolbars"));
    }
    RegisterContextMenus(*windows.workspace);
    windows.mapTemplate = std::make_unique<LXDocTemplate>(101, mapDocClass, RUNTIME_CLASS(CPlotFrame),
                                                         RUNTIME_CLASS(CPlotView));
    windows.files = std::make_unique<CAppFileCommands>(windows.mapTemplate.get(), app.GetRecentFileList());
    // Asks the application for the list on each use, because the list object can be replaced while
    // the program runs and a stored pointer would then be stale.
    windows.files->m_recentList = [&app] { return app.GetRecentFileList(); };
    windows.commands = std::make_unique<CAppCommands>(windows.files.get());
    SetAppCommands(windows.commands.get());
    app.m_pCommandTarget = windows.commands.get();
    // Esc reaches long operations (exports, prints, gauges) between steps.
    windows.inputQueue = std::make_unique<CHeldInputQueue>();
    SetOperationInputQueue(windows.inputQueue.get());
    SetInterruptPoll(PollActiveViewInterrupt);
    windows.mainFrame = std::make_unique<CMainFrame>();
    // On failure the frame is dropped before g_mainFrame or m_pMainWnd is set, so no global points
    // at a frame that was never loaded.
    if (!windows.mainFrame->LoadFrame(100, 0x00CF8000)) {
      windows.mainFrame.reset();
      return false;
    }
    g_mainFrame = windows.mainFrame.get();
    g_mainFrame->SetFileCommands(windows.files.get());
    if (windows.interactive)
      g_mainFrame->SetStartupDoneAction([] { CheckFileAssociations(); });
    app.m_pStatusBar = &g_mainFrame->StatusBar();
    windows.files->SetMDIFrame(g_mainFrame);
    windows.wksTemplate = std::make_unique<WksDocTemplate>(102, RUNTIME_CLASS(LXWksDoc), RUNTIME_CLASS(LXWksFrame),
                                                           RUNTIME_CLASS(LXWksView));
    windows.worksheets = std::make_unique<CAppFileCommands>(windows.wksTemplate.get());
    windows.worksheets->SetMDIFrame(g_mainFrame);
    windows.worksheets->m_askSavePath = [](const char* title) {
      return CString(AskWorksheetSaveAsPath(AfxGetMainWnd(), title).c_str());
    };
    InstallWorksheetEntryPoints(windows.worksheets.get(), &app);
    windows.files->SetWorksheetCommands(windows.worksheets.get());
    app.m_pMainWnd = g_mainFrame;
    g_mainFrame->DragAcceptFiles(TRUE);
    CSplashWnd::ShowSplash(g_mainFrame);
    return true;
  };
  // Carries out what the command line asked for. True lets start-up go on; false ends it, either
  // because a file could not be opened or because the shell only wanted a document printed. A
  // command other than new, open, print or print-to needs nothing here and gives true.
  steps.processShellCommand = [&windows, &app] {
    if (!windows.files)
      return true;
    const CMapCommandLineInfo& info = app.m_cmdInfo;
    if (info.m_nShellCommand == CMapCommandLineInfo::FileNew)
      return windows.files->FileNew() != nullptr;
    const bool print = info.m_nShellCommand == CMapCommandLineInfo::FilePrint ||
                       info.m_nShellCommand == CMapCommandLineInfo::FilePrintTo;
    if (info.m_nShellCommand == CMapCommandLineInfo::FileOpen || print) {
      char full[PATH_MAX];
      // realpath makes the path absolute, and it fails for a file that doesn't exist. The path as
      // typed is then used, so the message from the check below shows what the user gave.
      const char* path = realpath(info.m_strFileName, full) ? full : static_cast<const char*>(info.m_strFileName);
      struct stat st;
      if (stat(path, &st) != 0) {
        SET_ERRLOC();
        ReportError(5015, path);
        return false;
      }
      CDocument* doc = windows.commands ? windows.commands->OpenFileByType(path, 0)
                                        : windows.files->OpenDocumentFile(path);
      if (doc && print) {
        // the shell's print and print-to: the document is printed through
        // the print command, and the program ends (start-up stops here)
        if (windows.mainFrame) {
          AfxPumpMessages();  // the new window becomes the active one
          windows.mainFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        }
        // Tells the application that the false below means "printed, now end". A document that
        // failed to open also returns false, further down, but leaves this flag alone.
        app.m_printedByShellCommand = true;
        return false;
      }
      if (doc && windows.commands)
        windows.commands->m_openedByShellCommand = true;
      return doc != nullptr;
    }
    return true;
  };
  steps.showMainWindow = [&windows, &app] {
    if (!windows.mainFrame)
      return;
    ShowMainWindow(windows.mainFrame.get(), SW_SHOWDEFAULT);
    // Posted rather than sent, so the frame handles it from the message loop after this step has
    // returned.
    windows.mainFrame->PostMessage(WM_STARTUP_DONE, 0, 0);
    windows.startupDonePosted = true;
  };
  steps.startWorksheetLibrary = [&windows, &app] {
    // Static because the library is given its address and the record must still exist after this
    // step returns.
    static VKCallerInstance caller{nullptr, nullptr, &DispatchErrorRecord, nullptr};
    caller.applicationName = AfxGetAppName();
    VKRegisterCallerInstance(&caller);
    HWND main = windows.mainFrame ? windows.mainFrame->GetSafeHwnd() : nullptr;
    return StartWorksheetLibrary(nullptr, main, AfxGetAppName(), app.m_mapIniPath, &DispatchErrorRecord);
  };
  // the data-access library: database tables as layer data (without it the
  // database branches answer false)
  steps.startDataAccess = [] {
    DataAccessStart start;
    start.title = "Loxmere";
    if (CWnd* main = AfxGetMainWnd())
      start.mainWindow = main->GetSafeHwnd();
    // The result may be null when the library can't be loaded. The database commands are installed
    // anyway, with a null handle, and the ODBC query in the next step answers 0.
    g_dataAccess = LoadDatabaseImportDll(nullptr, start, &g_dataAccessFns);
    SetDatabaseLibrary(g_dataAccess ? g_dataAccess->handle : nullptr, &g_dataAccessFns);
    InstallDatabaseCommands();
  };
  steps.dataAccessOdbcInstalled = [] {
    return g_dataAccess && g_dataAccessFns.odbcInstalled ? g_dataAccessFns.odbcInstalled() : 0;
  };
  // The order matters throughout. The database library is detached before it is unloaded,
  // documents are discarded while the frame that shows them still exists, and the global pointers
  // are cleared before the frame's window is destroyed, so code running during that destruction
  // finds no main frame.
  steps.shutdown = [&windows] {
    SetDatabaseLibrary(nullptr, nullptr);
    UnloadDatabaseImportDll(g_dataAccess, &g_dataAccessFns);
    if (windows.files)
      windows.files->DiscardAll();
    if (windows.worksheets)
      windows.worksheets->DiscardAll();
    SetWorksheetEntryPoints(WorksheetEntryPoints());
    ShutdownWorksheetLibrary();
    windows.ForgetProgramPointers();
    if (windows.mainFrame)
      windows.mainFrame->DestroyWindow();
    CSplashWnd::HideSplash();
    windows.mainFrame.reset();
    windows.workspace.reset();
    // Each object goes before the one it was built on: commands were given a bare pointer to
    // files, files one to mapTemplate, and worksheets one to wksTemplate. Resetting them the other
    // way round would leave such a pointer dangling for a while.
    windows.commands.reset();
    AfxFreePrinterSelection();
    windows.files.reset();
    windows.mapTemplate.reset();
    windows.worksheets.reset();
    windows.wksTemplate.reset();
  };
}
