// The "VKWorksheet" grid window.
#include "vkwks/WksWindows.h"

namespace vkwks {
void GridAttach(Window&) {}
void GridDetach(Window&) {}
void GridRepaint(Window&) {}
void GridScrollToActive(Window&) {}
int GridHitTest(Window&, int, int) { return WKS_HIT_NOWHERE; }
void GridPageSize(Window&, int* rows, int* cols) { *rows = *cols = 0; }
}  // namespace vkwks
