// "Modify Projection Settings" (556) and "Custom Datum Definition" (557):
// a projection type's parameters and a user datum in editable lists, each
// with the same ellipsoid group.
#include <cmath>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "core/Messages.h"
#include "reproject/ProjectionDialogs.h"
#include "shell/DialogHelpers.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace {

// Nine significant digits are printed, so a radius of 6356752.31424518 appears as 6356752.31. The
// stored double keeps its full precision until a box or cell is read back.
std::string Number(double v) { return lxwin::CrtFormat("%.9lG", v); }

CComboBox* Combo(CWnd* dialog, int id) { return static_cast<CComboBox*>(dialog->GetDlgItem(id)); }

void Enable(CWnd* dialog, int id, bool enable)
{
  // An id with no control in the dialog is passed over, so callers can loop over a group of ids
  // without testing them first.
  if (CWnd* w = dialog->GetDlgItem(id))
    w->EnableWindow(enable);
}

void ListColumns(CEditListCtrl& list, int valueWidth, int labelWidth)
{
  const char* headers[2] = {"Setting", "Value"};
  const int widths[2] = {labelWidth, valueWidth};
  list.InsertColumns(headers, widths, 2);
}

// --- The ellipsoid group ----------------------------------------------------

struct EllipsoidFields {
  // The pointers lead straight into the dialog's own record, so a change in the ellipsoid group is
  // stored there at once and does not wait for OK. Code 0 means user-defined.
  int32_t* code;
  double* major;
  double* flattening;
};

void DisableInverseFlattening(CWnd* d, const EllipsoidControlIds& ids)
{
  // Used when the flattening is 0: its inverse would be a division by zero, so the box is emptied
  // and the radio button that opens it is locked as well.
  d->SetDlgItemText(ids.inverseFlattening, "");
  for (int id : {ids.inverseFlattening, ids.flattenRadio, ids.flattenLabel})
    Enable(d, id, false);
}

void ShowEllipsoidValues(CWnd* d, const EllipsoidControlIds& ids, EllipsoidFields e)
{
  // Both ends are valid: 0 is the user-defined entry, so the named ellipsoids run from 1 up to and
  // including kEllipsoidCount.
  if (*e.code < 0 || *e.code > ZORide::kEllipsoidCount) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // A named ellipsoid overwrites both stored values. A user-defined one keeps its own, except that
  // a radius below 1000, such as the 0 of an unset record, becomes the WGS84 radius. 1000 is also
  // the limit handed to the check of the major axis box.
  if (*e.code != 0) {
    *e.major = ZORide::EllipsoidRadius(*e.code);
    *e.flattening = ZORide::EllipsoidFlattening(*e.code);
  } else if (*e.major < 1000) {
    *e.major = kWGS84Radius;
  }
  d->SetDlgItemText(ids.major, Number(*e.major).c_str());
  // The minor axis is not stored but derived from the other two: 6000000 with a flattening of 0.01
  // gives 5940000.
  d->SetDlgItemText(ids.minor, Number((1 - *e.flattening) * *e.major).c_str());
  if (*e.flattening == 0) {
    DisableInverseFlattening(d, ids);
  } else {
    d->SetDlgItemText(ids.inverseFlattening, Number(1 / *e.flattening).c_str());
    Enable(d, ids.flattenRadio, *e.code == 0);
  }
}

// The combo's choice: a user-defined ellipsoid opens the axis edits with the
// minor axis as the one typed; a named one shows its values, locked.
void OnEllipsoidChanged(CWnd* d, const EllipsoidControlIds& ids, EllipsoidFields e)
{
  CComboBox* combo = Combo(d, ids.combo);
  const int sel = combo->GetCurSel();
  // Without a selection GetCurSel returns -1, and the stored code stays in force.
  if (sel >= 0)
    *e.code = static_cast<int32_t>(static_cast<intptr_t>(combo->GetItemData(sel)));
  const bool user = *e.code == 0;
  for (int id : {ids.major, ids.minorRadio, ids.minor, ids.flattenRadio, ids.flattenLabel})
    Enable(d, id, user);
  // The inverse flattening box starts locked even for a user-defined ellipsoid, because the minor
  // axis radio button is the one checked below.
  Enable(d, ids.inverseFlattening, false);
  if (user)
    d->CheckRadioButton(ids.minorRadio, ids.flattenRadio, ids.minorRadio);
  // This comes last because it may lock the flattening radio button again: a user-defined sphere
  // has no inverse flattening, though the loop above has just enabled the button.
  ShowEllipsoidValues(d, ids, e);
}

