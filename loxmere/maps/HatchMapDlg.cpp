// The "Hatch Map" dialog.
#include "maps/HatchMapDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/Attributes.h"
#include "attributes/EditPrompts.h"
#include "attributes/SamplePainters.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "base/Utilities.h"
#include "link/WorksheetLinks.h"
#include "maps/ChartMapSupport.h"
#include "maps/ClassificationFile.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileNameEdit.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/SpectrumDialogs.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

enum : int {
  IDC_DATAFILE = 400, IDC_PID = 302, IDC_VARIABLE = 100, IDC_COUNT = 103, IDC_NODATA = 105, IDC_OTHERS = 106,
  IDC_LOAD = 124, IDC_SAVE = 125, IDC_SAVEWKS = 126, IDC_METHOD = 115, IDC_INCREMENT = 120, IDC_INCLABEL = 119,
  IDC_INCUNIT = 122, IDC_TABLE = 108, IDC_GLOBAL = 104, IDC_USERLIM = 116, IDC_MIN = 109, IDC_MAX = 110,
  IDC_STATS = 121, IDC_DRAWTYPE = 114, IDC_WIDTH = 112, IDC_APPLY = 12321,
};
const char* const kMethods[] = {"Equal number", "Equal intervals", "User defined", "Standard deviation",
                                "Jenks' Natural breaks"};
const char* const kDrawTypes[] = {"Hatched Area", "Hatched Circle", "Hatched Square"};
const char* const kColumns[] = {">=Minimum", "<Maximum", "%", "Count", "Fill", "Name"};
const int kWidths[] = {58, 58, 26, 30, 27, 32};

std::string LimitText(double v) { return v == kNoDataValue ? std::string() : lxwin::CrtFormat("%.14lG", v); }

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

}  // namespace

// The class table: limits, share, count, a sample of the fill and the name.
class CHatchMapDlg::ClassTable : public vkc::CTableCtl {
 public:
  explicit ClassTable(CHatchMapDlg* owner) : m_owner(owner) {}
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    HatchMapData* rec = m_owner->GetEditCopy();
    if (column != 4 || !rec || row >= rec->GetClassCount() || rec->Classes()[row].fill.pattern == -1)
      return false;
    LINEBUNDLE line;
    InitLineBundle(&line, 0, 0, 0);
    RECT inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    DrawFillSample(hdc, inner, &rec->Classes()[row].fill, &line, nullptr, m_owner->m_fills);
    return true;
  }

 private:
  CHatchMapDlg* m_owner;
};

CHatchMapDlg::CHatchMapDlg(PlotLayer* layer, vkc::CFillPatternTable* fills, CWnd* parent)
    : CLXDialog(522, parent), m_layer(layer), m_fills(fills)
{
  EnsureProgramDialogs();  // the template, also when no other dialog has run yet
}

CHatchMapDlg::~CHatchMapDlg()
{
  m_values.reset();
  ReleaseWorksheet(m_worksheet);
}

std::unique_ptr<MapValueSource> CHatchMapDlg::Values() const
{
  return m_worksheet ? MakeSheetValueSource(m_layer, m_worksheet, m_idColumn, m_edit->varColumn)
                     : MakeLayerValueSource(m_layer, m_idColumn, m_edit->varColumn);
}

void CHatchMapDlg::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CHatchMapDlg::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

