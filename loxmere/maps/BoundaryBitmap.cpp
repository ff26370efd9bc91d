// Cropping bitmap objects to outlines: the plain trim and the render
// through the outlines.
#include "maps/BoundaryBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "afx/Input.h"
#include "afx/Controls.h"
#include "attributes/DialogBases.h"
#include "base/MemoryBlocks.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgressGauge.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/OffscreenGL.h"
#include "maps/PrismView.h"
#include "mapview/ZoomView.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/SpectrumColors.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"
#include "shell/DialogHelpers.h"
#include "shell/FileDialogs.h"
#include "shell/FileNameEdit.h"
#include "VoDivUze3/OwnerDraw.h"
#include "afx/ListBoxDraw.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "view/GLDib.h"

namespace {

constexpr int kEditBitmapUndoName = 7370;
// Side in pixels of the square texture a render works with. Larger pictures are made in several
// tiles, each with its own texture.
constexpr int kTextureTile = 1024;

// A view into a packed bitmap that owns nothing: header and bits point into the caller's buffer,
// which must outlive the view and must not be reallocated while the view is used.
struct DibView {
  const BITMAPINFOHEADER* header = nullptr;
  const BYTE* bits = nullptr;
  int width = 0, height = 0, bpp = 0;
  size_t headerBytes = 0;  // header and colour table
  LONG stride = 0;
  bool topDown = false;
};

// Checks the header, the colour table and the room for the pixel rows before the caller may follow
// any pointer. The fields are filled before the last size check, so the view means something only
// when the result is true.
bool ReadDib(const BYTE* packed, size_t bytes, DibView* v)
{
  if (!packed || bytes < sizeof(BITMAPINFOHEADER)) return false;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(packed);
  const int bpp = h->biBitCount;
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 || h->biCompression != BI_RGB ||
      !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
    return false;
  // A zero biClrUsed stands for the full table of the depth: 4 bits per pixel give 16 entries, so
  // 64 bytes of colours lie between header and pixels.
  const size_t colors = bpp <= 8 ? (h->biClrUsed ? h->biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return false;
  v->header = h;
  v->width = h->biWidth;
  v->height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  v->topDown = h->biHeight < 0;
  v->bpp = bpp;
  v->headerBytes = h->biSize + colors * sizeof(RGBQUAD);
  v->stride = DibRowBytes(v->width, bpp);
  if (v->headerBytes + static_cast<size_t>(v->stride) * v->height > bytes) return false;
  v->bits = packed + v->headerBytes;
  return true;
}

// Row y counted from the top.
const BYTE* RowFromTop(const DibView& v, int y) { return v.bits + static_cast<size_t>(v.topDown ? y : v.height - 1 - y) * v.stride; }

// Reads one pixel as a raw number, a palette index or the colour bytes as stored. Below 8 bits the
// leftmost pixel sits in the high bits: at 1 bit per pixel x = 10 is bit 10, so byte 1 shifted
// right by 8 - 1 - 2 = 5.
unsigned GetBits(const BYTE* row, int x, int bpp)
{
  if (bpp >= 8) {
    unsigned value = 0;
    std::memcpy(&value, row + static_cast<size_t>(x) * (bpp / 8), static_cast<size_t>(bpp / 8));
    return value;
  }
  const int bit = x * bpp;
  return (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
}

// The counterpart of GetBits with the same bit order. Below 8 bits only the pixel's own bits
// change, so at 1 bit per pixel x = 10 touches mask 0x20 of byte 1 and its seven neighbours stay.
void PutBits(BYTE* row, int x, int bpp, unsigned value)
{
  if (bpp >= 8) {
    std::memcpy(row + static_cast<size_t>(x) * (bpp / 8), &value, static_cast<size_t>(bpp / 8));
    return;
  }
  const int bit = x * bpp;
  const int shift = 8 - bpp - (bit & 7);
  const unsigned mask = ((1u << bpp) - 1) << shift;
  row[bit >> 3] = static_cast<BYTE>((row[bit >> 3] & ~mask) | ((value << shift) & mask));
}

bool MaskBitAt(const DibView& mask, int x, int y)
{
  // Points outside the mask count as not shown, so callers may pass pixel positions that miss the
  // bitmap.
  if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return false;
  return GetBits(RowFromTop(mask, y), x, mask.bpp) != 0;
}

// Copies header, colour table and pixels into one block of its own, which stays valid while the
// image itself is replaced. It is empty when the image gives no data.
std::vector<BYTE> Packed(const VKBitmap& image)
{
  const BITMAPINFO* info = image.LockImage();
  if (!info) return {};
  const auto* p = reinterpret_cast<const BYTE*>(info);
  return std::vector<BYTE>(p, p + image.GetPackedSize());
}

bool IsSelectedOutline(const DisplayObject* o) { return o->IsSelected() && !o->IsHidden() && IsOutlineKind(o->m_kind); }

// The pixel rectangle (inclusive, top-down) of a page rectangle over the
// bitmap's frame.
bool PixelRectOf(const DL_Bitmap* b, const GRECT& r, RECT* out)
{
  const GPOINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  POINT px[2];
  if (!b->PageToPixels(corners, px, 2, true)) return false;
  VKBITMAPINFO info{};
  b->m_image.GetBitmapInfo(&info);
  // The right and bottom edges are exclusive on the page.
  *out = RECT{std::min(px[0].x, px[1].x), std::min(px[0].y, px[1].y), std::max(px[0].x, px[1].x) - 1,
              std::max(px[0].y, px[1].y) - 1};
  // Clamping to the image comes after the exclusive edges are turned into inclusive ones: page
  // corners at pixels 10 and 20 become 10..19. A rectangle that misses the image ends with left
  // above right or top above bottom and gives false.
  out->left = std::max<LONG>(out->left, 0);
  out->top = std::max<LONG>(out->top, 0);
  out->right = std::min<LONG>(out->right, info.width - 1);
  out->bottom = std::min<LONG>(out->bottom, info.height - 1);
  return out->left <= out->right && out->top <= out->bottom;
}

// The deletion takes what is selected in the list, so the bitmap leaves the selection first and
// comes back into it afterwards. Without that it would be deleted along with its outlines.
void DeleteOutlines(PlotLayer* layer, DL_Bitmap* bitmap)
{
  bitmap->Deselect(false, false);
  RECT dirty;
  RectSetEmpty(&dirty);
  bool boundary = false, value = false;
  DeleteSelectedInList(layer->GetDisplayList(), layer, &dirty, true, false, &boundary, &value);
  bitmap->Select(0, false, false);
}

// Replaces image, mask and frame, each recorded for undo; the transform
// becomes the identity.
void ReplaceBitmap(DL_Bitmap* b, const std::vector<BYTE>& image, const std::vector<BYTE>* mask, const GRECT& frame)
{
  // Each record is made before its value changes, because undo needs the former content. The
  // callers open the undo step before coming here and close it afterwards.
  RecordUndoBitmap(&b->m_image);
  b->m_image.ChangeFromDIB(image.data(), image.size());
  if (mask) {
    if (!b->m_pMask) {
      // A bitmap without a mask gets one showing all of it first, so that
      // undo can give its content back.
      VKBITMAPINFO info{};
      b->m_image.GetBitmapInfo(&info);
      const std::vector<BYTE> all = MakeMaskDib(info.width, info.height);
      b->m_pMask = new CBitmapImage;
      b->m_pMask->ChangeFromDIB(all.data(), all.size());
    }
    RecordUndoBitmap(b->m_pMask);
    b->m_pMask->ChangeFromDIB(mask->data(), mask->size());
  }
  RecordUndoValue(&b->m_frame);
  b->m_frame = frame;
  // The rendered crop already shows the bitmap as its transform placed it. Keeping the transform
  // would apply it a second time to the new pixels.
  if (b->m_pTransform) {
    RecordUndoBytes(b->m_pTransform, static_cast<int>(sizeof(CAffine2D)));
    b->m_pTransform->SetIdentity();
  }
  b->UpdateBounds(true, true, true, true, true, false);
}

}  // namespace

// Cuts an inclusive, top-down pixel rectangle out of a packed bitmap without changing its depth.
// The header and colour table are copied whole, so palette indices keep their meaning. The
// rectangle is clamped to the image; an unreadable bitmap or a rectangle outside it gives an empty
// vector.
std::vector<BYTE> TrimPackedDib(const BYTE* packed, size_t bytes, RECT px)
{
  DibView v;
  if (!ReadDib(packed, bytes, &v)) return {};
  px.left = std::max<LONG>(px.left, 0);
  px.top = std::max<LONG>(px.top, 0);
  px.right = std::min<LONG>(px.right, v.width - 1);
  px.bottom = std::min<LONG>(px.bottom, v.height - 1);
  if (px.left > px.right || px.top > px.bottom) return {};
  // Both edges belong to the rectangle, so 10..19 is 10 pixels wide.
  const int w = px.right - px.left + 1, h = px.bottom - px.top + 1;
  const LONG stride = DibRowBytes(w, v.bpp);
  std::vector<BYTE> out(v.headerBytes + static_cast<size_t>(stride) * h, 0);
  std::memcpy(out.data(), packed, v.headerBytes);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
  header->biWidth = w;
  header->biHeight = h;  // bottom row first
  header->biSizeImage = static_cast<DWORD>(stride) * h;
  BYTE* bits = out.data() + v.headerBytes;
  for (int y = 0; y < h; ++y) {
    const BYTE* src = RowFromTop(v, px.top + y);
    // The result is stored bottom row first whatever the source's order, so the top row, y = 0,
    // goes to stored row h - 1.
    BYTE* dst = bits + static_cast<size_t>(h - 1 - y) * stride;
    // Pixels are moved one at a time because below 8 bits the left edge can fall inside a byte,
    // where a byte copy would shift the picture.
    for (int x = 0; x < w; ++x) PutBits(dst, x, v.bpp, GetBits(src, px.left + x, v.bpp));
  }
  return out;
}

// Decides which selected objects may crop. Other kinds, such as curves and bitmaps, are passed
// over when the outlines are collected.
bool IsOutlineKind(int kind)
{
  switch (kind) {
    case DOK_AREA: case DOK_POINT: case DOK_TEXT: case DOK_RECT: case DOK_ROUNDRECT: case DOK_SQUARE:
    case DOK_ELLIPSE: case DOK_CIRCLE: case DOK_PID: case DOK_SID:
      return true;
    default:
      return false;
  }
}

// Gets the outline by letting the object draw itself into a path and reading the path back as
// polygons. The context is a single pixel because no picture is wanted, only the points. Window
// and viewport have the same origin and size, so the points stay in page units. The result is
// empty when no path can be begun.
OutlineRings GetObjectOutline(DisplayObject* object)
{
  OutlineRings out;
  CDibGDC dc(1, 1, 32);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(1, 1);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(1, 1);
  if (!dc.BeginPath()) return out;
  object->Draw(&dc);
  dc.EndPath();
  IMAPOINT* pts = nullptr;
  int n = 0, rings = 0;
  int* counts = nullptr;
  if (dc.GetPathPolygon(&pts, &n, &counts, &rings) && pts && counts) {
    // Rings closed, as the objects' own rings are.
    int start = 0;
    for (int r = 0; r < rings && start < n; ++r) {
      // A ring never reads past the n points, even if its count says more. A ring of 4 points is
      // stored as 5, its first point repeated, and counts records the 5.
      const int k = std::min(counts[r], n - start);
      if (k <= 0) break;
      for (int i = 0; i < k; ++i) out.points.push_back({pts[start + i].x, pts[start + i].y});
      out.points.push_back({pts[start].x, pts[start].y});
      out.counts.push_back(k + 1);
      start += k;
    }
  }
  // The path arrays belong to this function and are freed on every way out past the path's end;
  // std::free accepts null.
  std::free(pts);
  std::free(counts);
  return out;
}

// Crops without rendering: the kept pixels are copied as they are, and the frame shrinks to the
// part of the page they covered. Image, mask and frame are all worked out before the undo step
// opens, so a failure returns false with the bitmap untouched.
bool TrimBitmapToRect(const GRECT& rect, PlotLayer* layer, DL_Bitmap* b, bool removeOutlines)
{
  RECT px;
  if (!PixelRectOf(b, rect, &px)) return false;
  const std::vector<BYTE> image = Packed(b->m_image);
  std::vector<BYTE> trimmed = TrimPackedDib(image.data(), image.size(), px);
  if (trimmed.empty()) return false;
  std::vector<BYTE> mask;
  if (b->m_pMask) {
    // The mask keeps its shape within the rectangle.
    const std::vector<BYTE> old = Packed(*b->m_pMask);
    mask = TrimPackedDib(old.data(), old.size(), px);
  }
  // The frame follows the pixels kept.
  VKBITMAPINFO info{};
  b->m_image.GetBitmapInfo(&info);
  // Page units per pixel. A frame of 0..200 over 100 pixels gives sx = 2, so pixels 10..19 get the
  // frame 20..40; the + 1 on the far edges is there because px is inclusive and the frame is not.
  // Using the whole pixels rather than the given rectangle keeps the remaining pixels where they
  // were on the page.
  const double sx = (b->m_frame.right - b->m_frame.left) / info.width;
  const double sy = (b->m_frame.bottom - b->m_frame.top) / info.height;
  const GRECT frame{b->m_frame.left + px.left * sx, b->m_frame.top + px.top * sy, b->m_frame.left + (px.right + 1) * sx,
                    b->m_frame.top + (px.bottom + 1) * sy};
  CUndoStepGuard guard;
  BeginUndo(kEditBitmapUndoName);
  ReplaceBitmap(b, trimmed, mask.empty() ? nullptr : &mask, frame);
  if (removeOutlines) DeleteOutlines(layer, b);
  EndUndo(true);
  layer->GetDisplayList()->MarkSelectionStale();
  if (CPlotDoc* doc = layer->GetDocument()) doc->InvalidateViews(nullptr);
  return true;
}

namespace {

// A flat top view of a page rectangle filling a picture of w x h pixels
// (page top at the picture's top), with the lighting of textured renders.
void SetupFlatPageView(const GRECT& r, int w, int h, double elevation, bool lighting)
{
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Page units serve directly as GL coordinates. The page's y grows downwards, so r.bottom is
  // passed as the lower edge and r.top as the upper one.
  glOrtho(r.left, r.right, r.bottom, r.top, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, w, h);
  SetupGLLighting(elevation, lighting);
}

// The current picture as a packed bitmap and its coverage as a one-bit
// mask; false when either cannot be read. The gauge, when given, moves to
// 0.4 once the mask is made and to 0.8 once the image is.
bool ReadGLPicture(CGLDib& dib, int w, int h, std::vector<BYTE>* image, std::vector<BYTE>* mask,
                   CProgressGauge* gauge = nullptr)
{
  // The coverage comes from the depth buffer: pixels that something was drawn on count as covered.
  // Both blocks are owned here and freed below, also when only one of them could be read; the
  // caller gets copies.
  BITMAPINFOHEADER* cover = ReadDepthMaskDIB(w, h);
  if (gauge) gauge->Fraction(0.4);
  BITMAPINFOHEADER* packed = dib.GetPackedDIB(true);
  if (gauge) gauge->Fraction(0.8);
  const bool ok = packed && cover;
  if (ok) {
    image->assign(reinterpret_cast<BYTE*>(packed), reinterpret_cast<BYTE*>(packed) + VKBitmap::PackedSize(packed, SIZE_MAX / 2));
    mask->assign(reinterpret_cast<BYTE*>(cover), reinterpret_cast<BYTE*>(cover) + VKBitmap::PackedSize(cover, SIZE_MAX / 2));
  }
  FreeIfSet(packed);
  FreeIfSet(cover);
  return ok;
}

// Renders the bitmap through the outlines into the crop rectangle at the
// bitmap's resolution; the picture and its coverage (ANDed with the
// bitmap's own mask) come back as packed bitmaps.
bool RenderCrop(DL_Bitmap* b, const GRECT& crop, const std::vector<OutlineRings>& outlines, std::vector<BYTE>* image,
                std::vector<BYTE>* mask, GRECT* picture)
{
  VKBITMAPINFO info{};
  b->m_image.GetBitmapInfo(&info);
  const double fw = b->m_frame.right - b->m_frame.left, fh = b->m_frame.bottom - b->m_frame.top;
  if (!(fw > 0) || !(fh > 0) || info.width <= 0 || info.height <= 0) return false;
  // The output keeps the bitmap's own pixel density. 1000 pixels over a frame 500 units wide make
  // a crop 100 units wide 200 pixels wide, and a very thin crop still gets one pixel.
  const int w = std::max(1, static_cast<int>(std::lround((crop.right - crop.left) * info.width / fw)));
  const int h = std::max(1, static_cast<int>(std::lround((crop.bottom - crop.top) * info.height / fh)));
  const int* limit = GetGLMaxViewport();
  // A picture larger than the GL viewport limit cannot be rendered in one piece, so the crop is
  // given up before anything is created.
  if (w > limit[0] || h > limit[1]) return false;
  const std::vector<BYTE> source = Packed(b->m_image);
  // Page units per output pixel, taken from the rounded w and h so that the pixels fill the crop
  // exactly.
  const double ux = (crop.right - crop.left) / w, uy = (crop.bottom - crop.top) / h;
  CGLDib dib;
  // The GL calls that follow need a current context, so the picture has to exist before the view
  // is set up.
  dib.Create(w, h, 24, 0);
  SetupFlatPageView(crop, w, h, 90, false);
  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;
  RegisterTessCallbacks(tess, false);
  const IMAXFORM* transform = nullptr;
  IMAXFORM xf;
  if (b->m_pTransform) {
    const CAffine2D& a = *b->m_pTransform;
    xf = IMAXFORM{a.m11, a.m12, a.m21, a.m22, a.dx, a.dy};
    transform = &xf;
  }
  bool ok = true;
  {
    GLTextureScope scope(false, true);
    // Tile counts round up, and the tile size is then evened out instead of leaving a narrow last
    // tile. For w = 2500 that gives nx = 3 and tw = 834, so the tiles run 0..834, 834..1668 and
    // 1668..2500.
    const int nx = (w + kTextureTile - 1) / kTextureTile, ny = (h + kTextureTile - 1) / kTextureTile;
    const int tw = (w + nx - 1) / nx, th = (h + ny - 1) / ny;
    // Esc in the gauge leaves the bitmap as it was.
    CProgressGauge gauge("Cropping bitmap...", static_cast<long long>(nx) * ny);
    long long done = 0;
    glEnable(GL_SCISSOR_TEST);
    for (int ty = 0; ok && ty < ny; ++ty)
      for (int tx = 0; ok && tx < nx; ++tx) {
        if (!gauge.Step(done++)) {
          ok = false;
          break;
        }
        const int x0 = tx * tw, x1 = std::min(w, x0 + tw);
        const int y0 = ty * th, y1 = std::min(h, y0 + th);  // rows from the top
        // The texture reaches 3 pixels beyond the tile, as far as the picture goes, while the
        // scissor keeps drawing inside the tile. Samples taken beside a seam therefore come from
        // the neighbouring content and not from the texture's border.
        const int mx0 = std::max(0, x0 - 3), mx1 = std::min(w, x1 + 3), my0 = std::max(0, y0 - 3),
                  my1 = std::min(h, y1 + 3);
        const GRECT area{crop.left + mx0 * ux, crop.top + my0 * uy, crop.left + mx1 * ux, crop.top + my1 * uy};
        const int size[2] = {kTextureTile, kTextureTile};
        if (!RenderSourceToTexture(nullptr, nullptr, 0, &area, &b->m_frame,
                                   reinterpret_cast<const BITMAPINFOHEADER*>(source.data()), transform, false,
                                   nullptr, size)) {
          ok = false;
          break;
        }
        // The tile is the scissor: outlines are cut to it.
        glScissor(x0, h - y1, x1 - x0, y1 - y0);
        // The frame ties texture coordinates to the widened area and not to the tile, so it has to
        // be given the same rectangle the texture was rendered from.
        GLTextureFrame frame = ComputeTextureFrame(area.left, area.top, area.right, area.bottom, true, nullptr, false);
        glColor3d(1, 1, 1);
        for (const OutlineRings& o : outlines)
          if (!o.points.empty())
            TessellatePolygonBatch(&frame, o.points.data(), static_cast<int>(o.points.size()), o.counts.data(), tess);
      }
    glDisable(GL_SCISSOR_TEST);
  }
  gluDeleteTess(tess);
  // The drawing has to be complete before the picture and its depths are read back.
  glFinish();
  if (!ok) return false;
  if (!ReadGLPicture(dib, w, h, image, mask)) return false;
  // A bitmap with a mask keeps only what lies inside both.
  if (b->m_pMask) {
    const std::vector<BYTE> old = Packed(*b->m_pMask);
    DibView ov, nv;
    if (ReadDib(old.data(), old.size(), &ov) && ReadDib(mask->data(), mask->size(), &nv)) {
      BYTE* bits = mask->data() + nv.headerBytes;
      for (int y = 0; y < h; ++y) {
        // Rows are counted from the top here while the coverage mask is addressed as stored bottom
        // row first.
        BYTE* row = bits + static_cast<size_t>(h - 1 - y) * nv.stride;
        for (int x = 0; x < w; ++x) {
          // The test point is the pixel's centre. With crop.left = 20 and ux = 2, pixel 3 is
          // tested at page x 27. The old mask has the source bitmap's own pixel grid, so the point
          // goes through PageToPixels and is not looked up by x and y.
          const GPOINT p{crop.left + (x + 0.5) * ux, crop.top + (y + 0.5) * uy};
          POINT q;
          b->PageToPixels(&p, &q, 1, true);
          if (!MaskBitAt(ov, q.x, q.y)) PutBits(row, x, 1, 0);
        }
      }
    }
  }
  *picture = crop;
  return true;
}

}  // namespace

// Collects the single selected bitmap and the visible selected outlines, then takes one of two
// ways: a plain trim where the crop is a rectangle along the pixel rows, or a render through the
// outlines. The bitmap changes only after the new picture exists, so every false result leaves it
// as it was.
bool CropBitmapToOutlines(PlotLayer* layer, bool removeOutlines)
{
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list) return false;
  DL_Bitmap* bitmap = nullptr;
  int selected = 0, bitmaps = 0;
  std::vector<DisplayObject*> outlines;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsSelected()) continue;
    ++selected;
    if (o->m_kind == DOK_BITMAP) {
      ++bitmaps;
      bitmap = static_cast<DL_Bitmap*>(o);
    } else if (IsSelectedOutline(o)) {
      outlines.push_back(o);
    }
  }
  // An unsuitable selection ends silently, whereas a suitable one whose outlines miss the bitmap
  // is reported below.
  if (selected < 2 || outlines.empty() || bitmaps != 1) return false;
  RECT crop;
  RectSetEmpty(&crop);
  // One crop rectangle has to hold all outlines, so their bounds are joined first and then cut to
  // the bitmap's bounds. Parts of the rectangle that lie in no outline are hidden later by the
  // mask.
  for (DisplayObject* o : outlines) RectUnion(&crop, &o->m_bounds);
  if (!RectsIntersect(&crop, &bitmap->m_bounds)) {
    SET_ERRLOC();
    ReportError(5135);
    return false;
  }
  RectIntersect(&crop, &bitmap->m_bounds);
  if (crop.left >= crop.right || crop.top >= crop.bottom) {
    SET_ERRLOC();
    ReportError(5135);
    return false;
  }
  CWaitCursor wait;
  const GRECT rect{static_cast<double>(crop.left), static_cast<double>(crop.top), static_cast<double>(crop.right),
                   static_cast<double>(crop.bottom)};
  double angle = 0;
  if (bitmap->m_pTransform) bitmap->m_pTransform->Decompose(nullptr, nullptr, &angle, nullptr);
  const int kind = outlines[0]->m_kind;
  // Copying pixels is enough only for a lone rectangle or square over a bitmap without rotation or
  // other transform. It avoids resampling and keeps the bitmap's depth and palette; the other
  // cases need the render.
  if (outlines.size() == 1 && (kind == DOK_RECT || kind == DOK_SQUARE) && angle == 0 &&
      (!bitmap->m_pTransform || bitmap->m_pTransform->IsIdentity()))
    return TrimBitmapToRect(rect, layer, bitmap, removeOutlines);
  std::vector<OutlineRings> rings;
  // The outlines are read before the undo step, because removing the objects later would take
  // their geometry with them.
  for (DisplayObject* o : outlines) rings.push_back(GetObjectOutline(o));
  std::vector<BYTE> image, mask;
  GRECT picture;
  if (!RenderCrop(bitmap, rect, rings, &image, &mask, &picture)) return false;
  CUndoStepGuard guard;
  BeginUndo(kEditBitmapUndoName);
  ReplaceBitmap(bitmap, image, &mask, picture);
  if (removeOutlines) DeleteOutlines(layer, bitmap);
  EndUndo(true);
  list->MarkSelectionStale();
  if (CPlotDoc* doc = layer->GetDocument()) doc->InvalidateViews(nullptr);
  return true;
}

