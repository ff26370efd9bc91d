// Start-up and shutdown of the worksheet library with stand-in engines and
// with the real engine, and the library's error reporting.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

// One callback call, copied out of the ErrorRecord so that tests can read it after the callback
// has returned. The module member is filled from the record's size field, and complete tells the
// second call of a report from its probe.
struct Seen {
  int id;
  WORD flags;
  WORD module;
  std::string text;
  bool complete;
};
std::vector<Seen> g_seen;
// Recorder's answer to a probe. A 1 asks for the completed call, and the other answers tried here,
// 2 and 3, end the report at once.
int g_probeAnswer = 1;
int g_finalAnswer = 2;

// Stores both calls of a report and answers each from its own global, so a test can steer the
// reporting code by setting the two answers first.
int Recorder(const ErrorRecord* r)
{
  // Bit 0x4000 marks the completed call; a call without it is the probe.
  bool complete = (r->flags & 0x4000) != 0;
  // A null text is stored as an empty string, because a std::string must not be built from a null
  // pointer.
  g_seen.push_back({r->id, r->flags, r->size, complete && r->text ? r->text : "", complete});
  return complete ? g_finalAnswer : g_probeAnswer;
}

VKCallerInstance g_caller{nullptr, "Loxmere", &Recorder, nullptr};

// Registers the recorder for each test and puts the library back afterwards, so no test inherits a
// running engine, a program folder or a changed answer.
class WksStart : public ::testing::Test {
 protected:
  void SetUp() override
  {
    VKRegisterCallerInstance(&g_caller);
    g_seen.clear();
    g_probeAnswer = 1;
    g_finalAnswer = 2;
  }
  void TearDown() override
  {
    // Covers tests that end with the library still running, either by design, as in
    // GivenIdentifiersAreKept, or after a failed ASSERT. It comes before the caller is
    // unregistered, so the recorder is still in place during the shutdown.
    if (IsWksStarted())
      WksShutdown(g_wks.instance);
    VKSetProgramFolder(nullptr);
    VKRegisterCallerInstance(nullptr);
  }
  // Gives the ids of completed calls alone. A report that goes through both calls therefore counts
  // once, and a report stopped at its probe does not appear.
  std::vector<int> Ids() const
  {
    std::vector<int> ids;
    for (const Seen& s : g_seen)
      if (s.complete)
        ids.push_back(s.id);
    return ids;
  }
};

// The tests need the full path for their own dlopen calls; WksStartup gets the folder and the file
// name separately.
std::string EnginePath(const char* name) { return std::string(LX_TEST_ENGINES) + "/" + name; }

}  // namespace

