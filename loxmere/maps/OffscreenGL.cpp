/*
 * Turns page rectangles into pixel sizes, viewports and textures, and feeds polygons through the
 * GLU tessellator into the current OpenGL context. The device limits are read once under a flag;
 * they cap texture sizes, and they cap the layout when it sizes for a bitmap. A texture frame
 * travels to the vertex callbacks as polygon data, so it must live until the tessellation ends. A
 * texture's source is first drawn into a bitmap of its own and then loaded, while the texture and
 * lighting functions leave their state set for the drawing that follows.
 */
#include "maps/OffscreenGL.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

#include "base/Undo.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "vazudur2/Gdc.h"
#include "view/DrawingContexts.h"
#include "vazudur2/VKBitmap.h"
#include "view/GLDib.h"

namespace {

[[noreturn]] void InternalErrorHere(const char* file, int line)
{
  g_errFile = file;
  g_errLine = line;
  ThrowError(-1);
}
// A macro, so that the file and line recorded are those of the failed check and not of the helper.
#define GL_INTERNAL_ERROR() InternalErrorHere(__FILE__, __LINE__)

// Half away from zero, saturated to the coordinate range.
int RoundToCoord(double v)
{
  // Converting NaN or an out-of-range double to int is undefined, so both are settled before the
  // cast. 2.5 gives 3, and -2.5 gives ceil(-3.0) = -3.
  if (std::isnan(v)) return 0;
  double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

std::once_flag g_limitsOnce;
int g_maxViewport[2] = {0, 0};
int g_maxTextureSize = 0;

// Must run before glVertex, which takes the current texture coordinate with it. With x0 = 10 and
// width = 20, a vertex at x = 15 gets s = 0.25. A null or disabled frame leaves the current
// coordinate alone.
void ApplyTexCoord(const double* v, const GLTextureFrame* frame)
{
  if (frame && frame->enabled)
    glTexCoord2d((v[0] - frame->x0) / frame->width, std::fabs(v[1] - frame->y0) / frame->height);
}

void TransformPoint(const IMAXFORM& xf, double x, double y, double* ox, double* oy)
{
  *ox = xf.m11 * x + xf.m21 * y + xf.dx;
  *oy = xf.m12 * x + xf.m22 * y + xf.dy;
}

}  // namespace

void ColorToGLFloats(COLORREF c, float out[4])
{
  out[0] = static_cast<float>((c & 0xFF) / 255.0);
  out[1] = static_cast<float>(((c >> 8) & 0xFF) / 255.0);
  out[2] = static_cast<float>(((c >> 16) & 0xFF) / 255.0);
  out[3] = 1.0f;
}

void QueryGLLimits()
{
  // If the lambda throws, call_once leaves the flag unset, and the next caller tries the query
  // again.
  std::call_once(g_limitsOnce, [] {
    HGLRC oldContext = wglGetCurrentContext();
    HDC oldDC = wglGetCurrentDC();
    GLint dims[2] = {0, 0};
    GLint tex = 0;
    {
      // The inner block destroys the temporary picture before the caller's context is made current
      // again. The checks that can throw on the values come after that, so a bad limit does not
      // cost the caller its context.
      CGLDib dib;
      dib.Create(1, 1, 24, 0);
      glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
    }
    if (oldContext) wglMakeCurrent(oldDC, oldContext);
    if (dims[0] < 1 || dims[1] < 1) GL_INTERNAL_ERROR();
    int capView = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "MaxViewportSize", 16384));
    // A setting of zero or less switches the cap off, leaving the device's own limit.
    g_maxViewport[0] = capView > 0 ? std::min<int>(dims[0], capView) : dims[0];
    g_maxViewport[1] = capView > 0 ? std::min<int>(dims[1], capView) : dims[1];
    if (tex < 1) GL_INTERNAL_ERROR();
    int capTex = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "MaxTextureSize", 1024));
    g_maxTextureSize = capTex > 0 ? std::min<int>(tex, capTex) : tex;
  });
  if (g_maxViewport[0] < 1 || g_maxTextureSize < 1) GL_INTERNAL_ERROR();
}

