/*
 * Measures distances that respect faults. Initialize loads the faults into a network, its nodes
 * and a search tree, then fills a packed triangular table of shortest path lengths between nodes.
 * Distance answers directly when the two points see each other, and otherwise joins each point to
 * the nodes it sees and looks up the middle of the path in that table. The table holds plain
 * lengths while Distance returns a square, and infinity stands for no connection throughout. The
 * table is complete once Initialize has returned true.
 */
#include "meshcraft/SpatialDomain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"

namespace grd {
namespace {
const double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

// The scratch lists m_From and m_To are left out because Distance refills them on each use. A new
// data member has to be added here and in the assignment operator.
CSpatialDomain::CSpatialDomain(const CSpatialDomain& other)
    : m_Anisotropy(other.m_Anisotropy),
      m_Polylines(other.m_Polylines),
      m_Network(other.m_Network),
      m_Nodes(other.m_Nodes),
      m_Tree(other.m_Tree),
      m_n(other.m_n),
      m_Distances(other.m_Distances) {}

CSpatialDomain& CSpatialDomain::operator=(const CSpatialDomain& other) {
  if (this == &other) return *this;
  m_Anisotropy = other.m_Anisotropy;
  m_Polylines = other.m_Polylines;
  m_Network = other.m_Network;
  m_Nodes = other.m_Nodes;
  m_Tree = other.m_Tree;
  m_n = other.m_n;
  m_Distances = other.m_Distances;
  return *this;
}

bool CSpatialDomain::Initialize(const CAnisotropy& anisotropy, const FaultPolylines& polylines) {
  CGrdProgress progress("Intializing the fault topology and topography...", 3, 300);
  m_Anisotropy = anisotropy;
  m_Polylines = polylines;
  if (m_Polylines.empty()) {
    // Nothing of an earlier initialisation may survive: without faults every
    // pair of points sees each other.
    m_Network = CFaultNetwork();
    m_Nodes = CFaultNodes();
    m_Tree.Clear();
    m_n = 0;
    m_Distances.Allocate(0);
    return true;
  }
  // The order matters: the nodes and the tree are both built from the network, and the visibility
  // tests below need both.
  m_Network.Load(m_Polylines);
  m_Nodes.Load(m_Network);
  if (!m_Tree.Build(m_Network)) return false;

  const int n = m_Nodes.Count();
  m_n = n;
  m_From.reserve(static_cast<size_t>(n));
  m_To.reserve(static_cast<size_t>(n));
  // One entry per unordered pair, diagonal included: 4 nodes take 10 entries, and the pair (3, 1)
  // sits at 3 * 4 / 2 + 1 = 7.
  m_Distances.Allocate(n * (n + 1) / 2);

  progress.SetText("Intializing the inter-nodal distances...");
  progress.Restart();
  for (int i = 0; i < n; ++i) {
    if (!progress.SetProgress(i, n)) return false;
    const CFaultNode& a = m_Nodes[i];
    m_Distances[Index(i, i)] = 0;
    for (int b = 0; b < i; ++b) {
      const CFaultNode& nb = m_Nodes[b];
      // Linked nodes count as joined without a visibility test. The links are compared by address,
      // so a and nb must be references into m_Nodes, not copies.
      bool joined = a.m_First == &nb || a.m_Second == &nb || AreNodesVisible(a, nb);
      m_Distances[Index(i, b)] = joined ? m_Anisotropy.Distance(a.position, nb.position) : kInfinity;
    }
  }

  progress.SetText("Computing the inter-nodal shortest paths...");
  progress.Restart();
  double* D = m_Distances.Data();
  // Floyd-Warshall in place: after step j the table holds the shortest paths that pass through
  // nodes 0 to j only. The node j must therefore stay the outermost loop.
  for (int j = 0; j < n; ++j) {
    if (!progress.SetProgress(j, n)) return false;
    for (int k = 0; k < n; ++k) {
      if (k == j) continue;
      const double dkj = D[Index(k, j)];
      if (dkj == kInfinity) continue;
      double* row = D + k * (k + 1) / 2;  // D(k, l) for l < k
      for (int l = 0; l < k; ++l) {
        if (l == j) continue;
        const double dlj = D[Index(l, j)];
        if (dlj == kInfinity) continue;
        const double s = dkj + dlj;
        if (s < row[l]) row[l] = s;
      }
    }
  }
  return true;
}

// Lists the nodes seen from p, nearest first. Each entry keeps the node's index in m_Nodes, which
// is also its index in the distance table.
void CSpatialDomain::Candidates(const RPoint& p, std::vector<Candidate>& list) const {
  list.clear();
  for (int i = 0; i < m_Nodes.Count(); ++i) {
    const CFaultNode& node = m_Nodes[i];
    if (node.m_Left || !IsNodeVisible(node, p)) continue;
    list.push_back(Candidate{i, m_Anisotropy.Distance(node.position, p)});
  }
  std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
}

// Not const, because the candidate lists are members reused between calls; threads must not share
// one domain for this call.
double CSpatialDomain::Distance(const RPoint& p, const RPoint& q) {
  if (IsVisible(p, q)) return m_Anisotropy.SquaredDistance(p, q);
  Candidates(p, m_From);
  Candidates(q, m_To);
  double best = kInfinity;
  for (const Candidate& from : m_From) {
    // Both lists are sorted and node distances are not negative, so once the known legs alone
    // reach best, no later entry can improve it. With best = 12, a first leg of 12.5 ends the
    // search.
    if (best <= from.distance) break;
    for (const Candidate& to : m_To) {
      const double ab = from.distance + to.distance;
      if (best <= ab) break;
      const double c = ab + m_Distances[Index(from.node, to.node)];
      if (c < best) best = c;
    }
  }
  // Legs of 3 and 4 around a table entry of 5 give a length of 12 and a result of 144, matching
  // the squared value of the direct case.
  return best < kInfinity ? best * best : kInfinity;
}

void CSpatialDomain::GenerateReport(CGrdReport* report) const {
  if (report == nullptr) return;
  report->SetTabSpacing(10, 10, 20);
  report->AppendText("\n\n");
  report->Heading(1, "Spatial Domain Report");
  DumpFaultPolylines(m_Polylines, *report);
  m_Network.Dump(*report);
  m_Nodes.Dump(*report);
  m_Tree.Dump(*report);
  report->AppendText("\n");
  report->Heading(2, "Domain Distance Matrix");
  report->SetTabSpacing(8, 30);
  for (int i = 0; i < m_n; ++i) {
    report->Printf("%d\t", i);
    for (int j = 0; j <= i; ++j) {
      const double d = m_Distances[Index(i, j)];
      if (d < kInfinity)
        report->Printf("%.3lf\t", d);
      else
        report->AppendText("inf\t");
    }
    report->AppendText("\n");
  }
  report->AppendText("\t");
  for (int j = 0; j < m_n; ++j) report->Printf("%d\t", j);
  report->AppendText("\n\n");
}

}  // namespace grd
