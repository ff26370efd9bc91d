// The map frame end to end in the program's windows, off screen: a new map
// in the main frame, the sample states imported into it, then through the
// map window's commands Convert Projection to Albers (1098), a graticule
// (1198) and a map collar (1206), each through its dialog. The window's
// picture has the meridians where the projection's forward step puts them
// and the collar's ticks at their page positions; save, reopen and save
// give the same bytes; Undo takes the collar away again.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "collar/MapCollar.h"
#include "data/tests/import_test_support.h"
#include "data/tests/program_frame_support.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "furniture/MapScale.h"
#include "graticule/Graticule.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "reproject/ProjectionDialogs.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace {

void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class MapFrameWindowTest : public lxtest::ImportFixture, public lxtest::ProgramFrame {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallProjectionCommands();
    InstallGraticule();
    InstallMapScale();
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame());
    RouteCommands();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    files.DiscardAll();
    RestoreCommands();
    ImportFixture::TearDown();
  }
  std::vector<BYTE> Saved(CPlotDoc& d)
  {
    std::vector<BYTE> bytes;
    CurrentDocScope s(&d, nullptr);
    EXPECT_TRUE(SaveDocumentToBytes(d, bytes, "states.vkm"));
    return bytes;
  }
  std::vector<BYTE> Reopened(const std::vector<BYTE>& bytes)
  {
    CPlotDoc d;
    {
      CurrentDocScope s(&d, nullptr);
      EXPECT_TRUE(OpenDocumentFromBytes(d, bytes.data(), bytes.size(), "states.vkm"));
    }
    return Saved(d);
  }
};

