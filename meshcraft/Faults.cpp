// Fault polylines and the fault text file.
#include "meshcraft/Faults.h"

namespace grd {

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

}  // namespace grd
