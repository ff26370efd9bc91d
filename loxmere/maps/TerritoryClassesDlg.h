// "Determine Territories By Object Data" (dialog 653): the classes of one
// numeric column that become the territories, by a classification method,
// with global data and user limits, over the sheet's edit copy; OK sets
// TF_BY_CLASSES and the "Territories" page then assigns the objects.
#pragma once

#include <memory>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "maps/Classification.h"

class CTerritoryMapSheet;
class TerritoryMapData;

class CTerritoryClassesDlg : public CLXDialog {
 public:
  CTerritoryClassesDlg(CTerritoryMapSheet* sheet, CWnd* parent);
  ~CTerritoryClassesDlg() override;

  // Classifies by the method (the quiet flag for 5098), user limits on the
  // first and last class, counts; OK follows the result.
  bool Recompute(double minimum, double maximum, bool adjustCount, bool quiet);
  // The class count changed: the classes resized and classified again.
  void SetClassCount(int count);
  // A class file's classes replace these; the method becomes "User Defined".
  bool LoadClasses(const char* path);

  // A limit cell edited (column 0 the minimum, 1 the maximum): the method
  // becomes "User Defined", the classes stay contiguous (at the ends, with
  // user limits, the user minimum or maximum follows), the objects are
  // counted again.
  void SetClassLimit(int row, int column, double value);
  // A cell clicked: a limit asks for its value ("Class Limit"); "%" and
  // "Count" answer 5059.
  void OnCellEdit(int row, int column);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  class ClassTable;
  ClassTable* GetClassTable() const { return m_table.get(); }
  TerritoryMapData* GetData() const;

 private:
  void FillTable();
  void UpdateMethodControls();
  CTerritoryMapSheet* m_sheet;
  std::unique_ptr<ClassTable> m_table;
  vkc::CSpinDoubleCtrl m_incrementSpin;  // standard deviations, by tenths
  std::vector<int> m_columns;
  DataStatistics m_stats;
  double m_interval = 1.0;
  bool m_guard = false;
  bool m_ok = false;
};
