/*
 * Runs the file, colour, font, folder and print dialogs on top of Qt and holds the program's
 * printer selection. A DoModal that finds a pending action from AfxTakeModalAction lets it drive
 * the dialog object; otherwise it builds a Qt dialog from the members and copies the answer back
 * into them. A print dialog with its own template goes through CDialog::DoModal instead. Printer
 * settings travel as two global memory blocks, device names and device mode, which pass between
 * the print dialog and the shared selection and must have one owner at a time.
 */
#include "afx/CommonDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "win/files.h"
#include "win/memory.h"

#include "afx/Controls.h"
#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)
IMPLEMENT_DYNAMIC(CFolderDialog, CDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

namespace {
// Either slash separates, so "/a/b.txt" gives "/a"; a bare name gives an empty string, which
// IsFolder refuses.
std::string FolderOf(const std::string& path) {
  size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? std::string() : path.substr(0, s);
}
std::string NameOf(const std::string& path) {
  size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? path : path.substr(s + 1);
}

// The folder of the file last chosen in a file dialog of this run.
std::string& LastFolder() {
  // Shared by all file dialogs and empty until the first accepted choice, so callers must test it
  // with IsFolder.
  static std::string folder;
  return folder;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw on a path that cannot be examined; such a path simply
  // counts as no folder.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent compares what the paths lead to and not their spelling, so a symbolic link to the
  // same folder matches too.
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

// The folder of the program itself: the user's files are not there.
std::string ProgramFolder() {
  char path[4096];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length that fills the buffer means the path was cut. The result is then empty, and
  // SameFolder matches nothing against an empty path.
  return n == 0 || n >= sizeof path ? std::string() : FolderOf(std::string(path, n));
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && IsFolder(home)) return home;
  // The account's home folder serves when HOME is unset or names no folder; "/" is the last
  // resort, so the result is never empty.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && IsFolder(pw->pw_dir)) return pw->pw_dir;
  return "/";
}

std::string CurrentFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}
}  // namespace

// The filter text is label and pattern in turn: "Text|*.txt|All|*.*||" is stored as the four
// strings Text, *.txt, All and *.*. Null strings are taken as empty.
CFileDialog::CFileDialog(BOOL bOpen, const char* defExt, const char* fileName, DWORD flags, const char* filter,
                         CWnd* parent, DWORD, BOOL)
    : CDialog(0, parent), m_bOpenFileDialog(bOpen) {
  m_ofn.Flags = flags;
  m_strDefExt = defExt ? defExt : "";
  m_strFileBox = fileName ? fileName : "";
  std::string f = filter ? filter : "";
  size_t b = 0;
  while (b < f.size()) {
    size_t e = f.find('|', b);
    if (e == std::string::npos) e = f.size();
    if (e == b) break;  // "||" ends the list
    m_filters.emplace_back(f.substr(b, e - b).c_str());
    b = e + 1;
  }
}

// Builds the "label (patterns)" form that Qt parses, with blanks between patterns: "Text" with
// "*.txt;*.log" becomes "Text (*.txt *.log)". A label that already ends in its patterns has them
// cut first so that they are not shown twice. A last label without a pattern is dropped.
std::vector<CString> CFileDialog::GetNameFilters() const {
  std::vector<CString> shown;
  for (size_t i = 0; i + 1 < m_filters.size(); i += 2) {
    std::string name = m_filters[i].str();
    std::string patterns = m_filters[i + 1].str();
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    const std::string tail = "(" + patterns + ")";
    std::string plain = name;
    std::replace(plain.begin(), plain.end(), ';', ' ');
    // Replacing ';' by a blank keeps the length, so a tail found in plain can be cut from name by
    // the same count.
    if (plain.size() >= tail.size() && plain.compare(plain.size() - tail.size(), tail.size(), tail) == 0)
      name.resize(name.size() - tail.size());
    else
      name += " ";
    shown.emplace_back((name + tail).c_str());
  }
  return shown;
}

// n counts from 1, as nFilterIndex does in DoModal.
void CFileDialog::SelectFilter(int n) {
  m_ofn.nFilterIndex = static_cast<DWORD>(n);
  OnTypeChange();
}

