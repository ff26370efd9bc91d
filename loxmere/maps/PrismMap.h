// The prism map (map type 1086, record PrismMapData): every boundary object
// of a layer extruded upward by the height of its value of one variable,
// rendered in three dimensions with OpenGL into an off-screen picture that
// is placed on the page. Heights are computed on the user-interface
// thread into the objects' value slots; drawing threads render from a
// snapshot taken under the records' lock and keep the picture in a cache
// of the layer, which printing and export blit without rendering.
#pragma once

#include <cstdint>
#include <vector>

#include "VoDivUze3/Attrib.h"

#include "geom/Rect.h"
#include "win/types.h"

class CProgressGDC;
class DisplayObject;
class PlotLayer;
class PrismMapData;
struct InsetRecord;
struct LegendLayout;

// ---- Textures -----------------------------------------------------------------

// The bits of the texture's flags.
enum : int {
  PRISM_TEXTURE_APPLY = 0x1,     // object colours are textured
  PRISM_TEXTURE_BLEND = 0x2,     // the texture modulates the colour (else decal)
  PRISM_TEXTURE_PATTERN = 0x4,   // the fill pattern is the texture (else the bitmap)
  PRISM_TEXTURE_TOP_ONLY = 0x8,  // walls are not textured
};
// The image file read (through the program's image filters) into the
// record's texture bitmap; false, with the bitmap as it was, when the file
// gives no image.
bool LoadPrismTextureBitmap(PrismMapData* record, const char* path);
// The prisms are textured: object colours with the texture applied and a
// source (a fill pattern other than hollow, or a bitmap).
bool PrismTextureApplies(const PrismMapData& record);

// ---- Heights ------------------------------------------------------------------

// The height in page units of a value, or false when the value makes no
// prism (outside the user limits). shortest and tallest are page units.
bool PrismHeightOfValue(const PrismMapData& record, double value, int shortest, int tallest, int* height);
// The statistics options of the height variable: areas, curves and points,
// global data, user limits and absolute values as the record says.
struct StatisticsOptions;
StatisticsOptions PrismHeightOptions(const PrismMapData& record);
// The heights of the layer's boundary objects into their value slots
// (DBL_MAX: no prism), their bounds back to their own geometry, prismBounds
// widened by one screen pixel, prismCount and sceneHeight. Interface
// thread. updateFlags bit 1 the label points, bit 2 the vertex bounds, bit
// 4 the measures (DisplayObject::UpdateBounds).
void ComputePrismHeights(PlotLayer* layer, PrismMapData* record, bool repair, int updateFlags);

// ---- Entries of the map-type dispatch --------------------------------------------

bool EditPrismMap(bool load, PlotLayer* layer, const char* dataPath);
bool DrawPrismMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                  const InsetRecord* inset);
bool UpdatePrismMap(PlotLayer* layer, const void* changedRange);
// The refresh entry: recompute the statistics when asked, repair rings.
bool UpdatePrismLayer(PlotLayer* layer, bool recompute, bool repair);
bool RebuildPrismMap(PlotLayer* layer, PrismMapData* record, bool recompute, bool repair);
// The picture must be rendered again (needsRebuild set, the cache dropped).
void MarkPrismForRender(PlotLayer* layer);
// The page rectangle the prisms draw in: the picture's rectangle once
// rendered, else prismBounds; false for a layer without a prism record.
bool GetPrismThematicExtent(const PlotLayer* layer, RECT* out);

// The base-map switch of a prism layer with KeepPrism: the cached picture
// becomes a bitmap object at the picture's rectangle (with its coverage as
// transparency; first in the list with PrismBehindBaseMap) and every
// prism object's outline moves to where its top is seen in it. Inside the
// caller's undo step; false without a picture.
bool ConvertPrismMapToBitmap(PlotLayer* layer);

// The interactive branch of EditPrismMap (the sheet's road installs it).
void SetPrismMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath));
void RegisterPrismMap();

// ---- The picture cache ------------------------------------------------------------

struct PrismPictureInfo {
  int width = 0, height = 0;   // pixels; 0 without a picture
  GRECT imageRect = {0, 0, 0, 0};
  bool hasMask = false;
  double modelView[16] = {};
  double projection[16] = {};
  int viewport[4] = {};        // the viewport used to render
};
// What the layer's cached picture is; false when it has none.
bool GetPrismPictureInfo(const PlotLayer* layer, PrismPictureInfo* out);
// A copy of the cached picture's packed 24-bit DIB and mask (empty when
// none).
bool CopyPrismPicture(const PlotLayer* layer, std::vector<BYTE>* image, std::vector<BYTE>* mask);
// Renders done since the program started (all layers).
std::uint64_t GetPrismRenderCount();
// Writes the picture bounds and centroids of the last render into the
// layer's objects, so that selection and ID labels follow the 3D view.
// Interface thread; draws on that thread do it themselves. False when
// there was nothing new to apply.
bool ApplyPrismPictureBounds(PlotLayer* layer);
// Drops the layer's cached picture (the next screen draw renders).
void FreePrismImageCache(const PlotLayer* layer);

// ---- Projection helpers -----------------------------------------------------------

// Window point (pixels, y up) of a page point at a height through the
// matrices and viewport of a render.
bool ProjectPrismPoint(const PrismPictureInfo& info, double x, double y, double z, double* wx, double* wy);
// A window pixel to the page: x + left of the picture, bottom - y, scaled
// by the picture's page size over its pixel size.
GPOINT PrismImagePointToPage(const PrismPictureInfo& info, double wx, double wy);
