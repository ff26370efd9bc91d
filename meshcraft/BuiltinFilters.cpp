// The 64 built-in digital filters and their factory CDigitalFilter::New:
// resizable convolutions (kinds 0-4), fixed kernels (5-48), order and moment
// statistics (49-59) and the compass filters (60-63).
#include <algorithm>
#include <cmath>

#include "meshcraft/DigitalFilter.h"
#include "meshcraft/GrdError.h"

namespace grd {
namespace {

constexpr double kMaxDouble = 1.7976931348623157e308;
// In CMomentStatisticsFilter a sum of squares or a mean smaller than this counts as 0, which keeps
// the coefficient of variation from being divided by a vanishing mean.
constexpr double kTiny = 1.1754943508222875e-38;
// Given to nine decimals. Kernels 22 and 23 take weights from it, so adding digits would slightly
// change their results.
constexpr double kRoot2 = 1.414213562;

const CParamProp kPower1 = {"Power", 0.0, 100.0, 0.0};
const CParamProp kPower2 = {"Power", 0.0, 100.0, 0.0};
const CParamProp kCentralWeight = {"Central Weight", -kMaxDouble, kMaxDouble, 0.0};
const CParamProp kAlpha = {"Alpha", 0.0, 100.0, 0.0};
const CParamProp kThreshold = {"Threshold", 0.0, kMaxDouble, 0.0};

// Kinds 0-4: weights generated from the size (default 5 x 5) and parameters.

class CMovingAverageFilter : public CSizedConvolutionFilter {
 public:
  CMovingAverageFilter() : CSizedConvolutionFilter(5, 5) { GenerateWeights(); }
  // The weights do not depend on the position, so a kernel of another size only has to be filled
  // with 1 again.
  void GenerateWeights() override { std::fill(m_weights.begin(), m_weights.end(), 1.0); }
};

// A generated kernel with up to two parameters: the weight of each cell
// follows from its offsets (dr, dc) from the centre (hr, hc).
class CGeneratedFilter : public CSizedConvolutionFilter {
 public:
  // Stores the properties and starting values only. The weights cannot be generated here, because
  // CellWeight is still pure virtual while this constructor runs; each derived class therefore
  // calls GenerateWeights in its own constructor. A null property means that the filter lacks that
  // parameter, and its flag stays unset.
  CGeneratedFilter(const CParamProp* prop1, double p1, const CParamProp* prop2, double p2)
      : CSizedConvolutionFilter(5, 5), m_prop1(prop1), m_prop2(prop2), m_p1(p1), m_p2(p2) {
    if (prop1) m_flags |= FILTER_PARAM1;
    if (prop2) m_flags |= FILTER_PARAM2;
  }
  const CParamProp* Param1Prop() const override { return m_prop1; }
  // Ignored when the filter has no first parameter. Otherwise the kernel is rebuilt at once, since
  // m_weights still holds values computed from the old parameter.
  void Param1(double value) override {
    if (!m_prop1) return;
    m_p1 = value;
    GenerateWeights();
  }
  double Param1() const override { return m_prop1 ? m_p1 : 0.0; }
  const CParamProp* Param2Prop() const override { return m_prop2; }
  void Param2(double value) override {
    if (!m_prop2) return;
    m_p2 = value;
    GenerateWeights();
  }
  double Param2() const override { return m_prop2 ? m_p2 : 0.0; }
  // Integer division places the centre: 5 rows give offsets -2 to 2, an even 4 rows give -2 to 1.
  // Has to run again after a change of size or parameter, or the weights no longer match.
  void GenerateWeights() override {
    const int hr = m_nRow / 2, hc = m_nCol / 2;
    for (int kr = 0; kr < m_nRow; ++kr)
      for (int kc = 0; kc < m_nCol; ++kc)
        m_weights[static_cast<size_t>(kr) * m_nCol + kc] = CellWeight(kr - hr, kc - hc, hr, hc);
  }
  // The half sizes hr and hc let a weight be scaled to the kernel; a formula in absolute cell
  // distances can ignore them.
  virtual double CellWeight(int dr, int dc, int hr, int hc) const = 0;

