// Bitmaps made or changed through the outlines of a layer's objects:
// cropping a selected bitmap object to the other selected objects (what
// lies outside them becomes transparent). A single rectangle over an
// unrotated bitmap trims it; any other outline renders the bitmap through
// the outlines off screen with OpenGL and rebuilds it from the picture.
#pragma once

#include <vector>

#include "geom/Rect.h"
#include "win/types.h"

class CDisplayList;
class CGLDib;
class CProgressGDC;
class DL_Bitmap;
class DisplayObject;
class PlotLayer;

// The rows top..bottom and columns left..right (inclusive, top-down pixel
// rows of the image) of a packed bitmap of 1, 4, 8, 16, 24 or 32 bits as a
// new packed bitmap with the same colour table. The rectangle is clipped to
// the image; empty when nothing remains or the bitmap cannot be read.
std::vector<BYTE> TrimPackedDib(const BYTE* packed, size_t bytes, RECT pixels);

// The outline of an object as drawing it gives it (areas, points, texts,
// rectangles, ellipses ...): rings of page points; empty for no outline.
struct OutlineRings {
  std::vector<GPOINT> points;
  std::vector<int> counts;
};
OutlineRings GetObjectOutline(DisplayObject* object);

// Whether an object can serve as a crop outline: areas, points, texts, the
// five solid shapes and the two ID label kinds.
bool IsOutlineKind(int kind);

// Crops the layer's one selected bitmap to its other selected outline
// objects, in one undo step "Edit Bitmap"; the outlines are deleted after
// it when asked. Nothing happens (false) unless more than one object is
// selected, one of them an outline and exactly one a bitmap. Outlines that
// miss the bitmap give message 5135.
bool CropBitmapToOutlines(PlotLayer* layer, bool removeOutlines);
// The plain trim: the bitmap keeps the pixels inside the rectangle (page
// units), with its mask trimmed the same way.
bool TrimBitmapToRect(const GRECT& rect, PlotLayer* layer, DL_Bitmap* bitmap, bool removeOutlines);

// The "Crop Bitmap" dialog (598): whether the cropping objects are removed
// afterwards (check box 100).
// Command 1141 "Cr&op Bitmap...": enabled for an unlocked layer that is no
// prism or cartogram map, with at least two objects selected of which
// exactly one is an image. The dialog's check box shows the run's last
// choice (checked at first); OK crops.
bool CanCropBitmap();
bool RunCropBitmapCommand();

// ---- Blended boundary bitmaps -------------------------------------------------------

class VKBitmap;

// One bitmap object of width x height pixels over the extent of the
// layer's visible boundary objects: every area and point filled with the
// texture source (source 0: the bitmap, covering the extent with its aspect
// kept; source 1: a picture of the layer's selected objects), tinted by its
// own fill colour, under the edges of all boundary objects, each edge
// hidden where later filled objects cover it (hollow fills hide nothing).
// Rendered in tiles of at most 1024 x 1024 texture pixels with a 3-pixel
// overlap; the picture's coverage is the bitmap's transparency. With
// source 1 and removeSelected the selected objects are deleted first. Null
// (layer unchanged) for an empty extent or a failed render. Inside the
// caller's undo step. bits 8 gives a 256-colour picture (the application
// palette, each pixel its nearest entry); any other value true colours.
DL_Bitmap* MakeBlendedBoundaryBitmap(PlotLayer* layer, int source, const VKBitmap* bitmap, bool removeSelected,
                                     const int size[2], int bits = 24);
// The off-screen picture of the layer's extent: the extent of the visible
// boundary objects (their rings repaired; false when empty) seen from
// straight above fills the picture of size pixels (a size with a side of 0
// or less: the bitmap's, else 1000 across, the height following the
// extent's; reduced to the largest viewport), laid out on the page as
// picture; extent is the layer's extent widened by one device pixel of the
// context, tile the texture tile (1024 x 1024). The GL context of dib is
// current afterwards, lit for textured renders.
bool SetupGLForLayerExtent(CProgressGDC* dc, CDisplayList* list, const VKBitmap* bitmap, int size[2], CGLDib* dib,
                           GRECT* picture, RECT* extent, int tile[2], bool lighting);
// The rendered picture of dib as a bitmap object at the picture rectangle
// (undoable), its coverage the transparency, in bits per pixel (8: the
// application palette's nearest entries, at most 236 colours); the
// picture's device context and section are released. Null when the
// picture cannot be read or converted.
DL_Bitmap* CreateBitmapObjectFromGLImage(CProgressGDC* dc, CDisplayList* list, int bits, const int size[2], CGLDib* dib,
                                         const GRECT& picture);
// The tiles the last blend was rendered in (columns, rows).
void GetLastBlendTiles(int* columns, int* rows);

// Command 1140 "Ble&nded Boundary Bitmap...": dialog 597 "Create Blended
// Boundary Bitmap" (source, removal, size, colour depth), then the bitmap
// in one undo step "Creation". Sizes and depth are kept for the run.
bool CanMakeBlendedBoundaryBitmap();
bool RunBlendedBoundaryBitmapCommand();
