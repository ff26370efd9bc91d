// Merging map documents built in the test: an empty source, an empty
// target taking the source's frame, the active and graticule layers, the
// questions, undo, and a failed merge leaving the target as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Undo.h"
#include "core/Globals.h"
#include "document/MergeDocument.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Area.h"

namespace {

// Merges small source documents into the fixture's document and checks layers, frame, active
// layer, graticule, questions and undo. MakeSource builds a source with one square per layer and a
// frame of its own, and MakeTargetContent gives the target an object and a frame so that it no
// longer counts as empty. Merge wraps the call in an undo scope and returns 1 for done, 0 for
// failed and -1 for a merge the user declined. The projection service is a global hook: SetUp puts
// in a stub that reports success, single tests replace it, and TearDown restores the original.
class MergeTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // The hooks are copied before the stub goes in, as they are shared by the whole program and
    // must be put back afterwards.
    hooks = GetMergeProjectionHooks();
    // Appended copies are placed by the reprojection library (its own
    // tests); here they stay where they are.
    GetMergeProjectionHooks().projectCopies = [](CPlotDoc*, const std::vector<PlotLayer*>&, const CPlotDoc&,
                                                 CDatumConverter*, const GRECT*, bool*) { return true; };
  }
  void TearDown() override
  {
    GetMergeProjectionHooks() = hooks;
    // A test that stops halfway may leave this set, so it is reset here and not only in the test.
    g_nonInteractive = 0;
    // The sources go before the fixture takes down what it set up in its own SetUp.
    sources.clear();
    DocFixture::TearDown();
  }
  // A source of n layers, each holding one square, with a frame of its own.
  CPlotDoc* MakeSource(int layers, int projection)
  {
    // The fixture owns the sources. They are held by pointer, so the returned address stays valid
    // when the vector grows, until TearDown.
    sources.push_back(std::make_unique<CPlotDoc>());
    CPlotDoc* s = sources.back().get();
    // The source is the current document only while its layers are filled; the scope ends when
    // this function returns.
    CurrentDocScope current(s, nullptr);
    s->m_layers.DeleteAllLayers();
    for (int i = 0; i < layers; ++i) {
      PlotLayer* l = s->m_layers.AddLayer(("Source " + std::to_string(i + 1)).c_str(), i == 0);
      // The squares are shifted from layer to layer, for instance to (1000, 2000) in the second,
      // so mixed-up layers would show in the vertices.
      AddSquare(l->GetDisplayList(), 1000 * i, 2000 * i, 500);
    }
    s->m_pageOrigin = GPOINT{-123, 456};
    s->m_mapOrigin = GPOINT{10, 20};
    s->m_mapToPageScale = GPOINT{3.5, -3.5};
    s->m_mapScaleDenominator = 250000;
    s->m_mapFrame.flags = MFF_PLACED;
    s->m_mapFrame.pageMapRect = GRECT{-4000, -3000, 4000, 3000};
    s->m_mapFrame.mapRect = GRECT{10, 20, 30, 5};
    // A type of -1 means that the document has no known coordinate system.
    s->m_mapFrame.coordSystem.params.type = projection;
    // The number in the title is the count of sources so far, which lets a test find "source1" in
    // a question.
    s->SetTitle(("source" + std::to_string(sources.size())).c_str());
    return s;
  }
  PlotLayer* Layer(int i)
  {
    POSITION pos = Layers().GetHeadPosition();
    PlotLayer* l = nullptr;
    // The index starts at zero. An index past the end gives the last layer, not null; null comes
    // only from an empty list.
    for (int k = 0; k <= i && pos; ++k)
      l = Layers().GetNextLayer(pos);
    return l;
  }
  int Merge(CPlotDoc* s, bool append)
  {
    CUndoScope undo(7359);
    int r = doc->MergeDocument(s, append);
    // Only 0 ends the scope as failed; the declined merge with -1 ends it the same way as a
    // successful one.
    undo.End(r != 0);
    return r;
  }
  // The target with one layer of one square and a coordinate system.
  void MakeTargetContent(int projection)
  {
    AddSquare(Layers().GetFirstLayer()->GetDisplayList(), 0, 0, 300);
    doc->m_mapFrame.flags = MFF_PLACED;
    doc->m_mapFrame.coordSystem.params.type = projection;
    doc->m_mapFrame.pageMapRect = GRECT{-1000, -1000, 1000, 1000};
    doc->m_mapFrame.mapRect = GRECT{0, 10, 10, 0};
  }

  std::vector<std::unique_ptr<CPlotDoc>> sources;
  MergeProjectionHooks hooks;
};

