/*
 * Connects the program to COM automation, so that clients can drive its documents, views and main
 * window. InstallAutomation stores startup steps in the app and fills the AutomationHost with
 * callbacks that look up the frame and the file commands at call time, so a missing one gives
 * null, false or no action. The registering step runs RegisterAutomationServer, which installs the
 * hooks, routes client calls to the user-interface thread, writes the registry entries and
 * publishes the class object. ShutdownAutomationServer takes back the class object, the call loop
 * and the executor. The worksheet library reaches the same automation objects through hooks of its
 * own, starting from window handles.
 */
#include "automation/AutoServer.h"
#include "automation/AutoWorksheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "afx/SocketWatch.h"
#include "afx/UiThread.h"
#include "afx/WinApp.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "com/LocalServer.h"
#include "com/Registrar.h"
#include "screenshot/WindowShot.h"
#include "win/registry.h"
#include "core/AutomationOwner.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "shell/MapApp.h"
#include "worksheet/WksFiles.h"
#include "win/files.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksDocView.h"

#include <memory>
#include <vector>

extern const char kApplicationRegistrationScript[];
extern const char kAppIdRegistrationScript[];

namespace {

// Zero means that no class object is registered; shutdown revokes only a non-zero cookie.
DWORD g_classCookie = 0;
// Guards the shutdown: it does nothing before the first registration, and nothing when called a
// second time.
bool g_serverInitialised = false;

// MODULE is quoted when the path has a space, MODULEFILE is not. For "/opt/my apps/lox" MODULE
// becomes the path inside double quotes and MODULEFILE becomes lox; a path without a slash is its
// own file name.
com::Substitutions SubstitutionsFor(const std::string& modulePath)
{
  std::string module = modulePath.find(' ') != std::string::npos ? "\"" + modulePath + "\"" : modulePath;
  size_t slash = modulePath.find_last_of('/');
  return {{"MODULE", module}, {"MODULEFILE", slash == std::string::npos ? modulePath : modulePath.substr(slash + 1)}};
}

// Registering and unregistering both build their description here, so the two name the same
// library, version and interfaces. The version is the decimal text "major.minor", for example 2
// and 1 give "2.1". The help folder is the module's directory, or empty when the path has no
// slash.
com::TypeLibraryRegistration TypeLibraryFor(const std::string& modulePath)
{
  const TypeLibrary& lib = LoxmereTypeLibrary();
  com::TypeLibraryRegistration r;
  r.libid = lib.libid;
  r.version = std::to_string(lib.majorVersion) + "." + std::to_string(lib.minorVersion);
  r.help = lib.help;
  r.modulePath = modulePath;
  size_t slash = modulePath.find_last_of('/');
  r.helpFolder = slash == std::string::npos ? std::string() : modulePath.substr(0, slash);
  for (const auto& i : lib.interfaces)
    r.interfaces[i->name] = i->iid;
  return r;
}

std::string ProgramPath()
{
  // The buffer starts zeroed and its last byte is withheld from the call, so the text is
  // terminated even when a long path is cut off.
  char path[4096] = {0};
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  return path;
}

} // namespace

// Runs the AppId script, then the application script, then registers the type library, whose
// result is the return value. The third argument of a script run selects writing (true) or
// removing (false).
bool RegisterServerEntries(const std::string& modulePath, std::string* error)
{
  auto subs = SubstitutionsFor(modulePath);
  // both scripts are read before either writes: a bad one writes nothing
  std::string e1, e2;
  if (!com::RunRegistrationScript(kAppIdRegistrationScript, subs, true, &e1)) {
    if (error)
      *error = e1;
    return false;
  }
  if (!com::RunRegistrationScript(kApplicationRegistrationScript, subs, true, &e2)) {
    // Takes the AppId entries out again so that a failed application script does not leave them
    // alone in the registry. No error text is requested here: the caller gets e2, the reason for
    // the failure.
    com::RunRegistrationScript(kAppIdRegistrationScript, subs, false, nullptr);
    if (error)
      *error = e2;
    return false;
  }
  return com::RegisterTypeLibrary(TypeLibraryFor(modulePath), error);
}

