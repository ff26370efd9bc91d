// The Layers collection and the layer object over a document of this process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "analysis/DataReport.h"
#include "automation/AutoGuard.h"
#include "base/Undo.h"
#include "document/PageCoordinates.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"
#include "in_process_objects.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "VoDivUze3/Report.h"

namespace {

// Drives the layer collection and single layers of a map document by member name through
// IDispatch, then checks the outcome both in the answers and in the document's own CLayerList. The
// fixture takes the document and its Layers object from the application object that the base SetUp
// creates, so the base must be set up first. Small helpers wrap the repeated calls: some add
// layers and named points, others read a property or return the error text of a call that has to
// fail. A new document already holds one layer, so the first layer a test adds stands at position
// 2. The analysis tests read their results from the report window opened last.
class LayerObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    document = ComPtr<IDispatch>(r.pdispVal);
    layers = Get(document.get(), "Layers");
    ASSERT_TRUE(layers);
  }
  void TearDown() override
  {
    // The references are let go while the document still exists; the base TearDown deletes it.
    layers.Reset();
    document.Reset();
    InProcessObjects::TearDown();
  }
  ComPtr<IDispatch> Add(const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr(name)}, &r), S_OK);
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  // A result of another type gives an empty string, so bstrVal is read only when the variant holds
  // a text.
  std::string Text(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r.vt == VT_BSTR ? std::string(r.bstrVal) : std::string();
  }
  // Returns the raw 16-bit value instead of a bool, so a test can tell VARIANT_TRUE (-1) from
  // another non-zero value such as 1.
  VARIANT_BOOL Flag(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r.boolVal;
  }
  // The error text of a failing put or call.
  std::string Failure(IDispatch* d, const char* name, WORD flags, std::vector<VARIANT> args)
  {
    EXCEPINFO ei;
    VARIANT r;
    // A property put has no result, so none is passed for it. Only DISP_E_EXCEPTION counts as the
    // expected failure here; tests that expect another code, such as DISP_E_BADINDEX, call
    // DispatchCall themselves.
    HRESULT hr = DispatchCall(d, name, flags, args, flags == DISPATCH_PROPERTYPUT ? nullptr : &r, &ei);
    EXPECT_EQ(hr, DISP_E_EXCEPTION) << name;
    return ei.bstrDescription;
  }
  // Builds a VT_BOOL with a number of the caller's choice. The tests need this to send 1, which is
  // neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0).
  static VARIANT BoolOf(int16_t value)
  {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
  }
  CLayerList& List() { return doc->GetLayerList(); }
  // Position 1 is the layer that the new document starts with, as long as the test has not
  // reordered the list.
  ComPtr<IDispatch> FirstLayer()
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  struct NamedPoint {
    const char* pid;
    double x, y; // metres: map units without a coordinate system
  };
  // Adds the points in the order of the list, one call each; the sorting test relies on that as
  // its starting order. The function returns void because the ASSERT macros leave it with a plain
  // return.
  void AddNamedPoints(IDispatch* layer, const std::vector<NamedPoint>& points)
  {
    ComPtr<IDispatch> shapes = Get(layer, "Shapes");
    for (const NamedPoint& p : points) {
      VARIANT r;
      ASSERT_EQ(DispatchCall(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(p.x), VariantR8(p.y), VariantI4(4)}, &r),
                S_OK);
      ComPtr<IDispatch> point(r.pdispVal);
      // AddPoint takes no name, so the name is put on the object it returns. The analysis members
      // look points up by this name.
      ASSERT_EQ(DispatchPut(point.get(), "PIDName", VariantBstr(p.pid)), S_OK);
    }
  }
  // An array of texts as VARIANTs.
  static VARIANT Texts(const std::vector<const char*>& texts)
  {
    // The elements are VARIANTs that each hold a text, not bare strings, and the lower bound is 0,
    // so the loop index is also the array index.
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<uint32_t>(texts.size()));
    for (int32_t i = 0; i < static_cast<int32_t>(texts.size()); ++i) {
      VARIANT v = VariantBstr(texts[static_cast<size_t>(i)]);
      SafeArrayPutElement(a, &i, &v);
    }
    return VariantArray(a);
  }
  ComPtr<IDispatch> document, layers;
};

