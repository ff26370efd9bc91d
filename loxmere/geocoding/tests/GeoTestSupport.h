// Helpers of the geocoding tests: a file-size limit that makes writes fail
// as on a full disk (also for the superuser), and the fixture folders.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/DataFiles.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeMatch.h"

#include <sys/resource.h>

namespace lxtest {

class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = m_old;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

// A per-user data folder in a test's folder holding the shipped STREET.ABB,
// so that the data-file search finds the lists as in the program.
class UserDataFolder {
public:
  explicit UserDataFolder(const std::filesystem::path& dir) {
    const char* old = std::getenv("LX_APPDATA_DIR");
    m_had = old != nullptr;
    if (old) m_old = old;
    ::setenv("LX_APPDATA_DIR", dir.c_str(), 1);
    ResetDataFolderCache();
    std::filesystem::copy_file(LX_GEOCODING_RESOURCE_DATA "/STREET.ABB",
                               std::string(GetUserDataFilePath("STREET.ABB")),
                               std::filesystem::copy_options::overwrite_existing);
  }
  ~UserDataFolder() {
    if (m_had)
      ::setenv("LX_APPDATA_DIR", m_old.c_str(), 1);
    else
      ::unsetenv("LX_APPDATA_DIR");
    ResetDataFolderCache();
  }

private:
  bool m_had = false;
  std::string m_old;
};

inline std::string GeoData(const std::string& name) { return std::string(LX_GEOCODING_TEST_DATA) + "/" + name; }

// A ZIP table of the fixtures in memory.
inline std::unique_ptr<GeocodeCells> GeoCsv(const std::string& name) {
  std::string text;
  ReadWholeTextFile(GeoData(name), &text);
  auto cells = std::make_unique<MemoryCells>();
  cells->LoadCsv(text);
  return cells;
}

}  // namespace lxtest
