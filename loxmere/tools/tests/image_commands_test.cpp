// The map view's image commands on the one selected image: enabled only
// then, each opens its dialog on that image, OK leaves one "Edit Bitmap"
// step, and the map window shows the changed pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "afx/Dialog.h"
#include "base/Undo.h"
#include "objects/DL_Bitmap.h"
#include "objects/tests/image_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "tools/ImageCommands.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
// A w x h 24-bit image of one colour.
CBitmapImage PlainImage(int w, int h, BYTE r, BYTE g, BYTE b)
{
  return lxtest::PaintedImage(w, h, [=](int, int) { return RGB(r, g, b); });
}

// The fixture puts a grey image and a square area in the map window's list, both unselected. Each
// test makes its own selection, sends menu ids to the view and answers the modal dialogs with
// actions queued beforehand; what a command did is read from the image, from the window's pixels
// and from undo.
class ImageCommandsTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The 8 x 8 image fills 2000 to 6000 of the page on both axes, so its middle is (4000, 4000),
    // the point ImageCentre converts for the pixel checks.
    bitmap = CreateBitmapObject(List(), PlainImage(8, 8, 100, 100, 100), nullptr, GRECT{2000, 2000, 6000, 6000}, 1);
    ASSERT_NE(bitmap, nullptr);
    area = tools_test::AddSquare(List(), 7000, 7000, 1000);
    List()->DeselectAll(false, false);
  }
  void TearDown() override
  {
    // Actions left over by a test that failed early are dropped here, so that they cannot answer a
    // dialog of the next test.
    AfxClearModalActions();
    MapWindowTest::TearDown();
  }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  // Asks the view for the command's state as a menu update does: the handler writes its answer
  // into ui, and nothing is executed.
  bool Enabled(UINT id)
  {
    CCmdUI ui;
    ui.m_nID = id;
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.m_bEnabled != FALSE;
  }
  COLORREF WindowPixel(int x, int y)
  {
    // Waiting messages are handled and the window is painted before the pixel is read; without
    // both, GetPixel could return the picture from before the command.
    AfxPumpMessages();
    EXPECT_TRUE(UpdateWindow(view.m_hWnd));
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  }
  POINT ImageCentre() { return Device(4000, 4000); }
  DL_Bitmap* bitmap = nullptr;
  DL_Area* area = nullptr;
};

TEST_F(ImageCommandsTest, TheImageCommandsAreEnabledForOneSelectedImageOnly)
{
  const UINT ids[] = {1142, 1143, 1144, 1145, 1146, 1147, 1148};
  for (UINT id : ids)
    EXPECT_FALSE(Enabled(id)) << id;  // nothing selected
  bitmap->Select(0, false, false);
  EXPECT_EQ(SelectedImageObject(), bitmap);
  for (UINT id : ids)
    EXPECT_TRUE(Enabled(id)) << id;
  // The image stays selected, so this makes two objects and SelectedImageObject has no single one
  // to return.
  area->Select(0, false, false);  // two selected
  EXPECT_EQ(SelectedImageObject(), nullptr);
  for (UINT id : ids)
    EXPECT_FALSE(Enabled(id)) << id;
  bitmap->Deselect(false, false);  // one, but no image
  EXPECT_FALSE(Enabled(1142));
  area->Deselect(false, false);
  bitmap->Select(0, false, false);
  // The image is again the only selected object, so the map type alone must turn the command off.
  doc->GetActiveLayer()->SetMapType(MAP_PRISM);
  EXPECT_FALSE(Enabled(1145));
  // The map type goes back first, so that the next refusal can come only from the locked layer.
  doc->GetActiveLayer()->SetMapType(MAP_BASE);
  doc->GetActiveLayer()->SetLocked(true, false);
  EXPECT_FALSE(Enabled(1148));
}

