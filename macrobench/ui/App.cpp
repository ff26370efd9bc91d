/*
 * Brings up one document and one main frame, routes the application's own menu commands, keeps the
 * recent-file list and answers message boxes. Start loads the settings first, because the registry
 * key, the recent list and the frame all depend on them. A recent-file command passes through
 * OnCmdMsg to the script workspace in the frame's view. The list lives in m_recent, and each
 * change to it after loading is written to the profile and shown in the menu. In unattended mode
 * with an error stream, boxes become text on that stream and return their default button.
 */
#include "macrobenchui/App.h"

#include <algorithm>
#include <ostream>

#include "afx/Frame.h"
#include "afx/HelpCalls.h"
#include "win/files.h"
#include "win/registry.h"
#include "macrobenchui/Dialogs.h"
#include "macrobenchui/Frames.h"

namespace macrobench {

namespace {
// Recent entries take consecutive ids from here, so an id minus this base is the index in
// m_recent: 57618 is entry 2, the third.
constexpr UINT kIdFirstRecent = 57616;
constexpr UINT kIdAbout = 57664;
constexpr UINT kIdExit = 57665;
constexpr size_t kRecentCount = 4;

// The shell's file type of scripts (document string 128: ".bas",
// "Macrobench.Document", "Macrobench Document") with its open, print and
// print-to commands; the extension is taken only when no other type has it.
void RegisterShellFileTypes()
{
  const std::string ext = ".bas", typeId = "Macrobench.Document", typeName = "Macrobench Document";
  // One byte larger than the length passed below and zero-filled, so the path stays terminated
  // even if it is cut short.
  char program[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::string quoted = std::string("\"") + program + "\"";
  const auto set = [](const std::string& key, const std::string& value) {
    RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size()));
  };
  set(typeId, typeName);
  set(typeId + "\\DefaultIcon", std::string(program) + ",1");
  set(typeId + "\\shell\\open\\command", quoted + " \"%1\"");
  set(typeId + "\\shell\\print\\command", quoted + " /p \"%1\"");
  set(typeId + "\\shell\\printto\\command", quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  char current[MAX_PATH * 2] = {0};
  LONG size = sizeof current;
  // An extension that is missing, empty or already ours is written; a different type name is left
  // alone.
  if (RegQueryValueA(HKEY_CLASSES_ROOT, ext.c_str(), current, &size) != ERROR_SUCCESS || !*current ||
      typeId == current)
    set(ext, typeId);
}

// The button a box answers with when nobody can press one: its default.
int DefaultButton(UINT type)
{
  // Rows follow the MB_ type values from MB_OK (0) to MB_RETRYCANCEL (5), columns the button
  // position; 0 means the box has no such button.
  static const int kButtons[6][3] = {{IDOK, 0, 0},          {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
                                     {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},    {IDRETRY, IDCANCEL, 0}};
  const UINT kind = (type & MB_TYPEMASK) < 6 ? (type & MB_TYPEMASK) : 0;
  // MB_DEFBUTTON2 is 0x100, so the shift gives 1: with MB_YESNO (row 4) the answer is IDNO. A
  // position without a button falls back to the first one.
  const UINT at = (type & MB_DEFMASK) >> 8;
  return at < 3 && kButtons[kind][at] ? kButtons[kind][at] : kButtons[kind][0];
}
}  // namespace

CMacrobenchApp::CMacrobenchApp() : CWinApp("Macrobench") {}

CMacrobenchApp::~CMacrobenchApp()
{
  // The window goes while the document it was created with still exists; the frame object and the
  // document follow.
  if (m_pFrame && m_pFrame->GetSafeHwnd()) m_pFrame->DestroyWindow();
  delete m_pFrame;
  delete m_pDoc;
}

bool CMacrobenchApp::Start(const std::string& programFolder, const CommandLine& commandLine)
{
  AfxEnsureWindowSystem();
  std::string warning;
  m_settings = LoadSettings(programFolder, &warning);
  if (!warning.empty()) AfxMessageBox(warning.c_str(), MB_OK | MB_ICONEXCLAMATION);
  // Must come before LoadRecentFiles, which reads the profile kept under this key.
  SetRegistryKey(("Veltmark\\" + m_settings.app).c_str());
  LoadRecentFiles();

  m_pDoc = new CMacrobenchDoc;
  m_pFrame = new CMainFrame;
  RegisterShellFileTypes();
  if (!m_pFrame->CreateMain("Macrobench", m_pDoc, m_settings.path)) return false;
  m_pMainWnd = m_pFrame;
  // The streams may have been set before there was a view to take them, so the stored values are
  // handed over now.
  if (m_pFrame->View()) m_pFrame->View()->Host().SetStandardStreams(m_out, m_err, m_unattended);
  UpdateRecentMenu();
  if (commandLine.print) {
    // the shell's print request: the window stays hidden, the script is
    // printed through the direct-print command and the window closes
    if (!commandLine.file.empty()) m_pDoc->OnOpenDocument(commandLine.file.c_str());
    // Set before printing, so it stands as the run status unless the command changes it.
    m_runStatus = kRunCannotOpen;
    // Sent, not posted: the command has been handled by the time the window handle is tested, and
    // it may have closed the window itself.
    m_pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    if (!m_pFrame->GetSafeHwnd()) return false;
    m_pFrame->PostMessage(WM_CLOSE);
    return true;
  }
  if (!commandLine.file.empty()) {
    if (!m_pDoc->OnOpenDocument(commandLine.file.c_str())) return false;
  } else {
    m_pDoc->OnNewDocument();
  }
  if (!m_pFrame->RestorePlacement()) m_pFrame->ShowWindow(SW_SHOW);
  // the keys go to the script from the start
  if (m_pFrame->View()) m_pFrame->View()->Host().Editor().Focus();
  // Posted, so the script starts from the message loop once Start has returned.
  if (commandLine.run) m_pFrame->PostMessage(kMsgRunScript);
  return true;
}

int CMacrobenchApp::ExitInstance()
{
  SaveRecentFiles();
  const int code = CWinApp::ExitInstance();
  // A negative run status means no result was recorded, and the base class's exit code is used.
  return m_runStatus >= 0 ? m_runStatus : code;
}

void CMacrobenchApp::SetStandardStreams(std::ostream* out, std::ostream* err, bool unattended)
{
  m_out = out;
  m_err = err;
  m_unattended = unattended;
  if (m_pFrame && m_pFrame->View()) m_pFrame->View()->Host().SetStandardStreams(m_out, m_err, m_unattended);
}

void CMacrobenchApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
  AfxCallWinHelp(m_pMainWnd, ApplicationHelpFile().c_str(), nCmd, dwData);
}

int CMacrobenchApp::DoMessageBox(const char* lpszPrompt, UINT nType, UINT nIDHelp)
{
  // Both the unattended flag and an error stream are needed; otherwise the box is shown as usual.
  if (!m_unattended || !m_err) return CWinApp::DoMessageBox(lpszPrompt, nType, nIDHelp);
  *m_err << (lpszPrompt ? lpszPrompt : "") << "\n" << std::flush;
  return DefaultButton(nType);
}

CDocument* CMacrobenchApp::OpenDocumentFile(const char* path)
{
  return m_pDoc && m_pDoc->OnOpenDocument(path) ? m_pDoc : nullptr;
}

BOOL CMacrobenchApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  // The upper bound follows the current list: with two entries, 57616 and 57617 match and 57618
  // goes on to the base class.
  const bool recent = nID >= kIdFirstRecent && nID < kIdFirstRecent + m_recent.size();
  if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && (recent || nID == kIdAbout || nID == kIdExit)) {
    // A caller passing pHandlerInfo only asks whether a handler exists, so nothing may run here.
    if (pHandlerInfo) return TRUE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
      static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    if (recent) OnOpenRecentFile(int(nID - kIdFirstRecent));
    else if (nID == kIdAbout) OnAppAbout();
    else if (m_pFrame) m_pFrame->PostMessage(WM_CLOSE);
    return TRUE;
  }
  return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMacrobenchApp::OnAppAbout()
{
  CMacrobenchAboutDlg dialog(m_pFrame);
  dialog.DoModal();
}

