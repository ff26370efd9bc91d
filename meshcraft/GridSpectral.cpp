// Periodogram and correlogram of a grid.
//
// Both are sums over the whole surface for every frequency or lag. They are
// computed through discrete Fourier transforms (the periodogram is the
// squared modulus of the surface's two-dimensional transform, the
// correlogram the transform back of that, taken on a zero-padded surface so
// that lags do not wrap), which gives the same values as the sums in
// O(N log N) instead of O(N^2).
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GridCalculus.h"
#include "meshcraft/GridFFT.h"
#include "meshcraft/GridFrame.h"

namespace grd {
namespace {

typedef std::complex<double> cplx;
using detail::CFourierTransform;

constexpr double kTwoPi = 2.0 * 3.141592653589793;
constexpr double kFourPiSquared = 39.47841760435743;

// The surface less its mean, blank nodes as 0.
struct Centred {
  const double* z;
  int nRow, nCol;
  double blank, mean;
  std::int64_t count;
  double operator()(int row, int col) const {
    const double v = z[col + static_cast<std::int64_t>(row) * nCol];
    return v < blank ? v - mean : 0.0;
  }
};

bool Centre(const CGrid& g, Centred& c) {
  c.z = g.GetData();
  c.nRow = g.GetNRow();
  c.nCol = g.GetNCol();
  c.blank = g.GetBlankVal();
  double sum = 0.0;
  c.count = 0;
  const std::int64_t n = static_cast<std::int64_t>(c.nRow) * c.nCol;
  for (std::int64_t i = 0; i < n; ++i) {
    if (c.z[i] < c.blank) {
      sum += c.z[i];
      ++c.count;
    }
  }
  if (c.count == 0) return false;
  c.mean = sum / static_cast<double>(c.count);
  return true;
}

// Room for n values that are written before they are read. It is not
// cleared here: its pages are first touched by the threads that write it,
// not all on this one.
template <class T>
class CRoom {
 public:
  explicit CRoom(size_t n) : m_p(static_cast<T*>(::operator new(n * sizeof(T)))) {}
  ~CRoom() { ::operator delete(m_p); }
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;
  T* data() { return m_p; }
  T& operator[](size_t i) { return m_p[i]; }
  const T& operator[](size_t i) const { return m_p[i]; }

 private:
  T* m_p;
};

// Progress over the passes of a computation; false once the user cancelled.
class Passes {
 public:
  Passes(CGrdProgress& progress, std::int64_t total) : m_progress(progress), m_total(total) {}
  bool Step() {
    ++m_done;
    const double f = static_cast<double>(m_done) / static_cast<double>(m_total);
    return m_progress.SetFraction(f > 1.0 ? 1.0 : f);
  }

