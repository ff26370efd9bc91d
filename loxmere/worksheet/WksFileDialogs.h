// The worksheet library's file dialogs: open one file, open several files,
// save, and the "File Types" chooser for a file whose type its name does
// not tell. Each dialog lists the formats of one purpose (readable or
// writable) and answers a path and the format code it stands for. Saving a
// sheet builds on them: the save-as question, the question before a
// workbook of several sheets is overwritten and the check of the target.
#pragma once

#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksFiles.h"

// DoModal answers of the library's dialogs.
enum : int { kWksDialogChosen = 0, kWksDialogCancelled = 1, kWksDialogFailed = 2 };
// The common-dialog code of a selection too large for the file buffer.
constexpr int kWksBufferTooSmall = 0x3003;

class CWksFileDialogBase : public CFileDialog {
 public:
  CWksFileDialogBase(CWnd* parent, int purpose, const char* title, BOOL open);
  // 0 chosen, 1 cancelled, 2 failed (the error code is kept).
  INT_PTR DoModal() override;
  void SetTitle(const char* title) { m_title = title ? title : ""; }
  void SetInitialFileName(const char* name) { m_initialName = name ? name : ""; }
  void SetInitialFolder(const char* folder) { m_initialFolder = folder ? folder : ""; }
  // Accepted only when the code is in the dialog's list.
  bool SetFormat(int code);
  int GetFormat() const { return m_format; }
  int GetLastErrorCode() const { return m_error; }
  const CWksFormatList& GetFormatList() const { return m_list; }
  const std::string& GetFilterText() const { return m_filterText; }
  int GetInitialFilterIndex() const { return static_cast<int>(m_ofn.nFilterIndex); }

 protected:
  virtual bool Prepare();
  virtual int Finish(bool ok);
  virtual bool BuildFilter(std::string& out) = 0;
  virtual int InitialFilterIndex() = 0;
  // The folder of a relative name: the initial folder, else the initial
  // file name's.
  std::string StartFolder() const;

  std::string m_title, m_initialName, m_initialFolder, m_defaultExtension, m_filterText;
  CWksFormatList m_list;
  int m_format = -3;
  int m_error = 0;
};

class CWksOpenDialog : public CWksFileDialogBase {
 public:
  CWksOpenDialog(CWnd* parent, int purpose, const char* title);
  // The chosen path (at most size - 1 characters); its length.
  int GetPathName(char* out, int size) const;
  // The format of the chosen name's extension in the list; -3 when none.
  int GetFileFormat() const;

 protected:
  bool BuildFilter(std::string& out) override;
  int InitialFilterIndex() override;
  int FormatOfName(const std::string& name) const;
};

class CWksFileDialog : public CWksOpenDialog {
 public:
  explicit CWksFileDialog(CWnd* parent);
  int GetFileCount() const { return static_cast<int>(m_names.size()); }
  // The i-th chosen file (from 1) as a whole path; its length + 1 (an empty
  // text, 1, beyond the count).
  int GetFileName(std::string& out, int i) const;
  // The format of the i-th name's extension in the list, -3 when none.
  int GetFileFormat(int i) const;
  std::vector<std::string> GetFileNames() const;

 protected:
  int Finish(bool ok) override;

 private:
  std::string m_folder;
  std::vector<std::string> m_names;
};

class CWksSaveDialog : public CWksFileDialogBase {
 public:
  CWksSaveDialog(CWnd* parent, int purpose, const char* title);
  int GetPathName(std::string& out) const
  {
    out = m_path;
    return static_cast<int>(m_path.size());
  }
  int GetChosenFormat() const { return m_chosenFormat; }
  // The name box checked as OK does (true: the name is taken).
  virtual bool CheckFileName();
  // The type list changed: the name box's extension follows.
  virtual void TypeChanged();
  BOOL OnFileNameOK() override { return CheckFileName() ? FALSE : TRUE; }
  void OnTypeChange() override { TypeChanged(); }

