// Level generation, insertion, frequency patterns, sorting and the ".lvl"
// files (hand-made fixtures of both forms and round trips).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/Globals.h"
#include "testsupport/InternalError.h"
#include "thematic/ColorMap.h"
#include "thematic/LevelTable.h"
#include "spectrum_test_support.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Checks CLevelTable both in memory and through ".lvl" text. The first tests fill tables with
// evenly spaced levels, insert, remove and restyle them, and look at single records. The later
// ones go through Load, which writes a text into the fixture's directory and reads it with LoadLvl
// against the fixture's own line and fill tables. What the user would be told collects in ui and
// is fetched with Messages, so a refusal shows both as a return value and as a text.
class Levels : public ThematicFixture {
 protected:
  // Counts on TakeMessages leaving nothing behind: the refusal test calls this once per case and
  // expects exactly one text each time.
  std::vector<std::string> Messages() { return TakeMessages(ui); }
  static std::vector<double> Values(const CLevelTable& t)
  {
    std::vector<double> v;
    for (int i = 0; i < t.GetCount(); ++i)
      v.push_back(t[i].value);
    return v;
  }
  bool Load(CLevelTable& t, const std::string& name, const std::string& text)
  {
    std::string path = (dir / name).string();
    WriteFile(path, text);
    return t.LoadLvl(nullptr, path.c_str(), nullptr, nullptr, &lines, &fills);
  }
  vkc::CLineStyleTable lines;
  vkc::CFillPatternTable fills;
};

// The step count needs a tolerance. In doubles (0.3 - 0.1) / 0.1 is 1.9999999999999998, which
// plain truncation would turn into two levels instead of three, and 99.99999999 has to count as
// the tenth step of 10. The last level is a whole number of steps from the first, not the given
// maximum, so that case ends at 100 and 0..95 by 10 ends at 90. Equal ends give one level.
TEST_F(Levels, UniformLevels)
{
  struct Case {
    double a, b, d;
    int count;
    double last;
  } cases[] = {
      {0, 100, 10, 11, 100}, {0, 99.99999999, 10, 11, 100}, {0, 95, 10, 10, 90}, {5, 5, 1, 1, 5},
      {0.1, 0.3, 0.1, 3, 0.30000000000000004},
  };
  for (const Case& c : cases) {
    CLevelTable t;
    t.SetUniformLevels(c.a, c.b, c.d);
    // Must stop the test on a mismatch, since the last level is indexed with the expected count
    // below.
    ASSERT_EQ(c.count, t.GetCount()) << c.a << ".." << c.b << " by " << c.d;
    EXPECT_EQ(c.a, t[0].value);
    EXPECT_EQ(c.last, t[c.count - 1].value);
  }
}

// Generating levels changes only the values of records that are already there. Growing from 3 to 5
// keeps the flag and pattern of level 1 and gives the added levels 3 and 4 the defaults: no flags,
// white, pattern -2.
TEST_F(Levels, UniformLevelsKeepWhatTheExistingLevelsHad)
{
  CLevelTable t;
  ASSERT_TRUE(t.SetLevelCount(3));
  t[1].flags = LEVEL_LABEL;
  t[1].fill.pattern = -5;
  t.SetUniformLevels(0, 4, 1);
  ASSERT_EQ(5, t.GetCount());
  EXPECT_EQ(LEVEL_LABEL, t[1].flags);
  EXPECT_EQ(-5, t[1].fill.pattern);
  for (int i : {3, 4}) {
    EXPECT_EQ(0, t[i].flags);
    EXPECT_EQ(0xFFFFFFu, t[i].fill.fgColor);
    EXPECT_EQ(-2, t[i].fill.pattern);
  }
  EXPECT_EQ(3.0, t[3].value);
}

// Two kinds of refusal. Too many levels is something a user can ask for, so it is answered with a
// message: 0..1e9 by 1 would need 1000000001 levels. A reversed range, a step of zero or below and
// a negative count are caller errors and raise an internal error. The three levels made first
// survive all of the refused ranges.
TEST_F(Levels, UniformLevelsRefuseTooManyAndBadRanges)
{
  CLevelTable t;
  t.SetUniformLevels(0, 2, 1);
  t.SetUniformLevels(0, 1e9, 1);
  EXPECT_EQ(3, t.GetCount());
  auto texts = Messages();
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find("Too many levels, maximum is 48806446"));
  EXPECT_TRUE(ThrowsInternalError([&] { t.SetUniformLevels(10, 5, 1); }));
  EXPECT_TRUE(ThrowsInternalError([&] { t.SetUniformLevels(0, 5, 0); }));
  EXPECT_TRUE(ThrowsInternalError([&] { t.SetUniformLevels(0, 5, -1); }));
  EXPECT_EQ(3, t.GetCount());
  EXPECT_TRUE(ThrowsInternalError([&] { t.SetLevels(nullptr, -1); }));
}

