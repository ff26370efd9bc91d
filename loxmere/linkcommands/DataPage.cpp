/*
 * Runs the property page on which a map's data file, PID column, value column and limits are
 * chosen. The page works on its own worksheet reference and its own copies of the columns, flags
 * and limits, and ApplyToLayer copies them to the layer and the default settings. Most changes
 * follow one path: OnCommand updates a member, Recompute derives the limits and statistics, and
 * Show prints them. SetLayer and LoadFromLayer have to come before LoadSettings, which checks the
 * columns against the worksheet.
 */
#include "linkcommands/DataPage.h"

#include <cstdio>
#include <cstdlib>

#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "link/DatabaseLayers.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/DataFileDialog.h"
#include "shell/DefaultSettings.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

const char kDataPageDialog[] = R"(
DIALOG 659 "Data"
  LTEXT -1 "Data file:"
  EDIT 400 "" READONLY
  LTEXT -1 "&PID:"
  DROPDOWNLIST 302 ""
  LTEXT -1 "&Variable:"
  DROPDOWNLIST 100 ""
  CHECKBOX 104 "&Global data"
  CHECKBOX 105 "U&ser defined"
  LTEXT 106 "M&in"
  EDIT 107 ""
  LTEXT 108 "Ma&x" ROW
  EDIT 109 "" ROW
  LTEXT -1 "Data limits:"
  LTEXT 101 ""
  LTEXT 102 "" ROW
  CHECKBOX 110 "Use absolut&e data values"
  EDIT 103 "" MULTILINE READONLY
END
)";

// Called from the constructor, so the template exists before the caption is looked up; the static
// keeps it to one registration.
void EnsureDataPageDialog()
{
  static const bool registered = AfxRegisterDialogTemplates(kDataPageDialog);
  (void)registered;
}

// Blanks after the number are accepted, other trailing text is not: "12.5 " reads as 12.5, while
// "12abc" and an empty field fail. On failure *out keeps its value, which the callers use as the
// fallback.
bool ReadDouble(CWnd* dialog, int id, double* out)
{
  CString text;
  dialog->GetDlgItemText(id, text);
  const char* s = text;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  while (end && (*end == ' ' || *end == '\t'))
    ++end;
  if (!end || end == s || *end)
    return false;
  *out = v;
  return true;
}

}  // namespace

CDataPage::CDataPage() : CPropertyPage(659)
{
  EnsureDataPageDialog();
  // The tab's caption is the template's, registered only now.
  if (m_strCaption.IsEmpty())
    if (const CDialogTemplate* t = AfxFindDialogTemplate(659))
      m_strCaption = t->caption;
}

// Closes a database connection that was opened here but not handed to the layer, and gives up the
// page's worksheet reference. ApplyToLayer zeroes the pair when the layer takes it over.
CDataPage::~CDataPage()
{
  CloseDatabaseSource(&m_dbConnection[0], &m_dbConnection[1]);
  ReleaseWorksheet(m_worksheet);
}

// Drops the worksheet of the previous layer without taking the new one's; LoadFromLayer does that.
void CDataPage::SetLayer(PlotLayer* layer)
{
  m_layer = layer;
  m_userMin = m_userMax = 0;
  ReleaseWorksheet(m_worksheet);
  m_worksheet = nullptr;
}

void CDataPage::LoadFromLayer()
{
  if (!m_layer)
    return;
  LXWksDoc* worksheet = m_layer->m_pWorksheet;
  // The new reference is added before the old one is released, so a worksheet that is already held
  // does not lose its last reference in between.
  AddWorksheetRef(worksheet);
  ReleaseWorksheet(m_worksheet);
  m_worksheet = worksheet;
  m_idColumn = m_layer->m_idColumn;
  m_valueColumn = m_layer->m_nDataColumns ? m_layer->m_dataColumns[0] : 0;
}

