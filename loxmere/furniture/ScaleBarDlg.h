// The "Scale Bar" dialog (560) and the "Sca&le Bar..." command (1244): every
// field of a scale bar, its unit re-measured on a change, the choices kept
// as the next bar's defaults, a new bar added to the active layer on the
// first Apply (one undo step "Create Scale Bar" each).
#pragma once

#include <string>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "objects/DL_ScaleBar.h"

class CPlotDoc;

class CScaleBarDlg : public CLXDialog {
 public:
  CScaleBarDlg(CPlotDoc* doc, DL_Scale* bar, bool isNew, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Reads and checks the controls into the copies; false (reported at the
  // box) keeps the dialog open.
  bool ExchangeFromControls();
  // Writes the copies into the bar (a new bar is added); one undo step.
  bool Apply(bool fromApplyButton);
  bool WasApplied() const { return m_applied; }
  bool IsNew() const { return m_isNew; }

  // The copies the dialog edits.
  DL_Scale m_copy;
  double m_mapScale = 1.0;
  double m_largestSpacing = 0;
  bool m_defaultSize = false;

 private:
  void EnableDependents();
  // The style preview (button 133): four cycles of the chosen style with
  // the dialog's subdivisions, drawn anew when one of them changes.
  void DrawPreview(HDC hdc, const RECT& rect);
  void RedrawPreview();
  vkc::CDrawnWnd m_preview;
  // The arrows of the angle (108), the cycles (112) and the subdivisions (126).
  vkc::CSpinIntCtrl m_angleSpin, m_cyclesSpin, m_subdivisionsSpin;
  void ShowUnitAndDescription();
  CPlotDoc* m_doc;
  DL_Scale* m_bar;
  bool m_isNew;
  bool m_applied = false;
  bool m_guard = false;
};

// The unit's name, the description for the page units and the spacing of a
// new unit, measured anew.
void RecalculateScaleForUnit(CPlotDoc* doc, int cycles, int unit, CString* unitName, CString* description,
                             double* unitsPerPageUnit, double* trueScaleLatitude, double* cycleSpacing);
// The settings of one bar (everything but its place) copied to another.
void CopyScaleBarSettings(DL_Scale* to, const DL_Scale& from);
// A description of the form "1 inch on map = ..." written anew for the
// bar's scale, page units and unit name.
void RefreshScaleBarDescription(CPlotDoc* doc, DL_Scale* bar);
// The unit a bar can take in the document: Map Units without a coordinate
// system; with one, Map Units become the document's distance unit (Miles
// when that is Map Units too).
int ScaleBarUnitFor(const CPlotDoc* doc, int unit);
// Every field of the bar an edit may write, with the document's map scale,
// recorded for undo.
void RecordScaleBarForUndo(CPlotDoc* doc, DL_Scale* bar);
// "Default Scale Bar Size": a bar drawn at another size than its own gets
// its transform reset and its anchor at the top-left corner of its bounds
// before the edit. True when it changed.
bool ResetScaleBarSize(DL_Scale* bar, const RECT& before);
// The angle reduced to 0..359.
int NormaliseLabelAngle(int degrees);
// The dialog on the bar; true when it was applied.
bool RunScaleBarDialog(CPlotDoc* doc, DL_Scale* bar, bool isNew);
// Command 1244: a new bar from the settings through the dialog.
bool RunScaleBarCommand(CPlotDoc* doc);
// Installs the command and the bar's Edit Properties.
void InstallScaleBarCommand();
