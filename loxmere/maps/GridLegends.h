// The legends of the contour and gradient maps: one sample box and value
// per level (per spectrum step), in columns, with the variable's caption.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"

class PlotLayer;
struct LegendLayout;
class GradientMapData;
namespace grd {
class CGrid;
}

// Levels of the contour map in legend order (ascending with LEG_ASCEND),
// then "Blank" when a blanked region has a real outline.
bool BuildContourMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
// The gradient map's steps (GradientLegendValues) coloured by the spectrum,
// then "Undefined" (method 12: "Undefined/border") in the border colour
// when blanked nodes or nodes outside the colour range exist.
bool BuildGradientMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);

// Whether a node of rows 0..R-2 and columns 0..K-2 lies below a - 1e-6 or
// above b + 1e-6.
bool GridHasNodesOutside(const grd::CGrid& grid, double a, double b);
