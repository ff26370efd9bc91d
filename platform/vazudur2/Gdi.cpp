/*
 * Implements GDI-style contexts, bitmaps, regions and brushes on Qt, where a handle is a pointer
 * to a heap record that is checked against a set of live records. Drawing goes through
 * DcRecord::Painter, which on first use opens a QPainter on a window's image, a selected DIB's own
 * bits or a document writer, and keeps it until EndSurface. Anything that swaps or frees what the
 * painter draws on must therefore call EndSurface first. Document contexts run StartDoc,
 * StartPage, EndPage and EndDoc, and those with a partial file replace the target only at EndDoc.
 * The mutex guards membership of the sets, not the contents of a record.
 */
#include "vazudur2/Gdi.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegion>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "vazudur2/GdiRecords.h"
#include "vazudur2/SvgDevice.h"

namespace ima {

namespace {
// Copied into window, memory and screen contexts when they are made. SetScreenResolution updates
// these two and the screen context, not the other contexts made earlier.
int g_dpiX = 96, g_dpiY = 96;
// The 1 x 1 bitmap of a fresh memory context, shared by every thread's
// contexts: marked stock once, here, and never written afterwards.
BitmapRecord g_stockBitmap = [] {
  BitmapRecord stock;
  stock.stock = true;
  return stock;
}();
// Guards the four sets below. It is not recursive, so code that holds it must not call DcOf, Rgn,
// Brush or KnownBitmap, which take it themselves.
std::mutex g_recordsLock;
std::set<const void*> g_dcs;
std::set<const void*> g_bitmaps;
std::set<const void*> g_regions;
std::set<const void*> g_brushes;

// Compares the address only and does not read through it, so a stale or foreign handle gives
// false.
bool KnownDc(HDC h) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  return g_dcs.count(h) != 0;
}
bool KnownBitmap(HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  return g_bitmaps.count(h) != 0;
}
// Registers the record before its kind and resolution are set; the caller must fill them in before
// handing the handle out.
DcRecord* NewDc() {
  auto* dc = new DcRecord;
  std::lock_guard<std::mutex> lock(g_recordsLock);
  g_dcs.insert(dc);
  return dc;
}
}  // namespace

// The handle type is the base class, so a handle found in g_regions converts back with a
// static_cast.
struct RegionRecord : HRGN__ {
  QRegion region;
};
struct BrushRecord : HBRUSH__ {
  COLORREF color = 0;
};

// Null for a null or deleted handle and for one of another kind; DeleteObject relies on the last
// to find out what it was given.
RegionRecord* Rgn(HRGN h) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  return h && g_regions.count(h) ? static_cast<RegionRecord*>(h) : nullptr;
}
BrushRecord* Brush(HBRUSH h) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  return h && g_brushes.count(h) ? static_cast<BrushRecord*>(h) : nullptr;
}

// Points into the record rather than at a copy: CombineRgn and OffsetRgn change what it shows, and
// DeleteObject ends its life.
const QRegion* RegionOf(HRGN h) {
  RegionRecord* r = Rgn(h);
  return r ? &r->region : nullptr;
}

int ScreenDpiX() { return g_dpiX; }
int ScreenDpiY() { return g_dpiY; }

// Null here does not stand for the screen; GetDeviceCaps makes that substitution itself.
DcRecord* DcOf(HDC hdc) {
  if (!hdc) return nullptr;
  return KnownDc(hdc) ? static_cast<DcRecord*>(hdc) : nullptr;
}

// No painter is opened yet; the surface is asked for its image at the first Painter call. DeleteDC
// refuses this kind, so the context is released with FreeDc.
DcRecord* NewWindowDc(HWND hwnd, WindowSurface* surface) {
  DcRecord* dc = NewDc();
  dc->kind = DcRecord::WINDOW;
  dc->dpiX = g_dpiX;
  dc->dpiY = g_dpiY;
  dc->hwnd = hwnd;
  dc->surface = surface;
  return dc;
}

// EndSurface runs before the lock is taken because it calls out to SurfaceReleased, and a handle
// lookup made from there would block on the mutex.
void FreeDc(DcRecord* dc) {
  if (!dc) return;
  dc->EndSurface();
  {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    g_dcs.erase(dc);
  }
  delete dc;
}

// After FreeDc or DeleteDC this is a second EndSurface, which finds no painter or image left; a
// window context that still has its surface reports the release again.
DcRecord::~DcRecord() { EndSurface(); }

// The painter ends before the image goes, since a QPainter must not outlive the device it is
// active on. For a document, ending the painter also completes the output. The raised generation
// tells users of the context that state they set on the old painter is gone.
void DcRecord::EndSurface() {
  if (painter && painter->isActive()) painter->end();
  painter.reset();
  image.reset();
  if (kind == WINDOW && surface) SurfaceReleased(surface, this);
  ++generation;
}

