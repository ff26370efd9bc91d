// The "Pin Map" property sheet over an edit copy of the layer's pin record:
// "General" (540: data file, locating method, PID, attribute, hyperlink and
// coordinate columns, row condition, append, scale map), "Labels" (541:
// label column, angle, font, format, position and offsets) and "Classes"
// (542: pin method, class, symbol and angle columns, class count and
// method, user limits, fixed angle, frequency, the classes). OK validates
// the data and applies (a failure keeps the sheet open); "&Apply" applies
// as an undo step of its own. The same sheet serves without a window.
#pragma once

#include <memory>
#include <vector>

#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "maps/MapTypeProtocol.h"

class PinMapData;
class PlotLayer;
class CPinMapSheet;

class CPinMapGeneralPage : public CPropertyPage {
 public:
  explicit CPinMapGeneralPage(CPinMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  bool Save();

 private:
  void ShowMethod();
  void EnableChecks();
  CPinMapSheet* m_sheet;
};

class CPinMapLabelsPage : public CPropertyPage {
 public:
  explicit CPinMapLabelsPage(CPinMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  bool Save();

 private:
  void EnableControls();
  CPinMapSheet* m_sheet;
};

class CPinMapClassesPage : public CPropertyPage {
 public:
  explicit CPinMapClassesPage(CPinMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  bool Save();
  void ShowClasses();

 private:
  void EnableControls();
  CPinMapSheet* m_sheet;
};

class CPinMapSheet : public CLXPropertySheet {
 public:
  explicit CPinMapSheet(PlotLayer* layer, CWnd* parent = nullptr);
  ~CPinMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's pin map or the settings (the factory
  // values when non-interactive); each argument not -1 replaces its field.
  bool InitFromLayer(int locMethod = -1, int coordUnits = -1, int append = -1, int pidColumn = -1, int xColumn = -1,
                     int yColumn = -1, int labelColumn = -1, int classColumn = -1, int symbolColumn = -1);
  // The classes of the pin method: classified (numeric), one per text, or
  // one for all; count classes (the record's count when below 1).
  bool ComputeClasses(bool quiet, int count = -1);
  // The check pass over the data: the accepted rows (0 after its message).
  int PrepareRecords();
  bool Apply();
  bool AppliedOnOK() const { return m_applied; }
  bool SavePosition(UINT nCommandId) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* Layer() const { return m_layer; }
  PinMapData* Edit() { return m_edit.get(); }
  int& PidColumn() { return m_pidColumn; }
  const std::vector<LayerColumn>& Columns() const { return m_columns; }
  double userMin = 0, userMax = 0;

 private:
  bool SavePages();
  void StoreDefaults();
  PlotLayer* m_layer;
  CPinMapGeneralPage m_general;
  CPinMapLabelsPage m_labels;
  CPinMapClassesPage m_classes;
  std::unique_ptr<PinMapData> m_edit;
  std::vector<LayerColumn> m_columns;
  int m_pidColumn = 0;
  bool m_applied = false;
  bool m_initialised = false;
};

// The sheet through the pin command's road: one undo step "Map" kept when
// an Apply on OK succeeded.
bool RunPinMapSheet(PlotLayer* layer, const char* dataPath);
