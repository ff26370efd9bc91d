// The sample states for the road tests of the point-style maps: the
// boundaries imported through the program's filters, the sample data linked
// through the real worksheet engine, and pictures of a document.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "afx/Dialog.h"
#include "data/tests/import_test_support.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/MapTypeProtocol.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "view/DrawingContexts.h"

namespace maptest {

class StatesRoad : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    InstallWorksheetValueSources();
    layer = doc->GetActiveLayer();
    g_nonInteractive = 1;  // the import takes the option string as it is
    ASSERT_EQ(Import(lxtest::OneFile(lxtest::Sample("us_states.bna")), "PrimaryIDField=2"), 1);
    g_nonInteractive = 0;
    char path[256];
    std::snprintf(path, sizeof path, "%s", lxtest::Sample("us_states.csv").c_str());
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
    sheet = layer->GetLinkedWorksheet();
    ASSERT_NE(sheet, nullptr);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    SetPrepareLayerHook(nullptr);
    SetLayerValueSourceFactory(nullptr);
    SetLayerColumnsHook(nullptr);
    ImportFixture::TearDown();
  }
  // The pixels of the document's picture of the extent, row by row.
  static std::vector<COLORREF> Picture(CPlotDoc& in, const RECT& e, int width, int height)
  {
    return lxtest::ExtentPicture(&in, e, width, height);
  }

  PlotLayer* layer = nullptr;
  LXWksDoc* sheet = nullptr;
};

}  // namespace maptest