// False means there is no context clip and the painter was left untouched, so the caller must
// decide what happens to a clip already on it. The region passes through the painter's current
// world transform.
bool DcRecord::ApplyDcClip(QPainter* p) const {
  if (!dcClip) return false;
  p->setClipRegion(*dcClip, Qt::ReplaceClip);
  return true;
}

// SetROP2 merely stores a mode; this puts one on a painter. R2_COPYPEN and the modes without a
// case draw as ordinary source-over painting.
void ApplyRop2(QPainter* p, int rop2) {
  switch (rop2) {
    case R2_NOT:
      p->setCompositionMode(QPainter::RasterOp_NotDestination);
      break;
    case R2_XORPEN:
      p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    case R2_NOTXORPEN:
      p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      break;
    case R2_BLACK:
      p->setCompositionMode(QPainter::RasterOp_ClearDestination);
      break;
    case R2_WHITE:
      p->setCompositionMode(QPainter::RasterOp_SetDestination);
      break;
    default:
      p->setCompositionMode(QPainter::CompositionMode_SourceOver);
      break;
  }
}

// Returns the open painter or makes one, refreshing widthPx, heightPx and bottomUp for contexts
// that draw on an image. The record owns the result, which is valid until EndSurface. Null means
// that the painter could not begin or that the document is over, so callers must check it.
QPainter* DcRecord::Painter() {
  if (painter) return painter.get();
  if (kind == WINDOW) {
    QImage* img = surface ? SurfaceImageFor(surface, this) : nullptr;
    if (!img) {
      // The window is gone: drawing goes nowhere.
      image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
      img = image.get();
    }
    widthPx = img->width();
    heightPx = img->height();
    bottomUp = false;
    painter = std::make_unique<QPainter>();
    if (!painter->begin(img)) {
      painter.reset();
      return nullptr;
    }
    ApplyDcClip(painter.get());
    ++generation;
    return painter.get();
  }
  if (kind == PDF) {
    // Beginning on the writer again would start its output over, so a document that was ended or
    // aborted gets no painter.
    if (!writer || ended) return nullptr;
    painter = std::make_unique<QPainter>();
    if (!painter->begin(writer.get())) {
      painter.reset();
      return nullptr;
    }
    ++generation;
    return painter.get();
  }
  // Only 32-bit and 24-bit DIBs can be painted on directly. With 1, 4, 8 or 16 bits the format
  // stays invalid and drawing falls through to the 1 x 1 image below.
  QImage::Format format = QImage::Format_Invalid;
  BitmapRecord* bm = selected;
  if (kind == MEMORY && bm && !bm->stock) {
    const BITMAPINFOHEADER* h = bm->Header();
    if (h->biBitCount == 32) format = QImage::Format_RGB32;
    if (h->biBitCount == 24) format = QImage::Format_BGR888;
    if (format != QImage::Format_Invalid) {
      widthPx = h->biWidth;
      heightPx = h->biHeight < 0 ? -h->biHeight : h->biHeight;
      bottomUp = h->biHeight > 0;
      // The image wraps the bitmap's bits without copying, so painting changes the memory that
      // CreateDIBSection handed out. The bits must stay in place while the image lives:
      // DeleteObject refuses a selected bitmap, and SelectObject ends the surface before it
      // switches.
      image = std::make_unique<QImage>(bm->bits.data(), widthPx, heightPx,
                                       DibRowBytes(widthPx, h->biBitCount), format);
    }
  }
  if (!image) {
    // The screen, or a memory context without a drawable bitmap: drawing
    // goes nowhere.
    widthPx = heightPx = 1;
    bottomUp = false;
    image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
  }
  painter = std::make_unique<QPainter>();
  if (!painter->begin(image.get())) {
    painter.reset();
    return nullptr;
  }
  if (bottomUp) {
    // Rows of a bottom-up DIB: painting through a vertical flip leaves the
    // bits exactly as the picture read from the bottom row up.
    painter->setWorldTransform(QTransform(1, 0, 0, -1, 0, heightPx));
  }
  // Must follow the flip, because the clip region is mapped by the transform in force when it is
  // set. In a 10-row bottom-up DIB, picture row 0 maps to stored row 9, and the clip has to land
  // there too.
  ApplyDcClip(painter.get());
  ++generation;
  return painter.get();
}

}  // namespace ima

using ima::BitmapRecord;
using ima::DcRecord;

// The given context is ignored: the resolution is the screen's. Until SelectObject puts in a real
// bitmap, drawing goes to a 1 x 1 image and is lost.
HDC CreateCompatibleDC(HDC) {
  DcRecord* dc = ima::NewDc();
  dc->kind = DcRecord::MEMORY;
  dc->dpiX = ima::g_dpiX;
  dc->dpiY = ima::g_dpiY;
  dc->selected = &ima::g_stockBitmap;
  return dc;
}

