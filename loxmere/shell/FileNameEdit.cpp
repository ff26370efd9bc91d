/*
 * Puts a small tool bar beside a file-name edit and wraps the folder dialog with a status line.
 * The first data exchange attaches the edit to its control and calls CreateButtons, which shrinks
 * the edit to make room. The tool bar's commands go to the edit, which passes them to its parent
 * as notifications under its own id. The folder chooser is separate: Browse runs the dialog, whose
 * callbacks keep the status text up to date.
 */
#include "shell/FileNameEdit.h"

#include <algorithm>
#include <cstring>

#include "afx/CommonDialogs.h"
#include "core/Messages.h"

IMPLEMENT_DYNAMIC(CFileNameEdit, CEdit)

BEGIN_MESSAGE_MAP(CFileNameEdit, CEdit)
  ON_COMMAND(ID_FNE_FILEINFO, OnFileInfo)
  ON_COMMAND(ID_FNE_OPENFILE, OnOpenFile)
  ON_MESSAGE(WM_ENABLE, OnEnableMsg)
END_MESSAGE_MAP()

BOOL CFileNameEdit::CreateButtons(UINT flags) {
  CWnd* parent = GetParent();
  if (!GetSafeHwnd() || !parent) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Unknown bits are dropped, so the comparison with FNE_OPENFILE below is exact and n is at least
  // 1 where it divides.
  flags &= FNE_FILEINFO | FNE_OPENFILE;
  if (!flags) return TRUE;
  const int n = (flags & FNE_FILEINFO ? 1 : 0) + (flags & FNE_OPENFILE ? 1 : 0);
  CRect edit;
  GetWindowRect(&edit);
  // Both windows are children of the parent and are placed in its client coordinates.
  parent->ScreenToClient(&edit);
  if (!m_toolBar.Create(0x5000004d, edit, parent, IDC_FNE_TOOLBAR)) return FALSE;
  m_toolBar.ModifyStyle(0, TBSTYLE_FLAT);
  DWORD size = m_toolBar.GetButtonSize();
  int bw = LOWORD(size), bh = HIWORD(size);
  // Fallback sizes for a tool bar that reports none, so the bar never gets zero width.
  if (bw == 0) bw = 23;
  if (bh == 0) bh = 22;
  const int barWidth = n * bw;
  int top = edit.top, height = edit.Height();
  // A low edit grows to fit the buttons, but by no more than half its height, and stays about
  // centred. With bh 22, a height of 20 becomes min(30, 23) = 23 and the top moves up by 1.
  if (height < bh + 1) {
    const int h = std::min(height * 3 / 2, bh + 1);
    top = edit.top + (height - h) / 2;
    height = h;
  }
  // The buttons take their room from the edit: 200 pixels with two buttons of 23 leave 154.
  const int editWidth = std::max(0, edit.Width() - barWidth);
  MoveWindow(edit.left, top, editWidth, height);
  m_toolBar.MoveWindow(edit.left + editWidth, top, barWidth, height);
  SIZE buttons{barWidth / n, height - 1};
  m_toolBar.SetButtonSize(buttons);

  std::vector<TBBUTTON> list;
  auto add = [&list](int image, int cmd, const char* tip) {
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = cmd;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = TBSTYLE_BUTTON;
    b.iString = reinterpret_cast<INT_PTR>(tip);
    list.push_back(b);
  };
  if (flags == FNE_OPENFILE) {
    m_toolBar.AddBitmap(1, IDB_FNE_OPENFILE);
    add(0, ID_FNE_OPENFILE, "Open File");
  } else {
    m_toolBar.AddBitmap(n, IDB_FNE_BUTTONS);
    if (flags & FNE_FILEINFO) add(0, ID_FNE_FILEINFO, "File Info");
    if (flags & FNE_OPENFILE) add(1, ID_FNE_OPENFILE, "Open File");
  }
  m_toolBar.AddButtons(static_cast<int>(list.size()), list.data());
  // Makes the button commands arrive at the edit's OnFileInfo and OnOpenFile instead of going
  // straight to the dialog.
  m_toolBar.SetOwner(this);
  AfxKeepBeside(this, &m_toolBar);
  // Limits what the user can type; a text set by the program is not cut by it.
  SetLimitText(259);
  return TRUE;
}

void CFileNameEdit::OnFileInfo() {
  if (CWnd* p = GetParent())
    p->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), FNEN_FILEINFO), reinterpret_cast<LPARAM>(m_hWnd));
}

void CFileNameEdit::OnOpenFile() {
  if (CWnd* p = GetParent())
    p->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), FNEN_OPENFILE), reinterpret_cast<LPARAM>(m_hWnd));
}

// Makes the buttons follow the edit's enabled state. The message can arrive before CreateButtons
// has run, hence the window check.
LRESULT CFileNameEdit::OnEnableMsg(WPARAM wParam, LPARAM) {
  if (m_toolBar.GetSafeHwnd()) {
    m_toolBar.EnableButton(ID_FNE_FILEINFO, wParam != 0);
    m_toolBar.EnableButton(ID_FNE_OPENFILE, wParam != 0);
  }
  return 0;
}

void DDX_FileNameEdit(CDataExchange* pDX, int id, CFileNameEdit& edit, CString& text, UINT flags) {
  if (edit.GetSafeHwnd()) return;
  // Attaching comes first because CreateButtons needs the edit's window. The text is set even when
  // the tool bar couldn't be made.
  if (!edit.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd)) return;
  edit.CreateButtons(flags);
  edit.SetWindowText(text);
}

// ---------------------------------------------------------------------------
// Folder chooser
namespace {
class CStatusFolderDialog : public CFolderDialog {
 public:
  using CFolderDialog::CFolderDialog;
  // The selection and first status text are set here because they need the dialog's window to
  // exist.
  void OnInitialized() override {
    if (!m_strInitial.IsEmpty()) SetSelection(m_strInitial);
    SetStatusText(CFolderBrowser::StatusText(m_strInitial));
  }
  void OnSelChanged(const char* path) override { SetStatusText(CFolderBrowser::StatusText(path)); }
};
}  // namespace

CFolderBrowser::CFolderBrowser(const char* initial, UINT flags, CWnd* owner)
    : m_strInitial(initial ? initial : ""), m_pOwner(owner), m_nFlags(flags | BIF_STATUSTEXT) {}

CString CFolderBrowser::StatusText(const char* path) {
  std::string p = path ? path : "";
  // Exactly 35 characters stay whole; 36 become the first 35 plus "...".
  if (p.size() > 35) p = p.substr(0, 35) + "...";
  return CString(p.c_str());
}

// m_strFolder changes only when 1 is returned, so an earlier choice survives a cancel.
int CFolderBrowser::Browse() {
  CStatusFolderDialog dlg("Current Selection", m_strInitial, m_pOwner, m_nFlags);
  if (dlg.DoModal() != IDOK) return 2;
  CString chosen = dlg.GetFolderPath();
  if (chosen.IsEmpty()) return 2;
  m_strFolder = chosen;
  return 1;
}
