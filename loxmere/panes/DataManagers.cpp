/*
 * Lists one selected map object in docked panes: its worksheet row or statistics in one, its
 * vertices in the other. The panes follow the document and its active layer and hand the object to
 * their grid, which clears its rows, fills them for its mode and then takes the object as the
 * target for edits. An edit goes back through an in-place edit box to the worksheet or, inside an
 * undo step, to the object's own points. The grid holds the object by plain pointer, so ShowObject
 * looks it up in the layer before reading it.
 */
#include "panes/DataManagers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "docking/Docking.h"
#include "VoDivUze3/LabelFormat.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "analysis/DataReport.h"
#include "attributes/PageTransform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "linked/MapReportRows.h"
#include "maps/Classification.h"
#include "maps/FlowMap.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/StatusBar.h"
#include "thematic/ClassedAreaRecords.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectUndo.h"
#include "panes/ObjectManagerBar.h"
#include "panes/PaneSupport.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

constexpr int kEditUndo = 7300;
constexpr int kDeletionUndo = 7306;
constexpr int kInvalidNumber = 5042;
constexpr int kTwoVertices = 5191;
constexpr int kFourVertices = 5193;
constexpr int kWorksheetCellChanged = 20001;

// Set by the constructors and cleared by the destructors; these pointers don't own the panes and
// are null while no pane exists.
CDataManagerBar* g_data = nullptr;
CCoordManagerBar* g_coord = nullptr;

// The frame of a solid shape, bitmap or metafile. Their vertices are the
// four corners of this rectangle, (left, top), (right, top), (right,
// bottom) and (left, bottom), handed out as copies: an edited corner goes
// to the frame's edges. Null for other objects.
GRECT* FrameOfObject(DisplayObject* object)
{
  // A null object becomes -1 and falls to the default, so callers may pass one. The cast is tested
  // as well, so an object whose kind and class disagree gives null and not a wrong address.
  switch (object ? object->m_kind : -1) {
    case DOK_RECT:
    case DOK_ROUNDRECT:
    case DOK_SQUARE:
    case DOK_ELLIPSE:
    case DOK_CIRCLE:
      if (auto* solid = dynamic_cast<DL_Solid*>(object))
        return &solid->m_rect;
      return nullptr;
    case DOK_BITMAP:
      if (auto* bitmap = dynamic_cast<DL_Bitmap*>(object))
        return &bitmap->m_frame;
      return nullptr;
    case DOK_METAFILE:
      if (auto* picture = dynamic_cast<DL_Metafile*>(object))
        return &picture->m_frame;
      return nullptr;
    default:
      return nullptr;
  }
}

// The object's own transform when it is not the identity.
const CAffine2D* OwnTransform(const DisplayObject* object)
{
  // An identity transform counts as none, which lets callers skip the matrix work. The object
  // itself must not be null.
  return object->m_pTransform && !object->m_pTransform->IsIdentity() ? object->m_pTransform : nullptr;
}

// The document's current drawing matrix (the identity without a document).
CMatrix4x4 CurrentDrawingMatrix(const CPlotDoc* doc)
{
  if (doc)
    return doc->GetObjectMatrix();
  CMatrix4x4 m;
  m.SetIdentity();
  return m;
}

// A whole text that reads as a number (leading and trailing blanks allowed).
bool IsNumberText(const char* text, double* value)
{
  if (!text)
    return false;
  while (*text == ' ' || *text == '\t')
    ++text;
  if (!*text)
    return false;
  char* end = nullptr;
  // strtod stops at the first character it can't use, so "12 ft" would read as 12; the check that
  // only blanks follow turns such texts away. It also takes exponents such as 1e3.
  const double v = std::strtod(text, &end);
  if (end == text)
    return false;
  while (*end == ' ' || *end == '\t')
    ++end;
  if (*end)
    return false;
  if (value)
    *value = v;
  // Texts such as "inf" parse but aren't numbers for the grid. The value has already been stored
  // by then, so the result decides whether it may be used.
  return std::isfinite(v);
}

// Null when there is no layer or it has no linked worksheet; callers test the handle before they
// use the engine.
HWND SheetOfLayer(PlotLayer* layer)
{
  LXWksDoc* ws = layer ? layer->GetLinkedWorksheet() : nullptr;
  return ws ? ws->GetSheetWindow() : nullptr;
}

}  // namespace

// WindowProc answers these messages itself; of those listed, only a key press that HandleKey
// refuses goes on to the base class.
BEGIN_MESSAGE_MAP(CLXSuperGridCtrl, CWnd)
ON_MESSAGE(WM_PAINT, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnTakenMessage)
ON_MESSAGE(WM_KEYDOWN, OnTakenMessage)
ON_MESSAGE(WM_GETDLGCODE, OnTakenMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnTakenMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnTakenMessage)
ON_MESSAGE(WM_RBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_RBUTTONUP, OnTakenMessage)
END_MESSAGE_MAP()

