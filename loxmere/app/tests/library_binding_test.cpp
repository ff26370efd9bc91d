// The loader's search order (program folder, the folder above when it is
// trusted, the search path), its failure message, and the data-access
// library's loader with its reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "testsupport/TempDir.h"

namespace {
// Loads real fixture libraries from a temporary folder tree, where bin plays the program folder
// and its parent the folder above. SetUp points the loader at bin and installs a message box hook
// and a caller instance, so whatever the loader shows or reports ends up in g_boxes and g_records.
// The tests copy or spoil library files, ask for a load, then check the handle, the fixture's id
// or those lists. The lists are globals because the hooks are plain functions, so SetUp empties
// them before each test.
std::vector<std::string> g_boxes;
int Box(const char* text, const char* caption, UINT) {
  g_boxes.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

struct Seen {
  WORD flags;
  int id;
  WORD style;
  std::string file;
  int line;
  std::string text;
};
std::vector<Seen> g_records;
// Copies the file name and text into strings, so an entry stays readable after the record is gone;
// a null pointer becomes an empty string.
int RecordingCallback(const ErrorRecord* r) {
  g_records.push_back({r->flags, r->id, r->style, r->file ? r->file : "", r->line, r->text ? r->text : ""});
  return 1;
}

void Copy(const std::string& from, const std::string& to) {
  ASSERT_EQ(std::system(("cp '" + from + "' '" + to + "'").c_str()), 0);
}
// Tells by a call into the library which fixture was loaded. A missing export gives -1, which
// neither fixture returns.
int FixtureId(HMODULE m) {
  auto fn = reinterpret_cast<int (*)()>(GetBoundProcAddress(m, "lx_fixture_id"));
  return fn ? fn() : -1;
}

class LibraryBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tempDir.str();
    ::chmod(root.c_str(), 0755);
    bin = root + "/bin";
    ::mkdir(bin.c_str(), 0755);
    SetProgramFolderForLoader(bin.c_str());
    oldBox = AfxSetMessageBoxHook(&Box);
    g_boxes.clear();
    g_records.clear();
    // The loader gets the address of this member, so TearDown must detach it before the fixture is
    // destroyed.
    caller = LoaderCallerInstance{nullptr, "Loxmere", &RecordingCallback, nullptr};
    SetLoaderCallerInstance(&caller);
  }
  void TearDown() override {
    SetLoaderCallerInstance(nullptr);
    SetProgramFolderForLoader(nullptr);
    AfxSetMessageBoxHook(oldBox);
  }
  lxtest::TempDir tempDir{"lxload"};
  std::string root, bin;
  AfxMessageBoxHook oldBox = nullptr;
  LoaderCallerInstance caller{};
};

TEST_F(LibraryBindingTest, TheProgramFolderComesFirstThenTheTrustedFolderAbove) {
  Copy(LX_FIXTURE_WITHOUT_INFO, root + "/libfx.so");  // above: fixture 2
  HMODULE m = LoadLibrarySearched("libfx.so");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(FixtureId(m), 2);
  FreeBoundLibrary(m);
  Copy(LX_FIXTURE_WITH_INFO, bin + "/libfx.so");  // the program folder: fixture 1
  m = LoadLibrarySearched("libfx.so");
  ASSERT_NE(m, nullptr);
  // Both folders now hold libfx.so, so the id 1 shows that bin wins over the folder above.
  EXPECT_EQ(FixtureId(m), 1);
  FreeBoundLibrary(m);
}

TEST_F(LibraryBindingTest, AFolderAboveThatOthersCanWriteIsNotSearched) {
  Copy(LX_FIXTURE_WITHOUT_INFO, root + "/libplanted.so");
  // The same path is trusted while the folder is 0755, so the refusal below comes from the
  // folder's mode alone.
  EXPECT_TRUE(IsTrustedLibraryLocation((root + "/libplanted.so").c_str()));
  ::chmod(root.c_str(), 0777);
  EXPECT_FALSE(IsTrustedLibraryLocation((root + "/libplanted.so").c_str()));
  EXPECT_EQ(LoadLibrarySearched("libplanted.so"), nullptr);
  ::chmod(root.c_str(), 0755);
  ::chmod((root + "/libplanted.so").c_str(), 0666);  // a file others can replace
  // The folder is back at 0755, so this time only the file's own mode can be the reason.
  EXPECT_EQ(LoadLibrarySearched("libplanted.so"), nullptr);
}

TEST_F(LibraryBindingTest, ALibraryFoundNowhereShowsItsName) {
  InitDelayLoadHooks(nullptr, nullptr, nullptr);
  EXPECT_EQ(LoadBoundLibrary("libnowhere.so"), nullptr);
  // Comparing the whole list also proves that one failed load shows one box. Box joins caption and
  // text with a colon, so "Error" is the caption.
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Error: Can't locate/load libnowhere.so"}));
  // the search path finds a system library by its bare name
  HMODULE m = LoadBoundLibrary("libm.so.6");
  EXPECT_NE(m, nullptr);
  FreeBoundLibrary(m);
}

