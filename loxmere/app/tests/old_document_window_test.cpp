// Map documents of the older file families opened through File Open in the
// program's windows: each of the six hand-made files (written by the
// document tests' make_old_docs.py) gives an unmodified document whose map
// window shows the hatch layer's areas; saved and opened again, it has the
// same layers and objects and shows the same picture, texts included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "afx/Controls.h"
#include "core/Globals.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "furniture/PostData.h"
#include "link/WorksheetLinks.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMap.h"
#include "thematic/PostSettings.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/DocumentDialogCommands.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/TempDir.h"
#include "vazudur2/WindowDC.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {
class OldDocumentWindowTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    dir = tempDir.str();
    if (access("/usr/bin/python3", X_OK) != 0)
      GTEST_SKIP() << "no /usr/bin/python3";
    const std::string cmd = "/usr/bin/python3 " + std::string(LX_SOURCE_DIR) +
                            "/loxmere/document/tests/data/make_old_docs.py " + dir + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    g_app.SetRegistryKey("OldDocumentWindowTest");
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    frame.ShowWindow(SW_SHOW);
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    files.m_askSave = [](const char*) { return IDNO; };
    AfxPumpMessages();
  }
  void TearDown() override { files.DiscardAll(); }

  CPlotDoc* Open(const std::string& path)
  {
    files.m_askOpenPath = [path] { return CString(path.c_str()); };
    const size_t before = files.Documents().size();
    frame.SendMessage(WM_COMMAND, 57601);  // File Open
    AfxPumpMessages();
    if (files.Documents().size() != before + 1)
      return nullptr;
    return dynamic_cast<CPlotDoc*>(files.Documents().back());
  }
  // The document's page in its map window, the window's pixels after.
  bool Show(CPlotDoc* doc, std::vector<COLORREF>* pixels) { return Show(doc, pixels, doc->GetPageRect()); }
  // The rectangle (page units) in the window, the window's pixels after.
  bool Show(CPlotDoc* doc, std::vector<COLORREF>* pixels, const RECT& page)
  {
    CPlotView* view = ViewOf(doc);
    if (!view)
      return false;
    view->ZoomToRect(page.left, page.top, page.right, page.bottom, false, false, nullptr, nullptr);
    AfxPumpMessages();
    view->RedrawAll();
    if (!UpdateWindow(view->m_hWnd))
      return false;
    RECT c;
    view->GetClientRect(&c);
    pixels->assign(static_cast<size_t>(c.right) * static_cast<size_t>(c.bottom), 0);
    HDC dc = GetDC(view->m_hWnd);
    for (int y = 0; y < c.bottom; ++y)
      for (int x = 0; x < c.right; ++x)
        (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(c.right) + static_cast<size_t>(x)] = GetPixel(dc, x, y);
    ReleaseDC(view->m_hWnd, dc);
    return c.right > 0 && c.bottom > 0;
  }
  CPlotView* ViewOf(CPlotDoc* doc)
  {
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    return view && view->IsKindOf(RUNTIME_CLASS(CPlotView)) ? static_cast<CPlotView*>(view) : nullptr;
  }

  lxtest::TempDir tempDir{"lxolddocwin"};
  std::string dir;
  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CMainFrame frame;
};

