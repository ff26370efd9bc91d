// Map documents of the older file families opened through File Open in the
// program's windows: each of the six hand-made files (written by the
// document tests' make_old_docs.py) gives an unmodified document whose map
// window shows the hatch layer's areas; saved and opened again, it has the
// same layers and objects and shows the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/DocumentDialogCommands.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "testsupport/TempDir.h"
#include "vazudur2/WindowDC.h"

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
  bool Show(CPlotDoc* doc, std::vector<COLORREF>* pixels)
  {
    CPlotView* view = ViewOf(doc);
    if (!view)
      return false;
    const RECT page = doc->GetPageRect();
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
  // Texts are left out: a reopened document measures the labels of a face
  // other than the first (the directory family's "Courier New") anew.
  RECT c;
  ViewOf(reopened)->GetClientRect(&c);
  std::vector<bool> text(shown.size(), false);
  for (POSITION lp = reopened->m_layers.GetHeadPosition(); lp;) {
    CDisplayList* list = reopened->m_layers.GetNextLayer(lp)->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* obj = list->GetNextObject(p);
      if (!dynamic_cast<DL_Text*>(obj))
        continue;
      RECT r = obj->m_bounds;
      ViewOf(reopened)->LogicalToDevice(&r);
      for (LONG y = std::max<LONG>(0, std::min(r.top, r.bottom) - 3); y < std::min<LONG>(c.bottom, std::max(r.top, r.bottom) + 3); ++y)
        for (LONG x = std::max<LONG>(0, std::min(r.left, r.right) - 3); x < std::min<LONG>(c.right, std::max(r.left, r.right) + 3); ++x)
          text[static_cast<size_t>(y) * static_cast<size_t>(c.right) + static_cast<size_t>(x)] = true;
    }
  }
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    differing += !text[i] && shown[i] != reshown[i];
  EXPECT_EQ(differing, 0u) << "the reopened map looks as the converted one";
}

INSTANTIATE_TEST_SUITE_P(SixVersions, OldDocumentWindowTest, ::testing::Values(791, 2352, 4135, 10640, 10641, 16697));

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