// A negative column means none was given: the PID column then comes from the settings and the
// value column from the layer, or 0 without one.
void CDataPage::LoadSettings(int idColumn, int valueColumn)
{
  int32_t id = 0;
  if (idColumn >= 0)
    id = idColumn;
  else
    GetDefSetInt(DS_datPID, 0, id, DSCHECK_ANY, 0, 0);
  m_idColumn = id;
  m_valueColumn = valueColumn >= 0 ? valueColumn : (m_layer ? m_layer->m_dataColumns[0] : 0);
  // Saved columns may not exist in the current worksheet, so they are checked before use.
  ClampColumns();
  int32_t flags = 0;
  GetDefSetInt(DS_dFlags, 0, flags, DSCHECK_ANY, 0, 7);
  // Keeps the lowest three bits, whatever the stored setting holds.
  m_flags = static_cast<WORD>(flags & 7);
  // Without stored limits the layer's own range is the default, or 0 when there is no layer.
  GetDefSetDouble(DS_dUserLimMin, m_layer ? m_layer->m_valueMin : 0, m_userMin, DSCHECK_ANY, 0, 0);
  GetDefSetDouble(DS_dUserLimMax, m_layer ? m_layer->m_valueMax : 0, m_userMax, DSCHECK_ANY, 0, 0);
}

void CDataPage::UpdateValueRange(double dataMin, double dataMax)
{
  if (m_flags & DPF_USER_LIMITS) {
    m_userMin = dataMin;
    m_userMax = dataMax;
  } else if (m_layer) {
    m_userMin = m_layer->m_valueMin;
    m_userMax = m_layer->m_valueMax;
  }
}

// Brings both columns into the used range; without one they stay as they are. The value column
// must also hold a number, and otherwise gives way to the first numeric column, or to the first
// used column if there is none.
void CDataPage::ClampColumns()
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(m_worksheet, &fr, &fc, &lr, &lc))
    return;
  if (m_idColumn < fc || m_idColumn > lc)
    m_idColumn = fc;
  double v;
  bool numeric = false;
  // Starts below the first used row, so a number in a heading does not count, and stops at the
  // first number found.
  for (int r = fr + 1; r <= lr && !numeric; ++r)
    numeric = g_wks.engine.wksGetCell(SheetOf(m_worksheet), r, m_valueColumn, &v, sizeof v) == WKS_NUMBER;
  if (m_valueColumn < fc || m_valueColumn > lc || !numeric) {
    int first = FirstNumericColumn(m_worksheet);
    m_valueColumn = first >= 0 ? first : fc;
  }
}

void CDataPage::OnOpenDataFile()
{
  std::string path;
  if (m_worksheet) {
    char stored[kDataPathSize];
    GetWorksheetPath(m_worksheet, stored, sizeof stored);
    path = stored;
  }
  // A worksheet without a path falls back to the file path stored in the layer.
  if (path.empty() && m_layer)
    path = m_layer->m_dataPath;
  if (OpenDataFileDialog(GetSheet() ? static_cast<CWnd*>(GetSheet()) : this, path, &m_worksheet, m_dbConnection,
                         &m_table)) {
    m_newFile = true;
    SetDlgItemText(400, path.c_str());
    // The order matters: FillCombos selects by the columns ClampColumns has settled, and Show
    // prints what Recompute has derived.
    ClampColumns();
    FillCombos();
    Recompute(false);
    Show();
    UpdateLimitControls();
  }
  if (m_onChange)
    m_onChange(0);
}

// Tests that the layer's objects link to data in the value column. Without a layer there is
// nothing to link, so the error is reported as well.
bool CDataPage::CheckColumnHasData()
{
  if (m_layer && ObjectHasLinkedData(m_valueColumn, m_layer->GetDisplayList(), m_worksheet, m_idColumn))
    return true;
  char letters[3];
  SET_ERRLOC();
  ReportError(5098, ColumnNumberToLetters(m_valueColumn, letters));
  return false;
}

