// Tool-bar button images: every button of the program's eight tool bars has
// its own 16 x 15 image, and the art text reader rejects damaged text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ToolBarArt.h"

namespace {

// Checks the button pictures from two sides: by looking up single commands with
// GetToolBarButtonImage, and by running ParseToolBarArt over whole texts. Bars() is the hand-kept
// list both sides are measured against, and AllButtons() flattens it into a set. The built-in text
// must yield precisely that set, so a button added or removed means changing the list and the art
// together. The reader's own cases put kPalette before small images made with Rows(), and that
// fixes the line numbers expected in the error texts.
struct Bar {
  const char* name;
  std::vector<UINT> buttons;  // separators left out
};

// The buttons of the tool-bar resources 160-166 and 188, in order.
const std::vector<Bar>& Bars()
{
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for the callers' loops.
  static const std::vector<Bar> bars = {
      {"Standard", {57600, 57601, 57603, 57635, 57634, 57637, 57607, 57643, 57644, 57669}},
      {"Drawings", {1056, 1051, 1054, 1052, 1053, 1055, 1057, 1058, 1059, 1060, 1061, 1115, 1133, 1204}},
      {"New Boundaries", {1111, 1116, 1118, 1104, 1103, 1167, 1166, 1190, 1191, 1192, 1194, 1193}},
      {"Map", {1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094}},
      {"Map Accessories", {1136, 1195, 1198, 1206, 1197, 1244, 1098, 1096}},
      {"View", {1050, 1030, 1029, 1025, 1026, 1027, 1021, 1028, 1031, 1268, 1046}},
      {"Data", {1003, 1000, 1001, 1072, 1073, 1300, 1302, 1301, 1303, 1305, 1304}},
      {"Find", {1161, 1019, 1020}},
  };
  return bars;
}

// Merges the bars into one ascending set; a command that stood on two bars would count once.
std::set<UINT> AllButtons()
{
  std::set<UINT> all;
  for (const Bar& bar : Bars())
    all.insert(bar.buttons.begin(), bar.buttons.end());
  return all;
}

TEST(ToolBarArt, EveryButtonHasAFlatImageWithOutlineAndBackground)
{
  for (const Bar& bar : Bars()) {
    for (UINT id : bar.buttons) {
      SCOPED_TRACE(std::string(bar.name) + " " + std::to_string(id));
      ToolBarImage img;
      ASSERT_TRUE(GetToolBarButtonImage(id, img));
      EXPECT_EQ(img.width, 16);
      EXPECT_EQ(img.height, 15);
      // Checked with ASSERT because the pixel counts below mean nothing for an image of another
      // size; 16 x 15 gives 240 pixels.
      ASSERT_EQ(img.argb.size(), 16u * 15u);
      int opaque = 0, clear = 0;
      for (uint32_t p : img.argb) {
        // Alpha is the top byte of an ARGB pixel. Built-in images use only 0 or 0xFF, although the
        // reader itself also accepts values between, such as the 0x80 of the test palette.
        uint32_t alpha = p >> 24;
        EXPECT_TRUE(alpha == 0 || alpha == 0xFF) << std::hex << p;
        opaque += alpha == 0xFF;
        clear += alpha == 0;
      }
      // Something is drawn, and the tool bar shows through somewhere.
      EXPECT_GE(opaque, 16);
      EXPECT_GE(clear, 1);
    }
  }
}

TEST(ToolBarArt, NoTwoButtonsShareAnImage)
{
  // Keyed by the whole pixel vector, so two images collide only when all their pixels agree.
  std::map<std::vector<uint32_t>, UINT> owner;
  for (UINT id : AllButtons()) {
    ToolBarImage img;
    ASSERT_TRUE(GetToolBarButtonImage(id, img)) << id;
    // emplace leaves an existing entry alone, so on a collision it->second is still the first
    // command with that picture and the message can name both.
    auto [it, fresh] = owner.emplace(img.argb, id);
    EXPECT_TRUE(fresh) << id << " has the image of " << it->second;
  }
  // The bars hold 10 + 14 + 12 + 15 + 8 + 11 + 11 + 3 = 84 buttons. The total also fails if a
  // command is listed twice in Bars(), since the set would then be smaller.
  EXPECT_EQ(owner.size(), 84u);
}

TEST(ToolBarArt, SeparatorsAndOtherCommandsHaveNoImage)
{
  // separator, commands of menus only, the tool bars' own toggle commands, out of range
  for (UINT id : {0u, 1u, 57602u, 57632u, 1013u, 1180u, 1208u, 1220u, 65535u, 70000u}) {
    ToolBarImage img;
    EXPECT_FALSE(GetToolBarButtonImage(id, img)) << id;
  }
}

TEST(ToolBarArt, BuiltInTextReadsCleanlyAndHoldsExactlyTheButtons)
{
  std::vector<ToolBarArtImage> images;
  std::string error;
  ASSERT_TRUE(ParseToolBarArt(GetToolBarArtText(), images, error)) << error;
  EXPECT_EQ(error, "");
  std::set<UINT> commands;
  for (const ToolBarArtImage& img : images)
    commands.insert(img.commands.begin(), img.commands.end());
  // Equality of the sets catches both a button without art and art for a command that is on no
  // bar.
  EXPECT_EQ(commands, AllButtons());
}

// A small palette and images for the reader's own cases.
const char kPalette[] =
    "# test palette\n"
    "colour . 00000000  clear\n"
    "colour K FF102030  dark\n"
    "colour r 80FF0000\n";

// Builds an image body: the given first row, then clear rows up to count. The first row is written
// even for a count of 0 or 1, so Rows("....", 0) is a single line.
std::string Rows(const std::string& first, int count = 15)
{
  std::string s = first + "\n";
  for (int i = 1; i < count; ++i)
    s += "................\n";
  return s;
}

TEST(ToolBarArt, ReadsPixelsRowByRowWithEveryLineBreak)
{
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(eol[0] == '\r' ? (eol[1] ? "CR LF" : "CR") : "LF");
    // Besides the line breaks this covers a name after the commands, blanks at the end of a line,
    // and comments and empty lines between images.
    std::string text = std::string(kPalette) + "\nimage 10 11 Two commands  \n" + Rows("K..............r") +
                       "# between images\n\nimage 12\n" + Rows("................", 14) + "r..............K  \n";
    // The text is written with LF and each one is replaced by the break under test, so the three
    // runs differ in nothing else.
    std::string converted;
    for (char ch : text)
      converted += ch == '\n' ? std::string(eol) : std::string(1, ch);
    std::vector<ToolBarArtImage> images;
    std::string error;
    ASSERT_TRUE(ParseToolBarArt(converted, images, error)) << error;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].commands, (std::vector<UINT>{10, 11}));
    EXPECT_EQ(images[1].commands, (std::vector<UINT>{12}));
    const std::vector<uint32_t>& a = images[0].image.argb;
    ASSERT_EQ(a.size(), 240u);
    EXPECT_EQ(a[0], 0xFF102030u);
    EXPECT_EQ(a[15], 0x80FF0000u);
    // Index 16 is the first pixel of the second row; a line break counted as a pixel would shift
    // it.
    EXPECT_EQ(a[16], 0u);
    const std::vector<uint32_t>& b = images[1].image.argb;
    ASSERT_EQ(b.size(), 240u);
    EXPECT_EQ(b[14 * 16], 0x80FF0000u);   // first pixel of the last row
    EXPECT_EQ(b[239], 0xFF102030u);       // last pixel
    EXPECT_EQ(b[13 * 16 + 15], 0u);
  }
}

