// The application's commands: opening files by kind, the Open dialog, Close
// All with worksheets, the mail links and web pages, Check for Update, the
// printer page, the interruption poll and the About box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Shell.h"
#include "afx/TextViewer.h"
#include "app/AboutBox.h"
#include "app/DocumentViewer.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "base/Utilities.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "shell/DefaultSettings.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "shell/MessageDialog.h"
#include "core/Messages.h"
#include "win/memory.h"
#include "testsupport/TempDir.h"
#include "testsupport/MessageFixture.h"

namespace {

// Records the reporters' messages instead of showing them; keeps the real
// focus handling.
using RecordingUi = lxtest::RecordingDialogUi<CMessageDialogUi>;

// A worksheet stand-in: a plain document.
class CSheetDoc : public CDocument {
  // Adds nothing to CDocument; the run-time class is what lets a document template create one.
  DECLARE_DYNCREATE(CSheetDoc)
};
IMPLEMENT_DYNCREATE(CSheetDoc, CDocument)

class AppCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    dir = tempDir.str();
    // The message interface, the error flags and the two paths are program-wide, so the fixture
    // keeps the old values and TearDown puts them back.
    old = SetMessageUi(&ui);
    oldFlags = g_errFlags;
    g_errFlags = 146;  // dialogs for levels 1 and 2
    g_messagesEnabled = 1;
    // a copy: commands write their settings back into the loaded file
    std::system(("cp '" LX_SOURCE_DIR "/loxmere/resources/data/map.set' '" + dir + "/map.set'").c_str());
    ASSERT_TRUE(LoadSettingsFile((dir + "/map.set").c_str()));
    oldIni = g_app.m_mapIniPath;
    oldFolder = g_app.m_programFolder;
    // Answers No whenever a modified document is about to close, so that no test stops at a
    // question. The test of Close All puts in its own answer.
    files.m_askSave = [](const char*) { return IDNO; };
  }
  void TearDown() override
  {
    files.DiscardAll();
    // Tests install entry points and hooks that capture their local variables by reference. Those
    // variables are gone once the test ends, so nothing installed may be left for the next test.
    SetBoundaryImportEntry(nullptr);
    SetWorksheetEntryPoints({});
    AfxSetShellOpenHook(nullptr);
    AfxClearModalActions();
    SetMessageUi(old);
    g_errFlags = oldFlags;
    g_app.m_mapIniPath = oldIni;
    g_app.m_programFolder = oldFolder;
    FreeDefaultSettings();
  }
  std::string Write(const char* name, const std::string& text)
  {
    // Binary mode keeps the line ends as given, and the unnamed stream is closed at the end of its
    // statement, so the file is complete when the path is returned.
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  lxtest::TempDir tempDir{"lxappcmd"};

  std::string dir;
  RecordingUi ui;
  IMessageUi* old = nullptr;
  uint32_t oldFlags = 0;
  CString oldIni, oldFolder;
  // The order of these three members matters: files takes the address of tmpl and commands that of
  // files, and members are built in the order of declaration and destroyed in reverse.
  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), nullptr, nullptr};
  CAppFileCommands files{&tmpl};
  CAppCommands commands{&files};
};

// What one call of the importer received, together with the document that was current during the
// call.
struct ImportCall {
  std::vector<std::string> paths;
  int option = -1;
  bool direct = false;
  CDocument* current = nullptr;
};

}  // namespace

TEST_F(AppCommandsTest, TheOpenFilterListsEveryKindOfFile)
{
  // Each kind is a description and a pattern, both closed by a bar, and one more bar ends the
  // whole list.
  EXPECT_STREQ(GetOpenFileFilter(),
               "Loxmere Files (*.vkm)|*.vkm|Veltmark Boundary Files (*.vkb)|*.vkb|"
               "Veltmark Interchange Files (*.vki)|*.vki|All Files (*.*)|*.*||");
  WorksheetEntryPoints wks;
  // The worksheet library's part ends in a single bar, so it can be put in front of "All Files"
  // without closing the list early.
  wks.dataFileFilter = [] { return CString("Data Files (*.dat)|*.dat|Comma Separated (*.csv)|*.csv|"); };
  SetWorksheetEntryPoints(wks);
  EXPECT_STREQ(GetOpenFileFilter(),
               "Loxmere Files (*.vkm)|*.vkm|Veltmark Boundary Files (*.vkb)|*.vkb|"
               "Veltmark Interchange Files (*.vki)|*.vki|Data Files (*.dat)|*.dat|Comma Separated (*.csv)|*.csv|"
               "All Files (*.*)|*.*||");
}

