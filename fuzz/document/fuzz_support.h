// Shared part of the document fuzz targets: messages go nowhere (no dialog,
// no log), the registry store is a private file, and every input is read
// into a document or list of its own that is destroyed afterwards. A
// refused input is the readers' contract; a crash, a leak or a sanitizer
// report fails.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/Messages.h"

namespace fuzz {

inline void Quiet() {
  static bool done = [] {
    char name[] = "/tmp/loxmere_fuzz_XXXXXX";
    const char* folder = mkdtemp(name);
    ::setenv("LX_REGISTRY_FILE", (std::string(folder ? folder : "/tmp") + "/registry").c_str(), 1);
    g_errFlags = 0;
    g_messagesEnabled = 0;
    g_nonInteractive = 1;
    return true;
  }();
  (void)done;
}

}  // namespace fuzz
