// Loxmere started off screen in its own runtime, registry and settings
// folders, and scripts run against it by "macrobench script.bas /x", whose
// Debug.Print lines are the script's output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mbtest {

inline std::string ReadAll(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder of the programs built beside Macrobench.
inline std::string ProgramFolder()
{
  std::string p = MACROBENCH_PROGRAM;
  return p.substr(0, p.rfind('/'));
}

// The process of the arguments; its standard output into the file given.
inline int Spawn(const std::vector<std::string>& args, const std::string& output = {})
{
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!output.empty())
      if (int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); fd >= 0) ::dup2(fd, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the process: its exit code, 1000 + the signal that ended it, or
// -1 when it has not ended in time (it is killed then). Looks every 2 ms, so
// that a run timed around it ends within 2 ms of the process.
inline int WaitFor(int pid, int seconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline bool WaitForPath(const std::string& path, int seconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (::access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// What a run of Macrobench gave: its exit code, standard output and error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string both() const { return out + err; }
};

// "macrobench <args>" off screen, with its registry and runtime folder in
// the folder given; prefix: a command it runs under (timeout), "" for none.
inline ProgramRun RunProgram(const std::string& args, const std::string& folder, const std::string& prefix = "")
{
  ProgramRun r;
  const std::string errFile = folder + "/stderr.txt";
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen 'LX_REGISTRY_FILE=" + folder +
                          "/registry' 'XDG_RUNTIME_DIR=" + folder + "' " + prefix + std::string(MACROBENCH_PROGRAM) +
                          " " + args + " 2>'" + errFile + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = ReadAll(errFile);
  return r;
}

// Loxmere registered and started in the folder's own environment.
class StartedLoxmere {
public:
  explicit StartedLoxmere(const std::string& folder) : m_folder(folder)
  {
    ::setenv("LX_REGISTRY_FILE", (folder + "/registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("LX_APPDATA_DIR", (folder + "/config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string loxmere = ProgramFolder() + "/loxmere";
    m_registered = WaitFor(Spawn({loxmere, "/RegServer"}), 60) == 0;
    if (!m_registered) return;
    m_pid = Spawn({loxmere});
    m_running = WaitForPath(folder + "/loxmere/rot/{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}", 60);
  }
  ~StartedLoxmere() { End(); }
  // Registered, and its Application object in the running-object table.
  bool Running() const { return m_registered && m_running; }
  // Runs the script text by Macrobench: its exit code; printed gets its output.
  int RunScript(const std::string& name, const std::string& text, std::string* printed)
  {
    const std::string bas = m_folder + "/" + name;
    std::ofstream(bas, std::ios::binary) << text;
    const std::string out = m_folder + "/" + name + ".out";
    const int rc = WaitFor(Spawn({MACROBENCH_PROGRAM, bas, "/x"}, out), 240);
    *printed = ReadAll(out);
    return rc;
  }
  // Ends the program by its process id: its exit code (0 when it ended cleanly).
  int End()
  {
    if (m_pid <= 0) return m_ended;
    ::kill(m_pid, SIGTERM);
    m_ended = WaitFor(m_pid, 60);
    m_pid = 0;
    return m_ended;
  }

private:
  std::string m_folder;
  bool m_registered = false;
  bool m_running = false;
  int m_pid = 0;
  int m_ended = -1;
};

// The lines of a text.
inline std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Printed lines "<name> <rc> <first>=<number> <key>=<number> ...", the name
// being everything before the word in front of " <first>=": by name, the
// rc word and the numbers by key. Other lines are left out.
struct PrintedFields {
  std::string rc;
  std::map<std::string, double> values;
};
inline std::map<std::string, PrintedFields> ParseFields(const std::string& printed, const std::string& first)
{
  std::map<std::string, PrintedFields> out;
  for (const std::string& line : Lines(printed)) {
    const size_t n = line.find(" " + first + "=");
    if (n == std::string::npos || n == 0)
      continue;
    const size_t rc = line.rfind(' ', n - 1);
    if (rc == std::string::npos)
      continue;
    PrintedFields fields;
    fields.rc = line.substr(rc + 1, n - rc - 1);
    std::istringstream in(line.substr(n));
    for (std::string word; in >> word;) {
      const size_t eq = word.find('=');
      if (eq != std::string::npos)
        fields.values[word.substr(0, eq)] = std::strtod(word.c_str() + eq + 1, nullptr);
    }
    out[line.substr(0, rc)] = fields;
  }
  return out;
}

// The text with every occurrence of from replaced by to.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What the map scripts begin with: the application, the last error as text
// (cleared), and a document of the states with their table (@S@ stands for
// the samples folder).
inline const char kStatesScriptHelpers[] = R"BAS(Dim app As Object

Function E() As String
  E = CStr(Err.Number)
  If Err.Number <> 0 Then E = E & ":" & Err.Description
  Err.Clear
End Function

Function NewStates() As Object
  Dim d As Object, l As Object
  Set d = app.Documents.Add
  Set l = d.Import("@S@/us_states.shp")
  l.LoadDataFile "@S@/us_states.csv"
  Set NewStates = d
End Function
)BAS";

// A script after kStatesScriptHelpers ("@S@" standing for the samples
// folder, "@D@" for the folder) run against Loxmere started in the folder:
// whether it started, the script's exit code, Loxmere's on ending and what
// the script printed.
struct StatesScriptRun {
  bool running = false;
  int rc = -1;
  int ended = -1;
  std::string printed;
};
inline StatesScriptRun RunStatesScript(const std::string& folder, const std::string& name, const std::string& script)
{
  StatesScriptRun run;
  StartedLoxmere loxmere(folder);
  run.running = loxmere.Running();
  if (!run.running)
    return run;
  const std::string text =
      Replaced(Replaced(std::string(kStatesScriptHelpers) + script, "@S@", LX_SOURCE_DIR "/samples"), "@D@", folder);
  run.rc = loxmere.RunScript(name, text, &run.printed);
  run.ended = loxmere.End();
  return run;
}

// The printed lines that do not begin with the expected line of their
// place (a count that differs is one entry of its own): none when all do.
inline std::vector<std::string> LinesNotBeginning(const std::string& printed, const std::vector<std::string>& expected)
{
  const std::vector<std::string> lines = Lines(printed);
  if (lines.size() != expected.size())
    return {std::to_string(lines.size()) + " lines printed, " + std::to_string(expected.size()) + " expected"};
  std::vector<std::string> wrong;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(expected[i], 0) != 0)
      wrong.push_back(lines[i] + "   (expected " + expected[i] + ")");
  return wrong;
}

} // namespace mbtest
