// Damaged input through the program's own roads: drawings imported with
// Ctrl+I, a settings value out of its range in map.ini and a registry store
// that is no file at all. Each is refused with its message and the program
// goes on; nothing of a refused file is imported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "core/Globals.h"
#include "com/Unknown.h"
#include "com/Variant.h"
#include "worksheet/WksAutomation.h"
#include "link/WorksheetLinks.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"
#include "document/LayerList.h"
#include "win/files.h"
#include "win/registry.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "tests/program/ctrl_i_import.h"
#include "tests/program/program_fixture.h"

namespace {

namespace fs = std::filesystem;

class DamagedInput : public lxtest::CtrlIImportFixture {
 protected:
  int ObjectsOnTheMap()
  {
    int n = 0;
    for (POSITION p = doc->m_layers.GetHeadPosition(); p;)
      n += static_cast<int>(doc->m_layers.GetNextLayer(p)->GetDisplayList()->GetCount());
    return n;
  }

  // A damaged file imported: refused with one message that names the file
  // and holds the words, nothing of it on the map.
  void ExpectImportRefused(const std::string& path, const std::vector<std::string>& words)
  {
    ui.dialogs.clear();
    ImportWithCtrlI(path);
    ASSERT_EQ(ui.dialogs.size(), 1u) << path;
    const std::string& text = ui.dialogs[0].text;
    EXPECT_NE(text.find("not in correct format"), std::string::npos) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    for (const std::string& w : words)
      EXPECT_NE(text.find(w), std::string::npos) << w << " in " << text;
    EXPECT_EQ(ObjectsOnTheMap(), 0) << path;
  }
};

// Group code and value lines of a drawing: one lightweight polyline.
std::string Drawing(const std::string& count, const std::string& x = "0", const std::string& layer = "Parcels")
{
  const std::vector<std::string> groups = {"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "8", layer, "90", count,
                                           "70", "1", "10", x, "20", "0", "10", "4", "20", "0", "10", "4", "20", "4",
                                           "0", "ENDSEC", "0", "EOF"};
  std::string out;
  for (const std::string& g : groups)
    out += g + "\r\n";
  return out;
}

TEST_F(DamagedInput, DamagedDrawingsAreRefusedWithTheFileAndTheLineAtFault)
{
  ASSERT_TRUE(view && doc);
  const std::string sound = Drawing("3");
  // (line 8 is the layer's name, 10 the vertex count, 14 the first x)
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> words;  // of the line at fault
  } cases[] = {
      {"hugecount.dxf", Drawing("99999999999"), {"Line 10 (at byte ", "count \"99999999999\" of group code 90"}},  // crashed dxflib
      {"maxcount.dxf", Drawing("2147483647"), {"Line 10 (at byte ", "more than the file holds"}},  // crashed dxflib
      {"fewer.dxf", Drawing("4"), {"Line 25 (at byte ", "states 4 vertices and holds 3"}},
      {"longline.dxf", Drawing("3", "0", std::string(1500, 'L')), {"Line 8 (at byte 43)", "longer than"}},  // hung dxflib's reader
      {"nan.dxf", Drawing("3", "nan"), {"Line 14 (at byte ", "\"nan\" of group code 10 is not a finite number"}},
      {"inf.dxf", Drawing("3", "inf"), {"Line 14 (at byte ", "\"inf\"", "not a finite number"}},
      {"byte.dxf", Drawing("3", "1\xfe"), {"Line 14 (at byte ", "\"1\\xfe\"", "not a finite number"}},
      {"cut.dxf", sound.substr(0, sound.find("ENDSEC")), {"Line 25 (at byte ", "ends before its EOF group"}},
  };
  for (const auto& c : cases)
    ExpectImportRefused(Write(c.name, c.text), c.words);
  // the sound drawing beside them is imported
  ui.dialogs.clear();
  ImportWithCtrlI(Write("sound.dxf", sound));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
  EXPECT_EQ(ObjectsOnTheMap(), 1);
}

