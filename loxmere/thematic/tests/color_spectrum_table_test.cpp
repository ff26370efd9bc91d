// The named spectra table: ColorSpectrum.ini read from hand-made fixtures,
// written and read back, the adding operations, and a read that stopped at
// a bad entry never shortening the user's file.
#include <gtest/gtest.h>

#include "thematic/ColorSpectrumTable.h"
#include "spectrum_test_support.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Follows the named spectra from text into the table, out to a file and back. LoadIniText takes
// the text itself and a path for its messages, while LoadIni and WriteIni work on a real file.
// Names joins the entry names with bars, so content and order are compared as one string. Messages
// takes the reported texts out of the user interface stub, which keeps a message from one step
// from counting in the next.
class SpecTable : public ThematicFixture {
 protected:
  std::vector<std::string> Messages() { return TakeMessages(ui); }
  std::string Names(const CColorSpecTable& t)
  {
    std::string s;
    for (int i = 0; i < t.GetSize(); ++i)
      s += std::string(i ? "|" : "") + t.GetNamePtr(i);
    return s;
  }
};

// The layout is a header, a format number, then for each spectrum its name in brackets, its node
// count and one line per node. A node line gives a percentage and red, green and blue, so 50
// becomes position 0.5.
const char* kRainbow = "[ColorSpectrums]\n1\n[Rainbow]\n3\n0 255 0 0\n50 0 255 0\n100 0 0 255\n";

TEST_F(SpecTable, ReadsTheEntriesOfAFile)
{
  CColorSpecTable t;
  ASSERT_TRUE(t.LoadIniText(kRainbow, "x.ini"));
  ASSERT_EQ(1, t.GetSize());
  EXPECT_STREQ("Rainbow", t.GetNamePtr(0));
  const ColorMap& m = t.GetSpectrum(0);
  ASSERT_EQ(3, m.GetCount());
  EXPECT_EQ(0.5, m.GetNodes()[1].position);
  EXPECT_EQ(RGB(255, 0, 0), m.GetNodes()[0].color);
  EXPECT_EQ(RGB(0, 255, 0), m.GetNodes()[1].color);
  EXPECT_EQ(RGB(0, 0, 255), m.GetNodes()[2].color);
  EXPECT_EQ(0.0, m.dataMin);
  EXPECT_EQ(1.0, m.refMax);
}

TEST_F(SpecTable, FileCases)
{
  const std::string node2 = "2\n0 0 0 0\n100 255 255 255\n";
  // Differs from node2 only in the first red value. With equal nodes, Y would be taken for a twin
  // of X and left out.
  const std::string node2b = "2\n0 1 0 0\n100 255 255 255\n";
  // A name runs to the last bracket of its line, so [A]B] gives A]B, and it is cut after 29
  // characters. A spectrum equal to an earlier one is left out without a message, as Same is after
  // First.
  struct Case {
    std::string text;
    bool ok;
    std::string names;    // table afterwards
    std::string message;  // "" none; "%s" the path
  } cases[] = {
      {"[ColorSpectrums]\n1\n[A]B]\n" + node2, true, "A]B", ""},
      {"[ColorSpectrums]\n1\n[Blues] trailing\n" + node2, true, "Blues", ""},
      {"   [colorspectrums] more words\n1\n[X]\n" + node2, true, "X", ""},
      {"[ColorSpectrums]\n1\n\n; comment\n[X]\n" + node2 + "\nblank above\n[Y]\n" + node2b, true, "X|Y", ""},
      {"[ColorSpectrums]\n1\n[First]\n" + node2 + "[Same]\n" + node2, true, "First", ""},
      {"[ColorSpectrums]\n1\n[Long name of thirty or more characters]\n" + node2, true,
       "Long name of thirty or more c", ""},
      {"[ColorSpectrums]\n1\n[A]\nx\n0 0 0 0\n100 1 1 1\n", false, "", "Bad format in line 4 of file %s"},
      {"[ColorSpectrums]\n1\n[A]\n" + node2 + "[B]\n3\n0 0 0 0\n100 1 1 1\n", false, "A",
       "Bad format in line 10 of file %s"},
      {"[ColorSpectrums]\n1\n[A]\n3\n0 0 0 0\n60 0 0 0\n40 1 1 1\n", false, "", "Line 7 is out of order"},
      {"[ColorSpectrums]\n1\n[A]\n2\n0 0 0 0\n100 256 1 1\n", false, "", "Bad format in line 6 of file %s"},
      {"[ColorSpectrums]\n1\n[One]\n1\n0 0 0 0\n", false, "", "Missing 0% or 100% anchor"},
  };
  for (const Case& c : cases) {
    CColorSpecTable t;
    EXPECT_EQ(c.ok, t.LoadIniText(c.text, "/p/ColorSpectrum.ini")) << c.text;
    EXPECT_EQ(c.names, Names(t)) << c.text;
    auto texts = Messages();
    if (c.message.empty()) {
      EXPECT_TRUE(texts.empty()) << c.text;
      continue;
    }
    std::string expected = c.message;
    if (auto at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, "/p/ColorSpectrum.ini");
    ASSERT_EQ(1u, texts.size()) << c.text;
    EXPECT_NE(std::string::npos, texts[0].find(expected)) << texts[0];
  }
}

