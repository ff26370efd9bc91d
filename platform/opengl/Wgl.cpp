/*
 * Implements the WGL calls on top of OSMesa, drawing into the DIB section selected in a memory
 * device context. SetPixelFormat must come first: it records a format for the HDC in g_formats,
 * and wglCreateContext fails without one. wglMakeCurrent then binds the section's memory, or a
 * BGRA buffer for 24- and 8-bit sections, which Sync copies over on flush, finish, switch and
 * release. The format table is shared under g_lock, while the current context belongs to each
 * thread.
 */
#include "opengl/Wgl.h"

#include <GL/osmesa.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// An HGLRC is a pointer to this struct. The bits belong to the DIB section and are not freed here;
// wglMakeCurrent reads them again, with the size and bit count, at each binding.
struct GlContext {
  OSMesaContext ctx = nullptr;
  HDC hdc = nullptr;
  int format = 0;
  std::vector<unsigned char> buffer;  // BGRA when the section is not 32-bit
  void* bits = nullptr;
  int width = 0, height = 0, bitCount = 0;
};

std::mutex g_lock;
std::map<HDC, std::pair<int, PIXELFORMATDESCRIPTOR>> g_formats;
thread_local GlContext* t_current = nullptr;

constexpr int kFormats = 3;

// The shifts of format 3 must agree with the packing in Sync: red in bits 0 to 2, green in 3 to 5,
// blue in 6 and 7.
void Describe(int format, PIXELFORMATDESCRIPTOR* pfd, int depth, int stencil) {
  std::memset(pfd, 0, sizeof *pfd);
  pfd->nSize = sizeof *pfd;
  pfd->nVersion = 1;
  pfd->dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
  pfd->iPixelType = PFD_TYPE_RGBA;
  pfd->cDepthBits = static_cast<BYTE>(depth);
  pfd->cStencilBits = static_cast<BYTE>(stencil);
  pfd->iLayerType = PFD_MAIN_PLANE;
  if (format == 3) {
    pfd->dwFlags |= PFD_NEED_PALETTE;
    pfd->cColorBits = 8;
    pfd->cRedBits = 3, pfd->cRedShift = 0;
    pfd->cGreenBits = 3, pfd->cGreenShift = 3;
    pfd->cBlueBits = 2, pfd->cBlueShift = 6;
  } else {
    pfd->cColorBits = format == 1 ? 32 : 24;
    pfd->cRedBits = pfd->cGreenBits = pfd->cBlueBits = 8;
    pfd->cRedShift = 16, pfd->cGreenShift = 8, pfd->cBlueShift = 0;
  }
}

// Copies the context's own buffer into a 24- or 8-bit section.
void Sync(GlContext* c) {
  // A 32-bit section is the renderer's own target, so there is nothing to copy.
  if (!c || c->bitCount == 32 || !c->bits || c->buffer.empty()) return;
  auto* dst = static_cast<unsigned char*>(c->bits);
  // DIB rows are padded to four bytes, so 5 pixels of 24 bits fill 15 bytes but take 16. The
  // buffer's rows have no padding, hence the two separate steps.
  LONG stride = DibRowBytes(c->width, c->bitCount);
  for (int y = 0; y < c->height; ++y) {
    const unsigned char* s = c->buffer.data() + static_cast<size_t>(y) * c->width * 4;
    unsigned char* d = dst + static_cast<size_t>(y) * stride;
    for (int x = 0; x < c->width; ++x, s += 4) {
      if (c->bitCount == 24) {
        d[3 * x] = s[0], d[3 * x + 1] = s[1], d[3 * x + 2] = s[2];
      } else {
        // Keeps the top bits of each channel: red 64, green 128 and blue 255 give 2, 4 and 3,
        // packed as 2 + 32 + 192 = 226.
        d[x] = static_cast<unsigned char>((s[2] >> 5) | ((s[1] >> 5) << 3) | ((s[0] >> 6) << 6));
      }
    }
  }
}

using GlVoidFn = void (*)();
// glFlush and glFinish are defined below under the renderer's own names, so the originals are
// looked up here; a direct call would come back to the wrapper.
GlVoidFn RealFn(const char* name) {
  return reinterpret_cast<GlVoidFn>(OSMesaGetProcAddress(name));
}

}  // namespace

