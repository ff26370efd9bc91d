// The "Flow Map" dialog.
#include "maps/FlowMapDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/EditPrompts.h"
#include "attributes/MarkerFontEdits.h"
#include "attributes/SamplePainters.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ClassificationFile.h"
#include "maps/FlowMap.h"
#include "maps/MapTypeProtocol.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/ClassedAreaRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

// These numbers have to match the controls of dialog 519, which the constructor opens, because
// GetDlgItem and the switch in OnCommand find the controls by them.
enum : int {
  IDC_METHOD = 120, IDC_DATA = 134, IDC_DATAFILE = 400, IDC_START = 302, IDC_STARTLABEL = 303, IDC_END = 119,
  IDC_VALUE = 101, IDC_NEGATIVE = 115, IDC_GLOBAL = 109, IDC_USERLIM = 110, IDC_MIN = 112, IDC_MAX = 114,
  IDC_LABEL = 137, IDC_LEAD = 138, IDC_LABELTYPE = 136, IDC_WIDTHLABEL = 102, IDC_MINLABEL = 103,
  IDC_MINWIDTH = 104, IDC_MINSPIN = 105, IDC_MAXLABEL = 106, IDC_MAXWIDTH = 107, IDC_MAXSPIN = 108,
  IDC_COUNTLABEL = 123, IDC_COUNT = 124, IDC_COUNTSPIN = 125, IDC_CLASSLABEL = 126, IDC_CLASSMETHOD = 127,
  IDC_INCLABEL = 128, IDC_INCREMENT = 129, IDC_INCSPIN = 130, IDC_INCUNIT = 131, IDC_STATS = 133,
  IDC_TABLE = 122, IDC_LOAD = 139, IDC_SAVE = 140, IDC_SAVEWKS = 141, IDC_APPLY = 12321,
};
// The position of a text in these lists is the value stored in the record: the combo boxes are
// filled in this order, and ShowRecord and OnCommand pass selection indexes to and from the record
// unconverted. A new choice can only be added where its index equals its constant.
const char* const kFlowMethods[] = {"Overlay curves", "Connect centroids"};
const char* const kDataMethods[] = {"Proportion", "Bin classes"};
const char* const kLabelTypes[] = {"PID", "Value", "PID and value"};
// Entry 1 stands for FLOW_ABSOLUTE being set, entry 0 for it being clear.
const char* const kNegatives[] = {"Ignore negative values", "Use absolute values"};
const char* const kMethods[] = {"Equal Number", "Equal Intervals", "User Defined", "Standard deviation",
                                "Jenks' Natural breaks"};
const char* const kShapes[] = {"Straight", "Bent", "S Curve"};
// Indexes into kColumns, kWidths and g_columnWidths as well as column numbers of the table
// control, so a new column needs an entry at the same position in both constant lists. COL_TOTAL
// stays last because it is the number of columns.
enum : int {
  COL_MIN = 0, COL_MAX, COL_PERCENT, COL_COUNT, COL_SHAPE, COL_BULGE, COL_ENDOFFSET, COL_LINE, COL_FONT,
  COL_TEXTOFFSET, COL_LEAD, COL_NAME, COL_TOTAL,
};
// Apart from being the headings, the first two texts are the labels of the prompt for a class
// limit in OnCellClick.
const char* const kColumns[] = {">=Minimum", "<Maximum",   "%",    "Count",        "Shape",      "Bulge",
                                "Offset(Flow)", "Line/Width", "Font", "Offset(Text)", "Lead/Width", "Name"};
const int kWidths[] = {44, 44, 20, 27, 29, 26, 33, 48, 25, 33, 48, 28};
// The widths the user last left, for the next opening in this run.
int g_columnWidths[COL_TOTAL] = {};
// Set by OnOK only, so cancelling the dialog keeps the widths of an earlier OK, or kWidths if
// there was none.
bool g_haveWidths = false;

constexpr COLORREF kNotApplicable = RGB(179, 179, 179);

// The cast is unchecked: id must belong to a combo box of the dialog.
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

// A page length in thousandths of an inch as the document's page units show it.
std::string PageLength(int thousandths)
{
  // Page unit 2 is centimetres, anything else is shown in inches: 100 thousandths give "0.25 cm"
  // (100 x 2.54 / 1000 = 0.254) or "0.10 in".
  if (g_pageUnits == 2)
    return lxwin::CrtFormat("%.2lf cm", thousandths * 2.54 / 1000.0);
  return lxwin::CrtFormat("%.2lf in", thousandths / 1000.0);
}

}  // namespace