// Copies the header and colour table and starts with zeroed pixels. The pointer stored in bits
// belongs to the bitmap and ends with DeleteObject; it is set to null first, so a failed call
// leaves no stale pointer. Only RGB colour tables and memory of its own are supported, not file
// sections.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  if (bits) *bits = nullptr;
  if (!info || section || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biCompression != BI_RGB ||
      !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
    return nullptr;
  // A negative height marks a top-down DIB. It is widened before the sign changes because the
  // smallest 32-bit value has no positive counterpart, and the byte count is kept in 64 bits so
  // that the 2 GB limit can be tested.
  long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  long long size = static_cast<long long>(DibRowBytes(h.biWidth, bpp)) * rows;
  if (size <= 0 || size > (1LL << 31)) return nullptr;
  auto* bm = new BitmapRecord;
  // A zero biClrUsed means the full table: 16 entries at 4 bits, 256 at 8. Above 8 bits there is
  // no table.
  int colors = bpp <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bpp) : 0;
  if (colors > 256) colors = 256;
  bm->info.resize(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(colors));
  std::memcpy(bm->info.data(), &h, sizeof h);
  bm->Header()->biSize = sizeof(BITMAPINFOHEADER);
  // Stores the real number of entries, which SetDIBColorTable uses as its bound when it writes
  // into the table.
  bm->Header()->biClrUsed = static_cast<DWORD>(colors);
  if (colors) std::memcpy(bm->Colors(), info->bmiColors, sizeof(RGBQUAD) * static_cast<size_t>(colors));
  // A large picture may not fit in memory; that becomes a null handle instead of an exception. The
  // record is not registered yet, so deleting it is all the cleanup needed.
  try {
    bm->bits.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    delete bm;
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(ima::g_recordsLock);
    ima::g_bitmaps.insert(bm);
  }
  if (bits) *bits = bm->bits.data();
  return bm;
}

// Width and height replace those of info, while bitCount counts only when info is null. A negative
// height gives a top-down bitmap.
HBITMAP CreateSizedDIBSection(HDC hdc, int width, int height, int bitCount,
                              const BITMAPINFO* info, void** bits) {
  std::vector<unsigned char> header;
  if (info) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
    if (colors > 256) colors = 256;
    header.resize(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
    // Reads the colour table along with the header, so for 8 bits and fewer the caller's info must
    // really hold that many entries.
    std::memcpy(header.data(), info, header.size());
  } else {
    // Room for 256 entries whatever the bit count, because CreateDIBSection copies a full table
    // from here for 8 bits and fewer. The zeroed table is all black until SetDIBColorTable fills
    // it.
    header.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bitCount);
    h->biCompression = BI_RGB;
  }
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
  h->biWidth = width;
  h->biHeight = height;
  return CreateDIBSection(hdc, reinterpret_cast<BITMAPINFO*>(header.data()), DIB_RGB_COLORS, bits,
                          nullptr, 0);
}

// Takes bitmaps only, and only for memory contexts. The previous bitmap is returned so that the
// caller can select it back, which is also how a bitmap is released for deletion. A bitmap can be
// in one context at a time; the shared stock bitmap is exempt and carries no mark.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::MEMORY || !object) return nullptr;
  BitmapRecord* bm = object == &ima::g_stockBitmap ? &ima::g_stockBitmap
                     : ima::KnownBitmap(object)    ? static_cast<BitmapRecord*>(object)
                                                   : nullptr;
  if (!bm) return nullptr;
  if (!bm->stock && bm->selectedIn && bm->selectedIn != dc) return nullptr;
  BitmapRecord* old = dc->selected;
  // The painter and image still refer to the old bitmap's bits, so they close before the switch.
  dc->EndSurface();
  // Clearing the old mark before setting the new one keeps the mark right when the same bitmap is
  // selected again.
  if (old && !old->stock) old->selectedIn = nullptr;
  dc->selected = bm;
  if (!bm->stock) bm->selectedIn = dc;
  return old;
}

// The handle does not tell its kind, so each set is tried in turn; until one matches, the casts
// yield nothing but an address to look up.
BOOL DeleteObject(HGDIOBJ object) {
  if (auto* r = ima::Rgn(static_cast<HRGN>(object))) {
    std::lock_guard<std::mutex> lock(ima::g_recordsLock);
    ima::g_regions.erase(r);
    delete r;
    return TRUE;
  }
  if (auto* b = ima::Brush(static_cast<HBRUSH>(object))) {
    std::lock_guard<std::mutex> lock(ima::g_recordsLock);
    ima::g_brushes.erase(b);
    delete b;
    return TRUE;
  }
  if (!object || object == &ima::g_stockBitmap || !ima::KnownBitmap(object)) return FALSE;
  auto* bm = static_cast<BitmapRecord*>(object);
  // A context may have a painter open on these bits; select another bitmap or delete that context
  // first.
  if (bm->selectedIn) return FALSE;
  {
    std::lock_guard<std::mutex> lock(ima::g_recordsLock);
    ima::g_bitmaps.erase(bm);
  }
  delete bm;
  return TRUE;
}

