/*
 * The default attributes of new documents are kept as one line of text per record in the
 * "Settings" profile section, and these tests take them both ways. A test puts texts there itself
 * or through the save functions, loads them into records, and checks the fields, the raw text and
 * the warnings gathered in ui.dialogs. Colours, styles and faces are stored by name, so loading
 * and saving both need the tables: a font's index has a meaning only in the table it was loaded
 * with, and loading may add a face to it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "attributes/AttribDefaults.h"
#include "attributes/Attributes.h"
#include "base/tests/data_env_support.h"
#include "shell/MapApp.h"

namespace {

// The tables are new and empty for each test, so a font count of 0 or 1 tells exactly what a load
// added.
class DefaultAttributes : public lxtest::DataEnvFixture {
 protected:
  void Put(const char* key, const char* text) {
    ASSERT_TRUE(g_app.WriteVersionedProfileString("Settings", key, text));
  }
  // A key that was never written reads as an empty text, which is how a refused save is
  // recognised.
  std::string Get(const char* key) {
    return std::string(g_app.GetVersionedProfileString("Settings", key, "").c_str());
  }
  // The warnings shown so far.
  size_t Warnings(const char* key) {
    // Counts the dialogs that carry the message for this key. It looks for part of the text, so it
    // relies on no key used here being the beginning of another.
    size_t n = 0;
    std::string text = std::string("Bad format in default setting ") + key;
    for (const auto& d : ui.dialogs)
      if (d.text.find(text) != std::string::npos) ++n;
    return n;
  }
  vkc::CLineStyleTable lines;
  vkc::CFillPatternTable fills;
  vkc::CFontTable fonts;
};

TEST_F(DefaultAttributes, EmptySettingsGiveTheBuiltInDefaults) {
  DocumentDefaultAttributes d;
  // Missing settings are the normal case: the defaults are used and, as the last check says,
  // nobody is warned.
  LoadDocumentDefaultAttributes(&d, &lines, &fills, &fonts);
  EXPECT_EQ(0u, d.line.color);
  EXPECT_EQ(0, d.line.style);
  EXPECT_EQ(0, d.line.width);
  EXPECT_EQ(RGB(255, 255, 255), d.fill.bgColor);
  EXPECT_EQ(-1, d.fill.pattern);
  EXPECT_EQ(2, d.fill.bkMode);
  EXPECT_EQ(1.0f, d.fill.scale);
  EXPECT_EQ(0, d.font.font);
  EXPECT_EQ(12.0, d.font.height);
  EXPECT_EQ(RGB(255, 255, 255), d.font.bkColor);
  EXPECT_EQ(-1, d.marker.font);
  EXPECT_EQ(200.0, d.marker.size);
  EXPECT_EQ(vkc::LF_FIXED, d.numberFormat.kind);
  EXPECT_EQ(2, d.numberFormat.digits);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(DefaultAttributes, StoredTextsAreTheDefaultsOfNewDocuments) {
  Put("DefLine", "\"Red\" \"Dash\" 10");
  Put("DefFill", "\"Blue\" \"White\" \"Cross\" 1 1 2");
  Put("DefFont", "\"Arial\" \"Green\" \"White\" 17 10.5");
  // "default symbols" stands for the built-in symbols, font -1, and is not looked up as a face.
  Put("DefMarker", "\"default symbols\" \"Red\" \"Black\" 3 150");
  // Kind 1, 3 digits, flags 1. The prefix and suffix may be left off and are then empty.
  Put("DefNumericFormat", "1 3 1");
  DocumentDefaultAttributes d;
  LoadDocumentDefaultAttributes(&d, &lines, &fills, &fonts);
  EXPECT_EQ(RGB(255, 0, 0), d.line.color);
  EXPECT_EQ(vkc::LS_DASH, d.line.style);
  EXPECT_EQ(10, d.line.width);
  EXPECT_EQ(vkc::FP_CROSS, d.fill.pattern);
  EXPECT_EQ(1, d.fill.bkMode);
  EXPECT_EQ(17, d.font.flags);
  EXPECT_EQ(10.5, d.font.height);
  vkc::FONTITEM face;
  // The index depends on the table, so the face is checked by looking it up rather than by a fixed
  // number.
  ASSERT_TRUE(fonts.Get(d.font.font, &face));
  EXPECT_STREQ("Arial", face.face);
  EXPECT_EQ(-1, d.marker.font);
  EXPECT_EQ(3, d.marker.symbol);
  EXPECT_EQ(vkc::LF_EXPONENTIAL, d.numberFormat.kind);
  EXPECT_EQ(3, d.numberFormat.digits);
  EXPECT_EQ(vkc::LF_THOUSANDS, d.numberFormat.flags);
  EXPECT_STREQ("", d.numberFormat.prefix);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(DefaultAttributes, BadTextWarnsAndFallsBackWithoutRewriting) {
  // Each text fails in its own way: an unknown style name, no structure at all, an unknown colour
  // after a good face, too few fields, and a word where numbers are due.
  Put("DefLine", "\"Red\" \"Zigzag\" 10");
  Put("DefFill", "garbage");
  Put("DefFont", "\"Arial\" \"Ultraviolet\" \"White\" 0 12");
  Put("DefMarker", "\"Default Symbols\" \"Red\"");
  Put("DefNumericFormat", "fixed");
  DocumentDefaultAttributes d;
  LoadDocumentDefaultAttributes(&d, &lines, &fills, &fonts);
  EXPECT_EQ(1u, Warnings("DefLine"));
  EXPECT_EQ(1u, Warnings("DefFill"));
  EXPECT_EQ(1u, Warnings("DefFont"));
  EXPECT_EQ(1u, Warnings("DefMarker"));
  EXPECT_EQ(1u, Warnings("DefNumericFormat"));
  EXPECT_NE(std::string::npos, ui.dialogs[0].caption.find("Warning"));
  // "Red" and 10 were readable, but the style still falls back to the built-in 0.
  EXPECT_EQ(0, d.line.style);
  EXPECT_EQ(-1, d.fill.pattern);
  EXPECT_EQ(12.0, d.font.height);
  // "Arial" was a good name, so a face may enter the table only after the rest of the text has
  // been accepted.
  EXPECT_EQ(0, fonts.GetCount());  // nothing added by a refused text
  EXPECT_EQ(200.0, d.marker.size);
  EXPECT_EQ(vkc::LF_FIXED, d.numberFormat.kind);
  EXPECT_EQ("garbage", Get("DefFill"));  // left as it was
}

TEST_F(DefaultAttributes, OverlongTextsAreRefusedWithAMessage) {
  // Both texts have the right form and fail by length alone, with a face of 200 characters and a
  // prefix of 64. They are refused as a whole: no cut face enters the table and the prefix stays
  // empty.
  std::string face(200, 'F');
  Put("DefFont", ("\"" + face + "\" \"Black\" \"White\" 0 12").c_str());
  Put("DefNumericFormat", ("0 2 0 \"" + std::string(64, 'p') + "\" \"\"").c_str());
  FONTBUNDLE font;
  LoadDefaultFont(&font, &fonts, 0, 0, 12.0, 0, RGB(255, 255, 255));
  LABELFORMAT format;
  LoadDefaultLabelFormat(&format);
  EXPECT_EQ(1u, Warnings("DefFont"));
  EXPECT_EQ(1u, Warnings("DefNumericFormat"));
  EXPECT_EQ(0, fonts.GetCount());
  EXPECT_STREQ("", format.prefix);
}

TEST_F(DefaultAttributes, SavedDefaultsReadBack) {
  LINEBUNDLE line;
  // This grey has no colour name, so it is saved by its parts as "R230 G230 B230", while the
  // font's red and blue below are saved by name.
  vkc::InitLineBundle(&line, RGB(230, 230, 230), vkc::LS_DOT, 7);
  FILLBUNDLE fill;
  vkc::InitFillBundle(&fill, RGB(1, 2, 3), RGB(4, 5, 6), 1, vkc::FP_VERTICAL, 2.0, 1);
  fonts.Add(vkc::FONTITEM{"Times New Roman", 0x400, 18});
  FONTBUNDLE font;
  // Flags are written in decimal: 0xF001 is 15 * 4096 + 1 = 61441.
  InitFontBundle(&font, 0, 0xF001, 9.0, RGB(255, 0, 0), RGB(0, 0, 255));
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 5, 120.0, RGB(0, 255, 0), RGB(0, 0, 0));
  LABELFORMAT format;
  format.kind = 0;
  format.digits = 1;
  // The prefix stays empty and is still written as a pair of quotes, because the suffix is known
  // by its place after it.
  std::strcpy(format.suffix, " ft");

  ASSERT_TRUE(SaveDefaultLine(&line, &lines));
  ASSERT_TRUE(SaveDefaultFill(&fill, &fills));
  ASSERT_TRUE(SaveDefaultFont(&font, &fonts));
  ASSERT_TRUE(SaveDefaultMarker(&marker, &fonts));
  ASSERT_TRUE(SaveDefaultLabelFormat(&format));
  EXPECT_EQ("\"R230 G230 B230\" \"Dot\" 7", Get("DefLine"));
  EXPECT_EQ("\"Times New Roman\" \"Red\" \"Blue\" 61441 9", Get("DefFont"));
  EXPECT_EQ("0 1 0 \"\" \" ft\"", Get("DefNumericFormat"));

  // An empty font table takes the place of the one used for saving, so the face can only come from
  // the saved text. The count of 1 shows it was added.
  vkc::CFontTable other;
  DocumentDefaultAttributes d;
  LoadDocumentDefaultAttributes(&d, &lines, &fills, &other);
  EXPECT_EQ(line.color, d.line.color);
  EXPECT_EQ(line.style, d.line.style);
  EXPECT_EQ(fill.pattern, d.fill.pattern);
  EXPECT_EQ(2.0f, d.fill.scale);
  EXPECT_EQ(0xF001, d.font.flags);
  EXPECT_EQ(RGB(0, 0, 255), d.font.bkColor);
  EXPECT_EQ(1, other.GetCount());
  EXPECT_EQ(5, d.marker.symbol);
  EXPECT_STREQ(" ft", d.numberFormat.suffix);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(DefaultAttributes, RecordThatCannotBeNamedIsNotSaved) {
  LINEBUNDLE line;
  // Style 1003 means entry 3 of a table that is empty. Without a name there is no text to write,
  // so the save answers false and the setting is left alone.
  vkc::InitLineBundle(&line, 0, 1003, 0);  // a table style the table lacks
  EXPECT_FALSE(SaveDefaultLine(&line, &lines));
  EXPECT_EQ("", Get("DefLine"));
}

}  // namespace