// MakeInsertedLevel only fills the record it is given, while InsertLevel changes the table.
// Between two levels the value, line width and each colour channel are averaged: 10 and 20 give
// 15, widths 10 and 30 give 20, red 0 and 200 give 100.
TEST_F(Levels, InsertedLevelLiesHalfwayBetweenItsNeighbours)
{
  CLevelTable t;
  LevelRecord empty;
  // An empty table has no neighbour to take from, so the record gets pattern -1 and a black line.
  t.MakeInsertedLevel(empty, 0);
  EXPECT_EQ(-1, empty.fill.pattern);
  EXPECT_EQ(0u, empty.line.color);
  ASSERT_TRUE(t.SetLevelCount(2));
  t[0].value = 10;
  t[0].flags = LEVEL_LABEL | LEVEL_HACHURE;
  vkc::InitLineBundle(&t[0].line, RGB(0, 0, 0), 0, 10);
  vkc::InitFillBundle(&t[0].fill, RGB(0, 0, 0), RGB(100, 100, 100), 2, -2, 1.0, 2);
  t[1].value = 20;
  vkc::InitLineBundle(&t[1].line, RGB(200, 100, 50), 0, 30);
  vkc::InitFillBundle(&t[1].fill, RGB(200, 200, 200), RGB(0, 0, 0), 2, -2, 1.0, 2);
  LevelRecord mid;
  t.MakeInsertedLevel(mid, 1);
  EXPECT_EQ(15.0, mid.value);
  // The flags are not inherited between two levels, although the lower neighbour has both set.
  EXPECT_EQ(0, mid.flags);
  EXPECT_EQ(20, mid.line.width);
  EXPECT_EQ(RGB(100, 50, 25), mid.line.color);
  EXPECT_EQ(RGB(100, 100, 100), mid.fill.fgColor);
  EXPECT_EQ(RGB(50, 50, 50), mid.fill.bgColor);
  LevelRecord first;
  // In front of the first level there is nothing to average, so the first level is copied, flags
  // included.
  t.MakeInsertedLevel(first, 0);
  EXPECT_EQ(10.0, first.value);
  EXPECT_EQ(LEVEL_LABEL | LEVEL_HACHURE, first.flags);
  t.InsertLevel(1);
  EXPECT_EQ((std::vector<double>{10, 15, 20}), Values(t));
  // Behind the last level its value is repeated. A table edited this way can therefore hold equal
  // values, which loading from a file would drop.
  t.InsertLevel(3);
  EXPECT_EQ((std::vector<double>{10, 15, 20, 20}), Values(t));
  t.RemoveLevel(0);
  EXPECT_EQ((std::vector<double>{15, 20, 20}), Values(t));
}

