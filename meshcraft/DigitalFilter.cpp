// The digital filter model: kernel, edge and blank rules, and Apply.
#include "meshcraft/DigitalFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFormat.h"
#include "meshcraft/Grid.h"
#include "meshcraft/GridFrame.h"

namespace grd {
namespace {

constexpr int kMaxKernel = 32767;
constexpr double kWeightSumEpsilon = 2.220446049250313e-16;

}  // namespace

// Reads window cells from one grid, completing cells outside it by the
// filter's edge method.
class CWindowReader {
 public:
  CWindowReader(int edgeMethod, double edgeFill) : m_edge(edgeMethod), m_fill(edgeFill) {}

  void Bind(const CGrid& grid) {
    m_nodes = grid.GetData();
    m_rows = grid.GetNRow();
    m_cols = grid.GetNCol();
    m_blank = grid.GetBlankVal();
  }
  double Blank() const { return m_blank; }
  bool Inside(int row, int col) const { return m_nodes[col + static_cast<std::int64_t>(row) * m_cols] < m_blank; }

  // The cell for node (l, m): 1 with its value, 0 when it has none, -1 for
  // an unknown edge method.
  int Fetch(int l, int m, double& value) const {
    if (l < 0 || l >= m_rows || m < 0 || m >= m_cols) {
      switch (m_edge) {
        case CDigitalFilter::EDGE_BLANK:
        case CDigitalFilter::EDGE_IGNORE:
          return 0;
        case CDigitalFilter::EDGE_REPLICATE:
          l = l < 0 ? 0 : (l >= m_rows ? m_rows - 1 : l);
          m = m < 0 ? 0 : (m >= m_cols ? m_cols - 1 : m);
          break;
        case CDigitalFilter::EDGE_MIRROR:
          l = Mirror(l, m_rows);
          m = Mirror(m, m_cols);
          break;
        case CDigitalFilter::EDGE_WRAP:
          l = Wrap(l, m_rows);
          m = Wrap(m, m_cols);
          break;
        case CDigitalFilter::EDGE_FILL:
          value = m_fill;
          return 1;
        default:
          return -1;
      }
    }
    value = m_nodes[m + static_cast<std::int64_t>(l) * m_cols];
    return value < m_blank ? 1 : 0;
  }

 private:
  // The edge node itself is not repeated: -1 reads 1, n reads n - 2. A line
  // of one node mirrors onto itself.
  static int Mirror(int i, int n) {
    if (n < 2) return 0;
    const int period = 2 * n - 2;
    int k = std::abs(i) % period;
    if (k >= n) k = 2 * n - k - 2;
    return k;
  }
  static int Wrap(int i, int n) {
    int k = i % n;
    return k < 0 ? k + n : k;
  }

