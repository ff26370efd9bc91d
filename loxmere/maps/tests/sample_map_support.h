// The sample map of scripts/run for tests: scripts/make-sample-map drives
// the program off screen and saves the document into the test's folder
// (path), ready to be read back with the hatch map and the worksheet links
// installed. The test program links the worksheet engine (EngineEnvironment).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "data/tests/import_test_support.h"
#include "link/WorksheetLinks.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "resources/dialogs/ProgramDialogs.h"

namespace lxtest {

class SampleMapFixture : public ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    InstallWorksheetValueSources();
    RegisterHatchMap();
    path = (dir / "us_states.vkm").string();
    const std::string command = "LX_BUILD_DIR=" + Quoted(LX_BUILD_DIR) + " " +
                                Quoted(LX_SOURCE_DIR "/scripts/make-sample-map") + " " + Quoted(path) +
                                " > " + Quoted((dir / "make.log").string()) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Log("make.log");
  }
  void TearDown() override
  {
    SetLayerValueSourceFactory(nullptr);
    SetLayerColumnsHook(nullptr);
    ImportFixture::TearDown();
  }
  std::string Log(const char* name) const
  {
    std::ifstream in(dir / name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string Quoted(const std::string& s) { return "'" + s + "'"; }

  std::string path;
};

}  // namespace lxtest
