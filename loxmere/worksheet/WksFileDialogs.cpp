/*
 * Runs the worksheet library's open, save, file type and sheet choosers, and the saving of a sheet
 * that builds on them. The file dialogs share one path: DoModal calls Prepare, which sets up
 * title, folder and filter, then shows the common dialog and lets Finish turn the outcome into an
 * answer code. Format codes travel beside the paths, with -3 standing for an unknown format.
 * Saving asks its questions first (name, type, replacing, several sheets, options) and writes
 * last, so a refusal on the way leaves the file untouched. A confirmed workbook overwrite is
 * remembered in g_confirmedPath until TakeConfirmedOverwrite collects it.
 */
#include "worksheet/WksFileDialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "afx/Controls.h"
#include "shell/DialogHelpers.h"
#include "win/files.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksExportOptions.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

constexpr size_t kMultiFileBuffer = 25610;  // the multi-file dialog's answer buffer
constexpr DWORD kBaseFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;

// Folders and missing paths both give false, so they never raise the question about replacing a
// file.
bool IsFile(const std::string& path)
{
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderPart(const std::string& path)
{
  size_t s = path.find_last_of('/');
  // A slash at position 0 is kept, so "/a.dat" gives "/" and not an empty folder; "/tmp/a.dat"
  // gives "/tmp", and a bare name gives an empty text.
  return s == std::string::npos ? std::string() : path.substr(0, s == 0 ? 1 : s);
}

std::string NamePart(const std::string& path)
{
  size_t s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

std::string ExtensionPart(const std::string& path)
{
  // Going through NamePart first keeps a dot in a folder name from counting: "/v1.2/run" has no
  // extension, while "a.b.dat" gives "dat".
  std::string name = NamePart(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string Joined(const std::string& folder, const std::string& name)
{
  // An absolute name wins over the folder, so names that are already whole pass through unchanged.
  if (name.empty() || name[0] == '/' || folder.empty())
    return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "a|b||c" into its texts, empty ones kept.
std::vector<std::string> SplitBars(const std::string& text)
{
  std::vector<std::string> out;
  size_t b = 0;
  while (true) {
    size_t e = text.find('|', b);
    // The last part is added before the loop ends, so n bars give n + 1 parts and an empty text
    // gives one empty part.
    out.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos)
      break;
    b = e + 1;
  }
  return out;
}

// The names of a multi-file answer: the quoted ones, or the whole text.
std::vector<std::string> AnswerNames(const std::string& text)
{
  std::vector<std::string> out;
  if (text.find('"') == std::string::npos) {
    if (!text.empty())
      out.push_back(text);
    return out;
  }
  size_t i = 0;
  // Takes the quotes in pairs and ignores what lies between the pairs. An empty pair adds no name,
  // and an opening quote without its partner ends the search.
  while ((i = text.find('"', i)) != std::string::npos) {
    size_t e = text.find('"', i + 1);
    if (e == std::string::npos)
      break;
    if (e > i + 1)
      out.push_back(text.substr(i + 1, e - i - 1));
    i = e + 1;
  }
  return out;
}

}  // namespace

// --- the file dialogs -----------------------------------------------------------

CWksFileDialogBase::CWksFileDialogBase(CWnd* parent, int purpose, const char* title, BOOL open)
    : CFileDialog(open, nullptr, nullptr, kBaseFlags, nullptr, parent), m_title(title ? title : ""), m_list(purpose)
{
}

// A code that is not in the list leaves m_format as it was, so a caller that ignores the result
// gets the format derived from the initial name instead.
bool CWksFileDialogBase::SetFormat(int code)
{
  if (m_list.Find(code) < 0)
    return false;
  m_format = code;
  return true;
}

std::string CWksFileDialogBase::StartFolder() const
{
  if (!m_initialFolder.empty())
    return m_initialFolder;
  return FolderPart(m_initialName);
}

// The title and folder pointers handed to m_ofn point into member strings, so those members must
// not change while the dialog is up.
bool CWksFileDialogBase::Prepare()
{
  m_ofn.lpstrTitle = m_title.c_str();
  // Stores the derived folder, so later calls of StartFolder, as in Finish or CheckFileName,
  // resolve relative names against the same one.
  m_initialFolder = StartFolder();
  m_ofn.lpstrInitialDir = m_initialFolder.empty() ? nullptr : m_initialFolder.c_str();
  m_strFileBox = NamePart(m_initialName).c_str();
  m_strDefExt = m_defaultExtension.c_str();
  std::string filter;
  if (!BuildFilter(filter)) {
    WKS_PLACE("WksFileDialogs");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  m_filterText = filter;
  m_filters.clear();
  std::vector<std::string> parts = SplitBars(filter);
  // Filters come as pairs of description and pattern. A part without a partner is dropped:
  // "Data|*.dat|" splits into three parts and gives one pair.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    m_filters.emplace_back(parts[i].c_str());
    m_filters.emplace_back(parts[i + 1].c_str());
  }
  m_ofn.nFilterIndex = static_cast<DWORD>(InitialFilterIndex());
  // Cleared last, so that Finish can tell a failure of this run from a plain cancel.
  m_error = 0;
  return true;
}

int CWksFileDialogBase::Finish(bool ok)
{
  if (ok)
    return kWksDialogChosen;
  return m_error ? kWksDialogFailed : kWksDialogCancelled;
}

// Derived dialogs change the steps by overriding Prepare and Finish; a failed Prepare has already
// reported its error and no dialog appears.
INT_PTR CWksFileDialogBase::DoModal()
{
  if (!Prepare())
    return kWksDialogFailed;
  return Finish(CFileDialog::DoModal() == IDOK);
}

CWksOpenDialog::CWksOpenDialog(CWnd* parent, int purpose, const char* title)
    : CWksFileDialogBase(parent, purpose, title, TRUE)
{
  m_ofn.Flags |= OFN_FILEMUSTEXIST;
  WksFormatInfo info;
  if (GetWksFormatInfo(WKS_FORMAT_DAT, &info))
    m_defaultExtension = info.extension;
}

bool CWksOpenDialog::BuildFilter(std::string& out)
{
  std::string patterns;
  // The pattern list serves only as a test that the format list is usable; the filter itself is
  // built below.
  if (!m_list.GetPatternList(patterns))
    return false;
  out = BuildWksOpenFilter(m_list, m_defaultExtension.c_str());
  return true;
}

int CWksOpenDialog::FormatOfName(const std::string& name) const
{
  std::string ext = ExtensionPart(name);
  if (ext.empty())
    return -3;
  int code = m_list.FindByExtension(ext.c_str());
  return code < 0 ? -3 : code;
}

int CWksOpenDialog::InitialFilterIndex()
{
  // A format set by the caller takes precedence over the extension of the initial name.
  return WksOpenFilterIndex(m_list, m_format != -3 ? m_format : FormatOfName(m_initialName));
}

int CWksOpenDialog::GetPathName(char* out, int size) const
{
  std::string p = m_strResult.str();
  if (out && size > 0)
    std::snprintf(out, static_cast<size_t>(size), "%s", p.c_str());
  // Counts the characters that fit, not the full length: a path of 25 characters with size 10
  // answers 9, and a size of 0 answers 0.
  return static_cast<int>(std::min<size_t>(p.size(), size > 0 ? static_cast<size_t>(size - 1) : 0));
}

int CWksOpenDialog::GetFileFormat() const { return FormatOfName(m_strResult.str()); }

CWksFileDialog::CWksFileDialog(CWnd* parent) : CWksOpenDialog(parent, kWksReadable, "Open")
{
  m_ofn.Flags |= OFN_ALLOWMULTISELECT;
}

int CWksFileDialog::Finish(bool ok)
{
  m_folder.clear();
  m_names.clear();
  if (!ok)
    return CWksOpenDialog::Finish(false);
  std::vector<std::string> names = AnswerNames(GetFileNameText().str());
  std::string start = StartFolder();
  // Counts the space a multi-file answer takes, with a terminator after each text and one more at
  // the end. The folder "/data" with "a.dat" and "b.dat" needs 1 + 6 + 6 + 6 = 19.
  size_t need = 1;
  if (names.size() == 1) {
    // A single file is stored as a whole path with m_folder left empty, which GetFileName returns
    // as it stands.
    m_names.push_back(Joined(start, names[0]));
    need += m_names[0].size() + 1;
  } else if (!names.empty()) {
    // The first name's folder is taken as the common one until another name disagrees.
    m_folder = FolderPart(Joined(start, names[0]));
    need += m_folder.size() + 1;
    for (const std::string& n : names) {
      std::string whole = Joined(start, n);
      if (FolderPart(whole) != m_folder) {  // names from several folders keep their own
        m_folder.clear();
        break;
      }
    }
    // A second pass is needed because whether to store bare names or whole paths is known only
    // after all folders have been compared.
    for (const std::string& n : names) {
      std::string whole = Joined(start, n);
      m_names.push_back(m_folder.empty() ? whole : NamePart(whole));
      need += m_names.back().size() + 1;
    }
  }
  if (m_names.empty() || need > kMultiFileBuffer) {
    m_names.clear();
    m_folder.clear();
    // m_names has just been emptied, so the size alone decides here: no names counts as a cancel,
    // too many as kWksBufferTooSmall.
    m_error = m_names.empty() && need <= kMultiFileBuffer ? 0 : kWksBufferTooSmall;
    return m_error ? kWksDialogFailed : kWksDialogCancelled;
  }
  return kWksDialogChosen;
}

int CWksFileDialog::GetFileName(std::string& out, int i) const
{
  out.clear();
  // Counts from 1 while the vector counts from 0, hence i - 1. For "/d/a.dat" the answer is 9, its
  // 8 characters and the terminator.
  if (i >= 1 && i <= GetFileCount())
    out = m_folder.empty() ? m_names[static_cast<size_t>(i - 1)] : Joined(m_folder, m_names[static_cast<size_t>(i - 1)]);
  return static_cast<int>(out.size()) + 1;
}

int CWksFileDialog::GetFileFormat(int i) const
{
  std::string name;
  GetFileName(name, i);
  // An index out of range gives an empty name and so -3.
  return name.empty() ? -3 : FormatOfName(name);
}

std::vector<std::string> CWksFileDialog::GetFileNames() const
{
  std::vector<std::string> out;
  for (int i = 1; i <= GetFileCount(); ++i) {
    std::string n;
    GetFileName(n, i);
    out.push_back(n);
  }
  return out;
}

CWksSaveDialog::CWksSaveDialog(CWnd* parent, int purpose, const char* title)
    : CWksFileDialogBase(parent, purpose, title, FALSE)
{
}

bool CWksSaveDialog::Prepare()
{
  // Forgets the previous answer, so a dialog that is shown again and cancelled does not return the
  // earlier path.
  m_path.clear();
  m_chosenFormat = -3;
  return CWksFileDialogBase::Prepare();
}

bool CWksSaveDialog::BuildFilter(std::string& out)
{
  if (!m_list.GetFilterString(out, false))
    return false;
  out = BuildWksSaveFilter(m_list);
  return true;
}

int CWksSaveDialog::InitialFilterIndex()
{
  int format = m_format;
  if (format == -3) {
    std::string ext = ExtensionPart(m_initialName);
    format = ext.empty() ? -3 : m_list.FindByExtension(ext.c_str());
  }
  int at = format < 0 ? -1 : m_list.Find(format);
  // The filter index of the common dialog counts from 1: list position 2 becomes 3, and a format
  // that is unknown or not in the list selects the first entry.
  return at < 0 ? 1 : at + 1;
}

// Runs when OK is pressed; false keeps the dialog open, through OnFileNameOK. The path and format
// are stored only after every question is passed, so a refused name does not replace an earlier
// answer.
bool CWksSaveDialog::CheckFileName()
{
  int format = m_list.GetCode(static_cast<int>(m_ofn.nFilterIndex) - 1);
  std::string typed = GetFileNameText().str();
  if (typed.find_first_not_of(' ') == std::string::npos)
    return false;
  // The format starts as the one selected in the type list and is passed by address, so
  // ComposeWksSavePath can change it along with the path. A text containing a quote skips that
  // step and keeps the list's format.
  std::string path = typed.find('"') != std::string::npos ? typed : ComposeWksSavePath(typed.c_str(), &format);
  path = Joined(StartFolder(), path);
  if (IsFile(path) && !ConfirmReplaceFile(path, m_title.c_str()))
    return false;
  m_path = path;
  m_chosenFormat = format;
  return true;
}

void CWksSaveDialog::TypeChanged()
{
  int format = m_list.GetCode(static_cast<int>(m_ofn.nFilterIndex) - 1);
  SetFileNameText(ReplaceWksExtension(GetFileNameText().c_str(), format).c_str());
}

bool ConfirmReplaceFile(const std::string& path, const char* caption)
{
  (void)caption;
  std::string text = path + " already exists.\r\nDo you want to replace it?";
  // The second button, No, is the default, so pressing Enter without reading keeps the existing
  // file.
  return AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 19260) == IDYES;
}

// --- "File Types" -------------------------------------------------------------------

CWksFileTypeDialog::CWksFileTypeDialog(CWnd* parent, const char* path, const char* title, int purpose)
    : CWLDialog(19150, parent), m_title(title ? title : ""), m_name(NamePart(path ? path : "")), m_list(purpose)
{
}

// The lines have to be gathered before the base shows the dialog, because OnInitDialog fills the
// list from them.
INT_PTR CWksFileTypeDialog::DoModal()
{
  m_chosen = -3;
  m_selected = -1;
  m_lines.clear();
  std::string text;
  if (!m_list.GetDescriptionList(text))
    return kWksDialogFailed;
  // Empty parts are left out. The rows that remain must match the positions in m_list, since the
  // selected row is passed straight to GetCode.
  for (const std::string& line : SplitBars(text))
    if (!line.empty())
      m_lines.push_back(line);
  EnsureProgramDialogs();
  INT_PTR r = CWLDialog::DoModal();
  if (r == -1) {
    WKS_PLACE("WksFileDialogs");
    ReportWksError(WKS_REPORT_ERROR, 19014, "dialog");
    return kWksDialogFailed;
  }
  // Cancelling answers kWksDialogFailed too, so callers should compare with kWksDialogChosen and
  // not look for a separate cancel code.
  if (r != IDOK || m_selected < 0)
    return kWksDialogFailed;
  m_chosen = m_list.GetCode(m_selected);
  return kWksDialogChosen;
}

BOOL CWksFileTypeDialog::OnInitDialog()
{
  CWLDialog::OnInitDialog();
  SetWindowText(m_title.c_str());
  SetDlgItemText(101, m_name.c_str());
  if (auto* list = static_cast<CListBox*>(GetDlgItem(100)))
    for (const std::string& line : m_lines)
      list->AddString(line.c_str());
  return TRUE;  // placed by the base where the library's dialogs stand
}

void CWksFileTypeDialog::OnOK()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(100));
  int index = list ? list->GetCurSel() : -1;
  if (index < 0 || index >= static_cast<int>(m_lines.size())) {
    MessageBeep(MB_ICONEXCLAMATION);  // nothing chosen: the dialog stays
    return;
  }
  m_selected = index;
  CWLDialog::OnOK();
}

