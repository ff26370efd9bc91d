// Maps of every older file family and version opened with File > Open: the
// map opens with its two layers and every kind of object of the first (the
// questions for the old machine's data files cancelled, the layers are base
// maps whose legends are gone), nothing is
// reported, and File > Save As writes it as a current map that opens again
// with the same layers and objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

class OldMapsRoad : public lxtest::ProgramFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override
  {
    if (access("/usr/bin/python3", X_OK) != 0)
      GTEST_SKIP() << "no /usr/bin/python3";
    ProgramFixture::SetUp();
  }
  // File > Open of the path from the first map's window, each question on
  // the way cancelled; the map opened (null when none did).
  CPlotDoc* Open(const fs::path& path)
  {
    const size_t maps = windows.files->Documents().size();
    AfxQueueModalAction(lxtest::ChooseFile(path.string()));
    for (int i = 0; i < 8; ++i)
      AfxQueueModalAction([](CWnd* w) {
        if (auto* d = dynamic_cast<CDialog*>(w))
          d->EndDialog(IDCANCEL);
      });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57601));
    AfxPumpMessages();
    AfxClearModalActions();
    if (windows.files->Documents().size() != maps + 1)
      return nullptr;
    return dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  }
  // Per layer: its name and how many objects of each kind it holds.
  static std::vector<std::pair<std::string, std::map<int, int>>> Contents(CPlotDoc* d)
  {
    std::vector<std::pair<std::string, std::map<int, int>>> out;
    for (POSITION lp = d->m_layers.GetHeadPosition(); lp;) {
      PlotLayer* l = d->m_layers.GetNextLayer(lp);
      std::map<int, int> kinds;
      CDisplayList* list = l->GetDisplayList();
      for (POSITION p = list->GetHeadPosition(); p;)
        ++kinds[list->GetNextObject(p)->m_kind];
      out.emplace_back(l->GetName().GetString(), kinds);
    }
    return out;
  }
};

TEST_P(OldMapsRoad, OpensWithItsLayersAndObjectsAndComesBackFromItsCurrentForm)
{
  const int version = GetParam();
  const std::string cmd = "/usr/bin/python3 " + std::string(LX_SOURCE_DIR) +
                          "/loxmere/document/tests/data/make_old_docs.py " + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ui.dialogs.clear();
  CPlotDoc* old = Open(dir / ("old" + std::to_string(version) + ".vkm"));
  ASSERT_NE(old, nullptr) << (ui.dialogs.empty() ? "" : ui.dialogs.back().text);
  for (const auto& d : ui.dialogs)
    ADD_FAILURE() << "reported: " << d.text;
  const bool familyA = version < 10000;
  const auto contents = Contents(old);
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[0].first, familyA ? "Old areas" : "Counties");
  EXPECT_EQ(contents[1].first, familyA ? "Old pies" : "Pies");
  std::map<int, int> kinds = contents[0].second;
  EXPECT_EQ(kinds[DOK_AREA], familyA ? 1 : 2);
  for (int kind : {int(DOK_CURVE), int(DOK_POINT), int(DOK_BITMAP), int(DOK_METAFILE), int(DOK_PID)})
    EXPECT_EQ(kinds[kind], 1) << kind;
  for (int kind = DOK_RECT; kind <= DOK_CIRCLE; ++kind)
    EXPECT_EQ(kinds[kind], 1) << kind;
  if (!familyA) {
    EXPECT_EQ(kinds[DOK_SCALE], 1);
  }
  // the hatch map cannot be made again without the old machine's data file:
  // the layer is a base map with its objects, its legend gone
  EXPECT_EQ(kinds[DOK_LEGEND], 0);
  EXPECT_EQ(old->m_layers.GetFirstLayer()->GetMapType(), MAP_BASE);
  EXPECT_EQ(old->GetActiveLayer(), old->m_layers.GetLastLayer()) << "the second layer is the active one";
  EXPECT_EQ(old->GetFileVersion(), 255u) << "converted from an older family";
  EXPECT_FALSE(old->IsModified());

  // File > Save As a current map, File > Close, File > Open
  const fs::path saved = dir / ("current" + std::to_string(version) + ".vkm");
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(saved.string())});
  ASSERT_TRUE(fs::exists(saved));
  ChooseFromMenu("File", 57602);
  ui.dialogs.clear();
  CPlotDoc* again = Open(saved);
  ASSERT_NE(again, nullptr) << (ui.dialogs.empty() ? "" : ui.dialogs.back().text);
  EXPECT_EQ(again->GetFileVersion(), 704u);
  EXPECT_EQ(Contents(again), contents);
  EXPECT_FALSE(again->IsModified());
}

// The same maps cut short in the middle: the reading fails with a message,
// and no map opens.
TEST_P(OldMapsRoad, ACutFileIsReportedAndNothingOpens)
{
  const int version = GetParam();
  const std::string cmd = "/usr/bin/python3 " + std::string(LX_SOURCE_DIR) +
                          "/loxmere/document/tests/data/make_old_docs.py " + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const fs::path path = dir / ("old" + std::to_string(version) + ".vkm");
  const auto size = fs::file_size(path);
  ASSERT_GT(size, 200u);
  fs::resize_file(path, size / 2);
  const size_t maps = windows.files->Documents().size();
  ui.dialogs.clear();
  EXPECT_EQ(Open(path), nullptr);
  EXPECT_EQ(windows.files->Documents().size(), maps);
  EXPECT_EQ(ui.dialogs.size(), 1u) << "the failure is reported once";
}

INSTANTIATE_TEST_SUITE_P(Versions, OldMapsRoad, ::testing::Values(791, 2352, 4135, 10640, 10641, 16697),
                         [](const ::testing::TestParamInfo<int>& info) { return "V" + std::to_string(info.param); });

}  // namespace