TEST_F(AppCommandsTest, DataFileNamesByExtension)
{
  // The extension must match as a whole and in either case, and only the last one counts:
  // "j.dat.bak" and "k.xlsx" are no data files. A dot in a folder name, as in "/x.dat/noext", is
  // no extension, and neither is the bare name "dat".
  struct Case {
    const char* path;
    bool data;
  } cases[] = {
      {"/x/a.dat", true},   {"/x/A.DAT", true},  {"b.csv", true},        {"c.Xls", true},   {"d.wr1", true},
      {"e.db", true},       {"f.mdb", true},     {"g.vkm", false},       {"h.vkb", false},  {"i.txt", false},
      {"/x.dat/noext", false}, {"dat", false},   {"j.dat.bak", false},   {"k.xlsx", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDataFileName(c.path), c.data) << c.path;
}

TEST_F(AppCommandsTest, TheWorksheetTemplateKnowsDataFiles)
{
  WksDocTemplate t(102, RUNTIME_CLASS(CSheetDoc), nullptr, nullptr);
  CString name;
  // No strings were set on this template by the test; it brings its own.
  ASSERT_TRUE(t.GetDocString(name, CDocTemplate::regFileTypeId));
  EXPECT_STREQ(name, "Loxmere.Worksheet");
  CDocument* match = nullptr;
  // Neither table exists on disk, so the name alone decides.
  EXPECT_EQ(t.MatchDocType((dir + "/table.DAT").c_str(), match), CDocTemplate::yesAttemptNative);
  EXPECT_EQ(t.MatchDocType((dir + "/table.csv").c_str(), match), CDocTemplate::yesAttemptNative);
  // not a data file: the class library's answer
  CDocument* baseMatch = nullptr;
  // A plain template with the same strings gives the answer that a file of another kind must get,
  // which keeps the test free of assumptions about the class library.
  CDocTemplate plain(102, RUNTIME_CLASS(CSheetDoc), nullptr, nullptr);
  plain.SetDocStrings(kWksDocStrings);
  EXPECT_EQ(t.MatchDocType((dir + "/map.vkm").c_str(), match),
            plain.MatchDocType((dir + "/map.vkm").c_str(), baseMatch));
  EXPECT_NE(t.MatchDocType((dir + "/map.vkm").c_str(), match), CDocTemplate::yesAttemptNative);
  // already open
  std::string path = Write("open.dat", "1 2 3");
  CDocument* doc = t.CreateNewDocument();
  doc->SetPathName(path.c_str(), false);
  // For an open file the answer "already open" goes before the one for its extension, and match
  // receives the document.
  EXPECT_EQ(t.MatchDocType(path.c_str(), match), CDocTemplate::yesAlreadyOpen);
  EXPECT_EQ(match, doc);
  // Taken off the template's list before it is deleted, so that the template is not left with a
  // pointer to it.
  t.RemoveDocument(doc);
  delete doc;
}

TEST_F(AppCommandsTest, BoundaryFilesMakeANewMapDocumentThroughTheImporter)
{
  std::vector<ImportCall> calls;
  bool succeed = true;
  // Notes each call and answers with succeed, which the test changes later to play an import that
  // brings nothing.
  SetBoundaryImportEntry([&](const std::vector<CString>& paths, int option, bool direct) {
    ImportCall c;
    for (const CString& p : paths)
      c.paths.push_back(p.str());
    c.option = option;
    c.direct = direct;
    c.current = g_app.GetCurrentDocument();
    calls.push_back(c);
    return succeed;
  });
  // The capital extension must still be known as a boundary file.
  std::string vkb = Write("states.VKB", "boundaries");
  CDocument* doc = commands.OpenFileByType(vkb.c_str(), 7);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CPlotDoc)));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].paths, std::vector<std::string>{vkb});
  // The second argument of OpenFileByType reaches the importer unchanged.
  EXPECT_EQ(calls[0].option, 7);
  EXPECT_TRUE(calls[0].direct);
  EXPECT_EQ(calls[0].current, doc);              // imported into the new document
  EXPECT_EQ(g_app.GetCurrentDocument(), nullptr);  // and no longer forced afterwards
  // This document stays open, so the count of 1 after the failed import below means that only the
  // second document was removed.
  EXPECT_EQ(files.Documents().size(), 1u);

  // An import that brings nothing leaves no empty document behind.
  succeed = false;
  std::string vki = Write("rivers.vki", "interchange");
  EXPECT_EQ(commands.OpenFileByType(vki.c_str(), 0), nullptr);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(files.Documents().size(), 1u);
  // The command adds no message of its own when the importer reports failure.
  EXPECT_TRUE(ui.texts.empty());
}

TEST_F(AppCommandsTest, WithoutAnImporterOrWorksheetLibraryNothingOpens)
{
  // The message names the file and what cannot be opened yet, never a
  // library that failed.
  struct Case {
    const char* name;
    const char* contents;
    const char* kind;
  } cases[] = {
      {"states.vkb", "boundaries", "boundary files"},
      {"table.csv", "a,b\n1,2\n", "worksheets"},
      {"counties.DBF", "\x03", "worksheets"},
      {"values.dat", "1 2 3\n", "worksheets"},
      {"us_states.shp", "\x00\x00\x27\x0a", "shapefiles"},
  };
  for (const Case& c : cases) {
    // Cleared for each file, so that the count of 1 below belongs to this file alone.
    ui.texts.clear();
    std::string path = Write(c.name, c.contents);
    EXPECT_EQ(commands.OpenFileByType(path.c_str(), 0), nullptr) << c.name;
    EXPECT_TRUE(files.Documents().empty()) << c.name;
    ASSERT_EQ(ui.texts.size(), 1u) << c.name;
    EXPECT_EQ(ui.texts[0], "Unable to open " + path + " (" + c.kind + " cannot be opened yet)");
  }
}

