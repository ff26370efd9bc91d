// Off-screen OpenGL services, rendered into bitmap sections and checked on
// their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "afx/Exceptions.h"
#include "base/MemoryBlocks.h"
#include "maps/OffscreenGL.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "vazudur2/Gdc.h"
#include "view/DrawingContexts.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "view/GLDib.h"

namespace {

using lxtest::RecordingUi;
using lxtest::ThrowsInternalError;

// A 24-bit picture with pixel coordinates: x right, y up, origin bottom-left.
class GLPicture {
 public:
  GLPicture(int w, int h) : m_w(w), m_h(h)
  {
    m_dib.Create(w, h, 24, 0);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // R, G, B of pixel (x, y), y from the bottom row.
  COLORREF Pixel(int x, int y)
  {
    glFinish();
    const auto* bits = static_cast<const unsigned char*>(m_dib.GetBits());
    const unsigned char* p = bits + y * DibRowBytes(m_w, 24) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  CGLDib& Dib() { return m_dib; }

 private:
  CGLDib m_dib;
  int m_w, m_h;
};

void TexturedQuad(double x0, double y0, double x1, double y1)
{
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0); glVertex3d(x0, y0, 0);
  glTexCoord2d(1, 0); glVertex3d(x1, y0, 0);
  glTexCoord2d(1, 1); glVertex3d(x1, y1, 0);
  glTexCoord2d(0, 1); glVertex3d(x0, y1, 0);
  glEnd();
}

// The limits are read on first use: the caller's context must stay current.
// (First in this file so that it sees the first use.)
TEST(OffscreenGL, LimitsAreCappedAndLeaveTheCallersContextCurrent)
{
  GLPicture pic(4, 4);
  HGLRC mine = wglGetCurrentContext();
  ASSERT_NE(mine, nullptr);
  int tex = GetGLMaxTextureSize();
  EXPECT_EQ(wglGetCurrentContext(), mine);
  EXPECT_GE(tex, 1);
  EXPECT_LE(tex, 1024);
  const int* vp = GetGLMaxViewport();
  EXPECT_GE(vp[0], 1);
  EXPECT_LE(vp[0], 16384);
  EXPECT_LE(vp[1], 16384);
  // Still drawing into the caller's picture.
  glColor3f(0, 0, 1);
  glRectd(0, 0, 4, 4);
  EXPECT_EQ(pic.Pixel(2, 2), RGB(0, 0, 255));
}

TEST(OffscreenGL, ColorToGLFloats)
{
  struct Case { COLORREF c; float r, g, b; } cases[] = {
      {RGB(255, 0, 0), 1, 0, 0}, {RGB(0, 255, 0), 0, 1, 0}, {RGB(0, 0, 255), 0, 0, 1},
      {RGB(51, 102, 204), 0.2f, 0.4f, 0.8f}, {0x00FFFFFF, 1, 1, 1}};
  for (const auto& c : cases) {
    float f[4];
    ColorToGLFloats(c.c, f);
    EXPECT_FLOAT_EQ(f[0], c.r);
    EXPECT_FLOAT_EQ(f[1], c.g);
    EXPECT_FLOAT_EQ(f[2], c.b);
    EXPECT_FLOAT_EQ(f[3], 1);
  }
}

TEST(OffscreenGL, NearestPowerOfTwo)
{
  struct Case { int n, expect; } cases[] = {{1, 2},  {2, 2},  {3, 4},   {4, 4},  {5, 4},
                                            {6, 8},  {11, 8}, {12, 16}, {0, 2},  {300, 256},
                                            {384, 512}, {1000, 1024}};
  for (const auto& c : cases) EXPECT_EQ(NearestPowerOfTwo(c.n), c.expect) << c.n;
}

TEST(OffscreenGL, TextureSizeFollowsAspectDoublesShortSidesAndIsCapped)
{
  int size[2];
  GRECT wide = {0, 0, 200, 100};
  ComputeTextureSize(size, &wide, 300, 150, nullptr, true);
  // 300 -> 256, 150 -> 128, both below the given sides: doubled once.
  EXPECT_EQ(size[0], 512);
  EXPECT_EQ(size[1], 256);

  GRECT tall = {0, 0, 100, 200};
  ComputeTextureSize(size, &tall, 50, 100, nullptr, true);
  EXPECT_EQ(size[0], 64);
  EXPECT_EQ(size[1], 128);

  int maxTex = GetGLMaxTextureSize();
  ComputeTextureSize(size, &wide, 100000, 50000, nullptr, true);
  EXPECT_EQ(size[0], maxTex);
  EXPECT_EQ(size[1], maxTex);

  // A flat rectangle still gets a texture of the smallest side.
  GRECT flat = {0, 0, 200, 0};
  ComputeTextureSize(size, &flat, 200, 1, nullptr, true);
  EXPECT_EQ(size[0], 256);
  EXPECT_EQ(size[1], 2);
  ComputeTextureSize(size, &wide, 0, 0, nullptr, true);
  EXPECT_EQ(size[0], 2);
  EXPECT_EQ(size[1], 2);

  GRECT empty = {5, 5, 5, 5};
  EXPECT_TRUE(ThrowsInternalError([&] { ComputeTextureSize(size, &empty, 10, 10, nullptr, true); }));
}

TEST(OffscreenGL, TextureSizeOnAPixelDeviceMeasuresDevicePixelsWithoutDoubling)
{
  CDibGDC dc(64, 64, 24);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportExt(100, 100);
  int size[2];
  GRECT rect = {0, 0, 3000, 1500};  // 300 x 150 pixels
  ComputeTextureSize(size, &rect, 4000, 4000, &dc, false);
  EXPECT_EQ(size[0], 256);
  EXPECT_EQ(size[1], 128);
}

TEST(OffscreenGL, TextureFrameRunsFromBottomAndWidensOnePixelLeftAndDown)
{
  GLTextureFrame f;
  GLTextureFrame r = ComputeTextureFrame(10, 20, 110, 70, true, &f, false);
  EXPECT_EQ(f.x0, 10);
  EXPECT_EQ(f.y0, 70);
  EXPECT_EQ(f.width, 100);
  EXPECT_EQ(f.height, 50);
  EXPECT_EQ(f.enabled, 1);
  EXPECT_EQ(r.y0, f.y0);

  CDibGDC dc(64, 64, 24);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportExt(100, 100);  // one pixel is 10 units
  ComputeTextureFrame(10, 20, 110, 70, false, &f, true, &dc);
  EXPECT_NEAR(f.x0, 0, 1e-9);        // left moved by one pixel
  EXPECT_NEAR(f.y0, 80, 1e-9);       // bottom moved by one pixel
  EXPECT_NEAR(f.width, 110, 1e-9);   // right unchanged
  EXPECT_NEAR(f.height, 60, 1e-9);   // top unchanged
  EXPECT_EQ(f.enabled, 0);
}

// A 4 x 2 texture: left half red, right half blue.
std::vector<BYTE> RedBlueTexture()
{
  std::vector<BYTE> rgb;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      bool red = x < 2;
      rgb.insert(rgb.end(), {BYTE(red ? 255 : 0), 0, BYTE(red ? 0 : 255)});
    }
  return rgb;
}

TEST(OffscreenGL, TextureDecalReplacesAndModulateBlendsTheColour)
{
  GLPicture pic(32, 16);
  auto rgb = RedBlueTexture();
  int size[2] = {4, 2};
  EXPECT_FALSE(SetupGLTexture(size, nullptr, false));
  ASSERT_TRUE(SetupGLTexture(size, rgb.data(), false));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glColor3f(0, 1, 0);
  TexturedQuad(0, 0, 32, 16);
  EXPECT_EQ(pic.Pixel(4, 8), RGB(255, 0, 0));
  EXPECT_EQ(pic.Pixel(27, 8), RGB(0, 0, 255));

  ASSERT_TRUE(SetupGLTexture(size, rgb.data(), true));
  glColor3f(0.5f, 1, 1);
  TexturedQuad(0, 0, 32, 16);
  COLORREF left = pic.Pixel(4, 8);
  EXPECT_NEAR(GetRValue(left), 128, 2);
  EXPECT_EQ(GetBValue(left), 0);
  EXPECT_EQ(pic.Pixel(27, 8), RGB(0, 0, 255));
  DisableGLTexture();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(OffscreenGL, TextureScopeFiltersAndDisablesOnExit)
{
  GLPicture pic(32, 16);
  auto rgb = RedBlueTexture();
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  {
    GLTextureScope scope(false, true);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint f = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f);
    EXPECT_EQ(f, GL_NEAREST);
    TexturedQuad(0, 0, 32, 16);
    // Nearest: no mixed colour right at the boundary of the halves.
    EXPECT_EQ(pic.Pixel(15, 8), RGB(255, 0, 0));
    EXPECT_EQ(pic.Pixel(16, 8), RGB(0, 0, 255));
  }
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  {
    GLTextureScope scope(true, false);
    GLint f = 0, env = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &f);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(f, GL_LINEAR);
    EXPECT_EQ(env, GL_MODULATE);
  }
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

class TessTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    tess = gluNewTess();
    ASSERT_NE(tess, nullptr);
    old = SetMessageUi(&ui);
  }
  void TearDown() override
  {
    SetMessageUi(old);
    gluDeleteTess(tess);
  }
  GLUtesselator* tess = nullptr;
  RecordingUi ui;
  IMessageUi* old = nullptr;
};