BOOL CWksFileTypeDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 100 && HIWORD(wParam) == LBN_DBLCLK) {
    // Goes through OnOK, so a double click passes the same selection check as the button.
    OnOK();
    return TRUE;
  }
  return CWLDialog::OnCommand(wParam, lParam);
}

// --- the sheet of a workbook --------------------------------------------------------

namespace {
// Dialog 19181: the workbook's sheets in list 100 in their order, the
// first one selected; a double click chooses as OK does.
class CWksSheetPickerDialog : public CWLDialog {
 public:
  CWksSheetPickerDialog(CWnd* owner, const char* path, std::vector<std::string> names)
      : CWLDialog(19181, owner), m_name(NamePart(path ? path : "")), m_names(std::move(names))
  {
  }
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    SetDlgItemText(101, m_name.c_str());
    if (auto* list = static_cast<CListBox*>(GetDlgItem(100))) {
      for (const std::string& name : m_names)
        list->AddString(name.c_str());
      list->SetCurSel(0);
    }
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == 100 && HIWORD(wParam) == LBN_DBLCLK) {
      OnOK();
      return TRUE;
    }
    return CWLDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    auto* list = static_cast<CListBox*>(GetDlgItem(100));
    int index = list ? list->GetCurSel() : -1;
    if (index < 0 || index >= static_cast<int>(m_names.size())) {
      MessageBeep(MB_ICONEXCLAMATION);  // nothing chosen: the dialog stays
      return;
    }
    // Stored before the base closes the dialog, as AskWorkbookSheet reads it once DoModal has
    // returned.
    m_chosen = index;
    CWLDialog::OnOK();
  }
  int Chosen() const { return m_chosen; }

 private:
  std::string m_name;
  std::vector<std::string> m_names;
  int m_chosen = -1;
};
}  // namespace

