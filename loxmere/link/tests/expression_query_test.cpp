// Expression queries over the 49 states of samples/us_states.csv linked to
// a layer of one square area per state; the expected sets are counted from
// the CSV by hand.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "analysis/DataReport.h"
#include "analysis/DistanceByListDlg.h"
#include "link/ExpressionQuery.h"
#include "link/QueryText.h"
#include "link/QueryZones.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "objects/DL_Point.h"
#include "VoDivUze3/Report.h"

namespace {


// Runs expression queries on a layer of state areas and checks what each action leaves behind:
// selection, visibility, a new layer, a worksheet, a report or symbols. A test builds a request,
// runs it and compares sets of PIDs; actions that change the document are then undone in one step.
// Other tests look at the stages before the run: how the user's text becomes the evaluator's text
// with its variable list, and how an error position is led back to the user's words. Messages are
// collected in ui.dialogs, which a test clears before a run whose messages it counts.
class ExpressionQueryTest : public linktest::StatesLayerFixture {
 protected:
  void TearDown() override
  {
    // Done here and not at the end of a test, so that worksheets already noted in made are
    // released even when an ASSERT ends the test early.
    for (LXWksDoc* w : made)
      ReleaseWorksheet(w);
    SetDataFileReader(nullptr);
    StatesLayerFixture::TearDown();
  }
  // A request on the fixture's layer that selects unless another action is given; options, kinds
  // and marker are set by the tests that need them.
  QueryRequest Request(const std::string& expression, int action = QA_SELECT)
  {
    QueryRequest r;
    r.layer = layer;
    r.expression = expression;
    r.action = action;
    return r;
  }
  // The PIDs of the objects that pass the test, sorted.
  template <class Test>
  std::set<std::string> Pids(Test test)
  {
    std::set<std::string> out;
    for (auto& [pid, area] : areas)
      if (test(area))
        out.insert(pid);
    return out;
  }
  std::set<std::string> Visible()
  {
    // Looks at the areas only; their labels have a visibility of their own and are checked apart.
    return Pids([](DL_Area* a) { return !a->IsHidden(); });
  }
  std::vector<LXWksDoc*> made;
};

TEST_F(ExpressionQueryTest, SelectsTheSetsCountedFromTheFile)
{
  ASSERT_EQ(areas.size(), 49u);
  // The expected sets double as the expected match counts. The cases share one layer, so each also
  // shows that a run replaces the selection of the one before: the third must end empty after four
  // matches in the second.
  struct Case {
    const char* expression;
    WORD options;
    std::set<std::string> expected;
  } cases[] = {
      {"[Area (sq km)] > 300000", 0, {"CA", "MT", "NM", "TX"}},
      {"[Name] = \"new*\"", 0, {"NH", "NJ", "NM", "NY"}},
      {"[Name] = \"new*\"", QO_MATCH_CASE, {}},
      {"[Name] = \"New*\"", QO_MATCH_CASE, {"NH", "NJ", "NM", "NY"}},
      {"[Rings] >= 7 AND [Centroid latitude] < 40", 0, {"CA", "FL", "GA", "LA", "MD", "NC", "SC", "TX", "VA"}},
      {"PID = \"tx\" OR PID = \"r?\"", 0, {"TX", "RI"}},
      {"[Column B] = \"Ohio\"", 0, {}},  // column B has a header: no such title
  };
  for (const Case& c : cases) {
    QueryRequest r = Request(c.expression);
    r.options = c.options;
    QueryResult out;
    ui.dialogs.clear();
    bool ok = RunExpressionQuery(r, &out);
    // Column B has the title Name, so its letter label is not recognized. This case must fail, and
    // its empty set is not compared.
    if (std::string(c.expression).find("Column B") != std::string::npos) {
      EXPECT_FALSE(ok) << "[Column B] stays in the text: it does not parse";
      continue;
    }
    ASSERT_TRUE(ok) << c.expression << (ui.dialogs.empty() ? "" : ": " + ui.dialogs[0].text);
    EXPECT_EQ(Selected(), c.expected) << c.expression;
    EXPECT_EQ(out.matched, static_cast<int>(c.expected.size()));
  }
}

TEST_F(ExpressionQueryTest, ABlankWhereActsOnEveryCandidate)
{
  QueryResult out;
  ASSERT_TRUE(RunExpressionQuery(Request(" \t "), &out));
  EXPECT_EQ(out.matched, 49);
  EXPECT_EQ(Selected().size(), 49u);
  // the kinds list leaves the areas out
  QueryRequest r = Request("");
  // With only curves allowed, no area is a candidate, so even a blank Where matches nothing.
  r.kindMask = QK_CURVES;
  ASSERT_TRUE(RunExpressionQuery(r, &out));
  EXPECT_EQ(out.matched, 0);
}

TEST_F(ExpressionQueryTest, VariablesAreDeclaredOnlyForWholeWordsOutsideQuotes)
{
  QueryExpression q;
  // Only the first occurrence of a word is looked at. It sits inside XPID here, so the
  // free-standing PID further on is not declared and the parse fails, as shown below.
  BuildQueryExpression("XPID = 1 OR PID = \"CA\"", layer->m_pWorksheet, q);
  EXPECT_EQ(q.variableList, "Fn") << "the first PID is inside XPID: PID is no variable";
  BuildQueryExpression("[Name] = \"PID\"", layer->m_pWorksheet, q);
  // A column compared with quoted text is declared as a string. The PID between the quotes is text
  // and adds no variable.
  EXPECT_EQ(q.variableList, "Fn string:ZCWks_Col1");
  EXPECT_EQ(q.text, "Fn = ZCWks_Col1 = \"PID\"");
  BuildQueryExpression("[Area (sq km)] > 5 AND Area < 3 AND [PID] = \"x\"", layer->m_pWorksheet, q);
  // Worksheet columns come first, in column order and not in the order of the text. [Area (sq km)]
  // is compared with a number and so has no string mark, and the bare word Area is a variable
  // separate from that column.
  EXPECT_EQ(q.variableList, "Fn string:ZCWks_Col0 ZCWks_Col2 Area");
  EXPECT_EQ(q.text, "Fn = ZCWks_Col2 > 5 AND Area < 3 AND ZCWks_Col0 = \"x\"");
  // a numeric first cell: the column is addressed by its letters
  linktest::SetNumber(layer->m_pWorksheet, 0, 6, 1);
  BuildQueryExpression("[Column G] > 0", layer->m_pWorksheet, q);
  EXPECT_EQ(q.variableList, "Fn ZCWks_Col6");
  // the parse fails: the message shows the user's words
  ui.dialogs.clear();
  EXPECT_FALSE(RunExpressionQuery(Request("XPID = 1 OR PID = \"CA\"")));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Expression parsing failed.  Return code=2"), std::string::npos);
  ui.dialogs.clear();
  // [Name] is a string because of its first comparison, so the second one, with a number, is
  // refused. The message must show the title and not the variable name or the "Fn = " prefix that
  // the evaluator sees.
  EXPECT_FALSE(RunExpressionQuery(Request("[Name] = \"Ohio\" AND [Name] > 0")));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  const std::string& text = ui.dialogs[0].text;
  EXPECT_NE(text.find("[Name] (a string) is compared with a number"), std::string::npos) << text;
  EXPECT_EQ(text.find("ZCWks_Col"), std::string::npos) << text;
  EXPECT_EQ(text.find("Fn = "), std::string::npos) << text;
  EXPECT_TRUE(Selected().empty()) << "a refused query changes nothing";
}

TEST_F(ExpressionQueryTest, AnObjectWithoutARowReadsZeroAndEmptyText)
{
  DL_Area* stray = AddArea("ZZ", 5000, 5000);
  areas["ZZ"] = stray;
  // Without a row the area reads as 0, which is above -1, and the name as empty text. The states
  // have names, so only the stray area passes both halves.
  ASSERT_TRUE(RunExpressionQuery(Request("[Area (sq km)] > -1 AND [Name] = \"\"")));
  EXPECT_EQ(Selected(), std::set<std::string>{"ZZ"});
}

TEST_F(ExpressionQueryTest, ShowWithZoneMapLeavesExactlyTheMatchesVisible)
{
  QueryRequest r = Request("[Area (sq km)] > 300000", QA_SHOW);
  ASSERT_TRUE(RunExpressionQuery(r));
  std::set<std::string> expected{"CA", "MT", "NM", "TX"};
  EXPECT_EQ(Visible(), expected);
  // the labels follow the list's label flags
  DL_Text* caLabel = areas["CA"]->GetPIDLabel();
  // A match's label is not simply shown: it appears only if the display list shows PID labels at
  // all.
  EXPECT_EQ(!caLabel->IsHidden(), layer->GetDisplayList()->IsKindShown(DOK_PID));
  EXPECT_TRUE(areas["AL"]->GetPIDLabel()->IsHidden());
  // one undo step brings every object back
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Visible().size(), 49u);
}

