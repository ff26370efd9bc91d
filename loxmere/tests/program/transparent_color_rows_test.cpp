// Image > Select Transparent Colors... on a bitmap of the program's first
// map: the rows of the "Select Transparent Color" dialog as Add, Delete and
// Delete All change them, the limit of 256 colours, and what Apply stores;
// the dialog's table holds two cells a row, the colour as "RGB(r,g,b)" and
// a swatch, the selected cell framed in black; a click in the map picks the
// pixel under the pointer into the selected row, Shift and Ctrl clicks zoom
// by 2 and by a half about the clicked point and pick nothing, Shift and
// Ctrl held show the magnifiers; the map's commands are refused while the
// dialog is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VoDivUze3/TableCtl.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"
#include "tools/ToolFeedback.h"
#include "tools/TransparentColorTool.h"

namespace {

constexpr COLORREF kA = RGB(10, 20, 30), kB = RGB(40, 50, 60), kC = RGB(70, 80, 90), kPainted = RGB(30, 90, 220);
constexpr UINT kTransparentColors = 1149, kZoomIn = 1025;

class TransparentColorRows : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    CurrentDocScope scope(doc, view);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    // a bitmap of one colour over a good part of the page
    const GPOINT a = lxtest::PagePoint(doc, 0.3, 0.3), b = lxtest::PagePoint(doc, 0.6, 0.6);
    bitmap = CreateBitmapObject(list, lxtest::PaintedImage(4, 4, [](int, int) { return kPainted; }), nullptr,
                                GRECT{a.x, a.y, b.x, b.y}, 1);
    ASSERT_NE(bitmap, nullptr);
    list->DeselectAll(false, false);
    bitmap->Select(0, false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  // The command from the Image menu.
  CTransparentColorDlg* Open()
  {
    ChooseFromMenu("Image", kTransparentColors);
    auto* tool = dynamic_cast<CTransparentColorTool*>(doc->GetCurrentTool());
    return tool ? &tool->Dialog() : nullptr;
  }
  void Colours(std::vector<COLORREF> colours)
  {
    bitmap->m_nTransparentColors = static_cast<int>(colours.size());
    bitmap->m_pTransparentColors = static_cast<COLORREF*>(std::malloc(colours.size() * sizeof(COLORREF)));
    for (size_t i = 0; i < colours.size(); ++i) bitmap->m_pTransparentColors[i] = colours[i];
  }
  int ToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }
  // The middle of the bitmap in the window.
  POINT OnTheBitmap() const
  {
    return lxtest::DevicePoint(view, GPOINT{(double(bitmap->m_bounds.left) + bitmap->m_bounds.right) / 2,
                                            (double(bitmap->m_bounds.top) + bitmap->m_bounds.bottom) / 2});
  }
  void Press(CTransparentColorDlg* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Three rows A, B, C.
  void ThreeRows(CTransparentColorDlg* dlg)
  {
    Press(dlg, 101);  // Delete All
    for (COLORREF c : {kA, kB, kC}) {
      Press(dlg, 100);  // Add
      dlg->SetPickedColor(c);
    }
    ASSERT_EQ(dlg->Colors(), (std::vector<COLORREF>{kA, kB, kC}));
  }
  DL_Bitmap* bitmap = nullptr;
};

TEST_F(TransparentColorRows, TheTwoHundredFiftySeventhColourIsRefused)
{
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  for (int i = 0; i < kMaxTransparentColors; ++i)
    Press(dlg, 100);
  ASSERT_EQ(dlg->Colors().size(), 256u);
  EXPECT_EQ(dlg->GetSelectedRow(), 255);
  ui.dialogs.clear();
  Press(dlg, 100);
  EXPECT_EQ(dlg->Colors().size(), 256u) << "nothing is added";
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Number of transparent colors are limited to 256");
  Press(dlg, IDOK);
  EXPECT_EQ(bitmap->m_nTransparentColors, 256);
}

TEST_F(TransparentColorRows, DeleteMovesTheLaterRowsUpAndAnAddedRowShowsWhatItsEntryHeld)
{
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  struct Case {
    int selected;
    std::vector<COLORREF> left;
    int selectedAfter;
  };
  for (const Case& c : {Case{0, {kB, kC}, 0}, Case{1, {kA, kC}, 1}, Case{2, {kA, kB}, 1}}) {
    SCOPED_TRACE(c.selected);
    ThreeRows(dlg);
    dlg->SelectRow(c.selected);
    Press(dlg, 102);  // Delete
    EXPECT_EQ(dlg->Colors(), c.left);
    EXPECT_EQ(dlg->GetSelectedRow(), c.selectedAfter);
    // The third entry still holds C: a row added now shows it.
    Press(dlg, 100);
    ASSERT_EQ(dlg->Colors().size(), 3u);
    EXPECT_EQ(dlg->Colors()[2], kC);
    EXPECT_EQ(dlg->GetSelectedRow(), 2);
  }
  // Delete All clears every entry: an added row is black.
  Press(dlg, 101);
  EXPECT_TRUE(dlg->Colors().empty());
  Press(dlg, 100);
  EXPECT_EQ(dlg->Colors(), (std::vector<COLORREF>{RGB(0, 0, 0)}));
}

TEST_F(TransparentColorRows, AnEmptiedListAppliedLeavesTheBitmapWithoutColours)
{
  Colours({kA, kB});
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Colors(), (std::vector<COLORREF>{kA, kB}));
  EXPECT_EQ(dlg->GetSelectedRow(), 1) << "the last row is selected on opening";
  Press(dlg, 101);    // Delete All
  Press(dlg, 12321);  // Apply
  EXPECT_EQ(bitmap->m_nTransparentColors, 0);
  EXPECT_EQ(bitmap->m_pTransparentColors, nullptr);
  Press(dlg, IDCANCEL);
  EXPECT_EQ(bitmap->m_nTransparentColors, 0) << "Cancel after Apply keeps what was applied";
  EXPECT_EQ(dynamic_cast<CTransparentColorTool*>(doc->GetCurrentTool()), nullptr);
}

