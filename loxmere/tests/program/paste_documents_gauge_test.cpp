// Edit > Paste Documents in the program's windows: the copying of another
// map's layers shows its gauge "Copying document...", and Esc in it takes
// back what was copied (no layer, no undo step).
#include <gtest/gtest.h>

#include <cstring>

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
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "attributes/Attributes.h"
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

// An area whose line style and fill pattern are entries of its map's own
// tables, with a label in a face of its map's font table, keeps them when its map is pasted into another one whose tables
// hold other entries at those places: the entries are taken into the
// target's tables and the copy points at them there.
TEST_F(PasteDocumentsGauge, PastedAreasKeepTheirLineStyleAndFillPattern)
{
  vkc::LINEITEM dots;
  std::strcpy(dots.name, "Dots");
  dots.type = 3;
  dots.count = 1;
  dots.values[0] = 7;
  vkc::LINEITEM own;
  std::strcpy(own.name, "Own");
  vkc::PATITEM stripes;
  for (WORD& r : stripes.rows)
    r = 0x1111;
  vkc::PATITEM plain;
  for (WORD& r : plain.rows)
    r = 0x00FF;
  // the target's tables first get entries of their own
  target->GetLineStyleTableForMerge()->Add(own);
  target->GetFillPatternTableForMerge()->Add(plain);
  const int line = source->GetLineStyleTableForMerge()->Add(dots);
  const int fill = source->GetFillPatternTableForMerge()->Add(stripes);
  ASSERT_GE(line, 0);
  ASSERT_GE(fill, 0);
  auto* area = dynamic_cast<DL_Area*>(source->GetActiveLayer()->GetDisplayList()->GetObjectAt(
      source->GetActiveLayer()->GetDisplayList()->GetHeadPosition()));
  ASSERT_NE(area, nullptr);
  area->m_line.style = static_cast<SHORT>(vkc::LS_TABLE_BASE + line);
  area->m_fill.pattern = static_cast<SHORT>(fill);
  // its primary label in a face of the source's font table
  vkc::FONTITEM caslon, futura;
  std::strcpy(caslon.face, "Caslon");
  std::strcpy(futura.face, "Futura");
  target->GetFontTable().Add(futura, true);
  const int face = source->GetFontTable().Add(caslon, true);
  ASSERT_GE(face, 0);
  {
    CurrentDocScope scope(source, nullptr);
    ASSERT_TRUE(SetIDLabel(nullptr, area, "Texas", true, false, nullptr));
  }
  ASSERT_NE(area->GetPIDLabel(), nullptr);
  area->GetPIDLabel()->m_font.font = static_cast<SHORT>(face);
  const int before = target->m_layers.GetCount();
  PasteSource();
  ASSERT_EQ(target->m_layers.GetCount(), before + 3);
  int checked = 0;
  for (POSITION pos = target->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = target->m_layers.GetNextLayer(pos);
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION o = list->GetHeadPosition(); o;) {
      auto* copy = dynamic_cast<DL_Area*>(list->GetNextObject(o));
      if (!copy || copy->m_line.style < vkc::LS_TABLE_BASE)
        continue;
      vkc::LINEITEM item;
      GetLineStyleItem(&copy->m_line, &target->GetLineStyleTable(), &item);
      EXPECT_STREQ(item.name, "Dots");
      vkc::PATITEM pattern;
      ASSERT_TRUE(target->GetFillPatternTable().Get(copy->m_fill.pattern, &pattern));
      EXPECT_EQ(pattern.rows[0], 0x1111);
      ASSERT_NE(copy->GetPIDLabel(), nullptr);
      vkc::FONTITEM item2;
      ASSERT_TRUE(target->GetFontTable().Get(copy->GetPIDLabel()->m_font.font, &item2));
      EXPECT_STREQ(item2.face, "Caslon");
      ++checked;
    }
  }
  EXPECT_EQ(checked, 1);
}

}  // namespace