void CMacrobenchApp::OnOpenRecentFile(int i)
{
  if (i < 0 || size_t(i) >= m_recent.size() || !m_pFrame || !m_pFrame->View()) return;
  // A copy, so the name stays valid if the list is reordered or the entry erased.
  const std::string path = m_recent[size_t(i)];
  ScriptWorkspace& host = m_pFrame->View()->Host();
  if (!host.LoadScript(path)) {
    AfxMessageBox(("Unable to open " + path + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
    m_recent.erase(m_recent.begin() + i);
    SaveRecentFiles();
    UpdateRecentMenu();
    return;
  }
  host.ShowSheet(host.FindSheet(path));
}

// Moves a path to the front without duplicates, comparing exact text. From A B C D, adding C gives
// C A B D, and adding E gives E A B C. A path already in front costs no profile write or menu
// rebuild.
void CMacrobenchApp::AddToRecentFileList(const std::string& path)
{
  if (path.empty()) return;
  auto it = std::find(m_recent.begin(), m_recent.end(), path);
  if (it != m_recent.end() && it == m_recent.begin()) return;
  if (it != m_recent.end()) m_recent.erase(it);
  m_recent.insert(m_recent.begin(), path);
  if (m_recent.size() > kRecentCount) m_recent.resize(kRecentCount);
  SaveRecentFiles();
  UpdateRecentMenu();
}

void CMacrobenchApp::LoadRecentFiles()
{
  m_recent.clear();
  // Empty slots are skipped, so the list closes up: File1 and File3 alone become entries 0 and 1.
  for (size_t i = 1; i <= kRecentCount; ++i) {
    CString p = GetProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), "");
    if (!p.IsEmpty()) m_recent.emplace_back(static_cast<const char*>(p));
  }
}

