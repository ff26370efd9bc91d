// The digital filter model: kernel, edge and blank rules, and Apply.
#include "meshcraft/DigitalFilter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFormat.h"
#include "meshcraft/Grid.h"

namespace grd {
namespace {

constexpr int kMaxKernel = 32767;
constexpr double kWeightSumEpsilon = 2.220446049250313e-16;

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

  // The cell for node (l, m); false when it has no value.
  bool Fetch(int l, int m, double& value) const {
    if (l < 0 || l >= m_rows || m < 0 || m >= m_cols) {
      switch (m_edge) {
        case CDigitalFilter::EDGE_BLANK:
        case CDigitalFilter::EDGE_IGNORE:
          return false;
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
          return true;
        default:
          GRD_THROW(-1);
      }
    }
    value = m_nodes[m + static_cast<std::int64_t>(l) * m_cols];
    return value < m_blank;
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

}  // namespace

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
  CWindowReader reader(m_edgeMethod, m_edgeFill);
  reader.Bind(source);

  CFilterWindow window(static_cast<size_t>(m_nRow) * static_cast<size_t>(m_nCol), CFilterCell{0.0, false});
  // The work grid takes the output's header (blank value, faults, file data)
  // with a node block of its own, so that whichever of the two is written
  // last, the output keeps its own header.
  CGrid work;
  if (passes > 1) {
    work = output;
    work.Allocate(rows, cols);
  }

  const int hr = m_nRow / 2;
  const int hc = m_nCol / 2;
  const bool anyEdge = m_edgeMethod != EDGE_BLANK;
  const bool blanksComputed = m_blankMethod == BLANK_IGNORE_FILL || m_blankMethod == BLANK_FILL_VALUE;
  const double total = static_cast<double>(passes) * rows;
  CGrid* target = &output;

  for (int p = 0; p < passes; ++p) {
    if (passes > 1) {
      char text[96];
      detail::GrdSnprintf(text, sizeof text, "Filtering the grid: pass %d of %d...", p + 1, passes);
      progress.SetText(text);
    }
    double* out = target->GetWritableData();
    const double targetBlank = target->GetBlankVal();
    for (int r = 0; r < rows; ++r) {
      double* outRow = out + static_cast<std::int64_t>(r) * cols;
      const bool rowInside = r >= hr && r <= rows - hr - 1;
      for (int c = 0; c < cols; ++c) {
        const bool computed = (anyEdge || (rowInside && c >= hc && c <= cols - hc - 1)) &&
                              (blanksComputed || reader.Inside(r, c));
        double value = targetBlank;
        if (computed) {
          int counted = 0;
          bool blankedOut = false;
          CFilterCell* cell = window.data();
          for (int l = r - hr; l <= r + hr && !blankedOut; ++l) {
            for (int m = c - hc; m <= c + hc; ++m, ++cell) {
              double v;
              if (reader.Fetch(l, m, v)) {
                cell->value = v;
                cell->present = true;
                ++counted;
                continue;
              }
              switch (m_blankMethod) {
                case BLANK_OUT:
                  blankedOut = true;
                  break;
                case BLANK_IGNORE:
                case BLANK_IGNORE_FILL:
                  cell->present = false;
                  break;
                case BLANK_FILL_VALUE:
                  cell->value = m_blankFill;
                  cell->present = true;
                  ++counted;
                  break;
                default:
                  GRD_THROW(-1);
              }
              if (blankedOut) break;
            }
          }
          double result;
          if (!blankedOut && counted > 0 && Evaluate(window, result)) value = result;
        }
        outRow[c] = value;
      }
      if (!progress.SetFraction((static_cast<double>(p) * rows + r + 1) / total)) return false;
    }
    if (p < passes - 1) {
      reader.Bind(*target);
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
