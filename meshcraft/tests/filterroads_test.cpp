// Digital filters over whole grids against a plain node-by-node reference:
// every built-in kind, edge method and blank method, one and three passes,
// odd sizes 3 to 15, a grid with scattered and clustered blanks, rows split
// between threads. Convolutions must agree to the last bit, since interior
// windows sum their products in the same order as edge windows; kernels of
// ones (moving averages) carry their sums along rows and down columns, so
// they agree within the rounding of a sum over the window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grid_fixtures.h"
#include "meshcraft/DigitalFilter.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/Grid.h"

using namespace grd;

namespace {

constexpr double kBlank = CGrid::kDefaultBlank;
constexpr double kEdgeFill = 7.25, kBlankFill = -3.5;

// The node an edge method reads for index i of a line of n nodes, or -1
// when the cell has no node: clamping, reflection about the edge nodes,
// periodic repetition.
int EdgeIndex(int method, int i, int n) {
  if (i >= 0 && i < n) return i;
  switch (method) {
    case CDigitalFilter::EDGE_REPLICATE:
      return i < 0 ? 0 : n - 1;
    case CDigitalFilter::EDGE_MIRROR:
      while (i < 0 || i >= n) {
        if (i < 0) i = -i;
        if (i >= n) i = 2 * (n - 1) - i;
      }
      return i;
    case CDigitalFilter::EDGE_WRAP:
      while (i < 0) i += n;
      while (i >= n) i -= n;
      return i;
    default:
      return -1;
  }
}

bool AllOnes(const CDigitalFilter& f) {
  if (!(f.Flags() & CDigitalFilter::FILTER_LINEAR)) return false;
  for (int r = 0; r < f.nRow(); ++r)
    for (int c = 0; c < f.nCol(); ++c)
      if (f.Weight(r, c) != 1.0) return false;
  return true;
}

// One pass, node by node, with the window completed cell by cell.
std::vector<double> ReferencePass(const CDigitalFilter& f, const std::vector<double>& in, int rows, int cols) {
  const int hr = f.nRow() / 2, hc = f.nCol() / 2;
  const int edge = f.EdgeMethod(), blankMethod = f.BlankMethod();
  const bool linear = (f.Flags() & CDigitalFilter::FILTER_LINEAR) != 0;
  std::vector<double> out(in.size(), kBlank);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const bool inside = r >= hr && r < rows - hr && c >= hc && c < cols - hc;
      const bool centre = in[static_cast<size_t>(r) * cols + c] < kBlank;
      const bool blanksComputed = blankMethod == CDigitalFilter::BLANK_IGNORE_FILL ||
                                  blankMethod == CDigitalFilter::BLANK_FILL_VALUE;
      if (!(edge != CDigitalFilter::EDGE_BLANK || inside) || !(blanksComputed || centre)) continue;
      CFilterWindow window;
      int counted = 0;
      bool blankedOut = false;
      for (int l = r - hr; l <= r + hr; ++l) {
        for (int m = c - hc; m <= c + hc; ++m) {
          const bool outside = l < 0 || l >= rows || m < 0 || m >= cols;
          CFilterCell cell{0.0, false};
          if (outside && edge == CDigitalFilter::EDGE_FILL) {
            cell = {kEdgeFill, true};
          } else {
            const int li = EdgeIndex(edge, l, rows), mi = EdgeIndex(edge, m, cols);
            if (li >= 0 && mi >= 0) {
              const double v = in[static_cast<size_t>(li) * cols + mi];
              if (v < kBlank) cell = {v, true};
            }
          }
          if (!cell.present) {
            if (blankMethod == CDigitalFilter::BLANK_OUT) blankedOut = true;
            if (blankMethod == CDigitalFilter::BLANK_FILL_VALUE) cell = {kBlankFill, true};
          }
          counted += cell.present;
          window.push_back(cell);
        }
      }
      if (blankedOut || counted == 0) continue;
      double value;
      if (linear) {
        // Present cells with a non-zero weight, in the window's order.
        int n = 0;
        double wsum = 0.0, total = 0.0;
        for (int k = 0; k < static_cast<int>(window.size()); ++k) {
          const double w = f.Weight(k / f.nCol(), k % f.nCol());
          if (!window[static_cast<size_t>(k)].present || w == 0.0) continue;
          ++n;
          wsum += w;
          total += w * window[static_cast<size_t>(k)].value;
        }
        if (n == 0) continue;
        value = std::fabs(wsum) > 2.220446049250313e-16 ? total / wsum : total;
      } else if (!f.Evaluate(window, value)) {
        continue;
      }
      out[static_cast<size_t>(r) * cols + c] = value;
    }
  }
  return out;
}

// 27 x 33 nodes in -50 .. 50 with single blanks and a 3 x 4 blank block,
// leaving windows of every size up to 15 x 15 without a blank (around
// node 14, 20).
CGrid HoleyGrid() {
  CGrid g = grdtest::RandomGrid(27, 33, 19);
  const int singles[][2] = {{0, 3}, {2, 20}, {5, 0}, {9, 12}, {10, 32}, {14, 6}, {24, 17}, {26, 9}, {21, 28}};
  for (const auto& s : singles) g.BlankNode(s[0], s[1]);
  for (int r = 19; r < 22; ++r)
    for (int c = 2; c < 6; ++c) g.BlankNode(r, c);
  return g;
}

