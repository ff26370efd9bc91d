/*
 * Interpolates scattered data by giving each datum a local surface, up to quadratic, that passes
 * through it, then averaging those surfaces with weights that fall to zero at a finite distance.
 * For each datum, two neighbour searches supply the lists from which its surface and its reach are
 * built. Gridding visits each datum once and adds its weighted values to the nodes it can reach,
 * dividing by the summed weights at the end. Cross-validation repeats the building for each tested
 * point with the left-out data removed. Arguments must be checked and the searches initialised
 * before the first fit.
 */
#include "meshcraft/ModifiedShepard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "meshcraft/DataStats.h"
#include "meshcraft/DenseMatrix.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"
#include "meshcraft/Solvers.h"
#include "meshcraft/WorkArrays.h"

namespace grd {
namespace {

constexpr double kEpsilon = GRD_TINY2;  // exp(-353.446811774586)
constexpr double kInverseEpsilon = 1 / GRD_TINY2;

// The weight of a fit member at distance d from the datum.
double FitWeight(double d, double rq) { return d <= kEpsilon ? kInverseEpsilon : (rq - d) / (d * rq); }

// Fits the first `columns` coefficients after c0 (u, v, u v, u^2, v^2) by
// weighted least squares over the members; false (c untouched) when the
// solver fails. The quadratic fit (5 columns) holds every member within rq;
// the linear one gives the members at or beyond rq no weight.
bool FitPart(const CDatum& datum, const std::vector<CDatum>& members, const CAnisotropy& metric, double rq,
             int columns, double* c) {
  const int n = static_cast<int>(members.size());
  CMatrix A(n, columns);
  CVector x(columns), b(n);
  // Only differences from the datum enter, so there is no constant column and the fitted surface
  // keeps the datum's own value. The datum's own row is all zeros, whatever its weight, and so
  // constrains nothing.
  for (int i = 0; i < n; ++i) {
    const CDatum& d = members[static_cast<size_t>(i)];
    const RPoint uv = metric.Transform(RPoint(d.X() - datum.X(), d.Y() - datum.Y()));
    const double di = std::sqrt(uv.x * uv.x + uv.y * uv.y);
    // Beyond rq the weight formula turns negative. Build takes rq from the same member list, so a
    // quadratic fit should never get here.
    if (columns == 5 && di > rq) GRD_FRAME_CHECK(false);
    const double w = (columns < 5 && di >= rq) ? 0 : FitWeight(di, rq);
    const double terms[5] = {uv.x, uv.y, uv.x * uv.y, uv.x * uv.x, uv.y * uv.y};
    // Both sides of the row are scaled by w, so the solver minimises squared residuals times w
    // squared.
    for (int k = 0; k < columns; ++k) A(i, k) = w * terms[k];
    b(i) = (d.Z() - datum.Z()) * w;
  }
  if (!SolveLeastSquaresQR(A, x, b)) return false;
  for (int k = 0; k < columns; ++k) c[k] = x(k);
  return true;
}

}  // namespace

CShepardParameters::CShepardParameters(double smoothing, double angle, double range1, double range2)
    : m_Smoothing(smoothing), m_Anisotropy(angle, range1, range2) {
  // D^2 = a dx^2 + b dx dy + c dy^2.
  const double a = m_Anisotropy.SquaredLength(1, 0), c = m_Anisotropy.SquaredLength(0, 1);
  // The two squared lengths are a + b + c and a - b + c, so half their difference isolates the
  // cross term b.
  const double b = 0.5 * (m_Anisotropy.SquaredLength(1, 1) - m_Anisotropy.SquaredLength(1, -1));
  const double det = 4 * a * c - b * b;
  // A degenerate ellipse has no finite bounding box, and the divisions below would overflow.
  if (std::fabs(det) < DBL_MIN) GRD_FRAME_CHECK(false);
  // Full width and height of the box around the ellipse D = 1, to be multiplied by a radius. With
  // a = c = 1 and b = 0, det is 4 and both factors are 2, the diameter of the unit circle.
  m_FX = 4 * std::sqrt(c / det);
  m_FY = 4 * std::sqrt(a / det);
}

void CNodalFunction::Build(const CDatum& datum, const std::vector<CDatum>& quadratic,
                           const std::vector<CDatum>& weighting, const CShepardParameters& run) {
  const CAnisotropy& metric = run.Anisotropy();
  m_X = datum.X();
  m_Y = datum.Y();
  // The object is reused from datum to datum, so old coefficients must go; those that no fit sets
  // stay zero.
  for (double& c : m_C) c = 0;
  m_C[0] = datum.Z();

  double farthest = 0;
  for (const CDatum& d : weighting) farthest = std::fmax(farthest, metric.Length(d.X() - m_X, d.Y() - m_Y));
  // The smoothing is added here because Weight adds it to its distance too; the farthest weighting
  // member therefore lies right where the weight reaches zero.
  m_Rw = run.Smoothing() + std::fmax(farthest, kEpsilon);
  farthest = 0;
  for (const CDatum& d : quadratic) farthest = std::fmax(farthest, metric.Length(d.X() - m_X, d.Y() - m_Y));
  // The one per cent margin keeps a small positive weight for the farthest member: at distance 10,
  // rq is 10.1 and the weight is 0.1 / 101.
  const double rq = std::fmax(1.01 * farthest, kEpsilon);

  const int n = static_cast<int>(quadratic.size());
  // The list normally includes the datum, whose row is empty, so six members give five equations
  // for five coefficients, and three give two for the plane. A failed quadratic fit falls back to
  // the plane; if that fails too, the surface is the constant datum value.
  if (n >= 6 && FitPart(datum, quadratic, metric, rq, 5, m_C + 1)) return;
  if (n >= 3) FitPart(datum, quadratic, metric, rq, 2, m_C + 1);
}

double CNodalFunction::Value(double x, double y, const CShepardParameters& run) const {
  const RPoint uv = run.Anisotropy().Transform(RPoint(x - m_X, y - m_Y));
  const double u = uv.x, v = uv.y;
  return m_C[0] + m_C[1] * u + m_C[2] * v + m_C[3] * u * v + m_C[4] * u * u + m_C[5] * v * v;
}

double CNodalFunction::Weight(double x, double y, const CShepardParameters& run) const {
  const double a = run.Anisotropy().Length(x - m_X, y - m_Y) + run.Smoothing();
  // This test also keeps t from going negative, which squaring would turn into a growing weight
  // far away.
  if (a >= m_Rw) return 0;
  if (a <= kEpsilon) return kInverseEpsilon;
  // With m_Rw = 10, a = 5 gives t = 0.1 and weight 0.01, while a = 2 gives t = 0.4 and weight
  // 0.16.
  const double t = (m_Rw - a) / (a * m_Rw);
  return t * t;
}

namespace {

void CheckArguments(const CData& data, double smoothing, int quadraticNeighbors, int weightingNeighbors,
                    double angle, double range1, double range2) {
  CheckData(data, 3, __FILE__);
  // Conditions are written as what must hold, so a NaN fails them.
  GRD_FRAME_CHECK(smoothing >= 0 && smoothing <= FLT_MAX);
  GRD_FRAME_CHECK(quadraticNeighbors > 0 && quadraticNeighbors < 32767);
  GRD_FRAME_CHECK(weightingNeighbors > 0 && weightingNeighbors < 32767);
  CheckAngle(angle, __FILE__);
  GRD_FRAME_CHECK(range1 >= FLT_MIN);
  GRD_FRAME_CHECK(range2 >= FLT_MIN);
}

// The two nearest-neighbour searches of a run. Each works on its own copy of
// the data, since building a search reorders the list it searches.
class CShepardSearches {
 public:
  // One extra neighbour is requested because each search is centred on a datum, which finds itself
  // at distance zero.
  CShepardSearches(const CData& data, int quadraticNeighbors, int weightingNeighbors, double angle, double range1,
                   double range2)
      : m_QuadraticData(data),
        m_WeightingData(data),
        m_Quadratic(CSearch(1, angle, range1, range2, 1, quadraticNeighbors + 1, 1, 1, quadraticNeighbors + 1),
                    m_QuadraticData),
        m_Weighting(CSearch(1, angle, range1, range2, 1, weightingNeighbors + 1, 1, 1, weightingNeighbors + 1),
                    m_WeightingData) {}

