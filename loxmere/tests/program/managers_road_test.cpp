// View > Managers in the started program, with the map window active: Toggle
// All Managers hides the panes that show, showing one pane by its own
// command counts the hidden ones as closed, so that the next toggle brings
// none of them back; a pane's own command closes it again. A pane closed
// by its close button counts as closed before it hides; with all of them
// closed so, Toggle All Managers shows all.
#include <gtest/gtest.h>

#include <vector>

#include "app/MainFrame.h"
#include "program_fixture.h"

namespace {

class ManagersRoad : public lxtest::ProgramFixture {
 protected:
  std::vector<int> Values()
  {
    std::vector<int> v;
    for (int i = 0; i < PaneCount; ++i)
      v.push_back(frame->GetPaneShowValue(i));
    return v;
  }
  std::vector<bool> Visible()
  {
    std::vector<bool> v;
    for (int i = 0; i < PaneCount; ++i)
      v.push_back(frame->Pane(i).IsVisible() != FALSE);
    return v;
  }
};

TEST_F(ManagersRoad, ToggleAllThenOnePaneThenToggleAgain)
{
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  AfxPumpMessages();
  const std::vector<bool> none(PaneCount, false);
  std::vector<bool> shownAtStart = Visible();
  ASSERT_NE(shownAtStart, none) << "the program starts with its managers shown";
  ChooseFromMenu("View", 1268);
  EXPECT_EQ(Visible(), none);
  for (int i = 0; i < PaneCount; ++i)
    EXPECT_EQ(Values()[i], shownAtStart[i] ? int(PaneHiddenByToggle) : int(PaneClosed)) << i;
  // the Layer Manager by its own command: the hidden ones count as closed
  ChooseFromMenu("View", 1038);
  std::vector<int> values = Values();
  EXPECT_EQ(values[PaneLayer], int(PaneShown));
  for (int i = 0; i < PaneCount; ++i)
    if (i != PaneLayer) {
      EXPECT_EQ(values[i], int(PaneClosed)) << i;
    }
  ChooseFromMenu("View", 1268);
  EXPECT_EQ(Visible(), none);
  EXPECT_EQ(Values()[PaneLayer], int(PaneHiddenByToggle));
  // and back: only the Layer Manager
  ChooseFromMenu("View", 1268);
  std::vector<bool> onlyLayer(PaneCount, false);
  onlyLayer[PaneLayer] = true;
  EXPECT_EQ(Visible(), onlyLayer);
  // its own command closes it
  ChooseFromMenu("View", 1038);
  EXPECT_EQ(Values()[PaneLayer], int(PaneClosed));
  EXPECT_EQ(Visible(), none);
}

TEST_F(ManagersRoad, PanesClosedByTheirCloseButtonsAllComeBackWithToggleAll)
{
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  AfxPumpMessages();
  // every pane shown by its own place first
  for (int i = 0; i < PaneCount; ++i)
    frame->ShowControlBar(&frame->Pane(i), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  ASSERT_EQ(Visible(), std::vector<bool>(PaneCount, true));
  for (int i = 0; i < PaneCount; ++i) {
    // the close button: the window is asked to close
    frame->Pane(i).SendMessage(WM_CLOSE, 0, 0);
    AfxPumpMessages();
    EXPECT_EQ(Values()[i], int(PaneClosed)) << i;
    EXPECT_FALSE(frame->Pane(i).IsVisible()) << i;
  }
  ChooseFromMenu("View", 1268);
  EXPECT_EQ(Visible(), std::vector<bool>(PaneCount, true));
  for (int i = 0; i < PaneCount; ++i)
    EXPECT_EQ(Values()[i], int(PaneShown)) << i;
}

}  // namespace
