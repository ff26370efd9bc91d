// The projection dialogs: "Map Projection" (555) with the combo logic it
// shares with the other projection choosers, "Modify Projection Settings"
// (556) and "Custom Datum Definition" (557), and the Convert Projection
// command (1098).
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "geom/Rect.h"
#include "projection/ProjectionDefaults.h"
#include "shell/EditListCtrl.h"

class CComboBox;

// Combo fillers: each clears the combo and adds its entries with the code
// as item data. A missing combo is an internal error.
void FillProjectionCombo(CComboBox* combo, bool withUnknown);
void FillUTMZoneCombo(CComboBox* combo);
void FillStatePlaneZoneCombo(CComboBox* combo, bool nad27);
void FillDatumCombo(CComboBox* combo);
void FillEllipsoidCombo(CComboBox* combo);
// The distance units (item data the unit code), `selected` chosen.
void FillLinearUnitCombo(CComboBox* combo, int selected);
// "UTM Zone 15 North" from the projection's central longitude and south flag.
std::string FormatUTMZoneName(const CProjection& projection);
// Where a type suits mapping, with the closing caution; "Unknown." alone
// for codes outside 0..28.
std::string SuitabilityTextOf(int type);
void SuitabilityText(CWnd* control, int type);
// The datum code into the projection; a code the library knows loads its
// record with its ellipsoid's axis and flattening. Code 0 enables the
// Custom button (and turns a scale factor of 0 into 1), others disable it.
void SelectDatum(CWnd* customButton, CProjection* projection, int code);
// Selects the entry whose item data is `code`; false (nothing selected)
// when none has it.
bool SelectComboItemData(CComboBox* combo, int code);

// The controls of one projection chooser (555 or one side of 616).
struct ProjectionChoiceIds {
  int projection = 101, settings = 102, zoneLabel = 127, zone = 126, datumLabel = 103, datum = 104, custom = 105,
      datumCheck = 106, suitability = 107, unitsLabel = 110, units = 111;
};

// The state and behaviour of one projection chooser: the projection being
// edited, one parameter record per type so that switching types keeps what
// was typed for each, the datum conversion flag and the data units.
class ProjectionChoice {
 public:
  ProjectionChoice();

  ProjectionChoiceIds ids;
  CProjection projection;
  bool applyDatum = false;
  ProjectionParams perType[kProjectionTypeCount];
  bool withUnknown = false;
  bool unitsHidden = true;
  int units = 14;
  GRECT limits{};
  bool limitsKnown = false;
  // The Settings dialog offers Compute From Map Limits (when limits are known).
  bool offerCompute = true;
  // A user's change of type derives the new type's centre from the limits.
  bool autoComputeFromLimits = false;

  // Selects the projection's type (false when its name is not in the
  // combo: the caller cancels), the datum check and the units controls.
  bool SelectCurrentProjection(CWnd* dialog);
  void OnProjectionTypeChanged(CWnd* dialog, bool initialising);
  void OnDatumChanged(CWnd* dialog);
  void OnDatumCheck(CWnd* dialog);
  void OnSettings(CWnd* dialog);
  void OnCustom(CWnd* dialog);
  // The confirmed selection into `projection`, `applyDatum` and `units`.
  void SaveProjectionSelection(CWnd* dialog);
  // True when the command was one of the chooser's.
  bool HandleCommand(CWnd* dialog, int id, int code);

 private:
  void ShowUnits(CWnd* dialog, bool show);
};

class CMapProjectionDlg : public CLXDialog {
 public:
  explicit CMapProjectionDlg(CWnd* parent = nullptr);

  ProjectionChoice choice;
  CString caption = "Map Projection";
  CString infoLine1, infoLine2;
  bool hideApply = false, hideSettings = false, hideLimits = false;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  // Saves the selection and converts the current document; the dialog stays.
  void OnApply();
};

// The projection page of property sheets (template 555): the chooser of
// the Map Projection dialog without its own OK, Cancel and Apply, and with
// the map limits hidden unless the owner shows them. The owner sets
// `choice.projection` (and `choice.withUnknown`, `choice.limits`,
// `choice.unitsHidden`, `choice.units`) before the sheet opens; when the
// sheet takes the page's data on OK the selection is saved, and the owner
// reads `choice.projection`, `choice.applyDatum` and `choice.units`. A
// projection whose type is missing from the list cancels the sheet.
class CProjectionPage : public CPropertyPage {
 public:
  CProjectionPage();

  ProjectionChoice choice;
  CString infoLine1, infoLine2;
  bool hideSettings = false, hideLimits = true;
  // False once the page found the projection's type missing from its list.
  bool valid = true;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnApply() override;
};

// The editable parameter list of 556: clicks on the Yes/No rows only mark
// them, a double click there toggles them through the owner.
class CProjectionParamList : public CEditListCtrl {
 public:
  bool (*isToggleRow)(void* owner, int row) = nullptr;
  void (*toggleRow)(void* owner, int row) = nullptr;
  void* owner = nullptr;
  void OnLButtonDown(UINT nFlags, POINT point);
  void OnLButtonDblClk(UINT nFlags, POINT point);
  DECLARE_MESSAGE_MAP()
};

// The ellipsoid group shared by 556 and 557.
struct EllipsoidControlIds {
  int combo, major, minorRadio, minor, flattenRadio, flattenLabel, inverseFlattening;
};

class CProjectionSettingsDlg : public CLXDialog {
 public:
  explicit CProjectionSettingsDlg(CWnd* parent = nullptr);

  ProjectionParams params;
  GRECT limits{};
  bool limitsKnown = false;
  bool hideCompute = false;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  // The list back into params; false (with the cell's message) on a bad cell.
  bool ReadRows();
  // Type 12's Yes/No rows: row 3 switches the form (keeping the other rows'
  // values), rows 8 and 9 of the azimuthal form flip their flags.
  void ToggleRow(int row);
  bool IsToggleRow(int row) const;
  CProjectionParamList m_list;

 private:
  void BuildRows();
  void WriteValues();
};

class CCustomDatumDlg : public CLXDialog {
 public:
  explicit CCustomDatumDlg(CWnd* parent = nullptr);

  DatumParams datum;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  CEditListCtrl m_list;

 private:
  void FillRows();
};

// Command 1098: converts the current document to the projection chosen in
// the Map Projection dialog, one undo step. A document without a coordinate
// system reports 5094 and opens nothing. False when nothing was converted.
bool OnConvertProjection();
// Registers the command with the map views and the conversion's graticule
// entry (RecomputeGraticuleAfterConversion).
void InstallProjectionCommands();
void RecomputeGraticuleAfterConversion();