// ---- Command 1141 ----------------------------------------------------------------

namespace {

// The last confirmed choice, offered again when the dialog next opens; cancelling leaves it alone.
bool g_removeCroppingObjects = true;

// The caller sets m_bRemoveCroppingObjects before DoModal and reads it after IDOK. The check box
// reaches the member only in OnOK, so a cancelled dialog changes nothing.
class CCropBitmapDlg : public CLXDialog {
 public:
  CCropBitmapDlg() : CLXDialog(598, nullptr) {}
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(100, m_bRemoveCroppingObjects ? 1 : 0);
    return TRUE;
  }
  void OnOK() override
  {
    m_bRemoveCroppingObjects = IsDlgButtonChecked(100) != 0;
    CLXDialog::OnOK();
  }
  bool m_bRemoveCroppingObjects = true;
};

PlotLayer* CropLayer()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? doc->GetActiveLayer() : nullptr;
}

}  // namespace

// Looks only at the layer and at the counts: at least two selected objects, exactly one of them a
// bitmap. Whether the others can serve as outlines is decided in CropBitmapToOutlines, which may
// still return false.
bool CanCropBitmap()
{
  PlotLayer* layer = CropLayer();
  if (!layer || layer->IsLocked() || layer->GetMapType() == MAP_PRISM || layer->GetMapType() == MAP_CARTOGRAM)
    return false;
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return false;
  int selected = 0, images = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsSelected()) continue;
    ++selected;
    images += o->m_kind == DOK_BITMAP;
  }
  return selected >= 2 && images == 1;
}