 protected:
  const CParamProp* m_prop1;
  const CParamProp* m_prop2;
  double m_p1, m_p2;
};

// Iso-weight lines are concentric rectangles.
class CDistanceWeightingFilter : public CGeneratedFilter {
 public:
  CDistanceWeightingFilter() : CGeneratedFilter(&kPower1, 1.0, nullptr, 0.0) { GenerateWeights(); }
  // Adding 1 to the half size keeps both ratios below 1, so the base of the power stays above 0 at
  // the border. In a 5 x 5 kernel with power 1 the rings weigh 1, 2/3 and 1/3; power 0 makes all
  // weights 1.
  double CellWeight(int dr, int dc, int hr, int hc) const override {
    const double r = std::abs(dr) / static_cast<double>(hr + 1);
    const double c = std::abs(dc) / static_cast<double>(hc + 1);
    return std::pow(1.0 - std::max(r, c), m_p1);
  }
};

// Inverse distance to the power; the centre takes the central weight.
class CInverseDistanceFilter : public CGeneratedFilter {
 public:
  CInverseDistanceFilter() : CGeneratedFilter(&kPower2, 1.0, &kCentralWeight, 2.0) { GenerateWeights(); }
  double CellWeight(int dr, int dc, int, int) const override {
    // At the centre the distance is 0, which a negative exponent would turn into infinity.
    if (dr == 0 && dc == 0) return m_p2;
    // Raising the squared distance to half the power saves a square root. Power 1 gives 1 next to
    // the centre and about 0.707 on the diagonal.
    return std::pow(static_cast<double>(dr * dr + dc * dc), -m_p1 / 2.0);
  }
};

// Offsets are divided by the half size, so the fall from centre to edge depends on alpha and not
// on the kernel size. With alpha 4 in a 5 x 5 kernel the centre weighs 1, the middle of an edge
// exp(-4), about 0.018, and a corner exp(-8), about 0.0003.
class CGaussianLowPassFilter : public CGeneratedFilter {
 public:
  CGaussianLowPassFilter() : CGeneratedFilter(&kAlpha, 4.0, nullptr, 0.0) { GenerateWeights(); }
  double CellWeight(int dr, int dc, int hr, int hc) const override {
    // A kernel of one row (or column) has no spread in that direction.
    const double u = hr > 0 ? static_cast<double>(dr) / hr : 0.0;
    const double v = hc > 0 ? static_cast<double>(dc) / hc : 0.0;
    return std::exp(-m_p1 * (u * u + v * v));
  }
};

class CUserDefinedFilter : public CSizedConvolutionFilter {
 public:
  CUserDefinedFilter() : CSizedConvolutionFilter(5, 5) {
    m_flags |= FILTER_SET_WEIGHTS;
    GenerateWeights();
  }
  using CConvolutionFilter::Weight;
  // A cell outside the kernel is an internal error.
  void Weight(int row, int col, double w) override {
    if (row < 0 || row >= m_nRow || col < 0 || col >= m_nCol) GRD_THROW(-1);
    m_weights[static_cast<size_t>(row) * m_nCol + col] = w;
  }
  // Returns to the identity kernel, 1 at the centre and 0 elsewhere, and so discards weights set
  // through Weight.
  void GenerateWeights() override {
    std::fill(m_weights.begin(), m_weights.end(), 0.0);
    m_weights[static_cast<size_t>(m_nRow / 2) * m_nCol + m_nCol / 2] = 1.0;
  }
};

// Kinds 5-48: fixed kernels, kernel row 0 first.

struct FixedKernel {
  // Cells along one side. The array must hold size * size weights, so the two fields have to be
  // changed together.
  int size;
  // Stored row by row and not owned; the arrays have static storage and stay valid for the whole
  // run.
  const double* weights;
};

const double k5[] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
const double k6[] = {1, 0, 1, 0, 1, 0, 1, 0, 1};
const double k7[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const double k8[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
const double k9[] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
const double k10[] = {1, 1, 1, 1, 4, 1, 1, 1, 1};
const double k11[] = {1, 1, 1, 1, 12, 1, 1, 1, 1};
// The weights of kernels 12 to 14 sum to 1, here 9 - 8.
const double k12[] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
const double k13[] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
const double k14[] = {1, -2, 1, -2, 5, -2, 1, -2, 1};
const double k15[] = {0, -1, 0, -1, 20, -1, 0, -1, 0};
// Kernels 16, 17, 31 and 32 subtract a single neighbour from the centre, which makes their weights
// sum to 0.
const double k16[] = {0, 0, 0, 0, 1, 0, -1, 0, 0};
const double k17[] = {0, 0, 0, 0, 1, 0, 0, 0, -1};
const double k18[] = {1, 0, -1, 1, 0, -1, 1, 0, -1};
const double k19[] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
const double k20[] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
const double k21[] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
const double k22[] = {1, 0, -1, kRoot2, 0, -kRoot2, 1, 0, -1};
const double k23[] = {1, kRoot2, 1, 0, 0, 0, -1, -kRoot2, -1};
// The weights of kernels 24 to 27 sum to 0, so their weighted sum over equal values is 0.
const double k24[] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
const double k25[] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
const double k26[] = {1, -2, 1, -2, 4, -2, 1, -2, 1};
const double k27[] = {-1, 0, -1, 0, 4, 0, -1, 0, -1};
// Same weights as kernel 13. Both kinds need an entry, because the table is indexed by kind.
const double k28[] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
const double k29[] = {0,  0,  -1, -1, -1, 0,  0,   //
                      0,  -2, -3, -3, -3, -2, 0,   //
                      -1, -3, 5,  5,  5,  -3, -1,  //
                      -1, -3, 5,  16, 5,  -3, -1,  //
                      -1, -3, 5,  5,  5,  -3, -1,  //
                      0,  -2, -3, -3, -3, -2, 0,   //
                      0,  0,  -1, -1, -1, 0,  0};
const double k30[] = {0,  0,  0,  -1, -1, -1, 0,  0,  0,   //
                      0,  -2, -3, -3, -3, -3, -3, -2, 0,   //
                      0,  -3, -2, -1, -1, -1, -2, -3, 0,   //
                      -1, -3, -1, 9,  9,  9,  -1, -3, -1,  //
                      -1, -3, -1, 9,  19, 9,  -1, -3, -1,  //
                      -1, -3, -1, 9,  9,  9,  -1, -3, -1,  //
                      0,  -3, -2, -1, -1, -1, -2, -3, 0,   //
                      0,  -2, -3, -3, -3, -3, -3, -2, 0,   //
                      0,  0,  0,  -1, -1, -1, 0,  0,  0};
const double k31[] = {0, 0, 0, 0, 1, 0, 0, -1, 0};
const double k32[] = {0, 0, 0, -1, 1, 0, 0, 0, 0};
// Kernels 33 to 40 are one mask in eight positions, each an eighth turn anticlockwise from the one
// before when row 0 is drawn on top. CCompassFilter builds the same eight masks from kPrewittBase,
// which equals kernel 37.
const double k33[] = {-1, 1, 1, -1, -2, 1, -1, 1, 1};
const double k34[] = {1, 1, 1, -1, -2, 1, -1, -1, 1};
const double k35[] = {1, 1, 1, 1, -2, 1, -1, -1, -1};
const double k36[] = {1, 1, 1, 1, -2, -1, 1, -1, -1};
const double k37[] = {1, 1, -1, 1, -2, -1, 1, 1, -1};
const double k38[] = {1, -1, -1, 1, -2, -1, 1, 1, 1};
const double k39[] = {-1, -1, -1, 1, -2, 1, 1, 1, 1};
const double k40[] = {-1, -1, 1, -1, -2, 1, 1, 1, 1};
// Kernels 41 to 48 are again one mask in eight anticlockwise steps, this time with a centre weight
// of 1 and a sum of 1.
const double k41[] = {-1, 0, 1, -1, 1, 1, -1, 0, 1};
const double k42[] = {0, 1, 1, -1, 1, 1, -1, -1, 0};
const double k43[] = {1, 1, 1, 0, 1, 0, -1, -1, -1};
const double k44[] = {1, 1, 0, 1, 1, -1, 0, -1, -1};
const double k45[] = {1, 0, -1, 1, 1, -1, 1, 0, -1};
const double k46[] = {0, -1, -1, 1, 1, -1, 1, 1, 0};
const double k47[] = {-1, -1, -1, 0, 1, 0, 1, 1, 1};
const double k48[] = {-1, -1, 0, -1, 1, 1, 0, 1, 1};

// CDigitalFilter::New reads entry kind - 5, so the order here is the numbering: kind 29 is entry
// 24, the 7 x 7 kernel. An entry inserted in the middle would renumber the kinds after it.
const FixedKernel kFixedKernels[] = {
    {3, k5},  {3, k6},  {3, k7},  {3, k8},  {3, k9},  {3, k10}, {3, k11}, {3, k12}, {3, k13}, {3, k14}, {3, k15},
    {3, k16}, {3, k17}, {3, k18}, {3, k19}, {3, k20}, {3, k21}, {3, k22}, {3, k23}, {3, k24}, {3, k25}, {3, k26},
    {3, k27}, {3, k28}, {7, k29}, {9, k30}, {3, k31}, {3, k32}, {3, k33}, {3, k34}, {3, k35}, {3, k36}, {3, k37},
    {3, k38}, {3, k39}, {3, k40}, {3, k41}, {3, k42}, {3, k43}, {3, k44}, {3, k45}, {3, k46}, {3, k47}, {3, k48}};
// Checks the count only; a changed order would still compile.
static_assert(sizeof kFixedKernels / sizeof kFixedKernels[0] == 44, "kinds 5 to 48");

// Kinds 49-59: statistics of the present cells (default 5 x 5).

// The present values of a window, in a scratch array of the calling thread;
// n receives their count.
double* PresentValues(const CFilterWindow& window, size_t& n) {
  // The array only grows, so entries from n onwards may be left from an earlier window, and
  // callers must go by n. The next call on the same thread overwrites the values returned before.
  thread_local std::vector<double> values;
  if (values.size() < window.size()) values.resize(window.size());
  n = 0;
  for (const CFilterCell& c : window) {
    if (c.present) values[n++] = c.value;
  }
  return values.data();
}

// The value at index k of the n values sorted ascending (a selection).
double SelectValue(double* values, size_t n, size_t k) {
  // Needs k < n. Values are reordered around index k, which is why callers pass the scratch copy
  // and not the window itself.
  std::nth_element(values, values + k, values + n);
  return values[k];
}

// Kinds 49 to 54: minimum, lower quartile, median, upper quartile, maximum and range of the
// present cells. A window with no present cell has no result.
class COrderStatisticsFilter : public CSizedNonlinearFilter {
 public:
  explicit COrderStatisticsFilter(int kind) : CSizedNonlinearFilter(5, 5), m_kind(kind) {}
  bool Evaluate(CFilterWindow& window, double& out) const override {
    size_t n;
    double* v = PresentValues(window, n);
    if (n == 0) return false;
    switch (m_kind) {
      case 50:
        // Quartiles and median pick an existing value and do not interpolate. With 25 values they
        // take the sorted indices 6, 12 and 18; of the four values 1, 2, 3, 4 the median is 3.
        out = SelectValue(v, n, n / 4);
        return true;
      case 51:
        out = SelectValue(v, n, n / 2);
        return true;
      case 52:
        out = SelectValue(v, n, n * 3 / 4);
        return true;
      default:
        break;
    }
    // Kinds 49, 53 and 54 need only the two extremes, found in one pass; 54 is their difference.
    const auto range = std::minmax_element(v, v + n);
    out = m_kind == 49 ? *range.first : (m_kind == 53 ? *range.second : *range.second - *range.first);
    return true;
  }

 private:
  int m_kind;
};

// Kinds 55 to 57: standard deviation, variance and coefficient of variation, with divisor n and
// not n - 1. The values 2, 4, 6 have mean 4 and a sum of squares of 8, hence a variance of about
// 2.67, a deviation of about 1.63 and a coefficient of about 0.41.
class CMomentStatisticsFilter : public CSizedNonlinearFilter {
 public:
  explicit CMomentStatisticsFilter(int kind) : CSizedNonlinearFilter(5, 5), m_kind(kind) {}
  bool Evaluate(CFilterWindow& window, double& out) const override {
    int n = 0;
    double sum = 0.0;
    for (const CFilterCell& c : window) {
      if (c.present) {
        ++n;
        sum += c.value;
      }
    }
    if (n == 0) return false;
    const double mean = sum / n;
    // A second pass is needed because the deviations require the finished mean.
    double ss = 0.0;
    for (const CFilterCell& c : window) {
      if (c.present) ss += (c.value - mean) * (c.value - mean);
    }
    // Equal values, or a single one, give 0 for all three kinds.
    if (ss < kTiny) {
      out = 0.0;
    } else if (m_kind == 55) {
      out = std::sqrt(ss / n);
    } else if (m_kind == 56) {
      out = ss / n;
    } else {
      // The quotient keeps the sign of the mean, so it is negative for a window with a negative
      // mean.
      out = std::fabs(mean) < kTiny ? 0.0 : std::sqrt(ss / n) / mean;  // 57
    }
    return true;
  }

 private:
  int m_kind;
};

// The centre value minus the median of the present cells, the centre among them. A missing centre
// yields the value 0, not a missing result.
class CMedianDifferenceFilter : public CSizedNonlinearFilter {
 public:
  CMedianDifferenceFilter() : CSizedNonlinearFilter(5, 5) {}
  bool Evaluate(CFilterWindow& window, double& out) const override {
    const CFilterCell& centre = window[static_cast<size_t>(m_nRow / 2) * m_nCol + m_nCol / 2];
    if (!centre.present) {
      out = 0.0;
      return true;
    }
    // The centre is present here, so n is at least 1 and the median index is valid without a test.
    size_t n;
    double* v = PresentValues(window, n);
    out = centre.value - SelectValue(v, n, n / 2);
    return true;
  }
};

// Replaces the centre by the mean of its present neighbours when it is missing or differs from
// that mean by more than the threshold. With a neighbour mean of 4 and a threshold of 5, a centre
// of 10 becomes 4, while 9 stays, because its difference only equals the threshold.
class CThresholdAveragingFilter : public CSizedNonlinearFilter {
 public:
  CThresholdAveragingFilter() : CSizedNonlinearFilter(5, 5) { m_flags |= FILTER_PARAM1; }
  const CParamProp* Param1Prop() const override { return &kThreshold; }
  // Nothing has to be rebuilt, since Evaluate reads the threshold directly.
  void Param1(double value) override { m_threshold = value; }
  double Param1() const override { return m_threshold; }
  bool Evaluate(CFilterWindow& window, double& out) const override {
    const size_t centreIndex = static_cast<size_t>(m_nRow / 2) * m_nCol + m_nCol / 2;
    int m = 0;
    double sum = 0.0;
    for (size_t i = 0; i < window.size(); ++i) {
      if (i != centreIndex && window[i].present) {
        ++m;
        sum += window[i].value;
      }
    }
    const CFilterCell& centre = window[centreIndex];
    // Without neighbours there is no mean to form: a present centre is kept, and an empty window
    // has no result.
    if (m == 0) {
      if (!centre.present) return false;
      out = centre.value;
      return true;
    }
    const double mean = sum / m;
    out = !centre.present || std::fabs(mean - centre.value) > m_threshold ? mean : centre.value;
    return true;
  }

 private:
  double m_threshold = 0.0;
};

// Kinds 60-63: the strongest of eight directional 3 x 3 masks.

const double kPrewittBase[] = {1, 1, -1, 1, -2, -1, 1, 1, -1};
const double kKirschBase[] = {5, -3, -3, 5, 0, -3, 5, -3, -3};
const double kRobinson3Base[] = {1, 0, -1, 1, 0, -1, 1, 0, -1};
const double kRobinson5Base[] = {1, 0, -1, 2, 0, -2, 1, 0, -1};

class CCompassFilter : public CNonlinearFilter {
 public:
  explicit CCompassFilter(const double* base) : CNonlinearFilter(3, 3) {
    // The border cells in ring order: top-left, top, top-right, right,
    // bottom-right, bottom, bottom-left, left.
    static const int ring[8] = {0, 1, 2, 5, 8, 7, 6, 3};
    // Step d moves each border weight d places clockwise: d = 2 takes the top-left weight to the
    // top-right, a quarter turn. Step 0 reproduces the base, and the centre weight stays in place.
    for (int d = 0; d < 8; ++d) {
      double* mask = m_masks[d];
      mask[4] = base[4];
      for (int i = 0; i < 8; ++i) mask[ring[(i + d) % 8]] = base[ring[i]];
    }
  }
  // The signed response of the strongest mask (the earlier of equally strong
  // ones). A window on which every mask gives 0 (a flat area) has the
  // response 0; only a window without any usable cell has no value.
  bool Evaluate(CFilterWindow& window, double& out) const override {
    bool any = false;
    out = 0.0;
    for (const auto& mask : m_masks) {
      double value;
      if (!CConvolutionFilter::Convolve(window, mask, value)) continue;
      any = true;
      if (std::fabs(out) < std::fabs(value)) out = value;
    }
    return any;
  }

 private:
  double m_masks[8][9];
};

}  // namespace

// Kinds outside 0 to 63 throw. The filter is created with new and passes to the caller, who has to
// delete it. The switch takes the kinds with a class or base mask of their own; the range tests
// after it rely on those being gone.
CDigitalFilter* CDigitalFilter::New(int kind) {
  if (kind < 0 || kind > 63) GRD_THROW(-1);
  switch (kind) {
    case 0:
      return new CMovingAverageFilter;
    case 1:
      return new CDistanceWeightingFilter;
    case 2:
      return new CInverseDistanceFilter;
    case 3:
      return new CGaussianLowPassFilter;
    case 4:
      return new CUserDefinedFilter;
    case 58:
      return new CMedianDifferenceFilter;
    case 59:
      return new CThresholdAveragingFilter;
    case 60:
      return new CCompassFilter(kPrewittBase);
    case 61:
      return new CCompassFilter(kKirschBase);
    case 62:
      return new CCompassFilter(kRobinson3Base);
    case 63:
      return new CCompassFilter(kRobinson5Base);
    default:
      break;
  }
  // Kinds 5 to 57 are left at this point, so the table index runs from 0 to 43.
  if (kind <= 48) {
    const FixedKernel& k = kFixedKernels[kind - 5];
    return new CConvolutionFilter(k.size, k.size, k.weights);
  }
  if (kind <= 54) return new COrderStatisticsFilter(kind);
  // Only 55 to 57 arrive here, and the class treats a kind other than 55 and 56 as 57.
  return new CMomentStatisticsFilter(kind);
}

}  // namespace grd