TEST_F(LibraryBindingTest, TheDataAccessLibraryOpensASessionAndClosesIt) {
  Copy(LX_FIXTURE_WITH_INFO, bin + "/VKDA.DLL");
  DataAccessStart start;
  start.title = "Loxmere";
  DataAccessFns table{};
  DataAccessSession* s = LoadDatabaseImportDll(nullptr, start, &table);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->handle, nullptr);
  EXPECT_EQ(s->fns, &table);
  EXPECT_EQ(table.odbcInstalled(), 1);
  // Looked up before unloading, because table.module is null afterwards.
  auto closed = reinterpret_cast<int (*)()>(GetBoundProcAddress(table.module, "lx_fixture_closed"));
  ASSERT_NE(closed, nullptr);
  // This second reference keeps the library mapped when the loader drops its own; without it,
  // closed() would call into unmapped code.
  HMODULE keep = reinterpret_cast<HMODULE>(dlopen((bin + "/VKDA.DLL").c_str(), RTLD_NOW));  // to read the count after
  UnloadDatabaseImportDll(s, &table);
  EXPECT_EQ(closed(), 1);
  EXPECT_EQ(table.module, nullptr);
  dlclose(keep);
  EXPECT_TRUE(g_records.empty());
}

TEST_F(LibraryBindingTest, TheDataAccessLibraryIsFoundUnderItsNameOnThisSystem) {
  Copy(LX_FIXTURE_WITH_INFO, bin + "/libvkda.so");  // "VKDA.DLL" in the string table
  DataAccessStart start;
  DataAccessFns table{};
  DataAccessSession* s = LoadDatabaseImportDll(nullptr, start, &table);
  ASSERT_NE(s, nullptr);
  // Finding the library under its other name must not leave a warning behind.
  EXPECT_TRUE(g_records.empty());
  UnloadDatabaseImportDll(s, &table);
}

TEST_F(LibraryBindingTest, LoaderFailuresAreReportedAsWarningsOfTheirOwnSource) {
  DataAccessStart start;
  DataAccessFns table{};
  // missing: one warning with OK and Cancel (style 8), probe then record
  EXPECT_EQ(LoadDatabaseImportDll(nullptr, start, &table), nullptr);
  // One failure reaches the callback twice: first without ERREC_COMPLETE, then with it and the
  // text.
  ASSERT_EQ(g_records.size(), 2u);
  EXPECT_EQ(g_records[0].flags & ERREC_COMPLETE, 0);
  EXPECT_EQ(g_records[0].id, 17703);
  EXPECT_EQ(g_records[0].style, 8);
  EXPECT_EQ(g_records[1].flags, int(MSGLEVEL_WARNING) | ERREC_COMPLETE);
  EXPECT_EQ(g_records[1].file, "vkdload");
  // The line tells the failures apart: 119 for a missing file, 140 for one that won't load, 162
  // for a missing entry point.
  EXPECT_EQ(g_records[1].line, 119);
  EXPECT_EQ(g_records[1].text, "Can't locate VK Data Access DLL");

  // without its entry point: reported with the path, and not kept loaded
  g_records.clear();
  Copy(LX_FIXTURE_WITHOUT_INFO, bin + "/VKDA.DLL");
  EXPECT_EQ(LoadDatabaseImportDll(nullptr, start, &table), nullptr);
  ASSERT_EQ(g_records.size(), 2u);
  EXPECT_EQ(g_records[1].id, 17705);
  EXPECT_EQ(g_records[1].line, 162);
  EXPECT_NE(g_records[1].text.find("VKD_INFO"), std::string::npos);
  EXPECT_NE(g_records[1].text.find(bin + "/VKDA.DLL"), std::string::npos);

  // a file that is no library
  g_records.clear();
  // Overwrites the fixture with plain text, so the file is still located but loading it fails.
  ASSERT_EQ(std::system(("echo nothing > '" + bin + "/VKDA.DLL'").c_str()), 0);
  EXPECT_EQ(LoadDatabaseImportDll(nullptr, start, &table), nullptr);
  ASSERT_EQ(g_records.size(), 2u);
  EXPECT_EQ(g_records[1].text, "Can't load \"" + bin +
                                   "/VKDA.DLL.\nODBC DLLs may be missing from Windows system directory.\nYou won't be "
                                   "able to read database.");
  EXPECT_EQ(g_records[1].line, 140);

  // no caller instance: nothing is reported
  g_records.clear();
  SetLoaderCallerInstance(nullptr);
  // The bad file is still in place, so the load fails as before and only the reporting differs.
  EXPECT_EQ(LoadDatabaseImportDll(nullptr, start, &table), nullptr);
  EXPECT_TRUE(g_records.empty());
}
}  // namespace
