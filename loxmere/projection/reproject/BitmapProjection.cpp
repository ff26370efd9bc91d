// Reprojection of image objects by resampling: a mesh of 101 x 201 points
// laid over the image goes through the conversion, each mesh cell (two
// triangles, or one when a corner could not be converted) is filled in the
// new picture from the pixels it covered, and what received no pixel is
// transparent through the new mask. The picture keeps the image's pixel
// width (at least 1000) and the aspect of the converted extent.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/PageTransform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/LayerUndo.h"
#include "objects/DL_Bitmap.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "projection/reproject/DocumentReprojection.h"

namespace {

constexpr int kMeshColumns = 200;
constexpr int kMeshRows = 100;
constexpr int kMeshPoints = (kMeshColumns + 1) * (kMeshRows + 1);
// The largest picture made (each way).
constexpr int kMaxOutput = 4096;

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
  if (slot.attach) {
    b->m_pMask = slot.mask;
    RecordMaskSlot(b, false);
  } else {
    RecordMaskSlot(b, true);
    b->m_pMask = nullptr;
  }
  return true;
}

size_t RowBytes(int width, int bits) { return static_cast<size_t>(((static_cast<long long>(width) * bits + 31) / 32) * 4); }

struct Vertex {
  double x, y;  // in the new picture's pixels
  double u, v;  // in the image's pixels
};

// Fills the triangle's pixels (centres inside or on an edge) from the image.
template <class Put>
void FillTriangle(const Vertex& a, const Vertex& b, const Vertex& c, int width, int height, Put put)
{
  const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0 || !std::isfinite(area))
    return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  const double eps = -1e-9;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
      const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
      const double wc = 1 - wa - wb;
      if (wa < eps || wb < eps || wc < eps)
        continue;
      put(x, y, wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v);
    }
}

}  // namespace

