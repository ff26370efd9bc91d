#include "meshcraft/MinimumCurvature.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <type_traits>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <immintrin.h>
#include <sys/mman.h>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/FaultTopology.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"

namespace grd {
namespace {

constexpr std::int32_t kOrphan = INT_MAX;

// Link bits: (row, column) offsets of the twelve stencil neighbours.
struct Link {
  std::int32_t bit;
  int dr, dc;
};
constexpr Link kLinks[12] = {{1, 2, 0},    {2, 1, -1},   {4, 1, 0},     {8, 1, 1},
                             {16, 0, -2},  {32, 0, -1},  {64, 0, 1},    {128, 0, 2},
                             {256, -1, -1}, {512, -1, 0}, {1024, -1, 1}, {2048, -2, 0}};

// Halves go away from zero; far values are kept inside the int range.
int Nint(double v) {
  if (!(v > -1e9)) return INT_MIN / 2;
  if (!(v < 1e9)) return INT_MAX / 2;
  return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5);
}

struct Parameters {
  double maxResidual;
  int maxIterations;
  double ratio;
  double internalTension;
  double boundaryTension;
  double relaxation;
};

enum SolveResult { SOLVED, NOT_CONVERGED, STOPPED };

constexpr size_t kHugePage = size_t(1) << 21;
// Work arrays of this many bytes or more ask for huge pages.
constexpr size_t kHugeFrom = kHugePage;

// Asks for huge pages over the whole huge pages inside [p, p + bytes); only
// a hint, for memory not yet touched.
void AdviseHugePages(void* p, size_t bytes) {
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Mappings of work memory that earlier calls have given back, kept for the
// calls to come: the first touch of a page the system has not given the
// process yet costs far more than clearing the same bytes again (the
// system clears it, and may have to find it first). Only [begin, dirty) of
// a spare mapping may hold anything but zeros; the system may take its
// pages back at any time (they are given back as free-when-needed), which
// leaves them zero. At most kSpareBytes of mappings are kept.
struct CWorkChunk {
  void* map = nullptr;
  size_t size = 0;
  std::uintptr_t begin = 0, end = 0, dirty = 0;
};

class CSpareChunks {
 public:
  // The smallest spare mapping of at least bytes of aligned room, taken
  // out of the spares; false when there is none.
  static bool Take(size_t bytes, CWorkChunk& out) {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<CWorkChunk>& spares = List();
    size_t best = spares.size();
    for (size_t k = 0; k < spares.size(); ++k)
      if (spares[k].end - spares[k].begin >= bytes &&
          (best == spares.size() || spares[k].size < spares[best].size))
        best = k;
    if (best == spares.size()) return false;
    out = spares[best];
    spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(best));
    return true;
  }
  // Keeps a mapping for the calls to come, or unmaps it when the spares
  // hold enough (the smaller ones go first).
  static void Give(const CWorkChunk& chunk) {
    if (chunk.dirty > chunk.begin) {
      const std::uintptr_t to = std::min(chunk.end, (chunk.dirty + kHugePage - 1) & ~(kHugePage - 1));
      ::madvise(reinterpret_cast<void*>(chunk.begin), to - chunk.begin, MADV_FREE);
    }
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<CWorkChunk>& spares = List();
    try {
      spares.push_back(chunk);
    } catch (const std::bad_alloc&) {
      ::munmap(chunk.map, chunk.size);
      return;
    }
    std::sort(spares.begin(), spares.end(), [](const CWorkChunk& a, const CWorkChunk& b) { return a.size > b.size; });
    size_t kept = 0, k = 0;
    for (; k < spares.size() && kept + spares[k].size <= kSpareBytes; ++k) kept += spares[k].size;
    for (size_t d = k; d < spares.size(); ++d) ::munmap(spares[d].map, spares[d].size);
    spares.resize(k);
  }

 private:
  static constexpr size_t kSpareBytes = size_t(1) << 30;
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<CWorkChunk>& List() {
    static std::vector<CWorkChunk> spares;
    return spares;
  }
};

// The work memory of one call: one mapping on huge pages (more when it is
// used up), handed out in pieces that stay until the call ends. Only the
// huge pages that a piece touches are ever cleared and given, so a piece
// costs what it uses, and the small arrays share pages. A page fault costs
// far more than clearing the huge page it brings, and the system clears a
// page of its own (4 KiB) at every fault: arrays of more than a few pages
// would cost more to touch first than to sweep many times. The mappings
// go to the spares when the call ends, and a call takes its mappings from
// there first, clearing again only what an earlier call wrote.
class CArena {
 public:
  explicit CArena(size_t bytes) { Map(bytes); }
  ~CArena() {
    Close();
    for (const CWorkChunk& c : m_chunks) CSpareChunks::Give(c);
  }
  CArena(const CArena&) = delete;
  CArena& operator=(const CArena&) = delete;
  // bytes of room, 64-byte aligned, all zero.
  void* Take(size_t bytes) {
    bytes = (bytes + 63) & ~size_t(63);
    if (bytes > m_end - m_next) Map(std::max(bytes, kChunk));
    void* p = reinterpret_cast<void*>(m_next);
    const std::uintptr_t from = std::max(m_next, m_cleared), to = std::min(m_dirty, m_next + bytes);
    if (from < to) std::memset(reinterpret_cast<void*>(from), 0, to - from);
    m_next += bytes;
    return p;
  }
  // The part of the next bytes of room that an earlier call wrote:
  // [from, to), empty when there is none. Once the caller has cleared it,
  // Cleared(to) spares Take clearing it again.
  std::pair<std::uintptr_t, std::uintptr_t> Written(size_t bytes) const {
    const std::uintptr_t to = std::min(m_dirty, m_next + std::min(bytes, m_end - m_next));
    return {m_next, std::max(m_next, to)};
  }
  void Cleared(std::uintptr_t to) { m_cleared = to; }
  // The part of the first bytes of the mapping being handed out that no
  // call has written yet, in whole huge pages: [from, to), empty when
  // there is none.
  std::pair<std::uintptr_t, std::uintptr_t> Unwritten(size_t bytes) const {
    const std::uintptr_t begin = m_chunks.back().begin;
    const std::uintptr_t from = (std::max(m_dirty, m_next) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = std::min(m_end, begin + std::min(bytes, m_end - begin)) & ~(kHugePage - 1);
    return {from, std::max(from, to)};
  }
  // The arena of the calling thread's current call, or null.
  static CArena*& Current() {
    thread_local CArena* current = nullptr;
    return current;
  }

 private:
  static constexpr size_t kChunk = size_t(64) << 20;
  // The mapping being handed out records how far it was written.
  void Close() {
    if (!m_chunks.empty()) m_chunks.back().dirty = std::max(m_dirty, m_next);
  }
  void Map(size_t bytes) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    Close();
    CWorkChunk c;
    if (!CSpareChunks::Take(bytes, c)) {
      const size_t size = ((bytes + kHugePage - 1) & ~(kHugePage - 1)) + kHugePage;
      void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      c.map = p;
      c.size = size;
      c.begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
      c.end = reinterpret_cast<std::uintptr_t>(p) + size;
      c.dirty = c.begin;
      AdviseHugePages(reinterpret_cast<void*>(c.begin), c.end - c.begin);
    }
    m_chunks.push_back(c);
    m_next = c.begin;
    m_end = c.end;
    m_dirty = c.dirty;
    m_cleared = 0;
  }
  std::vector<CWorkChunk> m_chunks;
  // Room is handed out from m_next; below m_dirty it may not be zero,
  // except below m_cleared (room cleared ahead).
  std::uintptr_t m_next = 0, m_end = 0, m_dirty = 0, m_cleared = 0;
};

// The arena of a call, current on the calling thread while it lives.
class CArenaScope {
 public:
  explicit CArenaScope(size_t bytes) : m_arena(bytes), m_previous(CArena::Current()) { CArena::Current() = &m_arena; }
  ~CArenaScope() { CArena::Current() = m_previous; }
  const CArena& Arena() const { return m_arena; }
  CArena& Arena() { return m_arena; }
  CArenaScope(const CArenaScope&) = delete;
  CArenaScope& operator=(const CArenaScope&) = delete;

 private:
  CArena m_arena;
  CArena* m_previous;
};

// A work array of at least n elements, all zero when made: from the
// current call's arena (CArena) when there is one, else on pages of its own
// (huge pages for large arrays).
template <class T>
class CWorkArray {
 public:
  CWorkArray() = default;
  explicit CWorkArray(size_t n) { Resize(n); }
  ~CWorkArray() { Release(); }
  CWorkArray(const CWorkArray&) = delete;
  CWorkArray& operator=(const CWorkArray&) = delete;
  // Room for n elements; the content is kept only when there was room.
  // True when the room is new (and so all zero).
  bool Reserve(size_t n) {
    if (n <= m_n) return false;
    Release();
    constexpr size_t kHuge = kHugePage;
    if (n > (SIZE_MAX - 2 * kHuge) / sizeof(T)) throw std::bad_alloc();
    if (CArena* arena = CArena::Current()) {
      m_data = static_cast<T*>(arena->Take(n * sizeof(T)));
      m_n = n;
      return true;
    }
    // A huge page is cleared whole where it is first touched, and giving
    // mapped pages back costs the system more than the heap: only arrays of
    // a few huge pages are mapped; smaller ones come from the heap.
    if (n * sizeof(T) < kHugeFrom) {
      void* p = std::calloc(n, sizeof(T));
      if (!p) throw std::bad_alloc();
      m_heap = true;
      m_map = p;
      m_data = static_cast<T*>(p);
      m_n = n;
      return true;
    }
    const size_t bytes = (n * sizeof(T) + kHuge - 1) & ~(kHuge - 1);
    m_mapped = bytes + kHuge;
    void* p = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    m_map = p;
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1));
    AdviseHugePages(aligned, bytes);
    m_data = static_cast<T*>(aligned);
    m_n = bytes / sizeof(T);
    return true;
  }
  // n elements, all zero. New room is left untouched: its pages are
  // cleared where they are first written, on whichever thread does so.
  void Resize(size_t n) {
    if (!Reserve(n)) std::fill(m_data, m_data + n, T());
  }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  T& operator[](size_t i) { return m_data[i]; }

 private:
  void Release() {
    if (m_map && m_heap) std::free(m_map);
    else if (m_map) ::munmap(m_map, m_mapped);
    m_map = nullptr;
    m_heap = false;
    m_data = nullptr;
    m_n = 0;
  }
  void* m_map = nullptr;
  bool m_heap = false;
  size_t m_mapped = 0;
  T* m_data = nullptr;
  size_t m_n = 0;
};

// One level of R x K nodes: values with the full grid's row stride, the
// level's flag words, spacings.
struct Level {
  int R, K;
  double dx, dy;
  double xMin, yMin;
  CWorkArray<std::int32_t> flags;  // R x K
  std::int32_t& Flag(int i, int j) { return flags[static_cast<size_t>(i) * K + j]; }
  // The level's flag words, all 0.
  void ClearFlags() { flags.Resize(static_cast<size_t>(R) * K); }
  RPoint Position(int i, int j) const { return RPoint(xMin + j * dx, yMin + i * dy); }
};

// The interior stencil's weights, for the wide sweep.
struct Stencil {
  double k0, kc1, kr1, kc2, kr2, kd, inv;
};

// Whether the wide sweep may run on this processor.
bool WideSweep() {
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  return wide;
}

// (GCC 12 takes the undefined source of its 512-bit intrinsics for an
// uninitialised value.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The interior stencil at the eight columns of q on (those of valid only),
// with the operations of the one-node loop in the same order. k holds the
// six weights.
__attribute__((target("avx512f,avx512vl"), always_inline)) inline __m512d StencilChunk(const double* q, ptrdiff_t w,
                                                                                     __mmask8 valid,
                                                                                     const __m512d* k) {
#define LX_LD(a) _mm512_maskz_loadu_pd(valid, (a))
  __m512d s = _mm512_mul_pd(k[0], LX_LD(q));
  s = _mm512_add_pd(s, _mm512_mul_pd(k[1], _mm512_add_pd(LX_LD(q - 1), LX_LD(q + 1))));
  s = _mm512_add_pd(s, _mm512_mul_pd(k[2], _mm512_add_pd(LX_LD(q - w), LX_LD(q + w))));
  s = _mm512_add_pd(s, _mm512_mul_pd(k[3], _mm512_add_pd(LX_LD(q - 2), LX_LD(q + 2))));
  s = _mm512_add_pd(s, _mm512_mul_pd(k[4], _mm512_add_pd(LX_LD(q - 2 * w), LX_LD(q + 2 * w))));
  s = _mm512_add_pd(s, _mm512_mul_pd(k[5], _mm512_add_pd(_mm512_add_pd(LX_LD(q + w - 1), LX_LD(q + w + 1)),
                                                         _mm512_add_pd(LX_LD(q - w - 1), LX_LD(q - w + 1)))));
#undef LX_LD
  return s;
}

// The penalty of a coarse grade (see CCoarseCorrection) at one row: for
// each node the weight of itself (C), of its neighbours to the east (E),
// north (N), north-east (NE) and north-west (NW), and 1 / (c0 + C), in
// planes with the values' layout (node (i, 0) at the pointers, rows w
// apart, margins of 0). The weight of a node's neighbour to the west is the
// east weight of that neighbour, and so on: the penalty is symmetric.
struct PenaltyRow {
  const float *C, *E, *N, *NE, *NW, *inv;
};

// The penalty term at the eight columns of q on (those of valid only), in
// the order of the one-node loop (PenaltyTerm).
__attribute__((target("avx512f,avx512vl"), always_inline)) inline __m512d PenaltyChunk(const double* q, ptrdiff_t w,
                                                                                      __mmask8 valid,
                                                                                      const PenaltyRow& p, int c) {
#define LX_LD(a) _mm512_maskz_loadu_pd(valid, (a))
#define LX_LF(a) _mm512_cvtps_pd(_mm256_maskz_loadu_ps(valid, (a)))
  __m512d t = _mm512_mul_pd(LX_LF(p.C + c), LX_LD(q));
  t = _mm512_add_pd(t, _mm512_add_pd(_mm512_mul_pd(LX_LF(p.E + c), LX_LD(q + 1)),
                                     _mm512_mul_pd(LX_LF(p.E + c - 1), LX_LD(q - 1))));
  t = _mm512_add_pd(t, _mm512_add_pd(_mm512_mul_pd(LX_LF(p.N + c), LX_LD(q + w)),
                                     _mm512_mul_pd(LX_LF(p.N + c - w), LX_LD(q - w))));
  t = _mm512_add_pd(t, _mm512_add_pd(_mm512_mul_pd(LX_LF(p.NE + c), LX_LD(q + w + 1)),
                                     _mm512_mul_pd(LX_LF(p.NE + c - w - 1), LX_LD(q - w - 1))));
  t = _mm512_add_pd(t, _mm512_add_pd(_mm512_mul_pd(LX_LF(p.NW + c), LX_LD(q + w - 1)),
                                     _mm512_mul_pd(LX_LF(p.NW + c - w + 1), LX_LD(q - w + 1))));
#undef LX_LF
#undef LX_LD
  return t;
}

// The penalty term at node j of a row, q at the node.
inline double PenaltyTerm(const double* q, ptrdiff_t w, const PenaltyRow& p, int j) {
  double t = static_cast<double>(p.C[j]) * q[0];
  t = t + (static_cast<double>(p.E[j]) * q[1] + static_cast<double>(p.E[j - 1]) * q[-1]);
  t = t + (static_cast<double>(p.N[j]) * q[w] + static_cast<double>(p.N[j - w]) * q[-w]);
  t = t + (static_cast<double>(p.NE[j]) * q[w + 1] + static_cast<double>(p.NE[j - w - 1]) * q[-w - 1]);
  t = t + (static_cast<double>(p.NW[j]) * q[w - 1] + static_cast<double>(p.NW[j - w + 1]) * q[-w + 1]);
  return t;
}

