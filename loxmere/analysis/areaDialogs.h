// "Union of Areas" / "Intersect Areas" options (dialog 502) and the menu
// commands of the area set operations that ask for their options first.
#pragma once

#include <cstdint>
#include <string>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"

// Bit 1 keeps the original areas, bit 2 the inner lakes; kept while the
// program runs.
extern std::uint16_t g_areaSetOpOptions;

class CAreaSetOpDlg : public CLXDialog {
  DECLARE_DYNAMIC(CAreaSetOpDlg)
 public:
  explicit CAreaSetOpDlg(const char* caption, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // The word from the two boxes, into g_areaSetOpOptions and m_options.
  void OnOK() override;

  std::uint16_t m_options = 0;
  std::string m_caption;
};

// "Snap Boundaries" (dialog 712): the tolerance as a page length, more
// than 0 and at most an inch; m_tolerance in thousandths of an inch.
class CSnapBoundariesDlg : public CLXDialog {
  DECLARE_DYNAMIC(CSnapBoundariesDlg)
 public:
  explicit CSnapBoundariesDlg(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;
  int m_tolerance = 0;

 private:
  vkc::CSpinDoubleCtrl m_spin;
};

// Command 1326: 5251 unless two areas or curves are selected, then the
// dialog with the tolerance remembered while the program runs, then the
// snapping. false on Cancel.
bool RunSnapBoundariesCommand();

// Commands 1103 and 1104 on the current document's active layer: the
// dialog, then the worker in one undo step. false on Cancel or when
// nothing was made.
bool RunUnionOfAreasCommand();
bool RunIntersectAreasCommand();
// Commands 1167 and 1166: the identifier options dialog, then the worker.
bool RunDifferenceOfAreasCommand();
bool RunDivideAreasCommand();
// Command 1194: the same dialog captioned "Enclose", then the enclosed areas.
bool RunEncloseCommand();
