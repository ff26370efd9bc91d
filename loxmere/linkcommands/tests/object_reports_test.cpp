// Report text styles on a hidden report window, the object property report
// with its options (dialog 577 driven by id), command 1240 over a layer of
// squares (a shared corner makes a neighbour, a separate square has none),
// and the in-place tooltip kept inside the work area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "link/tests/link_support.h"
#include "linkcommands/InplaceToolTip.h"
#include "linkcommands/ObjectReports.h"
#include "objects/DisplayList.h"

namespace {

// Matches are counted without overlap, because each search resumes behind the last hit. `what`
// must not be empty: the position would then stop moving and the loop would not end.
size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

const RECT kWindow{0, 0, 300, 300};

TEST(ReportStyles, RulesFrameTitlesAndUnderlineHeadings)
{
  struct Case {
    int count;
    bool underscore, newline;
    const char* text;
  } rules[] = {{1, false, false, ""}, {1, true, true, "\n"}, {4, true, false, "___"}, {3, false, true, "\u2014\u2014\n"}};
  // A count of n draws n - 1 characters: 1 draws none, 4 draws three underscores and 3 draws two
  // dashes. The flags choose the character and whether a line break follows, so count 1 with a
  // break still gives a line end.
  for (const Case& c : rules) {
    vkc::CReport report(kWindow, true);
    ReportAppendRule(report, c.count, c.underscore, c.newline);
    EXPECT_EQ(report.GetPlainText(), c.text) << c.count;
  }
  // a title of six characters between rules of two dashes (count 3)
  vkc::CReport title(kWindow, true);
  ReportAppendStyled(title, 1, "Report");
  EXPECT_EQ(title.GetPlainText(), "\u2014\u2014\nReport\n\u2014\u2014\n\n");
  EXPECT_NE(title.GetHtml().find("font-weight"), std::string::npos);
  // a heading of five characters over four underscores
  vkc::CReport heading(kWindow, true);
  ReportAppendStyled(heading, 2, "Areas");
  EXPECT_EQ(heading.GetPlainText(), "Areas\n____\n");
  vkc::CReport bold(kWindow, true);
  // Style 4 ends without a line break and style 9 adds one, so the two calls share a line.
  ReportAppendStyled(bold, 4, "Count");
  ReportAppendStyled(bold, 9, "note");
  EXPECT_EQ(bold.GetPlainText(), "Countnote\n");
  EXPECT_NE(bold.GetHtml().find("italic"), std::string::npos);
}

TEST(ReportStyles, ErrorLinesAreRedAndLeaveTheTextStateAsItWas)
{
  vkc::CReport report(kWindow, true);
  report.AppendText("before");
  // "before" has no line break of its own, so the expected text shows the error line starting on a
  // new line and ending it before "after".
  ReportAppendError(report, 2, "no data");
  report.AppendText("after");
  EXPECT_EQ(report.GetPlainText(), "before\nERROR: no data\nafter");
  const std::string html = report.GetHtml();
  const size_t error = html.find("no data");
  // The backward search from the message finds the colour that opens ahead of it; the forward
  // search from the same place then shows that no red is set again behind it.
  const size_t red = html.rfind("#ff0000", error);
  ASSERT_NE(red, std::string::npos) << html;
  const size_t after = html.find("after");
  EXPECT_EQ(html.find("#ff0000", error), std::string::npos) << "the colour ends with the error line";
  EXPECT_NE(after, std::string::npos);
}

TEST(ReportStyles, TabStopsAreRunningSumsOfAllColumnsButTheLast)
{
  // A stop is where the next column begins, so widths 3, 4, 5, 6 give 3, 3 + 4 = 7 and 7 + 5 = 12.
  // The last width is dropped because no cell follows it, which leaves a single column, or none,
  // without stops.
  EXPECT_EQ(RunningTabStops({8, 13}), (std::vector<int>{8}));
  EXPECT_EQ(RunningTabStops({3, 4, 5, 6}), (std::vector<int>{3, 7, 12}));
  EXPECT_TRUE(RunningTabStops({7}).empty());
  EXPECT_TRUE(RunningTabStops({}).empty());
}

// Message boxes go to a recorder, so a command that reports something neither blocks the run nor
// goes unnoticed. The hook, the neighbours callback and the queue of modal actions outlive a test,
// so they are put back before the base fixture is taken down.
class ObjectReports : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    oldHook = AfxSetMessageBoxHook(&Box);
    boxes().clear();
    AfxClearModalActions();
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    // The callback a test installs captures its local `shown` by reference, so it must be gone
    // before another test reaches the command.
    SetAreaNeighborsDialog(nullptr);
    AfxClearModalActions();
    LinkFixture::TearDown();
  }
  static std::vector<std::string>& boxes()
  {
    static std::vector<std::string> b;
    return b;
  }
  static int Box(const char* text, const char*, UINT)
  {
    boxes().emplace_back(text ? text : "");
    return IDOK;
  }
  AfxMessageBoxHook oldHook = nullptr;
};

