// The active document and window, a map window's own members and its rulers,
// with the objects of this process.
#include <gtest/gtest.h>

#include <string>

#include "automation/AutoObjects.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "in_process_objects.h"
#include "mapview/PlotView.h"
#include "mapview/Rulers.h"

namespace {

// The document's windows: two plain views and a map view with its rulers.
class WindowObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    // The base set-up comes first: doc, which takes the map view next, belongs to the base
    // fixture.
    InProcessObjects::SetUp();
    doc->AddView(&map);
    map.SetRulers(&horizontal, &vertical);
    // Only the page flag is on, so the flag tests start from a known state: page shown, grid
    // hidden.
    map.m_showFlags = SHOW_PAGE;
    map.m_gridDivX = map.m_gridDivY = 1;
    // The order here fixes the numbers used in the tests: index 1 is v1, 2 is v2 and 3 is the map,
    // whose caption ends in ":3".
    GetAutomationHost().views = [this] { return std::vector<CView*>{&v1, &v2, &map}; };
    // The lambda reads the field at each call, so a test switches the active window by assigning
    // active at any point.
    GetAutomationHost().activeView = [this] { return active; };
    // g_pageUnits is global and outlives the fixture. Without this copy, a test that puts new
    // units would change the start of the next one.
    savedUnits = g_pageUnits;
  }
  void TearDown() override
  {
    g_pageUnits = savedUnits;
    // The map is a member of this fixture, so the document has to let go of it before both are
    // torn down.
    if (doc)
      doc->RemoveView(&map);
    InProcessObjects::TearDown();
  }
  // Fetches a window the way a script does, by number or caption through the Windows collection. A
  // result that is not an object gives an empty pointer, so callers that go on to use it assert it
  // first.
  ComPtr<IDispatch> Window(const VARIANT& index)
  {
    VARIANT r;
    // EXPECT and not ASSERT, because ASSERT returns without a value and compiles only in void
    // functions. The same holds for the helpers below.
    EXPECT_EQ(DispatchCall(Get(app.get(), "Windows").get(), "Item", DISPATCH_METHOD, {index}, &r), S_OK);
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  static std::string Text(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    // The marker text makes a value of the wrong type fail the caller's comparison with a readable
    // message.
    return r.vt == VT_BSTR ? r.bstrVal : std::string("(not a text)");
  }
  // Reads lVal without looking at vt, so it suits only properties that come back as a 32-bit
  // integer.
  static LONG Number(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r.lVal;
  }
  static bool Flag(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    // VARIANT_TRUE is -1, so a property that gave a plain 1 would count as false here.
    return r.boolVal == VARIANT_TRUE;
  }
  // Gives the error text a script would see. Any other outcome becomes "hr " and the number, so a
  // call that succeeds yields "hr 0" and cannot match an expected message.
  static std::string Failure(IDispatch* d, const char* name, WORD kind, std::vector<VARIANT> args)
  {
    EXCEPINFO ei;
    HRESULT hr = DispatchCall(d, name, kind, args, nullptr, &ei);
    return hr == DISP_E_EXCEPTION ? std::string(ei.bstrDescription) : "hr " + std::to_string(hr);
  }
  CPlotView map;
  CRulerWnd horizontal{true}, vertical{false};
  CView* active = nullptr;
  uint16_t savedUnits = 1;
};

// With active left null, both properties still succeed and hand back a VT_DISPATCH holding null: a
// script gets an empty object and not an error.
TEST_F(WindowObjects, NothingIsActiveWithoutAnActiveWindow)
{
  VARIANT r;
  ASSERT_EQ(DispatchGet(app.get(), "ActiveDocument", &r), S_OK);
  EXPECT_EQ(r.vt, VT_DISPATCH);
  EXPECT_EQ(r.pdispVal, nullptr);
  ASSERT_EQ(DispatchGet(app.get(), "ActiveWindow", &r), S_OK);
  EXPECT_EQ(r.pdispVal, nullptr);
}

TEST_F(WindowObjects, TheActiveWindowAndItsDocument)
{
  // v2 is second in the host's list, hence the caption "Map1:2" below; window 1 must then report
  // itself inactive.
  active = &v2;
  ComPtr<IDispatch> window = Get(app.get(), "ActiveWindow");
  ASSERT_TRUE(window);
  EXPECT_EQ(Text(window.get(), "Caption"), "Map1:2");
  EXPECT_TRUE(Flag(window.get(), "Active"));
  EXPECT_FALSE(Flag(Window(VariantI4(1)).get(), "Active"));
  ComPtr<IDispatch> document = Get(app.get(), "ActiveDocument");
  VARIANT first;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &first), S_OK);
  EXPECT_EQ(document.get(), first.pdispVal); // the document's one object
  EXPECT_EQ(Text(document.get(), "Name"), Text(first.pdispVal, "Name"));
}