const int* GetGLMaxViewport()
{
  QueryGLLimits();
  return g_maxViewport;
}

int GetGLMaxTextureSize()
{
  QueryGLLimits();
  return g_maxTextureSize;
}

int NearestPowerOfTwo(int n)
{
  // b ends as the first power of two from 4 up that is not below n, or 2^30 at most, since the
  // loop stops before doubling could overflow. The strict comparison sends ties up: 5 gives 4,
  // while 6 lies 2 from both 4 and 8 and gives 8.
  int b = 4;
  while (b < n && b <= INT_MAX / 2) b *= 2;
  return (n - b / 2 < b - n) ? b / 2 : b;
}

void ComputeTextureSize(int size[2], const GRECT* rect, int width, int height, CProgressGDC* dc,
                        bool ignoreDevice)
{
  double rw = std::fabs(rect->right - rect->left);
  double rh = std::fabs(rect->bottom - rect->top);
  double a = width, b = height;
  bool measured = false;
  // On a context with device pixels the measured size replaces width and height altogether, and
  // the doubling below is skipped.
  if (!ignoreDevice && dc && dc->GetOutputCaps(IMA_CAP_DEVICE_PIXELS) != 0) {
    IMAPOINT pts[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    dc->LPtoDP(pts, 2);
    a = std::fabs(pts[1].x - pts[0].x);
    b = std::fabs(pts[1].y - pts[0].y);
    measured = true;
  }
  double m = std::max(a, b);
  // A rectangle of no width and no height has no aspect to follow.
  if (!(rw > 0) && !(rh > 0)) GL_INTERNAL_ERROR();
  int mi = RoundToCoord(m);
  // For a 300 x 100 rectangle and a given size of 500 x 200, m is 500: the first side becomes 512,
  // the second follows the aspect to 167 and becomes 128. As 128 is below 200 it is doubled,
  // giving 512 x 256.
  if (rw > rh) {
    size[0] = NearestPowerOfTwo(mi);
    size[1] = NearestPowerOfTwo(RoundToCoord(rh * m / rw));
  } else {
    size[1] = NearestPowerOfTwo(mi);
    size[0] = NearestPowerOfTwo(RoundToCoord(rw * m / rh));
  }
  if (!measured) {
    if (size[0] < width) size[0] *= 2;
    if (size[1] < height) size[1] *= 2;
  }
  int maxTex = GetGLMaxTextureSize();
  // The cap comes after the doubling, so that a doubled side cannot exceed the limit.
  size[0] = std::min(size[0], maxTex);
  size[1] = std::min(size[1], maxTex);
  if (size[0] <= 0 || size[1] <= 0) GL_INTERNAL_ERROR();
}

GLTextureFrame ComputeTextureFrame(double left, double top, double right, double bottom,
                                   bool enabled, GLTextureFrame* out, bool widen,
                                   const CGDC* widenDc)
{
  // The step of one pixel is taken in device units and converted back, so its page size follows
  // the context's current mapping. Right and top keep the values passed in.
  if (widen && widenDc) {
    IMAPOINT pts[2] = {{left, top}, {right, bottom}};
    widenDc->LPtoDP(pts, 2);
    pts[0].x -= 1;
    pts[1].y += 1;
    widenDc->DPtoLP(pts, 2);
    left = pts[0].x;
    bottom = pts[1].y;
  }
  GLTextureFrame f;
  f.x0 = left;
  // Measuring from the bottom makes t grow upwards although page y grows downwards: with top 100
  // and bottom 300, a vertex at y = 250 gets 50 / 200 = 0.25.
  f.y0 = bottom;
  f.width = right - left;
  f.height = bottom - top;
  f.enabled = enabled ? 1 : 0;
  if (out) *out = f;
  return f;
}

namespace {
void SetTextureState(bool blend, bool nearest)
{
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  // The filter must be one without mipmaps: just level 0 is loaded, and with OpenGL's default
  // minifying filter such a texture would be incomplete and not applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, blend ? GL_MODULATE : GL_DECAL);
  glEnable(GL_TEXTURE_2D);
}
}  // namespace

bool SetupGLTexture(const int size[2], const BYTE* rgb, bool blend)
{
  if (!rgb) return false;
  SetTextureState(blend, false);
  // OpenGL reads the rows with the current unpack alignment. Rows without gaps need it at 1, as
  // SetupGLLighting leaves it, unless their byte length is a multiple of 4.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, size[0], size[1], 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return true;
}

void DisableGLTexture() { glDisable(GL_TEXTURE_2D); }

GLTextureScope::GLTextureScope(bool blend, bool nearest) { SetTextureState(blend, nearest); }

// Texturing is switched off, not put back to its earlier state, so a scope inside another would
// end texturing for the outer one too.
GLTextureScope::~GLTextureScope() { glDisable(GL_TEXTURE_2D); }

void APIENTRY TessBeginCallback(GLenum type, void*) { glBegin(type); }

void APIENTRY TessVertexCallback(void* vertex, void* frame)
{
  const auto* v = static_cast<const double*>(vertex);
  ApplyTexCoord(v, static_cast<const GLTextureFrame*>(frame));
  glVertex3dv(v);
}

void APIENTRY TessColorVertexCallback(void* vertex, void* frame)
{
  const auto* v = static_cast<const double*>(vertex);
  // Reads six doubles a vertex. TessellatePolygonBatch supplies three, so it needs a tessellator
  // registered without colour.
  glColor3dv(v + 3);
  ApplyTexCoord(v, static_cast<const GLTextureFrame*>(frame));
  glVertex3dv(v);
}

// The vertex callbacks take the position from this data, so a crossing is drawn at the first
// vertex's place and not at the computed intersection.
void APIENTRY TessCombineCallback(GLdouble[3], void* vertexData[4], GLfloat[4], void** outData,
                                  void*)
{
  *outData = vertexData[0];
}

void APIENTRY TessEndCallback() { glEnd(); }

void APIENTRY TessErrorCallback(GLenum error)
{
  std::string text = "Tessellation error: ";
  if (const GLubyte* s = gluErrorString(error)) text += reinterpret_cast<const char*>(s);
  SET_ERRLOC();
  ReportError(5134, text.c_str());
}

// The DATA kinds hand the polygon data to the callback as its last argument, which is how the
// frame reaches the vertex callbacks. End and error use the plain kinds and take none; a
// callback's signature must match its kind, as the casts hide a mismatch from the compiler.
void RegisterTessCallbacks(GLUtesselator* tess, bool withColor)
{
  using Fn = void(APIENTRY*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&TessBeginCallback));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA,
                  reinterpret_cast<Fn>(withColor ? &TessColorVertexCallback : &TessVertexCallback));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&TessCombineCallback));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Fn>(&TessEndCallback));
  gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Fn>(&TessErrorCallback));
}