bool RunCropBitmapCommand()
{
  // The conditions are tested again here, which also guarantees that CropLayer gives a layer
  // below.
  if (!CanCropBitmap()) return false;
  CCropBitmapDlg dlg;
  dlg.m_bRemoveCroppingObjects = g_removeCroppingObjects;
  if (dlg.DoModal() != IDOK) return false;
  g_removeCroppingObjects = dlg.m_bRemoveCroppingObjects;
  return CropBitmapToOutlines(CropLayer(), g_removeCroppingObjects);
}

// ---- Blended boundary bitmaps ------------------------------------------------------

namespace {

// Tile columns and rows of the latest blend. They are set just before tiling begins, so a run that
// ends earlier leaves the previous counts in place.
int g_blendTiles[2] = {0, 0};

// The colour an object lends to the texture drawn over it. Points give their marker's fill colour.
// For other kinds pattern -2 gives the foreground colour, pattern -1 or a cover other than 2 gives
// white, and remaining patterns give the background colour. White is also the answer when the
// object has no bundle to read.
COLORREF FillTint(DisplayObject* o)
{
  if (o->m_kind == DOK_POINT) {
    MARKERBUNDLE m;
    return o->GetMarkerBundle(&m) ? m.fillColor : RGB(255, 255, 255);
  }
  FILLBUNDLE f;
  if (!o->GetFillBundle(&f)) return RGB(255, 255, 255);
  if (f.pattern == -2) return f.fgColor;
  if (f.pattern == -1 || f.cover != 2) return RGB(255, 255, 255);
  return f.bgColor;
}

// Only areas can be hollow. Their fill is still drawn, but at a level behind the fills of the
// other objects.
bool IsHollow(DisplayObject* o)
{
  FILLBUNDLE f;
  return o->m_kind == DOK_AREA && o->GetFillBundle(&f) && f.pattern == -1;
}

// An object without a marker or line bundle gets colour 0, which is black.
COLORREF EdgeColor(DisplayObject* o)
{
  if (o->m_kind == DOK_POINT) {
    MARKERBUNDLE m;
    return o->GetMarkerBundle(&m) ? m.lineColor : 0;
  }
  LINEBUNDLE l;
  return o->GetLineBundle(&l) ? l.color : 0;
}

// One object prepared for the blend. The object pointer is borrowed from the display list. Curves
// have fills = false and take part with their edge alone; z is the level of the fill, with the
// edge half a step above it.
struct BlendObject {
  DisplayObject* object;
  OutlineRings outline;
  bool fills;
  double z;
};

// Called back by RenderSourceToTexture to paint the selected objects as the texture; argument is
// the display list that was handed over with the callback. Legends, scales and ID labels are left
// out.
bool DrawSelectedSource(CProgressGDC* dc, const GRECT* area, void* argument)
{
  auto* list = static_cast<CDisplayList*>(argument);
  // Rounded outwards so that an object touching the area by a fraction is not skipped: 10.2..20.6
  // becomes 10..21.
  const RECT r{static_cast<LONG>(std::floor(area->left)), static_cast<LONG>(std::floor(area->top)),
               static_cast<LONG>(std::ceil(area->right)), static_cast<LONG>(std::ceil(area->bottom))};
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsSelected() || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || o->IsIDLabel()) continue;
    if (!RectsIntersect(&o->m_bounds, &r)) continue;
    o->Draw(dc);
  }
  return true;
}

}  // namespace

