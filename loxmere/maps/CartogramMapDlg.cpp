// The "Cartogram Map" dialog.
#include "maps/CartogramMapDlg.h"

#include <algorithm>
#include <cmath>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "maps/CartogramMap.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileNameEdit.h"
#include "base/Utilities.h"
#include "shell/Swatches.h"
#include "thematic/ClassedAreaRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

enum : int {
  IDC_VARIABLE = 100, IDC_STATS = 101, IDC_FORCE = 102, IDC_FORCESPIN = 103, IDC_RATIO = 104, IDC_RATIOSPIN = 105,
  IDC_PASSES = 106, IDC_MIN = 107, IDC_MAX = 108, IDC_LINEFILL = 109, IDC_GLOBAL = 110, IDC_KEEPAREAS = 111,
  IDC_DEFAULTS = 112, IDC_NEGATIVE = 113, IDC_KEEP = 114, IDC_TYPE = 115, IDC_PASSLABEL = 118, IDC_PID = 302,
  IDC_DATAFILE = 400, IDC_APPLY = 12321,
};
const char* const kTypes[] = {"Dorling", "Non-contiguous"};
const char* const kNegatives[] = {"Ignore negative values", "Use absolute values"};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

// The result is used as the position in the type combo and as the index into m_force and m_ratio,
// so the order of kTypes must stay Dorling first, non-contiguous second.
int TypeOf(const CartogramMapData& r) { return (r.flags & CARTOGRAM_NONCONTIGUOUS) ? 1 : 0; }

// The same two pairs are the initial values of m_force and m_ratio in the class, so a change here
// must be made there too.
void TypeDefaults(int type, double* force, double* ratio)
{
  *force = type ? 0.05 : 0.25;
  *ratio = type ? 0.01 : 0.4;
}

}  // namespace

CCartogramMapDlg::CCartogramMapDlg(PlotLayer* layer, CWnd* parent)
    : CLXDialog(639, parent), m_layer(layer), m_edit(std::make_unique<CartogramMapData>())
{
  m_edit->passes = 500;
  m_edit->absoluteValues = 1;
  TypeDefaults(0, &m_edit->leapForce, &m_edit->arRatio);
}

// Gives back the dialog's own reference to a picked worksheet. LinkChosenWorksheet adds a separate
// one for the layer, so a link made by Apply does not rest on this one.
CCartogramMapDlg::~CCartogramMapDlg() { ReleaseWorksheet(m_worksheet); }

void CCartogramMapDlg::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CCartogramMapDlg::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// A picked worksheet is read directly, before the layer is linked to it, so the statistics already
// show the new file while the layer still has its old link.
std::unique_ptr<MapValueSource> CCartogramMapDlg::Values() const
{
  return m_worksheet ? MakeSheetValueSource(m_layer, m_worksheet, m_idColumn, m_edit->varColumn)
                     : MakeLayerValueSource(m_layer, m_idColumn, m_edit->varColumn);
}

// The columns of the worksheet the dialog works on, listed in the combos
// when asked.
std::vector<LayerColumn> CCartogramMapDlg::TakeColumns(bool fillCombos)
{
  const std::vector<LayerColumn> columns = m_worksheet ? GetSheetColumns(m_worksheet) : GetLayerColumns(m_layer);
  // m_columns holds the column numbers in the order of the combo entries. OnCommand turns a
  // selection index into a column through it, so both lists must be filled from the same vector
  // and neither combo may reorder its entries.
  m_columns.clear();
  for (const LayerColumn& c : columns)
    m_columns.push_back(c.column);
  // Without a window only m_columns is refreshed, which lets InitFromLayer run with no dialog on
  // screen.
  if (fillCombos && GetSafeHwnd())
    for (int id : {IDC_PID, IDC_VARIABLE}) {
      Combo(this, id)->ResetContent();
      for (const LayerColumn& c : columns)
        Combo(this, id)->AddString(c.label.c_str());
    }
  return columns;
}

void CCartogramMapDlg::SelectColumns()
{
  SelectColumnEntry(this, IDC_PID, m_columns, m_idColumn);
  SelectColumnEntry(this, IDC_VARIABLE, m_columns, m_edit->varColumn);
}

