// Placing texts, points and the rectangle shapes with their tools in a map
// window: one object per use at the clicked or dragged place, one undo step
// "Creation" each, the tool gone afterwards unless kept, the enabling rules
// of their commands, and the object in the window's picture.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "tools/ShapeTools.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
// Tests send commands and mouse input to the view, then check the document's list, its current
// tool and the window's pixels. Text actions are queued before the click that opens the dialog.
class ShapeToolsTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
  }
  void TearDown() override
  {
    // An action left over by a failed test would otherwise run in the next test's dialog.
    AfxClearModalActions();
    MapWindowTest::TearDown();
  }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  int TopId() { return doc->GetCurrentTool()->GetToolId(); }
  bool Enabled(UINT id, int* check = nullptr)
  {
    CCmdUI ui;
    ui.m_nID = id;
    // This asks the update handler for the command's state and does not run the command itself.
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    if (check)
      *check = ui.m_nCheck;
    return ui.m_bEnabled != FALSE;
  }
  // The next modal dialog gets the text typed and OK.
  void TypeText(const char* text)
  {
    // Only the pointer is captured, so the string must live until the dialog opens; the literals
    // passed by the tests do.
    AfxQueueModalAction([text](CWnd* d) {
      d->SetDlgItemText(1079, text);
      static_cast<CDialog*>(d)->OnOK();
    });
  }
  // The number of pixels of the window's picture in the device rectangle
  // that are not white.
  int InkIn(RECT r)
  {
    // Queued messages are handled before the repaint, so the pixels read below include the latest
    // change.
    AfxPumpMessages();
    EXPECT_TRUE(UpdateWindow(view.m_hWnd));
    // GetPixel gives CLR_INVALID outside the window, which would count as ink. The limits are W -
    // 1 and H - 1 because both loops include their ends; a rectangle wholly outside gives 0.
    r = RECT{std::max(r.left, LONG(0)), std::max(r.top, LONG(0)), std::min(r.right, LONG(W - 1)), std::min(r.bottom, LONG(H - 1))};
    HDC dc = GetDC(view.m_hWnd);
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255))
          ++n;
    ReleaseDC(view.m_hWnd, dc);
    return n;
  }
  COLORREF PixelAt(POINT p)
  {
    AfxPumpMessages();
    EXPECT_TRUE(UpdateWindow(view.m_hWnd));
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  }
  RECT DeviceBounds(const DisplayObject* o)
  {
    // The conversion works on a copy, so the object's own bounds stay in page units.
    RECT r = o->m_bounds;
    view.LogicalToDevice(&r);
    // Device y runs against page y, so top and bottom change places in the conversion. Sorting the
    // sides keeps loops such as InkIn's from being empty.
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
  }
};

// ---- text ----

TEST_F(ShapeToolsTest, TheTextToolTypesATextAtTheClickAsOneCreationStep)
{
  // a text 900 page units high (the window shows 10000 x 10000)
  const double height = 900.0 * 72 / g_logPerInch;
  // The font height is in points: at 1000000 page units per inch, 900 units are 0.0648 point.
  doc->m_defFont.height = height;
  doc->m_defFont.color = RGB(0, 0, 0);
  // Cleared after the defaults are set, so that a modified document later on can only come from
  // placing the text.
  doc->SetModifiedFlag(FALSE);
  Command(1056);
  ASSERT_EQ(TopId(), TOOL_TEXT);
  TypeText("Albany");
  const POINT click{100, 120};
  lxtest::Click(&view, click);
  // No action left means that the click really opened the dialog.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* text = dynamic_cast<DL_Text*>(At(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_kind, DOK_TEXT);
  EXPECT_STREQ(text->m_text.c_str(), "Albany");
  const POINT page = Page(click);
  EXPECT_EQ(text->m_anchor.x, page.x);
  EXPECT_EQ(text->m_anchor.y, page.y);
  EXPECT_EQ(text->m_font.height, height);
  // The width has been measured by the time the click returns.
  EXPECT_GT(text->m_width, 0);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(TopId(), TOOL_SELECT);  // one text, then the tool is gone
  // the picture shows it inside its bounds
  EXPECT_GT(InkIn(DeviceBounds(text)), 5);
  // Undo must take the text out and redo must bring it back, each in a single step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 0);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 1);
}