// The next number comes from the largest number in use, not from the count of layers or the newest
// name. With "Layer #2", "Rivers" and "Layer #10" present it is 10 + 1 = 11. The numbers have to
// be compared as numbers: as texts, "#2" would rank above "#10".
TEST_F(LayerObjects, AnEmptyNameFollowsTheLargestLayerNumber)
{
  Add("Layer #2");
  Add("Rivers");
  Add("Layer #10");
  ComPtr<IDispatch> added = Add("");
  EXPECT_EQ(Text(added.get(), "Name"), "Layer #11");
  EXPECT_EQ(List().GetLastLayer()->GetName(), "Layer #11");
  // The layer just added also becomes the active one, in the list and in the answer of its object.
  EXPECT_EQ(List().GetActiveLayer(), List().GetLastLayer());
  EXPECT_EQ(Flag(added.get(), "Active"), VARIANT_TRUE);
}

// With the first layer and "roads" the collection holds two, so 1 and 2 are valid positions while
// 0 and 3 lie just outside. A name in other capitals is a bad index too, not a match.
TEST_F(LayerObjects, ItemMatchesNamesExactlyAndPositionsFromOne)
{
  Add("roads");
  VARIANT r;
  EXPECT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantBstr("ROADS")}, &r), DISP_E_BADINDEX);
  ASSERT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantBstr("roads")}, &r), S_OK);
  ComPtr<IDispatch> roads(r.pdispVal);
  ASSERT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  // Lookup by name and lookup by position hand out the same object for one layer, so the pointers
  // can be compared.
  EXPECT_EQ(r.pdispVal, roads.get());
  VariantClear(&r);
  EXPECT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(0)}, &r), DISP_E_BADINDEX);
  EXPECT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(3)}, &r), DISP_E_BADINDEX);
  ASSERT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> first(r.pdispVal);
  EXPECT_EQ(Text(first.get(), "Name"), std::string(List().GetFirstLayer()->GetName()));
}

// The put compares with VARIANT_TRUE (-1) and takes 1 as false. Sending 1 therefore hides a
// visible layer and unlocks a locked one, and reading the property back gives 0.
TEST_F(LayerObjects, OnlyTrueShowsOrLocksAndTheDocumentIsMarked)
{
  ComPtr<IDispatch> layer = Add("Roads");
  // Adding the layer may have marked the document; clearing the flag here makes the later check
  // speak for the Visible put alone.
  doc->SetModifiedFlag(false);
  PlotLayer* model = List().GetLastLayer();
  ASSERT_EQ(DispatchPut(layer.get(), "Visible", BoolOf(1)), S_OK);
  EXPECT_FALSE(model->IsVisible());
  EXPECT_EQ(Flag(layer.get(), "Visible"), 0);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(DispatchPut(layer.get(), "Visible", BoolOf(-1)), S_OK);
  EXPECT_TRUE(model->IsVisible());
  EXPECT_EQ(Flag(layer.get(), "Visible"), VARIANT_TRUE);
  ASSERT_EQ(DispatchPut(layer.get(), "Locked", BoolOf(-1)), S_OK);
  EXPECT_TRUE(model->IsLocked());
  ASSERT_EQ(DispatchPut(layer.get(), "Locked", BoolOf(1)), S_OK);
  EXPECT_FALSE(model->IsLocked());
}

// Both 1 and -1 are refused here, unlike Visible, where 1 simply counts as false. Switching the
// graticule off with 0 goes through even on this layer.
TEST_F(LayerObjects, APrismLayerRefusesTheGraticule)
{
  ComPtr<IDispatch> layer = Add("Prism");
  List().GetLastLayer()->SetMapType(1086);
  EXPECT_EQ(Failure(layer.get(), "Graticuled", DISPATCH_PROPERTYPUT, {BoolOf(1)}),
            "Graticules are not supported on prism map");
  EXPECT_EQ(Failure(layer.get(), "Graticuled", DISPATCH_PROPERTYPUT, {BoolOf(-1)}),
            "Graticules are not supported on prism map");
  EXPECT_EQ(DispatchPut(layer.get(), "Graticuled", BoolOf(0)), S_OK);
  EXPECT_EQ(Flag(layer.get(), "Graticuled"), 0);
}

TEST_F(LayerObjects, ABaseLayerHasNoMap)
{
  ComPtr<IDispatch> layer = Add("Base");
  VARIANT r;
  // Having no map is not an error: the call answers S_FALSE, and the result may be either an empty
  // variant or a null object.
  ASSERT_EQ(DispatchCall(layer.get(), "GetMap", DISPATCH_METHOD, {}, &r), S_FALSE);
  EXPECT_TRUE(r.vt == VT_EMPTY || r.pdispVal == nullptr);
}