// The first level is counted from 1, then "on" levels are taken and "off" levels skipped in turn.
// With 2, 1, 2 the start is index 1 and the period 3, which selects 1, 4 and 7. With "on" at 0
// nothing is selected, and with "off" at 0 everything from the start on. A start of 0 puts the
// pattern one level before the table: index 0 falls on a skipped place and 1, 3, 5 are selected.
TEST_F(Levels, FrequencyPatterns)
{
  struct Case {
    int first, on, off;
    const char* selected;  // levels 0..9
  } cases[] = {
      {1, 1, 0, "1111111111"}, {1, 0, 0, "0000000000"}, {3, 1, 0, "0011111111"},
      {2, 1, 2, "0100100100"}, {1, 2, 1, "1101101101"}, {0, 1, 1, "0101010101"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (int i = 0; i < 10; ++i)
      got += IsLevelInPattern(i, c.first, c.on, c.off) ? '1' : '0';
    EXPECT_EQ(c.selected, got) << c.first << " " << c.on << " " << c.off;
  }
}

// Each group of attributes has its own first/on/off triple, read as in IsLevelInPattern: 1,1,1 for
// the lines, 2,1,0 for the fills, 1,1,1 for the labels and 5,1,0 for the hachures. Colours and
// widths depend on the position of the level in the whole table, index / (count - 1). Level 2 of 5
// is at 0.5, so red is 100 and the width 10 + 0.5 * 40 = 30.
TEST_F(Levels, AttributesByPattern)
{
  ColorMap spectrum;
  spectrum.SetTwoColors(RGB(0, 0, 0), RGB(200, 0, 0));
  ColorMap bg;
  bg.SetTwoColors(RGB(0, 0, 100), RGB(0, 0, 200));
  CLevelTable t;
  t.SetUniformLevels(0, 4, 1);
  // Set beforehand to show that the label pattern also clears the flag on levels it skips, whereas
  // skipped lines and fills keep what they had.
  t[1].flags = LEVEL_LABEL;
  EXPECT_EQ(5, t.SetAttributesByPattern(4 | 2 | 8 | 16, false, 2, 0, 10, 50, &spectrum, 1, 1, 1, -5, 1, &spectrum,
                                         &bg, 2, 1, 0, 1, 1, 1, 5, 1, 0));
  // lines on levels 0, 2, 4 from the spectrum, widths 10, 30, 50
  EXPECT_EQ(RGB(100, 0, 0), t[2].line.color);
  EXPECT_EQ(30, t[2].line.width);
  EXPECT_EQ(50, t[4].line.width);
  EXPECT_EQ(2, t[4].line.style);
  EXPECT_EQ(0, t[1].line.width);  // not selected: kept
  // fills from level 1 on
  EXPECT_EQ(0xFFFFFFu, t[0].fill.fgColor);
  // Level 1 is the first one filled, yet its position is 1/4 and not 0: red is 200 / 4 = 50, and
  // the background blue is 100 + 100 / 4 = 125.
  EXPECT_EQ(RGB(50, 0, 0), t[1].fill.fgColor);
  EXPECT_EQ(RGB(0, 0, 125), t[1].fill.bgColor);
  EXPECT_EQ(-5, t[3].fill.pattern);
  EXPECT_EQ(1, t[3].fill.bkMode);
  // labels on 0, 2, 4 (level 1's cleared); hachures on the last only
  EXPECT_EQ(LEVEL_LABEL, t[0].flags);
  EXPECT_EQ(0, t[1].flags);
  EXPECT_EQ(LEVEL_LABEL | LEVEL_HACHURE, t[4].flags);

  CLevelTable one;
  // With a single level count - 1 is zero, so the position cannot come from the division and has
  // to be taken as 0, the start of both ramps.
  one.SetUniformLevels(7, 7, 1);
  EXPECT_EQ(1, one.SetAttributesByPattern(4, false, 0, 0, 10, 50, &spectrum, 1, 1, 0, 0, 2, nullptr, nullptr, 1, 1,
                                           0, 1, 1, 0, 1, 1, 0));
  EXPECT_EQ(RGB(0, 0, 0), one[0].line.color);  // position 0
  EXPECT_EQ(10, one[0].line.width);
  // With the second argument true the line colour comes from the colour argument, even though a
  // spectrum is passed as well.
  EXPECT_EQ(1, one.SetAttributesByPattern(4, true, 1, RGB(9, 9, 9), 12, 50, &spectrum, 1, 1, 0, 0, 2, nullptr,
                                           nullptr, 1, 1, 0, 1, 1, 0, 1, 1, 0));
  EXPECT_EQ(RGB(9, 9, 9), one[0].line.color);
  EXPECT_EQ(12, one[0].line.width);
}

// Finding the maximum must leave the records alone, including the flags of the widest level. A
// negative width does not count, and a table without levels gives 0.
TEST_F(Levels, MaxLineWidthKeepsTheFlags)
{
  CLevelTable t;
  t.SetUniformLevels(0, 2, 1);
  t[0].line.width = 20;
  t[1].line.width = 70;
  t[1].flags = LEVEL_LABEL | LEVEL_HACHURE;
  t[2].line.width = -1;
  EXPECT_EQ(70, t.GetMaxLineWidth());
  EXPECT_EQ(LEVEL_LABEL | LEVEL_HACHURE, t[1].flags);
  CLevelTable none;
  EXPECT_EQ(0, none.GetMaxLineWidth());
}

// --- ".lvl" files ------------------------------------------------------------

const char* kHead = "LVL2\n'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode FScale FType\n";

TEST_F(Levels, LoadingSortsAndDropsRepeatedValues)
{
  std::string text = kHead;
  // Three equal values in a row, so that dropping has to go on after the first repeated pair. They
  // also stand behind a larger value and come together with the rest only in sorted order.
  for (int v : {10, 5, 5, 5, 20})
    text += std::to_string(v) + " 1 \"Black\" \"Solid\" 0 \"Black\" \"White\" \"None\" 2 1 2\n";
  CLevelTable t;
  ASSERT_TRUE(Load(t, "sort.lvl", text)) << (Messages().empty() ? "" : Messages()[0]);
  EXPECT_EQ((std::vector<double>{5, 10, 20}), Values(t));
  EXPECT_EQ(LEVEL_LABEL, t[0].flags);
}

// An "LVL1" line holds value, line colour, line style, line width, pattern, foreground,
// background, background mode and flags, with the colours in hexadecimal. Values out of range are
// replaced rather than refused. The three lines are sorted after reading, so the last one, -1, is
// checked as t[0].
TEST_F(Levels, OlderFormIsCorrected)
{
  // Has to be set before loading, because the widths in the older form are in page units. In
  // inches 0.015 becomes 15 thousandths, and 7 inches is held to the limit of 500.
  g_pageUnits = 1;  // inches
  CLevelTable t;
  ASSERT_TRUE(Load(t, "old.lvl",
                   "LVL1\n1.5 ff 9 7 500 ff00 ffffff 0 1\n2.5 ff00 3 0.015 -3 ff ff 1 2\n-1 0 -2 -1 -9 0 0 3 0\n"));
  ASSERT_EQ(3, t.GetCount());
  EXPECT_EQ(-1.0, t[0].value);
  EXPECT_EQ(0, t[0].line.style);    // -2: outside 0..5
  EXPECT_EQ(0, t[0].line.width);    // negative
  EXPECT_EQ(-1, t[0].fill.pattern); // below -8
  EXPECT_EQ(2, t[0].fill.bkMode);   // 3
  EXPECT_EQ(0xFFu, t[1].line.color);
  EXPECT_EQ(0, t[1].line.style);    // 9
  EXPECT_EQ(500, t[1].line.width);  // 7 in
  EXPECT_EQ(-1, t[1].fill.pattern); // 500: beyond the table
  EXPECT_EQ(0xFF00u, t[1].fill.fgColor);
  EXPECT_EQ(0xFFFFFFu, t[1].fill.bgColor);
  EXPECT_EQ(2, t[1].fill.bkMode);   // 0
  EXPECT_EQ(1, t[1].flags);
  EXPECT_EQ(3, t[2].line.style);
  EXPECT_EQ(15, t[2].line.width);
  EXPECT_EQ(-3, t[2].fill.pattern);
  EXPECT_EQ(1, t[2].fill.bkMode);
  EXPECT_EQ(2, t[2].flags);
}

TEST_F(Levels, FilesThatAreRefusedLeaveTheTableAsItWas)
{
  struct Case {
    std::string text;
    std::string message;  // %s the path
  } cases[] = {
      {kHead, "No levels in file"},
      {"LVL1\n", "No levels in file"},
      {"LEVELS\n1 2\n", "'%s' is not a valid .lvl file"},
      {std::string(kHead) + "5 0 \"Black\" \"Solid\" 0 \"Black\" \"White\" \"None\" 2 1 2\n\n"
                            "6 0 \"Black\" \"Solid\" 0 \"Black\" \"White\" \"None\" 2 1 2\n",
       "Bad format in line 4 of file %s"},
      {std::string(kHead) + "5 0 \"Black\" \"Nosuchstyle\" 0 \"Black\" \"White\" \"None\" 2 1 2\n",
       "Bad format in line 3 of file %s"},
      {"LVL1\n1 ff 0 0.01 -1 0 0 2\n", "Bad format in line 2 of file %s"},
  };
  int k = 0;
  for (const Case& c : cases) {
    CLevelTable t;
    // Known contents, so that a partly loaded or emptied table would show.
    t.SetUniformLevels(1, 3, 1);
    std::string name = "bad" + std::to_string(k++) + ".lvl";
    EXPECT_FALSE(Load(t, name, c.text)) << c.text;
    EXPECT_EQ((std::vector<double>{1, 2, 3}), Values(t));
    auto texts = Messages();
    std::string expected = c.message;
    // Only some of the messages name the file, so the path is put in where the placeholder stands.
    if (auto at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, (dir / name).string());
    ASSERT_EQ(1u, texts.size()) << c.text;
    EXPECT_NE(std::string::npos, texts[0].find(expected)) << texts[0];
  }
}

// Commas separate fields as well as blanks do, leading blanks are skipped, and a line that begins
// with an apostrophe is ignored wherever it stands.
TEST_F(Levels, CommasAndCommentsAndHeaderlessLists)
{
  CLevelTable t;
  ASSERT_TRUE(Load(t, "commas.lvl",
                   std::string(kHead) + "'a comment\n  7,0,\"Black\",\"Solid\",0,\"Black\",\"White\",\"None\",2,1,2\n"));
  EXPECT_EQ((std::vector<double>{7}), Values(t));
  // A file that starts with a number instead of a form name is a plain list: the first number of a
  // line is the level, and the 9 behind the 1 is ignored. The result is sorted and replaces the
  // level 7 loaded before.
  ASSERT_TRUE(Load(t, "plain.lvl", "3\n1 9\n2\n"));
  EXPECT_EQ((std::vector<double>{1, 2, 3}), Values(t));
}

// The names of 31 characters, the long exponents and the colours without a simple value push the
// lines beyond 159 characters, so a reader with a short line buffer would cut them.
TEST_F(Levels, RoundTripKeepsValuesFlagsLinesAndFillsEvenOnLongLines)
{
  vkc::LINEITEM style;
  std::strcpy(style.name, "A dash style of thirty-one chrs");
  style.type = 3;
  style.count = 2;
  style.values[0] = 50;
  style.values[1] = 25;
  int styleIndex = lines.Add(style);
  vkc::PATITEM pattern;
  std::strcpy(pattern.name, "A fill pattern of thirty-one ch");
  // Rows alternate between 0x55 and 0xAA, a checkerboard.
  for (int r = 0; r < 8; ++r)
    pattern.rows[r] = WORD(0x55 << (r & 1));
  int patternIndex = fills.Add(pattern);
  ASSERT_GE(styleIndex, 0);
  ASSERT_GE(patternIndex, 0);

  CLevelTable t;
  ASSERT_TRUE(t.SetLevelCount(4));
  for (int i = 0; i < t.GetCount(); ++i) {
    t[i].value = -1.23456789012345E-100 / (i + 1);
    // Runs through 0 to 3, every combination of the two lowest bits.
    t[i].flags = WORD(i % 4);
    // The percentage and the count are not part of the file. They are set here so that the zeros
    // expected after loading mean something.
    t[i].percentage = 12.5;
    t[i].count = 7;
    vkc::InitLineBundle(&t[i].line, RGB(251, 252, 253 - i), vkc::LS_TABLE_BASE + styleIndex, -1);
    t[i].line.realWidth = 1.5e-05f;
    vkc::InitFillBundle(&t[i].fill, RGB(251, 252, 250 + i), RGB(123, 245, 167 + i), 1, SHORT(patternIndex),
                        1.25e-05, 1);
  }
  // Given without an extension: saving adds ".lvl", while the load below needs the full name.
  std::string path = (dir / "round").string();
  ASSERT_TRUE(t.SaveLvl(nullptr, path.c_str(), &lines, &fills));
  std::vector<std::string> written;
  {
    std::string text = ReadFile(path + ".lvl");
    ASSERT_EQ(0u, text.find("LVL2\r\n'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode FScale FType\r\n"));
    size_t longest = 0, start = 0;
    // Steps over both characters of each line end, so the length measured is that of the text
    // alone.
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
      longest = std::max(longest, at - start);
    EXPECT_GT(longest, 159u) << text;
  }
  CLevelTable back;
  ASSERT_TRUE(back.LoadLvl(nullptr, (path + ".lvl").c_str(), nullptr, nullptr, &lines, &fills))
      << (Messages().empty() ? "" : Messages()[0]);
  ASSERT_EQ(t.GetCount(), back.GetCount());
  for (int i = 0; i < t.GetCount(); ++i) {
    // The text holds fewer digits than a double, so the value is compared within a relative 1e-11.
    // At about 1e-100 an absolute tolerance would accept anything near zero.
    EXPECT_NEAR(t[i].value, back[i].value, std::fabs(t[i].value) * 1e-11);
    EXPECT_EQ(t[i].flags, back[i].flags);
    EXPECT_EQ(t[i].line.color, back[i].line.color);
    EXPECT_EQ(t[i].line.style, back[i].line.style);
    EXPECT_EQ(t[i].line.width, back[i].line.width);
    EXPECT_EQ(t[i].line.realWidth, back[i].line.realWidth);
    EXPECT_EQ(t[i].fill.fgColor, back[i].fill.fgColor);
    EXPECT_EQ(t[i].fill.bgColor, back[i].fill.bgColor);
    EXPECT_EQ(t[i].fill.pattern, back[i].fill.pattern);
    EXPECT_EQ(t[i].fill.bkMode, back[i].fill.bkMode);
    EXPECT_FLOAT_EQ(t[i].fill.scale, back[i].fill.scale);
    EXPECT_EQ(t[i].fill.cover, back[i].fill.cover);
    EXPECT_EQ(0.0, back[i].percentage);
    EXPECT_EQ(0, back[i].count);
  }
}

}  // namespace
