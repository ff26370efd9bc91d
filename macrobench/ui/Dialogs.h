// Macrobench's dialogs: Colors (131), the script error dialog (132), the
// About box (100), the System File Information dialog (278), the editor's
// Find (1540) and Replace (1541), Quick Watch (1545) and References (1550).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/ListBoxDraw.h"
#include "basiceditor/EditorWindow.h"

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

// What Find and Replace look for; Find Next looks for it again.
struct TextSearch {
  std::string what, with;
  bool matchCase = false;
  bool wholeWord = false;
};

// Find (1540) or, with replace, Replace (1541) over the editor: Find Next,
// Replace and Replace All act while the dialog stays up; Cancel closes it.
class CFindTextDlg : public CDialog {
public:
  CFindTextDlg(basic::EditorWindow& editor, TextSearch& search, bool replace, CWnd* parent = nullptr)
      : CDialog(replace ? 1541 : 1540, parent), m_editor(&editor), m_search(&search), m_replace(replace)
  {
  }
  BOOL OnInitDialog() override;
  void OnOK() override;  // Find Next
  void OnReplace();
  void OnReplaceAll();
  // How many searches found nothing (each beeps).
  int m_notFound = 0;
  DECLARE_MESSAGE_MAP()

private:
  void Take();
  void NotFound();
  basic::EditorWindow* m_editor;
  TextSearch* m_search;
  bool m_replace;
};

// Browse (1546): the expression with its type and the members of the object
// it names, a declaration a line.
class CBrowseDlg : public CDialog {
public:
  explicit CBrowseDlg(CWnd* parent = nullptr) : CDialog(1546, parent) {}
  BOOL OnInitDialog() override;
  std::string m_expression, m_type;
  std::vector<std::string> m_members;
};

// A script's InputBox (1560): its prompt and an answer that starts as the
// default; OK takes the answer, Cancel none. The title is the script's
// (the program's name when it gives none).
class CInputBoxDlg : public CDialog {
public:
  explicit CInputBoxDlg(CWnd* parent = nullptr) : CDialog(1560, parent) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string m_title, m_prompt, m_text;
};

// Quick Watch (1545): an expression and its value now; "Add Watch" ends it
// with 1204, Close with IDCANCEL.
class CQuickWatchDlg : public CDialog {
public:
  explicit CQuickWatchDlg(CWnd* parent = nullptr) : CDialog(1545, parent) {}
  BOOL OnInitDialog() override;
  void OnAddWatch();
  std::string m_expression, m_value;
  DECLARE_MESSAGE_MAP()
};

// References (1550): the type libraries by name, checked when the scripts
// refer to them; OK reads the checks back.
class CReferencesDlg : public CDialog {
public:
  explicit CReferencesDlg(CWnd* parent = nullptr) : CDialog(1550, parent) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::vector<std::string> m_names;
  std::vector<bool> m_checked;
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