TEST_F(AppCommandsTest, DataFilesReachTheWorksheetLibrary)
{
  // The document lives on the stack, so neither the command nor the file list may take ownership
  // of it.
  CSheetDoc sheet;
  std::vector<std::pair<std::string, int>> opened;
  int counted = 0;
  WorksheetEntryPoints wks;
  // The path and the format are kept for the checks; the middle argument is ignored here.
  wks.openWorksheetDocument = [&](const char* path, int, int format) -> CDocument* {
    opened.emplace_back(path, format);
    return &sheet;
  };
  wks.addOpenCount = [&](CDocument* d) { counted += d == &sheet; };
  SetWorksheetEntryPoints(wks);
  std::string dat = Write("wells.dat", "1 2 3\n");
  EXPECT_EQ(commands.OpenFileByType(dat.c_str(), 0), &sheet);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, dat);
  EXPECT_EQ(opened[0].second, 3);  // the shell's open format
  EXPECT_EQ(counted, 1);
  // The worksheet stays with its library and does not appear among the map documents.
  EXPECT_TRUE(files.Documents().empty());
}

TEST_F(AppCommandsTest, MissingFilesAndMapDocuments)
{
  // The file is not written, which must give "Unable to find" and not the "Unable to open" of a
  // file that exists but has no reader.
  std::string missing = dir + "/gone.vkm";
  EXPECT_EQ(commands.OpenFileByType(missing.c_str(), 0), nullptr);
  ASSERT_EQ(ui.texts.size(), 1u);
  EXPECT_EQ(ui.texts[0], "Unable to find " + missing);

  // A map document saved and opened again by its kind.
  CDocument* doc = files.FileNew();
  ASSERT_NE(doc, nullptr);
  std::string saved = dir + "/saved.vkm";
  ASSERT_TRUE(files.FileSaveAs(doc, saved.c_str()));
  // Without this the document just saved would still be open under the same path.
  files.DiscardAll();
  CDocument* opened = commands.OpenFileByType(saved.c_str(), 0);
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(opened->GetPathName(), saved.c_str());
}

TEST_F(AppCommandsTest, TheShellCommandFlagGivesTheOpenDocumentOnce)
{
  CDocument* first = files.FileNew();
  files.FileNew();
  // With the flag set, the next OpenDocumentFile ignores its path, returns the first open document
  // and clears the flag. The path does not exist, so a real attempt to open it would show up as a
  // message.
  commands.m_openedByShellCommand = true;
  EXPECT_EQ(commands.OpenDocumentFile("/no/such/file.vkm"), first);
  EXPECT_FALSE(commands.m_openedByShellCommand);
  EXPECT_TRUE(ui.texts.empty());
  // The same path again, now without the flag: it is tried, fails and gives the one message.
  EXPECT_EQ(commands.OpenDocumentFile("/no/such/file.vkm"), nullptr);  // now opened for real
  EXPECT_EQ(ui.texts.size(), 1u);

  // Without map documents: the first worksheet.
  files.DiscardAll();
  CSheetDoc a, b;
  WorksheetEntryPoints wks;
  wks.documents = [&] { return std::vector<CDocument*>{&a, &b}; };
  SetWorksheetEntryPoints(wks);
  commands.m_openedByShellCommand = true;
  // Maps go before worksheets; with no map open the first worksheet is returned, and no new map
  // document is made for the path.
  EXPECT_EQ(commands.OpenDocumentFile("whatever"), &a);
  EXPECT_TRUE(files.Documents().empty());
}

TEST_F(AppCommandsTest, TheOpenCommandAsksWithItsDialogAndRemembersThePath)
{
  // Only the setting is made and no such file is written; the dialog has to offer the name from
  // the setting.
  std::string start = dir + "/start.vkm";
  ASSERT_TRUE(SetDefSetText(DS_foVKM, start.c_str()));
  std::string chosen = Write("counties.vkb", "boundaries");
  int imports = 0;
  // The count is raised before it is compared, so this importer reports success at each call.
  SetBoundaryImportEntry([&](const std::vector<CString>&, int, bool) { return ++imports > 0; });
  CFileDialog* seen = nullptr;
  DWORD helpDuring = 0;
  // OnFileOpen returns only after its dialog has closed, so the checks and the choice of file are
  // queued beforehand and run while the dialog is up.
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CFileDialog*>(w);
    // Only compared with null after the dialog has closed, to show that the action ran; it is not
    // followed then.
    seen = dlg;
    helpDuring = g_app.GetHelpPromptContext();
    EXPECT_TRUE(dlg->m_bOpenFileDialog);
    EXPECT_STREQ(dlg->GetDefExt(), "vkm");
    EXPECT_EQ(dlg->m_ofn.Flags & (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING),
              DWORD(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING));
    const std::vector<CString>& f = dlg->GetFilterTexts();
    // Four kinds with a description and a pattern each make eight texts: index 2 is the second
    // description and index 7 the last pattern.
    ASSERT_EQ(f.size(), 8u);
    EXPECT_STREQ(f[2], "Veltmark Boundary Files (*.vkb)");
    EXPECT_STREQ(f[7], "*.*");
    // the file types as the dialog lists them: each pattern once
    std::vector<std::string> listed;
    for (const CString& name : dlg->GetNameFilters())
      listed.push_back(name.str());
    EXPECT_EQ(listed, (std::vector<std::string>{"Loxmere Files (*.vkm)", "Veltmark Boundary Files (*.vkb)",
                                                "Veltmark Interchange Files (*.vki)", "All Files (*.*)"}));
    EXPECT_NE(dlg->GetFileNameText().str().find("start.vkm"), std::string::npos);
    // Picks another file than the one offered, so that the setting read back later can only come
    // from this choice.
    dlg->SetFileNameText(chosen.c_str());
    dlg->Accept();
  });
  const DWORD helpBefore = g_app.GetHelpPromptContext();
  CDocument* doc = files.OnFileOpen();
  ASSERT_NE(seen, nullptr);
  // The dialog's help context holds only while the dialog is open; the next line checks that the
  // earlier one is back.
  EXPECT_EQ(helpDuring, DWORD(574 + 0x20000));
  EXPECT_EQ(g_app.GetHelpPromptContext(), helpBefore);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(imports, 1);  // opened by its kind: the boundary file was imported
  CString stored;
  GetDefSetString(DS_foVKM, "", stored);
  EXPECT_EQ(stored.str(), chosen);

  // Cancel opens nothing and keeps the setting.
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
  EXPECT_EQ(files.OnFileOpen(), nullptr);
  GetDefSetString(DS_foVKM, "", stored);
  EXPECT_EQ(stored.str(), chosen);
  // The one document is the map made for the boundary file before the cancelled dialog.
  EXPECT_EQ(files.Documents().size(), 1u);
}

