// Reprojection of image objects by resampling (see BitmapProjection.h): the
// mesh and outline gathered, converted by the reprojection, the image drawn
// as an OpenGL texture over the converted mesh into an off-screen picture
// seen from straight above, and the picture made the object's image.
#include "projection/reproject/BitmapProjection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "afx/Exceptions.h"
#include "afx/Input.h"
#include "attributes/PageTransform.h"
#include "base/Geometry.h"
#include "base/MemoryBlocks.h"
#include "base/UndoRestoreLock.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "document/LayerUndo.h"
#include "maps/OffscreenGL.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "projection/reproject/DocumentReprojection.h"
#include "vazudur2/ImaPolygon.h"
#include "view/GLDib.h"

namespace {

constexpr int kMeshStride = kBitmapMeshColumns + 1;
// Tile rectangles are widened by this many image pixels on each side.
constexpr int kTileMargin = 3;

BitmapRenderRecord g_lastRender;

// ---- Undo of the mask ---------------------------------------------------------------

// The undo entry of a mask made for an image that had none: undo takes the
// mask off the image (the entry of the redo list then owns it), redo puts
// the same mask back, so that the entries recording its pixels always meet
// the same object.
struct MaskSlot {
  BYTE attach;  // replay puts the mask on the image (else takes it off)
  CBitmapImage* mask;
};

bool ReplayMaskSlot(int code, void* target, void* data);

void RecordMaskSlot(DL_Bitmap* b, bool attach)
{
  if (!CanRecordUndo())
    return;
  void* room = RecordUndoCallback(b, static_cast<int>(sizeof(MaskSlot)), ReplayMaskSlot);
  if (!room)
    return;
  const MaskSlot slot{static_cast<BYTE>(attach ? 1 : 0), b->m_pMask};
  std::memcpy(room, &slot, sizeof slot);
}

bool ReplayMaskSlot(int code, void* target, void* data)
{
  MaskSlot slot;
  std::memcpy(&slot, data, sizeof slot);
  auto* b = static_cast<DL_Bitmap*>(target);
  if (code == 2) {
    // Released unreplayed: a mask waiting to be put back is nobody's.
    if (slot.attach)
      delete slot.mask;
    return true;
  }
  if (code != 1)
    return true;
  // Drawing threads draw through the mask pointer under the model's read
  // lock.
  CUndoRestoreScope restore;
  if (slot.attach) {
    b->m_pMask = slot.mask;
    RecordMaskSlot(b, false);
  } else {
    RecordMaskSlot(b, true);
    b->m_pMask = nullptr;
  }
  return true;
}

// ---- Layout -------------------------------------------------------------------------

bool IsTurned(const DL_Bitmap* b)
{
  double angle = 0;
  if (b->m_pTransform)
    b->m_pTransform->Decompose(nullptr, nullptr, &angle, nullptr);
  return angle != 0;
}

// The rectangle the mesh lies over: the frame for a turned image, else the
// integer bounds, which carry any scaling and moving of the transform.
GRECT MeshRect(const DL_Bitmap* b)
{
  if (IsTurned(b))
    return b->m_frame;
  return GRECT{double(b->m_bounds.left), double(b->m_bounds.top), double(b->m_bounds.right),
               double(b->m_bounds.bottom)};
}

// The object's transform followed by the document's drawing matrix.
CMatrix4x4 PlacementMatrix(const DL_Bitmap* b)
{
  return CombineObjectTransform(b->m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
}

void PlacePoints(const DL_Bitmap* b, GPOINT* points, int n)
{
  // Unset points stay unset.
  const CMatrix4x4 m = PlacementMatrix(b);
  for (int i = 0; i < n; ++i)
    if (!IsUnsetPoint(points[i]))
      m.TransformPoints(&points[i], &points[i], 1);
}

GRECT BoundsOfSet(const GPOINT* p, size_t n)
{
  GRECT r = kEmptyGRect;
  for (size_t i = 0; i < n; ++i)
    if (!IsUnsetPoint(p[i]))
      r.ExtendByPoint(p[i]);
  return r;
}

// ---- Tessellation -------------------------------------------------------------------

// The texture placement of a page rectangle: {left, base y, width, height,
// enabled} with the base along the rectangle's bottom edge.
struct TexturePlacement {
  double left, baseY, width, height;
  int enabled;
};

TexturePlacement PlacementOf(const GRECT& r)
{
  return TexturePlacement{r.left, r.bottom, r.right - r.left, r.bottom - r.top, 1};
}

// Tessellation vertex: converted x and y (relative to the picture's origin),
// 0, source x and y (page).
struct MeshVertex {
  double v[5];
};

void APIENTRY MeshVertexCallback(void* vertex, void* data)
{
  const auto* v = static_cast<const double*>(vertex);
  const auto* t = static_cast<const TexturePlacement*>(data);
  if (t && t->enabled)
    glTexCoord2d((v[3] - t->left) / t->width, std::fabs(v[4] - t->baseY) / t->height);
  glVertex3dv(v);
}

void RegisterMeshCallbacks(GLUtesselator* tess)
{
  using Fn = void(APIENTRY*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&TessBeginCallback));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&MeshVertexCallback));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&TessCombineCallback));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Fn>(&TessEndCallback));
  gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Fn>(&TessErrorCallback));
}