void GetLastBlendTiles(int* columns, int* rows)
{
  *columns = g_blendTiles[0];
  *rows = g_blendTiles[1];
}

// Prepares a flat view from above over the whole layer. The size goes in as the wish and comes out
// as the layout settled it, so callers must use the returned one. On success dib holds the picture
// to draw into, picture its page rectangle, extent the page area widened for the source bitmap,
// and tile the texture size.
bool SetupGLForLayerExtent(CProgressGDC* dc, CDisplayList* list, const VKBitmap* bitmap, int size[2], CGLDib* dib,
                           GRECT* picture, RECT* extent, int tile[2], bool lighting)
{
  CWaitCursor wait;
  RECT e;
  if (!list || !list->CheckBoundaries(true, true, &e) || e.left >= e.right || e.top >= e.bottom) return false;
  const GRECT box{static_cast<double>(e.left), static_cast<double>(e.top), static_cast<double>(e.right),
                  static_cast<double>(e.bottom)};
  // A flat top view of the extent.
  double scale = 1;
  GRECT normalised;
  CMatrix4x4 matrix;
  ComputePrismViewExtent(&box, false, 0, 0, 90, 100, 100, &scale, &normalised, &matrix);
  SIZE bitmapSize{0, 0};
  VKBITMAPINFO info{};
  // A source bitmap passes its pixel size to the layout; without one the layout gets none.
  const bool sized = bitmap && !bitmap->IsEmpty() && bitmap->GetBitmapInfo(&info);
  if (sized) bitmapSize = SIZE{info.width, info.height};
  int viewports[8];
  if (!ComputeGLImageLayout(dc, &box, &normalised, scale, sized ? &bitmapSize : nullptr, nullptr, false, true, size,
                            viewports, viewports + 4, picture))
    return false;
  // The extent widened by one device pixel of the view.
  *extent = e;
  // The widening is done in device pixels and mapped back, so its width on the page depends on the
  // view's zoom. Minimum and maximum are taken because a mapping may turn an axis round, and
  // rounding outwards, 10.4 to 10 and 20.2 to 21, never makes the extent smaller.
  if (dc) {
    IMAPOINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    dc->LPtoDP(corners, 2);
    corners[0].x -= 1;
    corners[0].y -= 1;
    corners[1].x += 1;
    corners[1].y += 1;
    dc->DPtoLP(corners, 2);
    extent->left = static_cast<LONG>(std::floor(std::min(corners[0].x, corners[1].x)));
    extent->right = static_cast<LONG>(std::ceil(std::max(corners[0].x, corners[1].x)));
    extent->top = static_cast<LONG>(std::floor(std::min(corners[0].y, corners[1].y)));
    extent->bottom = static_cast<LONG>(std::ceil(std::max(corners[0].y, corners[1].y)));
  }
  tile[0] = tile[1] = kTextureTile;
  // Created before the calls below, which set state in its GL context; the transform, viewport and
  // lighting would otherwise have nowhere to go.
  dib->Create(size[0], size[1], 24, 0);
  SetupPrismViewTransform(&box, false, 0, 0, 90, 100, 100, nullptr);
  glViewport(viewports[4], viewports[5], viewports[6], viewports[7]);
  SetupGLLighting(65, lighting);
  return true;
}