TEST_F(ExpressionQueryTest, CreateLayerThenUndoRemovesTheNewLayer)
{
  const int before = Layers().GetCount();
  QueryResult out;
  ASSERT_TRUE(RunExpressionQuery(Request("[Name] = \"new*\"", QA_CREATE_LAYER), &out));
  ASSERT_NE(out.newLayer, nullptr);
  EXPECT_EQ(Layers().GetCount(), before + 1);
  EXPECT_EQ(out.matched, 4);
  EXPECT_EQ(Layers().GetActiveLayer(), out.newLayer);
  int copies = 0;
  CDisplayList* list = out.newLayer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // Only areas are counted, because the new layer's list may hold other objects, such as labels.
    if (o->m_kind == DOK_AREA) {
      ++copies;
      EXPECT_FALSE(o->IsSelected());
    }
  }
  EXPECT_EQ(copies, 4);
  ASSERT_TRUE(UndoLastTransaction());
  // The undo takes away the layer itself and not just the objects copied into it.
  EXPECT_EQ(Layers().GetCount(), before);
}

TEST_F(ExpressionQueryTest, CreateWorksheetCopiesTheHeaderAndTheLinkedRows)
{
  QueryResult out;
  ASSERT_TRUE(RunExpressionQuery(Request("[Area (sq km)] > 300000", QA_CREATE_WORKSHEET), &out));
  ASSERT_NE(out.worksheet, nullptr);
  made.push_back(out.worksheet);
  // The test takes a reference of its own, which ReleaseWorksheet in TearDown gives back.
  AddWorksheetRef(out.worksheet);
  EXPECT_EQ(linktest::CellText(out.worksheet, 0, 0), "PID");
  EXPECT_EQ(linktest::CellText(out.worksheet, 0, 2), "Area (sq km)");
  std::set<std::string> rows;
  // The header takes row 0, so the four matches are in rows 1 to 4. They go into a set because
  // their order is not the point here, and the empty row 5 shows that nothing follows them.
  for (int r = 1; r <= 4; ++r)
    rows.insert(linktest::CellText(out.worksheet, r, 0));
  EXPECT_EQ(rows, (std::set<std::string>{"CA", "MT", "NM", "TX"}));
  EXPECT_EQ(linktest::CellText(out.worksheet, 5, 0), "");
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ExpressionQueryTest, AFailedEvaluationMidPassStopsAndKeepsTheUndoStep)
{
  // California (the fourth row, the fourth object) divides by zero
  ui.dialogs.clear();
  QueryResult out;
  // California's area is 414428, so the divisor is 0 there. The run still returns true, because it
  // had begun to change objects; evaluationFailed is what tells the caller that it stopped.
  ASSERT_TRUE(RunExpressionQuery(Request("1 / ([Area (sq km)] - 414428) > 0", QA_SHOW), &out));
  EXPECT_TRUE(out.evaluationFailed);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Expression evaluation failed.  Return code=101"), std::string::npos)
      << ui.dialogs[0].text;
  EXPECT_EQ(ui.dialogs[0].text.find("ZCWks_Col"), std::string::npos);
  // the objects before California were shown or hidden, the rest hidden by
  // the candidate walk up to California; the step records all of it
  EXPECT_LT(Visible().size(), 49u);
  // The partial pass must remain one undo step, or the objects already hidden could not be brought
  // back.
  EXPECT_EQ(doc->m_nUndoCount, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Visible().size(), 49u);
}