int CHatchMapDlg::InitFromLayer(bool ui, int idColumn, int variableColumn, int classCount, int noData, int allOthers)
{
  m_ui = ui;
  try {
    const auto* current = dynamic_cast<const HatchMapData*>(m_layer->GetMapTypeData());
    if (m_layer->GetMapType() == MAP_HATCH && current) {
      m_edit.reset(new HatchMapData(current->GetClassCount()));
      m_edit->CopyWithClasses(*current);
      if ((m_edit->flags & HATCH_USER_LIMITS) && m_edit->numRanges > 0) {
        m_userMin = m_edit->Classes()[0].min;
        m_userMax = m_edit->Classes()[m_edit->numRanges - 1].max;
      } else {
        m_userMin = m_layer->m_valueMin;
        m_userMax = m_layer->m_valueMax;
      }
      m_idColumn = idColumn >= 0 ? idColumn : m_layer->m_idColumn;
    } else {
      int variable = -1;
      ChooseNewMapColumns(m_layer, idColumn, variableColumn, &m_idColumn, &variable);
      m_edit = MakeDefaultHatchRecord(std::max(0, variable), classCount, noData, allOthers);
      if (!m_edit)
        return 0;
      m_userMin = m_layer->m_valueMin;
      m_userMax = m_layer->m_valueMax;
      if (!g_nonInteractive) {
        GetDefSetDouble(DS_hchUserLimMin, m_userMin, m_userMin, DSCHECK_ANY, 0, 0);
        GetDefSetDouble(DS_hchUserLimMax, m_userMax, m_userMax, DSCHECK_ANY, 0, 0);
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (ui)
    FillColumnLists();
  m_dirty = true;
  return ComputeClasses(false, !ui) ? 1 : 0;
}

bool CHatchMapDlg::ComputeClasses(bool deriveCount, bool quiet)
{
  if (!m_dirty)
    return m_classified;
  m_dirty = false;
  m_values = Values();
  const bool user = (m_edit->flags & HATCH_USER_LIMITS) != 0 && m_edit->numRanges > 0;
  if (user) {
    m_edit->Classes()[0].min = m_userMin;
    m_edit->Classes()[m_edit->numRanges - 1].max = m_userMax;
  }
  m_classified = AssignHatchClasses(m_layer->GetDisplayList(), *m_values, &m_edit, deriveCount, quiet, &m_stats);
  if (user) {
    m_edit->Classes()[0].min = m_userMin;
    m_edit->Classes()[m_edit->numRanges - 1].max = m_userMax;
  }
  if (m_ui && GetSafeHwnd())
    ShowRecord();
  return m_classified;
}

void CHatchMapDlg::FillColumnLists()
{
  m_idColumns.clear();
  m_varColumns.clear();
  const std::vector<LayerColumn> columns = m_worksheet ? GetSheetColumns(m_worksheet) : GetLayerColumns(m_layer);
  for (const LayerColumn& c : columns) {
    m_idColumns.push_back(c.column);
    m_varColumns.push_back(c.column);
  }
  if (!GetSafeHwnd())
    return;
  m_filling = true;
  for (int id : {IDC_PID, IDC_VARIABLE}) {
    CComboBox* combo = Combo(this, id);
    combo->ResetContent();
    for (const LayerColumn& c : columns)
      combo->AddString(c.label.c_str());
  }
  m_filling = false;
}

void CHatchMapDlg::ShowRecord()
{
  m_filling = true;
  HatchMapData& r = *m_edit;
  const auto at = [](const std::vector<int>& list, int column) {
    auto it = std::find(list.begin(), list.end(), column);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
  };
  Combo(this, IDC_PID)->SetCurSel(at(m_idColumns, m_idColumn));
  Combo(this, IDC_VARIABLE)->SetCurSel(at(m_varColumns, r.varColumn));
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(r.numRanges));
  bool noData = false, others = false;
  for (int i = 0; i < r.GetClassCount(); ++i) {
    noData |= r.Classes()[i].classFlags == HATCH_CLASS_NO_DATA;
    others |= r.Classes()[i].classFlags == HATCH_CLASS_ALL_OTHERS;
  }
  CheckDlgButton(IDC_NODATA, noData ? 1 : 0);
  CheckDlgButton(IDC_OTHERS, others ? 1 : 0);
  Combo(this, IDC_METHOD)->SetCurSel(r.rangeType);
  const bool sd = r.rangeType == CLASS_STD_DEVIATION;
  const bool intervals = r.rangeType == CLASS_EQUAL_INTERVALS;
  for (int id : {IDC_INCREMENT, IDC_INCLABEL, IDC_INCUNIT})
    GetDlgItem(id)->ShowWindow(r.rangeType == CLASS_USER_DEFINED ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_INCREMENT)->EnableWindow(sd);
  if (intervals && r.numRanges > 0 && r.Classes()[0].min != kNoDataValue && r.Classes()[0].max != kNoDataValue)
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%lf", r.Classes()[0].max - r.Classes()[0].min).c_str());
  else
    SetDlgItemDouble(this, IDC_INCREMENT, "%.1f", r.sdIncrement);
  CheckDlgButton(IDC_GLOBAL, (r.flags & HATCH_GLOBAL_DATA) ? 1 : 0);
  CheckDlgButton(IDC_USERLIM, (r.flags & HATCH_USER_LIMITS) ? 1 : 0);
  SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.14lG", m_userMin).c_str());
  SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.14lG", m_userMax).c_str());
  GetDlgItem(IDC_MIN)->EnableWindow((r.flags & HATCH_USER_LIMITS) != 0);
  GetDlgItem(IDC_MAX)->EnableWindow((r.flags & HATCH_USER_LIMITS) != 0);
  std::string stats;
  CPlotDoc* doc = m_layer->GetDocument();
  FormatStatisticsText(m_stats, doc ? doc->GetNumberFormat() : nullptr, &stats);
  SetDlgItemText(IDC_STATS, m_classified ? stats.c_str() : "Statistics are unavailable");
  Combo(this, IDC_DRAWTYPE)->SetCurSel(r.drawType);
  GetDlgItem(IDC_WIDTH)->EnableWindow(r.drawType != HATCH_DRAW_AREA);
  SetDlgItemDouble(this, IDC_WIDTH, "%.2f", r.symbolWidth / 1000.0);
  FillClassTable();
  UpdateButtons();
  m_filling = false;
}

void CHatchMapDlg::FillClassTable()
{
  if (!m_table)
    return;
  const HatchMapData& r = *m_edit;
  m_table->SetRowCount(r.GetClassCount());
  for (int i = 0; i < r.GetClassCount(); ++i) {
    const HatchClass& c = r.Classes()[i];
    if (c.classFlags == HATCH_CLASS_VALUE) {
      m_table->SetCellText(i, 0, LimitText(c.min).c_str());
      m_table->SetCellText(i, 1, LimitText(c.max).c_str());
    } else {
      m_table->SetCellText(i, 0, c.classFlags == HATCH_CLASS_NO_DATA ? "No Data" : "All Others");
      m_table->SetCellText(i, 1, "");
    }
    m_table->SetCellText(i, 2, lxwin::CrtFormat("%.2f", static_cast<double>(c.percentage)).c_str());
    m_table->SetCellText(i, 3, std::to_string(c.count).c_str());
    m_table->SetCellText(i, 4, c.fill.pattern == -1 ? "NONE" : "");
    char name[sizeof c.name + 1] = {};
    std::memcpy(name, c.name, sizeof c.name);
    m_table->SetCellText(i, 5, name);
  }
  m_table->RedrawRows(-1);
}

void CHatchMapDlg::UpdateButtons()
{
  GetDlgItem(IDOK)->EnableWindow(m_classified);
  GetDlgItem(IDC_APPLY)->EnableWindow(m_classified);
}

BOOL CHatchMapDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  FillComboBox(Combo(this, IDC_METHOD), kMethods, 5, 0);
  FillComboBox(Combo(this, IDC_DRAWTYPE), kDrawTypes, 3, 0);
  // The template's table placeholder becomes the class table.
  RECT r{0, 0, 0, 0};
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ClassTable>(this);
  m_table->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  for (int c = 0; c < 6; ++c)
    m_table->InsertColumn(c, kColumns[c], kWidths[c]);
  const int ready = InitFromLayer(true, -1, -1, 0, -1, -1);
  if (ready < 0) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // the data file with its Open File button
  ShowMapDataFileBox(this, IDC_DATAFILE, &m_fileBox, m_layer);
  ShowRecord();
  return TRUE;
}

void CHatchMapDlg::OnOpenDataFile()
{
  m_values.reset();  // it may read the worksheet being replaced
  if (!ChooseDialogDataFile(this, IDC_DATAFILE, m_layer, &m_worksheet)) {
    m_dirty = true;
    ComputeClasses(false, true);
    return;
  }
  FillColumnLists();
  std::vector<LayerColumn> columns = GetSheetColumns(m_worksheet);
  KeepColumnsOf(columns, &m_idColumn, &m_edit->varColumn);
  Changed();
}

void CHatchMapDlg::ReadOptions()
{
  BYTE flags = 0;
  if (IsDlgButtonChecked(IDC_GLOBAL))
    flags |= HATCH_GLOBAL_DATA;
  if (IsDlgButtonChecked(IDC_USERLIM))
    flags |= HATCH_USER_LIMITS;
  m_edit->flags = flags;
  double v;
  CString text;
  GetDlgItemText(IDC_MIN, text);
  if (ScanNumber(text, v))
    m_userMin = v;
  GetDlgItemText(IDC_MAX, text);
  if (ScanNumber(text, v))
    m_userMax = v;
}

void CHatchMapDlg::Changed(bool deriveCount)
{
  m_dirty = true;
  ComputeClasses(deriveCount, false);
  ShowRecord();
}

bool CHatchMapDlg::SetClassCount(int count)
{
  std::unique_ptr<HatchMapData> resized(ResizeHatchClasses(*m_edit, count, -1, -1));
  if (!resized)
    return false;
  m_edit = std::move(resized);
  ApplyHatchSpectrum(m_edit.get());
  return true;
}

BOOL CHatchMapDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (m_filling || !m_edit)
    return CLXDialog::OnCommand(wParam, lParam);
  if (id == IDC_DATAFILE && code == FNEN_OPENFILE) {
    OnOpenDataFile();
    return TRUE;
  }
  switch (id) {
    case IDC_PID:
    case IDC_VARIABLE:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, id)->GetCurSel();
        const std::vector<int>& list = id == IDC_PID ? m_idColumns : m_varColumns;
        if (sel >= 0 && sel < static_cast<int>(list.size())) {
          if (id == IDC_PID)
            m_idColumn = list[static_cast<size_t>(sel)];
          else
            m_edit->varColumn = list[static_cast<size_t>(sel)];
        }
        Changed();
        return TRUE;
      }
      break;
    case IDC_COUNT:
      if (code == EN_KILLFOCUS) {
        unsigned count = 0;
        if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxHatchRanges)) {
          SetDlgItemText(IDC_COUNT, "1");
          count = 1;
        }
        if (static_cast<int>(count) != m_edit->numRanges && SetClassCount(static_cast<int>(count)))
          Changed();
        return TRUE;
      }
      break;
    case IDC_NODATA:
    case IDC_OTHERS:
      if (code == BN_CLICKED) {
        std::unique_ptr<HatchMapData> resized(
            ResizeHatchClasses(*m_edit, -1, IsDlgButtonChecked(IDC_NODATA) ? 1 : 0, IsDlgButtonChecked(IDC_OTHERS) ? 1 : 0));
        if (resized)
          m_edit = std::move(resized);
        Changed();
        return TRUE;
      }
      break;
    case IDC_METHOD:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, IDC_METHOD)->GetCurSel();
        if (sel >= 0)
          m_edit->rangeType = static_cast<WORD>(sel);
        Changed(sel == CLASS_STD_DEVIATION);
        return TRUE;
      }
      break;
    case IDC_INCREMENT:
      if (code == EN_KILLFOCUS && m_edit->rangeType == CLASS_STD_DEVIATION) {
        double inc;
        CString text;
        GetDlgItemText(IDC_INCREMENT, text);
        if (ScanNumber(text, inc) && inc > 0) {
          m_edit->sdIncrement = inc;
          Changed(true);
        }
        return TRUE;
      }
      break;
    case IDC_GLOBAL:
    case IDC_USERLIM:
      if (code == BN_CLICKED) {
        ReadOptions();
        Changed();
        return TRUE;
      }
      break;
    case IDC_MIN:
    case IDC_MAX:
      if (code == EN_KILLFOCUS) {
        ReadOptions();
        Changed();
        return TRUE;
      }
      break;
    case IDC_DRAWTYPE:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, IDC_DRAWTYPE)->GetCurSel();
        if (sel >= 0)
          m_edit->drawType = static_cast<WORD>(sel);
        ShowRecord();
        return TRUE;
      }
      break;
    case IDC_LOAD:
      if (code == BN_CLICKED) {
        void* table = nullptr;
        const int n = LoadClassFile(this, nullptr, CLSKIND_HATCH, nullptr, &table);
        if (n > 0) {
          auto* loaded = static_cast<HatchClass*>(table);
          std::unique_ptr<HatchMapData> resized(ResizeHatchClasses(*m_edit, n, -1, -1));
          if (resized) {
            for (int i = 0; i < n; ++i) {
              const BYTE flags = resized->Classes()[i].classFlags;
              resized->Classes()[i].CopyFrom(loaded[i]);
              resized->Classes()[i].classFlags = flags;
            }
            m_edit = std::move(resized);
            m_edit->rangeType = CLASS_USER_DEFINED;
          }
          FreeClassFileTable(CLSKIND_HATCH, table, n);
          Changed();
        }
        return TRUE;
      }
      break;
    case IDC_SAVE:
      if (code == BN_CLICKED) {
        SaveClassFile(this, CLSKIND_HATCH, m_edit->Classes(), m_edit->numRanges, nullptr, false, nullptr);
        return TRUE;
      }
      break;
    case IDC_SAVEWKS:
      if (code == BN_CLICKED) {
        std::string path;
        SaveClassTableToWorksheet(1081, m_edit->Classes(), m_edit->GetClassCount(), &path, this);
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

BOOL CHatchMapDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  int row = 0, column = 0;
  UINT keys = 0;
  if (ClassTableClick(lParam, IDC_TABLE, &row, &column, &keys)) {
    OnCellClick(row, column, keys);
    *result = 0;
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, result);
}

