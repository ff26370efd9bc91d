// The off-screen OpenGL services shared by every 3D or textured picture of
// the program (prism maps, blended boundary bitmaps, cropped bitmaps,
// gradient maps, projected bitmaps): the layout that decides how many
// pixels a picture gets and where it lands on the page, the OpenGL limits,
// colour conversion, textures, lighting for textured renders, the GLU
// tessellator callbacks, flat polygon tessellation and drawing a cached
// picture. Callers rely on the exact OpenGL state each function leaves.
#pragma once

#include "geom/Rect.h"
#include "opengl/Wgl.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "win/win.h"

class CDisplayList;
class CGDC;
class CProgressGDC;

// Texture frame: for a vertex (x, y), s = (x - x0) / width and
// t = |y - y0| / height.
struct GLTextureFrame {
  double x0 = 0, y0 = 0, width = 1, height = 1;
  int enabled = 0;
};

// COLORREF (0x00BBGGRR) to OpenGL's R, G, B, A with A = 1.
void ColorToGLFloats(COLORREF color, float out[4]);

// The OpenGL limits, read once a process from a 1 x 1 24-bit context and
// capped by "MaxViewportSize" (16384) and "MaxTextureSize" (1024) of the
// "Settings" section. The rendering context current on the calling thread
// is current again afterwards.
void QueryGLLimits();
const int* GetGLMaxViewport();
int GetGLMaxTextureSize();

// The power of two nearest n (ties go up; never below 2).
int NearestPowerOfTwo(int n);

// Texture size for a rectangle of the page: the larger side of (width,
// height), or of the rectangle's device-pixel size on a context with
// pixels, becomes the nearest power of two and the other side follows the
// rectangle's aspect; without device measuring, a side that came out below
// the given one is doubled once. Sides are capped by the largest texture.
void ComputeTextureSize(int size[2], const GRECT* rect, int width, int height,
                        CProgressGDC* dc, bool ignoreDevice);

// The frame of a page rectangle (top above bottom on the page, so t runs
// from 0 at the bottom to 1 at the top). With widen, the rectangle grows by
// one device pixel of widenDc on the left and at the bottom; without such
// a context it is taken as it is.
GLTextureFrame ComputeTextureFrame(double left, double top, double right, double bottom,
                                   bool enabled, GLTextureFrame* out, bool widen,
                                   const CGDC* widenDc = nullptr);

// Loads packed RGB pixels (3 bytes a pixel, rows without gaps) as the 2D
// texture, clamped, linear, modulated by the fragment colour with blend or
// replacing it (decal) without; enables texturing. False without pixels.
bool SetupGLTexture(const int size[2], const BYTE* rgb, bool blend);
void DisableGLTexture();
// The same texture state without loading pixels; texturing is disabled
// again when the scope ends.
class GLTextureScope {
 public:
  GLTextureScope(bool blend, bool nearest);
  ~GLTextureScope();
  GLTextureScope(const GLTextureScope&) = delete;
  GLTextureScope& operator=(const GLTextureScope&) = delete;
};

// GLU tessellator callbacks (register them with the *_DATA kinds; the
// polygon data is the GLTextureFrame*, or null for no texture).
void APIENTRY TessBeginCallback(GLenum type, void* polygonData);
void APIENTRY TessVertexCallback(void* vertex, void* frame);
// The vertex is three coordinates followed by three colour components.
void APIENTRY TessColorVertexCallback(void* vertex, void* frame);
// A crossing takes the data of the first vertex; no vertex is made.
void APIENTRY TessCombineCallback(GLdouble coords[3], void* vertexData[4], GLfloat weights[4],
                                  void** outData, void* polygonData);
void APIENTRY TessEndCallback();
// Reports 5134 and lets the render go on.
void APIENTRY TessErrorCallback(GLenum error);
// Registers the callbacks above (the colour vertex one when withColor).
void RegisterTessCallbacks(GLUtesselator* tess, bool withColor);

