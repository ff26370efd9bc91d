// The scale bar: its record by version (hand-made bytes), the default cycle
// spacing and description, the styles' cells and strokes by pixels and by
// the points handed to the device, and the text stacking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/AttribArchive.h"
#include "core/Globals.h"
#include "objects/DL_ScaleBar.h"
#include "objects/tests/objects_test_support.h"
#include "view/DrawingContexts.h"

namespace {

using lxtest::RecordBytes;

// Builds one scale bar record, gating three parts by version: the header's last argument and the
// style number come in at 500, and the denominator is written for 600 to 699. At 650 both extra
// fields follow the strings, at 704 just the style.
RecordBytes ScaleFile(int version, unsigned flags, int style, double denominator)
{
  const bool strings = version >= 500;
  RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass("DL_Scale").header(14, 0, 100, 100, 1300, 300, 2, strings);
  e.u16(flags).i32(4).i32(5).f64(100).f64(100);
  e.u32(0x000000FF).u16(0).u16(0).f32(0);                       // line
  e.u16(0).u16(0).f64(10).u32(0).u32(0).u32(0xFFFFFF);         // font
  e.u8(0).u8(2).u16(0).u16(0).u16(0);                           // label format
  e.i32(30);                                                    // label rotation
  e.f64(100).f64(100).f64(1300).f64(300);                       // frame
  e.f64(25).i32(1).f64(0.0625).f64(38.5);                       // spacing, unit, per unit, latitude
  e.str("1 inch on map = 62.50 miles").str("Miles");
  if (version >= 500)
    e.i32(style);
  // The upper bound matters: a denominator written into a 704 record would shift what follows it
  // by eight bytes.
  if (version >= 600 && version < 700)
    e.f64(denominator);
  e.u16(0xABCE);
  return e;
}

// Filled by the storeMapScale hook in FieldsByVersion. It has static storage, so the lambda can
// write to it without a capture.
double g_storedScale = 0;

// Returns null after an archive error, for an empty list or when the first object is of another
// type, so callers check with ASSERT_NE before using the pointer. The object stays in the caller's
// list.
DL_Scale* ReadScale(CDisplayList& list, int version, const std::vector<unsigned char>& bytes)
{
  const int cause = lxtest::ReadListAtVersion(list, version, bytes);
  EXPECT_EQ(cause, -1) << "archive error at version " << version;
  // EXPECT_EQ notes the failure but does not leave the function, so the error needs its own exit
  // here.
  if (cause != -1 || list.IsEmpty())
    return nullptr;
  return dynamic_cast<DL_Scale*>(list.GetObjectAt(list.GetHeadPosition()));
}

TEST(ScaleBarRecord, FieldsByVersion)
{
  ScaleBarHooks hooks;
  hooks.storeMapScale = [](double d) { g_storedScale = d; };
  const ScaleBarHooks old = SetScaleBarHooks(hooks);
  // Each row pairs the flags in the file with the flags expected after reading. At 450, 0x0081
  // becomes 0x0041: bit 0x80 is dropped and 0x40 is added. From 650 on the flags come through
  // unchanged.
  struct Case {
    int version;
    unsigned flags;
    int style;
    unsigned wantFlags;
    int wantStyle;
    double wantStored;
  };
  const Case cases[] = {
      {450, 0x0081, 3, 0x0041, 0, 0},      // no style: 0, the unit name shown, no fraction
      {550, 0x00C1, 3, 0x0041, 3, 0},      // the fraction came with 600
      {650, 0x00C1, 6, 0x00C1, 6, 250000},  // one more double: the map-scale denominator
      {704, 0x01F5, 7, 0x01F5, 7, 0},
  };
  for (const Case& c : cases) {
    // Without this reset the 704 case would still see the 250000 stored by the 650 case, and its
    // expected 0 would fail.
    g_storedScale = 0;
    CDisplayList list(DLO_NONE, nullptr);
    // The same denominator is passed for all versions. ScaleFile drops it outside 600 to 699,
    // which is why just the 650 row expects it in g_storedScale.
    DL_Scale* bar = ReadScale(list, c.version, ScaleFile(c.version, c.flags, c.style, 250000).b);
    ASSERT_NE(bar, nullptr) << c.version;
    EXPECT_EQ(bar->m_scaleFlags, c.wantFlags) << c.version;
    EXPECT_EQ(bar->m_style, c.wantStyle) << c.version;
    EXPECT_EQ(g_storedScale, c.wantStored) << c.version;
    EXPECT_EQ(bar->m_numCycles, 4);
    EXPECT_EQ(bar->m_subDivision, 5);
    EXPECT_EQ(bar->m_labelRotation, 30);
    EXPECT_EQ(bar->m_unitType, 1);
    // Spacing over units per page unit: 25 / 0.0625 = 400.
    EXPECT_DOUBLE_EQ(bar->GetCyclePageLength(), 400);
    EXPECT_STREQ(bar->m_unitName.c_str(), "Miles");
    EXPECT_STREQ(bar->m_description.c_str(), "1 inch on map = 62.50 miles");
  }
  SetScaleBarHooks(old);
}

TEST(ScaleBarRecord, CurrentRecordWrittenBackByteForByte)
{
  const RecordBytes e = ScaleFile(704, 0x00F1, 2, 0);
  CDisplayList list(DLO_NONE, nullptr);
  ASSERT_NE(ReadScale(list, 704, e.b), nullptr);
  list.m_state = 0;
  EXPECT_EQ(lxtest::WriteList(list, false), e.b);
}

TEST(ScaleBarObject, ConstructionDefaults)
{
  DL_Scale bar;
  EXPECT_EQ(bar.m_kind, DOK_SCALE);
  EXPECT_EQ(bar.m_numCycles, 4);
  EXPECT_EQ(bar.m_subDivision, 5);
  EXPECT_EQ(bar.m_style, 0);
  EXPECT_EQ(bar.m_unitType, kUnitMiles);
  EXPECT_EQ(bar.m_scaleFlags, 0);
  EXPECT_STREQ(bar.GetTypeName().c_str(), "Scale Bar");
  CString info;
  EXPECT_EQ(bar.GetInfoValue(5, info, nullptr), 1);
  EXPECT_EQ(bar.GetInfoValue(7, info, nullptr), 4);
  // The text check below reads what info holds after this call, so a call added in between could
  // change its result.
  EXPECT_EQ(bar.GetInfoValue(8, info, nullptr), 0);
  EXPECT_STREQ(info.c_str(), "1");
}

TEST(ScaleBarSpacing, NiceCycleSpacingTakesTheFirstFitOfOneTwoFive)
{
  // Dividing the expected spacing by the last argument gives lengths of 400, 500, 500 and 500 in
  // the first four calls. The next smaller step of the 1, 2, 5 series would give 200, 250, 200 and
  // 250.
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(12.3, 8, 0.005), 2);
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(12.3, 8, 0.004), 2);
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(12.3, 8, 0.01), 5);
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(12.3, 8, 0.02), 10);
  // Here the count decides: 1500 / 8 = 187.5, and the next step up in the series is 200.
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(1500, 8, 0.0001), 200);
  // A zero extent or a zero count gives a spacing of 0.
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(0, 8, 0.01), 0);
  EXPECT_DOUBLE_EQ(NiceCycleSpacing(12.3, 0, 0.01), 0);
}