// The class table: "N/A" in grey where a column does not apply, the font's
// face written in the font, samples of the flow line and the lead line with
// their widths; the control writes the other texts.
class CFlowMapDlg::ClassTable : public vkc::CTableCtl {
 public:
  explicit ClassTable(CFlowMapDlg* owner) : m_owner(owner) {}
  // Returns true when the cell has been painted here and false when the control is to write the
  // cell text set by FillClassTable.
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    FlowMapData* rec = m_owner->GetEditCopy();
    // The control's row count changes only in FillClassTable, so after the record has shrunk a
    // repaint can still ask for a row that has no class.
    if (!rec || row >= rec->numClasses)
      return false;
    const FlowClass& c = rec->classes[row];
    CPlotDoc* doc = m_owner->m_layer->GetDocument();
    const vkc::CFontTable* fonts = doc ? &doc->GetFontTable() : nullptr;
    // Tested before the column is looked at, so a font or line that has no effect under the
    // current options is not shown as a sample.
    if (!Applies(*rec, column, c)) {
      FONTBUNDLE grey;
      grey.height = 10.0;
      grey.color = kNotApplicable;
      grey.bkColor = RGB(255, 255, 255);
      DrawFontSample(hdc, rect, &grey, "N/A", nullptr);
      return true;
    }
    if (column == COL_FONT) {
      vkc::FONTITEM item;
      // Font numbers refer to the document's table; the global table serves a layer without a
      // document. A font that is not found or has an empty face name is shown as "Font", still
      // drawn with the class's attributes.
      const vkc::CFontTable& table = fonts ? *fonts : vkc::GetGlobalFontTable();
      const char* face = table.Get(c.font.font, &item) && item.face[0] ? item.face : "Font";
      DrawFontSample(hdc, rect, &c.font, face, fonts);
      return true;
    }
    if (column != COL_LINE && column != COL_LEAD)
      return false;
    const bool lead = column == COL_LEAD;
    // The cell is split in the middle: in a cell from 0 to 100 the line sample takes 2 to 50 and
    // the width text 50 to 100.
    const RECT left{rect.left + 2, rect.top + 2, (rect.left + rect.right) / 2, rect.bottom - 2};
    const RECT right{(rect.left + rect.right) / 2, rect.top, rect.right, rect.bottom};
    DrawLineSample(hdc, left, lead ? &c.leadLine : &c.line, lead ? &c.leadEnds : &c.lineEnds,
                   doc ? &doc->GetLineStyleTable() : nullptr);
    // With "Proportion" the width of a flow line depends on its value, so there is no single width
    // to print beside the sample. A lead line has a fixed width under both methods.
    if (lead || rec->dataMethod == FLOW_BIN_CLASSES) {
      FONTBUNDLE text;
      text.height = 10.0;
      text.color = RGB(0, 0, 0);
      text.bkColor = RGB(255, 255, 255);
      DrawFontSample(hdc, right, &text, PageLength(lead ? c.leadLine.width : c.line.width).c_str(), nullptr);
    }
    return true;
  }
  // Whether the column applies to the record's options and the class's shape.
  static bool Applies(const FlowMapData& r, int column, const FlowClass& c)
  {
    const bool centroids = r.flowMethod == FLOW_CONNECT_CENTROIDS;
    const bool label = centroids && (r.flags & FLOW_LABEL) != 0;
    switch (column) {
      case COL_SHAPE:
      case COL_ENDOFFSET:
        return centroids;
      case COL_BULGE:
        return centroids && c.shape != FLOW_STRAIGHT;
      case COL_FONT:
      case COL_TEXTOFFSET:
        return label;
      case COL_LEAD:
        return label && (r.flags & FLOW_LEAD) != 0;
      default:
        return true;
    }
  }

 private:
  CFlowMapDlg* m_owner;
};

// The dialog edits m_edit, its own copy of the record, and the layer gets a new record only in
// Apply. InitFromLayer has to run first because the other methods use m_edit without a test; after
// that a change goes through ComputeClasses, which classifies, and ShowRecord, which puts the
// result into the controls.
CFlowMapDlg::CFlowMapDlg(PlotLayer* layer, CWnd* parent) : CLXDialog(519, parent), m_layer(layer)
{
  EnsureProgramDialogs();
}

CFlowMapDlg::~CFlowMapDlg() = default;

vkc::CTableCtl* CFlowMapDlg::GetClassTable() const { return m_table.get(); }

