/*
 * Evaluates a Where text against map objects and applies one action to those that match. The text
 * is rewritten so that worksheet columns become plain variable names, then parsed once. For each
 * candidate the variables are refilled from its worksheet row and its own measures, and the tree
 * is evaluated again. A pass object holds what the action builds up (undo step, new worksheet,
 * report or layer) and must be finished after the last object. Error messages from the expression
 * library are translated back to the user's own wording and positions.
 */
#include "link/ExpressionQuery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DAVere2/vkexpr.h"
#include "afx/Input.h"
#include "analysis/DataReport.h"
#include "analysis/DistanceByListDlg.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/QueryText.h"
#include "link/QueryZones.h"
#include "link/WorksheetCells.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/FrameServices.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// A number as the general number format shows it (14 digits in all from 1
// upwards, 14 decimals below 1, trailing zeros cut), read back.
double AsDisplayed(double v)
{
  char text[64];
  // Rounding lets an equality test agree with the number the user sees: 0.1 + 0.2 is stored as
  // 0.30000000000000004, prints as 0.30000000000000 and reads back as 0.3. Magnitudes below about
  // 5e-15 become 0.
  if (std::fabs(v) >= 1.0 || v == 0.0)
    std::snprintf(text, sizeof text, "%.14g", v);
  else
    std::snprintf(text, sizeof text, "%.14f", v);
  return std::strtod(text, nullptr);
}

// The message is formatted first and rewritten afterwards, so that the variable names and
// positions the library quotes are turned into the user's titles and places before it is reported.
// Text beyond the 600-byte buffer is cut.
void ReportQueryFailure(const char* what, int code, const char* message, const QueryExpression& q)
{
  char text[600];
  std::snprintf(text, sizeof text, "%s  Return code=%d\r\n%s", what, code, message);
  std::string shown = RewriteQueryMessage(text, q);
  SET_ERRLOC();
  ReportError(5134, shown.c_str());
}

}  // namespace

namespace {
// Holds the callbacks that format a report. While no header callback is set, a report pass has no
// column widths, and so writes no rows and shows no window.
QueryReportText g_reportText;
}

void SetQueryReportText(const QueryReportText& text)
{
  g_reportText = text;
}

const QueryReportText& GetQueryReportText()
{
  return g_reportText;
}

// Null, empty and text of spaces and tabs count as blank, which makes the query accept each
// candidate without evaluating anything. Other characters, line breaks included, make it
// non-blank.
bool IsBlankWhere(const char* text)
{
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t')
      return false;
  return true;
}

// Turns the Where text into what the parser takes. With a title Pop in column 2, "[Pop] > 5"
// becomes "ZCWks_Col2 > 5" behind the result prefix, and columnNames keeps the pair so that
// messages can be turned back. A null expression is treated as empty; without a used worksheet
// extent, only the object fields can become variables.
void BuildQueryExpression(const char* expression, CWksDoc* worksheet, QueryExpression& q)
{
  q = QueryExpression();
  q.variables.emplace_back();  // the result
  std::string rewritten = expression ? expression : "";
  int fr, fc, lr, lc;
  if (GetUsedExtent(worksheet, &fr, &fc, &lr, &lc)) {
    q.firstRow = fr;
    q.lastRow = lr;
    q.firstCol = fc;
    q.lastCol = lc;
    HWND sheet = SheetOf(worksheet);
    for (int c = fc; c <= lc; ++c) {
      char cell[256];
      std::string title;
      // The first used row supplies the titles. A cell there that isn't text leaves its column to
      // be named by letter, as in "[Column B]".
      if (g_wks.engine.wksGetCell(sheet, fr, c, cell, sizeof cell) == WKS_TEXT) {
        cell[sizeof cell - 1] = 0;
        title = cell;
      } else {
        char letters[3];
        title = std::string("Column ") + ColumnNumberToLetters(c, letters);
      }
      std::string bracketed = "[" + title + "]";
      int position;
      // Only columns the text names become variables, so evaluation reads no other cells.
      if (!FindTokenOutsideQuotes(rewritten, &position, bracketed))
        continue;
      char name[32];
      std::snprintf(name, sizeof name, "ZCWks_Col%d", c);
      QueryVariable v;
      v.id = c;
      // The type must be settled before the replacement below, because position and length refer
      // to the bracketed title still in the text.
      v.isText = IsComparedWithString(static_cast<int>(bracketed.size()), rewritten, position);
      q.variableList += v.isText ? std::string(" string:") + name : std::string(" ") + name;
      // Variables and their names in variableList are added in the same order; evaluation passes
      // the values by position, so a change to one order needs the same change to the other.
      q.variables.push_back(v);
      q.columnNames.emplace_back(bracketed, name);
      ReplaceTokenOutsideQuotes(rewritten, bracketed, name, true);
    }
  }
  // Object fields keep their names in the text, so they need no entry in columnNames. Their ids
  // are negative, which is how evaluation tells them from worksheet columns.
  for (const ObjectInfoField& f : g_objectInfoFields) {
    if (!FindTokenOutsideQuotes(rewritten, nullptr, f.name))
      continue;
    QueryVariable v;
    v.id = f.id;
    v.isText = f.valueType == 2;
    q.variableList += v.isText ? std::string(" string:") + f.name : std::string(" ") + f.name;
    q.variables.push_back(v);
  }
  q.text = std::string(kQueryResultPrefix) + rewritten;
}

