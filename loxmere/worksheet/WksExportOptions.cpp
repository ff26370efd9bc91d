/*
 * Asks the user for the export options of delimited text and workbook files and carries the answer
 * as one text of "key=value" pairs joined by ";". GetExportOptions picks the dialog by format,
 * fills it from the options kept for that format and, once accepted, both returns the text and
 * keeps it. Each dialog reads m_options in OnInitDialog and builds it anew in OnOK, so the
 * accepted text is there to fetch after DoModal has answered 0.
 */
#include "worksheet/WksExportOptions.h"

#include <cstdio>
#include <memory>
#include <cstdlib>
#include <strings.h>

#include "afx/Controls.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksServices.h"

namespace {
constexpr int kKeyDelimiter = 19202, kKeyTextQualifier = 19203, kKeyFileFormat = 19204;

std::string KeyText(int id)
{
  char key[64] = "";
  LoadWksString(id, key, sizeof key);
  return key;
}

void InternalError()
{
  WKS_PLACE("WksExportOptions");
  ReportWksError(WKS_REPORT_ERROR, 19000);
}

// The position ties each word to a control: delimiter i is radio button 100 + i, qualifier i is
// row i of list 104. A reordering here has to be matched in the dialog and in the AddString calls.
const char* const kDelimiters[] = {"tab", "comma", "semicolon", "space"};
const char* const kQualifiers[] = {"doublequote", "singlequote", "none"};
}  // namespace

CWksOptionsDialog::CWksOptionsDialog(UINT dialogId, CWnd* parent, const char* title, int format, const char* options)
    : CWLDialog(dialogId, parent), m_title(title ? title : ""), m_options(options ? options : ""), m_format(format)
{
  // 511 characters and the terminator fill the 512-byte buffers used for option texts here.
  if (m_options.size() > 511)
    m_options.resize(511);
}

INT_PTR CWksOptionsDialog::DoModal()
{
  EnsureProgramDialogs();
  INT_PTR r = CWLDialog::DoModal();
  if (r == -1) {
    WKS_PLACE("WksExportOptions");
    ReportWksError(WKS_REPORT_ERROR, 19014, "dialog");
    return 2;
  }
  return r == IDOK ? 0 : 2;
}

// The result is the full length even when the copy was cut, so an answer of size or more means
// that out holds only the beginning.
int CWksOptionsDialog::GetOptions(char* out, int size) const
{
  if (out && size > 0)
    std::snprintf(out, static_cast<size_t>(size), "%s", m_options.c_str());
  return static_cast<int>(m_options.size());
}

bool CWksOptionsDialog::GetOptionValue(int keyId, std::string& out) const
{
  char value[512] = "";
  // The leading :: reaches the free function, which the member of the same name hides. On failure
  // out keeps its former value.
  if (!::GetOptionValue(m_options.c_str(), KeyText(keyId).c_str(), value, sizeof value))
    return false;
  out = value;
  return true;
}

// A missing key and a value that is no number both give 0; the return value tells only whether the
// key was present.
bool CWksOptionsDialog::GetOptionInt(int keyId, int* out) const
{
  std::string v;
  bool found = GetOptionValue(keyId, v);
  *out = found ? std::atoi(v.c_str()) : 0;
  return found;
}

bool CWksOptionsDialog::GetOptionDouble(int keyId, double* out) const
{
  std::string v;
  bool found = GetOptionValue(keyId, v);
  *out = found ? std::atof(v.c_str()) : 0;
  return found;
}

void CWksOptionsDialog::ReportBadOption(int messageId, int keyId, const std::string& value) const
{
  WKS_PLACE("WksExportOptions");
  ReportWksError(WKS_REPORT_ERROR, messageId, (KeyText(keyId) + "=" + value).c_str());
}

BOOL CWksOptionsDialog::OnInitDialog()
{
  CWLDialog::OnInitDialog();  // placed where the library's dialogs stand
  SetWindowText(m_title.c_str());
  return TRUE;
}

BOOL CWksExcelOptionsDialog::OnInitDialog()
{
  CWksOptionsDialog::OnInitDialog();
  std::string v;
  if (!GetOptionValue(kKeyFileFormat, v))
    v = "BIFF8";
  // Case is ignored when matching. An unknown value is reported and no button is checked here,
  // while a missing key has already become BIFF8.
  if (strcasecmp(v.c_str(), "BIFF8") == 0)
    CheckRadioButton(100, 101, 100);
  else if (strcasecmp(v.c_str(), "BIFF5") == 0)
    CheckRadioButton(100, 101, 101);
  else
    ReportBadOption(19017, kKeyFileFormat, v);
  return TRUE;
}

