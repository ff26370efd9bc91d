#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "mapview/Rulers.h"
#include "mapview/ZoomView.h"
#include "mapview/tests/TestSupport.h"
#include "afx/Wnd.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
const bool kRegistry = mapview_test::UsePrivateRegistry();

TEST(RulerLevels, LevelsAndFactorOfTheDivisions)
{
  const struct {
    int divisions, levels, factor;
  } cases[] = {{16, 5, 2}, {10, 3, 5}, {12, 4, 3}, {1, 1, 2}, {7, 2, 7}, {8, 4, 2}, {20, 4, 5}};
  for (const auto& c : cases) {
    int levels = 0, factor = 0;
    GetRulerLevels(c.divisions, &levels, &factor);
    EXPECT_EQ(levels, c.levels) << c.divisions;
    EXPECT_EQ(factor, c.factor) << c.divisions;
  }
}

int TenPerChar(const char* t) { return 10 * static_cast<int>(std::char_traits<char>::length(t)); }

// Position -> the longest tick there. Even levels never repeat a coarser
// tick; an odd level's first subdivision lies on the unit tick.
std::map<int, int> TickMap(const std::vector<RulerTick>& ticks, bool unique = true)
{
  std::map<int, int> m;
  for (const RulerTick& t : ticks) {
    if (unique) { EXPECT_EQ(m.count(t.pos), 0u) << "two ticks at " << t.pos; }
    m[t.pos] = std::max(m[t.pos], t.length);
  }
  return m;
}

TEST(RulerMarks, SixteenthsOfAnInchAt96PixelsPerUnit)
{
  std::vector<RulerTick> ticks;
  std::vector<RulerLabel> labels;
  ComputeRulerMarks(96.0, 0.0, 0, 96, 15, 16, false, TenPerChar, &ticks, &labels);
  const std::map<int, int> m = TickMap(ticks);
  EXPECT_EQ(m.size(), 17u);  // 2 units, 1 half, 2 quarters, 4 eighths, 8 sixteenths
  EXPECT_EQ(m.at(0), 16);    // MulDiv(16, 5, 5)
  EXPECT_EQ(m.at(96), 16);
  EXPECT_EQ(m.at(48), 13);   // MulDiv(16, 4, 5) = 12.8
  EXPECT_EQ(m.at(24), 10);
  EXPECT_EQ(m.at(72), 10);
  EXPECT_EQ(m.at(12), 6);
  EXPECT_EQ(m.at(6), 3);
  EXPECT_EQ(m.at(90), 3);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(std::string(labels[0].text), "0");
  EXPECT_EQ(labels[0].pos, -11);  // just left of the unit tick
  EXPECT_EQ(std::string(labels[1].text), "1");
  EXPECT_EQ(labels[1].pos, 85);
}

TEST(RulerMarks, NarrowUnitsDrawOnlyUnitTicksAndNoLabels)
{
  std::vector<RulerTick> ticks;
  std::vector<RulerLabel> labels;
  ComputeRulerMarks(2.5, 0.0, 0, 20, 15, 16, false, TenPerChar, &ticks, &labels);
  for (const RulerTick& t : ticks) EXPECT_EQ(t.length, 16);
  EXPECT_EQ(ticks.size(), 9u);  // 0, 2.5, ..., 20
  EXPECT_TRUE(labels.empty());  // 10 pixels wide is not below 3 - 2
}

TEST(RulerMarks, OddDivisionsAndDivisionsOne)
{
  std::vector<RulerTick> ticks;
  ComputeRulerMarks(70.0, 0.0, 0, 69, 15, 7, false, nullptr, &ticks, nullptr);
  const std::map<int, int> m = TickMap(ticks, false);
  EXPECT_EQ(m.size(), 7u);  // the unit and six sevenths
  EXPECT_EQ(m.at(0), 16);
  EXPECT_EQ(m.at(10), 8);   // MulDiv(16, 1, 2)
  EXPECT_EQ(m.at(60), 8);
  ticks.clear();
  ComputeRulerMarks(50.0, 0.0, 0, 100, 15, 1, false, nullptr, &ticks, nullptr);
  EXPECT_EQ(TickMap(ticks).size(), 3u);
}

TEST(RulerMarks, LabelsAreLeftOutWhenWiderThanTheUnit)
{
  std::vector<RulerLabel> labels;
  // d = 12: one digit (10 pixels) is not below 12 - 2.
  ComputeRulerMarks(12.0, 0.0, 0, 48, 15, 1, false, TenPerChar, nullptr, &labels);
  EXPECT_TRUE(labels.empty());
  ComputeRulerMarks(13.0, 0.0, 0, 26, 15, 1, false, TenPerChar, nullptr, &labels);
  EXPECT_EQ(labels.size(), 3u);
  // Vertical rulers show negated values; the origin may be anywhere.
  labels.clear();
  ComputeRulerMarks(50.0, 100.0, 0, 100, 15, 1, true, TenPerChar, nullptr, &labels);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(std::string(labels.front().text), "2");  // (0 - 100) / 50 = -2, negated
  // On the vertical ruler the text's height places it above the tick.
  labels.clear();
  ComputeRulerMarks(50.0, 0.0, 0, 60, 15, 1, true, TenPerChar, nullptr, &labels,
                    [](const char*) { return 7; });
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[1].pos, 50 - 7 - 1);
}

