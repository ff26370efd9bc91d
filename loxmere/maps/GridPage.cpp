// The "Gridding" page and the road to the methods' option dialogs.
#include "maps/GridPage.h"

#include <cstring>
#include <string>

#include "vazudur2/ExportFileDlg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "maps/GridDriver.h"
#include "maps/GridMethodDlgs.h"
#include "meshcraft/Data.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileDialogs.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"

namespace {

enum : int {
  IDC_METHOD = 2147, IDC_ADVANCED = 2148, IDC_COLUMNS = 2139, IDC_COLUMNSPIN = 2140, IDC_ROWS = 2144,
  IDC_ROWSPIN = 2145, IDC_OUTPUT = 2337, IDC_ALLLAYERS = 116, IDC_KEEP = 117,
};
// These limits hold for columns and rows alike: the arrows' range, the check of the edits and the
// clamp in ReadCounts use the same pair, so a change here moves all three together.
constexpr int kMinNodes = 2, kMaxNodes = 10000;

// The index is the method number kept in the block. The combo's position is stored as the method
// without translation, so the order must match the GRID_METHOD_ values. The border colour entry
// must stay last, because OnInitDialog hides it just by filling 12 names instead of 13.
const char* const kMethodNames[13] = {"Data Metrics",
                                      "Inverse Distance to a Power",
                                      "Kriging",
                                      "Local Polynomial",
                                      "Minimum Curvature",
                                      "Modified Shepard's Method",
                                      "Moving Average",
                                      "Natural Neighbor",
                                      "Nearest Neighbor",
                                      "Polynomial Regression",
                                      "Radial Basis Function",
                                      "Triangulation with Linear Interpolation",
                                      "Triangulation with Border Color Interpolation"};

// Methods with an options dialog: every one but the border colours.
bool HasOptionsDialog(int method) { return method >= GRID_METHOD_DATA_METRICS && method < GRID_METHOD_BORDER_COLOR; }

}  // namespace

// Decides whether flag3 may ask for a triangles file. The Save dialog's controls, its OK and
// CheckGridOutputFiles all go by this one test.
bool TrianglesOfferedFor(int method)
{
  return method == GRID_METHOD_NATURAL_NEIGHBOR || method == GRID_METHOD_TRIANGULATION ||
         method == GRID_METHOD_BORDER_COLOR;
}

// A number outside 0 to 12 gives an empty string, not null, so the result can be used as text
// directly.
const char* GridMethodName(int method) { return method >= 0 && method <= 12 ? kMethodNames[method] : ""; }

CGridPage::CGridPage(int ownerKind) : CPropertyPage(660), m_owner(ownerKind) {}

// The page keeps both pointers and edits the block in place, so they must outlive it. The block
// has to be set before the page is created, as OnInitDialog uses it unchecked. The data may be
// null, in which case the options button is greyed.
void CGridPage::SetBlock(GridSource* block, grd::CData* data)
{
  m_block = block;
  m_data = data;
}

BOOL CGridPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GridSource& b = *m_block;
  // flag2 asks for a grid file and flag3 for a triangles file. Both start off here and are raised
  // by CSaveGridsDlg::OnOK for the length of its own run.
  b.flag2 = 0;
  b.flag3 = 0;
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD));
  const int count = m_allowMethod12 ? 13 : 12;
  // A stored method that the list doesn't show falls back to Kriging. With method 12 not allowed,
  // count is 12, so a block holding 12 is changed, while 11 is kept.
  if (b.method < 0 || b.method >= count) b.method = GRID_METHOD_KRIGING;
  FillComboBox(combo, kMethodNames, count, b.method);
  for (int id : {IDC_COLUMNSPIN, IDC_ROWSPIN}) static_cast<CSpinButtonCtrl*>(GetDlgItem(id))->SetRange32(kMinNodes, kMaxNodes);
  // Must be set before the OnCommand call below, which uses it up: that first selection change
  // then sets the controls without telling the owner that the data changed.
  m_firstSelection = true;
  UpdateData(FALSE);
  OnCommand(MAKEWPARAM(IDC_METHOD, CBN_SELCHANGE), 0);
  return TRUE;
}