void CWksExcelOptionsDialog::OnOK()
{
  const char* value = "BIFF8";
  if (IsDlgButtonChecked(101))
    value = "BIFF5";
  else if (!IsDlgButtonChecked(100))
    InternalError();
  // The whole text is replaced before the base closes the dialog, so other keys that were in the
  // old options are dropped.
  m_options = KeyText(kKeyFileFormat) + "=" + value;
  CWksOptionsDialog::OnOK();
}

BOOL CWksDelimitedOptionsDialog::OnInitDialog()
{
  CWksOptionsDialog::OnInitDialog();
  auto* list = static_cast<CComboBox*>(GetDlgItem(104));
  if (list) {
    list->AddString("\" (Double quote)");
    list->AddString("' (Single quote)");
    list->AddString("(none)");
  }
  std::string q;
  if (!GetOptionValue(kKeyTextQualifier, q))
    q = "doublequote";
  int item = -1;
  for (int i = 0; i < 3; ++i)
    if (strcasecmp(q.c_str(), kQualifiers[i]) == 0)
      item = i;
  if (item < 0) {
    ReportBadOption(19017, kKeyTextQualifier, q);
    return TRUE;
  }
  if (list)
    list->SetCurSel(item);
  std::string d;
  if (!GetOptionValue(kKeyDelimiter, d))
    d = "comma";
  int button = -1;
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(d.c_str(), kDelimiters[i]) == 0)
      button = i;
  if (button < 0) {
    ReportBadOption(19017, kKeyDelimiter, d);
    return TRUE;
  }
  // For example, "semicolon" is found at index 2 and checks button 102.
  CheckRadioButton(100, 103, 100 + button);
  return TRUE;
}

void CWksDelimitedOptionsDialog::OnOK()
{
  const char* delimiter = nullptr;
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(100 + i))
      delimiter = kDelimiters[i];
  if (!delimiter) {
    InternalError();
    delimiter = "comma";
  }
  auto* list = static_cast<CComboBox*>(GetDlgItem(104));
  int item = list ? list->GetCurSel() : -1;
  const char* qualifier = "doublequote";
  if (item >= 0 && item < 3)
    qualifier = kQualifiers[item];
  else
    InternalError();
  // The delimiter is stored as a word, so choosing the semicolon cannot be confused with the ";"
  // between the two pairs.
  m_options = KeyText(kKeyDelimiter) + "=" + delimiter + ";" + KeyText(kKeyTextQualifier) + "=" + qualifier;
  CWksOptionsDialog::OnOK();
}

bool GetExportOptionsSection(int format, std::string& out)
{
  out.clear();
  WksFormatInfo info;
  char prefix[64] = "";
  // The tests run in this order so that info and prefix are both filled before they are joined; on
  // failure out stays empty.
  if (!IsExportFormat(format) || !GetWksFormatInfo(format, &info) || !LoadWksString(19200, prefix, sizeof prefix))
    return false;
  out = std::string(prefix) + info.description;
  return true;
}

bool GetExportOptions(CWnd* parent, int format, char* options, int size)
{
  if (!options || size <= 0) {
    InternalError();
    return false;
  }
  // Cleared first, so a cancelled dialog or a format without options leaves an empty text.
  options[0] = '\0';
  if (format == 1 || format == 5) {
    char kept[512] = "";
    ReadExportOptions(format, kept, sizeof kept);
    std::unique_ptr<CWksOptionsDialog> dlg;
    if (format == 1)
      dlg = std::make_unique<CWksDelimitedOptionsDialog>(parent, "VKI Data Export Options", kept);
    else
      dlg = std::make_unique<CWksExcelOptionsDialog>(parent, "Excel Export Options", kept);
    if (dlg->DoModal() != 0)
      return false;
    dlg->GetOptions(options, size);
    // Keeps the dialog's full text, not the caller's copy, which a small buffer may have cut.
    WriteExportOptions(format, dlg->GetOptions().c_str());
    return true;
  }
  if (format == 13 || format == 15 || format == 16 || format < 1 || format > 17)
    ReadExportOptions(format, options, size);
  return true;
}
