/*
 * Gathers the settings of an area operation into one object and answers small questions about
 * index and point vectors. The constructor sets up its own line and fill bundles, which the
 * destructor releases; the vector helpers work only on their arguments.
 */
#include "objects/AreaOperationOptions.h"

#include "attributes/Attributes.h"
#include "base/Geometry.h"

AreaOperationOptions::AreaOperationOptions(void* target_, const LINEBUNDLE* line_, const FILLBUNDLE* fill_,
                                           int count1_, int count2_, BYTE flag1_, BYTE flag2_, BYTE flag3_,
                                           BYTE flag4_, const char* text1, const char* text2, const char* text3,
                                           const char* text4, const char* text5, const char* text6,
                                           const char* text7, const char* text8, BYTE createFlag_)
    : count1(count1_), count2(count2_), flag1(flag1_), flag2(flag2_), flag3(flag3_), flag4(flag4_),
      target(target_), createFlag(createFlag_)
{
  InitDefaultLineBundle(&line);
  InitDefaultFillBundle(&fill);
  if (line_) CopyLineBundle(&line, line_);
  if (fill_) CopyFillBundle(&fill, fill_);
  const char* given[8] = {text1, text2, text3, text4, text5, text6, text7, text8};
  // A null text is stored as an empty string, so readers cannot tell the two apart.
  for (int i = 0; i < 8; ++i) texts[i] = given[i] ? given[i] : "";
}

AreaOperationOptions::~AreaOperationOptions()
{
  ReleaseFillBundle(&fill);
  ReleaseLineBundle(&line);
}

bool AllIndexedEntriesPositive(const std::vector<int>& indexes, const std::vector<IndexedCount>& table)
{
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    const int i = *it;
    // The range tests come first because they guard the table access; a -1 left by
    // RemoveIndexAndShift therefore gives false.
    if (i < 0 || static_cast<size_t>(i) >= table.size() || table[static_cast<size_t>(i)].count < 1) return false;
  }
  return true;
}

bool AnyPointInRing(const std::vector<GPOINT>& points, const std::vector<GPOINT>& ring)
{
  if (ring.empty()) return false;
  // Only a PointInRing result of -1 counts as a miss.
  for (const GPOINT& p : points)
    if (PointInRing(p, ring.data(), static_cast<int>(ring.size())) != -1) return true;
  return false;
}

bool RemoveIndexAndShift(std::vector<int>& indexes, int value)
{
  // With indexes {2, 4, 6} and value 4, 6 becomes 5, 4 becomes -1 and 2 is never visited.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    if (*it == value) {
      *it = -1;
      return false;
    }
    if (*it > value) --*it;
  }
  return true;
}
