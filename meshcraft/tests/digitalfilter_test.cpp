// The digital filter model: edge and blank rules, repeated passes, progress.
#include "meshcraft/DigitalFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "grid_fixtures.h"
#include "meshcraft/Grid.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;

namespace {

constexpr double kBlank = CGrid::kDefaultBlank;

using grdtest::RandomGrid;

// The function receives row and column, in that order.
template <class F>
CGrid MakeGrid(int rows, int cols, F f) {
  return grdtest::FunctionGrid(rows, cols, f);
}

// An output grid prepared as callers do: same size and limits as the input.
CGrid OutputFor(const CGrid& in) {
  CGrid out(in.GetNRow(), in.GetNCol());
  out.SetXMin(in.GetXMin());
  out.SetXMax(in.GetXMax());
  out.SetYMin(in.GetYMin());
  out.SetYMax(in.GetYMax());
  return out;
}

// Returns an n x n kernel owned by the caller. The size must be odd, as Resize rejects even ones,
// and edge and blank methods stay at their defaults until a test sets them.
std::unique_ptr<CDigitalFilter> MovingAverage(int n) {
  std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(0));
  f->Resize(n, n);
  return f;
}

// Filters into a fresh output grid, so tests can compare the result with an input that was left
// alone.
CGrid Filter(const CDigitalFilter& f, const CGrid& in, int passes = 1) {
  CGrid out = OutputFor(in);
  EXPECT_TRUE(f.Apply(in, out, passes));
  return out;
}

// Index of a node outside the grid under edge methods 2, 3 and 4, written
// independently of the library: clamping, reflection about the edge nodes,
// and periodic repetition.
int Reference(int method, int i, int n) {
  switch (method) {
    case 2:
      return i < 0 ? 0 : (i >= n ? n - 1 : i);
    case 3:
      // One reflection can overshoot the other side, hence the loop: on 5 nodes -6 becomes 6 and
      // then 8 - 6 = 2. With a single node it would never end, so n must be at least 2.
      while (i < 0 || i >= n) {
        if (i < 0) i = -i;
        if (i >= n) i = 2 * (n - 1) - i;
      }
      return i;
    default:
      while (i < 0) i += n;
      while (i >= n) i -= n;
      return i;
  }
}

}  // namespace

// Cells outside the grid count as 0 but keep their weight. At an edge 6 of the 9 cells lie inside,
// giving 54 / 9 = 6, and at a corner 4 do, giving 36 / 9 = 4.
TEST(DigitalFilter, FillEdgesOnAConstantGrid) {
  CGrid in = MakeGrid(5, 6, [](int, int) { return 9.0; });
  auto f = MovingAverage(3);
  f->EdgeMethod(5);
  f->EdgeFill(0.0);
  CGrid out = Filter(*f, in);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 6; ++c) {
      const bool rowEdge = r == 0 || r == 4, colEdge = c == 0 || c == 5;
      const double expected = rowEdge && colEdge ? 4.0 : (rowEdge || colEdge ? 6.0 : 9.0);
      EXPECT_DOUBLE_EQ(out.GetNode(r, c), expected) << r << "," << c;
    }
  }
}

TEST(DigitalFilter, ReplicateMirrorAndWrapAgreeWithAReference) {
  const CGrid in = RandomGrid(4, 6, 11);
  for (int method : {2, 3, 4}) {
    // Size 7 reaches three nodes past the centre and is wider than the 4 rows, so one window can
    // leave the grid on both sides.
    for (int size : {3, 5, 7}) {
      auto f = MovingAverage(size);
      f->EdgeMethod(method);
      CGrid out = Filter(*f, in);
      const int h = size / 2;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 6; ++c) {
          double sum = 0.0;
          for (int l = r - h; l <= r + h; ++l)
            for (int m = c - h; m <= c + h; ++m) sum += in.GetNode(Reference(method, l, 4), Reference(method, m, 6));
          EXPECT_NEAR(out.GetNode(r, c), sum / (size * size), 1e-9)
              << "method " << method << " size " << size << " at " << r << "," << c;
        }
      }
    }
  }
}