  int m_edge;
  double m_fill;
  const double* m_nodes = nullptr;
  int m_rows = 0;
  int m_cols = 0;
  double m_blank = CGrid::kDefaultBlank;
};

CDigitalFilter::CDigitalFilter(int nRow, int nCol)
    : m_nRow(1), m_nCol(1), m_flags(0), m_edgeMethod(0), m_edgeFill(0.0), m_blankMethod(0), m_blankFill(0.0) {
  SetSize(nRow, nCol);
}

CDigitalFilter::CDigitalFilter(const CDigitalFilter& other) = default;
CDigitalFilter& CDigitalFilter::operator=(const CDigitalFilter& other) = default;
CDigitalFilter::~CDigitalFilter() = default;

void CDigitalFilter::SetSize(int nRow, int nCol) {
  // The window is read over (2 (n/2) + 1) cells per side, which is the
  // kernel only for odd sizes.
  if (nRow < 1 || nCol < 1 || nRow > kMaxKernel || nCol > kMaxKernel || nRow % 2 == 0 || nCol % 2 == 0)
    GRD_THROW(-1);
  m_nRow = nRow;
  m_nCol = nCol;
}

void CDigitalFilter::Weight(int, int, double) {}
double CDigitalFilter::Weight(int, int) const { return 0.0; }
void CDigitalFilter::Resize(int, int) {}
const CParamProp* CDigitalFilter::Param1Prop() const { return nullptr; }
void CDigitalFilter::Param1(double) {}
double CDigitalFilter::Param1() const { return 0.0; }
const CParamProp* CDigitalFilter::Param2Prop() const { return nullptr; }
void CDigitalFilter::Param2(double) {}
double CDigitalFilter::Param2() const { return 0.0; }

namespace {

// Output rows computed together (on the gridding threads) before they are
// written in order with progress after each row.
constexpr int kBandNodes = 1 << 18;

enum NodeOutcome { NODE_VALUE, NODE_NONE, NODE_BAD_METHOD };

// Window cells completed by the edge and blank methods, node by node: the
// road of every node whose window reaches outside the grid or holds a
// blank. An unknown edge or blank method met on the way is reported by the
// caller's thread.
NodeOutcome EvaluateGeneral(const CDigitalFilter& f, const CWindowReader& reader, int r, int c,
                            CFilterWindow& window, double& result) {
  const int hr = f.nRow() / 2, hc = f.nCol() / 2;
  int counted = 0;
  CFilterCell* cell = window.data();
  for (int l = r - hr; l <= r + hr; ++l) {
    for (int m = c - hc; m <= c + hc; ++m, ++cell) {
      double v;
      const int fetched = reader.Fetch(l, m, v);
      if (fetched > 0) {
        cell->value = v;
        cell->present = true;
        ++counted;
        continue;
      }
      if (fetched < 0) return NODE_BAD_METHOD;
      switch (f.BlankMethod()) {
        case CDigitalFilter::BLANK_OUT:
          return NODE_NONE;
        case CDigitalFilter::BLANK_IGNORE:
        case CDigitalFilter::BLANK_IGNORE_FILL:
          cell->present = false;
          break;
        case CDigitalFilter::BLANK_FILL_VALUE:
          cell->value = f.BlankFill();
          cell->present = true;
          ++counted;
          break;
        default:
          return NODE_BAD_METHOD;
      }
    }
  }
  return counted > 0 && f.Evaluate(window, result) ? NODE_VALUE : NODE_NONE;
}

// Sums of two doubles kept as an unevaluated pair hi + lo, so that sums
// carried along a row or down a column do not drift.
inline void TwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

inline void AddPair(double& hi, double& lo, double bHi, double bLo) {
  double s, e;
  TwoSum(hi, bHi, s, e);
  e += lo + bLo;
  hi = s + e;
  lo = e - (hi - s);
}

// Rows whose column sums are summed afresh; the rows between carry them
// down. The rule depends on the row alone, so any split of the rows between
// threads gives the same sums.
constexpr int kColumnSumPeriod = 32;

}  // namespace

void CDigitalFilter::UpdateColumnSums(const double* nodes, int rows, int cols, double blank, int r,
                                      CFilterRowScratch& scratch) const {
  (void)rows;
  const int hr = m_nRow / 2;
  std::vector<double>& hi = scratch.sumHi;
  std::vector<double>& lo = scratch.sumLo;
  auto value = [blank](double v) { return v < blank ? v : 0.0; };
  auto rowAt = [nodes, cols](int l) { return nodes + static_cast<std::int64_t>(l) * cols; };
  int from = std::max(hr, r - r % kColumnSumPeriod);
  if (scratch.sumRow == r - 1 && r != from && static_cast<int>(hi.size()) == cols) {
    from = r;
  } else {
    hi.assign(static_cast<size_t>(cols), 0.0);
    lo.assign(static_cast<size_t>(cols), 0.0);
    for (int k = 0; k < m_nRow; ++k) {
      const double* row = rowAt(from - hr + k);
      for (int c = 0; c < cols; ++c) AddPair(hi[static_cast<size_t>(c)], lo[static_cast<size_t>(c)], value(row[c]), 0.0);
    }
    ++from;
  }
  for (int l = from; l <= r; ++l) {
    const double* added = rowAt(l + hr);
    const double* gone = rowAt(l - hr - 1);
    for (int c = 0; c < cols; ++c) {
      AddPair(hi[static_cast<size_t>(c)], lo[static_cast<size_t>(c)], value(added[c]), 0.0);
      AddPair(hi[static_cast<size_t>(c)], lo[static_cast<size_t>(c)], -value(gone[c]), 0.0);
    }
  }
  scratch.sumRow = r;
}

void CDigitalFilter::AverageRun(const CFilterRowScratch& scratch, int nRow, int nCol, int c0, int c1,
                                double* out) {
  const int hc = nCol / 2;
  const double cells = static_cast<double>(nRow) * nCol;
  const double* hi = scratch.sumHi.data();
  const double* lo = scratch.sumLo.data();
  double sHi = 0.0, sLo = 0.0;
  for (int c = c0 - hc; c <= c0 + hc; ++c) AddPair(sHi, sLo, hi[c], lo[c]);
  for (int c = c0;;) {
    out[c] = (sHi + sLo) / cells;
    if (++c >= c1) break;
    AddPair(sHi, sLo, hi[c + hc], lo[c + hc]);
    AddPair(sHi, sLo, -hi[c - hc - 1], -lo[c - hc - 1]);
  }
}

void CDigitalFilter::EvaluateInterior(const double* const* rows, int c0, int c1, double none, double* out) const {
  const int hc = m_nCol / 2;
  thread_local CFilterWindow window;
  window.assign(static_cast<size_t>(m_nRow) * static_cast<size_t>(m_nCol), CFilterCell{0.0, true});
  for (int c = c0; c < c1; ++c) {
    CFilterCell* cell = window.data();
    for (int kr = 0; kr < m_nRow; ++kr) {
      const double* row = rows[kr] + c - hc;
      for (int kc = 0; kc < m_nCol; ++kc, ++cell) {
        cell->value = row[kc];
        cell->present = true;
      }
    }
    double result;
    out[c] = Evaluate(window, result) ? result : none;
  }
}

void CDigitalFilter::FilterRow(const CGrid& source, int r, double targetBlank, const CWindowReader& reader,
                               CFilterRowScratch& scratch, double* outRow) const {
  const int rows = source.GetNRow(), cols = source.GetNCol();
  const double* nodes = source.GetData();
  const double blank = source.GetBlankVal();
  const int hr = m_nRow / 2, hc = m_nCol / 2;
  const bool anyEdge = m_edgeMethod != EDGE_BLANK;
  const bool blanksComputed = m_blankMethod == BLANK_IGNORE_FILL || m_blankMethod == BLANK_FILL_VALUE;
  const bool rowInside = r >= hr && r <= rows - hr - 1;
  const double* centre = nodes + static_cast<std::int64_t>(r) * cols;

  // Interior nodes whose whole window holds values go through the fast
  // road; fast[c] marks them.
  std::vector<unsigned char>& fast = scratch.fast;
  fast.assign(static_cast<size_t>(cols), 0);
  if (rowInside && cols - 2 * hc > 0) {
    std::vector<const double*>& rowPtr = scratch.rows;
    rowPtr.resize(static_cast<size_t>(m_nRow));
    for (int k = 0; k < m_nRow; ++k) rowPtr[static_cast<size_t>(k)] = nodes + static_cast<std::int64_t>(r - hr + k) * cols;
    // Blanks per column over the window's rows (carried from the row
    // above when this thread did it), then over the window.
    std::vector<int>& count = scratch.count;
    if (scratch.countRow == r - 1 && static_cast<int>(count.size()) == cols) {
      const double* gone = nodes + static_cast<std::int64_t>(r - hr - 1) * cols;
      const double* added = rowPtr[static_cast<size_t>(m_nRow - 1)];
      for (int c = 0; c < cols; ++c)
        count[static_cast<size_t>(c)] += (added[c] >= blank) - (gone[c] >= blank);
    } else {
      count.assign(static_cast<size_t>(cols), 0);
      for (int k = 0; k < m_nRow; ++k) {
        const double* row = rowPtr[static_cast<size_t>(k)];
        for (int c = 0; c < cols; ++c) count[static_cast<size_t>(c)] += row[c] >= blank;
      }
    }
    scratch.countRow = r;
    int inWindow = 0;
    for (int c = 0; c < m_nCol - 1; ++c) inWindow += count[static_cast<size_t>(c)];
    bool anyFast = false;
    for (int c = hc; c <= cols - hc - 1; ++c) {
      inWindow += count[static_cast<size_t>(c + hc)];
      fast[static_cast<size_t>(c)] = inWindow == 0;
      anyFast |= inWindow == 0;
      inWindow -= count[static_cast<size_t>(c - hc)];
    }
    const bool average = anyFast && scratch.unitAverage;
    if (average) UpdateColumnSums(nodes, rows, cols, blank, r, scratch);
    for (int c = hc; anyFast && c <= cols - hc - 1;) {
      if (!fast[static_cast<size_t>(c)]) {
        ++c;
        continue;
      }
      int e = c + 1;
      while (e <= cols - hc - 1 && fast[static_cast<size_t>(e)]) ++e;
      if (average)
        AverageRun(scratch, m_nRow, m_nCol, c, e, outRow);
      else
        EvaluateInterior(rowPtr.data(), c, e, targetBlank, outRow);
      c = e;
    }
  }
  CFilterWindow& window = scratch.window;
  window.assign(static_cast<size_t>(m_nRow) * static_cast<size_t>(m_nCol), CFilterCell{0.0, false});
  for (int c = 0; c < cols; ++c) {
    if (fast[static_cast<size_t>(c)]) continue;
    const bool computed = (anyEdge || (rowInside && c >= hc && c <= cols - hc - 1)) &&
                          (blanksComputed || centre[c] < blank);
    double result = targetBlank;
    const NodeOutcome outcome = computed ? EvaluateGeneral(*this, reader, r, c, window, result) : NODE_NONE;
    if (outcome == NODE_BAD_METHOD) {
      scratch.badMethod = true;
      return;
    }
    outRow[c] = outcome == NODE_VALUE ? result : targetBlank;
  }
}

bool CDigitalFilter::Apply(const CGrid& input, CGrid& output, int passes) const {
  CGrdProgress progress("Filtering the grid...", 3, 300);
  if (input.GetNRow() < 1 || input.GetNCol() < 1 || !input.GetData()) GRD_THROW(-1);
  if (passes <= 0) return true;
  const int rows = output.GetNRow();
  const int cols = output.GetNCol();
  // The output is read at the input's indices.
  if (!output.GetData() || rows != input.GetNRow() || cols != input.GetNCol()) GRD_THROW(-1);

  // A copy sharing the input's nodes keeps them while the output, which may
  // share (or be) the input, is written: the first write copies the block.
  const CGrid source(input);
  // The work grid takes the output's header (blank value, faults, file data)
  // with a node block of its own, so that whichever of the two is written
  // last, the output keeps its own header.
  CGrid work;
  if (passes > 1) {
    work = output;
    work.Allocate(rows, cols);
  }

  // A kernel of ones is a moving average: its interior windows are summed
  // by carrying column sums down and window sums along the rows.
  bool unitAverage = (m_flags & FILTER_LINEAR) != 0;
  for (int kr = 0; unitAverage && kr < m_nRow; ++kr)
    for (int kc = 0; unitAverage && kc < m_nCol; ++kc) unitAverage = Weight(kr, kc) == 1.0;

  const double total = static_cast<double>(passes) * rows;
  const int band = std::max(1, std::min(rows, kBandNodes / std::max(cols, 1)));
  std::vector<double> values(static_cast<size_t>(band) * static_cast<size_t>(cols));
  std::vector<unsigned char> badRow(static_cast<size_t>(band));
  CGrid* target = &output;
  const CGrid* from = &source;

  for (int p = 0; p < passes; ++p) {
    if (passes > 1) {
      char text[96];
      detail::GrdSnprintf(text, sizeof text, "Filtering the grid: pass %d of %d...", p + 1, passes);
      progress.SetText(text);
    }
    CWindowReader reader(m_edgeMethod, m_edgeFill);
    reader.Bind(*from);
    double* out = target->GetWritableData();
    const double targetBlank = target->GetBlankVal();
    for (int first = 0; first < rows; first += band) {
      const int count = std::min(band, rows - first);
      // Every node is computed from the source alone, so the split of the
      // rows between threads changes nothing.
      ForRowRanges(count, [&](int begin, int end) {
        CFilterRowScratch scratch;
        scratch.unitAverage = unitAverage;
        for (int i = begin; i < end; ++i) {
          scratch.badMethod = false;
          FilterRow(*from, first + i, targetBlank, reader, scratch, values.data() + static_cast<size_t>(i) * cols);
          badRow[static_cast<size_t>(i)] = scratch.badMethod;
        }
      });
      for (int i = 0; i < count; ++i) {
        const int r = first + i;
        if (badRow[static_cast<size_t>(i)]) GRD_THROW(-1);
        std::copy(values.data() + static_cast<size_t>(i) * cols, values.data() + static_cast<size_t>(i + 1) * cols,
                  out + static_cast<std::int64_t>(r) * cols);
        if (!progress.SetFraction((static_cast<double>(p) * rows + r + 1) / total)) return false;
      }
    }
    if (p < passes - 1) {
      from = target;
      target = target == &output ? &work : &output;
    }
  }
  if (target == &work) output = work;
  return true;
}

// Convolution filters.

CConvolutionFilter::CConvolutionFilter(int nRow, int nCol, const double* weights)
    : CDigitalFilter(nRow, nCol), m_weights(weights, weights + static_cast<size_t>(m_nRow) * m_nCol) {
  m_flags |= FILTER_LINEAR;
}

CConvolutionFilter::CConvolutionFilter(int nRow, int nCol)
    : CDigitalFilter(nRow, nCol), m_weights(static_cast<size_t>(m_nRow) * m_nCol, 0.0) {
  m_flags |= FILTER_LINEAR;
}

CConvolutionFilter::~CConvolutionFilter() = default;

double CConvolutionFilter::Weight(int row, int col) const {
  if (row < 0 || row >= m_nRow || col < 0 || col >= m_nCol) GRD_THROW(-1);
  return m_weights[static_cast<size_t>(row) * m_nCol + col];
}

bool CConvolutionFilter::Convolve(const CFilterWindow& window, const double* weights, double& out) {
  int count = 0;
  double wsum = 0.0, total = 0.0;
  const size_t n = window.size();
  for (size_t i = 0; i < n; ++i) {
    const double w = weights[i];
    if (window[i].present && w != 0.0) {
      ++count;
      wsum += w;
      total += w * window[i].value;
    }
  }
  if (count == 0) return false;
  out = std::fabs(wsum) > kWeightSumEpsilon ? total / wsum : total;
  return true;
}

bool CConvolutionFilter::Evaluate(CFilterWindow& window, double& out) const {
  return Convolve(window, m_weights.data(), out);
}

void CConvolutionFilter::EvaluateInterior(const double* const* rows, int c0, int c1, double none, double* out) const {
  // The non-zero weights in the order Convolve takes them, and their sum.
  struct Tap {
    const double* row;
    double w;
  };
  thread_local std::vector<Tap> taps;
  taps.clear();
  double wsum = 0.0;
  const int hc = m_nCol / 2;
  for (int kr = 0; kr < m_nRow; ++kr)
    for (int kc = 0; kc < m_nCol; ++kc) {
      const double w = m_weights[static_cast<size_t>(kr) * m_nCol + kc];
      if (w == 0.0) continue;
      wsum += w;
      taps.push_back({rows[kr] + kc - hc, w});
    }
  if (taps.empty()) {
    std::fill(out + c0, out + c1, none);
    return;
  }
  const bool normalise = std::fabs(wsum) > kWeightSumEpsilon;
  // Each node sums its products in the window's order; a block of nodes is
  // summed together so that the sums stay in the first-level cache.
  constexpr int kBlock = 256;
  double acc[kBlock];
  for (int b = c0; b < c1; b += kBlock) {
    const int n = std::min(kBlock, c1 - b);
    std::fill(acc, acc + n, 0.0);
    for (const Tap& t : taps) {
      const double* src = t.row + b;
      const double w = t.w;
      for (int k = 0; k < n; ++k) acc[k] += w * src[k];
    }
    double* o = out + b;
    if (normalise)
      for (int k = 0; k < n; ++k) o[k] = acc[k] / wsum;
    else
      std::copy(acc, acc + n, o);
  }
}

CSizedConvolutionFilter::CSizedConvolutionFilter(int nRow, int nCol) : CConvolutionFilter(nRow, nCol) {
  m_flags |= FILTER_RESIZABLE;
}

void CSizedConvolutionFilter::Resize(int nRow, int nCol) {
  SetSize(nRow, nCol);
  m_weights.assign(static_cast<size_t>(m_nRow) * m_nCol, 0.0);
  GenerateWeights();
}

// Nonlinear filters.

CNonlinearFilter::CNonlinearFilter(int nRow, int nCol) : CDigitalFilter(nRow, nCol) {}

CSizedNonlinearFilter::CSizedNonlinearFilter(int nRow, int nCol) : CNonlinearFilter(nRow, nCol) {
  m_flags |= FILTER_RESIZABLE;
}

void CSizedNonlinearFilter::Resize(int nRow, int nCol) { SetSize(nRow, nCol); }

}  // namespace grd