bool TessellatePolygonFlat(void* polygonData, const GPOINT* points, int count,
                           const int* ringCounts, GLUtesselator* tess)
{
  const bool ok = TessellatePolygonBatch(polygonData, points, count, ringCounts, tess);
  if (ok && count > 0 && points && tess) glFlush();
  return ok;
}

bool TessellatePolygonBatch(void* polygonData, const GPOINT* points, int count,
                            const int* ringCounts, GLUtesselator* tess)
{
  // Nothing to draw counts as success.
  if (count <= 0 || !points || !tess) return true;
  std::vector<double> coords;
  try {
    // The full size is set up front because GLU keeps the vertex pointers until gluTessEndPolygon;
    // a vector growing during the loop could move the coordinates from under them.
    coords.resize(static_cast<size_t>(count) * 3);
  } catch (const std::bad_alloc&) {
    SET_ERRLOC();
    ReportError(5001);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    coords[3 * i] = points[i].x;
    coords[3 * i + 1] = points[i].y;
    coords[3 * i + 2] = 0;
  }
  gluTessBeginPolygon(tess, polygonData);
  int start = 0;
  // Stops as soon as all points are used, so ringCounts needs no end mark. A count of zero or less
  // also ends the polygon there.
  for (int ring = 0; start < count; ++ring) {
    int n = ringCounts ? ringCounts[ring] : count;
    // A ring count beyond the points given ends at the last point.
    if (n <= 0) break;
    n = std::min(n, count - start);
    gluTessBeginContour(tess);
    // The ring's last point is left out, as GLU closes a contour itself and a closed ring repeats
    // its first point there. With ring counts 5 and 4, the points go in as 3, 2, 1, 0 and then 7,
    // 6, 5.
    for (int i = n - 2; i >= 0; --i) {
      double* v = &coords[3 * (start + i)];
      gluTessVertex(tess, v, v);
    }
    gluTessEndContour(tess);
    start += n;
  }
  gluTessEndPolygon(tess);
  return true;
}