TEST_F(MapFrameWindowTest, StatesInAlbersWithAGraticuleAndACollarInTheMapWindow)
{
  frame.SendMessage(WM_COMMAND, 57600);  // New
  ASSERT_EQ(frame.m_children.size(), 1u);
  auto* view = dynamic_cast<CPlotView*>(frame.m_children[0]->GetActiveView());
  ASSERT_NE(view, nullptr);
  auto* map = static_cast<CPlotDoc*>(view->GetDocument());
  frame.SendMessage(WM_SIZE, 0, MAKELPARAM(900, 700));
  frame.m_children[0]->SendMessage(WM_SIZE, 0, MAKELPARAM(800, 600));
  AfxPumpMessages();
  {
    CurrentDocScope scope(map, view);
    g_nonInteractive = 1;
    ASSERT_EQ(ImportFilesIntoLayer(map->GetActiveLayer(), lxtest::OneFile(lxtest::Sample("us_states.bna")).c_str(),
                                   "PrimaryIDField=2", false),
              1);
    g_nonInteractive = 0;
  }
  // the boundary file holds longitude/latitude without saying so
  map->m_mapFrame.coordSystem.params.type = kProjLatLon;

  // Convert Projection: Albers
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectComboItemData(static_cast<CComboBox*>(d->GetDlgItem(101)), kProjAlbers));
    Command(d, 101, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  view->SendMessage(WM_COMMAND, 1098);
  ASSERT_EQ(map->m_mapFrame.coordSystem.params.type, kProjAlbers);
  // the graticule with its defaults
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  view->SendMessage(WM_COMMAND, 1198);
  const GraticuleRecord& g = map->m_mapFrame.graticule;
  ASSERT_TRUE(g.Shown());
  // the collar with its defaults: outer ticks in miles, labelled
  const int undoBefore = map->m_nUndoCount;
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  view->SendMessage(WM_COMMAND, 1206);
  EXPECT_EQ(map->m_nUndoCount, undoBefore + 1);
  const MapCollarRecord& c = map->m_mapFrame.collar;
  ASSERT_EQ(c.ShowCollar, 1);
  ASSERT_EQ(c.Outer.ShowTick, 1);
  ASSERT_EQ(c.Outer.UnitType, 1);
  ASSERT_GT(c.Outer.TickSpacing, 0);
  ASSERT_TRUE(AfxPendingModalActions() == 0);

  view->SendMessage(WM_COMMAND, 1022);  // the whole page
  AfxPumpMessages();
  view->RedrawAll();
  AfxPumpMessages();
  ASSERT_TRUE(UpdateWindow(view->m_hWnd));
  const char* shots = std::getenv("LX_TEST_SHOT_DIR");
  const std::filesystem::path shot =
      ((shots && *shots) ? std::filesystem::path(shots) : std::filesystem::path(dir)) / "map_frame_window.png";
  EXPECT_TRUE(SaveWindowShot(view, shot.c_str()));

  HDC dc = GetDC(view->m_hWnd);
  const auto device = [&](GPOINT page) {
    view->LogicalToDeviceD(&page, 1);
    return POINT{static_cast<LONG>(std::lround(page.x)), static_cast<LONG>(std::lround(page.y))};
  };
  const auto darkNear = [&](POINT p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((GetPixel(dc, p.x + dx, p.y + dy) & 0xFFFFFF) != RGB(255, 255, 255))
          return true;
    return false;
  };
  // a meridian over the Gulf of Mexico, where the forward step puts it
  {
    CurrentDocScope scope(map, view);
    const double lon = g.Lon.Start + 9 * g.Lon.Increment;  // -92
    ASSERT_EQ(lon, -92);
    for (double lat : {26.5, 27.0, 27.5}) {
      PROJPOINT p{lon, lat};
      ASSERT_EQ(map->m_mapFrame.coordSystem.Forward(&p, 1), 1);
      GPOINT q{p.x, p.y};
      MapToPage(*map, &q, &q, 1);
      EXPECT_TRUE(darkNear(device(q))) << lat;
    }
  }
  // the collar's outer ticks along the bottom edge, placed from the miles
  // of the limits' corners
  {
    CurrentDocScope scope(map, view);
    GPOINT k[2] = {{c.Limits.left, c.Limits.top}, {c.Limits.right, c.Limits.bottom}};
    PageToMap(*map, k, k, 2);
    ASSERT_TRUE(MapToCoordUnits(*map, 8, k, 2, false));
    const double s = c.Outer.TickSpacing;
    const double first = std::ceil(std::min(k[0].x, k[1].x) / s) * s;
    const double length = c.Outer.Major.TickLength * g_logPerInch / 1000.0;
    int ticks = 0;
    for (double v = first; ticks < 3; v += s) {
      GPOINT p[2] = {{v, k[0].y}, {v + s, k[0].y}};
      ASSERT_TRUE(CoordUnitsToMap(*map, 8, p, 2, false));
      MapToPage(*map, p, p, 2);
      if (p[0].x >= c.Limits.right)
        break;
      EXPECT_TRUE(darkNear(device({p[0].x, c.Limits.bottom + length / 2}))) << v;
      ++ticks;
    }
    EXPECT_EQ(ticks, 3);
  }
  ReleaseDC(view->m_hWnd, dc);

  // save, reopen, save: the same bytes
  const std::vector<BYTE> saved = Reopened(Saved(*map));
  EXPECT_EQ(Reopened(saved), saved);
  {
    CPlotDoc reopened;
    CurrentDocScope s(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFromBytes(reopened, saved.data(), saved.size(), "states.vkm"));
    EXPECT_EQ(reopened.m_mapFrame.collar.ShowCollar, 1);
    EXPECT_EQ(reopened.m_mapFrame.collar.Outer.TickSpacing, c.Outer.TickSpacing);
    EXPECT_TRUE(reopened.m_mapFrame.graticule.Shown());
  }
  // one Undo takes the collar away
  {
    CurrentDocScope scope(map, view);
    char text[256] = {};
    ASSERT_TRUE(GetUndoMenuText(text, false));
    if (std::string(text).find("Zoom") != std::string::npos) {  // the page view's own step
      ASSERT_TRUE(UndoLastTransaction());
      ASSERT_TRUE(GetUndoMenuText(text, false));
    }
    EXPECT_NE(std::string(text).find("Map Collar"), std::string::npos) << text;
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_EQ(c.ShowCollar, 0);
  EXPECT_TRUE(map->m_mapFrame.graticule.Shown());
}

}  // namespace
