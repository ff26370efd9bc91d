// The Object Manager while File > Open reads another map: it holds its
// updates while the map's layers are read (a refresh asked for meanwhile
// leaves it on the map it shows, with that map's rows), follows the
// documents again once the map is read, and also after a map that cannot
// be read to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/ObjectManagerBar.h"
#include "thematic/MapTypeData.h"
#include "states_fixture.h"

namespace {

namespace fs = std::filesystem;

using ObjectManagerLoadRoad = lxtest::StatesOwnDataFixture;

TEST_F(ObjectManagerLoadRoad, ThePaneWaitsWhileAMapsLayersAreReadAndFollowsAfter)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  const fs::path shown = dir / "farms.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(shown.string())});
  ASSERT_TRUE(fs::exists(shown));
  const fs::path other = dir / "other.vkm";
  fs::copy_file(shown, other);
  if (!frame->Pane(PaneObject).IsVisible())
    ChooseFromMenu("View", 1040);
  ASSERT_TRUE(frame->Pane(PaneObject).IsVisible());
  CObjectManagerBar* pane = CObjectManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  pane->Refresh(true);
  AfxPumpMessages();
  CPlotDoc* first = doc;
  ASSERT_EQ(pane->GetAttachedDocument(), first);
  const int rows = pane->List().GetRowCount();
  ASSERT_GT(rows, 50);

  // The data file gone: the question for it comes while the layers of the
  // other map are read. A refresh of the panes asked for then (as every
  // command asks after changing objects) leaves the pane as it was.
  fs::rename(dataFile, dir / "data" / "moved.csv");
  struct Seen {
    bool asked = false;
    bool following = true;
    bool held = false;
    CPlotDoc* attached = nullptr;
    int rows = -1;
  } seen;
  AfxQueueModalAction(lxtest::ChooseFile(other.string()));
  AfxQueueModalAction([&](CWnd* w) {
    seen.asked = true;
    seen.following = pane->UpdatesEnabled();
    seen.held = ObjectManagerUpdateLock::IsHeld();
    frame->RefreshPanes(true, 0);
    seen.attached = pane->GetAttachedDocument();
    seen.rows = pane->List().GetRowCount();
    if (auto* d = dynamic_cast<CDialog*>(w))
      d->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57601));
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_TRUE(seen.asked) << "no question for the data file";
  EXPECT_FALSE(seen.following) << "the pane followed a map half read";
  EXPECT_TRUE(seen.held);
  EXPECT_EQ(seen.attached, first);
  EXPECT_EQ(seen.rows, rows);

  auto* opened = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, first);
  ASSERT_EQ(fs::path(opened->GetPathName().GetString()), other) << "the map did not open";
  EXPECT_TRUE(pane->UpdatesEnabled());
  EXPECT_FALSE(ObjectManagerUpdateLock::IsHeld());
  EXPECT_EQ(pane->GetAttachedDocument(), opened);
  EXPECT_EQ(pane->List().GetRowCount(), rows) << "the map read lists its objects";

  // A copy cut short inside its layers, opened over the first map's window:
  // the map is refused, and the pane still lists the first map and follows
  // the documents as before.
  ASSERT_NE(first->GetFirstViewPosition(), nullptr);
  ChooseFromMenu("File", 57602);
  const fs::path cut = dir / "cut.vkm";
  fs::copy_file(other, cut);
  fs::resize_file(cut, fs::file_size(cut) * 2 / 3);
  POSITION position = first->GetFirstViewPosition();
  auto* firstView = dynamic_cast<CPlotView*>(first->GetNextView(position));
  ASSERT_NE(firstView, nullptr);
  ASSERT_EQ(frame->GetActiveDocument(), first);
  pane->Refresh(true);
  ASSERT_EQ(pane->GetAttachedDocument(), first);
  ui.dialogs.clear();
  AfxQueueModalAction(lxtest::ChooseFile(cut.string()));
  for (int i = 0; i < 4; ++i)
    AfxQueueModalAction([](CWnd* w) {
      if (auto* d = dynamic_cast<CDialog*>(w))
        d->EndDialog(IDCANCEL);
    });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57601));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(frame->GetActiveDocument(), first) << "the cut map opened";
  EXPECT_FALSE(ui.dialogs.empty()) << "the cut map was not reported";
  EXPECT_TRUE(pane->UpdatesEnabled()) << "the pane kept waiting after the failed read";
  EXPECT_FALSE(ObjectManagerUpdateLock::IsHeld());
  EXPECT_EQ(pane->GetAttachedDocument(), first);
  EXPECT_EQ(pane->List().GetRowCount(), rows);
}

}  // namespace
