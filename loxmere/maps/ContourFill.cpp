/*
 * Joins traced contour lines into closed rings and hands them out as polygons that fill the area
 * between one level and the next. The constructor does all the linking: it settles the outer band,
 * opens a band whenever the level changes, and appends rings and pieces to flat arrays that bands
 * and rings address by first entry and count. Border lines are closed along the unit square's
 * sides with runs of corners. RingPoints and BandPolygon only read this state and rebuild the
 * points from the shared lines on each call.
 */
#include "maps/ContourFill.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/Messages.h"
#include "core/ProgressGauge.h"

// The ring stands twice so that a run of up to four corners from entry 1 to 4 needs no wrap. The
// first five entries alone are the closed rectangle.
const GPOINT ContourFillSet::kCorners[8] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

namespace {

// The side sits in the high 16 bits, so comparing whole codes orders border points by side first
// and by the low bits within a side.
int Side(std::int32_t code) { return code >> 16; }

// Signed shoelace area of a whole chain, including the joints between its pieces and the closing
// edge. With y up, a positive result means a counterclockwise ring.
double ChainArea(const ContourLineSet& lines, int first)
{
  double a = 0;
  for (int i = first;; ++i) {
    const std::vector<GPOINT>& p = lines[static_cast<size_t>(i)].points;
    for (size_t k = 0; k + 1 < p.size(); ++k)
      a += p[k].x * p[k + 1].y - p[k + 1].x * p[k].y;
    const int next = lines[static_cast<size_t>(i)].next;
    if (next < 0)
      break;
    // The chain's pieces join end to start.
    const GPOINT& last = p.back();
    const GPOINT& start = lines[static_cast<size_t>(next)].points.front();
    a += last.x * start.y - start.x * last.y;
  }
  // Close the chain back to its first point.
  int last = first;
  while (lines[static_cast<size_t>(last)].next >= 0)
    last = lines[static_cast<size_t>(last)].next;
  const GPOINT& e = lines[static_cast<size_t>(last)].points.back();
  const GPOINT& s = lines[static_cast<size_t>(first)].points.front();
  a += e.x * s.y - s.x * e.y;
  return a / 2;
}

// Relies on a chain's pieces standing at consecutive indices, which AddChain enforces.
bool IsContinuation(const ContourLineSet& lines, size_t i) { return i > 0 && lines[i - 1].next == static_cast<int>(i); }

}  // namespace

// Levels ascend, so the last match is the highest. With levels 10, 20, 30 a value of 20 gives 1
// and a value of 5 gives CONTOUR_BAND_BELOW.
int ContourFillSet::HighestLevelNotAbove(double value) const
{
  int best = CONTOUR_BAND_BELOW;
  for (size_t i = 0; i < m_levels.size(); ++i)
    if (m_levels[i] <= value)
      best = static_cast<int>(i);
  return best;
}

void ContourFillSet::ComputeOuterBand(double zMin, double zMax, double firstNode, bool firstNodeBlank)
{
  (void)zMin;
  const ContourLineSet& lines = *m_lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ContourLine& line = lines[i];
    if ((line.flags & CONTOUR_LINE_INTERIOR) || IsContinuation(lines, i))
      continue;
    // The first chain that reaches the border decides: level 3 there makes band 2 the outer one. A
    // negative level has no band below it to name, so zMax picks the level.
    m_outerBand = line.level >= 0 ? line.level - 1 : HighestLevelNotAbove(zMax);
    return;
  }
  // With interior rings only, the ring of largest absolute area decides what lies outside it.
  bool have = false;
  double best = 0;
  int bestLevel = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsContinuation(lines, i))
      continue;
    const double a = ChainArea(lines, static_cast<int>(i));
    const int level = lines[i].level;
    constexpr double kTie = 2.220446049250313e-16;
    const double d = std::fabs(a) - std::fabs(best);
    bool take = !have || d >= kTie;
    if (have && !take && a != 0 && std::fabs(d) < kTie) {
      // Nearly equal rings: a depression ring wins with a lower level, a
      // ring round a high with a higher one (the blanked outline ranks above
      // every real level for highs and below them for depressions).
      auto rank = [](int l) { return l == CONTOUR_BLANK_LEVEL ? 1 << 30 : l; };
      if (a < 0)
        take = level != CONTOUR_BLANK_LEVEL && (bestLevel == CONTOUR_BLANK_LEVEL || level < bestLevel);
      else
        take = rank(level) > rank(bestLevel);
    }
    if (take) {
      have = true;
      best = a;
      bestLevel = level;
    }
  }
  if (have && !(bestLevel == CONTOUR_BLANK_LEVEL && best < 0)) {
    // The sign tells which side of the ring the border is on. A positive ring of level 4 has its
    // own band outside, so the result is 4; a negative one has the band below outside, so it is 3.
    m_outerBand = best > 0 ? bestLevel : (bestLevel == CONTOUR_BLANK_LEVEL ? CONTOUR_BLANK_LEVEL : bestLevel - 1);
    return;
  }
  // Reached only when a blank outline of negative area won, which says nothing about the level
  // outside it. The first node lies on the border and settles it.
  m_outerBand = firstNodeBlank ? CONTOUR_BLANK_LEVEL : HighestLevelNotAbove(firstNode);
}

