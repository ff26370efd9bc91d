// Regions and chart maps in the program's real windows, off screen: the
// sample states imported and linked; a region drawn with the mouse by the
// region commands picks the states inside it in the Query dialog; the pie
// and bar legends in the window's picture; the Bar Map sheet's "Bar
// Properties" page changing the map and kept by save and reopen; a region
// drawn replaces the one before in one step unless regions are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "VoDivUze3/AttribDialogs.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "app/AppCommands.h"
#include "app/MainFrame.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DL_Legend.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"
#include "maps/BarLayout.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "states_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// A control of a map's sheet: what it needs first, if anything, and its change.
struct SheetStep {
  const char* name;
  std::function<void(CWnd*)> before;
  std::function<void(CWnd*)> change;
};

class RegionsAndCharts : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (!HasFatalFailure())
      ShowWholePage();
  }

  void ShowWholePage()
  {
    const RECT& page = doc->m_pageRect;
    view->ZoomToRect(page.left, page.top, page.right, page.bottom, false, false, nullptr, nullptr);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  POINT Device(POINT logical)
  {
    view->LogicalToDevice(&logical, 1);
    return logical;
  }
  // The device rectangle of the states.
  RECT StatesInWindow()
  {
    const RECT e = layer->GetExtent();
    POINT c[2] = {{e.left, e.top}, {e.right, e.bottom}};
    view->LogicalToDevice(c, 2);
    return RECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                std::max(c[0].y, c[1].y)};
  }
  std::vector<DL_Area*> States()
  {
    std::vector<DL_Area*> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && !(o->m_flags & DOF_REGION))
        out.push_back(static_cast<DL_Area*>(o));
    }
    return out;
  }
  static std::string Pid(DisplayObject* o)
  {
    DL_Text* pid = o->GetPIDLabel();
    return pid ? std::string(pid->m_text.c_str()) : std::string();
  }
  // The region objects of the layer.
  std::vector<DL_Solid*> Regions()
  {
    std::vector<DL_Solid*> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if ((o->m_flags & DOF_REGION) && o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE)
        out.push_back(static_cast<DL_Solid*>(o));
    }
    return out;
  }
  // The Query dialog of the map window's Query command: Select, the
  // objects of every kind in the zone, no condition; the partial box as
  // given; then OK.
  void QuerySelect(int zone, bool partial)
  {
    bool shown = false;
    AfxQueueModalAction([&](CWnd* d) {
      shown = true;
      auto* actions = static_cast<CComboBox*>(d->GetDlgItem(101));
      actions->SetCurSel(0);
      Command(d, 101, CBN_SELCHANGE);
      auto* zones = static_cast<CComboBox*>(d->GetDlgItem(102));
      zones->SetCurSel(zone);
      Command(d, 102, CBN_SELCHANGE);
      auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
      for (int i = 0; i < kinds->GetCount(); ++i)
        kinds->SetSel(i, true);
      d->CheckDlgButton(113, partial ? 1 : 0);
      Command(d, 113, BN_CLICKED);
      d->SetDlgItemText(112, "");
      Command(d, IDOK, BN_CLICKED);
    });
    view->SendMessage(WM_COMMAND, 1120, 0);
    AfxPumpMessages();
    EXPECT_TRUE(shown);
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  std::set<std::string> SelectedStates()
  {
    std::set<std::string> out;
    for (DL_Area* a : States())
      if (a->IsSelected())
        out.insert(Pid(a));
    return out;
  }
  // The states of which all (or, partial, any) vertices pass `inside`.
  template <class Inside>
  std::set<std::string> StatesWhere(Inside inside, bool partial)
  {
    std::set<std::string> out;
    for (DL_Area* a : States()) {
      GPOINT* points = nullptr;
      int rings = 0;
      CAutoBuffer pointBuffer, countBuffer;
      const int n = a->GetDrawVertices(&points, &rings, &pointBuffer, &countBuffer, true);
      int in = 0;
      for (int i = 0; i < n; ++i)
        in += inside(points[i]) ? 1 : 0;
      if (n > 0 && (partial ? in > 0 : in == n))
        out.insert(Pid(a));
    }
    return out;
  }

  // ---- chart maps and legends

  // A control of a map's sheet changed (after what it needs, on a sheet of its
  // own first) and OK: the map is that map still, its picture another.
  void ChangeInTheSheet(UINT command, const SheetStep& step)
  {
    SCOPED_TRACE(step.name);
    if (step.before)
      MapCommand(command, [&](CWnd* d) {
        step.before(d);
        Command(d, IDOK, BN_CLICKED);
      });
    const CPicture was = Picture();
    MapCommand(command, [&](CWnd* d) {
      step.change(d);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(layer->GetMapType(), command);
    EXPECT_TRUE(Picture().pixels != was.pixels);
  }
  // The map saved with File > Save, closed, and opened again from its file.
  void SaveAndReopen(const std::string& path)
  {
    doc->SetPathName(path.c_str(), false);
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    AfxPumpMessages();
    ASSERT_TRUE(std::ifstream(path).good());
    layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    ASSERT_TRUE(windows.files->CloseDocument(doc));
    doc = nullptr;
    view = nullptr;
    layer = nullptr;
    doc = dynamic_cast<CPlotDoc*>(windows.commands->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    AfxPumpMessages();
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
  }
  // A map command chosen from the Map menu with the dialog's steps.
  void MapCommand(UINT id, AfxModalAction dialog)
  {
    AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  // Farms, Forest and Water picked from "A&vailable columns:" of a chart
  // sheet with its add button unless the sheet has them already.
  static void ChooseChartColumns(CWnd* d, int addButton)
  {
    CWnd* page = static_cast<CPropertySheet*>(d)->GetPage(0);
    for (const char* name : {"Farms", "Forest", "Water"}) {
      if (RowNamed(page->GetDlgItem(100), name) >= 0)
        continue;
      auto* available = static_cast<CListBox*>(page->GetDlgItem(101));
      const int row = RowNamed(available, name);
      ASSERT_GE(row, 0) << name;
      available->SetCurSel(row);
      Command(page, addButton, BN_CLICKED);
    }
  }
  static int RowNamed(CWnd* control, const char* name)
  {
    auto* list = static_cast<CListBox*>(control);
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      if (std::string(text).find(name) != std::string::npos)
        return i;
    }
    return -1;
  }
  // Map > Legend..., OK in the legend dialog and a click below the states.
  void MakeLegend()
  {
    const RECT e = layer->GetExtent();
    const RECT& page = doc->m_pageRect;
    const POINT at = Device(POINT{page.left + (page.right - page.left) / 4, (e.bottom + page.bottom) / 2});
    AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1197));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_NE(dynamic_cast<DL_Legend*>(layer->m_pLegend), nullptr);
  }
  // The window's picture once the drawing has settled.
  CPicture Picture()
  {
    CPicture shot, again;
    for (int round = 0; round < 20; ++round) {
      doc->InvalidateViews(nullptr);
      AfxPumpMessages();
      view->UpdateWindow();
      EXPECT_TRUE(GrabWindowPicture(view, shot));
      AfxPumpMessages();
      view->UpdateWindow();
      EXPECT_TRUE(GrabWindowPicture(view, again));
      if (shot.pixels == again.pixels)
        break;
    }
    return shot;
  }
  // The device rectangle of a page rectangle.
  RECT InWindow(const RECT& page)
  {
    POINT c[2] = {{page.left, page.top}, {page.right, page.bottom}};
    view->LogicalToDevice(c, 2);
    return RECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                std::max(c[0].y, c[1].y)};
  }
  static int CountColour(const CPicture& p, const RECT& r, COLORREF colour)
  {
    const uint32_t want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, p.height); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, p.width); ++x)
        n += (p.At(x, y) & 0xFFFFFF) == want;
    return n;
  }
  // The areas of the layer's legend with their outlines (page units).
  std::vector<std::pair<DL_Area*, std::vector<GPOINT>>> LegendAreas()
  {
    std::vector<std::pair<DL_Area*, std::vector<GPOINT>>> out;
    auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend);
    for (POSITION pos = legend ? legend->m_pItems->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = legend->m_pItems->GetNextObject(pos);
      if (o->m_kind != DOK_AREA)
        continue;
      GPOINT* points = nullptr;
      int rings = 0;
      CAutoBuffer pointBuffer, countBuffer;
      const int n = o->GetDrawVertices(&points, &rings, &pointBuffer, &countBuffer, true);
      out.emplace_back(static_cast<DL_Area*>(o), std::vector<GPOINT>(points, points + std::max(n, 0)));
    }
    return out;
  }

};

