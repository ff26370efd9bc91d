// Grid volume: quadrature rules, cut and fill, planar and surface areas,
// the report, and the input grids left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "meshcraft/GridFrame.h"
#include "meshcraft/GridVolume.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::kBlank;
using gridops_test::SampleGrid;
using grdtest::ScopedRecorder;

namespace {

// The array sits in a struct so that a helper can return the results by value and a test can index
// them with the CGridVolume enumerators.
struct Results {
  double v[CGridVolume::RESULT_COUNT];
  double operator[](int i) const { return v[i]; }
};

// Either grid pointer may be null, and its level then stands in for that surface. The checks are
// EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so cannot be used
// in a function that returns one. After a failure the test goes on with the contents of r.
Results Volume(CGrid* upper, double upperLevel, CGrid* lower, double lowerLevel, double zScale = 1.0) {
  CGridVolume vol(upper, upperLevel, lower, lowerLevel, zScale);
  // The braces zero the array, so a failed Compute leaves defined numbers for the caller's
  // comparisons instead of uninitialised ones.
  Results r{};
  EXPECT_TRUE(vol.Compute());
  EXPECT_TRUE(vol.GetResults(r.v));
  return r;
}

// A rule writes n weights through a bare pointer, so the vector must have its full size before the
// call. The weights come without the rule's factor (1/2, 1/3 or 3/8), which PlainVolume applies
// separately.
std::vector<double> Weights(void (*rule)(int, double*), int n) {
  std::vector<double> w(static_cast<size_t>(n));
  rule(n, w.data());
  return w;
}

}  // namespace

TEST(GridVolume, UnitHeightOnThreeByThree) {
  CGrid g = gridops_test::FilledGrid(3, 3, 1.0);  // unit spacing, x and y 0..2
  // The volume is 1 over a 2 x 2 square. The trapezoidal weights 1, 2, 1 sum to 4 each way, giving
  // 4 x 4 / 4 = 4. Simpson's sum to 6, giving 36 / 9 = 4, and the 3/8 weights sum to 16/3, giving
  // 256/9 x 9/64 = 4.
  const Results r = Volume(&g, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_TRAPEZOID], 4);
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_SIMPSON], 4);
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_SIMPSON38], 4);
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_CUT], 4);
  EXPECT_EQ(r[CGridVolume::VOL_FILL], 0);
  EXPECT_DOUBLE_EQ(r[CGridVolume::AREA_POSITIVE], 4);
  EXPECT_EQ(r[CGridVolume::AREA_NEGATIVE], 0);
  EXPECT_DOUBLE_EQ(r[CGridVolume::SURFACE_POSITIVE], 4);
  EXPECT_EQ(r[CGridVolume::SURFACE_NEGATIVE], 0);
  EXPECT_EQ(r[CGridVolume::AREA_BLANKED], 0);
  // The same as an upper level over a lower grid.
  CGrid zero = gridops_test::FilledGrid(3, 3, 0.0);
  // Swapping the roles leaves the difference at 1 - 0 in each node, so the results must agree one
  // by one, areas included.
  const Results s = Volume(nullptr, 1, &zero, 0);
  for (int i = 0; i < CGridVolume::RESULT_COUNT; ++i) EXPECT_DOUBLE_EQ(s[i], r[i]) << i;
}

