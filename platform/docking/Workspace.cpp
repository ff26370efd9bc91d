// The toolkit's workspace: context-menu and keyboard managers, the user
// tools and the state kept under the registry base.
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <string>

#include "afx/WinApp.h"
#include "docking/Docking.h"

// Keeps the user's external tools as commands, launches them and stores them in the profile, and
// owns the managers that are shared through globals. CBCGPWorkspace creates each manager on
// request and deletes it at the end. EnableUserTools loads the stored tools at once, so the
// registry base has to be set before it. A command id then goes through InvokeTool and Invoke to a
// replaceable launcher, by default DesktopLaunch. ExpandPlaceholder puts the tools into a menu in
// place of a dummy item.
IMPLEMENT_DYNCREATE(CBCGPUserTool, CObject)

CBCGPKeyboardManager* g_pKeyboardManager = nullptr;
CBCGPUserToolsManager* g_pUserToolsManager = nullptr;
CBCGPWorkspace* g_pWorkspace = nullptr;

namespace {
// Words of an argument line: blanks separate, double quotes group (the
// quotes themselves are dropped).
std::vector<CString> SplitArguments(const char* line)
{
  // For example -o "my file" "" gives three words: -o, my file and an empty one. A quote that is
  // never closed runs to the end of the line.
  std::vector<CString> words;
  std::string word;
  bool quoted = false, any = false;
  for (const char* p = line ? line : ""; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      // Marks a word as begun even if nothing is between the quotes, so "" survives as an empty
      // argument while a run of blanks adds none.
      any = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (any) words.emplace_back(word.c_str());
      word.clear();
      any = false;
    } else {
      word += *p;
      any = true;
    }
  }
  if (any) words.emplace_back(word.c_str());
  return words;
}

bool IsLink(const QString& command)
{
  const QUrl url(command);
  const QString scheme = url.scheme().toLower();
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto" || scheme == "file";
}

bool DesktopLaunch(const char* command, const std::vector<CString>& arguments, const char* directory)
{
  const QString cmd = QString::fromUtf8(command ? command : "");
  if (cmd.isEmpty()) return false;
  // Links go first because they are not file paths. For links and documents the arguments and the
  // directory are not used.
  if (IsLink(cmd)) return QDesktopServices::openUrl(QUrl(cmd));
  const QFileInfo info(cmd);
  // An existing file that cannot be run is a document and opens in its desktop application. A bare
  // program name that is not in the current directory fails exists() and goes on to startDetached,
  // which searches the PATH.
  if (info.exists() && !info.isExecutable()) return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
  QStringList args;
  for (const CString& a : arguments) args << QString::fromUtf8(a.c_str());
  return QProcess::startDetached(cmd, args, QString::fromUtf8(directory ? directory : ""));
}

UserToolLauncher g_launcher = DesktopLaunch;

CString ToolsSection(const char* profile)
{
  // A base of "7\Toolbars" gives the section "7\Toolbars\Tools"; null or empty gives
  // "Toolbars\Tools".
  CString s = profile && *profile ? profile : "Toolbars";
  s += "\\Tools";
  return s;
}
std::string Key(const char* name, int i) { return name + std::to_string(i); }
}  // namespace

UserToolLauncher SetUserToolLauncher(UserToolLauncher launcher)
{
  // The previous launcher is returned so that a caller can put it back; null selects DesktopLaunch
  // again.
  UserToolLauncher old = g_launcher;
  g_launcher = launcher ? launcher : DesktopLaunch;
  return old;
}