TEST_P(OldDocumentWindowTest, FileOpenShowsTheHatchAreasAndSaveAndReopenGiveTheSameMap)
{
  const int version = GetParam();
  const std::string path = dir + "/old" + std::to_string(version) + ".vkm";
  CPlotDoc* doc = Open(path);
  ASSERT_NE(doc, nullptr) << "the file did not open";
  EXPECT_FALSE(doc->IsModified());
  std::vector<COLORREF> shown;
  ASSERT_TRUE(Show(doc, &shown));
  CPlotView* view = ViewOf(doc);

  // The first layer is the hatch map; each of its areas shows its fill in
  // the window, a quarter into its first ring (the older directory family
  // puts a point object at an area's middle).
  PlotLayer* hatch = doc->m_layers.GetFirstLayer();
  ASSERT_NE(hatch, nullptr);
  RECT client;
  view->GetClientRect(&client);
  int areas = 0, filled = 0;
  for (POSITION pos = hatch->GetDisplayList()->GetHeadPosition(); pos;) {
    DisplayObject* obj = hatch->GetDisplayList()->GetNextObject(pos);
    if (obj->m_kind != DOK_AREA)
      continue;
    auto* area = static_cast<DL_Area*>(obj);
    GPOINT* v = nullptr;
    area->GetVertices(&v);
    const int ring = area->m_nRings > 1 && area->m_pRingCounts ? area->m_pRingCounts[0] : area->m_nVertices;
    double l = v[0].x, r = v[0].x, t = v[0].y, b = v[0].y;
    for (int i = 1; i < ring; ++i)
      l = std::min(l, v[i].x), r = std::max(r, v[i].x), t = std::min(t, v[i].y), b = std::max(b, v[i].y);
    POINT c{static_cast<LONG>(l + (r - l) / 4), static_cast<LONG>(t + (b - t) / 4)};
    view->LogicalToDevice(&c, 1);
    ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.x < client.right && c.y < client.bottom) << c.x << "," << c.y;
    ++areas;
    const COLORREF px = shown[static_cast<size_t>(c.y) * static_cast<size_t>(client.right) + static_cast<size_t>(c.x)];
    filled += px == area->m_fill.fgColor || px == area->m_fill.bgColor;
  }
  EXPECT_GT(areas, 0);
  EXPECT_EQ(filled, areas) << "every hatch area shows its fill";
  SaveWindowShot(view, (dir + "/old" + std::to_string(version) + ".png").c_str());

  // Saved, closed and opened again: the same layers and objects, and the
  // same picture in its window.
  std::vector<std::pair<std::string, int>> layers;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* l = doc->m_layers.GetNextLayer(pos);
    layers.emplace_back(l->GetName().c_str(), static_cast<int>(l->GetDisplayList()->GetCount()));
  }
  const std::string saved = dir + "/saved" + std::to_string(version) + ".vkm";
  ASSERT_TRUE(files.FileSaveAs(doc, saved.c_str()));
  ASSERT_TRUE(files.CloseDocument(doc));
  CPlotDoc* reopened = Open(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->IsModified());
  std::vector<std::pair<std::string, int>> again;
  for (POSITION pos = reopened->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* l = reopened->m_layers.GetNextLayer(pos);
    again.emplace_back(l->GetName().c_str(), static_cast<int>(l->GetDisplayList()->GetCount()));
  }
  EXPECT_EQ(again, layers);
  std::vector<COLORREF> reshown;
  ASSERT_TRUE(Show(reopened, &reshown));
  ASSERT_EQ(reshown.size(), shown.size());
  // Texts included: the reopened document measures its labels of a face
  // other than the first (the directory family's "Courier New") with its
  // own font table.
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    differing += shown[i] != reshown[i];
  EXPECT_EQ(differing, 0u) << "the reopened map looks as the converted one";
}

// The thematic layers of the older files (themes<version>.vkm, with their
// data file beside them under a path of the older machine): in the program
// with its map types, data links and posted data, and the worksheet engine.
class OldThemesWindowTest : public OldDocumentWindowTest {
 protected:
  static void SetUpTestSuite()
  {
    AfxEnsureWindowSystem();
    VKSetProgramFolder(LX_ENGINE_FOLDER);
    WksStartupParams p;
    p.engineFileName = LX_ENGINE_FILE;
    started = WksStartup(p) != nullptr;
  }
  static void TearDownTestSuite()
  {
    if (started)
      WksShutdown(g_wks.instance);
    started = false;
  }
  void SetUp() override
  {
    ASSERT_TRUE(started) << "no worksheet engine";
    OldDocumentWindowTest::SetUp();
    InstallLinkServices();
    InstallMapTypes();
    InstallPostedData();
  }
  static bool started;
};
bool OldThemesWindowTest::started = false;

// The device rectangle of a page rectangle of the older files (thousandths
// of an inch), and the pixels of a colour in it.
RECT DeviceRect(CPlotView* view, double left, double top, double right, double bottom)
{
  const double s = g_logPerInch / 1000.0;
  RECT r{static_cast<LONG>(left * s), static_cast<LONG>(top * s), static_cast<LONG>(right * s),
         static_cast<LONG>(bottom * s)};
  view->LogicalToDevice(&r);
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

int CountColor(const std::vector<COLORREF>& pixels, int width, const RECT& r, COLORREF color)
{
  int n = 0;
  const int height = static_cast<int>(pixels.size()) / width;
  for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
    for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
      n += pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] == color;
  return n;
}

int CountDiffering(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int width, const RECT& r)
{
  int n = 0;
  const int height = static_cast<int>(a.size()) / width;
  for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
    for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      n += a[i] != b[i];
    }
  return n;
}

// The fixture's layout: layer k's row starts at -3500 + 1400 k; square i
// spans -2400 + 1200 i to 600 further; the pins stand 300 below the row's
// top at -2000 + 1500 i.
double RowTop(int k) { return -3500 + 1400.0 * k; }
double SquareLeft(int i) { return -2400 + 1200.0 * i; }