// The options need at least three active data points. The border colour method has no options
// dialog and takes no node counts, so for it the count controls are greyed too.
void CGridPage::Enable()
{
  const int method = m_block->method;
  const bool enough = m_data && m_data->nActive() >= 3;
  GetDlgItem(IDC_ADVANCED)->EnableWindow(enough && method != GRID_METHOD_BORDER_COLOR && HasOptionsDialog(method));
  for (int id : {IDC_COLUMNS, IDC_COLUMNSPIN, IDC_ROWS, IDC_ROWSPIN})
    GetDlgItem(id)->EnableWindow(method != GRID_METHOD_BORDER_COLOR);
}

// Marks the block as changed even when no callback is installed. A new method passes true for both
// arguments, a change of the layers used passes true for dataChanged only, and new counts or
// options pass false for both.
void CGridPage::Notify(bool dataChanged, bool refilter)
{
  m_block->flag5 = 1;
  if (m_onOptionsChanged) m_onOptionsChanged(dataChanged, refilter);
}

void CGridPage::DoDataExchange(CDataExchange* pDX)
{
  GridSource& b = *m_block;
  if (!pDX->m_bSaveAndValidate) {
    CheckDlgButton(IDC_ALLLAYERS, b.allLayers ? 1 : 0);
    CheckDlgButton(IDC_KEEP, b.flag4 ? 1 : 0);
    SetDlgItemIntSigned(this, IDC_COLUMNS, b.columns);
    SetDlgItemIntSigned(this, IDC_ROWS, b.rows);
    if (m_onPageChange) m_onPageChange(2);
    Enable();
    return;
  }
  // Both counts are read into locals, and the block is written only after every check has passed.
  // Fail() leaves by an exception, so a bad row count can't leave a new column count behind.
  unsigned columns = 0, rows = 0;
  if (!GetDlgItemRounded(this, IDC_COLUMNS, columns, 4, kMinNodes, kMaxNodes)) {
    pDX->PrepareEditCtrl(IDC_COLUMNS);
    pDX->Fail();
  }
  if (!GetDlgItemRounded(this, IDC_ROWS, rows, 4, kMinNodes, kMaxNodes)) {
    pDX->PrepareEditCtrl(IDC_ROWS);
    pDX->Fail();
  }
  // Minimum curvature needs at least 4 nodes each way, though the general limit is 2. The smaller
  // count is the one reported: 3 columns by 10 rows puts the focus on the columns, and a tie such
  // as 3 by 3 does so as well.
  if (b.method == GRID_METHOD_MINIMUM_CURVATURE && std::min(columns, rows) < 4) {
    const int id = columns <= rows ? IDC_COLUMNS : IDC_ROWS;
    ReportControlError(GetSafeHwnd(), id, 5242);
    pDX->PrepareEditCtrl(id);
    pDX->Fail();
  }
  // The comparison has to come before the block is written, otherwise the owner would never be
  // told of a change.
  const bool changed = static_cast<int>(columns) != b.columns || static_cast<int>(rows) != b.rows;
  b.columns = static_cast<int>(columns);
  b.rows = static_cast<int>(rows);
  if (changed) Notify(false, false);
}

// The forgiving way to read the counts: where DoDataExchange fails, this keeps the block's old
// value for the edit that couldn't be read and goes on. With checked it reads with the same kind,
// 4, as DoDataExchange; otherwise it uses kind 0.
void CGridPage::ReadCounts(bool checked)
{
  GridSource& b = *m_block;
  unsigned columns = static_cast<unsigned>(b.columns), rows = static_cast<unsigned>(b.rows);
  const int kind = checked ? 4 : 0;
  if (!GetDlgItemRounded(this, IDC_COLUMNS, columns, kind, kMinNodes, kMaxNodes)) columns = static_cast<unsigned>(b.columns);
  if (!GetDlgItemRounded(this, IDC_ROWS, rows, kind, kMinNodes, kMaxNodes)) rows = static_cast<unsigned>(b.rows);
  // The clamp covers the block's own values as well as those read. If the block holds 0 columns
  // and the edit can't be read, 0 becomes 2, which differs from the block and is therefore stored
  // and notified.
  columns = std::clamp<unsigned>(columns, kMinNodes, kMaxNodes);
  rows = std::clamp<unsigned>(rows, kMinNodes, kMaxNodes);
  if (static_cast<int>(columns) == b.columns && static_cast<int>(rows) == b.rows) return;
  b.columns = static_cast<int>(columns);
  b.rows = static_cast<int>(rows);
  Notify(false, false);
}

