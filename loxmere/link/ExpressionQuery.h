// Expression queries over linked data: among the candidates of a layer (or
// of every visible layer) the objects whose linked row and own properties
// satisfy an expression get one action. Bracketed column titles of the
// layer's worksheet ([Name], [Column D]) and the object fields (PID, SID,
// Attrib1, Attrib2, Length, Area, Vertices, Polygons, Hyperlink) are the
// expression's variables; the expression evaluator does the rest.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/vkc.h"
#include "afx/CString.h"
#include "win/types.h"

class CDisplayList;
class CWksDoc;
class DisplayObject;
class LXWksDoc;
class PlotLayer;

enum QueryAction : int {
  QA_SELECT = 0,
  QA_SHOW = 1,
  QA_APPLY_PROPERTIES = 2,
  QA_CREATE_WORKSHEET = 3,
  QA_CREATE_REPORT = 4,
  QA_CREATE_LAYER = 5,
  QA_CREATE_SYMBOL = 6,
};

struct QueryVariable {
  int id = -1;  // a worksheet column (0 and above) or an object field id
  bool isText = false;
  double number = 0.0;
  char text[256] = {};
};

// The variables of one pass: the evaluator's variable list and text, the
// variables (element 0 the result) and the (bracketed title, variable name)
// pairs that turn messages back into the user's words.
struct QueryExpression {
  std::string variableList = "Fn";
  std::string text;  // "Fn = " + the rewritten expression
  std::vector<QueryVariable> variables;
  std::vector<std::pair<std::string, std::string>> columnNames;
  int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
};
constexpr const char kQueryResultPrefix[] = "Fn = ";

// Builds the variables of an expression over the worksheet (null: none).
void BuildQueryExpression(const char* expression, CWksDoc* worksheet, QueryExpression& out);
// The evaluator's message in the user's words: the prefix taken out and
// each variable name of a column turned back into its bracketed title.
// Positions the evaluator names ("at position N", counted from 1 in the
// prefixed, rewritten text) are turned into positions in the user's text.
std::string RewriteQueryMessage(const std::string& message, const QueryExpression& q);
int UserTextPosition(const QueryExpression& q, int position);

struct QueryRequest {
  PlotLayer* layer = nullptr;
  std::string expression;
  int action = QA_SELECT;
  WORD kindMask = 0xFF;
  int zone = 3;
  WORD options = 0;
  bool blankWhere = false;
  const FILLBUNDLE* fill = nullptr;
  const LINEBUNDLE* line = nullptr;
  const MARKERBUNDLE* marker = nullptr;
  bool fromApply = false;  // the dialog stays open: nothing new is activated
};

struct QueryResult {
  int matched = 0;             // objects the action was applied to
  std::string report;          // action 4: the report's text
  LXWksDoc* worksheet = nullptr;  // action 3
  PlotLayer* newLayer = nullptr;  // action 5
  bool evaluationFailed = false;
};

// The lines of the query report (action 4): the object table's header and
// one row per object, with the widest text of each column (the program's
// object tables install them; without them the report has no columns and
// is not shown).
struct QueryReportText {
  void (*header)(CString& text, std::vector<int>& widths, int& column) = nullptr;
  void (*row)(const DisplayObject* object, bool quote, CString& text, std::vector<int>& widths, int column) = nullptr;
};
void SetQueryReportText(const QueryReportText& text);
const QueryReportText& GetQueryReportText();

// False only when the expression does not parse (reported as 5134).
bool RunExpressionQuery(const QueryRequest& request, QueryResult* result = nullptr);

// What one query pass does to the objects it takes, shared by the expression
// query and the map-data query: the undo step "Query Boundaries" of the
// actions that change the map, the new worksheet (3), the report (4) and the
// new layer (5), then Finish shows what was made and closes the step.
class QueryActionPass {
 public:
  // heading: the report's text before the object table; leadWidths: the
  // widths of report columns before it (each row's lead text fills them).
  QueryActionPass(const QueryRequest& request, QueryResult& out, const QueryExpression& q,
                  const std::string& heading, const std::vector<int>& leadWidths);
  // The "Layer: " line of a report over all visible layers.
  void BeginLayer(PlotLayer* layer);
  // The action on one object; false when the pass must stop (a failed clone).
  bool Apply(DisplayObject* object, PlotLayer* layer, const char* lead = nullptr);
  // The selection was cleared before the walk: the panes follow it at Finish.
  void NoteDeselected() { m_deselected = true; }
  // Shows what was made, closes the step, brings the panes along and the
  // selection handles back.
  void Finish();
  PlotLayer* NewLayer() const { return m_newLayer; }

 private:
  const QueryRequest& m_r;
  QueryResult& m_out;
  const QueryExpression& m_q;
  QueryReportText m_reportText;
  bool m_undoable = false, m_undoOpen = false, m_failed = false;
  LXWksDoc* m_sheet = nullptr;
  int m_nextRow = 1;
  CString m_report;
  std::vector<int> m_widths;
  int m_leadColumns = 0;
  PlotLayer* m_newLayer = nullptr;
  bool m_deselected = false;
  std::vector<CDisplayList*> m_lists;  // the layers walked
};

// The end of a query pass in the panes: after a change of selection the
// Object Manager's rows and the one selected object's data and coordinates;
// after the actions that change objects (Show, Apply properties, Create layer,
// Create symbol) the Object Manager's rows of `lists` repainted; then the
// inspector, the status bar's count and the selection handles.
void ShowQueryPassInPanes(PlotLayer* layer, int action, bool selectionChanged, const std::vector<CDisplayList*>& lists);

// 1 the object satisfies the expression, 0 not, -1 an evaluation failure
// (reported). handle: the pass's parsed expression.
int EvaluateQueryForObject(void* handle, CWksDoc* worksheet, DisplayObject* object, int idColumn,
                           QueryExpression& q);

// A blank Where text: nothing but blanks and tabs.
bool IsBlankWhere(const char* text);