int AskWorkbookSheet(CWnd* owner, const char* path, const char* const* names, int count)
{
  if (!names || count <= 0)
    return -1;
  EnsureProgramDialogs();
  // The names are copied into strings, so the dialog does not depend on the caller's array; each
  // of the count entries must be a valid text, not null.
  CWksSheetPickerDialog dlg(owner, path, std::vector<std::string>(names, names + count));
  INT_PTR r = dlg.DoModal();
  if (r == -1) {
    WKS_PLACE("WksFileDialogs");
    ReportWksError(WKS_REPORT_ERROR, 19014, "dialog");
    return -1;
  }
  return r == IDOK ? dlg.Chosen() : -1;
}

// Expects a format chosen by DoModal before. With the extension "dat", both "/d/run" and "/d/run."
// become "/d/run.dat".
bool CWksExportTypeDialog::AppendExtension(std::string& path)
{
  WksFormatInfo info;
  if (path.empty() || !GetWksFormatInfo(m_chosen, &info))
    return false;
  if (path.back() != '.')
    path += '.';
  path += info.extension;
  // The save dialog asked about the name without this extension, so the completed name needs its
  // own question. The path stays extended even when the answer is no.
  return !IsFile(path) || ConfirmReplaceFile(path, m_title.c_str());
}

