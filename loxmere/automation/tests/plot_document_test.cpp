// The map document's own members over a document of this process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "analysis/DataReport.h"
#include "core/Globals.h"
#include "automation/AutoGuard.h"
#include "VoDivUze3/Report.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"
#include "in_process_objects.h"
#include "objects/DisplayList.h"
#include "afx/Input.h"
#include "app/MainFrame.h"
#include "core/ProgramContext.h"
#include "exchange/MapClipboard.h"
#include "panes/DataManagers.h"

namespace {

// Drives the members of a map document by name through IDispatch, from units, scale and limits to
// insets, queries, printing and the clipboard, and compares the outcome with the state of the
// CPlotDoc behind it. The fixture fetches the document's object from the application object made
// by the base SetUp and releases it before the base deletes the document. Many tests pin down
// which check comes first when several would fail, by reading the exact error text. Some replace
// callbacks of the shared AutomationHost with ones that refer to local variables, and set them
// back before those variables go.
class PlotDocumentMembers : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    document = ComPtr<IDispatch>(r.pdispVal);
  }
  void TearDown() override
  {
    document.Reset();
    InProcessObjects::TearDown();
  }
  LONG Long(const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(document.get(), name, &r), S_OK) << name;
    return r.lVal;
  }
  // Demands DISP_E_EXCEPTION and returns the description that came with it. A property put takes
  // no result, so a null pointer is passed for it.
  std::string Failure(const char* member, WORD flags, std::vector<VARIANT> args)
  {
    EXCEPINFO ei;
    VARIANT r;
    EXPECT_EQ(DispatchCall(document.get(), member, flags, args, flags == DISPATCH_PROPERTYPUT ? nullptr : &r, &ei),
              DISP_E_EXCEPTION)
        << member;
    return ei.bstrDescription;
  }
  // A rectangle on the active layer, in page units.
  void AddRectangle(double left, double top, double right, double bottom)
  {
    VARIANT r;
    // ActiveShapes is asked for on each call, so the rectangle lands on the layer that is active
    // at that moment, even after a test has added another.
    ASSERT_EQ(DispatchCall(Get(document.get(), "ActiveShapes").get(), "AddRectangle", DISPATCH_METHOD,
                           {VariantR8(left), VariantR8(top), VariantR8(right), VariantR8(bottom)}, &r),
              S_OK);
    VariantClear(&r);
  }
  ComPtr<IDispatch> document;
};

// Putting 0 as the coordinate unit means "as the page", and the page's unit at that moment is
// stored in its place: with page units 2 the property reads back 2, not 0. The upper limits differ
// by property: 16 is refused as a distance unit but accepted as an area unit.
TEST_F(PlotDocumentMembers, UnitsAreCheckedAndPageUnitsStoredAsTheUnitTheyAre)
{
  doc->SetPageUnits(2);
  ASSERT_EQ(DispatchPut(document.get(), "CoordDisplayUnits", VariantI4(0)), S_OK);
  EXPECT_EQ(Long("CoordDisplayUnits"), 2);
  EXPECT_EQ(Failure("DistanceUnits", DISPATCH_PROPERTYPUT, {VariantI4(16)}), "Parameter 1 must be >= 1 and <= 15");
  ASSERT_EQ(DispatchPut(document.get(), "AreaUnits", VariantI4(16)), S_OK);
  EXPECT_EQ(Long("AreaUnits"), 16);
  EXPECT_EQ(Failure("PageUnits", DISPATCH_PROPERTYPUT, {VariantI4(3)}), "Parameter 1 must be >= 1 and <= 2");
  // The refused put left the earlier value alone.
  EXPECT_EQ(Long("PageUnits"), 2);
}

TEST_F(PlotDocumentMembers, ImportOfAMissingFileNamesIt)
{
  EXPECT_EQ(Failure("Import", DISPATCH_METHOD, {VariantBstr("/nonexistent/states.shp")}),
            "Unable to find /nonexistent/states.shp");
}

TEST_F(PlotDocumentMembers, AHatchMapNeedsBoundaries)
{
  EXPECT_EQ(Failure("CreateHatchMap", DISPATCH_METHOD, {}),
            "No suitable boundaries on the current layer can be used to create the specified map");
}

