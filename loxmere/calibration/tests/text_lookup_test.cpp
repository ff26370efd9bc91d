// The text look-up table: which texts and labels are listed, their order,
// the positions in page inches and the report's text, and the command with
// its dialog driven off screen.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/Report.h"
#include "afx/Controls.h"
#include "analysis/DataReport.h"
#include "core/Globals.h"
#include "calibration/TextLookupTable.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Text.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "win/messages.h"

namespace {

// Passes no control handle in lParam, so the dialog must tell its controls apart by id and code.
// SendMessage returns only after the handler has run, so a test can check the effect on its next
// line.
void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class TextLookupTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    savedLogPerInch = g_logPerInch;
    // With 1000 units to the inch, the page set next measures 8.5 by 11 inches. The expected
    // coordinates in the tests depend on both values.
    g_logPerInch = 1000;
    doc->m_pageRect = RECT{0, 0, 8500, 11000};
    list = doc->GetActiveLayer()->GetDisplayList();
    // The options outlive a single command, so they are reset here. Otherwise a test would start
    // with the choices that an earlier one left behind.
    TextLookupTableOptions() = TextLookupOptions{};
  }
  void TearDown() override
  {
    AfxClearModalActions();
    g_logPerInch = savedLogPerInch;
    DocFixture::TearDown();
  }
  // Returns the object so that a test can still change it after it was added, as the hidden label
  // test does with its flags.
  DL_Text* Text(CDisplayList* into, const char* text, RECT r, BYTE kind = DOK_TEXT)
  {
    DL_Text* t = MakeTextObject(kind, text, r);
    into->AddObject(t);
    return t;
  }
  static std::vector<std::string> Names(const std::vector<NamedPoint>& entries)
  {
    std::vector<std::string> out;
    for (const auto& e : entries)
      out.push_back(e.text);
    return out;
  }
  CDisplayList* list = nullptr;
  int savedLogPerInch = 0;
};

// The equal texts go in with others between them, so the insertion itself has to bring them
// together. An order that ignored case would put "alpha" next to "Alpha" and fail here.
TEST(NamedPoints, ByteOrderKeepsEqualTextsTogether)
{
  std::vector<NamedPoint> entries;
  for (const char* t : {"b", "Zeta", "alpha", "Beta", "Zeta", "b", "Alpha"})
    SortedInsertNamedPoint(entries, NamedPoint{t, 0, 0});
  std::vector<std::string> names;
  for (const auto& e : entries)
    names.push_back(e.text);
  // Every upper-case initial before any lower-case one.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Zeta", "Zeta", "alpha", "b", "b"}));
}

TEST_F(TextLookupTest, TextsAndIdLabelsInPageInchesFromTheBottomLeft)
{
  Text(list, "Springfield", RECT{1000, 2000, 3000, 4000});
  DL_Area* owner = AddSquare(list, 5000, 5000, 1000);
  AddLabel(list, owner, DOK_PID, "IL");
  Text(list, "", RECT{0, 0, 10, 10});  // empty texts are not listed
  const std::vector<NamedPoint> entries = CollectTextLookupEntries(*doc, 1, true, true);
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"IL", "Springfield"}));
  // The position is the middle of the text's rectangle: (1000 + 3000) / 2 is 2000 units, or 2.0
  // inches.
  EXPECT_NEAR(entries[1].x, 2.0, 1e-12);
  EXPECT_NEAR(entries[1].y, 8.0, 1e-12);  // (11000 - 3000) / 1000, y upwards
  // 0.005 and 10.995 stand for the page point (5, 5), far from the square at 5000. The label is
  // therefore listed at its own place and not at its owner's.
  EXPECT_NEAR(entries[0].x, 0.005, 1e-12);
  EXPECT_NEAR(entries[0].y, 10.995, 1e-12);
}

TEST_F(TextLookupTest, HiddenLabelsOnlyWithVisibleOnlyOffAndHiddenLayersNever)
{
  Text(list, "Shown", RECT{0, 0, 100, 100});
  DL_Text* hidden = Text(list, "Hidden", RECT{0, 0, 100, 100}, DOK_SID);
  hidden->m_flags |= DOF_HIDDEN;
  PlotLayer* second = doc->m_layers.AddLayer("Second", false);
  Text(second->GetDisplayList(), "Other layer", RECT{0, 0, 100, 100});
  PlotLayer* off = doc->m_layers.AddLayer("Off", false);
  Text(off->GetDisplayList(), "On a hidden layer", RECT{0, 0, 100, 100});
  off->SetVisible(false, false);

  // The first flag takes in the layers besides the active one, the second leaves hidden objects
  // out. The text on the layer that is switched off appears in none of the three results.
  EXPECT_EQ(Names(CollectTextLookupEntries(*doc, 1, true, true)), (std::vector<std::string>{"Other layer", "Shown"}));
  EXPECT_EQ(Names(CollectTextLookupEntries(*doc, 1, true, false)),
            (std::vector<std::string>{"Hidden", "Other layer", "Shown"}));
  EXPECT_EQ(Names(CollectTextLookupEntries(*doc, 1, false, false)), (std::vector<std::string>{"Hidden", "Shown"}));
}

