// The file wrapper: flags, reads and writes, failures, line ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "meshcraft/GrdFile.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;
using grdtest::TempDir;

// The two low bits select the access mode. 0x1000 creates and truncates, and adding 0x2000 to it
// keeps the existing contents, so 0x3001 has no O_TRUNC. 0x0080 becomes O_CLOEXEC.
TEST(GrdFile, SystemOpenFlagsTable) {
  struct Case {
    unsigned flags;
    int expected;
  };
  const Case cases[] = {
      {0x0000, O_RDONLY},
      {0x0001, O_WRONLY},
      {0x0002, O_RDWR},
      {0x0003, O_ACCMODE},
      {0x0080, O_RDONLY | O_CLOEXEC},
      {0x1001, O_WRONLY | O_CREAT | O_TRUNC},
      {0x3001, O_WRONLY | O_CREAT},
      {0x2001, O_WRONLY},  // 0x2000 alone opens an existing file
      {0x0041, O_WRONLY},  // sharing has no counterpart
      {0x4000, O_RDONLY},  // text is the stream's business
      {0x1082, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC},
  };
  for (const Case& c : cases) EXPECT_EQ(CGrdFile::SystemOpenFlags(c.flags), c.expected) << std::hex << c.flags;
}

// 0x1000 selects "w" and 0x3000 selects "a", with a plus unless the access bits are 1. Without
// 0x1000, write-only access gives "at", not a truncating mode. Text is the default, and 0x8000
// switches to binary.
TEST(GrdFile, StreamModeTable) {
  struct Case {
    unsigned flags;
    const char* mode;
  };
  const Case cases[] = {
      {0x0000, "rt"},  {0x0002, "r+t"}, {0x0001, "at"},  {0x1001, "wt"},  {0x1000, "w+t"},
      {0x1002, "w+t"}, {0x3001, "at"},  {0x3000, "a+t"}, {0x3002, "a+t"}, {0x8000, "rb"},
      {0x9001, "wb"},  {0x4000, "rt"},  {0xB002, "a+b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CGrdStdioFile::StreamMode(c.flags), c.mode) << std::hex << c.flags;
}

// A failed Open only returns false. Reporting is left to the caller, unlike the later operations,
// which report and throw.
TEST(GrdFile, OpenOfAMissingFileFailsSilently) {
  ScopedRecorder rec;
  TempDir dir;
  CGrdFile f;
  EXPECT_FALSE(f.Open(dir.File("missing.grd").c_str(), 0));
  EXPECT_FALSE(f.IsOpen());
  CGrdStdioFile s;
  EXPECT_FALSE(s.Open(dir.File("missing.grd").c_str(), 0));
  EXPECT_TRUE(rec->events.empty());
}

// Reading past the end is not an error: from position 7 of 10 bytes, a request for 8 returns 3,
// and the next returns 0.
TEST(GrdFile, ShortReadAtTheEnd) {
  ScopedRecorder rec;
  TempDir dir;
  grdtest::WriteBytes(dir.File("a.bin"), "0123456789");
  CGrdFile f;
  ASSERT_TRUE(f.Open(dir.File("a.bin").c_str(), 0));
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.Seek(7, 0), 7);
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.GetPosition(), 7);  // GetLength leaves the position
  char buffer[8];
  EXPECT_EQ(f.Read(buffer, 8), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(f.Read(buffer, 8), 0u);
  EXPECT_EQ(f.Read(buffer, 0), 0u);
  EXPECT_EQ(f.SeekToBegin(), 0);
  EXPECT_EQ(f.SeekToEnd(), 10);
  EXPECT_TRUE(rec->events.empty());
}

TEST(GrdFile, WriteAndReadBackBinary) {
  TempDir dir;
  std::string path = dir.File("b.bin");
  {
    CGrdFile f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x1001));
    // The length is passed explicitly, and the newline must reach the disk as a single byte, since
    // this class does not translate line ends.
    f.Write("ab\ncd", 5);
    f.Write("", 0);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(grdtest::ReadBytes(path), "ab\ncd");
}

// Failures are reported first and then thrown as an int holding the message id. The file stays
// open after the failed write, so the seek that follows still reaches the system and gets its own
// error code.
TEST(GrdFile, FailuresThrowWithNameAndSystemCode) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("r.bin");
  grdtest::WriteBytes(path, "xyz");
  CGrdFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0));
  try {
    f.Write("q", 1);  // opened for reading
    FAIL();
  } catch (int id) {
    EXPECT_EQ(id, 25063);
  }
  try {
    f.Seek(-5, 0);
    FAIL();
  } catch (int id) {
    EXPECT_EQ(id, 25064);
  }
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 2u);
  char expected[400];
  // The system code is printed as eight hexadecimal digits, so EINVAL, 22 on Linux, appears as
  // 00000016.
  std::snprintf(expected, sizeof expected, "Unable to write %s (%08x)", path.c_str(), EBADF);
  EXPECT_EQ(errors[0].text, expected);
  std::snprintf(expected, sizeof expected, "Unable to seek %s (%08x)", path.c_str(), EINVAL);
  EXPECT_EQ(errors[1].text, expected);
}

