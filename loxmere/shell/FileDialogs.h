// The program's open and save dialogs for its own text and data files.
// Filters are string-table texts "description|pattern|...||" whose patterns
// begin with '*'. Saving keeps the file name's extension and the chosen
// type in step and, with the backup option on, moves the file about to be
// replaced to its ".bak" name.
#pragma once

#include "afx/CommonDialogs.h"

#define LX_OPEN_FLAGS 0x801804u  // resizable, file and path must exist, no read-only box
#define LX_SAVE_FLAGS 0x800806u  // resizable, path must exist, no read-only box, ask before overwriting

class CMyFileDialog : public CFileDialog {
  DECLARE_DYNAMIC(CMyFileDialog)
 public:
  // The initial folder is the folder of fileName, else the current folder;
  // a name without a file-name part leaves the file-name box empty.
  CMyFileDialog(BOOL bOpen, const char* defExt, const char* fileName, DWORD flags, const char* filter,
                CWnd* parent);
  CString m_strInitialDir;
};

class CMySaveFileDialog : public CMyFileDialog {
 public:
  CMySaveFileDialog(CWnd* parent, const char* fileName, const char* defExt, const char* filter);
  INT_PTR DoModal() override;
  BOOL OnFileNameOK() override;
  void OnTypeChange() override;
  // The extension of pattern n (0-based filter) when it names a real one
  // ("*.lvl" gives "lvl"; "*.*" gives ""). A pattern without '*' is an
  // internal error.
  CString PatternExtension(int filterIndex0) const;
};

bool BrowseOpenFile(CWnd* owner, int filterId, const char* defExt, char* path, int size, const char* title);
bool BrowseOpenFileString(CWnd* parent, int filterId, const char* defExt, CString& path, const char* title);
bool BrowseSaveFile(CWnd* owner, int filterId, const char* defExt, char* path, int size);
bool BrowseSaveFileString(CWnd* parent, int filterId, const char* defExt, CString& path);