TEST_F(ShapeToolsTest, CancellingTheTextDialogPlacesNothingAndRecordsNothing)
{
  char before[256];
  // The menu text is compared before and after: the same text means that no new step was put on
  // top.
  GetUndoMenuText(before, false);
  Command(1056);
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(1079, "lost");
    static_cast<CDialog*>(d)->OnCancel();
  });
  lxtest::Click(&view, POINT{100, 100});
  EXPECT_EQ(List()->GetCount(), 0);
  char after[256];
  GetUndoMenuText(after, false);
  EXPECT_STREQ(before, after);
  // A cancelled dialog uses up the tool just as a placed text does.
  EXPECT_EQ(TopId(), TOOL_SELECT);
}

TEST_F(ShapeToolsTest, AKeptTextToolPlacesTextsUntilItsOwnCommandEndsIt)
{
  Command(1056);
  // Keeping applies to the tool now running, so this has to follow the command that starts it.
  Command(ID_KEEP_TOOL);
  TypeText("one");
  lxtest::Click(&view, POINT{60, 60});
  // A queued action serves one dialog, so the second click needs its own.
  TypeText("two");
  lxtest::Click(&view, POINT{160, 160});
  ASSERT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(TopId(), TOOL_TEXT);
  Command(1056);  // ends the tool, starts no other
  EXPECT_EQ(TopId(), TOOL_SELECT);
}

// ---- points ----

TEST_F(ShapeToolsTest, ThePointToolPlacesTheDefaultMarkerAtTheClick)
{
  // a marker 600 page units wide
  const double size = 600.0 * 1000 / g_logPerInch;
  // Marker sizes are in thousandths of an inch: at 1000000 page units per inch, 600 units give
  // 0.6.
  doc->m_defMarker.size = size;
  doc->m_defMarker.fillColor = RGB(200, 0, 0);
  doc->m_defMarker.lineColor = RGB(200, 0, 0);
  doc->SetModifiedFlag(FALSE);
  Command(1055);
  ASSERT_EQ(TopId(), TOOL_POINT);
  const POINT click{150, 90};
  // Read before the click and checked below to be white, so the ink found afterwards belongs to
  // the marker.
  const COLORREF before = PixelAt(click);
  lxtest::Click(&view, click);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* point = dynamic_cast<DL_Point*>(At(0));
  ASSERT_NE(point, nullptr);
  const POINT page = Page(click);
  EXPECT_EQ(point->m_position.x, page.x);
  EXPECT_EQ(point->m_position.y, page.y);
  EXPECT_EQ(point->m_marker.size, size);
  // -1 marks a point without an id number.
  EXPECT_EQ(point->m_idNumber, -1);
  EXPECT_EQ(point->m_centroid.x, page.x);  // bounds and centroid made at once
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(TopId(), TOOL_SELECT);
  EXPECT_EQ(before, RGB(255, 255, 255));
  EXPECT_GT(InkIn(DeviceBounds(point)), 3);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 0);
}

