// Posted data: label placement by offset type, text and number cells at
// the objects' centroids, data coordinates, fonts of height 0, pin maps,
// the layer being drawn deciding, and the "Post Data" dialog's Cancel and
// OK through the real worksheet engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LayerDraw.h"
#include "view/DrawingContexts.h"
#include "furniture/PostData.h"
#include "link/MapVariables.h"
#include "furniture/tests/text_recorder.h"
#include "link/tests/link_support.h"
#include "objects/DL_Point.h"
#include "objects/tests/objects_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/PostSettings.h"
#include "VoDivUze3/LabelFormat.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"

namespace {

using linktest::Fill;

using furnituretest::TextRecorder;

// The fixture lends one worksheet to the inherited layer and lets a recorder stand in for the
// drawing context. A test fills the worksheet, adds areas whose ids match a column, installs
// settings with Post and reads back the drawn strings through Drawn.
class PostedDataTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    g_logPerInch = 1000;
    SetNextRowHint(-1);
    wks = std::make_unique<LXWksDoc>();
    // The layer gets a plain pointer while wks keeps ownership, so TearDown has to detach it again
    // before the worksheet goes.
    layer->m_pWorksheet = wks.get();
    // Ids are looked up in the first column unless a test sets another one, so most rows below
    // begin with an area's id.
    layer->m_idColumn = 0;
  }
  void TearDown() override
  {
    // An action whose dialog did not open would still be queued and would run in the dialog of a
    // later test.
    AfxClearModalActions();
    // A test that stops halfway can leave nested transactions open, so one level is closed per
    // pass until none is left.
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    // The undo records go while the layer, its settings and the worksheet they may refer to still
    // exist.
    ClearDocumentUndo(doc.get());
    // The slot owns its settings and may be empty, as after Cancel or an undo. It is set back to
    // null so that the base TearDown meets no pointer to freed settings.
    if (*layer->PostSettingsSlot()) {
      DestroyPostSettings(*layer->PostSettingsSlot());
      *layer->PostSettingsSlot() = nullptr;
    }
    layer->m_pWorksheet = nullptr;
    wks.reset();
    LinkFixture::TearDown();
  }
  DL_Area* Area(const char* pid, int x, int y)
  {
    // The centroid is set by hand to the middle of the 1000-unit square, so label positions can be
    // worked out: an area at (4000, 0) has its centroid at (4500, 500).
    DL_Area* a = AddArea(pid, x, y, 1000);
    *a->CentroidRef() = GPOINT{x + 500.0, y + 500.0};
    return a;
  }
  // Settings of the columns, each at the centroids, centred, 12 points.
  PostSettings* Post(const std::vector<int>& columns)
  {
    // Variables follow the order of the given columns. The slot takes the settings over and
    // TearDown frees them; the returned pointer lets a test change single fields before it draws.
    PostSettings* s = CreatePostSettings(static_cast<int>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
      PostVariable& v = s->Variables()[i];
      v.column = columns[i];
      GetPostDefaultFont(static_cast<int>(i), &v.font);
      InitFixedLabelFormat(&v.labelFormat);
    }
    *layer->PostSettingsSlot() = s;
    return s;
  }
  std::vector<std::string> Drawn()
  {
    // Clearing first makes the result the strings of this one pass, so a test can draw again after
    // changing the settings or the map type.
    recorder.texts.clear();
    // The update rectangle spans the whole logical space, so no label is left out for lying
    // outside it.
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(DrawPostedData(&recorder, layer, &all, false, true));
    return recorder.Strings();
  }
  std::unique_ptr<LXWksDoc> wks;
  TextRecorder recorder;
};