TEST_F(TessTest, RingsMakeHolesAndTheClosingPointIsNotRepeated)
{
  GLPicture pic(40, 40);
  RegisterTessCallbacks(tess, false);
  glColor3f(1, 0, 0);
  // Outer square 5..35 and a hole 15..25, each ring closed.
  GPOINT pts[] = {{5, 5},   {35, 5},  {35, 35}, {5, 35},  {5, 5},
                  {15, 15}, {25, 15}, {25, 25}, {15, 25}, {15, 15}};
  int rings[] = {5, 5};
  ASSERT_TRUE(TessellatePolygonFlat(nullptr, pts, 10, rings, tess));
  EXPECT_EQ(pic.Pixel(8, 8), RGB(255, 0, 0));
  EXPECT_EQ(pic.Pixel(30, 30), RGB(255, 0, 0));
  EXPECT_EQ(pic.Pixel(20, 20), RGB(255, 255, 255));  // the hole
  EXPECT_EQ(pic.Pixel(2, 20), RGB(255, 255, 255));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(TessTest, ConcaveSingleRingWithoutCountsAndCrossingEdges)
{
  GLPicture pic(40, 40);
  RegisterTessCallbacks(tess, false);
  glColor3f(0, 0, 1);
  // An L: the notch at the top right stays empty.
  GPOINT l[] = {{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}, {0, 0}};
  ASSERT_TRUE(TessellatePolygonFlat(nullptr, l, 7, nullptr, tess));
  EXPECT_EQ(pic.Pixel(10, 30), RGB(0, 0, 255));
  EXPECT_EQ(pic.Pixel(30, 10), RGB(0, 0, 255));
  EXPECT_EQ(pic.Pixel(30, 30), RGB(255, 255, 255));

  // A bow tie: the crossing goes through the combine callback, which makes
  // no vertex of its own but hands back the first vertex's data.
  glClear(GL_COLOR_BUFFER_BIT);
  GPOINT bow[] = {{0, 0}, {40, 40}, {40, 0}, {0, 40}, {0, 0}};
  ASSERT_TRUE(TessellatePolygonFlat(nullptr, bow, 5, nullptr, tess));
  int a = 1, b = 2;
  void* data[4] = {&a, &b, &b, &b};
  GLdouble at[3] = {20, 20, 0};
  GLfloat weights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  void* out = nullptr;
  TessCombineCallback(at, data, weights, &out, nullptr);
  EXPECT_EQ(out, &a);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(TessTest, VertexCallbackAppliesTheTextureFrame)
{
  GLPicture pic(32, 16);
  auto rgb = RedBlueTexture();
  int size[2] = {4, 2};
  ASSERT_TRUE(SetupGLTexture(size, rgb.data(), false));
  RegisterTessCallbacks(tess, false);
  // Page rectangle (0, 16)-(32, 0) upside down as on a page: the frame maps
  // x 0..32 onto s 0..1 whichever way y runs.
  GLTextureFrame frame;
  ComputeTextureFrame(0, 0, 32, 16, true, &frame, false);
  GPOINT sq[] = {{0, 0}, {32, 0}, {32, 16}, {0, 16}, {0, 0}};
  ASSERT_TRUE(TessellatePolygonFlat(&frame, sq, 5, nullptr, tess));
  EXPECT_EQ(pic.Pixel(4, 8), RGB(255, 0, 0));
  EXPECT_EQ(pic.Pixel(27, 8), RGB(0, 0, 255));
  DisableGLTexture();
}

TEST_F(TessTest, ColourVertexCallbackSetsEachVertexColour)
{
  GLPicture pic(20, 20);
  RegisterTessCallbacks(tess, true);
  double v[4][6] = {{0, 0, 0, 0, 1, 0}, {20, 0, 0, 0, 1, 0}, {20, 20, 0, 0, 1, 0},
                    {0, 20, 0, 0, 1, 0}};
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
  for (auto& p : v) gluTessVertex(tess, p, p);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  EXPECT_EQ(pic.Pixel(10, 10), RGB(0, 255, 0));
}

TEST_F(TessTest, ErrorsAreReportedAndTheRenderGoesOn)
{
  GLPicture pic(20, 20);
  RegisterTessCallbacks(tess, false);
  double stray[3] = {1, 1, 0};
  gluTessBeginPolygon(tess, nullptr);
  gluTessVertex(tess, stray, stray);  // outside a contour
  gluTessEndPolygon(tess);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs[0].text.rfind("Tessellation error: ", 0), 0u) << ui.dialogs[0].text;
  EXPECT_GT(ui.dialogs[0].text.size(), std::strlen("Tessellation error: "));

  glColor3f(1, 0, 0);
  GPOINT sq[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
  EXPECT_TRUE(TessellatePolygonFlat(nullptr, sq, 5, nullptr, tess));
  EXPECT_EQ(pic.Pixel(10, 10), RGB(255, 0, 0));
}

TEST(OffscreenGL, LightingState)
{
  GLPicture pic(8, 8);
  SetupGLLighting(90, true);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  GLfloat pos[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
  EXPECT_NEAR(pos[0], 0, 1e-6);
  EXPECT_NEAR(pos[1], 0, 1e-6);
  EXPECT_NEAR(pos[2], 1, 1e-6);
  EXPECT_EQ(pos[3], 0);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 1);
  EXPECT_EQ(clear[3], 0);
  GLfloat shin;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
  EXPECT_EQ(shin, 80);
  GLint align, twoSide;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
  EXPECT_EQ(align, 1);
  EXPECT_EQ(twoSide, GL_TRUE);

  // Without the flag lighting is not switched on.
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  SetupGLLighting(45, false);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
  EXPECT_NEAR(pos[0], 0.5, 1e-6);
  EXPECT_NEAR(pos[1], 0.5, 1e-6);
  EXPECT_NEAR(pos[2], std::sqrt(0.5), 1e-6);
}

// A surface facing the viewer: lit from straight above it is at full
// colour, lit from the horizon only the ambient part remains.
TEST(OffscreenGL, LightingElevationShadesAFlatSurface)
{
  auto render = [](double elevation) {
    GLPicture pic(8, 8);
    SetupGLLighting(elevation, true);
    glColor3f(1, 0, 0);
    glNormal3d(0, 0, 1);
    glRectd(0, 0, 8, 8);
    return pic.Pixel(4, 4);
  };
  // Diffuse follows the colour; the material's ambient (0.2 grey) does not.
  // Straight above, the white specular highlight adds to it.
  COLORREF top = render(90), mid = render(30), low = render(0);
  EXPECT_GE(GetRValue(top), 250);
  EXPECT_NEAR(GetRValue(mid), 0.2 * 255 + 0.5 * 255, 3);
  EXPECT_NEAR(GetGValue(mid), 51, 2);
  EXPECT_NEAR(GetBValue(mid), 51, 2);
  EXPECT_NEAR(GetRValue(low), 51, 2);
  EXPECT_NEAR(GetBValue(low), 51, 2);
}

TEST(OffscreenGL, ImageOriginTransformTranslatesAndIsPushed)
{
  CDibGDC dc(16, 16, 24);
  IMAXFORM before;
  dc.GetCTM(&before);
  GRECT r = {100, 50, 300, 250};
  SetImageOriginTransform(&r, &dc);
  IMAXFORM xf;
  dc.GetCTM(&xf);
  EXPECT_EQ(xf.dx, -100);
  EXPECT_EQ(xf.dy, -50);
  EXPECT_EQ(xf.m11, 1);
  EXPECT_EQ(xf.m22, 1);
  dc.PopCTM();
  dc.GetCTM(&xf);
  EXPECT_EQ(xf.dx, before.dx);
  EXPECT_EQ(xf.dy, before.dy);
}

// A rendered picture and its coverage mask blitted onto a page: only the
// covered pixels change.
TEST(OffscreenGL, CachedImageBlitKeepsPixelsOutsideTheMask)
{
  BITMAPINFOHEADER* image = nullptr;
  BITMAPINFOHEADER* mask = nullptr;
  {
    GLPicture pic(16, 16);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 0, 0);
    glRectd(0, 0, 8, 16);  // left half
    glFinish();
    image = pic.Dib().GetPackedDIB(true);
    mask = ReadDepthMaskDIB(16, 16);
  }
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  CDibGDC dc(16, 16, 24);
  dc.FillDib(RGB(0, 255, 0));
  GRECT page = {0, 0, 16, 16};
  EXPECT_TRUE(BlitCachedImage(&dc, &page, image, mask));
  EXPECT_EQ(dc.GetDibPixel(3, 8), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetDibPixel(12, 8), RGB(0, 255, 0));  // not covered: untouched

  dc.FillDib(RGB(0, 255, 0));
  EXPECT_TRUE(BlitCachedImage(&dc, &page, image, nullptr));
  EXPECT_EQ(dc.GetDibPixel(12, 8), RGB(255, 255, 255));  // the cleared background
  EXPECT_FALSE(BlitCachedImage(&dc, &page, nullptr, nullptr));
  FreeIfSet(image);
  FreeIfSet(mask);
}

DL_Area* AddSquare(CDisplayList& list, int x, BYTE kind)
{
  auto* a = new DL_Area;
  auto* v = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
  double x0 = x, x1 = x + 10;
  v[0] = {x0, 0};
  v[1] = {x1, 0};
  v[2] = {x1, 10};
  v[3] = {x0, 10};
  v[4] = {x0, 0};
  a->SetVertices(v, 5, nullptr, 1);
  a->m_kind = kind;
  a->m_bounds = RECT{x, 0, x + 10, 10};
  list.AddObject(a);
  return a;
}

TEST(OffscreenGL, SelectedOutlinesCountAreasTextsAndLabelsButNotCurves)
{
  CDisplayList list(DLO_NONE, nullptr);
  EXPECT_EQ(CountSelectedOutlineObjects(&list), 0);
  DL_Area* a1 = AddSquare(list, 0, DOK_AREA);
  DL_Area* a2 = AddSquare(list, 20, DOK_AREA);
  DL_Area* curve = AddSquare(list, 40, DOK_CURVE);
  AddSquare(list, 60, DOK_AREA);  // not selected
  DL_Text* text = MakeTextObject(DOK_TEXT, "t", RECT{0, 20, 5, 25});
  list.AddObject(text);
  DL_Text* pid = MakeTextObject(DOK_PID, "1", RECT{0, 30, 5, 35});
  list.AddObject(pid);
  for (DisplayObject* o : std::initializer_list<DisplayObject*>{a1, a2, curve, text, pid})
    o->Select(0, false, false);
  list.MarkSelectionStale();
  EXPECT_EQ(list.GetSelectedCount(), 5);
  EXPECT_EQ(CountSelectedOutlineObjects(&list), 4);
  a2->Deselect(false, false);
  list.MarkSelectionStale();
  EXPECT_EQ(CountSelectedOutlineObjects(&list), 3);
  EXPECT_EQ(CountSelectedOutlineObjects(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Layout

class PrinterGDC : public CDibGDC {
 public:
  PrinterGDC() : CDibGDC(8, 8, 24) {}
  int GetGDCType() const override { return GDC_PRINTER; }
};

struct Layout {
  bool ok;
  int size[2];
  int vp[4];
  int used[4];
  GRECT pic;
};

Layout RunLayout(CProgressGDC* dc, GRECT page, GRECT extent, double scale, int w, int h,
                 bool bitmapSizing = false, const SIZE* bitmap = nullptr,
                 const GRECT* source = nullptr, bool useSource = false)
{
  Layout l{};
  l.size[0] = w;
  l.size[1] = h;
  for (int& v : l.vp) v = -777;
  for (int& v : l.used) v = -777;
  l.pic = {-777, -777, -777, -777};
  l.ok = ComputeGLImageLayout(dc, &page, &extent, scale, bitmap, source, useSource, bitmapSizing,
                              l.size, l.vp, l.used, &l.pic);
  return l;
}

const GRECT kUnitExtent = {-1, 1, 1, -1};  // left, top (largest y), right, bottom

TEST(GLImageLayout, GivenSizeIsUsedAndTheExtentFillsTheViewport)
{
  CDibGDC dc(8, 8, 24);
  GRECT page = {1000, 2000, 3000, 3000};
  Layout l = RunLayout(&dc, page, kUnitExtent, 500, 200, 100);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.size[0], 200);
  EXPECT_EQ(l.size[1], 100);
  int expect[4] = {0, 0, 200, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l.vp[i], expect[i]);
    EXPECT_EQ(l.used[i], expect[i]);
  }
  // Centred on the page rectangle, 2 x scale each way; no rounding to undo.
  EXPECT_DOUBLE_EQ(l.pic.left, 2000 - 500);
  EXPECT_DOUBLE_EQ(l.pic.right, 2000 + 500);
  EXPECT_DOUBLE_EQ(l.pic.top, 2500 - 500);
  EXPECT_DOUBLE_EQ(l.pic.bottom, 2500 + 500);
}

TEST(GLImageLayout, ViewportPutsTheExtentsLowerLeftAtPixelZero)
{
  CDibGDC dc(8, 8, 24);
  GRECT extent = {-0.5, 1, 1.5, 0};  // width 2, height 1
  Layout l = RunLayout(&dc, {0, 0, 100, 100}, extent, 1, 300, 100);
  ASSERT_TRUE(l.ok);
  // Vx = 2 w / 2 = 300, Vy = 2 h / 1 = 200; x = -300 (0.5) / 2, y = -200 (1) / 2
  EXPECT_EQ(l.vp[0], -75);
  EXPECT_EQ(l.vp[1], -100);
  EXPECT_EQ(l.vp[2], 300);
  EXPECT_EQ(l.vp[3], 200);
  // Extent left -0.5 maps to pixel 0: x + (E.left + 1) / 2 width = 0
  EXPECT_EQ(l.vp[0] + (extent.left + 1) / 2 * l.vp[2], 0);
}

// The used viewport is rounded to whole pixels: on a screen the picture
// rectangle moves against the shift so the content stays where it was; a
// printer keeps the unrounded place.
TEST(GLImageLayout, ScreenPictureFollowsTheViewportRounding)
{
  GRECT extent = {-0.9, 1.1, 1.1, -0.9};  // 2 x 2, viewport origin at -5.05
  GRECT page = {0, 0, 101, 101};            // one page unit a pixel below
  CDibGDC dc(8, 8, 24);
  Layout l = RunLayout(&dc, page, extent, 50.5, 101, 101);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.used[0], -5);
  EXPECT_EQ(l.used[1], -5);
  EXPECT_EQ(l.used[2], 101);
  // Content rendered 0.05 pixels right and up: the picture goes 0.05 left
  // and 0.05 down the page.
  EXPECT_NEAR(l.pic.left, -0.05, 1e-9);
  EXPECT_NEAR(l.pic.right, 100.95, 1e-9);
  EXPECT_NEAR(l.pic.top, 0.05, 1e-9);
  EXPECT_NEAR(l.pic.bottom, 101.05, 1e-9);

  PrinterGDC printer;
  Layout p = RunLayout(&printer, page, extent, 50.5, 101, 101);
  EXPECT_DOUBLE_EQ(p.pic.left, 0);
  EXPECT_DOUBLE_EQ(p.pic.right, 101);
  EXPECT_DOUBLE_EQ(p.pic.top, 0);
}

TEST(GLImageLayout, SizeWithOneSideZeroIsRecomputed)
{
  CDibGDC dc(8, 8, 24);
  GRECT page = {0, 0, 4000, 2000};
  SIZE bmp = {300, 150};
  Layout l = RunLayout(&dc, page, kUnitExtent, 1, 640, 0, true, &bmp);
  ASSERT_TRUE(l.ok);
  // Bitmap sizing without a source: at least 1000 wide, page aspect.
  EXPECT_EQ(l.size[0], 1000);
  EXPECT_EQ(l.size[1], 500);

  Layout none = RunLayout(&dc, page, kUnitExtent, 1, 0, 480, true, nullptr);
  EXPECT_EQ(none.size[0], 1000);
  EXPECT_EQ(none.size[1], 500);

  // With the source rectangle the bitmap is scaled by page over source.
  GRECT src = {0, 0, 2000, 500};
  Layout s = RunLayout(&dc, page, kUnitExtent, 1, 0, 0, true, &bmp, &src, true);
  EXPECT_EQ(s.size[0], 600);
  EXPECT_EQ(s.size[1], 600);
}

TEST(GLImageLayout, PrinterTakesThePixelSizeFromTheScreenResolution)
{
  PrinterGDC printer;
  GRECT page = {0, 0, 2.0 * g_logPerInch, 1.0 * g_logPerInch};  // 2 x 1 inches
  Layout l = RunLayout(&printer, page, kUnitExtent, 1, 0, 0);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.size[0], 2 * g_screenDpiX);
  EXPECT_EQ(l.size[1], g_screenDpiY);
}