TEST(GridVolume, RuleWeights) {
  using detail::Simpson38Weights;
  using detail::SimpsonWeights;
  using detail::TrapezoidWeights;
  EXPECT_EQ(Weights(TrapezoidWeights, 2), (std::vector<double>{1, 1}));
  EXPECT_EQ(Weights(TrapezoidWeights, 5), (std::vector<double>{1, 2, 2, 2, 1}));
  // With one interval Simpson's rule has no pair to work on. 1.5 times the factor 1/3 is 1/2, the
  // trapezoidal weight in Simpson's scale.
  EXPECT_EQ(Weights(SimpsonWeights, 2), (std::vector<double>{1.5, 1.5}));
  EXPECT_EQ(Weights(SimpsonWeights, 3), (std::vector<double>{1, 4, 1}));
  // Three intervals: 1, 4, 1 on the first two, then 1.5, 1.5 on the last. The shared node gets 1 +
  // 1.5 = 2.5, and the sum 9 times 1/3 is the length 3.
  EXPECT_EQ(Weights(SimpsonWeights, 4), (std::vector<double>{1, 4, 2.5, 1.5}));
  EXPECT_EQ(Weights(SimpsonWeights, 7), (std::vector<double>{1, 4, 2, 4, 2, 4, 1}));
  EXPECT_EQ(Weights(SimpsonWeights, 6), (std::vector<double>{1, 4, 2, 4, 2.5, 1.5}));
  // 4/3 times the factor 3/8 is again 1/2, so a single interval falls back to the trapezoid here
  // too.
  EXPECT_EQ(Weights(Simpson38Weights, 2), (std::vector<double>{4.0 / 3, 4.0 / 3}));
  // Two intervals cannot hold a 3/8 panel and take Simpson's rule in the 3/8 scale: 8/9 x 3/8 =
  // 1/3 and 32/9 x 3/8 = 4/3.
  EXPECT_EQ(Weights(Simpson38Weights, 3), (std::vector<double>{8.0 / 9, 32.0 / 9, 8.0 / 9}));
  EXPECT_EQ(Weights(Simpson38Weights, 4), (std::vector<double>{1, 3, 3, 1}));
  // Four intervals are one 3/8 panel and one trapezoid. Vector equality is exact, so the shared
  // weight is written as the sum that forms it and not as a rounded decimal.
  EXPECT_EQ(Weights(Simpson38Weights, 5), (std::vector<double>{1, 3, 3, 1 + 4.0 / 3, 4.0 / 3}));
  // Five intervals leave two after the panel, which go to Simpson's rule. The node where the
  // pieces meet carries the end weight of both, 1 + 8/9.
  EXPECT_EQ(Weights(Simpson38Weights, 6), (std::vector<double>{1, 3, 3, 1 + 8.0 / 9, 32.0 / 9, 8.0 / 9}));
  EXPECT_EQ(Weights(Simpson38Weights, 7), (std::vector<double>{1, 3, 3, 2, 3, 3, 1}));
}

// Each rule against the closed-form integral of polynomials it integrates
// exactly.
TEST(GridVolume, RulesAgainstClosedForms) {
  struct Case {
    const char* what;
    int nRow, nCol;
    double x1, y1;  // from (0, 0)
    std::function<double(double, double)> f;
    int rule;
    // The expected volume. In the last case it is the value of the composite rule and not the
    // integral: Simpson gives 8/3 on [0, 2] and the trapezoid (4 + 9) / 2 = 6.5 on [2, 3],
    // together about 9.17, where x^2 integrates to 9.
    double exact;
  } cases[] = {
      {"bilinear, trapezoid", 4, 5, 4, 3, [](double x, double y) { return 1 + 2 * x + 3 * y + 4 * x * y; },
       CGridVolume::VOL_TRAPEZOID, 258},
      {"cubics, Simpson", 7, 5, 2, 4, [](double x, double y) { return x * x * x - 2 * y * y * y + x * x * y; },
       CGridVolume::VOL_SIMPSON, 16 - 256 + 64.0 / 3},
      {"cubics, 3/8", 7, 4, 3, 6, [](double x, double y) { return x * x * x + y * y * y; },
       CGridVolume::VOL_SIMPSON38, 121.5 + 972},
      {"cubic, 3/8 ending in Simpson", 3, 6, 5, 1, [](double x, double) { return x * x * x; },
       CGridVolume::VOL_SIMPSON38, 625.0 / 4},
      {"linear, 3/8 ending in a trapezoid", 2, 5, 4, 1, [](double x, double y) { return 2 * x - y + 3; },
       CGridVolume::VOL_SIMPSON38, 16 - 2 + 12},
      {"x^2, Simpson then a trapezoid on the last interval", 2, 4, 3, 1,
       [](double x, double) { return x * x; }, CGridVolume::VOL_SIMPSON, 8.0 / 3 + 6.5},
  };
  for (const Case& k : cases) {
    CGrid g = SampleGrid(k.nRow, k.nCol, 0, k.x1, 0, k.y1, k.f);
    const Results r = Volume(&g, 0, nullptr, 0);
    // The bound is relative because the expected volumes run from about 9 to 1093 in size.
    EXPECT_NEAR(r[k.rule], k.exact, 1e-11 * std::fabs(k.exact)) << k.what;
  }
  // Two nodes: Simpson's rule is the trapezoidal rule.
  CGrid two = SampleGrid(2, 2, 0, 1.5, 0, 0.5, [](double x, double y) { return x + 7 * y * y; });
  // The y * y term is not integrated exactly on two nodes, so the three rules agree here only if
  // they use the same weights, not because each finds the true integral.
  const Results r = Volume(&two, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_SIMPSON], r[CGridVolume::VOL_TRAPEZOID]);
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_SIMPSON38], r[CGridVolume::VOL_TRAPEZOID]);
}