void CHatchMapDlg::EditClassSpectrum()
{
  HatchMapData& r = *m_edit;
  CFillSpectrumDlg dialog(this);
  dialog.m_fg = r.fgSpectrum;
  dialog.m_bg = r.bgSpectrum;
  dialog.m_fillTable = m_fills;
  dialog.m_bkMode = r.patternFill.bkMode == 1 ? 1 : 0;
  dialog.m_pattern = r.patternFill.pattern;
  dialog.m_scale = r.patternFill.scale;
  dialog.m_cover = r.patternFill.cover;
  dialog.m_offerPreset = true;
  if (dialog.DoModal() != IDOK)
    return;
  r.fgSpectrum = dialog.m_fg;
  r.bgSpectrum = dialog.m_bg;
  r.patternFill.bkMode = static_cast<SHORT>(dialog.m_bkMode == 1 ? 1 : 2);
  r.patternFill.pattern = static_cast<SHORT>(dialog.m_pattern);
  r.patternFill.scale = static_cast<float>(dialog.m_scale);
  r.patternFill.cover = dialog.m_cover;
  ApplyHatchSpectrum(&r);
  if (dialog.m_presetRequested) {
    // the preset colours, class i the entry i modulo 25
    static const COLORREF kPreset[25] = {
        RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(0, 0, 255),     RGB(0, 255, 255),   RGB(255, 0, 255),
        RGB(255, 255, 0),   RGB(153, 102, 51),  RGB(255, 153, 204), RGB(153, 0, 204),   RGB(204, 204, 51),
        RGB(255, 102, 0),   RGB(204, 255, 204), RGB(77, 77, 77),    RGB(255, 255, 204), RGB(128, 128, 128),
        RGB(230, 230, 230), RGB(255, 204, 0),   RGB(0, 51, 153),    RGB(255, 153, 102), RGB(102, 102, 255),
        RGB(179, 179, 179), RGB(102, 153, 255), RGB(51, 204, 153),  RGB(153, 153, 255), RGB(204, 51, 153)};
    for (int i = 0; i < r.numRanges; ++i)
      r.Classes()[i].fill.fgColor = kPreset[i % 25];
  }
  FillClassTable();
}