// The limit is one remaining layer. The first Delete fails with the count at 1; after "Roads"
// raises it to 2, the same call succeeds and brings it back to 1.
TEST_F(LayerObjects, ADeletedLayerIsCutOffAndTheOnlyLayerStays)
{
  ASSERT_EQ(List().GetCount(), 1);
  VARIANT r;
  ASSERT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> only(r.pdispVal);
  EXPECT_EQ(Failure(only.get(), "Delete", DISPATCH_METHOD, {}),
            "A map document keeps at least one layer: its only layer cannot be deleted");
  EXPECT_EQ(List().GetCount(), 1);

  ComPtr<IDispatch> roads = Add("Roads");
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchCall(roads.get(), "Delete", DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_EQ(List().GetCount(), 1);
  EXPECT_TRUE(doc->IsModified());
  // The test still holds a reference to the object, so the object outlives its layer. It answers
  // that it is disconnected instead of reaching for the deleted layer.
  EXPECT_EQ(DispatchGet(roads.get(), "Name", &r), RPC_E_DISCONNECTED);
  // the layer that took its place is active
  EXPECT_EQ(List().GetActiveLayer(), List().GetFirstLayer());
  // "Roads" had become active when it was added, so this shows that deleting it handed the active
  // state back to the remaining layer.
  EXPECT_EQ(Flag(only.get(), "Active"), VARIANT_TRUE);
}

// The list runs from the back of the drawing to the front. Code 1 moves a layer to the end of the
// list, 2 to its start, 3 one step towards the end and 4 one step towards the start. A step past
// either end succeeds and leaves the order as it is.
TEST_F(LayerObjects, ZOrderMovesLayersInTheDrawingOrder)
{
  Add("B");
  ComPtr<IDispatch> c = Add("C");
  PlotLayer* first = List().GetFirstLayer();
  // Writes the order as text, such as "A,B,C,". The document's first layer is recognised by its
  // pointer and shown as "A", so the result does not depend on the name it was given.
  auto names = [&] {
    std::string out;
    for (PlotLayer* l = List().GetFirstLayer(); l; l = List().NextLayer(l))
      out += (l == first ? std::string("A") : std::string(l->GetName())) + ",";
    return out;
  };
  ASSERT_EQ(names(), "A,B,C,");
  ASSERT_EQ(DispatchCall(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(4)}, nullptr), S_OK); // backward
  EXPECT_EQ(names(), "A,C,B,");
  ASSERT_EQ(DispatchCall(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(4)}, nullptr), S_OK);
  EXPECT_EQ(names(), "C,A,B,");
  ASSERT_EQ(DispatchCall(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(4)}, nullptr), S_OK); // stays first
  EXPECT_EQ(names(), "C,A,B,");
  ASSERT_EQ(DispatchCall(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(1)}, nullptr), S_OK); // front
  EXPECT_EQ(names(), "A,B,C,");
  ASSERT_EQ(DispatchCall(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(3)}, nullptr), S_OK); // forward at the front
  EXPECT_EQ(names(), "A,B,C,");
  ASSERT_EQ(DispatchCall(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(2)}, nullptr), S_OK); // back
  EXPECT_EQ(names(), "C,A,B,");
  EXPECT_EQ(Failure(c.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(5)}), "Parameter 1 must be >= 1 and <= 4");
}

TEST_F(LayerObjects, LoadDataFileReportsAMissingFile)
{
  ComPtr<IDispatch> layer = Add("Data");
  EXPECT_EQ(Failure(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr("/nonexistent/x.csv"), VariantBstr("")}),
            "Unable to find /nonexistent/x.csv");
  // no file and nothing linked: too little data
  EXPECT_EQ(Failure(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(""), VariantBstr("")}),
            "Insufficient data in worksheet");
  // After both failed loads the layer still names no data file.
  EXPECT_EQ(Text(layer.get(), "DataFileName"), "");
}

} // namespace

