// A drawing tool driven from the keyboard in the map window of the started
// program: the arrow keys move the pointer (a held key speeds up, one
// pixel more with every repeat, and starts again at one after its release)
// and the space bar presses and releases the left button where the pointer
// is.
#include <gtest/gtest.h>

#include "afx/Input.h"
#include "base/ToolKeys.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class ToolKeysRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    RECT client;
    view->GetClientRect(&client);
    start = POINT{(client.left + client.right) / 2 - 50, (client.top + client.bottom) / 2 - 30};
    POINT screen = start;
    view->ClientToScreen(&screen);
    SetCursorPos(screen.x, screen.y);
    // the keyboard helper as at the program's start: no space press yet
    SetToolKeyHost(SetToolKeyHost(nullptr));
  }
  POINT CursorInView()
  {
    POINT p;
    GetCursorPos(&p);
    view->ScreenToClient(&p);
    return p;
  }
  CDisplayList* list = nullptr;
  POINT start{};
};

TEST_F(ToolKeysRoad, ArrowsMoveThePointerFasterWhileHeldAndTheSpaceBarClicks)
{
  ChooseFromMenu("Draw", 1055);  // the Point tool
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), 1055);
  // Right held: 1 + 2 + 3 + 4 pixels
  lxtest::KeyDown(view, VK_RIGHT);
  for (int i = 0; i < 3; ++i)
    lxtest::KeyDown(view, VK_RIGHT, 0, true);
  lxtest::KeyUp(view, VK_RIGHT);
  EXPECT_EQ(CursorInView().x, start.x + 10);
  // after the release a press moves one pixel again
  lxtest::Key(view, VK_DOWN);
  lxtest::Key(view, VK_DOWN);
  lxtest::Key(view, VK_LEFT);
  const POINT at = CursorInView();
  EXPECT_EQ(at.x, start.x + 9);
  EXPECT_EQ(at.y, start.y + 2);
  EXPECT_EQ(list->GetCount(), 0);
  lxtest::Key(view, VK_SPACE);
  AfxPumpMessages();
  ASSERT_EQ(list->GetCount(), 1);
  auto* point = dynamic_cast<DL_Point*>(list->GetObjectAt(list->GetTailPosition()));
  ASSERT_NE(point, nullptr);
  POINT page = at;
  view->DeviceToLogical(&page, 1);
  EXPECT_NEAR(point->m_position.x, page.x, 1);
  EXPECT_NEAR(point->m_position.y, page.y, 1);
  EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
}

TEST_F(ToolKeysRoad, AHeldSpaceBarPressesOnce)
{
  ChooseFromMenu("Draw", 1055);
  lxtest::KeyDown(view, VK_SPACE);
  lxtest::KeyDown(view, VK_SPACE, 0, true);
  lxtest::KeyDown(view, VK_SPACE, 0, true);
  lxtest::KeyUp(view, VK_SPACE);
  AfxPumpMessages();
  EXPECT_EQ(list->GetCount(), 1);
}

}  // namespace