// glFlush and glFinish of the renderer, then the section brought up to date.
extern "C" {
GLAPI void GLAPIENTRY glFlush(void) {
  static GlVoidFn real = RealFn("glFlush");
  // The renderer goes first, so that Sync copies a finished picture.
  if (real) real();
  Sync(t_current);
}
GLAPI void GLAPIENTRY glFinish(void) {
  static GlVoidFn real = RealFn("glFinish");
  if (real) real();
  Sync(t_current);
}
}

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (!hdc || !pfd || pfd->nSize != sizeof(PIXELFORMATDESCRIPTOR)) return 0;
  if (!(pfd->dwFlags & PFD_DRAW_TO_BITMAP) || !(pfd->dwFlags & PFD_SUPPORT_OPENGL)) return 0;
  if (pfd->iPixelType != PFD_TYPE_RGBA) return 0;
  switch (pfd->cColorBits) {
    case 32: return 1;
    case 24: return 2;
    case 8: return 3;
    default: return 0;
  }
}

int DescribePixelFormat(HDC, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd) {
  if (format < 1 || format > kFormats) return 0;
  // Describes the default depth of 16 without stencil, whatever was set for a device context. With
  // a null pfd the call still returns the number of formats.
  if (pfd && size >= sizeof *pfd) Describe(format, pfd, 16, 0);
  return kFormats;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  if (!hdc || format < 1 || format > kFormats) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_formats.find(hdc);
  if (it != g_formats.end()) return it->second.first == format;  // set once per context
  PIXELFORMATDESCRIPTOR d;
  // A request above 16, such as 32, gets 24 bits of depth. A null pfd gets 16 and no stencil.
  int depth = pfd && pfd->cDepthBits > 16 ? 24 : 16;
  int stencil = pfd && pfd->cStencilBits ? 8 : 0;
  Describe(format, &d, depth, stencil);
  g_formats[hdc] = {format, d};
  return TRUE;
}

int GetPixelFormat(HDC hdc) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_formats.find(hdc);
  return it == g_formats.end() ? 0 : it->second.first;
}

HGLRC wglCreateContext(HDC hdc) {
  PIXELFORMATDESCRIPTOR pfd;
  int format;
  {
    // The entry is copied out so that the lock is released before the bitmap and renderer calls.
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_formats.find(hdc);
    if (it == g_formats.end()) return nullptr;
    format = it->second.first;
    pfd = it->second.second;
  }
  void* bits = nullptr;
  const BITMAPINFOHEADER* h = GetSelectedDibHeader(hdc, &bits);
  // A positive height means a bottom-up bitmap, the only kind accepted, and its bit count must
  // match the format set.
  if (!h || h->biHeight <= 0 || h->biBitCount != (format == 1 ? 32 : format == 2 ? 24 : 8))
    return nullptr;
  auto* c = new GlContext;
  c->ctx = OSMesaCreateContextExt(OSMESA_BGRA, pfd.cDepthBits, pfd.cStencilBits, 0, nullptr);
  if (!c->ctx) {
    delete c;
    return nullptr;
  }
  c->hdc = hdc;
  c->format = format;
  return reinterpret_cast<HGLRC>(c);
}

BOOL wglMakeCurrent(HDC hdc, HGLRC context) {
  if (!context) {
    if (t_current) {
      Sync(t_current);
      OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    }
    t_current = nullptr;
    return TRUE;
  }
  auto* c = reinterpret_cast<GlContext*>(context);
  // A context stays with the device context it was created on.
  if (hdc != c->hdc) return FALSE;
  void* bits = nullptr;
  const BITMAPINFOHEADER* h = GetSelectedDibHeader(hdc, &bits);
  if (!h || h->biHeight <= 0) return FALSE;
  if (t_current && t_current != c) Sync(t_current);
  c->width = h->biWidth;
  c->height = h->biHeight;
  c->bitCount = h->biBitCount;
  c->bits = bits;
  void* target = bits;
  if (c->bitCount != 32) {
    c->buffer.assign(static_cast<size_t>(c->width) * c->height * 4, 0);
    target = c->buffer.data();
  }
  if (!OSMesaMakeCurrent(c->ctx, target, GL_UNSIGNED_BYTE, c->width, c->height)) return FALSE;
  // This setting applies to the current context, so it follows the binding. It puts the bottom row
  // first, as the bottom-up section expects.
  OSMesaPixelStore(OSMESA_Y_UP, 1);
  t_current = c;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  if (!context) return FALSE;
  auto* c = reinterpret_cast<GlContext*>(context);
  // Releasing comes before destroying, because the release still copies from the context's buffer.
  if (t_current == c) wglMakeCurrent(nullptr, nullptr);
  OSMesaDestroyContext(c->ctx);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Dropping the entry lets the same HDC be given another format later.
    g_formats.erase(c->hdc);
  }
  delete c;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return reinterpret_cast<HGLRC>(t_current); }
HDC wglGetCurrentDC() { return t_current ? t_current->hdc : nullptr; }
