// Fault polylines of a surface and the fault text file.
#pragma once

#include <cstddef>
#include <vector>

namespace grd {

// A fault vertex.
struct xy {
  double x;
  double y;
};

// The fault polylines of a surface, in grid coordinates.
class CFaults {
 public:
  typedef std::vector<xy> Polyline;

  CFaults() = default;
  CFaults(const CFaults&) = default;
  CFaults& operator=(const CFaults&) = default;
  ~CFaults() = default;

  // Total number of vertices over all polylines.
  int GetVertexCount() const;
  // Replaces the set by the polylines of a fault text file.
  bool LoadFromFile(const char* path);
  // Writes all polylines; an empty set writes no file.
  bool SaveToFile(const char* path) const;

  void Empty() { m_Polylines.clear(); }
  bool IsEmpty() const { return m_Polylines.empty(); }
  int GetPolylineCount() const { return static_cast<int>(m_Polylines.size()); }
  // Resizes the polyline list (new polylines are empty).
  void SetPolylineCount(int n) { m_Polylines.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }
  Polyline& GetPolyline(int i) { return m_Polylines[i]; }
  const Polyline& GetPolyline(int i) const { return m_Polylines[i]; }
  // Resizes one polyline's vertex list (new vertices are (0, 0)).
  void SetVertexCount(int i, int n) { m_Polylines[i].resize(n < 0 ? 0 : static_cast<std::size_t>(n), xy{0.0, 0.0}); }
  void AddPolyline(const Polyline& p) { m_Polylines.push_back(p); }

  std::vector<Polyline>& Polylines() { return m_Polylines; }
  const std::vector<Polyline>& Polylines() const { return m_Polylines; }

  bool operator==(const CFaults& other) const;

 private:
  std::vector<Polyline> m_Polylines;
};

}  // namespace grd
