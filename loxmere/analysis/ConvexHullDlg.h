// "Create Convex Hull" (dialog 621) and command 1193; "Create Intersection
// Points" (dialog 620) and command 1192.
#pragma once

#include "analysis/SetOpIdOptionsDlg.h"

class CConvexHullDlg : public CSetOpOfAreaDlg {
  DECLARE_DYNAMIC(CConvexHullDlg)
 public:
  explicit CConvexHullDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // 0 one hull around everything, 1 one per object (which offers "Source ID").
  int m_convexMethod = 0;

 private:
  void AdjustMethods();
};

// The handlers: the dialog with the options remembered while the program
// runs, then the worker. false on Cancel or when nothing was made.
bool RunConvexHullCommand();
bool RunIntersectionPointsCommand();