void CMacrobenchApp::SaveRecentFiles()
{
  // Every slot is written; those past the end of the list get null, which removes values left from
  // a longer list.
  for (size_t i = 1; i <= kRecentCount; ++i)
    WriteProfileString("Recent File List", ("File" + std::to_string(i)).c_str(),
                       i <= m_recent.size() ? m_recent[i - 1].c_str() : nullptr);
}

void CMacrobenchApp::UpdateRecentMenu()
{
  if (!m_pFrame) return;
  CMenu* file = m_pFrame->Menu().GetSubMenu(0);
  if (!file) return;
  // Old entries go first, as the insert position is counted from what remains. Ids without an item
  // are passed over.
  for (UINT id = kIdFirstRecent; id < kIdFirstRecent + 16; ++id) file->DeleteMenu(id, MF_BYCOMMAND);
  // the entries go before the separator ahead of "Exit"
  UINT at = file->GetMenuItemCount() - 1;
  // Each insertion shifts the following items down by one, so adding i keeps the list order. The
  // digit after "&" is the entry's access key.
  for (size_t i = 0; i < m_recent.size(); ++i) {
    std::string text = "&" + std::to_string(i + 1) + " " + m_recent[i];
    file->InsertMenu(at + UINT(i), MF_BYPOSITION | MF_STRING, kIdFirstRecent + i, text.c_str());
  }
  m_pFrame->MenuBar().CreateFromMenu(&m_pFrame->Menu());
}

// Calls nest: after two FALSE calls, one TRUE leaves the count at 1 and the menu bar disabled
// until the next TRUE. A surplus TRUE returns early, so the count can't drop below zero.
void CMacrobenchApp::EnableModeless(BOOL enable)
{
  if (enable) {
    if (m_modelessOff == 0) return;
    --m_modelessOff;
  } else {
    ++m_modelessOff;
  }
  if (m_pFrame && m_pFrame->GetSafeHwnd() && m_pFrame->MenuBar().GetSafeHwnd())
    m_pFrame->MenuBar().EnableWindow(m_modelessOff == 0);
}

}  // namespace macrobench
