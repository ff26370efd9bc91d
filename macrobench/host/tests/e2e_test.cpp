// The whole data road scripted: Loxmere started on a registry store of its
// own, "macrobench e2e.bas /x" attaches to it, imports the states, loads
// their table, makes a hatch map of five equal-number classes of the area
// and exports it as a PNG.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "com/TypeInfo.h"
#include "screenshot/Picture.h"
#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::ReadAll;

// The program's type library as the build makes it: Loxmere.typelib first,
// then every other .typelib file of its folder in name order, as one text.
bool LoadProgramTypeLibrary(TypeLibrary& lib, std::string* error)
{
  const std::string folder = std::string(LX_SOURCE_DIR) + "/loxmere/resources/typelib";
  std::vector<std::string> parts;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "Loxmere.typelib" && n.size() > 8 && n.compare(n.size() - 8, 8, ".typelib") == 0)
        parts.push_back(folder + "/" + n);
    }
    ::closedir(d);
  }
  std::sort(parts.begin(), parts.end());
  std::string text = ReadAll(folder + "/Loxmere.typelib");
  if (text.empty()) {
    *error = "no Loxmere.typelib";
    return false;
  }
  for (const std::string& f : parts)
    text += "\n" + ReadAll(f);
  return lib.Parse(text, error);
}

// The members the road calls that the type library does not have.
std::vector<std::string> MissingMembers()
{
  TypeLibrary lib;
  std::string error;
  if (!LoadProgramTypeLibrary(lib, &error)) return {"(the type library does not load: " + error + ")"};
  std::vector<std::string> missing;
  const InterfaceInfo* doc = lib.FindInterface("IPlotDocument");
  for (const char* m : {"Import", "CreateHatchMap", "Export"})
    if (!doc || !doc->FindByName(m)) missing.push_back(std::string("IPlotDocument.") + m);
  const InterfaceInfo* layer = lib.FindInterface("ILayer");
  if (!layer || !layer->FindByName("LoadDataFile")) missing.emplace_back("ILayer.LoadDataFile");
  return missing;
}

using mbtest::ProgramFolder;
using mbtest::Spawn;
using mbtest::WaitFor;

