// The library's file dialogs driven as the user does (open, several files,
// save, "File Types"), the export option dialogs, and saving a sheet: the
// save without a dialog, the workbook question, the target check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "afx/Archive.h"
#include "afx/Controls.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/WinApp.h"
#include "sheet_support.h"
#include "shell/MapApp.h"
#include "testsupport/TempDir.h"
#include "win/files.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksExportOptions.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"

namespace fs = std::filesystem;

namespace {

// Plays the user against the worksheet library's modal dialogs and save paths, then checks file
// bytes, cell values, returned names and reported message ids. A test first queues a lambda with
// AfxQueueModalAction and then calls the code that opens the dialog; the lambda receives the
// dialog's window, fills it in and accepts or cancels. The queueing has to come first, because
// DoModal returns after the dialog has closed. Message boxes and beeps are diverted to the hooks
// below, which leave their traces in globals that the fixture resets before each test.
std::vector<int>& g_reported = wkstest::ReportedIds();
std::vector<std::string> g_boxes;
// Read at the moment a box is raised, so a lambda can change it between two Accept calls while the
// same dialog is still up.
int g_boxAnswer = IDOK;
int AnswerBox(const char* text, const char*, UINT)
{
  // A null text is stored as an empty string, since building a std::string from a null pointer is
  // undefined.
  g_boxes.emplace_back(text ? text : "");
  return g_boxAnswer;
}
int g_beeps = 0;
void CountBeep(UINT) { ++g_beeps; }

void WriteFile(const fs::path& p, const std::string& bytes)
{
  // Binary mode keeps the bytes exactly as given, which matters to the tests that compare line
  // endings. The stream closes on return, so the file is complete before the code under test opens
  // it.
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}
std::string ReadFile(const fs::path& p)
{
  // Stream buffer iterators keep blanks and line ends. A file that cannot be opened reads as an
  // empty string, so comparing with non-empty text also proves that the file exists.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The document written as the program's Save writes it (its Serialize into
// a memory file named by the path); false when it refused.
bool StoreDocument(CWksDoc& doc, const fs::path& to)
{
  // The archive's bytes land in memory, not in the file at the path; the path just tells Serialize
  // which target to check. A workbook stored to repeatedly therefore keeps its three sheets on
  // disk.
  CMemFile file;
  file.SetFilePath(to.c_str());
  CArchive ar(&file, CArchive::store);
  // Close sits inside the try so that a failure while flushing counts as a refusal too. The
  // exception arrives by pointer and has to be released with Delete.
  try {
    doc.Serialize(ar);
    ar.Close();
    return true;
  } catch (CException* ex) {
    ex->Delete();
    return false;
  }
}

class WksFileDialogs : public ::testing::Test {
 protected:
  // One engine serves the whole suite, so engine state outlives a single test. Tests take a fresh
  // sheet instead of relying on what an earlier one left behind.
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    // The vector belongs to the test support code and is reached through a reference, so it is
    // emptied in place.
    g_reported.clear();
    g_boxes.clear();
    g_boxAnswer = IDOK;
    g_beeps = 0;
    // An action left in the queue would be handed to the first dialog of this test, so the queue
    // starts empty.
    AfxClearModalActions();
    // Both setters return the previous handler, which TearDown needs to put things back.
    m_oldHook = AfxSetMessageBoxHook(&AnswerBox);
    m_oldBeep = lxwin::SetBeepSink(&CountBeep);
    m_savedIni = g_wks.iniFile;
    // Each test gets its own settings file holding nothing but a section header, so export options
    // kept by one test cannot become the starting values of another.
    WriteFile(dir / "map.ini", "[Loxmere]\n");
    g_wks.iniFile = (dir / "map.ini").string();
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(m_oldHook);
    lxwin::SetBeepSink(m_oldBeep);
    g_wks.iniFile = m_savedIni;
    // An action still pending means that a dialog the test expected did not open. This check is
    // what catches a dialog that was silently skipped. The queue is emptied afterwards so the
    // failure does not spread to the next test.
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  HWND Sheet(int rows)
  {
    // Fills the first column with 1, 2, 3 and so on from the top; rows and columns count from
    // zero. Sheet(2) puts 1 in row 0 and 2 in row 1, so At(s, 1, 0) gives 2.
    HWND s = wkstest::Sheets::Fresh();
    for (int r = 0; r < rows; ++r) {
      double v = r + 1;
      e.wksSetCell(s, r, 0, &v, WKS_NUMBER);
    }
    return s;
  }
  double At(HWND s, int r, int c)
  {
    double v = -1;
    // A cell that does not hold a number gives -1, which the tests read as "empty". Test data
    // therefore must not contain -1.
    return e.wksGetCell(s, r, c, &v, sizeof v) == WKS_NUMBER ? v : -1;
  }
  // A workbook of three sheets, made from the .xlsx part layout.
  fs::path ThreeSheetWorkbook(const char* name)
  {
    // The sheets are named S1, S2 and S3, and each holds its own number in A1. The relationship
    // ids tie each name to its part, which is how a "Sheet=S2" option can pick one.
    fs::path book = dir / name, script = dir / "book.py";
    WriteFile(script,
              "import zipfile, sys\n"
              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
              "z.writestr('xl/workbook.xml', '<workbook><sheets>' + ''.join("
              "'<sheet name=\"S%d\" r:id=\"r%d\"/>' % (i, i) for i in (1, 2, 3)) + '</sheets></workbook>')\n"
              "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships>' + ''.join("
              "'<Relationship Id=\"r%d\" Target=\"s%d.xml\"/>' % (i, i) for i in (1, 2, 3)) + '</Relationships>')\n"
              "for i in (1, 2, 3):\n"
              "    z.writestr('xl/s%d.xml' % i, '<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>%d</v></c></row>"
              "</sheetData></worksheet>' % i)\n"
              "z.close()\n");
    // A non-zero exit status marks the test as failed but does not stop it; the path is returned
    // either way. The script needs python3 at this fixed place.
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script.string() + " " + book.string()).c_str()), 0);
    return book;
  }
  lxtest::TempDir dir{"lx_wks_file_dialogs"};
  const WksEngineTable& e = g_wks.engine;
  AfxMessageBoxHook m_oldHook = nullptr;
  lxwin::BeepSink m_oldBeep = nullptr;
  std::string m_savedIni;
};

