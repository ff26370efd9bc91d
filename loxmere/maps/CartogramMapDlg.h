// The "Cartogram Map" dialog (639) and the cartogram command's road through
// it: an edit copy of the record with the remembered leaping force and A/R
// ratio of each type, written back on OK or Apply, each one undo step "Map".
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/OwnerDraw.h"
#include "attributes/DialogBases.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"

class CFileNameEdit;
class CartogramMapData;
class LXWksDoc;
class PlotLayer;

class CCartogramMapDlg : public CLXDialog {
 public:
  CCartogramMapDlg(PlotLayer* layer, CWnd* parent);
  ~CCartogramMapDlg() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy (the layer's record, or the defaults; the built-in ones
  // while an automation call runs); the result of the quiet data check.
  bool InitFromLayer(bool fillCombos, int idColumn, int variableColumn);
  // The variable's statistics and range; false without valid data (5098
  // unless quiet, when nothing is numeric).
  bool CheckData(bool quiet);
  bool ValidateControls();
  bool Apply();
  // "Data file:" (400): another data file picked; its worksheet is the
  // dialog's until it applies, the combos list its columns (the ID column
  // and the variable kept when it has them) and the data is checked again.
  void OnOpenDataFile();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CartogramMapData* GetEditCopy() const { return m_edit.get(); }
  int GetIdColumn() const { return m_idColumn; }
  void SetIdColumn(int column) { m_idColumn = column; }
  bool AppliedOnOK() const { return m_applied; }
  // The remembered leaping force and A/R ratio of a type (0 Dorling, 1
  // non-contiguous).
  double RememberedForce(int type) const { return m_force[type]; }
  double RememberedRatio(int type) const { return m_ratio[type]; }

 private:
  void ShowStatistics();
  void ShowType();
  void ShowKeep();
  void TakeTypeFields();
  std::unique_ptr<MapValueSource> Values() const;
  std::vector<LayerColumn> TakeColumns(bool fillCombos);
  void SelectColumns();

  PlotLayer* m_layer;
  std::unique_ptr<CartogramMapData> m_edit;
  std::vector<int> m_columns;
  int m_idColumn = 0;
  DataStatistics m_stats;
  bool m_haveData = false;
  bool m_guard = false;
  bool m_applied = false;
  double m_force[2] = {0.25, 0.05};
  double m_ratio[2] = {0.4, 0.01};
  vkc::CDrawnWnd m_lineFillButton;  // 109: the line and fill swatch
  std::unique_ptr<CFileNameEdit> m_fileBox;
  // the worksheet of another data file picked (one reference), else null
  LXWksDoc* m_worksheet = nullptr;
};

bool RunCartogramMapDialog(PlotLayer* layer, const char* dataPath);
