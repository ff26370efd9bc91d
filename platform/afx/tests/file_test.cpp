/*
 * Checks the file classes against real files in a temporary directory, and the memory file against
 * plain buffers. Most disk tests prepare or inspect the bytes through standard streams, so an
 * error in the class under test can't hide itself by being made once on writing and again on
 * reading. Failures are checked by cause: FileError runs a callable and turns a thrown
 * CFileException into a cause and a message. Files have to be closed, by Close or by the end of a
 * scope, before their bytes are read back from disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "afx/afx.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FileTest : public TempDirTest {
 protected:
  // Binary mode keeps CR and LF as they are on disk, which the text-mode tests depend on. A file
  // that can't be opened gives an empty string, just like an empty file.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Replaces what the file held. The stream closes on return, so the bytes are on disk before a
  // test opens the same path.
  static void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
};

// The cause of the file exception f throws (-1 for none) and its message.
template <class F>
std::pair<int, std::string> FileError(F&& f) {
  // Only CFileException is caught here; an exception of another type passes through and fails the
  // test.
  try {
    f();
  } catch (CFileException* e) {
    // The cause and text are copied out first, because the exception may be gone after Delete.
    std::pair<int, std::string> r{e->m_cause, e->GetErrorText().str()};
    e->Delete();
    return r;
  }
  return {-1, ""};
}

}  // namespace

TEST_F(FileTest, ReadWriteSeekLength) {
  std::string path = Path("a.bin");
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.GetPosition(), 11u);
  EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
  // The zeroed buffer ends the five bytes read as a string.
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);  // fewer at the end is no error
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  // Five back from the end of 11 bytes is 6, and one further on is 7.
  EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
  EXPECT_EQ(f.Seek(1, CFile::current), 7u);
  // The position, 7, lies behind the new end when the file is cut to 5 bytes.
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.SeekToEnd(), 5u);
  EXPECT_EQ(f.GetFilePath(), path.c_str());
  EXPECT_EQ(f.GetFileName(), "a.bin");
  EXPECT_EQ(f.GetFileTitle(), "a");
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(ReadAll(path), "hello");
}

TEST_F(FileTest, CreateTruncatesUnlessNoTruncate) {
  std::string path = Path("t.bin");
  WriteAll(path, "0123456789");
  {
    // The inner scope closes the file before ReadAll looks at it. Without truncation the two bytes
    // only replace the first two of ten.
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    f.Write("ab", 2);
  }
  EXPECT_EQ(ReadAll(path), "ab23456789");
  {
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
    f.Write("x", 1);
  }
  EXPECT_EQ(ReadAll(path), "x");
}

TEST_F(FileTest, OpenErrorsCarryCauseErrnoAndName) {
  struct Case {
    std::string path;
    unsigned flags;
    int cause;
  };
  std::string dirPath = m_dir.string();
  // A missing file in an existing folder and a missing folder have different causes, whether
  // reading or creating. A directory opened as a file is refused access, and an empty name counts
  // as a bad path.
  const Case cases[] = {
      {Path("missing.vkm"), CFile::modeRead, CFileException::fileNotFound},
      {Path("nofolder/x.vkm"), CFile::modeRead, CFileException::badPath},
      {Path("nofolder/x.vkm"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
      {dirPath, CFile::modeRead, CFileException::accessDenied},
      {"", CFile::modeRead, CFileException::badPath},
  };
  for (const Case& c : cases) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &e)) << c.path;
    EXPECT_EQ(e.m_cause, c.cause) << c.path;
    EXPECT_EQ(e.m_strFileName, c.path.c_str());
    // The throwing constructor reports the same, and the message names the file.
    auto [cause, text] = FileError([&] { CFile g(c.path.c_str(), c.flags); });
    EXPECT_EQ(cause, c.cause);
    // An empty name is found in any text, so the check would prove nothing for that case.
    if (!c.path.empty()) {
      EXPECT_NE(text.find(c.path), std::string::npos) << text;
    }
  }
}

TEST_F(FileTest, ReadOnlyFileRefusesWritesAndBadSeeks) {
  std::string path = Path("r.bin");
  WriteAll(path, "abc");
  CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
  EXPECT_EQ(FileError([&] { f.Write("x", 1); }).first, CFileException::accessDenied);
  // The target would lie before the start of the file.
  EXPECT_EQ(FileError([&] { f.Seek(-10, CFile::begin); }).first, CFileException::badSeek);
  f.Close();
  // The object outlives its file: after Close a read throws instead of returning 0, which would
  // look like the end of the file.
  EXPECT_EQ(FileError([&] { char b; f.Read(&b, 1); }).first, CFileException::invalidFile);
}

TEST_F(FileTest, RenameAndRemove) {
  std::string a = Path("a"), b = Path("b");
  WriteAll(a, "1");
  CFile::Rename(a.c_str(), b.c_str());
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  CFile::Remove(b.c_str());
  EXPECT_FALSE(fs::exists(b));
  // The first Remove took the file away, so the second must report it missing.
  EXPECT_EQ(FileError([&] { CFile::Remove(b.c_str()); }).first, CFileException::fileNotFound);
}

TEST(FileMessages, NameTheFileAndTheCause) {
  CFileException e(CFileException::diskFull, ENOSPC, "/data/big.vkm");
  CString text = e.GetErrorText();
  EXPECT_NE(text.Find("/data/big.vkm"), -1) << text;
  EXPECT_NE(text.Find("full"), -1) << text;
  // The buffer form cuts and terminates.
  char small[8];
  // Eight bytes hold seven characters of the message and the terminator.
  EXPECT_TRUE(e.GetErrorMessage(small, sizeof small));
  EXPECT_EQ(std::strlen(small), 7u);
  // Starting from 99 shows that the call itself sets the help context to 0.
  UINT help = 99;
  CArchiveException a(CArchiveException::badSchema, "x.vkm");
  EXPECT_TRUE(a.GetErrorMessage(small, sizeof small, &help));
  EXPECT_EQ(help, 0u);
  EXPECT_NE(a.GetErrorText().Find("x.vkm"), -1);
}

TEST(MemFile, GrowsAndDetaches) {
  // A grow size of 4 is less than the first write, so six bytes already need more than one step.
  CMemFile f(4);
  f.Write("abcdef", 6);
  f.Seek(10, CFile::begin);
  f.Write("z", 1);  // the gap reads as zero bytes
  EXPECT_EQ(f.GetLength(), 11u);
  f.SeekToBegin();
  char buf[16];
  EXPECT_EQ(f.Read(buf, sizeof buf), 11u);
  // Six letters, four zero bytes and the z make 11. The length is given because the zeros would
  // otherwise end the string early.
  EXPECT_EQ(std::string(buf, 11), std::string("abcdef\0\0\0\0z", 11));
  f.SetLength(3);
  EXPECT_EQ(f.GetLength(), 3u);
  EXPECT_EQ(f.GetPosition(), 3u);
  // Detach hands the buffer to the caller, who releases it with free; the file is left empty.
  BYTE* p = f.Detach();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 3), "abc");
  std::free(p);
  EXPECT_EQ(f.GetLength(), 0u);
  f.Write("q", 1);  // usable again after Detach
  EXPECT_EQ(f.GetLength(), 1u);
}

TEST(MemFile, FixedBufferDoesNotGrow) {
  BYTE buf[4] = {1, 2, 3, 4};
  // The attached array counts as content at once, and writes go straight into it.
  CMemFile f(buf, sizeof buf);
  EXPECT_EQ(f.GetLength(), 4u);
  f.Write("xy", 2);
  EXPECT_EQ(buf[0], 'x');
  bool thrown = false;
  try {
    // The position is 2 after the first write, so three more bytes would end at 5 in a buffer of
    // 4.
    f.Write("abc", 3);
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
    e->Delete();  // the static memory exception survives Delete
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(FileError([&] { f.Seek(-1, CFile::begin); }).first, CFileException::badSeek);
}

TEST_F(FileTest, StdioReadStringAcceptsLfCrLfAndCr) {
  std::string path = Path("lines.txt");
  // One text mixes all three line ends, has an empty line between two CR LF pairs, and ends
  // without a line end; the last line must still be returned.
  WriteAll(path, "one\ntwo\r\nthree\rfour\r\n\r\nlast");
  CStdioFile f(path.c_str(), CFile::modeRead | CFile::typeText);
  std::vector<std::string> lines;
  CString line;
  while (f.ReadString(line)) lines.push_back(line.str());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());

  // The fgets form gives the line end back as "\n".
  f.SeekToBegin();
  // Five bytes hold four characters and the terminator, so "one" fits exactly with its line end.
  char buf[5];
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "one\n");
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "two\n");
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "thre");  // cut at the buffer size
}

TEST_F(FileTest, StdioTextModeWritesCrLf) {
  std::string path = Path("out.txt");
  {
    CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    f.WriteString("a\nb\r\n");
    // The CR and LF of one line end arrive in two calls. They must come out as a single pair, so
    // the file has to remember the CR between writes.
    f.WriteString("c\r");
    f.WriteString("\nd\n");
  }
  EXPECT_EQ(ReadAll(path), "a\r\nb\r\nc\r\nd\r\n");
  {
    CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    f.WriteString("a\nb");
  }
  EXPECT_EQ(ReadAll(path), "a\nb");
  // Text-mode Read gives CR LF back as "\n".
  WriteAll(path, "x\r\ny\rz");
  // No type flag is given, and text translation still applies. A lone CR stays as it is in Read,
  // although ReadString ends a line there.
  CStdioFile f(path.c_str(), CFile::modeRead);
  char buf[16];
  UINT n = f.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "x\ny\rz");
  // The length counts the bytes on disk, 6, not the 5 characters that Read gave back.
  EXPECT_EQ(f.GetLength(), 6u);
}

TEST_F(FileTest, StdioOpenFailureNamesTheFile) {
  std::string path = Path("none.txt");
  CStdioFile f;
  CFileException e;
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_NE(e.GetErrorText().Find("none.txt"), -1);
  // The failed Open leaves the object closed, so reading a line throws rather than reporting the
  // end.
  EXPECT_EQ(FileError([&] { CString s; f.ReadString(s); }).first, CFileException::invalidFile);
}