void CFlowMapDlg::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CFlowMapDlg::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Returns 1 when the classes could be computed, 0 when there is a record but no classification,
// and -1 when an exception stopped it. A column argument below zero, or a flowMethod other than 0
// and 1, means no preference. A layer that already has a flow map keeps its own settings and the
// four arguments are ignored.
int CFlowMapDlg::InitFromLayer(bool ui, int flowMethod, int startColumn, int endColumn, int valueColumn)
{
  m_ui = ui;
  try {
    const auto* current = dynamic_cast<const FlowMapData*>(m_layer->GetMapTypeData());
    if (m_layer->GetMapType() == MAP_FLOW && current) {
      m_edit = std::make_unique<FlowMapData>();
      m_edit->CopyFrom(*current);
      // The record has no fields for the user's limits: they are the outer limits of its first and
      // last class. Without the flag the layer's value range is offered instead.
      if ((m_edit->flags & FLOW_USER_LIMITS) && m_edit->numClasses > 0) {
        m_userMin = m_edit->classes[0].min;
        m_userMax = m_edit->classes[m_edit->numClasses - 1].max;
      } else {
        m_userMin = m_layer->m_valueMin;
        m_userMax = m_layer->m_valueMax;
      }
    } else {
      m_edit = std::make_unique<FlowMapData>();
      FlowMapData& r = *m_edit;
      int32_t v = 0;
      int32_t count = 1;
      int32_t pid = m_layer->m_idColumn;
      m_userMin = m_layer->m_valueMin;
      m_userMax = m_layer->m_valueMax;
      // Non-interactive runs take fixed values and a single class, so the result does not depend
      // on settings stored by an earlier dialog.
      if (g_nonInteractive) {
        r.flags = 0;
        r.minWidth = 0;
        r.maxWidth = 100;
        r.sdIncrement = 1.0;
        r.classMethod = CLASS_EQUAL_NUMBER;
        m_userMin = m_userMax = 0.0;
      } else {
        // The upper limit 31 is the sum of the five flag bits (1 + 2 + 4 + 8 + 16).
        GetDefSetInt(DS_flFlags, 0, v, DSCHECK_GE_LE, 0, 31);
        r.flags = static_cast<BYTE>(v);
        // Line widths are kept in thousandths of an inch, so 500 is the same half inch that
        // ValidateControls accepts as 0.5.
        GetDefSetInt(DS_flMinWidth, 0, v, DSCHECK_GE_LE, 0, 500);
        r.minWidth = v;
        GetDefSetInt(DS_flMaxWidth, 100, v, DSCHECK_GE_LE, 0, 500);
        r.maxWidth = v;
        GetDefSetDouble(DS_flUserLimMin, m_userMin, m_userMin, DSCHECK_ANY, 0, 0);
        GetDefSetDouble(DS_flUserLimMax, m_userMax, m_userMax, DSCHECK_ANY, 0, 0);
        GetDefSetInt(DS_flFlowMethod, 0, v, DSCHECK_GE_LE, 0, 1);
        r.flowMethod = v;
        GetDefSetInt(DS_flDataMethod, 0, v, DSCHECK_GE_LE, 0, 1);
        r.dataMethod = v;
        GetDefSetInt(DS_flLabelType, 2, v, DSCHECK_GE_LE, 0, 2);
        r.labelType = v;
        GetDefSetInt(DS_flEndColPID, 0, v, DSCHECK_GE, 0, 0);
        r.endColumnPID = v;
        GetDefSetDouble(DS_flSDUnitsInc, 1.0, r.sdIncrement, DSCHECK_GT, 0, 0);
        GetDefSetInt(DS_flClassMethod, 0, v, DSCHECK_GE_LE, 0, 4);
        r.classMethod = v;
        GetDefSetInt(DS_flNumClasses, 5, count, DSCHECK_GE_LE, 1, kMaxClassCount);
        GetDefSetInt(DS_datPID, m_layer->m_idColumn, pid, DSCHECK_GE, 0, 0);
      }
      r.varColumn = m_layer->m_nDataColumns > 0 ? m_layer->m_dataColumns[0] : 0;
      // The caller's choices come after the stored defaults so that they win over them, and before
      // the check against the worksheet, which can still replace them.
      if (flowMethod == 0 || flowMethod == 1) {
        r.flowMethod = flowMethod;
        if (flowMethod == FLOW_CONNECT_CENTROIDS && endColumn >= 0)
          r.endColumnPID = endColumn;
      }
      if (startColumn >= 0)
        pid = startColumn;
      if (valueColumn >= 0)
        r.varColumn = valueColumn;
      // the columns fitted to the worksheet: the value column numeric
      const std::vector<LayerColumn> columns = GetLayerColumns(m_layer);
      // Tells whether the worksheet has the column and, if asked, whether it is numeric.
      const auto has = [&](int column, bool numeric) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const LayerColumn& c) { return c.column == column && (!numeric || c.numeric); });
      };
      // A stored column number may belong to another worksheet. Missing ID columns fall back to
      // the first column. The value column falls back to the first numeric column that is neither
      // ID: with text in column 0, numbers in 1 and 2, start 0 and end 1, it becomes 2. Without
      // such a column it stays as it was.
      if (!columns.empty()) {
        if (!has(pid, false))
          pid = columns.front().column;
        if (!has(r.endColumnPID, false))
          r.endColumnPID = columns.front().column;
        if (!has(r.varColumn, true))
          for (const LayerColumn& c : columns)
            if (c.numeric && c.column != pid && c.column != r.endColumnPID) {
              r.varColumn = c.column;
              break;
            }
      }
      // The start ID column belongs to the layer and not to the flow record, so it is changed in
      // the layer at once, while the fields of m_edit wait for Apply.
      WithMapRecordsLocked([&] { m_layer->m_idColumn = pid; });
      ResizeFlowClasses(&r, count);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (CException* e) {
    e->Delete();
    return -1;
  }
  // The lists come before the classification because ComputeClasses calls ShowRecord, which looks
  // up the selected columns in m_columns.
  if (ui)
    FillColumnLists();
  // Quiet, so that opening the dialog on a worksheet without usable values brings no message;
  // ShowRecord reports it in the statistics field.
  return ComputeClasses(true, true) ? 1 : 0;
}

// Classifies m_edit over the current columns and options, refreshing m_values, m_stats and
// m_classified together, and returns whether it worked. deriveCount matters for standard deviation
// only: true lets the increment give the number of classes, false fits the increment to the
// number.
bool CFlowMapDlg::ComputeClasses(bool deriveCount, bool quiet)
{
  FlowMapData& r = *m_edit;
  const bool user = (r.flags & FLOW_USER_LIMITS) != 0;
  // "Proportion" goes back to its one class before each classification, and a record without
  // classes gets its table here.
  if (r.dataMethod == FLOW_PROPORTION || r.numClasses < 1)
    ResizeFlowClasses(&r, r.numClasses);
  m_values.clear();
  // Remembered because ValidateControls classifies again before OK or Apply: repeating the same
  // direction keeps the count or the increment the user chose, where the other direction would
  // replace it.
  m_countDerived = deriveCount && r.classMethod == CLASS_STD_DEVIATION;
  m_classified = ClassifyFlowMap(m_layer, &r, user ? m_userMin : 0.0, user ? m_userMax : 0.0, m_countDerived, quiet,
                                 &m_stats, &m_values);
  if (m_ui && GetSafeHwnd())
    ShowRecord();
  return m_classified;
}

// m_columns and the three combo boxes are filled from the same list in the same order, so a
// selection index leads straight to a worksheet column. m_columns is filled even when there is no
// window.
void CFlowMapDlg::FillColumnLists()
{
  m_columns.clear();
  const std::vector<LayerColumn> columns = GetLayerColumns(m_layer);
  for (const LayerColumn& c : columns)
    m_columns.push_back(c.column);
  if (!GetSafeHwnd())
    return;
  // Keeps OnCommand from treating notifications sent while the lists are rebuilt as choices of the
  // user.
  m_filling = true;
  for (int id : {IDC_START, IDC_END, IDC_VALUE}) {
    CComboBox* combo = Combo(this, id);
    combo->ResetContent();
    for (const LayerColumn& c : columns)
      combo->AddString(c.label.c_str());
  }
  m_filling = false;
}

