// Edit > Paste Documents of maps of different sizes into a new map: what
// lies on the target's page is copied where it is, the map is not rescaled;
// a map larger than the page makes the target fit its whole content to the
// page, inside an inch of margin and centred, the objects pasted before
// shrinking with the rest.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "paste_documents.h"
#include "program_fixture.h"

namespace {

class PasteDocumentsFit : public lxtest::ProgramFixture {
 protected:
  CPlotDoc* NewMap()
  {
    ChooseFromMenu("File", 57600);
    return dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  }
  // A new map holding one square area from (x, y) of the side given, in map
  // units (a new map's units are its page's).
  CPlotDoc* MapWithSquare(double x, double y, double side)
  {
    CPlotDoc* map = NewMap();
    if (!map)
      return nullptr;
    CurrentDocScope scope(map, nullptr);
    EXPECT_NE(CreateAreaFromArrays(map->GetActiveLayer()->GetDisplayList(),
                                   {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, {5},
                                   nullptr, nullptr, 1),
              nullptr);
    return map;
  }
  static std::vector<DisplayObject*> Objects(CPlotDoc* map)
  {
    std::vector<DisplayObject*> all;
    for (POSITION lp = map->m_layers.GetHeadPosition(); lp;) {
      CDisplayList* list = map->m_layers.GetNextLayer(lp)->GetDisplayList();
      for (POSITION p = list->GetHeadPosition(); p;)
        all.push_back(list->GetNextObject(p));
    }
    return all;
  }
};

TEST_F(PasteDocumentsFit, WhatFitsThePageStaysWhereItIsAndALargerMapIsFittedToThePage)
{
  ASSERT_NE(doc, nullptr);
  const double inch = g_logPerInch;
  CPlotDoc* small = MapWithSquare(-inch, -inch, 2 * inch);
  ASSERT_NE(small, nullptr);
  const std::vector<DisplayObject*> smallObjects = Objects(small);
  ASSERT_EQ(smallObjects.size(), 1u);
  const RECT smallRect = smallObjects[0]->m_bounds;
  CPlotDoc* large = MapWithSquare(-10 * inch, -10 * inch, 20 * inch);
  ASSERT_NE(large, nullptr);
  ASSERT_EQ(Objects(large).size(), 1u);
  const RECT largeRect = Objects(large)[0]->m_bounds;

  CPlotDoc* target = NewMap();
  ASSERT_NE(target, nullptr);
  const GPOINT scale = target->m_mapToPageScale, origin = target->m_pageOrigin;
  lxtest::PasteThroughEditMenu(frame, small->GetTitle());
  ASSERT_EQ(frame->GetActiveDocument(), target);
  std::vector<DisplayObject*> pasted = Objects(target);
  ASSERT_EQ(pasted.size(), 1u);
  const RECT& copied = pasted[0]->m_bounds;
  EXPECT_EQ(std::tie(copied.left, copied.top, copied.right, copied.bottom),
            std::tie(smallRect.left, smallRect.top, smallRect.right, smallRect.bottom));
  EXPECT_EQ(target->m_mapToPageScale.x, scale.x);
  EXPECT_EQ(target->m_mapToPageScale.y, scale.y);
  EXPECT_EQ(target->m_pageOrigin.x, origin.x);
  EXPECT_EQ(target->m_pageOrigin.y, origin.y);

  // twenty inches on a page of 8.5 by 11: fitted into 7.5 inches across
  lxtest::PasteThroughEditMenu(frame, large->GetTitle());
  pasted = Objects(target);
  ASSERT_EQ(pasted.size(), 2u);
  const RECT& page = target->GetPageRect();
  const RECT& fitted = pasted[1]->m_bounds;
  const double factor = (page.right - page.left - inch) / double(largeRect.right - largeRect.left);
  EXPECT_NEAR(fitted.right - fitted.left, (largeRect.right - largeRect.left) * factor, 2);
  EXPECT_NEAR(fitted.bottom - fitted.top, (largeRect.bottom - largeRect.top) * factor, 2);
  EXPECT_NEAR((fitted.left + fitted.right) / 2.0, (page.left + page.right) / 2.0, 2);
  EXPECT_NEAR((fitted.top + fitted.bottom) / 2.0, (page.top + page.bottom) / 2.0, 2);
  EXPECT_GE(fitted.left, page.left);
  EXPECT_LE(fitted.right, page.right);
  // the square pasted first shrank with it
  const RECT& first = pasted[0]->m_bounds;
  EXPECT_NEAR(first.right - first.left, (smallRect.right - smallRect.left) * factor, 2);
  EXPECT_NEAR((first.left + first.right) / 2.0, (page.left + page.right) / 2.0, 2);
}

}  // namespace