void CHatchMapDlg::OnCellClick(int row, int column, UINT)
{
  HatchMapData& r = *m_edit;
  if (row < 0 && column == 4) {
    EditClassSpectrum();  // the Fill heading
    return;
  }
  if (row < 0 || row >= r.GetClassCount())
    return;
  HatchClass& c = r.Classes()[row];
  if ((column == 0 || column == 1) && c.classFlags == HATCH_CLASS_VALUE) {
    double value = column == 0 ? c.min : c.max;
    if (value == kNoDataValue)
      value = 0.0;
    if (!PromptForValue("Class Limit", column == 0 ? ">=Minimum" : "<Maximum", value, this))
      return;
    r.rangeType = CLASS_USER_DEFINED;
    if (column == 0) {
      c.min = value;
      if (row > 0)
        r.Classes()[row - 1].max = value;
      else if (r.flags & HATCH_USER_LIMITS)
        m_userMin = value;
    } else {
      c.max = value;
      if (row + 1 < r.numRanges)
        r.Classes()[row + 1].min = value;
      else if (r.flags & HATCH_USER_LIMITS)
        m_userMax = value;
    }
    Changed();
    return;
  }
  if (column == 5) {
    CEditStrDlg dialog(this);
    dialog.m_prompt = "Class name";
    char name[sizeof c.name + 1] = {};
    std::memcpy(name, c.name, sizeof c.name);
    dialog.m_name = name;
    dialog.m_maxLength = 31;
    if (dialog.DoModal() == IDOK && dialog.m_name.CompareNoCase(name) != 0) {
      std::memset(c.name, 0, sizeof c.name);
      std::strncpy(c.name, dialog.m_name, sizeof c.name - 1);
      FillClassTable();
    }
    return;
  }
  SET_ERRLOC();
  ReportError(5059);
}

