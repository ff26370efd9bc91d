// The "Density Map" dialog.
#include "maps/DotDensityDlg.h"

#include <algorithm>
#include <cmath>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/Attributes.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "maps/ChartMapSupport.h"
#include "maps/DotDensity.h"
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

// Lets the user set up a dot density map on a private edit copy of the record, which reaches the
// layer only through Apply. InitFromLayer must come first, since it makes that copy, which the
// other steps read and change. A change of column, sign rule or method runs ComputeDataRange and
// then ShowStatistics, so the dot value, the counts and the statistics stay in step. Typed numbers
// go the same way within OnCommand, with m_guard keeping the dialog's own writes from being taken
// for typing. OK and Apply both pass ValidateControls, which reads the boxes once more.
enum : int {
  IDC_DATAFILE = 400, IDC_PID = 302, IDC_VARIABLE = 100, IDC_GLOBAL = 102, IDC_METHOD = 106, IDC_MAXLABEL = 107,
  IDC_MAXDOTS = 108, IDC_MAXSPIN = 109, IDC_SUMLABEL = 110, IDC_DOTSUM = 111, IDC_SUMSPIN = 112, IDC_DOTVALUE = 105,
  IDC_STATS = 103, IDC_NEGATIVE = 116, IDC_NEGCOLORS = 117, IDC_FILL = 121, IDC_LINE = 119, IDC_RANDOM = 115,
  IDC_SYMBOL = 101, IDC_APPLY = 12321,
};
// The order counts: entry 1 stands for DENSITY_DOT_SUM here and for DENSITY_ABSOLUTE in
// kNegatives, and OnCommand tests GetCurSel() == 1 for both.
const char* const kMethods[] = {"Dot ratio", "Dot sum"};
const char* const kNegatives[] = {"Ignore negative values", "Use absolute values"};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

}  // namespace

// The edit copy stays null until InitFromLayer runs; OnCommand tests for that, as controls can
// send messages while the window is still being created.
CDensityMapDlg::CDensityMapDlg(PlotLayer* layer, vkc::CFontTable* fonts, CWnd* parent)
    : CLXDialog(513, parent), m_layer(layer), m_fonts(fonts)
{
  EnsureProgramDialogs();  // the template, also when no other dialog has run yet
}

// Gives back the one reference held on a worksheet picked through the data file box.
CDensityMapDlg::~CDensityMapDlg() { ReleaseWorksheet(m_worksheet); }

void CDensityMapDlg::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CDensityMapDlg::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Makes a new source at each call from the ID column and variable of that moment, so a source
// taken before a change of column must not be used after it. A picked worksheet goes before the
// layer's own data. The edit copy must exist.
std::unique_ptr<MapValueSource> CDensityMapDlg::Values() const
{
  return m_worksheet ? MakeSheetValueSource(m_layer, m_worksheet, m_idColumn, m_edit->varColumn)
                     : MakeLayerValueSource(m_layer, m_idColumn, m_edit->varColumn);
}

// The columns of the worksheet the dialog works on, listed in the combos
// when asked.
std::vector<LayerColumn> CDensityMapDlg::TakeColumns(bool fillCombos)
{
  const std::vector<LayerColumn> columns = m_worksheet ? GetSheetColumns(m_worksheet) : GetLayerColumns(m_layer);
  // m_columns runs parallel to the entries of both combos: OnCommand turns a selected index into a
  // column number through it. It is refilled even when the combos are not, because InitFromLayer
  // looks up the variable in it without a window too.
  m_columns.clear();
  for (const LayerColumn& c : columns)
    m_columns.push_back(c.column);
  if (!fillCombos || !GetSafeHwnd())
    return columns;
  for (int id : {IDC_PID, IDC_VARIABLE}) {
    Combo(this, id)->ResetContent();
    for (const LayerColumn& c : columns)
      Combo(this, id)->AddString(c.label.c_str());
  }
  return columns;
}