  bool Initialize() {
    const FaultPolylines none;
    const CBreakLines noLines;
    return m_Quadratic.Initialize(none, noLines) && m_Weighting.Initialize(none, noLines);
  }
  // Both lists at the datum's location; a failed search leaves its list empty.
  void At(const CDatum& d, std::vector<CDatum>& quadratic, std::vector<CDatum>& weighting) {
    const RPoint p(d.X(), d.Y());
    quadratic.clear();
    weighting.clear();
    m_Quadratic.Search(p, quadratic);
    m_Weighting.Search(p, weighting);
  }

 private:
  // The copies must stay declared before the engines, since members are initialised in declaration
  // order and the engines are constructed from them.
  CData m_QuadraticData, m_WeightingData;
  CSearchEngine m_Quadratic, m_Weighting;
};

// First and last node index within half of `extent` of c; last < first when none.
void NodeRange(double c, double extent, double origin, double spacing, int n, int& first, int& last) {
  const double lo = std::ceil((c - 0.5 * extent - origin) / spacing);
  const double hi = std::floor((c + 0.5 * extent - origin) / spacing);
  // Clamping happens before the cast because converting an out-of-range double to int is
  // undefined. With c = 5, extent 4, origin 0 and spacing 1, the range is 3 to 7; a box wholly
  // left of the grid gives 0 to -1, and one wholly right gives n to n - 1.
  first = lo < 0 ? 0 : (lo > n ? n : static_cast<int>(lo));
  last = hi > n - 1 ? n - 1 : (hi < -1 ? -1 : static_cast<int>(hi));
}

}  // namespace

bool ModifiedShepard_Grid(CGrid& grid, CData& data, double smoothing, int quadraticNeighbors,
                          int weightingNeighbors, double angle, double range1, double range2) {
  CheckGridGeometry(grid, 1, __FILE__);
  CheckArguments(data, smoothing, quadraticNeighbors, weightingNeighbors, angle, range1, range2);
  if (!CheckGridSpacing(grid)) return false;
  CShepardSearches searches(data, quadraticNeighbors, weightingNeighbors, angle, range1, range2);
  if (!searches.Initialize()) return false;
  const CShepardParameters run(smoothing, angle, range1, range2);

  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  const double xMin = grid.GetXMin(), yMin = grid.GetYMin();
  const double dx = (grid.GetXMax() - xMin) / (nCol - 1), dy = (grid.GetYMax() - yMin) / (nRow - 1);
  CDoubleArray2D sum(nRow, nCol), weights(nRow, nCol);

  CGrdProgress progress("Gridding using modified Shepard's method: computing local shape functions...", 3, 300);
  progress.Restart();
  const std::vector<CDatum>& list = data.Active();
  const int n = static_cast<int>(list.size());
  std::vector<CDatum> quadratic, weighting;
  CNodalFunction f;
  for (int k = 0; k < n; ++k) {
    const CDatum& d = list[static_cast<size_t>(k)];
    searches.At(d, quadratic, weighting);
    f.Build(d, quadratic, weighting, run);
    int c0, c1, r0, r1;
    NodeRange(d.X(), run.BoxWidthFactor() * f.RadiusOfInfluence(), xMin, dx, nCol, c0, c1);
    NodeRange(d.Y(), run.BoxHeightFactor() * f.RadiusOfInfluence(), yMin, dy, nRow, r0, r1);
    // The box encloses the ellipse of influence, so nodes near its corners can still have zero
    // weight and are skipped.
    for (int i = r0; i <= r1; ++i)
      for (int j = c0; j <= c1; ++j) {
        const double x = nodes.X(j), y = nodes.Y(i);
        const double w = f.Weight(x, y, run);
        if (!(w > 0)) continue;
        *sum.At(i, j) += w * f.Value(x, y, run);
        *weights.At(i, j) += w;
      }
    // Stopping here leaves the grid's nodes unwritten, since they are set only after the last
    // datum.
    if (!progress.SetProgress(k, n)) return false;
  }
  const double blank = grid.GetBlankVal();
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) {
      const double w = *weights.At(i, j);
      // Nodes that no datum reaches have zero total weight and are blanked instead of divided.
      grid.SetNode(i, j, w > GRD_TINY ? *sum.At(i, j) / w : blank);
    }
  return true;
}