TEST_P(OldThemesWindowTest, ThematicLayersShowTheirMaps)
{
  const int version = GetParam();
  const bool familyA = version < 10000;
  const std::uint64_t prismsBefore = GetPrismRenderCount();
  CPlotDoc* doc = Open(dir + "/themes" + std::to_string(version) + ".vkm");
  ASSERT_NE(doc, nullptr) << "the file did not open";
  EXPECT_FALSE(doc->IsModified());
  std::vector<PlotLayer*> layers;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    layers.push_back(doc->m_layers.GetNextLayer(pos));
  ASSERT_EQ(layers.size(), 5u);
  // Each rebuilt from the data file found beside the document.
  const int types[5] = {MAP_DENSITY, MAP_BAR, MAP_SYMBOL, MAP_PRISM, familyA ? MAP_BASE : MAP_PIN};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(layers[k]->GetMapType(), types[k]) << k;
    ASSERT_NE(layers[k]->GetLinkedWorksheet(), nullptr) << k;
    EXPECT_EQ(std::string(layers[k]->m_dataPath), dir + "/themes.dat") << k;
  }
  std::vector<COLORREF> shown;
  ASSERT_TRUE(Show(doc, &shown));
  CPlotView* view = ViewOf(doc);
  SaveWindowShot(view, (dir + "/themes" + std::to_string(version) + ".png").c_str());
  RECT client;
  view->GetClientRect(&client);
  const int w = client.right;
  auto square = [&](int k, int i) {
    return DeviceRect(view, SquareLeft(i) + 20, RowTop(k) + 20, SquareLeft(i) + 580, RowTop(k) + 580);
  };
  // The values of column 1 rise from A1 (10) to A4 (40), those of column 2
  // fall: more dots, higher first bars, lower second bars, larger symbols.
  const COLORREF dots = 0x0000FF, firstBar = 0xFF0000, secondBar = 0x00C000, symbol = 0x00A000;
  EXPECT_GT(CountColor(shown, w, square(0, 0), dots), 0);
  EXPECT_GT(CountColor(shown, w, square(0, 3), dots), CountColor(shown, w, square(0, 0), dots));
  EXPECT_GT(CountColor(shown, w, square(1, 3), firstBar), CountColor(shown, w, square(1, 0), firstBar));
  EXPECT_GT(CountColor(shown, w, square(1, 0), secondBar), CountColor(shown, w, square(1, 3), secondBar));
  EXPECT_GT(CountColor(shown, w, square(2, 0), symbol), 0);
  EXPECT_GT(CountColor(shown, w, square(2, 3), symbol), CountColor(shown, w, square(2, 0), symbol));
  // The prisms are drawn in their view instead of the grey areas, with
  // black edges.
  EXPECT_GT(GetPrismRenderCount(), prismsBefore);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(CountColor(shown, w, square(3, i), 0xC0C0C0), 0) << i;
  EXPECT_GT(CountColor(shown, w, DeviceRect(view, -2400, RowTop(3) - 1000, 1800, RowTop(3) + 700), 0), 100);
  // The grey areas of the other maps stay.
  EXPECT_GT(CountColor(shown, w, square(1, 2), 0xC0C0C0), 0);

  // The pins of the stream family get SID labels of column 3.
  std::vector<std::string> labels;
  for (POSITION pos = layers[4]->GetDisplayList()->GetHeadPosition(); pos;) {
    DisplayObject* o = layers[4]->GetDisplayList()->GetNextObject(pos);
    if (o->m_kind != DOK_POINT)
      continue;
    const DL_Text* sid = o->GetSIDLabel();
    labels.push_back(sid ? static_cast<const char*>(sid->m_text) : "");
    if (sid) {
      RECT r = sid->m_bounds;
      view->LogicalToDevice(&r);
      const RECT d{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                   std::max(r.top, r.bottom)};
      EXPECT_LT(CountColor(shown, w, d, 0xFFFFFF), (d.right - d.left) * (d.bottom - d.top)) << labels.back();
    }
  }
  const std::vector<std::string> expected =
      familyA ? std::vector<std::string>{"", "", ""} : std::vector<std::string>{"Alpha", "Beta", "Gamma"};
  EXPECT_EQ(labels, expected);

  // The posted data of the pins shows below them (the row of pins drawn
  // larger): without it the picture there is another.
  const double sc = g_logPerInch / 1000.0;
  std::vector<COLORREF> posted, unposted;
  auto showPins = [&](std::vector<COLORREF>* pixels) {
    return Show(doc, pixels, RECT{static_cast<LONG>(-2600 * sc), static_cast<LONG>((RowTop(4) - 200) * sc),
                                  static_cast<LONG>(1600 * sc), static_cast<LONG>((RowTop(4) + 1000) * sc)});
  };
  ASSERT_TRUE(showPins(&posted));
  PostSettings*& post = *layers[4]->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  PostSettings* kept = post;
  post = nullptr;
  ASSERT_TRUE(showPins(&unposted));
  post = kept;
  for (int i = 0; i < 3; ++i) {
    const double x = -2000 + 1500.0 * i, y = RowTop(4) + 300;
    EXPECT_GT(CountDiffering(posted, unposted, w, DeviceRect(view, x - 400, y, x + 400, y + 500)), 20) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(SixVersions, OldThemesWindowTest, ::testing::Values(791, 2352, 4135, 10640, 10641, 16697));

INSTANTIATE_TEST_SUITE_P(SixVersions, OldDocumentWindowTest, ::testing::Values(791, 2352, 4135, 10640, 10641, 16697));

long g_gaugeNow = 0;
// A clock that moves on 200 ms at every look: each step of a gauge shows.
long AdvancingClock() { return g_gaugeNow += 200; }

// Opening shows the status bar's gauge with a line per layer; Esc asks with
// dialog 507: Abort ends the open with no document and no further message,
// Continue opens it.
TEST_F(OldDocumentWindowTest, OpeningShowsEachLayerInTheGaugeAndEscCancels)
{
  lxtest::RecordingUi messages;
  IMessageUi* oldUi = SetMessageUi(&messages);
  GaugeClock oldClock = SetGaugeClock(AdvancingClock);
  static std::vector<std::string> shown;
  shown.clear();
  InterruptPoll oldPoll = SetInterruptPoll([] {
    CMapStatusBar* bar = GetMapStatusBar();
    const std::string text = bar ? static_cast<const char*>(bar->GetPaneText(0)) : "";
    if (shown.empty() || shown.back() != text)
      shown.push_back(text);
    return false;
  });
  const std::string path = dir + "/old10640.vkm";
  CPlotDoc* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"Loading layer: Counties", "Loading layer: Pies"}));
  EXPECT_TRUE(messages.dialogs.empty());
  ASSERT_TRUE(files.CloseDocument(doc));

  // Esc through the program's held input and its poll.
  CHeldInputQueue held;
  COperationInputQueue* oldQueue = SetOperationInputQueue(&held);
  SetInterruptPoll(PollActiveViewInterrupt);
  CWnd* oldMain = g_app.m_pMainWnd;
  g_app.m_pMainWnd = &frame;
  for (const int answer : {IDCANCEL, IDOK}) {  // Abort, Continue
    SCOPED_TRACE(answer);
    UINT asked = 0;
    AfxQueueModalAction([&asked, answer](CWnd* w) {
      auto* dlg = static_cast<CDialog*>(w);
      asked = dlg->m_nIDTemplate;
      dlg->EndDialog(answer);
    });
    lxtest::PostKey(&frame, VK_ESCAPE);
    messages.dialogs.clear();
    const size_t before = files.Documents().size();
    CPlotDoc* opened = Open(path);
    EXPECT_EQ(asked, 507u);
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_TRUE(messages.dialogs.empty()) << messages.dialogs.front().text;
    if (answer == IDCANCEL) {
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(files.Documents().size(), before) << "no half document";
    } else {
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->m_layers.GetCount(), 2);
      EXPECT_FALSE(opened->IsModified());
    }
  }
  g_app.m_pMainWnd = oldMain;
  SetOperationInputQueue(oldQueue);
  SetInterruptPoll(oldPoll);
  SetGaugeClock(oldClock);
  SetMessageUi(oldUi);
}

