// Context help in a map window: Help > What's This (Shift+F1 mode), then a
// click on the horizontal ruler, the vertical ruler or the map itself opens
// that window's own help topic.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Frame.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"

namespace {

class MapWindowContextHelp : public lxtest::ProgramFixture {
 protected:
  std::vector<DWORD_PTR> topics;
};

TEST_F(MapWindowContextHelp, EachPartOfTheWindowOpensItsOwnTopic)
{
  ASSERT_NE(view, nullptr);
  auto* child = dynamic_cast<CPlotFrame*>(frame->MDIGetActive());
  ASSERT_NE(child, nullptr);
  if (!view->m_rulersShown) view->SendMessage(WM_COMMAND, 1035, 0);  // View > Rulers
  AfxPumpMessages();
  ASSERT_TRUE(view->m_rulersShown);
  g_app.SetHelpSink([this](const char*, UINT command, DWORD_PTR data) {
    if (command == HH_HELP_CONTEXT) topics.push_back(data);
  });
  struct Case {
    CWnd* window;
    DWORD_PTR topic;
  };
  for (const Case c : {Case{&child->HorizontalRuler(), 327849}, Case{&child->VerticalRuler(), 327850},
                       Case{view, 327847}}) {
    SCOPED_TRACE(c.topic);
    topics.clear();
    RECT r;
    c.window->GetClientRect(&r);
    ASSERT_GT(r.right, 2);
    ASSERT_GT(r.bottom, 2);
    frame->SendMessage(WM_COMMAND, 57669, 0);  // context help mode
    lxtest::Click(c.window, POINT{r.right / 2, r.bottom / 2});
    AfxPumpMessages();
    EXPECT_EQ(topics, std::vector<DWORD_PTR>{c.topic});
  }
  // Outside context help a click asks for no topic.
  topics.clear();
  RECT r;
  child->HorizontalRuler().GetClientRect(&r);
  lxtest::Click(&child->HorizontalRuler(), POINT{r.right / 2, r.bottom / 2});
  AfxPumpMessages();
  EXPECT_TRUE(topics.empty());
}

}  // namespace