TEST_F(ShapeToolsTest, TheSecondClickOfTheDoubleClickThatPlacedAPointOpensNoSheet)
{
  // The hook is a lambda without captures, which can reach a static but not an ordinary local.
  static int opened = 0;
  // The static outlives the test body, so a repeated run in one process needs the reset.
  opened = 0;
  const ObjectPropertiesHook previous = SetObjectPropertiesHook([](DisplayObject*) { ++opened; });
  // A minute keeps the EditProperties call below within the double-click time, even on a slow
  // machine.
  AfxSetDoubleClickTime(60000);
  Command(1055);
  lxtest::Click(&view, POINT{150, 90});
  ASSERT_EQ(List()->GetCount(), 1);
  At(0)->EditProperties();  // what the double click would open
  EXPECT_EQ(opened, 0);
  // With a limit of 1 ms and a sleep of 5 ms, the next call falls outside the double-click time
  // and must open the sheet.
  AfxSetDoubleClickTime(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  At(0)->EditProperties();
  EXPECT_EQ(opened, 1);
  AfxSetDoubleClickTime(0);
  SetObjectPropertiesHook(previous);
}

TEST_F(ShapeToolsTest, ThePointCommandIsDisabledWithAnActiveInsetOnALockedLayerAndOnAPrismMap)
{
  int check = 0;
  EXPECT_TRUE(Enabled(1055, &check));
  EXPECT_EQ(check, 0);
  // While the tool runs its command stays enabled but is checked, and sending it again ends the
  // tool.
  Command(1055);
  EXPECT_TRUE(Enabled(1055, &check));
  EXPECT_EQ(check, 1);
  Command(1055);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  tools_test::AddActiveInset(doc.get(), GRECT{0, 0, 10000, 10000}, GRECT{6000, 6000, 9000, 9000});
  EXPECT_FALSE(Enabled(1055));
  EXPECT_FALSE(Enabled(1056));
  EXPECT_FALSE(Enabled(1057));
  // -1 makes no inset active, which enables the command again.
  doc->m_insets.SetActive(-1);
  EXPECT_TRUE(Enabled(1055));
  doc->GetActiveLayer()->SetMapType(MAP_PRISM);
  EXPECT_FALSE(Enabled(1055));  // points: not on a prism map
  EXPECT_TRUE(Enabled(1056));   // texts and shapes: there too
  EXPECT_TRUE(Enabled(1061));
  EXPECT_FALSE(Enabled(1124));
  // The map type goes back first, so that the lock alone accounts for the disabled commands below.
  doc->GetActiveLayer()->SetMapType(MAP_BASE);
  doc->GetActiveLayer()->SetLocked(true, false);
  for (UINT id : {1055u, 1056u, 1057u, 1061u, 1126u})
    EXPECT_FALSE(Enabled(id)) << id;
}

// ---- solids ----

TEST_F(ShapeToolsTest, EachShapeCommandDrawsItsKindInTheDraggedRectangle)
{
  struct Case {
    UINT command;
    BYTE kind;
  } cases[] = {{1057, DOK_RECT}, {1058, DOK_ROUNDRECT}, {1060, DOK_ELLIPSE}};
  for (const Case& c : cases) {
    // The count before the drag is also the index of the object the drag will append.
    const int before = List()->GetCount();
    Command(c.command);
    // These shape tools use their command number as tool id, unlike the text and point tools.
    ASSERT_EQ(TopId(), static_cast<int>(c.command));
    const POINT from{50, 60}, to{180, 140};
    lxtest::Drag(&view, from, to);
    ASSERT_EQ(List()->GetCount(), before + 1) << c.command;
    auto* s = dynamic_cast<DL_Solid*>(At(before));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, c.kind);
    const POINT a = Page(from), b = Page(to);
    // The drag runs down in device pixels but y runs the other way on the page, so the expected
    // sides are sorted before comparing.
    EXPECT_EQ(s->m_rect.left, std::min(a.x, b.x));
    EXPECT_EQ(s->m_rect.right, std::max(a.x, b.x));
    EXPECT_EQ(s->m_rect.top, std::min(a.y, b.y));
    EXPECT_EQ(s->m_rect.bottom, std::max(a.y, b.y));
    if (c.kind != DOK_ROUNDRECT) {  // (its corners are an eighth of an inch: more than this small page)
      EXPECT_GT(s->GetArea(), 0);  // measured at once
      EXPECT_GT(s->GetLength(), 0);
    }
    EXPECT_EQ(TopId(), TOOL_SELECT);
  }
  // three steps, undone one by one
  for (int n = 2; n >= 0; --n) {
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_EQ(List()->GetCount(), n);
  }
}

