// What the program tests share to look at the files the program wrote: the
// system's own tools (the program runs with a PATH of its own), a command's
// output, a file's bytes, and the program's shipped settings file put
// beside it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lxtest {

// A tool of the system's own folders; "" when none has it.
inline std::string SystemTool(const char* name)
{
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::filesystem::path p = std::filesystem::path(folder) / name;
    if (std::filesystem::exists(p))
      return p.string();
  }
  return "";
}

// What a shell command writes (its errors too).
inline std::string ShellOutput(const std::string& command)
{
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// A file's bytes ("" when it cannot be read).
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program's own settings file (map.set, as shipped) into its folder:
// the dialogs remember their choices in the settings it marks.
inline void PutShippedSettings(const std::filesystem::path& programDir)
{
  std::ofstream(programDir / "map.set") << ReadWholeFile(LX_SOURCE_DIR "/loxmere/resources/data/map.set");
}

}  // namespace lxtest
