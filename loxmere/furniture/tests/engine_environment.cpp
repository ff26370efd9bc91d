// The real worksheet engine, started once for the furniture tests: posted
// data reads the layers' linked worksheets.
#include "link/tests/link_support.h"

namespace {
::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);
}