BOOL CBCGPUserTool::Invoke()
{
  if (m_strCommand.IsEmpty()) return FALSE;
  return g_launcher(m_strCommand.c_str(), SplitArguments(m_strArguments.c_str()),
                    m_strInitialDirectory.c_str()) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
CBCGPUserToolsManager::CBCGPUserToolsManager(UINT dummy, UINT first, UINT last, CRuntimeClass* rtc)
    : m_uiCmdToolsDummy(dummy), m_uiCmdFirst(first), m_uiCmdLast(last),
      m_pToolRTC(rtc ? rtc : RUNTIME_CLASS(CBCGPUserTool)) {}

CBCGPUserToolsManager::~CBCGPUserToolsManager()
{
  // The list holds plain pointers that the manager owns, so the tools must be deleted before the
  // list goes.
  RemoveAll();
  if (g_pUserToolsManager == this) g_pUserToolsManager = nullptr;
}

void CBCGPUserToolsManager::RemoveAll()
{
  POSITION pos = m_lstUserTools.GetHeadPosition();
  while (pos) delete static_cast<CBCGPUserTool*>(m_lstUserTools.GetNext(pos));
  m_lstUserTools.RemoveAll();
}

CBCGPUserTool* CBCGPUserToolsManager::FindTool(UINT id) const
{
  POSITION pos = m_lstUserTools.GetHeadPosition();
  while (pos) {
    auto* tool = static_cast<CBCGPUserTool*>(m_lstUserTools.GetNext(pos));
    if (tool->m_uiCmdId == id) return tool;
  }
  return nullptr;
}

CBCGPUserTool* CBCGPUserToolsManager::CreateNewTool()
{
  // Takes the lowest free id: with a range of 10 to 12 and tools on 10 and 12, the new one gets
  // 11. A full range gives null.
  for (UINT id = m_uiCmdFirst; id <= m_uiCmdLast && m_uiCmdFirst <= m_uiCmdLast; ++id) {
    if (FindTool(id)) continue;
    CObject* made = m_pToolRTC->CreateObject();
    // The runtime class may make something other than a user tool; that object is deleted here, as
    // nobody else holds it.
    auto* tool = dynamic_cast<CBCGPUserTool*>(made);
    if (!tool) {
      delete made;
      return nullptr;
    }
    tool->m_uiCmdId = id;
    m_lstUserTools.AddTail(tool);
    return tool;
  }
  return nullptr;
}

CBCGPUserTool* CBCGPUserToolsManager::CreateNewTool(const char* label, const char* command, const char* arguments)
{
  CBCGPUserTool* tool = CreateNewTool();
  if (!tool) return nullptr;
  tool->m_strLabel = label ? label : "";
  tool->m_strCommand = command ? command : "";
  tool->m_strArguments = arguments ? arguments : "";
  return tool;
}

BOOL CBCGPUserToolsManager::RemoveTool(CBCGPUserTool* tool)
{
  // The search compares pointers, so a tool that is not in this list is left alone. After TRUE the
  // caller's pointer is dangling.
  POSITION pos = m_lstUserTools.Find(tool);
  if (!pos) return FALSE;
  m_lstUserTools.RemoveAt(pos);
  delete tool;
  return TRUE;
}

BOOL CBCGPUserToolsManager::InvokeTool(UINT id)
{
  CBCGPUserTool* tool = FindTool(id);
  return tool ? tool->Invoke() : FALSE;
}

BOOL CBCGPUserToolsManager::SaveState(const char* profile)
{
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  const CString section = ToolsSection(profile);
  const int count = static_cast<int>(m_lstUserTools.GetCount());
  // Entries left from a longer earlier list stay in the section, but LoadState reads no further
  // than this count.
  bool ok = app->WriteProfileInt(section, "Count", count);
  int i = 0;
  POSITION pos = m_lstUserTools.GetHeadPosition();
  while (pos) {
    auto* tool = static_cast<CBCGPUserTool*>(m_lstUserTools.GetNext(pos));
    // The write stands before "&& ok" so that one failure does not skip the writes after it.
    ok = app->WriteProfileString(section, Key("Label", i).c_str(), tool->m_strLabel) && ok;
    ok = app->WriteProfileString(section, Key("Command", i).c_str(), tool->m_strCommand) && ok;
    ok = app->WriteProfileString(section, Key("Arguments", i).c_str(), tool->m_strArguments) && ok;
    ok = app->WriteProfileString(section, Key("Directory", i).c_str(), tool->m_strInitialDirectory) && ok;
    ok = app->WriteProfileInt(section, Key("Id", i).c_str(), static_cast<int>(tool->m_uiCmdId)) && ok;
    ++i;
  }
  return ok ? TRUE : FALSE;
}

BOOL CBCGPUserToolsManager::LoadState(const char* profile)
{
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  const CString section = ToolsSection(profile);
  // The default of -1 tells "never stored" from "stored with no tools". The first keeps the
  // present list and returns FALSE, the second empties it.
  const int count = static_cast<int>(app->GetProfileInt(section, "Count", -1));
  if (count < 0) return FALSE;
  RemoveAll();
  for (int i = 0; i < count && i < GetMaxTools(); ++i) {
    CString command = app->GetProfileString(section, Key("Command", i).c_str(), "");
    CString label = app->GetProfileString(section, Key("Label", i).c_str(), "");
    if (label.IsEmpty() && command.IsEmpty()) continue;
    const UINT id = app->GetProfileInt(section, Key("Id", i).c_str(), 0);
    // The tool first gets the lowest free id and then moves to its stored one. With a range of 10
    // to 12 and a stored 12, it starts on 10 and moves to 12, which frees 10 for a later entry. A
    // stored id that is taken leaves the tool on the id it was given.
    CBCGPUserTool* tool = CreateNewTool(label, command, app->GetProfileString(section, Key("Arguments", i).c_str(), ""));
    if (!tool) break;
    // the stored id when it is of the range and free
    if (IsUserToolCmd(id) && !FindTool(id)) tool->m_uiCmdId = id;
    tool->m_strInitialDirectory = app->GetProfileString(section, Key("Directory", i).c_str(), "");
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
CBCGPWorkspace::CBCGPWorkspace()
{
  // The first workspace alive becomes the global one; a further one leaves it in place.
  if (!g_pWorkspace) g_pWorkspace = this;
}

CBCGPWorkspace::~CBCGPWorkspace()
{
  // The globals are cleared before the deletes so that they do not point at dead managers. The
  // user tools manager clears its own global in its destructor.
  if (g_pContextMenuManager == m_pContextMenuManager) g_pContextMenuManager = nullptr;
  if (g_pKeyboardManager == m_pKeyboardManager) g_pKeyboardManager = nullptr;
  delete m_pContextMenuManager;
  delete m_pKeyboardManager;
  delete m_pUserToolsManager;
  if (g_pWorkspace == this) g_pWorkspace = nullptr;
}

void CBCGPWorkspace::SetRegistryBase(const char* name) { m_strRegistryBase = name && *name ? name : "Toolbars"; }

BOOL CBCGPWorkspace::InitContextMenuManager()
{
  if (m_pContextMenuManager) return FALSE;
  m_pContextMenuManager = new CBCGPContextMenuManager;
  g_pContextMenuManager = m_pContextMenuManager;
  return TRUE;
}

BOOL CBCGPWorkspace::InitKeyboardManager()
{
  if (m_pKeyboardManager) return FALSE;
  m_pKeyboardManager = new CBCGPKeyboardManager;
  g_pKeyboardManager = m_pKeyboardManager;
  return TRUE;
}

BOOL CBCGPWorkspace::EnableUserTools(UINT dummy, UINT first, UINT last, CRuntimeClass* rtc)
{
  // Works once per workspace. A null rtc is accepted, and the manager then makes plain
  // CBCGPUserTool objects.
  if (m_pUserToolsManager || first > last) return FALSE;
  if (rtc && !rtc->IsDerivedFrom(RUNTIME_CLASS(CBCGPUserTool))) return FALSE;
  m_pUserToolsManager = new CBCGPUserToolsManager(dummy, first, last, rtc);
  g_pUserToolsManager = m_pUserToolsManager;
  // The result is ignored because a first start has nothing stored and that is no failure.
  m_pUserToolsManager->LoadState(GetRegistryBase());
  return TRUE;
}

BOOL CBCGPWorkspace::SaveState(CBCGPMDIFrameWnd* frame)
{
  BOOL ok = TRUE;
  if (m_pUserToolsManager) ok = m_pUserToolsManager->SaveState(GetRegistryBase());
  // The frame is saved even if the tools could not be, and the result is TRUE only if both
  // succeed.
  if (frame) ok = frame->SaveState(GetRegistryBase()) && ok;
  return ok;
}

// Restores the frame alone; the tools were already read in EnableUserTools.
BOOL CBCGPWorkspace::LoadState(CBCGPMDIFrameWnd* frame) { return frame && frame->LoadState(GetRegistryBase()); }

void BCGCBProCleanUp()
{
  CBCGPToolBar::SetCustomizeMode(FALSE);
  CBCGPToolBar::ResetUserImages();
}

BOOL CBCGPUserToolsManager::ExpandPlaceholder(CMenu* menu) const
{
  if (!menu) return FALSE;
  // Searches depth first and expands the first placeholder found. As the placeholder is removed, a
  // second call does not add the tools to that place again.
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = menu->GetSubMenu(static_cast<int>(i))) {
      if (ExpandPlaceholder(sub)) return TRUE;
      continue;
    }
    if (menu->GetMenuItemID(static_cast<int>(i)) != m_uiCmdToolsDummy) continue;
    menu->DeleteMenu(i, MF_BYPOSITION);
    // The tools take the freed position in list order: a placeholder at 3 with two tools puts them
    // at 3 and 4. With no tools the item just disappears.
    UINT at = i;
    POSITION pos = m_lstUserTools.GetHeadPosition();
    while (pos) {
      auto* tool = static_cast<CBCGPUserTool*>(m_lstUserTools.GetNext(pos));
      menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING, tool->m_uiCmdId, tool->m_strLabel);
    }
    return TRUE;
  }
  return FALSE;
}
