// The export option dialogs: delimited text ("Data Export Options", 19151)
// and the workbook ("Excel Data Export Options", 19152), the choice of the
// dialog by format, and the kept export options of each format.
#pragma once

#include <string>

#include "worksheet/WksDialogs.h"

class CWksOptionsDialog : public CWLDialog {
 public:
  CWksOptionsDialog(UINT dialogId, CWnd* parent, const char* title, int format, const char* options);
  // 0 accepted, 2 cancelled or failed.
  INT_PTR DoModal() override;
  int GetOptions(char* out, int size) const;
  const std::string& GetOptions() const { return m_options; }
  // The value of the key whose text is string keyId; false when absent.
  bool GetOptionValue(int keyId, std::string& out) const;
  bool GetOptionInt(int keyId, int* out) const;
  bool GetOptionDouble(int keyId, double* out) const;
  // The message filled with the key's text, "=" and the value, as an error.
  void ReportBadOption(int messageId, int keyId, const std::string& value) const;
  BOOL OnInitDialog() override;

 protected:
  std::string m_title, m_options;
  int m_format;
};

class CWksExcelOptionsDialog : public CWksOptionsDialog {
 public:
  CWksExcelOptionsDialog(CWnd* parent, const char* title, const char* options)
      : CWksOptionsDialog(19152, parent, title, 5, options)
  {
  }
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CWksDelimitedOptionsDialog : public CWksOptionsDialog {
 public:
  CWksDelimitedOptionsDialog(CWnd* parent, const char* title, const char* options)
      : CWksOptionsDialog(19151, parent, title, 1, options)
  {
  }
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// The export options of a format: formats 1 and 5 ask in their dialog
// (false when cancelled) and keep the answer; 13, 15, 16 and the codes
// outside 1..17 take the kept options; the other formats have none.
bool GetExportOptions(CWnd* parent, int format, char* options, int size);
// The ini section of the format's kept export options; false for a format
// that cannot be written.
bool GetExportOptionsSection(int format, std::string& out);
