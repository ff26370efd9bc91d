// The regular grid of the library. Copies share one reference-counted node
// block; the block is copied at the first write to a shared block.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "meshcraft/Faults.h"

namespace grd {

// Node block layout: a 32-bit reference count, 4 bytes of alignment, then
// nRow x nCol doubles in row-major order. The host reads the same layout.
struct GridNodeBlock {
  std::int32_t refCount;
  std::int32_t pad;
  double nodes[1];
};

struct SubGrid;
class CGrdReport;

class CGrid {
 public:
  static constexpr double kDefaultBlank = 1.70141e38;
  static constexpr double kEmptyMin = 3.4028234663852886e38;
  static constexpr double kEmptyMax = -3.4028234663852886e38;
  static constexpr int kDefaultFormat = 6;
  static constexpr int kMaxAllocDim = 32767;
  static constexpr int kMaxValidDim = 10000;

  // Validate flag bits.
  enum { VALIDATE_NAN = 1, VALIDATE_FLAT = 2, VALIDATE_BLANKED = 4, VALIDATE_DIMS = 8,
         VALIDATE_XY = 0x10, VALIDATE_Z = 0x20 };

  CGrid();
  CGrid(int nRow, int nCol);
  CGrid(const CGrid& other);
  CGrid& operator=(const CGrid& other);
  CGrid& Copy(const CGrid& other) { return operator=(other); }
  virtual ~CGrid();
  virtual void Initialize();

  // Node block.
  void FreeMatrix() { DecRef(); }
  void DecRef();
  void Allocate(int nRow, int nCol);
  const double* GetData() const { return m_pBlock ? m_pBlock->nodes : nullptr; }
  // Reference count of the node block (0 without one).
  int GetRefCount() const { return m_pBlock ? m_pBlock->refCount : 0; }
  // Makes the node block private (copying a shared block) and returns its
  // first node; for writers that fill whole rows. Null without a block.
  double* GetWritableData();

  // Nodes (indexes are not checked).
  void SetNode(int row, int col, double z) {
    if (m_pBlock && m_pBlock->refCount == 1) {
      m_pBlock->nodes[col + static_cast<std::int64_t>(row) * m_nCol] = z;
      m_StatsValid = false;
    } else {
      SetNodeShared(row, col, z);
    }
  }
  double GetNode(int row, int col) const { return m_pBlock->nodes[col + static_cast<std::int64_t>(row) * m_nCol]; }
  bool GetNode(int row, int col, double& z) const {
    z = GetNode(row, col);
    return z < m_BlankVal;
  }
  void BlankNode(int row, int col) { SetNode(row, col, m_BlankVal); }
  bool IsBlanked(int row, int col) const { return GetNode(row, col) >= m_BlankVal; }
  bool IsBlanked(double z) const { return z >= m_BlankVal; }

  // Limits and geometry.
  void UpdateZLimits();
  double GetXSize() const { return (m_nCol <= 1 || !(m_xMax > m_xMin)) ? 0.0 : (m_xMax - m_xMin) / (m_nCol - 1); }
  double GetYSize() const { return (m_nRow <= 1 || !(m_yMax > m_yMin)) ? 0.0 : (m_yMax - m_yMin) / (m_nRow - 1); }
  bool Validate(int flags) const;

  // Plain accessors.
  int GetNCol() const { return m_nCol; }
  void SetNCol(int n) { m_nCol = n; }
  int GetNRow() const { return m_nRow; }
  void SetNRow(int n) { m_nRow = n; }
  double GetXMin() const { return m_xMin; }
  void SetXMin(double v) { m_xMin = v; }
  double GetXMax() const { return m_xMax; }
  void SetXMax(double v) { m_xMax = v; }
  double GetYMin() const { return m_yMin; }
  void SetYMin(double v) { m_yMin = v; }
  double GetYMax() const { return m_yMax; }
  void SetYMax(double v) { m_yMax = v; }
  double GetZMin() const { return m_zMin; }
  void SetZMin(double v) { m_zMin = v; }
  double GetZMax() const { return m_zMax; }
  void SetZMax(double v) { m_zMax = v; }
  double GetBlankVal() const { return m_BlankVal; }
  void SetBlankVal(double v) { m_BlankVal = v; }
  double GetRotation() const { return m_Rotation; }
  void SetRotation(double v) { m_Rotation = v; }
  int GetFileFormat() const { return m_FileFormat; }
  void SetFileFormat(int f) { m_FileFormat = f; }
  const char* GetFileName() const { return m_FileName; }
  void SetFileName(const char* name);
  const CFaults& GetFaults() const { return m_Faults; }
  CFaults& GetFaults() { return m_Faults; }
  void SetFaults(const CFaults& faults) { m_Faults = faults; }

  // Statistics of the non-blank nodes, computed on first request and kept
  // until the nodes change (SetNode and every writer clear the valid flag).
  // A grid that holds only its header reads its file first.
  void ComputeStatistics();
  bool AreStatsValid() const { return m_StatsValid; }
  int nNodes();
  int nFilled();
  int nBlanked();
  double ZMinimum();
  double ZLowerQuartile();
  double ZMedian();
  double ZUpperQuartile();
  double ZMaximum();
  double ZMidrange();
  double ZRange();
  double ZInterQuartileRange();
  double ZMedianAbsDev();
  double ZMean();
  double ZTrimMean();
  double ZStandardDeviation();
  double ZVariance();
  double ZCoefVariation();
  double ZCoefSkewness();
  double ZMeanSquare();
  double ZRootMeanSquare();
  int ZnCells();
  const std::vector<std::int32_t>& ZCells();
  void GenerateReport(CGrdReport& report, const char* title, bool compute);

  // The surface value at (x, y) by method 0 nearest, 1 bilinear, 2 cubic.
  double Resample(double x, double y, int method) const;
  double ClippedResample(double x, double y, int method) const;
  bool ClippedResample(double x, double y, int method, double& z) const;

  // Grid files (GridIO): the header alone, the nodes (whole, or a window),
  // and writing in format 1, 2, 3 or 6.
  bool ImportHeader(const char* path);
  bool Import(const char* path, SubGrid* window);
  bool Export(const char* path, int format, bool updateZLimits);

  // Statistics members (filled by the grid statistics).
  bool StatisticsValid() const { return m_StatsValid; }
  void InvalidateStatistics() { m_StatsValid = false; }

 protected:
  std::array<double*, 17> StatMembers();

  // SetNode on a shared block (copy first) or on a grid without one.
  void SetNodeShared(int row, int col, double z);
  void AddRef() {
    if (m_pBlock) ++m_pBlock->refCount;
  }

  std::int32_t m_nCol;
  std::int32_t m_nRow;
  double m_xMin, m_xMax;
  double m_yMin, m_yMax;
  double m_zMin, m_zMax;
  double m_Rotation;
  double m_BlankVal;
  GridNodeBlock* m_pBlock;
  CFaults m_Faults;
  char m_FileName[260];
  std::int32_t m_FileFormat;
  bool m_StatsValid;
  std::int32_t m_nNodes, m_nFilled, m_nBlanked;
  double m_Minimum, m_LowerQuartile, m_Median, m_UpperQuartile, m_Maximum, m_Midrange, m_Range,
      m_InterQuartileRange, m_MedianAbsDev, m_Mean, m_TrimMean, m_StandardDeviation, m_Variance,
      m_CoefVariation, m_CoefSkewness, m_MeanSquare, m_RootMeanSquare;
  std::int32_t m_nCells;
  std::vector<std::int32_t> m_Cells;
};

}  // namespace grd