std::vector<double> Nodes(const CGrid& g) {
  return std::vector<double>(g.GetData(), g.GetData() + static_cast<size_t>(g.GetNRow()) * g.GetNCol());
}

struct Threads {
  explicit Threads(int n) { SetGriddingThreads(n); }
  ~Threads() { SetGriddingThreads(0); }
};

// Applies f and the reference; returns the number of nodes that differ.
int Compare(const CDigitalFilter& f, const CGrid& in, int passes, const std::string& what) {
  CGrid out(in.GetNRow(), in.GetNCol());
  EXPECT_TRUE(f.Apply(in, out, passes)) << what;
  const int rows = in.GetNRow(), cols = in.GetNCol();
  std::vector<double> ref = Nodes(in);
  for (int p = 0; p < passes; ++p) ref = ReferencePass(f, ref, rows, cols);
  // A sum over the window of values up to 50 in magnitude rounds by less
  // than cells * 2^-52 * 50 (and a few passes add as much again).
  const double tolerance = AllOnes(f) ? passes * f.nRow() * f.nCol() * 2.220446049250313e-16 * 50 : 0.0;
  int bad = 0;
  for (int i = 0; i < rows * cols; ++i) {
    const double got = out.GetData()[i], want = ref[static_cast<size_t>(i)];
    const bool same = want >= kBlank ? got == want : std::fabs(got - want) <= tolerance;
    if (!same && ++bad <= 3)
      ADD_FAILURE() << what << " node " << i / cols << "," << i % cols << ": " << got << " against " << want;
  }
  return bad;
}

void CompareAllMethods(CDigitalFilter& f, const CGrid& in, const std::string& what) {
  f.EdgeFill(kEdgeFill);
  f.BlankFill(kBlankFill);
  for (int edge = 0; edge <= 5; ++edge) {
    for (int blank = 0; blank <= 3; ++blank) {
      f.EdgeMethod(edge);
      f.BlankMethod(blank);
      for (int passes : {1, 3}) {
        const std::string label = what + " edge " + std::to_string(edge) + " blank " + std::to_string(blank) +
                                  " passes " + std::to_string(passes);
        EXPECT_EQ(Compare(f, in, passes, label), 0) << label;
      }
    }
  }
}

}  // namespace

TEST(FilterRoads, EveryKindAtItsOwnSizeAgreesWithTheReference) {
  Threads threads(3);
  const CGrid in = HoleyGrid();
  for (int kind = 0; kind < 64; ++kind) {
    std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(kind));
    CompareAllMethods(*f, in, "kind " + std::to_string(kind));
  }
}

TEST(FilterRoads, ResizableKindsAgreeWithTheReferenceAtOddSizes) {
  Threads threads(3);
  const CGrid in = HoleyGrid();
  for (int kind = 0; kind < 64; ++kind) {
    std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(kind));
    if (!(f->Flags() & CDigitalFilter::FILTER_RESIZABLE)) continue;
    for (int size = 3; size <= 15; size += 2) {
      if (size == 5) continue;  // the default size, above
      f->Resize(size, size);
      if (kind == 4) f->Weight(0, size - 1, 2.5);  // user-defined: more than the centre
      CompareAllMethods(*f, in, "kind " + std::to_string(kind) + " size " + std::to_string(size));
    }
  }
  // Rectangular kernels of a moving average and a median.
  for (int kind : {0, 51}) {
    std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(kind));
    f->Resize(3, 11);
    CompareAllMethods(*f, in, "kind " + std::to_string(kind) + " 3 x 11");
    f->Resize(13, 1);
    CompareAllMethods(*f, in, "kind " + std::to_string(kind) + " 13 x 1");
  }
}

// A grid tall enough that the column sums of a moving average are carried
// over many rows and restarted inside every thread's share: the same grid
// for every thread count, and one close to the plain sums.
TEST(FilterRoads, ResultsDoNotDependOnTheThreads) {
  CGrid in = grdtest::RandomGrid(300, 77, 5, 2e6, 1e6);  // large values, small differences
  for (int r = 40; r < 44; ++r) in.BlankNode(r, 30);
  for (int kind : {0, 3, 51, 61}) {
    std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(kind));
    if (kind == 0) f->Resize(9, 9);
    f->EdgeMethod(CDigitalFilter::EDGE_MIRROR);
    std::vector<double> first;
    for (int n : {1, 2, 3, 5, 8}) {
      Threads threads(n);
      CGrid out(300, 77);
      ASSERT_TRUE(f->Apply(in, out, 2));
      const std::vector<double> nodes = Nodes(out);
      if (first.empty())
        first = nodes;
      else
        EXPECT_EQ(nodes, first) << "kind " << kind << " on " << n << " threads";
    }
    if (kind != 0) continue;
    std::vector<double> ref = ReferencePass(*f, ReferencePass(*f, Nodes(in), 300, 77), 300, 77);
    double worst = 0;
    for (size_t i = 0; i < ref.size(); ++i)
      if (ref[i] < kBlank) worst = std::fmax(worst, std::fabs(first[i] - ref[i]) / std::fabs(ref[i]));
    EXPECT_LT(worst, 1e-14);
  }
}