void SelectEllipsoid(CWnd* d, const EllipsoidControlIds& ids, EllipsoidFields e)
{
  // A selection made from code raises no CBN_SELCHANGE, so the change handler is called directly
  // to bring the boxes into line.
  SelectComboItemData(Combo(d, ids.combo), *e.code);
  OnEllipsoidChanged(d, ids, e);
}

// An axis edit lost the focus: checked, then the other values follow.
// True when the command was one of the group's.
bool HandleEllipsoidCommand(CWnd* d, const EllipsoidControlIds& ids, EllipsoidFields e, int id, int code)
{
  if (id == ids.combo && code == CBN_SELCHANGE) {
    OnEllipsoidChanged(d, ids, e);
    return true;
  }
  // The radio buttons decide which of the two boxes can be typed in. The stored values stay as
  // they are, since both boxes describe the same flattening.
  if ((id == ids.minorRadio || id == ids.flattenRadio) && code == BN_CLICKED) {
    const bool minor = id == ids.minorRadio;
    Enable(d, ids.minor, minor);
    Enable(d, ids.inverseFlattening, !minor);
    Enable(d, ids.flattenLabel, !minor);
    return true;
  }
  // The boxes of a named ellipsoid are locked and their values come from the library, so a lost
  // focus is acted on for code 0 alone.
  if (code != EN_KILLFOCUS || *e.code != 0)
    return false;
  double v = 0;
  // Worked out before the major axis is replaced, because the new radius is compared with the old
  // minor axis.
  const double minorAxis = (1 - *e.flattening) * *e.major;
  if (id == ids.major) {
    // A rejected entry still returns true, as the command belonged to the group, and the stored
    // radius is left unchanged.
    if (!GetDlgItemDouble(d, id, v, 2, 1000, 0))
      return true;
    *e.major = v;
    // A new major axis normally keeps the flattening and moves the minor axis. With 6000000 and
    // 0.01 the old minor axis is 5940000: typing 5950000 gives a minor axis of 5890500, while
    // typing 5900000 falls below 5940000 and turns the ellipsoid into a sphere.
    if (v < minorAxis) {
      *e.flattening = 0;
      DisableInverseFlattening(d, ids);
    }
    d->SetDlgItemText(ids.minor, Number((1 - *e.flattening) * *e.major).c_str());
    return true;
  }
  if (id == ids.minor) {
    // The limits run from a hundredth of the major axis up to the major axis itself, so the
    // flattening computed below lies between 0 and 0.99.
    if (!GetDlgItemDouble(d, id, v, 4, *e.major / 100, *e.major))
      return true;
    // Equal axes mean a flattening of 0, which has to take this branch because the other one
    // divides by it.
    if (v == *e.major) {
      *e.flattening = 0;
      DisableInverseFlattening(d, ids);
    } else {
      *e.flattening = 1 - v / *e.major;
      Enable(d, ids.flattenRadio, true);
      d->SetDlgItemText(ids.inverseFlattening, Number(1 / *e.flattening).c_str());
    }
    return true;
  }
  if (id == ids.inverseFlattening) {
    // The limit 1.010101 matches that of the minor axis box: 1 / 1.010101 is about 0.99, which
    // leaves a minor axis of about a hundredth of the major one.
    if (!GetDlgItemDouble(d, id, v, 2, 1.010101, 0))
      return true;
    *e.flattening = 1 / v;
    d->SetDlgItemText(ids.minor, Number((1 - *e.flattening) * *e.major).c_str());
    return true;
  }
  return false;
}

// The two dialogs share the group's code and differ in their control ids, so the order of the
// numbers must follow the members of EllipsoidControlIds.
const EllipsoidControlIds kSettingsEllipsoid{103, 104, 105, 106, 107, 109, 108};
const EllipsoidControlIds kDatumEllipsoid{1048, 1014, 1049, 1015, 1050, 1182, 1016};

// --- Rows of a projection type ---------------------------------------------

enum RowKind { ROW_NUMBER, ROW_AZIMUTHAL, ROW_CARTESIAN, ROW_OFFSET };

