// Discrete Fourier transform of complex sequences of any length, for the
// spectral operations on grids: mixed radix for lengths made of small
// factors, Bluestein's chirp convolution for lengths with a large prime
// factor.
#pragma once

#include <complex>
#include <memory>
#include <vector>

namespace grd {
namespace detail {

class CFourierTransform {
 public:
  explicit CFourierTransform(int n);
  ~CFourierTransform();
  CFourierTransform(const CFourierTransform&) = delete;
  CFourierTransform& operator=(const CFourierTransform&) = delete;

  int Size() const { return m_n; }
  // In place: X(k) = sum x(j) exp(-2 pi i j k / n), or with +i when inverse
  // (not divided by n).
  void Transform(std::complex<double>* data, bool inverse) const;

  // The smallest length >= n made of the factors 2, 3, 5 and 7.
  static int GoodSize(int n);

 private:
  void Forward(std::complex<double>* data) const;
  void Stage(std::complex<double>* out, const std::complex<double>* in, int stride, int level) const;

  int m_n;
  std::vector<int> m_radix;                  // radices, first stage first
  std::vector<std::complex<double>> m_twiddle;  // exp(-2 pi i k / n)
  // Bluestein's form: chirp, transformed kernel and the inner power-of-two transform.
  std::unique_ptr<CFourierTransform> m_inner;
  std::vector<std::complex<double>> m_chirp, m_kernel;
};

}  // namespace detail
}  // namespace grd