// Maps a 1-based position in q.text to a 1-based position in the user's text. For "[Pop] > 5",
// rewritten as "ZCWks_Col2 > 5", the 5 has index 13 after the prefix; the name is 5 characters
// longer than its title, so shift is -5 and the result is 13 - 5 + 1 = 9.
int UserTextPosition(const QueryExpression& q, int position)
{
  const int prefix = static_cast<int>(std::strlen(kQueryResultPrefix));
  const std::string text = q.text.compare(0, prefix, kQueryResultPrefix) == 0 ? q.text.substr(prefix) : q.text;
  int at = position - 1 - prefix;  // 0-based in the rewritten expression
  // The place lies in the prefix, which the user never typed, so it is shown as the start of the
  // text.
  if (at < 0)
    return 1;
  // every column name in the rewritten text stands for its bracketed title:
  // walk the text and count the difference of the names met before the place
  int shift = 0;
  for (size_t i = 0; i < text.size() && static_cast<int>(i) < at;) {
    bool replaced = false;
    // A name counts only as a whole word outside quotes: ZCWks_Col1 must not match the start of
    // ZCWks_Col12, and quoted text was not replaced when the expression was built.
    if (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))
      for (const auto& [title, name] : q.columnNames) {
        const size_t end = i + name.size();
        if (text.compare(i, name.size(), name) != 0 ||
            (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ||
            IsInsideQuotes(static_cast<int>(i), text.c_str()))
          continue;
        if (at < static_cast<int>(end))
          return static_cast<int>(i) + shift + 1;  // inside the name: its title's start
        shift += static_cast<int>(title.size()) - static_cast<int>(name.size());
        i = end;
        replaced = true;
        break;
      }
    if (!replaced)
      ++i;
  }
  return at + shift + 1;
}