TEST(QueryText, QuotesTokensAndWildcards)
{
  // In ab"c" position 2 is the opening quote itself, which is still outside; position 3, the c, is
  // inside.
  EXPECT_FALSE(IsInsideQuotes(2, "ab\"c\""));
  EXPECT_TRUE(IsInsideQuotes(3, "ab\"c\""));
  EXPECT_FALSE(IsInsideQuotes(5, "ab\"c\"d"));
  EXPECT_TRUE(IsInsideQuotes(7, "ab\"c\\\"d")) << "an escaped quote does not count";
  int pos = -1;
  // The PID at position 1 is quoted and skipped; the one at 8 is found.
  EXPECT_TRUE(FindTokenOutsideQuotes("\"PID\" = PID", &pos, "PID"));
  EXPECT_EQ(pos, 8);
  EXPECT_FALSE(FindTokenOutsideQuotes("XPID = 1 OR PID = 2", &pos, "PID"));
  // An underscore belongs to a word, so PID_2 does not contain the token PID.
  EXPECT_FALSE(FindTokenOutsideQuotes("PID_2 = 1", &pos, "PID"));
  std::string t = "[A] + [A]x + \"[A]\" + ([A])";
  ReplaceTokenOutsideQuotes(t, "[A]", "V", true);
  // [A]x is kept because a letter follows the bracket, and "[A]" because it is quoted; blanks and
  // parentheses do end a token.
  EXPECT_EQ(t, "V + [A]x + \"[A]\" + (V)");
  // A name counts as compared with a string when a comparison operator stands between it and
  // quoted text, on either side and with parentheses in between. A plus sign does not count.
  struct Case {
    const char* text;
    int position;
    bool compared;
  } cases[] = {
      {"T = \"x\"", 0, true},      {"T <> (\"x\")", 0, true}, {"T) >= \"x\"", 0, true},
      {"T > 3", 0, false},         {"\"x\" = T", 6, true},    {"\"x\" <= (T", 8, true},
      {"3 = T", 4, false},         {"T + \"x\"", 0, false},   {"(\"x\") <> T", 9, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsComparedWithString(1, c.text, c.position), c.compared) << c.text;
  std::string s;
  int end = -1;
  // Returns the position of the opening quote, 4, and sets end to the closing one, 7. With false
  // as the last argument the quotes stay in the text.
  EXPECT_EQ(FindQuotedStringForward(false, 0, "a = \"bc\" x", &s, &end, false), 4);
  EXPECT_EQ(s, "\"bc\"");
  EXPECT_EQ(end, 7);
  // With true as the first argument the string must come next, with nothing before it but blanks
  // and parentheses; here "a =" stands in the way.
  EXPECT_EQ(FindQuotedStringForward(true, 0, "a = \"bc\"", &s, &end, false), -1);
  // The parentheses belong to the span found: it runs from the first one at 1 to the last one at
  // 8, while the text comes back without them and without quotes.
  EXPECT_EQ(FindQuotedStringForward(true, 0, " ((\"bc\"))", &s, &end, true), 1);
  EXPECT_EQ(s, "bc");
  EXPECT_EQ(end, 8);
  EXPECT_EQ(FindQuotedStringForward(false, 0, "\"open", &s, &end, true), -1);
  // Backwards the result is the position of the first character after the opening quote, 5, and
  // not that of the quote as in the forward search.
  EXPECT_EQ(FindQuotedStringBackward(false, "x = \"ab\" )", 9, &s), 5);
  EXPECT_EQ(s, "ab");
  // The y between the string and the starting point makes the strict search fail.
  EXPECT_EQ(FindQuotedStringBackward(true, "x = \"ab\" y", 9, &s), -1);
  EXPECT_TRUE(MatchWildcardNoCase("Denver", "d?NVER", true, -1));
  EXPECT_FALSE(MatchWildcardNoCase("Denver", "d?NVE", true, -1));
  // A count limits the comparison to that many characters, 2 here; -1 compares the whole texts. A
  // text shorter than the count does not match, as the next line shows.
  EXPECT_TRUE(MatchWildcardNoCase("Denver", "DE", true, 2));
  EXPECT_FALSE(MatchWildcardNoCase("D", "DE", true, 2));
  // The flag tells which argument holds the pattern: with false it is the first.
  EXPECT_TRUE(MatchWildcardNoCase("?e", "Denver", false, 2));
  int type = 0;
  EXPECT_EQ(FindObjectInfoField(-6, &type), 5);
  EXPECT_EQ(type, 1);
  // An unknown field also resets the type to -1, so the 1 from the call before does not remain.
  EXPECT_EQ(FindObjectInfoField(-10, &type), -1);
  EXPECT_EQ(type, -1);
}

}  // namespace

