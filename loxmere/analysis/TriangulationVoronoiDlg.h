// "Delaunay Triangulation" / "Thiessen Polygons" (dialog 619) and commands
// 1190 and 1191.
#pragma once

#include "analysis/SetOpIdOptionsDlg.h"

class CTriangulationVoronoiDlg : public CSetOpOfAreaDlg {
  DECLARE_DYNAMIC(CTriangulationVoronoiDlg)
 public:
  CTriangulationVoronoiDlg(bool thiessen, bool singleArea, bool points, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  bool m_thiessen;
  bool m_singleArea, m_points;
  int m_outputKind = 1;  // 0 areas, 1 curves, 2 points (Thiessen only)
  bool m_limit = false;

 private:
  // "Point" only for Thiessen polygons; the samples follow the kind; the
  // third identifier method only for Thiessen areas.
  void AdjustKinds();
  vkc::CDrawnWnd m_symbol;
};

// The handler of both commands: 5250 unless two points or one area are
// selected, then the dialog with the options remembered while the program
// runs and the bundles of vrLine, vrFill and vrSymbol, then the worker.
bool RunTriangulationCommand(bool thiessen);
