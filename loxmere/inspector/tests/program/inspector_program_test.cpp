// The property inspector in the program's real windows, off screen: the
// program starts with its new map document, areas are selected in it, the
// "Property Inspector" pane of the main frame shows their sections, and a
// colour changed in the pane shows in the map view's pixels, one undo step
// per change (Auto Update) or one for all (Apply).
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "app/tests/program_startup_fixture.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_draw_test_support.h"
#include "base/Utilities.h"
#include "inspector/HyperlinkTool.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/PlotView.h"
#include "attributes/Attributes.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "shell/MapApp.h"

namespace {

uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

class InspectorInProgram : public lxtest::ProgramStartupFixture {
 protected:
  void SetUp() override
  {
    ProgramStartupFixture::SetUp();
    windows.interactive = false;  // nobody answers the start-up questions
    InstallPropertyInspector(g_app, windows);
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\n");
    const char* args[] = {"loxmere"};
    g_app.m_cmdInfo.ParseCommandLine(1, args);
    ASSERT_TRUE(g_app.InitInstance());
    AfxPumpMessages();
    ASSERT_NE(GetMainFrame(), nullptr);
    ASSERT_TRUE(windows.files);
    ASSERT_EQ(windows.files->Documents().size(), 1u);
    doc = dynamic_cast<CPlotDoc*>(windows.files->Documents()[0]);
    ASSERT_NE(doc, nullptr);
    pane = CPropertyInspectorPane::GetInstance();
    ASSERT_NE(pane, nullptr);
    savedAuto = g_piAutoUpdate;
  }
  void TearDown() override
  {
    g_piAutoUpdate = savedAuto;
    if (pane)
      pane->Clear();
    if (GetMainFrame())
      g_app.ExitInstance();
    ProgramStartupFixture::TearDown();
  }
  // Two areas side by side in the middle of the page.
  void MakeAreas()
  {
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    left = lxtest::AddFilledSquare(layer, -1200000, -600000, 1100000, RGB(0, 160, 0));
    right = lxtest::AddFilledSquare(layer, 100000, -600000, 1100000, RGB(0, 0, 160));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    doc->InvalidateViews(nullptr);
  }
  void SelectOnly(DisplayObject* object)
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      o->m_flags = static_cast<BYTE>(o == object ? (o->m_flags | DOF_SELECTED) : (o->m_flags & ~DOF_SELECTED));
    }
    list->MarkSelectionStale();
    CurrentDocScope scope(doc, nullptr);
    GetMainFrame()->RefreshPanes(true, 0);
  }
  // Pixels of the colour in the map view's part of the picture of the main
  // frame, once the view has drawn (waits up to five seconds for the colour
  // to reach atLeast).
  int CountInFrame(COLORREF color, int atLeast)
  {
    POSITION first = doc->GetFirstViewPosition();
    CWnd* view = first ? doc->GetNextView(first) : nullptr;
    if (!view)
      return -1;
    RECT frame, area;
    GetMainFrame()->GetWindowRect(&frame);
    view->GetWindowRect(&area);
    OffsetRect(&area, -frame.left, -frame.top);
    int count = 0;
    for (int round = 0; round < 50; ++round) {
      AfxPumpMessages();
      CPicture picture;
      if (GrabWindowPicture(GetMainFrame(), picture)) {
        count = 0;
        for (int y = std::max<int>(0, area.top); y < std::min<int>(picture.height, area.bottom); ++y)
          for (int x = std::max<int>(0, area.left); x < std::min<int>(picture.width, area.right); ++x)
            if ((picture.At(x, y) & 0xFFFFFF) == Rgb(color))
              ++count;
        last = picture;
      }
      if (count >= atLeast)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return count;
  }
  // Kansas of the sample map, about as large as both squares together.
  DL_Area* MakeKansas()
  {
    const std::string base = std::string(LX_SOURCE_DIR) + "/samples/us_states";
    SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb");
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    EXPECT_TRUE(shp && dbf);
    if (!shp || !dbf)
      return nullptr;
    int record = -1;
    for (int i = 0; i < DBFGetRecordCount(dbf) && record < 0; ++i)
      if (std::string(DBFReadStringAttribute(dbf, i, 0)) == "KS")
        record = i;
    DL_Area* area = nullptr;
    if (SHPObject* o = record >= 0 ? SHPReadObject(shp, record) : nullptr) {
      std::vector<GPOINT> points;
      std::vector<int> counts;
      for (int part = 0; part < o->nParts; ++part) {
        const int end = part + 1 < o->nParts ? o->panPartStart[part + 1] : o->nVertices;
        counts.push_back(end - o->panPartStart[part]);
        for (int v = o->panPartStart[part]; v < end; ++v)
          points.push_back({(o->padfX[v] + 98.4) * 350000, (o->padfY[v] - 38.5) * 350000});
      }
      SHPDestroyObject(o);
      CurrentDocScope scope(doc, nullptr);
      LINEBUNDLE line;
      FILLBUNDLE fill;
      InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
      InitFillBundle(&fill, RGB(0, 160, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
      area = CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(), points, counts, &line, &fill, 1);
      if (area)
        area->AssignAttrib1("Kansas");
      doc->InvalidateViews(nullptr);
    }
    SHPClose(shp);
    DBFClose(dbf);
    EXPECT_NE(area, nullptr);
    return area;
  }
  // The colour of the frame's picture at the area's label point.
  COLORREF ColourAtLabelPoint(DL_Area* area, COLORREF expected)
  {
    POSITION first = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CPlotView*>(first ? doc->GetNextView(first) : nullptr);
    if (!view)
      return CLR_INVALID;
    GPOINT at = area->m_centroid;
    if (at.x == 0 && at.y == 0)
      at = GPOINT{double(area->m_bounds.left + area->m_bounds.right) / 2,
                  double(area->m_bounds.top + area->m_bounds.bottom) / 2};
    view->LogicalToDeviceD(&at, 1);
    RECT frame, inView;
    GetMainFrame()->GetWindowRect(&frame);
    view->GetWindowRect(&inView);
    const int x = int(at.x) + inView.left - frame.left, y = int(at.y) + inView.top - frame.top;
    COLORREF seen = CLR_INVALID;
    for (int round = 0; round < 50; ++round) {
      AfxPumpMessages();
      if (GrabWindowPicture(GetMainFrame(), last) && x >= 0 && y >= 0 && x < last.width && y < last.height) {
        const uint32_t p = last.At(x, y);
        seen = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        if (seen == expected)
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
  }
  int UndoSteps()
  {
    CurrentDocScope scope(doc, nullptr);
    int n = 0;
    while (UndoLastTransaction())
      ++n;
    return n;
  }
  void SetRow(UINT sectionId, UINT row, COLORREF color)
  {
    auto* section = CLXPISection::FindSection(&pane->Tree(), sectionId);
    ASSERT_NE(section, nullptr);
    auto* item = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section->GetPropItem(row));
    ASSERT_NE(item, nullptr);
    item->SetColor(color);
    item->CommitChanges();
  }
  std::vector<std::string> Titles()
  {
    std::vector<std::string> out;
    for (int i = 0; i < pane->Tree().GetSectionCount(); ++i) {
      vkpi::COptionTreeItem* s = pane->Tree().GetSection(i);
      out.push_back(s->GetLabelText().GetString());
      for (int j = 0; j < s->GetChildCount(); ++j)
        if (s->GetChild(j)->GetChildCount() > 0)
          out.push_back(s->GetChild(j)->GetLabelText().GetString());
    }
    return out;
  }
  void EditFillColor(COLORREF color)
  {
    auto* section = CLXPISection::FindSection(&pane->Tree(), PI_SECTION_FILL);
    ASSERT_NE(section, nullptr);
    auto* fg = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section->GetPropItem(101));
    ASSERT_NE(fg, nullptr);
    // A colour chosen for the row, the row committed.
    fg->SetColor(color);
    fg->CommitChanges();
  }
  void SaveShot(const char* name)
  {
    const char* out = std::getenv("LX_TEST_OUTPUT_DIR");
    SavePicture(((out ? std::filesystem::path(out) : dir) / name).string().c_str(), last);
  }

  CPlotDoc* doc = nullptr;
  CPropertyInspectorPane* pane = nullptr;
  DL_Area* left = nullptr;
  DL_Area* right = nullptr;
  CPicture last;
  bool savedAuto = true;
};

TEST_F(InspectorInProgram, TheMainFramesPaneShowsTheSelectedAreasSections)
{
  MakeAreas();
  CString title;
  GetMainFrame()->Pane(PanePI).GetWindowText(title);
  EXPECT_STREQ(title.GetString(), "Property Inspector - Nothing selected");
  SelectOnly(left);
  GetMainFrame()->Pane(PanePI).GetWindowText(title);
  EXPECT_STREQ(title.GetString(), "Property Inspector - Area");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Line Properties", "Fill Properties", "Object Descriptions",
                                                "ID Position"}));
  // The tree sits in the pane, shown.
  EXPECT_TRUE(pane->Tree().IsWindowVisible());
}