bool ShowImportFileDialog(CWnd* owner, const char* path, int* format)
{
  CWksImportTypeDialog dlg(owner, path);
  if (dlg.DoModal() != kWksDialogChosen)
    return false;
  if (format)
    *format = dlg.GetChosenFormat();
  return true;
}

// --- saving -----------------------------------------------------------------------

bool WriteWorksheetFile(HWND sheet, const char* path, int format, const char* options, bool setPath)
{
  // The format is read before the save, as is the path further down, so both can be put back when
  // setPath is false.
  int stored = E().wksGetFileFormat ? E().wksGetFileFormat(sheet) : -3;
  if (!IsExportFormat(format))
    format = IsExportFormat(stored) ? stored : GetExportFormatFromExtension(path);
  if (format == -3 || !IsExportFormat(format)) {
    WKS_PLACE("WksFileDialogs");
    ReportWksError(WKS_REPORT_ERROR, 19019);
    return false;
  }
  // Declared outside the block below because options may point into it until the save is done.
  char kept[512] = "";
  if (!options) {
    ReadExportOptions(format, kept, sizeof kept);
    options = kept;
  }
  char oldPath[512] = "";
  E().wksGetPath(sheet, oldPath, sizeof oldPath);
  if (!SaveWorksheetFile(sheet, path, format, options))
    return false;
  if (!setPath) {  // the sheet keeps its own path and format
    E().wksSetPath(sheet, oldPath);
    E().wksSetFileFormat(sheet, stored);
  }
  return true;
}

