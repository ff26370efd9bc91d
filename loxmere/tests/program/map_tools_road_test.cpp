// The map window's tools and zoom commands in the program's real windows,
// off screen: Fit to Window and Move/Size All Layers with the map limits
// on, the Find dialogs sharing the tool bar's search list, the Reshape
// tool's pan, zoom, snapping, tension and edge scrolling, Move Centroids
// scrolling at the window's edge, the Property Inspector's help button,
// and a double click on a thematic layer opening its map's dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "docking/Docking.h"
#include "base/Utilities.h"
#include "document/InsetList.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "inspector/HyperlinkTool.h"
#include "inspector/PropertyInspectorPane.h"
#include "linkcommands/WorksheetFind.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "panes/DataManagers.h"
#include "panes/ObjectManagerBar.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"
#include "states_fixture.h"
#include "testmain/TestInput.h"
#include "tools/DrawingTools.h"
#include "tools/MoveCentroidsTool.h"
#include "tools/MoveSizeTool.h"
#include "tools/ReshapeTool.h"
#include "vazudur2/WindowDC.h"
#include "worksheet/LXWorksheet.h"
#include "program_fixture.h"
#include "view_picture.h"
#include "shape_fixture.h"

namespace {

class MapToolsRoad : public lxtest::ProgramFixture {
 protected:
  // A point of the page by fractions of its width and height.
  GPOINT Page(double fx, double fy) const
  {
    const RECT& r = doc->m_pageRect;
    return GPOINT{std::floor(r.left + fx * (r.right - r.left)), std::floor(r.top + fy * (r.bottom - r.top))};
  }
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  DL_Area* Area(const std::vector<GPOINT>& ring)
  {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    return CreateAreaFromArrays(List(), ring, {static_cast<int>(ring.size())}, &line, &fill, 1);
  }
  // A square from the page fractions (fx, fy), side s of the page's width.
  DL_Area* Square(double fx, double fy, double s)
  {
    const GPOINT a = Page(fx, fy), b = Page(fx + s, fy), c = Page(fx + s, fy + s), d = Page(fx, fy + s);
    return Area({a, b, c, d, a});
  }
  // A square at (0.3, 0.3) picked by a click of the select tool, alone.
  DL_Area* PickedSquare()
  {
    DL_Area* area = Square(0.3, 0.3, 0.1);
    if (!area) return nullptr;
    List()->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    lxtest::Click(view, Device(Page(0.35, 0.35)));
    AfxPumpMessages();
    return area->IsSelected() ? area : nullptr;
  }
  void ShowPane(int pane)
  {
    frame->ShowControlBar(&frame->Pane(pane), TRUE, FALSE, TRUE);
    AfxPumpMessages();
  }
  void SelectOnly(DisplayObject* o)
  {
    List()->DeselectAll(false, false);
    o->Select(0, false, false);
  }
  POINT Device(const GPOINT& p) const
  {
    POINT d{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
    view->LogicalToDevice(&d, 1);
    return d;
  }
  RECT DeviceRect(RECT r) const
  {
    view->LogicalToDevice(&r);
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
  }
  // The map limits: the page rectangle of the object's bounds grown by the
  // margin on every side.
  void LimitTo(const DisplayObject* o, int margin)
  {
    const RECT& b = o->m_bounds;
    doc->m_mapFrame.outline.PolygonFromRect(GRECT{double(std::min(b.left, b.right) - margin),
                                                  double(std::min(b.top, b.bottom) - margin),
                                                  double(std::max(b.left, b.right) + margin),
                                                  double(std::max(b.top, b.bottom) + margin)});
    doc->m_mapFrame.flags |= MFF_CLIP_OUTLINE;
    doc->InvalidateViews(nullptr);
  }
  int CurrentToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }
  // The page point under the middle of the window.
  static GPOINT Vertex(DisplayObject* o, int i)
  {
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    return v && i < n ? v[i] : GPOINT{0, 0};
  }
  static RECT Outward(const GRECT& g)
  {
    RECT r;
    g.ToRectOutward(&r);
    return r;
  }
  static bool Holds(const RECT& outer, const RECT& inner)
  {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
  }
};

// With the map limits on, Fit to Window fits the part of the drawing inside
// them; with them off, the whole drawing.
TEST_F(MapToolsRoad, FitToWindowFitsThePartInsideTheMapLimits)
{
  ASSERT_NE(view, nullptr);
  DL_Area* inside = Square(0.1, 0.1, 0.1);
  DL_Area* outside = Square(0.7, 0.7, 0.1);
  ASSERT_TRUE(inside && outside);
  LimitTo(inside, 20);
  ChooseFromMenu("View", 1021);
  RECT client;
  view->GetViewClientRect(&client);
  const RECT in = DeviceRect(inside->m_bounds), out = DeviceRect(outside->m_bounds);
  EXPECT_TRUE(Holds(client, in)) << "the limited part is shown whole";
  EXPECT_GT(std::max(in.right - in.left, in.bottom - in.top) * 10,
            std::min(client.right - client.left, client.bottom - client.top) * 8)
      << "and fills the window";
  EXPECT_FALSE(Holds(client, out)) << "what lies outside the limits is not fitted in";

  doc->m_mapFrame.flags &= static_cast<WORD>(~MFF_CLIP_OUTLINE);
  ChooseFromMenu("View", 1021);
  EXPECT_TRUE(Holds(client, DeviceRect(inside->m_bounds)));
  EXPECT_TRUE(Holds(client, DeviceRect(outside->m_bounds)));
}

// Move/Size All Layers with the map limits on lays its handles, and the
// feedback of a drag, around the map the limits show; the move carries
// every layer and the limits along.
TEST_F(MapToolsRoad, MoveSizeAllLayersTakesTheMapInsideTheLimits)
{
  ASSERT_NE(view, nullptr);
  DL_Area* inside = Square(0.3, 0.3, 0.1);
  DL_Area* outside = Square(0.7, 0.7, 0.1);
  ASSERT_TRUE(inside && outside);
  LimitTo(inside, 30);
  ChooseFromMenu("View", 1021);
  const RECT limits = Outward(doc->m_mapFrame.outline.bounds);
  ChooseFromMenu("Map", 1096);
  ASSERT_EQ(CurrentToolId(), 1096);
  lxtest::MouseMove(view, POINT{5, 5});  // the pointer comes into the window
  AfxPumpMessages();
  const SelectionHandleState& handles = view->Handles();
  ASSERT_EQ(handles.count, 8);
  // the handles sit around the limited map: the top-left one at its corner
  const RECT shown = DeviceRect(limits);
  const RECT& topLeft = handles.rects[0];
  EXPECT_LE(std::abs((topLeft.left + topLeft.right) / 2 - shown.left), 5);
  EXPECT_LE(std::abs((topLeft.top + topLeft.bottom) / 2 - shown.top), 5);
  const RECT& bottomRight = handles.rects[4];
  EXPECT_LE(std::abs((bottomRight.left + bottomRight.right) / 2 - shown.right), 5);
  EXPECT_LE(std::abs((bottomRight.top + bottomRight.bottom) / 2 - shown.bottom), 5);

  // a drag of the inside by 20 pixels moves both squares and the limits
  const RECT before = inside->m_bounds, beforeOut = outside->m_bounds;
  const POINT from{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  lxtest::Drag(view, from, POINT{from.x + 20, from.y});
  AfxPumpMessages();
  EXPECT_GT(inside->m_bounds.left, before.left);
  EXPECT_EQ(inside->m_bounds.right - inside->m_bounds.left, before.right - before.left) << "moved, not sized";
  EXPECT_EQ(outside->m_bounds.left - beforeOut.left, inside->m_bounds.left - before.left);
  EXPECT_EQ(Outward(doc->m_mapFrame.outline.bounds).left - limits.left, inside->m_bounds.left - before.left);
  // one undo step puts the map and its limits back
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(inside->m_bounds.left, before.left);
  EXPECT_EQ(Outward(doc->m_mapFrame.outline.bounds).left, limits.left);
}

// The map's coordinates go with Move/Size All Layers: a map point lands on
// the page where its objects went, and undo puts the fit back.
TEST_F(MapToolsRoad, MoveSizeAllLayersCarriesTheMapCoordinates)
{
  ASSERT_NE(view, nullptr);
  DL_Area* inside = Square(0.3, 0.3, 0.1);
  ASSERT_NE(inside, nullptr);
  auto pageOf = [this](const GPOINT& m) {
    return GPOINT{doc->m_pageOrigin.x + doc->m_mapToPageScale.x * (m.x - doc->m_mapOrigin.x),
                  doc->m_pageOrigin.y + doc->m_mapToPageScale.y * (m.y - doc->m_mapOrigin.y)};
  };
  const GPOINT mapPoint{doc->m_mapOrigin.x + 3, doc->m_mapOrigin.y - 2};
  const GPOINT before = pageOf(mapPoint);
  const GPOINT scale = doc->m_mapToPageScale;
  const RECT square = inside->m_bounds;
  ChooseFromMenu("Map", 1096);
  ASSERT_EQ(CurrentToolId(), 1096);
  lxtest::MouseMove(view, POINT{5, 5});
  AfxPumpMessages();
  const RECT shown = DeviceRect(square);
  const POINT from{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  lxtest::Drag(view, from, POINT{from.x + 20, from.y + 10});
  AfxPumpMessages();
  const int dx = inside->m_bounds.left - square.left, dy = inside->m_bounds.top - square.top;
  ASSERT_NE(dx, 0) << "the map moved";
  const GPOINT after = pageOf(mapPoint);
  EXPECT_NEAR(after.x - before.x, dx, 1.0);
  EXPECT_NEAR(after.y - before.y, dy, 1.0);
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.x, scale.x) << "moved, not sized";
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_DOUBLE_EQ(pageOf(mapPoint).x, before.x);
  EXPECT_DOUBLE_EQ(pageOf(mapPoint).y, before.y);
}

// A layer drawn from others (here a vector map) is made again after
// Move/Size All Layers, on the map's new place.
struct VectorRefreshes {
  static inline std::vector<PlotLayer*> layers;
  static inline std::vector<GPOINT> origins;
  static bool Record(PlotLayer* layer, bool, bool, bool)
  {
    layers.push_back(layer);
    origins.push_back(layer->GetDocument() ? layer->GetDocument()->m_pageOrigin : GPOINT{});
    return true;
  }
};

TEST_F(MapToolsRoad, MoveSizeAllLayersMakesTheDerivedLayersAgain)
{
  ASSERT_NE(view, nullptr);
  DL_Area* inside = Square(0.3, 0.3, 0.1);
  ASSERT_NE(inside, nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  MapTypeRefreshEntries entries = GetMapTypeRefreshEntries();
  const MapTypeRefreshEntries saved = entries;
  entries.updateVector = &VectorRefreshes::Record;
  SetMapTypeRefreshEntries(entries);
  VectorRefreshes::layers.clear();
  VectorRefreshes::origins.clear();
  const WORD type = layer->GetMapType();
  ChooseFromMenu("Map", 1096);
  ASSERT_EQ(CurrentToolId(), 1096);
  lxtest::MouseMove(view, POINT{5, 5});
  AfxPumpMessages();
  const RECT shown = DeviceRect(inside->m_bounds);
  const POINT from{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  lxtest::MouseMove(view, from);
  lxtest::MousePress(view, from);
  lxtest::MouseMove(view, POINT{from.x + 10, from.y}, lxtest::kLeft);
  lxtest::MouseMove(view, POINT{from.x + 20, from.y}, lxtest::kLeft);
  layer->SetMapType(MAP_VECTOR);  // only for the step itself
  lxtest::MouseRelease(view, POINT{from.x + 20, from.y});
  layer->SetMapType(type);
  SetMapTypeRefreshEntries(saved);
  AfxPumpMessages();
  ASSERT_EQ(VectorRefreshes::layers.size(), 1u) << "the vector layer was made again";
  EXPECT_EQ(VectorRefreshes::layers[0], layer);
  EXPECT_EQ(VectorRefreshes::origins[0].x, doc->m_pageOrigin.x) << "on the map's new place";
}

// Edit > Find offers the search list of the tool bar's box, and what it
// searched for goes to the head of that list; the worksheet's Find String
// offers the same list and adds to it.
TEST_F(MapToolsRoad, TheFindDialogsShareTheSearchList)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Square(0.3, 0.3, 0.1), nullptr);  // something to find in
  CFindComboButton* box = frame->FindSearchByIdCombo();
  ASSERT_NE(box, nullptr);
  box->AddRecentText("Iowa");  // the box's edit shows it
  box->AddRecentText("Ohio");
  auto boxTexts = [box] {
    std::vector<std::string> out;
    for (int i = 0; i < box->GetCount(); ++i) out.push_back(box->GetItem(i).c_str());
    return out;
  };
  auto comboTexts = [](CWnd* d, int id) {
    std::vector<std::string> out;
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
      CString t;
      combo->GetLBText(i, t);
      out.push_back(t.GetString());
    }
    return out;
  };
  std::vector<std::string> offered;
  ChooseFromMenu("Edit", 1019, {[&](CWnd* d) {
                   offered = comboTexts(d, 101);
                   d->SetDlgItemText(101, "Utah");
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  EXPECT_EQ(offered, (std::vector<std::string>{"Iowa", "Ohio"}));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Utah", "Iowa", "Ohio"}));

  ASSERT_TRUE(windows.worksheets);
  auto* sheet = dynamic_cast<LXWksDoc*>(windows.worksheets->FileNew());
  ASSERT_NE(sheet, nullptr);
  AfxPumpMessages();
  GetWorksheetFindState() = WorksheetFindState();
  SetWorksheetFindDialog(nullptr);
  offered.clear();
  const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
  AfxQueueModalAction([&](CWnd* d) {
    offered = comboTexts(d, 2296);
    d->SetDlgItemText(2296, "Maine");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1019, 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "Find String opened";
  AfxClearModalActions();
  AfxSetMessageBoxHook(oldHook);
  EXPECT_EQ(offered, (std::vector<std::string>{"Utah", "Iowa", "Ohio"}));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Maine", "Utah", "Iowa", "Ohio"}));
  sheet->SetModifiedFlag(false);
}

// Find All with one match: the handles surround it and the inspector and
// the Coordinates Manager show it.
TEST_F(MapToolsRoad, WhatTheFindSelectsTheManagersShow)
{
  ASSERT_NE(view, nullptr);
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  frame->ShowControlBar(&frame->Pane(PaneCoord), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CPropertyInspectorPane* inspector = CPropertyInspectorPane::GetInstance();
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_TRUE(inspector && coords);
  DL_Area* first = Square(0.2, 0.2, 0.1);
  DL_Area* second = Square(0.5, 0.2, 0.1);
  ASSERT_TRUE(first && second);
  first->Attrib1 = "needle";
  second->Attrib1 = "needle too";
  ChooseFromMenu("Edit", 1019, {[](CWnd* d) {
                   d->SetDlgItemText(101, "needle");
                   d->CheckDlgButton(102, 1);  // the whole text
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);  // Find All
                 }});
  ASSERT_TRUE(first->IsSelected());
  ASSERT_FALSE(second->IsSelected());
  EXPECT_EQ(view->Handles().count, 8) << "the handles surround the one found";
  const RECT around = DeviceRect(first->m_bounds);
  EXPECT_LE(view->Handles().bounds.left, around.left);
  EXPECT_GE(view->Handles().bounds.right, around.right);
  EXPECT_STREQ(inspector->GetTitle(), "Property Inspector - Area");
  EXPECT_GT(coords->Grid().GetRowCount(), 0) << "its vertices are listed";
}

// The Property Inspector's "?" button opens the topic of the section the
// user last clicked, the first section's when none was.
TEST_F(MapToolsRoad, TheInspectorsHelpButtonOpensItsTopic)
{
  ASSERT_NE(view, nullptr);
  ShowPane(PanePI);
  CPropertyInspectorPane* inspector = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(inspector, nullptr);
  DL_Area* area = PickedSquare();
  ASSERT_NE(area, nullptr) << "the area is picked";
  CWnd* help = inspector->GetDlgItem(104);
  ASSERT_NE(help, nullptr);
  std::vector<DWORD_PTR> topics;
  g_app.SetHelpSink([&topics](const char*, UINT command, DWORD_PTR data) {
    if (command == HH_HELP_CONTEXT) topics.push_back(data);
  });
  RECT r;
  help->GetClientRect(&r);
  lxtest::Click(help, POINT{r.right / 2, r.bottom / 2});
  AfxPumpMessages();
  g_app.SetHelpSink({});
  const DWORD expected = inspector->GetFocusedHelpContext();
  EXPECT_NE(expected, 0x50000u + 182) << "a section of the selected area names the topic";
  EXPECT_EQ(topics, std::vector<DWORD_PTR>{expected});
}

// The Reshape tool: a drag on no vertex pans the view, with Shift it zooms
// (up in, down out); the vertex boxes stay with the map.
TEST_F(MapToolsRoad, ReshapePansAndZoomsOnADragOffTheVertices)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = Square(0.3, 0.3, 0.2);
  ASSERT_NE(area, nullptr);
  SelectOnly(area);
  ChooseFromMenu("Boundary", 1115);
  ASSERT_EQ(CurrentToolId(), 1115);
  RECT client;
  view->GetViewClientRect(&client);
  const POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  const GPOINT before = UnderTheMiddle();
  const double zoom = view->GetZoom();
  lxtest::Drag(view, POINT{middle.x - 30, middle.y - 30}, POINT{middle.x + 10, middle.y - 30});
  AfxPumpMessages();
  const GPOINT panned = UnderTheMiddle();
  EXPECT_LT(panned.x, before.x) << "the map follows the pointer to the right";
  EXPECT_NEAR(panned.y, before.y, 1.5 / zoom + 1);
  EXPECT_EQ(view->GetZoom(), zoom);
  lxtest::Drag(view, POINT{middle.x, middle.y + 40}, POINT{middle.x, middle.y}, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_GT(view->GetZoom(), zoom * 1.05) << "dragging up zooms in";
  const double in = view->GetZoom();
  lxtest::Drag(view, POINT{middle.x, middle.y - 40}, POINT{middle.x, middle.y}, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_LT(view->GetZoom(), in / 1.05) << "dragging down zooms out";
  ASSERT_EQ(CurrentToolId(), 1115) << "the tool stays";
  lxtest::Key(view, VK_ESCAPE);
}

// With Alt held a dragged vertex lands exactly on the nearest vertex of
// another area of the layer; with Alt and Ctrl, or without Alt, it stays
// where the pointer left it.
TEST_F(MapToolsRoad, ReshapeSnapsToTheNearestVertexWithAlt)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = Square(0.2, 0.2, 0.1);
  DL_Area* other = Square(0.5, 0.2, 0.1);
  ASSERT_TRUE(area && other);
  const GPOINT target = Vertex(other, 0);
  struct Case {
    unsigned modifiers;
    bool snaps;
  } cases[] = {{0, false}, {lxtest::kAlt, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    SelectOnly(area);
    ChooseFromMenu("Boundary", 1115);
    ASSERT_EQ(CurrentToolId(), 1115);
    const POINT from = Device(Vertex(area, 1));
    const POINT near = Device(target);
    const POINT to{near.x - 4, near.y + 3};
    lxtest::MousePress(view, from);
    lxtest::MouseMove(view, POINT{from.x + 5, from.y}, lxtest::kLeft, c.modifiers);
    lxtest::MouseMove(view, to, lxtest::kLeft, c.modifiers);
    lxtest::MouseRelease(view, to, lxtest::kLeft, c.modifiers);
    AfxPumpMessages();
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    ASSERT_EQ(CurrentToolId(), TOOL_SELECT);
    const GPOINT moved = Vertex(area, 1);
    if (c.snaps) {
      EXPECT_EQ(moved.x, target.x);
      EXPECT_EQ(moved.y, target.y);
    } else {
      EXPECT_FALSE(moved.x == target.x && moved.y == target.y);
      EXPECT_GT(moved.x, Page(0.3, 0.2).x) << "the vertex followed the pointer";
    }
  }
}

// Up and Down change a spline's tension by a hundredth within 0-1; Enter
// writes it to the object in the one "Reshape" step, which Undo takes back.
TEST_F(MapToolsRoad, ReshapeChangesASplinesTensionWithTheArrowKeys)
{
  ASSERT_NE(view, nullptr);
  const std::vector<GPOINT> ring{Page(0.3, 0.3), Page(0.6, 0.3), Page(0.45, 0.6), Page(0.3, 0.3)};
  DL_Area* spline = lxtest::AddSplineArea(List(), ring, 0.98, RGB(200, 40, 40));
  ASSERT_NE(spline, nullptr);
  ASSERT_TRUE(spline->IsSpline());
  SelectOnly(spline);
  ChooseFromMenu("Boundary", 1115);
  auto* tool = dynamic_cast<CReshapeTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  lxtest::Key(view, VK_UP);
  lxtest::Key(view, VK_UP);
  lxtest::Key(view, VK_UP);  // stops at 1
  EXPECT_DOUBLE_EQ(tool->EditList()[0].tension, 1.0);
  for (int i = 0; i < 5; ++i) lxtest::Key(view, VK_DOWN);
  EXPECT_DOUBLE_EQ(tool->EditList()[0].tension, 0.95);
  EXPECT_DOUBLE_EQ(spline->GetTension(), 0.98) << "not before the edits are written";
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  EXPECT_DOUBLE_EQ(spline->GetTension(), 0.95);
  EXPECT_EQ(UndoMenuText().find("Reshape") != std::string::npos, true) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_DOUBLE_EQ(spline->GetTension(), 0.98);
}

// A vertex dragged onto the window's edge scrolls the map, and the vertex
// goes on following the pointer.
TEST_F(MapToolsRoad, ReshapeScrollsAtTheWindowsEdge)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = Square(0.3, 0.3, 0.1);
  ASSERT_NE(area, nullptr);
  SelectOnly(area);
  ChooseFromMenu("Boundary", 1115);
  ASSERT_EQ(CurrentToolId(), 1115);
  const POINT from = Device(Vertex(area, 1));
  RECT client;
  view->GetViewClientRect(&client);
  const GPOINT before = UnderTheMiddle();
  lxtest::MousePress(view, from);
  lxtest::MouseMove(view, POINT{from.x + 5, from.y}, lxtest::kLeft);
  view->GetViewClientRect(&client);
  const POINT edge{client.right - 1, from.y};
  lxtest::MouseMove(view, edge, lxtest::kLeft);
  AfxPumpMessages();
  const GPOINT after = UnderTheMiddle();
  EXPECT_GT(after.x, before.x) << "the map scrolled to the right";
  EXPECT_EQ(after.y, before.y);
  lxtest::MouseRelease(view, edge, lxtest::kLeft);
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  EXPECT_GT(Vertex(area, 1).x, Page(0.4, 0.3).x + 10);
}

// The Coordinates Manager showing the reshaped area shows its vertices as
// the Reshape step left them.
TEST_F(MapToolsRoad, ReshapeShowsTheNewVerticesInTheCoordinatesManager)
{
  ASSERT_NE(view, nullptr);
  ShowPane(PaneCoord);
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_NE(coords, nullptr);
  DL_Area* area = PickedSquare();
  ASSERT_NE(area, nullptr) << "the area is picked";
  auto cells = [coords] {
    std::vector<std::string> out;
    CLXSuperGridCtrl& grid = coords->Grid();
    for (int r = 0; r < grid.GetRowCount(); ++r)
      for (int c = 0; c < 3; ++c) out.push_back(grid.GetCell(r, c).GetString());
    return out;
  };
  const std::vector<std::string> before = cells();
  ASSERT_FALSE(before.empty()) << "the pane lists the area's vertices";
  ChooseFromMenu("Boundary", 1115);
  ASSERT_EQ(CurrentToolId(), 1115);
  const POINT from = Device(Vertex(area, 1));
  lxtest::Drag(view, from, POINT{from.x + 40, from.y + 30});
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  ASSERT_NE(Vertex(area, 1).x, Page(0.4, 0.3).x) << "the vertex moved";
  EXPECT_NE(cells(), before) << "the pane shows the moved vertex";
}

// A vertex row chosen in the Coordinates Manager marks that vertex of the
// selected area in the map; another row moves the mark.
TEST_F(MapToolsRoad, TheCoordinatesManagersChosenVertexIsMarkedInTheMap)
{
  ASSERT_NE(view, nullptr);
  ShowPane(PaneCoord);
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_NE(coords, nullptr);
  DL_Area* area = PickedSquare();
  ASSERT_NE(area, nullptr) << "the area is picked";
  CLXSuperGridCtrl& grid = coords->Grid();
  ASSERT_GT(grid.GetRowCount(), 3) << "the centre and the vertices";
  auto pixel = [this](POINT p) {
    HDC dc = GetDC(view->GetSafeHwnd());
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(view->GetSafeHwnd(), dc);
    return c;
  };
  // a point just inside the square, next to its first and second vertex
  const POINT first = Device(Vertex(area, 0)), second = Device(Vertex(area, 1));
  const POINT nearFirst{first.x + (second.x > first.x ? 2 : -2), first.y + 2};
  const POINT nearSecond{second.x + (second.x > first.x ? -2 : 2), second.y + 2};
  const COLORREF plainFirst = pixel(nearFirst), plainSecond = pixel(nearSecond);
  auto clickRow = [&grid](int row) {
    lxtest::Click(&grid, POINT{20, grid.GetHeaderHeight() + row * grid.GetRowHeight() +
                                       grid.GetRowHeight() / 2});
    AfxPumpMessages();
  };
  clickRow(1);  // the first vertex
  ASSERT_EQ(grid.GetSelectedRow(), 1);
  EXPECT_NE(pixel(nearFirst), plainFirst) << "the first vertex is marked";
  EXPECT_EQ(pixel(nearSecond), plainSecond);
  clickRow(2);
  ASSERT_EQ(grid.GetSelectedRow(), 2);
  EXPECT_EQ(pixel(nearFirst), plainFirst) << "the mark left the first vertex";
  EXPECT_NE(pixel(nearSecond), plainSecond) << "and marks the second";
  clickRow(0);  // the centre row marks nothing
  EXPECT_EQ(pixel(nearSecond), plainSecond);
}

// The Object Manager scrolls to the row of the area a Reshape step changed.
TEST_F(MapToolsRoad, ReshapeScrollsTheObjectManagerToTheEditedArea)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = Square(0.3, 0.3, 0.1);  // the bottom row: the others are drawn over it
  ASSERT_NE(area, nullptr);
  for (int i = 0; i < 80; ++i)
    ASSERT_NE(Square(0.6 + 0.03 * (i % 10), 0.1 + 0.03 * (i / 10), 0.01), nullptr);
  frame->ShowControlBar(&frame->Pane(PaneObject), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  frame->UpdatePanesForDocument(doc);
  AfxPumpMessages();
  CObjectManagerBar* objects = CObjectManagerBar::GetInstance();
  ASSERT_NE(objects, nullptr);
  CObjectListCtrl& rows = objects->List();
  ASSERT_GT(rows.GetRowCount(), 80);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  List()->DeselectAll(false, false);
  lxtest::Click(view, Device(Page(0.35, 0.35)));  // picks the area
  AfxPumpMessages();
  ASSERT_TRUE(area->IsSelected());
  const int row = rows.RowOfObject(area);
  ASSERT_EQ(row, rows.GetRowCount() - 1);
  rows.EnsureRowVisible(0);
  ASSERT_GT(rows.GetRowsPerPage(), 0);
  ASSERT_GE(row, rows.GetTopRow() + rows.GetRowsPerPage()) << "the area's row is out of sight";
  ChooseFromMenu("Boundary", 1115);
  ASSERT_EQ(CurrentToolId(), 1115);
  const POINT from = Device(Vertex(area, 1));
  lxtest::Drag(view, from, POINT{from.x + 40, from.y + 30});
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  ASSERT_NE(Vertex(area, 1).x, Page(0.4, 0.3).x) << "the vertex moved";
  EXPECT_GE(row, rows.GetTopRow());
  EXPECT_LT(row, rows.GetTopRow() + rows.GetRowsPerPage()) << "the area's row is in sight";
}

// Move Centroids: the crosses dragged onto the window's edge scroll the map.
TEST_F(MapToolsRoad, MoveCentroidsScrollsAtTheWindowsEdge)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = Square(0.3, 0.3, 0.1);
  ASSERT_NE(area, nullptr);
  SelectOnly(area);
  const GPOINT centroid = *area->CentroidRef();
  ChooseFromMenu("Boundary", 1108);
  ASSERT_EQ(CurrentToolId(), 1108);
  const POINT from = Device(centroid);
  const GPOINT before = UnderTheMiddle();
  const POINT edge = DragDownOntoTheEdge(from, 5);
  const GPOINT after = UnderTheMiddle();
  EXPECT_NE(after.y, before.y) << "the map scrolled";
  EXPECT_EQ(after.x, before.x);
  lxtest::MouseRelease(view, edge, lxtest::kLeft);
  AfxPumpMessages();
  GPOINT released{double(edge.x), double(edge.y)};
  view->DeviceToLogicalD(&released, 1);
  EXPECT_NEAR(area->CentroidRef()->y, released.y, std::fabs(released.y - centroid.y) / 4)
      << "the centroid went where the pointer left it on the scrolled map";
}

std::vector<std::vector<UINT>> g_popups;
UINT RecordPopup(CMenu* menu)
{
  const std::vector<UINT> ids = lxtest::MenuItemIds(menu);
  g_popups.push_back(ids);
  return 0;
}

// The map window's context menu from the keyboard (Shift+F10) opens at the
// window's top-left corner: over the active inset's box lying there, the
// inset's menu, though the middle of the window shows the map.
TEST_F(MapToolsRoad, AKeyboardContextMenuOpensAtTheTopLeftCorner)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Square(0.3, 0.3, 0.1), nullptr);
  ChooseFromMenu("Map", 1265);  // New Inset
  const InsetRecord* inset = doc->m_insets.GetActive();
  ASSERT_NE(inset, nullptr);
  // the inset's box away from the page's left edge, then in the top-left
  // part of the window, a third of it wide
  const RECT placed = inset->FrameBounds();
  const int w = placed.right - placed.left, h = placed.bottom - placed.top;
  TransformInset(doc, placed, RECT{placed.left + w, placed.top, placed.right + w, placed.bottom});
  const RECT box = inset->FrameBounds();
  ASSERT_EQ(box.left, placed.left + w);
  view->ZoomToRect(box.left, box.top, box.left + 3 * w, box.top + 3 * h, false, false, nullptr, nullptr);
  const RECT shown = DeviceRect(box);
  const POINT origin = view->GetOrigin();
  view->ZoomTo(origin.x - shown.left + 1, origin.y - shown.top + 1, view->GetZoom(), false, 1, nullptr, nullptr,
               nullptr);
  AfxPumpMessages();
  const RECT now = DeviceRect(box);
  RECT client;
  view->GetViewClientRect(&client);
  const POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  ASSERT_TRUE(now.left <= 5 && now.top <= 5 && now.right > 5 && now.bottom > 5)
      << now.left << "," << now.top << " was " << shown.left << "," << shown.top << " origin " << origin.x << ","
      << origin.y << " now " << view->GetOrigin().x << " zoom " << view->GetZoom();
  ASSERT_FALSE(middle.x < now.right && middle.y < now.bottom);
  g_popups.clear();
  const AfxPopupMenuHook old = AfxSetPopupMenuHook(&RecordPopup);
  view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->GetSafeHwnd()), MAKELPARAM(-1, -1));
  AfxPumpMessages();
  AfxSetPopupMenuHook(old);
  ASSERT_EQ(g_popups.size(), 1u);
  CMenu* insetMenu = g_pContextMenuManager ? g_pContextMenuManager->GetMenuById(129) : nullptr;
  ASSERT_NE(insetMenu, nullptr);
  std::vector<UINT> expected;
  for (UINT i = 0; i < insetMenu->GetMenuItemCount(); ++i) expected.push_back(insetMenu->GetMenuItemID(int(i)));
  EXPECT_EQ(g_popups[0], expected) << "the inset's menu";
  EXPECT_EQ(CWnd::GetFocus(), view) << "the map window takes the focus";
}

// A double click with the select tool on a thematic layer opens its map's
// dialog, on one of its objects or on an empty spot.
class ThematicDoubleClick : public lxtest::StatesFixture {};

TEST_F(ThematicDoubleClick, OpensTheLayersMapDialog)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 5); });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  CDisplayList* list = layer->GetDisplayList();
  DisplayObject* state = nullptr;
  for (POSITION pos = list->GetHeadPosition(); pos && !state;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA) state = o;
  }
  ASSERT_NE(state, nullptr);
  RECT b = state->m_bounds;
  view->LogicalToDevice(&b);
  RECT client;
  view->GetViewClientRect(&client);
  const POINT onState{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  const POINT empty{client.left + 3, client.top + 3};
  for (const POINT at : {onState, empty}) {
    SCOPED_TRACE(at.x);
    std::string caption;
    AfxQueueModalAction([&caption](CWnd* d) {
      CString text;
      d->GetWindowText(text);
      caption = text.GetString();
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    lxtest::DoubleClick(view, at);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "a dialog opened";
    AfxClearModalActions();
    EXPECT_NE(caption.find("Hatch"), std::string::npos) << caption;
    EXPECT_EQ(list->GetSelectedCount(), 0) << "the object is not left selected";
    EXPECT_EQ(layer->GetMapType(), MAP_HATCH) << "Cancel keeps the map";
  }
}

// The hyperlink tool holds the mouse while its tip is shown, so that the
// pointer leaving the window still reaches it, and lets it go when the tip
// goes and when the tool ends (Esc).
TEST_F(MapToolsRoad, TheHyperlinkToolHoldsTheMouseWhileItsTipIsShown)
{
  DL_Area* area = Square(0.3, 0.3, 0.1);
  ASSERT_NE(area, nullptr);
  area->HyperlinkStr = "https://example.org/square|The square";
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  frame->SendMessage(WM_COMMAND, 1046);
  AfxPumpMessages();
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), 1046);
  const POINT over = Device(Page(0.35, 0.35)), away = Device(Page(0.8, 0.8));
  lxtest::MouseMove(view, over);
  AfxPumpMessages();
  EXPECT_EQ(CWnd::GetCapture(), view) << "the tip is shown: the view holds the mouse";
  lxtest::MouseMove(view, away);
  AfxPumpMessages();
  EXPECT_NE(CWnd::GetCapture(), view) << "the tip went";
  lxtest::MouseMove(view, over);
  AfxPumpMessages();
  EXPECT_EQ(CWnd::GetCapture(), view) << "a tip again";
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), 1046);
  EXPECT_NE(CWnd::GetCapture(), view) << "the ended tool lets the mouse go";
}

