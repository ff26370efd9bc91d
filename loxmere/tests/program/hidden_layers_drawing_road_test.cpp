// The map window draws the map's layers in their order, the later over the
// earlier; Map > Layers > Hide All leaves the page without any of them and
// Show All brings them back.
#include <gtest/gtest.h>

#include <vector>

#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "view_picture.h"
#include "VoDivUze3/Attrib.h"

namespace {

class HiddenLayersDrawingRoad : public lxtest::ProgramFixture {
 protected:
  // A filled square of the side given (inches) centred on the page's
  // centre, in the layer.
  void Square(PlotLayer* layer, double inches, COLORREF colour)
  {
    const double half = inches * g_logPerInch / 2;
    FILLBUNDLE fill;
    InitFillBundle(&fill, colour, RGB(255, 255, 255), 2, -2, 1.0f, 2);
    CurrentDocScope scope(doc, view);
    ASSERT_NE(CreateAreaFromArrays(layer->GetDisplayList(),
                                   {{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}},
                                   {5}, nullptr, &fill, 1),
              nullptr);
  }
  // The colour the window shows at the page point (logical units).
  unsigned At(const CPicture& p, int x, int y)
  {
    POINT c{x, y};
    view->LogicalToDevice(&c, 1);
    return p.At(c.x, c.y) & 0xFFFFFF;
  }
};

TEST_F(HiddenLayersDrawingRoad, HideAllLeavesThePageEmptyAndShowAllDrawsTheLayersInOrder)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(view, nullptr);
  PlotLayer* first = doc->GetActiveLayer();
  ASSERT_NE(first, nullptr);
  Square(first, 4, RGB(0, 0, 255));
  PlotLayer* second = doc->m_layers.AddLayer("Second", false);
  ASSERT_NE(second, nullptr);
  Square(second, 2, RGB(255, 0, 0));
  doc->ComputeBounds(false, false, false, true, false, false, false, false);
  doc->InvalidateViews(nullptr);
  const int inch = g_logPerInch;

  CPicture shown = lxtest::SettledViewPicture(doc, view);
  SavePicture((lxtest::TestOutputDir() + "/layers_shown.png").c_str(), shown);
  EXPECT_EQ(At(shown, 0, 0), 0xFF0000u) << "the second layer over the first";
  EXPECT_EQ(At(shown, inch * 3 / 2, 0), 0x0000FFu) << "the first layer around it";
  const unsigned paper = At(shown, inch * 3, inch * 3);

  ChooseFromMenu("Map", 1255);
  ASSERT_FALSE(first->IsVisible());
  ASSERT_FALSE(second->IsVisible());
  shown = lxtest::SettledViewPicture(doc, view);
  SavePicture((lxtest::TestOutputDir() + "/layers_hidden.png").c_str(), shown);
  EXPECT_EQ(At(shown, 0, 0), paper);
  EXPECT_EQ(At(shown, inch * 3 / 2, 0), paper);

  ChooseFromMenu("Map", 1254);
  shown = lxtest::SettledViewPicture(doc, view);
  EXPECT_EQ(At(shown, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(shown, inch * 3 / 2, 0), 0x0000FFu);
}

}  // namespace
