// The scattered data set: CDatum points in an active and a removed list, with
// cached statistics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshcraft/DataStats.h"

namespace grd {

class CGrdReport;
class CBreakLines;

// A sample point whose two integers carry its whole state. The identifier is positive for original
// points, negative for artificial ones and 0 for invalid ones. The status is 0 by default, g for a
// point kept in duplicate group g, -g for one deleted from it, or one of the two reserved codes
// below.
class CDatum {
 public:
  // The reserved codes are the two lowest 32-bit values and kMinDeleted is the next one up,
  // -2147483646. Deleted group numbers run from -1 down to it, so the ranges do not meet; a new
  // reserved code would have to move kMinDeleted.
  static constexpr std::int32_t kExcluded = static_cast<std::int32_t>(0x80000000u);
  static constexpr std::int32_t kSuperseded = static_cast<std::int32_t>(0x80000001u);
  static constexpr std::int32_t kMinDeleted = -0x7FFFFFFE;

  CDatum() : m_X(0), m_Y(0), m_Z(0), m_ID(0), m_Status(0) {}
  CDatum(double x, double y, double z) : m_X(x), m_Y(y), m_Z(z), m_ID(0), m_Status(0) {}
  CDatum(double x, double y, double z, int id) : m_X(x), m_Y(y), m_Z(z), m_ID(id), m_Status(0) {}
  CDatum(double x, double y, double z, int id, int status)
      : m_X(x), m_Y(y), m_Z(z), m_ID(id), m_Status(status) {}

  double X() const { return m_X; }
  double Y() const { return m_Y; }
  double Z() const { return m_Z; }
  int ID() const { return m_ID; }
  int Status() const { return m_Status; }
  void X(double v) { m_X = v; }
  void Y(double v) { m_Y = v; }
  void Z(double v) { m_Z = v; }
  void ID(int v) { m_ID = v; }

  // Overwrites the identifier, so Reset, which touches only the status, cannot bring the point
  // back.
  void Invalidate() { m_ID = 0; }
  void Exclude() { m_Status = kExcluded; }
  void Supersede() { m_Status = kSuperseded; }
  void Reset() { m_Status = 0; }
  // Pass g to keep the point and -g to delete it; 0 returns it to the default state.
  void SetGroup(int g) { m_Status = g; }
  // Drops the sign, so -7 and 7 both give group 7. The reserved codes are tested first: they
  // belong to no group, and negating the lowest integer would overflow.
  int GetGroup() const { return m_Status < kMinDeleted ? 0 : (m_Status < 0 ? -m_Status : m_Status); }

  // X comes first because the duplicate search stops at the first point too far away in X. The
  // identifier breaks the last tie, and the status plays no part, so marking points does not
  // disturb a sorted list.
  bool operator<(const CDatum& o) const {
    if (m_X != o.m_X) return m_X < o.m_X;
    if (m_Y != o.m_Y) return m_Y < o.m_Y;
    if (m_Z != o.m_Z) return m_Z < o.m_Z;
    return m_ID < o.m_ID;
  }
  bool operator>(const CDatum& o) const { return o < *this; }
  // Compares the same four fields as operator<, so two points that differ only in status are
  // equal.
  bool operator==(const CDatum& o) const {
    return m_X == o.m_X && m_Y == o.m_Y && m_Z == o.m_Z && m_ID == o.m_ID;
  }

  bool IsValid() const { return m_ID != 0; }
  bool IsInvalid() const { return m_ID == 0; }
  bool IsArtificial() const { return m_ID < 0; }
  bool IsOriginal() const { return m_ID > 0; }
  bool IsDefault() const { return m_Status == 0 && m_ID != 0; }
  // Includes the kept members of duplicate groups, whose status is positive. Clean uses this test
  // to decide which points stay.
  bool IsActive() const { return m_Status >= 0 && m_ID != 0; }
  // True for kept and deleted members alike, while IsDeleted takes only the negative side. An
  // artificial point made for a group also passes, as it carries the group number.
  bool IsDuplicate() const { return m_Status != 0 && m_Status >= kMinDeleted && m_ID != 0; }
  bool IsExcluded() const { return m_Status == kExcluded && m_ID != 0; }
  bool IsSuperseded() const { return m_Status == kSuperseded && m_ID != 0; }
  bool IsDeleted() const { return m_Status >= kMinDeleted && m_Status <= -1 && m_ID != 0; }