void CCartogramMapDlg::OnOpenDataFile()
{
  if (!ChooseDialogDataFile(this, IDC_DATAFILE, m_layer, &m_worksheet))
    return;
  // The order matters: the new columns are listed first, then the ID column and variable are
  // fitted to them, and only then can the combos select them and the data be checked.
  const std::vector<LayerColumn> columns = TakeColumns(true);
  KeepColumnsOf(columns, &m_idColumn, &m_edit->varColumn);
  SelectColumns();
  CheckData(false);
  ShowStatistics();
}

bool CCartogramMapDlg::InitFromLayer(bool fillCombos, int idColumn, int variableColumn)
{
  const std::vector<LayerColumn> columns = TakeColumns(fillCombos);
  // Both the map type and the record's class must match before the record is copied. A layer with
  // any other map type takes the settings branch below.
  const auto* current = dynamic_cast<const CartogramMapData*>(m_layer->GetMapTypeData());
  if (m_layer->GetMapType() == MAP_CARTOGRAM && current) {
    m_edit->CopyFrom(*current);
    m_idColumn = m_layer->m_idColumn;
  } else {
    int32_t pid = m_layer->m_idColumn;
    if (!g_nonInteractive)
      GetDefSetInt(DS_datPID, 0, pid, DSCHECK_GE, 0, 0);
    // An ID column passed in as 0 or above wins. With -1 it is the layer's own column, which an
    // interactive run first puts through the stored setting.
    m_idColumn = idColumn >= 0 ? idColumn : pid;
    int variable = variableColumn >= 0 ? variableColumn : (m_layer->m_nDataColumns > 0 ? m_layer->m_dataColumns[0] : -1);
    // A variable that is not among the listed columns is replaced by the first numeric column
    // other than the ID column. With ID column 0, text in column 1 and numbers in column 2, the
    // choice is 2.
    if (std::find(m_columns.begin(), m_columns.end(), variable) == m_columns.end()) {
      variable = -1;
      for (const LayerColumn& c : columns)
        if (c.numeric && c.column != m_idColumn) {
          variable = c.column;
          break;
        }
    }
    // When no column qualifies, variable is still -1 and column 0 is taken, so varColumn is not
    // negative after this line.
    m_edit->varColumn = std::max(0, variable);
    // Apply writes the stored settings, so reading them here would make a non-interactive run
    // depend on what was last applied.
    if (g_nonInteractive) {
      m_edit->flags = 0;
      InitLineBundle(&m_edit->line, 0, 0, 0);
      InitFillBundle(&m_edit->fill, 0, 0xFFFFFF, 2, -1, 1.0, 2);
      TypeDefaults(0, &m_edit->leapForce, &m_edit->arRatio);
      m_edit->passes = 500;
      m_edit->absoluteValues = 1;
    } else {
      // 4 is CARTOGRAM_KEEP_AREAS alone, which means Dorling circles, no global range and the
      // areas kept. The limits 0 to 15 span the four flag bits.
      int32_t v = 4;
      GetDefSetInt(DS_carFlags, 4, v, DSCHECK_GE_LE, 0, 15);
      m_edit->flags = static_cast<WORD>(v);
      LINEBUNDLE line;
      FILLBUNDLE fill;
      InitLineBundle(&line, 0, 0, 0);
      InitFillBundle(&fill, 0, 0xFFFFFF, 2, -1, 1.0, 2);
      GetDefSetLine(DS_carLine, &line, &m_edit->line);
      GetDefSetFill(DS_carFill, &fill, &m_edit->fill);
      GetDefSetDouble(DS_carFriction, 0.25, m_edit->leapForce, DSCHECK_GT_LE, 0.0, 1.0);
      GetDefSetDouble(DS_carRatio, 0.4, m_edit->arRatio, DSCHECK_GT_LE, 0.0, 1.0);
      int32_t passes = 500;
      GetDefSetInt(DS_carIteration, 500, passes, DSCHECK_GT, 0, 0);
      m_edit->passes = passes;
      int32_t absolute = 1;
      GetDefSetInt(DS_carAbsVal, 1, absolute, DSCHECK_ANY, 0, 0);
      m_edit->absoluteValues = absolute != 0;
    }
  }
  // Only the slot of the current type is filled. A non-contiguous record with force 0.1 sets
  // m_force[1] to 0.1 and leaves the Dorling slot at its earlier value, 0.25 in a new dialog.
  m_force[TypeOf(*m_edit)] = m_edit->leapForce;
  m_ratio[TypeOf(*m_edit)] = m_edit->arRatio;
  return CheckData(true);
}

