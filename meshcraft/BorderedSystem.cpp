/*
 * Builds, solves and evaluates bordered kernel-plus-polynomial systems for gridding and
 * cross-validation. A system is filled by SetTerms or Build, solved for its weights w and
 * coefficients c, and only then evaluated, with the data in the order in which they filled it. The
 * iterative solver comes first and a pseudo-inverse takes over when it fails; SolveDenseOrReport
 * puts an LU factorisation ahead of both. FillGridFromSystem evaluates one solved system at the
 * grid's nodes, while FillGridBySearch solves one per neighbourhood and carries matrix elements
 * and weights over from an earlier one. The two cross-validations turn estimates into residuals.
 */
#include "meshcraft/BorderedSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "meshcraft/GridFrame.h"
#include "meshcraft/Solvers.h"

namespace grd {

// --- drift frame ------------------------------------------------------------------

void CDriftFrame::Fit(double xMin, double xMax, double yMin, double yMax) {
  m_X0 = 0.5 * (xMin + xMax);
  m_Y0 = 0.5 * (yMin + yMax);
  // The larger side scales both axes, so u and v stay within -1..1 over the fitted box: a box of
  // 10 by 4 gives L = 5 and v within -0.4..0.4. The fallback to 1 avoids a division by zero.
  const double half = 0.5 * std::max(xMax - xMin, yMax - yMin);
  m_L = half > DBL_MIN ? half : 1;
}

void CDriftFrame::Fit(const std::vector<CDatum>& data) {
  if (data.empty()) return Fit(0, 0, 0, 0);
  double xMin = data[0].X(), xMax = xMin, yMin = data[0].Y(), yMax = yMin;
  for (const CDatum& d : data) {
    xMin = std::min(xMin, d.X());
    xMax = std::max(xMax, d.X());
    yMin = std::min(yMin, d.Y());
    yMax = std::max(yMax, d.Y());
  }
  Fit(xMin, xMax, yMin, yMax);
}

void CDriftFrame::Terms(double x, double y, int m, double* f) const {
  const double u = (x - m_X0) / m_L, v = (y - m_Y0) / m_L;
  // The terms are ordered by degree, so the constant, linear and quadratic models are prefixes of
  // one list. m must not exceed 6, and f needs room for m values.
  const double all[6] = {1, u, v, u * u, u * v, v * v};
  for (int k = 0; k < m; ++k) f[k] = all[k];
}

void CDriftFrame::CellTerms(double x, double y, double w, double h, int m, double* f) const {
  Terms(x, y, m, f);
  if (m < 6) return;
  // The mean of u * u over a cell of scaled width a is its centre value plus a * a / 12; the means
  // of u, v and u * v equal their centre values, so only terms 3 and 5 change.
  const double a = w / m_L, b = h / m_L;
  f[3] += a * a / 12;
  f[5] += b * b / 12;
}

double CDriftFrame::Value(const CVector& c, double x, double y, const RRect* cell) const {
  const int m = c.nRows;
  double f[6];
  Terms(x, y, m, f);
  double value = c(0);
  for (int k = 1; k < m; ++k) value += c(k) * f[k];
  if (cell && m >= 6) {
    const double a = cell->Width() / m_L, b = cell->Height() / m_L;
    value += c(5) * (b * b / 12) + c(3) * (a * a / 12);
  }
  return value;
}

// --- one system ----------------------------------------------------------------------

void CDualSystem::SetTerms(const std::vector<CDatum>& data, int m) {
  const int n = static_cast<int>(data.size());
  frame.Fit(data);
  P.Resize(m, n);
  z.Resize(n);
  c.Resize(m);
  double f[6];
  for (int j = 0; j < n; ++j) {
    const CDatum& d = data[static_cast<size_t>(j)];
    frame.Terms(d.X(), d.Y(), m, f);
    for (int k = 0; k < m; ++k) P(k, j) = f[k];
    z(j) = d.Z();
  }
}

void CDualSystem::Build(const std::vector<CDatum>& data, const CDualKernel& kernel, double diagonal) {
  const int n = static_cast<int>(data.size());
  A.Resize(n, n);
  for (int i = 0; i < n; ++i) {
    A(i, i) = diagonal;
    for (int j = i + 1; j < n; ++j)
      A(i, j) = A(j, i) = kernel.Pair(data[static_cast<size_t>(i)], data[static_cast<size_t>(j)]);
  }
  // SetTerms fills z, so it has to run before z is copied into w as the solver's starting guess.
  SetTerms(data, kernel.Terms());
  w = z;
}

bool CDualSystem::Solve(CGrdProgress* progress) {
  if (SolveProjectedCG(A, P, z, w, c, progress)) return true;
  return SolveBorderedPseudoInverse(A, P, z, w, c, progress);
}

double CDualSystem::Estimate(const std::vector<CDatum>& data, const CDualKernel& kernel, const RPoint& p,
                             const RRect* cell) const {
  double e = frame.Value(c, p.x, p.y, cell);
  const int n = Size();
  // w(j) belongs to the datum in position j, so data must be the same list, in the same order,
  // that filled the system.
  for (int j = 0; j < n; ++j) {
    const CDatum& d = data[static_cast<size_t>(j)];
    e += w(j) * (cell ? kernel.Cell(d, *cell) : kernel.Point(d, p));
  }
  return e;
}

DualSolveOutcome SolveWithFallback(CDualSystem& s, CGrdProgress& progress, CGrdProgress* solverProgress) {
  if (SolveProjectedCG(s.A, s.P, s.z, s.w, s.c, solverProgress)) return DUAL_SOLVED;
  // Asked between the solvers, so that a cancelled first solve does not start the second one.
  if (!progress.Continue()) return DUAL_CANCELLED;
  if (SolveBorderedPseudoInverse(s.A, s.P, s.z, s.w, s.c, solverProgress)) return DUAL_SOLVED;
  return progress.Continue() ? DUAL_SINGULAR : DUAL_CANCELLED;
}

bool SolveDenseOrReport(CDualSystem& s, CGrdProgress& progress, CGrdProgress* solverProgress, int singularId) {
  if (SolveBorderedLU(s.A, s.P, s.z, s.w, s.c)) return true;
  // The factorisation was handed w as its output, so the starting guess is set again before the
  // iterative solver uses it.
  s.w = s.z;
  return SolveOrReport(s, progress, solverProgress, singularId);
}

bool SolveOrReport(CDualSystem& s, CGrdProgress& progress, CGrdProgress* solverProgress, int singularId) {
  switch (SolveWithFallback(s, progress, solverProgress)) {
    case DUAL_SOLVED: return true;
    case DUAL_CANCELLED: return false;
    default: return GRD_REPORT(singularId);
  }
}

namespace {

// NaN fails both comparisons, so it is refused along with the infinities, and callers store the
// blank value instead.
bool IsStorable(double e) { return -DBL_MAX < e && e < DBL_MAX; }

// N columns span N - 1 intervals: 5 columns over 0..100 are 25 apart. The grid needs at least two
// columns, and two rows for the height.
double CellWidth(const CGrid& g) { return (g.GetXMax() - g.GetXMin()) / (g.GetNCol() - 1); }
double CellHeight(const CGrid& g) { return (g.GetYMax() - g.GetYMin()) / (g.GetNRow() - 1); }

}  // namespace

// --- the all-data grid ------------------------------------------------------------

bool FillGridFromSystem(CGrid& grid, const std::vector<CDatum>& data, const CDualSystem& system,
                        const CDualKernel& kernel, bool block, CGrdProgress& progress) {
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  const double dx = CellWidth(grid), dy = CellHeight(grid), blank = grid.GetBlankVal();
  // Rows are estimated in chunks of about 64k nodes, then written in order.
  const int chunk = std::max(1, std::min(nRow, 65536 / std::max(nCol, 1)));
  // With 1000 columns a chunk is 65 rows; a grid wider than 65536 columns still gets one row at a
  // time.
  std::vector<double> values(static_cast<size_t>(chunk) * static_cast<size_t>(nCol));
  for (int first = 0; first < nRow; first += chunk) {
    const int rows = std::min(chunk, nRow - first);
    // The workers write only to their own rows of values; the grid and the progress are touched
    // only by the loop after this call.
    ForRowRanges(rows, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        double* e = values.data() + static_cast<size_t>(i) * nCol;
        if (!block) {
          // The polynomial first, then the data terms in order, for a
          // whole row at once.
          const double y = nodes.Y(first + i);
          for (int j = 0; j < nCol; ++j) e[j] = system.frame.Value(system.c, nodes.X(j), y, nullptr);
          // When the kernel has no row form, e still holds the bare polynomial; the loop below
          // assigns full estimates over it instead of adding to it.
          if (kernel.AddPointRow(data, system.w, nodes.XData(), nCol, y, e)) continue;
        }
        for (int j = 0; j < nCol; ++j) {
          const RPoint p(nodes.X(j), nodes.Y(first + i));
          const RRect cell = RRect::Centred(p, dx, dy);
          e[j] = system.Estimate(data, kernel, p, block ? &cell : nullptr);
        }
      }
    });
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < nCol; ++j) {
        const double e = values[static_cast<size_t>(i) * nCol + j];
        const int r = first + i;
        grid.SetNode(r, j, IsStorable(e) ? e : blank);
        if (!progress.SetProgress(r * nCol + j, nRow * nCol)) return false;
      }
  }
  return true;
}

