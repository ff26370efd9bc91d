// A layer's legend settings as its legend object shows them.
#pragma once

class DL_Legend;
class PlotLayer;
struct LegendProps;

// The title (when the legend has one), the flags, number format and counts
// of the legend, the background and line of its frame and the font of its
// first text (the document's current ones when it has no frame or text).
void GetLegendPropsFromLegend(PlotLayer* layer, DL_Legend* legend, LegendProps& props);