void CDataPage::ApplyToLayer()
{
  if (!m_layer)
    return;
  m_layer->m_valueMin = m_userMin;
  m_layer->m_valueMax = m_userMax;
  SetDefSetDouble(DS_dUserLimMin, m_userMin);
  SetDefSetDouble(DS_dUserLimMax, m_userMax);
  SetDefSetInt(DS_dFlags, m_flags);
  m_layer->m_idColumn = m_idColumn;
  m_layer->m_nDataColumns = 1;
  m_layer->m_dataColumns[0] = static_cast<WORD>(m_valueColumn);
  SetDefSetInt(DS_datPID, m_idColumn);
  // A layer that already shows this worksheet keeps its link and connection; the settings above
  // are applied in either case.
  if (m_worksheet && m_layer->m_pWorksheet != m_worksheet) {
    // The page keeps its own reference until it is destroyed, so the layer needs one of its own.
    AddWorksheetRef(m_worksheet);
    char path[kDataPathSize];
    GetWorksheetPath(m_worksheet, path, sizeof path);
    // a database's table comes with its connection, kept for reloading;
    // the connection the layer held goes
    int32_t held[2];
    // Read before SetLinkedWorksheet replaces it, since the old connection could not be found
    // afterwards.
    GetLayerDataSource(m_layer, &held[0], &held[1]);
    const bool table = m_dbConnection[0] != 0;
    m_layer->SetLinkedWorksheet(m_worksheet, table ? m_dbConnection[0] : 0, table ? m_dbConnection[1] : 0,
                                table ? m_table.c_str() : m_layer->m_sheetName,
                                path[0] ? path : m_layer->m_dataPath, true);
    // Closed after the new link is in place, and not when both are the same connection, which the
    // layer goes on using.
    if (held[0] && held[0] != m_dbConnection[0])
      CloseDatabaseSource(&held[0], &held[1]);
    // The connection now belongs to the layer; zeroing the pair keeps the destructor from closing
    // it.
    m_dbConnection[0] = m_dbConnection[1] = 0;
  }
}

namespace {

// The values of the page's variable: each boundary object's row in the
// page's worksheet (which the layer takes only when the sheet applies), or
// every row of the column for global data.
class PageValues : public MapValueSource {
 public:
  // Holds plain pointers and takes no references, so the layer and worksheet must outlive the
  // object.
  PageValues(PlotLayer* layer, LXWksDoc* worksheet, int idColumn, int column)
      : m_layer(layer), m_worksheet(worksheet), m_idColumn(idColumn), m_column(column)
  {
    int fc, lc;
    // An empty row range makes HasData false and the row count 0 when the worksheet has no used
    // cells.
    if (!GetUsedExtent(worksheet, &m_firstRow, &fc, &m_lastRow, &lc))
      m_lastRow = m_firstRow - 1;
  }
  bool HasData() const override { return m_worksheet != nullptr && m_lastRow >= m_firstRow; }
  CDisplayList* GetObjects() const override { return m_layer ? m_layer->GetDisplayList() : nullptr; }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    return VariableValue(object, m_worksheet, m_idColumn, m_column, value, m_firstRow, m_lastRow);
  }
  // Both ends are included: rows 1 to 9 give 9.
  int GetRowCount() override { return HasData() ? m_lastRow - m_firstRow + 1 : 0; }
  // The row counts from 0 at the first used row. A cell that is not a number returns false and
  // leaves *value alone.
  bool GetRowValue(int row, double* value) override
  {
    double v = 0;
    if (g_wks.engine.wksGetCell(SheetOf(m_worksheet), m_firstRow + row, m_column, &v, sizeof v) != WKS_NUMBER)
      return false;
    *value = v;
    return true;
  }
  std::string GetColumnLetters() const override
  {
    char letters[3];
    return ColumnNumberToLetters(m_column, letters);
  }

 private:
  PlotLayer* m_layer;
  LXWksDoc* m_worksheet;
  int m_idColumn, m_column;
  int m_firstRow = 0, m_lastRow = -1;
};

}  // namespace