// Boundary text files cut or damaged: refused with the line at fault and
// why, nothing of them imported.
TEST_F(DamagedInput, DamagedBoundaryTextIsRefusedWithTheLineAtFault)
{
  ASSERT_TRUE(view && doc);
  const std::string head = "\"Ohio\",\"OH\",5\r\n";
  const std::string ring = "0,0\r\n4,0\r\n4,4\r\n0,4\r\n0,0\r\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"nan.bna", head + "0,0\r\n4,0\r\n4,nan\r\n0,4\r\n0,0\r\n", {"Line 4 (at byte 25)", "\"4,nan\" is not a vertex"}},
      {"cut.bna", head + "0,0\r\n4,0\r\n4,4\r\n", {"Line 4", "ends after 3 of the object's 5 vertices"}},
      {"zero.bna", "\"Ohio\",\"OH\",0\r\n" + ring, {"Line 1 (at byte 0)", "vertex count of 0"}},
      {"huge.bna", "\"Ohio\",\"OH\",99999999\r\n" + ring, {"Line 1 (at byte 0)", "99999999 is more than the file holds"}},
      {"second.bna", head + ring + "Iowa,5\r\n" + ring, {"Line 7 (at byte 40)", "\"Iowa,5\" is not a line of quoted names"}},
  };
  for (const auto& c : cases)
    ExpectImportRefused(Write(c.name, c.text), c.words);
  ui.dialogs.clear();
  ImportWithCtrlI(Write("sound.bna", head + ring));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
  EXPECT_GT(ObjectsOnTheMap(), 0);  // the area (and the labels of its names)
}

// Interchange files (.mif with its .mid) whose second object is damaged:
// refused with the object's number and why, nothing imported.
TEST_F(DamagedInput, ADamagedInterchangeObjectIsNamedInTheMessage)
{
  ASSERT_TRUE(view && doc);
  const std::string head = "Version 300\r\nDelimiter \",\"\r\nColumns 1\r\n  Name Char(20)\r\nData\r\n";
  const std::string first = "Region 1\r\n  5\r\n0 0\r\n4 0\r\n4 4\r\n0 4\r\n0 0\r\n";
  const size_t second = head.size() + first.size();  // where the second object begins
  const std::string rows = "\"A\"\r\n\"B\"\r\n";
  const struct {
    const char* name;
    std::string mif;
    std::string mid;
    std::vector<std::string> words;
  } cases[] = {
      {"nan", head + first + "Region 1\r\n  5\r\n5 5\r\n6 5\r\n6 nan\r\n5 6\r\n5 5\r\n", rows,
       {"vertex 3: \"nan\" is not a finite number"}},
      {"cut", head + first + "Region 1\r\n  5\r\n5 5\r\n6 5\r\n", rows, {"ends after 2 of the object's 5 vertices"}},
      {"count", head + first + "Pline\r\n  x\r\n5 5\r\n6 5\r\n", rows, {"\"x\" is not a count of vertices"}},
      {"rows", head + first + "Point 5 5\r\n", "\"A\"\r\n", {"no row for it: it holds 1 row"}},
  };
  for (const auto& c : cases) {
    Write(std::string(c.name) + ".mid", c.mid);
    std::vector<std::string> words = c.words;
    words.push_back("Record 2 (at byte " + std::to_string(second) + ")");
    ExpectImportRefused(Write(std::string(c.name) + ".mif", c.mif), words);
  }
  ui.dialogs.clear();
  Write("sound.mid", rows);
  ImportWithCtrlI(Write("sound.mif", head + first + "Point 5 5\r\n"));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
  EXPECT_GT(ObjectsOnTheMap(), 0);
}

// Interchange files whose header is damaged: refused with the line at
// fault and why, nothing imported.
TEST_F(DamagedInput, ADamagedInterchangeHeaderNamesItsLine)
{
  ASSERT_TRUE(view && doc);
  const std::string version = "Version 300\r\n";
  const std::string region = "Region 1\r\n  5\r\n0 0\r\n4 0\r\n4 4\r\n0 4\r\n0 0\r\n";
  const std::string noData = version + "Columns 1\r\n  Name Char(20)\r\n" + region;
  const std::string at = std::to_string(version.size());
  const struct {
    const char* name;
    std::string mif;
    std::vector<std::string> words;
  } cases[] = {
      {"word", version + "Columns x\r\n  Name Char(20)\r\nData\r\n" + region,
       {"Line 2 (at byte " + at + ")", "\"x\" is not a count of columns"}},
      {"negative", version + "Columns -3\r\nData\r\n" + region, {"Line 2 (at byte " + at + ")", "\"-3\""}},
      {"huge", version + "Columns 99999999999999999999\r\nData\r\n", {"Line 2 (at byte " + at + ")", "count of columns"}},
      {"fewer", version + "Columns 3\r\n  Name Char(20)\r\n  Pop Integer\r\n",
       {"Line 2 (at byte " + at + ")", "ends after 2 of the 3 columns"}},
      {"nodata", noData,
       {"Line 10 (at byte " + std::to_string(noData.size() - 5) + ")", "ends without its Data line"}},
      {"empty", "", {"Line 1 (at byte 0)", "ends without its Data line"}},
  };
  for (const auto& c : cases) {
    Write(std::string(c.name) + ".mid", "\"A\"\r\n");
    ExpectImportRefused(Write(std::string(c.name) + ".mif", c.mif), c.words);
  }
}