// Writes the whole state of m_edit, the limits and the statistics into the controls and enables
// those that apply. It needs the window and its combo boxes, so callers without a window must not
// reach it. m_filling is set throughout, otherwise the controls' own notifications could start
// another classification from half-filled fields.
void CFlowMapDlg::ShowRecord()
{
  m_filling = true;
  const FlowMapData& r = *m_edit;
  // The list position of a worksheet column; -1, for a column no longer there, leaves the combo
  // box without a selection.
  const auto at = [&](int column) {
    auto it = std::find(m_columns.begin(), m_columns.end(), column);
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
  };
  const bool centroids = r.flowMethod == FLOW_CONNECT_CENTROIDS;
  const bool bins = r.dataMethod == FLOW_BIN_CLASSES;
  Combo(this, IDC_METHOD)->SetCurSel(r.flowMethod);
  Combo(this, IDC_DATA)->SetCurSel(r.dataMethod);
  SetDlgItemText(IDC_STARTLABEL, centroids ? "Start &PID" : "&PID");
  Combo(this, IDC_START)->SetCurSel(at(m_layer->m_idColumn));
  Combo(this, IDC_END)->SetCurSel(at(r.endColumnPID));
  Combo(this, IDC_VALUE)->SetCurSel(at(r.varColumn));
  GetDlgItem(IDC_END)->EnableWindow(centroids);
  GetDlgItem(IDC_LABEL)->EnableWindow(centroids);
  // Lead line and label type depend on the label box, which is why a click on that box has to come
  // back through ShowRecord.
  GetDlgItem(IDC_LEAD)->EnableWindow(centroids && (r.flags & FLOW_LABEL));
  GetDlgItem(IDC_LABELTYPE)->EnableWindow(centroids && (r.flags & FLOW_LABEL));
  Combo(this, IDC_NEGATIVE)->SetCurSel((r.flags & FLOW_ABSOLUTE) ? 1 : 0);
  CheckDlgButton(IDC_GLOBAL, (r.flags & FLOW_GLOBAL) ? 1 : 0);
  CheckDlgButton(IDC_USERLIM, (r.flags & FLOW_USER_LIMITS) ? 1 : 0);
  CheckDlgButton(IDC_LABEL, (r.flags & FLOW_LABEL) ? 1 : 0);
  CheckDlgButton(IDC_LEAD, (r.flags & FLOW_LEAD) ? 1 : 0);
  Combo(this, IDC_LABELTYPE)->SetCurSel(std::clamp(r.labelType, 0, 2));
  SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.14lG", m_userMin).c_str());
  SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.14lG", m_userMax).c_str());
  GetDlgItem(IDC_MIN)->EnableWindow((r.flags & FLOW_USER_LIMITS) != 0);
  GetDlgItem(IDC_MAX)->EnableWindow((r.flags & FLOW_USER_LIMITS) != 0);
  SetDlgItemDouble(this, IDC_MINWIDTH, "%.2f", r.minWidth / 1000.0);
  SetDlgItemDouble(this, IDC_MAXWIDTH, "%.2f", r.maxWidth / 1000.0);
  for (int id : {IDC_WIDTHLABEL, IDC_MINLABEL, IDC_MINWIDTH, IDC_MINSPIN, IDC_MAXLABEL, IDC_MAXWIDTH, IDC_MAXSPIN})
    GetDlgItem(id)->EnableWindow(!bins);
  for (int id : {IDC_COUNTLABEL, IDC_COUNT, IDC_COUNTSPIN, IDC_CLASSLABEL, IDC_CLASSMETHOD})
    GetDlgItem(id)->EnableWindow(bins);
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(r.numClasses));
  Combo(this, IDC_CLASSMETHOD)->SetCurSel(r.classMethod);
  const bool sd = r.classMethod == CLASS_STD_DEVIATION;
  const bool intervals = r.classMethod == CLASS_EQUAL_INTERVALS;
  GetDlgItem(IDC_INCUNIT)->ShowWindow(intervals ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_INCSPIN)->ShowWindow(intervals ? SW_HIDE : SW_SHOW);
  // With equal intervals the increment is a result, the width of the first class, and cannot be
  // typed. Otherwise the field shows the standard-deviation increment and is open only for that
  // method with "Bin classes".
  if (intervals && r.numClasses > 0) {
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%lf", r.classes[0].max - r.classes[0].min).c_str());
    GetDlgItem(IDC_INCREMENT)->EnableWindow(FALSE);
  } else {
    SetDlgItemDouble(this, IDC_INCREMENT, "%.2f", r.sdIncrement);
    GetDlgItem(IDC_INCREMENT)->EnableWindow(sd && bins);
  }
  std::string stats;
  CPlotDoc* doc = m_layer->GetDocument();
  FormatStatisticsText(m_stats, doc ? doc->GetNumberFormat() : nullptr, &stats);
  SetDlgItemText(IDC_STATS, m_classified ? stats.c_str() : "Statistics are unavailable");
  // The joined path and sheet name is a temporary string that lives until the call has returned.
  SetDlgItemText(IDC_DATAFILE, m_layer->m_sheetName[0]
                                     ? (std::string(m_layer->m_dataPath) + "!" + m_layer->m_sheetName).c_str()
                                     : m_layer->m_dataPath);
  GetDlgItem(IDC_LOAD)->EnableWindow(bins);
  // Without a classification there are no classes worth installing, so OK and Apply stay disabled
  // until a change of columns or options gives one.
  GetDlgItem(IDOK)->EnableWindow(m_classified);
  GetDlgItem(IDC_APPLY)->EnableWindow(m_classified);
  FillClassTable();
  m_filling = false;
}

