// Colour spectrum: colours at positions, node edits, the ".clr" file (hand-
// made fixtures and round trips), the ramp and the undoable assignment.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <thread>

#include "base/UndoEntries.h"
#include "base/tests/undo_test_support.h"
#include "testsupport/InternalError.h"
#include "thematic/ColorMap.h"
#include "thematic/SpectrumColors.h"
#include "spectrum_test_support.h"
#include "thematic_test_support.h"
#include "vazudur2/Gdi.h"

using namespace lxtest;

namespace {

// Tests the ColorMap from its nodes outward: the colour at a position, edits of the nodes,
// drawing, files and undo. Maps come from two sources: Make goes through CopyNodes, which refuses
// nodes that break the rules, while Stored goes through the archive, which takes them as they are.
// The lookups must therefore cope with both. File tests write into the fixture's directory and
// fetch the shown messages with Messages, which also empties the list, so a later check sees just
// what came after.
class Spectrum : public ThematicFixture {
 protected:
  // The texts of the messages shown so far, then forgets them.
  std::vector<std::string> Messages() { return TakeMessages(ui); }
  // The nodes must be in ascending order with the first at 0 and the last at 1, or CopyNodes
  // raises the internal error.
  static ColorMap Make(std::vector<ColorNode> nodes)
  {
    ColorMap m;
    m.CopyNodes(nodes.data(), int(nodes.size()));
    return m;
  }
};

// A spectrum as the archive leaves it: nodes taken as stored.
ColorMap Stored(std::vector<Node> nodes)
{
  Bytes b;
  PutSpectrum(b, 0, 1, 0, 1, nodes);
  ColorMap m;
  LoadBytes(b, [&](CArchive& ar) { m.Serialize(ar); });
  return m;
}

// Each channel is the left node's value plus the difference times the fraction, cut toward zero.
// Blue to red at 0.5 gives red 0 + 127 and blue 255 - 127 = 128. Positions outside 0 to 1 take the
// end colours, and NaN takes the first. Where two nodes share 0.5, the position itself gets the
// first one's colour, and 0.75 is mixed from the second: 200 + 27 = 227.
TEST_F(Spectrum, ColorsAtPositions)
{
  ColorMap fallback;
  fallback.SetTwoColors(0xFF0000, 0x0000FF);  // blue at 0, red at 1
  ColorMap step = Make({{0, RGB(0, 0, 0)}, {0.5, RGB(10, 20, 30)}, {0.5, RGB(200, 100, 50)}, {1, RGB(255, 255, 255)}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const ColorMap* map;
    double at;
    COLORREF expected;
  } cases[] = {
      {&fallback, 0.5, RGB(127, 0, 128)},
      {&fallback, -3, 0xFF0000},
      {&fallback, 7, 0x0000FF},
      {&fallback, 0, 0xFF0000},
      {&fallback, 1, 0x0000FF},
      {&fallback, nan, 0xFF0000},
      {&step, 0.5, RGB(10, 20, 30)},
      {&step, 0.25, RGB(5, 10, 15)},
      {&step, 0.75, RGB(227, 177, 152)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.map->GetColor(c.at)) << "at " << c.at;
}

TEST_F(Spectrum, ColorForValueUsesTheDataLimits)
{
  ColorMap m;
  m.InitTwoColor(RGB(0, 0, 0), RGB(200, 0, 0), 10, 20);
  EXPECT_EQ(10.0, m.refMin);
  EXPECT_EQ(20.0, m.refMax);
  EXPECT_EQ(0.5, m.GetRelativePosition(15));
  EXPECT_EQ(RGB(100, 0, 0), m.GetColorForValue(15));
  EXPECT_EQ(RGB(200, 0, 0), m.GetColorForValue(99));
  // Equal limits would divide by zero; the position is 0 for any value instead.
  m.dataMin = m.dataMax = 7;
  for (double v : {-1e9, 7.0, 3e5})
    EXPECT_EQ(0.0, m.GetRelativePosition(v));
}

// FindNode accepts a node within a small distance: 0.5004 finds the one at 0.5, 0.502 does not.
// Positions below 0 or above 1 find the end nodes. FindInterval gives the index of the node at the
// right end, so 0.3, between nodes 0 and 1, gives 1.
TEST_F(Spectrum, FindNodeAndSetNodeColor)
{
  ColorMap m = Make({{0, 1}, {0.5, 2}, {1, 3}});
  EXPECT_EQ(1, m.FindNode(0.5004));
  EXPECT_EQ(-1, m.FindNode(0.502));
  EXPECT_EQ(0, m.FindNode(-1));
  EXPECT_EQ(2, m.FindNode(1.5));
  EXPECT_EQ(1, m.FindInterval(0.3));
  EXPECT_EQ(2, m.FindInterval(0.6));

  ColorMap two;
  two.SetTwoColors(1, 2);
  // No node is near 0.25, so one is inserted in order. 0.0002 is near enough to the node at 0,
  // which gets the new colour and keeps its position; moving it would break the anchor at 0.
  two.SetNodeColor(0.25, 9);
  ASSERT_EQ(3, two.GetCount());
  EXPECT_EQ(0.25, two.GetNodes()[1].position);
  EXPECT_EQ(9u, two.GetNodes()[1].color);
  two.SetNodeColor(0.0002, 7);
  ASSERT_EQ(3, two.GetCount());
  EXPECT_EQ(7u, two.GetNodes()[0].color);
  EXPECT_EQ(0.0, two.GetNodes()[0].position);
}

TEST_F(Spectrum, NodesBreakingTheRulesAreTheInternalError)
{
  ColorMap m;
  m.SetTwoColors(1, 2);
  std::vector<std::vector<ColorNode>> bad = {
      {{0, 1}},
      {{0.1, 1}, {1, 2}},
      {{0, 1}, {0.9, 2}},
      {{0, 1}, {0.6, 2}, {0.4, 3}, {1, 4}},
  };
  // The count still being 2 shows that a refused list does not replace the old nodes.
  for (auto& nodes : bad) {
    EXPECT_TRUE(ThrowsInternalError([&] { m.CopyNodes(nodes.data(), int(nodes.size())); }));
    EXPECT_EQ(2, m.GetCount());
  }
}

// Spectra from a document (or the named table) that break the rules, read
// on a drawing thread as on the user-interface thread: never outside the
// nodes.
TEST_F(Spectrum, BrokenStoredSpectraStayInsideTheirNodes)
{
  ColorMap none = Stored({});
  ColorMap one = Stored({{0.3, RGB(1, 2, 3)}});
  ColorMap noAnchors = Stored({{0.2, RGB(10, 0, 0)}, {0.8, RGB(30, 0, 0)}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Asks every map at the same positions in the same order, so the two lists can be compared as a
  // whole. Each thread fills its own list and only reads the maps.
  auto probe = [&](std::vector<COLORREF>& out) {
    for (double x : {-1.0, 0.0, 0.1, 0.5, 0.9, 1.0, 2.0, nan}) {
      out.push_back(none.GetColor(x));
      out.push_back(one.GetColor(x));
      out.push_back(noAnchors.GetColor(x));
    }
  };
  std::vector<COLORREF> here, there;
  probe(here);
  std::thread drawing([&] { probe(there); });
  drawing.join();
  EXPECT_EQ(here, there);
  EXPECT_EQ(0u, none.GetColor(0.5));
  EXPECT_EQ(RGB(1, 2, 3), one.GetColor(0.9));
  EXPECT_EQ(RGB(10, 0, 0), noAnchors.GetColor(0.1));
  // (0.5 - 0.2) / 0.6 falls just short of a half in doubles: 10 + trunc(9.99...)
  EXPECT_EQ(RGB(19, 0, 0), noAnchors.GetColor(0.5));
  EXPECT_EQ(RGB(30, 0, 0), noAnchors.GetColor(0.9));
  EXPECT_EQ(-1, none.FindNode(0.5));
}

// The frame takes one pixel on each side. A width of 103 leaves 101 columns, numbered 0 to n = 103
// - 3 = 100, so the last column stands at 100 / 100 = 1 and shows the last colour exactly.
TEST_F(Spectrum, RampColumnsAreTheColoursAtTheirPositions)
{
  ColorMap m = Make({{0, RGB(0, 0, 255)}, {0.3, RGB(0, 255, 0)}, {1, RGB(255, 0, 0)}});
  Canvas c(110, 20);
  RECT r{2, 3, 105, 17};
  m.DrawSpectrum(c.dc, r);
  const int n = (r.right - r.left) - 3;
  for (int i = 0; i <= n; ++i)
    for (int y : {r.top + 1, (r.top + r.bottom) / 2, r.bottom - 2})
      ASSERT_EQ(m.GetColor(double(i) / n), c.At(r.left + 1 + i, y)) << "column " << i;
  for (int x = r.left; x < r.right; ++x) {
    EXPECT_EQ(0u, c.At(x, r.top));
    EXPECT_EQ(0u, c.At(x, r.bottom - 1));
  }
  EXPECT_EQ(0u, c.At(r.left, 8));
  EXPECT_EQ(0u, c.At(r.right - 1, 8));
  EXPECT_EQ(RGB(255, 255, 255), c.At(r.right, 8));  // nothing outside
}

// Inside the frame one column is left, so n is 3 - 3 = 0 and i / n has no value; the column must
// take the first colour.
TEST_F(Spectrum, RampThreePixelsWideDrawsTheFirstColour)
{
  ColorMap m = Make({{0, RGB(0, 0, 255)}, {1, RGB(255, 0, 0)}});
  Canvas c(10, 10);
  m.DrawSpectrum(c.dc, RECT{0, 0, 3, 10});
  EXPECT_EQ(RGB(0, 0, 255), c.At(1, 5));
  EXPECT_EQ(0u, c.At(0, 5));
  EXPECT_EQ(0u, c.At(2, 5));
  ColorMap empty;
  Canvas d(10, 10);
  empty.DrawSpectrum(d.dc, RECT{0, 0, 10, 10});
  EXPECT_EQ(RGB(255, 255, 255), d.At(0, 0));  // nothing without nodes
}

// --- ".clr" files ------------------------------------------------------------

TEST_F(Spectrum, ClrFixturesReadOrAreRefusedUntouched)
{
  struct Case {
    const char* text;
    bool ok;
    const char* message;  // "" for none; "%s" is the path
  } cases[] = {
      {"ColorMap 1 1\n0 255 0 0\n50 0 255 0\n100 0 0 255\n", true, ""},
      {"ColorMap 1 1\r\n0 255 0 0\r\n100 0 0 254.6\r\n", true, ""},
      {"ColorMap 1 1\r0 0 0 0\r100 1 1 1\r", true, ""},
      {"ColorMap 1 1\n0 255 0 0\n99.5 0 0 255\n", false, "Missing 0% or 100% anchor"},
      {"ColorMap 1 1\n0 255 0 0\n50 0 0 255.4\n100 0 0 255\n", false, "Bad format in line 3 of file %s"},
      {"ColorMap 2 1\n0 255 0 0\n100 0 0 255\n", false, "Unable to read newer file format"},
      {"ColorMap 1 2\n0 255 0 0\n100 0 0 255\n", false, "Bad format in line 1 of file %s"},
      {"ColorMap 1 1\n0 255 0 0\n60 1 1 1\n40 2 2 2\n100 0 0 255\n", false, "Line 4 is out of order"},
      {"Spectrum\n0 255 0 0\n", false, "'%s' is not a valid .clr file"},
      {"ColorMap 1 1\n0 255 0\n100 0 0 255\n", false, "Bad format in line 2 of file %s"},
      {"ColorMap 1 1\n-1 255 0 0\n100 0 0 255\n", false, "Bad format in line 2 of file %s"},
      {"ColorMap 1 1\n0 255 0 0\n", false, "Missing 0% or 100% anchor"},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string path = (dir / ("case" + std::to_string(k++) + ".clr")).string();
    WriteFile(path, c.text);
    ColorMap m;
    // Known colours and limits to start from: a good file replaces the nodes but not the limits 3
    // and 4, a refused one changes neither node count nor first colour.
    m.InitTwoColor(RGB(9, 9, 9), RGB(8, 8, 8), 3, 4);
    EXPECT_EQ(c.ok, m.LoadClr(nullptr, path.c_str(), -1)) << c.text;
    auto texts = Messages();
    if (c.ok) {
      EXPECT_TRUE(texts.empty()) << c.text;
      EXPECT_EQ(3.0, m.dataMin);  // limits stay
      EXPECT_EQ(4.0, m.refMax);
      continue;
    }
    std::string expected = c.message;
    if (auto at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, path);
    ASSERT_EQ(1u, texts.size()) << c.text;
    EXPECT_NE(std::string::npos, texts[0].find(expected)) << texts[0];
    ASSERT_EQ(2, m.GetCount());
    EXPECT_EQ(RGB(9, 9, 9), m.GetNodes()[0].color);
  }
}

TEST_F(Spectrum, ClrFixtureGivesItsNodes)
{
  std::string path = (dir / "three").string();  // ".clr" is added
  WriteFile(path + ".clr", "ColorMap 1 1\n  0.000000 255   0   0\n 50.000000   0 255   0\n100.000000   0   0 254.6\n");
  ColorMap m;
  ASSERT_TRUE(m.LoadClr(nullptr, path.c_str(), -1));
  ASSERT_EQ(3, m.GetCount());
  EXPECT_EQ(0.5, m.GetNodes()[1].position);
  EXPECT_EQ(RGB(0, 255, 0), m.GetNodes()[1].color);
  EXPECT_EQ(RGB(0, 0, 255), m.GetNodes()[2].color);
  EXPECT_FALSE(m.LoadClr(nullptr, (dir / "missing").c_str(), -1));
  auto texts = Messages();
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find("Unable to find " + (dir / "missing.clr").string()));
}

// 0.123456789 is 12.3456789 percent and is written as 12.345679. Six decimals of a percent are off
// by at most 0.0000005 percent, which is 5e-9 as a position, the tolerance used below.
TEST_F(Spectrum, ClrRoundTripKeepsSixDecimalsOfAPercent)
{
  ColorMap m = Make({{0, RGB(1, 2, 3)}, {0.123456789, RGB(255, 128, 0)}, {0.5, RGB(4, 5, 6)}, {1, RGB(7, 8, 9)}});
  std::string path = (dir / "round.clr").string();
  ASSERT_TRUE(m.SaveClr(nullptr, path.c_str(), -1, true));
  std::string text = ReadFile(path);
  EXPECT_EQ(0u, text.find("ColorMap 1 1\r\n    0.000000   1   2   3\r\n   12.345679 255 128   0\r\n"
                          "   50.000000   4   5   6\r\n  100.000000   7   8   9\r\n"))
      << text;
  ColorMap back;
  ASSERT_TRUE(back.LoadClr(nullptr, path.c_str(), -1));
  ASSERT_EQ(4, back.GetCount());
  EXPECT_NEAR(0.123456789, back.GetNodes()[1].position, 5e-9);
  EXPECT_EQ(RGB(255, 128, 0), back.GetNodes()[1].color);
  EXPECT_EQ(1.0, back.GetNodes()[3].position);
}

// A spectrum kept as a default (each new map stores its spectra) replaces
// its file only when the file holds something else.
TEST_F(Spectrum, AKeptDefaultReplacesItsFileOnlyWhenItDiffers)
{
  ColorMap m = Make({{0, RGB(1, 2, 3)}, {1, RGB(7, 8, 9)}});
  const std::string path = (dir / "kept.clr").string();
  // The inode tells whether the path still names the same file: it must stay equal when the same
  // spectrum is saved again, which comparing the text alone could not show. 0 stands for no file.
  auto inode = [&] {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(m.SaveClr(nullptr, path.c_str(), -1, true));
  const std::string first = ReadFile(path);
  const ino_t made = inode();
  ASSERT_NE(made, ino_t(0));
  ASSERT_TRUE(m.SaveClr(nullptr, path.c_str(), -1, true));
  EXPECT_EQ(inode(), made);
  EXPECT_EQ(ReadFile(path), first);

  ColorMap other = Make({{0, RGB(1, 2, 3)}, {1, RGB(70, 80, 90)}});
  ASSERT_TRUE(other.SaveClr(nullptr, path.c_str(), -1, true));
  const std::string second = ReadFile(path);
  EXPECT_NE(second, first);
  EXPECT_NE(second.find(" 70  80  90\r\n"), std::string::npos) << second;
  // a file cut short is written whole again
  std::filesystem::resize_file(path, second.size() / 2);
  ASSERT_TRUE(other.SaveClr(nullptr, path.c_str(), -1, true));
  EXPECT_EQ(ReadFile(path), second);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Spectrum, FailedClrWriteLeavesNoFileAndReports5014)
{
  ColorMap m;
  m.SetTwoColors(1, 2);
  std::string path = (dir / "big.clr").string();
  // a file-size limit below the file's size makes the write fail
  struct rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
  // the write fails with an error instead. Only the soft limit is lowered, so it can be raised
  // again afterwards.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  tiny.rlim_cur = 10;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tiny));
  bool written = m.SaveClr(nullptr, path.c_str(), -1, true);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Looks for leftovers under other names too, such as a partly written temporary file named after
  // the target.
  for (auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("big")) << e.path();
  auto texts = Messages();
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find("Unable to write " + path)) << texts[0];

  ColorMap none;
  EXPECT_TRUE(ThrowsInternalError([&] { none.SaveClr(nullptr, path.c_str(), -1, true); }));
}

// --- undo --------------------------------------------------------------------

class SpectrumUndo : public UndoFixture {};

// The assignment has to lie between BeginUndo and EndUndo to be recorded. Nodes and limits both
// differ, 2 nodes against 3 and dataMin 5 against -4, so undo must bring back the old array as
// well as the old numbers, and redo the new ones.
TEST_F(SpectrumUndo, AssignWithUndoComesBackWhole)
{
  ColorMap m;
  m.InitTwoColor(RGB(1, 1, 1), RGB(2, 2, 2), 5, 6);
  ColorMap other;
  ColorNode three[3] = {{0, 7}, {0.5, 8}, {1, 9}};
  other.CopyNodes(three, 3);
  other.dataMin = -4;
  other.refMax = 40;
  ASSERT_TRUE(BeginUndo(7326));
  m.AssignWithUndo(other);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_FALSE(m.Differs(other));
  EXPECT_EQ(-4.0, m.dataMin);
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(2, m.GetCount());
  EXPECT_EQ(RGB(2, 2, 2), m.GetNodes()[1].color);
  EXPECT_EQ(5.0, m.dataMin);
  EXPECT_EQ(6.0, m.refMax);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_FALSE(m.Differs(other));
}

}  // namespace
