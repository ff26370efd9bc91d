// Recognising map documents, and new, save as, close and open through the
// application's file commands with the recent-file list and the question
// whether to save.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "afx/Archive.h"
#include "afx/DocView.h"
#include "app/DocTemplates.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "testsupport/CompoundFileBytes.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/TempDir.h"
#include "win/tests/failing_writes.h"

namespace {

// A document whose stored form is the map word and one text.
class CNoteDoc : public CDocument {
  // LXDocTemplate gets this class only as RUNTIME_CLASS(CNoteDoc), so the dynamic-creation macros,
  // completed below the class, are what lets it make a document by itself.
  DECLARE_DYNCREATE(CNoteDoc)
 public:
  // Both directions share this function, so the word and the text must be written and read in the
  // same order. Save As and Save run the storing branch, and opening a file runs the loading one.
  void Serialize(CArchive& ar) override
  {
    if (ar.IsStoring()) {
      ar << WORD(kMapFileWord) << text;
    } else {
      WORD w = 0;
      ar >> w;
      // The word is checked before the text is read, so a foreign file ends in an exception and
      // leaves text untouched. Throwing is how Serialize reports failure, as it has no return
      // value.
      if (w != kMapFileWord)
        AfxThrowArchiveException(CArchiveException::badClass);
      ar >> text;
    }
  }
  CString text;
};
IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)

class DocTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dir = tempDir.str();
    g_messagesEnabled = 1;
  }
  // The whole folder goes, so tests need not delete what they write. The single quotes keep a path
  // with spaces in one piece for the shell.
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Returns the full path of the file written. A file of the same name is replaced, which the
  // damaged compound files below use by writing one name three times; an empty vector gives a file
  // of zero bytes.
  std::string Write(const char* name, const std::vector<unsigned char>& bytes)
  {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  lxtest::TempDir tempDir{"lxdocs"};
  std::string dir;
};

// Stores the word low byte first: 10642 is 0x2992, so 0x92 stands at offset and 0x29 after it. The
// rest is 0x20, which read as a word anywhere else gives 0x2020 = 8224, a value that none of the
// cases use. The size must be at least offset + 2, as nothing checks it here.
std::vector<unsigned char> WithWordAt(size_t offset, WORD w, size_t size = 100)
{
  std::vector<unsigned char> b(size, 0x20);
  b[offset] = BYTE(w & 0xFF);
  b[offset + 1] = BYTE(w >> 8);
  return b;
}

}  // namespace

// A file is taken either for its content or for its name. The word 10642 counts at offset 0 and
// the words 791, 16697 and 10641 at offset 80. The case short791 has 81 bytes, while a word at
// offset 80 needs bytes 80 and 81 and so 82 in all; its 791 at offset 0 does not count either.
TEST_F(DocTest, MatchDocTypeFixtures)
{
  LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    CDocTemplate::Confidence expected;
  } cases[] = {
      {"first.map", WithWordAt(0, 10642), CDocTemplate::yesAttemptNative},     // 0x2992 little-endian
      {"old791.dat", WithWordAt(80, 791), CDocTemplate::yesAttemptNative},
      {"old16697.bin", WithWordAt(80, 16697), CDocTemplate::yesAttemptNative},
      {"old10641", WithWordAt(80, 10641), CDocTemplate::yesAttemptNative},
      {"short791", WithWordAt(0, 791, 81), CDocTemplate::noAttempt},          // too short for offset 80
      {"word792.dat", WithWordAt(80, 792), CDocTemplate::noAttempt},
      {"bigendian.map", {0x29, 0x92, 0, 0}, CDocTemplate::noAttempt},
      {"other.VKM", {'h', 'e', 'l', 'l', 'o'}, CDocTemplate::yesAttemptNative},  // ".vkm" name, other content
      {"other.txt", {'h', 'e', 'l', 'l', 'o'}, CDocTemplate::noAttempt},
      {"empty", {}, CDocTemplate::noAttempt},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.bytes);
    // Starts as null for each case and must stay so, because the template has no open document
    // that could be handed back.
    CDocument* match = nullptr;
    EXPECT_EQ(t.MatchDocType(path.c_str(), match), c.expected) << c.name;
    EXPECT_EQ(match, nullptr);
  }
  // Reading fails: a folder, and a file without read permission.
  CDocument* match = nullptr;
  EXPECT_EQ(t.MatchDocType(dir.c_str(), match), CDocTemplate::noAttempt);
  // The content is that of first.map, which matches, and the name has no extension. Only the
  // failed read can therefore lead to noAttempt.
  std::string locked = Write("locked", WithWordAt(0, 10642));
  chmod(locked.c_str(), 0);
  if (access(locked.c_str(), R_OK) != 0) {  // root reads anything
    EXPECT_EQ(t.MatchDocType(locked.c_str(), match), CDocTemplate::noAttempt);
  }
  EXPECT_EQ(t.MatchDocType((dir + "/missing.dat").c_str(), match), CDocTemplate::noAttempt);
}

