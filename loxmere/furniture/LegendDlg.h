// The "Top-Level Legend" dialog (527) and the "Le&gend..." command (1197):
// the blocks of one legend (their layers, order, titles, numbers and
// options), its frame and arrangement; OK and Apply store the first row as
// the defaults and rebuild the legend and the document's other legends in
// one undo step "Legend".
#pragma once

#include <vector>

#include "attributes/DialogBases.h"
#include "furniture/LegendBuild.h"

class CPlotDoc;

// "Add Layers" (528): the offered layers in a list of several choices.
class CAddLayersDlg : public CLXDialog {
 public:
  enum : int { IDD_ADD_LAYERS = 528, IDC_LAYERS = 100 };
  explicit CAddLayersDlg(std::vector<PlotLayer*> offered, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The chosen layers in list order (after OK).
  const std::vector<PlotLayer*>& Chosen() const { return m_chosen; }

 private:
  std::vector<PlotLayer*> m_offered;
  std::vector<PlotLayer*> m_chosen;
};

class CLegendDlg : public CLXDialog {
 public:
  CLegendDlg(PlotLayer* layer, const LegendSettingsArray& rows, int primary, bool legendMissing,
             CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The controls into the rows; false (reported at the box) keeps it open.
  bool ExchangeFromControls();
  // The apply step; false when the rebuild failed.
  bool ApplyStep(bool fromApplyButton);

  const LegendSettingsArray& Rows() const { return m_rows; }
  int Primary() const { return m_primary; }
  int Selected() const { return m_selected; }
  bool DefaultSize() const { return m_defaultSize; }

 private:
  void FillList();
  void SelectRow(int row);
  void ShowRow();
  void StoreRowControls();
  void MoveRow(int to);
  void AddRows();
  void RemoveRow();
  void EnableButtons();

  PlotLayer* m_layer;
  LegendSettingsArray m_rows;
  int m_primary;
  int m_selected = 0;
  bool m_legendMissing;
  bool m_defaultSize = false;
  bool m_guard = false;
};

// The command's road on the layer (isNew: it has no legend yet); true when
// a legend was built.
bool EditLayerLegend(PlotLayer* layer, bool isNew);
// Installs command 1197 and the legend's Edit Properties.
void InstallLegendCommand();