TEST_F(ImageCommandsTest, BrightnessFromTheMenuChangesThePixelsShownAsOneEditBitmapStep)
{
  bitmap->Select(0, false, false);
  const POINT c = ImageCentre();
  ASSERT_EQ(WindowPixel(c.x, c.y), RGB(100, 100, 100));
  std::string title;
  // The action has to be queued before the command: the dialog is modal, so SendMessage returns
  // only after it has closed. The captured title lives in the test's frame, which outlasts that
  // call.
  AfxQueueModalAction([&title](CWnd* d) {
    CString t;
    d->GetWindowText(t);
    title = t.c_str();
    d->SetDlgItemText(102, "60");
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1145);
  // An empty queue proves that a dialog did open and used up the action.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(title, "Adjust Image Brightness");
  // Only the direction of the change is fixed here, brighter than 100; the exact colour is taken
  // from the image and then expected in the window.
  const COLORREF after = bitmap->m_image.GetPixelColor(4, 4);
  EXPECT_GT(GetRValue(after), 100);
  EXPECT_EQ(WindowPixel(c.x, c.y), after);
  char text[256];
  GetUndoMenuText(text, false);
  EXPECT_NE(std::string(text).find("Edit Bitmap"), std::string::npos) << text;
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(bitmap->m_image.GetPixelColor(4, 4), RGB(100, 100, 100));
  EXPECT_EQ(WindowPixel(c.x, c.y), RGB(100, 100, 100));
}

TEST_F(ImageCommandsTest, EachFilterCommandOpensItsDialog)
{
  bitmap->Select(0, false, false);
  struct Case {
    UINT id;
    const char* title;
  } cases[] = {{1142, "Sharpen Image"},       {1146, "Adjust Image Contrast"}, {1147, "Adjust Image Saturation"},
               {1143, "Apply Median Filter"}, {1144, "Apply Spatial Filter"}};
  for (const Case& k : cases) {
    std::string title;
    AfxQueueModalAction([&title](CWnd* d) {
      CString t;
      d->GetWindowText(t);
      title = t.c_str();
      static_cast<CDialog*>(d)->OnCancel();
    });
    // If the command opened no dialog, title would stay empty and the comparison below would fail
    // for this id.
    Command(k.id);
    EXPECT_EQ(title, k.title) << k.id;
  }
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(bitmap->m_image.GetPixelColor(4, 4), RGB(100, 100, 100));  // Cancel keeps the image
}

TEST_F(ImageCommandsTest, ConvertColorDepthOffersTheImagesDepthAndMakesAnEightBitImage)
{
  bitmap->Select(0, false, false);
  bool coloursEnabled = false;
  AfxQueueModalAction([&coloursEnabled](CWnd* d) {
    coloursEnabled = d->GetDlgItem(100)->IsWindowEnabled() != FALSE;
    // CheckDlgButton sets one button and leaves the others of its group alone, so the colours
    // button is cleared by hand before grey levels is checked.
    d->CheckDlgButton(100, BST_UNCHECKED);
    d->CheckDlgButton(101, BST_CHECKED);  // grey levels
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1148);
  EXPECT_TRUE(coloursEnabled);  // a 24-bit image may become 256 colours
  VKBITMAPINFO info{};
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.bitsPerPixel, 8);
  // Undo has to bring back the depth as well as the pixels: 24 bits here, then 8 again after the
  // redo.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.bitsPerPixel, 24);
  // now 8 bits again: only grey levels are offered
  ASSERT_TRUE(RedoLastTransaction());
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.bitsPerPixel, 8);
  // The command needs the image selected, and this test does not rely on the redo having kept the
  // selection.
  if (!bitmap->IsSelected())
    bitmap->Select(0, false, false);
  // The flag is still true from the first dialog, so the false expected at the end can come only
  // from this second one.
  AfxQueueModalAction([&coloursEnabled](CWnd* d) {
    coloursEnabled = d->GetDlgItem(100)->IsWindowEnabled() != FALSE;
    EXPECT_EQ(d->IsDlgButtonChecked(101), static_cast<UINT>(BST_CHECKED));
    static_cast<CDialog*>(d)->OnCancel();
  });
  Command(1148);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_FALSE(coloursEnabled);
}
}  // namespace