 private:
  CGrdProgress& m_progress;
  std::int64_t m_total;
  std::int64_t m_done = 0;
};

// Runs work(task, room) over the tasks [0, n) on the gridding threads (room:
// a vector of the thread's own that the tasks may use as they like), each
// thread taking the next task left as it finishes one (a thread that
// the system holds back delays only its own task). This thread takes tasks
// too, and steps the passes once for each step (stepsOf(task)) of every
// task done. Every task is independent of the others, so the results are
// the same on any number of threads. False once the user cancelled: the
// threads then take no further task.
template <class Work, class Steps>
bool InTasks(int n, Passes& passes, Work&& work, Steps&& stepsOf) {
  const int threads = std::max(1, std::min(GetGriddingThreads(), n));
  std::atomic<int> next{0};
  std::atomic<std::int64_t> stepsDone{0};
  std::atomic<bool> stop{false};
  auto take = [&](std::vector<cplx>& room) -> bool {
    if (stop.load(std::memory_order_relaxed)) return false;
    const int t = next.fetch_add(1, std::memory_order_relaxed);
    if (t >= n) return false;
    work(t, room);
    stepsDone.fetch_add(stepsOf(t), std::memory_order_release);
    return true;
  };
  std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<size_t>(threads - 1));
  for (int h = 1; h < threads; ++h)
    helpers.emplace_back([&, h] {
      try {
        std::vector<cplx> room;
        while (take(room)) {
        }
      } catch (...) {
        errors[static_cast<size_t>(h)] = std::current_exception();
        stop.store(true);
      }
    });
  std::int64_t reported = 0;
  bool cancelled = false;
  auto report = [&] {
    for (const std::int64_t done = stepsDone.load(std::memory_order_acquire); !cancelled && reported < done; ++reported)
      if (!passes.Step()) {
        cancelled = true;
        stop.store(true);
      }
  };
  try {
    std::vector<cplx> room;
    while (take(room)) report();
  } catch (...) {
    errors[0] = std::current_exception();
    stop.store(true);
  }
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  report();
  return !cancelled;
}

// Transforms the rows of a real nRow x nCol surface (zero-padded to `length`
// columns), two rows per complex transform, and keeps the first `keep`
// coefficients of each row in rows[row * keep + k].
template <class F>
bool TransformRows(F value, int nRow, int nCol, int length, int keep, cplx* rows, Passes& passes) {
  const CFourierTransform fft(length);
  auto work = [&](int task, std::vector<cplx>& buf) {
    buf.resize(static_cast<size_t>(length));
    const int l = 2 * task;
    const bool pair = l + 1 < nRow;
    for (int m = 0; m < length; ++m)
      buf[m] = m < nCol ? cplx(value(l, m), pair ? value(l + 1, m) : 0.0) : cplx(0.0, 0.0);
    fft.Transform(buf.data(), false);
    // The transforms of the real and the imaginary part, from the symmetry
    // of transforms of real sequences.
    cplx* a = &rows[static_cast<size_t>(l) * keep];
    cplx* b = pair ? a + keep : nullptr;
    for (int k = 0; k < keep; ++k) {
      const cplx x = buf[k], y = std::conj(buf[(length - k) % length]);
      a[k] = 0.5 * (x + y);
      if (b) b[k] = cplx(0.5 * (x.imag() - y.imag()), -0.5 * (x.real() - y.real()));  // (x - y) / 2i
    }
  };
  // One task a pair of rows.
  return InTasks((nRow + 1) / 2, passes, work, [](int) { return 1; });
}

// Transforms the columns of rows (nRow x keep, stored by rows) of length
// `length` (rows beyond nRow are zero); then(column, transform) may change
// each transformed column before it is stored back.
template <class F>
bool TransformColumns(cplx* rows, int keep, int length, Passes& passes, F then) {
  const CFourierTransform fft(length);
  // Several neighbouring columns at once, so that each pass over the rows
  // reads whole cache lines; one task a block.
  static constexpr int kBlock = 8;
  auto width = [keep](int block) { return std::min(kBlock, keep - block * kBlock); };
  auto work = [&](int block, std::vector<cplx>& cols) {
    cols.resize(static_cast<size_t>(kBlock) * length);
    const int k0 = block * kBlock, n = width(block);
    for (int i = 0; i < length; ++i) {
      const cplx* row = &rows[static_cast<size_t>(i) * keep + k0];
      for (int t = 0; t < n; ++t) cols[static_cast<size_t>(t) * length + i] = row[t];
    }
    for (int t = 0; t < n; ++t) {
      std::vector<cplx>::iterator col = cols.begin() + static_cast<std::ptrdiff_t>(t) * length;
      fft.Transform(&*col, false);
      then(&*col, fft);
    }
    for (int i = 0; i < length; ++i) {
      cplx* row = &rows[static_cast<size_t>(i) * keep + k0];
      for (int t = 0; t < n; ++t) row[t] = cols[static_cast<size_t>(t) * length + i];
    }
  };
  return InTasks((keep + kBlock - 1) / kBlock, passes, work, width);
}

// Linear (not circular) autocorrelation sums of a real surface for the row
// lags -hr .. nRow - 1 - hr and the column lags 0 .. nCol - 1 - hc:
// out[(a + hr) * nLag + b] = sum value(m + a, n + b) value(m, n) over the
// pairs inside the surface, nLag = nCol - hc (out has room for nRow * nLag).
template <class F>
bool Autocorrelation(F value, int nRow, int nCol, int hr, int hc, double* out, Passes& passes) {
  const int nLag = nCol - hc;
  // Lengths at which the needed lags cannot meet their wrapped partners.
  const int P = CFourierTransform::GoodSize(2 * nRow - 1 - hr);
  const int Q = CFourierTransform::GoodSize(2 * nCol - 1 - hc);
  const int K = Q / 2 + 1;
  // The row transforms fill rows 0 .. nRow - 1; the padding rows are zero.
  CRoom<cplx> h(static_cast<size_t>(P) * K);
  ForRowRanges(P - nRow, [&](int a, int b) {
    std::fill(h.data() + static_cast<size_t>(nRow + a) * K, h.data() + static_cast<size_t>(nRow + b) * K,
              cplx(0.0, 0.0));
  });
  if (!TransformRows(value, nRow, nCol, Q, K, h.data(), passes)) return false;
  const bool done = TransformColumns(h.data(), K, P, passes, [P](cplx* col, const CFourierTransform& fft) {
    for (int i = 0; i < P; ++i) col[i] = cplx(std::norm(col[i]), 0.0);
    fft.Transform(col, true);
  });
  if (!done) return false;

  // Each lag row is a real sequence whose transform's first K coefficients
  // are in h; two rows per complex transform back.
  const CFourierTransform fft(Q);
  const double scale = 1.0 / (static_cast<double>(P) * Q);
  auto rowOf = [&](int a) { return static_cast<size_t>(((a % P) + P) % P) * K; };
  auto full = [&](const cplx* w, int k) { return k < K ? w[k] : std::conj(w[Q - k]); };
  auto work = [&](int task, std::vector<cplx>& buf) {
    buf.resize(static_cast<size_t>(Q));
    const int i = 2 * task;
    const bool pair = i + 1 < nRow;
    const cplx* w1 = &h[rowOf(i - hr)];
    const cplx* w2 = pair ? &h[rowOf(i + 1 - hr)] : nullptr;
    for (int k = 0; k < Q; ++k) {
      const cplx a = full(w1, k), b = w2 ? full(w2, k) : cplx(0.0, 0.0);
      buf[k] = cplx(a.real() - b.imag(), a.imag() + b.real());  // a + i b
    }
    fft.Transform(buf.data(), true);
    for (int b = 0; b < nLag; ++b) {
      out[static_cast<size_t>(i) * nLag + b] = buf[b].real() * scale;
      if (pair) out[static_cast<size_t>(i + 1) * nLag + b] = buf[b].imag() * scale;
    }
  };
  return InTasks((nRow + 1) / 2, passes, work, [](int) { return 1; });
}

// Copies the right half into the left through the centre: the value at
// (-u, -v) equals that at (u, v). Then blanks the last row and column of
// an even dimension, whose highest frequency or lag has no partner.
void MirrorAndTrim(double* out, int nRow, int nCol, int hr, int hc, double blank) {
  auto at = [&](int r, int c) -> double& { return out[c + static_cast<std::int64_t>(r) * nCol]; };
  for (int j = 0; j <= 2 * hr; ++j)
    for (int s = 0; s < hc; ++s) at(2 * hr - j, hc - 1 - s) = at(j, hc + 1 + s);
  if (nRow % 2 == 0)
    for (int c = 0; c < nCol; ++c) at(nRow - 1, c) = blank;
  if (nCol % 2 == 0)
    for (int r = 0; r < nRow; ++r) at(r, nCol - 1) = blank;
}

}  // namespace

