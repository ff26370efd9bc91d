// The line-and-fill dialog and the tool bar in the program's real windows,
// off screen: the one "Line And Fill Properties" dialog opened from the
// buttons of the dialogs that edit a line and a fill together, OK taking
// both in one step and Cancel changing nothing; a double click on a tool
// button keeping its tool for repeated use; the territory commands of a
// territory map; closing a map window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "analysis/SetOpIdOptionsDlg.h"
#include "attributes/LineFillDlg.h"
#include "collar/MapCollarDialog.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "thematic/MapTypeData.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "document/Tool.h"
#include "base/Utilities.h"
#include "inspector/HyperlinkTool.h"
#include "objects/DL_Area.h"
#include "mapview/PlotFrame.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"
#include "shape_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// What the combined dialog showed and what was done in it.
struct LineFillSeen {
  bool opened = false;
  std::string title;
  std::vector<std::string> tabs;
};

// Queues the actions of the combined dialog: a line style and a fill
// foreground colour chosen, then OK or Cancel.
void QueueLineFillEdit(LineFillSeen* seen, bool ok)
{
  AfxQueueModalAction([seen, ok](CWnd* d) {
    auto* sheet = dynamic_cast<CLineFillDlg*>(d);
    seen->opened = sheet != nullptr;
    if (!sheet) {
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    CString title;
    d->GetWindowText(title);
    seen->title = static_cast<const char*>(title);
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      seen->tabs.push_back(static_cast<const char*>(sheet->GetPage(i)->m_strCaption));
    CPropertyPage* line = sheet->GetPage(0);
    auto* styles = static_cast<CComboBox*>(line->GetDlgItem(vkc::IDC_LA_STYLE));
    styles->SetCurSel(styles->GetCurSel() == 2 ? 3 : 2);
    line->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_STYLE, CBN_SELCHANGE), 0);
    sheet->SetActivePage(1);
    CPropertyPage* fill = sheet->GetPage(1);
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
    static_cast<vkc::CColorButton*>(fill->GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
    d->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
  });
}

class LineFillRoad : public lxtest::ProgramFixture {};

// The map collar's "line/fill" button: one dialog with a Line and a Fill
// page; OK there and in the collar dialog gives the collar both the new
// line style and the new fill colour; Cancel leaves both.
TEST_F(LineFillRoad, TheCollarButtonOpensTheOneDialog)
{
  ASSERT_NE(doc, nullptr);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    LineFillSeen seen;
    bool enabled = false;
    LINEBUNDLE shownLine;
    FILLBUNDLE shownFill;
    AfxQueueModalAction([&](CWnd* d) {
      CWnd* button = d->GetDlgItem(IDC_MC_LINEFILL);
      enabled = button && button->IsWindowEnabled();
      auto* collar = static_cast<CMapCollarDlg*>(d);
      shownLine = collar->work.CollarLine;
      shownFill = collar->work.CollarFill;
      QueueLineFillEdit(&seen, ok);
      Command(d, IDC_MC_LINEFILL, BN_CLICKED);
      d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, 1206, 0);
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(seen.opened) << "the collar's button opens the line-and-fill dialog";
    EXPECT_EQ(seen.title, "Line And Fill Properties");
    EXPECT_EQ(seen.tabs, (std::vector<std::string>{"Line", "Fill"}));
    const LINEBUNDLE& line = doc->m_mapFrame.collar.CollarLine;
    const FILLBUNDLE& fill = doc->m_mapFrame.collar.CollarFill;
    ASSERT_NE(shownFill.fgColor, vkc::GetPaletteColor(22));
    if (ok) {
      EXPECT_NE(line.style, shownLine.style);
      EXPECT_EQ(fill.fgColor, vkc::GetPaletteColor(22));
      EXPECT_EQ(line.color, shownLine.color);
      EXPECT_EQ(fill.pattern, shownFill.pattern);
    } else {
      EXPECT_EQ(line.style, shownLine.style);
      EXPECT_EQ(line.width, shownLine.width);
      EXPECT_EQ(fill.fgColor, shownFill.fgColor);
      EXPECT_EQ(fill.pattern, shownFill.pattern);
    }
  }
}

