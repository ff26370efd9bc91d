/*
 * Makes a uniquely named folder in the constructor and removes the whole tree in the destructor.
 */
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <system_error>

namespace lxtest {

TempDir::TempDir(const char* prefix)
{
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec)
    base = "/tmp";
  std::string pattern = (base / (std::string(prefix ? prefix : "lx_test") + "_XXXXXX")).string();
  // mkdtemp writes the final name over the X's in pattern itself.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder " << pattern;
    return;
  }
  m_path = pattern;
  m_text = pattern;
}

TempDir::~TempDir()
{
  // Still empty when the constructor could not make the folder.
  if (m_path.empty())
    return;
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

}  // namespace lxtest