bool UnregisterServerEntries(const std::string& modulePath, std::string* error)
{
  auto subs = SubstitutionsFor(modulePath);
  bool ok = com::RunRegistrationScript(kAppIdRegistrationScript, subs, false, error);
  // The call stands to the left of "&& ok" so that it runs even after an earlier failure. Swapped
  // round, one failed removal would make the remaining ones be skipped. The type library below
  // follows the same pattern.
  ok = com::RunRegistrationScript(kApplicationRegistrationScript, subs, false, error) && ok;
  return com::UnregisterTypeLibrary(TypeLibraryFor(modulePath), error) && ok;
}

void InstallWorksheetAutomationHost();

namespace {
// With LX_AUTOMATION_SHOT=<file.png> in the environment, the picture of the
// visible main frame is saved there after every call of a client: what a
// script did can be checked off screen.
void SaveShotAfterCall()
{
  const char* path = std::getenv("LX_AUTOMATION_SHOT");
  // An unset or empty variable leaves frame null, so without the setting a call costs only this
  // test.
  CMainFrame* frame = path && *path ? GetMainFrame() : nullptr;
  if (!frame || !frame->IsWindowVisible())
    return;
  // Handles the waiting messages first, so that repaints caused by the call can reach the window
  // before its picture is taken.
  AfxPumpMessages();
  SaveWindowShot(frame, path);
}
// Clients' connections are read and answered on the user-interface thread,
// where their calls run.
class CUiCallLoop final : public com::CallLoop {
public:
  void Post(std::function<void()> work) override { AfxPostToUiThread(std::move(work)); }
  // The handle passed back is a heap-allocated CSocketWatch behind a void pointer. It belongs to
  // the caller until Unwatch deletes it, and must not be given to Want after that.
  void* Watch(int fd, std::function<void()> readable, std::function<void()> writable) override
  {
    return new CSocketWatch(fd, std::move(readable), std::move(writable));
  }
  void Want(void* watch, bool read, bool write) override { static_cast<CSocketWatch*>(watch)->Want(read, write); }
  void Unwatch(void* watch) override { delete static_cast<CSocketWatch*>(watch); }
};

com::CallLoop* UiCallLoop()
{
  static CUiCallLoop* loop = new CUiCallLoop; // connections may outlive the server's shutdown
  return loop;
}
} // namespace

// A run that only unregisters or only registers returns true before any class object is published.
// False is returned only when publishing the class object fails, after the error has been
// reported.
bool RegisterAutomationServer(CMapApp& app)
{
  // Set before the early returns, so that the shutdown also clears the executor and loop after a
  // run that only registers or unregisters.
  g_serverInitialised = true;
  InstallAutomationErrorHook();
  InstallWorksheetAutomationHost();
  SetAutomationOwnerGoneHook(&automation::OwnerGone);
  // The work is captured by reference, so this relies on AfxRunOnUiThread returning only after the
  // lambda has finished. The picture is taken within the same turn, after the call's effects.
  com::SetCallExecutor([](const std::function<void()>& work) {
    AfxRunOnUiThread([&work] {
      work();
      SaveShotAfterCall();
    });
  });
  // (without a window system the calls go through reader threads)
  if (AfxUiLoopExists())
    com::SetCallLoop(UiCallLoop());
  const std::string module = ProgramPath();
  std::string error;
  if (app.m_cmdInfo.m_nShellCommand == CMapCommandLineInfo::AppUnregister) {
    UnregisterServerEntries(module, &error);
    return true;
  }
  // the results are not examined: without write access the program starts all the same
  RegisterServerEntries(module, &error);
  if (app.m_cmdInfo.m_bRegisterServer)
    return true;
  // The user counts as in control unless the command line asked for an embedded or an automated
  // start.
  automation::SetUserInControl(!(app.m_cmdInfo.m_bRunEmbedded || app.m_cmdInfo.m_bRunAutomated));
  IClassFactory* factory = NewApplicationClassFactory();
  // Single use means that this registration serves one client's creation request; COM then stops
  // offering it to others.
  HRESULT hr = CoRegisterClassObject(CLSID_LoxmereApplication, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                                     &g_classCookie);
  // COM holds its own reference while the class is registered, so the local one is given up
  // whether or not the call succeeded.
  factory->Release();
  if (hr < 0) {
    g_classCookie = 0;
    SET_ERRLOC();
    ReportError(5171);
    return false;
  }
  return true;
}

