// The mouse tools on the sample map of the United States in a real map
// window: the document made by scripts/make-sample-map is opened, shown
// and edited with real mouse events; each step is read back from the
// document, undone and redone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "afx/WinApp.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "mapview/PlotFrame.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "link/tests/link_support.h"
#include "maps/tests/sample_map_support.h"
#include "mapview/PlotView.h"
#include "mapview/ZoomCommands.h"
#include "objects/DL_Area.h"
#include "testmain/TestInput.h"
#include "tools/CurveCommands.h"
#include "tools/MapTools.h"
#include "tools/ReshapeTool.h"
#include "tools/RubberRectTool.h"
#include "tools/SelectTool.h"

namespace {
::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Whether a ring of the object as drawn (page units) holds the point.
bool Inside(DisplayObject* o, const GPOINT& p)
{
  // All rings come in one vertex array with a count for each, and start steps to the next ring's
  // first vertex. Rings are joined, not subtracted: one ring that holds the point is enough, and
  // any PointInRing result other than 1 counts as not held.
  std::vector<GPOINT> v;
  std::vector<int> rings;
  DrawnTransformedVertices(o, &v, &rings);
  int start = 0;
  for (int n : rings) {
    if (PointInRing(p, v.data() + start, n) == 1) return true;
    start += n;
  }
  return false;
}

// The result keeps list order, so it can be compared directly with an expected vector built by
// walking the same list.
std::vector<DisplayObject*> SelectedOf(CDisplayList* list)
{
  std::vector<DisplayObject*> out;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected()) out.push_back(o);
  }
  return out;
}

// The topmost shown area whose rings hold the page point, by brute force.
DisplayObject* TopmostAreaAt(CDisplayList* list, const GPOINT& p)
{
  // The list runs from bottom to top, so the walk goes on to the end and a later hit replaces an
  // earlier one.
  DisplayObject* hit = nullptr;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA && !o->IsHidden() && Inside(o, p)) hit = o;
  }
  return hit;
}

// A device point of a w x h window (30 px in from its sides, on a 10 px
// raster) with 6 px of the same area around it: that area, or null.
DisplayObject* AreaWithRoom(const std::function<DisplayObject*(POINT)>& areaAt, int w, int h, POINT* press)
{
  // Rows are scanned from the top and the first fit wins. The room is probed as a cross, at 3 and
  // 6 px along each axis, not over the full square. When null is returned, *press is left as it
  // was.
  for (int y = 30; y < h - 30; y += 10)
    for (int x = 30; x < w - 30; x += 10) {
      DisplayObject* o = areaAt(POINT{x, y});
      bool clear = o != nullptr;
      for (int d = -6; d <= 6 && clear; d += 3)
        clear = areaAt(POINT{x + d, y}) == o && areaAt(POINT{x, y + d}) == o;
      if (clear) {
        *press = POINT{x, y};
        return o;
      }
    }
  return nullptr;
}

// Shows the map without a frame: the document and the view are members, and the set-up joins them,
// sizes and activates the view, and makes the pair current by hand. The clean-up undoes this in
// reverse.
class SampleMapTools : public lxtest::SampleMapFixture {
 protected:

  static constexpr int W = 400, H = 300;
  void SetUp() override
  {
    SampleMapFixture::SetUp();
    // A failed ASSERT in the base set-up leaves only that function, so it has to be checked for
    // here before its results are used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OpenDocumentFile(sample, path.c_str()));
    sample.AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    view.OnActivateView(TRUE, &view, nullptr);
    scope = std::make_unique<CurrentDocScope>(&sample, &view);
    FitToWindow();
    g_nonInteractive = 1;
  }
  void TearDown() override
  {
    // The scope was given pointers to the document and the view, so it goes first, while both are
    // still in use.
    scope.reset();
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may never have
    // been created.
    if (view.GetSafeHwnd()) {
      view.OnActivateView(FALSE, nullptr, &view);
      view.DestroyWindow();
    }
    sample.RemoveView(&view);
    SampleMapFixture::TearDown();
  }
  CDisplayList* List() { return sample.GetActiveLayer()->GetDisplayList(); }
  std::vector<DisplayObject*> Areas()
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = List()->GetHeadPosition(); pos;) {
      DisplayObject* o = List()->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && !o->IsHidden()) out.push_back(o);
    }
    return out;
  }
  std::vector<DisplayObject*> Selected() { return SelectedOf(List()); }
  DisplayObject* TopmostAt(const GPOINT& p) { return TopmostAreaAt(List(), p); }
  POINT Device(const GPOINT& p)
  {
    // The page point is rounded to whole units before the conversion, whereas PageD keeps
    // fractions. A round trip through both is therefore not exact.
    POINT d{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
    view.LogicalToDevice(&d, 1);
    return d;
  }
  GPOINT PageD(POINT d)
  {
    GPOINT g{double(d.x), double(d.y)};
    view.DeviceToLogicalD(&g, 1);
    return g;
  }
  // the tools first: a document takes its select tool when it is made
  bool toolsInstalled = (InstallMapTools(), true);
  // Members are destroyed in reverse order, so the document outlives both the view that shows it
  // and the scope that points to it.
  CPlotDoc sample;
  CPlotView view;
  std::unique_ptr<CurrentDocScope> scope;
};

TEST_F(SampleMapTools, AClickPicksTheStateUnderThePointerAndShiftTogglesASecond)
{
  ASSERT_GE(Areas().size(), 48u);
  // every tenth pixel of the window: the pick is the state that holds the pixel's page point
  int checked = 0;
  std::vector<POINT> mismatches;
  for (int y = 40; y < H - 40; y += 10)
    for (int x = 40; x < W - 40; x += 10) {
      const POINT d{x, y};
      DisplayObject* expected = TopmostAt(PageD(d));
      // No area holds this pixel's page point, so there is no pick to predict.
      if (!expected) continue;
      // a pixel within the pick aperture of another state's border may pick either: skip those
      const int a = ToolPickAperturePixels() + 1;
      bool clear = true;
      // Steps of a give the offsets -a, 0 and a on each axis: nine probes, the pixel itself among
      // them.
      for (int dy = -a; dy <= a && clear; dy += a)
        for (int dx = -a; dx <= a && clear; dx += a)
          if (TopmostAt(PageD(POINT{x + dx, y + dy})) != expected) clear = false;
      if (!clear) continue;
      // from no selection: a click inside a selected state's bounds would keep it
      List()->DeselectAll(false, false);
      lxtest::Click(&view, d);
      // Comparing whole vectors makes a wrong state, an empty selection and an extra state all
      // count as a mismatch.
      if (Selected() != std::vector<DisplayObject*>{expected}) mismatches.push_back(d);
      ++checked;
    }
  EXPECT_GT(checked, 20) << "too few pixels away from borders";
  // a few pixels near thin strips between states go to the neighbour whose
  // outline the list's hit test meets first; every other pick is exact
  std::string where;
  for (const POINT& m : mismatches) where += " (" + std::to_string(m.x) + "," + std::to_string(m.y) + ")";
  // At most one pick in twenty may differ, written as a product to avoid integer division: 60
  // checked pixels allow 3 mismatches, since 3 * 20 = 60, but not 4.
  EXPECT_LE(mismatches.size() * 20, static_cast<size_t>(checked)) << where;
  ASSERT_FALSE(Selected().empty());
  // Shift+click adds a second state and takes it off again
  DisplayObject* first = Selected().front();
  POINT other{0, 0};
  DisplayObject* second = nullptr;
  // A coarser raster is enough for the second state. It must differ from the first, or Shift+click
  // would take the first one off, and it needs 4 px of itself on all four sides so that the click
  // cannot meet a neighbour.
  for (int y = 15; y < H && !second; y += 30)
    for (int x = 15; x < W && !second; x += 30) {
      DisplayObject* o = TopmostAt(PageD(POINT{x, y}));
      if (o && o != first && TopmostAt(PageD(POINT{x + 4, y})) == o && TopmostAt(PageD(POINT{x - 4, y})) == o &&
          TopmostAt(PageD(POINT{x, y + 4})) == o && TopmostAt(PageD(POINT{x, y - 4})) == o) {
        second = o;
        other = POINT{x, y};
      }
    }
  ASSERT_NE(second, nullptr);
  lxtest::Click(&view, other, lxtest::kLeft, lxtest::kShift);
  EXPECT_EQ(Selected().size(), 2u);
  EXPECT_TRUE(second->IsSelected());
  lxtest::Click(&view, other, lxtest::kLeft, lxtest::kShift);
  // Only the state clicked twice leaves the selection; the first one must survive both clicks.
  EXPECT_EQ(Selected(), std::vector<DisplayObject*>{first});
}