// Values go through the document's number format (two decimals unless set).
TEST_F(TextLookupTest, ReportTextQuotedPlainAndSplit)
{
  const std::vector<NamedPoint> entries{{"Ames", 1.5, 2}, {"Ames", 3, 4.25}, {"Des Moines", -93.5, 41}};
  std::vector<int> stops;
  EXPECT_EQ(FormatTextLookupTable(*doc, entries, true, false, &stops),
            "Total entries: 3\r\n\r\nName\tCoordinates\r\n\"Ames\"\t(1.50, 2.00)\r\n\"Ames\"\t(3.00, 4.25)\r\n"
            "\"Des Moines\"\t(-93.50, 41.00)\r\n");
  // "Des Moines" has 10 characters and its quotes add 2. The same vector serves all the calls, so
  // each call has to replace the stops of the one before.
  EXPECT_EQ(stops, std::vector<int>{12});
  EXPECT_EQ(FormatTextLookupTable(*doc, entries, false, true, &stops),
            "Total entries: 3\r\n\r\nName\tX\tY\r\nAmes\t1.50\t2.00\r\nAmes\t3.00\t4.25\r\nDes Moines\t-93.50\t41.00\r\n");
  // Stops add up: 10 for the longest unquoted name, then 6 more for the widest x gives 16.
  EXPECT_EQ(stops, (std::vector<int>{10, 16}));  // "-93.50" is the widest x
  EXPECT_EQ(FormatTextLookupTable(*doc, {}, true, false, &stops), "Total entries: 0\r\n\r\nName\tCoordinates\r\n");
  // Without entries the heading "Name" alone sets the width of 4.
  EXPECT_EQ(stops, std::vector<int>{4});
}

TEST_F(TextLookupTest, TheCommandRemembersItsOptionsAndShowsTheReport)
{
  Text(list, "b town", RECT{0, 0, 100, 100});
  Text(list, "A town", RECT{0, 0, 100, 100});
  Text(list, "A town", RECT{1000, 1000, 1100, 1100});
  // Queued beforehand because the command does not return until its dialog has closed.
  AfxQueueModalAction([&](CWnd* d) {
    auto* unit = static_cast<CComboBox*>(d->GetDlgItem(2076));
    for (int i = 0; i < unit->GetCount(); ++i)
      if (unit->GetItemData(i) == 1)
        unit->SetCurSel(i);
    // SetCurSel sends no notification of its own, so the change is announced by hand.
    Command(d, 2076, CBN_SELCHANGE);
    static_cast<CButton*>(d->GetDlgItem(2074))->SetCheck(0);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnTextLookupTableCommand());
  EXPECT_EQ(TextLookupTableOptions().unit, 1);
  EXPECT_FALSE(TextLookupTableOptions().quote);
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  const std::string text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_NE(text.find("Text Look-up Table"), std::string::npos);
  // The rectangles' middles are (50, 50) and (1050, 1050), hence y is 10.95 and 9.95 inches.
  const size_t a = text.find("A town\t(0.05, 10.95)"), a2 = text.find("A town\t(1.05, 9.95)"), b = text.find("b town");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(a2, std::string::npos) << text;
  // Equal texts side by side, before the lower-case one.
  const size_t first = std::min(a, a2);
  // Looks at the line after the first "A town" without assuming which of the two equal texts comes
  // first.
  EXPECT_EQ(text.compare(text.find('\n', first) + 1, 6, "A town"), 0);
  EXPECT_LT(std::max(a, a2), b);
  EXPECT_NE(text.find("Total entries: 3"), std::string::npos);

  // Cancel keeps the remembered options and shows nothing.
  bool quoteShown = true;
  AfxQueueModalAction([&](CWnd* d) {
    // The flag starts as true, so the check below also proves that the dialog opened and showed
    // the remembered choice.
    quoteShown = static_cast<CButton*>(d->GetDlgItem(2074))->GetCheck() != 0;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(OnTextLookupTableCommand());
  EXPECT_FALSE(quoteShown);
}

}  // namespace