 protected:
  bool Prepare() override;
  bool BuildFilter(std::string& out) override;
  int InitialFilterIndex() override;

 private:
  std::string m_path;
  int m_chosenFormat = -3;
};

// "File Types" (dialog 19150): a list of the formats of a purpose for a file
// whose type is not known.
class CWksFileTypeDialog : public CWLDialog {
 public:
  CWksFileTypeDialog(CWnd* parent, const char* path, const char* title, int purpose);
  // 0 chosen, 2 cancelled or failed.
  INT_PTR DoModal() override;
  int GetChosenFormat() const { return m_chosen; }
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  const std::vector<std::string>& GetListLines() const { return m_lines; }

 protected:
  std::string m_title, m_name;
  CWksFormatList m_list;
  std::vector<std::string> m_lines;
  int m_chosen = -3, m_selected = -1;
};

class CWksImportTypeDialog : public CWksFileTypeDialog {
 public:
  CWksImportTypeDialog(CWnd* parent, const char* path)
      : CWksFileTypeDialog(parent, path, "Import File Types", kWksReadable)
  {
  }
};

class CWksExportTypeDialog : public CWksFileTypeDialog {
 public:
  CWksExportTypeDialog(CWnd* parent, const char* path)
      : CWksFileTypeDialog(parent, path, "Export File Types", kWksWritable)
  {
  }
  // The chosen format's extension appended ("." unless the path ends with
  // one); asks before an existing file is replaced. False: refused.
  bool AppendExtension(std::string& path);
};

// The "Import File Types" chooser for the file; false when cancelled.
bool ShowImportFileDialog(CWnd* owner, const char* path, int* format);
// The sheet of a workbook of several sheets (dialog 19181, the file named
// in it): the index of the sheet chosen, -1 when cancelled.
int AskWorkbookSheet(CWnd* owner, const char* path, const char* const* names, int count);
// The question "path already exists ... replace it?"; true: replace.
bool ConfirmReplaceFile(const std::string& path, const char* caption);

// --- saving ----------------------------------------------------------------------
// The sheet under its stored path and format when that format is writable
// (the kept options apply, no dialog); otherwise Save As.
bool SaveWorksheet(HWND sheet, CWnd* parent);
// The save dialog, the workbook question and the target check, the export
// options, then the write.
bool SaveWorksheetAs(HWND sheet, CWnd* parent, bool setPath);
// Writes the sheet in the format (the given one, else the sheet's, else the
// path's extension's: 19019 when none) with the options (null: the kept ones).
bool WriteWorksheetFile(HWND sheet, const char* path, int format, const char* options, bool setPath);
// Renders the request's range into memory: the request's format when it can
// be written, else the sheet's (19019 when neither); no options: the kept ones.
bool RenderWorksheetData(HWND sheet, WksExportRequest* request);
// "Save As" over the writable formats; the chosen path and format.
bool ShowSaveAsDialog(CWnd* parent, std::string& path, int* format);
// Save As, then the "Export File Types" chooser when the format is not known.
bool AskSaveAsPath(CWnd* parent, std::string& path, int* format);
// While path names a workbook of several sheets: asks (not during a call
// from outside); Cancel asks for another name. False: refused.
bool ConfirmMultiSheetOverwrite(CWnd* parent, std::string& path, int* format);
// The workbook question for the path (OK: overwrite).
bool AskMultiSheetOverwrite(const std::string& path);
// Whether the overwrite of the path was confirmed just before (once).
bool TakeConfirmedOverwrite(const std::string& path);
// 19047 when another open sheet holds the path; the system's message when
// the existing file cannot be written.
bool CheckSaveTarget(HWND sheet, const char* path);
// The program's Save As of a worksheet document: the save dialog over the
// writable formats (the name proposed from the title), the workbook
// question, and the format's export options, kept for the write that
// follows. The chosen path; empty when cancelled.
std::string AskWorksheetSaveAsPath(CWnd* parent, const char* title);