TEST_F(MergeTest, ASourceWithoutObjectsChangesNothing)
{
  // This source has no squares, so there is nothing to copy; the merge still returns 1.
  sources.push_back(std::make_unique<CPlotDoc>());
  const int layers = Layers().GetCount();
  EXPECT_EQ(doc->MergeDocument(sources.back().get(), true), 1);
  EXPECT_EQ(Layers().GetCount(), layers);
}

TEST_F(MergeTest, AnEmptyTargetBecomesAFrameCopy)
{
  CPlotDoc* s = MakeSource(2, 0);
  // An unusual value, to show that the graticule settings come over with the rest of the frame.
  s->m_mapFrame.graticule.Lon.Start = -7;
  const int before = Layers().GetCount();
  ASSERT_EQ(Merge(s, true), 1);
  // The source's layers are added after those the target already has, even though it holds no
  // objects.
  EXPECT_EQ(Layers().GetCount(), before + 2);
  EXPECT_EQ(doc->m_pageOrigin.x, -123);
  EXPECT_EQ(doc->m_mapOrigin.y, 20);
  EXPECT_EQ(doc->m_mapToPageScale.x, 3.5);
  EXPECT_EQ(doc->m_mapScaleDenominator, 250000);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.right, 4000);
  EXPECT_EQ(doc->m_mapFrame.mapRect.top, 20);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  EXPECT_EQ(doc->m_mapFrame.graticule.Lon.Start, -7);
  // The coordinates are copied as they are.
  auto* a = static_cast<DL_Area*>(Layer(before + 1)->GetDisplayList()->GetObjectAt(
      Layer(before + 1)->GetDisplayList()->GetHeadPosition()));
  auto* b = static_cast<DL_Area*>(s->m_layers.GetLastLayer()->GetDisplayList()->GetObjectAt(
      s->m_layers.GetLastLayer()->GetDisplayList()->GetHeadPosition()));
  // The counts are asserted first because the loop indexes both vertex arrays by the first one's
  // count.
  ASSERT_EQ(a->m_nVertices, b->m_nVertices);
  for (int i = 0; i < a->m_nVertices; ++i) {
    EXPECT_EQ(a->m_pVertices[i].x, b->m_pVertices[i].x);
    EXPECT_EQ(a->m_pVertices[i].y, b->m_pVertices[i].y);
  }
  // With indexes from zero, the old layer count is the index of the first added layer.
  EXPECT_EQ(Layer(before)->GetName(), "Source 1");
}

TEST_F(MergeTest, TheActiveLayerFollowsTheSourceAndUndoBringsItBack)
{
  CPlotDoc* s = MakeSource(3, -1);
  // The last layer is made active so that the target has to follow the source's choice and not
  // simply take the first copy.
  s->m_layers.SetActiveLayer(s->m_layers.GetLastLayer());
  MakeTargetContent(-1);
  PlotLayer* wasActive = Layers().GetActiveLayer();
  const int before = Layers().GetCount();
  ASSERT_EQ(Merge(s, true), 1);
  ASSERT_EQ(Layers().GetCount(), before + 3);
  EXPECT_EQ(Layers().GetActiveLayer(), Layers().GetLastLayer());
  EXPECT_EQ(Layers().GetActiveLayer()->GetName(), "Source 3");
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Layers().GetCount(), before);
  // Undo has to bring back the same layer object, not one with equal contents.
  EXPECT_EQ(Layers().GetActiveLayer(), wasActive);
}

TEST_F(MergeTest, TwoGraticulesGiveOneWithTheWiderRanges)
{
  MakeTargetContent(0);
  doc->m_mapFrame.graticule.Flags = 1;
  doc->m_mapFrame.graticule.Lon.Start = -100;
  doc->m_mapFrame.graticule.Lon.End = -80;
  doc->m_mapFrame.graticule.Lon.Increment = 5;
  Layers().SetGraticuleLayerRef(Layers().GetFirstLayer());
  CPlotDoc* s = MakeSource(2, 0);
  s->m_mapFrame.graticule.Flags = 2;
  s->m_mapFrame.graticule.Lon.Start = -120;
  s->m_mapFrame.graticule.Lon.End = -90;
  s->m_mapFrame.graticule.Lon.Increment = 2;
  s->m_layers.SetGraticuleLayerRef(s->m_layers.GetLastLayer());
  ASSERT_EQ(Merge(s, true), 1);
  // The target's own graticule layer stays the only one; the source's reference is not taken over.
  EXPECT_EQ(Layers().GetGraticuleLayer(), Layers().GetFirstLayer());
  const GraticuleAxis& lon = doc->m_mapFrame.graticule.Lon;
  // The range spans both: the smaller start of -100 and -120, and the larger end of -80 and -90.
  // The increment and the low two flag bits end up with the source's values.
  EXPECT_EQ(lon.Start, -120);
  EXPECT_EQ(lon.End, -80);
  EXPECT_EQ(lon.Increment, 2);
  EXPECT_EQ(doc->m_mapFrame.graticule.Flags & 3, 2);
}