// The relaxation of the nodes of columns cs + 3n of one row of a level
// without nodes beside faults, in the tiles of [j0, j1) that are active
// (all when act is null), eight columns at a time: the stencil is worked out
// at every column and kept at the subset's free nodes only, which never read
// each other (free holds a bit for each node of the row, set when it is
// free). Each node gets the very operations of the one-node loop, in
// the same order, so the values are the same. The new values are stored
// only once the row has been read, so that no load waits on a store. buf
// has room for j1 + 8 values, masks for j1 / 8 + 1.
//
// With a penalty (a grade's, kPenalty), every node is free and every tile
// swept (free and act are not read): each node takes the stencil plus the
// penalty, less the right-hand side, over c0 plus its penalty weight.
template <bool kPenalty>
__attribute__((target("avx512f,avx512vl"))) void SweepRowWide(double* row, ptrdiff_t w, const unsigned char* free,
                                                               const double* frhs, int cs, int j0, int j1,
                                                               const unsigned char* act, double* tiles,
                                                               const Stencil& k, const PenaltyRow& pen, double omega,
                                                               double* buf, unsigned char* masks, double& big) {
  const __m512d weights[6] = {_mm512_set1_pd(k.k0),  _mm512_set1_pd(k.kc1), _mm512_set1_pd(k.kr1),
                              _mm512_set1_pd(k.kc2), _mm512_set1_pd(k.kr2), _mm512_set1_pd(k.kd)};
  const __m512d inv = _mm512_set1_pd(k.inv), om = _mm512_set1_pd(omega);
  // The lanes of the subset in a chunk that starts at a column of class r
  // mod 3.
  __mmask8 sub[3];
  for (int r = 0; r < 3; ++r) {
    unsigned m = 0;
    for (int l = 0; l < 8; ++l)
      if ((r + l) % 3 == cs) m |= 1u << l;
    sub[r] = static_cast<__mmask8>(m);
  }
  constexpr int kTile = 16;
  for (int t = j0 / kTile; t * kTile < j1; ++t) {
    if (act && !act[t]) continue;
    const int from = t * kTile, to = std::min(j1, from + kTile);
    __m512d most = _mm512_setzero_pd();
    for (int c = from; c < to; c += 8) {
      const __mmask8 valid = to - c >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << (to - c)) - 1);
      const double* q = row + c;
      const __m512d q0 = _mm512_maskz_loadu_pd(valid, q);
      __m512d s = StencilChunk(q, w, valid, weights);
      __m512d by = inv;
      if constexpr (kPenalty) {
        s = _mm512_add_pd(s, PenaltyChunk(q, w, valid, pen, c));
        by = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(valid, pen.inv + c));
      }
      const __m512d corr = frhs ? _mm512_mul_pd(_mm512_sub_pd(s, _mm512_maskz_loadu_pd(valid, frhs + c)), by)
                                : _mm512_mul_pd(s, by);
      const __mmask8 keep =
          static_cast<__mmask8>(sub[c % 3] & valid & (kPenalty ? static_cast<unsigned char>(0xFF) : free[c / 8]));
      _mm512_storeu_pd(buf + c, _mm512_sub_pd(q0, _mm512_mul_pd(om, corr)));
      masks[c / 8] = keep;
      most = _mm512_max_pd(most, _mm512_maskz_mov_pd(keep, _mm512_abs_pd(corr)));
    }
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, most);
    double a = 0;
    for (double v : lanes) a = std::max(a, v);
    tiles[t] = std::max(tiles[t], a);
    big = std::max(big, a);
  }
  for (int t = j0 / kTile; t * kTile < j1; ++t) {
    if (act && !act[t]) continue;
    const int from = t * kTile, to = std::min(j1, from + kTile);
    for (int c = from; c < to; c += 8) _mm512_mask_storeu_pd(row + c, masks[c / 8], _mm512_loadu_pd(buf + c));
  }
}

// The interior stencil (plus the penalty, with one) at every column of
// [0, K) of a row (node (i, 0) at row, rows w apart) into out, eight
// columns at a time.
__attribute__((target("avx512f,avx512vl"))) void StencilRowWide(const double* row, ptrdiff_t w, int K,
                                                                 const Stencil& k, const PenaltyRow* pen,
                                                                 double* out) {
  const __m512d weights[6] = {_mm512_set1_pd(k.k0),  _mm512_set1_pd(k.kc1), _mm512_set1_pd(k.kr1),
                              _mm512_set1_pd(k.kc2), _mm512_set1_pd(k.kr2), _mm512_set1_pd(k.kd)};
  for (int c = 0; c < K; c += 8) {
    const __mmask8 valid = K - c >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << (K - c)) - 1);
    __m512d s = StencilChunk(row + c, w, valid, weights);
    if (pen) s = _mm512_add_pd(s, PenaltyChunk(row + c, w, valid, *pen, c));
    _mm512_mask_storeu_pd(out + c, valid, s);
  }
}
#pragma GCC diagnostic pop

// The sums of ApplyTop over the free nodes of a row: r.d, d.Ld, and with a
// last step s also r.s, d.Ls, s.Ld, s.Ls (else 0). Each sum runs in eight
// parts, one for each column mod 8, added up as ((0 + 1) + (2 + 3)) +
// ((4 + 5) + (6 + 7)); the wide form (free holds a bit for each node, set
// when it is free) does the very same operations.
void RowSums(const double* r, const double* d, const double* ld, const double* s, const double* ls,
             const std::int32_t* flags, int K, bool step, double* out) {
  double part[6][8] = {};
  for (int j = 0; j < K; ++j) {
    if (flags[j] != 0) continue;
    const int u = j & 7;
    part[0][u] += r[j] * d[j];
    part[1][u] += d[j] * ld[j];
    if (step) {
      part[2][u] += r[j] * s[j];
      part[3][u] += d[j] * ls[j];
      part[4][u] += s[j] * ld[j];
      part[5][u] += s[j] * ls[j];
    }
  }
  for (int k = 0; k < 6; ++k) {
    const double* p = part[k];
    out[k] = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
  }
}

__attribute__((target("avx512f,avx512vl"))) void RowSumsWide(const double* r, const double* d, const double* ld,
                                                              const double* s, const double* ls,
                                                              const unsigned char* free, int K, bool step,
                                                              double* out) {
  __m512d part[6];
  for (__m512d& p : part) p = _mm512_setzero_pd();
  for (int c = 0; c < K; c += 8) {
    const __mmask8 valid = K - c >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << (K - c)) - 1);
    const __mmask8 m = static_cast<__mmask8>(valid & free[c / 8]);
    const __m512d rv = _mm512_maskz_loadu_pd(m, r + c), dv = _mm512_maskz_loadu_pd(m, d + c);
    const __m512d ldv = _mm512_maskz_loadu_pd(m, ld + c);
    // A lane left out adds nothing (+0 to each part, as the one-node loop
    // skips it; the parts start at +0 and a sum of +0 and x is x).
    part[0] = _mm512_mask_add_pd(part[0], m, part[0], _mm512_mul_pd(rv, dv));
    part[1] = _mm512_mask_add_pd(part[1], m, part[1], _mm512_mul_pd(dv, ldv));
    if (step) {
      const __m512d sv = _mm512_maskz_loadu_pd(m, s + c), lsv = _mm512_maskz_loadu_pd(m, ls + c);
      part[2] = _mm512_mask_add_pd(part[2], m, part[2], _mm512_mul_pd(rv, sv));
      part[3] = _mm512_mask_add_pd(part[3], m, part[3], _mm512_mul_pd(dv, lsv));
      part[4] = _mm512_mask_add_pd(part[4], m, part[4], _mm512_mul_pd(sv, ldv));
      part[5] = _mm512_mask_add_pd(part[5], m, part[5], _mm512_mul_pd(sv, lsv));
    }
  }
  for (int k = 0; k < 6; ++k) {
    alignas(64) double p[8];
    _mm512_store_pd(p, part[k]);
    out[k] = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
  }
}

// Helpers that share the rows of a loop with the caller's thread, a few
// rows at a time, each taking the next rows that nobody has taken. The
// caller waits for rows taken, never for a helper to wake: one that the
// system keeps waiting delays no more than the rows it holds, and the
// caller does whatever the helpers do not. The work of a row must not
// depend on which thread does it.
class CRowTeam {
 public:
  explicit CRowTeam(int threads) {
    for (int t = 1; t < threads; ++t)
      m_helpers.emplace_back([this] {
        for (unsigned seen = 0;;) {
          SpinWhile([&] { return m_wake.load(std::memory_order_acquire) == seen; });
          m_wake.wait(seen, std::memory_order_acquire);
          seen = m_wake.load(std::memory_order_acquire);
          if (m_stop.load(std::memory_order_acquire)) return;
          Take();
        }
      });
  }
  ~CRowTeam() {
    m_stop.store(true, std::memory_order_release);
    m_wake.fetch_add(1, std::memory_order_acq_rel);
    m_wake.notify_all();
    for (std::thread& t : m_helpers) t.join();
  }
  CRowTeam(const CRowTeam&) = delete;
  CRowTeam& operator=(const CRowTeam&) = delete;

  // work(rowBegin, rowEnd) over [0, R); on the helpers too when the rows
  // hold work enough (R rows of about R nodes).
  template <class Work>
  void Run(int R, Work&& work) {
    RunParts(static_cast<double>(R) * R, R, kRows, work);
  }
  // work(partBegin, partEnd) over [0, n) parts, taken grain at a time, which
  // hold about nodes nodes in all; shared as Run shares rows. Every loop of
  // work enough is shared: the loops come a fraction of a millisecond
  // apart, so the helpers are still polling when the next one comes, where
  // a loop run alone would let them fall asleep (and a later one wait for
  // their waking). The team's size is what follows the system's load.
  template <class Work>
  void RunParts(double nodes, int n, int grain, Work&& work) {
    if (m_helpers.empty() || nodes < kLeastShared || n < 2) {
      work(0, n);
      return;
    }
    Share(n, grain, work);
  }
  int Threads() const { return static_cast<int>(m_helpers.size()) + 1; }

 private:
  static constexpr int kRows = 16;
  // The fewest nodes worth sharing: a loop of fewer takes a few
  // microseconds, about what handing it out costs.
  static constexpr double kLeastShared = 1 << 13;
  static constexpr std::chrono::microseconds kSpin{200};
  static constexpr std::uint64_t kField = (1u << 20) - 1, kRunMask = (1u << 23) - 1;