// Refuses the shared screen context and window contexts, which FreeDc releases.
BOOL DeleteDC(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind == DcRecord::SCREEN || dc->kind == DcRecord::WINDOW) return FALSE;
  // Deleting a context with an open document finishes it, so its file is still put in place. After
  // EndDoc or AbortDoc this call does nothing.
  if (dc->kind == DcRecord::PDF) EndDoc(hdc);
  dc->EndSurface();
  // The bitmap outlives the context and remains the caller's; without its mark it can be selected
  // elsewhere or deleted.
  if (dc->selected && !dc->selected->stock) dc->selected->selectedIn = nullptr;
  {
    std::lock_guard<std::mutex> lock(ima::g_recordsLock);
    ima::g_dcs.erase(dc);
  }
  delete dc;
  return TRUE;
}

// A null handle asks about the screen; an unknown handle or index gives 0.
int GetDeviceCaps(HDC hdc, int index) {
  DcRecord* dc = hdc ? ima::DcOf(hdc) : ima::DcOf(GetScreenDC());
  if (!dc) return 0;
  switch (index) {
    case LOGPIXELSX:
      return dc->dpiX;
    case LOGPIXELSY:
      return dc->dpiY;
    case TECHNOLOGY:
      return dc->kind == DcRecord::PDF ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
    case VERTRES: {
      if (dc->kind == DcRecord::SCREEN) return index == HORZRES ? 1920 : 1080;
      if (dc->kind == DcRecord::PDF) return index == HORZRES ? dc->widthPx : dc->heightPx;
      if (dc->kind == DcRecord::WINDOW) {
        // Called for its side effect: widthPx and heightPx of a window context are set when the
        // painter is made.
        dc->Painter();
        return index == HORZRES ? dc->widthPx : dc->heightPx;
      }
      // Matches the 1 x 1 image that Painter uses when no real bitmap is selected.
      if (!dc->selected || dc->selected->stock) return 1;
      const BITMAPINFOHEADER* h = dc->selected->Header();
      return index == HORZRES ? h->biWidth : (h->biHeight < 0 ? -h->biHeight : h->biHeight);
    }
    case RASTERCAPS:
      return 0;  // no device here draws in bands
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
      if (dc->kind == DcRecord::PDF) return index == PHYSICALWIDTH ? dc->widthPx : dc->heightPx;
      return 0;
    case BITSPIXEL:
      if (dc->kind == DcRecord::MEMORY && dc->selected && !dc->selected->stock)
        return dc->selected->Header()->biBitCount;
      return 32;
    default:
      return 0;
  }
}

// Returns the number of entries written, cut at the end of the table: with 16 entries, start 10
// and count 10 writes 6. Bitmaps above 8 bits have no entries and give 0.
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || !dc->selected || dc->selected->stock || !colors) return 0;
  BitmapRecord* bm = dc->selected;
  UINT n = bm->Header()->biClrUsed;
  if (start >= n) return 0;
  if (count > n - start) count = n - start;
  std::memcpy(bm->Colors() + start, colors, sizeof(RGBQUAD) * count);
  return count;
}

BOOL GdiFlush() { return TRUE; }