TEST(GridVolume, PlaneCrossingZeroGivesExactWedges) {
  // z = x - 1.3 over [0, 4] x [0, 2]: the zero line runs between nodes.
  CGrid g = SampleGrid(3, 5, 0, 4, 0, 2, [](double x, double) { return x - 1.3; });
  // The slope is 1, so each wedge has a right triangle as cross-section with equal legs, 2.7 above
  // zero and 1.3 below, and is 2 wide. That gives 7.29 of cut and 1.69 of fill; the surface areas
  // are the planar ones times sqrt(1 + 1).
  const Results r = Volume(&g, 0, nullptr, 0);
  EXPECT_NEAR(r[CGridVolume::VOL_CUT], 2 * 2.7 * 2.7 / 2, 1e-12);
  EXPECT_NEAR(r[CGridVolume::VOL_FILL], 2 * 1.3 * 1.3 / 2, 1e-12);
  EXPECT_NEAR(r[CGridVolume::AREA_POSITIVE], 2 * 2.7, 1e-12);
  EXPECT_NEAR(r[CGridVolume::AREA_NEGATIVE], 2 * 1.3, 1e-12);
  EXPECT_NEAR(r[CGridVolume::SURFACE_POSITIVE], 2 * 2.7 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(r[CGridVolume::SURFACE_NEGATIVE], 2 * 1.3 * std::sqrt(2.0), 1e-12);
  // This holds because the surface is a plane: the trapezoidal sum and the two flat triangles of a
  // cell then both give the exact net volume, 5.6.
  EXPECT_NEAR(r[CGridVolume::VOL_CUT] - r[CGridVolume::VOL_FILL], r[CGridVolume::VOL_TRAPEZOID], 1e-12);

  // z = x + y - 1 on one unit cell: the corner triangles hold 1/6 each.
  CGrid cell = SampleGrid(2, 2, 0, 1, 0, 1, [](double x, double y) { return x + y - 1; });
  // The zero line joins the SE and NW corners, the diagonal along which a cell is split. Each
  // triangle is a pyramid with base 1/2 and height 1 at its right-angled corner, so its volume is
  // 1/2 x 1 / 3 = 1/6.
  const Results c = Volume(&cell, 0, nullptr, 0);
  EXPECT_NEAR(c[CGridVolume::VOL_CUT], 1.0 / 6, 1e-15);
  EXPECT_NEAR(c[CGridVolume::VOL_FILL], 1.0 / 6, 1e-15);
  EXPECT_NEAR(c[CGridVolume::AREA_POSITIVE], 0.5, 1e-15);
  EXPECT_NEAR(c[CGridVolume::AREA_NEGATIVE], 0.5, 1e-15);

  // A tilted plane between two grids: cut - fill is the exact net volume.
  auto top = [](double x, double y) { return 0.7 * x - 0.4 * y + 0.1; };
  auto bottom = [](double x, double y) { return 0.2 * x + 0.3 * y - 0.5; };
  CGrid up = SampleGrid(5, 7, 0, 3, 0, 2, top), lo = SampleGrid(5, 7, 0, 3, 0, 2, bottom);
  const Results t = Volume(&up, 0, &lo, 0);
  // Term by term over [0, 3] x [0, 2]: 4.5 - 4.2 + 3.6 = 3.9.
  const double net = 0.5 * 4.5 * 2 - 0.7 * 3 * 2 + 0.6 * 6;  // of 0.5x - 0.7y + 0.6
  EXPECT_NEAR(t[CGridVolume::VOL_CUT] - t[CGridVolume::VOL_FILL], net, 1e-12);
  EXPECT_NEAR(t[CGridVolume::VOL_TRAPEZOID], net, 1e-12);
  // Makes sure the difference does change sign, as it must near (0, 2) where it is 0.6 - 1.4 =
  // -0.8. Without fill the net check would say nothing about the split.
  EXPECT_GT(t[CGridVolume::VOL_FILL], 0);
  EXPECT_NEAR(t[CGridVolume::AREA_POSITIVE] + t[CGridVolume::AREA_NEGATIVE], 6, 1e-12);
}

// Areas and volumes treat a blank corner differently. Six of the triangles touch the node and drop
// out of the planar and surface areas whole, 6 x 1/2 = 3. In the cut volume they stay, with the
// corner at height zero: each falls from 1/2 to 1/3, a loss of 6 x 1/6 = 1.
TEST(GridVolume, BlankNodeCountsAsZeroAndBlanksThreeCells) {
  CGrid g = gridops_test::FilledGrid(4, 4, 1.0);  // 9 unit cells
  g.BlankNode(1, 1);
  const Results r = Volume(&g, 0, nullptr, 0);
  // SE or NW corner of two cells (whole), SW or NE of two (half each).
  EXPECT_DOUBLE_EQ(r[CGridVolume::AREA_BLANKED], 3);
  EXPECT_DOUBLE_EQ(r[CGridVolume::AREA_POSITIVE] + r[CGridVolume::AREA_NEGATIVE] + r[CGridVolume::AREA_BLANKED],
                   9);
  EXPECT_DOUBLE_EQ(r[CGridVolume::AREA_POSITIVE], 6);
  EXPECT_DOUBLE_EQ(r[CGridVolume::SURFACE_POSITIVE], 6);  // flat where not blank
  // Trapezoid: 9 less the blank node's weight (2 x 2) / 4.
  EXPECT_DOUBLE_EQ(r[CGridVolume::VOL_TRAPEZOID], 9 - 1);
  // The blank node is a zero corner in the cut volume of its four cells.
  EXPECT_NEAR(r[CGridVolume::VOL_CUT], 9 - 1, 1e-12);
}

TEST(GridVolume, ZScaleScalesVolumesAndSteepensSurfaces) {
  auto f = [](double x, double y) { return 0.5 * x - 0.25 * y + 0.3 * x * y - 1; };
  CGrid a = SampleGrid(4, 6, 0, 5, 0, 3, f), b = SampleGrid(4, 6, 0, 5, 0, 3, f);
  const Results one = Volume(&a, 0, nullptr, 0, 1.0);
  const Results two = Volume(&b, 0, nullptr, 0, 2.0);
  // The loop counts on the volume enumerators standing next to each other, from VOL_TRAPEZOID to
  // VOL_FILL.
  for (int k = CGridVolume::VOL_TRAPEZOID; k <= CGridVolume::VOL_FILL; ++k)
    EXPECT_DOUBLE_EQ(two[k], 2 * one[k]) << k;
  // Scaling the heights does not move the zero line, so planar areas stay put. Doubling is exact
  // in binary floating point, which lets this check ask for equality.
  for (int k : {CGridVolume::AREA_POSITIVE, CGridVolume::AREA_NEGATIVE, CGridVolume::AREA_BLANKED})
    EXPECT_EQ(two[k], one[k]) << k;
  EXPECT_GT(two[CGridVolume::SURFACE_POSITIVE], one[CGridVolume::SURFACE_POSITIVE]);
  EXPECT_GT(two[CGridVolume::SURFACE_NEGATIVE], one[CGridVolume::SURFACE_NEGATIVE]);
  // A plane z = 3x: each triangle's area grows by sqrt(1 + (2 x 3)^2).
  CGrid p = SampleGrid(3, 3, 0, 2, 0, 2, [](double x, double) { return 3 * x + 1; });
  // The height 3x + 1 is positive over the whole 2 x 2 square, so the surface is all on the
  // positive side. The scaled slope is 6, which gives 4 x sqrt(37).
  const Results s = Volume(&p, 0, nullptr, 0, 2.0);
  EXPECT_NEAR(s[CGridVolume::SURFACE_POSITIVE], 4 * std::sqrt(37.0), 1e-12);
}

TEST(GridVolume, InputGridsAreLeftAsTheyWere) {
  CGrid up = SampleGrid(3, 4, 0, 3, 0, 2, [](double x, double y) { return x * y + 2; });
  CGrid lo = SampleGrid(3, 4, 0, 3, 0, 2, [](double x, double) { return x; });
  up.BlankNode(2, 3);
  // The copies share the node arrays with the originals. A write that detached a grid from its
  // copy would show as a new data pointer and a lower reference count, which is what the checks
  // after Compute look at.
  const CGrid upBefore = up, loBefore = lo;
  const double* upNodes = up.GetData();
  const double* loNodes = lo.GetData();
  CGridVolume vol(&up, 0, &lo, 0, 1.0);
  ASSERT_TRUE(vol.Compute());
  EXPECT_EQ(up.GetData(), upNodes);  // not even copied
  EXPECT_EQ(lo.GetData(), loNodes);
  // Two holders, lo and loBefore. The calculation object is still alive here and must not have
  // kept a reference of its own.
  EXPECT_EQ(lo.GetRefCount(), 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(up.GetNode(r, c), upBefore.GetNode(r, c));
      EXPECT_EQ(lo.GetNode(r, c), loBefore.GetNode(r, c));
    }
}

TEST(GridVolume, DifferenceSurfaceOnRequest) {
  CGrid up = SampleGrid(3, 4, 0, 3, 0, 2, [](double x, double y) { return x * y + 2; });
  CGrid lo = SampleGrid(3, 4, 0, 3, 0, 2, [](double x, double) { return x; });
  up.BlankNode(2, 3);
  // Shares lo's matrix, so storing the difference in lo has to detach lo first, or this grid would
  // change with it.
  const CGrid sharer = lo;
  CGridVolume vol(&up, 0, &lo, 0, 1.0);
  // With true the difference upper - lower is written into the lower grid. Spacing is 1, so x is
  // the column and y the row: node (2, 2) becomes (2 x 2 + 2) - 2 = 4. The blank node of the upper
  // grid becomes blank in the lower one.
  ASSERT_TRUE(vol.Compute(true));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      if (r == 2 && c == 3)
        EXPECT_EQ(lo.GetNode(r, c), kBlank);
      else
        EXPECT_EQ(lo.GetNode(r, c), c * r + 2 - c);
      EXPECT_EQ(sharer.GetNode(r, c), c);  // the sharer keeps its values
    }
  // Without a lower grid the upper one receives upper - level.
  CGrid only = gridops_test::FilledGrid(3, 3, 5.0);
  CGridVolume v2(&only, 0, nullptr, 1.5, 1.0);
  ASSERT_TRUE(v2.Compute(true));
  EXPECT_EQ(only.GetNode(1, 1), 3.5);
}