  template <class Work>
  void Share(int R, int grain, Work& work) {
    m_grain.store(grain, std::memory_order_relaxed);
    m_work = [&work](int a, int b) { work(a, b); };
    m_done.store(0, std::memory_order_relaxed);
    m_run = (m_run + 1) & kRunMask;
    // Which run, its rows and the next row free, in one word that every
    // taking of rows changes at once.
    m_claim.store((m_run << 40) | (static_cast<std::uint64_t>(R) << 20), std::memory_order_release);
    m_wake.fetch_add(1, std::memory_order_acq_rel);
    m_wake.notify_all();
    Take();
    SpinWhile([&] { return m_done.load(std::memory_order_acquire) < R; });
    for (int d = m_done.load(std::memory_order_acquire); d < R; d = m_done.load(std::memory_order_acquire))
      m_done.wait(d, std::memory_order_acquire);
  }
  // Polls busy while holds() and for kSpin at most before a wait puts the
  // thread to sleep: on a busy system a thread woken from sleep may wait
  // milliseconds for a core, and the loops shared here come a fraction of a
  // millisecond apart.
  template <class Holds>
  static void SpinWhile(Holds&& holds) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int n = 0; holds(); ++n) {
      _mm_pause();
      if ((n & 63) == 63 && std::chrono::steady_clock::now() > until) return;
    }
  }
  void Take() {
    std::uint64_t c = m_claim.load(std::memory_order_acquire);
    for (;;) {
      const int rows = static_cast<int>((c >> 20) & kField), a = static_cast<int>(c & kField);
      if (a >= rows) return;
      // Rows not all taken when c was read; c may be of a run that has
      // ended since, when the exchange below fails. The grain is read
      // after the claim (acquire), so it is the grain of c's run whenever
      // the exchange succeeds.
      const int b = std::min(rows, a + m_grain.load(std::memory_order_relaxed));
      if (!m_claim.compare_exchange_weak(c, c + static_cast<std::uint64_t>(b - a), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
        continue;
      m_work(a, b);
      if (m_done.fetch_add(b - a, std::memory_order_acq_rel) + (b - a) == rows) m_done.notify_all();
      c = m_claim.load(std::memory_order_acquire);
    }
  }

  std::vector<std::thread> m_helpers;
  std::function<void(int, int)> m_work;
  std::atomic<int> m_grain{kRows};
  std::uint64_t m_run = 0;
  std::atomic<std::uint64_t> m_claim{0};
  std::atomic<int> m_done{0};
  std::atomic<unsigned> m_wake{0};
  std::atomic<bool> m_stop{false};
};

// The relaxation solver over the level and its ghosts.
//
// The ghost values around the level are not unknowns of their own: every
// edge and corner condition is an equation that gives a ghost value from the
// level's nodes, so the ghosts are set from the nodes exactly (never
// over-relaxed) before each subset of the interior sweep. They hold for
// every edge node, the fixed ones too, so the ghost beside a node that holds
// data follows that datum. Only the nodes are over-relaxed, and the largest
// correction of an iteration is that of the nodes.
class CLevelSolver {
 public:
  // values is node (0, 0) of the level, with rows stride apart and room
  // for two ghost rows and columns on every side. A solver that does not
  // relax (relaxes false) only sets ghosts and applies the stencil.
  // The level's flags are read on the team's threads, when there is a team.
  CLevelSolver(Level& level, const Parameters& p, double* values, int stride, bool relaxes = true,
               CRowTeam* team = nullptr)
      : m_level(level), R(level.R), K(level.K), W(stride), z0(values) {
    if (relaxes) m_rowTiles.Reserve(static_cast<size_t>(R) * m_tileCols);
    // The ghosts start at 0 in every solve.
    for (int i = -2; i < R + 2; ++i) {
      const bool ghostRow = i < 0 || i >= R;
      for (int j = -2; j < K + 2; ++j) {
        if (ghostRow || j < 0 || j >= K) z(i, j) = 0;
        if (!ghostRow && j == 0) j = K - 1;
      }
    }
    auto rows = [team, this](auto&& work) {
      if (team) team->Run(R, work);
      else work(0, R);
    };
    if (relaxes) {
      std::atomic<bool> linked{false};
      rows([&](int i0, int i1) {
        if (std::any_of(m_level.flags.data() + static_cast<size_t>(i0) * K,
                        m_level.flags.data() + static_cast<size_t>(i1) * K, [](std::int32_t f) { return f > 0; }))
          linked.store(true, std::memory_order_relaxed);
      });
      m_plain = !linked.load();
    }
    if (relaxes && m_plain && WideSweep()) {
      m_freeBits.Reserve(static_cast<size_t>(R) * m_freeStride);
      rows([&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
          const std::int32_t* f = m_level.flags.data() + static_cast<size_t>(i) * K;
          unsigned char* b = m_freeBits.data() + static_cast<size_t>(i) * m_freeStride;
          for (int j = 0; j < K; ++j)
            if (f[j] == 0) b[j >> 3] = static_cast<unsigned char>(b[j >> 3] | (1u << (j & 7)));
        }
      });
    }
    const double beta = level.dx / (p.ratio * level.dy);
    B = beta * beta;
    const double Ti = p.internalTension, Tb = p.boundaryTension, D = 1 - Ti, Db = 1 - Tb;
    e = -2 * (1 + B);
    c0 = D * (6 * B * B + 8 * B + 6) + Ti * (2 * B + 2);
    wc1 = D * (-4 - 4 * B) - Ti;
    wr1 = D * (-4 * B - 4 * B * B) - B * Ti;
    wc2 = D;
    wr2 = B * B * D;
    wd = 2 * B * D;
    b1 = Db + Tb / 2, b0 = -2 * Db, b2 = Db - Tb / 2;
    b1y = Db + Tb / (2 * beta), b0y = -2 * Db, b2y = Db - Tb / (2 * beta);
  }

  double& z(int i, int j) { return z0[i * W + j]; }
  double* Row(int i) { return z0 + i * W; }
  int Stride() const { return W; }

  // The ghost values are set from the current nodes, in this order: the
  // inner ghosts of the four edges (the second derivative across the edge,
  // in tension), then the corners (no twist), then the outer ghosts beside
  // free edge nodes (no change of the Laplacian across the edge), which read
  // the others. A node beside a fault whose link across the edge is cut
  // reads no ghost; one whose inward link is cut gets a level ghost.
  //
  // Each ghost reads only the nodes of its own row (side ghosts) or its own
  // column (bottom and top ghosts) and those next to it, so the ghosts can
  // be set a band of rows at a time.
  void InnerLeft(int i) {
    const std::int32_t f = m_level.Flag(i, 0);
    if (f <= 0) z(i, -1) = -(b0 * z(i, 0) + b2 * z(i, 1)) / b1;
    else if (f != kOrphan && !(f & 32)) z(i, -1) = (f & 64) ? z(i, 0) : -(b0 * z(i, 0) + b2 * z(i, 1)) / b1;
  }
  void InnerRight(int i) {
    const std::int32_t g = m_level.Flag(i, K - 1);
    if (g <= 0) z(i, K) = -(b0 * z(i, K - 1) + b2 * z(i, K - 2)) / b1;
    else if (g != kOrphan && !(g & 64)) z(i, K) = (g & 32) ? z(i, K - 1) : -(b0 * z(i, K - 1) + b2 * z(i, K - 2)) / b1;
  }
  // The columns of [j0, j1) of class cls mod 3 (all when cls is -1, none
  // when -2), one after the other.
  template <class Each>
  static void Columns(int cls, int j0, int j1, Each&& each) {
    if (cls == -2) return;
    const int step = cls < 0 ? 1 : 3;
    for (int j = cls < 0 ? j0 : j0 + ((cls - j0) % 3 + 3) % 3; j < j1; j += step) each(j);
  }
  void InnerBottomTop(int bottom, int top, int j0, int j1) {
    Columns(bottom, j0, j1, [this](int j) {
      const std::int32_t f = m_level.Flag(0, j);
      if (f <= 0) z(-1, j) = -(b0y * z(0, j) + b2y * z(1, j)) / b1y;
      else if (f != kOrphan && !(f & 512)) z(-1, j) = (f & 4) ? z(0, j) : -(b0y * z(0, j) + b2y * z(1, j)) / b1y;
    });
    Columns(top, j0, j1, [this](int j) {
      const std::int32_t g = m_level.Flag(R - 1, j);
      if (g <= 0) z(R, j) = -(b0y * z(R - 1, j) + b2y * z(R - 2, j)) / b1y;
      else if (g != kOrphan && !(g & 4))
        z(R, j) = (g & 512) ? z(R - 1, j) : -(b0y * z(R - 1, j) + b2y * z(R - 2, j)) / b1y;
    });
  }
  // The corners (bottom left, top left, bottom right, top right) asked for.
  void Corners(bool bl, bool tl, bool br, bool tr) {
    if (bl && m_level.Flag(0, 0) <= 0) z(-1, -1) = z(1, -1) + z(-1, 1) - z(1, 1);
    if (tl && m_level.Flag(R - 1, 0) <= 0) z(R, -1) = z(R - 2, -1) + z(R, 1) - z(R - 2, 1);
    if (tr && m_level.Flag(R - 1, K - 1) <= 0) z(R, K) = z(R, K - 2) + z(R - 2, K) - z(R - 2, K - 2);
    if (br && m_level.Flag(0, K - 1) <= 0) z(-1, K) = z(-1, K - 2) + z(1, K) - z(1, K - 2);
  }
  // Outer ghosts; only a free edge node reads the one beside it.
  void OuterLeft(int i) {
    if (m_level.Flag(i, 0) == 0)
      z(i, -2) = z(i, 2) - e * (z(i, -1) - z(i, 1)) - B * (z(i + 1, -1) + z(i - 1, -1) - z(i + 1, 1) - z(i - 1, 1));
  }
  void OuterRight(int i) {
    if (m_level.Flag(i, K - 1) == 0)
      z(i, K + 1) = z(i, K - 3) - e * (z(i, K) - z(i, K - 2)) -
                    B * (z(i - 1, K) + z(i + 1, K) - z(i + 1, K - 2) - z(i - 1, K - 2));
  }
  void OuterBottomTop(int bottom, int top, int j0, int j1) {
    Columns(bottom, j0, j1, [this](int j) {
      if (m_level.Flag(0, j) == 0)
        z(-2, j) = z(2, j) - (e * (z(-1, j) - z(1, j)) + (z(-1, j - 1) + z(-1, j + 1) - z(1, j + 1) - z(1, j - 1))) / B;
    });
    Columns(top, j0, j1, [this](int j) {
      if (m_level.Flag(R - 1, j) == 0)
        z(R + 1, j) = z(R - 3, j) - (e * (z(R, j) - z(R - 2, j)) +
                                     (z(R, j - 1) + z(R, j + 1) - z(R - 2, j + 1) - z(R - 2, j - 1))) / B;
    });
  }

  // The ghosts that the nodes of rows [a, c) read, for a band of rows that
  // is swept after the band [.., a) of the same subset (whose ghosts are
  // kept): the inner side ghosts of rows a + 1 to c (those of rows a - 1
  // and a were set with the band before), the outer side ghosts of rows
  // [a, c), and the bottom or top ghosts when the band holds the first or
  // last rows. The nodes of rows a - 1 to c + 1 must not have been swept in
  // this subset yet.
  //
  // They are set in two halves, the inner ghosts (of the left or right side
  // and of the columns [j0, j1) along the bottom and top) and then the
  // others, which read the inner ghosts and nodes of the columns next to
  // [j0, j1) too.
  //
  // A subset reads only some of them: the left ghosts are read by the nodes
  // of column 0 (the inner ghosts of its rows and the rows beside them, the
  // outer ghost of its own row) and of column 1 (the inner ghost of its own
  // row), the others likewise, and a corner only by the corner node. What a
  // subset does not read is left as it is: a ghost is set afresh before any
  // node reads it.
  //
  // For each side, which of its ghosts: -2 none, -1 all, else those of the
  // rows (left and right) or columns (bottom and top) of that class mod 3.
  struct Reads {
    int leftIn, leftOut, rightIn, rightOut, bottomIn, bottomOut, topIn, topOut;
  };
  static constexpr Reads kReadsAll = {-1, -1, -1, -1, -1, -1, -1, -1};
  // The ghosts that the subset of rows rs + 3m and columns cs + 3n reads.
  Reads ReadsOf(int rs, int cs) const {
    const bool c0 = cs == 0, c1 = cs == 1, cK1 = (K - 1) % 3 == cs, cK2 = (K - 2) % 3 == cs;
    const bool r0 = rs == 0, r1 = rs == 1, rR1 = (R - 1) % 3 == rs, rR2 = (R - 2) % 3 == rs;
    return {c0 ? -1 : c1 ? rs : -2, c0 ? rs : -2, cK1 ? -1 : cK2 ? rs : -2, cK1 ? rs : -2,
            r0 ? -1 : r1 ? cs : -2, r0 ? cs : -2, rR1 ? -1 : rR2 ? cs : -2, rR1 ? cs : -2};
  }
  static bool OfClass(int i, int cls) { return cls == -1 || (cls >= 0 && i % 3 == cls); }
  void BandGhosts(int a, int c, bool left, bool right, const Reads& n = kReadsAll) {
    BandInnerGhosts(a, c, left, right, 0, K, n);
    BandOuterGhosts(a, c, left, right, 0, K, n);
  }
  void BandInnerGhosts(int a, int c, bool left, bool right, int j0, int j1, const Reads& n = kReadsAll) {
    const bool bottom = a == 0 && BottomRead(), top = c == R && TopRead();
    left = left && n.leftIn != -2;
    right = right && n.rightIn != -2;
    if (left || right)
      for (int i = a == 0 ? 0 : a + 1; i <= std::min(c, R - 1); ++i) {
        if (left && OfClass(i, n.leftIn) && SideRead(i, 0)) InnerLeft(i);
        if (right && OfClass(i, n.rightIn) && SideRead(i, K - 1)) InnerRight(i);
      }
    if (bottom || top) InnerBottomTop(bottom ? n.bottomIn : -2, top ? n.topIn : -2, j0, j1);
  }
  void BandOuterGhosts(int a, int c, bool left, bool right, int j0, int j1, const Reads& n = kReadsAll) {
    const bool bottom = a == 0 && BottomRead(), top = c == R && TopRead();
    // A corner, read by the corner node only, from the inner ghosts beside
    // it, all of which that node's subset sets.
    const bool l = left && n.leftIn == -1, r = right && n.rightIn == -1;
    const bool b = bottom && n.bottomIn == -1, t = top && n.topIn == -1;
    Corners(b && l, t && l, b && r, t && r);
    left = left && n.leftOut != -2;
    right = right && n.rightOut != -2;
    if (left || right)
      for (int i = a; i < c; ++i) {
        if (left && OfClass(i, n.leftOut) && SideRead(i, 0)) OuterLeft(i);
        if (right && OfClass(i, n.rightOut) && SideRead(i, K - 1)) OuterRight(i);
      }
    if (bottom || top) OuterBottomTop(bottom ? n.bottomOut : -2, top ? n.topOut : -2, j0, j1);
  }

  // The tiles swept in the coming iteration (all when null). A ghost is a
  // function of the nodes alone, so one that no swept node reads may wait:
  // it is set afresh before any node reads it. Ghosts that others read are
  // set whenever any of their readers is swept; those set from ghosts not
  // set this iteration are read by no swept node either.
  // Which ghosts are read is worked out here once for the iteration.
  void SetActive(const unsigned char* active) {
    m_active = active;
    for (int i = 0; i < R; ++i) {
      m_sideRead[2 * static_cast<size_t>(i)] = FindSideRead(i, 0);
      m_sideRead[2 * static_cast<size_t>(i) + 1] = FindSideRead(i, K - 1);
    }
    m_bottomRead = RowOfTilesSwept(0) || RowOfTilesSwept(1);
    m_topRead = RowOfTilesSwept(R - 1) || RowOfTilesSwept(R - 2);
  }
  bool TileSwept(int i, int j) const {
    return !m_active || m_active[static_cast<size_t>(i >> kTileShift) * m_tileCols + (j >> kTileShift)];
  }
  // The side ghosts of row i beside column j (0 or K - 1), read by the
  // nodes of rows i - 1 to i + 1 in the two columns next to the edge.
  bool SideRead(int i, int j) const { return m_sideRead[2 * static_cast<size_t>(i) + (j == 0 ? 0 : 1)] != 0; }
  bool FindSideRead(int i, int j) const {
    const int j2 = j == 0 ? 1 : K - 2;
    for (int r = std::max(0, i - 1); r <= std::min(R - 1, i + 1); ++r)
      if (TileSwept(r, j) || TileSwept(r, j2)) return true;
    return false;
  }
  // The ghosts along the bottom or top, read by the two rows next to it.
  bool BottomRead() const { return m_bottomRead; }
  bool TopRead() const { return m_topRead; }
  bool RowOfTilesSwept(int i) const {
    if (!m_active) return true;
    const unsigned char* row = m_active + static_cast<size_t>(i >> kTileShift) * m_tileCols;
    return std::any_of(row, row + m_tileCols, [](unsigned char a) { return a != 0; });
  }

  // Relaxes the nodes of rows rs + 3m in [r0, r1) and columns cs + 3n in
  // [j0, j1) that lie in active tiles (all tiles when active is null); big
  // becomes the largest correction seen. j0 and j1 are multiples of the
  // tile width (or K), so that callers sweeping apart never share a tile.
  void Sweep(int rs, int cs, int r0, int r1, int j0, int j1, double omega, const unsigned char* active,
             double& big) {
    CWorkArray<std::int32_t>& flags = m_level.flags;
    const double inv = 1 / c0;
    // Copies the compiler may keep in registers across the stores.
    const double k0 = c0, kc1 = wc1, kr1 = wr1, kc2 = wc2, kr2 = wr2, kd = wd;
    const ptrdiff_t w = W;
    const Stencil stencil{k0, kc1, kr1, kc2, kr2, kd, inv};
    // Room of the wide sweep, the calling thread's own.
    thread_local std::vector<double> wideBuf;
    thread_local std::vector<unsigned char> wideMasks;
    if (wideBuf.size() < static_cast<size_t>(K) + 16) wideBuf.resize(static_cast<size_t>(K) + 16);
    if (wideMasks.size() < static_cast<size_t>(K) / 8 + 2) wideMasks.resize(static_cast<size_t>(K) / 8 + 2);
    for (int i = r0 + ((rs - r0) % 3 + 3) % 3; i < r1; i += 3) {
      double* row = Row(i);
      std::int32_t* frow = flags.data() + static_cast<size_t>(i) * K;
      double* tiles = m_rowTiles.data() + static_cast<size_t>(i) * m_tileCols;
      // Without nodes beside faults every node is free or fixed: the fixed
      // ones are computed too and moved by nothing, which spares a branch
      // that the scattered data make hard to predict.
      // Both relax the columns cs + 3n from jFirst (one of them) below jTo;
      // the first with a right-hand side (the equation of a correction)
      // when withRhs holds true.
      const double* frhs = m_rhs ? m_rhs + static_cast<ptrdiff_t>(i) * w : nullptr;
      auto relaxPlain = [&](int jFirst, int jTo, auto withRhs) {
        double largest = 0;
        for (int j = jFirst; j < jTo; j += 3) {
          double* q = row + j;
          const double s = k0 * q[0] + kc1 * (q[-1] + q[1]) + kr1 * (q[-w] + q[w]) + kc2 * (q[-2] + q[2]) +
                           kr2 * (q[-2 * w] + q[2 * w]) + kd * ((q[w - 1] + q[w + 1]) + (q[-w - 1] + q[-w + 1]));
          double c;
          if constexpr (decltype(withRhs)::value) c = (s - frhs[j]) * inv;
          else c = s * inv;
          const bool free = frow[j] == 0;
          q[0] -= (free ? omega : 0.0) * c;
          largest = std::max(largest, free ? std::fabs(c) : 0.0);
        }
        return largest;
      };
      auto relax = [&](int jFirst, int jTo) {
        double largest = 0;
        for (int j = jFirst; j < jTo; j += 3) {
          const std::int32_t f = frow[j];
          if (f < 0 || f == kOrphan) continue;
          double* q = row + j;
          double c;
          if (f == 0) {
            const double s = k0 * q[0] + kc1 * (q[-1] + q[1]) + kr1 * (q[-w] + q[w]) + kc2 * (q[-2] + q[2]) +
                             kr2 * (q[-2 * w] + q[2 * w]) + kd * ((q[w - 1] + q[w + 1]) + (q[-w - 1] + q[-w + 1]));
            c = s * inv;
            q[0] -= omega * c;
          } else {
            double sw = 0, sz = 0;
            if (!(f & 4)) sw += B, sz += B * q[w];
            if (!(f & 512)) sw += B, sz += B * q[-w];
            if (!(f & 32)) sw += 1, sz += q[-1];
            if (!(f & 64)) sw += 1, sz += q[1];
            if (sw == 0) {
              q[0] = 0;
              frow[j] = kOrphan;
              continue;
            }
            c = q[0] - sz / sw;
            // The mean of the neighbours it sees: not over-relaxed, since
            // with the biharmonic nodes beside it that diverges.
            q[0] -= c;
          }
          largest = std::max(largest, std::fabs(c));
        }
        return largest;
      };
      const unsigned char* act = active ? active + static_cast<size_t>(i >> kTileShift) * m_tileCols : nullptr;
      if (m_penalty) {
        // A grade: every node free, every tile swept.
        const PenaltyRow pen = PenaltyAt(i);
        if (WideSweep()) {
          SweepRowWide<true>(row, w, nullptr, frhs, cs, j0, j1, nullptr, tiles, stencil, pen, omega, wideBuf.data(),
                             wideMasks.data(), big);
          continue;
        }
        int offset = ((cs - j0) % 3 + 3) % 3;
        for (int t = j0 >> kTileShift; t << kTileShift < j1; ++t, offset = offset >= 1 ? offset - 1 : 2) {
          const int from = t << kTileShift, to = std::min(j1, from + (1 << kTileShift));
          double a = 0;
          for (int j = from + offset; j < to; j += 3) {
            double* q = row + j;
            const double st = k0 * q[0] + kc1 * (q[-1] + q[1]) + kr1 * (q[-w] + q[w]) + kc2 * (q[-2] + q[2]) +
                              kr2 * (q[-2 * w] + q[2 * w]) + kd * ((q[w - 1] + q[w + 1]) + (q[-w - 1] + q[-w + 1]));
            const double c = (st + PenaltyTerm(q, w, pen, j) - frhs[j]) * static_cast<double>(pen.inv[j]);
            q[0] -= omega * c;
            a = std::max(a, std::fabs(c));
          }
          tiles[t] = std::max(tiles[t], a);
          big = std::max(big, a);
        }
        continue;
      }
      if ((frhs || m_plain) && WideSweep()) {
        SweepRowWide<false>(row, w, m_freeBits.data() + static_cast<size_t>(i) * m_freeStride, frhs, cs, j0, j1, act,
                            tiles, stencil, PenaltyRow{}, omega, wideBuf.data(), wideMasks.data(), big);
        continue;
      }
      // The first column of the subset in each tile, one tile after the
      // other: tiles are 16 columns wide, and 16 = 1 (mod 3).
      int offset = ((cs - j0) % 3 + 3) % 3;
      for (int t = j0 >> kTileShift; t << kTileShift < j1; ++t, offset = offset >= 1 ? offset - 1 : 2) {
        if (act && !act[t]) continue;
        const int from = t << kTileShift, to = std::min(j1, from + (1 << kTileShift));
        const double a = frhs      ? relaxPlain(from + offset, to, std::true_type())
                         : m_plain ? relaxPlain(from + offset, to, std::false_type())
                                   : relax(from + offset, to);
        tiles[t] = std::max(tiles[t], a);
        big = std::max(big, a);
      }
    }
  }

  // A right-hand side for the nodes (null for none): the equations become
  // L z = rhs, rhs at node (0, 0) with the values' row stride. Only for a
  // level without nodes beside faults.
  void SetRhs(const double* rhs) { m_rhs = rhs; }
  double Center() const { return c0; }
  // The free bits of row i (see m_freeBits), or null where there are none.
  const unsigned char* FreeBits(int i) const {
    return m_freeBits.data() ? m_freeBits.data() + static_cast<size_t>(i) * m_freeStride : nullptr;
  }
  bool Plain() const { return m_plain; }
  // A penalty (null for none): six planes, planeSize apart, in the values'
  // layout (see PenaltyRow); only for a level whose nodes are all free.
  void SetPenalty(const float* planes, size_t planeSize) {
    m_penalty = planes;
    m_planeSize = planeSize;
  }
  PenaltyRow PenaltyAt(int i) const {
    const float* at = m_penalty + (static_cast<ptrdiff_t>(i) + 2) * W + 2;
    return {at, at + m_planeSize, at + 2 * m_planeSize, at + 3 * m_planeSize, at + 4 * m_planeSize,
            at + 5 * m_planeSize};
  }

  // The ghosts that the nodes of the block of rows [a, c) read, for a block
  // swept while the blocks beside it are not: the inner side ghosts of rows
  // a - 1 to c, the outer side ghosts of rows [a, c), and the bottom or top
  // ghosts when the block holds the first or last two rows. Blocks swept at
  // the same time must be two rows or more apart.
  void BlockGhosts(int a, int c, const Reads& n) {
    const bool bottom = a == 0 && BottomRead(), top = c == R && TopRead();
    if (n.leftIn != -2 || n.rightIn != -2)
      for (int i = std::max(0, a - 1); i <= std::min(c, R - 1); ++i) {
        if (OfClass(i, n.leftIn) && SideRead(i, 0)) InnerLeft(i);
        if (OfClass(i, n.rightIn) && SideRead(i, K - 1)) InnerRight(i);
      }
    if (bottom || top) InnerBottomTop(bottom ? n.bottomIn : -2, top ? n.topIn : -2, 0, K);
    BandOuterGhosts(a, c, true, true, 0, K, n);
  }

  // One Gauss-Seidel iteration over a block of rows [a, c) (the nodes of
  // active tiles, all when active is null): the nine subsets in their order,
  // the ghosts they read set before each. The nodes of a subset never read
  // each other. big becomes the largest correction.
  void SweepBlock(int a, int c, double omega, const unsigned char* active, double& big) {
    static const int kOrder[9][2] = {{1, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};
    for (const auto& s : kOrder) {
      BlockGhosts(a, c, ReadsOf(s[0], s[1]));
      Sweep(s[0], s[1], a, c, 0, K, omega, active, big);
    }
  }

  // Sets every ghost from the nodes.
  void SetAllGhosts() { BandGhosts(0, R, true, true); }
  // rhs - L z at the free nodes of row i, 0 at the others, into o (K
  // values). The ghosts must have been set from the nodes (SetAllGhosts).
  void ResidualRow(int i, double* o) {
    const double* row = Row(i);
    const std::int32_t* frow = m_level.flags.data() + static_cast<size_t>(i) * K;
    const double* frhs = m_rhs ? m_rhs + static_cast<ptrdiff_t>(i) * W : nullptr;
    StencilRow(row, o);
    for (int j = 0; j < K; ++j) o[j] = frow[j] == 0 ? (frhs ? frhs[j] : 0.0) - o[j] : 0.0;
  }
  // The interior stencil at every node of a row into out (K values).
  void StencilRow(const double* row, double* out) const {
    if (m_penalty) {
      const PenaltyRow pen = PenaltyAt(static_cast<int>((row - z0) / W));
      if (WideSweep()) {
        StencilRowWide(row, W, K, Stencil{c0, wc1, wr1, wc2, wr2, wd, 1 / c0}, &pen, out);
        return;
      }
      const ptrdiff_t w = W;
      for (int j = 0; j < K; ++j) {
        const double* q = row + j;
        out[j] = (c0 * q[0] + wc1 * (q[-1] + q[1]) + wr1 * (q[-w] + q[w]) + wc2 * (q[-2] + q[2]) +
                  wr2 * (q[-2 * w] + q[2 * w]) + wd * ((q[w - 1] + q[w + 1]) + (q[-w - 1] + q[-w + 1]))) +
                 PenaltyTerm(q, w, pen, j);
      }
      return;
    }
    if (WideSweep()) {
      StencilRowWide(row, W, K, Stencil{c0, wc1, wr1, wc2, wr2, wd, 1 / c0}, nullptr, out);
      return;
    }
    const ptrdiff_t w = W;
    for (int j = 0; j < K; ++j) {
      const double* q = row + j;
      out[j] = c0 * q[0] + wc1 * (q[-1] + q[1]) + wr1 * (q[-w] + q[w]) + wc2 * (q[-2] + q[2]) +
               wr2 * (q[-2 * w] + q[2 * w]) + wd * ((q[w - 1] + q[w + 1]) + (q[-w - 1] + q[-w + 1]));
    }
  }

  // For each row i of [r0, r1): num[i] = the sum of r z and den[i] = the
  // sum of z L z over the row's free nodes, r's row i being rowOf(i) (K
  // values). The ghosts must have been set from the nodes. Each row's sums
  // run in a fixed order, the same on any thread.
  template <class RowOf>
  void Energy(RowOf&& rowOf, int r0, int r1, double* num, double* den) {
    std::vector<double> room(static_cast<size_t>(K));
    double* lz = room.data();
    for (int i = r0; i < r1; ++i) {
      const double* row = Row(i);
      const std::int32_t* frow = m_level.flags.data() + static_cast<size_t>(i) * K;
      const double* ri = rowOf(i);
      StencilRow(row, lz);
      // Four partial sums, one for each column mod 4.
      double sn[4] = {0, 0, 0, 0}, sd[4] = {0, 0, 0, 0};
      int j = 0;
      for (; j + 4 <= K; j += 4)
        for (int u = 0; u < 4; ++u) {
          const double v = frow[j + u] == 0 ? row[j + u] : 0.0;
          sn[u] += ri[j + u] * v;
          sd[u] += v * (frow[j + u] == 0 ? lz[j + u] : 0.0);
        }
      for (; j < K; ++j) {
        const double v = frow[j] == 0 ? row[j] : 0.0;
        sn[0] += ri[j] * v;
        sd[0] += v * (frow[j] == 0 ? lz[j] : 0.0);
      }
      num[i] = (sn[0] + sn[1]) + (sn[2] + sn[3]);
      den[i] = (sd[0] + sd[1]) + (sd[2] + sd[3]);
    }
  }

  // The largest correction of each tile of kTile x kTile nodes in the
  // iteration just swept, gathered from the rows' tiles (which are then
  // cleared for the next iteration).
  static constexpr int kTileShift = 4;
  static_assert((1 << kTileShift) % 3 == 1, "the sweep steps the first column of each tile by one");
  int Tiles() const { return m_tileRows * m_tileCols; }
  int TileRows() const { return m_tileRows; }
  int TileColumns() const { return m_tileCols; }
  void GatherTiles(double* out) {
    std::fill(out, out + Tiles(), 0.0);
    for (int i = 0; i < R; ++i) {
      double* row = m_rowTiles.data() + static_cast<size_t>(i) * m_tileCols;
      double* dst = out + static_cast<size_t>(i >> kTileShift) * m_tileCols;
      for (int t = 0; t < m_tileCols; ++t) {
        dst[t] = std::max(dst[t], row[t]);
        row[t] = 0;
      }
    }
  }

 private:
  Level& m_level;
  const int R, K, W;
  const int m_tileRows = (R + (1 << kTileShift) - 1) >> kTileShift;
  const int m_tileCols = (K + (1 << kTileShift) - 1) >> kTileShift;
  CWorkArray<double> m_rowTiles;
  // For the wide sweep of a level without nodes beside faults, a bit for
  // each node, set when it is free: a row of the flag words costs the sweep
  // more to read than the values it relaxes.
  const int m_freeStride = (K + 7) / 8 + 1;
  CWorkArray<unsigned char> m_freeBits;
  double* z0;
  const double* m_rhs = nullptr;
  const float* m_penalty = nullptr;
  size_t m_planeSize = 0;
  const unsigned char* m_active = nullptr;
  // Per row, whether the left and right side ghosts are read (all at first).
  std::vector<unsigned char> m_sideRead = std::vector<unsigned char>(2 * static_cast<size_t>(R), 1);
  bool m_bottomRead = true, m_topRead = true;
  double B, e, c0, wc1, wr1, wc2, wr2, wd, b1, b0, b2, b1y, b0y, b2y;
  bool m_plain = true;
};

// Where the solve stands in each tile of nodes. A tile's corrections shrink
// by a steady rate q once its slowest part dominates; what they still have
// to move its nodes is then about omega c q / (1 - q), c being its largest
// correction. A tile has settled when that is below half the threshold; q is
// measured over the last kWindow iterations in which it was swept. The
// largest correction alone says little where few data hold the surface, as
// the surface converges slowly there. Settled tiles are left alone (but for
// a full sweep every kFullEvery iterations) while the others go on, with a
// margin of one tile around them.
class CTileState {
 public:
  static constexpr int kWindow = 10;
  static constexpr int kFullEvery = 16;
  CTileState(int tileRows, int tileCols, double omega, double tau)
      : m_rows(tileRows), m_cols(tileCols), m_n(tileRows * tileCols), m_omega(omega), m_tau(tau),
        m_history(static_cast<size_t>(kWindow + 1) * m_n), m_rate(static_cast<size_t>(m_n), 0.0),
        m_last(static_cast<size_t>(m_n), 0.0), m_sweptAt(static_cast<size_t>(m_n), 0),
        m_settled(static_cast<size_t>(m_n), 0), m_active(static_cast<size_t>(m_n), 1) {}

  double* Now(int k) { return m_history.data() + static_cast<size_t>(k % (kWindow + 1)) * m_n; }
  // The active tiles of iteration k, or null when every tile is swept.
  const unsigned char* Active() const { return m_full ? nullptr : m_active.data(); }
  bool Full() const { return m_full; }
  // Tiles swept in the coming iteration.
  int Swept() const { return m_full ? m_n : m_count; }
  // The coming iteration sweeps every tile.
  void SetFull() { m_full = true; }

  // After iteration k: updates each swept tile; true when the sweep was
  // full and every tile has settled.
  bool Update(int k) {
    const double* now = Now(k);
    const double* before = m_history.data() + static_cast<size_t>((k + 1) % (kWindow + 1)) * m_n;
    const double negligible = m_tau * 1e-3;
    bool all = true;
    for (int t = 0; t < m_n; ++t) {
      if (!m_full && !m_active[static_cast<size_t>(t)]) continue;
      const double c = now[t];
      // A tile left alone since it settled, whose correction has grown in
      // the meantime, must measure its rate afresh.
      if (m_sweptAt[static_cast<size_t>(t)] < k - 1 && c > m_last[static_cast<size_t>(t)])
        m_rate[static_cast<size_t>(t)] = 0;
      m_sweptAt[static_cast<size_t>(t)] = k;
      m_last[static_cast<size_t>(t)] = c;
      unsigned char settled = 0;
      if (c <= negligible) {
        settled = 1;
      } else if (c < m_tau) {
        // A tile whose corrections grow again (its neighbours move it) has
        // not settled, whatever its earlier rate.
        double& q = m_rate[static_cast<size_t>(t)];
        if (k > kWindow && before[t] > 0) q = before[t] > c ? std::pow(c / before[t], 1.0 / kWindow) : 1;
        settled = q > 0 && q < 1 && m_omega * c * q / (1 - q) < m_tau / 2;
      }
      m_settled[static_cast<size_t>(t)] = settled;
      all = all && settled;
    }
    if (m_full && all) return true;
    // The next iteration: full every kFullEvery iterations, else the tiles
    // not settled and their neighbours.
    m_full = (k + 1) % kFullEvery == 0 || k < kWindow;
    if (!m_full) {
      std::fill(m_active.begin(), m_active.end(), 0);
      bool any = false;
      m_count = 0;
      for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c) {
          if (m_settled[static_cast<size_t>(r * m_cols + c)]) continue;
          any = true;
          for (int a = std::max(0, r - 1); a <= std::min(m_rows - 1, r + 1); ++a)
            for (int b = std::max(0, c - 1); b <= std::min(m_cols - 1, c + 1); ++b)
              m_active[static_cast<size_t>(a * m_cols + b)] = 1;
        }
      for (unsigned char a : m_active) m_count += a;
      if (!any) m_full = true;
    }
    return false;
  }

 private:
  int m_rows, m_cols, m_n;
  double m_omega, m_tau;
  CWorkArray<double> m_history;
  std::vector<double> m_rate, m_last;
  std::vector<int> m_sweptAt;
  std::vector<unsigned char> m_settled, m_active;
  bool m_full = true;
  int m_count = 0;
};

