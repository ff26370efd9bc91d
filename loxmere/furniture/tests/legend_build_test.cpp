// Building legends from the map types' entries: the frame, title and
// margins, blocks side by side, rebuilding a resized legend, unlinking,
// removal and the settings taken back from a legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/Undo.h"
#include "core/Globals.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "furniture/LegendBuild.h"
#include "furniture/LegendDlg.h"
#include "mapview/PlotView.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testmain/TestInput.h"
#include "win/messages.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {

// A map type's entries: a caption and two boxes with their texts, one row
// a quarter inch below the other.
bool TwoBoxLegend(PlotLayer*, LegendLayout* layout, const FONTBUNDLE* font)
{
  const int h = LegendTextHeight(font);
  // The fixture sets 1000 units to the inch, so a box is 200 units wide and high.
  const int box = g_logPerInch / 5;
  int y = layout->start.y;
  const int x = layout->start.x;
  // Without the caption the boxes move up to the layout's start, since y has not been advanced
  // yet.
  if (!layout->hideCaption) {
    LegendItem caption;
    caption.kind = LegendItem::CAPTION;
    caption.text = "Column B: Area";
    caption.rect = RECT{x, y, x + layout->MeasureText(caption.text, h), y + h};
    layout->Add(caption);
    y += h + layout->gap / 2;
  }
  const COLORREF colours[2] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  for (int i = 0; i < 2; ++i) {
    LegendItem sample;
    sample.kind = LegendItem::BOX;
    sample.rect = RECT{x, y, x + box, y + box};
    InitLineBundle(&sample.line, RGB(0, 0, 0), 0, 0);
    // Foreground and background get the same colour, so the drawing test can compare a pixel with
    // fgColor alone.
    sample.fill.fgColor = colours[i];
    sample.fill.bgColor = colours[i];
    sample.fill.bkMode = 2;
    sample.fill.pattern = -2;
    sample.fill.scale = 1;
    layout->Add(sample);
    LegendItem text;
    text.kind = LegendItem::TEXT;
    text.text = i == 0 ? "0 - 10" : "10 - 20";
    // The text starts one gap right of its box and is as wide as MeasureText finds it. These
    // rectangles decide how far the items reach, and so what the frame has to enclose.
    text.rect = RECT{x + box + layout->gap, y, x + box + layout->gap + layout->MeasureText(text.text, h), y + h};
    layout->Add(text);
    // The step is 200 + 50 = 250 units, which gives the quarter inch from row to row.
    y += box + g_logPerInch / 20;
  }
  return true;
}

// Fixture whose active layer, "States", has a map type with entries replaced by TwoBoxLegend. The
// tests can therefore count on a fixed content: one title, one caption, and two boxes with a text
// each. The entries are set by map type and not by layer, so a second layer of type MAP_HATCH gets
// the same content, and they must be put back after each test.
class LegendBuildTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 1;
    // The literal distances in the tests rest on this value: 125 is an eighth of an inch, 250 a
    // quarter, 500 a half.
    g_logPerInch = 1000;
    MapTypeEntries entries;
    entries.legend = TwoBoxLegend;
    // The call hands back the entries it replaces. They are kept for TearDown, as they belong to
    // the map type and would otherwise stay changed for later tests.
    old = SetMapTypeEntries(MAP_HATCH, entries);
    InstallLegendBuilding();
    layer = doc->GetActiveLayer();
    layer->SetName("States");
    layer->SetMapType(MAP_HATCH);
  }
  void TearDown() override
  {
    SetMapTypeEntries(MAP_HATCH, old);
    g_nonInteractive = 0;
    DocFixture::TearDown();
  }
  // Gives the one-element array that ApplyLayerLegendSettings takes, with the layer as its own
  // primary in element 0. Tests change the options in the array before applying it.
  LegendSettingsArray Defaults(PlotLayer* l)
  {
    LegendSettingsArray array(1);
    array[0].layer = l;
    GetLayerLegendSettings(l, array[0].settings, true);
    return array;
  }
  // The cast gives null both when the layer has no legend and when the object is of another class,
  // so one null check in a test covers both cases.
  DL_Legend* Legend(PlotLayer* l) { return dynamic_cast<DL_Legend*>(l->m_pLegend); }
  // Copies the item pointers in list order, so tests can address them by index: 0 is the frame, 1
  // the title, 2 the caption, then box and text in turn. The legend must not be null, and it keeps
  // ownership of the items.
  std::vector<DisplayObject*> Items(DL_Legend* legend)
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = legend->m_pItems->GetHeadPosition(); pos;)
      out.push_back(legend->m_pItems->GetNextObject(pos));
    return out;
  }

  MapTypeEntries old;
  PlotLayer* layer = nullptr;
};