// Reads the finished render back and turns it into a bitmap object whose mask hides the pixels
// nothing was drawn on. Any step that fails gives null. The GL context of dib must still hold the
// picture on entry and is released here.
DL_Bitmap* CreateBitmapObjectFromGLImage(CProgressGDC* dc, CDisplayList* list, int bits, const int size[2], CGLDib* dib,
                                         const GRECT& picture)
{
  const bool palette = AppUsesPalette() && dc && dc->GetGDCType() == GDC_SCREEN;
  CProgressGauge gauge("Creating blended boundary bitmap...", 0);
  gauge.Fraction(0.1);
  std::vector<BYTE> image, mask;
  const bool read = ReadGLPicture(*dib, size[0], size[1], &image, &mask, &gauge);
  // Picture and mask are copies by now, so the GL image can go before the depth conversion and the
  // object creation need memory.
  dib->Release();
  if (!read) return nullptr;
  CBitmapImage made;
  if (!made.TakeDIB(std::move(image))) return nullptr;
  auto transparency = std::make_unique<CBitmapImage>();
  transparency->TakeDIB(std::move(mask));
  gauge.Fraction(0.9);
  VKBITMAPINFO info{};
  // A picture for a palette display, or any picture asked in 256 colours,
  // takes the application palette's nearest entries.
  if ((bits == 8 || palette) && made.GetBitmapInfo(&info) && info.bitsPerPixel != bits &&
      !made.ConvertColorDepth(bits, nullptr, bits == 8 ? 236 : 0, 1))
    return nullptr;
  // The mask passes to the new object here. Until this call the unique_ptr frees it on the early
  // returns.
  return CreateBitmapObject(list, made, transparency.release(), picture, 1 | 2);
}