void SetImageOriginTransform(const GRECT* rect, CGDC* dc)
{
  // The push is not undone here; the caller has to pop the transformation when its drawing is
  // finished.
  dc->PushCTM();
  IMAXFORM xf = {1, 0, 0, 1, -rect->left, -rect->top};
  dc->SetCTM(&xf, 0);
}

bool BlitCachedImage(CProgressGDC* dc, const GRECT* pageRect, const BITMAPINFOHEADER* image,
                     const BITMAPINFOHEADER* mask)
{
  if (!dc || !pageRect || !image) return false;
  // The pixels follow the header and colour table. An 8-bit image with biClrUsed 0 has 256
  // entries, so its pixels start 1024 bytes after the header.
  auto bitsOf = [](const BITMAPINFOHEADER* h) {
    DWORD colors = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? 1u << h->biBitCount : 0u);
    return reinterpret_cast<const BYTE*>(h) + h->biSize + colors * sizeof(RGBQUAD);
  };
  IMARECT dest = {pageRect->left, pageRect->top, pageRect->right, pageRect->bottom};
  return dc->DrawDIB(reinterpret_cast<const BITMAPINFO*>(image), bitsOf(image), &dest,
                     mask ? reinterpret_cast<const BITMAPINFO*>(mask) : nullptr,
                     mask ? bitsOf(mask) : nullptr);
}