// The convex hull command's sample button (and with it every command
// sharing the identifier options dialog) edits the hulls' line and fill in
// the one dialog.
TEST_F(LineFillRoad, TheHullSampleOpensTheOneDialog)
{
  ASSERT_NE(doc, nullptr);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    LineFillSeen seen;
    LINEBUNDLE lineBefore, lineAfter;
    FILLBUNDLE fillBefore, fillAfter;
    int nested = 0;
    AfxQueueModalAction([&](CWnd* d) {
      auto* dlg = dynamic_cast<CSetOpOfAreaDlg*>(d);
      if (!dlg) {
        d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return;
      }
      lineBefore = dlg->m_line;
      fillBefore = dlg->m_fill;
      QueueLineFillEdit(&seen, ok);
      Command(d, 101, BN_CLICKED);
      ++nested;
      lineAfter = dlg->m_line;
      fillAfter = dlg->m_fill;
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    frame->SendMessage(WM_COMMAND, 1193, 0);
    ASSERT_EQ(nested, 1);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, "Line And Fill Properties");
    if (ok) {
      EXPECT_NE(lineAfter.style, lineBefore.style);
      EXPECT_EQ(fillAfter.fgColor, vkc::GetPaletteColor(22));
    } else {
      EXPECT_EQ(lineAfter.style, lineBefore.style);
      EXPECT_EQ(fillAfter.fgColor, fillBefore.fgColor);
    }
  }
}

