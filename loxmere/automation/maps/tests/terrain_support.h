// The sample terrain's points for the grid-based map objects' tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "automation/maps/tests/map_object_support.h"
#include "data/tests/import_test_support.h"

namespace maptest {

struct TerrainPoint {
  double x, y, z;
};

// The first count points of the sample terrain.
inline std::vector<TerrainPoint> Terrain(size_t count)
{
  std::ifstream in(lxtest::Sample("terrain.dat"));
  std::vector<TerrainPoint> points;
  std::string line;
  std::getline(in, line); // X,Y,Z
  while (points.size() < count && std::getline(in, line)) {
    TerrainPoint p{};
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &p.x, &p.y, &p.z) == 3)
      points.push_back(p);
  }
  return points;
}

// A document whose active layer takes the terrain's points as small squares
// (one logical unit a thousandth of a degree) whose centroids carry the
// elevations, with the columns hook and the values of the map objects' tests.
class TerrainFixture : public lxtest::DocFixture {
protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    LoadShippedSettings(dir);
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallAutomationErrorHook();
    mapautomation::InstallMapAutomation();
    valueScope = std::make_unique<ValuesScope>(&values, 2);
    oldColumns = SetLayerColumnsHook(ThreeColumns);
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
  }
  void TearDown() override
  {
    map.Reset();
    SetLayerColumnsHook(oldColumns);
    valueScope.reset();
    DocFixture::TearDown();
  }
  void AddTerrain(size_t count)
  {
    for (const TerrainPoint& p : Terrain(count)) {
      DL_Area* a = lxtest::AddFilledSquare(layer, p.x * 1000, p.y * 1000, 50, RGB(0, 160, 0));
      values[a] = p.z;
    }
  }

  std::map<DisplayObject*, double> values;
  std::unique_ptr<ValuesScope> valueScope;
  LayerColumnsHook oldColumns = nullptr;
  PlotLayer* layer = nullptr;
  ComPtr<IDispatch> map;
};

} // namespace maptest
