/*
 * Joins the script workspace to the application's window: menus, accelerators, saved settings, the
 * document, the view and the main frame. CreateMain builds the windows, hooks the workspace's
 * callbacks to dialogs and view methods, and then has the view load its saved settings. A command
 * is either handled by the frame or turned by the view into an engine command number, and the same
 * mapping answers whether the command is enabled or checked. Closing asks the workspace first and
 * tries again by timer while a script runs. Document, view and frame share one workspace, which
 * the view holds, so code that reaches it through a pointer tests for a missing view.
 */
#include "macrobenchui/Frames.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "afx/CommonDialogs.h"
#include "afx/HelpCalls.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "com/LocalServer.h"
#include "macrobenchui/Dialogs.h"
#include "macrobenchui/App.h"
#include "win/files.h"
#include "win/registry.h"

namespace macrobench {

namespace {
constexpr UINT kWmQueryEndSession = 0x0011;
constexpr UINT kIdStatusBar = 59393;
constexpr UINT kIdToolbar = 59392;
constexpr UINT kIdHelpIndex = 57667, kIdHelpFinder = 57671, kIdHelp = 57670, kIdContextHelp = 57669;
constexpr UINT kIdAbout = 57664;
constexpr UINT kIdColors = 23787, kIdFont = 22793;
constexpr UINT kIdOpenUses = 22799, kIdFirstSheet = 22800;
// Help items take consecutive ids from here. LoadHelpItems accepts five at most, so they span
// 22831 to 22835, the range that CommandPrompt describes.
constexpr UINT kIdFirstHelpItem = 22831;
constexpr UINT kIdTabWidth1 = 32806;
constexpr UINT kIdAlwaysSplit = 32804;
// the edit view's own commands
constexpr UINT kIdUndo = 57643, kIdCut = 57635, kIdCopy = 57634, kIdPaste = 57637, kIdClear = 57632,
               kIdSelectAll = 57642, kIdFind = 57636, kIdReplace = 57641, kIdRepeat = 57640;
// Names the commands that OnEditCommand carries out on the editor itself. Redo (57644) is not
// among them; it goes through EngineCommandOf to the workspace.
bool IsEditViewCommand(UINT id)
{
  switch (id) {
  case kIdUndo: case kIdCut: case kIdCopy: case kIdPaste: case kIdClear: case kIdSelectAll: case kIdFind:
  case kIdReplace: case kIdRepeat: return true;
  default: return false;
  }
}
constexpr int kIconSize = 32;  // a standard icon's width and height
constexpr DWORD_PTR kHelpBaseResource = 0x20000;  // help contexts of resources: + the resource id
constexpr int kTitleBarRoom = 32;  // kept free above a new window for its title bar

// Menu resource 128.
const char kMenus[] = R"(MENU 128
  POPUP "&File"
    MENUITEM "&New\tCtrl+N" 57600
    POPUP "New Mo&dule"
      MENUITEM "Code &Module" 22770
      MENUITEM "&Object Module" 22790
      MENUITEM "&Class Module" 22792
    END
    MENUITEM "&Open...\tCtrl+O" 57601
    MENUITEM "&Close" 57602
    MENUITEM "&Save\tCtrl+S" 57603
    MENUITEM "Save &As..." 57604
    MENUITEM SEPARATOR
    MENUITEM "&Print\tCtrl+P" 57607
    MENUITEM "P&rint Setup..." 57606
    MENUITEM SEPARATOR
    MENUITEM "E&xit" 57665
  END
  POPUP "&Edit"
    MENUITEM "&Undo\tCtrl+Z" 57643
    MENUITEM "&Redo\tCtrl+Y" 57644
    MENUITEM SEPARATOR
    MENUITEM "Cu&t\tCtrl+X" 57635
    MENUITEM "&Copy\tCtrl+C" 57634
    MENUITEM "&Paste\tCtrl+V" 57637
    MENUITEM "De&lete\tDel" 57632
    MENUITEM "Select &All" 57642
    MENUITEM SEPARATOR
    MENUITEM "&Find...\tCtrl+F" 57636
    MENUITEM "R&eplace...\tCtrl+R" 57641
    MENUITEM "Find &Next\tF3" 57640
    MENUITEM SEPARATOR
    MENUITEM "User&Dialog Editor..." 22789
    MENUITEM "Refere&nces..." 32795
    MENUITEM "Pr&operties..." 22777
  END
  POPUP "&View"
    MENUITEM "&Toolbar" 59392
    MENUITEM "Status &Bar" 59393
    MENUITEM SEPARATOR
    MENUITEM "&Immediate\tCtrl+E" 32797
    MENUITEM "&Watch\tCtrl+W" 32801
    MENUITEM "&Stack\tCtrl+T" 32802
    MENUITEM "&Loaded\tCtrl+L" 32803
    MENUITEM SEPARATOR
    MENUITEM "Fo&nt..." 22793
    MENUITEM "&Colors..." 23787
    POPUP "Tab &Width"
      MENUITEM "&1" 32806
      MENUITEM "&2" 32807
      MENUITEM "&3" 32808
      MENUITEM "&4" 32809
      MENUITEM "&5" 32810
      MENUITEM "&6" 32811
      MENUITEM "&7" 32812
      MENUITEM "&8" 32813
    END
    MENUITEM "&Always Split" 32804
  END
  POPUP "&Macro"
    MENUITEM "&Run\tF5" 22771
    MENUITEM "&Pause" 22772
    MENUITEM "&End" 22773
  END
  POPUP "&Debug"
    MENUITEM "Step &Into\tF8" 22778
    MENUITEM "Step &Over\tShift+F8" 22779
    MENUITEM "Step O&ut\tCtrl+F8" 22798
    MENUITEM "Step &to Cursor\tF7" 22780
    MENUITEM SEPARATOR
    MENUITEM "Toggle &Break\tF9" 22794
    MENUITEM "&Clear All Breaks\tShirt+Ctrl+F9" 22812
    MENUITEM "&Quick Watch\tShift+F9" 22781
    MENUITEM "&Add Watch\tCtrl+F9" 22782
    MENUITEM "Brow&se" 22783
    MENUITEM "Set Ne&xt Statement" 22784
    MENUITEM "Sho&w Next Statement" 22785
  END
  POPUP "&Sheet"
    MENUITEM "&Open Uses" 22799
    MENUITEM SEPARATOR
    MENUITEM "&Close" 22774
    MENUITEM "Close &All" 22800
    MENUITEM SEPARATOR
  END
  POPUP "&Help"
    MENUITEM "&Help Topics" 57667
    MENUITEM SEPARATOR
    MENUITEM "&About Macrobench..." 57664
  END
END
)";

// The table has number 128 like the menu, and CreateMain loads both by it. Its ids must be ones
// that the menu, the view or the frame handles; Ctrl+1 to Ctrl+9 send 22801 to 22809, the entries
// that BuildSheetMenu adds.
const char kAccelerators[] = R"(ACCELERATORS 128
  "N" 57600 VIRTKEY CONTROL
  "O" 57601 VIRTKEY CONTROL
  "S" 57603 VIRTKEY CONTROL
  "P" 57607 VIRTKEY CONTROL
  "Z" 57643 VIRTKEY CONTROL
  VK_BACK 57643 VIRTKEY ALT
  "Y" 57644 VIRTKEY CONTROL
  "X" 57635 VIRTKEY CONTROL
  VK_DELETE 57635 VIRTKEY SHIFT
  "C" 57634 VIRTKEY CONTROL
  VK_INSERT 57634 VIRTKEY CONTROL
  "V" 57637 VIRTKEY CONTROL
  VK_INSERT 57637 VIRTKEY SHIFT
  "F" 57636 VIRTKEY CONTROL
  "R" 57641 VIRTKEY CONTROL
  VK_F3 57640 VIRTKEY
  "E" 32797 VIRTKEY CONTROL
  "W" 32801 VIRTKEY CONTROL
  "T" 32802 VIRTKEY CONTROL
  "L" 32803 VIRTKEY CONTROL
  VK_F5 22771 VIRTKEY
  VK_F8 22778 VIRTKEY
  VK_F8 22779 VIRTKEY SHIFT
  VK_F8 22798 VIRTKEY CONTROL
  VK_F7 22780 VIRTKEY
  VK_F9 22794 VIRTKEY
  VK_F9 22812 VIRTKEY SHIFT CONTROL
  VK_F9 22781 VIRTKEY SHIFT
  VK_F9 22782 VIRTKEY CONTROL
  "1" 22801 VIRTKEY CONTROL
  "2" 22802 VIRTKEY CONTROL
  "3" 22803 VIRTKEY CONTROL
  "4" 22804 VIRTKEY CONTROL
  "5" 22805 VIRTKEY CONTROL
  "6" 22806 VIRTKEY CONTROL
  "7" 22807 VIRTKEY CONTROL
  "8" 22808 VIRTKEY CONTROL
  "9" 22809 VIRTKEY CONTROL
  VK_F6 57680 VIRTKEY
  VK_F6 57681 VIRTKEY SHIFT
  VK_F1 57670 VIRTKEY
  VK_F1 57669 VIRTKEY SHIFT
END
)";