TEST_F(ObjectReports, TheReportTakesTheRowsThatPassItsOptions)
{
  DL_Area* a = AddArea("A1", 0, 0);
  DL_Area* b = AddArea("B2", 300, 0);
  DL_Area* c = AddArea("C3", 600, 0);
  // One row per state: A1 is visible and unselected, B2 is selected, C3 is hidden. Each filter
  // therefore has a row to drop that the unfiltered report keeps.
  b->Select(0, false, false);
  c->SetVisible(false, false);
  const std::vector<DisplayObject*> rows = {a, b, c};
  std::string all, selected, visible, quoted;
  std::vector<int> stops;
  BuildObjectPropertiesText(rows, false, false, false, &all, &stops);
  BuildObjectPropertiesText(rows, true, false, false, &selected, &stops);
  BuildObjectPropertiesText(rows, false, true, false, &visible, &stops);
  BuildObjectPropertiesText(rows, false, false, true, &quoted, &stops);
  EXPECT_EQ(Count(all, "A1"), 1u);
  EXPECT_EQ(Count(all, "C3"), 1u);
  EXPECT_EQ(Count(selected, "A1"), 0u);
  EXPECT_EQ(Count(selected, "B2"), 1u);
  EXPECT_EQ(Count(visible, "C3"), 0u);
  EXPECT_EQ(Count(visible, "A1"), 1u);
  EXPECT_NE(quoted.find("\"A1\""), std::string::npos);
  EXPECT_EQ(all.find("\"A1\""), std::string::npos);
  // header lines plus one line per row, cells by tabs
  EXPECT_EQ(Count(all, "\r\n"), Count(selected, "\r\n") + 2);
  // an empty list gives only the header lines
  std::string none;
  BuildObjectPropertiesText({}, false, false, false, &none, &stops);
  // Line counts are compared with each other, so the number of header lines stays open: three rows
  // add 3 to the empty report, and the report with one selected row is 3 - 1 = 2 lines shorter
  // than the full one.
  EXPECT_EQ(Count(none, "\r\n") + 3, Count(all, "\r\n"));
  ASSERT_FALSE(stops.empty());
  for (size_t i = 1; i < stops.size(); ++i)
    EXPECT_GT(stops[i], stops[i - 1]) << "running sums";
}

// The report's objects are the Object Manager's rows of the layer: the
// list from its last object to its first, without the ID labels.
TEST_F(ObjectReports, TheReportedObjectsAreTheObjectManagersRows)
{
  DL_Area* a = AddArea("A1", 0, 0);
  DL_Area* b = AddArea(nullptr, 300, 0);
  DL_Area* c = AddArea("C3", 600, 0);
  CDisplayList* list = layer->GetDisplayList();
  // Three areas plus the ID labels of A1 and C3 make 5; the area added with a null ID brings no
  // label.
  ASSERT_EQ(list->GetCount(), 5);
  EXPECT_EQ(ListObjects(list), (std::vector<DisplayObject*>{c, b, a}));
  EXPECT_TRUE(ListObjects(nullptr).empty());
}