// The bounding box of the shapes in a shape file's header.
bool ShapeFileBounds(const std::string& path, double box[4])
{
  std::ifstream f(path, std::ios::binary);
  char header[100];
  if (!f.read(header, 100)) return false;
  std::memcpy(box, header + 36, 4 * sizeof(double));
  return true;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Waits up to `seconds` for the path to exist (or, with gone, to be gone).
bool WaitForPath(const std::string& path, int seconds, bool gone = false)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Exists(path) == gone) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The socket files of running servers in the runtime folder.
std::string Sockets(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::string SampleFolder()
{
  if (const char* at = std::getenv("LX_SAMPLES")) return at;
  for (const char* at : {LX_SOURCE_DIR "/samples", "/work/shared/samples"})
    if (Exists(std::string(at) + "/us_states.shp")) return at;
  return "/work/shared/samples";
}

// Loxmere started by the user off screen stays up for the script, which
// attaches to it, imports the states, loads their table, makes a hatch map
// of five equal-number classes of the area and exports it as a PNG; a
// second Loxmere that the script creates ends on its release; the first is
// ended by its process id and ends cleanly, taking its entry of the
// running-object table with it.
TEST(EndToEnd, ScriptAttachesImportsMapsAndExports)
{
  const std::vector<std::string> missing = MissingMembers();
  std::string names;
  for (const std::string& m : missing)
    names += (names.empty() ? "" : ", ") + m;
  ASSERT_TRUE(missing.empty()) << "the type library lacks " << names;
  lxtest::TempDir dir;
  const std::string samples = SampleFolder();
  const std::string shp = samples + "/us_states.shp";
  const std::string csv = samples + "/us_states.csv";
  const std::string png = dir.str() + "/hatch.png";
  const std::string secondName = dir.str() + "/second.txt";
  std::ofstream(dir.str() + "/e2e.bas", std::ios::binary)
      << "Sub Main\r\n"
         "  Dim app As Object, doc As Object, lay As Object, two As Object\r\n"
         "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
         "  Set doc = app.Documents.Add\r\n"
         "  Set lay = doc.Import(\""
      << shp
      << "\")\r\n"
         "  lay.LoadDataFile \""
      << csv
      << "\"\r\n"
         "  doc.CreateHatchMap PIDCol:=1, VarCol:=3, NumClasses:=5\r\n"
         "  If Not doc.Export(\""
      << png
      << "\") Then Err.Raise 1000, , \"the export failed\"\r\n"
         "  Dim doc2 As Object, hm As Object\r\n"
         "  Set doc2 = app.Documents.Add\r\n"
         "  doc2.Import(\""
      << shp
      << "\").LoadDataFile \""
      << csv
      << "\"\r\n"
         "  Set hm = doc2.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)\r\n"
         "  On Error Resume Next\r\n"
         "  hm.NumClasses = 150\r\n"
         "  Debug.Print Err.Number & \"|\" & Err.Description & \"|\" & Hex(Err.HelpContext)\r\n"
         "  On Error GoTo 0\r\n"
         "  Set two = CreateObject(\"Loxmere.Application\")\r\n"
         "  Debug.Print two.Name & \" \" & CStr(two Is app)\r\n"
         "  Set two = Nothing\r\n"
         "End Sub\r\n";
  ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.str() + "/config").c_str(), 1);
  ::setenv("LX_APPDATA_DIR", (dir.str() + "/config").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::string runtime = dir.str() + "/loxmere";
  const std::string rot = runtime + "/rot/{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}";
  const std::string loxmere = ProgramFolder() + "/loxmere";
  ASSERT_EQ(WaitFor(Spawn({loxmere, "/RegServer"}), 60), 0);
  const int server = Spawn({loxmere});
  // the running program's Application object is in the running-object table
  ASSERT_TRUE(WaitForPath(rot, 60)) << "Loxmere did not register its Application object";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  ASSERT_EQ(::waitpid(server, &status, WNOHANG), 0) << "Loxmere ended after start-up";
  const int run = WaitFor(Spawn({MACROBENCH_PROGRAM, dir.str() + "/e2e.bas", "/x"}, secondName), 120);
  // the script's second program has ended; the first is still there
  EXPECT_TRUE(WaitForPath(runtime + "/" + std::to_string(server) + ".sock", 1));
  const std::string first = std::to_string(server) + ".sock";
  for (int i = 0; i < 200 && Sockets(runtime) != first; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Sockets(runtime), first) << "the second Loxmere is still running";
  EXPECT_EQ(::waitpid(server, &status, WNOHANG), 0) << "Loxmere ended with the script";
  // ended by its id, it closes and revokes its running-object entry
  ::kill(server, SIGTERM);
  EXPECT_EQ(WaitFor(server, 30), 0) << "Loxmere did not end cleanly on SIGTERM";
  EXPECT_FALSE(Exists(rot)) << "the running-object entry outlived the program";
  EXPECT_EQ(Sockets(runtime), "") << "the first Loxmere was " << server;
  ASSERT_EQ(run, 0) << "macrobench did not end by itself with success";
  // Loxmere's own error 5164 reached the script's handler with its text and
  // help context (0x30000 + 5164); then the second program answered
  const std::string printed = ReadAll(secondName);
  const size_t bar = printed.find('|');
  ASSERT_NE(bar, std::string::npos) << printed;
  EXPECT_EQ(printed.substr(0, bar), "5164") << "Err.Number is the message number";
  EXPECT_EQ(printed.substr(bar), "|Parameter 1 must be >= 1 and <= 100|3142C\nLoxmere False\n");
  CPicture picture;
  ASSERT_TRUE(LoadPicture(png.c_str(), picture));
  // the map frames the layer's extent: TX (the largest area, the top class)
  // and RI (the smallest, the lowest class) at their centroids differ
  double box[4];
  ASSERT_TRUE(ShapeFileBounds(shp, box));
  const double scale = std::min(picture.width / (box[2] - box[0]), picture.height / (box[3] - box[1]));
  auto at = [&](double lon, double lat) {
    const int x = int(picture.width / 2 + (lon - (box[0] + box[2]) / 2) * scale);
    const int y = int(picture.height / 2 - (lat - (box[1] + box[3]) / 2) * scale);
    return picture.At(std::clamp(x, 0, picture.width - 1), std::clamp(y, 0, picture.height - 1));
  };
  EXPECT_NE(at(-99.3544, 31.4901), at(-71.5627, 41.6718));
  // and each state has its class's fill, the classes counted independently
  if (std::system("/usr/bin/python3 -c 'import numpy, PIL, shapely' 2>/dev/null") != 0)
    GTEST_SKIP() << "no python3 with numpy, PIL and shapely for the class check";
  const std::string check = std::string("/usr/bin/python3 " LX_SOURCE_DIR
                                        "/loxmere/automation/tests/data/hatch_png_check.py ") +
                            png + " " + shp + " " + samples + "/us_states.dbf " + csv + " 3 5 2>&1";
  FILE* out = ::popen(check.c_str(), "r");
  ASSERT_TRUE(out);
  std::string report;
  char line[512];
  while (std::fgets(line, sizeof line, out))
    report += line;
  EXPECT_EQ(::pclose(out), 0) << report;
}