TEST_F(ExpressionQueryTest, ErrorPositionsCountInTheUsersOwnText)
{
  // "[Area (sq km)]" stands in the evaluator's text as ZCWks_Col2 after "Fn = "
  QueryExpression q;
  BuildQueryExpression("[Area (sq km)] > 300000 AND )", layer->m_pWorksheet, q);
  ASSERT_EQ(q.text, "Fn = ZCWks_Col2 > 300000 AND )");
  struct Case {
    // Both positions count from 1. The prefix "Fn = " adds 5 characters and the ten-letter name
    // replaces a title of 14, so text after the name is shifted by 5 - 4 = 1: 30 becomes 29.
    // Inside the name or the prefix there is no matching character, and the start of the title is
    // given.
    int evaluator, user;
  };
  const Case cases[] = {
      {6, 1},    // the name's first character: the title's
      {12, 1},   // inside the name: the title's start
      {16, 15},  // the blank after it
      {30, 29},  // the closing parenthesis
      {3, 1},    // inside the prefix
  };
  for (const Case& c : cases)
    EXPECT_EQ(UserTextPosition(q, c.evaluator), c.user) << c.evaluator;
  ui.dialogs.clear();
  EXPECT_FALSE(RunExpressionQuery(Request("[Area (sq km)] > 300000 AND )")));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("at position 29"), std::string::npos) << ui.dialogs[0].text;
  // a name inside quoted text is the user's own and shifts nothing
  BuildQueryExpression("[Name] = \"ZCWks_Col1\" AND [Rings] > ", layer->m_pWorksheet, q);
  // One past the last character, where an expression that breaks off after an operator is
  // reported.
  const int end = static_cast<int>(q.text.size()) + 1;
  EXPECT_EQ(UserTextPosition(q, end), static_cast<int>(std::strlen("[Name] = \"ZCWks_Col1\" AND [Rings] > ")) + 1);
}