// The checks each map kind makes before anything else, on a layer with
// no objects and no data.
TEST_F(PlotDocumentMembers, EachMapKindChecksItsMethodThenTheLayer)
{
  const std::string noBoundaries = "No suitable boundaries on the current layer can be used to create the specified map";
  const VARIANT none = VariantBstr("");
  SAFEARRAY* columns = ArrayToSafeArray(VT_I4, 1, std::vector<int32_t>{2}.data());
  VARIANT list = VariantArray(columns);
  // The layer is empty, so each call would fail in the end; the message tells which check came
  // first. A method out of range or a missing file is reported ahead of the missing boundaries,
  // and so is the pins' lack of data.
  const struct {
    const char* member;
    std::vector<VARIANT> args;
    std::string message;
  } cases[] = {
      {"CreateSymbolMap", {}, noBoundaries},
      {"CreateGradientMap", {}, noBoundaries},
      {"CreateContourMap", {}, noBoundaries},
      {"CreateVectorMap", {}, noBoundaries},
      {"CreateTerritoryMap", {list}, noBoundaries},
      {"CreatePostMap", {list}, noBoundaries},
      {"CreatePrismMap", {}, noBoundaries},
      {"CreatePrismMap", {none, none, none, none, VariantI4(0)}, "Parameter 5 must be >= 1 and <= 3"},
      {"CreateFlowMap", {}, noBoundaries},
      {"CreateFlowMap", {none, none, none, none, VariantI4(3)}, "Parameter 5 must be >= 1 and <= 2"},
      // pins need no boundaries, only data
      {"CreatePinMap", {}, "Insufficient data in worksheet"},
      {"CreatePinMap", {none, none, VariantI4(5)}, "Parameter 3 must be >= 1 and <= 4"},
      {"CreatePinMap", {VariantBstr("/nonexistent/pins.csv")}, "Unable to find /nonexistent/pins.csv"},
      {"CreateSymbolMap", {VariantBstr("/nonexistent/states.shp")}, "Unable to find /nonexistent/states.shp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Failure(c.member, DISPATCH_METHOD, c.args), c.message) << c.member;
  // (the array belongs to the variant that holds it)
  EXPECT_EQ(doc->GetActiveLayer()->GetMapTypeData(), nullptr);
}

// Another open map document's layers, found by its title (case counts).
TEST_F(PlotDocumentMembers, PastingADocumentMergesItsLayers)
{
  CPlotDoc other;
  other.SetTitle("Map2");
  other.GetLayerList().GetFirstLayer()->SetName("roads");
  // The title is looked up among the documents the host lists, so the second one has to be in that
  // list to be found.
  GetAutomationHost().documents = [&] { return std::vector<CDocument*>{doc, &other}; };
  VARIANT r;
  {
    // Attach takes over the reference that DocumentObject returns without adding one. The
    // enclosing block lets it go before the pasting begins.
    ComPtr<IDispatch> source = ComPtr<IDispatch>::Attach(automation::DocumentObject(&other));
    ASSERT_EQ(DispatchCall(Get(source.get(), "ActiveShapes").get(), "AddRectangle", DISPATCH_METHOD,
                           {VariantR8(1), VariantR8(1), VariantR8(2), VariantR8(2)}, &r),
              S_OK);
    VariantClear(&r);
  }
  // A document cannot be pasted into itself. That answers S_FALSE instead of an error, as does
  // "MAP2" below, which matches no title because case counts.
  EXPECT_EQ(DispatchCall(document.get(), "PasteDocument", DISPATCH_METHOD, {VariantBstr("Map1"), VariantBool(true)}, &r),
            S_FALSE);
  EXPECT_EQ(DispatchCall(document.get(), "PasteDocument", DISPATCH_METHOD, {VariantBstr("MAP2"), VariantBool(true)}, &r),
            S_FALSE);
  // Taken after the two calls without effect, so the growth by one belongs to the paste that
  // succeeds.
  const int before = doc->GetLayerList().GetCount();
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchCall(document.get(), "PasteDocument", DISPATCH_METHOD, {VariantBstr("Map2"), VariantBool(true)}, &r),
            S_OK);
  EXPECT_EQ(doc->GetLayerList().GetCount(), before + 1);
  EXPECT_TRUE(doc->GetLayerList().FindByName("roads"));
  EXPECT_TRUE(doc->IsModified());
  // The list set above refers to the local document, so it is replaced before that document goes
  // out of scope.
  GetAutomationHost().documents = [this] { return std::vector<CDocument*>{doc}; };
}

// The Scale dialog's road without a window: limits of 6 x 4 in at 1:1 on a
// 3 x 2 in map double it; fitted to the page it grows to the page's width;
// a relation or method outside its enumeration is refused.
TEST_F(PlotDocumentMembers, SetScaleRescalesTheMapThroughTheScaleDialogsValues)
{
  doc->SetPageUnits(1);
  doc->SetModifiedFlag(false);
  VARIANT r;
  // In page units of inches this is 3 wide and 2 high. The limits of 6 x 4 below give the same
  // factor both ways, 6 / 3 = 4 / 2 = 2, so the shape is kept.
  AddRectangle(1, 1, 4, 3);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_EQ(list->GetCount(), 1);
  // A copy, because the rescaling changes the object's own bounds.
  const RECT before = list->GetObjectAt(list->GetHeadPosition())->m_bounds;
  ASSERT_EQ(DispatchCall(document.get(), "SetScale", DISPATCH_METHOD,
                         {VariantR8(6), VariantR8(4), VariantI4(1), VariantBool(false)}, &r),
            S_OK);
  const RECT after = list->GetObjectAt(list->GetHeadPosition())->m_bounds;
  // The bounds are whole logical units, so a doubled size is compared with a tolerance of one
  // percent of the old size.
  EXPECT_NEAR(double(after.right - after.left), 2.0 * (before.right - before.left), 0.01 * (before.right - before.left));
  EXPECT_NEAR(double(after.bottom - after.top), 2.0 * (before.bottom - before.top),
              0.01 * std::abs(before.bottom - before.top));
  EXPECT_TRUE(doc->IsModified());
  // fitted to the page (method 2): the map grows into the page's width
  EXCEPINFO ei{};
  ASSERT_EQ(DispatchCall(document.get(), "SetScale2", DISPATCH_METHOD, {VariantI4(2), VariantI4(1)}, &r, &ei), S_OK)
      << ei.bstrDescription;
  const RECT fitted = list->GetObjectAt(list->GetHeadPosition())->m_bounds;
  EXPECT_GT(fitted.right - fitted.left, after.right - after.left);
  // The valid relations end at 3; for SetScale2 below, the valid methods start at 1.
  EXPECT_EQ(Failure("SetScale", DISPATCH_METHOD, {VariantR8(6), VariantR8(4), VariantI4(4)}),
            "Parameter 3 must be >= 1 and <= 3");
  EXPECT_EQ(Failure("SetScale2", DISPATCH_METHOD, {VariantI4(0)}), "Parameter 1 must be >= 1 and <= 3");
}

// A rectangle of limits given in either order clips the same; the data's
// own limits hold the whole map and switch the clip off.
TEST_F(PlotDocumentMembers, MapLimitsFromARectangleOrTheData)
{
  doc->SetPageUnits(1);
  VARIANT r;
  AddRectangle(1, 1, 4, 3);
  // The corners are (3, 2) and (2, 2.5), with the right side first. The second call gives the same
  // corners in the other order and must produce identical bounds.
  ASSERT_EQ(DispatchCall(document.get(), "SetMapLimits", DISPATCH_METHOD,
                         {VariantI4(1), VariantR8(3), VariantR8(2), VariantR8(2), VariantR8(2.5)}, &r),
            S_OK);
  const GRECT swapped = doc->m_mapFrame.outline.bounds;
  EXPECT_TRUE(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE);
  ASSERT_EQ(DispatchCall(document.get(), "SetMapLimits", DISPATCH_METHOD,
                         {VariantI4(1), VariantR8(2), VariantR8(2.5), VariantR8(3), VariantR8(2)}, &r),
            S_OK);
  EXPECT_EQ(doc->m_mapFrame.outline.bounds.left, swapped.left);
  EXPECT_EQ(doc->m_mapFrame.outline.bounds.top, swapped.top);
  EXPECT_EQ(doc->m_mapFrame.outline.bounds.right, swapped.right);
  EXPECT_EQ(doc->m_mapFrame.outline.bounds.bottom, swapped.bottom);
  // twice as wide from one inch further left
  ASSERT_EQ(DispatchCall(document.get(), "SetMapLimits", DISPATCH_METHOD,
                         {VariantI4(1), VariantR8(1), VariantR8(2.5), VariantR8(3), VariantR8(2)}, &r),
            S_OK);
  // The limits now run from 1 to 3 instead of 2 to 3, so the width is 2 against 1. The frame's
  // bounds are floating point, hence a tolerance relative to the width.
  EXPECT_NEAR(doc->m_mapFrame.outline.bounds.right - doc->m_mapFrame.outline.bounds.left,
              2 * (swapped.right - swapped.left), 1e-6 * (swapped.right - swapped.left));
  EXPECT_GT(swapped.right, swapped.left);
  // Limits taken from the data clear the clip flag that the rectangle had set.
  ASSERT_EQ(DispatchCall(document.get(), "SetMapLimits", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_FALSE(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE);
  EXPECT_EQ(Failure("SetMapLimits", DISPATCH_METHOD, {VariantI4(4)}), "Parameter 1 must be >= 1 and <= 3");
  // nothing selected: no area to clip to
  EXPECT_EQ(Failure("SetMapLimits", DISPATCH_METHOD, {VariantI4(3)}),
            "No suitable boundaries on the current layer can be used to create the specified map");
}

// Without the program's windows (no template makes a frame here) no window
// results: S_FALSE and nothing; the program's own road is in documents_process_test.cpp.
TEST_F(PlotDocumentMembers, NewWindowWithoutAFrameToMakeAnswersNothing)
{
  const size_t views = GetAutomationHost().views().size();
  VARIANT r;
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(document.get(), "NewWindow", DISPATCH_METHOD, {}, &r, &ei), S_FALSE) << ei.bstrDescription;
  EXPECT_TRUE(r.vt == VT_EMPTY || (r.vt == VT_DISPATCH && !r.pdispVal));
  EXPECT_EQ(GetAutomationHost().views().size(), views);
  // a document without a window is the program's own fault
  doc->RemoveView(&v1);
  doc->RemoveView(&v2);
  EXPECT_EQ(DispatchCall(document.get(), "NewWindow", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  // The base TearDown removes both views from the document, so they are put back before the test
  // ends.
  doc->AddView(&v1);
  doc->AddView(&v2);
}

TEST_F(PlotDocumentMembers, InsetsByNameAndTheActiveOne)
{
  ASSERT_EQ(DispatchCall(document.get(), "AddInset", DISPATCH_METHOD, {VariantBstr("North")}, nullptr), S_OK);
  // Without a name the list makes one from the inset's number. The newest inset also becomes the
  // active one, as the next check shows.
  ASSERT_EQ(DispatchCall(document.get(), "AddInset", DISPATCH_METHOD, {}, nullptr), S_OK);
  ASSERT_EQ(doc->m_insets.GetCount(), 2);
  VARIANT r;
  ASSERT_EQ(DispatchGet(document.get(), "ActiveInset", &r), S_OK);
  EXPECT_EQ(r.bstrVal, "Inset 2"); // the list names an unnamed one
  ASSERT_EQ(DispatchPut(document.get(), "ActiveInset", VariantBstr("North")), S_OK);
  // InsetName renames whichever inset is active, here the first, because "North" was made active
  // just before.
  ASSERT_EQ(DispatchPut(document.get(), "InsetName", VariantBstr("South")), S_OK);
  EXPECT_EQ(std::string(doc->m_insets.insets[0].name), "South");
  // a box of the page, its top above its bottom
  ASSERT_EQ(DispatchCall(document.get(), "InsetBoxHeight", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_GT(r.dblVal, 0);
  ASSERT_EQ(DispatchCall(document.get(), "InsetBoxWidth", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  const double inches = r.dblVal;
  ASSERT_EQ(DispatchCall(document.get(), "InsetBoxWidth", DISPATCH_PROPERTYGET, {VariantI4(2)}, &r), S_OK);
  // Unit 1 is inches and unit 2 centimetres, so the same width is 2.54 times as large.
  EXPECT_NEAR(r.dblVal, inches * 2.54, 1e-9);

  // the inset's one layer stays; a name no layer bears adds nothing
  ASSERT_EQ(doc->m_insets.insets[0].layers.size(), 1u);
  // The name is copied into a string of its own before the call that tries to remove the layer.
  const std::string only = static_cast<const char*>(doc->m_insets.insets[0].layers[0]->GetName());
  // Removing the last layer of an inset answers S_OK but changes nothing, so the count has to be
  // checked as well as the result.
  ASSERT_EQ(DispatchCall(document.get(), "RemoveLayerFromInset", DISPATCH_METHOD, {VariantBstr(only)}, nullptr), S_OK);
  EXPECT_EQ(doc->m_insets.insets[0].layers.size(), 1u);
  DispatchCall(document.get(), "AddLayerToInset", DISPATCH_METHOD, {VariantBstr("No such layer")}, nullptr);
  EXPECT_EQ(doc->m_insets.insets[0].layers.size(), 1u);

  // The message is compared letter for letter, including its two blanks in a row.
  EXPECT_EQ(Failure("RemoveInset", DISPATCH_METHOD, {VariantBstr("West")}), "Unable to find  the inset name to be removed");
  // Inset names are matched without regard to case, unlike layer names and document titles.
  ASSERT_EQ(DispatchCall(document.get(), "RemoveInset", DISPATCH_METHOD, {VariantBstr("SOUTH")}, nullptr), S_OK);
  ASSERT_EQ(doc->m_insets.GetCount(), 1);
  EXPECT_EQ(doc->m_insets.activeIndex, -1); // the active one went
  ASSERT_EQ(DispatchPut(document.get(), "ActiveInset", VariantBstr("Inset 2")), S_OK);
  // With the first inset gone, "Inset 2" has moved down to index 0. Its name does not follow its
  // position.
  EXPECT_EQ(doc->m_insets.activeIndex, 0);
  ASSERT_EQ(DispatchPut(document.get(), "ActiveInset", VariantBstr("")), S_OK);
  EXPECT_EQ(Failure("InsetName", DISPATCH_PROPERTYGET, {}), "Must set active inset first");
}

TEST_F(PlotDocumentMembers, CoordinatesConvertInPlaceOrNotAtAll)
{
  std::vector<double> values{1, 2, 99};
  SAFEARRAY* array = ArrayToSafeArray(VT_R8, 3, values.data());
  // The variant points at the local variable that holds the array, so the member writes into the
  // array the test reads. Giving the variable another array later changes what the variant passes.
  VARIANT byRef;
  byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
  byRef.pparray = &array;
  // Copies the three values out while the array is locked for access, and unlocks it before
  // returning.
  auto read = [&] {
    std::vector<double> out(3);
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    std::copy_n(static_cast<double*>(data), 3, out.begin());
    SafeArrayUnaccessData(array);
    return out;
  };
  // three doubles are one point: the third stays
  ASSERT_EQ(DispatchCall(document.get(), "ConvertCoordUnits", DISPATCH_METHOD, {byRef, VariantI4(1), VariantI4(2)}, nullptr),
            S_OK);
  // From unit 1 to unit 2 the point (1, 2) is multiplied by 2.54 and becomes (2.54, 5.08).
  std::vector<double> cm = read();
  EXPECT_NEAR(cm[0], 2.54, 1e-9);
  EXPECT_NEAR(cm[1], 5.08, 1e-9);
  EXPECT_EQ(cm[2], 99);
  // the second step fails (no such unit): nothing changed
  EXPECT_EQ(Failure("ConvertCoordUnits", DISPATCH_METHOD, {byRef, VariantI4(2), VariantI4(17)}), "Unable to convert units");
  // Compared exactly, without a tolerance: a failed conversion must not leave even one value
  // partly converted.
  EXPECT_EQ(read(), cm);
  SafeArrayDestroy(array);
  // The variant still says VT_R8 while the array now holds integers, so the refusal has to come
  // from the array's own element type.
  array = ArrayToSafeArray(VT_I4, 2, std::vector<int32_t>{1, 2}.data());
  EXPECT_EQ(Failure("ConvertCoordUnits", DISPATCH_METHOD, {byRef, VariantI4(1), VariantI4(2)}),
            "Expecting an array of type double");
  SafeArrayDestroy(array);
}

TEST_F(PlotDocumentMembers, AQueryChecksTheLayerFirst)
{
  PlotLayer* layer = doc->GetLayerList().GetFirstLayer();
  ComPtr<IDispatch> shapes = Get(document.get(), "ActiveShapes");
  VARIANT r;
  ASSERT_EQ(DispatchCall(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> point(r.pdispVal);
  ASSERT_EQ(DispatchCall(shapes.get(), "AddRectangle", DISPATCH_METHOD,
                         {VariantR8(2), VariantR8(2), VariantR8(4), VariantR8(3), VariantBool(false), VariantI4(1)}, &r),
            S_OK);
  ComPtr<IDispatch> box(r.pdispVal);
  // a hidden layer is refused before the unknown pattern is looked at
  const std::vector<VARIANT> restyle{VariantI4(3), VariantBstr("No such pattern")};
  // Names for the arguments, in the same order. An empty name leaves the argument positional, so 3
  // is the first parameter and the text goes to FillPattern.
  const std::vector<std::string> named{"", "FillPattern"};
  // With the layer hidden, two things are wrong at once. The layer's message comes back, so the
  // pattern was not reached; once the layer is visible, the same arguments fail on the pattern.
  ASSERT_EQ(DispatchPut(Get(document.get(), "ActiveLayer").get(), "Visible", VariantBool(false)), S_OK);
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(document.get(), "Query", DISPATCH_METHOD, restyle, &r, &ei, nullptr, named), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "The layer must be visible and unlocked for this operation");
  ASSERT_EQ(DispatchPut(Get(document.get(), "ActiveLayer").get(), "Visible", VariantBool(true)), S_OK);
  EXPECT_EQ(DispatchCall(document.get(), "Query", DISPATCH_METHOD, restyle, &r, &ei, nullptr, named), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Unknown fill pattern");
  // an empty expression selects every object of the kinds chosen on the whole map
  layer->GetDisplayList()->DeselectAll(false, false);
  // Both objects were deselected just before, so being selected afterwards is the work of the
  // query.
  ASSERT_EQ(DispatchCall(document.get(), "Query", DISPATCH_METHOD, {}, &r, &ei), S_OK) << ei.bstrDescription;
  ASSERT_EQ(DispatchGet(point.get(), "Selected", &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchGet(box.get(), "Selected", &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  // points only
  layer->GetDisplayList()->DeselectAll(false, false);
  // The two named arguments switch areas and rectangles off and leave the other kinds at their
  // defaults. The point is still selected, the box is not.
  ASSERT_EQ(DispatchCall(document.get(), "Query", DISPATCH_METHOD, {VariantBool(false), VariantBool(false)}, &r, &ei,
                         nullptr, {"Area", "Rectangle"}),
            S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(DispatchGet(box.get(), "Selected", &r), S_OK);
  EXPECT_EQ(r.boolVal, 0);
  ASSERT_EQ(DispatchGet(point.get(), "Selected", &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
}

// The only layer is empty here, so there is nothing to query. That is an error, not a query that
// finds nothing.
TEST_F(PlotDocumentMembers, AQueryNeedsObjectsThatCarryIdentifiers)
{
  EXCEPINFO ei;
  VARIANT r;
  EXPECT_EQ(DispatchCall(document.get(), "Query", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Must create a non-prism map with worksheet data first");
}

TEST_F(PlotDocumentMembers, PointsSpreadInStepsAboveATenthOfAnInch)
{
  doc->SetPageUnits(1);
  ComPtr<IDispatch> shapes = Get(document.get(), "ActiveShapes");
  VARIANT r;
  // Both points lie on the same spot, so they overlap and there is something to spread.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(DispatchCall(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantI4(1)}, &r), S_OK);
  EXCEPINFO ei;
  // The lower bound is exclusive: 0.1 fails and 0.11 passes. The argument is given by name, yet
  // the message counts its position, 6.
  EXPECT_EQ(DispatchCall(document.get(), "DispersePoints", DISPATCH_METHOD, {VariantR8(0.1)}, &r, &ei, nullptr, {"DistInc"}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 6 must be > 0.1 and <= 5");
  EXPECT_EQ(DispatchCall(document.get(), "DispersePoints", DISPATCH_METHOD, {VariantR8(0.11)}, &r, &ei, nullptr, {"DistInc"}),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(DispatchCall(document.get(), "DispersePoints", DISPATCH_METHOD, {VariantBstr("No such style")}, &r, &ei, nullptr,
                         {"LeadLineStyle"}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Unknown line style");
  EXPECT_EQ(DispatchCall(document.get(), "AutoRearrangeText", DISPATCH_METHOD, {VariantI4(4)}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 1 must be >= 1 and <= 3");
}

TEST_F(PlotDocumentMembers, ARangeQueryNeedsOneSelectedObjectAndARadius)
{
  ComPtr<IDispatch> shapes = Get(document.get(), "ActiveShapes");
  VARIANT r;
  ASSERT_EQ(DispatchCall(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> a(r.pdispVal);
  ASSERT_EQ(DispatchCall(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(2), VariantR8(1), VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> b(r.pdispVal);
  // Starts from a known selection, so that the two Select calls below alone decide how many
  // objects are selected.
  doc->GetLayerList().GetFirstLayer()->GetDisplayList()->DeselectAll(false, false);
  ASSERT_EQ(DispatchCall(a.get(), "Select", DISPATCH_METHOD, {}, nullptr), S_OK);
  ASSERT_EQ(DispatchCall(b.get(), "Select", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(document.get(), "QueryWithinRange", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Must create a non-prism map with worksheet data first"); // two selected
  // Leaves exactly one object selected. The next call gets past the selection check, and its
  // radius of 0 is what fails.
  ASSERT_EQ(DispatchCall(b.get(), "Deselect", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(DispatchCall(document.get(), "QueryWithinRange", DISPATCH_METHOD, {VariantI4(1), VariantR8(0)}, &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 2 must be > 0");
}

TEST_F(PlotDocumentMembers, TheBoundsOfAllLayers)
{
  doc->SetPageUnits(1);
  ComPtr<IDispatch> shapes = Get(document.get(), "ActiveShapes");
  VARIANT r;
  ASSERT_EQ(DispatchCall(shapes.get(), "AddRectangle", DISPATCH_METHOD,
                         {VariantR8(1), VariantR8(1), VariantR8(4), VariantR8(3), VariantBool(false), VariantI4(1)}, &r),
            S_OK);
  // The rectangle runs from 1 to 4 across and from 1 to 3 down. That is 3 inches wide, and 2
  // inches high or 5.08 in centimetres.
  ASSERT_EQ(DispatchCall(document.get(), "AllLayersWidth", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 3, 0.02);
  ASSERT_EQ(DispatchCall(document.get(), "AllLayersHeight", DISPATCH_PROPERTYGET, {VariantI4(2)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 2 * 2.54, 0.05);
}

TEST_F(PlotDocumentMembers, TheTextLookUpTableListsTheTextsSortedInTheUnitAsked)
{
  ComPtr<IDispatch> shapes = Get(document.get(), "ActiveShapes");
  VARIANT r;
  ASSERT_EQ(DispatchCall(shapes.get(), "AddText", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantBstr("Wichita"), VariantI4(1)}, &r), S_OK);
  VariantClear(&r);
  // Added after "Wichita" on purpose, so that finding it first in the report proves the sorting
  // and not the order of entry.
  ASSERT_EQ(DispatchCall(shapes.get(), "AddText", DISPATCH_METHOD, {VariantR8(3), VariantR8(2), VariantBstr("Topeka"), VariantI4(1)}, &r), S_OK);
  VariantClear(&r);
  EXPECT_EQ(Failure("CreateTextLookupTable", DISPATCH_METHOD, {VariantI4(17)}), "Parameter 1 must be >= 0 and <= 16");
  struct Case {
    bool quote;
    const char* topeka;
  } cases[] = {{true, "\"Topeka\""}, {false, "Topeka"}};
  for (const Case& c : cases) {
    EXCEPINFO ei;
    ASSERT_EQ(DispatchCall(document.get(), "CreateTextLookupTable", DISPATCH_METHOD,
                           {VariantI4(1), VariantBool(true), VariantBool(true), VariantBool(c.quote)}, &r, &ei),
              S_OK)
        << ei.bstrDescription;
    const vkc::CReport* window = CDataReport::LastWindow();
    ASSERT_TRUE(window);
    const std::string text = window->GetPlainText();
    const size_t topeka = text.find(c.topeka), wichita = text.find("Wichita");
    ASSERT_NE(topeka, std::string::npos) << text;
    ASSERT_NE(wichita, std::string::npos) << text;
    EXPECT_LT(topeka, wichita) << text; // sorted by text
    // The quotes must be there exactly when asked for. The search for the plain name cannot show
    // this, since it would also find the name inside quotes.
    EXPECT_EQ(text.find("\"Wichita\"") != std::string::npos, c.quote) << text;
  }
}

TEST_F(PlotDocumentMembers, TheInsetBoxMovesAndSizesWithTheMapItFrames)
{
  VARIANT r;
  EXPECT_EQ(Failure("InsetBoxLeft", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(1)}), "Must set active inset first");
  ASSERT_EQ(DispatchCall(document.get(), "AddInset", DISPATCH_METHOD, {VariantBstr("North")}, nullptr), S_OK);
  doc->SetModifiedFlag(false);
  auto measure = [&](const char* name) {
    EXPECT_EQ(DispatchCall(document.get(), name, DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK) << name;
    return r.dblVal;
  };
  // A failing ASSERT leaves only this lambda, and it needs a void return type to compile.
  auto put = [&](const char* name, double value) {
    EXCEPINFO ei;
    ASSERT_EQ(DispatchCall(document.get(), name, DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(value)}, nullptr, &ei),
              S_OK)
        << name << ": " << ei.bstrDescription;
  };
  const double left = measure("InsetBoxLeft"), top = measure("InsetBoxTop"), width = measure("InsetBoxWidth"),
               height = measure("InsetBoxHeight");
  // A reference into the list of insets, so each put shows up in it. It stays valid because the
  // test adds and removes no inset after this point.
  InsetRecord& inset = doc->m_insets.insets[0];
  const RECT before = inset.FrameBounds();
  const GPOINT centre{(before.left + before.right) / 2.0, (before.top + before.bottom) / 2.0};
  // the map point shown at the box's centre
  CAffine2D toMap;
  // The transform leads from the map to the page. Its inverse gives the map point that lies under
  // the centre of the box before the move.
  ASSERT_TRUE(inset.contentTransform.Invert(&toMap));
  const GPOINT shown = toMap.Apply(centre);

  put("InsetBoxLeft", left + 1);
  // Moving the left side shifts the box as a whole: width and top stay as they were.
  EXPECT_NEAR(measure("InsetBoxLeft"), left + 1, 1e-3);
  EXPECT_NEAR(measure("InsetBoxWidth"), width, 1e-3);
  EXPECT_NEAR(measure("InsetBoxTop"), top, 1e-3);
  EXPECT_TRUE(doc->IsModified());
  // the same map point is still at the centre, one inch to the right
  const RECT moved = inset.FrameBounds();
  const GPOINT at = inset.contentTransform.Apply(shown);
  // The map moves along with its frame, so the same map point must again fall on the centre, to
  // within one logical unit.
  EXPECT_NEAR(at.x, (moved.left + moved.right) / 2.0, 1.0);
  EXPECT_NEAR(at.y, (moved.top + moved.bottom) / 2.0, 1.0);
  // The bounds are in logical units; divided by the units per inch, the shift comes to the 1 inch
  // that was asked for.
  EXPECT_NEAR((moved.left - before.left) / static_cast<double>(g_logPerInch), 1.0, 1e-3);

  put("InsetBoxTop", top - 0.5);
  EXPECT_NEAR(measure("InsetBoxTop"), top - 0.5, 1e-3);
  EXPECT_NEAR(measure("InsetBoxHeight"), height, 1e-3);
  // Sizing holds the left side and the top in place, so the box changes at its right side and, for
  // the height below, at its bottom.
  put("InsetBoxWidth", width / 2);
  EXPECT_NEAR(measure("InsetBoxWidth"), width / 2, 1e-3);
  EXPECT_NEAR(measure("InsetBoxLeft"), left + 1, 1e-3);
  put("InsetBoxHeight", 2 * height);
  EXPECT_NEAR(measure("InsetBoxHeight"), 2 * height, 1e-3);
  EXPECT_NEAR(measure("InsetBoxTop"), top - 0.5, 1e-3);
  // a box of no width changes nothing
  const RECT kept = inset.FrameBounds();
  // The call succeeds but leaves the frame as it was, so a caller sees no error for a width of 0.
  put("InsetBoxWidth", 0);
  EXPECT_TRUE(EqualRect(&kept, &inset.FrameBounds()));
}

} // namespace

namespace {

// PrintOut: the map through the print road on the default printer, here
// the PDF printer, which writes beside the document. Tiles print the listed
// ones only; another method ignores the tile arguments; arguments out of
// range fail with their position and print nothing.
class PrintOutMembers : public PlotDocumentMembers {
protected:
  void SetUp() override
  {
    PlotDocumentMembers::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("lx-printout-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The PDF printer takes the folder and name from the document, so states.lxm leads to
    // states.pdf in this folder. The path has to be set before the first print.
    doc->SetPathName((folder / "states.lxm").c_str(), false);
    AddRectangle(1, 3, 5, 1);  // 4 x 2 in
  }
  void TearDown() override
  {
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up cannot keep the base
    // TearDown from running.
    std::filesystem::remove_all(folder, ignored);
    PlotDocumentMembers::TearDown();
  }
  // The pages of the written file (0: no file).
  int Pages()
  {
    const std::filesystem::path pdf = folder / "states.pdf";
    if (!std::filesystem::exists(pdf))
      return 0;
    const std::string text = folder / "info.txt";
    // Output goes to a file because system gives back only the exit status. A failed pdfinfo, or
    // output without a page line, gives -1, which matches no expected count and differs from 0 for
    // "no file".
    if (std::system(("pdfinfo '" + pdf.string() + "' > '" + text + "' 2>/dev/null").c_str()) != 0)
      return -1;
    std::ifstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Pages:", 0) == 0)
        return std::atoi(line.c_str() + 6);
    return -1;
  }
  bool Print(std::vector<VARIANT> args)
  {
    // Removes the file of the print before, so that the page count belongs to this one.
    std::filesystem::remove(folder / "states.pdf");
    VARIANT r;
    EXPECT_EQ(DispatchCall(document.get(), "PrintOut", DISPATCH_METHOD, args, &r), S_OK);
    return r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE;
  }
  std::filesystem::path folder;
};

TEST_F(PrintOutMembers, TilesPrintTheListedOnesAndOtherMethodsIgnoreTheTileArguments)
{
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdfinfo is not installed";
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how COM marks an optional argument as left out, which
  // lets the later positions be filled.
  VARIANT none;
  none.vt = VT_ERROR;
  none.scode = DISP_E_PARAMNOTFOUND;
  // at 2000 % the map takes dozens of letter pages
  ASSERT_TRUE(Print({VariantI4(3), none, none, none, none, none, VariantI4(2000), VariantI4(3),
                     VariantBstr("1,3,5-7,10")}));
  // The list names tiles 1, 3, 5, 6, 7 and 10, so six pages are printed.
  EXPECT_EQ(Pages(), 6);
  ASSERT_TRUE(Print({VariantI4(3), none, none, none, none, none, VariantI4(2000), VariantI4(2), VariantI4(2),
                     VariantI4(4)}));
  // Tile method 2 takes a range: from 2 to 4 makes three pages.
  EXPECT_EQ(Pages(), 3);
  // The "x" is no valid tile list, but print method 2 does not look at the tile arguments, so the
  // print succeeds with one page.
  ASSERT_TRUE(Print({VariantI4(2), none, none, none, none, none, VariantI4(2000), VariantI4(3), VariantBstr("x")}));
  EXPECT_EQ(Pages(), 1);
  // nothing given: the method and scale of the settings, one page
  ASSERT_TRUE(Print({}));
  EXPECT_EQ(Pages(), 1);
  EXPECT_TRUE(doc->m_printTiles.empty()) << "the laid-out tiles go with the print";
}

TEST_F(PrintOutMembers, ArgumentsOutOfRangeFailWithTheirPositionAndPrintNothing)
{
  VARIANT none;
  none.vt = VT_ERROR;
  none.scode = DISP_E_PARAMNOTFOUND;
  std::filesystem::remove(folder / "states.pdf");
  // Each case has one value out of range behind arguments that are valid or left out, so the
  // position in the message is the position of that value. Where tile arguments are tested, the
  // method is 3, which uses them.
  struct Case {
    std::vector<VARIANT> args;
    const char* message;
  } cases[] = {
      {{VariantI4(5)}, "Parameter 1 must be >= 1 and <= 4"},
      {{VariantI4(1), none, VariantI4(0)}, "Parameter 3 must be >= 1"},
      {{VariantI4(1), none, none, none, VariantR8(2.5)}, "Parameter 5 must be >= 0 and <= 2000"},
      {{VariantI4(1), none, none, none, none, none, VariantI4(2001)}, "Parameter 7 must be >= 0 and <= 2000"},
      {{VariantI4(3), none, none, none, none, none, none, VariantI4(4)}, "Parameter 8 must be >= 1 and <= 3"},
      {{VariantI4(3), none, none, none, none, none, VariantI4(2000), VariantI4(2), VariantI4(0)},
       "Parameter 9 must be >= 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Failure("PrintOut", DISPATCH_METHOD, c.args), c.message);
  // a tile list that does not parse
  EXPECT_FALSE(Failure("PrintOut", DISPATCH_METHOD,
                       {VariantI4(3), none, none, none, none, none, VariantI4(2000), VariantI4(3), VariantBstr("1,,x")})
                   .empty());
  // Checked once after the whole series: none of the refused calls wrote a file.
  EXPECT_FALSE(std::filesystem::exists(folder / "states.pdf"));
}

} // namespace

namespace {

TEST_F(PlotDocumentMembers, CopyAllLayersPutsEveryLayerOnTheClipboardForAnotherDocument)
{
  // Empties the clipboard, so whatever is pasted later comes from this test's own copy.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  AddRectangle(1, 2, 2, 1);
  ASSERT_NE(doc->GetLayerList().AddLayer("Roads", true), nullptr);
  AddRectangle(3, 2, 4, 1);
  VARIANT r;
  ASSERT_EQ(DispatchCall(document.get(), "CopyAllLayers", DISPATCH_METHOD, {}, &r), S_OK);
  CPlotDoc second;
  {
    // Makes the second document the current one for the time of the paste only.
    CurrentDocScope scope(&second, nullptr);
    ASSERT_TRUE(PasteMapObjects(&second));
  }
  CDisplayList* pasted = second.GetActiveLayer()->GetDisplayList();
  int count = 0;
  for (POSITION pos = pasted->GetHeadPosition(); pos; pasted->GetNextObject(pos))
    ++count;
  // The rectangles came from two layers of the first document, and both land on the active layer
  // of the second.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pasted->GetSelectedCount(), 2);
}

// SetObjectDataManagerType shows the Data Manager and switches it: 2 the
// statistics, any other value the data view; nothing without a main frame.
TEST_F(PlotDocumentMembers, SetObjectDataManagerTypeSwitchesTheDataManagersView)
{
  AfxEnsureWindowSystem();
  CDataManagerBar pane;
  ASSERT_TRUE(pane.CreateIn(nullptr));
  std::vector<std::pair<int, bool>> shownPanes;
  AutomationHost& h = GetAutomationHost();
  h.showPane = [&](int which, bool show) { shownPanes.push_back({which, show}); };
  // without a main frame
  ASSERT_EQ(DispatchCall(document.get(), "SetObjectDataManagerType", DISPATCH_METHOD, {VariantI4(2)}, nullptr), S_OK);
  // The host has no main window yet, so the call succeeds without switching the grid or asking for
  // a pane.
  EXPECT_EQ(pane.Grid().GetMode(), CLXSuperGridCtrl::ModeData);
  EXPECT_TRUE(shownPanes.empty());
  // The pane itself is handed out as the main window, which is enough for the member to reach its
  // grid and buttons.
  h.mainWindow = [&pane]() -> CWnd* { return &pane; };
  // The types alternate between the two views, so each step has to switch back and a call that
  // does nothing is noticed. Both 3 and 1 lead to the data view.
  struct Case {
    LONG type;
    int mode;
  } cases[] = {{2, CLXSuperGridCtrl::ModeStatistics}, {3, CLXSuperGridCtrl::ModeData},
               {2, CLXSuperGridCtrl::ModeStatistics}, {1, CLXSuperGridCtrl::ModeData}};
  for (const Case& c : cases) {
    ASSERT_EQ(DispatchCall(document.get(), "SetObjectDataManagerType", DISPATCH_METHOD, {VariantI4(c.type)}, nullptr),
              S_OK);
    EXPECT_EQ(pane.Grid().GetMode(), c.mode) << c.type;
    const bool statistics = c.mode == CLXSuperGridCtrl::ModeStatistics;
    EXPECT_EQ(pane.StatsButton().GetCheck(), statistics ? BST_CHECKED : BST_UNCHECKED) << c.type;
    EXPECT_EQ(pane.DataButton().GetCheck(), statistics ? BST_UNCHECKED : BST_CHECKED) << c.type;
    EXPECT_EQ(pane.Grid().GetColumnHeader(0), statistics ? CString("Category") : CString("Column")) << c.type;
  }
  // One request to show the pane for each of the four cases; the earlier call without a main
  // window added none.
  EXPECT_EQ(shownPanes.size(), 4u);
  EXPECT_EQ(shownPanes.back(), (std::pair<int, bool>{PaneData, true}));
  // Both callbacks refer to local variables of this test, so they are cleared before those
  // variables go.
  h.mainWindow = nullptr;
  h.showPane = nullptr;
  pane.DestroyWindow();
}

} // namespace
