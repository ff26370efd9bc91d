/*
 * Turns fault polylines into the three structures used to route around faults, each built from the
 * one before or beside it. The network is loaded first, cutting the polylines into segments and
 * vertices and settling epsilon. From that network the nodes are loaded, two per segment and
 * linked to each other by pointer, and the tree is built over copies of the same segments.
 * Sidedness tests decide which sector a point belongs to, while the tree decides whether a
 * straight line is blocked. Copying nodes or a tree is deep, so a copy does not depend on its
 * source.
 */
#include "meshcraft/FaultTopology.h"

#include <algorithm>
#include <cmath>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"
#include "meshcraft/SegmentNetwork.h"

namespace grd {

// --- orientation ---------------------------------------------------------------

bool IsLeft(const RPoint& A, const RPoint& B, const RPoint& C) {
  // The difference t1 - t2 is the cross product of A - C and B - C, positive when C is on the
  // left. On a tie, a point strictly inside the segment goes to one fixed side: with A (0,0), B
  // (4,0) and C (2,0) this returns true, and IsRight returns true once A and B are swapped.
  // Collinear points at or beyond the ends are on neither side.
  double t1 = (A.x - C.x) * (B.y - C.y), t2 = (B.x - C.x) * (A.y - C.y);
  if (t1 > t2) return true;
  if (t1 < t2) return false;
  if (A.x < B.x) return A.x < C.x && C.x < B.x;
  return A.x == B.x && A.y > B.y && B.y < C.y && C.y < A.y;
}

// Mirror of IsLeft, with the tie cases reversed too, so IsRight(A, B, C) equals IsLeft(B, A, C).
// Change both together, or a point on a fault could belong to both sides or to neither.
bool IsRight(const RPoint& A, const RPoint& B, const RPoint& C) {
  double t1 = (A.x - C.x) * (B.y - C.y), t2 = (B.x - C.x) * (A.y - C.y);
  if (t1 < t2) return true;
  if (t1 > t2) return false;
  if (A.x > B.x) return B.x < C.x && C.x < A.x;
  return A.x == B.x && A.y < B.y && A.y < C.y && C.y < B.y;
}

// --- network -------------------------------------------------------------------

bool CFaultNetwork::Load(const FaultPolylines& polylines) {
  // A polyline of n points gives n - 1 segments, and one with fewer than two points gives none.
  // Epsilon is kept at twice the step, so it is halved on the way in and set again from step after
  // the network is built.
  CGrdProgress progress("Load the fault segments and vertices...", 0, 300);
  segments.clear();
  vertices.clear();
  for (const std::vector<RPoint>& line : polylines)
    for (size_t k = 0; k + 1 < line.size(); ++k) segments.emplace_back(line[k], line[k + 1]);
  double step = epsilon / 2;
  BuildSegmentNetwork(segments, vertices, step);
  epsilon = 2 * step;
  return true;
}

void CFaultNetwork::Dump(CGrdReport& report) const {
  report.AppendText("\n");
  report.Heading(2, "Segments");
  for (size_t i = 0; i < segments.size(); ++i) {
    const RSegment& s = segments[i];
    report.Printf("[%d]\t%G\t%G\t%G\t%G\n", static_cast<int>(i), s.start.x, s.start.y, s.end.x, s.end.y);
  }
  report.Printf("\nEpsilon = %G\n", epsilon);
}

void DumpFaultPolylines(const FaultPolylines& polylines, CGrdReport& report) {
  report.AppendText("\n");
  report.Heading(2, "Faults");
  for (size_t i = 0; i < polylines.size(); ++i) {
    report.Printf("Fault [%d]\n", static_cast<int>(i));
    for (const RPoint& p : polylines[i]) report.Printf("\t%G\t%G\n", p.x, p.y);
  }
}

// --- nodes ---------------------------------------------------------------------

void CFaultNode::UpdateLeft() {
  // Waits until both links are set. Seen from the first neighbour through this node, a second
  // neighbour on the left means a sector under 180 degrees: first (0,1), node (0,0), second (1,0)
  // is a 90 degree corner and gives true.
  if (m_First != nullptr && m_Second != nullptr) m_Left = IsLeft(m_First->position, position, m_Second->position);
}

void CFaultNode::SetFirst(CFaultNode* node) {
  m_First = node;
  UpdateLeft();
}

void CFaultNode::SetSecond(CFaultNode* node) {
  m_Second = node;
  UpdateLeft();
}

// The sector runs counterclockwise from the second link to the first, so q must be right of the
// line to the first and left of the line to the second. Below 180 degrees both must hold; in a
// wider sector either one is enough. Equal links occur at a lone segment, whose sector goes all
// the way round.
bool CFaultNode::InWedge(const RPoint& q) const {
  if (q == position) return false;
  if (m_First == m_Second) return true;
  bool r = IsRight(position, m_First->position, q);
  if (m_Left) return r && IsLeft(position, m_Second->position, q);
  return r || IsLeft(position, m_Second->position, q);
}

CFaultNodes& CFaultNodes::operator=(const CFaultNodes& other) {
  if (this == &other) return *this;
  m_Nodes = other.m_Nodes;
  // Re-point the links into this list. The corner flags are kept as they
  // were computed from the vertex positions, so that a copy behaves exactly
  // as the list it was made from.
  for (size_t i = 0; i < m_Nodes.size(); ++i) {
    CFaultNode& n = m_Nodes[i];
    const CFaultNode& o = other.m_Nodes[i];
    // The copied pointers still refer to the other list, so the index has to be taken there: a
    // link to its node 5 becomes a link to node 5 here. The links are assigned directly because
    // SetFirst and SetSecond would recompute the flag from positions already moved off the
    // vertices.
    n.m_First = o.m_First != nullptr ? &m_Nodes[other.IndexOf(o.m_First)] : nullptr;
    n.m_Second = o.m_Second != nullptr ? &m_Nodes[other.IndexOf(o.m_Second)] : nullptr;
  }
  return *this;
}

bool CFaultNodes::Load(const CFaultNetwork& network) {
  CGrdProgress progress("Load the fault nodes...", 0, 300);
  const int nSegments = static_cast<int>(network.segments.size());
  // Sized once, before any link is taken; growing the vector later would leave the node pointers
  // dangling.
  m_Nodes.assign(static_cast<size_t>(2 * nSegments), CFaultNode());

  std::vector<RPoint> sorted = network.vertices;
  std::sort(sorted.begin(), sorted.end());
  // The segment ends around each vertex, counterclockwise by pseudo-angle
  // (entries are node indices: 2i the start of segment i, 2i + 1 its end).
  std::vector<std::vector<int>> rings(sorted.size());
  std::vector<double> angle(m_Nodes.size());
  std::vector<int> vertexOf(m_Nodes.size());
  // Binary search over the sorted vertices. The result is used unchecked, so each segment end must
  // occur in network.vertices.
  auto find = [&sorted](const RPoint& p) {
    return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), p) - sorted.begin());
  };
  for (int i = 0; i < nSegments; ++i) {
    const RSegment& s = network.segments[i];
    int vs = find(s.start), ve = find(s.end);
    m_Nodes[2 * i].position = sorted[vs];
    m_Nodes[2 * i + 1].position = sorted[ve];
    vertexOf[2 * i] = vs;
    vertexOf[2 * i + 1] = ve;
    angle[2 * i] = sorted[vs].DiamondAngleTo(s.end);
    angle[2 * i + 1] = sorted[ve].DiamondAngleTo(s.start);
    for (int end : {2 * i, 2 * i + 1}) {
      std::vector<int>& ring = rings[vertexOf[end]];
      size_t at = ring.size();
      // Finds the gap between two circular neighbours that holds the new direction. With ends at
      // pseudo-angles 0.5, 1.5 and 3, a new end at 2 goes in at index 2. If no gap matches, the
      // end is appended.
      for (size_t k = 0; k < ring.size(); ++k) {
        int p = ring[k], q = ring[(k + 1) % ring.size()];
        if (DiamondAngleInRange(angle[end], angle[p], angle[q])) {
          at = k + 1;
          break;
        }
      }
      ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(at), end);
    }
  }
  std::vector<int> ringPos(m_Nodes.size());
  for (const std::vector<int>& ring : rings)
    for (size_t k = 0; k < ring.size(); ++k) ringPos[ring[k]] = static_cast<int>(k);

  // Each end owns the corner it bounds counterclockwise. Its first link is
  // the corner at the segment's far end on the same side (the one after the
  // far end counterclockwise there); its second link the corner that the
  // clockwise neighbouring end owns at that segment's far end.
  for (size_t e = 0; e < m_Nodes.size(); ++e) {
    const std::vector<int>& ring = rings[vertexOf[e]];
    int d = static_cast<int>(ring.size());
    int k = ringPos[e];
    // Adding d before the modulo keeps the index from going negative: k = 0 with d = 3 gives 2. In
    // a ring of one, cw is e itself, so the second link is the node at the segment's own far end.
    int cw = ring[(k + d - 1) % d];
    int far = static_cast<int>(e ^ 1u);
    const std::vector<int>& farRing = rings[vertexOf[far]];
    int next = farRing[(ringPos[far] + 1) % farRing.size()];
    m_Nodes[e].m_First = &m_Nodes[next];
    // Sets the flag as well, since the first link is already in place. This must happen while all
    // positions are still exact vertices, before the loop below shifts them.
    m_Nodes[e].SetSecond(&m_Nodes[cw ^ 1]);
  }

  // Move every node off its vertex along the bisector of its corner.
  const double eps = network.epsilon;
  for (CFaultNode& p : m_Nodes) {
    const RPoint& f = p.m_First->position;
    const RPoint& s = p.m_Second->position;
    double a1 = std::atan2(f.y - p.position.y, f.x - p.position.x);
    double a2 = std::atan2(s.y - p.position.y, s.x - p.position.x);
    double m = (a1 + a2) * 0.5;
    // The sector runs counterclockwise from a2 to a1, so when a2 is not below a1 it passes the cut
    // at 180 degrees and the plain mean points the opposite way. For a1 = 0 and a2 = 90 degrees
    // the mean 45 becomes 225, the middle of the 270 degree sector. Equal angles, at a free end,
    // put the node beyond the tip.
    if (a2 >= a1) m += 3.141592653589793;
    p.position.x += std::cos(m) * eps;
    p.position.y += std::sin(m) * eps;
  }
  return true;
}

