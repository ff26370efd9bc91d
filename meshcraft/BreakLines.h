// Breaklines: 3-D polylines along which the surface is known, and their
// text file.
#pragma once

#include <cstddef>
#include <vector>

#include "meshcraft/Data.h"

namespace grd {

struct RPoint;
class CAnisotropy;

class CBreakLine {
 public:
  CBreakLine();

  void AddDatum(const CDatum& datum);
  double XMin() const { return m_XMin; }
  double XMax() const { return m_XMax; }
  double YMin() const { return m_YMin; }
  double YMax() const { return m_YMax; }
  // The point of the breakline nearest to p under a, Z interpolated along its
  // segment, with a new artificial ID. Throws std::out_of_range when empty.
  CDatum Representative(const RPoint& p, const CAnisotropy& a) const;

  const std::vector<CDatum>& Vertices() const { return m_Vertices; }
  void Reserve(std::size_t n) { m_Vertices.reserve(n); }

 private:
  std::vector<CDatum> m_Vertices;
  double m_XMin, m_XMax, m_YMin, m_YMax;
};

class CBreakLines {
 public:
  int GetVertexCount() const;
  // False when a segment of one breakline intersects one of another.
  bool IsValid() const;
  // Appends the breaklines of a breakline text file.
  bool LoadFromFile(const char* path);
  // Writes all breaklines; an empty set writes no file.
  bool SaveToFile(const char* path) const;

  std::vector<CBreakLine>& Lines() { return m_Lines; }
  const std::vector<CBreakLine>& Lines() const { return m_Lines; }
  int GetCount() const { return static_cast<int>(m_Lines.size()); }

 private:
  std::vector<CBreakLine> m_Lines;
};

}  // namespace grd