// The Edit menu's "Paste Documents..." in the program's windows: with two
// older documents open, the second one's window pastes the first.
TEST_F(OldDocumentWindowTest, PasteDocumentsFromTheEditMenuPastesTheOtherOpenDocument)
{
  ASSERT_TRUE(RegisterProgramMenus());
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(100));
  bool listed = false;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    CString text;
    menu.GetMenuString(i, text, MF_BYPOSITION);
    if (text != "&Edit")
      continue;
    CMenu* edit = menu.GetSubMenu(static_cast<int>(i));
    for (UINT k = 0; edit && k < edit->GetMenuItemCount(); ++k)
      listed = listed || edit->GetMenuItemID(static_cast<int>(k)) == 1323u;
  }
  EXPECT_TRUE(listed) << "Paste Documents on the Edit menu";

  InstallDocumentDialogCommands();
  CPlotDoc* first = Open(dir + "/old10640.vkm");
  CPlotDoc* second = Open(dir + "/old16697.vkm");
  ASSERT_TRUE(first && second);
  const int before = static_cast<int>(second->m_layers.GetCount());
  int offered = 0;
  AfxQueueModalAction([&](CWnd* w) {
    auto* list = static_cast<CListBox*>(w->GetDlgItem(101));
    offered = list->GetCount();
    list->SetSel(0, TRUE);
    w->CheckDlgButton(102, 0);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ViewOf(second)->SendMessage(WM_COMMAND, MAKEWPARAM(1323, 0), 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(static_cast<int>(second->m_layers.GetCount()), before + static_cast<int>(first->m_layers.GetCount()));
  EXPECT_TRUE(second->IsModified());
  EXPECT_FALSE(first->IsModified()) << "the source is left alone";
}

}  // namespace