TEST_F(AppCommandsTest, CloseAllAsksMapsThenWorksheetsAndForgetsTheLookups)
{
  CSheetDoc s1, s2;
  std::vector<CDocument*> sheets{&s1, &s2};
  // Collects the questions in the order they are asked, from the map and the worksheets alike.
  std::vector<std::string> order;
  bool sheetAnswer = true;
  int forgotten = 0;
  std::vector<CDocument*> closedSheets;
  WorksheetEntryPoints wks;
  wks.documents = [&] { return sheets; };
  // False stands for Cancel, as IDCANCEL does for the map.
  wks.saveModified = [&](CDocument* d) {
    order.push_back(d == &s1 ? "s1" : "s2");
    return sheetAnswer;
  };
  wks.closeDocument = [&](CDocument* d) { closedSheets.push_back(d); };
  wks.forgetLookupWorksheets = [&] { ++forgotten; };
  SetWorksheetEntryPoints(wks);

  CDocument* map = files.FileNew();
  // An unmodified map would close without a question, and the map's place in the order could not
  // be seen.
  map->SetModifiedFlag(true);
  int mapAnswer = IDCANCEL;
  files.m_askSave = [&](const char*) {
    order.push_back("map");
    return mapAnswer;
  };
  // The order of the steps matters. The two cancelled ones must leave all documents open, so that
  // the last step still has all three to ask about. In the second step the map has been answered
  // with No and yet stays open once s1 cancels, which shows that nothing closes before all the
  // questions are answered.
  struct Step {
    int mapAnswer;
    bool sheetAnswer;
    bool closed;
    std::vector<std::string> asked;
  } steps[] = {
      {IDCANCEL, true, false, {"map"}},           // the map's Cancel stops before the worksheets
      {IDNO, false, false, {"map", "s1"}},        // a worksheet's Cancel stops too
      {IDNO, true, true, {"map", "s1", "s2"}},    // all answered: everything closes
  };
  for (const Step& s : steps) {
    order.clear();
    mapAnswer = s.mapAnswer;
    sheetAnswer = s.sheetAnswer;
    EXPECT_EQ(commands.CloseAll(), s.closed);
    EXPECT_EQ(order, s.asked);
    EXPECT_EQ(files.Documents().empty(), s.closed);
    // The step that closes comes last, so the running totals are 0 before it and 1 lookup call and
    // 2 sheets after it.
    EXPECT_EQ(forgotten, s.closed ? 1 : 0);
    EXPECT_EQ(closedSheets.size(), s.closed ? 2u : 0u);
  }
  // Through the command id as well (nothing left to ask about).
  EXPECT_TRUE(commands.OnCmdMsg(1007, CN_COMMAND, nullptr, nullptr));
  // The lookups are forgotten at each completed Close All, even with no map left to close.
  EXPECT_EQ(forgotten, 2);
}