// Positions are converted before the prefix and names are replaced. The conversion works from q,
// not from the message, so the later edits can't disturb it.
std::string RewriteQueryMessage(const std::string& message, const QueryExpression& q)
{
  std::string out = message;
  // positions count characters of the user's own text
  static const char kPosition[] = "at position ";
  for (size_t p = out.find(kPosition); p != std::string::npos; p = out.find(kPosition, p + 1)) {
    const size_t digits = p + std::strlen(kPosition);
    size_t end = digits;
    while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end])))
      ++end;
    // No number follows the phrase, so there is nothing to convert and the words stay as they are.
    if (end == digits)
      continue;
    const int shown = UserTextPosition(q, std::atoi(out.substr(digits, end - digits).c_str()));
    out.replace(digits, end - digits, std::to_string(shown));
  }
  size_t at;
  while ((at = out.find(kQueryResultPrefix)) != std::string::npos)
    out.erase(at, std::strlen(kQueryResultPrefix));
  // longer names first, so that ZCWks_Col1 does not eat into ZCWks_Col12
  std::vector<std::pair<std::string, std::string>> names = q.columnNames;
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  for (const auto& [title, name] : names) {
    // After a replacement the search resumes behind the inserted title, so a title that itself
    // contains a variable name is not replaced again.
    for (size_t p = out.find(name); p != std::string::npos; p = out.find(name, p + title.size())) {
      size_t after = p + name.size();
      bool whole = (p == 0 || !(std::isalnum(static_cast<unsigned char>(out[p - 1])) || out[p - 1] == '_')) &&
                   (after >= out.size() || !(std::isalnum(static_cast<unsigned char>(out[after])) || out[after] == '_'));
      if (whole)
        out.replace(p, name.size(), title);
    }
  }
  return out;
}

// Returns 1 for a match, 0 for none and -1 when evaluation failed, which has then been reported.
// The values live in q and are overwritten for each object, so one q can't serve two evaluations
// at the same time.
int EvaluateQueryForObject(void* handle, CWksDoc* worksheet, DisplayObject* object, int idColumn,
                           QueryExpression& q)
{
  auto* h = static_cast<vkexpr::ExprHandle>(handle);
  std::vector<void*> values;
  // Each slot is reset first, so that nothing carries over from the previous object. The pointers
  // lead into q.variables, which must not grow or shrink before the evaluation below.
  for (QueryVariable& v : q.variables) {
    v.number = 0.0;
    v.text[0] = 0;
    values.push_back(v.isText ? static_cast<void*>(v.text) : static_cast<void*>(&v.number));
  }
  int row = -1;
  if (worksheet && q.lastRow >= q.firstRow)
    row = FindWorksheetRowOfObject(object, worksheet, idColumn, q.firstRow, q.lastRow);
  HWND sheet = SheetOf(worksheet);
  for (size_t i = 1; i < q.variables.size(); ++i) {
    QueryVariable& v = q.variables[i];
    if (v.id >= 0) {
      // An object without a worksheet row is still evaluated, with 0 or empty text for its
      // columns; a condition such as "[Pop] < 5" therefore matches it.
      if (row < 0)
        continue;
      // The cell's type must agree with the variable's. A number cell under a text variable, or a
      // text cell under a number variable, leaves the reset value in place.
      int type = g_wks.engine.wksGetCellType(sheet, row, v.id);
      if (type == WKS_NUMBER) {
        double number = 0;
        g_wks.engine.wksGetCell(sheet, row, v.id, &number, sizeof number);
        if (!v.isText)
          v.number = AsDisplayed(number);
      } else if (type == WKS_TEXT && v.isText) {
        g_wks.engine.wksGetCellText(sheet, row, v.id, v.text, sizeof v.text);
      }
      continue;
    }
    int valueType;
    int entry = FindObjectQueryVariable(v.id, &valueType);
    // An id the field table doesn't know, or one of another value type, has no way to be filled,
    // so it ends the query with an exception rather than a wrong answer.
    if (entry < 0 || (valueType != 1 && valueType != 2)) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    const ObjectInfoField& f = g_objectInfoFields[entry];
    if (valueType == 2) {
      CString text;
      double unused = 0;
      if (object->GetInfoValue(f.infoCode, text, &unused) == 0)
        std::snprintf(v.text, sizeof v.text, "%s", text.c_str());
    } else if (f.id == -7) {
      // Kinds from DOK_RECT to DOK_CIRCLE count as 4 vertices whatever they store; other kinds
      // report their own count.
      v.number = object->m_kind >= DOK_RECT && object->m_kind <= DOK_CIRCLE ? 4 : object->GetVertexCount();
    } else if (f.id == -8) {
      v.number = object->m_kind == DOK_AREA ? static_cast<DL_Area*>(object)->m_nRings : 0;
    } else if (f.id == -5) {
      v.number = AsDisplayed(object->GetLength());
    } else if (f.id == -6) {
      v.number = AsDisplayed(object->GetArea());
    }
  }
  double result = 0;
  if (!vkexpr::ExprEvalExpression(h, values.data(), &result)) {
    char message[vkexpr::kExprMessageSize];
    int code = vkexpr::ExprGetEvalError(h, message);
    ReportQueryFailure("Expression evaluation failed.", code, message, q);
    return -1;
  }
  // The result is a number, so a bare arithmetic expression works as a condition too: any value
  // but 0 is a match.
  return result != 0.0 ? 1 : 0;
}

