// The 100 000-area document the map-type benchmarks redraw: a 400 x 250
// grid of hexagon-like areas over a projected extent, each with a value of
// its own, in one off-screen map view of 800 x 500 pixels.
#pragma once

#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "afx/Wnd.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "hundred_thousand_areas.h"
#include "win/crt.h"

namespace benchdoc {

// The value of each area, as a linked data file would give it.
inline std::unordered_map<DisplayObject*, double> g_values;

class Values : public MapValueSource {
 public:
  explicit Values(PlotLayer* layer) : m_layer(layer) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    auto it = g_values.find(object);
    if (it == g_values.end())
      return false;
    *value = it->second;
    return true;
  }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return "C"; }

 private:
  PlotLayer* m_layer;
};

inline std::unique_ptr<MapValueSource> MakeValues(PlotLayer* layer, int, int)
{
  return std::make_unique<Values>(layer);
}

struct AreaGridDocument {
  CPlotDoc* doc = nullptr;
  PlotLayer* layer = nullptr;
  CPlotView* view = nullptr;
};

// Builds the document with a registry store of its own (named after the
// benchmark and the process) and the values above as the layer's data.
inline AreaGridDocument MakeAreaGridDocument(const char* name)
{
  const std::string path = std::string("/tmp/lx_bench_") + name + "_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  AfxEnsureWindowSystem();
  SetLayerValueSourceFactory(MakeValues);
  AreaGridDocument d;
  d.doc = new CPlotDoc;
  d.layer = d.doc->GetActiveLayer();
  std::vector<DL_Area*> areas;
  lxbench::AddHundredThousandAreas(d.layer->GetDisplayList(), &areas);
  for (size_t i = 0; i < areas.size(); ++i)
    g_values[areas[i]] = static_cast<double>((i * 7919) % 100000);
  d.view = new CPlotView;
  d.doc->AddView(d.view);
  d.view->m_showFlags = 0;
  d.view->OnSize(0, 800, 500);
  g_nonInteractive = 1;
  return d;
}

}  // namespace benchdoc