// --- the open dialogs --------------------------------------------------------------

TEST_F(WksFileDialogs, TheOpenDialogGroupsTheLotusFormatsAndSelectsTheInitialFilesEntry)
{
  fs::path bna = dir / "coast.bna";
  WriteFile(bna, "\"a\",\"b\",2\n1,2\n3,4\n");
  CWksOpenDialog dlg(nullptr, kWksReadable, "Open");
  // The initial name has to be set before DoModal, as its extension decides which filter entry is
  // selected when the dialog appears.
  dlg.SetInitialFileName(bna.c_str());
  std::vector<CString> filters;
  int index = 0;
  const char* title = nullptr;
  // Runs inside DoModal. It copies out what the dialog shows, because the checks come after the
  // dialog has closed.
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    filters = d->GetFilterTexts();
    index = static_cast<int>(d->m_ofn.nFilterIndex);
    title = d->m_ofn.lpstrTitle;
    d->Accept();
  });
  ASSERT_EQ(dlg.DoModal(), kWksDialogChosen);
  // The texts alternate between description and pattern, so four of them are two entries: the one
  // for all recognized types and the one for all files.
  ASSERT_GE(filters.size(), 4u);
  EXPECT_STREQ(filters[0], "All Recognized Types");
  // rfind with position 0 is a "starts with" test.
  EXPECT_EQ(std::string(filters[1]).rfind("*.dat;", 0), 0u);
  EXPECT_STREQ(filters[filters.size() - 2], "All Files (*.*)");
  int lotus = 0;
  // Steps by two to look at the descriptions and skip the patterns, which would otherwise be
  // searched as well.
  for (size_t i = 0; i < filters.size(); i += 2)
    lotus += std::string(filters[i]).find("Lotus") != std::string::npos;
  EXPECT_EQ(lotus, 1);  // formats 6 to 11 share one entry
  ASSERT_GE(index, 1);
  // nFilterIndex counts entries from 1 while the texts come in pairs, so entry n has its
  // description at (n - 1) * 2. Entry 3, for example, is at index 4.
  EXPECT_NE(std::string(filters[static_cast<size_t>(index - 1) * 2]).find("(*.bna)"), std::string::npos);
  EXPECT_STREQ(title, "Open");
  char path[256];
  // The length returned here leaves out the terminating null, unlike GetFileName of the multi-file
  // dialog.
  EXPECT_EQ(dlg.GetPathName(path, sizeof path), static_cast<int>(bna.string().size()));
  EXPECT_EQ(path, bna.string());
  EXPECT_EQ(dlg.GetFileFormat(), 12);
  // a preset outside the list is refused
  CWksOpenDialog other(nullptr, kWksReadable, "Open");
  EXPECT_FALSE(other.SetFormat(13));
  EXPECT_TRUE(other.SetFormat(17));
  // The refused preset has no lasting effect: the dialog still opens and can be cancelled.
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  EXPECT_EQ(other.DoModal(), kWksDialogCancelled);
}

