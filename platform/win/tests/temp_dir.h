// Test helpers: a fresh temporary folder per test and scoped environment
// variables, so that no test touches the user's own files or settings.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace lxtest {

// Owns one folder from construction to destruction. Copying is disabled because two owners would
// both remove the same folder.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    for (;;) {
      m_path = std::filesystem::temp_directory_path() /
               ("lxwin_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
      // create_directory returns false if the folder already exists, so the loop draws another
      // random number and never adopts a folder it did not make. Other failures throw.
      if (std::filesystem::create_directory(m_path)) break;
    }
  }
  ~TempDir() {
    // The error_code overloads keep exceptions out of the destructor. Each entry gets its
    // permissions before the iterator advances, so a locked folder is opened up before the walk
    // descends into it.
    std::error_code ec;
    // Make read-only folders writable again so that they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path() const { return m_path.string(); }
  // Expects a relative name; an absolute one would replace the folder instead of being appended.
  std::string operator/(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

// Changes one environment variable for the lifetime of the object; a null value removes it. The
// environment belongs to the whole process, and nested objects for the same name must end in
// reverse order.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied because setenv may invalidate the pointer from getenv. An empty optional means the
    // variable was not set, which differs from set to an empty string.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives an empty string for a file that cannot be opened, the same as for an empty file.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace lxtest