// When the coarse-grid correction runs. A correction costs about as much as
// a few relaxation sweeps of its level, so it runs only where it saves more
// than that:
// - after every CycleSweeps(omega) iterations of a level of at least
//   kCorrectedFrom nodes (smaller levels relax to the limit in fewer sweeps
//   than one correction costs);
// - while it moves the nodes at least the share kWorthwhile of what the
//   relaxation can move them in a cycle (the largest correction of a node
//   times the relaxation factor, once for each sweep of the cycle): after
//   kLowInARow corrections below it, or a first one below kWorthless, the
//   level goes on without them. That is the case where over-relaxation
//   alone removes the smooth error quickly: tension, which damps the long
//   waves, with a high relaxation factor.
//
// Gauss-Seidel itself (a factor of 1) is what leaves the error smooth for
// the correction: one sweep between corrections does as much as more. An
// over-relaxed sweep leaves the short waves that it overshoots, and takes
// more of them before a correction pays (measured on 100 000 points onto
// 1000 x 1000 nodes and 2 000 onto 120 x 300: three sweeps at 1.8, four at
// 1.9).
int CycleSweeps(double omega) { return omega < 1.6 ? 1 : omega < 1.85 ? 3 : 4; }
constexpr long long kCorrectedFrom = 8192;
constexpr double kWorthwhile = 0.25;
constexpr int kLowInARow = 2;
constexpr double kWorthless = 0.2;