bool ModifiedShepard_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double smoothing,
                                     int quadraticNeighbors, int weightingNeighbors, double angle, double range1,
                                     double range2) {
  GRD_FRAME_CHECK(rules.IsValid());
  CheckArguments(data, smoothing, quadraticNeighbors, weightingNeighbors, angle, range1, range2);
  if (!SelectValidationPoints(results, data, rules)) return false;
  CShepardSearches searches(data, quadraticNeighbors, weightingNeighbors, angle, range1, range2);
  if (!searches.Initialize()) return false;
  const CShepardParameters run(smoothing, angle, range1, range2);
  CGrdProgress progress("Cross-validation using modified Shepard's method...", 3, 300);
  progress.Restart();

  const std::vector<CDatum>& list = data.Active();
  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  std::vector<CDatum> quadratic, weighting;
  CNodalFunction f;
  for (int k = 0; k < count; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    double sum = 0, weights = 0;
    int used = 0;
    for (const CDatum& d : list) {
      // A left-out datum contributes no surface of its own, and the removals below keep it from
      // shaping its neighbours' surfaces.
      if (IsLeftOut(d, r, rules)) continue;
      searches.At(d, quadratic, weighting);
      // Removed members are not replaced, so a list can shrink below a fit's minimum: six found
      // and one removed leaves five, which gets the plane. The weighting radius can shrink
      // likewise.
      RemoveLeftOut(quadratic, r, rules);
      RemoveLeftOut(weighting, r, rules);
      f.Build(d, quadratic, weighting, run);
      const double w = f.Weight(r.X(), r.Y(), run);
      if (!(w > 0)) continue;
      sum += w * f.Value(r.X(), r.Y(), run);
      weights += w;
      ++used;
    }
    if (weights > GRD_TINY) {
      r.E(sum / weights);
      // The residual is estimate minus observed value, so the estimate must be stored first.
      r.R(r.E() - r.Z());
      r.N(used);
    } else {
      // No remaining datum reaches this point, so there is no estimate to compare.
      r.Deactivate(-4);
    }
    // Unlike gridding, stopping here leaves the points already handled with their results stored.
    if (!progress.SetProgress(k, count)) return false;
  }
  return true;
}

}  // namespace grd