// More of the dialogs whose button edits a line and a fill together, each
// reached from its command: the button opens the one dialog (and, where
// the output takes a line only, the line dialog).
TEST_F(LineFillRoad, EachCallerOpensTheOneDialog)
{
  ASSERT_NE(doc, nullptr);
  // three selected points for the triangulation
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (int i = 0; i < 3; ++i)
    if (DL_Point* p = CreatePointObject(list, GPOINT{1000.0 + 900 * i, 1000.0 + 700 * (i % 2)}, nullptr, 0.0, 1, 0, 0))
      p->Select(0, false, false);
  ASSERT_EQ(list->GetSelectedCountOfKind(DOK_POINT), 3);
  struct Caller {
    const char* name;
    UINT command;
    int button;
    int kindCombo, kind;  // a kind chosen first (-1: none)
    const char* wantTitle;
  };
  const Caller callers[] = {
      {"query within range", 1122, 110, 101, 2, "Line And Fill Properties"},  // "Apply properties to"
      {"triangulation to areas", 1190, 120, 101, 0, "Line And Fill Properties"},
      {"triangulation to curves", 1190, 120, 101, 1, "Line Attributes"},
      {"convex hull", 1193, 101, -1, 0, "Line And Fill Properties"},
      {"map collar", 1206, IDC_MC_LINEFILL, -1, 0, "Line And Fill Properties"},
  };
  for (const Caller& c : callers) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> opened;
    bool outer = false;
    AfxQueueModalAction([&](CWnd* d) {
      outer = true;
      if (c.kindCombo >= 0) {
        static_cast<CComboBox*>(d->GetDlgItem(c.kindCombo))->SetCurSel(c.kind);
        Command(d, c.kindCombo, CBN_SELCHANGE);
      }
      CWnd* button = d->GetDlgItem(c.button);
      if (!button || !button->IsWindowEnabled()) {
        d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return;
      }
      AfxQueueModalAction([&](CWnd* inner) {
        CString title;
        inner->GetWindowText(title);
        opened.push_back(static_cast<const char*>(title));
        inner->SendMessage(WM_COMMAND, IDCANCEL, 0);
      });
      Command(d, c.button, BN_CLICKED);
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    frame->SendMessage(WM_COMMAND, c.command, 0);
    AfxClearModalActions();
    ASSERT_TRUE(outer) << "the command opens its dialog";
    EXPECT_EQ(opened, std::vector<std::string>{c.wantTitle}) << "one dialog, then nothing more";
  }
}

// The main frame's tool bar holding the button of a command, with the
// button's centre; null when no shown bar holds it.
CBCGPToolBar* BarWithButton(CMainFrame* frame, UINT id, POINT* centre)
{
  for (int i = 0; i < kToolBarCount; ++i) {
    CBCGPToolBar& bar = frame->ToolBar(i);
    RECT r;
    const int index = bar.CommandToIndex(id);
    if (index >= 0 && bar.IsVisible() && bar.GetItemRect(index, &r)) {
      *centre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      return &bar;
    }
  }
  return nullptr;
}

class ToolBarRoad : public lxtest::ProgramFixture {
 protected:
  int CurrentToolId() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
  // The view's zoom after a click at the middle of the map window.
  double ZoomAfterClick()
  {
    RECT client;
    view->GetClientRect(&client);
    lxtest::Click(view, POINT{client.right / 2, client.bottom / 2});
    AfxPumpMessages();
    return view->GetZoom();
  }
};

// Zoom In from its button: one click on the button zooms once and the tool
// ends; a double click keeps it for a second and third zoom, until another
// command ends it.
TEST_F(ToolBarRoad, ADoubleClickOnTheZoomButtonKeepsTheTool)
{
  ASSERT_NE(view, nullptr);
  POINT centre{};
  CBCGPToolBar* bar = BarWithButton(frame, TOOL_ZOOM_IN, &centre);
  ASSERT_NE(bar, nullptr) << "a shown tool bar holds Zoom In";
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "double click" : "click");
    frame->SendMessage(WM_COMMAND, TOOL_SELECT, 0);
    AfxPumpMessages();
    if (twice)
      lxtest::DoubleClickChildAt(bar, centre);
    else
      lxtest::ClickChildAt(bar, centre);
    AfxPumpMessages();
    ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_IN) << "the button starts the tool";
    const double start = view->GetZoom();
    const double once = ZoomAfterClick();
    EXPECT_GT(once, start * 1.5);
    if (!twice) {
      EXPECT_NE(CurrentToolId(), TOOL_ZOOM_IN) << "one zoom ends the tool";
      continue;
    }
    EXPECT_EQ(CurrentToolId(), TOOL_ZOOM_IN) << "the tool stays";
    EXPECT_GT(ZoomAfterClick(), once * 1.5) << "a second zoom";
    EXPECT_EQ(CurrentToolId(), TOOL_ZOOM_IN);
    frame->SendMessage(WM_COMMAND, TOOL_SELECT, 0);
    AfxPumpMessages();
    EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  }
}

// A press on a tool bar or the menu bar lands the property inspector's
// pending edits while a map window is active: the program's commit
// (installed at start-up) runs before the button's command, counted here
// on its way.
PendingEditsCommitHook g_programCommit = nullptr;
int g_commits = 0;
int g_toolWhenCommitted = 0;
CPlotDoc* g_commitDoc = nullptr;
void CountedCommit()
{
  ++g_commits;
  CTool* tool = g_commitDoc ? g_commitDoc->GetCurrentTool() : nullptr;
  g_toolWhenCommitted = tool ? tool->GetToolId() : 0;
  if (g_programCommit)
    g_programCommit();
}