bool RenderWorksheetData(HWND sheet, WksExportRequest* request)
{
  // A request whose format cannot be written takes the sheet's, and the substitute stays in
  // request->format for the caller to see.
  if (!IsExportFormat(request->format)) {
    int stored = E().wksGetFileFormat ? E().wksGetFileFormat(sheet) : -3;
    if (!IsExportFormat(stored)) {
      WKS_PLACE("WksFileDialogs");
      ReportWksError(WKS_REPORT_ERROR, 19019);
      return false;
    }
    request->format = stored;
  }
  char kept[512] = "";
  if (!request->options) {
    if (!ReadExportOptions(request->format, kept, sizeof kept))
      return false;
    request->options = kept;
  }
  bool rendered = E().wksExportData(sheet, request);
  // Takes the pointer to the local buffer back out of the request, which outlives this function;
  // options supplied by the caller are left alone.
  if (request->options == kept)
    request->options = nullptr;
  return rendered ? true : ReportWksEngineError(sheet);
}

// The path and format serve as the proposal on entry and are overwritten only when a file was
// chosen.
bool ShowSaveAsDialog(CWnd* parent, std::string& path, int* format)
{
  CWksSaveDialog dlg(parent, kWksWritable, "Save As");
  dlg.SetInitialFileName(path.c_str());
  dlg.SetFormat(*format);
  if (dlg.DoModal() != kWksDialogChosen)
    return false;
  dlg.GetPathName(path);
  *format = dlg.GetChosenFormat();
  return true;
}

