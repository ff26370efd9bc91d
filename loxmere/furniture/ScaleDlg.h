// The "Scale" dialog (559) and the "Scal&e..." command (1245): the map is
// rescaled by display units per page unit on each axis, fitted to the page
// or set to a representative fraction, in one undo step "Scale". A script
// fills the same object without a window (Prepare, the values, ApplyScale).
#pragma once

#include "attributes/DialogBases.h"
#include "geom/Rect.h"
#include "win/types.h"

class CPlotDoc;

class CScaleDlg : public CLXDialog {
 public:
  enum Method : int { kXYScale = 0, kFitToPage = 1, kRepresentativeFraction = 2 };
  enum Relation : int { kOneToOne = 0, kNotOneToOne = 1, kCurrent = 2 };
  enum : int {
    IDD_SCALE = 559,
    IDC_X_UNIT_LABEL = 100,
    IDC_X_SCALE = 101,
    IDC_X_LENGTH = 102,
    IDC_X_LENGTH_SPIN = 103,
    IDC_Y_UNIT_LABEL = 104,
    IDC_Y_SCALE = 105,
    IDC_Y_LENGTH = 106,
    IDC_Y_LENGTH_SPIN = 107,
    IDC_X_UNIT_NAME = 110,
    IDC_Y_UNIT_NAME = 111,
    IDC_METHOD = 114,
    IDC_RELATION = 115,
    IDC_RF_LABEL = 116,
    IDC_RF = 117,
    IDC_APPLY = 12321,
  };

  explicit CScaleDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  ~CScaleDlg() override;

  // The values from the document (no window needed); false when no layer
  // holds objects or the map has no extent.
  bool Prepare();
  // The rectangle the bounds go to, from the method, the relation and the
  // lengths or the fraction.
  void ComputeTarget();
  // Rescales the map in one undo step "Scale"; lengthsGiven (scripts): the
  // scales are derived from the lengths. False (5055 when the map would
  // leave the drawing space) leaves the map as it was.
  bool ApplyScale(bool lengthsGiven);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The controls into the values with every check of OK and Apply; false
  // (reported at the box) keeps the dialog open.
  bool ExchangeFromControls();

  // What the dialog edits (scales in display units per page unit, lengths
  // of the limits rectangle in logical page units).
  int m_method = kXYScale;
  int m_relation = kOneToOne;
  double m_xScale = 1, m_yScale = 1;
  double m_xLength = 0, m_yLength = 0;
  double m_fraction = 1;

  // Taken by Prepare.
  RECT m_bounds{0, 0, 0, 0};
  GRECT m_limits{0, 0, 0, 0};  // display units: x0 < x1, y0 >= y1
  double m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;  // the bounds in display units
  double m_initialXPerUnit = 1, m_initialYPerUnit = 1;    // logical units per display unit
  double m_xPerUnit = 1, m_yPerUnit = 1;                  // the new ones (ComputeTarget)
  double m_yOverX = 1;                                    // the initial Y scale / X scale
  double m_initialFraction = 1;
  GRECT m_target{0, 0, 0, 0};

 private:
  bool TakeScales(bool lengthsGiven);
  double LimitsWidth() const { return m_limits.right - m_limits.left; }
  double LimitsHeight() const { return m_limits.top - m_limits.bottom; }
  void ShowValues();
  void EnableForMethod();
  void LengthFromScale(int scaleId, int lengthId, double extent);
  void ScaleFromLength(int lengthId, int scaleId, double extent);
  void FollowRelation(int changedScaleId);
  bool ReadLength(int id, double* logical);

  CPlotDoc* m_doc;
  bool m_guard = false;
  struct Spins;
  Spins* m_spins = nullptr;
};

// Command 1245: the dialog on the current document; true when rescaled.
bool RunScaleCommand(CPlotDoc* doc);
void InstallScaleCommand();
