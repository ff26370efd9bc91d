// The debug menu's Perform Test from the Help menu of the started program:
// the question, the projection of the bitmaps, then the map documents
// picked together in the open dialog; each one is saved as
// "Amended_<name>" beside it and the closing box names the new files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "afx/CommonDialogs.h"
#include "document/DocumentFile.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "projection/reproject/ProjectionDialogs.h"

namespace fs = std::filesystem;

namespace {

class PerformTestRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    g_app.WriteVersionedProfileInt("Settings", "ShowDebugMenu", 1);
    CurrentDocScope scope(doc, view);
    doc->m_mapFrame.coordSystem.params.type = 0;
    ASSERT_NE(CreateAreaObject(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 0.0,
                               lxtest::SquareBlock(1000, 1000, 1000), 4, nullptr, 1, nullptr, nullptr, 1),
              nullptr);
    maps = root / "maps";
    fs::create_directories(maps);
    for (const char* name : {"a.vkm", "b.vkm", "c.vkm"})
      ASSERT_TRUE(SaveDocumentFile(*doc, (maps / name).string().c_str()));
    std::ofstream(maps / "notes.txt") << "not a map";
  }
  // Help > Debug Loxmere > Perform Test with the projection dialog taken as
  // it opens and the file box answered with the names given.
  void PerformTest(const std::string& fileBox, bool* projectionAsked)
  {
    ChooseFromMenu("Help", 1329,
                   {[projectionAsked](CWnd* w) {
                      auto* d = dynamic_cast<CMapProjectionDlg*>(w);
                      ASSERT_NE(d, nullptr);
                      CString title;
                      d->GetWindowText(title);
                      EXPECT_STREQ(title, "Identify the original projection of the bitmap");
                      *projectionAsked = true;
                      d->OnOK();
                    },
                    lxtest::ChooseFile(fileBox)});
  }
  static std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }
  fs::path maps;
};

TEST_F(PerformTestRoad, EveryMapPickedTogetherIsAmendedBesideItself)
{
  bool asked = false;
  PerformTest(Quoted(maps / "a.vkm") + " " + Quoted(maps / "notes.txt") + " " + Quoted(maps / "c.vkm"), &asked);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(fs::exists(maps / "Amended_a.vkm"));
  EXPECT_TRUE(fs::exists(maps / "Amended_c.vkm"));
  EXPECT_FALSE(fs::exists(maps / "Amended_b.vkm"));  // not picked
  EXPECT_FALSE(fs::exists(maps / "Amended_notes.txt"));
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().caption, "Conversion successful");
  EXPECT_NE(ui.dialogs.back().text.find("New file name(s) starting with 'Amended_' have been created."),
            std::string::npos);
  // the amended map opens with its area
  CPlotDoc amended;
  ASSERT_TRUE(OpenDocumentFile(amended, (maps / "Amended_c.vkm").string().c_str()));
  EXPECT_EQ(amended.GetActiveLayer()->GetDisplayList()->GetCount(), 1);
}

TEST_F(PerformTestRoad, OneMapPickedAloneIsAmended)
{
  bool asked = false;
  PerformTest((maps / "b.vkm").string(), &asked);
  EXPECT_TRUE(fs::exists(maps / "Amended_b.vkm"));
  EXPECT_FALSE(fs::exists(maps / "Amended_a.vkm"));
}

TEST_F(PerformTestRoad, AMapGoneBeforeItsTurnStopsTheBatchWithoutTheSuccessBox)
{
  fs::remove(maps / "b.vkm");
  bool asked = false;
  PerformTest(Quoted(maps / "a.vkm") + " " + Quoted(maps / "b.vkm") + " " + Quoted(maps / "c.vkm"), &asked);
  EXPECT_TRUE(fs::exists(maps / "Amended_a.vkm"));
  EXPECT_FALSE(fs::exists(maps / "Amended_c.vkm"));
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Unable to find"), std::string::npos) << ui.dialogs.back().text;
  for (const auto& d : ui.dialogs)
    EXPECT_NE(d.caption, "Conversion successful");
}

}  // namespace
