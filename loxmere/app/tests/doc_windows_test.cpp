// Document windows: New and Open through the file commands give a map
// frame with a map view on the document in the main frame's MDI area, and
// closing the document closes its window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/tests/DrawingSupport.h"
#include "app/tests/main_frame_support.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "vazudur2/WindowDC.h"
#include "testsupport/TempDir.h"

namespace {
// Each test gets its own main frame, file commands and template, joined the way the program uses
// them: a command sent to the frame reaches files, and files opens its windows in the frame. The
// member order matters, because files takes the address of tmpl and is destroyed before it, and
// the frame goes first of the three.
class DocWindowsTest : public ::testing::Test {
 protected:
  // The window system has to be up before the frame is loaded, and the registry path has to be set
  // before the application chooses its key, so that settings land in this test's folder. A failed
  // LoadFrame ends the set-up and the test body does not run.
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    dir = tempDir.str();
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    g_app.SetRegistryKey("DocWindowsTest");
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    frame.ShowWindow(SW_SHOW);
    // The link is needed in both directions: this one carries the frame's menu commands to files,
    // the next tells files where to open document windows.
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    // A default reply of No lets a modified document close without a real dialog, which would wait
    // for a user. Tests that care about the question replace it.
    files.m_askSave = [](const char*) { return IDNO; };
    AfxPumpMessages();
  }
  void TearDown() override
  {
    // The documents and their windows go while the frame still exists, since the members are
    // destroyed only after TearDown.
    files.DiscardAll();
    std::remove((dir + "/registry").c_str());
    std::remove((dir + "/one.vkm").c_str());
  }
  // The only document window, its map view and the view's document.
  CPlotView* OnlyView()
  {
    EXPECT_EQ(frame.m_children.size(), 1u);
    // ASSERT cannot be used in a function that returns a value, so the count is tested again
    // before indexing. Callers get null on failure and assert on it themselves.
    if (frame.m_children.size() != 1)
      return nullptr;
    CMDIChildWnd* child = frame.m_children[0];
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CPlotFrame)));
    CView* view = child->GetActiveView();
    EXPECT_TRUE(view && view->IsKindOf(RUNTIME_CLASS(CPlotView)));
    // EXPECT does not stop the function, so the class is checked once more before the cast.
    return view && view->IsKindOf(RUNTIME_CLASS(CPlotView)) ? static_cast<CPlotView*>(view) : nullptr;
  }

  lxtest::TempDir tempDir{"lxdocwin"};

  std::string dir;
  // Unlike the templates in the document tests, this one names a frame and a view class, which is
  // what gives each document a window.
  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CMainFrame frame;
};

// GetNextView moves pos on by reference and leaves it null after the last view, which ends the
// loop; the view it returns is not needed.
int ViewsOf(CDocument* doc)
{
  int n = 0;
  for (POSITION pos = doc->GetFirstViewPosition(); pos; doc->GetNextView(pos))
    ++n;
  return n;
}
}  // namespace

