// The transparent-colour tool on a bitmap of the map window: picks from the
// window's pixels into the dialog's rows, Apply and OK store the list as
// one undo step each, Cancel and OK end the tool, Esc does not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Undo.h"
#include "objects/DL_Bitmap.h"
#include "objects/tests/image_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/MessageFixture.h"
#include "tools/TransparentColorTool.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/VKBitmap.h"
#include "vazudur2/WindowDC.h"

namespace {
class TransparentColorTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    previousUi = SetMessageUi(&ui);
    const std::vector<BYTE> dib = lxtest::PaintedDib(4, 4, [](int, int) { return RGB(200, 60, 30); });
    CBitmapImage image;
    ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
    bitmap = CreateBitmapObject(List(), image, nullptr, GRECT{2000, 2000, 8000, 8000}, 1);
    ASSERT_NE(bitmap, nullptr);
    List()->DeselectAll(false, false);
    bitmap->Select(0, false, false);
  }
  void TearDown() override
  {
    SetMessageUi(previousUi);
    MapWindowTest::TearDown();
  }
  CTransparentColorTool* Tool() { return dynamic_cast<CTransparentColorTool*>(doc->GetCurrentTool()); }
  COLORREF Pixel(POINT p)
  {
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  }
  DL_Bitmap* bitmap = nullptr;
  lxtest::RecordingUi ui;
  IMessageUi* previousUi = nullptr;
};

TEST_F(TransparentColorTest, APickFillsTheFirstRowAndApplyAndOkStoreOneStepEach)
{
  view.SendMessage(WM_COMMAND, 1149, 0);
  ASSERT_NE(Tool(), nullptr);
  CTransparentColorDlg& dlg = Tool()->Dialog();
  ASSERT_TRUE(dlg.GetSafeHwnd());
  EXPECT_TRUE(dlg.Colors().empty());
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const POINT at = Device(5000, 5000);
  const COLORREF under = Pixel(at);
  lxtest::Click(&view, at);
  ASSERT_EQ(dlg.Colors().size(), 1u);
  EXPECT_EQ(dlg.Colors()[0], under);
  // Shift+right adds a row, a right click on the last row wraps to the first
  lxtest::Click(&view, at, lxtest::kRight, lxtest::kShift);
  ASSERT_EQ(dlg.Colors().size(), 2u);
  EXPECT_EQ(dlg.GetSelectedRow(), 1);
  lxtest::Click(&view, at, lxtest::kRight);
  EXPECT_EQ(dlg.GetSelectedRow(), 0);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(12321, 0), 0);  // Apply
  ASSERT_EQ(bitmap->m_nTransparentColors, 2);
  EXPECT_EQ(bitmap->m_pTransparentColors[0], under);
  // Esc in the view neither picks nor ends the tool
  lxtest::Key(&view, VK_ESCAPE);
  ASSERT_NE(Tool(), nullptr);
  // Delete All then OK: no colours, and the tool ends
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0), 0);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(bitmap->m_nTransparentColors, 0);
  EXPECT_EQ(bitmap->m_pTransparentColors, nullptr);
  ASSERT_TRUE(UndoLastTransaction());  // the OK
  EXPECT_EQ(bitmap->m_nTransparentColors, 2);
  ASSERT_TRUE(UndoLastTransaction());  // the Apply
  EXPECT_EQ(bitmap->m_nTransparentColors, 0);
}

TEST_F(TransparentColorTest, CancelStoresNothingAndAnotherSelectionIsRefused)
{
  view.SendMessage(WM_COMMAND, 1149, 0);
  ASSERT_NE(Tool(), nullptr);
  Tool()->Dialog().SetPickedColor(RGB(1, 2, 3));
  EXPECT_FALSE(Tool()->OnCommand(&view, 1025));  // commands are refused meanwhile
  Tool()->Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(bitmap->m_nTransparentColors, 0);
  EXPECT_FALSE(UndoLastTransaction());
  // not a bitmap: 5249
  List()->DeselectAll(false, false);
  tools_test::AddSquare(List(), 100, 100, 100)->Select(0, false, false);
  ui.dialogs.clear();
  EXPECT_FALSE(StartTransparentColorTool());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Select a bitmap object first.");
}
}  // namespace
