/*
 * Compares MD5 digests, as 32-character lowercase hex text, with published and precomputed values
 * along three routes: Md5Digest over a whole buffer, Md5Context fed in pieces, and the file
 * functions GetFileMD5 and Md5FileDigest. The file tests write generated bytes to a temporary
 * directory and often use the in-memory digest as the expected value, so they rely on the buffer
 * tests holding. Read sizes, a file still open for writing and a missing file are covered too.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "afx/File.h"
#include "base/MD5.h"
#include "testsupport/TempDir.h"

namespace {

struct RfcCase {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321.
const RfcCase kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

class Md5Rfc : public ::testing::TestWithParam<RfcCase> {};

TEST_P(Md5Rfc, DigestTextMatches) {
  const RfcCase& c = GetParam();
  EXPECT_EQ(Md5Digest(c.input, std::strlen(c.input)), c.digest);
}

// One-byte updates make the context carry a partly filled 64-byte block from call to call; the
// 80-character input also crosses a block boundary. The text passed to FinalText starts non-empty
// to show that the digest replaces it instead of being appended.
TEST_P(Md5Rfc, ByteByByteUpdatesGiveTheSameDigest) {
  const RfcCase& c = GetParam();
  Md5Context ctx;
  for (size_t i = 0; c.input[i]; ++i) ctx.Update(c.input + i, 1);
  std::string text = "previous contents";
  ctx.FinalText(text);
  EXPECT_EQ(text, c.digest);
}

INSTANTIATE_TEST_SUITE_P(Suite, Md5Rfc, ::testing::ValuesIn(kRfcSuite));

// An empty piece may come without a buffer (an empty file, an empty string).
TEST(Md5, EmptyPiecesWithoutABufferAddNothing) {
  EXPECT_EQ(Md5Digest(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
  Md5Context ctx;
  ctx.Update("ab", 2);
  ctx.Update(nullptr, 0);
  ctx.Update("c", 1);
  std::string text;
  ctx.FinalText(text);
  EXPECT_EQ(text, "900150983cd24fb0d6963f7d28e17f72");
}

// Byte i of the generated test files.
std::vector<unsigned char> Pattern(size_t n) {
  std::vector<unsigned char> v(n);
  // The product wraps modulo 2^32 and its top byte is kept, so the content is the same on every
  // run: i = 0, 1, 2 give 00, 9E, 3C. The fixed digests in FileDigestsMatchMd5sum depend on this
  // formula.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((static_cast<uint32_t>(i) * 2654435761u) >> 24);
  return v;
}

// Write records each path so that TearDown can remove the files while tempDir_ still exists;
// members are destroyed only after TearDown has run.
class Md5Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tempDir_.str();
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }
  lxtest::TempDir tempDir_{"lx_md5"};
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(Md5Files, FileDigestsMatchMd5sum) {
  // Digests of the pattern files computed with md5sum.
  const struct {
    size_t size;
    const char* digest;
  } cases[] = {{0, "d41d8cd98f00b204e9800998ecf8427e"},
               {1, "93b885adfe0da089cdf634904fd59f71"},
               {1024, "720a169c0e353134995bb8936de7bce1"},
               {1048576, "900fad0e36be8d5ba0cb1653208c9f07"}};
  // Each size is digested from the file and from memory, so a failure in only one of the two
  // points to the file reading or to the expected value's other route.
  for (const auto& c : cases) {
    const std::vector<unsigned char> bytes = Pattern(c.size);
    std::string name = "f";
    name += std::to_string(c.size);
    const std::string path = Write(name, bytes);
    EXPECT_EQ(GetFileMD5(path.c_str()), c.digest) << c.size;
    EXPECT_EQ(Md5Digest(bytes.data(), bytes.size()), c.digest) << c.size;
  }
}

// Counts the reads that reach the file.
class CountingFile : public CFile {
 public:
  using CFile::CFile;
  // Keeps the requested size and the returned size apart, since they differ at the end of the
  // file.
  unsigned int Read(void* buf, unsigned int n) override {
    sizes.push_back(n);
    const unsigned int got = CFile::Read(buf, n);
    results.push_back(got);
    return got;
  }
  std::vector<unsigned int> sizes, results;
};

TEST_F(Md5Files, A1024ByteFileIsOneBlockThenAnEmptyRead) {
  const std::vector<unsigned char> bytes = Pattern(1024);
  const std::string path = Write("k", bytes);
  CountingFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
  EXPECT_EQ(Md5FileDigest(file), Md5Digest(bytes.data(), bytes.size()));
  // A full first block does not reveal that the file has ended, so a second request for 1024 bytes
  // is made and its result of 0 ends the reading.
  EXPECT_EQ(file.sizes, (std::vector<unsigned int>{1024, 1024}));
  EXPECT_EQ(file.results, (std::vector<unsigned int>{1024, 0}));
}

TEST_F(Md5Files, AFileOpenForWritingElsewhereCanBeRead) {
  const std::string path = Write("open", Pattern(10));
  // The writer stays open during the digest. It overwrites three of the ten bytes and keeps the
  // rest, so the expected data is "abc" followed by pattern bytes 3 to 9. Flush must come first,
  // so that the new bytes are in the file when it is read.
  CFile writer(path.c_str(), CFile::modeWrite | CFile::shareExclusive | CFile::modeNoTruncate);
  writer.Write("abc", 3);
  writer.Flush();
  std::vector<unsigned char> now = Pattern(10);
  std::memcpy(now.data(), "abc", 3);
  EXPECT_EQ(GetFileMD5(path.c_str()), Md5Digest(now.data(), now.size()));
}

TEST_F(Md5Files, AMissingFileRaisesTheFileException) {
  const std::string path = dir_ + "/missing";
  bool thrown = false;
  try {
    GetFileMD5(path.c_str());
  } catch (CFileException* e) {
    thrown = true;
    // The exception is thrown as a pointer, so the handler has to release it.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(Md5Text, DigestsCompareCaseSensitively) {
  const std::string d = Md5Digest("abc", 3);
  ASSERT_EQ(d.size(), 32u);
  for (char ch : d) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'));
  std::string upper = d;
  // The cast to unsigned char keeps the argument in the range toupper accepts. This digest
  // contains letters, so the uppercase copy really differs.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_NE(d, upper);
}

}  // namespace