// The counts are taken before the base class runs its own exchange through DoDataExchange. By then
// the block already agrees with the edits, so the owner isn't notified a second time for the same
// change.
BOOL CGridPage::OnKillActive()
{
  ReadCounts(false);
  return CPropertyPage::OnKillActive();
}

BOOL CGridPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  GridSource& b = *m_block;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_METHOD && code == CBN_SELCHANGE) {
    // GetCurSel gives -1 when nothing is selected; the block then keeps its method, and no change
    // is reported.
    const int method = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD))->GetCurSel();
    const bool changed = method >= 0 && method != b.method;
    if (method >= 0) b.method = method;
    Enable();
    // The call made by OnInitDialog ends here without a notification; later calls report only a
    // method that differs from the previous one.
    if (m_firstSelection) m_firstSelection = false;
    else if (changed) Notify(true, true);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_ALLLAYERS) {
    const BYTE on = IsDlgButtonChecked(IDC_ALLLAYERS) ? 1 : 0;
    if (on != b.allLayers) {
      b.allLayers = on;
      // Set directly because Notify, which also sets it, is called below only when another layer
      // matters. The block counts as changed in either case.
      b.flag5 = 1;
      // the data change only when another layer holds objects to grid
      CPlotDoc* doc = GetCurrentPlotDoc();
      const CLayerList* layers = doc ? &doc->GetLayerList() : nullptr;
      if (layers && layers->GetCount() >= 2 && layers->OtherLayerHasMapObjects(doc->GetActiveLayer()))
        Notify(true, false);
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_KEEP) {
    b.flag4 = IsDlgButtonChecked(IDC_KEEP) ? 1 : 0;
    // Ticking the box only records the flag. Unticking it also computes the default parameters
    // from the data again, which needs data and is skipped for the border colour method.
    if (!b.flag4 && b.method != GRID_METHOD_BORDER_COLOR && m_data) {
      ComputeDefaultGridParameters(&b, m_data, false);
      b.flag5 = 1;
    }
    return TRUE;
  }
  if (code == EN_KILLFOCUS && (id == IDC_COLUMNS || id == IDC_ROWS)) {
    ReadCounts(true);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_OUTPUT) {
    // The counts must be valid and in the block first, because the dialog grids straight from that
    // block. It also gets the duplicate rule and the filtered state by pointer, so what it changes
    // there is seen here without looking at DoModal's result.
    if (!UpdateData(TRUE)) return TRUE;
    CSaveGridsDlg dlg(&b, m_data, &m_duplicateRule, m_xTolerance, m_yTolerance, &m_filtered, this);
    dlg.DoModal();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_ADVANCED) {
    // The test of m_data has to come first, since the pointer is dereferenced to pass the data by
    // reference.
    if (m_data && EditMethodOptions(this, &b, *m_data)) Notify(false, false);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

namespace {
// Declared ahead for EditMethodOptions. The body stands in a later unnamed namespace, which within
// one source file is the same namespace.
std::string ChooseTrianglesFile(CWnd* parent, const char* start);
}  // namespace

// Each dialog works on a copy of the options. Cancel returns false before the block is touched; OK
// copies the options back, sets flag5 and returns true. The const of the data is cast away only to
// call its count and range getters.
bool CGridPage::EditMethodOptions(CWnd* parent, GridSource* block, const grd::CData& data)
{
  switch (block->method) {
    case GRID_METHOD_MINIMUM_CURVATURE: {
      CMinCurvatureOptionsDlg dlg(block->options, const_cast<grd::CData&>(data).ZRange(), parent);
      if (dlg.DoModal() != IDOK) return false;
      block->options = dlg.m_options;
      break;
    }
    case GRID_METHOD_POLYNOMIAL_REGRESSION: {
      CPolyRegressionOptionsDlg dlg(block->options, const_cast<grd::CData&>(data).nActive(), parent);
      if (dlg.DoModal() != IDOK) return false;
      block->options = dlg.m_options;
      break;
    }
    case GRID_METHOD_DATA_METRICS:
    case GRID_METHOD_INVERSE_DISTANCE:
    case GRID_METHOD_KRIGING:
    case GRID_METHOD_LOCAL_POLYNOMIAL:
    case GRID_METHOD_RADIAL_BASIS: {
      grd::CData& d = const_cast<grd::CData&>(data);
      // The general page gets the larger of the two ranges: data 300 wide and 200 high passes 300.
      // The arrows' step is worked out from both ranges.
      if (!EditSearchMethodOptions(parent, block->method, &block->options, d.nActive(),
                                   std::max(d.XRange(), d.YRange()), GridDistanceStep(d.XRange(), d.YRange())))
        return false;
      break;
    }
    default: {
      // A method without a dialog of numbers returns false here, leaving the options and flag5 as
      // they were.
      if (!CGridNumbersDlg::Handles(block->method)) return false;
      grd::CData& d = const_cast<grd::CData&>(data);
      CGridNumbersDlg dlg(block->method, block->options, d.nActive(), parent);
      dlg.SetDistanceStep(GridDistanceStep(d.XRange(), d.YRange()));
      // A triangles file the block already asks for: OK replaces one that is
      // there only when the user agrees, else "Export Triangles" chooses
      // another; none chosen keeps the dialog open.
      CString triangles = block->name2;
      // Shared with the check by reference, so a name once agreed to isn't asked about again if OK
      // is pressed a second time. The check runs only inside DoModal, while these locals are
      // alive, and the new name reaches the block only after OK.
      bool confirmed = false;
      if (TrianglesOfferedFor(block->method) && block->flag3)
        dlg.SetOkCheck([&](CWnd* w) {
          if (confirmed || ConfirmFileOverwrite(triangles.GetString(), false)) return confirmed = true;
          const std::string chosen = ChooseTrianglesFile(w, triangles.GetString());
          if (chosen.empty()) return false;
          triangles = chosen.c_str();
          return confirmed = true;
        });
      if (dlg.DoModal() != IDOK) return false;
      block->options = dlg.m_options;
      block->name2 = triangles;
      break;
    }
  }
  block->flag5 = 1;
  return true;
}

// ---- Grid and triangle files -------------------------------------------------------

int GridExportFormatToFileKind(int format)
{
  // Turns a format into the zero-based position in the filter list of "Save Grid As": 1, 2 and 3
  // give 0, 1 and 2, and the others give 3, the tagged binary entry. The dialog counts its filters
  // from one, so SaveGridAs adds 1.
  static const int kKinds[7] = {3, 0, 1, 2, 3, 3, 3};
  if (format < 0 || format > 6) {
    ThrowInternalErrorAt("GridPage", __LINE__);
    return 0;
  }
  return kKinds[format];
}

void ChooseRememberedGridFormat(int settingIndex, int format, int* result)
{
  // The reverse of the table above for its first three kinds: 0, 1 and 2 become formats 1, 2 and
  // 3. The format is clamped to 0..6 before the lookup, so an odd value such as -1 doesn't raise
  // the internal error.
  static const int kFormats[3] = {1, 2, 3};
  int choice = 0;
  GetDefSetChoice(settingIndex, GridExportFormatToFileKind(std::clamp(format, 0, 6)), choice, 0);
  *result = kFormats[std::clamp(choice, 0, 2)];
}

// Both names come from the data file's stem and stay in its folder: wells.csv gives wells_out.grd,
// or wells_out.dat for format 3, and wells_out.vkb for the triangles. Without a data path the
// start is out.grd in the program folder, whose stem gives out_out.grd.
void GridOutputFileNames(const char* dataPath, const char* programFolder, int format, std::string* grid,
                         std::string* triangles)
{
  std::filesystem::path p = dataPath && *dataPath ? std::filesystem::path(dataPath)
                                                  : std::filesystem::path(programFolder ? programFolder : "") / "out.grd";
  const std::string stem = p.stem().string();
  p.replace_filename(stem + (format == 3 ? "_out.dat" : "_out.grd"));
  *grid = p.string();
  p.replace_extension(".vkb");
  *triangles = p.string();
}

// Two neighbouring settings belong together: settingIndex holds the file name and settingIndex + 1
// the kind; -1 stores nothing. With useRemembered, path and format are overwritten before the
// dialog opens, so they differ even after Cancel. Otherwise they change only on OK.
bool SaveGridAs(CWnd* parent, CString* path, int* format, int settingIndex, bool useRemembered)
{
  if (useRemembered) {
    GetDefSetFileNameString(settingIndex, "out", ".grd", *path);
    ChooseRememberedGridFormat(settingIndex + 1, *format, format);
  }
  // Formats 1, 2 and 3 keep their list entries; any other is written as
  // the tagged binary grid, which has an entry of its own.
  const int normal = *format == 1 || *format == 2 || *format == 3 ? *format : 6;
  const int kind = normal == 6 ? 3 : GridExportFormatToFileKind(normal);
  std::string name = path->GetString();
  // Only a dot after the last slash starts an extension. "/data/out.grd" loses ".grd", while
  // "/data.v2/out" is kept whole. The extension that suits the format is then added.
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  const char* ext = normal == 3 ? "dat" : "grd";
  name += std::string(".") + ext;
  CMySaveFileDialog dialog(parent, name.c_str(), ext,
                           "VK Binary (*.grd)|*.grd|VK ASCII (*.grd)|*.grd|ASCII XYZ (*.dat)|*.dat|"
                           "VK Tagged Binary (*.grd)|*.grd||");
  dialog.m_ofn.lpstrTitle = "Save Grid As";
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(kind + 1);
  if (dialog.DoModal() != IDOK) return false;
  // Maps the chosen filter back to a format. The fourth entry gives 6, so any format that came in
  // as something other than 1, 2 or 3 leaves as 6 if the user keeps the entry.
  static const int kFormats[4] = {1, 2, 3, 6};
  const DWORD chosen = dialog.m_ofn.nFilterIndex;
  if (chosen < 1 || chosen > 4) {
    ThrowInternalErrorAt("GridPage", __LINE__);
    return false;
  }
  *format = kFormats[chosen - 1];
  *path = dialog.GetPathName();
  if (settingIndex != -1) {
    SetDefSetText(settingIndex, path->GetString());
    SetDefSetInt(settingIndex + 1, GridExportFormatToFileKind(*format));
  }
  return true;
}

// Tells which methods can run with duplicate rule 0. For the five named here CheckGridOutputFiles
// replaces rule 0 with rule 2.
bool MethodAcceptsAllDuplicates(int method)
{
  return method != GRID_METHOD_KRIGING && method != GRID_METHOD_NATURAL_NEIGHBOR &&
         method != GRID_METHOD_NEAREST_NEIGHBOR && method != GRID_METHOD_RADIAL_BASIS &&
         method != GRID_METHOD_TRIANGULATION;
}

namespace {

// The image library's export-file dialog for the triangles: vector
// formats, asking before a file is replaced, no format options. The name
// chosen, or empty when cancelled.
std::string ChooseTrianglesFile(CWnd* parent, const char* start)
{
  IMAEXPFILE file{};
  std::string name = start && *start ? start : "out.bna";
  if (name.size() > 256) name = "out.bna";  // longer than a file record holds
  // The + 1 copies the terminating null too, so the longest name let through, 256 characters,
  // takes 257 bytes of the record.
  std::memcpy(file.szFileName, name.c_str(), name.size() + 1);
  file.nFormat = -1;
  if (ImaExportFileDialog(parent ? parent->GetSafeHwnd() : nullptr, "Export Triangles", &file, 1, 1, 0) != 1) return {};
  return file.szFileName;
}

// A file the user named: writable (5014, abandoning), and replaced only
// when the user agrees; otherwise choose() gives another name (empty:
// abandoned).
void CheckOutputName(CString* name, bool* unchecked, CWnd* nameWnd, const std::function<std::string()>& choose)
{
  // The flag means that the name still has to be agreed to. It is cleared once the user accepts
  // the file or picks another, so a second OK doesn't repeat the question.
  if (!*unchecked) return;
  if (!IsFileWritable(name->GetString())) {
    SET_ERRLOC();
    ThrowError(5014, name->GetString());
  }
  if (ConfirmFileOverwrite(name->GetString(), false)) {
    *unchecked = false;
    return;
  }
  const std::string chosen = choose();
  // Giving up travels as a CUserException, which CSaveGridsDlg::OnOK catches to keep its dialog
  // open.
  if (chosen.empty()) AfxThrowUserException();
  *name = chosen.c_str();
  *unchecked = false;
  if (nameWnd) nameWnd->SetWindowText(chosen.c_str());
}

}  // namespace

// Either returns true or leaves by an exception; it has no false result of its own. Names are
// settled before the data is filtered and validated, so a user who backs out over a file name has
// not had the data filtered for nothing.
bool CheckGridOutputFiles(CWnd* dialog, GridSource* block, grd::CData* data, bool* gridNameUnchecked,
                          bool* trianglesNameUnchecked, int* duplicateRule, double xTolerance, double yTolerance,
                          bool* filtered, CWnd* trianglesNameWnd, CWnd* gridNameWnd, bool interactive)
{
  GridSource& b = *block;
  if (TrianglesOfferedFor(b.method) && b.flag3)
    CheckOutputName(&b.name2, trianglesNameUnchecked, trianglesNameWnd,
                    [&] { return ChooseTrianglesFile(dialog, b.name2.GetString()); });
  // The border colour method makes no grid file, so once its triangles name is settled there is
  // nothing left to check.
  if (b.method == GRID_METHOD_BORDER_COLOR) return true;
  // Clearing *filtered along with the new rule is what makes the filter below run again; data
  // already filtered under rule 0 would otherwise be used as it is.
  if (*duplicateRule == 0 && !MethodAcceptsAllDuplicates(b.method)) {
    *duplicateRule = 2;
    *filtered = false;
  }
  if (b.flag2)
    CheckOutputName(&b.name1, gridNameUnchecked, gridNameWnd, [&]() -> std::string {
      // Works on copies, so a cancelled dialog leaves the block's name and format alone. On
      // success the format is stored here, and the name by CheckOutputName from the returned
      // string.
      CString path = b.name1;
      int format = b.fileFormat;
      if (!SaveGridAs(dialog, &path, &format)) return {};
      b.fileFormat = format;
      return path.GetString();
    });
  if (!*filtered && !ApplyDuplicateFilter(data, *duplicateRule, xTolerance, yTolerance, filtered, true))
    AfxThrowUserException();
  if (!ValidateGridParameters(block, data, duplicateRule, filtered, interactive, false)) AfxThrowUserException();
  return true;
}

namespace {

enum : int {
  IDC_SAVEGRID = 2338, IDC_GRIDNAME = 2339, IDC_SAVETRI = 2340, IDC_TRINAME = 2341, IDC_GRIDBROWSE = 2342,
  IDC_TRIBROWSE = 2343,
};

}  // namespace

// Everything is held by pointer and belongs to the caller, so a changed duplicate rule, a new
// filter state and the names are seen there as soon as they are written.
CSaveGridsDlg::CSaveGridsDlg(GridSource* block, grd::CData* data, int* duplicateRule, double xTolerance,
                             double yTolerance, bool* filtered, CWnd* parent)
    : CDialog(673, parent), m_block(block), m_data(data), m_duplicateRule(duplicateRule), m_xTolerance(xTolerance),
      m_yTolerance(yTolerance), m_filtered(filtered)
{
}

BOOL CSaveGridsDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  const int method = m_block->method;
  // The ticks start from what the method can produce, not from flag2 and flag3, which are off
  // between runs.
  CheckDlgButton(IDC_SAVEGRID, method != GRID_METHOD_BORDER_COLOR ? 1 : 0);
  CheckDlgButton(IDC_SAVETRI, TrianglesOfferedFor(method) ? 1 : 0);
  UpdateData(FALSE);
  Enable();
  return TRUE;
}

void CSaveGridsDlg::Enable()
{
  const int method = m_block->method;
  for (int id : {IDC_SAVEGRID, IDC_GRIDNAME, IDC_GRIDBROWSE}) GetDlgItem(id)->EnableWindow(method != GRID_METHOD_BORDER_COLOR);
  for (int id : {IDC_SAVETRI, IDC_TRINAME, IDC_TRIBROWSE}) GetDlgItem(id)->EnableWindow(TrianglesOfferedFor(method));
}

void CSaveGridsDlg::DoDataExchange(CDataExchange* pDX)
{
  if (!pDX->m_bSaveAndValidate) {
    // Setting an edit's text sends EN_CHANGE just as typing does. The flag lets OnCommand tell the
    // two apart, so filling in a name doesn't mark it as needing agreement again.
    m_setting = true;
    SetDlgItemText(IDC_GRIDNAME, m_block->name1.GetString());
    SetDlgItemText(IDC_TRINAME, m_block->name2.GetString());
    m_setting = false;
    return;
  }
  char text[1024];
  GetDlgItemText(IDC_GRIDNAME, text, sizeof text);
  m_block->name1 = text;
  GetDlgItemText(IDC_TRINAME, text, sizeof text);
  m_block->name2 = text;
}

BOOL CSaveGridsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_GRIDBROWSE) {
    char text[1024];
    GetDlgItemText(IDC_GRIDNAME, text, sizeof text);
    CString path = *text ? text : "out.grd";
    int format = m_block->fileFormat;
    if (SaveGridAs(this, &path, &format)) {
      // The format goes into the block at once, while the name waits in the edit until OK reads it
      // through UpdateData.
      m_block->fileFormat = format;
      m_setting = true;
      SetDlgItemText(IDC_GRIDNAME, path.GetString());
      m_setting = false;
      // A name picked in the save dialog counts as agreed to, so OK doesn't ask about replacing
      // that file. Typing in the edit afterwards raises the flag again.
      m_gridUnchecked = false;
    }
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_TRIBROWSE) {
    char text[1024];
    GetDlgItemText(IDC_TRINAME, text, sizeof text);
    const std::string chosen = ChooseTrianglesFile(this, text);
    if (!chosen.empty()) {
      m_setting = true;
      SetDlgItemText(IDC_TRINAME, chosen.c_str());
      m_setting = false;
      m_trianglesUnchecked = false;
    }
    return TRUE;
  }
  if (HIWORD(wParam) == EN_CHANGE && !m_setting) {
    // A name typed is asked about again.
    if (id == IDC_GRIDNAME) m_gridUnchecked = true;
    if (id == IDC_TRINAME) m_trianglesUnchecked = true;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Reads the names, raises the output flags, checks files and data, then grids. The dialog closes
// only if every step succeeds; otherwise it stays open for another try.
void CSaveGridsDlg::OnOK()
{
  if (!UpdateData(TRUE)) return;
  GridSource& b = *m_block;
  b.flag2 = IsDlgButtonChecked(IDC_SAVEGRID) && b.method != GRID_METHOD_BORDER_COLOR ? 1 : 0;
  b.flag3 = IsDlgButtonChecked(IDC_SAVETRI) && TrianglesOfferedFor(b.method) ? 1 : 0;
  bool ok = false;
  try {
    CWaitCursor wait;
    // Without data the result is false, and the dialog simply stays open.
    ok = m_data && CheckGridOutputFiles(this, &b, m_data, &m_gridUnchecked, &m_trianglesUnchecked, m_duplicateRule,
                                        m_xTolerance, m_yTolerance, m_filtered, GetDlgItem(IDC_TRINAME),
                                        GetDlgItem(IDC_GRIDNAME), true);
  } catch (CUserException* e) {
    // Refused or cancelled: the dialog stays open with its names.
    e->Delete();
  }
  if (ok && b.method == GRID_METHOD_MINIMUM_CURVATURE && std::min(b.rows, b.columns) < 4) {
    ReportError(5242);
    ok = false;
  }
  // The border colour method has no grid to compute here, so its OK ends after the check of the
  // triangles name.
  if (ok && b.method != GRID_METHOD_BORDER_COLOR) {
    CWaitCursor wait;
    ok = DispatchGridMethod(&b, m_data);
  }
  // The flags have to last through DispatchGridMethod and are dropped afterwards whether it
  // succeeded or not, so the request for files doesn't stay in the block.
  b.flag2 = 0;
  b.flag3 = 0;
  if (ok) CDialog::OnOK();
}
