// Helpers of the gridding tests: grids, data sets and a progress callback
// that cancels one chosen scope.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/Grid.h"

namespace grdtest {

// A grid of the given geometry with every node set to the sentinel.
inline grd::CGrid MakeGrid(int nRow, int nCol, double xMin, double xMax, double yMin, double yMax,
                           double sentinel = -999) {
  grd::CGrid g;
  g.Allocate(nRow, nCol);
  g.SetXMin(xMin);
  g.SetXMax(xMax);
  g.SetYMin(yMin);
  g.SetYMax(yMax);
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) g.SetNode(i, j, sentinel);
  return g;
}

inline grd::CData RandomData(int n, unsigned seed, double size = 10) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, size);
  grd::CData d;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    d.AddDatum(x, y, std::sin(x) + 0.5 * y, i);
  }
  return d;
}

// Answers 0 to the fraction report number `cancelAt` (0-based) of the first
// progress scope whose text begins with `scope`; counts every callback.
struct CancelScope {
  std::string scope;
  int cancelAt = -1;
  std::intptr_t handle = -1;
  std::intptr_t next = 1;
  int fractions = 0;
  int errors = 0;
  std::string lastError;

  static CancelScope*& Current() {
    static CancelScope* c = nullptr;
    return c;
  }
  static std::intptr_t Callback(unsigned code, std::intptr_t h, const void* data) {
    CancelScope* c = Current();
    switch (code) {
      case grd::GRD_CB_PROGRESS_START: {
        const auto* rec = static_cast<const grd::GrdProgressStart*>(data);
        const std::intptr_t handle = c->next++;
        if (c->handle < 0 && std::string(rec->text).rfind(c->scope, 0) == 0) c->handle = handle;
        return handle;
      }
      case grd::GRD_CB_PROGRESS_FRACTION:
        if (h == c->handle && c->fractions++ == c->cancelAt) return 0;
        return 1;
      case grd::GRD_CB_ERROR:
        ++c->errors;
        c->lastError = static_cast<const grd::GrdErrorRecord*>(data)->text;
        return 0;
      default: return 1;
    }
  }
};

class ScopedCancel {
 public:
  ScopedCancel(const std::string& scope, int cancelAt) {
    state.scope = scope;
    state.cancelAt = cancelAt;
    CancelScope::Current() = &state;
    m_previous = grd::SetGrdCallback(&CancelScope::Callback);
  }
  ~ScopedCancel() {
    grd::SetGrdCallback(m_previous);
    CancelScope::Current() = nullptr;
  }
  CancelScope state;

 private:
  grd::GrdCallback m_previous;
};

}  // namespace grdtest