TEST_F(WindowObjects, PageUnitsGoToTheActiveMapDocument)
{
  // Document and program both start at 1, so the put of 2 shows which of them it reaches.
  doc->SetPageUnits(1);
  g_pageUnits = 1;
  active = nullptr; // no map window: the program's units alone
  ASSERT_EQ(DispatchPut(app.get(), "PageUnits", VariantI4(2)), S_OK);
  EXPECT_EQ(g_pageUnits, 2);
  EXPECT_EQ(doc->GetPageUnits(), 1);
  active = &map;
  doc->SetModifiedFlag(false);
  // The first put brings the program's units from 2 back to 1 while the document stays at 1. The
  // second then changes both from 1 to 2, which gives the modified flag a real change to record.
  ASSERT_EQ(DispatchPut(app.get(), "PageUnits", VariantI4(1)), S_OK);
  ASSERT_EQ(DispatchPut(app.get(), "PageUnits", VariantI4(2)), S_OK);
  EXPECT_EQ(doc->GetPageUnits(), 2);
  EXPECT_EQ(g_pageUnits, 2);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Failure(app.get(), "PageUnits", DISPATCH_PROPERTYPUT, {VariantI4(3)}), "Parameter 1 must be >= 1 and <= 2");
}

TEST_F(WindowObjects, CaptionsAreFoundWithoutCaseOrReported)
{
  EXPECT_EQ(Text(Window(VariantBstr("MAP1:3")).get(), "Caption"), "Map1:3");
  ComPtr<IDispatch> windows = Get(app.get(), "Windows");
  // An unknown caption raises an exception with a text, whereas a number past the end, 4 with
  // three windows, gives the bare DISP_E_BADINDEX.
  EXPECT_EQ(Failure(windows.get(), "Item", DISPATCH_METHOD, {VariantBstr("Map2")}), "Window not found");
  VARIANT r;
  EXPECT_EQ(DispatchCall(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(4)}, &r), DISP_E_BADINDEX);
  EXPECT_EQ(Failure(windows.get(), "Arrange", DISPATCH_METHOD, {VariantI4(5)}), "Parameter 1 must be >= 1 and <= 4");
  EXPECT_EQ(DispatchCall(windows.get(), "Arrange", DISPATCH_METHOD, {VariantI4(1)}, nullptr), S_OK);
}

// The puts must reach the view's own fields, and each flag must change its own bit and leave the
// other alone.
TEST_F(WindowObjects, AMapWindowsGridAndPageFlags)
{
  ComPtr<IDispatch> window = Window(VariantI4(3));
  ASSERT_TRUE(window);
  EXPECT_FALSE(Flag(window.get(), "ShowGrid"));
  EXPECT_TRUE(Flag(window.get(), "ShowPage"));
  ASSERT_EQ(DispatchPut(window.get(), "ShowGrid", VariantBool(true)), S_OK);
  EXPECT_EQ(map.m_showFlags, SHOW_PAGE | SHOW_GRID);
  ASSERT_EQ(DispatchPut(window.get(), "ShowGrid", VariantBool(true)), S_OK); // the same: no toggle
  EXPECT_EQ(map.m_showFlags, SHOW_PAGE | SHOW_GRID);
  // Only the page bit goes: SHOW_PAGE | SHOW_GRID becomes SHOW_GRID.
  ASSERT_EQ(DispatchPut(window.get(), "ShowPage", VariantBool(false)), S_OK);
  EXPECT_EQ(map.m_showFlags, SHOW_GRID);
  ASSERT_EQ(DispatchPut(window.get(), "AutoRedraw", VariantBool(false)), S_OK);
  EXPECT_FALSE(map.m_autoRedraw);
  EXPECT_FALSE(Flag(window.get(), "AutoRedraw"));
  EXPECT_EQ(Failure(window.get(), "Zoom", DISPATCH_METHOD, {VariantI4(7)}), "Parameter 1 must be >= 1 and <= 6");
  // a plain window of a map document has no map members
  EXPECT_EQ(Failure(Window(VariantI4(1)).get(), "ShowGrid", DISPATCH_PROPERTYGET, {}).substr(0, 14), "Internal Error");
}