// Does nothing until OnInitDialog has created the table. It only writes texts and repaints;
// classes and counts must already be up to date.
void CFlowMapDlg::FillClassTable()
{
  if (!m_table)
    return;
  const FlowMapData& r = *m_edit;
  m_table->SetRowCount(r.numClasses);
  for (int i = 0; i < r.numClasses; ++i) {
    const FlowClass& c = r.classes[i];
    // Writes "N/A" under the same condition under which DrawCell paints it in grey.
    const auto set = [&](int column, const std::string& text) {
      m_table->SetCellText(i, column, ClassTable::Applies(r, column, c) ? text.c_str() : "N/A");
    };
    set(COL_MIN, lxwin::CrtFormat("%.14lG", c.min));
    set(COL_MAX, lxwin::CrtFormat("%.14lG", c.max));
    set(COL_PERCENT, lxwin::CrtFormat("%.1lf", c.percentage));
    set(COL_COUNT, std::to_string(c.count));
    set(COL_SHAPE, kShapes[std::clamp(c.shape, 0, 2)]);
    set(COL_BULGE, lxwin::CrtFormat("%.1lf", c.bulge));
    set(COL_ENDOFFSET, PageLength(c.endOffset));
    set(COL_LINE, r.dataMethod == FLOW_BIN_CLASSES ? PageLength(c.line.width) : std::string());
    set(COL_FONT, "");
    set(COL_TEXTOFFSET, PageLength(c.textOffset));
    set(COL_LEAD, PageLength(c.leadLine.width));
    // One byte longer than the stored name, so that a name filling its field completely still ends
    // in a zero.
    char name[sizeof c.name + 1] = {};
    std::memcpy(name, c.name, sizeof c.name);
    set(COL_NAME, name);
  }
  m_table->RedrawRows(-1);
}

// The order matters: combo boxes and table must exist before InitFromLayer, which already shows
// the record through ComputeClasses. Until it has made m_edit, OnCommand leaves notifications to
// the base class.
BOOL CFlowMapDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  FillComboBox(Combo(this, IDC_METHOD), kFlowMethods, 2, 0);
  FillComboBox(Combo(this, IDC_DATA), kDataMethods, 2, 0);
  FillComboBox(Combo(this, IDC_LABELTYPE), kLabelTypes, 3, 0);
  FillComboBox(Combo(this, IDC_NEGATIVE), kNegatives, 2, 0);
  FillComboBox(Combo(this, IDC_CLASSMETHOD), kMethods, 5, 0);
  RECT r{0, 0, 0, 0};
  // The placeholder of the template only gives the position. It is destroyed first because the
  // table takes over its ID.
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ClassTable>(this);
  m_table->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  for (int c = 0; c < COL_TOTAL; ++c)
    m_table->InsertColumn(c, kColumns[c], g_haveWidths ? g_columnWidths[c] : kWidths[c]);
  // Only -1 closes the dialog. With 0 it stays open, so that the user can pick columns that do
  // have values.
  if (InitFromLayer(true, -1, -1, -1, -1) < 0) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  ShowRecord();
  return TRUE;
}

// Rebuilds the flags from the controls and reads the two limits; a limit that cannot be read as a
// number leaves the earlier one in force. Widths, count and increment are not read here but in
// ValidateControls or in their own handlers.
void CFlowMapDlg::ReadOptions()
{
  FlowMapData& r = *m_edit;
  BYTE flags = 0;
  if (IsDlgButtonChecked(IDC_GLOBAL))
    flags |= FLOW_GLOBAL;
  if (IsDlgButtonChecked(IDC_USERLIM))
    flags |= FLOW_USER_LIMITS;
  if (Combo(this, IDC_NEGATIVE)->GetCurSel() == 1)
    flags |= FLOW_ABSOLUTE;
  if (IsDlgButtonChecked(IDC_LABEL))
    flags |= FLOW_LABEL;
  if (IsDlgButtonChecked(IDC_LEAD))
    flags |= FLOW_LEAD;
  r.flags = flags;
  double v;
  CString text;
  GetDlgItemText(IDC_MIN, text);
  if (ScanNumber(text, v))
    m_userMin = v;
  GetDlgItemText(IDC_MAX, text);
  if (ScanNumber(text, v))
    m_userMax = v;
}

void CFlowMapDlg::Changed(bool deriveCount)
{
  ComputeClasses(deriveCount, false);
  ShowRecord();
}

// A CException from the resize is dropped here and not passed on, so callers must go by
// m_edit->numClasses afterwards and not by the count they asked for.
void CFlowMapDlg::SetClassCount(int count)
{
  try {
    ResizeFlowClasses(m_edit.get(), count);
  } catch (CException* e) {
    e->Delete();
  }
}

