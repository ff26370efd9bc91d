#include "macrobench/ScriptRunner.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "basic/ComBridge.h"

namespace macrobench {

void ScriptHost::DebugPrint(const std::string& line) { out_ << line << "\n" << std::flush; }

int ScriptHost::MsgBox(const std::string& prompt, int, const std::string& title)
{
  err_ << (title.empty() ? std::string("Macrobench") : title) << ": " << prompt << "\n";
  return 1;
}

bool ScriptHost::InputBox(const std::string& prompt, const std::string&, const std::string& initial,
                          std::string& answer)
{
  err_ << prompt << " [" << initial << "]\n";
  answer = initial;
  return true;
}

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

int RunScriptFile(const std::string& path, std::ostream& out, std::ostream& err)
{
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    err << "Unable to open " << path << ".\n";
    return kRunCannotOpen;
  }
  std::stringstream text;
  text << f.rdbuf();
  ScriptHost host(out, err);
  basic::Engine engine(&host);
  if (!engine.Compile(text.str())) {
    const basic::SyntaxError& se = engine.SyntaxErr();
    err << path << "(" << se.line << ":" << se.column << "): " << se.text << "\n";
    return kRunSyntaxError;
  }
  basic::RunState st = engine.Run("Main");
  if (st == basic::RunState::Error) {
    err << ErrorLine(engine.LastError()) << "\n";
    return kRunError;
  }
  return kRunDone;
}

}  // namespace macrobench
