// The "Vector Color Classes" dialog (672): the magnitude classes of a vector
// map over copies of its class table and of the colour for all other
// magnitudes, classified over the map's gradient grid as the controls
// change; the caller copies them back on OK.
#pragma once

#include <memory>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "thematic/SharedRecords.h"

namespace grd {
class CGrid;
}
namespace vkc {
class CColorButton;
}

class CVectorClassesDlg : public CLXDialog {
 public:
  // colorMethod: the options page's colour method (the checks of OK apply
  // to the line-class method only).
  CVectorClassesDlg(const VectorClassTable& table, COLORREF others, const grd::CGrid* gradient, int colorMethod,
                    CWnd* parent);
  ~CVectorClassesDlg() override;

  // Classifies the table over the gradient grid; OK follows the result.
  bool Reclassify(bool countFollowsIncrement);
  VectorClassTable& GetTable() { return m_table; }
  COLORREF GetOthersColour() const { return m_others; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A click on the Color heading edits the table's spectrum (dialog 554)
  // and spreads its colours over the classes; a click on a cell edits it
  // (a limit, with its neighbour's, making the classes user defined; the
  // colour, with Ctrl also into the spectrum; the name); the colour
  // button sets the colour for all other magnitudes.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  class ClassTable;
  ClassTable* GetClassTable() const { return m_control.get(); }

 private:
  void UpdateIncrementControls(bool setText);
  void FillTable();
  bool SetCount(int count);
  void OnCellEdit(int row, int column, bool ctrl);
  void SpreadSpectrum();

  VectorClassTable m_table;
  COLORREF m_others;
  const grd::CGrid* m_gradient;
  int m_colorMethod;
  std::unique_ptr<ClassTable> m_control;
  std::unique_ptr<vkc::CColorButton> m_othersButton;
  double m_interval = 0.0;
  vkc::CSpinDoubleCtrl m_incrementSpin;  // standard deviations, by tenths
  bool m_classifying = false;
  bool m_classified = false;
};