TEST_F(SampleMapTools, TheRubberBandSelectsWhatABruteForceCheckSelects)
{
  List()->DeselectAll(false, false);
  const bool savedPartial = g_partialSel, savedRefine = g_refineBlockSelect;
  // Without partial selection the band takes only objects that lie wholly inside it, and without
  // refining it selects them itself instead of handing its rectangle to a dialog. Both globals are
  // put back at the end for the tests that follow.
  g_partialSel = false;
  g_refineBlockSelect = false;
  view.SendMessage(WM_COMMAND, 1015, 0);
  // The band covers the middle half of the window, from (100, 75) to (300, 225).
  const POINT from{W / 4, H / 4}, to{W * 3 / 4, H * 3 / 4};
  lxtest::Drag(&view, from, to);
  POINT a = from, b = to;
  view.DeviceToLogical(&a, 1);
  view.DeviceToLogical(&b, 1);
  // Corners are sorted here, and the bounds below, so that the containment test does not depend on
  // the direction of either page axis.
  const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  std::vector<DisplayObject*> expected;
  for (POSITION pos = List()->GetHeadPosition(); pos;) {
    DisplayObject* o = List()->GetNextObject(pos);
    if (o->IsHidden()) continue;
    const RECT& bo = o->m_bounds;
    const RECT n{std::min(bo.left, bo.right), std::min(bo.top, bo.bottom), std::max(bo.left, bo.right),
                 std::max(bo.top, bo.bottom)};
    if (n.left >= r.left && n.right <= r.right && n.top >= r.top && n.bottom <= r.bottom) expected.push_back(o);
  }
  // Two empty lists would also be equal, so the comparison means something only if the band holds
  // at least one object.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Selected(), expected);
  g_partialSel = savedPartial;
  g_refineBlockSelect = savedRefine;
}

TEST_F(SampleMapTools, ADragMovesAStateByExactlyThePointersDeltaAsOneStep)
{
  // a state with room around the press point
  POINT press{0, 0};
  DisplayObject* state = AreaWithRoom([this](POINT d) { return TopmostAt(PageD(d)); }, W, H, &press);
  ASSERT_NE(state, nullptr);
  // The click selects the state first, so that the drag starts on a selected object and moves it.
  lxtest::Click(&view, press);
  ASSERT_EQ(Selected(), std::vector<DisplayObject*>{state});
  const RECT before = state->m_bounds;
  GPOINT* v = nullptr;
  const int n = state->GetVertices(&v);
  // The coordinates are copied before the drag, since the comparison after the undo needs their
  // old values.
  const std::vector<GPOINT> was(v, v + n);
  // A press lies at least 30 px below the top edge, so going up by 25 stays inside the window.
  const POINT to{press.x + 40, press.y - 25};
  lxtest::Drag(&view, press, to);
  // Each end is converted to whole page units before subtracting, because converting the 40 px
  // alone could round differently. At 10.33 units a pixel, 40 px are 413.2 units, but with
  // rounding to nearest, pixels 80 and 120 become 826 and 1240, which are 414 apart.
  POINT pa = press, pb = to;
  view.DeviceToLogical(&pa, 1);
  view.DeviceToLogical(&pb, 1);
  const int dx = pb.x - pa.x, dy = pb.y - pa.y;
  EXPECT_EQ(state->m_bounds.left - before.left, dx);
  EXPECT_EQ(state->m_bounds.top - before.top, dy);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(state->m_bounds.left, before.left);
  state->GetVertices(&v);
  // A state may carry a transform over its stored vertices, so its position is the vertex after
  // that transform, where there is one.
  GPOINT moved0 = state->m_pTransform ? state->m_pTransform->Apply(v[0]) : v[0];
  EXPECT_NEAR(moved0.x, was[0].x, 1e-6);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(state->m_bounds.left - before.left, dx);
}

