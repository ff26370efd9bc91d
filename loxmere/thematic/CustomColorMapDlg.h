// "Custom Color Spectrum" (dialog 589): edits one colour spectrum node by
// node in the spectrum control and, beside it, the program's table of
// named spectra (add, replace, remove, reorder, load and save ".clr"
// files). Table changes are kept in memory whatever the result; at closing
// the user decides whether they are written to ColorSpectrum.ini.
#pragma once

#include "VoDivUze3/ColorTabCtl.h"
#include "attributes/DialogBases.h"
#include "thematic/ColorMapButton.h"
#include "thematic/ColorMap.h"
#include "thematic/ColorSpectrumTable.h"

namespace vkc {
class CSpectrumCtrl;
}

enum : int {
  IDD_CUSTOM_SPECTRUM = 589,
  IDC_CS_SPECTRUM = 100,
  IDC_CS_COLORS = 101,
  IDC_CS_COLOR_NAME = 102,
  IDC_CS_VALUE_LABEL = 103,
  IDC_CS_VALUE = 104,
  IDC_CS_LIST = 120,
  IDC_CS_ADD = 121,
  IDC_CS_REPLACE = 122,
  IDC_CS_REMOVE = 123,
  IDC_CS_NAME = 124,
  IDC_CS_TOP = 125,
  IDC_CS_UP = 126,
  IDC_CS_DOWN = 127,
  IDC_CS_BOTTOM = 128,
  IDC_CS_ENTRY_NAME = 129,
  IDC_CS_LOAD = 130,
  IDC_CS_SAVE = 131,
  IDC_CS_CUSTOM_COLOR = 132,
  IDC_CS_ADD_DEFAULT = 501,  // Enter: the Add command
};

class CCustomColorMapDlg : public CLXDialog {
 public:
  explicit CCustomColorMapDlg(CWnd* parent = nullptr, CColorSpecTable* table = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The colour table's choice (its notification code 1): the selected node
  // takes the colour.
  void OnColorChosen(COLORREF color);

  ColorMap m_spectrum;  // filled by the caller; the result after OK
  bool m_tableChanged = false;
  vkc::CSpectrumCtrl* GetSpectrumCtrl() const { return m_ctrl; }
  // The named spectra as ramps (control 120) and the colour table (101).
  CColorMapTabCtl* GetListCtl() { return &m_list; }
  vkc::CColorTabCtl* GetColorTable() { return &m_colors; }
  void OnCustomColor();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void OnAdd();
  void OnReplace();
  void OnRemove();
  void OnTop() { MoveEntry(0); }
  void OnUp() { MoveEntry(1); }
  void OnDown() { MoveEntry(2); }
  void OnBottom() { MoveEntry(3); }
  void OnLoad();
  void OnSave();
  void OnListSelChange();
  void OnValueChange();
  void OnNodeSelected(NMHDR* nm, LRESULT* result);
  void OnNodeChanged(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  // The editor's nodes installed in the spectrum, and the entry made of it
  // (data limits 0..1, the name edit's text).
  bool ReadEditorEntry(NamedColorMap& entry);
  void LoadEntryIntoEditor(int index);
  void FillList(int select);
  void PutNodesIntoControl();
  void MoveEntry(int how);
  // Asks whether to write the table when it changed; writes on Yes.
  void AskToKeepTableChanges();

  CColorSpecTable* m_table;
  CColorMapTabCtl m_list;
  vkc::CColorTabCtl m_colors;
  vkc::CSpectrumCtrl* m_ctrl = nullptr;
  int m_openIndex = -1;
  bool m_echo = true;  // cleared while the dialog itself fills controls
  int m_selectedNode = 0;
};

// Opens the dialog on a copy of the spectrum; true with the edited
// spectrum (the spectrum's own data limits kept) on OK.
bool EditCustomColorMap(ColorMap& spectrum, CWnd* parent = nullptr);