// Ends the dialog as its OK button would, for an action that drives it without a window. With
// extension "txt" and initial folder "/data", the name "report" becomes "/data/report.txt".
void CFileDialog::Accept() {
  if (OnFileNameOK()) return;  // refused: the dialog stays up
  std::string name = m_strFileBox.str();
  // Only the last path part is searched for a dot, so a dot in a folder's name does not suppress
  // the default extension.
  if (!name.empty() && !m_strDefExt.IsEmpty() && NameOf(name).find('.') == std::string::npos)
    name += "." + m_strDefExt.str();
  if (!name.empty() && name[0] != '/' && m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
    name = std::string(m_ofn.lpstrInitialDir) + "/" + name;
  m_strResult = name.c_str();
  NoteChosenFolder();
  EndDialog(IDOK);
}

CString CFileDialog::GetInitialFolder() const {
  // the folder of the file named, else the one the caller gives, else the
  // folder last chosen, else the current folder; never the program's own
  // folder (then the last one chosen, or the user's home)
  const std::string named = m_strFileBox.str();
  std::string folder = !named.empty() && named[0] == '/' ? FolderOf(named) : std::string();
  if (!IsFolder(folder)) folder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
  if (!IsFolder(folder)) folder = LastFolder();
  if (!IsFolder(folder)) folder = CurrentFolder();
  const std::string program = ProgramFolder();
  if (!IsFolder(folder) || SameFolder(folder, program)) {
    folder = LastFolder();
    // The last chosen folder needs both tests again: it may be unset, or may itself be the
    // program's folder.
    if (!IsFolder(folder) || SameFolder(folder, program)) folder = HomeFolder();
  }
  return CString(folder.c_str());
}

void CFileDialog::NoteChosenFolder() const {
  const std::string folder = FolderOf(m_strResult.str());
  // A result without a usable folder leaves the remembered one as it was.
  if (IsFolder(folder)) LastFolder() = folder;
}

INT_PTR CFileDialog::DoModal() {
  // -1 means that nobody has ended the dialog yet. An action that returns without ending it counts
  // as Cancel.
  m_nModalResult = -1;
  if (AfxModalAction action = AfxTakeModalAction()) {
    // The visible dialog makes this call before it opens as well, so overrides find the same
    // starting state on both paths.
    OnFileNameChange();
    action(this);
    return m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
  }
  QStringList filters;
  for (const CString& f : GetNameFilters()) filters << QString::fromUtf8(static_cast<const char*>(f));
  QFileDialog dlg(lxafx::WidgetOf(m_pParentWnd));
  dlg.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // AnyFile lets the user type a name that does not exist yet, so opening is limited to existing
  // files only when the caller asks for it.
  dlg.setFileMode(m_bOpenFileDialog ? ((m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile)
                                    : QFileDialog::AnyFile);
  // Comes after the mode set above and replaces it, since multiple selection has a file mode of
  // its own.
  if (m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT)) dlg.setFileMode(QFileDialog::ExistingFiles);
  // Qt asks before overwriting by default, so the option is needed when the flag is absent.
  if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setNameFilters(filters);
  // nFilterIndex counts from 1 while the list counts from 0. With 0 or an index past the end, Qt's
  // own choice stands.
  if (m_ofn.nFilterIndex >= 1 && static_cast<int>(m_ofn.nFilterIndex) <= filters.size())
    dlg.selectNameFilter(filters[static_cast<int>(m_ofn.nFilterIndex) - 1]);
  dlg.setDirectory(QString::fromUtf8(static_cast<const char*>(GetInitialFolder())));
  if (m_ofn.lpstrTitle) dlg.setWindowTitle(QString::fromUtf8(m_ofn.lpstrTitle));
  if (!m_strDefExt.IsEmpty()) dlg.setDefaultSuffix(QString::fromUtf8(static_cast<const char*>(m_strDefExt)));
  dlg.selectFile(QString::fromUtf8(NameOf(m_strFileBox.str()).c_str()));
  // The handlers use this function's locals by reference, which holds because dlg, the sender,
  // does not outlive the call. indexOf gives -1 for an unknown filter, which is stored as 0.
  QObject::connect(&dlg, &QFileDialog::filterSelected, [&](const QString& f) {
    m_ofn.nFilterIndex = static_cast<DWORD>(filters.indexOf(f) + 1);
    OnTypeChange();
  });
  QObject::connect(&dlg, &QFileDialog::currentChanged, [&](const QString& path) {
    m_strFileBox = path.toUtf8().constData();
    OnFileNameChange();
  });
  if (!m_checkBoxes.empty()) {
    // the window system's own dialog takes no controls of ours
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    for (CheckBox& c : m_checkBoxes) {
      auto* box = new QCheckBox(QString::fromUtf8(static_cast<const char*>(c.text)), &dlg);  // "&" marks the key
      box->setChecked(c.checked);
      box->setEnabled(c.enabled);
      c.widget = box;
      // The handler keeps the id and looks the entry up on each click, because a reference into
      // m_checkBoxes would dangle once the vector grows.
      const int id = c.id;
      // Qt sends clicked for the user's clicks but not for setChecked, so SetCheckBox does not
      // lead to OnCheckBoxClicked.
      QObject::connect(box, &QCheckBox::clicked, [this, id](bool on) {
        if (CheckBox* b = FindCheckBox(id)) b->checked = on;
        OnCheckBoxClicked(id);
      });
      if (grid)
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  // Clears the widget pointers on each return below. It is declared after dlg and so destroyed
  // before it, which means no entry keeps a pointer to a box that dlg has deleted.
  struct Forget {
    std::vector<CheckBox>& boxes;
    ~Forget() { for (CheckBox& c : boxes) c.widget = nullptr; }
  } forget{m_checkBoxes};
  // Called once the check boxes exist, so an override can already enable or tick them for the
  // starting name.
  OnFileNameChange();
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
  m_strResult = dlg.selectedFiles().first().toUtf8().constData();
  m_strFileBox = m_strResult;
  // m_strResult keeps only the first file; the full choice is in the name box, for example "/a/x"
  // "/a/y" with the quotes.
  if (dlg.selectedFiles().size() > 1) {  // several files: the name box holds each in quotes
    std::string box;
    for (const QString& f : dlg.selectedFiles()) box += (box.empty() ? "\"" : " \"") + f.toStdString() + "\"";
    m_strFileBox = box.c_str();
  }
  // Nonzero means refused. The Qt dialog has closed by now, so unlike in Accept the refusal ends
  // the call as a cancel, and the folder is not remembered.
  if (OnFileNameOK()) return IDCANCEL;
  NoteChosenFolder();
  return IDOK;
}

// Adding an entry can move the others in the vector, so pointers from FindCheckBox must not be
// kept across this call.
void CFileDialog::AddCheckBox(int id, const char* text, bool checked) {
  m_checkBoxes.push_back(CheckBox{id, CString(text ? text : ""), checked, true, nullptr});
}
// With duplicate ids the first entry added wins.
CFileDialog::CheckBox* CFileDialog::FindCheckBox(int id) {
  for (CheckBox& c : m_checkBoxes)
    if (c.id == id) return &c;
  return nullptr;
}
const CFileDialog::CheckBox* CFileDialog::FindCheckBox(int id) const {
  for (const CheckBox& c : m_checkBoxes)
    if (c.id == id) return &c;
  return nullptr;
}
// An unknown id reads as unchecked.
bool CFileDialog::GetCheckBox(int id) const {
  const CheckBox* c = FindCheckBox(id);
  return c && c->checked;
}
// The entry holds the state and the widget mirrors it while the dialog exists. A change made
// before DoModal is therefore picked up when the box is created.
void CFileDialog::SetCheckBox(int id, bool checked) {
  CheckBox* c = FindCheckBox(id);
  if (!c) return;
  c->checked = checked;
  if (c->widget) static_cast<QCheckBox*>(c->widget)->setChecked(checked);
}
void CFileDialog::EnableCheckBox(int id, bool enabled) {
  CheckBox* c = FindCheckBox(id);
  if (!c) return;
  c->enabled = enabled;
  if (c->widget) static_cast<QCheckBox*>(c->widget)->setEnabled(enabled);
}
bool CFileDialog::IsCheckBoxEnabled(int id) const {
  const CheckBox* c = FindCheckBox(id);
  return c && c->enabled;
}

CString CFileDialog::GetPathName() const { return m_strResult; }
CString CFileDialog::GetFileName() const { return CString(NameOf(m_strResult.str()).c_str()); }
// The extension comes without its dot and from the last one: "a.tar.gz" gives "gz". A name without
// a dot gives an empty string.
CString CFileDialog::GetFileExt() const {
  std::string n = NameOf(m_strResult.str());
  size_t d = n.rfind('.');
  return d == std::string::npos ? CString() : CString(n.substr(d + 1).c_str());
}
CString CFileDialog::GetFolderPath() const { return CString(FolderOf(m_strResult.str()).c_str()); }

CColorDialog::CColorDialog(COLORREF c, DWORD, CWnd* parent) : CDialog(0, parent), m_color(c) {}

INT_PTR CColorDialog::DoModal() {
  m_nModalResult = -1;
  if (AfxModalAction action = AfxTakeModalAction()) {
    action(this);
    return m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
  }
  QColor init(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color));
  QColor c = QColorDialog::getColor(init, lxafx::WidgetOf(m_pParentWnd));
  // Qt reports Cancel as an invalid colour; m_color then keeps its value.
  if (!c.isValid()) return IDCANCEL;
  m_color = RGB(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
  return IDOK;
}

// ---------------------------------------------------------------------------
// Font dialog
int AfxGetScreenLogPixelsY() {
  // The result is always above zero, which the font code relies on when it divides by it. 96
  // stands in when there is no primary screen or its value rounds to zero or less.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    int dpi = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
    if (dpi > 0) return dpi;
  }
  return 96;
}

CFontDialog::CFontDialog(const LOGFONTA* init, DWORD flags, void*, CWnd* parent) : CDialog(0, parent) {
  m_cf.Flags = flags;
  // m_cf refers to the member m_lf, so writing through lpLogFont changes the font of this dialog.
  m_cf.lpLogFont = &m_lf;
  if (init) {
    m_lf = *init;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  // The sign of lfHeight is dropped for the size. Sizes are tenths of a point, 720 to the inch: 16
  // pixels at 96 dpi give 16 * 720 / 96 = 120, or 12 points. Height 0 gives 0, and DoModal then
  // sets no size.
  const int h = m_lf.lfHeight < 0 ? -m_lf.lfHeight : m_lf.lfHeight;
  m_cf.iPointSize = h ? static_cast<int>(std::lround(h * 720.0 / AfxGetScreenLogPixelsY())) : 0;
}

void CFontDialog::SetCurrentFont(const LOGFONTA& lf) {
  m_lf = lf;
  const int h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  m_cf.iPointSize = static_cast<int>(std::lround(h * 720.0 / AfxGetScreenLogPixelsY()));
}

void CFontDialog::SetPointSize(int tenths) {
  m_cf.iPointSize = tenths;
  // The reverse of the constructor's sum: 120 tenths at 96 dpi give 16, stored as -16. A negative
  // lfHeight means character height, without the internal leading.
  m_lf.lfHeight = -static_cast<LONG>(std::lround(tenths * AfxGetScreenLogPixelsY() / 720.0));
}

INT_PTR CFontDialog::DoModal() {
  m_nModalResult = -1;
  // Copied before anything runs, because an action may change the font through SetPointSize or
  // SetCurrentFont and still end in Cancel.
  const LOGFONTA before = m_lf;
  const int sizeBefore = m_cf.iPointSize;
  INT_PTR r;
  if (AfxModalAction action = AfxTakeModalAction()) {
    action(this);
    r = m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
  } else {
    QFont init(QString::fromUtf8(m_lf.lfFaceName));
    if (m_cf.iPointSize > 0) init.setPointSizeF(m_cf.iPointSize / 10.0);
    // Weights are reduced to two here and on the way back: FW_BOLD and above is bold, anything
    // lighter is normal.
    init.setWeight(m_lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    init.setItalic(m_lf.lfItalic != 0);
    init.setUnderline(m_lf.lfUnderline != 0);
    init.setStrikeOut(m_lf.lfStrikeOut != 0);
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, init, lxafx::WidgetOf(m_pParentWnd));
    r = ok ? IDOK : IDCANCEL;
    if (ok) {
      // Starts from the current record so that fields the Qt dialog does not supply keep their
      // values; the height follows through SetPointSize.
      LOGFONTA lf = m_lf;
      // A long family name is cut to LF_FACESIZE - 1 bytes and still ends in a null.
      std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", f.family().toUtf8().constData());
      lf.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = f.italic() ? 1 : 0;
      lf.lfUnderline = f.underline() ? 1 : 0;
      lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
      m_lf = lf;
      SetPointSize(static_cast<int>(std::lround(f.pointSizeF() * 10)));
    }
  }
  if (r != IDOK) {  // Cancel leaves the font as it was given
    m_lf = before;
    m_cf.iPointSize = sizeBefore;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Folder chooser
CFolderDialog::CFolderDialog(const char* title, const char* initial, CWnd* parent, UINT flags)
    : CDialog(0, parent), m_strTitle(title ? title : ""), m_strInitial(initial ? initial : ""), m_nFlags(flags) {}

void CFolderDialog::SetSelection(const char* path) {
  m_strSelection = path ? path : "";
  // m_pQtDialog is set only while the Qt dialog exists. At other times the selection is just
  // recorded and reported.
  if (auto* dlg = static_cast<QFileDialog*>(m_pQtDialog))
    if (dlg->directory().absolutePath() != QString::fromUtf8(m_strSelection.c_str()))
      dlg->setDirectory(QString::fromUtf8(m_strSelection.c_str()));
  // Runs for selections made by the program too, so an override that calls SetSelection needs a
  // condition to stop the recursion.
  OnSelChanged(m_strSelection);
}

void CFolderDialog::SetStatusText(const char* text) {
  m_strStatus = text ? text : "";
  if (auto* dlg = static_cast<QFileDialog*>(m_pQtDialog))
    dlg->setLabelText(QFileDialog::LookIn, QString::fromUtf8(m_strStatus.c_str()));
}

void CFolderDialog::Accept() {
  m_strFolder = m_strSelection;
  EndDialog(IDOK);
}

INT_PTR CFolderDialog::DoModal() {
  m_nModalResult = -1;
  // Emptied first so that a cancelled run does not show the folder of an earlier one.
  m_strFolder.Empty();
  if (AfxModalAction action = AfxTakeModalAction()) {
    m_strSelection = m_strInitial;
    OnInitialized();
    action(this);
    return m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
  }
  QFileDialog dlg(lxafx::WidgetOf(m_pParentWnd));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  dlg.setOption(QFileDialog::DontUseNativeDialog);  // the status line is the dialog's own label
  if (!m_strTitle.IsEmpty()) dlg.setWindowTitle(QString::fromUtf8(m_strTitle.c_str()));
  if (!m_strInitial.IsEmpty()) dlg.setDirectory(QString::fromUtf8(m_strInitial.c_str()));
  // Must be set before OnInitialized, so that SetSelection and SetStatusText called from there
  // reach the dialog.
  m_pQtDialog = &dlg;
  m_strSelection = m_strInitial;
  // Highlighting a folder and entering one arrive as separate signals; both update the selection
  // and notify the override.
  QObject::connect(&dlg, &QFileDialog::currentChanged, [this](const QString& p) {
    m_strSelection = p.toUtf8().constData();
    OnSelChanged(m_strSelection);
  });
  QObject::connect(&dlg, &QFileDialog::directoryEntered, [this](const QString& p) {
    m_strSelection = p.toUtf8().constData();
    OnSelChanged(m_strSelection);
  });
  OnInitialized();
  const int r = dlg.exec();
  // dlg is a local object, so the pointer must not survive this call.
  m_pQtDialog = nullptr;
  if (r != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
  m_strFolder = dlg.selectedFiles().first().toUtf8().constData();
  return IDOK;
}

// ---------------------------------------------------------------------------
// Printers and the print dialog
namespace {
const char* kPdfPrinter = "Print to PDF";

// Reads one string of a DEVNAMES block: which is 0 for the driver, 1 for the device, anything else
// for the output port. Offsets count bytes from the start of the block; one past its end gives an
// empty string, and strnlen keeps the read inside the block.
std::string DevNamesDevice(HGLOBAL h, int which) {
  if (!h) return std::string();
  auto* dn = static_cast<const DEVNAMES*>(GlobalLock(h));
  const SIZE_T size = GlobalSize(h);
  WORD off = which == 0 ? dn->wDriverOffset : which == 1 ? dn->wDeviceOffset : dn->wOutputOffset;
  std::string s;
  if (off < size) s = std::string(reinterpret_cast<const char*>(dn) + off, strnlen(reinterpret_cast<const char*>(dn) + off, size - off));
  GlobalUnlock(h);
  return s;
}
}  // namespace

// The default printer, when there is one, comes first, and SelectPrinter and GetDefaults depend on
// that order. The PDF printer is always added, so the list is never empty.
std::vector<CString> AfxGetPrinterNames() {
  std::vector<CString> names;
  const QString def = QPrinterInfo::defaultPrinterName();
  if (!def.isEmpty()) names.emplace_back(def.toUtf8().constData());
  for (const QString& n : QPrinterInfo::availablePrinterNames())
    if (n != def) names.emplace_back(n.toUtf8().constData());
  names.emplace_back(kPdfPrinter);
  return names;
}

// Lays out the header, then driver, device and port, each with its terminator. For a device "Lab"
// without a port and a header of 8 bytes, the driver is at 8, the device at 9 and the port at 13,
// 14 bytes in all. The caller owns the block.
HGLOBAL AfxMakeDevNames(const char* device, bool bDefault) {
  const std::string dev = device ? device : "";
  // the PDF printer writes files: its port is "FILE:"
  const std::string port = dev == kPdfPrinter ? "FILE:" : "";
  const size_t head = sizeof(DEVNAMES);
  HGLOBAL h = GlobalAlloc(GHND, head + 1 + dev.size() + 1 + port.size() + 1);
  if (!h) return nullptr;
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(h));
  auto* base = reinterpret_cast<char*>(dn);
  // GHND fills the block with zeros, so the byte at this offset already ends the empty driver
  // name.
  dn->wDriverOffset = static_cast<WORD>(head);  // "" driver
  dn->wDeviceOffset = static_cast<WORD>(head + 1);
  std::memcpy(base + head + 1, dev.c_str(), dev.size() + 1);
  dn->wOutputOffset = static_cast<WORD>(head + 1 + dev.size() + 1);
  std::memcpy(base + dn->wOutputOffset, port.c_str(), port.size() + 1);
  dn->wDefault = bDefault ? DN_DEFAULTPRN : 0;
  GlobalUnlock(h);
  return h;
}

HGLOBAL AfxMakeDevMode(const char* device, short paperSize, short orientation) {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODEA));
  if (!h) return nullptr;
  // Constructs the record in place inside the locked block; the memory is still released with
  // GlobalFree on the handle.
  auto* dm = new (GlobalLock(h)) DEVMODEA;
  std::snprintf(dm->dmDeviceName, CCHDEVICENAME, "%s", device ? device : "");
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  dm->dmPaperSize = paperSize;
  dm->dmOrientation = orientation;
  GlobalUnlock(h);
  return h;
}

CPrintDialog::CPrintDialog(BOOL setupOnly, DWORD flags, CWnd* parent)
    : CDialog(0, parent), m_bPrintSetupOnly(setupOnly) {
  m_pd.Flags = flags | (setupOnly ? PD_PRINTSETUP : 0);
}

CPrintDialog::~CPrintDialog() {
  // Without ownership the handles belong to someone else and are left alone.
  if (!m_bOwnsBlocks) return;
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
}

// Accepts only names from AfxGetPrinterNames. For any other name it returns FALSE and leaves both
// blocks untouched.
BOOL CPrintDialog::SelectPrinter(const char* name) {
  if (!name) return FALSE;
  std::vector<CString> names = AfxGetPrinterNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    short paper = DMPAPER_LETTER, orient = DMORIENT_PORTRAIT;
    if (DEVMODEA* dm = GetDevMode()) {  // the settings stay with the new printer
      paper = dm->dmPaperSize;
      orient = dm->dmOrientation;
      GlobalUnlock(m_pd.hDevMode);
    }
    // Both handles change here, so copies held elsewhere become stale. name is still used below
    // and must not point into the old blocks.
    if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
    // Index 0 marks the default printer because the list puts it first.
    m_pd.hDevNames = AfxMakeDevNames(name, i == 0);
    m_pd.hDevMode = AfxMakeDevMode(name, paper, orient);
    return TRUE;
  }
  return FALSE;
}

BOOL CPrintDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without a template there are no controls to fill.
  if (!m_nIDTemplate) return TRUE;
  if (auto* list = static_cast<CComboBox*>(GetDlgItem(1139))) {
    const CString current = GetDeviceName();
    for (const CString& name : AfxGetPrinterNames()) {
      const int i = list->AddString(name.c_str());
      if (name == current) list->SetCurSel(i);
    }
  }
  SetDlgItemInt(1154, static_cast<UINT>(std::max(1, GetCopies())));
  CheckDlgButton(1041, 0);
  // Exactly one of 1056 and 1057 is ticked, following PD_SELECTION; OnOK reads 1057 back.
  const bool selection = (m_pd.Flags & PD_SELECTION) != 0;
  CheckDlgButton(1056, selection ? 0 : 1);
  CheckDlgButton(1057, selection ? 1 : 0);
  if (CWnd* w = GetDlgItem(1057)) w->EnableWindow((m_pd.Flags & PD_NOSELECTION) ? FALSE : TRUE);
  return TRUE;
}

void CPrintDialog::OnOK() {
  if (m_nIDTemplate) {
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(1139))) {
      CString name;
      if (list->GetCurSel() >= 0) {
        list->GetLBText(list->GetCurSel(), name);
        // Must come before the copies are stored, since it replaces the device mode block and
        // carries over only paper and orientation.
        SelectPrinter(name.c_str());
      }
    }
    BOOL ok = FALSE;
    const UINT copies = GetDlgItemInt(1154, &ok, FALSE);
    // An unreadable number or 0 becomes 1, and larger ones stop at 9999, which fits both the WORD
    // here and the short in dmCopies.
    m_pd.nCopies = static_cast<WORD>(ok && copies > 0 ? std::min(copies, 9999u) : 1u);
    // The count goes to both places because PD_USEDEVMODECOPIES decides which of them GetCopies
    // reads.
    if (DEVMODEA* dm = GetDevMode()) {
      dm->dmCopies = static_cast<short>(m_pd.nCopies);
      GlobalUnlock(m_pd.hDevMode);
    }
    m_pd.Flags &= ~static_cast<DWORD>(PD_SELECTION | PD_PAGENUMS);
    if (IsDlgButtonChecked(1057)) m_pd.Flags |= PD_SELECTION;
  }
  CDialog::OnOK();
}