TEST_F(SampleMapTools, ASharedVertexMovesInEveryStateThatHasItAndEnterIsOneReshapeStep)
{
  // the vertex shared by the most states, well inside the window
  std::map<std::pair<double, double>, std::vector<DisplayObject*>> owners;
  // The map is keyed by the exact coordinates, so states share a vertex only if both doubles are
  // identical; there is no tolerance.
  for (DisplayObject* o : Areas()) {
    std::vector<GPOINT> pts;
    std::vector<int> rings;
    DrawnTransformedVertices(o, &pts, &rings);
    // Sorting brings equal points together so that unique can drop them. Each state is then
    // entered once per position, even where its rings repeat a point, and the length of an owner
    // list is a count of states.
    std::sort(pts.begin(), pts.end(), [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end(), [](const GPOINT& a, const GPOINT& b) { return a.x == b.x && a.y == b.y; }), pts.end());
    for (const GPOINT& p : pts) owners[{p.x, p.y}].push_back(o);
  }
  GPOINT corner{0, 0};
  std::vector<DisplayObject*> three;
  for (const auto& [p, list] : owners) {
    // Only a strictly longer owner list replaces the best so far, so on a tie the first position
    // in map order stays, the one with the smallest x and then the smallest y. The 40 px margin
    // below leaves room around the vertex.
    if (list.size() <= three.size()) continue;
    const POINT d = Device(GPOINT{p.first, p.second});
    if (d.x < 40 || d.y < 40 || d.x > W - 40 || d.y > H - 40) continue;
    corner = GPOINT{p.first, p.second};
    three = list;
  }
  ASSERT_GE(three.size(), 2u) << "no two states share a vertex";
  List()->DeselectAll(false, false);
  // Only one owner is selected before the reshape command. The others have to come into the edit
  // list because they share the vertex.
  three[0]->Select(0, false, false);
  view.SendMessage(WM_COMMAND, 1115, 0);
  auto* tool = dynamic_cast<CReshapeTool*>(sample.GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  // zoom in about the vertex so that its box is its own
  const RECT& b = three[0]->m_bounds;
  // Half the side of the zoom square is a sixtieth of the state's width, and at least 1 so that
  // the square is never empty. A width of 6000 gives 100, a square of 200 units about the vertex.
  const int half = std::max(1, std::abs(b.right - b.left) / 60);
  const int cx = static_cast<int>(std::lround(corner.x)), cy = static_cast<int>(std::lround(corner.y));
  view.ZoomToRect(cx - half, cy - half, cx + half, cy + half, false, false, nullptr, nullptr);
  // This has to follow the zoom, as the conversion uses the view's current scale and origin.
  const POINT d = Device(corner);
  const int hit = tool->HitTestVertex(&view, d);
  ASSERT_GE(hit, 0);
  // The hit is an index into the first edit copy. Requiring the exact coordinates makes sure that
  // the drag takes the shared vertex and not one close to it.
  ASSERT_EQ(tool->EditList()[0].vertices[static_cast<size_t>(hit)].x, corner.x);
  ASSERT_EQ(tool->EditList()[0].vertices[static_cast<size_t>(hit)].y, corner.y);
  for (DisplayObject* o : three) {
    const bool listed = std::any_of(tool->EditList().begin(), tool->EditList().end(),
                                    [o](const ReshapeEditCopy& c) { return c.object == o; });
    const RECT& ob = o->m_bounds;
    const RECT& pb = three[0]->m_bounds;
    EXPECT_TRUE(listed) << "bounds " << ob.left << "," << ob.top << "," << ob.right << "," << ob.bottom << " primary "
                        << pb.left << "," << pb.top << "," << pb.right << "," << pb.bottom << " kind " << o->m_kind
                        << " hidden " << o->IsHidden() << " vertex " << corner.x << "," << corner.y;
  }
  lxtest::Drag(&view, d, POINT{d.x + 12, d.y + 7});
  // Enter commits the reshape; the vertices are read from the objects only after it.
  lxtest::Key(&view, VK_RETURN);
  const GPOINT moved = PageD(POINT{d.x + 12, d.y + 7});
  for (DisplayObject* o : three) {
    std::vector<GPOINT> pts;
    std::vector<int> rings;
    DrawnTransformedVertices(o, &pts, &rings);
    const bool hasNew = std::any_of(pts.begin(), pts.end(), [&](const GPOINT& q) {
      // The dropped vertex is looked for at whole page units, with one unit of slack on each axis
      // for rounding.
      return std::fabs(q.x - std::round(moved.x)) <= 1 && std::fabs(q.y - std::round(moved.y)) <= 1;
    });
    // An owner that still had the old position would have come apart from its neighbours along the
    // common border.
    const bool hasOld = std::any_of(pts.begin(), pts.end(), [&](const GPOINT& q) { return q.x == corner.x && q.y == corner.y; });
    EXPECT_TRUE(hasNew);
    EXPECT_FALSE(hasOld);
  }
  // A single undo must bring the vertex back in every owner, and to the identical doubles, not
  // merely close to them.
  ASSERT_TRUE(UndoLastTransaction());
  for (DisplayObject* o : three) {
    std::vector<GPOINT> pts;
    std::vector<int> rings;
    DrawnTransformedVertices(o, &pts, &rings);
    EXPECT_TRUE(std::any_of(pts.begin(), pts.end(), [&](const GPOINT& q) { return q.x == corner.x && q.y == corner.y; }));
  }
}
// The tools in the program's own main frame: the sample map is opened
// through the frame's Open command into a map window, a tool is picked by
// its command as the menu sends it, and the mouse draws and drags in the
// map window; each step is undone and redone.
class SampleMapInTheMainFrame : public lxtest::SampleMapFixture {
 protected:
  void SetUp() override
  {
    SampleMapFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RegisterProgramMenus());
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    frame.ShowWindow(SW_SHOW);
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    // Questions about saving are answered with No, so a document that a test has changed can be
    // closed without a dialog.
    files.m_askSave = [](const char*) { return IDNO; };
    AfxPumpMessages();
    // The path is supplied in place of a file dialog, so it must be set before the Open command is
    // sent.
    files.m_askOpenPath = [this] { return CString(path.c_str()); };
    frame.SendMessage(WM_COMMAND, 57601);  // File Open
    ASSERT_EQ(files.Documents().size(), 1u);
    ASSERT_EQ(frame.m_children.size(), 1u);
    CView* v = frame.m_children[0]->GetActiveView();
    // The class is checked first because the static_cast below does no check of its own.
    ASSERT_TRUE(v && v->IsKindOf(RUNTIME_CLASS(CPlotView)));
    view = static_cast<CPlotView*>(v);
    doc = view->GetPlotDoc();
    ASSERT_NE(doc, nullptr);
    scope = std::make_unique<CurrentDocScope>(doc, view);
    AfxPumpMessages();  // the first fit
    view->SetFocus();
    AfxPumpMessages();
    g_nonInteractive = 1;
  }
  void TearDown() override
  {
    // The document and view belong to the open file, so the scope that points to them is released
    // before the files are discarded.
    scope.reset();
    files.DiscardAll();
    SampleMapFixture::TearDown();
  }
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  void Command(UINT id) { frame.SendMessage(WM_COMMAND, id); }
  int TopId() { return doc->GetCurrentTool()->GetToolId(); }
  GPOINT PageD(POINT d)
  {
    GPOINT g{double(d.x), double(d.y)};
    view->DeviceToLogicalD(&g, 1);
    return g;
  }
  DisplayObject* TopmostAt(const GPOINT& p) { return TopmostAreaAt(List(), p); }
  std::vector<DisplayObject*> Selected() { return SelectedOf(List()); }

  bool toolsInstalled = (InstallMapTools(), true);
  // The order matters: files keeps a pointer to tmpl, and the frame is given one to files, so each
  // is declared after what it points to and destroyed before it.
  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CMainFrame frame;
  // These two are not owned. They are null until the Open command has created the document and its
  // view.
  CPlotView* view = nullptr;
  CPlotDoc* doc = nullptr;
  std::unique_ptr<CurrentDocScope> scope;
};

