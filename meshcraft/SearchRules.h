// The search rules: which data a gridding method uses around each point it
// estimates. The client fills the record field by field; the layout is part
// of the library's interface.
#pragma once

#include <climits>
#include <cstdint>

namespace grd {

class CSearch {
 public:
  // Every datum: sectorSearch = 0 and the counts of a one-sector search.
  CSearch();
  CSearch(int sectorSearch, double angle, double radius1, double radius2, int nSectors, int maxPerSector,
          int maxEmptySectors, int minTotalData, int maxTotalData);
  // The constructors raise the internal error for a record that is not valid.
  CSearch(const CSearch& other);
  CSearch& operator=(const CSearch& other) = default;

  bool IsValid() const;

  std::int32_t sectorSearch;    // 0 = all data, 1 = sector search inside the ellipse
  double angle;                 // degrees, counter-clockwise from +X, of the first axis
  double radius1;               // semi-axis along angle
  double radius2;               // semi-axis across angle
  std::int32_t nSectors;        // equal angular sectors around the point
  std::int32_t maxPerSector;    // the nearest this many of each sector
  std::int32_t maxEmptySectors; // the search fails when more sectors are empty
  std::int32_t minTotalData;    // the search fails when fewer data are found
  std::int32_t maxTotalData;    // at most this many (the nearest) in total
};

}  // namespace grd
