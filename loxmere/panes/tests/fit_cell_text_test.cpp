// Texts shortened to fit a grid cell: the longest start of the text with
// "..." after it that fits, cut between characters, whatever the length.
#include <gtest/gtest.h>

#include <string>

#include "afx/Wnd.h"
#include "panes/PaneSupport.h"
#include "panes/tests/panes_test_support.h"
#include "view/DrawingContexts.h"

namespace {

double WidthOf(CGDC& dc, const std::string& text)
{
  double cx = 0, cy = 0;
  dc.GetTextExtent(text.c_str(), &cx, &cy);
  return cx;
}

// The byte length of the first character of the text.
size_t FirstCharacter(const std::string& s)
{
  size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
    ++n;
  return n;
}

TEST(FitCellText, TheLongestStartThatFitsWithItsEllipsis)
{
  AfxEnsureWindowSystem();
  panetest::PaintedPicture picture(400, 40);
  CHdcGDC dc(picture.Dc());
  ASSERT_TRUE(dc.GetHGDC());
  SetupTreeFont(dc, false);
  std::string accents;
  for (int i = 0; i < 20000; ++i)
    accents += "\xc3\xa9\xe2\x82\xac";  // e acute, the euro sign
  struct Case {
    std::string text;
    int width;
  } cases[] = {
      {"Ohio", 200},
      {std::string(70002, 'W'), 150},  // a long attribute text
      {"Name " + std::string(5000, 'i') + " end", 90},
      {accents, 120},
      {std::string(300, 'M'), 2},  // not even one character
  };
  for (const Case& c : cases) {
    const std::string shown = FitCellText(dc, CString(c.text.c_str()), c.width).GetString();
    if (WidthOf(dc, c.text) <= c.width) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    ASSERT_GE(shown.size(), 3u);
    ASSERT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string start = shown.substr(0, shown.size() - 3);
    ASSERT_EQ(c.text.compare(0, start.size(), start), 0) << c.width;
    if (!start.empty()) {
      EXPECT_LE(WidthOf(dc, shown), c.width);
    }
    // never inside a character, and one character more would not fit
    ASSERT_LT(start.size(), c.text.size());
    EXPECT_NE(static_cast<unsigned char>(c.text[start.size()]) & 0xC0, 0x80) << c.width;
    const std::string more = c.text.substr(0, start.size() + FirstCharacter(c.text.substr(start.size())));
    EXPECT_GT(WidthOf(dc, more + "..."), c.width) << c.width;
  }
}

}  // namespace
