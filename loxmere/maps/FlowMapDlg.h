// The "Flow Map" dialog (519) and the map command's road through it: the
// dialog works on an edit copy of the layer's flow record, classifies it as
// the controls change, shows the classes in a twelve-column table, and
// writes the record and the defaults back on OK or Apply, each one undo step
// "Map".
#pragma once

#include <memory>
#include <vector>

#include "attributes/DialogBases.h"
#include "maps/Classification.h"

class FlowMapData;
class PlotLayer;
namespace vkc {
class CTableCtl;
}

class CFlowMapDlg : public CLXDialog {
 public:
  CFlowMapDlg(PlotLayer* layer, CWnd* parent);
  ~CFlowMapDlg() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // Builds the edit copy (the layer's record, or one from the defaults with
  // the arguments: -1 for none) and classifies it: 1 ready, 0 nothing
  // classified, -1 out of memory.
  int InitFromLayer(bool ui, int flowMethod, int startColumn, int endColumn, int valueColumn);
  // Classifies the edit copy between the user limits; true when values were
  // found.
  bool ComputeClasses(bool deriveCount, bool quiet);
  // "User Defined" limits in order and inside the user limits (5071).
  bool ValidateFlowClasses();
  // The checks of OK and Apply.
  bool ValidateControls();
  // Stores the defaults and installs a copy of the edit copy (map type 1089).
  bool Apply();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  FlowMapData* GetEditCopy() const { return m_edit.get(); }
  double GetUserMin() const { return m_userMin; }
  double GetUserMax() const { return m_userMax; }
  void SetUserLimitValues(double lo, double hi)
  {
    m_userMin = lo;
    m_userMax = hi;
  }
  const DataStatistics& GetStatistics() const { return m_stats; }
  bool HasClassified() const { return m_classified; }
  bool AppliedOnOK() const { return m_applied; }
  class ClassTable;
  vkc::CTableCtl* GetClassTable() const;
  // A click on a cell of the class table (what the table's notice does).
  void OnCellClick(int row, int column);

 private:
  void FillColumnLists();
  void ShowRecord();
  void FillClassTable();
  void ReadOptions();
  void Changed(bool deriveCount = false);
  void SetClassCount(int count);
  bool PromptOffset(const char* title, int* thousandths, double lo, double hi);

  PlotLayer* m_layer;
  std::unique_ptr<FlowMapData> m_edit;
  std::unique_ptr<ClassTable> m_table;
  std::vector<int> m_columns;
  std::vector<double> m_values;
  double m_userMin = 0.0;
  double m_userMax = 0.0;
  DataStatistics m_stats;
  bool m_classified = false;
  // The last classification derived the class count from the increment
  // (standard deviation): OK classifies the same way, so that the classes
  // applied are the classes shown.
  bool m_countDerived = false;
  bool m_ui = false;
  bool m_applied = false;
  bool m_filling = false;
};

// The interactive branch of EditFlowMap: prepare the layer, run the dialog,
// apply on OK, all in one undo step.
bool RunFlowMapDialog(PlotLayer* layer, const char* dataPath);
