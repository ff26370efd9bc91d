// Regions and chart maps in the program's real windows, off screen: the
// sample states imported and linked; a region drawn with the mouse by the
// region commands picks the states inside it in the Query dialog; the pie
// and bar legends in the window's picture; the Bar Map sheet's "Bar
// Properties" page changing the map and kept by save and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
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
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"
#include "thematic/ChartRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "program_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class RegionsAndCharts : public lxtest::ProgramFixture {
 protected:
  // The worksheet engine and its file readers from the program's own
  // folder, as the program finds them there.
  void BeforeStart() override { VKSetProgramFolder(LX_PROGRAM_DIR); }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    CurrentDocScope scope(doc, view);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    const int wasNonInteractive = g_nonInteractive;
    g_nonInteractive = 1;  // the import takes the option string as it is
    const std::string list = std::string(LX_SOURCE_DIR "/samples/us_states.bna") + std::string(1, '\0');
    ASSERT_EQ(ImportFilesIntoLayer(layer, list.c_str(), "PrimaryIDField=2", false), 1);
    g_nonInteractive = wasNonInteractive;
    char path[512];
    std::snprintf(path, sizeof path, "%s", LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv");
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false))
        << (ui.dialogs.empty() ? std::string("no message") : std::string(ui.dialogs.back().text));
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
    ShowWholePage();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    SetProgramFolderForLoader(nullptr);
    ProgramFixture::TearDown();
    VKSetProgramFolder(nullptr);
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

  PlotLayer* layer = nullptr;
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

}  // namespace