// One line of the list. A number row names its member of ProjectionParams; the Yes/No rows have a
// null field and are resolved from their kind by FlagOf, so the kind must be checked before the
// field is used.
struct ParamRow {
  const char* label;
  double ProjectionParams::*field;
  RowKind kind;
};

using P = ProjectionParams;

// The rows the settings list shows for the record's type; false for the
// types that have no parameter dialog.
bool ParamRowsOf(const ProjectionParams& p, std::vector<ParamRow>* rows)
{
  rows->clear();
  const int type = p.type;
  // The range test guards the switch below, whose default branch would otherwise accept an unknown
  // type and give it three rows.
  if (type == 0 || type == 9 || type == 10 || type < 0 || type >= kProjectionTypeCount)
    return false;
  // UTM succeeds with an empty list. That differs from false, on which BuildRows throws.
  if (type == kProjUTM)
    return true;
  // Scale has to stay the first row, since RowCheck recognises it by index 0.
  const auto add = [&](const char* label, double P::*field) { rows->push_back({label, field, ROW_NUMBER}); };
  add("Scale", &P::scale);
  add("False Easting(m)", &P::falseEasting);
  add("False Northing(m)", &P::falseNorthing);
  switch (type) {
    case 1: case 7: case 11: case 16:
      add("Central Longitude", &P::centralLon);
      add("Central Latitude", &P::centralLat);
      break;
    case 2: case 5: case 26:
      add("Longitude Origin", &P::centralLon);
      add("Latitude Origin", &P::centralLat);
      add("Standard Parallel 1", &P::latOf1stPt);
      add("Standard Parallel 2", &P::latOf2ndPt);
      break;
    case 3: case 8: case 15: case 19: case 22: case 23: case 24:
      add("Central Meridian", &P::centralLon);
      break;
    case 6: case 17: case 18:
      add("Central Scale Factor", &P::centralScaleFactor);
      add("Central Longitude", &P::centralLon);
      add("Central Latitude", &P::centralLat);
      break;
    case 12:
      // This flag is row 3, after the three common rows, and IsToggleRow relies on that number. It
      // also decides which rows follow: the azimuthal form has 10 in total, the two-point form 9.
      rows->push_back({"Use Azimuthal Form", nullptr, ROW_AZIMUTHAL});
      add("Central Scale factor", &P::centralScaleFactor);
      if (p.useAzimuthalForm) {
        // The azimuthal form keeps its central longitude in lonOf1stPt, the same member that the
        // two-point form shows as the longitude of the first point.
        add("Central Longitude", &P::lonOf1stPt);
        add("Central Latitude", &P::centralLat);
        add("Azimuth (\xC2\xB0)", &P::azimuthDegrees);
        // These two flags land on rows 8 and 9, the numbers IsToggleRow tests for. A row added
        // above them would have to be counted there too.
        rows->push_back({"Convert to Cartesian Coord", nullptr, ROW_CARTESIAN});
        rows->push_back({"Apply Offset", nullptr, ROW_OFFSET});
      } else {
        add("Longitude of 1st Point", &P::lonOf1stPt);
        add("Latitude of 1st Point", &P::latOf1stPt);
        add("Longitude of 2nd Point", &P::lonOf2ndPt);
        add("Latitude of 2nd Point", &P::latOf2ndPt);
      }
      break;
    case 13: case 20: case 21: case 27: case 28:
      add("Central Meridian", &P::centralLon);
      add("Standard Parallel", &P::latOf1stPt);
      break;
    case 25:
      add("Central Scale factor", &P::centralScaleFactor);
      add("Longitude of 1st Point", &P::lonOf1stPt);
      add("Latitude of 1st Point", &P::latOf1stPt);
      add("Longitude of 2nd Point", &P::lonOf2ndPt);
      add("Latitude of 2nd Point", &P::latOf2ndPt);
      break;
    default:  // 14: the first three only
      break;
  }
  return true;
}

// Returns a pointer into the given record, so the same lookup serves for reading a flag and for
// setting it. Null marks a number row.
BYTE* FlagOf(ProjectionParams& p, RowKind kind)
{
  switch (kind) {
    case ROW_AZIMUTHAL: return &p.useAzimuthalForm;
    case ROW_CARTESIAN: return &p.cartesianCoord;
    case ROW_OFFSET: return &p.applyOffset;
    default: return nullptr;
  }
}