namespace {
// The pixels of a memory or window context as an image, top row first (a
// copy: the source may be painted on while it is used).
QImage SourceImage(DcRecord* dc, const QRect& area) {
  // Painter is called even though nothing is drawn, because the window's image is reached as the
  // device of its painter.
  if (dc->kind == DcRecord::WINDOW) {
    QPainter* p = dc->Painter();
    if (!p) return QImage();
    return static_cast<QImage*>(p->device())->copy(area);
  }
  if (dc->kind != DcRecord::MEMORY || !dc->selected || dc->selected->stock) return QImage();
  BitmapRecord* bm = dc->selected;
  const BITMAPINFOHEADER* h = bm->Header();
  int w = h->biWidth, hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  QImage::Format format = h->biBitCount == 32 ? QImage::Format_RGB32
                          : h->biBitCount == 24 ? QImage::Format_BGR888
                                                : QImage::Format_Invalid;
  // Bitmaps of 16 bits and fewer cannot be read this way, so BitBlt from them returns FALSE and
  // GetPixel returns CLR_INVALID.
  if (format == QImage::Format_Invalid) return QImage();
  QImage view(bm->bits.data(), w, hh, DibRowBytes(w, h->biBitCount), format);
  // Picture row y is stored row height - 1 - y. For rows 2 to 4 of a 10-row DIB the block starts
  // at stored row 5 and covers 5 to 7; mirroring it then brings stored row 7, which is picture row
  // 2, to the top.
  if (h->biHeight > 0) {
    // Stored bottom row first
    QRect flipped(area.left(), hh - 1 - area.bottom(), area.width(), area.height());
    return view.copy(flipped).mirrored(false, true).convertToFormat(QImage::Format_RGB32);
  }
  return view.copy(area).convertToFormat(QImage::Format_RGB32);
}

// The inverting operations are limited to 32-bit images; on a 24-bit DIB or a document BitBlt and
// PatBlt return FALSE for them.
bool RasterTarget(QPainter* p) {
  QPaintDevice* d = p->device();
  return d && d->devType() == QInternal::Image &&
         static_cast<QImage*>(d)->format() == QImage::Format_RGB32;
}
}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  DcRecord* d = ima::DcOf(dest);
  DcRecord* s = ima::DcOf(source);
  if (!d || !s || width <= 0 || height <= 0) return FALSE;
  if (rop != SRCCOPY && rop != SRCINVERT) return FALSE;
  // The block is a copy taken before the target is painted, so source and destination may be the
  // same context with overlapping areas.
  QImage block = SourceImage(s, QRect(sx, sy, width, height));
  if (block.isNull()) return FALSE;
  QPainter* p = d->Painter();
  if (!p) return FALSE;
  if (rop == SRCINVERT && !RasterTarget(p)) return FALSE;
  // The painter is shared with other users of the context, so clip and composition mode are put
  // back afterwards. In between, only the context's own clip applies, not one that such a user
  // set.
  p->save();
  if (!d->ApplyDcClip(p)) p->setClipping(false);
  p->setCompositionMode(rop == SRCINVERT ? QPainter::RasterOp_SourceXorDestination
                                         : QPainter::CompositionMode_Source);
  // Pixels of the source outside its bitmap are left as they are
  p->drawImage(QPointF(x, y), block);
  p->restore();
  return TRUE;
}

// BLACKNESS and WHITENESS ignore the brush, and DSTINVERT depends only on the pixels already
// there. An unlisted operation fails before the painter's state is touched.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop, COLORREF brush) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || width <= 0 || height <= 0) return FALSE;
  QPainter* p = dc->Painter();
  if (!p) return FALSE;
  QColor colour(GetRValue(brush), GetGValue(brush), GetBValue(brush));
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  switch (rop) {
    case PATCOPY: break;
    case BLACKNESS: colour = Qt::black; break;
    case WHITENESS: colour = Qt::white; break;
    case PATINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case DSTINVERT: mode = QPainter::RasterOp_NotDestination; break;
    default: return FALSE;
  }
  if (mode != QPainter::CompositionMode_Source && !RasterTarget(p)) return FALSE;
  p->save();
  if (!dc->ApplyDcClip(p)) p->setClipping(false);
  p->setCompositionMode(mode);
  p->fillRect(QRect(x, y, width, height), colour);
  p->restore();
  return TRUE;
}

namespace {
int KindOf(const QRegion& r) {
  return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
// Edges may come in either order. The right and bottom edges are exclusive while QRect stores
// inclusive corners: 10, 20, 30, 25 becomes the corners (10, 20) and (29, 24), which is 20 x 5
// pixels. Equal edges give an empty rectangle.
QRect RectOf(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return r > l && b > t ? QRect(QPoint(l, t), QPoint(r - 1, b - 1)) : QRect();
}
// The reverse conversion adds 1 to get exclusive edges back; an empty rectangle becomes all zeros.
RECT RectOf(const QRect& r) {
  return r.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}
// The painter, if made, takes the context's new clip at once; devices on
// the context apply theirs again.
void ClipChanged(DcRecord* dc) {
  // Without a painter there is nothing to update, since Painter applies the clip when it makes
  // one.
  if (dc->painter) {
    if (!dc->ApplyDcClip(dc->painter.get())) dc->painter->setClipping(false);
  }
  ++dc->generation;
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = new ima::RegionRecord;
  r->region = QRegion(RectOf(left, top, right, bottom));
  std::lock_guard<std::mutex> lock(ima::g_recordsLock);
  ima::g_regions.insert(r);
  return r;
}
HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}
// The destination must be an existing region and may also be one of the operands, because each
// result is computed in full before it is assigned. Operand b may be null only for RGN_COPY.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  ima::RegionRecord *d = ima::Rgn(dest), *ra = ima::Rgn(a), *rb = ima::Rgn(b);
  if (!d || !ra || (mode != RGN_COPY && !rb)) return RGN_ERROR;
  switch (mode) {
    case RGN_AND: d->region = ra->region.intersected(rb->region); break;
    case RGN_OR: d->region = ra->region.united(rb->region); break;
    case RGN_XOR: d->region = ra->region.xored(rb->region); break;
    case RGN_DIFF: d->region = ra->region.subtracted(rb->region); break;
    case RGN_COPY: d->region = ra->region; break;
    default: return RGN_ERROR;
  }
  return KindOf(d->region);
}
int OffsetRgn(HRGN rgn, int dx, int dy) {
  ima::RegionRecord* r = ima::Rgn(rgn);
  if (!r) return RGN_ERROR;
  r->region.translate(dx, dy);
  return KindOf(r->region);
}
// An empty region gives an all-zero box and NULLREGION, which is not an error.
int GetRgnBox(HRGN rgn, RECT* box) {
  ima::RegionRecord* r = ima::Rgn(rgn);
  if (!r || !box) return RGN_ERROR;
  *box = RectOf(r->region.boundingRect());
  return KindOf(r->region);
}
BOOL PtInRegion(HRGN rgn, int x, int y) {
  ima::RegionRecord* r = ima::Rgn(rgn);
  return r && r->region.contains(QPoint(x, y));
}
BOOL EqualRgn(HRGN a, HRGN b) {
  ima::RegionRecord *ra = ima::Rgn(a), *rb = ima::Rgn(b);
  return ra && rb && ra->region == rb->region;
}
HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new ima::BrushRecord;
  // Keeps the three colour bytes and drops the top byte.
  b->color = color & 0xFFFFFF;
  std::lock_guard<std::mutex> lock(ima::g_recordsLock);
  ima::g_brushes.insert(b);
  return b;
}

