// What the script view's runs share: how a run went (the program's exit
// code), the host's automation objects (CreateObject and GetObject reach
// the servers through the registry store), the text of an error line, the
// bounded read of a script file, and the modules a script's '#Uses lines
// name.
#pragma once

#include <string>
#include <vector>

#include "basic/Engine.h"

namespace macrobench {

enum RunResult { kRunDone = 0, kRunCannotOpen = 1, kRunSyntaxError = 2, kRunError = 3 };

// The host of scripts: CreateObject and GetObject reach automation servers
// through the registry store.
class ScriptHost : public basic::Host {
public:
  basic::Value CreateObject(const std::string& progId) override;
  basic::Value GetObject(const std::string& path, const std::string& progId) override;
};

// A script or a file it uses: a regular file of at most 64 MB, read whole.
// A device or a FIFO is refused at once (no waiting for a writer), a larger
// file without reading past the limit; false with the reason ("Unable to
// open <path>..."), when error is given.
bool ReadScriptText(const std::string& path, std::string& text, std::string* error);

// The text of an error for the error line: "Error 6: Overflow (line 7 of Helper)".
std::string ErrorLine(const basic::ErrorInfo& e);

// The files named by the script's '#Uses lines ('#Uses "a.cls" "b.bas"),
// in order, as written.
std::vector<std::string> UsesOf(const std::string& source);
// Loads what the script uses, from the script's folder (and, in turn, what
// they use): a .cls file becomes a class module of the engine named after
// the file, any other file a code module whose procedures are added to the
// script's own. `source` gets those procedures appended after its last
// line, so that the script's own lines keep their numbers. False with the
// reason when a file cannot be read or a class module does not compile.
bool LoadUses(basic::Engine& engine, const std::string& scriptFolder, std::string& source, std::string* error);

}  // namespace macrobench