// Bilinear weights of positions k * from / to (k = 0 .. n - 1) on a line of
// m nodes: each lies between node at[k] and at[k] + 1, fraction t[k] of the
// way.
void LineWeights(int n, double from, int m, double to, std::vector<int>& at, std::vector<double>& t) {
  at.resize(static_cast<size_t>(n));
  t.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double a = std::min(static_cast<double>(m - 1), k * from / to);
    const int g = std::min(m - 2, static_cast<int>(a));
    at[static_cast<size_t>(k)] = g;
    t[static_cast<size_t>(k)] = a - g;
  }
}

// One Gauss-Seidel iteration over the level by blocks of rows: first the
// even blocks, then the odd ones, each block sweeping its nine subsets in
// turn. Blocks of one parity are far enough apart to be swept at the same
// time, and a block reads only its own nodes and those of the blocks beside
// it, which the other parity sweeps: the values are the same on any number
// of threads. A block of kBlockRows rows and the rows around it stay in the
// cache through its nine subsets. The active tiles only when active is not
// null; with a team, the blocks are shared out, each starting as soon as
// the blocks it reads are done. sweeps such iterations in a row; the
// largest correction of the last.
constexpr int kBlockRows = 24;
double SweepBlocks(CLevelSolver& solver, int R, int K, double omega, const unsigned char* active, CRowTeam* team,
                   std::vector<double>& bigs, int sweeps = 1) {
  // The last block takes the rows left over, so that it holds the last two.
  const int nBlocks = std::max(1, R / kBlockRows);
  bigs.assign(static_cast<size_t>(nBlocks) * sweeps, -DBL_MAX);
  // The work is the sweeps in turn, each its even blocks, then its odd
  // ones. An odd block waits for the two even blocks beside it (the only
  // ones whose nodes it reads or whose rows' ghosts it sets), an even block
  // of a later sweep for its own block and the odd blocks beside it in the
  // sweep before; not for every block before it. A thread takes a block
  // only once every block before it in the work has been taken, so the
  // blocks it waits for are already being swept.
  const int nEven = (nBlocks + 1) / 2, n = nBlocks * sweeps;
  std::unique_ptr<std::atomic<bool>[]> swept(new std::atomic<bool>[static_cast<size_t>(n)]);
  for (int u = 0; u < n; ++u) swept[static_cast<size_t>(u)].store(false, std::memory_order_relaxed);
  auto done = [&](int sweep, int b) {
    return b < 0 || b >= nBlocks ||
           swept[static_cast<size_t>(sweep) * nBlocks + b].load(std::memory_order_acquire);
  };
  auto work = [&](int u0, int u1) {
    for (int u = u0; u < u1; ++u) {
      const int sweep = u / nBlocks, v = u % nBlocks;
      const int b = v < nEven ? 2 * v : 2 * (v - nEven) + 1;
      // A block takes a few tens of microseconds: the wait polls, and gives
      // its core away when it lasts (the thread it waits for may need one).
      auto ready = [&] {
        if (b & 1) return done(sweep, b - 1) && done(sweep, b + 1);
        return sweep == 0 || (done(sweep - 1, b) && done(sweep - 1, b - 1) && done(sweep - 1, b + 1));
      };
      for (int k = 0; !ready(); ++k) {
        if (k < 4096) _mm_pause();
        else std::this_thread::yield();
      }
      const int a = b * kBlockRows, c = b == nBlocks - 1 ? R : a + kBlockRows;
      solver.SweepBlock(a, c, omega, active, bigs[static_cast<size_t>(sweep) * nBlocks + b]);
      swept[static_cast<size_t>(sweep) * nBlocks + b].store(true, std::memory_order_release);
    }
  };
  if (team) team->RunParts(static_cast<double>(R) * K / 2, n, 1, work);
  else work(0, n);
  // The largest correction of the last sweep.
  return *std::max_element(bigs.end() - nBlocks, bigs.end());
}

// The coarse-grid correction of a level: the levels solved before it, each
// coarser than the next, hold the equation of the level's remaining error,
// whose smooth part Gauss-Seidel removes only slowly. The residual of the
// level goes down to the next coarser one (the transpose of bilinear
// interpolation), is relaxed there and below it in a V-cycle, and the
// correction comes back up by cubic interpolation to the free nodes, scaled
// (with the correction before it, ApplyTop) so that it never adds error.
// The level's fixed nodes hold no error; on the coarser grades they hold
// it at 0 where they lie, through a penalty on the interpolated error there
// (SetPenalty), not at the grade's own nearest nodes. The coarse equations
// stand for the level's: a spacing H times that of the level scales the
// operator by H^4 / (D + Ti H^2), and the tensions are those that give the
// same surface in tension at that spacing. The correction only speeds the
// level's relaxation up: its nodes end where that relaxation ends. Every
// step is the same on any number of threads.
class CCoarseCorrection {
 public:
  CCoarseCorrection(const Parameters& p, CRowTeam& team) : m_p(p), m_team(team) {}
  int Grades() const { return static_cast<int>(m_grades.size()); }
  // Room for the corrections of levels up to R x K nodes, taken once.
  void ReserveTop(int R, int K) {
    m_delta.Reserve(static_cast<size_t>(R + 4) * (K + 4));
    m_step.Reserve(static_cast<size_t>(R + 4) * (K + 4));
  }

  // A solved level becomes the next finer grade. A grade has no fixed nodes
  // of its own: the fixed nodes of the level it corrects hold the error at
  // 0 through its penalty (Prepare).
  void Add(const Level& level) {
    auto g = std::make_unique<Grade>();
    g->level.R = level.R;
    g->level.K = level.K;
    g->level.dx = level.dx;
    g->level.dy = level.dy;
    g->level.xMin = level.xMin;
    g->level.yMin = level.yMin;
    g->level.ClearFlags();
    g->W = level.K + 4;
    const size_t padded = static_cast<size_t>(level.R + 4) * g->W;
    g->z.Reserve(padded);
    g->f.Reserve(padded);
    g->d.Reserve(padded);
    g->penalty.Reserve(6 * padded);
    m_grades.push_back(std::move(g));
  }

  // Corrects the values (node (0, 0), rows stride apart) of the level that
  // solver relaxes, one finer than the last grade. The largest change of a
  // node.
  double Correct(CLevelSolver& solver, Level& level, double* values, int stride) {
    if (m_grades.empty()) return 0;
    if (level.dx != m_dxTop || level.R != m_topR || level.K != m_topK) Prepare(level);
    // The level's residual, worked out row by row where the restriction
    // reads it (and again for the factors of the correction).
    solver.SetAllGhosts();
    const int K = level.K;
    auto compute = [&solver, K](int i) {
      thread_local std::vector<double> room;
      if (room.size() < static_cast<size_t>(K)) room.resize(static_cast<size_t>(K));
      solver.ResidualRow(i, room.data());
      return static_cast<const double*>(room.data());
    };
    const int top = Grades() - 1;
    Grade& g = *m_grades[static_cast<size_t>(top)];
    Restrict(compute, level, g, Scale(g.level.dx) / Scale(level.dx));
    VCycle(top);
    return ApplyTop(g, level, solver, values, stride);
  }

 private:
  struct Grade {
    Level level;  // all nodes free
    int W = 0;
    CWorkArray<double> z, f;  // (R + 4) x W with the ghosts
    CWorkArray<double> d;     // a correction from the grade below, with ghosts
    CWorkArray<float> penalty;  // six planes of (R + 4) x W (PenaltyRow)
    double* Z() { return z.data() + 2 * W + 2; }
    double* F() { return f.data() + 2 * W + 2; }
    double* D() { return d.data() + 2 * W + 2; }
    size_t PlaneSize() const { return static_cast<size_t>(level.R + 4) * W; }
    Parameters p;
    std::unique_ptr<CLevelSolver> solver, image;  // over z and over d
  };
  static constexpr int kPre = 2, kPost = 2, kCoarsest = 200;
  // The weight of the grades' penalty, in units of the centre of the
  // corrected level's stencil.
  static constexpr double kPenalty = 0.5;
  static constexpr double kCoarsestShrink = 1e-3;

  // The operator's scale at spacing dx against the finest level's.
  double Scale(double dx) const {
    const double h = dx / m_dxTop, Ti = m_p.internalTension;
    return h * h * h * h / (1 - Ti + Ti * h * h);
  }
  // The tensions at spacing dx that give the finest level's surface.
  Parameters At(double dx) const {
    Parameters q = m_p;
    const double h = dx / m_dxTop, Ti = m_p.internalTension, Tb = m_p.boundaryTension;
    q.internalTension = Ti * h * h / (1 - Ti + Ti * h * h);
    q.boundaryTension = Tb * h / (1 - Tb + Tb * h);
    return q;
  }

