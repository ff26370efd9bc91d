/*
 * Tests the table of default settings from the text record to the rewritten file. Records are
 * parsed into a global table indexed by the DS_ constants, typed getters convert and check the
 * text, setters change it as far as the mark of the setting allows, and write-back puts changed
 * values into the settings file. Messages are recorded as dialogs instead of being shown, and the
 * tests compare their exact text and number. Since table, marks and current file are global, the
 * fixture resets them, and within a test the order of records and calls often decides the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>
#include <set>
#include <string>
#include <sys/stat.h>

#include "afx/Exceptions.h"
#include "shell/DefaultSettings.h"
#include "core/Messages.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "win/tests/failing_writes.h"

namespace fs = std::filesystem;
using lxtest::ReadFile;
using lxtest::WriteFile;

namespace {

// Every test starts from an empty table with no marks and reports level-1
// messages to the recording dialog only.
class DefaultSettingsTest : public lxtest::MessageFixture {
protected:
    void SetUp() override
    {
        MessageFixture::SetUp();
        // Set after the base fixture and before anything that could report, since the tests count
        // dialogs and a different level would change the counts.
        g_errFlags = 0x11;
        ResetTable();
    }
    void TearDown() override
    {
        ResetTable();
        SetCurrentSettingsFile(nullptr);
        MessageFixture::TearDown();
    }
    // Freeing drops the values; the loop clears the flags, so that a "*" or "+" from an earlier
    // test cannot let a setter through where a test expects it to be refused.
    static void ResetTable()
    {
        FreeDefaultSettings();
        for (int i = 0; i < DS_COUNT; ++i)
            g_defaultSettings[i].flags = 0;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> v;
        for (const auto& d : ui.dialogs)
            v.push_back(d.text);
        return v;
    }
    // Writes a settings file with CR LF line ends.
    fs::path MakeFile(const char* name, const std::vector<std::string>& lines)
    {
        std::string data;
        for (const auto& l : lines)
            data += l + "\r\n";
        fs::path p = dir / name;
        WriteFile(p, data);
        return p;
    }
};

// Splits at CR LF only, so a lone LF stays inside its line. A break at the very end adds no empty
// line: "a\r\nb\r\n" and "a\r\nb" both give two lines, and empty data gives none.
std::vector<std::string> Lines(const std::string& data)
{
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t i; (i = data.find("\r\n", start)) != std::string::npos; start = i + 2)
        v.push_back(data.substr(start, i - start));
    if (start < data.size())
        v.push_back(data.substr(start));
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Names and lookup

TEST_F(DefaultSettingsTest, NamesByIndex)
{
    struct Case {
        int index;
        const char* name;
    };
    // Samples from the start to the end of the table. A name added or removed in between shifts
    // all later indexes, and these pairs and the constants below then show that names and DS_
    // values are out of step.
    for (Case c : {Case{0, "foVKM"}, Case{1, "fiAppend"}, Case{145, "datPID"}, Case{151, "prReduce"},
                   Case{252, "hchWidth"}, Case{452, "gdMethod"}, Case{483, "gdoMetric"}, Case{712, "fpeEnable"},
                   Case{713, "fpeDisable"}, Case{716, "psLandscape"}, Case{733, "wmcSymbol"}})
        EXPECT_STREQ(GetDefSetName(c.index), c.name) << c.index;
    EXPECT_EQ(DS_prReduce, 151);
    EXPECT_EQ(DS_gdMethod, 452);
    EXPECT_EQ(DS_fpeEnable, 712);
    EXPECT_EQ(DS_wmcSymbol, 733);
    EXPECT_EQ(DS_COUNT, 734);
    // The table has one entry more than DS_COUNT, and its null name marks the end.
    EXPECT_EQ(g_defaultSettings[DS_COUNT].name, nullptr);

    // A repeated name would leave one of its settings out of reach by name. The set compares with
    // case, so two names that differ only in case would still count as two.
    std::set<std::string> distinct;
    for (int i = 0; i < DS_COUNT; ++i) {
        ASSERT_NE(GetDefSetName(i), nullptr);
        distinct.insert(GetDefSetName(i));
    }
    EXPECT_EQ(distinct.size(), 734u);
}

TEST_F(DefaultSettingsTest, LookupIgnoresCaseAndWrapsAround)
{
    // The order of these calls is part of the test: the first hit is the last entry, so a search
    // that carries on from there has to go round to find index 0.
    EXPECT_EQ(FindDefSetIndex("WMCSYMBOL"), 733);
    EXPECT_EQ(FindDefSetIndex("foVKM"), 0);  // wraps past the end
    EXPECT_EQ(FindDefSetIndex("fiappend"), 1);
    EXPECT_EQ(FindDefSetIndex("hchwidth"), 252);
    EXPECT_EQ(FindDefSetIndex("noSuchSetting"), -1);
    // One letter short: the beginning of a name is no match.
    EXPECT_EQ(FindDefSetIndex("hchWidt"), -1);
}

TEST_F(DefaultSettingsTest, IndexOutsideTheTableIsTheInternalError)
{
    // One below the table, the closing entry right behind the last setting, and one far outside.
    for (int index : {-1, 734, 100000}) {
        bool thrown = false;
        try {
            CString s;
            GetDefSetString(index, "", s);
        } catch (CException* e) {
            // The type matters: the internal error is shown first and then thrown as a user
            // exception, which callers can catch like any other.
            thrown = e->IsKindOf(RUNTIME_CLASS(CUserException));
            // MFC exceptions are caught by pointer, and the one who catches them deletes them.
            e->Delete();
        }
        EXPECT_TRUE(thrown) << index;
    }
    ASSERT_EQ(ui.dialogs.size(), 3u);
    // Only the beginning is compared, because details of the error follow the first line.
    EXPECT_EQ(ui.dialogs[0].text.rfind("Internal Error\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// Records

TEST_F(DefaultSettingsTest, RecordForms)
{
    // When set is false the record must leave the setting without a value, and value is not
    // compared.
    struct Case {
        const char* line;
        bool set;
        const char* value;
        int mark;
    };
    // The "=" may be missing, blanks around the value are dropped, and a ";" starts the comment
    // unless it is inside quotes. In the last case the first ";" is quoted, but the second comes
    // after the closing quote and the x, so the value ends as "a;b"x.
    const Case cases[] = {
        {"hchWidth = 25 ; width", true, "25", 0},
        {"   hchWidth 25;width", true, "25", 0},
        {"hchWidth=", false, nullptr, 0},
        {"hchWidth*=25", true, "25", 2},
        {"HCHWIDTH+ 25   \t", true, "25", 1},
        {"\thchWidth\t=\t25 30 ; two words", true, "25 30", 0},
        {"hchWidth = \"a;b\" ; comment", true, "\"a;b\"", 0},
        {"hchWidth = \"a;b\"x;y\"z\" ; comment", true, "\"a;b\"x", 0},
    };
    for (const Case& c : cases) {
        // Gives the setting a known value without a mark before each case. Otherwise "hchWidth="
        // would have nothing to clear, and a value or mark from the case before could pass for the
        // result.
        ASSERT_TRUE(ParseSettingRecord("hchWidth = 99", false));
        EXPECT_TRUE(ParseSettingRecord(c.line, false)) << c.line;
        EXPECT_EQ(GetDefSetValue(DS_hchWidth) != nullptr, c.set) << c.line;
        if (c.set) {
            EXPECT_STREQ(GetDefSetValue(DS_hchWidth), c.value) << c.line;
        }
        EXPECT_EQ(GetDefSetMark(DS_hchWidth), c.mark) << c.line;
    }
    int32_t w = 0;
    ParseSettingRecord("   hchWidth 25;width", false);
    EXPECT_TRUE(GetDefSetInt(DS_hchWidth, 7, w, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(w, 25);
}

TEST_F(DefaultSettingsTest, LinesWithoutNameAreNoRecords)
{
    // An empty line or a pure comment counts as success. False is kept for a name that is not in
    // the table, which the file loader reports as a bad line.
    for (const char* line : {"", "   ", "; $Hdr(Hatch maps)", "  ; only a comment", "\r\n"})
        EXPECT_TRUE(ParseSettingRecord(line, false)) << line;
    EXPECT_FALSE(ParseSettingRecord("noSuchSetting = 1", false));
}

TEST_F(DefaultSettingsTest, SplitGivesTheCommentForTheOptionsSheet)
{
    // The mark is split off the name and the line break is dropped, but the comment keeps the
    // blank after its ";".
    SettingRecordFields f = SplitSettingRecord("psLandscape* = y ; landscape $Opt(No=0,Yes=1)\r\n");
    EXPECT_EQ(f.name, "psLandscape");
    EXPECT_EQ(f.mark, 2);
    EXPECT_EQ(f.value, "y");
    EXPECT_TRUE(f.hasComment);
    EXPECT_EQ(f.comment, " landscape $Opt(No=0,Yes=1)");
    // Field limits: 79 for the name, 199 for the value, 349 for the comment.
    f = SplitSettingRecord((std::string(100, 'n') + " = " + std::string(300, 'v') + ";" + std::string(400, 'c')).c_str());
    // Longer fields are cut without a message: 100 characters of name become 79, 300 of value 199
    // and 400 of comment 349.
    EXPECT_EQ(f.name.size(), 79u);
    EXPECT_EQ(f.value.size(), 199u);
    EXPECT_EQ(f.comment.size(), 349u);
}

TEST_F(DefaultSettingsTest, MarkChangedRecordsAreWrittenBack)
{
    // The second argument decides whether the record counts as a change by the program. Parsing
    // the same text again with false takes the change back, as loading from a file must.
    ParseSettingRecord("hchWidth = 3", true);
    EXPECT_TRUE(IsDefSetChanged(DS_hchWidth));
    ParseSettingRecord("hchWidth = 3", false);
    EXPECT_FALSE(IsDefSetChanged(DS_hchWidth));
}

// ---------------------------------------------------------------------------
// Getters

TEST_F(DefaultSettingsTest, NumberGetters)
{
    double d = 0;
    int32_t i = 0;

    // Not set and "auto": the default, no message.
    EXPECT_FALSE(GetDefSetDouble(DS_hchWidth, 1.5, d, DSCHECK_ANY, 0, 0));
    // The getters return whether the setting supplied the value; the result is filled in either
    // way, here with the default.
    EXPECT_EQ(d, 1.5);
    ParseSettingRecord("hchWidth = auto", false);
    EXPECT_FALSE(GetDefSetInt(DS_hchWidth, 8, i, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(i, 8);
    ParseSettingRecord("hchWidth = Automatic", false);
    EXPECT_FALSE(GetDefSetDouble(DS_hchWidth, 2, d, DSCHECK_ANY, 0, 0));
    EXPECT_TRUE(ui.dialogs.empty());

    // Not a number: 5061.
    ParseSettingRecord("hchWidth = x5", false);
    EXPECT_FALSE(GetDefSetInt(DS_hchWidth, 8, i, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(i, 8);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Invalid format for default setting hchWidth.");

    // Truncated toward zero.
    ParseSettingRecord("hchWidth = -7.9", false);
    EXPECT_TRUE(GetDefSetInt(DS_hchWidth, 0, i, DSCHECK_ANY, 0, 0));
    // Rounding down would give -8.
    EXPECT_EQ(i, -7);
    ParseSettingRecord("hchWidth = +.5e1", false);
    // A leading plus, no digit before the point and an exponent are all accepted: 0.5 times 10 is
    // 5.
    EXPECT_TRUE(GetDefSetDouble(DS_hchWidth, 0, d, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(d, 5.0);

    // A number the type cannot hold is refused, not wrapped.
    ui.dialogs.clear();
    int16_t s = 0;
    ParseSettingRecord("hchWidth = 70000", false);
    // The largest 16-bit value is 32767. Plain wrapping would give 70000 - 65536 = 4464, a
    // believable but wrong number, so the default 4 is returned with a message.
    EXPECT_FALSE(GetDefSetShort(DS_hchWidth, 4, s, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(s, 4);
    uint32_t u = 0;
    ParseSettingRecord("hchWidth = -1", false);
    // Wrapped to 32 bits without sign, -1 would become 4294967295.
    EXPECT_FALSE(GetDefSetULong(DS_hchWidth, 9, u, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(u, 9u);
    EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(DefaultSettingsTest, CheckKinds)
{
    struct Case {
        int check;
        const char* value;
        bool accepted;
        const char* message;
    };
    // All cases use the limits 0 and 10. The kind decides which of them apply and whether the
    // limit itself is allowed: "10" passes with GE_LE but not with GE_LT. The message names only
    // the limits that were applied.
    const Case cases[] = {
        {DSCHECK_GE_LE, "10", true, nullptr},
        {DSCHECK_GE_LE, "0", true, nullptr},
        {DSCHECK_GE_LE, "10.5", false, "Default setting 'hchWidth' must be >= 0 and <= 10"},
        {DSCHECK_GE, "-1", false, "Default setting 'hchWidth' must be >= 0"},
        {DSCHECK_GT, "0", false, "Default setting 'hchWidth' must be > 0"},
        {DSCHECK_GE_LT, "10", false, "Default setting 'hchWidth' must be >= 0 and < 10"},
        {DSCHECK_GT_LE, "0", false, "Default setting 'hchWidth' must be > 0 and <= 10"},
        {DSCHECK_GT_LT, "10", false, "Default setting 'hchWidth' must be > 0 and < 10"},
        {DSCHECK_LE, "10.25", false, "Default setting 'hchWidth' must be <= 10"},
        {DSCHECK_LT, "10", false, "Default setting 'hchWidth' must be < 10"},
        {DSCHECK_LT, "9.99", true, nullptr},
        {DSCHECK_ANY, "-1e300", true, nullptr},
    };
    for (const Case& c : cases) {
        ui.dialogs.clear();
        ParseSettingRecord((std::string("hchWidth = ") + c.value).c_str(), false);
        // The default -5 lies outside the limits and is still returned after a refusal, so the
        // limits apply to the setting and not to the default.
        double d = -5;
        EXPECT_EQ(GetDefSetDouble(DS_hchWidth, -5, d, c.check, 0, 10), c.accepted) << c.value;
        if (c.accepted) {
            EXPECT_EQ(d, std::stod(c.value));
            EXPECT_TRUE(ui.dialogs.empty());
        } else {
            EXPECT_EQ(d, -5);
            ASSERT_EQ(ui.dialogs.size(), 1u) << c.value;
            EXPECT_EQ(ui.dialogs[0].text, c.message);
        }
    }
    // Any other kind is the internal error.
    double d;
    // The setting still holds "-1e300" from the last case, so there is a number to which the
    // unknown kind 10 would have to be applied.
    LX_EXPECT_THROW(GetDefSetDouble(DS_hchWidth, 0, d, 10, 0, 0), CException);
}

TEST_F(DefaultSettingsTest, PageLengthsAreWrittenInPageUnits)
{
    int32_t v = 0;
    // The default is already in the units of the result and is passed on unscaled: 250 stays 250.
    EXPECT_FALSE(GetDefSetPageLength(DS_hchWidth, 250, v, DSCHECK_ANY, 0, 0, 1));
    EXPECT_EQ(v, 250);
    ParseSettingRecord("hchWidth = 0.25", false);
    // With page unit 1 the value is multiplied by 1000, so 0.25 gives 250. With unit 2 below it is
    // first divided by 2.54, so 2.54 gives 1000.
    EXPECT_TRUE(GetDefSetPageLength(DS_hchWidth, 0, v, DSCHECK_ANY, 0, 0, 1));
    EXPECT_EQ(v, 250);
    ParseSettingRecord("hchWidth = 2.54", false);
    EXPECT_TRUE(GetDefSetPageLength(DS_hchWidth, 0, v, DSCHECK_ANY, 0, 0, 2));
    EXPECT_EQ(v, 1000);
    // Limits are in page units.
    EXPECT_FALSE(GetDefSetPageLength(DS_hchWidth, 7, v, DSCHECK_LE, 0, 1.0, 2));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(ui.dialogs.at(0).text, "Default setting 'hchWidth' must be <= 1");
    ParseSettingRecord("hchWidth = 3000000", false);
    EXPECT_TRUE(GetDefSetPageLength(DS_hchWidth, 0, v, DSCHECK_ANY, 0, 0, 1));
    // 3000000 times 1000 is 3000000000, more than 32 bits with a sign can hold, so the result
    // stops at the largest value and still counts as set.
    EXPECT_EQ(v, 2147483647);
    int16_t s = 0;
    // The 16-bit form does not stop at its largest value: it refuses the same setting and gives
    // the default.
    EXPECT_FALSE(GetDefSetPageLengthShort(DS_hchWidth, 5, s, DSCHECK_ANY, 0, 0, 1));
    EXPECT_EQ(s, 5);
    // Only 1 and 2 are known as page units here; 3 is the internal error.
    LX_EXPECT_THROW(GetDefSetPageLength(DS_hchWidth, 0, v, DSCHECK_ANY, 0, 0, 3), CException);
}

TEST_F(DefaultSettingsTest, BoolGetter)
{
    bool b = true;
    EXPECT_FALSE(GetDefSetBool(DS_fiAppend, true, b));
    EXPECT_TRUE(b);
    ParseSettingRecord("fiAppend = 1", false);
    EXPECT_TRUE(GetDefSetBool(DS_fiAppend, false, b));
    EXPECT_TRUE(b);
    ParseSettingRecord("fiAppend = 0", false);
    // A valid 0 returns false, just as an unset or refused setting does. Callers must take the
    // value from the argument and not from the return value.
    EXPECT_FALSE(GetDefSetBool(DS_fiAppend, true, b));
    EXPECT_FALSE(b);
    ParseSettingRecord("fiAppend = 2", false);
    unsigned char c = 1;
    // The form for unsigned char follows the same rules: 2 is out of range, so the default 1 comes
    // back.
    EXPECT_FALSE(GetDefSetBool(DS_fiAppend, static_cast<unsigned char>(1), c));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(ui.dialogs.at(0).text, "Default setting 'fiAppend' must be >= 0 and <= 1");
}

TEST_F(DefaultSettingsTest, ChoiceGetters)
{
    struct Case {
        const char* value;
        bool ok;
        int result;
    };
    // The last argument of the getter is a base added to the position of the choice: y is position
    // 1, so base 10 gives 11, and n gives 10. A digit is taken as the position itself, so "2" is
    // refused with two choices. The default -3 comes back without the base.
    const Case cases[] = {{"y", true, 11}, {"Y", true, 11}, {"yes", true, 11}, {"1", true, 11},
                          {"n", true, 10}, {"0", true, 10}, {"2", false, -3},  {"q", false, -3}};
    for (const Case& c : cases) {
        ui.dialogs.clear();
        ParseSettingRecord((std::string("psLandscape = ") + c.value).c_str(), false);
        int r = 0;
        EXPECT_EQ(GetDefSetChoice(DS_psLandscape, -3, r, 10), c.ok) << c.value;
        EXPECT_EQ(r, c.result) << c.value;
        EXPECT_EQ(ui.dialogs.size(), c.ok ? 0u : 1u) << c.value;
        if (!c.ok) {
            EXPECT_EQ(ui.dialogs.at(0).text, "Invalid format for default setting psLandscape.");
        }
    }
    ParseSettingRecord("gdMethod = K", false);
    int16_t m = 0;
    EXPECT_TRUE(GetDefSetChoiceShort(DS_gdMethod, 0, m, 0));
    // K is the choice at position 2, and the base is 0.
    EXPECT_EQ(m, 2);
    ParseSettingRecord("gdMethod = 12", false);
    EXPECT_TRUE(GetDefSetChoiceShort(DS_gdMethod, 0, m, 1));
    // Position 12 plus base 1.
    EXPECT_EQ(m, 13);
    ParseSettingRecord("prCollate = yes", false);
    bool b = false;
    EXPECT_TRUE(GetDefSetChoiceBool(DS_prCollate, false, b));
    EXPECT_TRUE(b);
    // A setting without letters is the internal error.
    int r;
    // hchWidth is not set in this test, so the error comes from the setting having no letters and
    // not from its value.
    LX_EXPECT_THROW(GetDefSetChoice(DS_hchWidth, 0, r, 0), CException);
}

TEST_F(DefaultSettingsTest, TextAndFileNameGetters)
{
    // Just large enough: "default" has seven characters and needs one more for the closing zero.
    char buffer[8];
    EXPECT_FALSE(GetDefSetText(DS_fiFile, "default", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "default");
    ParseSettingRecord("fiFile = C:\\maps\\world ; file", false);
    char small[6];
    // Cutting the text is not a failure: the getter returns true with five characters and the
    // closing zero.
    EXPECT_TRUE(GetDefSetText(DS_fiFile, "", small, sizeof small));
    EXPECT_STREQ(small, "C:\\ma");  // cut to the buffer

    CString s;
    // The extension may be given with or without its dot; here it comes without and the name still
    // gets exactly one.
    EXPECT_TRUE(GetDefSetFileNameString(DS_fiFile, "", "vkb", s));
    EXPECT_STREQ(s, "C:\\maps\\world.vkb");
    ParseSettingRecord("fiFile = /data/my.maps/world.vki", false);
    EXPECT_TRUE(GetDefSetFileNameString(DS_fiFile, "", ".vkb", s));
    // An extension in the setting wins over the one passed in.
    EXPECT_STREQ(s, "/data/my.maps/world.vki");
    ParseSettingRecord("fiFile = /data/my.maps/world", false);
    char path[64];
    // The dot in my.maps belongs to the directory and must not be taken for an extension of the
    // file name.
    EXPECT_TRUE(GetDefSetFileName(DS_fiFile, "", ".vkb", path, sizeof path));
    EXPECT_STREQ(path, "/data/my.maps/world.vkb");
    // The default gets the extension too, while the return value still says that the setting was
    // not set.
    EXPECT_FALSE(GetDefSetFileNameString(DS_fxFile, "export", "dat", s));
    EXPECT_STREQ(s, "export.dat");
}

// ---------------------------------------------------------------------------
// Setters

TEST_F(DefaultSettingsTest, SettersFollowTheMark)
{
    ParseSettingRecord("fiAppend = 0", false);
    ParseSettingRecord("fiOptions+ = 0", false);
    ParseSettingRecord("fiScaleMap* = 0", false);
    // True comes back for the unmarked setting as well, although its value stays "0" below. The
    // return value does not tell whether the text was stored.
    for (int index : {DS_fiAppend, DS_fiOptions, DS_fiScaleMap})
        EXPECT_TRUE(SetDefSetInt(index, 1));
    EXPECT_STREQ(GetDefSetValue(DS_fiAppend), "0");  // no mark: never changed
    EXPECT_FALSE(IsDefSetChanged(DS_fiAppend));
    EXPECT_STREQ(GetDefSetValue(DS_fiOptions), "1");  // "+": for this run
    EXPECT_FALSE(IsDefSetChanged(DS_fiOptions));
    EXPECT_STREQ(GetDefSetValue(DS_fiScaleMap), "1");  // "*": written back
    EXPECT_TRUE(IsDefSetChanged(DS_fiScaleMap));

    // Empty text and a null pointer both remove the value, after which getters see the setting as
    // unset.
    SetDefSetText(DS_fiOptions, "");
    EXPECT_EQ(GetDefSetValue(DS_fiOptions), nullptr);
    SetDefSetText(DS_fiOptions, "abc");
    EXPECT_STREQ(GetDefSetValue(DS_fiOptions), "abc");
    SetDefSetText(DS_fiOptions, nullptr);
    EXPECT_EQ(GetDefSetValue(DS_fiOptions), nullptr);
}

TEST_F(DefaultSettingsTest, DoublesAreWrittenAsTheSettingsFilesHaveThem)
{
    // At most 14 significant digits without trailing zeros, so 0.1 does not show its binary
    // rounding. Exponents have a capital E, a sign and at least three digits.
    EXPECT_EQ(FormatDefSetDouble(0.1), "0.1");
    EXPECT_EQ(FormatDefSetDouble(25), "25");
    EXPECT_EQ(FormatDefSetDouble(1.0 / 3.0), "0.33333333333333");
    EXPECT_EQ(FormatDefSetDouble(1.5e20), "1.5E+020");
    EXPECT_EQ(FormatDefSetDouble(-2.5e-7), "-2.5E-007");
    EXPECT_EQ(FormatDefSetDouble(1e100), "1E+100");
    // Without the "*" the setter would leave the 0 in place.
    ParseSettingRecord("hchUserLimMin* = 0", false);
    SetDefSetDouble(DS_hchUserLimMin, 12.5);
    EXPECT_STREQ(GetDefSetValue(DS_hchUserLimMin), "12.5");
}

// ---------------------------------------------------------------------------
// Rewriting records

TEST_F(DefaultSettingsTest, RewriteKeepsTheCommentAtItsColumn)
{
    struct Case {
        const char* line;
        int mark;
        const char* value;
        const char* expected;
    };
    // The space between "=" and the comment is reused. In "=   0   ;c" it is 7 characters wide, so
    // 42 is written as a blank, the value and 4 blanks, and the comment stays put. 12345 does not
    // fit and pushes the comment right, and an added or dropped mark moves it by one. Without a
    // comment a blank follows the value, but only if the line has a break.
    const Case cases[] = {
        {"fiAppend* = 0 ; comment\n", 2, "1", "fiAppend* = 1 ; comment\n"},
        {"fiAppend* = 0 ; comment\n", 1, "1", "fiAppend+ = 1 ; comment\n"},
        {"fiAppend* = 0 ; comment\n", 0, "1", "fiAppend = 1 ; comment\n"},
        {"fiAppend = 0 ; comment\n", 2, "1", "fiAppend* = 1 ; comment\n"},
        {"fiAppend* = 0 ; comment\n", 2, "12345", "fiAppend* = 12345 ; comment\n"},
        {"fiAppend* = 0 ; comment\n", 2, nullptr, "fiAppend* =   ; comment\n"},
        {"fiAppend* = 0\n", 2, "25", "fiAppend* = 25 \n"},
        {"fiAppend*=\n", 2, "7", "fiAppend*= 7 \n"},
        {"fiAppend* = 0", 2, "1", "fiAppend* = 1"},
        {"  fiAppend*   =   0   ;c\n", 2, "42", "  fiAppend*   = 42    ;c\n"},
        {"fiFile* = \"a;b\" ; c\n", 2, "x", "fiFile* = x     ; c\n"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        EXPECT_TRUE(RewriteSettingRecord(line, c.mark, c.value)) << c.line;
        EXPECT_EQ(line, c.expected) << c.line;
    }
    // The form for a character array has to give the same result as the one for strings; it works
    // in place, so the array needs room for a longer record.
    char buffer[400] = "fiAppend* = 0 ; comment\n";
    EXPECT_TRUE(RewriteSettingRecord(buffer, 2, "1"));
    EXPECT_STREQ(buffer, "fiAppend* = 1 ; comment\n");
}

TEST_F(DefaultSettingsTest, RewriteRefusesRecordsTooLong)
{
    // 13 characters, 380 of comment and the break make 394. Replacing the one-character value by
    // 30 characters adds 29 and gives 423, over the limit of 399.
    std::string line = "fiFile* = x ;" + std::string(380, 'c') + "\n";
    EXPECT_FALSE(RewriteSettingRecord(line, 2, std::string(30, 'v').c_str()));
    // The refused record still has its line break and would not run into the next line.
    EXPECT_EQ(line.back(), '\n');
    std::string full = "fiFile = x ;" + std::string(386, 'c') + "\n";  // 399 with its break
    EXPECT_FALSE(RewriteSettingRecord(full, 2, "x"));                 // the mark does not fit
    std::string over = "fiFile* = x ;" + std::string(390, 'c') + "\n";
    // This record has 404 characters before any change, so it is refused although mark and value
    // stay the same.
    EXPECT_FALSE(RewriteSettingRecord(over, 2, "x"));
    ASSERT_EQ(ui.dialogs.size(), 3u);
    // The message goes on with a place in the source, so only its fixed beginning is compared.
    EXPECT_EQ(ui.dialogs[0].text.rfind("Setting record too long\nModule Loxmere, File ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Settings files

TEST_F(DefaultSettingsTest, LoadAppliesRecordsAndMakesTheFileCurrent)
{
    fs::path p = MakeFile("my.set", {"; $Hdr(Import)", "fiAppend* = 1 ; append", "", "hchWidth+ = 25",
                                     "fiAppend* = 0 ; later record overrides"});
    EXPECT_TRUE(LoadSettingsFile((dir / "my").c_str()));  // ".set" added
    // Records apply in file order, so the last one for a setting wins.
    EXPECT_STREQ(GetDefSetValue(DS_fiAppend), "0");
    EXPECT_EQ(GetDefSetMark(DS_fiAppend), 2);
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "25");
    EXPECT_EQ(GetDefSetMark(DS_hchWidth), 1);
    // The current file is kept as a full path with the extension and with links resolved, not as
    // the name that was passed in.
    EXPECT_EQ(fs::path(GetCurrentSettingsFile()), fs::canonical(p));
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(DefaultSettingsTest, LoadAcceptsLfAndCrLineEnds)
{
    WriteFile(dir / "lf.set", "fiAppend = 1\nhchWidth = 2\rfiOptions = 3");
    // The three records end with LF, with CR and with the end of the file, and none may be lost or
    // joined to the next.
    EXPECT_TRUE(LoadSettingsFile((dir / "lf.set").c_str()));
    EXPECT_STREQ(GetDefSetValue(DS_fiAppend), "1");
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "2");
    EXPECT_STREQ(GetDefSetValue(DS_fiOptions), "3");
}

TEST_F(DefaultSettingsTest, MissingFileReports5015)
{
    EXPECT_FALSE(LoadSettingsFile((dir / "none.set").c_str()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + (dir / "none.set").string());
    // A file that was not found does not become the current one, so a later write-back has no
    // wrong target.
    EXPECT_STREQ(GetCurrentSettingsFile(), "");
}

// A settings file that is no regular file (a link to a device, a FIFO) is
// refused at once with the message of an unreadable one, not read for ever.
TEST_F(DefaultSettingsTest, ALinkToADeviceOrAFifoIsRefusedAtOnce)
{
    const fs::path device = dir / "zero.set";
    // This device never ends and never delivers a line break, so a reader that waits for either
    // would not return.
    fs::create_symlink("/dev/zero", device);
    const fs::path fifo = dir / "fifo.set";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so the loader
    // must not get as far as a plain open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {device, fifo}) {
        ui.dialogs.clear();
        EXPECT_FALSE(LoadSettingsFile(p.c_str())) << p;
        ASSERT_EQ(ui.dialogs.size(), 1u) << p;
        // named with the reason, not as a file that cannot be found
        EXPECT_NE(ui.dialogs[0].text.find("The settings file " + p.string() + " could not be read (it is not a regular file)"),
                  std::string::npos)
            << ui.dialogs[0].text;
    }
    // a missing file is still one that cannot be found
    ui.dialogs.clear();
    EXPECT_FALSE(LoadSettingsFile((dir / "missing.set").c_str()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + (dir / "missing.set").string());
}

TEST_F(DefaultSettingsTest, UnknownNameReportsItsLineAndTheRestStillApplies)
{
    fs::path p = MakeFile("new.set", {"fiAppend = 1", "newerSetting = 5 ; from a later version", "hchWidth = 25"});
    // False does not mean that nothing was loaded: the good records before and after the bad line
    // apply, and the file still becomes the current one.
    EXPECT_FALSE(LoadSettingsFile(p.c_str()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Bad format in line 2 of file " + p.string());
    EXPECT_STREQ(GetDefSetValue(DS_fiAppend), "1");
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "25");
    EXPECT_STREQ(GetCurrentSettingsFile(), fs::canonical(p).c_str());
}

TEST_F(DefaultSettingsTest, OverLongLineIsSkippedWithoutBogusRecords)
{
    // 420 characters: the old reader split it into a second, nameless-looking
    // record ("xxxx...") that stopped the load.
    const std::string longLine = "fiFile = " + std::string(411, 'x');
    fs::path p = MakeFile("long.set", {"fiAppend = 1", longLine, "hchWidth = 25"});
    EXPECT_FALSE(LoadSettingsFile(p.c_str()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Bad format in line 2 of file " + p.string());
    // The long line is dropped as a whole; not even its first part may reach the setting.
    EXPECT_EQ(GetDefSetValue(DS_fiFile), nullptr);
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "25");
    // A record of 399 characters is fine.
    ui.dialogs.clear();
    // 398 characters and one for the break just reach the limit of 399. The value of 389
    // characters is then cut to 199 without a message.
    const std::string longest = "fiFile = " + std::string(389, 'y');
    ASSERT_EQ(longest.size(), 398u);
    p = MakeFile("longest.set", {longest});
    EXPECT_TRUE(LoadSettingsFile(p.c_str()));
    EXPECT_EQ(std::string(GetDefSetValue(DS_fiFile)), std::string(199, 'y'));
}

TEST_F(DefaultSettingsTest, MalformedFileGivesOneClearMessageAndDefaultsStillWork)
{
    // Fifty lines that are no records, with control characters and bytes outside ASCII, and one
    // good record at the end to show that reading goes on.
    std::string junk;
    for (int i = 0; i < 50; ++i)
        junk += "\x01\x02 garbage ==== ;;; \xff\xfe" + std::to_string(i) + "\r\n";
    junk += "hchWidth = 30\r\n";
    WriteFile(dir / "bad.set", junk);
    EXPECT_FALSE(LoadSettingsFile((dir / "bad.set").c_str()));
    ASSERT_EQ(ui.dialogs.size(), 1u);  // one dialog, not one per line
    EXPECT_EQ(ui.dialogs[0].text, "Bad format in line 1 of file " + (dir / "bad.set").string());
    int32_t i = 0;
    EXPECT_TRUE(GetDefSetInt(DS_hchWidth, 5, i, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(i, 30);
    // Not in the file at all, so the bad lines must not have given it a value.
    EXPECT_FALSE(GetDefSetInt(DS_hchNRanges, 5, i, DSCHECK_ANY, 0, 0));
    EXPECT_EQ(i, 5);
}

TEST_F(DefaultSettingsTest, LaterBadLinesGoToTheLogWithDiagnosticsOn)
{
    g_errFlags = 0x54;  // dialog and log, all levels
    fs::path p = MakeFile("two.set", {"bad1 = 1", "fiAppend = 1", "bad2 = 2"});
    LoadSettingsFile(p.c_str());
    EXPECT_EQ(ui.dialogs.size(), 2u);  // the error, and the diagnostic as its own dialog
    const std::string log = Log();
    EXPECT_NE(log.find("Bad format in line 1 of file "), std::string::npos);
    EXPECT_NE(log.find("Bad format in line 3 of file "), std::string::npos);
}

TEST_F(DefaultSettingsTest, WriteBackRewritesChangedRecordsOnly)
{
    const std::vector<std::string> original = {
        "; $Hdr(Import and export)",
        "fiAppend* = 0 ; comment",
        "fiOptions+ = 3 ; run only",
        "hchWidth* = 25",
        "fiScaleMap* = 1 ; unchanged",
        "hchNRanges* = 5 ; not changed by the program",
    };
    fs::path p = MakeFile("wb.set", original);
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));

    // Nothing changed: nothing is written.
    const auto before = fs::last_write_time(p);
    EXPECT_TRUE(WriteBackSettingsFile(p.c_str()));
    // The unchanged time shows that the file was not even replaced by an equal copy.
    EXPECT_EQ(fs::last_write_time(p), before);

    SetDefSetInt(DS_fiAppend, 1);
    // This changes the value for the run, but with the mark "+" the file must keep its 3, as
    // checked below.
    SetDefSetInt(DS_fiOptions, 4);
    SetDefSetInt(DS_hchWidth, 250);
    SetDefSetInt(DS_fiScaleMap, 1);  // same text: not changed
    EXPECT_FALSE(IsDefSetChanged(DS_fiScaleMap));
    EXPECT_TRUE(WriteBackSettingsFile(p.c_str()));
    // A successful write clears the change, so that the next write-back does not write the same
    // record again.
    EXPECT_FALSE(IsDefSetChanged(DS_fiAppend));
    EXPECT_FALSE(IsDefSetChanged(DS_hchWidth));

    const std::vector<std::string> lines = Lines(ReadFile(p));
    ASSERT_EQ(lines.size(), original.size());
    EXPECT_EQ(lines[0], original[0]);
    EXPECT_EQ(lines[1], "fiAppend* = 1 ; comment");
    EXPECT_EQ(lines[2], "fiOptions+ = 3 ; run only");
    // The record has no comment, so a blank is left between the value and the break. Reading drops
    // it again, as the "250" at the end of the test shows.
    EXPECT_EQ(lines[3], "hchWidth* = 250 ");  // keeps its own line and break
    EXPECT_EQ(lines[4], original[4]);
    EXPECT_EQ(lines[5], original[5]);
    // The last line must keep its break, which Lines would not show.
    EXPECT_EQ(ReadFile(p).substr(ReadFile(p).size() - 2), "\r\n");

    // No temporary file is left beside it.
    int files = 0;
    // Temporary files are recognised by names that begin with VK.
    for (const auto& e : fs::directory_iterator(dir))
        files += e.path().filename().string().rfind("VK", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 0);

    // Read again: the change is there.
    ResetTable();
    // The table is empty at this point, so the values below can only come from the file.
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "250");
    EXPECT_STREQ(GetDefSetValue(DS_fiAppend), "1");
}

TEST_F(DefaultSettingsTest, WriteBackRewritesEveryRecordOfAChangedSetting)
{
    // If only the first record were rewritten, the second would still say 2 and win at the next
    // load, and the change would be lost.
    fs::path p = MakeFile("dup.set", {"hchWidth* = 1", "fiAppend = 0", "hchWidth* = 2"});
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));
    SetDefSetInt(DS_hchWidth, 3);
    ASSERT_TRUE(WriteBackSettingsFile(p.c_str()));
    ResetTable();
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "3");
}

TEST_F(DefaultSettingsTest, WriteBackReplacesTheFileInOneStep)
{
    fs::path p = MakeFile("atomic.set", {"fiAppend* = 0 ; comment", "hchWidth = 25"});
    // A second name for the old file: a replace in one step leaves it whole,
    // while writing into the file in place would change it.
    fs::create_hard_link(p, dir / "old-link.set");
    const std::string old = ReadFile(p);
    ::chmod(p.c_str(), 0640);
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));
    SetDefSetInt(DS_fiAppend, 1);
    ASSERT_TRUE(WriteBackSettingsFile(p.c_str()));
    // The link still refers to the old data, so p must now be a new file under the old name.
    EXPECT_EQ(ReadFile(dir / "old-link.set"), old);
    EXPECT_EQ(Lines(ReadFile(p))[0], "fiAppend* = 1 ; comment");
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The new file has to take over the permissions of the old one, since a replacement would
    // otherwise get those of a freshly created file. The mask removes the file type from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DefaultSettingsTest, FailedWriteBackLeavesTheFileAndTheChanges)
{
    // 396 characters load without trouble, but the new name of 27 characters in place of one adds
    // 26 and goes over the limit of 399.
    const std::string tooLong = "fiFile* = x ;" + std::string(383, 'c');
    fs::path p = MakeFile("fail.set", {"fiAppend* = 0 ; comment", tooLong});
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));
    const std::string old = ReadFile(p);
    SetDefSetInt(DS_fiAppend, 1);
    SetDefSetText(DS_fiFile, "a-much-longer-file-name.vkb");
    // The first record can be rewritten and only the second fails. The write must be all or
    // nothing, so the good change may not reach the file either.
    EXPECT_FALSE(WriteBackSettingsFile(p.c_str()));
    EXPECT_EQ(ReadFile(p), old);
    // One message gives the reason, the other the line of the file where it happened.
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].text.rfind("Setting record too long", 0), 0u);
    EXPECT_EQ(ui.dialogs[1].text, "Bad format in line 2 of file " + p.string());
    EXPECT_TRUE(IsDefSetChanged(DS_fiAppend));  // still to be written
    const auto files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    // Only the settings file itself is in the directory, so the attempt left no temporary file.
    EXPECT_EQ(files, 1);

    // A settings file that disappeared: 5015, nothing created.
    ui.dialogs.clear();
    EXPECT_FALSE(WriteBackSettingsFile((dir / "gone.set").c_str()));
    EXPECT_EQ(ui.dialogs.at(0).text, "Unable to find " + (dir / "gone.set").string());
    // Write-back needs the old records to rewrite and must not start a new file from the table.
    EXPECT_FALSE(fs::exists(dir / "gone.set"));
}

// A write-back that the disk refuses (here a file-size limit) keeps the old
// file byte for byte, leaves nothing beside it and says why.
TEST_F(DefaultSettingsTest, WriteBackThatTheDiskRefusesKeepsTheFile)
{
    // 200 lines of at least 78 bytes with their breaks make over 15000 bytes, well above the limit
    // of 4096 set below, so the write is bound to fail.
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("; comment line " + std::to_string(i) + std::string(60, '.'));
    lines.push_back("hchWidth* = 25");
    fs::path p = MakeFile("limited.set", lines);
    const std::string old = ReadFile(p);
    // The limit holds for a whole process, so it is set in a child and cannot disturb other tests.
    // The child reports by its exit code: 0 is success, and 2 to 7 tell which step failed.
    const int code = lxtest::RunInChild([&] {
        if (!LoadSettingsFile(p.c_str()))
            return 2;
        SetDefSetInt(DS_hchWidth, 250);
        // Set only after the file has been written and loaded, so that the write-back is the first
        // to meet it.
        if (!lxtest::LimitFileSize(4096))
            return lxtest::kChildSkipped;
        ui.dialogs.clear();
        if (WriteBackSettingsFile(p.c_str()))
            return 3;
        if (ReadFile(p) != old)
            return 4;
        // The message log lies in the same directory and is the one other file allowed there.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != p && e.path() != logPath)
                return 5;  // something left beside the file
        if (ui.dialogs.size() != 1 ||
            ui.dialogs[0].text != "Unable to write " + p.string() +
                                      ": The file size exceeds the limit allowed and cannot be saved.")
            return 6;
        // The change must stay recorded after the failure, so that a later write-back can still
        // save it.
        return IsDefSetChanged(DS_hchWidth) ? 0 : 7;
    });
    // A system that cannot set the limit fails the test instead of passing it without a check.
    ASSERT_NE(code, lxtest::kChildSkipped);
    EXPECT_EQ(code, 0);
}

TEST_F(DefaultSettingsTest, LoadDefaultSettingsUsesTheCommandLineFile)
{
    fs::path p = MakeFile("cmd.set", {"hchWidth = 12"});
    // The name from the command line gets ".set" added as in LoadSettingsFile.
    EXPECT_TRUE(LoadDefaultSettings((dir / "cmd").c_str()));
    EXPECT_STREQ(GetDefSetValue(DS_hchWidth), "12");
}

TEST_F(DefaultSettingsTest, FreeClearsEveryValue)
{
    ParseSettingRecord("hchWidth = 12", false);
    // The last setting of the table, so a loop that stops too early is noticed.
    ParseSettingRecord("wmcSymbol = x", false);
    FreeDefaultSettings();
    EXPECT_EQ(GetDefSetValue(DS_hchWidth), nullptr);
    EXPECT_EQ(GetDefSetValue(DS_wmcSymbol), nullptr);
}

// ---------------------------------------------------------------------------
// The shipped map.set

TEST_F(DefaultSettingsTest, ShippedMapSetHasEveryRecordAndLoadsCleanly)
{
    // Read from the source tree, so the test sees the file as it is kept there and not an
    // installed copy.
    const fs::path p = fs::path(LX_SOURCE_DIR) / "loxmere/resources/data/map.set";
    const std::string data = ReadFile(p);
    ASSERT_FALSE(data.empty());
    // Text file with CR LF line ends.
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n') {
            ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }

    std::vector<int> seen(DS_COUNT, 0);
    int headings = 0;
    for (const std::string& line : Lines(data)) {
        // The break counts as one character towards the limit of 399; a longer line would be
        // skipped by the loader.
        ASSERT_LE(line.size() + 1, 399u) << line;
        SettingRecordFields f = SplitSettingRecord(line.c_str());
        // A line without a name is a comment, and only those with "$Hdr(" count as headings.
        if (f.name.empty()) {
            headings += f.comment.find("$Hdr(") != std::string::npos ? 1 : 0;
            continue;
        }
        int index = FindDefSetIndex(f.name.c_str());
        ASSERT_GE(index, 0) << f.name;
        ++seen[index];
    }
    // Zero means that a setting is missing from the file, and two that the later record silently
    // hides the earlier one.
    for (int i = 0; i < DS_COUNT; ++i)
        EXPECT_EQ(seen[i], 1) << GetDefSetName(i);
    EXPECT_GT(headings, 10);

    // The checks above only split the lines; this applies them to the table and would report any
    // that the loader refuses.
    ASSERT_TRUE(LoadSettingsFile(p.c_str()));
    EXPECT_TRUE(ui.dialogs.empty());
    // The choice settings carry their option lists.
    const std::string text = data;
    EXPECT_NE(text.find("psLandscape* = ; landscape $Opt(No=0,Yes=1)"), std::string::npos);
    int r = 0;
    // The record is there but has no value, which counts as unset: the default is returned and no
    // message appears.
    EXPECT_FALSE(GetDefSetChoice(DS_psLandscape, 0, r, 0));  // empty: the internal default
}