// ---- Regions -------------------------------------------------------------------

// A rectangle (Ctrl+L) and a circle (Ctrl+R) region dragged over the middle
// of the states: the Query dialog's "Regions" zone selects the states that
// lie inside it, or with the partial box the states that reach into it;
// "Buffer Zones" finds none (the region is no buffer zone).
TEST_F(RegionsAndCharts, ARegionDrawnWithTheMouseSelectsTheStatesInsideItInTheQueryDialog)
{
  const RECT states = StatesInWindow();
  const int w = states.right - states.left, h = states.bottom - states.top;
  ASSERT_GT(w, 100);
  const struct {
    UINT command;
    BYTE kind;
    POINT from, to;
  } rows[] = {
      {1126, DOK_RECT, {states.left + w / 4, states.top + h / 5}, {states.left + 3 * w / 4, states.top + 4 * h / 5}},
      {1124, DOK_CIRCLE, {states.left + w / 3, states.top + h / 4}, {states.left + 2 * w / 3, states.top + 3 * h / 4}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    doc->m_addRegions = false;
    view->SendMessage(WM_COMMAND, row.command, 0);
    lxtest::Drag(view, row.from, row.to);
    AfxPumpMessages();
    const std::vector<DL_Solid*> regions = Regions();
    ASSERT_EQ(regions.size(), 1u);
    DL_Solid* region = regions[0];
    ASSERT_EQ(region->m_kind, row.kind);
    ASSERT_EQ(region->m_pTransform, nullptr);
    const GRECT r = region->m_rect;
    auto inside = [&](const GPOINT& p) {
      if (row.kind == DOK_RECT)
        return p.x >= std::min(r.left, r.right) && p.x <= std::max(r.left, r.right) &&
               p.y >= std::min(r.top, r.bottom) && p.y <= std::max(r.top, r.bottom);
      const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, radius = std::fabs(r.right - r.left) / 2;
      return std::hypot(p.x - cx, p.y - cy) <= radius;
    };
    for (bool partial : {false, true}) {
      SCOPED_TRACE(partial);
      const std::set<std::string> expected = StatesWhere(inside, partial);
      ASSERT_FALSE(expected.empty());
      ASSERT_LT(expected.size(), States().size());
      QuerySelect(2, partial);
      EXPECT_EQ(SelectedStates(), expected);
    }
    QuerySelect(1, true);
    EXPECT_TRUE(SelectedStates().empty());
  }
}

TEST_F(RegionsAndCharts, ANewRegionReplacesTheLastInOneStepUnlessRegionsAreAdded)
{
  const RECT states = StatesInWindow();
  const int w = states.right - states.left, h = states.bottom - states.top;
  ASSERT_GT(w, 100);
  auto draw = [&](int i) {
    view->SendMessage(WM_COMMAND, 1126, 0);
    lxtest::Drag(view, POINT{states.left + w / 10 + i * w / 5, states.top + h / 4},
                 POINT{states.left + w / 10 + i * w / 5 + w / 6, states.top + 3 * h / 4});
    AfxPumpMessages();
  };
  doc->m_addRegions = false;
  draw(0);
  ASSERT_EQ(Regions().size(), 1u);
  const GRECT first = Regions()[0]->m_rect;
  draw(1);
  ASSERT_EQ(Regions().size(), 1u) << "the new region took the old one's place";
  EXPECT_NE(Regions()[0]->m_rect.left, first.left);
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(Regions().size(), 1u) << "one Undo gives the first region back";
  EXPECT_EQ(Regions()[0]->m_rect.left, first.left);
  doc->m_addRegions = true;
  draw(2);
  draw(3);
  EXPECT_EQ(Regions().size(), 3u) << "added regions accumulate";
}

void Tick(CWnd* page, int id, bool on);

// A Dorling cartogram of Farms made from the Map menu: a rectangle region
// selects the states whose circles lie inside it, not those whose own
// boundaries do.
TEST_F(RegionsAndCharts, InACircleCartogramARegionHoldsTheStatesWhoseCirclesLieInIt)
{
  MapCommand(1092, [](CWnd* d) {
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    int farms = -1;
    for (int i = 0; i < variable->GetCount(); ++i) {
      CString text;
      variable->GetLBText(i, text);
      if (std::string(text).find("Farms") != std::string::npos)
        farms = i;
    }
    ASSERT_GE(farms, 0);
    variable->SetCurSel(farms);
    Command(d, 100, CBN_SELCHANGE);
    static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);  // Dorling circles
    Command(d, 115, CBN_SELCHANGE);
    d->SetDlgItemText(106, "20");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  const auto* cartogram = static_cast<const CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_GT(cartogram->numCircles, 10);
  const RECT states = StatesInWindow();
  const int w = states.right - states.left, h = states.bottom - states.top;
  doc->m_addRegions = false;
  view->SendMessage(WM_COMMAND, 1126, 0);
  lxtest::Drag(view, POINT{states.left + w / 4, states.top + h / 5}, POINT{states.left + 3 * w / 4, states.top + 4 * h / 5});
  AfxPumpMessages();
  ASSERT_EQ(Regions().size(), 1u);
  const GRECT r = Regions()[0]->m_rect;
  auto inRect = [&](double x, double y) {
    return x >= std::min(r.left, r.right) && x <= std::max(r.left, r.right) && y >= std::min(r.top, r.bottom) &&
           y <= std::max(r.top, r.bottom);
  };
  std::set<std::string> byCircle;
  for (int i = 0; i < cartogram->numCircles; ++i) {
    const CartogramCircle& e = cartogram->circles[i];
    ASSERT_NE(e.area, nullptr);
    if (inRect(e.centreX - e.scale, e.centreY - e.scale) && inRect(e.centreX + e.scale, e.centreY + e.scale))
      byCircle.insert(Pid(e.area));
  }
  const std::set<std::string> byBoundary = StatesWhere([&](const GPOINT& p) { return inRect(p.x, p.y); }, false);
  ASSERT_FALSE(byCircle.empty());
  ASSERT_NE(byCircle, byBoundary);
  QuerySelect(2, false);
  EXPECT_EQ(SelectedStates(), byCircle);
}

// ---- Chart legends -------------------------------------------------------------

// A pie map of Farms, Forest and Water from the Map menu and its legend:
// each variable's entry in the window is a 72-degree wedge pointing down in
// the variable's fill (nothing of it above the wedge's centre, a fifth of
// the circle below), and every size sample shows the three fills.
TEST_F(RegionsAndCharts, ThePieLegendShowsAWedgePerVariableAndSamplePiesInTheWindow)
{
  MapCommand(1083, [](CWnd* d) {
    ChooseChartColumns(d, 108);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  MakeLegend();
  const auto* pie = static_cast<const PieMapData*>(layer->GetMapTypeData());
  ASSERT_EQ(pie->numSlices, 3);
  const CPicture shot = Picture();
  int wedges = 0, slices = 0;
  for (const auto& [area, points] : LegendAreas()) {
    const COLORREF fill = area->m_fill.fgColor;
    if (points.size() == 42) {
      // centre, 40 arc points, centre
      ++wedges;
      EXPECT_EQ(fill, pie->Slices()[wedges - 1].fill.fgColor);
      POINT c{static_cast<LONG>(points[0].x), static_cast<LONG>(points[0].y)};
      POINT edge{static_cast<LONG>(points[20].x), static_cast<LONG>(points[20].y)};
      view->LogicalToDevice(&c, 1);
      view->LogicalToDevice(&edge, 1);
      const LONG r = std::abs(edge.y - c.y);
      ASSERT_GT(r, 6);
      const int above = CountColour(shot, RECT{c.x - r, c.y - r, c.x + r, c.y - 1}, fill);
      const int below = CountColour(shot, RECT{c.x - r, c.y + 1, c.x + r, c.y + r}, fill);
      EXPECT_EQ(above, 0) << wedges;
      // a 72-degree wedge covers about 0.31 of the lower half of its box
      EXPECT_GT(below, 0.15 * 2 * r * r) << wedges;
      EXPECT_LT(below, 0.5 * 2 * r * r) << wedges;
    } else {
      ++slices;
      EXPECT_GT(CountColour(shot, InWindow(area->m_bounds), fill), 3) << slices;
    }
  }
  EXPECT_EQ(wedges, 3);
  EXPECT_EQ(slices, 3 * 3);  // three samples of three equal slices
}

// A 3-D bar map with negative bars about a base value of 20 from the Map
// menu and its legend: every sample bar has its top and right faces in the
// darkened fill beside it in the window, and the legend says the samples
// are magnitudes from the base.
TEST_F(RegionsAndCharts, TheBarLegendShowsThreeDimensionalFacesAndTheBaseNote)
{
  MapCommand(1084, [](CWnd* d) {
    ChooseChartColumns(d, 107);
    CWnd* page = static_cast<CPropertySheet*>(d)->GetPage(0);
    Tick(page, 120, true);  // &3D bar
    Tick(page, 113, true);  // All&ow negative bar
    page->SetDlgItemText(116, "20");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  const auto* bar = static_cast<const BarMapData*>(layer->GetMapTypeData());
  ASSERT_TRUE(bar->flags & BAR_3D);
  ASSERT_EQ(bar->Bars()[0].baseValue, 20.0);
  MakeLegend();
  std::vector<std::string> texts;
  auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend);
  for (POSITION pos = legend->m_pItems->GetHeadPosition(); pos;) {
    DisplayObject* o = legend->m_pItems->GetNextObject(pos);
    if (o->m_kind == DOK_TEXT)
      texts.emplace_back(static_cast<DL_Text*>(o)->m_text);
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "(in magnitude from the base)"), texts.end());
  EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Base value: 20", 0) == 0; }),
            texts.end())
      << ::testing::PrintToString(texts);
  // the legend filling the window: the faces are a few hundredths of an inch deep
  const RECT b = legend->m_bounds;
  view->ZoomToRect(b.left, b.top, b.right, b.bottom, false, false, nullptr, nullptr);
  const CPicture shot = Picture();
  int faces = 0;
  std::map<COLORREF, int> shown;  // face pixels per side fill
  for (const auto& [area, points] : LegendAreas()) {
    if (points.size() != 9)
      continue;
    ++faces;
    const COLORREF side = area->m_fill.fgColor;
    bool known = false;
    for (int i = 0; i < bar->numBars; ++i)
      known = known || side == GetBarSideFill(*bar, i).fgColor;
    EXPECT_TRUE(known) << std::hex << side;
    shown[side] += CountColour(shot, InWindow(area->m_bounds), side);
  }
  EXPECT_EQ(faces, bar->numBars * 3);  // three samples per variable
  ASSERT_EQ(shown.size(), static_cast<size_t>(bar->numBars));
  // the faces are a few pixels wide at this size (the view's scroll bars
  // take part of the window): each side fill shows
  for (const auto& [side, pixels] : shown)
    EXPECT_GT(pixels, 5) << std::hex << side;
}

// ---- Bar Properties ---------------------------------------------------------------

// The open "Bar Map" sheet's page (0 "Bar Data", 1 "Bar Properties").
CWnd* SheetPage(CWnd* d, int index)
{
  auto* sheet = static_cast<CPropertySheet*>(d);
  sheet->SetActivePage(index);
  return sheet->GetPage(index);
}
void Tick(CWnd* page, int id, bool on)
{
  page->CheckDlgButton(id, on ? 1 : 0);
  Command(page, id, BN_CLICKED);
}
// The fill dialog opened next gets the solid pattern and the colour swatch
// 22 (red) as its foreground; `then` is queued for the dialog after it.
void QueueFillColour(AfxModalAction then = nullptr)
{
  AfxQueueModalAction([then](CWnd* fill) {
    AfxQueueModalAction([](CWnd* p) { static_cast<vkc::CFillPatternPopupDlg*>(p)->GetTableCtl()->ClickItem(1); });
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
    static_cast<vkc::CFillPatternButton*>(fill->GetDlgItem(vkc::IDC_FA_PATTERN))->DropDown();
    static_cast<vkc::CColorButton*>(fill->GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
    if (then)
      AfxQueueModalAction(then);
    Command(fill, IDOK, BN_CLICKED);
  });
}

// Every control of the "Bar Properties" page, set in the sheet of Map > Bar
// Map... on a bar map of three variables with value texts: each changes the
// window's picture, and the map keeps all of them through File > Save and
// opening the file again.
TEST_F(RegionsAndCharts, EachBarPropertiesControlChangesThePictureAndSurvivesSaveAndReopen)
{
  const std::string path = (root / "bars.vkm").string();
  MapCommand(1084, [](CWnd* d) {
    ChooseChartColumns(d, 107);
    Tick(SheetPage(d, 1), 113, true);  // D&raw data value text
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  auto record = [this]() { return static_cast<const BarMapData*>(layer->GetMapTypeData()); };
  ASSERT_TRUE(record()->flags & BAR_DATA_TEXT);
  const SheetStep steps[] = {
      {"Use bar color for text", nullptr, [](CWnd* d) { Tick(SheetPage(d, 1), 116, true); }},
      {"Use bar color for text lead", nullptr, [](CWnd* d) { Tick(SheetPage(d, 1), 133, true); }},
      {"Distance between shortest bar lead ends", nullptr, [](CWnd* d) { SheetPage(d, 1)->SetDlgItemText(124, "600"); }},
      {"Shortest text lead", nullptr, [](CWnd* d) { SheetPage(d, 1)->SetDlgItemText(122, "700"); }},
      {"Centroid offset X and Y", nullptr,
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         static_cast<CComboBox*>(page->GetDlgItem(103))->SetCurSel(5);
         Command(page, 103, CBN_SELCHANGE);
         EXPECT_TRUE(page->GetDlgItem(105)->IsWindowEnabled());
         page->SetDlgItemText(105, "900");
         page->SetDlgItemText(107, "-400");
       }},
      {"Uniform 3D side fill", [](CWnd* d) { Tick(SheetPage(d, 0), 120, true); },
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_TRUE(page->GetDlgItem(128)->IsWindowEnabled());
         Tick(page, 128, true);
       }},
      {"3D side face fill", nullptr,
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_TRUE(page->GetDlgItem(129)->IsWindowEnabled());
         QueueFillColour();
         Command(page, 129, BN_CLICKED);
       }},
      {"Baseline and mark color (3-D base fill)", [](CWnd* d) { Tick(SheetPage(d, 0), 130, true); },
       [](CWnd* d) {
         QueueFillColour([](CWnd* line) { Command(line, IDCANCEL, BN_CLICKED); });
         Command(SheetPage(d, 0), 132, BN_CLICKED);
       }},
      {"Align text", [](CWnd* d) { Tick(SheetPage(d, 1), 112, true); },
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_TRUE(page->GetDlgItem(127)->IsWindowEnabled());
         Tick(page, 127, true);
       }},
      {"Draw text to", [](CWnd* d) { Tick(SheetPage(d, 1), 132, true); },
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         auto* sides = static_cast<CComboBox*>(page->GetDlgItem(134));
         ASSERT_EQ(sides->GetCount(), 3);
         int left = -1;
         for (int i = 0; i < sides->GetCount(); ++i) {
           CString text;
           sides->GetLBText(i, text);
           if (std::string(text) == "left of bars")
             left = i;
         }
         ASSERT_GE(left, 0);
         sides->SetCurSel(left);
         Command(page, 134, CBN_SELCHANGE);
       }},
  };
  for (const SheetStep& step : steps)
    ASSERT_NO_FATAL_FAILURE(ChangeInTheSheet(1084, step));
  // what the sheet stored
  auto check = [](const BarMapData* r) {
    for (WORD flag : {BAR_TEXT_BAR_COLOR, BAR_LEAD_BAR_COLOR, BAR_ONE_SIDE_FILL, BAR_ALIGN_HORZ_TEXT, BAR_3D,
                      BAR_BASELINE, BAR_HORIZONTAL, BAR_STACKED})
      EXPECT_TRUE(r->flags & flag) << std::hex << flag;
    EXPECT_EQ(r->vertLead, 600);
    EXPECT_EQ(r->horzLead, 700);
    EXPECT_EQ(r->offsetType, 5);
    EXPECT_EQ(r->offsetX, 900);
    EXPECT_EQ(r->offsetY, -400);
    EXPECT_EQ(r->font.flags & 3, 2);
    EXPECT_EQ(r->sideFill3D.fgColor, RGB(255, 0, 0));
    EXPECT_EQ(r->baselineFill.fgColor, RGB(255, 0, 0));
  };
  check(record());
  // the sheet opened again shows them
  MapCommand(1084, [](CWnd* d) {
    CWnd* page = SheetPage(d, 1);
    for (int id : {116, 133, 128, 127, 112, 132, 113})
      EXPECT_EQ(page->IsDlgButtonChecked(id), 1u) << id;
    CString text;
    page->GetDlgItemText(124, text);
    EXPECT_STREQ(text.GetString(), "600");
    page->GetDlgItemText(105, text);
    EXPECT_STREQ(text.GetString(), "900");
    auto* sides = static_cast<CComboBox*>(page->GetDlgItem(134));
    sides->GetLBText(sides->GetCurSel(), text);
    EXPECT_STREQ(text.GetString(), "left of bars");
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(path));
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  check(record());
}

// Every control of the "Pie Properties" page, set in the sheet of Map > Pie
// Map... on a pie map of three variables with percentage texts outside the
// pies: each changes the window's picture, and the map keeps all of them
// through File > Save and opening the file again. The "Pie Data" page names
// its data limits by the size mapping and shows the variable's statistics.
TEST_F(RegionsAndCharts, EachPiePropertiesControlChangesThePictureAndSurvivesSaveAndReopen)
{
  const std::string path = (root / "pies.vkm").string();
  std::string limitsLabel, statistics, radiiLabel;
  MapCommand(1083, [&](CWnd* d) {
    ChooseChartColumns(d, 108);
    // "Pie Data": the data limits named by the size mapping, the current
    // variable's statistics
    CWnd* data = SheetPage(d, 0);
    CString text;
    data->GetDlgItemText(124, text);
    limitsLabel = text.c_str();
    data->GetDlgItemText(116, text);
    statistics = text.c_str();
    static_cast<CComboBox*>(data->GetDlgItem(115))->SetCurSel(1);  // Vary radii
    Command(data, 115, CBN_SELCHANGE);
    data->GetDlgItemText(124, text);
    radiiLabel = text.c_str();
    static_cast<CComboBox*>(data->GetDlgItem(115))->SetCurSel(0);
    Command(data, 115, CBN_SELCHANGE);
    CWnd* look = SheetPage(d, 1);
    Tick(look, 107, true);  // D&raw multi-variable percentage text
    Tick(look, 110, true);  // &Text outside pie
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_EQ(limitsLabel, "Data sum of variables");
  EXPECT_EQ(radiiLabel, "Data limits");
  EXPECT_EQ(statistics.rfind("Count\t", 0), 0u) << statistics;
  EXPECT_NE(statistics.find("Mean\t"), std::string::npos) << statistics;
  auto record = [this]() { return static_cast<const PieMapData*>(layer->GetMapTypeData()); };
  ASSERT_TRUE(record()->flags & PIE_TEXT_OUTSIDE);
  const SheetStep steps[] = {
      {"Centroid offset X and Y", nullptr,
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_FALSE(page->GetDlgItem(104)->IsWindowEnabled());
         static_cast<CComboBox*>(page->GetDlgItem(102))->SetCurSel(5);
         Command(page, 102, CBN_SELCHANGE);
         EXPECT_TRUE(page->GetDlgItem(104)->IsWindowEnabled());
         page->SetDlgItemText(104, "300");
         page->SetDlgItemText(106, "-200");
       }},
      {"Offset from pie", nullptr, [](CWnd* d) { SheetPage(d, 1)->SetDlgItemText(121, "400"); }},
      {"Use variable color for text", nullptr, [](CWnd* d) { Tick(SheetPage(d, 1), 132, true); }},
      {"Draw text lead", nullptr,
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_FALSE(page->GetDlgItem(131)->IsWindowEnabled());
         Tick(page, 123, true);
         EXPECT_TRUE(page->GetDlgItem(131)->IsWindowEnabled());
       }},
      {"Text lead properties", nullptr,
       [](CWnd* d) {
         AfxQueueModalAction([](CWnd* l) {
           static_cast<vkc::CColorButton*>(l->GetDlgItem(vkc::IDC_LA_COLOR))->DropDown();
           Command(l, IDOK, BN_CLICKED);
         });
         AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
         Command(SheetPage(d, 1), 126, BN_CLICKED);
       }},
      {"Use variable color for text lead", nullptr, [](CWnd* d) { Tick(SheetPage(d, 1), 131, true); }},
      {"Wall heights", [](CWnd* d) { Tick(SheetPage(d, 1), 111, true); },
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_TRUE(page->GetDlgItem(127)->IsWindowEnabled());
         page->SetDlgItemText(127, "150");
         page->SetDlgItemText(114, "400");
       }},
      {"Use uniform wall fill", nullptr,
       [](CWnd* d) {
         CWnd* page = SheetPage(d, 1);
         EXPECT_FALSE(page->GetDlgItem(118)->IsWindowEnabled());
         Tick(page, 116, true);
         EXPECT_TRUE(page->GetDlgItem(118)->IsWindowEnabled());
       }},
      {"Uniform wall fill", nullptr,
       [](CWnd* d) {
         QueueFillColour();
         Command(SheetPage(d, 1), 118, BN_CLICKED);
       }},
  };
  for (const SheetStep& step : steps)
    ASSERT_NO_FATAL_FAILURE(ChangeInTheSheet(1083, step));
  auto check = [](const PieMapData* r) {
    for (WORD flag : {PIE_PERCENT, PIE_TEXT_OUTSIDE, PIE_TEXT_SLICE_COLOR, PIE_TEXT_LEADS, PIE_LEAD_SLICE_COLOR, PIE_3D,
                      PIE_ONE_WALL_FILL})
      EXPECT_TRUE(r->flags & flag) << std::hex << flag;
    EXPECT_EQ(r->offsetType, 5);
    EXPECT_EQ(r->offsetX, 300);
    EXPECT_EQ(r->offsetY, -200);
    EXPECT_EQ(r->textOffset, 400);
    EXPECT_EQ(r->minWallHeight, 150);
    EXPECT_EQ(r->maxWallHeight, 400);
    EXPECT_EQ(r->leadLine.color, RGB(255, 0, 0));
    EXPECT_EQ(r->wallFill.fgColor, RGB(255, 0, 0));
  };
  check(record());
  // the sheet opened again shows them
  MapCommand(1083, [](CWnd* d) {
    CWnd* page = SheetPage(d, 1);
    for (int id : {107, 110, 132, 123, 131, 111, 116})
      EXPECT_EQ(page->IsDlgButtonChecked(id), 1u) << id;
    CString text;
    page->GetDlgItemText(104, text);
    EXPECT_STREQ(text.GetString(), "300");
    page->GetDlgItemText(121, text);
    EXPECT_STREQ(text.GetString(), "400");
    page->GetDlgItemText(114, text);
    EXPECT_STREQ(text.GetString(), "400");
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(path));
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  check(record());
}

// Clear Regions from its menu: the rectangle and the circle regions drawn
// go in one undo step, "Deletion", that brings both back.
TEST_F(RegionsAndCharts, ClearRegionsTakesTheRegionsAwayInOneUndoStep)
{
  const RECT states = StatesInWindow();
  const int w = states.right - states.left, h = states.bottom - states.top;
  ASSERT_GT(w, 100);
  doc->m_addRegions = true;
  view->SendMessage(WM_COMMAND, 1126, 0);
  lxtest::Drag(view, POINT{states.left + w / 4, states.top + h / 5}, POINT{states.left + w / 2, states.top + h / 2});
  AfxPumpMessages();
  view->SendMessage(WM_COMMAND, 1124, 0);
  lxtest::Drag(view, POINT{states.left + w / 2, states.top + h / 2},
               POINT{states.left + 3 * w / 4, states.top + 3 * h / 4});
  AfxPumpMessages();
  ASSERT_EQ(Regions().size(), 2u);
  ChooseFromMenu("Analysis", 1131);
  EXPECT_TRUE(Regions().empty());
  EXPECT_NE(UndoMenuText().find("Deletion"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(Regions().size(), 2u);
}

}  // namespace
