// The program as it starts, driven through its own Application object: a
// blended boundary bitmap made by Shapes.CreateBlendedBoundaryBitmap over
// two squares side by side. A size given is the bitmap's size; without a
// size the picture is 1000 pixels across and as high as the squares'
// extent asks; either way the bitmap stands over the extent, with a
// transparency of its own size.
#include <gtest/gtest.h>

#include <vector>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "vazudur2/VKBitmap.h"
#include "automation_fixture.h"
#include "program_fixture.h"

namespace {

class BlendedBitmapSizeRoad : public lxtest::AutomationFixture {
 protected:
  static VARIANT Doubles(std::vector<double> v)
  {
    VARIANT a;
    a.vt = VT_ARRAY | VT_R8;
    a.parray = ArrayToSafeArray(VT_R8, int(v.size()), v.data());
    return a;
  }
  // The bitmap objects of the active layer, in list order.
  std::vector<DL_Bitmap*> Bitmaps()
  {
    std::vector<DL_Bitmap*> out;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == DOK_BITMAP)
        out.push_back(static_cast<DL_Bitmap*>(o));
    return out;
  }
};

TEST_F(BlendedBitmapSizeRoad, WithoutASizeThePictureIsAThousandAcrossAndFollowsTheExtent)
{
  ASSERT_TRUE(Object(shapes.get(), "AddPolygon", DISPATCH_METHOD,
                     {VariantBool(false), Doubles({0, 0, 2, 0, 2, 2, 0, 2}), VariantI4(1)}));
  ASSERT_TRUE(Object(shapes.get(), "AddPolygon", DISPATCH_METHOD,
                     {VariantBool(false), Doubles({2, 0, 4, 0, 4, 2, 2, 2}), VariantI4(1)}));
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  RECT extent;
  ASSERT_TRUE(list->CheckBoundaries(true, false, &extent));
  const double aspect = double(extent.bottom - extent.top) / (extent.right - extent.left);
  ASSERT_NEAR(aspect, 0.5, 0.01);
  Object(shapes.get(), "SelectAll", DISPATCH_METHOD);

  const struct {
    int width, height;
    int expectedWidth, expectedHeight;
  } rows[] = {
      {40, 30, 40, 30},
      {0, 0, 1000, int(1000 * aspect + 0.5)},
      {0, 200, 1000, int(1000 * aspect + 0.5)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    SCOPED_TRACE(row.height);
    const size_t before = Bitmaps().size();
    ComPtr<IDispatch> made =
        Object(shapes.get(), "CreateBlendedBoundaryBitmap", DISPATCH_METHOD,
               {VariantI4(2), VariantBstr(""), VariantBool(false), VariantI4(2), VariantI4(row.width),
                VariantI4(row.height)});
    ASSERT_TRUE(made) << "no bitmap was made";
    const std::vector<DL_Bitmap*> bitmaps = Bitmaps();
    ASSERT_EQ(bitmaps.size(), before + 1);
    DL_Bitmap* b = bitmaps.back();
    VKBITMAPINFO info{};
    ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
    EXPECT_EQ(info.width, row.expectedWidth);
    EXPECT_NEAR(info.height, row.expectedHeight, 1);
    // the bitmap stands over the extent, to a pixel (its edges follow the
    // whole pixels of the picture)
    const GRECT& f = b->m_frame;
    const double px = (f.right - f.left) / info.width, py = (f.bottom - f.top) / info.height;
    EXPECT_NEAR(f.left, extent.left, px);
    EXPECT_NEAR(f.right, extent.right, px);
    EXPECT_NEAR(f.top, extent.top, py);
    EXPECT_NEAR(f.bottom, extent.bottom, py);
    // with a transparency of the same size
    ASSERT_NE(b->m_pMask, nullptr);
    VKBITMAPINFO maskInfo{};
    ASSERT_TRUE(b->m_pMask->GetBitmapInfo(&maskInfo));
    EXPECT_EQ(maskInfo.width, info.width);
    EXPECT_EQ(maskInfo.height, info.height);
    Object(shapes.get(), "SelectAll", DISPATCH_METHOD);
  }
}

}  // namespace