TEST_F(SampleMapInTheMainFrame, TheAreaToolAndTheSelectToolEditTheStatesThroughTheFramesCommands)
{
  RECT client;
  view->GetClientRect(&client);
  // The frame decides the size of the map window, so the test reads it and requires enough room
  // for points kept 30 px from the sides.
  ASSERT_GT(client.right, 100);
  ASSERT_GT(client.bottom, 100);
  const int w = client.right, h = client.bottom;
  const INT_PTR states = List()->GetCount();

  // Draw > Area from the frame, three clicks and a double click in the map window
  Command(1051);
  ASSERT_EQ(TopId(), TOOL_AREA);
  const std::vector<POINT> pts{{w / 4, h / 4}, {w / 2, h / 4 + 10}, {w / 3, h / 2}};
  // The loop clicks every point but the last; the double click places that one and finishes the
  // area.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    lxtest::MouseMove(view, pts[i]);
    lxtest::Click(view, pts[i]);
  }
  lxtest::MouseMove(view, pts.back());
  lxtest::DoubleClick(view, pts.back());
  AfxPumpMessages();
  ASSERT_EQ(List()->GetCount(), states + 1);
  // A new object is appended at the tail, which makes it the topmost one.
  auto* drawn = dynamic_cast<DL_Area*>(List()->GetObjectAt(List()->GetTailPosition()));
  ASSERT_NE(drawn, nullptr);
  GPOINT* v = nullptr;
  // Three corners give a ring of four vertices. The search below covers the first three and
  // accepts them in any order, but within 1e-6, so the corners must keep the fractions of their
  // page points.
  ASSERT_EQ(drawn->GetVertices(&v), 4);
  for (const POINT& p : pts) {
    const GPOINT g = PageD(p);
    bool found = false;
    for (int i = 0; i < 3; ++i) found |= std::fabs(v[i].x - g.x) < 1e-6 && std::fabs(v[i].y - g.y) < 1e-6;
    EXPECT_TRUE(found) << p.x << "," << p.y;
  }
  EXPECT_EQ(TopId(), TOOL_SELECT);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(List()->GetCount(), states);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(List()->GetCount(), states + 1);
  // The new area is taken away again, since it would lie on top of the states and be picked in
  // their place.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(List()->GetCount(), states);

  // the select tool: a click picks the state under the pointer, a drag moves it
  POINT press{0, 0};
  DisplayObject* state = AreaWithRoom([this](POINT d) { return TopmostAt(PageD(d)); }, w, h, &press);
  ASSERT_NE(state, nullptr);
  lxtest::MouseMove(view, press);
  lxtest::Click(view, press);
  ASSERT_EQ(Selected(), std::vector<DisplayObject*>{state});
  const RECT before = state->m_bounds;
  const POINT to{press.x + 40, press.y - 25};
  lxtest::Drag(view, press, to);
  AfxPumpMessages();
  POINT pa = press, pb = to;
  view->DeviceToLogical(&pa, 1);
  view->DeviceToLogical(&pb, 1);
  const int dx = pb.x - pa.x, dy = pb.y - pa.y;
  // Without a real horizontal move the checks below would also pass for a drag that did nothing.
  ASSERT_NE(dx, 0);
  EXPECT_EQ(state->m_bounds.left - before.left, dx);
  EXPECT_EQ(state->m_bounds.top - before.top, dy);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(state->m_bounds.left, before.left);
  EXPECT_EQ(state->m_bounds.top, before.top);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(state->m_bounds.left - before.left, dx);
  EXPECT_TRUE(doc->IsModified());
}

}  // namespace