// Starts from a copy of the layer's record when the layer already is a density map; the two column
// arguments count only in the other case, where a record is built from defaults. A negative
// argument means no choice by the caller.
bool CDensityMapDlg::InitFromLayer(bool fillCombos, int idColumn, int variableColumn)
{
  const std::vector<LayerColumn> columns = TakeColumns(fillCombos);
  const auto* current = dynamic_cast<const DensityMapData*>(m_layer->GetMapTypeData());
  if (m_layer->GetMapType() == MAP_DENSITY && current) {
    m_edit = std::make_unique<DensityMapData>();
    m_edit->CopyFrom(*current);
    m_idColumn = m_layer->m_idColumn;
  } else {
    m_edit = std::make_unique<DensityMapData>();
    int32_t pid = m_layer->m_idColumn;
    if (!g_nonInteractive)
      GetDefSetInt(DS_datPID, 0, pid, DSCHECK_GE, 0, 0);
    m_idColumn = idColumn >= 0 ? idColumn : pid;
    int variable = variableColumn >= 0 ? variableColumn : (m_layer->m_nDataColumns > 0 ? m_layer->m_dataColumns[0] : -1);
    // A variable the data does not have gives way to the first numeric column other than the ID
    // column. With columns 0 (the ID), 1 (text) and 2 (numeric), a missing variable becomes 2. If
    // there is no such column, the max below turns -1 into column 0.
    if (std::find(m_columns.begin(), m_columns.end(), variable) == m_columns.end()) {
      variable = -1;
      for (const LayerColumn& c : columns)
        if (c.numeric && c.column != m_idColumn) {
          variable = c.column;
          break;
        }
    }
    m_edit->varColumn = std::max(0, variable);
    // These fixed values are set before the stored defaults are read, so a non-interactive run,
    // which skips the stored ones, still has usable counts, symbol and colours.
    m_edit->dotValue = 1.0;
    InitMarkerBundle(&m_edit->dotSymbol, -1, 11, 50, 0x0000FF, 0x0000FF);
    m_edit->maxDots = 200;
    m_edit->dotSum = 1000;
    m_edit->negativeFillColor = 0;
    m_edit->negativeEdgeColor = 0;
    if (!g_nonInteractive) {
      int32_t v = 0;
      // The upper limit 31 is 0x1F, all five DENSITY_ flags together.
      GetDefSetInt(DS_denFlags, 0, v, DSCHECK_GE_LE, 0, 31);
      m_edit->flags = static_cast<BYTE>(v);
      GetDefSetInt(DS_denMaxDots, 200, m_edit->maxDots, DSCHECK_GE_LE, 1, 5000);
      GetDefSetInt(DS_denDotSum, 1000, m_edit->dotSum, DSCHECK_GE_LE, 1, 1000000);
      // The fallback symbol is a copy, so that the output argument is not also its own default.
      MARKERBUNDLE def;
      def.CopyFields(m_edit->dotSymbol);
      GetDefSetMarker(DS_denSymbol, &def, &m_edit->dotSymbol);
      GetDefSetColor(DS_denFillClr4Neg, "Black", m_edit->negativeFillColor);
      GetDefSetColor(DS_denEdgeClr4Neg, "Black", m_edit->negativeEdgeColor);
    }
  }
  // Also replaces the dot value copied from an existing record, computing it again from the
  // current data and the stored count.
  return ComputeDataRange(true);
}

