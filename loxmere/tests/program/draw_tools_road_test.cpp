// The drawing tools of the Draw menu in the program's real windows, off
// screen: each solid shape command draws its kind of shape with a drag in
// the map window as one "Creation" step and ends; a drag of two pixels
// makes nothing; a double click on the tool's button keeps the tool for
// several shapes until its own command is chosen again. The Text tool asks
// for the text in the text properties dialog at the click (Cancel makes
// nothing); the Point tool puts a point with the document's marker where
// it is clicked.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "app/MainFrame.h"
#include "attributes/MarkerFontEdits.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class DrawToolsRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    base = Tool();  // the selection tool under every other
  }
  POINT Centre()
  {
    RECT client;
    view->GetClientRect(&client);
    return POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  }
  // A drag in the map window from the centre by (dx, dy) pixels.
  void DragBy(int dx, int dy, int from = 0)
  {
    const POINT c = Centre();
    const POINT a{c.x - 60 + from, c.y - 40 + from};
    lxtest::Drag(view, a, POINT{a.x + dx, a.y + dy});
    AfxPumpMessages();
  }
  DisplayObject* Last() { return list->GetCount() ? list->GetObjectAt(list->GetTailPosition()) : nullptr; }
  DL_Solid* LastSolid() { return dynamic_cast<DL_Solid*>(Last()); }
  // The page point of a window point.
  POINT Page(POINT device)
  {
    view->DeviceToLogical(&device, 1);
    return device;
  }
  CTool* Tool() { return doc->GetCurrentTool(); }
  // A double click on the command's button of the frame's tool bars.
  void DoubleClickButton(UINT command)
  {
    CBCGPToolBar* bar = nullptr;
    int index = -1;
    for (int i = 0; i < kToolBarCount && !bar; ++i) {
      index = frame->ToolBar(i).CommandToIndex(command);
      if (index >= 0)
        bar = &frame->ToolBar(i);
    }
    ASSERT_NE(bar, nullptr) << "no tool bar holds " << command;
    RECT r{};
    ASSERT_TRUE(bar->GetItemRect(index, &r));
    lxtest::DoubleClickChildAt(bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    AfxPumpMessages();
  }

  CDisplayList* list = nullptr;
  CTool* base = nullptr;
};

TEST_F(DrawToolsRoad, EachDrawCommandMakesItsShapeInOneStepAndEnds)
{
  const struct {
    UINT command;
    int kind;
  } rows[] = {{1057, 4}, {1058, 5}, {1059, 6}, {1060, 7}, {1061, 8}};
  int count = list->GetCount();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    ChooseFromMenu("Draw", row.command);
    ASSERT_NE(Tool(), base);
    EXPECT_EQ(Tool()->GetToolId(), static_cast<int>(row.command));
    DragBy(120, 70);
    ASSERT_EQ(list->GetCount(), ++count);
    DL_Solid* solid = LastSolid();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->m_kind, row.kind);
    EXPECT_GT(solid->m_rect.right - solid->m_rect.left, 0);
    EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
    EXPECT_EQ(Tool(), base) << "the tool ends after one shape";
  }
  // Edit > Undo takes the last shape away
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list->GetCount(), count - 1);
}

TEST_F(DrawToolsRoad, ADragOfTwoPixelsMakesNothing)
{
  const std::string before = UndoMenuText();
  ChooseFromMenu("Draw", 1057);
  DragBy(2, 2);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(UndoMenuText(), before) << "no step";
  EXPECT_EQ(Tool(), base);
}

TEST_F(DrawToolsRoad, ADoubleClickOnTheButtonKeepsTheToolUntilItsCommandComesAgain)
{
  DoubleClickButton(1060);
  ASSERT_EQ(Tool()->GetToolId(), 1060);
  for (int i = 0; i < 3; ++i)
    DragBy(80, 50, 30 * i);
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(Tool()->GetToolId(), 1060) << "the tool stays";
  // Ellipse chosen again: the tool ends and no new one starts
  ChooseFromMenu("Draw", 1060);
  EXPECT_EQ(Tool(), base);
  DragBy(80, 50);
  EXPECT_EQ(list->GetCount(), 3);
}

