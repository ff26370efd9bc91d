/*
 * Records are stored to bytes through a CArchive and compared with a fixture that builds the same
 * bytes field by field, so the stored layout is pinned apart from the writer; the readers are then
 * fed those bytes or hand-made ones. The fixture class holds two sets of tables, the stream's and
 * the document's, joined in ctx. A reader that meets a table index looks the entry up in the
 * stream's table, finds or adds it in the document's, and leaves the document's index in the
 * record. The tests follow this through the index and the document table's count. Label formats
 * refer to no table and are read without a context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "testsupport/ArchiveBytes.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"

using namespace lxtest;

namespace {

// Type and count are fixed, so two items differ in the name and the one dash value. An entry meant
// to be found again must be given the same of both, as "S1" with dash 1 is below.
vkc::LINEITEM Line(const char* name, LONG dash) {
  vkc::LINEITEM it;
  std::strcpy(it.name, name);
  it.type = 3;
  it.count = 1;
  it.values[0] = dash;
  return it;
}

vkc::FONTITEM Font(const char* face, WORD pitch = 0) {
  vkc::FONTITEM f;
  std::strcpy(f.face, face);
  f.pitchFamily = pitch;
  return f;
}

// One word fills every row, so two patterns are equal exactly when their row values are.
vkc::PATITEM Pattern(WORD row) {
  vkc::PATITEM p;
  for (WORD& r : p.rows) r = row;
  return p;
}

using lxtest::ThrowsInternalError;

// A stream's tables and a document's, as a document load holds them.
class AttribArchive : public MessageFixture {
 protected:
  // ctx holds only pointers to the tables, so a test may fill a table after this, or point ctx at
  // another one, and the next read sees it. The tables start empty in each test, which makes the
  // counts below exact.
  void SetUp() override {
    MessageFixture::SetUp();
    ctx.streamLineStyles = &streamLines;
    ctx.streamFillPatterns = &streamFills;
    ctx.streamFonts = &streamFonts;
    ctx.docLineStyles = &docLines;
    ctx.docFillPatterns = &docFills;
    ctx.docFonts = &docFonts;
  }
  vkc::CLineStyleTable streamLines, docLines;
  vkc::CFillPatternTable streamFills, docFills;
  vkc::CFontTable streamFonts, docFonts;
  CAttribStreamContext ctx;
};

// --- Line ---------------------------------------------------------------------

Bytes LineFixture(DWORD color, int style, int width, float real) {
  // 4 bytes of colour, 2 of style, 2 of width and 4 of float make the 12. Negative numbers go in
  // as their low 16 bits: width -1 is stored as 0xFFFF, and a reader must widen it with its sign
  // to get -1 back.
  Bytes b;
  Put32(b, color);
  Put16(b, static_cast<unsigned>(style) & 0xFFFF);
  Put16(b, static_cast<unsigned>(width) & 0xFFFF);
  PutFloat(b, real);
  return b;
}

TEST_F(AttribArchive, LineRecordIsTwelveBytes) {
  LINEBUNDLE rec;
  vkc::InitLineBundle(&rec, RGB(0x11, 0x22, 0x33), 3, -1);
  rec.realWidth = 2.5f;
  rec.wrapper = reinterpret_cast<vkc::IFormatWrapper*>(0x1);  // never stored
  Bytes bytes = StoreBytes([&](CArchive& ar) { WriteLineBundle(ar, &rec); });
  // RGB keeps red in the low byte, so RGB(0x11, 0x22, 0x33) is the number 0x332211.
  EXPECT_EQ(LineFixture(0x332211, 3, -1, 2.5f), bytes);
  EXPECT_EQ(12u, bytes.size());

  LINEBUNDLE back;
  EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { ReadLineBundle(ar, &back, &ctx); }));
  EXPECT_EQ(0x332211u, back.color);
  EXPECT_EQ(3, back.style);
  EXPECT_EQ(-1, back.width);
  EXPECT_EQ(2.5f, back.realWidth);
  // The pointer set in rec has no place in the 12 bytes, so the record read back must hold none.
  EXPECT_EQ(nullptr, back.wrapper);
}

TEST_F(AttribArchive, TableStyleIsReindexedIntoTheDocumentTable) {
  // Six entries make index 5 the last one, "S5". The document starts with two others, so the entry
  // has to move: stored style 1005 is stream entry 5, added as document entry 2, giving 1002.
  for (int i = 0; i < 6; ++i) streamLines.Add(Line(("S" + std::to_string(i)).c_str(), i));
  docLines.Add(Line("Other", 99));
  docLines.Add(Line("Other2", 98));

  LINEBUNDLE a, b;
  LoadBytes(LineFixture(0, 1005, 10, 0), [&](CArchive& ar) { ReadLineBundle(ar, &a, &ctx); });
  EXPECT_EQ(1002, a.style);  // 1000 + its index in the document's table
  EXPECT_EQ(3, docLines.GetCount());
  vkc::LINEITEM item;
  docLines.Get(2, &item);
  EXPECT_STREQ("S5", item.name);

  // a second record of the same style adds nothing
  LoadBytes(LineFixture(0, 1005, 10, 0), [&](CArchive& ar) { ReadLineBundle(ar, &b, &ctx); });
  EXPECT_EQ(1002, b.style);
  EXPECT_EQ(3, docLines.GetCount());

  // an entry the document already has is found, not added
  docLines.Add(Line("S1", 1));
  // Stored 1001 is stream entry 1, "S1", which the line above has just put at index 3 of the
  // document's table. The result is 1003 and the count stays 4.
  LoadBytes(LineFixture(0, 1001, 10, 0), [&](CArchive& ar) { ReadLineBundle(ar, &b, &ctx); });
  EXPECT_EQ(1003, b.style);
  EXPECT_EQ(4, docLines.GetCount());

  // built-in styles are not touched
  LoadBytes(LineFixture(0, 5, 0, 0), [&](CArchive& ar) { ReadLineBundle(ar, &b, &ctx); });
  // The stream's table does have an entry 5, but table styles start at 1000, so a plain 5 must not
  // be taken for it.
  EXPECT_EQ(5, b.style);
  EXPECT_EQ(4, docLines.GetCount());
}

TEST_F(AttribArchive, RefusedOrMissingTableStyleBecomesSolid) {
  streamLines.Add(Line("A", 1));
  // A table made with 0 has room for no entry, so the reader's attempt to add "A" is refused and
  // the style falls back to 0, solid.
  vkc::CLineStyleTable full(0);
  ctx.docLineStyles = &full;
  LINEBUNDLE rec;
  LoadBytes(LineFixture(0, 1000, 1, 0), [&](CArchive& ar) { ReadLineBundle(ar, &rec, &ctx); });
  EXPECT_EQ(0, rec.style);

  ctx.docLineStyles = &docLines;
  // 1007 asks for stream entry 7 while only entry 0 exists. The document's table has room this
  // time, so the count of 0 shows that a bad reference adds nothing.
  LoadBytes(LineFixture(0, 1007, 1, 0), [&](CArchive& ar) { ReadLineBundle(ar, &rec, &ctx); });
  EXPECT_EQ(0, rec.style);  // the stream's table has no entry 7
  EXPECT_EQ(0, docLines.GetCount());
}

TEST_F(AttribArchive, TableStyleWithoutAStreamTableIsAnInternalError) {
  LINEBUNDLE rec;
  // No context is passed and no scope has set a current one, so style 1000 refers to a table
  // nobody has given. That is treated as a programming error, not as a damaged stream, hence no
  // archive exception.
  EXPECT_TRUE(ThrowsInternalError([&] {
    LoadBytes(LineFixture(0, 1000, 1, 0), [&](CArchive& ar) { ReadLineBundle(ar, &rec); });
  }));
  // The error is also shown to the user, not only thrown.
  ASSERT_FALSE(ui.dialogs.empty());
  // a record without table references reads without a context
  LoadBytes(LineFixture(7, 2, 1, 0), [&](CArchive& ar) { ReadLineBundle(ar, &rec); });
  EXPECT_EQ(7u, rec.color);
}

TEST_F(AttribArchive, ReadersUseTheCurrentContext) {
  streamLines.Add(Line("A", 1));
  // While the scope lives, ctx is what a reader called without a context falls back on.
  CAttribStreamScope scope(&ctx);
  EXPECT_EQ(&ctx, GetAttribStreamContext());
  LINEBUNDLE rec;
  LoadBytes(LineFixture(0, 1000, 1, 0), [&](CArchive& ar) { ReadLineBundle(ar, &rec); });
  // Stream entry 0 becomes document entry 0, so the style number looks unchanged. The document
  // count of 1 is what proves that the tables were used.
  EXPECT_EQ(1000, rec.style);
  EXPECT_EQ(1, docLines.GetCount());
}

TEST_F(AttribArchive, ShortStreamThrowsEndOfFile) {
  Bytes b = LineFixture(1, 2, 3, 4);
  // Only the last of the 12 bytes goes, so colour, style and width still read and the float is the
  // field that runs out.
  b.pop_back();
  LINEBUNDLE rec;
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(b, [&](CArchive& ar) { ReadLineBundle(ar, &rec, &ctx); }); },
      CArchiveException::endOfFile));
}

TEST_F(AttribArchive, WrongDirectionThrows) {
  LINEBUNDLE rec;
  // LoadBytes hands out a loading archive and StoreBytes a storing one. Using either the other way
  // must end in the archive's own exception before a record is taken as read or written.
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(LineFixture(1, 2, 3, 4), [&](CArchive& ar) { WriteLineBundle(ar, &rec); }); },
      CArchiveException::readOnly));
  EXPECT_TRUE(ThrowsArchive(
      [&] { StoreBytes([&](CArchive& ar) { ReadLineBundle(ar, &rec, &ctx); }); },
      CArchiveException::writeOnly));
}

// --- Fill ---------------------------------------------------------------------

Bytes FillFixture(DWORD fg, DWORD bg, int mode, int pattern, float scale, int cover,
                  bool withCover = true) {
  // 4 + 4 + 2 + 2 + 4 bytes make 16, and the cover field brings them to 18. Leaving it out gives
  // the form that file versions below 600 have.
  Bytes b;
  Put32(b, fg);
  Put32(b, bg);
  Put16(b, static_cast<unsigned>(mode) & 0xFFFF);
  Put16(b, static_cast<unsigned>(pattern) & 0xFFFF);
  PutFloat(b, scale);
  if (withCover) Put16(b, static_cast<unsigned>(cover) & 0xFFFF);
  return b;
}

TEST_F(AttribArchive, FillRecordIsEighteenBytes) {
  FILLBUNDLE rec;
  vkc::InitFillBundle(&rec, RGB(1, 2, 3), RGB(4, 5, 6), 1, -5, 0.5, 1);
  Bytes bytes = StoreBytes([&](CArchive& ar) { WriteFillBundle(ar, &rec); });
  EXPECT_EQ(FillFixture(0x030201, 0x060504, 1, -5, 0.5f, 1), bytes);
  FILLBUNDLE back;
  // The record needs its defaults before the read, because for older files the reader leaves the
  // cover as it finds it. Here cover comes back as 1, not the default 2, so the context's initial
  // file version is one that has the field.
  InitDefaultFillBundle(&back);
  EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { ReadFillBundle(ar, &back, &ctx); }));
  EXPECT_EQ(RGB(4, 5, 6), back.bgColor);
  EXPECT_EQ(-5, back.pattern);
  EXPECT_EQ(0.5f, back.scale);
  EXPECT_EQ(1, back.cover);
}

// One file version with the stream form it has and what the reader must make of it.
struct FillVersionCase {
  int version;
  bool coverStored;  // the stream has the cover field
  float expectedScale;
  int expectedCover;
};

TEST_F(AttribArchive, FillReadsByFileVersion) {
  const FillVersionCase cases[] = {
      {256, false, 1.0f, 2},  // below 257: scale 1.0 whatever was stored
      {257, false, 3.0f, 2},  // stored scale from 257
      {599, false, 3.0f, 2},  // below 600: no cover field, construction's 2 kept
      {600, true, 3.0f, 1},   // 600: the stored cover
      {704, true, 3.0f, 1},
  };
  for (const FillVersionCase& c : cases) {
    ctx.fileVersion = c.version;
    FILLBUNDLE rec;
    InitDefaultFillBundle(&rec);
    // The stored scale 3.0 and cover 1 both differ from the fallbacks 1.0 and 2, so each result
    // tells where it came from. For versions below 600 the stream ends after the scale, and a
    // reader that still asked for the cover would run into its end.
    Bytes b = FillFixture(0, 0, 2, -2, 3.0f, 1, c.coverStored);
    EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { ReadFillBundle(ar, &rec, &ctx); }))
        << c.version;
    EXPECT_EQ(c.expectedScale, rec.scale) << c.version;
    EXPECT_EQ(c.expectedCover, rec.cover) << c.version;
  }
}

TEST_F(AttribArchive, FillPatternIsReindexed) {
  streamFills.Add(Pattern(1));
  streamFills.Add(Pattern(2));
  streamFills.Add(Pattern(3));
  docFills.Add(Pattern(9));
  FILLBUNDLE rec;
  // Fill patterns use the table index itself, without the 1000 that line styles add. Stored 2 is
  // stream entry 2, Pattern(3); the document holds one pattern already, so it becomes 1.
  LoadBytes(FillFixture(0, 0, 2, 2, 1, 2), [&](CArchive& ar) { ReadFillBundle(ar, &rec, &ctx); });
  EXPECT_EQ(1, rec.pattern);
  EXPECT_EQ(2, docFills.GetCount());
  LoadBytes(FillFixture(0, 0, 2, -2, 1, 2), [&](CArchive& ar) { ReadFillBundle(ar, &rec, &ctx); });
  EXPECT_EQ(-2, rec.pattern);  // built-in: never re-indexed
  EXPECT_EQ(2, docFills.GetCount());

  // Pattern 0 is a valid table index, so it is looked up and offered to a table with no room. The
  // fallback must be negative, as 0 or above would point into the table.
  vkc::CFillPatternTable full(0);
  ctx.docFillPatterns = &full;
  LoadBytes(FillFixture(0, 0, 2, 0, 1, 2), [&](CArchive& ar) { ReadFillBundle(ar, &rec, &ctx); });
  EXPECT_EQ(-1, rec.pattern);  // refused: no fill
}

// --- Font ---------------------------------------------------------------------

Bytes FontFixture(int flags, int font, double height, DWORD color, DWORD reserved, DWORD bk) {
  // 2 + 2 + 8 + 4 + 4 + 4 bytes make 24. The height is a double, unlike the floats of the line and
  // fill records.
  Bytes b;
  Put16(b, static_cast<unsigned>(flags));
  Put16(b, static_cast<unsigned>(font) & 0xFFFF);
  PutDouble(b, height);
  Put32(b, color);
  Put32(b, reserved);
  Put32(b, bk);
  return b;
}

TEST_F(AttribArchive, FontRecordIsTwentyFourBytes) {
  // "Symbol" is entry 1 here and, after "Times", entry 1 of the document too. The index alone
  // would not show the move; the document count rising from 1 to 2 does.
  streamFonts.Add(Font("Arial", 34));
  streamFonts.Add(Font("Symbol", 2));
  docFonts.Add(Font("Times", 18));
  FONTBUNDLE rec;
  InitFontBundle(&rec, 1, 0xF011, 10.5, RGB(1, 2, 3), RGB(4, 5, 6));
  rec.reserved = 0xDEADBEEF;  // copied and stored as it is
  Bytes bytes = StoreBytes([&](CArchive& ar) { WriteFontBundle(ar, &rec); });
  EXPECT_EQ(FontFixture(0xF011, 1, 10.5, 0x030201, 0xDEADBEEF, 0x060504), bytes);

  FONTBUNDLE back;
  EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { ReadFontBundle(ar, &back, &ctx); }));
  EXPECT_EQ(1, back.font);  // "Symbol" is entry 1 of the document's table now
  EXPECT_EQ(2, docFonts.GetCount());
  EXPECT_EQ(0xF011, back.flags);
  EXPECT_EQ(10.5, back.height);
  EXPECT_EQ(0xDEADBEEFu, back.reserved);
}

TEST_F(AttribArchive, RefusedFontTakesTheDocumentsDefaultFont) {
  streamFonts.Add(Font("Arial"));
  vkc::CFontTable full(0);
  ctx.docFonts = &full;
  // The default index is taken as it stands and not checked against the table: 3 comes back
  // although this table is empty.
  ctx.defaultFontIndex = 3;
  FONTBUNDLE rec;
  LoadBytes(FontFixture(0, 0, 12, 0, 0, 0), [&](CArchive& ar) { ReadFontBundle(ar, &rec, &ctx); });
  EXPECT_EQ(3, rec.font);
}

// --- Marker -------------------------------------------------------------------

Bytes MarkerFixture(int font, int symbol, double size, DWORD fill, DWORD reserved, DWORD line) {
  // The same 24 bytes as a font record, but the font index comes first and a symbol number takes
  // the second place.
  Bytes b;
  Put16(b, static_cast<unsigned>(font) & 0xFFFF);
  Put16(b, static_cast<unsigned>(symbol) & 0xFFFF);
  PutDouble(b, size);
  Put32(b, fill);
  Put32(b, reserved);
  Put32(b, line);
  return b;
}

TEST_F(AttribArchive, MarkerRecordIsTwentyFourBytes) {
  MARKERBUNDLE rec;
  InitMarkerBundle(&rec, -1, 3, 150.0, RGB(255, 0, 0), RGB(0, 0, 0));
  Bytes bytes = StoreBytes([&](CArchive& ar) { WriteMarkerBundle(ar, &rec); });
  // InitMarkerBundle is given no reserved value, and 0 is what gets stored.
  EXPECT_EQ(MarkerFixture(-1, 3, 150.0, 0xFF, 0, 0), bytes);
  MARKERBUNDLE back;
  LoadBytes(bytes, [&](CArchive& ar) { ReadMarkerBundle(ar, &back, &ctx); });
  EXPECT_EQ(-1, back.font);  // built-in symbols stay
  EXPECT_EQ(0, docFonts.GetCount());

  // From 0 up, the font is a table index like that of a font record, so "Wingdings" is carried
  // into the document's empty table and is entry 0 there too.
  streamFonts.Add(Font("Wingdings", 2));
  LoadBytes(MarkerFixture(0, 65, 200.0, 0, 0, 0),
            [&](CArchive& ar) { ReadMarkerBundle(ar, &back, &ctx); });
  EXPECT_EQ(0, back.font);
  EXPECT_EQ(1, docFonts.GetCount());

  vkc::CFontTable full(0);
  ctx.docFonts = &full;
  LoadBytes(MarkerFixture(0, 65, 200.0, 0, 0, 0),
            [&](CArchive& ar) { ReadMarkerBundle(ar, &back, &ctx); });
  EXPECT_EQ(-1, back.font);  // refused: the built-in symbols
}

// --- Label format -----------------------------------------------------------

Bytes LabelFixture(int kind, int digits, int flags, const std::string& prefix,
                   const std::string& suffix) {
  // One byte each for kind and digits, a word of flags, then each text as a word of length and its
  // characters without a closing zero. "$" and " km" make 8 + 1 + 3 = 12 bytes.
  Bytes b;
  b.push_back(static_cast<unsigned char>(kind));
  b.push_back(static_cast<unsigned char>(digits));
  Put16(b, static_cast<unsigned>(flags));
  Put16(b, static_cast<unsigned>(prefix.size()));
  b.insert(b.end(), prefix.begin(), prefix.end());
  Put16(b, static_cast<unsigned>(suffix.size()));
  b.insert(b.end(), suffix.begin(), suffix.end());
  return b;
}

TEST_F(AttribArchive, LabelFormatRecord) {
  LABELFORMAT rec;
  rec.kind = 0;
  rec.digits = 3;
  rec.flags = 3;
  std::strcpy(rec.prefix, "$");
  std::strcpy(rec.suffix, " km");
  Bytes bytes = StoreBytes([&](CArchive& ar) { WriteLabelFormat(ar, &rec); });
  EXPECT_EQ(LabelFixture(0, 3, 3, "$", " km"), bytes);
  LABELFORMAT back;
  EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { ReadLabelFormat(ar, &back); }));
  EXPECT_EQ(0, back.kind);
  EXPECT_EQ(3, back.digits);
  EXPECT_STREQ("$", back.prefix);
  EXPECT_STREQ(" km", back.suffix);

  // The record still holds "$" and " km" from the read before, so empty texts must overwrite the
  // old ones and not just be skipped.
  LoadBytes(LabelFixture(2, 14, 0, "", ""), [&](CArchive& ar) { ReadLabelFormat(ar, &back); });
  EXPECT_STREQ("", back.prefix);
  EXPECT_STREQ("", back.suffix);
}

TEST_F(AttribArchive, OverlongLabelTextsAreCutAndTheStreamStaysInStep) {
  // A length of 300 does not fit in one byte, so this also checks that the length is read as a
  // word. The reader keeps 31 characters and must still pass over the other 269, and over 9 of the
  // suffix's 40.
  std::string longPrefix(300, 'p');
  Bytes b = LabelFixture(1, 2, 0, longPrefix, std::string(40, 's'));
  Put16(b, 0xABCD);  // what follows the record
  LABELFORMAT back;
  WORD guard = 0;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) {
              ReadLabelFormat(ar, &back);
              // Read straight after the record: had the reader stopped at the cut, this would pick
              // up leftover text instead of 0xABCD.
              ar >> guard;
            }));
  EXPECT_EQ(std::string(31, 'p'), back.prefix);
  EXPECT_EQ(std::string(31, 's'), back.suffix);
  EXPECT_EQ(0xABCD, guard);
}

TEST_F(AttribArchive, LabelTextBeyondTheStreamThrows) {
  Bytes b = LabelFixture(1, 2, 0, "abc", "");
  // Kind, digits, flags and the prefix length take 6 bytes, so the seventh is the "a" of "abc".
  b.resize(7);  // the prefix says 3 bytes, 1 is there
  LABELFORMAT back;
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(b, [&](CArchive& ar) { ReadLabelFormat(ar, &back); }); },
                            CArchiveException::endOfFile));
}

}  // namespace
