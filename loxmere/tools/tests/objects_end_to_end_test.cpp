// Through the program's main frame: a new map, "Albany" typed at a click
// with the text tool, a point placed, a rectangle drawn and a PNG image
// loaded with File > Import; the map window's picture shows each of them
// where the document has it; saved, reopened and saved again, the file is
// the same byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "data/tests/image_fixtures.h"
#include "data/tests/import_test_support.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "tools/MapTools.h"

namespace {
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ObjectsEndToEnd : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallBoundaryImport(g_app);
    ASSERT_TRUE(RegisterProgramMenus());
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    frame.ShowWindow(SW_SHOW);
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    files.m_askSave = [](const char*) { return IDNO; };
    AfxPumpMessages();
    Open(nullptr);
    g_nonInteractive = 1;
  }
  void TearDown() override
  {
    AfxClearModalActions();
    scope.reset();
    files.DiscardAll();
    ImportFixture::TearDown();
  }
  // A new map (no path) or the document of the file, in its window.
  void Open(const char* path)
  {
    scope.reset();
    if (path) {
      files.m_askOpenPath = [path] { return CString(path); };
      frame.SendMessage(WM_COMMAND, 57601);
    } else {
      frame.SendMessage(WM_COMMAND, 57600);
    }
    ASSERT_FALSE(frame.m_children.empty());
    CView* v = frame.m_children.back()->GetActiveView();
    ASSERT_TRUE(v && v->IsKindOf(RUNTIME_CLASS(CPlotView)));
    view = static_cast<CPlotView*>(v);
    mapDoc = view->GetPlotDoc();
    ASSERT_NE(mapDoc, nullptr);
    scope = std::make_unique<CurrentDocScope>(mapDoc, view);
    AfxPumpMessages();
    view->SetFocus();
    AfxPumpMessages();
  }
  void Command(UINT id) { frame.SendMessage(WM_COMMAND, id); }
  CDisplayList* List() { return mapDoc->GetActiveLayer()->GetDisplayList(); }
  template <class T>
  T* First(BYTE kind)
  {
    for (POSITION pos = List()->GetHeadPosition(); pos;) {
      DisplayObject* o = List()->GetNextObject(pos);
      if (o->m_kind == kind)
        return dynamic_cast<T*>(o);
    }
    return nullptr;
  }
  RECT OnScreen(const DisplayObject* o)
  {
    RECT r = o->m_bounds;
    view->LogicalToDevice(&r);
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The map window's picture (0x00RRGGBB) at a client point.
  static uint32_t Rgb(const CPicture& p, POINT at) { return p.At(at.x, at.y) & 0xFFFFFF; }
  // The pixels inside r that are neither white nor the background.
  static int Ink(const CPicture& p, const RECT& r, uint32_t background)
  {
    int n = 0;
    for (int y = std::max(0L, long(r.top)); y <= std::min(long(p.height - 1), long(r.bottom)); ++y)
      for (int x = std::max(0L, long(r.left)); x <= std::min(long(p.width - 1), long(r.right)); ++x)
        if ((p.At(x, y) & 0xFFFFFF) != background && (p.At(x, y) & 0xFFFFFF) != 0xFFFFFF)
          ++n;
    return n;
  }
  static bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

  bool toolsInstalled = (InstallMapTools(), true);
  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CMainFrame frame;
  CPlotView* view = nullptr;
  CPlotDoc* mapDoc = nullptr;
  std::unique_ptr<CurrentDocScope> scope;
};

