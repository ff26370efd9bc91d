// Import in the program's windows: a new map, Ctrl+I in its window, the
// sample shapefile chosen in the file dialog; the map window shows the
// states fitted to the page. The picture is saved beside the tests for
// whoever wants to look at it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "data/Import.h"
#include "data/tests/program_frame_support.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "vazudur2/WindowDC.h"

namespace {

struct Centroid {
  std::string pid;
  double lon;
  double lat;
};

std::vector<Centroid> ReadCentroids()
{
  std::ifstream csv(std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
  std::string line;
  std::getline(csv, line);
  std::vector<Centroid> out;
  while (std::getline(csv, line)) {
    // PID,"Name",Area,lon,lat,rings
    std::vector<std::string> f;
    std::string cur;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted) {
        f.push_back(cur);
        cur.clear();
      } else
        cur.push_back(c);
    }
    f.push_back(cur);
    if (f.size() >= 5)
      out.push_back({f[0], std::stod(f[3]), std::stod(f[4])});
  }
  return out;
}

class ImportWindowTest : public lxtest::ProgramFrameFixture {
 protected:
  ImportWindowTest() : ProgramFrameFixture("ImportWindowTest") {}
};

}  // namespace

TEST_F(ImportWindowTest, CtrlIInTheMapWindowImportsTheStatesOntoThePage)
{
  frame.SendMessage(WM_COMMAND, 57600);  // New
  ASSERT_EQ(frame.m_children.size(), 1u);
  CView* v = frame.m_children[0]->GetActiveView();
  ASSERT_TRUE(v && v->IsKindOf(RUNTIME_CLASS(CPlotView)));
  auto* view = static_cast<CPlotView*>(v);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  // the user's default fill: solid green areas
  const COLORREF fill = RGB(30, 160, 70);
  vkc::InitFillBundle(&doc->m_defFill, fill, RGB(255, 255, 255), 2, vkc::FP_SOLID, 1.0, 2);
  frame.SendMessage(WM_SIZE, 0, MAKELPARAM(900, 700));
  frame.m_children[0]->SendMessage(WM_SIZE, 0, MAKELPARAM(800, 600));
  AfxPumpMessages();

  std::string asked;
  SetImportFileDialog([&](const char* title, const std::string& filter, const char*) {
    asked = std::string(title) + " | " + filter;
    return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.shp"};
  });
  view->SetFocus();
  AfxPumpMessages();
  ui.dialogs.clear();  // the frame's own start (its data files) is not the import's
  BCGPTypeKey(view, 'I', TRUE, FALSE);  // Ctrl+I
  AfxPumpMessages();
  EXPECT_EQ(asked.substr(0, asked.find(" | ")), "Import Boundary File");
  EXPECT_NE(asked.find("Shapefile (*.shp)|*.shp|"), std::string::npos) << asked;

  // 49 areas in the active layer, one undo step "Import"
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  int areas = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    areas += list->GetNextObject(p)->m_kind == DOK_AREA;
  EXPECT_EQ(areas, 49);
  ASSERT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;

  view->SendMessage(WM_COMMAND, 1022);  // show the whole page
  AfxPumpMessages();
  view->RedrawAll();
  AfxPumpMessages();
  ASSERT_TRUE(UpdateWindow(view->m_hWnd));
  std::string shot = std::string(LX_TEST_FILTER_DIR) + "/../import_window.png";
  EXPECT_TRUE(SaveWindowShot(view, shot.c_str()));

  HDC dc = GetDC(view->m_hWnd);
  auto pixelAt = [&](double lon, double lat) {
    OptionalDocScope scope(doc);
    GPOINT p{lon, lat};
    MapToPagePoints(&p, &p, 1);
    view->LogicalToDeviceD(&p, 1);
    return GetPixel(dc, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  };
  int checked = 0;
  for (const Centroid& c : ReadCentroids())
    if (c.pid == "KS" || c.pid == "CO" || c.pid == "ME") {
      EXPECT_EQ(pixelAt(c.lon, c.lat), fill) << c.pid;
      ++checked;
    }
  EXPECT_EQ(checked, 3);
  // off the coasts: the page
  const COLORREF page = pixelAt(-70.0, 30.0);
  EXPECT_NE(page, fill);
  EXPECT_EQ(page, pixelAt(-123.0, 30.0));
  ReleaseDC(view->m_hWnd, dc);

  // the command's one undo step "Import" takes it all back (after the zoom's)
  {
    CurrentDocScope scope(doc, view);
    char text[256] = {};
    ASSERT_TRUE(GetUndoMenuText(text, false));
    EXPECT_NE(std::string(text).find("Zoom"), std::string::npos) << text;  // the page view's own step
    ASSERT_TRUE(UndoLastTransaction());
    ASSERT_TRUE(GetUndoMenuText(text, false));
    EXPECT_NE(std::string(text).find("Import"), std::string::npos) << text;
    ASSERT_TRUE(UndoLastTransaction());
  }
  areas = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    areas += list->GetNextObject(p)->m_kind == DOK_AREA;
  EXPECT_EQ(areas, 0);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_PLACED, 0);
}
