// The automation objects of the program: the Application object, the
// Documents and Windows collections, map documents, their layers and page
// setup. Every member runs inside the call guard (AutoGuard.h).
//
// Ownership: a model object (document, layer list, layer) owns its
// automation objects. The automation layer keeps one reference on each
// model object's own object and registers every object that depends on a
// model object under it; when the model object goes (AutomationOwnerGone)
// they are disconnected, so their clients' later calls answer
// RPC_E_DISCONNECTED without reaching the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/com.h"

class CDocument;
class CPlotDoc;
class CView;
class CWnd;
class PlotLayer;
class CLayerList;

// The program's type library (loxmere/resources/typelib), read once.
const TypeLibrary& LoxmereTypeLibrary();
extern const CLSID CLSID_LoxmereApplication;

// What the objects need of the program's windows; the program installs
// them (AutomationInstall.h), tests install their own.
struct AutomationHost {
  // Every open document, map documents and worksheets, in the order they
  // were made.
  std::function<std::vector<CDocument*>()> documents;
  // A new visible document (1 map, 2 worksheet); null when none was made.
  std::function<CDocument*(int type)> newDocument;
  // Closes a document (and its windows) without asking.
  std::function<void(CDocument*)> closeDocument;
  // Saves a document under path; false when it failed (reported).
  std::function<bool(CDocument*, const char* path)> saveDocument;
  // Every document window's view, in the order the windows were made.
  std::function<std::vector<CView*>()> views;
  // Another window on a document that has one (activated); null when none
  // was made.
  std::function<CView*(CDocument*)> newWindow;
  // Closes one window without asking; the document goes with its last one.
  std::function<void(CView*)> closeView;
  // Asks the user whether to save a modified document (saving it on yes);
  // false when the user cancelled or the save failed.
  std::function<bool(CDocument*)> askToSave;
  // The frame window of a view (null: none).
  std::function<CWnd*(CView*)> viewFrame;
  // The main window (null before it exists).
  std::function<CWnd*()> mainWindow;
  // Shows (restoring the saved placement) or hides the main window.
  std::function<void(bool)> showMainWindow;
  // Document tabs of the main frame: whether on, and switching.
  std::function<bool()> documentTabs;
  std::function<void(bool)> setDocumentTabs;
  // The tabs as the settings want them (Settings/MDITabs).
  std::function<bool()> documentTabsWanted;
  // Ends the program (after its documents were dealt with).
  std::function<void()> quit;
  // Asks the main window to close as the user would (a visible program).
  std::function<void()> closeMainWindow;
  // Opens a file as its kind wants (map document, import, worksheet); null
  // when nothing was opened (reported).
  std::function<CDocument*(const char* path, const char* options)> openDocument;
  // The active view of the active document window (null: none).
  std::function<CView*()> activeView;
  // The main frame's manager panes (the frame's pane numbers): whether one
  // is shown (false without a main frame), and showing or closing one.
  std::function<bool(int pane)> paneShown;
  std::function<void(int pane, bool show)> showPane;
  // The main frame's status bar and its eight tool bars (the Application's
  // bit of each: 1 Standard, 2 Drawings, 4 View, 8 Map, 16 Map Accessories,
  // 32 Find, 64 Data, 128 New Boundaries).
  std::function<bool()> statusBarShown;
  std::function<void(bool)> showStatusBar;
  std::function<int()> toolBarsShown;
  std::function<void(int mask)> showToolBars;
  // Drawing of all views switched off or on.
  std::function<bool()> screenUpdating;
  std::function<void(bool)> setScreenUpdating;
  // The main window: 1 maximised, 2 minimised, 3 normal; and the system
  // command that makes it so.
  std::function<int()> mainWindowState;
  std::function<void(int)> setMainWindowState;
  // The program's default file folder: stored in the profile, and made the
  // current folder (the profile left as it is).
  std::function<std::string()> defaultPath;
  std::function<void(const char*)> setDefaultPath;
};
AutomationHost& GetAutomationHost();

// ---- server lifetime ----------------------------------------------------------
namespace automation {
// The lock count of the automation objects; the program ends when the last
// one goes while the user is not in control.
void LockModule();
void UnlockModule();
int ModuleLockCount();
bool UserInControl();
void SetUserInControl(bool inControl);
// Cuts off and lets go of everything owned by a model object (installed as
// the core's owner-gone hook).
void OwnerGone(const void* owner);
// The Application object of this process (null when none); a reference for the caller.
IDispatch* GetApplicationObject();
// Makes the Application object (the class factory's work); E_OUTOFMEMORY
// when one exists already.
HRESULT CreateApplicationObject(REFIID iid, void** object);
// The object of a document (a reference for the caller); null for a document of no known kind.
IDispatch* DocumentObject(CDocument* doc);
} // namespace automation

IClassFactory* NewApplicationClassFactory();
