// Inside the image library: the records behind HDC and HBITMAP, shared by
// the device-context subset and the output devices. Qt stays in the .cpp
// files; the painters are reached through opaque pointers here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vazudur2/Gdi.h"

class QPainter;
class QImage;
class QPaintDevice;
class QRegion;

namespace ima {

struct BitmapRecord : HBITMAP__ {
  std::vector<unsigned char> info;  // header and colour table
  std::vector<unsigned char> bits;
  bool stock = false;
  struct DcRecord* selectedIn = nullptr;
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER)); }
};

// The picture behind a window's client area (see WindowDC.cpp): device
// contexts of the window draw into it, the window shows it when it repaints.
struct WindowSurface;
// The surface's image at the window's current size (null once the window is
// gone); only one painter may be open on it: the one of `user`, whose
// previous owner's painter is ended first.
QImage* SurfaceImageFor(WindowSurface* surface, struct DcRecord* user);
// The DC no longer paints on the surface.
void SurfaceReleased(WindowSurface* surface, struct DcRecord* user);

struct DcRecord : HDC__ {
  enum Kind { MEMORY, SCREEN, PDF, WINDOW } kind = MEMORY;
  int dpiX = 96, dpiY = 96;
  BitmapRecord* selected = nullptr;
  // The painter over the selected bitmap (memory), the window's picture
  // (window) or the PDF pages; made on first use, ended when the surface
  // changes.
  std::unique_ptr<QImage> image;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<QPaintDevice> writer;  // PDF writer, printer or SVG generator
  std::string outputPath, partialPath;  // PDF: the file and its name until EndDoc
  bool docStarted = false;
  BOOL (*abortProc)(HDC, int) = nullptr;
  int widthPx = 1, heightPx = 1;  // drawing surface in device pixels
  bool bottomUp = false;
  bool ended = false;  // PDF document finished
  bool pageEnded = false;  // EndPage seen: the next StartPage opens a page
  // Bumped whenever the painter is made anew: devices reapply their clip.
  unsigned generation = 1;
  const void* lastUser = nullptr;
  // Window contexts: the window, its surface, and the region painting is
  // limited to (BeginPaint's update region; null: the whole client area).
  HWND hwnd = nullptr;
  WindowSurface* surface = nullptr;
  std::unique_ptr<QRegion> dcClip;   // what drawing is limited to
  std::unique_ptr<QRegion> sysClip;  // the window's update region while painting
  // The mix mode of pens and brushes (R2_...)
  int rop2 = 13;
  // Pages that the window system's PDF engine writes (PDF files and
  // printers): the device pixels by which a drawn outline may stray when
  // vertices it cannot show are left out (0: all are kept). The engine
  // spends its time compressing each vertex it is given.
  double outlineTolerance = 0;
  ~DcRecord();
  QPainter* Painter();
  void EndSurface();
  // Sets the context's own clip on its painter (replacing any other clip);
  // false when it has none.
  bool ApplyDcClip(QPainter* p) const;
};

DcRecord* DcOf(HDC hdc);
// The region of a region handle (null for other handles).
const QRegion* RegionOf(HRGN rgn);
DcRecord* NewWindowDc(HWND hwnd, WindowSurface* surface);
void FreeDc(DcRecord* dc);
int ScreenDpiX();
int ScreenDpiY();
// Sets the painter's composition for a mix mode.
void ApplyRop2(QPainter* p, int rop2);

}  // namespace ima
