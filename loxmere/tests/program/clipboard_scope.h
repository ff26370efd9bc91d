// The clipboard emptied when a test's scope ends, so that what the test
// copied is not left to the tests after it.
#pragma once

#include "afx/Input.h"

namespace lxtest {

struct EmptyClipboardAfter {
  EmptyClipboardAfter() = default;
  EmptyClipboardAfter(const EmptyClipboardAfter&) = delete;
  EmptyClipboardAfter& operator=(const EmptyClipboardAfter&) = delete;
  ~EmptyClipboardAfter()
  {
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
};

}  // namespace lxtest
