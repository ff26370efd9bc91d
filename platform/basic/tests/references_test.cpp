// References to registered type libraries: found by their id under
// HKEY_CLASSES_ROOT\TypeLib, read from a type library text or from the
// program that carries the text, their enumerators usable as constants and
// their interfaces as types.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ScriptRun.h"
#include "basic/ComBridge.h"
#include "com/tests/sample_server.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

using namespace basic;
using namespace basic::test;

namespace {

const char kLibrary[] =
    "library Maps {5D0F1E2A-0000-4000-8000-00000000A001} 2.1 1033 \"Map library\"\n"
    "enum MapUnits\n"
    "  mapMiles = 1\n"
    "  mapKilometers = 2\n"
    "end\n"
    "interface IMap {5D0F1E2A-0000-4000-8000-00000000A002} \"a map\"\n"
    "  propget 1 Name : BSTR\n"
    "end\n";

class References : public ::testing::Test {
protected:
  void SetUp() override
  {
    ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
    lxwin::RegistryReset();
  }
  void TearDown() override { lxwin::RegistryReset(); }
  void Register(const std::string& version, const std::string& path)
  {
    HKEY key;
    std::string sub = "TypeLib\\{5D0F1E2A-0000-4000-8000-00000000A001}\\" + version + "\\0\\linux";
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, sub.c_str(), &key), ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
    RegCloseKey(key);
  }
  std::string Run(Engine& e, const std::string& body)
  {
    if (!e.Compile("Sub Main\n" + body + "\nEnd Sub\n")) return "syntax " + e.SyntaxErr().text;
    e.Run();
    return host.printed;
  }
  lxtest::TempDir dir;
  RecordingHost host;
};

TEST_F(References, TheLibraryOfARegisteredTextFileGivesConstantsAndTypes)
{
  std::ofstream(dir.str() + "/maps.typelib", std::ios::binary) << kLibrary;
  Register("2.1", dir.str() + "/maps.typelib");
  Engine e(&host);
  std::string why;
  ASSERT_TRUE(e.AddReference("{5D0F1E2A-0000-4000-8000-00000000A001}#2.1#0#Map library", &why)) << why;
  EXPECT_EQ(Run(e, "  Dim m As IMap\n  Debug.Print mapKilometers; TypeName(m)"), "2Nothing\n");
}

TEST_F(References, TheTextIsFoundInsideTheProgramThatCarriesIt)
{
  // a program file: other bytes, the text as one NUL-ended run, more bytes
  std::string program = std::string("\x7f" "ELF\x02\x01", 6) + std::string(100, '\0') + "library other text\n" +
                        std::string(1, '\0') + kLibrary + std::string(1, '\0') + std::string(50, '\x90');
  std::ofstream(dir.str() + "/maps", std::ios::binary) << program;
  Register("1.0", dir.str() + "/old.typelib");
  Register("2.1", dir.str() + "/maps");
  Engine e(&host);
  std::string why;
  // without a version the highest registered is taken
  ASSERT_TRUE(e.AddReference("{5d0f1e2a-0000-4000-8000-00000000a001}", &why)) << why;
  EXPECT_EQ(Run(e, "  Debug.Print mapMiles + mapKilometers"), "3\n");
}

TEST_F(References, AnIdThatCannotBeFollowedSaysWhy)
{
  Register("2.1", dir.str() + "/missing.typelib");
  struct Case {
    const char* id;
    const char* reason;
  };
  const Case cases[] = {
      {"Maps 2.1", "not a type library id"},
      {"{5D0F1E2A-0000-4000-8000-00000000B001}", "is not registered"},
      {"{5D0F1E2A-0000-4000-8000-00000000A001} 3.0", "version 3.0"},
      {"{5D0F1E2A-0000-4000-8000-00000000A001} 2.1", "is not in"},
  };
  for (const Case& c : cases) {
    Engine e(&host);
    std::string why;
    EXPECT_FALSE(e.AddReference(c.id, &why)) << c.id;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.id << ": " << why;
    // the script then does not know the names
    EXPECT_FALSE(e.Compile("Option Explicit\nSub Main\n  Debug.Print mapMiles\nEnd Sub\n")) << c.id;
  }
}

}  // namespace

namespace {

// An automation object tells the members of the most derived interface of
// the referenced libraries that it answers to (restricted ones left out);
// without the reference it tells none.
TEST_F(References, AnAutomationObjectTellsTheMembersOfItsReferencedInterface)
{
  std::ofstream(dir.str() + "/sample.typelib", std::ios::binary) << sample::kText;
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TypeLib\\{22222222-0000-0000-0000-000000000001}\\1.0\\0\\linux", &key),
            ERROR_SUCCESS);
  const std::string path = dir.str() + "/sample.typelib";
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
  RegCloseKey(key);
  ComPtr<sample::CThing> thing = ComPtr<sample::CThing>::Attach(new sample::CThing);
  Value v = WrapDispatch(thing.get());
  std::vector<std::string> lines;
  Engine without;
  EXPECT_FALSE(without.MembersOf(v, lines));
  Engine e;
  std::string why;
  ASSERT_TRUE(e.AddReference("{22222222-0000-0000-0000-000000000001}", &why)) << why;
  ASSERT_TRUE(e.MembersOf(v, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Property Get Width() As Double", "Property Let Width(ByVal Value As Double)",
                       "Sub Twice(ByRef Value As Double)", "Property Get Pid() As Long",
                       "Property Get Child() As IThing", "Sub Crash()", "Function Echo(ByVal Value As Variant) As Variant",
                       "Sub Wait(ByVal Milliseconds As Long)"}));
  EXPECT_FALSE(e.MembersOf(Value::Long(3), lines));
}

}  // namespace