// Report lines of a stand-in object table: a header of two columns and the
// object's PID, with the widest text of each column.
void ReportHeader(CString& text, std::vector<int>& widths, int& column)
{
  text += "Object\tPID\r\n";
  // The widths of the titles themselves, "Object" and "PID"; ReportRow only widens them.
  widths = {6, 3};
  column += 2;
}
void ReportRow(const DisplayObject* object, bool, CString& text, std::vector<int>& widths, int)
{
  // The const_cast is needed to call GetPIDLabel on a const object; the label is only read.
  CString pid = const_cast<DisplayObject*>(object)->GetPIDLabel()->m_text;
  text += "Area\t";
  text += pid;
  text += "\r\n";
  // Only the PID column can grow, since "Area" is shorter than the title above it.
  widths[1] = std::max(widths[1], static_cast<int>(pid.GetLength()));
}

TEST_F(ExpressionQueryTest, ActionFourReportsTheMatchesUnderTheQuery)
{
  QueryReportText hooks;
  hooks.header = &ReportHeader;
  hooks.row = &ReportRow;
  SetQueryReportText(hooks);
  QueryResult out;
  ASSERT_TRUE(RunExpressionQuery(Request("[Area (sq km)] > 300000", QA_CREATE_REPORT), &out));
  // The hooks outlast the query, so they are taken out again before later tests; the last run in
  // this test also relies on their absence.
  SetQueryReportText(QueryReportText());
  EXPECT_EQ(out.matched, 4);
  // objects in layer order: the file's order (AL AZ AR CA ... MT ... NM ... TX)
  EXPECT_EQ(out.report,
            "Query: Objects in map where [Area (sq km)] > 300000\r\n\r\n"
            "Object\tPID\r\nArea\tCA\r\nArea\tMT\r\nArea\tNM\r\nArea\tTX\r\n");
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(doc->m_nUndoCount, 0) << "a report is not undoable";
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  const std::string shown = CDataReport::LastWindow()->GetPlainText();
  EXPECT_NE(shown.find("Query Results"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Area\tTX"), std::string::npos) << shown;
  // without the object table there are no columns: nothing is shown
  EXPECT_TRUE(RunExpressionQuery(Request("[Area (sq km)] > 300000", QA_CREATE_REPORT), &out));
  // The run succeeds all the same; only the report text is empty.
  EXPECT_EQ(out.report, "");
}

TEST_F(ExpressionQueryTest, ActionSixMarksEachMatchWithASymbolAndUndoRemovesThem)
{
  MARKERBUNDLE marker = {};
  marker.size = 250;
  QueryRequest r = Request("[Area (sq km)] > 300000", QA_CREATE_SYMBOL);
  // The request holds only a pointer, so the marker must live until the query has run.
  r.marker = &marker;
  const int before = layer->GetDisplayList()->GetCount();
  QueryResult out;
  ASSERT_TRUE(RunExpressionQuery(r, &out));
  EXPECT_EQ(out.matched, 4);
  CDisplayList* list = layer->GetDisplayList();
  // Exactly four more: each match adds one object to the list, and the points just added are not
  // matched in turn.
  ASSERT_EQ(list->GetCount(), before + 4);
  // the points stand at the areas' reference points, after the objects
  std::set<std::pair<double, double>> points, expected;
  for (const char* pid : {"CA", "MT", "NM", "TX"}) {
    GPOINT c;
    ASSERT_TRUE(GetObjectReferencePoint(areas[pid], &c));
    expected.insert({c.x, c.y});
  }
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_POINT) {
      GPOINT c;
      o->GetCenter(&c);
      points.insert({c.x, c.y});
      EXPECT_EQ(static_cast<DL_Point*>(o)->m_marker.size, 250);
    }
  }
  EXPECT_EQ(points, expected);
  // the new symbols are not queried in the same pass; one undo step
  EXPECT_EQ(doc->m_nUndoCount, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->GetCount(), before);
}