// A user-defined column kernel with its only weight at one row offset reads
// the node the edge method finds for that offset.
TEST(DigitalFilter, EdgeMethodsReadTheseRows) {
  struct Case {
    int method, row, offset, sourceRow;
  } cases[] = {
      {3, 0, -1, 1}, {3, 0, -2, 2}, {3, 4, 1, 3},  {3, 4, 2, 2}, {3, 0, -6, 2},  // mirror on 5 rows
      {4, 0, -1, 4}, {4, 4, 1, 0},  {4, 0, -6, 4}, {4, 4, 6, 0},                 // wrap
      {2, 0, -3, 0}, {2, 4, 3, 4},                                               // replicate
  };
  const CGrid in = MakeGrid(5, 3, [](int r, int c) { return r * 10.0 + c; });
  for (const Case& k : cases) {
    std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(4));
    f->Resize(13, 1);
    // Row 6 is the centre of the 13 rows. Its weight is cleared so that only the shifted one
    // contributes, which allows offsets from -6 to 6.
    f->Weight(6, 0, 0.0);
    f->Weight(6 + k.offset, 0, 1.0);
    f->EdgeMethod(k.method);
    CGrid out = Filter(*f, in);
    // Each node holds ten times its row plus its column, so the output value names the row that
    // was read.
    EXPECT_EQ(out.GetNode(k.row, 1), k.sourceRow * 10.0 + 1) << k.method << " " << k.row << " " << k.offset;
  }
}

// No edge method is set, so this pins the default. A 5 x 5 window reaches two nodes from its
// centre, which leaves a blank margin two nodes wide.
TEST(DigitalFilter, BlankEdgesLeaveTheBorderBlank) {
  const CGrid in = RandomGrid(8, 9, 3);
  auto f = MovingAverage(5);
  CGrid out = Filter(*f, in);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 9; ++c) {
      const bool border = r < 2 || r > 5 || c < 2 || c > 6;
      EXPECT_EQ(out.IsBlanked(r, c), border) << r << "," << c;
    }
  }
}

// Cells outside the grid lose both their value and their weight: the corner divides by 4 and the
// edge by 6, not by 9.
TEST(DigitalFilter, IgnoredEdgesDropOutOfTheWeightSum) {
  const CGrid in = RandomGrid(4, 5, 7);
  auto f = MovingAverage(3);
  f->EdgeMethod(1);
  f->BlankMethod(1);
  CGrid out = Filter(*f, in);
  const double corner = (in.GetNode(0, 0) + in.GetNode(0, 1) + in.GetNode(1, 0) + in.GetNode(1, 1)) / 4;
  EXPECT_NEAR(out.GetNode(0, 0), corner, 1e-12);
  const double edge = (in.GetNode(0, 1) + in.GetNode(0, 2) + in.GetNode(0, 3) + in.GetNode(1, 1) + in.GetNode(1, 2) +
                       in.GetNode(1, 3)) /
                      6;
  EXPECT_NEAR(out.GetNode(0, 2), edge, 1e-12);

  // With blank method 0 a window leaving the grid blanks its node.
  f->BlankMethod(0);
  out = Filter(*f, in);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.IsBlanked(r, c), r == 0 || r == 3 || c == 0 || c == 4);
}

