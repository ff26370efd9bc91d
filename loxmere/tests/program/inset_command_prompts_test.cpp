// The inset commands' prompts in the program's windows: while an item of
// Map > Insets is highlighted, or the pointer rests on a button of the
// manager panes' tool bars, the status bar shows what the command does, and
// the button shows its tool tip (the text after the prompt's line break).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/Tool.h"
#include "shell/MapApp.h"
#include "core/StringTable.h"
#include "mapview/StatusBar.h"
#include "panes/InsetManagerBar.h"
#include "panes/LayerManagerBar.h"
#include "panes/PaneButtonBar.h"
#include "testmain/TestInput.h"
#include "win/messages.h"
#include "program_fixture.h"

namespace {

// Each inset command's prompt: the status bar's text and the tool tip.
const struct InsetPrompt {
  UINT id;
  const char* status;
  const char* tip;
} kInsetPrompts[] = {
    {1265, "Create a new inset", "New Inset"},
    {1282, "Delete selected inset", "Delete Inset"},
    {1283, "Activate/deactivate the single selected inset", "Activate/Deactivate Inset"},
    {1284, "Show selected insets", "Show Inset"},
    {1285, "Hide selected insets", "Hide Inset"},
    {1286, "Edit properties of the single selected inset", "Inset Properties"},
    {1287, "Manage layers in the single selected inset", "Manage Layers"},
    {1288, "Move selected insets forward one position in the inset list drawing order", "Move Forward"},
    {1289, "Move selected insets backward one position in the inset list drawing order", "Move Backward"},
    {1290, "Move selected insets to front of inset list drawing", "Move to Front"},
    {1291, "Move selected insets to back of inset list drawing", "Move to Back"},
    {1292, "Show all insets", "Show All Insets"},
    {1293, "Hide all insets", "Hide All Insets"},
    {1294, "Selected all insets", "Select All Insets"},
    {1299, "Rename single selected inset", "Rename"},
    {1266, "Move/Size the active inset box", "Move/Size Inset"},
    {1295, "Fit entire drawing to the active inset box", "Fit to Inset"},
};

const InsetPrompt& PromptOf(UINT id)
{
  for (const InsetPrompt& p : kInsetPrompts)
    if (p.id == id)
      return p;
  ADD_FAILURE() << id;
  return kInsetPrompts[0];
}

class InsetCommandPrompts : public lxtest::ProgramFixture {};

TEST_F(InsetCommandPrompts, TheStatusBarShowsEachInsetCommandsPromptWhileItsItemIsHighlighted)
{
  CMapStatusBar& bar = frame->StatusBar();
  for (const InsetPrompt& row : kInsetPrompts) {
    SCOPED_TRACE(row.id);
    // what the menu sends while the pointer rests on the command's item
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(row.id, 0), 1);
    EXPECT_EQ(bar.GetPaneText(0).str(), row.status);
    const char* text = LoadStringText(int(row.id));
    ASSERT_NE(text, nullptr);
    const char* tip = std::strchr(text, '\n');
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip + 1, row.tip);
  }
  // the menu closed: the status bar shows its own text again
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_NE(bar.GetPaneText(0).str(), "Create a new inset");
}

