// The sample states shapefile as areas of a display list: each shape one
// area, its parts rings (longitude and latitude times scale as page units).
#pragma once

#include <shapefil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

namespace lxtest {

inline std::string SamplePath(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

// The rings of every shape (parts as rings, those of fewer than minimum
// vertices left out); false when the file is missing. Tests and benchmarks.
inline bool ReadShapeRings(const std::string& path, double scale, std::vector<std::vector<GPOINT>>& shapes,
                           std::vector<std::vector<int>>& rings, int minimum = 4)
{
  SHPHandle h = SHPOpen(path.c_str(), "rb");
  if (h == nullptr) return false;
  int count = 0, type = 0;
  SHPGetInfo(h, &count, &type, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    SHPObject* o = SHPReadObject(h, i);
    if (o == nullptr) continue;
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    for (int p = 0; p < o->nParts; ++p) {
      const int start = o->panPartStart[p];
      const int end = p + 1 < o->nParts ? o->panPartStart[p + 1] : o->nVertices;
      if (end - start < minimum) continue;
      for (int k = start; k < end; ++k) pts.push_back({o->padfX[k] * scale, o->padfY[k] * scale});
      counts.push_back(end - start);
    }
    SHPDestroyObject(o);
    if (!counts.empty()) {
      shapes.push_back(std::move(pts));
      rings.push_back(std::move(counts));
    }
  }
  SHPClose(h);
  return true;
}

// Appends the shapes as areas; the number made.
inline int AddShapeAreas(CDisplayList& list, const std::vector<std::vector<GPOINT>>& shapes,
                         const std::vector<std::vector<int>>& rings)
{
  int made = 0;
  for (size_t i = 0; i < shapes.size(); ++i)
    if (CreateAreaFromArrays(&list, shapes[i], rings[i], nullptr, nullptr, 1) != nullptr) ++made;
  return made;
}

}  // namespace lxtest