TEST(GLImageLayout, ScreenContextMeasuresThePictureThroughItsMapping)
{
  CDibGDC dc(8, 8, 24);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportExt(100, 50);
  GRECT page = {0, 0, 4000, 4000};
  // Picture 2 x 1000 = 2000 units wide and tall: 200 x 100 pixels.
  Layout l = RunLayout(&dc, page, kUnitExtent, 1000, 0, 0);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.size[0], 200);
  EXPECT_EQ(l.size[1], 100);
}

TEST(GLImageLayout, LargePictureIsReducedButTheNominalViewportIsNot)
{
  CDibGDC dc(8, 8, 24);
  GRECT extent = {-0.5, 0.5, 0.5, -0.5};  // width 1: viewport twice the picture
  Layout l = RunLayout(&dc, {0, 0, 100, 100}, extent, 1, 3000, 1000);
  ASSERT_TRUE(l.ok);
  // Vx 6000 over the 4096 limit: everything scaled by 4096 / 6000.
  EXPECT_EQ(l.vp[2], 6000);
  EXPECT_EQ(l.vp[3], 2000);
  EXPECT_EQ(l.used[2], 4096);
  EXPECT_LE(l.used[3], 4096);
  EXPECT_NEAR(l.used[3], 2000 * 4096 / 6000.0, 1);
  EXPECT_EQ(l.size[0], 2048);
  EXPECT_NEAR(l.size[1], 1000 * 4096 / 6000.0, 1);
  EXPECT_EQ(l.vp[0], -1500);
  EXPECT_EQ(l.used[0], -1024);
}

