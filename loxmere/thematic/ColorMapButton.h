// The colour spectrum button of the thematic map and fill spectrum dialogs:
// a drop button whose face shows its spectrum as a ramp and whose drop-down
// lists the named spectra; "&Custom..." opens the custom spectrum dialog.
// A choice takes the chosen nodes and reference range; the button keeps its
// own data limits.
#pragma once

#include "VoDivUze3/DropButton.h"
#include "VoDivUze3/TableCtl.h"
#include "attributes/DialogBases.h"
#include "thematic/ColorMap.h"
#include "thematic/ColorSpectrumTable.h"

enum : int { IDD_SPECTRUM_POPUP = 587, IDC_SP_NAME = 100, IDC_SP_TABLE = 101, IDC_SP_CUSTOM = 102 };

// The entry identical to the spectrum; when there is none, the spectrum is
// appended under the name "Unknown". The entry's index.
int SelectNamedSpectrum(CColorSpecTable& table, const ColorMap& spectrum);

// The named spectra as ramps, one item per entry in table order (the
// program's table unless another is given). Dragging an item moves its
// entry; a label beside the control (0: none) shows the selected name.
class CColorMapTabCtl : public vkc::CTableCtl {
 public:
  explicit CColorMapTabCtl(CColorSpecTable* table = nullptr);
  ~CColorMapTabCtl() override = default;
  // Both layout values at least 1 (else the internal error); the spectrum
  // is selected (added as "Unknown" when no entry is identical).
  void Initialize(int rows, int columns, UINT labelId, const ColorMap& spectrum, DWORD style);
  // As a list of the table without choosing a spectrum: the items follow
  // the table (ShowEntries).
  void InitializeList(int rows, int columns, UINT labelId, DWORD style);
  // The item count after the table changed, and the entry selected (-1:
  // none) with its name in the label.
  void ShowEntries(int select);
  void AllowDrag(bool allow) { m_drag = allow; }
  int SelectSpectrum(const ColorMap& spectrum);
  void GetSelectedSpectrum(ColorMap& spectrum) const;
  CColorSpecTable& GetTable() const { return *m_table; }

  void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) override;
  void OnSelChange(int item) override;
  bool CanDrag() const override { return m_drag; }
  void OnDrag(int from, int to) override;

 private:
  void ShowName(int item);
  CColorSpecTable* m_table;
  UINT m_labelId = 0;
  bool m_drag = true;
};

class CColorMapButton : public vkc::CDropButton {
 public:
  CColorMapButton() = default;
  ~CColorMapButton() override = default;
  void SetColorMap(const ColorMap& spectrum, UINT dialogId);
  void GetColorMap(ColorMap& spectrum) const { spectrum.Copy(m_spectrum); }
  const ColorMap& GetSpectrum() const { return m_spectrum; }
  UINT GetDialogId() const { return m_dialogId; }

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  bool OnDropDown() override;

 private:
  ColorMap m_spectrum;
  UINT m_dialogId = 0;
};

// The drop-down (dialog 587): the named spectra, the name of the selected
// one above them and "&Custom...".
class CColorMapPopupDlg : public CLXDialog {
 public:
  explicit CColorMapPopupDlg(CColorMapButton* owner);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCustom();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CColorMapTabCtl* GetTableCtl() { return &m_tableCtl; }
  DECLARE_MESSAGE_MAP()

 public:
  ColorMap m_chosen;
  CColorMapTabCtl m_tableCtl;
  CColorMapButton* m_owner;
  bool m_customRequested = false;
};