std::string RowText(ProjectionParams& p, const ParamRow& row)
{
  if (BYTE* flag = FlagOf(p, row.kind))
    return *flag ? "Yes" : "No";
  return Number(p.*row.field);
}

// The check of a number row: kind and limits of the message helpers.
void RowCheck(int type, const ParamRow& row, int index, int* kind, double* low, double* high)
{
  *kind = 0;
  *low = *high = 0;
  // Index 0 is the Scale row. It shares its check with the central scale factor and with the
  // standard parallel of type 21; rows that match neither branch keep kind 0 with both limits at
  // 0.
  if (index == 0 || (row.field == &P::centralScaleFactor &&
                     (type == 6 || type == 12 || type == 17 || type == 18 || type == 25)) ||
      (type == 21 && row.field == &P::latOf1stPt)) {
    *kind = 10;
  } else if (type == 1 && row.field == &P::centralLat) {
    *kind = 7;
    *low = -90;
    *high = 90;
  }
}

// The list holds plain function pointers, so the dialog travels as a void pointer and is cast back
// here. The owner must therefore be a CProjectionSettingsDlg.
void OnParamListDblClk(void* owner, int row) { static_cast<CProjectionSettingsDlg*>(owner)->ToggleRow(row); }
bool IsParamToggleRow(void* owner, int row) { return static_cast<CProjectionSettingsDlg*>(owner)->IsToggleRow(row); }

}  // namespace

// --- The parameter list -----------------------------------------------------

BEGIN_MESSAGE_MAP(CProjectionParamList, CEditListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CProjectionParamList::OnLButtonDown(UINT nFlags, POINT point)
{
  int column = -1;
  const int row = HitTestCell(point, column);
  // A Yes/No row is focused and marked without passing the click to the base class. The column is
  // not tested, so a click on the label counts as well.
  if (row >= 0 && isToggleRow && isToggleRow(owner, row)) {
    SetFocus();
    SetMarkedRow(row);
    return;
  }
  CEditListCtrl::OnLButtonDown(nFlags, point);
}

void CProjectionParamList::OnLButtonDblClk(UINT, POINT point)
{
  int column = -1;
  const int row = HitTestCell(point, column);
  // A double click on a number row ends here without effect, because the base handler is not
  // called.
  if (row >= 0 && isToggleRow && isToggleRow(owner, row) && toggleRow)
    toggleRow(owner, row);
}

// --- CProjectionSettingsDlg -------------------------------------------------

CProjectionSettingsDlg::CProjectionSettingsDlg(CWnd* parent) : CLXDialog(556, parent)
{
  // The list is a member of the dialog, so the owner pointer stays valid for as long as the list
  // can call back.
  m_list.owner = this;
  m_list.isToggleRow = IsParamToggleRow;
  m_list.toggleRow = OnParamListDblClk;
}

void CProjectionSettingsDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, 101, m_list); }

bool CProjectionSettingsDlg::IsToggleRow(int row) const
{
  // Row 3 is the form switch. Rows 8 and 9 are flags in the azimuthal form alone; in the two-point
  // form row 8 is a latitude and row 9 does not exist.
  return params.type == kProjHotine && (row == 3 || (params.useAzimuthalForm && (row == 8 || row == 9)));
}

void CProjectionSettingsDlg::BuildRows()
{
  std::vector<ParamRow> rows;
  if (!ParamRowsOf(params, &rows)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_list.DeleteAllItems();
  LVITEM item{};
  for (size_t i = 0; i < rows.size(); ++i)
    m_list.AddRow2(item, rows[i].label, RowText(params, rows[i]).c_str(), static_cast<int>(i));
}

void CProjectionSettingsDlg::WriteValues()
{
  std::vector<ParamRow> rows;
  ParamRowsOf(params, &rows);
  // New values can also change the form, and the row count reveals it: 10 rows in the azimuthal
  // form against 9 in the other. The list is then rebuilt to get the right labels; otherwise the
  // value column alone is rewritten.
  if (static_cast<int>(rows.size()) != m_list.GetItemCount()) {
    BuildRows();
  } else {
    for (size_t i = 0; i < rows.size(); ++i)
      m_list.SetItemText(static_cast<int>(i), 1, RowText(params, rows[i]).c_str());
  }
  SelectEllipsoid(this, kSettingsEllipsoid, {&params.ellipsoid, &params.majorRadius, &params.flattening});
}

BOOL CProjectionSettingsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // The button computes parameters from the map limits, so it is of no use without them. It is
  // disabled as well as hidden, which also stops its keyboard shortcut.
  if (!limitsKnown || hideCompute) {
    Enable(this, 110, false);
    GetDlgItem(110)->ShowWindow(SW_HIDE);
  }
  char name[80] = "";
  ZORide::ProjGetProjectionInfo(params.type, name);
  SetDlgItemText(100, name);
  ListColumns(m_list, 16, 20);
  BuildRows();
  FillEllipsoidCombo(Combo(this, kSettingsEllipsoid.combo));
  SelectEllipsoid(this, kSettingsEllipsoid, {&params.ellipsoid, &params.majorRadius, &params.flattening});
  return TRUE;
}