BOOL CLXSuperGridCtrl::CreateGrid(CWnd* parent, UINT id, const RECT& rect, Mode mode)
{
  if (!CreateEx(0, "VK_DataGrid", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  int height = 13;
  // The font must be measured before the columns are set up, because their widths are multiples of
  // m_charWidth. A font height of 13 gives rows of 17 and a header of 19.
  MeasureWindowFont(this, &m_charWidth, &height);
  m_rowHeight = height + 4;
  m_headerHeight = height + 6;
  // The data columns come first even for the coordinates mode: InitCoordinateColumns takes the
  // width of the second column for X and Y.
  InitDataColumns();
  if (mode == ModeCoordinates)
    InitCoordinateColumns();
  return TRUE;
}

void CLXSuperGridCtrl::InitDataColumns()
{
  m_mode = ModeData;
  m_rawPageUnits = false;
  m_columns = {{"Data Column", 16 * m_charWidth, 0}, {"Data Value", 20 * m_charWidth, 0}};
}

// Coming back from the statistics there may be more than two columns. The second keeps its width
// and header place, the first takes the same width, and the final resize drops the rest.
void CLXSuperGridCtrl::SetDataViewColumns()
{
  m_mode = ModeData;
  if (m_columns.size() < 2)
    m_columns.resize(2);
  m_columns[1].header = "Data Value";
  m_columns[0] = {"Column", m_columns[1].width, 0};
  m_columns.resize(2);
  if (m_hWnd)
    Invalidate(FALSE);
}

// Prepares just the category column and the first data column. FillStatistics adds the others as
// it finds them and cuts what is left over.
void CLXSuperGridCtrl::SetStatisticsColumns()
{
  m_mode = ModeStatistics;
  if (m_columns.size() < 2)
    m_columns.resize(2);
  m_columns[0] = {"Category", 15 * m_charWidth, 0};
  m_columns[1].header = "Data Column 1";
  if (m_hWnd)
    Invalidate(FALSE);
}

// A column past the end is appended, whatever its index, so the numbers must come in order without
// gaps, as FillStatistics gives them by counting up.
void CLXSuperGridCtrl::SetDataColumn(int index)
{
  char header[64];
  std::snprintf(header, sizeof header, "Data Column %d", index);
  if (index < GetColumnCount())
    m_columns[static_cast<size_t>(index)].header = header;
  else
    m_columns.push_back({CString(header), 10 * m_charWidth, 0});
}

void CLXSuperGridCtrl::InitCoordinateColumns()
{
  m_mode = ModeCoordinates;
  // X and Y share one width: that of the present second column, or 20 characters when there is
  // none. Their format 1 makes EditCell align the edit box to the right like the cells.
  const int x = m_columns.size() > 1 ? m_columns[1].width : 20 * m_charWidth;
  m_columns = {{"Editable Vertex", 4 * m_charWidth, 0},
               {"X Coordinate", x, 1},
               {"Y Coordinate", x, 1},
               {"Subpolygon Vertex", 4 * m_charWidth, 0}};
}

CPlotDoc* CLXSuperGridCtrl::Document() const { return m_layer ? m_layer->GetDocument() : nullptr; }

// Rows may differ in length, since statistics rows grow column by column and vertex rows have a
// fourth cell only for areas of several rings. The test is therefore against the row's own size,
// and a missing cell reads as empty.
CString CLXSuperGridCtrl::GetCell(int row, int column) const
{
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= static_cast<int>(m_rows[row].size()))
    return CString();
  return m_rows[row][column];
}

// Lengthens a short row up to the column but never adds a row: the row must exist already. A null
// text empties the cell.
void CLXSuperGridCtrl::SetCell(int row, int column, const char* text)
{
  if (row < 0 || row >= GetRowCount() || column < 0)
    return;
  if (column >= static_cast<int>(m_rows[row].size()))
    m_rows[row].resize(column + 1);
  m_rows[row][column] = text ? text : "";
  if (m_hWnd)
    Invalidate(FALSE);
}

CString CLXSuperGridCtrl::GetColumnHeader(int column) const
{
  return column >= 0 && column < GetColumnCount() ? m_columns[column].header : CString();
}

void CLXSuperGridCtrl::SelectOnlyRow(int row)
{
  // A row outside the list, such as the -1 of a click below the last row, clears the selection.
  const int chosen = row >= 0 && row < GetRowCount() ? row : -1;
  // the map marks the chosen vertex: the handles are drawn again around it
  CPlotDoc* doc = m_mode == ModeCoordinates && chosen != m_selectedRow && m_object ? Document() : nullptr;
  if (doc) {
    CurrentDocScope scope(doc, nullptr);
    // The old handles must be taken away while m_selectedRow still names the old vertex and the
    // new ones drawn after it has changed, so the assignment stands between the two calls.
    ShowHandles(false);
    m_selectedRow = chosen;
    ShowHandles(true);
  }
  m_selectedRow = chosen;
  if (m_selectedRow >= 0) {
    RECT client{};
    if (m_hWnd)
      GetClientRect(&client);
    // The number of whole rows that fit, at least one so that a tiny or missing window still
    // scrolls sensibly. With a client height of 200, a header of 19 and rows of 17 it is 10;
    // choosing row 12 from top row 0 then sets the top to 12 - 10 + 1 = 3.
    const int page = std::max(1, (client.bottom - m_headerHeight) / m_rowHeight);
    if (m_selectedRow < m_topRow)
      m_topRow = m_selectedRow;
    else if (m_selectedRow >= m_topRow + page)
      m_topRow = m_selectedRow - page + 1;
  }
  if (m_hWnd)
    Invalidate(FALSE);
}

// The width counts only for a column that is added; an existing one gets the new header and keeps
// its width.
void CLXSuperGridCtrl::SetColumn(int index, const char* header, int widthChars)
{
  if (index >= 0 && index < GetColumnCount()) {
    m_columns[static_cast<size_t>(index)].header = header;
  } else {
    m_columns.push_back({CString(header), widthChars * m_charWidth, 0});
  }
  if (m_hWnd)
    Invalidate(FALSE);
}

void CLXSuperGridCtrl::AddRow(const std::vector<CString>& cells)
{
  m_rows.push_back(cells);
  if (m_hWnd)
    Invalidate(FALSE);
}

// Builds tab-separated lines, the headers first, and notes the widest text of each column in
// characters, from which CreateReport sets its tab stops.
std::string CLXSuperGridCtrl::GetReportText(std::vector<int>* widths) const
{
  std::string text;
  std::vector<int> widest(m_columns.size(), 0);
  // A row can hold more cells than there are columns. Such cells still go into the text, but they
  // have no width to widen.
  auto note = [&widest](size_t column, const std::string& cell) {
    if (column < widest.size())
      widest[column] = std::max(widest[column], static_cast<int>(cell.size()));
  };
  for (size_t c = 0; c < m_columns.size(); ++c) {
    const std::string header = m_columns[c].header.c_str();
    text += (c ? "\t" : "") + header;
    note(c, header);
  }
  text += "\r\n";
  for (const auto& row : m_rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string cell = row[c].c_str();
      text += (c ? "\t" : "") + cell;
      note(c, cell);
    }
    text += "\r\n";
  }
  if (widths)
    *widths = widest;
  return text;
}

bool CLXSuperGridCtrl::CreateReport()
{
  if (!m_layer)
    return false;
  CurrentDocScope current(Document(), nullptr);
  CWaitCursor wait;
  std::vector<int> widths;
  const std::string text = GetReportText(&widths);
  // tab stops: the running sums of every column's width but the last's
  std::vector<int> stops;
  int sum = 0;
  // Widths of 6, 10 and 8 give the stops 6 and 16: each stop is where the next column starts, so
  // the last width isn't needed.
  for (size_t c = 0; c + 1 < widths.size(); ++c)
    stops.push_back(sum += widths[c]);
  static const char* const kTitles[] = {"Object Data", "Object Statistics", "Object Coordinates"};
  // The title is picked by the mode's number, so the array must keep the order of the Mode values.
  CDataReport().Show(kTitles[m_mode], text, stops);
  return true;
}

// ---------------------------------------------------------------------------
// What is shown

void CLXSuperGridCtrl::UpdateTitle(DisplayObject* object)
{
  // Besides the title this sets m_object, the object that later edits write to. It must be set
  // before the pane is told, because SetTitle there asks the grid for the object.
  m_object = object;
  m_title = m_mode == ModeCoordinates ? "Coordinates Manager" : "Data Manager";
  if (object) {
    m_title += " - ";
    m_title += object->GetDescription();
  }
  if (CWnd* pane = GetParent())
    if (auto* bar = dynamic_cast<CObjDataManagerBar*>(pane))
      bar->SetTitle(object == nullptr);
}

void CLXSuperGridCtrl::ClearRows()
{
  // An open edit box is dropped first, without a commit: its row number would mean nothing once
  // the rows are gone. The layer stays, so the grid can be filled again.
  EndEdit(false);
  m_rows.clear();
  m_selectedRow = -1;
  m_topRow = 0;
  UpdateTitle(nullptr);
  if (m_hWnd)
    Invalidate(FALSE);
}

void CLXSuperGridCtrl::OnWorksheetChanged(LXWksDoc* worksheet, bool clearOnly)
{
  // Several worksheets may be open; a change counts only when it comes from the one linked to the
  // layer shown.
  if (!m_layer || !worksheet || m_layer->GetLinkedWorksheet() != worksheet)
    return;
  if (clearOnly)
    ClearRows();
  else
    ShowLayer(m_layer);
}

void CLXSuperGridCtrl::ShowLayer(PlotLayer* layer)
{
  ClearRows();
  m_layer = layer;
  // The layer's one selected object, from this layer's own worksheet (the
  // pane's following of the active layer is ShowObject's, not this).
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // With no selection or more than one object selected the grid stays empty.
  if (list && list->GetSelectedCount() == 1)
    RefillObject(list->GetSelectedObject());
}