TEST_F(ToolBarRoad, APressOnABarCommitsInspectorEditsFirst)
{
  ASSERT_NE(view, nullptr);
  g_programCommit = SetPendingEditsCommitHook(&CountedCommit);
  ASSERT_NE(g_programCommit, nullptr) << "the program installs the commit at start-up";
  g_commits = 0;
  g_commitDoc = doc;
  POINT centre{};
  CBCGPToolBar* bar = BarWithButton(frame, TOOL_ZOOM_IN, &centre);
  ASSERT_NE(bar, nullptr);
  lxtest::ClickChildAt(bar, centre);
  AfxPumpMessages();
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(g_toolWhenCommitted, TOOL_SELECT) << "the commit comes before the button's command";
  EXPECT_EQ(CurrentToolId(), TOOL_ZOOM_IN);
  // the menu bar too (a press beside its menus)
  RECT menu;
  frame->MenuBar().GetClientRect(&menu);
  lxtest::ClickChildAt(&frame->MenuBar(), POINT{menu.right - 3, menu.bottom / 2});
  AfxPumpMessages();
  SetPendingEditsCommitHook(g_programCommit);
  EXPECT_EQ(g_commits, 2);
}

// Delete Territory from the map menu: disabled while one territory is
// left; the active territory stays active while it is below the new count,
// and none is active once it is not.
class TerritoryRoad : public ToolBarRoad {};

TEST_F(TerritoryRoad, DeleteTerritoryKeepsTheActiveOneAndLeavesOne)
{
  ASSERT_NE(doc, nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);
  TerritoryMapData* d = CreateTerritoryMapData();
  LoadTerritoryDefaults(d);
  InitTerritoryRecords(d, 1, -1);
  InstallLayerRecord(layer, d, MAP_TERRITORY);
  d->index = 0;
  EXPECT_TRUE(Enabled(1277));
  EXPECT_FALSE(Enabled(1276)) << "one territory: Delete would do nothing";
  for (int n = 0; n < 3; ++n) {
    frame->SendMessage(WM_COMMAND, 1277, 0);
    AfxPumpMessages();
  }
  ASSERT_EQ(d->numTerritories, 4);
  EXPECT_TRUE(Enabled(1276));
  struct Case {
    int active, wantCount, wantActive;
  };
  for (const Case c : {Case{1, 3, 1}, Case{2, 2, -1}, Case{-1, 1, -1}}) {
    SCOPED_TRACE(c.active);
    d->index = c.active;
    frame->SendMessage(WM_COMMAND, 1276, 0);
    AfxPumpMessages();
    EXPECT_EQ(d->numTerritories, c.wantCount);
    EXPECT_EQ(d->index, c.wantActive);
  }
  EXPECT_FALSE(Enabled(1276));
}

// Closing a map window lands the inspector's pending edits first and
// keeps in MaxView whether the window was maximized.
class MapWindowCloseRoad : public ToolBarRoad {};

TEST_F(MapWindowCloseRoad, ClosingStoresMaxViewAndCommitsEdits)
{
  struct Case {
    bool tabs, maximize, wantMaxView;
  };
  for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "tabs " << c.tabs << " maximize " << c.maximize);
    frame->EnableMDITabs(c.tabs);
    frame->SendMessage(WM_COMMAND, 57600, 0);  // File New: a map window
    AfxPumpMessages();
    auto* child = dynamic_cast<CPlotFrame*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    if (c.maximize)
      child->MDIMaximize();
    else
      child->MDIRestore();
    AfxPumpMessages();
    g_app.m_maxView.Set(!c.wantMaxView);
    g_programCommit = SetPendingEditsCommitHook(&CountedCommit);
    g_commits = 0;
    g_commitDoc = nullptr;
    child->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpMessages();
    SetPendingEditsCommitHook(g_programCommit);
    EXPECT_EQ(g_commits, 1) << "the inspector's edits land before the window goes";
    EXPECT_EQ(g_app.m_maxView.Get(), c.wantMaxView);
  }
}