  // -1, -2, -3, ... for the life of the process.
  static int NextArtificialID();
  static std::int32_t s_NextArtificialID;

 private:
  double m_X;
  double m_Y;
  double m_Z;
  std::int32_t m_ID;
  std::int32_t m_Status;
};

// Generates the accessors of one variable: P is the name prefix, M the member that holds the
// values and FN the function that fills them when needed. FN runs before each read, so a caller
// never has to compute first. The Cells accessor returns a reference into the cache, whose
// contents change when the statistics are filled again.
#define GRD_UNIVARIATE_ACCESSORS(P, M, FN)                                                  \
  double P##Minimum() const { FN(); return M.Minimum; }                                     \
  double P##LowerQuartile() const { FN(); return M.LowerQuartile; }                         \
  double P##Median() const { FN(); return M.Median; }                                       \
  double P##UpperQuartile() const { FN(); return M.UpperQuartile; }                         \
  double P##Maximum() const { FN(); return M.Maximum; }                                     \
  double P##Midrange() const { FN(); return M.Midrange; }                                   \
  double P##Range() const { FN(); return M.Range; }                                         \
  double P##InterQuartileRange() const { FN(); return M.InterQuartileRange; }               \
  double P##MedianAbsDev() const { FN(); return M.MedianAbsDev; }                           \
  double P##Mean() const { FN(); return M.Mean; }                                           \
  double P##TrimMean() const { FN(); return M.TrimMean; }                                   \
  double P##StandardDeviation() const { FN(); return M.StandardDeviation; }                 \
  double P##Variance() const { FN(); return M.Variance; }                                   \
  double P##CoefVariation() const { FN(); return M.CoefVariation; }                         \
  double P##CoefSkewness() const { FN(); return M.CoefSkewness; }                           \
  double P##MeanSquare() const { FN(); return M.MeanSquare; }                               \
  double P##RootMeanSquare() const { FN(); return M.RootMeanSquare; }                       \
  int P##nCells() const { FN(); return M.nCells; }                                          \
  const std::vector<std::int32_t>& P##Cells() const { FN(); return M.Cells; }

// Points live in one of two lists, and filters move them to the removed list instead of destroying
// them, which is what makes filtering reversible. Statistics are computed on first use and
// remembered by bits in m_Valid; a method that changes the points has to clear those bits. The
// const accessors may write the caches, so threads that share one object need their own locking.
class CData {
 public:
  // Caller-supplied predicate of the exclusion filter.
  class CExclusionFilter {
   public:
    // Returns true for a point that is to be removed. FilterExclusions calls it once for each
    // active point, in list order.
    virtual bool Excludes(const CDatum& datum) const = 0;
    virtual ~CExclusionFilter() = default;
  };

  // One bit for each cache, so they can be filled independently. VALID_SORTED is different: it
  // records the order of the lists and not a set of statistics.
  enum { VALID_COUNTS = 1, VALID_UNIVARIATE = 2, VALID_MULTIVARIATE = 4, VALID_NEIGHBOR = 8,
         VALID_SORTED = 16 };

  static const int s_DuplicateRuleCount;  // 17
  static const char* const s_DuplicateRuleString[17];

  CData();
  CData(const CData&) = default;
  CData& operator=(const CData&) = default;
  ~CData() = default;

  void AddDatum(double x, double y, double z, int id);
  void ResetData();
  void ResetFilters();
  // Returns false when the progress object asks to stop; the points are all still there, but their
  // order is then unspecified. An already sorted or empty active list returns true at once.
  bool Sort(bool cancellable);
  // Needs the X and Y ranges, so it may fill the univariate cache.
  bool AreCollinear(double tol) const;

