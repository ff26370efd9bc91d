// Digitizing of calibration limits: a map tool with the modeless dialog
// "Digitize Calibration Limits" (506). Each corner's place is clicked on the
// map (its source) and its map values typed (its destination); OK resumes
// the Calibrate sheet with them, Cancel abandons the calibration. The view
// refuses commands while the tool is on top.
#pragma once

#include <memory>

#include "attributes/DialogBases.h"
#include "calibration/Calibration.h"
#include "document/Tool.h"
#include "shell/EditListCtrl.h"

class CDigitizeLimitsDlg : public CLXDialog {
 public:
  CDigitizeLimitsDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  // The row's source cells from a clicked page point (corner units).
  void SetSource(int row, const GPOINT& value);
  // OK enabled only while the sources are in order.
  void EnableOk();

  CPlotDoc* doc = nullptr;
  CalibrationState state;
  CEditListCtrlFixedCols m_list;
};

class CDigitizeLimitsTool : public CTool {
 public:
  CDigitizeLimitsTool(CPlotDoc* doc, const CalibrationState& state);
  ~CDigitizeLimitsTool() override;

  bool CanEnd() override { return true; }
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override { return false; }
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  CDigitizeLimitsDlg& Dialog() { return *m_dialog; }

 private:
  CPlotDoc* m_doc;
  std::unique_ptr<CDigitizeLimitsDlg> m_dialog;
};

// Makes the tool and pushes it on the document (the calibration's
// Recalibrate); installed as the calibration's entry.
bool StartDigitizeLimits(CPlotDoc* doc, const CalibrationState& state);
void InstallDigitizeLimits();