// --- the search grid -----------------------------------------------------------------

bool FillGridBySearch(CGrid& grid, CSearchEngine& engine, const CDualKernel& kernel, double diagonal, bool block,
                      CGrdProgress& progress, CSearchGridObserver* observer) {
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  const double dx = CellWidth(grid), dy = CellHeight(grid), blank = grid.GetBlankVal();
  const double total = static_cast<double>(nRow) * nCol;
  const int m = kernel.Terms();

  // Two systems and lists take turns, so the previous matrix and weights can still be read while
  // the new ones are filled.
  CDualSystem systems[2];
  std::vector<CDatum> lists[2];
  int previous = -1;  // index of the previous neighbourhood, -1 before the first
  std::vector<CDatum> found;
  std::vector<int> was;  // previous position of each new neighbour, or -1

  for (int r = 0; r < nRow; ++r)
    for (int t = 0; t < nCol; ++t) {
      // Odd rows run from right to left, so consecutive nodes are next to each other and tend to
      // share neighbours. With 4 columns, row 1 starts at k = 3.
      const int k = (r % 2 == 0) ? t : nCol - 1 - t;
      const RPoint p(nodes.X(k), nodes.Y(r));
      // A node without a neighbourhood leaves previous alone, so the next successful search still
      // reuses the last system that was built.
      if (!engine.Search(p, found)) {
        grid.SetNode(r, k, blank);
        if (observer) observer->Node(r, k, false, nullptr, nullptr);
        continue;
      }
      const int cur = previous == 0 ? 1 : 0;
      std::vector<CDatum>& list = lists[cur];
      list = found;
      std::sort(list.begin(), list.end(), [](const CDatum& a, const CDatum& b) { return a.ID() < b.ID(); });
      const int n = static_cast<int>(list.size());

      // Pair each new neighbour with the previous one of the same ID.
      was.assign(static_cast<size_t>(n), -1);
      if (previous >= 0) {
        const std::vector<CDatum>& old = lists[previous];
        size_t a = 0;
        // Both lists are in ID order, so a only moves forward and one pass pairs them: old IDs 2,
        // 5, 9 and new IDs 5, 7, 9 give was = 1, -1, 2.
        for (int j = 0; j < n; ++j) {
          const int id = list[static_cast<size_t>(j)].ID();
          while (a < old.size() && old[a].ID() < id) ++a;
          if (a < old.size() && old[a].ID() == id) was[static_cast<size_t>(j)] = static_cast<int>(a);
        }
      }

      CDualSystem& s = systems[cur];
      const CDualSystem* before = previous >= 0 ? &systems[previous] : nullptr;
      s.A.Resize(n, n);
      for (int i = 0; i < n; ++i) {
        s.A(i, i) = diagonal;
        const int pi = was[static_cast<size_t>(i)];
        for (int j = 0; j < i; ++j) {
          const int pj = was[static_cast<size_t>(j)];
          // An element depends only on its two data, so it can be copied when both were in the
          // previous list. before is not null here, because was holds a position only when there
          // is a previous system.
          const double a = (pi >= 0 && pj >= 0) ? before->A(pi, pj)
                                                : kernel.Pair(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
          s.A(i, j) = s.A(j, i) = a;
        }
      }
      // P cannot be carried over like A: the frame is fitted to the new list, which changes the
      // polynomial terms of the data that stayed as well.
      s.SetTerms(list, m);
      s.w.Resize(n);
      for (int j = 0; j < n; ++j) {
        const int pj = was[static_cast<size_t>(j)];
        // Data that stayed start from their previous weight, and new ones from their z, which
        // SetTerms has just filled.
        s.w(j) = pj >= 0 ? before->w(pj) : s.z(j);
      }
      const bool solved = s.Solve(nullptr);
      // Set before the test of solved, so even a failed system passes its matrix and weights on to
      // the next node.
      previous = cur;
      if (!solved) {
        grid.SetNode(r, k, blank);
        if (observer) observer->Node(r, k, false, nullptr, nullptr);
        continue;
      }
      const RRect cell = RRect::Centred(p, dx, dy);
      const double e = s.Estimate(list, kernel, p, block ? &cell : nullptr);
      const bool stored = IsStorable(e);
      grid.SetNode(r, k, stored ? e : blank);
      if (observer) observer->Node(r, k, stored, &list, &s);
      // g counts by t, the step along the walk, and not by the column k, so the reported fraction
      // keeps rising on the reversed rows too.
      const double g = (static_cast<double>(r) * nCol + t) / total;
      if (!progress.SetFraction(SearchGridFraction(g))) return false;
    }
  return true;
}

// --- cross-validation --------------------------------------------------------------

bool CrossValidateHoldOut(CResults& results, const std::vector<CDatum>& data, const CDualKernel& kernel,
                          double diagonal, CGrdProgress& progress, int singularId) {
  const int n = static_cast<int>(data.size());
  // data must not be empty, since datum 0 is taken out before the first solve.
  const int slots = n - 1;
  const int m = kernel.Terms();
  // Slot s holds datum s + 1; datum 0 starts held out.
  const std::vector<CDatum> slotData(data.begin() + 1, data.end());
  CDualSystem s;
  s.Build(slotData, kernel, diagonal);
  // One frame for all data, so that a datum's terms do not depend on its slot.
  s.frame.Fit(data);
  double f[6];
  // Build filled P in a frame fitted to the slot data alone, so the terms are written again in the
  // common frame.
  for (int j = 0; j < slots; ++j) {
    s.frame.Terms(slotData[static_cast<size_t>(j)].X(), slotData[static_cast<size_t>(j)].Y(), m, f);
    for (int k = 0; k < m; ++k) s.P(k, j) = f[k];
  }
  // Element i is the kernel between the held-out datum and the one in slot i; the swaps below keep
  // this true.
  std::vector<double> heldColumn(static_cast<size_t>(slots));
  for (int i = 0; i < slots; ++i) heldColumn[static_cast<size_t>(i)] = kernel.Pair(data[0], slotData[static_cast<size_t>(i)]);
  double heldTerms[6];
  s.frame.Terms(data[0].X(), data[0].Y(), m, heldTerms);
  double heldZ = data[0].Z();
  std::vector<int> slotOf(static_cast<size_t>(n)), datumIn(static_cast<size_t>(slots));
  slotOf[0] = -1;
  for (int i = 1; i < n; ++i) {
    slotOf[static_cast<size_t>(i)] = i - 1;
    datumIn[static_cast<size_t>(i - 1)] = i;
  }
  int held = 0;

  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  for (int k = 0; k < count; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    const int d = r.Index();
    // Only one row and column change per result, instead of the whole matrix. With datum 0 held
    // out and d = 3, slot 2 takes datum 0, and datum 3 becomes the held-out one.
    if (d != held && d >= 0 && d < n) {
      const int q = slotOf[static_cast<size_t>(d)];
      for (int i = 0; i < slots; ++i) {
        // The diagonal is the same for all data and stays. heldColumn at q also stays: it pairs
        // the outgoing datum with the incoming one, and the kernel is symmetric.
        if (i == q) continue;
        std::swap(s.A(q, i), heldColumn[static_cast<size_t>(i)]);
        s.A(i, q) = s.A(q, i);
      }
      for (int t = 0; t < m; ++t) std::swap(s.P(t, q), heldTerms[t]);
      std::swap(s.z(q), heldZ);
      slotOf[static_cast<size_t>(held)] = q;
      datumIn[static_cast<size_t>(q)] = held;
      slotOf[static_cast<size_t>(d)] = -1;
      held = d;
    }
    // w is not reset between results, so each solve after the first is handed the weights of the
    // one before.
    if (!SolveOrReport(s, progress, nullptr, singularId)) return false;
    const RPoint p(r.X(), r.Y());
    double e = s.frame.Value(s.c, p.x, p.y, nullptr);
    // After swaps the slots no longer follow slotData, so each weight finds its datum through
    // datumIn; this is why Estimate is not used here.
    for (int j = 0; j < slots; ++j)
      e += s.w(j) * kernel.Point(data[static_cast<size_t>(datumIn[static_cast<size_t>(j)])], p);
    r.E(e);
    r.R(e - r.Z());
    r.N(n);
    if (!progress.SetProgress(k, count)) return false;
  }
  return true;
}

bool CrossValidateNeighbourhoods(CResults& results, const CCrossValidationRules& rules, CSearchEngine& engine,
                                 const CDualKernel& kernel, double diagonal, int minTotalData,
                                 CGrdProgress& progress) {
  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  std::vector<CDatum> found;
  CDualSystem s;
  for (int k = 0; k < count; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    const RPoint p(r.X(), r.Y());
    // Code -2 marks a failed search, and this loop then writes no estimate, residual or count for
    // the result.
    if (!engine.Search(p, found)) {
      r.Deactivate(-2);
    } else {
      // The validation datum and the data strictly within the tolerances.
      found.erase(std::remove_if(found.begin(), found.end(),
                                 [&](const CDatum& d) {
                                   // Both differences must be under their tolerance. The
                                   // comparison is strict, so with a zero tolerance only the ID
                                   // removes a datum, and others at the same place stay.
                                   return d.ID() == r.ID() || (std::fabs(d.X() - r.X()) < rules.m_XTol &&
                                                               std::fabs(d.Y() - r.Y()) < rules.m_YTol);
                                 }),
                  found.end());
      const int left = static_cast<int>(found.size());
      // With minTotalData = 3, a result with 3 data left is deactivated and one with 4 is solved.
      if (left <= minTotalData) {
        r.Deactivate(-3);
      } else {
        s.Build(found, kernel, diagonal);
        if (!s.Solve(nullptr)) {
          r.Deactivate(-4);
          continue;
        }
        const double e = s.Estimate(found, kernel, p, nullptr);
        r.E(e);
        // The residual is the estimate minus the observed value: 12 against 10 gives 2.
        r.R(e - r.Z());
        r.N(left);
      }
    }
    if (!progress.SetProgress(k, count)) return false;
  }
  return true;
}

}  // namespace grd
