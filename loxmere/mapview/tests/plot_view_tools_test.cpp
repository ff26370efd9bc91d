// The map view hands the window system's input and the commands to the top
// tool of its document: real mouse and key events on the view's window,
// off screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Input.h"
#include "core/ProgramContext.h"
#include "vazudur2/WindowDC.h"
#include "vazudur2/Gdi.h"
#include "afx/Wnd.h"
#include "base/ToolKeys.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/tests/DrawingSupport.h"
#include "mapview/tests/TestSupport.h"
#include "objects/DisplayList.h"
#include "shell/FrameServices.h"
#include "testmain/TestInput.h"
#include "testsupport/InternalError.h"

namespace {
const bool kRegistry = mapview_test::UsePrivateRegistry();
// Used for the window rectangle and again for the size handed to the view, so the two must stay
// together.
constexpr int W = 240, H = 180;

// Writes down what reaches it.
class RecordingTool : public CTool {
 public:
  // The log is borrowed from the fixture, and several tools may write to the same one, which keeps
  // their entries in order of arrival.
  RecordingTool(int id, std::vector<std::string>* log) : CTool(id), m_log(log) {}
  // Logs just the left press, enough to show that the raw message arrives before OnLButtonDown.
  void OnWindowMessage(CPlotView*, UINT message, WPARAM, LPARAM) override
  {
    if (message == WM_LBUTTONDOWN) m_log->push_back("msg:lbuttondown");
  }
  void OnLButtonDown(CPlotView* view, UINT flags, POINT p) override
  {
    m_log->push_back("down " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    // Has to be asked during the event: the mouse test sets no current document itself, so a match
    // means the view did so before calling the tool.
    m_currentDocWasMine = GetCurrentPlotDoc() == view->GetPlotDoc();
  }
  void OnLButtonUp(CPlotView*, UINT flags, POINT p) override
  {
    m_log->push_back("up " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnLButtonDblClk(CPlotView*, UINT, POINT p) override
  {
    m_log->push_back("dblclk " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnMouseMove(CPlotView*, UINT flags, POINT p) override
  {
    m_log->push_back("move " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  bool OnRButtonUp(CPlotView*, UINT, POINT) override
  {
    m_log->push_back("rup");
    // False keeps the click with this tool; true lets the view go on to consider the context menu.
    return m_rightDefault;
  }
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override
  {
    // GetKeyState is negative while the key is down, and KF_REPEAT marks a key that was already
    // down before this message.
    m_log->push_back("keydown " + std::to_string(key) + " x" + std::to_string(repeat) +
                     ((flags & KF_REPEAT) ? " held" : "") + (GetKeyState(VK_SHIFT) < 0 ? " shift" : ""));
    CTool::OnKeyDown(view, key, repeat, flags);  // Esc ends the tool: nothing of it after this
  }
  void OnKeyUp(CPlotView*, UINT key, UINT, UINT) override { m_log->push_back("keyup " + std::to_string(key)); }
  bool OnCommand(CPlotView*, UINT id) override
  {
    m_log->push_back("cmd " + std::to_string(id));
    // Returning false stops the command before the view carries it out.
    return id != m_stopCommand;
  }
  void DrawFeedback(CPlotView*, HDC hdc) override
  {
    // Logged before the null check, so a call without a device context is counted as well.
    m_log->push_back("feedback");
    if (!hdc) return;
    // FillRect leaves out the right and bottom edges, so pixels 4 to 6 turn red and (5, 5) is the
    // middle one.
    RECT r{4, 4, 7, 7};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &r, red);
    DeleteObject(red);
  }

  std::vector<std::string>* m_log;
  bool m_rightDefault = true;
  bool m_currentDocWasMine = false;
  // Zero matches none of the command ids the tests send, so by default the tool lets them pass.
  UINT m_stopCommand = 0;
};

// Counts context menu requests and keeps the last owner and point; the other calls are accepted
// and ignored.
class RecordingFrame : public CFrameServices {
 public:
  void ShowPaneContents(bool) override {}
  void UpdatePanesForDocument(CDocument*) override {}
  void ClearMapPanes() override {}
  void RefreshPanes(bool, int) override {}
  void UpdatePanesForSelection() override {}
  void ShowMapContextMenu(CWnd* owner, POINT screen) override
  {
    ++menus;
    lastOwner = owner;
    lastScreen = screen;
  }
  int menus = 0;
  CWnd* lastOwner = nullptr;
  POINT lastScreen{0, 0};
};

// Gives the view a real window and puts a recording tool on top of the document's own select tool.
// The log then shows what the view passes on.
class PlotViewToolsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    previousFrame = SetFrameServices(&frame);
    doc.SetPageSize(8500, 11000);
    doc.AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    // The size is passed by hand so that the view works with W by H, whatever client area the
    // window frame leaves.
    view.OnSize(0, W, H);
    view.ZoomToRect(0, 0, 8500, 11000, false, false, nullptr, nullptr);
    tool = new RecordingTool(1234, &log);
    // From here the document holds the tool, and TearDown does not delete it. PopTool hands it
    // back to the caller.
    ASSERT_TRUE(doc.PushTool(tool));
  }
  void TearDown() override
  {
    // The window goes first, while the view is still attached to its document and the recording
    // frame is still in place.
    view.DestroyWindow();
    doc.RemoveView(&view);
    SetFrameServices(previousFrame);
  }
  CPlotDoc doc;
  CPlotView view;
  RecordingFrame frame;
  CFrameServices* previousFrame = nullptr;
  // Not an owner: once the tool is popped and deleted, this pointer must not be used.
  RecordingTool* tool = nullptr;
  std::vector<std::string> log;
};

TEST_F(PlotViewToolsTest, MouseEventsReachTheTopToolWithFlagsAndClientPoints)
{
  lxtest::MouseMove(&view, POINT{10, 20});
  lxtest::Click(&view, POINT{30, 40}, lxtest::kLeft, lxtest::kShift);
  lxtest::DoubleClick(&view, POINT{50, 60});
  // The flags combine MK_LBUTTON (1) and MK_SHIFT (4): 5 on the press, 4 on the release, when the
  // button is already up. The second press of the double click arrives as a double-click message,
  // so it adds no further msg:lbuttondown.
  const std::vector<std::string> expected{
      "move 0 10,20",        "msg:lbuttondown", "down 5 30,40",   "up 4 30,40", "msg:lbuttondown",
      "down 1 50,60",        "up 0 50,60",      "dblclk 50,60",   "up 0 50,60"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(tool->m_currentDocWasMine);
}

TEST_F(PlotViewToolsTest, KeysReachTheToolWithVirtualKeysRepeatsAndModifiers)
{
  lxtest::KeyDown(&view, VK_LEFT, lxtest::kShift);
  lxtest::KeyDown(&view, VK_LEFT, lxtest::kShift, true);
  lxtest::KeyUp(&view, VK_LEFT, lxtest::kShift);
  lxtest::Key(&view, VK_DELETE);
  lxtest::Key(&view, VK_NEXT);
  // 37 is VK_LEFT, 46 VK_DELETE and 34 VK_NEXT. The held key still has a repeat count of 1; what
  // tells it apart is the repeat flag.
  const std::vector<std::string> expected{"keydown 37 x1 shift", "keydown 37 x1 held shift", "keyup 37",
                                          "keydown 46 x1",       "keyup 46",
                                          "keydown 34 x1",       "keyup 34"};
  EXPECT_EQ(log, expected);
}

TEST_F(PlotViewToolsTest, EscEndsTheToolAndTheSelectToolBecomesCurrent)
{
  // The select tool at the bottom and the recording tool above it.
  ASSERT_EQ(doc.GetToolCount(), 2);
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(doc.GetToolCount(), 1);
  EXPECT_EQ(doc.GetCurrentTool()->GetToolId(), TOOL_SELECT);
}

TEST_F(PlotViewToolsTest, EscOnAToolBelowTheTopIsAnInternalErrorAndChangesNothing)
{
  // a tool that is not current must not end itself
  auto* top = new RecordingTool(1235, &log);
  ASSERT_TRUE(doc.PushTool(top));
  CurrentDocScope scope(&doc, &view);
  // The qualified call skips the override and goes straight to the base class. A key sent through
  // the view would reach the top tool instead, so this case has to be made directly.
  LX_EXPECT_THROW(tool->CTool::OnKeyDown(&view, VK_ESCAPE, 1, 0), CUserException);
  // Select tool, first recording tool and top: the refused Esc removed none of them.
  EXPECT_EQ(doc.GetToolCount(), 3);
  EXPECT_EQ(doc.GetCurrentTool(), top);
}

TEST_F(PlotViewToolsTest, CommandsAskTheToolFirstExceptHelp)
{
  const double zoom = view.GetZoom();
  tool->m_stopCommand = 1238;
  view.SendMessage(WM_COMMAND, 1238, 0);  // zoom in a step: stopped by the tool
  EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
  tool->m_stopCommand = 0;
  view.SendMessage(WM_COMMAND, 1238, 0);  // now it runs
  // One step doubles the zoom; the tolerance is relative to the starting zoom.
  EXPECT_NEAR(view.GetZoom(), zoom * 2, zoom * 1e-9);
  // These two must not show up in the tool's log, which therefore ends with just the two zoom
  // entries.
  view.SendMessage(WM_COMMAND, 57670, 0);
  view.SendMessage(WM_COMMAND, 57671, 0);
  const std::vector<std::string> expected{"cmd 1238", "cmd 1238"};
  EXPECT_EQ(log, expected);
}

TEST_F(PlotViewToolsTest, ContextMenuOnlyOnTheSelectToolAndOnlyWhenTheToolAgrees)
{
  lxtest::Click(&view, POINT{70, 80}, lxtest::kRight);
  EXPECT_EQ(frame.menus, 0);  // another tool is current
  // PopTool gives the tool back to the caller, who deletes it. The select tool is then current,
  // and the same click brings up the menu.
  delete doc.PopTool();
  lxtest::Click(&view, POINT{70, 80}, lxtest::kRight);
  ASSERT_EQ(frame.menus, 1);
  EXPECT_EQ(frame.lastOwner, &view);
  // The frame is handed screen coordinates, so the client point is converted before comparing.
  POINT screen{70, 80};
  view.ClientToScreen(&screen);
  EXPECT_EQ(frame.lastScreen.x, screen.x);
  EXPECT_EQ(frame.lastScreen.y, screen.y);
}

TEST_F(PlotViewToolsTest, RightButtonRefusedByTheToolGoesNoFurther)
{
  // the select tool underneath would offer the menu; the top tool keeps it
  tool->m_rightDefault = false;
  lxtest::Click(&view, POINT{70, 80}, lxtest::kRight);
  // Shows that the click did reach the tool, so the missing menu is due to its refusal.
  EXPECT_EQ(log.back(), "rup");
  EXPECT_EQ(frame.menus, 0);
}

TEST_F(PlotViewToolsTest, TheDocumentCursorIsShownAsTheMouseMovesOverTheView)
{
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  doc.SetToolCursor(cross);
  // Starts from another cursor, so that the cross can only come from the mouse move.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  lxtest::MouseMove(&view, POINT{15, 15});
  EXPECT_EQ(GetCursor(), cross);
}

TEST_F(PlotViewToolsTest, FeedbackIsDrawnAfterThePictureOnEveryPaint)
{
  view.Invalidate(FALSE);
  // UpdateWindow paints before it returns, so log and pixels can be checked at once.
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "feedback");
  HDC dc = GetDC(view.m_hWnd);
  // Still red, so the picture was not painted over the feedback.
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  ReleaseDC(view.m_hWnd, dc);
}

TEST_F(PlotViewToolsTest, PickObjectFindsTheTopmostShownObjectUnderTheAperture)
{
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  // two overlapping squares: the later one is on top
  mapview_test::AddFilledArea(list, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}, {1000, 1000}}, 1);
  mapview_test::AddFilledArea(list, {{3000, 3000}, {7000, 3000}, {7000, 7000}, {3000, 7000}, {3000, 3000}}, 2);
  // PickObject takes a device point while the squares are given in logical units.
  auto device = [&](int x, int y) {
    POINT p{x, y};
    view.LogicalToDevice(&p, 1);
    return p;
  };
  CurrentDocScope scope(&doc, &view);
  DisplayObject* lower = list->GetObjectAt(0, false);
  DisplayObject* upper = list->GetObjectAt(1, false);
  // The squares share the area from 3000 to 5000 both ways. (2000, 2000) lies in the first alone,
  // (4000, 4000) in both, and (8000, 9500) in neither.
  EXPECT_EQ(tool->PickObject(&view, device(2000, 2000), false), lower);
  EXPECT_EQ(tool->PickObject(&view, device(4000, 4000), false), upper);
  EXPECT_EQ(tool->PickObject(&view, device(8000, 9500), false), nullptr);
  // A hidden object must not block the pick: the same point now finds the square below.
  upper->m_flags |= DOF_HIDDEN;
  EXPECT_EQ(tool->PickObject(&view, device(4000, 4000), false), lower);
}
}  // namespace