TEST_F(DocTest, AnOpenDocumentIsAlreadyOpen)
{
  LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
  // Neither the name nor the single byte would make this file a map, so yesAlreadyOpen can only
  // come from comparing the path with those of the template's documents.
  std::string path = Write("a.txt", {'x'});
  CDocument* doc = t.CreateNewDocument();
  doc->SetPathName(path.c_str(), false);
  CDocument* match = nullptr;
  EXPECT_EQ(t.MatchDocType(path.c_str(), match), CDocTemplate::yesAlreadyOpen);
  EXPECT_EQ(match, doc);
  // The document was made directly by the template and not by the file commands, so no
  // CloseDocument disposes of it. The test takes it off the template's list and then deletes it
  // itself.
  t.RemoveDocument(doc);
  delete doc;
}

// One long sequence in which each step builds on the files and the recent list left by the one
// before, so steps cannot be moved or removed singly.
TEST_F(DocTest, NewSaveAsCloseOpenWithRecentFilesAndTheSaveQuestion)
{
  LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
  CMapRecentFileList recent("Recent File List", "File%d", 4);
  CAppFileCommands files(&t, &recent);
  std::vector<std::string> asked;
  int answer = IDYES;
  // The reply is read by reference, so each later assignment to answer changes what the next
  // question gets. One title is recorded per question, which makes asked.size() the number of
  // questions so far.
  files.m_askSave = [&](const char* title) {
    asked.push_back(title);
    return answer;
  };
  std::string chosen = dir + "/first.vkm";
  // Also by reference: assigning chosen later changes the path that the next save of an untitled
  // document receives.
  files.m_askSavePath = [&](const char*) { return CString(chosen.c_str()); };

  auto* doc = static_cast<CNoteDoc*>(files.FileNew());
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetTitle(), "Map1");
  EXPECT_FALSE(doc->IsModified());
  doc->text = "rivers";
  doc->SetModifiedFlag(true);

  // Cancel keeps the document open and writes nothing.
  answer = IDCANCEL;
  EXPECT_FALSE(files.CloseDocument(doc));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Map1");
  EXPECT_EQ(files.Documents().size(), 1u);
  struct stat st;
  EXPECT_NE(stat(chosen.c_str(), &st), 0);

  // Save As to a named file.
  std::string named = dir + "/rivers.vkm";
  ASSERT_TRUE(files.FileSaveAs(doc, named.c_str()));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_STREQ(doc->GetPathName(), named.c_str());
  // The size is asserted before the list is indexed, so an empty list stops the test here.
  ASSERT_EQ(recent.GetSize() > 0, true);
  EXPECT_STREQ(recent[0], named.c_str());

  // An unchanged document closes without the question.
  EXPECT_TRUE(files.CloseDocument(doc));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(files.Documents().empty());

  // Open gives the stored text back; opening again gives the same document.
  auto* opened = static_cast<CNoteDoc*>(files.OpenDocumentFile(named.c_str()));
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(opened->text, "rivers");
  EXPECT_EQ(files.OpenDocumentFile(named.c_str()), opened);
  EXPECT_EQ(files.Documents().size(), 1u);

  // Changed and closed with Yes: saved to its own path.
  opened->text = "lakes";
  opened->SetModifiedFlag(true);
  answer = IDYES;
  // The document already has a path, so Yes saves it there. The pointer opened must not be used
  // after this call.
  EXPECT_TRUE(files.CloseDocument(opened));
  EXPECT_EQ(asked.size(), 2u);
  // The document was closed, so this text has to come from the disk and shows that "lakes" was
  // really stored.
  auto* again = static_cast<CNoteDoc*>(files.OpenDocumentFile(named.c_str()));
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->text, "lakes");

  // A new untitled document answered Yes asks for the path.
  auto* second = static_cast<CNoteDoc*>(files.FileNew());
  // Still Map2, although a file was opened twice since Map1: opening does not use up a number.
  EXPECT_STREQ(second->GetTitle(), "Map2");
  second->SetModifiedFlag(true);
  // Two documents are open here. The one read from rivers.vkm is unchanged, while the untitled one
  // is modified and takes the Yes still held in answer, then the path in chosen.
  EXPECT_TRUE(files.CloseAll());
  EXPECT_TRUE(files.Documents().empty());
  EXPECT_EQ(stat(chosen.c_str(), &st), 0);
  // The newest path comes first, and rivers.vkm appears once at index 1 although it was saved and
  // opened several times.
  EXPECT_STREQ(recent[0], chosen.c_str());
  EXPECT_STREQ(recent[1], named.c_str());

  // No: closed, nothing written.
  auto* third = files.FileNew();
  third->SetModifiedFlag(true);
  answer = IDNO;
  // The earlier path exists by now, so a fresh name is needed for the missing file to prove that
  // nothing was written.
  chosen = dir + "/never.vkm";
  EXPECT_TRUE(files.CloseDocument(third));
  EXPECT_NE(stat(chosen.c_str(), &st), 0);
}

