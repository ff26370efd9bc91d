// The frame that every gridding entry point shares: the order of its checks,
// the node geometry and the leave-out rule of cross-validation.
#pragma once

#include <cmath>
#include <exception>
#include <thread>
#include <vector>

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/Grid.h"
#include "meshcraft/SearchEngine.h"
#include "meshcraft/SearchRules.h"

namespace grd {

// 2^52: the upper bound of powers, ratios and radii.
inline constexpr double GRD_TWO_POW_52 = 4503599627370496.0;

// Raises the internal error naming the caller's source unit (a path; its
// file name part is kept) and the line.
[[noreturn]] void RaiseFrameError(const char* unit, int line);
#define GRD_FRAME_CHECK(cond) \
  do {                        \
    if (!(cond)) ::grd::RaiseFrameError(__FILE__, __LINE__); \
  } while (0)

// Rows and columns in minDim .. 9999 and ordered limits (internal error).
void CheckGridGeometry(const CGrid& grid, int minDim, const char* unit);
// Node spacing: a grid needs two rows, two columns and an extent in X and
// in Y, else the spacing divides by zero. Reports and returns false.
bool CheckGridSpacing(const CGrid& grid);
// At least minActive active data, not collinear (internal error).
void CheckData(const CData& data, int minActive, const char* unit);
// -360 .. 360 (internal error).
void CheckAngle(double angle, const char* unit);
// DBL_EPSILON < ratio < 2^52 (internal error).
void CheckRatio(double ratio, const char* unit);
// Valid breaklines, and with search rules none under an all-data search.
void CheckBreakLines(const CBreakLines& breaklines, const CSearch* search, const char* unit);
// Internal error unless sectorSearch is 0 or 1.
void CheckDispatch(const CSearch& search, const char* unit);
// A sector search of one sector over the whole ellipse, no empty sector
// allowed, made by a method for itself (internal error when not valid).
CSearch OneSectorSearch(double angle, double radius1, double radius2, int maxPerSector, int minTotalData,
                        int maxTotalData, const char* unit);
// Chooses the validation points; reports "No validation points selected."
// and returns false when there is none.
bool SelectValidationPoints(CResults& results, const CData& data, const CCrossValidationRules& rules);

// Threads of the workers that split a grid's rows between them (1 = the
// caller's thread only; 0 = one per core). The split never changes a result:
// every node sums its terms in the same order on any number of threads.
void SetGriddingThreads(int n);
int GetGriddingThreads();
// True when SetGriddingThreads has set a count (not one per core).
bool GriddingThreadsChosen();

// Runs work(rowBegin, rowEnd) over contiguous row ranges covering
// [0, nRows), on up to GetGriddingThreads() threads; the caller's thread
// takes the first range. Progress and errors stay on the caller's thread.
template <class Work>
void ForRowRanges(int nRows, Work&& work) {
  int n = GetGriddingThreads();
  if (n > nRows) n = nRows;
  if (n <= 1) {
    work(0, nRows);
    return;
  }
  // An exception of a helper thread reaches the caller after the joins.
  std::vector<std::exception_ptr> errors(static_cast<size_t>(n));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(n - 1));
  for (int t = 1; t < n; ++t) {
    const int begin = static_cast<int>(static_cast<long long>(nRows) * t / n);
    const int end = static_cast<int>(static_cast<long long>(nRows) * (t + 1) / n);
    threads.emplace_back([&work, &errors, t, begin, end] {
      try {
        work(begin, end);
      } catch (...) {
        errors[static_cast<size_t>(t)] = std::current_exception();
      }
    });
  }
  try {
    work(0, static_cast<int>(static_cast<long long>(nRows) / n));
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// s[k] <- sqrt(s[k]) for k < n, correctly rounded as std::sqrt, several at
// a time where the processor allows.
void SqrtArray(double* s, int n);

// Node positions of a grid: x_j = xMin + (j (xMax - xMin)) / (nCol - 1).
class CGridNodes {
 public:
  explicit CGridNodes(const CGrid& grid);
  int Rows() const { return static_cast<int>(m_Y.size()); }
  int Columns() const { return static_cast<int>(m_X.size()); }
  double X(int column) const { return m_X[static_cast<size_t>(column)]; }
  double Y(int row) const { return m_Y[static_cast<size_t>(row)]; }
  const double* XData() const { return m_X.data(); }

 private:
  std::vector<double> m_X;
  std::vector<double> m_Y;
};

// A datum that may not take part in the estimate at a validation point: its
// own datum, and the data within the rules' tolerances of it.
inline bool IsLeftOut(const CDatum& d, const CResult& r, const CCrossValidationRules& rules) {
  return d.ID() == r.ID() || (std::fabs(d.X() - r.X()) <= rules.m_XTol && std::fabs(d.Y() - r.Y()) <= rules.m_YTol);
}
// Removes the left-out data, keeping the order of the rest.
void RemoveLeftOut(std::vector<CDatum>& data, const CResult& r, const CCrossValidationRules& rules);

// The grid loop of the searching workers: the nodes row by row; a failed
// search blanks its node without a progress report; otherwise
// estimate(found, node, z) stores z when it returns true and the blank value
// when it returns false, and progress follows. False when the user cancels.
template <class Estimate>
bool GridBySearch(CGrid& grid, CSearchEngine& engine, CGrdProgress& progress, Estimate&& estimate) {
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  const double blank = grid.GetBlankVal();
  std::vector<CDatum> found;
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) {
      const RPoint p(nodes.X(j), nodes.Y(i));
      if (!engine.Search(p, found)) {
        grid.SetNode(i, j, blank);
        continue;
      }
      double z;
      grid.SetNode(i, j, estimate(found, p, z) ? z : blank);
      if (!progress.SetProgress(i * nCol + j, nRow * nCol)) return false;
    }
  return true;
}

// The cross-validation loop of the searching workers: for each result, the
// search at its point (a failure deactivates it with -2, without a progress
// report), the left-out data removed, then estimate(found, result) stores the
// estimate or deactivates the result; progress after each. False when the
// user cancels.
template <class Estimate>
bool CrossValidateBySearch(CResults& results, const CCrossValidationRules& rules, CSearchEngine& engine,
                           CGrdProgress& progress, Estimate&& estimate) {
  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  std::vector<CDatum> found;
  for (int k = 0; k < count; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    if (!engine.Search(RPoint(r.X(), r.Y()), found)) {
      r.Deactivate(-2);
      continue;
    }
    RemoveLeftOut(found, r, rules);
    estimate(found, r);
    if (!progress.SetProgress(k, count)) return false;
  }
  return true;
}

}  // namespace grd