bool ComputeGLImageLayout(CProgressGDC* dc, const GRECT* P, const GRECT* E, double scale,
                          const SIZE* bitmapSize, const GRECT* src, bool useSource,
                          bool bitmapSizing, int size[2], int viewport[4], int usedViewport[4],
                          GRECT* picture)
{
  // The extent's y grows upwards and the page's downwards, hence the opposite subtractions. The
  // negated tests below also reject NaN.
  const double ew = E->right - E->left;
  const double eh = E->top - E->bottom;
  const double pw = P->right - P->left;
  const double ph = P->bottom - P->top;
  if (!(ew > 0) || !(eh > 0)) GL_INTERNAL_ERROR();

  // 1. The picture rectangle.
  const double cx = (P->left + P->right) / 2, cy = (P->top + P->bottom) / 2;
  // The extent is scaled about the centre of the page rectangle: a width of 2 at scale 50 around x
  // = 100 spans 50 to 150.
  GRECT pic;
  pic.left = cx - ew * scale / 2;
  pic.right = cx + ew * scale / 2;
  pic.top = cy - eh * scale / 2;
  pic.bottom = cy + eh * scale / 2;

  // 2. Printers, metafiles and exports are not screen-like.
  int kind = dc ? dc->GetGDCType() : GDC_SCREEN;
  // A null context counts as a screen. A caller passing none must give size or ask for bitmap
  // sizing, because the screen branch measures through dc.
  bool screenLike = !(kind == GDC_PRINTER || kind == GDC_METAFILE || kind == GDC_EXPORT);

  // 3. Pixel size.
  double w, h;
  if (size[0] > 0 && size[1] > 0) {
    w = size[0];
    h = size[1];
  } else if (bitmapSizing) {
    w = bitmapSize ? bitmapSize->cx : 1000;
    h = bitmapSize ? bitmapSize->cy : 1000;
    // Keeps the bitmap's resolution over the source rectangle: 800 pixels across a source 400 wide
    // give 400 pixels for a page rectangle 200 wide.
    if (useSource && src) {
      double sw = src->right - src->left, sh = src->bottom - src->top;
      if (sw != 0) w *= pw / sw;
      if (sh != 0) h *= ph / sh;
    } else {
      // Without a source rectangle the width is at least 1000 and the height follows the page
      // aspect: a bitmap 600 wide on a 200 x 100 rectangle gives 1000 x 500.
      w = std::max(w, 1000.0);
      h = w * ph / (pw == 0 ? 1 : pw);
    }
  } else if (!screenLike) {
    w = pw * g_screenDpiX / g_logPerInch;
    h = ph * g_screenDpiY / g_logPerInch;
  } else {
    IMAXFORM xf;
    dc->GetCTM(&xf);
    double xs[4], ys[4];
    // All four corners are transformed and their bounding box taken, since under a rotation two
    // opposite corners would not give the full size.
    TransformPoint(xf, pic.left, pic.top, &xs[0], &ys[0]);
    TransformPoint(xf, pic.right, pic.top, &xs[1], &ys[1]);
    TransformPoint(xf, pic.right, pic.bottom, &xs[2], &ys[2]);
    TransformPoint(xf, pic.left, pic.bottom, &xs[3], &ys[3]);
    double tw = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
    double th = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
    double wx, wy, vx, vy;
    dc->GetWindowExt(&wx, &wy);
    dc->GetViewportExt(&vx, &vy);
    w = wx != 0 ? tw * std::fabs(vx / wx) : tw;
    h = wy != 0 ? th * std::fabs(vy / wy) : th;
  }
  w = RoundToCoord(w);
  h = RoundToCoord(h);

  // 4. Viewport size: the extent spans -1..1 of the viewport.
  const double vx0 = 2 * w / ew, vy0 = 2 * h / eh;
  double vx = vx0, vy = vy0;

  // 5. Reduce to the limit.
  double limX = 4096, limY = 4096;
  if (bitmapSizing) {
    const int* mv = GetGLMaxViewport();
    limX = mv[0];
    limY = mv[1];
  }
  // Both sides shrink by one factor to keep the aspect; the test is repeated because rounding may
  // leave a side over its limit. The failure return comes before any output is written.
  while (vx > limX || vy > limY) {
    double k = std::min(limX / vx, limY / vy);
    w *= k;
    h *= k;
    vx = RoundToCoord(2 * w / ew);
    vy = RoundToCoord(2 * h / eh);
    if (w <= 1 || h <= 1) return false;
  }

  // 6.
  if (RoundToCoord(w) == 0) w = 1;
  if (RoundToCoord(h) == 0) h = 1;
  if (RoundToCoord(w) <= 0 || RoundToCoord(h) <= 0 || vx > limX || vy > limY) GL_INTERNAL_ERROR();
  size[0] = RoundToCoord(w);
  size[1] = RoundToCoord(h);

  // 7. Viewports: E.left and E.bottom map to pixel 0.
  viewport[0] = RoundToCoord(-vx0 * (E->left + 1) / 2);
  viewport[1] = RoundToCoord(-vy0 * (E->bottom + 1) / 2);
  viewport[2] = RoundToCoord(vx0);
  viewport[3] = RoundToCoord(vy0);
  const double ux = -vx * (E->left + 1) / 2, uy = -vy * (E->bottom + 1) / 2;
  int used[4] = {RoundToCoord(ux), RoundToCoord(uy), RoundToCoord(vx), RoundToCoord(vy)};
  std::copy(used, used + 4, usedViewport);

  // 8. Screen-like contexts: follow the rounding of the used viewport.
  if (screenLike) {
    // Rounding shifts the image by a fraction of a pixel, and the picture rectangle is moved the
    // opposite way to make up for it; hx * pw / w turns pixels into page units. An ux of -100.4
    // rounds to -100, so the rectangle moves left by 0.4 of a pixel. The sign for y is reversed
    // because OpenGL's y runs upwards.
    const double hx = ew / 2, hy = eh / 2;
    double dx = -(used[0] - ux) * hx * pw / w;
    double dy = (used[1] - uy) * hy * ph / h;
    pic.left += dx;
    pic.right += dx;
    pic.top += dy;
    pic.bottom += dy;
    // The rounding of the viewport's size moves just the right and top edges, as left and bottom
    // are fixed by the origin.
    pic.right += -(used[2] - vx) * hx * pw / w;
    pic.top += (used[3] - vy) * hy * ph / h;
    if (pic.left > pic.right) std::swap(pic.left, pic.right);
    if (pic.top > pic.bottom) std::swap(pic.top, pic.bottom);
  }
  *picture = pic;
  return true;
}

