// Common dialogs: file open and save, colour. The dialog's state (file-name
// box, selected type) is kept here; the window system's dialog shows it.
// A queued modal action (afx/Dialog.h) answers the dialog instead: it sets
// the name and type through SetFileNameText / SelectFilter and ends with
// Accept() or EndDialog(IDCANCEL).
#pragma once

#include <vector>

#include "afx/Dialog.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

struct OPENFILENAME_LX {
  DWORD Flags = 0;
  DWORD nFilterIndex = 1;  // 1-based
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  const char* lpstrDefExt = nullptr;
};

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // lpszFilter: "description|pattern|...||"
  explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

  INT_PTR DoModal() override;
  CString GetPathName() const;  // folder and name
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFolderPath() const;

  // The dialog's state while it is up
  CString GetFileNameText() const { return m_strFileBox; }
  void SetFileNameText(const char* text) { m_strFileBox = text ? text : ""; }
  // Selects a file type (1-based) as the user does: OnTypeChange follows.
  void SelectFilter(int nIndex1);
  // The file-name box's current default extension (SetDefExt changes it)
  void SetDefExt(const char* ext) { m_strDefExt = ext ? ext : ""; }
  const CString& GetDefExt() const { return m_strDefExt; }
  // The filter's texts: descriptions and patterns alternating
  const std::vector<CString>& GetFilterTexts() const { return m_filters; }
  // The OK button: OnFileNameOK (nonzero refuses), then IDOK.
  void Accept();

  virtual BOOL OnFileNameOK() { return FALSE; }
  virtual void OnTypeChange() {}

  OPENFILENAME_LX m_ofn;
  BOOL m_bOpenFileDialog;

 protected:
  CString m_strFileBox;   // what the file-name box holds
  CString m_strDefExt;
  CString m_strResult;    // the chosen path after OK
  std::vector<CString> m_filters;
};

#define CC_RGBINIT 0x1
#define CC_FULLOPEN 0x2
class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_color; }
  void SetCurrentColor(COLORREF c) { m_color = c; }

 private:
  COLORREF m_color;
};