TEST(DigitalFilter, BlankMethods) {
  CGrid in = MakeGrid(5, 5, [](int r, int c) { return r * 5.0 + c; });
  in.BlankNode(2, 2);
  auto f = MovingAverage(3);
  // Replicated edges keep border windows filled, so the only blanks in play come from node (2, 2).
  f->EdgeMethod(2);

  f->BlankMethod(0);  // every window holding the blank is blank
  CGrid out = Filter(*f, in);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.IsBlanked(r, c), std::abs(r - 2) <= 1 && std::abs(c - 2) <= 1);

  f->BlankMethod(1);  // the blank stays, its neighbours use the other cells
  out = Filter(*f, in);
  EXPECT_TRUE(out.IsBlanked(2, 2));
  // The window around (1, 1) without the blank at (2, 2) sums to 42, so its mean over the
  // remaining 8 cells is 5.25.
  double sum = 0;
  for (int l = 0; l <= 2; ++l)
    for (int m = 0; m <= 2; ++m)
      if (l != 2 || m != 2) sum += in.GetNode(l, m);
  EXPECT_DOUBLE_EQ(out.GetNode(1, 1), sum / 8);

  f->BlankMethod(2);  // the blank gets a value from its neighbours
  out = Filter(*f, in);
  EXPECT_DOUBLE_EQ(out.GetNode(2, 2), 12.0);  // mean of the 8 neighbours of 12
  EXPECT_DOUBLE_EQ(out.GetNode(1, 1), sum / 8);

  f->BlankMethod(3);  // blanks count as the blank fill
  f->BlankFill(-72.0);
  out = Filter(*f, in);
  // The eight neighbours sum to 96, and the fill brings this to 24. The divisor is 9 again,
  // because a filled cell counts in full.
  EXPECT_DOUBLE_EQ(out.GetNode(2, 2), (12.0 * 8 - 72.0) / 9);
  EXPECT_DOUBLE_EQ(out.GetNode(1, 1), (sum - 72.0) / 9);
}

namespace {

// Counts its evaluations; answers the centre value.
class CCountingFilter : public CNonlinearFilter {
 public:
  CCountingFilter() : CNonlinearFilter(3, 3) {}
  bool Evaluate(CFilterWindow& w, double& out) const override {
    ++calls;
    out = w[4].value;
    return true;
  }
  // Evaluate is const, so the counter has to be mutable.
  mutable int calls = 0;
};

}  // namespace

TEST(DigitalFilter, AWindowWithoutValuesIsBlankWithoutEvaluation) {
  CGrid in = MakeGrid(3, 3, [](int, int) { return kBlank; });
  CCountingFilter f;
  // This blank method would give the node a value from its neighbours, but there are none with a
  // value. The node must become blank without Evaluate being handed an empty window.
  f.BlankMethod(2);
  f.EdgeMethod(1);
  CGrid out = Filter(f, in);
  EXPECT_EQ(f.calls, 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(out.IsBlanked(r, c));
}

// The weights add up to zero, so dividing by their sum is impossible and the plain weighted sum is
// the result.
TEST(DigitalFilter, ZeroSumKernelsAreNotNormalised) {
  const CGrid in = RandomGrid(5, 5, 5);
  std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(24));  // 0 -1 0 / -1 4 -1 / 0 -1 0
  CGrid out = Filter(*f, in);
  const double expected =
      4 * in.GetNode(2, 2) - in.GetNode(1, 2) - in.GetNode(3, 2) - in.GetNode(2, 1) - in.GetNode(2, 3);
  EXPECT_NEAR(out.GetNode(2, 2), expected, 1e-12);
}

TEST(DigitalFilter, TwoPassesFilterTheFilteredGrid) {
  const CGrid in = RandomGrid(6, 7, 9);
  auto f = MovingAverage(3);
  // Mirrored edges give the border nodes values too, so each later pass works on a full grid.
  // Several passes in one call must equal the same number of single calls exactly, for even and
  // odd counts alike.
  f->EdgeMethod(3);
  const CGrid once = Filter(*f, in);
  const CGrid twice = Filter(*f, once);
  const CGrid two = Filter(*f, in, 2);
  const CGrid three = Filter(*f, in, 3);
  const CGrid thrice = Filter(*f, twice);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 7; ++c) {
      EXPECT_EQ(two.GetNode(r, c), twice.GetNode(r, c));
      EXPECT_EQ(three.GetNode(r, c), thrice.GetNode(r, c));
    }
  }
}