// The region is copied, so the caller may change or delete it afterwards. A null region removes
// the caller's clip, but sysClip stays in force: a selected region can narrow it, never widen it.
int SelectClipRgn(HDC hdc, HRGN rgn) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc) return RGN_ERROR;
  const QRegion* r = rgn ? ima::RegionOf(rgn) : nullptr;
  if (rgn && !r) return RGN_ERROR;
  if (r)
    dc->dcClip = std::make_unique<QRegion>(dc->sysClip ? r->intersected(*dc->sysClip) : *r);
  else if (dc->sysClip)
    dc->dcClip = std::make_unique<QRegion>(*dc->sysClip);
  else
    dc->dcClip.reset();
  ClipChanged(dc);
  if (!dc->dcClip) return SIMPLEREGION;
  return KindOf(*dc->dcClip);
}

// Without a clip the box is the whole surface, from 0, 0 to the width and height that
// GetDeviceCaps reports.
int GetClipBox(HDC hdc, RECT* box) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || !box) return RGN_ERROR;
  if (dc->dcClip) {
    *box = RectOf(dc->dcClip->boundingRect());
    return KindOf(*dc->dcClip);
  }
  *box = RECT{0, 0, GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
  return SIMPLEREGION;
}

// Paints plain colour whatever mode SetROP2 stored, and leaves the painter as it was.
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  DcRecord* dc = ima::DcOf(hdc);
  const QRegion* r = ima::RegionOf(rgn);
  ima::BrushRecord* b = ima::Brush(brush);
  if (!dc || !r || !b) return FALSE;
  QPainter* p = dc->Painter();
  if (!p) return FALSE;
  p->save();
  // The region narrows the context's clip when there is one; otherwise it replaces any clip left
  // on the painter.
  if (dc->ApplyDcClip(p))
    p->setClipRegion(*r, Qt::IntersectClip);
  else
    p->setClipRegion(*r, Qt::ReplaceClip);
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // Filling the bounding box is enough, because the clip cuts it to the region's shape.
  p->fillRect(r->boundingRect(), QColor(GetRValue(b->color), GetGValue(b->color), GetBValue(b->color)));
  p->restore();
  return TRUE;
}

BOOL FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return FALSE;
  HRGN r = CreateRectRgnIndirect(rect);
  BOOL ok = FillRgn(hdc, r, brush);
  DeleteObject(r);
  return ok;
}

// Returns the previous mode, or 0 on failure. BitBlt, PatBlt and FillRgn do not look at the stored
// mode.
int SetROP2(HDC hdc, int mode) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->rop2;
  dc->rop2 = mode;
  return old;
}
int GetROP2(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  return dc ? dc->rop2 : 0;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || x < 0 || y < 0) return CLR_INVALID;
  if (dc->kind != DcRecord::WINDOW && dc->kind != DcRecord::MEMORY) return CLR_INVALID;
  if (dc->kind == DcRecord::WINDOW) {
    QPainter* p = dc->Painter();
    if (!p) return CLR_INVALID;
    const QImage* img = static_cast<QImage*>(p->device());
    if (x >= img->width() || y >= img->height()) return CLR_INVALID;
    QRgb c = img->pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
  }
  QImage one = SourceImage(dc, QRect(x, y, 1, 1));
  if (one.isNull()) return CLR_INVALID;
  // A non-null image means that a real bitmap is selected, so the header can be read here. The
  // bounds are tested separately because QImage::copy also returns pixels for an area outside the
  // picture.
  const BITMAPINFOHEADER* h = dc->selected->Header();
  if (x >= h->biWidth || y >= (h->biHeight < 0 ? -h->biHeight : h->biHeight)) return CLR_INVALID;
  QRgb c = one.pixel(0, 0);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Both results point into the selected bitmap and end with it. The bits are in stored order,