TEST(GridVolume, NothingBeforeCompute) {
  CGrid g = gridops_test::FilledGrid(3, 3, 1.0);
  CGridVolume vol(&g, 0, nullptr, 0, 1.0);
  double r[CGridVolume::RESULT_COUNT];
  EXPECT_FALSE(vol.GetResults(r));
  grdtest::RecordingReport rep;
  EXPECT_FALSE(vol.GenerateReport(rep));
  EXPECT_TRUE(rep.log.empty());
  // Taken before Compute, so it has no results and must not gain them when the original is
  // computed. The assignment further down shows that results, once there, travel with the object.
  CGridVolume copy = vol;
  ASSERT_TRUE(vol.Compute());
  EXPECT_FALSE(copy.GetResults(r));
  copy = vol;
  EXPECT_TRUE(copy.GetResults(r));
  EXPECT_DOUBLE_EQ(r[0], 4);
}

TEST(GridVolume, BadGrids) {
  ScopedRecorder rec;
  CGrid a = gridops_test::FilledGrid(3, 3, 1.0), b = gridops_test::FilledGrid(3, 4, 1.0);
  for (CGrid* g : {&a, &b}) {
    g->UpdateZLimits();
  }
  // Turns a thrown int into a return value, with 0 for an action that throws nothing, so that each
  // bad input is one comparison.
  auto id = [](auto f) {
    try {
      f();
    } catch (int e) {
      return e;
    }
    return 0;
  };
  EXPECT_EQ(id([&] { CGridVolume(&a, 0, &b, 0, 1).Compute(); }), 25001);  // sizes differ
  EXPECT_EQ(id([&] { CGridVolume(nullptr, 0, nullptr, 0, 1).Compute(); }), 25001);
  CGrid empty = a;
  empty.FreeMatrix();
  EXPECT_EQ(id([&] { CGridVolume(&empty, 0, nullptr, 0, 1).Compute(); }), 25001);
  // One row has no y spacing: the range would be divided by nRow - 1 = 0. Unlike the cases above,
  // this one is expected to be reported and answered with false, not thrown.
  CGrid row(1, 3);
  row.SetXMin(0);
  row.SetXMax(2);
  row.SetYMin(0);
  row.SetYMax(1);
  row.SetZMin(0);
  row.SetZMax(0);
  // Drops what the earlier cases recorded, so the count of one error belongs to this Compute
  // alone.
  rec->events.clear();
  CGridVolume bad(&row, 0, nullptr, 0, 1);
  EXPECT_FALSE(bad.Compute());
  ASSERT_EQ(rec->Errors().size(), 1u);
  EXPECT_EQ(rec->Errors()[0].id, 25014);
}

