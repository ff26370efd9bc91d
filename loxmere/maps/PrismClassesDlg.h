// "Color Classes" (dialog 551) of the prism map: the colour classes of a
// second variable, by one of five methods, in a class table of limits,
// percentages, counts, colours and names. It works on copies of the
// sheet's class part, undefined colour, class user limits and statistics;
// OK copies them back, Cancel drops them.
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "maps/Classification.h"

class CPrismMapSheet;
class PrismMapData;
namespace vkc {
class CTableCtl;
}

class CPrismClassesDlg : public CLXDialog {
 public:
  explicit CPrismClassesDlg(CPrismMapSheet* sheet);
  ~CPrismClassesDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // Classified again over the class user limits (recount: the standard
  // deviation method sets the class count); OK follows whether values were
  // found.
  bool Reclassify(bool recount, bool silent);
  // The class count changed: the classes rebuilt and classified again.
  void SetClassCount(int count);
  // A limit cell edited (column 0 the minimum, 1 the maximum): the method
  // becomes "User Defined", the classes stay contiguous, the members are
  // counted again.
  void SetClassLimit(int row, int column, double value);
  // A cell chosen: limits ask for a value ("Class Limit"), the colour for a
  // colour, the name for a name (at most 31 characters); "%" and "Count"
  // answer 5059. With ctrl a colour cell sets the spectrum's node at the
  // class's position and all colours follow.
  void OnCellEdit(int row, int column, bool ctrl);
  // A class file's classes replace these; the method becomes "User Defined".
  bool LoadClasses(const char* path);

  // The dialog's copies.
  PrismMapData& Work() { return *m_work; }
  double m_classMin = 0, m_classMax = 0;
  DataStatistics m_stats;

  class ClassTable;
  vkc::CTableCtl* GetClassTable() const;
  // The class colour of a row as the table paints it.
  COLORREF ClassColor(int row) const;

 private:
  void FillTable();
  void ShowMethodControls();
  void SetColorAt(int row, COLORREF color);
  CPrismMapSheet* m_sheet;
  std::unique_ptr<PrismMapData> m_work;
  std::unique_ptr<ClassTable> m_table;
  vkc::CSpinDoubleCtrl m_incrementSpin;  // 0.1..100 by 0.1
  std::vector<int> m_columns;
  double m_interval = 0;
  bool m_guard = false;
  bool m_found = false;
};
