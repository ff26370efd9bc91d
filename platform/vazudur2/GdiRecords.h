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
class QPdfWriter;

namespace ima {

struct BitmapRecord : HBITMAP__ {
  std::vector<unsigned char> info;  // header and colour table
  std::vector<unsigned char> bits;
  bool stock = false;
  struct DcRecord* selectedIn = nullptr;
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER)); }
};

struct DcRecord : HDC__ {
  enum Kind { MEMORY, SCREEN, PDF } kind = MEMORY;
  int dpiX = 96, dpiY = 96;
  BitmapRecord* selected = nullptr;
  // The painter over the selected bitmap (memory) or the PDF pages; made on
  // first use, ended when the surface changes.
  std::unique_ptr<QImage> image;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<QPdfWriter> writer;
  int widthPx = 1, heightPx = 1;  // drawing surface in device pixels
  bool bottomUp = false;
  bool ended = false;  // PDF document finished
  bool pageEnded = false;  // EndPage seen: the next StartPage opens a page
  // Bumped whenever the painter is made anew: devices reapply their clip.
  unsigned generation = 1;
  const void* lastUser = nullptr;
  ~DcRecord();
  QPainter* Painter();
  void EndSurface();
};

DcRecord* DcOf(HDC hdc);
int ScreenDpiX();
int ScreenDpiY();

}  // namespace ima
