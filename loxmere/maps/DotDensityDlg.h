// The "Density Map" dialog (513) and the dot density command's road through
// it: an edit copy of the record, its dot value kept in step with the dots
// of the largest value or the sum of dots, written back on OK or Apply, each
// one undo step "Map".
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/OwnerDraw.h"
#include "attributes/DialogBases.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"

class CFileNameEdit;
class DensityMapData;
class LXWksDoc;
class MapValueSource;
class PlotLayer;
namespace vkc {
class CFontTable;
}

class CDensityMapDlg : public CLXDialog {
 public:
  CDensityMapDlg(PlotLayer* layer, vkc::CFontTable* fonts, CWnd* parent);
  ~CDensityMapDlg() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy (the layer's record or one from the defaults) and its
  // statistics, computed quietly; true when a dot value could be computed.
  bool InitFromLayer(bool fillCombos, int idColumn, int variableColumn);
  // The statistics of the variable and the dot value of the method; false
  // without positive data (5021 when nothing is numeric, unless quiet).
  bool ComputeDataRange(bool quiet);
  // The checks of OK and Apply (5051, 5098, 5021, 5044, 5133).
  bool ValidateControls();
  bool Apply();
  // "Data file:" (400): another data file picked; its worksheet is the
  // dialog's until it applies, the combos list its columns (the ID column
  // and the variable kept when it has them) and the statistics follow.
  void OnOpenDataFile();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  DensityMapData* GetEditCopy() const { return m_edit.get(); }
  bool AppliedOnOK() const { return m_applied; }

  // What only the controls hold, for callers without a window (the map's
  // automation object): the ID column and the last statistics.
  int GetIdColumn() const { return m_idColumn; }
  void SetIdColumn(int column) { m_idColumn = column; }
  const DataStatistics& GetStatistics() const { return m_stats; }

 private:
  void ShowStatistics();
  void ShowMethod();
  bool CountsAllowApply() const;
  std::unique_ptr<MapValueSource> Values() const;
  std::vector<LayerColumn> TakeColumns(bool fillCombos);
  void SelectColumns();

  PlotLayer* m_layer;
  vkc::CFontTable* m_fonts;
  std::unique_ptr<DensityMapData> m_edit;
  std::vector<int> m_columns;
  int m_idColumn = 0;
  DataStatistics m_stats;
  bool m_haveData = false;
  bool m_guard = false;
  bool m_applied = false;
  vkc::CDrawnWnd m_symbolButton;
  std::unique_ptr<CFileNameEdit> m_fileBox;
  // the worksheet of another data file picked (one reference), else null
  LXWksDoc* m_worksheet = nullptr;
};

bool RunDensityMapDialog(PlotLayer* layer, const char* dataPath);
