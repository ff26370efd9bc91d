// The dual form shared by kriging and radial basis functions: one bordered
// system A w + P^T c = z, P w = 0 over a set of data, whose solution turns
// every estimate into a polynomial plus a weighted sum of kernel values.
// The workers over all data, over the neighbourhoods of a sector search
// (reusing the previous node's matrix and weights), and the two
// cross-validations are written once here; the method supplies the kernel.
//
// The polynomial terms are evaluated in coordinates centred on the system's
// data and divided by their half extent, so that data in projected
// coordinates (x about 5e5, y about 5e6) keep their precision; the estimates
// do not depend on that choice, only the coefficients c do.
#pragma once

#include <vector>

#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/DenseMatrix.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/Grid.h"
#include "meshcraft/PlanarGeometry.h"
#include "meshcraft/SearchEngine.h"

namespace grd {

// The method's kernel: A(i, j) of two data, and the term of a datum in the
// estimate at a point or over a cell (the estimate adds w(j) times it).
class CDualKernel {
 public:
  explicit CDualKernel(int terms) : m_Terms(terms) {}
  virtual ~CDualKernel() = default;
  virtual double Pair(const CDatum& a, const CDatum& b) const = 0;
  virtual double Point(const CDatum& d, const RPoint& p) const = 0;
  virtual double Cell(const CDatum& d, const RRect& cell) const { return Point(d, cell.Centre()); }
  // Adds w(j) Point(data[j], (x[k], y)) to e[k] for every k < count, the
  // data taken in their order, as the estimate sums them node by node;
  // false, with nothing added, for a kernel without this form.
  virtual bool AddPointRow(const std::vector<CDatum>& data, const CVector& w, const double* x, int count, double y,
                           double* e) const {
    (void)data, (void)w, (void)x, (void)count, (void)y, (void)e;
    return false;
  }
  // Polynomial terms: 1 (constant), 3 (linear) or 6 (quadratic).
  int Terms() const { return m_Terms; }

 private:
  int m_Terms;
};

// The local coordinates of the polynomial: u = (x - x0) / L, v = (y - y0) / L.
class CDriftFrame {
 public:
  // Centre and half extent of the bounding box of the data (L = 1 for a
  // single point).
  void Fit(const std::vector<CDatum>& data);
  // The terms (1, u, v, u^2, u v, v^2), the first m of them.
  void Terms(double x, double y, int m, double* f) const;
  // The same averaged over a cell of width w and height h centred on (x, y).
  void CellTerms(double x, double y, double w, double h, int m, double* f) const;
  // c(0) + c(1) u + c(2) v + c(3) u^2 + c(4) u v + c(5) v^2, the first m terms;
  // over a cell c(5) (h/L)^2 / 12 + c(3) (w/L)^2 / 12 is added.
  double Value(const CVector& c, double x, double y, const RRect* cell) const;

 private:
  void Fit(double xMin, double xMax, double yMin, double yMax);
  double m_X0 = 0, m_Y0 = 0, m_L = 1;
};

// One system over a list of data, in the list's order.
struct CDualSystem {
  CMatrix A;  // n x n
  CMatrix P;  // m x n
  CVector z, w, c;
  CDriftFrame frame;

  int Size() const { return z.nRows; }
  // Every pair evaluated once and mirrored; the diagonal as given; w = z.
  void Build(const std::vector<CDatum>& data, const CDualKernel& kernel, double diagonal);
  // Fills P, z and the frame from the data.
  void SetTerms(const std::vector<CDatum>& data, int m);
  // Projected conjugate gradients, then the alternate algorithm.
  bool Solve(CGrdProgress* progress);
  // Estimate at p (or over the cell) from the solved system.
  double Estimate(const std::vector<CDatum>& data, const CDualKernel& kernel, const RPoint& p,
                  const RRect* cell) const;
};

// Outcome of a solve that may be cancelled.
enum DualSolveOutcome { DUAL_SOLVED, DUAL_CANCELLED, DUAL_SINGULAR };
// Both solvers with the progress scope handed to them; a failure after
// which the user has cancelled counts as cancelled.
DualSolveOutcome SolveWithFallback(CDualSystem& s, CGrdProgress& progress, CGrdProgress* solverProgress);
// The same, reporting singularId (through ReportGrdError) for a singular
// system; false when cancelled or singular.
bool SolveOrReport(CDualSystem& s, CGrdProgress& progress, CGrdProgress* solverProgress, int singularId);

// The dense road first: one LU factorisation of the whole bordered system
// (SolveBorderedLU), whose cost is fixed by the size; when that refuses the
// system (singular, or its residual above the iterative solver's
// threshold), SolveOrReport from the starting guess w = z.
bool SolveDenseOrReport(CDualSystem& s, CGrdProgress& progress, CGrdProgress* solverProgress, int singularId);

// The all-data grid: fills every node with the estimate of the solved
// system (blank when not within +-DBL_MAX), row by row, with progress after
// each node. Rows are computed ahead on the gridding threads; the result
// does not depend on their number. False when the user cancels.
bool FillGridFromSystem(CGrid& grid, const std::vector<CDatum>& data, const CDualSystem& system,
                        const CDualKernel& kernel, bool block, CGrdProgress& progress);

// Called after each node of the search grid: (row, column, whether the
// estimate was stored, neighbours in ID order, the solved system); unsolved
// and unsearched nodes pass a null system.
class CSearchGridObserver {
 public:
  virtual ~CSearchGridObserver() = default;
  virtual void Node(int row, int column, bool stored, const std::vector<CDatum>* neighbours,
                    const CDualSystem* system) = 0;
};

// The search grid: serpentine walk, neighbourhoods sorted by ID, matrix
// elements and weights of the data kept from the previous neighbourhood
// reused, fraction progress after each solved node. False when cancelled.
bool FillGridBySearch(CGrid& grid, CSearchEngine& engine, const CDualKernel& kernel, double diagonal, bool block,
                      CGrdProgress& progress, CSearchGridObserver* observer);

// The all-data cross-validation: one system of n - 1 slots with one datum
// held out, the validation datum swapped into the held-out place for each
// result. Reports singularId (through ReportGrdError) when both solvers
// fail and the user has not cancelled. False when cancelled or singular.
bool CrossValidateHoldOut(CResults& results, const std::vector<CDatum>& data, const CDualKernel& kernel,
                          double diagonal, CGrdProgress& progress, int singularId);

// The search cross-validation: neighbours of the validation datum removed
// (its ID, and the data strictly within the tolerances); too few left (not
// more than minTotalData) deactivates with -3, a failed solve with -4.
bool CrossValidateNeighbourhoods(CResults& results, const CCrossValidationRules& rules, CSearchEngine& engine,
                                 const CDualKernel& kernel, double diagonal, int minTotalData,
                                 CGrdProgress& progress);

// The share of the search grid done after visiting a fraction g of the nodes.
inline double SearchGridFraction(double g) { return g * ((1.2 - 0.8 * g) * g + 0.6); }

}  // namespace grd
