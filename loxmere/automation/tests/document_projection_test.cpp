// The map document's projection members as scripts see them: the
// projection objects it hands out, the conversion of the document to an
// object's projection and the calibration with one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"
#include "in_process_objects.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "document/PageCoordinates.h"
#include "projection/Projection.h"

namespace {

// Drives the document's projection members by name through IDispatch, as a script would, and
// checks the results in the document's own map frame.
class DocumentProjection : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    document = FirstDocument();
    ASSERT_TRUE(document);
    // The conversion test draws on the active layer, so one is added when the document has none.
    CLayerList& list = doc->GetLayerList();
    if (!list.GetActiveLayer())
      list.SetActiveLayer(list.AddLayer("Layer 1", true));
    // a longitude/latitude map of one square
    CProjection& cs = doc->m_mapFrame.coordSystem;
    // The type is set before the handle is created, so that the handle is made for
    // longitude/latitude.
    cs.params.type = kProjLatLon;
    cs.CreateHandle();
  }
  // Projection objects are counted across the whole process, so those left by one test would spoil
  // the counts of the next. They go first, then the document's object, then the base fixture's
  // document.
  void TearDown() override
  {
    automation::DeleteAllProjectionObjects();
    document.Reset();
    InProcessObjects::TearDown();
  }
  // Calls a member that takes no arguments and returns the object it hands out, or an empty
  // pointer when the result is not an object; the tests check for that.
  ComPtr<IDispatch> Hand(const char* member)
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(document.get(), member, DISPATCH_METHOD, {}, &r), S_OK) << member;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  // Returns the bare result code. The message is filled only when the call raised an exception and
  // is emptied otherwise, so no text from an earlier call remains.
  HRESULT Call(const char* member, std::vector<VARIANT> args, std::string* message = nullptr)
  {
    EXCEPINFO ei;
    const HRESULT hr = DispatchCall(document.get(), member, DISPATCH_METHOD, args, nullptr, &ei);
    if (message)
      *message = hr == DISP_E_EXCEPTION ? std::string(ei.bstrDescription) : std::string();
    return hr;
  }
  ComPtr<IDispatch> document;
};

// A new projection object starts from defaults and a copied one from the document's projection;
// both are separate from the document and from each other.
TEST_F(DocumentProjection, CreateProjectionObjectHandsOutTheDefaultsAndCopyDocProjectionTheDocumentsOwn)
{
  // The document gets values that differ from a new object's, so the copy cannot be mistaken for
  // the defaults.
  CProjection& own = doc->m_mapFrame.coordSystem;
  own.params.type = kProjAlbers;
  own.params.centralLon = -96;
  own.params.latOf1stPt = 29.5;
  own.datumType = 3;
  ComPtr<IDispatch> fresh = Hand("CreateProjectionObject");
  ComPtr<IDispatch> copy = Hand("CopyDocProjection");
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(copy);
  EXPECT_EQ(automation::ProjectionObjectCount(), 2);
  CProjection* a = automation::ProjectionOfObject(fresh.get());
  CProjection* b = automation::ProjectionOfObject(copy.get());
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->params.type, -1);  // a new document's
  EXPECT_EQ(a->params.ellipsoid, 47);
  // A different address with equal parameters shows a real copy and not a reference to the
  // document's projection.
  EXPECT_NE(b, &own);
  EXPECT_TRUE(ProjectionParamsEqual(*b, own));
  EXPECT_EQ(b->datumType, 3);
  // the copy is the script's own: changing it leaves the document's
  ASSERT_EQ(DispatchPut(copy.get(), "CentralLon", VariantR8(10)), S_OK);
  EXPECT_EQ(own.params.centralLon, -96);
  // and a Delete of it ends only that one
  ASSERT_EQ(DispatchCall(copy.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(automation::ProjectionObjectCount(), 1);
  // The object that was not deleted must still lead to the same projection as before.
  EXPECT_EQ(automation::ProjectionOfObject(fresh.get()), a);
}

// Two refused conversions must leave the document in longitude/latitude. The accepted one must
// change the projection and also move the drawn square, so that it stays at the same place on the
// earth.
TEST_F(DocumentProjection, ConvertProjectionRefusesAnUnknownTypeAndConvertsTheDocument)
{
  PlotLayer* layer = doc->GetActiveLayer();
  // The frame maps longitudes -130 to -60 and latitudes 50 to 20 onto the whole page; without it
  // the square's degrees could not be turned into page positions.
  doc->m_mapFrame.mapRect = GRECT{-130, 50, -60, 20};
  const RECT page = doc->GetPageRect();
  doc->m_mapFrame.pageMapRect = GRECT{double(page.left), double(page.top), double(page.right), double(page.bottom)};
  // The ring is closed, its first point repeated at the end, which makes five vertices for four
  // corners.
  std::vector<GPOINT> ring = {{-100, 40}, {-90, 40}, {-90, 30}, {-100, 30}, {-100, 40}};
  // Converted in place, as source and target are the same array; the area below is made from page
  // coordinates.
  ASSERT_TRUE(MapToPage(*doc, ring.data(), ring.data(), 5));
  DisplayObject* square = CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, nullptr, nullptr, 1);
  ASSERT_TRUE(square);
  ComPtr<IDispatch> target = Hand("CreateProjectionObject");
  ASSERT_TRUE(target);
  std::string message;
  // a new object's type is unknown
  EXPECT_EQ(Call("ConvertProjection", {VariantDispatch(target.get()), VariantBool(false)}, &message), DISP_E_EXCEPTION);
  EXPECT_NE(message.find("Cannot project unknown coordinates"), std::string::npos) << message;
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  // an object that is no projection object
  EXPECT_EQ(Call("ConvertProjection", {VariantDispatch(document.get()), VariantBool(false)}, &message), DISP_E_EXCEPTION);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  // Albers about the square
  ASSERT_EQ(DispatchPut(target.get(), "ProjectionType", VariantI4(kProjAlbers)), S_OK);
  ASSERT_EQ(DispatchPut(target.get(), "CentralLon", VariantR8(-95)), S_OK);
  ASSERT_EQ(DispatchPut(target.get(), "CentralLat", VariantR8(35)), S_OK);
  ASSERT_EQ(DispatchPut(target.get(), "LatOf1stPt", VariantR8(30)), S_OK);
  ASSERT_EQ(DispatchPut(target.get(), "LatOf2ndPt", VariantR8(40)), S_OK);
  ASSERT_EQ(Call("ConvertProjection", {VariantDispatch(target.get()), VariantBool(false)}), S_OK);
  const CProjection& cs = doc->m_mapFrame.coordSystem;
  EXPECT_EQ(cs.params.type, kProjAlbers);
  EXPECT_EQ(cs.params.centralLon, -95);
  // the square's first corner, taken back through the document's new
  // projection, is where it was
  GPOINT* v = nullptr;
  // The vertices are read from the same display object after the conversion, and their number must
  // not have changed.
  ASSERT_EQ(square->GetVertices(&v), 5);
  GPOINT map{0, 0};
  ASSERT_TRUE(PageToMap(*doc, v, &map, 1));
  // In degrees the corner would give 100 + 40 = 140, well below the bound; in metres, five degrees
  // from the origin each way, it is hundreds of thousands.
  EXPECT_GT(std::fabs(map.x) + std::fabs(map.y), 1000);  // metres now, not degrees
  PROJPOINT back{map.x, map.y};
  // ProjectPoints gets a copy, because the document's projection is held here as const.
  CProjection check = cs;
  ASSERT_EQ(ProjectPoints(check, true, nullptr, &back, 1), 1);
  // The tolerance of 0.05 degrees, a few kilometres on the ground, leaves room for the way through
  // page coordinates and back.
  EXPECT_NEAR(back.x, -100, 0.05);
  EXPECT_NEAR(back.y, 40, 0.05);
}

