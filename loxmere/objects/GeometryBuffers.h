// Small holders of vertex blocks: CAutoBuffer, a malloc block with an owns
// flag that frees the block on destruction while it owns it, and
// CPointArray, a growable array of GPOINT (growth step count / 8 clamped to
// 4..1024) with checked indexing.
#pragma once

#include <cstdlib>
#include <vector>

#include "afx/Exceptions.h"
#include "geom/Rect.h"

class CAutoBuffer {
 public:
  CAutoBuffer() = default;
  ~CAutoBuffer() { Free(); }
  CAutoBuffer(const CAutoBuffer&) = delete;
  CAutoBuffer& operator=(const CAutoBuffer&) = delete;

  // Allocates bytes (the previous block freed when owned); null on failure.
  void* Allocate(size_t bytes)
  {
    Free();
    m_block = std::malloc(bytes ? bytes : 1);
    m_owns = m_block != nullptr;
    return m_block;
  }
  // Takes a malloc block (owned from now on).
  void Attach(void* block)
  {
    Free();
    m_block = block;
    m_owns = block != nullptr;
  }
  // Points at a block it does not own (nothing is freed).
  void Borrow(void* block)
  {
    Free();
    m_block = block;
  }
  // Gives the block up to the caller.
  void* Detach()
  {
    void* p = m_block;
    m_block = nullptr;
    m_owns = false;
    return p;
  }
  void Free()
  {
    if (m_owns)
      std::free(m_block);
    m_block = nullptr;
    m_owns = false;
  }
  bool Owns() const { return m_owns; }
  void* Get() const { return m_block; }

 private:
  void* m_block = nullptr;
  bool m_owns = false;
};

class CPointArray {
 public:
  int GetSize() const { return static_cast<int>(m_points.size()); }
  bool IsEmpty() const { return m_points.empty(); }
  void RemoveAll() { m_points.clear(); }
  void SetSize(int n)
  {
    Reserve(n);
    m_points.resize(static_cast<size_t>(n < 0 ? 0 : n));
  }
  int Add(const GPOINT& p)
  {
    Reserve(GetSize() + 1);
    m_points.push_back(p);
    return GetSize() - 1;
  }
  void Append(const GPOINT* p, int n)
  {
    Reserve(GetSize() + n);
    m_points.insert(m_points.end(), p, p + n);
  }
  void InsertAt(int i, const GPOINT& p)
  {
    Check(i, true);
    Reserve(GetSize() + 1);
    m_points.insert(m_points.begin() + i, p);
  }
  void RemoveAt(int i, int count = 1)
  {
    Check(i, false);
    if (i + count > GetSize())
      AfxThrowInvalidArgException();
    m_points.erase(m_points.begin() + i, m_points.begin() + i + count);
  }
  GPOINT& operator[](int i)
  {
    Check(i, false);
    return m_points[static_cast<size_t>(i)];
  }
  const GPOINT& operator[](int i) const
  {
    Check(i, false);
    return m_points[static_cast<size_t>(i)];
  }
  GPOINT* GetData() { return m_points.data(); }
  const GPOINT* GetData() const { return m_points.data(); }

 private:
  void Check(int i, bool allowEnd) const
  {
    if (i < 0 || i > GetSize() || (!allowEnd && i == GetSize()))
      AfxThrowInvalidArgException();
  }
  void Reserve(int n)
  {
    if (n <= static_cast<int>(m_points.capacity()))
      return;
    int step = GetSize() / 8;
    step = step < 4 ? 4 : step > 1024 ? 1024 : step;
    int want = GetSize() + step;
    m_points.reserve(static_cast<size_t>(want > n ? want : n));
  }
  std::vector<GPOINT> m_points;
};
