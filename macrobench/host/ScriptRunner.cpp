/*
 * Reads script text and brings in the files that its '#Uses lines name. The walk is depth first:
 * class and object modules go straight to the engine, while the text of other files is gathered
 * and put after the script's own. Failures come back as false with a message for the caller.
 */
#include "macrobench/ScriptRunner.h"

#include <cctype>
#include <cerrno>
#include <sstream>

#include "basic/ComBridge.h"
#include "win/files.h"

namespace macrobench {

basic::Value ScriptHost::CreateObject(const std::string& progId) { return basic::ComCreateObject(progId); }

basic::Value ScriptHost::GetObject(const std::string& path, const std::string& progId)
{
  return basic::ComGetObject(path, progId);
}

std::string ErrorLine(const basic::ErrorInfo& e)
{
  std::string s = "Error " + std::to_string(e.number) + ": " + e.description;
  if (e.line) s += " (line " + std::to_string(e.line) + (e.procedure.empty() ? "" : " of " + e.procedure) + ")";
  return s;
}

// One line may name several files, quoted or bare: '#Uses "a b.bas" c.cls gives "a b.bas" and
// "c.cls". The mark may be indented, but only these two spellings count.
std::vector<std::string> UsesOf(const std::string& source)
{
  std::vector<std::string> out;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || (line.compare(i, 6, "'#Uses") != 0 && line.compare(i, 6, "'#uses") != 0)) continue;
    i += 6;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      if (i >= line.size()) break;
      if (line[i] == '"') {
        size_t end = line.find('"', i + 1);
        // Without a closing quote the name runs to the end of the line.
        if (end == std::string::npos) end = line.size();
        out.push_back(line.substr(i + 1, end - i - 1));
        i = end + 1;
      } else {
        size_t end = line.find_first_of(" \t\r", i);
        if (end == std::string::npos) end = line.size();
        out.push_back(line.substr(i, end - i));
        i = end;
      }
    }
  }
  return out;
}

bool ReadScriptText(const std::string& path, std::string& text, std::string* error)
{
  int err = 0;
  if (lxwin::ReadBoundedFile(path, text, lxwin::kSettingsFileLimit, &err))
    return true;
  if (error) {
    if (err == EINVAL)
      *error = "Unable to open " + path + ": it is not a file.";
    else if (err == EFBIG)
      *error = "Unable to open " + path + ": it is larger than a script may be.";
    else
      *error = "Unable to open " + path + ".";
  }
  return false;
}

namespace {
bool LoadUsesOf(basic::Engine& engine, const std::string& folder, const std::string& text, std::string& appended,
                std::vector<std::string>& seen, std::string* error)
{
  for (const std::string& name : UsesOf(text)) {
    const std::string path = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
    bool done = false;
    for (const std::string& s : seen) done = done || s == path;
    if (done) continue;
    // Noted before the file is read, so two files that use each other don't recurse for ever.
    seen.push_back(path);
    std::string used;
    if (!ReadScriptText(path, used, error)) return false;
    const size_t slash = path.rfind('/');
    const std::string usedFolder = slash == std::string::npos ? folder : path.substr(0, slash);
    // Names inside a used file are resolved against that file's own folder. Recursing first puts
    // what a file needs ahead of the file itself.
    if (!LoadUsesOf(engine, usedFolder, used, appended, seen, error)) return false;
    std::string file = path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The extension was lowered above, so "Tools.CLS" also becomes a class module, named "Tools".
    if (ext == ".cls" || ext == ".obm") {
      const std::string moduleName = file.substr(0, dot);
      if (!(ext == ".cls" ? engine.AddClassModule(moduleName, used) : engine.AddObjectModule(moduleName, used))) {
        const basic::SyntaxError& se = engine.SyntaxErr();
        if (error) *error = path + "(" + std::to_string(se.line) + ":" + std::to_string(se.column) + "): " + se.text;
        return false;
      }
    } else {
      // The line break keeps the first line of this file from joining the last line of the text
      // before it.
      appended += "\r\n" + used;
    }
  }
  return true;
}
}  // namespace

bool LoadUses(basic::Engine& engine, const std::string& scriptFolder, std::string& source, std::string* error)
{
  std::string appended;
  std::vector<std::string> seen;
  // On failure source stays as it was, but modules already handed to the engine are not taken
  // back.
  if (!LoadUsesOf(engine, scriptFolder.empty() ? "." : scriptFolder, source, appended, seen, error)) return false;
  if (!appended.empty()) source += appended;
  return true;
}

}  // namespace macrobench