// bottom row first when biHeight is positive.
const BITMAPINFOHEADER* GetSelectedDibHeader(HDC hdc, void** bits) {
  DcRecord* dc = ima::DcOf(hdc);
  if (bits) *bits = nullptr;
  if (!dc || !dc->selected || dc->selected->stock) return nullptr;
  if (bits) *bits = dc->selected->bits.data();
  return dc->selected->Header();
}

// A value of zero or less leaves that axis as it is.
void SetScreenResolution(int dpiX, int dpiY) {
  if (dpiX > 0) ima::g_dpiX = dpiX;
  if (dpiY > 0) ima::g_dpiY = dpiY;
  if (DcRecord* s = ima::DcOf(GetScreenDC())) {
    s->dpiX = ima::g_dpiX;
    s->dpiY = ima::g_dpiY;
  }
}

// One context for the whole process, made at the first call and kept; DeleteDC refuses it. It has
// no pixels of its own, so drawing on it goes to a 1 x 1 image.
HDC GetScreenDC() {
  static DcRecord* screen = [] {
    DcRecord* dc = ima::NewDc();
    dc->kind = DcRecord::SCREEN;
    dc->dpiX = ima::g_dpiX;
    dc->dpiY = ima::g_dpiY;
    return dc;
  }();
  return screen;
}

namespace {
// A thirty-second of a printer pixel: far below what the page shows.
constexpr double kPageOutlineTolerance = 1.0 / 32;
}  // namespace

// Writes to a .part file beside the target, which EndDoc renames. With no margins, pixel 0, 0 is
// the corner of the paper. Sizes round to whole pixels: 8.5 inches at 300 dpi is 2550.
HDC CreatePdfPrinterDC(const char* path, double widthInches, double heightInches, int dpi) {
  if (!path || !*path || widthInches <= 0 || heightInches <= 0 || dpi <= 0) return nullptr;
  DcRecord* dc = ima::NewDc();
  dc->kind = DcRecord::PDF;
  dc->dpiX = dc->dpiY = dpi;
  dc->outputPath = path;
  dc->partialPath = dc->outputPath + ".part";
  auto writer = std::make_unique<QPdfWriter>(QString::fromUtf8(dc->partialPath.c_str()));
  dc->outlineTolerance = kPageOutlineTolerance;
  writer->setResolution(dpi);
  writer->setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch));
  writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  dc->writer = std::move(writer);
  dc->widthPx = static_cast<int>(widthInches * dpi + 0.5);
  dc->heightPx = static_cast<int>(heightInches * dpi + 0.5);
  return dc;
}

HDC CreateSvgDC(const char* path, int widthPx, int heightPx, int dpi) {
  if (!path || !*path || widthPx <= 0 || heightPx <= 0 || dpi <= 0) return nullptr;
  DcRecord* dc = ima::NewDc();
  // The PDF kind covers document contexts in general, so StartDoc, EndDoc and the other document
  // calls work on SVG output and real printers too.
  dc->kind = DcRecord::PDF;
  dc->dpiX = dc->dpiY = dpi;
  dc->outputPath = path;
  dc->partialPath = dc->outputPath + ".part";
  dc->writer = ima::NewSvgDevice(dc->partialPath, nullptr, widthPx, heightPx, dpi);
  dc->widthPx = widthPx;
  dc->heightPx = heightPx;
  return dc;
}

// With no partial path set, EndDoc and AbortDoc have no file to rename or remove.
HDC CreateSvgMemoryDC(std::string* out, int widthPx, int heightPx, int dpi) {
  if (!out || widthPx <= 0 || heightPx <= 0 || dpi <= 0) return nullptr;
  DcRecord* dc = ima::NewDc();
  dc->kind = DcRecord::PDF;
  dc->dpiX = dc->dpiY = dpi;
  dc->writer = ima::NewSvgDevice(std::string(), out, widthPx, heightPx, dpi);
  dc->widthPx = widthPx;
  dc->heightPx = heightPx;
  return dc;
}