TEST_F(DocWindowsTest, NewGivesOneMapWindowOnTheNewDocument)
{
  // Sent as a command to the frame and not called on files, so the link made in SetUp is tested as
  // well.
  frame.SendMessage(WM_COMMAND, 57600);  // New
  ASSERT_EQ(files.Documents().size(), 1u);
  CDocument* doc = files.Documents()[0];
  EXPECT_STREQ(doc->GetTitle(), "Map1");
  CPlotView* view = OnlyView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(ViewsOf(doc), 1);
  EXPECT_TRUE(CWnd::IsWindow(view->m_hWnd));
  // The same window and view must be found by every route: from the MDI area, from the frame, from
  // the file commands and from the document's own frame.
  EXPECT_EQ(frame.MDIGetActive(), frame.m_children[0]);
  EXPECT_EQ(frame.GetActiveView(), view);
  EXPECT_EQ(files.GetDocumentView(doc), view);
  auto* plotFrame = static_cast<CPlotFrame*>(frame.m_children[0]);
  EXPECT_EQ(plotFrame->GetPlotView(), view);
  // The view fills the frame's client area (less the rulers when shown).
  RECT client, inFrame;
  plotFrame->GetClientRect(&client);
  view->GetClientRect(&inFrame);
  EXPECT_GT(inFrame.right, 0);
  EXPECT_LE(inFrame.right, client.right);
  EXPECT_LE(inFrame.bottom, client.bottom);
  // A resized frame lays its view out again.
  plotFrame->SendMessage(WM_SIZE, 0, MAKELPARAM(300, 200));
  const RECT& laid = plotFrame->GetLayout().view;
  // With rulers shown the 300 by 200 client area leaves 280 by 180 for the view, and without them
  // the whole of it.
  const int ruler = view->m_rulersShown ? 20 : 0;
  EXPECT_EQ(laid.right, 300 - ruler);
  EXPECT_EQ(laid.bottom, 200 - ruler);
  RECT window;
  view->GetWindowRect(&window);
  // The width and height of the window are compared with right and bottom of the layout, so the
  // layout's rectangle has to carry the view's size in these two.
  EXPECT_EQ(window.right - window.left, laid.right);
  EXPECT_EQ(window.bottom - window.top, laid.bottom);
  // the view's own scroll bars stand beside its client area
  view->GetClientRect(&inFrame);
  // A vertical bar takes its room from the width and a horizontal one from the height. The client
  // area must be smaller than the window in exactly the direction whose bar is shown, and equal to
  // it otherwise.
  EXPECT_EQ(inFrame.right < window.right - window.left, bool(view->IsScrollBarShown(SB_VERT)));
  EXPECT_EQ(inFrame.bottom < window.bottom - window.top, bool(view->IsScrollBarShown(SB_HORZ)));

  frame.SendMessage(WM_COMMAND, 57600);  // a second New: a second window
  EXPECT_EQ(frame.m_children.size(), 2u);
  ASSERT_EQ(files.Documents().size(), 2u);
  EXPECT_STREQ(files.Documents()[1]->GetTitle(), "Map2");
  frame.SendMessage(WM_COMMAND, 1007);  // Close All
  EXPECT_TRUE(frame.m_children.empty());
  EXPECT_EQ(frame.MDIGetActive(), nullptr);
}

TEST_F(DocWindowsTest, ClosingTheDocumentClosesItsWindow)
{
  frame.SendMessage(WM_COMMAND, 57600);
  frame.SendMessage(WM_COMMAND, 57600);
  ASSERT_EQ(frame.m_children.size(), 2u);
  CDocument* first = files.Documents()[0];
  // Fetched before anything closes, because closing the first document moves the second to index 0
  // of the list.
  CMDIChildWnd* second = files.GetDocumentFrame(files.Documents()[1]);
  ASSERT_TRUE(files.CloseDocument(first));
  ASSERT_EQ(frame.m_children.size(), 1u);
  EXPECT_EQ(frame.m_children[0], second);
  EXPECT_EQ(frame.MDIGetActive(), second);
  // The document is closed by now, so the pointer serves only as a key to look up and must not be
  // followed.
  EXPECT_EQ(files.GetDocumentFrame(first), nullptr);
  // Close works on the active window, which the check above has shown to be the second one.
  frame.SendMessage(WM_COMMAND, 57602);  // Close (the remaining one)
  EXPECT_TRUE(frame.m_children.empty());
  EXPECT_TRUE(files.Documents().empty());
}

