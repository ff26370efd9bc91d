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

class DL_Bitmap;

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

// The coordinate list of an image object (both halves, the second a copy
// of the first); ringLengths gets the outline's ring lengths, *meshCount
// 20301. The mesh lies over the frame for a turned image (every point then
// taken through the object's transform and the document's drawing
// matrix), else over the integer bounds. Empty when the image cannot be
// laid out (no pixels, a frame beyond the page limits).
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