bool CGridCalculus::ComputeGridPeriodogram() {
  const CGrid source = m_input;  // keeps the input's nodes and limits when the output is the input
  const int nRow = source.GetNRow(), nCol = source.GetNCol();
  const int hr = (nRow - 1) / 2, hc = (nCol - 1) / 2;
  const double blank = source.GetBlankVal();
  CGrdProgress progress("Periodogram", 3, 300);
  Centred z;
  if (!Centre(source, z)) return false;
  const double N = static_cast<double>(nRow) * nCol;

  // The column frequencies u = 0 .. nCol - 1 - hc are the first coefficients
  // of each row's transform; every row frequency is needed.
  const int nU = nCol - hc;
  Passes passes(progress, (nRow + 1) / 2 + nU);
  CRoom<cplx> f(static_cast<size_t>(nRow) * nU);
  if (!TransformRows(z, nRow, nCol, nCol, nU, f.data(), passes)) return false;
  if (!TransformColumns(f.data(), nU, nRow, passes, [](cplx*, const CFourierTransform&) {})) return false;

  double* out = m_output.GetWritableData();
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (int i = 0; i < nRow; ++i) {
    const int v = ((i - hr) % nRow + nRow) % nRow;
    for (int u = 0; u < nU; ++u) {
      const cplx F = f[static_cast<size_t>(v) * nU + u];
      const double cs = -F.imag(), cc = F.real();  // the transform runs with exp(-i phase)
      const double P = ((cs / N) * (cs / N) + (cc / N) * (cc / N)) * N / kFourPiSquared;
      if (P < lo) lo = P;
      if (P > hi) hi = P;
      double& o = out[hc + u + static_cast<std::int64_t>(i) * nCol];
      o = std::fabs(P) < DBL_MIN ? 0.0 : (std::fabs(P) >= blank ? blank : P);
    }
  }
  MirrorAndTrim(out, nRow, nCol, hr, hc, blank);

  const double xRange = source.GetXMax() - source.GetXMin(), yRange = source.GetYMax() - source.GetYMin();
  m_output.SetXMin(-hc * kTwoPi / xRange);
  m_output.SetXMax((nCol - 1 - hc) * kTwoPi / xRange);
  m_output.SetYMin(-hr * kTwoPi / yRange);
  m_output.SetYMax((nRow - 1 - hr) * kTwoPi / yRange);
  m_output.SetZMin(lo);
  m_output.SetZMax(hi);
  return true;
}

