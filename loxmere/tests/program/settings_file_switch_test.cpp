// "loxmere /set mine": the default settings of the run come from mine.set
// (".set" added to a name without extension) instead of map.set, and the
// settings the program changes are written back to mine.set at exit; the
// program's map.set stays as it was. The update check's mark and the
// values the end of a run writes to the profile.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "program_fixture.h"
#include "shell/DefaultSettings.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

int Setting(int index)
{
  int32_t value = -1;
  GetDefSetInt(index, -1, value, DSCHECK_ANY, 0, 0);
  return value;
}

class SettingsFileSwitch : public lxtest::ProgramFixture {
 protected:
  std::vector<std::string> Arguments() const override { return {"/set", (root / "mine").string()}; }
  void BeforeStart() override
  {
    const fs::path shipped = fs::path(LX_SOURCE_DIR) / "loxmere" / "resources" / "data" / "map.set";
    fs::copy_file(shipped, programDir / "map.set", fs::copy_options::overwrite_existing);
    std::string text = Read(shipped);
    const std::string curve = "swCurve* = ; curve";
    ASSERT_NE(text.find(curve), std::string::npos);
    text.replace(text.find(curve), curve.size(), "swCurve* = 0 ; curve");
    lxtest::WriteFile(root / "mine.set", text);
  }
};

TEST_F(SettingsFileSwitch, TheNamedFileGivesTheSettingsAndTakesTheChangesAtExit)
{
  ASSERT_NE(GetCurrentSettingsFile(), nullptr);
  EXPECT_EQ(fs::path(GetCurrentSettingsFile()), root / "mine.set");
  EXPECT_EQ(Setting(DS_swCurve), 0) << "the value of mine.set";
  const std::string programCopy = Read(programDir / "map.set");
  // View > Show Objects, Clear All: the shown kinds are settings the
  // program writes back
  AfxQueueModalAction([](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(120, BN_CLICKED), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1034));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(Setting(DS_swArea), 0);
  // the program ends
  windows.files->DiscardAll();
  doc = nullptr;
  view = nullptr;
  g_app.ExitInstance();
  frame = nullptr;
  const std::string mine = Read(root / "mine.set");
  EXPECT_NE(mine.find("swArea* = 0"), std::string::npos) << mine.substr(0, 400);
  EXPECT_EQ(Read(programDir / "map.set"), programCopy);
}

}  // namespace

namespace {

// The profile values of the run: the update check marks itself at the
// start (CheckUpdate 1) and the end clears it again; Backup, PartialSel
// and ShowThemeOfHiddenObj are written back at exit.
class RunProfileValues : public lxtest::ProgramFixture {};

TEST_F(RunProfileValues, TheStartMarksTheUpdateCheckAndTheEndWritesTheRunsValues)
{
  const char* key = "Software\\Veltmark\\Loxmere\\7\\Settings";
  EXPECT_EQ(RegistryDword(key, "CheckUpdate").value_or(99), 1u);
  for (const char* name : {"Backup", "PartialSel", "ShowThemeOfHiddenObj"})
    EXPECT_FALSE(RegistryDword(key, name).has_value()) << name << " is written at exit only";
  windows.files->DiscardAll();
  doc = nullptr;
  view = nullptr;
  g_app.ExitInstance();
  frame = nullptr;
  EXPECT_EQ(RegistryDword(key, "CheckUpdate").value_or(99), 0u);
  for (const char* name : {"Backup", "PartialSel", "ShowThemeOfHiddenObj"})
    EXPECT_EQ(RegistryDword(key, name).value_or(99), 0u) << name;
}

}  // namespace