TEST_F(WksFileDialogs, TheMultiFileDialogCountsAndJoinsTheChosenNames)
{
  // A single name is typed without quotes, while several are each quoted and separated by blanks.
  // Both forms have to come back as full paths in the order typed.
  struct Case {
    std::string box;
    int count;
    std::vector<std::string> names;
  } cases[] = {
      {"one.csv", 1, {"one.csv"}},
      {"\"a.csv\" \"b.dat\" \"c.dbf\"", 3, {"a.csv", "b.dat", "c.dbf"}},
  };
  for (const Case& c : cases) {
    CWksFileDialog dlg(nullptr);
    dlg.SetInitialFolder(dir.c_str());
    AfxQueueModalAction([&](CWnd* w) {
      static_cast<CFileDialog*>(w)->SetFileNameText(c.box.c_str());
      static_cast<CFileDialog*>(w)->Accept();
    });
    ASSERT_EQ(dlg.DoModal(), kWksDialogChosen) << c.box;
    ASSERT_EQ(dlg.GetFileCount(), c.count);
    // Files are numbered from 1, hence the i - 1 when looking up the expected name.
    for (int i = 1; i <= c.count; ++i) {
      std::string name;
      int length = dlg.GetFileName(name, i);
      // The returned length counts the terminating null, so a name of 20 characters gives 21.
      EXPECT_EQ(length, static_cast<int>(name.size()) + 1);
      EXPECT_EQ(name, (dir / c.names[static_cast<size_t>(i - 1)]).string());
    }
    // The string starts as "x" to show that a number past the end empties it. The answer is then
    // 1, the terminating null alone.
    std::string beyond = "x";
    EXPECT_EQ(dlg.GetFileName(beyond, c.count + 1), 1);
    EXPECT_EQ(beyond, "");
  }
  // formats of the names; a name without one gives -3
  CWksFileDialog dlg(nullptr);
  dlg.SetInitialFolder(dir.c_str());
  AfxQueueModalAction([&](CWnd* w) {
    static_cast<CFileDialog*>(w)->SetFileNameText("\"a.dbf\" \"b\"");
    static_cast<CFileDialog*>(w)->Accept();
  });
  ASSERT_EQ(dlg.DoModal(), kWksDialogChosen);
  EXPECT_EQ(dlg.GetFileFormat(1), 17);
  // The second name has no extension to judge by. The dialog still accepts it, and the missing
  // format shows up when it is asked for.
  EXPECT_EQ(dlg.GetFileFormat(2), -3);
  // a selection larger than the answer buffer fails with the system's code
  std::string many;
  // Each name takes 31 characters plus its digits, quotes and blank included, so the 1200 names
  // come to 40,890 characters.
  for (int i = 0; i < 1200; ++i)
    many += "\"a long file name number " + std::to_string(i) + ".csv\" ";
  CWksFileDialog big(nullptr);
  big.SetInitialFolder(dir.c_str());
  AfxQueueModalAction([&](CWnd* w) {
    static_cast<CFileDialog*>(w)->SetFileNameText(many.c_str());
    static_cast<CFileDialog*>(w)->Accept();
  });
  EXPECT_EQ(big.DoModal(), kWksDialogFailed);
  EXPECT_EQ(big.GetLastErrorCode(), kWksBufferTooSmall);
  // After the failure no part of the selection is left to be taken for a shorter, valid one.
  EXPECT_EQ(big.GetFileCount(), 0);
}

TEST_F(WksFileDialogs, MergeTakesSeveralFilesOneBelowTheOtherAndReportsTooManyFiles)
{
  std::string ten, five;
  // The two files use separate number ranges, 1 to 10 and 101 to 105, so a cell's value tells
  // which file and which line it came from.
  for (int i = 1; i <= 10; ++i)
    ten += std::to_string(i) + "\n";
  for (int i = 1; i <= 5; ++i)
    five += std::to_string(100 + i) + "\n";
  WriteFile(dir / "ten.csv", ten);
  WriteFile(dir / "five.csv", five);
  HWND s = wkstest::Sheets::Fresh();
  // The merge starts at the active cell, row 2 and column 1 counted from zero. The ten values fill
  // rows 2 to 11, the five follow in rows 12 to 16, and row 17 has to stay empty.
  ASSERT_TRUE(e.wksSetActiveCell(s, 2, 1));  // B3
  std::string title, folder;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    title = d->m_ofn.lpstrTitle ? d->m_ofn.lpstrTitle : "";
    d->SetFileNameText(("\"" + (dir / "ten.csv").string() + "\" \"" + (dir / "five.csv").string() + "\"").c_str());
    d->Accept();
  });
  ASSERT_TRUE(WksMergeCommand(s, nullptr));
  EXPECT_EQ(title, "Merge");
  EXPECT_EQ(At(s, 2, 1), 1);
  EXPECT_EQ(At(s, 11, 1), 10);
  EXPECT_EQ(At(s, 12, 1), 101);
  EXPECT_EQ(At(s, 16, 1), 105);
  EXPECT_EQ(At(s, 17, 1), -1);
  EXPECT_TRUE(g_reported.empty());
  // too many files for the dialog's buffer
  std::string many;
  // Full paths are used here, so 2000 names make a selection far longer than the 1200 short ones
  // of the previous test.
  for (int i = 0; i < 2000; ++i)
    many += "\"" + (dir / ("table number " + std::to_string(i) + ".csv")).string() + "\" ";
  AfxQueueModalAction([&](CWnd* w) {
    static_cast<CFileDialog*>(w)->SetFileNameText(many.c_str());
    static_cast<CFileDialog*>(w)->Accept();
  });
  EXPECT_FALSE(WksMergeCommand(s, nullptr));
  EXPECT_EQ(g_reported, std::vector<int>{19033});
  // a plain Cancel says nothing
  g_reported.clear();
  // Both outcomes return false; what tells a cancel from an oversized selection is the report,
  // which has to stay empty here.
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  EXPECT_FALSE(WksMergeCommand(s, nullptr));
  EXPECT_TRUE(g_reported.empty());
}

// --- the save dialog ------------------------------------------------------------------

