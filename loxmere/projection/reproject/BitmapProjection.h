// Reprojection of image objects by resampling. A mesh of 101 rows x 201
// columns of points over the image goes through the conversion with the
// image's outline; the image is drawn off screen with OpenGL as a texture
// over the converted mesh, and the rendering replaces the image, its mask
// keeping only the pixels that received image content.
//
// The coordinate list holds two halves of equal length: the source page
// positions and the same positions converted (the conversion works on the
// second half in place). Within each half come the outline rings first
// (their lengths in the ring-length array), then the mesh points, row-major,
// row 0 along the top edge. A point that could not be converted is unset
// (x or y DBL_MAX); every pass skips unset points.
#pragma once

#include <vector>

#include "geom/Rect.h"
#include "win/types.h"

class CImaPolygon;
class DL_Bitmap;
class VKBitmap;

constexpr int kBitmapMeshColumns = 200;  // cells across
constexpr int kBitmapMeshRows = 100;     // cells down
constexpr int kBitmapMeshPoints = (kBitmapMeshColumns + 1) * (kBitmapMeshRows + 1);
// Each texture, single or tile, is this many pixels each way.
constexpr int kBitmapTextureSize = 1024;

// The texture passes of an image of the pixel size: one texture over the
// whole image when it is less than 1024 pixels each way, else tiles of at
// most 1024 pixels each way, each drawing its own cells of the mesh.
struct BitmapTilePlan {
  bool tiled = false;
  int across = 1, down = 1;                     // tiles
  int cellsAcross = kBitmapMeshColumns, cellsDown = kBitmapMeshRows;  // per tile
};
BitmapTilePlan PlanBitmapTiles(int pixelWidth, int pixelHeight);

// The cells (inclusive) of tile (column tx, row ty) of a plan: the last
// tile each way ends at column 199 and row 99. False for a tile that has
// no cells left.
struct BitmapTileCells {
  int firstColumn, lastColumn, firstRow, lastRow;
};
bool GetBitmapTileCells(const BitmapTilePlan& plan, int tx, int ty, BitmapTileCells* out);

// What the last rendering drew: its plan and the cells of each tile drawn
// (one entry for the single texture), in drawing order.
struct BitmapRenderRecord {
  BitmapTilePlan plan;
  std::vector<BitmapTileCells> tiles;
  int outlineRings = 0;  // outline polygons drawn
  int outputWidth = 0, outputHeight = 0;
};
const BitmapRenderRecord& GetLastBitmapRender();

// The linear mapping between an image's pixels (0, 0, pixel width, pixel
// height) and its page rectangle: the frame (useFrame) or the integer
// bounds. False for an empty image or a rectangle beyond the page limits.
struct BitmapMapMode {
  int width = 0, height = 0;
  GRECT page{0, 0, 0, 0};
  GPOINT ToPage(double px, double py) const
  {
    return GPOINT{page.left + px * (page.right - page.left) / width, page.top + py * (page.bottom - page.top) / height};
  }
};
bool SetupBitmapMapMode(const DL_Bitmap* bitmap, BitmapMapMode* mode, bool useFrame);

// Adds to the region one rectangle for every run of set pixels of a 1-bit
// mask within the pixel rectangle (runs that repeat on consecutive rows
// make one taller rectangle), through the map mode to page coordinates, or
// in pixels without one. With combine the region becomes the union: the
// mask's visible area.
void TraceMaskRegion(const VKBitmap& mask, const RECT& pixels, const BitmapMapMode* mode, CImaPolygon* region,
                     bool combine);

// Inserts points into every segment longer than the spacing, each at the
// spacing from the one before it along the segment; ring lengths follow.
void DensifyOutline(std::vector<GPOINT>* points, std::vector<int>* ringLengths, double spacing);

// The outline of an image for the extent of a reprojection, in page
// coordinates as placed: without a mask (or with forceFrame) one ring
// along the mesh rectangle at pixel spacing (2 x width + 2 x height
// points); with a mask the rings of its visible area, densified to about
// two pixels. Returns the number of points.
int GetBitmapOutline(const DL_Bitmap* bitmap, bool forceFrame, std::vector<GPOINT>* points,
                     std::vector<int>* ringLengths);

// Clips the mesh (20301 points, row-major, any one coordinate space shared
// with the region) to the region in 50 blocks of 20 x 20 cells: a block
// wholly inside is left, one wholly outside loses every point, any other
// loses the points outside the region's part over the block. With
// boundary cells, every cell left with one to three lost corners adds its
// part of the region (as placed before the clip) to the boundary region.
bool ClipGridToOutline(const CImaPolygon& region, GPOINT* mesh, int count, bool withBoundaryCells,
                       CImaPolygon* boundary);

// The coordinate list of an image object (both halves, the second a copy
// of the first); ringLengths gets the outline's ring lengths, *meshCount
// 20301. The mesh lies over the frame for a turned image (every point then
// taken through the object's transform and the document's drawing
// matrix), else over the integer bounds. Empty when the image cannot be
// laid out (no pixels, a frame beyond the page limits). With a mask the
// mesh is clipped to the mask's visible area and the outline rings are the
// parts of that area over the cells the clip cut.
std::vector<GPOINT> GatherBitmapCoordinates(const DL_Bitmap* bitmap, std::vector<int>* ringLengths,
                                            int* meshCount);

// Renders the image over the converted coordinate list and rebuilds the
// object from the rendering: new image (8 bits of the 236 application
// colours when the old one had 8 bits or fewer), new mask from the
// rendering's coverage, frame the converted extent, identity transform,
// each recorded for undo. Results: 1 done; 0 every converted point unset
// (nothing to show); 2 the rendering could not be made, the object left
// exactly as it was.
int RenderBitmapProjection(DL_Bitmap* bitmap, const std::vector<GPOINT>& coordinates,
                           const std::vector<int>& ringLengths, int meshCount);
