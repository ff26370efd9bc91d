// The real worksheet engine, started once for every test of the program.
#include "link/tests/link_support.h"

namespace {
::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);
}
