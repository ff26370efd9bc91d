#include "afx/CommonDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

namespace {
std::string FolderOf(const std::string& path) {
  size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? std::string() : path.substr(0, s);
}
std::string NameOf(const std::string& path) {
  size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? path : path.substr(s + 1);
}
}  // namespace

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

void CFileDialog::SelectFilter(int n) {
  m_ofn.nFilterIndex = static_cast<DWORD>(n);
  OnTypeChange();
}

void CFileDialog::Accept() {
  if (OnFileNameOK()) return;  // refused: the dialog stays up
  std::string name = m_strFileBox.str();
  if (!name.empty() && !m_strDefExt.IsEmpty() && NameOf(name).find('.') == std::string::npos)
    name += "." + m_strDefExt.str();
  if (!name.empty() && name[0] != '/' && m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
    name = std::string(m_ofn.lpstrInitialDir) + "/" + name;
  m_strResult = name.c_str();
  EndDialog(IDOK);
}

INT_PTR CFileDialog::DoModal() {
  m_nModalResult = -1;
  if (AfxModalAction action = AfxTakeModalAction()) {
    action(this);
    return m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
  }
  QStringList filters;
  for (size_t i = 0; i + 1 < m_filters.size(); i += 2) {
    QString pat = QString::fromUtf8(static_cast<const char*>(m_filters[i + 1])).replace(';', ' ');
    filters << QString::fromUtf8(static_cast<const char*>(m_filters[i])) + " (" + pat + ")";
  }
  QFileDialog dlg(lxafx::WidgetOf(m_pParentWnd));
  dlg.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg.setFileMode(m_bOpenFileDialog ? ((m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile)
                                    : QFileDialog::AnyFile);
  if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setNameFilters(filters);
  if (m_ofn.nFilterIndex >= 1 && static_cast<int>(m_ofn.nFilterIndex) <= filters.size())
    dlg.selectNameFilter(filters[static_cast<int>(m_ofn.nFilterIndex) - 1]);
  if (m_ofn.lpstrInitialDir) dlg.setDirectory(QString::fromUtf8(m_ofn.lpstrInitialDir));
  if (m_ofn.lpstrTitle) dlg.setWindowTitle(QString::fromUtf8(m_ofn.lpstrTitle));
  if (!m_strDefExt.IsEmpty()) dlg.setDefaultSuffix(QString::fromUtf8(static_cast<const char*>(m_strDefExt)));
  dlg.selectFile(QString::fromUtf8(NameOf(m_strFileBox.str()).c_str()));
  QObject::connect(&dlg, &QFileDialog::filterSelected, [&](const QString& f) {
    m_ofn.nFilterIndex = static_cast<DWORD>(filters.indexOf(f) + 1);
    OnTypeChange();
  });
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
  m_strResult = dlg.selectedFiles().first().toUtf8().constData();
  m_strFileBox = m_strResult;
  if (OnFileNameOK()) return IDCANCEL;
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_strResult; }
CString CFileDialog::GetFileName() const { return CString(NameOf(m_strResult.str()).c_str()); }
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
  if (!c.isValid()) return IDCANCEL;
  m_color = RGB(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
  return IDOK;
}