TEST_F(DocWindowsTest, OpenedDocumentShowsItsAreaInTheWindow)
{
  // A document of one area covering its page, saved and closed.
  const COLORREF fill = RGB(0, 200, 90);  // the area colour of number 0
  std::string path = dir + "/one.vkm";
  {
    auto* doc = static_cast<CPlotDoc*>(files.FileNew());
    ASSERT_NE(doc, nullptr);
    RECT page = doc->GetPageRect();
    const double l = page.left, r = page.right, t = page.top, b = page.bottom;
    // The ring has five points because the last repeats the first to close it. It follows the
    // page's edges, so the whole page should show the fill.
    mapview_test::AddFilledArea(doc->GetActiveLayer()->GetDisplayList(), {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}}, 0);
    ASSERT_TRUE(files.FileSaveAs(doc, path.c_str()));
    // Closing matters here: were the document still open, the Open command would hand back the
    // same object and nothing would be read from the file.
    ASSERT_TRUE(files.CloseDocument(doc));
    ASSERT_TRUE(frame.m_children.empty());
  }
  // Stands in for the file dialog, so the Open command below runs without a user.
  files.m_askOpenPath = [&] { return CString(path.c_str()); };
  frame.SendMessage(WM_COMMAND, 57601);  // Open
  ASSERT_EQ(files.Documents().size(), 1u);
  CDocument* doc = files.Documents()[0];
  EXPECT_STREQ(doc->GetTitle(), "one.vkm");
  CPlotView* view = OnlyView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), doc);
  AfxPumpMessages();
  // The pixels are read straight from the window, so the drawing has to be finished first.
  // RedrawAll asks for it afresh and UpdateWindow makes the paint happen now and not at some later
  // message.
  view->RedrawAll();
  ASSERT_TRUE(UpdateWindow(view->m_hWnd));
  RECT c;
  view->GetClientRect(&c);
  ASSERT_GT(c.right, 0);
  ASSERT_GT(c.bottom, 0);
  HDC dc = GetDC(view->m_hWnd);
  int coloured = 0;
  // Looks at every fourth pixel in both directions, one in sixteen. A client area of 400 by 300
  // gives 100 * 75 = 7500 samples. More than 20 of them must have the exact fill colour, a low
  // bound that leaves room for margins and for a page shown small.
  for (int y = 0; y < c.bottom; y += 4)
    for (int x = 0; x < c.right; x += 4)
      coloured += GetPixel(dc, x, y) == fill;
  ReleaseDC(view->m_hWnd, dc);
  EXPECT_GT(coloured, 20) << c.right << "x" << c.bottom;

  // Opening it again gives the same document and no second window.
  EXPECT_EQ(files.OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(frame.m_children.size(), 1u);
  frame.SendMessage(WM_COMMAND, 57602);
  EXPECT_TRUE(frame.m_children.empty());
}

TEST_F(DocWindowsTest, CloseAndSaveWorkOnTheActiveWindowsDocument)
{
  frame.SendMessage(WM_COMMAND, 57600);
  frame.SendMessage(WM_COMMAND, 57600);
  ASSERT_EQ(files.Documents().size(), 2u);
  CDocument* first = files.Documents()[0];
  CDocument* second = files.Documents()[1];
  // The older document is made active on purpose, so a command that simply took the newest one
  // would fail the checks below.
  files.GetDocumentFrame(first)->MDIActivate();
  EXPECT_EQ(frame.GetActiveDocument(), first);
  std::string path = dir + "/one.vkm";
  files.m_askSavePath = [&](const char*) { return CString(path.c_str()); };
  // The document has no path yet, so Save has to ask for one and gets it from the function set
  // above.
  frame.SendMessage(WM_COMMAND, 57603);  // Save: the active one
  EXPECT_STREQ(first->GetPathName(), path.c_str());
  EXPECT_TRUE(second->GetPathName().IsEmpty());
  frame.SendMessage(WM_COMMAND, 57602);  // Close: the active one
  ASSERT_EQ(files.Documents().size(), 1u);
  EXPECT_EQ(files.Documents()[0], second);
  EXPECT_EQ(frame.GetActiveDocument(), second);
}

TEST_F(DocWindowsTest, TheWindowsCloseButtonClosesTheDocument)
{
  frame.SendMessage(WM_COMMAND, 57600);
  frame.SendMessage(WM_COMMAND, 57600);
  ASSERT_EQ(files.Documents().size(), 2u);
  CDocument* first = files.Documents()[0];
  CDocument* second = files.Documents()[1];
  // Only a changed document leads to the question, and the first half of the test depends on it
  // being asked.
  first->SetModifiedFlag(true);
  int questions = 0;
  files.m_askSave = [&](const char*) {
    ++questions;
    return IDCANCEL;
  };
  CMDIChildWnd* window = files.GetDocumentFrame(first);
  window->SendMessage(WM_CLOSE);  // cancelled: document and window stay
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(files.Documents().size(), 2u);
  EXPECT_EQ(frame.m_children.size(), 2u);
  EXPECT_TRUE(CWnd::IsWindow(window->m_hWnd));
  // The mark is still set after the cancelled attempt, so the second close asks again and now gets
  // No.
  files.m_askSave = [](const char*) { return IDNO; };
  window->SendMessage(WM_CLOSE);
  ASSERT_EQ(files.Documents().size(), 1u);
  EXPECT_EQ(files.Documents()[0], second);
  ASSERT_EQ(frame.m_children.size(), 1u);
  EXPECT_EQ(frame.m_children[0], files.GetDocumentFrame(second));
  AfxPumpMessages();
  frame.SendMessage(WM_COMMAND, 57600);  // the closed window's objects go now
  EXPECT_EQ(frame.m_children.size(), 2u);
}

