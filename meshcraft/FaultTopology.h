// The fault model behind the fault-aware distance: the planar network of
// fault segments, the corner nodes set just off every fault vertex in every
// angular sector between faults (the only places where a shortest path
// bends), and a bounding-rectangle tree over the segments for the test
// whether a straight line is blocked by a fault.
#pragma once

#include <cfloat>
#include <vector>

#include "meshcraft/FaultPolylines.h"
#include "meshcraft/PlanarGeometry.h"

namespace grd {

class CGrdReport;

// C lies to the left of the directed line A->B (collinear points strictly
// inside the segment count by the direction of the segment).
bool IsLeft(const RPoint& A, const RPoint& B, const RPoint& C);
bool IsRight(const RPoint& A, const RPoint& B, const RPoint& C);

class CFaultNetwork {
 public:
  std::vector<RSegment> segments;
  std::vector<RPoint> vertices;
  // Twice the snapping step: how far the corner nodes sit off the vertices.
  double epsilon = DBL_MIN;

  bool Load(const FaultPolylines& polylines);
  void Dump(CGrdReport& report) const;
};

class CFaultNode {
 public:
  RPoint position;
  CFaultNode* m_First = nullptr;   // corner at the far end of the counterclockwise boundary
  CFaultNode* m_Second = nullptr;  // corner at the far end of the clockwise boundary
  bool m_Left = false;             // the corner's open angle is below 180 degrees

  void SetFirst(CFaultNode* node);
  void SetSecond(CFaultNode* node);
  // q lies in the node's corner.
  bool InWedge(const RPoint& q) const;

 private:
  void UpdateLeft();
};

// Two nodes per network segment: 2i at its start vertex, 2i + 1 at its end.
class CFaultNodes {
 public:
  CFaultNodes() = default;
  CFaultNodes(const CFaultNodes& other) { *this = other; }
  CFaultNodes& operator=(const CFaultNodes& other);

  bool Load(const CFaultNetwork& network);
  int Count() const { return static_cast<int>(m_Nodes.size()); }
  CFaultNode& operator[](int i) { return m_Nodes[i]; }
  const CFaultNode& operator[](int i) const { return m_Nodes[i]; }
  int IndexOf(const CFaultNode* node) const { return node == nullptr ? -1 : static_cast<int>(node - m_Nodes.data()); }
  void Dump(CGrdReport& report) const;

 private:
  std::vector<CFaultNode> m_Nodes;
};

class CFaultTreeNode {
 public:
  virtual ~CFaultTreeNode() = default;
  virtual CFaultTreeNode* Clone() const = 0;
  virtual bool Crosses(const RPoint& p, const RPoint& q) const = 0;
  virtual RRect Bound() const = 0;
  virtual void Dump(CGrdReport& report, int id, int& lastId) const = 0;
};

class CFaultTreeLeaf : public CFaultTreeNode {
 public:
  explicit CFaultTreeLeaf(const RSegment& s) : m_Segment(s) {}
  CFaultTreeNode* Clone() const override { return new CFaultTreeLeaf(m_Segment); }
  bool Crosses(const RPoint& p, const RPoint& q) const override;
  RRect Bound() const override { return RRect::Bound(m_Segment); }
  void Dump(CGrdReport& report, int id, int& lastId) const override;

 private:
  RSegment m_Segment;
};

class CFaultTreeBranch : public CFaultTreeNode {
 public:
  // Takes ownership of both children.
  CFaultTreeBranch(CFaultTreeNode* child1, CFaultTreeNode* child2);
  ~CFaultTreeBranch() override;
  CFaultTreeNode* Clone() const override;
  bool Crosses(const RPoint& p, const RPoint& q) const override;
  RRect Bound() const override { return m_Rect; }
  void Dump(CGrdReport& report, int id, int& lastId) const override;

 private:
  CFaultTreeNode* m_Child1;
  CFaultTreeNode* m_Child2;
  RRect m_Rect;
};

class CFaultTree {
 public:
  CFaultTree() = default;
  CFaultTree(const CFaultTree& other) : m_Root(other.m_Root != nullptr ? other.m_Root->Clone() : nullptr) {}
  CFaultTree& operator=(const CFaultTree& other);
  ~CFaultTree() { delete m_Root; }

  // False when the user cancelled.
  bool Build(const CFaultNetwork& network);
  void Clear();
  bool IsEmpty() const { return m_Root == nullptr; }
  // The straight segment p -> q is blocked by a fault segment.
  bool Crosses(const RPoint& p, const RPoint& q) const { return m_Root != nullptr && m_Root->Crosses(p, q); }
  const CFaultTreeNode* Root() const { return m_Root; }
  void Dump(CGrdReport& report) const;

 private:
  CFaultTreeNode* m_Root = nullptr;
};

// The "Faults" section of the domain report.
void DumpFaultPolylines(const FaultPolylines& polylines, CGrdReport& report);

}  // namespace grd