HDC CreatePrinterDC(const char* device, const char* output, double widthInches, double heightInches,
                    bool landscape, int copies) {
  if (!device || widthInches <= 0 || heightInches <= 0) return nullptr;
  // Landscape is expressed by swapping the sides while the orientation stays portrait: 8.5 x 11
  // becomes a page 11 wide and 8.5 high. Setting landscape orientation as well would turn the page
  // twice.
  if (landscape) std::swap(widthInches, heightInches);
  // This built-in device name needs no installed printer, but it does need an output path; copies
  // has no effect here.
  if (std::strcmp(device, "Print to PDF") == 0) return CreatePdfPrinterDC(output, widthInches, heightInches, 300);
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromUtf8(device));
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  printer->setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch));
  printer->setPageOrientation(QPageLayout::Portrait);
  printer->setFullPage(false);
  printer->setCopyCount(std::max(1, copies));
  if (output && *output) printer->setOutputFileName(QString::fromUtf8(output));
  DcRecord* dc = ima::NewDc();
  dc->kind = DcRecord::PDF;
  dc->dpiX = printer->logicalDpiX();
  dc->dpiY = printer->logicalDpiY();
  // With full page off, the painter's origin is the corner of the printable area, so the size
  // reported is that area without the margins.
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  dc->widthPx = std::max(1, page.width());
  dc->heightPx = std::max(1, page.height());
  dc->outlineTolerance = kPageOutlineTolerance;
  dc->writer = std::move(printer);
  return dc;
}

// Allowed once per context. It records the title on whichever writer type takes one; the painter
// begins later, at the first call that needs it.
int StartDoc(HDC hdc, const DOCINFOA* info) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF || dc->ended || dc->docStarted) return SP_ERROR;
  dc->docStarted = true;
  if (info && info->lpszDocName)
    if (auto* pdf = dynamic_cast<QPdfWriter*>(dc->writer.get()))
      pdf->setTitle(QString::fromUtf8(info->lpszDocName));
  if (info && info->lpszDocName)
    if (auto* printer = dynamic_cast<QPrinter*>(dc->writer.get()))
      printer->setDocName(QString::fromUtf8(info->lpszDocName));
  return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF) return SP_ERROR;
  // EndPage is what calls it, once per page; a null procedure turns the check off.
  dc->abortProc = proc;
  return 1;
}

int AbortDoc(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF || dc->ended) return SP_ERROR;
  // The job must be aborted while its painter is still active, because EndSurface would otherwise
  // complete it normally.
  if (auto* printer = dynamic_cast<QPrinter*>(dc->writer.get())) {
    if (dc->painter && dc->painter->isActive()) printer->abort();
  }
  dc->EndSurface();
  dc->ended = true;
  // Only the partial file goes; an earlier file under the target name stays untouched.
  if (!dc->partialPath.empty()) QFile::remove(QString::fromUtf8(dc->partialPath.c_str()));
  return 1;
}

// The string belongs to the context. It is empty for other contexts and for documents that are not
// written through a partial file.
const char* GetPrinterPartialFile(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  return dc && dc->kind == DcRecord::PDF ? dc->partialPath.c_str() : "";
}

// The result is a QPainter owned by the context; it ends with EndDoc, AbortDoc or DeleteDC.
void* GetPrinterPainter(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF || dc->ended) return nullptr;
  return dc->Painter();
}

int StartPage(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF || dc->ended) return 0;
  // The first page exists as soon as the painter begins, so a new one is added only after an
  // EndPage. Adding it here rather than in EndPage keeps a blank page from following the last one.
  if (dc->pageEnded) {
    dc->pageEnded = false;
    auto* paged = dynamic_cast<QPagedPaintDevice*>(dc->writer.get());
    // The painter comes first because newPage needs one active on the writer. A writer that is not
    // paged cannot go past its first page and gives 0.
    if (!dc->Painter() || !paged || !paged->newPage()) return 0;
  }
  return 1;
}

int EndPage(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF || dc->ended) return SP_ERROR;
  // Stopping here leaves the document open; the caller still has to call AbortDoc or EndDoc.
  if (dc->abortProc && !dc->abortProc(hdc, 0)) return SP_APPABORT;
  // Opens the painter if nothing was drawn, so that an empty page is still produced.
  if (!dc->Painter()) return SP_ERROR;
  dc->pageEnded = true;
  return 1;
}

// Returns 1 when the output is complete, 0 when there is no open document and SP_OUTOFDISK when it
// could not be written or moved into place.
int EndDoc(HDC hdc) {
  DcRecord* dc = ima::DcOf(hdc);
  if (!dc || dc->kind != DcRecord::PDF || dc->ended) return 0;
  // an empty document still gets its page; a document that could not be
  // begun is not written
  const bool begun = dc->painter || dc->Painter();
  // Ending the painter makes the writer finish its output, so the failure test and the rename must
  // come after it.
  dc->EndSurface();
  dc->ended = true;
  if (!begun || ima::SvgDeviceFailed(dc->writer.get())) {
    // a picture not written in full replaces nothing
    if (!dc->partialPath.empty()) QFile::remove(QString::fromUtf8(dc->partialPath.c_str()));
    return SP_OUTOFDISK;
  }
  if (!dc->partialPath.empty()) {
    // the finished file replaces an earlier one of the name in one step;
    // without a finished file the earlier one stays
    if (std::rename(dc->partialPath.c_str(), dc->outputPath.c_str()) != 0) {
      QFile::remove(QString::fromUtf8(dc->partialPath.c_str()));
      return SP_OUTOFDISK;
    }
  }
  return 1;
}