TEST_F(DocWindowsTest, AMapWindowsKeysRunTheMapCommandsAndTheFramesKeysStillWork)
{
  ASSERT_TRUE(RegisterProgramMenus());
  ASSERT_TRUE(frame.LoadAccelTable(100));
  frame.SendMessage(WM_COMMAND, 57600);  // New
  CPlotView* view = OnlyView();
  ASSERT_NE(view, nullptr);
  AfxPumpMessages();  // the first fit
  view->SetFocus();
  AfxPumpMessages();
  // All expected zooms are multiples of this first fit, so the test does not depend on the window
  // or page size.
  const double fitted = view->GetZoom();
  ASSERT_GT(fitted, 0.0);

  // The rows run in order on one view. Each zoom doubles or halves the current value, and the
  // Ctrl+E row after it returns to the fit: f, 2f, f, f/2, f, 2f, f. Without those rows the
  // factors would build up, and the minus key after the first plus would give 1.0 and not 0.5.
  struct Case {
    const char* name;
    UINT key;
    bool shift;
    double factor;  // of the fitted zoom afterwards
  } cases[] = {
      {"Ctrl and the keypad plus zoom in", VK_ADD, false, 2.0},
      {"Ctrl+E shows the page again", 'E', false, 1.0},
      {"Ctrl and the minus key zoom out", VK_SUBTRACT, false, 0.5},
      {"Ctrl+E once more", 'E', false, 1.0},
      {"Ctrl and the plus/equals key zoom in", VK_OEM_PLUS, false, 2.0},
      {"Ctrl+E again", 'E', false, 1.0},
  };
  for (const Case& c : cases) {
    BCGPTypeKey(view, c.key, TRUE, c.shift);
    AfxPumpMessages();
    // The tolerance is relative to the fit, one part in 10^9, and so covers rounding only.
    EXPECT_NEAR(view->GetZoom(), fitted * c.factor, fitted * 1e-9) << c.name;
  }

  // the main frame's own keys reach it through a document window: Ctrl+N
  BCGPTypeKey(view, 'N', TRUE, FALSE);
  AfxPumpMessages();
  EXPECT_EQ(files.Documents().size(), 2u);
}

