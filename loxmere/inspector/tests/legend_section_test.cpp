// The Legend section on a selected legend: its rows, the arrangement of a
// legend of several layers, the frame style written into every covered
// layer with the Line section's frame, one "Legend" undo step, and the
// Numeric Format section left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Undo.h"
#include "core/Globals.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_test_support.h"
#include "furniture/LegendBuild.h"
#include "inspector/AttributeSections.h"
#include "inspector/FurnitureSections.h"
#include "inspector/InspectorItems.h"
#include "inspector/tests/inspector_test_support.h"
#include "afx/DocView.h"
#include "win/messages.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Legend.h"
#include "objects/DisplayList.h"

using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemVKColor;

namespace {

// A view of the document that records the commands it is sent.
class RecordingView : public CView {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM) override
  {
    // A WM_COMMAND wParam holds the command ID in its low word and the notification code in its
    // high word, so only the low word is kept for comparison with plain IDs.
    commands.push_back(LOWORD(wParam));
    // TRUE reports the command as handled, which ends its routing at this view.
    return TRUE;
  }
  std::vector<UINT> commands;
};

// A map type's legend entries: one box and its text. The blocks made are
// counted by layer.
std::vector<PlotLayer*> g_blocks;
bool OneBoxLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* font)
{
  // One entry per call, so a layer covered by two legends appears twice when both are built.
  g_blocks.push_back(layer);
  const int h = LegendTextHeight(font);
  // A fifth of an inch: 200 logical units at the 1000 per inch that SetUp sets.
  const int box = g_logPerInch / 5;
  const int x = layout->start.x, y = layout->start.y;
  LegendItem sample;
  sample.kind = LegendItem::BOX;
  sample.rect = RECT{x, y, x + box, y + box};
  InitLineBundle(&sample.line, RGB(0, 0, 0), 0, 0);
  sample.fill.fgColor = sample.fill.bgColor = RGB(255, 0, 0);
  sample.fill.bkMode = 2;
  sample.fill.pattern = -2;
  sample.fill.scale = 1;
  layout->Add(sample);
  LegendItem text;
  text.kind = LegendItem::TEXT;
  text.text = "0 - 10";
  // The text starts one gap to the right of the box. For x = 0 the box spans 0 to 200 and the text
  // runs from 200 + gap for the measured width of the string.
  text.rect = RECT{x + box + layout->gap, y, x + box + layout->gap + layout->MeasureText(text.text, h), y + h};
  layout->Add(text);
  return true;
}

// Puts the one-box legend builder in place of the hatch map type's own entries for the length of a
// test, then offers helpers for the usual order: BuildLegendOf makes the legend, ShowLegend
// selects it and fills the pane, and Row fetches what the pane then shows.
class LegendSectionTest : public pitest::PaneFixture {
 protected:
  void SetUp() override
  {
    PaneFixture::SetUp();
    g_nonInteractive = 1;
    g_logPerInch = 1000;
    MapTypeEntries entries;
    entries.legend = OneBoxLegend;
    // The entries are registered process-wide, so the previous ones are kept in old for TearDown
    // to put back; otherwise later tests would build hatch legends with OneBoxLegend.
    old = SetMapTypeEntries(MAP_HATCH, entries);
    InstallLegendBuilding();
    states = doc->GetActiveLayer();
    states->SetName("States");
    states->SetMapType(MAP_HATCH);
  }
  void TearDown() override
  {
    // The pane is cleared and the map type's entries are restored before the base fixture takes
    // down what its own SetUp made.
    pane.Clear();
    SetMapTypeEntries(MAP_HATCH, old);
    g_nonInteractive = 0;
    PaneFixture::TearDown();
  }
  // The layer's legend built from the defaults over the layers given.
  DL_Legend* BuildLegendOf(PlotLayer* layer, const std::vector<PlotLayer*>& covered)
  {
    // One settings record per covered layer, in the order given, each filled from that layer's
    // defaults.
    LegendSettingsArray array(covered.size());
    for (size_t i = 0; i < covered.size(); ++i) {
      array[i].layer = covered[i];
      GetLayerLegendSettings(covered[i], array[i].settings, true);
    }
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a pointer. A failed build can still surface as null, which
    // ShowLegend checks.
    EXPECT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
    return dynamic_cast<DL_Legend*>(layer->m_pLegend);
  }
  void ShowLegend(DL_Legend* legend)
  {
    // A fatal failure here leaves only this helper; the calling test goes on running.
    ASSERT_NE(legend, nullptr);
    Select(legend);
    pane.Refresh(doc.get());
    // Emptied last, so that an undo step found afterwards belongs to the edit under test and not
    // to the preparation.
    ClearDocumentUndo(doc.get());
  }
  // Null means either that the Legend section is missing or that the row is not of type T, so a
  // null check on the result also checks the kind of row. Rows are looked up after ShowLegend,
  // when the pane has its sections.
  template <class T>
  T* Row(UINT id)
  {
    CLXPISection* s = Section(PI_SECTION_LEGEND);
    return s ? dynamic_cast<T*>(s->GetPropItem(id)) : nullptr;
  }
  std::vector<std::string> Titles()
  {
    std::vector<std::string> out;
    for (int i = 0; i < pane.Tree().GetSectionCount(); ++i)
      out.push_back(pane.Tree().GetSection(i)->GetLabelText().GetString());
    return out;
  }

