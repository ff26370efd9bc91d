// Fault polylines and the fault text file: per polyline a count line, then
// one "x,y" line per vertex.
#include "meshcraft/Faults.h"

#include <algorithm>
#include <cmath>

#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdFormat.h"
#include "meshcraft/LineReader.h"

namespace grd {

FaultPolylines MakeFaultPolylines(const CFaults& faults) {
  FaultPolylines out;
  out.reserve(faults.Polylines().size());
  for (const CFaults::Polyline& p : faults.Polylines()) {
    std::vector<RPoint> line;
    line.reserve(p.size());
    for (const xy& v : p) line.emplace_back(v.x, v.y);
    out.push_back(std::move(line));
  }
  return out;
}

int CFaults::GetVertexCount() const {
  int n = 0;
  for (const Polyline& p : m_Polylines) n += static_cast<int>(p.size());
  return n;
}

bool CFaults::operator==(const CFaults& other) const {
  if (m_Polylines.size() != other.m_Polylines.size()) return false;
  for (size_t i = 0; i < m_Polylines.size(); ++i) {
    const Polyline& a = m_Polylines[i];
    const Polyline& b = other.m_Polylines[i];
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
      if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
    }
  }
  return true;
}

bool CFaults::SaveToFile(const char* path) const {
  if (m_Polylines.empty()) return true;
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_CREATE | GRD_FILE_WRITE)) return GRD_REPORT(25004, path);
  CGrdProgress progress("Writing fault file...", 3, 300);
  const int m = static_cast<int>(m_Polylines.size());
  char line[256];
  for (int i = 0; i < m; ++i) {
    if (!progress.SetProgress(i, m)) return false;
    const Polyline& p = m_Polylines[i];
    detail::GrdSnprintf(line, sizeof line, "%d\n", static_cast<int>(p.size()));
    file.WriteString(line);
    for (const xy& v : p) {
      detail::GrdSnprintf(line, sizeof line, "%.14g,%.14g\n", v.x, v.y);
      file.WriteString(line);
    }
  }
  file.Close();
  return true;
}

bool CFaults::LoadFromFile(const char* path) {
  CGrdStdioFile file;
  if (!file.Open(path, GRD_FILE_READ)) return GRD_REPORT(25003, path);
  const long length = file.GetLength();
  CGrdProgress progress("Reading BLN file...", 3, 300);
  m_Polylines.clear();
  long line = 1;
  xy header{0.0, 0.0};
  int r = ReadXYLine(file, header);
  while (r > 0) {
    // The count comes from the file: counts below 0 or beyond int are
    // refused before anything is allocated. Vertices are stored as they are
    // read, with room for no more than the rest of the file can hold (a
    // vertex line takes at least four bytes, "1 2" and its line end), so a
    // huge count cannot exhaust memory; such a read fails at the end of the
    // file as it would anyway.
    const double v = std::trunc(header.x + 0.0001);
    if (!(v >= 0.0 && v <= 2147483647.0)) return GRD_REPORT(25055, line, path);
    const int n = static_cast<int>(v);
    const long remaining = length - file.GetPosition();
    const bool plausible = static_cast<double>(n) * 4.0 - 1.0 <= static_cast<double>(remaining);
    m_Polylines.emplace_back();
    Polyline& polyline = m_Polylines.back();
    polyline.reserve(static_cast<size_t>(std::min<long>(n, remaining / 4 + 1)));
    for (int i = 0; i < n; ++i) {
      if (i % 100 == 0) {
        long position = file.GetPosition();
        if (position > 0 && length > 0 && !progress.SetProgress(static_cast<int>(position), static_cast<int>(length))) {
          // Cancelled: the polylines read so far stay, the last one with its
          // full count of vertices.
          if (plausible) polyline.resize(static_cast<size_t>(n), xy{0.0, 0.0});
          return false;
        }
      }
      ++line;
      xy vertex{0.0, 0.0};
      if (ReadXYLine(file, vertex) < 2) {
        m_Polylines.pop_back();
        return GRD_REPORT(25055, line, path);
      }
      polyline.push_back(vertex);
    }
    if (n < 2) m_Polylines.pop_back();
    ++line;
    r = ReadXYLine(file, header);
  }
  if (r == -1) return true;
  return GRD_REPORT(25055, line, path);
}

}  // namespace grd