// The Curve button double-clicked: two lines make two curves, each its own
// "Creation" step, with the tool still up; "&Curve" chosen again ends it
// and starts none. Without the double click a cancelled line (Esc after the
// first click) makes nothing and still ends the tool.
TEST_F(DrawToolsRoad, ADoubleClickOnTheCurveButtonKeepsItForASecondLine)
{
  DoubleClickButton(1052);
  ASSERT_EQ(Tool()->GetToolId(), 1052);
  const POINT c = Centre();
  auto line = [&](int dy) {
    lxtest::MouseMove(view, POINT{c.x - 80, c.y + dy});
    lxtest::Click(view, POINT{c.x - 80, c.y + dy});
    lxtest::MouseMove(view, POINT{c.x + 60, c.y + dy + 20});
    lxtest::DoubleClick(view, POINT{c.x + 60, c.y + dy + 20});
    AfxPumpMessages();
  };
  const std::string before = UndoMenuText();
  line(-40);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(Tool()->GetToolId(), 1052) << "the tool stays for the second line";
  line(40);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(Tool()->GetToolId(), 1052);
  for (int i = 0; i < 2; ++i) {
    auto* curve = dynamic_cast<DL_Curve*>(list->GetObjectAt(i == 0 ? list->GetHeadPosition() : list->GetTailPosition()));
    ASSERT_NE(curve, nullptr) << i;
    GPOINT* v = nullptr;
    EXPECT_EQ(curve->GetVertices(&v), 2) << i;
  }
  // "&Curve" again: the tool ends and none starts
  ChooseFromMenu("Draw", 1052);
  EXPECT_EQ(Tool(), base);
  line(0);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list->GetCount(), 1) << "one step a line";
  ChooseFromMenu("Edit", 57644);
  EXPECT_EQ(list->GetCount(), 2);
  // a cancelled line makes nothing and ends the tool
  ChooseFromMenu("Draw", 1052);
  ASSERT_EQ(Tool()->GetToolId(), 1052);
  lxtest::MouseMove(view, c);
  lxtest::Click(view, c);
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(Tool(), base);
  ChooseFromMenu("Edit", 57643);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(UndoMenuText(), before);
}

// The text properties dialog: the text typed, OK (or Cancel).
AfxModalAction TypeText(const char* text, bool ok = true)
{
  return [text, ok](CWnd* d) {
    ASSERT_NE(dynamic_cast<CTextPropertiesDlg*>(d), nullptr);
    ASSERT_NE(d->GetDlgItem(IDC_TP_TEXT), nullptr);
    d->SetDlgItemText(IDC_TP_TEXT, text);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
  };
}

TEST_F(DrawToolsRoad, TheTextToolAsksForTheTextWhereItIsClicked)
{
  const POINT at = Centre();
  ChooseFromMenu("Draw", 1056);
  ASSERT_EQ(Tool()->GetToolId(), 1056);
  AfxQueueModalAction(TypeText("Lake Erie"));
  lxtest::Click(view, at);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no dialog at the click";
  ASSERT_EQ(list->GetCount(), 1);
  auto* text = dynamic_cast<DL_Text*>(Last());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_kind, DOK_TEXT);
  EXPECT_STREQ(text->m_text.GetString(), "Lake Erie");
  const POINT page = Page(at);
  EXPECT_TRUE(text->m_bounds.left <= page.x && page.x <= text->m_bounds.right) << "placed at the click";
  EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
  EXPECT_EQ(Tool(), base);
  // Cancel: nothing, and the tool ends
  ChooseFromMenu("Draw", 1056);
  AfxQueueModalAction(TypeText("Lake Huron", false));
  lxtest::Click(view, POINT{at.x + 40, at.y + 40});
  AfxPumpMessages();
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(Tool(), base);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(DrawToolsRoad, ThePointToolPutsAPointWithTheMapsMarkerAtTheClick)
{
  const POINT at{Centre().x + 25, Centre().y - 15};
  ChooseFromMenu("Draw", 1055);
  ASSERT_EQ(Tool()->GetToolId(), 1055);
  lxtest::Click(view, at);
  AfxPumpMessages();
  ASSERT_EQ(list->GetCount(), 1);
  auto* point = dynamic_cast<DL_Point*>(Last());
  ASSERT_NE(point, nullptr);
  const POINT page = Page(at);
  EXPECT_NEAR(point->m_position.x, page.x, 1);
  EXPECT_NEAR(point->m_position.y, page.y, 1);
  EXPECT_EQ(point->m_marker.symbol, doc->m_defMarker.symbol);
  EXPECT_EQ(point->m_marker.size, doc->m_defMarker.size);
  EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
  EXPECT_EQ(Tool(), base);
}