// Shapefiles whose second record holds a vertex that cannot be a
// coordinate, or whose record header disagrees with the index: refused
// with the message that names the file and the record, nothing imported.
TEST_F(DamagedInput, ADamagedShapefileRecordIsNamedInTheMessage)
{
  ASSERT_TRUE(view && doc);
  auto shapefile = [&](const std::string& name, const std::string& second) {
    const std::string base = (dir / name).string();
    // (the program's test folder leaves PATH empty of tools)
    EXPECT_EQ(std::system(("PATH=/usr/bin:/bin; shpcreate '" + base + "' polygon && shpadd '" + base + "' 0 0 1 0 1 1 0 0 && shpadd '" +
                           base + "' " + second + " && shpadd '" + base + "' 5 5 6 5 6 6 5 5")
                              .c_str()),
              0);
    return base + ".shp";
  };
  const struct {
    std::string path;
    std::vector<std::string> words;
  } cases[] = {
      {shapefile("nan", "0 0 1 0 1 nan 0 0"), {"Record 2 (at byte 220)", "vertex 3", "not a finite number"}},
      {shapefile("far", "0 0 1e19 0 1 1 0 0"), {"Record 2 (at byte 220)", "vertex 2", "1e+19"}},
      {[&] {
         // the second record's header states a length its index does not give
         const std::string path = shapefile("length", "0 0 2 0 2 2 0 0");
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(220 + 4);
         f.write("\x00\x00\x7f\xff", 4);
         return path;
       }(),
       {"Record 2 (at byte 220)", "length"}},
  };
  for (const auto& c : cases)
    ExpectImportRefused(c.path, c.words);
  // a sound one beside them: its three areas, no message
  ui.dialogs.clear();
  ImportWithCtrlI(shapefile("sound", "0 0 2 0 2 2 0 0"));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
  EXPECT_EQ(ObjectsOnTheMap(), 3);
}

// The messages of the start-up (the fixture clears the recorder after it).
std::vector<std::string> g_startMessages;
lxtest::RecordingUi* g_recorder = nullptr;

class StartMessages : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    g_startMessages.clear();
    g_recorder = &ui;
    ui.onDialog = [] { g_startMessages.push_back(g_recorder->dialogs.back().text); };
  }
  void TearDown() override
  {
    ui.onDialog = nullptr;
    ProgramFixture::TearDown();
  }
  bool Told(const std::vector<std::string>& words)
  {
    for (const std::string& m : g_startMessages) {
      bool all = true;
      for (const std::string& w : words)
        all = all && m.find(w) != std::string::npos;
      if (all)
        return true;
    }
    return false;
  }
};

// File > Save As over a file marked read-only in a folder the user may
// write: refused and reported, the file left as it was (the same file, not
// a new one in its place).
TEST_F(DamagedInput, SaveAsOverAReadOnlyFileIsRefusedAndReported)
{
  ASSERT_TRUE(view && doc);
  const fs::path target = dir / "kept.vkm";
  lxtest::WriteFile(target, "the user's own file");
  ::chmod(target.c_str(), 0444);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  windows.files->m_askSavePath = [&](const char*) { return CString(target.c_str()); };
  ui.dialogs.clear();
  frame->SendMessage(WM_COMMAND, 57604);  // Save As
  AfxPumpMessages();
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(lxtest::ReadFile(target), "the user's own file");
  EXPECT_STRNE(doc->GetPathName(), target.c_str());
  bool told = false;
  for (const auto& d : ui.dialogs)
    told = told || d.text.find("kept.vkm") != std::string::npos;
  EXPECT_TRUE(told) << ::testing::PrintToString(ui.dialogs.size());
  ::chmod(target.c_str(), 0644);
}