  MapTypeEntries old;
  PlotLayer* states = nullptr;
};

TEST_F(LegendSectionTest, ALegendOfOneLayerShowsItsRowsWithTheArrangementReadOnly)
{
  ShowLegend(BuildLegendOf(states, {states}));
  const std::vector<std::string> titles = Titles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Legend Properties"), titles.end());
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Numeric Format"), titles.end());
  auto* legendSection = dynamic_cast<CPILegendSection*>(Section(PI_SECTION_LEGEND));
  ASSERT_NE(legendSection, nullptr);
  // With a single entry there is nothing to arrange: row 101 still shows its value but is
  // read-only. The two-layer test below expects the opposite.
  EXPECT_EQ(legendSection->GetEntryCount(), 1);
  auto* frame = Row<COptionTreeItemComboBox>(100);
  auto* arrange = Row<COptionTreeItemComboBox>(101);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(arrange, nullptr);
  EXPECT_STREQ(frame->GetLabelText().GetString(), "Frame Style");
  EXPECT_EQ(frame->GetCount(), 2);
  // The defaults leave LEG_RECT clear, which the row shows as the rounded choice; choosing index 0
  // is what sets the flag in the next test.
  EXPECT_STREQ(frame->GetValueText().GetString(), "Rounded rectangle");
  EXPECT_STREQ(arrange->GetLabelText().GetString(), "Arrange Legends Orientation");
  EXPECT_STREQ(arrange->GetValueText().GetString(), "Vertically");
  EXPECT_TRUE(arrange->IsReadOnly());
  auto* check = Row<vkpi::COptionTreeCheckButton>(102);
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->GetCheck());
  auto* button = Row<CLXOptionTreeItemDlgBtn>(103);
  ASSERT_NE(button, nullptr);
  EXPECT_STREQ(button->GetLabelText().GetString(), "Full Legend Dialog");
  EXPECT_STREQ(button->GetValueText().GetString(), "Click Here to Open It");
  EXPECT_EQ(button->GetItemType(), PI_KIND_DLGBTN);
  EXPECT_EQ(button->GetDocument(), doc.get());
}

TEST_F(LegendSectionTest, ARectangularFrameRebuildsTheLegendInOneLegendStep)
{
  DL_Legend* legend = BuildLegendOf(states, {states});
  ShowLegend(legend);
  // The flag has to start clear, or finding it set after the edit would prove nothing.
  ASSERT_FALSE(states->m_legendProps.options & LEG_RECT);
  auto* frame = Row<COptionTreeItemComboBox>(100);
  ASSERT_NE(frame, nullptr);
  frame->SetCurSel(0);
  // SetCurSel only changes the row's choice; the commit is what carries it to the layer.
  frame->CommitChanges();
  EXPECT_TRUE(states->m_legendProps.options & LEG_RECT);
  EXPECT_EQ(states->m_pLegend, legend);  // rebuilt in place
  EXPECT_EQ(pitest::UndoName(), "&Undo Legend\tCtrl+Z");
  EXPECT_TRUE(doc->IsModified());
  // A single undo has to bring the flag back, so the property change must be part of the "Legend"
  // step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(states->m_legendProps.options & LEG_RECT);
}