TEST_F(ObjectReports, TheOptionsDialogKeepsItsChecksForTheRun)
{
  DL_Area* a = AddArea("A1", 0, 0);
  ObjectReportOptions() = OPR_QUOTE_IDS;
  // Both flags start as the opposite of what is expected, so an action that did not run fails the
  // test.
  bool quoteShown = false, selectedShown = true;
  // The action is queued first because the command does not return until its dialog is closed. It
  // has to finish with something that closes the dialog, here IDOK.
  AfxQueueModalAction([&](CWnd* w) {
    quoteShown = w->IsDlgButtonChecked(102) != 0;
    selectedShown = w->IsDlgButtonChecked(100) != 0;
    w->CheckDlgButton(101, 1);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(ObjectPropertiesReportCmd({a}));
  EXPECT_TRUE(quoteShown);
  EXPECT_FALSE(selectedShown);
  EXPECT_EQ(ObjectReportOptions(), OPR_QUOTE_IDS | OPR_VISIBLE_ONLY);
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
  EXPECT_FALSE(ObjectPropertiesReportCmd({a}));
  EXPECT_EQ(ObjectReportOptions(), OPR_QUOTE_IDS | OPR_VISIBLE_ONLY) << "Cancel keeps them";
  // The options are kept between calls, so they are cleared for whichever test comes next.
  ObjectReportOptions() = 0;
}

TEST_F(ObjectReports, BorderingNeighboursOfTheOneSelectedArea)
{
  DL_Area* a7 = AddArea("A7", 0, 0);
  DL_Area* corner = AddArea("B1", 100, 100);  // shares the corner (100, 100)
  DL_Area* apart = AddArea(nullptr, 500, 500);
  std::vector<DisplayObject*> shown;
  SetAreaNeighborsDialog([&](const std::vector<DisplayObject*>& v) { shown = v; });
  // nothing selected: not handled
  EXPECT_FALSE(FindNeighborsCmd());
  a7->Select(0, false, false);
  // The neighbour joins the selection, so two areas are selected afterwards and the same command
  // must then refuse to run again. The list passed on starts with the area asked about.
  ASSERT_TRUE(FindNeighborsCmd());
  EXPECT_TRUE(corner->IsSelected());
  EXPECT_FALSE(apart->IsSelected());
  EXPECT_EQ(shown, (std::vector<DisplayObject*>{a7, corner}));
  EXPECT_TRUE(boxes().empty());
  // two selected: not handled
  EXPECT_FALSE(FindNeighborsCmd());
  a7->Deselect(false, false);
  corner->Deselect(false, false);
  apart->Select(0, false, false);
  shown.clear();
  ASSERT_TRUE(FindNeighborsCmd());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "The area doesn't have any neighbors");
  EXPECT_TRUE(shown.empty());
  // An ID takes the place of "The area"; the separate square was added with a null ID and so got
  // the general wording.
  EXPECT_EQ(NoNeighborsText(a7), "A7 doesn't have any neighbors");
}

}  // namespace

// ---- The in-place tooltip ---------------------------------------------------------

namespace {

TEST(InplaceToolTip, TheTipStaysInsideTheWorkArea)
{
  const RECT work{0, 0, 1000, 700};
  struct Case {
    RECT cell;
    int text;
    bool rtl;
    RECT tip;
  } cases[] = {
      {{100, 50, 180, 70}, 200, false, {100, 50, 320, 70}},   // from the cell's left edge, 2 x 10 margin
      {{900, 50, 980, 70}, 200, false, {780, 50, 1000, 70}},  // near the right edge: moved left to end there
      {{300, 50, 380, 70}, 200, true, {160, 50, 380, 70}},    // right to left: the cell's right edge kept
      {{50, 50, 120, 70}, 200, true, {0, 50, 220, 70}},       // ... and moved right to start at the edge
      {{10, 5, 20, 25}, 2000, false, {0, 5, 1000, 25}},       // wider than the work area: spans it
  };
  // The width is the text plus 20, so 200 gives 220. From 900 the tip would end at 1120, 120 past
  // the edge, and moves to 780. Right to left from 120 it would start at -100 and moves to 0. A
  // text of 2000 needs 2020, more than the 1000 available, so both edges are pinned.
  for (const Case& c : cases) {
    const RECT r = PlaceInplaceTip(c.cell, c.text, c.rtl, work);
    EXPECT_EQ(r.left, c.tip.left) << c.cell.left;
    EXPECT_EQ(r.right, c.tip.right) << c.cell.left;
    EXPECT_EQ(r.top, c.tip.top);
    EXPECT_EQ(r.bottom, c.tip.bottom);
  }
}

TEST(InplaceToolTip, AShownTipAtTheScreenEdgeEndsThereAndResetForgetsIt)
{
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
  CLXInplaceToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner));
  RECT work{0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The cell is derived from the machine's real work area and ends 5 pixels before its right edge,
  // so a tip wider than the cell and those 5 pixels must move on whatever screen the test uses.
  const RECT cell{work.right - 40, 10, work.right - 5, 30};
  tip.ShowTip(cell, "A long layer name that does not fit its cell");
  EXPECT_EQ(tip.m_shown.right, work.right);
  EXPECT_LT(tip.m_shown.left, cell.left) << "moved left";
  // The full width shows that the tip was moved and not cut. This needs a work area at least as
  // wide as the text with its margins.
  EXPECT_EQ(tip.m_shown.right - tip.m_shown.left,
            tip.MeasureText("A long layer name that does not fit its cell") + 2 * CLXInplaceToolTipCtrl::kMargin);
  EXPECT_TRUE(tip.IsWindowVisible());
  CString shown;
  tip.GetWindowText(shown);
  EXPECT_EQ(std::string(shown), "A long layer name that does not fit its cell");
  tip.Reset();
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_TRUE(tip.GetTipText().empty());
  tip.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