TEST(PostLabelCornerTest, EachOffsetTypePlacesTheLabelAgainstTheAnchor)
{
  // This test runs without the fixture, so it saves the global resolution and puts it back at the
  // end.
  const int saved = g_logPerInch;
  g_logPerInch = 1000;
  const GPOINT a{1000, 2000};
  const double w = 300, h = 100;
  // The corner is the label's upper left one, with y growing downwards, whereas a positive dy
  // moves the label up.
  struct Case {
    int type, dx, dy;
    bool centred;
    GPOINT corner;
  };
  // With a 300 by 100 label at (1000, 2000), centring gives 1000 - 150 = 850 and 2000 - 50 = 1950.
  // Above ends on the anchor at 2000 - 100 = 1900, and the centred flag moves it 50 further to
  // 1850. The user offset (-500, 500) gives 1000 - 500 - 300 = 200 and 2000 - 500 - 100 = 1400.
  const Case cases[] = {
      {POST_CENTER, 0, 0, false, {850, 1950}},
      {POST_LEFT, 0, 0, false, {700, 1950}},
      {POST_RIGHT, 0, 0, false, {1000, 1950}},
      {POST_ABOVE, 0, 0, false, {850, 1900}},
      {POST_ABOVE, 0, 0, true, {850, 1850}},  // half a line higher beside a centred variable
      {POST_BELOW, 0, 0, false, {850, 2000}},
      {POST_BELOW, 0, 0, true, {850, 2050}},
      {POST_USER, 0, 0, false, {850, 1950}},       // (0, 0) centres on the anchor
      {POST_USER, 500, -500, false, {1500, 2500}},  // half an inch right, half an inch below
      {POST_USER, -500, 500, false, {200, 1400}},   // left and up: the far corner at the offset
  };
  for (const Case& c : cases) {
    const GPOINT p = PostLabelCorner(a, w, h, c.type, c.dx, c.dy, c.centred);
    EXPECT_DOUBLE_EQ(p.x, c.corner.x) << c.type << " " << c.dx;
    EXPECT_DOUBLE_EQ(p.y, c.corner.y) << c.type << " " << c.dy;
  }
  g_logPerInch = saved;
}

TEST_F(PostedDataTest, TextAndNumberCellsArePostedAtTheCentroids)
{
  Fill(wks.get(), {{"A", "alpha", "1234.5"}, {"B", "beta", "7"}});
  Area("A", 0, 0);
  Area("B", 4000, 0);
  Area("nobody", 8000, 0);  // no row: nothing posted
  Post({1, 2});
  const std::vector<std::string> texts = Drawn();
  LABELFORMAT fixed;
  InitFixedLabelFormat(&fixed);
  char a[64], b[64];
  // The expected number texts come from the formatter and the fixed format that the settings use,
  // so the test does not depend on how many decimals that format shows.
  vkc::FormatNumber(&fixed, 1234.5, a, sizeof a);
  vkc::FormatNumber(&fixed, 7.0, b, sizeof b);
  // One variable is posted for both areas before the next begins, hence both texts come before
  // both numbers.
  EXPECT_EQ(texts, (std::vector<std::string>{"alpha", "beta", a, b}));
  // Centred on the centroid: the label's corner lies up and left of it.
  ASSERT_FALSE(recorder.texts.empty());
  // Entry 1 is "beta" on area B, whose centroid is (4500, 500). The lower bounds 4000 and 0 also
  // say that half the label is smaller than 500 units both ways.
  const GPOINT first = recorder.texts[1].at;
  EXPECT_LT(first.x, 4500);
  EXPECT_LT(first.y, 500);
  EXPECT_GT(first.x, 4000);
  EXPECT_GT(first.y, 0);
}

TEST_F(PostedDataTest, DataCoordinatesSkipRowsWithoutTwoNumbers)
{
  doc->m_coordDisplayUnits = 1;  // page inches
  // "X", the empty cell and "q" are not numbers, so the rows "x", "two" and "three" drop out and
  // two of the five rows remain.
  Fill(wks.get(), {{"x", "X", "Y"}, {"one", "1", "2"}, {"two", "", "3"}, {"three", "q", "3"}, {"four", "2", "1"}});
  // No row carries the id "A", yet rows are posted: with data coordinates the place comes from the
  // cells, not from a matching object.
  Area("A", 0, 0);
  PostSettings* s = Post({0});
  // This post type takes the position from xColumn and yColumn instead of the centroid.
  s->Variables()[0].postType = 1;
  s->Variables()[0].xColumn = 1;
  s->Variables()[0].yColumn = 2;
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"one", "four"}));
}

TEST_F(PostedDataTest, AFontOfHeightZeroPostsNothingAndEndsTheObjectExtent)
{
  Fill(wks.get(), {{"A", "first", "second", "third"}});
  DL_Area* area = Area("A", 0, 0);
  PostSettings* s = Post({1, 2, 3});
  // Drawing and measuring treat height 0 differently: drawing skips this variable and goes on to
  // the third, while the extent stops here.
  s->Variables()[1].font.height = 0;
  // Placed below, the third label would push the extent's bottom down if it were measured, so the
  // comparison further on would notice it.
  s->Variables()[2].offsetType = POST_BELOW;
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"first", "third"}));
  RECT three{}, one{};
  ASSERT_TRUE(GetPostedObjectExtent(layer, area, &three));
  // Only the first is measured: the same as the settings of the first alone.
  s->Variables()[2].font.height = 0;
  ASSERT_TRUE(GetPostedObjectExtent(layer, area, &one));
  EXPECT_EQ(three.left, one.left);
  EXPECT_EQ(three.bottom, one.bottom);
  // Two empty rectangles would be equal as well, so the extent must also have a width.
  EXPECT_GT(one.right, one.left);
}

