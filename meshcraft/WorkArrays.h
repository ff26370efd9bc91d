// Counted arrays of doubles (and of ints, bytes, points) and row-major 2-D
// arrays on them: one owner for the scratch arrays of the gridding methods.
#pragma once

#include <cstdint>
#include <new>

#include "meshcraft/Faults.h"

namespace grd {

template <class T>
class CCountedArray {
 public:
  CCountedArray() = default;
  explicit CCountedArray(int n) { Allocate(n); }
  CCountedArray(int n, const T& value) { Allocate(n, value); }
  CCountedArray(const CCountedArray& other) { *this = other; }
  CCountedArray& operator=(const CCountedArray& other) {
    if (this == &other) return *this;
    if (m_capacity < other.m_count) Reserve(other.m_count);
    for (int i = 0; i < other.m_count; ++i) m_data[i] = other.m_data[i];
    m_count = other.m_count;
    return *this;
  }
  ~CCountedArray() { delete[] m_data; }

  // count = capacity = n, every element zero (or value).
  void Allocate(int n, const T& value = T()) {
    T* block = NewBlock(n);
    delete[] m_data;
    m_data = block;
    m_count = m_capacity = n;
    for (int i = 0; i < n; ++i) m_data[i] = value;
  }
  // A new block of exactly n elements unless the capacity is n already; the
  // contents are not kept and the count is not changed.
  void Reserve(int n) {
    if (n == m_capacity) return;
    T* block = NewBlock(n);
    delete[] m_data;
    m_data = block;
    m_capacity = n;
  }
  // count = n, every element zero; the block grows only when too small.
  void Resize(int n) {
    if (m_capacity < n) Reserve(n);
    m_count = n;
    for (int i = 0; i < n; ++i) m_data[i] = T();
  }
  void Fill(const T& value) {
    for (int i = 0; i < m_count; ++i) m_data[i] = value;
  }

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  T& operator[](int i) { return m_data[i]; }
  const T& operator[](int i) const { return m_data[i]; }

 private:
  static T* NewBlock(int n) {
    // Blocks whose size in bytes does not fit in 32 bits are refused.
    if (n < 0 || static_cast<std::uint64_t>(n) * sizeof(T) > 0xFFFFFFFFull) throw std::bad_alloc();
    return new T[n > 0 ? n : 0]();
  }

  int m_count = 0;
  int m_capacity = 0;
  T* m_data = nullptr;
};

template <class T>
class CCountedArray2D {
 public:
  CCountedArray2D() = default;
  CCountedArray2D(int rows, int cols) { Resize(rows, cols); }
  CCountedArray2D(int rows, int cols, const T& value) { Resize(rows, cols, value); }

  // rows x cols elements, every one zero (or value).
  void Resize(int rows, int cols, const T& value = T()) {
    if (rows < 0 || cols < 0 || static_cast<std::int64_t>(rows) * cols > 0x7FFFFFFF) throw std::bad_alloc();
    m_array.Allocate(rows * cols, value);
    m_rows = rows;
    m_cols = cols;
  }
  T* At(int row, int col) { return m_array.Data() + (static_cast<std::int64_t>(row) * m_cols + col); }
  const T* At(int row, int col) const { return m_array.Data() + (static_cast<std::int64_t>(row) * m_cols + col); }
  void Fill(const T& value) { m_array.Fill(value); }

  int Rows() const { return m_rows; }
  int Cols() const { return m_cols; }
  CCountedArray<T>& Elements() { return m_array; }
  const CCountedArray<T>& Elements() const { return m_array; }

 private:
  int m_rows = 0;
  int m_cols = 0;
  CCountedArray<T> m_array;
};

typedef CCountedArray<double> CDoubleArray;
typedef CCountedArray2D<double> CDoubleArray2D;
typedef CCountedArray<std::int32_t> CIntArray;
typedef CCountedArray2D<std::int32_t> CIntArray2D;
typedef CCountedArray<unsigned char> CByteArray;
typedef CCountedArray2D<unsigned char> CByteArray2D;
typedef CCountedArray<xy> CPointArray;
typedef CCountedArray2D<xy> CPointArray2D;

}  // namespace grd
