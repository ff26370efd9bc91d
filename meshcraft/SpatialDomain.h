// The fault-aware metric: two points see each other when the straight line
// between them crosses no fault; otherwise their distance is the length of
// the shortest way around the faults through the fault corners.
#pragma once

#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/FaultTopology.h"
#include "meshcraft/WorkArrays.h"

namespace grd {

class CGrdReport;

class CSpatialDomain {
 public:
  CSpatialDomain() = default;
  CSpatialDomain(const CSpatialDomain& other);
  CSpatialDomain& operator=(const CSpatialDomain& other);
  ~CSpatialDomain() = default;

  // Builds everything from the faults; false when the user cancelled.
  bool Initialize(const CAnisotropy& anisotropy, const FaultPolylines& polylines);

  bool IsVisible(const RPoint& p, const RPoint& q) const { return !m_Tree.Crosses(p, q); }
  bool IsNodeVisible(const CFaultNode& node, const RPoint& p) const {
    return node.InWedge(p) && !m_Tree.Crosses(node.position, p);
  }
  bool AreNodesVisible(const CFaultNode& a, const CFaultNode& b) const {
    return a.InWedge(b.position) && b.InWedge(a.position) && !m_Tree.Crosses(a.position, b.position);
  }
  // Squared fault-aware distance; +infinity when no way leads from p to q.
  double Distance(const RPoint& p, const RPoint& q);
  void GenerateReport(CGrdReport* report) const;

  const CAnisotropy& Anisotropy() const { return m_Anisotropy; }
  const FaultPolylines& Polylines() const { return m_Polylines; }
  const CFaultNetwork& Network() const { return m_Network; }
  const CFaultNodes& Nodes() const { return m_Nodes; }
  const CFaultTree& Tree() const { return m_Tree; }
  int NodeCount() const { return m_n; }
  // Shortest path length between two nodes (+infinity: none).
  double NodeDistance(int a, int b) const { return m_Distances[Index(a, b)]; }

 private:
  struct Candidate {
    int node;
    double distance;
  };
  static int Index(int a, int b) { return b < a ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }
  void Candidates(const RPoint& p, std::vector<Candidate>& list) const;

  CAnisotropy m_Anisotropy;
  FaultPolylines m_Polylines;
  CFaultNetwork m_Network;
  CFaultNodes m_Nodes;
  CFaultTree m_Tree;
  int m_n = 0;
  CDoubleArray m_Distances;
  std::vector<Candidate> m_From;
  std::vector<Candidate> m_To;
};

}  // namespace grd