TEST_F(WksStart, RefusedEnginesLeaveNothingLoaded)
{
  struct Case {
    // The one report expected from the round. 19013 is the answer for several files and versions,
    // so the checks print the file name to tell the rounds apart.
    const char* file;
    uint16_t version;
    int message;
  } cases[] = {
      {"missing_engine.so", 7, 19010},    {"engine_broken.so", 7, 19015},   {"engine_noexports.so", 7, 19013},
      {"engine_v7only.so", 8, 19013},     {"engine_v5only.so", 5, 19013},   {"engine_initfails.so", 7, 19012},
      {"engine_selfails.so", 7, 19000},
  };
  VKSetProgramFolder(LX_TEST_ENGINES);
  for (const Case& c : cases) {
    g_seen.clear();
    WksStartupParams p;
    p.engineFileName = c.file;
    p.version = c.version;
    p.applicationName = "Loxmere";
    EXPECT_EQ(WksStartup(p), nullptr) << c.file;
    // Comparing the whole list also catches a refusal that reports twice or adds a second message.
    EXPECT_EQ(Ids(), std::vector<int>({c.message})) << c.file;
    EXPECT_FALSE(IsWksStarted());
    EXPECT_EQ(g_wks.module, nullptr);
    if (std::strcmp(c.file, "missing_engine.so") != 0 && std::strcmp(c.file, "engine_broken.so") != 0) {
      // With RTLD_NOLOAD dlopen loads nothing and gives a handle just for a library already in the
      // process, so null shows that the refused engine was unloaded again.
      EXPECT_EQ(dlopen(EnginePath(c.file).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << c.file << " still loaded";
    }
  }
}

TEST_F(WksStart, MessagesNameTheFileAndTheLoadersReason)
{
  VKSetProgramFolder(LX_TEST_ENGINES);
  WksStartupParams p;
  p.engineFileName = "engine_broken.so";
  WksStartup(p);
  ASSERT_EQ(Ids(), std::vector<int>({19015}));
  const std::string& text = g_seen.back().text;
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("Unable to load engine_broken.so\n", 0), 0u) << text;
  EXPECT_GT(text.size(), std::strlen("Unable to load engine_broken.so\n"));  // the loader's own text follows
  EXPECT_EQ(g_seen.back().module, 57);
  g_seen.clear();
  p.engineFileName = "missing_engine.so";
  WksStartup(p);
  EXPECT_EQ(g_seen.back().text, "Unable to find missing_engine.so");
}

TEST_F(WksStart, ABlockOfVersionNineHandsTheEngineSeven)
{
  VKSetProgramFolder(LX_TEST_ENGINES);
  // The test's own reference maps the same module that WksStartup will use. The fixture's exported
  // function can thus be looked up now and reads the state that the start changes.
  void* keep = dlopen(EnginePath("engine_v9ok.so").c_str(), RTLD_NOW);
  ASSERT_NE(keep, nullptr);
  auto initVersion = reinterpret_cast<int (*)()>(dlsym(keep, "FixtureInitVersion"));
  WksStartupParams p;
  p.engineFileName = "engine_v9ok.so";
  p.version = 9;
  void* instance = WksStartup(p);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(initVersion(), 7);
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(g_wks.maxRow, 65535);  // the sheet limits come from the whole-sheet selection
  EXPECT_EQ(g_wks.maxCol, 255);
  // The engine is shut down before the test drops its own reference, so its code is still mapped
  // while it terminates.
  WksShutdown(instance);
  dlclose(keep);
}

// A failing clipboard sheet shuts the engine down and unloads its module
// once: a reference held elsewhere keeps it loaded.
TEST_F(WksStart, AFailingClipboardSheetUnloadsTheEngineOnce)
{
  VKSetProgramFolder(LX_TEST_ENGINES);
  std::string path = EnginePath("engine_selfails.so");
  void* keep = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(keep, nullptr);
  // The counter lives in the engine module, so it can be read after the failed start only because
  // keep still holds the module.
  auto terminated = reinterpret_cast<int (*)()>(dlsym(keep, "FixtureTerminateCount"));
  WksStartupParams p;
  p.engineFileName = "engine_selfails.so";
  EXPECT_EQ(WksStartup(p), nullptr);
  EXPECT_EQ(terminated(), 1);
  // The test holds one reference and the start adds another. One unload leaves one, so the handle
  // is found; a second unload would take the test's own reference and give null here.
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << "unloaded twice";
  if (still)
    dlclose(still);
  // Releases the first reference; the handle from RTLD_NOLOAD counted as a reference of its own
  // and was closed separately.
  dlclose(keep);
}

TEST_F(WksStart, TheRealEngineStartsOnceAndKeepsTheCopies)
{
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  // Longer than the library keeps: of the 60 characters 39 remain in g_wks.applicationName.
  std::string longName(60, 'n');
  p.applicationName = longName.c_str();
  void* instance = WksStartup(p);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(g_wks.applicationName, std::string(39, 'n'));
  // The parameters name no identifiers, so this value and the class below are the library's
  // defaults.
  EXPECT_EQ(g_wks.typeLibrary.data1, 0x00222D00u);
  EXPECT_EQ(g_wks.worksheetClass.data1, 0x00222D01u);
  EXPECT_EQ(g_wks.registryRoot, "Software\\Veltmark\\wks");
  EXPECT_EQ(g_wks.maxRow, 1048575);
  EXPECT_EQ(g_wks.maxCol, 16383);
  // the clipboard formats: SYLK and plain text, and the marker
  ASSERT_EQ(g_wks.clipFormats.size(), 2u);
  EXPECT_EQ(g_wks.clipFormats[0].clipboardFormat, 4u);
  EXPECT_EQ(g_wks.clipFormats[1].clipboardFormat, 1u);
  EXPECT_NE(g_wks.markerFormat, 0u);
  // a second start reports 19000 and answers the running instance
  EXPECT_EQ(WksStartup(p), instance);
  EXPECT_EQ(Ids(), std::vector<int>({19000}));
  // One shutdown is enough after two start calls, because the refused second start does not count
  // as another user.
  WksShutdown(instance);
  EXPECT_FALSE(IsWksStarted());
  EXPECT_EQ(g_wks.module, nullptr);
  EXPECT_TRUE(g_wks.clipFormats.empty());
}

TEST_F(WksStart, GivenIdentifiersAreKept)
{
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  // Only the type library is given. The worksheet class must still get its default, which shows
  // that the two are filled in independently.
  p.typeLibrary = {0xFBD8EE9C, 0x7FFA, 0x4EA7, {0xA9, 0x48, 0xC9, 0x53, 0x98, 0x8B, 0x81, 0x79}};
  ASSERT_NE(WksStartup(p), nullptr);
  EXPECT_EQ(g_wks.typeLibrary.data1, 0xFBD8EE9Cu);
  EXPECT_EQ(g_wks.worksheetClass.data1, 0x00222D01u);
}

// --- error reporting ------------------------------------------------------

TEST_F(WksStart, ReportsFollowTheTwoCallProtocol)
{
  // A row gives the recorder's two answers and what must follow. Probe 1 and final 1 let the
  // caller go on after two calls; probe 1 and final 3 also take two calls but refuse. With probe 3
  // the final answer 1 is never asked for, so the result is false after one call.
  struct Case {
    WORD flags;
    int probe, final;
    bool goOn;
    size_t calls;
  } cases[] = {
      {WKS_REPORT_ERROR, 1, 2, false, 2}, {WKS_REPORT_WARNING, 2, 2, false, 1}, {0x0001, 1, 1, true, 2},
      {0x0001, 1, 3, false, 2},           {0x0002, 3, 1, false, 1},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    g_probeAnswer = c.probe;
    g_finalAnswer = c.final;
    EXPECT_EQ(ReportWksError(c.flags, 19021), c.goOn) << c.flags << " " << c.probe << " " << c.final;
    // Fatal on a mismatch, because the checks below index g_seen by the expected number of calls.
    ASSERT_EQ(g_seen.size(), c.calls);
    EXPECT_FALSE(g_seen[0].complete);  // the probe carries no text
    EXPECT_EQ(g_seen[0].module, 57);
    if (c.calls == 2) {
      EXPECT_EQ(g_seen[1].text, "Invalid value");
      EXPECT_EQ(g_seen[1].flags, c.flags | 0x4000);
    }
  }
  // without a caller instance nothing is reported
  VKRegisterCallerInstance(nullptr);
  g_seen.clear();
  EXPECT_FALSE(ReportWksError(0x0001, 19021));
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(WksStart, MessageTexts)
{
  char buf[256];
  // The limits are passed as doubles and appear without decimals, 0.0 as 0 and 512.0 as 512.
  FormatWksMessage(buf, sizeof buf, 19024, 0.0, 512.0);
  EXPECT_STREQ(buf, "Value must be greater than or equal to 0 and less than or equal to 512");
  // An id without a text of its own gives the fallback line with the number; the extra argument is
  // not used.
  FormatWksMessage(buf, sizeof buf, 19081, "ignored");
  EXPECT_STREQ(buf, "Unable to load error message 19081");
  // With id 0 the first argument is itself the format, and the rest are its values.
  FormatWksMessage(buf, sizeof buf, 0, "%s and %d", "text", 5);
  EXPECT_STREQ(buf, "text and 5");
  char small[10];
  // Filling the buffer first makes a missing end visible. Ten bytes hold the nine characters of
  // "Unable to" and the zero.
  std::memset(small, 'x', sizeof small);
  FormatWksMessage(small, sizeof small, 19030);
  EXPECT_STREQ(small, "Unable to");  // "Unable to open clipboard" cut, zero-ended
  ReportWksError(WKS_REPORT_ERROR, 19013, "vkwks.dll");
  EXPECT_EQ(g_seen.back().text, "Incompatible version of vkwks.dll");
}

namespace {
int g_engineError = 0;
int FakeLastError(HWND) { return g_engineError; }
}  // namespace

TEST_F(WksStart, EngineErrorsAreReportedExceptCancel)
{
  // The whole table is saved because the fake replaces an entry in the global library state, which
  // later tests share.
  WksEngineTable saved = g_wks.engine;
  g_wks.engine.wksGetLastError = FakeLastError;
  // Error 8 is the cancel case: the answer is false as for error 3, but nothing is reported.
  g_engineError = 8;
  EXPECT_FALSE(ReportWksEngineError(nullptr));
  EXPECT_TRUE(g_seen.empty());
  g_engineError = 3;
  EXPECT_FALSE(ReportWksEngineError(nullptr));
  EXPECT_EQ(g_seen.back().text, "Unable to complete the operation (worksheet error 3)");
  g_wks.engine = saved;
}