TEST(GLImageLayout, PictureShrinkingToOnePixelWritesNothing)
{
  CDibGDC dc(8, 8, 24);
  GRECT tiny = {-1e-4, 1, 1e-4, -1};
  Layout l = RunLayout(&dc, {0, 0, 100, 100}, tiny, 1, 2, 2);
  EXPECT_FALSE(l.ok);
  EXPECT_EQ(l.size[0], 2);
  EXPECT_EQ(l.size[1], 2);
  EXPECT_EQ(l.vp[0], -777);
  EXPECT_EQ(l.used[2], -777);
  EXPECT_EQ(l.pic.left, -777);
}

}  // namespace

namespace {

// A texture of 8 x 4 texels shown on the whole 32 x 16 picture, nearest
// filtering, replacing the fragment colour.
struct TexturedPicture {
  TexturedPicture() : pic(32, 16) {}
  void Show()
  {
    GLTextureScope scope(false, true);
    TexturedQuad(0, 0, 32, 16);
  }
  GLPicture pic;
};

bool FillLeftHalfRed(CProgressGDC* dc, const GRECT* area, void* argument)
{
  ++*static_cast<int*>(argument);
  dc->SetFillStyle(IMA_FS_SOLID);
  dc->SetFillColor(RGB(255, 0, 0));
  dc->SetLineStyle(IMA_LS_NULL);
  return dc->CGDC::Rectangle(area->left, area->top, (area->left + area->right) / 2, area->bottom);
}
bool FailToDraw(CProgressGDC*, const GRECT*, void*) { return false; }

// 24-bit packed DIB of w x h pixels, bottom row first, from top-down colours.
std::vector<unsigned char> PackedDib(int w, int h, const std::vector<COLORREF>& topDown)
{
  std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + DibRowBytes(w, 24) * h, 0);
  auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *hdr = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = topDown[y * w + x];
      unsigned char* p = dib.data() + sizeof(BITMAPINFOHEADER) + (h - 1 - y) * DibRowBytes(w, 24) + 3 * x;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return dib;
}