TEST_F(WksFileDialogs, TheSaveDialogComposesTheNameFromTheChosenType)
{
  CWksFormatList writable(kWksWritable);
  // Find counts from zero and the dialog's filter index from one. The save dialog has no leading
  // entry for all types, so adding 1 is enough.
  const int csvIndex = writable.Find(3) + 1;
  struct Case {
    const char* typed;
    const char* expected;
    int format;
  } cases[] = {
      {"table", "table.csv", 3},          // no extension: the chosen type's
      {"table.dbf", "table.dbf", 17},     // another writable format's: kept, and its format
      {"table.abc", "table.abc.csv", 3},  // unknown: the chosen type's appended
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so the type selected in one case cannot carry over to the next
    // and the first type is shown each time.
    CWksSaveDialog dlg(nullptr, kWksWritable, "Save As");
    dlg.SetInitialFolder(dir.c_str());
    int shownIndex = 0;
    AfxQueueModalAction([&](CWnd* w) {
      auto* d = static_cast<CFileDialog*>(w);
      shownIndex = static_cast<int>(d->m_ofn.nFilterIndex);
      // The type is selected before the name is typed, because a type change rewrites the
      // extension in the name box. In the other order "table.dbf" would already have become
      // "table.csv" before Accept.
      d->SelectFilter(csvIndex);
      d->SetFileNameText(c.typed);
      d->Accept();
    });
    ASSERT_EQ(dlg.DoModal(), kWksDialogChosen) << c.typed;
    std::string path;
    dlg.GetPathName(path);
    EXPECT_EQ(path, (dir / c.expected).string());
    EXPECT_EQ(dlg.GetChosenFormat(), c.format) << c.typed;
    EXPECT_EQ(shownIndex, 1);  // nothing preset: the first type
  }
  // a type change replaces the extension of a name with blanks; quotes stay
  CWksSaveDialog dlg(nullptr, kWksWritable, "Save As");
  dlg.SetInitialFileName((dir / "my old table.csv").c_str());
  std::string afterChange, quoted;
  int preset = 0;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    preset = static_cast<int>(d->m_ofn.nFilterIndex);
    // Exercises the rewriting itself: the name box goes from "my old table.csv" to "my old
    // table.dbf", with the blanks kept as part of the name.
    d->SelectFilter(writable.Find(17) + 1);
    afterChange = d->GetFileNameText().str();
    // A name in quotes is left alone by a type change.
    d->SetFileNameText("\"x.csv\"");
    d->SelectFilter(csvIndex);
    quoted = d->GetFileNameText().str();
    d->OnCancel();
  });
  EXPECT_EQ(dlg.DoModal(), kWksDialogCancelled);
  EXPECT_EQ(preset, csvIndex);  // the initial name's type
  EXPECT_EQ(afterChange, "my old table.dbf");
  EXPECT_EQ(quoted, "\"x.csv\"");
}

TEST_F(WksFileDialogs, SavingOverAnExistingFileAsksAndNoKeepsTheDialogUp)
{
  WriteFile(dir / "kept.csv", "old\n");
  CWksSaveDialog dlg(nullptr, kWksWritable, "Save As");
  dlg.SetInitialFolder(dir.c_str());
  // With this type preset, the bare name "kept" turns into kept.csv, the file that exists.
  dlg.SetFormat(3);
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    d->SetFileNameText("kept");
    // The lambda plays both answers in one session. The first Accept returns with the dialog still
    // open, and the second, after the answer is changed to yes, closes it.
    g_boxAnswer = IDNO;
    d->Accept();  // refused: the dialog stays up
    stayed = true;
    g_boxAnswer = IDYES;
    d->Accept();
  });
  ASSERT_EQ(dlg.DoModal(), kWksDialogChosen);
  EXPECT_TRUE(stayed);
  // One question for each Accept. Its text names the full path with the extension, so the name is
  // completed before the check for an existing file.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], (dir / "kept.csv").string() + " already exists.\r\nDo you want to replace it?");
}

// --- "File Types" ------------------------------------------------------------------------

TEST_F(WksFileDialogs, TheFileTypeChooserBeepsWithoutASelectionAndAnswersTheChosenFormat)
{
  CWksImportTypeDialog dlg(nullptr, (dir / "mystery.zzz").c_str());
  std::string caption, name, dbase;
  int lines = 0;
  bool stayed = false;
  CWksFormatList readable(kWksReadable);
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CDialog*>(w);
    CString c;
    d->GetWindowText(c);
    caption = c.str();
    d->GetDlgItemText(101, c);
    name = c.str();
    auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
    lines = list->GetCount();
    // The list box shows the formats in the order of CWksFormatList, so Find gives the line number
    // directly, without the + 1 that filter indexes need.
    list->GetText(readable.Find(17), c);
    dbase = c.str();
    d->OnOK();  // no line: a beep, the dialog stays
    stayed = true;
    list->SetCurSel(readable.Find(17));
    // A double click reaches the dialog as WM_COMMAND with the control's id in the low word and
    // the notification in the high word. It has to choose the line and close the dialog just as OK
    // does.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_DBLCLK), 0);
  });
  ASSERT_EQ(dlg.DoModal(), kWksDialogChosen);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(g_beeps, 1);
  EXPECT_EQ(caption, "Import File Types");
  // The dialog was given the full path but shows the file name without its folder.
  EXPECT_EQ(name, "mystery.zzz");
  EXPECT_EQ(lines, readable.GetCount());
  EXPECT_EQ(dbase, "dBASE (*.dbf)") << "one format a line, its description and pattern";
  EXPECT_EQ(dlg.GetChosenFormat(), 17);
  // the export chooser appends the extension and asks before replacing
  WriteFile(dir / "out.dbf", "x");
  CWksExportTypeDialog types(nullptr, (dir / "out").c_str());
  CWksFormatList writable(kWksWritable);
  AfxQueueModalAction([&](CWnd* w) {
    static_cast<CListBox*>(w->GetDlgItem(100))->SetCurSel(writable.Find(17));
    static_cast<CDialog*>(w)->OnOK();
  });
  ASSERT_EQ(types.DoModal(), kWksDialogChosen);
  std::string path = (dir / "out").string();
  // On a "no" the path has already been given its extension, although the call returns false. A
  // caller has to go by the result and not by whether the path changed.
  g_boxAnswer = IDNO;
  EXPECT_FALSE(types.AppendExtension(path));
  EXPECT_EQ(path, (dir / "out.dbf").string());
  ASSERT_EQ(g_boxes.size(), 1u);
}

