// OpenGL pictures rendered into bitmap sections without a display.
#include <gtest/gtest.h>

#include "afx/Exceptions.h"
#include "base/MemoryBlocks.h"
#include "view/GLDib.h"

namespace {

// Maps one GL unit to one pixel with the origin at the bottom left, so quad coordinates equal
// columns and rows of the bottom-up section. It needs a current context, so the tests call it
// after Create.
void OrthoPixels(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A z of 0 lies halfway through the -1 to 1 depth range, nearer than the cleared far depth, so the
// quad passes the depth test.
void Quad(double x0, double y0, double x1, double y1) {
  glBegin(GL_QUADS);
  glVertex3d(x0, y0, 0);
  glVertex3d(x1, y0, 0);
  glVertex3d(x1, y1, 0);
  glVertex3d(x0, y1, 0);
  glEnd();
}

TEST(GLDib, QuadRendersAndItsDepthMaskMarksExactlyTheCoveredPixels) {
  const int W = 61, H = 40;  // a width that is not a multiple of 8
  CGLDib dib;
  dib.Create(W, H, 24, 0);
  ASSERT_NE(dib.GetRenderingContext(), nullptr);
  EXPECT_FALSE(dib.HasPalette());
  OrthoPixels(W, H);
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // GL writes depth only while the depth test is enabled; without this line the quad would be red
  // but the mask read below would stay empty.
  glEnable(GL_DEPTH_TEST);
  glColor3f(1, 0, 0);
  Quad(10, 5, 30, 20);
  // The section's memory is read directly below, so the drawing has to be complete first.
  glFinish();

  // The section: 24-bit, bottom row first
  const auto* bits = static_cast<const unsigned char*>(dib.GetBits());
  // Rows are padded to a multiple of 4 bytes: 61 * 3 = 183 becomes 184.
  LONG stride = DibRowBytes(W, 24);
  // Pixels are stored blue, green, red, so index 2 is red. Green tells the quad (0) from the white
  // background (255).
  auto px = [&](int x, int y) { return bits + y * stride + 3 * x; };
  EXPECT_EQ(px(15, 10)[2], 255);
  EXPECT_EQ(px(15, 10)[1], 0);
  EXPECT_EQ(px(15, 10)[0], 0);
  EXPECT_EQ(px(40, 10)[1], 255);
  EXPECT_EQ(px(15, 30)[1], 255);

  BITMAPINFOHEADER* mask = ReadDepthMaskDIB(W, H);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->biBitCount, 1);
  EXPECT_EQ(mask->biWidth, W);
  EXPECT_EQ(mask->biHeight, H);
  EXPECT_EQ(mask->biSizeImage, 8u * H);  // 61 bits padded to 64
  const auto* colors = reinterpret_cast<const RGBQUAD*>(mask + 1);
  EXPECT_EQ(colors[1].rgbRed, 255);
  const auto* mbits = reinterpret_cast<const unsigned char*>(colors + 2);
  int set = 0;
  // Columns run to 64 and not to W, so the three padding bits of each row are checked to be clear
  // as well.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 64; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
      bool bit = mbits[y * 8 + x / 8] & (0x80 >> (x % 8));
      // A pixel is covered when its centre is: 10.5 to 29.5 gives 20 columns, 5.5 to 19.5 gives 15
      // rows.
      bool covered = x >= 10 && x < 30 && y >= 5 && y < 20;
      ASSERT_EQ(bit, covered) << x << "," << y;
      set += bit;
    }
  EXPECT_EQ(set, 20 * 15);
  FreeIfSet(mask);

  BITMAPINFOHEADER* packed = dib.GetPackedDIB(false);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->biBitCount, 24);
  EXPECT_EQ(packed->biSizeImage, static_cast<DWORD>(stride * H));
  // A 24-bit DIB has no colour table here, so the pixels follow the header at once.
  const auto* pbits = reinterpret_cast<const unsigned char*>(packed + 1);
  EXPECT_EQ(pbits[10 * stride + 3 * 15 + 2], 255);
  FreeIfSet(packed);
}

TEST(GLDib, ThirtyTwoBitsDrawStraightIntoTheSection) {
  CGLDib dib;
  dib.Create(16, 8, 32, 8);
  OrthoPixels(16, 8);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  const auto* bits = static_cast<const unsigned char*>(dib.GetBits());
  EXPECT_EQ(bits[0], 255);  // blue
  EXPECT_EQ(bits[2], 0);
}

TEST(GLDib, EightBitsGetTheThreeThreeTwoPaletteWithSystemColours) {
  CGLDib dib;
  dib.Create(8, 8, 8, 0);
  ASSERT_TRUE(dib.HasPalette());
  const auto& pal = dib.GetPalette();
  ASSERT_EQ(pal.size(), 256u);
  // The index holds red in bits 0-2, green in 3-5 and blue in 6-7. Index 9 is red 1 and green 1,
  // each 255 / 7 = 36. Index 3 would be red 109 by that rule, but holds the system colour 128.
  struct Entry {
    int index, r, g, b;
  } cases[] = {
      {0, 0, 0, 0},        {7, 255, 0, 0},       {255, 255, 255, 255}, {0x38, 0, 255, 0},
      {0xC0, 0, 0, 255},   {3, 128, 0, 0},       {24, 0, 128, 0},      {91, 192, 192, 192},
      {164, 128, 128, 128}, {236, 255, 251, 240}, {9, 36, 36, 0},
  };
  for (const Entry& e : cases) {
    EXPECT_EQ(pal[e.index].peRed, e.r) << e.index;
    EXPECT_EQ(pal[e.index].peGreen, e.g) << e.index;
    EXPECT_EQ(pal[e.index].peBlue, e.b) << e.index;
  }
  // Rendering reduces to palette indexes: white is index 255
  OrthoPixels(8, 8);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  EXPECT_EQ(static_cast<const unsigned char*>(dib.GetBits())[0], 255);
}

TEST(GLDib, FailedCreationReleasesTheSectionWithoutOpenGL) {
  {
    // The inner block ends the object's life before the check that no context is left current.
    CGLDib dib;
    try {
      dib.Create(8, 8, 16, 0);  // no pixel format of 16 bits
      ADD_FAILURE();
    } catch (CUserException* e) {
      e->Delete();
    }
    EXPECT_NE(dib.GetSection(), nullptr);
    EXPECT_EQ(dib.GetRenderingContext(), nullptr);
  }
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  CGLDib again;
  again.Create(4, 4, 24, 0);
  EXPECT_NE(wglGetCurrentContext(), nullptr);
}

}  // namespace