// A count of zero or less is accepted as nothing to do: the call succeeds and no node is touched.
TEST(DigitalFilter, ZeroPassesLeaveTheOutputUnchanged) {
  const CGrid in = RandomGrid(4, 4, 2);
  CGrid out = OutputFor(in);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.SetNode(r, c, -1.0);
  auto f = MovingAverage(3);
  EXPECT_TRUE(f->Apply(in, out, 0));
  EXPECT_TRUE(f->Apply(in, out, -3));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.GetNode(r, c), -1.0);
}

// The output keeps its own header whatever the pass count (an even count
// used to deliver the work grid's default header).
TEST(DigitalFilter, TheOutputKeepsItsHeaderForEveryPassCount) {
  CGrid in = RandomGrid(9, 9, 4);
  in.BlankNode(6, 6);
  auto f = MovingAverage(3);
  f->EdgeMethod(2);
  for (int passes = 1; passes <= 4; ++passes) {
    CGrid out = OutputFor(in);
    // The header is made to differ from the input's in blank value, faults, name, format, rotation
    // and limits, so copying the input's header over it would show.
    out.SetBlankVal(1.0e30);
    CFaults faults;
    faults.AddPolyline({{0, 0}, {5, 5}});
    out.SetFaults(faults);
    out.SetFileName("filtered.grd");
    out.SetFileFormat(2);
    out.SetRotation(30.0);
    out.SetXMin(-3.0);
    ASSERT_TRUE(f->Apply(in, out, passes));
    EXPECT_EQ(out.GetBlankVal(), 1.0e30) << passes;
    EXPECT_TRUE(out.GetFaults() == faults) << passes;
    EXPECT_STREQ(out.GetFileName(), "filtered.grd") << passes;
    EXPECT_EQ(out.GetFileFormat(), 2) << passes;
    EXPECT_EQ(out.GetRotation(), 30.0) << passes;
    EXPECT_EQ(out.GetXMin(), -3.0) << passes;
    EXPECT_EQ(out.GetNRow(), 9);
    // The output must end up as the sole owner of its nodes, with no block shared with a work
    // grid.
    EXPECT_EQ(out.GetRefCount(), 1) << passes;
    EXPECT_EQ(out.GetNode(6, 6), 1.0e30) << passes;  // blank in the output's own blank value
    EXPECT_FALSE(out.IsBlanked(0, 0));
  }
}

TEST(DigitalFilter, TheInputIsNeverWritten) {
  const CGrid in = RandomGrid(5, 5, 6);
  const CGrid before(in);
  CGrid shared(in);  // output sharing the input's node block
  auto f = MovingAverage(3);
  f->EdgeMethod(2);
  // Writing to an output that shares its nodes with the input has to detach it first, or the input
  // would change as well.
  ASSERT_TRUE(f->Apply(in, shared, 2));
  CGrid self(in);  // input and output one grid
  // Filtering in place must give the result of separate grids. If rows were overwritten while
  // later windows still read them, the values would differ.
  ASSERT_TRUE(f->Apply(self, self, 1));
  const CGrid expected = Filter(*f, before);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(in.GetNode(r, c), before.GetNode(r, c));
      EXPECT_EQ(self.GetNode(r, c), expected.GetNode(r, c));
    }
  }
  // Shows that the filter did change the shared grid, so the checks on the input are not met by an
  // output left as it was.
  EXPECT_NE(shared.GetNode(2, 2), in.GetNode(2, 2));
}

