// A view's drawing thread and the interface thread at once: the hatch
// dialog's Apply replaces the layer's record (and Undo swaps it back) 500
// times while another thread keeps drawing the layer's map type. Run under
// ThreadSanitizer it must report nothing (nor may the worksheet engine, which
// answers the interface thread only, be asked from the drawing thread); run
// plainly, every picture the drawing thread made shows Texas in one of the
// fills a record gave it: its value came from what the interface thread read.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/states_fixture.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

class RecordThreads : public maptest::SampleStates {
 protected:
  void SetUp() override
  {
    SampleStates::SetUp();
    RegisterHatchMap();
    LinkSampleData();
    g_nonInteractive = 1;
  }
};

TEST_F(RecordThreads, ApplyReplacingTheRecordWhileAViewDraws)
{
  // The first map, made by the dialog's Apply without its window.
  {
    CHatchMapDlg dialog(layer, &doc->GetFillPatternTable(), nullptr);
    ASSERT_EQ(dialog.InitFromLayer(false, 0, 2, 5, 0, 0), 1);
    dialog.BeginUndoStep();
    dialog.RecordClassesForUndo();
    ASSERT_TRUE(dialog.Apply());
    EndUndo(true);
  }
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  const RECT e = layer->GetExtent();
  ASSERT_NE(State("TX"), nullptr);
  const POINT texas = PixelOf("TX", e, 200, 125);

  {
    // the same picture drawn here first: Texas has its class's fill
    std::unique_ptr<CDibGDC> dc = PictureContext(e, 200, 125);
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    ASSERT_TRUE(doc->Draw(dc.get(), &all, false));
    auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(dc->GetDibPixel(texas.x, texas.y), rec->Classes()[4].fill.fgColor);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> pictures{0};
  std::set<COLORREF> seen;
  std::thread drawing([&] {
    std::unique_ptr<CDibGDC> dc = PictureContext(e, 200, 125);
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    while (!stop.load()) {
      dc->FillDib(RGB(255, 255, 255));
      doc->Draw(dc.get(), &all, false);
      seen.insert(dc->GetDibPixel(texas.x, texas.y));
      pictures.fetch_add(1);
    }
  });
  // 500 rounds: Apply a record whose classes have fills of their own, and
  // every third round Undo it again.
  std::set<COLORREF> possible;
  {
    auto* first = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < first->GetClassCount(); ++i)
      possible.insert(first->Classes()[i].fill.fgColor);
  }
  for (int round = 0; round < 500; ++round) {
    CHatchMapDlg dialog(layer, &doc->GetFillPatternTable(), nullptr);
    ASSERT_EQ(dialog.InitFromLayer(false, 0, 2, 5, 0, 0), 1) << round;
    HatchMapData* edit = dialog.GetEditCopy();
    for (int i = 0; i < edit->GetClassCount(); ++i) {
      edit->Classes()[i].fill.fgColor = RGB(round % 250, 40 * i, 100);
      possible.insert(edit->Classes()[i].fill.fgColor);
    }
    dialog.BeginUndoStep();
    dialog.RecordClassesForUndo();
    ASSERT_TRUE(dialog.Apply()) << round;
    EndUndo(true);
    if (round % 3 == 2) {
      ASSERT_TRUE(UndoLastTransaction()) << round;
    }
  }
  // the drawing thread has drawn a few pictures meanwhile
  while (pictures.load() < 3)
    std::this_thread::yield();
  stop.store(true);
  drawing.join();
  EXPECT_GE(pictures.load(), 3);
  for (COLORREF c : seen)
    EXPECT_EQ(possible.count(c), 1u) << std::hex << c << " of " << seen.size() << " colours in " << std::dec
                                     << pictures.load() << " pictures";
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
}

}  // namespace
