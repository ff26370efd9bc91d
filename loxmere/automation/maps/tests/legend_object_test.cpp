// The legend of a hatch map made and edited through the map object and the
// legend object: the blocks chosen by layer name, the flags, the frame,
// the format objects' lifetime and the unlink.
#include "automation/maps/tests/map_object_support.h"

#include <algorithm>

#include "afx/Wnd.h"
#include "document/LayerList.h"
#include "mapview/PlotView.h"
#include "vazudur2/WindowDC.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Text.h"

namespace {

using namespace maptest;

// Takes the raw 16-bit value instead of a bool, so a test can pass a true that is not VARIANT_TRUE
// (-1). The number 1 is such a value, and the flag tests use it to tell the legend's two ways of
// reading a flag apart.
VARIANT Flag(int16_t v)
{
  VARIANT b;
  b.vt = VT_BOOL;
  b.boolVal = v;
  return b;
}

// Each test starts from a hatch map of two classes over the squares' values 5, 10 and 15, with a
// legend already standing at (0.5, 0.75). Calls go in through the two dispatch pointers, and
// results are read from the layer's own m_legendProps and m_pLegend, so a put that only changed
// what the object answers would be noticed.
class LegendObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    ASSERT_TRUE(one->MakeHatch(2));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
    Answer made = Method(map.get(), "CreateLegend", {VariantR8(0.5), VariantR8(0.75)});
    ASSERT_EQ(made.hr, S_OK) << made.description;
    ASSERT_EQ(made.value.vt, VT_DISPATCH);
    legend = ComPtr<IDispatch>(made.value.pdispVal);
  }
  void TearDown() override
  {
    // Both references are dropped before the base fixture takes down the document they belong to.
    legend.Reset();
    map.Reset();
    MapObjectFixture::TearDown();
  }
  WORD Options() const { return one->layer->m_legendProps.options; }
  // Walks only the layer's own list and does not go into an object's children, so a legend in that
  // list counts as one however many texts it holds.
  int ObjectCount() const
  {
    int n = 0;
    CDisplayList* list = one->layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      list->GetNextObject(pos);
      ++n;
    }
    return n;
  }
  ComPtr<IDispatch> map, legend;
};

TEST_F(LegendObjectTest, TheLegendStandsAtTheCornerGivenOnItsLayer)
{
  ASSERT_TRUE(one->layer->m_pLegend);
  Answer left = Get(legend.get(), "Left");
  Answer top = Get(legend.get(), "Top");
  ASSERT_EQ(left.hr, S_OK);
  EXPECT_NEAR(left.value.dblVal, 0.5, 0.001);
  EXPECT_NEAR(top.value.dblVal, 0.75, 0.001);
  EXPECT_EQ(Get(legend.get(), "Type").value.lVal, 10); // kind 9, the legend
  // the legend's own object each time
  Answer again = Method(map.get(), "CreateLegend", {VariantR8(0.5), VariantR8(0.75)});
  ASSERT_EQ(again.hr, S_OK);
  // Comparing the raw pointers shows that a second CreateLegend hands out the object the script
  // already holds. The window test below moves the legend by calling it again and depends on this.
  EXPECT_EQ(again.value.pdispVal, legend.get());
}

TEST_F(LegendObjectTest, AnEmptyNameIsTheFirstBlockAndNamesMatchWithCase)
{
  one->layer->SetName("roads");
  ASSERT_EQ(Put(legend.get(), "Title", {VariantBstr(""), VariantBstr("First")}).hr, S_OK);
  EXPECT_EQ(std::string(one->layer->m_legendProps.title.c_str()), "First");
  // The title was put with the empty name and is read back with the layer's name, which shows that
  // both reach the same block.
  EXPECT_EQ(std::string(Get(legend.get(), "Title", {VariantBstr("roads")}).value.bstrVal), "First");
  // "ROADS" names no layer: the first block all the same
  ASSERT_EQ(Put(legend.get(), "Title", {VariantBstr("ROADS"), VariantBstr("Second")}).hr, S_OK);
  EXPECT_EQ(std::string(one->layer->m_legendProps.title.c_str()), "Second");
}

