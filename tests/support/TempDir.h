// A temporary folder of a test: made new and empty under the system's
// temporary folder, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lxtest {

class TempDir {
 public:
  // The folder is named <prefix>_XXXXXX; a folder that cannot be made fails the test.
  explicit TempDir(const char* prefix = "lx_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // The folder as text, without a trailing separator.
  const std::string& str() const { return m_text; }
  const char* c_str() const { return m_text.c_str(); }
  // A path inside the folder.
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
  std::string m_text;
};

// A test with a temporary folder of its own (dir).
class TempDirTest : public ::testing::Test {
 protected:
  TempDir dir;
};

}  // namespace lxtest