bool CProjectionSettingsDlg::ReadRows()
{
  std::vector<ParamRow> rows;
  ParamRowsOf(params, &rows);
  if (static_cast<int>(rows.size()) != m_list.GetItemCount()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The cells are read into a copy, so a bad value in a later row leaves params as it was. The
  // copy also carries over the ellipsoid values, which are not in the list.
  ProjectionParams read = params;
  int parallel1 = -1, parallel2 = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i);
    if (BYTE* flag = FlagOf(read, rows[i].kind)) {
      *flag = m_list.GetItemText(r, 1) == "Yes" ? 1 : 0;
      continue;
    }
    int kind = 0;
    double low = 0, high = 0, v = 0;
    RowCheck(read.type, rows[i], r, &kind, &low, &high);
    if (!m_list.GetCellDouble(r, 1, v, kind, low, high))
      return false;
    read.*rows[i].field = v;
    if (rows[i].field == &P::latOf1stPt)
      parallel1 = r;
    if (rows[i].field == &P::latOf2ndPt)
      parallel2 = r;
  }
  if (parallel1 >= 0 && parallel2 >= 0) {
    // For types 2 and 26 the parallels may not cancel out: 30 and -30 are refused, 30 and 30 pass.
    // Type 5 below refuses equal ones instead. Both errors point at the second parallel's cell.
    if ((read.type == 2 || read.type == 26) && read.latOf1stPt + read.latOf2ndPt == 0)
      return ReportListCellError(&m_list, parallel2, 1, 5053);
    if (read.type == 5 && read.latOf1stPt == read.latOf2ndPt)
      return ReportListCellError(&m_list, parallel2, 1, 5054);
  }
  params = read;
  return true;
}

void CProjectionSettingsDlg::ToggleRow(int row)
{
  if (!IsToggleRow(row))
    return;
  if (row == 3) {
    // Rebuilding the list discards its cells, so the typed values are stored first. If one of them
    // is invalid, the form stays as it is.
    if (!ReadRows())
      return;
    params.useAzimuthalForm = params.useAzimuthalForm ? 0 : 1;
    BuildRows();
    return;
  }
  // The other flags change in the cell alone; ReadRows carries them into params later.
  m_list.SetItemText(row, 1, m_list.GetItemText(row, 1) == "Yes" ? "No" : "Yes");
}