void CFaultNodes::Dump(CGrdReport& report) const {
  report.AppendText("\n");
  report.Heading(2, "Nodes");
  for (size_t i = 0; i < m_Nodes.size(); ++i) {
    const CFaultNode& n = m_Nodes[i];
    if (n.position.IsUndefined()) continue;
    report.Printf("[%d]\t%d\t%d\t%c\t(%G,%G)\n", static_cast<int>(i), IndexOf(n.m_First), IndexOf(n.m_Second),
                  n.m_Left ? 'L' : 'R', n.position.x, n.position.y);
  }
}

// --- tree ------------------------------------------------------------------------

bool CFaultTreeLeaf::Crosses(const RPoint& p, const RPoint& q) const {
  const RPoint &a = m_Segment.start, &b = m_Segment.end;
  // Sharing an end point counts as crossing. A node left exactly on its vertex would therefore be
  // blocked by this leaf in every direction.
  if (a == p || a == q || b == p || b == q) return true;
  return m_Segment.Intersects(RSegment(p, q));
}

void CFaultTreeLeaf::Dump(CGrdReport& report, int id, int&) const {
  report.Printf("[%d]\tL\t%G\t%G\t%G\t%G\n", id, m_Segment.start.x, m_Segment.start.y, m_Segment.end.x,
                m_Segment.end.y);
}

