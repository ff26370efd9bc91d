// The report sink's formatting methods, seen through a recording sink.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "meshcraft/GrdReport.h"
#include "test_support.h"

using namespace grd;
using grdtest::RecordingReport;

// The log keeps formatting changes and text in the order they were made, so the strings also check
// that bold or italic is switched off and the height goes back to 200 after the text. Level 7 is
// italic and not bold.
TEST(GrdReport, Headings) {
  struct Case {
    int level;
    const char* expected;
  };
  const Case cases[] = {
      {1, "[h400][b1]=======\nGrid Report\n=======\n[b0][h200]\n"},
      {2, "[h300][b1]Grid Report\n[b0][h200]"},
      {3, "[h200][b1]Grid Report\n[b0][h200]"},
      {4, "[h200][b1]Grid Report[b0][h200]"},
      {7, "[h200][i1]Grid Report\n[i0][h200]"},
  };
  for (const Case& c : cases) {
    RecordingReport r;
    r.Heading(c.level, "Grid Report");
    EXPECT_EQ(r.log, c.expected) << c.level;
  }
}

TEST(GrdReport, LevelFourHeadingLeavesTheLineOpen) {
  RecordingReport r;
  r.Heading(4, "Count:");
  r.Printf(" %d\n", 5);
  EXPECT_EQ(r.text, "Count: 5\n");
}

// Save and restore enclose the message, so its colour and size do not leak into later text. The
// message starts with a newline to leave any unfinished line.
TEST(GrdReport, ErrorLines) {
  RecordingReport r;
  r.ReportError(2, "bad");
  EXPECT_EQ(r.log, "[save][h300][b1][c255]\nERROR: bad\n[restore]");
  RecordingReport o;
  o.ReportError(9, "x");
  EXPECT_EQ(o.log, "[save][h200][i1][c255]\nERROR: x\n[restore]");
}

// A zero or negative length draws no characters, yet each call still counts as one append.
TEST(GrdReport, Rules) {
  RecordingReport r;
  r.ReportLine(3, false);
  r.ReportLine(0, true);
  r.ReportLine(-2, false);
  EXPECT_EQ(r.text, "===\n");
  EXPECT_EQ(r.appends, 3);
}

// One character is 115 units wide. A width of 0 counts as 1, and 40 requested stops are cut to 32.
// With three arguments the first stop and the step differ: 23 * 115 = 2645, then 18 * 115 = 2070
// more gives 4715.
TEST(GrdReport, TabSpacing) {
  RecordingReport r;
  r.SetTabSpacing(0, 1);
  EXPECT_EQ(r.lastStops, std::vector<int>({115}));
  r.SetTabSpacing(2, 40);
  ASSERT_EQ(r.lastStops.size(), 32u);
  EXPECT_EQ(r.lastStops[0], 230);
  EXPECT_EQ(r.lastStops[1], 460);
  EXPECT_EQ(r.lastStops[31], 7360);
  r.SetTabSpacing(23, 18, 10);
  ASSERT_EQ(r.lastStops.size(), 10u);
  EXPECT_EQ(r.lastStops[0], 2645);
  EXPECT_EQ(r.lastStops[1], 4715);
  EXPECT_EQ(r.lastStops[9], 21275);
  r.SetTabSpacing(5, 0, 3);
  EXPECT_EQ(r.lastStops, std::vector<int>({575, 690, 805}));
}

// The stops are multiples of the same 115 units: style 1 starts at 30 characters and steps by 20,
// style 3 starts at 5 and steps by 15.
TEST(GrdReport, TabStyles) {
  RecordingReport r;
  r.SetTabStyle(0);
  ASSERT_EQ(r.lastStops.size(), 20u);
  EXPECT_EQ(r.lastStops[19], 23000);
  r.SetTabStyle(1);
  EXPECT_EQ(r.lastStops, std::vector<int>({3450, 5750, 8050, 10350, 12650}));
  r.SetTabStyle(2);
  ASSERT_EQ(r.lastStops.size(), 10u);
  EXPECT_EQ(r.lastStops[9], 17250);
  r.SetTabStyle(3);
  EXPECT_EQ(r.lastStops, std::vector<int>({575, 2300, 4025, 5750, 7475, 9200, 10925, 12650}));
}

TEST(GrdReport, PrintfGrowsItsBuffer) {
  RecordingReport r;
  std::string s300(300, 's');
  r.Printf("%s", s300.c_str());
  EXPECT_EQ(r.text.size(), 300u);
  // Long text must arrive in one append, not in pieces.
  EXPECT_EQ(r.appends, 1);
  std::string s8000(8000, 'e');
  r.Printf("%s", s8000.c_str());
  EXPECT_EQ(r.text.size(), 8300u);
  grdtest::ScopedRecorder rec;
  std::string s9000(9000, 'n');
  EXPECT_THROW(r.Printf("%s", s9000.c_str()), int);
  // The 9000-character text is refused as a whole; no truncated part reaches the sink.
  EXPECT_EQ(r.text.size(), 8300u);
}

TEST(GrdReport, PrintfUsesThreeDigitExponents) {
  RecordingReport r;
  // Widening the exponent must keep the field width: 1.2500E+001 has 11 characters and gets 3
  // spaces to fill 14. The 0.0001 has no exponent and stays as it is.
  r.Printf("%.14G|%14.4E|%G|%.3lf", 1.70141e38, 12.5, 0.0001, 2.0);
  EXPECT_EQ(r.text, "1.70141E+038|   1.2500E+001|0.0001|2.000");
}

TEST(GrdReport, Histogram) {
  RecordingReport r;
  // Each label is the upper edge of its cell, 10, 20 and 30, and bars are scaled to the fullest
  // cell, so a count of 5 gets half the bar of 10.
  r.Histogram(0, 30, 3, {0, 5, 10});
  const std::string expected =
      "[tabs 1495 2990 4485]"
      "===========================================\n"
      "   1.0000E+001 \t|\n"
      "   2.0000E+001 \t|XXXXXXXXXXXXXXXXXXXXXXXXX\n"
      "   3.0000E+001 \t|XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n"
      "===========================================\n";
  EXPECT_EQ(r.log, expected);
  RecordingReport one;
  one.Histogram(0, 1, 2, {1, 1000});
  EXPECT_NE(one.text.find("|X\n"), std::string::npos);  // a non-empty cell shows one X
  RecordingReport empty;
  // With zero counts there is no largest cell to scale by, and with no cells nothing to draw;
  // neither case writes even the tab stops.
  empty.Histogram(0, 1, 3, {0, 0, 0});
  empty.Histogram(0, 1, 0, {4});
  EXPECT_EQ(empty.log, "");
}

TEST(GrdReport, TimeStampInAsctimeForm) {
  RecordingReport r;
  r.TimeStamp();
  // The day may be padded with a space, and seconds may reach 60 for a leap second.
  EXPECT_TRUE(std::regex_match(r.text, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n")))
      << r.text;
}

TEST(GrdReport, CopyingCopiesNothing) {
  RecordingReport a;
  a.AppendText("x");
  RecordingReport b(a);  // the derived part is copied by the derived class
  CGrdReport& base = b;
  // Assignment through the base reference uses the base class's operator, which leaves the text
  // held by the derived class alone.
  base = a;
  EXPECT_EQ(b.text, "x");
}
