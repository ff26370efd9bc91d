// Breaklines, their text file and the breakline data filter.
//
// The file: per breakline a count line (an integer n >= 2), then n lines of
// X, Y, Z. Commas outside double quotes count as blanks.
#include "meshcraft/BreakLines.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdFormat.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/PlanarGeometry.h"

namespace grd {

CBreakLine::CBreakLine() : m_XMin(DBL_MAX), m_XMax(-DBL_MAX), m_YMin(DBL_MAX), m_YMax(-DBL_MAX) {}

void CBreakLine::AddDatum(const CDatum& datum) {
  m_XMin = std::min(m_XMin, datum.X());
  m_XMax = std::max(m_XMax, datum.X());
  m_YMin = std::min(m_YMin, datum.Y());
  m_YMax = std::max(m_YMax, datum.Y());
  m_Vertices.push_back(datum);
}

CDatum CBreakLine::Representative(const RPoint& p, const CAnisotropy& a) const {
  if (m_Vertices.empty()) throw std::out_of_range("empty breakline");
  CDatum candidate = m_Vertices[0];
  double best = a.SquaredDistance(p, RPoint(candidate.X(), candidate.Y()));
  for (size_t k = 0; k + 1 < m_Vertices.size(); ++k) {
    const CDatum& v0 = m_Vertices[k];
    const CDatum& v1 = m_Vertices[k + 1];
    const double t = a.ProjectionParameter(p, RSegment(v0.X(), v0.Y(), v1.X(), v1.Y()));
    CDatum onSegment((1 - t) * v0.X() + t * v1.X(), t * v1.Y() + (1 - t) * v0.Y(), (1 - t) * v0.Z() + t * v1.Z(), 0, 0);
    const double d = a.SquaredDistance(p, RPoint(onSegment.X(), onSegment.Y()));
    if (d < best) {
      candidate = onSegment;
      best = d;
    }
  }
  candidate.ID(CDatum::NextArtificialID());
  return candidate;
}

int CBreakLines::GetVertexCount() const {
  int n = 0;
  for (const CBreakLine& line : m_Lines) n += static_cast<int>(line.Vertices().size());
  return n;
}

bool CBreakLines::IsValid() const {
  for (size_t i = 0; i < m_Lines.size(); ++i) {
    const std::vector<CDatum>& a = m_Lines[i].Vertices();
    for (size_t s = 0; s + 1 < a.size(); ++s) {
      const RSegment sa(a[s].X(), a[s].Y(), a[s + 1].X(), a[s + 1].Y());
      for (size_t j = i + 1; j < m_Lines.size(); ++j) {
        const std::vector<CDatum>& b = m_Lines[j].Vertices();
        for (size_t u = 0; u + 1 < b.size(); ++u) {
          if (sa.Intersects(RSegment(b[u].X(), b[u].Y(), b[u + 1].X(), b[u + 1].Y()))) return false;
        }
      }
    }
  }
  return true;
}

bool CBreakLines::SaveToFile(const char* path) const {
  if (m_Lines.empty()) return true;
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_CREATE | GRD_FILE_WRITE)) return GRD_REPORT(25004, path);
  CGrdProgress progress("Writing breakline file...", 3, 300);
  const int m = static_cast<int>(m_Lines.size());
  char line[256];
  for (int i = 0; i < m; ++i) {
    if (!progress.SetProgress(i, m)) return false;
    const std::vector<CDatum>& v = m_Lines[static_cast<size_t>(i)].Vertices();
    detail::GrdSnprintf(line, sizeof line, "%d\n", static_cast<int>(v.size()));
    file.WriteString(line);
    for (const CDatum& d : v) {
      detail::GrdSnprintf(line, sizeof line, "%.14g,%.14g,%.14g\n", d.X(), d.Y(), d.Z());
      file.WriteString(line);
    }
  }
  file.Close();
  return true;
}

namespace {

// The count of a count line as "%d" reads it: blanks skipped, then an
// optional sign and digits. False when there is no integer or it does not
// fit an int.
bool ParseCount(const char* text, long& n) {
  char* end = nullptr;
  errno = 0;
  n = std::strtol(text, &end, 10);
  if (end == text) return false;
  return errno != ERANGE && n >= INT32_MIN && n <= INT32_MAX;
}

}  // namespace

bool CBreakLines::LoadFromFile(const char* path) {
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_READ)) return GRD_REPORT(25003, path);
  CGrdProgress progress("Reading breakline file...", 3, 300);
  const long length = file.GetLength();
  if (length <= 0) return GRD_REPORT(25055, 1L, path);

  char text[256];
  if (!file.ReadString(text, sizeof text)) return true;
  long line = 1;
  for (;;) {
    CommasToSpaces(text);
    long n = 0;
    if (!ParseCount(text, n) || n < 2) return GRD_REPORT(25055, line, path);
    // Room is made for no more vertices than the rest of the file can hold
    // (a vertex line takes at least six bytes, "1 2 3" and its line end), so
    // that a huge count from a damaged file cannot exhaust memory; the read
    // then fails at the end of the file as it would anyway.
    const long remaining = length - file.GetPosition();
    CBreakLine breakLine;
    breakLine.Reserve(static_cast<size_t>(std::min<long>(n, remaining / 6 + 1)));
    for (long i = 0; i < n; ++i) {
      ++line;
      if (!file.ReadString(text, sizeof text)) return GRD_REPORT(25055, line, path);
      CommasToSpaces(text);
      double x = 0, y = 0, z = 0;
      int scanned = std::sscanf(text, "%lf%lf%lf", &x, &y, &z);
      if (scanned == 3) {
        breakLine.AddDatum(CDatum(x, y, z, 0, 0));
      } else if (scanned == 2) {
        return GRD_REPORT(25056, path, static_cast<int>(line));
      } else {
        return GRD_REPORT(25055, line, path);
      }
    }
    m_Lines.push_back(std::move(breakLine));
    const long position = file.GetPosition();
    if (position > 0 && !progress.SetProgress(static_cast<int>(position), static_cast<int>(length))) return false;
    if (!file.ReadString(text, sizeof text)) return true;
    ++line;
  }
}

// The breakline filter of the data set: points within the tolerances of a
// breakline's nearest point are superseded by the breakline.
bool CData::FilterForBreakLines(const CBreakLines& lines, double angle, double ratio, double xTol, double yTol,
                                bool cancellable) {
  if (lines.Lines().empty()) return true;
  m_BreakLineAngle = angle;
  m_BreakLineRatio = ratio;
  m_BreakLineFiltered = true;
  m_BreakLineXTol = xTol;
  m_BreakLineYTol = yTol;
  CGrdProgress progress("Filtering the data superseded by break lines...", cancellable ? 3 : 2, 300);
  const CAnisotropy anisotropy(angle, ratio);
  const int count = static_cast<int>(m_Data.size());
  for (int i = 0; i < count; ++i) {
    if (!progress.SetProgress(i, count)) return false;
    CDatum& d = m_Data[static_cast<size_t>(i)];
    const double x = d.X(), y = d.Y();
    for (const CBreakLine& b : lines.Lines()) {
      if (b.XMin() - x > xTol || x - b.XMax() > xTol || b.YMin() - y > yTol || y - b.YMax() > yTol) continue;
      const CDatum r = b.Representative(RPoint(x, y), anisotropy);
      if (std::fabs(x - r.X()) <= xTol && std::fabs(y - r.Y()) <= yTol) d.Supersede();
    }
  }
  Clean();
  return true;
}

}  // namespace grd