bool CHatchMapDlg::ValidateClasses()
{
  const HatchMapData& r = *m_edit;
  const bool user = (r.flags & HATCH_USER_LIMITS) != 0;
  double b = user ? m_userMin : (r.numRanges > 0 ? r.Classes()[0].min : 0.0);
  for (int i = 0; i < r.numRanges; ++i) {
    const HatchClass& c = r.Classes()[i];
    if (c.min == kNoDataValue || c.max == kNoDataValue) {
      SET_ERRLOC();
      ReportError(5109, i + 1);
      return false;
    }
    if (b > c.min || c.min > c.max) {
      SET_ERRLOC();
      ReportError(5110, i + 1);
      return false;
    }
    b = c.max;
  }
  if (user && r.numRanges > 0 && m_userMax < r.Classes()[r.numRanges - 1].max) {
    SET_ERRLOC();
    ReportError(5110, r.numRanges);
    return false;
  }
  return true;
}

bool CHatchMapDlg::ValidateControls()
{
  HatchMapData& r = *m_edit;
  if (GetSafeHwnd()) {
    ReadOptions();
    if (r.rangeType == CLASS_STD_DEVIATION) {
      double inc;
      CString text;
      GetDlgItemText(IDC_INCREMENT, text);
      if (!ScanNumber(text, inc) || !(inc > 0)) {
        SET_ERRLOC();
        ReportControlError(GetSafeHwnd(), IDC_INCREMENT, 5044, 0.0);
        return false;
      }
      r.sdIncrement = inc;
    }
    if (r.drawType != HATCH_DRAW_AREA) {
      double inches;
      if (!GetDlgItemDouble(this, IDC_WIDTH, inches, DSCHECK_GE_LE, 0.01, 4.0))
        return false;
      r.symbolWidth = static_cast<int>(std::lround(inches * 1000));
    }
    unsigned count = 0;
    if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxHatchRanges))
      return false;
    if (static_cast<int>(count) != r.numRanges) {
      if (!SetClassCount(static_cast<int>(count)))
        return false;
      m_dirty = true;
    }
  }
  if ((m_edit->flags & HATCH_GLOBAL_DATA) &&
      !RequireLinkedData(m_layer, m_worksheet, m_idColumn, m_edit->varColumn, LinkedObjects::Boundaries))
    return false;
  ComputeClasses(false, false);
  if (!m_classified)
    return false;
  if (m_edit->rangeType == CLASS_USER_DEFINED && !ValidateClasses())
    return false;
  return true;
}

