// The states layer of the link tests in a test program that starts the
// worksheet engine for each test.
#pragma once

#include "link/tests/link_support.h"

namespace linkcmdtest {

class StatesLayerFixture : public linktest::StatesLayerFixture {
 protected:
  bool OwnEngine() const override { return true; }
};

}  // namespace linkcmdtest