void CLXSuperGridCtrl::ShowObject(DisplayObject* object, bool follow)
{
  CPlotDoc* doc = Document();
  // Changing to the active layer already lists that layer's single selected object, so when this
  // is the object asked for the work is done.
  if (doc && m_layer != doc->GetActiveLayer()) {
    ShowLayer(doc->GetActiveLayer());
    if (m_object == object && object)
      return;
  }
  // An object a command took out of the layer lives on only in the undo
  // journal, which may free it before the pane hears of it: the object
  // shown is looked for in the layer before it is read.
  CDisplayList* list = m_layer ? m_layer->GetDisplayList() : nullptr;
  if (m_object && !(list && list->FindObject(m_object)))
    ClearRows();
  // When following the selection, an object already shown stays as long as it is selected; adding
  // a second object to the selection doesn't replace it.
  if (follow && m_object && m_object != object && m_object->IsSelected())
    return;
  // Without following, the call is a mere refresh of the object shown. If the lookup above has
  // just cleared the grid, m_object is null and a request for the removed object ends here.
  if (!follow && object != m_object)
    return;
  RefillObject(object);
}

// The object becomes m_object only after its rows are filled. The three fill functions make their
// last failing check before they add a row, so a failure leaves an empty grid without an object to
// edit.
void CLXSuperGridCtrl::RefillObject(DisplayObject* object)
{
  ClearRows();
  if (object && FillForObject(object))
    UpdateTitle(object);
}