TEST(SourceToTexture, TheLayersObjectsBecomeTheTexture)
{
  TexturedPicture t;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GRECT area{1000, 2000, 1100, 2050};
  int size[2] = {8, 4};
  int calls = 0;
  ASSERT_TRUE(RenderSourceToTexture(FillLeftHalfRed, &calls, 1, &area, nullptr, nullptr, nullptr, false,
                                    nullptr, size));
  EXPECT_EQ(calls, 1);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);  // the caller's unpacking is kept
  t.Show();
  EXPECT_EQ(t.pic.Pixel(3, 8), RGB(255, 0, 0));
  EXPECT_EQ(t.pic.Pixel(14, 3), RGB(255, 0, 0));
  EXPECT_EQ(t.pic.Pixel(18, 8), RGB(255, 255, 255));
  EXPECT_EQ(t.pic.Pixel(30, 12), RGB(255, 255, 255));
  EXPECT_FALSE(RenderSourceToTexture(FailToDraw, nullptr, 1, &area, nullptr, nullptr, nullptr, false,
                                     nullptr, size));
  EXPECT_FALSE(RenderSourceToTexture(nullptr, nullptr, 1, &area, nullptr, nullptr, nullptr, false,
                                     nullptr, size));
}

TEST(SourceToTexture, ABitmapIsPlacedStretchedOrKeepingItsAspect)
{
  const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
  GRECT area{0, 0, 100, 50};
  int size[2] = {8, 4};
  std::vector<unsigned char> dib = PackedDib(1, 2, {blue, green});  // blue above green
  auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  {
    TexturedPicture t;
    ASSERT_TRUE(RenderSourceToTexture(nullptr, nullptr, 0, &area, &area, bitmap, nullptr, false, nullptr, size));
    t.Show();
    EXPECT_EQ(t.pic.Pixel(16, 13), blue);  // the top of the picture
    EXPECT_EQ(t.pic.Pixel(16, 2), green);
  }
  {
    // Scaled by max(50 / 2, 100 / 1) = 100: only the image's top pixel shows
    TexturedPicture t;
    ASSERT_TRUE(RenderSourceToTexture(nullptr, nullptr, 0, &area, &area, bitmap, nullptr, true, nullptr, size));
    t.Show();
    EXPECT_EQ(t.pic.Pixel(16, 13), blue);
    EXPECT_EQ(t.pic.Pixel(16, 2), blue);
  }
  {
    // Under a transformation: moved right by half the area
    TexturedPicture t;
    IMAXFORM shift{1, 0, 0, 1, 50, 0};
    ASSERT_TRUE(RenderSourceToTexture(nullptr, nullptr, 0, &area, &area, bitmap, &shift, false, nullptr, size));
    t.Show();
    EXPECT_EQ(t.pic.Pixel(4, 13), RGB(255, 255, 255));
    EXPECT_EQ(t.pic.Pixel(28, 13), blue);
  }
  // A header that describes no picture gives false; no source at all does
  // nothing and succeeds.
  std::vector<unsigned char> bad = dib;
  reinterpret_cast<BITMAPINFOHEADER*>(bad.data())->biBitCount = 7;
  EXPECT_FALSE(RenderSourceToTexture(nullptr, nullptr, 0, &area, &area,
                                     reinterpret_cast<const BITMAPINFOHEADER*>(bad.data()), nullptr, false,
                                     nullptr, size));
  EXPECT_TRUE(RenderSourceToTexture(nullptr, nullptr, 0, &area, &area, nullptr, nullptr, false, nullptr, size));
}

}  // namespace
