// Macrobench's dialogs: Colors (131), the script error dialog (132), the
// About box (100) and the System File Information dialog (278).
#pragma once

#include <cstdint>
#include <string>

#include "afx/Dialog.h"
#include "afx/ListBoxDraw.h"

namespace macrobench {

void RegisterMacrobenchDialogs();

// The default colour (COLORREF) of a Colors dialog position: built-in
// keywords, comments, error line, extension keywords, reserved keywords.
uint32_t ColorsDefault(int position);
const char* ColorsName(int position);

class CColorsDlg : public CDialog {
public:
  explicit CColorsDlg(CWnd* parent = nullptr) : CDialog(131, parent) {}
  BOOL OnInitDialog() override;
  // "Change..." (and a double click): the colour dialog on the selected item.
  void OnChange();
  // "Reset": the five defaults.
  void OnReset();
  void OnOK() override;
  // Draws an item of the owner-drawn list: its name and a swatch of its colour.
  void DrawItem(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas);
  uint32_t m_colors[5] = {};
  DECLARE_MESSAGE_MAP()

private:
  uint32_t m_shown[5] = {};  // the colours the list carries while the dialog is up
  void Refill();
};

class CScriptErrorDlg : public CDialog {
public:
  explicit CScriptErrorDlg(CWnd* parent = nullptr) : CDialog(132, parent) {}
  BOOL OnInitDialog() override;
  void OnHelpButton();
  std::string m_text;
  std::string m_helpFile;
  int m_helpContext = 0;
  DECLARE_MESSAGE_MAP()
};

// "Macrobench for Windows 1.0.0.0": the version line of the About box.
std::string MacrobenchVersionLine();

class CMacrobenchAboutDlg : public CDialog {
public:
  explicit CMacrobenchAboutDlg(CWnd* parent = nullptr) : CDialog(100, parent) {}
  BOOL OnInitDialog() override;
  void OnSystemInfo();
  DECLARE_MESSAGE_MAP()
};

class CSystemFileInfoDlg : public CDialog {
public:
  explicit CSystemFileInfoDlg(CWnd* parent = nullptr) : CDialog(278, parent) {}
  BOOL OnInitDialog() override;
  // Fills the list with selection 1 (in memory), 2 (in the program's folder) or 3 (all).
  void Fill(int selection);
  void OnAll() { Fill(3); }
  void OnInDirectory() { Fill(2); }
  void OnInMemory() { Fill(1); }
  CListCtrl* List();
  DECLARE_MESSAGE_MAP()
};

}  // namespace macrobench