bool CCartogramMapDlg::CheckData(bool quiet)
{
  std::unique_ptr<MapValueSource> values = Values();
  StatisticsOptions options;
  options.kindMask = 1;
  options.global = (m_edit->flags & CARTOGRAM_GLOBAL) != 0;
  options.negativeMode = m_edit->absoluteValues ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  double lo = 0.0, hi = 0.0;
  const int n = ComputeColumnStatistics(*values, options, &lo, &hi, &m_stats, nullptr);
  // With no value found the earlier range stays in the record; m_haveData is what tells whether it
  // may be used.
  if (n > 0) {
    m_edit->rangeMin = lo;
    m_edit->rangeMax = hi;
  }
  // A column of zeros fails although values were found, because hi must be above 0: a range of 0
  // to 12 passes, 0 to 0 does not. The quiet argument holds back the message but does not change
  // the result.
  m_haveData = n > 0 && hi > 0.0 && lo >= 0.0;
  if (!m_haveData && !quiet) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  return m_haveData;
}

void CCartogramMapDlg::ShowStatistics()
{
  // Setting the text of an edit field sends notifications back through OnCommand. While m_guard is
  // set they go straight to the base class.
  m_guard = true;
  SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.9lG", m_edit->rangeMin).c_str());
  SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.9lG", m_edit->rangeMax).c_str());
  std::string text;
  CPlotDoc* doc = m_layer->GetDocument();
  FormatStatisticsText(m_stats, doc ? doc->GetNumberFormat() : nullptr, &text);
  SetDlgItemText(IDC_STATS, m_stats.active > 0 ? text.c_str() : "Statistics are unavailable");
  // OK and Apply follow m_haveData, so CheckData has to run before this method whenever a column
  // or an option of the statistics changes.
  GetDlgItem(IDOK)->EnableWindow(m_haveData);
  GetDlgItem(IDC_APPLY)->EnableWindow(m_haveData);
  m_guard = false;
}

// Overwrites the fields from the edit copy, so typed values that should survive must be taken
// first, as the type change does with TakeTypeFields. The pass count is shown for Dorling only.
void CCartogramMapDlg::ShowType()
{
  m_guard = true;
  SetDlgItemText(IDC_FORCE, lxwin::CrtFormat("%.02f", m_edit->leapForce).c_str());
  SetDlgItemText(IDC_RATIO, lxwin::CrtFormat("%.02f", m_edit->arRatio).c_str());
  SetDlgItemInt(IDC_PASSES, static_cast<UINT>(m_edit->passes));
  const bool dorling = TypeOf(*m_edit) == 0;
  for (int id : {IDC_PASSLABEL, IDC_PASSES}) {
    GetDlgItem(id)->EnableWindow(dorling);
    GetDlgItem(id)->ShowWindow(dorling ? SW_SHOW : SW_HIDE);
  }
  m_guard = false;
}

void CCartogramMapDlg::ShowKeep()
{
  const bool keep = (m_edit->flags & CARTOGRAM_KEEP_OBJECTS) != 0;
  // Without kept objects the areas have to stay, so the bit is forced on and its box is checked
  // and disabled. Flags 0 become 4, while flags 2 stay 2 and leave the box free to be changed.
  if (!keep)
    m_edit->flags |= CARTOGRAM_KEEP_AREAS;
  CheckDlgButton(IDC_KEEP, keep ? 1 : 0);
  CheckDlgButton(IDC_KEEPAREAS, (m_edit->flags & CARTOGRAM_KEEP_AREAS) ? 1 : 0);
  GetDlgItem(IDC_KEEPAREAS)->EnableWindow(keep);
}

// The typed force and ratio as the remembered pair of the current type; a
// value missing or outside (0, 1] keeps the field's value.
void CCartogramMapDlg::TakeTypeFields()
{
  CString text;
  double v = 0;
  GetDlgItemText(IDC_FORCE, text);
  if (ScanNumber(text, v) && v > 0 && v <= 1)
    m_edit->leapForce = v;
  GetDlgItemText(IDC_RATIO, text);
  if (ScanNumber(text, v) && v > 0 && v <= 1)
    m_edit->arRatio = v;
  m_force[TypeOf(*m_edit)] = m_edit->leapForce;
  m_ratio[TypeOf(*m_edit)] = m_edit->arRatio;
}

