// Edit > Paste Documents in the program's windows when both maps show a
// graticule: the target keeps its own graticule layer (the source's comes
// over as an ordinary layer) and its graticule widens to cover both value
// ranges, with the finer spacing and labelling of the two.
#include <gtest/gtest.h>

#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "paste_documents.h"
#include "program_fixture.h"

namespace {

class PasteDocumentsGraticule : public lxtest::ProgramFixture {};

// One square in the map's first layer, which shows the graticule with the
// given longitude range, spacing, label frequency and label offset.
void ShowGraticuleOver(CPlotDoc* d, double x, double start, double end, double increment, int frequency, int offset)
{
  PlotLayer* layer = d->m_layers.GetFirstLayer();
  ASSERT_NE(CreateAreaFromArrays(layer->GetDisplayList(), {{x, 0}, {x + 3000, 0}, {x + 3000, 3000}, {x, 3000}, {x, 0}},
                                 {5}, nullptr, nullptr, 1),
            nullptr);
  d->m_layers.SetGraticuleLayerRef(layer);
  GraticuleRecord& g = d->m_mapFrame.graticule;
  g.Flags |= 1;
  g.Lon.Start = start;
  g.Lon.End = end;
  g.Lon.Increment = increment;
  g.Lon.LabelFrequency = frequency;
  g.Lon.LabelOffset = offset;
  d->m_mapFrame.flags |= MFF_PLACED;
}

TEST_F(PasteDocumentsGraticule, TheTargetKeepsOneGraticuleLayerCoveringBothRanges)
{
  ASSERT_NE(doc, nullptr);
  CPlotDoc* source = doc;
  {
    CurrentDocScope scope(source, view);
    ShowGraticuleOver(source, 1000, -30, 5, 2, 1, 80);
  }
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57600));
  AfxPumpMessages();
  auto* target = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target, source);
  ShowGraticuleOver(target, 9000, -10, 10, 5, 2, 50);
  PlotLayer* own = target->m_layers.GetGraticuleLayer();
  const int countBefore = target->m_layers.GetCount();

  lxtest::PasteThroughEditMenu(frame, source->GetTitle());

  ASSERT_EQ(target->m_layers.GetCount(), countBefore + 1);
  EXPECT_EQ(target->m_layers.GetGraticuleLayer(), own) << "the source's graticule layer came over as an ordinary layer";
  const GraticuleAxis& lon = target->m_mapFrame.graticule.Lon;
  EXPECT_DOUBLE_EQ(lon.Start, -30);
  EXPECT_DOUBLE_EQ(lon.End, 10);
  EXPECT_DOUBLE_EQ(lon.Increment, 2);
  EXPECT_EQ(lon.LabelFrequency, 1);
  EXPECT_EQ(lon.LabelOffset, 80);
  EXPECT_TRUE(target->m_mapFrame.GraticuleShown());
}

}  // namespace