TEST_F(PostedDataTest, APinMapLabelsOnlyItsPoints)
{
  Fill(wks.get(), {{"P", "point"}, {"A", "area"}});
  Area("A", 0, 0);
  DL_Point* point = CreatePointObject(layer->GetDisplayList(), GPOINT{3000, 3000}, nullptr, 0, 0, 0, -1);
  ASSERT_NE(point, nullptr);
  DL_Text* label = MakeTextObject(DOK_PID, "P", RECT{0, 0, 10, 10});
  layer->GetDisplayList()->InsertAfter(nullptr, label);
  // The point's id comes from its label object, which is linked both ways: the label names its
  // owner and the point refers to the label. Without the link the row "P" would find no object.
  label->m_pOwner = point;
  *point->PIDLabelRef() = label;
  Post({1});
  // The row of "P" comes first in the worksheet but the area is drawn first, so the order is that
  // of the objects and not of the rows.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"area", "point"}));
  // The area keeps its matching row, so the map type alone makes it drop out.
  layer->SetMapType(1087);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"point"}));
  layer->SetMapType(MAP_BASE);
}

TEST_F(PostedDataTest, TheLayerBeingDrawnDecidesNotTheActiveLayer)
{
  Fill(wks.get(), {{"A", "here"}});
  Area("A", 0, 0);
  Post({1});
  // Another, empty layer is active, as while an inset draws this one.
  PlotLayer* other = Layers().AddLayer(nullptr, true);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(doc->GetActiveLayer(), other);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"here"}));
  // And the other way round: a layer without boundary objects posts nothing
  // whatever layer is active.
  Layers().SetActiveLayer(layer);
  other->m_pWorksheet = wks.get();
  // These settings hang on the second layer, which TearDown does not look at, so the test destroys
  // them and clears both pointers itself.
  PostSettings* s = CreatePostSettings(1);
  s->Variables()[0].column = 1;
  *other->PostSettingsSlot() = s;
  recorder.texts.clear();
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // Having nothing to post still counts as success.
  EXPECT_TRUE(DrawPostedData(&recorder, other, &all, false, true));
  EXPECT_TRUE(recorder.texts.empty());
  DestroyPostSettings(s);
  *other->PostSettingsSlot() = nullptr;
  other->m_pWorksheet = nullptr;
}

TEST_F(PostedDataTest, CancelLeavesTheLayersIdColumnAndSettingsAsTheyWere)
{
  Fill(wks.get(), {{"x", "A", "alpha", "1"}});
  Area("A", 0, 0);
  layer->m_idColumn = 1;
  // The last PID column differs from the layer's.
  AfxQueueModalAction([](CWnd* d) {
    auto* pid = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID));
    // The selection is changed without a notification, so the dialog has to read the box itself
    // when it closes. Position 2 stands for column 2.
    pid->SetCurSel(2);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  // The result is true after Cancel too, so it does not tell the caller whether something was
  // changed.
  EXPECT_TRUE(EditPostedData(layer, false, nullptr));
  EXPECT_EQ(layer->m_idColumn, 1);
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr);
  EXPECT_FALSE(UndoLastTransaction()) << "Cancel leaves no undo step";
}

TEST_F(PostedDataTest, OkCommitsOneVariableAndTheIdColumnInOneUndoStep)
{
  Fill(wks.get(), {{"x", "A", "alpha", "1"}});
  Area("A", 0, 0);
  // Column 3 differs from the column chosen below, so both the change to 1 and its undo can be
  // seen.
  layer->m_idColumn = 3;
  // The queued lambda captures nothing and hands its count out through a static; -1 would show
  // that it did not run.
  static int variables = -1;
  AfxQueueModalAction([](CWnd* d) {
    variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES))->GetCount();
    auto* pid = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID));
    pid->SetCurSel(1);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(EditPostedData(layer, false, nullptr));
  EXPECT_EQ(variables, 1) << "a layer without settings starts with one variable";
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr);
  EXPECT_EQ((*layer->PostSettingsSlot())->GetCount(), 1);
  EXPECT_EQ(layer->m_idColumn, 1);
  // A single undo has to take back both the new settings and the id column.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr);
  EXPECT_EQ(layer->m_idColumn, 3);
}