namespace {

// Points named P1 and P3 three and four map units apart (no coordinate
// system: metres are map units), P2 named but missing.
TEST_F(LayerObjects, DistanceOfTravelPassesOverAMissingObject)
{
  ComPtr<IDispatch> layer = FirstLayer();
  ASSERT_TRUE(layer);
  // The legs 3 and 4 make a distance of 5, which the report must show. P2 is deliberately not
  // added, though the call below asks for it.
  AddNamedPoints(layer.get(), {{"P1", 0, 0}, {"P3", 3, 4}});
  CDisplayList* list = List().GetFirstLayer()->GetDisplayList();
  const int before = list->CountObjects(true);
  VARIANT r;
  EXCEPINFO ei;
  // The last argument sets the decimals of the report: 2 gives "5.00" here, and 1 gives "2.0" in
  // the shortest path test.
  ASSERT_EQ(DispatchCall(layer.get(), "DistanceOfTravel", DISPATCH_METHOD,
                         {Texts({"P1", "P2", "P3"}), BoolOf(0), BoolOf(-1), VariantI4(2)}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetPlainText();
  // The two numbers are the length of the leg and the running total. They are equal because this
  // trip has a single leg.
  EXPECT_NE(text.find("From P1 to P3:\t5.00\t5.00"), std::string::npos) << text;
  EXPECT_EQ(text.find("P2"), std::string::npos) << text; // one line, without the missing object
  EXPECT_NE(text.find("Entire trip: \t5.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Distance units: \tUnknown"), std::string::npos) << text;
  // the trace: one curve of two points
  ASSERT_EQ(list->CountObjects(true), before + 1);
  DisplayObject* trace = nullptr; // the one curve, its text label after it
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == 1)
      trace = o;
  ASSERT_NE(trace, nullptr);
  GPOINT* buffer = nullptr;
  int capacity = 0;
  GPOINT* points = nullptr;
  CurrentDocScope scope(doc, nullptr);
  const int n = GetObjectVertices(trace, &buffer, &capacity, &points);
  // The missing P2 adds no vertex, so the trace has the two ends only.
  ASSERT_EQ(n, 2);
  EXPECT_FALSE(points[0] == points[1]); // from P1 to P3
  // The caller owns the buffer. The points may lie inside it, so it is freed only after the last
  // comparison.
  std::free(buffer);
}

} // namespace

namespace {

// A start between two points at the same distance: the one listed first is
// visited first.
TEST_F(LayerObjects, ShortestPathBreaksTiesByTheOrderGiven)
{
  ComPtr<IDispatch> layer = FirstLayer();
  ASSERT_TRUE(layer);
  // A and B both lie 2 units from S, on opposite sides. Whichever is visited first, the second leg
  // crosses back over S: 4 units, 6 in total.
  AddNamedPoints(layer.get(), {{"S", 0, 0}, {"A", 2, 0}, {"B", -2, 0}});
  VARIANT r;
  const struct {
    std::vector<const char*> order;
    const char* firstLeg;
    const char* secondLeg;
  } cases[] = {
      {{"S", "B", "A"}, "From S to B:\t2.0\t2.0\n", "From B to A:\t4.0\t6.0\n"},
      {{"S", "A", "B"}, "From S to A:\t2.0\t2.0\n", "From A to B:\t4.0\t6.0\n"},
  };
  for (const auto& c : cases) {
    EXCEPINFO ei;
    ASSERT_EQ(DispatchCall(layer.get(), "ShortestPath", DISPATCH_METHOD,
                           {Texts(c.order), VariantBstr("S"), BoolOf(0), BoolOf(0), VariantI4(1)}, &r, &ei),
              S_OK)
        << ei.bstrDescription;
    const std::string text = CDataReport::LastWindow()->GetPlainText();
    const size_t first = text.find(c.firstLeg), second = text.find(c.secondLeg);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    // Finding both lines is not enough; their order in the report shows which point was visited
    // first.
    EXPECT_LT(first, second) << text;
    EXPECT_NE(text.find("Entire trip: \t6.0"), std::string::npos) << text;
  }
}

TEST_F(LayerObjects, ABaseMapFromNothingIsRefused)
{
  VARIANT r;
  EXCEPINFO ei;
  // the layer is a base map already and no file is given
  EXPECT_EQ(DispatchCall(document.get(), "CreateBaseMap", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  // The message ends with the file name, and none was given, so the text stops after the blank.
  EXPECT_EQ(ei.bstrDescription, "Failed to load ");
  // A fresh record, so the text left by the first failure cannot pass for that of the second.
  EXCEPINFO missing;
  EXPECT_EQ(DispatchCall(document.get(), "CreateBaseMap", DISPATCH_METHOD, {VariantBstr("/nonexistent/b.shp")}, &r,
                         &missing),
            DISP_E_EXCEPTION);
  EXPECT_EQ(missing.bstrDescription, "Unable to find /nonexistent/b.shp");
}

} // namespace

namespace {

TEST_F(LayerObjects, TheClosestNeighbourOfAPoint)
{
  ComPtr<IDispatch> layer = FirstLayer();
  ASSERT_TRUE(layer);
  // "Far" is listed before "Near" and has the larger x, so neither the listing order nor the bare
  // coordinate picks the right one. Only the distance does: 1 against 5.
  AddNamedPoints(layer.get(), {{"S", 0, 0}, {"Far", 5, 0}, {"Near", -1, 0}});
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(layer.get(), "ClosestNeighbor", DISPATCH_METHOD, {VariantBstr("S")}, &r, &ei), S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> neighbour(r.pdispVal);
  EXPECT_EQ(Text(neighbour.get(), "PIDName"), "Near");
  EXPECT_EQ(DispatchCall(layer.get(), "ClosestNeighbor", DISPATCH_METHOD, {VariantBstr("Nobody")}, &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Unable to find the object with PID name 'Nobody' on the active layer");
}

} // namespace

namespace {

// The drawing order by a key of the objects; the keys that read the linked
// worksheet, and the data report, need one.
TEST_F(LayerObjects, SortingByPIDAndTheMembersThatNeedData)
{
  ComPtr<IDispatch> layer = FirstLayer();
  AddNamedPoints(layer.get(), {{"C", 1, 1}, {"A", 2, 2}, {"b", 3, 3}});
  // Joins the names by position in the Shapes collection, so the result shows the drawing order
  // directly. Labels are counted too, but add an empty text.
  auto order = [&] {
    std::string names;
    ComPtr<IDispatch> shapes = Get(layer.get(), "Shapes");
    VARIANT count;
    EXPECT_EQ(DispatchGet(shapes.get(), "Count", &count), S_OK);
    // the points' names in drawing order (their ID labels name nothing)
    for (int i = 1; i <= count.lVal; ++i) {
      VARIANT r;
      EXPECT_EQ(DispatchCall(shapes.get(), "Item", DISPATCH_METHOD, {VariantI4(i)}, &r), S_OK);
      ComPtr<IDispatch> shape(r.pdispVal);
      names += Text(shape.get(), "PIDName");
    }
    return names;
  };
  EXPECT_EQ(order(), "CAb");
  VARIANT r;
  // Key 2 sorts by the point's name. Without further arguments the order is ascending and ignores
  // case, so "b" falls between "A" and "C".
  ASSERT_EQ(DispatchCall(layer.get(), "SortObjects", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(order(), "AbC");
  // case counts: capitals first; then descending
  ASSERT_EQ(DispatchCall(layer.get(), "SortObjects", DISPATCH_METHOD, {VariantI4(2), BoolOf(VARIANT_TRUE), BoolOf(0)}, &r),
            S_OK);
  EXPECT_EQ(order(), "ACb");
  // The second argument is the direction, and false means descending. The third is left out, so
  // case is ignored again: C, b, A.
  ASSERT_EQ(DispatchCall(layer.get(), "SortObjects", DISPATCH_METHOD, {VariantI4(2), BoolOf(0)}, &r), S_OK);
  EXPECT_EQ(order(), "CbA");
  EXPECT_EQ(Failure(layer.get(), "SortObjects", DISPATCH_METHOD, {VariantI4(13)}), "Parameter 1 must be >= 1 and <= 12");
  EXPECT_EQ(Failure(layer.get(), "SortObjects", DISPATCH_METHOD, {VariantI4(11)}), "Worksheet must not be empty");
  EXPECT_EQ(Failure(layer.get(), "CreateDataColumn", DISPATCH_METHOD, {}), "Worksheet must not be empty");
  EXPECT_EQ(Failure(layer.get(), "ObjectDataReport", DISPATCH_METHOD, {VariantBstr("A")}), "Insufficient data in worksheet");
  // The layer still has no data, so the changed message shows that visibility is checked before
  // the worksheet.
  ASSERT_EQ(DispatchPut(layer.get(), "Visible", BoolOf(0)), S_OK);
  EXPECT_EQ(Failure(layer.get(), "ObjectDataReport", DISPATCH_METHOD, {VariantBstr("A")}),
            "The layer must be visible and unlocked for this operation");
}

} // namespace