std::string Lower(std::string s)
{
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns the folder of the running executable with its final slash: "/opt/mb/macrobench" gives
// "/opt/mb/". If the link cannot be read, the current folder "./" stands in.
std::string ProgramFolderWithSlash()
{
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  // readlink does not end its result with a NUL, so the string is built from the returned length.
  std::string p(buf, size_t(n));
  return p.substr(0, p.rfind('/') + 1);
}
// The status-bar prompt of each command, then "\n" and its tool tip where
// it has one.
const char* CommandPrompt(UINT id)
{
  // An entry covers the ids first to last, both included, so that one text serves a run of
  // commands such as the tab widths 32806 to 32813.
  struct Prompt {
    UINT first, last;
    const char* text;
  };
  static const Prompt kPrompts[] = {
      {22770, 22770, "Create a new code module\nNew Code Module"},
      {22771, 22771, "Start or resume the script\nRun"},
      {22772, 22772, "Pause the script (can resume)\nPause"},
      {22773, 22773, "Stop the script (can't resume)\nEnd"},
      {22774, 22774, "Close the current script\nClose"},
      {22777, 22777, "Edit module properties"},
      {22778, 22778, "Step into the next statement\nStep Into"},
      {22779, 22779, "Step over the next statement\nStep Over"},
      {22780, 22780, "Step to the statement under the cursor\nStep to Cursor"},
      {22781, 22781, "View variables and expressions in the immediate window\nQuick Watch"},
      {22782, 22782, "Add variables and expressions in the immediate window\nAdd Watch"},
      {22783, 22783, "View the selected object's methods and properties\nBrowse"},
      {22784, 22784, "Set current line as the next statement\nSet Next Statement"},
      {22785, 22785, "Show the next statement\nShow Next Statement"},
      {22789, 22789, "Edit a UserDialog\nEdit UserDialog"},
      {22790, 22790, "Create a new object module\nNew Object Module"},
      {22792, 22792, "Create a new class module\nNew Class Module"},
      {22793, 22793, "Select the display font\nFont"},
      {22794, 22794, "Toggle break point\nToggle Break"},
      {22798, 22798, "Step out of the current procedure\nStep Out"},
      {22799, 22799, "Open '#Uses in the current script\nOpen Uses"},
      {22800, 22800, "Close all scripts\nClose All"},
      {22801, 22809, "View this script"},
      {22812, 22812, "Clear all break points/nClear All Breaks"},
      {22831, 22835, "View help on this item"},
      {23787, 23787, "Select the display text colors\nColors"},
      {32795, 32795, "Edit script/module references"},
      {32797, 32797, "Show the immediate evaluation window"},
      {32801, 32801, "Show the watch expression window"},
      {32802, 32802, "Show the call stack window"},
      {32803, 32803, "Show the loaded scripts/modules window"},
      {32804, 32804, "Toggle the split on/off"},
      {32806, 32813, "Set tab width"},
      // the frame's and the edit view's common commands
      {57600, 57600, "Create a new script\nNew"},
      {57601, 57601, "Open an existing script\nOpen"},
      {57602, 57602, "Close the active script\nClose"},
      {57603, 57603, "Save the active script\nSave"},
      {57604, 57604, "Save the active script with a new name\nSave As"},
      {57606, 57606, "Change the printer and printing options\nPrint Setup"},
      {57607, 57607, "Print the active script\nPrint"},
      {57616, 57631, "Open this script"},
      {57632, 57632, "Erase the selection\nDelete"},
      {57634, 57634, "Copy the selection and put it on the Clipboard\nCopy"},
      {57635, 57635, "Cut the selection and put it on the Clipboard\nCut"},
      {57636, 57636, "Find the specified text\nFind"},
      {57637, 57637, "Insert Clipboard contents\nPaste"},
      {57640, 57640, "Repeat the last find\nFind Next"},
      {57641, 57641, "Replace specific text with different text\nReplace"},
      {57642, 57642, "Select the entire script\nSelect All"},
      {57643, 57643, "Undo the last action\nUndo"},
      {57644, 57644, "Redo the previously undone action\nRedo"},
      {57664, 57664, "Display program information, version number and copyright\nAbout"},
      {57665, 57665, "Quit the program; prompts to save scripts\nExit"},
      {57667, 57667, "List Help topics\nHelp Topics"},
      {57669, 57669, "Display help for clicked buttons, menus and windows\nHelp"},
      {57670, 57670, "Display help for the current task or command\nHelp"},
      {59392, 59392, "Show or hide the toolbar\nToggle ToolBar"},
      {59393, 59393, "Show or hide the status bar\nToggle StatusBar"},
  };
  // The first matching range wins. An id without an entry gives null, which the WM_MENUSELECT case
  // turns into an empty prompt.
  for (const Prompt& p : kPrompts)
    if (id >= p.first && id <= p.last) return p.text;
  return nullptr;
}

}  // namespace

void RegisterMacrobenchResources()
{
  static bool done = false;
  // The flag makes repeated calls harmless, so the tables are registered once per process.
  if (done) return;
  done = true;
  AfxRegisterMenus(kMenus);
  AfxRegisterAcceleratorTables(kAccelerators);
  RegisterMacrobenchDialogs();
}

std::string ApplicationHelpFile() { return ProgramFolderWithSlash() + "macrobench.hlp"; }

// Integer settings go through the application's profile functions. Without an application object
// the default is returned, and WriteSetting does nothing.
int ReadSetting(const char* name, int def)
{
  CWinApp* app = AfxGetApp();
  return app ? int(app->GetProfileInt("Settings", name, def)) : def;
}

void WriteSetting(const char* name, int value)
{
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt("Settings", name, value);
}

// Five 4-byte numbers, eight bytes and a 32-character face name make 60. The structure is written
// to the registry as raw bytes, so a different layout would make saved fonts unreadable.
static_assert(sizeof(LOGFONTA) == 60, "the saved font is a 60-byte record");

