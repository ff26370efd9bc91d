/*
 * Asks the user for the path of a file to open or save and hands it back only after OK. The Browse
 * functions load a filter text by its id, run a dialog through RunOpen or RunSave, and copy the
 * path to a character buffer or a CString. In the save dialog, choosing a type rewrites the name's
 * extension, while accepting a name selects the type that fits its extension. After OK, saving may
 * also rename the existing file to its backup, and a failure there counts as a cancel.
 */
#include "shell/FileDialogs.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/Utilities.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/StringTable.h"

IMPLEMENT_DYNAMIC(CMyFileDialog, CFileDialog)

namespace {
// A box text that starts with a quote is taken as a list of names, so there is no single extension
// to read or replace.
bool IsQuotedList(const CString& s) { return s.GetLength() > 0 && s[0] == '"'; }

// The extension of a file name ("" without one).
std::string ExtensionOf(const std::string& name) {
  size_t sep = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder: "data.v2/run" has no extension, while
  // "a.tar.gz" gives "gz".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return name.substr(dot + 1);
}
// "run.txt" with "lvl" becomes "run.lvl"; "data.v2/run" has no extension to replace and becomes
// "data.v2/run.lvl".
std::string ReplaceOrAppendExtension(const std::string& name, const std::string& ext) {
  size_t sep = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  std::string base = (dot == std::string::npos || (sep != std::string::npos && dot < sep)) ? name : name.substr(0, dot);
  return base + "." + ext;
}
}  // namespace

CMyFileDialog::CMyFileDialog(BOOL bOpen, const char* defExt, const char* fileName, DWORD flags, const char* filter,
                             CWnd* parent)
    : CFileDialog(bOpen, defExt, nullptr, flags, filter, parent) {
  const char* name = fileName ? fileName : "";
  m_strInitialDir = GetFolderPart(name);
  if (m_strInitialDir.IsEmpty()) {
    char cwd[261] = {0};
    // When getcwd fails, for instance because the path doesn't fit the buffer, the initial folder
    // stays empty.
    if (getcwd(cwd, sizeof cwd)) m_strInitialDir = cwd;
  }
  // The structure is pointed at the member's text, so m_strInitialDir must not change between here
  // and the dialog's run.
  m_ofn.lpstrInitialDir = m_strInitialDir;
  m_strFileBox = GetFileNamePart(name);
}

CMySaveFileDialog::CMySaveFileDialog(CWnd* parent, const char* fileName, const char* defExt, const char* filter)
    : CMyFileDialog(FALSE, defExt, fileName, LX_SAVE_FLAGS, filter, parent) {}

CString CMySaveFileDialog::PatternExtension(int n) const {
  // Descriptions and patterns alternate in m_filters, so pattern 0 is at index 1 and pattern 1 at
  // index 3. An index outside the list gives an empty extension.
  size_t at = static_cast<size_t>(2 * n + 1);
  if (n < 0 || at >= m_filters.size()) return CString();
  const CString& pattern = m_filters[at];
  if (pattern.GetLength() == 0 || pattern[0] != '*') {
    SET_ERRLOC();
    ThrowError(-1);
  }
  std::string p = pattern.str();
  if (p.size() > 2 && p[1] == '.' && p[2] != '*') {
    // Only the first pattern of a group counts: in "*.lvl;*.dat" the semicolon is at 5, and the 3
    // characters from 2 on give "lvl".
    size_t end = p.find(';');
    return CString(p.substr(2, end == std::string::npos ? std::string::npos : end - 2).c_str());
  }
  return CString();
}

void CMySaveFileDialog::OnTypeChange() {
  if (IsQuotedList(m_strFileBox)) return;
  // nFilterIndex counts from 1, PatternExtension from 0.
  CString ext = PatternExtension(static_cast<int>(m_ofn.nFilterIndex) - 1);
  if (ext.IsEmpty()) return;  // "*.*": the name stays as it is
  SetDefExt(ext);
  if (!m_strFileBox.IsEmpty()) m_strFileBox = ReplaceOrAppendExtension(m_strFileBox.str(), ext.str()).c_str();
}

