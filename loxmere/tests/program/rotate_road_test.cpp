// Arrange > Rotate... and Arrange > Free Rotate on the sample states in the
// program's windows: the dialog's angle turns each state about its own
// centre or the group's, -90 is taken as 270 and shown again next time with
// the pivot choice of the run; the free rotate tool turns the selection
// about its centre by the angle the drag made, shown in the status bar;
// each is one undo step "Rotate".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "base/Transform.h"
#include "states_map_fixture.h"
#include "system_tools.h"
#include "testmain/TestInput.h"

namespace {

constexpr UINT kRotate = 1074, kFreeRotate = 1075, kSelectAll = 1013, kUndo = 57643;
constexpr int kAngleEdit = 100, kGroupPivot = 102;

class RotateRoad : public lxtest::StatesMapFixture {
 protected:
  void BeforeStart() override
  {
    StatesMapFixture::BeforeStart();
    lxtest::PutShippedSettings(programDir);
  }
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  // The bounds of the states (their areas; the labels go with them).
  std::vector<RECT> Bounds()
  {
    std::vector<RECT> out;
    for (POSITION p = List()->GetHeadPosition(); p;)
      if (DisplayObject* o = List()->GetNextObject(p); o->m_kind == DOK_AREA)
        out.push_back(o->m_bounds);
    return out;
  }
  std::string UndoText()
  {
    CCmdUI state;
    state.m_nID = kUndo;
    state.DoUpdate(frame, FALSE);
    return state.m_bTextChanged ? state.m_strText.GetString() : "";
  }
  int ToolId()
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
  POINT Device(double x, double y)
  {
    POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    view->LogicalToDevice(&p, 1);
    return p;
  }
};

TEST_F(RotateRoad, TheDialogTurnsEachStateAboutItsOwnCentreAndRemembers)
{
  ChooseFromMenu("Edit", kSelectAll);
  const std::vector<RECT> before = Bounds();
  ASSERT_GT(before.size(), 40u);
  bool pivotShown = false;
  ChooseFromMenu("Arrange", kRotate, {[&](CWnd* d) {
                   pivotShown = d->IsDlgButtonChecked(kGroupPivot) == BST_CHECKED;
                   d->SetDlgItemText(kAngleEdit, "-90");
                   d->CheckDlgButton(kGroupPivot, BST_UNCHECKED);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  EXPECT_TRUE(pivotShown) << "the group pivot at the first opening";
  const std::vector<RECT> after = Bounds();
  ASSERT_EQ(after.size(), before.size());
  int turned = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const RECT &a = before[i], &b = after[i];
    // a quarter turn: width and height exchanged, the state staying where
    // it was (the group's centre would carry it far away)
    EXPECT_NEAR(b.right - b.left, a.bottom - a.top, 3) << i;
    EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 3) << i;
    const double size = std::max(a.right - a.left, a.bottom - a.top);
    EXPECT_LT(std::abs((double(b.left) + b.right) - (double(a.left) + a.right)) / 2, size / 4) << i;
    EXPECT_LT(std::abs((double(b.top) + b.bottom) - (double(a.top) + a.bottom)) / 2, size / 4) << i;
    turned += std::abs((b.right - b.left) - (a.right - a.left)) > 10;
  }
  EXPECT_GT(turned, 20);
  EXPECT_EQ(UndoText(), "&Undo Rotate\tCtrl+Z");

  // the angle comes back as 270, the pivot as left in this run
  std::string angleShown;
  ChooseFromMenu("Arrange", kRotate, {[&](CWnd* d) {
                   CString text;
                   d->GetDlgItemText(kAngleEdit, text);
                   angleShown = text.GetString();
                   pivotShown = d->IsDlgButtonChecked(kGroupPivot) == BST_CHECKED;
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                 }});
  EXPECT_EQ(angleShown, "270");
  EXPECT_FALSE(pivotShown);
  ASSERT_EQ(Bounds().size(), after.size());
  EXPECT_EQ(Bounds()[0].left, after[0].left) << "Cancel turns nothing";

  ChooseFromMenu("Edit", kUndo);
  const std::vector<RECT> undone = Bounds();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(undone[i].left, before[i].left, 1) << i;
    EXPECT_NEAR(undone[i].bottom, before[i].bottom, 1) << i;
  }
}

// A drag from east of the selection's centre to north or south of it is a
// quarter turn: the group's bounds exchange width and height about the same
// centre; the status bar shows the angle while dragging; the tool then ends.
TEST_F(RotateRoad, FreeRotateTurnsTheSelectionByTheAngleOfTheDrag)
{
  ChooseFromMenu("Edit", kSelectAll);
  RECT group;
  ASSERT_TRUE(List()->GetBounds(&group, true, false, true, true));
  const double cx = (double(group.left) + group.right) / 2, cy = (double(group.top) + group.bottom) / 2;
  const double reach = std::min(std::abs(group.right - group.left), std::abs(group.bottom - group.top)) / 3.0;
  const std::vector<RECT> before = Bounds();
  ChooseFromMenu("Arrange", kFreeRotate);
  ASSERT_EQ(ToolId(), int(kFreeRotate));
  const POINT from = Device(cx + reach, cy), to = Device(cx, cy + reach);
  lxtest::MousePress(view, from);
  lxtest::MouseMove(view, to, lxtest::kLeft);
  AfxPumpMessages();
  const std::string shown = frame->StatusBar().GetPaneText(2).str();
  ASSERT_FALSE(shown.empty());
  const double angle = std::atof(shown.c_str());
  EXPECT_TRUE(std::abs(angle - 90) < 2 || std::abs(angle - 270) < 2) << shown;
  EXPECT_NE(shown.find("\xC2\xB0"), std::string::npos) << "degrees: " << shown;
  lxtest::MouseRelease(view, to);
  AfxPumpMessages();
  EXPECT_EQ(ToolId(), TOOL_SELECT) << "one rotation ends the tool";
  RECT turned;
  ASSERT_TRUE(List()->GetBounds(&turned, true, false, true, true));
  const double tolerance = 0.05 * std::abs(group.right - group.left);
  EXPECT_NEAR(std::abs(turned.right - turned.left), std::abs(group.bottom - group.top), tolerance);
  EXPECT_NEAR(std::abs(turned.bottom - turned.top), std::abs(group.right - group.left), tolerance);
  EXPECT_NEAR((double(turned.left) + turned.right) / 2, cx, tolerance / 10);
  EXPECT_EQ(UndoText(), "&Undo Rotate\tCtrl+Z");
  ChooseFromMenu("Edit", kUndo);
  const std::vector<RECT> undone = Bounds();
  ASSERT_EQ(undone.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(undone[i].left, before[i].left, 1) << i;
    EXPECT_NEAR(undone[i].top, before[i].top, 1) << i;
  }
}

// A press outside the selection starts nothing; Esc during a drag turns
// nothing and ends the tool.
TEST_F(RotateRoad, EscDuringAFreeRotationTurnsNothing)
{
  ChooseFromMenu("Edit", kSelectAll);
  RECT group;
  ASSERT_TRUE(List()->GetBounds(&group, true, false, true, true));
  const std::vector<RECT> before = Bounds();
  ChooseFromMenu("Arrange", kFreeRotate);
  const double cx = (double(group.left) + group.right) / 2, cy = (double(group.top) + group.bottom) / 2;
  const double w = std::abs(group.right - group.left);
  const POINT outside = Device(std::max(group.left, group.right) + w / 10, cy);
  lxtest::MousePress(view, outside);
  lxtest::MouseMove(view, Device(cx, cy + w / 4), lxtest::kLeft);
  lxtest::MouseRelease(view, Device(cx, cy + w / 4));
  AfxPumpMessages();
  EXPECT_EQ(ToolId(), int(kFreeRotate)) << "a press outside the selection starts nothing";
  EXPECT_EQ(Bounds()[0].left, before[0].left);
  lxtest::MousePress(view, Device(cx + w / 4, cy));
  lxtest::MouseMove(view, Device(cx, cy + w / 4), lxtest::kLeft);
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(ToolId(), TOOL_SELECT);
  lxtest::MouseRelease(view, Device(cx, cy + w / 4));
  AfxPumpMessages();
  const std::vector<RECT> after = Bounds();
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(after[i].left, before[i].left) << i;
}

// A state turned alone by the dialog takes its unselected ID label along:
// the label moves with the state's centre but keeps reading horizontally.
TEST_F(RotateRoad, AnUnselectedLabelGoesWithItsTurnedStateAndStaysUpright)
{
  DisplayObject* state = nullptr;
  for (POSITION p = List()->GetHeadPosition(); p && !state;)
    if (DisplayObject* o = List()->GetNextObject(p);
        o->m_kind == DOK_AREA && o->GetPIDLabel() && o->m_bounds.right - o->m_bounds.left > 2 * (o->m_bounds.bottom - o->m_bounds.top))
      state = o;
  if (!state)
    for (POSITION p = List()->GetHeadPosition(); p && !state;)
      if (DisplayObject* o = List()->GetNextObject(p); o->m_kind == DOK_AREA && o->GetPIDLabel())
        state = o;
  ASSERT_NE(state, nullptr) << "a state with its ID label";
  DL_Text* label = state->GetPIDLabel();
  {
    CurrentDocScope scope(doc, view);
    List()->DeselectAll(false, false);
    state->Select(0, false, false);
  }
  AfxPumpMessages();
  ASSERT_FALSE(label->IsSelected());
  const RECT area = state->m_bounds, before = label->m_bounds;
  ChooseFromMenu("Arrange", kRotate, {[&](CWnd* d) {
                   d->SetDlgItemText(kAngleEdit, "90");
                   d->CheckDlgButton(kGroupPivot, BST_UNCHECKED);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  EXPECT_NEAR(state->m_bounds.right - state->m_bounds.left, area.bottom - area.top, 3);
  // the label's own size and orientation are kept: no turn in its transform
  EXPECT_NEAR(label->m_bounds.right - label->m_bounds.left, before.right - before.left, 2);
  EXPECT_NEAR(label->m_bounds.bottom - label->m_bounds.top, before.bottom - before.top, 2);
  if (const CAffine2D* t = label->m_pTransform) {
    EXPECT_NEAR(t->m12, 0, 1e-9);
    EXPECT_NEAR(t->m21, 0, 1e-9);
    EXPECT_NEAR(t->m11, 1, 1e-9);
  }
  // and it travelled with the turn about the state's centre
  const double cx = (area.left + area.right) / 2.0, cy = (area.top + area.bottom) / 2.0;
  const double lx = (before.left + before.right) / 2.0 - cx, ly = (before.top + before.bottom) / 2.0 - cy;
  const double nx = (label->m_bounds.left + label->m_bounds.right) / 2.0 - cx,
               ny = (label->m_bounds.top + label->m_bounds.bottom) / 2.0 - cy;
  EXPECT_NEAR(std::hypot(nx, ny), std::hypot(lx, ly), 3 + 0.02 * std::hypot(lx, ly));
  EXPECT_EQ(UndoText(), "&Undo Rotate\tCtrl+Z");
  ChooseFromMenu("Edit", kUndo);
  EXPECT_NEAR(label->m_bounds.left, before.left, 1);
  EXPECT_NEAR(label->m_bounds.top, before.top, 1);
}

// Two states aligned left without their ID labels selected: each label
// moves with its own state by the same distance and keeps its size; Undo
// brings the labels back too.
TEST_F(RotateRoad, UnselectedLabelsMoveWithTheirAlignedStates)
{
  std::vector<DisplayObject*> states;
  for (POSITION p = List()->GetHeadPosition(); p;)
    if (DisplayObject* o = List()->GetNextObject(p); o->m_kind == DOK_AREA && o->GetPIDLabel())
      states.push_back(o);
  ASSERT_GT(states.size(), 10u);
  // the westernmost state and one lying well to the east of it
  std::sort(states.begin(), states.end(),
            [](DisplayObject* a, DisplayObject* b) { return a->m_bounds.left < b->m_bounds.left; });
  DisplayObject* west = states.front();
  DisplayObject* east = states[states.size() / 2];
  ASSERT_GT(east->m_bounds.left, west->m_bounds.left);
  {
    CurrentDocScope scope(doc, view);
    List()->DeselectAll(false, false);
    west->Select(0, false, false);
    east->Select(0, false, false);
  }
  AfxPumpMessages();
  DL_Text* label = east->GetPIDLabel();
  ASSERT_FALSE(label->IsSelected());
  const RECT state = east->m_bounds, before = label->m_bounds, westLabel = west->GetPIDLabel()->m_bounds;
  ChooseFromMenu("Arrange", 1300);
  const int dx = east->m_bounds.left - state.left;
  ASSERT_LT(dx, 0) << "the eastern state moved to the western one's left edge";
  EXPECT_NEAR(label->m_bounds.left - before.left, dx, 1);
  EXPECT_NEAR(label->m_bounds.top, before.top, 1);
  EXPECT_NEAR(label->m_bounds.right - label->m_bounds.left, before.right - before.left, 1);
  EXPECT_EQ(west->GetPIDLabel()->m_bounds.left, westLabel.left) << "the western state stayed";
  ChooseFromMenu("Edit", kUndo);
  EXPECT_EQ(east->m_bounds.left, state.left);
  EXPECT_NEAR(label->m_bounds.left, before.left, 1);
}

// A state deleted alone from the map window takes its ID label with it;
// Edit > Undo brings both back, the label at its place and linked to the
// state again, in the list's order.
TEST_F(RotateRoad, UndoOfADeletedStateBringsItsLabelBackLinked)
{
  DisplayObject* state = nullptr;
  for (POSITION p = List()->GetHeadPosition(); p && !state;)
    if (DisplayObject* o = List()->GetNextObject(p); o->m_kind == DOK_AREA && o->GetPIDLabel())
      state = o;
  ASSERT_NE(state, nullptr);
  DL_Text* label = state->GetPIDLabel();
  const RECT place = label->m_bounds;
  const CString name = label->m_text;
  auto order = [&] {
    std::vector<const DisplayObject*> out;
    for (POSITION p = List()->GetHeadPosition(); p;)
      out.push_back(List()->GetNextObject(p));
    return out;
  };
  const std::vector<const DisplayObject*> before = order();
  {
    CurrentDocScope scope(doc, view);
    List()->DeselectAll(false, false);
    state->Select(0, false, false);
  }
  ChooseFromMenu("Edit", 57632);  // Clear
  const std::vector<const DisplayObject*> deleted = order();
  // the state went with its ID labels, nothing else
  int gone = 0;
  for (const DisplayObject* o : before)
    if (std::find(deleted.begin(), deleted.end(), o) == deleted.end()) {
      ++gone;
      EXPECT_TRUE(o == state || o->IsIDLabel()) << "kind " << int(o->m_kind);
    }
  EXPECT_GE(gone, 2);
  EXPECT_EQ(std::find(deleted.begin(), deleted.end(), label), deleted.end());
  ChooseFromMenu("Edit", kUndo);
  const std::vector<const DisplayObject*> back = order();
  ASSERT_EQ(back.size(), before.size());
  EXPECT_EQ(back, before);
  ASSERT_EQ(state->GetPIDLabel(), label);
  EXPECT_EQ(label->m_pOwner, state);
  EXPECT_EQ(label->m_text, name);
  EXPECT_EQ(label->m_bounds.left, place.left);
  EXPECT_EQ(label->m_bounds.top, place.top);
}

// With the tool kept (the command that keeps a tool, sent as a tool button's
// double click sends it) each drag is a rotation of its own and the tool
// waits for the next; Free Rotate chosen again ends it and starts none, and
// Rotate... chosen meanwhile ends it and opens its dialog.
TEST_F(RotateRoad, AKeptFreeRotateTurnsOnEachDragUntilItsCommandComesAgain)
{
  ChooseFromMenu("Edit", kSelectAll);
  RECT group;
  ASSERT_TRUE(List()->GetBounds(&group, true, false, true, true));
  const double cx = (double(group.left) + group.right) / 2, cy = (double(group.top) + group.bottom) / 2;
  const double reach = std::min(std::abs(group.right - group.left), std::abs(group.bottom - group.top)) / 3.0;
  ChooseFromMenu("Arrange", kFreeRotate);
  ASSERT_EQ(ToolId(), int(kFreeRotate));
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(1200, 0), 0);
  AfxPumpMessages();
  ASSERT_EQ(ToolId(), int(kFreeRotate));
  const RECT first = List()->GetHeadPosition() ? Bounds()[0] : RECT{};
  // two quarter turns one after the other: a half turn in all
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    const POINT from = Device(cx + reach, cy), to = Device(cx, cy + reach);
    lxtest::MousePress(view, from);
    lxtest::MouseMove(view, to, lxtest::kLeft);
    lxtest::MouseRelease(view, to);
    AfxPumpMessages();
    EXPECT_EQ(ToolId(), int(kFreeRotate)) << "the kept tool stays";
    EXPECT_EQ(frame->StatusBar().GetPaneText(2).str(), "") << "the angle goes when the drag ends";
  }
  RECT turned;
  ASSERT_TRUE(List()->GetBounds(&turned, true, false, true, true));
  const double tolerance = 0.05 * std::abs(group.right - group.left);
  EXPECT_NEAR(std::abs(turned.right - turned.left), std::abs(group.right - group.left), tolerance);
  EXPECT_NEAR(std::abs(turned.bottom - turned.top), std::abs(group.bottom - group.top), tolerance);
  // a half turn about the centre carries the first state to the other side
  const RECT now = Bounds()[0];
  EXPECT_NEAR((double(now.left) + now.right) / 2, 2 * cx - (double(first.left) + first.right) / 2, tolerance);
  // Free Rotate again: the tool ends and no new one starts
  ChooseFromMenu("Arrange", kFreeRotate);
  EXPECT_EQ(ToolId(), TOOL_SELECT);
  // one Undo takes back the second turn alone
  ChooseFromMenu("Edit", kUndo);
  ChooseFromMenu("Edit", kSelectAll);
  RECT once;
  ASSERT_TRUE(List()->GetBounds(&once, true, false, true, true));
  EXPECT_NEAR(std::abs(once.right - once.left), std::abs(group.bottom - group.top), tolerance);

  // Rotate... while Free Rotate waits: the tool ends and the dialog opens
  ChooseFromMenu("Arrange", kFreeRotate);
  ASSERT_EQ(ToolId(), int(kFreeRotate));
  bool opened = false;
  ChooseFromMenu("Arrange", kRotate, {[&](CWnd* d) {
                   opened = true;
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                 }});
  EXPECT_TRUE(opened);
  EXPECT_EQ(ToolId(), TOOL_SELECT);
}

}  // namespace
