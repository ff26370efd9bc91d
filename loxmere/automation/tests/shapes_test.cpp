// The Shapes collection and the shape object over a document of this process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/BufferZone.h"
#include "automation/AutoGuard.h"
#include "exchange/MapClipboard.h"
#include "objects/DL_Text.h"
#include "VoDivUze3/Attrib.h"
#include "base/Geometry.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PageCoordinates.h"
#include "document/PlotLayer.h"
#include "in_process_objects.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "projection/Projection.h"

namespace {

// Fixture for the tests below. It walks the automation tree of an in-process application down to
// the Shapes collection of the first layer of the first document. The tests change things through
// late-bound calls on `shapes` and then check the result either through automation again or
// directly in the display list that `List()` returns, so a wrong answer of the wrapper can't hide
// a wrong object in the document.
class ShapeObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    // Collections count from 1, so Item(1) is the first document, and below it the first layer,
    // the same one that `List()` reaches through GetFirstLayer.
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    ComPtr<IDispatch> document(r.pdispVal);
    ComPtr<IDispatch> layers = Get(document.get(), "Layers");
    ASSERT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    layer = ComPtr<IDispatch>(r.pdispVal);
    shapes = Get(layer.get(), "Shapes");
    // A missing collection ends the set-up here, so no test body runs with an empty `shapes`.
    ASSERT_TRUE(shapes);
  }
  void TearDown() override
  {
    // The references to the shapes and the layer are dropped before the base class takes down the
    // application and document they belong to.
    shapes.Reset();
    layer.Reset();
    InProcessObjects::TearDown();
  }
  CDisplayList* List() { return doc->GetLayerList().GetFirstLayer()->GetDisplayList(); }
  // Calls a method of the Shapes collection and expects the given result code. A result that isn't
  // an object comes back as an empty pointer, so callers that need the shape must test it first.
  // The check is an EXPECT: after a mismatch the test goes on.
  ComPtr<IDispatch> Call(const char* member, std::vector<VARIANT> args, HRESULT expect = S_OK)
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(shapes.get(), member, DISPATCH_METHOD, args, &r), expect) << member;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  // Expects the call to raise an automation exception and returns its description, which lets a
  // test compare the message. Another failure code, such as DISP_E_BADINDEX, fails the check.
  std::string Failure(IDispatch* d, const char* member, WORD flags, std::vector<VARIANT> args)
  {
    EXCEPINFO ei;
    VARIANT r;
    // A property put has no result, so the result pointer is null for it, as in the direct puts of
    // the tests.
    EXPECT_EQ(DispatchCall(d, member, flags, args, flags == DISPATCH_PROPERTYPUT ? nullptr : &r, &ei),
              DISP_E_EXCEPTION)
        << member;
    return ei.bstrDescription;
  }
  static LONG Long(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r.lVal;
  }
  // Reads a property that takes the unit as its argument. In these tests 1 is inches and 2 is
  // centimetres: a width of 1.5 in unit 1 reads 3.81 in unit 2.
  static double Measure(IDispatch* d, const char* name, int unit)
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(d, name, DISPATCH_PROPERTYGET, {VariantI4(unit)}, &r), S_OK) << name;
    return r.dblVal;
  }
  // Wraps the numbers in a safe array of doubles. Vertices are passed as one flat run of x, y
  // pairs, so three points need six values.
  static VARIANT Doubles(std::vector<double> values)
  {
    VARIANT v;
    v.vt = VT_ARRAY | VT_R8;
    v.parray = ArrayToSafeArray(VT_R8, static_cast<int>(values.size()), values.data());
    return v;
  }
  static VARIANT Longs(std::vector<int32_t> values)
  {
    VARIANT v;
    v.vt = VT_ARRAY | VT_I4;
    v.parray = ArrayToSafeArray(VT_I4, static_cast<int>(values.size()), values.data());
    return v;
  }
  static VARIANT Bool(bool on) { return VariantBool(on); }
  // The stored vertices of the last object of the list.
  std::vector<GPOINT> LastVertices()
  {
    DisplayObject* o = List()->GetObjectAt(List()->GetTailPosition());
    GPOINT* buffer = nullptr;
    int capacity = 0;
    GPOINT* points = nullptr;
    // The document is made the current one for as long as the vertices are being read.
    CurrentDocScope scope(doc, nullptr);
    int n = GetObjectVertices(o, &buffer, &capacity, &points);
    // The points are copied out before the buffer is freed, because `points` may lie inside it.
    // The caller of GetObjectVertices has to free that buffer, and with std::free.
    std::vector<GPOINT> out(points, points + n);
    std::free(buffer);
    return out;
  }
  ComPtr<IDispatch> layer, shapes;
};

