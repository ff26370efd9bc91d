// Rendering contexts on device-independent bitmaps, without a display: the
// pixel-format and context calls of the Windows OpenGL binding over an
// off-screen renderer. A context is created on a memory device context
// whose selected DIB section (24 or 32 bits) receives the picture, bottom
// row first as OpenGL reads it; glFlush and glFinish bring the section up to
// date. OpenGL and GLU themselves are used as they are.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include "vazudur2/Gdi.h"
#include "win/win.h"

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_NEED_PALETTE 0x00000080
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0

// Formats: 1 = 32-bit BGRA, 2 = 24-bit BGR, 3 = 8-bit 3-3-2 (needs a
// palette; rendered through a 32-bit buffer and reduced on flush). Depth 16
// or 24 bits, stencil 0 or 8.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int DescribePixelFormat(HDC hdc, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC hdc);
HGLRC wglCreateContext(HDC hdc);
// Null context: releases the current one (its bitmap is brought up to date).
BOOL wglMakeCurrent(HDC hdc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
