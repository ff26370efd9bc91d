// The whole data road scripted: Loxmere started on a registry store of its
// own, "macrobench e2e.bas /x" attaches to it, imports the states, loads
// their table, makes a hatch map of five equal-number classes of the area
// and exports it as a PNG. It needs the map document's automation members;
// until the type library has them the test says which are missing and is
// skipped.
#include <gtest/gtest.h>

#include <dirent.h>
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
#include "testsupport/TempDir.h"

namespace {

std::string ReadAll(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The program's type library as the source tree declares it (every
// .typelib file of its folder, the one that names the library first).
bool LoadProgramTypeLibrary(TypeLibrary& lib, std::string* error)
{
  const std::string folder = std::string(LX_SOURCE_DIR) + "/loxmere/resources/typelib";
  std::vector<std::string> files;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 8 && n.compare(n.size() - 8, 8, ".typelib") == 0) files.push_back(folder + "/" + n);
    }
    ::closedir(d);
  }
  std::vector<std::string> texts;
  for (const std::string& f : files) {
    std::string t = ReadAll(f);
    if (t.find("\nlibrary ") != std::string::npos || t.rfind("library ", 0) == 0) texts.insert(texts.begin(), t);
    else texts.push_back(t);
  }
  for (const std::string& t : texts)
    if (!lib.Parse(t, error)) return false;
  return !texts.empty();
}

// The members the road calls that the map document does not have.
std::vector<std::string> MissingDocumentMembers()
{
  TypeLibrary lib;
  std::string error;
  if (!LoadProgramTypeLibrary(lib, &error)) return {"(the type library does not load: " + error + ")"};
  const InterfaceInfo* doc = lib.FindInterface("IPlotDocument");
  std::vector<std::string> missing;
  for (const char* m : {"Import", "LoadDataFile", "CreateHatchMap", "Export"})
    if (!doc || !doc->FindByName(m)) missing.emplace_back(m);
  return missing;
}

std::string ProgramFolder()
{
  std::string p = MACROBENCH_PROGRAM;
  return p.substr(0, p.rfind('/'));
}

int Spawn(const std::vector<std::string>& args)
{
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the process; -1 when it has not ended in time (it is killed then).
int WaitFor(int pid, int seconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The bounding box of the shapes in a shape file's header.
bool ShapeFileBounds(const std::string& path, double box[4])
{
  std::ifstream f(path, std::ios::binary);
  char header[100];
  if (!f.read(header, 100)) return false;
  std::memcpy(box, header + 36, 4 * sizeof(double));
  return true;
}

TEST(EndToEnd, ScriptAttachesImportsMapsAndExports)
{
  const std::vector<std::string> missing = MissingDocumentMembers();
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    GTEST_SKIP() << "the map document's automation members are not in the type library yet: " << names;
  }
  lxtest::TempDir dir;
  const std::string shp = std::getenv("LX_SAMPLES") ? std::string(std::getenv("LX_SAMPLES")) + "/us_states.shp"
                                                    : "/work/shared/samples/us_states.shp";
  const std::string csv = shp.substr(0, shp.size() - 4) + ".csv";
  const std::string png = dir.str() + "/hatch.png";
  std::ofstream(dir.str() + "/e2e.bas", std::ios::binary)
      << "Sub Main\r\n"
         "  Dim app As Object, doc As Object\r\n"
         "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
         "  Set doc = app.Documents.Add\r\n"
         "  doc.Import \""
      << shp
      << "\"\r\n"
         "  doc.LoadDataFile \""
      << csv
      << "\"\r\n"
         "  doc.CreateHatchMap PIDCol:=1, VarCol:=3, NumClasses:=5\r\n"
         "  doc.Export \""
      << png << "\"\r\nEnd Sub\r\n";
  ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string loxmere = ProgramFolder() + "/loxmere";
  ASSERT_EQ(WaitFor(Spawn({loxmere, "/RegServer"}), 60), 0);
  const int server = Spawn({loxmere});
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int run = WaitFor(Spawn({MACROBENCH_PROGRAM, dir.str() + "/e2e.bas", "/x"}), 120);
  ::kill(server, SIGTERM);
  WaitFor(server, 20);
  ASSERT_EQ(run, 0) << "macrobench did not end by itself with success";
  CPicture picture;
  ASSERT_TRUE(LoadPicture(png.c_str(), picture));
  // the map frames the layer's extent: TX (the largest area, the top class)
  // and RI (the smallest, the lowest class) at their centroids
  double box[4];
  ASSERT_TRUE(ShapeFileBounds(shp, box));
  const double scale = std::min(picture.width / (box[2] - box[0]), picture.height / (box[3] - box[1]));
  auto at = [&](double lon, double lat) {
    const int x = int(picture.width / 2 + (lon - (box[0] + box[2]) / 2) * scale);
    const int y = int(picture.height / 2 - (lat - (box[1] + box[3]) / 2) * scale);
    return picture.At(std::clamp(x, 0, picture.width - 1), std::clamp(y, 0, picture.height - 1));
  };
  EXPECT_NE(at(-99.3544, 31.4901), at(-71.5627, 41.6718));
}

}  // namespace