// A map frame whose rulers cannot be made reports "Unable to create
// rulers" and goes on; the program's map windows have both rulers.
TEST_F(MapWindowCloseRoad, RulersThatCannotBeMadeAreReported)
{
  auto* child = dynamic_cast<CPlotFrame*>(frame->MDIGetActive());
  ASSERT_NE(child, nullptr);
  EXPECT_NE(child->HorizontalRuler().GetSafeHwnd(), nullptr);
  EXPECT_NE(child->VerticalRuler().GetSafeHwnd(), nullptr);
  EXPECT_TRUE(child->CreateRulers()) << "made once, kept";
  CPlotFrame unshown;  // no window to hold rulers
  ui.dialogs.clear();
  EXPECT_FALSE(unshown.CreateRulers());
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Unable to create rulers"), std::string::npos) << ui.dialogs.back().text;
}

}  // namespace

namespace {

// The Hyperlink button: the pointer over a state shows its link beside the
// pointer (a web address marked, a file's description plain) while the
// window holds the mouse; a click follows the whole text of a link without
// '|' and ends the tool; after a double click on the button the tool
// follows links in turn until Esc.
TEST_F(ToolBarRoad, TheHyperlinkButtonsToolFollowsTheLinkUnderThePointer)
{
  ASSERT_NE(view, nullptr);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  auto state = [&](double fx, const char* link) {
    DL_Area* area = lxtest::AddPageRectangle(list, doc->m_pageRect, fx, 0.3, 0.15, 0.15);
    if (!area)
      return POINT{-1, -1};
    area->HyperlinkStr = link;
    GPOINT middle{(area->m_bounds.left + area->m_bounds.right) / 2.0, (area->m_bounds.top + area->m_bounds.bottom) / 2.0};
    view->LogicalToDeviceD(&middle, 1);
    return POINT{static_cast<LONG>(middle.x), static_cast<LONG>(middle.y)};
  };
  const POINT web = state(0.1, "https://example.org/ohio");
  const POINT file = state(0.5, "notes.txt|Notes on Utah");
  list->DeselectAll(false, false);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  std::vector<std::string> opened;
  SetShellOpenHook([&](const char* target) {
    opened.push_back(target);
    return 33;
  });
  POINT centre{};
  CBCGPToolBar* bar = BarWithButton(frame, TOOL_HYPERLINK, &centre);
  ASSERT_NE(bar, nullptr) << "a shown tool bar holds Hyperlink";
  lxtest::ClickChildAt(bar, centre);
  AfxPumpMessages();
  auto* tool = dynamic_cast<CHyperlinkTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  lxtest::MouseMove(view, POINT{web.x - 2, web.y});
  lxtest::MouseMove(view, web);
  AfxPumpMessages();
  EXPECT_TRUE(tool->TipShown());
  EXPECT_EQ(tool->TipText(), " https://example.org/ohio ");
  EXPECT_TRUE(tool->TipIsWebAddress());
  EXPECT_EQ(CWnd::GetCapture(), view) << "the window holds the mouse while the tip shows";
  lxtest::MouseMove(view, file);
  AfxPumpMessages();
  EXPECT_EQ(tool->TipText(), " Notes on Utah ");
  EXPECT_FALSE(tool->TipIsWebAddress());
  lxtest::MouseMove(view, POINT{3, 3});  // nothing there
  AfxPumpMessages();
  EXPECT_FALSE(tool->TipShown());
  EXPECT_NE(CWnd::GetCapture(), view);
  lxtest::Click(view, web);
  AfxPumpMessages();
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/ohio"});
  EXPECT_NE(CurrentToolId(), TOOL_HYPERLINK) << "one link ends the tool";

  lxtest::DoubleClickChildAt(bar, centre);
  AfxPumpMessages();
  ASSERT_EQ(CurrentToolId(), TOOL_HYPERLINK);
  opened.clear();
  lxtest::Click(view, web);
  lxtest::Click(view, web);
  AfxPumpMessages();
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(CurrentToolId(), TOOL_HYPERLINK) << "the tool stays";
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_NE(CurrentToolId(), TOOL_HYPERLINK) << "Esc ends it";
  SetShellOpenHook(nullptr);
}

}  // namespace