bool CGridCalculus::ComputeGridCorrelogram() {
  const CGrid source = m_input;
  const int nRow = source.GetNRow(), nCol = source.GetNCol();
  const int hr = (nRow - 1) / 2, hc = (nCol - 1) / 2;
  const double blank = source.GetBlankVal();
  const double dx = (source.GetXMax() - source.GetXMin()) / (nCol - 1);
  const double dy = (source.GetYMax() - source.GetYMin()) / (nRow - 1);
  CGrdProgress progress("Correlogram", 3, 300);
  Centred z;
  if (!Centre(source, z)) return false;

  const int nLag = nCol - hc;
  const std::int64_t nodes = static_cast<std::int64_t>(nRow) * nCol;
  const bool hasBlanks = z.count < nodes;
  // Per correlation: the row transforms, the columns and the rows back.
  const int K = CFourierTransform::GoodSize(2 * nCol - 1 - hc) / 2 + 1;
  // Each blank node takes at most two pairs from a lag, and the lag with the
  // fewest pairs has (hr + 1) (hc + 1) of them: with few blanks every lag
  // keeps pairs and they need not be counted.
  const bool countPairs = hasBlanks && 2 * (nodes - z.count) >= static_cast<std::int64_t>(hr + 1) * (hc + 1);
  Passes passes(progress, (countPairs ? 2 : 1) * (static_cast<std::int64_t>((nRow + 1) / 2) * 2 + K));

  CRoom<double> sums(static_cast<size_t>(nRow) * nLag);
  if (!Autocorrelation(z, nRow, nCol, hr, hc, sums.data(), passes)) return false;
  // The lag-zero sum exactly, as the divisor of every other lag.
  double zero = 0.0;
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) zero += z(r, c) * z(r, c);
  sums[static_cast<size_t>(hr) * nLag] = zero;

  // The number of pairs of non-blank nodes of each lag (a lag without one is
  // blank).
  std::unique_ptr<CRoom<double>> pairs;
  if (countPairs) {
    auto present = [&z](int r, int c) { return z.z[c + static_cast<std::int64_t>(r) * z.nCol] < z.blank ? 1.0 : 0.0; };
    pairs = std::make_unique<CRoom<double>>(static_cast<size_t>(nRow) * nLag);
    if (!Autocorrelation(present, nRow, nCol, hr, hc, pairs->data(), passes)) return false;
  }

  double* out = m_output.GetWritableData();
  auto at = [&](int r, int c) -> double& { return out[c + static_cast<std::int64_t>(r) * nCol]; };
  for (int k = 0; k < nRow; ++k) {
    for (int b = 0; b < nLag; ++b) {
      const size_t i = static_cast<size_t>(k) * nLag + b;
      const double S = sums[i];
      double& o = at(k, hc + b);
      if (countPairs && (*pairs)[i] < 0.5)
        o = blank;
      else
        o = std::fabs(S) < DBL_MIN ? 0.0 : (std::fabs(S) >= blank ? blank : S);
    }
  }
  const double c0 = at(hr, hc);
  if (!(c0 > DBL_MIN && c0 < blank)) return false;

  double lo = DBL_MAX, hi = -DBL_MAX;
  for (int r = 0; r < nRow; ++r) {
    for (int c = hc; c < nCol; ++c) {
      double& o = at(r, c);
      if (o < blank) {
        const double ratio = o / c0;
        if (ratio < lo) lo = ratio;
        if (ratio > hi) hi = ratio;
        o = ratio;
      }
    }
  }
  at(hr, hc) = 1.0;
  MirrorAndTrim(out, nRow, nCol, hr, hc, blank);

  m_output.SetXMin(-hc * dx);
  m_output.SetXMax(-hc * dx + (nCol - 1) * dx);
  m_output.SetYMin(-hr * dy);
  m_output.SetYMax(-hr * dy + (nRow - 1) * dy);
  m_output.SetZMin(lo);
  m_output.SetZMax(hi);
  return true;
}

}  // namespace grd