TEST_F(LegendBuildTest, NewLegendHasTheRoundedFrameTitleAndEighthInchMargins)
{
  LegendSettingsArray array = Defaults(layer);
  EXPECT_STREQ(array[0].settings.title.c_str(), "Legend of States");
  EXPECT_TRUE(array[0].settings.options & LEG_VERT_LEGENDS);
  EXPECT_TRUE(array[0].settings.options & LEG_ASCEND);
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  DL_Legend* legend = Legend(layer);
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->m_pList, layer->GetDisplayList());
  EXPECT_EQ(legend->m_mapType, MAP_HATCH);
  std::vector<DisplayObject*> items = Items(legend);
  // Frame, title, caption, two boxes with two texts.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0]->m_kind, DOK_ROUNDRECT);
  ASSERT_NE(legend->GetTitleText(), nullptr);
  EXPECT_STREQ(legend->GetTitleText()->m_text.c_str(), "Legend of States");
  EXPECT_STREQ(static_cast<DL_Text*>(items[2])->m_text.c_str(), "Data column: Area");
  EXPECT_EQ(items[3]->m_kind, DOK_RECT);
  // Index 4 holds a text, so the left side falls back to the first box. The check accepts red or
  // blue for it and fails on any other colour.
  EXPECT_EQ(static_cast<DL_Solid*>(items[4]->m_kind == DOK_RECT ? items[4] : items[3])->m_fill.fgColor,
            static_cast<DL_Solid*>(items[3])->m_fill.fgColor == RGB(255, 0, 0) ? RGB(255, 0, 0) : RGB(0, 0, 255));
  EXPECT_TRUE(legend->m_legendFlags & LEG_HAS_TITLE);
  // Centred on the page origin; the frame holds every item with 1/8 inch
  // (125 units) about the leftmost and topmost ones.
  const RECT frame = legend->GetFrame()->m_bounds;
  // Halving whole numbers drops a half when the sum is odd, hence the one unit of tolerance.
  EXPECT_LE(std::abs((frame.left + frame.right) / 2), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) / 2), 1);
  // The extents start at the opposite limits, so the first item replaces all four of them.
  LONG left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  // Starts at 1 to leave out the frame, which would otherwise make each margin come out as 0.
  for (size_t i = 1; i < items.size(); ++i) {
    left = std::min(left, items[i]->m_bounds.left);
    top = std::min(top, items[i]->m_bounds.top);
    right = std::max(right, items[i]->m_bounds.right);
    bottom = std::max(bottom, items[i]->m_bounds.bottom);
  }
  EXPECT_NEAR(left - frame.left, 125, 2);
  EXPECT_NEAR(top - frame.top, 125, 2);
  // Right and bottom are only lower bounds, 125 less one unit for rounding: the frame may reach
  // further past the items on these sides, while left and top are checked from both directions.
  EXPECT_GE(frame.right - right, 124);
  EXPECT_GE(frame.bottom - bottom, 124);
  // The layer keeps the settings for the next build.
  EXPECT_STREQ(layer->m_legendProps.title.c_str(), "Legend of States");
  ASSERT_EQ(layer->m_legendLayers.size(), 1u);
}