// Works the other way round from OnTypeChange: the typed extension wins and the type follows. With
// "*.txt" selected and "run.lvl" typed, the first filter whose pattern gives "lvl" is selected;
// when none does, the type stays.
BOOL CMySaveFileDialog::OnFileNameOK() {
  if (IsQuotedList(m_strFileBox)) return FALSE;
  std::string ext = ExtensionOf(m_strFileBox.str());
  if (ext.empty()) return FALSE;
  CString current = PatternExtension(static_cast<int>(m_ofn.nFilterIndex) - 1);
  if (current.CompareNoCase(ext.c_str()) == 0) return FALSE;
  for (int i = 0; static_cast<size_t>(2 * i + 1) < m_filters.size(); ++i) {
    if (PatternExtension(i).CompareNoCase(ext.c_str()) == 0) {
      m_ofn.nFilterIndex = static_cast<DWORD>(i + 1);
      break;
    }
  }
  return FALSE;  // the name is always accepted
}

INT_PTR CMySaveFileDialog::DoModal() {
  INT_PTR r = CMyFileDialog::DoModal();
  if (r != IDOK || !g_backupOnSave) return r;
  CString path = GetPathName();
  // The rename happens only after OK and only for a file that exists. Returning 0 instead of IDOK
  // makes RunSave report false, so the caller gets no path to write to.
  if (access(path, F_OK) == 0 && !RenameToBackup(path)) return 0;  // counts as cancelled
  return r;
}

namespace {
// out is set only after OK. A filter text that can't be loaded gives false without showing a
// dialog, and a null title leaves the dialog's own.
bool RunOpen(CWnd* owner, int filterId, const char* defExt, const char* initial, const char* title, CString& out) {
  const char* filter = LoadStringText(filterId);
  if (!filter) return false;
  CMyFileDialog dlg(TRUE, defExt, initial, LX_OPEN_FLAGS, filter, owner);
  if (title) dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return false;
  out = dlg.GetPathName();
  return true;
}
bool RunSave(CWnd* owner, int filterId, const char* defExt, const char* initial, CString& out) {
  const char* filter = LoadStringText(filterId);
  if (!filter) return false;
  CMySaveFileDialog dlg(owner, initial, defExt, filter);
  if (dlg.DoModal() != IDOK) return false;
  out = dlg.GetPathName();
  return true;
}
void CopyOut(const CString& s, char* path, int size) {
  // A negative size would turn into a huge one in the cast below. A path that is too long is cut
  // to size - 1 characters and still terminated.
  if (size <= 0) return;
  std::snprintf(path, static_cast<size_t>(size), "%s", static_cast<const char*>(s));
}
}  // namespace

// path is both input and output: it must hold a terminated text on entry, which sets the initial
// folder and name, and it stays as it was on cancel.
bool BrowseOpenFile(CWnd* owner, int filterId, const char* defExt, char* path, int size, const char* title) {
  CString out;
  if (!RunOpen(owner, filterId, defExt, path, title, out)) return false;
  CopyOut(out, path, size);
  return true;
}

bool BrowseOpenFileString(CWnd* parent, int filterId, const char* defExt, CString& path, const char* title) {
  std::string initial = path.str();
  size_t bar = initial.find('|');
  // Only the part before the first '|' is offered as the initial name: "a.lvl|b" starts with
  // "a.lvl".
  if (bar != std::string::npos) initial.resize(bar);
  CString out;
  if (!RunOpen(parent, filterId, defExt, initial.c_str(), title, out)) return false;
  path = out;
  return true;
}

bool BrowseSaveFile(CWnd* owner, int filterId, const char* defExt, char* path, int size) {
  CString out;
  if (!RunSave(owner, filterId, defExt, path, out)) return false;
  CopyOut(out, path, size);
  return true;
}

bool BrowseSaveFileString(CWnd* parent, int filterId, const char* defExt, CString& path) {
  CString out;
  if (!RunSave(parent, filterId, defExt, path, out)) return false;
  path = out;
  return true;
}