TEST(ScaleBarSpacing, DescriptionInInchesOrCentimetres)
{
  // The value is global and shared with other tests. The checks use EXPECT, so a failed one still
  // reaches the restore at the end.
  const int saved = g_logPerInch;
  g_logPerInch = 1000;
  // 0.01578 x 1000 units an inch = 15.78. The metric line divides by 2.54 as well: 0.0254 x 1000 /
  // 2.54 = 10.00. The unit name is put in lower case.
  EXPECT_STREQ(FormatScaleDescription(1, 0.01578, "Miles").c_str(), "1 inch on map = 15.78 miles");
  EXPECT_STREQ(FormatScaleDescription(2, 0.0254, "Kilometers").c_str(), "1 centimeter on map = 10.00 kilometers");
  g_logPerInch = saved;
}

// A context of 10 logical units a pixel over 0..3000 x 0..600.
struct BarPicture {
  BarPicture() : dc(300, 60, 32)
  {
    dc.FillDib(RGB(255, 255, 255));
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(3000, 600);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(300, 60);
    // With no outline, red can come from fills alone, so one sampled pixel tells whether a cell is
    // filled. A test of strokes has to set a line style itself.
    dc.SetLineStyle(IMA_LS_NULL);
    dc.SetFillStyle(IMA_FS_SOLID);
    dc.SetFillColor(RGB(255, 0, 0));
  }
  // Takes logical units and truncates to a pixel, so y 250 reads row 25. The divisor must match
  // the window and viewport extents set above.
  bool Red(double x, double y) { return dc.GetDibPixel(static_cast<int>(x / 10), static_cast<int>(y / 10)) == RGB(255, 0, 0); }
  CDibGDC dc;
};

