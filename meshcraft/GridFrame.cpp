/*
 * Checks the inputs of a gridding run and supplies its shared helpers: thread count, node
 * coordinates, array square roots and removal of left-out data. Checks that return nothing end a
 * bad call by throwing through RaiseFrameError, while CheckGridSpacing and SelectValidationPoints
 * report the problem and return false, so their callers must test the result. The only state that
 * changes between calls is the process-wide thread count.
 */
#include "meshcraft/GridFrame.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "meshcraft/GrdError.h"

namespace grd {
namespace {
// Zero means that no count was chosen. Atomic, because one thread may set it while another reads
// it.
std::atomic<int> g_threads{0};
}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// The attribute allows AVX instructions in this function alone, so it may run only after the
// processor check in SqrtArray.
__attribute__((target("avx"))) void SqrtArrayWide(double* s, int n) {
  int k = 0;
  // Unaligned loads and stores accept any s. With n = 10 this loop handles elements 0 to 7 and the
  // next one 8 and 9.
  for (; k + 4 <= n; k += 4) _mm256_storeu_pd(s + k, _mm256_sqrt_pd(_mm256_loadu_pd(s + k)));
  for (; k < n; ++k) s[k] = std::sqrt(s[k]);
}
}  // namespace
#endif

void SqrtArray(double* s, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The processor is asked once, on the first call; later calls reuse the answer.
  static const bool wide = __builtin_cpu_supports("avx");
  if (wide) return SqrtArrayWide(s, n);
#endif
  int k = 0;
#if defined(__SSE2__)
  for (; k + 2 <= n; k += 2) _mm_storeu_pd(s + k, _mm_sqrt_pd(_mm_loadu_pd(s + k)));
#endif
  for (; k < n; ++k) s[k] = std::sqrt(s[k]);
}

// A negative count becomes 0, which means one thread per core.
void SetGriddingThreads(int n) { g_threads = n < 0 ? 0 : n; }

bool GriddingThreadsChosen() { return g_threads > 0; }

int GetGriddingThreads() {
  // One read into a local, so that the value tested is the value returned even if the setting
  // changes in between.
  const int n = g_threads;
  if (n > 0) return n;
  const unsigned cores = std::thread::hardware_concurrency();
  // The library may return 0 when the number of cores is unknown; one thread is used then.
  return cores > 0 ? static_cast<int>(cores) : 1;
}

void RaiseFrameError(const char* unit, int line) {
  // The site must be stored first, because the throw does not come back.
  SetGrdErrorSite(unit, line);
  ThrowGrdError(-1);
}

void CheckGridGeometry(const CGrid& grid, int minDim, const char* unit) {
  if (!(grid.GetNRow() >= minDim)) RaiseFrameError(unit, __LINE__);
  if (!(grid.GetNRow() < CGrid::kMaxValidDim)) RaiseFrameError(unit, __LINE__);
  if (!(grid.GetNCol() >= minDim)) RaiseFrameError(unit, __LINE__);
  if (!(grid.GetNCol() < CGrid::kMaxValidDim)) RaiseFrameError(unit, __LINE__);
  // The negated comparison also rejects NaN limits. Equal limits pass here but fail in
  // CheckGridSpacing.
  if (!(grid.GetXMin() <= grid.GetXMax())) RaiseFrameError(unit, __LINE__);
  if (!(grid.GetYMin() <= grid.GetYMax())) RaiseFrameError(unit, __LINE__);
}

bool CheckGridSpacing(const CGrid& grid) {
  if (grid.GetNRow() < 2 || grid.GetNCol() < 2) return GRD_REPORT(25014, CGrid::kMaxValidDim - 1);
  if (!(grid.GetXMin() < grid.GetXMax())) return GRD_REPORT(25009, "Grid");
  if (!(grid.GetYMin() < grid.GetYMax())) return GRD_REPORT(25010, "Grid");
  return true;
}

void CheckData(const CData& data, int minActive, const char* unit) {
  if (!(data.nActive() >= minActive)) RaiseFrameError(unit, __LINE__);
  if (data.AreCollinear(DBL_EPSILON)) RaiseFrameError(unit, __LINE__);
}

void CheckAngle(double angle, const char* unit) {
  if (!(angle >= -360)) RaiseFrameError(unit, __LINE__);
  if (!(angle <= 360)) RaiseFrameError(unit, __LINE__);
}

void CheckRatio(double ratio, const char* unit) {
  if (!(ratio > DBL_EPSILON)) RaiseFrameError(unit, __LINE__);
  if (!(ratio < GRD_TWO_POW_52)) RaiseFrameError(unit, __LINE__);
}

void CheckBreakLines(const CBreakLines& breaklines, const CSearch* search, const char* unit) {
  if (!breaklines.IsValid()) RaiseFrameError(unit, __LINE__);
  // A null search skips this test, for methods that have no search rules.
  if (search && breaklines.GetCount() > 0 && search->sectorSearch == 0) RaiseFrameError(unit, __LINE__);
}

void CheckDispatch(const CSearch& search, const char* unit) {
  if (search.sectorSearch != 0 && search.sectorSearch != 1) RaiseFrameError(unit, __LINE__);
}

CSearch OneSectorSearch(double angle, double radius1, double radius2, int maxPerSector, int minTotalData,
                        int maxTotalData, const char* unit) {
  CSearch search;
  search.sectorSearch = 1;
  search.angle = angle;
  search.radius1 = radius1;
  search.radius2 = radius2;
  search.nSectors = 1;
  search.maxPerSector = maxPerSector;
  search.maxEmptySectors = 0;
  search.minTotalData = minTotalData;
  search.maxTotalData = maxTotalData;
  // Tested after all fields are set, so bad radii or counts from the caller are caught here.
  if (!search.IsValid()) RaiseFrameError(unit, __LINE__);
  return search;
}

bool SelectValidationPoints(CResults& results, const CData& data, const CCrossValidationRules& rules) {
  if (results.LoadRandomSubset(data, rules)) return true;
  return GRD_REPORT(0, "No validation points selected.");
}

CGridNodes::CGridNodes(const CGrid& grid)
    : m_X(static_cast<size_t>(std::max(grid.GetNCol(), 0))), m_Y(static_cast<size_t>(std::max(grid.GetNRow(), 0))) {
  const double xMin = grid.GetXMin(), xSpan = grid.GetXMax() - grid.GetXMin();
  const double yMin = grid.GetYMin(), ySpan = grid.GetYMax() - grid.GetYMin();
  const int nCol = grid.GetNCol(), nRow = grid.GetNRow();
  // Each position comes from its index, so rounding does not build up along the row. With limits 0
  // and 10 and 5 columns, j = 3 gives 0 + 30 / 4 = 7.5.
  for (int j = 0; j < nCol; ++j) m_X[static_cast<size_t>(j)] = xMin + (j * xSpan) / (nCol - 1);
  for (int i = 0; i < nRow; ++i) m_Y[static_cast<size_t>(i)] = yMin + (i * ySpan) / (nRow - 1);
}

void RemoveLeftOut(std::vector<CDatum>& data, const CResult& r, const CCrossValidationRules& rules) {
  data.erase(std::remove_if(data.begin(), data.end(), [&](const CDatum& d) { return IsLeftOut(d, r, rules); }),
             data.end());
}

}  // namespace grd