bool CLXSuperGridCtrl::FillForObject(DisplayObject* object)
{
  // Holding Ctrl and Shift while the coordinates are filled switches them to raw page units. The
  // setting then stays for later fills, so the refill after an edit keeps showing the same units;
  // a fill in another mode resets it.
  m_rawPageUnits = m_mode == ModeCoordinates && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0
                       ? true
                       : (m_mode == ModeCoordinates ? m_rawPageUnits : false);
  switch (m_mode) {
    case ModeData:
      return FillDataRows(object);
    case ModeStatistics:
      return FillStatistics(object);
    case ModeCoordinates:
      return FillCoordinates(object);
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Data rows

int CLXSuperGridCtrl::WorksheetRowOfObject(DisplayObject* object, int* firstCol) const
{
  // The object is matched through its PID label against the layer's ID column, within the used
  // rows. The result is -1 when the label, the worksheet or the match is lacking.
  LXWksDoc* ws = m_layer ? m_layer->GetLinkedWorksheet() : nullptr;
  if (!object || !object->GetPIDLabel() || !ws)
    return -1;
  int firstRow = 0, lastRow = 0, lastCol = 0;
  if (!GetUsedExtent(ws, &firstRow, firstCol, &lastRow, &lastCol))
    return -1;
  return FindWorksheetRowOfObject(object, ws, m_layer->m_idColumn, firstRow, lastRow);
}

bool CLXSuperGridCtrl::FillDataRows(DisplayObject* object)
{
  LXWksDoc* ws = m_layer ? m_layer->GetLinkedWorksheet() : nullptr;
  int firstCol = 0;
  const int row = WorksheetRowOfObject(object, &firstCol);
  if (row < 0)
    return false;
  int firstRow = 0, lastRow = 0, lastCol = 0;
  GetUsedExtent(ws, &firstRow, &firstCol, &lastRow, &lastCol);
  HWND sheet = ws->GetSheetWindow();
  // Grid row i stands for worksheet column firstCol + i. CommitDataValue counts back the same way,
  // so no column may be left out here, even an empty one.
  for (int col = firstCol; col <= lastCol; ++col) {
    char value[257] = "";
    g_wks.engine.wksGetCellText(sheet, row, col, value, 256);
    m_rows.push_back({ColumnName(sheet, firstRow, col), CString(value)});
  }
  return true;
}

CString CLXSuperGridCtrl::ColumnName(HWND sheet, int firstRow, int col) const
{
  char name[300] = "";
  // A text in the first used row names the column; a number or an empty cell there isn't taken as
  // a name, and the column letters are used.
  if (g_wks.engine.wksGetCellType && g_wks.engine.wksGetCellType(sheet, firstRow, col) == WKS_TEXT) {
    g_wks.engine.wksGetCellText(sheet, firstRow, col, name, 256);
  } else {
    char letters[4] = "";
    std::snprintf(name, sizeof name, "Column %s", ColumnNumberToLetters(col, letters));
  }
  return CString(name);
}

// ---------------------------------------------------------------------------
// Statistics

bool CLXSuperGridCtrl::FillStatistics(DisplayObject* object)
{
  LXWksDoc* ws = m_layer ? m_layer->GetLinkedWorksheet() : nullptr;
  MapTypeData* record = m_layer ? m_layer->GetMapTypeData() : nullptr;
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  // The checks come before a row is added, so a refused object leaves the grid empty. Base maps
  // have no data column to make statistics from.
  if (!object || !object->GetPIDLabel() || !ws || !record || m_layer->GetMapType() == MAP_BASE ||
      !GetUsedExtent(ws, &firstRow, &firstCol, &lastRow, &lastCol) || lastRow < firstRow || lastCol < firstCol)
    return false;
  const std::vector<ReportStatisticsColumn> columns = MapReportStatisticsColumns(m_layer, true);
  auto* flow = m_layer->GetMapType() == MAP_FLOW ? dynamic_cast<FlowMapData*>(record) : nullptr;
  const bool pairs = flow && flow->flowMethod == FLOW_CONNECT_CENTROIDS;
  int row = FindWorksheetRowOfObject(object, ws, m_layer->m_idColumn, firstRow, lastRow);
  // In a flow map that connects pairs of IDs an object may occur just as an end point. It is then
  // looked for in the end column, so that it isn't taken as having no data.
  if (row < 0 && pairs)
    row = FindWorksheetRowOfObject(object, ws, flow->endColumnPID, firstRow, lastRow);
  if (row < 0)
    return false;
  static const char* const kRows[] = {"Object PID", "Data Column", "Data Set Rank", "Rank Percentile",
                                      "Data Value", "Value Percentile", "Min",       "Max",
                                      "Range",      "Mean",            "Median",    "1st Quartile",
                                      "3rd Quartile"};
  // The row names go in first with one cell each; SetCell later lengthens these rows as the data
  // columns come.
  for (const char* name : kRows)
    m_rows.push_back({CString(name)});
  HWND sheet = ws->GetSheetWindow();
  const CString pid = object->GetPIDLabel()->m_text;
  auto noData = []() {
    if (CMapStatusBar* bar = GetMapStatusBar())
      bar->SetPaneTextNow(0, "There is no valid numeric data (within limits) in variable column, or PID is invalid");
  };
  int used = 0;
  for (const ReportStatisticsColumn& c : columns) {
    DataStatistics stats;
    std::vector<double> sorted;
    double low = 0, high = 0;
    if (c.paired) {
      // Flows from rows pairing two IDs: one column per row that starts or
      // ends at this object and whose other end is an object of the layer.
      std::unique_ptr<FlowRowSource> source = MakeFlowRowSource(m_layer, m_layer->m_idColumn, c.endColumn, c.column);
      if (pid.IsEmpty() || !source)
        break;
      const int n =
          ComputeLinkedColumnStatistics(*source, m_layer->GetDisplayList(), c.options, &low, &high, &stats, &sorted);
      // A failure still leaves a numbered, empty column, so the user sees that the data column was
      // tried. Only a count of 0 puts the message on the status bar; a negative one stays silent.
      // The columns after it are not tried.
      if (n <= 0) {
        if (n == 0)
          noData();
        SetDataColumn(++used);
        break;
      }
      const auto objects = IndexObjectsByPID(m_layer->GetDisplayList());
      const CString name = ColumnName(sheet, firstRow, c.column);
      for (int r = 0, rows = source->GetRowCount(); r < rows; ++r) {
        std::string first, second;
        double v = 0;
        if (!source->GetRow(r, &first, &second, &v))
          continue;
        // The row must touch this object at one end, and the other end must exist in the layer.
        // For an object with ID A the row A, B is checked for B and the row B, A also for B.
        const bool starts = first == pid.GetString(), ends = second == pid.GetString();
        if ((!starts && !ends) || !objects.count(TrimIdText(starts ? second : first)))
          continue;
        SetDataColumn(++used);
        AddStatisticsColumn(used, (first + " - " + second).c_str(), name, &v, stats, sorted);
      }
      continue;
    }
    std::unique_ptr<MapValueSource> source = MakeLayerValueSource(m_layer, m_layer->m_idColumn, c.column);
    // A missing source is treated like a failed computation: -1, which ends the loop without the
    // message.
    const int n = source ? ComputeColumnStatistics(*source, c.options, &low, &high, &stats, &sorted) : -1;
    SetDataColumn(++used);
    if (n <= 0) {
      if (n == 0)
        noData();
      break;
    }
    double v = 0;
    // The statistics describe the whole column, while this is the object's own cell. When that
    // isn't a number, null is passed and the column shows just the ID and the name.
    const bool numeric = g_wks.engine.wksGetCell(sheet, row, c.column, &v, sizeof v) == WKS_NUMBER;
    AddStatisticsColumn(used, pid, ColumnName(sheet, firstRow, c.column), numeric ? &v : nullptr, stats, sorted);
  }
  // Cuts columns left from an object listed before that had more of them. Three data columns keep
  // 3 + 1 with the category column; at least two always stay.
  m_columns.resize(static_cast<size_t>(std::max(2, used + 1)));
  if (m_hWnd)
    Invalidate(FALSE);
  return true;
}

// The row numbers here are the places of the names in FillStatistics' kRows, so the two must
// change together.
void CLXSuperGridCtrl::AddStatisticsColumn(int column, const char* label, const CString& name, const double* value,
                                           const DataStatistics& stats, const std::vector<double>& sorted)
{
  SetCell(0, column, label);
  SetCell(1, column, name);
  if (!value)
    return;
  const double v = *value;
  const int n = static_cast<int>(sorted.size());
  const int r = n > 0 ? FindSortedIndex(sorted.data(), n, v, true) : 0;
  char text[80];
  std::snprintf(text, sizeof text, "Top %d of %d", n - r, n);
  SetCell(2, column, text);
  // The sorted index is turned into a place from the top and a share of the way up. With n = 4 and
  // r = 2 that is "Top 2 of 4" and 2 / 3 * 100 = 66.7. A single value has no range to divide by
  // and counts as 100.
  SetCell(3, column, FormatValue(n > 1 ? double(r) / (n - 1) * 100.0 : 100.0));
  SetCell(4, column, FormatValue(v));
  // This percentile goes by the value and not by the rank: 40 in a range from 10 to 50 is (40 -
  // 10) / (50 - 10) * 100 = 75. Equal minimum and maximum give 100 in place of a division by zero.
  SetCell(5, column, FormatValue(stats.max != stats.min ? (v - stats.min) / (stats.max - stats.min) * 100.0 : 100.0));
  SetCell(6, column, FormatValue(stats.min));
  SetCell(7, column, FormatValue(stats.max));
  SetCell(8, column, FormatValue(stats.range));
  SetCell(9, column, FormatValue(stats.mean));
  if (n > 0) {
    // The two last arguments are a fraction of the way through the sorted values: 1/2 for the
    // median, 1/4 and 3/4 for the quartiles. They need at least one value.
    SetCell(10, column, FormatValue(InterpolateSortedDoubles(sorted.data(), n, 1, 2)));
    SetCell(11, column, FormatValue(InterpolateSortedDoubles(sorted.data(), n, 1, 4)));
    SetCell(12, column, FormatValue(InterpolateSortedDoubles(sorted.data(), n, 3, 4)));
  }
}

// Finds the worksheet cell again from the object's PID at commit time and not from a remembered
// row, since rows may have moved while the edit box was open.
bool CLXSuperGridCtrl::CommitDataValue(int gridRow, const char* text)
{
  HWND sheet = SheetOfLayer(m_layer);
  int firstCol = 0;
  const int row = WorksheetRowOfObject(m_object, &firstCol);
  if (!sheet || row < 0 || gridRow < 0 || gridRow >= GetRowCount())
    return false;
  const int col = firstCol + gridRow;
  std::string shown = text ? text : "";
  double number = 0;
  BOOL ok = FALSE;
  // The action is opened before the cell is written and closed on success and failure alike; its
  // end is told which of the two it was.
  g_wks.engine.wksBeginAction(sheet, "Edit");
  if (shown.empty()) {
    ok = g_wks.engine.wksSetCell(sheet, row, col, nullptr, WKS_EMPTY);
  } else if (IsNumberText(shown.c_str(), &number)) {
    ok = g_wks.engine.wksSetCell(sheet, row, col, &number, WKS_NUMBER);
  } else if (shown[0] == '\'' && IsNumberText(shown.c_str() + 1, nullptr)) {
    // A leading apostrophe marks a number meant as text: '42 is stored as the text 42. Before
    // anything that isn't a number, as in 'tis, the apostrophe belongs to the text and stays.
    shown.erase(0, 1);
    ok = g_wks.engine.wksSetCell(sheet, row, col, shown.c_str(), WKS_TEXT);
  } else {
    ok = g_wks.engine.wksSetCell(sheet, row, col, shown.c_str(), WKS_TEXT);
  }
  g_wks.engine.wksEndAction(sheet, ok);
  if (!ok)
    return false;
  SetCell(gridRow, 1, shown.c_str());
  SendWksNotification(sheet, kWorksheetCellChanged, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// Coordinates

bool CLXSuperGridCtrl::ToDisplay(GPOINT* p) const
{
  // Goes from page units to map units and on to the document's display units. The point is
  // replaced only when both steps succeed; raw page units, or no document, leave it as it is and
  // count as success.
  CPlotDoc* doc = Document();
  if (m_rawPageUnits || !doc)
    return true;
  GPOINT map{};
  if (!PageToMap(*doc, p, &map, 1))
    return false;
  if (!MapToCoordUnits(*doc, doc->m_coordDisplayUnits, &map, 1, false))
    return false;
  *p = map;
  return true;
}

bool CLXSuperGridCtrl::FromDisplay(GPOINT* p) const
{
  // The same two steps as ToDisplay in the opposite order, so both must test the same raw units
  // setting or an edit would be converted just one way.
  CPlotDoc* doc = Document();
  if (m_rawPageUnits || !doc)
    return true;
  GPOINT map = *p;
  if (!CoordUnitsToMap(*doc, doc->m_coordDisplayUnits, &map, 1, false))
    return false;
  return MapToPage(*doc, &map, p, 1);
}

CString CLXSuperGridCtrl::FormatValue(double v) const
{
  char text[256] = "";
  CPlotDoc* doc = Document();
  // The document's own number format comes first. When there is none, or it gives no text, ten
  // significant digits are used.
  if (doc && doc->GetNumberFormat() && FormatNumber(doc->GetNumberFormat(), v, text, sizeof text) > 0)
    return CString(text);
  std::snprintf(text, sizeof text, "%.10g", v);
  return CString(text);
}

bool CLXSuperGridCtrl::FillCoordinates(DisplayObject* object)
{
  // a frame's corners into an array of this call (the object's own copy is
  // written by every caller, the drawing thread's included)
  GPOINT corners[4];
  GPOINT* points = corners;
  const int n = FrameOfObject(object) ? object->GetFrameCorners(corners) : object->GetVertices(&points);
  if (n <= 0 || !points)
    return false;
  const RECT& b = object->m_bounds;
  // The sides are added as doubles because the sum of two large integers could overflow. This
  // centre becomes row 0, so vertex i stands in row i + 1, which the edit, delete and key
  // functions count on.
  GPOINT centre{(double(b.left) + b.right) / 2, (double(b.top) + b.bottom) / 2};
  ToDisplay(&centre);
  char label[64];
  if (n < 2)
    std::snprintf(label, sizeof label, "Center");
  else
    std::snprintf(label, sizeof label, "Center of %d vertices", n);
  m_rows.push_back({CString(label), FormatValue(centre.x), FormatValue(centre.y)});
  auto* area = dynamic_cast<DL_Area*>(object);
  const int rings = area && area->m_nRings >= 2 && area->m_pRingCounts ? area->m_nRings : 1;
  int ring = 0, inRing = 0;
  // a transformed object's vertices go through its transform and the
  // document's drawing matrix onto the page first
  const CAffine2D* own = OwnTransform(object);
  const CMatrix4x4 current = CurrentDrawingMatrix(Document());
  for (int i = 0; i < n; ++i) {
    GPOINT p = points[i];
    // The map shows the transformed object, so its stored points are moved the same way first;
    // CommitCoordinate uses the inverse.
    if (own)
      TransformPointsToPage(&p, &p, own, 1, current);
    ToDisplay(&p);
    char index[16];
    std::snprintf(index, sizeof index, "%d", i);
    std::vector<CString> row{CString(index), FormatValue(p.x), FormatValue(p.y)};
    if (rings >= 2) {
      // Steps on when the present ring is used up, and past empty rings as well. With ring counts
      // 5 and 4, vertex 5 is labelled s1:v0. The last ring takes whatever remains.
      while (ring < rings - 1 && inRing >= area->m_pRingCounts[ring]) {
        ++ring;
        inRing = 0;
      }
      char sub[32];
      std::snprintf(sub, sizeof sub, "s%d:v%d", ring, inRing);
      row.push_back(CString(sub));
      ++inRing;
    }
    m_rows.push_back(std::move(row));
  }
  return true;
}

bool CLXSuperGridCtrl::CommitCoordinate(int row, int column, const char* text)
{
  double value = 0;
  if (!IsNumberText(text, &value)) {
    ReportError(kInvalidNumber);
    return false;
  }
  // A text left unchanged ends here, so merely opening and closing the edit box makes no undo
  // step.
  if (GetCell(row, column) == text || !m_object || (column != 1 && column != 2))
    return false;
  double other = 0;
  // The conversions work on a pair, so the coordinate that wasn't edited is taken from its
  // neighbouring cell.
  IsNumberText(GetCell(row, column == 1 ? 2 : 1), &other);
  GPOINT p{column == 1 ? value : other, column == 1 ? other : value};
  if (!FromDisplay(&p))
    return false;
  CPlotDoc* doc = Document();
  // RefillObject clears m_object on its way, so the object is kept in a local for the steps after
  // the edit.
  DisplayObject* object = m_object;
  RECT before = object->m_bounds;
  {
    CurrentDocScope scope(doc, nullptr);
    CHideHandles hide;
    CUndoScope undo(kEditUndo);
    CModelWriteScope write;
    // Row 0 is the centre, and editing it moves the whole object by the distance between the typed
    // and the present centre: from x = 100 to 130 the shift is 30 in x.
    if (row == 0) {
      const RECT& b = object->m_bounds;
      CAffine2D m;
      m.SetIdentity();
      m.Translate(p.x - (double(b.left) + b.right) / 2, p.y - (double(b.top) + b.bottom) / 2);
      RECT oldArea = before, newArea = before;
      int counter = 0;
      object->TransformBy(&oldArea, &newArea, &counter, &m, 1.0, true, true);
    } else {
      GRECT* frame = FrameOfObject(object);
      GPOINT* points = nullptr;
      const int n = frame ? 4 : object->GetVertices(&points);
      const int k = row - 1;
      if (k < 0 || k >= n)
        return false;
      // a vertex of a transformed object goes back through the inverse of
      // its transform and the drawing matrix
      if (const CAffine2D* own = OwnTransform(object)) {
        CMatrix4x4 inverse;
        // A transform without an inverse can't carry the typed point back to the stored ones. The
        // function leaves before a byte has been recorded or changed.
        if (!CombineObjectTransform(own, CurrentDrawingMatrix(doc)).Invert(&inverse))
          return false;
        inverse.TransformPoints(&p, &p, 1);
      }
      // Each undo record must be made before the write it covers, since it keeps the bytes as they
      // are at that moment. This one comes before UpdateBounds replaces the bounds.
      RecordUndoObjectRect(object);
      // The corners count round from the left top. Corner 1, right top, sets right and top and
      // leaves the other two edges, so its neighbours 0 and 2 each follow in one coordinate.
      if (frame) {
        // the corner's two edges of the frame move; a frame turned inside
        // out by the edit is put the right way round again
        RecordUndoBytes(frame, static_cast<int>(sizeof(GRECT)));
        (k == 0 || k == 3 ? frame->left : frame->right) = p.x;
        (k == 0 || k == 1 ? frame->top : frame->bottom) = p.y;
        frame->Normalize();
      } else {
        RecordUndoBytes(&points[k], static_cast<int>(sizeof(GPOINT)));
        points[k] = p;
      }
      // an area's ring stays closed: its first and closing vertices move together
      if (auto* area = dynamic_cast<DL_Area*>(object)) {
        int start = 0;
        const int rings = area->m_nRings >= 2 && area->m_pRingCounts ? area->m_nRings : 1;
        // Looks for the ring whose first or last vertex was edited. With counts 5 and 4 the second
        // ring covers 5 to 8, so an edit of vertex 5 is written to 8 as well, with its own undo
        // record.
        for (int r = 0; r < rings; ++r) {
          const int count = rings >= 2 ? area->m_pRingCounts[r] : n;
          const int last = start + count - 1;
          if (count > 1 && (k == start || k == last)) {
            const int twin = k == start ? last : start;
            RecordUndoBytes(&points[twin], static_cast<int>(sizeof(GPOINT)));
            points[twin] = p;
          }
          start += count;
        }
      }
      object->UpdateBounds(false, true, true, true, true, false);
    }
    undo.End(true);
  }
  if (doc) {
    RECT changed{};
    // The old and the new bounds are both drawn again, the old to wipe the former shape. The
    // margin of 8 takes in what reaches a little past the bounds.
    UnionRect(&changed, &before, &object->m_bounds);
    InflateRect(&changed, 8, 8);
    doc->InvalidateViews(&changed);
    doc->SetModifiedFlag(TRUE);
  }
  if (auto* objects = CObjectManagerBar::GetInstance())
    objects->RepaintIfShowing(doc);
  // The refill resets the selection, so the row is remembered and chosen again. All rows are
  // filled anew because a ring's twin vertex, a frame's neighbouring corners and the centre may
  // have changed too.
  const int selected = m_selectedRow;
  RefillObject(object);
  SelectOnlyRow(selected);
  return true;
}

bool CLXSuperGridCtrl::DeleteSelectedVertex()
{
  // Row 0, the centre, gives -1 and no selection gives -2; both are refused below, as are objects
  // that are neither areas nor curves.
  const int k = m_selectedRow - 1;
  auto* area = dynamic_cast<DL_Area*>(m_object);
  auto* curve = dynamic_cast<DL_Curve*>(m_object);
  if ((!area && !curve) || k < 0 || !m_layer || m_layer->WarnIfLocked())
    return false;
  GPOINT* points = nullptr;
  const int n = m_object->GetVertices(&points);
  if (k >= n)
    return false;
  int ring = 0, ringStart = 0, ringCount = n;
  const bool multi = area && area->m_nRings >= 2 && area->m_pRingCounts;
  if (multi) {
    // Finds the ring that holds vertex k and where it starts. With counts 5 and 4, k = 6 ends in
    // ring 1 with ringStart 5.
    while (ring < area->m_nRings - 1 && k >= ringStart + area->m_pRingCounts[ring]) {
      ringStart += area->m_pRingCounts[ring];
      ++ring;
    }
    ringCount = area->m_pRingCounts[ring];
  }
  if (curve && n <= 2) {
    ReportError(kTwoVertices);
    return false;
  }
  // The closing vertex repeats the first, so the smallest ring, a triangle, has 4 entries. A ring
  // of 4 may lose none, one of 5 becomes a triangle; for several rings the ring's own count
  // decides, not the total.
  if (area && ((!multi && n < 5) || (multi && ringCount <= 4))) {
    ReportError(kFourVertices);
    return false;
  }
  CPlotDoc* doc = Document();
  DisplayObject* object = m_object;
  RECT before = object->m_bounds;
  {
    CurrentDocScope scope(doc, nullptr);
    CHideHandles hide;
    CUndoScope undo(kDeletionUndo);
    CModelWriteScope write;
    if (area) {
      area->SettleMeasures();  // measured from the vertices as they are
      // The whole array is recorded and not one point, because the removal shifts each vertex
      // after k. The counts are recorded with it: undo must bring back both or the count wouldn't
      // fit the array.
      RecordUndoHeapBlock(&area->m_pVertices);
      RecordUndoValue(&area->m_nVertices);
      if (multi) {
        RecordUndoHeapBlock(&area->m_pRingCounts);
        --area->m_pRingCounts[ring];
      }
    } else {
      RecordUndoHeapBlock(&curve->m_pVertices);
      RecordUndoValue(&curve->m_nVertices);
    }
    GPOINT* v = area ? area->m_pVertices : curve->m_pVertices;
    int& count = area ? area->m_nVertices : curve->m_nVertices;
    // Closes the gap by moving the vertices after k down one place: with 6 vertices and k = 2 that
    // is 3 points, and none for the last vertex.
    std::memmove(v + k, v + k + 1, sizeof(GPOINT) * (count - k - 1));
    --count;
    if (area) {
      // the ring stays closed
      const int last = ringStart + ringCount - 2;  // the closing vertex after the removal
      // Removing an end of the ring leaves it open, so the other end is made equal to the new one.
      // For a ring of 5 starting at 5, last is 8: deleting vertex 5 copies the new first point to
      // 8, deleting vertex 9 copies point 8 to 5.
      if (k == ringStart)
        v[last] = v[ringStart];
      else if (k == ringStart + ringCount - 1)
        v[ringStart] = v[last];
    }
    RecordUndoObjectRect(object);
    object->UpdateBounds(false, true, true, true, true, false);
    undo.End(true);
  }
  if (doc) {
    InflateRect(&before, 8, 8);
    doc->InvalidateViews(&before);
    doc->SetModifiedFlag(TRUE);
  }
  const int selected = m_selectedRow;
  RefillObject(object);
  // The row number is kept, so the vertex that moved up is selected and Delete can be pressed
  // again; after removing the last vertex the new last row is taken.
  SelectOnlyRow(std::min(selected, GetRowCount() - 1));
  if (auto* objects = CObjectManagerBar::GetInstance())
    objects->RepaintIfShowing(doc);
  return true;
}

// ---------------------------------------------------------------------------
// Editing

CEdit* CLXSuperGridCtrl::EditCell(int row, int column)
{
  if (!m_layer || m_mode == ModeStatistics || row < 0 || row >= GetRowCount() || !m_hWnd)
    return nullptr;
  // Only the value column of the data and the X and Y columns can be edited; column names, vertex
  // numbers and the statistics are for reading.
  if ((m_mode == ModeData && column != 1) || (m_mode == ModeCoordinates && column != 1 && column != 2))
    return nullptr;
  CPlotDoc* doc = Document();
  if ((doc && doc->GetCurrentTool() && doc->CancelTool()) || m_layer->WarnIfLocked())
    return nullptr;
  if (column >= GetColumnCount() || m_columns[column].width <= 4)
    return nullptr;
  // Committing the previous cell may fill all rows again, so this must come before the row is
  // selected and its text read.
  EndEdit(true);
  SelectOnlyRow(row);
  CString text = GetCell(row, column);
  // A worksheet text that looks like a number is offered with a leading apostrophe.
  // CommitDataValue takes it off again and stores text, so closing the box unchanged doesn't turn
  // the cell into a number.
  if (m_mode == ModeData && IsNumberText(text, nullptr)) {
    HWND sheet = SheetOfLayer(m_layer);
    int firstCol = 0;
    const int wsRow = WorksheetRowOfObject(m_object, &firstCol);
    if (sheet && wsRow >= 0 && g_wks.engine.wksGetCellType(sheet, wsRow, firstCol + row) == WKS_TEXT)
      text = CString("'") + text;
  }
  int left = 0;
  for (int c = 0; c < column; ++c)
    left += m_columns[c].width;
  RECT client{};
  GetClientRect(&client);
  // Measured from the first visible row. SelectOnlyRow above has scrolled the row into view, so
  // the box lands inside the window.
  const int top = m_headerHeight + (row - m_topRow) * m_rowHeight;
  RECT r{left, top, std::min<int>(client.right, left + m_columns[column].width - 3), top + m_rowHeight};
  m_editor = new CEdit;
  const DWORD align = (m_columns[column].format & 3) == 1 ? ES_RIGHT : 0;
  if (!m_editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, r, this, kEditorId)) {
    delete m_editor;
    m_editor = nullptr;
    return nullptr;
  }
  m_editRow = row;
  m_editColumn = column;
  m_editOriginal = GetCell(row, column);
  m_editor->SetWindowText(text);
  m_editor->SetFocus();
  return m_editor;
}

// Adds a row for the worksheet column after the last one listed and opens it for editing: with
// firstCol 1 and three rows that is column 4. The worksheet itself isn't touched until the edit is
// committed.
CEdit* CLXSuperGridCtrl::AppendColumnRow(int clickedRow)
{
  if (!m_layer || m_mode != ModeData || GetRowCount() == 0 || m_layer->WarnIfLocked())
    return nullptr;
  if (clickedRow >= 0 && clickedRow < GetRowCount())
    SelectOnlyRow(clickedRow);
  int firstCol = 0;
  if (WorksheetRowOfObject(m_object, &firstCol) < 0)
    return nullptr;
  char letters[8] = "";
  char name[32] = "";
  std::snprintf(name, sizeof name, "Column %s", ColumnNumberToLetters(firstCol + GetRowCount(), letters));
  AddRow({CString(name), CString("")});
  return EditCell(GetRowCount() - 1, 1);
}

void CLXSuperGridCtrl::EndEdit(bool commit)
{
  if (!m_editor)
    return;
  CEdit* editor = m_editor;
  // The member is cleared before the window is destroyed: losing the focus sends EN_KILLFOCUS to
  // OnCommand, which would otherwise call EndEdit again for the same box. The text has to be read
  // while the window still exists.
  m_editor = nullptr;
  CString text;
  editor->GetWindowText(text);
  editor->DestroyWindow();
  delete editor;
  const int row = m_editRow, column = m_editColumn;
  // Also reset before the commit, which may refill the grid; the row and column of this edit live
  // on in the locals.
  m_editRow = m_editColumn = -1;
  if (!commit)
    return;
  if (m_mode == ModeData)
    CommitDataValue(row, text);
  else if (m_mode == ModeCoordinates)
    CommitCoordinate(row, column, text);
}

BOOL CLXSuperGridCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == kEditorId && m_editor) {
    // Clicking elsewhere commits the text, just as Enter does.
    if (HIWORD(wParam) == EN_KILLFOCUS)
      EndEdit(true);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

bool CLXSuperGridCtrl::HandleKey(UINT vk)
{
  CPlotDoc* doc = Document();
  if (doc && doc->GetCurrentTool() && doc->CancelTool())
    return true;
  // With an edit box open just Enter and Escape are taken, to commit or drop the text; the other
  // keys are left to the usual handling.
  if (m_editor) {
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
      EndEdit(vk == VK_RETURN);
      SetFocus();
      return true;
    }
    return false;
  }
  if (m_mode != ModeCoordinates || GetRowCount() == 0)
    return false;
  const int last = GetRowCount() - 1;
  switch (vk) {
    case VK_PRIOR:
    case VK_HOME:
      // Row 0 is the centre, so the first vertex is row 1. The minimum guards a list that has no
      // more than one row.
      SelectOnlyRow(std::min(1, last));
      return true;
    case VK_NEXT:
    case VK_END:
      SelectOnlyRow(last);
      return true;
    case VK_UP:
      // The keys go round the vertices: Up from the first vertex, the centre or no selection leads
      // to the last, and Down from the last leads back to row 1.
      SelectOnlyRow(m_selectedRow <= 1 ? last : m_selectedRow - 1);
      return true;
    case VK_DOWN:
      SelectOnlyRow(m_selectedRow >= last || m_selectedRow < 0 ? std::min(1, last) : m_selectedRow + 1);
      return true;
    case VK_DELETE:
      DeleteSelectedVertex();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Messages and painting

LRESULT CLXSuperGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  auto rowAt = [&]() {
    if (p.y < m_headerHeight)
      return -1;
    // With a header of 19, rows of 17 and top row 3, a click at y = 40 gives (40 - 19) / 17 = 1
    // and so row 4. Below the last row the answer is -1, which SelectOnlyRow and EditCell both
    // accept.
    const int r = (p.y - m_headerHeight) / m_rowHeight + m_topRow;
    return r < GetRowCount() ? r : -1;
  };
  auto columnAt = [&]() {
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
      if (p.x >= x && p.x < x + m_columns[c].width)
        return c;
      x += m_columns[c].width;
    }
    return -1;
  };
  switch (message) {
    case WM_PAINT:
      PaintWindow(this, [this](HDC hdc, const RECT& clip) { Paint(hdc, clip); });
      return 0;
    case WM_LBUTTONDOWN: {
      CPlotDoc* doc = Document();
      // While a map tool is active the click goes to ending it; when CancelTool returns true the
      // grid does nothing more with it.
      if (doc && doc->GetCurrentTool() && doc->CancelTool())
        return 0;
      SetFocus();
      if (p.y < m_headerHeight)
        return 0;  // the header only takes the focus: no sorting, no row
      // Ctrl: a value for the next worksheet column
      if ((wParam & MK_CONTROL) && m_mode == ModeData && GetRowCount() > 0) {
        AppendColumnRow(rowAt());
        return 0;
      }
      SelectOnlyRow(rowAt());
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      EditCell(rowAt(), columnAt());
      return 0;
    case WM_RBUTTONDOWN:
      SetFocus();
      return 0;
    case WM_MOUSEMOVE:
      // the status bar tells the selection of the document shown
      if (CPlotDoc* doc = Document()) {
        CurrentDocScope scope(doc, nullptr);
        if (CMapStatusBar* bar = GetMapStatusBar())
          bar->ShowSelectionCount();
      }
      return 0;
    case WM_RBUTTONUP: {
      // the report menu, its commands going to the pane
      POINT screen = p;
      ClientToScreen(&screen);
      if (CWnd* pane = GetParent())
        ShowPaneContextMenu(GetReportMenuId(), screen, pane, nullptr);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      SetFocus();
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // One row per message, whatever the size of the turn. The limits keep at least the last row
      // in view and hold at 0 when the list is empty.
      m_topRow = std::max(0, std::min(std::max(0, GetRowCount() - 1), m_topRow + (delta > 0 ? -1 : 1)));
      Invalidate(FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      if (HandleKey(static_cast<UINT>(wParam)))
        return 0;
      break;
    case WM_GETDLGCODE:
      return 129;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CLXSuperGridCtrl::Paint(HDC hdc, const RECT& clip)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  RECT client{};
  GetClientRect(&client);
  std::vector<GridColumnText> columns;
  for (const Column& c : m_columns)
    columns.push_back({c.header, c.width, c.format});
  PaintGridBackground(dc, client, clip, columns, 0, m_headerHeight);
  for (int row = m_topRow; row < GetRowCount(); ++row) {
    const int top = m_headerHeight + (row - m_topRow) * m_rowHeight;
    // Rows are drawn from the first visible one down, so the first that starts below the clip ends
    // the loop.
    if (top > clip.bottom)
      break;
    const bool selected = row == m_selectedRow;
    std::vector<CString> texts = m_rows[row];
    // Rows can be shorter or longer than the column list; the copy is brought to its size so that
    // each column has one text.
    texts.resize(columns.size());
    PaintGridRow(dc, RECT{client.left, top, client.right, top + m_rowHeight}, columns, 0, texts, selected);
  }
}

// ---------------------------------------------------------------------------
// The panes

bool CObjDataManagerBar::CreateIn(CWnd* bar, UINT paneId, UINT gridId, CLXSuperGridCtrl::Mode mode)
{
  CRect rect(0, 0, 250, 200);
  if (!CreatePane(bar, paneId, &rect))
    return false;
  if (!m_grid.CreateGrid(this, gridId, CRect(6, 2, rect.Width() - 2, rect.Height() - 6), mode))
    return false;
  m_title = mode == CLXSuperGridCtrl::ModeCoordinates ? "Coordinates Manager" : "Data Manager";
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  return true;
}

void CObjDataManagerBar::Layout(int cx, int cy)
{
  // Leaves 6 pixels at the left and bottom and 2 at the top and right, so a pane of 250 by 200 has
  // a grid of 242 by 192. A very small pane gives a size of 0, not a negative one.
  if (m_grid.GetSafeHwnd())
    m_grid.MoveWindow(6, 2, std::max(0, cx - 8), std::max(0, cy - 8));
}

bool CObjDataManagerBar::IsShown() const
{
  auto* dock = dynamic_cast<CBCGPDockingControlBar*>(m_bar);
  // A bar that isn't a docking bar has no visibility to ask for, so the pane counts as shown once
  // its window exists.
  return m_hWnd && (!dock || dock->IsVisible());
}

bool CObjDataManagerBar::Excluded(PlotLayer* layer) const
{
  // The coordinates of these two map types aren't listed; the data pane takes layers of any type.
  return m_grid.GetMode() == CLXSuperGridCtrl::ModeCoordinates && layer &&
         (layer->GetMapType() == MAP_PRISM || layer->GetMapType() == 1092);
}

void CObjDataManagerBar::AttachPlotDocument(CPlotDoc* doc, PlotLayer* layer)
{
  // The grid lets go of the former document's layer before m_doc changes, so it doesn't keep a
  // layer of one document under another. An excluded layer then shows as none.
  if (m_doc && m_doc != doc)
    m_grid.ShowLayer(nullptr);
  m_doc = doc;
  m_grid.ShowLayer(Excluded(layer) ? nullptr : layer);
}

void CObjDataManagerBar::DetachPlotDocument(CPlotDoc* doc)
{
  // A call for another document is ignored. For its own one the pane gives up the layer and object
  // pointers, which must not be used once the document goes.
  if (doc && doc == m_doc) {
    m_grid.ShowLayer(nullptr);
    m_doc = nullptr;
    SetTitle(true);
  }
}

void CObjDataManagerBar::ShowObjectOf(CPlotDoc* doc, DisplayObject* object, bool follow)
{
  if (!IsShown() || !doc || Excluded(doc->GetActiveLayer()))
    return;
  // Attaching already lists the new document's selected object; ShowObject then decides whether
  // the object passed replaces it.
  if (m_doc != doc)
    AttachPlotDocument(doc, doc->GetActiveLayer());
  m_grid.ShowObject(object, follow);
}

void CObjDataManagerBar::RefreshForLayer(CPlotDoc* doc, LXWksDoc* worksheet, bool clearOnly)
{
  if (!IsShown() || !doc || doc != m_doc || Excluded(doc->GetActiveLayer()))
    return;
  // Without an active map window the pane's contents are hidden and its
  // title plain; the map window's activation lists the object again.
  auto* dock = dynamic_cast<CBCGPDockingControlBar*>(m_bar);
  if (dock && !dock->AreContentsShown())
    return;
  m_grid.OnWorksheetChanged(worksheet, clearOnly);
}

void CObjDataManagerBar::SetTitle(bool plain)
{
  m_title = m_grid.GetMode() == CLXSuperGridCtrl::ModeCoordinates ? "Coordinates Manager" : "Data Manager";
  if (!plain && m_grid.GetObject()) {
    m_title += " - ";
    m_title += m_grid.GetObject()->GetDescription();
  }
  SetPaneTitle(m_title);
}

void CObjDataManagerBar::AttachDocument(CDocument* doc)
{
  auto* plot = dynamic_cast<CPlotDoc*>(doc);
  // A document of another type turns into null here, which empties the grid and forgets the former
  // one.
  if (IsShown())
    AttachPlotDocument(plot, plot ? plot->GetActiveLayer() : nullptr);
}

void CObjDataManagerBar::Clear()
{
  if (IsShown())
    m_grid.ClearRows();
}

void CObjDataManagerBar::Refresh(bool)
{
  if (m_doc)
    AttachPlotDocument(m_doc, m_doc->GetActiveLayer());
}

void CObjDataManagerBar::ShowSelectedObject(CDocument* doc, void* object)
{
  // The cast from void* gives back the address unchanged, so the caller must have passed a
  // DisplayObject pointer and not one of a derived class.
  ShowObjectOf(dynamic_cast<CPlotDoc*>(doc), static_cast<DisplayObject*>(object), true);
}

bool CObjDataManagerBar::CancelEditing()
{
  if (!m_grid.GetEditor())
    return false;
  m_grid.EndEdit(false);
  return true;
}

BOOL CObjDataManagerBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT id = LOWORD(wParam);
  if (id == 1041 || id == 1188) {
    m_grid.CreateReport();
    return TRUE;
  }
  return CPaneWindow::OnCommand(wParam, lParam);
}

bool CDataManagerBar::CreateIn(CWnd* bar)
{
  if (!CObjDataManagerBar::CreateIn(bar, kPaneId, kGridId, CLXSuperGridCtrl::ModeData))
    return false;
  if (!m_dataButton.Create("Data", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(6, 0, 66, 22), this, kDataButtonId) ||
      !m_statsButton.Create("Stats", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(66, 0, 126, 22), this, kStatsButtonId))
    return false;
  m_dataButton.SetCheck(BST_CHECKED);
  m_statsButton.SetCheck(BST_UNCHECKED);
  CRect client;
  GetClientRect(&client);
  // The base class has laid the pane out before the buttons existed, so it is done again now that
  // they have windows to move.
  Layout(client.Width(), client.Height());
  return true;
}

void CDataManagerBar::Layout(int cx, int cy)
{
  if (m_grid.GetSafeHwnd())
    m_grid.MoveWindow(6, 2, std::max(0, cx - 8), std::max(0, cy - 30));
  if (m_dataButton.GetSafeHwnd())
    m_dataButton.MoveWindow(6, cy - 22, 60, 22);
  if (m_statsButton.GetSafeHwnd())
    m_statsButton.MoveWindow(66, cy - 22, 60, 22);
}

BOOL CDataManagerBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT id = LOWORD(wParam);
  if ((id == kDataButtonId || id == kStatsButtonId) && HIWORD(wParam) == BN_CLICKED) {
    // the buttons stand for one mode each, like radio buttons
    const bool stats = id == kStatsButtonId;
    m_dataButton.SetCheck(stats ? BST_UNCHECKED : BST_CHECKED);
    m_statsButton.SetCheck(stats ? BST_CHECKED : BST_UNCHECKED);
    if (stats)
      OnStatisticsButton();
    else
      OnDataButton();
    return TRUE;
  }
  return CObjDataManagerBar::OnCommand(wParam, lParam);
}

namespace {

// The switch between the data view and the statistics: refused while the
// document's tool cannot be ended; the grid shows its layer's one selected
// object again in the new mode.
void SwitchGridMode(CLXSuperGridCtrl& grid, CPlotDoc* doc, bool statistics)
{
  // A true result from CancelTool leaves the grid in its present mode.
  if (doc && doc->CancelTool())
    return;
  CurrentDocScope scope(doc, nullptr);
  CHideHandles hide;
  // The open edit is dropped before the mode changes, since EndEdit chooses the commit function by
  // the mode.
  grid.EndEdit(false);
  if (statistics)
    grid.SetStatisticsColumns();
  else
    grid.SetDataViewColumns();
  CDisplayList* list = grid.GetLayer() ? grid.GetLayer()->GetDisplayList() : nullptr;
  if (list && list->GetSelectedCount() == 1)
    grid.RefillObject(list->GetSelectedObject());
  else
    grid.ClearRows();
}

}  // namespace

void CDataManagerBar::OnDataButton() { SwitchGridMode(m_grid, m_doc, false); }
void CDataManagerBar::OnStatisticsButton() { SwitchGridMode(m_grid, m_doc, true); }

CDataManagerBar::CDataManagerBar() { g_data = this; }
CDataManagerBar::~CDataManagerBar()
{
  // A pane made later may have taken the pointer over, so a pane clears it only when it still
  // points to itself.
  if (g_data == this)
    g_data = nullptr;
}
CDataManagerBar* CDataManagerBar::GetInstance() { return g_data; }

CCoordManagerBar::CCoordManagerBar() { g_coord = this; }
CCoordManagerBar::~CCoordManagerBar()
{
  if (g_coord == this)
    g_coord = nullptr;
}
CCoordManagerBar* CCoordManagerBar::GetInstance() { return g_coord; }

bool CCoordManagerBar::GetChosenVertexRow(void** object, int* row)
{
  // Row 0 is the centre and no vertex, so it is refused like a missing selection. The row returned
  // is one more than the vertex index, and the outputs are written only when the answer is true.
  if (!IsShown() || m_grid.GetMode() != CLXSuperGridCtrl::ModeCoordinates || !m_grid.GetObject() ||
      m_grid.GetSelectedRow() < 1)
    return false;
  *object = m_grid.GetObject();
  *row = m_grid.GetSelectedRow();
  return true;
}
