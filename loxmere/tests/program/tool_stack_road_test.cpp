// The map document's tool stack in the program's map window: Help sent
// while a tool is current reaches the help system and leaves the tool; the
// select tool chosen over Move/Size All Layers ends that tool and leaves
// the one select tool at the bottom; Esc on the select tool empties
// nothing; a hidden object is never picked.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"

namespace {

class ToolStackRoad : public lxtest::ProgramFixture {
 protected:
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  DL_Area* MiddleSquare()
  {
    const RECT& page = doc->m_pageRect;
    const double side = (page.right - page.left) / 5.0;
    const double x = (page.left + page.right) / 2.0 - side / 2, y = (page.top + page.bottom) / 2.0 - side / 2;
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(200, 40, 40), 0, -2, 1.0f, 2);
    DL_Area* a = CreateAreaFromArrays(List(), {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}},
                                      {5}, &line, &fill, 1);
    doc->ComputeBounds(false, false, false, true, false, false, false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    return a;
  }
  POINT Centre(const DisplayObject* o) const
  {
    POINT p{(o->m_bounds.left + o->m_bounds.right) / 2, (o->m_bounds.top + o->m_bounds.bottom) / 2};
    view->LogicalToDevice(&p, 1);
    return p;
  }
  int CurrentToolId() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : -1;
  }
};

TEST_F(ToolStackRoad, HelpLeavesTheToolAndTheSelectToolEndsIt)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = MiddleSquare();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(doc->GetToolCount(), 1);
  ChooseFromMenu("Map", 1096);  // Move/Size All Layers
  ASSERT_EQ(CurrentToolId(), 1096);
  ASSERT_EQ(doc->GetToolCount(), 2);
  std::vector<UINT> calls;
  g_app.SetHelpSink([&calls](const char*, UINT command, DWORD_PTR) {
    calls.push_back(command);
    return true;
  });
  frame->SendMessage(WM_COMMAND, ID_HELP_INDEX_CMD);  // as the Help menu sends it
  AfxPumpMessages();
  g_app.SetHelpSink({});
  EXPECT_FALSE(calls.empty()) << "the help system is called";
  EXPECT_EQ(CurrentToolId(), 1096) << "help does not end the tool";
  EXPECT_EQ(doc->GetToolCount(), 2);

  // the select tool's command over it: the move/size tool goes, the one
  // select tool stays
  frame->SendMessage(WM_COMMAND, TOOL_SELECT);
  AfxPumpMessages();
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  EXPECT_EQ(doc->GetToolCount(), 1);
  // Esc on the select tool leaves it
  view->SetFocus();
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  EXPECT_EQ(doc->GetToolCount(), 1);
}

TEST_F(ToolStackRoad, AHiddenObjectIsNeverPicked)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = MiddleSquare();
  ASSERT_NE(area, nullptr);
  List()->DeselectAll(false, false);
  area->m_flags |= DOF_HIDDEN;
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  lxtest::Click(view, Centre(area));
  AfxPumpMessages();
  EXPECT_FALSE(area->IsSelected()) << "hidden";
  area->m_flags &= static_cast<BYTE>(~DOF_HIDDEN);
  lxtest::Click(view, Centre(area));
  AfxPumpMessages();
  EXPECT_TRUE(area->IsSelected()) << "shown again, it is picked";
}

}  // namespace