// Picks the first printer of the list without showing a dialog. Blocks already held are freed by
// SelectPrinter.
BOOL CPrintDialog::GetDefaults() {
  std::vector<CString> names = AfxGetPrinterNames();
  if (names.empty()) return FALSE;
  m_pd.Flags |= PD_RETURNDEFAULT;
  return SelectPrinter(names.front());
}

CString CPrintDialog::GetDeviceName() const { return CString(DevNamesDevice(m_pd.hDevNames, 1).c_str()); }
CString CPrintDialog::GetDriverName() const { return CString(DevNamesDevice(m_pd.hDevNames, 0).c_str()); }
CString CPrintDialog::GetPortName() const { return CString(DevNamesDevice(m_pd.hDevNames, 2).c_str()); }

// The block is locked when the result is not null, and the caller must then call GlobalUnlock on
// m_pd.hDevMode.
DEVMODEA* CPrintDialog::GetDevMode() const {
  return m_pd.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(m_pd.hDevMode)) : nullptr;
}

int CPrintDialog::GetCopies() const {
  if (m_pd.Flags & PD_USEDEVMODECOPIES) {
    if (DEVMODEA* dm = GetDevMode()) {
      int c = dm->dmCopies;
      GlobalUnlock(m_pd.hDevMode);
      return c;
    }
  }
  return m_pd.nCopies;
}

