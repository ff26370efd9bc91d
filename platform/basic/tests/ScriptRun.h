// Runs Basic source in an engine whose host records what the script shows.
#pragma once

#include <string>
#include <functional>
#include <vector>

#include "basic/Engine.h"

namespace basic::test {

struct RecordingHost : Host {
  std::string printed;  // Debug.Print lines, each ended by "\n"
  std::vector<std::string> boxes;
  int answer = 1;
  int yields = 0;
  std::function<void()> onYield;
  void DebugPrint(const std::string& line) override { printed += line + "\n"; }
  int MsgBox(const std::string& prompt, int buttons, const std::string& title) override
  {
    boxes.push_back(prompt + "|" + std::to_string(buttons) + "|" + title);
    return answer;
  }
  void Yield() override
  {
    ++yields;
    if (onYield) onYield();
  }
};

struct Outcome {
  bool compiled = false;
  SyntaxError syntax;
  RunState state = RunState::Idle;
  ErrorInfo error;
  std::string printed;
};

inline Outcome RunScript(const std::string& source, RecordingHost* host = nullptr)
{
  RecordingHost local;
  RecordingHost& h = host ? *host : local;
  Engine e(&h);
  Outcome o;
  o.compiled = e.Compile(source);
  o.syntax = e.SyntaxErr();
  if (o.compiled) {
    o.state = e.Run("Main");
    o.error = e.LastError();
  }
  o.printed = h.printed;
  return o;
}

// The printed text of "Sub Main ... End Sub" around the given body.
inline std::string Printed(const std::string& body, const std::string& before = {})
{
  Outcome o = RunScript(before + "Sub Main\n" + body + "\nEnd Sub\n");
  if (!o.compiled) return "syntax " + std::to_string(o.syntax.line) + ":" + std::to_string(o.syntax.column) + " " + o.syntax.text;
  if (o.state == RunState::Error) return o.printed + "error " + std::to_string(o.error.number) + " " + o.error.description;
  return o.printed;
}

}  // namespace basic::test