// Opens, or creates if it is missing, the current user's key for a section of the settings. The
// caller owns the returned key and must close it; null means that it could not be opened.
HKEY OpenSettingsKey(const char* section)
{
  // App straight from the settings file (empty without one)
  char app[260] = {};
  // The cast gives null when the running application is of another class, and then, as without a
  // settings file, app stays empty.
  if (auto* a = dynamic_cast<CMacrobenchApp*>(AfxGetApp()); a && !a->AppSettings().path.empty())
    GetPrivateProfileStringA("Application", "App", "", app, sizeof app, a->AppSettings().path.c_str());
  char name[600];
  std::snprintf(name, sizeof name, "%s%s\\Macrobench\\%s", "Software\\Veltmark\\", app, section);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Fills font and returns true when a usable record was read; on failure *font is left untouched,
// because the value is first read into a local structure.
bool ReadSavedFont(LOGFONTA* font)
{
  HKEY key = OpenSettingsKey("Settings");
  // Key and target are tested together, so a key that did open is still closed when font is null.
  if (!key || !font) {
    if (key) RegCloseKey(key);
    return false;
  }
  LOGFONTA read;
  DWORD type = 0, size = sizeof read;
  // The size passed in limits what is copied, and a longer value makes the query fail. The value's
  // type is not looked at; WriteSavedFont stores it as REG_NONE.
  const bool ok = RegQueryValueExA(key, "Font", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) == ERROR_SUCCESS &&
                  size > 0 && size <= sizeof read;
  RegCloseKey(key);
  if (!ok) return false;
  // The bytes come from the registry and may lack an end mark. DescOf reads the face as a C
  // string, so one is forced into the last place.
  read.lfFaceName[LF_FACESIZE - 1] = 0;
  *font = read;
  return true;
}

bool WriteSavedFont(const LOGFONTA& font)
{
  HKEY key = OpenSettingsKey("Settings");
  if (!key) return false;
  const bool ok = RegSetValueExA(key, "Font", 0, REG_NONE, reinterpret_cast<const BYTE*>(&font), sizeof font) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

namespace {
basic::EditorWindow::FontDesc DescOf(const LOGFONTA& lf)
{
  basic::EditorWindow::FontDesc f;
  f.face = lf.lfFaceName;
  // A LOGFONT height may be negative (character height) or positive (cell height); the editor gets
  // the bare size, so -13 and 13 both become 13.
  f.pixelHeight = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  f.weight = int(lf.lfWeight);
  f.italic = lf.lfItalic != 0;
  f.underline = lf.lfUnderline != 0;
  f.strikeOut = lf.lfStrikeOut != 0;
  return f;
}

LOGFONTA LogFontOf(const basic::EditorWindow::FontDesc& f)
{
  LOGFONTA lf;
  // The sign is put back as negative, so 13 pixels become -13 and DescOf returns 13 again.
  lf.lfHeight = -f.pixelHeight;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic ? 1 : 0;
  lf.lfUnderline = f.underline ? 1 : 0;
  lf.lfStrikeOut = f.strikeOut ? 1 : 0;
  // A face name longer than 31 characters is cut so that it still ends with a NUL.
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", f.face.c_str());
  return lf;
}
}  // namespace

// --- the document -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBasicHostDoc, CDocument)
IMPLEMENT_DYNAMIC(CMacrobenchDoc, CBasicHostDoc)

BEGIN_MESSAGE_MAP(CBasicHostDoc, CDocument)
ON_COMMAND(57602, OnFileClose)
ON_COMMAND(57603, OnFileSave)
ON_COMMAND(57604, OnFileSaveAs)
ON_COMMAND(57607, OnFilePrint)
ON_COMMAND(57606, OnFilePrintSetup)
ON_UPDATE_COMMAND_UI(57602, OnUpdateFileClose)
ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
ON_UPDATE_COMMAND_UI(57604, OnUpdateFileSaveAs)
ON_UPDATE_COMMAND_UI(57606, OnUpdateFilePrintSetup)
END_MESSAGE_MAP()

ScriptWorkspace* CBasicHostDoc::FindHost() const { return m_pView ? &m_pView->Host() : nullptr; }

// The workspace makes the new sheet. Before a view is attached there is nothing to run it on, and
// the document still reports success.
BOOL CBasicHostDoc::OnNewDocument()
{
  if (ScriptWorkspace* h = FindHost()) h->ExecuteCommand(kCmdNew);
  return TRUE;
}

BOOL CBasicHostDoc::OnOpenDocument(const char* path)
{
  // the engine keeps the scripts: for the document an open has always succeeded
  ScriptWorkspace* h = FindHost();
  // A missing view or path is no error here: nothing is opened and the document still counts as
  // open.
  if (!h || !path) return TRUE;
  if (!h->LoadScript(path)) {
    // this engine says nothing itself about a file it cannot read
    AfxMessageBox(("Unable to open " + std::string(path) + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  h->ShowSheet(h->FindSheet(path));
  return TRUE;
}

// Closing is handed to the workspace as "close all"; the base class's handler is not called.
void CBasicHostDoc::OnCloseDocument()
{
  if (ScriptWorkspace* h = FindHost()) h->ExecuteCommand(kCmdCloseAll);
}

namespace {
void Run(CBasicHostDoc* d, int n)
{
  if (ScriptWorkspace* h = d->FindHost()) h->ExecuteCommand(n);
}
// Without a workspace the item is disabled, and ui->Enable is still called so that an old state
// does not linger.
void Update(CBasicHostDoc* d, CCmdUI* ui, int n)
{
  ScriptWorkspace* h = d->FindHost();
  ui->Enable(h && h->IsCommandEnabled(n));
}
}  // namespace

void CBasicHostDoc::OnFileClose() { Run(this, kCmdCloseSheet); }
void CBasicHostDoc::OnFileSave() { Run(this, kCmdSave); }
void CBasicHostDoc::OnFileSaveAs() { Run(this, kCmdSaveAs); }
void CBasicHostDoc::OnFilePrint() { Run(this, kCmdPrint); }
void CBasicHostDoc::OnFilePrintSetup() { Run(this, kCmdPrintSetup); }
void CBasicHostDoc::OnUpdateFileClose(CCmdUI* ui) { Update(this, ui, kCmdCloseSheet); }
void CBasicHostDoc::OnUpdateFileSave(CCmdUI* ui) { Update(this, ui, kCmdSave); }
void CBasicHostDoc::OnUpdateFileSaveAs(CCmdUI* ui) { Update(this, ui, kCmdSaveAs); }
void CBasicHostDoc::OnUpdateFilePrintSetup(CCmdUI* ui) { Update(this, ui, kCmdPrintSetup); }

// --- the host frame -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CBasicHostFrame, CBCGPMDIFrameWnd)

void CBasicHostFrame::OnCloseFrame()
{
  // The answer has three cases: negative while a script still runs, positive when the close is
  // refused, and zero when the window may go.
  const int r = QueryCloseHosts(this);
  if (r < 0) {
    // a script still runs: ask again in 500 ms
    ++m_closeRetries;
    m_retryArmed = true;
    SetTimer(kCloseRetryTimer, kCloseRetryMs);
    return;
  }
  if (r > 0) return;
  DestroyWindow();
}

// The session's end gets an answer at once instead of a timer: FALSE holds it up, with a message
// if a script is running and silently if the close was refused. Here the window itself is not
// destroyed.
BOOL CBasicHostFrame::OnQueryEndSession()
{
  const int r = QueryCloseHosts(this);
  if (r < 0) {
    AfxMessageBox("Macro still active.\n\nEnd all macros before quitting Windows.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return r == 0;
}

LRESULT CBasicHostFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
  case WM_CLOSE:
    OnCloseFrame();
    return 0;
  case WM_TIMER:
    if (wParam == kCloseRetryTimer) {
      // The timer is stopped first, so one wait gives one new WM_CLOSE. That message runs
      // OnCloseFrame again, which arms the timer anew if the script is still running.
      KillTimer(kCloseRetryTimer);
      if (m_retryArmed) {
        m_retryArmed = false;
        PostMessage(WM_CLOSE);
      }
      return 0;
    }
    break;
  case kWmQueryEndSession:
    return OnQueryEndSession();
  default: break;
  }
  return CBCGPMDIFrameWnd::WindowProc(message, wParam, lParam);
}

// --- the view -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMacrobenchView, CView)

// The host events of the view's engine.
class CMacrobenchView::Host {
public:
};

CMacrobenchView::CMacrobenchView() = default;

// The document keeps a plain pointer to the view. Clearing it makes a later FindHost return null
// instead of a pointer to a destroyed object.
CMacrobenchView::~CMacrobenchView()
{
  if (m_pDocument) {
    if (auto* doc = dynamic_cast<CBasicHostDoc*>(m_pDocument)) doc->m_pView = nullptr;
  }
}

void CMacrobenchView::PostNcDestroy()
{
  m_host.hasWindow = false;
  CView::PostNcDestroy();
}

// Maps a menu or accelerator id to the workspace's command number, or to -1 when the workspace has
// no part in it. OnCmdMsg uses the result both to run a command and to ask for its state, so the
// two cannot drift apart.
int CMacrobenchView::EngineCommandOf(UINT id)
{
  switch (id) {
  case 57600: return kCmdNew;
  case 22770: return kCmdNewCode;
  case 22790: return kCmdNewObject;
  case 22792: return kCmdNewClass;
  case 57601: return kCmdOpen;
  case 57607: return kCmdPrint;
  case 57606: return kCmdPrintSetup;
  case 57644: return kCmdRedo;
  case 22789: return kCmdUserDialog;
  case 32795: return kCmdReferences;
  case 22777: return kCmdProperties;
  case 32797: return kCmdImmediate;
  case 32801: return kCmdWatch;
  case 32802: return kCmdStack;
  case 32803: return kCmdLoaded;
  case 32804: return kCmdAlwaysSplit;
  case 22771: return kCmdRun;
  case 22772: return kCmdPause;
  case 22773: return kCmdEnd;
  case 22778: return kCmdStepInto;
  case 22779: return kCmdStepOver;
  case 22798: return kCmdStepOut;
  case 22780: return kCmdStepToCursor;
  case 22794: return kCmdToggleBreak;
  case 22812: return kCmdClearBreaks;
  case 22781: return kCmdQuickWatch;
  case 22782: return kCmdAddWatch;
  case 22783: return kCmdBrowse;
  case 22784: return kCmdSetNext;
  case 22785: return kCmdShowNext;
  case 22799: return kCmdOpenUses;
  case 22774: return kCmdCloseSheet;
  case 22800: return kCmdCloseAll;
  default:
    // Sheet ids follow kCmdCloseAll directly: 22803 gives kCmdCloseAll + 3, the third sheet. The
    // frame's WM_COMMAND case counts in the same way.
    if (id >= 22801 && id <= 22809) return kCmdCloseAll + int(id - 22800);
    // The ids 32806 to 32813 mean widths 1 to 8: 32809 gives kCmdTabWidth + 4.
    if (id >= kIdTabWidth1 && id < kIdTabWidth1 + 8) return kCmdTabWidth + 1 + int(id - kIdTabWidth1);
    return -1;
  }
}

// Routes a command or a state query that reaches the view. Ids known to EngineCommandOf and those
// the view handles itself end here with TRUE; the rest go on to the base class.
BOOL CMacrobenchView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  const bool update = nCode == CN_UPDATE_COMMAND_UI;
  // with its window gone (the script window closed) the editor is gone too
  if (!GetSafeHwnd()) return FALSE;
  if (nCode == CN_COMMAND || update) {
    const int n = EngineCommandOf(nID);
    // The range is as long as the list of loaded items, so an id past the last help item is not
    // claimed.
    const bool helpItem = nID >= kIdFirstHelpItem && nID < kIdFirstHelpItem + m_helpItems.size();
    const bool own = nID == kIdColors || nID == kIdToolbar || nID == kIdFont || nID == ID_FILE_PRINT_DIRECT || helpItem ||
                     IsEditViewCommand(nID);
    if (n >= 0 || own) {
      // With handler information requested, the caller wants to know whether a handler exists;
      // nothing may be run or updated.
      if (pHandlerInfo) return TRUE;
      if (update) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (IsEditViewCommand(nID)) {
          // The ids the view handles itself come before the general case, because for them n can
          // be -1, which is no command to ask the workspace about.
          ui->Enable(EditCommandEnabled(nID));
        } else if (nID == kIdToolbar) {
          ui->SetCheck(ReadSetting("Toolbar", 1) ? 1 : 0);
        } else if (nID == kIdColors || helpItem) {
          ui->Enable(TRUE);
        } else if (nID == kIdFont) {
          ui->Enable(m_host.IsCommandEnabled(kCmdFont) != 0);
        } else if (nID == ID_FILE_PRINT_DIRECT) {
          ui->Enable(m_host.GetCurrentSheet() > 0);
        } else if (nID == 57607 || nID == 57600 || nID == 57601) {
          ui->Enable(TRUE);
        } else {
          ui->Enable(m_host.IsCommandEnabled(n) != 0);
          // These commands are switches or choices, so they carry a check mark besides being
          // enabled or not.
          if (nID == 32797 || nID == 32801 || nID == 32802 || nID == 32803 || nID == kIdAlwaysSplit ||
              (nID >= kIdTabWidth1 && nID < kIdTabWidth1 + 8))
            ui->SetCheck(m_host.IsCommandChecked(n) ? 1 : 0);
        }
        return TRUE;
      }
      if (IsEditViewCommand(nID)) OnEditCommand(nID);
      else if (nID == kIdColors) OnColors();
      else if (nID == kIdToolbar) OnToggleToolbar();
      else if (nID == kIdFont) OnFont();
      else if (nID == ID_FILE_PRINT_DIRECT) OnFilePrintDirect();
      else if (helpItem) OnHelpItem(int(nID - kIdFirstHelpItem));
      else {
        m_host.ExecuteCommand(n);
        // The width is stored as the number itself, so id 32809 saves 4, which OnInitialUpdate
        // hands to SetTabWidth at the next start.
        if (nID >= kIdTabWidth1 && nID < kIdTabWidth1 + 8) WriteSetting("Tab Width", int(nID - kIdTabWidth1) + 1);
        // The setting is read from the workspace after the command has run, so the state it really
        // ended in is what gets saved.
        if (nID == kIdAlwaysSplit) WriteSetting("Always Split", m_host.IsCommandChecked(kCmdAlwaysSplit));
      }
      return TRUE;
    }
  }
  return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMacrobenchView::OnFilePrintDirect()
{
  if (m_host.GetCurrentSheet() <= 0) return;
  const bool printed = m_host.PrintDirect();
  // The outcome is left with the application as its run status, from which ExitInstance takes the
  // exit code.
  if (auto* app = dynamic_cast<CMacrobenchApp*>(AfxGetApp())) app->SetRunStatus(printed ? kRunDone : kRunError);
}

// Brings the saved settings into the workspace. CreateMain calls it after the editor is placed and
// the callbacks are set, since the calls below act on the live editor.
void CMacrobenchView::OnInitialUpdate()
{
  m_host.SetHostName("Macrobench");
  m_host.Editor().ShowToolbar(ReadSetting("Toolbar", 1) != 0);
  LOGFONTA saved;
  if (ReadSavedFont(&saved)) {
    ApplyFont(saved);
    // The font is set at once and once more when the main window handles this message, which reads
    // it from the registry again.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(kMsgApplyFont);
  }
  // Pairs of editor colour index and Colors dialog position. They must agree with kIndex in
  // OnColors: {2, 0} here is kIndex[0] = 2 there, otherwise a colour saved by the dialog would
  // return in another place.
  const int colours[5][2] = {{2, 0}, {3, 1}, {4, 2}, {1, 3}, {0, 4}};
  const char* names[5] = {"Builtin Color", "Comment Color", "Error Color", "Extension Color", "Reserved Color"};
  for (const auto& c : colours)
    m_host.Editor().SetColor(c[0], uint32_t(ReadSetting(names[c[1]], int(ColorsDefault(c[1])))));
  if (ReadSetting("Always Split", 0)) {
    m_host.ExecuteCommand(kCmdAlwaysSplit);
    WriteSetting("Always Split", m_host.IsCommandChecked(kCmdAlwaysSplit));
  }
  // A stored width of 0 leaves the workspace's own width as it is.
  const int w = ReadSetting("Tab Width", 4);
  if (w) m_host.SetTabWidth(w);
}

void CMacrobenchView::OnToggleToolbar()
{
  // The new state is worked out from the stored setting, whose default is "shown", and not from
  // the editor.
  const int now = ReadSetting("Toolbar", 1) ? 0 : 1;
  m_host.Editor().ShowToolbar(now != 0);
  WriteSetting("Toolbar", now);
}

void CMacrobenchView::OnReferences()
{
  const std::vector<ScriptWorkspace::TypeLibraryEntry> libraries = ScriptWorkspace::RegisteredTypeLibraries();
  // a library is referred to by its id, whatever its version text holds
  auto guidOf = [](const std::string& id) {
    // Keeps the id up to and including the closing brace, or whole without one, in capitals:
    // "{ab12}#2.0" becomes "{AB12}". Two ids that differ in letter case or in what follows the
    // brace count as the same library.
    std::string g = id.substr(0, id.find('}') == std::string::npos ? id.size() : id.find('}') + 1);
    for (char& c : g) c = char(std::toupper(static_cast<unsigned char>(c)));
    return g;
  };
  CReferencesDlg dialog(this);
  for (const auto& lib : libraries) {
    dialog.m_names.push_back(lib.name);
    bool on = false;
    // Checks the library if one of the current references has the same guid. Names and checks are
    // pushed in step, so index i means the same library in both vectors and in libraries.
    for (const std::string& r : m_host.References()) on = on || guidOf(r) == guidOf(lib.id);
    dialog.m_checked.push_back(on);
  }
  if (dialog.DoModal() != IDOK) return;
  std::vector<std::string> ids;
  for (size_t i = 0; i < libraries.size(); ++i) {
    // The dialog keeps m_checked as long as the list of names, so the index is valid here.
    if (!dialog.m_checked[i]) continue;
    // one already referred to keeps its id
    std::string id = libraries[i].id;
    // The id already in use replaces the registered one, so pressing OK without a change does not
    // alter the reference's version text.
    for (const std::string& r : m_host.References())
      if (guidOf(r) == guidOf(id)) id = r;
    ids.push_back(id);
  }
  std::string why;
  // A failure without a reason shows no message.
  if (!m_host.SetReferences(ids, &why) && !why.empty()) AfxMessageBox(why.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CMacrobenchView::ApplyFont(const LOGFONTA& font) { m_host.Editor().SetFont(DescOf(font)); }

void CMacrobenchView::OnFont()
{
  // The dialog starts from the editor's present font, not from the saved one, and a cancel changes
  // neither.
  LOGFONTA current = LogFontOf(m_host.Editor().Font());
  CFontDialog dialog(&current, CF_SCREENFONTS, nullptr, this);
  dialog.SetCurrentFont(current);
  if (dialog.DoModal() != IDOK) return;
  LOGFONTA chosen;
  dialog.GetCurrentFont(&chosen);
  ApplyFont(chosen);
  WriteSavedFont(chosen);
}

// Decides for the update of menus and toolbars as well as for OnEditCommand. The sheet count is
// tested before the editor is asked about selection, clipboard or text, since without a sheet none
// of these commands applies.
bool CMacrobenchView::EditCommandEnabled(UINT id)
{
  basic::EditorWindow& ed = m_host.Editor();
  const bool text = m_host.GetSheetCount() > 0 && !ed.IsEmpty();
  switch (id) {
  case kIdUndo: return m_host.IsCommandEnabled(kCmdUndo) != 0;
  case kIdCut: case kIdCopy: case kIdClear: return m_host.GetSheetCount() > 0 && ed.HasSelection();
  case kIdPaste: return m_host.GetSheetCount() > 0 && ed.CanPaste();
  case kIdSelectAll: case kIdFind: case kIdReplace: return text;
  // Find Next needs a text to look for, so it stays disabled until a search or the word at the
  // caret has supplied one.
  case kIdRepeat: return text && !m_search.what.empty();
  default: return false;
  }
}

void CMacrobenchView::OnEditCommand(UINT id)
{
  // The state is tested again, so a command that arrives by another way than an updated menu has
  // no effect when it does not apply.
  if (!EditCommandEnabled(id)) return;
  basic::EditorWindow& ed = m_host.Editor();
  switch (id) {
  case kIdUndo: ed.Undo(); break;
  case kIdCut: ed.Cut(); break;
  case kIdCopy: ed.Copy(); break;
  case kIdPaste: ed.Paste(); break;
  case kIdClear: ed.Clear(); break;
  case kIdSelectAll: ed.SelectAll(); break;
  case kIdFind:
  case kIdReplace: {
    // the selection (or the word at the caret) is what is looked for first
    const std::string word = ed.WordAtCaret();
    // A selection that spans lines is not taken over, and the previous search text stays.
    if (!word.empty() && word.find('\n') == std::string::npos) m_search.what = word;
    // The dialog gets m_search by reference and writes into it, which is how kIdRepeat knows the
    // text and options after the dialog has closed.
    CFindTextDlg dialog(ed, m_search, id == kIdReplace, this);
    dialog.DoModal();
    break;
  }
  case kIdRepeat:
    if (!ed.Find(m_search.what, m_search.matchCase, m_search.wholeWord)) MessageBeep(MB_ICONHAND);
    break;
  default: break;
  }
  // Reached after a search that failed too, so what depends on the editor is refreshed whatever
  // the command did.
  m_host.NoticeChanged();
}

void CMacrobenchView::OnColors()
{
  // dialog order: built-in keywords, comments, error line, extension, reserved
  static const int kIndex[5] = {2, 3, 4, 1, 0};
  static const char* kNames[5] = {"Builtin Color", "Comment Color", "Error Color", "Extension Color",
                                  "Reserved Color"};
  CColorsDlg dialog(this);
  // Position i of the dialog is editor colour kIndex[i], so the "Comments" row at position 1 shows
  // editor colour 3.
  for (int i = 0; i < 5; ++i) dialog.m_colors[i] = m_host.Editor().GetColor(kIndex[i]);
  if (dialog.DoModal() != IDOK) return;
  for (int i = 0; i < 5; ++i) {
    // The editor changes at once, and the stored value is what OnInitialUpdate reads at the next
    // start.
    m_host.Editor().SetColor(kIndex[i], dialog.m_colors[i]);
    WriteSetting(kNames[i], int(dialog.m_colors[i]));
  }
}

void CMacrobenchView::OnErrorNotice()
{
  if (!m_host.HasErrorHelp()) return;
  // with nobody to close it the dialog would wait for ever; the error's
  // line on the standard error tells it
  if (auto* app = dynamic_cast<CMacrobenchApp*>(AfxGetApp()); app && app->Unattended()) return;
  const std::string file = Lower(m_host.GetErrorHelpFile());
  if (file.find("sbe6_000.hlp") != std::string::npos) return;  // the engine's own help
  uint32_t context = uint32_t(m_host.GetErrorHelpContext());
  // Contexts from 0x60000 up are brought down by that amount: 0x60005 becomes 5, while 5 stays 5.
  if (context >= 0x60000u) context -= 0x60000u;
  CScriptErrorDlg dialog(this);
  dialog.m_text = m_host.GetErrorText();
  dialog.m_helpFile = m_host.GetErrorHelpFile();
  dialog.m_helpContext = int(context);
  dialog.DoModal();
}

void CMacrobenchView::OnCaptionNotice()
{
  const std::string c = m_host.GetCaption();
  const std::string title = GetDocument() ? static_cast<const char*>(GetDocument()->GetTitle()) : "";
  CWnd* main = AfxGetMainWnd();
  // The window title is set when the caption differs from the document's title, so an equal
  // caption costs no call.
  if (main && c != title) main->SetWindowText(c.c_str());
  const std::string p = m_host.GetSheetPath(0);
  // An absolute path is required for the recent list; a sheet without one, such as one with no
  // path yet, is left out.
  if (!p.empty() && p[0] == '/')
    if (auto* app = dynamic_cast<CMacrobenchApp*>(AfxGetApp())) app->AddToRecentFileList(p);
}

// Reads up to five extra Help menu entries from the settings file. The key is the menu text, and
// the value holds a file, a help command and its data, as in "guide.hlp, 11, 0". The old list is
// dropped first, so an empty path leaves none.
void CMacrobenchView::LoadHelpItems(const std::string& iniPath)
{
  m_helpItems.clear();
  if (iniPath.empty()) return;
  // the key names of the section, each ended by a NUL, the list by another
  std::vector<char> buf(500);
  for (;;) {
    DWORD n = GetPrivateProfileStringA("Help Items", nullptr, "", buf.data(), DWORD(buf.size()), iniPath.c_str());
    // A key list that does not fit is cut and reported as the buffer size less 2. With 500 bytes a
    // result of 498 is therefore not trusted, and the read is repeated with 1500.
    if (n + 2 < buf.size()) break;
    buf.resize(buf.size() + 1000);
  }
  std::vector<std::string> keys;
  // Steps from one NUL to the next and ends at the empty string that closes the list.
  for (const char* k = buf.data(); *k; k += std::strlen(k) + 1) keys.emplace_back(k);
  for (size_t k = 0; k < keys.size() && k < 5; ++k) {
    char valueBuf[261] = {};
    GetPrivateProfileStringA("Help Items", keys[k].c_str(), "", valueBuf, sizeof valueBuf, iniPath.c_str());
    std::string value = valueBuf;
    std::vector<std::string> parts;
    std::string cur;
    // Blanks, commas and tabs all separate, and a run of them counts as one, since empty pieces
    // are not kept. A file name with a space in it would therefore fall into two parts.
    for (char c : value) {
      if (c == ' ' || c == ',' || c == '\t') {
        if (!cur.empty()) parts.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) parts.push_back(cur);
    // An entry with fewer than three parts is skipped, yet it still counts towards the five keys
    // that are looked at.
    if (parts.size() < 3) continue;
    HelpItem item;
    item.text = keys[k];
    item.file = parts[0];
    item.command = std::atoi(parts[1].c_str());
    item.data = std::atol(parts[2].c_str());
    m_helpItems.push_back(item);
  }
}

void CMacrobenchView::OnHelpItem(int index)
{
  // The index comes from a command id, so it is checked against the list before use.
  if (index < 0 || index >= int(m_helpItems.size())) return;
  const HelpItem& item = m_helpItems[size_t(index)];
  const std::string helpFile = ApplicationHelpFile();
  std::string path = Lower(helpFile.substr(0, helpFile.rfind('/') + 1) + item.file);
  if (path.find(".hlp") != std::string::npos) {
    AfxCallWinHelp(AfxGetMainWnd(), path.c_str(), UINT(item.command), DWORD_PTR(item.data));
  } else if (path.find(".chm") != std::string::npos) {
    // With the "Client" setting on and "LocalDir" filled, the file is taken from that folder by
    // its bare name: "docs\guide.chm" with "/var/help" gives "/var/help/guide.chm". Otherwise the
    // program folder's path stays.
    if (ReadSetting("Client", 0)) {
      CString local = AfxGetApp()->GetProfileString("Settings", "LocalDir", "");
      std::string dir = static_cast<const char*>(local);
      if (!dir.empty()) {
        // the name after the last separator of either kind
        const size_t cut = item.file.find_last_of("/\\");
        const std::string name = cut == std::string::npos ? item.file : item.file.substr(cut + 1);
        // the folder and the name are joined with one separator
        if (dir.back() != '/') dir += '/';
        path = dir + name;
      }
    }
    AfxCallHtmlHelp(nullptr, path.c_str(), UINT(item.command), DWORD_PTR(item.data));
  }
}

// --- the main frame -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CMainFrame, CBasicHostFrame)

CMainFrame::CMainFrame() = default;

// The hook goes first because its function holds this frame's address and could otherwise be
// called after the frame is gone. The frame owns the view and deletes it here.
CMainFrame::~CMainFrame()
{
  com::SetPendingCallHook(nullptr);
  delete m_pView;
  m_pView = nullptr;
}

// Builds the frame and all that hangs on it, and returns FALSE as soon as a window cannot be
// created. The order matters: the bars need the frame, the view needs the child window, and the
// callbacks are in place before the view's first update can trigger them.
BOOL CMainFrame::CreateMain(const char* title, CMacrobenchDoc* doc, const std::string& iniPath)
{
  RegisterMacrobenchResources();
  // 800 x 600 in the middle of the work area, with room above for the
  // window manager's title bar (the rectangle is the window's without it)
  RECT work{0, 0, 800, 600 + kTitleBarRoom};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int workW = work.right - work.left, workH = work.bottom - work.top - kTitleBarRoom;
  const int w = std::min(800, workW), h = std::min(600, workH);
  // On a work area of 1920 by 1080 the usable height is 1048, so the window stands at left 560 and
  // top 32 + 224 = 256. A smaller area shrinks the window instead of letting it hang over the
  // edge.
  const int left = work.left + (workW - w) / 2, top = work.top + kTitleBarRoom + (workH - h) / 2;
  if (!Create(nullptr, title, WS_OVERLAPPEDWINDOW, CRect(left, top, left + w, top + h), nullptr, 0)) return FALSE;
  SetTitle(title);
  m_menu.LoadMenu(128);
  SetMenu(&m_menu);
  if (!m_menuBar.Create(this)) return FALSE;
  m_menuBar.CreateFromMenu(&m_menu);
  LoadAccelTable(128);
  if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kIdStatusBar)) return FALSE;
  static const UINT kIndicators[] = {ID_SEPARATOR, 59137, 59138, 59139};
  if (!m_statusBar.SetIndicators(kIndicators, 4)) return FALSE;
  m_statusBar.SetPaneText(1, "CAP");
  m_statusBar.SetPaneText(2, "NUM");
  m_statusBar.SetPaneText(3, "SCRL");
  m_statusShown = ReadSetting("Status Bar", 1) != 0;
  m_statusBar.ShowWindow(m_statusShown ? SW_SHOW : SW_HIDE);
  // Milliseconds before a waiting call is reported; 5000 applies without a settings file or
  // without the entry.
  m_timeOutMs = iniPath.empty() ? 5000 : int(GetPrivateProfileIntA("Application", "Time Out", 5000, iniPath.c_str()));
  InstallTimeOut();

  SetMaximizeChildren(TRUE);
  m_pChild = new CMDIChildWnd;
  if (!AddMDIChild(m_pChild, "Script")) return FALSE;
  m_pView = new CMacrobenchView;
  m_pView->AttachWidget(m_pView->Host().Editor().Widget(), "BasicEditor", WS_CHILD | WS_VISIBLE,
                        AFX_IDW_PANE_FIRST, false);
  m_pView->Host().Editor().PlaceIn(m_pChild->GetWidget());
  // Both links are needed: AddView tells the view its document, and m_pView is what FindHost goes
  // through.
  if (doc) {
    doc->AddView(m_pView);
    doc->m_pView = m_pView;
  }
  m_pChild->SetActiveView(m_pView);
  m_pView->Host().owningFrame = this;
  // The callbacks capture the frame and look up m_pView when they are called. This one also tests
  // the window, because the view object can still be there when its window has gone.
  m_pView->Host().onCaptionNotice = [this]() {
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->OnCaptionNotice();
  };
  m_pView->Host().onChanged = [this]() {
    if (!m_pView || !m_pView->GetSafeHwnd()) return;  // (the script window is gone)
    m_pView->Host().Editor().UpdateToolbar();
  };
  m_pView->Host().onReferences = [this]() {
    if (m_pView) m_pView->OnReferences();
  };
  // The result tells the workspace whether to add the expression as a watch; 1204 is what
  // OnAddWatch ends the dialog with.
  m_pView->Host().onQuickWatch = [this](const std::string& expression, const std::string& value) {
    CQuickWatchDlg dialog(this);
    dialog.m_expression = expression;
    dialog.m_value = value;
    return dialog.DoModal() == 1204;
  };
  m_pView->Host().onIdleUpdate = []() {
    // the program's idle processing once: the bars follow the commands' states
    if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
  };
  // Entering a script's dialog turns modeless operation off and leaving turns it on. The two calls
  // must come in pairs, since the application counts them.
  m_pView->Host().onModalState = [](bool entering) {
    if (auto* app = dynamic_cast<CMacrobenchApp*>(AfxGetApp())) app->EnableModeless(!entering);
  };
  m_pView->Host().onBrowse = [this](const std::string& expression, const std::string& type,
                                    const std::vector<std::string>& members) {
    CBrowseDlg dialog(this);
    dialog.m_expression = expression;
    dialog.m_type = type;
    dialog.m_members = members;
    dialog.DoModal();
  };
  m_pView->Host().onErrorNotice = [this]() {
    if (m_pView) m_pView->OnErrorNotice();
  };
  m_pView->Host().askFileName = [this](bool open, const std::string& initial) -> std::string {
    // a module is saved with its own extension
    const size_t dot = initial.rfind('.');
    // A dot counts as the start of an extension when no slash follows it. "lib/Item.cls" keeps
    // "cls", while "/home/a.b/script" has none and gets "bas", as does an extension other than cls
    // and obm.
    std::string ext = dot == std::string::npos || initial.find('/', dot) != std::string::npos ? "" : initial.substr(dot + 1);
    if (ext != "cls" && ext != "obm") ext = "bas";
    CFileDialog dialog(open, ext.c_str(), initial.c_str(), open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT,
                       "Macrobench Files (*.bas)|*.bas|Class Modules (*.cls)|*.cls|Object Modules (*.obm)|*.obm||", this);
    if (dialog.DoModal() != IDOK) return "";
    return static_cast<const char*>(dialog.GetPathName());
  };
  m_pView->OnInitialUpdate();
  if (!iniPath.empty()) {
    // the type library the settings file names is a reference of every script
    char id[260] = {};
    GetPrivateProfileStringA("Type Library", "Type Library ID", "", id, sizeof id, iniPath.c_str());
    if (*id) m_pView->Host().AddReference(id);
  }
  m_pView->LoadHelpItems(iniPath);
  // the help items go ahead of the Help menu's own items
  if (CMenu* help = m_menu.GetSubMenu(6)) {
    // Inserting item i at position i keeps the order of the settings file and pushes the menu's
    // own entries down. Submenu 6 is Help, counted from 0 in the menu resource, so a popup added
    // before it would shift this number.
    for (size_t i = 0; i < m_pView->m_helpItems.size(); ++i)
      help->InsertMenu(UINT(i), MF_BYPOSITION | MF_STRING, kIdFirstHelpItem + i, m_pView->m_helpItems[i].text.c_str());
    // The bar was built before these items existed, so it is built again from the menu.
    m_menuBar.CreateFromMenu(&m_menu);
  }
  DragAcceptFiles(TRUE);
  return TRUE;
}

void CMainFrame::InstallTimeOut()
{
  // A time-out of -1 switches the busy message off altogether.
  if (m_timeOutMs == -1) {
    com::SetPendingCallHook(nullptr);
    return;
  }
  // one busy dialog per call that waits longer than the time-out
  auto shown = std::make_shared<bool>(false);
  auto last = std::make_shared<int>(0);
  // The two shared values live as long as the hook and carry its state from one call to the next.
  // With 5000 ms, reports of 3000, 5000 and 6000 show one box, at 5000.
  com::SetPendingCallHook([this, shown, last](int elapsedMs) {
    // The waiting time grows within one call, so a smaller value than the last means that another
    // call has begun and may be reported again.
    if (elapsedMs < *last) *shown = false;  // a new call
    *last = elapsedMs;
    if (*shown || elapsedMs < m_timeOutMs) return;
    *shown = true;
    ++m_busyDialogs;
    AfxMessageBox("This action cannot be completed because the other program is busy.\n\n"
                  "Choose Retry to wait for it again.",
                  MB_OK | MB_ICONEXCLAMATION);
  });
}

// Lists the open sheets at the end of the Sheet menu, rebuilt when the menu opens. The menu is
// known by its first item; its five fixed entries stay, and what follows them is removed first so
// that sheets do not pile up.
void CMainFrame::BuildSheetMenu(CMenu* popup)
{
  if (!popup || popup->GetMenuItemCount() == 0 || popup->GetMenuItemID(0) != kIdOpenUses) return;
  while (popup->GetMenuItemCount() > 5) popup->DeleteMenu(5, MF_BYPOSITION);
  ScriptWorkspace* host = m_pView ? &m_pView->Host() : nullptr;
  if (!host) return;
  const int current = host->GetCurrentSheet();
  // Nine is the limit because the ids 22801 to 22809 and the keys Ctrl+1 to Ctrl+9 go no further.
  const int count = std::min(host->GetSheetCount(), 9);
  for (int i = 1; i <= count; ++i) {
    std::string p = ToDisplayText(host->GetSheetPath(i));
    p = p.substr(p.rfind('/') + 1);
    // The second sheet, "/src/utils.bas" with unsaved changes, reads "&2 utils.bas *", then a tab
    // and "Ctrl+2".
    std::string text = "&" + std::to_string(i) + " " + p;
    if (host->IsSheetModified(i)) text += " *";
    text += "\tCtrl+" + std::to_string(i);
    popup->AppendMenu(MF_STRING | (i == current ? MF_CHECKED : 0), kIdFirstSheet + UINT(i), text.c_str());
  }
}

void CMainFrame::OnToggleStatusBar()
{
  m_statusShown = !m_statusShown;
  m_statusBar.ShowWindow(m_statusShown ? SW_SHOW : SW_HIDE);
  WriteSetting("Status Bar", m_statusShown ? 1 : 0);
}

void CMainFrame::SavePlacement()
{
  CWinApp* app = AfxGetApp();
  if (!app) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(&wp)) return;
  const RECT& r = wp.rcNormalPosition;
  // The writes are chained, so the first one that fails stops the rest.
  app->WriteProfileInt("Window Settings", "flags", int(wp.flags)) &&
      app->WriteProfileInt("Window Settings", "showCmd", int(wp.showCmd)) &&
      app->WriteProfileInt("Window Settings", "x1", r.left) && app->WriteProfileInt("Window Settings", "y1", r.top) &&
      app->WriteProfileInt("Window Settings", "x2", r.right) && app->WriteProfileInt("Window Settings", "y2", r.bottom);
}

// Puts the window back where SavePlacement left it. False means that nothing was changed and the
// caller keeps the placing from CreateMain.
bool CMainFrame::RestorePlacement()
{
  CWinApp* app = AfxGetApp();
  if (!app) return false;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(&wp);
  const char* names[6] = {"flags", "showCmd", "x1", "y1", "x2", "y2"};
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = int(app->GetProfileInt("Window Settings", names[i], -1));
    // The default -1 marks a missing value, so one gap in the six makes the whole record unusable.
    if (v[i] == -1) return false;
  }
  // The left and top edges must lie at least 32 pixels inside the screen's far edges. On a screen
  // 1920 wide, x1 = 1888 is accepted and 1889 is not, as after a change to a smaller screen.
  if (v[2] > GetSystemMetrics(SM_CXSCREEN) - kIconSize) return false;
  if (v[3] > GetSystemMetrics(SM_CYSCREEN) - kIconSize) return false;
  // the minimised and maximised positions stay as read
  wp.flags = UINT(v[0]);
  wp.showCmd = UINT(v[1]);
  wp.rcNormalPosition = RECT{v[2], v[3], v[4], v[5]};
  SetWindowPlacement(&wp);
  return true;
}

void CMainFrame::OnCloseFrame()
{
  // The placement is read while the window still exists, since the base class may destroy it. It
  // is therefore saved even when the close is then refused or put off.
  SavePlacement();
  CBasicHostFrame::OnCloseFrame();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
  case kMsgRunScript:
    if (m_pView) {
      m_pollArmed = true;
      // The first poll is queued before the script starts, so watching the run does not depend on
      // RunScript returning first.
      PostMessage(kMsgRunPoll, 0, reinterpret_cast<LPARAM>(m_pView));
      m_pView->Host().RunScript();
    }
    return 0;
  case WM_IDLEUPDATECMDUI:
    // the editor's toolbar follows the commands' states like the frame's bars
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->Host().Editor().UpdateToolbar();
    break;
  case kMsgApplyFont: {
    LOGFONTA saved;
    if (m_pView && ReadSavedFont(&saved)) m_pView->ApplyFont(saved);
    return 0;
  }
  case kMsgRunPoll: {
    ++m_pollRounds;
    auto* view = reinterpret_cast<CMacrobenchView*>(lParam);
    // The message carries the view it was posted for; one that no longer matches the frame's view
    // is dropped.
    if (!view || view != m_pView) return 0;
    ScriptWorkspace& h = view->Host();
    if (h.IsRunning() && !h.IsInBreak()) {
      // look again after a short wait, not at once
      SetTimer(kRunPollTimer, kRunPollMs);
    } else if (!h.IsRunning()) {
      m_pollArmed = false;
      // the program's exit code tells how the run went
      if (auto* app = dynamic_cast<CMacrobenchApp*>(AfxGetApp())) app->SetRunStatus(h.LastRunResult());
      // The frame closes by the normal way, so the placement is saved and the workspace is asked.
      // The run status is set before that, for the exit code.
      PostMessage(WM_CLOSE);
    } else {
      // The script stands in break mode: polling stops and no close is posted, so the window stays
      // open for the user.
      m_pollArmed = false;
    }
    return 0;
  }
  case WM_TIMER:
    if (wParam == kRunPollTimer) {
      KillTimer(kRunPollTimer);
      // A timer message that arrives after polling has ended finds the flag off and starts
      // nothing.
      if (m_pollArmed) PostMessage(kMsgRunPoll, 0, reinterpret_cast<LPARAM>(m_pView));
      return 0;
    }
    break;
  case WM_MENUSELECT: {
    // a highlighted item shows its prompt (up to the line break); the
    // message pane comes back when the menu closes
    if (!m_statusBar.GetSafeHwnd()) break;
    // This pair of values is how Windows reports that the menu has closed.
    if (HIWORD(wParam) == 0xFFFF && lParam == 0) {
      if (m_menuTracking) m_statusBar.SetPaneText(0, m_idleText.c_str());
      m_menuTracking = false;
    } else {
      // The pane's text is saved at the first highlighted item alone; saving it at the next one
      // would keep a prompt as the idle text.
      if (!m_menuTracking) m_idleText = static_cast<const char*>(m_statusBar.GetPaneText(0));
      m_menuTracking = true;
      const char* text = CommandPrompt(LOWORD(wParam));
      std::string prompt = text ? text : "";
      prompt = prompt.substr(0, prompt.find('\n'));
      m_statusBar.SetPaneText(0, prompt.c_str());
    }
    return 0;
  }
  case WM_INITMENUPOPUP: {
    auto* popup = reinterpret_cast<CMenu*>(wParam);
    // The high word marks the window's system menu, which has no sheet list. The sheets are added
    // before OnInitMenuPopup, so that it works on the menu as it will be shown.
    if (!HIWORD(lParam)) BuildSheetMenu(popup);
    OnInitMenuPopup(popup, LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  case WM_DROPFILES: {
    if (m_pView) m_pView->Host().SetTabWidth(ReadSetting("Tab Width", 4));
    break;
  }
  case WM_COMMAND: {
    const UINT id = LOWORD(wParam);
    if (id == kIdStatusBar) {
      OnToggleStatusBar();
      return 0;
    }
    if (id == kIdHelpIndex || id == kIdHelpFinder || id == kIdHelp) {
      // the index, or the topic of the main window's own context
      if (CWinApp* app = AfxGetApp())
        app->WinHelp(id == kIdHelp ? kHelpBaseResource + 128 : 0, id == kIdHelp ? kAfxHelpContext : 3);
      return 0;
    }
    if (id == kIdContextHelp) {
      EnterContextHelp();
      return 0;
    }
    // Choosing a sheet goes straight to the workspace: 22802 runs kCmdCloseAll + 2, the same
    // number EngineCommandOf gives.
    if (id >= kIdFirstSheet + 1 && id <= kIdFirstSheet + 9 && m_pView) {
      m_pView->Host().ExecuteCommand(kCmdCloseAll + int(id - kIdFirstSheet));
      return 0;
    }
    break;
  }
  default: break;
  }
  // Messages left over here, among them WM_CLOSE and the close-retry timer, are handled by the
  // base frame.
  return CBasicHostFrame::WindowProc(message, wParam, lParam);
}

}  // namespace macrobench