TEST_F(WksFileDialogs, AnUnrecognisedFileOpenedInteractivelyAsksForItsType)
{
  fs::path noise = dir / "noise.qqq";
  // The 204 bytes are all control characters and the extension is unknown, so neither the content
  // nor the name gives the format away. The explicit length of 4 fixes how many bytes are taken
  // from the literal.
  WriteFile(noise, std::string("\x01\x02\x03\x04", 4) + std::string(200, '\x05'));
  HWND s = Sheet(2);
  // cancelled: nothing said, the sheet as it was
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  // Format -3 stands for no known format, so the type has to come from the file or from the user.
  // The chooser appears because of the interactive flag.
  EXPECT_FALSE(ReadWorksheetIntoSheet(s, noise.c_str(), "", kWksOpenInteractive | kWksOpenNoProgress, -3));
  EXPECT_TRUE(g_reported.empty());
  EXPECT_EQ(At(s, 1, 0), 2);
  // a type that is not text cannot take a file its filter refused
  CWksFormatList readable(kWksReadable);
  AfxQueueModalAction([&](CWnd* w) {
    static_cast<CListBox*>(w->GetDlgItem(100))->SetCurSel(readable.Find(17));
    static_cast<CDialog*>(w)->OnOK();
  });
  // The chosen format fails on the content, and the sheet has to keep its old values: a failed
  // read must not clear it first.
  EXPECT_FALSE(ReadWorksheetIntoSheet(s, noise.c_str(), "", kWksOpenInteractive | kWksOpenNoProgress, -3));
  EXPECT_EQ(g_reported, std::vector<int>{19018});
  EXPECT_EQ(At(s, 1, 0), 2);
  // without questions the bare message
  g_reported.clear();
  // No action is queued, since without the interactive flag no chooser may open; the same message
  // is reported straight away.
  EXPECT_FALSE(ReadWorksheetIntoSheet(s, noise.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(g_reported, std::vector<int>{19018});
}

// --- the export option dialogs --------------------------------------------------------------

TEST_F(WksFileDialogs, TheDelimitedExportDialogLoadsAndBuildsItsOptions)
{
  ASSERT_TRUE(WriteExportOptions(1, "Delimiter=semicolon;TextQualifier=singlequote"));
  int checked = -1, item = -1;
  std::string caption;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CDialog*>(w);
    for (int id = 100; id <= 103; ++id)
      if (d->IsDlgButtonChecked(id))
        checked = id;
    auto* list = static_cast<CComboBox*>(d->GetDlgItem(104));
    item = list->GetCurSel();
    CString c;
    d->GetWindowText(c);
    caption = c.str();
    d->CheckRadioButton(100, 103, 100);
    list->SetCurSel(2);
    d->OnOK();
  });
  // The buffer starts as "x" so that stale content cannot pass for a result.
  char options[512] = "x";
  ASSERT_TRUE(GetExportOptions(nullptr, 1, options, sizeof options));
  EXPECT_EQ(checked, 102);
  EXPECT_EQ(item, 1);
  EXPECT_EQ(caption, "VKI Data Export Options");
  EXPECT_STREQ(options, "Delimiter=tab;TextQualifier=none");
  // Accepting also writes the options back as the kept ones for this format, which the next export
  // then starts from.
  char kept[512] = "";
  ASSERT_TRUE(ReadExportOptions(1, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=tab;TextQualifier=none");
  // cancelled: false, the kept options unchanged
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  EXPECT_FALSE(GetExportOptions(nullptr, 1, options, sizeof options));
  ASSERT_TRUE(ReadExportOptions(1, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=tab;TextQualifier=none");
  // an unknown value is reported and the dialog still shows
  ASSERT_TRUE(WriteExportOptions(1, "Delimiter=pipe"));
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  EXPECT_FALSE(GetExportOptions(nullptr, 1, options, sizeof options));
  EXPECT_EQ(g_reported, std::vector<int>{19017});
  std::string section;
  EXPECT_TRUE(GetExportOptionsSection(1, section));
  EXPECT_EQ(section.rfind("WKS Export Options,", 0), 0u);
  EXPECT_FALSE(GetExportOptionsSection(-3, section));
}

TEST_F(WksFileDialogs, TheWorkbookExportDialogTakesBiff5AndReportsXls)
{
  // The second case shows that the kept value is matched without regard to upper or lower case.
  // The third leaves both buttons unchecked, recorded as 0.
  struct Case {
    const char* kept;
    int checked;
    std::vector<int> reported;
  } cases[] = {{"FileFormat=BIFF8", 100, {}}, {"FileFormat=biff5", 101, {}}, {"FileFormat=XLS", 0, {19017}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteExportOptions(5, c.kept));
    g_reported.clear();
    int checked = 0;
    AfxQueueModalAction([&](CWnd* w) {
      auto* d = static_cast<CDialog*>(w);
      checked = d->IsDlgButtonChecked(100) ? 100 : d->IsDlgButtonChecked(101) ? 101 : 0;
      d->OnOK();
    });
    char options[512] = "";
    ASSERT_TRUE(GetExportOptions(nullptr, 5, options, sizeof options)) << c.kept;
    EXPECT_EQ(checked, c.checked) << c.kept;
    // nothing checked: an internal error and BIFF8
    std::vector<int> expected = c.reported;
    // The unknown value gives two reports in this order: 19017 when the dialog loads and 19000
    // when OK finds no button checked.
    if (!c.checked)
      expected.push_back(19000);
    EXPECT_EQ(g_reported, expected) << c.kept;
    EXPECT_STREQ(options, c.checked == 101 ? "FileFormat=BIFF5" : "FileFormat=BIFF8") << c.kept;
  }
  // formats without a dialog: none for csv, the kept ones for the native file
  char options[512] = "x";
  // No dialog is queued for this format: the call succeeds at once and empties the buffer. A
  // missing buffer makes it fail even though there is nothing to ask.
  EXPECT_TRUE(GetExportOptions(nullptr, 3, options, sizeof options));
  EXPECT_STREQ(options, "");
  EXPECT_FALSE(GetExportOptions(nullptr, 3, nullptr, 0));
}

// --- saving ---------------------------------------------------------------------------------

TEST_F(WksFileDialogs, ASheetReadFromAWritableFormatSavesWithoutADialog)
{
  fs::path file = dir / "data.csv";
  WriteFile(file, "1\n2\n");
  HWND s = wkstest::Sheets::Fresh();
  // Reading ties the path and the format to the sheet, and that is what lets the later save do
  // without asking.
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, file.c_str(), "", kWksOpenNoProgress, -3));
  double v = 7;
  e.wksSetCell(s, 2, 0, &v, WKS_NUMBER);
  ASSERT_TRUE(SaveWorksheet(s, nullptr));  // no modal action queued: no dialog
  // The file was read with bare line feeds and is written with carriage return and line feed. The
  // third line is the cell added after reading.
  EXPECT_EQ(ReadFile(file), "1\r\n2\r\n7\r\n");
  EXPECT_TRUE(g_boxes.empty());
  // a sheet without a path asks for one; an unknown extension gets the type's
  HWND fresh = Sheet(3);
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    d->SelectFilter(CWksFormatList(kWksWritable).Find(3) + 1);
    d->SetFileNameText((dir / "new.abc").c_str());
    d->Accept();
  });
  ASSERT_TRUE(SaveWorksheet(fresh, nullptr));
  EXPECT_EQ(ReadFile(dir / "new.abc.csv"), "1\r\n2\r\n3\r\n");
  char path[512] = "";
  // The sheet takes over the name it was really saved under, including the appended extension, so
  // its next save goes to the same file.
  e.wksGetPath(fresh, path, sizeof path);
  EXPECT_EQ(std::string(path), (dir / "new.abc.csv").string());
}