// Draws the layer's boundary objects with a texture blended into their fills and makes a bitmap
// object of the result. Source 1 takes the selected objects as texture, source 0 the given bitmap.
// Edges are drawn once over the whole picture, fills tile by tile, and the depth levels decide
// what covers what. Null means that nothing was made.
DL_Bitmap* MakeBlendedBoundaryBitmap(PlotLayer* layer, int source, const VKBitmap* bitmap, bool removeSelected,
                                     const int size[2], int bits)
{
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list) return nullptr;
  if (source == 0 && (!bitmap || bitmap->IsEmpty())) return nullptr;
  // A drawing context on the current view's window with the view's mapping
  // (the screen's without a view).
  auto* view = dynamic_cast<CZoomView*>(g_app.GetCurrentView(true));
  HWND window = view ? view->GetSafeHwnd() : nullptr;
  HDC hdc = window ? ::GetDC(window) : nullptr;
  // Gives the window's context back on each return. It is declared before dc, so it is destroyed
  // after it, and dc never outlives the handle it draws with.
  struct WindowDc {
    HWND window;
    HDC hdc;
    ~WindowDc()
    {
      if (hdc) ::ReleaseDC(window, hdc);
    }
  } release{window, hdc};
  CHdcGDC dc(hdc);
  if (view && hdc) view->SetupGDCMapping(&dc);
  CGLDib dib;
  // A copy, because the set-up may change the size; everything below works with the changed
  // values.
  int pixels[2] = {size[0], size[1]};
  int tile[2] = {0, 0};
  GRECT picture;
  RECT extent;
  if (!SetupGLForLayerExtent(&dc, list, bitmap, pixels, &dib, &picture, &extent, tile, true)) return nullptr;
  // The objects in list order (their rings repaired by the set-up).
  std::vector<BlendObject> objects;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsBoundaryObject() || o->IsHidden()) continue;
    BlendObject b{o, {}, o->m_kind != DOK_CURVE, 0};
    // A curve is taken by its own vertices and left open, while other kinds come as closed rings
    // from GetObjectOutline. A curve needs two vertices to give a line; objects without points are
    // dropped.
    if (o->m_kind == DOK_CURVE) {
      GPOINT* v = nullptr;
      const int n = o->GetVertices(&v);
      if (v && n > 1) {
        b.outline.points.assign(v, v + n);
        b.outline.counts.push_back(n);
      }
    } else {
      b.outline = GetObjectOutline(o);
    }
    if (!b.outline.points.empty()) objects.push_back(std::move(b));
  }
  if (objects.empty()) return nullptr;
  // Later objects lie nearer the eye; an object's edge just above its own
  // fill and below every later fill; hollow fills lie behind everything.
  // The levels lie within -1..1, stretched over the view's whole depth.
  const double step = 1.6 / (2.0 * objects.size() + 2);
  for (size_t i = 0; i < objects.size(); ++i) objects[i].z = -0.8 + step * (2.0 * i + 1);
  {
    // The orthographic view's depth runs over 2 / |m[10]| eye units about
    // the extent's plane.
    GLdouble projection[16];
    // Entry 10 is the projection's depth scale. With a value of -0.01 the levels are stretched by
    // 100, so level 0.5 lies 50 units from the plane and comes out at half of the depth range on
    // that side.
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_MODELVIEW);
    if (projection[10] != 0) glScaled(1, 1, std::fabs(1 / projection[10]));
  }
  const int w = pixels[0], h = pixels[1];
  const GRECT e{static_cast<double>(extent.left), static_cast<double>(extent.top), static_cast<double>(extent.right),
                static_cast<double>(extent.bottom)};
  const GRECT& p = picture;
  const double ux = (p.right - p.left) / w, uy = (p.bottom - p.top) / h;
  std::vector<BYTE> source0;
  // The packed copy has to live until the last tile, since each tile's texture is rendered from
  // it.
  if (source == 0) source0 = Packed(*bitmap);
  // The depth test lets the edges go first: an object's own fill lies lower and cannot cover its
  // edge, while the fill of a later object lies higher and does. Equal depths pass, so drawing
  // again at the same level is not rejected.
  glDepthFunc(GL_LEQUAL);
  GLUtesselator* tess = gluNewTess();
  if (!tess) return nullptr;
  RegisterTessCallbacks(tess, false);
  // Edges first, untextured and unlit; Esc in either gauge makes no
  // bitmap.
  glDisable(GL_LIGHTING);
  bool ok = true;
  {
    CProgressGauge edges("Rendering edges...", static_cast<long long>(objects.size()));
    long long drawn = 0;
    for (const BlendObject& b : objects) {
      if (!edges.Step(drawn++)) {
        ok = false;
        break;
      }
      float c[4];
      ColorToGLFloats(EdgeColor(b.object), c);
      glColor4fv(c);
      const double z = b.z + step / 2;
      // The points of all rings lie in one array, and start moves on by each ring's count. With
      // counts 5 and 4 the second ring begins at point 5.
      size_t start = 0;
      for (int n : b.outline.counts) {
        glBegin(GL_LINE_STRIP);
        for (int k = 0; k < n; ++k) glVertex3d(b.outline.points[start + k].x, b.outline.points[start + k].y, z);
        glEnd();
        start += static_cast<size_t>(n);
      }
    }
  }
  // Lighting was off so that edges keep their plain colours; the textured fills need it again.
  glEnable(GL_LIGHTING);
  const int nx = (w + tile[0] - 1) / tile[0], ny = (h + tile[1] - 1) / tile[1];
  g_blendTiles[0] = nx;
  g_blendTiles[1] = ny;
  if (ok) {
    GLTextureScope scope(true, true);
    CProgressGauge gauge("Blending boundaries...", static_cast<long long>(nx) * ny);
    long long done = 0;
    glEnable(GL_SCISSOR_TEST);
    const int tw = (w + nx - 1) / nx, th = (h + ny - 1) / ny;
    for (int ty = 0; ok && ty < ny; ++ty)
      for (int tx = 0; ok && tx < nx; ++tx) {
        if (!gauge.Step(done++)) {
          ok = false;
          break;
        }
        const int x0 = tx * tw, x1 = std::min(w, x0 + tw), y0 = ty * th, y1 = std::min(h, y0 + th);
        const int mx0 = std::max(0, x0 - 3), mx1 = std::min(w, x1 + 3), my0 = std::max(0, y0 - 3),
                  my1 = std::min(h, y1 + 3);
        const GRECT area{p.left + mx0 * ux, p.top + my0 * uy, p.left + mx1 * ux, p.top + my1 * uy};
        // Source 1 has DrawSelectedSource paint the list anew for each tile. The bitmap source is
        // laid over the widened extent e, so one image spans the whole layer and does not repeat
        // per tile.
        ok = source == 1 ? RenderSourceToTexture(DrawSelectedSource, list, 1, &area, nullptr, nullptr, nullptr, false,
                                                 nullptr, tile)
                         : RenderSourceToTexture(nullptr, nullptr, 0, &area, &e,
                                                 reinterpret_cast<const BITMAPINFOHEADER*>(source0.data()), nullptr,
                                                 true, nullptr, tile);
        if (!ok) break;
        // GL counts scissor rows from the bottom and the tiles from the top. With h = 600 the tile
        // 0..300 starts at 300, the upper half.
        glScissor(x0, h - y1, x1 - x0, y1 - y0);
        // Whole page units around the widened tile, used to pass over objects whose bounds do not
        // reach it.
        const RECT covered{static_cast<LONG>(std::floor(area.left)), static_cast<LONG>(std::floor(area.top)),
                           static_cast<LONG>(std::ceil(area.right)), static_cast<LONG>(std::ceil(area.bottom))};
        for (const BlendObject& b : objects) {
          if (!b.fills || !RectsIntersect(&b.object->m_bounds, &covered)) continue;
          float c[4];
          ColorToGLFloats(FillTint(b.object), c);
          glColor4fv(c);
          // The polygons lie flat and face the viewer; the lighting needs this normal to shade
          // them evenly.
          glNormal3d(0, 0, 1);
          // The tessellated top lies at the object's level.
          glMatrixMode(GL_MODELVIEW);
          // Saved and restored around each object, because the translation would otherwise add to
          // that of the next one and the levels would drift.
          glPushMatrix();
          glTranslated(0, 0, IsHollow(b.object) ? -0.9 : b.z);
          GLTextureFrame frame = ComputeTextureFrame(area.left, area.top, area.right, area.bottom, true, nullptr, false);
          TessellatePolygonBatch(&frame, b.outline.points.data(), static_cast<int>(b.outline.points.size()),
                                 b.outline.counts.data(), tess);
          glPopMatrix();
        }
      }
    glDisable(GL_SCISSOR_TEST);
  }
  gluDeleteTess(tess);
  glFinish();
  if (!ok) return nullptr;
  // The picture is made: what follows is not stopped by Esc.
  list->MarkSelectionStale();
  // The selected objects are the texture source for every tile, so they can go only after the last
  // one. A cancelled render returns before this and leaves them in the list. The pointers in
  // objects must not be used from here on.
  if (source == 1 && removeSelected) {
    RECT dirty;
    RectSetEmpty(&dirty);
    bool boundary = false, value = false;
    DeleteSelectedInList(list, layer, &dirty, true, false, &boundary, &value);
  }
  return CreateBitmapObjectFromGLImage(&dc, list, bits, pixels, &dib, picture);
}