TEST_F(ShapeToolsTest, SquareAndCircleAreCentredOnThePressPoint)
{
  Command(1061);
  // The drag is 40 pixels across and 20 down. Unequal on purpose: the circle's box must still come
  // out square.
  const POINT from{150, 150}, to{190, 170};
  lxtest::Drag(&view, from, to);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* s = dynamic_cast<DL_Solid*>(At(0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_kind, DOK_CIRCLE);
  const POINT c = Page(from);
  // Halving whole numbers can lose half a unit, hence the tolerance of 1.
  EXPECT_NEAR((s->m_rect.left + s->m_rect.right) / 2, c.x, 1);
  EXPECT_NEAR((s->m_rect.top + s->m_rect.bottom) / 2, c.y, 1);
  EXPECT_NEAR(s->m_rect.right - s->m_rect.left, s->m_rect.bottom - s->m_rect.top, 1);
}

TEST_F(ShapeToolsTest, ARectangleIsFilledInThePictureWithTheDefaultFill)
{
  InitFillBundle(&doc->m_defFill, RGB(0, 0, 220), RGB(255, 255, 255), 2, -2, 1.0f, 2);
  doc->SetModifiedFlag(FALSE);
  // (110, 100) is the middle of the coming drag from (60, 60) to (160, 140); it must be white
  // first, or the blue below would prove nothing.
  EXPECT_EQ(PixelAt(POINT{110, 100}), RGB(255, 255, 255));
  Command(1057);
  lxtest::Drag(&view, POINT{60, 60}, POINT{160, 140});
  ASSERT_EQ(List()->GetCount(), 1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(PixelAt(POINT{110, 100}), RGB(0, 0, 220));
  // A point outside the rectangle stays white, so the fill has not spread over the window.
  EXPECT_EQ(PixelAt(POINT{200, 200}), RGB(255, 255, 255));
}

TEST_F(ShapeToolsTest, ADragOfTwoPixelsMakesNothingAndOpensNoStep)
{
  char before[256];
  GetUndoMenuText(before, false);
  Command(1057);
  // The height of 40 pixels would do; the width of 2 alone is enough to drop the drag.
  lxtest::Drag(&view, POINT{100, 100}, POINT{102, 140});
  EXPECT_EQ(List()->GetCount(), 0);
  char after[256];
  GetUndoMenuText(after, false);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(TopId(), TOOL_SELECT);
}

TEST_F(ShapeToolsTest, AKeptEllipseToolDrawsThreeAndItsOwnCommandOnlyEndsIt)
{
  Command(1060);
  Command(ID_KEEP_TOOL);
  // The ellipses span 20 to 70, 80 to 130 and 140 to 190 in x, so they do not overlap.
  for (int i = 0; i < 3; ++i)
    lxtest::Drag(&view, POINT{20 + 60 * i, 40}, POINT{70 + 60 * i, 90});
  EXPECT_EQ(List()->GetCount(), 3);
  EXPECT_EQ(TopId(), 1060);
  // The tool's own command ends it without starting a new one, even when it is kept.
  Command(1060);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  Command(1057);  // another shape's command ends the tool and starts its own
  EXPECT_EQ(TopId(), 1057);
  Command(1058);
  EXPECT_EQ(TopId(), 1058);
}

TEST_F(ShapeToolsTest, RegionsReplaceEachOtherWithAddRegionsOffAndAccumulateWithItOn)
{
  doc->m_addRegions = false;
  Command(1126);
  lxtest::Drag(&view, POINT{40, 40}, POINT{100, 100});
  // The tool ended with the first region, so the command is sent again for the second.
  Command(1126);
  lxtest::Drag(&view, POINT{120, 120}, POINT{200, 200});
  // A count of 1 after two drags means that the second region took the first one's place.
  ASSERT_EQ(List()->GetCount(), 1);
  auto* region = dynamic_cast<DL_Solid*>(At(0));
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->m_flags & DOF_REGION);
  EXPECT_EQ(region->m_line.color, RGB(255, 0, 0));
  EXPECT_EQ(region->m_value, 0);
  EXPECT_EQ(region->GetSIDLabel(), nullptr);  // no radius for a rectangle
  // the replacement was one step: its undo brings the first region back
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(List()->GetCount(), 1);
  // The region that came back ends left of x = 120, where the second one began, so it is the
  // first.
  EXPECT_LT(At(0)->m_bounds.right, Page(POINT{120, 120}).x);
  doc->m_addRegions = true;
  // 1124 draws a circular region; with adding on, it joins the restored one instead of replacing
  // it.
  Command(1124);
  lxtest::Drag(&view, POINT{150, 150}, POINT{170, 170});
  EXPECT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(At(1)->m_kind, DOK_CIRCLE);
  // no coordinate system: no radius, no label
  EXPECT_EQ(At(1)->GetValue(), 0);
  EXPECT_EQ(At(1)->GetSIDLabel(), nullptr);
}

// 1061 and 1124 share cursor and kind and differ only in mode, as do 1059 and 1125; 1057 and 1126
// agree in all three values.
TEST(SolidToolCommands, TheTableOfShapeCommands)
{
  struct Case {
    int command, mode;
    UINT cursor;
    BYTE kind;
  } cases[] = {
      {1057, 1, 253, 4}, {1058, 2, 254, 5}, {1059, 5, 267, 6}, {1060, 3, 255, 7},
      {1061, 4, 266, 8}, {1124, 6, 266, 8}, {1125, 7, 267, 6}, {1126, 1, 253, 4},
  };
  for (const Case& c : cases) {
    // The outputs are reset to 0 for each case. No expected value is 0, so an output left
    // unwritten fails.
    int mode = 0;
    UINT cursor = 0;
    BYTE kind = 0;
    ASSERT_TRUE(SolidToolCommandInfo(c.command, &mode, &cursor, &kind)) << c.command;
    EXPECT_EQ(mode, c.mode) << c.command;
    EXPECT_EQ(cursor, c.cursor) << c.command;
    EXPECT_EQ(kind, c.kind) << c.command;
  }
  // A command outside the table returns false, and null outputs are accepted for it.
  EXPECT_FALSE(SolidToolCommandInfo(1062, nullptr, nullptr, nullptr));
}
}  // namespace