TEST_F(LegendSectionTest, ALegendOfTwoLayersArrangesThemAndTakesTheLineSectionsFrame)
{
  PlotLayer* counties = doc->m_layers.AddLayer("Counties", false);
  ASSERT_NE(counties, nullptr);
  counties->SetMapType(MAP_HATCH);
  // The section's active entry is expected to be the active layer's block, so states has to be
  // active before the legend is built and shown.
  doc->m_layers.SetActiveLayer(states);
  DL_Legend* legend = BuildLegendOf(states, {states, counties});
  ShowLegend(legend);
  auto* legendSection = dynamic_cast<CPILegendSection*>(Section(PI_SECTION_LEGEND));
  ASSERT_NE(legendSection, nullptr);
  ASSERT_EQ(legendSection->GetEntryCount(), 2);
  EXPECT_EQ(legendSection->GetEntry(legendSection->GetActiveEntry()).layer, states);
  auto* arrange = Row<COptionTreeItemComboBox>(101);
  ASSERT_NE(arrange, nullptr);
  EXPECT_FALSE(arrange->IsReadOnly());
  // Side by side.
  arrange->SetCurSel(0);
  arrange->CommitChanges();
  // This reads the layer's stored properties, while the check on the other block below reads the
  // section's own entries.
  EXPECT_FALSE(states->m_legendProps.options & LEG_VERT_LEGENDS);
  // The other block follows the active layer's arrangement.
  const int other = 1 - legendSection->GetActiveEntry();
  // With exactly two entries, 1 - active gives the other index: 0 becomes 1 and 1 becomes 0. The
  // assertion on the entry count above is what makes this valid.
  EXPECT_FALSE(legendSection->GetEntry(other).settings.options & LEG_VERT_LEGENDS);
  // A frame colour in the Line section, then the frame style: every
  // covered layer's frame takes the line.
  CLXPISection* lineSection = Section(PI_SECTION_LINE);
  ASSERT_NE(lineSection, nullptr);
  // Row IDs are unique only within a section: 101 is the frame colour here but the arrangement in
  // the Legend section.
  auto* color = dynamic_cast<COptionTreeItemVKColor*>(lineSection->GetPropItem(101));
  ASSERT_NE(color, nullptr);
  color->SetColor(RGB(0, 128, 0));
  color->CommitChanges();
  auto* frame = Row<COptionTreeItemComboBox>(100);
  frame->SetCurSel(0);
  frame->CommitChanges();
  EXPECT_EQ(states->m_legendProps.frameLine.color, RGB(0, 128, 0));
  // Counties is only covered by this legend and does not own it, yet its stored frame line must
  // change as well.
  EXPECT_EQ(counties->m_legendProps.frameLine.color, RGB(0, 128, 0));
  EXPECT_TRUE(states->m_legendProps.options & LEG_RECT);
  EXPECT_TRUE(legendSection->GetEntry(other).settings.options & LEG_RECT);
  // Only the frame style changed: the legend's extent is kept.
  EXPECT_FALSE(legendSection->ApplyToObject(legend, PI_LEGEND_FRAME));
  // The result differs by row for the same legend: false for the frame style, true for the
  // arrangement.
  EXPECT_TRUE(legendSection->ApplyToObject(legend, PI_LEGEND_ARRANGE));
  // Other objects are not legends.
  DL_Area* square = AddSquare(states->GetDisplayList(), 0, 0);
  // False here means the object was not a legend at all, so a caller cannot tell this case from a
  // frame change by the result alone.
  EXPECT_FALSE(legendSection->ApplyToObject(square, PI_LEGEND_ARRANGE));
}