// The hyperlink tool's pointer at the window's edge scrolls the map one
// line (the first move only places the tip).
TEST_F(MapToolsRoad, TheHyperlinkToolScrollsAtTheWindowsEdge)
{
  DL_Area* area = Square(0.3, 0.3, 0.1);
  ASSERT_NE(area, nullptr);
  area->HyperlinkStr = "https://example.org/square|The square";
  frame->SendMessage(WM_COMMAND, 1046);
  AfxPumpMessages();
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), 1046);
  const POINT over = Device(Page(0.35, 0.35));
  lxtest::MouseMove(view, over);
  AfxPumpMessages();
  RECT client;
  view->GetViewClientRect(&client);
  const GPOINT before = UnderTheMiddle();
  lxtest::MouseMove(view, POINT{client.right - 1, over.y});
  AfxPumpMessages();
  const GPOINT after = UnderTheMiddle();
  EXPECT_GT(after.x, before.x) << "the map scrolled to the right";
  EXPECT_EQ(after.y, before.y);
  lxtest::Key(view, VK_ESCAPE);
}

// With an inset active, the hyperlink tool reads the pointer inside the
// inset's box as a point of the map it shows: over the square drawn there
// the tip shows its link; over the square's own place, outside the box, no
// tip; a click inside the box follows the link.
TEST_F(MapToolsRoad, TheHyperlinkToolReadsThePointerInsideTheActiveInset)
{
  DL_Area* area = Square(0.7, 0.2, 0.1);
  ASSERT_NE(area, nullptr);
  area->HyperlinkStr = "https://example.org/square|The square";
  // the map reaches across the page: the inset's box stays in its lower left
  ASSERT_NE(Square(0.02, 0.02, 0.05), nullptr);
  ASSERT_NE(Square(0.9, 0.9, 0.05), nullptr);
  ChooseFromMenu("Map", 1265);  // a new inset, the active one
  const InsetRecord* inset = doc->m_insets.GetActive();
  ASSERT_NE(inset, nullptr);
  const RECT shown = inset->ContentToPage(area->m_bounds);
  const GPOINT inBox{(shown.left + shown.right) / 2.0, (shown.top + shown.bottom) / 2.0};
  ASSERT_TRUE(inset->FrameContains(inBox));
  const GPOINT itself = Page(0.75, 0.25);
  ASSERT_FALSE(inset->FrameContains(itself));
  frame->SendMessage(WM_COMMAND, 1046);
  AfxPumpMessages();
  auto* tool = dynamic_cast<CHyperlinkTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  lxtest::MouseMove(view, Device(itself));
  AfxPumpMessages();
  EXPECT_FALSE(tool->TipShown()) << "outside the inset's box";
  lxtest::MouseMove(view, Device(inBox));
  AfxPumpMessages();
  EXPECT_TRUE(tool->TipShown()) << "the square as the inset shows it";
  EXPECT_EQ(tool->TipText(), " The square ");
  std::vector<std::string> opened;
  SetShellOpenHook([&](const char* target) {
    opened.push_back(target);
    return 33;
  });
  lxtest::Click(view, Device(itself));
  AfxPumpMessages();
  EXPECT_TRUE(opened.empty()) << "a click outside the box follows nothing";
  lxtest::Click(view, Device(inBox));
  AfxPumpMessages();
  SetShellOpenHook(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/square"}));
}

// The hyperlink tool's tip as the window shows it: a pale yellow box beside
// the pointer, right of it, with the link's description in blue for a web
// address and in black for a file; near the window's right edge it stands
// left of the pointer.
TEST_F(MapToolsRoad, TheHyperlinkTipIsDrawnBesideThePointerBlueForAnAddress)
{
  DL_Area* web = Square(0.2, 0.2, 0.1);
  DL_Area* file = Square(0.2, 0.5, 0.1);
  ASSERT_TRUE(web && file);
  web->HyperlinkStr = "https://example.org/square|The square";
  file->HyperlinkStr = "notes/readme.txt|Read me";
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  frame->SendMessage(WM_COMMAND, 1046);
  AfxPumpMessages();
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), 1046);
  struct Tip {
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int blue = 0, black = 0;
  };
  // the tip's box (the pixels of its fill) and the ink inside it
  auto tipAt = [&](POINT pointer) {
    lxtest::MouseMove(view, pointer);
    AfxPumpMessages();
    const CPicture shot = lxtest::SettledViewPicture(doc, view);
    Tip t;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if ((shot.At(x, y) & 0xFFFFFF) == 0xFFFFE1) {
          t.box.left = std::min<LONG>(t.box.left, x);
          t.box.top = std::min<LONG>(t.box.top, y);
          t.box.right = std::max<LONG>(t.box.right, x + 1);
          t.box.bottom = std::max<LONG>(t.box.bottom, y + 1);
        }
    for (int y = std::max<LONG>(t.box.top, 0); y < t.box.bottom; ++y)
      for (int x = std::max<LONG>(t.box.left, 0); x < t.box.right; ++x) {
        const uint32_t c = shot.At(x, y) & 0xFFFFFF;
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        t.blue += b > 150 && r < 100 && g < 100;
        t.black += r < 80 && g < 80 && b < 80;
      }
    return t;
  };
  lxtest::MouseMove(view, Device(Page(0.25, 0.25)));  // the first move places the tip
  AfxPumpMessages();
  const POINT overWeb = Device(Page(0.26, 0.25));
  const Tip a = tipAt(overWeb);
  ASSERT_LT(a.box.left, a.box.right) << "a tip box";
  EXPECT_GT(a.box.left, overWeb.x) << "right of the pointer";
  EXPECT_GT(a.box.right - a.box.left, 20);
  EXPECT_GT(a.blue, 10) << "the address in blue";
  const POINT overFile = Device(Page(0.26, 0.55));
  const Tip b = tipAt(overFile);
  ASSERT_LT(b.box.left, b.box.right) << "a tip box";
  EXPECT_GT(b.box.left, overFile.x);
  EXPECT_EQ(b.blue, 0) << "a file's description in black";
  EXPECT_GT(b.black, 10);
  // off the squares: no tip
  const Tip none = tipAt(Device(Page(0.6, 0.9)));
  EXPECT_GE(none.box.left, none.box.right);
  // a square at the window's right edge: the tip that would not fit right
  // of the pointer stands left of it
  RECT client;
  view->GetClientRect(&client);
  const LONG cy = (client.top + client.bottom) / 2;
  POINT corners[4] = {{client.right - 40, cy - 20}, {client.right - 2, cy - 20}, {client.right - 2, cy + 20},
                      {client.right - 40, cy + 20}};
  view->DeviceToLogical(corners, 4);
  std::vector<GPOINT> ring;
  for (const POINT& c : corners) ring.push_back(GPOINT{double(c.x), double(c.y)});
  ring.push_back(ring.front());
  DL_Area* edge = Area(ring);
  ASSERT_NE(edge, nullptr);
  edge->HyperlinkStr = "https://example.org/edge|At the edge";
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  const POINT overEdge{client.right - 20, cy};
  const Tip c = tipAt(overEdge);
  ASSERT_LT(c.box.left, c.box.right) << "a tip box";
  EXPECT_LE(c.box.right, overEdge.x) << "left of the pointer";
  EXPECT_LE(c.box.right, client.right);
  EXPECT_GT(c.blue, 10);
  lxtest::Key(view, VK_ESCAPE);
}

}  // namespace