TEST(GridVolume, ProgressAndCancel) {
  ScopedRecorder rec;
  CGrid g = gridops_test::FilledGrid(5, 5, 1.0);
  // Two progress steps are granted and the third ends the run, which is why three are counted
  // below. A cancelled run must leave no results to fetch, yet still close its progress display
  // once.
  rec->cancelAfterFractions = 2;
  CGridVolume vol(&g, 0, nullptr, 0, 1.0);
  EXPECT_FALSE(vol.Compute());
  double r[CGridVolume::RESULT_COUNT];
  EXPECT_FALSE(vol.GetResults(r));
  ASSERT_GE(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].code, GRD_CB_PROGRESS_START);
  EXPECT_EQ(rec->events[0].text, "Calculating...");
  EXPECT_EQ(rec->events[0].flags, 3);
  EXPECT_EQ(rec->events[0].n, 300);
  EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 3);
  EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
}

TEST(GridVolume, Report) {
  CGrid g = gridops_test::FilledGrid(3, 3, 1.0);
  g.SetFileName("hill.grd");
  g.UpdateZLimits();
  // The level 0.5 halves the height above it, so the report shows volumes of 0.5 x 4 = 2 while the
  // areas stay 4.
  CGridVolume vol(&g, 0, nullptr, 0.5, 1.0);
  ASSERT_TRUE(vol.Compute());
  grdtest::RecordingReport r;
  ASSERT_TRUE(vol.GenerateReport(r));
  // The log is compared as one string, so the order of sections, the tabs, the blank lines and the
  // spaces before a tab all count.
  EXPECT_EQ(r.log,
            "[c0][tabs 2645 4715 6785 8855 10925 12995 15065 17135 19205 21275]"
            "[h300][b1]Upper Surface\n[b0][h200]\n"
            "Grid File Name: \thill.grd\nGrid Size: \t3 rows x 3 columns\n\n"
            "X Minimum:\t0\nX Maximum:\t2\nX Spacing:\t1\n\n"
            "Y Minimum:\t0\nY Maximum:\t2\nY Spacing:\t1\n\n"
            "Z Minimum:\t1\nZ Maximum:\t1\n\n\n"
            "[h300][b1]Lower Surface\n[b0][h200]\n"
            "Level Surface defined by Z = 0.5\n\n\n"
            "[h300][b1]Volumes\n[b0][h200]\n"
            "Z Scale Factor:\t1\n\n"
            "[h200][b1]Total Volumes by:\n[b0][h200]\n"
            "Trapezoidal Rule:\t2\nSimpson's Rule:\t2\nSimpson's 3/8 Rule:\t2\n\n"
            "[h200][b1]Cut & Fill Volumes\n[b0][h200]\n"
            "Positive Volume [Cut]:\t2\nNegative Volume [Fill]:\t0\nNet Volume [Cut-Fill]:\t2\n\n\n"
            "[h300][b1]Areas\n[b0][h200]\n"
            "[h200][b1]Planar Areas\n[b0][h200]\n"
            "Positive Planar Area [Cut]: \t4\nNegative Planar Area [Fill]: \t0\n"
            "Blanked Planar Area: \t0\nTotal Planar Area: \t4\n\n"
            "[h200][b1]Surface Areas\n[b0][h200]\n"
            "Positive Surface Area [Cut]: \t4\nNegative Surface Area [Fill]: \t0\n");
}