TEST_F(LegendBuildTest, SecondLayerStartsTwoSpacingsRightWhenLegendsAreSideBySide)
{
  PlotLayer* second = doc->m_layers.AddLayer("Counties", false);
  second->SetMapType(MAP_HATCH);
  LegendSettingsArray array = Defaults(layer);
  LegendSettingsArray more = Defaults(second);
  array.push_back(more[0]);
  // Only the primary's element is changed here and on the next line. The second layer keeps its
  // default options, so the arrangement and the plain frame that result must come from element 0.
  array[0].settings.options &= ~LEG_VERT_LEGENDS;
  array[0].settings.options |= LEG_RECT;
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  DL_Legend* legend = Legend(layer);
  ASSERT_NE(legend, nullptr);
  std::vector<DisplayObject*> items = Items(legend);
  // One shared frame and two blocks of six: title, caption, two boxes and two texts, so 1 + 2 * 6
  // = 13.
  ASSERT_EQ(items.size(), 13u);
  // The primary's frame style holds for both blocks.
  EXPECT_EQ(items[0]->m_kind, DOK_RECT);
  // First block: items 1..6; second block: 7..12. The second's caption
  // starts 2e right of the first block's right edge.
  LONG firstRight = INT_MIN;
  for (size_t i = 1; i <= 6; ++i)
    firstRight = std::max(firstRight, items[i]->m_bounds.right);
  // Item 7 is the second block's title and item 8 its caption.
  const DisplayObject* secondCaption = items[8];
  // The spacing is the eighth inch of the margins, so two of them are 2 * 125 = 250 units.
  EXPECT_NEAR(secondCaption->m_bounds.left - firstRight, 250, 3);
  EXPECT_NEAR(secondCaption->m_bounds.top, items[2]->m_bounds.top, 1);
}

TEST_F(LegendBuildTest, RebuildKeepsTheSameObjectAndAUserScaledSize)
{
  LegendSettingsArray array = Defaults(layer);
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  DL_Legend* legend = Legend(layer);
  const RECT natural = legend->m_bounds;
  // The user doubles it about a new centre.
  const RECT scaled{1000, 1000, 1000 + 2 * (natural.right - natural.left), 1000 + 2 * (natural.bottom - natural.top)};
  legend->TransformRectToRect(&natural, &scaled, false);
  // The legend's own bounds are set from its frame after the transform, so that the rebuild finds
  // the enlarged size on the legend.
  legend->m_bounds = legend->GetFrame()->m_bounds;
  // For a natural width W the enlarged legend runs from 1000 to 1000 + 2W, with its centre at 1000
  // + W, while a new legend is centred on 0. A rebuild that fell back to the natural size or to
  // the origin would fail the checks below.
  const RECT before = legend->m_bounds;
  ASSERT_TRUE(UpdateLayerLegend(layer));
  // The rebuild must refill the existing object and not replace it; the test goes on using this
  // pointer after both rebuilds.
  EXPECT_EQ(Legend(layer), legend);
  EXPECT_NEAR(legend->m_bounds.right - legend->m_bounds.left, before.right - before.left, 4);
  EXPECT_NEAR((legend->m_bounds.left + legend->m_bounds.right) / 2, (before.left + before.right) / 2, 2);
  EXPECT_NEAR((legend->m_bounds.top + legend->m_bounds.bottom) / 2, (before.top + before.bottom) / 2, 2);
  // With the default size: the natural size about the same centre.
  LegendSettingsArray again;
  // Fills the array from what the layer kept at the last build, so the settings need not be put
  // together again.
  CollectLegendLayers(doc.get(), layer, again);
  ASSERT_EQ(again.size(), 1u);
  ASSERT_NE(BuildLegend(layer, again, 0, true, false), nullptr);
  EXPECT_NEAR(legend->m_bounds.right - legend->m_bounds.left, natural.right - natural.left, 2);
  EXPECT_NEAR((legend->m_bounds.left + legend->m_bounds.right) / 2, (before.left + before.right) / 2, 2);
  // One legend in the layer's list.
  int legends = 0;
  // Each comparison adds 0 or 1. After one build and two rebuilds the count must still be 1, which
  // shows that a rebuild does not append a second legend.
  for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;)
    legends += layer->GetDisplayList()->GetNextObject(pos)->m_kind == DOK_LEGEND;
  EXPECT_EQ(legends, 1);
}