TEST_F(ObjectsEndToEnd, TextPointRectangleAndImageAreShownAndSavedTheSameAfterReopening)
{
  RECT client;
  view->GetClientRect(&client);
  const int w = client.right, h = client.bottom;
  ASSERT_GT(w, 200);
  ASSERT_GT(h, 200);
  mapDoc->m_defFont.height = 20;
  mapDoc->m_defFont.color = RGB(0, 0, 0);
  mapDoc->m_defMarker.size = 250;
  mapDoc->m_defMarker.fillColor = RGB(220, 0, 0);
  mapDoc->m_defMarker.lineColor = RGB(220, 0, 0);
  InitFillBundle(&mapDoc->m_defFill, RGB(0, 0, 200), RGB(255, 255, 255), 2, -2, 1.0f, 2);

  // File > Import: a 4 x 4 PNG of one green; the new map is made for it
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16; ++i)
    rgb.insert(rgb.end(), {0, 160, 0});
  const std::string png = WriteText("green.png", lxtest::Png(4, 4, rgb));
  AfxQueueModalAction([&png](CWnd* d) {
    auto* f = static_cast<CFileDialog*>(d);
    f->SetFileNameText(png.c_str());
    f->SetCheckBox(102, false);  // the map made for the image
    f->SetCheckBox(103, false);  // no options sheet
    f->SetCheckBox(104, true);   // the map scaled to the page
    f->Accept();
  });
  Command(1000);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);

  // Draw > Text: "Albany" typed at a click
  Command(1056);
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(1079, "Albany");
    static_cast<CDialog*>(d)->OnOK();
  });
  lxtest::Click(view, POINT{w / 2, h / 3});
  // Draw > Point, Draw > Rectangle
  Command(1055);
  lxtest::Click(view, POINT{w * 3 / 5, h / 5});
  Command(1057);
  lxtest::Drag(view, POINT{w / 5, h / 2}, POINT{w * 2 / 5, h * 4 / 5});
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  auto* text = First<DL_Text>(DOK_TEXT);
  auto* point = First<DL_Point>(DOK_POINT);
  auto* rect = First<DL_Solid>(DOK_RECT);
  auto* image = First<DL_Bitmap>(DOK_BITMAP);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(point, nullptr);
  ASSERT_NE(rect, nullptr);
  ASSERT_NE(image, nullptr) << ::testing::PrintToString(MessageIds());
  EXPECT_STREQ(text->m_text.c_str(), "Albany");

  // the picture of the map window
  AfxPumpMessages();
  UpdateWindow(view->m_hWnd);
  CPicture picture;
  ASSERT_TRUE(GrabWindowPicture(view, picture));
  SavePicture((dir / "map-window.png").c_str(), picture);
  if (const char* keep = std::getenv("LX_KEEP_SCREENSHOT"))
    SavePicture(keep, picture);
  const RECT textBox = OnScreen(text), pointBox = OnScreen(point), rectBox = OnScreen(rect),
             imageBox = OnScreen(image);
  EXPECT_GT(Ink(picture, textBox, 0x00A000), 10);        // the letters over the image
  EXPECT_EQ(Rgb(picture, Centre(pointBox)), 0xDC0000u);  // the marker's red
  EXPECT_EQ(Rgb(picture, Centre(rectBox)), 0x0000C8u);   // the default fill's blue
  // the image's green where nothing lies over it
  int seen = 0;
  for (int y = imageBox.top + 5; y < imageBox.bottom - 5 && y < h; y += 17)
    for (int x = imageBox.left + 5; x < imageBox.right - 5 && x < w; x += 17) {
      const POINT p{x, y};
      if (Inside(textBox, p) || Inside(pointBox, p) || Inside(rectBox, p))
        continue;
      EXPECT_EQ(Rgb(picture, p), 0x00A000u) << x << "," << y;
      ++seen;
    }
  EXPECT_GT(seen, 10);

  // saved, reopened and saved again: the same bytes
  const fs::path first = dir / "first.vkm", second = dir / "second.vkm";
  files.m_askSavePath = [&first](const char*) { return CString(first.c_str()); };
  Command(57604);
  ASSERT_TRUE(fs::exists(first));
  Open(first.c_str());
  ASSERT_EQ(List()->GetCount(), 4);
  files.m_askSavePath = [&second](const char*) { return CString(second.c_str()); };
  Command(57604);
  ASSERT_TRUE(fs::exists(second));
  EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}
}  // namespace