TEST_F(LegendObjectTest, InvertedFlagsTakeAnyTrueAndPlainFlagsOnlyTrue)
{
  one->layer->SetName("roads");
  // ShowClassName has its bit set by VARIANT_TRUE alone. It is turned on first so that the next
  // put has something to clear.
  ASSERT_EQ(Put(legend.get(), "ShowClassName", {VariantBstr(""), Flag(VARIANT_TRUE)}).hr, S_OK);
  EXPECT_TRUE(Options() & LEG_CLASS_NAME);
  // 1 is not VARIANT_TRUE, so it counts as false here and clears the bit.
  ASSERT_EQ(Put(legend.get(), "ShowClassName", {VariantBstr(""), Flag(1)}).hr, S_OK);
  EXPECT_FALSE(Options() & LEG_CLASS_NAME);
  // SampleSpacing is kept inverted as LEG_NO_SPACE: false sets the bit and any nonzero value
  // clears it. The 1 that turned ShowClassName off therefore turns the spacing on.
  ASSERT_EQ(Put(legend.get(), "SampleSpacing", {VariantBstr(""), Flag(0)}).hr, S_OK);
  EXPECT_TRUE(Options() & LEG_NO_SPACE);
  ASSERT_EQ(Put(legend.get(), "SampleSpacing", {VariantBstr("roads"), Flag(1)}).hr, S_OK);
  EXPECT_FALSE(Options() & LEG_NO_SPACE);
  // The put passed 1 but the answer is VARIANT_TRUE: the value is made from the stored bit, and
  // the script's own number is not kept.
  EXPECT_EQ(Get(legend.get(), "SampleSpacing", {VariantBstr("")}).value.boolVal, VARIANT_TRUE);
}