// Works from the page's pending choices, so the figures show what would be applied while the layer
// is still unchanged. The result is cleared first, so a failure leaves no earlier statistics
// behind.
bool ComputePageColumnStatistics(const CDataPage& page, double limits[2], DataStatistics* out)
{
  PageValues values(page.m_layer, page.m_worksheet, page.m_idColumn, page.m_valueColumn);
  StatisticsOptions options;
  options.kindMask = 7;
  options.global = (page.m_flags & DPF_GLOBAL) != 0;
  options.limits = (page.m_flags & DPF_USER_LIMITS) != 0;
  options.lower = page.m_userMin;
  options.upper = page.m_userMax;
  options.negativeMode = (page.m_flags & DPF_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
  *out = DataStatistics{};
  return ComputeColumnStatistics(values, options, &limits[0], &limits[1], out, nullptr) > 0;
}

// On failure the sheet's buttons are disabled, so a column without usable values cannot be
// applied; silent leaves out the message but not this. On success the listener is called with 1.
bool CDataPage::Recompute(bool silent)
{
  bool ok = ComputePageColumnStatistics(*this, m_limits, &m_stats);
  if (!ok) {
    if (!silent) {
      char letters[3];
      SET_ERRLOC();
      ReportError(5098, ColumnNumberToLetters(m_valueColumn, letters));
    }
    EnableSheetButtons(false);
    return false;
  }
  EnableSheetButtons(true);
  if (m_onChange)
    m_onChange(1);
  return true;
}

// Does nothing while the page has no sheet, and skips a button the sheet lacks.
void CDataPage::EnableSheetButtons(bool on)
{
  if (CPropertySheet* sheet = GetSheet())
    for (int id : {1, 12321})
      if (CWnd* button = sheet->GetDlgItem(id))
        button->EnableWindow(on);
}

void CDataPage::FillCombos()
{
  m_idCombo.ResetContent();
  m_valueCombo.ResetContent();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(m_worksheet, &fr, &fc, &lr, &lc))
    return;
  for (int c = fc; c <= lc; ++c) {
    char label[256];
    ColumnLabel(m_worksheet, c, label);
    m_idCombo.AddString(label);
    m_valueCombo.AddString(label);
  }
  // Entries start at the first used column: with fc = 1, column 3 is position 2. OnCommand
  // reverses this by adding fc.
  m_idCombo.SetCurSel(m_idColumn - fc);
  m_valueCombo.SetCurSel(m_valueColumn - fc);
}

void CDataPage::Show()
{
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", m_limits[0]);
  SetDlgItemText(101, text);
  std::snprintf(text, sizeof text, "%.9g", m_limits[1]);
  SetDlgItemText(102, text);
  std::string statistics;
  FormatStatisticsText(m_stats, nullptr, &statistics);
  SetDlgItemText(103, statistics.c_str());
}

// Absolute values cannot be negative, so a user limit below 0 rules that option out: with -5 to 10
// the flag is cleared and the box unchecked and disabled. Without user limits the option stays
// available.
void CDataPage::UpdateLimitControls()
{
  const bool user = (m_flags & DPF_USER_LIMITS) != 0;
  for (int id : {106, 107, 108, 109})
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(user);
  bool absoluteAllowed = true;
  if (user) {
    absoluteAllowed = m_userMin >= 0 && m_userMax >= 0;
    if (!absoluteAllowed && (m_flags & DPF_ABSOLUTE)) {
      m_flags &= static_cast<WORD>(~DPF_ABSOLUTE);
      CheckDlgButton(110, 0);
    }
  }
  if (CWnd* w = GetDlgItem(110))
    w->EnableWindow(absoluteAllowed);
}

BOOL CDataPage::OnInitDialog()
{
  // The base call comes first because it runs DoDataExchange, which ties the two combo members to
  // their controls before FillCombos uses them.
  CPropertyPage::OnInitDialog();
  FillCombos();
  CheckDlgButton(104, (m_flags & DPF_GLOBAL) ? 1 : 0);
  CheckDlgButton(105, (m_flags & DPF_USER_LIMITS) ? 1 : 0);
  CheckDlgButton(110, (m_flags & DPF_ABSOLUTE) ? 1 : 0);
  char text[64];
  // The edit fields show 14 digits, more than the 9 that Show uses, because their text is read
  // back as the limits.
  std::snprintf(text, sizeof text, "%.14G", m_userMin);
  SetDlgItemText(107, text);
  std::snprintf(text, sizeof text, "%.14G", m_userMax);
  SetDlgItemText(109, text);
  if (m_worksheet) {
    char path[kDataPathSize];
    GetWorksheetPath(m_worksheet, path, sizeof path);
    SetDlgItemText(400, path);
  }
  // Silent, so opening the page on an empty column shows no message, though the sheet's buttons
  // are still disabled.
  Recompute(true);
  Show();
  UpdateLimitControls();
  return TRUE;
}