TEST_F(LegendSectionTest, TheDialogButtonLandsTheEditThenAsksTheViewForTheFullDialog)
{
  ShowLegend(BuildLegendOf(states, {states}));
  ASSERT_EQ(CPropertyInspectorPane::GetInstance(), &pane);
  RecordingView view;
  // The view needs a real window to be sent a command.
  ASSERT_TRUE(view.Create(nullptr, "view", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  doc->AddView(&view);
  // An edit still open in the tree: the legend's hyperlink being typed.
  CLXPISection* descriptions = Section(PI_SECTION_DESCRIPTION_NOIDS);
  if (!descriptions)
    descriptions = Section(PI_SECTION_DESCRIPTION);
  ASSERT_NE(descriptions, nullptr);
  auto* link = dynamic_cast<CLXOptionTreeItemHyperlink*>(descriptions->GetPropItem(109));
  ASSERT_NE(link, nullptr);
  pane.Tree().ActivateItem(link);
  // The edit must really be open at this point, or the later check that the field window is gone
  // would pass without testing anything.
  ASSERT_TRUE(link->HasFieldWindow());
  // The text is typed but not committed, so it can reach the legend only if pressing the button
  // lands it.
  link->KeyInEdit(0, "http://example.org/legend");
  auto* button = Row<CLXOptionTreeItemDlgBtn>(103);
  ASSERT_NE(button, nullptr);
  button->OnPress();
  // Messages are pumped so that a command still waiting in the queue reaches the view before the
  // checks.
  AfxPumpMessages();
  EXPECT_FALSE(link->HasFieldWindow());
  EXPECT_STREQ(states->m_pLegend->HyperlinkStr.GetString(), "http://example.org/legend");
  // Comparing the whole list also fails on a repeated command or on any other one.
  EXPECT_EQ(view.commands, (std::vector<UINT>{1062}));
  // The view lives on the stack, so the document must drop its pointer before the view goes out of
  // scope.
  doc->RemoveView(&view);
  view.DestroyWindow();
}

TEST_F(LegendSectionTest, AnotherLegendThatCoversTheLayerIsBuiltAgain)
{
  PlotLayer* counties = doc->m_layers.AddLayer("Counties", false);
  PlotLayer* rivers = doc->m_layers.AddLayer("Rivers", false);
  ASSERT_TRUE(counties && rivers);
  counties->SetMapType(MAP_HATCH);
  rivers->SetMapType(MAP_HATCH);
  // Three legends are set up: one on counties covering counties and states, one on rivers covering
  // itself, and one on states covering itself.
  BuildLegendOf(counties, {counties, states});
  BuildLegendOf(rivers, {rivers});
  doc->m_layers.SetActiveLayer(states);
  ShowLegend(BuildLegendOf(states, {states}));
  // Building the three legends has already recorded blocks; clearing them leaves only those made
  // by the edit.
  g_blocks.clear();
  auto* frame = Row<COptionTreeItemComboBox>(100);
  ASSERT_NE(frame, nullptr);
  frame->SetCurSel(0);
  frame->CommitChanges();
  // The layer's own legend, then the counties' legend with both blocks; the
  // rivers' legend does not cover the layer and stays as it is.
  const int ofStates = static_cast<int>(std::count(g_blocks.begin(), g_blocks.end(), states));
  const int ofCounties = static_cast<int>(std::count(g_blocks.begin(), g_blocks.end(), counties));
  // The states legend gives one states block and the counties legend gives one counties and one
  // states block, which makes two for states, one for counties and none for rivers.
  EXPECT_EQ(ofStates, 2);
  EXPECT_EQ(ofCounties, 1);
  EXPECT_EQ(std::count(g_blocks.begin(), g_blocks.end(), rivers), 0);
  // Rebuilding a legend that belongs to another layer must not leave that layer active.
  EXPECT_EQ(doc->GetActiveLayer(), states);
}

}  // namespace