  // Sets the grades up for the corrections of a new level: the scales and
  // tensions follow its spacing, and the penalties its fixed nodes. The
  // V-cycle goes down to the first grade below kCorrectedFrom nodes: the
  // coarser ones hold more of the level's fixed nodes than nodes, and so
  // no error the finer grades leave.
  void Prepare(Level& top) {
    const int W = top.K + 4;
    // Both are written before they are read.
    m_delta.Reserve(static_cast<size_t>(top.R + 4) * W);
    m_step.Reserve(static_cast<size_t>(top.R + 4) * W);
    m_haveStep = false;
    m_bottom = Grades() - 1;
    while (m_bottom > 0 && static_cast<long long>(m_grades[static_cast<size_t>(m_bottom)]->level.R) *
                                   m_grades[static_cast<size_t>(m_bottom)]->level.K >=
                               kCorrectedFrom)
      --m_bottom;
    m_topImage = std::make_unique<CLevelSolver>(top, m_p, m_delta.data() + 2 * W + 2, W, false);
    m_stepImage = std::make_unique<CLevelSolver>(top, m_p, m_step.data() + 2 * W + 2, W, false);
    m_dxTop = top.dx;
    m_topR = top.R;
    m_topK = top.K;
    // The fixed nodes row by row, gathered in bands of rows on the team and
    // joined in the order of the bands.
    const int bands = std::min(m_team.Threads(), top.R);
    std::vector<std::vector<std::pair<int, int>>> found(static_cast<size_t>(bands));
    m_team.RunParts(static_cast<double>(top.R) * top.K, bands, 1, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        std::vector<std::pair<int, int>>& f = found[static_cast<size_t>(b)];
        f.clear();
        const int i0 = static_cast<int>(static_cast<long long>(top.R) * b / bands);
        const int i1 = static_cast<int>(static_cast<long long>(top.R) * (b + 1) / bands);
        for (int i = i0; i < i1; ++i)
          for (int j = 0; j < top.K; ++j)
            if (top.Flag(i, j) < 0) f.push_back({i, j});
      }
    });
    m_fixed.clear();
    for (const std::vector<std::pair<int, int>>& f : found) m_fixed.insert(m_fixed.end(), f.begin(), f.end());
    const double c0 = m_topImage->Center();
    for (size_t index = static_cast<size_t>(m_bottom); index < m_grades.size(); ++index) {
      const std::unique_ptr<Grade>& g = m_grades[index];
      g->p = At(g->level.dx);
      g->solver = std::make_unique<CLevelSolver>(g->level, g->p, g->Z(), g->W, true, &m_team);
      g->solver->SetRhs(g->F());
      g->image = std::make_unique<CLevelSolver>(g->level, g->p, g->D(), g->W, false);
      SetPenalty(*g, top, c0);
      g->solver->SetPenalty(g->penalty.data(), g->PlaneSize());
      g->image->SetPenalty(g->penalty.data(), g->PlaneSize());
    }
  }

  // The penalty of a grade that holds the error of the level top at 0 at
  // top's fixed nodes: the coarse equations gain kPenalty c0 times the
  // square of the error's bilinear interpolation at each fixed node, c0
  // being the centre of top's stencil, scaled as the restriction scales
  // top's equations for the grade. The coarse operator is then the
  // Galerkin one of a fine operator whose fixed nodes are held by that
  // penalty, up to the coarse stencil, so the grade holds the fine
  // constraints where they are and not at the grade's nearest nodes,
  // which would leave the error that a datum off those nodes pins beyond
  // the grade's reach.
  void SetPenalty(Grade& g, const Level& top, double c0) {
    const int R = g.level.R, K = g.level.K, W = g.W;
    const size_t plane = g.PlaneSize();
    // The six planes start all zero: new room is, room used before is
    // cleared band by band below.
    const bool clear = !g.penalty.Reserve(6 * plane);
    float* C = g.penalty.data() + 2 * W + 2;
    float* E = C + plane;
    float* N = C + 2 * plane;
    float* NE = C + 3 * plane;
    float* NW = C + 4 * plane;
    float* inv = C + 5 * plane;
    const double h = g.level.dx / top.dx;
    const float mu = static_cast<float>(kPenalty * c0 * Scale(g.level.dx) / Scale(top.dx) / (h * h));
    const double sx = top.dx / g.level.dx, sy = top.dy / g.level.dy;
    const double gc0 = g.solver->Center();
    // A fixed node adds to the grade's rows I and I + 1 (I the whole part
    // of gy, at most R - 2). The rows are shared out in bands: each band
    // reads every fixed node in order and adds only into its own rows, so
    // each weight gains its terms in the same order as on one thread.
    auto band = [&](int i0, int i1) {
      if (clear) {
        // The band's rows, with the ghost rows beside it at the ends.
        const ptrdiff_t from = static_cast<ptrdiff_t>(i0 == 0 ? 0 : i0 + 2) * W;
        const ptrdiff_t to = static_cast<ptrdiff_t>(i1 == R ? R + 4 : i1 + 2) * W;
        for (int k = 0; k < 6; ++k)
          std::fill(g.penalty.data() + k * plane + from, g.penalty.data() + k * plane + to, 0.0f);
      }
      for (const std::pair<int, int>& f : m_fixed) {
        const double gy = f.first * sy;
        const int I = std::min(R - 2, static_cast<int>(gy));
        const bool low = I >= i0 && I < i1, high = I + 1 >= i0 && I + 1 < i1;
        if (!low && !high) continue;
        const double gx = f.second * sx;
        const int J = std::min(K - 2, static_cast<int>(gx));
        const float tx = static_cast<float>(gx - J), ty = static_cast<float>(gy - I);
        const float w00 = (1 - tx) * (1 - ty), w01 = tx * (1 - ty), w10 = (1 - tx) * ty, w11 = tx * ty;
        const ptrdiff_t n = static_cast<ptrdiff_t>(I) * W + J;
        if (low) {
          C[n] += mu * w00 * w00;
          C[n + 1] += mu * w01 * w01;
          E[n] += mu * w00 * w01;
          N[n] += mu * w00 * w10;
          N[n + 1] += mu * w01 * w11;
          NE[n] += mu * w00 * w11;
          NW[n + 1] += mu * w01 * w10;
        }
        if (high) {
          C[n + W] += mu * w10 * w10;
          C[n + W + 1] += mu * w11 * w11;
          E[n + W] += mu * w10 * w11;
        }
      }
      for (int i = i0; i < i1; ++i)
        for (int j = 0; j < K; ++j) {
          const ptrdiff_t n = static_cast<ptrdiff_t>(i) * W + j;
          inv[n] = static_cast<float>(1 / (gc0 + static_cast<double>(C[n])));
        }
    };
    const int bands = std::min(m_team.Threads(), R);
    m_team.RunParts(static_cast<double>(m_fixed.size()) + static_cast<double>(R) * K, bands, 1, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b)
        band(static_cast<int>(static_cast<long long>(R) * b / bands),
             static_cast<int>(static_cast<long long>(R) * (b + 1) / bands));
    });
  }

  void VCycle(int index) {
    Grade& g = *m_grades[static_cast<size_t>(index)];
    const int R = g.level.R;
    // The grade's values, ghosts too, start at 0: rows of R + 4.
    m_team.Run(R + 4, [&](int a, int b) {
      std::fill(g.z.data() + static_cast<size_t>(a) * g.W, g.z.data() + static_cast<size_t>(b) * g.W, 0.0);
    });
    CLevelSolver& solver = *g.solver;
    const int K = g.level.K;
    if (index == m_bottom) {
      // The coarsest grade is small: swept on this thread, until its
      // corrections have shrunk to a thousandth of the first ones.
      double first = -1;
      for (int k = 0; k < kCoarsest; ++k) {
        const double big = SweepBlocks(solver, R, K, 1.0, nullptr, nullptr, m_bigs);
        if (first < 0) first = big;
        if (!(big > kCoarsestShrink * first)) break;
      }
      return;
    }
    SweepBlocks(solver, R, K, 1.0, nullptr, &m_team, m_bigs, kPre);
    // The grade's residual, worked out row by row where it is read (the
    // restriction, then the factor of the correction).
    solver.SetAllGhosts();
    Grade& c = *m_grades[static_cast<size_t>(index - 1)];
    auto rowOf = [&solver, K](int i) {
      thread_local std::vector<double> room;
      if (room.size() < static_cast<size_t>(K)) room.resize(static_cast<size_t>(K));
      solver.ResidualRow(i, room.data());
      return static_cast<const double*>(room.data());
    };
    Restrict(rowOf, g.level, c, Scale(c.level.dx) / Scale(g.level.dx));
    VCycle(index - 1);
    Apply(c, g.level, *g.image, g.D(), g.W, rowOf, g.Z(), g.W);
    SweepBlocks(solver, R, K, 1.0, nullptr, &m_team, m_bigs, kPost);
  }

  // Adds the correction of the coarse grade to the free nodes of the finer
  // level, times the factor that takes most error out of it in the energy
  // of the finer equations (their residual before is rowOf(i), row by
  // row): the coarse equations only approximate the finer ones, and a
  // correction must never add error. The sums run row by row in order, the
  // same on any number of threads. Returns the largest change of a node.
  template <class RowOf>
  double Apply(Grade& coarse, Level& fine, CLevelSolver& image, double* d, int W, RowOf&& rowOf, double* values,
               int stride) {
    const int R = fine.R, K = fine.K;
    Prolong(coarse, fine, d, W);
    image.SetAllGhosts();
    std::vector<double> num(static_cast<size_t>(R)), den(static_cast<size_t>(R));
    m_team.Run(R, [&](int a, int b) { image.Energy(rowOf, a, b, num.data(), den.data()); });
    double sn = 0, sd = 0;
    for (int i = 0; i < R; ++i) sn += num[static_cast<size_t>(i)], sd += den[static_cast<size_t>(i)];
    const double alpha = sd > 0 ? sn / sd : 0.0;
    if (!(alpha > 0)) return 0;
    std::vector<double> moved(static_cast<size_t>(R), 0.0);
    m_team.Run(R, [&](int a, int b) {
      for (int i = a; i < b; ++i) {
        const double* di = d + static_cast<ptrdiff_t>(i) * W;
        double* vi = values + static_cast<ptrdiff_t>(i) * stride;
        double most = 0;
        for (int j = 0; j < K; ++j) {
          vi[j] += alpha * di[j];
          most = std::max(most, std::fabs(alpha * di[j]));
        }
        moved[static_cast<size_t>(i)] = most;
      }
    });
    return *std::max_element(moved.begin(), moved.end());
  }

  // Adds the correction d of the coarse grade and the last step s of the
  // level's corrections to its free nodes, as a d + b s with the factors
  // that leave the level's residual orthogonal to both (a Galerkin step on
  // the plane they span; with the first correction, a d alone, as Apply
  // does). The step taken becomes the last step. The coarse equations only
  // approximate the level's, so a correction is scaled and turned towards
  // the error the one before left; the smooth error that both share goes
  // quicker than it would with either alone. Every sum runs row by row in
  // order, the same on any number of threads. The largest change of a node.
  double ApplyTop(Grade& coarse, Level& fine, CLevelSolver& solver, double* values, int stride) {
    const int R = fine.R, K = fine.K, W = K + 4;
    double* d = m_delta.data() + 2 * W + 2;
    double* st = m_step.data() + 2 * W + 2;
    Prolong(coarse, fine, d, W);
    m_topImage->SetAllGhosts();
    const bool have = m_haveStep;
    if (have) m_stepImage->SetAllGhosts();
    // Per row: r.d, d.Ld, r.s, d.Ls, s.Ld, s.Ls over the free nodes, r
    // being the level's residual.
    constexpr int kSums = 6;
    m_sums.assign(static_cast<size_t>(R) * kSums, 0.0);
    m_team.Run(R, [&](int a, int b) {
      std::vector<double> room(3 * static_cast<size_t>(K));
      double* ld = room.data();
      double* ls = ld + K;
      double* ri = ls + K;
      for (int i = a; i < b; ++i) {
        const double* di = d + static_cast<ptrdiff_t>(i) * W;
        const double* si = st + static_cast<ptrdiff_t>(i) * W;
        const std::int32_t* frow = fine.flags.data() + static_cast<size_t>(i) * K;
        solver.ResidualRow(i, ri);
        m_topImage->StencilRow(di, ld);
        if (have) m_stepImage->StencilRow(si, ls);
        double* out = m_sums.data() + static_cast<size_t>(i) * kSums;
        const unsigned char* free = solver.FreeBits(i);
        if (free && WideSweep()) RowSumsWide(ri, di, ld, si, ls, free, K, have, out);
        else RowSums(ri, di, ld, si, ls, frow, K, have, out);
      }
    });
    double t[kSums] = {};
    for (int i = 0; i < R; ++i)
      for (int k = 0; k < kSums; ++k) t[k] += m_sums[static_cast<size_t>(i) * kSums + k];
    double a = t[1] > 0 ? t[0] / t[1] : 0.0, b = 0;
    if (have) {
      // [d.Ld d.Ls] [a]   [r.d]
      // [s.Ld s.Ls] [b] = [r.s]
      const double det = t[1] * t[5] - t[3] * t[4];
      if (det > 0 && det > 1e-12 * t[1] * t[5]) {
        a = (t[0] * t[5] - t[3] * t[2]) / det;
        b = (t[1] * t[2] - t[4] * t[0]) / det;
      }
    }
    if (!(a > 0)) {
      a = 0;
      b = 0;
    }
    std::vector<double> moved(static_cast<size_t>(R), 0.0);
    m_team.Run(R, [&](int u0, int u1) {
      for (int i = u0; i < u1; ++i) {
        const double* di = d + static_cast<ptrdiff_t>(i) * W;
        double* si = st + static_cast<ptrdiff_t>(i) * W;
        double* vi = values + static_cast<ptrdiff_t>(i) * stride;
        double most = 0;
        for (int j = 0; j < K; ++j) {
          const double step = a * di[j] + b * si[j];
          vi[j] += step;
          si[j] = step;
          most = std::max(most, std::fabs(step));
        }
        moved[static_cast<size_t>(i)] = most;
      }
    });
    m_haveStep = a > 0;
    return *std::max_element(moved.begin(), moved.end());
  }
  std::vector<double> m_sums;

  // scale times the residual of the fine level (row i is rowOf(i), read
  // at once: it may be a room that the next call reuses),
  // weighted by the transpose of bilinear interpolation and normalised, into
  // the right-hand side of the coarse grade.
  template <class RowOf>
  void Restrict(RowOf&& rowOf, const Level& fine, Grade& coarse, double scale) {
    const int R = fine.R, K = fine.K, Rc = coarse.level.R, Kc = coarse.level.K;
    // Each coarse node gathers the fine nodes between it and its two
    // neighbours: fine column j lies between coarse columns colAt[j] and
    // colAt[j] + 1, and the fine columns of [from[J], from[J + 1]) have
    // colAt J. Every sum runs in a fixed order, the same on any thread.
    LineWeights(K, fine.dx, Kc, coarse.level.dx, m_colAt, m_colT);
    LineWeights(R, fine.dy, Rc, coarse.level.dy, m_rowAt, m_rowT);
    auto firsts = [](const std::vector<int>& at, int m, std::vector<int>& from) {
      from.assign(static_cast<size_t>(m) + 2, static_cast<int>(at.size()));
      for (int k = static_cast<int>(at.size()) - 1; k >= 0; --k) from[static_cast<size_t>(at[static_cast<size_t>(k)])] = k;
      for (int J = m; J >= 0; --J) from[static_cast<size_t>(J)] = std::min(from[static_cast<size_t>(J)], from[static_cast<size_t>(J) + 1]);
    };
    firsts(m_colAt, Kc, m_colFrom);
    firsts(m_rowAt, Rc, m_rowFrom);
    std::vector<double> colW(static_cast<size_t>(Kc), 0.0), rowW(static_cast<size_t>(Rc), 0.0);
    for (int j = 0; j < K; ++j) {
      colW[static_cast<size_t>(m_colAt[static_cast<size_t>(j)])] += 1 - m_colT[static_cast<size_t>(j)];
      colW[static_cast<size_t>(m_colAt[static_cast<size_t>(j)]) + 1] += m_colT[static_cast<size_t>(j)];
    }
    for (int i = 0; i < R; ++i) {
      rowW[static_cast<size_t>(m_rowAt[static_cast<size_t>(i)])] += 1 - m_rowT[static_cast<size_t>(i)];
      rowW[static_cast<size_t>(m_rowAt[static_cast<size_t>(i)]) + 1] += m_rowT[static_cast<size_t>(i)];
    }
    // The coarse rows are shared out a few at a time; each part gathers the
    // fine rows it reads (those at its ends are read by two parts), in
    // order, so every sum runs as it would on one thread.
    const int* cf = m_colFrom.data();
    const double* ct = m_colT.data();
    double* F = coarse.F();
    const int* rf = m_rowFrom.data();
    const int* ra = m_rowAt.data();
    const double* rt = m_rowT.data();
    m_team.RunParts(static_cast<double>(R) * K, Rc, kRestrictGrain, [&](int I0, int I1) {
      thread_local std::vector<double> room;
      if (room.size() < static_cast<size_t>(Kc)) room.resize(static_cast<size_t>(Kc));
      double* line = room.data();
      for (int I = I0; I < I1; ++I) std::fill(F + static_cast<ptrdiff_t>(I) * coarse.W, F + static_cast<ptrdiff_t>(I) * coarse.W + Kc, 0.0);
      for (int i = I0 > 0 ? rf[I0 - 1] : 0; i < rf[I1]; ++i) {
        const double* in = rowOf(i);
        for (int J = 0; J < Kc; ++J) {
          double sum = 0;
          for (int j = J > 0 ? cf[J - 1] : 0; j < cf[J]; ++j) sum += ct[j] * in[j];
          for (int j = cf[J]; j < cf[J + 1]; ++j) sum += (1 - ct[j]) * in[j];
          line[J] = sum;
        }
        // Fine row i lies between coarse rows ra[i] and ra[i] + 1.
        const int A = ra[i];
        if (A + 1 >= I0 && A + 1 < I1) {
          double* row = F + static_cast<ptrdiff_t>(A + 1) * coarse.W;
          for (int J = 0; J < Kc; ++J) row[J] += rt[i] * line[J];
        }
        if (A >= I0 && A < I1) {
          double* row = F + static_cast<ptrdiff_t>(A) * coarse.W;
          for (int J = 0; J < Kc; ++J) row[J] += (1 - rt[i]) * line[J];
        }
      }
      for (int I = I0; I < I1; ++I) {
        double* row = F + static_cast<ptrdiff_t>(I) * coarse.W;
        for (int J = 0; J < Kc; ++J) {
          const double w = rowW[static_cast<size_t>(I)] * colW[static_cast<size_t>(J)];
          row[J] = w > 0 ? row[J] * scale / w : 0.0;
        }
      }
    });
  }
  static constexpr int kRestrictGrain = 8;

  // Adds the bilinear interpolation of the coarse grade's values to the free
  // nodes of the fine level (values at node (0, 0), rows stride apart).
  // Cubic interpolation (four nodes in each direction, shifted inside at
  // the edges): the correction of a fourth-order equation needs an
  // interpolation of fourth order, since bilinear kinks are errors of the
  // size of the correction itself.
  static void CubicWeights(int n, double from, int m, double to, std::vector<int>& at, std::vector<double>& w) {
    at.resize(static_cast<size_t>(n));
    w.resize(static_cast<size_t>(n) * 4);
    for (int k = 0; k < n; ++k) {
      const double a = std::min(static_cast<double>(m - 1), k * from / to);
      const int base = std::max(0, std::min(m - 4, static_cast<int>(a) - 1));
      const double s = a - base;
      double* q = w.data() + static_cast<size_t>(k) * 4;
      q[0] = -(s - 1) * (s - 2) * (s - 3) / 6;
      q[1] = s * (s - 2) * (s - 3) / 2;
      q[2] = -s * (s - 1) * (s - 3) / 2;
      q[3] = s * (s - 1) * (s - 2) / 6;
      at[static_cast<size_t>(k)] = base;
    }
  }

  // The interpolation of the coarse grade's values at the free nodes of the
  // fine level, 0 at the others, into values (node (0, 0), rows stride
  // apart).
  void Prolong(Grade& coarse, const Level& fine, double* values, int stride) {
    const int R = fine.R, K = fine.K, Kc = coarse.level.K;
    CubicWeights(K, fine.dx, Kc, coarse.level.dx, m_colAt, m_colT);
    CubicWeights(R, fine.dy, coarse.level.R, coarse.level.dy, m_rowAt, m_rowT);
    const double* Z = coarse.Z();
    const std::int32_t* flags = fine.flags.data();
    m_team.Run(R, [&](int a, int b) {
      std::vector<double> line(static_cast<size_t>(Kc));
      for (int i = a; i < b; ++i) {
        const double* wy = m_rowT.data() + static_cast<size_t>(i) * 4;
        const double* r0 = Z + static_cast<ptrdiff_t>(m_rowAt[static_cast<size_t>(i)]) * coarse.W;
        const ptrdiff_t cw = coarse.W;
        for (int J = 0; J < Kc; ++J)
          line[static_cast<size_t>(J)] = wy[0] * r0[J] + wy[1] * r0[J + cw] + wy[2] * r0[J + 2 * cw] + wy[3] * r0[J + 3 * cw];
        double* out = values + static_cast<ptrdiff_t>(i) * stride;
        const std::int32_t* frow = flags + static_cast<size_t>(i) * K;
        for (int j = 0; j < K; ++j) {
          const double* wx = m_colT.data() + static_cast<size_t>(j) * 4;
          const double* l = line.data() + m_colAt[static_cast<size_t>(j)];
          const double v = wx[0] * l[0] + wx[1] * l[1] + wx[2] * l[2] + wx[3] * l[3];
          out[j] = frow[j] == 0 ? v : 0.0;
        }
      }
    });
  }

  Parameters m_p;
  CRowTeam& m_team;
  double m_dxTop = 0;
  int m_topR = 0, m_topK = 0;
  CWorkArray<double> m_delta;
  // The last step of the level's corrections, with ghosts, and a solver
  // over it (for its image under the level's operator); whether there is
  // one yet.
  CWorkArray<double> m_step;
  std::unique_ptr<CLevelSolver> m_stepImage;
  bool m_haveStep = false;
  // The fixed nodes of the level being corrected.
  std::vector<std::pair<int, int>> m_fixed;
  // The coarsest grade of the V-cycle.
  int m_bottom = 0;
  std::unique_ptr<CLevelSolver> m_topImage;
  std::vector<std::unique_ptr<Grade>> m_grades;
  std::vector<double> m_colT, m_rowT;
  std::vector<int> m_colAt, m_rowAt, m_colFrom, m_rowFrom;
  std::vector<double> m_bigs;
};

// A level with corrections has converged when what it still has to move
// (estimated from how fast its cycles shrink) is below this share of the
// threshold.
constexpr double kShare = 0.5;
// A level coarser than the grid only starts the next one, whose surface
// differs from its own by more than the threshold: it is solved to this
// many times its threshold.
constexpr double kCoarserLevels = 4;

