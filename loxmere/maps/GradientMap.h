// The gradient map's picture: a grid painted as smoothly shaded cells, each
// node in its spectrum colour (blanked nodes and values outside the colour
// range in the border colour). The picture is made once per change on the
// user-interface thread; drawing passes only copy its pixels.
#pragma once

#include <memory>
#include <vector>

#include "geom/Rect.h"
#include "vazudur2/Gdi.h"
#include "win/types.h"

class ColorMap;
class CProgressGDC;
class GradientMapData;
class PlotLayer;
struct InsetRecord;
namespace grd {
class CGrid;
}

// A finished picture: width x height pixels covering extent (map
// coordinates, left/bottom the minimum), kept as a packed 24-bit DIB
// (header, then blue, green, red per pixel, the bottom row first, rows
// padded to 4 bytes) for blitting.
struct GradientImage {
  int width = 0;
  int height = 0;
  size_t dibSize = 0;
  std::unique_ptr<unsigned char[]> dib;
  GRECT extent{0, 0, 0, 0};
  // With "Limit image to areas": a 1-bit DIB of the same size (header, the
  // colours black and white, then the rows bottom first) whose white pixels
  // lie in the areas; the picture is drawn through it. Empty otherwise.
  std::vector<unsigned char> mask;
  size_t RowBytes() const { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }
  const unsigned char* Bits() const { return dib.get() + sizeof(BITMAPINFOHEADER); }
  // The colour of pixel (x, y), y from the bottom row.
  COLORREF Pixel(int x, int y) const
  {
    const unsigned char* p = Bits() + static_cast<size_t>(y) * RowBytes() + 3 * static_cast<size_t>(x);
    return RGB(p[2], p[1], p[0]);
  }
};

// The colour of a node value: the border colour for a blanked node or a
// value below the spectrum's data minimum - 1e-6 or above its maximum +
// 1e-6, else the spectrum's colour at the value (position 0 when the range
// is a single value).
COLORREF GradientNodeColor(const ColorMap& colors, double z, double blankValue, COLORREF border);

// Renders the grid's cells through the off-screen OpenGL target into a
// picture of width x height pixels whose pixel centres at the corners lie
// on the grid's corner nodes. Sides are capped at 4096 pixels (the other
// side follows in proportion). Null when the grid has fewer than 2 x 2 nodes.
std::shared_ptr<GradientImage> RenderGradientGridImage(const grd::CGrid& grid, const ColorMap& colors,
                                                       COLORREF border, int width, int height);

// A triangle of method 12 with the colours of its three corners.
struct GradientTriangle {
  GPOINT corners[3];
  COLORREF colors[3];
};

// Renders triangles, each shaded between its corners' colours, into a
// picture of extent (pixel centres at its corners, the rest in the border
// colour); capped as above. Null for an empty extent.
std::shared_ptr<GradientImage> RenderGradientTriangleImage(const std::vector<GradientTriangle>& triangles,
                                                           COLORREF border, const GRECT& extent, int width, int height);

// "Limit image to areas": the picture's mask made from the areas of the
// layer (of every layer of its document with allLayers) that are not
// hidden, a pixel within an area when its centre lies inside the area's
// rings as drawn (even-odd: holes stay out). Made under the gauge
// "Rendering interpolations...", stepped per area (per layer with
// allLayers). False when Esc ended it, the picture unchanged; without any
// area the picture keeps no mask and is drawn whole.
bool LimitGradientPictureToAreas(PlotLayer* layer, bool allLayers, GradientImage* picture);

// The values of the legend's n entries between the colour range's ends:
// step (cMax - cMin) / (n - 1), made whole (ends rounded inwards) when it is
// above 10 and not whole; the last entry shows the range's end exactly.
// Ascending, or descending without ascending. One entry: the minimum.
std::vector<double> GradientLegendValues(double cMin, double cMax, int n, bool ascending);

// The pixels of the longer side of a width x height extent (map units) in
// the document's map views: the largest over its views, at most 4096; the
// fallback without a view.
int GradientPictureSide(PlotLayer* layer, double width, double height, int fallback);

// Builds the gradient map of the layer on the user-interface thread: grids
// the values (anew when gridAnew or as the gridding block asks), lets the
// spectrum's range follow the colour method (1 the grid's Z limits), and
// renders the picture, the longer side of the grid's extent at longSide
// pixels, or (longSide 0) at the size the extent has in the document's
// views (1024 without one), at most 4096. Method 12 triangulates the
// objects instead of gridding them and shades each triangle between its
// corners' colours. A failure keeps the previous picture and returns false.
bool BuildGradientMap(GradientMapData* record, PlotLayer* layer, bool gridAnew, int longSide = 0);

// The device shows the picture's extent at more pixels than the picture
// has (one picture pixel spreads over several device pixels).
bool GradientPictureMagnified(CProgressGDC* dc, const GradientImage& picture);

// Blits a stored picture over its extent (never renders), through its
// mask when it has one and throughMask.
void DrawGradientPicture(CProgressGDC* dc, const GradientImage& picture, bool throughMask = true);

// Draws the layer: objects other than boundaries and texts, the stored
// picture (never rendered here), then the boundary objects and texts (areas
// without their fill with display flag 0x10). False when stopped.
bool DrawGradientMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                     const InsetRecord* inset);

// The gradient map's dispatch entries (draw, load, data update).
void RegisterGradientMap();
