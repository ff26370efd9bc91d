// The real worksheet engine, started once for the whole test program (the
// Data Manager and Redefine Attributes read and write worksheet cells).
#include <gtest/gtest.h>

#include "link/tests/link_support.h"

namespace {
::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);
}  // namespace
