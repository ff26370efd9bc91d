// The kinds shown on a prism map of the sample states, in the program's
// real windows off screen: hiding the areas through View > Show Objects or
// through the layer's Shapes (ShowByType) makes the prism map again, so that
// the window shows what the map now gives (no prisms of hidden states, or
// all of them when the theme of hidden objects is kept); a change of the
// text kinds alone leaves the map's record as it was.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Dialog.h"
#include "automation/AutoObjects.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "mapview/DrawThread.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "states_fixture.h"

namespace {

constexpr UINT kPrismMap = 1086, kShowObjects = 1034;
constexpr int kClearAll = 120, kThemeOfHidden = 122;

class ShownKindsOfAPrismMap : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    const RECT& page = doc->m_pageRect;
    view->ZoomToRect(page.left, page.top, page.right, page.bottom, false, false, nullptr, nullptr);
    AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", kPrismMap));
    AfxPumpMessages();
    ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  }
  // The map window as the user sees it now.
  CPicture Shot()
  {
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    WaitForDrawThreads();
    AfxPumpMessages();
    view->UpdateWindow();
    CPicture p;
    EXPECT_TRUE(GrabWindowPicture(view, p));
    return p;
  }
  // The window with the prisms rendered anew from the layer as it is.
  CPicture FreshShot()
  {
    FreePrismImageCache(layer);
    return Shot();
  }
  // View > Show Objects with the buttons clicked in turn, then OK.
  void ShowObjects(const std::vector<int>& clicks)
  {
    AfxQueueModalAction([clicks](CWnd* d) {
      for (int id : clicks) {
        if (id == kThemeOfHidden) {
          auto* box = static_cast<CButton*>(d->GetDlgItem(id));
          box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        }
        d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      }
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", kShowObjects));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  }
  static int Differing(const CPicture& a, const CPicture& b) { return lxtest::ComparePictures(a, b, 0).differingPixels; }
};

// Clear All and OK: the areas are hidden without their theme, the prism map
// is made again and the window shows no prisms any more (as a rendering
// made afresh shows it); Undo shows them again.
TEST_F(ShownKindsOfAPrismMap, HidingTheAreasInShowObjectsTakesTheirPrismsAway)
{
  const CPicture prisms = Shot();
  const void* before = layer->GetMapTypeData();
  ShowObjects({kClearAll});
  EXPECT_EQ(layer->GetDisplayList()->m_showKinds & 0x7FFFu, 0u);
  EXPECT_EQ(layer->GetFlags() & PLF_THEME_OF_HIDDEN, 0);
  EXPECT_NE(layer->GetMapTypeData(), before) << "the prism map was made again";
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  const CPicture hidden = Shot();
  EXPECT_GT(Differing(prisms, hidden), 0) << "the prisms of the hidden states still show";
  EXPECT_EQ(Differing(hidden, FreshShot()), 0);

  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_NE(layer->GetDisplayList()->m_showKinds & 1u, 0u);
  EXPECT_EQ(Differing(prisms, Shot()), 0);
}

// The areas hidden with "theme of hidden objects" ticked: the prisms stay.
TEST_F(ShownKindsOfAPrismMap, HiddenAreasKeepTheirPrismsWithTheThemeOfHiddenObjects)
{
  const CPicture prisms = Shot();
  ShowObjects({kClearAll, kThemeOfHidden});
  EXPECT_EQ(layer->GetDisplayList()->m_showKinds & 1u, 0u);
  EXPECT_NE(layer->GetFlags() & PLF_THEME_OF_HIDDEN, 0);
  EXPECT_EQ(Differing(prisms, Shot()), 0);
}

// The layer's Shapes, ShowByType: areas off without their theme makes the
// map again as Show Objects does; texts off alone leaves its record.
TEST_F(ShownKindsOfAPrismMap, ShowByTypeOfTheLayersShapesRefreshesThePrismsForTheAreasOnly)
{
  ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
  ASSERT_TRUE(document);
  VARIANT r;
  ASSERT_EQ(DispatchCall(document.get(), "ActiveLayer", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> active(r.pdispVal);
  ASSERT_EQ(DispatchCall(active.get(), "Shapes", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> shapes(r.pdispVal);
  // area, curve, point, text, ... scale bar, then the theme of hidden objects
  auto showByType = [&](bool areas, bool texts) {
    std::vector<VARIANT> args(16, VariantBool(true));
    args[0] = VariantBool(areas);
    args[3] = VariantBool(texts);
    args[15] = VariantBool(false);
    VARIANT result;
    ASSERT_EQ(DispatchCall(shapes.get(), "ShowByType", DISPATCH_METHOD, args, &result), S_OK);
    AfxPumpMessages();
  };
  const CPicture prisms = Shot();
  const void* before = layer->GetMapTypeData();
  showByType(true, false);
  EXPECT_EQ(layer->GetDisplayList()->m_showKinds & (1u << DOK_TEXT), 0u);
  EXPECT_EQ(layer->GetMapTypeData(), before) << "texts are no part of the prisms";

  showByType(false, false);
  EXPECT_EQ(layer->GetDisplayList()->m_showKinds & 1u, 0u);
  EXPECT_NE(layer->GetMapTypeData(), before) << "the prism map was made again";
  const CPicture hidden = Shot();
  EXPECT_GT(Differing(prisms, hidden), 0);
  EXPECT_EQ(Differing(hidden, FreshShot()), 0);
}

}  // namespace
