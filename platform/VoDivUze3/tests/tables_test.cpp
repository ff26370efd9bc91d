/*
 * Checks the style tables for fonts, line styles and fill patterns in three ways: as lists that
 * share equal entries, as archive records compared byte by byte, and as the source for turning
 * style numbers into names and back. The archive tests build the expected bytes by hand and
 * compare them with what Serialize writes, or feed them to Serialize to load. Bad records must
 * throw, and a table that fails to load keeps its old entries.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "VoDivUze3/Tables.h"
#include "testsupport/ArchiveBytes.h"

using namespace vkc;
using namespace lxtest;

namespace {

// The face is copied without a length check, so it must fit the field together with its
// terminator.
FONTITEM Font(const char* face, WORD attrib = 0, WORD pitch = 0) {
  FONTITEM f;
  std::strcpy(f.face, face);
  f.attrib = attrib;
  f.pitchFamily = pitch;
  return f;
}

TEST(StyleTables, AddFindsEqualEntriesAndAppendsNewOnes) {
  CFontTable t;
  EXPECT_EQ(0, t.Add(Font("Arial", 0x400, 34)));
  EXPECT_EQ(1, t.Add(Font("Times New Roman", 0x400, 18)));
  EXPECT_EQ(0, t.Add(Font("arial", 0x400, 34)));
  // With both descriptors zero the name alone decides, ignoring case, and the first match is
  // returned.
  EXPECT_EQ(0, t.Add(Font("ARIAL")));          // by name only
  EXPECT_EQ(2, t.Add(Font("Arial", 0x700, 34)));  // other descriptors
  // The flag appends the font even though entry 0 is equal.
  EXPECT_EQ(3, t.Add(Font("Arial", 0x400, 34), true));
  EXPECT_EQ(-1, t.Add(Font("")));
  EXPECT_EQ(4, t.GetCount());
  FONTITEM f;
  EXPECT_TRUE(t.Get(1, &f));
  EXPECT_STREQ("Times New Roman", f.face);
  EXPECT_FALSE(t.Get(4, &f));
  // A failed Get also empties the item, so the name from the previous call does not linger.
  EXPECT_STREQ("", f.face);
  EXPECT_FALSE(t.Get(-1, &f));
}

TEST(StyleTables, FullTableRefuses) {
  CLineStyleTable t(1);
  LINEITEM a, b;
  std::strcpy(a.name, "A");
  std::strcpy(b.name, "B");
  EXPECT_EQ(0, t.Add(a, 0, 11, 0));
  // The table is full, but an equal entry is still found; only a new name is refused.
  EXPECT_EQ(0, t.Add(a));
  EXPECT_EQ(-1, t.Add(b));
}

TEST(StyleTables, PatternCategories) {
  PATITEM p;
  p.type = PAT_BITMAP;
  EXPECT_EQ(4, p.GetTypeCategory());
  p.type = PAT_PIXEL;
  EXPECT_EQ(3, p.GetTypeCategory());
  p.type = PAT_VECTOR;
  EXPECT_EQ(1, p.GetTypeCategory());
}

// A 16-bit count, then for each font a 32-byte name field and two 16-bit values. The descriptors
// of "Symbol" have unequal bytes, so a swapped byte order would show.
Bytes FontTableFixture() {
  Bytes b;
  Put16(b, 2);
  PutField(b, "Arial", 32);
  Put16(b, 0x0400);
  Put16(b, 34);
  PutField(b, "Symbol", 32);
  Put16(b, 0x0102);
  Put16(b, 0x0304);
  return b;
}

TEST(StyleTableArchive, FontTableBytes) {
  CFontTable t;
  t.Add(Font("Arial", 0x400, 34));
  t.Add(Font("Symbol", 0x102, 0x304));
  EXPECT_EQ(FontTableFixture(), StoreBytes([&](CArchive& ar) { t.Serialize(ar); }));

  CFontTable r;
  r.Add(Font("Old"));
  EXPECT_EQ(0u, LoadBytes(FontTableFixture(), [&](CArchive& ar) { r.Serialize(ar); }));
  // Loading replaces the entries already there: "Old" is gone, not followed by the two new ones.
  ASSERT_EQ(2, r.GetCount());
  FONTITEM f;
  r.Get(1, &f);
  EXPECT_STREQ("Symbol", f.face);
  EXPECT_EQ(0x102, f.attrib);
  EXPECT_EQ(0x304, f.pitchFamily);
}

TEST(StyleTableArchive, LineAndPatternTableBytes) {
  CLineStyleTable lt;
  LINEITEM li;
  std::strcpy(li.name, "Fence");
  li.type = 3;
  li.count = 2;
  li.values[0] = 10;
  li.values[1] = -1;
  lt.Add(li);
  Bytes expected;
  Put16(expected, 1);
  PutField(expected, "Fence", 32);
  Put16(expected, 3);
  Put16(expected, 2);
  Put32(expected, 10);
  Put32(expected, 0xFFFFFFFF);
  // All five values are stored whatever the count says; the three beyond the count of 2 are zero
  // here.
  Put32(expected, 0);
  Put32(expected, 0);
  Put32(expected, 0);
  EXPECT_EQ(expected, StoreBytes([&](CArchive& ar) { lt.Serialize(ar); }));

  CFillPatternTable pt;
  PATITEM pi;
  for (int i = 0; i < 8; ++i) pi.rows[i] = static_cast<WORD>(0x0101 * i);
  pt.Add(pi);
  Bytes pexp;
  Put16(pexp, 1);
  // The test sets no type, so this is the one a new PATITEM starts with: 65536 - 3000 = 0xF448. In
  // a pattern record the type comes before the name, in a line record after it.
  Put16(pexp, 0xF448);  // -3000
  PutField(pexp, "", 32);
  for (int i = 0; i < 8; ++i) Put16(pexp, 0x0101u * i);
  EXPECT_EQ(pexp, StoreBytes([&](CArchive& ar) { pt.Serialize(ar); }));

  CFillPatternTable pr;
  LoadBytes(pexp, [&](CArchive& ar) { pr.Serialize(ar); });
  PATITEM back;
  ASSERT_TRUE(pr.Get(0, &back));
  EXPECT_TRUE(back.SameAs(pi));
}

TEST(StyleTableArchive, UnterminatedNameIsCutToItsField) {
  Bytes b;
  Put16(b, 1);
  // Fills the whole field and leaves no room for a terminator, so loading gives up the last
  // character: 31 remain.
  for (int i = 0; i < 32; ++i) b.push_back('F');
  Put16(b, 0);
  Put16(b, 0);
  CFontTable t;
  LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); });
  FONTITEM f;
  t.Get(0, &f);
  EXPECT_EQ(31u, std::strlen(f.face));
}

TEST(StyleTableArchive, ShortStreamAndTooManyEntriesThrow) {
  Bytes b = FontTableFixture();
  // Cuts into the second font's descriptors, so the first font has been read completely when the
  // stream ends.
  b.resize(b.size() - 3);
  CFontTable t;
  t.Add(Font("Kept"));
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); }); },
                            CArchiveException::endOfFile));
  EXPECT_EQ(1, t.GetCount());  // the table is replaced only by a whole record

  // Room for one entry, while the record announces two.
  CFontTable small(1);
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(FontTableFixture(), [&](CArchive& ar) { small.Serialize(ar); }); },
      CArchiveException::badIndex));
}

TEST(StyleNames, LineStyleNamesConvertBackToTheSameIndex) {
  CLineStyleTable t;
  LINEITEM a;
  std::strcpy(a.name, "Fence");
  t.Add(a);
  LINEITEM shadow;
  std::strcpy(shadow.name, "solid");  // a name a built-in would shadow
  shadow.count = 1;
  t.Add(shadow);
  // Table entries are numbered from 1000: "Fence" is 1000 and "solid" 1001, which must come back
  // as 1001 and not as the built-in style of that name. With two entries, 1002 has no name.
  for (int style : {0, 1, 2, 3, 4, 5, 17, 1000, 1001}) {
    char buf[32];
    ASSERT_TRUE(LineStyleToAscii(style, &t, buf, sizeof buf)) << style;
    EXPECT_EQ(style, AsciiToLineStyle(buf, &t)) << buf;
  }
  EXPECT_EQ(-1, AsciiToLineStyle("Nothing", &t));
  EXPECT_EQ(-1, AsciiToLineStyle("#1000", &t));
  char buf[32];
  EXPECT_FALSE(LineStyleToAscii(1002, &t, buf, sizeof buf));
}

TEST(StyleNames, PatternAndMarkerFontNames) {
  CFillPatternTable t;
  PATITEM named;
  std::strcpy(named.name, "Bricks");
  named.type = PAT_BITMAP;
  t.Add(named);
  // Negative numbers are built-in patterns; 0 is the first table entry, "Bricks", which therefore
  // cannot be found without the table.
  for (int pattern : {-1, -2, -3, -8, 0}) {
    char buf[48];
    int type = -9;
    ASSERT_TRUE(FillPatternToAscii(pattern, &t, buf, sizeof buf, &type));
    int back = -9;
    EXPECT_EQ(pattern, AsciiToFillPattern(buf, &t, &back)) << buf;
    EXPECT_EQ(type, back);
  }
  EXPECT_EQ(BAD_PATTERN, AsciiToFillPattern("Plaid", &t));
  EXPECT_EQ(BAD_PATTERN, AsciiToFillPattern("Bricks", nullptr));

  CFontTable f;
  char buf[32];
  ASSERT_TRUE(MarkerFontToAscii(-1, &f, buf, sizeof buf));
  EXPECT_STREQ("Default Symbols", buf);
  EXPECT_EQ(-1, AsciiToMarkerFont("default SYMBOLS", &f));
  // The table was empty, so the unknown name has been added and its new index returned. Without a
  // table, or with one that has no room, the result is -2, because -1 already means the default
  // symbols.
  EXPECT_EQ(0, AsciiToMarkerFont("Wingdings", &f));
  EXPECT_EQ(-2, AsciiToMarkerFont("Wingdings", nullptr));
  CFontTable none(0);
  EXPECT_EQ(-2, AsciiToMarkerFont("Wingdings", &none));
}

}  // namespace
