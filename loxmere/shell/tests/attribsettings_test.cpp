/*
 * Tests how line, fill, font, marker, label format, line end and colour values travel between
 * their bundles and the text kept in the default settings table or the versioned profile. The
 * tests either load text and compare the fields of the bundle read from it, or store a bundle and
 * compare the text. The settings table and the style table hook are global, so the fixture clears
 * them around every test. A malformed setting is reported in a dialog, except for a colour, while
 * a malformed profile value stays silent; either way the caller ends up with its default.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/tests/data_env_support.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"

namespace {

class AttribSettings : public lxtest::DataEnvFixture {
 protected:
  // The base fixture comes first because it provides the recorded dialogs in ui. The table is
  // freed here as well as in TearDown, so that values left by other code in the process cannot
  // leak in.
  void SetUp() override {
    DataEnvFixture::SetUp();
    FreeDefaultSettings();
  }
  // The hook goes first: the tables it returns can be locals of a test body, which are gone by
  // now, so nothing may ask for them any more.
  void TearDown() override {
    SetCurrentStyleTablesHook(nullptr);
    FreeDefaultSettings();
    DataEnvFixture::TearDown();
  }
  // The assertion returns from this helper only, so a refused record fails the test but its body
  // runs on. The false loads the value as not changed by the program.
  void Record(const std::string& line) { ASSERT_TRUE(ParseSettingRecord(line.c_str(), false)); }
  // Matches by substring, so a name that begins a longer setting name would count the messages of
  // that one too.
  size_t BadSettingMessages(const char* name) {
    size_t n = 0;
    std::string text = std::string("Invalid format for default setting ") + name;
    for (const auto& d : ui.dialogs)
      if (d.text.find(text) != std::string::npos) ++n;
    return n;
  }
  // An unset value is null and becomes an empty string here, so callers cannot tell unset from
  // empty.
  std::string Value(int index) {
    const char* v = GetDefSetValue(index);
    return v ? v : "";
  }
};

TEST_F(AttribSettings, NewObjectsTakeTheirAttributesFromTheTable) {
  Record("legLine* = \"Red\" \"Dash\" 3 ; line");
  Record("legFill* = \"Yellow\" \"Black\" \"Cross\" 1 2 2");
  Record("legFont* = \"Arial\" \"Blue\" \"White\" 1 14");
  Record("denSymbol* = \"Default Symbols\" \"Green\" \"Black\" 4 80");
  Record("sbLabFmt* = 0 1 1 \"\" \" mi\"");
  Record("pieLeadES* = 1 2 1.5");
  Record("bbInnerColor* = Cyan");

  LINEBUNDLE defLine, line;
  // The default is all zero, so the red, the dash and the width 3 checked below can only come from
  // the record.
  vkc::InitLineBundle(&defLine, 0, 0, 0);
  GetDefSetLine(DS_legLine, &defLine, &line);
  EXPECT_EQ(RGB(255, 0, 0), line.color);
  EXPECT_EQ(vkc::LS_DASH, line.style);
  EXPECT_EQ(3, line.width);

  FILLBUNDLE defFill, fill;
  GetDefSetFill(DS_legFill, &defFill, &fill);
  EXPECT_EQ(RGB(255, 255, 0), fill.fgColor);
  EXPECT_EQ(vkc::FP_CROSS, fill.pattern);
  EXPECT_EQ(2.0f, fill.scale);

  FONTBUNDLE defFont, font;
  GetDefSetFont(DS_legFont, &defFont, &font);
  EXPECT_EQ(14.0, font.height);
  EXPECT_EQ(RGB(0, 0, 255), font.color);

  MARKERBUNDLE defMarker, marker;
  GetDefSetMarker(DS_denSymbol, &defMarker, &marker);
  // The name "Default Symbols" stands for no entry of a font table and is read as font -1.
  EXPECT_EQ(-1, marker.font);
  EXPECT_EQ(4, marker.symbol);
  EXPECT_EQ(80.0, marker.size);

  LABELFORMAT defFormat, format;
  GetDefSetLabelFormat(DS_sbLabFmt, &defFormat, &format);
  EXPECT_EQ(0, format.kind);
  EXPECT_EQ(1, format.digits);
  EXPECT_STREQ(" mi", format.suffix);

  LINEENDSTYLE defEnds, ends;
  GetDefSetLineEnds(DS_pieLeadES, &defEnds, &ends);
  EXPECT_EQ(1, ends.start);
  EXPECT_EQ(2, ends.end);
  EXPECT_EQ(1.5, ends.scale);

  // Starts at a value that is neither the default nor the setting, so a getter that leaves it
  // alone is noticed.
  COLORREF c = 7;
  GetDefSetColor(DS_bbInnerColor, "Red", c);
  EXPECT_EQ(RGB(0, 255, 255), c);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(AttribSettings, UnsetValuesGiveTheDefaultSilently) {
  LINEBUNDLE def, out;
  vkc::InitLineBundle(&def, RGB(1, 2, 3), 2, 9);
  // A made-up address that the test only compares; it must not be followed.
  def.wrapper = reinterpret_cast<vkc::IFormatWrapper*>(0x10);
  GetDefSetLine(DS_legLine, &def, &out);
  EXPECT_EQ(RGB(1, 2, 3), out.color);
  EXPECT_EQ(9, out.width);
  EXPECT_EQ(nullptr, out.wrapper);  // the default's attributes, not its wrapper

  LABELFORMAT defFormat, format;
  defFormat.kind = 1;
  GetDefSetLabelFormat(DS_sbLabFmt, &defFormat, &format);
  EXPECT_EQ(1, format.kind);

  COLORREF c = 7;
  GetDefSetColor(DS_bbInnerColor, "Red", c);
  EXPECT_EQ(RGB(255, 0, 0), c);
  // With the setting unset and a default that is no colour name either, the result is 0 and still
  // no message appears.
  GetDefSetColor(DS_bbInnerColor, "Nothing", c);
  EXPECT_EQ(0u, c);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(AttribSettings, BadValuesReport5061AndGiveTheDefault) {
  Record("legLine* = \"Red\" \"Wavy\" 3");
  // Each record breaks one rule: an unknown style name, a font name of 40 characters, two fields
  // instead of five, a prefix of 33 characters, one number instead of three, and an unknown colour
  // name.
  Record("legFont* = \"" + std::string(40, 'A') + "\" \"Blue\" \"White\" 1 14");
  Record("denSymbol* = \"Default Symbols\" \"Green\"");
  Record("sbLabFmt* = 0 1 1 \"" + std::string(33, 'p') + "\" \"\"");
  Record("pieLeadES* = 1");
  Record("bbInnerColor* = Octarine");

  LINEBUNDLE defLine, line;
  vkc::InitLineBundle(&defLine, RGB(9, 9, 9), 0, 0);
  GetDefSetLine(DS_legLine, &defLine, &line);
  // One bad field rejects the whole record: the valid "Red" is not taken over, and the default
  // colour comes back instead.
  EXPECT_EQ(RGB(9, 9, 9), line.color);
  FONTBUNDLE defFont, font;
  defFont.height = 8;
  GetDefSetFont(DS_legFont, &defFont, &font);
  EXPECT_EQ(8.0, font.height);
  MARKERBUNDLE defMarker, marker;
  defMarker.size = 55;
  GetDefSetMarker(DS_denSymbol, &defMarker, &marker);
  EXPECT_EQ(55.0, marker.size);
  LABELFORMAT defFormat, format;
  GetDefSetLabelFormat(DS_sbLabFmt, &defFormat, &format);
  EXPECT_STREQ("", format.prefix);
  LINEENDSTYLE defEnds{3, 3, 2.0}, ends;
  GetDefSetLineEnds(DS_pieLeadES, &defEnds, &ends);
  EXPECT_EQ(3, ends.start);

  EXPECT_EQ(1u, BadSettingMessages("legLine"));
  EXPECT_EQ(1u, BadSettingMessages("legFont"));
  EXPECT_EQ(1u, BadSettingMessages("denSymbol"));
  EXPECT_EQ(1u, BadSettingMessages("sbLabFmt"));
  EXPECT_EQ(1u, BadSettingMessages("pieLeadES"));
  // a colour that is not a name falls back without a message
  COLORREF c;
  GetDefSetColor(DS_bbInnerColor, "White", c);
  EXPECT_EQ(RGB(255, 255, 255), c);
  EXPECT_EQ(0u, BadSettingMessages("bbInnerColor"));
}

TEST_F(AttribSettings, SettersStoreTheTextForms) {
  // An empty record with "*" leaves the setting unset but gives it the mark that lets the setters
  // below store into it.
  Record("legLine* =");
  Record("legFont* =");
  Record("sbLabFmt* =");
  Record("pieLeadES* =");
  Record("bbInnerColor* =");
  Record("denSymbol =");  // no mark: the program may not change it

  LINEBUNDLE line;
  vkc::InitLineBundle(&line, RGB(128, 0, 0), vkc::LS_DOT, 4);
  EXPECT_TRUE(SetDefSetLine(DS_legLine, &line));
  // Colours and styles are stored by name where they have one: RGB(128, 0, 0) with LS_DOT and
  // width 4 becomes "Dark Red", "Dot" and 4.
  EXPECT_EQ("\"Dark Red\" \"Dot\" 4", Value(DS_legLine));
  EXPECT_TRUE(IsDefSetChanged(DS_legLine));

  vkc::CFontTable fonts;
  fonts.Add(vkc::FONTITEM{"Verdana", 0, 0});
  // The hook is given a lambda without captures, which cannot reach a local, so the table is
  // passed through a static pointer.
  static vkc::CFontTable* s_fonts;
  s_fonts = &fonts;
  SetCurrentStyleTablesHook([] {
    CurrentStyleTables t;
    t.fonts = s_fonts;
    return t;
  });
  FONTBUNDLE font;
  // An index into the font table, not a name; the setter has to look up "Verdana" through the hook
  // to write it.
  font.font = 0;
  font.height = 9.5;
  font.bkColor = RGB(255, 255, 255);
  EXPECT_TRUE(SetDefSetFont(DS_legFont, &font));
  EXPECT_EQ("\"Verdana\" \"Black\" \"White\" 0 9.5", Value(DS_legFont));
  font.font = 3;  // not in the table: nothing stored
  EXPECT_FALSE(SetDefSetFont(DS_legFont, &font));
  EXPECT_EQ("\"Verdana\" \"Black\" \"White\" 0 9.5", Value(DS_legFont));

  LABELFORMAT format;
  std::strcpy(format.prefix, "~");
  EXPECT_TRUE(SetDefSetLabelFormat(DS_sbLabFmt, &format));
  // Only the prefix was set above, so 2 14 0 are the values a new LABELFORMAT starts with.
  EXPECT_EQ("2 14 0 \"~\" \"\"", Value(DS_sbLabFmt));
  LINEENDSTYLE ends{1, 0, 2.0};
  EXPECT_TRUE(SetDefSetLineEnds(DS_pieLeadES, &ends));
  // The scale of line ends is written with six decimals, unlike the font height 9.5 above.
  EXPECT_EQ("1 0 2.000000", Value(DS_pieLeadES));
  EXPECT_TRUE(SetDefSetColor(DS_bbInnerColor, RGB(230, 230, 230)));
  // A colour without a name is written by its three components.
  EXPECT_EQ("R230 G230 B230", Value(DS_bbInnerColor));

  MARKERBUNDLE marker;
  // The setter returns true although the missing mark keeps the value from being stored, so true
  // does not mean stored.
  EXPECT_TRUE(SetDefSetMarker(DS_denSymbol, &marker));
  EXPECT_EQ("", Value(DS_denSymbol));
}

TEST_F(AttribSettings, CurrentDocumentTablesNameTableStyles) {
  static vkc::CLineStyleTable s_lines;
  // The table is static and outlives the test, so a repeated run in the same process would
  // otherwise add the style twice.
  s_lines.RemoveAll();
  vkc::LINEITEM fence;
  std::strcpy(fence.name, "Fence");
  s_lines.Add(fence);
  // Written in lower case on purpose: the style "Fence" has to be found whatever the case.
  Record("legLine* = \"Black\" \"fence\" 2");
  LINEBUNDLE def, line;
  GetDefSetLine(DS_legLine, &def, &line);  // no document: the table style is unknown
  EXPECT_EQ(1u, BadSettingMessages("legLine"));
  SetCurrentStyleTablesHook([] {
    CurrentStyleTables t;
    t.lineStyles = &s_lines;
    return t;
  });
  GetDefSetLine(DS_legLine, &def, &line);
  EXPECT_EQ(1000, line.style);
  // The count covers the whole test, so still 1 means that the second read added no message.
  EXPECT_EQ(1u, BadSettingMessages("legLine"));
}

TEST_F(AttribSettings, ProfileValues) {
  const char* section = "HatchMap";
  LINEBUNDLE line;
  vkc::InitLineBundle(&line, RGB(0, 0, 255), vkc::LS_DASHDOT, 12);
  // The key is the name followed by the number, "Line" and 3 giving "Line3"; the string read next
  // checks this as well as the text.
  EXPECT_TRUE(WriteProfileNumberedLine(section, "Line", 3, &line));
  EXPECT_EQ(CString("\"Blue\" \"Dash Dot\" 12"),
            g_app.GetVersionedProfileString(section, "Line3", ""));
  LINEBUNDLE back;
  EXPECT_TRUE(GetProfileNumberedLine(section, "Line", 3, &back));
  EXPECT_EQ(vkc::LS_DASHDOT, back.style);

  LINEENDSTYLE ends{2, 3, 0.5};
  EXPECT_TRUE(WriteProfileNumberedLineEnds(section, "Ends", 1, &ends));
  EXPECT_EQ(CString("2 3 0.500000"), g_app.GetVersionedProfileString(section, "Ends1", ""));
  LINEENDSTYLE endsBack;
  EXPECT_TRUE(GetProfileNumberedLineEnds(section, "Ends", 1, &endsBack));
  EXPECT_EQ(0.5, endsBack.scale);

  FILLBUNDLE fill;
  vkc::InitFillBundle(&fill, RGB(255, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  EXPECT_TRUE(WriteProfileFill(section, 4, &fill));
  // The exact text is left open for fills; the colour read back below shows that it can be parsed.
  EXPECT_FALSE(g_app.GetVersionedProfileString(section, "Fill4", "").IsEmpty());
  FILLBUNDLE fillBack;
  EXPECT_TRUE(GetProfileFill(section, 4, &fillBack));
  EXPECT_EQ(RGB(255, 0, 0), fillBack.fgColor);

  MARKERBUNDLE marker;
  marker.font = -1;
  marker.symbol = 3;
  marker.size = 150;
  marker.fillColor = RGB(255, 0, 0);
  EXPECT_TRUE(WriteProfileMarker(section, 2, &marker));
  EXPECT_EQ(CString("\"Default Symbols\" \"Red\" \"Black\" 3 150"),
            g_app.GetVersionedProfileString(section, "Marker2", ""));
  MARKERBUNDLE markerBack;
  EXPECT_TRUE(GetProfileMarker(section, 2, &markerBack));
  EXPECT_EQ(3, markerBack.symbol);

  FONTBUNDLE font;
  // Parsed without a font table, so the font is known by its name alone; 16 are the flags and 8
  // the height.
  ASSERT_TRUE(vkc::TextToFontBundle(nullptr, "\"Tahoma\" \"Black\" \"White\" 16 8", &font));
  EXPECT_TRUE(WriteProfileFont(section, 1, &font));
  FONTBUNDLE fontBack;
  EXPECT_TRUE(GetProfileFont(section, 1, &fontBack));
  EXPECT_EQ(8.0, fontBack.height);
  EXPECT_EQ(16, fontBack.flags);

  LABELFORMAT format;
  format.kind = 1;
  format.digits = 4;
  std::strcpy(format.prefix, "x=");
  EXPECT_TRUE(WriteProfileLabelFormat(section, 5, &format));
  EXPECT_EQ(CString("1 4 0 \"x=\" \"\""), g_app.GetVersionedProfileString(section, "LabFmt5", ""));
  LABELFORMAT formatBack;
  EXPECT_TRUE(GetProfileLabelFormat(section, 5, &formatBack));
  EXPECT_STREQ("x=", formatBack.prefix);
  EXPECT_EQ(4, formatBack.digits);
}

TEST_F(AttribSettings, MissingOrBadProfileValuesKeepTheCallersDefault) {
  const char* section = "PieMap";
  FONTBUNDLE font;
  font.height = 33;
  // The key does not exist. The getter must return false and leave the bundle as the caller filled
  // it, because callers put their default there first.
  EXPECT_FALSE(GetProfileFont(section, 9, &font));
  EXPECT_EQ(33.0, font.height);
  ASSERT_TRUE(g_app.WriteVersionedProfileString(
      section, "Font9", ("\"" + std::string(100, 'x') + "\" \"Black\" \"White\" 0 12").c_str()));
  EXPECT_FALSE(GetProfileFont(section, 9, &font));
  EXPECT_EQ(33.0, font.height);
  // Only two of the five fields, although both are valid numbers; the digits must stay 7 and not
  // become 2.
  ASSERT_TRUE(g_app.WriteVersionedProfileString(section, "LabFmt1", "2 2"));
  LABELFORMAT format;
  format.digits = 7;
  EXPECT_FALSE(GetProfileLabelFormat(section, 1, &format));
  EXPECT_EQ(7, format.digits);
  MARKERBUNDLE marker;
  marker.symbol = 4;
  // Numbers stand where the quoted colour names belong, so the symbol must stay 4.
  ASSERT_TRUE(g_app.WriteVersionedProfileString(section, "Marker1", "\"Default Symbols\" 1 2"));
  EXPECT_FALSE(GetProfileMarker(section, 1, &marker));
  EXPECT_EQ(4, marker.symbol);
  EXPECT_TRUE(ui.dialogs.empty());
}

}  // namespace
