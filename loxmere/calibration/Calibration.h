// Calibration: the page positions of the map's upper right and lower left
// corners and the map values they take, with the map's projection, edited
// in the "Calibrate" sheet (the corners, and the projection page) and
// applied as one undo step "Calibration" (command 1097). "Recalibrate..."
// hands over to the digitizing of new corners, which resumes the sheet.
#pragma once

#include "afx/Object.h"
#include "attributes/DialogBases.h"
#include "geom/Rect.h"
#include "projection/Projection.h"
#include "reproject/ProjectionDialogs.h"
#include "shell/EditListCtrl.h"

class CPlotDoc;

// The corners being calibrated and what the document held before.
// pageRect: page positions (left/right the x of lower left/upper right,
// top/bottom the y of upper right/lower left, y down); mapRect: the corner
// values in corner units (longitude/latitude, metres or map units).
struct CalibrationState {
  CProjection projection;
  GRECT pageRect{0, 0, 0, 0};
  GRECT mapRect{0, 0, 0, 0};
  CProjection savedProjection;
  GRECT savedPageRect{0, 0, 0, 0};
  GRECT savedMapRect{0, 0, 0, 0};
  // The map frame's flags when the command began.
  unsigned short savedFlags = 0;
};

// A calibration point kept in archives: four values, a flag, two values.
class CCalibPoint : public CObject {
  DECLARE_SERIAL(CCalibPoint)
 public:
  CCalibPoint() = default;
  CCalibPoint(const CCalibPoint& other) = default;
  CCalibPoint& operator=(const CCalibPoint& other) = default;
  void Serialize(CArchive& ar) override;

  double m_value1 = 0, m_value2 = 0, m_value3 = 0, m_value4 = 0;
  bool m_flag = false;
  double m_value5 = 0, m_value6 = 0;
};

class CCalibCornerPage : public CPropertyPage {
 public:
  CCalibCornerPage();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Button 112: every page commits its data and the sheet ends with OK,
  // the corners to be digitized anew.
  void OnRecalibrate();

  CalibrationState state;
  CEditListCtrl m_list;
  bool recalibrate = false;
  // The document's coordinate units code (the corners' label).
  int coordUnits = 3;
};

class CCalibrateSheet : public CLXPropertySheet {
 public:
  explicit CCalibrateSheet(CWnd* parent = nullptr);
  CCalibCornerPage corners;
  CProjectionPage projection;
};

// The corner values converted from the document's map coordinates into
// corner units (longitude/latitude or metres for a projected map); false
// when the inverse could not convert them (the values stay as converted).
bool MapCornersToCornerUnits(const CPlotDoc& doc, const CProjection& projection, GRECT* corners);

// Command 1097; true when applied (or handed over to the digitizing).
bool OnCalibrationCommand();
// The corners into the current document; false: the sheet is shown again.
bool ApplyCalibrationCorners(const GRECT& mapRect, CProjection* projection, const GRECT& pageRect);
// Longitude/latitude corners must be in range when the document shows
// longitude/latitude; OK on the question makes the projection Unknown.
// False when the user cancelled.
bool CheckCalibrationLatLon(int* projectionType, const GRECT& mapRect);
// The current document follows its rectangles; false when the map cannot be
// fitted to the page (5030).
bool ApplyCalibration();
// The second half of the command, from the digitizing dialog's OK (show
// true) or Cancel (false): the current tool is popped and deleted.
bool ResumeCalibration(const CalibrationState& state, bool show);

// Starts the digitizing of new corners (the calibration-limits tool) on the
// document; set by the digitizing code. Null: Recalibrate is disabled.
using StartDigitizeLimitsFn = bool (*)(CPlotDoc* doc, const CalibrationState& state);
StartDigitizeLimitsFn& StartDigitizeLimitsEntry();