bool AskSaveAsPath(CWnd* parent, std::string& path, int* format)
{
  if (!ShowSaveAsDialog(parent, path, format))
    return false;
  // A known format ends the matter; the type chooser and the added extension are needed only for
  // -3.
  if (*format != -3)
    return true;
  CWksExportTypeDialog types(parent, path.c_str());
  if (types.DoModal() != kWksDialogChosen)
    return false;
  *format = types.GetChosenFormat();
  return types.AppendExtension(path);
}

namespace {
std::string g_confirmedPath;  // the workbook whose overwrite was just confirmed
}  // namespace

bool AskMultiSheetOverwrite(const std::string& path)
{
  std::string name = NamePart(path);
  // A path that ends with a slash has no name part, so the whole path is shown instead.
  if (name.empty())
    name = path;
  char text[1024];
  std::snprintf(text, sizeof text,
                "Saving this worksheet will destroy all but one of the sheets\r\nin the existing '%s' file.\r\n\r\n"
                "  To overwrite the file, click OK\r\n  To choose a different file name, click Cancel",
                name.c_str());
  return AfxMessageBox(text, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 19266) == IDOK;
}

bool ConfirmMultiSheetOverwrite(CWnd* parent, std::string& path, int* format)
{
  // A loop, because the name chosen instead may itself be a workbook of several sheets and has to
  // be asked about again.
  while (CountWorksheetSheets(path.c_str(), *format)) {
    // With a host that is not interactive nobody can answer, so the overwrite goes ahead without
    // being recorded in g_confirmedPath.
    if (g_wks.host && !g_wks.host->IsInteractive())
      return true;
    if (AskMultiSheetOverwrite(path)) {
      g_confirmedPath = path;
      return true;
    }
    if (!AskSaveAsPath(parent, path, format))
      return false;
  }
  return true;
}

