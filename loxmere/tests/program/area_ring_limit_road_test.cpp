// An area of more rings than an area can hold, in an interchange file
// imported with Ctrl+I: the program says so, skips that object and imports
// the rest of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/SplashWindow.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "tests/program/program_fixture.h"

namespace {

class AreaRingLimit : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override { SetProgramFolderForLoader(LX_PROGRAM_DIR); }
  void TearDown() override
  {
    SetImportFileDialog(nullptr);
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
  void ImportWithCtrlI(const std::string& path)
  {
    SetImportFileDialog([path](const char*, const std::string&, const char*) {
      return std::vector<std::string>{path};
    });
    CSplashWnd::HideSplash();  // a key while it shows only hides it
    view->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(view, 'I', TRUE, FALSE);
    AfxPumpMessages();
  }
  // The areas on the map with the primary IDs they were given.
  std::vector<std::string> AreaIds()
  {
    std::vector<std::string> ids;
    for (POSITION p = doc->m_layers.GetHeadPosition(); p;) {
      CDisplayList* list = doc->m_layers.GetNextLayer(p)->GetDisplayList();
      for (POSITION q = list->GetHeadPosition(); q;)
        if (DisplayObject* o = list->GetNextObject(q); o->m_kind == DOK_AREA)
          ids.push_back(o->GetPIDLabel() ? o->GetPIDLabel()->m_text.GetString() : "");
    }
    return ids;
  }
};

// A region of 65535 rings is the most an area holds; one ring more is
// refused with 5058 and the squares before and after it are imported.
TEST_F(AreaRingLimit, AnAreaOfTooManyRingsIsSkippedWithItsMessage)
{
  ASSERT_TRUE(view && doc);
  auto square = [](int x) {
    const std::string a = std::to_string(x), b = std::to_string(x + 4);
    return "Region 1\r\n  5\r\n" + a + " 0\r\n" + b + " 0\r\n" + b + " 4\r\n" + a + " 4\r\n" + a + " 0\r\n";
  };
  // a region of empty rings but one: as many rings as the count says
  auto rings = [&](int count) {
    std::string text = "Region " + std::to_string(count) + "\r\n";
    for (int i = 1; i < count; ++i)
      text += "0\r\n";
    return text + "  5\r\n10 10\r\n14 10\r\n14 14\r\n10 14\r\n10 10\r\n";
  };
  const std::string mif = "Version 300\r\nDelimiter \",\"\r\nColumns 1\r\n  Name Char(20)\r\nData\r\n" + square(0) +
                          rings(65536) + square(20) + rings(65535);
  const std::filesystem::path base = dir / "rings";
  std::ofstream(base.string() + ".mid", std::ios::binary) << "\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n";
  std::ofstream(base.string() + ".mif", std::ios::binary) << mif;
  ui.dialogs.clear();
  ImportWithCtrlI(base.string() + ".mif");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Too many polygons in a single area");
  EXPECT_EQ(AreaIds(), (std::vector<std::string>{"A", "C", "D"}));
}

}  // namespace
