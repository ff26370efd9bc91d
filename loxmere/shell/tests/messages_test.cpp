/*
 * Tests how a numbered message becomes text and where it goes. A reporter such as ReportError
 * looks up its id in the string table, formats the text, adds the location from g_errFile and
 * g_errLine where that applies, and sends the result on as g_errFlags says: to a dialog, the log,
 * the debugger, the report window or automation. The fixture's ui records the dialogs and plays
 * the user through answer and resultBits. Tests set the flags and the location before the call,
 * since both are read when the message is reported, and several rely on the fixture starting with
 * flags 146.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <thread>
#include <vector>

#include "afx/Exceptions.h"
#include "shell/DefaultSettings.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "testsupport/MessageFixture.h"

using lxtest::AutomationErrors;
using lxtest::BeepCount;
using lxtest::DebugOutput;
using lxtest::MessageFixture;

namespace {

// Sends one message of the given level through its reporter.
void ReportAtLevel(int level)
{
    SET_ERRLOC();
    switch (level) {
    case 1: ReportError(5015, "map.ini"); break;
    case 2: ShowWarning(5015, "map.ini"); break;
    case 3: ReportTechSupport(5015, "map.ini"); break;
    case 4: LogDiagnostic(5015, "map.ini"); break;
    }
}

// Counts matches that do not overlap, as the search goes on behind each match: "aa" is found twice
// in "aaaa". The searched text must not be empty, or the position would never advance.
size_t Count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t i = 0; (i = s.find(what, i)) != std::string::npos; i += what.size())
        ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// String table

TEST(StringTable, FindsEntriesByIdAndNullForMissing)
{
    EXPECT_STREQ(LoadStringText(5000), "Internal Error");
    EXPECT_STREQ(LoadStringText(5015), "Unable to find %s");
    EXPECT_STREQ(LoadStringText(5060), "Bad format in line %ld of file %s");
    EXPECT_STREQ(LoadStringText(5061), "Invalid format for default setting %s.");
    EXPECT_STREQ(LoadStringText(5081), "Default setting '%s' must be >= %lG and <= %lG");
    EXPECT_STREQ(LoadStringText(7000), "HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\LocalDir");
    EXPECT_STREQ(LoadStringText(7201), "Initializing %s  Version %u.%u.%u - %s");
    EXPECT_STREQ(LoadStringText(7210), "Init finished");
    EXPECT_STREQ(LoadStringText(7370), "Edit Bitmap");
    // Escapes of the text files become the characters.
    EXPECT_STREQ(LoadStringText(5101), "Import Error: File not in correct format.\n%s");
    // Ids without an entry give null, and that includes 0 and negative numbers. The reporters give
    // both of these a meaning of their own.
    EXPECT_EQ(LoadStringText(4999), nullptr);
    EXPECT_EQ(LoadStringText(0), nullptr);
    EXPECT_EQ(LoadStringText(-1), nullptr);
    EXPECT_EQ(LoadStringText(25001), nullptr);  // the gridding library has its own table
}

// ---------------------------------------------------------------------------
// Routing by g_errFlags

struct RoutingCase {
    // One row holds the flags, the level of the message and the five places where it should or
    // should not show up.
    uint32_t flags;
    int level;
    bool dialog, log, debugger, report, beep;
};

class Routing : public MessageFixture, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(Routing, GoesWhereTheFlagsSay)
{
    const RoutingCase& c = GetParam();
    // The low four bits set the highest level that gets through: 146 is 0x92 and passes levels 1
    // and 2, 335 is 0x14F and passes all four. The bits above them choose the destinations.
    g_errFlags = c.flags;
    ReportAtLevel(c.level);
    EXPECT_EQ(ui.dialogs.size(), c.dialog ? 1u : 0u);
    EXPECT_EQ(Log().find("Unable to find map.ini") != std::string::npos, c.log);
    EXPECT_EQ(DebugOutput().size(), c.debugger ? 1u : 0u);
    EXPECT_EQ(ui.report.size(), c.report ? 1u : 0u);
    EXPECT_EQ(BeepCount(), c.beep ? 1 : 0);
    EXPECT_TRUE(AutomationErrors().empty());
    if (c.report) {
        // The last line break starts two characters before the end, so the report text has to end
        // with CR LF.
        EXPECT_EQ(ui.report[0].rfind("\r\n"), ui.report[0].size() - 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ErrFlags, Routing,
    ::testing::Values(
        // 146: levels 1 and 2 in a dialog with a beep
        RoutingCase{146, 1, true, false, false, false, true},
        RoutingCase{146, 2, true, false, false, false, true},
        RoutingCase{146, 3, false, false, false, false, false},
        RoutingCase{146, 4, false, false, false, false, false},
        // 335 (log switch): every level into the log, no dialog
        RoutingCase{335, 1, false, true, false, false, false},
        RoutingCase{335, 2, false, true, false, false, false},
        RoutingCase{335, 3, false, true, false, false, false},
        RoutingCase{335, 4, false, true, false, false, false},
        // 146 | 0x410F (Report switch): every level, dialog, report window
        RoutingCase{146 | 0x410F, 1, true, false, false, true, true},
        RoutingCase{146 | 0x410F, 2, true, false, false, true, true},
        RoutingCase{146 | 0x410F, 3, true, false, false, true, true},
        RoutingCase{146 | 0x410F, 4, true, false, false, true, true},
        // the debugger output bit
        RoutingCase{0x21, 1, false, false, true, false, false},
        RoutingCase{0x21, 2, false, false, false, false, false}));

TEST_F(MessageFixture, DebuggerOutputGetsTextAndLineBreak)
{
    // 0x20 is the debugger bit and 4 the highest level. The text ends with a bare line feed here,
    // where the log uses CR LF.
    g_errFlags = 0x24;
    ReportError(5061, "hchWidth");
    ASSERT_EQ(DebugOutput().size(), 1u);
    EXPECT_EQ(DebugOutput()[0], "Invalid format for default setting hchWidth.\n");
}

TEST_F(MessageFixture, CaptionsAndHelpContextFollowTheLevel)
{
    // 0x10 asks for a dialog and 0xF lets every level through, so each of the four reporters opens
    // one.
    g_errFlags = 0x1F;
    for (int level = 1; level <= 4; ++level)
        ReportAtLevel(level);
    ASSERT_EQ(ui.dialogs.size(), 4u);
    EXPECT_EQ(ui.dialogs[0].caption, "Loxmere Error");
    EXPECT_EQ(ui.dialogs[1].caption, "Loxmere Warning");
    EXPECT_EQ(ui.dialogs[2].caption, "Loxmere Tech Support");
    EXPECT_EQ(ui.dialogs[3].caption, "Loxmere Diagnostic");
    // The program's own messages have their help context at 0x30000 plus the message id.
    EXPECT_EQ(ui.dialogs[0].helpContext, 5015u + 0x30000u);
}

TEST_F(MessageFixture, MessagesSuppressedDoNothing)
{
    g_messagesEnabled = 0;
    EXPECT_FALSE(ReportError(5015, "x"));
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(BeepCount(), 0);
}

TEST_F(MessageFixture, SuppressTickedWithOkStopsFurtherMessages)
{
    // Bit 1 of the dialog's result is the suppress box, and answer 1 is OK. The first message
    // still appears; it clears g_messagesEnabled, so the second one stops before its dialog.
    ui.resultBits = 1;
    ui.answer = 1;
    ReportError(5015, "a");
    EXPECT_EQ(g_messagesEnabled, 0);
    ReportError(5015, "b");
    EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(MessageFixture, LogDiagnosticBitOfTheDialogWritesTheText)
{
    // Bit 2 writes the text to the log although the flags have no log bit. It ends with a single
    // CR LF, without the blank line that follows messages routed to the log.
    ui.resultBits = 2;
    ReportError(5061, "hchWidth");
    EXPECT_EQ(Log(), "Invalid format for default setting hchWidth.\r\n");
}

TEST_F(MessageFixture, NestedMessageInTheDialogNeitherBeepsNorOpensASecondDialog)
{
    // The callback runs while the outer dialog is open, so the inner message arrives in the middle
    // of it and must not stack a second dialog.
    ui.onDialog = [] { ReportError(5061, "inner"); };
    ReportError(5061, "outer");
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(BeepCount(), 1);
}

TEST_F(MessageFixture, ProbeRecordAnswersThatItWouldBeHandled)
{
    // An incomplete record is only a question whether the message would be shown. The dispatcher
    // compares the level with g_errFlags and answers without opening a dialog.
    ErrorRecord probe = {};
    probe.flags = 1;  // level 1, not complete
    probe.style = 1;
    EXPECT_EQ(DispatchErrorRecord(&probe), DISPATCH_WOULD_HANDLE);
    probe.flags = 4;  // level 4 is above the 146 level
    EXPECT_EQ(DispatchErrorRecord(&probe), DISPATCH_DONE);
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(MessageFixture, LibraryRecordWithOtherStyleOffersOkCancel)
{
    // The record is filled by hand, as a library would pass it. Style 8 leads to the OK and Cancel
    // buttons, and the user's second button comes back as DISPATCH_SECOND_BUTTON. As the record
    // names its own help file, 0x30000 is not added to the id.
    ErrorRecord r = {};
    r.flags = 0x4002;
    r.id = 17703;
    r.size = 56;
    r.style = 8;
    r.module = "VKDA";
    r.text = "Can't locate VK Data Access DLL";
    r.helpFile = "vkda.chm";
    ui.answer = 2;
    EXPECT_EQ(DispatchErrorRecord(&r), DISPATCH_SECOND_BUTTON);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].buttonSet, 1);
    EXPECT_EQ(ui.dialogs[0].helpContext, 17703u);  // own help file: the id alone
}

// ---------------------------------------------------------------------------
// Formatting

TEST_F(MessageFixture, TextIsCutAt350Characters)
{
    g_errFlags = 0x41;
    const std::string longName(400, 'x');
    ReportError(5015, longName.c_str());  // "Unable to find " + 400 characters
    std::string log = Log();
    ASSERT_GE(log.size(), 4u);
    // Removing the line ends leaves the bare text. "Unable to find " has 15 characters, so 335 of
    // the 400 x remain within the limit of 350.
    log.resize(log.size() - 4);  // the two CR LF pairs
    EXPECT_EQ(log.size(), 350u);
    EXPECT_EQ(log, ("Unable to find " + longName).substr(0, 350));
}

TEST_F(MessageFixture, RawTextOfId0IsCutToo)
{
    ui.answer = 1;
    const std::string text(500, 'y');
    SET_ERRLOC();
    // With id 0 no table entry is used and the next argument is the format itself. The location is
    // added behind a line feed, so only the part before it is measured against the limit.
    ReportError(0, "%s", text.c_str());
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text.substr(0, ui.dialogs[0].text.find('\n')), std::string(350, 'y'));
}

TEST_F(MessageFixture, MissingEntryGivesUnableToLoad)
{
    // The table has no entry 6001. The message is still shown, with a replacement text that names
    // the id, and the arguments are not used.
    ReportError(6001, "ignored");
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Unable to load error message 6001");
}

TEST_F(MessageFixture, InternalErrorCarriesTheLocation)
{
    g_errFile = "Map.cpp";
    g_errLine = 1066;
    // The id -1 stands for an internal error and uses entry 5000 for both the text and the help
    // context.
    ReportError(-1);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Internal Error\nModule Loxmere, File Map.cpp, Line 1066");
    EXPECT_EQ(ui.dialogs[0].helpContext, 5000u + 0x30000u);
}

TEST_F(MessageFixture, LocationOnlyUpTo5000AndForRawText)
{
    struct Case {
        int id;
        bool located;
    };
    // The boundary lies at 5000: ids up to it carry the location and those above do not. 4999 has
    // no table entry, but its replacement text is located all the same.
    for (Case c : {Case{5000, true}, Case{5001, false}, Case{5061, false}, Case{4999, true}}) {
        ui.dialogs.clear();
        g_errFile = "defset.cpp";
        g_errLine = 983;
        ReportError(c.id, "map.set");
        ASSERT_EQ(ui.dialogs.size(), 1u) << c.id;
        EXPECT_EQ(ui.dialogs[0].text.find("\nModule Loxmere, File defset.cpp, Line 983") != std::string::npos,
                  c.located)
            << c.id << ": " << ui.dialogs[0].text;
    }
    ui.dialogs.clear();
    g_errFile = "x.cpp";
    g_errLine = 7;
    ReportError(0, "Floating point control word = %08x", 0x27fu);
    EXPECT_EQ(ui.dialogs.at(0).text, "Floating point control word = 0000027f\nModule Loxmere, File x.cpp, Line 7");
}

TEST_F(MessageFixture, LocationFlagAddsItToEveryMessage)
{
    // Bit 0x100 adds the location to ids above 5000 as well. A null file name leaves out the File
    // part and keeps the line.
    g_errFlags = 146 | 0x100;
    g_errFile = nullptr;
    g_errLine = 12;
    ReportError(5061, "hchWidth");
    EXPECT_EQ(ui.dialogs.at(0).text, "Invalid format for default setting hchWidth.\nModule Loxmere, Line 12");
}

TEST_F(MessageFixture, FarStringConversionIsReadAsString)
{
    ReportError(5101, "boundary.vkb");
    EXPECT_EQ(ui.dialogs.at(0).text, "Import Error: File not in correct format.\nboundary.vkb");
}

// ---------------------------------------------------------------------------
// Questions

TEST_F(MessageFixture, QuestionsOfferTheirButtonsAndTurnTheAnswer)
{
    struct Case {
        // Points to the question to ask. buttonSet is what its dialog should offer, and bit is the
        // mark it leaves in g_errFlags.
        int (*ask)(int, ...);
        int buttonSet;
        uint32_t bit;
    };
    for (Case c : {Case{AskOkCancel, 1, 0x400}, Case{AskKeepBreak, 2, 0x8000}, Case{AskYesNo, 3, 0x10000}}) {
        ui.dialogs.clear();
        ui.answer = 2;
        EXPECT_EQ(c.ask(5056, 2.0), 2);
        ui.answer = 1;
        EXPECT_EQ(c.ask(5056, 2.0), 1);
        ASSERT_EQ(ui.dialogs.size(), 2u);
        EXPECT_EQ(ui.dialogs[0].buttonSet, c.buttonSet);
        // The mask 0x18400 is the sum of the three question bits, so the comparison also shows
        // that the previous question's bit has been cleared.
        EXPECT_EQ(g_errFlags & 0x18400, c.bit);  // the bit stays until the next question
    }
    ui.dialogs.clear();
    // A plain warning clears the question bits again and offers only button set 0, so it does not
    // inherit the buttons of the question before it.
    EXPECT_EQ(ShowWarning(5113), 1);
    EXPECT_EQ(ui.dialogs.at(0).buttonSet, 0);
    EXPECT_EQ(g_errFlags & 0x18400, 0u);
    // An error never asks.
    g_errFlags |= 0x10000;
    ReportError(5015, "x");
    EXPECT_EQ(ui.dialogs.at(1).buttonSet, 0);
}

TEST_F(MessageFixture, QuestionsWithDialogsOffAreAnsweredWithTheFirstButton)
{
    g_errFlags = 335;
    // The fixture would press the second button if a dialog came up, so an answer of 1 shows that
    // it was never asked.
    ui.answer = 2;
    EXPECT_EQ(AskOkCancel(5056, 2.0), 1);
    EXPECT_EQ(AskKeepBreak(5132), 1);
    EXPECT_EQ(AskYesNo(5144, ""), 1);
    EXPECT_TRUE(ui.dialogs.empty());
    // Without any message UI (a run without windows) likewise.
    SetMessageUi(nullptr);
    g_errFlags = 146;
    EXPECT_EQ(AskYesNo(5144, ""), 1);
    // The fixture's ui is put back before the test ends, so that teardown finds it installed as
    // usual.
    SetMessageUi(&ui);
}

TEST_F(MessageFixture, NonInteractiveAnswersYesAndSkipsWarnings)
{
    g_nonInteractive = 1;
    // These flags would normally send a message to a dialog and to the log. Both stay empty, so
    // non-interactive mode has to be checked before the routing.
    g_errFlags = 146 | 0x40;
    ui.answer = 2;
    EXPECT_EQ(AskYesNo(5144, ""), 1);
    EXPECT_EQ(AskOkCancel(5056, 2.0), 1);
    EXPECT_EQ(AskKeepBreak(5132), 1);
    EXPECT_EQ(ShowWarning(5113), 1);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(BeepCount(), 0);
}

TEST_F(MessageFixture, ThrowErrorReportsAndThrowsUserException)
{
    bool caught = false;
    try {
        SET_ERRLOC();
        // The message is reported first and the exception thrown afterwards. The exception is
        // caught by pointer and released with Delete, as is usual for these classes.
        ThrowError(-1);
    } catch (CException* e) {
        caught = e->IsKindOf(RUNTIME_CLASS(CUserException));
        e->Delete();
    }
    EXPECT_TRUE(caught);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text.rfind("Internal Error\nModule Loxmere, File ", 0), 0u);
}

TEST_F(MessageFixture, ReportControlErrorFocusesTheControl)
{
    // The result is false, so a caller can return it directly from its validation. The focus goes
    // to the control whose id was passed.
    EXPECT_FALSE(ReportControlError(nullptr, 1012, 5045, 0.0));
    EXPECT_EQ(ui.dialogs.at(0).text, "Value must be >= 0");
    ASSERT_EQ(ui.focused.size(), 1u);
    EXPECT_EQ(ui.focused[0], 1012);
}

// ---------------------------------------------------------------------------
// Automation

TEST_F(MessageFixture, AutomationCallSetsErrorInformationOnceAndThrows)
{
    // Bit 0x800 marks an automation call. The first error stores its information and sets bit
    // 0x1000; the second sees that bit and keeps the first description, but both calls throw.
    g_errFlags = 146 | 0x800;
    int thrown = 0;
    for (int i = 0; i < 2; ++i) {
        try {
            ReportError(5172);
        } catch (CException* e) {
            thrown += e->IsKindOf(RUNTIME_CLASS(CUserException)) ? 1 : 0;
            e->Delete();
        }
    }
    EXPECT_EQ(thrown, 2);
    ASSERT_EQ(AutomationErrors().size(), 1u);
    EXPECT_EQ(AutomationErrors()[0].description, "Document not found");
    EXPECT_EQ(AutomationErrors()[0].helpContext, 5172u + 0x30000u);
    EXPECT_NE(g_errFlags & 0x1000, 0u);
}

TEST_F(MessageFixture, AutomationNoThrowFlagOnlySetsTheInformation)
{
    // Bit 0x2000 holds back the exception, so the caller has to look at the stored error
    // information itself.
    g_errFlags = 146 | 0x800 | 0x2000;
    EXPECT_NO_THROW(ReportError(5173));
    ASSERT_EQ(AutomationErrors().size(), 1u);
    EXPECT_EQ(AutomationErrors()[0].description, "Unable to add new document");
}

TEST_F(MessageFixture, DefaultAutomationHookKeepsTheLastError)
{
    SetAutomationErrorHook(nullptr);
    // Passing true clears the stored error as it is read. This first call removes leftovers, and
    // after the second one the last check finds nothing set.
    GetLastAutomationError(true);
    SetProgramHelpFile("/opt/loxmere/map.chm");
    g_errFlags = 146 | 0x800 | 0x2000;
    ReportError(5061, "gdMethod");
    AutomationErrorInfo info = GetLastAutomationError(true);
    EXPECT_TRUE(info.set);
    EXPECT_EQ(info.description, "Invalid format for default setting gdMethod.");
    EXPECT_EQ(info.helpFile, "/opt/loxmere/map.chm");
    EXPECT_FALSE(GetLastAutomationError().set);
    SetProgramHelpFile(nullptr);
}

// ---------------------------------------------------------------------------
// Exceptions

namespace {
// Returns no message text, which forces the fallback that names the class. The class declares no
// run-time information of its own, so the name shown is that of its base, CException.
class CSilentException : public CException {
public:
    bool GetErrorMessage(char*, unsigned int, unsigned int* = nullptr) const override { return false; }
};
} // namespace

TEST_F(MessageFixture, ReportExceptionIgnoresUserExceptionAndShowsOthers)
{
    // True hands the exception over for deletion, which suits the object made with new. The later
    // ones live on the stack and pass false.
    ReportException(new CUserException(), true);
    EXPECT_TRUE(ui.dialogs.empty());

    CMemoryException memory(false);
    char expected[256] = {};
    ASSERT_TRUE(memory.GetErrorMessage(expected, sizeof expected));
    ReportException(&memory, false);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text.rfind(std::string(expected) + "\nModule Loxmere, File ", 0), 0u);

    // A text with printf conversions is shown as it stands.
    CFileException file(CFileException::fileNotFound, -1, "100%s.set");
    ReportException(&file, false);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_NE(ui.dialogs[1].text.find("100%s.set"), std::string::npos);

    CSilentException silent;
    ReportException(&silent, false);
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[2].text.rfind("Unhandled Exception: CException\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// Message log

TEST_F(MessageFixture, LogIsCreatedAnewAtTheFirstMessageThenAppended)
{
    // The file already has content, which the first message must replace while the second is added
    // behind it. Flags 335 include the location bit 0x100, so both messages carry the location
    // although their ids are above 5000.
    lxtest::WriteFile(logPath, "old run\r\n");
    g_errFlags = 335;
    g_errFile = "Map.cpp";
    g_errLine = 649;
    LogDiagnostic(7201, "/opt/loxmere/loxmere", 7, 4, 2986, "Nov 16 2009");
    LogDiagnostic(7210);
    EXPECT_EQ(Log(),
              "Initializing /opt/loxmere/loxmere  Version 7.4.2986 - Nov 16 2009\r\n"
              "Module Loxmere, File Map.cpp, Line 649\r\n\r\n"
              "Init finished\r\nModule Loxmere, File Map.cpp, Line 649\r\n\r\n");
}

TEST_F(MessageFixture, LogBesideTheProgramIsNamedAfterIt)
{
    SetMessageLogPath(nullptr);
    lxwin::SetModuleFileNameOverride((dir / "loxmere.exe").c_str());
    EXPECT_EQ(GetMessageLogPath(), (dir / "loxmere.msg").string());
    // Only a dot in the file name starts an extension. The one in the folder bin.d is left alone,
    // and .msg is appended to the name without an extension.
    lxwin::SetModuleFileNameOverride((dir / "bin.d" / "loxmere").c_str());
    EXPECT_EQ(GetMessageLogPath(), (dir / "bin.d" / "loxmere.msg").string());
    lxwin::SetModuleFileNameOverride((dir / "loxmere").c_str());
    g_errFlags = 0x41;
    ReportError(5061, "x");
    EXPECT_EQ(lxtest::ReadFile(dir / "loxmere.msg"), "Invalid format for default setting x.\r\n\r\n");
    // The override is global and would otherwise rename the program for the tests that follow.
    lxwin::SetModuleFileNameOverride(nullptr);
}

TEST_F(MessageFixture, LogThatCannotBeCreatedIsTriedAgain)
{
    const auto folder = dir / "later";
    SetMessageLogPath((folder / "loxmere.msg").c_str());
    g_errFlags = 0x41;
    // The failed attempt must not count as having created the log. The second message then creates
    // the file, which holds only that message because the first was not kept.
    ReportError(5061, "first");  // the folder does not exist yet
    std::filesystem::create_directory(folder);
    ReportError(5061, "second");
    EXPECT_EQ(lxtest::ReadFile(folder / "loxmere.msg"), "Invalid format for default setting second.\r\n\r\n");
}

TEST_F(MessageFixture, ConcurrentReportersWriteWholeMessages)
{
    g_errFlags = 0x44;  // log only, all levels
    const int threads = 4, perThread = 50;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                SET_ERRLOC();
                LogDiagnostic(0, "thread %d message %d", t, i);
            }
        });
    for (auto& th : pool)
        th.join();
    const std::string log = Log();
    // Each complete message ends with one blank line, so 4 * 50 = 200 of them are expected.
    // Messages that ran into each other would upset this count or the counts by thread below.
    EXPECT_EQ(Count(log, "\r\n\r\n"), static_cast<size_t>(threads * perThread));
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(Count(log, "thread " + std::to_string(t) + " message "), static_cast<size_t>(perThread));
    EXPECT_EQ(ui.dialogs.size(), 0u);
}

TEST_F(MessageFixture, LocationIsPerThread)
{
    g_errFile = "ui.cpp";
    g_errLine = 1;
    // The thread is joined before the checks, so they cannot pass just because the other thread
    // has not written its location yet.
    std::thread([] {
        g_errFile = "draw.cpp";
        g_errLine = 2;
    }).join();
    EXPECT_STREQ(g_errFile, "ui.cpp");
    EXPECT_EQ(g_errLine, 1);
}

// ---------------------------------------------------------------------------
// Floating-point mode

#if defined(__GLIBC__)
TEST_F(MessageFixture, FpuExceptionsFollowTheDefaultSettings)
{
    ASSERT_TRUE(ParseSettingRecord("fpeEnable+ = 1", false));
    // Parsing only stores the setting; the floating-point mode changes when SetFpuControlWord
    // reads it. The call therefore has to follow each change.
    SetFpuControlWord();
    const int enabled = fegetexcept();
    ASSERT_TRUE(ParseSettingRecord("fpeEnable+ = 0", false));
    ASSERT_TRUE(ParseSettingRecord("fpeDisable+ = 1", false));
    SetFpuControlWord();
    const int disabled = fegetexcept();
    // Both settings are emptied and the mode is applied again before the results are compared.
    // Otherwise the enabled traps could stay on and stop a later test at a division by zero.
    ASSERT_TRUE(ParseSettingRecord("fpeDisable =", false));
    ASSERT_TRUE(ParseSettingRecord("fpeEnable =", false));
    SetFpuControlWord();
    // Enabling covers invalid operations, division by zero, overflow and underflow. Inexact
    // results stay masked, since ordinary rounding would raise that trap.
    EXPECT_EQ(enabled, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    EXPECT_EQ(disabled, 0);
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_TRUE(ui.dialogs.empty());
}
#endif