bool CDensityMapDlg::ComputeDataRange(bool quiet)
{
  std::unique_ptr<MapValueSource> values = Values();
  StatisticsOptions options;
  options.kindMask = 1;
  options.global = (m_edit->flags & DENSITY_GLOBAL) != 0;
  options.negativeMode = (m_edit->flags & DENSITY_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_SKIP;
  double lo, hi;
  // Cleared first, so that every way out without a usable result leaves 0, which ValidateControls
  // refuses.
  m_edit->dotValue = 0;
  const int n = ComputeColumnStatistics(*values, options, &lo, &hi, &m_stats, nullptr);
  // A column of zeros only counts as no data: its largest value is 0 and would give a dot value of
  // 0.
  m_haveData = n > 0 && m_stats.max > 0 && m_stats.min >= 0;
  if (!m_haveData) {
    // only a column without any number is reported; negative values left
    // out under the positive-values rule make no message
    if (m_stats.count == 0 && !quiet) {
      const std::string letters = values->GetColumnLetters();
      SET_ERRLOC();
      ReportError(5021, letters.c_str());
    }
    return false;
  }
  // With a largest value of 5000 and maxDots 200 one dot stands for 25 units; with a sum of 80000
  // and dotSum 1000 it stands for 80. A count of 0 or less is not divided by and leaves the dot
  // value at 0, though the result is still true.
  if (m_edit->flags & DENSITY_DOT_SUM) {
    if (m_edit->dotSum > 0)
      m_edit->dotValue = m_stats.sum / m_edit->dotSum;
  } else if (m_edit->maxDots > 0) {
    m_edit->dotValue = m_stats.max / m_edit->maxDots;
  }
  return true;
}

// Looks only at the count of the method in use: 1 to 1000000 for the sum of dots, 1 to 5000 for
// the dots of the largest value.
bool CDensityMapDlg::CountsAllowApply() const
{
  const bool sum = (m_edit->flags & DENSITY_DOT_SUM) != 0;
  const int count = sum ? m_edit->dotSum : m_edit->maxDots;
  return m_haveData && count >= 1 && count <= (sum ? 1000000 : 5000);
}

void CDensityMapDlg::ShowStatistics()
{
  // Setting the text of an edit box sends EN_CHANGE at once, before the call returns. Without the
  // guard, OnCommand would take these writes for typing and compute the dot value and the counts
  // from each other again.
  m_guard = true;
  SetDlgItemText(IDC_DOTVALUE, lxwin::CrtFormat("%.14lG", m_edit->dotValue).c_str());
  SetDlgItemInt(IDC_MAXDOTS, static_cast<UINT>(m_edit->maxDots));
  SetDlgItemInt(IDC_DOTSUM, static_cast<UINT>(m_edit->dotSum));
  std::string text;
  CPlotDoc* doc = m_layer->GetDocument();
  FormatStatisticsText(m_stats, doc ? doc->GetNumberFormat() : nullptr, &text);
  SetDlgItemText(IDC_STATS, m_haveData || m_stats.active > 0 ? text.c_str() : "Statistics are unavailable");
  GetDlgItem(IDOK)->EnableWindow(CountsAllowApply());
  GetDlgItem(IDC_APPLY)->EnableWindow(CountsAllowApply());
  m_guard = false;
}

// The two groups of controls replace each other. The dot value can be typed only for "Dot ratio";
// under "Dot sum" it is purely a result.
void CDensityMapDlg::ShowMethod()
{
  const bool sum = (m_edit->flags & DENSITY_DOT_SUM) != 0;
  for (int id : {IDC_MAXLABEL, IDC_MAXDOTS, IDC_MAXSPIN}) {
    GetDlgItem(id)->ShowWindow(sum ? SW_HIDE : SW_SHOW);
    GetDlgItem(id)->EnableWindow(!sum);
  }
  for (int id : {IDC_SUMLABEL, IDC_DOTSUM, IDC_SUMSPIN}) {
    GetDlgItem(id)->ShowWindow(sum ? SW_SHOW : SW_HIDE);
    GetDlgItem(id)->EnableWindow(sum);
  }
  GetDlgItem(IDC_DOTVALUE)->EnableWindow(!sum);
}

BOOL CDensityMapDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // The symbol button draws with the font table. RunDensityMapDialog passes null for a layer
  // without a document, so the dialog stops here for such a layer.
  if (!m_fonts) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  FillComboBox(Combo(this, IDC_METHOD), kMethods, 2, 0);
  FillComboBox(Combo(this, IDC_NEGATIVE), kNegatives, 2, 0);
  // Must come before the controls are set, since they show the edit copy, and before
  // SelectColumns, which needs the filled combos.
  InitFromLayer(true, -1, -1);
  SelectColumns();
  CheckDlgButton(IDC_GLOBAL, (m_edit->flags & DENSITY_GLOBAL) ? 1 : 0);
  Combo(this, IDC_NEGATIVE)->SetCurSel((m_edit->flags & DENSITY_ABSOLUTE) ? 1 : 0);
  CheckDlgButton(IDC_RANDOM, (m_edit->flags & DENSITY_RANDOM) ? 1 : 0);
  Combo(this, IDC_METHOD)->SetCurSel((m_edit->flags & DENSITY_DOT_SUM) ? 1 : 0);
  // Colours for negative values have no meaning while those values are ignored, so a record or
  // default with 0x10 but not 0x02 loses the 0x10 here. OnCommand keeps the same rule when the
  // choice changes.
  if (!(m_edit->flags & DENSITY_ABSOLUTE))
    m_edit->flags &= static_cast<BYTE>(~DENSITY_NEG_COLORS);
  CheckDlgButton(IDC_NEGCOLORS, (m_edit->flags & DENSITY_NEG_COLORS) ? 1 : 0);
  GetDlgItem(IDC_NEGCOLORS)->EnableWindow((m_edit->flags & DENSITY_ABSOLUTE) != 0);
  GetDlgItem(IDC_FILL)->EnableWindow((m_edit->flags & DENSITY_NEG_COLORS) != 0);
  GetDlgItem(IDC_LINE)->EnableWindow((m_edit->flags & DENSITY_NEG_COLORS) != 0);
  // the data file with its Open File button
  ShowMapDataFileBox(this, IDC_DATAFILE, &m_fileBox, m_layer);
  // the Symbol button shows the dot symbol
  m_symbolButton.SubclassSwatch(IDC_SYMBOL, this,
                                [this](LPDRAWITEMSTRUCT item) { DrawSymbolSwatch(item, &m_edit->dotSymbol, m_fonts); });
  ShowMethod();
  ShowStatistics();
  return TRUE;
}