TEST_F(WksFileDialogs, RenderingToMemoryTakesTheSheetsFormatAndItsKeptOptions)
{
  HWND s = wkstest::Sheets::Fresh();
  double one = 1, two = 2;
  e.wksSetCell(s, 0, 0, &one, WKS_NUMBER);
  e.wksSetCell(s, 0, 1, &two, WKS_NUMBER);
  ASSERT_TRUE(WriteExportOptions(1, "Delimiter=semicolon;TextQualifier=none"));
  // a request whose format cannot be written takes the sheet's own format,
  // and a request without options the ones kept for that format
  e.wksSetFileFormat(s, 1);
  WksExportRequest rq{};
  // The range is row 0, columns 0 to 1, both ends included, which covers the two cells set above.
  rq.range = WksRange{0, 0, 0, 1};
  rq.format = -3;
  rq.options = nullptr;
  ASSERT_TRUE(RenderWorksheetData(s, &rq));
  std::string bytes(static_cast<const char*>(rq.data), rq.size);
  // The rendered bytes are handed over to the caller, who releases them with free.
  std::free(rq.data);
  // Three characters are compared, so the check does not depend on how the line ends.
  EXPECT_EQ(bytes.substr(0, 3), "1;2");
  EXPECT_TRUE(g_reported.empty());
  // options given are the ones used
  WksExportRequest tabbed{};
  tabbed.range = WksRange{0, 0, 0, 1};
  tabbed.format = 1;
  // The kept options still say semicolon at this point, so a tab in the output proves that the
  // request's own options win.
  tabbed.options = "Delimiter=tab;TextQualifier=none";
  ASSERT_TRUE(RenderWorksheetData(s, &tabbed));
  bytes.assign(static_cast<const char*>(tabbed.data), tabbed.size);
  std::free(tabbed.data);
  EXPECT_EQ(bytes.substr(0, 3), "1\t2");
  // neither the request's nor the sheet's format can be written: 19019
  e.wksSetFileFormat(s, -3);
  WksExportRequest none{};
  none.range = WksRange{0, 0, 0, 1};
  none.format = -3;
  EXPECT_FALSE(RenderWorksheetData(s, &none));
  EXPECT_EQ(g_reported, std::vector<int>{19019});
  // After a refusal there is no buffer, so the caller has nothing to free.
  EXPECT_EQ(none.data, nullptr);
}