CFaultTreeBranch::CFaultTreeBranch(CFaultTreeNode* child1, CFaultTreeNode* child2)
    : m_Child1(child1), m_Child2(child2), m_Rect(RRect::Union(child1->Bound(), child2->Bound())) {}

CFaultTreeBranch::~CFaultTreeBranch() {
  delete m_Child1;
  delete m_Child2;
}

CFaultTreeNode* CFaultTreeBranch::Clone() const {
  CFaultTreeNode* c1 = m_Child1->Clone();
  CFaultTreeNode* c2 = nullptr;
  // Until the new branch takes it over, the first copy has no owner and must be deleted here if
  // the second fails.
  try {
    c2 = m_Child2->Clone();
  } catch (...) {
    delete c1;
    throw;
  }
  return new CFaultTreeBranch(c1, c2);
}

bool CFaultTreeBranch::Crosses(const RPoint& p, const RPoint& q) const {
  // The rectangle encloses both subtrees, so a line that misses it cannot meet any segment below.
  if (!m_Rect.Intersects(RSegment(p, q))) return false;
  return m_Child1->Crosses(p, q) || m_Child2->Crosses(p, q);
}

void CFaultTreeBranch::Dump(CGrdReport& report, int id, int& lastId) const {
  // Both ids are reserved before descending, so siblings are numbered together: the root 0 has
  // children 1 and 2, and the children of 1 are 3 and 4.
  int id1 = ++lastId, id2 = ++lastId;
  report.Printf("[%d]\tB\t[%d]\t[%d]\t%G\t%G\t%G\t%G\n", id, id1, id2, m_Rect.xMin, m_Rect.yMax, m_Rect.xMax,
                m_Rect.yMin);
  m_Child1->Dump(report, id1, lastId);
  m_Child2->Dump(report, id2, lastId);
}