void SetupGLLighting(double elevation, bool lighting)
{
  const double kPi = 3.1415926535898;
  const double a = elevation * kPi / 180.0, c45 = std::cos(45.0 * kPi / 180.0),
               s45 = std::sin(45.0 * kPi / 180.0);
  glShadeModel(GL_SMOOTH);
  // The fourth component 0 makes this a direction and not a place. An elevation of 0 gives (0.707,
  // 0.707, 0), and 90 gives (0, 0, 1). OpenGL transforms it by the modelview matrix current at
  // this call, so that matrix must be set beforehand.
  GLfloat pos[4] = {static_cast<GLfloat>(c45 * std::cos(a)), static_cast<GLfloat>(s45 * std::cos(a)),
                    static_cast<GLfloat>(std::sin(a)), 0.0f};
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat black[4] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glLightfv(GL_LIGHT0, GL_AMBIENT, white);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  // Without lighting the enables are left as they were; nothing is switched off.
  if (lighting) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
  // Comes before the enable: tracking starts at once, and the default mode would overwrite the
  // ambient material with the current colour too.
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
  glEnable(GL_COLOR_MATERIAL);
  glMaterialf(GL_FRONT, GL_SHININESS, 80.0f);
  glClearColor(1, 1, 1, 0);
  // Wipes the colour and depth buffers, so this function has to run before anything is drawn.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes filled polygons slightly back in depth, so that lines drawn on their edges are not
  // hidden by them.
  glPolygonOffset(1, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

bool RenderSourceToTexture(GLSourceDrawer drawSource, void* argument, int source,
                           const GRECT* area, const GRECT* placement,
                           const BITMAPINFOHEADER* bitmap, const IMAXFORM* transform,
                           bool keepAspect, CProgressGDC* dc, const int size[2])
{
  // The texture loaded before, if there is one, stays in place.
  if (source != 1 && !bitmap) return true;
  if (!area || !size || size[0] <= 0 || size[1] <= 0) return false;
  // The bitmap's header must describe a picture before anything is made
  int imageW = 0, imageH = 0;
  const void* imageBits = nullptr;
  if (source != 1) {
    const BITMAPINFOHEADER& h = *bitmap;
    int bpp = h.biBitCount;
    // A negative height is accepted and marks rows stored top first; its absolute value serves for
    // the scaling below.
    if (!placement || h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biCompression != BI_RGB || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
      return false;
    size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
    if (colors > 256) return false;
    imageW = h.biWidth;
    imageH = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    imageBits = reinterpret_cast<const unsigned char*>(bitmap) + h.biSize + colors * sizeof(RGBQUAD);
  }
  CDibGDC picture(size[0], size[1], 24, dc ? dc->m_progress : nullptr, dc ? dc->m_progressArg : nullptr);
  picture.FillDib(RGB(255, 255, 255));
  picture.SetMapMode(IMA_MM_ANISOTROPIC);
  picture.SetWindowOrg(0, 0);
  // Window and viewport extents map the whole area onto the whole texture, so the two directions
  // may be scaled differently. The origin transformation then brings the area's top-left to pixel
  // (0, 0).
  picture.SetWindowExt(std::fabs(area->right - area->left), std::fabs(area->bottom - area->top));
  picture.SetViewportOrg(0, 0);
  picture.SetViewportExt(size[0], size[1]);
  IMAXFORM origin{1, 0, 0, 1, -area->left, -area->top};
  picture.SetCTM(&origin, 0);
  bool drawn;
  if (source == 1) {
    drawn = drawSource && drawSource(&picture, area, argument);
  } else {
    double pw = std::fabs(placement->right - placement->left);
    double ph = std::fabs(placement->bottom - placement->top);
    IMARECT dest{placement->left, placement->top, placement->right, placement->bottom};
    if (keepAspect) {
      // The larger factor makes the image cover the placement and run over on one side: a 100 x
      // 100 image in a 200 x 100 placement has factors 1 and 2, and is drawn 200 x 200.
      double k = std::max(ph / imageH, pw / imageW);
      dest.right = placement->left + imageW * k;
      dest.bottom = placement->top + imageH * k;
    }
    if (transform) {
      picture.PushCTM();
      picture.SetCTM(transform, 1);
    }
    drawn = picture.DrawDIB(reinterpret_cast<const BITMAPINFO*>(bitmap), imageBits, &dest);
    if (transform) picture.PopCTM();
  }
  // Drawing may still be queued in GDI; it must be finished before the pixels are read directly
  // from memory.
  picture.Flush();
  GdiFlush();
  if (!drawn) return false;
  // The picture's rows are padded to 4 bytes
  GLint alignment = 4;
  // The alignment is saved and put back because other uploads rely on their own value. A row 2
  // pixels wide has 6 bytes but takes 8 here.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, size[0], size[1], 0, GL_BGR, GL_UNSIGNED_BYTE, picture.GetBits());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return true;
}

int CountSelectedOutlineObjects(CDisplayList* list)
{
  if (!list) return 0;
  list->GetSelectedCount();  // refreshes the counts
  static const int kOutlineKinds[] = {DOK_AREA,   DOK_POINT,   DOK_TEXT,   DOK_RECT, DOK_ROUNDRECT,
                                      DOK_SQUARE, DOK_ELLIPSE, DOK_CIRCLE, DOK_PID,  DOK_SID};
  int total = 0;
  for (int kind : kOutlineKinds) total += list->GetSelectedCountOfKind(kind);
  return total;
}

namespace {
BitmapFileLoader g_bitmapLoader = nullptr;
}

// Returns the loader replaced, so that a caller can put it back later; null removes the loader.
BitmapFileLoader SetBitmapFileLoader(BitmapFileLoader loader)
{
  BitmapFileLoader old = g_bitmapLoader;
  g_bitmapLoader = loader;
  return old;
}

bool LoadBitmapFile(const char* path, VKBitmap** bitmap)
{
  if (!path || !*path || !bitmap || !g_bitmapLoader) return false;
  // The file is read into a new object, so a failure at any step leaves the caller's bitmap
  // untouched.
  auto fresh = std::make_unique<CBitmapImage>();
  {
    CUndoSuspendScope suspend;
    if (!g_bitmapLoader(path, fresh.get()) || fresh->IsEmpty()) return false;
  }
  // The pointer held must be null or come from new, since it is deleted here. The caller owns the
  // new bitmap.
  delete *bitmap;
  *bitmap = fresh.release();
  return true;
}