BOOL CCartogramMapDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CPlotDoc* doc = m_layer->GetDocument();
  if (!doc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  FillComboBox(Combo(this, IDC_TYPE), kTypes, 2, 0);
  FillComboBox(Combo(this, IDC_NEGATIVE), kNegatives, 2, 0);
  // The two -1 arguments leave the choice of columns to the layer and the stored settings. This
  // check is quiet, so opening the dialog on unusable data raises no message; ShowStatistics
  // disables OK and Apply instead.
  InitFromLayer(true, -1, -1);
  SelectColumns();
  CheckDlgButton(IDC_GLOBAL, (m_edit->flags & CARTOGRAM_GLOBAL) ? 1 : 0);
  ShowKeep();
  Combo(this, IDC_NEGATIVE)->SetCurSel(m_edit->absoluteValues ? 1 : 0);
  Combo(this, IDC_TYPE)->SetCurSel(TypeOf(*m_edit));
  // the data file with its Open File button
  ShowMapDataFileBox(this, IDC_DATAFILE, &m_fileBox, m_layer);
  // The painter reads m_edit and the document's tables each time it draws, so after an edit of the
  // line or fill an Invalidate is enough.
  m_lineFillButton.SubclassSwatch(IDC_LINEFILL, this, [this](LPDRAWITEMSTRUCT item) {
    DrawSwatchFrame(item);
    CPlotDoc* doc = m_layer ? m_layer->GetDocument() : nullptr;
    DrawLineFillSwatch(item, &m_edit->line, doc ? &doc->GetLineStyleTable() : nullptr, &m_edit->fill,
                       doc ? &doc->GetFillPatternTable() : nullptr);
  });
  ShowType();
  ShowStatistics();
  return TRUE;
}