TEST_F(MergeTest, KnownAndUnknownSystemsAskOncePerSource)
{
  MakeTargetContent(0);
  CPlotDoc* s1 = MakeSource(1, -1);
  CPlotDoc* s2 = MakeSource(1, -1);
  ui.answer = 2;  // No
  EXPECT_EQ(Merge(s1, true), -1);
  // Asserted before the first dialog is read, which would not exist if no question had been asked.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("with source1"), std::string::npos) << ui.dialogs[0].text;
  ui.answer = 1;  // Yes
  // The refusal given for the first source is not remembered, so the second one asks again.
  EXPECT_EQ(Merge(s2, true), 1);
  EXPECT_EQ(ui.dialogs.size(), 2u);
  // Under automation nothing is asked.
  g_nonInteractive = 1;
  CPlotDoc* s3 = MakeSource(1, -1);
  EXPECT_EQ(Merge(s3, true), 1);
  EXPECT_EQ(ui.dialogs.size(), 2u);
  // Two documents without systems merge without a question.
  g_nonInteractive = 0;
  doc->m_mapFrame.coordSystem.params.type = -1;
  EXPECT_EQ(Merge(MakeSource(1, -1), true), 1);
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(MergeTest, AFailedProjectionLeavesTheTargetAsItWas)
{
  MakeTargetContent(0);
  GetMergeProjectionHooks().projectCopies = [](CPlotDoc*, const std::vector<PlotLayer*>&, const CPlotDoc&,
                                               CDatumConverter*, const GRECT*, bool*) { return false; };
  CPlotDoc* s = MakeSource(2, kProjUTM);
  s->m_layers.SetActiveLayer(s->m_layers.GetLastLayer());
  // Names, active layer and map rectangle are noted before the merge, so they can be compared
  // after it fails.
  const std::vector<std::string> names = Names();
  PlotLayer* active = Layers().GetActiveLayer();
  const GRECT mapRect = doc->m_mapFrame.mapRect;
  EXPECT_EQ(Merge(s, true), 0);
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(Layers().GetActiveLayer(), active);
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, mapRect.left);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  // Without a projection service the copies are not made at all.
  GetMergeProjectionHooks().projectCopies = nullptr;
  EXPECT_EQ(Merge(s, true), 0);
  EXPECT_EQ(Names(), names);
}

TEST_F(MergeTest, TheProjectionServiceGetsTheCopies)
{
  MakeTargetContent(0);
  // A static can be used in a lambda without capturing it. It is set to zero separately because
  // its own initialisation happens only once per program run.
  static int seen;
  seen = 0;
  GetMergeProjectionHooks().projectCopies = [](CPlotDoc*, const std::vector<PlotLayer*>& copies,
                                               const CPlotDoc& source, CDatumConverter*, const GRECT*, bool*) {
    // Packs two facts into one number: two copies from a UTM source give 200 + kProjUTM, one copy
    // from a source without a system gives 100 - 1 = 99.
    seen = static_cast<int>(copies.size()) * 100 + source.m_mapFrame.coordSystem.params.type;
    return true;
  };
  CPlotDoc* s = MakeSource(2, kProjUTM);
  EXPECT_EQ(Merge(s, true), 1);
  EXPECT_EQ(seen, 200 + kProjUTM);
  // Without append the copies keep their page coordinates.
  seen = 0;
  EXPECT_EQ(Merge(MakeSource(1, kProjUTM), false), 1);
  // Still zero, so the service was not called.
  EXPECT_EQ(seen, 0);
  // In one system, in none, and with one system known and one not,
  // appended copies are placed by the service too.
  EXPECT_EQ(Merge(MakeSource(3, 0), true), 1);
  EXPECT_EQ(seen, 300);
  doc->m_mapFrame.coordSystem.params.type = -1;
  seen = 0;
  EXPECT_EQ(Merge(MakeSource(1, -1), true), 1);
  EXPECT_EQ(seen, 100 - 1);
  seen = 0;
  // One system is known and the other is not, so the merge asks first and needs a Yes to reach the
  // service.
  ui.answer = 1;  // Yes
  EXPECT_EQ(Merge(MakeSource(1, kProjUTM), true), 1);
  EXPECT_EQ(seen, 100 + kProjUTM);
}

}  // namespace