void CHatchMapDlg::OnOK()
{
  if (!ValidateControls())
    return;
  m_applied = true;
  CLXDialog::OnOK();
}

bool CHatchMapDlg::Apply()
{
  CWaitCursor wait;
  StoreHatchDefaults(*m_edit, m_idColumn, m_userMin, m_userMax);
  LinkChosenWorksheet(m_layer, m_worksheet);
  WithMapRecordsLocked([&] {
    RecordUndoValue(&m_layer->m_valueMin);
    RecordUndoValue(&m_layer->m_valueMax);
    m_layer->m_valueMin = m_userMin;
    m_layer->m_valueMax = m_userMax;
    m_layer->m_nDataColumns = 1;
    m_layer->m_dataColumns[0] = static_cast<WORD>(m_edit->varColumn);
  });
  HatchMapData* copy = nullptr;
  try {
    copy = new HatchMapData(m_edit->GetClassCount());
    copy->CopyWithClasses(*m_edit);
  } catch (...) {
    delete copy;
    return false;
  }
  WithMapRecordsLocked([&] { m_layer->m_idColumn = m_idColumn; });
  const int was = m_layer->GetMapType();
  InstallLayerRecord(m_layer, copy, MAP_HATCH);
  UpdateLayerMapObjects(m_layer, was == MAP_PRISM, was == MAP_CARTOGRAM);
  RefreshLayerLegendEntries(m_layer);
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(true);
  return true;
}

bool RunHatchMapDialog(PlotLayer* layer, const char* dataPath)
{
  CPlotDoc* doc = layer->GetDocument();
  CHatchMapDlg dialog(layer, doc ? &doc->GetFillPatternTable() : nullptr, nullptr);
  return RunMapDialogRoad(dialog, layer, PrepareLayerForMap);
}