TEST(GrdFile, DeleteAMissingFileReportsFileNotFound) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("gone.grd");
  try {
    DeleteGrdFile(path.c_str());
    FAIL();
  } catch (int id) {
    EXPECT_EQ(id, 25061);
  }
  ASSERT_EQ(rec->Errors().size(), 1u);
  // The 2 is ENOENT, the system's code for a file that does not exist.
  EXPECT_EQ(rec->Errors()[0].text, "Unable to delete " + path + " (00000002)");
  grdtest::WriteBytes(path, "x");
  DeleteGrdFile(path.c_str());
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// The file must count as closed even when closing fails. A second attempt on the same descriptor
// number could close an unrelated file that has been given that number since.
TEST(GrdFile, CloseFailureThrowsOnceAndMarksTheFileClosed) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("c.bin");
  grdtest::WriteBytes(path, "x");
  CGrdFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0));
  ::close(f.GetHandle());  // the handle goes bad behind the wrapper's back
  EXPECT_THROW(f.Close(), int);
  EXPECT_FALSE(f.IsOpen());
  f.Close();  // nothing left to close
  EXPECT_EQ(rec->Errors().size(), 1u);
  EXPECT_EQ(rec->Errors()[0].id, 25060);
}

// An exception leaving a destructor during unwinding would end the program, so a close failure
// there is recorded only. The three blocks cover a plain file, a stream with unflushed data, and a
// stream destroyed while another error is in flight.
TEST(GrdFile, FailedCloseInADestructorIsReportedNotThrown) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("d.txt");
  {
    CGrdFile f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x1001));
    ::close(f.GetHandle());
  }
  {
    // Buffered data cannot be flushed to a closed descriptor.
    CGrdStdioFile s;
    ASSERT_TRUE(s.Open(path.c_str(), 0x1001));
    s.WriteString("pending");
    ::close(fileno(s.GetStream()));
  }
  // And while an earlier error unwinds the stack.
  try {
    CGrdStdioFile s;
    ASSERT_TRUE(s.Open(path.c_str(), 0x1001));
    s.WriteString("pending");
    ::close(fileno(s.GetStream()));
    // The macro records 25005 before the stack unwinds, so the stream's own close error comes
    // after it. The handler must still receive 25005.
    GRD_THROW(25005, "x");
  } catch (int id) {
    EXPECT_EQ(id, 25005);
  }
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].id, 25060);
  EXPECT_EQ(errors[1].id, 25060);
  EXPECT_EQ(errors[2].id, 25005);
  EXPECT_EQ(errors[3].id, 25060);
}

// Each file lives in its own block, so its destructor has flushed the data before the bytes are
// compared.
TEST(GrdStdioFile, CreateTruncatesAndAppendAppends) {
  TempDir dir;
  std::string path = dir.File("t.txt");
  grdtest::WriteBytes(path, "old contents\n");
  {
    CGrdStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x1001));
    f.WriteString("one\n");
  }
  EXPECT_EQ(grdtest::ReadBytes(path), "one\r\n");
  {
    CGrdStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x3001));
    f.WriteString("two\nthree");
  }
  // Only newlines that were written become CR LF; the unfinished last line gets no line end of its
  // own.
  EXPECT_EQ(grdtest::ReadBytes(path), "one\r\ntwo\r\nthree");
  {
    CGrdStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x9001));  // binary: no translation
    f.WriteString("a\nb");
  }
  EXPECT_EQ(grdtest::ReadBytes(path), "a\nb");
}

// Each line end comes back as a single "\n", and a last line without one comes back bare. After a
// lone CR the next character has to be kept, or "last" would lose its first letter.
TEST(GrdStdioFile, ReadStringAcceptsEveryLineEnd) {
  TempDir dir;
  std::string path = dir.File("l.txt");
  grdtest::WriteBytes(path, "lf\ncrlf\r\ncr\rlast");
  CGrdStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0));
  char line[256];
  const char* expected[] = {"lf\n", "crlf\n", "cr\n", "last"};
  for (const char* e : expected) {
    ASSERT_NE(f.ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, e);
  }
  EXPECT_EQ(f.ReadString(line, sizeof line), nullptr);
  // Asking again after the end must keep returning null.
  EXPECT_EQ(f.ReadString(line, sizeof line), nullptr);
}

// The buffer takes 255 characters and the terminating zero, so 300 characters arrive as 255 and
// then 45 with the newline. A piece without a newline is therefore not necessarily the last line
// of the file.
TEST(GrdStdioFile, ReadStringSplitsLongLines) {
  TempDir dir;
  std::string path = dir.File("long.txt");
  grdtest::WriteBytes(path, std::string(300, 'x') + "\n");
  CGrdStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0));
  char line[256];
  ASSERT_NE(f.ReadString(line, sizeof line), nullptr);
  EXPECT_EQ(std::strlen(line), 255u);
  ASSERT_NE(f.ReadString(line, sizeof line), nullptr);
  EXPECT_EQ(std::string(line), std::string(45, 'x') + "\n");
  EXPECT_EQ(f.ReadString(line, sizeof line), nullptr);
}

// A binary stream follows the same rules as the unbuffered class: GetLength restores the position,
// and short or empty reads at the end are not errors.
TEST(GrdStdioFile, ReadPositionAndLength) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("s.bin");
  grdtest::WriteBytes(path, "0123456789");
  CGrdStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0x8000));
  char buffer[8];
  EXPECT_EQ(f.Seek(7, 0), 7);
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.GetPosition(), 7);
  EXPECT_EQ(f.Read(buffer, 8), 3u);
  EXPECT_EQ(f.Read(buffer, 8), 0u);
  EXPECT_TRUE(rec->events.empty());
}

// A read failure must be told apart from the end of the file, where the same calls return null or
// 0. Each call reports its own error.
TEST(GrdStdioFile, ReadingAWriteOnlyStreamThrows) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("w.txt");
  CGrdStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0x1001));
  char line[16];
  EXPECT_THROW(f.ReadString(line, sizeof line), int);
  EXPECT_THROW(f.Read(line, 4), int);
  ASSERT_EQ(rec->Errors().size(), 2u);
  EXPECT_EQ(rec->Errors()[0].id, 25062);
}
