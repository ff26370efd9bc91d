/*
 * Pins the exact text that line, fill, font, marker, label format and line end records are written
 * as, and what reading that text gives back. Most tests fill a record, write it, compare the
 * string and parse it into a second record; the others feed in bad text and check that the call
 * fails and the target keeps its old values. Tables are local to each test, except where the
 * global line style table and the global font table are used, and entries added to those outlive
 * the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VoDivUze3/TextForms.h"

using namespace vkc;

namespace {

// Builds a table entry with one dash value, so count has to stay 1 to agree with values. The name
// is copied with strcpy and must fit it.name together with its terminator. An empty name is
// allowed and gives an unnamed entry.
LINEITEM NamedLine(const char* name, LONG dash) {
  LINEITEM it;
  std::strcpy(it.name, name);
  it.type = 3;
  it.count = 1;
  it.values[0] = dash;
  return it;
}

// A null table is enough here because both the colour and the style are built in. The string fixes
// the layout: colour and style in quotes, the width bare.
TEST(LineText, RoundTripOfBuiltInStyles) {
  LINEBUNDLE a;
  InitLineBundle(&a, RGB(255, 0, 0), LS_DASHDOT, 15);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(LineBundleToAscii(nullptr, &a, buf));
  EXPECT_STREQ("\"Red\" \"Dash Dot\" 15", buf);
  LINEBUNDLE b;
  ASSERT_TRUE(AsciiToLineBundle(nullptr, buf, &b));
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.style, b.style);
  EXPECT_EQ(a.width, b.width);
}

// A width of -1 announces a fourth number, the real width, here 2.5. A colour without a name is
// spelled by its components, so RGB(1, 2, 3) becomes "R1 G2 B3".
TEST(LineText, RealWidthFollowsWidthMinusOne) {
  LINEBUNDLE a;
  InitLineBundle(&a, RGB(1, 2, 3), LS_INVISIBLE, -1);
  a.realWidth = 2.5f;
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(LineBundleToAscii(nullptr, &a, buf));
  EXPECT_STREQ("\"R1 G2 B3\" \"Invisible\" -1 2.5", buf);
  LINEBUNDLE b;
  ASSERT_TRUE(AsciiToLineBundle(nullptr, buf, &b));
  EXPECT_EQ(2.5f, b.realWidth);
  EXPECT_EQ(-1, b.width);
  // With width -1 the real width is required, so the same text without a fourth number fails.
  EXPECT_FALSE(AsciiToLineBundle(nullptr, "\"Black\" \"Solid\" -1", &b));
}

// Leading and repeated blanks are skipped and letter case is ignored for both colour and style
// names.
TEST(LineText, KeywordsWithoutCase) {
  LINEBUNDLE b;
  ASSERT_TRUE(AsciiToLineBundle(nullptr, "  \"bLaCk\"   \"dash dot dot\" 3", &b));
  EXPECT_EQ(LS_DASHDOTDOT, b.style);
  EXPECT_EQ(RGB(0, 0, 0), b.color);
}

TEST(LineText, TableStylesGoByNameAndAreAddedToTheTable) {
  CLineStyleTable catalogue;  // stands in for nothing: the global one is used
  // The name is put in the global table only, so the parse below can find it there and must copy
  // it into doc.
  GetGlobalLineStyleTable().Add(NamedLine("Railway", 40));
  CLineStyleTable doc;
  doc.Add(NamedLine("Fence", 20));
  LINEBUNDLE b;
  ASSERT_TRUE(AsciiToLineBundle(&doc, "\"Blue\" \"railway\" 0", &b));
  // Fence holds index 0 of doc, so the copied Railway entry gets index 1 and the style number is
  // LS_TABLE_BASE + 1.
  EXPECT_EQ(LS_TABLE_BASE + 1, b.style);
  EXPECT_EQ(2, doc.GetCount());
  // written back by its name, read back to the same entry without growing
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(LineBundleToAscii(&doc, &b, buf));
  // The spelling is that of the table entry, not the lower-case one that was parsed.
  EXPECT_STREQ("\"Blue\" \"Railway\" 0", buf);
  LINEBUNDLE c;
  ASSERT_TRUE(AsciiToLineBundle(&doc, buf, &c));
  EXPECT_EQ(b.style, c.style);
  EXPECT_EQ(2, doc.GetCount());
  // without a table only the built-in styles can be named
  EXPECT_FALSE(LineBundleToAscii(nullptr, &b, buf));
  // A refused write empties the buffer, so the text of the earlier successful call is gone.
  EXPECT_STREQ("", buf);
  EXPECT_FALSE(AsciiToLineBundle(nullptr, "\"Blue\" \"Railway\" 0", &c));
}

// An entry with an empty name is written as "Style" and its index, counted from LS_TABLE_BASE.
// Index 1 is refused at the end because doc holds a single entry.
TEST(LineText, UnnamedTableEntriesGoByIndex) {
  CLineStyleTable doc;
  doc.Add(NamedLine("", 7));
  LINEBUNDLE a;
  InitLineBundle(&a, 0, LS_TABLE_BASE, 0);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(LineBundleToAscii(&doc, &a, buf));
  EXPECT_STREQ("\"Black\" \"Style 0\" 0", buf);
  LINEBUNDLE b;
  ASSERT_TRUE(AsciiToLineBundle(&doc, buf, &b));
  EXPECT_EQ(LS_TABLE_BASE, b.style);
  EXPECT_FALSE(AsciiToLineBundle(&doc, "\"Black\" \"Style 1\" 0", &b));
}

// The cases cover missing parts, a width that is no number, unknown names, an unclosed quote and a
// width past 16 bits. In the last one colour and style are valid, so a parser that stored fields
// as it went would show up in the checks after the call.
TEST(LineText, BadTextLeavesTheRecordAsItWas) {
  LINEBUNDLE b;
  InitLineBundle(&b, RGB(9, 9, 9), 2, 7);
  const char* bad[] = {"",
                       "junk",
                       "\"Black\"",
                       "\"Black\" \"Solid\"",
                       "\"Black\" \"Solid\" x",
                       "\"Nocolour\" \"Solid\" 1",
                       "\"Black\" \"Wiggly\" 1",
                       "\"Black \"Solid\" 1",
                       "\"Black\" \"Solid\" 70000"};
  for (const char* text : bad) {
    EXPECT_FALSE(AsciiToLineBundle(nullptr, text, &b)) << text;
    EXPECT_EQ(RGB(9, 9, 9), b.color);
    EXPECT_EQ(2, b.style);
    EXPECT_EQ(7, b.width);
  }
}

// The quoted colour "R1 G2 B3" alone takes 10 characters, which leaves no room for the terminator.
// The result must be an empty string, not a cut one.
TEST(LineText, ShortBufferIsRefused) {
  LINEBUNDLE a;
  InitLineBundle(&a, RGB(1, 2, 3), 0, 0);
  char buf[10];
  EXPECT_FALSE(LineBundleToAscii(nullptr, &a, buf, sizeof buf));
  EXPECT_STREQ("", buf);
}

// Built-in patterns go by name, while an unnamed table pattern carries its rows in the text, so it
// can be rebuilt in another table.
TEST(FillText, RoundTripOfBuiltInAndTablePatterns) {
  CFillPatternTable doc;
  FILLBUNDLE a;
  InitFillBundle(&a, RGB(230, 230, 230), RGB(255, 255, 255), 2, FP_CROSS, 1.5, 2);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(FillBundleToAscii(&doc, &a, buf));
  EXPECT_STREQ("\"R230 G230 B230\" \"White\" \"Cross\" 2 1.5 2", buf);
  FILLBUNDLE b;
  ASSERT_TRUE(AsciiToFillBundle(&doc, buf, &b));
  EXPECT_EQ(a.fgColor, b.fgColor);
  EXPECT_EQ(a.pattern, b.pattern);
  EXPECT_EQ(1.5f, b.scale);

  PATITEM p;
  // The rows run 0x00, 0x11 up to 0x77, and each is written as four hex digits: 0000, 0011 and so
  // on, 32 digits in all.
  for (int i = 0; i < 8; ++i) p.rows[i] = static_cast<WORD>(0x11 * i);
  a.pattern = static_cast<SHORT>(doc.Add(p));
  ASSERT_TRUE(FillBundleToAscii(&doc, &a, buf));
  EXPECT_STREQ("\"R230 G230 B230\" \"White\" \"#P00000011002200330044005500660077\" 2 1.5 2", buf);
  CFillPatternTable other;
  // This entry takes index 0 first, so the parsed pattern has to land at 1 and its index cannot
  // simply be the one it had in doc.
  other.Add(PATITEM());
  ASSERT_TRUE(AsciiToFillBundle(&other, buf, &b));
  EXPECT_EQ(1, b.pattern);  // added to the other table
  PATITEM q;
  ASSERT_TRUE(other.Get(1, &q));
  EXPECT_TRUE(q.SameAs(p));
}

// The letter after # tells the pattern type: V for PAT_VECTOR, P for the default type in the test
// above. Hex letters are upper case.
TEST(FillText, UnnamedPatternRowsAreSpelledInHex) {
  CFillPatternTable doc;
  PATITEM p;
  p.type = PAT_VECTOR;
  for (int i = 0; i < 8; ++i) p.rows[i] = static_cast<WORD>(0xA0 + i);
  FILLBUNDLE a;
  InitFillBundle(&a, 0, 0, 1, doc.Add(p), 1, 2);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(FillBundleToAscii(&doc, &a, buf));
  EXPECT_STREQ("\"Black\" \"Black\" \"#V00A000A100A200A300A400A500A600A7\" 1 1 2", buf);
}

// The cases are a missing last number, an unknown pattern name, a row string with 2 digits instead
// of 32, a scale that is not finite and an unknown background colour. The odd start values 5 and
// -3 show that nothing was stored.
TEST(FillText, BadTextIsRefused) {
  FILLBUNDLE b;
  InitFillBundle(&b, 5, 6, 1, -3, 2.0, 1);
  const char* bad[] = {"\"Black\" \"White\" \"Solid\" 2 1",
                       "\"Black\" \"White\" \"Tartan\" 2 1 2",
                       "\"Black\" \"White\" \"#P00\" 2 1 2",
                       "\"Black\" \"White\" \"Solid\" 2 nan 2",
                       "\"Black\" \"Nowhere\" \"Solid\" 2 1 2"};
  for (const char* text : bad) EXPECT_FALSE(AsciiToFillBundle(nullptr, text, &b)) << text;
  EXPECT_EQ(5u, b.fgColor);
  EXPECT_EQ(-3, b.pattern);
  EXPECT_TRUE(AsciiToFillBundle(nullptr, "\"black\" \"white\" \"NONE\" 2 1 2", &b));
  EXPECT_EQ(FP_NONE, b.pattern);
}

TEST(FontText, BoldCentredTenAndAHalfPoint) {
  CFontTable doc;
  FONTITEM arial;
  std::strcpy(arial.face, "Arial");
  arial.pitchFamily = 34;
  ASSERT_EQ(0, doc.Add(arial));
  FONTBUNDLE a;
  a.font = 0;
  // The flags travel as one decimal number, so bold together with 1 reads 17 in the text.
  a.flags = FONT_BOLD | 1;
  a.height = 10.5;
  a.color = RGB(0, 0, 0);
  a.bkColor = RGB(255, 255, 255);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(FontBundleToText(&doc, &a, buf));
  EXPECT_STREQ("\"Arial\" \"Black\" \"White\" 17 10.5", buf);

  FONTBUNDLE b;
  // Set to a non-zero value so that the check below proves the parse clears the field.
  b.reserved = 99;
  ASSERT_TRUE(TextToFontBundle(&doc, "\"ARIAL\" \"black\" \"white\" 17 10.5", &b));
  EXPECT_EQ(0, b.font);  // the existing entry, whatever the case of the face
  EXPECT_EQ(17, b.flags);
  EXPECT_EQ(10.5, b.height);
  EXPECT_EQ(0u, b.reserved);
  EXPECT_EQ(1, doc.GetCount());
}

// The text carries only the face name, so attrib and pitchFamily of a new entry are zero. The
// height also accepts a three-digit exponent: 1E+003 is 1000.
TEST(FontText, NewFaceIsAddedWithZeroDescriptors) {
  CFontTable doc;
  FONTBUNDLE b;
  ASSERT_TRUE(TextToFontBundle(&doc, "\"Courier New\" \"Red\" \"Blue\" 0 1E+003", &b));
  EXPECT_EQ(1000.0, b.height);
  FONTITEM it;
  ASSERT_TRUE(doc.Get(b.font, &it));
  EXPECT_STREQ("Courier New", it.face);
  EXPECT_EQ(0, it.attrib);
  EXPECT_EQ(0, it.pitchFamily);
}

// A face may have 31 characters, which with the terminator makes 32; one of 32 characters is
// refused.
TEST(FontText, BadOrOverlongTextIsRefusedAndTheRecordKept) {
  CFontTable doc;
  FONTBUNDLE b;
  b.font = 3;
  b.height = 9;
  std::string longFace = "\"" + std::string(32, 'F') + "\" \"Black\" \"White\" 0 12";
  std::string face31 = "\"" + std::string(31, 'F') + "\" \"Black\" \"White\" 0 12";
  std::string longColour = "\"Arial\" \"" + std::string(40, 'c') + "\" \"White\" 0 12";
  const std::string bad[] = {longFace,
                             longColour,
                             "\"Arial\" \"Black\" \"White\" 0",
                             "\"Arial\" \"Mauve\" \"White\" 0 12",
                             "\"\" \"Black\" \"White\" 0 12",
                             "\"Arial\" \"Black\" \"White\" 0 inf"};
  for (const std::string& text : bad) {
    EXPECT_FALSE(TextToFontBundle(&doc, text.c_str(), &b)) << text;
    EXPECT_EQ(3, b.font);
    EXPECT_EQ(9.0, b.height);
  }
  // Several bad texts have a valid face, so a face may be added only once the whole text has been
  // accepted.
  EXPECT_EQ(0, doc.GetCount());
  EXPECT_TRUE(TextToFontBundle(&doc, face31.c_str(), &b));
}

// When the table takes no new entry there is no index to store, so the parse has to fail as a
// whole.
TEST(FontText, RefusedFaceFails) {
  CFontTable full(0);  // takes no entries
  FONTBUNDLE b;
  EXPECT_FALSE(TextToFontBundle(&full, "\"Arial\" \"Black\" \"White\" 0 12", &b));
}

// Null means the global table for fonts, unlike line styles, where null leaves only the built-in
// ones.
TEST(FontText, WithoutATableTheGlobalFontTableIsUsed) {
  FONTBUNDLE b;
  ASSERT_TRUE(TextToFontBundle(nullptr, "\"Verdana\" \"Black\" \"White\" 0 12", &b));
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(FontBundleToText(nullptr, &b, buf));
  EXPECT_STREQ("\"Verdana\" \"Black\" \"White\" 0 12", buf);
}

TEST(FontText, EntryMissingFromTheTableCannotBeWritten) {
  CFontTable doc;
  FONTBUNDLE a;
  a.font = 4;
  // The buffer starts with text so that the empty string afterwards proves the failed write
  // cleared it.
  char buf[ASCII_BUNDLE_SIZE] = "x";
  EXPECT_FALSE(FontBundleToText(&doc, &a, buf));
  EXPECT_STREQ("", buf);
}

// Font -1 stands for the built-in symbols and is written as "Default Symbols", which needs no
// table. b.font starts at 5 to show that reading sets it back to -1.
TEST(MarkerText, BuiltInSymbol) {
  MARKERBUNDLE a;
  a.font = -1;
  a.symbol = 3;
  a.size = 150;
  a.fillColor = RGB(255, 0, 0);
  a.lineColor = RGB(0, 0, 0);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(MarkerBundleToText(nullptr, &a, buf));
  EXPECT_STREQ("\"Default Symbols\" \"Red\" \"Black\" 3 150", buf);
  MARKERBUNDLE b;
  b.font = 5;
  ASSERT_TRUE(TextToMarkerBundle(nullptr, "\"DEFAULT symbols\" \"Red\" \"Black\" 3 150", &b));
  EXPECT_EQ(-1, b.font);
  EXPECT_EQ(3, b.symbol);
  EXPECT_EQ(150.0, b.size);
}

// Wingdings is found at index 1 whatever its case or attrib, while Symbol is missing from doc and
// gets index 2. The size 2.5e2 is written back as plain 250.
TEST(MarkerText, SymbolFontIsAddedToTheTable) {
  CFontTable doc;
  FONTITEM wingdings;
  std::strcpy(wingdings.face, "Wingdings");
  wingdings.attrib = 0x200;
  doc.Add(FONTITEM{"Arial", 0, 34});
  doc.Add(wingdings);
  MARKERBUNDLE b;
  ASSERT_TRUE(TextToMarkerBundle(&doc, "\"wingdings\" \"Green\" \"Blue\" 65 200", &b));
  EXPECT_EQ(1, b.font);
  ASSERT_TRUE(TextToMarkerBundle(&doc, "\"Symbol\" \"Green\" \"Blue\" 65 2.5e2", &b));
  EXPECT_EQ(2, b.font);
  EXPECT_EQ(250.0, b.size);
  char buf[ASCII_BUNDLE_SIZE];
  ASSERT_TRUE(MarkerBundleToText(&doc, &b, buf));
  EXPECT_STREQ("\"Symbol\" \"Green\" \"Blue\" 65 250", buf);
}

// Each text breaks one rule: an overlong face, a missing size, an unknown colour, or no quotes.
// The table must stay empty even where the face itself is valid.
TEST(MarkerText, BadTextIsRefused) {
  CFontTable doc;
  MARKERBUNDLE b;
  b.symbol = 7;
  std::string longFace = "\"" + std::string(200, 'W') + "\" \"Red\" \"Black\" 3 150";
  const std::string bad[] = {longFace, "\"Symbol\" \"Red\" \"Black\" 3",
                             "\"Symbol\" \"Red\" \"Puce\" 3 150", "Symbol Red Black 3 150"};
  for (const std::string& text : bad) EXPECT_FALSE(TextToMarkerBundle(&doc, text.c_str(), &b)) << text;
  EXPECT_EQ(7, b.symbol);
  EXPECT_EQ(0, doc.GetCount());
}

TEST(LabelFormatText, RoundTripAndShortForms) {
  LABELFORMAT a;
  a.kind = LF_FIXED;
  a.digits = 3;
  a.flags = LF_THOUSANDS;
  std::strcpy(a.prefix, "$");
  // The leading blank is part of the suffix and has to survive inside the quotes.
  std::strcpy(a.suffix, " m");
  char buf[256];
  ASSERT_TRUE(LabelFormatToText(&a, buf, sizeof buf));
  EXPECT_STREQ("0 3 1 \"$\" \" m\"", buf);
  LABELFORMAT b;
  ASSERT_TRUE(TextToLabelFormat(buf, &b));
  EXPECT_EQ(0, b.kind);
  EXPECT_EQ(3, b.digits);
  EXPECT_STREQ(" m", b.suffix);

  // The three numbers alone are a complete form; both texts then become empty, replacing what b
  // held.
  ASSERT_TRUE(TextToLabelFormat("1 3 1", &b));
  EXPECT_EQ(LF_EXPONENTIAL, b.kind);
  EXPECT_EQ(3, b.digits);
  EXPECT_EQ(LF_THOUSANDS, b.flags);
  EXPECT_STREQ("", b.prefix);
  EXPECT_STREQ("", b.suffix);

  // only one text: both empty
  ASSERT_TRUE(TextToLabelFormat("2 14 0 \"x\"", &b));
  EXPECT_STREQ("", b.prefix);
  // low bytes of kind and digits
  ASSERT_TRUE(TextToLabelFormat("258 259 65537", &b));
  // 258 is 0x102 and leaves 2, 259 is 0x103 and leaves 3, and 65537 is 0x10001 and leaves 1.
  EXPECT_EQ(2, b.kind);
  EXPECT_EQ(3, b.digits);
  EXPECT_EQ(1, b.flags);
}

// The empty prefix has to keep its place in the text. Were it left out, the suffix would be a lone
// text, which reads back as two empty ones.
TEST(LabelFormatText, EmptyPrefixKeepsTheSuffix) {
  LABELFORMAT a;
  std::strcpy(a.suffix, " km");
  char buf[256];
  ASSERT_TRUE(LabelFormatToText(&a, buf, sizeof buf));
  LABELFORMAT b;
  ASSERT_TRUE(TextToLabelFormat(buf, &b));
  EXPECT_STREQ(" km", b.suffix);
}

// The prefix holds up to 31 characters, and longer texts are refused rather than cut. digits stays
// 9 through all the failures.
TEST(LabelFormatText, BadAndOverlongTextIsRefused) {
  LABELFORMAT b;
  b.digits = 9;
  std::string longPrefix = "0 2 0 \"" + std::string(32, 'p') + "\" \"s\"";
  std::string longSuffix = "0 2 0 \"p\" \"" + std::string(300, 's') + "\"";
  std::string fits = "0 2 0 \"" + std::string(31, 'p') + "\" \"s\"";
  EXPECT_FALSE(TextToLabelFormat(longPrefix.c_str(), &b));
  EXPECT_FALSE(TextToLabelFormat(longSuffix.c_str(), &b));
  EXPECT_FALSE(TextToLabelFormat("0 2", &b));
  EXPECT_FALSE(TextToLabelFormat("fixed", &b));
  EXPECT_EQ(9, b.digits);
  EXPECT_TRUE(TextToLabelFormat(fits.c_str(), &b));
  EXPECT_EQ(31u, std::strlen(b.prefix));
}

// The scale is written with six decimals, unlike the shortened numbers of the other forms. "1 2"
// lacks the scale, and start staying 2 shows that its leading 1 was not stored.
TEST(LineEndsText, RoundTrip) {
  LINEENDSTYLE a{2, 4, 1.5};
  char buf[64];
  ASSERT_TRUE(LineEndsToText(&a, buf, sizeof buf));
  EXPECT_STREQ("2 4 1.500000", buf);
  LINEENDSTYLE b;
  ASSERT_TRUE(TextToLineEnds(buf, &b));
  EXPECT_EQ(2, b.start);
  EXPECT_EQ(4, b.end);
  EXPECT_EQ(1.5, b.scale);
  EXPECT_FALSE(TextToLineEnds("1 2", &b));
  EXPECT_EQ(2, b.start);
}

}  // namespace