// ---- Command 1140 ---------------------------------------------------------------------

namespace {

constexpr int kCreationUndoName = 7312;

// The size, depth and aspect choice of the last confirmed dialog, kept while the program runs and
// offered again by RunBlendedBoundaryBitmapCommand.
struct BlendChoices {
  int width = 1000, height = 1000, bits = 24;
  bool keepAspect = true;
};
BlendChoices g_blendChoices;

// Asks for the texture source, size and depth. The caller fills the public members before DoModal
// and reads them after IDOK. The dialog owns m_bitmap, so the caller may use it only as long as
// the dialog object exists.
class CTextureMapDlg : public CLXDialog {
 public:
  CTextureMapDlg() : CLXDialog(597, nullptr) {}
  ~CTextureMapDlg() override { delete m_bitmap; }

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(104, (m_removeFlags & 1) ? 1 : 0);
    // With something selected the objects are the suggested source. With nothing selected that
    // choice is disabled and the file is the source.
    const bool selected = m_selectedCount > 0;
    m_source = selected ? 1 : 0;
    CheckDlgButton(100, selected ? 0 : 1);
    CheckDlgButton(101, selected ? 1 : 0);
    GetDlgItem(101)->EnableWindow(selected);
    auto* depth = static_cast<CComboBox*>(GetDlgItem(107));
    depth->ResetContent();
    depth->AddString("256 colors");
    depth->AddString("True colors");
    depth->SetCurSel(m_bits == 8 ? 0 : 1);
    CheckDlgButton(108, m_keepAspect ? 1 : 0);
    // The file box with its Open File button, on the remembered file.
    m_file = std::make_unique<CFileNameEdit>();
    CString name = m_fileName.c_str();
    CDataExchange dx(this, FALSE);
    DDX_FileNameEdit(&dx, 102, *m_file, name, FNE_OPENFILE);
    SetDlgItemText(102, m_fileName.c_str());
    // The preview of the loaded bitmap.
    m_preview = std::make_unique<vkc::CDrawnWnd>();
    m_preview->SubclassSwatch(103, this, [this](LPDRAWITEMSTRUCT item) { DrawPreview(item); });
    // Sizes and enabled states come last, when the file box and the preview they belong to are set
    // up.
    ShowSize();
    EnableSource();
    return TRUE;
  }
  // The bitmap scaled into the control, its aspect kept, centred; nothing
  // for the objects source or without a bitmap.
  void DrawPreview(LPDRAWITEMSTRUCT item)
  {
    const RECT& r = item->rcItem;
    const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
    if (w <= 0 || h <= 0)
      return;
    // A disabled control shows no picture either, only the button face drawn below, which also
    // clears an earlier preview.
    const bool shown = m_source == 0 && m_bitmap && !m_bitmap->IsEmpty() && !(item->itemState & ODS_DISABLED);
    try {
      CDibGDC off(w, h, 32);
      FILLBUNDLE face;
      face.fgColor = face.bgColor = AfxGetSysColor(COLOR_BTNFACE);
      face.pattern = vkc::FP_SOLID;
      off.SetFillBundle(&face, nullptr);
      off.SetLineColor(face.fgColor);
      const IMAPOINT whole[5] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}, {0, 0}};
      off.Polygon(whole, 5);
      if (shown) {
        const BITMAPINFOHEADER& head = m_bitmap->Info()->bmiHeader;
        const double iw = head.biWidth, ih = head.biHeight < 0 ? -head.biHeight : head.biHeight;
        if (iw > 0 && ih > 0) {
          // The smaller ratio makes both sides fit. An image of 400 x 200 in a control of 100 x
          // 100 gets 0.25, so it is drawn 100 x 50 and starts at y = 25.
          const double scale = std::min(h / ih, w / iw);
          const double dw = iw * scale, dh = ih * scale;
          const IMARECT dest{(w - dw) / 2, (h - dh) / 2, (w + dw) / 2, (h + dh) / 2};
          off.DrawDIB(m_bitmap->Info(), m_bitmap->Bits(), &dest);
        }
      }
      // BitBlt reads the off-screen context directly, so pending drawing has to be finished first.
      off.Flush();
      BitBlt(item->hDC, static_cast<int>(r.left), static_cast<int>(r.top), w, h, off.GetAssociatedDC(), 0, 0, SRCCOPY);
    } catch (...) {
      // no off-screen device: the control stays as it is
    }
  }
  // The Open File button: the chosen image loaded, its size the result's.
  void OnBrowse()
  {
    char path[256] = {0};
    GetDlgItemText(102, path, sizeof path);
    if (!BrowseOpenFile(this, 7079, "bmp", path, static_cast<int>(sizeof path), nullptr)) return;
    VKBitmap* loaded = nullptr;
    // The image is loaded into a local pointer, and a failed or empty one is deleted. The former
    // bitmap is given up only below, once the new one is usable.
    if (!LoadBitmapFile(path, &loaded) || !loaded || loaded->IsEmpty()) {
      delete loaded;
      SET_ERRLOC();
      ReportError(5016, path);
      return;
    }
    delete m_bitmap;
    m_bitmap = loaded;
    // Remembered together with the name, so that OnOK can tell that this very file is in memory
    // and need not load it again.
    m_loadedByBrowsing = true;
    m_browsedName = path;
    SetDlgItemText(102, path);
    const BITMAPINFOHEADER& h = m_bitmap->Info()->bmiHeader;
    m_width = std::max(1, static_cast<int>(h.biWidth));
    m_height = std::max(1, static_cast<int>(h.biHeight < 0 ? -h.biHeight : h.biHeight));
    // The size is now the image's own, and its proportions need not be the layer's. With the box
    // still ticked the next edit would pull one side back to m_aspect.
    m_keepAspect = false;
    CheckDlgButton(108, 0);
    ShowSize();
    EnableSource();
  }
  // Handles the file button, the two source buttons, the aspect box and typing in the size fields.
  // All but the file button also go on to the base class.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    if (id == 102 && HIWORD(wParam) == FNEN_OPENFILE) {
      OnBrowse();
      return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && (id == 100 || id == 101)) {
      m_source = id == 101 ? 1 : 0;
      EnableSource();
    } else if (HIWORD(wParam) == BN_CLICKED && id == 108) {
      m_keepAspect = IsDlgButtonChecked(108) != 0;
      // Ticking the box fits the height to the present width at once.
      if (m_keepAspect) FollowAspect(true);
    } else if (HIWORD(wParam) == EN_CHANGE && (id == 105 || id == 106) && !m_updating && m_keepAspect) {
      FollowAspect(id == 105);
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  // Every refusal returns before the base class's OnOK, so the dialog stays open for a correction.
  void OnOK() override
  {
    m_removeFlags = IsDlgButtonChecked(104) ? 1 : 0;
    if (m_source == 0) {
      char name[256] = {0};
      GetDlgItemText(102, name, sizeof name);
      if (!*name) {
        SET_ERRLOC();
        ReportError(5119, "a bitmap file as texture source");
        return;
      }
      // The bitmap in memory is used only while the name in the box is the one browsed for; a name
      // typed over it is loaded afresh.
      const bool browsed = m_loadedByBrowsing && m_bitmap && m_browsedName == name;
      if (!browsed) {
        // Opening the file first separates a file that cannot be opened, error 5015, from one that
        // is no readable bitmap, error 5016.
        if (std::FILE* f = std::fopen(name, "rb")) {
          std::fclose(f);
        } else {
          SET_ERRLOC();
          ReportError(5015, name);
          return;
        }
        delete m_bitmap;
        // Cleared before loading, so that a failed load leaves no pointer to the deleted bitmap
        // for the preview or the destructor.
        m_bitmap = nullptr;
        if (!LoadBitmapFile(name, &m_bitmap)) {
          SET_ERRLOC();
          ReportError(5016, name);
          return;
        }
      }
      m_fileName = name;
    }
    // The index follows the order in which OnInitDialog adds the entries: 0 is 256 colours, 1 is
    // true colours.
    m_bits = static_cast<CComboBox*>(GetDlgItem(107))->GetCurSel() == 1 ? 24 : 8;
    const int* limit = GetGLMaxViewport();
    unsigned w = 0, h = 0;
    // Each side is limited by the largest GL viewport, since the picture is rendered at that size.
    if (!GetDlgItemRounded(this, 105, w, 4, 10, limit[0]) || !GetDlgItemRounded(this, 106, h, 4, 10, limit[1])) return;
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    CLXDialog::OnOK();
  }

  int m_source = 0;
  // Bit 0 asks for the selected objects to be removed after the blend.
  int m_removeFlags = 1;
  int m_width = 1000, m_height = 1000, m_bits = 24;
  // Width divided by height.
  double m_aspect = 1.0;
  bool m_keepAspect = true;
  int m_selectedCount = 0;
  VKBitmap* m_bitmap = nullptr;
  std::string m_fileName;  // the texture bitmap file

 private:
  std::unique_ptr<CFileNameEdit> m_file;
  std::unique_ptr<vkc::CDrawnWnd> m_preview;
  bool m_loadedByBrowsing = false;
  std::string m_browsedName;
  void ShowSize()
  {
    // Setting the fields sends EN_CHANGE like typing does. The flag keeps OnCommand from answering
    // with FollowAspect, which would overwrite the other side.
    m_updating = true;
    SetDlgItemIntSigned(this, 105, m_width);
    SetDlgItemIntSigned(this, 106, m_height);
    m_updating = false;
  }
  void EnableSource()
  {
    const bool file = m_source == 0;
    GetDlgItem(102)->EnableWindow(file);
    GetDlgItem(103)->EnableWindow(file && m_bitmap && !m_bitmap->IsEmpty());
    GetDlgItem(103)->Invalidate();
    // A bitmap file leaves no source objects to remove, so the box is cleared and disabled. Going
    // back to the objects enables it again but does not restore the tick.
    if (file) CheckDlgButton(104, 0);
    GetDlgItem(104)->EnableWindow(!file);
  }
  // The other side from the one given, by the aspect.
  void FollowAspect(bool fromWidth)
  {
    unsigned v = 0;
    char buf[40] = {0};
    GetDlgItemText(fromWidth ? 105 : 106, buf, sizeof buf);
    double d = 0;
    // Text that is no positive number, as while a field is being retyped, leaves the other side as
    // it is.
    if (!dlghelp::ScanNumber(buf, d) || d <= 0 || !(m_aspect > 0)) return;
    // With an aspect of 2 a width of 1000 sets the height to 500, and a height of 300 sets the
    // width to 600.
    v = static_cast<unsigned>(std::lround(fromWidth ? d / m_aspect : d * m_aspect));
    m_updating = true;
    SetDlgItemIntSigned(this, fromWidth ? 106 : 105, static_cast<int>(v));
    m_updating = false;
  }
  bool m_updating = false;
};

}  // namespace

