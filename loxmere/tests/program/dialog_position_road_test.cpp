// The one place every dialog of the program opens at: with none stored a
// dialog opens centred on its parent's client area; where the last one was
// left when it closed, the next one opens, of whatever kind; a stored place
// off the screen is brought back onto it.
#include <gtest/gtest.h>

#include <algorithm>

#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "shell/MapApp.h"
#include "states_map_fixture.h"
#include "system_tools.h"

namespace {

constexpr UINT kSelectByKind = 1014, kRotate = 1074, kSelectAll = 1013;

class DialogPositionRoad : public lxtest::StatesMapFixture {
 protected:
  void BeforeStart() override
  {
    StatesMapFixture::BeforeStart();
    lxtest::PutShippedSettings(programDir);
  }
  // The dialog a menu command opens: its window rectangle and the main
  // frame's client rectangle in screen coordinates, then the dialog is moved to
  // `moveTo` (when given) and closed with `closeWith`.
  struct Opened {
    RECT window{};
    RECT parentClient{};
  };
  Opened Open(const char* menu, UINT id, UINT closeWith, const POINT* moveTo = nullptr)
  {
    Opened o;
    ChooseFromMenu(menu, id, {[&](CWnd* d) {
                     d->GetWindowRect(&o.window);
                     // a dialog a menu command opens belongs to the main frame
                     frame->GetClientRect(&o.parentClient);
                     frame->ClientToScreen(&o.parentClient);
                     if (moveTo)
                       d->SetWindowPos(nullptr, moveTo->x, moveTo->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(closeWith, BN_CLICKED), 0);
                   }});
    return o;
  }
};

TEST_F(DialogPositionRoad, TheNextDialogOpensWhereTheLastOneClosed)
{
  ChooseFromMenu("Edit", kSelectAll);
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);

  // nothing stored: centred on the parent's client area (kept on screen)
  const POINT moved{37, 41};
  const Opened first = Open("Edit", kSelectByKind, IDCANCEL, &moved);
  const int w = first.window.right - first.window.left, h = first.window.bottom - first.window.top;
  ASSERT_GT(w, 0);
  ASSERT_LT(w, W);
  int x = (first.parentClient.left + first.parentClient.right) / 2 - w / 2;
  int y = (first.parentClient.top + first.parentClient.bottom) / 2 - h / 2;
  x = std::min(std::max(x, 0), W - w);
  y = std::min(std::max(y, 0), H - h);
  EXPECT_EQ(first.window.left, x);
  EXPECT_EQ(first.window.top, y);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "DlgPosLeft", -1), moved.x) << "Cancel leaves the place";
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "DlgPosTop", -1), moved.y);

  // another kind of dialog opens there; OK leaves its own place
  const POINT second{90, 60};
  const Opened rotate = Open("Arrange", kRotate, IDCANCEL, &second);
  EXPECT_EQ(rotate.window.left, moved.x);
  EXPECT_EQ(rotate.window.top, moved.y);
  const Opened again = Open("Edit", kSelectByKind, IDCANCEL);
  EXPECT_EQ(again.window.left, second.x);
  EXPECT_EQ(again.window.top, second.y);
}

TEST_F(DialogPositionRoad, AStoredPlaceOffTheScreenIsBroughtBack)
{
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int left, top;
    bool rightEdge, bottomEdge;
  };
  // (a side clamped to 0 may sit a frame's margin inside the screen)
  for (const Case& c : {Case{W + 500, 10, true, false}, Case{-300, H + 40, false, true}, Case{-20, -30, false, false}}) {
    SCOPED_TRACE(c.left);
    g_app.WriteVersionedProfileInt("Settings", "DlgPosLeft", c.left);
    g_app.WriteVersionedProfileInt("Settings", "DlgPosTop", c.top);
    const Opened o = Open("Edit", kSelectByKind, IDCANCEL);
    // on the screen whole; a side pushed off comes back to the screen's edge
    EXPECT_GE(o.window.left, 0);
    EXPECT_GE(o.window.top, 0);
    EXPECT_LE(o.window.right, W);
    EXPECT_LE(o.window.bottom, H);
    if (c.rightEdge) {
      EXPECT_EQ(o.window.right, W) << "the right edge touches the screen's";
    }
    if (c.bottomEdge) {
      EXPECT_EQ(o.window.bottom, H);
    } else if (c.top > 0) {
      EXPECT_EQ(o.window.top, c.top);
    }
  }
}

}  // namespace