SolveResult Solve(Level& level, double* values, int stride, const Parameters& p, double tau, int pass,
                  int passCount, CGrdProgress& progress, CRowTeam* team, CCoarseCorrection* coarse = nullptr) {
  const int R = level.R, K = level.K;
  CLevelSolver solver(level, p, values, stride, true, team);
  const double omega = p.relaxation;

  double best = DBL_MAX, shown = 0;
  int bestIteration = 0;
  int interval = static_cast<int>(300 - 30 * std::log(static_cast<double>(R) * K));
  if (interval < 1) interval = 1;
  char text[256];
  CTileState state(solver.TileRows(), solver.TileColumns(), omega, tau);
  std::vector<double> bigs;
  // A coarse-grid correction every cycleSweeps iterations where there are
  // coarser levels and nodes enough for it to pay.
  const int cycleSweeps = CycleSweeps(omega);
  std::vector<double> cycles;
  // What the relaxation moved the nodes since the last correction, at most.
  double relaxed = 0;
  int lowInARow = 0;
  bool correcting = coarse && coarse->Grades() > 0 && solver.Plain() && static_cast<long long>(R) * K >= kCorrectedFrom;

  for (int k = 1; k <= p.maxIterations; ++k) {
    double largest = -DBL_MAX;
    const unsigned char* active = state.Active();
    solver.SetActive(active);
    // Threads pay where 64 tiles or more are swept (the team's size follows
    // the cores the system has idle). Both ways give the same values.
    const bool shared = team && team->Threads() > 1 && state.Swept() >= 64;
    largest = SweepBlocks(solver, R, K, omega, active, shared ? team : nullptr, bigs);
    // Report.
    if (k % interval == 0) {
      const double eps = std::max(0.0, (largest - tau) / tau);
      if (passCount >= 1) {
        std::snprintf(text, sizeof text,
                      "Gridding using minimum curvature: pass %d of %d, iteration %d, relative max error %.1lf%% ...",
                      pass, passCount, k, 100 * eps);
        progress.SetText(text);
        const double phi = eps < 100 ? std::exp(-0.693147 * eps) : 0.0;
        shown = std::max(phi, shown);
        if (!progress.SetFraction(shown)) return STOPPED;
      } else {
        std::snprintf(text, sizeof text,
                      "Cross-validation using minimum curvature: point %d of %d, iteration %d, relative max error "
                      "%.1lf%% ...",
                      pass, -passCount, k, 100 * eps);
        progress.SetText(text);
        if (!progress.Continue()) return STOPPED;
      }
    }
    solver.GatherTiles(state.Now(k));
    const bool full = state.Full();
    if (full && largest <= 0) return SOLVED;
    const bool settled = state.Update(k);
    if (settled && !correcting) return SOLVED;
    relaxed += omega * std::max(0.0, largest);
    if (full && largest < best) {
      best = largest;
      bestIteration = k;
    } else if ((full && largest > 100 * best) || k > bestIteration + 4000) {
      break;
    }
    if (correcting) {
      // A cycle (its sweeps and a correction) moves the nodes by at most
      // what the sweeps and the correction moved them. Cycles shrink at a
      // steady rate q once the slowest error dominates, so what the level
      // still has to move is about D q / (1 - q), D being the last cycle's
      // move. q is the slowest of the last cycle's shrinking and the mean
      // over the last two, and at least 1/2: the rate is only an estimate.
      // Where the relaxation alone moves the nodes several times more than
      // the corrections do (a high relaxation factor, tension, a small
      // level), they cost more than they give: the level then goes on
      // without them (see kWorthwhile), and it has converged when its tiles
      // have settled.
      if (k % cycleSweeps == 0) {
        const double move = coarse->Correct(solver, level, values, stride);
        cycles.push_back(relaxed + move);
        relaxed = 0;
        const size_t n = cycles.size();
        if (n >= 2) {
          const double D = cycles[n - 1];
          double q = std::max(0.5, D / cycles[n - 2]);
          if (n >= 3) q = std::max(q, std::sqrt(D / cycles[n - 3]));
          if (q < 1 && D * q / (1 - q) < kShare * tau) return SOLVED;
        }
        const double worth = move / (omega * largest * cycleSweeps);
        lowInARow = worth < kWorthwhile ? lowInARow + 1 : 0;
        if (lowInARow >= kLowInARow || (n == 1 && worth < kWorthless)) correcting = false;
      }
      // A correction moves every tile: each is swept and measured again.
      state.SetFull();
    }
  }
  return NOT_CONVERGED;
}

// The threshold of a level. With all data at one height the check of the
// maximum residual leaves a threshold of 0, which no correction can go
// below; the solve then stops at rounding level instead.
double Threshold(double t, const CData& data) {
  if (t > 0) return t;
  const double scale = std::max(std::max(std::fabs(data.ZMinimum()), std::fabs(data.ZMaximum())), DBL_MIN);
  return 16 * DBL_EPSILON * scale;
}

// Everything one call shares between its passes or points.
class CMinimumCurvature {
 public:
  CMinimumCurvature(CData& data, const Parameters& p, const FaultPolylines& polylines, const CBreakLines& breaklines,
                    double xMin, double xMax, double yMin, double yMax, int rows, int cols)
      : m_data(data), m_p(p), m_polylines(polylines), m_breaklines(breaklines), m_xMin(xMin), m_xMax(xMax),
        m_yMin(yMin), m_yMax(yMax), m_rows(rows), m_cols(cols), m_stride(cols + 4), m_anisotropy(0, p.ratio) {
    m_A = data.A();
    m_B = data.B();
    m_C = data.C();
    const std::vector<CDatum>& active = data.Active();
    m_residuals.resize(active.size());
    for (size_t i = 0; i < active.size(); ++i) m_residuals[i] = active[i].Z() - Plane(active[i].X(), active[i].Y());
  }

  bool Faulted() const { return !m_polylines.empty(); }
  double Plane(double x, double y) const { return m_A * x + m_B * y + m_C; }

  // Search engine and visibility tree of the faulted scheme.
  bool SetUp() {
    const double L = std::hypot(std::max(m_data.XRange(), m_xMax - m_xMin), std::max(m_data.YRange(), m_yMax - m_yMin));
    CSearch search;
    search.sectorSearch = 1;
    search.angle = 0;
    search.radius1 = L;
    search.radius2 = L;
    search.nSectors = 1;
    search.maxPerSector = 1;
    search.maxEmptySectors = 0;
    search.minTotalData = 1;
    search.maxTotalData = 1;
    m_engine.reset(new CSearchEngine(search, m_data));
    if (!m_engine->Initialize(m_polylines, m_breaklines)) return false;
    // The engine reorders the active list: the residuals follow it.
    const std::vector<CDatum>& active = m_data.Active();
    for (size_t i = 0; i < active.size(); ++i) m_residuals[i] = active[i].Z() - Plane(active[i].X(), active[i].Y());
    CFaultNetwork network;
    network.Load(m_polylines);
    return m_tree.Build(network);
  }
  bool Visible(const RPoint& p, const RPoint& q) const { return !m_tree.Crosses(p, q); }

  // Data snapped to the level (section: data); leaveOut for validation.
  // A node takes the mean of the data nearest to it, summed in the order
  // of the list. With a team (and no visibility to test), the list is cut
  // into parts whose data's nodes are found on the team's threads, each
  // part listing its data by bands of the level's rows; then each band
  // sums its data part by part, so in the order of the list, and takes the
  // means of its rows, on the team too.
  void SnapData(Level& level, double* values, const CResult* leaveOut, const CCrossValidationRules* rules,
                bool visibility, CRowTeam* team = nullptr) {
    const std::vector<CDatum>& active = m_data.Active();
    const int R = level.R, K = level.K;
    const bool shared = team && !visibility && team->Threads() > 1;
    const int bands = shared ? std::min(team->Threads(), R) : 1;
    constexpr size_t kPart = 4096;
    const int parts = static_cast<int>((active.size() + kPart - 1) / kPart);
    m_cells.resize(active.size());
    m_bandOfRow.resize(static_cast<size_t>(R));
    for (int b = 0; b < bands; ++b)
      for (int i = BandStart(R, bands, b); i < BandStart(R, bands, b + 1); ++i) m_bandOfRow[static_cast<size_t>(i)] = b;
    if (m_byBand.size() < static_cast<size_t>(parts) * bands) m_byBand.resize(static_cast<size_t>(parts) * bands);
    auto locate = [&](int p0, int p1) {
      for (int part = p0; part < p1; ++part) {
        std::vector<std::uint32_t>* lists = m_byBand.data() + static_cast<size_t>(part) * bands;
        for (int b = 0; b < bands; ++b) lists[b].clear();
        const size_t last = std::min(active.size(), static_cast<size_t>(part + 1) * kPart);
        for (size_t n = static_cast<size_t>(part) * kPart; n < last; ++n) {
          const CDatum& d = active[n];
          if (leaveOut && IsLeftOut(d, *leaveOut, *rules)) continue;
          const int i = Nint((d.Y() - level.yMin) / level.dy), j = Nint((d.X() - level.xMin) / level.dx);
          if (i < 0 || i >= R || j < 0 || j >= K) continue;
          if (visibility && !Visible(RPoint(d.X(), d.Y()), level.Position(i, j))) continue;
          m_cells[n] = Cell{i, j};
          lists[m_bandOfRow[static_cast<size_t>(i)]].push_back(static_cast<std::uint32_t>(n));
        }
      }
    };
    auto sum = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        for (int part = 0; part < parts; ++part)
          for (const std::uint32_t n : m_byBand[static_cast<size_t>(part) * bands + b]) {
            const Cell c = m_cells[n];
            std::int32_t& f = level.Flag(c.i, c.j);
            double& v = values[static_cast<ptrdiff_t>(c.i) * m_stride + c.j];
            if (f == 0) v = m_residuals[n];
            else v += m_residuals[n];
            --f;
          }
        for (int i = BandStart(R, bands, b); i < BandStart(R, bands, b + 1); ++i)
          for (int j = 0; j < K; ++j) {
            const std::int32_t f = level.Flag(i, j);
            if (f < 0) values[static_cast<ptrdiff_t>(i) * m_stride + j] /= -f;
          }
      }
    };
    if (shared) {
      team->RunParts(static_cast<double>(active.size()), parts, 1, locate);
      team->RunParts(static_cast<double>(active.size()) + static_cast<double>(R) * K, bands, 1, sum);
    } else {
      locate(0, parts);
      sum(0, bands);
    }
  }
  // The first row of band b of the R rows cut into bands.
  static int BandStart(int R, int bands, int b) {
    return static_cast<int>(static_cast<long long>(R) * b / bands);
  }

  void SnapBreakLines(Level& level, double* values, bool visibility) {
    for (const CBreakLine& line : m_breaklines.Lines()) {
      const std::vector<CDatum>& v = line.Vertices();
      for (size_t s = 1; s < v.size(); ++s) {
        double I1 = (v[s - 1].X() - level.xMin) / level.dx, J1 = (v[s - 1].Y() - level.yMin) / level.dy;
        double I2 = (v[s].X() - level.xMin) / level.dx, J2 = (v[s].Y() - level.yMin) / level.dy;
        const bool byColumns = std::fabs(I1 - I2) > std::fabs(J1 - J2);
        if (!byColumns) std::swap(I1, J1), std::swap(I2, J2);  // walk by rows: roles swapped
        if (I1 > I2) std::swap(I1, I2), std::swap(J1, J2);
        const double from = std::max(std::ceil(I1), -1.0), to = std::min(std::trunc(I2), 1e9);
        for (double a = from; a <= to; a += 1) {
          const int t = static_cast<int>(a);
          const int u = I2 > I1 ? Nint((a - I1) * (J2 - J1) / (I2 - I1) + J1) : Nint(J1);
          const int j = byColumns ? t : u, i = byColumns ? u : t;
          if (i < 0 || i >= level.R || j < 0 || j >= level.K) continue;
          const RPoint node = level.Position(i, j);
          const CDatum r = line.Representative(node, m_anisotropy);
          values[static_cast<ptrdiff_t>(i) * m_stride + j] = r.Z() - Plane(node.x, node.y);
          if (!visibility || Visible(node, RPoint(r.X(), r.Y()))) level.Flag(i, j) = -1;
        }
      }
    }
  }

  void SetLinkBits(Level& level) {
    for (int i = 0; i < level.R; ++i)
      for (int j = 0; j < level.K; ++j) {
        std::int32_t& f = level.Flag(i, j);
        if (f < 0) continue;
        const RPoint p = level.Position(i, j);
        for (const Link& l : kLinks)
          if (!Visible(p, RPoint(p.x + l.dc * level.dx, p.y + l.dr * level.dy))) f |= l.bit;
      }
  }

  // Regions that reach no fixed node and no datum become orphans. False when
  // the user cancelled.
  bool FindOrphans(Level& level, CGrdProgress& progress, const char* text) {
    progress.SetText(text);
    const int R = level.R, K = level.K;
    std::vector<signed char> marks(static_cast<size_t>(R) * K, 0);
    std::deque<std::pair<int, int>> queue;
    int counter = 0;
    auto mark = [&](int i, int j) -> signed char& { return marks[static_cast<size_t>(i) * K + j]; };
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < K; ++j)
        if (level.Flag(i, j) < 0) {
          mark(i, j) = 1;
          ++counter;
          queue.emplace_back(i, j);
        }
    auto flood = [&]() {
      static const int kStep[4][3] = {{1, 0, 512}, {0, 1, 32}, {-1, 0, 4}, {0, -1, 64}};
      while (!queue.empty()) {
        const auto [i, j] = queue.front();
        queue.pop_front();
        for (const auto& s : kStep) {
          const int a = i + s[0], b = j + s[1];
          if (a < 0 || a >= R || b < 0 || b >= K) continue;
          const std::int32_t f = level.Flag(a, b);
          if (mark(a, b) != 0 || f < 0 || (f & s[2])) continue;
          mark(a, b) = mark(i, j);
          ++counter;
          queue.emplace_back(a, b);
        }
        if (!progress.SetProgress(counter, R * K)) return false;
      }
      return true;
    };
    if (!flood()) return false;
    std::vector<CDatum> found;
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < K; ++j) {
        if (mark(i, j) != 0) continue;
        mark(i, j) = m_engine->Search(level.Position(i, j), found) ? 1 : -1;
        ++counter;
        queue.emplace_back(i, j);
        if (!flood()) return false;
      }
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < K; ++j)
        if (mark(i, j) != 1) level.Flag(i, j) = kOrphan;
    return true;
  }

  bool Grid(CGrid& grid, CGrdProgress& progress);
  bool CrossValidate(CResults& results, const CCrossValidationRules& rules, CGrdProgress& progress);

 private:
  CData& m_data;
  Parameters m_p;
  const FaultPolylines& m_polylines;
  const CBreakLines& m_breaklines;
  double m_xMin, m_xMax, m_yMin, m_yMax;
  int m_rows, m_cols;
  // Row stride of the node values: the grid's columns and four ghosts.
  int m_stride;
  CAnisotropy m_anisotropy;
  double m_A, m_B, m_C;
  std::vector<double> m_residuals;
  // While the data are snapped: the node of each active datum listed, the
  // band of each row, and the data of each part of the list by bands.
  struct Cell {
    int i, j;
  };
  std::vector<Cell> m_cells;
  std::vector<int> m_bandOfRow;
  std::vector<std::vector<std::uint32_t>> m_byBand;
  std::unique_ptr<CSearchEngine> m_engine;
  CFaultTree m_tree;
};

// The levels: the grid halved until a side is below 4 nodes, then grown from
// k to 2k + 1 nodes per side and pass up to the grid itself. Coarse levels
// cost little and give each finer level a start whose remaining error is
// only of the scale of its own spacing, so the full grid needs few
// iterations.
void StartingSize(int rows, int cols, int& u, int& t, int& passCount) {
  int c = cols, r = rows;
  while (c >= 4 && r >= 4) c /= 2, r /= 2;
  c = std::max(2, c);
  r = std::max(2, r);
  t = std::min(cols, c);
  u = std::min(rows, r);
  passCount = 0;
  for (long long uu = u, tt = t; !(uu >= rows && tt >= cols); uu = 2 * uu + 1, tt = 2 * tt + 1) ++passCount;
  passCount = std::max(1, passCount);
}