// Each handled notification changes m_edit first and then picks the smallest refresh: Changed when
// values or limits may differ, ShowRecord when only the enabling of controls does, FillClassTable
// when neither does.
BOOL CFlowMapDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Notifications caused by the dialog filling its own controls, or arriving before the record
  // exists, are no input from the user.
  if (m_filling || !m_edit)
    return CLXDialog::OnCommand(wParam, lParam);
  FlowMapData& r = *m_edit;
  switch (id) {
    case IDC_METHOD:
    case IDC_DATA:
    case IDC_LABELTYPE:
    case IDC_CLASSMETHOD:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, id)->GetCurSel();
        if (sel < 0)
          return TRUE;
        if (id == IDC_METHOD) {
          r.flowMethod = sel;
        } else if (id == IDC_DATA) {
          r.dataMethod = sel;
          if (sel == FLOW_PROPORTION)
            SetClassCount(1);
        } else if (id == IDC_LABELTYPE) {
          r.labelType = sel;
          FillClassTable();
          return TRUE;
        } else {
          r.classMethod = sel;
        }
        // Choosing standard deviation starts from the increment and lets it give the number of
        // classes.
        Changed(id == IDC_CLASSMETHOD && sel == CLASS_STD_DEVIATION);
        return TRUE;
      }
      break;
    case IDC_START:
    case IDC_END:
    case IDC_VALUE:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, id)->GetCurSel();
        if (sel >= 0 && sel < static_cast<int>(m_columns.size())) {
          const int column = m_columns[static_cast<size_t>(sel)];
          // The start column goes directly into the layer, under the lock, because the
          // classification and ShowRecord read it from there.
          if (id == IDC_START)
            WithMapRecordsLocked([&] { m_layer->m_idColumn = column; });
          else if (id == IDC_END)
            r.endColumnPID = column;
          else
            r.varColumn = column;
        }
        Changed();
        return TRUE;
      }
      break;
    case IDC_NEGATIVE:
      if (code == CBN_SELCHANGE) {
        ReadOptions();
        Changed();
        return TRUE;
      }
      break;
    case IDC_GLOBAL:
    case IDC_USERLIM:
    case IDC_LABEL:
    case IDC_LEAD:
      if (code == BN_CLICKED) {
        ReadOptions();
        // Global data and user limits decide which values are classified; the label and lead boxes
        // only change which controls and columns apply.
        if (id == IDC_GLOBAL || id == IDC_USERLIM)
          Changed();
        else
          ShowRecord();
        return TRUE;
      }
      break;
    case IDC_MIN:
    case IDC_MAX:
      // Taken when the field is left and not at every key, so a half-typed number is never
      // classified.
      if (code == EN_KILLFOCUS) {
        ReadOptions();
        Changed();
        return TRUE;
      }
      break;
    case IDC_COUNT:
      if (code == EN_KILLFOCUS) {
        unsigned count = 0;
        // An empty or unreadable count, or one outside 1 to kMaxClassCount, becomes 1.
        if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxClassCount)) {
          SetDlgItemText(IDC_COUNT, "1");
          count = 1;
        }
        // Leaving the field unchanged must not classify again, which could replace an increment or
        // limits already set.
        if (static_cast<int>(count) != r.numClasses) {
          SetClassCount(static_cast<int>(count));
          if (r.dataMethod == FLOW_BIN_CLASSES)
            Changed();
          else
            ShowRecord();
        }
        return TRUE;
      }
      break;
    case IDC_INCREMENT:
      if (code == EN_KILLFOCUS && r.classMethod == CLASS_STD_DEVIATION) {
        double inc;
        CString text;
        GetDlgItemText(IDC_INCREMENT, text);
        // Zero, negative and unreadable entries leave the increment as it was. Others are held
        // between 0.1 and 100: 0.02 becomes 0.1 and 250 becomes 100. The number of classes then
        // follows.
        if (ScanNumber(text, inc) && inc > 0) {
          r.sdIncrement = std::clamp(inc, 0.1, 100.0);
          Changed(true);
        }
        return TRUE;
      }
      break;
    case IDC_LOAD:
      if (code == BN_CLICKED && r.dataMethod == FLOW_BIN_CLASSES) {
        void* table = nullptr;
        const int n = LoadClassFile(this, nullptr, CLSKIND_FLOW, nullptr, &table);
        if (n > 0) {
          auto* loaded = static_cast<FlowClass*>(table);
          SetClassCount(n);
          // Bounded by both counts because SetClassCount may have left the record with fewer
          // classes than the file holds. The loaded classes are copied before the file's table is
          // freed.
          for (int i = 0; i < n && i < r.numClasses; ++i)
            r.classes[i].CopyFrom(loaded[i]);
          // The limits now come from the file; under the earlier method the classification that
          // follows would work out its own.
          r.classMethod = CLASS_USER_DEFINED;
          FreeClassFileTable(CLSKIND_FLOW, table, n);
          Changed();
        }
        return TRUE;
      }
      break;
    case IDC_SAVE:
      if (code == BN_CLICKED) {
        SaveClassFile(this, CLSKIND_FLOW, r.classes, r.numClasses, nullptr, false, nullptr);
        return TRUE;
      }
      break;
    case IDC_SAVEWKS:
      if (code == BN_CLICKED) {
        std::string path = "FlowMapClasses.dat";
        SaveClassTableToWorksheet(1089, r.classes, r.numClasses, &path, this);
        return TRUE;
      }
      break;
    case IDC_APPLY:
      if (code == BN_CLICKED) {
        // The undo step is continued only after the controls were accepted and the record
        // installed. Unlike OK, this leaves the dialog open with m_edit still in use.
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

BOOL CFlowMapDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  int row = 0, column = 0;
  UINT keys = 0;
  if (ClassTableClick(lParam, IDC_TABLE, &row, &column, &keys)) {
    OnCellClick(row, column);
    *result = 0;
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, result);
}

// Edits a length held in thousandths of an inch in the page unit: 250 is shown as 0.635 cm, and
// 1.27 cm typed comes back as 500. lo and hi are in thousandths. The prompt returns until the
// value is in range; cancelling returns false and leaves the length alone.
bool CFlowMapDlg::PromptOffset(const char* title, int* thousandths, double lo, double hi)
{
  const bool cm = g_pageUnits == 2;
  const double scale = cm ? 2.54 / 1000.0 : 1.0 / 1000.0;
  double value = *thousandths * scale;
  for (;;) {
    if (!PromptForValue(title, cm ? "Offset (cm.)" : "Offset (in.)", value, this))
      return false;
    // The range is tested after rounding to whole thousandths, so the limit itself, 10000 shown as
    // 25.4 cm, is not refused for a tiny conversion error.
    const long rounded = std::lround(value / scale);
    if (rounded >= lo && rounded <= hi) {
      *thousandths = static_cast<int>(rounded);
      return true;
    }
    SET_ERRLOC();
    ReportError(5051, lo * scale, hi * scale);
  }
}