int ProjectBitmapObject(DisplayObject* obj, int (*convert)(GPOINT* points, int n, void* context), void* context)
{
  auto* b = dynamic_cast<DL_Bitmap*>(obj);
  VKBITMAPINFO info;
  if (!b || !b->m_image.GetBitmapInfo(&info) || info.width <= 0 || info.height <= 0)
    return 1;  // nothing to resample: the image stays as it is
  double angle = 0;
  if (b->m_pTransform)
    b->m_pTransform->Decompose(nullptr, nullptr, &angle, nullptr);
  const bool rotated = angle != 0;
  // The mesh over the frame (turned images) or over the bounds, which carry
  // any scaling and moving of the transform.
  GRECT r = rotated ? b->m_frame
                    : GRECT{double(b->m_bounds.left), double(b->m_bounds.top), double(b->m_bounds.right),
                            double(b->m_bounds.bottom)};
  std::vector<GPOINT> mesh(kMeshPoints);
  for (int row = 0; row <= kMeshRows; ++row)
    for (int col = 0; col <= kMeshColumns; ++col)
      mesh[static_cast<size_t>(row * (kMeshColumns + 1) + col)] =
          GPOINT{r.left + col * (r.right - r.left) / kMeshColumns, r.top + row * (r.bottom - r.top) / kMeshRows};
  if (rotated)
    TransformPointsToPage(mesh.data(), mesh.data(), b->m_pTransform, kMeshPoints,
                          CurrentObjectDocumentOrDefault().GetObjectMatrix());
  if (convert(mesh.data(), kMeshPoints, context) < 0)
    return -1;
  GRECT bounds = kEmptyGRect;
  for (const GPOINT& p : mesh)
    if (!IsUnsetPoint(p))
      bounds.ExtendByPoint(p);
  if (bounds.IsEmpty() || !(bounds.right > bounds.left) || !(bounds.bottom > bounds.top))
    return 0;  // nothing of the image can be shown
  int width = std::max(info.width, 1000);
  int height = std::max(1, static_cast<int>(std::lround(width * (bounds.bottom - bounds.top) / (bounds.right - bounds.left))));
  if (width > kMaxOutput || height > kMaxOutput) {
    const double k = static_cast<double>(kMaxOutput) / std::max(width, height);
    width = std::max(1, static_cast<int>(width * k));
    height = std::max(1, static_cast<int>(height * k));
  }
  // The new picture: 24 bits, bottom row first; every pixel transparent
  // until a cell covers it.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + RowBytes(width, 24) * static_cast<size_t>(height), 0xFF);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  std::memcpy(dib.data(), &h, sizeof h);
  std::vector<BYTE> mask = MakeMaskDib(width, height);
  std::vector<bool> covered(static_cast<size_t>(width) * static_cast<size_t>(height), false);
  const double sx = width / (bounds.right - bounds.left), sy = height / (bounds.bottom - bounds.top);
  const size_t rowBytes = RowBytes(width, 24);
  BYTE* bits = dib.data() + sizeof h;
  const CBitmapImage* oldMask = b->m_pMask;
  auto put = [&](int x, int y, double u, double v) {
    const int px = std::clamp(static_cast<int>(std::floor(u)), 0, info.width - 1);
    const int py = std::clamp(static_cast<int>(std::floor(v)), 0, info.height - 1);
    if (oldMask && oldMask->GetPixelIndex(px, py) != 1)
      return;
    const COLORREF c = b->m_image.GetPixelColor(px, py);
    BYTE* q = bits + rowBytes * static_cast<size_t>(height - 1 - y) + 3 * static_cast<size_t>(x);
    q[0] = GetBValue(c);
    q[1] = GetGValue(c);
    q[2] = GetRValue(c);
    covered[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = true;
  };
  for (int row = 0; row < kMeshRows; ++row)
    for (int col = 0; col < kMeshColumns; ++col) {
      const int idx[4] = {row * (kMeshColumns + 1) + col, row * (kMeshColumns + 1) + col + 1,
                          (row + 1) * (kMeshColumns + 1) + col + 1, (row + 1) * (kMeshColumns + 1) + col};
      const double us[4] = {double(col), double(col + 1), double(col + 1), double(col)};
      const double vs[4] = {double(row), double(row), double(row + 1), double(row + 1)};
      Vertex set[4];
      int n = 0;
      for (int k = 0; k < 4; ++k) {
        const GPOINT& p = mesh[static_cast<size_t>(idx[k])];
        if (IsUnsetPoint(p))
          continue;
        set[n++] = Vertex{(p.x - bounds.left) * sx, (p.y - bounds.top) * sy, us[k] * info.width / kMeshColumns,
                          vs[k] * info.height / kMeshRows};
      }
      if (n < 3)
        continue;  // two or more corners lost: the cell stays empty
      FillTriangle(set[0], set[1], set[2], width, height, put);
      if (n == 4)
        FillTriangle(set[0], set[2], set[3], width, height, put);
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!covered[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
        SetMaskBit(mask, x, y, false);
  CBitmapImage image, newMask;
  if (!image.ChangeFromDIB(dib.data(), dib.size()) || !newMask.ChangeFromDIB(mask.data(), mask.size()))
    return 1;  // the picture could not be made: the image stays as it was
  // Only now is anything of the object changed, each piece recorded.
  if (!b->m_pMask) {
    // An image without a mask gets one showing all of it, so that undo can
    // give its content back; undo then takes the mask away again.
    const std::vector<BYTE> all = MakeMaskDib(info.width, info.height);
    b->m_pMask = new CBitmapImage;
    b->m_pMask->ChangeFromDIB(all.data(), all.size());
    RecordMaskSlot(b, false);
  }
  RecordUndoBitmap(&b->m_image);
  b->m_image.ChangeFromVKBitmap(image);
  RecordUndoBitmap(b->m_pMask);
  b->m_pMask->ChangeFromVKBitmap(newMask);
  RecordUndoValue(&b->m_frame);
  b->m_frame = bounds;
  if (b->m_pTransform) {
    RecordUndoTransform(b);
    b->m_pTransform->SetIdentity();
  }
  b->UpdateBounds(true, true, true, true, true, false);
  MarkCurrentDocumentModified();
  return 1;
}