TEST_F(LegendBuildTest, UnlinkLeavesTheFrameAndEntriesInTheLayer)
{
  LegendSettingsArray array = Defaults(layer);
  // With this option the items go into the layer's own display list, in the order they had inside
  // the legend, and the layer keeps no pointer to a legend.
  array[0].settings.options |= LEG_UNLINK;
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  EXPECT_EQ(layer->m_pLegend, nullptr);
  std::vector<BYTE> kinds;
  for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;)
    kinds.push_back(layer->GetDisplayList()->GetNextObject(pos)->m_kind);
  const std::vector<BYTE> want = {DOK_ROUNDRECT, DOK_TEXT, DOK_TEXT, DOK_RECT, DOK_TEXT, DOK_RECT, DOK_TEXT};
  EXPECT_EQ(kinds, want);
}

TEST_F(LegendBuildTest, SettingsComeBackFromTheLegendAndBasicInformationHidesTheCaption)
{
  LegendSettingsArray array = Defaults(layer);
  array[0].settings.options |= LEG_COLOR_DESC_ONLY | LEG_RECT;
  // TwoBoxLegend does not look at the sample count, so 7 leaves the number of items alone and only
  // has to survive the way into the legend and back.
  array[0].settings.sampleCount = 7;
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  DL_Legend* legend = Legend(layer);
  // Frame, title, two boxes and texts: no caption.
  EXPECT_EQ(legend->m_pItems->GetCount(), 6);
  LegendProps props;
  // Passing false reads the settings back from what was built, where Defaults passes true.
  GetLayerLegendSettings(layer, props, false);
  EXPECT_TRUE(props.options & LEG_COLOR_DESC_ONLY);
  EXPECT_TRUE(props.options & LEG_RECT);
  EXPECT_EQ(props.sampleCount, 7);
  EXPECT_STREQ(props.title.c_str(), "Legend of States");
  // A legend without its title bit gives an empty title.
  legend->m_legendFlags &= ~LEG_HAS_TITLE;
  // The same props object is used again and still holds "Legend of States", so an empty title
  // shows that the call clears the field and does not merely leave it alone.
  GetLegendPropsFromLegend(layer, legend, props);
  EXPECT_TRUE(props.title.IsEmpty());
}

TEST_F(LegendBuildTest, RemovingIsOneUndoStepAndTheLegendDrawsWithItsLayer)
{
  LegendSettingsArray array = Defaults(layer);
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  DL_Legend* legend = Legend(layer);
  // The legend's boxes are drawn by the layer: the red box's centre.
  DisplayObject* box = Items(legend)[3];
  ASSERT_EQ(box->m_kind, DOK_RECT);
  lxtest::DrawPicture picture;
  // Set again after the picture is constructed, so that the drawing runs with the same units to
  // the inch as the build.
  g_logPerInch = 1000;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // The picture covers -50000..50000 with 1000 units a pixel.
  const RECT from = legend->m_bounds;
  // At 1000 units a pixel a box of 200 units would cover a fifth of a pixel. Stretched to this
  // rectangle the legend takes pixels 30 to 70 both ways, and its boxes become large enough to
  // sample.
  const RECT to{-20000, -20000, 20000, 20000};
  legend->TransformRectToRect(&from, &to, false);
  legend->m_bounds = legend->GetFrame()->m_bounds;
  ASSERT_TRUE(doc->Draw(&picture.dc, &all, false));
  // The box's bounds are read after the stretching. A centre at x = -12000, for example, falls on
  // pixel (-12000 + 50000) / 1000 = 38.
  const int px = ((box->m_bounds.left + box->m_bounds.right) / 2 + 50000) / 1000;
  const int py = ((box->m_bounds.top + box->m_bounds.bottom) / 2 + 50000) / 1000;
  EXPECT_EQ(picture.At(px, py), static_cast<DL_Solid*>(box)->m_fill.fgColor);

  // The removal is recorded between BeginUndo and EndUndo, so the single undo below has to bring
  // back both the list entry and the layer's pointer.
  ASSERT_TRUE(BeginUndo(7329));
  RemoveLayerLegend(layer);
  EndUndo(true);
  EXPECT_EQ(layer->m_pLegend, nullptr);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 0);
  UndoLastTransaction();
  // The very same object returns, so removal must not delete the legend while the undo step still
  // refers to it.
  EXPECT_EQ(layer->m_pLegend, legend);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 1);
}

// Setting a text or a check mark from code does not send the notification that a user's action
// would, so the tests send it themselves. SendMessage returns only after the handler has run, so
// its effects can be read on the next line.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != 0; }