// The confirmation is used up by any call, even one for a different path, so it cannot carry over
// to a later save. The paths are compared as exact text.
bool TakeConfirmedOverwrite(const std::string& path)
{
  bool confirmed = !path.empty() && path == g_confirmedPath;
  g_confirmedPath.clear();
  return confirmed;
}

bool CheckSaveTarget(HWND sheet, const char* path)
{
  // A different window with the same sheet id counts as the same sheet and does not block the
  // save. Without wksGetSheetId, the window handles alone decide.
  if (HWND holder = FindSheetByPath(path, nullptr);
      holder && holder != sheet && (!E().wksGetSheetId || E().wksGetSheetId(holder) != E().wksGetSheetId(sheet))) {
    WKS_PLACE("WksFileDialogs");
    ReportWksError(WKS_REPORT_WARNING, 19047);
    return false;
  }
  // Opened without O_CREAT or O_TRUNC, so the test neither creates the file nor empties it.
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    // a file without write permission is read-only for every user, as the
    // read-only attribute is
    struct stat st{};
    // A privileged user can open a file of mode 0444 for writing, so the mode is tested as well:
    // 0444 & 0222 is 0 and counts as EACCES, while 0644 leaves 0200 and passes.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
      error = EACCES;
    ::close(fd);
  }
  // A file that does not exist yet is no obstacle, since the save is to create it.
  if (error == 0 || error == ENOENT || error == ENOTDIR)
    return true;
  WKS_PLACE("WksFileDialogs");
  ReportWksSystemError(WKS_REPORT_WARNING, error);
  return false;
}

bool SaveWorksheetAs(HWND sheet, CWnd* parent, bool setPath)
{
  int format = E().wksGetFileFormat ? E().wksGetFileFormat(sheet) : -3;
  char stored[512] = "";
  E().wksGetPath(sheet, stored, sizeof stored);
  std::string path = stored;
  // The order matters: the workbook question can change both path and format, so the target check
  // comes after it and sees the final name.
  if (!AskSaveAsPath(parent, path, &format) || !ConfirmMultiSheetOverwrite(parent, path, &format) ||
      !CheckSaveTarget(sheet, path.c_str()))
    return false;
  char options[512] = "";
  if (!GetExportOptions(parent, format, options, sizeof options))
    return false;
  return WriteWorksheetFile(sheet, path.c_str(), format, options, setPath);
}

bool SaveWorksheet(HWND sheet, CWnd* parent)
{
  int format = E().wksGetFileFormat ? E().wksGetFileFormat(sheet) : -3;
  char stored[512] = "";
  // All three conditions must hold for a save without the dialog: a path is returned, it is not
  // empty, and the sheet's format is in the writable list.
  if (E().wksGetPath(sheet, stored, sizeof stored) && stored[0] && CWksFormatList(kWksWritable).Find(format) >= 0) {
    std::string path = stored;
    if (!ConfirmMultiSheetOverwrite(parent, path, &format))
      return false;
    // Null options make WriteWorksheetFile read the kept ones. With setPath true, a name chosen in
    // the workbook question becomes the sheet's own.
    return WriteWorksheetFile(sheet, path.c_str(), format, nullptr, true);
  }
  return SaveWorksheetAs(sheet, parent, true);
}

std::string AskWorksheetSaveAsPath(CWnd* parent, const char* title)
{
  std::string path = title ? title : "";
  int format = -3;
  if (!AskSaveAsPath(parent, path, &format) || !ConfirmMultiSheetOverwrite(parent, path, &format))
    return "";
  char options[512] = "";
  // The local text is discarded; for formats 1 and 5 GetExportOptions has also kept the answer,
  // where a later write can read it. Cancelling the options gives up the path as well.
  if (!GetExportOptions(parent, format, options, sizeof options))
    return "";
  return path;
}