TEST_F(AppCommandsTest, MailLinksAsTheSupportTextGivesThem)
{
  const char* info = "I am using Loxmere 7.4, under Linux, V6.1.0-18-amd64, x86_64.";
  // Spaces become %20, while commas, full stops, hyphens and the underscore stay as they are. In
  // the links below %0A%0A puts an empty line between this text and the closing sentence.
  const std::string body = "I%20am%20using%20Loxmere%207.4,%20under%20Linux,%20V6.1.0-18-amd64,%20x86_64.";
  struct Case {
    UINT id;
    std::string expected;
  } cases[] = {
      {1155, "mailto:help@veltmark.example?subject=Loxmere%207:%20Problem%20Report&body=" + body +
                 "%0A%0AI've%20encountered%20a%20problem."},
      {1156, "mailto:help@veltmark.example?subject=Loxmere%207:%20Suggestion&body=" + body +
                 "%0A%0AI%20have%20a%20suggestion."},
      {1157, "mailto:help@veltmark.example?subject=Loxmere%207:%20Information%20Request&body=" + body +
                 "%0A%0APlease%20send%20information%20on"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildSupportMailLink(c.id, "help@veltmark.example", info).str(), c.expected) << c.id;
  // This id belongs to a web page and not to a mail command, so there is no link to build.
  EXPECT_TRUE(BuildSupportMailLink(1154, "a@b", info).IsEmpty());
  // Text that would end the body or add fields stays inside it.
  EXPECT_EQ(BuildSupportMailLink(1156, "a@b", "x&cc=y#z?\r\n100%").str(),
            "mailto:a@b?subject=Loxmere%207:%20Suggestion&body=x%26cc=y%23z%3F%0D%0A100%25"
            "%0A%0AI%20have%20a%20suggestion.");
}

TEST_F(AppCommandsTest, PlainMailAddresses)
{
  // A plain address has exactly one @ with text on both sides. Characters that would add something
  // to a mailto link, such as ? and &, make it not plain, and so do spaces and line ends.
  struct Case {
    const char* address;
    bool plain;
  } cases[] = {
      {"support@veltmark.example", true}, {"first.last+maps@x-y.org", true}, {"", false},
      {"nobody", false},                  {"a@b@c", false},                  {"@b.org", false},
      {"a@", false},                      {"a@b.org?cc=c@d.org", false},    {"a b@c.org", false},
      {"a@b.org&body=x", false},          {"a@b.org\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPlainMailAddress(c.address), c.plain) << c.address;
}

TEST_F(AppCommandsTest, TheMailCommandsAndWebPagesOpenTheAddressesOfMapIni)
{
  std::vector<std::string> opened;
  // Takes the place of the desktop's opener. By the ShellExecute convention a result above 32
  // means success, so 42 counts as opened.
  AfxSetShellOpenHook([&](const char* target) -> INT_PTR {
    opened.push_back(target);
    return 42;
  });
  // One address of each sort: a web page, an address that is no web page, and a mail address.
  // QuestionsPage is left out on purpose.
  g_app.m_mapIniPath = Write("map.ini",
                             "[Loxmere]\r\nHomePage=https://home.example/\r\nProductPage=file:///etc/passwd\r\n"
                             "SupportMail=team@maps.example\r\n")
                           .c_str();
  EXPECT_TRUE(commands.OnCmdMsg(1152, CN_COMMAND, nullptr, nullptr));
  commands.OnCmdMsg(1153, CN_COMMAND, nullptr, nullptr);  // not a web address
  commands.OnCmdMsg(1154, CN_COMMAND, nullptr, nullptr);  // not set
  // Three commands, one opening: the other two each leave a message, in the order they were sent.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://home.example/");
  ASSERT_EQ(ui.texts.size(), 2u);
  EXPECT_EQ(ui.texts[0], "Unable to open file:///etc/passwd");
  EXPECT_EQ(ui.texts[1], "Unable to find QuestionsPage");

  EXPECT_TRUE(commands.OnCmdMsg(1157, CN_COMMAND, nullptr, nullptr));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], BuildSupportMailLink(1157, "team@maps.example", GetSupportInfoText()).str());
  // A search backwards from position 0 can only match at the start, so this tests how the link
  // begins.
  EXPECT_EQ(opened[1].rfind("mailto:team@maps.example?subject=Loxmere%207:%20Information%20Request&body=I%20am", 0),
            0u);

  // An address that would change the link opens nothing.
  g_app.m_mapIniPath = Write("map2.ini", "[Loxmere]\nSupportMail=a@b.org?bcc=c@d.org\n").c_str();
  commands.OnCmdMsg(1155, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(ui.texts.back(), "Unable to open a@b.org?bcc=c@d.org");

  // The program's own map.ini has every address.
  g_app.m_mapIniPath = LX_SOURCE_DIR "/loxmere/resources/data/map.ini";
  for (UINT id = 1152; id <= 1157; ++id)
    commands.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
  // Two openings from before and one for each of the six commands make eight; the messages stay at
  // the three already collected.
  EXPECT_EQ(opened.size(), 8u);
  EXPECT_EQ(ui.texts.size(), 3u);
}

TEST_F(AppCommandsTest, ScreenUpdatingTellsTheWorksheetViewsWhenItChanges)
{
  CSheetDoc sheet;
  // Both views live on the stack, as the document does. They are taken off the document at the end
  // of the test, before any of them is destroyed.
  CView first, second;
  sheet.AddView(&first);
  sheet.AddView(&second);
  std::vector<std::pair<CView*, bool>> told;
  WorksheetEntryPoints wks;
  wks.documents = [&] { return std::vector<CDocument*>{&sheet}; };
  wks.setSheetScreenUpdating = [&](CView* v, bool on) { told.emplace_back(v, on); };
  SetWorksheetEntryPoints(wks);
  files.FileNew();  // a map document (its views are invalidated, not told)
  EXPECT_TRUE(commands.GetScreenUpdating());
  // The counts run on from step to step. Switching on what is already on tells nobody, switching
  // off tells both views, off again tells nobody, and on again brings the total to 4.
  struct Step {
    bool on;
    size_t toldAfter;
  } steps[] = {{true, 0}, {false, 2}, {false, 2}, {true, 4}};
  for (const Step& s : steps) {
    commands.SetScreenUpdating(s.on);
    EXPECT_EQ(commands.GetScreenUpdating(), s.on);
    EXPECT_EQ(told.size(), s.toldAfter);
  }
  ASSERT_EQ(told.size(), 4u);
  // Each change goes to the views in the order they were added.
  EXPECT_EQ(told[0], std::make_pair(&first, false));
  EXPECT_EQ(told[1], std::make_pair(&second, false));
  EXPECT_EQ(told[3], std::make_pair(&second, true));
  sheet.RemoveView(&first);
  sheet.RemoveView(&second);
}

TEST_F(AppCommandsTest, CheckForUpdateIsAlwaysDisabled)
{
  // The command's state object has to carry the id that is being asked about.
  CCmdUI state;
  state.m_nID = 1158;
  EXPECT_TRUE(commands.OnCmdMsg(1158, CN_UPDATE_COMMAND_UI, &state, nullptr));
  EXPECT_FALSE(state.m_bEnabled);
  // True means that the command was handled, so it is not passed on, although nothing happens.
  EXPECT_TRUE(commands.OnCmdMsg(1158, CN_COMMAND, nullptr, nullptr));  // does nothing
  EXPECT_TRUE(ui.texts.empty());
}

TEST_F(AppCommandsTest, ThePrinterPageInTenthsOfAMillimetre)
{
  const int oldPerInch = g_logPerInch;
  // A length in tenths of a millimetre is units * 254 / units per inch: 8268 at 1000 per inch
  // gives 2100, the width of A4, and 8366 gives 2125. A difference of 20 from A4 still counts as
  // A4, one of 25 no longer does. At 254 units per inch a unit is a tenth of a millimetre, so 254
  // x 508 comes out unchanged.
  struct Case {
    int perInch;
    bool landscape;
    int width, height;
    short paper, paperWidth, paperLength, orientation;
  } cases[] = {
      {1000000, false, 8500000, 11000000, DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT},
      {600, true, 5100, 6600, DMPAPER_LETTER, 0, 0, DMORIENT_LANDSCAPE},
      {1000, false, 8268, 11693, DMPAPER_A4, 0, 0, DMORIENT_PORTRAIT},      // 2100 x 2970
      {1000, false, 8347, 11772, DMPAPER_A4, 0, 0, DMORIENT_PORTRAIT},      // 2120 x 2990: within 2.5 mm
      {1000, false, 8366, 11693, DMPAPER_USER, 2125, 2970, DMORIENT_PORTRAIT},  // 2.5 mm off: its own size
      {1000, true, 5000, 7000, DMPAPER_USER, 1270, 1778, DMORIENT_LANDSCAPE},
      {254, false, 254, 508, DMPAPER_USER, 254, 508, DMORIENT_PORTRAIT},    // 1 x 2 inches
  };
  for (const Case& c : cases) {
    g_logPerInch = c.perInch;
    commands.SetPrinterPage(c.landscape, c.width, c.height);
    // The handle is read anew in each round and not kept, since setting the page may put another
    // block in its place.
    AfxPrinterSelection& sel = AfxGetPrinterSelection();
    ASSERT_NE(sel.hDevMode, nullptr);
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(sel.hDevMode));
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->dmPaperSize, c.paper) << c.width;
    EXPECT_EQ(dm->dmOrientation, c.orientation) << c.width;
    if (c.paper == DMPAPER_USER) {
      EXPECT_EQ(dm->dmPaperWidth, c.paperWidth) << c.width;
      EXPECT_EQ(dm->dmPaperLength, c.paperLength) << c.width;
      // The bits in dmFields say which members count, so a page of its own size needs both bits
      // set. A named paper must have neither, or the printer could take the lengths instead of the
      // name.
      EXPECT_EQ(dm->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
    } else {
      EXPECT_EQ(dm->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
    }
    GlobalUnlock(sel.hDevMode);
  }
  g_logPerInch = oldPerInch;
}

TEST_F(AppCommandsTest, PrintSetupKeepsTheChoiceAndCancelTheOldOne)
{
  // Makes sure that a printer is selected, so that the dialog has settings to start from.
  ASSERT_TRUE(AfxUpdatePrinterSelection());
  AfxQueueModalAction([](CWnd* w) {
    auto* pd = static_cast<CPrintDialog*>(w);
    EXPECT_TRUE(pd->m_bPrintSetupOnly);
    ASSERT_TRUE(pd->SelectPrinter("Print to PDF"));
    // GetDevMode returns the block locked, so it has to be unlocked before the dialog is closed.
    DEVMODEA* dm = pd->GetDevMode();
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    GlobalUnlock(pd->m_pd.hDevMode);
    pd->Accept();
  });
  EXPECT_TRUE(commands.OnCmdMsg(57606, CN_COMMAND, nullptr, nullptr));
  auto orientation = [] {
    AfxPrinterSelection& sel = AfxGetPrinterSelection();
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(sel.hDevMode));
    // Without settings this gives 0, which is neither portrait nor landscape and so fails the
    // comparison.
    short o = dm ? dm->dmOrientation : 0;
    GlobalUnlock(sel.hDevMode);
    return o;
  };
  EXPECT_EQ(orientation(), DMORIENT_LANDSCAPE);
  AfxQueueModalAction([](CWnd* w) {
    auto* pd = static_cast<CPrintDialog*>(w);
    DEVMODEA* dm = pd->GetDevMode();
    // Changes the dialog's settings and then cancels. The program's selection must still say
    // landscape, so the dialog has to work on settings of its own until it is accepted.
    dm->dmOrientation = DMORIENT_PORTRAIT;
    GlobalUnlock(pd->m_pd.hDevMode);
    pd->EndDialog(IDCANCEL);
  });
  commands.OnFilePrintSetup();
  EXPECT_EQ(orientation(), DMORIENT_LANDSCAPE);
}

// --- Interruption poll -------------------------------------------------------

namespace {
// How a message taken from the queue ended: thrown away, dispatched as it is, or translated first
// and then dispatched.
enum Fate { Dropped, Dispatched, Translated };

// A queue filled by the test. PollOperationInterrupt empties it through Take, and the two dispatch
// methods only note what they were given, so no window is needed.
class FakeQueue : public COperationInputQueue {
 public:
  bool HasInput() override { return !pending.empty(); }
  bool Take(MSG& msg) override
  {
    if (pending.empty())
      return false;
    msg = pending.front();
    pending.pop_front();
    taken.push_back(msg.message);
    return true;
  }
  void Dispatch(const MSG& msg) override { fates.emplace_back(msg.message, Dispatched); }
  void TranslateAndDispatch(const MSG& msg) override { fates.emplace_back(msg.message, Translated); }
  // How a message ended: dropped when it was taken and nothing else happened.
  Fate FateOf(UINT message) const
  {
    for (auto& f : fates)
      if (f.first == message)
        return f.second;
    // A message that was never taken looks the same as a dropped one, so the tests also check what
    // is left in pending.
    return Dropped;
  }
  std::deque<MSG> pending;
  std::vector<UINT> taken;
  std::vector<std::pair<UINT, Fate>> fates;
};

MSG Msg(UINT message, WPARAM wParam = 0)
{
  MSG m{};
  m.message = message;
  m.wParam = wParam;
  return m;
}

// Puts the queue in place for each test. The queue is a member of the fixture, so the earlier one
// has to be back before the fixture is destroyed.
class PollTest : public AppCommandsTest {
 protected:
  void SetUp() override
  {
    AppCommandsTest::SetUp();
    previous = SetOperationInputQueue(&queue);
  }
  void TearDown() override
  {
    SetOperationInputQueue(previous);
    AppCommandsTest::TearDown();
  }
  FakeQueue queue;
  COperationInputQueue* previous = nullptr;
};
}  // namespace

TEST_F(PollTest, NoInputWaitingReturnsAtOnce)
{
  EXPECT_FALSE(PollOperationInterrupt(nullptr));
  EXPECT_TRUE(queue.taken.empty());
  // With no queue installed the poll has nothing to ask and lets the operation go on.
  SetOperationInputQueue(nullptr);
  EXPECT_FALSE(PollOperationInterrupt(nullptr));
}

TEST_F(PollTest, WhatHappensToEachMessage)
{
  CPlotView mapView;
  CSheetDoc other;  // an operation of something that is no map view
  // Each message is polled twice, once for a map view and once for another owner. Presses are
  // dropped for both, except on the minimise button. Releases, double clicks, mouse moves,
  // WM_KEYUP and WM_CHAR are dropped for a map view and dispatched for the other. Of the system
  // keys pressed, Tab, Alt and Esc are dispatched and 'F' is dropped. Painting, timers and the
  // release of the right button are translated for both.
  struct Case {
    MSG msg;
    Fate inMapView, elsewhere;
  } cases[] = {
      {Msg(WM_NCMOUSEMOVE), Dropped, Dropped},
      {Msg(WM_NCRBUTTONDOWN), Dropped, Dropped},
      {Msg(WM_NCRBUTTONUP), Dropped, Dropped},
      {Msg(WM_LBUTTONDOWN), Dropped, Dropped},
      {Msg(WM_RBUTTONDOWN), Dropped, Dropped},
      {Msg(WM_SYSKEYUP, VK_MENU), Dropped, Dropped},
      {Msg(WM_NCLBUTTONDOWN, HTMINBUTTON), Dispatched, Dispatched},
      {Msg(WM_NCLBUTTONDOWN, HTCAPTION), Dropped, Dropped},
      {Msg(WM_LBUTTONUP), Dropped, Dispatched},
      {Msg(WM_LBUTTONDBLCLK), Dropped, Dispatched},
      {Msg(WM_NCLBUTTONDBLCLK), Dropped, Dispatched},
      {Msg(WM_MOUSEMOVE), Dropped, Dispatched},
      {Msg(WM_KEYUP, 'A'), Dropped, Dispatched},
      {Msg(WM_CHAR, 'a'), Dropped, Dispatched},
      {Msg(WM_KEYDOWN, 'A'), Dropped, Dropped},
      {Msg(WM_SYSKEYDOWN, VK_TAB), Dispatched, Dispatched},
      {Msg(WM_SYSKEYDOWN, VK_MENU), Dispatched, Dispatched},
      {Msg(WM_SYSKEYDOWN, VK_ESCAPE), Dispatched, Dispatched},
      {Msg(WM_SYSKEYDOWN, 'F'), Dropped, Dropped},
      {Msg(WM_PAINT), Translated, Translated},
      {Msg(WM_TIMER, 3), Translated, Translated},
      {Msg(WM_RBUTTONUP), Translated, Translated},
  };
  for (const Case& c : cases) {
    for (int where = 0; where < 2; ++where) {
      queue.fates.clear();
      queue.taken.clear();
      // One message at a time, so that the fate found can only be its own.
      queue.pending = {c.msg};
      const CObject* owner = where == 0 ? static_cast<const CObject*>(&mapView) : &other;
      // No message here interrupts, not even Esc as a system key; the question below comes from a
      // plain WM_KEYDOWN.
      EXPECT_FALSE(PollOperationInterrupt(owner));
      EXPECT_TRUE(queue.pending.empty());
      EXPECT_EQ(queue.FateOf(c.msg.message), where == 0 ? c.inMapView : c.elsewhere)
          << std::hex << c.msg.message << " wParam " << c.msg.wParam << (where == 0 ? " map view" : " other");
    }
  }
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

TEST_F(PollTest, EscAsksAndContinueGoesOnDraining)
{
  UINT shownTemplate = 0;
  CString question;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CDialog*>(w);
    shownTemplate = dlg->m_nIDTemplate;
    const CDialogTemplate* t = AfxFindDialogTemplate(dlg->m_nIDTemplate);
    ASSERT_NE(t, nullptr);
    // The question is read from the dialog's template, whose first item holds it, and the button
    // texts from the dialog itself.
    question = t->items[0].text;
    CString cont, abort;
    dlg->GetDlgItemText(1, cont);
    dlg->GetDlgItemText(2, abort);
    EXPECT_STREQ(cont, "&Continue");
    EXPECT_STREQ(abort, "&Abort");
    // The buttons have the ids 1 and 2, which are IDOK and IDCANCEL, so ending with IDOK is the
    // same as pressing Continue.
    dlg->EndDialog(IDOK);  // Continue
  });
  // The two messages after Esc show that the poll goes on until the queue is empty and does not
  // stop at the question.
  queue.pending = {Msg(WM_KEYDOWN, VK_ESCAPE), Msg(WM_PAINT), Msg(WM_LBUTTONUP)};
  CPlotView mapView;
  EXPECT_FALSE(PollOperationInterrupt(&mapView));
  EXPECT_EQ(shownTemplate, 507u);
  EXPECT_STREQ(question, "The current operation was interrupted.  Do you wish to:");
  EXPECT_TRUE(queue.pending.empty());
  EXPECT_EQ(queue.FateOf(WM_PAINT), Translated);
  EXPECT_EQ(queue.FateOf(WM_LBUTTONUP), Dropped);  // the click into the map view
}