BOOL CCartogramMapDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (!m_edit || m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  if (id == IDC_DATAFILE && code == FNEN_OPENFILE) {
    OnOpenDataFile();
    return TRUE;
  }
  switch (id) {
    case IDC_LINEFILL:
      if (code == BN_CLICKED) {
        if (EditLineAndFillAttributes(&m_edit->line, nullptr, &m_edit->fill, nullptr))
          m_lineFillButton.Invalidate();
        return TRUE;
      }
      break;
    case IDC_TYPE:
      if (code == CBN_SELCHANGE) {
        // Must run before the type bit changes, because TakeTypeFields picks its slot from the
        // flags. If 0.3 is typed for Dorling, switching stores it in m_force[0] and shows
        // m_force[1]; switching back brings 0.3 again.
        TakeTypeFields();
        const int type = Combo(this, IDC_TYPE)->GetCurSel() == 1 ? 1 : 0;
        m_edit->flags = static_cast<WORD>((m_edit->flags & ~CARTOGRAM_NONCONTIGUOUS) | (type ? CARTOGRAM_NONCONTIGUOUS : 0));
        m_edit->leapForce = m_force[type];
        m_edit->arRatio = m_ratio[type];
        ShowType();
        return TRUE;
      }
      break;
    case IDC_DEFAULTS:
      if (code == BN_CLICKED) {
        // Resets the edit copy but not m_force and m_ratio. The remembered pair follows at the
        // next type change, when TakeTypeFields reads the fields that ShowType fills here.
        TypeDefaults(TypeOf(*m_edit), &m_edit->leapForce, &m_edit->arRatio);
        m_edit->passes = 500;
        ShowType();
        return TRUE;
      }
      break;
    case IDC_GLOBAL:
      if (code == BN_CLICKED) {
        m_edit->flags = static_cast<WORD>((m_edit->flags & ~CARTOGRAM_GLOBAL) | (IsDlgButtonChecked(IDC_GLOBAL) ? CARTOGRAM_GLOBAL : 0));
        // The global flag is an option of the statistics, so the range and the state of the
        // buttons must be worked out again.
        CheckData(false);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_KEEP:
      if (code == BN_CLICKED) {
        m_edit->flags = static_cast<WORD>((m_edit->flags & ~CARTOGRAM_KEEP_OBJECTS) |
                                          (IsDlgButtonChecked(IDC_KEEP) ? CARTOGRAM_KEEP_OBJECTS : 0));
        ShowKeep();
        return TRUE;
      }
      break;
    case IDC_PID:
    case IDC_VARIABLE:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, id)->GetCurSel();
        // No selection gives -1 and keeps the column. A new ID column needs the check as much as a
        // new variable does, since values are looked up through it.
        if (sel >= 0 && sel < static_cast<int>(m_columns.size()))
          (id == IDC_PID ? m_idColumn : m_edit->varColumn) = m_columns[static_cast<size_t>(sel)];
        CheckData(false);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_NEGATIVE:
      if (code == CBN_SELCHANGE) {
        m_edit->absoluteValues = Combo(this, IDC_NEGATIVE)->GetCurSel() != 0;
        CheckData(false);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_APPLY:
      if (code == BN_CLICKED) {
        // Apply leaves the dialog open, so a successful one closes its undo step and opens the
        // next. After a failure the current step stays open for another try.
        if (ValidateControls() && Apply())
          NextChartUndoStep(m_layer);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

bool CCartogramMapDlg::ValidateControls()
{
  // Without a window the edit copy is used as it stands and only the data link is checked. With
  // one, each accepted field is written to the copy at once, so a later refusal does not take back
  // earlier values.
  if (GetSafeHwnd()) {
    CString text;
    double v = 0;
    for (int id : {IDC_FORCE, IDC_RATIO}) {
      GetDlgItemText(id, text);
      // Written as !(v > 0) so that a value that is not a number is refused as well; v <= 0 would
      // be false for it.
      if (!ScanNumber(text, v) || !(v > 0) || v > 1) {
        SET_ERRLOC();
        ReportControlError(GetSafeHwnd(), id, 5049, 0.0, 1.0);
        return false;
      }
      (id == IDC_FORCE ? m_edit->leapForce : m_edit->arRatio) = v;
    }
    if (TypeOf(*m_edit) == 0) {
      GetDlgItemText(IDC_PASSES, text);
      // The limit applies to the rounded number: 0.4 becomes 0 and is refused, 0.5 becomes 1 and
      // passes.
      if (!ScanNumber(text, v) || std::lround(v) <= 0) {
        SET_ERRLOC();
        ReportControlError(GetSafeHwnd(), IDC_PASSES, 5044, 0.0);
        return false;
      }
      m_edit->passes = static_cast<int>(std::lround(v));
    }
    // OnCommand has no case for this box, so its state reaches the flags only here.
    m_edit->flags = static_cast<WORD>((m_edit->flags & ~CARTOGRAM_KEEP_AREAS) |
                                      (IsDlgButtonChecked(IDC_KEEPAREAS) ? CARTOGRAM_KEEP_AREAS : 0));
  }
  return RequireLinkedData(m_layer, m_worksheet, m_idColumn, m_edit->varColumn, LinkedObjects::Areas);
}

void CCartogramMapDlg::OnOK()
{
  if (!ValidateControls())
    return;
  // Nothing is applied here; the flag lets the caller learn through AppliedOnOK that the dialog
  // was accepted.
  m_applied = true;
  CLXDialog::OnOK();
}

bool CCartogramMapDlg::Apply()
{
  CWaitCursor wait;
  // The settings are stored before the map is computed, so they stay stored even when
  // ApplyCartogramMap returns false.
  SetDefSetInt(DS_carFlags, m_edit->flags);
  SetDefSetLine(DS_carLine, &m_edit->line);
  SetDefSetFill(DS_carFill, &m_edit->fill);
  SetDefSetDouble(DS_carFriction, m_edit->leapForce);
  SetDefSetDouble(DS_carRatio, m_edit->arRatio);
  SetDefSetInt(DS_carIteration, m_edit->passes);
  SetDefSetInt(DS_carAbsVal, m_edit->absoluteValues);
  SetDefSetInt(DS_datPID, m_idColumn);
  // Must come before ApplyCartogramMap, which receives the layer and the settings but not the
  // picked worksheet.
  LinkChosenWorksheet(m_layer, m_worksheet);
  return ApplyCartogramMap(m_layer, *m_edit, m_idColumn);
}

bool RunCartogramMapDialog(PlotLayer* layer, const char*)
{
  CCartogramMapDlg dialog(layer, nullptr);
  return RunMapDialogRoad(dialog, layer, PrepareAreaLayerForMap);
}