// "macrobench x.bas /x | reader": the Loxmere the script creates and leaves
// up (made visible) holds none of the runner's output, so the reader sees
// the end of it when the runner ends, while that Loxmere still runs.
TEST(EndToEnd, ARunsOutputEndsWithTheRunnerNotWithTheProgramItCreated)
{
  lxtest::TempDir dir;
  std::ofstream(dir.str() + "/stay.bas", std::ios::binary)
      << "Sub Main\r\n"
         "  Dim app As Object\r\n"
         "  Set app = CreateObject(\"Loxmere.Application\")\r\n"
         "  app.Visible = True\r\n"
         "  Debug.Print \"created \" & app.Name\r\n"
         "End Sub\r\n";
  ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.str() + "/config").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::string runtime = dir.str() + "/loxmere";
  ASSERT_EQ(WaitFor(Spawn({ProgramFolder() + "/loxmere", "/RegServer"}), 60), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t run = ::fork();
  if (run == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(MACROBENCH_PROGRAM, MACROBENCH_PROGRAM, (dir.str() + "/stay.bas").c_str(), "/x", (char*)nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  // read to the end of the output, as "| tail -1" does
  std::string printed;
  bool ended = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) {
      ended = true;
      break;
    }
    printed.append(buf, size_t(n));
  }
  ::close(out[0]);
  const int status = WaitFor(run, 30);
  // the Loxmere the script made visible is still there: ended by its id
  const std::string left = Sockets(runtime);
  EXPECT_FALSE(left.empty()) << "the created Loxmere did not stay up";
  for (size_t at = 0; at < left.size();) {
    const size_t stop = left.find(' ', at);
    const std::string name = left.substr(at, stop - at);
    const int pid = std::atoi(name.c_str());
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      bool gone = false;
      for (int i = 0; i < 600 && !gone; ++i) {
        // gone, or ended and waiting to be reaped by whoever adopted it
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        gone = !std::getline(stat, line) || line.find(") Z") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(gone) << "Loxmere " << pid << " did not end";
    }
    if (stop == std::string::npos) break;
    at = stop + 1;
  }
  EXPECT_TRUE(ended) << "the output did not end with the runner: " << printed;
  EXPECT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find("created Loxmere"), std::string::npos) << printed;
}

}  // namespace