CFaultTree& CFaultTree::operator=(const CFaultTree& other) {
  if (this == &other) return *this;
  // Cloned before the old tree is deleted, so an exception leaves this tree as it was.
  CFaultTreeNode* root = other.m_Root != nullptr ? other.m_Root->Clone() : nullptr;
  delete m_Root;
  m_Root = root;
  return *this;
}

void CFaultTree::Clear() {
  delete m_Root;
  m_Root = nullptr;
}

namespace {

double MergeCost(const RRect& a, const RRect& b) {
  RRect u = RRect::Union(a, b);
  return u.Width() + u.Height();
}

// Entries are marked dead rather than erased, which keeps partner indices valid. The list owns the
// node of a live entry; a dead entry's node belongs to the branch that absorbed it.
struct TreeEntry {
  CFaultTreeNode* node;
  RRect bound;
  bool alive;
  int partner;  // the best entry before this one, -1 for none
  double cost;
};

}  // namespace

bool CFaultTree::Build(const CFaultNetwork& network) {
  CGrdProgress progress("Creating the fault tree...", 3, 300);
  progress.Restart();
  Clear();
  const int T = static_cast<int>(network.segments.size());
  if (T == 0) return true;
  if (T == 1) {
    m_Root = new CFaultTreeLeaf(network.segments[0]);
    return true;
  }
  // Greedy bottom-up merging: every round joins the pair of entries whose
  // union has the least half-perimeter (ties: the first pair in list order,
  // later entry first). The list only loses entries and gains them at its
  // end, so each entry keeps its best partner among the entries before it,
  // recomputed only when that partner is merged away.
  std::vector<TreeEntry> list;
  // T leaves and T - 1 branches make 2T - 1 entries, so push_back never reallocates and cannot
  // throw with a fresh node still unowned.
  list.reserve(static_cast<size_t>(2 * T));
  auto freeAll = [&list]() {
    for (TreeEntry& e : list)
      if (e.alive) delete e.node;
    list.clear();
  };
  auto bestPartner = [&list](int a) {
    list[a].partner = -1;
    list[a].cost = DBL_MAX;
    for (int b = 0; b < a; ++b) {
      if (!list[b].alive) continue;
      double c = MergeCost(list[a].bound, list[b].bound);
      if (c < list[a].cost) {
        list[a].cost = c;
        list[a].partner = b;
      }
    }
  };
  try {
    for (const RSegment& s : network.segments) {
      CFaultTreeNode* leaf = new CFaultTreeLeaf(s);
      list.push_back(TreeEntry{leaf, leaf->Bound(), true, -1, DBL_MAX});
    }
    // For segments on the x axis at 0..1, 10..11 and 1..2, entry 2 picks entry 0 at cost 2 and
    // they merge into entry 3. Entry 1 then loses its partner and has none left before it, and
    // entry 3 joins it at cost 11.
    for (int a = 1; a < T; ++a) bestPartner(a);
    int alive = T;
    while (alive >= 2) {
      if (!progress.SetProgress(T - alive, T)) {
        freeAll();
        return false;
      }
      int a = -1, firstAlive = -1, secondAlive = -1;
      double best = DBL_MAX;
      for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (!list[i].alive) continue;
        if (firstAlive < 0) {
          firstAlive = i;
        } else if (secondAlive < 0) {
          secondAlive = i;
        }
        if (list[i].partner >= 0 && list[i].cost < best) {
          best = list[i].cost;
          a = i;
        }
      }
      // When no cost is below DBL_MAX, as with infinite extents, the first two live entries are
      // joined instead, so each round still removes one and the loop ends.
      int b = a >= 0 ? list[a].partner : firstAlive;
      if (a < 0) a = secondAlive;
      CFaultTreeNode* branch = new CFaultTreeBranch(list[a].node, list[b].node);
      list[a].alive = list[b].alive = false;
      list.push_back(TreeEntry{branch, branch->Bound(), true, -1, DBL_MAX});
      --alive;
      const int last = static_cast<int>(list.size()) - 1;
      for (int i = 0; i < last; ++i)
        if (list[i].alive && (list[i].partner == a || list[i].partner == b)) bestPartner(i);
      bestPartner(last);
    }
    // The last branch made is the only live entry, and its ownership passes to the tree. On cancel
    // or exception m_Root stays null from the earlier Clear.
    m_Root = list.back().node;
    return true;
  } catch (...) {
    freeAll();
    throw;
  }
}

void CFaultTree::Dump(CGrdReport& report) const {
  report.AppendText("\n");
  report.Heading(2, "Fault Tree");
  if (m_Root == nullptr) return;
  int lastId = 0;
  m_Root->Dump(report, 0, lastId);
}

}  // namespace grd