// The caller never names a square or a circle: equal sides of the box turn a rectangle into kind 7
// and an ellipse into kind 9. The rounded flag comes before that, since a rounded 2 by 2 box is
// kind 6 and not 7.
TEST_F(ShapeObjects, SolidsTakeTheirKindFromTheirBox)
{
  struct Case {
    const char* member;
    double l, t, r, b;
    bool round;
    LONG type;
  } cases[] = {
      {"AddRectangle", 0, 0, 2, 2, false, 7}, // square
      {"AddRectangle", 0, 0, 2, 2, true, 6},  // rounded
      {"AddRectangle", 0, 0, 3, 2, false, 5}, // rectangle
      {"AddEllipse", 0, 0, 1, 1, false, 9},   // circle
      {"AddEllipse", 0, 0, 2, 1, false, 8},   // ellipse
  };
  for (const Case& c : cases) {
    std::vector<VARIANT> args{VariantR8(c.l), VariantR8(c.t), VariantR8(c.r), VariantR8(c.b)};
    // Only AddRectangle takes the rounded flag, and it stands between the corners and the unit, so
    // it has to be pushed before the unit.
    if (std::string(c.member) == "AddRectangle")
      args.push_back(Bool(c.round));
    args.push_back(VariantI4(1)); // inches
    ComPtr<IDispatch> s = Call(c.member, args);
    ASSERT_TRUE(s) << c.member;
    EXPECT_EQ(Long(s.get(), "Type"), c.type) << c.member << " " << c.r << "x" << c.b;
  }
  // The shapes of the earlier cases stay on the layer, so the five cases add up to five objects.
  EXPECT_EQ(Long(shapes.get(), "Count"), 5);
  EXPECT_TRUE(doc->IsModified());
}

// The two vertex lists are the same triangle walked in opposite directions: the shoelace sum gives
// an area of 1 for the first and -1 for the second. Both must be stored with a positive area, so
// one of them has to be reversed on the way in.
TEST_F(ShapeObjects, ATriangleClosesWithOneOrientationEitherWayRound)
{
  for (auto vertices : {std::vector<double>{0, 0, 2, 0, 1, 1}, std::vector<double>{0, 0, 1, 1, 2, 0}}) {
    ComPtr<IDispatch> s = Call("AddPolygon", {Bool(false), Doubles(vertices), VariantI4(1)});
    ASSERT_TRUE(s);
    EXPECT_EQ(Long(s.get(), "Type"), 1);
    std::vector<GPOINT> stored = LastVertices();
    // Three points go in and four are stored, as the ring is closed by repeating its first point.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.front(), stored.back());
    EXPECT_GT(PolygonSignedArea(stored.data(), 4), 0);
  }
  // Three points on one line enclose nothing and are refused, although their number is enough.
  EXPECT_EQ(Failure(shapes.get(), "AddPolygon", DISPATCH_METHOD, {Bool(false), Doubles({0, 0, 1, 1, 2, 2}), VariantI4(1)}),
            "The vertices don't form an area");
  // Here the last point repeats the first, so the ring already counts as closed and has only two
  // distinct points. A closed ring needs at least four vertices, and that is the message expected.
  EXPECT_EQ(Failure(shapes.get(), "AddPolygon", DISPATCH_METHOD, {Bool(false), Doubles({0, 0, 1, 1, 0, 0}), VariantI4(1)}),
            "4 or more vertices required");
}

// A spline through the vertices is an ordinary densified curve or ring
// that passes through the points given.
TEST_F(ShapeObjects, SplinesAreDensifiedThroughTheVertices)
{
  // the plain curve's vertices are the points given, on the page
  ASSERT_TRUE(Call("AddPolyLine", {Bool(false), Doubles({0, 0, 1, 1, 2, 0}), VariantI4(1)}));
  // The page positions of the three points are taken from a plain polyline, so the spline can be
  // compared in page units without repeating the conversion from inches here.
  const std::vector<GPOINT> given = LastVertices();
  ASSERT_EQ(given.size(), 3u);
  ComPtr<IDispatch> curve = Call("AddPolyLine", {Bool(true), Doubles({0, 0, 1, 1, 2, 0}), VariantI4(1)});
  ASSERT_TRUE(curve);
  EXPECT_EQ(Long(curve.get(), "Type"), 2);
  std::vector<GPOINT> stored = LastVertices();
  EXPECT_GT(stored.size(), 3u);
  // The stored object is a plain curve with many points and not a spline to be evaluated later;
  // code that walks its vertices needs no special case.
  EXPECT_FALSE(List()->GetObjectAt(List()->GetTailPosition())->IsSpline());
  // from the first point to the last, through the middle one
  EXPECT_NEAR(stored.front().x, given[0].x, 1);
  EXPECT_NEAR(stored.front().y, given[0].y, 1);
  EXPECT_NEAR(stored.back().x, given[2].x, 1);
  EXPECT_NEAR(stored.back().y, given[2].y, 1);
  // The middle point need not be a sample itself, so the distance from it to the closest sample is
  // measured.
  double nearest = 1e18;
  for (const GPOINT& q : stored)
    nearest = std::min(nearest, std::hypot(q.x - given[1].x, q.y - given[1].y));
  // within the spacing of the samples (30 along about 2.8 inches)
  const double inch = std::fabs(given[1].x - given[0].x);
  // The first two points are 1 inch apart in x, which gives the length of an inch on the page. The
  // path is about 2.83 inches long, so 30 samples lie some 0.094 inch apart, just under the tenth
  // of an inch allowed.
  EXPECT_LT(nearest, inch / 10);

  ComPtr<IDispatch> ring = Call("AddPolygon", {Bool(true), Doubles({0, 0, 2, 0, 2, 2, 0, 2}), VariantI4(1)});
  ASSERT_TRUE(ring);
  EXPECT_EQ(Long(ring.get(), "Type"), 1);
  stored = LastVertices();
  // A plain closed square would have 5 vertices, so more than 8 shows that points were added
  // between the corners.
  EXPECT_GT(stored.size(), 8u);
  EXPECT_EQ(stored.front(), stored.back());
  EXPECT_GT(PolygonSignedArea(stored.data(), static_cast<int>(stored.size())), 0);
}