TEST_F(WindowObjects, RulersKeepTheirDivisionsAndTheViewsGrid)
{
  ComPtr<IDispatch> window = Window(VariantI4(3));
  ComPtr<IDispatch> top = Get(window.get(), "HorizontalRuler");
  ComPtr<IDispatch> left = Get(window.get(), "VerticalRuler");
  ASSERT_TRUE(top);
  ASSERT_TRUE(left);
  EXPECT_EQ(Get(window.get(), "HorizontalRuler").get(), top.get()); // one object per ruler
  EXPECT_EQ(Failure(top.get(), "RulerDivisions", DISPATCH_PROPERTYPUT, {VariantI4(100)}),
            "Parameter 1 must be >= 1 and <= 99");
  ASSERT_EQ(DispatchPut(top.get(), "RulerDivisions", VariantI4(10)), S_OK);
  EXPECT_EQ(horizontal.GetDivisions(), 10);
  EXPECT_EQ(Number(top.get(), "RulerDivisions"), 10);
  // The two rulers get different numbers, 4 and 3, so a mix-up of the X and Y divisions would
  // show.
  ASSERT_EQ(DispatchPut(top.get(), "GridDivisions", VariantI4(4)), S_OK);
  ASSERT_EQ(DispatchPut(left.get(), "GridDivisions", VariantI4(3)), S_OK);
  EXPECT_EQ(map.m_gridDivX, 4);
  EXPECT_EQ(map.m_gridDivY, 3);
  EXPECT_EQ(Failure(left.get(), "GridDivisions", DISPATCH_PROPERTYPUT, {VariantI4(0)}),
            "Parameter 1 must be >= 1 and <= 99");
  // Both start off, so the put through the vertical ruler has to turn on Y and leave X as it was.
  map.m_snapX = map.m_snapY = false;
  ASSERT_EQ(DispatchPut(left.get(), "SnapToRuler", VariantBool(true)), S_OK);
  EXPECT_FALSE(map.m_snapX);
  EXPECT_TRUE(map.m_snapY);
  ASSERT_EQ(DispatchPut(top.get(), "ShowPosition", VariantBool(false)), S_OK);
  EXPECT_FALSE(horizontal.GetShowPosition());
  EXPECT_EQ(Text(Get(top.get(), "Parent").get(), "Caption"), "Map1:3");
}

TEST_F(WindowObjects, ARulerThatGoesCutsItsObjectOff)
{
  // Declared outside the block so that this reference outlives the ruler it stands for.
  ComPtr<IDispatch> ruler;
  {
    CRulerWnd gone(true);
    map.SetRulers(&gone, &vertical);
    ruler = Get(Window(VariantI4(3)).get(), "HorizontalRuler");
    ASSERT_TRUE(ruler);
    // The map goes back to the fixture's ruler before gone is destroyed at the end of the block,
    // so it keeps no pointer to a dead window.
    map.SetRulers(&horizontal, &vertical);
  }
  VARIANT r;
  // The object itself is still alive through the held reference, but it must answer with an error
  // and not reach into the destroyed ruler.
  EXPECT_EQ(DispatchGet(ruler.get(), "RulerDivisions", &r), RPC_E_DISCONNECTED);
}

} // namespace

