/*
 * Keeps a raster image on the page as a display object and stores, copies, measures and draws it.
 * Loading gathers the record into locals, checks it, and then moves it into the members. The frame
 * is the geometry of the object: bounds, corners and the draw rectangle are derived from it, so a
 * change of frame has to be followed by UpdateBounds. Drawing merges the 1-bit mask and the
 * transparent colours into one temporary mask first. The object owns its image, its mask and its
 * colour list, so copies get their own.
 */
#include "objects/DL_Bitmap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attributes/PageTransform.h"
#include "base/MemoryBlocks.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/ProgressGauge.h"
#include "objects/DisplayList.h"
#include "objects/ExportAttributes.h"
#include "objects/FrameObjects.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "view/DrawingContexts.h"

// Lets CArchive create the object from a stream. Serialize decides the record layout by the file
// version of the stream context, not by this schema number.
IMPLEMENT_SERIAL(DL_Bitmap, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Stored blocks beyond these are damaged records, not reasons to reserve
// that much memory.
constexpr DWORD kMaxBlockBytes = 1u << 30;
constexpr DWORD kMaxColours = 1u << 24;

[[noreturn]] void Damaged() { AfxThrowArchiveException(CArchiveException::badIndex, nullptr); }

// n bytes of the stream, taken as they arrive: a size that claims more
// than the stream holds ends at its end, not after reserving all it claims.
std::vector<BYTE> ReadBytes(CArchive& ar, DWORD n)
{
  if (n > kMaxBlockBytes)
    Damaged();
  constexpr size_t kStep = size_t(1) << 20;
  std::vector<BYTE> block;
  // Grows the block by at most 1 MiB a time: n = 2.5 MiB is read as 1, 1 and 0.5 MiB. A short read
  // throws, so a returned block holds exactly n bytes, and n = 0 gives an empty one.
  for (size_t done = 0; done < n;) {
    const size_t step = std::min<size_t>(n - done, kStep);
    block.resize(done + step);
    if (ar.Read(block.data() + done, static_cast<UINT>(step)) != step)
      AfxThrowArchiveException(CArchiveException::endOfFile, nullptr);
    done += step;
  }
  return block;
}

// Deflate makes at most 1032 bytes of each byte it stores (and a few of
// its own); an expanded length beyond that is a damaged block.
bool ExpandsPlausibly(size_t expanded, size_t stored)
{
  // The integer division with 64 bytes of slack keeps tiny blocks acceptable: 100 stored bytes
  // allow a quotient up to 164, thus at most 170279 expanded bytes. An expanded length of 0 is
  // refused, since a bitmap has at least a header.
  return expanded >= 1 && expanded <= kMaxBlockBytes && expanded / 1032 <= stored + 64;
}

}  // namespace

DL_Bitmap::DL_Bitmap() : DisplayObject(DOK_BITMAP) {}

DL_Bitmap::~DL_Bitmap()
{
  // The two blocks come from different allocators: the mask is made with new, the colour list with
  // CheckedMalloc, so each needs its own release.
  delete m_pMask;
  std::free(m_pTransparentColors);
}

// ---------------------------------------------------------------------------
// Record