void CDensityMapDlg::SelectColumns()
{
  SelectColumnEntry(this, IDC_PID, m_columns, m_idColumn);
  SelectColumnEntry(this, IDC_VARIABLE, m_columns, m_edit->varColumn);
}

void CDensityMapDlg::OnOpenDataFile()
{
  if (!ChooseDialogDataFile(this, IDC_DATAFILE, m_layer, &m_worksheet))
    return;
  // The column list has to come from the new worksheet before the ID column and variable are
  // fitted to it, and both must be settled before the statistics are taken.
  const std::vector<LayerColumn> columns = TakeColumns(true);
  KeepColumnsOf(columns, &m_idColumn, &m_edit->varColumn);
  SelectColumns();
  ComputeDataRange(false);
  ShowStatistics();
}

BOOL CDensityMapDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Messages that come before the edit copy exists, or from the dialog's own writes, go straight
  // to the base class.
  if (!m_edit || m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  if (id == IDC_DATAFILE && code == FNEN_OPENFILE) {
    OnOpenDataFile();
    return TRUE;
  }
  CString text;
  double v = 0;
  switch (id) {
    case IDC_PID:
    case IDC_VARIABLE:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, id)->GetCurSel();
        if (sel >= 0 && sel < static_cast<int>(m_columns.size()))
          (id == IDC_PID ? m_idColumn : m_edit->varColumn) = m_columns[static_cast<size_t>(sel)];
        // A change of the ID column also needs new statistics, since the value source is built
        // from both columns.
        ComputeDataRange(false);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_GLOBAL:
      if (code == BN_CLICKED) {
        m_edit->flags = static_cast<BYTE>((m_edit->flags & ~DENSITY_GLOBAL) | (IsDlgButtonChecked(IDC_GLOBAL) ? DENSITY_GLOBAL : 0));
        ComputeDataRange(false);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_NEGATIVE:
      if (code == CBN_SELCHANGE) {
        const bool absolute = Combo(this, IDC_NEGATIVE)->GetCurSel() == 1;
        m_edit->flags = static_cast<BYTE>((m_edit->flags & ~DENSITY_ABSOLUTE) | (absolute ? DENSITY_ABSOLUTE : 0));
        // Leaving absolute values drops the flag, the tick and both colour buttons together, so
        // the record cannot keep colours for values that are not drawn.
        if (!absolute) {
          m_edit->flags &= static_cast<BYTE>(~DENSITY_NEG_COLORS);
          CheckDlgButton(IDC_NEGCOLORS, 0);
          GetDlgItem(IDC_FILL)->EnableWindow(FALSE);
          GetDlgItem(IDC_LINE)->EnableWindow(FALSE);
        }
        GetDlgItem(IDC_NEGCOLORS)->EnableWindow(absolute);
        ComputeDataRange(false);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_NEGCOLORS:
      if (code == BN_CLICKED) {
        m_edit->flags = static_cast<BYTE>((m_edit->flags & ~DENSITY_NEG_COLORS) |
                                          (IsDlgButtonChecked(IDC_NEGCOLORS) ? DENSITY_NEG_COLORS : 0));
        GetDlgItem(IDC_FILL)->EnableWindow(IsDlgButtonChecked(IDC_NEGCOLORS));
        GetDlgItem(IDC_LINE)->EnableWindow(IsDlgButtonChecked(IDC_NEGCOLORS));
        return TRUE;
      }
      break;
    case IDC_SYMBOL:
      if (code == BN_CLICKED) {
        if (EditMarkerAttributes(&m_edit->dotSymbol, true, 2, this) && m_symbolButton.GetSafeHwnd())
          m_symbolButton.Invalidate(FALSE);
        return TRUE;
      }
      break;
    case IDC_FILL:
    case IDC_LINE:
      if (code == BN_CLICKED) {
        // the colours of the symbols of negative values
        COLORREF& colour = id == IDC_FILL ? m_edit->negativeFillColor : m_edit->negativeEdgeColor;
        CColorDialog dialog(colour, CC_RGBINIT | CC_FULLOPEN, this);
        if (dialog.DoModal() == IDOK)
          colour = dialog.GetColor();
        return TRUE;
      }
      break;
    case IDC_METHOD:
      if (code == CBN_SELCHANGE) {
        const bool sum = Combo(this, IDC_METHOD)->GetCurSel() == 1;
        m_edit->flags = static_cast<BYTE>((m_edit->flags & ~DENSITY_DOT_SUM) | (sum ? DENSITY_DOT_SUM : 0));
        ShowMethod();
        // Quiet, because the method changes only how the dot value is derived and not which values
        // are read.
        ComputeDataRange(true);
        ShowStatistics();
        return TRUE;
      }
      break;
    case IDC_DOTSUM:
    case IDC_MAXDOTS:
      if (code == EN_CHANGE) {
        GetDlgItemText(id, text);
        const bool sum = id == IDC_DOTSUM;
        const double limit = sum ? 1000000 : 5000;
        if (ScanNumber(text, v) && v > 0) {
          // The record keeps its last accepted count. If the text stays too large,
          // ValidateControls refuses it again with 5051.
          if (v > limit) {
            SET_ERRLOC();
            ReportControlError(GetSafeHwnd(), id, 5049, 0.0, limit);
            return TRUE;
          }
          (sum ? m_edit->dotSum : m_edit->maxDots) = static_cast<int>(std::lround(v));
          // Uses the statistics already at hand, as the count does not affect them: with a largest
          // value of 5000, typing 250 gives a dot value of 20.
          m_edit->dotValue = sum ? m_stats.sum / m_edit->dotSum : m_stats.max / m_edit->maxDots;
          ShowStatistics();
        } else {
          // Emptying the dot value unguarded would run its own case below, which would then blank
          // the count the user is still typing.
          m_guard = true;
          SetDlgItemText(IDC_DOTVALUE, "");
          m_guard = false;
          GetDlgItem(IDOK)->EnableWindow(FALSE);
          GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
        }
        return TRUE;
      }
      break;
    case IDC_DOTVALUE:
      if (code == EN_CHANGE && !(m_edit->flags & DENSITY_DOT_SUM)) {
        GetDlgItemText(IDC_DOTVALUE, text);
        // The reverse way, from dot value to count: with a largest value of 1000, typing 4 gives
        // 250 dots. Typing 0.1 would need 10000, above the limit of 5000, so the count is blanked
        // and OK and Apply are disabled. A dot value of 3000 rounds to 0 dots, which is raised to
        // 1.
        if (ScanNumber(text, v) && v > 0 && m_stats.max / v <= 5000) {
          m_edit->dotValue = v;
          m_edit->maxDots = std::max(1, static_cast<int>(std::lround(m_stats.max / v)));
          // Only the count is written back; ShowStatistics would also rewrite the dot value box
          // while the user is typing in it.
          m_guard = true;
          SetDlgItemInt(IDC_MAXDOTS, static_cast<UINT>(m_edit->maxDots));
          m_guard = false;
          GetDlgItem(IDOK)->EnableWindow(CountsAllowApply());
          GetDlgItem(IDC_APPLY)->EnableWindow(CountsAllowApply());
        } else {
          m_guard = true;
          SetDlgItemText(IDC_MAXDOTS, "");
          m_guard = false;
          GetDlgItem(IDOK)->EnableWindow(FALSE);
          GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
        }
        return TRUE;
      }
      break;
    case IDC_APPLY:
      if (code == BN_CLICKED) {
        if (ValidateControls() && Apply())
          ContinueMapUndoStep(m_layer);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// With a window, the boxes are read again and overrule the edit copy; without one, the copy is
// checked as it stands. Apply makes none of these checks itself, so this has to run before it.
bool CDensityMapDlg::ValidateControls()
{
  DensityMapData& r = *m_edit;
  const bool sum = (r.flags & DENSITY_DOT_SUM) != 0;
  if (GetSafeHwnd()) {
    double count = 0;
    CString text;
    GetDlgItemText(sum ? IDC_DOTSUM : IDC_MAXDOTS, text);
    const double limit = sum ? 1000000 : 5000;
    if (!ScanNumber(text, count) || count < 1 || count > limit) {
      SET_ERRLOC();
      ReportControlError(GetSafeHwnd(), sum ? IDC_DOTSUM : IDC_MAXDOTS, 5051, 1.0, limit);
      return false;
    }
    (sum ? r.dotSum : r.maxDots) = static_cast<int>(std::lround(count));
    // The count of the method not in use is not checked against its box, only raised to 1 if it is
    // 0 or less, so the record always holds two positive counts.
    if ((sum ? r.maxDots : r.dotSum) <= 0)
      (sum ? r.maxDots : r.dotSum) = 1;
    GetDlgItemText(IDC_DOTVALUE, text);
    double value = 0;
    // Text that is not a number leaves the dot value computed last in place.
    if (ScanNumber(text, value))
      r.dotValue = value;
    // The random box has no case in OnCommand; its state enters the record only here.
    r.flags = static_cast<BYTE>((r.flags & ~DENSITY_RANDOM) | (IsDlgButtonChecked(IDC_RANDOM) ? DENSITY_RANDOM : 0));
  }
  if ((r.flags & DENSITY_GLOBAL) &&
      !RequireLinkedData(m_layer, m_worksheet, m_idColumn, m_edit->varColumn, LinkedObjects::Areas))
    return false;
  if (!m_haveData) {
    std::unique_ptr<MapValueSource> values = Values();
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5021, letters.c_str());
    return false;
  }
  // Written as a negation so that a NaN is refused too.
  if (!(r.dotValue > 0)) {
    SET_ERRLOC();
    ReportControlError(GetSafeHwnd(), IDC_DOTVALUE, 5044, 0.0);
    return false;
  }
  // The dot value may not call for over one dot more than the count. With maxDots 200 and a
  // largest value of 1000, a dot value of 5 needs 200 dots and passes, while 4 needs 250, above
  // 201, and gives 5133. The spare dot absorbs the rounding of the count and of the dot value's 14
  // shown digits.
  if (sum ? r.dotSum + 1 < m_stats.sum / r.dotValue : r.maxDots + 1 < m_stats.max / r.dotValue) {
    SET_ERRLOC();
    ReportError(5133);
    return false;
  }
  return true;
}

void CDensityMapDlg::OnOK()
{
  if (!ValidateControls())
    return;
  // Only notes that OK passed the checks; the record is not written here, and the caller learns of
  // it through AppliedOnOK.
  m_applied = true;
  CLXDialog::OnOK();
}

bool CDensityMapDlg::Apply()
{
  CWaitCursor wait;
  SetDefSetInt(DS_denFlags, m_edit->flags);
  SetDefSetInt(DS_denMaxDots, m_edit->maxDots);
  SetDefSetInt(DS_denDotSum, m_edit->dotSum);
  SetDefSetMarker(DS_denSymbol, &m_edit->dotSymbol);
  SetDefSetColor(DS_denFillClr4Neg, m_edit->negativeFillColor);
  SetDefSetColor(DS_denEdgeClr4Neg, m_edit->negativeEdgeColor);
  // The layer gets a copy of its own, so the dialog can go on editing after Apply. It is made
  // before the layer is touched: if that fails, the layer keeps its old map.
  DensityMapData* copy = nullptr;
  try {
    copy = new DensityMapData;
    copy->CopyFrom(*m_edit);
  } catch (...) {
    delete copy;
    return false;
  }
  LinkChosenWorksheet(m_layer, m_worksheet);
  // The ID column and the variable change together under the lock, so that no reader that takes it
  // sees the one new and the other old.
  WithMapRecordsLocked([&] {
    m_layer->m_idColumn = m_idColumn;
    m_layer->m_nDataColumns = 1;
    m_layer->m_dataColumns[0] = static_cast<WORD>(m_edit->varColumn);
  });
  SetDefSetInt(DS_datPID, m_idColumn);
  // Has to be read before InstallLayerRecord sets the new type, as the update of the objects
  // depends on whether the layer was a prism map or a cartogram.
  const int was = m_layer->GetMapType();
  InstallLayerRecord(m_layer, copy, MAP_DENSITY);
  UpdateLayerMapObjects(m_layer, was == MAP_PRISM || was == MAP_CARTOGRAM, was == MAP_CARTOGRAM);
  RefreshLayerLegendEntries(m_layer);
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(true);
  return true;
}

bool RunDensityMapDialog(PlotLayer* layer, const char* dataPath)
{
  CPlotDoc* doc = layer->GetDocument();
  // The dialog lives on the stack for the whole run, so a picked worksheet is released on return,
  // whether the user applied it or cancelled.
  CDensityMapDlg dialog(layer, doc ? &doc->GetFontTable() : nullptr, nullptr);
  return RunMapDialogRoad(dialog, layer, PrepareAreaLayerForMap);
}