TEST_F(SpecTable, BadHeadersLeaveTheTableAsItWas)
{
  const char* bad[][2] = {
      {"[ColorSpectrums]\n2\n[A]\n2\n0 0 0 0\n100 1 1 1\n", "Unable to read newer file format"},
      {"[Spectra]\n1\n", "'/p/c.ini' is not a valid .ini file"},
      {"[ColorSpectrums]\nx\n", "'/p/c.ini' is not a valid .ini file"},
  };
  for (auto& b : bad) {
    CColorSpecTable t;
    // The table is filled first, so that one left alone can be told from one that was cleared. A
    // bad header must not touch the old contents, unlike a bad entry, where the entries before it
    // are taken.
    ASSERT_TRUE(t.LoadIniText(kRainbow, "x"));
    EXPECT_FALSE(t.LoadIniText(b[0], "/p/c.ini"));
    EXPECT_EQ("Rainbow", Names(t));
    auto texts = Messages();
    ASSERT_EQ(1u, texts.size());
    EXPECT_NE(std::string::npos, texts[0].find(b[1])) << texts[0];
  }
}

TEST_F(SpecTable, WriteAndReadBack)
{
  CColorSpecTable t;
  ASSERT_TRUE(t.LoadIniText(kRainbow, "x"));
  NamedColorMap e;
  e.SetName("Odd");
  // One third has no exact decimal form, so this position shows how much precision the written
  // file keeps.
  ColorNode nodes[3] = {{0, RGB(1, 2, 3)}, {0.3333333333, RGB(4, 5, 6)}, {1, RGB(7, 8, 9)}};
  e.spectrum.CopyNodes(nodes, 3);
  ASSERT_EQ(1, t.AddSpectrum(false, e, false));
  std::string path = (dir / "ColorSpectrum.ini").string();
  ASSERT_TRUE(t.WriteIni(path.c_str()));
  // Position 0 means that the file begins with exactly this text, including its line ends and
  // column widths.
  EXPECT_EQ(0u, ReadFile(path).find("[ColorSpectrums]\r\n1\r\n[Rainbow]\r\n3\r\n    0.000000 255   0   0\r\n"));
  CColorSpecTable back;
  ASSERT_TRUE(back.LoadIni(path.c_str()));
  EXPECT_EQ("Rainbow|Odd", Names(back));
  // With six decimals the percentage is written as 33.333333. Reading it back is off by about
  // 3.3e-9, inside the 5e-9 allowed.
  EXPECT_NEAR(0.3333333333, back.GetSpectrum(1).GetNodes()[1].position, 5e-9);
  EXPECT_EQ(RGB(4, 5, 6), back.GetSpectrum(1).GetNodes()[1].color);
}

