// The "Line Graph Map" property sheet: the shared "Data" page (the data file,
// the ID column, the variable, global data, user limits, absolute values)
// and the "Line Graph Options" page (535: sizes, position, break line,
// baseline, the graph, profile and negative looks, order and direction),
// over an edit copy of the record without its ordered values. OK applies,
// "&Apply" applies as an undo step of its own.
#pragma once

#include <memory>

#include "VoDivUze3/SpinCtrls.h"
#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "maps/Classification.h"
#include "linkcommands/DataPage.h"

class LineGraphMapData;
class PlotLayer;
class CLineGraphMapSheet;

class CLineGraphOptionsPage : public CPropertyPage {
 public:
  explicit CLineGraphOptionsPage(CLineGraphMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  // The controls into the edit copy; false after a message (the control
  // then has the focus).
  bool Save();

 private:
  void EnableControls();
  CLineGraphMapSheet* m_sheet;
  vkc::CSpinDoubleCtrl m_spins[5];
};

class CLineGraphMapSheet : public CLXPropertySheet {
 public:
  explicit CLineGraphMapSheet(PlotLayer* layer, CWnd* parent = nullptr);
  ~CLineGraphMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy and the Data page from the layer: its line graph map, or
  // the remembered settings (the factory ones when non-interactive) for a
  // new one, whose break value becomes the data's mean. False when the
  // variable has no data (5098 unless quiet).
  bool InitFromLayer(bool quiet);
  // The statistics over the Data page's choices; the edit copy's data range.
  bool ComputeDataRange(bool report);
  // The Data page's choices into the edit copy's variable.
  void TakeDataPage();
  bool Apply();
  bool AppliedOnOK() const { return m_applied; }
  bool SavePosition(UINT nCommandId) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* Layer() const { return m_layer; }
  LineGraphMapData* Edit() { return m_edit.get(); }
  CDataPage& DataPage() { return m_data; }
  const DataStatistics& Statistics() const { return m_stats; }
  bool NewMap() const { return m_new; }

 private:
  bool SavePages();
  void StoreDefaults();
  PlotLayer* m_layer;
  CDataPage m_data;
  CLineGraphOptionsPage m_options;
  std::unique_ptr<LineGraphMapData> m_edit;
  DataStatistics m_stats;
  bool m_applied = false;
  bool m_new = true;
  bool m_initialised = false;
};

// The sheet on the layer through the map command's road (undo step "Map",
// the layer's preparation, the sheet, Apply on OK).
bool RunLineGraphMapSheet(PlotLayer* layer, const char* dataPath);