namespace {

// The object itself becomes visible unconditionally, but its labels follow the list's setting for
// their kind, so showing an object doesn't bring back labels that are switched off. Without a list
// the labels are hidden.
void ApplyShow(DisplayObject* o)
{
  CDisplayList* list = o->m_pList;
  if (DL_Text* pid = o->GetPIDLabel())
    pid->SetVisible(list && list->IsKindShown(DOK_PID), false);
  if (DL_Text* sid = o->GetSIDLabel())
    sid->SetVisible(list && list->IsKindShown(DOK_SID), false);
  o->SetVisible(true, false);
}

// Action 3: the object's row, or its IDs and attributes, into the next row.
void AppendToWorksheet(LXWksDoc* target, int* nextRow, DisplayObject* o, PlotLayer* layer, const QueryExpression& q)
{
  DL_Text* pid = o->GetPIDLabel();
  if (pid && !pid->m_text.IsEmpty() && layer->m_pWorksheet) {
    char id[256];
    std::snprintf(id, sizeof id, "%s", pid->m_text.c_str());
    int row = FindWorksheetRowByID(id, o->GetIDNumber(), layer->m_idColumn, layer->m_pWorksheet, 0, -1);
    // A row found by ID settles the matter even when the copy fails: nextRow then stays put, and
    // the ID and attribute fallback below is not used.
    if (row >= 0) {
      if (CopyRowFrom(target, layer->m_pWorksheet, row, *nextRow, q.firstCol, q.lastCol))
        ++*nextRow;
      return;
    }
  }
  HWND sheet = target->GetSheetWindow();
  CString texts[5];
  if (pid)
    texts[0] = pid->m_text;
  if (DL_Text* sid = o->GetSIDLabel())
    texts[1] = sid->m_text;
  texts[2] = o->GetAttrib1();
  texts[3] = o->GetAttrib2();
  texts[4] = o->GetHyperlink();
  // A PID label claims a row even when its text is empty. An object with no PID label and no other
  // text writes nothing and leaves nextRow alone, so no blank rows appear.
  bool any = pid != nullptr;
  if (pid)
    g_wks.engine.wksSetCell(sheet, *nextRow, 0, texts[0].c_str(), WKS_TEXT);
  for (int c = 1; c < 5; ++c)
    if (!texts[c].IsEmpty()) {
      g_wks.engine.wksSetCell(sheet, *nextRow, c, texts[c].c_str(), WKS_TEXT);
      any = true;
    }
  if (any)
    ++*nextRow;
}

}  // namespace

// ---- The pass of an action -----------------------------------------------------