INT_PTR CPrintDialog::DoModal() {
  m_nModalResult = -1;
  // The code below needs a current printer, so the default is chosen when none was given.
  if (!m_pd.hDevNames && !GetDefaults()) return IDCANCEL;
  m_pd.Flags &= ~static_cast<DWORD>(PD_RETURNDEFAULT);
  // Cancel gives back the settings as they were
  const std::string oldDevice = GetDeviceName().str();
  DEVMODEA oldMode;
  if (DEVMODEA* dm = GetDevMode()) {
    oldMode = *dm;
    GlobalUnlock(m_pd.hDevMode);
  }
  // The copy includes the handles, but SelectPrinter may free those blocks before the dialog ends.
  // Their contents are therefore saved separately in oldDevice and oldMode.
  const PRINTDLG_LX oldPd = m_pd;
  INT_PTR r;
  if (m_nIDTemplate) {
    r = CDialog::DoModal();
  } else if (AfxModalAction action = AfxTakeModalAction()) {
    action(this);
    r = m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
  } else {
    const std::string dev = oldDevice;
    QPrinter printer;
    if (dev == kPdfPrinter)
      printer.setOutputFormat(QPrinter::PdfFormat);
    else
      printer.setPrinterName(QString::fromUtf8(dev.c_str()));
    printer.setPageOrientation(oldMode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    QPrintDialog dlg(&printer, lxafx::WidgetOf(m_pParentWnd));
    if (m_pd.Flags & PD_NOPAGENUMS) dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (m_pd.Flags & PD_NOSELECTION) dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    r = dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    if (r == IDOK) {
      // PDF output is a format and not a printer in Qt, so it is mapped back to the name used in
      // the printer list.
      const QString name = printer.outputFormat() == QPrinter::PdfFormat ? QString(kPdfPrinter) : printer.printerName();
      // Selecting builds a fresh mode block, so the orientation and copies of the dialog are
      // written after it.
      SelectPrinter(name.toUtf8().constData());
      if (DEVMODEA* dm = GetDevMode()) {
        dm->dmOrientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE
                                                                                          : DMORIENT_PORTRAIT;
        dm->dmCopies = static_cast<short>(printer.copyCount());
        GlobalUnlock(m_pd.hDevMode);
      }
      if (printer.collateCopies())
        m_pd.Flags |= PD_COLLATE;
      else
        m_pd.Flags &= ~static_cast<DWORD>(PD_COLLATE);
      if (printer.printRange() == QPrinter::PageRange) {
        m_pd.Flags |= PD_PAGENUMS;
        m_pd.nFromPage = static_cast<WORD>(printer.fromPage());
        m_pd.nToPage = static_cast<WORD>(printer.toPage());
      }
    }
  }
  if (r != IDOK) {
    // The current handles are kept across the restore, since those in oldPd may already be freed.
    // SelectPrinter then rebuilds the blocks for the old device, and the saved mode is written
    // over the new one.
    HGLOBAL mode = m_pd.hDevMode, names = m_pd.hDevNames;
    m_pd = oldPd;
    m_pd.hDevMode = mode;
    m_pd.hDevNames = names;
    SelectPrinter(oldDevice.c_str());
    if (DEVMODEA* dm = GetDevMode()) {
      *dm = oldMode;
      GlobalUnlock(m_pd.hDevMode);
    }
  }
  return r;
}

// One selection for the whole program, with null handles until it is filled; it owns its blocks
// until AfxFreePrinterSelection.
AfxPrinterSelection& AfxGetPrinterSelection() {
  static AfxPrinterSelection selection;
  return selection;
}

BOOL AfxUpdatePrinterSelection() {
  AfxPrinterSelection& sel = AfxGetPrinterSelection();
  // A complete selection is kept, so the user's choice is not replaced by the default.
  if (sel.hDevMode && sel.hDevNames) return TRUE;
  CPrintDialog pd(TRUE);
  if (!pd.GetDefaults()) return FALSE;
  // Releases a selection of which only one half was set, before both handles are overwritten.
  AfxFreePrinterSelection();
  sel.hDevMode = pd.m_pd.hDevMode;
  sel.hDevNames = pd.m_pd.hDevNames;
  // The selection owns the blocks now; clearing the handles keeps the destructor of pd from
  // freeing them.
  pd.m_pd.hDevMode = pd.m_pd.hDevNames = nullptr;
  return TRUE;
}

INT_PTR AfxDoPrintSetup(CWnd* parent) {
  // The result can be ignored: if no selection was made, the handles stay null and DoModal looks
  // for the defaults itself.
  AfxUpdatePrinterSelection();
  AfxPrinterSelection& sel = AfxGetPrinterSelection();
  CPrintDialog pd(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION, parent);
  pd.m_pd.hDevMode = sel.hDevMode;
  pd.m_pd.hDevNames = sel.hDevNames;
  const INT_PTR r = pd.DoModal();
  // the dialog may have replaced the blocks (Cancel restores their content)
  sel.hDevMode = pd.m_pd.hDevMode;
  sel.hDevNames = pd.m_pd.hDevNames;
  // The blocks were only lent to pd, so it must not free them when it goes out of scope.
  pd.m_pd.hDevMode = pd.m_pd.hDevNames = nullptr;
  return r;
}

void AfxFreePrinterSelection() {
  AfxPrinterSelection& sel = AfxGetPrinterSelection();
  if (sel.hDevMode) GlobalFree(sel.hDevMode);
  if (sel.hDevNames) GlobalFree(sel.hDevNames);
  // The handles are reset so that a second call frees nothing twice.
  sel = AfxPrinterSelection{};
}

// Width and height are in tenths of a millimetre, upright: A4 is 2100 by 2970, that is 210 by 297
// mm.
const std::vector<AfxPaperSize>& AfxGetPaperSizes() {
  static const std::vector<AfxPaperSize> papers = {
      {DMPAPER_LETTER, 2159, 2794},
      {DMPAPER_LEGAL, 2159, 3556},
      {DMPAPER_A3, 2970, 4200},
      {DMPAPER_A4, 2100, 2970},
  };
  return papers;
}
