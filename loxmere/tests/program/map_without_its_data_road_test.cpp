// A thematic map opened while its data file is not where it was saved: the
// question for the file cancelled, the map still opens, the layer kept as a
// base map with all its objects; with the file back in its place the map
// opens whole again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "thematic/MapTypeData.h"
#include "states_fixture.h"

namespace {

namespace fs = std::filesystem;

class MapWithoutItsDataRoad : public lxtest::StatesOwnDataFixture {
 protected:
  // File > Open of the map, every question on the way cancelled: the map
  // opened becomes the fixture's document, its active layer the layer.
  void OpenCancellingQuestions(const fs::path& path, int* asked)
  {
    AfxQueueModalAction(lxtest::ChooseFile(path.string()));
    for (int i = 0; i < 6; ++i)
      AfxQueueModalAction([asked](CWnd* w) {
        ++*asked;
        if (auto* d = dynamic_cast<CDialog*>(w))
          d->EndDialog(IDCANCEL);
      });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57601));
    AfxPumpMessages();
    AfxClearModalActions();
    doc = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(fs::path(doc->GetPathName().GetString()), path) << "the map did not open";
    POSITION first = doc->GetFirstViewPosition();
    view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
  }
};

TEST_F(MapWithoutItsDataRoad, AMapWhoseDataFileIsGoneOpensAsABaseMapWithItsObjects)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  const int objects = layer->GetDisplayList()->GetCount();
  ASSERT_GT(objects, 50);
  const fs::path path = dir / "farms.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(path.string())});
  ASSERT_TRUE(fs::exists(path));
  ChooseFromMenu("File", 57602);
  layer = nullptr;
  const fs::path away = dir / "data" / "moved.csv";
  fs::rename(dataFile, away);

  int asked = 0;
  ui.dialogs.clear();
  OpenCancellingQuestions(path, &asked);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(asked, 1) << "one question for the data file";
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->GetMapTypeData(), nullptr);
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), objects);
  for (const auto& d : ui.dialogs)
    EXPECT_EQ(d.text.find("Internal Error"), std::string::npos) << d.text;

  // the data file back where it was: the map opens whole, asking nothing
  ChooseFromMenu("File", 57602);
  layer = nullptr;
  fs::rename(away, dataFile);
  asked = 0;
  OpenCancellingQuestions(path, &asked);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
  ASSERT_NE(layer->GetMapTypeData(), nullptr);
  EXPECT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), objects);
}

}  // namespace