void DL_Bitmap::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    ar << m_options << m_frame.left << m_frame.top << m_frame.right << m_frame.bottom;
    const BITMAPINFO* dib = m_image.LockImage();
    if (!dib)
      AfxThrowMemoryException();
    std::vector<BYTE> block;
    const int encoded = REDezoress_Encode(dib, m_image.GetPackedSize(), &block);
    // Unlocked before the result is tested, so that the throw below does not leave the image
    // locked.
    m_image.UnlockImage();
    if (encoded != 0 || block.empty())
      AfxThrowMemoryException();
    ar << static_cast<DWORD>(block.size());
    ar.Write(block.data(), static_cast<UINT>(block.size()));
    if (m_pMask && m_pMask->LockImage()) {
      ar << static_cast<DWORD>(m_pMask->GetPackedSize());
      ar.Write(m_pMask->LockImage(), static_cast<UINT>(m_pMask->GetPackedSize()));
      m_pMask->UnlockImage();
    } else {
      // A size of 0 stands for "no mask". It has to be written, because the reader expects the
      // size in front of the colour count.
      ar << static_cast<DWORD>(0);
    }
    ar << static_cast<DWORD>(m_nTransparentColors);
    for (int i = 0; i < m_nTransparentColors; ++i)
      ar << static_cast<DWORD>(m_pTransparentColors[i]);
    return;
  }
  // Without a stream context the record is taken to have the current layout.
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  // Everything is read and checked before the object takes any of it.
  WORD options;
  GRECT frame;
  DWORD n;
  ar >> options >> frame.left >> frame.top >> frame.right >> frame.bottom >> n;
  std::vector<BYTE> stored = ReadBytes(ar, n);
  std::vector<BYTE> dib;
  std::unique_ptr<CBitmapImage> mask;
  if (version < 500) {
    // Before version 500 the bytes are the packed bitmap itself, and neither a compressed block
    // nor a mask size follows.
    dib.swap(stored);
  } else {
    // The length the block claims is tested before dib is sized by it, so a damaged length cannot
    // cause a huge allocation.
    const size_t expanded = REDezoress_GetUncompressedSize(stored.data(), stored.size());
    if (!ExpandsPlausibly(expanded, stored.size()))
      Damaged();
    dib.resize(expanded);
    if (REDezoress_Decode(stored.data(), stored.size(), dib.data(), dib.size()) != 0)
      Damaged();
    DWORD m;
    ar >> m;
    if (m > 0) {
      std::vector<BYTE> maskBytes = ReadBytes(ar, m);
      mask = std::make_unique<CBitmapImage>();
      if (!mask->ChangeFromDIB(maskBytes.data(), maskBytes.size()))
        Damaged();
    }
  }
  CBitmapImage image;
  if (!image.TakeDIB(std::move(dib)))
    Damaged();
  // DrawingMask looks up the mask at the x and y of the image, so differing sizes would make it
  // read outside the mask.
  if (mask) {
    // The mask covers the image pixel for pixel, one bit each.
    VKBITMAPINFO a, b;
    image.GetBitmapInfo(&a);
    mask->GetBitmapInfo(&b);
    if (b.bitsPerPixel != 1 || a.width != b.width || a.height != b.height)
      Damaged();
  }
  std::vector<DWORD> colours;
  if (version >= 600) {
    DWORD k;
    ar >> k;
    // The limit also keeps the byte size computed below within int: 2^24 colours of 4 bytes are 64
    // MiB.
    if (k > kMaxColours)
      Damaged();
    colours.resize(k);
    for (DWORD& c : colours)
      ar >> c;
  }
  // An infinity or NaN would pass from the frame into the bounds and the pixel conversions.
  if (!std::isfinite(frame.left) || !std::isfinite(frame.top) || !std::isfinite(frame.right) ||
      !std::isfinite(frame.bottom))
    Damaged();
  if (ctx && ctx->factor != 1.0)
    ctx->ScaleDoubleRect(&frame);
  m_options = options;
  m_frame = frame;
  // The members change from here on. The previous mask and colour list are released by hand, as
  // both are plain pointers.
  m_image.Swap(image);
  delete m_pMask;
  m_pMask = mask.release();
  std::free(m_pTransparentColors);
  m_pTransparentColors = nullptr;
  m_nTransparentColors = static_cast<int>(colours.size());
  if (!colours.empty()) {
    m_pTransparentColors = static_cast<COLORREF*>(CheckedMalloc(static_cast<int>(colours.size() * sizeof(COLORREF))));
    for (size_t i = 0; i < colours.size(); ++i)
      m_pTransparentColors[i] = colours[i];
  }
}

DisplayObject* DL_Bitmap::Clone(CDisplayList* target)
{
  auto* b = new DL_Bitmap;
  CopyBaseTo(b);
  // The copy belongs to no list until AppendRecorded puts it into the target.
  b->m_pList = nullptr;
  b->m_image.ChangeFromVKBitmap(m_image);
  // Mask and colour list are duplicated, not shared: the destructor of each object releases its
  // own, and a shared pointer would be freed twice.
  if (m_pMask) {
    b->m_pMask = new CBitmapImage;
    b->m_pMask->ChangeFromVKBitmap(*m_pMask);
  }
  b->m_frame = m_frame;
  b->m_options = m_options;
  if (m_nTransparentColors > 0) {
    b->m_pTransparentColors =
        static_cast<COLORREF*>(CheckedMalloc(static_cast<int>(m_nTransparentColors * sizeof(COLORREF))));
    std::memcpy(b->m_pTransparentColors, m_pTransparentColors, m_nTransparentColors * sizeof(COLORREF));
    b->m_nTransparentColors = m_nTransparentColors;
  }
  AppendRecorded(target, b);
  MarkCurrentDocumentModified();
  return b;
}

void DL_Bitmap::RecordUndo()
{
  // Covers the base state and the frame. Image, mask and colours are not recorded here, so an
  // operation that changes them needs undo entries of its own.
  RecordUndoBase();
  RecordUndoValue(&m_frame);
}