// Tessellates a polygon at z = 0: each ring (the whole point list when
// ringCounts is null) is one contour, fed from its next-to-last point back
// to its first. Rings are taken from ringCounts until count points are
// used. False (after message 5001) when memory runs out.
bool TessellatePolygonFlat(void* polygonData, const GPOINT* points, int count,
                           const int* ringCounts, GLUtesselator* tess);
// The same without the glFlush, for callers that tessellate many polygons
// into one picture and finish it once (the flush copies the whole picture
// into its bitmap section).
bool TessellatePolygonBatch(void* polygonData, const GPOINT* points, int count,
                            const int* ringCounts, GLUtesselator* tess);

// Pushes the context's transformation and sets it to the translation
// (-left, -top).
void SetImageOriginTransform(const GRECT* rect, CGDC* dc);

// Draws a packed DIB (and its one-bit mask: pixels where the mask is 0 are
// left untouched) into the page rectangle.
bool BlitCachedImage(CProgressGDC* dc, const GRECT* pageRect, const BITMAPINFOHEADER* image,
                     const BITMAPINFOHEADER* mask);

// The layout of a picture. extent is the normalised view extent (top its
// largest y), pageRect the page rectangle of the scene box (top above
// bottom), scale the view scale. bitmapSize, when given, is the size of the
// bitmap the picture is made for. size is used when both sides are above
// 0, else computed; the viewports are x, y, width, height. False (nothing
// written) when the picture would shrink to a single pixel.
bool ComputeGLImageLayout(CProgressGDC* dc, const GRECT* pageRect, const GRECT* extent,
                          double scale, const SIZE* bitmapSize, const GRECT* sourceRect,
                          bool useSource, bool bitmapSizing, int size[2], int viewport[4],
                          int usedViewport[4], GRECT* picture);

// Lighting for textured renders with the light at the elevation (degrees).
void SetupGLLighting(double elevation, bool lighting);

// Draws the objects of a texture's source on the context it is given, in
// page units (the layer's selected objects that meet the area, without
// legends, scales and ID labels); false when drawing failed.
using GLSourceDrawer = bool (*)(CProgressGDC* dc, const GRECT* area, void* argument);

// Renders a texture's source into a white 24-bit picture of size[0] x
// size[1] pixels showing the area (page units) and loads it as the 2D
// texture (level 0, 3 components, BGR, rows as the picture keeps them,
// bottom first). Source 1: drawSource draws the objects; otherwise the
// packed DIB `bitmap` (header, colour table, pixels) is drawn into the
// placement rectangle, with keepAspect scaled by the larger of the
// placement's height over the image's and its width over the image's from
// the placement's top-left, under the transformation when given. A bitmap
// that cannot be read, or a failed drawing, gives false; without source 1
// and without a bitmap nothing is done and the answer is true. The
// context's progress callback is polled by the picture's context.
bool RenderSourceToTexture(GLSourceDrawer drawSource, void* argument, int source,
                           const GRECT* area, const GRECT* placement,
                           const BITMAPINFOHEADER* bitmap, const IMAXFORM* transform,
                           bool keepAspect, CProgressGDC* dc, const int size[2]);

// The selected objects of a layer's list that can serve as outlines: areas,
// points, texts, the five solid shapes and the two ID label kinds.
int CountSelectedOutlineObjects(CDisplayList* list);

// Reading an image file into a bitmap: the import road of the program
// installs the loader (the image filters read the file into a fresh object
// list; the first object, when it is a bitmap, gives the image). Without a
// loader no file can be read.
class VKBitmap;
using BitmapFileLoader = bool (*)(const char* path, VKBitmap* out);
BitmapFileLoader SetBitmapFileLoader(BitmapFileLoader loader);
// The file's image replaces *bitmap (any bitmap held is deleted; a new one
// is made); false, with *bitmap left as it was, when the file gives no
// bitmap. Undo recording is suspended while the file is read.
bool LoadBitmapFile(const char* path, VKBitmap** bitmap);