QueryActionPass::QueryActionPass(const QueryRequest& r, QueryResult& out, const QueryExpression& q,
                                 const std::string& heading, const std::vector<int>& leadWidths)
    : m_r(r), m_out(out), m_q(q), m_reportText(GetQueryReportText())
{
  // Prepares whatever the action collects into before the first object arrives. Selecting, and
  // creating a worksheet or report, open no undo step.
  PlotLayer* layer = r.layer;
  const int action = r.action;
  m_undoable = action == QA_SHOW || action == QA_APPLY_PROPERTIES || action == QA_CREATE_LAYER ||
               action == QA_CREATE_SYMBOL;
  // Remembers whether a step was really opened, since Finish may close only a step this pass
  // began.
  m_undoOpen = m_undoable && BeginUndo(7356);
  if (action == QA_CREATE_WORKSHEET) {
    m_sheet = CreateWorksheetDocument();
    m_out.worksheet = m_sheet;
    // The first used row is copied as a heading only when it holds no numbers; otherwise it is
    // taken for data and reaches the sheet only through a matching object.
    if (m_sheet && layer->m_pWorksheet && q.lastRow >= q.firstRow &&
        RowHasNoNumbers(layer->m_pWorksheet, q.firstRow, q.firstCol, q.lastCol))
      CopyRowFrom(m_sheet, layer->m_pWorksheet, q.firstRow, 0, q.firstCol, q.lastCol);
  }
  // The lead columns come first, and the header callback adds its own from there on. Cleared
  // widths later serve as the sign that there is no report.
  if (action == QA_CREATE_REPORT) {
    m_report = heading.c_str();
    m_widths = leadWidths;
    m_leadColumns = static_cast<int>(leadWidths.size());
    int column = m_leadColumns;
    if (m_reportText.header)
      m_reportText.header(m_report, m_widths, column);
    else
      m_widths.clear();
  }
  if (action == QA_CREATE_LAYER && layer->GetOwnerList()) {
    m_newLayer = layer->GetOwnerList()->AddLayer(nullptr, !r.fromApply);
    m_out.newLayer = m_newLayer;
  }
}

// Call it before the layer's objects are applied: it records the list to repaint in Finish, and in
// a report over several layers it writes the layer's name above its rows.
void QueryActionPass::BeginLayer(PlotLayer* l)
{
  m_lists.push_back(l->GetDisplayList());
  if (m_r.action == QA_CREATE_REPORT && (m_r.options & QO_ALL_LAYERS)) {
    m_report += "Layer: ";
    m_report += l->m_name;
    m_report += "\r\n";
  }
}

// Returns false only when the copy into a new layer can't be made, and the caller must then stop.
// Otherwise the object counts as matched, even if the action had nothing to do for it, such as a
// symbol for an object without a reference point.
bool QueryActionPass::Apply(DisplayObject* o, PlotLayer* l, const char* lead)
{
  const QueryRequest& r = m_r;
  switch (r.action) {
    case QA_SELECT:
      o->Select(0, false, false);
      break;
    case QA_SHOW:
      ApplyShow(o);
      break;
    case QA_APPLY_PROPERTIES:
      if (r.fill)
        o->SetFillBundle(r.fill, 0xffff);
      if (r.line)
        o->SetLineBundle(r.line, 0xffff, true);
      if (r.marker)
        o->SetMarkerBundle(r.marker, 0xffff, true);
      break;
    case QA_CREATE_WORKSHEET:
      if (m_sheet)
        AppendToWorksheet(m_sheet, &m_nextRow, o, l, m_q);
      break;
    case QA_CREATE_LAYER:
      if (!m_newLayer || !o->Clone(m_newLayer->GetDisplayList())) {
        m_failed = true;
        return false;
      }
      break;
    case QA_CREATE_REPORT:
      if (m_reportText.row && !m_widths.empty()) {
        // The lead text fills the first column, so that column's width grows to the longest lead
        // seen.
        if (lead && m_leadColumns > 0) {
          m_report += lead;
          m_report += "\t";
          m_widths[0] = std::max(m_widths[0], static_cast<int>(std::strlen(lead)));
        }
        m_reportText.row(o, false, m_report, m_widths, m_leadColumns);
      }
      break;
    case QA_CREATE_SYMBOL: {
      GPOINT at;
      if (o->m_pList && GetObjectReferencePoint(o, &at))
        CreatePointObject(o->m_pList, at, r.marker, 0.0, 1, 0, -1);
      break;
    }
    default:
      break;
  }
  ++m_out.matched;
  return true;
}