// File Save that the disk refuses keeps the old file byte for byte, leaves
// nothing beside it and says why; one that succeeds keeps the old file's mode.
class FailedFileSaveTest : public lxtest::MessageFixture,
                           public ::testing::WithParamInterface<lxtest::DiskFailure> {};

// Runs once for each disk failure. A short document is saved normally, the failure is armed, and a
// far longer one is saved over it. The lambda reports by number: 0 is success, 2 a failed first
// save, 7 a lost modified mark, and the remaining codes come from CheckRefusedSave.
TEST_P(FailedFileSaveTest, KeepsTheOldFileAndSaysWhy)
{
  const lxtest::DiskFailure& c = GetParam();
  const std::string folder = (dir / "maps").string();
  std::filesystem::create_directory(folder);
  const int code = lxtest::RunInChild([&] {
    if (!c.arrange(folder))
      return lxtest::kChildSkipped;
    LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
    CAppFileCommands files(&t);
    auto* doc = static_cast<CNoteDoc*>(files.FileNew());
    const std::string path = folder + "/rivers.vkm";
    doc->text = "rivers";
    if (!files.FileSaveAs(doc, path.c_str()))
      return 2;
    // These bytes are the reference for the comparison afterwards, so they are read before the
    // failure is armed.
    const std::string old = lxtest::ReadFile(path);
    doc->text = CString(std::string(200000, 'x').c_str());
    doc->SetModifiedFlag(true);
    // Drops what earlier steps may have shown, so that messages holds only what the second save
    // says.
    ui.dialogs.clear();
    // Armed directly before the save under test; any earlier and the first save or the reading of
    // the old file could be hit instead.
    lxtest::Arm(c);
    const bool saved = files.FileSave(doc);
    std::vector<std::string> messages;
    for (const auto& d : ui.dialogs)
      messages.push_back(d.text);
    if (!saved && !doc->IsModified())
      return 7;  // a document that was not saved stays modified
    return lxtest::CheckRefusedSave(c, saved, folder, path, old, messages);
  });
  if (code == lxtest::kChildSkipped)
    GTEST_SKIP() << c.name << ": this machine cannot make the failure (a small disk needs root)";
  EXPECT_EQ(code, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Disks, FailedFileSaveTest, ::testing::ValuesIn(lxtest::kDiskFailures),
                         lxtest::DiskFailureName);

TEST_F(DocTest, FileSaveKeepsTheModeOfTheFileItReplaces)
{
  LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
  CAppFileCommands files(&t);
  auto* doc = static_cast<CNoteDoc*>(files.FileNew());
  const std::string path = dir + "/shared.vkm";
  doc->text = "rivers";
  ASSERT_TRUE(files.FileSaveAs(doc, path.c_str()));
  // 0640 differs from the 0644 that a file created with 0666 gets under the umask 022, so an
  // ordinary new file would be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  doc->text = "lakes";
  ASSERT_TRUE(files.FileSave(doc));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Exactly one entry in the folder means that saving left no helper file beside the document.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  EXPECT_TRUE(files.CloseDocument(doc));
}

TEST_F(DocTest, OpeningAMissingOrDamagedFileOpensNothing)
{
  LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
  CAppFileCommands files(&t);
  // The flags are global and outlive this test, so they are put back at the end. The checks
  // between are EXPECT and not ASSERT, which lets a failing one still reach that line.
  uint32_t oldFlags = g_errFlags;
  g_errFlags = 0;  // no dialogs
  EXPECT_EQ(files.OpenDocumentFile((dir + "/none.vkm").c_str()), nullptr);
  // The name alone makes the template attempt this file, as other.VKM shows above, so the refusal
  // has to come from reading its three bytes.
  std::string bad = Write("bad.vkm", {1, 2, 3});
  EXPECT_EQ(files.OpenDocumentFile(bad.c_str()), nullptr);
  EXPECT_TRUE(files.Documents().empty());
  g_errFlags = oldFlags;
}

namespace {
// Writes the value low byte first: 5000 is 0x1388 and becomes 88 13 00 00. The vector must already
// reach at + 4 bytes.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = BYTE(v >> (8 * i));
}
// A compound file whose one stream (100 bytes, held in the mini stream, or
// 4096 bytes in sectors of its own) starts with the word given.
std::vector<unsigned char> CompoundFile(const char* streamName, WORD firstWord, bool small)
{
  // The compound file format keeps streams shorter than 4096 bytes in the mini stream. The two
  // sizes thus lead the reader through both ways of finding a stream's data.
  std::vector<unsigned char> stream(small ? 100 : 4096, 0);
  stream[0] = BYTE(firstWord & 0xFF);
  stream[1] = BYTE(firstWord >> 8);
  return lxtest::CompoundFileBytes(streamName, stream);
}
}  // namespace

