/*
 * Finds the program's ini file and reads its values into a Settings. LoadSettings asks
 * FindSettingsFile for the path and reads only that one file: the first regular file met beside
 * the program, then along PATH, then in the parent folder. When there is none, the struct's own
 * defaults come back with a warning.
 */
#include "macrobench/Settings.h"

#include <cstdlib>

#include <sys/stat.h>

#include "win/files.h"

namespace macrobench {

namespace {
bool IsFile(const std::string& p)
{
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
std::string Join(const std::string& folder, const std::string& name)
{
  // An empty folder leaves the bare name, which then resolves against the current directory.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}
}  // namespace

std::string FindSettingsFile(const std::string& programFolder, const std::string& fileName)
{
  std::string beside = Join(programFolder, fileName);
  if (IsFile(beside)) return beside;
  // then along the search path, in its order
  if (const char* path = std::getenv("PATH"))
    for (std::string rest = path; !rest.empty();) {
      const size_t colon = rest.find(':');
      const std::string folder = rest.substr(0, colon);
      rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
      // Empty PATH entries are skipped, not read as the current directory.
      if (!folder.empty() && IsFile(Join(folder, fileName))) return Join(folder, fileName);
    }
  std::string folder = programFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos) {
    // "/opt/mb" gives "/opt"; for "/mb" the slash at 0 is kept, giving "/".
    std::string above = Join(folder.substr(0, slash == 0 ? 1 : slash), fileName);
    if (IsFile(above)) return above;
  }
  return {};
}

Settings LoadSettings(const std::string& programFolder, std::string* warning)
{
  Settings s;
  s.path = FindSettingsFile(programFolder);
  if (s.path.empty()) {
    if (warning) *warning = "Can't find macrobench.ini.  Default settings will be used.";
    return s;
  }
  char buf[260];
  GetPrivateProfileStringA("Application", "App", "", buf, sizeof buf, s.path.c_str());
  s.app = buf;
  // The conversion to int lets a written -1 arrive as -1.
  s.timeOutMs = int(GetPrivateProfileIntA("Application", "Time Out", 5000, s.path.c_str()));
  GetPrivateProfileStringA("Type Library", "Type Library ID", "", buf, 260, s.path.c_str());
  s.typeLibraryId = buf;
  return s;
}

}  // namespace macrobench