// ---------------------------------------------------------------------------
// Information and geometry

int BitmapProgressCallback(void* gauge, int percent)
{
  // Without a gauge the answer is 1 and the operation goes on. The percent becomes a fraction: 25
  // is passed on as 0.25.
  return !gauge || static_cast<CProgressGauge*>(gauge)->Fraction(percent / 100.0) ? 1 : 0;
}

int DL_Bitmap::GetInfoValue(int code, CString& out, double* value) { return FramedInfoValue(this, code, out, value); }

CString DL_Bitmap::GetInfoText() const
{
  char buf[512];
  CString text;
  VKBITMAPINFO info;
  if (m_image.GetBitmapInfo(&info)) {
    std::snprintf(buf, sizeof buf,
                  "Image size (pixels): %d wide x %d high\r\n\r\nImage size (bytes): %d\r\n\r\nImage bits per "
                  "pixel: %d\r\n\r\n",
                  info.width, info.height, info.imageBytes, info.bitsPerPixel);
    text = buf;
  } else {
    text = "No bitmap information\r\n\r\n";
  }
  VKBITMAPINFO mask;
  if (m_pMask && m_pMask->GetBitmapInfo(&mask)) {
    std::snprintf(buf, sizeof buf, "Transparency mask is attached.\r\n\r\nMask size (bytes): %d\r\n\r\n",
                  mask.imageBytes);
    text += buf;
  }
  return text;
}

void DL_Bitmap::UpdateBounds(bool, bool, bool, bool, bool, bool noUndo)
{
  // The base part runs with its flags off, and the bounds then come from the frame alone. Of the
  // arguments only noUndo has an effect.
  DisplayObject::UpdateBounds(false, false, false, false, false, noUndo);
  SetBoundsFromFrame(this, m_frame, noUndo);
}

int DL_Bitmap::GetFrameCorners(GPOINT out[4]) const { return FrameCorners(m_frame, out); }

int DL_Bitmap::GetVertices(GPOINT** out) const
{
  // The corners are computed anew into a member, so the pointer stays valid after the return.
  // Writing through it does not move the frame, and the next call overwrites it; the caller must
  // not free it.
  GetFrameCorners(m_cornerCopy);
  *out = m_cornerCopy;
  return 4;
}

bool DL_Bitmap::Notify(int code, int, void* data)
{
  if (code != 11 || !data)
    return false;
  // The old frame is recorded before it is overwritten. data must point to a whole GRECT, as its
  // size is not checked.
  RecordUndoValue(&m_frame);
  std::memcpy(&m_frame, data, sizeof m_frame);
  UpdateBounds(true, true, true, true, true, false);
  return true;
}

bool DL_Bitmap::PixelsToPage(const POINT* pixels, GPOINT* points, int n, bool useFrame) const
{
  // Zeroed first: if the image fills nothing in, width and height stay 0 and the loop reports
  // failure instead of dividing by them.
  VKBITMAPINFO info{};
  m_image.GetBitmapInfo(&info);
  const double l = useFrame ? m_frame.left : m_bounds.left, t = useFrame ? m_frame.top : m_bounds.top;
  const double r = useFrame ? m_frame.right : m_bounds.right, b = useFrame ? m_frame.bottom : m_bounds.bottom;
  bool ok = true;
  // A value out of range is moved to the limit and marks the whole call as failed, but the
  // remaining points are still converted.
  auto clamp = [&](double v) {
    if (v < g_logSpaceMin) {
      ok = false;
      return static_cast<double>(g_logSpaceMin);
    }
    if (v > g_logSpaceMax) {
      ok = false;
      return static_cast<double>(g_logSpaceMax);
    }
    return v;
  };
  for (int i = 0; i < n; ++i) {
    double x = 0, y = 0;
    if (info.width == 0)
      ok = false;
    else
      x = l + (r - l) * pixels[i].x / info.width;
    if (info.height == 0)
      ok = false;
    else
      y = t + (b - t) * pixels[i].y / info.height;
    points[i] = {clamp(x), clamp(y)};
  }
  return ok;
}

