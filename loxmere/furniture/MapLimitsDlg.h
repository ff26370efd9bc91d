// The "Map Limits" dialog (508) and the "Limi&ts..." command (1246): the map
// is clipped to a rectangle typed in display units, to the map data's own
// limits, or to the one selected single-ring area (removed when asked), in
// one undo step "Limits". A script fills the same object without a window.
#pragma once

#include "attributes/DialogBases.h"
#include "geom/Rect.h"

class CPlotDoc;

class CMapLimitsDlg : public CLXDialog {
 public:
  enum Method : int { kRectangle = 0, kDataLimits = 1, kSelectedArea = 2 };
  enum : int {
    IDD_MAP_LIMITS = 508,
    IDC_X_MIN = 100,
    IDC_X_MAX = 101,
    IDC_Y_MIN = 102,
    IDC_Y_MAX = 103,
    IDC_UNIT_NAME = 104,
    IDC_REMOVE_AREA = 105,
    IDC_RECTANGLE = 106,
    IDC_DATA_LIMITS = 107,
    IDC_SELECTED_AREA = 108,
    IDC_APPLY = 12321,
  };

  explicit CMapLimitsDlg(CPlotDoc* doc, CWnd* parent = nullptr);

  // The limits from the document; false when no layer holds objects.
  bool Prepare();
  // The chosen limits become the clip in one undo step "Limits"; true when
  // the clip changed.
  bool ApplyLimits();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The controls into the values with the checks of OK and Apply; false
  // (reported at the box) keeps the dialog open.
  bool ExchangeFromControls();

  int m_method = kRectangle;
  // The limits in display units; the data's own as Prepare found them.
  double m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;
  double m_dataXMin = 0, m_dataXMax = 0, m_dataYMin = 0, m_dataYMax = 0;
  // Exactly one area of one ring is selected in the active layer.
  bool m_areaOffered = false;
  // "Remove selected area", kept for the rest of the run.
  static bool s_removeArea;

 private:
  void ShowLimits(bool data);
  void EnableForMethod();
  int CheckedMethod();

  CPlotDoc* m_doc;
  RECT m_bounds{0, 0, 0, 0};
  bool m_guard = false;
};

// Command 1246: the dialog on the current document; true when clipped.
bool RunMapLimitsCommand(CPlotDoc* doc);
void InstallMapLimitsCommand();