// What the passes share: the coordinate list's halves and the picture's
// origin on the page.
struct Passes {
  const GPOINT* source;     // first half
  const GPOINT* converted;  // second half
  size_t half;
  int meshCount;
  const std::vector<int>* rings;
  GPOINT origin;  // the converted extent's top left
  GLUtesselator* tess;
};

MeshVertex VertexOf(const Passes& p, size_t index)
{
  const GPOINT& c = p.converted[index];
  const GPOINT& s = p.source[index];
  return MeshVertex{{c.x - p.origin.x, c.y - p.origin.y, 0, s.x, s.y}};
}

bool ReportNoMemory()
{
  SET_ERRLOC();
  ReportError(5001);
  return false;
}

// The cells of columns first..last and rows first..last: one tessellated
// polygon a row, each cell with three or four converted corners one
// contour (one lost in the conversion: the triangle of the other three).
bool DrawMeshCells(const Passes& p, int firstColumn, int lastColumn, int firstRow, int lastRow,
                   TexturePlacement* placement, CStatusGauge* gauge)
{
  glColor3d(1, 1, 1);
  lastColumn = std::min(lastColumn, kBitmapMeshColumns - 1);
  lastRow = std::min(lastRow, kBitmapMeshRows - 1);
  if (lastColumn < firstColumn)
    return true;
  std::vector<MeshVertex> buffer;
  try {
    buffer.resize(static_cast<size_t>(lastColumn - firstColumn + 1) * 4);
  } catch (const std::bad_alloc&) {
    return ReportNoMemory();
  }
  const size_t mesh = p.half - static_cast<size_t>(p.meshCount);
  for (int row = firstRow; row <= lastRow; ++row) {
    gluTessBeginPolygon(p.tess, placement);
    size_t used = 0;
    for (int col = firstColumn; col <= lastColumn; ++col) {
      const size_t corners[4] = {mesh + static_cast<size_t>(row * kMeshStride + col),
                                 mesh + static_cast<size_t>(row * kMeshStride + col + 1),
                                 mesh + static_cast<size_t>((row + 1) * kMeshStride + col + 1),
                                 mesh + static_cast<size_t>((row + 1) * kMeshStride + col)};
      // A corner cut off by the mask (unset before the conversion): the
      // cell is drawn by its parts of the mask's area, the outline rings.
      if (std::any_of(std::begin(corners), std::end(corners), [&](size_t k) { return IsUnsetPoint(p.source[k]); }))
        continue;
      size_t start = used;
      for (size_t k : corners)
        if (!IsUnsetPoint(p.converted[k]))
          buffer[used++] = VertexOf(p, k);
      if (used - start < 3) {
        used = start;  // two or more corners lost: the cell stays empty
        continue;
      }
      gluTessBeginContour(p.tess);
      for (size_t k = start; k < used; ++k)
        gluTessVertex(p.tess, buffer[k].v, buffer[k].v);
      gluTessEndContour(p.tess);
    }
    gluTessEndPolygon(p.tess);
    // No flush a row: a flush copies the whole picture into its section;
    // the passes end with one glFinish.
    if (gauge)
      gauge->SetFraction(static_cast<double>(row) / kBitmapMeshRows);
  }
  return true;
}

// Every outline ring as one polygon of one contour.
bool DrawOutlinePolygons(const Passes& p, TexturePlacement* placement)
{
  CStatusGauge gauge("Projecting bitmap outlines...", 0, 0);
  glColor3d(1, 1, 1);
  const std::vector<int>& rings = *p.rings;
  size_t start = 0;
  for (size_t r = 0; r < rings.size(); ++r) {
    const size_t n = static_cast<size_t>(std::max(rings[r], 0));
    std::vector<MeshVertex> buffer;
    try {
      buffer.reserve(n);
    } catch (const std::bad_alloc&) {
      return ReportNoMemory();
    }
    for (size_t k = start; k < start + n && k < p.half; ++k)
      if (!IsUnsetPoint(p.converted[k]) && !IsUnsetPoint(p.source[k]))
        buffer.push_back(VertexOf(p, k));
    start += n;
    if (buffer.size() >= 3) {
      gluTessBeginPolygon(p.tess, placement);
      gluTessBeginContour(p.tess);
      for (MeshVertex& v : buffer)
        gluTessVertex(p.tess, v.v, v.v);
      gluTessEndContour(p.tess);
      gluTessEndPolygon(p.tess);
      ++g_lastRender.outlineRings;
    }
    gauge.SetFraction(static_cast<double>(r + 1) / static_cast<double>(rings.size()));
  }
  return true;
}