// Call it once after the last object, also when the pass stopped early: it shows the results,
// closes the undo step and refreshes the views.
void QueryActionPass::Finish()
{
  if (m_sheet) {
    m_sheet->SetTitle("");
    GetWorksheetWindows().Show(m_sheet, !m_r.fromApply);
  }
  if (m_r.action == QA_CREATE_REPORT && !m_widths.empty()) {
    // the widths become running sums: each column's stop after the last
    std::vector<int> stops;
    // Widths of 10, 8 and 12 give stops at 10, 18 and 30.
    int sum = 0;
    for (int w : m_widths)
      stops.push_back(sum += w);
    CDataReport().Show("Query Results", static_cast<const char*>(m_report), stops);
    m_out.report = static_cast<const char*>(m_report);
  }
  // Copies in the new layer must not stay selected, so the flag is cleared on each of them
  // directly.
  if (m_newLayer) {
    CDisplayList* made = m_newLayer->GetDisplayList();
    for (POSITION pos = made->GetHeadPosition(); pos;) {
      DisplayObject* o = made->GetNextObject(pos);
      o->m_flags &= static_cast<BYTE>(~DOF_SELECTED);
      o->MarkSelectionStale();
    }
  }
  // a failed evaluation or clone keeps the step, so that the changes made
  // before it can be undone like the rest
  if (m_undoable) {
    if (CPlotDoc* doc = m_r.layer->GetDocument()) {
      doc->SetModifiedFlag(true);
      doc->InvalidateViews(nullptr);
    }
    if (m_undoOpen)
      EndUndo(true);
    m_undoOpen = false;
  }
  // The query's own layer is put in even if no layer was visited, because its selection may have
  // been cleared. It can thus appear twice; the repaint skips repeats.
  std::vector<CDisplayList*> lists{m_r.layer->GetDisplayList()};
  lists.insert(lists.end(), m_lists.begin(), m_lists.end());
  ShowQueryPassInPanes(m_r.layer, m_r.action, m_deselected || m_r.action == QA_SELECT, lists);
}

// Repaints objects only for the actions that alter the map. Null lists are skipped, and the
// selection handles, which the query hides at its start, are shown again at the end.
void ShowQueryPassInPanes(PlotLayer* layer, int action, bool selectionChanged, const std::vector<CDisplayList*>& lists)
{
  CPlotDoc* doc = layer->GetDocument();
  if (CFrameServices* frame = GetFrameServices()) {
    if (selectionChanged)
      frame->UpdatePanesForSelection();
    if (action == QA_SHOW || action == QA_APPLY_PROPERTIES || action == QA_CREATE_LAYER || action == QA_CREATE_SYMBOL)
      for (auto it = lists.begin(); it != lists.end(); ++it)
        if (*it && std::find(lists.begin(), it, *it) == it)  // each list once
          frame->RepaintObjectList(*it);
  }
  CDocumentUi& ui = DocumentUi();
  ui.PropertyInspectorRefresh(doc);
  ui.StatusSelectionCount(doc);
  ui.ShowSelectionHandles(doc, true);
}

