// Building a layer's legend: the settings of its blocks (one per covered
// layer) from the defaults, the layer or the legend; the legend object made
// from the map types' legend entries, placed, installed in place of the
// old one; rebuilding, removing and dissolving legends.
#pragma once

#include <vector>

#include "document/LegendAppearance.h"
#include "document/LegendFromObject.h"
#include "win/types.h"

class CDisplayList;
class CPlotDoc;
class DL_Legend;
class DL_Text;
class PlotLayer;
struct FONTBUNDLE;

struct LegendSettingsEntry {
  PlotLayer* layer = nullptr;
  LegendProps settings;
};
using LegendSettingsArray = std::vector<LegendSettingsEntry>;

// Every field from the default settings; the title "Legend of " + the
// layer's name.
void InitLegendPropsFromDefaults(PlotLayer* layer, LegendProps& props);
// The settings of the layer's block: the defaults when forced or never
// set; else, with a legend, what the legend shows (title and fonts from the
// layer's stored settings); else the stored settings. True.
bool GetLayerLegendSettings(PlotLayer* layer, LegendProps& props, bool forceDefaults);
// The covered layers that still belong to the document, are thematic and
// visible, with their settings; the index of layer among them (0 when it is
// not among them, -1 for none).
int CollectLegendLayers(CPlotDoc* doc, PlotLayer* layer, LegendSettingsArray& array);
// The layer covers the array's layers in order; each gets its settings
// (recorded). The index of layer in the array (-1 when missing).
int SaveLegendSettingsToLayers(PlotLayer* layer, const LegendSettingsArray& array);
// Builds the legend of the blocks and installs it as the layer's (in place
// of its old one, which stays the same object). Null on failure.
DL_Legend* BuildLegend(PlotLayer* layer, LegendSettingsArray& array, int primary, bool defaultSize,
                       bool atOrigin);
// Saves the settings and builds; with the primary's unlink bit the legend is
// dissolved into plain objects. False when the build failed.
bool ApplyLayerLegendSettings(PlotLayer* layer, LegendSettingsArray& array, bool defaultSize, bool atOrigin);
// Rebuilds the layer's legend in place (size kept); false only when the
// build failed.
bool UpdateLayerLegend(PlotLayer* layer);
// Rebuilds every legend of the document; false at the first failure.
bool RefreshDocumentLegends(CPlotDoc* doc);
// The layer's legend removed (recorded) and its reference cleared.
void RemoveLayerLegend(PlotLayer* layer);
// The items go to the end of the layer's list as plain objects.
void UnlinkLegendItems(CDisplayList* layerList, CDisplayList* items);

// A text item at (x, y) in the font with its alignment bits replaced
// (0 left, 1 centre, 2 right).
DL_Text* AddLegendText(CDisplayList* items, double x, double y, double angle, const char* text,
                       const FONTBUNDLE* font, WORD alignment);
// "Data column: " and the column's header text, or "Column " and its
// letters, from the caption the map types give.
std::string LegendCaptionText(const std::string& columnLabel);

// Installs the legend entries of the document and the map types (the
// refresh hooks and the legend object's own hooks).
void InstallLegendBuilding();
