// "Crea&te Data" (command 1008): a new column of the active layer's linked
// worksheet, the counts of each unique value of a column or the point
// counts within each area, chosen in the "Create Data Column" dialog (640).
#pragma once

#include "attributes/DialogBases.h"

class LXWksDoc;
class PlotLayer;

// The choices, kept for the run of the program.
struct CreateDataChoices {
  int kind = 0;
  int inputColumn = 0;
  bool firstRowLabel = true;
  bool allVisibleLayers = true;
  bool viewWorksheet = false;
};
CreateDataChoices& GetCreateDataChoices();

class CCreateDataColumnDlg : public CLXDialog {
 public:
  explicit CCreateDataColumnDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  LXWksDoc* m_worksheet = nullptr;
  int m_kind = 0;
  int m_inputColumn = 0;  // kind 0
  int m_idColumn = 0;     // kind 1: the areas' PIDs
  int m_outputColumn = 0;
  bool m_firstRowLabel = true, m_allVisibleLayers = true, m_viewWorksheet = false;
  bool m_noAreas = false;

 private:
  void ApplyKind();
};

// The command on the active layer; false when refused or cancelled.
bool CreateDataCmd(CWnd* parent);