// A double click with the point tool puts one point and opens no
// properties of it: the second click of the pair finds the tool gone.
TEST_F(DrawToolsRoad, ADoubleClickWithThePointToolPutsOnePointAndOpensNothing)
{
  const POINT at{Centre().x - 30, Centre().y + 20};
  ChooseFromMenu("Draw", 1055);
  ASSERT_EQ(Tool()->GetToolId(), 1055);
  std::string opened;
  AfxQueueModalAction([&opened](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    opened = caption.GetString();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  lxtest::DoubleClick(view, at);
  AfxPumpMessages();
  const size_t pending = AfxPendingModalActions();
  AfxClearModalActions();
  EXPECT_EQ(pending, 1u) << "a window opened: " << opened;
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_NE(dynamic_cast<DL_Point*>(Last()), nullptr);
  EXPECT_EQ(Tool(), base);
}

}  // namespace

namespace {

// The five shapes drawn through the Draw menu, saved with File > Save As and
// opened again: each comes back with its kind, rectangle, corner, no value,
// no ID number and its measures; a circle's measures are those of its width
// with the map's own two decimal values of pi; every solid tells four
// vertices, ellipses too, and describes itself by its type name.
TEST_F(DrawToolsRoad, EachShapeComesBackFromTheMapsFileWithItsMeasures)
{
  const struct {
    UINT command;
    int kind;
    const char* name;
  } rows[] = {{1057, 4, "Rectangle"}, {1058, 5, "Rounded Rectangle"}, {1059, 6, "Square"},
              {1060, 7, "Ellipse"},   {1061, 8, "Circle"}};
  struct Drawn {
    GRECT rect;
    double corner, length, area;
  };
  std::vector<Drawn> drawn;
  int step = 0;
  for (const auto& row : rows) {
    ChooseFromMenu("Draw", row.command);
    DragBy(90, 60, 25 * step++);
    DL_Solid* solid = LastSolid();
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->m_kind, row.kind);
    EXPECT_GT(solid->GetLength(), 0);
    EXPECT_GT(solid->GetArea(), 0);
    drawn.push_back(Drawn{solid->m_rect, solid->m_corner, solid->GetLength(), solid->GetArea()});
  }
  SaveCloseAndReopen(programDir / "shapes.vkm");
  if (HasFatalFailure())
    return;
  list = doc->GetActiveLayer()->GetDisplayList();
  std::vector<DL_Solid*> back;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (auto* s = dynamic_cast<DL_Solid*>(list->GetNextObject(pos)))
      back.push_back(s);
  ASSERT_EQ(back.size(), std::size(rows));
  CurrentDocScope scope(doc, view);
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    DL_Solid* s = back[i];
    EXPECT_EQ(s->m_kind, rows[i].kind);
    EXPECT_DOUBLE_EQ(s->m_rect.left, drawn[i].rect.left);
    EXPECT_DOUBLE_EQ(s->m_rect.top, drawn[i].rect.top);
    EXPECT_DOUBLE_EQ(s->m_rect.right, drawn[i].rect.right);
    EXPECT_DOUBLE_EQ(s->m_rect.bottom, drawn[i].rect.bottom);
    EXPECT_DOUBLE_EQ(s->m_corner, drawn[i].corner);
    EXPECT_EQ(s->GetValue(), DBL_MAX) << "no value";
    EXPECT_EQ(s->GetIDNumber(), -1);
    EXPECT_DOUBLE_EQ(s->GetLength(), drawn[i].length);
    EXPECT_DOUBLE_EQ(s->GetArea(), drawn[i].area);
    EXPECT_STREQ(s->GetDescription().GetString(), rows[i].name);
    CString text;
    double number = 1;
    s->GetInfoValue(8, text, &number);
    EXPECT_STREQ(text.GetString(), "4");
    // measured again, the same numbers
    double length = 0, area = 0;
    s->ComputeMeasures(&length, &area);
    EXPECT_DOUBLE_EQ(length, drawn[i].length);
    EXPECT_DOUBLE_EQ(area, drawn[i].area);
  }
  // a circle: perimeter 2 pi a, area pi a^2, so 4 area / perimeter^2 is
  // 4 pi / (2 pi)^2 with the two decimal values
  const DL_Solid* circle = back.back();
  const double ratio = 4 * circle->GetArea() / (circle->GetLength() * circle->GetLength());
  EXPECT_NEAR(ratio, 4 * 3.1415926535898 / (6.2831853071796 * 6.2831853071796), 1e-15);
  // the rounded rectangle measures less than the rectangle of its corners
  const DL_Solid* rounded = back[1];
  GPOINT c[2] = {{rounded->m_rect.left, rounded->m_rect.top}, {rounded->m_rect.right, rounded->m_rect.bottom}};
  doc->PageToMap(c, c, 2);
  if (doc->GetCoordSystemKind() != -1)
    doc->MapToMetres(c, 2);
  const double w = std::fabs(c[1].x - c[0].x), h = std::fabs(c[1].y - c[0].y);
  EXPECT_LT(rounded->GetArea(), w * h);
  EXPECT_LT(rounded->GetLength(), 2 * (w + h));
}

}  // namespace

namespace {

// A drawing tool chosen from the Draw menu while the Layer Manager has the
// keyboard focus: the map window takes the focus and the tool's cursor is
// shown at once; the tool ending shows the select tool's cursor again.
TEST_F(DrawToolsRoad, AChosenToolTakesTheFocusToTheMapWindowAndShowsItsCursor)
{
  frame->ShowControlBar(&frame->Pane(PaneLayer), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  frame->Pane(PaneLayer).SetFocus();
  ASSERT_NE(CWnd::GetFocus(), static_cast<CWnd*>(view));
  ChooseFromMenu("Draw", 1057);
  ASSERT_EQ(Tool()->GetToolId(), 1057);
  EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(view)) << "the map window takes the focus";
  EXPECT_EQ(::GetCursor(), Tool()->GetCursor()) << "the tool's cursor is shown";
  EXPECT_EQ(doc->GetToolCursor(), Tool()->GetCursor());
  DragBy(40, 30);
  ASSERT_EQ(Tool(), base);
  EXPECT_EQ(::GetCursor(), base->GetCursor()) << "the select tool's cursor again";
}

}  // namespace