// Rings pushed from now on belong to this band until the next one opens, so a band's rings must be
// added without a gap.
void ContourFillSet::OpenBand(int level)
{
  Band b;
  b.firstRing = static_cast<int>(m_rings.size());
  b.level = level;
  m_bands.push_back(b);
}

int ContourFillSet::PieceSize(const Piece& piece) const { return piece.count; }

// Appends to the last ring and the last band, so both must exist before the call. Marking each
// piece as linked keeps the constructor from starting another ring on it.
void ContourFillSet::AddChain(int line, std::vector<char>* linked)
{
  const ContourLineSet& lines = *m_lines;
  for (int i = line;;) {
    Piece p;
    p.line = i;
    p.count = static_cast<int>(lines[static_cast<size_t>(i)].points.size());
    m_pieces.push_back(p);
    ++m_rings.back().pieceCount;
    m_bands.back().vertexTotal += p.count;
    (*linked)[static_cast<size_t>(i)] = 1;
    const int next = lines[static_cast<size_t>(i)].next;
    if (next < 0)
      break;
    // Requiring the next index to be exactly one higher also bounds the loop, since a chain that
    // pointed back would never end.
    if (next != i + 1 || static_cast<size_t>(next) >= lines.size())
      ThrowError(-1);
    i = next;
  }
}

void ContourFillSet::AddCorners(int fromSide, int count)
{
  if (count <= 0)
    return;
  Piece p;
  p.line = -1;
  // Side s runs from corner entry s to entry s + 1, so the first corner met after leaving side s
  // is s + 1. From side 1 with count 2 the run is (1,0), (0,0).
  p.cornerStart = fromSide + 1;
  p.count = count;
  m_pieces.push_back(p);
  ++m_rings.back().pieceCount;
  m_bands.back().vertexTotal += count;
}