TEST(DigitalFilter, BrokenPreconditionsAreInternalErrors) {
  ScopedRecorder rec;
  const CGrid in = RandomGrid(4, 4, 8);
  auto f = MovingAverage(3);
  CGrid out = OutputFor(in);
  f->EdgeMethod(9);
  EXPECT_THROW(
      try { f->Apply(in, out, 1); } catch (int id) {
        EXPECT_EQ(id, 25001);
        throw;
      },
      int);
  // A valid edge method is restored so that the next failure can come only from the blank method.
  f->EdgeMethod(2);
  CGrid holey(in);
  holey.BlankNode(1, 1);
  f->BlankMethod(7);
  EXPECT_THROW(f->Apply(holey, out, 1), int);
  EXPECT_TRUE(f->Apply(in, out, 1));  // the unknown blank method is met only at a blank
  f->BlankMethod(0);
  // Three rows against the input's four: the output must already have the input's size, as Apply
  // does not resize it.
  CGrid small(3, 4);
  EXPECT_THROW(f->Apply(in, small, 1), int);
  CGrid empty;
  EXPECT_THROW(f->Apply(empty, out, 1), int);
  EXPECT_THROW(f->Resize(4, 3), int);
  EXPECT_THROW(f->Resize(0, 3), int);
  // A rejected Resize leaves the earlier 3 x 3 kernel in place.
  EXPECT_EQ(f->nRow(), 3);
  // One report for each of the six throwing calls above; the successful Apply between them adds
  // none.
  EXPECT_EQ(rec->Errors().size(), 6u);
  for (const auto& e : rec->Errors()) EXPECT_EQ(e.id, 25001);
}

TEST(DigitalFilter, ProgressAndCancel) {
  const CGrid in = RandomGrid(4, 5, 10);
  auto f = MovingAverage(3);
  f->EdgeMethod(2);
  {
    ScopedRecorder rec;
    CGrid out = OutputFor(in);
    ASSERT_TRUE(f->Apply(in, out, 2));
    ASSERT_GE(rec->events.size(), 2u);
    EXPECT_EQ(rec->events[0].code, GRD_CB_PROGRESS_START);
    EXPECT_EQ(rec->events[0].text, "Filtering the grid...");
    EXPECT_EQ(rec->events[0].flags, 3);
    EXPECT_EQ(rec->events[0].n, 300);
    std::vector<std::string> texts;
    std::vector<double> fractions;
    for (const auto& e : rec->events) {
      if (e.code == GRD_CB_PROGRESS_TEXT) texts.push_back(e.text);
      if (e.code == GRD_CB_PROGRESS_FRACTION) fractions.push_back(e.fraction);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Filtering the grid: pass 1 of 2...", "Filtering the grid: pass 2 of 2..."}));
    // Two passes over 4 rows report once per row. The fraction runs on across the passes, from 1/8
    // to 1, and does not restart with the second.
    ASSERT_EQ(fractions.size(), 8u);
    EXPECT_DOUBLE_EQ(fractions[0], 1.0 / 8);
    EXPECT_DOUBLE_EQ(fractions[7], 1.0);
    EXPECT_EQ(rec->events.back().code, GRD_CB_PROGRESS_END);
  }
  {
    ScopedRecorder rec;
    rec->cancelAfterFractions = 1;  // the second row
    CGrid out = OutputFor(in);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c) out.SetNode(r, c, -1.0);
    EXPECT_FALSE(f->Apply(in, out, 1));
    // The first report passes and the second is answered with cancel, after rows 0 and 1 were
    // written. The progress scope must still be closed exactly once, and cancelling is not an
    // error.
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 2);
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
    EXPECT_NE(out.GetNode(1, 0), -1.0);  // rows written so far stay
    EXPECT_EQ(out.GetNode(2, 0), -1.0);
    EXPECT_TRUE(rec->Errors().empty());
  }
}

TEST(DigitalFilter, CopiesTakeTheSettingsOnly) {
  std::unique_ptr<CDigitalFilter> a(CDigitalFilter::New(7));
  a->EdgeMethod(3);
  a->EdgeFill(2.5);
  a->BlankMethod(2);
  a->BlankFill(-1.0);
  CCountingFilter b;
  // The cast selects the assignment of the base class, since the derived one takes only another
  // CCountingFilter. The edge and blank settings come from a, while b keeps the 3 rows from its
  // own constructor.
  static_cast<CDigitalFilter&>(b) = *a;
  EXPECT_EQ(b.EdgeMethod(), 3);
  EXPECT_EQ(b.EdgeFill(), 2.5);
  EXPECT_EQ(b.BlankMethod(), 2);
  EXPECT_EQ(b.BlankFill(), -1.0);
  EXPECT_EQ(b.Flags(), 1);
  EXPECT_EQ(b.nRow(), 3);
}