// Returns false only for a missing layer or a text that doesn't parse, both before the map or
// selection is touched. An evaluation failure still returns true and is flagged in the result.
bool RunExpressionQuery(const QueryRequest& r, QueryResult* result)
{
  QueryResult local;
  QueryResult& out = result ? *result : local;
  out = QueryResult();
  PlotLayer* layer = r.layer;
  if (!layer)
    return false;
  CWaitCursor wait;
  const bool blank = r.blankWhere || IsBlankWhere(r.expression.c_str());
  // 1: the variables over the given layer's worksheet
  QueryExpression q;
  // Needed for a blank text too: the worksheet extent it finds is used when rows are copied to a
  // new worksheet.
  BuildQueryExpression(r.expression.c_str(), layer->m_pWorksheet, q);
  vkexpr::ExprHandle handle = nullptr;
  if (!blank) {
    int code = 0;
    char message[vkexpr::kExprMessageSize];
    handle = vkexpr::ExprParseExpression(q.text.c_str(), q.variableList.c_str(), &code, message);
    if (!handle) {
      ReportQueryFailure("Expression parsing failed.", code, message, q);
      return false;
    }
    // one tree for the whole pass: every object gets the same answer from it
    vkexpr::ExprSetNoCaseCompares(handle, !(r.options & QO_MATCH_CASE));
    vkexpr::ExprSetWildcardCompares(handle, true);
  }
  // Destroys the tree on each way out, exceptions included.
  struct HandleGuard {
    vkexpr::ExprHandle h;
    ~HandleGuard() { vkexpr::ExprDestroyExpression(h); }
  } guard{handle};

  // 2: the handles are hidden and the layer's selection is cleared
  DocumentUi().ShowSelectionHandles(layer->GetDocument(), false);
  // Only the given layer's selection is cleared, even when the query covers more layers. The flag
  // makes the panes refresh although the action itself may select nothing.
  bool deselected = false;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected()) {
      o->Deselect(false, false);
      deselected = true;
    }
  }
  // 3
  static const char* const kZoneWords[] = {"buffered areas", "buffer zones", "regions", "map"};
  std::string heading = "Query: Objects in ";
  heading += kZoneWords[r.zone >= QZ_BUFFERED_AREAS && r.zone <= QZ_MAP ? r.zone : QZ_MAP];
  heading += " where " + r.expression + "\r\n\r\n";
  CUndoStepGuard undoGuard;  // the pass's step, when an exception ends it
  QueryActionPass pass(r, out, q, heading, {});
  if (deselected)
    pass.NoteDeselected();
  // 4, 5
  const bool allLayers = (r.options & QO_ALL_LAYERS) != 0;
  if (r.action == QA_SHOW)
    ShowAllAreasForQuery(r.zone, layer, allLayers);
  QueryZones zones;
  if (r.zone != QZ_MAP)
    PrepareQueryZones(allLayers, layer, zones);
  // 6
  bool stopped = false;
  // the measures an expression reads are taken together, layer by layer,
  // where some still wait (an import's areas)
  bool readsMeasures = false;
  // Ids -5 and -6 are the length and area fields that evaluation reads.
  for (const QueryVariable& v : q.variables)
    readsMeasures = readsMeasures || v.id == -5 || v.id == -6;
  std::vector<PlotLayer*> layers = AffectedLayers(layer, allLayers);
  // A hidden layer yields no objects when it is queried alone, yet the pass still runs to Finish,
  // so an empty result is shown and the undo step is closed.
  if (!allLayers && !layer->IsVisible())
    layers.clear();
  for (PlotLayer* l : layers) {
    if (stopped)
      break;
    // The pass has already added its new layer by the time the layers are listed; visiting it
    // would make the query copy its own copies.
    if (l == pass.NewLayer())
      continue;
    ActiveLayerScope active(l->GetOwnerList(), l);
    pass.BeginLayer(l);
    CDisplayList* objects = l->GetDisplayList();
    if (!objects || objects->IsEmpty())
      continue;
    if (readsMeasures)
      DL_Area::SettleListMeasures(objects);
    // The tail is noted before the walk because creating symbols adds points to the same list.
    // Stopping at the old tail keeps the query from visiting points added behind it.
    DisplayObject* last = objects->GetObjectAt(objects->GetTailPosition());
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
      DisplayObject* o = objects->GetNextObject(pos);
      const bool isLast = o == last;
      if (IsQueryCandidate(o, r.action, l, r.zone, r.kindMask, r.options, zones)) {
        int verdict = 1;
        if (!blank) {
          // Cells come from each layer's own worksheet, while the column numbers and row range in
          // q stay those of the given layer.
          CWksDoc* ws = l == layer ? layer->m_pWorksheet : l->m_pWorksheet;
          verdict = EvaluateQueryForObject(handle, ws, o, l->m_idColumn, q);
        }
        // One failure ends the whole pass, so the user gets a single message instead of one for
        // each remaining object. Objects already handled keep their changes.
        if (verdict < 0) {
          stopped = true;
          out.evaluationFailed = true;
          break;
        }
        if (verdict == 1 && !pass.Apply(o, l)) {
          stopped = true;
          break;
        }
      }
      if (isLast)
        break;
    }
  }
  // 10, 11, 12
  pass.Finish();
  return true;
}
