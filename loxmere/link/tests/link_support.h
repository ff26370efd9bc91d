// Test support of the link library: the real worksheet engine started once
// for the test program, worksheet documents filled cell by cell, and a map
// document with a layer of square areas that carry PID labels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "document/tests/doc_test_support.h"
#include "link/WorksheetLinks.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace linktest {

inline int QuietErrors(const ErrorRecord*)
{
  return 1;
}

// The engine for the whole test program.
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    static VKCallerInstance caller{nullptr, "Loxmere", &QuietErrors, nullptr};
    VKRegisterCallerInstance(&caller);
    VKSetProgramFolder(LX_ENGINE_FOLDER);
    WksStartupParams p;
    p.engineFileName = LX_ENGINE_FILE;
    ASSERT_NE(WksStartup(p), nullptr);
  }
  void TearDown() override
  {
    WksShutdown(g_wks.instance);
    VKRegisterCallerInstance(nullptr);
  }
};

inline void SetText(CWksDoc* doc, int row, int col, const char* text)
{
  ASSERT_TRUE(g_wks.engine.wksSetCell(doc->GetSheetWindow(), row, col, text, WKS_TEXT));
}

inline void SetNumber(CWksDoc* doc, int row, int col, double v)
{
  ASSERT_TRUE(g_wks.engine.wksSetCell(doc->GetSheetWindow(), row, col, &v, WKS_NUMBER));
}

// Rows of cells: a cell that parses whole as a number is stored as one.
inline void Fill(CWksDoc* doc, const std::vector<std::vector<std::string>>& rows, int firstRow = 0)
{
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& s = rows[r][c];
      if (s.empty())
        continue;
      char* end = nullptr;
      double v = std::strtod(s.c_str(), &end);
      if (end && *end == 0 && end != s.c_str())
        SetNumber(doc, static_cast<int>(r) + firstRow, static_cast<int>(c), v);
      else
        SetText(doc, static_cast<int>(r) + firstRow, static_cast<int>(c), s.c_str());
    }
}

inline std::string CellText(CWksDoc* doc, int row, int col)
{
  char buf[256] = "";
  g_wks.engine.wksGetCellText(doc->GetSheetWindow(), row, col, buf, sizeof buf);
  return buf;
}

class LinkFixture : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    layer = Layers().GetFirstLayer();
  }
  // A square area with a PID label of the text.
  DL_Area* AddArea(const char* pid, int x = 0, int y = 0, int size = 100)
  {
    DL_Area* a = AddSquare(layer->GetDisplayList(), x, y, size);
    if (pid)
      AddLabel(layer->GetDisplayList(), a, DOK_PID, pid);
    return a;
  }
  PlotLayer* layer = nullptr;
};

// The real engine for one test, in test programs without the environment
// above (WksShutdown(g_wks.instance) ends it).
inline bool StartEngineForTest()
{
  AfxEnsureWindowSystem();
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  return WksStartup(p) != nullptr;
}

// A layer of one square area per state of samples/us_states.csv, linked to
// that file through the real worksheet engine.
class StatesLayerFixture : public LinkFixture {
 protected:
  // Test programs without the engine environment start it for each test.
  virtual bool OwnEngine() const { return false; }
  void SetUp() override
  {
    LinkFixture::SetUp();
    if (OwnEngine()) {
      ASSERT_TRUE(StartEngineForTest());
    }
    saved = GetPlotLayerServices();
    InstallLinkServices();
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
    std::string line;
    std::getline(in, line);
    int i = 0;
    while (std::getline(in, line)) {
      std::string pid = line.substr(0, line.find(','));
      areas[pid] = AddArea(pid.c_str(), (i % 10) * 200, (i / 10) * 200, 100);
      ++i;
    }
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s/samples/us_states.csv", LX_SOURCE_DIR);
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  }
  void TearDown() override
  {
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    ClearDocumentUndo(doc.get());
    layer->ReleaseWorksheets(false);
    GetPlotLayerServices() = saved;
    if (OwnEngine())
      WksShutdown(g_wks.instance);
    LinkFixture::TearDown();
  }
  // The PIDs of the selected areas.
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

}  // namespace linktest
