// A layer of one square area per state of samples/us_states.csv, linked to
// that file through the real worksheet engine.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "objects/DL_Area.h"

namespace linkcmdtest {

const std::string kStates = std::string(LX_SOURCE_DIR) + "/samples/us_states.csv";

class StatesLayerFixture : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    AfxEnsureWindowSystem();
    VKSetProgramFolder(LX_ENGINE_FOLDER);
    WksStartupParams p;
    p.engineFileName = LX_ENGINE_FILE;
    ASSERT_NE(WksStartup(p), nullptr);
    saved = GetPlotLayerServices();
    InstallLinkServices();
    std::ifstream in(kStates);
    std::string line;
    std::getline(in, line);
    int i = 0;
    while (std::getline(in, line)) {
      std::string pid = line.substr(0, line.find(','));
      areas[pid] = AddArea(pid.c_str(), (i % 10) * 200, (i / 10) * 200, 100);
      ++i;
    }
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s", kStates.c_str());
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  }
  void TearDown() override
  {
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    ClearDocumentUndo(doc.get());
    layer->ReleaseWorksheets(false);
    GetPlotLayerServices() = saved;
    WksShutdown(g_wks.instance);
    LinkFixture::TearDown();
  }
  std::set<std::string> Selected()
  {
    std::set<std::string> out;
    for (auto& [pid, area] : areas)
      if (area->IsSelected())
        out.insert(pid);
    return out;
  }
  std::map<std::string, DL_Area*> areas;
  PlotLayerServices saved;
};

}  // namespace linkcmdtest