// Nothing needs to be selected here, since a bitmap file can be the texture; the layer only has to
// be unlocked and hold an object.
bool CanMakeBlendedBoundaryBitmap()
{
  PlotLayer* layer = CropLayer();
  return layer && !layer->IsLocked() && layer->GetDisplayList() && layer->GetDisplayList()->GetCount() > 0;
}

bool RunBlendedBoundaryBitmapCommand()
{
  if (!CanMakeBlendedBoundaryBitmap()) return false;
  PlotLayer* layer = CropLayer();
  CDisplayList* list = layer->GetDisplayList();
  int selected = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o) selected += o->IsSelected();
  }
  // The boundaries repaired and their own extent (without the map type's
  // symbols) give the bitmap the layer's proportions; without an extent the
  // remembered size stands.
  RECT extent;
  const bool hasExtent = layer->GetBoundaryExtent(true, true, &extent);
  CTextureMapDlg dlg;
  // The remembered remove flags and texture file.
  int32_t flags = 1;
  GetDefSetInt(DS_tbbFlags, 1, flags, DSCHECK_GE_LE, 0, 0xFFFF);
  dlg.m_removeFlags = flags;
  CString file;
  GetDefSetFileNameString(DS_tbbTextureBitmapFile, "", ".bmp", file);
  dlg.m_fileName = static_cast<const char*>(file);
  dlg.m_width = g_blendChoices.width;
  dlg.m_bits = g_blendChoices.bits;
  dlg.m_keepAspect = g_blendChoices.keepAspect;
  dlg.m_height = g_blendChoices.height;
  // Stands when the layer has no extent; the maximum avoids a division by zero.
  dlg.m_aspect = static_cast<double>(dlg.m_width) / std::max(1, dlg.m_height);
  if (hasExtent) {
    // An extent of 300 x 200 gives 1.5, so the remembered width of 1000 gets a height of 667 in
    // place of the remembered one.
    dlg.m_aspect = static_cast<double>(extent.right - extent.left) / (extent.bottom - extent.top);
    dlg.m_height = std::max(1, static_cast<int>(std::lround(dlg.m_width / dlg.m_aspect)));
  }
  dlg.m_selectedCount = selected;
  if (dlg.DoModal() != IDOK) return false;
  // Choices and settings are saved only after IDOK, but before the render, so they are kept even
  // if Esc stops it.
  g_blendChoices = {dlg.m_width, dlg.m_height, dlg.m_bits, dlg.m_keepAspect};
  SetDefSetInt(DS_tbbFlags, dlg.m_removeFlags);
  SetDefSetText(DS_tbbTextureBitmapFile, dlg.m_fileName.c_str());
  const int size[2] = {dlg.m_width, dlg.m_height};
  CUndoStepGuard guard;
  BeginUndo(kCreationUndoName);
  // The removal is asked for only when objects were the source, whatever the stored flag says.
  DL_Bitmap* made = MakeBlendedBoundaryBitmap(layer, dlg.m_source, dlg.m_bitmap, dlg.m_source == 1 && (dlg.m_removeFlags & 1),
                                              size, dlg.m_bits);
  EndUndo(made != nullptr);
  if (made)
    if (CPlotDoc* doc = layer->GetDocument()) doc->InvalidateViews(nullptr);
  return made != nullptr;
}