// The image as the texture of the page rectangle `area` (1024 x 1024), drawn
// at its frame under its placement.
bool LoadImageTexture(const DL_Bitmap* b, const std::vector<BYTE>& packed, const GRECT& area)
{
  const CMatrix4x4 m = PlacementMatrix(b);
  const IMAXFORM xf{m.at(0, 0), m.at(0, 1), m.at(1, 0), m.at(1, 1), m.at(3, 0), m.at(3, 1)};
  const bool identity = m.IsIdentity();
  const int size[2] = {kBitmapTextureSize, kBitmapTextureSize};
  return RenderSourceToTexture(nullptr, nullptr, 0, &area, &b->m_frame,
                               reinterpret_cast<const BITMAPINFOHEADER*>(packed.data()), identity ? nullptr : &xf,
                               false, nullptr, size);
}

// The tile's page rectangle: its cells over the mesh rectangle plus the
// margin, clamped to the image's pixels; for a turned image the bounds of
// its corners as the image is placed.
GRECT TileRect(const DL_Bitmap* b, const GRECT& mesh, int pixelWidth, int pixelHeight, const BitmapTilePlan& plan,
               int tx, int ty, const BitmapTileCells& cells)
{
  const double mw = mesh.right - mesh.left, mh = mesh.bottom - mesh.top;
  auto colX = [&](int c) { return mesh.left + c * mw / kBitmapMeshColumns; };
  auto rowY = [&](int r) { return mesh.top + r * mh / kBitmapMeshRows; };
  const double mx = kTileMargin * mw / pixelWidth, my = kTileMargin * mh / pixelHeight;
  // In pixels of the mesh rectangle.
  double p0 = std::floor((colX(cells.firstColumn) - mx - mesh.left) * pixelWidth / mw);
  double p1 = std::ceil((colX(cells.lastColumn + 1) + mx - mesh.left) * pixelWidth / mw);
  double q0 = std::floor((rowY(cells.firstRow) - my - mesh.top) * pixelHeight / mh);
  double q1 = std::ceil((rowY(cells.lastRow + 1) + my - mesh.top) * pixelHeight / mh);
  if (tx == 0 || p0 < 0)
    p0 = 0;
  if (ty == 0 || q0 < 0)
    q0 = 0;
  if (tx == plan.across - 1 || cells.lastColumn == kBitmapMeshColumns - 1 || p1 > pixelWidth)
    p1 = pixelWidth;
  if (ty == plan.down - 1 || cells.lastRow == kBitmapMeshRows - 1 || q1 > pixelHeight)
    q1 = pixelHeight;
  GRECT r{mesh.left + p0 * mw / pixelWidth, mesh.top + q0 * mh / pixelHeight, mesh.left + p1 * mw / pixelWidth,
          mesh.top + q1 * mh / pixelHeight};
  if (IsTurned(b)) {
    GPOINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    PlacePoints(b, corners, 4);
    r = BoundsOfSet(corners, 4);
  }
  return r;
}