TEST_F(WksFileDialogs, OverwritingAWorkbookOfThreeSheetsAsksFirst)
{
  fs::path book = ThreeSheetWorkbook("three.xlsx");
  // The result works as a yes or no: true for this workbook of three sheets, false further down
  // once a save has left a single sheet.
  ASSERT_TRUE(CountWorksheetSheets(book.c_str(), 18));
  HWND s = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, book.c_str(), "Sheet=S2", kWksOpenNoProgress, -3));
  // Cancel: the save dialog again, and the new name is saved
  g_boxAnswer = IDCANCEL;
  // This action serves the save dialog that opens after the Cancel in the question. The new name
  // does not exist yet, so no second box follows.
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    d->SetFileNameText((dir / "elsewhere.xlsx").c_str());
    d->Accept();
  });
  ASSERT_TRUE(SaveWorksheet(s, nullptr));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "Saving this worksheet will destroy all but one of the sheets\r\nin the existing 'three.xlsx' file.\r\n\r\n"
            "  To overwrite the file, click OK\r\n  To choose a different file name, click Cancel");
  EXPECT_TRUE(fs::exists(dir / "elsewhere.xlsx"));
  EXPECT_TRUE(CountWorksheetSheets(book.c_str(), 18));  // untouched
  // OK overwrites
  g_boxes.clear();
  HWND again = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(again, book.c_str(), "Sheet=S3", kWksOpenNoProgress, -3));
  g_boxAnswer = IDOK;
  ASSERT_TRUE(SaveWorksheet(again, nullptr));
  EXPECT_EQ(g_boxes.size(), 1u);
  // The saved file holds one sheet, so the check that was true at the start is now false.
  EXPECT_FALSE(CountWorksheetSheets(book.c_str(), 18));
  // during a call from outside nothing is asked
  fs::path other = ThreeSheetWorkbook("other.xlsx");
  HWND third = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(third, other.c_str(), "Sheet=S1", kWksOpenNoProgress, -3));
  WksHost host;
  WksHost* saved = g_wks.host;
  // A host local to the test is put in place and marked as being inside a call. The result is
  // stored and the old host restored before anything is checked, so the global cannot be left
  // pointing at an object that has gone out of scope.
  g_wks.host = &host;
  host.BeginCall();
  g_boxes.clear();
  bool ok = SaveWorksheet(third, nullptr);
  host.EndCall();
  g_wks.host = saved;
  EXPECT_TRUE(ok);
  EXPECT_TRUE(g_boxes.empty());
  // The file was overwritten even though its other sheets were lost, since there was nobody to
  // ask.
  EXPECT_FALSE(CountWorksheetSheets(other.c_str(), 18));
}

TEST_F(WksFileDialogs, TheSaveTargetIsRefusedWhenHeldOrReadOnly)
{
  fs::path held = dir / "held.csv";
  WriteFile(held, "1\n");
  HWND holder = wkstest::Sheets::Fresh();
  // Reading the file makes this sheet the holder of its name. Another sheet may not save there,
  // while the holder itself may.
  ASSERT_TRUE(ReadWorksheetIntoSheet(holder, held.c_str(), "", kWksOpenNoProgress, -3));
  HWND other = Sheet(2);
  EXPECT_FALSE(CheckSaveTarget(other, held.c_str()));
  EXPECT_EQ(g_reported, std::vector<int>{19047});
  g_reported.clear();
  EXPECT_TRUE(CheckSaveTarget(holder, held.c_str()));  // its own name
  EXPECT_TRUE(CheckSaveTarget(other, (dir / "new.csv").c_str()));
  fs::path locked = dir / "locked.csv";
  WriteFile(locked, "1\n");
  ::chmod(locked.c_str(), 0444);
  EXPECT_FALSE(CheckSaveTarget(other, locked.c_str()));
  EXPECT_EQ(g_reported, std::vector<int>{19049});  // the system's text
  // Save As ends at the refusal and writes nothing
  g_reported.clear();
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    d->SelectFilter(CWksFormatList(kWksWritable).Find(3) + 1);
    d->SetFileNameText(locked.c_str());
    d->Accept();
  });
  // The file exists, so the question about replacing it is answered with yes; what then stops the
  // save is the target check.
  g_boxAnswer = IDYES;
  EXPECT_FALSE(SaveWorksheetAs(other, nullptr, true));
  EXPECT_EQ(ReadFile(locked), "1\n");
  ::chmod(locked.c_str(), 0644);
}