// The class object is revoked first so that no new client can be handed to a server that is
// stopping. The loop and the executor are removed only after StopLocalServer.
void ShutdownAutomationServer()
{
  if (!g_serverInitialised)
    return;
  if (g_classCookie)
    CoRevokeClassObject(g_classCookie);
  g_classCookie = 0;
  com::StopLocalServer();
  com::SetCallLoop(nullptr);
  com::SetCallExecutor(nullptr);
  g_serverInitialised = false;
}

namespace {
// A tool bar's bit of the Application's ShowToolbars, by the bar's title.
int ToolBarBit(CWnd& bar)
{
  // Titles must match exactly. The bits add up to a mask: Standard and View together are 1 + 4 =
  // 5. An unlisted title, or a bar without a window, yields 0, which leaves the bar out of both
  // reading and setting the mask.
  static const struct {
    const char* title;
    int bit;
  } kBits[] = {{"Standard", 1}, {"Drawings", 2}, {"View", 4},  {"Map", 8},
               {"Map Accessories", 16}, {"Find", 32}, {"Data", 64}, {"New Boundaries", 128}};
  if (!bar.GetSafeHwnd())
    return 0;
  CString title;
  bar.GetWindowText(title);
  for (const auto& b : kBits)
    if (title == b.title)
      return b.bit;
  return 0;
}
} // namespace