// The OpenGL passes on the current context.
bool RenderProjectedBitmap(const DL_Bitmap* b, const Passes& p, const GRECT& sourceRect)
{
  VKBITMAPINFO info{};
  if (!b->m_image.GetBitmapInfo(&info) || info.width <= 0 || info.height <= 0)
    return false;
  const BITMAPINFO* locked = b->m_image.LockImage();
  if (!locked)
    return false;
  const auto* lockedBytes = reinterpret_cast<const BYTE*>(locked);
  const std::vector<BYTE> packed(lockedBytes, lockedBytes + b->m_image.GetPackedSize());
  b->m_image.UnlockImage();
  CStatusGauge gauge("Projecting bitmap coordinates...", 0, 0);
  const BitmapTilePlan plan = PlanBitmapTiles(info.width, info.height);
  g_lastRender.plan = plan;
  bool ok = true;
  if (!plan.tiled) {
    GLTextureScope scope(false, true);
    if (!LoadImageTexture(b, packed, sourceRect))
      return false;
    TexturePlacement placement = PlacementOf(sourceRect);
    g_lastRender.tiles.push_back({0, kBitmapMeshColumns - 1, 0, kBitmapMeshRows - 1});
    ok = DrawMeshCells(p, 0, kBitmapMeshColumns - 1, 0, kBitmapMeshRows - 1, &placement, &gauge) &&
         DrawOutlinePolygons(p, &placement);
  } else {
    const GRECT mesh = MeshRect(b);
    {
      GLTextureScope scope(false, true);
      for (int ty = 0; ok && ty < plan.down; ++ty)
        for (int tx = 0; ok && tx < plan.across; ++tx) {
          BitmapTileCells cells;
          if (GetBitmapTileCells(plan, tx, ty, &cells)) {
            const GRECT tile = TileRect(b, mesh, info.width, info.height, plan, tx, ty, cells);
            if (!LoadImageTexture(b, packed, tile))
              return false;
            TexturePlacement placement = PlacementOf(tile);
            g_lastRender.tiles.push_back(cells);
            ok = DrawMeshCells(p, cells.firstColumn, cells.lastColumn, cells.firstRow, cells.lastRow, &placement,
                               nullptr);
          }
          gauge.SetFraction(static_cast<double>(ty * plan.across + tx + 1) / (plan.across * plan.down));
        }
    }
    if (ok && !p.rings->empty()) {
      GLTextureScope scope(false, true);
      if (!LoadImageTexture(b, packed, sourceRect))
        return false;
      TexturePlacement placement = PlacementOf(sourceRect);
      ok = DrawOutlinePolygons(p, &placement);
    }
  }
  return ok;
}

// The rendering's size: the image's pixel width (at least 1000) and the
// converted extent's aspect, both shrunk to fit the largest viewport. False
// when that leaves no pixel.
bool OutputSize(int pixelWidth, const GRECT& extent, int* width, int* height)
{
  const double ew = extent.right - extent.left, eh = extent.bottom - extent.top;
  if (!(ew > 0) || !(eh > 0))
    return false;
  double w = std::max(pixelWidth, 1000);
  double h = std::round(w * eh / ew);
  const int* limit = GetGLMaxViewport();
  if (w > limit[0] || h > limit[1]) {
    const double k = std::min(limit[0] / w, limit[1] / h);
    w = std::floor(w * k);
    h = std::floor(h * k);
  }
  if (!(w >= 1) || !(h >= 1))
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// The object from the rendering: every piece that can fail is made first,
// then image, mask, frame and transform are replaced, each recorded.
bool RecreateBitmapFromRendering(DL_Bitmap* b, std::vector<BYTE>&& rendering, std::vector<BYTE>&& coverage,
                                 const GRECT& frame)
{
  CStatusGauge gauge("Recreating bitmap...", 0, 0);
  VKBITMAPINFO old{};
  if (!b->m_image.GetBitmapInfo(&old))
    return false;
  CBitmapImage image, mask;
  if (!image.TakeDIB(std::move(rendering)) || !mask.TakeDIB(std::move(coverage)))
    return false;
  gauge.SetFraction(0.4);
  // Images of a palette come back as 8 bits of the application's colours.
  if (old.bitsPerPixel <= 8 && !image.ConvertColorDepth(8, nullptr, 236, 1))
    return false;
  gauge.SetFraction(0.8);
  CModelWriteScope write;
  if (!b->m_pMask) {
    // An image without a mask gets one showing all of it, so that undo can
    // give its content back; undo then takes the mask away again.
    const std::vector<BYTE> all = MakeMaskDib(old.width, old.height);
    auto* full = new CBitmapImage;
    full->ChangeFromDIB(all.data(), all.size());
    b->m_pMask = full;
    RecordMaskSlot(b, false);
  }
  RecordUndoBitmap(&b->m_image);
  b->m_image.Swap(image);
  gauge.SetFraction(0.9);
  RecordUndoBitmap(b->m_pMask);
  b->m_pMask->Swap(mask);
  RecordUndoValue(&b->m_frame);
  b->m_frame = frame;
  if (b->m_pTransform) {
    // The turn is in the pixels now.
    RecordUndoTransform(b);
    b->m_pTransform->SetIdentity();
  }
  b->UpdateBounds(true, true, true, true, true, false);
  return true;
}

}  // namespace