  // rule is an index into s_DuplicateRuleString, and the tolerances are absolute differences in X
  // and Y. Each call replaces the result of the previous one, so repeated calls do not add up.
  bool FilterDuplicates(int rule, double xTol, double yTol, bool cancellable);
  // Unlike the duplicate filter, successive calls add up: each works on what is still active and
  // records its description. A null filter changes nothing and returns true.
  bool FilterExclusions(const CExclusionFilter* filter, const char* description, bool cancellable);
  bool FilterForBreakLines(const CBreakLines& lines, double angle, double ratio, double xTol,
                           double yTol, bool cancellable);

  void GenerateReport(CGrdReport& report, int excludedRows, int duplicateRows,
                      int supersededRows) const;

  int DupRule() const { return m_DupRule; }
  double XDupTol() const { return m_XDupTol; }
  double YDupTol() const { return m_YDupTol; }

  // The lists.
  std::vector<CDatum>& Active() { return m_Data; }
  const std::vector<CDatum>& Active() const { return m_Data; }
  const std::vector<CDatum>& Removed() const { return m_Removed; }
  const std::vector<std::string>& Filters() const { return m_Filters; }
  // The bits now set, as a combination of the VALID_ values; 0 after a change to the points.
  unsigned Valid() const { return m_Valid; }
  // For components that reorder the active list for their own use.
  void ClearSortedMark() { m_Valid &= ~static_cast<unsigned>(VALID_SORTED); }
  bool BreakLineFiltered() const { return m_BreakLineFiltered; }

  // Counts.
  int nActive() const { EnsureCounts(); return m_nActive; }
  // The counts are cached together, so the first one asked for pays for all and the others are
  // plain reads until the points change.
  int nOriginal() const { EnsureCounts(); return m_nOriginal; }
  int nExcluded() const { EnsureCounts(); return m_nExcluded; }
  int nDeleted() const { EnsureCounts(); return m_nDeleted; }
  int nRetained() const { EnsureCounts(); return m_nRetained; }
  int nArtificial() const { EnsureCounts(); return m_nArtificial; }
  int nSuperseded() const { EnsureCounts(); return m_nSuperseded; }
  int nDupGroup() const { EnsureCounts(); return m_nDupGroup; }

  // The last two groups go through EnsureNeighbor, which can reorder the active list. An index or
  // reference into Active() taken before such a call may afterwards lead to a different point.
  GRD_UNIVARIATE_ACCESSORS(X, m_X, EnsureUnivariate)
  GRD_UNIVARIATE_ACCESSORS(Y, m_Y, EnsureUnivariate)
  GRD_UNIVARIATE_ACCESSORS(Z, m_Z, EnsureUnivariate)
  GRD_UNIVARIATE_ACCESSORS(S, m_S, EnsureNeighbor)
  GRD_UNIVARIATE_ACCESSORS(D, m_D, EnsureNeighbor)

  double Lambda() const { EnsureNeighbor(); return m_Lambda; }
  double ClarkEvans() const { EnsureNeighbor(); return m_ClarkEvans; }
  double Skellam() const { EnsureNeighbor(); return m_Skellam; }