TEST_F(PollTest, AbortEndsTheOperation)
{
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
  // One message before Esc and one after it: the mouse move is dealt with in its turn, while the
  // paint message must still be waiting when the poll returns true.
  queue.pending = {Msg(WM_MOUSEMOVE), Msg(WM_KEYDOWN, VK_ESCAPE), Msg(WM_PAINT)};
  EXPECT_TRUE(PollOperationInterrupt(nullptr));
  ASSERT_EQ(queue.pending.size(), 1u);  // the rest waits for the loop
  EXPECT_EQ(queue.pending.front().message, UINT(WM_PAINT));
  // With no owner given, the mouse move is treated as it is outside a map view.
  EXPECT_EQ(queue.FateOf(WM_MOUSEMOVE), Dispatched);
}

// --- About box -----------------------------------------------------------------

TEST_F(AppCommandsTest, TheAboutBoxShowsTheVersionAndOpensTheLicence)
{
  EXPECT_STREQ(FormatAboutVersionLine("Loxmere"), "Loxmere  Version 7.4.2986 - Nov 16 2009");
  // The line is cut to 79 characters however long the name is.
  EXPECT_EQ(FormatAboutVersionLine(std::string(200, 'x').c_str()).GetLength(), 79);

  // The folder is set with its closing slash, and the expected path has a single slash before the
  // file name.
  g_app.m_programFolder = (dir + "/").c_str();
  const std::string license = dir + "/license.htm";
  std::vector<std::string> opened;
  // The hook captures this by reference, so the action below can change the desktop's answer
  // between two clicks.
  INT_PTR shellResult = 42;
  AfxSetShellOpenHook([&](const char* target) -> INT_PTR {
    opened.push_back(target);
    return shellResult;
  });
  CString version;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CAboutDlg*>(w);
    dlg->GetDlgItemText(101, version);
    // Three clicks on the same button in one showing. The missing file gives a message and does
    // not reach the hook; with the file there the hook succeeds with 42; at 31, not above 32, the
    // call counts as failed and the program opens its own window. That makes two calls of the hook
    // and one message.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // missing: 5015
    std::ofstream(license) << "<html></html>";
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // opened
    shellResult = 31;
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // the desktop cannot: the program's window
    EXPECT_TRUE(dlg->GetSafeHwnd() != nullptr);                    // the box stays open
    dlg->EndDialog(IDOK);
  });
  EXPECT_TRUE(commands.OnCmdMsg(57664, CN_COMMAND, nullptr, nullptr));
  // Looked for inside the line, as the name in front of it depends on the program that runs the
  // test.
  EXPECT_NE(version.str().find("  Version 7.4.2986 - Nov 16 2009"), std::string::npos);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "file://" + license);
  ASSERT_EQ(ui.texts.size(), 1u);
  EXPECT_EQ(ui.texts[0], "Unable to find " + license);
  // The document window must outlive the About box, which has closed by now.
  ASSERT_NE(ProgramDocumentWindow(), nullptr);
  EXPECT_EQ(ProgramDocumentWindow()->GetFile(), license);
}