TEST_F(InspectorInProgram, ASelectionChangeOfTheListReachesThePane)
{
  MakeAreas();
  // The way the select tool and the selection commands report a change:
  // through the display list alone, without asking the frame for a refresh.
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  CurrentDocScope scope(doc, nullptr);
  auto mark = [&](DisplayObject* selected) {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      o->m_flags = static_cast<BYTE>(o == selected ? (o->m_flags | DOF_SELECTED) : (o->m_flags & ~DOF_SELECTED));
    }
    list->NotifySelectionChanged();
  };
  mark(left);
  CString title;
  GetMainFrame()->Pane(PanePI).GetWindowText(title);
  EXPECT_STREQ(title.GetString(), "Property Inspector - Area");
  mark(nullptr);
  GetMainFrame()->Pane(PanePI).GetWindowText(title);
  EXPECT_STREQ(title.GetString(), "Property Inspector - Nothing selected");
}

TEST_F(InspectorInProgram, AutoUpdateShowsANewFillInTheMapAtOnce)
{
  MakeAreas();
  // The map view shows both areas in their fills.
  const int before = CountInFrame(RGB(0, 160, 0), 400);
  SaveShot("inspector-before.png");
  ASSERT_GT(before, 400) << "the area is not drawn";
  SelectOnly(left);
  g_piAutoUpdate = true;
  const COLORREF magenta = RGB(255, 0, 255);
  EXPECT_EQ(CountInFrame(magenta, 1), 0);
  EditFillColor(magenta);
  EXPECT_GT(CountInFrame(magenta, 400), 400);
  SaveShot("inspector-auto-update.png");
  EXPECT_GT(CountInFrame(RGB(0, 0, 160), 400), 400);  // the other area as it was
  EXPECT_EQ(left->m_fill.fgColor, magenta);
  CurrentDocScope scope(doc, nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(left->m_fill.fgColor, RGB(0, 160, 0));
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(InspectorInProgram, ApplyWritesThePendingEditsInOneStep)
{
  MakeAreas();
  SelectOnly(right);
  g_piAutoUpdate = false;
  pane->AutoUpdateButton().SetCheck(0);
  const COLORREF orange = RGB(255, 128, 0);
  EditFillColor(orange);
  EXPECT_EQ(right->m_fill.fgColor, RGB(0, 0, 160));
  EXPECT_TRUE(pane->ApplyButton().IsWindowEnabled());
  pane->ApplyButton().Click();
  EXPECT_EQ(right->m_fill.fgColor, orange);
  EXPECT_GT(CountInFrame(orange, 400), 400);
  SaveShot("inspector-apply.png");
  CurrentDocScope scope(doc, nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(UndoLastTransaction());
}

// Command 1046 makes the hyperlink tool current; over an area with a web
// link the tip shows its description as a web address, away from it the
// tip goes; a click follows the link and, the tool not made to stay, ends
// it.
TEST_F(InspectorInProgram, TheHyperlinkToolShowsTheTipAndFollowsTheLink)
{
  MakeAreas();
  left->HyperlinkStr = "https://example.org/states|The states";
  POSITION first = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<CPlotView*>(first ? doc->GetNextView(first) : nullptr);
  ASSERT_NE(view, nullptr);
  std::vector<std::string> opened;
  SetShellOpenHook([&](const char* target) {
    opened.push_back(target);
    return 33;
  });
  view->SendMessage(WM_COMMAND, 1046, 0);
  auto* tool = dynamic_cast<CHyperlinkTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  GPOINT centre{double(left->m_bounds.left + left->m_bounds.right) / 2,
                double(left->m_bounds.top + left->m_bounds.bottom) / 2};
  view->LogicalToDeviceD(&centre, 1);
  const POINT over{int(centre.x), int(centre.y)};
  {
    CurrentDocScope scope(doc, view);
    tool->OnMouseMove(view, 0, over);
  }
  EXPECT_TRUE(tool->TipShown());
  EXPECT_EQ(tool->TipText(), " The states ");
  EXPECT_TRUE(tool->TipIsWebAddress());
  EXPECT_GT(tool->TipRect().left, over.x);  // right of the cursor
  {
    CurrentDocScope scope(doc, view);
    tool->OnMouseMove(view, 0, POINT{2, 2});  // the empty corner of the view
  }
  EXPECT_FALSE(tool->TipShown());
  {
    CurrentDocScope scope(doc, view);
    tool->OnLButtonDown(view, MK_LBUTTON, over);
  }
  SetShellOpenHook(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/states"}));
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_HYPERLINK);
  // made to stay by a double click on its button, it follows links in turn;
  // 1046 again ends it
  view->SendMessage(WM_COMMAND, 1046, 0);
  tool = dynamic_cast<CHyperlinkTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  {
    CurrentDocScope scope(doc, view);
    EXPECT_TRUE(tool->OnCommand(view, ID_KEEP_TOOL));
  }
  EXPECT_TRUE(tool->IsSticky());
  opened.clear();
  SetShellOpenHook([&](const char* target) {
    opened.push_back(target);
    return 33;
  });
  {
    CurrentDocScope scope(doc, view);
    tool->OnLButtonDown(view, MK_LBUTTON, over);
    tool->OnLButtonDown(view, MK_LBUTTON, over);
  }
  SetShellOpenHook(nullptr);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(doc->GetCurrentTool(), tool);
  view->SendMessage(WM_COMMAND, 1046, 0);
  EXPECT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_HYPERLINK);
}

// Kansas of the sample map selected in the program's window: the pane's
// caption and sections, then each way an edit reaches the map.
TEST_F(InspectorInProgram, AStateOfTheSampleMapTakesTheInspectorsEdits)
{
  DL_Area* kansas = MakeKansas();
  ASSERT_NE(kansas, nullptr);
  ASSERT_EQ(ColourAtLabelPoint(kansas, RGB(0, 160, 0)), RGB(0, 160, 0)) << "the state is not drawn";
  SelectOnly(kansas);
  CString title;
  GetMainFrame()->Pane(PanePI).GetWindowText(title);
  EXPECT_STREQ(title.GetString(), "Property Inspector - Area");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Line Properties", "Fill Properties", "Object Descriptions",
                                                "ID Position"}));
  // The frame's picture shows the pane's rows: dark text in the tree.
  AfxPumpMessages();
  ASSERT_TRUE(GrabWindowPicture(GetMainFrame(), last));
  RECT frameRect, treeRect;
  GetMainFrame()->GetWindowRect(&frameRect);
  pane->Tree().GetWindowRect(&treeRect);
  int dark = 0;
  for (int y = std::max<int>(0, treeRect.top - frameRect.top); y < std::min<int>(last.height, treeRect.bottom - frameRect.top); ++y)
    for (int x = std::max<int>(0, treeRect.left - frameRect.left); x < std::min<int>(last.width, treeRect.right - frameRect.left); ++x)
      dark += (last.At(x, y) & 0xFFFFFF) == 0;
  EXPECT_GT(dark, 200);
  SaveShot("inspector-kansas.png");
  {
    CurrentDocScope scope(doc, nullptr);
    ClearDocumentUndo(doc);
  }

  // Auto Update: each row is its own step, and the new fill shows at the
  // label point at once.
  g_piAutoUpdate = true;
  pane->AutoUpdateButton().SetCheck(1);
  SetRow(PI_SECTION_FILL, 101, RGB(255, 0, 255));
  EXPECT_EQ(ColourAtLabelPoint(kansas, RGB(255, 0, 255)), RGB(255, 0, 255));
  SetRow(PI_SECTION_LINE, 101, RGB(0, 0, 255));
  EXPECT_EQ(kansas->m_line.color, RGB(0, 0, 255));
  EXPECT_EQ(UndoSteps(), 2);
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(0, 160, 0));

  // Without it three rows wait for Apply, which makes them one step;
  // Apply with nothing changed records nothing.
  SelectOnly(kansas);
  g_piAutoUpdate = false;
  pane->AutoUpdateButton().SetCheck(0);
  SetRow(PI_SECTION_FILL, 101, RGB(255, 128, 0));
  SetRow(PI_SECTION_FILL, 102, RGB(0, 255, 255));
  SetRow(PI_SECTION_LINE, 101, RGB(255, 0, 0));
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(0, 160, 0));
  ASSERT_TRUE(pane->ApplyButton().IsWindowEnabled());
  pane->ApplyButton().Click();
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(255, 128, 0));
  EXPECT_EQ(kansas->m_fill.bgColor, RGB(0, 255, 255));
  EXPECT_EQ(kansas->m_line.color, RGB(255, 0, 0));
  EXPECT_EQ(ColourAtLabelPoint(kansas, RGB(255, 128, 0)), RGB(255, 128, 0));
  {
    CurrentDocScope scope(doc, nullptr);
    char text[256] = {};
    GetUndoMenuText(text, false);
    EXPECT_STREQ(text, "&Undo Edit Properties\tCtrl+Z");
  }
  pane->ApplyToSelection();
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(0, 160, 0));

  // Switching Auto Update on lands the pending edit.
  SelectOnly(kansas);
  SetRow(PI_SECTION_FILL, 101, RGB(128, 0, 128));
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(0, 160, 0));
  ASSERT_EQ(pane->AutoUpdateButton().GetCheck(), 0);
  pane->AutoUpdateButton().Click();
  AfxPumpMessages();
  EXPECT_EQ(pane->AutoUpdateButton().GetCheck(), 1);
  EXPECT_TRUE(g_piAutoUpdate);
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(128, 0, 128));

  // A selection change with an edit pending applies it to the state it was
  // made for, not to the new selection.
  g_piAutoUpdate = false;
  pane->AutoUpdateButton().SetCheck(0);
  MakeAreas();
  SelectOnly(kansas);
  SetRow(PI_SECTION_FILL, 101, RGB(10, 20, 30));
  SelectOnly(left);
  EXPECT_EQ(kansas->m_fill.fgColor, RGB(10, 20, 30));
  EXPECT_EQ(left->m_fill.fgColor, RGB(0, 160, 0));
}

}  // namespace