TEST(ToolBarArt, DamagedTextIsRefusedWithItsLine)
{
  const std::string good = Rows("K...............");
  struct Case {
    const char* what;
    std::string body;  // follows the 4 palette lines
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"row too short", "image 5\nK..............\n" + Rows("................", 14),
       "line 6: row 1 of image 5 is 15 pixels wide, expected 16"},
      {"row too long", "image 5\n" + Rows("................", 3) + "K................\n" + Rows("....", 0),
       "line 9: row 4 of image 5 is 17 pixels wide, expected 16"},
      {"rows missing at the end", "image 5\n" + Rows("................", 14),
       "line 5: image 5 has 14 rows, expected 15"},
      {"rows missing before the next image", "image 5\n" + Rows("................", 3) + "image 6\n" + good,
       "line 9: image 5 has 3 rows, expected 15"},
      {"a row too many", "image 5\n" + good + "K...............\n",
       "line 21: unexpected text \"K...............\""},
      {"unknown palette character", "image 5\n" + Rows("......x.........", 1) + Rows("................", 14),
       "line 6: unknown colour 'x' in image 5"},
      {"colour value too short", "colour z FF12345\n", "line 5: colour value \"FF12345\" is not 8 hex digits"},
      {"colour value not hex", "colour z FF12345G\n", "line 5: colour value \"FF12345G\" is not 8 hex digits"},
      {"colour without value", "colour z\n", "line 5: a colour needs a character and a value"},
      {"colour of two characters", "colour zz FF000000\n", "line 5: a colour is one character"},
      {"comment character as colour", "colour # FF000000\n", "line 5: a colour is one character"},
      {"colour defined twice", "colour K FF000000\n", "line 5: colour 'K' is defined twice"},
      {"image without command", "image Name only\n" + good, "line 5: an image needs at least one command"},
      {"command zero", "image 0\n" + good, "line 5: command \"0\" is out of range"},
      {"command too large", "image 65536\n" + good, "line 5: command \"65536\" is out of range"},
      {"command given twice", "image 7\n" + good + "image 8 7\n" + good,
       "line 21: command 7 already has the image of line 5"},
      {"stray text", "frame 7\n", "line 5: unexpected text \"frame 7\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ToolBarArtImage> images;
    std::string error;
    EXPECT_FALSE(ParseToolBarArt(std::string(kPalette) + c.body, images, error));
    // Compares only the beginning of the message, so the reader may add more text after the
    // expected part.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
  }
}

// A caller can't take a filled vector as success: image 3 is complete and stays, image 4 fails at
// its two-pixel row and is not added, and the result is still false.
TEST(ToolBarArt, ImagesBeforeAnErrorAreKept)
{
  std::vector<ToolBarArtImage> images;
  std::string error;
  std::string text = std::string(kPalette) + "image 3\n" + Rows("K...............") + "image 4\nKK\n";
  EXPECT_FALSE(ParseToolBarArt(text, images, error));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].commands, (std::vector<UINT>{3}));
}

}  // namespace