// A calibration sets the projection and the map rectangle together, so one that fails must leave
// both, and the page rectangle, as they were.
TEST_F(DocumentProjection, CalibrateTakesTheObjectsProjectionAndTheRectanglesAndAFailureChangesNothing)
{
  ComPtr<IDispatch> p = Hand("CreateProjectionObject");
  ASSERT_TRUE(p);
  ASSERT_EQ(DispatchPut(p.get(), "ProjectionType", VariantI4(kProjLatLon)), S_OK);
  // With the document's type set to unknown, the longitude/latitude found afterwards must have
  // come from the object.
  doc->m_mapFrame.coordSystem.params.type = -1;
  // world corners given right to left and bottom to top are put in order
  ASSERT_EQ(Call("Calibrate", {VariantDispatch(p.get()), VariantBool(false), VariantR8(0), VariantR8(0), VariantR8(0),
                               VariantR8(0), VariantR8(-60), VariantR8(20), VariantR8(-130), VariantR8(50)}),
            S_OK);
  // A reference, so the checks after the second call see the document's state at that time.
  const MapFrameRecord& f = doc->m_mapFrame;
  EXPECT_EQ(f.coordSystem.params.type, kProjLatLon);
  // The corners -60, 20 and -130, 50 come out as left -130, top 50, right -60, bottom 20: for the
  // map rectangle the top is the larger value.
  EXPECT_EQ(f.mapRect.left, -130);
  EXPECT_EQ(f.mapRect.top, 50);
  EXPECT_EQ(f.mapRect.right, -60);
  EXPECT_EQ(f.mapRect.bottom, 20);
  // with the document's projection kept, corners that coincide cannot be fitted
  const GRECT page = f.pageMapRect;
  // The object now differs from the document, so a projection taken over before the failure would
  // show.
  ASSERT_EQ(DispatchPut(p.get(), "ProjectionType", VariantI4(kProjAlbers)), S_OK);
  // Both corners have the longitude -90, so the world rectangle has no width and no scale can be
  // worked out from it.
  const HRESULT hr = Call("Calibrate", {VariantDispatch(p.get()), VariantBool(false), VariantR8(0), VariantR8(0), VariantR8(0),
                                        VariantR8(0), VariantR8(-90), VariantR8(20), VariantR8(-90), VariantR8(50)});
  EXPECT_NE(hr, S_OK);
  EXPECT_EQ(f.coordSystem.params.type, kProjLatLon);
  EXPECT_EQ(f.mapRect.left, -130);
  EXPECT_EQ(f.mapRect.right, -60);
  EXPECT_EQ(f.pageMapRect.left, page.left);
  EXPECT_EQ(f.pageMapRect.bottom, page.bottom);
}

}  // namespace