// The callbacks keep pointers to app and windows, so both must outlive every use of the startup
// steps and the host. The file commands inside windows are read at each call and may still be
// unset when this runs.
void InstallAutomation(CMapApp& app, ProgramWindows& windows)
{
  CMapApp* a = &app;
  ProgramWindows* w = &windows;
  app.m_startupSteps.registerAutomationServer = [a] {
    // the whole registration writes the registry store once
    lxwin::RegistryBatch batch;
    // The result is held back until the batch is committed, so what was written is stored for a
    // failed registration too.
    const bool registered = RegisterAutomationServer(*a);
    batch.Commit();
    return registered;
  };
  // Creates the Application object through COM, as a client would, and drops the reference at
  // once. A failure is not reported to the startup.
  app.m_startupSteps.createAutomationApplication = [] {
    IUnknown* unk = nullptr;
    if (CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_ALL, IID_IUnknown,
                         reinterpret_cast<void**>(&unk)) >= 0 &&
        unk)
      unk->Release();
  };
  app.m_startupSteps.releaseAutomationLock = [] {
    if (IDispatch* d = automation::GetApplicationObject()) {
      // Removes one external lock; the last argument lets COM disconnect the object if that was
      // the last lock. The Release after it gives back only the reference obtained here.
      CoLockObjectExternal(d, FALSE, TRUE);
      d->Release();
    }
  };
  app.m_startupSteps.shutdownAutomationServer = [] { ShutdownAutomationServer(); };

  AutomationHost& h = GetAutomationHost();
  // map documents and worksheets in the order they were made
  h.documents = [w] {
    // Each collection lists its own documents, so they are merged by creation number: maps 1 and 4
    // with worksheet 2 come out as 1, 2, 4. The stable sort compares numbers only, so on a tie the
    // map document stays first.
    std::vector<std::pair<unsigned long long, CDocument*>> made;
    for (CAppFileCommands* files : {w->files.get(), w->worksheets.get()})
      if (files)
        for (CDocument* d : files->Documents())
          made.emplace_back(files->CreationNumber(d), d);
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CDocument*> docs;
    for (const auto& m : made)
      docs.push_back(m.second);
    return docs;
  };
  // The options go to the import of a boundary file (into a new map
  // document) or to the reading of a data file (into a new worksheet);
  // without options, or for another kind of file, the open by its kind.
  h.openDocument = [w](const char* path, const char* options) -> CDocument* {
    if (!w->commands)
      return nullptr;
    if (!options || !*options)
      return w->commands->OpenFileByType(path, 0);
    // Only the text from the last dot counts, in either case of letters, so "AREA.VKB" is a
    // boundary file.
    const char* dot = std::strrchr(path, '.');
    const bool boundary = dot && (strcasecmp(dot, ".vkb") == 0 || strcasecmp(dot, ".vki") == 0);
    if (boundary && w->files) {
      CDocument* doc = w->files->FileNew();
      auto* plot = dynamic_cast<CPlotDoc*>(doc);
      if (!plot)
        return doc;
      // The import gets a list of names that ends with an empty one: the added zero ends the path
      // and the string's own terminator ends the list.
      std::string list = path;
      list.push_back('\0');
      bool imported = false;
      {
        CView* view = w->files->GetDocumentView(doc);
        // The inner braces end this scope before DiscardDocument can destroy the document it
        // refers to.
        CurrentDocScope scope(doc, CMapApp::IsMapView(view) ? view : nullptr);
        imported = plot->GetActiveLayer() && ImportBoundaryFile(plot->GetActiveLayer(), list.c_str(), options, true) == 1;
      }
      if (!imported) {
        w->files->DiscardDocument(doc);
        return nullptr;
      }
      return doc;
    }
    if (IsDataFileName(path) && w->worksheets) {
      // Checked before FileNew, so no second sheet is created for a held file. The open document
      // is returned as it stands and the options are not applied to it.
      for (CDocument* d : w->worksheets->Documents()) // a file already held: its document
        if (strcasecmp(d->GetPathName(), path) == 0)
          return d;
      auto* sheet = dynamic_cast<CWksDoc*>(w->worksheets->FileNew());
      if (!sheet)
        return nullptr;
      if (!ReadWorksheetIntoSheet(sheet->GetSheetWindow(), path, options, 0, -3)) {
        w->worksheets->DiscardDocument(sheet);
        return nullptr;
      }
      // Reached only after a successful read; a failed one has discarded the new sheet. The title
      // is the bare file name, "/data/wells.csv" giving "wells.csv". The modified flag is cleared
      // after the path and title are set, so that the freshly read sheet counts as unchanged.
      sheet->SetOpenOptions(options);
      sheet->SetPathName(path, false);
      const char* slash = std::strrchr(path, '/');
      sheet->SetTitle(slash ? slash + 1 : path);
      sheet->SetModifiedFlag(false);
      if (GetWorksheetEntryPoints().addOpenCount)
        GetWorksheetEntryPoints().addOpenCount(sheet);
      return sheet;
    }
    return w->commands->OpenFileByType(path, 0);
  };
  h.newDocument = [w](int type) -> CDocument* {
    // Type 2 makes a worksheet; every other value makes a map document.
    CAppFileCommands* f = type == 2 ? w->worksheets.get() : w->files.get();
    return f ? f->FileNew() : nullptr;
  };
  // A document not found among the map documents is taken to be a worksheet, without a search of
  // the worksheets. The result is null when there are no worksheet commands, which is why the
  // callbacks below test it.
  auto owner = [w](CDocument* doc) -> CAppFileCommands* {
    if (w->files) {
      auto d = w->files->Documents();
      if (std::find(d.begin(), d.end(), doc) != d.end())
        return w->files.get();
    }
    return w->worksheets.get();
  };
  h.closeDocument = [owner](CDocument* doc) {
    if (CAppFileCommands* f = owner(doc))
      f->DiscardDocument(doc);
  };
  h.saveDocument = [owner](CDocument* doc, const char* path) {
    CAppFileCommands* f = owner(doc);
    return f && f->FileSaveAs(doc, path);
  };
  // every window of every document in the order the windows were made
  h.views = [w] {
    std::vector<std::pair<unsigned long long, CView*>> made;
    for (CAppFileCommands* files : {w->files.get(), w->worksheets.get()})
      if (files)
        for (CDocument* d : files->Documents())
          for (CView* v : files->DocumentViews(d))
            made.emplace_back(files->CreationNumber(v), v);
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CView*> views;
    for (const auto& m : made)
      views.push_back(m.second);
    return views;
  };
  h.viewFrame = [owner](CView* v) -> CWnd* {
    CAppFileCommands* f = owner(v->GetDocument());
    return f ? f->GetViewFrame(v) : nullptr;
  };
  h.newWindow = [owner](CDocument* doc) -> CView* {
    CAppFileCommands* f = owner(doc);
    return f ? f->NewWindow(doc) : nullptr;
  };
  h.closeView = [owner](CView* v) {
    if (CAppFileCommands* f = owner(v->GetDocument()))
      f->CloseView(v);
  };
  h.askToSave = [owner](CDocument* doc) {
    CAppFileCommands* f = owner(doc);
    return f && f->SaveModified(doc);
  };
  h.mainWindow = []() -> CWnd* { return GetMainFrame(); };
  h.showMainWindow = [](bool show) {
    if (CMainFrame* f = GetMainFrame()) {
      if (show)
        ShowMainWindow(f, SW_SHOW);
      else
        f->ShowWindow(SW_HIDE);
    }
  };
  // Reports what the frame does now, whereas documentTabsWanted reads the stored setting, which
  // counts as on when absent.
  h.documentTabs = [] {
    CMainFrame* f = GetMainFrame();
    return f && f->AreMDITabs();
  };
  h.documentTabsWanted = [] { return g_app.GetVersionedProfileInt("Settings", "MDITabs", 1) != 0; };
  h.setDocumentTabs = [](bool on) {
    if (CMainFrame* f = GetMainFrame())
      f->SetMDITabs(on);
  };
  h.activeView = []() -> CView* {
    CMainFrame* f = GetMainFrame();
    CMDIChildWnd* child = f ? f->MDIGetActive() : nullptr;
    return child ? child->GetActiveView() : nullptr;
  };
  h.paneShown = [](int pane) {
    CMainFrame* f = GetMainFrame();
    return f && pane >= 0 && pane < PaneCount && f->Pane(pane).IsVisible();
  };
  h.showPane = [](int pane, bool show) {
    CMainFrame* f = GetMainFrame();
    // TogglePane only flips the state, so it is called just when the present state differs from
    // the wanted one. Asking to show a pane already shown compares true with true and does
    // nothing.
    if (f && pane >= 0 && pane < PaneCount && (f->GetPaneShowValue(pane) == PaneShown) != show)
      f->TogglePane(pane);
  };
  h.statusBarShown = [] {
    CMainFrame* f = GetMainFrame();
    // Tests the bar's own style bit rather than IsWindowVisible, which would also be false while
    // the main frame is hidden. The tool bars are read in the same way.
    return f && f->StatusBar().GetSafeHwnd() && (f->StatusBar().GetStyle() & WS_VISIBLE) != 0;
  };
  h.showStatusBar = [](bool show) {
    if (CMainFrame* f = GetMainFrame())
      f->ShowStatusBar(show);
  };
  h.toolBarsShown = [] {
    CMainFrame* f = GetMainFrame();
    int mask = 0;
    for (int i = 0; f && i < kToolBarCount; ++i)
      if (f->ToolBar(i).GetSafeHwnd() && (f->ToolBar(i).GetStyle() & WS_VISIBLE))
        mask |= ToolBarBit(f->ToolBar(i));
    return mask;
  };
  h.showToolBars = [](int mask) {
    CMainFrame* f = GetMainFrame();
    if (!f)
      return;
    // Mask 5 shows Standard and View and hides the other bars that have a bit; bars with no bit
    // keep their state. The layout is recalculated once, after the loop.
    for (int i = 0; i < kToolBarCount; ++i)
      if (const int bit = ToolBarBit(f->ToolBar(i)))
        f->ShowControlBar(&f->ToolBar(i), (mask & bit) != 0, FALSE, FALSE);
    f->RecalcLayout();
  };
  h.screenUpdating = [w] { return !w->commands || w->commands->GetScreenUpdating(); };
  h.setScreenUpdating = [w](bool on) {
    if (w->commands)
      w->commands->SetScreenUpdating(on);
  };
  h.mainWindowState = [] {
    CMainFrame* f = GetMainFrame();
    // 1 is maximised, 2 minimised and 3 neither, which is also the answer without a frame.
    // setMainWindowState takes the same numbers, less one, as its table index and ignores others.
    return f && f->IsFrameMaximized() ? 1 : f && f->IsFrameMinimized() ? 2 : 3;
  };
  h.setMainWindowState = [](int state) {
    // what the system commands to maximise, minimise and restore do
    static const int kShow[] = {SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE};
    if (CMainFrame* f = GetMainFrame())
      if (state >= 1 && state <= 3)
        f->ShowWindow(kShow[state - 1]);
  };
  h.defaultPath = [a] { return std::string(static_cast<const char*>(a->GetDefaultPath())); };
  h.setDefaultPath = [a](const char* path) { a->SetDefaultPath(path, false); };
  h.quit = [] { PostQuitMessage(0); };
  h.closeMainWindow = [] {
    // Posted rather than sent, so the running call can return before the frame handles the close.
    // Unlike quit, which posts the end of the message loop, this goes through the frame's own
    // close handling.
    if (CMainFrame* f = GetMainFrame())
      f->PostMessage(WM_CLOSE);
  };
}