  // These values share one bit and are filled in a single pass through EnsureMultivariate.
  double A() const { EnsureMultivariate(); return m_A; }
  double AStdDev() const { EnsureMultivariate(); return m_AStdDev; }
  double B() const { EnsureMultivariate(); return m_B; }
  double BStdDev() const { EnsureMultivariate(); return m_BStdDev; }
  double C() const { EnsureMultivariate(); return m_C; }
  double CStdDev() const { EnsureMultivariate(); return m_CStdDev; }
  double SSR() const { EnsureMultivariate(); return m_SSR; }
  double SSE() const { EnsureMultivariate(); return m_SSE; }
  double SST() const { EnsureMultivariate(); return m_SST; }
  double MSR() const { EnsureMultivariate(); return m_MSR; }
  double MSE() const { EnsureMultivariate(); return m_MSE; }
  double F() const { EnsureMultivariate(); return m_F; }
  double R2() const { EnsureMultivariate(); return m_R2; }
  double ABCorrelation() const { EnsureMultivariate(); return m_ABCorrelation; }
  double ACCorrelation() const { EnsureMultivariate(); return m_ACCorrelation; }
  double BCCorrelation() const { EnsureMultivariate(); return m_BCCorrelation; }
  double XYCovariance() const { EnsureMultivariate(); return m_XYCovariance; }
  double XZCovariance() const { EnsureMultivariate(); return m_XZCovariance; }
  double YZCovariance() const { EnsureMultivariate(); return m_YZCovariance; }
  double XYCorrelation() const { EnsureMultivariate(); return m_XYCorrelation; }
  double XZCorrelation() const { EnsureMultivariate(); return m_XZCorrelation; }
  double YZCorrelation() const { EnsureMultivariate(); return m_YZCorrelation; }

  // Fill one cache and set its bit. Const because the caches are filled on
  // demand by the const accessors; the neighbour statistics also put the
  // active list into ascending order (no statistic depends on the order).
  void ComputeCountStats() const;
  void ComputeUnivariateStats() const;
  void ComputeMultivariateStats() const;
  void ComputeNeighborStats() const;

 protected:
  // Call it after marking points. It moves those that are no longer active to the removed list and
  // clears m_Valid if there were some.
  void Clean();

 private:
  // Each helper tests its own bit and computes only when it is clear. The compute function has to
  // set that bit, or each access would repeat the work.
  void EnsureCounts() const { if (!(m_Valid & VALID_COUNTS)) ComputeCountStats(); }
  void EnsureUnivariate() const { if (!(m_Valid & VALID_UNIVARIATE)) ComputeUnivariateStats(); }
  void EnsureMultivariate() const { if (!(m_Valid & VALID_MULTIVARIATE)) ComputeMultivariateStats(); }
  void EnsureNeighbor() const { if (!(m_Valid & VALID_NEIGHBOR)) ComputeNeighborStats(); }

  // Mutable because the neighbour statistics sort it from const methods. Between marking and Clean
  // it also holds points that are no longer active, so loops over it should not assume that they
  // all are.
  mutable std::vector<CDatum> m_Data;
  // Set to 0 as a whole when points change; ClearSortedMark removes just the sorted bit, for a
  // change of order that leaves the statistics true.
  mutable unsigned m_Valid;
  std::vector<std::string> m_Filters;
  // Rule and tolerances of the latest FilterDuplicates call, stored before its work starts.
  std::int32_t m_DupRule;
  double m_XDupTol, m_YDupTol;
  bool m_BreakLineFiltered;
  double m_BreakLineAngle, m_BreakLineRatio, m_BreakLineXTol, m_BreakLineYTol;
  // Each point keeps the status that says why it was removed, and FilterDuplicates reads it to
  // decide which ones to bring back.
  mutable std::vector<CDatum> m_Removed;
  // Meaningful only while VALID_COUNTS is set; read them through the accessors. The statistics
  // below depend on their own bits in the same way.
  mutable std::int32_t m_nActive, m_nOriginal, m_nExcluded, m_nDeleted, m_nRetained, m_nArtificial,
      m_nSuperseded, m_nDupGroup;
  mutable UnivariateValues m_X, m_Y, m_Z, m_S, m_D;
  mutable double m_Lambda, m_ClarkEvans, m_Skellam;
  mutable double m_A, m_AStdDev, m_B, m_BStdDev, m_C, m_CStdDev, m_SSR, m_SSE, m_SST, m_MSR, m_MSE,
      m_F, m_R2, m_ABCorrelation, m_ACCorrelation, m_BCCorrelation, m_XYCovariance,
      m_XZCovariance, m_YZCovariance, m_XYCorrelation, m_XZCorrelation, m_YZCorrelation;
};

#undef GRD_UNIVARIATE_ACCESSORS

}  // namespace grd