class ScaleBarStyles : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = g_logPerInch;
    g_logPerInch = 1000;  // bars of 100 and 200 units
  }
  // Runs after a failed ASSERT too, so the global is restored even when a test stops early.
  void TearDown() override { g_logPerInch = saved; }
  int saved = 0;
};

TEST_F(ScaleBarStyles, SingleAlternateFillsByTheParityOfCycleAndSubdivisions)
{
  struct Case {
    int m;
    bool sub;
    std::vector<bool> cycles;  // filled, cycles 1..4 (cycle 0 below)
    std::vector<bool> cells;   // cycle 0: its cells with subdivisions, else itself
  };
  // Cells of cycle 0 start filled and alternate, and the cycles carry on from the last cell. Cycle
  // i is filled when m + i - 1 is even: for m = 5, cycle 1 gives 5 and is empty, cycle 2 gives 6
  // and is filled. Undivided, cycle 0 follows the same rule.
  const Case cases[] = {
      {5, true, {false, true, false, true}, {true, false, true, false, true}},
      {4, true, {true, false, true, false}, {true, false, true, false}},
      {5, false, {false, true, false, true}, {true}},
      {4, false, {true, false, true, false}, {false}},
  };
  for (const Case& c : cases) {
    BarPicture p;
    GRECT bar;
    const double d = 500;
    DrawScaleBarShape(&p.dc, 0, GPOINT{100, 200}, c.sub ? SBF_SHOW_SUBDIVISION : 0, 5, c.m, d, 100, &bar);
    EXPECT_EQ(bar.right, 100 + 5 * d);
    EXPECT_EQ(bar.bottom, 300);
    for (int i = 1; i < 5; ++i)
      EXPECT_EQ(p.Red(100 + i * d + d / 2, 250), c.cycles[static_cast<size_t>(i - 1)]) << "m " << c.m << " cycle " << i;
    // The size of the list is the number of cells: 500 / 5 = 100 with five subdivisions, the full
    // 500 without. Sampling at cell centres keeps clear of rounding at the borders.
    const double s = d / static_cast<double>(c.cells.size());
    for (size_t j = 0; j < c.cells.size(); ++j)
      EXPECT_EQ(p.Red(100 + s * static_cast<double>(j) + s / 2, 250), c.cells[j]) << "m " << c.m << " cell " << j;
    // Nothing beyond the bar.
    EXPECT_FALSE(p.Red(100 + 5 * d + 50, 250));
    EXPECT_FALSE(p.Red(300, 350));
  }
}

TEST_F(ScaleBarStyles, HeightsOfTheStyles)
{
  EXPECT_DOUBLE_EQ(GetScaleBarHeight(0), 100);
  EXPECT_DOUBLE_EQ(GetScaleBarHeight(7), 100);
  EXPECT_DOUBLE_EQ(GetScaleBarHeight(9), 100);
  for (int style = 1; style <= 6; ++style)
    EXPECT_DOUBLE_EQ(GetScaleBarHeight(style), 200);
}

// The strokes of one style as the device's path records them: one ring a
// polyline.
std::vector<std::vector<IMAPOINT>> Strokes(int style, WORD flags, int n, int m, double d, double h)
{
  // Drawing between BeginPath and EndPath is collected as a path. The points are compared in
  // logical units: four cycles of 100 end at x 400, not at pixel 40.
  BarPicture p;
  GRECT bar;
  p.dc.BeginPath();
  DrawScaleBarShape(&p.dc, style, GPOINT{0, 0}, flags, n, m, d, h, &bar);
  p.dc.EndPath();
  IMAPOINT* points = nullptr;
  int* rings = nullptr;
  int count = 0, ringCount = 0;
  std::vector<std::vector<IMAPOINT>> out;
  // Without a path the result is empty, so callers assert the ring count before indexing.
  if (!p.dc.GetPathPolygon(&points, &count, &rings, &ringCount))
    return out;
  int at = 0;
  for (int r = 0; r < ringCount; ++r) {
    // All rings share one flat point array and rings[r] is the length of ring r, so the running
    // offset marks where each begins.
    out.emplace_back(points + at, points + at + rings[r]);
    at += rings[r];
  }
  std::free(points);
  std::free(rings);
  return out;
}