// ---- the worksheet library's host ----------------------------------------------------

namespace {

// One entry for each library call in progress. The outermost holds the real guard and nested ones
// hold null, so that the depth is still counted.
std::vector<std::unique_ptr<AutomationCallGuard>>& WksGuards()
{
  static std::vector<std::unique_ptr<AutomationCallGuard>> guards;
  return guards;
}

// The output is set to null before the lookup, so a window without a worksheet document leaves a
// null pointer and returns false.
bool WksDocumentDispatch(HWND sheet, void** dispatch)
{
  if (!dispatch)
    return false;
  *dispatch = nullptr;
  CWksDoc* doc = FindWksDocForWindow(sheet, false);
  IDispatch* d = doc ? automation::DocumentObject(doc) : nullptr;
  *dispatch = d;
  return d != nullptr;
}

bool WksWindowDispatch(HWND window, void** dispatch)
{
  if (!dispatch)
    return false;
  *dispatch = nullptr;
  CWksView* view = FindWksViewForWindow(window, false);
  IDispatch* d = view ? automation::WindowObject(view) : nullptr;
  *dispatch = d;
  return d != nullptr;
}

bool WksApplicationVisible()
{
  CWnd* main = GetAutomationHost().mainWindow ? GetAutomationHost().mainWindow() : nullptr;
  return main && main->IsWindowVisible();
}

bool WksCloseSheetDocument(HWND sheet)
{
  CWksDoc* doc = FindWksDocForWindow(sheet, false);
  auto& h = GetAutomationHost();
  if (!doc || !h.closeDocument)
    return false;
  h.closeDocument(doc);
  return true;
}

// The pointer is not released here, unlike in the unlocking startup step: the reference goes to
// the caller.
bool WksApplicationDispatch(void** dispatch)
{
  if (!dispatch)
    return false;
  IDispatch* d = automation::GetApplicationObject();
  *dispatch = d;
  return d != nullptr;
}

} // namespace

void InstallWorksheetAutomationHost()
{
  WksAutomationHooks hooks;
  hooks.documentDispatch = &WksDocumentDispatch;
  hooks.applicationDispatch = &WksApplicationDispatch;
  hooks.windowDispatch = &WksWindowDispatch;
  hooks.applicationVisible = &WksApplicationVisible;
  hooks.closeSheetDocument = &WksCloseSheetDocument;
  // only the outermost of nested library calls switches the program's mode
  // (and restores it at its end): an inner one keeps what the outer call set
  hooks.beginCall = [] {
    // For begin, begin, end, end the stack becomes guard, then guard and null; the first end drops
    // the null and the second destroys the guard.
    WksGuards().push_back(WksGuards().empty() ? std::make_unique<AutomationCallGuard>() : nullptr);
  };
  // An end without a matching begin is ignored, as popping an empty vector is undefined.
  hooks.endCall = [] {
    if (!WksGuards().empty())
      WksGuards().pop_back();
  };
  SetWksAutomationHooks(hooks);
}