namespace {

// The program-wide settings of the Application object over the host's bars,
// drawing flag, main window state and default folder.
class ApplicationSettings : public WindowObjects {
protected:
  void SetUp() override
  {
    WindowObjects::SetUp();
    // Each host function reads or writes one field of this fixture, so a test can check both
    // directions: what a put stored and what a get returns from it.
    AutomationHost& h = GetAutomationHost();
    h.statusBarShown = [this] { return statusBar; };
    h.showStatusBar = [this](bool show) { statusBar = show; };
    h.toolBarsShown = [this] { return toolBars; };
    h.showToolBars = [this](int mask) { toolBars = mask; };
    h.screenUpdating = [this] { return updating; };
    h.setScreenUpdating = [this](bool on) { updating = on; };
    h.mainWindowState = [this] { return state; };
    h.setMainWindowState = [this](int s) { state = s; };
    // Adds to a list and does not overwrite, so a test also sees how many times the host was
    // called.
    h.setDefaultPath = [this](const char* path) { folders.push_back(path); };
  }
  bool statusBar = true, updating = true;
  // 255 sets all eight bits of the toolbar mask, the highest value the property accepts.
  int toolBars = 255, state = 3;
  std::vector<std::string> folders;
};

TEST_F(ApplicationSettings, BarsAndDrawingFollowThePuts)
{
  EXPECT_TRUE(Flag(app.get(), "ShowStatusBar"));
  ASSERT_EQ(DispatchPut(app.get(), "ShowStatusBar", VariantBool(false)), S_OK);
  EXPECT_FALSE(statusBar);
  EXPECT_FALSE(Flag(app.get(), "ShowStatusBar"));
  // Standard and New Boundaries only
  ASSERT_EQ(DispatchPut(app.get(), "ShowToolbars", VariantI4(129)), S_OK);
  // 129 is 128 + 1, two bits of the mask, and must arrive unchanged.
  EXPECT_EQ(toolBars, 129);
  EXPECT_EQ(Number(app.get(), "ShowToolbars"), 129);
  EXPECT_EQ(Failure(app.get(), "ShowToolbars", DISPATCH_PROPERTYPUT, {VariantI4(256)}),
            "Parameter 1 must be >= 0 and <= 255");
  // A refused value must not reach the host: the mask is still the 129 put before.
  EXPECT_EQ(toolBars, 129);
  ASSERT_EQ(DispatchPut(app.get(), "ScreenUpdating", VariantBool(false)), S_OK);
  EXPECT_FALSE(updating);
  EXPECT_FALSE(Flag(app.get(), "ScreenUpdating"));
}

TEST_F(ApplicationSettings, AWindowStateShowsTheProgramFirst)
{
  ASSERT_EQ(DispatchPut(app.get(), "WindowState", VariantI4(1)), S_OK);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(Number(app.get(), "WindowState"), 1);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.back());
  // an unknown state: shown all the same, then refused without a message
  shown.clear();
  // Hides the program first, so that being shown again is a real change. The list is cleared once
  // more afterwards to hold only what the WindowState put adds.
  DispatchPut(app.get(), "Visible", VariantBool(false));
  shown.clear();
  EXCEPINFO ei;
  // E_INVALIDARG comes back directly and not as DISP_E_EXCEPTION, which is how a refusal without a
  // message looks to the caller.
  EXPECT_EQ(DispatchCall(app.get(), "WindowState", DISPATCH_PROPERTYPUT, {VariantI4(7)}, nullptr, &ei), E_INVALIDARG);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.back());
  // Still the 1 from the first put: the refused 7 never got to the host.
  EXPECT_EQ(state, 1);
}

TEST_F(ApplicationSettings, TheDefaultFolderIsKeptAndMadeCurrent)
{
  ASSERT_EQ(DispatchPut(app.get(), "DefaultFilePath", VariantBstr("/tmp/maps")), S_OK);
  EXPECT_EQ(Text(app.get(), "DefaultFilePath"), "/tmp/maps");
  // Comparing the whole list also proves that the host was told exactly once.
  EXPECT_EQ(folders, std::vector<std::string>{"/tmp/maps"});
}

TEST_F(WindowObjects, ZoomsAboutAPointAndOntoARectangle)
{
  ComPtr<IDispatch> window = Window(VariantI4(3));
  ASSERT_TRUE(window);
  // The view needs a size before zooming, since the fit to a rectangle is worked out from its
  // pixels.
  map.OnSize(0, 400, 300);
  doc->SetPageUnits(1);
  const double before = map.GetZoom();
  ASSERT_EQ(DispatchCall(window.get(), "ZoomPoint", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantR8(2)}, nullptr),
            S_OK);
  // The factor 2 doubles the zoom unless that passes the view's maximum, where it stops. The
  // tolerance scales with the starting zoom.
  EXPECT_NEAR(map.GetZoom(), std::min(before * 2, map.GetMaxZoom()), 1e-9 * before);
  EXPECT_EQ(Failure(window.get(), "ZoomPoint", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantR8(0)}),
            "Parameter 3 must be > 0");
  EXPECT_EQ(Failure(window.get(), "ZoomPoint", DISPATCH_METHOD, {VariantR8(1e12), VariantR8(1), VariantR8(2)}),
            "Parameter 1 is out of range");
  EXPECT_EQ(Failure(window.get(), "ZoomRectangle", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantR8(2), VariantR8(1e12)}),
            "Parameter 4 is out of range");
  // corners in either order: a rectangle of 4 by 3 inches fills 400 by 300 pixels
  ASSERT_EQ(DispatchCall(window.get(), "ZoomRectangle", DISPATCH_METHOD,
                         {VariantR8(5), VariantR8(4), VariantR8(1), VariantR8(1)}, nullptr),
            S_OK);
  // The corners (5, 4) and (1, 1) span 4 by 3, the same shape as the 400 by 300 view, so both
  // directions ask for 100 pixels per inch.
  const double fitted = map.GetZoom();
  ASSERT_EQ(DispatchCall(window.get(), "ZoomRectangle", DISPATCH_METHOD,
                         {VariantR8(1), VariantR8(1), VariantR8(5), VariantR8(4)}, nullptr),
            S_OK);
  EXPECT_DOUBLE_EQ(map.GetZoom(), fitted);
  EXPECT_NE(fitted, before);
}

} // namespace