namespace {

// Without its header row the worksheet's columns are named by their
// letters; two passes of "Create worksheet with" make two worksheets whose
// data start at row 1 all the same.
TEST_F(ExpressionQueryTest, ColumnsWithoutAHeaderGoByTheirLettersAndEachPassMakesItsWorksheet)
{
  HWND sheet = layer->m_pWorksheet->GetSheetWindow();
  for (int c = 0; c < 6; ++c)
    g_wks.engine.wksSetCell(sheet, 0, c, nullptr, WKS_EMPTY);
  QueryResult first, second;
  ASSERT_TRUE(RunExpressionQuery(Request("[Column C] > 300000", QA_CREATE_WORKSHEET), &first))
      << (ui.dialogs.empty() ? "" : ui.dialogs[0].text);
  ASSERT_TRUE(RunExpressionQuery(Request("[Column C] > 300000", QA_CREATE_WORKSHEET), &second));
  ASSERT_NE(first.worksheet, nullptr);
  ASSERT_NE(second.worksheet, nullptr);
  for (LXWksDoc* w : {first.worksheet, second.worksheet}) {
    made.push_back(w);
    AddWorksheetRef(w);
  }
  // The second run must not reuse or overwrite the worksheet of the first.
  EXPECT_NE(first.worksheet, second.worksheet);
  for (LXWksDoc* w : {first.worksheet, second.worksheet}) {
    EXPECT_EQ(linktest::CellText(w, 0, 0), "") << "no header to copy";
    std::set<std::string> rows;
    // Row 0 stays blank when there is no header, so the matches are still read from rows 1 to 4.
    for (int r = 1; r <= 4; ++r)
      rows.insert(linktest::CellText(w, r, 0));
    EXPECT_EQ(rows, (std::set<std::string>{"CA", "MT", "NM", "TX"}));
  }
}

}  // namespace