BitmapTilePlan PlanBitmapTiles(int pixelWidth, int pixelHeight)
{
  BitmapTilePlan plan;
  if (pixelWidth < kBitmapTextureSize && pixelHeight < kBitmapTextureSize)
    return plan;
  plan.tiled = true;
  plan.across = std::max(1, (pixelWidth + kBitmapTextureSize - 1) / kBitmapTextureSize);
  plan.down = std::max(1, (pixelHeight + kBitmapTextureSize - 1) / kBitmapTextureSize);
  plan.cellsAcross = (kBitmapMeshColumns + plan.across - 1) / plan.across;
  plan.cellsDown = (kBitmapMeshRows + plan.down - 1) / plan.down;
  return plan;
}

bool GetBitmapTileCells(const BitmapTilePlan& plan, int tx, int ty, BitmapTileCells* out)
{
  if (tx < 0 || ty < 0 || tx >= plan.across || ty >= plan.down)
    return false;
  BitmapTileCells c;
  c.firstColumn = tx * plan.cellsAcross;
  c.firstRow = ty * plan.cellsDown;
  if (c.firstColumn > kBitmapMeshColumns - 1 || c.firstRow > kBitmapMeshRows - 1)
    return false;
  c.lastColumn = tx == plan.across - 1 ? kBitmapMeshColumns - 1
                                       : std::min(c.firstColumn + plan.cellsAcross - 1, kBitmapMeshColumns - 1);
  c.lastRow = ty == plan.down - 1 ? kBitmapMeshRows - 1 : std::min(c.firstRow + plan.cellsDown - 1, kBitmapMeshRows - 1);
  *out = c;
  return true;
}

const BitmapRenderRecord& GetLastBitmapRender() { return g_lastRender; }

bool SetupBitmapMapMode(const DL_Bitmap* b, BitmapMapMode* mode, bool useFrame)
{
  VKBITMAPINFO info{};
  if (!b || !b->m_image.GetBitmapInfo(&info) || info.width <= 0 || info.height <= 0)
    return false;
  const POINT pixels[2] = {{0, 0}, {info.width, info.height}};
  GPOINT page[2];
  if (!b->PixelsToPage(pixels, page, 2, useFrame))
    return false;
  mode->width = info.width;
  mode->height = info.height;
  mode->page = GRECT{page[0].x, page[0].y, page[1].x, page[1].y};
  return true;
}

void TraceMaskRegion(const VKBitmap& mask, const RECT& pixels, const BitmapMapMode* mode, CImaPolygon* region,
                     bool combine)
{
  VKBITMAPINFO info{};
  if (!mask.GetBitmapInfo(&info) || info.bitsPerPixel != 1)
    return;
  const int x0 = std::max<int>(pixels.left, 0), x1 = std::min<int>(pixels.right, info.width);
  const int y0 = std::max<int>(pixels.top, 0), y1 = std::min<int>(pixels.bottom, info.height);
  // Runs of a row that repeat a run of the row above extend its rectangle.
  struct Open {
    int start, end, top;
  };
  std::vector<Open> open, next;
  std::vector<GPOINT> points;
  std::vector<int> counts;
  auto emit = [&](const Open& o, int bottom) {
    const GPOINT corners[4] = {{double(o.start), double(o.top)}, {double(o.end), double(o.top)},
                               {double(o.end), double(bottom)}, {double(o.start), double(bottom)}};
    for (const GPOINT& c : corners)
      points.push_back(mode ? mode->ToPage(c.x, c.y) : c);
    counts.push_back(4);
  };
  for (int y = y0; y < y1; ++y) {
    next.clear();
    size_t k = 0;  // open runs are in x order, as the row's runs are
    for (int x = x0; x < x1;) {
      if (mask.GetPixelIndex(x, y) != 1) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < x1 && mask.GetPixelIndex(x, y) == 1)
        ++x;
      while (k < open.size() && open[k].start < start)
        emit(open[k++], y);
      if (k < open.size() && open[k].start == start && open[k].end == x)
        next.push_back(open[k++]);
      else
        next.push_back({start, x, y});
    }
    while (k < open.size())
      emit(open[k++], y);
    open.swap(next);
  }
  for (const Open& o : open)
    emit(o, y1);
  if (!combine) {
    region->AddContours(points.data(), counts.data(), static_cast<int>(counts.size()));
    return;
  }
  CImaPolygon runs(points.data(), counts.data(), static_cast<int>(counts.size()));
  region->Union(runs);
}