// Seeds a level of R x K nodes and spacings (dy, dx) from the solution of
// the level below (Rold x Kold, spacings dyOld, dxOld) by bilinear
// interpolation.
void SeedLevel(CRowTeam& team, double* values, int stride, CWorkArray<double>& old, int R, int K, double dy,
               double dx, int Rold, int Kold, double dyOld, double dxOld) {
  old.Reserve(static_cast<size_t>(Rold) * Kold);
  for (int i = 0; i < Rold; ++i)
    std::copy(values + static_cast<size_t>(i) * stride, values + static_cast<size_t>(i) * stride + Kold,
              old.data() + static_cast<std::ptrdiff_t>(i) * Kold);
  std::vector<int> G(static_cast<size_t>(K));
  std::vector<double> gx(static_cast<size_t>(K));
  for (int j = 0; j < K; ++j) {
    const double a = std::min(static_cast<double>(Kold - 1), j * dx / dxOld);
    const int g = std::min(Kold - 2, static_cast<int>(a));
    G[static_cast<size_t>(j)] = g;
    gx[static_cast<size_t>(j)] = a - g;
  }
  team.Run(R, [&](int r0, int r1) {
    for (int i = r0; i < r1; ++i) {
      const double a = std::min(static_cast<double>(Rold - 1), i * dy / dyOld);
      const int F = std::min(Rold - 2, static_cast<int>(a));
      const double fy = a - F;
      const double* lo = old.data() + static_cast<size_t>(F) * Kold;
      const double* hi = lo + Kold;
      double* out = values + static_cast<size_t>(i) * stride;
      for (int j = 0; j < K; ++j) {
        const int g = G[static_cast<size_t>(j)];
        const double fx = gx[static_cast<size_t>(j)];
        out[j] = (1 - fy) * ((1 - fx) * lo[g] + fx * lo[g + 1]) + fy * ((1 - fx) * hi[g] + fx * hi[g + 1]);
      }
    }
  });
}

// The threads of a call's team: those asked for by SetGriddingThreads, or
// by default one per core that the system has idle (by its load over the
// last minute), the caller's among them. On a system with no idle core the
// threads would wait for each other more than they share.
int TeamThreads() {
  if (GriddingThreadsChosen()) return GetGriddingThreads();
  const int cores = GetGriddingThreads();
  double load = 0;
  if (getloadavg(&load, 1) != 1) return cores;
  const double idle = cores - load;
  return std::max(1, std::min(cores, 1 + static_cast<int>(idle)));
}

// The work memory a gridding call takes, at most about (the arena maps
// more when it needs more).
size_t WorkBytes(int rows, int cols) { return static_cast<size_t>(rows + 4) * (cols + 4) * 96 + (size_t(16) << 20); }

// The work memory a gridding call writes, at least about: per node of the
// grid with its ghosts, the values (8 bytes) and the flag words (4), the
// copy of the levels below it (8 / 3); without faults also the correction
// and its last step (16) and the grades below the grid, each a quarter of
// the next, of values, right-hand side, correction, flags and a penalty of
// six planes (52 / 3).
size_t WrittenBytes(int rows, int cols, bool faulted) {
  return static_cast<size_t>(rows + 4) * (cols + 4) * (faulted ? 14 : 48);
}

// Makes the pages of [from, to) present and writable, as a first write
// would, without changing what they hold (zeros: no call has written them).
void MakePresent(std::uintptr_t from, std::uintptr_t to) {
  if (to <= from) return;
  if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
  for (std::uintptr_t q = from; q < to; q += 4096) *reinterpret_cast<volatile char*>(q) = 0;
}

// The system clears a page that a call writes first, which costs several
// times what writing it again does (more on a system that must first find
// the page): the pages that the call will write and no call has written
// yet are brought at once, shared among the team's threads, instead of
// one at a time on whichever thread writes first.
void MakeWorkPresent(const CArena& arena, CRowTeam& team, size_t bytes) {
  const std::pair<std::uintptr_t, std::uintptr_t> range = arena.Unwritten(bytes);
  const int pages = static_cast<int>((range.second - range.first) / kHugePage);
  if (pages < 4) return;
  team.RunParts(static_cast<double>(range.second - range.first) / sizeof(double), pages, 1,
                [&](int a, int b) {
                  MakePresent(range.first + static_cast<std::uintptr_t>(a) * kHugePage,
                              range.first + static_cast<std::uintptr_t>(b) * kHugePage);
                });
}

// Room that an earlier call wrote must be zero again before it is handed
// out: the room a call will take is cleared at its start, shared among the
// team's threads, instead of piece by piece on this thread.
void ClearWrittenWork(CArena& arena, CRowTeam& team, size_t bytes) {
  const std::pair<std::uintptr_t, std::uintptr_t> range = arena.Written(bytes);
  const std::uintptr_t size = range.second - range.first;
  const int parts = static_cast<int>((size + kHugePage - 1) / kHugePage);
  if (parts < 4) return;
  team.RunParts(static_cast<double>(size) / sizeof(double), parts, 1, [&](int a, int b) {
    const std::uintptr_t from = range.first + static_cast<std::uintptr_t>(a) * kHugePage;
    const std::uintptr_t to = std::min(range.second, range.first + static_cast<std::uintptr_t>(b) * kHugePage);
    std::memset(reinterpret_cast<void*>(from), 0, to - from);
  });
  arena.Cleared(range.second);
}

bool CMinimumCurvature::Grid(CGrid& grid, CGrdProgress& progress) {
  const int rows = m_rows, cols = m_cols;
  CArenaScope arena(WorkBytes(rows, cols));
  CRowTeam team(TeamThreads());
  ClearWrittenWork(arena.Arena(), team, WorkBytes(rows, cols));
  MakeWorkPresent(arena.Arena(), team, WrittenBytes(rows, cols, Faulted()));
  int u = 0, t = 0, passCount = 0;
  StartingSize(rows, cols, u, t, passCount);

  // Node values with two ghost rows and columns on every side.
  CWorkArray<double> valueArray(static_cast<size_t>(rows + 4) * (cols + 4));
  double* values = valueArray.data() + 2 * m_stride + 2;
  CWorkArray<double> below;
  Level level;
  level.xMin = m_xMin;
  level.yMin = m_yMin;
  level.flags.Reserve(static_cast<size_t>(rows) * cols);
  double dxOld = 0, dyOld = 0;
  CCoarseCorrection coarse(m_p, team);
  coarse.ReserveTop(rows, cols);
  char text[128];
  for (int w = 1; w <= passCount; ++w) {
    std::snprintf(text, sizeof text, "Gridding using minimum curvature: pass %d of %d...", w, passCount);
    progress.SetText(text);
    progress.Restart();
    const int R = std::min(2 * u + 1, rows), K = std::min(2 * t + 1, cols);
    const int Rold = u, Kold = t;
    level.R = R;
    level.K = K;
    level.dx = (m_xMax - m_xMin) / (K - 1);
    level.dy = (m_yMax - m_yMin) / (R - 1);
    if (w > 1) SeedLevel(team, values, m_stride, below, R, K, level.dy, level.dx, Rold, Kold, dyOld, dxOld);
    level.ClearFlags();
    SnapData(level, values, nullptr, nullptr, Faulted(), &team);
    SnapBreakLines(level, values, Faulted());
    if (Faulted()) {
      SetLinkBits(level);
      if (w == passCount &&
          !FindOrphans(level, progress, "Gridding using minimum curvature: checking for orphan grid nodes..."))
        return false;
    }
    const double tau =
        Threshold(m_p.maxResidual * (R + K) / (rows + cols), m_data) * (w < passCount ? kCoarserLevels : 1.0);
    const SolveResult result = Solve(level, values, m_stride, m_p, tau, w, passCount, progress, &team,
                                     Faulted() ? nullptr : &coarse);
    if (result == STOPPED) return false;
    if (result == NOT_CONVERGED) return GRD_REPORT(25026);
    if (!Faulted() && w < passCount) coarse.Add(level);
    dxOld = level.dx;
    dyOld = level.dy;
    u = R;
    t = K;
  }
  progress.SetText("Gridding using minimum curvature: filling the grid...");
  progress.Restart();
  const CGridNodes nodes(grid);
  const double blank = grid.GetBlankVal();
  double* out = grid.GetWritableData();
  if (!out) GRD_THROW(-1);
  // A new grid's nodes are written here first.
  AdviseHugePages(out, static_cast<size_t>(rows) * cols * sizeof(double));
  team.Run(rows, [&](int r0, int r1) {
    for (int i = r0; i < r1; ++i) {
      const double* v = values + static_cast<ptrdiff_t>(i) * m_stride;
      double* o = out + static_cast<ptrdiff_t>(i) * cols;
      for (int j = 0; j < cols; ++j)
        o[j] = level.Flag(i, j) == kOrphan && Faulted() ? blank : Plane(nodes.X(j), nodes.Y(i)) + v[j];
    }
  });
  return true;
}

// Each validation point solves anew, and what its solve takes is given back
// after it: the work arrays come from the system, not from an arena that
// would keep every point's arrays until the last.
bool CMinimumCurvature::CrossValidate(CResults& results, const CCrossValidationRules& rules, CGrdProgress& progress) {
  const int R = m_rows, K = m_cols;
  CWorkArray<double> valueArray(static_cast<size_t>(R + 4) * (K + 4));
  double* values = valueArray.data() + 2 * m_stride + 2;
  CRowTeam team(TeamThreads());
  Level level;
  level.R = R;
  level.K = K;
  level.xMin = m_xMin;
  level.yMin = m_yMin;
  // One geometry for origin, spacing and bounds: the grid the validation
  // stands for.
  level.dx = (m_xMax - m_xMin) / (K - 1);
  level.dy = (m_yMax - m_yMin) / (R - 1);
  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  const int nActive = m_data.nActive();
  for (int index = 1; index <= count; ++index) {
    CResult& r = all[static_cast<size_t>(index - 1)];
    const double X = r.X(), Y = r.Y();
    if (X < m_xMin || X > m_xMax || Y < m_yMin || Y > m_yMax) {
      r.Deactivate(-1);
      continue;
    }
    level.ClearFlags();
    SnapData(level, values, &r, &rules, false, &team);
    SnapBreakLines(level, values, false);
    if (Faulted()) {
      SetLinkBits(level);
      if (!FindOrphans(level, progress, "Cross validation using minimum curvature: checking for orphan grid nodes..."))
        return false;
    }
    const SolveResult result =
        Solve(level, values, m_stride, m_p, Threshold(m_p.maxResidual, m_data), index, -count, progress, &team);
    if (result == SOLVED) {
      double gx = (X - m_xMin) / level.dx, gy = (Y - m_yMin) / level.dy;
      int column = static_cast<int>(std::floor(gx)), row = static_cast<int>(std::floor(gy));
      double fx = gx - column, fy = gy - row;
      if (column > K - 2) column = K - 2, fx = 1;
      if (row > R - 2) row = R - 2, fy = 1;
      if (Faulted() && (level.Flag(row, column) == kOrphan || level.Flag(row, column + 1) == kOrphan ||
                        level.Flag(row + 1, column + 1) == kOrphan || level.Flag(row + 1, column) == kOrphan)) {
        r.Deactivate(-3);
      } else {
        if (fx < 0 || fx > 1 || fy < 0 || fy > 1) GRD_THROW(-1);
        auto v = [&](int i, int j) { return values[static_cast<ptrdiff_t>(i) * m_stride + j]; };
        const double e = (1 - fx) * (1 - fy) * v(row, column) + fx * (1 - fy) * v(row, column + 1) +
                         fx * fy * v(row + 1, column + 1) + fy * (1 - fx) * v(row + 1, column) + Plane(X, Y);
        r.E(e);
        r.R(e - r.Z());
        r.N(nActive);
      }
    } else {
      r.Deactivate(-4);
    }
    if (!progress.SetProgress(index - 1, count)) return false;
  }
  return true;
}

void CheckParameters(CData& data, double maxResidual, int maxIterations, double ratio, double internalTension,
                     double boundaryTension, double relaxation) {
  CheckData(data, 3, __FILE__);
  const double zRange = data.ZRange();
  GRD_FRAME_CHECK(zRange * DBL_EPSILON <= maxResidual);
  GRD_FRAME_CHECK(maxResidual <= zRange);
  GRD_FRAME_CHECK(maxIterations >= 1);
  GRD_FRAME_CHECK(maxIterations <= 2147483646);
  CheckRatio(ratio, __FILE__);
  GRD_FRAME_CHECK(internalTension >= 0);
  GRD_FRAME_CHECK(internalTension <= 1);
  GRD_FRAME_CHECK(boundaryTension >= 0);
  GRD_FRAME_CHECK(boundaryTension <= 1);
  GRD_FRAME_CHECK(relaxation > 0);
  GRD_FRAME_CHECK(relaxation < 2);
}

}  // namespace

bool MinimumCurvature_Grid(CGrid& grid, CData& data, double maxResidual, int maxIterations, double anisotropyRatio,
                           double internalTension, double boundaryTension, double relaxation, CFaults& faults,
                           CBreakLines& breaklines) {
  CheckGridGeometry(grid, 4, __FILE__);
  CheckParameters(data, maxResidual, maxIterations, anisotropyRatio, internalTension, boundaryTension, relaxation);
  const FaultPolylines polylines = MakeFaultPolylines(faults);
  CheckBreakLines(breaklines, nullptr, __FILE__);
  if (!CheckGridSpacing(grid)) return false;

  CGrdProgress progress("Gridding using minimum curvature: intializing...", 1, 300);
  const Parameters p{maxResidual, maxIterations, anisotropyRatio, internalTension, boundaryTension, relaxation};
  CMinimumCurvature mc(data, p, polylines, breaklines, grid.GetXMin(), grid.GetXMax(), grid.GetYMin(),
                       grid.GetYMax(), grid.GetNRow(), grid.GetNCol());
  if (mc.Faulted() && !mc.SetUp()) return false;
  return mc.Grid(grid, progress);
}

bool MinimumCurvature_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, CGridGeom& geom,
                                      double maxResidual, int maxIterations, double anisotropyRatio,
                                      double internalTension, double boundaryTension, double relaxation,
                                      CFaults& faults, CBreakLines& breaklines) {
  GRD_FRAME_CHECK(rules.IsValid());
  GRD_FRAME_CHECK(geom.nRow >= 4 && geom.nRow < CGrid::kMaxValidDim);
  GRD_FRAME_CHECK(geom.nCol >= 4 && geom.nCol < CGrid::kMaxValidDim);
  GRD_FRAME_CHECK(geom.xMin <= geom.xMax);
  GRD_FRAME_CHECK(geom.yMin <= geom.yMax);
  CheckParameters(data, maxResidual, maxIterations, anisotropyRatio, internalTension, boundaryTension, relaxation);
  const FaultPolylines polylines = MakeFaultPolylines(faults);
  CheckBreakLines(breaklines, nullptr, __FILE__);
  if (!(geom.xMin < geom.xMax)) return GRD_REPORT(25009, "Grid");
  if (!(geom.yMin < geom.yMax)) return GRD_REPORT(25010, "Grid");
  if (!SelectValidationPoints(results, data, rules)) return false;

  CGrdProgress progress("Cross validation using minimum curvature...", 1, 300);
  progress.SetFraction(0);
  const Parameters p{maxResidual, maxIterations, anisotropyRatio, internalTension, boundaryTension, relaxation};
  CMinimumCurvature mc(data, p, polylines, breaklines, geom.xMin, geom.xMax, geom.yMin, geom.yMax, geom.nRow,
                       geom.nCol);
  if (mc.Faulted() && !mc.SetUp()) return false;
  return mc.CrossValidate(results, rules, progress);
}

}  // namespace grd