// One object moved in its list's drawing order.
TEST_F(ShapeObjects, AnObjectMovesInTheDrawingOrder)
{
  std::vector<ComPtr<IDispatch>> boxes;
  for (int i = 0; i < 3; ++i)
    boxes.push_back(Call("AddRectangle", {VariantR8(i), VariantR8(0), VariantR8(i + 0.5), VariantR8(1), Bool(false),
                                          VariantI4(1)}));
  // The pointers are noted before the first move. Each object keeps its letter from then on:
  // boxes[0] is a, boxes[1] is b and boxes[2] is c.
  std::vector<DisplayObject*> objects;
  for (POSITION pos = List()->GetHeadPosition(); pos;)
    objects.push_back(List()->GetNextObject(pos));
  ASSERT_EQ(objects.size(), 3u);
  // Spells the list from head to tail as letters. The tail is the front of the drawing, so "bca"
  // means that a is drawn last, over the others.
  auto order = [&] {
    std::string text;
    for (POSITION pos = List()->GetHeadPosition(); pos;) {
      DisplayObject* o = List()->GetNextObject(pos);
      text += static_cast<char>('a' + (std::find(objects.begin(), objects.end(), o) - objects.begin()));
    }
    return text;
  };
  VARIANT r;
  // The argument picks the move: 1 to the front, 2 to the back, 3 one step forward, 4 one step
  // back. From "abc" the calls give "bca", "bac" and "cba" in turn, each starting from the order
  // the last one left.
  ASSERT_EQ(DispatchCall(boxes[0].get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
  EXPECT_EQ(order(), "bca");
  ASSERT_EQ(DispatchCall(boxes[0].get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(4)}, &r), S_OK);
  EXPECT_EQ(order(), "bac");
  ASSERT_EQ(DispatchCall(boxes[2].get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(order(), "cba");
  // the frontmost object moving forward stays
  ASSERT_EQ(DispatchCall(boxes[0].get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(3)}, &r), S_OK);
  EXPECT_EQ(order(), "cba");
  // A value past 4 is refused by a range check that names the parameter and its limits.
  EXPECT_EQ(Failure(boxes[0].get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(5)}), "Parameter 1 must be >= 1 and <= 4");
}

// The kinds drawn: the others hidden (and deselected), then shown again.
TEST_F(ShapeObjects, ShowingByKindHidesTheOthers)
{
  ComPtr<IDispatch> box = Call("AddRectangle", {VariantR8(0), VariantR8(0), VariantR8(3), VariantR8(2), Bool(false), VariantI4(1)});
  ComPtr<IDispatch> ring = Call("AddPolygon", {Bool(false), Doubles({0, 0, 2, 0, 1, 1}), VariantI4(1)});
  ASSERT_TRUE(box && ring);
  VARIANT r;
  // The box is selected first, so that the later check can tell that hiding it also took away the
  // selection.
  ASSERT_EQ(DispatchPut(box.get(), "Selected", Bool(true)), S_OK);
  // areas only; the theme of hidden objects off
  std::vector<VARIANT> onlyAreas{Bool(true)};
  // The call takes 15 flags, one for each kind with areas first, and then a 16th for the theme of
  // hidden objects. The order matters because the arguments go by position.
  for (int k = 1; k < 15; ++k)
    onlyAreas.push_back(Bool(false));
  onlyAreas.push_back(Bool(false));
  ASSERT_EQ(DispatchCall(shapes.get(), "ShowByType", DISPATCH_METHOD, onlyAreas, &r), S_OK);
  VARIANT visible;
  ASSERT_EQ(DispatchGet(box.get(), "Visible", &visible), S_OK);
  EXPECT_EQ(visible.boolVal, 0);
  ASSERT_EQ(DispatchGet(ring.get(), "Visible", &visible), S_OK);
  EXPECT_EQ(visible.boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchGet(box.get(), "Selected", &visible), S_OK);
  EXPECT_EQ(visible.boolVal, 0);
  // The last flag isn't kept on the shapes but on the layer, so it is read from there.
  EXPECT_FALSE(doc->GetLayerList().GetFirstLayer()->GetFlags() & PLF_THEME_OF_HIDDEN);
  // the defaults show every kind but the ID labels
  ASSERT_EQ(DispatchCall(shapes.get(), "ShowByType", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_EQ(DispatchGet(box.get(), "Visible", &visible), S_OK);
  EXPECT_EQ(visible.boolVal, VARIANT_TRUE);
  EXPECT_TRUE(doc->GetLayerList().GetFirstLayer()->GetFlags() & PLF_THEME_OF_HIDDEN);
}

// Each refused call is paired with a reason the plain sum of the counts can or can't show. The
// collection must still be empty after them, which means the counts are checked before an object
// is added.
TEST_F(ShapeObjects, RingCountsMustMatchAndEachRingNeedsPoints)
{
  // Seven points, while the counts 4 and 4 ask for eight.
  const std::vector<double> seven{0, 0, 1, 0, 1, 1, 0, 0, 2, 2, 3, 2, 3, 3};
  EXPECT_EQ(Failure(shapes.get(), "AddComplexPolygon", DISPATCH_METHOD, {Doubles(seven), Longs({4, 4}), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  const std::vector<double> four{0, 0, 1, 0, 1, 1, 0, 0};
  // counts that add up but name no points, or a zero count: nothing is stored
  EXPECT_EQ(Failure(shapes.get(), "AddComplexPolygon", DISPATCH_METHOD, {Doubles(four), Longs({8, -4}), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  EXPECT_EQ(Failure(shapes.get(), "AddComplexPolygon", DISPATCH_METHOD, {Doubles(four), Longs({4, 0}), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  // 32768 rings of one point each add up to exactly the 32768 points given, and the call is still
  // refused with the same message.
  std::vector<int32_t> many(32768, 1);
  std::vector<double> points(2 * 32768, 0.5);
  EXPECT_EQ(Failure(shapes.get(), "AddComplexPolygon", DISPATCH_METHOD, {Doubles(points), Longs(many), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  EXPECT_EQ(Long(shapes.get(), "Count"), 0);
  // two rings that add up are one area
  const std::vector<double> eight{0, 0, 3, 0, 3, 3, 0, 0, 1, 1, 2, 1, 2, 2, 1, 1};
  ComPtr<IDispatch> s = Call("AddComplexPolygon", {Doubles(eight), Longs({4, 4}), VariantI4(1)});
  ASSERT_TRUE(s);
  EXPECT_EQ(Long(shapes.get(), "Count"), 1);
}

// The box runs from x 1 to 2.5 and has its top at 3 and its bottom at 2, so y grows upwards in
// these units. Moving Left to 2 must shift both sides and leave the width of 1.5 and the top
// alone.
TEST_F(ShapeObjects, LeftMovesTheObjectAndKeepsItsWidth)
{
  ComPtr<IDispatch> s = Call("AddRectangle", {VariantR8(1), VariantR8(3), VariantR8(2.5), VariantR8(2), Bool(false), VariantI4(1)});
  ASSERT_TRUE(s);
  EXPECT_NEAR(Measure(s.get(), "Left", 1), 1.0, 0.001);
  EXPECT_NEAR(Measure(s.get(), "Width", 1), 1.5, 0.001);
  EXPECT_NEAR(Measure(s.get(), "Width", 2), 1.5 * 2.54, 0.003);
  // An indexed property put takes the index first and the new value last: unit 1, then 2 inches.
  ASSERT_EQ(DispatchCall(s.get(), "Left", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(2)}, nullptr), S_OK);
  EXPECT_NEAR(Measure(s.get(), "Left", 1), 2.0, 0.001);
  EXPECT_NEAR(Measure(s.get(), "Width", 1), 1.5, 0.001);
  EXPECT_NEAR(Measure(s.get(), "Top", 1), 3.0, 0.001);
  EXPECT_EQ(Failure(s.get(), "Width", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(0)}), "Parameter 1 must be > 0");
}

TEST_F(ShapeObjects, RotationReadsWhatWasPut)
{
  ComPtr<IDispatch> s = Call("AddRectangle", {VariantR8(1), VariantR8(3), VariantR8(3), VariantR8(2), Bool(false), VariantI4(1)});
  ASSERT_TRUE(s);
  // The box starts 2 inches wide and 1 high, so a quarter turn must swap the two measures. Unequal
  // sides are needed here, as a square would measure the same after the turn.
  ASSERT_EQ(DispatchPut(s.get(), "Rotation", VariantR8(90)), S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchGet(s.get(), "Rotation", &r), S_OK);
  EXPECT_NEAR(r.dblVal, 90, 0.01);
  // turned about its centre: 1 inch wide and 2 high
  EXPECT_NEAR(Measure(s.get(), "Width", 1), 1.0, 0.002);
  EXPECT_NEAR(Measure(s.get(), "Height", 1), 2.0, 0.002);
}

TEST_F(ShapeObjects, ADeletedObjectIsCutOffAndPositionsFollowTheList)
{
  std::vector<ComPtr<IDispatch>> made;
  for (int i = 0; i < 4; ++i)
    made.push_back(Call("AddRectangle", {VariantR8(i), VariantR8(1), VariantR8(i + 0.5), VariantR8(0), Bool(false), VariantI4(1)}));
  // Looked up before the delete on purpose: the same position is asked for again afterwards, when
  // an answer remembered from this call would be out of date.
  ComPtr<IDispatch> third = Call("Item", {VariantI4(3)});
  EXPECT_EQ(third.get(), made[2].get()); // one shape object per map object
  ASSERT_EQ(DispatchCall(made[0].get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  VARIANT r;
  // The test still holds the shape object after its map object is gone. The wrapper stays a valid
  // COM object, but its calls report that it is disconnected.
  EXPECT_EQ(DispatchGet(made[0].get(), "PIDName", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(Long(shapes.get(), "Count"), 3);
  // the list changed: position 3 is now the fourth object made
  ComPtr<IDispatch> now = Call("Item", {VariantI4(3)});
  EXPECT_EQ(now.get(), made[3].get());
  // With three objects left, positions 1 to 3 are valid, so both 4 and 0 are bad indexes. An
  // unknown name instead raises an exception with a message.
  Call("Item", {VariantI4(4)}, DISP_E_BADINDEX);
  Call("Item", {VariantI4(0)}, DISP_E_BADINDEX);
  EXPECT_EQ(Failure(shapes.get(), "Item", DISPATCH_METHOD, {VariantBstr("TX")}),
            "Unable to find the object with PID name 'TX' on the active layer");
}

// The identifier is kept as a label object in the same list, which is why setting it raises Count
// from 1 to 2 and clearing it brings Count back to 1. Looking the name up still returns the
// polygon and not its label.
TEST_F(ShapeObjects, IdentifiersAndAttributes)
{
  ComPtr<IDispatch> s = Call("AddPolygon", {Bool(false), Doubles({0, 0, 2, 0, 1, 1}), VariantI4(1)});
  ASSERT_EQ(DispatchPut(s.get(), "PIDName", VariantBstr("TX")), S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchGet(s.get(), "PIDName", &r), S_OK);
  EXPECT_EQ(r.bstrVal, "TX");
  EXPECT_EQ(Long(shapes.get(), "Count"), 2); // the label is an object of the list
  ComPtr<IDispatch> found = Call("Item", {VariantBstr("TX")});
  EXPECT_EQ(found.get(), s.get());
  ASSERT_EQ(DispatchPut(s.get(), "Attrib1", VariantBstr("south")), S_OK);
  ASSERT_EQ(DispatchGet(s.get(), "Attrib1", &r), S_OK);
  EXPECT_EQ(r.bstrVal, "south");
  ASSERT_EQ(DispatchPut(s.get(), "PIDName", VariantBstr("")), S_OK); // removes the label
  EXPECT_EQ(Long(shapes.get(), "Count"), 1);
}

TEST_F(ShapeObjects, ADeletedLayerCutsOffItsShapes)
{
  VARIANT r;
  ComPtr<IDispatch> document = Get(layer.get(), "Parent");
  ComPtr<IDispatch> list = Get(document.get(), "Layers");
  // A second layer is added and deleted, so the layer and shapes held by the fixture stay
  // connected for the tear-down.
  ASSERT_EQ(DispatchCall(list.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("Roads")}, &r), S_OK);
  ComPtr<IDispatch> roads(r.pdispVal);
  ComPtr<IDispatch> roadShapes = Get(roads.get(), "Shapes");
  ASSERT_EQ(DispatchCall(roadShapes.get(), "AddLine", DISPATCH_METHOD,
                         {VariantR8(0), VariantR8(0), VariantR8(1), VariantR8(1), VariantI4(1)}, &r),
            S_OK);
  ComPtr<IDispatch> line(r.pdispVal);
  ASSERT_EQ(DispatchCall(roads.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  // Deleting the layer must reach the objects handed out below it too: the layer, its Shapes
  // collection and the line are each still held here, and each must answer as disconnected.
  EXPECT_EQ(DispatchGet(roads.get(), "Name", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(roadShapes.get(), "Count", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(line.get(), "Type", &r), RPC_E_DISCONNECTED);
}

TEST_F(ShapeObjects, SelectionByKindInvertedAndByRectangle)
{
  ComPtr<IDispatch> point = Call("AddPoint", {VariantR8(5), VariantR8(5), VariantI4(1)});
  ComPtr<IDispatch> box = Call("AddRectangle", {VariantR8(0), VariantR8(0), VariantR8(3), VariantR8(2), Bool(false), VariantI4(1)});
  ComPtr<IDispatch> circle = Call("AddEllipse", {VariantR8(7), VariantR8(7), VariantR8(8), VariantR8(8), VariantI4(1)});
  ASSERT_TRUE(point && box && circle);
  auto selected = [](IDispatch* d) {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, "Selected", &r), S_OK);
    return r.boolVal == VARIANT_TRUE;
  };
  // points and rectangles only: kinds 2 and 4
  std::vector<VARIANT> flags;
  // The position of a flag is the number of the kind, counted from 0. These numbers aren't those
  // of the Type property, where a rectangle is 5.
  for (int k = 0; k < 15; ++k)
    flags.push_back(Bool(k == 2 || k == 4));
  Call("SelectByType", flags);
  EXPECT_TRUE(selected(point.get()));
  EXPECT_TRUE(selected(box.get()));
  EXPECT_FALSE(selected(circle.get()));
  Call("InvertSelection", {});
  EXPECT_FALSE(selected(point.get()));
  EXPECT_FALSE(selected(box.get()));
  EXPECT_TRUE(selected(circle.get()));
  // the corners in any order
  List()->DeselectAll(false, false);
  // The corners (6, -1) and (-1, 6) span -1 to 6 both ways once sorted. The point at 5, 5 and the
  // box lie inside; the circle starts at 7 and lies outside.
  Call("BlockSelect", {VariantR8(6), VariantR8(-1), VariantR8(-1), VariantR8(6), VariantI4(1)});
  EXPECT_TRUE(selected(point.get()));
  EXPECT_TRUE(selected(box.get()));
  EXPECT_FALSE(selected(circle.get()));
}

// The corners of a rectangle given in longitude and latitude on an Albers
// document, against PROJ's cs2cs for the same projection and the document's
// linear map-to-page frame.
TEST_F(ShapeObjects, ALatLonRectangleHasItsCornersWhereCs2csPutsThem)
{
  if (std::system("command -v cs2cs > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "cs2cs is not installed";
  // A reference, so the settings below change the projection of the document itself. The handle is
  // created after the parameters are set, as it is built from them.
  CProjection& cs = doc->m_mapFrame.coordSystem;
  cs.params.type = kProjAlbers;
  cs.params.centralLat = 23;
  cs.params.centralLon = -96;
  cs.params.latOf1stPt = 29.5;
  cs.params.latOf2ndPt = 45.5;
  cs.params.scale = 1;
  ASSERT_TRUE(cs.CreateHandle());
  const GRECT map{-2.5e6, 3.5e6, 2.5e6, 0.0}; // metres, y up
  const GRECT page{1000, 1000, 9000, 6600};   // thousandths of an inch
  // Both rectangles have the same scale, 8000 / 5,000,000 and 5600 / 3,500,000, or 0.0016 page
  // units a metre. The map's top is its larger y while the page's top is its smaller one, so the
  // mapping turns y over.
  doc->m_mapFrame.mapRect = map;
  doc->m_mapFrame.pageMapRect = page;
  doc->m_mapFrame.flags |= MFF_PLACED;

  const double lon[2] = {-100, -90}, lat[2] = {40, 35};
  // Unit 3 gives the corners as longitude and latitude in degrees, x before y as in the other
  // units.
  ComPtr<IDispatch> box = Call("AddRectangle", {VariantR8(lon[0]), VariantR8(lat[0]), VariantR8(lon[1]), VariantR8(lat[1]),
                                                Bool(false), VariantI4(3)});
  ASSERT_TRUE(box);

  // One corner a line, longitude first, is piped to cs2cs. The Albers parameters repeat those set
  // on the document above; a change to one side needs the same change on the other.
  const std::string command = "printf '%s %s\\n%s %s\\n' " + std::to_string(lon[0]) + " " + std::to_string(lat[0]) +
                              " " + std::to_string(lon[1]) + " " + std::to_string(lat[1]) +
                              " | cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=aea +lat_1=29.5 +lat_2=45.5 "
                              "+lat_0=23 +lon_0=-96 +x_0=0 +y_0=0 +datum=WGS84 +units=m";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_TRUE(out);
  GPOINT expected[2];
  for (GPOINT& e : expected) {
    double x = 0, y = 0, z = 0;
    // cs2cs prints x, y and z for each point. The z is read only so that the next read starts at
    // the next point.
    ASSERT_EQ(std::fscanf(out, "%lf %lf %lf", &x, &y, &z), 3);
    // the document's frame: linear from the map rectangle onto the page one
    e.x = page.left + (page.right - page.left) * (x - map.left) / (map.right - map.left);
    e.y = page.top + (page.bottom - page.top) * (y - map.top) / (map.bottom - map.top);
  }
  pclose(out);
  std::vector<GPOINT> stored = LastVertices();
  ASSERT_GE(stored.size(), 4u);
  // Only the extent is compared, so neither the order of the stored corners nor a repeated closing
  // one matters.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const GPOINT& p : stored) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // within half a thousandth of an inch
  EXPECT_NEAR(minX, std::min(expected[0].x, expected[1].x), 0.5);
  EXPECT_NEAR(maxX, std::max(expected[0].x, expected[1].x), 0.5);
  EXPECT_NEAR(minY, std::min(expected[0].y, expected[1].y), 0.5);
  EXPECT_NEAR(maxY, std::max(expected[0].y, expected[1].y), 0.5);
}

// The region outlines of the list, in list order.
static std::vector<DisplayObject*> Regions(CDisplayList* list)
{
  std::vector<DisplayObject*> out;
  // GetNextObject moves `pos` on as it returns the object, so the loop has no step of its own.
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o && (o->m_flags & DOF_REGION))
      out.push_back(o);
  return out;
}

// With MultipleRegion off a new outline takes the place of the earlier one; with it on the
// outlines add up. The pointers are fetched again after each change, because a replaced outline is
// no longer in the list.
TEST_F(ShapeObjects, ARegionReplacesTheLastUnlessRegionsAreAdded)
{
  ComPtr<IDispatch> first = Call("DefineRegionRectangle", {VariantR8(0), VariantR8(0), VariantR8(3), VariantR8(2), VariantI4(1)});
  ASSERT_TRUE(first);
  EXPECT_EQ(Long(first.get(), "Type"), 5); // a rectangle
  ComPtr<IDispatch> circle = Call("DefineRegionCircle", {VariantR8(0), VariantR8(0), VariantR8(1), VariantR8(1), VariantI4(1)});
  ASSERT_TRUE(circle);
  EXPECT_EQ(Long(circle.get(), "Type"), 9);
  std::vector<DisplayObject*> regions = Regions(List());
  ASSERT_EQ(regions.size(), 1u); // the circle alone
  EXPECT_EQ(regions[0]->m_kind, DOK_CIRCLE);
  LINEBUNDLE line;
  FILLBUNDLE fill;
  regions[0]->GetLineBundle(&line);
  regions[0]->GetFillBundle(&fill);
  // Region outlines get a look of their own, a red line of style 2 and no fill, whatever shape
  // they have.
  EXPECT_EQ(line.color, RGB(255, 0, 0));
  EXPECT_EQ(line.style, 2);
  EXPECT_EQ(fill.pattern, vkc::FP_NONE);
  // a refused outline removes none of the earlier ones
  EXPECT_NE(Failure(shapes.get(), "DefineRegionArea", DISPATCH_METHOD, {Doubles({0, 0, 1, 1, 2, 2}), VariantI4(1)}), "");
  EXPECT_EQ(Regions(List()).size(), 1u);

  ComPtr<IDispatch> document = FirstDocument();
  VARIANT r;
  ASSERT_EQ(DispatchPut(shapes.get(), "MultipleRegion", VariantBool(true)), S_OK);
  ASSERT_EQ(DispatchGet(shapes.get(), "MultipleRegion", &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_TRUE(doc->IsModified());
  Call("DefineRegionArea", {Doubles({0, 0, 2, 0, 1, 1}), VariantI4(1)});
  regions = Regions(List());
  ASSERT_EQ(regions.size(), 2u);
  // The added outline goes behind the first in list order, so it is the second one found.
  EXPECT_EQ(regions[1]->m_kind, DOK_AREA);
  // too few points, and a flat ring
  EXPECT_NE(Failure(shapes.get(), "DefineRegionArea", DISPATCH_METHOD, {Doubles({0, 0, 2, 0}), VariantI4(1)}), "");
  EXPECT_NE(Failure(shapes.get(), "DefineRegionArea", DISPATCH_METHOD, {Doubles({0, 0, 1, 1, 2, 2}), VariantI4(1)}), "");
  EXPECT_EQ(Regions(List()).size(), 2u);

  ASSERT_EQ(DispatchCall(shapes.get(), "ClearRegions", DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_TRUE(Regions(List()).empty());
}

TEST_F(ShapeObjects, ARegionIsCopiedFromTheObjectOfAnIdentifier)
{
  ComPtr<IDispatch> kansas = Call("AddRectangle", {VariantR8(0), VariantR8(0), VariantR8(3), VariantR8(2), Bool(false), VariantI4(1)});
  ASSERT_EQ(DispatchPut(kansas.get(), "PIDName", VariantBstr("Kansas")), S_OK);
  kansas.Reset();
  // An identifier that matches nothing is no error: the call returns S_FALSE and no object.
  Call("DefineRegionByPID", {VariantBstr("kansas"), Bool(false)}, S_FALSE); // the case counts
  EXPECT_TRUE(Regions(List()).empty());
  // The second argument asks for the source to be removed once its outline has been copied. The
  // region keeps the shape of the source, a rectangle.
  ComPtr<IDispatch> region = Call("DefineRegionByPID", {VariantBstr("Kansas"), Bool(true)});
  ASSERT_TRUE(region);
  std::vector<DisplayObject*> regions = Regions(List());
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0]->m_kind, DOK_RECT);
  // the source went with its label
  VARIANT r;
  EXPECT_EQ(DispatchCall(shapes.get(), "Item", DISPATCH_METHOD, {VariantBstr("Kansas")}, &r), DISP_E_EXCEPTION);
}

TEST_F(ShapeObjects, FindingByTextSelectsTheMatches)
{
  const char* names[] = {"Kansas", "Arkansas", "Texas"};
  for (int i = 0; i < 3; ++i) {
    // Each triangle is 3 inches wide and starts 4 inches after the last, so they don't overlap.
    ComPtr<IDispatch> s = Call("AddPolygon", {Bool(false), Doubles({i * 4.0, 0, i * 4.0 + 3, 0, i * 4.0 + 1, 2}), VariantI4(1)});
    ASSERT_EQ(DispatchPut(s.get(), "PIDName", VariantBstr(names[i])), S_OK);
  }
  // Reads the selection from the list itself and gives the labels in list order, which is the
  // order the expected names are written in.
  auto selected = [&] {
    std::vector<std::string> out;
    for (POSITION pos = List()->GetHeadPosition(); pos;)
      if (DisplayObject* o = List()->GetNextObject(pos); o && o->IsSelected() && o->GetPIDLabel())
        out.push_back(o->GetPIDLabel()->m_text.c_str());
    return out;
  };
  struct Case {
    const char* text;
    bool whole, matchCase, all;
    std::vector<std::string> selected;
  } cases[] = {
      {"kansas", false, false, true, {"Kansas", "Arkansas"}},
      {"kansas", true, false, true, {"Kansas"}},
      {"kansas", false, true, true, {"Arkansas"}},
      {"Ohio", false, false, true, {}},
  };
  for (const Case& c : cases) {
    VARIANT r;
    ASSERT_EQ(DispatchCall(shapes.get(), "AdvancedFindObj", DISPATCH_METHOD,
                           {VariantBstr(c.text), Bool(c.whole), Bool(c.matchCase), Bool(c.all)}, &r),
              S_OK);
    // A find replaces the selection instead of adding to it. The second case leaves only Kansas of
    // the two selected before, and the search for Ohio leaves nothing selected.
    EXPECT_EQ(selected(), c.selected) << c.text;
    ComPtr<IDispatch> last(r.vt == VT_DISPATCH ? r.pdispVal : nullptr);
    EXPECT_EQ(last.get() != nullptr, !c.selected.empty()) << c.text;
    if (last) {
      ASSERT_EQ(DispatchGet(last.get(), "PIDName", &r), S_OK);
      // When several objects match, the one returned is the last of them in list order.
      EXPECT_EQ(r.bstrVal, c.selected.back());
    }
  }
  // Find Next goes on after the previous find and wraps round
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    VARIANT r;
    // "as" occurs in all three names, and the flags are left to their defaults, which select one
    // match a call.
    ASSERT_EQ(DispatchCall(shapes.get(), "AdvancedFindObj", DISPATCH_METHOD, {VariantBstr("as")}, &r), S_OK);
    order.push_back(selected().at(0));
  }
  // Only the succession is checked and not the name it starts with, as that depends on where the
  // finds above ended.
  auto next = [](const std::string& n) { return n == "Kansas" ? "Arkansas" : n == "Arkansas" ? "Texas" : "Kansas"; };
  EXPECT_EQ(order[1], next(order[0]));
  EXPECT_EQ(order[2], next(order[1]));
  EXPECT_EQ(selected().size(), 1u);
}

TEST_F(ShapeObjects, PasteTakesTheFormatsOfTheClipboardTable)
{
  // The formats run from 1 to 8, so 0 and 9 fall just outside and are refused by the parameter
  // check.
  EXPECT_NE(Failure(shapes.get(), "Paste", DISPATCH_METHOD, {VariantI4(9)}).find("Parameter 1"), std::string::npos);
  EXPECT_NE(Failure(shapes.get(), "Paste", DISPATCH_METHOD, {VariantI4(0)}).find("Parameter 1"), std::string::npos);
  ASSERT_TRUE(CopyTextToClipboard("Dodge City"));
  const int before = static_cast<int>(List()->GetCount());
  VARIANT r;
  ASSERT_EQ(DispatchCall(shapes.get(), "Paste", DISPATCH_METHOD, {VariantI4(3)}, &r), S_OK);
  ASSERT_EQ(static_cast<int>(List()->GetCount()), before + 1);
  DisplayObject* pasted = List()->GetObjectAt(List()->GetTailPosition());
  // The kind is asserted before the cast to DL_Text below, which is valid only for a text object.
  ASSERT_EQ(pasted->m_kind, DOK_TEXT);
  EXPECT_NE(std::string(static_cast<DL_Text*>(pasted)->m_text.c_str()).find("Dodge City"), std::string::npos);
  // no bitmap on the clipboard: the paste's own message
  EXPECT_NE(Failure(shapes.get(), "Paste", DISPATCH_METHOD, {VariantI4(8)}), "");
  EXPECT_EQ(static_cast<int>(List()->GetCount()), before + 1);
}

TEST_F(ShapeObjects, TheFirstBitmapIsTheBlendedBoundaryBitmap)
{
  // With no bitmap on the layer the search isn't an error; it returns S_FALSE and no object.
  Call("Find1stBitmapObj", {Bool(false)}, S_FALSE);
  Call("AddPolygon", {Bool(false), Doubles({0, 0, 3, 0, 1, 2}), VariantI4(1)});
  Call("SelectAll", {});
  // the picture of the selected objects, 40 by 30 pixels
  ComPtr<IDispatch> made = Call("CreateBlendedBoundaryBitmap", {VariantI4(2), VariantBstr(""), Bool(false), VariantI4(2), VariantI4(40), VariantI4(30)});
  ASSERT_TRUE(made);
  EXPECT_EQ(Long(made.get(), "Type"), 13);
  ComPtr<IDispatch> found = Call("Find1stBitmapObj", {Bool(false)});
  EXPECT_EQ(found.get(), made.get());
  // The remaining arguments are left out and take their defaults. The message must contain the
  // path, so the user can see which file couldn't be used.
  EXPECT_NE(Failure(shapes.get(), "CreateBlendedBoundaryBitmap", DISPATCH_METHOD,
                    {VariantI4(1), VariantBstr("/nonexistent/texture.png")}).find("/nonexistent/texture.png"),
            std::string::npos);
  // a bitmap source without a file asks for one to be loaded first
  EXPECT_NE(Failure(shapes.get(), "CreateBlendedBoundaryBitmap", DISPATCH_METHOD, {VariantI4(1), VariantBstr("")})
                .find("Please load a bitmap file as texture source first"),
            std::string::npos);
}

TEST_F(ShapeObjects, BufferZonesGoRoundTheSelectedObjectsOfTheKindsChosen)
{
  // The builders have to be installed before AutoBufferZone is called; the test does it itself
  // because no program start has run.
  InstallBufferBuilders(); // as the program does at start
  ComPtr<IDispatch> square = Call("AddPolygon", {Bool(false), Doubles({1, 1, 2, 1, 2, 2, 1, 2}), VariantI4(1)});
  ASSERT_TRUE(square);
  ComPtr<IDispatch> point = Call("AddPoint", {VariantR8(4), VariantR8(4), VariantI4(1)});
  ASSERT_TRUE(point);
  Call("SelectAll", {});
  // The square was added first, so it is at the head of the list and its bounds are those the zone
  // is measured from.
  const RECT source = List()->GetObjectAt(List()->GetHeadPosition())->m_bounds;
  const size_t before = Regions(List()).size();
  // around areas only: the point is no source (a plain page: the width is
  // in page units)
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(shapes.get(), "AutoBufferZone", DISPATCH_METHOD,
                         {VariantR8(200), Bool(true), Bool(false), Bool(false)}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  std::vector<DisplayObject*> zones = Regions(List());
  ASSERT_EQ(zones.size(), before + 1);
  const RECT& zone = zones.back()->m_bounds;
  EXPECT_EQ(zones.back()->m_kind, DOK_AREA);
  // The zone must reach 200 units past the square on both sides, give or take 5. The point lies 2
  // inches to the right of the square, so a zone that took it in would fail at the right edge.
  EXPECT_NEAR(zone.left, source.left - 200, 5);
  EXPECT_NEAR(zone.right, source.right + 200, 5);
  EXPECT_TRUE(doc->IsModified());
  // a width of 0 makes nothing
  ASSERT_EQ(DispatchCall(shapes.get(), "AutoBufferZone", DISPATCH_METHOD,
                         {VariantR8(0), Bool(true), Bool(true), Bool(true)}, &r, &ei),
            S_FALSE);
  EXPECT_EQ(Regions(List()).size(), before + 1);
}

} // namespace