bool DL_Bitmap::PageToPixels(const GPOINT* points, POINT* pixels, int n, bool useFrame) const
{
  VKBITMAPINFO info{};
  m_image.GetBitmapInfo(&info);
  const double l = useFrame ? m_frame.left : m_bounds.left, t = useFrame ? m_frame.top : m_bounds.top;
  const double r = useFrame ? m_frame.right : m_bounds.right, b = useFrame ? m_frame.bottom : m_bounds.bottom;
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    LONG x = 0, y = 0;
    // The inverse of PixelsToPage. The cast drops the fraction: with left 1000, right 3000 and
    // width 400, x = 1504 gives 100.8 and so pixel 100. Points beyond the frame give positions
    // beyond the image, which callers have to expect. A frame without width yields 0 and false.
    if (r == l)
      ok = false;
    else
      x = static_cast<LONG>((points[i].x - l) * info.width / (r - l));
    if (b == t)
      ok = false;
    else
      y = static_cast<LONG>((points[i].y - t) * info.height / (b - t));
    pixels[i] = POINT{x, y};
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Drawing

std::vector<BYTE> DL_Bitmap::DrawingMask() const
{
  VKBITMAPINFO info;
  if (!m_image.GetBitmapInfo(&info))
    return {};
  // With no transparent colours there is nothing to merge: the result is a plain copy of the mask,
  // or empty without one.
  if (m_nTransparentColors <= 0) {
    if (!m_pMask)
      return {};
    const auto* p = reinterpret_cast<const BYTE*>(m_pMask->LockImage());
    return std::vector<BYTE>(p, p + m_pMask->GetPackedSize());
  }
  // Only hidden pixels are written below, so this mask has to start with all its bits set.
  std::vector<BYTE> mask = MakeMaskDib(info.width, info.height);
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      bool visible = true;
      if (m_pMask)
        visible = m_pMask->GetPixelIndex(x, y) == 1;
      // Pixels the mask already hides skip the colour search, which runs through the whole list
      // for each visible pixel.
      if (visible) {
        const COLORREF c = m_image.GetPixelColor(x, y);
        for (int i = 0; i < m_nTransparentColors; ++i)
          if ((m_pTransparentColors[i] & 0xFFFFFF) == c) {
            visible = false;
            break;
          }
      }
      if (!visible)
        SetMaskBit(mask, x, y, false);
    }
  return mask;
}

void DL_Bitmap::Draw(CProgressGDC* dc)
{
  if (IsHidden())
    return;
  VKBITMAPINFO info;
  if (!m_image.GetBitmapInfo(&info))
    return;
  SendExportAttributes(dc, this);
  // maskInfo and maskBits point into this vector, so it has to live until DrawDIB has returned.
  const std::vector<BYTE> mask = DrawingMask();
  const BITMAPINFO* maskInfo = mask.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(mask.data());
  const void* maskBits = nullptr;
  if (maskInfo) {
    const BITMAPINFOHEADER& h = maskInfo->bmiHeader;
    // The bits follow the header and its 4-byte palette entries. A biClrUsed of 0 means the full
    // palette of a 1-bit bitmap, two entries: with a 40-byte header the bits start at 48.
    maskBits = mask.data() + h.biSize + 4 * (h.biClrUsed ? h.biClrUsed : 2);
  }
  if (m_pTransform) {
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
  }
  // The frame is passed untransformed; the matrix set above places it. Applying the transform here
  // as well would count it twice.
  const IMARECT dest{m_frame.left, m_frame.top, m_frame.right, m_frame.bottom};
  dc->DrawDIB(m_image.LockImage(), m_image.Bits(), &dest, maskInfo, maskBits);
  m_image.UnlockImage();
  if (m_pTransform)
    dc->PopCTM();
}

// ---------------------------------------------------------------------------

bool IsUnsetPoint(const GPOINT& p) { return p.x == DBL_MAX || p.y == DBL_MAX; }

DL_Bitmap* CreateBitmapObject(CDisplayList* list, const CBitmapImage& image, CBitmapImage* mask,
                              const GRECT& frame, int options)
{
  // Returns before the mask is taken over, so with an empty image the mask still belongs to the
  // caller.
  if (image.IsEmpty())
    return nullptr;
  auto* b = new DL_Bitmap;
  // The stored options are fixed at 1; the options argument only steers this call.
  b->m_options = 1;
  b->m_frame = frame;
  b->m_image.ChangeFromVKBitmap(image);
  b->m_pMask = mask;
  // Comes before the insertion and the redraw, as InvalidateViews below is given m_bounds. Undo is
  // off because the insertion is recorded as a whole.
  if (options & 1)
    b->UpdateBounds(true, true, true, true, true, true);
  if (list) {
    CModelWriteScope write;
    list->AddObject(b);
  }
  CObjectDocument* doc = GetCurrentObjectDocument();
  if ((options & 2) && doc)
    doc->InvalidateViews(&b->m_bounds);
  if (list)
    RecordUndoObjectInsertion(b);
  MarkCurrentDocumentModified();
  return b;
}
