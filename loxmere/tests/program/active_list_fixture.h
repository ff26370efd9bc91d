// The started program with its first map's window and the display list of
// the map's active layer, for the tests that put their objects there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "document/PlotLayer.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace lxtest {

class ActiveListFixture : public ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  // A straight curve from a to b (page points) with the map's line, the
  // only object selected; null when it could not be made.
  DL_Curve* PutSelectedCurve(GPOINT a, GPOINT b)
  {
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
    block[0] = a;
    block[1] = b;
    CurrentDocScope scope(doc, view);
    DL_Curve* curve = CreateCurveObject(list, 0, 1.0, block, 2, &doc->m_defLine, nullptr, 1);
    list->DeselectAll(false, false);
    if (curve)
      curve->Select(0, false, false);
    return curve;
  }
  CDisplayList* list = nullptr;
};

}  // namespace lxtest
