// The catalogue of the built-in digital filters: a static, read-only tree of
// groups and filters in depth-first order, ending with a closing row.
#pragma once

#include <cstdint>

namespace grd {

struct CDigitalFilterTreeNode {
  std::int32_t level;       // 1 for the top groups; -1 in the closing row
  std::int32_t kind;        // kind for CDigitalFilter::New; -1 for groups and the closing row
  const char* name;
  const char* description;  // a single blank where a filter has none

  // The first row of the table.
  static const CDigitalFilterTreeNode* TreeRoot();
  // The first row whose kind is `kind` (groups carry -1), or null; the
  // closing row is never compared.
  static const CDigitalFilterTreeNode* FromMetric(int kind);
};

}  // namespace grd
