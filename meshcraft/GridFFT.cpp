// Mixed-radix and chirp-z discrete Fourier transforms.
#include "meshcraft/GridFFT.h"

#include <cmath>
#include <cstdint>

#include "meshcraft/GrdError.h"

namespace grd {
namespace detail {
namespace {

typedef std::complex<double> cplx;
constexpr double kPi = 3.141592653589793;
// Lengths with a larger prime factor go through the chirp convolution.
constexpr int kLargestRadix = 37;

// exp(-i pi k / n), from the angle pi k / n reduced to an offset within its
// octant, so that every root is rounded once and symmetric roots agree.
cplx UnitRoot(std::int64_t k, std::int64_t n) {
  k %= 2 * n;
  if (k < 0) k += 2 * n;
  // angle = (octant + rem) pi / 4
  const int octant = static_cast<int>(4 * k / n);
  const double rem = static_cast<double>(4 * k - static_cast<std::int64_t>(octant) * n) / static_cast<double>(n);
  // (c, s): cos and sin of the angle past the octant's start for even
  // octants, of the angle before its end (swapped) for odd ones.
  double c, s;
  if (octant % 2 == 0) {
    c = std::cos(rem * kPi / 4.0);
    s = std::sin(rem * kPi / 4.0);
  } else {
    c = std::sin((1.0 - rem) * kPi / 4.0);
    s = std::cos((1.0 - rem) * kPi / 4.0);
  }
  double x, y;  // cos and sin of the angle
  switch (octant) {
    case 0: case 1: x = c; y = s; break;
    case 2: case 3: x = -s; y = c; break;
    case 4: case 5: x = -c; y = -s; break;
    default: x = s; y = -c; break;
  }
  return cplx(x, -y);
}

// Complex product without the library's checks for infinite parts (the
// values here are finite), which keeps the inner loops fast.
inline cplx Mul(const cplx& a, const cplx& b) {
  return cplx(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

}  // namespace

int CFourierTransform::GoodSize(int n) {
  for (int m = n < 1 ? 1 : n;; ++m) {
    int r = m;
    for (int f : {2, 3, 5, 7})
      while (r % f == 0) r /= f;
    if (r == 1) return m;
  }
}

CFourierTransform::CFourierTransform(int n) : m_n(n) {
  if (n < 1) GRD_THROW(-1);
  int r = n;
  while (r % 4 == 0) {
    m_radix.push_back(4);
    r /= 4;
  }
  while (r % 2 == 0) {
    m_radix.push_back(2);
    r /= 2;
  }
  for (int f = 3; f <= kLargestRadix && r > 1; f += 2) {
    while (r % f == 0) {
      m_radix.push_back(f);
      r /= f;
    }
  }
  if (r > 1) {
    // Bluestein: X(k) = c(k) sum_j x(j) c(j) conj(c(k - j)), c(j) = exp(-i pi j^2 / n).
    m_radix.clear();
    int m = 1;
    while (m < 2 * n - 1) m *= 2;
    m_inner = std::make_unique<CFourierTransform>(m);
    m_chirp.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      const std::int64_t j2 = static_cast<std::int64_t>(j) * j % (2 * static_cast<std::int64_t>(n));
      m_chirp[j] = UnitRoot(j2, n);
    }
    m_kernel.assign(static_cast<size_t>(m), cplx(0.0, 0.0));
    m_kernel[0] = std::conj(m_chirp[0]);
    for (int j = 1; j < n; ++j) m_kernel[j] = m_kernel[m - j] = std::conj(m_chirp[j]);
    m_inner->Transform(m_kernel.data(), false);
    return;
  }
  m_twiddle.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) m_twiddle[k] = UnitRoot(2 * static_cast<std::int64_t>(k), n);
}

CFourierTransform::~CFourierTransform() = default;

void CFourierTransform::Transform(cplx* data, bool inverse) const {
  if (m_n == 1) return;
  if (inverse) {
    for (int i = 0; i < m_n; ++i) data[i] = std::conj(data[i]);
    Forward(data);
    for (int i = 0; i < m_n; ++i) data[i] = std::conj(data[i]);
  } else {
    Forward(data);
  }
}

void CFourierTransform::Forward(cplx* data) const {
  if (m_inner) {
    const int m = m_inner->Size();
    std::vector<cplx> a(static_cast<size_t>(m), cplx(0.0, 0.0));
    for (int j = 0; j < m_n; ++j) a[j] = Mul(data[j], m_chirp[j]);
    m_inner->Transform(a.data(), false);
    for (int k = 0; k < m; ++k) a[k] = Mul(a[k], m_kernel[k]);
    m_inner->Transform(a.data(), true);
    const double scale = 1.0 / m;
    for (int k = 0; k < m_n; ++k) data[k] = Mul(a[k] * scale, m_chirp[k]);
    return;
  }
  std::vector<cplx> in(data, data + m_n);
  Stage(data, in.data(), 1, 0);
}

// Decimation in time: the sub-sequences in[q * stride], q = 0..p-1 of every
// p-th element are transformed into out[q * m ..], then combined.
void CFourierTransform::Stage(cplx* out, const cplx* in, int stride, int level) const {
  const int p = m_radix[level];
  int m = 1;
  for (size_t i = static_cast<size_t>(level) + 1; i < m_radix.size(); ++i) m *= m_radix[i];
  if (m == 1) {
    for (int q = 0; q < p; ++q) out[q] = in[static_cast<std::int64_t>(q) * stride];
  } else {
    for (int q = 0; q < p; ++q) Stage(out + static_cast<std::int64_t>(q) * m, in + static_cast<std::int64_t>(q) * stride, stride * p, level + 1);
  }
  const cplx* tw = m_twiddle.data();
  const int fstride = stride;  // twiddle step of this stage: n / (p m)
  if (p == 2) {
    for (int k = 0; k < m; ++k) {
      const cplx t = Mul(out[k + m], tw[static_cast<std::int64_t>(k) * fstride]);
      out[k + m] = out[k] - t;
      out[k] += t;
    }
  } else if (p == 4) {
    for (int k = 0; k < m; ++k) {
      const std::int64_t t1 = static_cast<std::int64_t>(k) * fstride;
      const cplx s0 = Mul(out[k + m], tw[t1]);
      const cplx s1 = Mul(out[k + 2 * m], tw[2 * t1]);
      const cplx s2 = Mul(out[k + 3 * m], tw[3 * t1]);
      const cplx s5 = out[k] - s1;
      const cplx a = out[k] + s1;
      const cplx s3 = s0 + s2, s4 = s0 - s2;
      out[k + 2 * m] = a - s3;
      out[k] = a + s3;
      out[k + m] = cplx(s5.real() + s4.imag(), s5.imag() - s4.real());
      out[k + 3 * m] = cplx(s5.real() - s4.imag(), s5.imag() + s4.real());
    }
  } else {
    cplx scratch[kLargestRadix];
    for (int u = 0; u < m; ++u) {
      for (int q = 0; q < p; ++q) scratch[q] = out[u + q * m];
      for (int q1 = 0; q1 < p; ++q1) {
        const std::int64_t k = u + static_cast<std::int64_t>(q1) * m;
        const std::int64_t step = k * fstride % m_n;
        std::int64_t idx = 0;
        cplx sum = scratch[0];
        for (int q = 1; q < p; ++q) {
          idx += step;
          if (idx >= m_n) idx -= m_n;
          sum += Mul(scratch[q], tw[idx]);
        }
        out[k] = sum;
      }
    }
  }
}

}  // namespace detail
}  // namespace grd
