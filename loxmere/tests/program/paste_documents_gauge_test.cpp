// Edit > Paste Documents in the program's windows: the copying of another
// map's layers shows its gauge "Copying document...", and Esc in it takes
// back what was copied (no layer, no undo step).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/AppCommands.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "paste_documents.h"
#include "program_fixture.h"

namespace {

long g_now = 0;
long AdvancingClock() { return g_now += 200; }
std::vector<std::string> g_shown;
bool g_escape = false;
// Notes each text the status bar shows while a gauge runs; answers Esc
// while the copying's gauge is shown when the test asks for it.
bool PollGauge()
{
  CMapStatusBar* bar = GetMapStatusBar();
  const std::string text = bar ? static_cast<const char*>(bar->GetPaneText(0)) : "";
  if (!text.empty() && (g_shown.empty() || g_shown.back() != text))
    g_shown.push_back(text);
  return g_escape && text == "Copying document...";
}

class PasteDocumentsGauge : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    source = doc;
    {
      CurrentDocScope scope(source, view);
      LINEBUNDLE line;
      FILLBUNDLE fill;
      InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
      InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
      // three layers of a square each
      for (int i = 0; i < 3; ++i) {
        PlotLayer* layer = i == 0 ? source->GetActiveLayer() : source->m_layers.AddLayer(nullptr, true);
        ASSERT_NE(layer, nullptr);
        const double x = 40000.0 * i;
        ASSERT_NE(CreateAreaFromArrays(layer->GetDisplayList(),
                                       {{x, 0}, {x + 30000, 0}, {x + 30000, 30000}, {x, 30000}, {x, 0}}, {5}, &line,
                                       &fill, 1),
                  nullptr);
      }
    }
    ASSERT_EQ(source->m_layers.GetCount(), 3);
    oldClock = SetGaugeClock(AdvancingClock);
    oldPoll = SetInterruptPoll(PollGauge);
    g_shown.clear();
    g_escape = false;
    // File > New: the map the other one is pasted into
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57600));
    AfxPumpMessages();
    target = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, source);
  }
  void TearDown() override
  {
    SetGaugeClock(oldClock);
    SetInterruptPoll(oldPoll);
    AfxClearModalActions();
    ProgramFixture::TearDown();
  }
  // Edit > Paste Documents..., the source map chosen, OK.
  void PasteSource() { lxtest::PasteThroughEditMenu(frame, source->GetTitle()); }
  bool Shown(const std::string& text) const
  {
    for (const std::string& s : g_shown)
      if (s == text)
        return true;
    return false;
  }

  CPlotDoc* source = nullptr;
  CPlotDoc* target = nullptr;
  GaugeClock oldClock = nullptr;
  InterruptPoll oldPoll = nullptr;
};

TEST_F(PasteDocumentsGauge, CopyingTheLayersShowsItsGauge)
{
  const int before = target->m_layers.GetCount();
  PasteSource();
  EXPECT_TRUE(Shown("Copying document...")) << ::testing::PrintToString(g_shown);
  EXPECT_EQ(target->m_layers.GetCount(), before + 3);
}

TEST_F(PasteDocumentsGauge, EscInTheGaugeTakesBackWhatWasCopied)
{
  const int before = target->m_layers.GetCount();
  PlotLayer* active = target->GetActiveLayer();
  g_escape = true;
  PasteSource();
  EXPECT_TRUE(Shown("Copying document...")) << ::testing::PrintToString(g_shown);
  EXPECT_EQ(target->m_layers.GetCount(), before) << "no layer stays";
  EXPECT_EQ(target->GetActiveLayer(), active);
  EXPECT_FALSE(target->IsModified());
  EXPECT_FALSE(Enabled(57643)) << "no undo step was kept";
}

}  // namespace
