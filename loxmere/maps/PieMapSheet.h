// The "Pie Map" property sheet: the "Pie Data" page (536: the ID column, the
// size mapping, the variables chosen from the worksheet's columns and their
// radii, the data options) and the "Pie Properties" page (537: proportion,
// placement, 3-D pie, percentage texts) over an edit copy of the record,
// applied on OK and by "&Apply", each its own undo step. Slices stay with
// their positions when a variable leaves; a moved variable takes its slice.
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/OwnerDraw.h"
#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "maps/Classification.h"

class PieMapData;
class PlotLayer;
class CPieMapSheet;

class CPieMapMainPage : public CPropertyPage {
 public:
  explicit CPieMapMainPage(CPieMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool SaveCurrent();
  void ShowVariables(int select);
  // "Data file:" browsed: a new data file linked to the layer (the step's
  // undo takes it back), the columns refilled, the variables it holds too
  // kept.
  void ChangeDataFile();

 private:
  void ShowCurrent();
  // The PID combo, the available columns and the data file box from the
  // layer's worksheet.
  void FillColumns();
  CPieMapSheet* m_sheet;
  int m_current = 0;
  bool m_guard = false;
};

class CPieMapLookPage : public CPropertyPage {
 public:
  explicit CPieMapLookPage(CPieMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The page's controls into the edit copy; false (reported on the
  // control) for a length out of its range.
  bool Save();

 private:
  // Each control enabled as the choices it depends on allow.
  void EnableControls();
  CPieMapSheet* m_sheet;
  vkc::CDrawnWnd m_wallFillSample, m_leadSample;
};

class CPieMapSheet : public CLXPropertySheet {
 public:
  explicit CPieMapSheet(PlotLayer* layer, CWnd* parent = nullptr);
  ~CPieMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  bool InitFromLayer(int idColumn, const std::vector<int>& columns);
  // A new edit copy for the columns: positions the old copy had keep their
  // slices, new ones take the remembered "Pie Vars" values; every position
  // takes its column.
  void Resize(const std::vector<int>& columns);
  bool Remove(int index);
  bool Move(int from, int to);
  bool Apply();
  bool AppliedOnOK() const { return m_applied; }
  bool SavePosition(UINT nCommandId) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* Layer() const { return m_layer; }
  PieMapData* Edit() { return m_edit.get(); }
  const std::vector<int>& Columns() const { return m_columns; }
  int& IdColumn() { return m_idColumn; }
  bool RefreshRanges(bool quiet);
  // The statistics of each variable from the last RefreshRanges.
  const std::vector<DataStatistics>& Statistics() const { return m_stats; }

 private:
  bool SavePages();
  PlotLayer* m_layer;
  std::vector<DataStatistics> m_stats;
  CPieMapMainPage m_main;
  CPieMapLookPage m_look;
  std::vector<int> m_columns;
  std::unique_ptr<PieMapData> m_edit;
  int m_idColumn = 0;
  bool m_applied = false;
};

bool RunPieMapSheet(PlotLayer* layer, const char* dataPath);