TEST_F(PostedDataTest, TheDialogStateAddsMovesAndRemovesVariablesKeepingTheirSettings)
{
  Fill(wks.get(), {{"A", "a", "b", "c", "d"}});
  // The dialog is not opened here; its state methods work on the column list and the working
  // settings without a window.
  CPostDlg dlg(layer);
  dlg.columns = {1, 2};
  // The defaults are built from the columns set just before, one variable for each, and then
  // become the working copy.
  dlg.SetWorking(dlg.LoadDefaults(nullptr, nullptr, 0));
  ASSERT_NE(dlg.Working(), nullptr);
  dlg.Working()->Variables()[0].offsetType = POST_LEFT;
  dlg.Working()->Variables()[1].offsetType = POST_RIGHT;
  ASSERT_TRUE(dlg.AddColumns({2, 3}));  // 2 is there already
  EXPECT_EQ(dlg.columns, (std::vector<WORD>{1, 2, 3}));
  EXPECT_EQ(dlg.Working()->Variables()[1].offsetType, POST_RIGHT) << "positions keep their settings";
  // The variable is taken out and put in again at position 2, so {1, 2, 3} becomes {2, 3, 1}. Its
  // settings must travel with it, or the offset types would end up on other columns.
  dlg.MoveVariable(0, 2);
  EXPECT_EQ(dlg.columns, (std::vector<WORD>{2, 3, 1}));
  EXPECT_EQ(dlg.Working()->Variables()[2].offsetType, POST_LEFT);
  // A variable's own column and the entry of the dialog's list at the same index have to agree
  // after a move.
  EXPECT_EQ(dlg.Working()->Variables()[2].column, 1);
  ASSERT_TRUE(dlg.RemoveVariable(0));
  EXPECT_EQ(dlg.columns, (std::vector<WORD>{3, 1}));
  EXPECT_EQ(dlg.Working()->Variables()[1].offsetType, POST_LEFT);
  ASSERT_TRUE(dlg.RemoveVariable(0));
  EXPECT_FALSE(dlg.RemoveVariable(0)) << "the last variable stays";
  EXPECT_EQ(dlg.columns, (std::vector<WORD>{1}));
}

// The user may clear the variable list's selection: nothing is shown then,
// the variable's controls are off, and an offset typed meanwhile reaches
// no variable (before, the dialog read and wrote the variable before the
// first one).
TEST_F(PostedDataTest, AVariableListWithoutSelectionShowsAndStoresNothing)
{
  Fill(wks.get(), {{"x", "A", "alpha", "1"}});
  Area("A", 0, 0);
  layer->m_idColumn = 1;
  static std::vector<int> enabled;
  static int offsetBefore = 0, shownAfter = 0;
  // The static outlives a run of the test, so entries from an earlier run are dropped first.
  enabled.clear();
  AfxQueueModalAction([](CWnd* d) {
    auto* dlg = static_cast<CPostDlg*>(d);
    ASSERT_NE(dlg->Working(), nullptr);
    offsetBefore = dlg->Working()->Variables()[0].offsetX;
    static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES))->SetCurSel(-1);
    // Changing a list box selection from code sends no LBN_SELCHANGE, so the message that a user's
    // click would cause is sent by hand.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(CPostDlg::IDC_VARIABLES, LBN_SELCHANGE), 0);
    shownAfter = dlg->shown;
    for (int id : {CPostDlg::IDC_OFFSET_TYPE, CPostDlg::IDC_XOFFSET, CPostDlg::IDC_YOFFSET, CPostDlg::IDC_XCOLUMN,
                   CPostDlg::IDC_YCOLUMN})
      enabled.push_back(d->GetDlgItem(id)->IsWindowEnabled() ? 1 : 0);
    d->SetDlgItemText(CPostDlg::IDC_XOFFSET, "0.50");
    // Losing the focus is the moment at which the dialog takes over a typed offset, so this is
    // where a variable could wrongly be written.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(CPostDlg::IDC_XOFFSET, EN_KILLFOCUS), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(EditPostedData(layer, false, nullptr));
  EXPECT_EQ(shownAfter, -1);
  EXPECT_EQ(enabled, (std::vector<int>{0, 0, 0, 0, 0}));
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr);
  ASSERT_EQ((*layer->PostSettingsSlot())->GetCount(), 1);
  // OK still commits the one variable, with the offset it had before the text was typed.
  EXPECT_EQ((*layer->PostSettingsSlot())->Variables()[0].offsetX, offsetBefore);
}

}  // namespace
