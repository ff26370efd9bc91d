// The neighbourhood search: for one point at a time, the data that an
// estimate uses under a CSearch. A sector search looks inside the search
// ellipse, keeps the nearest data of each angular sector and at most the
// nearest maxTotalData in all; distances go around faults and every
// breakline offers its point nearest to the search point.
//
// Ties: candidates compare by (squared distance, position in the data set's
// active list), the breakline points counting after every datum. So the
// selection does not depend on the order in which the cells are visited.
#pragma once

#include <cstdint>
#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/BreakLines.h"
#include "meshcraft/Data.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/PlanarGeometry.h"
#include "meshcraft/SearchRules.h"
#include "meshcraft/SearchTableau.h"
#include "meshcraft/SpatialDomain.h"

namespace grd {

class CGrdReport;

struct CSearchCandidate {
  double m_Distance;     // squared, in the search metric
  double m_Angle;        // diamond angle of the direction in isotropic space
  const CDatum* m_pDatum;
  std::int32_t m_Position;  // in the active list; breakline points follow it
};

// Candidate order: the nearer first, then the earlier.
inline bool operator<(const CSearchCandidate& a, const CSearchCandidate& b) {
  return a.m_Distance < b.m_Distance || (a.m_Distance == b.m_Distance && a.m_Position < b.m_Position);
}

struct CSearchSector {
  std::vector<CSearchCandidate> m_Candidates;  // max-heap: the top is the farthest kept
  std::int32_t m_Capacity = 1;
  double m_EndAngle = 4;
  double m_UnitXMin = -1, m_UnitXMax = 1, m_UnitYMin = -1, m_UnitYMax = 1;
  RPoint m_Centre;
  RRect m_Box;

  bool IsFull() const { return static_cast<int>(m_Candidates.size()) >= m_Capacity; }
  // The search box for the current top (radius 1 while not full).
  void UpdateBox();
  // Keeps the candidate when the sector has room or it is nearer than the top.
  void Offer(const CSearchCandidate& candidate);
};

class CSearchEngine {
 public:
  CSearchEngine(const CSearch& rules, CData& data);

  // False when the spatial domain could not be built (cancelled).
  bool Initialize(const FaultPolylines& polylines, const CBreakLines& breaklines);
  // The data selected for p, replacing out; false (out untouched) when the
  // search fails.
  bool Search(const RPoint& p, std::vector<CDatum>& out);
  void GenerateReport(CGrdReport& report) const;

  const CSearch& Rules() const { return m_Rules; }
  const CAnisotropy& Anisotropy() const { return m_Anisotropy; }
  const CSearchTableau& Tableau() const { return m_Tableau; }

 private:
  int SectorOf(double angle) const;
  void Offer(const CSearchCandidate& candidate);
  void PushCell(int row, int column, const RPoint& centre);
  double SquaredDistance(const RPoint& p, const RPoint& q) {
    return m_FaultPolylines.empty() ? m_Anisotropy.SquaredDistance(p, q) : m_Domain.Distance(p, q);
  }

  CSearch m_Rules;
  CData* m_pData;
  FaultPolylines m_FaultPolylines;
  std::vector<CBreakLine> m_BreakLines;
  CAnisotropy m_Anisotropy;
  CSpatialDomain m_Domain;
  CSearchTableau m_Tableau;
  std::vector<CSearchSector> m_Sectors;
  std::vector<double> m_EndAngles;
  CData m_BreakLinePoints;
  std::vector<CTableauCell> m_CellQueue;
  std::vector<RPoint> m_Transformed;  // T(datum) by active-list position
  std::vector<CSearchCandidate> m_Kept;
};

}  // namespace grd