void DensifyOutline(std::vector<GPOINT>* points, std::vector<int>* ringLengths, double spacing)
{
  if (!(spacing > 0) || !std::isfinite(spacing))
    return;
  std::vector<GPOINT> out;
  out.reserve(points->size());
  size_t start = 0;
  for (int& length : *ringLengths) {
    const size_t n = static_cast<size_t>(std::max(length, 0));
    int made = 0;
    for (size_t i = 0; i < n && start + i < points->size(); ++i) {
      const GPOINT a = (*points)[start + i];
      out.push_back(a);
      ++made;
      if (i + 1 >= n || IsUnsetPoint(a))
        continue;
      const GPOINT b = (*points)[start + i + 1];
      if (IsUnsetPoint(b))
        continue;
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Points at the spacing along the segment.
      for (double d = spacing; d < len; d += spacing) {
        out.push_back(GPOINT{a.x + (b.x - a.x) * d / len, a.y + (b.y - a.y) * d / len});
        ++made;
      }
    }
    start += n;
    length = made;
  }
  points->swap(out);
}

int GetBitmapOutline(const DL_Bitmap* b, bool forceFrame, std::vector<GPOINT>* points, std::vector<int>* ringLengths)
{
  points->clear();
  ringLengths->clear();
  BitmapMapMode mode;
  const bool turned = b && IsTurned(b);
  if (!b || !SetupBitmapMapMode(b, &mode, turned))
    return 0;
  if (!b->m_pMask || forceFrame) {
    const int w = mode.width, h = mode.height;
    for (int x = 0; x <= w; ++x)
      points->push_back(mode.ToPage(x, 0));
    for (int y = 1; y < h; ++y)
      points->push_back(mode.ToPage(w, y));
    for (int x = w; x >= 0; --x)
      points->push_back(mode.ToPage(x, h));
    for (int y = h - 1; y > 0; --y)
      points->push_back(mode.ToPage(0, y));
    ringLengths->push_back(static_cast<int>(points->size()));
  } else {
    CImaPolygon region;
    TraceMaskRegion(*b->m_pMask, RECT{0, 0, mode.width, mode.height}, &mode, &region, true);
    for (const std::vector<GPOINT>& ring : region.Contours()) {
      points->insert(points->end(), ring.begin(), ring.end());
      points->push_back(ring.front());
      ringLengths->push_back(static_cast<int>(ring.size()) + 1);
    }
    const double pixel = std::hypot((mode.page.right - mode.page.left) / mode.width,
                                    (mode.page.bottom - mode.page.top) / mode.height) / std::sqrt(2.0);
    DensifyOutline(points, ringLengths, std::max(2 * pixel - 1, pixel));
  }
  if (turned)
    PlacePoints(b, points->data(), static_cast<int>(points->size()));
  return static_cast<int>(points->size());
}

namespace {

// Point in region with a tolerance: 1 inside, 0 on (or within eps of) a
// contour, -1 outside.
int PointInRegion(const CImaPolygon& region, const GRECT& bounds, const GPOINT& p, double eps)
{
  if (p.x < bounds.left - eps || p.x > bounds.right + eps || p.y < bounds.top - eps || p.y > bounds.bottom + eps)
    return -1;
  const int r = region.PointInside(p);
  if (r >= 0)
    return r;
  for (const std::vector<GPOINT>& c : region.Contours())
    for (size_t i = 0; i < c.size(); ++i)
      if (PointSegmentDistanceSq(p, c[i], c[(i + 1) % c.size()]) <= eps * eps)
        return 0;
  return -1;
}

// The intersection is the quadrilateral itself: one contour of its four
// corners in order or in reverse order, from any corner.
bool IsWholeBlock(const CImaPolygon& part, const GPOINT quad[4], double eps)
{
  if (part.GetNumContours() != 1 || part.Contours()[0].size() != 4)
    return false;
  const std::vector<GPOINT>& c = part.Contours()[0];
  auto same = [&](const GPOINT& a, const GPOINT& b) { return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps; };
  for (int first = 0; first < 4; ++first)
    for (const int step : {1, 3}) {
      bool all = true;
      for (int k = 0; k < 4 && all; ++k)
        all = same(c[static_cast<size_t>(k)], quad[(first + step * k) % 4]);
      if (all)
        return true;
    }
  return false;
}

}  // namespace