TEST(FrameLayout, RulersAndViewOverlapAtTheirBorders)
{
  const FrameLayout f = ComputeFrameLayout(500, 400, 20, 1, 1);
  EXPECT_EQ(f.hRuler.left, 21);
  EXPECT_EQ(f.hRuler.top, 0);
  EXPECT_EQ(f.hRuler.right, 480);  // width
  EXPECT_EQ(f.hRuler.bottom, 22);  // height
  EXPECT_EQ(f.vRuler.top, 21);
  EXPECT_EQ(f.vRuler.right, 22);
  EXPECT_EQ(f.vRuler.bottom, 380);
  EXPECT_EQ(f.view.left, 20);
  EXPECT_EQ(f.view.top, 20);
  // Non-square pixels widen the vertical ruler.
  EXPECT_EQ(ComputeFrameLayout(500, 400, 20, 1, 2).vRuler.right, 44);
}

class ViewForRuler : public CZoomView {
 public:
  void Set(double scale, double zoom, POINT origin)
  {
    m_scaleX = m_scaleY = scale;
    m_zoom = zoom;
    m_origin = origin;
  }
};

TEST(RulerWindow, PositionMarkMovesWithoutRepainting)
{
  ViewForRuler view;
  view.Set(1.0, 1.0, POINT{0, 0});
  CRulerWnd ruler(true);
  ruler.SetView(&view);
  CDibGDC image(100, 20, 32);
  image.FillDib(RGB(255, 255, 255));
  HDC hdc = image.GetAssociatedDC();
  ruler.TrackPosition(30, hdc);
  EXPECT_EQ(image.GetDibPixel(30, 5), RGB(0x3F, 0x3F, 0x3F));  // white inverted with light grey
  ruler.TrackPosition(60, hdc);
  EXPECT_EQ(image.GetDibPixel(30, 5), RGB(255, 255, 255));
  EXPECT_EQ(image.GetDibPixel(60, 5), RGB(0x3F, 0x3F, 0x3F));
  // Turning the position off removes the mark at once.
  ruler.TrackPosition(60, hdc);  // same place: off and on again
  EXPECT_EQ(image.GetDibPixel(60, 5), RGB(0x3F, 0x3F, 0x3F));
  ruler.SetShowPosition(false);
  EXPECT_EQ(ruler.GetMark(), kNoRulerMark);
}

TEST(RulerWindow, PaintDrawsUnitTicksAndKeepsState)
{
  ViewForRuler view;
  view.Set(1.0, 1.0, POINT{0, 0});
  CRulerWnd ruler(true);
  ruler.SetView(&view);
  ruler.SetDivisions(1);
  ruler.SetOriginAndUnit(0, 50);
  CDibGDC image(120, 16, 32);
  image.FillDib(RGB(255, 0, 0));
  ruler.Paint(image.GetAssociatedDC(), RECT{0, 0, 120, 16}, 120, 16);
  EXPECT_EQ(image.GetDibPixel(25, 14), RGB(255, 255, 255));  // background
  // A dark unit tick at 50 near the bottom edge.
  const COLORREF tick = image.GetDibPixel(50, 14);
  EXPECT_LT(GetRValue(tick), 160);
  CRulerWnd copy(true);
  copy.CopyState(ruler);
  EXPECT_EQ(copy.GetUnit(), 50);
  EXPECT_EQ(copy.GetDivisions(), 1);
}
TEST(RulerWindow, WindowPaintsLikeThePictureAndInvertsItsMarkInPlace)
{
  AfxEnsureWindowSystem();
  ViewForRuler view;
  view.Set(1.0, 1.0, POINT{0, 0});
  CRulerWnd ruler(true);
  ruler.SetView(&view);
  ruler.SetDivisions(1);
  ruler.SetOriginAndUnit(0, 50);
  constexpr int W = 120, H = 16;
  ASSERT_TRUE(ruler.Create(nullptr, "ruler", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
  EXPECT_EQ(ruler.GetWindowClassName(), CString("VK_Ruler"));  // the general library's ruler class
  RECT c;
  ruler.GetClientRect(&c);
  ASSERT_EQ(c.right, W);
  ASSERT_EQ(c.bottom, H);
  ruler.TrackPosition(30);
  ASSERT_TRUE(UpdateWindow(ruler.m_hWnd));  // the first painting covers everything
  RECT u{};
  EXPECT_FALSE(GetUpdateRect(ruler.m_hWnd, &u, FALSE));
  // The same ruler painted into a picture.
  CDibGDC image(W, H, 32);
  image.FillDib(RGB(255, 0, 0));
  ruler.Paint(image.GetAssociatedDC(), RECT{0, 0, W, H}, W, H);
  HDC dc = GetDC(ruler.m_hWnd);
  int differing = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) differing += GetPixel(dc, x, y) != image.GetDibPixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(GetPixel(dc, 30, 5), image.GetDibPixel(30, 5));
  const COLORREF background = GetPixel(dc, 31, 5);
  const COLORREF marked = GetPixel(dc, 30, 5);
  EXPECT_EQ(marked, RGB(GetRValue(background) ^ 0xC0, GetGValue(background) ^ 0xC0, GetBValue(background) ^ 0xC0));
  ReleaseDC(ruler.m_hWnd, dc);
  // Moving the mark inverts the old and the new line on the window and asks
  // for no painting.
  ruler.TrackPosition(70);
  EXPECT_FALSE(GetUpdateRect(ruler.m_hWnd, &u, FALSE));
  dc = GetDC(ruler.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 30, 5), background);
  EXPECT_EQ(GetPixel(dc, 70, 5), marked);
  ReleaseDC(ruler.m_hWnd, dc);
  ruler.DestroyWindow();
}
}  // namespace