// Inside a compound file only the word at the start of the Contents stream counts. 791 is refused
// there although a plain file may carry it at offset 80. The two Workbook files hold the same
// bytes and differ in name only, so the .vkm extension alone decides between them.
TEST_F(DocTest, CompoundFilesByTheirContentsStream)
{
  LXDocTemplate t(101, RUNTIME_CLASS(CNoteDoc), nullptr, nullptr);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    CDocTemplate::Confidence expected;
  } cases[] = {
      {"big.bin", CompoundFile("Contents", 10642, false), CDocTemplate::yesAttemptNative},
      {"small.bin", CompoundFile("Contents", 10642, true), CDocTemplate::yesAttemptNative},
      {"lower.bin", CompoundFile("contents", 10642, true), CDocTemplate::yesAttemptNative},  // names without case
      {"otherword.bin", CompoundFile("Contents", 791, false), CDocTemplate::noAttempt},
      {"otherstream.bin", CompoundFile("Workbook", 10642, true), CDocTemplate::noAttempt},
      {"otherstream.vkm", CompoundFile("Workbook", 10642, true), CDocTemplate::yesAttemptNative},  // by its name
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.bytes);
    CDocument* match = nullptr;
    EXPECT_EQ(t.MatchDocType(path.c_str(), match), c.expected) << c.name;
  }
  // Damaged: cut short, a directory sector beyond the end, a bad sector size.
  std::vector<unsigned char> cut = CompoundFile("Contents", 10642, false);
  // Leaves 1536 bytes, which cannot hold the stream of 4096.
  cut.resize(512 * 3);
  std::vector<unsigned char> farDir = CompoundFile("Contents", 10642, false);
  // The header field at 0x30 is the first directory sector. With sectors of 512 bytes, number 5000
  // would start more than two million bytes into the file.
  Put32(farDir, 0x30, 5000);
  std::vector<unsigned char> badShift = CompoundFile("Contents", 10642, true);
  // The header stores the sector size as a power of two, so 30 asks for sectors of 2^30 bytes.
  badShift[0x1E] = 30;
  for (auto* bytes : {&cut, &farDir, &badShift}) {
    std::string path = Write("damaged.bin", *bytes);
    CDocument* match = nullptr;
    EXPECT_EQ(t.MatchDocType(path.c_str(), match), CDocTemplate::noAttempt);
  }
}