bool ClipGridToOutline(const CImaPolygon& region, GPOINT* mesh, int count, bool withBoundaryCells, CImaPolygon* boundary)
{
  constexpr int kBlock = 20;
  constexpr int kAcross = kBitmapMeshColumns / kBlock, kDown = kBitmapMeshRows / kBlock;
  if (count < kBitmapMeshPoints)
    return true;
  const std::vector<GPOINT> saved(mesh, mesh + kBitmapMeshPoints);
  const GRECT extent = BoundsOfSet(saved.data(), saved.size());
  const double eps = 1e-6 * std::max({extent.right - extent.left, extent.bottom - extent.top, 1e-300});
  const GRECT regionBounds = region.GetBounds();
  auto at = [](int row, int col) { return static_cast<size_t>(row * kMeshStride + col); };
  const int four = 4;
  // First every block's points, then the cut cells: a point on the edge
  // between two blocks is kept while either block's part of the region
  // holds it (the part of one block may end at a corner where the region
  // goes on along the edge), and a cell's lost corners are all known when
  // its part is made.
  struct Block {
    CImaPolygon part;
    bool cut = false;
  };
  std::vector<Block> blocks(static_cast<size_t>(kAcross * kDown));
  for (int by = 0; by < kDown; ++by)
    for (int bx = 0; bx < kAcross; ++bx) {
      const int r0 = by * kBlock, r1 = r0 + kBlock, c0 = bx * kBlock, c1 = c0 + kBlock;
      const GPOINT quad[4] = {saved[at(r0, c0)], saved[at(r0, c1)], saved[at(r1, c1)], saved[at(r1, c0)]};
      Block& block = blocks[static_cast<size_t>(by * kAcross + bx)];
      block.part = CImaPolygon(quad, &four, 1);
      block.part.Intersection(region);
      if (IsWholeBlock(block.part, quad, eps))
        continue;
      const bool empty = block.part.GetNumContours() == 0;
      block.cut = !empty;
      const GRECT partBounds = block.part.GetBounds();
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          GPOINT& q = mesh[at(r, c)];
          if (IsUnsetPoint(q) || (!empty && PointInRegion(block.part, partBounds, q, eps) >= 0))
            continue;
          const bool edge = r == r0 || r == r1 || c == c0 || c == c1;
          if (edge && PointInRegion(region, regionBounds, q, eps) >= 0)
            continue;
          q = GPOINT{DBL_MAX, DBL_MAX};
        }
    }
  if (!withBoundaryCells || !boundary)
    return true;
  for (int by = 0; by < kDown; ++by)
    for (int bx = 0; bx < kAcross; ++bx) {
      const Block& block = blocks[static_cast<size_t>(by * kAcross + bx)];
      if (!block.cut)
        continue;
      const int r0 = by * kBlock, c0 = bx * kBlock;
      for (int r = r0; r < r0 + kBlock; ++r)
        for (int c = c0; c < c0 + kBlock; ++c) {
          const size_t corners[4] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
          int lost = 0;
          for (size_t k : corners)
            lost += IsUnsetPoint(mesh[k]);
          if (lost < 1 || lost > 3)
            continue;
          const GPOINT cell[4] = {saved[corners[0]], saved[corners[1]], saved[corners[2]], saved[corners[3]]};
          CImaPolygon piece(cell, &four, 1);
          if (!piece.Intersection(block.part))
            continue;
          for (const std::vector<GPOINT>& ring : piece.Contours()) {
            const int n = static_cast<int>(ring.size());
            boundary->AddContours(ring.data(), &n, 1);
          }
        }
    }
  return true;
}

std::vector<GPOINT> GatherBitmapCoordinates(const DL_Bitmap* b, std::vector<int>* ringLengths, int* meshCount)
{
  ringLengths->clear();
  *meshCount = 0;
  BitmapMapMode mode;
  const bool turned = b && IsTurned(b);
  if (!b || !SetupBitmapMapMode(b, &mode, turned))
    return {};
  CStatusGauge gauge("Gathering bitmap coordinates...", 0, 0);
  gauge.SetFraction(0.01);
  // The mesh and the mask's area are worked in pixels, where the clip's
  // tolerances mean the same for every image, then put on the page.
  std::vector<GPOINT> mesh;
  mesh.reserve(static_cast<size_t>(kBitmapMeshPoints));
  for (int row = 0; row <= kBitmapMeshRows; ++row)
    for (int col = 0; col <= kBitmapMeshColumns; ++col)
      mesh.push_back(GPOINT{double(col) * mode.width / kBitmapMeshColumns, double(row) * mode.height / kBitmapMeshRows});
  *meshCount = kBitmapMeshPoints;
  std::vector<GPOINT> outline;
  if (b->m_pMask) {
    gauge.SetFraction(0.5);
    CImaPolygon region;
    TraceMaskRegion(*b->m_pMask, RECT{0, 0, mode.width, mode.height}, nullptr, &region, true);
    gauge.SetFraction(0.55);
    CImaPolygon boundary;
    ClipGridToOutline(region, mesh.data(), kBitmapMeshPoints, true, &boundary);
    gauge.SetFraction(0.65);
    for (const std::vector<GPOINT>& ring : boundary.Contours()) {
      if (ring.size() < 3)
        continue;
      outline.insert(outline.end(), ring.begin(), ring.end());
      ringLengths->push_back(static_cast<int>(ring.size()));
    }
  }
  gauge.SetFraction(0.8);
  std::vector<GPOINT> list;
  list.reserve(2 * (outline.size() + mesh.size()));
  for (const std::vector<GPOINT>* part : {&outline, &mesh})
    for (const GPOINT& q : *part)
      list.push_back(IsUnsetPoint(q) ? q : mode.ToPage(q.x, q.y));
  if (turned)
    PlacePoints(b, list.data(), static_cast<int>(list.size()));
  gauge.SetFraction(0.9);
  const size_t half = list.size();
  list.insert(list.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(half));
  return list;
}