BOOL CProjectionSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (HandleEllipsoidCommand(this, kSettingsEllipsoid, {&params.ellipsoid, &params.majorRadius, &params.flattening},
                             id, code))
    return TRUE;
  if (id == 102 && code == BN_CLICKED) {
    // The defaults replace the record and then the whole value column, so values typed in the list
    // but not yet read are dropped.
    LoadProjectionDefaults(&params, params.type);
    WriteValues();
    return TRUE;
  }
  if (id == 110 && code == BN_CLICKED) {
    ComputeFromMapLimits(&params, params.type, limits);
    WriteValues();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CProjectionSettingsDlg::OnOK()
{
  if (!ReadRows())
    return;
  ZORide::PROJDATA lib{};
  params.ToLibraryRecord(&lib);
  // ReadRows has already stored the values at this point. A failed library check keeps the dialog
  // open, and nothing is saved as the default for this type.
  if (ZORide::ProjCheckParams(lib, nullptr, true) != 0)
    return;
  SaveProjectionDefaults(params, params.type);
  CLXDialog::OnOK();
}

// --- CCustomDatumDlg --------------------------------------------------------

namespace {

struct DatumRow {
  const char* label;
  double DatumParams::*field;
};

using D = DatumParams;
const DatumRow kMolodenskyRows[] = {{"Delta X(meters)", &D::deltaX},
                                    {"Delta Y(meters)", &D::deltaY},
                                    {"Delta Z(meters)", &D::deltaZ},
                                    {"PM Shift(dec.deg)", &D::pmShift}};
const DatumRow kBursaWolfRows[] = {{"Delta X(meters)", &D::deltaX},     {"Delta Y(meters)", &D::deltaY},
                                   {"Delta Z(meters)", &D::deltaZ},     {"X Rotation(arc sec)", &D::xRotation},
                                   {"Y Rotation(arc sec)", &D::yRotation}, {"Z Rotation(arc sec)", &D::zRotation},
                                   {"Scale Factor", &D::scaleFactor},   {"PM Shift(dec.deg)", &D::pmShift}};
const char* const kMethods[] = {"Molodensky", "Bursa/Wolfe", "Not Applicable"};
// Indexed by the position in kMethods and reversed by IndexOfMethod, so the three must change
// together. Method 2, for example, is index 1, "Bursa/Wolfe".
constexpr int kMethodOfIndex[] = {3, 2, 0};

// An unknown method gives -1, which leaves the combo without a selection and, through RowsOfIndex,
// the list without rows.
int IndexOfMethod(int method) { return method == 3 ? 0 : method == 2 ? 1 : method == 0 ? 2 : -1; }

// The rows of the method at a combo index (none for "Not Applicable").
std::pair<const DatumRow*, int> RowsOfIndex(int index)
{
  // The counts are written out by hand and must match the lengths of the two arrays.
  if (index == 0)
    return {kMolodenskyRows, 4};
  if (index == 1)
    return {kBursaWolfRows, 8};
  return {nullptr, 0};
}

}  // namespace

CCustomDatumDlg::CCustomDatumDlg(CWnd* parent) : CLXDialog(557, parent) {}

void CCustomDatumDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, 1181, m_list); }

void CCustomDatumDlg::FillRows()
{
  m_list.DeleteAllItems();
  // The rows follow the combo and not datum.method, so the selection has to be set before this is
  // called.
  const auto rows = RowsOfIndex(Combo(this, 1044)->GetCurSel());
  LVITEM item{};
  for (int i = 0; i < rows.second; ++i)
    m_list.AddRow2(item, rows.first[i].label, Number(datum.*rows.first[i].field).c_str(), i);
}

BOOL CCustomDatumDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  ListColumns(m_list, 18, 18);
  FillEllipsoidCombo(Combo(this, kDatumEllipsoid.combo));
  CComboBox* method = Combo(this, 1044);
  method->ResetContent();
  for (const char* m : kMethods)
    method->AddString(m);
  method->SetCurSel(IndexOfMethod(datum.method));
  FillRows();
  SelectEllipsoid(this, kDatumEllipsoid, {&datum.ellipsoid, &datum.majorRadius, &datum.flattening});
  return TRUE;
}

BOOL CCustomDatumDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (HandleEllipsoidCommand(this, kDatumEllipsoid, {&datum.ellipsoid, &datum.majorRadius, &datum.flattening}, id,
                             code))
    return TRUE;
  if (id == 1044 && code == CBN_SELCHANGE) {
    const int index = Combo(this, 1044)->GetCurSel();
    // The method is stored right away, whereas the list's numbers are read back at OK. FillRows
    // therefore shows the values held in datum for the new method.
    if (index >= 0 && index < 3)
      datum.method = kMethodOfIndex[index];
    FillRows();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CCustomDatumDlg::OnOK()
{
  const int index = Combo(this, 1044)->GetCurSel();
  const auto rows = RowsOfIndex(index);
  if (rows.first) {
    if (m_list.GetItemCount() != rows.second) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    // A copy again, so that one invalid cell leaves the whole datum unchanged and the dialog open.
    // "Not Applicable" has no rows and skips this block.
    DatumParams read = datum;
    for (int i = 0; i < rows.second; ++i) {
      const bool scale = rows.first[i].field == &D::scaleFactor;
      double v = 0;
      if (!m_list.GetCellDouble(i, 1, v, scale ? 10 : 0, 0, 0))
        return;
      read.*rows.first[i].field = v;
    }
    datum = read;
  }
  CLXDialog::OnOK();
}