namespace {

// Every result by one plain loop over the nodes and cells, in the form of
// the definitions: the quadrature weights, and each cell's two triangles.
std::vector<double> PlainVolume(const CGrid& upper, double lowerLevel) {
  const int nRow = upper.GetNRow(), nCol = upper.GetNCol();
  const double dx = (upper.GetXMax() - upper.GetXMin()) / (nCol - 1);
  const double dy = (upper.GetYMax() - upper.GetYMin()) / (nRow - 1);
  std::vector<double> wx[3], wy[3];
  // The order must match both the first three result indices and the factor array at the end,
  // since one k runs through all of them.
  void (*rules[3])(int, double*) = {detail::TrapezoidWeights, detail::SimpsonWeights, detail::Simpson38Weights};
  for (int k = 0; k < 3; ++k) {
    wx[k] = Weights(rules[k], nCol);
    wy[k] = Weights(rules[k], nRow);
  }
  // Heights at or above the blank value are brought to exactly kBlank and the level is not taken
  // off, so the later tests against kBlank hold whatever the level is.
  auto z = [&](int r, int c) {
    const double h = upper.GetNode(r, c);
    return h >= kBlank ? kBlank : h - lowerLevel;
  };
  std::vector<long double> sum(CGridVolume::RESULT_COUNT, 0);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c)
      if (z(r, c) < kBlank)
        for (int k = 0; k < 3; ++k) sum[k] += wy[k][r] * wx[k][c] * z(r, c);
  for (int r = 1; r < nRow; ++r)
    for (int c = 1; c < nCol; ++c) {
      // Row r - 1 lies to the south, as rows count up from the smallest y. The loops start at 1
      // and name each cell by its NE corner.
      const double sw = z(r - 1, c - 1), se = z(r - 1, c), nw = z(r, c - 1), ne = z(r, c);
      // Each triangle is passed with its right-angled corner first. Both contain SE and NW, so a
      // blank there removes the whole cell and a blank at SW or NE removes half.
      const detail::CutFill t[2] = {detail::TriangleCutFill(sw, se, nw, kBlank),
                                    detail::TriangleCutFill(ne, nw, se, kBlank)};
      const bool there[2] = {sw < kBlank && se < kBlank && nw < kBlank, ne < kBlank && se < kBlank && nw < kBlank};
      // Rises along x and then y, taken on the two legs of each triangle: the south and west edges
      // for the first, the north and east edges for the second.
      const double slopes[2][2] = {{se - sw, nw - sw}, {ne - nw, ne - se}};
      for (int i = 0; i < 2; ++i) {
        // Added before the blank test on purpose: a triangle with a blank corner still contributes
        // volume, though no surface area.
        sum[CGridVolume::VOL_CUT] += t[i].cut;
        sum[CGridVolume::VOL_FILL] += t[i].fill;
        sum[CGridVolume::AREA_POSITIVE] += t[i].positiveArea;
        sum[CGridVolume::AREA_NEGATIVE] += t[i].negativeArea;
        if (!there[i]) {
          sum[CGridVolume::AREA_BLANKED] += 0.5;
          continue;
        }
        // Planar area times this factor is the area of the tilted triangle. The rises are divided
        // by the spacing to make slopes; a rise of 3 over dx = 1 and none along y gives sqrt(10).
        const double w = std::sqrt(1 + slopes[i][0] * slopes[i][0] / (dx * dx) + slopes[i][1] * slopes[i][1] / (dy * dy));
        sum[CGridVolume::SURFACE_POSITIVE] += t[i].positiveArea * w;
        sum[CGridVolume::SURFACE_NEGATIVE] += t[i].negativeArea * w;
      }
    }
  const double factor[3] = {0.5, 1.0 / 3.0, 3.0 / 8.0};
  std::vector<double> out(CGridVolume::RESULT_COUNT);
  // The factor enters once for each direction, so the trapezoidal sum is scaled by 1/4, Simpson's
  // by 1/9 and the 3/8 sum by 9/64.
  for (int k = 0; k < 3; ++k) out[k] = static_cast<double>(sum[k] * factor[k] * factor[k] * dx * dy);
  for (int k = CGridVolume::VOL_CUT; k < CGridVolume::RESULT_COUNT; ++k) out[k] = static_cast<double>(sum[k] * dx * dy);
  return out;
}

}  // namespace