int RenderBitmapProjection(DL_Bitmap* b, const std::vector<GPOINT>& coordinates, const std::vector<int>& ringLengths,
                           int meshCount)
{
  g_lastRender = BitmapRenderRecord{};
  const size_t half = coordinates.size() / 2;
  if (!b || meshCount <= 0 || half < static_cast<size_t>(meshCount))
    return 2;
  const GRECT extent = BoundsOfSet(coordinates.data() + half, half);
  if (extent.IsEmpty() || !(extent.right > extent.left) || !(extent.bottom > extent.top))
    return 0;  // nothing of the image can be shown
  const GRECT sourceRect = BoundsOfSet(coordinates.data(), half);
  if (sourceRect.IsEmpty() || !(sourceRect.right > sourceRect.left) || !(sourceRect.bottom > sourceRect.top))
    return 2;
  VKBITMAPINFO info{};
  int width = 0, height = 0;
  if (!b->m_image.GetBitmapInfo(&info) || !OutputSize(info.width, extent, &width, &height))
    return 2;
  g_lastRender.outputWidth = width;
  g_lastRender.outputHeight = height;
  CWaitCursor wait;
  std::vector<BYTE> rendering, coverage;
  try {
    CGLDib dib;
    dib.Create(width, height, 24, 0);
    // A view from straight above: the converted extent fills the picture,
    // its top at the picture's top.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, extent.right - extent.left, extent.bottom - extent.top, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    SetupGLLighting(90, true);
    GLUtesselator* tess = gluNewTess();
    if (!tess)
      return 2;
    RegisterMeshCallbacks(tess);
    const Passes passes{coordinates.data(), coordinates.data() + half, half, meshCount, &ringLengths,
                        GPOINT{extent.left, extent.top}, tess};
    const bool ok = RenderProjectedBitmap(b, passes, sourceRect);
    glDisable(GL_TEXTURE_2D);
    gluDeleteTess(tess);
    glFinish();
    if (!ok)
      return 2;
    BITMAPINFOHEADER* picture = dib.GetPackedDIB(true);
    BITMAPINFOHEADER* drawn = ReadDepthMaskDIB(width, height);
    if (picture && drawn) {
      const auto* pp = reinterpret_cast<const BYTE*>(picture);
      const auto* dp = reinterpret_cast<const BYTE*>(drawn);
      rendering.assign(pp, pp + VKBitmap::PackedSize(picture, SIZE_MAX / 2));
      coverage.assign(dp, dp + VKBitmap::PackedSize(drawn, SIZE_MAX / 2));
    }
    FreeIfSet(picture);
    FreeIfSet(drawn);
  } catch (CUserException* e) {
    // The off-screen picture could not be made (reported): the image stays.
    e->Delete();
    return 2;
  }
  if (rendering.empty() || coverage.empty())
    return 2;
  if (CDisplayList* list = b->m_pList)
    list->MarkSelectionStale();
  return RecreateBitmapFromRendering(b, std::move(rendering), std::move(coverage), extent) ? 1 : 2;
}

int ProjectBitmapObject(DisplayObject* obj, int (*convert)(GPOINT* points, int n, void* context), void* context)
{
  auto* b = dynamic_cast<DL_Bitmap*>(obj);
  if (!b)
    return 1;
  std::vector<int> rings;
  int meshCount = 0;
  std::vector<GPOINT> coordinates = GatherBitmapCoordinates(b, &rings, &meshCount);
  if (coordinates.empty())
    return 1;  // nothing to resample: the image stays as it is
  const size_t half = coordinates.size() / 2;
  // Unset points of the first half stay unset in the second.
  if (convert(coordinates.data() + half, static_cast<int>(half), context) < 0)
    return -1;
  const int result = RenderBitmapProjection(b, coordinates, rings, meshCount);
  if (result == 1)
    MarkCurrentDocumentModified();
  // A rendering that could not be made keeps the image as it was.
  return result == 0 ? 0 : 1;
}