// A worksheet saved by a script over a file it may not write: the call
// answers with the message the user is shown (Err.Number and its text),
// and the file stays as it was.
TEST_F(DamagedInput, AWorksheetSaveRefusedTellsTheScriptWhy)
{
  LXWksDoc* sheet = CreateWorksheetDocument();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(g_wks.engine.wksSetCell(sheet->GetSheetWindow(), 0, 0, "Oak", WKS_TEXT));
  AfxPumpMessages();
  const fs::path locked = dir / "locked.csv";
  lxtest::WriteFile(locked, "kept\n");
  ::chmod(locked.c_str(), 0444);
  IDispatch* object = GetWksAutomationObject(sheet->GetSheetWindow(), true);
  ASSERT_NE(object, nullptr);
  ui.dialogs.clear();
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(DispatchCall(object, "SaveAs", DISPATCH_METHOD, {VariantBstr(locked.string())}, &r), DISP_E_EXCEPTION);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  ASSERT_NE(info, nullptr);
  BSTR text;
  DWORD number = 0;
  info->GetDescription(&text);
  info->GetHelpContext(&number);
  info->Release();
  EXPECT_FALSE(std::string(text).empty());
  EXPECT_NE(number, 0u);
  object->Release();
  EXPECT_EQ(lxtest::ReadFile(locked), "kept\n");
  ::chmod(locked.c_str(), 0644);
}

class NegativeLogPerInch : public StartMessages {
 protected:
  void BeforeStart() override
  {
    StartMessages::BeforeStart();
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\nLogPerInch=-1\n");
  }
};

TEST_F(NegativeLogPerInch, StartsWithTheDefaultAndSaysSo)
{
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(g_logPerInch, 1000000);
  EXPECT_TRUE(Told({"LogPerInch", "-1", "1000000"})) << ::testing::PrintToString(g_startMessages);
}

// A registry store that is a link to a device is refused at once: the
// program starts with its defaults and says why.
class RegistryStoreOnADevice : public StartMessages {
 protected:
  void BeforeStart() override
  {
    StartMessages::BeforeStart();
    fs::remove(registryFile);
    fs::create_symlink("/dev/zero", registryFile);
    lxwin::RegistryReset();
  }
};

TEST_F(RegistryStoreOnADevice, StartsWithDefaultSettingsAndSaysWhy)
{
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Told({registryFile.string(), "not a regular file"})) << ::testing::PrintToString(g_startMessages);
  EXPECT_TRUE(fs::is_symlink(registryFile));  // nothing written over it
}

// Settings files that are links to a device (the user's copies, which the
// program reads before its own): each is named with the reason and the
// program starts with its defaults, writing nothing over them.
class SettingsFilesOnADevice : public StartMessages {
 protected:
  void BeforeStart() override
  {
    StartMessages::BeforeStart();
    fs::create_directories(UserData());
    for (const char* name : {"map.set", "map.ini"})
      fs::create_symlink("/dev/zero", UserData() / name);
  }
};

TEST_F(SettingsFilesOnADevice, EachIsNamedWithTheReasonAndTheProgramStarts)
{
  ASSERT_NE(frame, nullptr);
  for (const char* name : {"map.set", "map.ini"}) {
    const std::string path = (UserData() / name).string();
    EXPECT_TRUE(Told({path, "could not be read", "not a regular file"})) << name << " "
                                                                         << ::testing::PrintToString(g_startMessages);
    EXPECT_FALSE(Told({"Unable to find", path})) << ::testing::PrintToString(g_startMessages);
    EXPECT_TRUE(fs::is_symlink(UserData() / name));
  }
}

// A settings file larger than the settings limit is refused by its size.
class SettingsFileTooLarge : public StartMessages {
 protected:
  void BeforeStart() override
  {
    StartMessages::BeforeStart();
    fs::create_directories(UserData());
    const fs::path big = UserData() / "map.set";
    { std::ofstream(big) << "; a settings file\n"; }
    fs::resize_file(big, lxwin::kSettingsFileLimit + 1);  // sparse: no disk taken
  }
};

TEST_F(SettingsFileTooLarge, IsRefusedByItsSize)
{
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Told({(UserData() / "map.set").string(), "larger than 64 MB"}))
      << ::testing::PrintToString(g_startMessages);
}


}  // namespace
