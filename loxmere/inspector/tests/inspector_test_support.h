// Test support of the inspector: a document made current with the pane
// made as a window of its own, Auto Update on, the page in inches.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VIDuvUzu/OptionTree.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/PropertyInspectorPane.h"

namespace pitest {

// The Edit menu's undo text ("&Undo <name>\tCtrl+Z").
inline std::string UndoName()
{
  char text[256] = {};
  GetUndoMenuText(text, false);
  return text;
}

class PaneFixture : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    lxtest::DocFixture::SetUp();
    AfxEnsureWindowSystem();
    vkpi::SetLogPerInch(1000);
    vkpi::SetPageUnits(1);
    savedAuto = g_piAutoUpdate;
    g_piAutoUpdate = true;
    ASSERT_TRUE(pane.CreateIn(nullptr));
  }
  void TearDown() override
  {
    pane.Clear();
    pane.DestroyWindow();
    g_piAutoUpdate = savedAuto;
    vkpi::SetPageUnits(1);
    lxtest::DocFixture::TearDown();
  }
  CLXPISection* Section(UINT id) { return CLXPISection::FindSection(&pane.Tree(), id); }

  CPropertyInspectorPane pane;
  bool savedAuto = true;
};

}  // namespace pitest
