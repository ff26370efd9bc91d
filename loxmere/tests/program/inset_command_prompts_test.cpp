// The inset commands' prompts in the program's windows: while an item of
// Map > Insets is highlighted the status bar shows what the command does,
// and each command's tool tip is the text after the prompt's line break.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/MainFrame.h"
#include "core/StringTable.h"
#include "mapview/StatusBar.h"
#include "win/messages.h"
#include "program_fixture.h"

namespace {

class InsetCommandPrompts : public lxtest::ProgramFixture {};

TEST_F(InsetCommandPrompts, TheStatusBarShowsEachInsetCommandsPromptWhileItsItemIsHighlighted)
{
  const struct {
    UINT id;
    const char* status;
    const char* tip;
  } rows[] = {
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
  CMapStatusBar& bar = frame->StatusBar();
  for (const auto& row : rows) {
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

}  // namespace