// What a queued action saw in the dialog. Each default is the opposite of, or at least different
// from, the value a test expects, so an action that did not run makes the test fail.
struct DialogSeen {
  bool removeEnabled = true;
  bool arrangeEnabled = true;
  bool applyBeforeUnlink = false;
  bool applyAfterUnlink = true;
  std::string samplesAfterOne;
  int rowsAfterRemovingPrimary = 0;
};
// The queued actions capture nothing and leave their findings here. The tests that use it reset it
// first, so no result carries over from another test.
DialogSeen g_seen;

TEST_F(LegendBuildTest, DialogKeepsTheOnlyRowChecksSamplesAndUnlinkDisablesApply)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  g_nonInteractive = 0;
  g_seen = DialogSeen();
  // Queued before EditLayerLegend because that call is modal: it returns only once the dialog has
  // ended, and the action has to end it.
  AfxQueueModalAction([](CWnd* d) {
    g_seen.removeEnabled = Enabled(d, 129);
    g_seen.arrangeEnabled = Enabled(d, 120);
    g_seen.applyBeforeUnlink = Enabled(d, 12321);
    // 1 is below the minimum of 2. Leaving the field runs the check, which reports the error and
    // puts 3 in its place.
    d->SetDlgItemText(110, "1");
    Command(d, 110, EN_KILLFOCUS);
    CString text;
    d->GetDlgItemText(110, text);
    g_seen.samplesAfterOne = text.c_str();
    d->CheckDlgButton(106, 1);
    Command(d, 106, BN_CLICKED);
    g_seen.applyAfterUnlink = Enabled(d, 12321);
    // Unlinking is switched off again before OK; otherwise the layer would keep no legend and the
    // checks after the dialog would have nothing to find.
    d->CheckDlgButton(106, 0);
    Command(d, 106, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(EditLayerLegend(layer, true));
  EXPECT_FALSE(g_seen.removeEnabled);
  EXPECT_FALSE(g_seen.arrangeEnabled);
  EXPECT_TRUE(g_seen.applyBeforeUnlink);
  EXPECT_FALSE(g_seen.applyAfterUnlink);
  EXPECT_EQ(g_seen.samplesAfterOne, "3");
  // An assertion that stops the test, since the next line reads element 0.
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs[0].text.find("Value must be >= 2"), std::string::npos) << ui.dialogs[0].text;
  // OK built the legend in one undo step "Legend".
  ASSERT_NE(Legend(layer), nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->m_pLegend, nullptr);
}

TEST_F(LegendBuildTest, DialogKeepsThePrimaryRowAndMovesItWithItsLayer)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  PlotLayer* second = doc->m_layers.AddLayer("Counties", false);
  second->SetMapType(MAP_HATCH);
  layer->m_legendLayers = {second, layer};
  LegendSettingsArray array = Defaults(layer);
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  // Applying an array of one layer has just reduced the covered layers to that layer, so the order
  // with the primary second is set once more for the dialog.
  layer->m_legendLayers = {second, layer};
  g_seen = DialogSeen();
  // Static so that the action can write it without a capture; -1 is no valid row, so it cannot
  // pass for a result.
  static int primaryAfterMove = -1;
  AfxQueueModalAction([](CWnd* d) {
    auto* dialog = static_cast<CLegendDlg*>(d);
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(119));
    // Select the primary row (the second) and try to remove it.
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Row 0 is deselected explicitly, so the Remove command acts on the primary row alone.
    list->SetItemState(0, 0, LVIS_SELECTED);
    Command(d, 129, BN_CLICKED);
    g_seen.rowsAfterRemovingPrimary = static_cast<int>(dialog->Rows().size());
    // To the top: it stays the primary row.
    Command(d, 125, BN_CLICKED);
    primaryAfterMove = dialog->Primary();
    // Cancel ends the dialog, and EditLayerLegend then returns false.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(EditLayerLegend(layer, false));
  EXPECT_EQ(g_seen.rowsAfterRemovingPrimary, 2);
  EXPECT_EQ(primaryAfterMove, 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "The active layer's legend cannot be removed.");
}

// Of the four added layers only Counties and Roads may be offered: Outline has no map type set and
// Hidden is invisible. States is already a row. Roads is chosen before Counties, so the order of
// choice can be told apart from the order of the layers.
TEST_F(LegendBuildTest, AddLayersOffersOnlyVisibleThematicLayersAndAppendsTheChosenRows)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  g_nonInteractive = 0;
  PlotLayer* counties = doc->m_layers.AddLayer("Counties", false);
  counties->SetMapType(MAP_HATCH);
  PlotLayer* roads = doc->m_layers.AddLayer("Roads", false);
  roads->SetMapType(MAP_HATCH);
  doc->m_layers.AddLayer("Outline", false);  // a base map
  PlotLayer* hidden = doc->m_layers.AddLayer("Hidden", false);
  hidden->SetMapType(MAP_HATCH);
  hidden->SetVisible(false, false);
  doc->m_layers.SetActiveLayer(layer);
  // Copies taken before the dialog, to compare with after the undo.
  const std::vector<PlotLayer*> coveredBefore = layer->m_legendLayers;
  const std::string titleBefore = layer->m_legendProps.title.c_str();
  const std::string roadsTitleBefore = roads->m_legendProps.title.c_str();
  static std::vector<std::string> offered;
  static std::string mapTypeShown;
  static bool addAfter = true;
  static int rowsAfter = 0;
  // Statics outlive the test, and this one is appended to, so a repeated run would otherwise find
  // the names twice.
  offered.clear();
  // Three actions are queued and each modal dialog takes the next one. This one drives the legend
  // dialog; its first click on 130 opens the list that the second action answers, and its second
  // click opens the list for the third. The order of queuing must match this nesting.
  AfxQueueModalAction([](CWnd* d) {
    Command(d, 130, BN_CLICKED);  // "A&dd": the next queued action answers 528
    rowsAfter = static_cast<int>(static_cast<CLegendDlg*>(d)->Rows().size());
    Command(d, 130, BN_CLICKED);  // the rest
    addAfter = Enabled(d, 130);
    Command(d, IDOK, BN_CLICKED);
  });
  AfxQueueModalAction([](CWnd* d) {
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(100));
    for (int i = 0; i < list->GetItemCount(); ++i)
      offered.push_back(list->GetItemText(i, 0).c_str());
    mapTypeShown = list->GetItemText(0, 1).c_str();
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // Roads
    Command(d, IDOK, BN_CLICKED);
  });
  AfxQueueModalAction([](CWnd* d) {
    // Roads is a row by now, so Counties is the only layer left and stands at index 0.
    static_cast<CListCtrl*>(d->GetDlgItem(100))->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(EditLayerLegend(layer, true));
  EXPECT_EQ(offered, (std::vector<std::string>{"Counties", "Roads"}));
  EXPECT_EQ(mapTypeShown, layer->GetMapTypeName());
  // States and Roads; Counties is added only after this count is taken.
  EXPECT_EQ(rowsAfter, 2);
  EXPECT_FALSE(addAfter) << "nothing left to offer";
  // The legend covers the three layers in the order they were added, each
  // block with its own title.
  DL_Legend* legend = Legend(layer);
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(layer->m_legendLayers, (std::vector<PlotLayer*>{layer, roads, counties}));
  std::vector<std::string> titles;
  // Keeps only the texts that begin with "Legend of ". Captions and box texts are dropped, and one
  // title remains for each block.
  for (DisplayObject* item : Items(legend))
    if (auto* text = dynamic_cast<DL_Text*>(item))
      if (std::string(text->m_text.c_str()).rfind("Legend of ", 0) == 0)
        titles.push_back(text->m_text.c_str());
  EXPECT_EQ(titles, (std::vector<std::string>{"Legend of States", "Legend of Roads", "Legend of Counties"}));
  // One undo step "Legend", the covered layers and the titles with it.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->m_pLegend, nullptr);
  EXPECT_EQ(layer->m_legendLayers, coveredBefore);
  EXPECT_EQ(layer->m_legendProps.title.c_str(), titleBefore);
  // This title is stored on another layer than the one edited, so the undo step has to cover the
  // added layers too.
  EXPECT_EQ(roads->m_legendProps.title.c_str(), roadsTitleBefore);
  // Redone: the three layers again.
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(layer->m_legendLayers, (std::vector<PlotLayer*>{layer, roads, counties}));
  EXPECT_STREQ(roads->m_legendProps.title.c_str(), "Legend of Roads");
}

POINT g_placeAt{0, 0};

TEST_F(LegendBuildTest, ANewLegendIsPlacedWithTheMouseAndACancelKeepsItInTheWindowsCorner)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(RegisterProgramDialogs());
  g_nonInteractive = 0;
  // 8.5 by 11 inches. The page is centred on the origin, so its edges lie at 4250 and 5500 units
  // either way.
  doc->SetPageSize(8500, 11000);
  CPlotView view;
  doc->AddView(&view);
  view.m_showFlags = 0;
  ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 400), nullptr, 0));
  view.OnSize(0, 400, 400);
  // Shows the whole page. 11000 units in 400 pixels are at least 27.5 units a pixel, so the
  // tolerance of 60 below is about two pixels.
  view.ZoomToRect(-4250, -5500, 4250, 5500, false, false, nullptr, nullptr);
  // OK, then a click places the legend centred on the click.
  POINT target{-1000, 2000};
  view.LogicalToDevice(&target, 1);
  g_placeAt = target;
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  // The second action is taken by the placement that follows the dialog, and it gets the view
  // instead of a dialog.
  AfxQueueModalAction([](CWnd* v) { lxtest::Click(v, g_placeAt); });
  ASSERT_TRUE(EditLayerLegend(layer, true));
  DL_Legend* legend = Legend(layer);
  ASSERT_NE(legend, nullptr);
  POINT at = g_placeAt;
  // The click can only be at a whole pixel, so the pixel is converted back and the legend compared
  // with that point, not with the original target.
  view.DeviceToLogical(&at, 1);
  EXPECT_NEAR((legend->m_bounds.left + legend->m_bounds.right) / 2.0, at.x, 60);
  EXPECT_NEAR((legend->m_bounds.top + legend->m_bounds.bottom) / 2.0, at.y, 60);
  // Undone, and made again with Esc at the placement: the window's lower
  // right corner, half an inch inside the page.
  ASSERT_TRUE(UndoLastTransaction());
  // The legend must be gone here, as only a new one is placed; otherwise the Esc below would have
  // no placement to cancel.
  ASSERT_EQ(layer->m_pLegend, nullptr);
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  AfxQueueModalAction([](CWnd* v) { lxtest::Key(v, VK_ESCAPE); });
  ASSERT_TRUE(EditLayerLegend(layer, true));
  legend = Legend(layer);
  ASSERT_NE(legend, nullptr);
  POINT corner{400, 400};
  view.DeviceToLogical(&corner, 1);
  // The nearer of the window's corner and the line half an inch inside the page, on each axis. If
  // the page height just fills the window, the corner lies at 5500 both ways, and the limits 3750
  // and 5000 apply.
  const LONG right = std::min<LONG>(corner.x, 4250 - 500), bottom = std::min<LONG>(corner.y, 5500 - 500);
  EXPECT_NEAR(legend->m_bounds.right, right, 60);
  EXPECT_NEAR(legend->m_bounds.bottom, bottom, 60);
  // Nothing left in the queue means that both dialogs and both placements took their actions.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // The view is a local object, so its window is destroyed and the document lets go of it before
  // it goes out of scope.
  view.DestroyWindow();
  doc->RemoveView(&view);
}

}  // namespace