// Edits one cell of the class table. Cases that return have either changed nothing or refreshed
// the dialog themselves; those that break changed only the look of a class, for which rewriting
// the table is enough.
void CFlowMapDlg::OnCellClick(int row, int column)
{
  FlowMapData& r = *m_edit;
  if (row < 0 || row >= r.numClasses || column < 0 || column >= COL_TOTAL)
    return;
  FlowClass& c = r.classes[row];
  if (!ClassTable::Applies(r, column, c))
    return;
  switch (column) {
    case COL_MIN:
    case COL_MAX: {
      // The span of the single "Proportion" class comes from the classification, so it cannot be
      // typed.
      if (r.dataMethod != FLOW_BIN_CLASSES)
        return;
      double value = column == COL_MIN ? c.min : c.max;
      if (!PromptForValue("Class Limit", kColumns[column], value, this))
        return;
      // Under any other method the next classification would overwrite the limit just typed.
      r.classMethod = CLASS_USER_DEFINED;
      // Neighbouring classes share a limit, so both sides move: with 0 to 10 and 10 to 20, a
      // minimum of 12 for the second class gives 0 to 12 and 12 to 20. An outermost limit has no
      // neighbour and becomes the user limit instead, if those are in use.
      if (column == COL_MIN) {
        c.min = value;
        if (row > 0)
          r.classes[row - 1].max = value;
        else if (r.flags & FLOW_USER_LIMITS)
          m_userMin = value;
      } else {
        c.max = value;
        if (row + 1 < r.numClasses)
          r.classes[row + 1].min = value;
        else if (r.flags & FLOW_USER_LIMITS)
          m_userMax = value;
      }
      // Only recounts the values already collected; a full classification is not needed because
      // neither the columns nor the options changed.
      CountFlowClassValues(m_values, &r);
      if (GetSafeHwnd())
        ShowRecord();
      return;
    }
    case COL_PERCENT:
    // Percentage and count are results of the classification, so a click only brings a message.
    case COL_COUNT:
      SET_ERRLOC();
      ReportError(5059);
      return;
    case COL_SHAPE:
      // Each click moves on by one shape: straight, bent, S curve and back to straight. The bulge
      // cell switches between a value and "N/A" with it.
      c.shape = (c.shape + 1) % 3;
      break;
    case COL_BULGE: {
      double value = c.bulge;
      // A refused value stays in the next prompt, so the user can correct it.
      for (;;) {
        if (!PromptForValue("Bulge", "Bulge", value, this))
          return;
        if (value >= -1.0 && value <= 1.0)
          break;
        SET_ERRLOC();
        ReportError(5051, -1.0, 1.0);
      }
      c.bulge = value;
      break;
    }
    case COL_ENDOFFSET:
      if (!PromptOffset("Offset(Flow)", &c.endOffset, 0, 10000))
        return;
      break;
    case COL_TEXTOFFSET:
      if (!PromptOffset("Offset(Text)", &c.textOffset, -10000, 10000))
        return;
      break;
    case COL_NAME: {
      CEditStrDlg dialog(this);
      dialog.m_prompt = "Class name";
      char name[sizeof c.name + 1] = {};
      std::memcpy(name, c.name, sizeof c.name);
      dialog.m_name = name;
      dialog.m_maxLength = 31;
      if (dialog.DoModal() != IDOK)
        return;
      // Cleared first because strncpy writes at most 31 characters and adds no zero after a
      // full-length name.
      std::memset(c.name, 0, sizeof c.name);
      std::strncpy(c.name, dialog.m_name, 31);
      break;
    }
    case COL_LINE:
    case COL_LEAD: {
      // the line (or lead line) with its ends; nothing changes when cancelled
      const bool lead = column == COL_LEAD;
      if (!EditLineAttributes(lead ? &c.leadLine : &c.line, lead ? &c.leadEnds : &c.lineEnds, this))
        return;
      break;
    }
    case COL_FONT:
      if (!EditFontAttributes(&c.font, nullptr, false, true, this))
        return;
      break;
    default:
      return;
  }
  FillClassTable();
}

// Walks up the classes with b as the lowest limit still allowed. Classes 0 to 10 and 8 to 20 fail
// at the second one, as 8 is below 10; 0 to 10 and 12 to 20 pass, so gaps are accepted, as are
// classes whose two limits are equal. The message carries the class number counted from 1.
bool CFlowMapDlg::ValidateFlowClasses()
{
  const FlowMapData& r = *m_edit;
  const bool user = (r.flags & FLOW_USER_LIMITS) != 0;
  double b = user ? m_userMin : (r.numClasses > 0 ? r.classes[0].min : 0.0);
  for (int i = 0; i < r.numClasses; ++i) {
    const FlowClass& c = r.classes[i];
    if (c.min < b || c.min > c.max) {
      SET_ERRLOC();
      ReportError(5071, i + 1);
      return false;
    }
    b = c.max;
  }
  // The loop compares each class with the one before it, so the upper user limit needs its own
  // test against the last class.
  if (user && r.numClasses > 0 && m_userMax < r.classes[r.numClasses - 1].max) {
    SET_ERRLOC();
    ReportError(5071, static_cast<int>(r.numClasses));
    return false;
  }
  return true;
}