// The Inset Manager's tool bar holds every button of its commands; the
// pointer on a button of its and the Layer Manager's tool bars shows the
// button's tool tip below it and the command's prompt in the status bar;
// off the buttons, and on a press, both go.
TEST_F(InsetCommandPrompts, ThePanesButtonsShowTheirToolTipAndPrompt)
{
  CMapStatusBar& bar = frame->StatusBar();
  const std::string idle = bar.GetPaneText(0).str();
  const auto centre = [](CPaneButtonBar& buttons, UINT id) {
    const RECT r = buttons.GetButtonRect(id);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  ASSERT_NE(CInsetManagerBar::GetInstance(), nullptr);
  CPaneButtonBar& insets = CInsetManagerBar::GetInstance()->ToolBar();
  // "Inset Settings": its buttons in their order, a gap before the two of
  // the active inset's box, each with its image
  const std::vector<UINT> order = {1265, 1282, 1283, 1286, 1287, 1284, 1285, 1288, 1289, 0, 1266, 1295};
  std::vector<UINT> shown;
  for (int i = 0; i < insets.GetButtonCount(); ++i)
    shown.push_back(insets.GetButtonCommand(i));
  EXPECT_EQ(shown, order);
  for (UINT id : order) {
    if (id) {
      EXPECT_TRUE(insets.HasImage(id)) << id;
    }
  }
  EXPECT_EQ(insets.GetButtonRect(1266).left, insets.GetButtonRect(1289).right + CPaneButtonBar::kSeparatorWidth);

  for (UINT id : {1265u, 1282u, 1286u}) {
    const InsetPrompt& row = PromptOf(id);
    SCOPED_TRACE(row.id);
    lxtest::MouseMove(&insets, centre(insets, row.id));
    AfxPumpMessages();
    EXPECT_EQ(insets.GetShownTip(), row.tip);
    EXPECT_EQ(bar.GetPaneText(0).str(), row.status);
  }
  // below the buttons, inside the bar
  const RECT first = insets.GetButtonRect(1265);
  lxtest::MouseMove(&insets, POINT{first.left + 2, first.bottom});
  AfxPumpMessages();
  EXPECT_EQ(insets.GetShownTip(), "");
  EXPECT_EQ(bar.GetPaneText(0).str(), idle);

  ASSERT_NE(CLayerManagerBar::GetInstance(), nullptr);
  CPaneButtonBar& layers = CLayerManagerBar::GetInstance()->ToolBar();
  lxtest::MouseMove(&layers, centre(layers, 1100));
  AfxPumpMessages();
  EXPECT_EQ(layers.GetShownTip(), "New Layer");
  EXPECT_EQ(bar.GetPaneText(0).str(), "Create a new layer");
  lxtest::MousePress(&layers, centre(layers, 1100));
  AfxPumpMessages();
  EXPECT_EQ(layers.GetShownTip(), "") << "a press takes the tip away";
  lxtest::MouseRelease(&layers, POINT{-5, -5});
  AfxPumpMessages();
}

// The Inset Manager's Move/Size Inset button is pressed in while its tool is
// the map's current tool: a click on it starts the tool and the idle update
// checks it; Esc ends the tool and the next idle update lets it out again.
TEST_F(InsetCommandPrompts, TheMoveSizeInsetButtonIsCheckedWhileItsToolIsActive)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(view, nullptr);
  CInsetManagerBar* manager = CInsetManagerBar::GetInstance();
  ASSERT_NE(manager, nullptr);
  CBCGPDockingControlBar& pane = frame->Pane(PaneInset);
  if (!pane.IsVisible())
    frame->TogglePane(PaneInset);
  ASSERT_TRUE(pane.IsVisible());
  CPaneButtonBar& buttons = manager->ToolBar();
  ChooseFromMenu("Map", 1265);  // a new inset, the active one
  ASSERT_NE(doc->m_insets.GetActive(), nullptr);
  g_app.OnIdle(0);
  ASSERT_TRUE(buttons.IsButtonEnabled(1266));
  EXPECT_FALSE(buttons.IsButtonChecked(1266));

  const RECT r = buttons.GetButtonRect(1266);
  lxtest::Click(&buttons, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), 1266);
  g_app.OnIdle(0);
  EXPECT_TRUE(buttons.IsButtonChecked(1266)) << "pressed in while the tool is active";
  EXPECT_FALSE(buttons.IsButtonChecked(1295));

  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  ASSERT_TRUE(doc->GetCurrentTool() == nullptr || doc->GetCurrentTool()->GetToolId() != 1266);
  g_app.OnIdle(0);
  EXPECT_FALSE(buttons.IsButtonChecked(1266)) << "let out when the tool ends";
}

}  // namespace