TEST_F(WksFileDialogs, TheProgramsSaveAsOfAWorksheetAsksForTheFormatAndItsOptions)
{
  CWksFormatList writable(kWksWritable);
  int dialogs = 0;
  // Two actions are queued, and they are used up in the order the dialogs open: the save dialog
  // first, then the options of the chosen format.
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = static_cast<CFileDialog*>(w);
    ++dialogs;
    d->SelectFilter(writable.Find(1) + 1);
    EXPECT_EQ(d->GetFileNameText().str(), "Sheet2.dat");  // the title's extension follows the type
    d->SetFileNameText((dir / "points").c_str());
    d->Accept();
  });
  AfxQueueModalAction([&](CWnd* w) {  // the delimited export options
    ++dialogs;
    // Just the delimiter is set. The settings file is fresh, so the qualifier comes out as the
    // dialog's default, the double quote.
    w->CheckRadioButton(100, 103, 102);
    static_cast<CDialog*>(w)->OnOK();
  });
  EXPECT_EQ(AskWorksheetSaveAsPath(nullptr, "Sheet2"), (dir / "points.dat").string());
  EXPECT_EQ(dialogs, 2);
  char kept[512] = "";
  ASSERT_TRUE(ReadExportOptions(1, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=semicolon;TextQualifier=doublequote");
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  // An empty string is the sign of a cancel. No second action is queued, so the options dialog
  // must not open after it.
  EXPECT_EQ(AskWorksheetSaveAsPath(nullptr, "Sheet2"), "");
}

TEST_F(WksFileDialogs, TheDocumentsSaveOverAWorkbookOfThreeSheetsAsksFirst)
{
  fs::path book = ThreeSheetWorkbook("doc.xlsx");
  CWksDoc doc;
  double v = 9;
  e.wksSetCell(doc.GetSheetWindow(), 0, 0, &v, WKS_NUMBER);
  auto store = [&]() { return StoreDocument(doc, book); };
  // The document's save offers no second dialog: Cancel makes Serialize throw, which StoreDocument
  // turns into false.
  g_boxAnswer = IDCANCEL;
  EXPECT_FALSE(store());  // refused: nothing is written
  EXPECT_EQ(g_boxes.size(), 1u);
  g_boxAnswer = IDOK;
  EXPECT_TRUE(store());
  // Answering OK once is not remembered by a plain save; the second store asks again, giving two
  // boxes in all.
  EXPECT_EQ(g_boxes.size(), 2u);
  // confirmed in Save As just before: not asked again
  std::string path = book.string();
  int format = 18;
  g_boxes.clear();
  // The confirmation given here carries over to the store that follows, so the count stays at 1
  // instead of rising to 2.
  ASSERT_TRUE(ConfirmMultiSheetOverwrite(nullptr, path, &format));
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(store());
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(g_reported.empty());
}

}  // namespace

namespace {

// The document's plain Save (the program's File > Save writes through
// Serialize) checks its target as Save As does.
TEST_F(WksFileDialogs, TheDocumentsPlainSaveRefusesAHeldOrReadOnlyFile)
{
  auto store = [](CWksDoc& doc, const fs::path& to) { return StoreDocument(doc, to); };
  fs::path locked = dir / "locked.csv";
  WriteFile(locked, "1\n2\n");
  CWksDoc doc;
  // The document is the holder of this file itself, so a refusal below can come from the file mode
  // alone and not from a clash of names.
  ASSERT_TRUE(ReadWorksheetIntoSheet(doc.GetSheetWindow(), locked.c_str(), "", kWksOpenNoProgress, -3));
  double v = 7;
  e.wksSetCell(doc.GetSheetWindow(), 2, 0, &v, WKS_NUMBER);
  ::chmod(locked.c_str(), 0444);
  EXPECT_FALSE(store(doc, locked));
  EXPECT_EQ(g_reported, std::vector<int>{19049});  // the system's text
  ::chmod(locked.c_str(), 0644);
  // Checked after the mode is restored: the refused save has left the content as it was, without
  // the 7.
  EXPECT_EQ(ReadFile(locked), "1\n2\n");
  // writable again: saved under its own name
  g_reported.clear();
  EXPECT_TRUE(store(doc, locked));
  EXPECT_TRUE(g_reported.empty());
  // the name another document holds
  fs::path held = dir / "held.csv";
  WriteFile(held, "5\n");
  HWND holder = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(holder, held.c_str(), "", kWksOpenNoProgress, -3));
  // The document still has its own name, but the target is judged by the path being saved to,
  // which another sheet holds.
  EXPECT_FALSE(store(doc, held));
  EXPECT_EQ(g_reported, std::vector<int>{19047});
  EXPECT_TRUE(g_boxes.empty());  // neither asks anything
}

// The worksheet's questions carry their help contexts; F1 in such a box
// asks the application's help (afx's message box help), which the program
// hands to its help system as a context topic.
TEST(WksMessageHelp, TheProgramsHelpShowsTheContextOfAWorksheetQuestion)
{
  // The test reads its result through g_app, so the running application has to be that very
  // object. It needs no engine and therefore stands outside the fixture.
  ASSERT_EQ(AfxGetApp(), &g_app);
  std::vector<std::pair<UINT, DWORD_PTR>> asked;
  g_app.SetHelpSink([&](const char*, UINT command, DWORD_PTR data) { asked.emplace_back(command, data); });
  AfxGetApp()->WinHelp(19260, kAfxHelpContext);
  // The sink refers to a local vector, so it is removed before the checks, where a failing
  // assertion would leave the function early.
  g_app.SetHelpSink(nullptr);
  ASSERT_EQ(asked.size(), 1u);
  // The framework's own context command comes out as the HTML Help one, with the message id passed
  // through unchanged as the topic.
  EXPECT_EQ(asked[0].first, UINT(HH_HELP_CONTEXT));
  EXPECT_EQ(asked[0].second, DWORD_PTR(19260));
}

}  // namespace
