// The "Hatch Map" dialog (522) and the map command's road through it: the
// dialog works on an edit copy of the layer's record, classifies it as the
// controls change, and writes it back on OK or Apply, each one undo step
// "Map".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "maps/Classification.h"

class CFileNameEdit;
class HatchMapData;
class LXWksDoc;
class PlotLayer;
class MapValueSource;
namespace vkc {
class CFillPatternTable;
}

class CHatchMapDlg : public CLXDialog {
 public:
  CHatchMapDlg(PlotLayer* layer, vkc::CFillPatternTable* fills, CWnd* parent);
  ~CHatchMapDlg() override;

  // The two halves of the undo step of an edit.
  void BeginUndoStep();
  void RecordClassesForUndo();
  // Builds the edit copy (the layer's record, or one from the defaults with
  // the arguments: -1 or 0 for none) and classifies it: 1 ready, 0 nothing
  // classified, -1 out of memory.
  int InitFromLayer(bool ui, int idColumn, int variableColumn, int classCount, int noData, int allOthers);
  // Recomputes the classes when something changed since the last time;
  // true when values were classified.
  bool ComputeClasses(bool deriveCount, bool quiet);
  // The checks of OK and Apply (messages 5044, 5098, 5109, 5110 and the
  // range of the width and the class count).
  bool ValidateClasses();
  bool ValidateControls();
  // Writes the edit copy back into the layer; false when it cannot be copied.
  bool Apply();

  // "Data file:" (400): another data file picked; its worksheet is the
  // dialog's until it applies, both column lists show its columns (the ID
  // column and the variable kept when it has them) and the classes follow.
  void OnOpenDataFile();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  HatchMapData* GetEditCopy() const { return m_edit.get(); }
  const DataStatistics& GetStatistics() const { return m_stats; }
  bool HasClassified() const { return m_classified; }
  // The table control's texts (tests read the picture's content through it).
  class ClassTable;
  ClassTable* GetClassTable() const { return m_table.get(); }
  bool AppliedOnOK() const { return m_applied; }

  // What only the controls hold, for callers without a window (the map's
  // automation object): the ID column, the user limits, the class count.
  int GetIdColumn() const { return m_idColumn; }
  void SetIdColumn(int column) { m_idColumn = column; }
  double GetUserMin() const { return m_userMin; }
  double GetUserMax() const { return m_userMax; }
  void SetUserLimitValues(double min, double max) { m_userMin = min; m_userMax = max; }
  // The next ComputeClasses classifies again.
  void MarkChanged() { m_dirty = true; }
  // A new count of value classes, the special classes kept; false when the
  // copy cannot be made.
  bool ResizeClasses(int count) { return SetClassCount(count); }

 private:
  void FillColumnLists();
  // The variable's values from the worksheet the dialog works on.
  std::unique_ptr<MapValueSource> Values() const;
  void ShowRecord();
  void FillClassTable();
  void ReadOptions();
  void Changed(bool deriveCount = false);
  bool SetClassCount(int count);
  void OnCellClick(int row, int column, UINT keys);
  // The "Color Spectrum" dialog of the Fill heading: the record takes its
  // spectra and fill settings and the classes are coloured again.
  void EditClassSpectrum();
  void UpdateButtons();

  PlotLayer* m_layer;
  vkc::CFillPatternTable* m_fills;
  std::unique_ptr<HatchMapData> m_edit;
  std::unique_ptr<MapValueSource> m_values;
  std::unique_ptr<ClassTable> m_table;
  std::vector<int> m_idColumns;
  std::vector<int> m_varColumns;
  int m_idColumn = 0;
  double m_userMin = 0.0;
  double m_userMax = 0.0;
  DataStatistics m_stats;
  bool m_dirty = true;
  bool m_classified = false;
  bool m_ui = false;
  bool m_applied = false;
  bool m_filling = false;
  std::unique_ptr<CFileNameEdit> m_fileBox;
  // the worksheet of another data file picked (one reference), else null
  LXWksDoc* m_worksheet = nullptr;
};

// The interactive branch of EditHatchMap: prepare the layer, run the
// dialog, apply on OK, all in one undo step.
bool RunHatchMapDialog(PlotLayer* layer, const char* dataPath);