namespace {
// The sizes of the docked panes as the frame shows them.
struct PaneSizes {
  SIZE layer, inspector, objects;
  // SIZE has no comparison of its own, so both members of each pane's size are compared here;
  // EXPECT_EQ needs this operator.
  bool operator==(const PaneSizes& o) const
  {
    auto same = [](SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; };
    return same(layer, o.layer) && same(inspector, o.inspector) && same(objects, o.objects);
  }
};
// Lets gtest print the sizes in words when a comparison fails.
std::ostream& operator<<(std::ostream& out, const PaneSizes& p)
{
  return out << "layer " << p.layer.cx << "x" << p.layer.cy << ", inspector " << p.inspector.cx << "x"
             << p.inspector.cy << ", objects " << p.objects.cx << "x" << p.objects.cy;
}
// Pending messages are handled first, so a layout still waiting in the queue is done before
// measuring. Window rectangles are in screen coordinates, so only the differences of their edges
// are used.
PaneSizes ReadPaneSizes(CMainFrame& frame)
{
  AfxPumpMessages();
  auto size = [&](int pane) {
    RECT r;
    frame.Pane(pane).GetWindowRect(&r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  return PaneSizes{size(PaneLayer), size(PanePI), size(PaneObject)};
}
}  // namespace

// A second map window: the panes keep the sizes of the layout while
// documents are opened, switched and closed.
TEST_F(DocWindowsTest, OpeningSwitchingAndClosingWindowsKeepsThePaneSizes)
{
  ShowMainWindow(&frame, SW_SHOWDEFAULT);
  // The reference for the whole test: each later step must give exactly these sizes.
  const PaneSizes laid = ReadPaneSizes(frame);
  // the layout's own sizes: the panes' first widths and the managers' height
  EXPECT_EQ(laid.layer.cx, GetMainPaneInfo(PaneLayer).width) << laid;
  EXPECT_EQ(laid.inspector.cx, GetMainPaneInfo(PanePI).width) << laid;
  // The inspector has to be more than one and a half times as high as the layer pane: over 300
  // when that one is 200.
  EXPECT_GT(laid.inspector.cy, 3 * laid.layer.cy / 2) << laid;
  // the layout as stored at the end of a run, read back by the next one
  ASSERT_TRUE(frame.SaveState("DocWindowsLayout"));
  // Read back under the name it was just stored under, into the same frame, so any change of size
  // comes from storing and loading.
  ASSERT_TRUE(frame.LoadState("DocWindowsLayout"));
  EXPECT_EQ(ReadPaneSizes(frame), laid);

  frame.SendMessage(WM_COMMAND, 57600);  // Map1
  EXPECT_EQ(ReadPaneSizes(frame), laid) << "one window";
  frame.SendMessage(WM_COMMAND, 57600);  // Map2, beside it
  ASSERT_EQ(frame.m_children.size(), 2u);
  EXPECT_EQ(ReadPaneSizes(frame), laid) << "two windows";
  files.GetDocumentFrame(files.Documents()[0])->MDIActivate();
  EXPECT_EQ(frame.GetActiveDocument(), files.Documents()[0]);
  EXPECT_EQ(ReadPaneSizes(frame), laid) << "back to the first";
  // The later document is closed first, so index 0 still means the same document in the next step.
  ASSERT_TRUE(files.CloseDocument(files.Documents()[1]));
  EXPECT_EQ(ReadPaneSizes(frame), laid) << "one closed";
  ASSERT_TRUE(files.CloseDocument(files.Documents()[0]));
  EXPECT_EQ(ReadPaneSizes(frame), laid) << "none left";
}

// The document tabs follow their documents' titles: Save As names the tab.
TEST_F(DocWindowsTest, TheTabsShowTheDocumentsTitlesAfterSaveAs)
{
  ShowMainWindow(&frame, SW_SHOWDEFAULT);
  frame.EnableMDITabs(TRUE);
  frame.SendMessage(WM_COMMAND, 57600);
  frame.SendMessage(WM_COMMAND, 57600);
  ASSERT_EQ(files.Documents().size(), 2u);
  AfxPumpMessages();
  EXPECT_EQ(frame.GetMDITabLabels(), (std::vector<CString>{"Map1", "Map2"}));
  CDocument* first = files.Documents()[0];
  // Save As works on the active document and the frame's caption is checked for its name, so the
  // first one is activated beforehand.
  files.GetDocumentFrame(first)->MDIActivate();
  const std::string path = dir + "/counties.vkm";
  files.m_askSavePath = [&](const char*) { return CString(path.c_str()); };
  frame.SendMessage(WM_COMMAND, 57604);  // Save As
  EXPECT_STREQ(first->GetPathName(), path.c_str());
  AfxPumpMessages();
  // The label changes in place: the renamed tab keeps its position before Map2.
  EXPECT_EQ(frame.GetMDITabLabels(), (std::vector<CString>{"counties.vkm", "Map2"}));
  CString title;
  frame.GetWindowText(title);
  EXPECT_NE(title.str().find("counties.vkm"), std::string::npos) << title.str();
  EXPECT_TRUE(SaveWindowShot(&frame, lxtest::ShotPath("two-tabs-after-save-as.png").c_str()));
  // TearDown removes only the registry file and one.vkm by name, so this test clears its own file
  // away.
  std::remove(path.c_str());
}