ContourFillSet::ContourFillSet(std::shared_ptr<const ContourLineSet> lines, std::vector<double> levels, double zMin,
                               double zMax, double firstNode, bool firstNodeBlank)
    : m_lines(std::move(lines)), m_levels(std::move(levels))
{
  const ContourLineSet& set = *m_lines;
  const size_t reserve = m_levels.size() + 5;
  m_bands.reserve(reserve);
  m_rings.reserve(2 * reserve);
  m_pieces.reserve(3 * reserve);
  // An empty set leaves no bands at all; ContourLevelWithoutLines covers that case.
  if (set.empty())
    return;
  ComputeOuterBand(zMin, zMax, firstNode, firstNodeBlank);
  std::vector<char> linked(set.size(), 0);
  const int firstLevel = set[0].level;
  // This band gets no rings of its own unless the first line has the same level. It exists so that
  // the first level's rings can serve as holes in the area below them.
  OpenBand(firstLevel >= 0 ? firstLevel - 1 : HighestLevelNotAbove(zMin));
  CProgressGauge gauge("Linking contour segments...", static_cast<long long>(set.size()));
  for (size_t i = 0; i < set.size(); ++i) {
    gauge.Step(static_cast<long long>(i));
    if (linked[i])
      continue;
    const ContourLine& line = set[i];
    // Only the last band is compared, so lines of one level must stand together in the set.
    if (line.level != m_bands.back().level)
      OpenBand(line.level);
    Ring ring;
    ring.firstPiece = static_cast<int>(m_pieces.size());
    m_rings.push_back(ring);
    ++m_bands.back().ringCount;
    AddChain(static_cast<int>(i), &linked);
    if (line.flags & CONTOUR_LINE_INTERIOR)
      continue;
    const std::int32_t start = line.startCode;
    auto chainEnd = [&](size_t from) {
      size_t k = from;
      while (set[k].next >= 0)
        k = static_cast<size_t>(set[k].next);
      return set[k].endCode;
    };
    std::int32_t e = chainEnd(i);
    for (size_t j = i + 1; j < set.size(); ++j) {
      const ContourLine& cand = set[j];
      if (cand.level != line.level)
        break;
      if (linked[j] || Side(cand.startCode) == 4)
        continue;
      if (cand.flags & CONTOUR_LINE_INTERIOR)
        break;
      const std::int32_t h = cand.startCode;
      // This candidate starts behind the current end. It stays unlinked and is left for a later
      // ring.
      if (h < e)
        continue;
      // Going on from the end, the ring's own start comes before this candidate, so the ring
      // closes here instead of taking it in.
      if (e < start && start < h)
        break;
      AddCorners(Side(e), Side(h) - Side(e));
      AddChain(static_cast<int>(j), &linked);
      e = chainEnd(j);
    }
    int k = Side(start) - Side(e);
    // The way back to the start passes the end of side 3. From side 2 to side 1 the difference is
    // -1, so 3 corners are added; on one side with the start behind the end, all 4 are.
    if (k < 0 || start < e)
      k += 4;
    AddCorners(Side(e), k);
  }
  for (size_t b = 0; b < m_bands.size(); ++b) {
    const Band& band = m_bands[b];
    const bool outer = band.level == m_outerBand;
    // BandPolygon emits a band together with the next one, so sizes are summed over pairs, and the
    // 5 rectangle points are counted once even if both bands have the outer level.
    int vertices = band.vertexTotal + (outer ? 5 : 0);
    int rings = band.ringCount + (outer ? 1 : 0);
    if (b + 1 < m_bands.size()) {
      const Band& next = m_bands[b + 1];
      const bool nextOuter = next.level == m_outerBand;
      vertices += next.vertexTotal + (nextOuter && !outer ? 5 : 0);
      rings += next.ringCount + (nextOuter && !outer ? 1 : 0);
    }
    m_maxVertices = std::max(m_maxVertices, vertices);
    m_maxRings = std::max(m_maxRings, rings);
  }
}

void ContourFillSet::RingPoints(int ring, std::vector<GPOINT>* out) const
{
  out->clear();
  const Ring& r = m_rings[static_cast<size_t>(ring)];
  for (int i = 0; i < r.pieceCount; ++i) {
    const Piece& p = m_pieces[static_cast<size_t>(r.firstPiece + i)];
    if (p.line >= 0) {
      const std::vector<GPOINT>& pts = (*m_lines)[static_cast<size_t>(p.line)].points;
      out->insert(out->end(), pts.begin(), pts.end());
    } else {
      out->insert(out->end(), kCorners + p.cornerStart, kCorners + p.cornerStart + p.count);
    }
  }
  // Border rings usually end at a corner or line end away from their first point, so the closing
  // point is added here.
  if (!out->empty() && out->back() != out->front())
    out->push_back(out->front());
}

int ContourFillSet::BandPolygon(int band, std::vector<GPOINT>* points, std::vector<int>* counts) const
{
  points->clear();
  counts->clear();
  const Band& b = m_bands[static_cast<size_t>(band)];
  if (b.level == m_outerBand) {
    points->insert(points->end(), kCorners, kCorners + 5);
    counts->push_back(5);
  }
  std::vector<GPOINT> ring;
  auto addRings = [&](const Band& from) {
    for (int r = 0; r < from.ringCount; ++r) {
      RingPoints(from.firstRing + r, &ring);
      // The count includes the closing point, so a triangle has 4 points and anything up to 3
      // encloses no area.
      if (ring.size() <= 3)
        continue;
      points->insert(points->end(), ring.begin(), ring.end());
      counts->push_back(static_cast<int>(ring.size()));
    }
  };
  addRings(b);
  if (static_cast<size_t>(band) + 1 < m_bands.size())
    addRings(m_bands[static_cast<size_t>(band) + 1]);
  return static_cast<int>(counts->size());
}

int ContourLevelWithoutLines(const std::vector<double>& levels, double zMin, double zMax)
{
  // The midpoint avoids trouble when an extreme touches a level: for levels 10 and 20 and a grid
  // from 12 to 20 it is 16, which gives level 0, where zMax would have given 1.
  const double mid = (zMin + zMax) / 2;
  int best = -1;
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i] < mid)
      best = static_cast<int>(i);
  return best;
}