TEST_F(TransparentColorRows, TheTableShowsTwoCellsARowAndFramesTheSelectedOne)
{
  Colours({kA, kB});
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  auto* table = dynamic_cast<vkc::CTableCtl*>(dlg->GetDlgItem(103));
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->IsItemTable());
  EXPECT_EQ(table->GetItemColumns(), 2);
  EXPECT_EQ(table->GetItemCount(), 4);
  EXPECT_EQ(table->GetCurSel(), 2) << "the first cell of the last row";
  const RECT text0 = table->GetItemRect(0), swatch0 = table->GetItemRect(1), text1 = table->GetItemRect(2),
             swatch1 = table->GetItemRect(3);
  ASSERT_GT(text1.bottom - text1.top, 4);
  auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  auto leftEdge = [](const RECT& r) { return POINT{r.left, (r.top + r.bottom) / 2}; };
  CPicture shot;
  auto grab = [&] {
    table->RedrawRows();
    AfxPumpMessages();
    ASSERT_TRUE(GrabWindowPicture(table, shot));
  };
  auto pixel = [&](POINT p) {
    const uint32_t v = shot.At(p.x, p.y);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  ASSERT_NO_FATAL_FAILURE(grab());
  EXPECT_EQ(pixel(middle(swatch0)), kA);
  EXPECT_EQ(pixel(middle(swatch1)), kB);
  EXPECT_EQ(pixel(leftEdge(text1)), RGB(0, 0, 0)) << "the selected cell's frame";
  EXPECT_EQ(pixel(leftEdge(text0)), RGB(255, 255, 255));
  EXPECT_EQ(pixel(leftEdge(swatch1)), RGB(255, 255, 255));
  int ink = 0;
  for (int x = text0.left + 2; x < text0.right - 2; ++x)
    for (int y = text0.top + 2; y < text0.bottom - 2; ++y)
      ink += pixel(POINT{x, y}) != RGB(255, 255, 255);
  EXPECT_GT(ink, 0) << "the colour's text";

  // a click on a swatch selects its row: the pick goes there
  table->ClickItem(1);
  AfxPumpMessages();
  EXPECT_EQ(dlg->GetSelectedRow(), 0);
  EXPECT_EQ(table->GetCurSel(), 1);
  ASSERT_NO_FATAL_FAILURE(grab());
  EXPECT_EQ(pixel(leftEdge(swatch0)), RGB(0, 0, 0));
  EXPECT_EQ(pixel(leftEdge(text1)), RGB(255, 255, 255));
  const POINT at = OnTheBitmap();
  const COLORREF under = lxtest::WindowPixel(view, at);
  lxtest::Click(view, at);
  AfxPumpMessages();
  EXPECT_EQ(dlg->Colors(), (std::vector<COLORREF>{under, kB}));
  ASSERT_NO_FATAL_FAILURE(grab());
  EXPECT_EQ(pixel(middle(swatch0)), under);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  AfxPumpMessages();
  EXPECT_EQ(ToolId(), TOOL_SELECT);
}

TEST_F(TransparentColorRows, ShiftAndCtrlClicksZoomAndTheMapsCommandsAreRefused)
{
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const HCURSOR crosshair = doc->GetToolCursor();
  lxtest::KeyDown(view, VK_SHIFT);
  EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(250));
  lxtest::KeyUp(view, VK_SHIFT);
  EXPECT_EQ(doc->GetToolCursor(), crosshair);
  lxtest::KeyDown(view, VK_CONTROL);
  EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(251));
  lxtest::KeyUp(view, VK_CONTROL);
  EXPECT_EQ(doc->GetToolCursor(), crosshair);

  const double start = view->GetZoom();
  const POINT at = OnTheBitmap();
  lxtest::Click(view, at, lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_NEAR(view->GetZoom(), start * 2, start * 1e-6);
  lxtest::Click(view, at, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_NEAR(view->GetZoom(), start, start * 1e-6);
  EXPECT_TRUE(dlg->Colors().empty()) << "a zooming click picks nothing";

  ChooseFromMenu("View", kZoomIn);
  EXPECT_EQ(ToolId(), TOOL_TRANSPARENT_COLOR) << "the command is refused while the dialog is open";
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(ToolId(), TOOL_TRANSPARENT_COLOR) << "Esc does not end the tool";

  lxtest::Click(view, at);
  AfxPumpMessages();
  ASSERT_EQ(dlg->Colors().size(), 1u);
  EXPECT_EQ(dlg->Colors()[0], kPainted) << "the bitmap's colour under the pointer";
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  AfxPumpMessages();
  EXPECT_EQ(ToolId(), TOOL_SELECT);
  ASSERT_EQ(bitmap->m_nTransparentColors, 1);
  EXPECT_EQ(bitmap->m_pTransparentColors[0], kPainted);
}

}  // namespace