TEST_F(SpecTable, AddingAvoidsTwinsAndSameNames)
{
  CColorSpecTable t;
  for (int i = 0; i < 4; ++i) {
    NamedColorMap e;
    e.SetName(("E" + std::to_string(i)).c_str());
    // The red value of the first node follows i, which makes four different spectra.
    e.spectrum.SetTwoColors(RGB(i, 0, 0), RGB(0, 0, 255));
    ASSERT_EQ(i, t.AddSpectrum(true, e, false));
  }
  NamedColorMap twin;
  twin.SetName("Twin");
  twin.spectrum.SetTwoColors(RGB(3, 0, 0), RGB(0, 0, 255));
  twin.spectrum.dataMin = 40;  // data limits are not compared
  // The twin has the nodes of E3. With true as first argument the call quietly returns that
  // entry's index; with false it reports the twin and returns -1. The table stays at four entries
  // either way.
  EXPECT_EQ(3, t.AddSpectrum(true, twin, false));
  EXPECT_EQ(4, t.GetSize());
  EXPECT_EQ(-1, t.AddSpectrum(false, twin, false));
  auto texts = Messages();
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find("Same color spectrum already exists in the table: E3"));
  NamedColorMap named;
  // Names are compared without regard to case, so e1 collides with E1 at index 1.
  named.SetName("e1");
  named.spectrum.SetTwoColors(RGB(9, 9, 9), 0);
  EXPECT_EQ(-1, t.AddSpectrum(false, named, false));
  texts = Messages();
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find("Please use a different name."));
  EXPECT_EQ(1, t.Find(named, CColorSpecTable::FIND_NAME));
  // With both flags, name and spectrum must match in the same entry. E1 has the name but other
  // colours, so nothing is found.
  EXPECT_EQ(-1, t.Find(named, CColorSpecTable::FIND_NAME | CColorSpecTable::FIND_SPECTRUM));
  // Replacing entry 2 would create a second copy of the spectrum in entry 3, so it is refused.
  EXPECT_EQ(-1, t.ReplaceAt(2, twin));
  // Passes when ReplaceAt returns -1.
  EXPECT_EQ(0, t.ReplaceAt(0, named) == -1 ? 0 : 1);  // same name at index 1
  // Clears what the refused replacements reported.
  Messages();
  named.SetName("New");
  // The new name is unique, so the same spectrum is now accepted in place of entry 0.
  EXPECT_EQ(0, t.ReplaceAt(0, named));
  EXPECT_STREQ("New", t.GetNamePtr(0));
  EXPECT_NE(nullptr, t.LoadByName("new"));
  EXPECT_EQ(nullptr, t.LoadByName("none"));
}

// A read that stopped at a bad entry keeps the lines it could not take:
// writing the table (Yes to "Make color spectrum table changes
// permanent?") puts them back after the table, so the file never shrinks.
TEST_F(SpecTable, SavingAfterAStoppedReadKeepsTheUnreadEntries)
{
  std::string path = (dir / "ColorSpectrum.ini").string();
  // The red value 300 in Bad is out of range and stops the read. Later is well formed but comes
  // after it, so it is not read either.
  const std::string original =
      "[ColorSpectrums]\r\n1\r\n[Good]\r\n2\r\n0 0 0 0\r\n100 1 1 1\r\n"
      "[Bad]\r\n2\r\n0 0 0 0\r\n100 300 1 1\r\n[Later]\r\n2\r\n0 5 5 5\r\n100 6 6 6\r\n";
  WriteFile(path, original);
  CColorSpecTable t;
  EXPECT_FALSE(t.LoadIni(path.c_str()));
  Messages();
  EXPECT_EQ("Good", Names(t));
  EXPECT_TRUE(t.HasUnreadEntries());
  NamedColorMap e;
  e.SetName("Added");
  e.spectrum.SetTwoColors(RGB(50, 50, 50), RGB(60, 60, 60));
  ASSERT_EQ(1, t.AddSpectrum(false, e, false));
  // This overwrites the file that was read, so the unread lines can only come from what the table
  // kept of them.
  ASSERT_TRUE(t.WriteIni(path.c_str()));
  std::string written = ReadFile(path);
  EXPECT_GE(written.size(), original.size());
  EXPECT_NE(std::string::npos, written.find("[Bad]\r\n2\r\n0 0 0 0\r\n100 300 1 1\r\n[Later]\r\n2\r\n0 5 5 5\r\n100 6 6 6\r\n"));
  // the entries it could read come back, in order, with the new one
  CColorSpecTable again;
  // Still false, because the bad entry that was put back stops this read too. Added was written
  // ahead of it and is therefore read.
  EXPECT_FALSE(again.LoadIni(path.c_str()));
  EXPECT_EQ("Good|Added", Names(again));
}

TEST_F(SpecTable, IndexesOutsideTheTableAreTheInternalError)
{
  CColorSpecTable t;
  NamedColorMap e;
  // The table is empty, so even index 0 lies outside it.
  EXPECT_TRUE(ThrowsInternalError([&] { t.GetEntry(0, e); }));
  EXPECT_TRUE(ThrowsInternalError([&] { t.RemoveAt(-1); }));
  EXPECT_TRUE(ThrowsInternalError([&] { t.InsertSpectrum(-1, e, true); }));
}

}  // namespace