// A map type's entry of one text turned by -90 degrees, reading downward
// in a rectangle as wide as the text is high and as tall as it is long.
constexpr const char* kTurned = "MW..........";
bool TurnedTextLegend(PlotLayer*, LegendLayout* layout, const FONTBUNDLE* font)
{
  const int h = LegendTextHeight(font);
  LegendItem text;
  text.kind = LegendItem::TEXT;
  text.text = kTurned;
  text.angle = -90.0;
  const int w = layout->MeasureText(text.text, h);
  // Width and height are exchanged: the text's height h runs across and its measured length w runs
  // down, as the turned text needs.
  text.rect = RECT{layout->start.x, layout->start.y, layout->start.x + h, layout->start.y + w};
  layout->Add(text);
  return true;
}

TEST_F(LegendBuildTest, ATurnedTextIsDrawnTurnedInItsRectangle)
{
  MapTypeEntries entries;
  entries.legend = TurnedTextLegend;
  // The fixture still holds the entries from before SetUp, so what this call returns need not be
  // kept and TearDown restores the right ones.
  SetMapTypeEntries(MAP_HATCH, entries);
  LegendSettingsArray array = Defaults(layer);
  array[0].settings.options = static_cast<WORD>(array[0].settings.options | LEG_COLOR_DESC_ONLY);
  ASSERT_TRUE(ApplyLayerLegendSettings(layer, array, true, true));
  DL_Legend* legend = Legend(layer);
  ASSERT_NE(legend, nullptr);
  DL_Text* turned = nullptr;
  // Found by its words, since the title is a text object too.
  for (DisplayObject* o : Items(legend))
    if (o->m_kind == DOK_TEXT && static_cast<DL_Text*>(o)->m_text == kTurned)
      turned = static_cast<DL_Text*>(o);
  ASSERT_NE(turned, nullptr);
  // Left-aligned and centred across, turned a quarter clockwise on the page.
  EXPECT_EQ(turned->GetAlignment(), 0x0C);
  ASSERT_NE(turned->m_pTransform, nullptr);
  const RECT b = turned->m_bounds;
  const int textHeight = LegendTextHeight(&array[0].settings.itemFont);
  // Its bounds: a line high across, the text's length down.
  EXPECT_GE(b.right - b.left, textHeight);
  // Together with the next check this rules out an unturned text, whose bounds would be wide and
  // low.
  EXPECT_LT(b.right - b.left, 1.6 * textHeight);
  EXPECT_GT(b.bottom - b.top, 2 * (b.right - b.left));

  // The picture of the text's bounds and a margin of a text height about
  // them, at 10 pixels to the text height.
  const double margin = textHeight;
  const double left = b.left - margin, top = b.top - margin;
  const double unitsPerPixel = textHeight / 10.0;
  // For a text height of 100 a pixel is 10 units; bounds 100 wide give (100 + 200) / 10 + 1 = 31
  // pixels. The extra pixel makes up for the fraction that the cast cuts off.
  const int w = static_cast<int>((b.right - b.left + 2 * margin) / unitsPerPixel) + 1;
  const int h = static_cast<int>((b.bottom - b.top + 2 * margin) / unitsPerPixel) + 1;
  CDibGDC dc(w, h, 32);
  dc.FillDib(RGB(255, 255, 255));
  // Set before the extents, because GDI ignores them in the fixed mapping modes.
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(left, top);
  // The extent is taken from the rounded pixel count and not from the bounds, so the scale stays
  // exactly unitsPerPixel both ways.
  dc.SetWindowExt(w * unitsPerPixel, h * unitsPerPixel);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(w, h);
  {
    // Makes the document current only while the text draws.
    CurrentDocScope scope(doc.get(), nullptr);
    turned->Draw(&dc);
  }
  int inkLeft = w, inkRight = -1, inkTop = h, inkBottom = -1;
  double rowSum = 0;
  int ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (dc.GetDibPixel(x, y) != RGB(255, 255, 255)) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
        rowSum += y;
        ++ink;
      }
  // Also guards what follows: without ink the extents would still be inverted and the mean row
  // would divide by zero.
  ASSERT_GT(ink, 20);
  // Tall and narrow, within the text's rectangle (a pixel of slack)...
  EXPECT_GT(inkBottom - inkTop, 3 * (inkRight - inkLeft));
  // The margin in pixels: one text height, so 10.
  const double m = margin / unitsPerPixel;
  EXPECT_GE(inkLeft, m - 1);
  EXPECT_LE(inkRight, w - m + 1);
  EXPECT_GE(inkTop, m - 1);
  EXPECT_LE(inkBottom, h - m + 1);
  // ...and reading downward: the wide letters at the top, the dots below.
  const double centroid = rowSum / ink;
  // M and W leave far more ink than the dots, so they pull the mean row towards their end. Read
  // upward, the same text would have its mean below the middle.
  EXPECT_LT(centroid, (inkTop + inkBottom) / 2.0);
}