TEST_F(ScaleBarStyles, RailAndZigzagStrokes)
{
  // Zigzag, 4 cycles: one polyline of 2 x (n + 1) points alternating edges.
  auto zigzag = Strokes(7, 0, 4, 5, 100, 100);
  ASSERT_EQ(zigzag.size(), 1u);
  ASSERT_EQ(zigzag[0].size(), 10u);
  EXPECT_NEAR(zigzag[0][0].y, 100, 1e-6);
  EXPECT_NEAR(zigzag[0][1].y, 0, 1e-6);
  EXPECT_NEAR(zigzag[0][2].y, 0, 1e-6);
  EXPECT_NEAR(zigzag[0][3].y, 100, 1e-6);
  EXPECT_NEAR(zigzag[0][9].x, 400, 1e-6);
  // With subdivisions: 2 x (n + m) points.
  zigzag = Strokes(7, SBF_SHOW_SUBDIVISION, 4, 5, 100, 100);
  ASSERT_EQ(zigzag.size(), 1u);
  EXPECT_EQ(zigzag[0].size(), 18u);
  // Rail, 3 cycles of 500 units: a middle segment in cycle 1 only, nothing
  // beyond the bar.
  BarPicture p;
  // BarPicture starts with a null line, which would leave the rail invisible. The fill is red as
  // well, so the false checks below also show that the cells stay unfilled.
  p.dc.SetLineStyle(IMA_LS_SOLID);
  p.dc.SetLineColor(RGB(255, 0, 0));
  GRECT bar;
  DrawScaleBarShape(&p.dc, 6, GPOINT{100, 200}, 0, 3, 5, 500, 200, &bar);
  EXPECT_FALSE(p.Red(350, 300));   // cycle 0's middle
  EXPECT_TRUE(p.Red(850, 300));    // cycle 1's middle
  EXPECT_FALSE(p.Red(1350, 300));  // cycle 2's middle
  // The bar spans y 200 to 400, so 250 lies between the top edge and the middle segment, where
  // just a vertical stroke can be hit.
  EXPECT_TRUE(p.Red(1100, 250));   // the stroke at the end of cycle 1
  EXPECT_TRUE(p.Red(1600, 250));   // the end of the bar
  // Starts two pixels past the bar's end at 1600 to clear the end stroke, then steps one pixel at
  // a time.
  for (int x = 1620; x < 3000; x += 10)
    EXPECT_FALSE(p.Red(x, 300)) << x;
}

TEST_F(ScaleBarStyles, HiddenBarIsNotDrawnAndTextsStackOutward)
{
  CDisplayList list(DLO_NONE, nullptr);
  list.m_showKinds = 0xFFFFFFFF;
  auto* bar = new DL_Scale;
  list.AddObject(bar);
  bar->m_anchor = GPOINT{500, 200};
  bar->m_cycleSpacing = 250;
  bar->m_unitsPerPageUnit = 1;
  bar->m_labelFont.height = 10;
  bar->m_line.color = RGB(255, 0, 0);
  bar->m_unitName = "Miles";
  bar->m_scaleFlags = SBF_SHOW_UNIT_NAME | SBF_DESCRIPTION_ABOVE;
  bar->m_description = "Above";
  bar->UpdateBounds(false, false, false, false, false, true);
  // Labels below the bar, the unit name below them, the description above.
  EXPECT_LT(bar->m_frame.top, 200);
  EXPECT_GT(bar->m_frame.bottom, 300 + 2 * 50);
  EXPECT_LE(bar->m_frame.left, 500);
  // A copy, because the next UpdateBounds overwrites m_frame.
  const GRECT plain = bar->m_frame;
  // Labels turned by 90 degrees reach further down.
  bar->m_labelRotation = 90;
  bar->UpdateBounds(false, false, false, false, false, true);
  EXPECT_GT(bar->m_frame.bottom - 300, plain.bottom - 300);

  BarPicture p;
  // The hidden draw must come first, as both draws share one picture. DrawScaleBar returns true in
  // both cases, so its result does not tell whether anything was painted.
  bar->m_flags |= DOF_HIDDEN;
  EXPECT_TRUE(bar->DrawScaleBar(&p.dc));
  EXPECT_FALSE(p.Red(600, 250));
  bar->m_flags &= ~DOF_HIDDEN;
  EXPECT_TRUE(bar->DrawScaleBar(&p.dc));
  EXPECT_TRUE(p.Red(620, 250));  // cycle 0: filled, as m = 5 is odd
}


}  // namespace