TEST_F(LegendObjectTest, FrameStyleOutsideItsTwoValuesFailsBeforeAnythingIsRead)
{
  // Style 1 sets LEG_RECT and style 2 clears it. Starting with 1 makes the later put of 2 a
  // visible change.
  ASSERT_EQ(Put(legend.get(), "FrameStyle", {VariantI4(1)}).hr, S_OK);
  EXPECT_TRUE(Options() & LEG_RECT);
  Answer bad = Put(legend.get(), "FrameStyle", {VariantI4(3)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_NE(bad.description.find("Parameter 1 must be >= 1 and <= 2"), std::string::npos) << bad.description;
  EXPECT_EQ(bad.helpContext, 0x30000u + 5164);
  ASSERT_EQ(Put(legend.get(), "FrameStyle", {VariantI4(2)}).hr, S_OK);
  EXPECT_FALSE(Options() & LEG_RECT);
  EXPECT_EQ(Get(legend.get(), "FrameStyle").value.lVal, 2);
}

TEST_F(LegendObjectTest, ATitleFontTakesSeveralPutsUntilTheNextLegendCall)
{
  Answer font = Get(legend.get(), "TitleFont", {VariantBstr("")});
  ASSERT_EQ(font.hr, S_OK) << font.description;
  ComPtr<IDispatch> f(font.value.pdispVal);
  // Two puts go through the same font object with no legend call between them. The object must
  // survive its own first commit, and the later colour wins.
  ASSERT_EQ(Put(f.get(), "ForeColor", {VariantI4(RGB(200, 0, 0))}).hr, S_OK);
  ASSERT_EQ(Put(f.get(), "ForeColor", {VariantI4(RGB(0, 0, 200))}).hr, S_OK);
  EXPECT_EQ(one->layer->m_legendProps.titleFont.color, RGB(0, 0, 200));
  // Reading a title is enough to end the font object; the legend call need not change anything.
  ASSERT_EQ(Get(legend.get(), "Title", {VariantBstr("")}).hr, S_OK);
  // The test still holds its reference, so the object exists but is cut off from the legend. A
  // script that keeps a font too long gets an error code from it.
  EXPECT_EQ(Get(f.get(), "ForeColor").hr, RPC_E_DISCONNECTED);
}

TEST_F(LegendObjectTest, CountsAreStoredUncheckedAndTheLegendStillBuilds)
{
  ASSERT_EQ(Put(legend.get(), "NumColumns", {VariantBstr(""), VariantI4(-3)}).hr, S_OK);
  // The put accepts any count, so building the legend has to cope with negative numbers and zero.
  // Both are followed by a check that the layer still has a legend.
  EXPECT_EQ(one->layer->m_legendProps.columnCount, -3);
  EXPECT_EQ(Get(legend.get(), "NumColumns", {VariantBstr("")}).value.lVal, -3);
  EXPECT_TRUE(one->layer->m_pLegend);
  ASSERT_EQ(Put(legend.get(), "NumColumns", {VariantBstr(""), VariantI4(0)}).hr, S_OK);
  EXPECT_TRUE(one->layer->m_pLegend);
}

// The texts of the layer's legend as drawn.
std::vector<std::string> LegendTexts(PlotLayer* layer)
{
  std::vector<std::string> texts;
  // A layer without a legend gives an empty list. Otherwise only the legend's direct children are
  // looked at, and those that are not texts are passed over.
  CDisplayList* items = layer->m_pLegend ? layer->m_pLegend->GetChildList() : nullptr;
  if (items)
    for (POSITION pos = items->GetHeadPosition(); pos;)
      if (auto* t = dynamic_cast<DL_Text*>(items->GetNextObject(pos)))
        texts.push_back(t->m_text.c_str());
  return texts;
}

TEST_F(LegendObjectTest, ALabelFormatPutRebuildsTheLegendWithTheNewNumbers)
{
  Answer got = Get(legend.get(), "LabelFormat", {VariantBstr("")});
  ASSERT_EQ(got.hr, S_OK) << got.description;
  ComPtr<IDispatch> format(got.value.pdispVal);
  // Fetches the texts anew at each call, because a format put rebuilds the legend and pointers
  // kept from before could be stale. A text counts once, however often the prefix occurs in it.
  auto withPrefix = [&] {
    int n = 0;
    for (const std::string& t : LegendTexts(one->layer))
      n += t.find("US$") != std::string::npos;
    return n;
  };
  // No text carries the prefix at the start, so those counted later can only come from the put.
  ASSERT_EQ(withPrefix(), 0);
  // Cleared here so that the modified flag checked at the end must have been set by the format
  // put.
  doc->SetModifiedFlag(false);
  ASSERT_EQ(Put(format.get(), "Prefix", {VariantBstr("US$")}).hr, S_OK);
  EXPECT_STREQ(one->layer->m_legendProps.numberFormat.prefix, "US$");
  ASSERT_TRUE(one->layer->m_pLegend);
  // The format is held twice, in the layer's properties and in the legend built from them.
  // Checking the legend's copy shows that the rebuild really took the new format over.
  EXPECT_STREQ(static_cast<DL_Legend*>(one->layer->m_pLegend)->m_format.prefix, "US$");
  // every class range shows the prefix now
  EXPECT_GE(withPrefix(), 2);
  EXPECT_TRUE(doc->IsModified());
  Answer bad = Put(format.get(), "Type", {VariantI4(4)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.helpContext, 0x30000u + 5164);
}

TEST_F(LegendObjectTest, APutMarksTheDocumentModified)
{
  doc->SetModifiedFlag(false);
  // This put takes no layer name, unlike the block properties: the arrangement belongs to the
  // legend as a whole.
  ASSERT_EQ(Put(legend.get(), "ArrangeLegendsVertically", {Flag(VARIANT_TRUE)}).hr, S_OK);
  EXPECT_TRUE(Options() & LEG_VERT_LEGENDS);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(LegendObjectTest, UnlinkingLeavesPlainObjectsAndCutsTheObjectOff)
{
  // The legend counts as one object here. As it disappears on unlinking, a higher count afterwards
  // means that at least two plain objects took its place.
  const int before = ObjectCount();
  ASSERT_EQ(Method(legend.get(), "UnlinkLegend").hr, S_OK);
  EXPECT_EQ(one->layer->m_pLegend, nullptr);
  EXPECT_GT(ObjectCount(), before); // the frame and the texts, the legend gone
  EXPECT_EQ(Get(legend.get(), "Title", {VariantBstr("")}).hr, RPC_E_DISCONNECTED);
  // Left belongs to the legend as a drawn object and Title to one of its blocks. Both have to
  // answer as disconnected.
  EXPECT_EQ(Get(legend.get(), "Left").hr, RPC_E_DISCONNECTED);
}

TEST_F(LegendObjectTest, AddLayerToLegendNeedsALayerOfThatName)
{
  Answer none = Method(map.get(), "AddLayerToLegend", {VariantBstr("nowhere")});
  EXPECT_EQ(none.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(none.description, "Invalid layer name");
  EXPECT_EQ(none.helpContext, 0x30000u + 5213);
  one->layer->SetName("states");
  Answer same = Method(map.get(), "AddLayerToLegend", {VariantBstr("states")});
  ASSERT_EQ(same.hr, S_OK) << same.description;
  // The layer named already carries the legend, so adding it answers with the existing legend
  // object and makes no second one.
  EXPECT_EQ(same.value.pdispVal, legend.get());
}

TEST_F(LegendObjectTest, ALegendOfNoVisibleThematicLayerIsNotAvailable)
{
  one->layer->SetVisible(false, false);
  Answer hidden = Get(legend.get(), "Title", {VariantBstr("")});
  // The error differs from that of an unlinked legend: the object is still connected, but with its
  // only map layer hidden it finds no block to answer for.
  EXPECT_EQ(hidden.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(hidden.description, "No legend available");
}

// The legend as the map window shows it: a window on the document showing
// the page's lower left corner, 4 by 4 inches.
class LegendWindowTest : public LegendObjectTest {
 protected:
  // The window's size in pixels. Four inches of page across 200 pixels make 50 pixels an inch, so
  // a point 1 inch right and 2 inches up from the page's corner lands near pixel (50, 100).
  static constexpr int W = 200, H = 200;
  void SetUp() override
  {
    LegendObjectTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function. Without this check the setup
    // would go on with a null legend.
    if (HasFatalFailure())
      return;
    // a frame round the legend marks its corner in the picture
    ASSERT_EQ(Put(legend.get(), "FrameStyle", {VariantI4(1)}).hr, S_OK);
    // The view is a member of the fixture and the document only refers to it, so TearDown has to
    // take it off the document again.
    doc->AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    const RECT& page = doc->GetPageRect();
    // Logical y grows downward, so page.bottom is the page's lower edge and subtracting four
    // inches goes up from it.
    view.ZoomToRect(page.left, page.bottom - 4 * g_logPerInch, page.left + 4 * g_logPerInch, page.bottom, false,
                    false, nullptr, nullptr);
  }
  void TearDown() override
  {
    // The window is missing when the setup stopped before Create.
    if (view.m_hWnd)
      view.DestroyWindow();
    doc->RemoveView(&view);
    LegendObjectTest::TearDown();
  }
  // The window's pixels after it painted what was invalidated.
  std::vector<COLORREF> Shown()
  {
    // UpdateWindow paints at once, without a message loop, so the pixels read below already show
    // the last call's result.
    EXPECT_TRUE(UpdateWindow(view.m_hWnd));
    // Row by row: pixel (50, 100) is at 100 * 200 + 50 = 20050. Changed uses the same order.
    std::vector<COLORREF> px(static_cast<size_t>(W) * H);
    HDC dc = GetDC(view.m_hWnd);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        px[static_cast<size_t>(y) * W + x] = GetPixel(dc, x, y);
    ReleaseDC(view.m_hWnd, dc);
    return px;
  }
  CPlotView view;
};

// The smallest rectangle of the pixels that differ (empty when none do).
RECT Changed(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int w, int h)
{
  // Starts inside out, so the first differing pixel sets all four sides. With no difference a 200
  // by 200 picture gives (200, 200, -1, -1). Right and bottom are the last differing pixels
  // themselves, not one past them.
  RECT r{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a[static_cast<size_t>(y) * w + x] != b[static_cast<size_t>(y) * w + x]) {
        // The type is named because LONG and int differ, and std::min could not deduce a common
        // one.
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x);
        r.bottom = std::max<LONG>(r.bottom, y);
      }
  return r;
}

TEST_F(LegendWindowTest, TheCornerLandsAtTheGivenPagePointOnTheWindow)
{
  // (1, 2) from the page's lower left corner, y upward, in the page units
  const struct {
    WORD units;
    double inches;
  } cases[] = {{PU_INCHES, 1.0}, {PU_CENTIMETRES, 1 / 2.54}};
  // In centimetres the same (1, 2) is about 0.39 inches right and 0.79 up, near pixel (20, 161). A
  // legend placed without regard to the units would fail the second round.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    doc->SetPageUnits(c.units);
    // first out of the window (past its right edge), then onto the point
    ASSERT_EQ(Method(map.get(), "CreateLegend", {VariantR8(6 / c.inches), VariantR8(1 / c.inches)}).hr, S_OK);
    // The legend stands 6 inches from the page's left edge, which is 15.24 in centimetres, while
    // the window shows only 4. This picture is therefore the background alone, and whatever
    // differs later was drawn by the placed legend.
    const std::vector<COLORREF> away = Shown();
    Answer made = Method(map.get(), "CreateLegend", {VariantR8(1), VariantR8(2)});
    ASSERT_EQ(made.hr, S_OK) << made.description;
    EXPECT_EQ(made.value.pdispVal, legend.get());
    const std::vector<COLORREF> placed = Shown();
    const RECT& page = doc->GetPageRect();
    // The script's y counts up from the page's lower edge, hence the subtraction.
    POINT corner{static_cast<LONG>(page.left + c.inches * g_logPerInch),
                 static_cast<LONG>(page.bottom - 2 * c.inches * g_logPerInch)};
    view.LogicalToDevice(&corner, 1);
    // The corner has to be well inside the window; at the border, clipping could make the drawn
    // edge agree by chance.
    ASSERT_TRUE(corner.x > 2 && corner.x < W - 2 && corner.y > 2 && corner.y < H - 2) << corner.x << "," << corner.y;
    const RECT drawn = Changed(away, placed, W, H);
    // One pixel is allowed for rounding on the way from page units to pixels.
    EXPECT_NEAR(drawn.left, corner.x, 1);
    EXPECT_NEAR(drawn.top, corner.y, 1);
    // the legend itself, not a stray pixel: its frame runs right and down from there
    EXPECT_GT(drawn.right - drawn.left, 10);
    EXPECT_GT(drawn.bottom - drawn.top, 10);
  }
}

} // namespace