// Rows are summed on the gridding threads in bands: a grid of several
// bands, with blank nodes and a surface crossing the lower level, gives the
// same results on any number of threads, close to the plain sums; the
// difference surface stored in place is the same too.
TEST(GridVolume, ResultsDoNotDependOnTheThreads) {
  CGrid upper = SampleGrid(700, 413, 0, 2000, 0, 1500, [](double x, double y) {
    return 30 * std::sin(x / 170) * std::cos(y / 230) + 0.002 * x * y / 100;
  });
  // 7919 is prime and does not divide into 700, so the 500 rows are all different and 500 separate
  // nodes are blanked. The block that follows adds cells with four blank corners.
  for (int i = 0; i < 500; ++i) upper.BlankNode((i * 7919) % 700, (i * 104729) % 413);
  for (int r = 300; r < 320; ++r)
    for (int c = 100; c < 140; ++c) upper.BlankNode(r, c);
  const std::vector<double> plain = PlainVolume(upper, 5);
  std::vector<double> first;
  CGrid firstStored;
  for (int threads : {1, 2, 3, 7}) {
    SetGriddingThreads(threads);
    CGridVolume vol(&upper, 0, nullptr, 5, 1);
    ASSERT_TRUE(vol.Compute());
    std::vector<double> r(CGridVolume::RESULT_COUNT);
    ASSERT_TRUE(vol.GetResults(r.data()));
    // A copy takes the in-place result, because upper must keep its heights for the next thread
    // count and for the comparison below.
    CGrid stored(upper);
    CGridVolume inPlace(&stored, 0, nullptr, 5, 1);
    ASSERT_TRUE(inPlace.Compute(true));
    // The run on one thread is checked against the plain sums within rounding and becomes the
    // reference for the others.
    if (first.empty()) {
      first = r;
      firstStored = stored;
      for (int k = 0; k < CGridVolume::RESULT_COUNT; ++k)
        EXPECT_NEAR(r[k], plain[k], 1e-12 * std::fabs(plain[k]) + 1e-9) << "result " << k;
      for (int row = 0; row < 700; ++row)
        for (int c = 0; c < 413; ++c) {
          const double h = upper.GetNode(row, c);
          ASSERT_EQ(stored.GetNode(row, c), h >= kBlank ? kBlank : h - 5) << row << "," << c;
        }
    } else {
      // Exact equality: rounding depends on the order of addition, so the way the sums are split
      // and joined must not follow the number of threads.
      EXPECT_EQ(r, first) << threads << " threads";
      for (int row = 0; row < 700; ++row)
        for (int c = 0; c < 413; ++c) ASSERT_EQ(stored.GetNode(row, c), firstStored.GetNode(row, c));
    }
  }
  // The thread setting outlives the test, so it is put back to 0 for the tests that follow.
  SetGriddingThreads(0);
}
