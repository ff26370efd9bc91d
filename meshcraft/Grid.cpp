// The regular grid with its shared, copy-on-write node block.
#include "meshcraft/Grid.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdUtil.h"

namespace grd {

// Manages a grid's header fields and its reference-counted node block. Copying a grid shares the
// block; GetWritableData gives the grid a private copy before a write, and SetNodeShared goes
// through it. Each constructor nulls the block pointer before Initialize, which releases whatever
// block is held. Replacing or changing nodes does not refresh the z limits, so UpdateZLimits must
// run before Validate judges them.
CGrid::CGrid() : m_pBlock(nullptr) { Initialize(); }

CGrid::CGrid(int nRow, int nCol) : m_pBlock(nullptr) {
  Initialize();
  Allocate(nRow, nCol);
}

CGrid::CGrid(const CGrid& other) : m_pBlock(nullptr) {
  // The assignment below does not copy the statistics values, so they need their starting values
  // from here.
  Initialize();
  operator=(other);
}

CGrid& CGrid::operator=(const CGrid& other) {
  // Take the new reference before the old one is released, so that a grid
  // assigned to itself (or to a copy sharing its block) keeps its nodes.
  GridNodeBlock* block = other.m_pBlock;
  if (block) ++block->refCount;
  DecRef();
  m_pBlock = block;
  if (this != &other) {
    m_nCol = other.m_nCol;
    m_nRow = other.m_nRow;
    m_xMin = other.m_xMin;
    m_xMax = other.m_xMax;
    m_yMin = other.m_yMin;
    m_yMax = other.m_yMax;
    m_zMin = other.m_zMin;
    m_zMax = other.m_zMax;
    m_Faults = other.m_Faults;
    m_FileFormat = other.m_FileFormat;
    m_BlankVal = other.m_BlankVal;
    m_Rotation = other.m_Rotation;
    std::memcpy(m_FileName, other.m_FileName, sizeof m_FileName);
  }
  // Only the nodes and header fields were taken over, so the statistics must be computed again
  // even if those of the other grid were valid.
  m_StatsValid = false;
  return *this;
}

CGrid::~CGrid() { DecRef(); }

void CGrid::Initialize() {
  DecRef();
  m_Faults.Empty();
  m_BlankVal = kDefaultBlank;
  m_FileName[0] = '\0';
  m_FileFormat = kDefaultFormat;
  m_Rotation = 0.0;
  m_nRow = m_nCol = 0;
  // The limits start reversed, minimum above maximum, which marks them as empty.
  m_xMin = m_yMin = m_zMin = kEmptyMin;
  m_xMax = m_yMax = m_zMax = kEmptyMax;
  m_nNodes = m_nFilled = m_nBlanked = 0;
  m_Minimum = m_LowerQuartile = m_Median = m_UpperQuartile = m_Maximum = m_Midrange = m_Range =
      m_InterQuartileRange = m_MedianAbsDev = m_Mean = m_TrimMean = m_StandardDeviation =
          m_Variance = m_CoefVariation = m_CoefSkewness = m_MeanSquare = m_RootMeanSquare = 0.0;
  m_nCells = 0;
  m_Cells.clear();
  m_StatsValid = false;
}

void CGrid::DecRef() {
  if (!m_pBlock) return;
  // The count is a plain integer, so grids sharing a block must not be copied or released on
  // different threads at once.
  if (--m_pBlock->refCount == 0) std::free(m_pBlock);
  m_pBlock = nullptr;
}

void CGrid::Allocate(int nRow, int nCol) {
  if (nRow < 1 || nRow > kMaxAllocDim) GRD_THROW(-1);
  if (nCol < 1 || nCol > kMaxAllocDim) GRD_THROW(-1);
  // The size checks come first, so a rejected size leaves the old block in place. The new nodes
  // are not initialised.
  DecRef();
  // The sum is done in 64 bits because 32767 x 32767 nodes need about 8 GiB; the extra 8 bytes
  // hold the count and the padding.
  std::uint64_t bytes = static_cast<std::uint64_t>(nRow) * static_cast<std::uint64_t>(nCol) * 8u + 8u;
  void* p = bytes <= SIZE_MAX ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
  if (!p) GRD_THROW(25008, static_cast<double>(bytes) / 1048576.0);
  m_pBlock = static_cast<GridNodeBlock*>(p);
  m_pBlock->refCount = 1;
  m_pBlock->pad = 0;
  m_nRow = nRow;
  m_nCol = nCol;
}

// Fetch the pointer again after copying the grid, since writes through an old one would also reach
// the copy.
double* CGrid::GetWritableData() {
  if (!m_pBlock) return nullptr;
  if (m_pBlock->refCount != 1) {
    GridNodeBlock* shared = m_pBlock;
    ++shared->refCount;  // keep it alive while it is copied
    Allocate(m_nRow, m_nCol);
    std::memcpy(m_pBlock->nodes, shared->nodes,
                static_cast<size_t>(m_nRow) * static_cast<size_t>(m_nCol) * sizeof(double));
    if (--shared->refCount == 0) std::free(shared);
  }
  m_StatsValid = false;
  return m_pBlock->nodes;
}

void CGrid::SetNodeShared(int row, int col, double z) {
  if (!m_pBlock) GRD_THROW(-1);
  GetWritableData();
  m_pBlock->nodes[col + static_cast<std::int64_t>(row) * m_nCol] = z;
  m_StatsValid = false;
}

void CGrid::UpdateZLimits() {
  double lo = kEmptyMin, hi = kEmptyMax;
  if (m_pBlock) {
    const double* p = m_pBlock->nodes;
    const std::int64_t n = static_cast<std::int64_t>(m_nRow) * m_nCol;
    for (std::int64_t i = 0; i < n; ++i) {
      double z = p[i];
      // This test skips blanked nodes and also NaN, for which every comparison is false. With no
      // node left, the limits stay reversed and VALIDATE_Z reports them.
      if (z < m_BlankVal) {
        if (z < lo) lo = z;
        if (z > hi) hi = z;
      }
    }
  }
  m_zMin = lo;
  m_zMax = hi;
}

bool CGrid::Validate(int flags) const {
  // This limit of 10000 is stricter than the 32767 that Allocate accepts, so a grid can be
  // allocated and still fail here.
  if (flags & VALIDATE_DIMS) {
    if (m_nRow < 2 || m_nRow > kMaxValidDim || m_nCol < 2 || m_nCol > kMaxValidDim)
      return GRD_REPORT(25014, kMaxValidDim);
  }
  // The comparisons are written so that a NaN limit passes, as the checks
  // have always behaved.
  if (flags & VALIDATE_XY) {
    if (m_xMax <= m_xMin || m_xMin < -DBL_MAX || m_xMax > DBL_MAX) return GRD_REPORT(25009, m_FileName);
    if (m_yMax <= m_yMin || m_yMin < -DBL_MAX || m_yMax > DBL_MAX) return GRD_REPORT(25010, m_FileName);
  }
  if (flags & VALIDATE_Z) {
    if (m_zMax < m_zMin || m_zMin < -DBL_MAX || m_zMax > DBL_MAX) return GRD_REPORT(25011, m_FileName);
  }
  if (flags & VALIDATE_FLAT) {
    if (m_zMax <= m_zMin) return GRD_REPORT(25012, m_FileName);
  }
  if (flags & VALIDATE_BLANKED) {
    if (m_zMin >= m_BlankVal) return GRD_REPORT(25015);
  }
  if ((flags & VALIDATE_NAN) && m_pBlock) {
    const double* p = m_pBlock->nodes;
    for (int row = 0; row < m_nRow; ++row) {
      for (int col = 0; col < m_nCol; ++col) {
        if (std::isnan(p[col + static_cast<std::int64_t>(row) * m_nCol])) return GRD_REPORT(25065, row, col);
      }
    }
  }
  return true;
}

// A null name becomes an empty one, and a name is cut to 259 characters.
void CGrid::SetFileName(const char* name) { CopyString(m_FileName, name ? name : "", sizeof m_FileName); }

}  // namespace grd