// Brings m_edit up to date with what is typed, including fields whose change has not been handled
// yet, then classifies or recounts and checks that there is data to draw. It returns false after
// the first failure, and the dialog stays open. Without a window the reading is skipped and the
// record is checked as it stands.
bool CFlowMapDlg::ValidateControls()
{
  FlowMapData& r = *m_edit;
  if (GetSafeHwnd()) {
    ReadOptions();
    unsigned count = 0;
    if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxClassCount))
      return false;
    if (r.dataMethod == FLOW_BIN_CLASSES && static_cast<int>(count) != r.numClasses) {
      // a typed count not yet classified: the increment is fitted to it
      SetClassCount(static_cast<int>(count));
      m_countDerived = false;
    }
    if (r.dataMethod == FLOW_BIN_CLASSES && r.classMethod == CLASS_STD_DEVIATION) {
      double inc;
      CString text;
      GetDlgItemText(IDC_INCREMENT, text);
      // Written as a negated comparison so that a value that is not a number is refused as well.
      if (!ScanNumber(text, inc) || !(inc > 0)) {
        SET_ERRLOC();
        ReportControlError(GetSafeHwnd(), IDC_INCREMENT, 5044, 0.0);
        return false;
      }
      // a typed increment not yet classified gives the count, as typing
      // does; the field showing the current increment leaves it whole
      if (text.Trim() != CString(lxwin::CrtFormat("%.2f", r.sdIncrement).c_str())) {
        // With an increment of 0.333 the field shows "0.33"; reading that back unchanged would
        // shorten the increment to 0.33 and could alter the classes.
        m_countDerived = true;
        r.sdIncrement = inc;
      }
    }
    double lo = 0.0, hi = 0.0;
    if (!GetDlgItemDouble(this, IDC_MINWIDTH, lo, DSCHECK_GE_LE, 0.0, 0.5) ||
        !GetDlgItemDouble(this, IDC_MAXWIDTH, hi, DSCHECK_GE_LE, 0.0, 0.5))
      return false;
    // Rounded and not cut off, so a product just below a whole number does not lose a thousandth:
    // 0.125 gives 125.
    r.minWidth = static_cast<int>(std::lround(lo * 1000));
    r.maxWidth = static_cast<int>(std::lround(hi * 1000));
  }
  if (r.dataMethod == FLOW_BIN_CLASSES && r.classMethod == CLASS_USER_DEFINED) {
    // the limits as the user left them: recounted only
    CountFlowClassValues(m_values, &r);
    // One class has no neighbour to disagree with, so the order is checked from two classes on.
    if (r.numClasses > 1 && !ValidateFlowClasses())
      return false;
  } else if (!ComputeClasses(m_countDerived, false)) {
    return false;
  }
  // Global data still wants objects of the layer with values: linked
  // through both ID columns for centres, curves for overlaid curves.
  if (r.flags & FLOW_GLOBAL) {
    // Connected centroids need boundaries for the start IDs and for the end IDs, so both columns
    // must pass. The second test is not made when the first fails.
    const bool linked =
        r.flowMethod == FLOW_OVERLAY_CURVES
            ? RequireLinkedData(m_layer, nullptr, m_layer->m_idColumn, r.varColumn, LinkedObjects::Curves, 5122)
            : RequireLinkedData(m_layer, nullptr, m_layer->m_idColumn, r.varColumn, LinkedObjects::Boundaries) &&
                  RequireLinkedData(m_layer, nullptr, r.endColumnPID, r.varColumn, LinkedObjects::Boundaries);
    if (!linked)
      return false;
  }
  // The branch for user-defined limits only recounts, so an empty value list from an earlier
  // failed classification is caught here.
  if (m_values.empty()) {
    SET_ERRLOC();
    ReportError(r.flowMethod == FLOW_OVERLAY_CURVES ? 5122 : 5098, "");
    return false;
  }
  // Widths typed the wrong way round are exchanged without a message: 0.20 and 0.10 become 100 and
  // 200 thousandths.
  if (r.minWidth > r.maxWidth)
    std::swap(r.minWidth, r.maxWidth);
  r.labelType = std::clamp(r.labelType, 0, 2);
  return true;
}

// Does not install the record itself: it notes in m_applied that the dialog was accepted. The
// column widths are read before the base class closes the dialog.
void CFlowMapDlg::OnOK()
{
  if (!ValidateControls())
    return;
  m_applied = true;
  if (m_table) {
    for (int c = 0; c < COL_TOTAL; ++c)
      g_columnWidths[c] = m_table->GetColumnWidth(c);
    g_haveWidths = true;
  }
  CLXDialog::OnOK();
}

// Stores the settings as defaults, updates the layer's own fields, then installs a copy of m_edit
// and refreshes what depends on it. The controls are not read here, so ValidateControls has to
// come first for typed values to count.
bool CFlowMapDlg::Apply()
{
  CWaitCursor wait;
  FlowMapData& r = *m_edit;
  // Repeated here so that the defaults stored below and the installed record have their widths in
  // order even when ValidateControls was not called.
  if (r.minWidth > r.maxWidth)
    std::swap(r.minWidth, r.maxWidth);
  // InitFromLayer reads the same settings back when a layer without a flow map opens the dialog.
  SetDefSetInt(DS_flFlags, r.flags);
  SetDefSetInt(DS_flMinWidth, r.minWidth);
  SetDefSetInt(DS_flMaxWidth, r.maxWidth);
  SetDefSetInt(DS_flFlowMethod, r.flowMethod);
  SetDefSetInt(DS_flDataMethod, r.dataMethod);
  SetDefSetInt(DS_flLabelType, r.labelType);
  SetDefSetInt(DS_flEndColPID, r.endColumnPID);
  SetDefSetDouble(DS_flUserLimMin, m_userMin);
  SetDefSetDouble(DS_flUserLimMax, m_userMax);
  StoreFlowClassDefaults(r);
  SetDefSetDouble(DS_flSDUnitsInc, r.sdIncrement);
  SetDefSetInt(DS_flClassMethod, r.classMethod);
  SetDefSetInt(DS_flNumClasses, r.numClasses);
  SetDefSetInt(DS_datPID, m_layer->m_idColumn);
  WithMapRecordsLocked([&] {
    // The layer's value range is replaced only by limits the user set. The old values are recorded
    // for undo before they are overwritten.
    if (r.flags & FLOW_USER_LIMITS) {
      RecordUndoValue(&m_layer->m_valueMin);
      RecordUndoValue(&m_layer->m_valueMax);
      m_layer->m_valueMin = m_userMin;
      m_layer->m_valueMax = m_userMax;
    }
    m_layer->m_nDataColumns = 1;
    m_layer->m_dataColumns[0] = static_cast<WORD>(r.varColumn);
  });
  // The layer gets a record of its own while m_edit stays with the dialog, so further edits after
  // Apply do not reach the installed map until the next Apply.
  FlowMapData* copy = nullptr;
  try {
    copy = CreateFlowMapData();
    copy->CopyFrom(r);
  } catch (...) {
    // The copy has not been handed to the layer yet, so it must be released here when copying
    // fails.
    DestroyMapTypeData(copy);
    return false;
  }
  // The record goes in before the objects and the legend are refreshed, because both are to follow
  // the new classes. From here on the copy is no longer released by this method.
  InstallLayerRecord(m_layer, copy, MAP_FLOW);
  UpdateLayerMapObjects(m_layer, false, false);
  RefreshLayerLegendEntries(m_layer);
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(true);
  return true;
}

bool RunFlowMapDialog(PlotLayer* layer, const char* dataPath)
{
  CFlowMapDlg dialog(layer, nullptr);
  return RunMapDialogRoad(dialog, layer, PrepareLayerForMap);
}