void CDataPage::DoDataExchange(CDataExchange* pDX)
{
  DDX_Control(pDX, 302, m_idCombo);
  DDX_Control(pDX, 100, m_valueCombo);
  CString shown;
  if (CWnd* file = GetDlgItem(400))
    file->GetWindowText(shown);
  DDX_FileNameEdit(pDX, 400, m_fileEdit, shown, FNE_OPENFILE);
  // The limits are checked when saving with user limits on. Starting from the stored values means
  // a field that does not parse keeps its last one.
  if (pDX->m_bSaveAndValidate && (m_flags & DPF_USER_LIMITS)) {
    double lo = m_userMin, hi = m_userMax;
    ReadDouble(this, 107, &lo);
    ReadDouble(this, 109, &hi);
    // Equal limits are refused too, as with 0 and 0. Written as a negated test, it also refuses a
    // limit that is not a number.
    if (!(hi > lo)) {
      pDX->PrepareEditCtrl(107);
      SET_ERRLOC();
      ReportError(5077);
      // Fail throws, so the members below keep their old values.
      pDX->Fail();
    }
    m_userMin = lo;
    m_userMax = hi;
  }
}

BOOL CDataPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  int fr = 0, fc = 0, lr = 0, lc = 0;
  GetUsedExtent(m_worksheet, &fr, &fc, &lr, &lc);
  bool changed = false, silent = false;
  if (id == 400 && code == FNEN_OPENFILE) {
    OnOpenDataFile();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && (id == 302 || id == 100)) {
    int sel = (id == 302 ? m_idCombo : m_valueCombo).GetCurSel();
    // A reference to the chosen member lets both lists share the same code.
    int& column = id == 302 ? m_idColumn : m_valueColumn;
    // Picking the entry already in use changes nothing, so no recomputation follows.
    if (sel >= 0 && fc + sel != column) {
      column = fc + sel;
      changed = true;
    }
  } else if (code == BN_CLICKED && (id == 104 || id == 105 || id == 110)) {
    WORD bit = id == 104 ? DPF_GLOBAL : id == 105 ? DPF_USER_LIMITS : DPF_ABSOLUTE;
    WORD flags = IsDlgButtonChecked(id) ? static_cast<WORD>(m_flags | bit) : static_cast<WORD>(m_flags & ~bit);
    changed = flags != m_flags;
    m_flags = flags;
    // Turning user limits on may leave no values in range before the limits are typed, so a
    // failure gives no message and the focus moves to the upper limit instead.
    silent = id == 105;
  } else if (code == EN_KILLFOCUS && (id == 107 || id == 109)) {
    double v;
    double& limit = id == 107 ? m_userMin : m_userMax;
    // Leaving a field without changing its number triggers nothing, and text that does not parse
    // leaves the limit as it was.
    if (ReadDouble(this, id, &v) && v != limit) {
      limit = v;
      changed = true;
      silent = true;
      // Cleared before Recompute, so the statistics use the negative limit with signed values.
      if ((m_flags & DPF_ABSOLUTE) && v < 0) {
        m_flags &= static_cast<WORD>(~DPF_ABSOLUTE);
        CheckDlgButton(110, 0);
      }
    }
  } else {
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  if (changed) {
    bool ok = Recompute(silent);
    Show();
    if (!ok && id == 105)
      if (CWnd* max = GetDlgItem(109))
        max->SetFocus();
  }
  // Also runs when nothing changed, so the enabled state of the limit fields follows the flags
  // after each handled event.
  UpdateLimitControls();
  return TRUE;
}
