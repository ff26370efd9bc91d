/*
 * Turns a contour record's grid and level table into polylines by walking node to node along the
 * high side of each level. GenerateContours copies the levels and options and runs one
 * ContourTracer, whose walks feed crossings into m_run. Whenever the high node changes between
 * real and blanked, the run is cut and stored in m_lines, so one walk can leave several linked
 * pieces. Within a level the border walks come before the interior scan, which relies on visited
 * stamps to avoid tracing a loop twice. Failures travel as exceptions and become a false return in
 * GenerateContours.
 */
#include "maps/ContourTrace.h"

#include <cmath>
#include <new>
#include <utility>

#include "afx/Exceptions.h"
#include "afx/Input.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "mapview/StatusBar.h"
#include "meshcraft/Grid.h"
#include "objects/TensionSpline.h"
#include "thematic/GridMapRecords.h"

namespace {

// Neighbour offsets by direction code, clockwise with y up, from the west.
constexpr int kDCol[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Even codes are the 4-neighbours, the only directions that yield edge crossings; odd codes are
// diagonals. Adding 4 modulo 8 reverses a direction: 1 (-1, +1) becomes 5 (+1, -1).
constexpr int kDRow[8] = {0, 1, 1, 1, 0, -1, -1, -1};

constexpr size_t kMaxLines = 153391689;
constexpr size_t kMaxVisited = 536870911;

// Reports first and then throws the MFC user exception, which unwinds the whole trace up to the
// catch in GenerateContours.
[[noreturn]] void Refuse(int id)
{
  SET_ERRLOC();
  ReportError(id);
  AfxThrowUserException();
}

}  // namespace

// Keeps a reference to the grid and a raw pointer to its nodes, so the grid must outlive the
// tracer and must not reallocate its data meanwhile.
ContourTracer::ContourTracer(const grd::CGrid& grid, std::vector<double> levels, const ContourTraceSettings& settings)
    : m_grid(grid),
      m_nodes(grid.GetData()),
      m_nCol(grid.GetNCol()),
      m_nRow(grid.GetNRow()),
      m_levels(std::move(levels)),
      m_settings(settings),
      m_blankThreshold(grid.GetBlankVal() - 1.0),
      m_dx(1.0 / (grid.GetNCol() - 1)),
      m_dy(1.0 / (grid.GetNRow() - 1))
{
  if (!m_nodes || m_nCol < 2 || m_nRow < 2)
    ThrowError(-1);
}

// An interval has the same index whichever of its end nodes is the inside one, so starts and ends
// can be compared. With m_nCol = 5 on row 0, node 4 looking west gives 5 - 4 - 1 = 0 and node 3
// looking east gives 5 - 3 - 2 = 0, both code 2 * 65536 = 131072.
std::int32_t ContourTracer::ContourBorderCode(int col, int row, int d) const
{
  const int lastRow = m_nRow - 1, lastCol = m_nCol - 1;
  std::int32_t side = -1, index = 0;
  switch (d) {
    case 0:
      if (row == lastRow) {
        side = 0;
        index = col - 1;
      } else if (row == 0) {
        side = 2;
        index = m_nCol - col - 1;
      }
      break;
    case 4:
      if (row == lastRow) {
        side = 0;
        index = col;
      } else if (row == 0) {
        side = 2;
        index = m_nCol - col - 2;
      }
      break;
    case 2:
      if (col == 0) {
        side = 3;
        index = row;
      } else if (col == lastCol) {
        side = 1;
        index = m_nRow - row - 2;
      }
      break;
    case 6:
      if (col == 0) {
        side = 3;
        index = row - 1;
      } else if (col == lastCol) {
        side = 1;
        index = m_nRow - row - 1;
      }
      break;
    default:
      break;
  }
  if (side < 0)
    ThrowError(-1);
  return side * 65536 + (index & 0xFFFF);
}

// Appends to the current run, or stores that run and begins another when the side changes. An
// exact repeat of the last point is dropped only within a run, so neighbouring pieces may still
// share a point.
void ContourTracer::AddContourPoint(double x, double y, bool side)
{
  if (m_run.empty()) {
    m_runSide = side;
  } else if (side == m_runSide) {
    const GPOINT& last = m_run.back();
    if (last.x == x && last.y == y)
      return;
  } else {
    StoreContourLine();
    m_runSide = side;
  }
  // Capacity grows by half but by at least 200 points, and g_maxPoints caps it. Storing a run
  // clears it without freeing, so the limit applies to each run and not to the whole map.
  if (m_run.size() == m_run.capacity()) {
    const size_t cap = static_cast<size_t>(g_maxPoints > 0 ? g_maxPoints : 0);
    if (m_run.capacity() >= cap)
      Refuse(5262);
    m_run.reserve(std::min(cap, m_run.capacity() + std::max<size_t>(200, m_run.capacity() / 2)));
  }
  m_run.push_back({x, y});
}

void ContourTracer::AddEdgeCrossing(int c1, int r1, double z1, int c2, int r2, double z2, double level)
{
  // The caller passes z1 >= level > z2, so the divisor is positive and t lies from 0 up to 1. For
  // z1 = 12, z2 = 8 and level 11, t = 1 / 4, a quarter of the way from the first node. Only the
  // coordinate along the edge is interpolated; the other stays exactly on the grid line.
  const double t = (z1 - level) / (z1 - z2);
  double x = c1 * m_dx, y = r1 * m_dy;
  if (r1 == r2)
    x = (c1 + t * (c2 - c1)) * m_dx;
  else
    y = (r1 + t * (r2 - r1)) * m_dy;
  AddContourPoint(x, y, z1 < m_blankThreshold);
}

// Interpolates both coordinates because it serves cell diagonals. The side is fixed to real:
// coming out of a blank run, the point opens the real run, and going into one it is the last point
// of the real run.
void ContourTracer::AddJunctionPoint(int c1, int r1, double z1, int c2, int r2, double z2, double level)
{
  const double t = (z1 - level) / (z1 - z2);
  AddContourPoint((c1 + t * (c2 - c1)) * m_dx, (r1 + t * (r2 - r1)) * m_dy, true);
}

void ContourTracer::SmoothContourLine(std::vector<GPOINT>* out) const
{
  std::vector<GPOINT> kept;
  kept.reserve(m_run.size());
  const double eps = 1.1920928955078125e-07;
  // Drops points that nearly coincide with the last kept one on both axes, so the spline is not
  // given zero-length segments.
  for (const GPOINT& p : m_run)
    if (kept.empty() || std::fabs(p.x - kept.back().x) > eps || std::fabs(p.y - kept.back().y) > eps)
      kept.push_back(p);
  const size_t m = kept.size();
  const int amount = m_settings.smoothAmount < 0 ? 0 : m_settings.smoothAmount > 2 ? 2 : m_settings.smoothAmount;
  // High smoothing allows three output points per input point, the other amounts two; 40 points
  // give at most 120 or 80, before the g_maxPoints limit.
  size_t cap = m < 3 ? m : m * (amount == 2 ? 3 : 2);
  const size_t maxPoints = static_cast<size_t>(g_maxPoints > 0 ? g_maxPoints : 0);
  if (cap > maxPoints)
    cap = maxPoints;
  if (cap <= 2) {
    *out = std::move(kept);
    return;
  }
  static const double kTension[3] = {50 / 50.0, 1 / 50.0, 0 / 50.0};
  const bool closed = kept.front() == kept.back();
  out->resize(std::max(cap, m));
  int count = static_cast<int>(cap);
  TensionSplineCurve(kept.data(), static_cast<int>(m), closed, out->data(), &count, kTension[amount]);
  out->resize(static_cast<size_t>(count));
}

void ContourTracer::StoreContourLine()
{
  if (m_run.empty())
    return;
  // Runs along blanked nodes are thrown away unless fills need them or the blanked outlines
  // themselves are being traced.
  if (!(m_settings.fill || m_runSide || m_levelIndex == CONTOUR_BLANK_LEVEL)) {
    m_run.clear();
    return;
  }
  if (m_lines.size() == m_lines.capacity()) {
    if (m_lines.capacity() > kMaxLines - 1)
      Refuse(5263);
    m_lines.reserve(std::min(kMaxLines, m_lines.capacity() + std::max<size_t>(50, m_lines.capacity() / 2)));
  }
  ContourLine line;
  if (m_settings.smooth && m_runSide) {
    SmoothContourLine(&line.points);
    // Makes the ends of a smoothed loop bitwise equal again, since TraceContourCells detects
    // closed lines by exact comparison.
    if (m_run.size() > 2 && m_run.front() == m_run.back() && !line.points.empty())
      line.points.back() = line.points.front();
  } else {
    line.points = m_run;
  }
  line.flags = (m_runSide ? 0u : CONTOUR_LINE_BLANK_EDGE) | (m_interior ? CONTOUR_LINE_INTERIOR : 0u);
  line.level = m_levelIndex;
  m_lines.push_back(std::move(line));
  m_run.clear();
}

// Circles the current high node clockwise. A neighbour at or above the level becomes the new
// centre, and the search resumes just after the direction pointing back; a lower 4-neighbour
// yields a crossing. Requires Node(col0, row0) >= level and a lower neighbour in the even
// direction d0.
void ContourTracer::TraceContourCells(double level, int col0, int row0, int d0)
{
  m_run.clear();
  const size_t firstPiece = m_lines.size();
  int col = col0, row = row0, d = d0;
  AddEdgeCrossing(col, row, Node(col, row), col + kDCol[d], row + kDRow[d], Node(col + kDCol[d], row + kDRow[d]),
                  level);
  int finalD = d;
  for (;;) {
    d = (d + 1) & 7;
    const int qc = col + kDCol[d], qr = row + kDRow[d];
    if (!InGrid(qc, qr)) {
      // Border walks end at the border; an interior walk never gets here.
      finalD = (d + 7) & 7;
      break;
    }
    const double zq = Node(qc, qr);
    if (zq >= level) {
      col = qc;
      row = qr;
      d = (d + 4) & 7;
      continue;
    }
    if (d & 1)
      continue;
    const double zp = Node(col, row);
    const bool pReal = zp < m_blankThreshold;
    if (!m_run.empty() && pReal != m_runSide) {
      // Real and blank runs meet in the cell made of p, q and the two previously swept neighbours
      // a and b. When exactly one corner is blanked, the other three form a triangle, and the
      // contour is extended to the diagonal that closes it, so it does not stop short at the last
      // grid edge.
      const int ac = col + kDCol[(d + 7) & 7], ar = row + kDRow[(d + 7) & 7];
      const int bc = col + kDCol[(d + 6) & 7], br = row + kDRow[(d + 6) & 7];
      if (InGrid(ac, ar) && InGrid(bc, br)) {
        const double za = Node(ac, ar), zb = Node(bc, br);
        const bool aBlank = za >= m_blankThreshold, bBlank = zb >= m_blankThreshold;
        if (pReal) {
          if (aBlank && !bBlank && zb >= level)
            AddJunctionPoint(qc, qr, zq, bc, br, zb, level);
          else if (!aBlank && za < level && bBlank)
            AddJunctionPoint(col, row, zp, ac, ar, za, level);
        } else if (!aBlank && !bBlank && zb >= level) {
          AddJunctionPoint(qc, qr, zq, bc, br, zb, level);
        }
      }
    }
    AddEdgeCrossing(col, row, zp, qc, qr, zq, level);
    // Only west crossings are stamped because the interior scan starts only from those.
    if (d == 0) {
      m_visited[static_cast<size_t>(row) * static_cast<size_t>(m_nCol) + static_cast<size_t>(col)] = m_stamp;
    }
    // Both node and direction must match, as a walk may pass the same node several times. The
    // start crossing has been added again by now, which closes the loop.
    if (m_interior && col == col0 && row == row0 && d == d0) {
      finalD = d;
      break;
    }
  }
  StoreContourLine();
  const size_t stored = m_lines.size() - firstPiece;
  if (stored == 0)
    return;
  // A lone point is no line, for example when a contour merely touches one edge between blanked
  // nodes.
  if (stored == 1 && m_lines.back().points.size() < 2) {
    m_lines.pop_back();
    return;
  }
  if (!m_interior) {
    m_lines[firstPiece].startCode = ContourBorderCode(col0, row0, d0);
    m_lines.back().endCode = ContourBorderCode(col, row, finalD);
  }
  if (stored == 1) {
    ContourLine& only = m_lines.back();
    if (only.points.front() == only.points.back())
      only.flags |= CONTOUR_LINE_CLOSED;
  }
  // Links are indices into m_lines, so they stay valid when the vector grows or is moved out.
  for (size_t i = firstPiece; i + 1 < m_lines.size(); ++i)
    m_lines[i].next = static_cast<std::int32_t>(i + 1);
}

void ContourTracer::TraceContourLevel(double level, int index)
{
  m_levelIndex = index;
  if (m_visited.empty())
    m_visited.assign(static_cast<size_t>(m_nCol) * static_cast<size_t>(m_nRow), 0);
  // A fresh stamp per level makes all older marks stale without clearing the array. Zero means
  // never visited, so on wrap-around the array is cleared and counting restarts at 1.
  if (++m_stamp == 0) {
    std::fill(m_visited.begin(), m_visited.end(), 0);
    m_stamp = 1;
  }
  m_interior = false;
  const int lastRow = m_nRow - 1, lastCol = m_nCol - 1;
  // Going clockwise, a line starts where a high node is followed by a low one and ends where low
  // is followed by high. For 12, 8, 9, 13 at level 10 the start is at the first node; the step
  // from 9 to 13 is only an end.
  for (int c = 0; c <= m_nCol - 2; ++c)
    if (Node(c, lastRow) >= level && Node(c + 1, lastRow) < level)
      TraceContourCells(level, c, lastRow, 4);
  for (int r = lastRow; r >= 1; --r)
    if (Node(lastCol, r) >= level && Node(lastCol, r - 1) < level)
      TraceContourCells(level, lastCol, r, 6);
  for (int c = lastCol; c >= 1; --c)
    if (Node(c, 0) >= level && Node(c - 1, 0) < level)
      TraceContourCells(level, c, 0, 0);
  for (int r = 0; r <= m_nRow - 2; ++r)
    if (Node(0, r) >= level && Node(0, r + 1) < level)
      TraceContourCells(level, 0, r, 2);
  m_interior = true;
  for (int r = 1; r <= m_nRow - 2; ++r) {
    const double* rowNodes = m_nodes + static_cast<std::int64_t>(r) * m_nCol;
    const std::uint32_t* seen = m_visited.data() + static_cast<size_t>(r) * static_cast<size_t>(m_nCol);
    for (int c = 0; c <= m_nCol - 2; ++c)
      if (rowNodes[c] < level && rowNodes[c + 1] >= level && seen[c + 1] != m_stamp)
        TraceContourCells(level, c + 1, r, 0);
  }
}

void ContourTracer::TraceContourLevels(ContourLineSet* set)
{
  if (!m_lines.empty() || !m_run.empty())
    ThrowError(-1);
  CStatusGauge gauge("Calculating levels...", GAUGE_TIME_REMAINING, 100);
  const int n = static_cast<int>(m_levels.size());
  const double zMin = m_grid.GetZMin(), zMax = m_grid.GetZMax();
  for (int i = 0; i < n; ++i) {
    const double level = m_levels[static_cast<size_t>(i)];
    if (level <= zMin)
      continue;
    // Stopping here is right only because the levels ascend. The index passed on is the position
    // in the full table, so skipped levels leave gaps.
    if (level >= zMax)
      break;
    gauge.Step(i, n, n / 100);
    TraceContourLevel(level, i);
  }
  if (m_settings.outlineBlanks) {
    gauge.SetMessage("Processing blanked level...");
    gauge.Restart();
    grd::CGrid& grid = const_cast<grd::CGrid&>(m_grid);
    if (!grid.AreStatsValid())
      grid.ComputeStatistics();
    const size_t before = m_lines.size();
    // A level a hair above zMax leaves only blanked nodes on the high side: zMax 100 and range 50
    // give about 100.000006.
    TraceContourLevel(zMax + std::fabs(grid.ZRange()) * 1.1920928955078125e-07, CONTOUR_BLANK_LEVEL);
    // These runs are flagged as blank edges by StoreContourLine, but here they are the wanted
    // outlines, so the flag is removed.
    for (size_t i = before; i < m_lines.size(); ++i)
      m_lines[i].flags &= ~CONTOUR_LINE_BLANK_EDGE;
  }
  *set = std::move(m_lines);
  m_lines = ContourLineSet();
}

bool GenerateContours(const ContourMapData& record, ContourLineSet* set)
{
  CWaitCursor wait;
  try {
    std::vector<double> levels;
    levels.reserve(static_cast<size_t>(record.levels.GetCount()));
    for (int i = 0; i < record.levels.GetCount(); ++i)
      levels.push_back(record.levels[i].value);
    ContourTraceSettings settings;
    settings.fill = (record.flags & CONTOUR_FILL) != 0;
    settings.smooth = (record.flags & CONTOUR_SMOOTH) != 0;
    settings.smoothAmount = record.smoothAmount;
    // Fills need the blanked outlines even when the blank line style alone would not ask for them.
    settings.outlineBlanks = settings.fill || record.blankStyle.line.style != 5;
    ContourTracer tracer(record.source.grid, std::move(levels), settings);
    ContourLineSet lines;
    tracer.TraceContourLevels(&lines);
    *set = std::move(lines);
    return true;
  } catch (CException* e) {
    ReportException(e, true);
  } catch (const std::bad_alloc&) {
    ReportException(new CMemoryException, true);
  }
  return false;
}
