// The "Graticule" property sheet: the "Graticules" page (520: units, lines,
// ranges, placement, layer and background fill) and the "Labels and Ticks"
// page (521) over a working copy of the document's graticule record, applied
// on OK and by Apply as one undo step "Graticule" each; the values become the
// map.set defaults. Command 1198.
#pragma once

#include "attributes/DialogBases.h"
#include "attributes/GraticuleStyle.h"

class CPlotDoc;
class PlotLayer;
class CGraticuleSheet;

class CGraticulesPage : public CPropertyPage {
 public:
  explicit CGraticulesPage(CGraticuleSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ShowRanges();

 private:
  void EnableStates();
  CGraticuleSheet* m_sheet;
  bool m_guard = false;
};

class CLabelsTicksPage : public CPropertyPage {
 public:
  explicit CLabelsTicksPage(CGraticuleSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CGraticuleSheet* m_sheet;
};

class CGraticuleSheet : public CLXPropertySheet {
 public:
  explicit CGraticuleSheet(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  // The working record into the document, one undo step; new defaults.
  bool Apply();
  // Removes the document's graticule in one step "Deletion"; the sheet closes.
  void Clear();

  GraticuleRecord work;
  CPlotDoc* doc;
  PlotLayer* chosenLayer = nullptr;
  bool formatChanged[2] = {false, false};
  bool fontChanged = false;
  bool applied = false;
  CGraticulesPage graticules;
  CLabelsTicksPage labels;
};

// Command 1198; true when the user pressed OK.
bool OnGraticuleCommand();
// Whether command 1198 is enabled for the document (not on a prism layer).
bool GraticuleCommandEnabled(const CPlotDoc* doc);
// The map.set defaults from a record (591-613).
void StoreGraticuleDefaults(const GraticuleRecord& record);
